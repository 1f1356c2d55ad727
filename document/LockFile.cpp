#include "document/LockFile.h"

#include "document/Language.h"
#include "platform/UserServices.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxNameUnits = 255;
constexpr qint64 MaxLockFileBytes = 64 * 1024;

void AppendName(QByteArray& bytes, const QString& name)
{
    const QString cut = name.left(MaxNameUnits);
    const qint32 count = qint32(cut.size());
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((quint32(count) >> shift) & 0xFF));
    for (QChar unit : cut) {
        bytes.append(char(unit.unicode() & 0xFF));
        bytes.append(char(unit.unicode() >> 8));
    }
}

// Reads one counted name at `offset` and moves the offset past it.
std::optional<QString> ReadName(const QByteArray& bytes, qsizetype& offset)
{
    if (offset < 0 || bytes.size() - offset < 4)
        return std::nullopt;
    quint32 raw = 0;
    for (int i = 0; i < 4; ++i)
        raw |= quint32(quint8(bytes[offset + i])) << (8 * i);
    const qint32 count = qint32(raw);
    offset += 4;
    if (count < 0 || (bytes.size() - offset) / 2 < count)
        return std::nullopt;
    QString name(count, Qt::Uninitialized);
    for (qint32 i = 0; i < count; ++i) {
        const auto low = quint8(bytes[offset + 2 * i]);
        const auto high = quint8(bytes[offset + 2 * i + 1]);
        name[i] = QChar(char16_t(low | (high << 8)));
    }
    offset += 2 * qsizetype(count);
    return name;
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The open file is a regular file and still the one the path names itself
// (the path is not followed: a link planted there is another file).
bool SameFile(int handle, const QByteArray& path)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    if (fstat(handle, &opened) != 0 || lstat(path.constData(), &named) != 0)
        return false;
    return S_ISREG(opened.st_mode) && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opens the lock file without following a link and without waiting on a
// FIFO; -1 with errno set otherwise. Anything but a regular file is refused
// with ELOOP (a link) or EINVAL, so that no write ever reaches another file.
int OpenLockFile(const QByteArray& path, int access)
{
    const int handle = open(path.constData(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (handle < 0)
        return -1;
    struct stat info
    {
    };
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(handle);
        errno = EINVAL;
        return -1;
    }
    // Reads and writes of a regular file never wait anyway; clear the flag
    // so that they behave as on any file.
    fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    return handle;
}

QString OpenErrorText(const QString& path, int error)
{
    if (error == ELOOP || error == EINVAL)
        return TranslateFormat(QStringLiteral("The lock file %s is no regular file."), {path});
    return ErrnoText(error);
}

bool WriteAll(int handle, const QByteArray& bytes)
{
    if (ftruncate(handle, 0) != 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = pwrite(handle, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

bool TryLockWholeFile(int handle, bool exclusive, bool& heldByOther)
{
    struct flock region
    {
    };
    region.l_type = exclusive ? F_WRLCK : F_RDLCK;
    region.l_whence = SEEK_SET;
    if (fcntl(handle, F_OFD_SETLK, &region) == 0)
        return true;
    if (errno == EINVAL) {
        if (flock(handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            return true;
        heldByOther = errno == EWOULDBLOCK;
        return false;
    }
    heldByOther = errno == EAGAIN || errno == EACCES;
    return false;
}

QByteArray EncodeLockRecord(const TLockRecord& record)
{
    QByteArray bytes;
    AppendName(bytes, record.User);
    AppendName(bytes, record.Computer);
    return bytes;
}

std::optional<QString> DecodeLockUser(const QByteArray& bytes)
{
    qsizetype offset = 0;
    return ReadName(bytes, offset);
}

std::optional<QString> DecodeLockComputer(const QByteArray& bytes)
{
    qsizetype offset = 0;
    if (!ReadName(bytes, offset))
        return std::nullopt;
    return ReadName(bytes, offset);
}

TLockRecord OwnLockRecord()
{
    return TLockRecord{CurrentUserName(), ComputerName()};
}

QString LockFileNameOf(const QString& documentName)
{
    return documentName + QLatin1Char('~');
}

TLockFile::TLockFile(TLockFile&& other) noexcept
    : FHandle(other.FHandle), FPath(std::move(other.FPath)), FErrorText(std::move(other.FErrorText))
{
    other.FHandle = -1;
}

TLockFile& TLockFile::operator=(TLockFile&& other) noexcept
{
    if (this != &other) {
        Release();
        FHandle = other.FHandle;
        FPath = std::move(other.FPath);
        FErrorText = std::move(other.FErrorText);
        other.FHandle = -1;
    }
    return *this;
}

namespace {

enum class TForeignLock
{
    Held,
    Replaced,
    Failed,
};

// The lock file at `path` cannot be opened for writing: it belongs to another
// user. A read lock tells whether its holder lives (a holder's write lock
// refuses it); a file that nobody holds is a stale record and is removed
// while the read lock keeps any writer out, so that the caller can create
// its own in its place. Failed leaves errno set.
TForeignLock TakeOverForeign(const QByteArray& path)
{
    const int handle = OpenLockFile(path, O_RDONLY);
    if (handle < 0)
        return TForeignLock::Failed;
    bool heldByOther = false;
    if (!TryLockWholeFile(handle, false, heldByOther)) {
        const int error = errno;
        close(handle);
        errno = error;
        return heldByOther ? TForeignLock::Held : TForeignLock::Failed;
    }
    // Replaced meanwhile: the caller looks again at what is there now.
    if (SameFile(handle, path) && unlink(path.constData()) != 0) {
        const int error = errno;
        close(handle);
        errno = error;
        return TForeignLock::Failed;
    }
    close(handle);
    return TForeignLock::Replaced;
}

} // namespace

TLockFile::TResult TLockFile::Acquire(const QString& path, const TLockRecord& record)
{
    Release();
    FErrorText.clear();
    const QByteArray native = QFile::encodeName(path);
    // A holder that releases deletes the file while we may hold it open:
    // the lock we then took is on a file nobody else can find. Retry on the
    // file now at the path.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int handle = OpenLockFile(native, O_RDWR | O_CREAT);
        if (handle < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM) {
                const TForeignLock foreign = TakeOverForeign(native);
                if (foreign == TForeignLock::Held)
                    return TResult::HeldByOther;
                if (foreign == TForeignLock::Replaced)
                    continue;
            }
            FErrorText = OpenErrorText(path, error);
            return TResult::CannotCreate;
        }
        bool heldByOther = false;
        if (!TryLockWholeFile(handle, true, heldByOther)) {
            const int error = errno;
            close(handle);
            if (heldByOther)
                return TResult::HeldByOther;
            FErrorText = ErrnoText(error);
            return TResult::CannotCreate;
        }
        if (!SameFile(handle, native)) {
            close(handle);
            continue;
        }
        if (!WriteAll(handle, EncodeLockRecord(record))) {
            FErrorText = ErrnoText(errno);
            unlink(native.constData());
            close(handle);
            return TResult::CannotCreate;
        }
        FHandle = handle;
        FPath = path;
        return TResult::Locked;
    }
    FErrorText = TranslateText(QStringLiteral("The lock file keeps being replaced."));
    return TResult::CannotCreate;
}

void TLockFile::Release()
{
    if (FHandle < 0)
        return;
    unlink(QFile::encodeName(FPath).constData());
    close(FHandle);
    FHandle = -1;
    FPath.clear();
}

std::optional<QByteArray> ReadLockFileBytes(const QString& path)
{
    const int handle = OpenLockFile(QFile::encodeName(path), O_RDONLY);
    if (handle < 0)
        return std::nullopt;
    QByteArray bytes(MaxLockFileBytes, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count = read(handle, bytes.data() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += count;
    }
    close(handle);
    bytes.truncate(done);
    return bytes;
}
