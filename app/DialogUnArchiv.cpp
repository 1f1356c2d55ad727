#include "app/DialogUnArchiv.h"

#include "document/Language.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TUnArchivDialog::TUnArchivDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UnArchivDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Archivierung rückgängig machen")));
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
    layout->addStretch();
    layout->addLayout(buttons);
    resize(289, 120);
}
