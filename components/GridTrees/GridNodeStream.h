#pragma once
// The bounded reader of the node stream. Node chunks come from files, the
// clipboard and drops, so they are untrusted: the reader works on a copy of
// the bytes in memory, checks every length against the chunk that encloses
// it (never seeking backwards), and hands the owner's user-data reader a
// stream that ends where its chunk ends.
#include "components/GridTrees/GridTreeTypes.h"
#include "platform/Streams.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <vector>

// The tree's stream errors and their help contexts.
enum TGridStreamError : int
{
    gseFormat = 2002,      // wrong signature
    gseVersion = 2003,     // unknown version
    gseTruncated = 2004,   // the data ends early
    gseAnchorMissing = 2005, // a node chunk expected, something else found
    gseCorrupt = 2006,     // a chunk does not end where its header says
};
[[noreturn]] void RaiseGridStreamError(TGridStreamError error);

// Chunk types of the node stream.
enum TGridChunkType : int32_t
{
    NodeChunk = 1,
    BaseChunk = 2,
    CaptionChunk = 3,
    UserChunk = 4,
};

// Bytes of the base record by stream version.
constexpr int32_t BaseRecordSizeV1 = 12;
constexpr int32_t BaseRecordSizeV2 = 17;
// States a node keeps across saving and loading.
constexpr uint16_t StoredNodeStates = 0xDDE9;
// Nesting deeper than this is refused rather than read.
constexpr int MaxNodeStreamDepth = 512;

class TGridChunkReader
{
public:
    TGridChunkReader(const uint8_t* data, int64_t size) : FData(data), FSize(size), FLimit(size) {}

    int64_t Position() const { return FPosition; }
    int64_t Size() const { return FSize; }
    // The end of the innermost chunk being read (the data's end outside any).
    int64_t Limit() const { return FLimit; }
    int64_t Remaining() const { return FLimit - FPosition; }

    int32_t ReadInt32()
    {
        uint8_t b[4];
        Take(b, 4);
        return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                                    (uint32_t(b[3]) << 24));
    }
    uint16_t ReadUInt16()
    {
        uint8_t b[2];
        Take(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    uint8_t ReadUInt8()
    {
        uint8_t b;
        Take(&b, 1);
        return b;
    }
    const uint8_t* Bytes(int64_t count)
    {
        Need(count);
        const uint8_t* result = FData + FPosition;
        FPosition += count;
        return result;
    }
    void Skip(int64_t count) { Bytes(count); }

    // Reads a chunk header; the size must be non-negative and fit into the
    // enclosing chunk. Returns the chunk's end.
    int64_t ReadChunkHeader(int32_t& type, int32_t& size)
    {
        type = ReadInt32();
        size = ReadInt32();
        if (size < 0)
            RaiseGridStreamError(gseCorrupt);
        Need(size);
        return FPosition + size;
    }

    // Restricts reading to [position, end) until the matching PopLimit.
    int64_t PushLimit(int64_t end)
    {
        const int64_t outer = FLimit;
        FLimit = end;
        return outer;
    }
    void PopLimit(int64_t outer) { FLimit = outer; }

private:
    // Running out inside the data is truncation; running out of a chunk
    // while the data goes on is a chunk that lies about its size.
    void Need(int64_t count)
    {
        if (count < 0 || count > FLimit - FPosition)
            RaiseGridStreamError(FLimit == FSize ? gseTruncated : gseCorrupt);
    }
    void Take(void* buffer, int64_t count)
    {
        Need(count);
        std::memcpy(buffer, FData + FPosition, static_cast<size_t>(count));
        FPosition += count;
    }

    const uint8_t* FData;
    int64_t FSize;
    int64_t FLimit;
    int64_t FPosition = 0;
};

// A read-only stream over a range of memory: what a user-data reader gets,
// so that it cannot read past its chunk.
class TGridChunkStream : public TStream
{
public:
    TGridChunkStream(const uint8_t* data, int64_t size) : FData(data), FSize(size) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    void SetSize(int64_t newSize) override;

private:
    const uint8_t* FData;
    int64_t FSize;
    int64_t FPosition = 0;
};

// Little-endian output of the node stream into a memory stream.
class TGridChunkWriter
{
public:
    explicit TGridChunkWriter(TMemoryStream& stream) : FStream(stream) {}
    TMemoryStream& Stream() { return FStream; }
    void WriteInt32(int32_t value)
    {
        const auto u = static_cast<uint32_t>(value);
        const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
        FStream.WriteBuffer(b, 4);
    }
    void WriteUInt16(uint16_t value)
    {
        const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
        FStream.WriteBuffer(b, 2);
    }
    void WriteUInt8(uint8_t value) { FStream.WriteBuffer(&value, 1); }

private:
    TMemoryStream& FStream;
};
