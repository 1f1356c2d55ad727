// A bar dragged on the main window's time chart while the chart scrolls:
// the chart brings the dragged bar to its centre when the autoscroll option
// is checked, a scroll the user asks for carries the bar along under the
// pointer, and the next move of the pointer goes on from where the bar
// stands, without a jump. The dropped bar holds the dates it is drawn at.
#include "AnsweredForm.h"
#include "SmallPlan.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "components/ExCtrls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using orvtest::RunLoopUntil;

namespace {

constexpr int Resources = 30;
// The task dragged in most tests: resource 12, ten weeks into the plan.
constexpr int MiddleRow = 12;
constexpr int MiddleDay = 70;

class ChartDragScrollTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    std::unique_ptr<orvapp::TAnsweredForm> Form;
    TEntryData* First = nullptr;  // row 0, the plan's first day
    TEntryData* Middle = nullptr; // row 12
    TEntryData* Last = nullptr;   // the last row, the plan's last days

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        QStringList names;
        for (int k = 0; k < Resources; ++k)
            names.append(QStringLiteral("Machine %1").arg(k + 1));
        const QString file = Folder.filePath(QStringLiteral("drag.orv"));
        orvapp::WriteSmallPlan(file,
                               {{0, 0, 3, QString(), QStringLiteral("first")},
                                {MiddleRow, MiddleDay, 3, QString(), QStringLiteral("middle")},
                                {Resources - 1, 160, 3, QString(), QStringLiteral("last")}},
                               {}, names);
        Form = std::make_unique<orvapp::TAnsweredForm>();
        Form->resize(1200, 760);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), orvtest::HangCeiling));
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get(), orvtest::HangCeiling));
        ASSERT_TRUE(orvapp::OpenSmallPlan(*Form, file));
        const int comment = Form->ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
        Form->ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            const QString text = Form->GetCellText(entry, comment);
            (text == QStringLiteral("first") ? First : text == QStringLiteral("middle") ? Middle : Last) = entry;
        });
        ASSERT_TRUE(First && Middle && Last);
        // Days wide enough to grab a bar by one of them.
        Form->SetColumnWidth(24);
        Settle();
        ASSERT_EQ(Form->GetShownPositionCount(), Resources);
        ASSERT_GT(int64_t(Form->RowHeight(0)) * Resources, Chart()->height() * 2) << "rows to scroll through";
    }

    void TearDown() override
    {
        if (Form) {
            Form->SetModified(false);
            Form->close();
        }
    }

    QWidget* Chart() const { return Form->TimeChart(); }
    int Day() const { return Form->GetDayWidth(); }
    int Row() const { return Form->RowHeight(0); }
    QRect Bar(TEntryData* entry) const
    {
        return Form->EntryRect(entry, Form->FirstRow(), Form->ChartOrigin(), Form->GetChartEndDate(), Row(),
                               Form->TimeChartWidth(), false);
    }
    void SetAutoscroll(bool on)
    {
        QAction* item = Form->ViewItem(QStringLiteral("autoscroll"));
        ASSERT_NE(item, nullptr);
        if (item->isChecked() != on)
            item->trigger();
        ASSERT_EQ(Form->AutoScrollWhileMoving(), on);
    }
    // The chart as the test wants it before the gesture: standing still.
    void ShowChartAt(double origin, int firstRow)
    {
        Form->ScrollTimeChartToDate(origin);
        Form->ScrollTimeChartToRow(firstRow);
        Settle();
    }
    void Settle()
    {
        ASSERT_TRUE(RunLoopUntil([&] { return orvtest::IdleWorkDone(*Form); }, orvtest::HangCeiling));
    }
    void Move(const QPoint& p, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent move(QEvent::MouseMove, p, Chart()->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(Chart(), &move);
    }
    void Wheel(bool down)
    {
        const QPoint at = Form->DragPos();
        QWheelEvent wheel(at, Chart()->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::LeftButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Chart(), &wheel);
    }
    // Presses the bar `into` pixels from its left edge, at half its height.
    QPoint Grab(TEntryData* entry, int into = 6)
    {
        const QRect r = Bar(entry);
        const QPoint grip(r.left() + into, r.center().y());
        EXPECT_TRUE(Chart()->rect().contains(grip)) << grip.x() << "," << grip.y();
        Move(grip, Qt::NoButton);
        QTest::mousePress(Chart(), Qt::LeftButton, Qt::NoModifier, grip);
        EXPECT_EQ(Form->DragMode(), 3);
        EXPECT_EQ(Form->DragEntry(), entry);
        return grip;
    }
    // Where the pointer stands on the bar: the same offset as long as the bar rides with it.
    QPoint GripOn(TEntryData* entry, const QPoint& pointer) const { return pointer - Bar(entry).topLeft(); }
    void Undo() { QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier); }
};

} // namespace

