// The time chart driven by the mouse and the scroll target: gestures with
// QTest input on the shown chart, the animated scroll, and the filters.
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"

#include "common/TestSupport.h"

#include "platform/HintShadow.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <set>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace orvview;

namespace {

// The tests send mouse, wheel and tooltip events to a shown chart, or call its timer handlers
// directly, then read back the entries, the scroll target and the gesture mode. This class stands
// in for what would need a user or a real tab control: a test sets its answers before a gesture
// and afterwards reads which dialog texts, menus and commands it recorded. The fixture below pins
// today's date, the chart's size and the day width, so that a date and a row can be turned into a
// pixel. A gesture runs as move, press, moves, release; the first move matters, because it is what
// makes the bar under the pointer the one a press will grab.
class TInteractionViews : public TTestViews
{
public:
    using TTestViews::TTestViews;
    // The new-entry dialog's answer, and what it was shown.
    std::optional<TWhichTable> Answer = tbTable;
    // The group tab under the pointer, as the window's tab control would say.
    int TabUnderPointer = -1;
    // The point is ignored: a test puts the pointer over a tab by setting TabUnderPointer, and the
    // next mouse move lets the views see it. -1 stands for no tab.
    int GroupTabAt(const QPoint& /*windowPoint*/) const override { return TabUnderPointer; }
    // "Scroll Timechart while moving Task".
    bool AutoScroll = true;
    bool AutoScrollWhileMoving() const override { return AutoScroll; }
    // Begin, end, position and suggested table of the latest request, in that order. It is
    // overwritten, not appended to, so a test that must prove that no dialog came up clears it
    // first and then expects it empty.
    QStringList Asked;
    std::optional<TWhichTable> AskNewEntryTable(const QString& begin, const QString& end, const QString& position,
                                                TWhichTable suggested) override
    {
        // Filled in before the answer is given, so a cancelled dialog (Answer without a value)
        // still leaves its texts here.
        Asked = {begin, end, position, suggested == tbTable ? QStringLiteral("tasks") : QStringLiteral("absent")};
        return Answer;
    }
    // The items of each context menu shown, instead of a modal menu.
    std::vector<QStringList> MenusShown;
    // The item to trigger in the next menu shown; none when empty.
    QString Choose;
    // The gesture state while a menu was shown.
    int ModeWhileShown = -1;
    // The last menu as it would show.
    QImage MenuImage;
    // Runs no modal loop: the menu is recorded, the chosen item is triggered inside the call, and
    // control returns at once to the mouse handling that asked for the menu.
    void ExecPopupMenu(QMenu* menu, const QPoint& /*globalPos*/) override
    {
        // Read now because the mode may change once the call returns; the caption test expects 6
        // here, so the gesture must have left its pressed state before the menu comes up.
        ModeWhileShown = DragMode();
        // Grabbing renders the widget into a pixmap without showing it, so the menu's look can be
        // checked though it never appears on screen.
        MenuImage = menu->grab().toImage();
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        MenusShown.push_back(texts);
        // The item's text must match Choose exactly. The test for an empty Choose also keeps a
        // separator, whose text may be empty too, from counting as chosen.
        for (QAction* action : menu->actions())
            if (!Choose.isEmpty() && action->text() == Choose)
                action->trigger();
    }
    // The two overrides below leave just a word here, so a test can see which command a menu item
    // is wired to without running the base class's handler.
    QStringList ResourceCommands;
    void Arbeitspltzebearbeiten1Click() override { ResourceCommands.append(QStringLiteral("edit")); }
    void ositionengruppieren1Click() override { ResourceCommands.append(QStringLiteral("group")); }
};

// Shared set-up and pixel arithmetic. The helpers read the scroll position at the moment of the
// call, so a point worked out before a scroll still names the old pixel, not the old date.
class ChartInteractionTest : public ::testing::Test
{
protected:
    // Dates are day counts, so Origin + 2 is Wednesday the 4th, Origin + 5 Saturday the 7th and
    // Origin + 7 the next Monday. The weekend matters wherever a length in working minutes is
    // expected.
    const double Origin = Day(2026, 3, 2); // a Monday
    // Declared before Views, so today is already fixed when the views are constructed and stays so
    // until they are destroyed. The 0.4 is a time of day, 9:36.
    TPinnedToday Pinned{Day(2026, 3, 11) + 0.4};
    TInteractionViews Views;
    static constexpr int ChartWidth = 900;
    static constexpr int ChartHeight = 240;
    static constexpr int DayWidth = 30;

    void SetUp() override
    {
        Views.ActionNewExecute(nullptr);
        Views.SetColumnWidth(DayWidth);
        Views.resize(ChartWidth, ChartHeight + 250);
        Views.show();
        QApplication::processEvents();
        // The fixed size takes the chart out of the hands of the window's layout: pixel positions
        // hold whatever room the other panes take. The events are processed again so that the new
        // size has arrived before the range and the scroll bars are worked out from it.
        Views.TimeChart()->setFixedSize(ChartWidth, ChartHeight);
        QApplication::processEvents();
        // The resource captions cover the chart's left edge: the bars lie right of them.
        Views.SetChartRange(Origin - 21, Origin + 120, Origin - 7);
        Views.UpdateScrollBars(3);
    }

    // Adds a task of `days` working days, counted as 480 minutes each: 2 gives 960. `start` may
    // carry a time of day as its fraction, which the tests in hours mode use.
    TEntryData* AddTask(double start, int days, int row)
    {
        TEntryData* entry = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, start, 480 * days, row);
        Views.EntryEndDate(entry);
        Views.UpdateEntryFields(entry);
        return entry;
    }

