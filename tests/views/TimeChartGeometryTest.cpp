/*
 * Checks the arithmetic that turns dates and table rows into chart pixels and back, from row
 * heights and day widths to bars and empty windows. Row heights and day widths need only bare
 * views, while the rectangle tests use TChartWindow for a chart of known size. Each test builds
 * its own views, so no settings carry over between tests. Within a test the order matters: font,
 * column width and zoom come first, then the chart range, then the measuring. A new entry can be
 * measured only after UpdateDateRange has made it valid.
 */
#include "ViewsTestSupport.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>

using namespace orvview;

namespace {

// A window whose chart has a known size.
struct TChartWindow
{
    TTestViews views;
    explicit TChartWindow(int chartWidth = 900, int chartHeight = 300)
    {
        views.ActionNewExecute(nullptr);
        // The window is 200 pixels taller than the chart, which leaves room for what else it
        // shows.
        views.resize(chartWidth, chartHeight + 200);
        views.show();
        // Lets the pending show and layout events run before the chart gets its fixed size.
        QApplication::processEvents();
        views.TimeChart()->setFixedSize(chartWidth, chartHeight);
    }
};

} // namespace

TEST(TimeChartGeometryTest, RowHeightsFollowRowSetFontAndZoomAndAreMultiplesOfThree)
{
    struct Case
    {
        int fontSize;
        int zoom;
        TRowSet rowSet;
        int expected;
    };
    // The expected heights fit a base cut to its share of the rows and then raised to the next
    // higher multiple of 3. At 10 pt and 100 % the base is 52: all three rows give 54, two thirds
    // are 34 and give 36, one third is 17 and gives 18.
    const Case cases[] = {
        {10, 100, rsTopMiddleBottom, 54}, {10, 100, rsTopMiddle, 36}, {10, 100, rsTop, 18},
        {10, 200, rsTopMiddleBottom, 105}, // base 104
        {10, 25, rsTopMiddleBottom, 15},   // base 12: a multiple of 3 gets 3 more
        {8, 100, rsTop, 15},               // base 40, a third 13
    };
    TTestViews views;
    for (const Case& c : cases) {
        views.SetFontSize(c.fontSize);
        views.SetZoom(c.zoom);
        views.SetRowSet(c.rowSet);
        EXPECT_EQ(views.RowHeight(0), c.expected) << c.fontSize << " pt at " << c.zoom << " %, row set " << c.rowSet;
    }
    // The table above pins exact values; this sweep of 720 combinations checks only that the
    // height divides by three, down to 1 pt at 25 %.
    for (int size = 1; size <= 40; ++size) {
        for (const int zoom : {25, 50, 75, 100, 150, 200}) {
            views.SetFontSize(size);
            views.SetZoom(zoom);
            for (const TRowSet rowSet : {rsTopMiddleBottom, rsTopMiddle, rsTop}) {
                views.SetRowSet(rowSet);
                EXPECT_EQ(views.RowHeight(0) % 3, 0) << size << " " << zoom << " " << rowSet;
            }
        }
    }
    // The sweep ends at 40 pt, 200 % and rsTop, so the settings are put back before the base
    // height is read.
    views.SetFontSize(10);
    views.SetZoom(100);
    views.SetRowSet(rsTopMiddleBottom);
    EXPECT_EQ(views.BaseRowHeight(0), 52);
    // A zoom offset scales like a zoom: printing at 200 % more.
    EXPECT_EQ(views.BaseRowHeight(100), 104);
}

TEST(TimeChartGeometryTest, DayWidthsAtTheZooms)
{
    struct Case
    {
        int colWidth;
        int zoom;
        int expected;
    };
    // Fractions are cut off, so 30 at 25 % is 7.5 and gives 7. The width never falls below one
    // pixel here: 2 at 25 % is 0.5 and gives 1.
    const Case cases[] = {{8, 25, 2}, {8, 200, 16}, {30, 25, 7}, {30, 200, 60}, {2, 25, 1}, {1, 100, 1}};
    TTestViews views;
    for (const Case& c : cases) {
        views.SetColumnWidth(c.colWidth);
        views.SetZoom(c.zoom);
        EXPECT_EQ(views.GetDayWidth(), c.expected) << c.colWidth << " at " << c.zoom;
        // The argument is added to the current zoom, so 0 must give the same width as GetDayWidth.
        // Below, 100 on top of 100 % doubles 8 to 16.
        EXPECT_EQ(views.GetDayWidthAtZoom(0), c.expected);
    }
    views.SetColumnWidth(8);
    views.SetZoom(100);
    EXPECT_EQ(views.GetDayWidthAtZoom(100), 16);
    EXPECT_EQ(views.GetEdgeGrabWidth(), 2);
}

