// The workbook reader on its own: cell kinds and dates as spreadsheets
// store them, and the hostile workbooks it refuses (zip bombs, lying sizes,
// parts outside the archive, references out of range, entity tricks).
#include "app/XlsxReader.h"
#include "app/XlsxWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using TParts = std::vector<std::pair<QByteArray, QByteArray>>;

// A zip archive in memory with these parts, deflated.
QByteArray Zip(const TParts& parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, data] : parts) {
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    QByteArray bytes(qsizetype(size), '\0');
    zip_source_read(buffer, bytes.data(), zip_uint64_t(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

const QByteArray Rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
</Relationships>)";

QByteArray Workbook(const QByteArray& properties = {})
{
    return R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
           properties + R"(<sheets><sheet name="Orv Table" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

QByteArray Sheet(const QByteArray& rows)
{
    return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           rows + "</sheetData></worksheet>";
}

const QByteArray Styles = R"(<?xml version="1.0"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd hh:mm"/><numFmt numFmtId="165" formatCode="0.00&quot;d&quot;"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>
<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>
</styleSheet>)";

const QByteArray SharedStrings = R"(<?xml version="1.0"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><t>Position</t></si><si><r><t>rich </t></r><r><t xml:space="preserve">text</t></r><rPh><t>phonetic</t></rPh></si>
</sst>)";

TParts Parts(const QByteArray& rows, const QByteArray& properties = {})
{
    return {{"xl/workbook.xml", Workbook(properties)},
            {"xl/_rels/workbook.xml.rels", Rels},
            {"xl/styles.xml", Styles},
            {"xl/sharedStrings.xml", SharedStrings},
            {"xl/worksheets/sheet1.xml", Sheet(rows)}};
}

TEST(XlsxReader, ReadsEveryKindOfCell)
{
    const QByteArray rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>
<c r="C1" t="inlineStr"><is><t>inline</t></is></c><c r="D1" t="b"><v>1</v></c><c r="E1"><v>2.5</v></c></row>
<row r="3"><c r="A3" s="1"><v>46027</v></c><c r="B3" s="2"><v>46027.75</v></c><c r="C3" s="3"><v>4</v></c>
<c r="D3" t="str"><v>formula text</v></c><c r="E3" t="d"><v>2026-01-05T06:00:00</v></c></row>
<row r="5"><c r="A5" t="inlineStr"><is><t></t></is></c></row>)";
    const TXlsxWorkbook book = TXlsxWorkbook::Read(Zip(Parts(rows)));
    const TXlsxSheet* sheet = book.FindSheet(QStringLiteral("ORV TABLE"));
    ASSERT_NE(sheet, nullptr);
    // Row 5 holds only an empty text: reading stops at row 3.
    EXPECT_EQ(sheet->RowCount(), 3);
    using K = TXlsxCell::TKind;
    struct TCase
    {
        int Row;
        int Column;
        K Kind;
        QString Text;
        double Value;
    };
    const TCase cases[] = {
        {0, 0, K::Text, QStringLiteral("Position"), 0},
        {0, 1, K::Text, QStringLiteral("rich text"), 0},
        {0, 2, K::Text, QStringLiteral("inline"), 0},
        {0, 3, K::Boolean, {}, 1},
        {0, 4, K::Number, {}, 2.5},
        {2, 0, K::Date, {}, 46027},
        {2, 1, K::Date, {}, 46027.75},
        {2, 2, K::Number, {}, 4},
        {2, 3, K::Text, QStringLiteral("formula text"), 0},
        {2, 4, K::Date, {}, 46027.25},
    };
    for (const TCase& c : cases) {
        const TXlsxCell* cell = sheet->Cell(c.Row, c.Column);
        ASSERT_NE(cell, nullptr) << c.Row << "," << c.Column;
        EXPECT_EQ(cell->Kind, c.Kind) << c.Row << "," << c.Column;
        EXPECT_EQ(cell->Text, c.Text) << c.Row << "," << c.Column;
        EXPECT_DOUBLE_EQ(cell->Value, c.Value) << c.Row << "," << c.Column;
    }
    EXPECT_EQ(sheet->Cell(1, 0), nullptr);
    EXPECT_EQ(sheet->Cell(0, 5), nullptr);
}

