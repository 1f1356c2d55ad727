/*
 * Shows a dialog that evaluates number columns of the active table for one of three sets of
 * entries. Each showing refills the column list from the form. After that, a click on a range
 * button or a change to a check mark recalculates everything from scratch. A calculation counts
 * the entries in the chosen range, gathers the ticked columns, collects the values of each one
 * through the form and writes the resulting lines to the memo. Nothing is cached between runs, so
 * the widgets themselves hold the current choice.
 */
#include "app/DialogStatistics.h"

#include "app/DialogMnemonics.h"

#include "app/MainForm.h"
#include "app/Statistics.h"
#include "document/Language.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TStatisticsDialog::TStatisticsDialog(TMainForm& form) : QDialog(&form), FForm(form)
{
    setObjectName(QStringLiteral("StatisticsDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Statistics")));
    resize(417, 313);
    RadioButton1 = new QRadioButton(TranslateText(QStringLiteral("all Tasks")), this);
    RadioButton2 = new QRadioButton(TranslateText(QStringLiteral("filtered Tasks")), this);
    RadioButton3 = new QRadioButton(TranslateText(QStringLiteral("selected Tasks")), this);
    RadioButton1->setChecked(true);
    Edit1 = new QLineEdit(this);
    Edit1->setEnabled(false);
    GridStringTree1 = new QListWidget(this);
    // The memo gets the room: its lines are wider than the column captions.
    GridStringTree1->setMaximumWidth(150);
    Edit1->setMaximumWidth(70);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next field; a tab character has no place in these lines.
    Memo1->setTabChangesFocus(true);
    Button1 = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    Button1->setDefault(true);

    auto* ranges = new QVBoxLayout;
    for (QRadioButton* button : {RadioButton1, RadioButton2, RadioButton3}) {
        ranges->addWidget(button);
        // The signal is clicked, which a setChecked call does not emit, so only a real click
        // recalculates. Clicking the button that is already checked recalculates too.
        connect(button, &QRadioButton::clicked, this, [this] { DoStatistics(); });
    }
    auto* count = new QHBoxLayout;
    auto* countLabel = new QLabel(TranslateText(QStringLiteral("No. Tasks: ")), this);
    LabelField(countLabel, Edit1);
    // The number columns to sum, and the sums.
    GridStringTree1->setAccessibleName(windowTitle());
    Memo1->setAccessibleName(TranslateText(QStringLiteral("Evaluation")));
    count->addWidget(countLabel);
    count->addWidget(Edit1);
    ranges->addLayout(count);
    ranges->addWidget(GridStringTree1, 1);
    auto* grid = new QGridLayout(this);
    grid->addLayout(ranges, 0, 0);
    grid->addWidget(Memo1, 0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(Button1, 1, 1, Qt::AlignRight);
    // Qt emits itemChanged for changes made by code as well as by the user, so the flag keeps
    // FormActivate from starting a calculation for each item it sets up.
    connect(GridStringTree1, &QListWidget::itemChanged, this, [this] {
        if (!FFilling)
            DoStatistics();
    });
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    GiveMnemonics(this);
}

void TStatisticsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Rebuilds the column list for the table active now. Earlier check marks are lost, so the closing
// DoStatistics call finds no ticked column and leaves a notice in the memo.
void TStatisticsDialog::FormActivate()
{
    FFilling = true;
    GridStringTree1->clear();
    const TWhichTable table = FForm.GetActiveTable();
    for (int c = 0; c < FForm.GetColumnCount(table); ++c) {
        auto* item = new QListWidgetItem(FForm.GetColumnCaption(table, c), GridStringTree1);
        // DoStatistics reads the column number back from here.
        item->setData(Qt::UserRole, c);
        // An item shows a check box only once it has a check state, so even the unchecked state
        // must be set.
        item->setCheckState(Qt::Unchecked);
        // Only number columns can be summed.
        if (FForm.GetColumnType(table, c) != TColumnType::Number)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    FFilling = false;
    DoStatistics();
}

// Collects one number per usable entry. Entries with a negative length or a cell text that yields
// no number are left out, so the result can be shorter than the count shown in the dialog, or
// empty.
std::vector<double> TStatisticsDialog::ColumnValues(int column, int mode)
{
    const TWhichTable table = FForm.GetActiveTable();
    const int lengthColumn = FForm.ColumnOfRole(table, TColumnRole::Length);
    std::vector<double> values;
    FForm.ForEachEntry(table, mode, [&](TEntryData* entry) {
        // The length is taken from the entry in minutes, not parsed from the cell text.
        if (column == lengthColumn) {
            const int64_t minutes = FForm.EntryLengthMinutes(entry);
            if (minutes < 0)
                return;
            // Hours for tasks in hours mode, else days of eight hours.
            const bool hours = FForm.HoursMode() && table == tbTable;
            // For example, 960 minutes give 16 in hours mode and 2 otherwise. The cast comes first
            // so that fractions survive: 90 minutes are 1.5 hours.
            values.push_back(double(minutes) / 60 / (hours ? 1 : 8));
        } else if (const std::optional<double> value = CellTextNumber(FForm.GetCellText(entry, column))) {
            values.push_back(*value);
        }
    });
    return values;
}

// Picks the count and the matching entry mode together; ColumnValues must get the mode that
// belongs to the chosen button.
void TStatisticsDialog::DoStatistics()
{
    Memo1->clear();
    const TWhichTable table = FForm.GetActiveTable();
    int count = 0;
    int mode = esInChart;
    if (RadioButton2->isChecked()) {
        count = FForm.GetVisibleEntryCount(table);
        mode = esInChartUnfiltered;
    } else if (RadioButton3->isChecked()) {
        const TDocumentGridTree* tree = FForm.TreeOfTable(table);
        // Without a tree the count is 0, which leads to the notice below.
        count = tree ? int(tree->SelectedCount()) : 0;
        mode = esSelected;
    } else {
        count = FForm.GetGroupEntryCount(table);
    }
    Edit1->setText(QString::number(count));
    std::vector<int> checked;
    for (int i = 0; i < GridStringTree1->count(); ++i) {
        if (GridStringTree1->item(i)->checkState() == Qt::Checked)
            checked.push_back(GridStringTree1->item(i)->data(Qt::UserRole).toInt());
    }
    // An empty range takes precedence over a missing column: with both, the memo reports 0 items.
    if (count == 0 || checked.empty()) {
        Memo1->setEnabled(false);
        Memo1->setPlainText(count == 0 ? TranslateText(QStringLiteral("0 items selected"))
                                       : TranslateText(QStringLiteral("No column selected for statistics")));
        return;
    }
    // Undoes the disabling by an earlier run that had nothing to evaluate.
    Memo1->setEnabled(true);
    QStringList lines;
    // The columns appear in list order, each with its own block of lines under its caption.
    for (const int column : checked)
        lines += ColumnStatisticsLines(FForm.GetColumnCaption(table, column), ColumnValues(column, mode));
    Memo1->setPlainText(lines.join(u'\n'));
}
