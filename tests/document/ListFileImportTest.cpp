/*
 * Checks the import of a line-based list text into a document: its columns and their roles, the
 * task records, the absences after a marker line, and the colours. Most tests build such a text
 * with ListText, import it through ImportListText and read the result back through the cell
 * helpers of the fixture. ImportListText throws on a text it can't accept, while ImportListFile
 * returns false and adds a message. A failed import must leave the document as it was, with
 * recording on and the busy state off.
 */
#include "EditingTestSupport.h"

#include "document/ListFile.h"
#include "document/MemIniFile.h"

#include <gtest/gtest.h>

using namespace orvdoc;

namespace {

// The directory macro must be a string literal, because it is joined to the rest of the path at
// compile time. Names are read as Latin-1.
QString FixturePath(const char* name)
{
    return QStringLiteral(ORV_TEST_DATA_DIR "/fixtures/import/") + QString::fromLatin1(name);
}

// A list text: the ignored first line, the count, the eleven role lines,
// the definitions, the captions and then `rest` line by line.
QString ListText(int count, const std::array<int, 11>& roles, const QStringList& definitions,
                 const QStringList& captions, const QStringList& rest)
{
    QStringList lines{QStringLiteral("list"), QString::number(count)};
    for (int role : roles)
        lines.append(QString::number(role));
    lines += definitions;
    lines += captions;
    lines += rest;
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// One date column (Start) and one text column.
QString DateAndTextList(const QStringList& rest)
{
    return ListText(2, {0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0}, {QStringLiteral("##DATUM"), QStringLiteral("Text")},
                    {QStringLiteral("Beginn"), QStringLiteral("Text")}, rest);
}

// Adds helpers that read the imported Document back as plain strings, so that expectations can be
// written as the texts of the cells.
class ListFileImportTest : public TEditingFixture
{
protected:
    // Stands in for the settings when a text is imported from memory; no test here puts a value
    // into it.
    TMemIniFile NoSettings;

    QStringList Cells(TWhichTable table, int index)
    {
        const std::vector<TEntryData*> entries = Document.EntriesOf(table);
        return index < int(entries.size()) ? entries[size_t(index)]->Cells() : QStringList{QStringLiteral("<none>")};
    }
    QString Cell(TWhichTable table, int index, TColumnRole role)
    {
        // A role without a column has the index -1, for which value() returns an empty string.
        // Such a role reads the same as an empty cell.
        return Cells(table, index).value(Document.ColumnOfRole(table, role));
    }
    // Takes the first part of each item only. Resource items carry more than their caption, such
    // as the working times at sub-item 1.
    QStringList ItemCaptions(int column)
    {
        const TCommaText items = TCommaText::CreateFromStrings(Document.GetColumnItems(tbTable, column));
        QStringList captions;
        for (int i = 0; i < items.Count(); ++i)
            captions.append(items.GetSubSubItem(i, 0, 0));
        return captions;
    }
};

TEST_F(ListFileImportTest, FixtureBringsLayoutRecordsAbsencesAndSettings)
{
    Document.SetMinUnit(1);
    // An ASSERT, since everything below depends on the imported content.
    ASSERT_TRUE(Document.ImportListFile(FixturePath("Werk2.lst")));
    EXPECT_TRUE(Document.Messages.isEmpty());
    EXPECT_FALSE(Document.HoursMode());
    EXPECT_EQ(Document.ColWidth(), 12);
    EXPECT_EQ(Document.FontSize(), 9);

    // Layout: five columns of the file and the End column.
    ASSERT_EQ(Document.GetColumnCount(tbTable), 6);
    const struct
    {
        const char* caption;
        TColumnType type;
        const char* format;
    } columns[] = {
        {"Maschine", TColumnType::Pulldown, ""},
        {"Beginn", TColumnType::Date, "dd.mm.yyyy"},
        {"Dauer", TColumnType::Number, ""},
        {"Status", TColumnType::Pulldown, ""},
        {"Bemerkung für Kunde", TColumnType::Text, "frei"},
        {"Ende", TColumnType::Date, ""},
    };
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Document.GetColumnCaption(tbTable, c), QString::fromUtf8(columns[c].caption));
        EXPECT_EQ(Document.GetColumnType(tbTable, c), columns[c].type);
        EXPECT_EQ(Document.GetColumnFormat(tbTable, c), QString::fromUtf8(columns[c].format));
    }
    // The expected columns count from 0, and -1 stands for a role that no column of the fixture
    // has. End gets column 5, behind the five columns of the file.
    const std::pair<TColumnRole, int> roles[] = {
        {TColumnRole::Position, 0},
        {TColumnRole::Start, 1},
        {TColumnRole::Length, 2},
        {TColumnRole::Termin, -1},
        {TColumnRole::Color, 3},
        {TColumnRole::TextLeftTop, 4},
        {TColumnRole::TextLeftMiddle, -1},
        {TColumnRole::TextRightBottom, -1},
        {TColumnRole::End, 5},
    };
    for (const auto& [role, column] : roles)
        EXPECT_EQ(Document.ColumnOfRole(tbTable, role), column) << int(role);
    EXPECT_EQ(ItemCaptions(0),
              (QStringList{QStringLiteral("Dreherei"), QStringLiteral("Fräserei"), QStringLiteral("Montage")}));
    EXPECT_EQ(ItemCaptions(3),
              (QStringList{QStringLiteral("offen"), QStringLiteral("in Arbeit"), QStringLiteral("fertig")}));
    // The resources got the default working week.
    const TCommaText resources = TCommaText::CreateFromStrings(Document.GetColumnItems(tbTable, 0));
    EXPECT_EQ(ParseWorkTimes(resources.GetSubItem(2, 1)), DefaultWorkTimes());
    // The comparison above sees only the parsed times. This check shows that the times are really
    // written into the resource item.
    EXPECT_FALSE(resources.GetSubItem(2, 1).isEmpty());

