/*
 * Moves bytes to and from memory, borrowed buffers and POSIX file descriptors behind one small set
 * of virtual calls. Each stream supplies Read, Write and Seek, and the base class builds size,
 * exact transfers and copying on them. A Read or Write that falls short just returns a smaller
 * count, which ReadBuffer and WriteBuffer turn into an exception. The memory stream keeps a vector
 * that may be larger than its contents, so FSize, not the vector's size, decides what can be read.
 */
#include "platform/Streams.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <limits>
#include <unistd.h>

namespace {

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// --- TStream ---------------------------------------------------------------

int64_t TStream::Size()
{
    // Measured by seeking to the end and back, so the caller's position is kept. TFileStream
    // relies on this version.
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    throw EStreamError(QStringLiteral("Stream size cannot be changed"));
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A count of zero or less does nothing. When a short read raises, the bytes that did arrive
    // are already in the buffer.
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError(QStringLiteral("Stream write error"));
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr int64_t chunk = 64 * 1024;
    // At most 64 KiB is held at once: 150000 bytes go in pieces of 65536, 65536 and 18928.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, chunk)));
    int64_t copied = 0;
    while (copied < count) {
        const int64_t n = std::min(chunk, count - copied);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        copied += n;
    }
    return copied;
}

// --- TMemoryStream ---------------------------------------------------------

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || FPosition < 0 || FPosition >= FSize)
        return 0;
    const int64_t n = std::min(count, FSize - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0 || FPosition < 0)
        return 0;
    // Refused before the sum is formed, since signed overflow is undefined; WriteBuffer turns the
    // 0 into EWriteError.
    if (count > std::numeric_limits<int64_t>::max() - FPosition)
        return 0;
    const int64_t end = FPosition + count;
    if (end > FSize) {
        // With size 4 and position 10, writing 3 bytes gives end 13 and bytes 4 to 9 are zeroed.
        // They need it because a shrink leaves old bytes in the vector beyond FSize.
        Reserve(end);
        // A position past the end leaves a gap that reads as zeros.
        if (FPosition > FSize)
            std::memset(FData.data() + FSize, 0, static_cast<size_t>(FPosition - FSize));
        FSize = end;
    }
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // The result is not clamped: a position before the start is kept too, and Read and Write then
    // move nothing.
    switch (origin) {
    case TSeekOrigin::soBeginning:
        FPosition = offset;
        break;
    case TSeekOrigin::soCurrent:
        FPosition += offset;
        break;
    case TSeekOrigin::soEnd:
        FPosition = FSize + offset;
        break;
    }
    return FPosition;
}

int64_t TBorrowedStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || FPosition < 0 || FPosition >= FSize)
        return 0;
    const int64_t n = std::min(count, FSize - FPosition);
    std::memcpy(buffer, FData + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TBorrowedStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? FPosition : FSize;
    FPosition = base + offset;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    newSize = std::max<int64_t>(newSize, 0);
    Reserve(newSize);
    if (newSize > FSize)
        std::memset(FData.data() + FSize, 0, static_cast<size_t>(newSize - FSize));
    FSize = newSize;
    FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::Reserve(int64_t capacity)
{
    if (capacity <= static_cast<int64_t>(FData.size()))
        return;
    // Grow geometrically so that many small writes stay linear overall.
    const int64_t grown = std::max<int64_t>(capacity, static_cast<int64_t>(FData.size()) * 3 / 2 + 256);
    // The vector's size serves as the capacity, so FSize stays as it is. With 1000 bytes held, a
    // request for 1001 gives 1000 * 3 / 2 + 256 = 1756.
    FData.resize(static_cast<size_t>(grown));
}

void TMemoryStream::Clear()
{
    FData.clear();
    FData.shrink_to_fit();
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream)
{
    stream.SetPosition(0);
    const int64_t count = stream.Size();
    // Sizing first lets the bytes land straight in the vector. The old contents are gone by then,
    // even if the read raises.
    SetSize(count);
    stream.ReadBuffer(FData.data(), count);
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& stream)
{
    // Writes at the target's present position without rewinding it; this stream's own position
    // does not matter.
    stream.WriteBuffer(FData.data(), FSize);
}

void TMemoryStream::LoadFromFile(const QString& fileName)
{
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    // Without a successful commit, QSaveFile drops its temporary file and the target stays as it
    // was.
    if (file.write(reinterpret_cast<const char*>(FData.data()), FSize) != FSize || !file.commit())
        throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

// --- TFileStream -----------------------------------------------------------

TFileStream::TFileStream(const QString& fileName, unsigned mode) : FFileName(fileName)
{
    const QByteArray path = fileName.toLocal8Bit();
    // Tested first because the low two bits of fmCreate are 0, which the switch below would take
    // for reading.
    if (mode == fmCreate) {
        FHandle = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, SystemErrorText(errno)));
        return;
    }
    int flags = O_RDONLY;
    switch (mode & 0x3) {
    case fmOpenWrite:
        flags = O_WRONLY;
        break;
    case fmOpenReadWrite:
        flags = O_RDWR;
        break;
    default:
        break;
    }
    FHandle = ::open(path.constData(), flags | O_CLOEXEC);
    if (FHandle < 0)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, SystemErrorText(errno)));
    // A folder opens for reading here but is no file to read.
    struct stat info{};
    // The destructor does not run when a constructor throws, so the descriptor is closed here
    // before raising.
    if (::fstat(FHandle, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, SystemErrorText(EISDIR)));
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    int64_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < count) {
        const ssize_t n = ::read(FHandle, out + total, static_cast<size_t>(count - total));
        // An interrupted call moved nothing and is tried again. An error and the end of the file
        // both end the loop as a short count.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    int64_t total = 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (total < count) {
        const ssize_t n = ::write(FHandle, in + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::soCurrent)
        whence = SEEK_CUR;
    else if (origin == TSeekOrigin::soEnd)
        whence = SEEK_END;
    return ::lseek(FHandle, offset, whence);
}

void TFileStream::SetSize(int64_t newSize)
{
    if (::ftruncate(FHandle, std::max<int64_t>(newSize, 0)) != 0)
        throw EStreamError(QStringLiteral("Cannot change the size of \"%1\". %2").arg(FFileName, SystemErrorText(errno)));
    // ftruncate leaves the offset alone, so one beyond the new end is brought back to the end.
    if (Position() > newSize)
        Seek(0, TSeekOrigin::soEnd);
}
