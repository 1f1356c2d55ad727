// New, Open, Revert and the recent files, driven end to end on the main
// window: questions about changes, a lock held by a second process, a
// backup left by a session that never ended, a file that cannot be read.
#include "AnsweredForm.h"
#include "app/MainForm.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "platform/Canvas.h"
#include "platform/TextAdvances.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QStatusBar>
#include <QLabel>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests open copies of this plan and not the plan itself, because opening puts a lock file
// beside a document and saving rewrites it.
const QString Sample = QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv");

using TCommandForm = orvapp::TAnsweredForm;

// Another program holding a document's lock until it is told to stop.
class TLockHolder
{
public:
    // Blocks until the holder has answered with one line. The lock file it is told to take is the
    // document's path with "~" appended, so "plan.orv" is locked by "plan.orv~", the same name the
    // tests look for on disk.
    TLockHolder(const QString& document, const QString& user, const QString& computer)
    {
        FProcess.start(QStringLiteral(ORV_LOCK_HOLDER),
                       {QStringLiteral("hold"), document + QLatin1Char('~'), user, computer});
        FProcess.waitForStarted();
        // The answer may arrive in pieces, so this waits for a whole line. waitForReadyRead
        // returns false on a timeout or when the process has ended, which ends the loop too; Reply
        // then lacks "locked" and the caller's assertion stops the test instead of a hang.
        while (!FProcess.canReadLine() && FProcess.waitForReadyRead(orvtest::HangCeiling)) {
        }
        Reply = QString::fromLatin1(FProcess.readLine()).trimmed();
    }
    ~TLockHolder()
    {
        // Closing standard input is the signal to stop, which leaves the holder the chance to
        // clean up. Only a holder that ignores it for five seconds is killed. After Kill() the
        // process is already gone, so the waits return at once.
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    // SIGKILL: none of the holder's own clean-up runs; its lock file stays.
    void Kill()
    {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    // The holder's first line without its line end. Tests assert that it is "locked" before they
    // open the document, because otherwise they could run ahead of the lock.
    QString Reply;

private:
    QProcess FProcess;
};

// A file that cannot be opened reads as empty, so callers compare the result with content they
// know to be there.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test its own temporary folder with a fresh copy of the sample, so locks, backups and
// saved files of one test cannot reach another.
class DocumentCommandsTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    QString Plan;
    void SetUp() override
    {
        Plan = Folder.path() + QStringLiteral("/plan.orv");
        ASSERT_TRUE(QFile::copy(Sample, Plan));
        // QFile::copy carries the permissions of the source over. A read-only example would give a
        // read-only copy, and the saves under test would fail.
        QFile::setPermissions(Plan, QFile::ReadOwner | QFile::WriteOwner);
    }
    // The opened plan with one change made.
    void OpenChanged(TCommandForm& form)
    {
        form.OpenDocument(Plan);
        // A form that holds the lock reports the document's path here; an empty name means that it
        // holds none. The tests use this to tell an opened document from one merely shown.
        ASSERT_EQ(form.LockedFileName(), Plan);
        form.SetCellTextLocal(form.FindEntryById(form.LastEntryId()), 4, QStringLiteral("changed"));
        ASSERT_TRUE(form.Modified());
        // Anything said while opening is dropped, so the first message a test finds afterwards
        // comes from the command it runs.
        form.Messages.clear();
    }
};

} // namespace

// Each answer gets a new form on the same plan. The "yes" row is the one that writes the plan, and
// it stands last, so the rows before it start from the unchanged copy.
TEST_F(DocumentCommandsTest, NewOnAChangedDocumentAsksAndKeepsTheLockUntilAnswered)
{
    struct Case
    {
        const char* what;
        std::vector<int> answers;
        QString saveAs;
        bool replaced;
    };
    const Case cases[] = {
        {"cancel", {mrCancel}, QString(), false},
        {"no", {mrNo}, QString(), true},
        {"yes, saved", {mrYes}, QString(), true},
    };
    for (const Case& c : cases) {
        TCommandForm form;
        OpenChanged(form);
        form.Answers = c.answers;
        form.ActionNewExecute(nullptr);
        ASSERT_FALSE(form.Messages.isEmpty()) << c.what;
        EXPECT_EQ(form.Messages.front(), QStringLiteral("Do you want to save changes to %1?").arg(Plan)) << c.what;
        // One comparison covers both outcomes: after a cancel the table still has entries, so
        // false must equal false; after "no" or "yes" the count is 0, so true must equal true.
        EXPECT_EQ(form.GetEntryCount(tbTable) == 0, c.replaced) << c.what;
        // The old lock stays while the old document does.
        EXPECT_EQ(form.LockedFileName().isEmpty(), c.replaced) << c.what;
    }
}

