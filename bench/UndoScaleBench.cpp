// Undo and Redo of the bulk changes a user makes on the scale plans (10,000,
// 500,000 and 1,000,000 tasks, both shapes): every task deleted in one step
// (select all, Delete), every task moved a day in one step (a drag of the
// whole selection, or one edit of its Start), and a whole-document step (the
// table's setup confirmed: a snapshot of the document before it). Each is made
// once, then undone and redone; `undo_ms` and `redo_ms` are the two replays,
// the time is both. Beside them `save_ms`: the document rendered and written
// as a backup is, the yardstick of what ending the program in the middle of
// a replay could write instead.
#include "ScalePlan.h"
#include "PlanFiles.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <ctime>
#include <functional>

namespace {

using namespace orvbench::scale;

double MillisecondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The time the calling thread spent on the processor, where the work runs:
// on a shared machine the wall clock also counts the others' work.
double CpuMillisecondsOf(const std::function<void()>& work)
{
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    const double start = now();
    work();
    return now() - start;
}

// Makes the change, then undoes and redoes it, timing both; the plan is left
// as it was made, for the benchmarks after.
void UndoAndRedo(benchmark::State& state, const std::function<void(TScaleViews&)>& change)
{
    TScaleViews& v = Plan(state);
    const int64_t entries = v.GetEntryCount(tbTable);
    double undo = 0;
    double redo = 0;
    for (auto _ : state) {
        v.UndoRedo().Clear();
        change(v);
        const size_t records = v.UndoRedo().UndoList().size();
        undo = MillisecondsOf([&] { v.UndoRedo().Undo(); });
        redo = MillisecondsOf([&] { v.UndoRedo().Redo(); });
        state.SetIterationTime((undo + redo) / 1000);
        state.counters["records"] = double(records);
        v.UndoRedo().Undo();
        v.UndoRedo().Clear();
    }
    if (v.GetEntryCount(tbTable) != entries)
        state.SkipWithError("the plan did not come back whole");
    state.counters["entries"] = double(entries);
    state.counters["undo_ms"] = undo;
    state.counters["redo_ms"] = redo;
}

void BM_UndoScale_DeleteEveryTask(benchmark::State& state)
{
    UndoAndRedo(state, [](TScaleViews& v) {
        const TMainFormDocument::TUndoGroupGuard group(v);
        v.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { v.DeleteEntry(entry, eoLocal); });
    });
}
BENCHMARK(BM_UndoScale_DeleteEveryTask)->Apply(ScaleSizes)->UseManualTime()->Iterations(1);

// Every task of the dense plan deleted in one step, then undone and redone,
// with the overlap list filled before the delete and again before the redo
// (listed:1), as the idle work fills it in a window, or with no list at all
// (listed:0), on the same plan in the same run. From 100,000 tasks on, most
// tasks of the dense plan overlap another (`listed` counts the list's ids;
// at 10,000 none do), and each one that goes leaves the list. `delete_ms`,
// `undo_ms` and `redo_ms` are the three steps in the processor time of the
// thread that runs them; the time is all three.
void BM_UndoScale_DeleteEveryTaskOverOverlaps(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    const bool listed = state.range(2) != 0;
    const int64_t entries = v.GetEntryCount(tbTable);
    const auto change = [&] {
        const TMainFormDocument::TUndoGroupGuard group(v);
        v.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { v.DeleteEntry(entry, eoLocal); });
    };
    const auto fill = [&] {
        if (listed)
            v.DetectOverlaps();
    };
    double removed = 0;
    double undo = 0;
    double redo = 0;
    size_t overlaps = 0;
    for (auto _ : state) {
        v.UndoRedo().Clear();
        fill();
        if (!listed && v.HasOverlapList()) {
            // The list the plan was made with goes with a delete undone (untimed).
            change();
            v.UndoRedo().Undo();
            v.UndoRedo().Clear();
            if (v.HasOverlapList()) {
                state.SkipWithError("the overlap list outlived its entries");
                break;
            }
        }
        overlaps = v.OverlapList().size();
        removed = CpuMillisecondsOf(change);
        undo = CpuMillisecondsOf([&] { v.UndoRedo().Undo(); });
        fill();
        redo = CpuMillisecondsOf([&] { v.UndoRedo().Redo(); });
        state.SetIterationTime((removed + undo + redo) / 1000);
        v.UndoRedo().Undo();
        v.UndoRedo().Clear();
    }
    // The plan goes on to the benchmarks after as it was made: whole, and
    // with the list the deletes emptied.
    if (v.GetEntryCount(tbTable) != entries)
        state.SkipWithError("the plan did not come back whole");
    if (v.HasOverlapList())
        state.SkipWithError("an entry that came back kept the overlaps of the one that went");
    state.counters["entries"] = double(entries);
    state.counters["listed"] = double(overlaps);
    state.counters["delete_ms"] = removed;
    state.counters["undo_ms"] = undo;
    state.counters["redo_ms"] = redo;
}
// One plan after the other, each with the list and then without it (the
// deletes leave none), on the same plan.
void DenseSizesWithAndWithoutOverlaps(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"tasks", "machines", "listed"});
    for (const int64_t tasks : {10000, 100000, 500000, 1000000}) {
        for (const int64_t listed : {1, 0})
            bench->Args({tasks, DenseMachines, listed});
    }
    bench->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_UndoScale_DeleteEveryTaskOverOverlaps)
    ->Apply(DenseSizesWithAndWithoutOverlaps)
    ->UseManualTime()
    ->Iterations(1);

void BM_UndoScale_MoveEveryTaskADay(benchmark::State& state)
{
    UndoAndRedo(state, [](TScaleViews& v) {
        const TMainFormDocument::TUndoGroupGuard group(v);
        v.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { v.SetEntryStart(entry, v.EntryStart(entry) + 1); });
    });
}
BENCHMARK(BM_UndoScale_MoveEveryTaskADay)->Apply(ScaleSizes)->UseManualTime()->Iterations(1);

void BM_UndoScale_ConfirmTheSetup(benchmark::State& state)
{
    UndoAndRedo(state, [](TScaleViews& v) { v.ConfirmSetup(v.SetupValuesFromDocument()); });
}
BENCHMARK(BM_UndoScale_ConfirmTheSetup)->Apply(ScaleSizes)->UseManualTime()->Iterations(1);

void BM_UndoScale_WriteTheDocument(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    const QString file = orvbench::BenchFolder().filePath(QStringLiteral("undo-scale.orv.backup"));
    double written = 0;
    for (auto _ : state) {
        written = MillisecondsOf([&] { v.WriteDocument(file); });
        state.SetIterationTime(written / 1000);
    }
    state.counters["entries"] = double(v.GetEntryCount(tbTable));
    state.counters["save_ms"] = written;
}
BENCHMARK(BM_UndoScale_WriteTheDocument)->Apply(ScaleSizes)->UseManualTime()->Iterations(1);

} // namespace
