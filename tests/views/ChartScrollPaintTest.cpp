// What scrolling the chart costs: the row captions are measured once for a
// font and a set of rows, not once per row and scroll step; a paint looks
// only at the bars of the rows it paints; and the caption boxes follow a
// change of the font or of the resources.
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"
#include "common/PaintCounter.h"

#include "common/TestSupport.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvview;

namespace {

constexpr int ChartWidth = 900;
constexpr int ChartHeight = 400;
constexpr int Rows = 60;
constexpr int BarsPerRow = 5;

QString MachineName(int row)
{
    return QStringLiteral("Machine %1").arg(row + 1);
}

// A shown window with Rows machines, BarsPerRow two-day bars on each, the
// chart at the plan's start, in the chart font of `fontSize` points.
void BuildPlan(TTestViews& views, const QString& firstName, int fontSize = 10)
{
    const double first = Day(2026, 3, 2);
    views.ActionNewExecute(nullptr);
    views.SetFontSize(fontSize);
    views.SetColumnWidth(20);
    views.ColorsTasks() = {0x00C000, 0xFF8000, 0x00FFFF};
    TStringList& items = views.GetColumnItems(tbTable, views.ColumnOfRole(tbTable, TColumnRole::Position));
    items.Clear();
    for (int row = 0; row < Rows; ++row)
        items.Add(QStringLiteral("\"\"\"%1\"\"\"").arg(row == 0 ? firstName : MachineName(row)));
    views.ResetPositionWorkTimes();
    views.TabControl1Change(nullptr);
    // Room for the overview, its splitter, the header and the tables below
    // the chart, so that the whole chart shows.
    views.resize(ChartWidth, ChartHeight + 500);
    views.show();
    QApplication::processEvents();
    views.TimeChart()->setFixedSize(ChartWidth, ChartHeight);
    QApplication::processEvents();
    views.SetChartRange(first - 14, first + 200, first);
    for (int row = 0; row < Rows; ++row)
        for (int k = 0; k < BarsPerRow; ++k)
            views.AddEntry(views.NextEntryId(), tbTable, eoQuiet, first + 1 + k * 40 + row % 3, 480 * 2, row);
    views.UpdateDateRange();
    views.DetectOverlaps();
    views.UpdateScrollBars(3);
    views.ScrollTimeChartToDate(first);
    QApplication::processEvents();
}

class ChartScrollPaintTest : public ::testing::Test
{
protected:
    TPinnedToday Pinned{Day(2026, 3, 11) + 0.4};
    TTestViews Views;

    void SetUp() override { BuildPlan(Views, MachineName(0)); }

    QScrollBar* HorizontalBar() const { return Views.TimeChartScrollBarBox()->ScrollBar(0); }
};

} // namespace

TEST_F(ChartScrollPaintTest, PagingTheScrollBarMeasuresTheCaptionsOnceAtMost)
{
    QScrollBar* bar = HorizontalBar();
    ASSERT_TRUE(bar && bar->isVisible());
    ASSERT_GT(bar->maximum(), bar->pageStep());
    const double origin = Views.ChartOrigin();
    const int measuredBefore = Views.CaptionMeasureCount();
    orvtest::TPaintCounter paints;
    Views.TimeChart()->installEventFilter(&paints);

    // A click in the groove right of the handle pages; the slider animates
    // the chart there and every step is painted.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() * 3 / 4, bar->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Views.SliderTimer().isActive(); }, orvtest::HangCeiling));
    QApplication::processEvents();
    Views.TimeChart()->removeEventFilter(&paints);

    EXPECT_GT(Views.ChartOrigin(), origin + 10);
    EXPECT_GE(paints.Paints, 3) << "the scroll is animated in steps, each painted";
    // Sixty rows, several steps: measuring per row and step would count hundreds.
    EXPECT_LE(Views.CaptionMeasureCount() - measuredBefore, 1);
}

TEST_F(ChartScrollPaintTest, APaintLooksOnlyAtTheBarsOfTheRowsItPaints)
{
    const int rowHeight = Views.RowHeight(0);
    // The set-up's scroll is animated: a jump while it runs would be taken
    // back by the animation, which heads for its own target.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Views.SliderTimer().isActive(); }, orvtest::HangCeiling));
    Views.ScrollTimeChartToRow(20 * rowHeight);
    ASSERT_EQ(Views.FirstRow(), 20 * rowHeight);
    Views.TimeChart()->repaint();
    // Rows 20 to 27 show in 400 pixels of 54-pixel rows.
    const int shownRows = ChartHeight / rowHeight + 1;
    EXPECT_GT(Views.EntriesLookedAt(), 0);
    EXPECT_LE(Views.EntriesLookedAt(), shownRows * BarsPerRow);

    // A repaint of one row's strip looks at that row's bars alone, and of
    // those only at the ones that meet the days shown.
    Views.TimeChart()->repaint(QRect(0, 3 * rowHeight + 5, ChartWidth, 10));
    const int row = Views.FirstRow() / rowHeight + 3;
    int meeting = 0;
    Views.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        meeting += Views.EntryRow(entry) == row && entry->Start() <= Views.GetChartEndDate() + 1 &&
                   Views.EntryEndDate(entry) >= Views.ChartOrigin() - 1;
    });
    EXPECT_GT(meeting, 0);
    EXPECT_LT(meeting, BarsPerRow);
    EXPECT_EQ(Views.EntriesLookedAt(), meeting);
}

