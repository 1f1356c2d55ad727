#include "app/XlsxReader.h"

#include "document/Language.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

[[noreturn]] void RaiseNoWorkbook()
{
    throw EXlsxError(TranslateText(QStringLiteral("The file is no spreadsheet workbook.")));
}

[[noreturn]] void RaiseTooLarge()
{
    throw EXlsxError(TranslateText(QStringLiteral("The workbook exceeds the limits of the import.")));
}

// A part name inside the archive that stays inside it: relative, without
// "." or ".." steps, backslashes, drive letters or control characters.
bool IsSafePartName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':'))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return false;
    }
    const QStringList steps = name.split(u'/');
    return std::none_of(steps.begin(), steps.end(), [](const QString& step) {
        return step.isEmpty() || step == u'.' || step == QStringLiteral("..");
    });
}

// The archive in memory; parts are read whole within the byte budget.
class TZipParts
{
public:
    TZipParts(const QByteArray& bytes, const TXlsxLimits& limits) : FLimits(limits)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (!source) {
            zip_error_fini(&error);
            RaiseNoWorkbook();
        }
        FZip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
        zip_error_fini(&error);
        if (!FZip) {
            zip_source_free(source);
            RaiseNoWorkbook();
        }
        const zip_int64_t entries = zip_get_num_entries(FZip.get(), 0);
        if (entries < 0)
            RaiseNoWorkbook();
        if (entries > FLimits.MaxEntries)
            RaiseTooLarge();
        for (zip_int64_t i = 0; i < entries; ++i) {
            const char* name = zip_get_name(FZip.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
            if (!name || !IsSafePartName(QString::fromUtf8(name)))
                RaiseNoWorkbook();
        }
    }
    TZipParts(const TZipParts&) = delete;
    TZipParts& operator=(const TZipParts&) = delete;

    // The part's bytes; nothing when the archive has no such part.
    std::optional<QByteArray> Read(const QString& name)
    {
        const zip_int64_t index = zip_name_locate(FZip.get(), name.toUtf8().constData(), ZIP_FL_ENC_RAW);
        if (index < 0)
            return std::nullopt;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(FZip.get(), zip_uint64_t(index), 0, &stat) != 0)
            RaiseNoWorkbook();
        // The stated size is a claim: it only decides the first allocation,
        // and reading stops at the caps whatever the data turns out to be.
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(FLimits.MaxPartBytes))
            RaiseTooLarge();
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(FZip.get(), zip_uint64_t(index), 0),
                                                               zip_fclose);
        if (!file)
            RaiseNoWorkbook();
        QByteArray data;
        if (stat.valid & ZIP_STAT_SIZE)
            data.reserve(qsizetype(std::min<zip_uint64_t>(stat.size, 64 * 1024 * 1024)));
        char buffer[65536];
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
            if (got < 0)
                RaiseNoWorkbook();
            if (got == 0)
                break;
            FUnpacked += got;
            if (data.size() + got > FLimits.MaxPartBytes || FUnpacked > FLimits.MaxUnpackedBytes)
                RaiseTooLarge();
            data.append(buffer, qsizetype(got));
        }
        return data;
    }

private:
    const TXlsxLimits& FLimits;
    // Owned from the moment it is open: a refusal in the constructor frees it too.
    std::unique_ptr<zip_t, void (*)(zip_t*)> FZip{nullptr, zip_discard};
    int64_t FUnpacked = 0;
};

// The value of the attribute with that local name, whatever its prefix.
QStringView Attribute(const QXmlStreamReader& xml, QStringView name, bool qualified = false)
{
    for (const QXmlStreamAttribute& attribute : xml.attributes()) {
        if (attribute.name() == name && (!qualified || !attribute.namespaceUri().isEmpty()))
            return attribute.value();
    }
    return {};
}

// Reads to the next start element; false at the end of the document.
// A document type declaration is refused: workbooks have none, and its
// entities are the way to blow a small part up into a huge text.
bool NextElement(QXmlStreamReader& xml)
{
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            RaiseNoWorkbook();
        if (token == QXmlStreamReader::StartElement)
            return true;
    }
    if (xml.hasError())
        RaiseNoWorkbook();
    return false;
}

