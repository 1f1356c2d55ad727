/*
 * Checks the colour legends above the tables: finding the item under the mouse, giving its state
 * to the selected tasks, recolouring it through the picker, and the hints. An item is found by
 * dividing the legend's width into equal slots, and painting is what fits that width, so several
 * tests grab the legend before they click on it. The fixture gives the task legend three colours
 * and leaves the other one empty, then clears undo list and modified flag so that later changes
 * can be told apart.
 */
#include "../common/TestSupport.h"
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"

#include "platform/HintShadow.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

using namespace orvview;

class LegendsTest : public ::testing::Test
{
protected:
    TTestViews Views;
    std::vector<TEntryData*> Tasks;

    void SetUp() override
    {
        Views.ActionNewExecute(nullptr);
        Views.ColorsTasks() = {0x00C000, 0x0080FF, 0xC00000};
        Views.ColorsAbsent().clear();
        Views.resize(500, 300);
        Views.show();
        for (int i = 0; i < 3; ++i)
            Tasks.push_back(Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 2 + i), 480, i));
        // Adding the tasks must not count: tests below expect an empty undo list or an unmodified
        // document after a click that does nothing.
        Views.UndoRedo().Clear();
        Views.SetModified(false);
        for (TCanvasPanel* panel : {Views.ItemColorPanel(), Views.HolidayColorPanel()})
            panel->show();
    }
    QString State(TEntryData* entry) { return Views.GetRoleCellText(entry, TColumnRole::Color); }
    // The caption of the i-th state, in the form State returns for a task, so that the two can be
    // compared directly.
    QString StateItem(int i)
    {
        return TCommaText::CreateFromStrings(
                   Views.GetColumnItems(tbTable, Views.ColumnOfRole(tbTable, TColumnRole::Color)))
            .GetSubSubItem(i, 0, 0);
    }
};

TEST_F(LegendsTest, ACellIsFoundOnlyWithinTheItemsAndOutsideTheGaps)
{
    // The slot is the width divided by the count, rounded down. For 60 pixels and 3 items it is
    // 20: x 45 gives item 2, 5 pixels into its slot, while 59 is 19 pixels in and hits the gap.
    // For 185 pixels it is 61: x 127 gives item 2, but 184 / 61 is 3, one past the last item.
    struct Case
    {
        TWhichTable Table;
        int X, Width, Want;
    } cases[] = {
        {tbTable, 14, 60, 0},   // in the first cell
        {tbTable, 16, 60, -1},  // in its gap
        {tbTable, 45, 60, 2},   // the last cell
        {tbTable, 59, 60, -1},  // the last gap
        {tbTable, 127, 185, 2}, // a legend not yet fitted: slot 61
        {tbTable, 184, 185, -1}, // x div s reaches the count
        {tbExclude, 5, 131, -1}, // no items: nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(Views.LegendItemAt(c.Table, c.X, c.Width), c.Want) << c.X << " of " << c.Width;
    EXPECT_EQ(Views.ColorPanelHint(tbTable, 14).isEmpty(), false);
    EXPECT_TRUE(Views.ColorPanelHint(tbTable, 50).isEmpty()); // the gap of a 185-pixel legend
}

TEST_F(LegendsTest, AClickOnTheLastItemGivesItToTheSelectionAsOneUndoStep)
{
    TCanvasPanel* legend = Views.ItemColorPanel();
    // The grab paints the legend and so shrinks it to 3 slots of 20. At 185 pixels, x 45 would
    // still lie in the first slot and the click below would miss the last item.
    const QImage image = legend->grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("legend_tasks.png"));
    ASSERT_EQ(legend->width(), 60);
    EXPECT_EQ(PixelColor(image, 45, 8), 0xC00000);
    EXPECT_EQ(PixelColor(image, 7, 8), 0x00C000);
    EXPECT_NE(PixelColor(image, 17, 8), 0x00C000); // the gap

    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    tree->SetSelected(Tasks[0]->Node(), true);
    tree->SetSelected(Tasks[1]->Node(), true);
    const QString before = State(Tasks[0]);
    QTest::mouseClick(legend, Qt::LeftButton, {}, QPoint(45, 8));
    EXPECT_EQ(State(Tasks[0]), StateItem(2));
    EXPECT_EQ(State(Tasks[1]), StateItem(2));
    EXPECT_EQ(State(Tasks[2]), before);
    // A single undo has to restore both tasks.
    Views.UndoRedo().Undo();
    EXPECT_EQ(State(Tasks[0]), before);
    EXPECT_EQ(State(Tasks[1]), before);
}

