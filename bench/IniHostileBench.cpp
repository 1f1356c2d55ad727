// Files laid out to hurt the ini storage (millions of empty sections, one
// name over and over, one huge section, bare lines, lines of megabytes), of
// about the size given in MB. Each is read three ways side by side: the
// bytes alone into a std::string (the floor any reader stands on), the ini
// storage with a few lookups, and the document reader (the files then
// begin with a Tasks table of 1,000 rows, none of them there). Reported: the file's size,
// the resident peak above what was resident before, and that peak per byte
// of the file.
#include "document/MemIniFile.h"
#include "BenchMemory.h"
#include "tests/document/BigPlanSupport.h"
#include "tests/document/HostileIniSupport.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

using orvdoc::THostileLayout;

// Writes the file of the benchmark's layout and size, runs `read` once per
// iteration under a fresh resident mark and reports the figures.
void MeasureRead(benchmark::State& state, const std::function<void(const QString& path)>& read,
                 const QByteArray& head = QByteArray())
{
    const THostileLayout layout = orvdoc::HostileLayouts[size_t(state.range(0))];
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hostile.ini"));
    const int64_t bytes = orvdoc::WriteHostileIni(layout, path, state.range(1) << 20, head);
    if (bytes <= 0) {
        state.SkipWithError("the file could not be written");
        return;
    }
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const orvbench::TMemoryMark mark = orvbench::TMemoryMark::Take();
        state.ResumeTiming();
        read(path);
        state.PauseTiming();
        peak = mark.Peak();
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = double(bytes);
    state.counters["peak_bytes"] = double(peak);
    state.counters["peak_per_file_byte"] = double(peak) / double(bytes);
    state.SetLabel(orvdoc::HostileLayoutName(layout));
}

void HostileArgs(benchmark::internal::Benchmark* b)
{
    for (int layout = 0; layout < int(orvdoc::HostileLayouts.size()); ++layout)
        b->Args({layout, 100});
}

void BM_HostileFileBytesAlone(benchmark::State& state)
{
    MeasureRead(state, [](const QString& path) {
        std::ifstream file(path.toStdString(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    });
}
BENCHMARK(BM_HostileFileBytesAlone)->Apply(HostileArgs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HostileIniLoad(benchmark::State& state)
{
    MeasureRead(state, [](const QString& path) {
        const TMemIniFile ini(path);
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("big"), QStringLiteral("k1000"), QString()));
        benchmark::DoNotOptimize(ini.ValueExists(QStringLiteral("s0000009"), QStringLiteral("Count")));
        benchmark::DoNotOptimize(ini.LineCount());
    });
}
BENCHMARK(BM_HostileIniLoad)->Apply(HostileArgs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HostileDocumentRead(benchmark::State& state)
{
    MeasureRead(state, [](const QString& path) {
        orvdoc::TRecordingDocument document;
        benchmark::DoNotOptimize(document.ReadDocument(path));
    }, orvdoc::HostileDocumentHead());
}
BENCHMARK(BM_HostileDocumentRead)->Apply(HostileArgs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
