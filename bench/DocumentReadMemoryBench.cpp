// Reading a large plan: 100 resources of 1,000 rows each with 20,000-character
// captions (a file of about 2 MB). Reported beside the time: the file's size,
// the resident peak while reading and the heap the read document holds,
// then both again after the first idle work that follows an opening.
// Beside it the floor every read stands on: the same file parsed into the
// ini storage alone.
#include "document/MemIniFile.h"
#include "BenchMemory.h"
#include "tests/document/BigPlanSupport.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <map>

namespace {

QString BigPlanFile(int rowsPerResource, int64_t& bytes)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plan-%1.orv").arg(rowsPerResource));
    static std::map<int, int64_t> sizes;
    if (!sizes.count(rowsPerResource))
        sizes[rowsPerResource] = orvdoc::WriteBigPlan(orvdoc::TBigPlan{100, rowsPerResource, 20000}, path);
    bytes = sizes[rowsPerResource];
    return path;
}

void BM_ReadBigPlan(benchmark::State& state)
{
    int64_t bytes = 0;
    const QString path = BigPlanFile(int(state.range(0)), bytes);
    int64_t peak = 0;
    int64_t held = 0;
    int64_t heldIdle = 0;
    int64_t peakIdle = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const orvbench::TMemoryMark mark = orvbench::TMemoryMark::Take();
        state.ResumeTiming();
        {
            orvdoc::TRecordingDocument document;
            if (!document.ReadDocument(path))
                state.SkipWithError("the plan did not read");
            state.PauseTiming();
            held = mark.Held();
            peak = mark.Peak();
            state.ResumeTiming();
            // The first idle work after opening: rows, date range, overlaps.
            document.IdleTimerTimer();
            state.PauseTiming();
            heldIdle = mark.Held();
            peakIdle = mark.Peak();
            state.ResumeTiming();
        }
    }
    state.counters["file_bytes"] = double(bytes);
    state.counters["peak_bytes"] = double(peak);
    state.counters["held_bytes"] = double(held);
    state.counters["idle_peak_bytes"] = double(peakIdle);
    state.counters["idle_held_bytes"] = double(heldIdle);
}
BENCHMARK(BM_ReadBigPlan)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadBigPlanIniOnly(benchmark::State& state)
{
    int64_t bytes = 0;
    const QString path = BigPlanFile(int(state.range(0)), bytes);
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const orvbench::TMemoryMark mark = orvbench::TMemoryMark::Take();
        state.ResumeTiming();
        const TMemIniFile ini(path);
        benchmark::DoNotOptimize(&ini);
        state.PauseTiming();
        peak = mark.Peak();
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = double(bytes);
    state.counters["peak_bytes"] = double(peak);
}
BENCHMARK(BM_ReadBigPlanIniOnly)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