    // Three whole task records: the last one is kept. Bad indexes and days
    // leave their cells empty.
    ASSERT_EQ(Document.GetEntryCount(tbTable), 3);
    // mid(0, 5) takes the columns that come from the file and leaves out End, whose cell isn't
    // compared here.
    EXPECT_EQ(Cells(tbTable, 0).mid(0, 5),
              (QStringList{QStringLiteral("Fräserei"), QStringLiteral("24.04.2024"), QStringLiteral("5"),
                           QStringLiteral("fertig"), QStringLiteral("Welle drehen")}));
    EXPECT_EQ(Cells(tbTable, 1).mid(0, 5), (QStringList{QStringLiteral("Dreherei"), QStringLiteral("04.05.2024"),
                                                        QStringLiteral("3"), QString(), QStringLiteral("Flansch")}));
    EXPECT_EQ(Cells(tbTable, 2).mid(0, 5), (QStringList{QString(), QString(), QString(), QStringLiteral("in Arbeit"),
                                                        QStringLiteral("Größe prüfen")}));
    // Cells and items agree.
    const TEntryData* first = Document.EntriesOf(tbTable)[0];
    // Item indexes count from 0: "Fräserei" is the second resource and gives 1, "fertig" is the
    // third state and gives 2.
    EXPECT_EQ(Document.ItemIndexOfRole(first, TColumnRole::Position), 1);
    EXPECT_EQ(Document.ItemIndexOfRole(first, TColumnRole::Color), 2);

    // The absence from day d to d + 3, its text kept in the comment column.
    ASSERT_EQ(Document.GetEntryCount(tbExclude), 1);
    EXPECT_EQ(Cell(tbExclude, 0, TColumnRole::Position), QStringLiteral("Montage"));
    EXPECT_EQ(Cell(tbExclude, 0, TColumnRole::Start), QStringLiteral("24.04.2024"));
    // The length is the difference between the end day and the start day, so an absence from d to
    // d + 3 has length 3, not 4.
    EXPECT_EQ(Cell(tbExclude, 0, TColumnRole::Length), QStringLiteral("3"));
    EXPECT_EQ(Cell(tbExclude, 0, TColumnRole::Color), QStringLiteral("Urlaub"));
    EXPECT_EQ(Cell(tbExclude, 0, TColumnRole::LengthWithWeekend), QStringLiteral("Nein"));
    EXPECT_EQ(Cell(tbExclude, 0, TColumnRole::TextCenterMiddle), QStringLiteral("Betriebsurlaub Müller"));

