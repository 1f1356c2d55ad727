/*
 * Sends keys and commands to the main view and checks their effect on chart position, selection,
 * entry count and day width. The fixture puts three tasks on consecutive days just after Origin
 * and gives the chart the focus, because the same key acts or is ignored depending on which widget
 * has it. Tests that scroll compare dates and offsets with values read beforehand, so they depend
 * on a known starting position.
 */
#include "ThirtyResources.h"
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace orvview;

class KeyboardCommandsTest : public ::testing::Test
{
protected:
    TTestViews Views;
    std::vector<TEntryData*> Tasks;
    const double Origin = Day(2026, 2, 2);

    void SetUp() override
    {
        ShowWithThirtyResources(Views);
        // A fatal failure inside the helper returns from the helper alone. Without this check the
        // set-up would carry on with a half-built view.
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 3; ++i)
            Tasks.push_back(Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 2, 3 + i), 480, i));
        // 200 days on either side leave room for the longest moves here, 28 and 60 days, without
        // meeting the end of the range.
        Views.SetChartRange(Origin - 200, Origin + 200, Origin);
        Views.ScrollTimeChartToDate(Origin);
        Views.TimeChart()->setFocus();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::focusWidget() == Views.TimeChart(); }, orvtest::HangCeiling));
    }
    TDocumentGridTree& Tree() { return *Views.TreeOfTable(tbTable); }
};

TEST_F(KeyboardCommandsTest, ArrowsScrollTheChartByDaysWeeksMonthsAndRows)
{
    struct Case
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        double Days; // the change of the left edge's date
        int Rows;    // the change of the vertical offset, in rows
    } cases[] = {
        {Qt::Key_Right, Qt::NoModifier, 1, 0},   {Qt::Key_Right, Qt::ShiftModifier, 7, 0},
        {Qt::Key_Right, Qt::ControlModifier, 28, 0}, // February 2026
        {Qt::Key_Left, Qt::NoModifier, -1, 0},   {Qt::Key_Left, Qt::ShiftModifier, -7, 0},
        {Qt::Key_Down, Qt::NoModifier, 0, 1},    {Qt::Key_Up, Qt::NoModifier, 0, -1},
    };
    // Each case starts again at Origin and one row down. At offset zero, Key_Up would have nowhere
    // to go. FirstRow is compared in units of row height, so it is an offset and not a row index.
    for (const Case& c : cases) {
        Views.ScrollTimeChartToDate(Origin);
        Views.ScrollTimeChartToRow(Views.RowHeight(0));
        const double before = Views.ChartOrigin();
        const int row = Views.FirstRow();
        QTest::keyClick(Views.TimeChart(), c.Key, c.Modifiers);
        EXPECT_DOUBLE_EQ(Views.ChartOrigin() - before, c.Days) << c.Key << " " << int(c.Modifiers);
        EXPECT_EQ(Views.FirstRow() - row, c.Rows * Views.RowHeight(0)) << c.Key;
    }
}

TEST_F(KeyboardCommandsTest, PageKeysMoveASingleSelectionOnly)
{
    // With one task selected the selection walks: 1 to 2, then back over 1 to 0. Selecting task 1
    // as well adds it to task 0, and with two selected PageDown must leave both as they are.
    Tree().SetSelected(Tasks[1]->Node(), true);
    QTest::keyClick(Views.TimeChart(), Qt::Key_PageDown);
    EXPECT_TRUE(Views.IsEntrySelected(Tasks[2]));
    EXPECT_EQ(Tree().SelectedCount(), 1u);
    QTest::keyClick(Views.TimeChart(), Qt::Key_PageUp);
    QTest::keyClick(Views.TimeChart(), Qt::Key_PageUp);
    EXPECT_TRUE(Views.IsEntrySelected(Tasks[0]));
    Tree().SetSelected(Tasks[1]->Node(), true);
    QTest::keyClick(Views.TimeChart(), Qt::Key_PageDown);
    EXPECT_TRUE(Views.IsEntrySelected(Tasks[0]) && Views.IsEntrySelected(Tasks[1]));
    EXPECT_FALSE(Views.IsEntrySelected(Tasks[2]));
}

