// One end date asked at a time, as a view asks for the bars it draws: 10,000
// single EntryEndDate calls outside any batch over 500 resources with 2,000
// absences and 20 holidays, beside the same ends in one batch, and beside
// single calls that build the calendar anew each time. A variant moves one
// absence every 100 calls, so the calendar takes in that change alone.
#include "BenchSupport.h"
#include "document/DateRoutines.h"
#include "document/MainFormDocument.h"
#include "platform/FormatSettings.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double FirstDay = 45292; // 1 January 2024
constexpr int Resources = 500;
constexpr int Absences = 2000;
constexpr int Tasks = 10000;

class TSingleCallDocument : public orvbench::TRangeDocument
{
public:
    // The next request builds the calendar from nothing.
    void DropCalendar() { FCalendar.reset(); }
};

using orvbench::AddDirtyEntry;

struct TPlan
{
    std::unique_ptr<TSingleCallDocument> Document;
    std::vector<TEntryData*> Tasks;
    std::vector<TEntryData*> Absences;
};

TPlan MakePlan()
{
    TPlan plan;
    plan.Document = std::make_unique<TSingleCallDocument>();
    TSingleCallDocument& document = *plan.Document;
    orvbench::AddResources(document, FirstDay, Resources);
    document.TabControl1Change(nullptr);
    std::vector<THolidayData> holidays;
    for (int h = 0; h < 20; ++h)
        holidays.push_back(h < 6 ? THolidayData{QStringLiteral("E"), h * 7 - 2, 0, true, true}
                                 : THolidayData{QStringLiteral("F"), 1 + h, 1 + h % 12, true, false});
    document.SetHolidays(holidays);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> day(0, 3 * 365 - 30);
    std::uniform_int_distribution<int> resource(0, Resources - 1);
    std::uniform_int_distribution<int> days(1, 10);
    const TMainFormDocument::TCalendarBatch setup(document);
    for (int a = 0; a < Absences; ++a)
        plan.Absences.push_back(
            AddDirtyEntry(document, tbExclude, resource(random), FirstDay + day(random), 480 * (1 + a % 5)));
    for (int t = 0; t < Tasks; ++t)
        plan.Tasks.push_back(AddDirtyEntry(document, tbTable, resource(random), FirstDay + day(random), 480 * days(random)));
    for (TEntryData* absence : plan.Absences)
        document.EntryEndDate(absence);
    return plan;
}

// 0: single calls, the calendar kept; 1: single calls, built anew for each;
// 2: all in one batch; 3: single calls, one absence moved every 100 calls.
void BM_EndDateCalls(benchmark::State& state)
{
    const TFormatSettingsScope settings(QLocale(QLocale::German, QLocale::Germany));
    const int mode = int(state.range(0));
    const int calls = int(state.range(1));
    TPlan plan = MakePlan();
    TSingleCallDocument& document = *plan.Document;
    for (TEntryData* absence : plan.Absences) {
        if (!absence->Valid())
            state.SkipWithError("an absence has no end");
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<int> day(0, 3 * 365 - 30);
    for (auto _ : state) {
        state.PauseTiming();
        for (int c = 0; c < calls; ++c)
            document.SetEndDateDirty(plan.Tasks[size_t(c)], true);
        state.ResumeTiming();
        if (mode == 2) {
            const TMainFormDocument::TCalendarBatch batch(document);
            for (int c = 0; c < calls; ++c)
                benchmark::DoNotOptimize(document.EntryEndDate(plan.Tasks[size_t(c)]));
            continue;
        }
        for (int c = 0; c < calls; ++c) {
            if (mode == 1)
                document.DropCalendar();
            if (mode == 3 && c % 100 == 0)
                document.SetEntryStart(plan.Absences[size_t(c / 100) % plan.Absences.size()],
                                       FirstDay + day(random));
            benchmark::DoNotOptimize(document.EntryEndDate(plan.Tasks[size_t(c)]));
        }
    }
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_EndDateCalls)
    ->ArgNames({"mode", "calls"})
    ->Args({0, Tasks})
    ->Args({2, Tasks})
    ->Args({3, Tasks})
    // Building anew costs as much per call as all of these together: fewer calls.
    ->Args({1, 200})
    ->Unit(benchmark::kMillisecond);

} // namespace