    // The fixture has only three colour items, yet ten colours are expected. Few items don't
    // shorten the list; the test with twelve items shows it growing.
    EXPECT_EQ(Document.ColorsTasks(), (std::vector<TColor>{0x123456, 0x00FFFF, 0x00BF00, 0xFFFFFF, 0xC0C0C0, 0xFF0000,
                                                           0x808000, 0x008000, 0x808080, 0x0000FF}));
    // Not undoable, and recording runs again.
    EXPECT_TRUE(Document.UndoRedo().UndoList().empty());
    EXPECT_TRUE(Document.UndoRedo().IsRecording());
    EXPECT_FALSE(Document.IsBusy());
}

TEST_F(ListFileImportTest, TextsThatAreNoListFileChangeNothing)
{
    // A well-formed text that one case below spoils by replacing role lines with "null". That case
    // works on a copy, because replace() changes the string in place.
    const QString twoColumns = DateAndTextList({QStringLiteral("693596"), QStringLiteral("a")});
    // Each text breaks one rule of the header. "more columns than lines" announces three columns,
    // which need six lines of definitions and captions, but only three follow. The huge count
    // still fits into an int, but two lines per column would go beyond its range. In "count beyond
    // int" the first match of the replacement is the count line itself.
    const struct
    {
        const char* name;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"count is no number", QStringLiteral("x\r\nzwei\r\n")},
        {"header cut short", QStringLiteral("x\r\n1\r\n1\r\n2\r\n")},
        {"role is no number", QString(twoColumns).replace(QStringLiteral("\r\n0\r\n"), QStringLiteral("\r\nnull\r\n"))},
        {"no columns", ListText(0, {}, {}, {}, {QStringLiteral("a"), QStringLiteral("b")})},
        {"negative count", ListText(-3, {}, {QStringLiteral("a")}, {QStringLiteral("b")}, {})},
        {"more columns than lines",
         ListText(3, {}, {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c")}, {})},
        {"huge count", ListText(2147483647, {}, {QStringLiteral("a")}, {QStringLiteral("b")}, {})},
        {"count beyond int",
         ListText(0, {}, {}, {}, {}).replace(QStringLiteral("\r\n0\r\n"), QStringLiteral("\r\n99999999999\r\n"))},
    };
    // Gives the document an entry that a faulty import could lose; an empty table would hide that.
    TEntryData* kept = Document.AddEntry(Document.NextEntryId(), tbTable, eoQuiet, 45300, 480, 0);
    ASSERT_NE(kept, nullptr);
    // Taken once before the loop, so a change made by one case would also fail the cases after it.
    const std::string before = Document.Contents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Document.ImportListText(c.text, NoSettings), EListFileError);
        EXPECT_EQ(Document.Contents(), before);
        EXPECT_EQ(Document.GetColumnCount(tbTable), 6);
        // The column count alone wouldn't reveal a replaced layout, since an imported one can also
        // have six columns. In the fixture Werk2.lst, for example, Color is column 3 instead of 4.
        EXPECT_EQ(Document.ColumnOfRole(tbTable, TColumnRole::Color), 4);
        EXPECT_TRUE(Document.UndoRedo().IsRecording());
        EXPECT_FALSE(Document.IsBusy());
    }
}

