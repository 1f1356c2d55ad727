#pragma once
// The lock file beside an open document (the document's path with "~"
// appended). While an instance holds it, the file stays open with an
// open-file-description lock and records who holds it: the user's and the
// computer's names, each as a little-endian Int32 count of UTF-16 code
// units followed by the units. Another instance is refused the lock but may
// read the record.
//
// An open-file-description lock belongs to the one open file, not to the
// process: the holder may open and read its own lock file without losing
// the lock (a classic record lock would be dropped by that read's close).
//
// The lock file is never reached through a symbolic link and must be a
// regular file: anything else planted at its path is refused, so that taking
// a lock never writes to another file. A lock file of another user, which
// this user cannot write, is still read: a live holder is named; a stale one
// (nobody holds it) is removed and created anew, as the folder permits.
#include <QByteArray>
#include <QString>

#include <optional>

struct TLockRecord
{
    QString User;
    QString Computer;
};

// The record's bytes; each name is cut to 255 code units.
QByteArray EncodeLockRecord(const TLockRecord& record);
// The user name of a record, or nothing when the bytes hold none.
std::optional<QString> DecodeLockUser(const QByteArray& bytes);
// The computer name that follows the user name, or nothing.
std::optional<QString> DecodeLockComputer(const QByteArray& bytes);
// The record of this process: the effective user and the host name.
TLockRecord OwnLockRecord();
// The lock file of a document.
QString LockFileNameOf(const QString& documentName);

class TLockFile
{
public:
    enum class TResult
    {
        Locked,
        HeldByOther,
        CannotCreate,
    };

    TLockFile() = default;
    ~TLockFile() { Release(); }
    TLockFile(const TLockFile&) = delete;
    TLockFile& operator=(const TLockFile&) = delete;
    TLockFile(TLockFile&& other) noexcept;
    TLockFile& operator=(TLockFile&& other) noexcept;

    // Creates or reuses the file at `path`, locks it and writes `record`
    // over its content. Locked only when this object holds it afterwards.
    // A lock held before is released first. CannotCreate, with ErrorText(),
    // for a path that holds a link or anything but a regular file.
    TResult Acquire(const QString& path, const TLockRecord& record);
    // Deletes the file while still holding it, so that nobody takes a lock
    // on a file that is about to go; then closes it.
    void Release();
    bool IsHeld() const { return FHandle >= 0; }
    const QString& Path() const { return FPath; }
    // The error text of the last failed Acquire.
    const QString& ErrorText() const { return FErrorText; }

private:
    int FHandle = -1;
    QString FPath;
    QString FErrorText;
};

// Locks the whole open file without waiting: exclusively (the file must be
// open for writing) or shared (any open file may take it; it keeps every
// exclusive lock out while held). An open-file-description lock where the
// kernel has it, else flock, which also belongs to the open file. On
// failure `heldByOther` tells whether another lock stood in the way.
bool TryLockWholeFile(int handle, bool exclusive, bool& heldByOther);

// The whole lock file at `path`, at most 64 KiB of it; nothing when it
// cannot be read or is no regular file (a link is not followed).
std::optional<QByteArray> ReadLockFileBytes(const QString& path);