TEST_F(KeyboardCommandsTest, DeleteOnTheChartDeletesTheSelectionButNotInAnEdit)
{
    Tree().SetSelected(Tasks[0]->Node(), true);
    // A local child of Views: it is destroyed when the test body ends, before the fixture, and so
    // takes itself off its parent in time.
    QLineEdit edit(&Views);
    edit.show();
    edit.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &edit; }, orvtest::HangCeiling));
    const double before = Views.ChartOrigin();
    // The form's handler is called directly while the edit has the focus. Both keys belong to the
    // edit then, so no entry goes and the chart stays.
    Views.FormKeyDown(Qt::Key_Delete, Qt::NoModifier);
    Views.FormKeyDown(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(Views.GetEntryCount(tbTable), 3);
    EXPECT_DOUBLE_EQ(Views.ChartOrigin(), before);
    Views.TimeChart()->setFocus();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == Views.TimeChart(); }, orvtest::HangCeiling));
    QTest::keyClick(Views.TimeChart(), Qt::Key_Delete);
    EXPECT_EQ(Views.GetEntryCount(tbTable), 2);
    Views.ActionUndoExecute(nullptr);
    EXPECT_EQ(Views.GetEntryCount(tbTable), 3);
    Views.ActionRedoExecute(nullptr);
    EXPECT_EQ(Views.GetEntryCount(tbTable), 2);
}

TEST_F(KeyboardCommandsTest, SelectAllTakesOnlyTheShownRows)
{
    Views.SetEntryHidden(Tasks[1], true);
    Views.ActionSelectAllExecute(nullptr);
    EXPECT_TRUE(Views.IsEntrySelected(Tasks[0]));
    EXPECT_FALSE(Views.IsEntrySelected(Tasks[1]));
    EXPECT_TRUE(Views.IsEntrySelected(Tasks[2]));
}

TEST_F(KeyboardCommandsTest, TheColumnWidthArrowsStepTheDayWidth)
{
    Views.SetColumnWidth(10);
    // One step per call in the direction of the sign: 10 to 11, then 10, then 9. A zero changes
    // nothing.
    Views.UpDownColumnWidthChangingEx(1);
    EXPECT_EQ(Views.ColWidth(), 11);
    Views.UpDownColumnWidthChangingEx(-1);
    Views.UpDownColumnWidthChangingEx(-1);
    EXPECT_EQ(Views.ColWidth(), 9);
    Views.UpDownColumnWidthChangingEx(0);
    EXPECT_EQ(Views.ColWidth(), 9);
}

TEST_F(KeyboardCommandsTest, ASelectedEntryIsScrolledToTheChartsCentre)
{
    // A fixed width of 600 puts the centre at 300, the value checked at the end.
    Views.TimeChart()->setFixedSize(600, 200);
    QApplication::processEvents();
    TEntryData* entry = Tasks[2];
    // Not selected: the chart stays.
    const double before = Views.ChartOrigin();
    Views.ScrollEntryIntoView(entry);
    EXPECT_DOUBLE_EQ(Views.ChartOrigin(), before);
    Tree().SetSelected(entry->Node(), true);
    // The task starts 3 days after Origin, so it now lies 57 days left of the chart's edge and has
    // to be scrolled back.
    Views.ScrollTimeChartToDate(Origin + 60);
    ASSERT_TRUE(Views.IsEntrySelected(entry));
    // What painting the chart does: the end is computed, the entry checked.
    Views.EntryEndDate(entry);
    Views.UpdateEntryFields(entry);
    ASSERT_TRUE(Views.IsEntryValid(entry));
    ASSERT_FALSE(Views.IsBusy());
    ASSERT_EQ(Views.TimeChartWidth(), 600);
    Views.ScrollEntryIntoView(entry);
    // The chart glides to its target.
    while (Views.SliderTimer().isActive())
        Views.SliderTimerTimer();
    // The days that fit in the chart give the date at its right edge: a day width of 20 would make
    // it 30 days.
    const double days = 600.0 / Views.GetDayWidth();
    const QRect bar = Views.EntryRect(entry, Views.FirstRow(), Views.ChartOrigin(), Views.ChartOrigin() + days,
                                      Views.RowHeight(0), 600, false);
    ASSERT_FALSE(bar.isEmpty());
    // One day's width of tolerance around the centre.
    EXPECT_NEAR(bar.center().x(), 300, Views.GetDayWidth());
}

} // namespace
