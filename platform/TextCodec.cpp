#include "platform/TextCodec.h"

#include "platform/HugePages.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Characters of Windows-1252 bytes 0x80 to 0x9F; the five unassigned bytes
// keep their own value so that no byte is lost.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool StartsWith(QByteArrayView bytes, std::initializer_list<uint8_t> mark)
{
    if (static_cast<size_t>(bytes.size()) < mark.size())
        return false;
    size_t i = 0;
    for (const uint8_t b : mark) {
        if (static_cast<uint8_t>(bytes[i++]) != b)
            return false;
    }
    return true;
}

// Bytes decoded between two calls of a decode's probe.
constexpr qsizetype DecodeSlice = qsizetype(4) << 20;

void ProbeSlice(const TReadProbe& probe, qsizetype done, qsizetype total)
{
    if (probe && (done % DecodeSlice == 0 || done == total))
        probe(done, total);
}

QString DecodeUtf16(QByteArrayView bytes, bool bigEndian, const TReadProbe& probe)
{
    const qsizetype units = bytes.size() / 2; // an odd last byte is dropped
    QString text(units, Qt::Uninitialized);
    AdviseHugePages(text.data(), size_t(units) * sizeof(QChar));
    auto* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    for (qsizetype i = 0; i < units; ++i) {
        const uint8_t a = in[2 * i], b = in[2 * i + 1];
        out[i] = static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
        ProbeSlice(probe, i + 1, units);
    }
    return text;
}

// Decodes bytes known to be valid in `encoding` (at most one character per
// byte) straight into a text allocated once, whose pages the kernel is asked
// to back with huge pages before anything is written: a file of hundreds of
// megabytes then opens without a page fault per 4 KB.
// The decoder keeps a U+FEFF at the start as a character: the file's own
// mark, when it has one, is gone already, and a text that begins with that
// character (read from UTF-16, say) must come back with it.
// The bytes go in slices, for the probe; the decoder carries a character
// cut by a slice's end over to the next.
QString DecodeInto(QStringDecoder::Encoding encoding, QByteArrayView bytes, const TReadProbe& probe)
{
    QString text(bytes.size(), Qt::Uninitialized);
    AdviseHugePages(text.data(), size_t(bytes.size()) * sizeof(QChar));
    QStringDecoder decoder(encoding, QStringDecoder::Flag::ConvertInitialBom);
    QChar* end = text.data();
    for (qsizetype at = 0; at < bytes.size(); at += DecodeSlice) {
        const qsizetype slice = std::min(DecodeSlice, bytes.size() - at);
        end = decoder.appendToBuffer(end, bytes.sliced(at, slice));
        ProbeSlice(probe, at + slice, bytes.size());
    }
    text.truncate(end - text.constData());
    // Many characters of several bytes each leave much of the text unused.
    if (text.size() < bytes.size() - bytes.size() / 8)
        text.squeeze();
    return text;
}

} // namespace

namespace {

// Whether every unit is below 0x80: the units of a block are or-ed together
// and tested once, a loop the compiler turns into vector instructions; a
// document's text of hundreds of megabytes is tested before every save.
template <typename TUnit> bool AllBelow0x80(const TUnit* units, qsizetype count)
{
    constexpr qsizetype Block = 64;
    qsizetype i = 0;
    for (; i + Block <= count; i += Block) {
        TUnit any = 0;
        for (qsizetype j = 0; j < Block; ++j)
            any |= units[i + j];
        if (any >= 0x80)
            return false;
    }
    for (; i < count; ++i) {
        if (units[i] >= 0x80)
            return false;
    }
    return true;
}

} // namespace

bool IsAscii(QByteArrayView bytes)
{
    return AllBelow0x80(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool IsAscii(const QString& text)
{
    return AllBelow0x80(reinterpret_cast<const char16_t*>(text.constData()), text.size());
}

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t min;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const uint8_t t = p[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (t & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString DecodeWindows1252(QByteArrayView bytes, const TReadProbe& probe)
{
    QString text(bytes.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : char16_t(b);
        ProbeSlice(probe, i + 1, bytes.size());
    }
    return text;
}

QByteArray EncodeWindows1252(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        char out = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out = static_cast<char>(c);
        } else {
            for (size_t k = 0; k < kCp1252High.size(); ++k) {
                if (kCp1252High[k] == c) {
                    out = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        bytes[i] = out;
    }
    return bytes;
}

QString DecodeText(QByteArrayView bytes, TTextEncoding* detected, const TReadProbe& probe)
{
    TTextEncoding encoding;
    QString text;
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        encoding = TTextEncoding::Utf8Bom;
        text = DecodeInto(QStringDecoder::Utf8, bytes.sliced(3), probe);
    } else if (StartsWith(bytes, {0xFF, 0xFE})) {
        encoding = TTextEncoding::Utf16LE;
        text = DecodeUtf16(bytes.sliced(2), false, probe);
    } else if (StartsWith(bytes, {0xFE, 0xFF})) {
        encoding = TTextEncoding::Utf16BE;
        text = DecodeUtf16(bytes.sliced(2), true, probe);
    } else if (IsAscii(bytes)) {
        encoding = TTextEncoding::Ascii;
        text = DecodeInto(QStringDecoder::Latin1, bytes, probe);
    } else if (IsValidUtf8(bytes)) {
        encoding = TTextEncoding::Utf8;
        text = DecodeInto(QStringDecoder::Utf8, bytes, probe);
    } else {
        encoding = TTextEncoding::Windows1252;
        text = DecodeWindows1252(bytes, probe);
    }
    if (detected)
        *detected = encoding;
    return text;
}

QByteArray EncodeText(const QString& text)
{
    if (IsAscii(text))
        return text.toLatin1();
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}
