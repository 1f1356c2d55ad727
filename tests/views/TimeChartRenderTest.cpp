// The chart as a person sees it: a small plan rendered off-screen, saved as
// a picture and checked at known points.
#include "ViewsTestSupport.h"

#include "common/TestSupport.h"
#include "document/Helper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

using namespace orvview;

namespace {

constexpr TColor FreeDay = 0xF0E5CC;
constexpr TColor Today = 0x7362D6;
constexpr TColor OverlapRed = 0x0000FF;
constexpr TColor NotOverlapping = 0xC0C0C0;
constexpr TColor AbsenceOrange = 0x0080FF;

// Three resources, a holiday on Friday 13 March 2026, an absence, two tasks
// that overlap, and a task hidden by a filter; today is Wednesday 11 March.
class TimeChartRenderTest : public ::testing::Test
{
protected:
    const double Origin = Day(2026, 3, 1);
    const double TodayDate = Day(2026, 3, 11) + 0.4;
    TPinnedToday Pinned{TodayDate};
    TTestViews Views;
    TEntryData* A = nullptr; // Position 1, alone
    TEntryData* B = nullptr; // Position 2, overlapping C
    TEntryData* C = nullptr;
    TEntryData* Filtered = nullptr; // Position 3, hidden
    TEntryData* Absence = nullptr;  // Position 3

    static constexpr int ChartWidth = 900;
    static constexpr int ChartHeight = 240;
    static constexpr int DayWidth = 30;

    void SetUp() override
    {
        Views.ActionNewExecute(nullptr);
        Views.SetColumnWidth(DayWidth);
        Views.ColorsTasks() = {0x00C000, 0xFF8000, 0x00FFFF};
        Views.ColorsAbsent() = {AbsenceOrange, 0x8000FF, 0x808000};
        Views.AddHoliday(QStringLiteral("Fixture Day"), 13, 3, false, true);
        Views.resize(ChartWidth, ChartHeight + 250);
        Views.show();
        QApplication::processEvents();
        Views.TimeChart()->setFixedSize(ChartWidth, ChartHeight);
        QApplication::processEvents();
        // Dates count only near the chart's range: start around the plan.
        Views.SetChartRange(Origin - 14, Origin + 60, Origin);

        A = AddTask(Day(2026, 3, 2), 3, 0, QStringLiteral("Frame"));
        B = AddTask(Day(2026, 3, 3), 4, 1, QStringLiteral("Weld"));
        C = AddTask(Day(2026, 3, 5), 2, 1, QStringLiteral("Paint"));
        Filtered = AddTask(Day(2026, 3, 16), 3, 2, QString());
        Absence = Views.AddEntry(Views.NextEntryId(), tbExclude, eoQuiet, Day(2026, 3, 9), 480 * 3, 2);
        Views.SetRoleCellText(Absence, TColumnRole::Color, QStringLiteral("Holiday"));

        // What the idle work does after edits: range, free days, overlaps.
        Views.UpdateDateRange();
        Views.DetectOverlaps();
        Views.ScrollTimeChartToDate(Origin);
        Views.SetEntryHidden(Filtered, true);
        Views.SetTransparency(50);
    }

    TEntryData* AddTask(double start, int days, int position, const QString& comment)
    {
        TEntryData* entry = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, start, 480 * days, position);
        Views.SetRoleCellText(entry, TColumnRole::TextCenterMiddle, comment);
        return entry;
    }

    int X(double date) const { return int((date - Origin) * DayWidth); }
    // The middle of chart row `row`, and a point `dy` below its top.
    int RowY(int row, int dy) const { return row * Views.RowHeight(0) + dy; }

    QImage Grab(const QString& name)
    {
        const QImage image = Views.TimeChart()->grab().toImage();
        orvtest::SaveImage(image, name);
        return image;
    }
};

} // namespace

