// Rebuilding the property editor's rows, as every page change and every end
// of a busy spell does: each text column offers the distinct texts of its
// cells as completions. Beside it the floor: gathering those texts in a set.
#include "BenchViews.h"

#include <QSet>

#include <benchmark/benchmark.h>

namespace {

void MakePlan(TMainFormViews& v, int entries)
{
    orvbench::NewPlanWithMachines(v, 100);
    orvbench::AddOrderBars(v, 100, entries / 100, [](int row, int k) { return 46000.0 + row % 7 + k * 3; });
}

void BM_EditorRowsRebuild(benchmark::State& state)
{
    orvview::TRangeViews v;
    MakePlan(v, int(state.range(0)));
    for (auto _ : state)
        v.PageControl1Change(nullptr);
    state.counters["entries"] = double(v.GetTableTotal(tbTable));
}
BENCHMARK(BM_EditorRowsRebuild)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_EditorRowsFloor_DistinctTextsOfEveryColumn(benchmark::State& state)
{
    orvview::TRangeViews v;
    MakePlan(v, int(state.range(0)));
    const int columns = v.GetColumnCount(tbTable);
    for (auto _ : state) {
        qsizetype distinct = 0;
        for (int c = 0; c < columns; ++c) {
            QSet<QString> seen;
            v.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { seen.insert(v.GetCellText(entry, c)); });
            distinct += seen.size();
        }
        benchmark::DoNotOptimize(distinct);
    }
    state.counters["entries"] = double(v.GetTableTotal(tbTable));
}
BENCHMARK(BM_EditorRowsFloor_DistinctTextsOfEveryColumn)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
