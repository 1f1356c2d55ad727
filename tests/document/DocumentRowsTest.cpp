/*
 * Checks how a document turns its resources into chart rows. A resource record is expanded to one
 * position index per row it asks for, the selected group tab and the hiding options choose which
 * of these are shown, and the resulting row map gives the chart row of a position index, or -2 for
 * one that is not shown. Entries reach their rows through that map, so a test sets the positions
 * first, then the tab, then adds entries, and calls RebuildRowMap where the hiding options must
 * take effect. The later tests cover what depends on the shown rows: continuation rows, working
 * times and the day window.
 */
#include "DocumentTestSupport.h"

#include <gtest/gtest.h>

using namespace orvdoc;

namespace {

using TRows = std::vector<int32_t>;

// The fixture holds one document per test, so tests that loop over cases share it within the loop
// and must undo, or allow for, what the previous case left behind.
class DocumentRowsTest : public ::testing::Test
{
protected:
    TRecordingDocument Document;

    void SetUp() override
    {
        Document.InitDefaultTable(tbTable);
        Document.InitDefaultTable(tbExclude);
    }

    // Resources as given, the group of all of them shown.
    void UsePositions(const QStringList& records)
    {
        // Positions are replaced before the tab handler runs, since the handler is what makes the
        // document take up the new resources and the selected group.
        SetPositions(Document, records);
        Document.SetGroupTabIndex(0);
        Document.TabControl1Change(nullptr);
    }

    // Adds a group of these members (whole records) and shows it.
    void ShowGroup(const QStringList& members)
    {
        Document.AddResourceGroup(QStringLiteral("group"), MemberList(members));
        // Tab 0 is always in the list, so a new group sits at size - 1. Groups from earlier calls
        // stay, which is why the index is worked out from the list and not fixed.
        Document.SetGroupTabIndex(static_cast<int>(Document.PositionGroups().size()) - 1);
        Document.TabControl1Change(nullptr);
    }

