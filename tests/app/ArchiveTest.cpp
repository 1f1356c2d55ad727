// Archiving through the hidden menu item: entries that ended move into the
// archive sections of the document's file, numbered across runs, and stay
// there when the document is saved again.
#include "common/ModalAnswer.h"
#include "ExportForm.h"
#include "MenuClicks.h"
#include "SmallPlan.h"
#include "app/DialogArchiv.h"
#include "document/AtomicFile.h"
#include "document/MemIniFile.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace {

using orvtest::AnswerWhenModal;

// Each test gets its own plan file in a temporary folder and a form that has opened it: three
// tasks and one absence. Checks look at both sides, the entries left in the form and the archive
// sections read back from the file.
class ArchiveTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    QString FileName;
    std::unique_ptr<orvapp::TExportForm> Form;

    void SetUp() override
    {
        // The file has to exist before the form opens it. The second task starts on day 1 and ends
        // on day 8 although it lasts 5 days, which fits days 5 and 6, a weekend, not counting.
        FileName = Folder.filePath(QStringLiteral("plan.orv"));
        // Ends: day 3, day 8 and day 19 (Tasks); day 3 (the absence).
        orvapp::WriteSmallPlan(FileName,
                               {{0, 0, 3, QStringLiteral("1"), QStringLiteral("first")},
                                {1, 1, 5, QStringLiteral("2"), QStringLiteral("second")},
                                {2, 14, 5, QStringLiteral("3"), QStringLiteral("late")}},
                               {{2, 1, 2, 0}});
        Form = std::make_unique<orvapp::TExportForm>();
        ASSERT_TRUE(orvapp::OpenSmallPlan(*Form, FileName));
    }

    // Finds the inner item by way of the outer menu, or gives null when either is missing. Tests
    // trigger the action directly, so the hidden outer menu is no obstacle.
    QAction* ArchiveItem() const
    {
        QMenu* extras = orvapp::BarMenu(*Form, QStringLiteral("Extras"));
        QAction* archive = extras ? orvapp::MenuItem(extras, QStringLiteral("Archive")) : nullptr;
        return archive && archive->menu() ? orvapp::MenuItem(archive->menu(), QStringLiteral("Tabelle archivieren..."))
                                          : nullptr;
    }

    // Archives everything that ends by `day` after the first Monday; the
    // count text the dialog showed.
    QString Archive(double day, bool changeFirst = true)
    {
        if (changeFirst) {
            // Save runs only for a changed document.
            Form->SetCellTextLocal(Form->FindEntryById(Form->LastEntryId()), 6, QStringLiteral("9"));
        }
        QString count;
        // The answer is set up before the item is triggered, because the dialog is answered while
        // trigger() is still running. The lambda writes to `count` in this frame.
        AnswerWhenModal<TArchivDialog>([&](TArchivDialog* dialog) {
            const QDateTime chosen(QDate(2026, 1, 5).addDays(qint64(day)), QTime(0, 0), Qt::UTC);
            dialog->DateTimePicker1->setDateTime(chosen);
            // Read after the date is set and before any click, so it is the count for the chosen
            // day.
            count = dialog->Edit1->text();
            if (dialog->Button1->isEnabled())
                QTest::mouseClick(dialog->Button1, Qt::LeftButton);
            // Nothing to archive, or archiving everything taken back: the dialog is still open.
            if (dialog->isVisible())
                QTest::mouseClick(dialog->Button2, Qt::LeftButton);
        });
        ArchiveItem()->trigger();
        return count;
    }

    // Column 5 holds the comment. Only tasks are visited, so the absence never shows up here.
    QStringList Comments() const
    {
        QStringList comments;
        Form->ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { comments.append(Form->GetCellText(entry, 5)); });
        return comments;
    }
};

TEST_F(ArchiveTest, TheMenuItemIsLaidOutHidden)
{
    QMenu* extras = orvapp::BarMenu(*Form, QStringLiteral("Extras"));
    ASSERT_NE(extras, nullptr);
    QAction* archive = orvapp::MenuItem(extras, QStringLiteral("Archive"));
    ASSERT_NE(archive, nullptr);
    EXPECT_FALSE(archive->isVisible());
    EXPECT_FALSE(archive->isEnabled());
    ASSERT_NE(ArchiveItem(), nullptr);
}

