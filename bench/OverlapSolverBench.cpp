// The push-later overlap solver on 500 rows of 100 chained overlaps each
// (50,000 tasks, every task overlapping the next; target < 3 s), beside the
// same pushing done over plain structs with the same calendar engine: the
// difference is what the document layer costs (cell texts, the undo
// snapshot, derived fields, overlap detection after the pass).
#include "BenchSupport.h"
#include "document/MainFormDocument.h"
#include "document/WorkingCalendar.h"
#include "platform/FormatSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr double FirstDay = 45292; // Monday 1 January 2024
constexpr int Rows = 500;
constexpr int TasksPerRow = 100;
// Two working days: each task reaches past the next one's start, a calendar day later.
constexpr int64_t TaskMinutes = 960;

std::unique_ptr<orvbench::TRangeDocument> ChainedDocument()
{
    auto document = std::make_unique<orvbench::TRangeDocument>();
    orvbench::AddResources(*document, FirstDay, Rows);
    document->SetGroupTabIndex(0);
    document->TabControl1Change(nullptr);
    for (int r = 0; r < Rows; ++r) {
        for (int k = 0; k < TasksPerRow; ++k)
            orvbench::AddDirtyEntry(*document, tbTable, r, FirstDay + k, TaskMinutes);
    }
    document->DetectOverlaps();
    return document;
}

void BM_SolveOverlappingDocument(benchmark::State& state)
{
    const TFormatSettingsScope settings(QLocale(QLocale::German, QLocale::Germany));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<orvbench::TRangeDocument> document = ChainedDocument();
        if (document->OverlapList().size() != size_t(Rows) * 2 * (TasksPerRow - 1))
            state.SkipWithError("the chains do not overlap as planned");
        state.ResumeTiming();
        document->ActionSolveOverlappingExecute(nullptr);
        state.PauseTiming();
        if (!document->OverlapList().empty())
            state.SkipWithError("overlaps are left");
        document.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Rows * TasksPerRow);
}
BENCHMARK(BM_SolveOverlappingDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same chains as plain structs: per row a sort by start and one push
// sweep, ends from the same calendar engine.
struct TPlainTask
{
    int64_t StartDay;
    int64_t Minutes;
};

void BM_SolveOverlappingPlainStructs(benchmark::State& state)
{
    TWorkingCalendar calendar;
    calendar.SetPositionCount(Rows);
    calendar.FinishAbsences();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::vector<TPlainTask>> rows(Rows);
        for (auto& row : rows) {
            // Stored latest first, so that the sort has work to do.
            for (int k = TasksPerRow - 1; k >= 0; --k)
                row.push_back({int64_t(FirstDay) + k, TaskMinutes});
        }
        state.ResumeTiming();
        int64_t moved = 0;
        for (int32_t r = 0; r < Rows; ++r) {
            std::vector<TPlainTask>& row = rows[size_t(r)];
            std::stable_sort(row.begin(), row.end(),
                             [](const TPlainTask& a, const TPlainTask& b) { return a.StartDay < b.StartDay; });
            for (size_t k = 1; k < row.size(); ++k) {
                const int64_t end = calendar.LastWorkingDay(r, row[k - 1].StartDay, row[k - 1].Minutes, true).value();
                if (end + 1 > row[k].StartDay) {
                    row[k].StartDay = end + 1;
                    ++moved;
                }
            }
        }
        benchmark::DoNotOptimize(moved);
        if (moved != int64_t(Rows) * (TasksPerRow - 1))
            state.SkipWithError("not every chained task moved");
    }
    state.SetItemsProcessed(state.iterations() * Rows * TasksPerRow);
}
BENCHMARK(BM_SolveOverlappingPlainStructs)->Unit(benchmark::kMillisecond);

} // namespace
