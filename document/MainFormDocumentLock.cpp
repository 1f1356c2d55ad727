// The lock file of the open document: held while the document is open,
// moved when it is saved under another name, released by a new document.
#include "document/MainFormDocument.h"

#include "document/AtomicFile.h"

TLockFile::TResult TMainFormDocument::SetLockFile(const QString& name)
{
    // A document opened through a link is locked beside the real file.
    const QString fileName = ResolveFileLinks(name);
    if (fileName == FLockedFileName) {
        RemoveLeftoverTemporaryFiles(fileName);
        return TLockFile::TResult::Locked;
    }
    if (fileName.isEmpty()) {
        FLockFile.Release();
        FLockedFileName.clear();
        return TLockFile::TResult::Locked;
    }
    TLockFile next;
    const TLockFile::TResult result = next.Acquire(LockFileNameOf(fileName), OwnLockRecord());
    if (result != TLockFile::TResult::Locked) {
        FLockErrorText = next.ErrorText();
        return result;
    }
    // Only now the old lock goes: its file is deleted while still held.
    FLockFile = std::move(next);
    FLockedFileName = fileName;
    RemoveLeftoverTemporaryFiles(fileName);
    return result;
}

QString TMainFormDocument::ReadLockUser(const QString& fileName) const
{
    const std::optional<QByteArray> bytes = ReadLockFileBytes(LockFileNameOf(fileName));
    if (!bytes)
        return QString();
    return DecodeLockUser(*bytes).value_or(QString());
}

QString TMainFormDocument::ReadLockComputer(const QString& fileName) const
{
    const std::optional<QByteArray> bytes = ReadLockFileBytes(LockFileNameOf(fileName));
    if (!bytes)
        return QString();
    return DecodeLockComputer(*bytes).value_or(QString());
}

QString TMainFormDocument::LockHolderText(const QString& fileName) const
{
    return ReadLockUser(fileName) + QLatin1Char('(') + ReadLockComputer(fileName) + QLatin1Char(')');
}
