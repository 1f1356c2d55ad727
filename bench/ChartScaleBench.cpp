// What a gesture on the chart costs as the plan grows: 10,000, 500,000 and
// 1,000,000 tasks over 100 machines and three years, the chart 1600 x 214
// pixels at the plan's start (about 140 bars show). A warm paint, the hover
// test under a pointer over empty chart after a change, and a bar moved by a
// day with the paint after it should cost what shows, not what the plan
// holds. Beside them, the walk over every entry that a paint or a hover test
// made before the chart kept its rows' entries: the cost the index saves.
// Scrolling a screen of days paints other bars of the same rows.
#include "ScalePlan.h"
#include "document/DateRoutines.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace orvbench::scale;

void Count(benchmark::State& state, TScaleViews& v)
{
    state.counters["entries"] = double(v.GetEntryCount(tbTable));
    state.counters["looked_at"] = double(v.EntriesLookedAt());
}

// The peers below paint every bar, also those that bars drawn after them
// cover wholly, as the chart did before it left them out; the plan is kept
// for the benchmarks after them as it was.
class TEveryBarDrawn
{
public:
    TEveryBarDrawn(TScaleViews& v, bool every) : FViews(v) { v.SetLeaveOutCoveredBars(!every); }
    ~TEveryBarDrawn() { FViews.SetLeaveOutCoveredBars(true); }
    TEveryBarDrawn(const TEveryBarDrawn&) = delete;
    TEveryBarDrawn& operator=(const TEveryBarDrawn&) = delete;

private:
    TScaleViews& FViews;
};

void CountBars(benchmark::State& state, TScaleViews& v)
{
    Count(state, v);
    state.counters["covered"] = double(v.BarsCovered());
}

void WarmPaint(benchmark::State& state, bool everyBar)
{
    TScaleViews& v = Plan(state);
    const TEveryBarDrawn drawn(v, everyBar);
    PaintChart(v);
    for (auto _ : state)
        PaintChart(v);
    CountBars(state, v);
}

void BM_ChartScale_WarmPaint(benchmark::State& state)
{
    WarmPaint(state, false);
}
BENCHMARK(BM_ChartScale_WarmPaint)->Apply(ScaleSizes);

void BM_ChartScale_WarmPaintDrawingEveryBar(benchmark::State& state)
{
    WarmPaint(state, true);
}
BENCHMARK(BM_ChartScale_WarmPaintDrawingEveryBar)->Apply(ScaleSizes);

// The chart scrolled by a screen of days and back, painted after each: the
// days shown change, and with them the bars the index names.
void ScrollOneScreen(benchmark::State& state, bool everyBar)
{
    TScaleViews& v = Plan(state);
    const TEveryBarDrawn drawn(v, everyBar);
    const double screen = double(ChartWidth) / v.GetDayWidth();
    const double from = FirstDay + 300;
    v.ScrollTimeChartToDate(from);
    PaintChart(v);
    double to = from + screen;
    for (auto _ : state) {
        v.ScrollTimeChartToDate(to);
        PaintChart(v);
        to = to == from ? from + screen : from;
    }
    v.ScrollTimeChartToDate(FirstDay);
    CountBars(state, v);
}

void BM_ChartScale_ScrollOneScreen(benchmark::State& state)
{
    ScrollOneScreen(state, false);
}
BENCHMARK(BM_ChartScale_ScrollOneScreen)->Apply(ScaleSizes);

void BM_ChartScale_ScrollOneScreenDrawingEveryBar(benchmark::State& state)
{
    ScrollOneScreen(state, true);
}
BENCHMARK(BM_ChartScale_ScrollOneScreenDrawingEveryBar)->Apply(ScaleSizes);