TEST(TimeChartGeometryTest, TaskBarsShrinkByAFifthOfTheirRowHalfEven)
{
    struct Case
    {
        int rowHeight;
        int shrink;
    };
    // The shrink applies at the top and at the bottom, a tenth of the row each time. Halves go to
    // the even number: 2.5 gives 2, 3.5 gives 4 and 1.5 gives 2, while 5.4 simply gives 5.
    const Case cases[] = {{25, 2}, {35, 4}, {54, 5}, {15, 2}};
    TChartWindow window;
    TTestViews& views = window.views;
    const double first = Day(2026, 3, 1);
    // Dates count only near the chart's range; the document starts around today.
    views.SetChartRange(first - 14, first + 60, first);
    TEntryData* entry = views.AddEntry(views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 3), 480 * 2, 1);
    ASSERT_NE(entry, nullptr);
    // The calendar writes the end, which makes a new entry valid.
    views.UpdateDateRange();
    // Set again so that the rectangles are measured against this range, whatever UpdateDateRange
    // has done to it.
    views.SetChartRange(first - 14, first + 60, first);
    ASSERT_TRUE(views.IsEntryValid(entry));
    for (const Case& c : cases) {
        // The last argument selects the full row height; with false the bar is shrunk. 900 pixels
        // for 30 days make 30 pixels a day.
        const QRect full = views.EntryRect(entry, 0, first, first + 30, c.rowHeight, 900, true);
        const QRect bar = views.EntryRect(entry, 0, first, first + 30, c.rowHeight, 900, false);
        EXPECT_EQ(full.top(), c.rowHeight) << "row 1";
        EXPECT_EQ(full.height(), c.rowHeight);
        EXPECT_EQ(bar.top(), full.top() + c.shrink) << c.rowHeight;
        // A row of 25 leaves a bar of 25 - 2 * 2 = 21 pixels.
        EXPECT_EQ(bar.height(), c.rowHeight - 2 * c.shrink) << c.rowHeight;
        // Days mode: the bar covers its last day whole, 30 pixels a day.
        EXPECT_EQ(bar.left(), 2 * 30);
        EXPECT_EQ(bar.width(), 2 * 30);
    }
    // Without a position the bar spans all rows and keeps its height.
    TEntryData* unassigned = views.AddEntry(views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 3), 480, -1);
    // The asterisk stands for no position, and the row asserted below confirms that it was read
    // that way.
    views.SetRoleCellText(unassigned, TColumnRole::Position, QStringLiteral("*"));
    views.UpdateDateRange();
    ASSERT_EQ(views.EntryRow(unassigned), UnassignedPosition);
    const QRect all = views.EntryRect(unassigned, 0, first, first + 30, 25, 900, false);
    EXPECT_EQ(all.top(), 0);
    EXPECT_EQ(all.height(), 25 * views.GetShownPositionCount());
}

TEST(TimeChartGeometryTest, DatesAndPixelsRoundTripAtEveryZoom)
{
    TChartWindow window;
    TTestViews& views = window.views;
    const double origin = Day(2026, 1, 5);
    for (const int colWidth : {8, 30}) {
        for (const int zoom : {25, 50, 75, 100, 150, 200}) {
            views.SetColumnWidth(colWidth);
            views.SetZoom(zoom);
            views.SetChartRange(origin - 100, origin + 400, origin);
            const int width = views.TimeChartWidth();
            ASSERT_EQ(width, 900);
            // Days beyond the visible part count too: at 60 pixels a day, day 39 starts at pixel
            // 2340 of a chart 900 wide and must still map back.
            for (int days = 0; days < 40; days += 3) {
                const QRect r = views.DateRangeRect(0, 54, origin + days, origin + days + 1, origin,
                                                    views.GetChartEndDate(), width, 0, true, false);
                EXPECT_EQ(r.left(), days * views.GetDayWidth()) << zoom << " " << days;
                // The floor drops the time of day, so only the day has to agree.
                EXPECT_DOUBLE_EQ(std::floor(views.XToChartDate(r.left())), origin + days) << zoom << " " << days;
                // A pixel inside the day maps back to that day.
                EXPECT_DOUBLE_EQ(std::floor(views.XToChartDate(r.left() + r.width() / 2)), origin + days);
            }
        }
    }
}

