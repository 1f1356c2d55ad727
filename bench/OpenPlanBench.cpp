// Opening a plan through the main window, as the program does with a
// document named on its command line: opened before the event loop runs,
// the window shown, until the idle work (date range, ends, overlaps) is done
// and the chart has painted once after it. Two shapes of plan:
// - the thin plan of 5,000, 50,000 and 500,000 entries over 100 resources;
// - plans shaped like the document fixture of the tests (its columns,
//   colours, holidays and settings) with 100 one-row resources, each taking
//   one new start per day over 120 or 1,500 days, every fourth entry without
//   an End, its dates written and read in the format of a locale: the
//   program's own default (month first, numbers), the C locale (month
//   names), German (numbers and dots), US English (M/d/yy, years widened to
//   four digits), Japanese (year first) and Korean (year first, a blank
//   after each dot and one at the end); and a million entries over either
//   range in the C and German formats, run only when the filter names them.
// Beside each, in the same run, the floors: reading the same file into the
// ini storage alone, which every opening does first, and a minimal window
// (a menu bar and a table view over that ini storage) shown until it has
// painted; and between floor and window, the document read alone (file
// bytes to entries in the tables and their derived fields, no window), so
// that the reading's share of an opening shows on its own. And File > Open
// of the same plan over a window that already shows it, which must cost what
// the opening at start costs.
#include "app/MainForm.h"
#include "document/MemIniFile.h"
#include "platform/FormatSettings.h"
#include "platform/TextAdvances.h"
#include "tests/common/EventLoop.h"
#include "tests/common/PaintCounter.h"
#include "tests/document/DocumentTestSupport.h"
#include "LocalePlanFiles.h"
#include "MinimalWindow.h"
#include "PlanFiles.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <iterator>

namespace {

// The date formats a plan's file is written in, and read back in, by the
// index of the benchmarks' "locale" argument.
const char* const DateLocales[] = {"default", "C", "de_DE", "en_US", "ja_JP", "ko_KR"};

TFormatSettings DateFormat(int locale)
{
    return orvbench::DateFormatOf(QString::fromLatin1(DateLocales[locale]));
}

QString FixtureShapedPlanFile(int entries, int days, int locale)
{
    return orvbench::FixtureShapedPlanFile(entries, days, QString::fromLatin1(DateLocales[locale]));
}

// Runs a waiting loop until `painted` tells that the wanted paint has come.
template <typename F>
void RunUntilPainted(F painted)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (painted())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}

// Runs a real, waiting loop (the idle work runs only when it is about to
// wait) until the idle work is done and the chart has painted after that.
void RunUntilSettledAndPainted(TMainForm& form, const orvtest::TPaintCounter& counter)
{
    int paintsBefore = -1;
    RunUntilPainted([&] {
        if (paintsBefore < 0 && orvtest::IdleWorkDone(form) && form.GetEntryCount(tbTable) > 0)
            paintsBefore = counter.Paints;
        if (paintsBefore >= 0 && counter.Paints > paintsBefore)
            return true;
        if (paintsBefore >= 0)
            form.TimeChart()->update();
        return false;
    });
}

// A window opening `file` as at start-up, its chart's paints counted,
// shown until its idle work is done and the chart has painted after it.
std::unique_ptr<TMainForm> ShowPlan(const QString& file, orvtest::TPaintCounter& counter)
{
    auto form = std::make_unique<TMainForm>();
    form->HookIdleWork();
    form->OpenCommandLineDocument({file});
    form->resize(1200, 800);
    form->TimeChart()->installEventFilter(&counter);
    form->show();
    RunUntilSettledAndPainted(*form, counter);
    return form;
}