// The peer: what the paint did first before the index, a walk over every
// entry of both tables that picks those of the rows shown.
void BM_ChartScale_WalkEveryEntry(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    const timechart::TRowSpan rows = timechart::RowsMeeting(0, ChartHeight - 1, -int64_t(v.FirstRow()), v.RowHeight(0),
                                                            v.GetShownPositionCount());
    for (auto _ : state) {
        int picked = 0;
        for (const TWhichTable table : {tbTable, tbExclude}) {
            TDocumentGridTree* tree = v.TreeOfTable(table);
            for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node)) {
                const TEntryData* entry = v.EntryOfNode(tree, node);
                const int32_t row = table == tbTable ? v.EntryRow(entry) : UnassignedPosition;
                picked += row < 0 || rows.Contains(row);
            }
        }
        benchmark::DoNotOptimize(picked);
    }
    state.counters["entries"] = double(v.GetEntryCount(tbTable));
}
BENCHMARK(BM_ChartScale_WalkEveryEntry)->Apply(ScaleSizes);

// A pointer over empty chart after the chart changed: the hover test finds no bar.
void BM_ChartScale_HoverOverEmptyChart(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    v.SetDragPoints(QPoint(ChartWidth - 5, ChartHeight - 5), QPoint(ChartWidth - 5, ChartHeight - 5));
    for (auto _ : state) {
        v.InvalidateTimeCharts(false);
        v.UpdateHoverInfo();
        benchmark::DoNotOptimize(v.DragEntry());
    }
    Count(state, v);
}
BENCHMARK(BM_ChartScale_HoverOverEmptyChart)->Apply(ScaleSizes);

// A bar on the first row moved by a day and back, each an undo step, with
// the chart painted after each: what a one-day drag makes the chart do.
// Settled, each move is followed by what the window does once it is idle
// again: the overlap check's debounce runs out and the idle tick brings the
// rows, the date range and the overlaps up to date.
void MoveABarOneDay(benchmark::State& state, bool settled)
{
    TScaleViews& v = Plan(state);
    TEntryData* bar = v.FindFirstEntryOfPosition(0);
    if (!bar) {
        state.SkipWithError("no bar on the first row");
        return;
    }
    // The plan settled once before: its first overlap check looks at every task.
    v.OverlappingTimerTimer();
    v.IdleTimerTimer();
    PaintChart(v);
    double step = 1;
    for (auto _ : state) {
        {
            TMainFormDocument::TUndoGroupGuard group(v);
            v.SetEntryStart(bar, v.EntryStart(bar) + step);
        }
        if (settled) {
            v.OverlappingTimerTimer();
            v.IdleTimerTimer();
        }
        PaintChart(v);
        step = -step;
    }
    Count(state, v);
}

void BM_ChartScale_MoveABarOneDay(benchmark::State& state)
{
    MoveABarOneDay(state, false);
}

void BM_ChartScale_MoveABarOneDayAndSettle(benchmark::State& state)
{
    MoveABarOneDay(state, true);
}
BENCHMARK(BM_ChartScale_MoveABarOneDayAndSettle)->Apply(ScaleSizes);
BENCHMARK(BM_ChartScale_MoveABarOneDay)->Apply(ScaleSizes);

// A task drawn on the first row at the plan's start, selected, and removed
// again by Undo, the chart painted after each: adding or removing one task
// should cost what shows, not what the plan holds. Settled, each step is
// followed by the window's idle work, as after a move.
void AddATaskAndUndo(benchmark::State& state, bool settled)
{
    TScaleViews& v = Plan(state);
    TEntryData* first = v.FindFirstEntryOfPosition(0);
    if (!first) {
        state.SkipWithError("no bar on the first row");
        return;
    }
    const double start = v.EntryStart(first);
    v.OverlappingTimerTimer();
    v.IdleTimerTimer();
    PaintChart(v);
    const int before = v.GetEntryCount(tbTable);
    TBaseGridTree* tree = v.TreeOfTable(tbTable);
    const auto settle = [&] {
        if (settled) {
            v.OverlappingTimerTimer();
            v.IdleTimerTimer();
        }
        PaintChart(v);
    };
    for (auto _ : state) {
        {
            TMainFormDocument::TUndoGroupGuard group(v);
            TEntryData* entry = v.AddEntry(v.NextEntryId(), tbTable, eoLocal, start, 480, 0);
            if (!entry) {
                state.SkipWithError("the task was not added");
                break;
            }
            tree->SetFocusedNode(entry->Node());
            tree->ClearSelection();
            tree->SetSelected(entry->Node(), true);
        }
        settle();
        v.UndoRedo().Undo();
        settle();
    }
    if (v.GetEntryCount(tbTable) != before)
        state.SkipWithError("Undo did not remove the task");
    Count(state, v);
}

