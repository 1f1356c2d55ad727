// The main window's start-up, caption, closing and instance requests, in
// this process.
#include "app/MainForm.h"
#include "AnsweredForm.h"
#include "MenuClicks.h"
#include "ProgramRunner.h"
#include "app/InstanceChannel.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "common/TextColumn.h"
#include "document/DateRoutines.h"
#include "document/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

using namespace orvapp;

namespace {

// Drives the main window in this process through TAnsweredForm, which takes its dialog answers
// from fields set beforehand and collects what it would have shown in Messages. Tests that open a
// plan copy this sample into a temporary folder first, because an open document has a lock file
// beside it, named like the document with "~" added. Tests of the instance channel point
// XDG_RUNTIME_DIR at a folder of their own before they start the channel and finish it at the end.
// What arrives over a socket is handled by the event loop, so those tests wait for a state instead
// of checking it at once.
const QString Sample = QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv");

} // namespace

TEST(MainFormTest, DocumentNameOfCaptionNeedsPrefixAndName)
{
    // The prefix "Orv - " must stand at the very start, in this case, with at least one character
    // after it. "Orv - " alone therefore gives nullopt and not an empty name, while "Orv - x"
    // gives "x".
    const struct
    {
        QString Caption;
        std::optional<QString> Name;
    } cases[] = {
        {QStringLiteral("Orv - "), std::nullopt},
        {QStringLiteral("Orv - x"), QStringLiteral("x")},
        {QStringLiteral("Orv - /home/a/plan.orv"), QStringLiteral("/home/a/plan.orv")},
        {QStringLiteral("Orv -x"), std::nullopt},
        {QStringLiteral("orv - x"), std::nullopt},
        {QStringLiteral(" Orv - x"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentNameOfCaption(c.Caption), c.Name) << c.Caption.toStdString();
}

TEST(MainFormTest, CaptionAndStatusFollowNameAndModifiedState)
{
    // A form that has opened nothing already has a document: it is called "New Table.orv" and
    // counts as untitled. Later tests use this caption as the sign that an opening did not happen.
    TAnsweredForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orv - New Table.orv"));
    EXPECT_TRUE(form.Untitled());
    form.SetDocumentFileName(QStringLiteral("/tmp/plan.orv"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orv - /tmp/plan.orv"));
    form.SetModified(true);
    EXPECT_EQ(form.StatusText(), QStringLiteral("File has changed"));
    form.SetModified(false);
    EXPECT_EQ(form.StatusText(), QString());
}

TEST(MainFormTest, OpenDocumentReadsTheFileAndHoldsItsLock)
{
    QTemporaryDir folder;
    const QString plan = folder.path() + QStringLiteral("/plan.orv");
    ASSERT_TRUE(QFile::copy(Sample, plan));
    TAnsweredForm form;
    form.OpenDocument(plan);
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join(u'|').toStdString();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orv - ") + plan);
    EXPECT_EQ(form.GetEntryCount(tbTable), 30);
    EXPECT_EQ(form.LockedFileName(), plan);
    EXPECT_FALSE(form.Modified());
    EXPECT_FALSE(form.Untitled());

    // The chart can show every entry at once, and the timers' work finds the overlap.
    int valid = 0;
    // Adds one for each valid entry of both tables. Of the 35, 30 are the tasks counted above and
    // the rest come from the other table, so a single entry that turns invalid breaks the sum.
    form.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { valid += entry->Valid() ? 1 : 0; });
    EXPECT_EQ(valid, 35);
    // The timers' handlers are called directly, so the result does not depend on the event loop
    // running or on any delay. OverlapEntries lists the entries involved, so one overlapping pair
    // gives 2.
    form.OverlappingTimerTimer();
    form.IdleTimerTimer();
    EXPECT_EQ(form.OverlapEntries().size(), 2u);
    EXPECT_LE(form.FirstDate(), form.EntrySpanFirst());
}

// What opening does with files that cannot simply be read.
TEST(MainFormTest, OpenDocumentRefusesWhatItCannotRead)
{
    QTemporaryDir folder;
    const QString missing = folder.path() + QStringLiteral("/missing.orv");
    const QString text = folder.path() + QStringLiteral("/notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes");
    // QFile buffers what is written; closing puts the text on disk before the form looks at the
    // file.
    file.close();

    TAnsweredForm form;
    form.OpenDocument(missing);
    EXPECT_EQ(form.Messages, QStringList{QStringLiteral("File ") + missing + QStringLiteral(" does not exist.")});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orv - New Table.orv"));

    form.Messages.clear();
    // A missing file is only reported, but an unknown type is reported and also thrown, so whoever
    // calls OpenDocument must be ready for an Exception after the message has been shown.
    EXPECT_THROW(form.OpenDocument(text), Exception);
    EXPECT_EQ(form.Messages, QStringList{QStringLiteral("File cannot be loaded. The Filetype is unknown.")});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orv - New Table.orv"));
    EXPECT_FALSE(form.IsBusy()) << "the end of opening runs also when it fails";
    EXPECT_FALSE(form.Opening());
}

// A backup left by a session that ended abnormally is offered instead of
// the document; opened, it is saved under a name the user chooses.
TEST(MainFormTest, OpenDocumentOffersTheBackup)
{
    QTemporaryDir folder;
    const QString plan = folder.path() + QStringLiteral("/plan.orv");
    ASSERT_TRUE(QFile::copy(Sample, plan));
    // The backup is found by its name, the document's with ".backup" added. Both files hold the
    // same plan here, so the caption and the untitled state tell which one was opened.
    ASSERT_TRUE(QFile::copy(Sample, plan + QStringLiteral(".backup")));
    // Yes opens the backup as untitled, No opens the document itself, and Cancel opens neither,
    // which leaves the untitled new document in place.
    const struct
    {
        int Answer;
        QString Caption;
        bool Untitled;
    } cases[] = {
        {mrYes, QStringLiteral("Orv - ") + plan + QStringLiteral(".backup"), true},
        {mrNo, QStringLiteral("Orv - ") + plan, false},
        {mrCancel, QStringLiteral("Orv - New Table.orv"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        TAnsweredForm form;
        // The answer has to be there before OpenDocument, because the question is asked inside
        // that call. The question also lands in Messages, so a size of 1 means that nothing else
        // was reported.
        form.Answers = {c.Answer};
        form.OpenDocument(plan);
        ASSERT_EQ(form.Messages.size(), 1);
        EXPECT_TRUE(form.Messages[0].startsWith(QStringLiteral("There is a backup of file ") + plan));
        EXPECT_EQ(form.windowTitle(), c.Caption);
        EXPECT_EQ(form.Untitled(), c.Untitled);
    }
}

// Closing asks about unsaved changes; a cancelled question or save keeps the
// window; a close that goes on releases the document's lock.
TEST(MainFormTest, CloseAsksAboutChangesAndReleasesTheLock)
{
    QTemporaryDir folder;
    const struct
    {
        const char* Name;
        bool Modified;
        std::vector<int> Answers;
        bool ChooseName;
        bool Closed;
        int Questions;
    } cases[] = {
        {"unmodified", false, {}, false, true, 0},    {"cancel", true, {mrCancel}, false, false, 1},
        {"no", true, {mrNo}, false, true, 1},         {"yes, save dialog cancelled", true, {mrYes}, false, false, 1},
        {"yes, saved", true, {mrYes}, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case has a plan of its own: QFile::copy does not overwrite, and a file saved by one
        // case must not be mistaken for the result of another.
        const QString plan = folder.path() + u'/' + QString::fromLatin1(c.Name) + QStringLiteral(".orv");
        ASSERT_TRUE(QFile::copy(Sample, plan));
        TAnsweredForm form;
        form.OpenDocument(plan);
        ASSERT_EQ(form.LockedFileName(), plan);
        // Saved under a new name: the untitled path of the question.
        form.SetUntitled(true);
        // An empty name lets go of the lock that OpenDocument took, as suits an untitled document,
        // which has no file of its own to hold.
        form.SetLockFile(QString());
        form.SetModified(c.Modified);
        const QString savedAs = folder.path() + u'/' + QString::fromLatin1(c.Name) + QStringLiteral("-saved.orv");
        // An empty answer stands for a cancelled save dialog. With the answer Yes this must keep
        // the window open: the changes have been neither saved nor given up.
        form.SaveFileAnswer = c.ChooseName ? savedAs : QString();
        form.Answers = c.Answers;
        // The window has to be visible before the close, or isVisible could not tell a refused
        // close from one that went through.
        form.show();
        EXPECT_EQ(form.close(), c.Closed);
        EXPECT_EQ(form.Messages.size(), c.Questions) << form.Messages.join(u'|').toStdString();
        EXPECT_EQ(form.isVisible(), !c.Closed);
        EXPECT_EQ(QFileInfo::exists(savedAs), c.ChooseName);
        if (c.Closed) {
            EXPECT_EQ(form.LockedFileName(), QString());
        }
        EXPECT_FALSE(QFileInfo::exists(savedAs + u'~'));
    }
}

// A close by signal asks nobody about unsaved changes: they go to the
// document's backup, which the next opening offers, and the log says where.
TEST(MainFormTest, ASignalKeepsUnsavedChangesInTheBackupWithoutAsking)
{
    // Collects the lines given to WriteLog in memory so that the test can count and compare them.
    // The inherited WriteLog is not called.
    class TLoggingForm : public TAnsweredForm
    {
    public:
        QStringList Log;
        void WriteLog(const QString& text) override { Log.append(text); }
    };
    // Logged holds only the beginning of the expected line. In the first and third case the text
    // stops where the path follows, which differs with each temporary folder.
    const struct
    {
        const char* Name;
        bool Untitled;
        bool BackupBlocked;
        const char* Logged;
    } cases[] = {
        {"its own file", false, false, "Ended by a signal; the changes to the document are kept in "},
        {"untitled", true, false, "Ended by a signal; the changes to the document were not saved."},
        {"backup cannot be written", false, true,
         "Ended by a signal; the changes to the document could not be kept in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir folder;
        const QString plan = folder.path() + QStringLiteral("/plan.orv");
        const QString backup = plan + QStringLiteral(".backup");
        ASSERT_TRUE(QFile::copy(Sample, plan));
        if (c.BackupBlocked) {
            // A folder under the backup's name stops the file from being written whoever runs the
            // test; taking away write permission would not stop root.
            ASSERT_TRUE(QDir().mkpath(backup));
        }
        TLoggingForm form;
        form.OpenDocument(plan);
        ASSERT_EQ(form.LockedFileName(), plan);
        if (c.Untitled) {
            form.SetUntitled(true);
            form.SetLockFile(QString());
        }
        const int column = orvtest::FirstTextColumn(form, tbTable);
        ASSERT_GE(column, 0);
        TEntryData* entry = nullptr;
        // Keeps the first entry visited and ignores the others.
        form.ForEachEntry(tbTable, esAll, [&](TEntryData* e) { entry = entry ? entry : e; });
        ASSERT_NE(entry, nullptr);
        // The entry object belongs to this form. The id is what finds the same task again in the
        // second form that reads the backup.
        const int32_t id = entry->Id();
        form.SetCellText(entry, column, QStringLiteral("typed before the signal"), eoLocal);
        ASSERT_TRUE(form.Modified());
        form.Messages.clear();
        form.show();
        form.CloseBySignal();
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join(u'|').toStdString();
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(QFileInfo::exists(plan + u'~'));
        ASSERT_EQ(form.Log.size(), 1);
        EXPECT_TRUE(form.Log[0].startsWith(QString::fromLatin1(c.Logged))) << form.Log[0].toStdString();
        const bool kept = !c.Untitled && !c.BackupBlocked;
        // Asks for a file and not just for existence, since the blocked case has a folder of this
        // name. Only the first case, titled and unblocked, makes kept true.
        EXPECT_EQ(QFileInfo(backup).isFile(), kept);
        if (kept) {
            // A second form reads the backup from disk, which shows that it is a complete document
            // with the edit in it and not merely a file of the right name.
            TAnsweredForm reader;
            ASSERT_TRUE(reader.ReadDocument(backup));
            TEntryData* read = reader.FindEntryById(id);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(reader.GetCellText(read, column), QStringLiteral("typed before the signal"));
        }
    }
}

TEST(MainFormTest, CloseReleasesTheLockOfTheOpenDocument)
{
    QTemporaryDir folder;
    const QString plan = folder.path() + QStringLiteral("/plan.orv");
    ASSERT_TRUE(QFile::copy(Sample, plan));
    TAnsweredForm form;
    form.OpenDocument(plan);
    // Makes sure the lock file is there while the document is open, so that its absence after the
    // close means it was released.
    ASSERT_TRUE(QFileInfo::exists(plan + u'~'));
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(QFileInfo::exists(plan + u'~'));
}

// Another instance asks this one to come to the front: a minimized window
// is restored.
TEST(MainFormTest, FrontRequestRestoresAMinimizedWindow)
{
    TRuntimeFolder runtime;
    // Set before the channel starts, because the socket lies in this folder. Objects go in reverse
    // order: first the form, then this scope, then the folder.
    TEnvironmentScope environment("XDG_RUNTIME_DIR", runtime.Path().toLocal8Bit());
    TAnsweredForm form;
    ASSERT_TRUE(form.StartInstanceChannel());
    form.showMinimized();
    ASSERT_TRUE(form.isMinimized());
    // The socket is named after the process id, so this process can find its own and send itself
    // the request as another instance would.
    const QString socket = runtime.SocketOf(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFileInfo::exists(socket));
    ASSERT_TRUE(TellInstance(socket, QStringLiteral("front")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isMinimized(); }, orvtest::HangCeiling));
    form.FinishInstanceChannel();
    EXPECT_FALSE(QFileInfo::exists(socket));
}

// The Window menu lists this window, checked, from a lookup.
TEST(MainFormTest, WindowMenuListsTheOwnWindow)
{
    TRuntimeFolder runtime;
    TEnvironmentScope environment("XDG_RUNTIME_DIR", runtime.Path().toLocal8Bit());
    TAnsweredForm form;
    ASSERT_TRUE(form.StartInstanceChannel());
    form.SetDocumentFileName(QStringLiteral("/tmp/plan.orv"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.OtherWindows() == QStringList{QStringLiteral("/tmp/plan.orv")}; },
                                orvtest::HangCeiling));
    // The windows found, the own one checked.
    const QList<QAction*> items = form.WindowMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("1 /tmp/plan.orv"));
    EXPECT_TRUE(items[0]->isChecked());
    // Sockets and windows are parallel lists with the same index. An empty socket marks the own
    // window, which needs no request to come to the front.
    EXPECT_EQ(form.OtherWindowSockets(), QStringList{QString()});
    // What a person sees: the menu with its one checked item.
    const QImage menu = form.WindowMenu()->grab().toImage();
    orvtest::SaveImage(menu, QStringLiteral("window-menu.png"));
    // The pixel in the middle of the third row from the bottom serves as the background. In a menu
    // 210 pixels wide, the ink must then span more than 70.
    const QRect ink = orvtest::InkBounds(menu, menu.pixel(menu.width() / 2, menu.height() - 3));
    EXPECT_GT(ink.width(), menu.width() / 3) << "the item's text and check mark are drawn";
    form.resize(400, 120);
    orvtest::SaveImage(form.grab().toImage(), QStringLiteral("main-window-menus.png"));
    form.FinishInstanceChannel();
}

// A document that another instance has open is not opened twice: that
// instance is asked to come to the front. A name that differs only by case
// is another file.
TEST(MainFormTest, DocumentOpenElsewhereBringsThatInstanceToTheFront)
{
    TRuntimeFolder runtime;
    TEnvironmentScope environment("XDG_RUNTIME_DIR", runtime.Path().toLocal8Bit());
    QTemporaryDir folder;
    const QString plan = folder.path() + QStringLiteral("/plan.orv");
    // Needs a file system that tells case apart; elsewhere this name would already exist and the
    // second copy would fail.
    const QString other = folder.path() + QStringLiteral("/Plan.orv");
    ASSERT_TRUE(QFile::copy(Sample, plan));
    ASSERT_TRUE(QFile::copy(Sample, other));

    // Another instance, as its socket behaves: it answers its caption and
    // records what else it is asked.
    QStringList asked;
    // Records every request, including the caption ones that lookups send, so the checks below
    // count only "front". The list is declared before the channel because the handler holds a
    // reference to it.
    TInstanceChannel elsewhere([&](const QString& request) -> std::optional<QJsonValue> {
        asked.append(request);
        if (request == QLatin1String("caption"))
            return QJsonValue(QStringLiteral("Orv - ") + plan);
        return std::nullopt;
    });
    // Both would claim this process's socket: the other one moves aside.
    const QString socket = runtime.SocketOf(999999999);
    ASSERT_TRUE(elsewhere.Listen());
    // A listening socket stays reachable under its new name. The move comes before
    // StartInstanceChannel, so that the form finds the path of this process free.
    ASSERT_TRUE(QFile::rename(elsewhere.SocketPath(), socket));
    TAnsweredForm form;
    ASSERT_TRUE(form.StartInstanceChannel());
    form.LookupOtherWindows();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.OtherWindows().contains(plan); }, orvtest::HangCeiling));
    EXPECT_EQ(form.OtherWindowSockets().value(form.OtherWindows().indexOf(plan)), socket);

    // Its Window menu item asks it to come to the front; the check mark stays on this window.
    QAction* item = nullptr;
    for (QAction* action : form.WindowMenu()->actions()) {
        // The item's text begins with its number in the list, as in "1 /tmp/plan.orv", so only the
        // end is compared.
        if (action->text().endsWith(plan))
            item = action;
    }
    ASSERT_NE(item, nullptr);
    item->trigger();
    // The count of "front" requests rises by one with each step: 1 for the menu item, 2 for
    // opening the plan, 3 for opening it by the other spelling. Opening the other file must leave
    // it at 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count(QStringLiteral("front")) == 1; }, orvtest::HangCeiling));
    EXPECT_FALSE(item->isChecked());

    form.OpenDocument(plan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count(QStringLiteral("front")) == 2; }, orvtest::HangCeiling));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orv - New Table.orv"));
    EXPECT_EQ(form.LockedFileName(), QString());
    // The same file by another spelling of its path is the same document.
    form.OpenDocument(folder.path() + QStringLiteral("/./plan.orv"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.count(QStringLiteral("front")) == 3; }, orvtest::HangCeiling));
    EXPECT_EQ(form.LockedFileName(), QString());

    form.OpenDocument(other);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orv - ") + other);
    EXPECT_EQ(asked.count(QStringLiteral("front")), 3);
    form.FinishInstanceChannel();
}

