/*
 * Builds a small dialog whose two buttons, at the bottom right of an otherwise empty area, are its
 * only controls; mnemonics are given out last, once title and buttons exist.
 */
#include "app/DialogUnArchiv.h"

#include "app/DialogButtons.h"
#include "app/DialogMnemonics.h"
#include "document/Language.h"

#include <QVBoxLayout>

TUnArchivDialog::TUnArchivDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UnArchivDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Archivierung rückgängig machen")));
    const TOkCancelButtons buttons = MakeOkCancelButtons(this);
    Button1 = buttons.Ok;
    Button2 = buttons.Cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addLayout(buttons.Row);
    resize(289, 120);
    GiveMnemonics(this);
}