void BM_ChartScale_AddATaskAndUndo(benchmark::State& state)
{
    AddATaskAndUndo(state, false);
}

void BM_ChartScale_AddATaskAndUndoAndSettle(benchmark::State& state)
{
    AddATaskAndUndo(state, true);
}
BENCHMARK(BM_ChartScale_AddATaskAndUndo)->Apply(ScaleSizes);
BENCHMARK(BM_ChartScale_AddATaskAndUndoAndSettle)->Apply(ScaleSizes);

// A thousand tasks spread over the plan (every n-th of the tree) moved a day
// in one undo group, then that group undone: Undo brings back what a thousand
// entries were, and may grow with the plan, within twice a plain stable sort
// of the plan's tasks by start (BM_ChartScale_StableSortStarts). Settled, the
// idle work after the Undo follows it, as after a move.
constexpr int MovedTasks = 1000;

void UndoThousandMoves(benchmark::State& state, bool settled)
{
    TScaleViews& v = Plan(state);
    std::vector<TEntryData*> moved;
    const int64_t every = std::max<int64_t>(1, v.GetEntryCount(tbTable) / MovedTasks);
    int64_t i = 0;
    v.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        if (i++ % every == 0 && moved.size() < size_t(MovedTasks))
            moved.push_back(entry);
    });
    const double first = v.EntryStart(moved.front());
    PaintChart(v);
    for (auto _ : state) {
        state.PauseTiming();
        {
            TMainFormDocument::TUndoGroupGuard group(v);
            for (TEntryData* entry : moved)
                v.SetEntryStart(entry, v.EntryStart(entry) + 1);
        }
        v.OverlappingTimerTimer();
        v.IdleTimerTimer();
        PaintChart(v);
        state.ResumeTiming();
        v.UndoRedo().Undo();
        if (settled) {
            v.OverlappingTimerTimer();
            v.IdleTimerTimer();
        }
        PaintChart(v);
    }
    if (v.EntryStart(moved.front()) != first)
        state.SkipWithError("Undo did not bring the tasks back");
    state.counters["moved"] = double(moved.size());
    Count(state, v);
}

void BM_ChartScale_UndoThousandMoves(benchmark::State& state)
{
    UndoThousandMoves(state, false);
}

void BM_ChartScale_UndoThousandMovesAndSettle(benchmark::State& state)
{
    UndoThousandMoves(state, true);
}
BENCHMARK(BM_ChartScale_UndoThousandMoves)->Apply(ScaleSizes);
BENCHMARK(BM_ChartScale_UndoThousandMovesAndSettle)->Apply(ScaleSizes);

// The anchor: the plan's tasks as {start, id} pairs, in the tree's order,
// sorted by start with std::stable_sort (a fresh copy each time).
void BM_ChartScale_StableSortStarts(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    std::vector<std::pair<double, int32_t>> pairs;
    pairs.reserve(size_t(v.GetEntryCount(tbTable)));
    v.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { pairs.emplace_back(v.EntryStart(entry), entry->Id()); });
    std::vector<std::pair<double, int32_t>> sorted;
    for (auto _ : state) {
        state.PauseTiming();
        sorted = pairs;
        state.ResumeTiming();
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.counters["entries"] = double(pairs.size());
}
BENCHMARK(BM_ChartScale_StableSortStarts)->Apply(ScaleSizes);

