// The workbook reader on its own: cell kinds and dates as spreadsheets
// store them, and the hostile workbooks it refuses (zip bombs, lying sizes,
// parts outside the archive, references out of range, entity tricks).
#include "app/XlsxReader.h"
#include "app/XlsxWriter.h"
#include "common/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using TParts = orvtest::TZipParts;
using orvtest::Zip;

// Maps rId1, the id that Workbook() gives its only sheet, to a target relative to the xl folder,
// so it resolves to xl/worksheets/sheet1.xml, the name Parts() stores the sheet under. The three
// have to change together. One refusal case below also replaces the target by its exact text.
const QByteArray Rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
</Relationships>)";

// The properties go in as raw XML ahead of the sheet list; the 1904 date test passes its
// workbookPr element this way.
QByteArray Workbook(const QByteArray& properties = {})
{
    return R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
           properties + R"(<sheets><sheet name="Orv Table" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

// The rows are inserted unescaped and unchecked, which lets a case pass malformed XML or bare
// padding through the same helper.
QByteArray Sheet(const QByteArray& rows)
{
    return R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           rows + "</sheetData></worksheet>";
}

// A cell's s attribute is an index into cellXfs: 1 and 2 lead to date formats, 3 to a number
// format whose d is only a quoted literal. The xf under cellStyleXfs must not be counted: with it
// in front, s="3" would land on format 164 and turn a plain number into a date.
const QByteArray Styles = R"(<?xml version="1.0"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd hh:mm"/><numFmt numFmtId="165" formatCode="0.00&quot;d&quot;"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>
<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>
</styleSheet>)";

// Index 1 is built from two runs that join to "rich text", with the space at the end of the first
// run kept and the phonetic text left out. The list has two entries, so index 2 is the first one
// beyond it, which a refusal case relies on.
const QByteArray SharedStrings = R"(<?xml version="1.0"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><t>Position</t></si><si><r><t>rich </t></r><r><t xml:space="preserve">text</t></r><rPh><t>phonetic</t></rPh></si>
</sst>)";

// The order is part of the contract: tests overwrite parts by position, 1 for the relationships, 3
// for the shared strings and 4 for the sheet. A new part belongs at the end.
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
    // Row 2 is left out to make a gap. In row 3 the first three cells are all plain numbers in the
    // XML, so only their style decides between date and number.
    const QByteArray rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>
<c r="C1" t="inlineStr"><is><t>inline</t></is></c><c r="D1" t="b"><v>1</v></c><c r="E1"><v>2.5</v></c></row>
<row r="3"><c r="A3" s="1"><v>46027</v></c><c r="B3" s="2"><v>46027.75</v></c><c r="C3" s="3"><v>4</v></c>
<c r="D3" t="str"><v>formula text</v></c><c r="E3" t="d"><v>2026-01-05T06:00:00</v></c></row>
<row r="5"><c r="A5" t="inlineStr"><is><t></t></is></c></row>)";
    const TXlsxWorkbook book = TXlsxWorkbook::Read(Zip(Parts(rows)));
    // The workbook spells the name "Orv Table"; finding it in capitals shows that the lookup
    // ignores case.
    const TXlsxSheet* sheet = book.FindSheet(QStringLiteral("ORV TABLE"));
    ASSERT_NE(sheet, nullptr);
    // Row 5 holds only an empty text: reading stops at row 3.
    EXPECT_EQ(sheet->RowCount(), 3);
    using K = TXlsxCell::TKind;
    // Rows and columns count from zero, so A3 is row 2, column 0. A text cell is expected to have
    // the value 0, and the other kinds an empty text.
    struct TCase
    {
        int Row;
        int Column;
        K Kind;
        QString Text;
        double Value;
    };
    // Dates are day numbers with the time as a fraction: the ISO text of E3, 5 January 2026 at
    // 06:00, becomes 46027 + 6/24 = 46027.25, the same scale as the styled numbers beside it.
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
    // A row skipped in the sheet and a column past the last cell both give null, not an empty
    // cell, so callers have to test the pointer.
    EXPECT_EQ(sheet->Cell(1, 0), nullptr);
    EXPECT_EQ(sheet->Cell(0, 5), nullptr);
}