TEST_F(DocumentCommandsTest, AFailedSaveStopsNewAndOpen)
{
    // The document comes from New and has no file name, so answering yes leads on to the save
    // dialog. SaveFileAnswer is left unset, which stands for a cancelled dialog.
    TCommandForm form;
    form.ActionNewExecute(nullptr);
    form.SetCellTextLocal(form.AddEntry(form.NextEntryId(), tbTable, eoQuiet, -1.0, -1, -1), 4,
                          QStringLiteral("unsaved"));
    ASSERT_TRUE(form.Modified());
    // Yes to saving, then the save dialog cancelled: nothing is saved.
    form.Answers = {mrYes};
    form.ActionNewExecute(nullptr);
    EXPECT_EQ(form.GetEntryCount(tbTable), 1);
    // The answers are set again because the open asks its own question about the same unsaved
    // entry.
    form.Answers = {mrYes};
    form.OpenDocument(Plan);
    EXPECT_EQ(form.GetEntryCount(tbTable), 1);
    // The refused open must not have taken the plan's lock on its way, and the new document had
    // none to begin with.
    EXPECT_TRUE(form.LockedFileName().isEmpty());
}

TEST_F(DocumentCommandsTest, OpenOfADocumentLockedByAnotherProcessNamesTheHolder)
{
    // The window exists before the other process starts, as it does when a
    // user opens a plan someone else has taken meanwhile.
    TCommandForm form;
    TLockHolder holder(Plan, QStringLiteral("erika"), QStringLiteral("lathe-pc"));
    ASSERT_EQ(holder.Reply, QStringLiteral("locked"));
    form.OpenDocument(Plan);
    ASSERT_EQ(form.Messages.size(), 1);
    // Compared as std::string so that a mismatch prints readable text, including the carriage
    // return between the two sentences.
    EXPECT_EQ(form.Messages.front().toStdString(),
              QStringLiteral("File %1 is used by erika (lathe-pc).\rChanges must be saved with a different name.")
                  .arg(Plan)
                  .toStdString());
    EXPECT_TRUE(form.LockedFileName().isEmpty());
    EXPECT_EQ(form.GetEntryCount(tbTable), 30) << "the document opens all the same";
}

TEST_F(DocumentCommandsTest, ASecondUserSeesTheDocumentReadOnlyAndSavesItUnderAnotherName)
{
    TCommandForm form;
    TLockHolder holder(Plan, QStringLiteral("erika"), QStringLiteral("lathe-pc"));
    ASSERT_EQ(holder.Reply, QStringLiteral("locked"));
    // The bytes are kept from before the open, so the later comparison covers opening, editing and
    // saving together.
    const QByteArray before = ReadFile(Plan);
    form.OpenDocument(Plan);
    ASSERT_TRUE(form.LockedFileName().isEmpty());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A window shortcut fires only in the active window, so Ctrl+S below would do nothing without
    // this and the wait after it.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* panel = form.statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel3"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), QStringLiteral("Read-only: save with a different name"));
    EXPECT_EQ(form.windowTitle(), OrvCaptionPrefix + Plan) << "other instances read the caption";

    form.SetCellTextLocal(form.FindEntryById(form.LastEntryId()), 4, QStringLiteral("changed"));
    EXPECT_EQ(panel->text(), QStringLiteral("File has changed - Read-only: save with a different name"));
    form.Messages.clear();
    const QString mine = Folder.path() + QStringLiteral("/mine.orv");
    form.SaveFileAnswer = mine;
    // The plan is not locked by this form, so Save may not write to it and turns into a save under
    // another name.
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form.SaveDialogs, 1) << "Save asks for another name";
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join(u'|').toStdString();
    EXPECT_EQ(ReadFile(Plan), before);
    EXPECT_TRUE(ReadFile(mine).contains("changed"));
    // After the save the form holds the lock of its own file, and so the read-only note leaves the
    // status panel.
    EXPECT_EQ(form.LockedFileName(), mine);
    EXPECT_FALSE(form.Modified());
    EXPECT_TRUE(panel->text().isEmpty());
}