// Two bars of the screen clicked in turn: the click, the hover test the
// pointer makes, the editor shown for the selection, the repaint. What a
// click selects shows on screen; its cost should follow the screen too.
// Clicks as the pointer does: a move over the bar, a press and a release,
// with `modifiers` held; then the editor follows and the chart paints.
void ClickABar(TScaleViews& v, QPoint at, Qt::KeyboardModifiers modifiers)
{
    const QPoint global = v.TimeChart()->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(v.TimeChart(), &move);
    v.SetDragPoints(at, at);
    v.UpdateHoverInfo();
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(v.TimeChart(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(v.TimeChart(), &release);
    v.ChangeEditorVisibleTimer().stop();
    v.ChangeEditorVisibleTimerTimer();
    v.UpdateMultiSelectionEditor();
    PaintChart(v);
}

// A point over a bar on each of the first two rows of the painted chart, as
// the pointer finds them; none, with the benchmark skipped, when there are not two.
std::vector<QPoint> TwoBars(TScaleViews& v, benchmark::State& state)
{
    PaintChart(v);
    std::vector<QPoint> points;
    for (int row = 0; row < 2; ++row) {
        const int y = v.RowHeight(0) * row + v.RowHeight(0) / 2;
        for (int x = 2; x < ChartWidth; x += 3) {
            v.SetDragPoints(QPoint(x, y), QPoint(x, y));
            v.UpdateHoverInfo();
            if (v.DragEntry()) {
                points.emplace_back(x, y);
                break;
            }
        }
    }
    if (points.size() < 2) {
        state.SkipWithError("no two bars on screen");
        points.clear();
    }
    return points;
}

void SelectABar(benchmark::State& state, bool everyBar)
{
    TScaleViews& v = Plan(state);
    const TEveryBarDrawn drawn(v, everyBar);
    const std::vector<QPoint> points = TwoBars(v, state);
    if (points.empty())
        return;
    size_t which = 0;
    int selected = 0;
    for (auto _ : state) {
        ClickABar(v, points[which], Qt::NoModifier);
        which = 1 - which;
        selected += int(v.SelectedEntries(tbTable).size());
    }
    // Each click selects its bar alone.
    if (selected != int(state.iterations()))
        state.SkipWithError("a click did not select its bar alone");
    CountBars(state, v);
}

void BM_ChartScale_SelectABar(benchmark::State& state)
{
    SelectABar(state, false);
}
BENCHMARK(BM_ChartScale_SelectABar)->Apply(ScaleSizes);

void BM_ChartScale_SelectABarDrawingEveryBar(benchmark::State& state)
{
    SelectABar(state, true);
}
BENCHMARK(BM_ChartScale_SelectABarDrawingEveryBar)->Apply(ScaleSizes);

// With one bar selected, a Ctrl+click adds another and the next takes it
// away again: two gestures over a selection of two bars, each followed by
// the editor and a paint.
void BM_ChartScale_CtrlClickASecondBar(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    const std::vector<QPoint> points = TwoBars(v, state);
    if (points.empty())
        return;
    ClickABar(v, points[0], Qt::NoModifier);
    int selected = 0;
    for (auto _ : state) {
        ClickABar(v, points[1], Qt::ControlModifier);
        selected += int(v.SelectedEntries(tbTable).size());
        ClickABar(v, points[1], Qt::ControlModifier);
        selected += int(v.SelectedEntries(tbTable).size());
    }
    if (selected != 3 * int(state.iterations()))
        state.SkipWithError("a Ctrl+click did not add or take away its bar");
    Count(state, v);
}
BENCHMARK(BM_ChartScale_CtrlClickASecondBar)->Apply(ScaleSizes);

} // namespace
