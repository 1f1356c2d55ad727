// The File menu's exports and import: the time chart as a JPEG picture,
// both tables into a spreadsheet workbook and back.
#include "app/DialogSaveGraphic.h"
#include "app/EvaluationDates.h"
#include "app/JpegImage.h"
#include "app/MainForm.h"
#include "app/Statistics.h"
#include "app/TerminationSignal.h"
#include "app/XlsxReader.h"
#include "app/XlsxWriter.h"
#include "document/AtomicFile.h"
#include "document/DateRoutines.h"
#include "document/Language.h"
#include "document/UserFile.h"
#include "document/WorkProgress.h"
#include "platform/FormatSettings.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>

#include <cmath>
#include <optional>

namespace {

// Past this many rows to apply (and entries to clear first), an import runs
// long enough to keep the program from ending in time when asked to.
constexpr int64_t LongImportRows = 10000;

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

// The folders the exports write their workbooks to, in the temporary folder.
const QString ExportFolderPrefix = QStringLiteral("orv-export-");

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

// Removes the export folders in `temporary` last changed before `before`.
static int RemoveOldExportFolders(const QDir& temporary, const QDateTime& before)
{
    int removed = 0;
    // Only the export folders themselves, never what a link points to.
    const QFileInfoList folders = temporary.entryInfoList({ExportFolderPrefix + QStringLiteral("??????")},
                                                          QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink() || folder.lastModified() >= before)
            continue;
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

void TMainForm::Exportieren1Click()
{
    // A long export shows its progress until the workbook is written;
    // cancelled, it leaves no workbook.
    std::optional<TWorkProgress> work;
    work.emplace(TranslateText(QStringLiteral("Spreadsheet Export")), TWorkProgress::TKind::Stoppable);
    const int64_t rowsTotal = GetEntryCount(tbTable) + GetEntryCount(tbExclude);
    int64_t rowsDone = 0;
    std::vector<TWorkbookSheet> sheets;
    try {
        for (const auto& [table, name] : WorkbookTables) {
            TWorkbookSheet sheet;
            sheet.Name = TranslateText(name);
            QStringList captions;
            const int columns = GetColumnCount(table);
            for (int c = 0; c < columns; ++c)
                captions.append(GetColumnCaption(table, c));
            sheet.Rows.emplace_back(captions);
            const TWhichTable sheetTable = table;
            ForEachEntry(table, esAll, [&](TEntryData* entry) {
                TWorkProgress::Step(++rowsDone, rowsTotal);
                std::vector<TWorkbookCell> cells;
                cells.reserve(size_t(columns));
                for (int c = 0; c < columns; ++c)
                    cells.push_back(ExportCell(sheetTable, c, GetCellText(entry, c)));
                sheet.Rows.emplace_back(std::move(cells));
            });
            sheets.push_back(std::move(sheet));
        }
    } catch (const EWorkAbandoned&) {
        return;
    }
    sheets.push_back(
        {TranslateText(QStringLiteral("Dateiinformation")),
         {{CreditLine()},
          {TranslateFormat(QStringLiteral("exportiert am: %s"), {FormatDateTimeText(DateClockNow())})},
          {TranslateFormat(QStringLiteral("Dateiname: %s"), {Untitled() ? QString() : DocumentFileName()})}}});

    // Each export goes into a folder of its own in the temporary folder, as
    // the new workbook it is: the user saves it where he likes. The folders
    // of exports more than a day old go first; a workbook still open in a
    // spreadsheet keeps its file on Linux until the program closes it.
    RemoveOldExportFolders(QDir::temp(), QDateTime::currentDateTimeUtc().addDays(-1));
    QTemporaryDir folder(QDir::temp().filePath(ExportFolderPrefix + QStringLiteral("XXXXXX")));
    folder.setAutoRemove(false);
    const QString base = Untitled() ? QStringLiteral("Orv") : QFileInfo(DocumentFileName()).completeBaseName();
    const QString fileName = folder.filePath(base + QStringLiteral(".xlsx"));
    int truncated = 0;
    try {
        if (!folder.isValid())
            throw EWriteError(folder.errorString());
        TWaitCursor wait;
        truncated = WriteWorkbook(fileName, sheets);
    } catch (const EWorkAbandoned&) {
        folder.remove();
        return;
    } catch (const Exception& e) {
        work.reset();
        AskUser(TranslateFormat(QStringLiteral("File %s could not be saved:\\n%s"), {fileName, e.Message()}), mtWarning,
                MsgButton(mbOK));
        return;
    }
    work.reset();
    FLastExportFileName = fileName;
    if (truncated > 0)
        AskUser(TranslateFormat(QStringLiteral("%s cells were longer than %s characters and were cut."),
                                {QString::number(truncated), QString::number(MaxWorkbookCellLength)}),
                mtWarning, MsgButton(mbOK));
    // Without a program to open it, the user learns where the workbook is.
    if (!OpenUrl(QUrl::fromLocalFile(fileName)))
        AskUser(TranslateText(QStringLiteral("Error during export:\\nUnable to open the spreadsheet application.")) +
                    u'\r' + TranslateFormat(QStringLiteral("The workbook was saved as:\\n%s"), {fileName}),
                mtWarning, MsgButton(mbOK));
}

// A cell as a user typing its text into the spreadsheet makes it: a date
// column's dates as dates, a number column's numbers and the lengths as
// numbers, everything else (and what does not convert) as text.
TWorkbookCell TMainForm::ExportCell(TWhichTable table, int column, const QString& text) const
{
    const auto asText = [&] { return TWorkbookCell(ExportedCellText(text)); };
    if (text.trimmed().isEmpty())
        return asText();
    if (column == ColumnOfRole(table, TColumnRole::Length)) {
        const int64_t minutes = LengthTextToMinutes(table, text);
        if (minutes < 0)
            return asText();
        // Hours in hours mode ("2,30" is 2.5), whole days otherwise.
        return TWorkbookCell::Number(LengthInHours(table) ? double(minutes) / 60.0 : double(minutes / 480));
    }
    switch (GetColumnType(table, column)) {
    case TColumnType::Date:
        try {
            const double date = CellTextToDateTime(text);
            TWorkbookCell cell = TWorkbookCell::Date(date, date != std::trunc(date));
            cell.Text = ExportedCellText(text);
            return cell;
        } catch (const Exception&) {
            return asText();
        }
    case TColumnType::Number:
        if (const std::optional<double> value = CellTextNumber(text))
            return TWorkbookCell::Number(*value);
        return asText();
    default:
        return asText();
    }
}

bool TMainForm::LengthInHours(TWhichTable table) const
{
    return table == tbTable && HoursMode();
}

// --- The workbook import -------------------------------------------------------------------------------------------

QString TMainForm::ImportCellText(TWhichTable table, int column, const TXlsxCell& cell) const
{
    // A length in hours comes back as hours and minutes ("2,30" for 2.5).
    if (cell.Kind == TXlsxCell::TKind::Number && column == ColumnOfRole(table, TColumnRole::Length) &&
        LengthInHours(table) && std::fabs(cell.Value) < 1e12)
        return MinutesToLengthText(table, std::llround(cell.Value * 60.0));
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
        const QString found = cell ? ImportCellText(table, c, *cell) : QString();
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
    // A row without a value in the table's columns adds nothing: only the
    // rows the workbook holds are visited, however far down they lie.
    const std::vector<int> rows = sheet.RowsWithValues();
    int64_t done = 0;
    for (const int r : rows) {
        TWorkProgress::Step(++done, int64_t(rows.size()));
        if (r == 0)
            continue;
        bool hasValue = false;
        for (int c = 0; c < columns && !hasValue; ++c)
            hasValue = sheet.Cell(r, c) != nullptr;
        if (!hasValue)
            continue;
        TEntryData* entry = AddEntry(NextEntryId(), table, eoLocal, -1.0, -1, -1);
        if (!entry)
            continue;
        for (int c = 0; c < columns; ++c) {
            const TXlsxCell* cell = sheet.Cell(r, c);
            SetCellTextLocal(entry, c, cell ? ImportCellText(table, c, *cell) : QString());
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
        // A long read shows its progress; cancelled, the document is as it was.
        TWorkProgress work(TranslateText(QStringLiteral("Spreadsheet Import...")), TWorkProgress::TKind::Stoppable);
        TWaitCursor wait;
        // Only the cells of the tables' columns are kept.
        TXlsxLimits limits;
        limits.KeptColumns = std::max(GetColumnCount(tbTable), GetColumnCount(tbExclude));
        book = TXlsxWorkbook::Read(ReadUserFile(fileName), limits);
    } catch (const EWorkAbandoned&) {
        return;
    } catch (const Exception& e) {
        AskUser(TranslateFormat(QStringLiteral("File %s could not be read:\\n%s"), {fileName, e.Message()}), mtWarning,
                MsgButton(mbOK));
        return;
    }
    // One undo step for the whole import, clearing included; the guards
    // close the group and end the busy state however the import ends.
    TUndoGroupGuard group(*this);
    const int clear =
        AskUser(TranslateText(QStringLiteral("Clear table before import?\\nOtherwise all imported tasks will be added "
                                             "to the current list.")),
                mtConfirmation, MsgButton(mbYes) | MsgButton(mbNo));
    // A signal to end the program answers the question without a choice:
    // nothing is imported.
    if (TTerminationSignal::Pending())
        return;
    // Applying a big workbook takes a while: its progress shows, and nothing
    // else runs until the tables are whole again. Once the state before the
    // import is safe on disk, a request to end the program stops it at its
    // next row; what it applied so far is never written.
    int64_t work = clear == mrYes ? int64_t(GetEntryCount(tbTable)) + GetEntryCount(tbExclude) : 0;
    for (const auto& [table, name] : WorkbookTables) {
        if (const TXlsxSheet* sheet = book->FindSheet(WorkbookSheetName(TranslateText(name))))
            work += int64_t(sheet->RowsWithValues().size());
    }
    const bool big = work >= LongImportRows;
    const TWorkProgress::TKind kind = big && KeepStateBeforeLongWork() ? TWorkProgress::TKind::ExclusiveUntilEnd
                                                                         : TWorkProgress::TKind::Exclusive;
    const QString label = TranslateText(QStringLiteral("Spreadsheet Import..."));
    try {
        if (clear == mrYes) {
            std::optional<TWorkProgress> progress;
            if (big)
                progress.emplace(label, kind);
            TBusyGuard busy(*this, QString());
            TTreesUpdateGuard update(*this);
            int64_t deleted = 0;
            const int64_t entries = int64_t(GetEntryCount(tbTable)) + GetEntryCount(tbExclude);
            for (const TWhichTable table : {tbTable, tbExclude})
                ForEachEntry(table, esAll, [&](TEntryData* entry) {
                    DeleteEntry(entry, eoLocal);
                    TWorkProgress::Step(++deleted, entries);
                });
        }
        TWaitCursor wait;
        TBusyGuard busy(*this, QString());
        for (const auto& [table, name] : WorkbookTables) {
            const QString sheetName = WorkbookSheetName(TranslateText(name));
            if (const TXlsxSheet* sheet = book->FindSheet(sheetName)) {
                std::optional<TWorkProgress> progress;
                if (big)
                    progress.emplace(label, kind);
                ImportSheet(table, *sheet);
            } else {
                AskUser(TranslateFormat(QStringLiteral("Sheet %s not found."), {sheetName}), mtWarning,
                        MsgButton(mbOK));
            }
        }
    } catch (const EWorkAbandoned&) {
        // The program ends: the tables stay half imported and are never written.
        MarkNotWhole();
    }
}