// The text of the "t" elements under the current element, the phonetic
// runs left out; ends on the current element's end.
QString CollectText(QXmlStreamReader& xml, int64_t maxLength)
{
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            RaiseNoWorkbook();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
                if (text.size() > maxLength)
                    RaiseTooLarge();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == u"rPh")
                --phonetic;
        }
    }
    if (xml.hasError())
        RaiseNoWorkbook();
    return text;
}

// Format codes that show a date or time: a built-in number, or a code with
// day, month, year, hour or second letters outside quotes and brackets.
bool IsDateFormatCode(const QString& code)
{
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\' || c == u'_' || c == u'*')
            ++i;
        else if (c == u'[')
            ++bracket;
        else if (c == u']')
            bracket = std::max(0, bracket - 1);
        else if (bracket == 0)
            plain += c.toLower();
    }
    if (plain == QStringLiteral("general"))
        return false;
    return std::any_of(plain.begin(), plain.end(),
                       [](QChar c) { return c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u's'; });
}

bool IsBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

} // namespace

// --- The parser --------------------------------------------------------------------------------------------------

class TXlsxParser
{
public:
    TXlsxParser(const QByteArray& bytes, const TXlsxLimits& limits) : FLimits(limits), FParts(bytes, limits) {}

    TXlsxWorkbook Parse()
    {
        TXlsxWorkbook book;
        const std::optional<QByteArray> workbook = FParts.Read(QStringLiteral("xl/workbook.xml"));
        if (!workbook)
            RaiseNoWorkbook();
        const QHash<QString, QString> targets = ReadRelationships();
        std::vector<std::pair<QString, QString>> sheets; // name and relationship id
        QXmlStreamReader xml(*workbook);
        while (NextElement(xml)) {
            if (xml.name() == u"workbookPr") {
                const QStringView flag = Attribute(xml, u"date1904");
                book.FDate1904 = flag == u"1" || flag == u"true";
            } else if (xml.name() == u"sheet") {
                if (int(sheets.size()) >= FLimits.MaxSheets)
                    RaiseTooLarge();
                sheets.emplace_back(Attribute(xml, u"name").toString(), Attribute(xml, u"id", true).toString());
            }
        }
        FDate1904 = book.FDate1904;
        ReadSharedStrings();
        ReadStyles();
        for (const auto& [name, id] : sheets) {
            const QString target = targets.value(id);
            if (target.isEmpty())
                RaiseNoWorkbook();
            TXlsxSheet sheet;
            sheet.Name = name;
            ReadSheet(target, sheet);
            book.FSheets.push_back(std::move(sheet));
        }
        return book;
    }

private:
    const TXlsxLimits& FLimits;
    TZipParts FParts;
    std::vector<QString> FSharedStrings;
    // Per cell format (the "s" attribute of a cell): it shows a date.
    std::vector<bool> FDateStyles;
    bool FDate1904 = false;
    int64_t FCells = 0;

    // Relationship id to part name, for the workbook's relationships.
    QHash<QString, QString> ReadRelationships()
    {
        QHash<QString, QString> targets;
        const std::optional<QByteArray> rels = FParts.Read(QStringLiteral("xl/_rels/workbook.xml.rels"));
        if (!rels)
            RaiseNoWorkbook();
        QXmlStreamReader xml(*rels);
        while (NextElement(xml)) {
            if (xml.name() != u"Relationship" || Attribute(xml, u"TargetMode") == u"External")
                continue;
            QString target = Attribute(xml, u"Target").toString();
            target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            if (!IsSafePartName(target))
                RaiseNoWorkbook();
            targets.insert(Attribute(xml, u"Id").toString(), target);
        }
        return targets;
    }