TEST_F(LegendsTest, AClickBeyondTheLastCellOfAnUnfittedLegendDoesNothing)
{
    TCanvasPanel* legend = Views.ItemColorPanel();
    // No grab here, since painting would fit the width and take away the space behind the last
    // cell. The click at 184 gives slot 3 while the items end at 2.
    legend->setGeometry(0, 0, 185, 17); // as laid out, before its first paint
    Views.TreeOfTable(tbTable)->SetSelected(Tasks[0]->Node(), true);
    const QString before = State(Tasks[0]);
    QTest::mouseClick(legend, Qt::LeftButton, {}, QPoint(184, 8));
    EXPECT_EQ(State(Tasks[0]), before);
    EXPECT_EQ(Views.UndoRedo().UndoList().size(), 0u);
}

TEST_F(LegendsTest, AnEmptyLegendPaintsAndIgnoresClicks)
{
    Views.SetActiveTable(tbExclude);
    TCanvasPanel* legend = Views.HolidayColorPanel();
    const QImage image = legend->grab().toImage();
    // The corner pixel serves as background: no ink means that nothing in the picture differs from
    // it.
    EXPECT_TRUE(orvtest::InkBounds(image, image.pixel(0, 0)).isEmpty());
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
        QTest::mouseClick(legend, button, {}, QPoint(5, 8));
    EXPECT_FALSE(Views.ColorPicker()->isVisible());
    EXPECT_FALSE(Views.Modified());
}

TEST_F(LegendsTest, ARightClickRecoloursTheItemThroughThePicker)
{
    TCanvasPanel* legend = Views.ItemColorPanel();
    legend->grab();
    bool picked = false;
    // Queued before the click, because the picker is served while the click is still being
    // handled: picked has to be true as soon as mouseClick returns. A failed assert leaves just
    // the lambda, and the flag then stays false.
    QTimer::singleShot(0, Views.ColorPicker(), [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Views.ColorPicker()->isVisible(); }, orvtest::HangCeiling));
        EXPECT_EQ(Views.ColorPicker()->SelectedColor(), 0x0080FF);
        const QPoint cell = Views.ColorPicker()->CellRect(13).center();
        QTest::mouseClick(Views.ColorPicker(), Qt::LeftButton, {}, cell);
        picked = true;
    });
    // 25 / 20 is slot 1, the colour the picker must open with.
    QTest::mouseClick(legend, Qt::RightButton, {}, QPoint(25, 8));
    EXPECT_TRUE(picked);
    EXPECT_EQ(Views.ColorsTasks()[1], 0xFF0000);
    EXPECT_TRUE(Views.Modified());
}

TEST_F(LegendsTest, ARecolouredStateRepaintsItsBarsOnTheChartAtOnce)
{
    // Room for the three rows; the bars clear of the resource captions at the left.
    Views.resize(900, 600);
    QApplication::processEvents();
    Views.TimeChart()->setFixedSize(600, 240);
    QApplication::processEvents();
    const double origin = Day(2026, 2, 24);
    Views.SetColumnWidth(30);
    Views.SetChartRange(origin - 14, origin + 60, origin);
    // Every task in the second state.
    for (TEntryData* task : Tasks)
        Views.SetRolePulldownItem(task, TColumnRole::Color, 1);
    Views.UpdateDateRange();
    // A scroll still animating from the set-up would move the bars between
    // the two pictures: the jump comes once it has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Views.SliderTimer().isActive(); }, orvtest::HangCeiling));
    Views.ScrollTimeChartToDate(origin);
    // The state changes above are edits too. Only the recolouring may set the flag checked at the
    // end.
    Views.SetModified(false);
    std::vector<QPoint> inBars;
    for (TEntryData* task : Tasks) {
        ASSERT_TRUE(Views.IsEntryValid(task));
        // The sample point is 4 pixels in from the bar's right end and 3 below its top. The
        // asserts on width and bottom keep it inside both the bar and the picture.
        const QRect bar = Views.EntryRect(task, Views.FirstRow(), Views.ChartOrigin(), Views.GetChartEndDate(),
                                          Views.RowHeight(0), Views.TimeChartWidth(), false);
        ASSERT_GT(bar.width(), 8);
        ASSERT_LT(bar.bottom(), Views.TimeChart()->height());
        inBars.push_back(QPoint(bar.right() - 4, bar.top() + 3));
    }
    const QImage before = Views.TimeChart()->grab().toImage();
    orvtest::SaveImage(before, QStringLiteral("legend-recolour-before.png"));
    // The old colour must really be there first, or the second picture would prove nothing. The
    // same points are read again later, so the chart must not move in between.
    for (const QPoint& p : inBars)
        ASSERT_EQ(PixelColor(before, p.x(), p.y()), 0x0080FF) << p.x() << "," << p.y();

    TCanvasPanel* legend = Views.ItemColorPanel();
    legend->grab();
    QTimer::singleShot(0, Views.ColorPicker(), [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Views.ColorPicker()->isVisible(); }, orvtest::HangCeiling));
        QTest::mouseClick(Views.ColorPicker(), Qt::LeftButton, {}, Views.ColorPicker()->CellRect(13).center());
    });
    QTest::mouseClick(legend, Qt::RightButton, {}, QPoint(25, 8));
    ASSERT_EQ(Views.ColorsTasks()[1], 0xFF0000);

    // No other edit, no idle work: the next paint shows the new colour.
    const QImage after = Views.TimeChart()->grab().toImage();
    orvtest::SaveImage(after, QStringLiteral("legend-recolour-after.png"));
    for (const QPoint& p : inBars)
        EXPECT_EQ(PixelColor(after, p.x(), p.y()), 0xFF0000) << p.x() << "," << p.y();
    EXPECT_TRUE(Views.Modified());
}

