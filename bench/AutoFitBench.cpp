// Fitting a table's columns to their texts, as opening a plan does, beside
// the floor: measuring the same cell texts with the same font in a plain loop.
// Two shapes of plan:
// - the scale benchmarks' plan of 10,000, 500,000 and 1,000,000 tasks over
//   100 machines, each with an order text of its own;
// - plans shaped like the tests' document fixture (its columns, colours and
//   settings: dates, resources and colours that repeat, texts of their own),
//   read from their files, over 1,500 days in the C locale; a million only
//   when the filter names it.
#include "LocalePlanFiles.h"
#include "ScalePlan.h"
#include "platform/FormatSettings.h"

#include <QFontMetrics>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace orvbench::scale;

void Count(benchmark::State& state, TMainFormViews& v)
{
    state.counters["entries"] = double(v.GetEntryCount(tbTable));
    state.counters["columns"] = double(v.GetColumnCount(tbTable));
}

void FitColumns(benchmark::State& state, TMainFormViews& v)
{
    for (auto _ : state) {
        v.AutoFitColumns(tbTable);
        benchmark::ClobberMemory();
    }
    Count(state, v);
}

// The floor: every cell text of every column measured once, nothing else.
void MeasureEveryCell(benchmark::State& state, TMainFormViews& v)
{
    TDocumentGridTree* tree = v.TreeOfTable(tbTable);
    const QFontMetrics metrics(tree->font());
    const int columns = v.GetColumnCount(tbTable);
    for (auto _ : state) {
        int widest = 0;
        for (int column = 0; column < columns; ++column)
            for (PGridNode node = tree->GetFirst(); node; node = tree->GetNext(node))
                widest = std::max(widest, metrics.horizontalAdvance(tree->Text(node, column)));
        benchmark::DoNotOptimize(widest);
    }
    Count(state, v);
}

void BM_AutoFitTableColumns(benchmark::State& state)
{
    FitColumns(state, Plan(state));
}
BENCHMARK(BM_AutoFitTableColumns)->Apply(ScaleSizes);

void BM_AutoFitFloor_MeasureEveryCell(benchmark::State& state)
{
    MeasureEveryCell(state, Plan(state));
}
BENCHMARK(BM_AutoFitFloor_MeasureEveryCell)->Apply(ScaleSizes);

// --- Fixture-shaped plans -------------------------------------------------------------------------------

constexpr int FixtureDays = 1500;
constexpr int MillionEntries = 1000000;

class TReadViews : public orvview::TRangeViews
{
public:
    using TRangeViews::TRangeViews;
    int AskUser(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrNo; }
};

// One read plan at a time, kept for the benchmarks that ask for its size.
TReadViews* FixturePlan(benchmark::State& state)
{
    static std::unique_ptr<TReadViews> views;
    static int64_t read = 0;
    const int64_t entries = state.range(0);
    if (entries >= MillionEntries &&
        benchmark::GetBenchmarkFilter().find("entries:1000000") == std::string::npos) {
        state.SkipWithError("a million entries take minutes: run by name (--benchmark_filter=entries:1000000)");
        return nullptr;
    }
    if (views && read == entries)
        return views.get();
    views.reset();
    const QString locale = QStringLiteral("C");
    const QString file = orvbench::FixtureShapedPlanFile(int(entries), FixtureDays, locale);
    static std::unique_ptr<TFormatSettingsScope> format;
    format = std::make_unique<TFormatSettingsScope>(orvbench::DateFormatOf(locale));
    views = std::make_unique<TReadViews>();
    qAddPostRoutine([] { views.reset(); });
    if (!views->ReadDocument(file)) {
        state.SkipWithError("the plan did not read");
        views.reset();
        return nullptr;
    }
    read = entries;
    return views.get();
}

void FixtureSizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("entries")->Arg(10000)->Arg(500000)->Arg(MillionEntries)->Unit(benchmark::kMillisecond);
}

void BM_AutoFitFixturePlan(benchmark::State& state)
{
    if (TReadViews* v = FixturePlan(state))
        FitColumns(state, *v);
}
BENCHMARK(BM_AutoFitFixturePlan)->Apply(FixtureSizes);

void BM_AutoFitFixturePlanFloor_MeasureEveryCell(benchmark::State& state)
{
    if (TReadViews* v = FixturePlan(state))
        MeasureEveryCell(state, *v);
}
BENCHMARK(BM_AutoFitFixturePlanFloor_MeasureEveryCell)->Apply(FixtureSizes);

} // namespace
