// A second process for the lock tests: takes the lock file at a path with
// the given names and reports the outcome on its standard output.
//   hold <path> <user> <computer>: keeps the lock until standard input closes
//   try  <path> <user> <computer>: reports and exits at once
#include "document/LockFile.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const bool hold = std::strcmp(argv[1], "hold") == 0;
    TLockFile lock;
    const TLockFile::TResult result = lock.Acquire(QString::fromLocal8Bit(argv[2]),
                                                   TLockRecord{QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4])});
    const char* text = result == TLockFile::TResult::Locked        ? "locked\n"
                       : result == TLockFile::TResult::HeldByOther ? "held\n"
                                                                   : "cannot\n";
    std::fputs(text, stdout);
    std::fflush(stdout);
    if (hold && result == TLockFile::TResult::Locked) {
        char buffer[64];
        while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
    }
    return 0;
}