// With autoscroll checked, the chart brings the dragged bar's centre to its
// own, on both axes; the bar keeps the dates the pointer gave it and the
// next move goes on from where it stands.
TEST_F(ChartDragScrollTest, TheChartBringsTheDraggedBarToItsCentreAndTheNextMoveGoesOnFromThere)
{
    SetAutoscroll(true);
    const double start = Form->EntryStart(Middle);
    // The bar near the chart's top left corner.
    ShowChartAt(start - 15, MiddleRow * Row() - Row());
    const double originBefore = Form->ChartOrigin();
    const QPoint grip = Grab(Middle);
    Move(grip + QPoint(2 * Day(), 0));
    ASSERT_DOUBLE_EQ(Form->EntryStart(Middle), start + 2);
    Settle();

    // Two days moved, and the chart slid on: the bar stands at its centre.
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start + 2) << "the slide changes no date";
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow);
    EXPECT_NE(Form->ChartOrigin(), originBefore);
    const QRect centred = Bar(Middle);
    EXPECT_LE(std::abs(centred.center().x() - Form->TimeChartWidth() / 2), Day());
    EXPECT_LE(std::abs(centred.center().y() - Chart()->height() / 2), Row() / 2 + 1);
    EXPECT_EQ(Form->DragMode(), 3);

    // One day further from where the pointer stands: one day later, same row.
    const QPoint further = grip + QPoint(3 * Day(), 0);
    Move(further);
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start + 3);
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow);
    Settle();
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, further);
    Settle();
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start + 3);
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow);
    // Dropped where it is drawn: its date under the bar's left edge.
    const QRect dropped = Bar(Middle);
    EXPECT_DOUBLE_EQ(Form->XToChartDate(dropped.left()), start + 3);
    orvtest::SaveImage(Form->grab().toImage(), QStringLiteral("chart-drag-centred.png"));

    // One step takes the whole gesture back.
    Undo();
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start);
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow);
    EXPECT_FALSE(Form->UndoRedo().CanUndo());
}

// With autoscroll unchecked the wheel and the scroll bar still scroll the
// chart during a drag: the bar rides along under the pointer, at the same
// offset, to the row and the days that now lie there.
TEST_F(ChartDragScrollTest, AScrollForTheUserCarriesTheBarAlongUnderThePointer)
{
    SetAutoscroll(false);
    const double start = Form->EntryStart(Middle);
    ShowChartAt(start - 15, MiddleRow * Row() - 2 * Row());
    const QPoint grip = Grab(Middle);
    const QPoint pointer = grip + QPoint(Day(), 0);
    Move(pointer);
    Settle();
    ASSERT_DOUBLE_EQ(Form->EntryStart(Middle), start + 1);
    const QPoint offset = GripOn(Middle, pointer);
    const double origin = Form->ChartOrigin();
    const int firstRow = Form->FirstRow();

    // Three notches down, each scrolled to its end: three rows.
    for (int notch = 0; notch < 3; ++notch) {
        Wheel(true);
        Settle();
    }
    EXPECT_EQ(Form->FirstRow(), firstRow + 3 * Row());
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow + 3);
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start + 1);
    EXPECT_EQ(GripOn(Middle, pointer), offset);

    // Four days on the horizontal scroll bar.
    QScrollBar* days = Form->TimeChartScrollBarBox()->ScrollBar(0);
    ASSERT_NE(days, nullptr);
    for (int step = 0; step < 4; ++step)
        days->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Settle();
    EXPECT_DOUBLE_EQ(Form->ChartOrigin(), origin + 4);
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start + 5);
    EXPECT_EQ(GripOn(Middle, pointer), offset);

    // The next move goes on from there: a row up and a day on.
    const QPoint next = pointer + QPoint(Day(), -Row());
    Move(next);
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start + 6);
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow + 2);
    EXPECT_EQ(GripOn(Middle, next), offset);
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, next);
    Settle();
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start + 6);
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow + 2);
    EXPECT_DOUBLE_EQ(Form->XToChartDate(Bar(Middle).left()), start + 6);
    orvtest::SaveImage(Form->grab().toImage(), QStringLiteral("chart-drag-carried.png"));

    Undo();
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start);
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow);
    EXPECT_FALSE(Form->UndoRedo().CanUndo());
}

