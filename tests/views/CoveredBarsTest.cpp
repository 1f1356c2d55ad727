// Bars that later bars cover wholly are left out of the chart's paint: the
// chart looks the same, pixel for pixel, as when every bar is drawn, and a
// bar that shows in any way (through a filtered bar or a colour that lets
// it through, or selected) is still drawn.
#include "ShownChartFixture.h"

#include "common/TestSupport.h"
#include "views/CoveredDraws.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace orvview;

namespace {

TEST(CoveredDrawsTest, ADrawingShowsUnlessOpaqueDrawingsAfterItPaintOverAllItTouches)
{
    // Drawings in paint order: what each touches, what it leaves opaque and
    // whether its colours are opaque.
    struct Draw
    {
        QRect touched;
        QRect opaque;
        bool solid = true;
    };
    struct Case
    {
        const char* what;
        std::vector<Draw> draws;
        std::vector<bool> shows;
    };
    const QRect bar(10, 20, 30, 10);
    const QRect wide(5, 20, 40, 10);
    const QRect wider(0, 20, 50, 10);
    const QRect left(10, 20, 15, 10);
    const QRect right(25, 20, 15, 10);
    const QRect rightApart(26, 20, 14, 10);
    const QRect shaded = bar.adjusted(0, 0, 8, 8);
    const QRect tall(0, 0, 100, 60);
    const QRect low(0, 21, 100, 8);
    const QRect upperHalf(0, 20, 100, 5);
    const QRect lowerHalf(0, 25, 100, 5);
    const Case cases[] = {
        {"under a later bar of its row", {{bar, bar}, {wide, wide}}, {false, true}},
        {"under the very same rectangle", {{bar, bar}, {bar, bar}}, {false, true}},
        {"under two later bars that touch", {{bar, bar}, {left, left}, {right, right}}, {false, true, true}},
        {"a column left free between them", {{bar, bar}, {left, left}, {rightApart, rightApart}}, {true, true, true}},
        {"over the bar after it", {{wide, wide}, {bar, bar}}, {true, true}},
        {"under a later bar that blends", {{bar, bar}, {wide, QRect()}}, {true, true}},
        {"under a later bar that lets through", {{bar, bar}, {wide, wide, false}}, {true, true}},
        {"its shadow reaching out of the row", {{shaded, bar}, {wider, wider}}, {true, true}},
        {"under a later bar of more lines", {{bar, bar}, {tall, tall}}, {false, true}},
        {"under a later bar of fewer lines", {{bar, bar}, {low, low}}, {true, true}},
        {"under pieces of two bands", {{bar, bar}, {upperHalf, upperHalf}, {lowerHalf, lowerHalf}}, {true, true, true}},
        {"under a bar that is covered itself", {{bar, bar}, {wide, wide}, {wider, wider}}, {false, false, true}},
        {"touching nothing", {{QRect(), QRect()}, {wider, wider}}, {true, true}},
    };
    for (const Case& c : cases) {
        std::vector<TLayeredDraw> draws;
        for (const Draw& d : c.draws)
            draws.push_back({d.touched, d.opaque});
        const int marked = MarkCoveredDraws(draws, [&](size_t i) { return c.draws[i].solid; });
        std::vector<bool> shows;
        for (const TLayeredDraw& d : draws)
            shows.push_back(d.Shows);
        EXPECT_EQ(shows, c.shows) << c.what;
        EXPECT_EQ(marked, std::count(c.shows.begin(), c.shows.end(), false)) << c.what;
    }
}

// Where two renders of the chart differ first; empty when they are the same.
std::string FirstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "the sizes differ";
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16)
                    .toStdString();
        }
    }
    return {};
}

constexpr TColor Green = 0x00C000;

class CoveredBarsTest : public TShownChartTest
{
protected:
    void NewPlan() override
    {
        TShownChartTest::NewPlan();
        Views.ColorsTasks() = {Green, 0xFF8000, 0x00FFFF};
        Views.SetTransparency(50);
    }