    // With the chart's origin at Origin - 7, Origin + 2 lies at 9 * 30 = 270. After a scroll by
    // three days the same date gives 180.
    int X(double date) const { return int(std::lround((date - Views.ChartOrigin()) * DayWidth)); }
    // The middle of the row, taking each row to be as high as row 0. FirstRow is a scroll offset
    // in pixels, not a row number, hence the plain subtraction: rows 20 high and no scroll put row
    // 1 at 30.
    int RowY(int row) const { return row * Views.RowHeight(0) + Views.RowHeight(0) / 2 - Views.FirstRow(); }
    QWidget* Chart() { return Views.TimeChart(); }
    // QTest drops a move to where its pointer already is (the last test may
    // have left it there); the chart must see every move.
    void Hover(const QPoint& p) { Drag(p, QApplication::mouseButtons(), Qt::NoModifier); }
    // A move with buttons and keys held, which QTest's move cannot carry.
    void Drag(const QPoint& p, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys)
    {
        // A move names no button of its own; the held ones go in the separate `buttons` argument.
        // Sending the event directly handles it before the call returns, so a test can check the
        // result on its next line.
        QMouseEvent move(QEvent::MouseMove, p, Chart()->mapToGlobal(p), Qt::NoButton, buttons, keys);
        QApplication::sendEvent(Chart(), &move);
    }
};

} // namespace

// --- Scrolling -----------------------------------------------------------------------------------------------

TEST_F(ChartInteractionTest, SliderReachesItsTargetExactlyAndStops)
{
    // Each tick covers half of the days left, rounded away from zero to a whole day. From 40 that
    // is 20, 10, 5, then 3 of the last 5, then 1 and 1; from -7 it is -4, -2, -1. The rounding is
    // what lets the chart arrive instead of creeping towards its target.
    struct Case
    {
        double days;
        std::vector<int> steps;
    };
    const Case cases[] = {{40, {20, 10, 5, 3, 1, 1}}, {1, {1}}, {-7, {-4, -2, -1}}};
    for (const Case& c : cases) {
        // Starting 50 days on leaves room for both the 40 days forward and the 7 back, so the
        // range's ends do not cut the target short.
        Views.ScrollTimeChartToDate(Origin + 50);
        const double start = Views.ChartOrigin();
        Views.SetScrollTarget(Views.FirstRow(), start + c.days);
        ASSERT_TRUE(Views.SliderTimer().isActive());
        std::vector<int> steps;
        // The handler is called in place of waiting for the timer. The limit of 20 ticks ends the
        // loop with a failed check if the timer does not stop by itself.
        for (int tick = 0; tick < 20 && Views.SliderTimer().isActive(); ++tick) {
            const double before = Views.ChartOrigin();
            Views.SliderTimerTimer();
            steps.push_back(int(Views.ChartOrigin() - before));
        }
        EXPECT_EQ(steps, c.steps) << c.days;
        EXPECT_DOUBLE_EQ(Views.ChartOrigin(), start + c.days) << c.days;
        EXPECT_FALSE(Views.SliderTimer().isActive()) << c.days;
    }
}

// The thumb of a scroll bar dragged by the user stays where the user put it
// while the chart glides there, and the chart arrives at that day.
TEST_F(ChartInteractionTest, ADraggedThumbStaysWhileTheChartScrollsToIt)
{
    QScrollBar* bar = Views.TimeChartScrollBarBox()->ScrollBar(0);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const int before = bar->value();
    // The style alone knows where the thumb is drawn, and a scroll bar's own way to fill in this
    // option is protected, so the fields are copied by hand. Without the range, value and page
    // step the thumb's rectangle would be wrong and the press would miss it.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    ASSERT_TRUE(thumb.isValid());
    const QPoint grip = thumb.center();
    const QPoint dropped = grip + QPoint(120, 0);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grip);
    QMouseEvent move(QEvent::MouseMove, dropped, bar->mapToGlobal(dropped), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    const int chosen = bar->value();
    // At least three days of way are asked for, so that the chart needs more than one tick and
    // there are steps during which the thumb could be pulled back.
    ASSERT_GT(chosen, before + 2) << "the drag moved the thumb";
    // The bar's value counts days from the first date of the range, so the value under the dropped
    // thumb names the target day directly.
    EXPECT_DOUBLE_EQ(Views.ScrollTargetDate(), Views.FirstDate() + chosen);
    ASSERT_TRUE(Views.SliderTimer().isActive());

    // Ticks of the animation while the button is still down.
    for (int tick = 0; tick < 3; ++tick) {
        // Here the timer has to fire by itself, since the button is held and the real event loop
        // is part of what is tested; the wait is a little longer than one interval.
        QTest::qWait(Views.SliderTimer().interval() + 5);
        EXPECT_EQ(bar->value(), chosen) << "tick " << tick;
        // The value and the slider position are separate in Qt, and the position is what the thumb
        // is drawn from, so both are checked.
        EXPECT_EQ(bar->sliderPosition(), chosen) << "tick " << tick;
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, dropped);
    // The ceiling is a limit for a hang, not a delay: the wait ends as soon as the timer has
    // stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Views.SliderTimer().isActive(); }, orvtest::HangCeiling));
    EXPECT_EQ(bar->value(), chosen);
    EXPECT_DOUBLE_EQ(Views.ChartOrigin(), Views.FirstDate() + chosen);
}

TEST_F(ChartInteractionTest, TargetsAreClampedToTheRangeAndTheRows)
{
    // Both values lie before the lower ends, so the target falls back to the first date and to the
    // top.
    Views.SetScrollTarget(-50, Origin - 400);
    EXPECT_DOUBLE_EQ(Views.ScrollTargetDate(), Views.FirstDate());
    EXPECT_EQ(Views.ScrollTargetY(), 0);
    Views.SetScrollTarget(1000000, Origin + 4000);
    // The latest start is the last date less the days in view, which puts the end of the range at
    // the chart's right edge instead of leaving blank days behind it.
    const double visible = Views.GetChartEndDate() - Views.ChartOrigin();
    EXPECT_DOUBLE_EQ(Views.ScrollTargetDate(), Views.LastDate() - visible);
    const TScrollBarInfo& bar = *Views.TimeChartScrollBarBox()->VertScrollInfo;
    // When the rows fit into the page, Max - PageSize is zero or less and the target stays at the
    // top.
    EXPECT_EQ(Views.ScrollTargetY(), std::max(bar.Max - bar.PageSize, 0));
}

