// The spreadsheet export and import of a 50,000-entry plan through the
// main window's commands, beside the obvious alternatives: the same cells
// written and read as CSV text, and the workbook only parsed. And the
// utilization curve over a year of 10,000 entries, computed from start and
// end times, beside sampling every day or minute and summing every entry.
#include "BenchMemory.h"
#include "app/MainForm.h"
#include "app/Utilization.h"
#include "app/XlsxReader.h"
#include "document/AtomicFile.h"
#include "document/UserFile.h"
#include "tests/common/EventLoop.h"
#include "tests/common/GeneratedPlan.h"
#include "tests/common/UtilizationBySampling.h"
#include "tests/common/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <random>

namespace {

// The window with a user who answers Yes and a desktop that opens nothing.
class TBenchForm : public TMainForm
{
public:
    QString ImportFile;
    int AskUser(const QString& /*text*/, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) override { return mrYes; }
    QString ChooseOpenFileName(const QString& /*filter*/) override { return ImportFile; }
    bool OpenUrl(const QUrl& /*url*/) override { return true; }
};

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

std::unique_ptr<TBenchForm> OpenPlan(int entries)
{
    auto form = std::make_unique<TBenchForm>();
    form->HookIdleWork();
    form->OpenDocument(orvtest::GeneratedPlanFile(entries));
    orvtest::RunLoopUntil([&] { return orvtest::IdleWorkDone(*form); }, 600000);
    return form;
}

// Both tables as CSV text, each cell quoted as the clipboard's CSV does.
QByteArray TablesAsCsv(TMainForm& form)
{
    QString text;
    for (const TWhichTable table : {tbTable, tbExclude}) {
        form.ForEachEntry(table, esAll, [&](TEntryData* entry) {
            for (int c = 0; c < form.GetColumnCount(table); ++c) {
                if (c > 0)
                    text += u',';
                text += u'"' + QString(form.GetCellText(entry, c)).replace(u'"', QStringLiteral("\"\"")) + u'"';
            }
            text += QStringLiteral("\r\n");
        });
    }
    return text.toUtf8();
}

void BM_SpreadsheetExport(benchmark::State& state)
{
    const std::unique_ptr<TBenchForm> form = OpenPlan(int(state.range(0)));
    for (auto _ : state)
        form->Exportieren1Click();
    state.counters["bytes"] = double(QFile(form->LastExportFileName()).size());
    QDir(QFileInfo(form->LastExportFileName()).path()).removeRecursively();
}
BENCHMARK(BM_SpreadsheetExport)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CsvExport(benchmark::State& state)
{
    const std::unique_ptr<TBenchForm> form = OpenPlan(int(state.range(0)));
    const QString file = Folder().filePath(QStringLiteral("tables.csv"));
    for (auto _ : state)
        WriteFileAtomically(file, TablesAsCsv(*form), false);
    state.counters["bytes"] = double(QFile(file).size());
}
BENCHMARK(BM_CsvExport)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The workbook of the plan, exported once.
QString Workbook(int entries)
{
    static std::map<int, QString> files;
    QString& file = files[entries];
    if (file.isEmpty()) {
        const std::unique_ptr<TBenchForm> form = OpenPlan(entries);
        form->Exportieren1Click();
        file = Folder().filePath(QStringLiteral("plan-%1.xlsx").arg(entries));
        QFile::rename(form->LastExportFileName(), file);
    }
    return file;
}

void BM_SpreadsheetImport(benchmark::State& state)
{
    const QString workbook = Workbook(int(state.range(0)));
    const std::unique_ptr<TBenchForm> form = OpenPlan(int(state.range(0)));
    form->ImportFile = workbook;
    // "Yes" to clearing: each run deletes the entries and imports them anew.
    for (auto _ : state)
        form->SpreadsheetImport1Click();
    state.counters["entries"] = form->GetEntryCount(tbTable) + form->GetEntryCount(tbExclude);
}
BENCHMARK(BM_SpreadsheetImport)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

// What a read of the workbook costs: the time, what the result holds and
// how far the read lifts the resident peak; for a refused one, what the
// refusal took.
void ReadMeasured(benchmark::State& state, const QByteArray& bytes, const TXlsxLimits& limits)
{
    int64_t held = 0;
    int64_t peak = 0;
    bool refused = false;
    for (auto _ : state) {
        state.PauseTiming();
        const orvbench::TMemoryMark mark = orvbench::TMemoryMark::Take();
        state.ResumeTiming();
        try {
            const TXlsxWorkbook book = TXlsxWorkbook::Read(bytes, limits);
            state.PauseTiming();
            held = mark.Held();
            state.ResumeTiming();
        } catch (const EXlsxError&) {
            refused = true;
        }
        state.PauseTiming();
        peak = mark.Peak();
        state.ResumeTiming();
    }
    state.counters["packed_bytes"] = double(bytes.size());
    state.counters["held_bytes"] = double(held);
    state.counters["peak_bytes"] = double(peak);
    state.counters["refused"] = refused ? 1 : 0;
}

void BM_WorkbookReadOnly(benchmark::State& state)
{
    const QByteArray bytes = ReadUserFile(Workbook(int(state.range(0))));
    ReadMeasured(state, bytes, {});
}
BENCHMARK(BM_WorkbookReadOnly)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Workbooks of hostile shapes beside the plan's above, read as the import
// reads them (the cells of eight columns kept): a value on the last row;
// 200 MB of cells in the kept columns and right of them; 200 MB of shared
// strings (below the part's cap, so that the stream, the cell count and the
// budget of kept bytes have to stop them, not the size the archive states).
// Each is refused or read in about the time and memory of the 50,000-entry
// plan's workbook.
void BM_HostileWorkbookRead(benchmark::State& state)
{
    static std::map<int64_t, QByteArray> workbooks;
    QByteArray& bytes = workbooks[state.range(0)];
    if (bytes.isEmpty()) {
        const auto shape = orvtest::THostileShape(state.range(0));
        bytes = orvtest::HostileWorkbook(shape, shape == orvtest::THostileShape::LastRow ? 0 : 200);
    }
    TXlsxLimits limits;
    limits.KeptColumns = 8;
    ReadMeasured(state, bytes, limits);
}
BENCHMARK(BM_HostileWorkbookRead)->ArgName("shape")->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CsvReadOnly(benchmark::State& state)
{
    const std::unique_ptr<TBenchForm> form = OpenPlan(int(state.range(0)));
    const QByteArray bytes = TablesAsCsv(*form);
    for (auto _ : state) {
        std::vector<QStringList> rows;
        for (const QString& line : QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            rows.push_back(line.split(QStringLiteral("\",\"")));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_CsvReadOnly)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

// --- The utilization curve -------------------------------------------------------------------------------------------

// 10,000 entries of one to ten days (hours within the day in hours mode) over a year.
std::vector<TUtilizationItem> YearOfEntries()
{
    std::mt19937 random(10000);
    std::vector<TUtilizationItem> items;
    const double first = 46027;
    for (int i = 0; i < 10000; ++i) {
        const double start = first + (random() % (365 * 1440)) / 1440.0;
        items.push_back({start, start + 1 + (random() % (9 * 1440)) / 1440.0, double(random() % 5)});
    }
    return items;
}

void BM_UtilizationSeries(benchmark::State& state)
{
    const std::vector<TUtilizationItem> items = YearOfEntries();
    const bool hours = state.range(0) != 0;
    size_t points = 0;
    for (auto _ : state)
        points = UtilizationSeries(items, 46027, 46027 + 365, hours).size();
    state.counters["points"] = double(points);
}
BENCHMARK(BM_UtilizationSeries)->ArgName("hours")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The definition as it reads: every sample, every entry. A year of days; a
// week of minutes (a year of minutes would take over an hour).
void BM_UtilizationBySampling(benchmark::State& state)
{
    const std::vector<TUtilizationItem> items = YearOfEntries();
    const bool hours = state.range(0) != 0;
    size_t points = 0;
    for (auto _ : state)
        points = orvtest::UtilizationBySampling(items, 46027, 46027 + (hours ? 7 : 365), hours).size();
    state.counters["points"] = double(points);
}
BENCHMARK(BM_UtilizationBySampling)->ArgName("hours")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