TEST_F(TimeChartRenderTest, FixturePlanShowsFreeDaysTodayOverlapsAndTheFilteredBar)
{
    ASSERT_DOUBLE_EQ(Views.ChartOrigin(), Origin);
    for (TEntryData* entry : {A, B, C, Filtered, Absence})
        ASSERT_TRUE(Views.IsEntryValid(entry)) << entry->Id();
    ASSERT_FALSE(Views.OverlapList().empty());
    ASSERT_TRUE(Views.IsEntryHidden(Filtered));
    ASSERT_EQ(Views.RowHeight(0), 54);

    const QImage image = Grab(QStringLiteral("time-chart-fixture.png"));
    // Also the header and the overview as a person sees them.
    orvtest::SaveImage(Views.TimeChartCaption()->grab().toImage(), QStringLiteral("time-chart-fixture-caption.png"));
    orvtest::SaveImage(Views.SmallTimeChart()->grab().toImage(), QStringLiteral("time-chart-fixture-overview.png"));

    struct Probe
    {
        const char* what;
        int x;
        int y;
        TColor expected;
    };
    const int mid = 3; // a pixel column inside a day, clear of the grid line
    const Probe probes[] = {
        // The holiday's column over every row; its name is written from the top.
        {"holiday, row 0", X(Day(2026, 3, 13)) + mid, RowY(0, 50), FreeDay},
        {"holiday, row 2", X(Day(2026, 3, 13)) + DayWidth - 4, RowY(2, 50), FreeDay},
        // A weekend of one row.
        {"Saturday", X(Day(2026, 3, 7)) + mid, RowY(0, 27), FreeDay},
        // Today over white, in the mask mode: white AND the colour.
        {"today on white", X(Day(2026, 3, 11)) + mid, RowY(1, 27), Today},
        // Today over the absence: the AND of both colours.
        {"today on the absence", X(Day(2026, 3, 11)) + mid, RowY(2, 27), Today & AbsenceOrange},
        {"absence beside today", X(Day(2026, 3, 10)) + mid, RowY(2, 27), AbsenceOrange},
        // The two overlapping bars are red, the other task grey.
        {"overlap B", X(Day(2026, 3, 3)) + mid, RowY(1, 10), OverlapRed},
        {"overlap C", X(Day(2026, 3, 6)) + DayWidth - 4, RowY(1, 44), OverlapRed},
        {"other bar while overlapping", X(Day(2026, 3, 2)) + mid, RowY(0, 10), NotOverlapping},
        // A bar leaves a fifth of its row free: 5 pixels above.
        {"above a bar", X(Day(2026, 3, 2)) + mid, RowY(0, 3), clWhite},
        // The absence keeps its colour and fills its row.
        {"absence", X(Day(2026, 3, 9)) + mid, RowY(2, 3), AbsenceOrange},
        // The filtered bar half over white: (192 x 128 + 255 x 128) >> 8.
        {"filtered at 50 %", X(Day(2026, 3, 16)) + mid, RowY(2, 10), 0xDFDFDF},
        // Below the last row the panel's own colour shows.
        {"below the rows", 400, RowY(3, 20), ColorToRGB(clBtnShadow)},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(PixelColor(image, p.x, p.y), p.expected)
            << p.what << " at (" << p.x << ", " << p.y << ") is " << std::hex << PixelColor(image, p.x, p.y);
}

TEST_F(TimeChartRenderTest, TransparencySettingBlendsFilteredBarsOrHidesThem)
{
    struct Case
    {
        int transparency;
        int alpha;
    };
    for (const Case c : {Case{50, 128}, Case{70, 76}, Case{100, 0}}) {
        Views.SetTransparency(c.transparency);
        EXPECT_EQ(Views.FilteredBarAlpha(), c.alpha);
        const QImage image = Grab(QStringLiteral("time-chart-transparency-%1.png").arg(c.transparency));
        const int expected = (0xC0 * c.alpha + 0xFF * (256 - c.alpha)) >> 8;
        const TColor pixel = PixelColor(image, X(Day(2026, 3, 16)) + 3, RowY(2, 10));
        EXPECT_EQ(GetRValue(pixel), expected) << c.transparency;
        EXPECT_EQ(GetBValue(pixel), expected) << c.transparency;
    }
    // Shown again, the bar is opaque.
    Views.SetEntryHidden(Filtered, false);
    const QImage shown = Grab(QStringLiteral("time-chart-unfiltered.png"));
    EXPECT_EQ(PixelColor(shown, X(Day(2026, 3, 16)) + 3, RowY(2, 10)), NotOverlapping);
}

TEST_F(TimeChartRenderTest, WithoutOverlapsTasksKeepTheirStateColours)
{
    Views.DeleteEntry(C, eoQuiet);
    Views.DetectOverlaps();
    ASSERT_TRUE(Views.OverlapList().empty());
    const QImage image = Grab(QStringLiteral("time-chart-no-overlap.png"));
    EXPECT_EQ(PixelColor(image, X(Day(2026, 3, 2)) + 3, RowY(0, 10)), 0x00C000);
    EXPECT_EQ(PixelColor(image, X(Day(2026, 3, 3)) + 3, RowY(1, 10)), 0x00C000);
    // A Color cell that names no item is grey, for tasks and absences alike.
    Views.SetRoleCellText(A, TColumnRole::Color, QStringLiteral("No such state"));
    Views.SetRoleCellText(Absence, TColumnRole::Color, QStringLiteral("No such reason"));
    ASSERT_EQ(A->ColorIndex(), -1);
    const QImage grey = Grab(QStringLiteral("time-chart-unknown-colour.png"));
    EXPECT_EQ(PixelColor(grey, X(Day(2026, 3, 2)) + 3, RowY(0, 10)), 0x808080);
    EXPECT_EQ(PixelColor(grey, X(Day(2026, 3, 9)) + 3, RowY(2, 3)), 0x808080);
}

// With the first overlap of a plan every task's bar turns grey or red, and
// with the last one gone every bar shows its state's colour again: also a
// bar far from the change, whose picture was drawn before it.
TEST_F(TimeChartRenderTest, TheFirstOverlapAndTheLastOneGoneRecolourEveryBar)
{
    Views.DeleteEntry(C, eoQuiet);
    Views.DetectOverlaps();
    ASSERT_TRUE(Views.OverlapList().empty());
    const QPoint a(X(Day(2026, 3, 2)) + 3, RowY(0, 10));
    const QPoint b(X(Day(2026, 3, 3)) + 3, RowY(1, 10));
    const QImage before = Grab(QStringLiteral("time-chart-before-first-overlap.png"));
    ASSERT_EQ(PixelColor(before, a.x(), a.y()), 0x00C000);
    ASSERT_EQ(PixelColor(before, b.x(), b.y()), 0x00C000);

    {
        TMainFormDocument::TUndoGroupGuard group(Views);
        Views.AddEntry(Views.NextEntryId(), tbTable, eoLocal, Day(2026, 3, 3), 480, 0);
    }
    Views.DetectOverlaps();
    ASSERT_FALSE(Views.OverlapList().empty());
    const QImage overlapping = Grab(QStringLiteral("time-chart-first-overlap.png"));
    EXPECT_EQ(PixelColor(overlapping, a.x(), a.y()), OverlapRed);
    EXPECT_EQ(PixelColor(overlapping, b.x(), b.y()), NotOverlapping);

    Views.UndoRedo().Undo();
    Views.DetectOverlaps();
    ASSERT_TRUE(Views.OverlapList().empty());
    const QImage after = Grab(QStringLiteral("time-chart-last-overlap-gone.png"));
    EXPECT_EQ(PixelColor(after, a.x(), a.y()), 0x00C000);
    EXPECT_EQ(PixelColor(after, b.x(), b.y()), 0x00C000);
}

TEST_F(TimeChartRenderTest, OnOtherCanvasesTodayIsItsPlainColourAndTheHeaderSitsAbove)
{
    // A page or picture: premultiplied pixels allow no raster operation.
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        QImage page(ChartWidth, 300, format);
        page.fill(Qt::white);
        {
            TCanvas canvas(&page);
            Views.PaintTimeChartTo(canvas, ChartWidth, Origin, Origin + 30, 300, 0, 0, true, 0, 0);
        }
        orvtest::SaveImage(page, QStringLiteral("time-chart-page-%1.png").arg(int(format)));
        const int header = Views.BaseRowHeight(0);
        // Header band 0 at the top, band 1 below it.
        EXPECT_EQ(PixelColor(page, 400, 2), 0x978762);
        EXPECT_EQ(PixelColor(page, 400, header / 3 + 2), 0x706449);
        // Today's column over white looks the same either way.
        EXPECT_EQ(PixelColor(page, X(Day(2026, 3, 11)) + 3, header + RowY(1, 27)), Today) << format;
        // Nothing outside the rectangle asked for.
        EXPECT_EQ(PixelColor(page, 400, 299), clWhite);
    }
}