TEST(XlsxReader, DatesCountFrom1904WhenTheWorkbookSaysSo)
{
    // Neither the row nor the cell has a reference, so their places come from counting and the
    // cell lands at 0, 0. The 1904 day count runs 1462 days behind the usual one, and the reader
    // adds them: 44565 + 1462 = 46027.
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
    // Letters are digits in base 26 starting at A = 1, less one at the end: AA is 26 + 1 = 27, so
    // column 26, and XFD is 24 * 676 + 6 * 26 + 4 = 16384, so column 16383. Lower case is
    // accepted. Refused are row 0, a digit in front, four letters, a missing row and a row of nine
    // digits.
    const TCase cases[] = {{"A1", true, 0, 0},     {"b12", true, 11, 1}, {"XFD1048576", true, 1048575, 16383},
                           {"AA3", true, 2, 26},   {"A0", false, 0, 0},  {"1A", false, 0, 0},
                           {"ABCD1", false, 0, 0}, {"A", false, 0, 0},   {"A123456789", false, 0, 0}};
    for (const TCase& c : cases) {
        int row = -1;
        int column = -1;
        EXPECT_EQ(ParseCellReference(QString::fromLatin1(c.Text), row, column), c.Valid) << c.Text;
        // The outputs are compared only after a successful parse; what they hold after a refusal
        // is left open here.
        if (c.Valid) {
            EXPECT_EQ(row, c.Row) << c.Text;
            EXPECT_EQ(column, c.Column) << c.Text;
        }
    }
}

// Workbooks as other writers make them: folder entries in the archive, and
// relationships that name parts through ".." and "." steps inside it.
TEST(XlsxReader, PartNamesResolveInsideTheArchive)
{
    // The custom XML relationship comes first, so taking the first entry instead of matching the
    // id and type would pick the wrong part. Its target climbs from xl to the archive's root,
    // which is still inside. The sheet's target reduces to xl/worksheets/sheet1.xml.
    const QByteArray rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml" Target="../customXml/item1.xml"/>
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="./worksheets/../worksheets/sheet1.xml"/>
</Relationships>)";
    // Folder entries have a name ending in a slash and no data; the reader has to pass over them.
    TParts parts{{"xl/", {}}, {"xl/worksheets/", {}}, {"customXml/", {}}, {"xl/_rels/", {}}};
    for (auto& part : Parts(R"(<row><c t="inlineStr"><is><t>read</t></is></c></row>)"))
        parts.push_back(part);
    parts.push_back({"customXml/item1.xml", "<x/>"});
    // Replaced by name because the four folder entries in front have moved the relationships from
    // position 1 to 5.
    for (auto& [name, data] : parts) {
        if (name == "xl/_rels/workbook.xml.rels")
            data = rels;
    }
    const TXlsxWorkbook book = TXlsxWorkbook::Read(Zip(parts));
    ASSERT_EQ(book.Sheets().size(), 1u);
    const TXlsxCell* cell = book.Sheets()[0].Cell(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Text, QStringLiteral("read"));
}

// Only rows with a value are kept, however far down they lie; only the
// columns asked for are kept, the others read past.
TEST(XlsxReader, KeepsOnlyRowsWithValuesInTheColumnsAskedFor)
{
    // Row 2 has a value only in column C, row 3 has no cells and the cell in row 4 has no value,
    // so with two columns kept none of them leaves a trace.
    const QByteArray rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c><c r="B1"><v>2</v></c>
<c r="C1"><v>3</v></c><c r="XFD1" t="inlineStr"><is><t>far right</t></is></c></row>
<row r="2"><c r="C2"><v>1</v></c></row><row r="3"/><row r="4"><c r="A4"/></row>
<row r="1048576"><c r="B1048576"><v>7</v></c></row>)";
    TXlsxLimits limits;
    // Counted from the left: 2 keeps columns A and B, indexes 0 and 1.
    limits.KeptColumns = 2;
    const TXlsxWorkbook book = TXlsxWorkbook::Read(Zip(Parts(rows)), limits);
    const TXlsxSheet& sheet = book.Sheets().at(0);
    EXPECT_EQ(sheet.RowsWithValues(), (std::vector<int>{0, 1048575}));
    // The count is the last kept row's index plus one, not the number of rows kept, which is two
    // here.
    EXPECT_EQ(sheet.RowCount(), 1048576);
    ASSERT_NE(sheet.Cell(0, 1), nullptr);
    EXPECT_EQ(sheet.Cell(0, 1)->Value, 2);
    EXPECT_EQ(sheet.Cell(0, 2), nullptr);
    EXPECT_EQ(sheet.Cell(0, 16383), nullptr);
    EXPECT_EQ(sheet.Cell(1, 2), nullptr);
    ASSERT_NE(sheet.Cell(1048575, 1), nullptr);
    EXPECT_EQ(sheet.Cell(1048575, 1)->Value, 7);
}

