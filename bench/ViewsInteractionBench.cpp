// The chart's interaction on a plan of 10,000 tasks over 200 rows: the hover
// test under the mouse, applying a column filter, sorting a table, and one
// mouse move while 50 selected bars are dragged. Beside each, the obvious
// floor: the same work on plain arrays without the document or the tree.
#include "BenchViews.h"
#include "document/DateRoutines.h"
#include "document/Helper.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int Rows = 200;
constexpr int BarsPerRow = 50;

class TBenchViews : public orvview::TRangeViews
{
public:
    using TRangeViews::TRangeViews;
    int AskUser(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrNo; }
    void Grab(TEntryData* entry, const QPoint& at)
    {
        FDragEntry = entry;
        FDragMode = 3;
        FGrabOffset = XToChartDate(at.x()) - EntryStart(entry);
    }
};

std::unique_ptr<TBenchViews> views;
double First = 0;

TBenchViews& Plan()
{
    if (views)
        return *views;
    views = std::make_unique<TBenchViews>();
    qAddPostRoutine([] { views.reset(); });
    TBenchViews& v = *views;
    orvbench::NewPlanWithMachines(v, Rows);
    orvbench::ShowChart(v, 1600, 900);
    QApplication::processEvents();
    First = EncodeDateChecked(2026, 1, 5);
    v.SetChartRange(First - 14, First + 400, First);
    // Starts spread over the year, not in tree order.
    orvbench::AddOrderBars(v, Rows, BarsPerRow, [](int row, int k) { return First + (k * 37 + row * 11) % 300; });
    v.UpdateDateRange();
    v.ScrollTimeChartToDate(First);
    v.UpdateScrollBars(3);
    return v;
}

// --- Hover ------------------------------------------------------------------------------------------------

// A point on no bar after the chart changed: the test walks every entry of
// both tables.
void BM_HoverTestMiss(benchmark::State& state)
{
    TBenchViews& v = Plan();
    v.SetDragPoints(QPoint(1590, 890), QPoint(1590, 890));
    for (auto _ : state) {
        v.InvalidateTimeCharts(false);
        v.UpdateHoverInfo();
        benchmark::DoNotOptimize(v.DragEntry());
    }
}
BENCHMARK(BM_HoverTestMiss)->Unit(benchmark::kMillisecond);

// The same point while nothing changed, as each time the program goes idle
// with the pointer resting.
void BM_HoverTestResting(benchmark::State& state)
{
    TBenchViews& v = Plan();
    v.SetDragPoints(QPoint(1590, 890), QPoint(1590, 890));
    v.UpdateHoverInfo();
    for (auto _ : state) {
        v.UpdateHoverInfo();
        benchmark::DoNotOptimize(v.DragEntry());
    }
}
BENCHMARK(BM_HoverTestResting)->Unit(benchmark::kMicrosecond);

