/*
 * Checks the way between the document and the set-up values that the dialogs edit. A typical test
 * takes a fill with SetupValuesFromDocument, changes it as a user would, hands it back through
 * ApplyTableSetup or ConfirmSetup and looks at the document. The rows of a fill carry the index
 * they had in the document, and by it cells, filters, positions and group members are carried over
 * to their new place. Parts left unset are those no dialog gave back. A fill is good only for the
 * document it was taken from: after an apply the rows must be renumbered or filled anew.
 */
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"
#include "document/Language.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using namespace orvview;

// An item is a record of nested comma texts. Added to an empty list it becomes record 0, and the
// caption is the innermost first part of its first field.
QString ItemCaption(const QString& item)
{
    TCommaText record = TCommaText::Create();
    record.Add(item);
    return record.GetSubSubItem(0, 0, 0);
}

// `item` with field `field` replaced.
QString WithField(const QString& item, int field, const QString& text)
{
    // The item is wrapped in a list of one record, so the comma text class does the quoting and
    // the other fields come back as they were.
    TCommaText record = TCommaText::Create();
    record.Add(item);
    record.SetSubItem(0, field, text);
    return record.GetItem(0);
}

// Changes the innermost first part alone, so whatever else the first field holds is kept, which
// replacing the whole field would not do.
QString WithCaption(const QString& item, const QString& caption)
{
    TCommaText record = TCommaText::Create();
    record.Add(item);
    record.SetSubSubItem(0, 0, 0, caption);
    return record.GetItem(0);
}

// Keeps one window for a whole test but can rebuild the document at will, so a table of cases can
// start each case afresh. The helpers look columns up by role and therefore still work after a
// set-up has moved them.
class SetupMediatorTest : public ::testing::Test
{
protected:
    TTestViews Views;
    // Tasks on "Position 1", "Position 2", "Position 3" and "*"; absences on
    // "Position 2" and "Position 1".
    std::vector<TEntryData*> Tasks;
    // The order is not that of the resources: the first absence is on the second resource, the
    // second on the first.
    std::vector<TEntryData*> Absences;

    // The window is shown and exposed once; the document is built separately because many tests
    // repeat that part.
    void SetUp() override
    {
        Views.resize(700, 400);
        Views.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Views, orvtest::HangCeiling));
        BuildDocument();
    }

    // May be called several times in a test. The entry pointers are dropped and collected anew, so
    // pointers a test copied from an earlier document must not be used afterwards.
    void BuildDocument()
    {
        Views.ActionNewExecute(nullptr);
        Tasks.clear();
        Absences.clear();
        for (int i = 0; i < 4; ++i) {
            // Task i starts on 2 March plus i days, is i + 1 days long and sits on position i
            // modulo 3. The four tasks thus begin on positions 1, 2, 3 and 1; the last is moved to
            // "*" below.
            TEntryData* entry =
                Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 2 + i), 480 * (i + 1), i % 3);
            Views.SetRoleCellText(entry, TColumnRole::TextCenterMiddle, QStringLiteral("note %1").arg(i));
            // The state index also runs 0, 1, 2, 0, so the first task has "State 1" and the second
            // "State 2".
            Views.SetRolePulldownItem(entry, TColumnRole::Color, i % 3);
            Tasks.push_back(entry);
        }
        Views.SetRoleCellText(Tasks[3], TColumnRole::Position, QStringLiteral("*"));
        for (int p : {1, 0})
            Absences.push_back(Views.AddEntry(Views.NextEntryId(), tbExclude, eoQuiet, Day(2026, 3, 9), 480, p));
        Views.ClearResourceGroups();
        // Group "G" holds the first two resources, by their item texts and not by index.
        Views.AddResourceGroup(QStringLiteral("G"), Members({0, 1}));
        Views.TabControl1Change(nullptr);
        // Has to stay at the end: the building steps must neither count as undo steps nor leave
        // the document marked as modified, since tests check both.
        Views.UndoRedo().Clear();
        Views.SetModified(false);
    }

    QStringList Items() const
    {
        // Returns a fresh copy of the list, so calling it after an apply gives the items as they
        // are then.
        return Views.GetColumnItems(tbTable, Views.ColumnOfRole(tbTable, TColumnRole::Position)).ToStringList();
    }
    QString Members(const std::vector<int>& indexes) const
    {
        // Builds the member text the way a group stores it, from the current items, so it can be
        // compared directly with a stored group.
        TCommaText text = TCommaText::Create();
        for (int i : indexes)
            text.Add(Items()[i]);
        return text.GetCommaText();
    }
    QString Position(const TEntryData* entry) const
    {
        // The text is read through the role and names the row too: "Position 1 (2)" is the third
        // row of the first resource.
        return Views.GetRoleCellText(entry, TColumnRole::Position);
    }
    QStringList Reasons() const
    {
        // These are the stored entries, quotes included, and not the plain lines that a dialog
        // shows.
        return Views.GetColumnItems(tbExclude, Views.ColumnOfRole(tbExclude, TColumnRole::Color)).ToStringList();
    }
    // Everything the document saves and an undo step restores, as text.
    std::string DocumentState()
    {
        TMemIniFile ini;
        Views.WriteUndoSnapshot(ini);
        // Holidays are written by a call of their own, after the snapshot. Without it a change to
        // the holidays would not show in a comparison.
        Views.WriteHolidays(ini);
        TStringList lines;
        ini.GetStrings(lines);
        return lines.ToStringList().join(QLatin1Char('\n')).toStdString();
    }
    // Gives resource `index` more rows, as the overlap solver adds them.
    void SetRows(int index, int rows)
    {
        // A resource starts with one row, so the count begins at 1 and `rows` less one are added;
        // 3 adds two, 1 adds none. Rows cannot be taken away here.
        for (int row = 1; row < rows; ++row)
            ASSERT_TRUE(Views.AddRowToResource(index, true));
    }
    TEntryData* AddTask(int positionIndex)
    {
        // The index counts rows, not resources. When the first resource has three rows, index 1 is
        // "Position 1 (1)" and index 2 is "Position 1 (2)".
        return Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 2), 480, positionIndex);
    }
    // Only the part a dialog gave back.
    static TSetupValues Only(const TColumnSetup& columns)
    {
        // The other parts stay empty optionals and so count as not given back.
        TSetupValues values;
        values.Columns = columns;
        return values;
    }
    static TSetupValues Only(const TResourceSetup& resources)
    {
        // As above for the resources, which also carry the time unit.
        TSetupValues values;
        values.Resources = resources;
        return values;
    }
};

