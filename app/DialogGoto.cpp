#include "app/DialogGoto.h"

#include "app/PrintDates.h"
#include "document/Language.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TGotoDialog::TGotoDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GotoDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Goto Date")));
    DateTimePicker1 = ShortDatePicker(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    Button1 = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DateTimePicker1);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(220, 0)));
}

void TGotoDialog::SetDate(double date)
{
    DateTimePicker1->setDate(QDateOfDate(date));
}

double TGotoDialog::Date() const
{
    return DateOfQDate(DateTimePicker1->date());
}
