// The two overlap solvers of the Edit menu on the scale plans' shape
// (ScalePlan.h: task i on machine i mod machines, two working days long),
// each machine with a few rows and every task on its first: where a machine
// holds 100 tasks, about a third of them overlap; where it holds 1,000
// (the dense shape), nearly all. The per-resource solver picks its next task from rows kept between
// its steps (walk:0), or by walking the whole table at every step as it did
// before (walk:1); both on the same plan in the same run, and the same
// moves (`moved` adds up the rows the tasks end on).
#include "BenchSupport.h"
#include "ScalePlan.h"
#include "document/OverlapSolverRows.h"
#include "platform/FormatSettings.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using orvbench::scale::Days;
using orvbench::scale::FirstDay;

// Answers every question to add a row with Yes to All.
class TSolverDocument : public orvbench::TRangeDocument
{
public:
    int AskUser(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrYesToAll; }
};

// The day task i starts on. Dense (more than 100 tasks a machine): the scale
// plans' day, on which nearly every task overlaps another. Else the scale
// plans' 100 tasks a machine ten days apart, where every fifth or so starts
// the day after the one before it instead.
double StartDay(int64_t i, int64_t machines, int64_t perMachine)
{
    const int64_t k = i / machines;
    if (perMachine > 100)
        return double(k * 7919 % Days);
    const bool shifted = (uint64_t(i) * 2654435761u >> 16) % 5 == 0;
    return double(k > 0 && shifted ? 10 * (k - 1) + 1 : 10 * k);
}

std::unique_ptr<TSolverDocument> SolverPlan(int64_t tasks, int64_t machines, int rows)
{
    auto document = std::make_unique<TSolverDocument>();
    orvbench::AddResources(*document, FirstDay, 0);
    TStringList& items = document->GetColumnItems(tbTable, document->ColumnOfRole(tbTable, TColumnRole::Position));
    for (int64_t m = 0; m < machines; ++m) {
        TCommaText record;
        record.SetSubSubItem(0, 0, 0, QStringLiteral("R%1").arg(m));
        record.SetSubItem(0, 2, QString::number(rows));
        items.Add(record.GetItem(0));
    }
    document->SetGroupTabIndex(0);
    document->TabControl1Change(nullptr);
    {
        const TUndoSuspendGuard quiet(document->UndoRedo());
        for (int64_t i = 0; i < tasks; ++i) {
            const double start = FirstDay + StartDay(i, machines, tasks / machines);
            orvbench::AddDirtyEntry(*document, tbTable, int(i % machines), start, 960);
        }
    }
    document->DetectOverlaps();
    return document;
}

int64_t RowsOfTasks(TMainFormDocument& document)
{
    int64_t sum = 0;
    document.ForEachEntry(tbTable, esAll, [&sum](TEntryData* entry) { sum += entry->PositionIndex(); });
    return sum;
}

template <typename Solve> void SolveScalePlan(benchmark::State& state, Solve solve)
{
    const TFormatSettingsScope settings(QLocale(QLocale::German, QLocale::Germany));
    const int64_t tasks = state.range(0);
    TOverlapSolverRows::WalkWholeTableEachStep = state.range(3) != 0;
    int64_t listed = 0;
    int64_t moved = 0;
    const char* error = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TSolverDocument> document = SolverPlan(tasks, state.range(1), int(state.range(2)));
        listed = int64_t(document->OverlapList().size());
        if (listed == 0)
            error = "the plan has no overlap";
        state.ResumeTiming();
        solve(*document);
        state.PauseTiming();
        if (!document->OverlapList().empty())
            error = "overlaps are left";
        moved = RowsOfTasks(*document);
        document.reset();
        state.ResumeTiming();
    }
    TOverlapSolverRows::WalkWholeTableEachStep = false;
    if (error)
        state.SkipWithError(error);
    state.counters["listed"] = double(listed);
    state.counters["moved"] = double(moved);
}

void BM_SolveScale_EachResource(benchmark::State& state)
{
    SolveScalePlan(state, [](TMainFormDocument& document) { document.ActionSolveOverlappingSingleExecute(nullptr); });
}

void BM_SolveScale_PushLater(benchmark::State& state)
{
    SolveScalePlan(state, [](TMainFormDocument& document) { document.ActionSolveOverlappingExecute(nullptr); });
}

void EachResourceSizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"tasks", "machines", "rows", "walk"});
    // Where walking the table at every step still ends, both ways.
    for (const int walk : {0, 1}) {
        bench->Args({10000, 100, 3, walk});
        bench->Args({100000, 1000, 3, walk});
    }
    // The dense shape and a million tasks: kept rows only.
    bench->Args({100000, 100, 12, 0});
    bench->Args({1000000, 10000, 3, 0});
    bench->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK(BM_SolveScale_EachResource)->Apply(EachResourceSizes);

void PushLaterSizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"tasks", "machines", "rows", "walk"});
    bench->Args({10000, 100, 1, 0});
    bench->Args({100000, 1000, 1, 0});
    bench->Args({1000000, 10000, 1, 0});
    bench->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK(BM_SolveScale_PushLater)->Apply(PushLaterSizes);

} // namespace
