#include "app/XlsxReader.h"

#include "document/Language.h"
#include "document/WorkProgress.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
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

// A part name resolved inside the archive: "." steps and empty ones
// dropped, each ".." step taking the folder before it away. Nothing for a
// name that climbs out of the archive, is absolute on a drive, or holds
// backslashes or control characters; a folder's name (ending in "/")
// resolves to the folder.
std::optional<QString> ResolvePartName(const QString& name)
{
    if (name.isEmpty() || name.contains(u'\\') || name.contains(u':'))
        return std::nullopt;
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return std::nullopt;
    }
    QStringList resolved;
    for (const QString& step : name.split(u'/')) {
        if (step.isEmpty() || step == u'.')
            continue;
        if (step == QStringLiteral("..")) {
            if (resolved.isEmpty())
                return std::nullopt;
            resolved.removeLast();
        } else {
            resolved.append(step);
        }
    }
    if (resolved.isEmpty())
        return std::nullopt;
    return resolved.join(u'/');
}

// One part of the archive as a stream of its unpacked bytes, within the
// caps: the part's own, the archive's sum and the longest stretch without
// markup. A read that would break a cap fails, and says why.
class TZipPartDevice : public QIODevice
{
public:
    TZipPartDevice(zip_file_t* file, const TXlsxLimits& limits, int64_t& unpacked)
        : FFile(file, zip_fclose), FLimits(limits), FUnpacked(unpacked)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    bool atEnd() const override { return FEnded && QIODevice::bytesAvailable() == 0; }
    bool TooLarge() const { return FTooLarge; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (FEnded)
            return -1;
        const zip_int64_t got = zip_fread(FFile.get(), data, zip_uint64_t(std::max<qint64>(maxSize, 0)));
        if (got <= 0) {
            FEnded = true;
            return got < 0 ? -1 : 0;
        }
        FPart += got;
        FUnpacked += got;
        if (FPart > FLimits.MaxPartBytes || FUnpacked > FLimits.MaxUnpackedBytes || !WithinRuns(data, got)) {
            FEnded = true;
            FTooLarge = true;
            return -1;
        }
        return got;
    }
    qint64 writeData(const char* /*data*/, qint64 /*size*/) override { return -1; }

private:
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> FFile;
    const TXlsxLimits& FLimits;
    int64_t& FUnpacked;
    int64_t FPart = 0;
    bool FEnded = false;
    bool FTooLarge = false;
    // The stretch since the last "<" outside "<!" constructs; a comment
    // ("<!--" to "-->") or a section of character data ("<![" to "]]>") may
    // hold "<" and counts whole, as the XML reader holds it whole; a
    // document type, refused when it is read, counts to the part's end.
    enum class TConstruct : uint8_t
    {
        None,
        Opened,
        Comment,
        Section,
        Other,
    };
    int64_t FRun = 0;
    TConstruct FConstruct = TConstruct::None;
    char FLast = 0;
    char FBeforeLast = 0;

    bool WithinRuns(const char* data, int64_t size)
    {
        for (int64_t i = 0; i < size; ++i) {
            const char c = data[i];
            switch (FConstruct) {
            case TConstruct::None:
                if (c == '!' && FLast == '<')
                    FConstruct = TConstruct::Opened;
                else if (c == '<')
                    FRun = 0;
                break;
            case TConstruct::Opened:
                FConstruct = c == '-' ? TConstruct::Comment : c == '[' ? TConstruct::Section : TConstruct::Other;
                break;
            case TConstruct::Comment:
            case TConstruct::Section: {
                const char closing = FConstruct == TConstruct::Comment ? '-' : ']';
                if (c == '>' && FLast == closing && FBeforeLast == closing) {
                    FConstruct = TConstruct::None;
                    FRun = 0;
                }
                break;
            }
            case TConstruct::Other:
                break;
            }
            if (++FRun > FLimits.MaxRunBytes)
                return false;
            FBeforeLast = FLast;
            FLast = c;
        }
        return true;
    }
};

// A part read as XML from its stream.
class TPartXml
{
public:
    explicit TPartXml(std::unique_ptr<TZipPartDevice> device) : FDevice(std::move(device)), Xml(FDevice.get()) {}