TEST_F(TimeChartRenderTest, BarCacheHoldsOnlyTheVisiblePartOfALongBar)
{
    // Three years of absence at 200 % and 100 pixels a day: 200,000 pixels wide.
    Views.SetColumnWidth(100);
    Views.SetZoom(200);
    TEntryData* longAbsence = Views.AddEntry(Views.NextEntryId(), tbExclude, eoQuiet, Day(2026, 3, 2), 480 * 1000, 0);
    Views.SetRoleCellText(longAbsence, TColumnRole::Color, QStringLiteral("Holiday"));
    Views.UpdateDateRange();
    Views.ScrollTimeChartToDate(Day(2026, 6, 1));
    ASSERT_TRUE(Views.IsEntryValid(longAbsence));
    const QRect full = Views.EntryRect(longAbsence, Views.FirstRow(), Views.ChartOrigin(), Views.GetChartEndDate(),
                                       Views.RowHeight(0), Views.TimeChartWidth(), false);
    ASSERT_GT(full.width(), 100000);
    // Shown twice as it is, its picture is kept.
    Grab(QStringLiteral("time-chart-long-absence.png"));
    const QImage image = Grab(QStringLiteral("time-chart-long-absence.png"));
    EXPECT_GT(Views.CachedBarPicture(longAbsence).width(), 0);
    EXPECT_LE(Views.CachedBarPicture(longAbsence).width(), ChartWidth);
    EXPECT_LE(Views.CachedBarPicture(longAbsence).height(), ChartHeight);
    EXPECT_EQ(Views.CachedBarPart(longAbsence).width(), Views.CachedBarPicture(longAbsence).width());
    // The bar shows across the whole chart in its colour.
    EXPECT_EQ(PixelColor(image, 450, RowY(0, 3)), AbsenceOrange);
    // Scrolled on, the part is drawn anew and stays bounded.
    Views.ScrollTimeChartToDate(Day(2026, 9, 1));
    Grab(QStringLiteral("time-chart-long-absence-later.png"));
    const QImage later = Grab(QStringLiteral("time-chart-long-absence-later.png"));
    EXPECT_LE(Views.CachedBarPicture(longAbsence).width(), ChartWidth);
    EXPECT_EQ(PixelColor(later, 450, RowY(0, 3)), AbsenceOrange);
}

TEST_F(TimeChartRenderTest, TextKeepsItsPixelSizeWhateverTheTargetsLogicalDpi)
{
    // The same page at 96 and at 144 logical DPI: the caption text's ink is
    // as high on both, so it fits the rows sized for 96.
    QRect inks[2];
    int i = 0;
    for (const int dpi : {96, 144}) {
        QImage page(ChartWidth, 300, QImage::Format_RGB32);
        page.setDotsPerMeterX(int(dpi / 0.0254));
        page.setDotsPerMeterY(int(dpi / 0.0254));
        page.fill(Qt::white);
        {
            TCanvas canvas(&page);
            Views.PaintTimeChartTo(canvas, ChartWidth, Origin, Origin + 30, 300, 0, 0, false, 0, 0);
        }
        // The text inside the first row's caption box.
        const int header = Views.BaseRowHeight(0);
        const QImage box = page.copy(3, header + 14, 60, 26);
        inks[i++] = orvtest::InkBounds(box, box.pixel(1, 1));
    }
    ASSERT_FALSE(inks[0].isEmpty());
    EXPECT_EQ(inks[0].height(), inks[1].height());
    EXPECT_EQ(inks[0].width(), inks[1].width());
}

