/*
 * Builds the OK and Cancel pair as children of a dialog and wires them straight to its accept and
 * reject, so the caller connects nothing itself.
 */
#include "app/DialogButtons.h"

#include "document/Language.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

TOkCancelButtons MakeOkCancelButtons(QDialog* dialog)
{
    TOkCancelButtons buttons;
    buttons.Ok = new QPushButton(TranslateText(QStringLiteral("OK")), dialog);
    buttons.Ok->setObjectName(QStringLiteral("Button1"));
    buttons.Ok->setDefault(true);
    buttons.Cancel = new QPushButton(TranslateText(QStringLiteral("Cancel")), dialog);
    buttons.Cancel->setObjectName(QStringLiteral("Button2"));
    QObject::connect(buttons.Ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttons.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The row has no parent yet; it gets an owner once the caller adds it to a layout.
    buttons.Row = new QHBoxLayout;
    buttons.Row->addStretch();
    buttons.Row->addWidget(buttons.Ok);
    buttons.Row->addWidget(buttons.Cancel);
    return buttons;
}