TEST_F(DocumentCommandsTest, ABackupLeftBehindIsOfferedAndOpenedUnderTheDocumentsLock)
{
    {
        // A session that changes the plan and is gone before it closes: its
        // automatic backup stays beside the document.
        TCommandForm session;
        OpenChanged(session);
        // The timer's handler is called directly, so the backup is written now and the test need
        // not wait for the interval.
        session.BackupTimerTimer();
    }
    ASSERT_TRUE(QFile::exists(Plan + QStringLiteral(".backup")));
    TCommandForm form;
    // The session's process was killed while it held the document.
    TLockHolder killed(Plan, QStringLiteral("gone"), QStringLiteral("nowhere"));
    ASSERT_EQ(killed.Reply, QStringLiteral("locked"));
    // The kill leaves a lock file whose owner no longer runs. The next assertion makes sure of
    // that, since without the file the open would have nothing to take over.
    killed.Kill();
    ASSERT_TRUE(QFile::exists(Plan + QLatin1Char('~')));

    form.Answers = {mrYes};
    form.OpenDocument(Plan);
    ASSERT_FALSE(form.Messages.isEmpty());
    EXPECT_TRUE(form.Messages.front().startsWith(QStringLiteral("There is a backup of file ") + Plan));
    // The names part here: the title shows the backup that was read, while the lock and the recent
    // files keep the document's own path. The form also counts as untitled.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orv - ") + Plan + QStringLiteral(".backup"));
    EXPECT_EQ(form.LockedFileName(), Plan) << "the dead holder's lock is taken over";
    EXPECT_TRUE(form.Untitled());
    EXPECT_EQ(form.LastFiles().value(0), Plan);
    // This text was written to the backup and not to the plan, so finding it shows which of the
    // two files was read.
    EXPECT_EQ(form.GetCellText(form.FindEntryById(form.LastEntryId()), 4), QStringLiteral("changed"));
}