// A scroll the program makes (here a target set in code, as for a moved
// date range) leaves the dragged bar on its day: the grip takes the days.
TEST_F(ChartInteractionTest, ADraggedBarKeepsItsGripWhileTheChartScrolls)
{
    TEntryData* bar = AddTask(Origin + 2, 2, 0);
    Hover(QPoint(X(Origin + 2.5), RowY(0)));
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, QPoint(X(Origin + 2.5), RowY(0)));
    ASSERT_EQ(Views.DragMode(), 3);
    const double grab = Views.GrabOffset();
    Views.SetScrollTarget(Views.FirstRow(), Views.ChartOrigin() + 3);
    while (Views.SliderTimer().isActive())
        Views.SliderTimerTimer();
    // The bar's start is the pointer's date less this offset. The scroll puts a date three days
    // later under the resting pointer, so the offset has to grow by 3, here from about 0.5 to 3.5,
    // for the start to stay at Origin + 2.
    EXPECT_DOUBLE_EQ(Views.GrabOffset(), grab + 3);
    // The pointer stands where it was pressed: the bar keeps its day.
    const QPoint still(X(Origin + 2.5) + 3 * DayWidth + 1, RowY(0));
    // X now gives a pixel 90 further left for the same date, so the added three day widths lead
    // back to the pressed pixel, plus one. A single pixel is a thirtieth of a day and must not
    // shift the start.
    Hover(still);
    EXPECT_DOUBLE_EQ(Views.EntryStart(bar), Origin + 2);
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, still);
}

// The pointer cannot be moved: while the chart scrolls for the user during
// a drag (here by the scroll bar), the bar rides along under the pointer at
// the same offset.
TEST_F(ChartInteractionTest, ADraggedBarRidesUnderThePointerWhileTheChartScrolls)
{
    // With automatic scrolling off, the scroll bar is the one source of movement, and the distance
    // measured below comes from it alone.
    Views.AutoScroll = false;
    TEntryData* bar = AddTask(Origin + 2, 2, 0);
    const QPoint press(X(Origin + 2.5), RowY(0));
    Hover(press);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    ASSERT_EQ(Views.DragMode(), 3);
    const double grab = Views.GrabOffset();
    const int left = X(Views.EntryStart(bar));
    const double origin = Views.ChartOrigin();
    QScrollBar* days = Views.TimeChartScrollBarBox()->ScrollBar(0);
    // Triggering the bar's action counts as the user's own scrolling, unlike a target set in code.
    // In the test before this one the offset grew and the bar kept its day; here the offset stays
    // and the day changes.
    for (int step = 0; step < 3; ++step)
        days->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    while (Views.SliderTimer().isActive())
        Views.SliderTimerTimer();
    // The distance is measured, not assumed, since it depends on the bar's step; three steps must
    // give at least three days.
    const double scrolled = Views.ChartOrigin() - origin;
    ASSERT_GE(scrolled, 3);
    EXPECT_DOUBLE_EQ(Views.GrabOffset(), grab);
    EXPECT_DOUBLE_EQ(Views.EntryStart(bar), Origin + 2 + scrolled);
    // X uses the new origin, so an equal pixel together with a later start shows that the bar
    // moved by exactly as much as the chart scrolled.
    EXPECT_EQ(X(Views.EntryStart(bar)), left);
    // The next move goes on from there.
    const QPoint next = press + QPoint(DayWidth, 0);
    Hover(next);
    EXPECT_DOUBLE_EQ(Views.EntryStart(bar), Origin + 3 + scrolled);
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, next);
}

// --- Gestures ------------------------------------------------------------------------------------------------

TEST_F(ChartInteractionTest, MovingABarByThreeDaysIsOneUndoStep)
{
    TEntryData* bar = AddTask(Origin + 2, 2, 1);
    // Ten pixels in from the left edge is a third of the first day, well inside the bar, so the
    // press grabs the bar to move it and not by an edge.
    const QPoint press(X(Origin + 2) + 10, RowY(1));
    Hover(press);
    ASSERT_EQ(Views.DragEntry(), bar);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_EQ(Views.DragMode(), 3);
    // The move comes in three events on purpose: each changes the entry, yet a single undo at the
    // end has to bring back the first start.
    for (int step = 1; step <= 3; ++step)
        Hover(press + QPoint(step * DayWidth, 0));
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, press + QPoint(3 * DayWidth, 0));

    // The bar stays on the day where it was dropped, though that is a Saturday; a move does not
    // push the start on to a working day.
    EXPECT_DOUBLE_EQ(Views.EntryStart(bar), Origin + 5);
    EXPECT_EQ(Views.EntryRow(bar), 1);
    EXPECT_EQ(Views.DragMode(), 0);
    EXPECT_EQ(Views.UndoGroupId(), -1);
    EXPECT_TRUE(Views.IsEntrySelected(bar));
    Views.UndoRedo().Undo();
    EXPECT_DOUBLE_EQ(Views.EntryStart(bar), Origin + 2);
}

TEST_F(ChartInteractionTest, MovingDownARowChangesThePositionUnlessAMemberWouldLeaveTheRows)
{
    TEntryData* a = AddTask(Origin + 2, 2, 0);
    // The second bar sits in the last shown row, so a step down would take it out of the rows.
    // That one member is enough to stop the change of row for the whole selection.
    TEntryData* b = AddTask(Origin + 6, 2, Views.GetShownPositionCount() - 1);
    const QPoint press(X(Origin + 2) + 10, RowY(0));
    Hover(press);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    // Ctrl adds the second bar to the selection.
    const QPoint other(X(Origin + 6) + 10, RowY(Views.GetShownPositionCount() - 1));
    Hover(other);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::ControlModifier, other);
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::ControlModifier, other);
    ASSERT_TRUE(Views.IsEntrySelected(a) && Views.IsEntrySelected(b));

    // A plain press on a bar that is already selected keeps the selection, which is why both bars
    // move below.
    Hover(press);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    Hover(press + QPoint(DayWidth, Views.RowHeight(0)));
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, press + QPoint(DayWidth, Views.RowHeight(0)));
    // The row change is dropped but the sideways part of the same move still counts: each bar
    // starts one day later.
    EXPECT_EQ(Views.EntryRow(a), 0);
    EXPECT_DOUBLE_EQ(Views.EntryStart(a), Origin + 3);
    EXPECT_DOUBLE_EQ(Views.EntryStart(b), Origin + 7);
}