// Floor: the same rectangles, computed once, hit-tested from an array.
void BM_HoverTestFloor(benchmark::State& state)
{
    TBenchViews& v = Plan();
    std::vector<QRect> rects;
    v.ForEachEntry(tbTable, esAll, [&](TEntryData* e) {
        rects.push_back(v.EntryRect(e, v.FirstRow(), v.ChartOrigin(), v.GetChartEndDate(), v.RowHeight(0), 1600,
                                    false));
    });
    const QPoint p(1590, 890);
    for (auto _ : state) {
        const auto hit = std::find_if(rects.begin(), rects.end(), [&](const QRect& r) { return r.contains(p); });
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_HoverTestFloor)->Unit(benchmark::kMillisecond);

// --- Filter -------------------------------------------------------------------------------------------------

void BM_ApplyTextFilter(benchmark::State& state)
{
    TBenchViews& v = Plan();
    const int comment = v.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    TFilterParams filter;
    filter.Kind = fkText;
    filter.Mode = fmTextMatch;
    bool flip = false;
    for (auto _ : state) {
        // Alternate, so that every run hides and shows rows for real.
        filter.Value1 = flip ? QStringLiteral("*1*") : QStringLiteral("*2*");
        flip = !flip;
        v.SetColumnFilter(tbTable, comment, filter);
    }
    int hidden = 0;
    v.ForEachEntry(tbTable, esFiltered, [&](TEntryData*) { ++hidden; });
    state.counters["hidden"] = hidden;
    v.SetColumnFilter(tbTable, comment, TFilterParams());
}
BENCHMARK(BM_ApplyTextFilter)->Unit(benchmark::kMillisecond);

// Floor: the wildcard over the same texts in an array, flags into a vector.
void BM_ApplyTextFilterFloor(benchmark::State& state)
{
    TBenchViews& v = Plan();
    const int comment = v.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    std::vector<QString> texts;
    v.ForEachEntry(tbTable, esAll, [&](TEntryData* e) { texts.push_back(v.GetCellText(e, comment)); });
    std::vector<char> shown(texts.size());
    bool flip = false;
    for (auto _ : state) {
        const QString mask = flip ? QStringLiteral("*1*") : QStringLiteral("*2*");
        flip = !flip;
        for (size_t i = 0; i < texts.size(); ++i)
            shown[i] = MatchesWildcard(texts[i], mask, false);
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_ApplyTextFilterFloor)->Unit(benchmark::kMillisecond);

// --- Sort ---------------------------------------------------------------------------------------------------

void BM_SortByStartDate(benchmark::State& state)
{
    TBenchViews& v = Plan();
    v.SetActiveTable(tbTable);
    v.SetHeaderColumn(v.ColumnOfRole(tbTable, TColumnRole::Start));
    for (auto _ : state)
        v.ActionSortExecute(nullptr); // each run flips the direction: a real reorder
}
BENCHMARK(BM_SortByStartDate)->Unit(benchmark::kMillisecond);

// Floor: a stable sort of the same cell texts read as dates, in an array.
void BM_SortByStartDateFloor(benchmark::State& state)
{
    TBenchViews& v = Plan();
    const int start = v.ColumnOfRole(tbTable, TColumnRole::Start);
    std::vector<QString> texts;
    v.ForEachEntry(tbTable, esAll, [&](TEntryData* e) { texts.push_back(v.GetCellText(e, start)); });
    bool descending = false;
    for (auto _ : state) {
        std::vector<QString> order = texts;
        std::stable_sort(order.begin(), order.end(), [&](const QString& a, const QString& b) {
            const double da = v.CellTextToDateTime(a);
            const double db = v.CellTextToDateTime(b);
            return descending ? da > db : da < db;
        });
        descending = !descending;
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_SortByStartDateFloor)->Unit(benchmark::kMillisecond);

// --- Dragging -------------------------------------------------------------------------------------------------

// One mouse move of a drag with 50 selected bars: each move puts them a day
// later or back, through the document's cell setters with undo records.
void BM_MoveFiftySelectedBars(benchmark::State& state)
{
    TBenchViews& v = Plan();
    TDocumentGridTree* tree = v.TreeOfTable(tbTable);
    tree->ClearSelection();
    std::vector<TEntryData*> picked;
    int k = 0;
    v.ForEachEntry(tbTable, esAll, [&](TEntryData* e) {
        if (k++ % 200 == 0 && picked.size() < 50)
            picked.push_back(e);
    });
    for (TEntryData* e : picked)
        tree->SetSelected(e->Node(), true);
    const int dayWidth = v.GetDayWidth();
    const int y = (v.EntryRow(picked.front()) * v.RowHeight(0)) - v.FirstRow() + 2;
    const QPoint at(10 * dayWidth + 3, y);
    v.Grab(picked.front(), at);
    v.SetUndoGroupId(v.UndoRedo().GetFreeGroupId());
    bool later = false;
    for (auto _ : state) {
        later = !later;
        v.TimeChartMouseMove(Qt::NoModifier, Qt::LeftButton, at.x() + (later ? dayWidth : 0), at.y());
    }
    v.SetUndoGroupId(-1);
    v.SetDragMode(0);
    tree->ClearSelection();
}
BENCHMARK(BM_MoveFiftySelectedBars)->Unit(benchmark::kMillisecond);

// Floor: the same 50 starts moved in a plain array.
void BM_MoveFiftySelectedBarsFloor(benchmark::State& state)
{
    std::vector<double> starts(50, First);
    bool later = false;
    for (auto _ : state) {
        later = !later;
        for (double& s : starts)
            s += later ? 1 : -1;
        benchmark::DoNotOptimize(starts.data());
    }
}
BENCHMARK(BM_MoveFiftySelectedBarsFloor)->Unit(benchmark::kMillisecond);

} // namespace
