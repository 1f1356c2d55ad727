#pragma once
// Ini files laid out to cost a reader as much as possible for their size:
// shared by the storage's tests and its benchmarks.
#include "document/LZRW1KH.h"
#include "platform/Streams.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <cstdint>

namespace orvdoc {

enum class THostileLayout
{
    EmptySections,     // "[s0000001]": millions of sections with no lines
    SameNamedSections, // "[]": the shortest header, one name over and over
    OneHugeSection,    // one section of millions of distinct keys
    KeysInManySections, // short sections of short keys
    BareLines,         // one section of lines of one character, without "="
    LongLines,         // a few lines of megabytes each
};

inline constexpr std::array<THostileLayout, 6> HostileLayouts{
    THostileLayout::EmptySections,     THostileLayout::SameNamedSections, THostileLayout::OneHugeSection,
    THostileLayout::KeysInManySections, THostileLayout::BareLines,        THostileLayout::LongLines};

inline const char* HostileLayoutName(THostileLayout layout)
{
    switch (layout) {
    case THostileLayout::EmptySections:
        return "empty sections";
    case THostileLayout::SameNamedSections:
        return "same-named sections";
    case THostileLayout::OneHugeSection:
        return "one huge section";
    case THostileLayout::KeysInManySections:
        return "keys in many sections";
    case THostileLayout::BareLines:
        return "bare lines";
    case THostileLayout::LongLines:
        return "long lines";
    }
    return "";
}

// The piece of the layout numbered `i`.
inline QByteArray HostilePiece(THostileLayout layout, int64_t i)
{
    switch (layout) {
    case THostileLayout::EmptySections:
        return "[s" + QByteArray::number(i).rightJustified(7, '0') + "]\r\n";
    case THostileLayout::SameNamedSections:
        return "[]\n";
    case THostileLayout::OneHugeSection:
        return (i == 0 ? QByteArray("[big]\r\n") : QByteArray()) + 'k' + QByteArray::number(i) + "=v\r\n";
    case THostileLayout::KeysInManySections:
        return "[" + QByteArray::number(i) + "]\na=\nb=\nc=\n";
    case THostileLayout::BareLines:
        return i == 0 ? QByteArray("[bare]\n") : QByteArray("a\n");
    case THostileLayout::LongLines:
        return (i == 0 ? QByteArray("[long]\r\n") : QByteArray()) + 'k' + QByteArray::number(i) + '=' +
               QByteArray(1 << 20, 'x') + "\r\n";
    }
    return QByteArray();
}

// Writes `head`, then at least `bytes` bytes of the layout to `path`; the
// size written, or -1 when the file could not be written.
inline int64_t WriteHostileIni(THostileLayout layout, const QString& path, int64_t bytes,
                               const QByteArray& head = QByteArray())
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QByteArray chunk = head;
    int64_t written = 0;
    for (int64_t i = 0; written + chunk.size() < bytes; ++i) {
        chunk += HostilePiece(layout, i);
        if (chunk.size() >= (1 << 22)) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    written += file.write(chunk);
    return file.flush() ? written : -1;
}

// What a document needs for its reader to go on to the end: a Tasks table.
inline QByteArray HostileDocumentHead()
{
    return "[Orv]\r\nVersion=2\r\nSubVersion=3\r\n[tbTable]\r\nColCount=8\r\nRowCount=1000\r\n";
}

// A compressed stream of `blocks` full blocks of blanks, made to fill
// memory: about 40 bytes for every 32 KB it expands to (1 GB from 1.3 MB).
inline QByteArray CompressedRuns(int blocks)
{
    TMemoryStream source;
    const QByteArray chunk(TLZR::ChunkSize, ' ');
    source.WriteBuffer(chunk.constData(), chunk.size());
    source.SetPosition(0);
    TMemoryStream packed;
    if (!TLZR().CompressStream(source, packed))
        return QByteArray();
    // The stream of one chunk: total, the chunk's block, then the empty one.
    const QByteArray one(reinterpret_cast<const char*>(packed.Memory()), qsizetype(packed.Size()));
    const qsizetype blockLength = uint8_t(one[4]) | uint8_t(one[5]) << 8;
    const QByteArray block = one.mid(4, 2 + blockLength);
    QByteArray stream(4, '\0');
    const uint32_t total = uint32_t(blocks) * TLZR::ChunkSize;
    for (int i = 0; i < 4; ++i)
        stream[i] = char(total >> (8 * i));
    stream.reserve(stream.size() + qsizetype(blocks) * block.size() + 3);
    for (int i = 0; i < blocks; ++i)
        stream += block;
    return stream + QByteArray("\x01\x00\x80", 3);
}

} // namespace orvdoc
