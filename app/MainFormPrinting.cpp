// The main window's printouts: the printer, its set-up, the two print
// commands with their dialogs, and the frame lines of every page.
#include "app/MainForm.h"

#include "app/DialogPrintList.h"
#include "app/DialogPrintPreview.h"
#include "app/DialogPrintTimeChart.h"
#include "app/PrintDates.h"
#include "document/DateRoutines.h"
#include "document/Language.h"
#include "document/Version.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QStatusBar>

#include <cmath>

namespace {

// Text colour of the date line in AddPrintHeaders, which sets clBlack again right after it.
constexpr TColor StandColor = 0x808080;

// A path no wider than `width`: leading folders give way to "/.../" one by
// one, keeping the file name; a name that still does not fit is cut with an ellipsis.
QString ShortenedPath(const QString& path, int width, TPrintPreviewDialog& preview, const QFontMetrics& metrics)
{
    // Widths are measured by the preview, so width must be in the preview's units.
    if (preview.GetTextWidth(path) <= width)
        return path;
    const QString name = QFileInfo(path).fileName();
    QStringList folders = QFileInfo(path).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (!folders.isEmpty()) {
        // For "/home/docs/plans/a.orv" the candidates are "/.../docs/plans/a.orv",
        // "/.../plans/a.orv" and finally "/.../a.orv". A folder is removed before each measurement
        // because the full path has already failed to fit.
        folders.removeFirst();
        const QString candidate = QStringLiteral("/.../") + (folders.isEmpty() ? QString() : folders.join(u'/') + u'/') + name;
        if (preview.GetTextWidth(candidate) <= width)
            return candidate;
    }
    // Eliding on the right keeps the start of the name, so the extension is the first part to be
    // lost.
    return metrics.elidedText(QStringLiteral("/.../") + name, Qt::ElideRight, width);
}

// Where a printout to PDF goes when nobody named a file: beside the
// document, named after it, under a name no file has yet ("plan.pdf",
// "plan (2).pdf", ...), so that no earlier printout or other file is
// replaced unasked.
QString FreePdfFileName(const QString& documentFileName)
{
    QDir folder;
    QString base;
    if (!documentFileName.isEmpty()) {
        const QFileInfo info(documentFileName);
        folder = info.dir();
        // Only the last extension is dropped: "plan.v2.orv" becomes "plan.v2.pdf".
        base = info.completeBaseName();
    } else {
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // writableLocation returns an empty string when it can determine no folder; the home
        // folder then takes its place.
        folder = QDir(documents.isEmpty() ? QDir::homePath() : documents);
        base = QStringLiteral("Orv");
    }
    QString name = folder.filePath(base + QStringLiteral(".pdf"));
    // exists follows symbolic links and is false for one whose target is gone, so links are tested
    // separately and count as taken names.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = folder.filePath(QStringLiteral("%1 (%2).pdf").arg(base).arg(n));
    return name;
}

} // namespace

