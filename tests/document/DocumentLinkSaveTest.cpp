// Saving where a symbolic link stands in the document's place, its backup's
// or its lock's: the link is written through only to a regular file the
// user owns in a folder the user owns. Anything else it leads to (a FIFO, a
// device, a file of another user, a file in another user's folder, nothing)
// is left as it was, and so is the link; the user is told why, and the
// document keeps its name and its changes.
#include "DocumentFileTestSupport.h"

#include "document/AtomicFile.h"
#include "document/LockFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>

namespace orvdoc {
namespace {

// The user every test hands files to when it may: nobody.
constexpr uid_t Stranger = 65534;

const QString OwnContent = QStringLiteral("the user's own notes");

bool WriteBytes(const QString& path, const QString& text)
{
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// What a link may lead to; `Plant` makes it at a path in a folder of the
// user's and answers false when this machine does not let the test make it.
struct TTargetKind
{
    const char* Name;
    std::function<bool(const QString& path)> Plant;
    bool WrittenThrough;
};

const std::vector<TTargetKind>& TargetKinds()
{
    static const std::vector<TTargetKind> kinds{
        {"a file of the user's", [](const QString& path) { return WriteBytes(path, OwnContent); }, true},
        {"a FIFO", [](const QString& path) { return ::mkfifo(Native(path).constData(), 0600) == 0; }, false},
        // A private copy of the null device: replacing it would be as wrong
        // as replacing any other device.
        {"a private device node",
         [](const QString& path) { return ::mknod(Native(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         false},
        {"another user's file",
         [](const QString& path) {
             return WriteBytes(path, OwnContent) && ::chown(Native(path).constData(), Stranger, Stranger) == 0;
         },
         false},
        {"a file in another user's folder",
         [](const QString& path) {
             return WriteBytes(path, OwnContent) &&
                    ::chown(Native(QFileInfo(path).absolutePath()).constData(), Stranger, Stranger) == 0;
         },
         false},
        {"nothing", [](const QString&) { return true; }, false},
    };
    return kinds;
}

// Everything a save could change about a path, the path itself not followed.
struct TPathState
{
    bool Exists = false;
    ino_t Inode = 0;
    mode_t Mode = 0;
    uid_t Owner = 0;
    off_t Size = 0;
    QString LinkTarget;
    QByteArray Content;

    static TPathState Of(const QString& path)
    {
        TPathState state;
        struct stat info
        {
        };
        state.Exists = ::lstat(Native(path).constData(), &info) == 0;
        if (!state.Exists)
            return state;
        state.Inode = info.st_ino;
        state.Mode = info.st_mode;
        state.Owner = info.st_uid;
        state.Size = info.st_size;
        if (S_ISLNK(info.st_mode))
            state.LinkTarget = QFileInfo(path).symLinkTarget();
        if (S_ISREG(info.st_mode))
            state.Content = ReadBytes(path);
        return state;
    }
    bool operator==(const TPathState&) const = default;
};

QStringList Listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A document that remembers the files it was told to list as recent.
class TLinkDocument : public TRecordingDocument
{
public:
    using TRecordingDocument::TRecordingDocument;
    void AddToLastFiles(const QString&) override {}
};

// The document file holds the change made before saving.
bool HoldsTheChange(const QString& path)
{
    TLinkDocument reader;
    if (!reader.ReadDocument(path))
        return false;
    const TEntryData* entry = reader.FindEntryById(1);
    return entry && entry->Cells().value(5) == QStringLiteral("changed");
}

const QString RefusedReason =
    QStringLiteral("It is a link to something other than a file of yours in a folder of yours.");

// A folder for the document and, apart from it, a folder for what links
// lead to; one pair per case.
class TLinkFolders
{
public:
    TLinkFolders()
    {
        EXPECT_TRUE(FDir.isValid());
        EXPECT_TRUE(QDir().mkpath(Folder()));
        EXPECT_TRUE(QDir().mkpath(Elsewhere()));
    }
    QString Folder() const { return FDir.path() + QStringLiteral("/documents"); }
    QString Elsewhere() const { return FDir.path() + QStringLiteral("/elsewhere"); }
    QString Plan() const { return Folder() + QStringLiteral("/plan.orv"); }
    QString Target() const { return Elsewhere() + QStringLiteral("/target.orv"); }

    // Plants the kind at the target; false when it cannot be made here.
    bool PlantTarget(const TTargetKind& kind) const
    {
        if (kind.Plant(Target()))
            return true;
        // Handing files to another user or making a device takes rights the
        // test may lack; nothing else may fail.
        EXPECT_TRUE(errno == EPERM || errno == EACCES) << kind.Name << ": " << errno;
        return false;
    }
    bool Link(const QString& link) const
    {
        return ::symlink(Native(Target()).constData(), Native(link).constData()) == 0;
    }
    // The two folders, the target and the link, to compare before and after.
    std::tuple<QStringList, QStringList, TPathState, TPathState> Snapshot(const QString& link) const
    {
        return {Listing(Folder()), Listing(Elsewhere()), TPathState::Of(Target()), TPathState::Of(link)};
    }

private:
    QTemporaryDir FDir;
};

TEST(DocumentLinkSaveTest, SaveAsOntoALinkWritesThroughOnlyToAFileOfTheUsers)
{
    for (const TTargetKind& kind : TargetKinds()) {
        SCOPED_TRACE(kind.Name);
        const TLinkFolders f;
        if (!f.PlantTarget(kind))
            continue;
        ASSERT_TRUE(f.Link(f.Plan()));
        TLinkDocument document;
        BuildSampleDocument(document, 3);
        document.SetCellText(document.FindEntryById(1), 5, QStringLiteral("changed"), eoLocal);
        const QString untitledName = document.DocumentFileName();
        const auto before = f.Snapshot(f.Plan());

        document.SaveFileAnswer = f.Plan();
        document.Answers = {mrOk};
        document.ActionSaveAsExecute(nullptr);

        EXPECT_TRUE(QFileInfo(f.Plan()).isSymLink()) << "the link stays a link";
        EXPECT_EQ(TPathState::Of(f.Plan()), std::get<3>(before));
        if (kind.WrittenThrough) {
            EXPECT_TRUE(HoldsTheChange(f.Target()));
            EXPECT_FALSE(document.Modified());
            EXPECT_EQ(document.DocumentFileName(), f.Target());
            EXPECT_EQ(document.LockedFileName(), f.Target());
            EXPECT_EQ(Listing(f.Elsewhere()),
                      (QStringList{QStringLiteral("target.orv"), QStringLiteral("target.orv.old"),
                                   QStringLiteral("target.orv~")}));
            EXPECT_EQ(ReadBytes(f.Target() + QStringLiteral(".old")), OwnContent.toUtf8());
            continue;
        }
        EXPECT_EQ(f.Snapshot(f.Plan()), before) << "nothing in either folder changed";
        EXPECT_TRUE(document.Modified());
        EXPECT_TRUE(document.Untitled());
        EXPECT_EQ(document.DocumentFileName(), untitledName);
        EXPECT_TRUE(document.LockedFileName().isEmpty());
        ASSERT_FALSE(document.Messages.isEmpty());
        EXPECT_EQ(document.Messages.last(),
                  QStringLiteral("File %1 could not be saved:\r%2").arg(f.Plan(), RefusedReason));
    }
}

// A document opened through a link to a file that is not the user's own
// keeps the link's name; Save then refuses as Save As does.
TEST(DocumentLinkSaveTest, SaveOfADocumentOpenedThroughALinkHoldsToTheSameRule)
{
    const struct
    {
        const char* Name;
        // Hands the saved target, or its folder, to another user.
        std::function<bool(const TLinkFolders&)> GiveAway;
        bool WrittenThrough;
    } cases[] = {
        {"a file of the user's", [](const TLinkFolders&) { return true; }, true},
        {"another user's file",
         [](const TLinkFolders& f) { return ::chown(Native(f.Target()).constData(), Stranger, Stranger) == 0; }, false},
        {"a file in another user's folder",
         [](const TLinkFolders& f) { return ::chown(Native(f.Elsewhere()).constData(), Stranger, Stranger) == 0; },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLinkFolders f;
        {
            TLinkDocument first;
            BuildSampleDocument(first, 3);
            ASSERT_TRUE(first.SaveDocument(f.Target()));
        }
        if (!c.GiveAway(f)) {
            EXPECT_EQ(errno, EPERM);
            continue;
        }
        ASSERT_TRUE(f.Link(f.Plan()));
        // What opening does: read, take the name and the lock.
        TLinkDocument document;
        ASSERT_TRUE(document.ReadDocument(f.Plan()));
        document.SetDocumentFileName(f.Plan());
        ASSERT_EQ(document.SetLockFile(f.Plan()), TLockFile::TResult::Locked);
        document.SetUntitled(false);
        document.SetCellText(document.FindEntryById(1), 5, QStringLiteral("changed"), eoLocal);
        const auto before = f.Snapshot(f.Plan());

        document.ActionSaveExecute(nullptr);

        EXPECT_TRUE(QFileInfo(f.Plan()).isSymLink());
        if (c.WrittenThrough) {
            EXPECT_EQ(document.DocumentFileName(), f.Target());
            EXPECT_TRUE(HoldsTheChange(f.Target()));
            EXPECT_FALSE(document.Modified());
            EXPECT_TRUE(document.Messages.isEmpty()) << document.Messages.join(u'|').toStdString();
            continue;
        }
        EXPECT_EQ(document.DocumentFileName(), f.Plan()) << "the caption names the link";
        EXPECT_EQ(f.Snapshot(f.Plan()), before);
        EXPECT_TRUE(document.Modified());
        EXPECT_EQ(document.Messages,
                  QStringList{QStringLiteral("File %1 could not be saved:\r%2").arg(f.Plan(), RefusedReason)});
    }
}

// The automatic backup writes through a link in its place only to a file
// of the user's; a failed backup is silent, as any failed backup is.
TEST(DocumentLinkSaveTest, TheBackupWritesThroughALinkOnlyToAFileOfTheUsers)
{
    for (const TTargetKind& kind : TargetKinds()) {
        SCOPED_TRACE(kind.Name);
        const TLinkFolders f;
        TLinkDocument document;
        BuildSampleDocument(document, 3);
        ASSERT_TRUE(document.SaveDocument(f.Plan()));
        document.SetCellText(document.FindEntryById(1), 5, QStringLiteral("changed"), eoLocal);
        if (!f.PlantTarget(kind))
            continue;
        const QString backup = f.Plan() + QStringLiteral(".backup");
        ASSERT_TRUE(f.Link(backup));
        const auto before = f.Snapshot(backup);

        document.BackupTimerTimer();

        EXPECT_TRUE(QFileInfo(backup).isSymLink());
        EXPECT_TRUE(document.Messages.isEmpty()) << document.Messages.join(u'|').toStdString();
        if (kind.WrittenThrough) {
            EXPECT_TRUE(HoldsTheChange(f.Target()));
            EXPECT_EQ(Listing(f.Folder()), std::get<0>(before));
            continue;
        }
        EXPECT_EQ(f.Snapshot(backup), before);
    }
}

// A link in the lock's place is never followed, wherever it leads: the
// save is refused before anything is written.
TEST(DocumentLinkSaveTest, ALinkInTheLocksPlaceRefusesTheSave)
{
    for (const TTargetKind& kind : TargetKinds()) {
        SCOPED_TRACE(kind.Name);
        const TLinkFolders f;
        if (!f.PlantTarget(kind))
            continue;
        const QString lock = LockFileNameOf(f.Plan());
        ASSERT_TRUE(f.Link(lock));
        TLinkDocument document;
        BuildSampleDocument(document, 3);
        document.SetCellText(document.FindEntryById(1), 5, QStringLiteral("changed"), eoLocal);
        const QString untitledName = document.DocumentFileName();
        const auto before = f.Snapshot(lock);

        document.SaveFileAnswer = f.Plan();
        document.ActionSaveAsExecute(nullptr);

        EXPECT_EQ(f.Snapshot(lock), before);
        EXPECT_TRUE(document.Modified());
        EXPECT_EQ(document.DocumentFileName(), untitledName);
        EXPECT_EQ(document.Messages, QStringList{QStringLiteral("File %1 could not be saved:\rThe lock file %2 is no "
                                                                "regular file.")
                                                     .arg(f.Plan(), lock)});
    }
}

} // namespace
} // namespace orvdoc