TEST_F(DocumentCommandsTest, AFileThatCannotBeReadLeavesAnUntitledDocumentWithoutLock)
{
    const QString broken = Folder.path() + QStringLiteral("/broken.orv");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Columns has a word where a number belongs, which makes the reading fail after the file
    // itself was opened.
    file.write("[Setup]\r\nVersion=2.3\r\nColumns=banana\r\n");
    file.close();
    TCommandForm form;
    // A good document is opened first, so the checks below also show that its lock and title are
    // given up when the next open fails.
    form.OpenDocument(Plan);
    form.OpenDocument(broken);
    EXPECT_FALSE(form.Messages.isEmpty()) << "the error is shown";
    EXPECT_TRUE(form.LockedFileName().isEmpty());
    EXPECT_FALSE(QFile::exists(broken + QLatin1Char('~')));
    EXPECT_TRUE(form.Untitled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orv - New Table.orv"));
}

TEST_F(DocumentCommandsTest, RecentFilesCompareCanonicalPathsAndRevertReopens)
{
    TCommandForm form;
    const QString other = Folder.path() + QStringLiteral("/Plan.orv");
    // This needs a file system that tells upper from lower case. On another one the copy would
    // meet the existing plan.orv, and QFile::copy does not overwrite.
    ASSERT_TRUE(QFile::copy(Sample, other));
    form.OpenDocument(Plan);
    form.OpenDocument(other);
    // The same file by another spelling of its path moves to the top.
    form.OpenDocument(Folder.path() + QStringLiteral("/./plan.orv"));
    // Three opens leave two entries: plan.orv, then Plan.orv, then plan.orv again, which moves up
    // instead of being added.
    EXPECT_EQ(form.LastFiles().size(), 2);
    // The path is compared through SameDocumentPath because the list may hold either spelling of
    // it.
    EXPECT_TRUE(TMainForm::SameDocumentPath(form.LastFiles().value(0), Plan));
    EXPECT_EQ(form.LastFiles().value(1), other) << "names differing in case are different files";

    EXPECT_FALSE(form.ActionRevertUpdate()) << "unmodified";
    const int count = form.GetEntryCount(tbTable);
    form.DeleteEntry(form.FindEntryById(form.LastEntryId()), eoLocal);
    ASSERT_TRUE(form.ActionRevertUpdate());
    form.Messages.clear();
    form.Answers = {mrOk};
    form.ActionRevertExecute(nullptr);
    EXPECT_EQ(form.Messages.value(0), QStringLiteral("Revert to last stored file?"));
    // The deleted entry is back, so the count equals the one taken before the deletion.
    EXPECT_EQ(form.GetEntryCount(tbTable), count);
    EXPECT_FALSE(form.Modified());
}

TEST_F(DocumentCommandsTest, SearchSelectsMatchesInAnyCaseAndWrapsAround)
{
    TCommandForm form;
    form.OpenDocument(Plan);
    TDocumentGridTree* tree = form.TreeOfTable(tbTable);
    const int comment = form.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    // Two entries carry the text, in tree order.
    std::vector<TEntryData*> entries;
    form.ForEachEntry(tbTable, esAll, [&](TEntryData* e) { entries.push_back(e); });
    ASSERT_GE(entries.size(), 10u);
    form.SetCellText(entries[3], comment, QStringLiteral("Needle one"), eoQuiet);
    form.SetCellText(entries[7], comment, QStringLiteral("needle two"), eoQuiet);

    // Entries 3 and 7 match. The typing selects entry 3, the first click goes on to 7, and the
    // second finds nothing further down and returns to 3.
    form.Edit2Change(QStringLiteral("NEEDLE"));
    EXPECT_TRUE(form.IsEntrySelected(entries[3]));
    EXPECT_EQ(tree->SelectedCount(), 1u);
    form.ToolButton17Click();
    EXPECT_TRUE(form.IsEntrySelected(entries[7]));
    form.ToolButton17Click();
    EXPECT_TRUE(form.IsEntrySelected(entries[3])) << "from the top again";
    form.Edit2Change(QStringLiteral("no cell holds this"));
    EXPECT_TRUE(form.IsEntrySelected(entries[3])) << "no match leaves the selection";
    EXPECT_EQ(tree->SelectedCount(), 1u);
}

TEST_F(DocumentCommandsTest, SaveCompressedTogglesTheFileFormatAndIsAChange)
{
    TCommandForm form;
    form.ActionNewExecute(nullptr);
    EXPECT_TRUE(form.SaveCompressed()) << "a new document is written compressed";
    // Triggering the item goes the way of a user's click, so its check mark and the form's setting
    // have to change together.
    form.SaveCompressedItem()->trigger();
    EXPECT_FALSE(form.SaveCompressed());
    EXPECT_FALSE(form.SaveCompressedItem()->isChecked());
    EXPECT_TRUE(form.Modified());
    form.SaveFileAnswer = Folder.path() + QStringLiteral("/plain.orv");
    form.ActionSaveAsExecute(nullptr);
    QFile saved(form.SaveFileAnswer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("[")) << "plain ini text";
}

TEST_F(DocumentCommandsTest, OpenByDialogAndByDroppingOneFile)
{
    TCommandForm form;
    form.OpenFileAnswer = QString();
    form.ActionOpenExecute(nullptr);
    EXPECT_TRUE(form.LockedFileName().isEmpty()) << "a cancelled dialog opens nothing";
    form.OpenFileAnswer = Plan;
    form.ActionOpenExecute(nullptr);
    EXPECT_EQ(form.LockedFileName(), Plan);

    const QString other = Folder.path() + QStringLiteral("/other.orv");
    ASSERT_TRUE(QFile::copy(Sample, other));
    const auto drop = [&](const QStringList& files) { form.WMDropFiles(files); };
    // The form holds the plan at this point. Had the drop opened the first file, the lock would
    // now name other.orv.
    drop({other, Plan});
    EXPECT_EQ(form.LockedFileName(), Plan) << "two files at once open nothing";
    drop({other});
    EXPECT_EQ(form.LockedFileName(), other) << form.Messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(DocumentCommandsTest, ClipboardCommandsGoToTheFocusedControl)
{
    TCommandForm form;
    auto* edit = new QLineEdit(QStringLiteral("cut me"), &form);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    edit->selectAll();
    form.ActionCutExecute(nullptr);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("cut me"));
    // Pasting twice into the emptied field shows that a paste leaves the clipboard as it was: "cut
    // me" and again "cut me".
    form.ActionPasteExecute(nullptr);
    form.ActionPasteExecute(nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("cut mecut me"));
    edit->setSelection(0, 3);
    form.ActionCopyExecute(nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("cut"));

    EXPECT_FALSE(form.ActionCopyNodeUpdate());
    TEntryData* entry = form.AddEntry(form.NextEntryId(), tbTable, eoQuiet, -1.0, -1, -1);
    form.TreeOfTable(tbTable)->SetSelected(entry->Node(), true);
    EXPECT_TRUE(form.ActionCopyNodeUpdate());
}

TEST_F(DocumentCommandsTest, ClearAllFiltersShowsEveryEntryAgain)
{
    TCommandForm form;
    form.OpenDocument(Plan);
    EXPECT_FALSE(form.ActionClearAllFiltersUpdate());
    TFilterParams filter;
    filter.Kind = fkText;
    // The filter keeps rows with an empty start, so the entries that have a start are hidden and
    // counted by esFiltered.
    filter.Mode = fmOnlyEmpty;
    form.SetColumnFilter(tbTable, form.ColumnOfRole(tbTable, TColumnRole::Start), filter);
    int hidden = 0;
    form.ForEachEntry(tbTable, esFiltered, [&](TEntryData*) { ++hidden; });
    ASSERT_GT(hidden, 0);
    EXPECT_TRUE(form.ActionClearAllFiltersUpdate());
    form.ActionClearAllFiltersExecute(nullptr);
    hidden = 0;
    form.ForEachEntry(tbTable, esFiltered, [&](TEntryData*) { ++hidden; });
    EXPECT_EQ(hidden, 0);
    EXPECT_FALSE(form.ActionClearAllFiltersUpdate());
}

// After an open every column shows its widest text whole, in the table's
// font and in bold (a selected row is drawn bold), to the pixel the widths
// of shaped texts give (texts summed from per-character figures included);
// after New the columns fit the empty table's captions again.
TEST_F(DocumentCommandsTest, OpenAndNewFitTheTableColumnsToTheirTexts)
{
    TCommandForm form;
    TDocumentGridTree* tree = form.TreeOfTable(tbTable);
    form.OpenDocument(Plan);
    ASSERT_GT(form.GetTableTotal(tbTable), 0);
    // A single pixel is enough, because the image only supplies the resolution at which both the
    // canvas and the metrics measure.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    TCanvas canvas(&device);
    canvas.Font().Assign(tree->font());
    const QFont font(canvas.Font().Handle(), &device);
    QFont boldFont(font);
    boldFont.setBold(true);
    const QFontMetrics metrics(font);
    const QFontMetrics bold(boldFont);
    int checked = 0;
    int summed = 0;
    for (int column = 0; column < form.GetColumnCount(tbTable); ++column) {
        int widest = 0;
        int widestBold = 0;
        for (PGridNode node = tree->GetFirst(); node; node = tree->GetNext(node)) {
            const QString text = tree->Text(node, column);
            widest = std::max(widest, metrics.horizontalAdvance(text));
            widestBold = std::max(widestBold, bold.horizontalAdvance(text));
            // Extent gives a value only for a text it can sum from per-character figures, so this
            // counts the texts measured that way.
            summed += TTextAdvances::Extent(font, device.logicalDpiY(), text).has_value();
        }
        // A column without any text has no width to compare with.
        if (widest == 0)
            continue;
        ++checked;
        const int width = tree->Header()->Columns().Items(column).Width();
        EXPECT_GE(width, widest) << "column " << column;
        EXPECT_GE(width, widestBold) << "column " << column;
        // With the summing switched off, GetMaxColumnWidth has to shape the texts, which gives a
        // second, independent figure. The switch is static, so it is turned on again at once for
        // the code that runs later.
        TTextAdvances::SetEnabled(false);
        const int shapedFit = tree->GetMaxColumnWidth(column, false);
        TTextAdvances::SetEnabled(true);
        EXPECT_EQ(width, shapedFit) << "column " << column;
    }
    // Without this the loop could skip all columns and still pass.
    EXPECT_GT(checked, 3);
    // The fit summed texts rather than shaping them all.
    EXPECT_GT(summed, 0);

    form.ActionNewExecute(nullptr);
    const int startColumn = form.ColumnOfRole(tbTable, TColumnRole::Start);
    ASSERT_GE(startColumn, 0);
    EXPECT_EQ(tree->Header()->Columns().Items(startColumn).Width(), tree->GetMaxColumnWidth(startColumn, false));
}