    void ReadSharedStrings()
    {
        const std::optional<QByteArray> part = FParts.Read(QStringLiteral("xl/sharedStrings.xml"));
        if (!part)
            return;
        QXmlStreamReader xml(*part);
        while (NextElement(xml)) {
            if (xml.name() != u"si")
                continue;
            if (int64_t(FSharedStrings.size()) >= FLimits.MaxSharedStrings)
                RaiseTooLarge();
            FSharedStrings.push_back(CollectText(xml, FLimits.MaxPartBytes));
        }
    }

    void ReadStyles()
    {
        const std::optional<QByteArray> part = FParts.Read(QStringLiteral("xl/styles.xml"));
        if (!part)
            return;
        QHash<int, bool> customDates;
        bool inCellFormats = false;
        QXmlStreamReader xml(*part);
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::DTD)
                RaiseNoWorkbook();
            if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
                inCellFormats = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"numFmt") {
                customDates.insert(Attribute(xml, u"numFmtId").toInt(),
                                   IsDateFormatCode(Attribute(xml, u"formatCode").toString()));
            } else if (xml.name() == u"cellXfs") {
                inCellFormats = true;
            } else if (xml.name() == u"xf" && inCellFormats) {
                if (int64_t(FDateStyles.size()) >= FLimits.MaxCells)
                    RaiseTooLarge();
                const int id = Attribute(xml, u"numFmtId").toInt();
                FDateStyles.push_back(customDates.contains(id) ? customDates.value(id) : IsBuiltInDateFormat(id));
            }
        }
        if (xml.hasError())
            RaiseNoWorkbook();
    }

    double DateOfSerial(double serial) const
    {
        if (FDate1904)
            return serial + 1462;
        // The 1900 system counts a 29 February 1900 that never was.
        return serial < 61 ? serial + 1 : serial;
    }

    // The cell's value from its type, style and raw text.
    TXlsxCell MakeCell(QStringView type, int style, const QString& raw, const QString& inlineText) const
    {
        TXlsxCell cell;
        if (type == u"inlineStr") {
            cell.Kind = TXlsxCell::TKind::Text;
            cell.Text = inlineText;
        } else if (type == u"s") {
            bool ok = false;
            const qlonglong index = raw.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= qlonglong(FSharedStrings.size()))
                RaiseNoWorkbook();
            cell.Kind = TXlsxCell::TKind::Text;
            cell.Text = FSharedStrings[size_t(index)];
        } else if (type == u"str" || type == u"e") {
            cell.Kind = TXlsxCell::TKind::Text;
            cell.Text = raw;
        } else if (type == u"b") {
            cell.Kind = TXlsxCell::TKind::Boolean;
            cell.Value = raw.trimmed() == u'1' ? 1 : 0;
        } else if (type == u"d") {
            const QDateTime moment = QDateTime::fromString(raw.trimmed(), Qt::ISODate);
            if (!moment.isValid())
                RaiseNoWorkbook();
            static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
            cell.Kind = TXlsxCell::TKind::Date;
            cell.Value = double(epoch.msecsTo(QDateTime(moment.date(), moment.time()))) / 86400000.0;
        } else if (!raw.isEmpty()) {
            bool ok = false;
            const double value = raw.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(value))
                RaiseNoWorkbook();
            const bool date = style >= 0 && size_t(style) < FDateStyles.size() && FDateStyles[size_t(style)];
            cell.Kind = date ? TXlsxCell::TKind::Date : TXlsxCell::TKind::Number;
            cell.Value = date ? DateOfSerial(value) : value;
        }
        return cell;
    }

    void ReadSheet(const QString& partName, TXlsxSheet& sheet)
    {
        const std::optional<QByteArray> part = FParts.Read(partName);
        if (!part)
            RaiseNoWorkbook();
        QXmlStreamReader xml(*part);
        int row = -1;
        int column = -1;
        while (NextElement(xml)) {
            if (xml.name() == u"row") {
                const QStringView number = Attribute(xml, u"r");
                row = number.isEmpty() ? row + 1 : number.toInt() - 1;
                if (row < 0 || row >= FLimits.MaxRows)
                    RaiseTooLarge();
                column = -1;
            } else if (xml.name() == u"c") {
                ReadCell(xml, sheet, row, column);
            }
        }
        sheet.TrimRows();
    }

    void ReadCell(QXmlStreamReader& xml, TXlsxSheet& sheet, int& row, int& column)
    {
        const QStringView reference = Attribute(xml, u"r");
        int cellRow = row < 0 ? 0 : row;
        if (reference.isEmpty()) {
            ++column;
        } else if (!ParseCellReference(reference.toString(), cellRow, column)) {
            RaiseNoWorkbook();
        }
        if (row < 0)
            row = cellRow;
        if (cellRow >= FLimits.MaxRows || column >= FLimits.MaxColumns)
            RaiseTooLarge();
        if (++FCells > FLimits.MaxCells)
            RaiseTooLarge();
        const QString type = Attribute(xml, u"t").toString();
        const QStringView styleText = Attribute(xml, u"s");
        const int style = styleText.isEmpty() ? -1 : styleText.toInt();
        QString raw;
        QString inlineText;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::DTD)
                RaiseNoWorkbook();
            if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"v") {
                    raw = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                } else if (xml.name() == u"is") {
                    inlineText = CollectText(xml, FLimits.MaxPartBytes);
                } else {
                    ++depth;
                }
            }
        }
        if (xml.hasError())
            RaiseNoWorkbook();
        TXlsxCell cell = MakeCell(type, style, raw, inlineText);
        if (cell.HasValue())
            sheet.SetCell(cellRow, column, std::move(cell));
    }
};

