// The File menu's exports and import: the time chart as a JPEG picture,
// both tables into a spreadsheet workbook and back.
#include "app/DialogSaveGraphic.h"
#include "app/EvaluationDates.h"
#include "app/JpegImage.h"
#include "app/MainForm.h"
#include "app/XlsxReader.h"
#include "app/XlsxWriter.h"
#include "document/AtomicFile.h"
#include "document/DateRoutines.h"
#include "document/Language.h"
#include "document/UserFile.h"
#include "platform/FormatSettings.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// Tasks and Absent Days with the names of their sheets.
const std::pair<TWhichTable, QString> WorkbookTables[] = {
    {tbTable, QStringLiteral("Orv Table")},
    {tbExclude, QStringLiteral("Orv Table (Absent days)")},
};

// A text that starts with "=", after any blanks, gets one blank more in
// front: the spreadsheet does not take it for a formula, and the import,
// which takes one blank away again, gets back every text as it was (also
// one that began with " =" before).
bool LooksLikeFormula(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return i < text.size() && text[i] == u'=';
}

QString ExportedCellText(const QString& text)
{
    return LooksLikeFormula(text) ? u' ' + text : text;
}

QString ImportedCellText(const QString& text)
{
    return text.startsWith(u' ') && LooksLikeFormula(text) ? text.mid(1) : text;
}

// The hourglass for the scope of a busy command.
class TWaitCursor
{
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

void TMainForm::CreateExportCommands()
{
    connect(Datei1->addAction(TranslateText(QStringLiteral("Save Graphics..."))), &QAction::triggered, this,
            [this] { Grafikspeichern1Click(); });
    connect(Datei1->addAction(TranslateText(QStringLiteral("Spreadsheet Export"))), &QAction::triggered, this,
            [this] { Exportieren1Click(); });
    SpreadsheetImport1 = Datei1->addAction(TranslateText(QStringLiteral("Spreadsheet Import...")));
    connect(SpreadsheetImport1, &QAction::triggered, this, [this] { SpreadsheetImport1Click(); });
    Datei1->addSeparator();
}

QString TMainForm::CreditLine()
{
    return TranslateText(QStringLiteral("Created with")) + u' ' + AboutCreditText();
}

// --- The picture ---------------------------------------------------------------------------------------------------

QString TMainForm::ProposedPictureName(const QString& documentPath)
{
    const QString name = QFileInfo(documentPath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)) + QStringLiteral(".jpg");
}

QString TMainForm::ChooseSavePictureFileName(const QString& proposed)
{
    return QFileDialog::getSaveFileName(
        this, QString(), proposed, TranslateText(QStringLiteral("JPEG-Grafikdatei (*.jpeg);;JPEG-Grafikdatei (*.jpg)")),
        nullptr, QFileDialog::DontConfirmOverwrite);
}

QString TMainForm::PictureSizeProblem(const QSize& size) const
{
    return TJpegImage::SizeProblem(size);
}

TForm1* TMainForm::SaveGraphicDialog()
{
    if (!FSaveGraphicDialog)
        FSaveGraphicDialog = new TForm1(*this);
    return FSaveGraphicDialog;
}

void TMainForm::Grafikspeichern1Click()
{
    const QString fileName = ChooseSavePictureFileName(ProposedPictureName(LockedFileName()));
    if (fileName.isEmpty())
        return;
    if (!ConfirmOverwrite(fileName))
        return;
    TForm1* dialog = SaveGraphicDialog();
    if (dialog->exec() != 1)
        return;
    try {
        WriteFileAtomically(fileName, TJpegImage::Encode(dialog->Bitmap()), false);
    } catch (const Exception& e) {
        AskUser(TranslateFormat(QStringLiteral("File %s could not be saved:\\n%s"), {fileName, e.Message()}), mtError,
                MsgButton(mbOK));
    }
}

// --- The workbook export -------------------------------------------------------------------------------------------

void TMainForm::Exportieren1Click()
{
    std::vector<TWorkbookSheet> sheets;
    for (const auto& [table, name] : WorkbookTables) {
        TWorkbookSheet sheet;
        sheet.Name = TranslateText(name);
        QStringList captions;
        const int columns = GetColumnCount(table);
        for (int c = 0; c < columns; ++c)
            captions.append(GetColumnCaption(table, c));
        sheet.Rows.push_back(captions);
        ForEachEntry(table, esAll, [&](TEntryData* entry) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) {
                cells.append(ExportedCellText(GetCellText(entry, c)));
            }
            sheet.Rows.push_back(cells);
        });
        sheets.push_back(std::move(sheet));
    }
    sheets.push_back(
        {TranslateText(QStringLiteral("Dateiinformation")),
         {{CreditLine()},
          {TranslateFormat(QStringLiteral("exportiert am: %s"), {FormatDateTimeText(DateClockNow())})},
          {TranslateFormat(QStringLiteral("Dateiname: %s"), {Untitled() ? QString() : DocumentFileName()})}}});

    // Each export goes into a folder of its own in the temporary folder, as
    // the new workbook it is: the user saves it where he likes.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("orv-export-XXXXXX")));
    folder.setAutoRemove(false);
    const QString base = Untitled() ? QStringLiteral("Orv") : QFileInfo(DocumentFileName()).completeBaseName();
    const QString fileName = folder.filePath(base + QStringLiteral(".xlsx"));
    int truncated = 0;
    try {
        if (!folder.isValid())
            throw EWriteError(folder.errorString());
        TWaitCursor wait;
        truncated = WriteWorkbook(fileName, sheets);
    } catch (const Exception& e) {
        AskUser(TranslateFormat(QStringLiteral("File %s could not be saved:\\n%s"), {fileName, e.Message()}), mtWarning,
                MsgButton(mbOK));
        return;
    }
    FLastExportFileName = fileName;
    if (truncated > 0)
        AskUser(TranslateFormat(QStringLiteral("%s cells were longer than %s characters and were cut."),
                                {QString::number(truncated), QString::number(MaxWorkbookCellLength)}),
                mtWarning, MsgButton(mbOK));
    if (!OpenUrl(QUrl::fromLocalFile(fileName)))
        AskUser(TranslateText(QStringLiteral("Error during export:\\nUnable to open the spreadsheet application.")),
                mtWarning, MsgButton(mbOK));
}

