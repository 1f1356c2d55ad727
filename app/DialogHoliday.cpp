/*
 * Sums absences per resource row and reason over a date range and writes the result as text. Each
 * way of choosing the range ends in DateTimePickerChange, which reads the two pickers, collects
 * the entries of tbExclude from the main form, groups them by position and then by shown row, and
 * replaces the memo. FSetting is raised while the dialog changes its own controls, so that their
 * signals do not start further evaluations.
 */
#include "app/DialogHoliday.h"

#include "app/DialogMnemonics.h"

#include "app/EvaluationDates.h"
#include "app/MainForm.h"
#include "app/Statistics.h"
#include "document/CommaText.h"
#include "document/Language.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <unordered_map>
#include <vector>

// Nothing is evaluated here: the memo stays empty until one of the handlers runs. The form is both
// parent and data source, and FForm is a reference, so it has to outlive the dialog.
THolidayDialog::THolidayDialog(TMainForm& form) : QDialog(&form), FForm(form)
{
    setObjectName(QStringLiteral("HolidayDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Evaluation")));
    resize(298, 441);
    RadioButton1 = new QRadioButton(TranslateText(QStringLiteral("complete Range")), this);
    RadioButton2 = new QRadioButton(TranslateText(QStringLiteral("complete Year")), this);
    RadioButton3 = new QRadioButton(TranslateText(QStringLiteral("free Input")), this);
    RadioButton1->setChecked(true);
    UpDown1 = new QSpinBox(this);
    UpDown1->setRange(0, 9999);
    DateTimePickerStart = new QDateEdit(this);
    DateTimePickerEnd = new QDateEdit(this);
    for (QDateEdit* picker : {DateTimePickerStart, DateTimePickerEnd}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        connect(picker, &QDateEdit::dateChanged, this, [this] {
            if (!FSetting)
                DateTimePickerChange();
        });
    }
    auto* label3 = new QLabel(TranslateText(QStringLiteral("Evaluation")), this);
    label3->setAlignment(Qt::AlignCenter);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next field; a tab character has no place in these lines.
    Memo1->setTabChangesFocus(true);
    Button1 = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    Button1->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(RadioButton1, 0, 0, 1, 2);
    grid->addWidget(RadioButton2, 1, 0);
    grid->addWidget(UpDown1, 1, 1);
    grid->addWidget(RadioButton3, 2, 0, 1, 2);
    auto* fromLabel = new QLabel(TranslateText(QStringLiteral("from")), this);
    auto* tillLabel = new QLabel(TranslateText(QStringLiteral("till")), this);
    LabelField(fromLabel, DateTimePickerStart);
    LabelField(tillLabel, DateTimePickerEnd);
    LabelField(label3, Memo1);
    // The year goes by the choice beside it.
    UpDown1->setAccessibleName(RadioButton2->text());
    grid->addWidget(fromLabel, 3, 0);
    grid->addWidget(DateTimePickerStart, 3, 1);
    grid->addWidget(tillLabel, 4, 0);
    grid->addWidget(DateTimePickerEnd, 4, 1);
    grid->addWidget(label3, 5, 0, 1, 2);
    grid->addWidget(Memo1, 6, 0, 1, 2);
    grid->setRowStretch(6, 1);
    grid->addWidget(Button1, 7, 1, Qt::AlignRight);
    for (QRadioButton* button : {RadioButton1, RadioButton2, RadioButton3})
        connect(button, &QRadioButton::clicked, this, [this, button] { RadioButton1Click(button); });
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int year) {
        if (!FSetting)
            UpDown1ChangingEx(year);
    });
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    GiveMnemonics(this);
}