// The Language menu lists the language files found, without their
// extension; choosing one puts its texts in force.
TEST(MainFormTest, LanguageMenuListsLanguageFiles)
{
    QTemporaryDir data;
    // Set before the form is made, because the menu is read right after construction and must list
    // the files of this folder.
    TEnvironmentScope environment("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QString folder = data.path() + QStringLiteral("/orv/languages");
    ASSERT_TRUE(QDir().mkpath(folder));
    // notes.txt must not be listed, while English.lng is, although its section is empty. The bytes
    // c3 a4 are "ä" in UTF-8; the escape ends there because the "n" after it is no hex digit.
    const struct
    {
        const char* Name;
        QByteArray Content;
    } files[] = {
        {"Deutsch.lng", "[translated]\r\nFile has changed=Datei wurde ge\xc3\xa4ndert\r\n"},
        {"English.lng", "[translated]\r\n"},
        {"notes.txt", "not a language"},
    };
    for (const auto& f : files) {
        QFile file(folder + u'/' + QString::fromLatin1(f.Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.Content);
    }
    TAnsweredForm form;
    QStringList captions;
    for (const QAction* item : form.LanguageMenu()->actions())
        captions.append(item->text());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Deutsch"), QStringLiteral("English")}));

    // The list is in name order, so index 0 is Deutsch. The modified state set next only serves to
    // bring up a text that this language file translates.
    form.LanguageMenu()->actions().at(0)->trigger();
    form.SetModified(true);
    EXPECT_EQ(form.StatusText(), QStringLiteral("Datei wurde geändert"));
    // The language in force is not part of the form and would outlast it; tests that run later in
    // this process expect the English texts.
    CloseLanguage();
}

// A folder, a FIFO or a device named as the document is reported as what it
// is, whether it comes from the command line or from the Open command, and
// the open document stays as it was: same name, entries, lock and state.
TEST(MainFormTest, OpeningWhatIsNoRegularFileSaysWhatItIsAndKeepsTheDocument)
{
    QTemporaryDir folder;
    const QString plan = folder.path() + QStringLiteral("/plan.orv");
    ASSERT_TRUE(QFile::copy(Sample, plan));
    const QString subfolder = folder.path() + QStringLiteral("/folder.orv");
    ASSERT_TRUE(QDir().mkdir(subfolder));
    const QString fifo = folder.path() + QStringLiteral("/pipe.orv");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
    // program has to find out what the path is before it opens it, or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFolder = folder.path() + QStringLiteral("/link.orv");
    // The link is judged by what it points to, but the message names the link, which is the path
    // the user gave.
    ASSERT_TRUE(QFile::link(subfolder, linkToFolder));
    const struct
    {
        QString Path;
        QString Message;
    } cases[] = {
        {subfolder, QStringLiteral("File ") + subfolder + QStringLiteral(" is a folder.")},
        {linkToFolder, QStringLiteral("File ") + linkToFolder + QStringLiteral(" is a folder.")},
        {fifo, QStringLiteral("File ") + fifo + QStringLiteral(" is not a regular file.")},
        {QStringLiteral("/dev/null"), QStringLiteral("File /dev/null is not a regular file.")},
    };
    for (const bool commandLine : {true, false}) {
        TAnsweredForm form;
        form.OpenDocument(plan);
        ASSERT_TRUE(form.Messages.isEmpty()) << form.Messages.join(u'|').toStdString();
        const QString caption = form.windowTitle();
        const int tasks = form.TreeOfTable(tbTable)->RootNodeCount();
        ASSERT_GT(tasks, 0);
        QAction* open = MenuItem(BarMenu(form, QStringLiteral("&File"), TCaptionMatch::Exact),
                                 QStringLiteral("&Open..."), TCaptionMatch::Exact);
        ASSERT_NE(open, nullptr);
        // All cases run on the same form without opening the plan again, so each one also shows
        // that the refusals before it left the document usable.
        for (const auto& c : cases) {
            SCOPED_TRACE((commandLine ? "command line " : "Open command ") + c.Path.toStdString());
            form.Messages.clear();
            if (commandLine) {
                form.OpenCommandLineDocument({c.Path});
            } else {
                // Stands for the choice in the file dialog; it must be set before the trigger,
                // which runs the whole command.
                form.OpenFileAnswer = c.Path;
                open->trigger();
            }
            EXPECT_EQ(form.Messages, QStringList{c.Message});
            EXPECT_EQ(form.windowTitle(), caption);
            EXPECT_EQ(form.TreeOfTable(tbTable)->RootNodeCount(), tasks);
            EXPECT_FALSE(form.Modified());
            EXPECT_TRUE(QFileInfo::exists(plan + u'~')) << "the document keeps its lock";
        }
    }
}
