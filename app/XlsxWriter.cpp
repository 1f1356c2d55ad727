#include "app/XlsxWriter.h"

#include "document/AtomicFile.h"
#include "document/Language.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <memory>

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
    int truncated = 0;
    bool failed = false;
    lxw_error error = LXW_NO_ERROR;
    for (const TWorkbookSheet& sheet : sheets) {
        lxw_worksheet* page = workbook_add_worksheet(book, WorkbookSheetName(sheet.Name).toUtf8().constData());
        if (!page) {
            failed = true;
            error = LXW_ERROR_SHEETNAME_ALREADY_USED;
            break;
        }
        for (size_t r = 0; r < sheet.Rows.size() && !failed; ++r) {
            const QStringList& row = sheet.Rows[r];
            for (qsizetype c = 0; c < row.size(); ++c) {
                QString text = row[c];
                if (text.size() > MaxWorkbookCellLength) {
                    text = CutText(text, MaxWorkbookCellLength);
                    ++truncated;
                }
                if (text.isEmpty())
                    continue;
                error = worksheet_write_string(page, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), nullptr);
                if (error != LXW_NO_ERROR) {
                    failed = true;
                    break;
                }
            }
        }
        if (failed)
            break;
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
