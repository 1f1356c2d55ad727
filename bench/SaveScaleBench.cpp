// Saving a plan as it grows: the scale plans of 10,000, 500,000 and
// 1,000,000 tasks (both shapes) written to a document file as Save writes
// one (rendered, compressed, written beside the file, flushed to the disk
// and renamed over it). Beside it, in the same run, `cp` of the very file
// the save wrote: what writing the file's bytes costs. Both in time on the
// wall, since `cp` runs as a process of its own.
#include "BenchMemory.h"
#include "ScalePlan.h"
#include "PlanFiles.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>

#include <algorithm>

namespace {

using namespace orvbench::scale;

QString SavedPlanFile(const benchmark::State& state)
{
    return orvbench::BenchFolder().filePath(
        QStringLiteral("saved-%1-%2.orv").arg(state.range(0)).arg(state.range(1)));
}

void BM_SaveScale_Save(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    const QString file = SavedPlanFile(state);
    // How far a save lifts the resident peak above the plan it writes.
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const orvbench::TMemoryMark mark = orvbench::TMemoryMark::Take();
        state.ResumeTiming();
        v.WriteDocument(file);
        state.PauseTiming();
        peak = std::max(peak, mark.Peak());
        state.ResumeTiming();
    }
    state.counters["entries"] = double(v.GetEntryCount(tbTable));
    state.counters["peak_mb"] = double(peak) / 1e6;
    state.counters["bytes"] = double(QFile(file).size());
}
// CPU time of the whole process: the compressed blocks are coded on worker
// threads.
BENCHMARK(BM_SaveScale_Save)->Apply(ScaleSizes)->MeasureProcessCPUTime()->UseRealTime();

// The anchor: the file the save wrote, copied by `cp` (run after the save
// of the same plan, which it needs).
void BM_SaveScale_SaveCopyAnchor(benchmark::State& state)
{
    const QString file = SavedPlanFile(state);
    if (!QFile::exists(file)) {
        state.SkipWithError("run with BM_SaveScale_Save of the same plan first");
        return;
    }
    const QString copy = file + QStringLiteral(".copy");
    for (auto _ : state) {
        if (QProcess::execute(QStringLiteral("cp"), {file, copy}) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
    }
    state.counters["bytes"] = double(QFile(copy).size());
    QFile::remove(copy);
}
BENCHMARK(BM_SaveScale_SaveCopyAnchor)->Apply(ScaleSizes)->UseRealTime();

} // namespace