TEST_F(TimeChartRenderTest, StatusLineNamesTheResourcesFadedOut)
{
    EXPECT_TRUE(Views.FadeOutStatusText().isEmpty());
    Views.SetHideEmptyResources(true);
    Views.RebuildRowMap();
    EXPECT_EQ(Views.FadeOutStatusText(), QStringLiteral("automatically fade-out suppressed"));
    Views.DeleteEntry(A, eoQuiet);
    Views.RebuildRowMap();
    // The idle work recomputes the date range and the free days of the rows now shown.
    Views.IdleTimerTimer();
    ASSERT_EQ(Views.GetShownPositionCount(), 2);
    EXPECT_EQ(Views.FadeOutStatusText(), QStringLiteral("automatically fade-out: Position 1"));
    const QImage image = Grab(QStringLiteral("time-chart-fade-out.png"));
    // The text sits on the panel's colour 5 pixels below the last row (the
    // grid lines end 2 pixels below it).
    const int top = 2 * Views.RowHeight(0) + 2;
    const QImage strip = image.copy(0, top, ChartWidth, 30);
    const QRect ink = orvtest::InkBounds(strip, ColorToQColor(clBtnShadow).rgb());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 3);
    EXPECT_GE(ink.top(), 3);
    EXPECT_GT(ink.width(), 100);
}

TEST_F(TimeChartRenderTest, WindowShowsOverviewHeaderAndChartAsItsCentralContent)
{
    // The chart above the tables' page control (beside the editor), both in the window's middle.
    EXPECT_TRUE(Views.centralWidget()->isAncestorOf(Views.TimeChartPanel()));
    EXPECT_TRUE(Views.centralWidget()->isAncestorOf(Views.PageControl1()));
    EXPECT_GT(Views.PageControl1()->mapTo(&Views, QPoint(0, 0)).y(), Views.TimeChart()->mapTo(&Views, QPoint(0, 0)).y());
    const QImage window = Views.grab().toImage();
    orvtest::SaveImage(window, QStringLiteral("time-chart-window.png"));
    // Top to bottom: overview caption, overview strip, calendar header, chart.
    const int captionTop = Views.TimeChartCaption()->mapTo(&Views, QPoint(0, 0)).y();
    const int chartTop = Views.TimeChart()->mapTo(&Views, QPoint(0, 0)).y();
    EXPECT_GT(captionTop, Views.SmallTimeChart()->mapTo(&Views, QPoint(0, 0)).y());
    EXPECT_EQ(chartTop, captionTop + Views.BaseRowHeight(0));
    EXPECT_EQ(PixelColor(window, 400, captionTop + 2), 0x978762);
    EXPECT_EQ(PixelColor(window, X(Day(2026, 3, 13)) + 3, chartTop + RowY(0, 50)), FreeDay);
}

// The overview repainted in part (the frame of the shown days moving as the
// chart scrolls) draws what a whole repaint draws there, and looks only for
// the entries of the days under the part.
TEST_F(TimeChartRenderTest, APartOfTheOverviewRepaintsAsTheWholeDoesAndLooksOnlyAtItsDays)
{
    TCanvasPanel* overview = Views.SmallTimeChart();
    ASSERT_GT(overview->width(), 100);
    const QSize size = overview->size();
    QImage whole(size, QImage::Format_RGB32);
    {
        QPainter painter(&whole);
        overview->PaintTo(painter);
    }
    const int lookedAtWhole = Views.EntriesLookedAt();
    orvtest::SaveImage(whole, QStringLiteral("overview-whole.png"));
    // Parts over each task's start and over the empty days after them.
    const auto stripX = [&](double date) {
        return int((date - Views.FirstDate()) / (Views.LastDate() - Views.FirstDate()) * size.width());
    };
    const int after = stripX(Day(2026, 3, 20));
    const QRect parts[] = {
        QRect(stripX(A->Start()) - 2, 0, 5, size.height()),
        QRect(stripX(B->Start()) + 1, 0, 3, size.height()),
        QRect(stripX(C->Start()) - 1, 0, 4, size.height()),
        QRect(after, 0, 12, size.height()),
    };
    for (const QRect& part : parts) {
        SCOPED_TRACE(part.x());
        QImage partial(size, QImage::Format_RGB32);
        partial.fill(Qt::magenta);
        {
            QPainter painter(&partial);
            painter.setClipRect(part);
            overview->PaintTo(painter);
        }
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = std::max(part.left(), 0); x <= std::min(part.right(), size.width() - 1); ++x) {
                ASSERT_EQ(partial.pixel(x, y), whole.pixel(x, y)) << x << ", " << y;
            }
        }
        if (part.x() == after) {
            EXPECT_LT(Views.EntriesLookedAt(), lookedAtWhole);
        }
    }
}

// A selection moving between two bars far apart repaints their two spots of
// the overview: drawn spot by spot, as the whole draws them, looking only at
// the entries of each spot's row and days, not at every entry between.
TEST_F(TimeChartRenderTest, TwoSpotsOfTheOverviewFarApartLookOnlyAtTheirOwnEntries)
{
    TCanvasPanel* overview = Views.SmallTimeChart();
    const QSize size = overview->size();
    const int rowHeight = size.height() / Views.GetShownPositionCount();
    ASSERT_GT(rowHeight, 0);
    const auto stripX = [&](double date) {
        return int((date - Views.FirstDate()) / (Views.LastDate() - Views.FirstDate()) * size.width());
    };
    QImage whole(size, QImage::Format_RGB32);
    {
        QPainter painter(&whole);
        overview->PaintTo(painter);
    }
    // A's start in the first row, the filtered task's in the third: B, C and
    // the absence lie between them.
    const QRect first(stripX(A->Start()), 0, 4, rowHeight);
    const QRect second(stripX(Filtered->Start()), 2 * rowHeight, 4, rowHeight);
    const auto paint = [&](const QRegion& clip) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        painter.setClipRegion(clip);
        overview->PaintTo(painter);
        painter.end();
        return image;
    };
    paint(first);
    const int lookedAtFirst = Views.EntriesLookedAt();
    paint(second);
    const int lookedAtSecond = Views.EntriesLookedAt();
    paint(first.united(second));
    const int lookedAtAround = Views.EntriesLookedAt();
    ASSERT_GT(lookedAtFirst, 0);
    ASSERT_GT(lookedAtSecond, 0);
    ASSERT_GT(lookedAtAround, lookedAtFirst + lookedAtSecond);

    const QImage both = paint(QRegion(first) + QRegion(second));
    EXPECT_EQ(Views.EntriesLookedAt(), lookedAtFirst + lookedAtSecond);
    for (const QRect& spot : {first, second}) {
        for (int y = spot.top(); y <= spot.bottom(); ++y) {
            for (int x = spot.left(); x <= spot.right(); ++x)
                ASSERT_EQ(both.pixel(x, y), whole.pixel(x, y)) << x << ", " << y;
        }
    }
    // Nothing outside the two spots is painted.
    EXPECT_EQ(both.pixel(stripX(C->Start()) + 1, rowHeight + rowHeight / 2), QColor(Qt::magenta).rgb());
}