    // Refuses the workbook: as too large when a cap stopped the part, else as none.
    [[noreturn]] void Fail() const
    {
        if (FDevice->TooLarge())
            RaiseTooLarge();
        RaiseNoWorkbook();
    }
    // The next token; a document type declaration is refused: workbooks
    // have none, and its entities are the way to blow a small part up into
    // a huge text.
    QXmlStreamReader::TokenType Next()
    {
        const QXmlStreamReader::TokenType token = Xml.readNext();
        if (token == QXmlStreamReader::DTD)
            Fail();
        if (token == QXmlStreamReader::Invalid)
            Fail();
        return token;
    }
    // Reads to the next start element; false at the end of the document.
    bool NextElement()
    {
        while (!Xml.atEnd()) {
            if (Next() == QXmlStreamReader::StartElement)
                return true;
        }
        if (Xml.hasError())
            Fail();
        return false;
    }
    // The character data up to the current element's end, child elements'
    // included; `budget` is what the text may still take, in bytes.
    QString ElementText(int64_t& budget)
    {
        QString text;
        int depth = 1;
        while (depth > 0 && !Xml.atEnd()) {
            switch (Next()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                Append(text, Xml.text(), budget);
                break;
            default:
                break;
            }
        }
        if (Xml.hasError())
            Fail();
        return text;
    }
    // Reads past the current element.
    void Skip()
    {
        int depth = 1;
        while (depth > 0 && !Xml.atEnd()) {
            const QXmlStreamReader::TokenType token = Next();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
        }
        if (Xml.hasError())
            Fail();
    }
    static void Append(QString& text, QStringView more, int64_t& budget)
    {
        budget -= int64_t(more.size()) * int64_t(sizeof(QChar));
        if (budget < 0)
            RaiseTooLarge();
        text += more;
    }

private:
    std::unique_ptr<TZipPartDevice> FDevice;

public:
    QXmlStreamReader Xml;
};

// The archive in memory; its parts are read as streams within the caps.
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
            // Entries may be folders ("xl/") and may name their parts
            // through ".." steps; none may lie outside the archive.
            if (!name || !ResolvePartName(QString::fromUtf8(name)))
                RaiseNoWorkbook();
        }
    }
    TZipParts(const TZipParts&) = delete;
    TZipParts& operator=(const TZipParts&) = delete;

    // The part as XML; nothing when the archive has no such part.
    std::unique_ptr<TPartXml> Open(const QString& name)
    {
        const zip_int64_t index = zip_name_locate(FZip.get(), name.toUtf8().constData(), ZIP_FL_ENC_RAW);
        if (index < 0)
            return nullptr;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(FZip.get(), zip_uint64_t(index), 0, &stat) != 0)
            RaiseNoWorkbook();
        // The stated size is a claim: reading stops at the caps whatever the data turns out to be.
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(FLimits.MaxPartBytes))
            RaiseTooLarge();
        zip_file_t* file = zip_fopen_index(FZip.get(), zip_uint64_t(index), 0);
        if (!file)
            RaiseNoWorkbook();
        return std::make_unique<TPartXml>(std::make_unique<TZipPartDevice>(file, FLimits, FUnpacked));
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