// --- The workbook import -------------------------------------------------------------------------------------------

QString TMainForm::ImportCellText(const TXlsxCell& cell) const
{
    switch (cell.Kind) {
    case TXlsxCell::TKind::Text:
        return ImportedCellText(cell.Text);
    case TXlsxCell::TKind::Number: {
        QString text = QString::number(cell.Value, 'g', 15);
        text.replace(u'.', FormatSettings().DecimalSeparator);
        return text;
    }
    case TXlsxCell::TKind::Boolean:
        return cell.Value != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case TXlsxCell::TKind::Date:
        try {
            return DateTimeToCellText(cell.Value);
        } catch (const Exception&) {
            return QString::number(cell.Value, 'g', 15);
        }
    case TXlsxCell::TKind::Empty:
        break;
    }
    return QString();
}

void TMainForm::ImportSheet(TWhichTable table, const TXlsxSheet& sheet)
{
    const int columns = GetColumnCount(table);
    for (int c = 0; c < columns; ++c) {
        const TXlsxCell* cell = sheet.Cell(0, c);
        const QString found = cell ? ImportCellText(*cell) : QString();
        const QString expected = GetColumnCaption(table, c);
        if (found.compare(expected, Qt::CaseInsensitive) != 0) {
            AskUser(TranslateFormat(QStringLiteral("Caution, table setup differs.\\nTable: %s\\nexpected column "
                                                   "%s\\nwas column %s\\nHint: Export the current table, insert your "
                                                   "data to that table and reimport it."),
                                    {sheet.Name, expected, found}),
                    mtInformation, MsgButton(mbOK));
            return;
        }
    }
    TTreesUpdateGuard update(*this);
    for (int r = 1; r < sheet.RowCount(); ++r) {
        TEntryData* entry = AddEntry(NextEntryId(), table, eoLocal, -1.0, -1, -1);
        if (!entry)
            continue;
        for (int c = 0; c < columns; ++c) {
            const TXlsxCell* cell = sheet.Cell(r, c);
            SetCellTextLocal(entry, c, cell ? ImportCellText(*cell) : QString());
        }
    }
}

void TMainForm::SpreadsheetImport1Click()
{
    const QString fileName = ChooseOpenFileName(TranslateText(QStringLiteral("Tabellen (*.xlsx);;alle Dateien (*)")));
    if (fileName.isEmpty())
        return;
    std::optional<TXlsxWorkbook> book;
    try {
        TWaitCursor wait;
        book = TXlsxWorkbook::Read(ReadUserFile(fileName));
    } catch (const Exception& e) {
        AskUser(TranslateFormat(QStringLiteral("File %s could not be read:\\n%s"), {fileName, e.Message()}), mtWarning,
                MsgButton(mbOK));
        return;
    }
    // One undo step for the whole import, clearing included; the guards
    // close the group and end the busy state however the import ends.
    TUndoGroupGuard group(*this);
    if (AskUser(TranslateText(QStringLiteral("Clear table before import?\\nOtherwise all imported tasks will be added "
                                             "to the current list.")),
                mtConfirmation, MsgButton(mbYes) | MsgButton(mbNo)) == mrYes) {
        TBusyGuard busy(*this, QString());
        TTreesUpdateGuard update(*this);
        for (const TWhichTable table : {tbTable, tbExclude})
            ForEachEntry(table, esAll, [this](TEntryData* entry) { DeleteEntry(entry, eoLocal); });
    }
    TWaitCursor wait;
    TBusyGuard busy(*this, QString());
    for (const auto& [table, name] : WorkbookTables) {
        const QString sheetName = WorkbookSheetName(TranslateText(name));
        if (const TXlsxSheet* sheet = book->FindSheet(sheetName))
            ImportSheet(table, *sheet);
        else
            AskUser(TranslateFormat(QStringLiteral("Sheet %s not found."), {sheetName}), mtWarning, MsgButton(mbOK));
    }
}