TEST_F(TimeChartRenderTest, GridLinesFallOnMonthsSundaysOrDaysAsThereIsRoom)
{
    struct Case
    {
        int pixelsPerDay;
        double lineDate;   // a boundary that gets a line
        double noLineDate; // one that does not
    };
    const double first = Day(2026, 3, 1); // a Sunday
    const Case cases[] = {
        {2, Day(2026, 4, 1), Day(2026, 3, 8)},  // 14 pixels a week: months
        {6, Day(2026, 3, 8), Day(2026, 3, 9)},  // Sundays
        {7, Day(2026, 3, 9), Day(2026, 3, 9)},  // every day
    };
    for (const Case& c : cases) {
        QImage image(600, 60, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            TCanvas canvas(&image);
            Views.DrawChartBackground(canvas, 0, first, first + 600.0 / c.pixelsPerDay, 20, 600, 0, 0, 0, 0);
        }
        const auto x = [&](double d) { return int((d - first) * c.pixelsPerDay); };
        EXPECT_EQ(PixelColor(image, x(c.lineDate), 10), 0xE0CA92) << c.pixelsPerDay;
        if (c.noLineDate != c.lineDate) {
            EXPECT_EQ(PixelColor(image, x(c.noLineDate), 10), clWhite) << c.pixelsPerDay;
        }
    }
}

TEST_F(TimeChartRenderTest, HoursModeShadesNonWorkingTimeAndBreaks)
{
    Views.SetMinUnit(1);
    Views.RebuildPositionRows();
    const double begin = Views.DayWindowBegin();
    const double length = Views.DayWindowEnd() - begin;
    ASSERT_GT(length, 0);
    const int p = 48; // pixels a day
    QImage image(7 * p, 60, QImage::Format_RGB32);
    image.fill(Qt::black);
    const double monday = Day(2026, 3, 2);
    {
        TCanvas canvas(&image);
        Views.DrawChartBackground(canvas, 0, monday, monday + 7, 20, 7 * p, 0, 0, 0, 0);
    }
    orvtest::SaveImage(image.scaled(image.width() * 2, image.height() * 2), QStringLiteral("time-chart-hours.png"));
    const auto x = [&](int day, double time) { return day * p + int((time - begin) * p / length); };
    // The default week: 7:00 to 15:45 with breaks at 9:00 (15) and 12:00 (30).
    const double nine = 9 / 24.0, twelve = 12 / 24.0, ten = 10 / 24.0;
    EXPECT_EQ(PixelColor(image, x(0, ten), 10), clWhite);
    EXPECT_EQ(PixelColor(image, x(0, twelve + 10 / 1440.0), 10), 0xF0E5CC);
    EXPECT_EQ(PixelColor(image, x(0, nine + 7 / 1440.0), 10), 0xF0E5CC);
    // Saturday is off the whole day.
    EXPECT_EQ(PixelColor(image, x(5, ten), 10), 0xF0E5CC);
}

TEST_F(TimeChartRenderTest, OverdueDeadlineDrawsAnAmberArrowBackFromTheBar)
{
    // A deadline column with its role, and A's deadline before its end.
    const int column = Views.GetColumnCount(tbTable);
    Views.SetTableColumnCount(tbTable, column + 1);
    Views.SetColumnType(tbTable, column, TColumnType::Date);
    Views.SetColumnOfRole(tbTable, TColumnRole::Termin, column);
    Views.SetRoleCellText(A, TColumnRole::Termin, Views.DateTimeToCellText(Day(2026, 3, 3)));
    ASSERT_DOUBLE_EQ(Views.EntryTermin(A), Day(2026, 3, 3));
    const QRect d = Views.DeadlineRect(A, 0, Origin, Views.GetChartEndDate(), 54, ChartWidth);
    // From the bar's end (5 March) back to the deadline, in the row's lower half.
    EXPECT_EQ(d.left(), X(Day(2026, 3, 5)));
    EXPECT_EQ(d.right(), X(Day(2026, 3, 3)));
    EXPECT_EQ(d.top(), 27);
    EXPECT_EQ(d.bottom(), 54);
    const QImage image = Grab(QStringLiteral("time-chart-deadline.png"));
    // Amber ($11CCFF) masked onto white shows as amber somewhere on the arrow.
    int amber = 0;
    for (int y = d.top(); y <= d.bottom(); ++y)
        for (int xx = d.right(); xx <= d.left(); ++xx)
            amber += PixelColor(image, xx, y) == 0x11CCFF;
    EXPECT_GT(amber, 10);
    // A deadline after the end shows only while the entry is selected.
    Views.SetRoleCellText(A, TColumnRole::Termin, Views.DateTimeToCellText(Day(2026, 3, 20)));
    const QRect later = Views.DeadlineRect(A, 0, Origin, Views.GetChartEndDate(), 54, ChartWidth);
    EXPECT_TRUE(later.top() == 0 && later.bottom() == 0);
}

