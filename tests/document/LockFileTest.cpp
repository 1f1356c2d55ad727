// The lock file beside an open document: its record, moving and releasing
// the lock, and a second process that is refused while the lock is held.
#include "DocumentTestSupport.h"

#include "document/LockFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace orvdoc;

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Another instance: the helper program holding or trying the lock.
class TOtherProcess
{
public:
    TOtherProcess(const char* mode, const QString& lockPath)
    {
        FProcess.start(QStringLiteral(ORV_LOCK_HOLDER),
                       {QString::fromLatin1(mode), lockPath, QStringLiteral("alice"), QStringLiteral("box-7")});
        FProcess.waitForStarted();
    }
    ~TOtherProcess()
    {
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    TOtherProcess(const TOtherProcess&) = delete;
    TOtherProcess& operator=(const TOtherProcess&) = delete;

    // The outcome it reported: "locked", "held" or "cannot".
    QString Outcome()
    {
        while (!FProcess.canReadLine() && FProcess.waitForReadyRead(5000)) {
        }
        return QString::fromLatin1(FProcess.readLine()).trimmed();
    }
    void KillHard()
    {
        FProcess.kill(); // SIGKILL: nothing of the holder's clean-up runs
        FProcess.waitForFinished(5000);
    }

private:
    QProcess FProcess;
};

} // namespace

TEST(LockFileTest, RecordHoldsCountedUtf16Names)
{
    const QByteArray bytes = EncodeLockRecord(TLockRecord{QStringLiteral("anton"), QStringLiteral("büro")});
    EXPECT_EQ(bytes.left(14), Bytes({5, 0, 0, 0, 'a', 0, 'n', 0, 't', 0, 'o', 0, 'n', 0}));
    EXPECT_EQ(bytes.mid(14), Bytes({4, 0, 0, 0, 'b', 0, 0xFC, 0, 'r', 0, 'o', 0}));
    EXPECT_EQ(DecodeLockUser(bytes), QStringLiteral("anton"));
    EXPECT_EQ(DecodeLockComputer(bytes), QStringLiteral("büro"));
    // Names are cut where the system's own buffers end.
    const QByteArray longName = EncodeLockRecord(TLockRecord{QString(300, QLatin1Char('x')), QString()});
    EXPECT_EQ(DecodeLockUser(longName)->size(), 255);
}

TEST(LockFileTest, DamagedRecordsReadAsNothing)
{
    const QByteArray good = EncodeLockRecord(TLockRecord{QStringLiteral("anton"), QStringLiteral("pc")});
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool user;
        bool computer;
    } cases[] = {
        {"empty", QByteArray(), false, false},
        {"count cut short", Bytes({5, 0}), false, false},
        {"negative count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}), false, false},
        {"count beyond the file", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), false, false},
        {"odd byte of a name", Bytes({1, 0, 0, 0, 'a'}), false, false},
        {"user only", good.left(14), true, false},
        {"computer cut short", good.left(good.size() - 1), true, false},
        {"whole", good, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeLockUser(c.bytes).has_value(), c.user);
        EXPECT_EQ(DecodeLockComputer(c.bytes).has_value(), c.computer);
    }
}

TEST(LockFileTest, LockMovesWithTheDocumentAndGoesWithIt)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.orv"));
    const QString b = dir.filePath(QStringLiteral("b.orv"));
    TRecordingDocument document;
    ASSERT_EQ(document.SetLockFile(a), TLockFile::TResult::Locked);
    EXPECT_EQ(document.LockedFileName(), a);
    const QByteArray record = FileBytes(a + "~");
    EXPECT_EQ(DecodeLockUser(record), OwnLockRecord().User);
    EXPECT_EQ(document.LockHolderText(a), OwnLockRecord().User + "(" + OwnLockRecord().Computer + ")");
    // The same document again changes nothing.
    EXPECT_EQ(document.SetLockFile(a), TLockFile::TResult::Locked);
    EXPECT_TRUE(QFile::exists(a + "~"));

    ASSERT_EQ(document.SetLockFile(b), TLockFile::TResult::Locked);
    EXPECT_FALSE(QFile::exists(a + "~"));
    EXPECT_TRUE(QFile::exists(b + "~"));
    // A new document releases the lock.
    document.ActionNewExecute(nullptr);
    EXPECT_TRUE(document.LockedFileName().isEmpty());
    EXPECT_FALSE(QFile::exists(b + "~"));
}

TEST(LockFileTest, LockFileThatCannotBeCreatedIsNoLockOfAnother)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.orv"));
    TRecordingDocument document;
    ASSERT_EQ(document.SetLockFile(a), TLockFile::TResult::Locked);
    const QString missing = dir.filePath(QStringLiteral("no such folder/b.orv"));
    EXPECT_EQ(document.SetLockFile(missing), TLockFile::TResult::CannotCreate);
    EXPECT_FALSE(document.LockErrorText().isEmpty());
    // The open document stays locked.
    EXPECT_EQ(document.LockedFileName(), a);
    EXPECT_TRUE(QFile::exists(a + "~"));
}

TEST(LockFileTest, SecondProcessIsRefusedAndReadsTheHolder)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("plan.orv"));
    const QString own = dir.filePath(QStringLiteral("own.orv"));
    TRecordingDocument document;
    ASSERT_EQ(document.SetLockFile(own), TLockFile::TResult::Locked);
    {
        TOtherProcess holder("hold", doc + "~");
        ASSERT_EQ(holder.Outcome(), QStringLiteral("locked"));
        // Taking the other's document fails; the open one stays locked.
        EXPECT_EQ(document.SetLockFile(doc), TLockFile::TResult::HeldByOther);
        EXPECT_EQ(document.LockedFileName(), own);
        EXPECT_EQ(document.LockHolderText(doc), QStringLiteral("alice(box-7)"));
        // A holder killed hard leaves its file behind, but no lock.
        holder.KillHard();
        EXPECT_TRUE(QFile::exists(doc + "~"));
        EXPECT_EQ(document.SetLockFile(doc), TLockFile::TResult::Locked);
        EXPECT_EQ(DecodeLockUser(FileBytes(doc + "~")), OwnLockRecord().User);
        EXPECT_FALSE(QFile::exists(own + "~"));
    }
    // Reading one's own lock record opens and closes the file again: the lock stays.
    EXPECT_EQ(document.ReadLockUser(doc), OwnLockRecord().User);
    TOtherProcess other("try", doc + "~");
    EXPECT_EQ(other.Outcome(), QStringLiteral("held"));
}
