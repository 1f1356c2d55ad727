// Zoom, transparency, row sets, font and the overview's row height; the
// scroll operations and the overview's view rectangle.
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"

#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QTest>

using namespace orvview;

// Drives the chart views through their setters, scroll calls and menu handlers, and checks the
// heights, font pixels, scroll positions, labels and captions that result. The tests construct
// their own views, so nothing carries over from one test to the next. Most work through a table of
// cases, with inputs beside the expected outcome. Where geometry matters, widget sizes, column
// width and date range are set first and the scroll bars updated after, because the expected
// pixels are worked out from those numbers. Small subclasses override virtual hooks to record what
// the views announce.
TEST(TimeChartSettingsTest, SettersMarkTheDocumentModifiedOnlyForRealChanges)
{
    struct Case
    {
        const char* what;
        std::function<void(TTestViews&)> change;
        bool modifies;
    };
    const Case cases[] = {
        {"zoom 0", [](TTestViews& v) { v.SetZoom(0); }, false},
        {"zoom -5", [](TTestViews& v) { v.SetZoom(-5); }, false},
        {"zoom 150", [](TTestViews& v) { v.SetZoom(150); }, true},
        {"same font size", [](TTestViews& v) { v.SetFontSize(v.FontSize()); }, false},
        {"font size 12", [](TTestViews& v) { v.SetFontSize(12); }, true},
        {"same font name", [](TTestViews& v) { v.SetFontName(v.FontName()); }, false},
        {"font name", [](TTestViews& v) { v.SetFontName(QStringLiteral("DejaVu Serif")); }, true},
        {"transparency", [](TTestViews& v) { v.SetTransparency(80); }, false},
        {"day width", [](TTestViews& v) { v.SetColumnWidth(12); }, true},
    };
    for (const Case& c : cases) {
        TTestViews views;
        // Construction may leave the flag in either state, so it is cleared here; fresh views per
        // case keep one change from hiding the next.
        views.SetModified(false);
        const int zoom = views.GetZoom();
        c.change(views);
        EXPECT_EQ(views.Modified(), c.modifies) << c.what;
        // The label takes part in the test: rfind at position 0 asks whether it starts with
        // "zoom". Only the refused zooms, 0 and -5, get here, and they must leave the old zoom
        // standing. Rewording those labels would silently switch this check off.
        if (!c.modifies && std::string(c.what).rfind("zoom", 0) == 0) {
            EXPECT_EQ(views.GetZoom(), zoom) << c.what;
        }
    }
}

namespace {

// Notes which bars the views told the chart to draw anew.
class TStaleNotingViews : public TTestViews
{
public:
    using TTestViews::TTestViews;
    // A call to AllBarsStale names no entry, so the flag answers for whichever bar is asked about.
    // Pointers are only compared here, not followed.
    bool Stale(const TEntryData* entry) const { return Every || Staled.count(entry) > 0; }
    void Forget()
    {
        Every = false;
        Staled.clear();
    }
    // The note is taken first and the call then passed on, so the views behave as they would
    // without the recording.
    void BarStale(const TEntryData* entry) override
    {
        Staled.insert(entry);
        TTestViews::BarStale(entry);
    }
    void AllBarsStale() override
    {
        Every = true;
        TTestViews::AllBarsStale();
    }

private:
    bool Every = false;
    std::set<const TEntryData*> Staled;
};

} // namespace

TEST(TimeChartSettingsTest, ZoomAndFontReachTheChartsAndStaleEveryBar)
{
    TStaleNotingViews views;
    views.ActionNewExecute(nullptr);
    const double day = Day(2026, 3, 2);
    views.SetChartRange(day - 14, day + 60, day);
    TEntryData* entry = views.AddEntry(views.NextEntryId(), tbTable, eoQuiet, day, 480, 0);
    // Adding the entry may itself have marked bars stale; forgetting that leaves only what SetZoom
    // causes.
    views.Forget();
    views.SetZoom(200);
    EXPECT_TRUE(views.Stale(entry));
    EXPECT_EQ(views.TimeChartCaption()->height(), views.BaseRowHeight(0));
    EXPECT_EQ(views.BaseRowHeight(0), 104);
    EXPECT_EQ(views.TimeChart()->font().pixelSize(), views.ChartFontSize(0, 0));
    EXPECT_EQ(views.ChartFontSize(0, 0), 27); // 20 points at 96 DPI
    // Without this the marks left by the zoom would satisfy the next check even if SetRowSet
    // marked nothing.
    views.Forget();
    views.SetRowSet(rsTop);
    EXPECT_TRUE(views.Stale(entry));
    EXPECT_EQ(views.RowHeight(0), 36); // a third of 104 is 34
}

