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