TEST_F(ListFileImportTest, AFileThatFailsIsReportedToTheUser)
{
    // This file exists but isn't a list, so the message must name both the file and the reason.
    // The missing file below adds a second message, as messages are collected and not replaced.
    EXPECT_FALSE(Document.ImportListFile(FixturePath("Werk2.lst.ini")));
    ASSERT_EQ(Document.Messages.size(), 1);
    EXPECT_TRUE(Document.Messages[0].contains(QStringLiteral("Werk2.lst.ini")));
    EXPECT_TRUE(Document.Messages[0].contains(QStringLiteral("no whole number")));
    EXPECT_FALSE(Document.ImportListFile(FixturePath("missing.lst")));
    EXPECT_EQ(Document.Messages.size(), 2);
    EXPECT_TRUE(Document.UndoRedo().IsRecording());
    EXPECT_EQ(Document.GetColumnCount(tbTable), 6);
}

TEST_F(ListFileImportTest, WithoutTheMarkerTasksRunToTheEnd)
{
    // Five lines make two whole records of two lines. The last line, 693598, has no text line
    // after it and is dropped.
    Document.ImportListText(DateAndTextList({QStringLiteral("693596"), QStringLiteral("a"), QStringLiteral("693597"),
                                             QStringLiteral("b"), QStringLiteral("693598")}),
                            NoSettings);
    ASSERT_EQ(Document.GetEntryCount(tbTable), 2);
    EXPECT_EQ(Cells(tbTable, 1).mid(0, 2), (QStringList{QStringLiteral("02.01.1900"), QStringLiteral("b")}));
    EXPECT_EQ(Document.GetEntryCount(tbExclude), 0);
}

TEST_F(ListFileImportTest, MarkerWithoutWholeAbsenceRecords)
{
    const QString marker = QStringLiteral("@@@ URLAUB @@@");
    // After the marker come four ignored lines, then absence records of four lines each. The three
    // cases have nothing, too few lines even for the ignored part, and six lines, which leave just
    // two of the four that a record needs.
    for (const QStringList& after : {QStringList{}, QStringList{QStringLiteral("1"), QStringLiteral("2")},
                                     QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                                 QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("693600")}}) {
        Document.ImportListText(
            DateAndTextList(QStringList{QStringLiteral("693596"), QStringLiteral("a"), marker} + after), NoSettings);
        // All rounds import into the same document, so a count of 1 also shows that an import
        // replaces the earlier tasks instead of adding to them.
        EXPECT_EQ(Document.GetEntryCount(tbTable), 1);
        EXPECT_EQ(Document.GetEntryCount(tbExclude), 0);
    }
}

TEST_F(ListFileImportTest, DayNumbers)
{
    // Day 1 is 01.01.0001, and the last accepted day is 3652059. Blanks around the number and a
    // fraction after a comma or a point are tolerated, and the fraction is cut off: 693596,75 is
    // still 01.01.1900. 1e6 would lie within the range as a value, but the notation isn't
    // accepted.
    const struct
    {
        const char* line;
        const char* cell;
    } cases[] = {
        {"693594", "30.12.1899"},
        {"693596", "01.01.1900"},
        {" 693596,75 ", "01.01.1900"},
        {"693596.75", "01.01.1900"},
        {"1", "01.01.0001"},
        {"0", ""},
        {"3652059", "31.12.9999"},
        {"3652060", ""},
        {"abc", ""},
        {"", ""},
        {"1e6", ""},
        {"inf", ""},
    };
    QStringList rest;
    // The "t" fills the text column, so every case is a whole record, even the one with an empty
    // day line. Entry i then belongs to case i.
    for (const auto& c : cases)
        rest << QString::fromLatin1(c.line) << QStringLiteral("t");
    Document.ImportListText(DateAndTextList(rest), NoSettings);
    // Fails if a record with an unusable day were dropped instead of kept with an empty cell,
    // which would shift the entries against the cases.
    ASSERT_EQ(Document.GetEntryCount(tbTable), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Cells(tbTable, int(i)).value(0), QString::fromLatin1(cases[i].cell)) << cases[i].line;
}

