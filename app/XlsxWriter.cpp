#include "app/XlsxWriter.h"

#include "document/AtomicFile.h"
#include "document/Language.h"
#include "document/WorkProgress.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

[[noreturn]] void RaiseWriteFailed(const QString& fileName, lxw_error error = LXW_ERROR_CREATING_TMPFILE)
{
    throw EWriteError(TranslateFormat(QStringLiteral("File %s could not be saved:\\n%s"),
                                      {fileName, QString::fromUtf8(lxw_strerror(error))}));
}

// At most `length` characters of the text, a surrogate pair kept whole.
QString CutText(const QString& text, qsizetype length)
{
    qsizetype end = std::min(length, text.size());
    if (end > 0 && end < text.size() && text[end - 1].isHighSurrogate())
        --end;
    return text.left(end);
}

} // namespace

QString WorkbookSheetName(const QString& name)
{
    QString result = name;
    for (QChar& c : result) {
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = u'_';
    }
    while (result.startsWith(u'\''))
        result.remove(0, 1);
    while (result.endsWith(u'\''))
        result.chop(1);
    // Thirty-one characters as a person counts them: whole code points.
    qsizetype end = 0;
    for (int count = 0; end < result.size() && count < 31; ++count)
        end += result[end].isHighSurrogate() && end + 1 < result.size() ? 2 : 1;
    result.truncate(end);
    return result.isEmpty() ? QStringLiteral("Sheet") : result;
}

QString WorkbookDateFormat(const QString& dateFormat, QChar timeSeparator, bool withTime)
{
    // Day and year letters are the same; the month is "m" in a spreadsheet,
    // which takes "m" after an hour for minutes; quoted texts stay quoted.
    QString result;
    bool quoted = false;
    for (const QChar c : dateFormat) {
        if (c == u'\'') {
            quoted = !quoted;
            result += u'"';
        } else if (quoted) {
            result += c;
        } else if (c == u'M') {
            result += u'm';
        } else if (c == u'd' || c == u'y') {
            result += c;
        } else if (c.isLetter()) {
            result += u'"' + QString(c) + u'"';
        } else if (QStringLiteral("./- ,").contains(c)) {
            result += c;
        } else {
            result += u'\\';
            result += c;
        }
    }
    if (withTime) {
        result += QStringLiteral(" hh");
        if (timeSeparator != u':')
            result += u'\\';
        result += timeSeparator + QStringLiteral("mm");
    }
    return result;
}

// A date-time of ours as the spreadsheet counts days: it takes 1900 for a
// leap year, so its days before 1 March 1900 are one less; before
// 1 January 1900 it has none (nothing then).
static std::optional<double> WorkbookSerial(double date)
{
    if (!std::isfinite(date) || date < 2 || date > 2958466)
        return std::nullopt;
    return date < 61 ? date - 1 : date;
}

// The sheets' cells into the workbook; a long export shows how far it is
// and may be cancelled between two rows.
static void WriteSheets(lxw_workbook* book, const std::vector<TWorkbookSheet>& sheets, lxw_format* dateFormat,
                        lxw_format* dateTimeFormat, int& truncated, bool& failed, lxw_error& error, int64_t& rowsDone,
                        int64_t rowsTotal)
{
    for (const TWorkbookSheet& sheet : sheets) {
        lxw_worksheet* page = workbook_add_worksheet(book, WorkbookSheetName(sheet.Name).toUtf8().constData());
        if (!page) {
            failed = true;
            error = LXW_ERROR_SHEETNAME_ALREADY_USED;
            break;
        }
        for (size_t r = 0; r < sheet.Rows.size() && !failed; ++r) {
            TWorkProgress::Step(++rowsDone, rowsTotal);
            const std::vector<TWorkbookCell>& row = sheet.Rows[r].Cells;
            for (size_t c = 0; c < row.size(); ++c) {
                const TWorkbookCell& cell = row[c];
                const auto rowIndex = lxw_row_t(r);
                const auto columnIndex = lxw_col_t(c);
                const std::optional<double> serial = WorkbookSerial(cell.Value);
                if (cell.Kind == TWorkbookCell::TKind::Number && std::isfinite(cell.Value)) {
                    error = worksheet_write_number(page, rowIndex, columnIndex, cell.Value, nullptr);
                } else if (cell.Kind != TWorkbookCell::TKind::Text && cell.Kind != TWorkbookCell::TKind::Number &&
                           serial) {
                    error = worksheet_write_number(page, rowIndex, columnIndex, *serial,
                                                   cell.Kind == TWorkbookCell::TKind::Date ? dateFormat
                                                                                           : dateTimeFormat);
                } else {
                    QString text = cell.Text;
                    if (text.size() > MaxWorkbookCellLength) {
                        text = CutText(text, MaxWorkbookCellLength);
                        ++truncated;
                    }
                    if (text.isEmpty())
                        continue;
                    error = worksheet_write_string(page, rowIndex, columnIndex, text.toUtf8().constData(), nullptr);
                }
                if (error != LXW_NO_ERROR) {
                    failed = true;
                    break;
                }
            }
        }
        if (failed)
            break;
    }
}

int WriteWorkbook(const QString& fileName, const std::vector<TWorkbookSheet>& sheets)
{
    // The library writes to a file of its own choosing; it is made in a
    // private folder and then put in place atomically like every other file.
    QTemporaryDir folder;
    if (!folder.isValid())
        RaiseWriteFailed(fileName);
    const QByteArray scratch = QFile::encodeName(folder.filePath(QStringLiteral("workbook.xlsx")));
    QByteArray temporary = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = temporary.data();
    lxw_workbook* book = workbook_new_opt(scratch.constData(), &options);
    if (!book)
        RaiseWriteFailed(fileName);
    // The dates as the user writes them, in a spreadsheet's letters.
    const TFormatSettings& formats = FormatSettings();
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat,
                          WorkbookDateFormat(formats.ShortDateFormat, formats.TimeSeparator, false).toUtf8().constData());
    lxw_format* dateTimeFormat = workbook_add_format(book);
    format_set_num_format(dateTimeFormat,
                          WorkbookDateFormat(formats.ShortDateFormat, formats.TimeSeparator, true).toUtf8().constData());
    int truncated = 0;
    bool failed = false;
    lxw_error error = LXW_NO_ERROR;
    int64_t rowsTotal = 0;
    for (const TWorkbookSheet& sheet : sheets)
        rowsTotal += int64_t(sheet.Rows.size());
    int64_t rowsDone = 0;
    try {
        WriteSheets(book, sheets, dateFormat, dateTimeFormat, truncated, failed, error, rowsDone, rowsTotal);
    } catch (...) {
        // Work given up leaves no workbook, not even in the private folder.
        lxw_workbook_free(book);
        throw;
    }
    const lxw_error closed = workbook_close(book);
    if (failed || closed != LXW_NO_ERROR)
        RaiseWriteFailed(fileName, failed ? error : closed);
    QFile written(QString::fromLocal8Bit(scratch));
    if (!written.open(QIODevice::ReadOnly))
        RaiseWriteFailed(fileName);
    WriteFileAtomically(fileName, written.readAll(), false);
    return truncated;
}
