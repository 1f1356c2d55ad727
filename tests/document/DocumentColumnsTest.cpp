/*
 * Pins down the column model of the two tables: default layouts, the names of types and roles, and
 * how headers, roles, items and cells change together. A role maps to a column index, with -1 for
 * unset, and pull-down items are nested records whose first element is the caption that cell texts
 * are matched against. The tests start from the default layout, change one thing through a setter,
 * and then check the neighbouring state that has to follow or stay as it was.
 */
#include "DocumentTestSupport.h"

#include "document/Language.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace orvdoc;

namespace {

class DocumentColumnsTest : public ::testing::Test
{
protected:
    TRecordingDocument Document;

    // Both tables get their default layout before each test, so the column numbers used below (0
    // for Position, 4 or 5 for Color) hold until a test changes them.
    void SetUp() override
    {
        Document.InitDefaultTable(tbTable);
        Document.InitDefaultTable(tbExclude);
    }

    // Captions (element 0 of field 0) of a column's items.
    QStringList ItemCaptions(TWhichTable table, int column)
    {
        // The list holds each item as one encoded text, so it is parsed before fields can be
        // addressed. In a position record field 0 carries the caption, field 1 the work times and
        // field 2 the row count.
        const TCommaText items = TCommaText::CreateFromStrings(Document.GetColumnItems(table, column));
        QStringList captions;
        for (int i = 0; i < items.Count(); ++i)
            captions.append(items.GetSubSubItem(i, 0, 0));
        return captions;
    }

    // Walks as many columns as the table has at the moment, so comparing the result with a list
    // checks the column count as well as the captions.
    QStringList Captions(TWhichTable table)
    {
        QStringList captions;
        for (int column = 0; column < Document.GetColumnCount(table); ++column)
            captions.append(Document.GetColumnCaption(table, column));
        return captions;
    }
};

// ---------------------------------------------------------------- default layouts

TEST_F(DocumentColumnsTest, DefaultLayoutsOfBothTables)
{
    using R = TColumnRole;
    using T = TColumnType;
    // One row for each default column. The loop checks the mapping in both directions, from column
    // to role and from role to column, so a role set on a second column would show up as a
    // mismatch.
    const struct
    {
        TWhichTable table;
        int column;
        const char* caption;
        TColumnType type;
        TColumnRole role;
    } cases[] = {
        {tbTable, 0, "Position", T::Pulldown, R::Position},
        {tbTable, 1, "Start", T::Date, R::Start},
        {tbTable, 2, "End", T::Date, R::End},
        {tbTable, 3, "Length", T::Number, R::Length},
        {tbTable, 4, "State", T::Pulldown, R::Color},
        {tbTable, 5, "Comment", T::Text, R::TextCenterMiddle},
        {tbExclude, 0, "Position", T::Pulldown, R::Position},
        {tbExclude, 1, "Start", T::Date, R::Start},
        {tbExclude, 2, "End", T::Date, R::End},
        {tbExclude, 3, "Length", T::Number, R::Length},
        {tbExclude, 4, "Working Days", T::CheckBox, R::LengthWithWeekend},
        {tbExclude, 5, "Absent reason", T::Pulldown, R::Color},
        {tbExclude, 6, "Comment", T::Text, R::TextCenterMiddle},
    };
    EXPECT_EQ(Document.GetColumnCount(tbTable), 6);
    EXPECT_EQ(Document.GetColumnCount(tbExclude), 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(WhichTableNames[c.table].data()) + " column " + std::to_string(c.column));
        EXPECT_EQ(Document.GetColumnCaption(c.table, c.column), QString::fromLatin1(c.caption));
        EXPECT_EQ(Document.GetColumnType(c.table, c.column), c.type);
        EXPECT_EQ(Document.RoleOfColumn(c.table, c.column), c.role);
        EXPECT_EQ(Document.ColumnOfRole(c.table, c.role), c.column);
        const TAlignment alignment = Document.TreeOfTable(c.table)->Header()->Columns().Items(c.column).Alignment();
        // Alignment follows the type: of the default columns only Length is a number, and it alone
        // is set to the right in either table.
        EXPECT_EQ(alignment, c.type == T::Number ? taRightJustify : taLeftJustify);
    }
}

