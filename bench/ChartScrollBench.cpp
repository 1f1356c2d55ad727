// Scrolling the time chart of a large plan (10,000 bars over 200 rows) by one
// screen at 1600 x 900, the way a user's scroll does it: the chart moves,
// and the shown window repaints what the move uncovered through its paint
// events. Either in one jump (a tick of the slider that covers the whole
// screen) or animated, tick by tick, as the slider halves the way. Beside
// it, in the same run, a QGraphicsView of the same 10,000 bars (rectangles
// with their text) in a window of the same size, scrolled by the same
// pixels and repainted the same way.
//
// The chart paints at its own pace, so the paint counters say that every
// step was painted (`paints`) on both sides.
#include "BenchViews.h"
#include "tests/common/PaintCounter.h"
#include "document/DateRoutines.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <memory>
#include <vector>

namespace {

constexpr int ChartWidth = 1600;
constexpr int ChartHeight = 900;
constexpr int Rows = 200;
constexpr int BarsPerRow = 50;
constexpr int DayWidth = 20;

using TBenchViews = orvview::TRangeViews;

double FirstDay()
{
    return EncodeDateChecked(2026, 1, 5);
}

std::unique_ptr<TBenchViews> views;

TBenchViews& Plan()
{
    if (views)
        return *views;
    views = std::make_unique<TBenchViews>();
    // The window goes with the application, not after it.
    qAddPostRoutine([] { views.reset(); });
    TBenchViews& v = *views;
    orvbench::NewPlanWithMachines(v, Rows);
    v.SetColumnWidth(DayWidth);
    v.ColorsTasks() = {0x00C000, 0xFF8000, 0x00FFFF};
    orvbench::ShowChart(v, ChartWidth, ChartHeight);
    QApplication::processEvents();
    orvbench::AddBarsEveryThirdDay(v, Rows, BarsPerRow, FirstDay());
    v.UpdateScrollBars(3);
    QApplication::processEvents();
    return v;
}

std::unique_ptr<orvbench::TBarScene> sceneView;

orvbench::TBarScene& SceneView()
{
    if (sceneView)
        return *sceneView;
    sceneView = orvbench::ShowBarScene(Plan(), Rows, FirstDay(), QSize(ChartWidth, ChartHeight));
    qAddPostRoutine([] { sceneView.reset(); });
    return *sceneView;
}

// The steps in which the slider covers `distance`: half the rest each
// tick, rounded up (80 days: 40, 20, 10, 5, 3, 1, 1).
std::vector<int> SliderSteps(int distance)
{
    std::vector<int> steps;
    while (distance > 0) {
        const int step = (distance + 1) / 2;
        steps.push_back(step);
        distance -= step;
    }
    return steps;
}

// Arg 0: one jump of a screen; arg 1: the slider's ticks, each painted.
std::vector<int> StepsOfOneScreen(int screen, bool animated)
{
    return animated ? SliderSteps(screen) : std::vector<int>{screen};
}

void BM_TimeChartScrollOneScreen(benchmark::State& state)
{
    TBenchViews& v = Plan();
    const int screenDays = ChartWidth / v.GetDayWidth();
    const std::vector<int> steps = StepsOfOneScreen(screenDays, state.range(0) != 0);
    // Every run starts at the plan's first day and scrolls forth and back.
    v.ScrollTimeChartToDate(FirstDay());
    QApplication::processEvents();
    orvtest::TPaintCounter counter;
    v.TimeChart()->installEventFilter(&counter);
    int direction = 1;
    for (auto _ : state) {
        for (const int step : steps) {
            v.ScrollTimeChartToDate(v.ChartOrigin() + direction * step);
            QApplication::processEvents();
        }
        direction = -direction;
    }
    v.TimeChart()->removeEventFilter(&counter);
    state.counters["paints"] = benchmark::Counter(counter.Paints, benchmark::Counter::kAvgIterations);
    state.counters["bars"] = double(Rows * BarsPerRow);
}
BENCHMARK(BM_TimeChartScrollOneScreen)->ArgName("animated")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GraphicsViewScrollOneScreen(benchmark::State& state)
{
    orvbench::TBarScene& s = SceneView();
    const std::vector<int> steps = StepsOfOneScreen(ChartWidth / DayWidth, state.range(0) != 0);
    QScrollBar* bar = s.View.horizontalScrollBar();
    bar->setValue(int((FirstDay() - Plan().FirstDate()) * DayWidth));
    QApplication::processEvents();
    orvtest::TPaintCounter counter;
    s.View.viewport()->installEventFilter(&counter);
    int direction = 1;
    for (auto _ : state) {
        for (const int step : steps) {
            bar->setValue(bar->value() + direction * step * DayWidth);
            QApplication::processEvents();
        }
        direction = -direction;
    }
    s.View.viewport()->removeEventFilter(&counter);
    state.counters["paints"] = benchmark::Counter(counter.Paints, benchmark::Counter::kAvgIterations);
    state.counters["bars"] = double(s.Scene.items().size() / 2);
}
BENCHMARK(BM_GraphicsViewScrollOneScreen)->ArgName("animated")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