TEST_F(ArchiveTest, EntriesThatEndedMoveIntoTheFile)
{
    // No entry ends by day 0, so the archive button stays disabled and the helper closes the
    // dialog with the other one.
    EXPECT_EQ(Archive(0), QStringLiteral("0 von 4"));
    // The first task and the absence both end on day 3: an entry ending on the chosen day itself
    // is included.
    EXPECT_EQ(Archive(3), QStringLiteral("2 von 4"));
    EXPECT_EQ(Comments(), (QStringList{QStringLiteral("second"), QStringLiteral("late")}));
    EXPECT_EQ(Form->GetEntryCount(tbExclude), 0);
    EXPECT_TRUE(Form->Modified());
    {
        const TMemIniFile ini(FileName);
        // The default of -1 tells a missing key from a stored count of 0.
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Archiv"), QStringLiteral("count"), -1), 2);
        EXPECT_EQ(ini.ReadString(QStringLiteral("ArchivItem0"), QStringLiteral("Comment"), {}),
                  QStringLiteral("first"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("ArchivItem0"), QStringLiteral("__table"), {}),
                  QStringLiteral("tbTable"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("ArchivItem1"), QStringLiteral("__table"), {}),
                  QStringLiteral("tbExclude"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("ArchivItem1"), QStringLiteral("Position"), {}),
                  QStringLiteral("Clara"));
    }
    // The next run numbers after the first; a save in between keeps the archive.
    EXPECT_EQ(Archive(8), QStringLiteral("1 von 2"));
    const TMemIniFile ini(FileName);
    // Items 0 and 1 came from the first run, so the second task becomes item 2 and the count rises
    // to 3.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Archiv"), QStringLiteral("count"), -1), 3);
    EXPECT_EQ(ini.ReadString(QStringLiteral("ArchivItem0"), QStringLiteral("Comment"), {}), QStringLiteral("first"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("ArchivItem2"), QStringLiteral("Comment"), {}), QStringLiteral("second"));
}

TEST_F(ArchiveTest, ArchivedEntriesSurviveTheNextSaveAndOpen)
{
    Archive(3);
    QAction* save = orvapp::MenuItem(Form->FileMenu(), QStringLiteral("&Save"));
    ASSERT_NE(save, nullptr);
    // trigger() does nothing on a disabled action, so the state of Save is refreshed first.
    Form->UpdateCommandStates();
    save->trigger();
    ASSERT_FALSE(Form->Modified());
    // Opened again and saved once more: still there.
    Form = std::make_unique<orvapp::TExportForm>();
    ASSERT_TRUE(orvapp::OpenSmallPlan(*Form, FileName));
    // Without a change the second save would not run, and the test would prove nothing about it.
    Form->SetCellTextLocal(Form->FindEntryById(Form->LastEntryId()), 6, QStringLiteral("5"));
    Form->UpdateCommandStates();
    orvapp::MenuItem(Form->FileMenu(), QStringLiteral("&Save"))->trigger();
    const TMemIniFile ini(FileName);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Archiv"), QStringLiteral("count"), -1), 2);
    EXPECT_EQ(ini.ReadString(QStringLiteral("ArchivItem0"), QStringLiteral("Comment"), {}), QStringLiteral("first"));
    EXPECT_EQ(Form->GetEntryCount(tbTable), 2);
}

// Day 30 lies after the last end, day 19, so all four entries are chosen and a question comes up.
// Its answer must be queued before the dialog runs; after the cancel the helper closes the dialog,
// which is still open.
TEST_F(ArchiveTest, ArchivingEverythingAsksFirst)
{
    Form->Answers = {mrCancel};
    Archive(30);
    ASSERT_FALSE(Form->Messages.isEmpty());
    EXPECT_EQ(Form->Messages.first(), QString::fromUtf8("Alle 4 Einträge archivieren?"));
    EXPECT_EQ(Form->GetEntryCount(tbTable), 3);
}

// With no change made first, the save that must precede archiving does not run. The entries then
// stay in the form and the file gets no archive count.
TEST_F(ArchiveTest, NothingIsArchivedWithoutASave)
{
    Archive(3, false);
    EXPECT_EQ(Form->Messages,
              QStringList{QStringLiteral("File could not be saved. The selected tasks were not archieved.")});
    EXPECT_EQ(Form->GetEntryCount(tbTable), 3);
    const TMemIniFile ini(FileName);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Archiv"), QStringLiteral("count"), -1), -1);
}

TEST_F(ArchiveTest, AFailedArchiveWriteDeletesNothing)
{
    // The save before archiving writes one temporary file; the archive's
    // write, the next one, fails on a full disk.
    QString firstWrite;
    // The probe remembers the path of the first write and lets everything to it through; a write
    // to another path gets 0 bytes and ENOSPC. This relies on the two writes using different
    // temporary names.
    const TWriteProbe old = SetWriteProbe([&](const QString& path, int64_t, int64_t count) {
        if (firstWrite.isEmpty())
            firstWrite = path;
        return path == firstWrite ? TWriteAllowance{count, 0} : TWriteAllowance{0, ENOSPC};
    });
    Archive(3);
    // Put back before the first ASSERT, which may leave the test early: the probe refers to the
    // local `firstWrite` and would otherwise still be set for later tests.
    SetWriteProbe(old);
    ASSERT_EQ(Form->Messages.size(), 1);
    // The message names the plan file, not the temporary one. Only its start is compared, as the
    // reason follows the colon.
    EXPECT_TRUE(
        Form->Messages[0].startsWith(QStringLiteral("File ") + FileName + QStringLiteral(" could not be saved:")))
        << Form->Messages[0].toStdString();
    // All three tasks and the absence are still there: entries leave the form only once the
    // archive is written.
    EXPECT_EQ(Form->GetEntryCount(tbTable), 3);
    EXPECT_EQ(Form->GetEntryCount(tbExclude), 1);
    const TMemIniFile ini(FileName);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Archiv"), QStringLiteral("count"), -1), -1);
}

} // namespace