TEST(XlsxReader, DatesCountFrom1904WhenTheWorkbookSaysSo)
{
    const QByteArray rows = R"(<row><c s="1"><v>44565</v></c></row>)";
    const TXlsxWorkbook book = TXlsxWorkbook::Read(Zip(Parts(rows, R"(<workbookPr date1904="1"/>)")));
    EXPECT_TRUE(book.Date1904());
    // 5 January 2026 in the 1904 system.
    EXPECT_DOUBLE_EQ(book.Sheets().at(0).Cell(0, 0)->Value, 46027);
}

TEST(XlsxReader, CellReferences)
{
    struct TCase
    {
        const char* Text;
        bool Valid;
        int Row;
        int Column;
    };
    const TCase cases[] = {{"A1", true, 0, 0},     {"b12", true, 11, 1}, {"XFD1048576", true, 1048575, 16383},
                           {"AA3", true, 2, 26},   {"A0", false, 0, 0},  {"1A", false, 0, 0},
                           {"ABCD1", false, 0, 0}, {"A", false, 0, 0},   {"A123456789", false, 0, 0}};
    for (const TCase& c : cases) {
        int row = -1;
        int column = -1;
        EXPECT_EQ(ParseCellReference(QString::fromLatin1(c.Text), row, column), c.Valid) << c.Text;
        if (c.Valid) {
            EXPECT_EQ(row, c.Row) << c.Text;
            EXPECT_EQ(column, c.Column) << c.Text;
        }
    }
}

TEST(XlsxReader, HostileWorkbooksAreRefused)
{
    TXlsxLimits small;
    small.MaxPartBytes = 100000;
    small.MaxUnpackedBytes = 150000;
    small.MaxEntries = 8;
    small.MaxRows = 1000;
    small.MaxColumns = 50;
    small.MaxCells = 100;
    small.MaxSharedStrings = 10;

    QByteArray manyCells;
    for (int i = 0; i < 101; ++i)
        manyCells += "<c t=\"inlineStr\"><is><t>x</t></is></c>";
    TParts tooManyEntries = Parts("");
    for (int i = 0; i < 5; ++i)
        tooManyEntries.push_back({"xl/extra" + QByteArray::number(i) + ".xml", "<x/>"});
    TParts twoLargeParts = Parts("");
    twoLargeParts[3].second = "<sst>" + QByteArray(90000, ' ') + "</sst>";
    twoLargeParts[4].second = Sheet(QByteArray(90000, ' '));
    TParts climbing = Parts("");
    climbing.push_back({"../../outside.xml", "<x/>"});
    TParts absolute = Parts("");
    absolute[1].second = QByteArray(Rels).replace("worksheets/sheet1.xml", "../../etc/passwd");
    TParts manyStrings = Parts("");
    QByteArray strings = "<sst>";
    for (int i = 0; i < 11; ++i)
        strings += "<si><t>s</t></si>";
    manyStrings[3].second = strings + "</sst>";
    TParts entities = Parts("");
    entities[4].second = R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]>