TEST_F(ChartInteractionTest, ResizingTheRightEdgeKeepsTheStartAndSetsTheLength)
{
    TEntryData* bar = AddTask(Origin + 2, 2, 0);
    // A first click selects the bar, so that its edge can be grabbed.
    const QPoint inside(X(Origin + 2) + 10, RowY(0));
    Hover(inside);
    QTest::mouseClick(Chart(), Qt::LeftButton, Qt::NoModifier, inside);
    const QRect r = Views.EntryRect(bar, Views.FirstRow(), Views.ChartOrigin(), Views.GetChartEndDate(),
                                    Views.RowHeight(0), ChartWidth, false);
    // The last pixel column of the bar. The rectangle is worked out from the current scroll
    // position and would be out of date after a scroll.
    const QPoint edge(r.x() + r.width() - 1, RowY(0));
    Drag(edge, Qt::NoButton, Qt::NoModifier);
    // The pointer's shape shows that the edge was recognised before the press; otherwise the press
    // would begin a move (mode 3) instead of a resize (mode 7).
    ASSERT_EQ(Views.ChartPointer(), TMainFormViews::TPointerShape::SizeWE);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, edge);
    EXPECT_EQ(Views.DragMode(), 7);
    const QPoint to(X(Origin + 7) + 5, RowY(0));
    Hover(to);
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, to);
    // Monday the 2nd plus 4 .. Saturday the 7th: five working days (Mon..Fri).
    EXPECT_DOUBLE_EQ(Views.EntryStart(bar), Origin + 2);
    // Wednesday, Thursday and Friday count 480 minutes each, 1440 together. The weekend adds
    // nothing, and neither do the five pixels into Monday.
    EXPECT_EQ(Views.EntryLengthMinutes(bar), 480 * 3);
    EXPECT_TRUE(Views.Asked.isEmpty()) << "resizing asks nothing";
    Views.UndoRedo().Undo();
    EXPECT_EQ(Views.EntryLengthMinutes(bar), 480 * 2);
}

TEST_F(ChartInteractionTest, RubberBandSelectsTheBarsItTouches)
{
    TEntryData* a = AddTask(Origin + 2, 2, 0);
    TEntryData* b = AddTask(Origin + 3, 2, 1);
    TEntryData* c = AddTask(Origin + 12, 2, 1);
    const QPoint from(X(Origin + 1), RowY(0) - 5);
    Hover(from);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::ShiftModifier, from);
    EXPECT_EQ(Views.DragMode(), 4);
    // The band ends at Origin + 4 while the second bar runs on past it, so touching a bar is
    // enough to select it. The third bar begins eight days further right and stays out.
    Drag(QPoint(X(Origin + 4), RowY(1)), Qt::LeftButton, Qt::ShiftModifier);
    // Grabbed before the release, because the band belongs to the running gesture. The picture is
    // saved for looking at and compared with nothing.
    const QImage band = Chart()->grab().toImage();
    orvtest::SaveImage(band, QStringLiteral("chart-rubber-band.png"));
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::ShiftModifier, QPoint(X(Origin + 4), RowY(1)));
    EXPECT_TRUE(Views.IsEntrySelected(a));
    EXPECT_TRUE(Views.IsEntrySelected(b));
    EXPECT_FALSE(Views.IsEntrySelected(c));
}

TEST_F(ChartInteractionTest, MarkingARangeCreatesTheSameEntryInEitherDirection)
{
    struct Case
    {
        const char* what;
        double from;
        double to;
    };
    // Both ends lie at the middle of a day, and the entry must begin at the start of the earlier
    // one whichever end was pressed. Wednesday to Saturday noon gives three working days, as
    // Saturday adds no minutes.
    const Case cases[] = {{"left to right", Origin + 2.5, Origin + 5.5}, {"right to left", Origin + 5.5, Origin + 2.5}};
    for (const Case& c : cases) {
        const int before = Views.GetEntryCount(tbTable);
        const QPoint press(X(c.from), RowY(1));
        Hover(press);
        QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, press);
        EXPECT_EQ(Views.DragMode(), 2) << c.what;
        // The release several rows lower still marks the pressed row.
        Hover(QPoint(X(c.to), RowY(2)));
        QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, QPoint(X(c.to), RowY(2)));
        ASSERT_EQ(Views.GetEntryCount(tbTable), before + 1) << c.what;
        // The new entry has taken the focus, which is how the test finds it without knowing its
        // id.
        TEntryData* entry = Views.FocusedEntry(tbTable);
        ASSERT_NE(entry, nullptr);
        EXPECT_DOUBLE_EQ(Views.EntryStart(entry), Origin + 2) << c.what;
        EXPECT_EQ(Views.EntryLengthMinutes(entry), 480 * 3) << c.what;
        EXPECT_EQ(Views.EntryRow(entry), 1) << c.what;
        EXPECT_TRUE(Views.IsEntrySelected(entry));
        EXPECT_EQ(Views.Asked.value(0), Views.DateTimeToCellText(Origin + 2));
        // The dialog names the entry's last day: Wednesday to Friday.
        EXPECT_EQ(Views.Asked.value(1), Views.DateTimeToCellText(Origin + 4));
        // One undo takes the new entry away, so the case in the other direction marks an empty row
        // again.
        Views.UndoRedo().Undo();
        EXPECT_EQ(Views.GetEntryCount(tbTable), before) << c.what;
    }
}

TEST_F(ChartInteractionTest, CancelledDialogAndZeroWidthRangeCreateNothing)
{
    Views.Answer = std::nullopt;
    const QPoint press(X(Origin + 2.5), RowY(0));
    Hover(press);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    Hover(press + QPoint(2 * DayWidth, 0));
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, press + QPoint(2 * DayWidth, 0));
    EXPECT_EQ(Views.GetEntryCount(tbTable), 0);
    // From here on an opened dialog would be answered with a table and would leave its texts in
    // Asked. A click without a move must do neither, so both the count and Asked are checked.
    Views.Answer = tbTable;
    Views.Asked.clear();
    QTest::mouseClick(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_EQ(Views.GetEntryCount(tbTable), 0);
    EXPECT_TRUE(Views.Asked.isEmpty());
}

