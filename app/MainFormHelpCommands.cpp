// A second program window and the links to the program's maker.
#include "app/MainForm.h"

#include <QCoreApplication>

const QString TMainForm::WebSiteUrl = QStringLiteral("https://orv.example.org/");
const QString TMainForm::ContactMailUrl = QStringLiteral("mailto:info@orv.example.org");

void TMainForm::NeuClick()
{
    // The new instance reads the settings at its start: it gets this window's.
    SaveSettings();
    StartDetachedProgram(QCoreApplication::applicationFilePath());
}

void TMainForm::WebSiteClick()
{
    OpenUrl(QUrl(WebSiteUrl));
}

void TMainForm::Kontakt1Click()
{
    OpenUrl(QUrl(ContactMailUrl));
}
