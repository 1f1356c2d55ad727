/*
 * Edits the absence reasons as plain text, one per line, beside the defaults for new entries. The
 * text leads: each change of it rebuilds the reason box from the current lines, so a position in
 * the box is also a line number. LoadValues puts a setup in and Values reads it back from the
 * controls. OK runs OnConfirm while the dialog is still open and then accepts.
 */
#include "app/DialogSetupAbsentDays.h"

#include "app/DialogMnemonics.h"

#include "document/Language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSetupAbsentDaysDialog::TSetupAbsentDaysDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetupAbsentDaysDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Edit Table \"Absent days\"")));
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* reasons = new QVBoxLayout;
    auto* reasonsLabel = new QLabel(TranslateText(QStringLiteral("Reason")), this);
    reasons->addWidget(reasonsLabel);
    Memo1 = new QPlainTextEdit(this);
    LabelField(reasonsLabel, Memo1);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next field; a tab character has no place in these lines.
    Memo1->setTabChangesFocus(true);
    reasons->addWidget(Memo1, 1);
    columns->addLayout(reasons, 1);
    auto* defaults = new QGroupBox(TranslateText(QStringLiteral("Default for new Items")), this);
    auto* defaultsLayout = new QVBoxLayout(defaults);
    auto* defaultLabel = new QLabel(TranslateText(QStringLiteral("Reason")), defaults);
    defaultsLayout->addWidget(defaultLabel);
    ComboBox1 = new QComboBox(defaults);
    LabelField(defaultLabel, ComboBox1);
    defaultsLayout->addWidget(ComboBox1);
    CheckBox1 = new QCheckBox(TranslateText(QStringLiteral("Count Working Days")), defaults);
    defaultsLayout->addWidget(CheckBox1);
    defaultsLayout->addStretch(1);
    columns->addWidget(defaults, 1);
    layout->addLayout(columns, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    Button2 = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    // The reason box offers the lines as they are typed.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Escape reaches the dialog's reject as well.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 280);
    GiveMnemonics(this);
}

// Splitting yields at least one part, so last() is valid even for an empty memo, which ends up
// with no lines. Only one empty part is dropped: "A" and a line break is one line, while "A" and
// two line breaks is two, the second empty.
QStringList TSetupAbsentDaysDialog::Lines() const
{
    QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TSetupAbsentDaysDialog::Memo1Change()
{
    // The selection stays at its position, not with its text.
    const int index = ComboBox1->currentIndex();
    const QStringList lines = Lines();
    // Clearing resets the index, which is why it was read above. Filling an empty box selects its
    // first entry by itself, so the index is set even when it is -1. With position 2 selected and
    // only two lines left, nothing stays selected.
    ComboBox1->clear();
    ComboBox1->addItems(lines);
    ComboBox1->setCurrentIndex(index < lines.size() ? index : -1);
}

void TSetupAbsentDaysDialog::LoadValues(const TAbsenceSetup& values)
{
    FActivated = false;
    QString text = values.Lines.join(QLatin1Char('\n'));
    // A last line that is empty needs a line break after it to remain a line.
    if (!values.Lines.isEmpty() && values.Lines.last().isEmpty())
        text += QLatin1Char('\n');
    // Setting the text runs Memo1Change, which fills the reason box; the default can be selected
    // only after that.
    Memo1->setPlainText(text);
    int index = -1;
    const QStringList lines = Lines();
    // The first match wins, whatever its case, so of "Holiday" and "holiday" the upper line is
    // selected.
    for (int i = 0; i < lines.size() && index < 0; ++i) {
        if (QString::compare(lines[i], values.DefaultReason, Qt::CaseInsensitive) == 0)
            index = i;
    }
    ComboBox1->setCurrentIndex(index);
    CheckBox1->setChecked(values.CalcWorkdays);
}

TAbsenceSetup TSetupAbsentDaysDialog::Values() const
{
    TAbsenceSetup values;
    values.Lines = Lines();
    values.DefaultReason = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();
    values.CalcWorkdays = CheckBox1->isChecked();
    return values;
}

void TSetupAbsentDaysDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FActivated = true;
}

void TSetupAbsentDaysDialog::Button1Click()
{
    // The callback runs before accept, so it can read Values while the dialog is still open.
    if (OnConfirm)
        OnConfirm();
    accept();
}