TEST_F(ChartInteractionTest, MarkingOnTheSecondGroupTabUsesTheResourceOfTheMarkedRow)
{
    const TCommaText all = Views.GetPositionItems(false, true);
    ASSERT_GE(all.Count(), 3);
    // A group of the third and the second resource, in that order.
    TCommaText members;
    // The order of adding is the order of the rows on the new tab: resource 2 becomes row 0 and
    // resource 1 becomes row 1.
    members.Add(all.GetItem(2));
    members.Add(all.GetItem(1));
    Views.AddResourceGroup(QStringLiteral("Second"), members.GetCommaText());
    Views.SetGroupTabIndex(1);
    // The index and the change handler are two steps, as with a user's click on the tab; the row
    // count is then checked before a row is pressed, and the scroll bars are brought up to the new
    // count.
    Views.TabControl1Change(nullptr);
    ASSERT_EQ(Views.GetShownPositionCount(), 2);
    Views.UpdateScrollBars(3);

    const QPoint press(X(Origin + 2.5), RowY(1));
    Hover(press);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    Hover(press + QPoint(DayWidth, 0));
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, press + QPoint(DayWidth, 0));
    TEntryData* entry = Views.FocusedEntry(tbTable);
    ASSERT_NE(entry, nullptr);
    // The entry stores its resource as text, while EntryRow gives its place on the tab now shown,
    // so the two are checked separately.
    EXPECT_EQ(Views.GetRoleCellText(entry, TColumnRole::Position), all.GetSubSubItem(1, 0, 0));
    EXPECT_EQ(Views.EntryRow(entry), 1);
}

TEST_F(ChartInteractionTest, AbsentDaysChosenInTheDialogGoToThatTable)
{
    Views.Answer = tbExclude;
    const QPoint press(X(Origin + 2.5), RowY(0));
    Hover(press);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    Hover(press + QPoint(2 * DayWidth, 0));
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, press + QPoint(2 * DayWidth, 0));
    EXPECT_EQ(Views.GetEntryCount(tbExclude), 1);
    // The window follows the answer and brings up the table that received the entry.
    EXPECT_EQ(Views.GetActiveTable(), tbExclude);
}

TEST_F(ChartInteractionTest, RightDragPansAndAShortRightClickOnABarSelectsIt)
{
    TEntryData* bar = AddTask(Origin + 30, 2, 0);
    // Whatever scrolling the new task started has come to rest.
    while (Views.SliderTimer().isActive())
        Views.SliderTimerTimer();
    Views.ScrollTimeChartToDate(Origin + 10);
    const double target = Views.ChartOrigin();
    const QPoint empty(X(Origin + 25), RowY(1));
    Hover(empty);
    QTest::mousePress(Chart(), Qt::RightButton, Qt::NoModifier, empty);
    // On empty chart a right press pans at once (mode 1); on a bar it first waits in mode 5 to see
    // whether it turns into a click.
    EXPECT_EQ(Views.DragMode(), 1);
    Hover(empty + QPoint(10, 0));
    EXPECT_TRUE(Views.MenusShown.empty());
    // Panning runs at a day a pixel: ten pixels move the target ten days, though they are just a
    // third of a day wide on the chart.
    EXPECT_DOUBLE_EQ(Views.ScrollTargetDate(), target + 10);
    QTest::mouseRelease(Chart(), Qt::RightButton, Qt::NoModifier, empty + QPoint(10, 0));
    while (Views.SliderTimer().isActive())
        Views.SliderTimerTimer();

    // Worked out after the pan has come to rest, since the chart's origin is now ten days later
    // and the bar lies further left.
    const QPoint onBar(X(Origin + 30) + 5, RowY(0));
    Hover(onBar);
    QTest::mousePress(Chart(), Qt::RightButton, Qt::NoModifier, onBar);
    EXPECT_EQ(Views.DragMode(), 5);
    // A right click may slip by two pixels and still open the menu.
    Hover(onBar + QPoint(2, 0));
    QTest::mouseRelease(Chart(), Qt::RightButton, Qt::NoModifier, onBar + QPoint(2, 0));
    EXPECT_EQ(Views.DragMode(), 6);
    EXPECT_TRUE(Views.IsEntrySelected(bar));
    ASSERT_EQ(Views.MenusShown.size(), 1u);
    EXPECT_EQ(Views.MenusShown[0].first(), QStringLiteral("Add Task"));
}

TEST_F(ChartInteractionTest, AShortRightClickOnAResourceCaptionOffersTheResourceCommands)
{
    // The empty item leaves the menu without a choice, which must call no command.
    struct Case
    {
        const char* Item;
        QStringList Called;
    };
    const Case cases[] = {
        {"", {}},
        {"Edit resources...", {QStringLiteral("edit")}},
        {"Group resources...", {QStringLiteral("group")}},
    };
    const QPoint caption(3, RowY(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item);
        Views.MenusShown.clear();
        Views.ResourceCommands.clear();
        Views.Choose = QString::fromUtf8(c.Item);
        Hover(caption);
        ASSERT_EQ(Views.HoverRow(), 1);
        QTest::mousePress(Chart(), Qt::RightButton, Qt::NoModifier, caption);
        EXPECT_EQ(Views.DragMode(), 5);
        QTest::mouseRelease(Chart(), Qt::RightButton, Qt::NoModifier, caption);
        ASSERT_EQ(Views.MenusShown.size(), 1u);
        EXPECT_EQ(Views.MenusShown[0],
                  (QStringList{QStringLiteral("Edit resources..."), QStringLiteral("Group resources...")}));
        EXPECT_EQ(Views.ModeWhileShown, 6);
        EXPECT_EQ(Views.ResourceCommands, c.Called);
        orvtest::SaveImage(Views.MenuImage, QStringLiteral("places-menu.png"));
        // The colour of a pixel near the top edge serves as the background; anything that differs
        // from it counts as drawn, so an empty menu image fails here.
        EXPECT_FALSE(orvtest::InkBounds(Views.MenuImage, Views.MenuImage.pixel(Views.MenuImage.width() / 2, 1))
                         .isEmpty());
        // The menu took the release; the next press ends the gesture.
        EXPECT_EQ(Views.DragMode(), 6);
        // The handler is called with Ctrl held so that this press ends the old gesture without
        // starting a new marking, and the mode drops to 0 instead of going to 2.
        Views.TimeChartMouseDown(Qt::LeftButton, Qt::ControlModifier, Qt::LeftButton, caption.x(), caption.y());
        EXPECT_EQ(Views.DragMode(), 0);
        Views.TimeChartMouseUp(Qt::LeftButton, Qt::ControlModifier, caption.x(), caption.y());
    }
}

