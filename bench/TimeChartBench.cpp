// Painting the time chart of a large plan (10,000 bars over 200 rows) at
// 1600 x 900: after every bar went stale (their shaped texts kept), with
// nothing kept at all, the paint after that, with warm bar caches, and the
// overview strip of the whole plan; beside each, a floor that draws the same
// rectangles and texts straight onto a QPainter. Beside the cold paint, its
// peer: a QGraphicsView without cache of the same bars, a viewport of the
// same size rendered into the same image.
#include "BenchViews.h"
#include "document/DateRoutines.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <memory>

namespace {

constexpr int ChartWidth = 1600;
constexpr int ChartHeight = 900;
constexpr int Rows = 200;
constexpr int BarsPerRow = 50;
const double FirstDay = EncodeDateChecked(2026, 1, 5);

using TBenchViews = orvview::TRangeViews;

std::unique_ptr<TBenchViews> views;

// One plan for every benchmark of this file: building it takes longer than
// the paints measured.
TBenchViews& Plan()
{
    if (views)
        return *views;
    views = std::make_unique<TBenchViews>();
    // The window goes with the application, not after it.
    qAddPostRoutine([] { views.reset(); });
    TBenchViews& v = *views;
    orvbench::NewPlanWithMachines(v, Rows);
    v.ColorsTasks() = {0x00C000, 0xFF8000, 0x00FFFF};
    orvbench::ShowChart(v, ChartWidth, ChartHeight);
    v.SmallTimeChart()->setFixedSize(ChartWidth, Rows * 2);
    QApplication::processEvents();

    orvbench::AddBarsEveryThirdDay(v, Rows, BarsPerRow, FirstDay);
    return v;
}

QImage& Target(int width, int height)
{
    static QImage image;
    if (image.width() != width || image.height() != height)
        image = QImage(width, height, QImage::Format_RGB32);
    return image;
}

void PaintChart(TBenchViews& v)
{
    QImage& image = Target(ChartWidth, ChartHeight);
    QPainter painter(&image);
    v.TimeChart()->PaintTo(painter);
}

// The bars that show in the chart, by their rectangles.
int ShownBars(TBenchViews& v);

void BM_TimeChartColdPaint(benchmark::State& state)
{
    TBenchViews& v = Plan();
    for (auto _ : state) {
        state.PauseTiming();
        v.AllBarsStale();
        state.ResumeTiming();
        PaintChart(v);
    }
    state.counters["bars"] = double(ShownBars(v));
}
BENCHMARK(BM_TimeChartColdPaint)->Unit(benchmark::kMillisecond);

// The cold paint with nothing kept from before, not even the bars' shaped
// texts: the first paint in a font (a zoom step that changes the font's size).
void BM_TimeChartFirstPaint(benchmark::State& state)
{
    TBenchViews& v = Plan();
    for (auto _ : state) {
        state.PauseTiming();
        v.AllBarsStale();
        v.BarTextShapes().Clear();
        state.ResumeTiming();
        PaintChart(v);
    }
    state.counters["bars"] = double(ShownBars(v));
}
BENCHMARK(BM_TimeChartFirstPaint)->Unit(benchmark::kMillisecond);

// The paint after a cold one, nothing changed: each bar is drawn again and
// its pixels are kept for the paints after it (a bar is kept only once it
// is drawn a second time as it was).
void BM_TimeChartSecondPaint(benchmark::State& state)
{
    TBenchViews& v = Plan();
    for (auto _ : state) {
        state.PauseTiming();
        v.AllBarsStale();
        PaintChart(v);
        state.ResumeTiming();
        PaintChart(v);
    }
    state.counters["kept"] = double(v.BarsKept());
}
BENCHMARK(BM_TimeChartSecondPaint)->Unit(benchmark::kMillisecond);

std::unique_ptr<orvbench::TBarScene> scene;

orvbench::TBarScene& Scene()
{
    if (scene)
        return *scene;
    scene = orvbench::ShowBarScene(Plan(), Rows, FirstDay, QSize(ChartWidth, ChartHeight));
    qAddPostRoutine([] { scene.reset(); });
    return *scene;
}

void BM_GraphicsViewColdPaint(benchmark::State& state)
{
    orvbench::TBarScene& s = Scene();
    const QRect source = s.View.viewport()->rect();
    for (auto _ : state) {
        QImage& image = Target(ChartWidth, ChartHeight);
        QPainter painter(&image);
        s.View.render(&painter, QRectF(image.rect()), source);
    }
    // Each bar is a rectangle and its text.
    state.counters["bars"] = double(s.View.items(source).size() / 2);
}
BENCHMARK(BM_GraphicsViewColdPaint)->Unit(benchmark::kMillisecond);

void BM_TimeChartWarmPaint(benchmark::State& state)
{
    TBenchViews& v = Plan();
    PaintChart(v);
    for (auto _ : state)
        PaintChart(v);
}
BENCHMARK(BM_TimeChartWarmPaint)->Unit(benchmark::kMillisecond);

// The same bars as rectangles with their text, and the same free-day
// columns, drawn on a bare QPainter: the least a chart paint can cost.
struct TFloorBar
{
    QRect Rect;
    QString Text;
};

std::vector<TFloorBar> VisibleBars(TBenchViews& v, bool overview)
{
    std::vector<TFloorBar> bars;
    const int rowHeight = overview ? v.SmallTimeChart()->height() / v.GetShownPositionCount() : v.RowHeight(0);
    const double first = overview ? v.FirstDate() : v.ChartOrigin();
    const double last = overview ? v.LastDate() : v.GetChartEndDate();
    const int width = overview ? v.SmallTimeChart()->width() : ChartWidth;
    const QRect area(0, 0, width, overview ? v.SmallTimeChart()->height() : ChartHeight);
    v.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        const QRect r = v.EntryRect(entry, overview ? 0 : v.FirstRow(), first, last, rowHeight, width, overview);
        if (r.intersects(area))
            bars.push_back({r, v.GetRoleCellText(entry, TColumnRole::TextCenterMiddle)});
    });
    return bars;
}

