/*
 * Packs bytes into a framed, compressed message and cuts an incoming byte stream back into
 * messages. On receipt, Feed appends the bytes to FBuffer, ScanMessage follows the block lengths
 * without decompressing, and the coder runs only once a message is complete. FHaveHeader,
 * FBlocksLeft and FScan carry a half-scanned message from one Feed call to the next, and a failure
 * is final.
 */
#include "network/MessageFraming.h"

#include "document/LZRW1KH.h"
#include "platform/Exceptions.h"

#include <algorithm>

namespace {

// A read-only stream over bytes held elsewhere, so that a message is
// decompressed where it lies in the receive buffer.
class TViewStream : public TStream
{
public:
    explicit TViewStream(QByteArrayView bytes) : FBytes(bytes) {}

    int64_t Read(void* buffer, int64_t count) override
    {
        // Clamping makes a position beyond the end, which Seek allows, or a negative count read 0
        // bytes instead of giving a negative length.
        const int64_t n = std::clamp<int64_t>(FBytes.size() - FPosition, 0, std::max<int64_t>(count, 0));
        if (n > 0)
            std::copy_n(FBytes.data() + FPosition, n, static_cast<char*>(buffer));
        FPosition += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                             : origin == TSeekOrigin::soCurrent ? FPosition
                                                                : FBytes.size();
        FPosition = std::max<int64_t>(0, base + offset);
        return FPosition;
    }
    int64_t Size() override { return FBytes.size(); }

private:
    QByteArrayView FBytes;
    int64_t FPosition = 0;
};

uint32_t Le32(const char* p)
{
    // Each byte goes through uint8_t because char may be signed: 0xFF would otherwise spread ones
    // over the higher bits.
    return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) | static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
}

int Le16(const char* p)
{
    return static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8;
}

} // namespace

QByteArray EncodeMessage(TLZR& coder, QByteArrayView source)
{
    TViewStream input(source);
    TMemoryStream output;
    if (!coder.CompressStream(input, output))
        throw EWriteError(QStringLiteral("Message too long to send: ") + QString::number(source.size()) +
                          QStringLiteral(" bytes"));
    return QByteArray(reinterpret_cast<const char*>(output.Memory()), static_cast<qsizetype>(output.Size()));
}

TMessageParser::TMessageParser(uint32_t maxMessage) : FMaxMessage(std::min(maxMessage, TLZR::MaxTotal)) {}

bool TMessageParser::Fail(const QString& reason)
{
    FError = reason;
    FBuffer.clear();
    FBuffer.squeeze();
    return false;
}

bool TMessageParser::ScanMessage(qsizetype start)
{
    const qsizetype available = FBuffer.size() - start;
    const char* data = FBuffer.constData() + start;
    if (!FHaveHeader) {
        if (available < 4)
            return false;
        const uint32_t total = Le32(data);
        if (total > FMaxMessage) {
            Fail(QStringLiteral("Message of %1 bytes exceeds the limit of %2").arg(total).arg(FMaxMessage));
            return false;
        }
        FHaveHeader = true;
        // A source of 32768 bytes has 2 blocks, the second empty, and an empty source has 1: the
        // short piece that ends a message is counted too.
        FBlocksLeft = total / TLZR::ChunkSize + 1;
        FScan = 4;
    }
    while (FBlocksLeft > 0) {
        if (available - FScan < 2)
            return false;
        const int length = Le16(data + FScan);
        if (length > TLZR::MaxBlockSize) {
            Fail(QStringLiteral("Block of %1 bytes exceeds the limit").arg(length));
            return false;
        }
        // FScan still points at the length field here, so the next call reads it again once more
        // bytes are in.
        if (available - FScan - 2 < length)
            return false;
        FScan += 2 + length;
        --FBlocksLeft;
    }
    return true;
}

bool TMessageParser::Feed(TLZR& coder, QByteArrayView bytes, std::vector<QByteArray>& messages)
{
    if (Failed())
        return false;
    FBuffer.append(bytes.data(), bytes.size());
    qsizetype start = 0;
    while (ScanMessage(start)) {
        TViewStream source(QByteArrayView(FBuffer.constData() + start, FScan));
        TMemoryStream plain;
        // The decoder must consume exactly the scanned bytes; otherwise the next message would be
        // taken from the wrong place.
        if (!coder.DecompressStream(source, plain) || source.Position() != FScan)
            return Fail(QStringLiteral("Malformed message blocks"));
        messages.emplace_back(reinterpret_cast<const char*>(plain.Memory()), static_cast<qsizetype>(plain.Size()));
        start += FScan;
        FHaveHeader = false;
        FScan = 0;
    }
    // ScanMessage returns false both for missing bytes and for a bad stream; FError tells the two
    // apart.
    if (Failed())
        return false;
    // FScan counts from the message's start, so it stays valid when the finished messages before
    // it are removed.
    FBuffer.remove(0, start);
    // A large message's buffer is not kept for the small ones that follow.
    if (FBuffer.isEmpty() && FBuffer.capacity() > 1024 * 1024)
        FBuffer = QByteArray();
    return true;
}
