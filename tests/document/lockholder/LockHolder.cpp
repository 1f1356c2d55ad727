// A second process for the lock tests: takes the lock file at a path with
// the given names and reports the outcome on its standard output.
//   hold <path> <user> <computer> [account]: keeps the lock until standard input closes
//   try  <path> <user> <computer> [account]: reports and exits at once
// With an account name, a process started by root first becomes that user,
// so that the lock file of the starting process belongs to another user.
// When the lock is held by another, a second line names the holder as read
// from the lock file: "holder <user>(<computer>)".
#include "document/LockFile.h"

#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

bool BecomeUser(const char* account)
{
    const passwd* entry = getpwnam(account);
    return entry && setgroups(0, nullptr) == 0 && setgid(entry->pw_gid) == 0 && setuid(entry->pw_uid) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
        return 2;
    if (argc == 6 && !BecomeUser(argv[5]))
        return 3;
    const bool hold = std::strcmp(argv[1], "hold") == 0;
    const QString path = QString::fromLocal8Bit(argv[2]);
    TLockFile lock;
    const TLockFile::TResult result =
        lock.Acquire(path, TLockRecord{QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4])});
    const char* text = result == TLockFile::TResult::Locked        ? "locked\n"
                       : result == TLockFile::TResult::HeldByOther ? "held\n"
                                                                   : "cannot\n";
    std::fputs(text, stdout);
    if (result == TLockFile::TResult::HeldByOther) {
        const QByteArray record = ReadLockFileBytes(path).value_or(QByteArray());
        const QString holder = DecodeLockUser(record).value_or(QString()) + QLatin1Char('(') +
                               DecodeLockComputer(record).value_or(QString()) + QLatin1Char(')');
        std::fprintf(stdout, "holder %s\n", holder.toUtf8().constData());
    }
    std::fflush(stdout);
    if (hold && result == TLockFile::TResult::Locked) {
        char buffer[64];
        while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
    }
    return 0;
}
