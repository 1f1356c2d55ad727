// Opening a plan of 5,000, 50,000 and 500,000 entries over 100 resources
// through the main window, as the program does with a document named on its
// command line: opened before the event loop runs, the window shown, until
// the idle work (date range, ends, overlaps) is done and the chart has
// painted once after it. Beside it the floor: reading the same file into
// the ini storage alone, which every opening does first.
#include "app/MainForm.h"
#include "tests/common/PaintCounter.h"
#include "document/MemIniFile.h"
#include "tests/common/EventLoop.h"
#include "PlanFiles.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <map>

namespace {

using orvbench::PlanFile;

void BM_OpenPlanInMainWindow(benchmark::State& state)
{
    const QString file = orvtest::GeneratedPlanFile(int(state.range(0)));
    for (auto _ : state) {
        auto form = std::make_unique<TMainForm>();
        form->HookIdleWork();
        form->OpenCommandLineDocument({file});
        form->resize(1200, 800);
        orvtest::TPaintCounter counter;
        form->TimeChart()->installEventFilter(&counter);
        form->show();
        // A real, waiting loop: the idle work runs only when it is about to wait.
        QEventLoop loop;
        int paintsBefore = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (paintsBefore < 0 && orvtest::IdleWorkDone(*form) && form->GetEntryCount(tbTable) > 0)
                paintsBefore = counter.Paints;
            if (paintsBefore >= 0 && counter.Paints > paintsBefore)
                loop.quit();
            else if (paintsBefore >= 0)
                form->TimeChart()->update();
        });
        poll.start(1);
        loop.exec();
        state.PauseTiming();
        form->TimeChart()->removeEventFilter(&counter);
        state.counters["entries"] = form->GetEntryCount(tbTable) + form->GetEntryCount(tbExclude);
        form.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(QFile(file).size());
}
BENCHMARK(BM_OpenPlanInMainWindow)->Arg(5000)->Arg(50000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenPlanIniFloor(benchmark::State& state)
{
    const QString file = orvtest::GeneratedPlanFile(int(state.range(0)));
    for (auto _ : state) {
        const TMemIniFile ini(file);
        benchmark::DoNotOptimize(&ini);
    }
    state.counters["bytes"] = double(QFile(file).size());
}
BENCHMARK(BM_OpenPlanIniFloor)->Arg(5000)->Arg(50000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