    TEntryData* AddTask(double start, int days, int position, const QString& text = QString())
    {
        TEntryData* entry = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, start, 480 * days, position);
        Views.SetRoleCellText(entry, TColumnRole::TextCenterMiddle, text);
        return entry;
    }

    void ShowPlan()
    {
        Views.UpdateDateRange();
        Views.ScrollTimeChartToDate(Origin);
    }

    int X(double date) const { return int((date - Origin) * DayWidth); }

    // What a person sees, painted from nothing kept, and again from the
    // bars' pictures kept by the first paint.
    std::vector<QImage> Grabs(const QString& name)
    {
        Views.AllBarsStale();
        std::vector<QImage> images;
        for (int paint = 0; paint < 3; ++paint)
            images.push_back(Views.TimeChart()->grab().toImage().convertToFormat(QImage::Format_RGB32));
        orvtest::SaveImage(images.front(), name);
        return images;
    }

    // The same with every bar drawn.
    QImage GrabDrawingEveryBar(const QString& name)
    {
        Views.SetLeaveOutCoveredBars(false);
        const QImage image = Grabs(name).front();
        EXPECT_EQ(Views.BarsCovered(), 0);
        Views.SetLeaveOutCoveredBars(true);
        return image;
    }
};

class DenseCoveredBarsTest : public CoveredBarsTest
{
protected:
    std::vector<TEntryData*> Tasks;

    // Rows of bars on top of one another in every way: short under long and
    // long under short, texts wider than their bars, a colour and the grey
    // of no colour, an absence under them, filtered bars and selected bars.
    void SetUp() override
    {
        CoveredBarsTest::SetUp();
        for (int i = 0; i < 240; ++i) {
            const double start = Origin + (i * 7919) % 26;
            const int days = 1 + (i * 31) % 5;
            TEntryData* task =
                AddTask(start, days, i % 3, QStringLiteral("Order %1 of a text wider than its bar").arg(i));
            if (i % 4 == 1)
                Views.SetRoleCellText(task, TColumnRole::Color, QStringLiteral("No such state"));
            Tasks.push_back(task);
        }
        ASSERT_NE(Views.AddEntry(Views.NextEntryId(), tbExclude, eoQuiet, Origin + 4, 480 * 3, 2), nullptr);
        ShowPlan();
        Views.SetEntryHidden(Tasks[200], true);
        Views.SetEntryHidden(Tasks[230], true);
        for (const int i : {100, 233})
            Views.TreeOfTable(tbTable)->SetSelected(Tasks[size_t(i)]->Node(), true);
        ASSERT_TRUE(Views.IsEntrySelected(Tasks[100]));
    }
};

} // namespace

TEST_F(DenseCoveredBarsTest, ADenseRowLooksTheSameWithItsCoveredBarsLeftOut)
{
    const std::vector<TEntryData*>& tasks = Tasks;

    const QImage every = GrabDrawingEveryBar(QStringLiteral("covered-bars-every-bar.png"));
    const std::vector<QImage> seen = Grabs(QStringLiteral("covered-bars-left-out.png"));
    const int covered = Views.BarsCovered();
    // Most bars of the rows lie under later ones.
    EXPECT_GT(covered, 120);
    for (size_t paint = 0; paint < seen.size(); ++paint)
        EXPECT_EQ(FirstDifference(seen[paint], every), "") << "paint " << paint;
    // A bar left out keeps no picture: the pictures kept are those of the
    // bars that showed (a selected bar is drawn twice, never left out).
    int pictures = 0;
    for (TEntryData* task : tasks)
        pictures += !Views.CachedBarPart(task).isEmpty();
    EXPECT_EQ(pictures + covered, int(tasks.size()));
}

