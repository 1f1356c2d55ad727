// The lock file beside an open document: its record, moving and releasing
// the lock, and a second process that is refused while the lock is held.
#include "DocumentTestSupport.h"
#include "common/HangCeiling.h"

#include "document/LockFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // With an account, the helper runs as that user (it must start as root).
    TOtherProcess(const char* mode, const QString& lockPath, const char* account = nullptr)
    {
        QStringList arguments{QString::fromLatin1(mode), lockPath, QStringLiteral("alice"), QStringLiteral("box-7")};
        if (account)
            arguments.append(QString::fromLatin1(account));
        FProcess.start(QStringLiteral(ORV_LOCK_HOLDER), arguments);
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
        while (!FProcess.canReadLine() && FProcess.waitForReadyRead(orvtest::HangCeiling)) {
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

TEST(LockFileTest, NothingButARegularFileAtTheLockPathIsEverWritten)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("plan.orv"));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const QString absent = dir.filePath(QStringLiteral("made-through-the-link"));
    const struct
    {
        const char* name;
        std::function<bool(const QString& lockPath)> plant;
    } cases[] = {
        {"link to a file", [&](const QString& path) { return QFile::link(victim, path); }},
        {"link to nothing", [&](const QString& path) { return QFile::link(absent, path); }},
        {"link to the folder", [&](const QString& path) { return QFile::link(dir.path(), path); }},
        {"fifo", [](const QString& path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("precious");
        }
        const QString lockPath = doc + "~";
        ASSERT_TRUE(c.plant(lockPath));
        TRecordingDocument document;
        EXPECT_EQ(document.SetLockFile(doc), TLockFile::TResult::CannotCreate);
        EXPECT_TRUE(document.LockErrorText().contains(QStringLiteral("no regular file")))
            << document.LockErrorText().toStdString();
        EXPECT_TRUE(document.LockedFileName().isEmpty());
        EXPECT_EQ(FileBytes(victim), QByteArray("precious"));
        EXPECT_FALSE(QFile::exists(absent));
        // Reading the holder neither follows the link nor waits on the fifo.
        EXPECT_EQ(document.ReadLockUser(doc), QString());
        // What was planted is still there, untouched.
        struct stat planted
        {
        };
        EXPECT_EQ(lstat(QFile::encodeName(lockPath).constData(), &planted), 0);
        EXPECT_FALSE(S_ISREG(planted.st_mode));
        ASSERT_TRUE(QFile::remove(lockPath));
    }
}

// The lock of another user: the helper drops to the account "nobody", so
// the test process's lock file is not writable for it. Root only.
class LockFileOtherUserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0 || !getpwnam("nobody"))
            GTEST_SKIP() << "needs root and the account nobody";
        Nobody = getpwnam("nobody")->pw_uid;
        // The folder lets both users create and remove files; the lock
        // files the test process makes are readable but not writable for others.
        ASSERT_TRUE(Dir.isValid());
        ASSERT_EQ(chmod(QFile::encodeName(Dir.path()).constData(), 0777), 0);
        Doc = Dir.filePath(QStringLiteral("plan.orv"));
    }

    uid_t OwnerOf(const QString& path) const
    {
        struct stat info
        {
        };
        return lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
    }

    QTemporaryDir Dir;
    QString Doc;
    uid_t Nobody = 0;
};

TEST_F(LockFileOtherUserTest, LiveHolderIsNamedToTheOtherUser)
{
    TRecordingDocument document;
    ASSERT_EQ(document.SetLockFile(Doc), TLockFile::TResult::Locked);
    ASSERT_EQ(chmod(QFile::encodeName(Doc + "~").constData(), 0644), 0);
    TOtherProcess other("try", Doc + "~", "nobody");
    EXPECT_EQ(other.Outcome(), QStringLiteral("held"));
    EXPECT_EQ(other.Outcome(), QStringLiteral("holder ") + OwnLockRecord().User + "(" + OwnLockRecord().Computer + ")");
    // The holder's file and record are as they were.
    EXPECT_EQ(OwnerOf(Doc + "~"), 0u);
    EXPECT_EQ(DecodeLockUser(FileBytes(Doc + "~")), OwnLockRecord().User);
}

// The save of the other user, run as that user in a forked copy of a
// document made beforehand, tells who holds the file.
TEST_F(LockFileOtherUserTest, SaveOfTheOtherUserNamesTheHolder)
{
    TRecordingDocument holder;
    ASSERT_EQ(holder.SetLockFile(Doc), TLockFile::TResult::Locked);
    ASSERT_EQ(chmod(QFile::encodeName(Doc + "~").constData(), 0644), 0);
    TRecordingDocument other;
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(3);
        const bool saved = other.SaveDocument(Doc);
        const QByteArray told = (saved ? QStringLiteral("saved") : other.Messages.join(u'|')).toUtf8();
        [[maybe_unused]] const ssize_t written = write(channel[1], told.constData(), size_t(told.size()));
        _exit(0);
    }
    close(channel[1]);
    QByteArray told;
    char buffer[256];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, count);
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(QString::fromUtf8(told).toStdString(),
              (QStringLiteral("File ") + Doc + QStringLiteral(" is used by ") + OwnLockRecord().User + "(" +
               OwnLockRecord().Computer + QStringLiteral(").\rChanges must be saved with a different name."))
                  .toStdString());
    EXPECT_FALSE(QFile::exists(Doc));
}

TEST_F(LockFileOtherUserTest, StaleFileOfAnotherUserIsReplaced)
{
    {
        QFile stale(Doc + "~");
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(EncodeLockRecord(TLockRecord{QStringLiteral("ghost"), QStringLiteral("gone")}));
    }
    ASSERT_EQ(chmod(QFile::encodeName(Doc + "~").constData(), 0644), 0);
    {
        // This user's window is open before the other user's program starts.
        TRecordingDocument document;
        TOtherProcess other("hold", Doc + "~", "nobody");
        ASSERT_EQ(other.Outcome(), QStringLiteral("locked"));
        EXPECT_EQ(OwnerOf(Doc + "~"), Nobody);
        EXPECT_EQ(DecodeLockUser(FileBytes(Doc + "~")), QStringLiteral("alice"));
        // And now the first user is the one who is told who holds it.
        EXPECT_EQ(document.SetLockFile(Doc), TLockFile::TResult::HeldByOther);
        EXPECT_EQ(document.LockHolderText(Doc), QStringLiteral("alice(box-7)"));
    }
    // The holder went and took its file along.
    EXPECT_FALSE(QFile::exists(Doc + "~"));
}
