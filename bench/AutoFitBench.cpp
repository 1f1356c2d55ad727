// Fitting a table's columns to their texts, as opening a plan does, beside
// the floor: measuring the same cell texts with the same font in a plain loop.
#include "BenchViews.h"

#include <QFontMetrics>

#include <benchmark/benchmark.h>

namespace {

// `entries` tasks on 100 machines, each with its own order text.
void MakePlan(TMainFormViews& v, int entries)
{
    orvbench::NewPlanWithMachines(v, 100);
    orvbench::AddOrderBars(v, 100, entries / 100, [](int row, int k) { return 46000.0 + row % 7 + k * 3; });
}

void BM_AutoFitTableColumns(benchmark::State& state)
{
    orvview::TRangeViews v;
    MakePlan(v, int(state.range(0)));
    for (auto _ : state) {
        v.AutoFitColumns(tbTable);
        benchmark::ClobberMemory();
    }
    state.counters["entries"] = double(v.GetTableTotal(tbTable));
    state.counters["columns"] = double(v.GetColumnCount(tbTable));
}
BENCHMARK(BM_AutoFitTableColumns)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The floor: every cell text of every column measured once, nothing else.
void BM_AutoFitFloor_MeasureEveryCell(benchmark::State& state)
{
    orvview::TRangeViews v;
    MakePlan(v, int(state.range(0)));
    TDocumentGridTree* tree = v.TreeOfTable(tbTable);
    const QFontMetrics metrics(tree->font());
    const int columns = v.GetColumnCount(tbTable);
    for (auto _ : state) {
        int widest = 0;
        for (int column = 0; column < columns; ++column)
            for (PGridNode node = tree->GetFirst(); node; node = tree->GetNext(node))
                widest = std::max(widest, metrics.horizontalAdvance(tree->Text(node, column)));
        benchmark::DoNotOptimize(widest);
    }
    state.counters["entries"] = double(v.GetTableTotal(tbTable));
    state.counters["columns"] = double(columns);
}
BENCHMARK(BM_AutoFitFloor_MeasureEveryCell)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