// Together with the default columns these lists cover every role: 6 used and 11 unset in tbTable,
// 7 used and 10 unset in tbExclude, and None in both. A new role has to be added here or to the
// default layouts to stay covered. LengthWithWeekend is missing from the second list because
// column 4 of tbExclude takes it.
TEST_F(DocumentColumnsTest, DefaultRoleMapsLeaveEveryOtherRoleUnset)
{
    // Roles that no default column takes, per table.
    const struct
    {
        TWhichTable table;
        std::vector<TColumnRole> unset;
    } cases[] = {
        {tbTable,
         {TColumnRole::Termin, TColumnRole::TextLeftTop, TColumnRole::TextLeftMiddle, TColumnRole::TextLeftBottom,
          TColumnRole::TextCenterTop, TColumnRole::TextCenterBottom, TColumnRole::TextRightTop,
          TColumnRole::TextRightMiddle, TColumnRole::TextRightBottom, TColumnRole::LengthWithWeekend,
          TColumnRole::Interval}},
        {tbExclude,
         {TColumnRole::Termin, TColumnRole::TextLeftTop, TColumnRole::TextLeftMiddle, TColumnRole::TextLeftBottom,
          TColumnRole::TextCenterTop, TColumnRole::TextCenterBottom, TColumnRole::TextRightTop,
          TColumnRole::TextRightMiddle, TColumnRole::TextRightBottom, TColumnRole::Interval}},
    };
    for (const auto& c : cases) {
        for (TColumnRole role : c.unset) {
            SCOPED_TRACE(std::string(WhichTableNames[c.table].data()) + " " +
                         ColumnRoleNames[static_cast<int>(role)].data());
            EXPECT_EQ(Document.ColumnOfRole(c.table, role), -1);
        }
        EXPECT_EQ(Document.ColumnOfRole(c.table, TColumnRole::None), -1);
    }
}