int ShownBars(TBenchViews& v)
{
    return int(VisibleBars(v, false).size());
}

void BM_TimeChartPlainPainterFloor(benchmark::State& state)
{
    TBenchViews& v = Plan();
    const std::vector<TFloorBar> bars = VisibleBars(v, false);
    QFont font(v.ChartFontName());
    font.setPixelSize(v.ChartFontSize(0, 0));
    for (auto _ : state) {
        QImage& image = Target(ChartWidth, ChartHeight);
        QPainter painter(&image);
        painter.setFont(font);
        painter.fillRect(image.rect(), Qt::white);
        for (int day = 0; day < ChartWidth / v.GetDayWidth(); day += 7)
            painter.fillRect(QRect(day * v.GetDayWidth(), 0, 2 * v.GetDayWidth(), ChartHeight), QColor(0xCC, 0xE5, 0xF0));
        for (const TFloorBar& bar : bars) {
            painter.setPen(Qt::black);
            painter.setBrush(QColor(0, 0xC0, 0));
            painter.drawRect(bar.Rect.adjusted(0, 0, -1, -1));
            painter.drawText(bar.Rect, Qt::AlignCenter | Qt::TextSingleLine, bar.Text);
        }
    }
    state.counters["bars"] = double(bars.size());
}
BENCHMARK(BM_TimeChartPlainPainterFloor)->Unit(benchmark::kMillisecond);

void BM_OverviewStripPaint(benchmark::State& state)
{
    TBenchViews& v = Plan();
    for (auto _ : state) {
        QImage& image = Target(ChartWidth, v.SmallTimeChart()->height());
        QPainter painter(&image);
        v.SmallTimeChart()->PaintTo(painter);
    }
}
BENCHMARK(BM_OverviewStripPaint)->Unit(benchmark::kMillisecond);

void BM_OverviewStripPlainPainterFloor(benchmark::State& state)
{
    TBenchViews& v = Plan();
    const std::vector<TFloorBar> bars = VisibleBars(v, true);
    for (auto _ : state) {
        QImage& image = Target(ChartWidth, v.SmallTimeChart()->height());
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setPen(Qt::black);
        painter.setBrush(QColor(0xCC, 0xE5, 0xF0));
        for (const TFloorBar& bar : bars)
            painter.drawRect(bar.Rect.adjusted(0, 0, -1, -1));
    }
    state.counters["bars"] = double(bars.size());
}
BENCHMARK(BM_OverviewStripPlainPainterFloor)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A zoom step re-lays out every bar: each is marked stale and what it
// covers is scheduled for repainting.
void BM_TimeChartZoomStep(benchmark::State& state)
{
    TBenchViews& v = Plan();
    int zoom = 100;
    for (auto _ : state) {
        zoom = zoom == 100 ? 150 : 100;
        v.SetZoom(zoom);
    }
    v.SetZoom(100);
}
BENCHMARK(BM_TimeChartZoomStep)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The floor of a zoom step: every bar marked stale and both charts
// scheduled whole, with no per-bar work.
void BM_TimeChartZoomStepWholeRepaintFloor(benchmark::State& state)
{
    TBenchViews& v = Plan();
    for (auto _ : state) {
        v.AllBarsStale();
        v.InvalidateTimeCharts(true);
    }
}
BENCHMARK(BM_TimeChartZoomStepWholeRepaintFloor)->Unit(benchmark::kMillisecond);

} // namespace
