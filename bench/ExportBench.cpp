// The spreadsheet export and import of a 50,000-entry plan through the
// main window's commands, beside the obvious alternatives: the same cells
// written and read as CSV text, and the workbook only parsed. And the
// utilization curve over a year of 10,000 entries, computed from start and
// end times, beside sampling every day or minute and summing every entry.
#include "app/MainForm.h"
#include "app/Utilization.h"
#include "app/XlsxReader.h"
#include "document/AtomicFile.h"
#include "document/UserFile.h"
#include "tests/common/EventLoop.h"
#include "tests/common/GeneratedPlan.h"
#include "tests/common/UtilizationBySampling.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

void BM_WorkbookReadOnly(benchmark::State& state)
{
    const QByteArray bytes = ReadUserFile(Workbook(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(TXlsxWorkbook::Read(bytes));
}
BENCHMARK(BM_WorkbookReadOnly)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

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