TEST_F(TimeChartRenderTest, ExtraRowsOfAResourceHaveNoCaptionAndTheirLineIsAnOption)
{
    // "Position 1" gets a second row.
    TStringList& items = Views.GetColumnItems(tbTable, Views.ColumnOfRole(tbTable, TColumnRole::Position));
    TCommaText records = TCommaText::CreateFromStrings(items);
    records.SetSubItem(0, 2, QStringLiteral("2"));
    items.Assign(records.List());
    Views.TabControl1Change(nullptr);
    // The entries' position indexes follow the new rows.
    Views.UpdateAllEntryFields();
    Views.UpdateDateRange();
    ASSERT_EQ(Views.GetShownPositionCount(), 4);
    ASSERT_TRUE(Views.IsContinuationRow(1));
    const int rowHeight = Views.RowHeight(0);
    const int x = X(Day(2026, 3, 12)) + 10; // a working day without bars
    struct Case
    {
        bool multiRowLines;
        TColor between0And1;
    };
    for (const Case c : {Case{true, 0xE0CA92}, Case{false, clWhite}}) {
        Views.SetLinesBetweenMultiRowResources(c.multiRowLines);
        const QImage image = Grab(QStringLiteral("time-chart-multi-row-%1.png").arg(c.multiRowLines));
        EXPECT_EQ(PixelColor(image, x, rowHeight), c.between0And1) << c.multiRowLines;
        // Between two resources the line stays.
        EXPECT_EQ(PixelColor(image, x, 2 * rowHeight), 0xE0CA92);
        // Row 1 has no caption box: its Sunday shows at the left edge; row 2 has one.
        EXPECT_EQ(PixelColor(image, 2, rowHeight + rowHeight / 2), FreeDay);
        EXPECT_NE(PixelColor(image, 2, 2 * rowHeight + rowHeight / 2), FreeDay);
    }
}

TEST_F(TimeChartRenderTest, AnExtraRowStaysOneWhenAnotherResourceBearsItsCaption)
{
    // "Position 1" gets a second row, and "Position 2" is renamed to what
    // that row is called.
    TStringList& items = Views.GetColumnItems(tbTable, Views.ColumnOfRole(tbTable, TColumnRole::Position));
    TCommaText records = TCommaText::CreateFromStrings(items);
    records.SetSubItem(0, 2, QStringLiteral("2"));
    items.Assign(records.List());
    Views.TabControl1Change(nullptr);
    ASSERT_EQ(Views.GroupPositions().Count(), 4);
    const QString extraRow = Views.GroupPositions().GetSubSubItem(1, 0, 0);
    records.SetSubSubItem(1, 0, 0, extraRow);
    items.Assign(records.List());
    Views.TabControl1Change(nullptr);
    ASSERT_EQ(Views.GroupPositions().GetSubSubItem(2, 0, 0), extraRow);
    ASSERT_TRUE(Views.IsContinuationRow(1));
    ASSERT_FALSE(Views.IsContinuationRow(2));

    Views.SetLinesBetweenMultiRowResources(false);
    const QImage image = Grab(QStringLiteral("time-chart-extra-row-named-twice.png"));
    const int rowHeight = Views.RowHeight(0);
    const int x = X(Day(2026, 3, 12)) + 10; // a working day without bars
    // Within "Position 1": no line, no caption box; above the renamed resource both.
    EXPECT_EQ(PixelColor(image, x, rowHeight), clWhite);
    EXPECT_EQ(PixelColor(image, 2, rowHeight + rowHeight / 2), FreeDay);
    EXPECT_EQ(PixelColor(image, x, 2 * rowHeight), 0xE0CA92);
    EXPECT_NE(PixelColor(image, 2, 2 * rowHeight + rowHeight / 2), FreeDay);
}

TEST_F(TimeChartRenderTest, SelectedBarOfTheActiveTableCastsAShadowAndFlashes)
{
    Views.TreeOfTable(tbTable)->SetSelected(A->Node(), true);
    ASSERT_TRUE(Views.IsEntrySelected(A));
    const QImage image = Grab(QStringLiteral("time-chart-selected.png"));
    const QRect bar = Views.EntryRect(A, 0, Origin, Views.GetChartEndDate(), Views.RowHeight(0), ChartWidth, false);
    // Just below the bar, 10 pixels in from its left: darkened white; the
    // first 8 pixels under the bar's left end stay as they were.
    const TColor shadowed = PixelColor(image, bar.left() + 10, bar.bottom() + 2);
    EXPECT_LT(GetRValue(shadowed), 0xFF);
    EXPECT_GT(GetRValue(shadowed), 0x80);
    EXPECT_EQ(PixelColor(image, bar.left() + 3, bar.bottom() + 2), clWhite);
    EXPECT_EQ(PixelColor(image, bar.left() + 10, bar.bottom() + 12), clWhite);
    // Flash step 4 turns the fill fully to its text colour (white on grey).
    Views.SetFlashIndex(4);
    Views.BarStale(A);
    const QImage flashed = Grab(QStringLiteral("time-chart-flashed.png"));
    EXPECT_EQ(PixelColor(flashed, bar.left() + 3, bar.top() + 3), clWhite);
}

