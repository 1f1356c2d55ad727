#pragma once
// Byte streams with the classic semantics the document and network code rely
// on: Read and Write return the count actually moved (a short read is not an
// error), ReadBuffer and WriteBuffer raise when the full count cannot move.
#include "platform/Exceptions.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

enum class TSeekOrigin
{
    soBeginning,
    soCurrent,
    soEnd
};

class TStream
{
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Reads up to `count` bytes; returns how many were read (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes up to `count` bytes; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Moves the position and returns the new one.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    virtual int64_t Size();
    // Changes the size; streams that cannot change size raise EStreamError.
    virtual void SetSize(int64_t newSize);

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // Read or write exactly `count` bytes or raise EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);

    // Copies `count` bytes from `source` at its position; a count of 0 copies
    // the whole source from its beginning. Returns the count copied; raises
    // EReadError when the source ends early.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream over a growable block of memory. The position may lie past the
// end: reading there gives nothing, writing there fills the gap with zeros.
class TMemoryStream : public TStream
{
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    void SetSize(int64_t newSize) override;

    void Clear();
    // The bytes of the stream (valid until the next write or size change).
    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }

    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream);
    void LoadFromFile(const QString& fileName);
    // Writes atomically: the file on disk is either the old or the new one.
    void SaveToFile(const QString& fileName);

private:
    void Reserve(int64_t capacity);

    std::vector<uint8_t> FData; // capacity; FSize bytes are in use
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A stream that reads bytes owned by someone else, without copying them.
// The bytes must outlive the stream; writing is refused.
class TBorrowedStream : public TStream
{
public:
    TBorrowedStream(const void* data, int64_t size)
        : FData(static_cast<const uint8_t*>(data)), FSize(std::max<int64_t>(size, 0))
    {
    }
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* /*buffer*/, int64_t /*count*/) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }

private:
    const uint8_t* FData;
    int64_t FSize;
    int64_t FPosition = 0;
};

// File open modes; the sharing modes of other systems have no meaning here.
enum TFileMode : unsigned
{
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmCreate = 0xFF00,
};

// A stream over an open file. Raises EFCreateError or EFOpenError, with the
// path and the system's reason, when the file cannot be created or opened.
class TFileStream : public TStream
{
public:
    TFileStream(const QString& fileName, unsigned mode);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

    const QString& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    QString FFileName;
    int FHandle = -1;
};