// Autoscroll unchecked: the chart stays where it is while the bar moves.
TEST_F(ChartDragScrollTest, WithAutoscrollUncheckedTheChartStays)
{
    SetAutoscroll(false);
    const double start = Form->EntryStart(Middle);
    ShowChartAt(start - 15, MiddleRow * Row() - Row());
    const double origin = Form->ChartOrigin();
    const int firstRow = Form->FirstRow();
    const QPoint grip = Grab(Middle);
    const QPoint offset = GripOn(Middle, grip);
    const QPoint pointer = grip + QPoint(3 * Day(), Row());
    Move(pointer);
    Settle();
    EXPECT_DOUBLE_EQ(Form->ChartOrigin(), origin);
    EXPECT_EQ(Form->FirstRow(), firstRow);
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start + 3);
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow + 1);
    EXPECT_EQ(GripOn(Middle, pointer), offset);
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, pointer);
}

// Where the chart cannot go further (the plan's first day and top row, its
// last day and bottom row) it cannot bring the bar to its centre. At the
// start, the range keeps its margin before the plan's first bar, so the
// chart's left edge follows the bar day by day; the bar keeps the dates the
// pointer gives it (carried along, it would move the range again, and so
// on), and the next move goes on from where it stands. The same holds at
// the end, where the range keeps its margin after the last bar.
TEST_F(ChartDragScrollTest, AtTheRangeLimitsTheChartStopsAndTheBarKeepsThePointersDates)
{
    SetAutoscroll(true);
    struct Case
    {
        const char* what;
        TEntryData* entry;
        bool atEnd;
        int days; // per move
    };
    const Case cases[] = {
        {"first day, top row", First, false, 1},
        {"last day, bottom row", Last, true, -1},
    };
    for (const Case& c : cases) {
        // Both clamp to the farthest the chart can go.
        ShowChartAt(c.atEnd ? Form->LastDate() : Form->FirstDate(), c.atEnd ? 1 << 30 : 0);
        const double origin = Form->ChartOrigin();
        const int firstRow = Form->FirstRow();
        const double start = Form->EntryStart(c.entry);
        const int row = Form->EntryRow(c.entry);
        const QPoint grip = Grab(c.entry, Bar(c.entry).width() / 2);
        const QPoint offset = GripOn(c.entry, grip);
        QPoint pointer = grip;
        for (int move = 1; move <= 2; ++move) {
            pointer += QPoint(c.days * Day(), 0);
            Move(pointer);
            Settle();
            // The chart stays at the limit, which moves no further than the bar did.
            const double limit =
                c.atEnd ? Form->LastDate() - (Form->GetChartEndDate() - Form->ChartOrigin()) : Form->FirstDate();
            EXPECT_DOUBLE_EQ(Form->ChartOrigin(), limit) << c.what << ", move " << move;
            const double shift = Form->ChartOrigin() - origin;
            EXPECT_LE(std::abs(shift), move) << c.what << ", move " << move;
            EXPECT_EQ(Form->FirstRow(), firstRow) << c.what;
            EXPECT_DOUBLE_EQ(Form->EntryStart(c.entry), start + move * c.days) << c.what << ", move " << move;
            EXPECT_EQ(Form->EntryRow(c.entry), row) << c.what;
            EXPECT_EQ(GripOn(c.entry, pointer), offset + QPoint(int(shift) * Day(), 0)) << c.what << ", move " << move;
        }
        QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, pointer);
        Settle();
        EXPECT_DOUBLE_EQ(Form->EntryStart(c.entry), start + 2 * c.days) << c.what;
        EXPECT_DOUBLE_EQ(Form->XToChartDate(Bar(c.entry).left()), start + 2 * c.days) << c.what;
    }
}

// Escape has no meaning in a bar drag: after the chart has slid to the bar,
// the drag goes on without a jump, and one Undo takes all of it back.
TEST_F(ChartDragScrollTest, EscapeDuringAScrolledDragLeavesTheGestureWholeAndOneUndoTakesItBack)
{
    SetAutoscroll(true);
    const double start = Form->EntryStart(Middle);
    ShowChartAt(start - 15, MiddleRow * Row() - Row());
    const QPoint grip = Grab(Middle);
    Move(grip + QPoint(2 * Day(), Row()));
    Settle();
    ASSERT_DOUBLE_EQ(Form->EntryStart(Middle), start + 2);
    ASSERT_EQ(Form->EntryRow(Middle), MiddleRow + 1);
    QTest::keyClick(Chart(), Qt::Key_Escape);
    EXPECT_EQ(Form->DragMode(), 3);
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start + 2);
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow + 1);
    const QPoint last = grip + QPoint(Day(), Row());
    Move(last);
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start + 1);
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow + 1);
    QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::NoModifier, last);
    Settle();
    Undo();
    EXPECT_DOUBLE_EQ(Form->EntryStart(Middle), start);
    EXPECT_EQ(Form->EntryRow(Middle), MiddleRow);
    EXPECT_FALSE(Form->UndoRedo().CanUndo());
}