TEST(TimeChartSettingsTest, ChartFontSizeGivesTheScreensPixelsOnAnyTarget)
{
    struct Case
    {
        int zoom;
        int zoomOffset;
        int dpi;
        // Pixels are points x DPI / 72, rounded: 5 points on a 96 DPI screen are 6.67, so 7. At
        // 300 DPI, Trunc(10 x 96 / 300) = 3 points make 12.5 pixels, and 12 is expected. A DPI of
        // 0 gives the same result as 96.
        int pixels;
    };
    // 10 points at 100 %: 13 pixels on the screen. A 600 DPI page printed at
    // 625 % (offset 525) asks for Trunc(62.5 x 96 / 600) = 10 points there,
    // which are 83 of its pixels.
    const Case cases[] = {{100, 0, 0, 13}, {100, 0, 96, 13}, {200, 0, 0, 27}, {100, 525, 600, 83},
                          {100, 0, 300, 12}, {50, 0, 0, 7}};
    TTestViews views;
    for (const Case& c : cases) {
        views.SetZoom(c.zoom);
        EXPECT_EQ(views.ChartFontSize(c.zoomOffset, c.dpi), c.pixels) << c.zoom << " " << c.zoomOffset << " " << c.dpi;
    }
}

TEST(TimeChartSettingsTest, RowSetOnATabBeyondTheStoredOnesGrowsTheList)
{
    TTestViews views;
    views.AddResourceGroup(QStringLiteral("A"), QString());
    views.AddResourceGroup(QStringLiteral("B"), QString());
    views.SetGroupTabIndex(2);
    views.SetRowSet(rsTopMiddle);
    // An assertion rather than an expectation, since the next line reads element 2 and must not
    // run on a shorter list.
    ASSERT_EQ(views.RowSets().size(), 3u);
    EXPECT_EQ(views.RowSets()[2], rsTopMiddle);
    EXPECT_EQ(views.GetRowSet(), rsTopMiddle);
}

TEST(TimeChartSettingsTest, OverviewRowHeightIsClampedAndSizesTheStrip)
{
    struct Case
    {
        int value;
        int stored;
    };
    TTestViews views;
    views.ActionNewExecute(nullptr);
    // The stored height is held between 1 and 8: 0 is raised to 1, 12 is cut to 8, and 3 is kept.
    // The strip's height must follow the stored value, not the one passed in.
    for (const Case c : {Case{0, 1}, Case{12, 8}, Case{3, 3}}) {
        views.SetSmallTimeChartRowHeight(c.value);
        EXPECT_EQ(views.SmallTimeChartRowHeight(), c.stored);
        EXPECT_EQ(views.SmallTimeChart()->height(), c.stored * views.GetShownPositionCount());
    }
}

TEST(TimeChartSettingsTest, ScrollingClampsToTheRangeAndTheOverviewFollows)
{
    TTestViews views;
    views.ActionNewExecute(nullptr);
    views.SetColumnWidth(30);
    views.resize(900, 500);
    views.show();
    QApplication::processEvents();
    // Fixed sizes make the arithmetic independent of the window's layout: 900 pixels at 30 a day
    // show 30 days, and 600 pixels for 120 days give the overview 5 pixels a day, hence its
    // rectangle of 150.
    views.TimeChart()->setFixedSize(900, 300);
    views.SmallTimeChart()->setFixedWidth(600);
    views.SetSmallTimeChartRowHeight(8);
    const double first = Day(2026, 1, 1);
    views.SetChartRange(first, first + 120, first);
    views.UpdateScrollBars(3);
    // 30 days show of 120.
    EXPECT_EQ(views.TimeChartScrollBarBox()->HorzScrollInfo->PageSize, 30);
    EXPECT_EQ(views.TimeChartScrollBarBox()->HorzScrollInfo->Max, 120);
    EXPECT_EQ(views.SmallTimeChart()->height(), 3 * 8);
    EXPECT_EQ(views.GetOverviewViewRect(), QRect(0, 0, 150, 24));

    struct Case
    {
        double target;
        double origin;
    };
    // A target within a day snaps back to the day's start, one before the range stops at its first
    // day, and one past it stops at 120 - 30 = 90, where the last 30 days fill the chart. The
    // overview's left edge is then 50, 0 and 450.
    const Case cases[] = {{first + 10.7, first + 10}, {first - 50, first}, {first + 500, first + 90}};
    // The scroll bar shows the scroll target: an animation still under way
    // from setting up the range would name its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !views.SliderTimer().isActive(); }, orvtest::HangCeiling));
    for (const Case& c : cases) {
        views.ScrollTimeChartToDate(c.target);
        EXPECT_DOUBLE_EQ(views.ChartOrigin(), c.origin) << c.target - first;
        EXPECT_EQ(views.TimeChartScrollBarBox()->HorzScrollInfo->Position, int(c.origin - first));
        EXPECT_EQ(views.GetOverviewViewRect().left(), int((c.origin - first) * 600 / 120));
    }
    // Three rows of 54 fit into 300 pixels: no vertical scrolling, and the
    // overview's rectangle spans the strip's height.
    views.ScrollTimeChartToRow(100);
    EXPECT_EQ(views.FirstRow(), 0);
    EXPECT_EQ(views.GetOverviewViewRect().height(), 24);
    // Twenty rows do not.
    TStringList& items = views.GetColumnItems(tbTable, views.ColumnOfRole(tbTable, TColumnRole::Position));
    // Three positions exist already, so 17 more make twenty. They go straight into the column's
    // list, and the two calls after the loop bring the views up to date before anything is read.
    for (int i = 4; i <= 20; ++i)
        items.Add(QStringLiteral("\"\"\"Position %1\"\"\"").arg(i));
    views.TabControl1Change(nullptr);
    views.UpdateScrollBars(2);
    ASSERT_EQ(views.GetShownPositionCount(), 20);
    views.ScrollTimeChartToRow(100000);
    // The vertical offset is counted in pixels, not rows: 1080 pixels of rows less the 300 visible
    // leave 780 as the furthest scroll.
    EXPECT_EQ(views.FirstRow(), 20 * 54 - 300);
    EXPECT_EQ(views.ChartScrollTop(), views.FirstRow());
    // The strip grew with the rows: 20 of 8 pixels.
    ASSERT_EQ(views.SmallTimeChart()->height(), 160);
    const QRect view = views.GetOverviewViewRect();
    // 300 / 54 = 5.56 rows are visible, at 8 pixels each 44.4, rounded up to 45. The top edge
    // below is 780 x 160 / 1080 = 115.6, rounded to 116.
    EXPECT_EQ(view.height(), int(std::ceil(160 * (300.0 / 54) / 20)));
    EXPECT_EQ(view.top(), int(std::nearbyint((20 * 54 - 300) * 160.0 / (54 * 20))));
    views.ScrollTimeChartToRow(-5);
    EXPECT_EQ(views.FirstRow(), 0);
}