QPrinter& TMainForm::Printer() const
{
    // The printer is made at first use, and later calls return the same object. An orientation set
    // before that waits in FPrinterOrientation and is applied here.
    if (!FPrinter) {
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Without a printer the printouts go to a PDF file.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            FPrinter->setOutputFormat(QPrinter::PdfFormat);
        FPrinter->setPageOrientation(FPrinterOrientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    return *FPrinter;
}

int TMainForm::PrinterOrientation() const
{
    // Asking for the orientation does not create the printer. Once there is one, its page layout
    // is the answer, because the set-up dialog can change that without touching
    // FPrinterOrientation.
    if (!FPrinter)
        return FPrinterOrientation;
    return FPrinter->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
}

void TMainForm::SetPrinterOrientation(int orientation)
{
    // Any other value leaves both the field and the printer as they were.
    if (orientation != 0 && orientation != 1)
        return;
    FPrinterOrientation = orientation;
    if (FPrinter)
        FPrinter->setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TMainForm::CreatePrintCommands()
{
    ActionPrintTimechart =
        AddCommand(Datei1, QStringLiteral("Print &Timechart..."), QKeySequence(), [this] { ActionPrintTimechartExecute(); });
    ActionPrintTimechart->setStatusTip(TranslateText(QStringLiteral("Print Timechart")));
    ActionPrintList =
        AddCommand(Datei1, QStringLiteral("Print Tab&le...."), QKeySequence(), [this] { ActionPrintListExecute(); });
    ActionPrintList->setStatusTip(TranslateText(QStringLiteral("Print List")));
    AddCommand(Datei1, QStringLiteral("Setup Printer..."), QKeySequence(), [this] { ActionPrinterSetupExecute(); });
    Datei1->addSeparator();
    // Nothing to print without tasks.
    connect(Datei1, &QMenu::aboutToShow, this, [this] {
        // The state is worked out each time the menu opens, so changes to the plan in between need
        // not update these actions.
        ActionPrintTimechart->setEnabled(ActionPrintUpdate());
        ActionPrintList->setEnabled(ActionPrintUpdate());
    });
}

bool TMainForm::ExecutePrinterSetup(QWidget* parent)
{
    // The dialog works on the shared printer itself, so what is accepted here also holds for both
    // print dialogs and later printouts.
    QPrintDialog dialog(&Printer(), parent ? parent : this);
    // The pages are chosen in the preview; here only the printer, its paper and a PDF file.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

void TMainForm::ActionPrinterSetupExecute()
{
    ExecutePrinterSetup(this);
}

TPrintTimeChartDialog* TMainForm::PrintTimeChartDialog()
{
    // The dialog is made once and used again, with the printer and the message handler bound at
    // that moment. Values that may differ between runs are therefore loaded before each exec.
    if (!FPrintTimeChartDialog) {
        FPrintTimeChartDialog = new TPrintTimeChartDialog(*this, Printer());
        FPrintTimeChartDialog->PrintPreviewDialog1().OnChange = [this](const QString& text) { PrintPreviewChange(text); };
    }
    return FPrintTimeChartDialog;
}

TPrintListDialog* TMainForm::PrintListDialog()
{
    if (!FPrintListDialog) {
        FPrintListDialog = new TPrintListDialog(*this, Printer());
        FPrintListDialog->PrintPreviewDialog1().OnChange = [this](const QString& text) { PrintPreviewChange(text); };
    }
    return FPrintListDialog;
}

void TMainForm::PrintPreviewChange(const QString& text)
{
    // The field keeps the text after the status bar has dropped it, which happens after 5000
    // milliseconds.
    FLastPrintMessage = text;
    statusBar()->showMessage(text, 5000);
}

void TMainForm::NameThePdfFile()
{
    // A printout to PDF needs a file to go to; the name the program chose
    // for the last one is chosen afresh, as that file now exists.
    QPrinter& printer = Printer();
    if (printer.outputFormat() != QPrinter::PdfFormat)
        return;
    // A name that differs from the one last chosen here came from elsewhere, such as the set-up
    // dialog, and is kept.
    if (!printer.outputFileName().isEmpty() && printer.outputFileName() != FProgramPdfFileName)
        return;
    // For "plan.orv" the first call gives "plan.pdf". If that was printed, the next gives "plan
    // (2).pdf"; if the dialog was cancelled, "plan.pdf" is still free and is chosen again. The
    // name also follows a change of document.
    FProgramPdfFileName = FreePdfFileName(DocumentFileName());
    printer.setOutputFileName(FProgramPdfFileName);
}

void TMainForm::ActionPrintTimechartExecute()
{
    TPrintTimeChartDialog* dialog = PrintTimeChartDialog();
    NameThePdfFile();
    const TPrintSettings settings = PrintSettings();
    dialog->Frame().Load(settings);
    dialog->heutehervorheben->setChecked(settings.PrintToday);
    if (dialog->exec() == 1) {
        // Starting from a copy of the loaded settings keeps the values that the dialog does not
        // store.
        TPrintSettings changed = settings;
        changed.PrintToday = dialog->heutehervorheben->isChecked();
        dialog->Frame().Store(changed);
        StorePrintSettings(changed);
    }
    // Runs after a cancel too, unlike the storing above.
    InvalidateTimeCharts(true);
}

void TMainForm::ActionPrintListExecute()
{
    TPrintListDialog* dialog = PrintListDialog();
    NameThePdfFile();
    const TPrintSettings settings = PrintSettings();
    dialog->Frame().Load(settings);
    if (dialog->exec() != 1)
        return;
    TPrintSettings changed = settings;
    dialog->Frame().Store(changed);
    StorePrintSettings(changed);
}

void TMainForm::StorePrintSettings(const TPrintSettings& settings)
{
    // Accepting a dialog without a change must not mark the document as modified.
    if (settings == PrintSettings())
        return;
    SetPrintSettings(settings);
    SetModified(true);
}

void TMainForm::AddPrintHeaders(TPrintPreviewDialog& preview, const QString& footerText, const QString& title,
                                bool printFilename)
{
    // The headers are written with the preview's current font, which is altered in place through
    // this pointer; size and colour must be set before the AddHeader call they are meant for.
    TFont* font = preview.GetCurrentFont();
    if (!font)
        return;
    int line = 1;
    if (!title.isEmpty()) {
        preview.SetCurrentFontSize(20);
        preview.AddHeader(title, 2, 2);
        preview.SetCurrentFontSize(10);
        preview.AddHeader(QString(), 1, 0);
        line = 2;
    }
    font->Color = StandColor;
    preview.AddHeader(TranslateFormat(QStringLiteral("Stand: %s"), {DateTimeText(DateClockNow())}), line, 1);
    font->Color = clBlack;
    preview.SetCurrentFontSize(11);
    // Footer lines count downwards from -1. With a footer text and a long file name, the text is
    // on -1, the path on -2, and the program and page entries on -3. With no text and a short
    // name, all three entries share -1, told apart by the third argument.
    line = -1;
    if (!footerText.isEmpty()) {
        preview.AddHeader(footerText, -1, 0);
        line = -2;
    }
    if (printFilename) {
        const QString name = DocumentFileName();
        const int bodyWidth = preview.GetPrintableSize(true, true).x();
        // On a body 1000 wide the limit is 450. A wider name would run into its neighbours, so it
        // gets a line of its own and may fill the whole 1000; a narrower one stays on the shared
        // line.
        if (preview.GetTextWidth(name) > static_cast<int>(std::nearbyint(bodyWidth * 0.45))) {
            preview.AddHeader(ShortenedPath(name, bodyWidth, preview, QFontMetrics(font->Handle())), line, 0);
            --line;
        } else {
            preview.AddHeader(name, line, 0);
        }
    }
    preview.AddHeader(TranslateText(QStringLiteral("Created with")) + QStringLiteral(" Orv ") + GetVersionString(),
                      line, 1);
    // The page numbers are not known at this point, so the placeholders go into the header text as
    // they stand.
    preview.AddHeader(TranslateFormat(QStringLiteral("Page %s/%s"), {QStringLiteral("$PAGE_NO$"), QStringLiteral("$PAGE_COUNT$")}),
                      line, 2);
}