// One bar under a later one of the same row; whether it can show decides
// whether it is drawn.
TEST_F(CoveredBarsTest, ACoveredBarIsDrawnWhereverItCanShow)
{
    struct Case
    {
        const char* what;
        std::function<void(TEntryData* under, TEntryData* over)> make;
        bool shows;
    };
    const auto select = [&](TEntryData* entry) { Views.TreeOfTable(tbTable)->SetSelected(entry->Node(), true); };
    const Case cases[] = {
        {"under an opaque bar", [](TEntryData*, TEntryData*) {}, false},
        {"under a selected bar", [&](TEntryData*, TEntryData* over) { select(over); }, false},
        {"under a filtered bar", [&](TEntryData*, TEntryData* over) { Views.SetEntryHidden(over, true); }, true},
        {"under a bar of no colour", [&](TEntryData*, TEntryData*) { Views.ColorsTasks()[0] = clNone; }, true},
        {"selected", [&](TEntryData* under, TEntryData*) { select(under); }, true},
    };
    for (const Case& c : cases) {
        NewPlan();
        // Grey on days 3 and 4 of the plan, under a green bar over days 2 to 6.
        TEntryData* under = AddTask(Origin + 3, 2, 0);
        Views.SetRoleCellText(under, TColumnRole::Color, QStringLiteral("No such state"));
        TEntryData* over = AddTask(Origin + 2, 5, 0);
        ShowPlan();
        c.make(under, over);

        const QImage every = GrabDrawingEveryBar(QStringLiteral("covered-bar-every-bar.png"));
        const QImage seen = Grabs(QStringLiteral("covered-bar-%1.png").arg(c.shows)).front();
        EXPECT_EQ(FirstDifference(seen, every), "") << c.what;
        EXPECT_EQ(Views.BarsCovered(), c.shows ? 0 : 1) << c.what;
        EXPECT_EQ(Views.CachedBarPart(under).isEmpty(), !c.shows) << c.what;
        // Where it lies, the bar shows or not: beside it the other bar alone.
        const QRect bar = Views.EntryRect(over, Views.FirstRow(), Views.ChartOrigin(), Views.GetChartEndDate(),
                                          Views.RowHeight(0), Views.TimeChartWidth(), false);
        const int y = bar.top() + 3;
        EXPECT_EQ(seen.pixel(X(Origin + 3) + 3, y) != seen.pixel(X(Origin + 6) + 3, y), c.shows) << c.what;
    }
}

TEST_F(DenseCoveredBarsTest, TheOverviewStripLooksTheSameWithItsCoveredBarsLeftOut)
{
    // Red bars that overlap, grey ones that do not, the selected ones in
    // their flash's contrast colour; rows high enough to show each bar's
    // outline apart from its fill.
    Views.DetectOverlaps();
    Views.SetFlashIndex(4);
    Views.SetSmallTimeChartRowHeight(8);
    QApplication::processEvents();
    ASSERT_GE(Views.SmallTimeChart()->height(), 8 * Views.GetShownPositionCount());
    const auto grab = [&](bool leaveOut) {
        Views.SetLeaveOutCoveredBars(leaveOut);
        const QImage image = Views.SmallTimeChart()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        Views.SetLeaveOutCoveredBars(true);
        return image;
    };
    const QImage every = grab(false);
    EXPECT_EQ(Views.BarsCovered(), 0);
    const QImage seen = grab(true);
    orvtest::SaveImage(seen, QStringLiteral("covered-bars-overview.png"));
    EXPECT_GT(Views.BarsCovered(), 120);
    EXPECT_EQ(FirstDifference(seen, every), "");
}

// Only where each bar's pixels are known are covered bars left out: a page
// or a picture of the chart, and a chart painted at twice its size (a bar's
// outline may reach half a pixel beyond it there), draw every bar.
TEST_F(DenseCoveredBarsTest, PagesPicturesAndScaledPaintsDrawEveryBar)
{
    struct Case
    {
        const char* what;
        std::function<void(QPainter&)> paint;
    };
    const Case cases[] = {
        {"the chart at its own size",
         [&](QPainter& painter) { Views.TimeChart()->PaintTo(painter); }},
        {"the chart at twice its size",
         [&](QPainter& painter) {
             painter.scale(2, 2);
             Views.TimeChart()->PaintTo(painter);
         }},
        {"a page or a picture",
         [&](QPainter& painter) {
             TCanvas canvas(&painter);
             Views.PaintTimeChartTo(canvas, ChartWidth, Views.ChartOrigin(), Views.GetChartEndDate(), ChartHeight * 2,
                                    0, 0, true, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        QImage image(ChartWidth * 2, ChartHeight * 2, QImage::Format_RGB32);
        QPainter painter(&image);
        c.paint(painter);
        // Each draws the rows' bars: only the chart at its own size leaves
        // the covered ones out.
        EXPECT_EQ(Views.BarsCovered() > 0, &c == &cases[0]) << c.what << ": " << Views.BarsCovered();
        EXPECT_GT(Views.EntriesLookedAt(), 200) << c.what;
    }
}