TEST_F(ListFileImportTest, AbsenceCellsThatAreNoDaysStayEmpty)
{
    const QString marker = QStringLiteral("@@@ URLAUB @@@");
    const QStringList ignored{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    // Four lines per record: resource index, start day, end day and text. In the first one 700003
    // - 700000 gives the length 3. Index 5 is beyond the two resources and "x" is no number, so
    // both leave the position empty.
    const QStringList records{
        QStringLiteral("0"), QStringLiteral("700000"), QStringLiteral("700003"), QStringLiteral("ok"),
        QStringLiteral("5"), QStringLiteral("700000"), QStringLiteral("x"),      QStringLiteral("no end"),
        QStringLiteral("x"), QStringLiteral("y"),      QStringLiteral("700003"), QStringLiteral("no start"),
    };
    // The marker is the first line of the rest, so there are no task records before the absences.
    Document.ImportListText(ListText(1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {QStringLiteral(R"("M1","M2")")},
                                     {QStringLiteral("Maschine")}, QStringList{marker} + ignored + records),
                            NoSettings);
    ASSERT_EQ(Document.GetEntryCount(tbExclude), 3);
    const struct
    {
        const char* position;
        const char* start;
        const char* length;
        const char* text;
    } expected[] = {
        {"M1", "15.07.1917", "3", "ok"},
        {"", "15.07.1917", "", "no end"},
        {"", "", "", "no start"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Cell(tbExclude, i, TColumnRole::Position), QString::fromLatin1(expected[i].position));
        EXPECT_EQ(Cell(tbExclude, i, TColumnRole::Start), QString::fromLatin1(expected[i].start));
        EXPECT_EQ(Cell(tbExclude, i, TColumnRole::Length), QString::fromLatin1(expected[i].length));
        EXPECT_EQ(Cell(tbExclude, i, TColumnRole::TextCenterMiddle), QString::fromLatin1(expected[i].text));
        EXPECT_EQ(Cell(tbExclude, i, TColumnRole::Color), QStringLiteral("Urlaub"));
    }
}

TEST_F(ListFileImportTest, ColoursGrowWithTheColourItems)
{
    QStringList states;
    // Builds twelve quoted items from "S0" to "S11", two more than the ten colours that the
    // fixture import ends up with.
    for (int i = 0; i < 12; ++i)
        states << QLatin1Char('"') + QStringLiteral("S") + QString::number(i) + QLatin1Char('"');
    // The 1 in the fifth role line makes the only column the Color column. A task record is then a
    // single line, and "11" picks the last item, S11, since the indexes in the file count from 0.
    Document.ImportListText(ListText(1, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {states.join(QLatin1Char(','))},
                                     {QStringLiteral("Status")}, {QStringLiteral("11")}),
                            NoSettings);
    ASSERT_EQ(Document.ColorsTasks().size(), 12u);
    EXPECT_EQ(Document.ColorsTasks()[0], 0x0000FF);
    EXPECT_EQ(Document.ColorsTasks()[10], 0x008080);
    EXPECT_EQ(Document.ColorsTasks()[11], 0x00FFFF);
    EXPECT_EQ(Cells(tbTable, 0).value(0), QStringLiteral("S11"));
    EXPECT_EQ(Document.ItemIndexOfRole(Document.EntriesOf(tbTable)[0], TColumnRole::Color), 11);
}

TEST_F(ListFileImportTest, ItemsWithCommasAndBlanksMatchTheirCells)
{
    // The quotes keep the comma inside the first item and the blanks around the second, and the
    // third item is an empty string. The three record lines choose one item each.
    Document.ImportListText(ListText(1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                     {QStringLiteral(R"("Halle 1, links"," Säge ","")")}, {QStringLiteral("Ort")},
                                     {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}),
                            NoSettings);
    EXPECT_EQ(ItemCaptions(0), (QStringList{QStringLiteral("Halle 1, links"), QStringLiteral(" Säge "), QString()}));
    // Stops before the third task. Its item is empty, and an empty cell is also what a bad index
    // leaves behind.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Document.ItemIndexOfRole(Document.EntriesOf(tbTable)[size_t(i)], TColumnRole::Position), i);
}

} // namespace