// A bar moved a day and the chart painted, as a drag does it step by step:
// the moved bar's end is computed on the resources' rows, which are parsed
// from the resource items only when those changed, not on every move (with
// thousands of resources that parse was nearly all of a move's cost). A
// resource added in front moves every bar's row, and the next move sees it.
TEST_F(ChartScrollPaintTest, AMovedBarIsLaidOutWithoutParsingTheResourcesAgain)
{
    TEntryData* bar = Views.FindFirstEntryOfPosition(1);
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->PositionIndex(), 1);
    Views.TimeChart()->repaint();
    const int64_t builds = Views.ResourceLookupBuilds();
    const int64_t ends = Views.EndComputations();
    for (int move = 0; move < 4; ++move) {
        Views.SetEntryStart(bar, Views.EntryStart(bar) + (move % 2 ? -1 : 1));
        Views.TimeChart()->repaint();
    }
    EXPECT_GE(Views.EndComputations() - ends, 4) << "each move's end is computed anew";
    EXPECT_EQ(Views.ResourceLookupBuilds(), builds);

    TSetupValues values;
    TResourceSetup resources = *Views.SetupValuesFromDocument().Resources;
    resources.Rows.insert(resources.Rows.begin(), TSetupResourceRow{QStringLiteral("\"\"\"Machine 0\"\"\""), -1});
    values.Resources = resources;
    Views.ConfirmSetup(values);
    QApplication::processEvents();
    EXPECT_EQ(bar->PositionIndex(), 2);
    Views.SetEntryStart(bar, Views.EntryStart(bar) + 1);
    Views.TimeChart()->repaint();
    EXPECT_EQ(bar->PositionIndex(), 2);
    EXPECT_EQ(Views.EntryRow(bar), 2);
}

TEST_F(ChartScrollPaintTest, CaptionBoxesFollowTheFontAndTheResources)
{
    // The caption box as the chart's paint and scrolling take it, beside
    // the widest caption measured anew in the chart font.
    const auto widths = [&] {
        QImage scratch(1, 1, QImage::Format_RGB32);
        TCanvas canvas(&scratch);
        canvas.Font().SetName(Views.ChartFontName());
        canvas.Font().SetHeight(-Views.ChartFontSize(0, 0));
        const int box = Views.ResourceCaptionRect(canvas, 0, Views.RowHeight(0), ChartWidth, 0).width();
        QFont font(Views.ChartFontName());
        font.setPixelSize(Views.ChartFontSize(0, 0));
        const QFontMetrics metrics(font, &scratch);
        int widest = 0;
        for (int row = 0; row < Views.GroupPositions().Count(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(Views.GroupPositions().Caption(row)));
        return std::pair(box, std::min(ChartWidth / 6, 8 + widest));
    };
    const auto [box10, expected10] = widths();
    EXPECT_EQ(box10, expected10);

    // A larger font widens the boxes (the captions stay under the cap of a
    // sixth of the chart).
    Views.SetFontSize(14);
    QApplication::processEvents();
    orvtest::SaveImage(Views.TimeChart()->grab().toImage(), QStringLiteral("chart-scroll-caption-font-14.png"));
    const auto [box14, expected14] = widths();
    EXPECT_GT(expected14, expected10);
    EXPECT_EQ(box14, expected14);

    // A longer resource name widens them up to the cap.
    TSetupValues values;
    TResourceSetup resources = *Views.SetupValuesFromDocument().Resources;
    resources.Rows[0].ItemText.replace(MachineName(0), QStringLiteral("Machine with a longer caption"));
    values.Resources = resources;
    Views.ConfirmSetup(values);
    QApplication::processEvents();
    orvtest::SaveImage(Views.TimeChart()->grab().toImage(), QStringLiteral("chart-scroll-caption-renamed.png"));
    const auto [boxRenamed, expectedRenamed] = widths();
    EXPECT_GT(expectedRenamed, expected14);
    EXPECT_EQ(boxRenamed, expectedRenamed);
}

TEST(ChartRowsMeetingTest, RowsWhoseBandsMeetTheLines)
{
    struct Case
    {
        int top, bottom;
        int64_t row0Top;
        int rowHeight, rows;
        int first, last;
    };
    const Case cases[] = {
        {0, 99, 0, 50, 10, 0, 1},      // two whole rows
        {49, 50, 0, 50, 10, 0, 1},     // the last line of row 0, the first of row 1
        {50, 50, 0, 50, 10, 1, 1},     // one line
        {0, 99, -120, 50, 10, 2, 4},   // scrolled down by 120: rows 2 (from 100) to 4
        {-500, 20, 0, 50, 10, 0, 0},   // above the rows
        {0, 10000, 0, 50, 10, 0, 9},   // below them: the last row
        {600, 700, 0, 50, 10, 0, -1},  // none: below all rows
        {0, 99, 0, 0, 10, 0, -1},      // no row height
        {20, 10, 0, 50, 10, 0, -1},    // no lines
        {-(1 << 29), 1 << 29, 0, 54, 200, 0, 199},
    };
    for (const Case& c : cases) {
        const timechart::TRowSpan span = timechart::RowsMeeting(c.top, c.bottom, c.row0Top, c.rowHeight, c.rows);
        EXPECT_EQ(span.First, c.first) << c.top << ".." << c.bottom << " from " << c.row0Top;
        EXPECT_EQ(span.Last, c.last) << c.top << ".." << c.bottom << " from " << c.row0Top;
    }
}
