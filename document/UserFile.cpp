/*
 * Checks that a user-named path leads to a regular file and reads such a file whole into memory
 * under a byte cap. UserFileKindProblem only asks for the file's status and returns a message, so
 * ReadUserFile relies on none of its answers and checks again on the handle it opened. Failures
 * while opening or reading leave as exceptions built by the two raise helpers, and the scope guard
 * closes the handle on those paths too.
 */
#include "document/UserFile.h"

#include "document/Language.h"
#include "platform/HugePages.h"
#include "platform/ScopeExit.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype ReadSlice = qsizetype(4) << 20;

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void RaiseOpen(const QString& fileName, const QString& reason)
{
    throw EFOpenError(TranslateFormat(QStringLiteral("Cannot open file \"%s\". %s"), {fileName, reason}));
}

[[noreturn]] void RaiseRead(const QString& fileName, const QString& reason)
{
    throw EReadError(TranslateFormat(QStringLiteral("Cannot read file \"%s\". %s"), {fileName, reason}));
}

} // namespace

QString UserFileKindProblem(const QString& fileName)
{
    struct stat info
    {
    };
    // A link counts as what it points to.
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return TranslateFormat(QStringLiteral("File %s does not exist."), {fileName});
    if (S_ISDIR(info.st_mode))
        return TranslateFormat(QStringLiteral("File %s is a folder."), {fileName});
    if (!S_ISREG(info.st_mode))
        return TranslateFormat(QStringLiteral("File %s is not a regular file."), {fileName});
    return QString();
}

QByteArray ReadUserFile(const QString& fileName, int64_t maxBytes, const TReadProbe& probe)
{
    // Not waiting in open: a FIFO without a writer would block it.
    const int handle = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        RaiseOpen(fileName, Reason(errno));
    const auto closing = ScopeExit([handle] { ::close(handle); });
    struct stat info
    {
    };
    // Asks the open handle, not the name again, so the kind and size belong to the very file that
    // is read even if the name now leads elsewhere.
    if (::fstat(handle, &info) != 0)
        RaiseOpen(fileName, Reason(errno));
    if (!S_ISREG(info.st_mode))
        RaiseOpen(fileName, TranslateText(QStringLiteral("It is not a regular file.")));
    const auto raiseTooLarge = [&] {
        RaiseRead(fileName,
                  TranslateFormat(QStringLiteral("It is larger than %s bytes."), {QString::number(maxBytes)}));
    };
    if (info.st_size > maxBytes)
        raiseTooLarge();
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    // The size is a hint only (files of /proc report none): the cap holds
    // for what is actually read.
    QByteArray bytes;
    // The extra byte lets the end of the file show without growing the buffer: 1000 bytes get
    // 1001, the first read may fill 1000 and the next returns 0.
    bytes.resize(qsizetype(std::min<int64_t>(std::max<int64_t>(info.st_size, 0), maxBytes)) + 1);
    AdviseHugePages(bytes.data(), size_t(bytes.size()));
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxBytes)
                raiseTooLarge();
            // Here done is from 1 to maxBytes, so the buffer always grows. It stops at maxBytes +
            // 1, and filling that last byte proves the file too large.
            bytes.resize(qsizetype(std::min<int64_t>(int64_t(done) * 2, maxBytes + 1)));
        }
        // In slices, so that the probe hears of a large file while it is read.
        const ssize_t count = ::read(handle, bytes.data() + done, size_t(std::min(bytes.size() - done, ReadSlice)));
        // A signal arrived before any byte was read; nothing is lost by asking again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            RaiseRead(fileName, Reason(errno));
        if (count == 0)
            break;
        done += count;
        if (probe)
            probe(done, info.st_size);
    }
    bytes.truncate(done);
    return bytes;
}
