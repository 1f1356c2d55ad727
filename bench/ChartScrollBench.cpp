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
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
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

// Where the plan's bars start (see AddBarsEveryThirdDay).
double BarStart(int k)
{
    return FirstDay() + k * 3;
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

// The same bars in a graphics scene: a rectangle per bar with its text
// centred on it, at the chart's pixels (whole range from the first date).
struct TSceneView
{
    QGraphicsScene Scene;
    QGraphicsView View{&Scene};
};

std::unique_ptr<TSceneView> sceneView;

TSceneView& SceneView()
{
    if (sceneView)
        return *sceneView;
    sceneView = std::make_unique<TSceneView>();
    qAddPostRoutine([] { sceneView.reset(); });
    TBenchViews& v = Plan();
    TSceneView& s = *sceneView;
    const int rowHeight = v.RowHeight(0);
    const int shrink = timechart::BarShrink(rowHeight);
    QFont font(v.ChartFontName());
    font.setPixelSize(v.ChartFontSize(0, 0));
    const double origin = v.FirstDate();
    s.Scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    for (int row = 0; row < Rows; ++row) {
        for (int k = 0; k < BarsPerRow; ++k) {
            const int left = int((BarStart(k) - origin) * DayWidth);
            const QRectF r(left, row * rowHeight + shrink, 2 * DayWidth, rowHeight - 2 * shrink);
            auto* bar = s.Scene.addRect(r.adjusted(0, 0, -1, -1), QPen(Qt::black), QColor(0, 0xC0, 0));
            auto* text = new QGraphicsSimpleTextItem(QStringLiteral("Order %1").arg(row * BarsPerRow + k), bar);
            text->setFont(font);
            const QRectF box = text->boundingRect();
            text->setPos(r.center() - box.center());
        }
    }
    s.Scene.setSceneRect(0, 0, (v.LastDate() - origin) * DayWidth, Rows * rowHeight);
    // Its scroll bars show and follow, as the chart's do; the viewport is
    // the chart's size.
    s.View.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    s.View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    s.View.setFrameShape(QFrame::NoFrame);
    s.View.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    s.View.setBackgroundBrush(Qt::white);
    s.View.resize(ChartWidth + s.View.verticalScrollBar()->sizeHint().width(),
                  ChartHeight + s.View.horizontalScrollBar()->sizeHint().height());
    s.View.show();
    QApplication::processEvents();
    if (s.View.viewport()->size() != QSize(ChartWidth, ChartHeight))
        qFatal("The graphics view's viewport is %dx%d", s.View.viewport()->width(), s.View.viewport()->height());
    s.View.horizontalScrollBar()->setValue(int((FirstDay() - origin) * DayWidth));
    QApplication::processEvents();
    return s;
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
    TSceneView& s = SceneView();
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
