#include "document/AtomicFile.h"

#include "document/Language.h"
#include "document/LockFile.h"
#include "platform/ScopeExit.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

TWriteProbe& Probe()
{
    static TWriteProbe probe;
    return probe;
}

// Blocks of this size reach the device one by one, so that a probe sees the
// write in progress and a failure cuts it at a block boundary.
constexpr int64_t BlockSize = 64 * 1024;

// The process's file-creation mask, read without changing it (changing it
// to read it would race with other threads creating files).
mode_t CurrentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    return 022;
}

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void RaiseWrite(const QString& fileName, int error)
{
    throw EWriteError(TranslateFormat(QStringLiteral("Cannot write file \"%s\". %s"), {fileName, Reason(error)}));
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// The name of a temporary file of `target`, random letters and digits in
// place of the Xs. Leftovers are known by it, so it is unlike any name a
// user would give a file.
QByteArray TemporaryPattern(const QByteArray& target)
{
    return target + ".tmp.XXXXXX";
}

// The names of temporary files of `target` whose writers may have died:
// those of the target itself, of its ".old" and of its ".backup".
class TLeftoverNames
{
public:
    explicit TLeftoverNames(const QByteArray& target)
    {
        for (const char* kind : {"", ".old", ".backup"}) {
            const QByteArray pattern = TemporaryPattern(target + kind);
            FPrefixes.push_back(pattern.left(pattern.size() - UniqueLength));
        }
    }
    bool Matches(QByteArrayView name) const
    {
        for (const QByteArray& prefix : FPrefixes) {
            if (name.size() == prefix.size() + UniqueLength && name.startsWith(prefix)) {
                const QByteArrayView unique = name.last(UniqueLength);
                return std::all_of(unique.begin(), unique.end(),
                                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
            }
        }
        return false;
    }

private:
    // The Xs of the pattern.
    static constexpr qsizetype UniqueLength = 6;
    std::vector<QByteArray> FPrefixes;
};

// Removes the temporary file unless it was renamed into place. From its
// creation until it is renamed or removed it carries an exclusive lock, so
// that a clean-up tells a live writer's file from a leftover.
class TTemporaryFile
{
public:
    explicit TTemporaryFile(const QString& target)
    {
        QByteArray pattern = TemporaryPattern(Native(target));
        FHandle = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (FHandle < 0)
            throw EFCreateError(
                TranslateFormat(QStringLiteral("Cannot create file \"%s\". %s"), {target, Reason(errno)}));
        FPath = pattern;
        // The lock lives on a second descriptor of the same open file, so
        // that it outlasts the close that ends the writing.
        bool heldByOther = false;
        TryLockWholeFile(FHandle, true, heldByOther);
        FLockHandle = ::fcntl(FHandle, F_DUPFD_CLOEXEC, 0);
        // mkostemp creates the file for its owner only: a file that replaces
        // another keeps that one's permissions, a new one gets those any new
        // file of the user gets.
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(target).constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::fchmod(FHandle, info.st_mode & 07777);
        else
            ::fchmod(FHandle, 0666 & ~CurrentUmask());
    }
    ~TTemporaryFile()
    {
        if (FHandle >= 0)
            ::close(FHandle);
        if (!FPath.isEmpty())
            ::unlink(FPath.constData());
        Unlock();
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    const QByteArray& Path() const { return FPath; }
    int Handle() const { return FHandle; }
    // Closes the file; returns the error of close, or 0. The lock stays.
    int Close()
    {
        const int result = ::close(FHandle);
        FHandle = -1;
        return result == 0 ? 0 : errno;
    }
    // It has been renamed into place: nothing to remove.
    void Release()
    {
        FPath.clear();
        Unlock();
    }

private:
    void Unlock()
    {
        if (FLockHandle >= 0)
            ::close(FLockHandle);
        FLockHandle = -1;
    }

    int FHandle = -1;
    int FLockHandle = -1;
    QByteArray FPath;
};

// Writes everything or answers the error.
int WriteAll(int handle, const QString& path, const char* data, int64_t size)
{
    int64_t offset = 0;
    while (offset < size) {
        int64_t count = std::min(BlockSize, size - offset);
        int fault = 0;
        if (Probe()) {
            const TWriteAllowance allowed = Probe()(path, offset, count);
            if (allowed.Bytes < count) {
                count = std::max<int64_t>(allowed.Bytes, 0);
                fault = allowed.Error != 0 ? allowed.Error : EIO;
            }
        }
        int64_t done = 0;
        while (done < count) {
            const ssize_t written = ::write(handle, data + offset + done, static_cast<size_t>(count - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += written;
        }
        if (fault != 0)
            return fault;
        offset += count;
    }
    return 0;
}

// A rename or link is durable once the folder that holds it is flushed.
void SyncFolder(const QString& fileName)
{
    const int folder =
        ::open(Native(QFileInfo(fileName).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

// Writes `bytes` into a new temporary file beside `target`, flushed to the
// device; the caller renames it into place.
void WriteTemporary(TTemporaryFile& file, const QString& target, const char* data, int64_t size)
{
    const QString path = QFile::decodeName(file.Path());
    int error = WriteAll(file.Handle(), path, data, size);
    if (error == 0 && ::fsync(file.Handle()) != 0)
        error = errno;
    if (error == 0)
        error = file.Close();
    if (error != 0)
        RaiseWrite(target, error);
}

// Makes `old` a whole copy of `current`: a second link to the same bytes
// when the file system allows it (the target is replaced by a rename, never
// rewritten, so the link keeps the previous version), else a copy.
void KeepPrevious(const QString& current, const QString& old)
{
    const QByteArray currentPath = Native(current);
    TTemporaryFile link(old);
    // The unique name is wanted, not the empty file behind it.
    link.Close();
    ::unlink(link.Path().constData());
    if (::link(currentPath.constData(), link.Path().constData()) != 0) {
        QFile source(current);
        if (!source.open(QIODevice::ReadOnly))
            throw EKeepPreviousError(
                TranslateFormat(QStringLiteral("Cannot read file \"%s\". %s"), {current, source.errorString()}));
        const QByteArray bytes = source.readAll();
        if (source.error() != QFileDevice::NoError)
            throw EKeepPreviousError(
                TranslateFormat(QStringLiteral("Cannot read file \"%s\". %s"), {current, source.errorString()}));
        TTemporaryFile copy(old);
        try {
            WriteTemporary(copy, old, bytes.constData(), bytes.size());
        } catch (const EWriteError& e) {
            throw EKeepPreviousError(e.Message());
        }
        if (::rename(copy.Path().constData(), Native(old).constData()) != 0)
            throw EKeepPreviousError(
                TranslateFormat(QStringLiteral("Cannot write file \"%s\". %s"), {old, Reason(errno)}));
        copy.Release();
        return;
    }
    if (::rename(link.Path().constData(), Native(old).constData()) != 0) {
        const int error = errno;
        throw EKeepPreviousError(TranslateFormat(QStringLiteral("Cannot write file \"%s\". %s"), {old, Reason(error)}));
    }
    // When ".old" already was a name of the document (a save ended between
    // keeping it and replacing the document), the rename of one name of a
    // file onto another did nothing: the temporary name is still there.
    // The destructor removes it; otherwise there is nothing left to remove.
    struct stat remaining
    {
    };
    if (::lstat(link.Path().constData(), &remaining) != 0)
        link.Release();
}

// Removes the file at `path` when it is a regular file that no writer holds;
// the shared lock taken to find that out keeps any writer out meanwhile.
void RemoveUnheld(const QByteArray& path)
{
    const int handle = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return;
    const auto closing = ScopeExit([handle] { ::close(handle); });
    struct stat opened
    {
    };
    struct stat named
    {
    };
    if (::fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode) || ::lstat(path.constData(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return;
    bool heldByOther = false;
    if (TryLockWholeFile(handle, false, heldByOther))
        ::unlink(path.constData());
}

} // namespace

void RemoveLeftoverTemporaryFiles(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QByteArray folder = Native(info.absolutePath());
    const TLeftoverNames names(Native(info.fileName()));
    DIR* entries = ::opendir(folder.constData());
    if (!entries)
        return;
    std::vector<QByteArray> leftovers;
    {
        const auto closing = ScopeExit([entries] { ::closedir(entries); });
        while (const dirent* entry = ::readdir(entries)) {
            if (names.Matches(QByteArrayView(entry->d_name)))
                leftovers.push_back(folder + '/' + entry->d_name);
        }
    }
    for (const QByteArray& path : leftovers)
        RemoveUnheld(path);
}

QString ResolveFileLinks(const QString& fileName)
{
    // The kernel's own limit of links in one path; a loop resolves to nothing.
    constexpr int MaxLinks = 40;
    QString path = fileName;
    for (int depth = 0; depth < MaxLinks; ++depth) {
        const QFileInfo info(path);
        if (!info.isSymLink() || !IsTrustedLink(path))
            return path;
        path = info.symLinkTarget();
        if (path.isEmpty())
            break;
    }
    return fileName;
}

bool IsTrustedLink(const QString& fileName)
{
    struct stat link
    {
    };
    return ::lstat(QFile::encodeName(fileName).constData(), &link) == 0 && S_ISLNK(link.st_mode) &&
           (link.st_uid == ::geteuid() || link.st_uid == 0);
}

TWriteProbe SetWriteProbe(TWriteProbe probe)
{
    return std::exchange(Probe(), std::move(probe));
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes, bool keepPrevious)
{
    TTemporaryFile file(fileName);
    WriteTemporary(file, fileName, bytes.constData(), bytes.size());
    const QByteArray target = Native(fileName);
    struct stat info
    {
    };
    if (keepPrevious && ::stat(target.constData(), &info) == 0 && S_ISREG(info.st_mode))
        KeepPrevious(fileName, fileName + QStringLiteral(".old"));
    if (::rename(file.Path().constData(), target.constData()) != 0)
        RaiseWrite(fileName, errno);
    file.Release();
    SyncFolder(fileName);
}

bool IsOwnedFileInOwnedFolder(const QString& path)
{
    const uid_t user = ::geteuid();
    struct stat file
    {
    };
    struct stat folder
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == user &&
           ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0 &&
           S_ISDIR(folder.st_mode) && folder.st_uid == user;
}

QString LinkTargetRefusal(const QString& fileName)
{
    if (!QFileInfo(fileName).isSymLink())
        return QString();
    const QString target = ResolveFileLinks(fileName);
    if (target != fileName && IsOwnedFileInOwnedFolder(target))
        return QString();
    return TranslateText(QStringLiteral("It is a link to something other than a file of yours in a folder of yours."));
}

QString OwnedLinkTarget(const QString& fileName)
{
    const QString refusal = LinkTargetRefusal(fileName);
    if (!refusal.isEmpty())
        throw EFCreateError(TranslateFormat(QStringLiteral("Cannot create file \"%s\". %s"), {fileName, refusal}));
    return ResolveFileLinks(fileName);
}
