/*
 * Asks which of two tables a new entry goes into and returns the answer. Ask fills the labels,
 * lets SetTable preset a button and runs the dialog; the table button pressed reaches Choose,
 * which leaves its table in FTable for Ask to return.
 */
#include "app/DialogNewEntry.h"

#include "app/DialogMnemonics.h"

#include "document/Language.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TNewEntryDialog::TNewEntryDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewEntryDialog"));
    setWindowTitle(TranslateText(QStringLiteral("new Task")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(TranslateText(QStringLiteral("Where should the Task be placed?")), this));
    auto* values = new QGridLayout;
    // value is a reference to the member pointer, so each call also sets the label that Ask writes
    // to later.
    const auto row = [&](int r, const char* caption, QLabel*& value) {
        values->addWidget(new QLabel(TranslateText(QString::fromLatin1(caption)), this), r, 0);
        value = new QLabel(this);
        // Resource names come from documents: shown as typed.
        value->setTextFormat(Qt::PlainText);
        values->addWidget(value, r, 1);
    };
    row(0, "Begin:", LabelBegin);
    row(1, "End:", LabelEnd);
    row(2, "Position:", LabelPos);
    layout->addLayout(values);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(TranslateText(QStringLiteral("Tasks")), this);
    Button2 = new QPushButton(TranslateText(QStringLiteral("Absent Days")), this);
    Button3 = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    for (QPushButton* button : {Button1, Button2, Button3})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { Choose(tbTable); });
    connect(Button2, &QPushButton::clicked, this, [this] { Choose(tbExclude); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    resize(321, 121);
    GiveMnemonics(this);
}

// An auto-default button becomes the default when it gets the focus. With that off for the others,
// Enter presses the preset button even while Cancel has the focus.
void TNewEntryDialog::SetTable(TWhichTable table)
{
    FTable = table;
    Button1->setDefault(table == tbTable);
    Button2->setDefault(table == tbExclude);
    Button1->setAutoDefault(table == tbTable);
    Button2->setAutoDefault(table == tbExclude);
    Button3->setAutoDefault(false);
    (table == tbExclude ? Button2 : Button1)->setFocus();
}

// Overwrites the preset from SetTable; Ask reads FTable as soon as exec() returns.
void TNewEntryDialog::Choose(TWhichTable table)
{
    FTable = table;
    accept();
}

// The table returned is that of the button pressed, not necessarily the one passed in: a call with
// tbTable gives tbExclude after "Absent Days". Cancel and Escape give no value.
std::optional<TWhichTable> TNewEntryDialog::Ask(const QString& begin, const QString& end, const QString& position,
                                                TWhichTable table)
{
    LabelBegin->setText(begin);
    LabelEnd->setText(end);
    LabelPos->setText(position);
    SetTable(table);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return FTable;
}
