// Benchmarks that paint or lay out text need a QGuiApplication; run offscreen
// unless the caller chose a platform.
#include "platform/HugePages.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    // The heap as the program sets it up (the programs the benchmarks start
    // inherit the setting, the yardsticks among them).
    RestartWithHugePageHeap(argv);
    TuneHeapForBigDocuments();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