TEST_F(TimeChartRenderTest, ABarRepaintedInPartIsKeptWholeForTheNextPaint)
{
    const QRect bar = Views.EntryRect(A, 0, Origin, Views.GetChartEndDate(), Views.RowHeight(0), ChartWidth, false);
    const QPoint right(bar.right() - 4, bar.top() + 3);
    Views.TreeOfTable(tbTable)->SetSelected(A->Node(), true);
    QApplication::processEvents();
    ASSERT_EQ(PixelColor(Grab(QStringLiteral("time-chart-before-part.png")), right.x(), right.y()), NotOverlapping);
    // The bar turns white (the flash step of its text colour) while only its
    // left half is repainted: its picture is still made whole.
    Views.SetFlashIndex(4);
    Views.BarStale(A);
    Views.TimeChart()->repaint(QRect(bar.left(), bar.top(), bar.width() / 2, bar.height()));
    ASSERT_EQ(Views.CachedBarPart(A).size(), bar.size()) << "the bar was not drawn anew";
    const QImage image = Grab(QStringLiteral("time-chart-after-part.png"));
    EXPECT_EQ(PixelColor(image, bar.left() + 3, bar.top() + 3), clWhite);
    EXPECT_EQ(PixelColor(image, right.x(), right.y()), clWhite);
}

TEST_F(TimeChartRenderTest, BarsDrawnStraightOntoTheChartLookAsTheirOwnPictures)
{
    // Long texts that overflow their bars, in the fixture's bars and the absence.
    Views.SetRoleCellText(A, TColumnRole::TextCenterMiddle, QStringLiteral("Frame with a text far wider than its bar"));
    Views.SetRoleCellText(B, TColumnRole::TextLeftTop, QStringLiteral("Weld ✓"));
    Views.SetRoleCellText(B, TColumnRole::TextRightBottom, QStringLiteral("שלום"));
    const auto staleAll = [&] {
        Views.AllBarsStale();
    };
    // A grab paints through a pixmap: each bar drawn as a picture of its own.
    staleAll();
    const QImage pictures = Grab(QStringLiteral("time-chart-bar-pictures.png"));
    // An opaque image: the bars drawn where they show, their texts kept
    // from the paint before.
    staleAll();
    QImage straight(pictures.size(), QImage::Format_RGB32);
    {
        QPainter painter(&straight);
        Views.TimeChart()->PaintTo(painter);
    }
    orvtest::SaveImage(straight, QStringLiteral("time-chart-bars-straight.png"));
    EXPECT_EQ(straight.convertToFormat(QImage::Format_RGB32), pictures.convertToFormat(QImage::Format_RGB32));
}