void OpenInMainWindow(benchmark::State& state, const QString& file)
{
    for (auto _ : state) {
        orvtest::TPaintCounter counter;
        std::unique_ptr<TMainForm> form = ShowPlan(file, counter);
        state.PauseTiming();
        form->TimeChart()->removeEventFilter(&counter);
        state.counters["entries"] = form->GetEntryCount(tbTable) + form->GetEntryCount(tbExclude);
        form.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(QFile(file).size());
}

// The same plan opened by File > Open over a window that already shows it
// (a copy, so that the lock is another file's): only the second open, until
// its idle work is done and the chart has painted after it, is timed.
void OpenOverShownPlan(benchmark::State& state, const QString& file)
{
    const QString copy = file + QStringLiteral(".shown.orv");
    QFile::remove(copy);
    if (!QFile::copy(file, copy)) {
        state.SkipWithError("the plan could not be copied");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        orvtest::TPaintCounter counter;
        std::unique_ptr<TMainForm> form = ShowPlan(copy, counter);
        state.ResumeTiming();
        form->OpenDocument(file);
        RunUntilSettledAndPainted(*form, counter);
        state.PauseTiming();
        form->TimeChart()->removeEventFilter(&counter);
        state.counters["entries"] = form->GetEntryCount(tbTable) + form->GetEntryCount(tbExclude);
        form.reset();
        state.ResumeTiming();
    }
    QFile::remove(copy);
    state.counters["bytes"] = double(QFile(file).size());
}

void IniFloor(benchmark::State& state, const QString& file)
{
    for (auto _ : state) {
        const TMemIniFile ini(file);
        benchmark::DoNotOptimize(&ini);
    }
    state.counters["bytes"] = double(QFile(file).size());
}

void ReadDocumentAlone(benchmark::State& state, const QString& file)
{
    for (auto _ : state) {
        auto document = std::make_unique<orvdoc::TRecordingDocument>();
        if (!document->ReadDocument(file))
            state.SkipWithError("the plan did not read");
        state.PauseTiming();
        state.counters["entries"] = document->GetEntryCount(tbTable) + document->GetEntryCount(tbExclude);
        document.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(QFile(file).size());
}

void MinimalWindow(benchmark::State& state, const QString& file)
{
    for (auto _ : state) {
        const TMemIniFile ini(file);
        orvbench::TIniRowsModel model(ini);
        QMainWindow window;
        QTableView* table = orvbench::BuildMinimalWindow(window, model);
        orvtest::TPaintCounter counter;
        table->viewport()->installEventFilter(&counter);
        window.show();
        RunUntilPainted([&] { return counter.Paints > 0; });
        state.PauseTiming();
        table->viewport()->removeEventFilter(&counter);
        state.counters["entries"] = model.rowCount({});
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(QFile(file).size());
}

// The thin plan, by its number of entries.
void BM_OpenPlanInMainWindow(benchmark::State& state)
{
    OpenInMainWindow(state, orvtest::GeneratedPlanFile(int(state.range(0))));
}
void BM_OpenPlanIniFloor(benchmark::State& state)
{
    IniFloor(state, orvtest::GeneratedPlanFile(int(state.range(0))));
}
void BM_OpenPlanMinimalWindow(benchmark::State& state)
{
    MinimalWindow(state, orvtest::GeneratedPlanFile(int(state.range(0))));
}
BENCHMARK(BM_OpenPlanInMainWindow)->Arg(5000)->Arg(50000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_OpenPlanReadDocument(benchmark::State& state)
{
    ReadDocumentAlone(state, orvtest::GeneratedPlanFile(int(state.range(0))));
}
BENCHMARK(BM_OpenPlanIniFloor)->Arg(5000)->Arg(50000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPlanReadDocument)->Arg(5000)->Arg(50000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPlanMinimalWindow)->Arg(5000)->Arg(50000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Plans this large are written and opened only when the filter names them.
constexpr int MillionEntries = 1000000;

// The fixture-shaped plans: entries, days, the locale of their dates (an
// index into DateLocales, named in the label). The plan is opened with the
// date format it was written in.
template <void (*Open)(benchmark::State&, const QString&)>
void FixtureShaped(benchmark::State& state)
{
    const int locale = int(state.range(2));
    if (state.range(0) >= MillionEntries &&
        benchmark::GetBenchmarkFilter().find("entries:1000000") == std::string::npos) {
        state.SkipWithError("a million entries take minutes: run by name (--benchmark_filter=entries:1000000)");
        return;
    }
    const QString file = FixtureShapedPlanFile(int(state.range(0)), int(state.range(1)), locale);
    const TFormatSettingsScope format(DateFormat(locale));
    state.SetLabel(DateLocales[locale]);
    Open(state, file);
}
void FixtureShapes(benchmark::internal::Benchmark* bench)
{
    for (int entries : {5000, 50000, 500000}) {
        // The wide range in the default format and with month names.
        for (int locale : {0, 1})
            bench->Args({entries, 1500, locale});
        for (int locale = 0; locale < int(std::size(DateLocales)); ++locale)
            bench->Args({entries, 120, locale});
    }
    // A million entries, over the narrow and the wide range, with month names and in German.
    for (int days : {120, 1500})
        for (int locale : {1, 2})
            bench->Args({MillionEntries, days, locale});
    bench->ArgNames({"entries", "days", "locale"})->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(FixtureShaped<OpenInMainWindow>)->Name("BM_OpenFixturePlanInMainWindow")->Apply(FixtureShapes);

// The same openings with every text the tables measure shaped, as before
// widths were summed from per-character figures.
void OpenShapingEveryText(benchmark::State& state, const QString& file)
{
    TTextAdvances::SetEnabled(false);
    OpenInMainWindow(state, file);
    TTextAdvances::SetEnabled(true);
}
void BM_OpenPlanInMainWindowShapingEveryText(benchmark::State& state)
{
    OpenShapingEveryText(state, orvtest::GeneratedPlanFile(int(state.range(0))));
}
BENCHMARK(BM_OpenPlanInMainWindowShapingEveryText)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(500000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FixtureShaped<OpenShapingEveryText>)
    ->Name("BM_OpenFixturePlanInMainWindowShapingEveryText")
    ->Apply(FixtureShapes);
BENCHMARK(FixtureShaped<OpenOverShownPlan>)->Name("BM_OpenFixturePlanOverShownPlan")->Apply(FixtureShapes);
BENCHMARK(FixtureShaped<IniFloor>)->Name("BM_OpenFixturePlanIniFloor")->Apply(FixtureShapes);
BENCHMARK(FixtureShaped<ReadDocumentAlone>)->Name("BM_OpenFixturePlanReadDocument")->Apply(FixtureShapes);
BENCHMARK(FixtureShaped<MinimalWindow>)->Name("BM_OpenFixturePlanMinimalWindow")->Apply(FixtureShapes);

} // namespace
