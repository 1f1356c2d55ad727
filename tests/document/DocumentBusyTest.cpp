/*
 * Checks how the document puts work off and catches up, by calling the timer handlers directly and
 * reading counters of how often each job ran. A request marks work as due or starts a timer, and
 * the idle tick does what is marked. Busy nesting drops requests in favour of one catch-up at the
 * outermost end, while opening makes the handlers leave the work pending. The fixture first drains
 * what set-up requested and zeroes the counters, so the expected counts belong to the test alone.
 */
#include "EditingTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QThread>

using namespace orvdoc;

namespace {

class DocumentBusyTest : public TEditingFixture
{
protected:
    void SetUp() override
    {
        TEditingFixture::SetUp();
        // The set-up's own requests are served before each test starts.
        Document.OverlappingTimerTimer();
        // Has to follow the overlap timer's handler, which marks the detection that this tick
        // carries out. In the other order a detection asked for in set-up would still be pending
        // and would spoil the counts.
        Document.IdleTimerTimer();
        Document.TabChanges = 0;
        Document.PageChanges = 0;
        Document.DateRangeUpdates = 0;
        Document.OverlapDetections = 0;
    }
};

TEST_F(DocumentBusyTest, OverlapRequestsAreDebouncedIntoOneDetectionOnTheIdleTick)
{
    EXPECT_EQ(Document.OverlappingTimer().interval(), 400);
    EXPECT_EQ(Document.IdleTimer().interval(), 100);
    for (int i = 0; i < 3; ++i)
        Document.RequestOverlapCheck(true);
    EXPECT_TRUE(Document.OverlappingTimer().isActive());
    EXPECT_EQ(Document.OverlapDetections, 0);
    // The debounce runs out once, then the idle work serves the flag once.
    Document.OverlappingTimerTimer();
    EXPECT_FALSE(Document.OverlappingTimer().isActive());
    Document.ApplicationEvents1Idle();
    EXPECT_TRUE(Document.IdleTimer().isActive());
    Document.IdleTimerTimer();
    // The second tick finds the flag already cleared, so the count stays at 1.
    Document.IdleTimerTimer();
    EXPECT_EQ(Document.OverlapDetections, 1);
    EXPECT_FALSE(Document.IdleTimer().isActive());
    EXPECT_FALSE(Document.OverlapsDirty());
    // Without deferral the detection runs at once.
    Document.RequestOverlapCheck(false);
    EXPECT_EQ(Document.OverlapDetections, 2);
}

TEST_F(DocumentBusyTest, BusyCounterDropsRequestsAndCatchesUpOnceAtZero)
{
    TEntryData* entry = Document.AddEntry(Document.NextEntryId(), tbTable, eoQuiet, -1.0, -1, -1);
    Document.BeginBusy(QStringLiteral("Reading"));
    EXPECT_EQ(Document.StatusText(), QStringLiteral("Reading"));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Raises the nesting to two. The first EndBusy brings back the outer text "Reading" without a
    // catch-up; the second reaches zero and runs it.
    Document.BeginBusy(QStringLiteral("Sorting"));
    Document.RequestDateRangeUpdate(false);
    Document.RequestOverlapCheck(true);
    Document.RequestRowMapRebuild(true);
    // Derived fields wait for the catch-up too.
    Document.SetCellText(entry, 1, QStringLiteral("02.01.2024"), eoQuiet);
    Document.SetCellText(entry, 2, QStringLiteral("03.01.2024"), eoQuiet);
    Document.SetCellText(entry, 3, QStringLiteral("2"), eoQuiet);
    Document.SetCellText(entry, 0, QStringLiteral("Position 1"), eoQuiet);
    EXPECT_EQ(Document.DateRangeUpdates, 0);
    EXPECT_FALSE(Document.OverlappingTimer().isActive());
    EXPECT_FALSE(Document.RowMapDirty());
    EXPECT_FALSE(entry->Valid());

    Document.EndBusy();
    EXPECT_EQ(Document.StatusText(), QStringLiteral("Reading"));
    EXPECT_EQ(Document.TabChanges, 0);
    EXPECT_FALSE(entry->Valid());
    // Cleared by hand so that the dirty mark expected after the last EndBusy can only come from
    // the catch-up.
    Document.SetEndDateDirty(entry, false);

    Document.EndBusy();
    EXPECT_EQ(Document.StatusText(), QString());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Document.TabChanges, 1);
    EXPECT_EQ(Document.PageChanges, 1);
    EXPECT_TRUE(entry->Valid());
    EXPECT_TRUE(entry->EndDateDirty());
    // The request made while busy was dropped, so this timer was started by the catch-up.
    EXPECT_TRUE(Document.OverlappingTimer().isActive());
    // An unbalanced end changes nothing.
    Document.EndBusy();
    EXPECT_EQ(Document.TabChanges, 1);
}