// A bar drawn straight onto the chart has its pixels kept when it is drawn a
// second time as it was: the paint after that copies them, and bars that
// change at every paint (a zoom step, a resize) are never copied. (A bar
// drawn as a picture of its own, the filtered one, is kept at once.) Each
// paint shows the same chart.
TEST_F(TimeChartRenderTest, ABarIsKeptWhenItIsDrawnASecondTimeAsItWas)
{
    const auto staleAll = [&] {
        Views.AllBarsStale();
    };
    const auto paint = [&] {
        QImage image(Views.TimeChart()->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        Views.TimeChart()->PaintTo(painter);
        return image;
    };
    staleAll();
    const QImage first = paint();
    const int shown = Views.BarsDrawn();
    const int pictures = Views.BarsKept();
    ASSERT_GT(shown - pictures, 1);
    const QImage second = paint();
    EXPECT_EQ(Views.BarsDrawn(), shown - pictures);
    EXPECT_EQ(Views.BarsKept(), shown - pictures);
    EXPECT_EQ(second, first);
    const QImage third = paint();
    EXPECT_EQ(Views.BarsDrawn(), 0);
    EXPECT_EQ(third, first);

    // One bar changed: it alone is drawn, and kept the paint after.
    Views.BarStale(A);
    EXPECT_EQ(paint(), first);
    EXPECT_EQ(Views.BarsDrawn(), 1);
    EXPECT_EQ(Views.BarsKept(), 0);
    EXPECT_EQ(paint(), first);
    EXPECT_EQ(Views.BarsKept(), 1);

    for (int step = 0; step < 3; ++step) {
        staleAll();
        EXPECT_EQ(paint(), first);
        EXPECT_EQ(Views.BarsDrawn(), shown);
        EXPECT_EQ(Views.BarsKept(), pictures);
    }
}

TEST_F(TimeChartRenderTest, GesturesThatMarkARangeShowAFocusRectangle)
{
    struct Case
    {
        int mode;
        bool shown;
    };
    // Dragged up and to the left: either corner may be the larger.
    const QPoint anchor(760, 140);
    const QPoint pos(660, 30);
    for (const Case c : {Case{2, true}, Case{4, true}, Case{7, true}, Case{3, false}, Case{0, false}}) {
        Views.SetDragMode(c.mode);
        Views.SetDragPoints(anchor, pos);
        const QImage image = Grab(QStringLiteral("time-chart-focus-%1.png").arg(c.mode));
        // Along the rectangle's top edge the dots invert every other pixel.
        int changed = 0;
        for (int x = 670; x < 750; ++x)
            changed += PixelColor(image, x, 30) != clWhite;
        EXPECT_EQ(changed > 20, c.shown) << c.mode << ": " << changed;
    }
}

TEST_F(TimeChartRenderTest, MovingBarsShowTheirStartAtTheCorner)
{
    Views.TreeOfTable(tbTable)->SetSelected(A->Node(), true);
    Views.SetDragMode(3);
    const QRect bar = Views.EntryRect(A, 0, Origin, Views.GetChartEndDate(), Views.RowHeight(0), ChartWidth, false);
    const QPoint corner(bar.left(), bar.y() + bar.height());
    // Days mode: a date label in the hint colour centred on the corner.
    const QImage label = Grab(QStringLiteral("time-chart-drag-label.png"));
    EXPECT_EQ(PixelColor(label, corner.x() + 1, corner.y() - 6), ColorToRGB(clInfoBk));
    // Hours mode: a clock face, white, centred on the corner.
    Views.SetMinUnit(1);
    Views.RebuildPositionRows();
    const QRect hoursBar =
        Views.EntryRect(A, 0, Origin, Views.GetChartEndDate(), Views.RowHeight(0), ChartWidth, false);
    const QPoint hoursCorner(hoursBar.left(), hoursBar.y() + hoursBar.height());
    const QImage clock = Grab(QStringLiteral("time-chart-drag-clock.png"));
    // Midnight: both hands point up, the face below the centre is white
    // between the marks.
    EXPECT_EQ(PixelColor(clock, hoursCorner.x() - 3, hoursCorner.y() + 3), clWhite);
    EXPECT_EQ(PixelColor(clock, hoursCorner.x(), hoursCorner.y() - 4), clBlack);
    EXPECT_EQ(PixelColor(clock, hoursCorner.x() - 8, hoursCorner.y()), clBlack); // the face's rim
}

TEST_F(TimeChartRenderTest, WithoutAnEntryTheSampleBarNamesTheSlotsColumns)
{
    QImage image(240, 60, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        TCanvas canvas(&image);
        canvas.SetClipRect(QRect(10, 5, 220, 50));
        Views.DrawEntry(canvas, false, tbTable, nullptr, Origin, Origin + 30, 0, 30, 240, rsTopMiddleBottom, 0, 0,
                        Views.ChartFontName(), Views.ChartFontSize(0, 0));
    }
    orvtest::SaveImage(image, QStringLiteral("time-chart-sample-bar.png"));
    EXPECT_EQ(PixelColor(image, 12, 7), 0x008000);
    // The bar: 30 pixels high in the middle, white inside a black outline.
    EXPECT_EQ(PixelColor(image, 10, 15), clBlack);
    EXPECT_EQ(PixelColor(image, 14, 17), clWhite);
    EXPECT_EQ(PixelColor(image, 5, 30), clBlack) << "nothing outside the clip";
    // The centre slot shows the caption of the column connected to it.
    const QRect ink = orvtest::InkBounds(image.copy(40, 16, 160, 28), qRgb(255, 255, 255));
    EXPECT_FALSE(ink.isEmpty());
}

TEST_F(TimeChartRenderTest, BarTextsTakeTheirSlotsAndGiveWayWhenTheyDoNotFit)
{
    // Three more columns for the top line's slots; one text row per bar.
    const int first = Views.GetColumnCount(tbTable);
    Views.SetTableColumnCount(tbTable, first + 3);
    Views.SetColumnOfRole(tbTable, TColumnRole::TextLeftTop, first);
    Views.SetColumnOfRole(tbTable, TColumnRole::TextCenterTop, first + 1);
    Views.SetColumnOfRole(tbTable, TColumnRole::TextRightTop, first + 2);
    Views.SetRowSet(rsTop);
    Views.DeleteEntry(C, eoQuiet);
    Views.DetectOverlaps();
    struct Case
    {
        const char* left;
        const char* centre;
        const char* right;
        int days;
        bool inkAtLeft;   // ink starts right after the left inset
        bool inkAtRight;  // ink reaches the right inset
        bool inkAtMiddle; // ink around the bar's middle
    };
    const Case cases[] = {
        {"Left", "Middle", "Right", 12, true, true, true}, // all fit: left, centred, right
        {"", "Middle", "", 12, false, false, true},        // centre alone, centred
        {"", "A rather long centre text that cannot fit", "", 2, true, true, true}, // cut at the bar's edges
        {"Lft", "", "", 12, true, false, false},
        {"", "", "Rgt", 12, false, true, false},
    };
    for (const Case& c : cases) {
        Views.SetEntryLength(B, 480 * c.days);
        Views.SetCellText(B, first, QString::fromUtf8(c.left), eoQuiet);
        Views.SetCellText(B, first + 1, QString::fromUtf8(c.centre), eoQuiet);
        Views.SetCellText(B, first + 2, QString::fromUtf8(c.right), eoQuiet);
        Views.UpdateDateRange();
        Views.ScrollTimeChartToDate(Origin);
        const QRect bar =
            Views.EntryRect(B, 0, Origin, Views.GetChartEndDate(), Views.RowHeight(0), ChartWidth, false);
        QImage image(ChartWidth, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            TCanvas canvas(&image);
            Views.DrawEntry(canvas, false, tbTable, B, Origin, Views.GetChartEndDate(), 0, Views.RowHeight(0),
                            ChartWidth, rsTop, 0, 0, Views.ChartFontName(), Views.ChartFontSize(0, 0));
        }
        // Ink of the text: white on the state's green fill.
        const QImage inside = image.copy(bar.adjusted(1, 1, -1, -1));
        const QRect ink = orvtest::InkBounds(inside, qRgb(0, 0xC0, 0));
        const QString what = QStringLiteral("%1|%2|%3").arg(c.left, c.centre, c.right);
        ASSERT_FALSE(ink.isEmpty()) << what.toStdString();
        const int w = inside.width();
        EXPECT_EQ(ink.left() <= 4, c.inkAtLeft) << what.toStdString() << " " << ink.left();
        EXPECT_EQ(ink.right() >= w - 5, c.inkAtRight) << what.toStdString() << " " << ink.right() << "/" << w;
        EXPECT_EQ(ink.left() < w / 2 && ink.right() > w / 2, c.inkAtMiddle) << what.toStdString();
    }
}
