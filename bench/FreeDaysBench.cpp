// The chart's free days of a big plan (100 resources of 1,000 rows each, the
// working week Monday to Friday, a few holidays) over 90 days: rebuilding
// them and walking those of 60 shown days as the chart's paint does, with the
// heap they hold and the resident peak of the rebuild. Beside each, the
// obvious alternative: one list item per row and free day, sorted by date.
#include "BenchMemory.h"
#include "tests/document/BigPlanSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// Resources times RowsPerResource gives the 100,000 rows that all four benchmarks work on.
constexpr int Resources = 100;
constexpr int RowsPerResource = 1000;
constexpr double Days = 90;

// 1 January 2024 is a Monday, so the 90 days are twelve full weeks plus Monday to Saturday: 25
// weekend days per row.
const double FirstDay = orvdoc::Day(2024, 1, 1);

// Builds the plan on the first call and hands the same document to every benchmark afterwards. Its
// free days are therefore whatever the last caller left, so each benchmark runs RebuildFreeDays
// itself before relying on them.
orvdoc::TRecordingDocument& Plan()
{
    static std::unique_ptr<orvdoc::TRecordingDocument> document;
    if (document)
        return *document;
    document = std::make_unique<orvdoc::TRecordingDocument>();
    document->ActionNewExecute(nullptr);
    QStringList records;
    for (int r = 0; r < Resources; ++r)
        records.append(orvdoc::PositionRecord(QStringLiteral("Resource %1").arg(r), QString::number(RowsPerResource),
                                              StoreWorkTimes(DefaultWorkTimes())));
    orvdoc::SetPositions(*document, records);
    document->TabControl1Change(nullptr);
    document->SetHolidays({THolidayData{QStringLiteral("New Year"), 1, 1, true, false},
                           THolidayData{QStringLiteral("Christmas"), 25, 12, true, false},
                           THolidayData{QStringLiteral("Easter Monday"), 1, 0, true, true}});
    return *document;
}

// One item per row and free day, and the holidays, sorted by date.
void ItemPerRowAndDay(orvdoc::TRecordingDocument& document, tDateList& list, double first, double last)
{
    list.Clear();
    const int32_t rows = document.GetShownPositionCount();
    for (int32_t row = 0; row < rows; ++row) {
        const TWeekWorkTimes week = document.GetWorkTimesOfPosition(row);
        // The weekday is worked out once per row and then stepped modulo 7 beside the day, so 6
        // wraps to 0 and the index stays inside the week.
        int weekday = TWorkingCalendar::WeekdayOf(int64_t(first));
        // The last day is excluded: 90 days from FirstDay cover offsets 0 to 89. With Saturday and
        // Sunday free, that makes 25 items per row, about 2.5 million in all.
        for (double day = first; day < last; day += 1) {
            if (!week[size_t(weekday)].Enabled)
                list.Add(TDateListItem(day, day + 1, row, 0, QString()));
            weekday = (weekday + 1) % 7;
        }
    }
    for (const TDateListItem& holiday : document.FreeHolidays())
        list.Add(holiday);
    // Items were added row by row, so their dates start over with each row. The binary search in
    // the walk below needs them in date order.
    list.SortByDate();
}

void BM_FreeDaysRebuild(benchmark::State& state)
{
    orvdoc::TRecordingDocument& document = Plan();
    int64_t held = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Rebuilding over an empty range, off the clock, drops the previous pass's days before the
        // mark is taken, so that the memory figures cover a whole rebuild.
        document.RebuildFreeDays(FirstDay, FirstDay);
        const orvbench::TMemoryMark mark = orvbench::TMemoryMark::Take();
        state.ResumeTiming();
        document.RebuildFreeDays(FirstDay, FirstDay + Days);
        state.PauseTiming();
        held = mark.Held();
        peak = mark.Peak();
        state.ResumeTiming();
    }
    state.counters["held_bytes"] = double(held);
    state.counters["peak_bytes"] = double(peak);
}
BENCHMARK(BM_FreeDaysRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FreeDaysRebuildItemPerRowAndDay(benchmark::State& state)
{
    orvdoc::TRecordingDocument& document = Plan();
    document.RebuildFreeDays(FirstDay, FirstDay + Days);
    int64_t held = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const orvbench::TMemoryMark mark = orvbench::TMemoryMark::Take();
        state.ResumeTiming();
        {
            tDateList list;
            ItemPerRowAndDay(document, list, FirstDay, FirstDay + Days);
            state.PauseTiming();
            // Read while the list is still alive, as it is destroyed at the end of this block. The
            // clock is running again by then, so freeing the items counts in the time.
            held = mark.Held();
            peak = mark.Peak();
            state.ResumeTiming();
        }
    }
    state.counters["held_bytes"] = double(held);
    state.counters["peak_bytes"] = double(peak);
}
BENCHMARK(BM_FreeDaysRebuildItemPerRowAndDay)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the chart's paint walks: every free day starting within 60 shown days.
void BM_FreeDaysWalkShownDays(benchmark::State& state)
{
    orvdoc::TRecordingDocument& document = Plan();
    document.RebuildFreeDays(FirstDay, FirstDay + Days);
    // The window covers offsets 15 to 75, well inside the 90 days rebuilt.
    const double from = FirstDay + 15;
    for (auto _ : state) {
        int64_t rows = 0;
        // Summing the rows gives the visitor a result that depends on each item, which
        // DoNotOptimize then keeps from being removed.
        document.ForEachFreeDay(from, from + 60, [&](const TDateListItem& item) { rows += item.Row; });
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FreeDaysWalkShownDays)->Unit(benchmark::kMillisecond);

void BM_FreeDaysWalkShownDaysItemPerRowAndDay(benchmark::State& state)
{
    orvdoc::TRecordingDocument& document = Plan();
    document.RebuildFreeDays(FirstDay, FirstDay + Days);
    tDateList list;
    ItemPerRowAndDay(document, list, FirstDay, FirstDay + Days);
    const double from = FirstDay + 15;
    for (auto _ : state) {
        int64_t rows = 0;
        const auto first = std::lower_bound(list.begin(), list.end(), from,
                                            [](const TDateListItem& item, double d) { return item.Start < d; });
        // The end is inclusive: offset 75 is a Saturday, so its items are still walked.
        for (auto it = first; it != list.end() && it->Start <= from + 60; ++it)
            rows += it->Row;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FreeDaysWalkShownDaysItemPerRowAndDay)->Unit(benchmark::kMillisecond);

} // namespace
