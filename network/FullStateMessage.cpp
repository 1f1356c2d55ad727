#include "network/FullStateMessage.h"

#include "document/LZRW1KH.h"
#include "network/ComponentStream.h"
#include "network/MessageFraming.h"
#include "network/OrvEvents.h"

#include <QCryptographicHash>

namespace {

// The end of the property list and of the (empty) list of children.
constexpr qsizetype EndMarkers = 2;

QByteArray Le32(uint32_t value)
{
    const char bytes[4] = {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                           char((value >> 24) & 0xFF)};
    return QByteArray(bytes, 4);
}

} // namespace

QByteArray TFullStateMessage::FingerprintOf(const QStringList& storage)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& line : storage) {
        hash.addData(line.toUtf8());
        hash.addData(QByteArrayView("\n"));
    }
    return hash.result();
}

TFullStateMessage::TFullStateMessage(const QStringList& storage) : FFingerprint(FingerprintOf(storage))
{
    // The event's properties come number first, then the lines: what an
    // event without either writes is the head, and the lines follow it.
    const TUpdateTableEvent bare;
    const QByteArray empty = WriteComponentStream(bare);
    FHead = empty.left(empty.size() - EndMarkers);
    TUpdateTableEvent whole;
    whole.SetStorage(storage);
    FBody = WriteComponentStream(whole).mid(FHead.size());
}

QByteArray TFullStateMessage::NumberBytes(int64_t transaction) const
{
    // A number of 0 is the default and not written at all.
    TUpdateTableEvent numbered;
    numbered.SetTransaction(transaction);
    const QByteArray stream = WriteComponentStream(numbered);
    return stream.mid(FHead.size(), stream.size() - FHead.size() - EndMarkers);
}

qsizetype TFullStateMessage::SourceSize(int64_t transaction) const
{
    return FHead.size() + NumberBytes(transaction).size() + FBody.size();
}

QByteArray TFullStateMessage::Message(TLZR& coder, int64_t transaction)
{
    const QByteArray prefix = FHead + NumberBytes(transaction);
    const qsizetype total = prefix.size() + FBody.size();
    if (total < TLZR::ChunkSize)
        return EncodeMessage(coder, prefix + FBody);
    // The first piece on its own: its block is what follows the header.
    const QByteArray firstPiece = prefix + FBody.left(TLZR::ChunkSize - prefix.size());
    const QByteArray first = EncodeMessage(coder, firstPiece);
    const qsizetype firstLength = 2 + (uchar(first[4]) | uchar(first[5]) << 8);
    auto later = FLaterBlocks.find(prefix.size());
    if (later == FLaterBlocks.end()) {
        // Everything after the first piece, framed as a message of its own:
        // its blocks are those of the whole message's later pieces.
        const QByteArray rest = EncodeMessage(coder, QByteArrayView(FBody).sliced(TLZR::ChunkSize - prefix.size()));
        later = FLaterBlocks.emplace(prefix.size(), rest.mid(4)).first;
    }
    QByteArray message;
    message.reserve(4 + firstLength + later->second.size());
    message += Le32(uint32_t(total));
    message += QByteArrayView(first).sliced(4, firstLength);
    message += later->second;
    return message;
}