// Sets up a case for each part first, then takes a single fill and compares it part by part.
TEST_F(SetupMediatorTest, TheFillShowsTheDocumentInEveryPart)
{
    // The first resource gets a second row, yet it must still appear once: three names and three
    // resource rows are expected below.
    SetRows(0, 2);
    Views.SetDefaultHolidayReason(TranslateText(QStringLiteral("Sick")));
    Views.SetDefaultCalcWorkdays(1);
    Views.ClearHolidays();
    Views.AddHoliday(QStringLiteral("Neujahr"), 1, 1, false, true);
    Views.AddHoliday(QStringLiteral("Ostermontag"), 1, 0, true, false);
    Views.AddResourceGroup(QStringLiteral("Empty"), QString());
    Views.SetMinUnit(1);

    const TSetupValues values = Views.SetupValuesFromDocument();
    // Fatal, because each part is dereferenced below and an empty optional must not be.
    ASSERT_TRUE(values.Absence && values.Groups && values.Holidays && values.Columns && values.Resources);

    EXPECT_EQ(values.Absence->Lines,
              QStringList({QStringLiteral("Holiday"), QStringLiteral("Sick"), QStringLiteral("Other")}));
    EXPECT_EQ(values.Absence->DefaultReason, QStringLiteral("Sick"));
    EXPECT_TRUE(values.Absence->CalcWorkdays);

    EXPECT_EQ(values.Groups->ResourceNames,
              QStringList({QStringLiteral("Position 1"), QStringLiteral("Position 2"), QStringLiteral("Position 3")}));
    // The overall tab comes first and has each resource checked; the groups follow in their order.
    // A group without members still gets its page, with nothing checked.
    ASSERT_EQ(values.Groups->Pages.size(), 3u);
    EXPECT_EQ(values.Groups->Pages[0].Caption, Views.TabControl1()->tabText(0));
    EXPECT_EQ(values.Groups->Pages[0].Checked, std::vector<bool>({true, true, true}));
    EXPECT_EQ(values.Groups->Pages[1].Caption, QStringLiteral("G"));
    EXPECT_EQ(values.Groups->Pages[1].Checked, std::vector<bool>({true, true, false}));
    EXPECT_EQ(values.Groups->Pages[2].Caption, QStringLiteral("Empty"));
    EXPECT_EQ(values.Groups->Pages[2].Checked, std::vector<bool>({false, false, false}));

    ASSERT_EQ(values.Holidays->Holidays.size(), 2u);
    // The two flags come out in the other order than AddHoliday took them: false, true went in and
    // true, false is expected here.
    EXPECT_EQ(values.Holidays->Holidays[0], (THolidayData{QStringLiteral("Neujahr"), 1, 1, true, false}));
    EXPECT_EQ(values.Holidays->Holidays[1], (THolidayData{QStringLiteral("Ostermontag"), 1, 0, false, true}));

    const TColumnSetup& columns = *values.Columns;
    ASSERT_EQ(columns.Rows.size(), 6u);
    const QStringList names{QStringLiteral("Position"), QStringLiteral("Start"), QStringLiteral("End"),
                            QStringLiteral("Length"),   QStringLiteral("State"), QStringLiteral("Comment")};
    const QStringList types{QStringLiteral("Pulldown"), QStringLiteral("Date"),     QStringLiteral("Date"),
                            QStringLiteral("Number"),   QStringLiteral("Pulldown"), QStringLiteral("Text")};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(columns.Rows[i].Name, names[i]);
        EXPECT_EQ(columns.Rows[i].TypeName, types[i]);
        // The items travel as raw comma text, so nothing of a record is lost on the way through
        // the dialog.
        EXPECT_EQ(columns.Rows[i].Items, Views.GetColumnItems(tbTable, i).CommaText());
        // In a fresh fill the former index is simply the row's own place. It is what later ties a
        // moved row to its old cells.
        EXPECT_EQ(columns.Rows[i].FormerIndex, i);
    }
    EXPECT_EQ(TCommaText::CreateFromCommaText(columns.Rows[4].Items).GetSubSubItem(1, 0, 0), QStringLiteral("State 2"));
    // Labels are indexed by role and hold the caption of the column that plays it.
    EXPECT_EQ(columns.Labels[int(TColumnRole::Position)].Caption, QStringLiteral("Position"));
    EXPECT_EQ(columns.Labels[int(TColumnRole::Position)].Type, TColumnType::Pulldown);
    EXPECT_EQ(columns.Labels[int(TColumnRole::Length)].Caption, QStringLiteral("Length"));
    EXPECT_EQ(columns.Labels[int(TColumnRole::Length)].Type, TColumnType::Number);
    EXPECT_EQ(columns.Labels[int(TColumnRole::Color)].Caption, QStringLiteral("State"));
    EXPECT_EQ(columns.Labels[int(TColumnRole::TextCenterMiddle)].Caption, QStringLiteral("Comment"));
    // A role that no column plays has an empty caption.
    EXPECT_EQ(columns.Labels[int(TColumnRole::Termin)].Caption, QString());
    EXPECT_EQ(columns.Labels[int(TColumnRole::TextLeftTop)].Caption, QString());

    EXPECT_EQ(values.Resources->MinUnit, 1);
    ASSERT_EQ(values.Resources->Rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Item i is compared as a whole record, not just its caption.
        EXPECT_EQ(values.Resources->Rows[i].ItemText, Items()[i]);
        EXPECT_EQ(values.Resources->Rows[i].FormerIndex, i);
    }
}

