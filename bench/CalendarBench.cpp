// The working-day calendar and the overlap detection at document scale:
// end dates of 50,000 tasks over 500 resources with 2,000 absences and 20
// holidays over three years (target < 300 ms), and overlap detection over
// 50,000 entries (< 30 ms) and 500,000 entries (< 500 ms). Each runs at n
// and 2n, and the overlap detection also at ten times the rows, to show how
// the time grows.
#include "document/DateRoutines.h"
#include "document/MainFormDocument.h"
#include "platform/FormatSettings.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr double FirstDay = 45292; // 1 January 2024

// The chart's date range, which the views keep, decides which dates make an
// entry valid.
class TBenchDocument : public TMainFormDocument
{
public:
    void SetChartRange(double first, double last)
    {
        FFirstDate = first;
        FLastDate = last;
    }
};

std::unique_ptr<TBenchDocument> DocumentWithResources(int resources, bool hoursMode)
{
    auto document = std::make_unique<TBenchDocument>();
    document->SetChartRange(FirstDay, FirstDay + 3 * 365);
    document->InitDefaultTable(tbTable);
    document->InitDefaultTable(tbExclude);
    document->SetMinUnit(hoursMode ? 1 : 0);
    TStringList& items = document->GetColumnItems(tbTable, document->ColumnOfRole(tbTable, TColumnRole::Position));
    items.Clear();
    for (int r = 0; r < resources; ++r) {
        TCommaText record;
        record.SetSubSubItem(0, 0, 0, QStringLiteral("R%1").arg(r));
        items.Add(record.GetItem(0));
    }
    document->SetGroupTabIndex(0);
    document->TabControl1Change(nullptr);
    return document;
}

// An entry with its cells written (the End cell with a stale end) and its end dirty.
TEntryData* AddEntry(TMainFormDocument& document, TWhichTable table, int resource, double start, int64_t minutes)
{
    TEntryData* entry = document.InsertEntry(document.NextEntryId(), table);
    entry->Cells[document.ColumnOfRole(table, TColumnRole::Position)] = QStringLiteral("R%1").arg(resource);
    entry->Cells[document.ColumnOfRole(table, TColumnRole::Start)] = document.DateTimeToCellText(start);
    entry->Cells[document.ColumnOfRole(table, TColumnRole::End)] = document.DateTimeToCellText(start);
    entry->Cells[document.ColumnOfRole(table, TColumnRole::Length)] = document.MinutesToLengthText(table, minutes);
    document.UpdateEntryFields(entry);
    entry->EndDateDirty = true;
    return entry;
}

void BM_EndDatesOfTasks(benchmark::State& state)
{
    const TFormatSettingsScope settings(QLocale(QLocale::German, QLocale::Germany));
    const int tasks = int(state.range(0));
    const bool hoursMode = state.range(1) != 0;
    constexpr int Resources = 500;
    std::unique_ptr<TBenchDocument> document = DocumentWithResources(Resources, hoursMode);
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
            AddEntry(*document, tbExclude, resource(random), FirstDay + day(random), 480 * (1 + a % 5));
        if (!document->EntryEndDate(absence) || !absence->Valid)
            state.SkipWithError("an absence has no end");
    }
    std::vector<TEntryData*> entries;
    entries.reserve(size_t(tasks));
    std::uniform_int_distribution<int> days(1, 10);
    for (int t = 0; t < tasks; ++t) {
        const double start = FirstDay + day(random) + (hoursMode ? (7 * 60 + 15 * (t % 30)) / 1440.0 : 0);
        entries.push_back(
            AddEntry(*document, tbTable, resource(random), start, 480 * days(random) + (hoursMode ? 90 : 0)));
    }
    setup.reset();
    // With `written` every pass finds the End cells empty and writes them,
    // which re-derives each entry's fields; without, every pass recomputes
    // the ends and finds the texts unchanged.
    const bool written = state.range(2) != 0;
    const int endColumn = document->ColumnOfRole(tbTable, TColumnRole::End);
    for (auto _ : state) {
        state.PauseTiming();
        for (TEntryData* entry : entries) {
            entry->EndDateDirty = true;
            if (written)
                entry->Cells[endColumn].clear();
        }
        state.ResumeTiming();
        TMainFormDocument::TCalendarBatch batch(*document);
        for (TEntryData* entry : entries)
            benchmark::DoNotOptimize(document->EntryEndDate(entry));
    }
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_EndDatesOfTasks)
    ->ArgNames({"tasks", "hours", "written"})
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
    std::unique_ptr<TBenchDocument> document = DocumentWithResources(resources, false);
    // Each resource's tasks follow one another, one in ten starting a day
    // before its predecessor ends; the ends are computed already.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> length(1, 5);
    std::vector<double> next(size_t(resources), FirstDay);
    TDocumentGridTree* tree = document->TreeOfTable(tbTable);
    tree->BeginUpdate();
    for (int i = 0; i < count; ++i) {
        const int r = i % resources;
        TEntryData* entry = document->InsertEntry(document->NextEntryId(), tbTable);
        entry->PositionIndex = r;
        entry->Valid = true;
        entry->Start = next[size_t(r)] - (i % 10 == 0 ? 1 : 0);
        entry->End = entry->Start + length(random) - 1;
        entry->EndDateDirty = false;
        next[size_t(r)] = entry->End + 1;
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

} // namespace