TEST_F(ChartInteractionTest, HoverHintsArePlainTextAndFilteredBarsCannotBeGrabbed)
{
    TEntryData* bar = AddTask(Origin + 2, 2, 0);
    Views.SetRoleCellText(bar, TColumnRole::TextCenterMiddle, QStringLiteral("<b>bold</b>"));
    Hover(QPoint(X(Origin + 2) + 10, RowY(0)));
    EXPECT_EQ(Views.DragEntry(), bar);
    EXPECT_TRUE(Views.ChartHint().contains(QStringLiteral("<b>bold</b>")));
    EXPECT_EQ(Views.ChartPointer(), TMainFormViews::TPointerShape::Open);

    // The hidden mark is set directly, without a filter, because hovering and pressing depend on
    // the mark alone.
    Views.SetEntryHidden(bar, true);
    Hover(QPoint(X(Origin + 2) + 12, RowY(0)));
    EXPECT_EQ(Views.DragEntry(), nullptr);
    EXPECT_EQ(Views.ChartHint(), QStringLiteral("filtered tasks cannot be modified"));
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, QPoint(X(Origin + 2) + 12, RowY(0)));
    // The press may still begin some other gesture, but not the move of a bar, and the release
    // below ends whatever began.
    EXPECT_NE(Views.DragMode(), 3);
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, QPoint(X(Origin + 2) + 12, RowY(0)));
}

TEST_F(ChartInteractionTest, AClickedBarFlashesThroughSixPhasesOnlyWhileSelected)
{
    TEntryData* bar = AddTask(Origin + 2, 2, 0);
    const QPoint on(X(Origin + 2) + 10, RowY(0));
    Hover(on);
    QTest::mouseClick(Chart(), Qt::LeftButton, Qt::NoModifier, on);
    ASSERT_TRUE(Views.IsEntrySelected(bar));
    ASSERT_TRUE(Views.FlashSelectedTimer().isActive());
    std::vector<int> phases;
    for (int tick = 0; tick < 10 && Views.FlashSelectedTimer().isActive(); ++tick) {
        Views.FlashSelectedTimerTimer();
        phases.push_back(Views.FlashIndex());
    }
    // Seven ticks in all: six phases, then the index returns to 0 and the timer stops itself. The
    // loop's limit of ten leaves room to notice a timer that runs on.
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_FALSE(Views.FlashSelectedTimer().isActive());

    Views.TreeOfTable(tbTable)->ClearSelection();
    // With nothing selected, a reset has nothing to flash and leaves the timer stopped.
    Views.ResetFlashSelectedTimer();
    EXPECT_FALSE(Views.FlashSelectedTimer().isActive());
}

TEST_F(ChartInteractionTest, BarsRestingOverAnotherGroupTabMoveToItsFirstRow)
{
    const TCommaText all = Views.GetPositionItems(false, true);
    TCommaText members;
    members.Add(all.GetItem(2));
    Views.AddResourceGroup(QStringLiteral("Third only"), members.GetCommaText());
    TEntryData* bar = AddTask(Origin + 2, 2, 0);
    const QPoint on(X(Origin + 2) + 10, RowY(0));
    Hover(on);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, on);
    ASSERT_EQ(Views.DragMode(), 3);
    Views.TabUnderPointer = 1;
    // The tab under the pointer is looked at when the mouse moves, so setting the member alone
    // would not start the countdown; a move of one pixel does.
    Hover(on + QPoint(1, 0));
    ASSERT_TRUE(Views.ChangeGroupTimer().isActive());
    // Each tick shows the next frame of the countdown.
    std::vector<qint64> frames;
    for (int tick = 0; tick < 8; ++tick) {
        Views.TimeChartChangeGroupTimerTimer();
        // The cache key identifies a pixmap's content, so eight different keys mean that each tick
        // put a new picture on the pointer.
        frames.push_back(Views.TimeChart()->cursor().pixmap().cacheKey());
        if (tick == 4)
            orvtest::SaveImage(Views.TimeChart()->cursor().pixmap().toImage().scaled(96, 96),
                               QStringLiteral("countdown-frame-5.png"));
    }
    EXPECT_EQ(std::set<qint64>(frames.begin(), frames.end()).size(), 8u);
    EXPECT_EQ(Views.GetGroupTabIndex(), 0) << "eight ticks are not enough";
    Views.TimeChartChangeGroupTimerTimer();
    EXPECT_FALSE(Views.ChangeGroupTimer().isActive());
    EXPECT_EQ(Views.GetGroupTabIndex(), 1);
    // The ninth tick switches the tab and moves the held bar to the first row there, which is the
    // third resource, the group's sole member.
    EXPECT_EQ(Views.GetRoleCellText(bar, TColumnRole::Position), all.GetSubSubItem(2, 0, 0));
    EXPECT_TRUE(Views.IsEntrySelected(bar));
    EXPECT_FALSE(Views.IsEntryHidden(bar));
    Views.TabUnderPointer = -1;
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, on + QPoint(1, 0));
}