TEST_F(SetupMediatorTest, ColumnsCarryTheirCellsAndRolesFollowNames)
{
    struct Case
    {
        const char* Name;
        // Edit changes the fill as a dialog would. Check runs after the apply and gets the cells
        // of the first task and the number of columns.
        std::function<void(TColumnSetup&)> Edit;
        std::function<void(const QStringList& cells0, int count)> Check;
    };
    // Asks at the time of the call, so inside a check it gives the column after the set-up.
    const auto role = [this](TColumnRole r) { return Views.ColumnOfRole(tbTable, r); };
    const Case cases[] = {
        {"two columns swapped",
         [](TColumnSetup& c) { std::swap(c.Rows[4], c.Rows[5]); },
         [&](const QStringList& cells, int count) {
             EXPECT_EQ(count, 6);
             // The comment was in column 5 and the state in column 4. Cells, captions, types,
             // items and roles must have changed places together.
             EXPECT_EQ(cells[4], QStringLiteral("note 0"));
             EXPECT_EQ(cells[5], QStringLiteral("State 1"));
             EXPECT_EQ(Views.GetColumnCaption(tbTable, 4), QStringLiteral("Comment"));
             EXPECT_EQ(Views.GetColumnType(tbTable, 5), TColumnType::Pulldown);
             EXPECT_EQ(Views.GetColumnItems(tbTable, 5).Count(), 3);
             EXPECT_EQ(role(TColumnRole::Color), 5);
             EXPECT_EQ(role(TColumnRole::TextCenterMiddle), 4);
         }},
        {"a column deleted",
         [](TColumnSetup& c) { c.Rows.erase(c.Rows.begin() + 5); },
         [&](const QStringList& cells, int count) {
             EXPECT_EQ(count, 5);
             EXPECT_EQ(cells.size(), 5);
             EXPECT_FALSE(cells.contains(QStringLiteral("note 0")));
             // With its column gone the role is played by none, which is reported as -1.
             EXPECT_EQ(role(TColumnRole::TextCenterMiddle), -1);
             EXPECT_EQ(role(TColumnRole::Color), 4);
         }},
        {"a column added",
         [](TColumnSetup& c) {
             // A former index of -1 marks a new column, so its cells start out empty. Inserted at
             // 2, it leaves the start at 1 and moves the end from 2 to 3 and the comment from 5 to
             // 6.
             c.Rows.insert(c.Rows.begin() + 2, TSetupColumnRow{QStringLiteral("Note"), QStringLiteral("Text"), {}, -1});
         },
         [&](const QStringList& cells, int count) {
             EXPECT_EQ(count, 7);
             EXPECT_EQ(Views.GetColumnCaption(tbTable, 2), QStringLiteral("Note"));
             for (const TEntryData* task : Tasks)
                 EXPECT_EQ(task->Cells()[2], QString());
             EXPECT_EQ(cells[6], QStringLiteral("note 0"));
             EXPECT_EQ(role(TColumnRole::Start), 1);
             EXPECT_EQ(role(TColumnRole::End), 3);
             EXPECT_EQ(role(TColumnRole::TextCenterMiddle), 6);
         }},
        {"the colour column renamed",
         [](TColumnSetup& c) {
             c.Rows[4].Name = QStringLiteral("Phase");
             // A role is tied to its column by caption, so the label has to be renamed together
             // with the row for the role to stay on column 4.
             c.Labels[int(TColumnRole::Color)].Caption = QStringLiteral("Phase");
         },
         [&](const QStringList& cells, int count) {
             EXPECT_EQ(count, 6);
             EXPECT_EQ(Views.GetColumnCaption(tbTable, 4), QStringLiteral("Phase"));
             EXPECT_EQ(cells[4], QStringLiteral("State 1"));
             EXPECT_EQ(role(TColumnRole::Color), 4);
         }},
        {"a former index taken twice, and one that names no column",
         [](TColumnSetup& c) {
             // Rows 4 and 5 now both claim the old column 4. The first one gets the cells, the
             // later one stays empty, and so does the row whose index 99 names no column.
             c.Rows[5].FormerIndex = 4;
             c.Rows.push_back({QStringLiteral("Extra"), QStringLiteral("Text"), {}, 99});
         },
         [&](const QStringList& cells, int count) {
             EXPECT_EQ(count, 7);
             ASSERT_EQ(cells.size(), 7);
             EXPECT_EQ(cells[4], QStringLiteral("State 1"));
             EXPECT_EQ(cells[5], QString());
             EXPECT_EQ(cells[6], QString());
             EXPECT_EQ(Views.GetColumnCaption(tbTable, 6), QStringLiteral("Extra"));
             // The role follows the name: the row is still called "Comment" although its cells did
             // not come along.
             EXPECT_EQ(role(TColumnRole::TextCenterMiddle), 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildDocument();
        // Read from the new document before the apply. Dates must come through a change of columns
        // untouched, wherever their columns end up.
        const QString start = Views.GetRoleCellText(Tasks[0], TColumnRole::Start);
        const QString end = Views.GetRoleCellText(Tasks[0], TColumnRole::End);
        TColumnSetup columns = *Views.SetupValuesFromDocument().Columns;
        c.Edit(columns);
        Views.ApplyTableSetup(Only(columns));
        c.Check(Tasks[0]->Cells(), Views.GetColumnCount(tbTable));
        EXPECT_EQ(Views.GetRoleCellText(Tasks[0], TColumnRole::Start), start);
        EXPECT_EQ(Views.GetRoleCellText(Tasks[0], TColumnRole::End), end);
        EXPECT_EQ(Position(Tasks[1]), QStringLiteral("Position 2"));
        EXPECT_TRUE(Views.Modified());
    }
}

TEST_F(SetupMediatorTest, AFilterStaysWithItsColumn)
{
    // A text filter on the comment column that "note 1" passes and "note 0" does not.
    TFilterParams filter;
    filter.Kind = fkText;
    filter.Mode = fmTextMatch;
    filter.Value1 = QStringLiteral("note 1");
    Views.SetColumnFilter(tbTable, 5, filter);
    ASSERT_TRUE(Views.IsEntryHidden(Tasks[0]));
    ASSERT_FALSE(Views.IsEntryHidden(Tasks[1]));

    TColumnSetup columns = *Views.SetupValuesFromDocument().Columns;
    // The swap takes the comment from 5 to 4, and the new column in front moves it to 5 again. The
    // state ends up at 6 and must not have picked up the filter.
    std::swap(columns.Rows[4], columns.Rows[5]);
    columns.Rows.insert(columns.Rows.begin(), TSetupColumnRow{QStringLiteral("Note"), QStringLiteral("Text"), {}, -1});
    Views.ApplyTableSetup(Only(columns));
    EXPECT_EQ(Views.HeaderDataOfColumn(tbTable, 5)->FilterParams.Value1, QStringLiteral("note 1"));
    EXPECT_EQ(Views.HeaderDataOfColumn(tbTable, 6)->FilterParams.Kind, fkNone);
    EXPECT_EQ(Views.HeaderDataOfColumn(tbTable, 0)->FilterParams.Kind, fkNone);
    EXPECT_TRUE(Views.IsEntryHidden(Tasks[0]));
    EXPECT_FALSE(Views.IsEntryHidden(Tasks[1]));
}

TEST_F(SetupMediatorTest, PositionsAndGroupMembersFollowTheirResources)
{
    struct Case
    {
        const char* Name;
        // Prepare works on the new document before the fill is taken, so rows and tasks added
        // there are part of it.
        std::function<void()> Prepare;
        std::function<void(TResourceSetup&)> Edit;
        std::function<void()> Check;
    };
    // Filled by some of the Prepare steps and read in their checks. The entries belong to the
    // document of the current case, so the loop empties it before the next.
    std::vector<TEntryData*> extra;
    // Index 1 is group "G", as 0 is the overall view. The members are read after the apply and
    // compared with whole item texts.
    const auto members = [this] { return TCommaText::CreateFromCommaText(Views.PositionGroups()[1]).List().ToStringList(); };
    const Case cases[] = {
        {"a resource deleted", [] {},
         [](TResourceSetup& r) { r.Rows.erase(r.Rows.begin() + 1); },
         [&] {
             EXPECT_EQ(Position(Tasks[0]), QStringLiteral("Position 1"));
             // Entries on the deleted resource lose their position, tasks and absences alike. "*"
             // names no resource and stays, and the group drops the member that is gone.
             EXPECT_EQ(Position(Tasks[1]), QString());
             EXPECT_EQ(Position(Tasks[2]), QStringLiteral("Position 3"));
             EXPECT_EQ(Position(Tasks[3]), QStringLiteral("*"));
             EXPECT_EQ(Position(Absences[0]), QString());
             EXPECT_EQ(Position(Absences[1]), QStringLiteral("Position 1"));
             EXPECT_EQ(members(), QStringList({Items()[0]}));
         }},
        {"three rows reduced to one",
         [&] {
             // Index 1 and 2 now stand for the added rows of the first resource, so the two extra
             // tasks land on "(1)" and "(2)".
             SetRows(0, 3);
             extra = {AddTask(1), AddTask(2)};
             EXPECT_EQ(Position(extra[0]), QStringLiteral("Position 1 (1)"));
             EXPECT_EQ(Position(extra[1]), QStringLiteral("Position 1 (2)"));
         },
         [](TResourceSetup& r) { r.Rows[0].ItemText = WithField(r.Rows[0].ItemText, 2, QStringLiteral("1")); },
         [&] {
             // Field 2 of an item is its number of rows. Tasks on rows that no longer exist fall
             // back to the resource itself and do not slide on to the next one.
             EXPECT_EQ(Position(extra[0]), QStringLiteral("Position 1"));
             EXPECT_EQ(Position(extra[1]), QStringLiteral("Position 1"));
             EXPECT_EQ(Position(Tasks[0]), QStringLiteral("Position 1"));
             EXPECT_EQ(Position(Tasks[1]), QStringLiteral("Position 2"));
         }},
        {"resources moved in the list",
         [&] {
             // With two rows on the third resource, index 3 is its second row.
             SetRows(2, 2);
             extra = {AddTask(3)};
             EXPECT_EQ(Position(extra[0]), QStringLiteral("Position 3 (1)"));
         },
         [](TResourceSetup& r) { std::reverse(r.Rows.begin(), r.Rows.end()); },
         [&] {
             // The list now runs 3, 2, 1, but each entry keeps its resource and its row. The
             // group's members, formerly items 0 and 1, are now items 2 and 1, in the group's own
             // order.
             EXPECT_EQ(ItemCaption(Items()[0]), QStringLiteral("Position 3"));
             EXPECT_EQ(Position(Tasks[0]), QStringLiteral("Position 1"));
             EXPECT_EQ(Position(Tasks[2]), QStringLiteral("Position 3"));
             EXPECT_EQ(Position(extra[0]), QStringLiteral("Position 3 (1)"));
             EXPECT_EQ(Position(Absences[0]), QStringLiteral("Position 2"));
             EXPECT_EQ(members(), QStringList({Items()[2], Items()[1]}));
         }},
        {"a resource renamed", [] {},
         [](TResourceSetup& r) { r.Rows[0].ItemText = WithCaption(r.Rows[0].ItemText, QStringLiteral("Press 1")); },
         [&] {
             EXPECT_EQ(Position(Tasks[0]), QStringLiteral("Press 1"));
             EXPECT_EQ(Position(Absences[1]), QStringLiteral("Press 1"));
             // A group stores item texts, so a renamed resource stays a member only if its text in
             // the group is rewritten too.
             EXPECT_EQ(members(), QStringList({Items()[0], Items()[1]}));
         }},
        {"working times changed", [] {},
         [](TResourceSetup& r) {
             TWeekWorkTimes week = DefaultWorkTimes();
             // Copies one day's working times to the last day of the week, so the record changes
             // while its caption stays the same. The group has to follow that change as well.
             week[6] = week[1];
             r.Rows[0].ItemText = WithField(r.Rows[0].ItemText, 1, StoreWorkTimes(week));
         },
         [&] {
             EXPECT_TRUE(ParseWorkTimes(TCommaText::CreateFromCommaText(Items()[0]).GetItem(1))[6].Enabled);
             EXPECT_EQ(members(), QStringList({Items()[0], Items()[1]}));
             EXPECT_EQ(Views.SetupValuesFromDocument().Groups->Pages[1].Checked, std::vector<bool>({true, true, false}));
             EXPECT_EQ(Position(Tasks[0]), QStringLiteral("Position 1"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildDocument();
        extra.clear();
        c.Prepare();
        // The fill is taken after Prepare and before Edit; the former indexes have to match the
        // document that the apply then works on.
        TResourceSetup resources = *Views.SetupValuesFromDocument().Resources;
        c.Edit(resources);
        Views.ApplyTableSetup(Only(resources));
        c.Check();
    }
}

// Days become hours at 8 a day, so 2 gives 16. Back to days, halves go to the even number: 12 / 8
// = 1.5 gives 2, 20 / 8 = 2.5 gives 2 and 28 / 8 = 3.5 gives 4. Texts that are not numbers, and
// empty ones, are left alone.
TEST_F(SetupMediatorTest, SwitchingTheTimeUnitConvertsTaskLengths)
{
    struct Case
    {
        bool FromHours;
        const char* Before;
        const char* After;
    } cases[] = {
        {false, "2", "16"}, {true, "12", "2"}, {true, "20", "2"},  {true, "28", "4"},
        {false, "", ""},    {false, "abc", "abc"}, {true, "x1", "x1"}, {true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Before) + (c.FromHours ? " hours" : " days"));
        BuildDocument();
        // The unit has to be set before the length is written, so that the text counts in the unit
        // converted from.
        Views.SetMinUnit(c.FromHours ? 1 : 0);
        Views.SetRoleCellText(Tasks[0], TColumnRole::Length, QString::fromLatin1(c.Before));
        // Absences are not converted: their length must read the same after the switch.
        const QString absence = Views.GetRoleCellText(Absences[0], TColumnRole::Length);
        TResourceSetup resources = *Views.SetupValuesFromDocument().Resources;
        resources.MinUnit = c.FromHours ? 0 : 1;
        Views.ApplyTableSetup(Only(resources));
        EXPECT_EQ(Views.HoursMode(), !c.FromHours);
        EXPECT_EQ(Views.GetRoleCellText(Tasks[0], TColumnRole::Length), QString::fromLatin1(c.After));
        EXPECT_EQ(Views.GetRoleCellText(Absences[0], TColumnRole::Length), absence);
    }
}

TEST_F(SetupMediatorTest, AbsenceReasonsComeBackAsTheLinesTheyWere)
{
    const size_t colorsBefore = Views.ColorsAbsent().size();
    // Ensures that the apply has to lengthen the colour list; with five colours already there, the
    // size checked below would prove nothing.
    ASSERT_LT(colorsBefore, 5u);
    TAbsenceSetup absence = *Views.SetupValuesFromDocument().Absence;
    // One of the five lines is empty. It must not become a reason.
    absence.Lines = {QStringLiteral("Holiday"), QStringLiteral("Sick"), QString(), QStringLiteral("Other"),
                     QStringLiteral("Training")};
    absence.DefaultReason = QStringLiteral("Training");
    absence.CalcWorkdays = true;
    TSetupValues values;
    values.Absence = absence;
    Views.ApplyTableSetup(values);

    // The reasons are stored in quotes, and the empty line is gone.
    EXPECT_EQ(Reasons(), QStringList({QStringLiteral("\"Holiday\""), QStringLiteral("\"Sick\""),
                                      QStringLiteral("\"Other\""), QStringLiteral("\"Training\"")}));
    // Five colours for the five lines handed over, although four reasons were kept.
    EXPECT_EQ(Views.ColorsAbsent().size(), 5u);
    EXPECT_EQ(Views.DefaultHolidayReason(), QStringLiteral("Training"));
    EXPECT_EQ(Views.DefaultCalcWorkdays(), 1);
    EXPECT_EQ(Views.SetupValuesFromDocument().Absence->Lines,
              QStringList({QStringLiteral("Holiday"), QStringLiteral("Sick"), QStringLiteral("Other"),
                           QStringLiteral("Training")}));

    // Lines that quotes, commas or blanks would split come back whole.
    const QStringList awkward{QStringLiteral("Say \"hi\""), QStringLiteral("a, b"), QStringLiteral("two words"),
                              QStringLiteral("\"quoted\""), QStringLiteral(" leading"), QStringLiteral("x,\"y")};
    absence.Lines = awkward;
    values.Absence = absence;
    Views.ApplyTableSetup(values);
    EXPECT_EQ(Views.SetupValuesFromDocument().Absence->Lines, awkward);
}

TEST_F(SetupMediatorTest, ConfirmingHolidaysRecomputesTaskEnds)
{
    // Takes away the holidays a new document may bring, so the dates below depend on the weekend,
    // the absence and the one holiday added.
    Views.ClearHolidays();
    // From Monday 2 March 2026, five working days: to Friday 6 March.
    Views.SetRoleCellText(Tasks[0], TColumnRole::Length, QStringLiteral("5"));
    Views.UndoRedo().Clear();
    ASSERT_EQ(Views.EntryEndDate(Tasks[0]), Day(2026, 3, 6));
    THolidaySetup holidays = *Views.SetupValuesFromDocument().Holidays;
    // The numbers are day and month: 4 March.
    holidays.Holidays.push_back({QStringLiteral("Midweek"), 4, 3, true, false});
    TSetupValues values;
    values.Holidays = holidays;
    Views.ConfirmSetup(values);
    ASSERT_EQ(Views.Holidays().size(), 1u);
    // Wednesday 4 is free now, and the resource is absent on Monday 9: the
    // task ends on Tuesday 10.
    EXPECT_EQ(Views.EntryEndDate(Tasks[0]), Day(2026, 3, 10));
    EXPECT_EQ(Views.GetRoleCellText(Tasks[0], TColumnRole::End), Views.DateTimeToCellText(Day(2026, 3, 10)));
}

TEST_F(SetupMediatorTest, OneUndoRestoresTheWholeStateBeforeTheSetup)
{
    // Taken before the fill, with the undo list empty since the document was built.
    const std::string before = DocumentState();
    const size_t holidaysBefore = Views.Holidays().size();
    const QStringList tabsBefore{Views.TabControl1()->tabText(0), Views.TabControl1()->tabText(1)};
    TSetupValues values = Views.SetupValuesFromDocument();
    std::swap(values.Columns->Rows[4], values.Columns->Rows[5]);
    values.Resources->Rows.erase(values.Resources->Rows.begin() + 1);
    values.Resources->MinUnit = 1;
    values.Groups->Pages[1].Caption = QStringLiteral("Renamed");
    // The flags refer to the three resources of the fill, although one of them is deleted in the
    // same set-up.
    values.Groups->Pages.push_back({QStringLiteral("New"), {false, false, true}});
    values.Holidays->Holidays.push_back({QStringLiteral("Midweek"), 4, 3, true, false});
    values.Absence->Lines.append(QStringLiteral("Training"));
    values.Absence->DefaultReason = QStringLiteral("Training");
    Views.ConfirmSetup(values);
    // Without a real change, the comparison after the undo would hold trivially.
    ASSERT_NE(DocumentState(), before);
    // The whole set-up is one step, though it touches columns, resources, groups, holidays and
    // absences together.
    ASSERT_EQ(Views.UndoRedo().UndoList().size(), 1u);
    EXPECT_EQ(Views.TabControl1()->count(), 3);

    Views.UndoRedo().Undo();
    // Equal text means that all parts written out are restored. The tabs and the time unit are
    // checked below as well, as they must follow the document.
    EXPECT_EQ(DocumentState(), before);
    EXPECT_FALSE(Views.UndoRedo().CanUndo());
    ASSERT_EQ(Views.TabControl1()->count(), 2);
    EXPECT_EQ(QStringList({Views.TabControl1()->tabText(0), Views.TabControl1()->tabText(1)}), tabsBefore);
    EXPECT_FALSE(Views.HoursMode());

    // And Redo brings the set-up back.
    Views.UndoRedo().Redo();
    EXPECT_TRUE(Views.HoursMode());
    EXPECT_EQ(Views.Holidays().size(), holidaysBefore + 1);
}

TEST_F(SetupMediatorTest, ApplyingTheFillAgainChangesNothing)
{
    // A document with what a remap could disturb: a two-row resource, a
    // resource in a group, "*", and reasons with quotes and blanks.
    SetRows(1, 2);
    // The second resource has two rows, so index 2 is its added row, "Position 2 (1)".
    AddTask(2);
    // Comes before the state is taken, so that a date range still waiting to be computed cannot
    // pass for a change made by the apply.
    Views.RecomputeDateRange();
    const std::string original = DocumentState();
    Views.ApplyTableSetup(Views.SetupValuesFromDocument());
    EXPECT_EQ(DocumentState(), original);

    TAbsenceSetup absence = *Views.SetupValuesFromDocument().Absence;
    absence.Lines = {QStringLiteral("Say \"hi\""), QStringLiteral("two words"), QStringLiteral("Sick")};
    TSetupValues first;
    first.Absence = absence;
    Views.ApplyTableSetup(first);

    // A new fill, since the reasons have just changed; it is then altered in columns and resources
    // at once.
    TSetupValues values = Views.SetupValuesFromDocument();
    std::swap(values.Columns->Rows[4], values.Columns->Rows[5]);
    values.Resources->Rows.erase(values.Resources->Rows.begin());
    std::reverse(values.Resources->Rows.begin(), values.Resources->Rows.end());
    Views.ApplyTableSetup(values);
    const std::string applied = DocumentState();

    // What the window does after an apply from a nested dialog: the rows
    // keep what they show, numbered in the order they now have.
    for (size_t i = 0; i < values.Columns->Rows.size(); ++i)
        values.Columns->Rows[i].FormerIndex = int(i);
    // The two remaining resource rows still carry the former indexes 2 and 1, while the document
    // now holds them as 0 and 1. Applied again without renumbering, they would be matched with the
    // wrong resources.
    for (size_t i = 0; i < values.Resources->Rows.size(); ++i)
        values.Resources->Rows[i].FormerIndex = int(i);
    Views.ApplyTableSetup(values);
    EXPECT_EQ(DocumentState(), applied);

    Views.ApplyTableSetup(Views.SetupValuesFromDocument());
    EXPECT_EQ(DocumentState(), applied);
    // Cleared to show that even an apply without any difference marks the document as modified.
    Views.SetModified(false);
    Views.ApplyTableSetup(Views.SetupValuesFromDocument());
    EXPECT_EQ(DocumentState(), applied);
    EXPECT_TRUE(Views.Modified());
}

TEST_F(SetupMediatorTest, ResourcesChangedInANestedApplyStayWhenTheTableDialogConfirms)
{
    // The table dialog is filled; from it the resource dialog renames and
    // moves resources and is confirmed.
    TSetupValues nested = Views.SetupValuesFromDocument();
    // Columns and resources stay, the parts the two dialogs share here.
    nested.Absence.reset();
    nested.Groups.reset();
    nested.Holidays.reset();
    std::swap(nested.Resources->Rows[0], nested.Resources->Rows[1]);
    // After the swap row 1 is the former first resource, and that is the one renamed.
    nested.Resources->Rows[1].ItemText = WithCaption(nested.Resources->Rows[1].ItemText, QStringLiteral("Press 1"));
    Views.ConfirmSetup(nested);
    ASSERT_EQ(Position(Tasks[0]), QStringLiteral("Press 1"));
    ASSERT_EQ(Position(Tasks[1]), QStringLiteral("Position 2"));

    // The table dialog is confirmed next: its rows still hold the resource
    // list of the fill; the resource rows are numbered in their new order.
    TSetupValues table = nested;
    // The first confirmation has already moved the resources. With the old indexes the second one
    // would swap them back.
    for (size_t i = 0; i < table.Resources->Rows.size(); ++i)
        table.Resources->Rows[i].FormerIndex = int(i);
    // Moves the position column itself to place 5. Its row still carries the resource list from
    // before the renaming, and that list must not win over the resource rows.
    std::swap(table.Columns->Rows[0], table.Columns->Rows[5]);
    Views.ConfirmSetup(table);
    EXPECT_EQ(Views.ColumnOfRole(tbTable, TColumnRole::Position), 5);
    EXPECT_EQ(Position(Tasks[0]), QStringLiteral("Press 1"));
    EXPECT_EQ(Position(Tasks[1]), QStringLiteral("Position 2"));
    EXPECT_EQ(Position(Tasks[2]), QStringLiteral("Position 3"));
    EXPECT_EQ(Position(Absences[1]), QStringLiteral("Press 1"));
    // The order and the name from the nested dialog are still there after the second confirmation.
    EXPECT_EQ(ItemCaption(Items()[0]), QStringLiteral("Position 2"));
    EXPECT_EQ(ItemCaption(Items()[1]), QStringLiteral("Press 1"));
}

TEST_F(SetupMediatorTest, GroupMembersAreWholeItemTextsComparedExactly)
{
    // Two resources whose records differ only in case: the group holds one.
    TStringList& items = Views.GetColumnItems(tbTable, Views.ColumnOfRole(tbTable, TColumnRole::Position));
    // The list is a reference into the document, so this changes it directly: the second resource
    // becomes a copy of the first with its caption in capitals.
    items.SetStrings(1, WithCaption(items[0], QStringLiteral("POSITION 1")));
    Views.ClearResourceGroups();
    Views.AddResourceGroup(QStringLiteral("G"), Members({1}));
    const TGroupSetup groups = *Views.SetupValuesFromDocument().Groups;
    ASSERT_EQ(groups.Pages.size(), 2u);
    // A comparison that ignored case would check the first resource too.
    EXPECT_EQ(groups.Pages[1].Checked, std::vector<bool>({false, true, false}));
}

TEST_F(SetupMediatorTest, GroupPagesBecomeTheGroups)
{
    TGroupSetup groups = *Views.SetupValuesFromDocument().Groups;
    ASSERT_EQ(groups.Pages.size(), 2u);
    // Replaces the members of "G": from the first two resources to the third alone.
    groups.Pages[1].Checked = {false, false, true};
    groups.Pages.push_back({QStringLiteral("Nobody"), {false, false, false}});
    // Has fewer flags than there are resources; the missing ones count as unchecked.
    groups.Pages.push_back({QStringLiteral("Short"), {true}});
    TSetupValues values;
    values.Groups = groups;
    Views.ApplyTableSetup(values);
    // The first name is compared with itself, so the test does not depend on how the overall view
    // is called.
    EXPECT_EQ(Views.GroupNames(), QStringList({Views.GroupNames()[0], QStringLiteral("G"), QStringLiteral("Nobody"),
                                               QStringLiteral("Short")}));
    EXPECT_EQ(Views.PositionGroups()[1], Members({2}));
    EXPECT_EQ(Views.PositionGroups()[2], QString());
    EXPECT_EQ(Views.PositionGroups()[3], Members({0}));
    EXPECT_EQ(Views.TabControl1()->count(), 4);
    EXPECT_EQ(Views.TabControl1()->tabText(2), QStringLiteral("Nobody"));
}

TEST_F(SetupMediatorTest, TheChartStaysWhereItWas)
{
    Views.RecomputeDateRange();
    Views.ScrollTimeChartToDate(Day(2026, 3, 3));
    const double origin = Views.ChartOrigin();
    const int firstRow = Views.FirstRow();
    ASSERT_EQ(origin, Day(2026, 3, 3));
    // A scroll under way when the set-up is confirmed goes no further.
    Views.SetScrollTarget(firstRow, Day(2026, 3, 10));
    ASSERT_NE(Views.ScrollTargetDate(), origin);
    TSetupValues values = Views.SetupValuesFromDocument();
    values.Resources->Rows.erase(values.Resources->Rows.begin());
    Views.ApplyTableSetup(values);
    // The target is now where the chart stood, 3 March and the same first row, and not 10 March,
    // even though a resource was deleted.
    EXPECT_EQ(Views.ScrollTargetDate(), origin);
    EXPECT_EQ(Views.ScrollTargetY(), firstRow);
    EXPECT_TRUE(Views.SliderTimer().isActive());
    // The busy state has to be over once the apply returns.
    EXPECT_FALSE(Views.IsBusy());
}

} // namespace
