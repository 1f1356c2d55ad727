#include "app/MainForm.h"

TMainForm::TMainForm(QWidget* parent) : TMainFormNetwork(parent)
{
    setWindowTitle(QStringLiteral("Orv"));
    resize(1024, 700);
}

TMainForm::~TMainForm() = default;
