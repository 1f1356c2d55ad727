/*
 * Checks how the document keeps its entries: giving out ids, finding entries by id, walking them
 * by mode, and the table, date and text lookups beside that. Entries live as nodes in two trees,
 * one for tasks and one for absences, and share one range of ids. Deleting goes through the tree,
 * so the id lookup has to follow what happens there. The walk tests add a fixed set of six tasks,
 * where the order of creation is the tree order the results are compared with.
 */
#include "DocumentTestSupport.h"

#include "document/Language.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <stdexcept>

using namespace orvdoc;

namespace {

// Gives a test a document with both default tables and no entries.
class DocumentEntriesTest : public ::testing::Test
{
protected:
    TRecordingDocument Document;

    void SetUp() override
    {
        // The tables come first, so that TabControl1Change, called here by hand, finds their
        // columns in place.
        Document.InitDefaultTable(tbTable);
        Document.InitDefaultTable(tbExclude);
        Document.TabControl1Change(nullptr);
    }

    // Every entry of the table, in tree order.
    std::vector<TEntryData*> EntriesOf(TWhichTable table)
    {
        std::vector<TEntryData*> entries;
        TDocumentGridTree* tree = Document.TreeOfTable(table);
        for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node))
            entries.push_back(Document.EntryOfNode(tree, node));
        return entries;
    }

    // Deletes the node in the tree without telling the document, so tests that use it also check
    // that the document forgets the id by itself.
    static void DeleteEntry(TEntryData* entry) { entry->Tree()->DeleteNode(entry->Node()); }
};

// ---------------------------------------------------------------- ids and lookup