<worksheet><sheetData><row><c t="str"><v>&b;&b;&b;</v></c></row></sheetData></worksheet>)";

    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
        QString Message;
    };
    const QString noWorkbook = QStringLiteral("The file is no spreadsheet workbook.");
    const QString tooLarge = QStringLiteral("The workbook exceeds the limits of the import.");
    const TCase cases[] = {
        {"no zip at all", "PK\x03\x04 broken", noWorkbook},
        {"a zip without a workbook", Zip({{"readme.txt", "hello"}}), noWorkbook},
        {"a part that unpacks beyond its cap (zip bomb)", Zip({{"xl/workbook.xml", QByteArray(200000, ' ')}}),
         tooLarge},
        {"parts that together unpack beyond the cap", Zip(twoLargeParts), tooLarge},
        {"too many entries", Zip(tooManyEntries), tooLarge},
        {"an entry outside the archive", Zip(climbing), noWorkbook},
        {"a sheet target outside the archive", Zip(absolute), noWorkbook},
        {"a shared string beyond the list", Zip(Parts(R"(<row><c t="s"><v>2</v></c></row>)")), noWorkbook},
        {"a negative shared string", Zip(Parts(R"(<row><c t="s"><v>-1</v></c></row>)")), noWorkbook},
        {"too many shared strings", Zip(manyStrings), tooLarge},
        {"a row beyond the cap", Zip(Parts(R"(<row r="1001"><c><v>1</v></c></row>)")), tooLarge},
        {"a column beyond the cap", Zip(Parts(R"(<row><c r="AZ1"><v>1</v></c></row>)")), tooLarge},
        {"a bad reference", Zip(Parts(R"(<row><c r="1A"><v>1</v></c></row>)")), noWorkbook},
        {"too many cells", Zip(Parts("<row>" + manyCells + "</row>")), tooLarge},
        {"a number that is none", Zip(Parts(R"(<row><c><v>1e999</v></c></row>)")), noWorkbook},
        {"entities of a document type", Zip(entities), noWorkbook},
        {"broken XML", Zip(Parts(R"(<row><c><v>1</c></row>)")), noWorkbook},
    };
    for (const TCase& c : cases) {
        try {
            TXlsxWorkbook::Read(c.Bytes, small);
            ADD_FAILURE() << c.Name << ": read";
        } catch (const EXlsxError& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Name;
        }
    }
}

TEST(XlsxReader, LyingSizesDoNotFoolTheCap)
{
    // The central directory says 10 bytes; the data unpacks to 200000.
    QByteArray bytes = Zip({{"xl/workbook.xml", QByteArray(200000, ' ')}});
    const QByteArray stated = QByteArray::fromRawData("\x40\x0d\x03\x00", 4); // 200000, little-endian
    qsizetype at = 0;
    int patched = 0;
    while ((at = bytes.indexOf(stated, at)) >= 0) {
        bytes.replace(at, 4, QByteArray("\x0a\x00\x00\x00", 4));
        ++patched;
    }
    ASSERT_GE(patched, 1);
    TXlsxLimits small;
    small.MaxPartBytes = 100000;
    EXPECT_THROW(TXlsxWorkbook::Read(bytes, small), EXlsxError);
}

TEST(XlsxWriter, SheetNamesAreMadeAcceptable)
{
    struct TCase
    {
        QString Name;
        QString Expected;
    };
    const TCase cases[] = {
        {QStringLiteral("Orv Table (Absent days)"), QStringLiteral("Orv Table (Absent days)")},
        {QStringLiteral("a[b]c:d*e?f/g\\h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {QStringLiteral("'quoted'"), QStringLiteral("quoted")},
        {QStringLiteral("''"), QStringLiteral("Sheet")},
        {QStringLiteral("Auswertung der Abwesenheitstage 2026"), QStringLiteral("Auswertung der Abwesenheitstage")},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(WorkbookSheetName(c.Name), c.Expected) << c.Name.toStdString();
}

TEST(XlsxWriter, OverlongCellsAreCutAndCounted)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("long.xlsx"));
    const QString longText(MaxWorkbookCellLength + 10, u'x');
    EXPECT_EQ(WriteWorkbook(fileName, {{QStringLiteral("Sheet?"), {{longText, QStringLiteral("short")}, {longText}}}}),
              2);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TXlsxWorkbook book = TXlsxWorkbook::Read(file.readAll());
    const TXlsxSheet* sheet = book.FindSheet(QStringLiteral("Sheet_"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Cell(0, 0)->Text.size(), MaxWorkbookCellLength);
    EXPECT_EQ(sheet->Cell(0, 1)->Text, QStringLiteral("short"));
    EXPECT_EQ(sheet->RowCount(), 2);
}

} // namespace