// The reasons are quoted on two levels. An item is the word with its own quotes, "Sick", and the
// outer list quotes that again and doubles the inner quotes, which gives three in a row on each
// side.
TEST_F(DocumentColumnsTest, DefaultItemsAreRecordsWithCaptionsAndWorkTimes)
{
    EXPECT_EQ(ItemCaptions(tbTable, 0), (QStringList{"Position 1", "Position 2", "Position 3"}));
    EXPECT_EQ(ItemCaptions(tbTable, 4), (QStringList{"State 1", "State 2", "State 3"}));
    EXPECT_EQ(ItemCaptions(tbExclude, 5), (QStringList{"Holiday", "Sick", "Other"}));
    // Each reason is the word in one pair of quotes, as documents store it.
    EXPECT_EQ(Document.GetColumnItems(tbExclude, 5).CommaText(),
              QStringLiteral(R"("""Holiday""","""Sick""","""Other""")"));
    const TCommaText positions = TCommaText::CreateFromStrings(Document.GetColumnItems(tbTable, 0));
    for (int i = 0; i < positions.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ParseWorkTimes(positions.GetSubItem(i, 1)), DefaultWorkTimes());
    }
}

// Stands outside the fixture because the layout must be created while the language is loaded, and
// the fixture would have filled its document before the test body began.
TEST(DocumentTranslatedLayoutTest, CaptionsAndItemsPassThroughTheTranslation)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("de.lng"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[translated]\r\nComment=Bemerkung\r\nWorking Days=Arbeitstage\r\nPosition=Platz\r\n"
               "Sick=Krank\r\nState=Status\r\n");
    // Closing writes the buffered text to disk; LoadLanguage opens the same path and would
    // otherwise find the file empty or cut short.
    file.close();
    LoadLanguage(path);
    TMainFormDocument document;
    document.InitDefaultTable(tbTable);
    document.InitDefaultTable(tbExclude);
    // The language is closed before anything is checked, so the texts below were translated when
    // the layout was made and not when they are read. It also keeps the translation from reaching
    // later tests in the same process.
    CloseLanguage();
    EXPECT_EQ(document.GetColumnCaption(tbTable, 5), QStringLiteral("Bemerkung"));
    EXPECT_EQ(document.GetColumnCaption(tbExclude, 6), QStringLiteral("Bemerkung"));
    EXPECT_EQ(document.GetColumnCaption(tbExclude, 4), QStringLiteral("Arbeitstage"));
    EXPECT_EQ(document.GetColumnCaption(tbTable, 4), QStringLiteral("Status"));
    const TCommaText positions = TCommaText::CreateFromStrings(document.GetColumnItems(tbTable, 0));
    // The language file has no entry for "Position 3". Only the word is translated and the number
    // is added to it, so "Position" gives "Platz 3".
    EXPECT_EQ(positions.GetSubSubItem(2, 0, 0), QStringLiteral("Platz 3"));
    const TCommaText reasons = TCommaText::CreateFromStrings(document.GetColumnItems(tbExclude, 5));
    EXPECT_EQ(reasons.GetSubSubItem(1, 0, 0), QStringLiteral("Krank"));
}

// Each kind of state is disturbed first: a caption, a role, an entry with its id, and a resource
// group. A new document has to undo all four, so ids begin at 1 again and the three default
// positions are back.
TEST_F(DocumentColumnsTest, NewDocumentRestoresDefaultsAndTheIdCounter)
{
    Document.SetColumnCaption(tbTable, 1, QStringLiteral("Begin"));
    Document.SetColumnOfRole(tbTable, TColumnRole::Termin, 5);
    Document.InsertEntry(Document.NextEntryId(), tbTable);
    Document.AddResourceGroup(QStringLiteral("G"), MemberList({PositionRecord("Position 1")}));
    Document.ActionNewExecute(nullptr);
    EXPECT_EQ(Document.GetColumnCaption(tbTable, 1), QStringLiteral("Start"));
    EXPECT_EQ(Document.ColumnOfRole(tbTable, TColumnRole::Termin), -1);
    EXPECT_EQ(Document.GetEntryCount(tbTable), 0);
    // One group remains after the reset, not none; the group added above is gone.
    EXPECT_EQ(Document.PositionGroups().size(), 1);
    EXPECT_EQ(Document.LastEntryId(), 0);
    EXPECT_EQ(Document.NextEntryId(), 1);
    EXPECT_EQ(Document.GroupPositions().Count(), 3);
}

// ---------------------------------------------------------------- names

TEST(DocumentColumnNamesTest, TypeNamesAreExact)
{
    const struct
    {
        const char* name;
        TColumnType type;
    } cases[] = {
        {"Text", TColumnType::Text},         {"Date", TColumnType::Date},
        {"Pulldown", TColumnType::Pulldown}, {"Number", TColumnType::Number},
        {"CheckBox", TColumnType::CheckBox}, {"date", TColumnType::Text},
        {"Checkbox", TColumnType::Text},     {"", TColumnType::Text},
        {"Number ", TColumnType::Text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColumnTypeFromName(QString::fromLatin1(c.name)), c.type);
    }
}

TEST(DocumentColumnNamesTest, RoleNamesAreStoredSpelling)
{
    // The names documents carry, in role order; "TextcenterTop" keeps its lower-case c.
    const char* const expected[] = {"None",
                                    "Position",
                                    "Start",
                                    "End",
                                    "Length",
                                    "Termin",
                                    "Color",
                                    "TextLeftTop",
                                    "TextLeftMiddle",
                                    "TextLeftBottom",
                                    "TextcenterTop",
                                    "TextCenterMiddle",
                                    "TextCenterBottom",
                                    "TextRightTop",
                                    "TextRightMiddle",
                                    "TextRightBottom",
                                    "LengthWithWeekend",
                                    "Interval"};
    // Must stop the test on a mismatch, because the loop indexes the expected names by the size of
    // the other array.
    ASSERT_EQ(std::size(expected), ColumnRoleNames.size());
    for (size_t i = 0; i < ColumnRoleNames.size(); ++i)
        EXPECT_EQ(QString(ColumnRoleNames[i]), QString::fromLatin1(expected[i])) << i;
    // Ties the name table to the enum: the name at index 10 has to belong to TextCenterTop and the
    // one at 17 to Interval. A role inserted in the middle would shift the numbers against the
    // stored names.
    EXPECT_EQ(static_cast<int>(TColumnRole::TextCenterTop), 10);
    EXPECT_EQ(static_cast<int>(TColumnRole::Interval), 17);
}

// ---------------------------------------------------------------- roles

TEST_F(DocumentColumnsTest, RoleOfColumnTakesTheFirstMatchingRole)
{
    EXPECT_EQ(Document.RoleOfColumn(tbTable, 5), TColumnRole::TextCenterMiddle);
    // Column -1 is what every unset slot holds; role 0 is the first of them.
    EXPECT_EQ(Document.RoleOfColumn(tbTable, -1), TColumnRole::None);
    // Column 0 now has two roles, Position (1) and TextLeftTop (7). The search goes up through the
    // role numbers, so the lower one is the answer.
    Document.SetColumnOfRole(tbTable, TColumnRole::TextLeftTop, 0);
    EXPECT_EQ(Document.RoleOfColumn(tbTable, 0), TColumnRole::Position);
    // With its only role cleared, column 5 matches no slot and the answer is None, the same value
    // that column -1 gives by matching slot 0.
    Document.SetColumnOfRole(tbTable, TColumnRole::TextCenterMiddle, -1);
    EXPECT_EQ(Document.RoleOfColumn(tbTable, 5), TColumnRole::None);
}

TEST_F(DocumentColumnsTest, SetColumnOfRoleRefusesWhatCannotBeARole)
{
    const struct
    {
        const char* name;
        // Kept as a plain number so that 18, one past the last role, can be tried as well.
        int role;
        int column;
        int stored; // ColumnOfRole afterwards (of role, when it is one)
    } cases[] = {
        {"a role and a column", static_cast<int>(TColumnRole::Termin), 2, 2},
        {"the last column", static_cast<int>(TColumnRole::Interval), 5, 5},
        {"the column count", static_cast<int>(TColumnRole::Interval), 6, -1},
        {"-1 clears", static_cast<int>(TColumnRole::Start), -1, -1},
        {"below -1 clears too", static_cast<int>(TColumnRole::End), -7, -1},
        {"role None", 0, 3, -1},
        {"no role number", 18, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored for each case, since an accepted assignment would otherwise carry over into the
        // next one.
        Document.InitDefaultTable(tbTable);
        // Read after the layout is restored, so only the call under test can raise the count.
        const int before = Document.ChartInvalidations;
        Document.SetColumnOfRole(tbTable, static_cast<TColumnRole>(c.role), c.column);
        EXPECT_EQ(Document.ColumnOfRole(tbTable, static_cast<TColumnRole>(c.role)), c.stored);
        // A role from 1 to 17 is accepted with any column below 6. There is no lower bound,
        // because a negative column clears the role: End with -7 is stored as -1 and still
        // invalidates the chart, while Interval with 6 is refused and leaves the chart alone.
        const bool accepted = c.role > 0 && c.role < ColumnRoleCount && c.column < 6;
        EXPECT_EQ(Document.ChartInvalidations > before, accepted);
    }
}

// ---------------------------------------------------------------- columns and cells

TEST_F(DocumentColumnsTest, SetColumnCountDropsLeadingColumnsWithTheirCells)
{
    Document.SetTableColumnCount(tbExclude, 5);
    for (int column = 0; column < 5; ++column)
        Document.SetColumnCaption(tbExclude, column, QString(QChar('A' + column)));
    // Removes the default roles, so only the two set next take part in the shift.
    Document.ClearColumnRoles(tbExclude);
    Document.SetColumnOfRole(tbExclude, TColumnRole::Start, 3);
    Document.SetColumnOfRole(tbExclude, TColumnRole::Position, 1);
    TEntryData* entry = Document.InsertEntry(1, tbExclude);
    ASSERT_EQ(entry->Cells().size(), 5);
    for (int column = 0; column < 5; ++column)
        Document.SetCellTextRaw(entry, column, QStringList{"a", "b", "c", "d", "e"}[column]);

    Document.SetColumnCount(tbExclude, 3);
    EXPECT_EQ(Captions(tbExclude), (QStringList{"C", "D", "E"}));
    EXPECT_EQ(entry->Cells(), (QStringList{"c", "d", "e"}));
    EXPECT_EQ(Document.ColumnOfRole(tbExclude, TColumnRole::Start), 1);
    EXPECT_EQ(Document.ColumnOfRole(tbExclude, TColumnRole::Position), -1);

    // Growing does not bring back what was dropped at the front. The new column is added at the
    // end with an empty caption, and each entry gets an empty cell for it.
    Document.SetColumnCount(tbExclude, 4);
    EXPECT_EQ(Captions(tbExclude), (QStringList{"C", "D", "E", ""}));
    EXPECT_EQ(entry->Cells(), (QStringList{"c", "d", "e", ""}));
}

TEST_F(DocumentColumnsTest, SetTableColumnCountTrimsAtTheEndAndFreesMetadata)
{
    TEntryData* entry = Document.InsertEntry(1, tbTable);
    const QStringList cells{"p", "s", "e", "l", "st", "c"};
    ASSERT_GE(entry->Cells().size(), cells.size());
    for (int column = 0; column < cells.size(); ++column)
        Document.SetCellTextRaw(entry, column, cells[column]);
    // This pointer is good only until the column is removed, because its metadata goes with it.
    // After the trim the test asks for the header data again and does not use the old pointer.
    THeaderData* comment = Document.HeaderDataOfColumn(tbTable, 5);
    comment->FilterParams.Kind = fkText;
    comment->SetFormat(QStringLiteral("fmt"));

    Document.SetTableColumnCount(tbTable, 4);
    EXPECT_EQ(entry->Cells(), (QStringList{"p", "s", "e", "l"}));
    // Color sat on column 4 and TextCenterMiddle on column 5, both beyond the new count of 4, so
    // both are unset and do not point past the end.
    EXPECT_EQ(Document.ColumnOfRole(tbTable, TColumnRole::Color), -1);
    EXPECT_EQ(Document.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle), -1);
    EXPECT_EQ(Document.HeaderDataOfColumn(tbTable, 5), nullptr);

    // A column added again starts with fresh metadata.
    Document.SetTableColumnCount(tbTable, 6);
    // The texts "st" and "c" do not return: the trim discarded them, and the added cells are
    // empty.
    EXPECT_EQ(entry->Cells(), (QStringList{"p", "s", "e", "l", "", ""}));
    const THeaderData* fresh = Document.HeaderDataOfColumn(tbTable, 5);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsFiltered());
    EXPECT_EQ(fresh->GetFormat(), QString());
    EXPECT_EQ(fresh->ColumnType, TColumnType::Text);
    EXPECT_EQ(fresh->SortDirection, 1);
}

// The caption is whatever stands before the first opening bracket, taken as it is. "Length [h]"
// therefore keeps its trailing blank, "a[b]c[d]" gives only "a", and a header that begins with a
// bracket has an empty caption.
TEST_F(DocumentColumnsTest, CaptionEndsBeforeTheFirstBracket)
{
    const struct
    {
        const char* header;
        const char* caption;
    } cases[] = {{"Length [h]", "Length "}, {"[unit]", ""}, {"Plain", "Plain"}, {"a[b]c[d]", "a"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        Document.SetColumnCaption(tbTable, 3, QString::fromLatin1(c.header));
        EXPECT_EQ(Document.GetColumnCaption(tbTable, 3), QString::fromLatin1(c.caption));
    }
    // With six columns, index 6 is one past the last; it answers an empty caption.
    EXPECT_EQ(Document.GetColumnCaption(tbTable, 6), QString());
}

// A format is kept in the same item list that a pull-down uses for its choices. Setting one on the
// State column is therefore ignored, or it would damage the choices, and the three states are
// checked afterwards.
TEST_F(DocumentColumnsTest, FormatBelongsToColumnsThatAreNoPulldown)
{
    Document.SetColumnFormat(tbTable, 1, QStringLiteral("dd.mm.yyyy"));
    Document.SetColumnFormat(tbTable, 4, QStringLiteral("ignored"));
    EXPECT_EQ(Document.GetColumnFormat(tbTable, 1), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(Document.GetColumnFormat(tbTable, 4), QString());
    EXPECT_EQ(ItemCaptions(tbTable, 4), (QStringList{"State 1", "State 2", "State 3"}));
    Document.SetColumnFormat(tbTable, 1, QStringLiteral("yyyy"));
    // The second format replaces the first in the list; if it were appended, the count would be 2.
    EXPECT_EQ(Document.GetColumnItems(tbTable, 1).Count(), 1);
    EXPECT_EQ(Document.GetColumnFormat(tbTable, 1), QStringLiteral("yyyy"));
    // A column that changes to a pull-down answers no format.
    Document.SetColumnType(tbTable, 1, TColumnType::Pulldown);
    EXPECT_EQ(Document.GetColumnFormat(tbTable, 1), QString());
}

// Compared by address, not by content: both tables hand out the very same list for Position, so a
// change made through one is seen through the other. The Color and Comment columns compared next
// have separate lists.
TEST_F(DocumentColumnsTest, BothPositionColumnsShareTheResourceList)
{
    TStringList& tasks = Document.GetColumnItems(tbTable, 0);
    EXPECT_EQ(&Document.GetColumnItems(tbExclude, 0), &tasks);
    EXPECT_NE(&Document.GetColumnItems(tbExclude, 5), &Document.GetColumnItems(tbTable, 5));

    // No column answers an empty list, even after a caller wrote into it.
    for (int column : {-1, 6, 1000}) {
        SCOPED_TRACE(column);
        TStringList& none = Document.GetColumnItems(tbTable, column);
        EXPECT_EQ(none.Count(), 0);
        // What a caller adds to the list for a missing column must not be seen by the next caller.
        // The following rounds and the query on tbExclude after the loop would find this text if
        // it stayed.
        none.Add(QStringLiteral("stray"));
    }
    EXPECT_EQ(Document.GetColumnItems(tbExclude, 7).Count(), 0);
}

// Reading is tolerant at every edge: a column below 0 or past the last cell, a role without a
// column and a null entry all give an empty text, so callers need no check of their own.
TEST_F(DocumentColumnsTest, CellTextsOutsideTheCellsAreEmpty)
{
    TEntryData* entry = Document.InsertEntry(1, tbTable);
    Document.SetCellTextRaw(entry, 4, QStringLiteral("State 2"));
    EXPECT_EQ(Document.GetCellText(entry, 4), QStringLiteral("State 2"));
    EXPECT_EQ(Document.GetRoleCellText(entry, TColumnRole::Color), QStringLiteral("State 2"));
    EXPECT_EQ(Document.GetCellText(entry, -1), QString());
    EXPECT_EQ(Document.GetCellText(entry, 6), QString());
    EXPECT_EQ(Document.GetRoleCellText(entry, TColumnRole::Termin), QString());
    EXPECT_EQ(Document.GetCellText(nullptr, 0), QString());
}

// Matching is exact and respects case. The star stands for UnassignedPosition in a Position column
// only; in a Color column it is a text like any other and, matching no item, gives -1.
TEST_F(DocumentColumnsTest, ItemIndexOfCellFindsExactCaptions)
{
    TEntryData* task = Document.InsertEntry(1, tbTable);
    TEntryData* absence = Document.InsertEntry(2, tbExclude);
    const struct
    {
        TWhichTable table;
        TColumnRole role;
        const char* text;
        int index;
    } cases[] = {
        {tbTable, TColumnRole::Position, "*", UnassignedPosition},
        {tbTable, TColumnRole::Position, "Position 2", 1},
        {tbTable, TColumnRole::Position, "position 2", -1},
        {tbTable, TColumnRole::Position, "Position 9", -1},
        {tbTable, TColumnRole::Position, "", -1},
        {tbTable, TColumnRole::Color, "State 3", 2},
        {tbTable, TColumnRole::Color, "*", -1},
        {tbExclude, TColumnRole::Position, "Position 3", 2},
        {tbExclude, TColumnRole::Position, "*", UnassignedPosition},
        {tbExclude, TColumnRole::Color, "Sick", 1},
        {tbExclude, TColumnRole::Color, "sick", -1},
        {tbTable, TColumnRole::Termin, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(WhichTableNames[c.table].data()) + " " +
                     ColumnRoleNames[static_cast<int>(c.role)].data() + " " + c.text);
        TEntryData* entry = c.table == tbTable ? task : absence;
        // Termin has no column by default, so this is -1 and no cell is written. Both lookups
        // still have to answer -1, one given the role and the other the column.
        const int column = Document.ColumnOfRole(c.table, c.role);
        if (column >= 0)
            Document.SetCellTextRaw(entry, column, QString::fromUtf8(c.text));
        EXPECT_EQ(Document.ItemIndexOfRole(entry, c.role), c.index);
        EXPECT_EQ(Document.ItemIndexOfCell(entry, column), c.index);
    }
}

// The two tables are cleared to different depths. tbExclude loses its entries but keeps its roles
// and filters, while tbTable also loses roles, filters, column types and items. Even there the
// number of columns stays at 6.
TEST_F(DocumentColumnsTest, ClearTableDropsTasksMetadataAndRolesOnly)
{
    Document.HeaderDataOfColumn(tbTable, 1)->FilterParams.Kind = fkDate;
    Document.HeaderDataOfColumn(tbExclude, 1)->FilterParams.Kind = fkDate;
    Document.InsertEntry(1, tbTable);
    Document.InsertEntry(2, tbExclude);

    Document.ClearTable(tbExclude);
    EXPECT_EQ(Document.GetEntryCount(tbExclude), 0);
    EXPECT_EQ(Document.GetEntryCount(tbTable), 1);
    EXPECT_EQ(Document.ColumnOfRole(tbExclude, TColumnRole::Color), 5);
    EXPECT_TRUE(Document.HeaderDataOfColumn(tbExclude, 1)->IsFiltered());

    Document.ClearTable(tbTable);
    EXPECT_EQ(Document.GetEntryCount(tbTable), 0);
    EXPECT_EQ(Document.ColumnOfRole(tbTable, TColumnRole::Position), -1);
    EXPECT_FALSE(Document.HeaderDataOfColumn(tbTable, 1)->IsFiltered());
    EXPECT_EQ(Document.GetColumnType(tbTable, 0), TColumnType::Text);
    // Column 0 is a Text column without the Position role by now, so it answers an empty list and
    // no longer the resources.
    EXPECT_EQ(Document.GetColumnItems(tbTable, 0).Count(), 0);
    EXPECT_EQ(Document.GetColumnCount(tbTable), 6);
}

TEST_F(DocumentColumnsTest, DerivedIndexesFollowTheCells)
{
    TEntryData* absence = AddEntryAt(Document, tbExclude, QStringLiteral("Position 3"));
    Document.SetCellTextRaw(absence, 5, QStringLiteral("Other"));
    // The raw setter is followed by an explicit update, which looks both cell texts up among the
    // items. "Position 3" and "Other" are each the third item, hence index 2 for both.
    Document.UpdateEntryFields(absence);
    EXPECT_EQ(absence->PositionIndex(), 2);
    EXPECT_EQ(absence->ColorIndex(), 2);
    Document.SetCellTextRaw(absence, 0, QStringLiteral("*"));
    Document.SetCellTextRaw(absence, 5, QStringLiteral("Vacation"));
    // The update over all entries has to reach the same fields as the one for a single entry.
    // "Vacation" is not among the reasons and gives -1, while the star gives UnassignedPosition,
    // so the two cases stay distinct.
    Document.UpdateAllEntryFields();
    EXPECT_EQ(absence->PositionIndex(), UnassignedPosition);
    EXPECT_EQ(absence->ColorIndex(), -1);
}

TEST_F(DocumentColumnsTest, WorkTimesResetReachesEveryResource)
{
    // The first record has unreadable work times and a row count of 2. The reset has to replace
    // field 1 without parsing trouble and leave the caption and the count next to it untouched.
    SetPositions(Document, {PositionRecord("A", "2", "junk"), PositionRecord("B")});
    Document.ResetPositionWorkTimes();
    const TCommaText items = TCommaText::CreateFromStrings(Document.GetColumnItems(tbTable, 0));
    ASSERT_EQ(items.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items.GetSubItem(i, 1), StoreWorkTimes(DefaultWorkTimes()));
    }
    EXPECT_EQ(items.GetSubSubItem(0, 0, 0), QStringLiteral("A"));
    EXPECT_EQ(items.GetSubItem(0, 2), QStringLiteral("2"));
}

} // namespace