TEST_F(DocumentBusyTest, BusyGuardBracketsAScope)
{
    {
        TMainFormDocument::TBusyGuard busy(Document, QStringLiteral("Merging"));
        EXPECT_TRUE(Document.IsBusy());
    }
    EXPECT_FALSE(Document.IsBusy());
    EXPECT_EQ(Document.TabChanges, 1);
}

TEST_F(DocumentBusyTest, TimersDoNothingWhileADocumentOpens)
{
    Document.RequestRowMapRebuild(true);
    Document.RequestDateRangeUpdate(true);
    Document.RequestOverlapCheck(true);
    Document.SetOpening(true);
    Document.OverlappingTimerTimer();
    Document.ApplicationEvents1Idle();
    Document.IdleTimerTimer();
    // The handlers return early but leave their timers running, so the work is delayed and not
    // lost. The overlap flag is still clear because its handler stopped before setting it.
    EXPECT_TRUE(Document.OverlappingTimer().isActive());
    EXPECT_TRUE(Document.IdleTimer().isActive());
    EXPECT_FALSE(Document.OverlapsDirty());
    EXPECT_TRUE(Document.DateRangeDirty());
    EXPECT_EQ(Document.DateRangeUpdates, 0);

    Document.SetOpening(false);
    Document.OverlappingTimerTimer();
    Document.IdleTimerTimer();
    EXPECT_EQ(Document.DateRangeUpdates, 1);
    EXPECT_EQ(Document.OverlapDetections, 1);
    EXPECT_FALSE(Document.DateRangeDirty());
    EXPECT_FALSE(Document.RowMapDirty());
}

TEST_F(DocumentBusyTest, ModifiedFlagArmsTheBackupOnce)
{
    EXPECT_EQ(Document.BackupTimer().interval(), 600000);
    // A coarse timer's remaining time may exceed its interval.
    Document.BackupTimer().setTimerType(Qt::PreciseTimer);
    Document.SetModified(true);
    EXPECT_EQ(Document.CaptionUpdates, 1);
    EXPECT_TRUE(Document.BackupTimer().isActive());
    // Long enough to tell a kept schedule from a restarted one: after 30 ms at most about 599970
    // ms remain, below the limit of 599980, while a restart would show nearly 600000.
    QThread::msleep(30);
    Document.SetModified(true);
    EXPECT_EQ(Document.CaptionUpdates, 1);
    // The schedule is not pushed back by a further edit.
    EXPECT_LT(Document.BackupTimer().remainingTime(), 600000 - 20);
    // A backup disarms the timer; the next edit arms it again.
    Document.BackupTimer().stop();
    // The document is modified already, so the caption is not updated again, but the stopped timer
    // is started. Only the later change to false brings the caption count to 2.
    Document.SetModified(true);
    EXPECT_TRUE(Document.BackupTimer().isActive());
    Document.SetModified(false);
    EXPECT_FALSE(Document.BackupTimer().isActive());
    EXPECT_EQ(Document.CaptionUpdates, 2);
}

} // namespace
