// The "Evaluation" menu: the statistics and absence dialogs and the
// utilization charts.
#include "app/DialogChart.h"
#include "app/DialogHoliday.h"
#include "app/DialogReorderEntries.h"
#include "app/DialogStatistics.h"
#include "app/MainForm.h"
#include "app/Statistics.h"
#include "app/Utilization.h"
#include "document/Language.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

#include <unordered_map>

// Turns the entries of a table into weighted time spans and charts them, next to the dialogs
// opened from the same menu. A chart command collects one item per entry with a usable span, and
// ShowUtilization makes a series of them between FirstDate and LastDate and shows it. The commands
// differ in the weight they give an entry and in which entries they take. The dialogs are created
// on first use and kept in fields, so a later call gets the same object with whatever state it
// still holds.
void TMainForm::CreateEvaluationMenu()
{
    FEvaluationMenu = menuBar()->addMenu(TranslateText(QStringLiteral("Evaluation")));
    connect(FEvaluationMenu->addAction(TranslateText(QStringLiteral("Statistics..."))), &QAction::triggered, this,
            [this] { Statistik1Click(); });
    // Kept in a member because UpdateExportCommandStates switches it later.
    ActionHolidayStatistic = FEvaluationMenu->addAction(TranslateText(QStringLiteral("Absent Days...")));
    connect(ActionHolidayStatistic, &QAction::triggered, this, [this] { ActionHolidayStatisticExecute(nullptr); });
    FEvaluationMenu->addSeparator();
    connect(FEvaluationMenu->addAction(TranslateText(QStringLiteral("Utilization"))), &QAction::triggered, this,
            [this] { Auslastung1Click(); });
    FEvaluationMenu->addMenu(NumericStatisticsMenu());
    FEvaluationMenu->addMenu(UtilisationMenu());
    connect(FEvaluationMenu, &QMenu::aboutToShow, this, [this] { UpdateExportCommandStates(); });
}

// Runs when this menu opens and also from UpdateCommandStates. The two actions come from different
// creation methods, so each is tested by itself and either may still be null.
void TMainForm::UpdateExportCommandStates()
{
    if (ActionHolidayStatistic)
        ActionHolidayStatistic->setEnabled(ActionHolidayStatisticUpdate());
    if (SpreadsheetImport1)
        SpreadsheetImport1->setEnabled(!IsClientConnected());
}

TStatisticsDialog* TMainForm::StatisticsDialog()
{
    if (!FStatisticsDialog)
        FStatisticsDialog = new TStatisticsDialog(*this);
    return FStatisticsDialog;
}

THolidayDialog* TMainForm::HolidayDialog()
{
    if (!FHolidayDialog)
        FHolidayDialog = new THolidayDialog(*this);
    return FHolidayDialog;
}

TChartDialog* TMainForm::ChartDialog()
{
    if (!FChartDialog)
        FChartDialog = new TChartDialog(this);
    return FChartDialog;
}

TReorderEntriesDialog* TMainForm::ReorderEntriesDialog()
{
    if (!FReorderEntriesDialog)
        FReorderEntriesDialog = new TReorderEntriesDialog(this);
    return FReorderEntriesDialog;
}

void TMainForm::Statistik1Click()
{
    StatisticsDialog()->exec();
}

void TMainForm::CheckHolidayDialogFirstRange()
{
    // In Qt setChecked emits toggled but not clicked, so code that also needs the click handler
    // calls HolidayDialogRadioButton1Click.
    HolidayDialog()->RadioButton1->setChecked(true);
}

void TMainForm::HolidayDialogRadioButton1Click()
{
    HolidayDialog()->RadioButton1Click(nullptr);
}

void TMainForm::ShowHolidayDialog()
{
    HolidayDialog()->exec();
}

// A start or end of 0 counts as no date. The empty result makes the chart commands leave the entry
// out instead of drawing a span from day 0.
std::optional<std::pair<double, double>> TMainForm::EntrySpan(TEntryData* entry)
{
    const double start = EntryStart(entry);
    const double end = EntryEndDate(entry);
    if (!IsEntryValid(entry) || start == 0 || end == 0)
        return std::nullopt;
    return std::make_pair(start, end);
}

// The divisor is 0 for plain sums and the number of resources for a mean. The series is computed
// before the dialog opens, so it shows the document as it was then.
void TMainForm::ShowUtilization(const QString& title, const QString& subtitle,
                                const std::vector<TUtilizationItem>& items, int divisor)
{
    TChartDialog* dialog = ChartDialog();
    dialog->SetSeries(title, subtitle, UtilizationSeries(items, FirstDate(), LastDate(), HoursMode(), divisor),
                      LastDate());
    dialog->exec();
}

void TMainForm::Auslastung1Click()
{
    std::vector<TUtilizationItem> items;
    ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        // Weight 1 makes the chart count tasks. It covers tbTable whichever table is active.
        if (const auto span = EntrySpan(entry))
            items.push_back({span->first, span->second, 1});
    });
    ShowUtilization(TranslateText(QStringLiteral("Utilization")), TranslateText(QStringLiteral("No. Tasks")), items, 0);
}

void TMainForm::StatisticsDiagramCommand(int column)
{
    const TWhichTable table = GetActiveTable();
    std::vector<TUtilizationItem> items;
    ForEachEntry(table, esAll, [&](TEntryData* entry) {
        // A cell that is no number weighs 0; its entry stays in the list.
        if (const auto span = EntrySpan(entry))
            items.push_back({span->first, span->second, CellTextNumber(GetCellText(entry, column)).value_or(0)});
    });
    ShowUtilization(TranslateText(QStringLiteral("Utilization")), GetColumnCaption(table, column), items, 0);
}

// Tag 3 becomes resource 2. A negative tag and 0 both end as -1, which selects all resources.
void TMainForm::UtilizationTestCommand(int column, int tag)
{
    // The submenu numbers the resources from 1; the series counts them from 0.
    BuildUtilizationSeries(tag < 0 ? -1 : tag - 1, column, GetColumnCaption(GetActiveTable(), column));
}

void TMainForm::BuildUtilizationSeries(int resource, int column, const QString& subtitle)
{
    // Grouping by position first takes a single pass over the entries; the rows below then look up
    // their own.
    std::unordered_map<int32_t, std::vector<TEntryData*>> byPosition;
    ForEachEntry(GetActiveTable(), esAll,
                 [&](TEntryData* entry) { byPosition[entry->PositionIndex()].push_back(entry); });
    std::vector<TUtilizationItem> items;
    int counter = -1;
    for (int row = 0; row < GroupPositions().Count(); ++row) {
        // A continuation row belongs to the resource above it: rows normal, continuation, normal
        // count as 0, 0, 1. Counting comes before the filter, so skipped rows still number the
        // later ones correctly.
        if (!IsContinuationRow(row))
            ++counter;
        if (resource >= 0 && counter != resource)
            continue;
        for (TEntryData* entry : byPosition[row]) {
            const auto span = EntrySpan(entry);
            if (!span)
                continue;
            bool whole = false;
            // Only whole numbers count here: "3" weighs 3, while "2.5", text or an empty cell
            // weighs 0.
            const int value = GetCellText(entry, column).trimmed().toInt(&whole);
            items.push_back({span->first, span->second, whole ? double(value) : 0.0});
        }
    }
    // "alle" is the mean over the resources, never a division by nothing.
    const int divisor = resource < 0 ? std::max(counter + 1, 1) : 0;
    // With all resources chosen and a last counter of 2, the divisor is 3.
    ShowUtilization(TranslateText(QStringLiteral("Utilization Test")), subtitle, items, divisor);
}