TEST(XlsxReader, HostileWorkbooksAreRefused)
{
    // Small enough for short inputs to exceed, yet roomy enough for the plain parts, so that a
    // case fails on what it adds.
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
    // Five regular parts and five extra ones make 10 entries against a limit of 8.
    TParts tooManyEntries = Parts("");
    for (int i = 0; i < 5; ++i)
        tooManyEntries.push_back({"xl/extra" + QByteArray::number(i) + ".xml", "<x/>"});
    // Each part stays just above 90000 bytes, under the cap of 100000 for one part; together they
    // pass 180000, over the total of 150000.
    TParts twoLargeParts = Parts("");
    twoLargeParts[3].second = "<sst>" + QByteArray(90000, ' ') + "</sst>";
    twoLargeParts[4].second = Sheet(QByteArray(90000, ' '));
    // The regular parts stay intact and no relationship names the added entry, so its name alone
    // has to cause the refusal.
    TParts climbing = Parts("");
    climbing.push_back({"../../outside.xml", "<x/>"});
    // From xl, the first step up reaches the archive's root and the second leaves it.
    TParts absolute = Parts("");
    absolute[1].second = QByteArray(Rels).replace("worksheets/sheet1.xml", "../../etc/passwd");
    TParts manyStrings = Parts("");
    QByteArray strings = "<sst>";
    for (int i = 0; i < 11; ++i)
        strings += "<si><t>s</t></si>";
    manyStrings[3].second = strings + "</sst>";
    // The cell would expand to only 3 * 5 * 10 = 150 characters, far below the size limits. The
    // refusal is therefore for the document type itself, which is why the plain message is
    // expected and not the one about limits.
    TParts entities = Parts("");
    entities[4].second = R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]>
