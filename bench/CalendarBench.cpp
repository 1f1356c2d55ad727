// The working-day calendar and the overlap detection at document scale:
// end dates of 50,000 tasks over 500 resources with 2,000 absences and 20
// holidays over three years (target < 300 ms), and overlap detection over
// 50,000 entries (< 30 ms) and 500,000 entries (< 500 ms). Each runs at n
// and 2n, and the overlap detection also at ten times the rows, to show how
// the time grows.
#include "BenchSupport.h"
#include "document/DateRoutines.h"
#include "document/MainFormDocument.h"
#include "platform/FormatSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr double FirstDay = 45292; // 1 January 2024

std::unique_ptr<orvbench::TRangeDocument> DocumentWithResources(int resources, bool hoursMode)
{
    auto document = std::make_unique<orvbench::TRangeDocument>();
    orvbench::AddResources(*document, FirstDay, resources);
    document->SetMinUnit(hoursMode ? 1 : 0);
    document->SetGroupTabIndex(0);
    document->TabControl1Change(nullptr);
    return document;
}

using orvbench::AddDirtyEntry;

void BM_EndDatesOfTasks(benchmark::State& state)
{
    const TFormatSettingsScope settings(QLocale(QLocale::German, QLocale::Germany));
    const int tasks = int(state.range(0));
    const bool hoursMode = state.range(1) != 0;
    constexpr int Resources = 500;
    std::unique_ptr<orvbench::TRangeDocument> document = DocumentWithResources(Resources, hoursMode);
    std::vector<THolidayData> holidays;
    for (int h = 0; h < 20; ++h)
        holidays.push_back(h < 6 ? THolidayData{QStringLiteral("E"), h * 7 - 2, 0, true, true}
                                 : THolidayData{QStringLiteral("F"), 1 + h, 1 + h % 12, true, false});
    document->SetHolidays(holidays);
    std::mt19937 random(7);
    // Three years of dates.
    std::uniform_int_distribution<int> day(0, 3 * 365 - 30);
    std::uniform_int_distribution<int> resource(0, Resources - 1);
    // Setting up re-derives each entry's position through the batch's lookup.
    std::optional<TMainFormDocument::TCalendarBatch> setup(std::in_place, *document);
    for (int a = 0; a < 2000; ++a) {
        TEntryData* absence =
            AddDirtyEntry(*document, tbExclude, resource(random), FirstDay + day(random), 480 * (1 + a % 5));
        if (!document->EntryEndDate(absence) || !absence->Valid())
            state.SkipWithError("an absence has no end");
    }
    std::vector<TEntryData*> entries;
    entries.reserve(size_t(tasks));
    std::uniform_int_distribution<int> days(1, 10);
    for (int t = 0; t < tasks; ++t) {
        const double start = FirstDay + day(random) + (hoursMode ? (7 * 60 + 15 * (t % 30)) / 1440.0 : 0);
        entries.push_back(
            AddDirtyEntry(*document, tbTable, resource(random), start, 480 * days(random) + (hoursMode ? 90 : 0)));
    }
    setup.reset();
    // first=1 times the first pass after the entries were made: every End
    // cell holds a stale text, so each pass computes and writes every end
    // (the cells are put back to their stale texts between passes, off the
    // clock). first=0 warms up with that pass once, off the clock, and then
    // times the steady state: every end recomputed, every text unchanged, as
    // the plain-struct walk below does.
    const bool first = state.range(2) != 0;
    const int endColumn = document->ColumnOfRole(tbTable, TColumnRole::End);
    std::vector<QString> stale;
    stale.reserve(entries.size());
    for (TEntryData* entry : entries)
        stale.push_back(entry->Cells()[endColumn]);
    const auto computeAll = [&] {
        TMainFormDocument::TCalendarBatch batch(*document);
        size_t computed = 0;
        for (TEntryData* entry : entries)
            computed += document->EntryEndDate(entry) ? 1 : 0;
        return computed;
    };
    if (!first)
        computeAll();
    size_t computed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < entries.size(); ++i) {
            document->SetEndDateDirty(entries[i], true);
            if (first)
                document->SetCellTextRaw(entries[i], endColumn, stale[i]);
        }
        state.ResumeTiming();
        computed = computeAll();
        benchmark::DoNotOptimize(computed);
    }
    state.counters["tasks"] = double(computed);
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_EndDatesOfTasks)
    ->ArgNames({"tasks", "hours", "first"})
    ->Args({25000, 0, 0})
    ->Args({50000, 0, 0})
    ->Args({100000, 0, 0})
    ->Args({50000, 1, 0})
    ->Args({100000, 1, 0})
    ->Args({50000, 0, 1})
    ->Args({100000, 0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_DetectOverlaps(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int resources = int(state.range(1));
    std::unique_ptr<orvbench::TRangeDocument> document = DocumentWithResources(resources, false);
    // Each resource's tasks follow one another, one in ten starting a day
    // before its predecessor ends; the ends are computed already.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> length(1, 5);
    std::vector<double> next(size_t(resources), FirstDay);
    const int endColumn = document->ColumnOfRole(tbTable, TColumnRole::End);
    TDocumentGridTree* tree = document->TreeOfTable(tbTable);
    tree->BeginUpdate();
    {
        // Deriving each entry's position goes through the batch's lookup.
        const TMainFormDocument::TCalendarBatch batch(*document);
        for (int i = 0; i < count; ++i) {
            const int r = i % resources;
            const double start = next[size_t(r)] - (i % 10 == 0 ? 1 : 0);
            const int days = length(random);
            TEntryData* entry =
                AddDirtyEntry(*document, tbTable, r, start, int64_t(days) * TWorkingCalendar::MinutesPerWorkingDay);
            // The end as the calendar left it: written to the End cell, not dirty.
            document->SetCellTextRaw(entry, endColumn, document->DateTimeToCellText(start + days - 1));
            document->UpdateEntryFields(entry);
            document->SetEndDateDirty(entry, false);
            next[size_t(r)] = entry->End() + 1;
        }
    }
    tree->EndUpdate();
    for (auto _ : state)
        document->DetectOverlaps();
    state.counters["listed"] = double(document->OverlapList().size());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DetectOverlaps)
    ->ArgNames({"entries", "rows"})
    ->Args({50000, 500})
    ->Args({100000, 500})
    ->Args({50000, 5000})
    ->Args({250000, 500})
    ->Args({500000, 500})
    ->Args({1000000, 500})
    ->Args({500000, 5000})
    ->Unit(benchmark::kMillisecond);

// The obvious alternatives over plain structs, with the same data shapes.

// End dates by a day-by-day walk that looks every holiday and absence up in
// plain lists: what the calendar's sorted, merged ranges replace. A floor,
// not a peer: it reads no cells, caches nothing and writes nothing, so it is
// beside the document's steady state (first=0), which writes nothing either.
void BM_EndDatesNaiveWalk(benchmark::State& state)
{
    const int tasks = int(state.range(0));
    constexpr int Resources = 500;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> day(0, 3 * 365 - 30);
    std::uniform_int_distribution<int> resource(0, Resources - 1);
    std::vector<int64_t> holidays;
    for (int year = 2024; year <= 2027; ++year) {
        for (int h = 0; h < 20; ++h)
            holidays.push_back(
                int64_t(h < 6 ? EasterSunday(year) + h * 7 - 2 : EncodeDateChecked(year, 1 + h % 12, 1 + h)));
    }
    struct TRange
    {
        int64_t First;
        int64_t Last;
    };
    std::vector<std::vector<TRange>> absences(Resources);
    for (int a = 0; a < 2000; ++a) {
        const int64_t first = int64_t(FirstDay) + day(random);
        absences[size_t(resource(random))].push_back({first, first + a % 5});
    }
    struct TTask
    {
        int Resource;
        int64_t Start;
        int64_t Minutes;
    };
    std::vector<TTask> list;
    std::uniform_int_distribution<int> days(1, 10);
    for (int t = 0; t < tasks; ++t)
        list.push_back({resource(random), int64_t(FirstDay) + day(random), 480 * int64_t(days(random))});
    const auto free = [&](int r, int64_t d) {
        const int weekday = int((d % 7 + 7 + 6) % 7);
        if (weekday == 0 || weekday == 6)
            return true;
        if (std::find(holidays.begin(), holidays.end(), d) != holidays.end())
            return true;
        for (const TRange& range : absences[size_t(r)]) {
            if (range.First <= d && d <= range.Last)
                return true;
        }
        return false;
    };
    size_t computed = 0;
    for (auto _ : state) {
        computed = 0;
        for (const TTask& task : list) {
            ++computed;
            int64_t d = task.Start;
            int64_t rest = task.Minutes;
            int64_t last = d;
            for (int guard = 0; rest > 0 && guard < 36525; ++d, ++guard) {
                if (!free(task.Resource, d)) {
                    rest -= 480;
                    last = d;
                }
            }
            benchmark::DoNotOptimize(last);
        }
    }
    state.counters["tasks"] = double(computed);
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_EndDatesNaiveWalk)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Overlaps by comparing every pair of entries on a row.
void BM_DetectOverlapsBruteForce(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int resources = int(state.range(1));
    struct TItem
    {
        double Start;
        double End;
    };
    std::vector<std::vector<TItem>> rows{size_t(resources)};
    std::mt19937 random(11);
    std::uniform_int_distribution<int> length(1, 5);
    std::vector<double> next(size_t(resources), FirstDay);
    for (int i = 0; i < count; ++i) {
        const int r = i % resources;
        const double start = next[size_t(r)] - (i % 10 == 0 ? 1 : 0);
        const double end = start + length(random) - 1;
        rows[size_t(r)].push_back({start, end});
        next[size_t(r)] = end + 1;
    }
    size_t listed = 0;
    for (auto _ : state) {
        listed = 0;
        for (const std::vector<TItem>& row : rows) {
            for (size_t i = 0; i < row.size(); ++i) {
                for (size_t j = i + 1; j < row.size(); ++j) {
                    if (row[i].Start < row[j].End + 1 && row[j].Start < row[i].End + 1)
                        listed += 2;
                }
            }
        }
        benchmark::DoNotOptimize(listed);
    }
    state.counters["listed"] = double(listed);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DetectOverlapsBruteForce)
    ->ArgNames({"entries", "rows"})
    ->Args({50000, 500})
    ->Args({100000, 500})
    ->Args({50000, 5000})
    ->Args({500000, 500})
    ->Unit(benchmark::kMillisecond);

} // namespace