TEST_F(DocumentEntriesTest, NextIdSkipsIdsEitherTableHolds)
{
    // With last id 4, 5 held by a task and 6 by an absence, the result is 7. With 1 and 3 held and
    // last id 3 it is 4: the free 2 is not used. From the largest int32_t the count goes on at 1,
    // which is held, so 2 comes out.
    const struct
    {
        const char* name;
        std::vector<int32_t> tasks;
        std::vector<int32_t> absences;
        int32_t lastId;
        int32_t next;
    } cases[] = {
        {"empty document", {}, {}, 0, 1},
        {"after ids 1..3 were read", {1, 2, 3}, {}, 0, 4},
        {"5 and 6 taken, last 4", {5}, {6}, 4, 7},
        {"an absence holds the candidate", {}, {2}, 1, 3},
        {"a gap is not filled", {1, 3}, {}, 3, 4},
        {"the counter wraps to 1 instead of overflowing", {1}, {}, std::numeric_limits<int32_t>::max(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied before a row runs; InitDefaultTable does this for the tasks, as
        // it drops the entries it finds.
        Document.ClearTable(tbExclude);
        Document.InitDefaultTable(tbTable);
        for (int32_t id : c.tasks)
            ASSERT_NE(Document.InsertEntry(id, tbTable), nullptr);
        for (int32_t id : c.absences)
            ASSERT_NE(Document.InsertEntry(id, tbExclude), nullptr);
        // Set after the inserts, so that the search starts from the row's number whatever
        // inserting did to the counter.
        Document.SetLastEntryId(c.lastId);
        EXPECT_EQ(Document.NextEntryId(), c.next);
        // The id handed out is kept as the last one, so the next call goes on behind it.
        EXPECT_EQ(Document.LastEntryId(), c.next);
    }
}

TEST_F(DocumentEntriesTest, LookupFindsEntriesOfBothTablesAndPrefersTasks)
{
    // The absence is inserted first, so it is the table and not the age that makes the task win.
    TEntryData* absence = Document.InsertEntry(7, tbExclude);
    TEntryData* task = Document.InsertEntry(7, tbTable);
    TEntryData* other = Document.InsertEntry(8, tbExclude);

    // Starts with the other table, so that a lookup that forgot to write it would fail below.
    TWhichTable table = tbExclude;
    TEntryData* found = nullptr;
    ASSERT_TRUE(Document.FindEntryById(7, table, found));
    EXPECT_EQ(found, task);
    EXPECT_EQ(table, tbTable);
    ASSERT_TRUE(Document.FindEntryById(8, table, found));
    EXPECT_EQ(found, other);
    EXPECT_EQ(table, tbExclude);
    EXPECT_FALSE(Document.FindEntryById(9, table, found));
    // A failed lookup clears the pointer left by the search before, so a caller cannot go on with
    // the old entry.
    EXPECT_EQ(found, nullptr);

    // With the Tasks entry gone, the id leads to the absence.
    DeleteEntry(task);
    EXPECT_EQ(Document.FindEntryById(7), absence);
}

// Two entries of a table may hold the same id. The answer then follows the current tree order, so
// it changes when the tree is sorted.
TEST_F(DocumentEntriesTest, LookupAmongEqualIdsOfOneTableTakesTheFirstInTreeOrder)
{
    TEntryData* first = Document.InsertEntry(3, tbTable);
    TEntryData* second = Document.InsertEntry(3, tbTable);
    Document.SetCellTextRaw(first, 0, QStringLiteral("b"));
    Document.SetCellTextRaw(second, 0, QStringLiteral("a"));
    EXPECT_EQ(Document.FindEntryById(3), first);
    // Sorted by the first cell, the second entry comes first in the tree.
    TDocumentGridTree* tree = Document.TreeOfTable(tbTable);
    // Compares by cell text, so "a" of the second entry sorts before "b" of the first.
    tree->OnCompareNodes = [this](TBaseGridTree* sender, PGridNode a, PGridNode b, TColumnIndex column, int& result) {
        result = Document.GetCellText(Document.EntryOfNode(sender, a), column)
                     .compare(Document.GetCellText(Document.EntryOfNode(sender, b), column));
    };
    tree->Sort(nullptr, 0, sdAscending);
    // Makes sure the sort really swapped the two, or the lookup below would prove nothing.
    ASSERT_EQ(Document.EntryOfNode(tree, tree->GetFirstNoInit()), second);
    EXPECT_EQ(Document.FindEntryById(3), second);
    DeleteEntry(second);
    EXPECT_EQ(Document.FindEntryById(3), first);
}

TEST_F(DocumentEntriesTest, NewEntryKnowsItsPlaceAndHasOneCellPerColumn)
{
    TEntryData* task = Document.InsertEntry(Document.NextEntryId(), tbTable);
    TEntryData* absence = Document.InsertEntry(Document.NextEntryId(), tbExclude);
    ASSERT_NE(task, nullptr);
    ASSERT_NE(absence, nullptr);
    EXPECT_EQ(task->Table(), tbTable);
    EXPECT_EQ(task->Tree(), Document.TreeOfTable(tbTable));
    EXPECT_EQ(Document.EntryOfNode(task->Tree(), task->Node()), task);
    EXPECT_EQ(task->Cells().size(), Document.GetColumnCount(tbTable));
    EXPECT_EQ(absence->Table(), tbExclude);
    EXPECT_EQ(absence->Cells().size(), Document.GetColumnCount(tbExclude));
    EXPECT_EQ(Document.GetEntryCount(tbTable), 1);
    EXPECT_EQ(Document.GetEntryCount(tbExclude), 1);
    // 2 is no table. Asking for its tree or inserting into it gives nullptr, and the refused id
    // does not turn up in the lookup.
    EXPECT_EQ(Document.TreeOfTable(static_cast<TWhichTable>(2)), nullptr);
    EXPECT_EQ(Document.InsertEntry(99, static_cast<TWhichTable>(2)), nullptr);
    EXPECT_EQ(Document.FindEntryById(99), nullptr);
}

TEST_F(DocumentEntriesTest, RemovingEntriesAnyWayKeepsTheLookupRight)
{
    // Ids of both tables; then each way a node can go: one deleted, a table
    // cleared through the document, a tree cleared directly.
    std::vector<int32_t> taskIds, absenceIds;
    // Taking the ids in turn mixes those of both tables, so clearing one table must remove
    // scattered ids and spare their neighbours.
    for (int i = 0; i < 20; ++i) {
        taskIds.push_back(Document.InsertEntry(Document.NextEntryId(), tbTable)->Id());
        absenceIds.push_back(Document.InsertEntry(Document.NextEntryId(), tbExclude)->Id());
    }
    // One deleted node takes just its own id away; the next one is still found.
    DeleteEntry(Document.FindEntryById(taskIds[4]));
    EXPECT_EQ(Document.FindEntryById(taskIds[4]), nullptr);
    EXPECT_NE(Document.FindEntryById(taskIds[5]), nullptr);

    Document.ClearTable(tbTable);
    for (int32_t id : taskIds)
        EXPECT_EQ(Document.FindEntryById(id), nullptr) << id;
    for (int32_t id : absenceIds)
        EXPECT_NE(Document.FindEntryById(id), nullptr) << id;

    // Goes past the document straight to the tree, so the ids must be forgotten where the nodes
    // are freed and not in ClearTable alone.
    Document.TreeOfTable(tbExclude)->Clear();
    for (int32_t id : absenceIds)
        EXPECT_EQ(Document.FindEntryById(id), nullptr) << id;

    // Freed ids may be handed out again only through an explicit counter reset.
    Document.SetLastEntryId(0);
    EXPECT_EQ(Document.NextEntryId(), 1);
}

// Setting up a table a second time drops its entries together with their ids.
TEST_F(DocumentEntriesTest, DefaultTablesOnATableWithEntriesLeaveItEmpty)
{
    TEntryData* entry = Document.InsertEntry(Document.NextEntryId(), tbExclude);
    const int32_t id = entry->Id();
    Document.InitDefaultTable(tbExclude);
    EXPECT_EQ(Document.GetEntryCount(tbExclude), 0);
    EXPECT_EQ(Document.FindEntryById(id), nullptr);
}

TEST(DocumentLifetimeTest, ClosingTheWindowFreesEveryEntry)
{
    // Run under AddressSanitizer: the entries of both trees must be freed
    // when the window goes, through the handler that forgets their ids.
    auto document = std::make_unique<TMainFormDocument>();
    document->InitDefaultTable(tbTable);
    document->InitDefaultTable(tbExclude);
    for (int i = 0; i < 50; ++i) {
        document->InsertEntry(document->NextEntryId(), tbTable);
        document->InsertEntry(document->NextEntryId(), tbExclude);
    }
    EXPECT_EQ(document->GetEntryCount(tbTable) + document->GetEntryCount(tbExclude), 100);
    document.reset();
}

// ---------------------------------------------------------------- walks

class DocumentWalkTest : public DocumentEntriesTest
{
protected:
    TEntryData* Shown = nullptr;       // on a shown row, selected
    TEntryData* OtherGroup = nullptr;  // on a row the group does not show
    TEntryData* Unassigned = nullptr;  // "*"
    TEntryData* Filtered = nullptr;    // on a shown row, hidden by a filter
    TEntryData* Overlapping = nullptr; // on a shown row, overlapping, selected
    TEntryData* Unknown = nullptr;     // a position that does not exist

    void SetUp() override
    {
        // The base set-up comes first, since the positions, the group and the tasks need the
        // tables it makes.
        DocumentEntriesTest::SetUp();
        SetPositions(Document, OneRowPositions({"A", "B", "C"}));
        // The group has A and C as members but not B, which is what puts a task at B on a hidden
        // row.
        TCommaText members;
        members.Add(PositionRecord("A"));
        members.Add(PositionRecord("C"));
        Document.AddResourceGroup(QStringLiteral("A and C"), members.GetCommaText());
        // Tab 1 is the group just added. TabControl1Change has to follow, since the index is set
        // in code and the rows must be those of the group.
        Document.SetGroupTabIndex(1);
        Document.TabControl1Change(nullptr);

        // The order of these calls is the tree order the walk tests expect.
        Shown = AddEntryAt(Document, tbTable, QStringLiteral("A"));
        OtherGroup = AddEntryAt(Document, tbTable, QStringLiteral("B"));
        Unassigned = AddEntryAt(Document, tbTable, QStringLiteral("*"));
        Filtered = AddEntryAt(Document, tbTable, QStringLiteral("C"));
        Overlapping = AddEntryAt(Document, tbTable, QStringLiteral("C"));
        Unknown = AddEntryAt(Document, tbTable, QStringLiteral("Z"));
        TDocumentGridTree* tree = Document.TreeOfTable(tbTable);
        // Hides the node in the tree as a filter would; the task keeps its position and its chart
        // row.
        tree->SetIsVisible(Filtered->Node(), false);
        tree->SetSelected(Shown->Node(), true);
        tree->SetSelected(Overlapping->Node(), true);
        // Put in by hand, so the walk does not depend on the overlap detection.
        Document.Overlapping.insert(Overlapping);
    }

    // Collects the visited entries in the order the callback gets them.
    std::vector<TEntryData*> Walk(TWhichTable table, int mode)
    {
        std::vector<TEntryData*> visited;
        Document.ForEachEntry(table, mode, [&visited](TEntryData* entry) { visited.push_back(entry); });
        return visited;
    }
};

TEST_F(DocumentWalkTest, EachModeSelectsItsEntriesInTreeOrder)
{
    // Checks the rows the modes rely on. The group shows A and C, so C is on row 1 and not 2, and
    // a hidden position, an unassigned one and an unknown one have three different marks.
    ASSERT_EQ(Document.EntryRow(Shown), 0);
    ASSERT_EQ(Document.EntryRow(OtherGroup), HiddenPositionRow);
    ASSERT_EQ(Document.EntryRow(Unassigned), UnassignedPosition);
    ASSERT_EQ(Document.EntryRow(Filtered), 1);
    ASSERT_EQ(Document.EntryRow(Unknown), -1);
    // Being in the chart takes a shown row, so a filtered task still counts for esInChart and
    // drops out for esInChartUnfiltered. Numbers that are no mode visit nothing.
    const struct
    {
        int mode;
        std::vector<TEntryData*> expected;
    } cases[] = {
        {esAll, {Shown, OtherGroup, Unassigned, Filtered, Overlapping, Unknown}},
        {esInChart, {Shown, Filtered, Overlapping}},
        {esInChartUnfiltered, {Shown, Overlapping}},
        {esOverlapping, {Overlapping}},
        {esSelected, {Shown, Overlapping}},
        {esFiltered, {Filtered}},
        {6, {}},
        {7, {}},
        {-1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(IdsOf(Walk(tbTable, c.mode)), IdsOf(c.expected));
    }
}

// One selected entry is found from the selection itself; inside an update
// bracket the selection holds entries marked for removal beside it.
TEST_F(DocumentWalkTest, TheOneSelectedEntryIsTheOneWalked)
{
    TDocumentGridTree* tree = Document.TreeOfTable(tbTable);
    tree->ClearSelection();
    EXPECT_EQ(IdsOf(Walk(tbTable, esSelected)), IdsOf({}));
    // Unknown has no row in the chart and is still walked: for esSelected the selection alone
    // decides.
    tree->SetSelected(Unknown->Node(), true);
    EXPECT_EQ(IdsOf(Walk(tbTable, esSelected)), IdsOf({Unknown}));
    {
        // Between BeginUpdate and EndUpdate an unselected node keeps a marked place in the
        // selection. Unknown and Filtered leave such places here, and the walk has to pass over
        // them and give Shown alone.
        tree->BeginUpdate();
        tree->SetSelected(Unknown->Node(), false);
        tree->SetSelected(Shown->Node(), true);
        tree->SetSelected(Filtered->Node(), true);
        tree->SetSelected(Filtered->Node(), false);
        EXPECT_EQ(IdsOf(Walk(tbTable, esSelected)), IdsOf({Shown}));
        tree->EndUpdate();
    }
    EXPECT_EQ(IdsOf(Walk(tbTable, esSelected)), IdsOf({Shown}));
    {
        // A selected entry deleted inside a bracket is freed while the
        // selection still holds its marked place (as when Undo takes back an
        // added task): the walk finds nothing and reads nothing freed.
        TEntryData* added = AddEntryAt(Document, tbTable, QStringLiteral("R1"));
        tree->ClearSelection();
        tree->SetSelected(added->Node(), true);
        tree->BeginUpdate();
        DeleteEntry(added);
        EXPECT_EQ(IdsOf(Walk(tbTable, esSelected)), IdsOf({}));
        tree->EndUpdate();
        // Shown is selected again, so that the next walk has one entry to delete.
        tree->SetSelected(Shown->Node(), true);
    }
    // A callback that deletes the entry it is handed ends the walk cleanly.
    Document.ForEachEntry(tbTable, esSelected, [](TEntryData* entry) { DeleteEntry(entry); });
    EXPECT_EQ(IdsOf(Walk(tbTable, esSelected)), IdsOf({}));
    // Six tasks less the one just deleted; the task added in the block above is gone already.
    EXPECT_EQ(Walk(tbTable, esAll).size(), 5u);
}

// A few entries selected in a big table are taken from the selection and
// walked in the tree's order, which is not the order of their records: a
// record freed by a delete is handed to the next entry made, at the end.
TEST_F(DocumentWalkTest, AFewSelectedEntriesOfABigTableAreWalkedInTreeOrder)
{
    TDocumentGridTree* tree = Document.TreeOfTable(tbTable);
    std::vector<TEntryData*> more;
    // With over a hundred tasks a selection of three is a small part of the table.
    for (int i = 0; i < 100; ++i)
        more.push_back(AddEntryAt(Document, tbTable, QStringLiteral("A")));
    DeleteEntry(more[2]);
    TEntryData* reused = AddEntryAt(Document, tbTable, QStringLiteral("A"));
    // Compares addresses: the new entry stands last in the tree, yet its record lies before that
    // of more[10], so order by address and order in the tree differ.
    ASSERT_LT(reused->Node(), more[10]->Node()) << "the new entry does not reuse the freed record";
    tree->ClearSelection();
    // Selected in an order that is not the tree order, so walking the selection as it was made
    // would fail the next check.
    for (TEntryData* entry : {reused, more[40], more[10]})
        tree->SetSelected(entry->Node(), true);
    EXPECT_EQ(IdsOf(Walk(tbTable, esSelected)), IdsOf({more[10], more[40], reused}));
    {
        // Inside a bracket a deleted selected entry leaves a marked place.
        tree->BeginUpdate();
        DeleteEntry(more[40]);
        EXPECT_EQ(IdsOf(Walk(tbTable, esSelected)), IdsOf({more[10], reused}));
        tree->EndUpdate();
    }
    // Most of the table selected is walked, in the same order.
    for (TEntryData* entry : more)
        if (entry != more[2] && entry != more[40])
            tree->SetSelected(entry->Node(), true);
    const std::vector<TEntryData*> all = Walk(tbTable, esSelected);
    // Of the 100 tasks two were deleted, which leaves 98, and the reused one makes 99. The
    // selection from SetUp was cleared before.
    ASSERT_EQ(all.size(), 99u);
    EXPECT_EQ(all.front(), more[0]);
    EXPECT_EQ(all.back(), reused);
}

TEST_F(DocumentWalkTest, BothTablesWalkTasksFirst)
{
    // Stands on a shown row but is not selected, so the first walk leaves it out and the second
    // has it as the seventh entry, after the six tasks.
    TEntryData* absence = AddEntryAt(Document, tbExclude, QStringLiteral("A"));
    std::vector<TEntryData*> visited;
    Document.ForEachEntryOfBothTables(esSelected, [&visited](TEntryData* entry) { visited.push_back(entry); });
    EXPECT_EQ(IdsOf(visited), IdsOf({Shown, Overlapping}));
    visited.clear();
    Document.ForEachEntryOfBothTables(esAll, [&visited](TEntryData* entry) { visited.push_back(entry); });
    ASSERT_EQ(visited.size(), 7u);
    EXPECT_EQ(visited.back(), absence);
}

TEST_F(DocumentWalkTest, CallbackMayDeleteItsEntryAndTheNextOne)
{
    // Deleting the entry handed over empties the table.
    Document.ForEachEntry(tbTable, esAll, [](TEntryData* entry) { DeleteEntry(entry); });
    EXPECT_EQ(Document.GetEntryCount(tbTable), 0);

    // Deleting the following entry as well skips it instead of touching freed memory.
    std::vector<int32_t> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(Document.InsertEntry(Document.NextEntryId(), tbTable)->Id());
    std::vector<int32_t> visited;
    TDocumentGridTree* tree = Document.TreeOfTable(tbTable);
    Document.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        visited.push_back(entry->Id());
        // The next node is read before the entry's own node is deleted, as that one cannot be
        // asked afterwards.
        PGridNode next = tree->GetNextNoInit(entry->Node());
        if (next)
            tree->DeleteNode(next);
        DeleteEntry(entry);
    });
    // The first call removes entries 1 and 0, the next one 3 and 2, the last one 5 and 4, so the
    // callback sees 0, 2 and 4.
    EXPECT_EQ(visited, (std::vector<int32_t>{ids[0], ids[2], ids[4]}));
    EXPECT_EQ(Document.GetEntryCount(tbTable), 0);
    for (int32_t id : ids)
        EXPECT_EQ(Document.FindEntryById(id), nullptr);
}

// An exception from the callback ends the work on that entry alone: it does not reach the caller,
// and the rest is still visited. This holds for standard exceptions and for the program's
// Exception.
TEST_F(DocumentWalkTest, AFailingCallbackDoesNotStopTheWalk)
{
    std::vector<TEntryData*> visited;
    EXPECT_NO_THROW(Document.ForEachEntry(tbTable, esAll, [&visited, this](TEntryData* entry) {
        visited.push_back(entry);
        if (entry == OtherGroup)
            throw std::runtime_error("broken entry");
        if (entry == Filtered)
            throw Exception(QStringLiteral("broken entry"));
    }));
    EXPECT_EQ(visited.size(), 6u);
}

TEST_F(DocumentWalkTest, EntriesAddedDuringAWalkAreNotVisited)
{
    // A callback that copies each entry must not run on its own copies.
    int calls = 0;
    // The callback adds a task per call. A walk that went on to the new ones would keep finding
    // more, so it has to end with the six there at the start, which leaves twelve.
    Document.ForEachEntry(tbTable, esAll, [&calls, this](TEntryData*) {
        ++calls;
        Document.InsertEntry(Document.NextEntryId(), tbTable);
    });
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(Document.GetEntryCount(tbTable), 12);
}

TEST_F(DocumentWalkTest, FindsEntriesOfAPositionInTheActiveTable)
{
    const int32_t c = Filtered->PositionIndex();
    // The search goes by position and does not ask whether the task is visible, so the filtered
    // one is found first.
    EXPECT_EQ(Document.FindFirstEntryOfPosition(c), Filtered);
    EXPECT_EQ(Document.FindNextEntryOfPosition(c, Filtered), Overlapping);
    EXPECT_EQ(Document.FindNextEntryOfPosition(c, Overlapping), nullptr);
    TEntryData* absence = AddEntryAt(Document, tbExclude, QStringLiteral("C"));
    // The absence has the same position but is not found while the tasks are the active table.
    EXPECT_EQ(Document.FindFirstEntryOfPosition(c), Filtered);
    Document.SetActiveTable(tbExclude);
    EXPECT_EQ(Document.FindFirstEntryOfPosition(c), absence);
    // An entry of the other table as the starting point starts from the first.
    EXPECT_EQ(Document.FindNextEntryOfPosition(c, Filtered), absence);
}

// ---------------------------------------------------------------- table accessors

TEST_F(DocumentEntriesTest, ActiveTableFollowsThePage)
{
    EXPECT_EQ(Document.GetActiveTable(), tbTable);
    Document.SetActiveTable(tbTable);
    // Setting the table that is already active must not count as a page change.
    EXPECT_EQ(Document.PageChanges, 0);
    Document.SetActiveTable(tbExclude);
    EXPECT_EQ(Document.GetActiveTable(), tbExclude);
    EXPECT_EQ(Document.GetPageIndex(), 1);
    EXPECT_EQ(Document.PageChanges, 1);
    // Page 1 holds the absences; page 2 belongs to neither table and counts as the tasks. A null
    // tree gives the tasks as well.
    Document.SetPageIndex(2);
    EXPECT_EQ(Document.GetActiveTable(), tbTable);
    EXPECT_EQ(Document.TableOfTree(Document.TreeOfTable(tbExclude)), tbExclude);
    EXPECT_EQ(Document.TableOfTree(Document.TreeOfTable(tbTable)), tbTable);
    EXPECT_EQ(Document.TableOfTree(nullptr), tbTable);
}

// Both ends are excluded: with the range 45000 to 45100 the dates 37700 and 52400 are outside, and
// half a day further in is inside.
TEST_F(DocumentEntriesTest, DateWindowIsOpenAt7300DaysBeyondTheChartRange)
{
    Document.SetChartRange(45000, 45100, 45000);
    const struct
    {
        double date;
        bool inside;
    } cases[] = {
        {45000 - 7300, false}, {45000 - 7299.5, true}, {45050, true}, {45100 + 7299.5, true}, {45100 + 7300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(Document.IsDateInWindow(c.date), c.inside);
    }
}

TEST_F(DocumentEntriesTest, ChartDatesFollowWidthAndDayWidth)
{
    Document.SetChartRange(45000, 45100, 45000);
    Document.SetColumnWidth(20);
    Document.SetZoom(50); // 10 pixels a day
    // At 10 pixels a day a width of 300 covers 30 days, so the end is 45030, and x = 25 lies 2.5
    // days after the origin.
    Document.ChartWidth = 300;
    EXPECT_DOUBLE_EQ(Document.GetChartEndDate(), 45030);
    EXPECT_DOUBLE_EQ(Document.XToChartDate(25), 45002.5);
    // Without a chart the end is the origin and x still maps by the day width.
    Document.ChartWidth = 0;
    EXPECT_DOUBLE_EQ(Document.GetChartEndDate(), 45000);
    EXPECT_DOUBLE_EQ(Document.XToChartDate(30), 45003);
}

TEST_F(DocumentEntriesTest, EntriesCompareByStart)
{
    TEntryData* early = Document.InsertEntry(1, tbTable);
    TEntryData* late = Document.InsertEntry(2, tbTable);
    Document.SetEntryStart(early, 45000.25);
    Document.SetEntryStart(late, 45001);
    // Checks that the starts really differ in this order before the comparison relies on them.
    ASSERT_LT(early->Start(), late->Start());
    EXPECT_EQ(CompareEntriesByStart(early, late), -1);
    EXPECT_EQ(CompareEntriesByStart(late, early), 1);
    EXPECT_EQ(CompareEntriesByStart(early, early), 0);
    // A null entry may be passed and counts as not valid.
    EXPECT_FALSE(Document.IsEntryValid(nullptr));
}

// ---------------------------------------------------------------- cell texts in the tree

class DocumentTextTest : public DocumentEntriesTest
{
protected:
    QTemporaryDir Dir;
    // The language is loaded by a free function and outlives the document, so it is closed here;
    // otherwise later tests would see the translated texts.
    void TearDown() override { CloseLanguage(); }
};

TEST_F(DocumentTextTest, TreeShowsCellsAndTranslatedCheckBoxes)
{
    const QString path = Dir.filePath(QStringLiteral("test.lng"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[translated]\r\nyes=ja\r\nno=nein\r\n");
    // Closing writes the buffered text to disk, which must happen before LoadLanguage reads the
    // file.
    file.close();
    LoadLanguage(path);

    TEntryData* absence = Document.InsertEntry(1, tbExclude);
    Document.SetCellTextRaw(absence, 0, QStringLiteral("Press"));
    const int checkColumn = Document.ColumnOfRole(tbExclude, TColumnRole::LengthWithWeekend);
    ASSERT_EQ(Document.GetColumnType(tbExclude, checkColumn), TColumnType::CheckBox);
    TDocumentGridTree* tree = Document.TreeOfTable(tbExclude);
    // A check box cell counts as checked for exactly "Ja" and shows the translated yes. An empty
    // cell and "ja" in lower case both show the translated no.
    const struct
    {
        const char* cell;
        const char* shown;
    } cases[] = {{"Ja", "ja"}, {"Nein", "nein"}, {"", "nein"}, {"ja", "nein"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        Document.SetCellTextRaw(absence, checkColumn, QString::fromUtf8(c.cell));
        EXPECT_EQ(tree->Text(absence->Node(), checkColumn), QString::fromUtf8(c.shown));
    }
    // A plain text column shows the cell as it is, without translation.
    EXPECT_EQ(tree->Text(absence->Node(), 0), QStringLiteral("Press"));
    // NoColumn and a column past the last one give an empty text instead of reading outside the
    // cells.
    EXPECT_EQ(tree->Text(absence->Node(), NoColumn), QString());
    EXPECT_EQ(tree->Text(absence->Node(), 40), QString());
}

} // namespace