TEST_F(ChartInteractionTest, ABarMovedOutOfADateFilterIsHiddenOnRelease)
{
    TEntryData* bar = AddTask(Origin + 2, 2, 0);
    TFilterParams filter;
    filter.Kind = fkDate;
    filter.Mode = fmFromTo;
    filter.Value1 = Views.DateTimeToCellText(Origin);
    // The filter runs from Origin to Origin + 3: the bar at Origin + 2 passes, and three days
    // later, at Origin + 5, it does not.
    filter.Value2 = Views.DateTimeToCellText(Origin + 3);
    Views.SetColumnFilter(tbTable, Views.ColumnOfRole(tbTable, TColumnRole::Start), filter);
    ASSERT_FALSE(Views.IsEntryHidden(bar));
    const QPoint press(X(Origin + 2) + 10, RowY(0));
    Hover(press);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    Hover(press + QPoint(3 * DayWidth, 0));
    // Hiding the bar during the drag would take it from under the pointer, so the filter waits for
    // the button to go up; the hidden bar then loses its selection too.
    EXPECT_FALSE(Views.IsEntryHidden(bar)) << "hidden only on release";
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, press + QPoint(3 * DayWidth, 0));
    EXPECT_TRUE(Views.IsEntryHidden(bar));
    EXPECT_FALSE(Views.IsEntrySelected(bar));
}

TEST_F(ChartInteractionTest, TheWheelMovesTheTargetOneRowPerNotch)
{
    // A chart one row high makes the rows overflow. If they fitted, the target would be clamped to
    // the top and the notch would move nothing.
    Views.TimeChart()->setFixedSize(ChartWidth, Views.RowHeight(0));
    QApplication::processEvents();
    Views.UpdateScrollBars(3);
    const QPoint at(X(Origin + 20), 5);
    // An angle of -120 is one notch of a common wheel turned towards the user.
    QWheelEvent down(at, Chart()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(Chart(), &down);
    EXPECT_EQ(Views.ScrollTargetY(), Views.RowHeight(0));
    EXPECT_TRUE(Views.SliderTimer().isActive());
    while (Views.SliderTimer().isActive())
        Views.SliderTimerTimer();
    EXPECT_EQ(Views.FirstRow(), Views.RowHeight(0));
}

TEST_F(ChartInteractionTest, HoursModeRangesFallOnWholeMinutesOfTheWorkingWindow)
{
    Views.SetMinUnit(1);
    Views.RebuildPositionRows();
    Views.UpdateScrollBars(3);
    const int w = Views.GetDayWidth();
    // The first pixels and the middle of one day, and the last pixel of the next: the outer ones
    // fall outside working hours if the whole day's width is read as 24 hours.
    for (int x : {X(Origin + 2) + 1, X(Origin + 2) + w / 2, X(Origin + 3) + w - 1}) {
        const double d = Views.XToDateInRow(x, 0);
        EXPECT_DOUBLE_EQ(d * 1440, std::nearbyint(d * 1440)) << x;
        // Together with the next check this pins down one minute: the first whose pixel is not
        // left of x. The minute before it must lie left of x.
        EXPECT_GE(Views.DateToXInRow(d, 0), x) << x;
        EXPECT_LT(Views.DateToXInRow(d - 1.0 / 1440, 0), x) << x;
        // Inside the day's working window (7:00 to 15:45 by default).
        const double time = d - std::floor(d);
        // Times such as 7/24 have no exact binary value, so the window's ends get a small
        // tolerance.
        EXPECT_GE(time, 7.0 / 24 - 1e-9) << x;
        EXPECT_LE(time, 15.75 / 24 + 1e-9) << x;
    }
}

TEST_F(ChartInteractionTest, APressOnTheOverviewCentresTheViewThere)
{
    QWidget* strip = Views.SmallTimeChart();
    const QRect view = Views.GetOverviewViewRect();
    const QPoint target(strip->width() - 20, strip->height() / 2);
    // The press has to land outside the rectangle of the current view, so that centring really
    // means a move.
    ASSERT_FALSE(view.contains(target));
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, target);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, target);
    // The pressed pixel becomes the middle of the view, so half the rectangle's width is taken off
    // before the strip's pixels are scaled to days. This close to the right end the result can
    // pass the latest start, which then applies.
    const double expected = Views.FirstDate() + double(target.x() - view.width() / 2) *
                                                    (Views.LastDate() - Views.FirstDate()) / strip->width();
    const double latest = Views.LastDate() - (Views.GetChartEndDate() - Views.ChartOrigin());
    EXPECT_DOUBLE_EQ(Views.ScrollTargetDate(), std::min(expected, latest));
    EXPECT_TRUE(Views.SliderTimer().isActive());
}

TEST_F(ChartInteractionTest, HoursModeMovesStopAtTheWorkingWindowsBegin)
{
    Views.SetMinUnit(1);
    Views.RebuildPositionRows();
    TEntryData* bar = AddTask(Origin + 2 + 8.0 / 24, 1, 0);
    ASSERT_DOUBLE_EQ(Views.EntryStart(bar), Origin + 2 + 8.0 / 24);
    const QRect r = Views.EntryRect(bar, Views.FirstRow(), Views.ChartOrigin(), Views.GetChartEndDate(),
                                    Views.RowHeight(0), ChartWidth, false);
    const QPoint press(r.center().x(), RowY(0));
    Hover(press);
    ASSERT_EQ(Views.DragEntry(), bar);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    // Three pixels of a 30-pixel day are 144 minutes: 8:00 would become 5:36.
    Hover(press - QPoint(3, 0));
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, press - QPoint(3, 0));
    // 5:36 lies before the window, so the start stops at 7:00 on the same day and does not go back
    // to the day before.
    EXPECT_NEAR(Views.EntryStart(bar), Origin + 2 + 7.0 / 24, 1e-6);
}

