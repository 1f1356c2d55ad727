// The page frame controls and buttons of the print dialogs.
#include "app/PrintFrameControls.h"

#include "app/DialogPrintPreview.h"
#include "app/MainForm.h"
#include "document/Language.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

// Must come before the other methods, which use the pointers unchecked. The widgets belong to
// `parent`, so copies of the struct refer to the same controls. The grid is created without a
// parent: the caller has to put it into the dialog's own layout.
TPrintFrameControls TPrintFrameControls::Create(QWidget* parent, QGridLayout*& layout)
{
    TPrintFrameControls c;
    c.Header = new QCheckBox(TranslateText(QStringLiteral("Print Header:")), parent);
    c.HeaderText = new QLineEdit(parent);
    c.Fusszeile = new QCheckBox(TranslateText(QStringLiteral("Print Footer:")), parent);
    c.FooterText = new QLineEdit(parent);
    c.PrintFilename = new QCheckBox(TranslateText(QStringLiteral("Print Filename")), parent);
    c.Lochrand = new QCheckBox(TranslateText(QStringLiteral("leave border")), parent);
    // The texts go by the check boxes that print them.
    c.HeaderText->setAccessibleName(c.Header->text());
    c.FooterText->setAccessibleName(c.Fusszeile->text());
    layout = new QGridLayout;
    layout->addWidget(c.Header, 0, 0);
    layout->addWidget(c.HeaderText, 0, 1);
    layout->addWidget(c.Fusszeile, 1, 0);
    layout->addWidget(c.FooterText, 1, 1);
    layout->addWidget(c.PrintFilename, 2, 0);
    layout->addWidget(c.Lochrand, 2, 1);
    return c;
}

void TPrintFrameControls::Load(const TMainFormDocument::TPrintSettings& settings)
{
    FooterText->setText(settings.FooterText);
    HeaderText->setText(settings.HeaderText);
    Header->setChecked(settings.PrintHeader);
    Fusszeile->setChecked(settings.PrintFooter);
    PrintFilename->setChecked(settings.PrintFilename);
    Lochrand->setChecked(settings.PrintLochrand);
}

// The counterpart of Load: it writes the same six options and leaves the other settings as they
// are. A text is stored even when its box is unchecked, so it is there again the next time.
void TPrintFrameControls::Store(TMainFormDocument::TPrintSettings& settings) const
{
    settings.FooterText = FooterText->text();
    settings.HeaderText = HeaderText->text();
    settings.PrintHeader = Header->isChecked();
    settings.PrintFooter = Fusszeile->isChecked();
    settings.PrintFilename = PrintFilename->isChecked();
    settings.PrintLochrand = Lochrand->isChecked();
}

// Reads the controls, not the stored settings, so the printout follows what the dialog shows now.
// The margin choice is set before the job and its first page begin. An unchecked header or footer
// is passed on as an empty text.
void TPrintFrameControls::BeginPrintout(TPrintPreviewDialog& preview, TMainForm& form) const
{
    preview.Lochrand = Lochrand->isChecked();
    preview.BeginDoc();
    preview.NewPage();
    form.AddPrintHeaders(preview, Fusszeile->isChecked() ? FooterText->text() : QString(),
                         Header->isChecked() ? HeaderText->text() : QString(), PrintFilename->isChecked());
}

// Only builds the buttons; connecting them is left to the caller, who gets them through the three
// references. The row has no parent until the caller adds it to a layout.
QHBoxLayout* PrintButtonRow(QWidget* parent, QPushButton*& setup, QPushButton*& ok, QPushButton*& cancel)
{
    setup = new QPushButton(TranslateText(QStringLiteral("Printer setup...")), parent);
    ok = new QPushButton(TranslateText(QStringLiteral("OK")), parent);
    ok->setDefault(true);
    cancel = new QPushButton(TranslateText(QStringLiteral("Cancel")), parent);
    auto* row = new QHBoxLayout;
    row->addWidget(setup);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