// --- The sheet and the workbook ------------------------------------------------------------------------------------

const TXlsxCell* TXlsxSheet::Cell(int row, int column) const
{
    if (row < 0 || row >= int(FRows.size()))
        return nullptr;
    const auto& cells = FRows[size_t(row)];
    const auto found = std::lower_bound(cells.begin(), cells.end(), column,
                                        [](const std::pair<int, TXlsxCell>& cell, int c) { return cell.first < c; });
    return found != cells.end() && found->first == column ? &found->second : nullptr;
}

void TXlsxSheet::SetCell(int row, int column, TXlsxCell cell)
{
    if (row < 0 || column < 0)
        return;
    if (size_t(row) >= FRows.size())
        FRows.resize(size_t(row) + 1);
    auto& cells = FRows[size_t(row)];
    // Cells come in column order: appending is the common case.
    if (cells.empty() || cells.back().first < column) {
        cells.emplace_back(column, std::move(cell));
        return;
    }
    const auto found = std::lower_bound(cells.begin(), cells.end(), column,
                                        [](const std::pair<int, TXlsxCell>& c, int col) { return c.first < col; });
    if (found != cells.end() && found->first == column)
        found->second = std::move(cell);
    else
        cells.emplace(found, column, std::move(cell));
}

void TXlsxSheet::TrimRows()
{
    while (!FRows.empty() && FRows.back().empty())
        FRows.pop_back();
}

TXlsxWorkbook TXlsxWorkbook::Read(const QByteArray& bytes, const TXlsxLimits& limits)
{
    TXlsxParser parser(bytes, limits);
    return parser.Parse();
}

const TXlsxSheet* TXlsxWorkbook::FindSheet(const QString& name) const
{
    for (const TXlsxSheet& sheet : FSheets) {
        if (sheet.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &sheet;
    }
    return nullptr;
}

bool ParseCellReference(const QString& reference, int& row, int& column)
{
    qsizetype i = 0;
    int64_t letters = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        const char16_t c = QChar::toUpper(reference[i].unicode());
        if (c < u'A' || c > u'Z' || i >= 3)
            return false;
        letters = letters * 26 + (c - u'A' + 1);
    }
    if (i == 0 || i == reference.size())
        return false;
    int64_t number = 0;
    for (qsizetype j = i; j < reference.size(); ++j) {
        if (!reference[j].isDigit() || reference[j].unicode() > u'9' || j - i >= 8)
            return false;
        number = number * 10 + (reference[j].unicode() - u'0');
    }
    if (number < 1)
        return false;
    row = int(number - 1);
    column = int(letters - 1);
    return true;
}