<worksheet><sheetData><row><c t="str"><v>&b;&b;&b;</v></c></row></sheetData></worksheet>)";

    // Texts and cells that together take more than the budget: shared
    // strings, one shared string in many cells, many small cells.
    TXlsxLimits budget = small;
    // The limits on cells and shared strings are raised so that they don't answer before the
    // limits on kept bytes and run length. The part sizes, rows and columns stay as in the small
    // set.
    budget.MaxKeptBytes = 20000;
    budget.MaxCells = 100000;
    budget.MaxSharedStrings = 100000;
    budget.MaxRunBytes = 5000;
    TParts longStrings = Parts("");
    // Four strings of 3000 characters are each within the run limit of 5000. Together they are
    // 12000 characters, or 24000 bytes at the two bytes a QString takes for each, over the budget
    // of 20000.
    longStrings[3].second = "<sst>" + QByteArray(4, 'x').replace("x", "<si><t>" + QByteArray(3000, 's') + "</t></si>") + "</sst>";
    QByteArray manyCopies = "<row>";
    for (int i = 0; i < 100; ++i)
        manyCopies += "<c t=\"s\"><v>1</v></c>";
    TParts oneStringEverywhere = Parts(manyCopies + "</row>");
    oneStringEverywhere[3].second = "<sst><si><t>x</t></si><si><t>" + QByteArray(2000, 'y') + "</t></si></sst>";
    // A thousand rows is exactly the row limit, so that limit stays quiet. The budget leaves 20
    // bytes for each row with its cell, and what is kept for one has to count for more than that.
    QByteArray numbers;
    for (int r = 1; r <= 1000; ++r)
        numbers += "<row><c><v>" + QByteArray::number(r) + "</v></c></row>";
    // One run of 6000 characters passes the limit of 5000, though its 12000 bytes would fit the
    // budget.
    TParts longText = Parts("");
    longText[3].second = "<sst><si><t>" + QByteArray(6000, 'z') + "</t></si></sst>";
    // Inside a comment, angle brackets are ordinary characters. A run length that started again at
    // each bracket would never see the 6000 characters as one run.
    TParts longComment = Parts("");
    longComment[3].second = "<sst><!--" + QByteArray(3000, '<') + QByteArray(3000, '>') + "--></sst>";
    TParts longSection = Parts("");
    longSection[3].second = "<sst><si><t><![CDATA[" + QByteArray(3000, '<') + QByteArray(3000, '>') + "]]></t></si></sst>";
    // Each run is only two characters long, so the run limit can't catch this. The 6000 elements
    // add up to 12000 characters, or 24000 bytes, and the budget has to count across child
    // elements.
    TParts manyChildren = Parts("");
    manyChildren[3].second = "<sst><si><t>" + QByteArray(6000, 'x').replace("x", "<b>tt</b>") + "</t></si></sst>";

    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
        QString Message;
        // Left at its default, this stands for the small limits, which the loop fills in.
        TXlsxLimits Limits = {};
    };
    // Two messages keep the reasons apart: content that is malformed or not accepted, and content
    // that is too large. Comparing them shows that a case was refused for its own reason.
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
        {"shared strings beyond the budget", Zip(longStrings), tooLarge, budget},
        {"a shared string in more cells than the budget holds", Zip(oneStringEverywhere), tooLarge, budget},
        {"more cells than the budget holds", Zip(Parts(numbers)), tooLarge, budget},
        {"a text longer than a run may be", Zip(longText), tooLarge, budget},
        {"a comment longer than a run may be", Zip(longComment), tooLarge, budget},
        {"a character data section longer than a run may be", Zip(longSection), tooLarge, budget},
        {"a text of many elements beyond the budget", Zip(manyChildren), tooLarge, budget},
    };
    // Taken by value because the limits of the copy may be replaced.
    for (TCase c : cases) {
        // The kept bytes alone tell whether a case brought its own limits. A new case that changes
        // other limits but leaves this one at its default would have them overwritten by the small
        // set.
        if (c.Limits.MaxKeptBytes == TXlsxLimits{}.MaxKeptBytes)
            c.Limits = small;
        try {
            TXlsxWorkbook::Read(c.Bytes, c.Limits);
            // Reached only when the read succeeded. The failure isn't fatal, so the remaining
            // cases still run.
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
    // 200000 is 0x00030D40, stored lowest byte first as 40 0D 03 00. The length is given because
    // the pattern ends in a zero byte.
    const QByteArray stated = QByteArray::fromRawData("\x40\x0d\x03\x00", 4); // 200000, little-endian
    qsizetype at = 0;
    int patched = 0;
    // The size can be stated in more than one place, so each match is patched. The position
    // needn't move on: the new bytes no longer match, and the next search passes them.
    while ((at = bytes.indexOf(stated, at)) >= 0) {
        bytes.replace(at, 4, QByteArray("\x0a\x00\x00\x00", 4));
        ++patched;
    }
    // Without a patch the archive would still state its true size and be refused for that, and the
    // test would pass without showing anything.
    ASSERT_GE(patched, 1);
    TXlsxLimits small;
    small.MaxPartBytes = 100000;
    // The stated 10 bytes are below the cap of 100000, so only counting the bytes as they unpack
    // can lead to this exception.
    EXPECT_THROW(TXlsxWorkbook::Read(bytes, small), EXlsxError);
}

TEST(XlsxWriter, SheetNamesAreMadeAcceptable)
{
    struct TCase
    {
        QString Name;
        QString Expected;
    };
    // Each character a sheet name can't hold becomes an underscore, apostrophes at the ends are
    // dropped, and a name with nothing left becomes "Sheet". The last name has 36 characters and
    // is cut to the 31 that a sheet name may have.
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
    // The result counts the cells that were cut: one in each row, with the short cell left alone.
    EXPECT_EQ(WriteWorkbook(fileName, {{QStringLiteral("Sheet?"), {{longText, QStringLiteral("short")}, {longText}}}}),
              2);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TXlsxWorkbook book = TXlsxWorkbook::Read(file.readAll());
    // The question mark in the name given to the writer was replaced on writing, so the sheet has
    // to be looked up under the changed name.
    const TXlsxSheet* sheet = book.FindSheet(QStringLiteral("Sheet_"));
    ASSERT_NE(sheet, nullptr);
    // Cut to exactly the maximum: the ten extra characters are gone and nothing is added to mark
    // the cut.
    EXPECT_EQ(sheet->Cell(0, 0)->Text.size(), MaxWorkbookCellLength);
    EXPECT_EQ(sheet->Cell(0, 1)->Text, QStringLiteral("short"));
    EXPECT_EQ(sheet->RowCount(), 2);
}

} // namespace