TEST_F(LegendsTest, TheHintShowsAStateNamedLikeMarkupAsTyped)
{
    const int column = Views.ColumnOfRole(tbTable, TColumnRole::Color);
    Views.GetColumnItems(tbTable, column).SetStrings(0, QStringLiteral("<b>x</b>"));
    ASSERT_EQ(StateItem(0), QStringLiteral("<b>x</b>"));
    TCanvasPanel* legend = Views.ItemColorPanel();
    legend->grab();
    // Two moves, so that the pointer arrives on the first item from somewhere else.
    QTest::mouseMove(legend, QPoint(20, 8));
    QTest::mouseMove(legend, QPoint(7, 8));
    ASSERT_TRUE(QTest::qWaitFor([] { return orvtest::VisibleToolTip() != nullptr; }, orvtest::HangCeiling));
    QWidget* tip = orvtest::VisibleToolTip();
    orvtest::SaveImage(tip->grab().toImage(), QStringLiteral("legend-hint-markup.png"));
    // The hint is as wide as the characters typed, tags included.
    const QString typed = QStringLiteral("Table Tasks: <b>x</b>");
    // If the tags were taken as markup, their characters would not be drawn and the ink would fall
    // short. A tenth is allowed for differences in drawing: 200 expected pixels pass from 180.
    EXPECT_GE(orvtest::TextInkPixels(tip), orvtest::TextInkPixels(typed, tip->font()) * 9 / 10);
    // The panel's own hint (shown when the mouse rests) is the same text.
    EXPECT_TRUE(legend->toolTip().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    // Takes the hint down, so that a later search for a visible tool tip does not find it.
    HintWindow::HideText();
}

TEST_F(LegendsTest, StatusCountsNameTotalGroupAndFiltered)
{
    // Hiding a task lowers just the last count: total and group stay at 3, filtered drops to 2.
    Views.SetEntryHidden(Tasks[2], true);
    Views.UpdateStatusCounts();
    ASSERT_EQ(Views.StatusCounts().size(), 3);
    EXPECT_TRUE(Views.StatusCounts()[0].endsWith(QStringLiteral("3")));
    EXPECT_TRUE(Views.StatusCounts()[1].endsWith(QStringLiteral("3")));
    EXPECT_TRUE(Views.StatusCounts()[2].endsWith(QStringLiteral("2")));
}

} // namespace

TEST_F(LegendsTest, ManyItemsInANarrowToolBarAreCutToItsWidth)
{
    Views.ColorsAbsent().assign(30, 0x40A0FF);
    TCanvasPanel* legend = Views.HolidayColorPanel();
    QWidget* bar = legend->parentWidget();
    ASSERT_NE(bar, nullptr);
    legend->grab(); // paints, which fits the legend
    // At the full slot of 20, thirty items need 600 pixels. The bar has to be narrower than that,
    // or nothing would be cut.
    ASSERT_LT(bar->width(), 30 * 20 + legend->x());
    EXPECT_EQ(legend->x() + legend->width(), bar->width());
    // The slots shrink: the last item is still found, inside the legend.
    const int slot = legend->width() / 30;
    EXPECT_EQ(Views.LegendItemAt(tbExclude, 29 * slot + 1, legend->width()), 29);
}
