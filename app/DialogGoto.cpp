/*
 * Wraps a single date picker in a dialog and converts between its QDate and the program's day
 * numbers in SetDate and Date.
 */
#include "app/DialogGoto.h"

#include "app/DialogButtons.h"
#include "app/DialogMnemonics.h"
#include "app/PrintDates.h"
#include "document/Language.h"

#include <QDateEdit>
#include <QVBoxLayout>

TGotoDialog::TGotoDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GotoDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Goto Date")));
    DateTimePicker1 = ShortDatePicker(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    // The dialog asks for nothing else: the field goes by its title.
    DateTimePicker1->setAccessibleName(windowTitle());
    const TOkCancelButtons buttons = MakeOkCancelButtons(this);
    Button1 = buttons.Ok;
    Button2 = buttons.Cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DateTimePicker1);
    layout->addLayout(buttons.Row);
    // Taken after the layout is filled, and at least 220 wide: a hint of 180 by 90 becomes 220 by
    // 90.
    setFixedSize(sizeHint().expandedTo(QSize(220, 0)));
    GiveMnemonics(this);
}

void TGotoDialog::SetDate(double date)
{
    DateTimePicker1->setDate(QDateOfDate(date));
}

// A time of day passed to SetDate does not come back, as a QDate has none.
double TGotoDialog::Date() const
{
    return DateOfQDate(DateTimePicker1->date());
}