TEST(TimeChartGeometryTest, HoursModeMapsTimesOverTheDayWindow)
{
    TChartWindow window;
    TTestViews& views = window.views;
    views.SetMinUnit(1);
    views.SetColumnWidth(30);
    const double monday = Day(2026, 3, 2);
    views.SetChartRange(monday - 14, monday + 60, monday);
    views.RebuildPositionRows();
    // The window's length is a divisor below, so it must not be zero.
    ASSERT_GT(views.DayWindowEnd(), views.DayWindowBegin());
    const double begin = views.DayWindowBegin();
    const double length = views.DayWindowEnd() - begin;
    const double last = monday + 30;
    // Above 24 pixels a day a working day spreads the global window over the day.
    const QRect noon = views.DateRangeRect(0, 54, monday + 0.5, monday + 0.5, monday, last, 900, 0, false, false);
    // The day's 30 pixels cover only the window. For a window from 0.375 to 0.75, noon would be at
    // 0.125 * 30 / 0.375 = 10 instead of 15. The rounding matches std::nearbyint.
    EXPECT_EQ(noon.left(), int(std::nearbyint((0.5 - begin) * 30 / length)));
    // Before the weekday's begin: drawn at the begin.
    const QRect early = views.DateRangeRect(0, 54, monday + 0.1, monday + 0.1, monday, last, 900, 0, false, false);
    EXPECT_EQ(early.left(), 0);
    // Linear: by whole days only.
    const QRect linear = views.DateRangeRect(0, 54, monday + 0.5, monday + 1, monday, last, 900, 0, true, false);
    EXPECT_EQ(linear.left(), 15);
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge at
    // 30.
    EXPECT_EQ(linear.right() + 1, 30);
}

TEST(TimeChartGeometryTest, ZeroWidthAndEmptyWindowsGiveEmptyRectanglesAndDrawNothing)
{
    TChartWindow window;
    TTestViews& views = window.views;
    const double day = Day(2026, 3, 2);
    struct Case
    {
        int width;
        double origin;
        double last;
    };
    // In turn: no width, no days, an end before the origin, and a negative width. None of them
    // gives a usable number of pixels a day.
    const Case cases[] = {{0, day, day + 30}, {900, day, day}, {900, day + 5, day}, {-10, day, day + 30}};
    views.SetChartRange(day - 14, day + 60, day);
    TEntryData* entry = views.AddEntry(views.NextEntryId(), tbTable, eoQuiet, day + 1, 480, 0);
    views.UpdateDateRange();
    // With a valid entry, the empty rectangles below can come only from the window and not from
    // the entry.
    ASSERT_TRUE(views.IsEntryValid(entry));
    for (const Case& c : cases) {
        EXPECT_EQ(views.DateRangeRect(0, 54, day + 1, day + 2, c.origin, c.last, c.width, 0, true, false), QRect())
            << c.width << " " << c.last - c.origin;
        EXPECT_EQ(views.EntryRect(entry, 0, c.origin, c.last, 54, c.width, false), QRect());
        const QRect deadline = views.DeadlineRect(entry, 0, c.origin, c.last, 54, c.width);
        // Unlike the other two, this result is not compared with QRect(), whose bottom is -1. Only
        // top and bottom are checked, both 0.
        EXPECT_TRUE(deadline.top() == 0 && deadline.bottom() == 0);

        // Header and background leave the canvas as it was; the header's
        // label loop ends.
        QImage image(300, 100, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            // The canvas lives in its own block, so it is gone before the image is read.
            TCanvas canvas(&image);
            views.DrawCalendarHeader(canvas, 0, c.origin, c.last, c.width, {QStringLiteral("%d+")},
                                     TMainFormViews::THeaderUnit::Days, 0x978762, clWhite, 0x706449, 0, 0, 0, 0);
            views.DrawChartBackground(canvas, 0, c.origin, c.last, 20, c.width, 0, 0, 0, 0);
            views.DrawTimeChart(canvas, false, c.origin, c.last, 0, c.width, 0, 0, true, 0, 0);
        }
        // Format_RGB32 pixels read as opaque, so untouched black is 0xFF000000, and a pixel of
        // another colour would count as ink.
        EXPECT_TRUE(orvtest::InkBounds(image, 0xFF000000).isEmpty()) << c.width << " " << c.last - c.origin;
    }
}