// The enabled inputs follow sender while the range follows the checked button, so a direct call
// has to pass the button that is checked. Free input changes no date: the pickers keep the last
// range as a starting point.
void THolidayDialog::RadioButton1Click(QObject* sender)
{
    UpDown1->setEnabled(sender == RadioButton2);
    DateTimePickerStart->setEnabled(sender == RadioButton3);
    DateTimePickerEnd->setEnabled(sender == RadioButton3);
    // Without the flag, setting the start would already evaluate the new start against the old
    // end, and setting the end would evaluate again.
    FSetting = true;
    if (RadioButton1->isChecked()) {
        DateTimePickerStart->setDate(DateOfDays(FForm.FirstDate()));
        DateTimePickerEnd->setDate(DateOfDays(FForm.LastDate()));
    } else if (RadioButton2->isChecked()) {
        UpDown1->setValue(DateTimePickerStart->date().year());
    }
    FSetting = false;
    DateTimePickerChange();
}

// For 2024 the pickers go to 2024-01-01 and 2024-12-31 under the flag, then one evaluation runs.
void THolidayDialog::UpDown1ChangingEx(int year)
{
    FSetting = true;
    DateTimePickerStart->setDate(QDate(year, 1, 1));
    DateTimePickerEnd->setDate(QDate(year, 12, 31));
    FSetting = false;
    DateTimePickerChange();
}

void THolidayDialog::DateTimePickerChange()
{
    // An entry's reason is its item index in the colour column, so the list of reasons must keep
    // the items' order and skip none.
    const int reasonColumn = FForm.ColumnOfRole(tbExclude, TColumnRole::Color);
    const TCommaText reasonItems = TCommaText::CreateFromStrings(FForm.GetColumnItems(tbExclude, reasonColumn));
    QStringList reasons;
    for (int r = 0; r < reasonItems.Count(); ++r)
        reasons.append(reasonItems.GetSubItem(r, 0));
    const double rangeStart = DaysOfDate(DateTimePickerStart->date());
    const double rangeEnd = DaysOfDate(DateTimePickerEnd->date());

    // The absences by their position index; each shown row takes those of
    // the positions it shows, so that a group showing only some resources
    // heads each block with the resource whose absences it counts.
    std::unordered_map<int, std::vector<TAbsenceSpan>> byPosition;
    FForm.ForEachEntry(tbExclude, esAll, [&](TEntryData* entry) {
        TAbsenceSpan span;
        span.Reason = FForm.ItemIndexOfRole(entry, TColumnRole::Color);
        span.Start = FForm.EntryStart(entry);
        span.End = FForm.EntryEndDate(entry);
        // A negative length goes in as 0 minutes, so -30 cannot reach the totals.
        span.LengthMinutes = std::max<int64_t>(FForm.EntryLengthMinutes(entry), 0);
        byPosition[FForm.ItemIndexOfRole(entry, TColumnRole::Position)].push_back(span);
    });
    const std::vector<int32_t>& rowOfPosition = FForm.PositionRows();
    QStringList lines;
    for (int row = 0; row < FForm.GetShownPositionCount(); ++row) {
        std::vector<TAbsenceSpan> spans;
        // Collects the absences of all positions shown in this row. With rowOfPosition {0, 1, 0},
        // row 0 takes the absences of positions 0 and 2 and row 1 those of position 1. A position
        // whose value matches no shown row is left out.
        for (size_t p = 0; p < rowOfPosition.size(); ++p) {
            if (rowOfPosition[p] != row)
                continue;
            // find rather than operator[], so a position without absences adds no empty entry to
            // the map. A row without any still goes through AbsenceTotals, with an empty list.
            const auto found = byPosition.find(int(p));
            if (found != byPosition.end())
                spans.insert(spans.end(), found->second.begin(), found->second.end());
        }
        // The name as the chart shows it, not the record's field with its quote marks.
        const QString caption = FForm.GroupPositions().Caption(row);
        lines += AbsenceBlockLines(caption, AbsenceTotals(spans, int(reasons.size()), rangeStart, rangeEnd), reasons);
    }
    Memo1->setPlainText(lines.join(u'\n'));
}
