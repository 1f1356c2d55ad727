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
//   after each dot and one at the end).
// Beside each, in the same run, the floors: reading the same file into the
// ini storage alone, which every opening does first, and a minimal window
// (a menu bar and a table view over that ini storage) shown until it has
// painted.
#include "app/MainForm.h"
#include "document/MemIniFile.h"
#include "platform/FormatSettings.h"
#include "tests/common/EventLoop.h"
#include "tests/common/PaintCounter.h"
#include "tests/document/DocumentFileTestSupport.h"
#include "PlanFiles.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <iterator>
#include <map>
#include <tuple>

namespace {

// The date formats a plan's file is written in, and read back in, by the
// index of the benchmarks' "locale" argument.
const char* const DateLocales[] = {"default", "C", "de_DE", "en_US", "ja_JP", "ko_KR"};

TFormatSettings DateFormat(int locale)
{
    if (locale == 0)
        return TFormatSettings{};
    // The C locale's short dates name their months ("5 Jan 2026").
    return TFormatSettings::FromLocale(QLocale(QString::fromLatin1(DateLocales[locale])));
}

void WriteFixtureShapedPlan(int entries, int days, int locale, const QString& fileName)
{
    const TFormatSettingsScope format(DateFormat(locale));
    TMainFormDocument document;
    orvdoc::BuildSampleDocument(document, 0);
    // The fixture's first resource stays, since its group names it.
    QStringList captions{QStringLiteral("Halle 1")};
    for (int r = 1; r < 100; ++r)
        captions.append(QStringLiteral("Resource %1").arg(r));
    orvdoc::SetPositions(document, orvdoc::OneRowPositions(captions));
    const QStringList& texts = orvdoc::AwkwardTexts();
    const double firstDay = EncodeDateChecked(2026, 1, 5);
    TUndoSuspendGuard quiet(document.UndoRedo());
    TMainFormDocument::TBusyGuard busy(document, QString());
    for (int i = 0; i < entries; ++i) {
        TEntryData* entry = document.InsertEntry(document.NextEntryId(), tbTable);
        const int length = 1 + i % 3;
        const double start = firstDay + (i / 100) % days;
        entry->Cells[0] = captions[i % 100];
        entry->Cells[1] = document.DateTimeToCellText(start);
        entry->Cells[2] = i % 4 == 3 ? QString() : document.DateTimeToCellText(start + length);
        entry->Cells[3] = QString::number(length);
        for (int column = 4; column < entry->Cells.size() - 1; ++column)
            entry->Cells[column] = texts[(i + column) % texts.size()] + QString::number(i % (column * 3));
        if (i % 5 == 0)
            entry->Cells[7] = document.DateTimeToCellText(start + length + 7);
        entry->LastChanged = firstDay - 30 + (i % 1440) / 1440.0;
    }
    document.WriteDocument(fileName);
}

QString FixtureShapedPlanFile(int entries, int days, int locale)
{
    static std::map<std::tuple<int, int, int>, QString> files;
    QString& file = files[{entries, days, locale}];
    if (file.isEmpty()) {
        file = orvbench::BenchFolder().filePath(
            QStringLiteral("fixture-%1-%2-%3.orv").arg(entries).arg(days).arg(QLatin1String(DateLocales[locale])));
        WriteFixtureShapedPlan(entries, days, locale, file);
    }
    return file;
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

void OpenInMainWindow(benchmark::State& state, const QString& file)
{
    for (auto _ : state) {
        auto form = std::make_unique<TMainForm>();
        form->HookIdleWork();
        form->OpenCommandLineDocument({file});
        form->resize(1200, 800);
        orvtest::TPaintCounter counter;
        form->TimeChart()->installEventFilter(&counter);
        form->show();
        // A real, waiting loop: the idle work runs only when it is about to wait.
        int paintsBefore = -1;
        RunUntilPainted([&] {
            if (paintsBefore < 0 && orvtest::IdleWorkDone(*form) && form->GetEntryCount(tbTable) > 0)
                paintsBefore = counter.Paints;
            if (paintsBefore >= 0 && counter.Paints > paintsBefore)
                return true;
            if (paintsBefore >= 0)
                form->TimeChart()->update();
            return false;
        });
        state.PauseTiming();
        form->TimeChart()->removeEventFilter(&counter);
        state.counters["entries"] = form->GetEntryCount(tbTable) + form->GetEntryCount(tbExclude);
        form.reset();
        state.ResumeTiming();
    }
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

// A table over the rows of a plan's Tasks section as the ini storage holds
// them, cells read when shown.
class TIniRowsModel : public QAbstractTableModel
{
public:
    explicit TIniRowsModel(const TMemIniFile& ini)
        : FIni(ini), FRows(ini.ReadInteger(QStringLiteral("tbTable"), QStringLiteral("RowCount"), 0)),
          FColumns(ini.ReadInteger(QStringLiteral("tbTable"), QStringLiteral("ColCount"), 0))
    {
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return FIni.ReadString(QStringLiteral("tbTableItem%1").arg(index.row()), QString::number(index.column()),
                               QString());
    }

private:
    const TMemIniFile& FIni;
    int FRows;
    int FColumns;
};

void MinimalWindow(benchmark::State& state, const QString& file)
{
    for (auto _ : state) {
        const TMemIniFile ini(file);
        TIniRowsModel model(ini);
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Open"));
        auto* table = new QTableView(&window);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->setModel(&model);
        window.setCentralWidget(table);
        window.resize(1200, 800);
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
BENCHMARK(BM_OpenPlanIniFloor)->Arg(5000)->Arg(50000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPlanMinimalWindow)->Arg(5000)->Arg(50000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The fixture-shaped plans: entries, days, the locale of their dates (an
// index into DateLocales, named in the label). The plan is opened with the
// date format it was written in.
template <void (*Open)(benchmark::State&, const QString&)>
void FixtureShaped(benchmark::State& state)
{
    const int locale = int(state.range(2));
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
    bench->ArgNames({"entries", "days", "locale"})->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(FixtureShaped<OpenInMainWindow>)->Name("BM_OpenFixturePlanInMainWindow")->Apply(FixtureShapes);
BENCHMARK(FixtureShaped<IniFloor>)->Name("BM_OpenFixturePlanIniFloor")->Apply(FixtureShapes);
BENCHMARK(FixtureShaped<MinimalWindow>)->Name("BM_OpenFixturePlanMinimalWindow")->Apply(FixtureShapes);

} // namespace