    // With the first flag set, the items come one per row and not one per resource. Each item is
    // nested text whose caption is at 0, 0, so a caption with blanks comes back whole.
    QStringList ExpandedCaptions(bool all)
    {
        const TCommaText items = Document.GetPositionItems(true, all);
        QStringList captions;
        for (int i = 0; i < items.Count(); ++i)
            captions.append(items.GetSubSubItem(i, 0, 0));
        return captions;
    }
};

// ---------------------------------------------------------------- expansion

TEST_F(DocumentRowsTest, ResourcesExpandToOneRowPerRowCount)
{
    // rowPositions is indexed by position index and lists all positions of the same resource.
    // Press with 3 rows takes indexes 1 to 3, and each of the three yields {1, 2, 3}; Saw follows
    // at 4. A count that is no number, such as "x", is taken as one row.
    const struct
    {
        const char* name;
        QStringList records;
        QStringList captions;
        std::vector<TRows> rowPositions;
    } cases[] = {
        {"three rows",
         {PositionRecord("Lathe"), PositionRecord("Press", "3"), PositionRecord("Saw")},
         {"Lathe", "Press", "Press (1)", "Press (2)", "Saw"},
         {{0}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {4}}},
        {"no number is one row", {PositionRecord("A", "x"), PositionRecord("B")}, {"A", "B"}, {{0}, {1}}},
        // Building the rows advances by the count: 0 and below count as 1
        // (the loop would never end), and each resource keeps its own row.
        {"zero is one row",
         {PositionRecord("A", "0"), PositionRecord("B", "2")},
         {"A", "B", "B (1)"},
         {{0}, {1, 2}, {1, 2}}},
        {"negative is one row", {PositionRecord("A", "-4"), PositionRecord("B")}, {"A", "B"}, {{0}, {1}}},
        {"a caption with blanks", {PositionRecord("Big press", "2")}, {"Big press", "Big press (1)"}, {{0, 1}, {0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsePositions(c.records);
        EXPECT_EQ(ExpandedCaptions(true), c.captions);
        // The sizes must agree before the loop, as it asks for the rows of each index.
        ASSERT_EQ(Document.PositionRows().size(), c.rowPositions.size());
        for (size_t p = 0; p < c.rowPositions.size(); ++p)
            EXPECT_EQ(Document.RowPositionsOf(int32_t(p)), c.rowPositions[p]) << p;
        EXPECT_EQ(Document.GetShownPositionCount(), c.captions.size());
    }
}

TEST_F(DocumentRowsTest, RowCountsFromAFileAreBounded)
{
    // A hostile row count must not make a chart row per number it names.
    UsePositions({PositionRecord("A", "2000000000"), PositionRecord("B")});
    // A is cut to MaxRowsPerResource rows and B adds its single one. B's index therefore equals
    // MaxRowsPerResource, the first index after A's rows 0 to MaxRowsPerResource - 1.
    EXPECT_EQ(Document.PositionRows().size(), size_t(TMainFormDocument::MaxRowsPerResource) + 1);
    EXPECT_EQ(Document.RowPositionsOf(0).size(), size_t(TMainFormDocument::MaxRowsPerResource));
    EXPECT_EQ(Document.RowPositionsOf(TMainFormDocument::MaxRowsPerResource),
              TRows{TMainFormDocument::MaxRowsPerResource});
}

TEST_F(DocumentRowsTest, AllRowsTogetherAreBounded)
{
    // Past the limit every further resource keeps just its own row, and the
    // rows of each resource stay consecutive.
    QStringList records;
    // Two resources more than it takes to fill the limit at full row counts, so the limit is
    // reached before the last resource is expanded.
    const int resources = TMainFormDocument::MaxPositionRows / TMainFormDocument::MaxRowsPerResource + 2;
    for (int i = 0; i < resources; ++i)
        records.append(PositionRecord(QStringLiteral("R%1").arg(i), QStringLiteral("1000")));
    UsePositions(records);
    const std::vector<int32_t>& rows = Document.PositionRows();
    // The total meets the limit exactly, with the last resource's own row already included in it.
    ASSERT_EQ(rows.size(), size_t(TMainFormDocument::MaxPositionRows));
    const int32_t last = TMainFormDocument::MaxPositionRows - 1;
    EXPECT_EQ(Document.RowPositionsOf(last), TRows{last});
    // The resource before the last one ends right in front of it. Its first index plus its size
    // minus 1 must give its last index, which fails if the shortened list has a gap or still names
    // rows that were cut.
    const std::vector<int32_t>& cut = Document.RowPositionsOf(last - 1);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.back(), last - 1);
    EXPECT_EQ(cut.front() + int32_t(cut.size()) - 1, last - 1);
}

TEST_F(DocumentRowsTest, PositionsBeyond255GetTheirRows)
{
    // 300 one-row resources take indexes 0 to 299, so Team gets 300 to 302 and "Team (1)" is 301.
    // None of these fits in a byte, so an index stored in one would wrap round to another
    // resource.
    QStringList records;
    for (int i = 0; i < 300; ++i)
        records.append(PositionRecord(QStringLiteral("R%1").arg(i)));
    records.append(PositionRecord(QStringLiteral("Team"), QStringLiteral("3")));
    UsePositions(records);
    TEntryData* task = AddEntryAt(Document, tbTable, QStringLiteral("R280"));
    TEntryData* absence = AddEntryAt(Document, tbExclude, QStringLiteral("Team (1)"));
    ASSERT_EQ(task->PositionIndex(), 280);
    ASSERT_EQ(absence->PositionIndex(), 301);
    EXPECT_EQ(Document.EntryRow(task), 280);
    EXPECT_EQ(Document.GetEntryRows(tbTable, task), TRows{280});
    // An absence counts for the whole resource: placed on "Team (1)" it covers all three rows of
    // Team, not just 301.
    EXPECT_EQ(Document.GetEntryRows(tbExclude, absence), (TRows{300, 301, 302}));
}

// ---------------------------------------------------------------- groups

TEST_F(DocumentRowsTest, GroupsSelectTheirRows)
{
    const QString lathe = PositionRecord("Lathe");
    const QString press = PositionRecord("Press", "2");
    const QString saw = PositionRecord("Saw");
    UsePositions({lathe, press, saw});
    // The order of the members decides the order of the rows. For {saw, lathe}, Saw at index 3
    // gets row 0 and Lathe at index 0 gets row 1, which gives {1, -2, -2, 0}. A group that matches
    // no resource still reports one shown position, although every index maps to -2.
    const struct
    {
        const char* name;
        QStringList members;
        TRows positionRows; // chart row of each position index
        int shown;
    } cases[] = {
        {"all members", {lathe, press, saw}, {0, 1, 2, 3}, 4},
        {"the multi-row resource", {press}, {-2, 0, 1, -2}, 2},
        {"first and last", {saw, lathe}, {1, -2, -2, 0}, 2},
        {"a member that is no resource", {PositionRecord("Drill")}, {-2, -2, -2, -2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowGroup(c.members);
        EXPECT_EQ(Document.PositionRows(), c.positionRows);
        EXPECT_EQ(Document.GetShownPositionCount(), c.shown);
    }
    // Tab 0 is the group of all resources.
    Document.SetGroupTabIndex(0);
    Document.TabControl1Change(nullptr);
    EXPECT_EQ(Document.PositionRows(), (TRows{0, 1, 2, 3}));
}

TEST_F(DocumentRowsTest, EntriesMapToRowsOfTheGroup)
{
    const QString press = PositionRecord("Press", "3");
    UsePositions({PositionRecord("Lathe"), press, PositionRecord("Saw")});
    // The group shows Press and Saw; of Press the extra row that no entry uses is hidden.
    ShowGroup({press, PositionRecord("Saw")});
    // The indexes are Lathe 0, Press 1, "Press (1)" 2, "Press (2)" 3 and Saw 4. The absence keeps
    // index 2 in use, so only index 3 is hidden; Press itself stays without an entry, because this
    // option affects extra rows only.
    AddEntryAt(Document, tbExclude, QStringLiteral("Press (1)"));
    Document.SetHideEmptyMultiRowResources(true);
    Document.RebuildRowMap();
    ASSERT_EQ(Document.PositionRows(), (TRows{-2, 0, 1, -2, 2}));

    // A task takes just the row of its own position, while an absence takes all rows of its
    // resource, hidden ones included as -2. A position that is no resource gives -1 and an
    // unassigned one -9. A task without a position spreads over every row, but an absence without
    // one keeps the single -9.
    const struct
    {
        TWhichTable table;
        const char* position;
        int32_t row;
        TRows rows;
    } cases[] = {
        {tbTable, "Lathe", -2, {-2}},
        {tbTable, "Press", 0, {0}},
        {tbTable, "Press (2)", -2, {-2}},
        {tbTable, "Saw", 2, {2}},
        {tbTable, "*", -9, {-2, 0, 1, -2, 2}},
        {tbTable, "Drill", -1, {-1}},
        {tbExclude, "Press (1)", 1, {0, 1, -2}},
        {tbExclude, "Press", 0, {0, 1, -2}},
        {tbExclude, "Lathe", -2, {-2}},
        {tbExclude, "*", -9, {-9}},
        {tbExclude, "Drill", -1, {-1}},
    };
    // The loop adds entries to rows that were empty, "Press (2)" among them. The expected rows
    // hold because the map is not rebuilt between the cases; a rebuild would show that row and
    // move Saw down.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(WhichTableNames[c.table].data()) + " " + c.position);
        TEntryData* entry = AddEntryAt(Document, c.table, QString::fromUtf8(c.position));
        EXPECT_EQ(Document.EntryRow(entry), c.row);
        EXPECT_EQ(Document.GetEntryRows(c.table, entry), c.rows);
    }
    // Unassigned covers every row in either table.
    EXPECT_EQ(Document.GetPositionRows(tbExclude, UnassignedPosition), (TRows{-2, 0, 1, -2, 2}));
}

TEST_F(DocumentRowsTest, ResourcesDifferingInCaseKeepTheirOwnRows)
{
    const QString lower = PositionRecord("press");
    const QString upper = PositionRecord("Press");
    UsePositions({lower, upper});
    EXPECT_EQ(Document.PositionRows(), (TRows{0, 1}));
    // The group names only the capitalised resource. A comparison that ignored case would also
    // show index 0 and give Press another row.
    ShowGroup({upper});
    EXPECT_EQ(Document.PositionRows(), (TRows{-2, 0}));
    TEntryData* entry = AddEntryAt(Document, tbTable, QStringLiteral("Press"));
    // Position index and chart row differ here: the index counts all resources, the row only those
    // the group shows.
    EXPECT_EQ(entry->PositionIndex(), 1);
    EXPECT_EQ(Document.EntryRow(entry), 0);
}

TEST_F(DocumentRowsTest, ClearingGroupsKeepsTabZero)
{
    UsePositions(OneRowPositions({"A", "B"}));
    Document.AddResourceGroup(QStringLiteral("first"), MemberList({PositionRecord("A")}));
    Document.AddResourceGroup(QStringLiteral("second"), MemberList({PositionRecord("B")}));
    Document.SetGroupTabIndex(2);
    EXPECT_EQ(Document.GroupNames(), (QStringList{"", "first", "second"}));
    // The second group has B as its only member. The items follow the tab index directly, without
    // the tab handler having run.
    EXPECT_EQ(Document.GetPositionItems(false, false).Count(), 1);
    Document.ClearResourceGroups();
    // The empty string is the entry of tab 0 and must survive clearing. The selected tab falls
    // back to 0 as well, since index 2 no longer exists.
    EXPECT_EQ(Document.PositionGroups(), QStringList{QString()});
    EXPECT_EQ(Document.GetGroupTabIndex(), 0);
    EXPECT_EQ(Document.GetPositionItems(false, false).Count(), 2);
    // With only tab 0 left, an index past the end leaves tab 0 selected.
    Document.SetGroupTabIndex(5);
    EXPECT_EQ(Document.GetGroupTabIndex(), 0);
}

TEST_F(DocumentRowsTest, TabChangeReappliesTheFiltersToEveryEntry)
{
    UsePositions(OneRowPositions({"A"}));
    AddEntryAt(Document, tbTable, QStringLiteral("A"));
    AddEntryAt(Document, tbExclude, QStringLiteral("A"));
    // Adding the entries may have run filter tests already. Emptying the list first makes the
    // count of 2 stand for the tab change alone, one test for each entry of the two tables.
    Document.FilterTests.clear();
    Document.TabControl1Change(nullptr);
    EXPECT_EQ(Document.FilterTests.size(), 2u);
    EXPECT_TRUE(Document.RowMapDirty());
}

// ---------------------------------------------------------------- hiding empty resources

TEST_F(DocumentRowsTest, HidingEmptyResources)
{
    const QStringList records = {PositionRecord("A"), PositionRecord("B", "3"), PositionRecord("C")};
    // Use is judged row by row: the absence on "B (1)" keeps that row but not B, although an
    // absence covers the whole resource elsewhere. Hiding only extra rows leaves A and B in place
    // when empty. If hiding would leave no row at all, every row is shown.
    const struct
    {
        const char* name;
        bool hideEmpty;
        bool hideEmptyMultiRow;
        QStringList used; // Position cells: Tasks entry, then an absence when prefixed with "-"
        QStringList shown;
    } cases[] = {
        {"nothing hidden", false, false, {}, {"A", "B", "B (1)", "B (2)", "C"}},
        {"empty resources go", true, false, {"C", "-B (1)"}, {"B (1)", "C"}},
        {"no entries at all shows every row", true, false, {}, {"A", "B", "B (1)", "B (2)", "C"}},
        {"empty extra rows go", false, true, {"B (2)"}, {"A", "B", "B (2)", "C"}},
        {"extra rows in use stay", false, true, {"-B (1)"}, {"A", "B", "B (1)", "C"}},
        {"hiding all wins", true, true, {"B (2)"}, {"B (2)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied because entries of the previous case would keep their rows in
        // use.
        Document.ClearTable(tbExclude);
        Document.TreeOfTable(tbTable)->Clear();
        UsePositions(records);
        for (const QString& position : c.used) {
            if (position.startsWith(QLatin1Char('-')))
                AddEntryAt(Document, tbExclude, position.mid(1));
            else
                AddEntryAt(Document, tbTable, position);
        }
        Document.SetHideEmptyResources(c.hideEmpty);
        Document.SetHideEmptyMultiRowResources(c.hideEmptyMultiRow);
        Document.RebuildRowMap();
        QStringList shown;
        for (int row = 0; row < Document.GroupPositions().Count(); ++row)
            shown.append(Document.GroupPositions().GetSubSubItem(row, 0, 0));
        EXPECT_EQ(shown, c.shown);
        // The unfiltered list keeps all five rows whatever is hidden, so it can't stand in for the
        // shown ones.
        EXPECT_EQ(Document.GroupPositionsUnfiltered().Count(), 5);
        // The rows follow what is shown.
        for (int p = 0; p < 5; ++p) {
            const QString caption = Document.GetPositionItems(true, true).GetSubSubItem(p, 0, 0);
            // The place of a caption in the shown list is its chart row. With A, B, "B (2)" and C
            // shown, the map must read 0, 1, -2, 2, 3.
            EXPECT_EQ(Document.PositionRows()[p], shown.indexOf(caption) < 0 ? -2 : shown.indexOf(caption)) << p;
        }
    }
}

TEST_F(DocumentRowsTest, RowMapChangeRederivesEntriesAndRepaints)
{
    UsePositions({PositionRecord("A"), PositionRecord("B")});
    TEntryData* entry = AddEntryAt(Document, tbTable, QStringLiteral("B"));
    // With hiding on, the shown rows depend on the positions in use. Moving the entry from B to A
    // therefore changes the row map, and only a changed map makes the rebuild derive entries and
    // repaint.
    Document.SetHideEmptyResources(true);
    // The cell changed behind the document's back: the rebuild derives it anew.
    Document.SetCellTextRaw(entry, 0, QStringLiteral("A"));
    const int repaints = Document.ChartInvalidations;
    Document.RebuildRowMap();
    EXPECT_EQ(entry->PositionIndex(), 0);
    EXPECT_GT(Document.ChartInvalidations, repaints);
    EXPECT_TRUE(Document.DateRangeDirty());
    // The same rows again: nothing is redone.
    const int64_t derivations = Document.EntryDerivations();
    const int unchanged = Document.ChartInvalidations;
    Document.RebuildRowMap();
    EXPECT_EQ(Document.EntryDerivations(), derivations);
    EXPECT_EQ(Document.ChartInvalidations, unchanged);
}

TEST_F(DocumentRowsTest, ContinuationRowsAreTheExtraRows)
{
    UsePositions({PositionRecord("A"), PositionRecord("B", "3")});
    const bool expected[] = {false, false, true, true};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Document.IsContinuationRow(row), expected[row]) << row;
    // Rows outside the chart, past the end or negative, are no continuation rows.
    EXPECT_FALSE(Document.IsContinuationRow(4));
    EXPECT_FALSE(Document.IsContinuationRow(-1));
}

// Several resources of several rows, one whose own caption looks like an
// extra row's, and a group that shows some of them.
TEST_F(DocumentRowsTest, ContinuationRowsOfManyMultiRowResources)
{
    UsePositions({PositionRecord("A", "2"), PositionRecord("B (1)"), PositionRecord("B", "3"), PositionRecord("C"),
                  PositionRecord("D", "4")});
    // Rows 2 and 4 share the caption "B (1)", but row 2 is a resource of its own and row 4 the
    // first extra row of B. The answer has to come from the positions, as the caption can't tell
    // them apart.
    const bool all[] = {false, true, false, false, true, true, false, false, true, true, true};
    ASSERT_EQ(Document.GroupPositions().Count(), int(std::size(all)));
    for (int row = 0; row < int(std::size(all)); ++row)
        EXPECT_EQ(Document.IsContinuationRow(row), all[row]) << row;
    EXPECT_FALSE(Document.IsContinuationRow(int(std::size(all))));

    Document.AddResourceGroup(QStringLiteral("some"), MemberList({PositionRecord("D", "4"), PositionRecord("A", "2")}));
    Document.SetGroupTabIndex(1);
    Document.TabControl1Change(nullptr);
    // The group lists D before A, so D's four rows come first and A's two follow.
    const bool shown[] = {false, true, true, true, false, true};
    ASSERT_EQ(Document.GroupPositions().Count(), int(std::size(shown)));
    for (int row = 0; row < int(std::size(shown)); ++row)
        EXPECT_EQ(Document.IsContinuationRow(row), shown[row]) << row;
}

// ---------------------------------------------------------------- working times

TEST_F(DocumentRowsTest, WorkingTimesAndDayWindowOfTheShownRows)
{
    // The widest limits come from different resources: the end at 22:00 from Late and the start at
    // 5:00 from a disabled day of Idle. The day window must combine them to 5:00 to 22:00.
    TWeekWorkTimes late = DefaultWorkTimes();
    late[3].StartTime = 6.0 / 24;
    late[3].EndTime = 22.0 / 24;
    TWeekWorkTimes idle = DefaultWorkTimes();
    idle[0].StartTime = 5.0 / 24; // a Sunday that is off still counts
    idle[0].Enabled = false;
    const QString lateRecord = PositionRecord("Late", "2", StoreWorkTimes(late));
    const QString idleRecord = PositionRecord("Idle", "", StoreWorkTimes(idle));
    // Text that can't be read as work times gives the default times.
    const QString plainRecord = PositionRecord("Plain", "", "not work times");
    UsePositions({plainRecord, lateRecord, idleRecord});

    EXPECT_EQ(Document.GetWorkTimesOfPosition(0), DefaultWorkTimes());
    // Late has two rows, so indexes 1 and 2 return the same times and Idle moves to 3. Index 4 is
    // past the last position and gets the defaults.
    EXPECT_EQ(Document.GetWorkTimesOfPosition(1), late);
    EXPECT_EQ(Document.GetWorkTimesOfPosition(2), late);
    EXPECT_EQ(Document.GetWorkTimesOfPosition(3), idle);
    EXPECT_EQ(Document.GetWorkTimesOfPosition(4), DefaultWorkTimes());
    EXPECT_NEAR(Document.DayWindowBegin(), 5.0 / 24, 1e-9);
    EXPECT_NEAR(Document.DayWindowEnd(), 22.0 / 24, 1e-9);

    // Only the rows of the group count.
    ShowGroup({plainRecord});
    EXPECT_EQ(Document.GetWorkTimesOfPosition(0), DefaultWorkTimes());
    // With only Plain shown, the window shrinks to the default day, 7:00 to 15:45.
    EXPECT_NEAR(Document.DayWindowBegin(), 7.0 / 24, 1e-9);
    EXPECT_NEAR(Document.DayWindowEnd(), 15.75 / 24, 1e-9);
}

TEST_F(DocumentRowsTest, WithoutPositionColumnOneRowWithDefaultTimes)
{
    // Column -1 means that the table has no column for the role. The chart then still has one row
    // to draw on, but there is no position to map, so the row map is empty.
    Document.SetColumnOfRole(tbTable, TColumnRole::Position, -1);
    Document.TabControl1Change(nullptr);
    EXPECT_EQ(Document.GetShownPositionCount(), 1);
    EXPECT_TRUE(Document.PositionRows().empty());
    EXPECT_NEAR(Document.DayWindowBegin(), 7.0 / 24, 1e-9);
    EXPECT_NEAR(Document.DayWindowEnd(), 15.75 / 24, 1e-9);
}

TEST_F(DocumentRowsTest, PositionInUseComparesExactly)
{
    UsePositions(OneRowPositions({"A", "B"}));
    AddEntryAt(Document, tbExclude, QStringLiteral("B"));
    // A position counts as used only in the table that was asked about and only in the same
    // spelling, so neither "b" nor the Tasks table finds the absence on B.
    EXPECT_TRUE(Document.IsPositionInUse(tbExclude, QStringLiteral("B")));
    EXPECT_FALSE(Document.IsPositionInUse(tbExclude, QStringLiteral("b")));
    EXPECT_FALSE(Document.IsPositionInUse(tbTable, QStringLiteral("B")));
}

} // namespace