// The text of the "t" elements under the current element, the phonetic
// runs left out; ends on the current element's end.
QString CollectText(TPartXml& part, int64_t& budget)
{
    QString text;
    int depth = 1;
    int phonetic = 0;
    QXmlStreamReader& xml = part.Xml;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = part.Next();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0) {
                text += part.ElementText(budget);
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == u"rPh")
                --phonetic;
        }
    }
    if (xml.hasError())
        part.Fail();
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
    TXlsxParser(const QByteArray& bytes, const TXlsxLimits& limits)
        : FLimits(limits), FParts(bytes, limits), FBudget(limits.MaxKeptBytes)
    {
    }

    TXlsxWorkbook Parse()
    {
        TXlsxWorkbook book;
        std::vector<std::pair<QString, QString>> sheets; // name and relationship id
        {
            const std::unique_ptr<TPartXml> workbook = FParts.Open(QStringLiteral("xl/workbook.xml"));
            if (!workbook)
                RaiseNoWorkbook();
            while (workbook->NextElement()) {
                const QXmlStreamReader& xml = workbook->Xml;
                if (xml.name() == u"workbookPr") {
                    const QStringView flag = Attribute(xml, u"date1904");
                    book.FDate1904 = flag == u"1" || flag == u"true";
                } else if (xml.name() == u"sheet") {
                    if (int(sheets.size()) >= FLimits.MaxSheets)
                        RaiseTooLarge();
                    QString name = Attribute(xml, u"name").toString();
                    Spend(int64_t(name.size()) * int64_t(sizeof(QChar)));
                    sheets.emplace_back(std::move(name), Attribute(xml, u"id", true).toString());
                }
            }
        }
        FDate1904 = book.FDate1904;
        const QHash<QString, QString> targets = ReadRelationships();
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
    // What may still be kept, in bytes.
    int64_t FBudget = 0;

    void Spend(int64_t bytes)
    {
        FBudget -= bytes;
        if (FBudget < 0)
            RaiseTooLarge();
    }

    // Relationship id to part name, for the workbook's relationships.
    QHash<QString, QString> ReadRelationships()
    {
        QHash<QString, QString> targets;
        const std::unique_ptr<TPartXml> rels = FParts.Open(QStringLiteral("xl/_rels/workbook.xml.rels"));
        if (!rels)
            RaiseNoWorkbook();
        while (rels->NextElement()) {
            const QXmlStreamReader& xml = rels->Xml;
            if (xml.name() != u"Relationship" || Attribute(xml, u"TargetMode") == u"External")
                continue;
            // Relative to the workbook's folder, or from the archive's root.
            const QString target = Attribute(xml, u"Target").toString();
            const std::optional<QString> part =
                ResolvePartName(target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target);
            if (!part)
                RaiseNoWorkbook();
            const QString id = Attribute(xml, u"Id").toString();
            Spend(int64_t(part->size() + id.size()) * int64_t(sizeof(QChar)));
            targets.insert(id, *part);
        }
        return targets;
    }

    void ReadSharedStrings()
    {
        const std::unique_ptr<TPartXml> part = FParts.Open(QStringLiteral("xl/sharedStrings.xml"));
        if (!part)
            return;
        while (part->NextElement()) {
            if (part->Xml.name() != u"si")
                continue;
            if (int64_t(FSharedStrings.size()) >= FLimits.MaxSharedStrings)
                RaiseTooLarge();
            Spend(int64_t(sizeof(QString)));
            FSharedStrings.push_back(CollectText(*part, FBudget));
        }
    }

    void ReadStyles()
    {
        const std::unique_ptr<TPartXml> part = FParts.Open(QStringLiteral("xl/styles.xml"));
        if (!part)
            return;
        QHash<int, bool> customDates;
        bool inCellFormats = false;
        QXmlStreamReader& xml = part->Xml;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = part->Next();
            if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
                inCellFormats = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"numFmt") {
                if (customDates.size() >= FLimits.MaxCells)
                    RaiseTooLarge();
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
            part->Fail();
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
        const std::unique_ptr<TPartXml> part = FParts.Open(partName);
        if (!part)
            RaiseNoWorkbook();
        int row = -1;
        int column = -1;
        while (part->NextElement()) {
            const QXmlStreamReader& xml = part->Xml;
            if (xml.name() == u"row") {
                // A long read shows how far it is and may be cancelled.
                TWorkProgress::Step(row + 1, 0);
                const QStringView number = Attribute(xml, u"r");
                row = number.isEmpty() ? row + 1 : number.toInt() - 1;
                if (row < 0 || row >= FLimits.MaxRows)
                    RaiseTooLarge();
                column = -1;
            } else if (xml.name() == u"c") {
                ReadCell(*part, sheet, row, column);
            }
        }
    }

    void ReadCell(TPartXml& part, TXlsxSheet& sheet, int& row, int& column)
    {
        QXmlStreamReader& xml = part.Xml;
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
        // A cell of a column nobody asked for is read past, its text never made.
        if (column >= FLimits.KeptColumns) {
            part.Skip();
            return;
        }
        const QString type = Attribute(xml, u"t").toString();
        const QStringView styleText = Attribute(xml, u"s");
        const int style = styleText.isEmpty() ? -1 : styleText.toInt();
        QString raw;
        QString inlineText;
        // The cell's own texts are counted while they are read; what is
        // kept of them is counted again below, with the shared ones.
        int64_t scratch = FBudget;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const QXmlStreamReader::TokenType token = part.Next();
            if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"v")
                    raw = part.ElementText(scratch);
                else if (xml.name() == u"is")
                    inlineText = CollectText(part, scratch);
                else
                    ++depth;
            }
        }
        if (xml.hasError())
            part.Fail();
        TXlsxCell cell = MakeCell(type, style, raw, inlineText);
        if (!cell.HasValue())
            return;
        Spend(int64_t(sizeof(std::pair<int, TXlsxCell>)) + int64_t(cell.Text.size()) * int64_t(sizeof(QChar)));
        sheet.SetCell(cellRow, column, std::move(cell));
    }
};

// --- The sheet and the workbook ------------------------------------------------------------------------------------

std::vector<int> TXlsxSheet::RowsWithValues() const
{
    std::vector<int> rows;
    rows.reserve(FRows.size());
    for (const auto& row : FRows)
        rows.push_back(row.first);
    return rows;
}

const TXlsxCell* TXlsxSheet::Cell(int row, int column) const
{
    const auto cells = FRows.find(row);
    if (cells == FRows.end())
        return nullptr;
    const auto found = std::lower_bound(cells->second.begin(), cells->second.end(), column,
                                        [](const std::pair<int, TXlsxCell>& cell, int c) { return cell.first < c; });
    return found != cells->second.end() && found->first == column ? &found->second : nullptr;
}

void TXlsxSheet::SetCell(int row, int column, TXlsxCell cell)
{
    if (row < 0 || column < 0)
        return;
    auto& cells = FRows[row];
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