TEST(TimeChartSettingsTest, HeaderLabelsFromTheFormatCodes)
{
    struct Case
    {
        QStringList formats;
        double date;
        // Each part is preceded by a space, so a label begins with one. Text without a percent
        // sign, such as "cw", is copied, while the plus sign after %d leaves no trace in the
        // label.
        const char* label;
    };
    const Case cases[] = {
        {{QStringLiteral("%mmm"), QStringLiteral("%yy")}, Day(2026, 3, 1), " March 26"},
        {{QStringLiteral("cw"), QStringLiteral("%w")}, Day(2026, 3, 9), " cw 11"},
        {{QStringLiteral("%d+")}, Day(2026, 3, 9), " 9"},
        {{QStringLiteral("%dd"), QStringLiteral("%d"), QStringLiteral("%mm")}, Day(2026, 3, 12), " Thur 12 Mar"},
        {{QStringLiteral("%ddd"), QStringLiteral("%m"), QStringLiteral("%yyyy")}, Day(2027, 1, 3), " Sunday 1 2027"},
    };
    TTestViews views;
    for (const Case& c : cases)
        EXPECT_EQ(views.HeaderLabel(c.date, c.formats).toStdString(), c.label);
    // ISO weeks: 1 January 2027 is a Friday and lies in week 53 of 2026.
    EXPECT_EQ(TMainFormViews::CalendarWeekOfDate(Day(2027, 1, 1)), 53);
    // 4 January 2027 is the Monday that opens week 1, three days after a date still counted in the
    // old year's last week.
    EXPECT_EQ(TMainFormViews::CalendarWeekOfDate(Day(2027, 1, 4)), 1);
}

TEST(TimeChartSettingsTest, ZoomBoxTextRowSetItemsAndTheControlsCaptions)
{
    struct TShownViews : TTestViews
    {
        QString ZoomCaption;
        QString TransparencyCaption;
        // Keeps the caption for the checks below and does not call the base version.
        void UpdateZoomControls(int, const QString& caption) override { ZoomCaption = caption; }
        void UpdateTransparencyControls(int, const QString& caption) override { TransparencyCaption = caption; }
    };
    struct Case
    {
        const char* text;
        int zoom;
    };
    TShownViews views;
    // Text that is no number falls back to 100, and blanks around a number are ignored. Both
    // fallback cases follow a different zoom, 150 and 75, so 100 proves a reset and not merely an
    // unchanged value.
    for (const Case c : {Case{"150", 150}, Case{"x", 100}, Case{" 75 ", 75}, Case{"", 100}}) {
        views.ZoomComboBoxChange(QString::fromLatin1(c.text));
        EXPECT_EQ(views.GetZoom(), c.zoom) << c.text;
    }
    views.SetZoom(50);
    EXPECT_EQ(views.ZoomCaption, QStringLiteral("Timechart zoom (50 %)"));
    views.SetTransparency(70);
    EXPECT_EQ(views.TransparencyCaption, QStringLiteral("Transparency for filtered Tasks (70 %)"));
    for (const int tag : {2, 1, 0}) {
        views.ItemStructClick(tag);
        EXPECT_EQ(views.GetRowSet(), static_cast<TRowSet>(tag));
    }
    // A tag outside the 0 to 2 tried above must still end in a valid row set, here
    // rsTopMiddleBottom.
    views.ItemStructClick(7);
    EXPECT_EQ(views.GetRowSet(), rsTopMiddleBottom);
}