// In hours mode a task dragged straight down onto a resource that starts
// work later takes a start inside that resource's working window, though its
// date stays the same.
TEST_F(ChartInteractionTest, HoursModeMoveToAnotherRowOnlyFitsTheNewRowsWorkingWindow)
{
    Views.SetMinUnit(1);
    TStringList& positions = Views.GetColumnItems(tbTable, Views.ColumnOfRole(tbTable, TColumnRole::Position));
    ASSERT_GE(positions.Count(), 2);
    // The second resource works a late shift, 14:00 to 22:00, without breaks.
    TWeekWorkTimes late = DefaultWorkTimes();
    // Days without work keep their settings; the others get new times, and their minutes have to
    // agree with them: 14:00 to 22:00 without a break is 480.
    for (TDayWorkTime& day : late) {
        if (!day.Enabled)
            continue;
        day.StartTime = 14.0 / 24;
        day.EndTime = 22.0 / 24;
        day.Minutes = 480;
        day.BreakStart = {};
        day.BreakMinutes = {};
    }
    TCommaText record = TCommaText::Create();
    record.Add(positions[1]);
    // The work times are the second part of the resource's own record, after its name; the record
    // then replaces row 1 of the column's list. The rows are rebuilt afterwards so that they use
    // the new times.
    record.SetSubItem(0, 1, StoreWorkTimes(late));
    positions.SetStrings(1, record.GetItem(0));
    Views.TabControl1Change(nullptr);
    Views.RebuildPositionRows();
    Views.UpdateScrollBars(3);

    TEntryData* bar = AddTask(Origin + 2 + 8.0 / 24, 1, 0);
    const QRect r = Views.EntryRect(bar, Views.FirstRow(), Views.ChartOrigin(), Views.GetChartEndDate(),
                                    Views.RowHeight(0), ChartWidth, false);
    const QPoint press(r.left() + 2, RowY(0));
    Hover(press);
    ASSERT_EQ(Views.DragEntry(), bar);
    QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, press);
    const QPoint below(press.x(), RowY(1));
    // The pointer keeps its x, so the move carries no change of date, and a new start can come
    // from the change of row alone.
    Drag(below, Qt::LeftButton, Qt::NoModifier);
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(Views.EntryRow(bar), 1);
    EXPECT_NEAR(Views.EntryStart(bar), Origin + 2 + 14.0 / 24, 1e-6) << "8:00 is before the late shift";
}

TEST_F(ChartInteractionTest, TheHintShowsCellTextsAsPlainText)
{
    TEntryData* bar = AddTask(Origin + 2, 2, 0);
    Views.SetRoleCellText(bar, TColumnRole::TextCenterMiddle, QStringLiteral("<b>bold</b>"));
    const QPoint at(X(Origin + 2) + 10, RowY(0));
    Hover(at);
    // Sending the tooltip event by hand spares the wait for the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, Chart()->mapToGlobal(at));
    QApplication::sendEvent(Chart(), &help);
    const QString shown = HintWindow::Text();
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>bold</b>"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1Char('\r')));
    // The hint's text is reached through static calls, so it is taken down here and not left for
    // the next test.
    HintWindow::HideText();
}

TEST_F(ChartInteractionTest, TheOverviewSplitterSnapsToWholeStripRows)
{
    const int rows = Views.GetShownPositionCount();
    const int caption = Views.SmallTimeChartCaption()->height();
    struct Case
    {
        int asked;
        int rowHeight;
    };
    // The height asked for is cut to whole rows: one pixel over five rows still gives 5. It is
    // kept between 1 and 8 pixels a row, so 40 becomes 8, and a strip with no room for rows still
    // gets 1.
    const Case cases[] = {{caption + rows * 5 + 1, 5}, {caption + rows * 40, 8}, {caption, 1}, {0, 1}};
    for (const Case& c : cases) {
        int size = c.asked;
        // The size goes in as the user's wish and comes back as the height the strip will take.
        Views.Splitter3CanResize(size);
        EXPECT_EQ(Views.SmallTimeChartRowHeight(), c.rowHeight) << c.asked;
        EXPECT_EQ(size, caption + rows * c.rowHeight) << c.asked;
    }
}

TEST_F(ChartInteractionTest, ClicksWithAndWithoutCtrlOnBarsAndOnEmptyChart)
{
    TEntryData* a = AddTask(Origin + 2, 2, 0);
    TEntryData* b = AddTask(Origin + 6, 2, 0);
    const QPoint onA(X(Origin + 2) + 10, RowY(0));
    const QPoint onB(X(Origin + 6) + 10, RowY(0));
    const QPoint empty(X(Origin + 12), RowY(0));
    // Moves first, so that the press acts on what lies at this point and not on what the last
    // hover found.
    const auto click = [&](const QPoint& p, Qt::KeyboardModifiers keys) {
        Hover(p);
        QTest::mousePress(Chart(), Qt::LeftButton, keys, p);
        QTest::mouseRelease(Chart(), Qt::LeftButton, keys, p);
    };
    click(onA, Qt::NoModifier);
    click(onB, Qt::ControlModifier);
    EXPECT_TRUE(Views.IsEntrySelected(a) && Views.IsEntrySelected(b));
    // With two selected, no edge offers resizing.
    const QRect r = Views.EntryRect(b, Views.FirstRow(), Views.ChartOrigin(), Views.GetChartEndDate(),
                                    Views.RowHeight(0), ChartWidth, false);
    // The same spot offers resizing when a single bar is selected; a resize sets the length of one
    // bar, so here the pointer shows the shape for moving.
    Hover(QPoint(r.x() + r.width() - 1, RowY(0)));
    EXPECT_EQ(Views.ChartPointer(), TMainFormViews::TPointerShape::Open);
    click(onB, Qt::ControlModifier);
    EXPECT_TRUE(Views.IsEntrySelected(a));
    EXPECT_FALSE(Views.IsEntrySelected(b)) << "Ctrl+click unselects a selected bar";
    click(empty, Qt::ControlModifier);
    EXPECT_TRUE(Views.IsEntrySelected(a)) << "Ctrl+click on empty chart does nothing";
    EXPECT_EQ(Views.GetEntryCount(tbTable), 2);
    // Should the plain click open the dialog after all, it would be cancelled, and the selection
    // alone is tested.
    Views.Answer = std::nullopt;
    click(empty, Qt::NoModifier);
    EXPECT_FALSE(Views.IsEntrySelected(a)) << "a plain click on empty chart clears the selection";
}
