// The chart's index of entries by row stays what a walk over the plan would
// find, whatever changes the plan: edits, moves to other resources, adds and
// deletes, undo and redo, bulk work, another group, a resource with more
// rows, a document made anew. A bar the index missed would not be drawn.
#include "ViewsTestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>

using namespace orvview;

namespace {

constexpr int Resources = 12;

class ChartRowIndexTest : public ::testing::Test
{
protected:
    TTestViews Views;
    std::mt19937 Random{20261214};
    int Position = -1;

    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(Random); }

    void SetUp() override
    {
        Views.ActionNewExecute(nullptr);
        Position = Views.ColumnOfRole(tbTable, TColumnRole::Position);
        TStringList& items = Views.GetColumnItems(tbTable, Position);
        items.Clear();
        for (int r = 0; r < Resources; ++r) {
            // Every third resource has two rows.
            items.Add(r % 3 == 0 ? QStringLiteral("\"\"\"Machine %1\"\"\",,2").arg(r)
                                 : QStringLiteral("\"\"\"Machine %1\"\"\"").arg(r));
        }
        Views.ResetPositionWorkTimes();
        Views.TabControl1Change(nullptr);
        for (int i = 0; i < 60; ++i)
            AddRandom(eoQuiet);
        Views.UndoRedo().Clear();
    }

    int PositionCount() { return Views.GetPositionList(true).Count(); }

    void AddRandom(uint8_t origin)
    {
        const TWhichTable table = Pick(4) == 0 ? tbExclude : tbTable;
        const int32_t position = Pick(8) == 0 ? -1 : Pick(PositionCount());
        TEntryData* entry =
            Views.AddEntry(Views.NextEntryId(), table, origin, Day(2026, 3, 2) + Pick(60), 480 * (1 + Pick(4)), position);
        if (entry && Pick(10) == 0)
            Views.SetCellText(entry, Views.ColumnOfRole(table, TColumnRole::Position), QStringLiteral("*"), origin);
    }

    std::vector<TEntryData*> All(TWhichTable table)
    {
        std::vector<TEntryData*> entries;
        Views.ForEachEntry(table, esAll, [&](TEntryData* entry) { entries.push_back(entry); });
        return entries;
    }

    TEntryData* AnyEntry()
    {
        std::vector<TEntryData*> entries = All(Pick(3) == 0 ? tbExclude : tbTable);
        return entries.empty() ? nullptr : entries[size_t(Pick(int(entries.size())))];
    }

    void Change()
    {
        switch (Pick(9)) {
        case 0:
        case 1:
            AddRandom(eoLocal);
            break;
        case 2:
            if (TEntryData* entry = AnyEntry())
                Views.DeleteEntry(entry, eoLocal);
            break;
        case 3:
        case 4:
            if (TEntryData* entry = AnyEntry())
                Views.SetEntryPosition(entry, Pick(PositionCount()));
            break;
        case 5:
            if (TEntryData* entry = AnyEntry())
                Views.SetEntryStart(entry, Day(2026, 3, 2) + Pick(90));
            break;
        case 6:
            Views.UndoRedo().Undo();
            break;
        case 7:
            Views.UndoRedo().Redo();
            break;
        default: {
            TMainFormDocument::TUndoGroupGuard group(Views);
            for (int n = 0; n < 5; ++n) {
                AddRandom(eoLocal);
                if (TEntryData* entry = AnyEntry())
                    Views.SetEntryPosition(entry, Pick(PositionCount()));
            }
            break;
        }
        }
    }

    // The index against a walk over every entry, for every row of the group
    // shown, and for the whole plan as well as a few spans of days.
    ::testing::AssertionResult IndexAgreesWithAWalk()
    {
        const double inf = std::numeric_limits<double>::infinity();
        std::vector<std::pair<double, double>> windows{{-inf, inf}};
        for (const int days : {0, 3, 14}) {
            const double first = Day(2026, 2, 20) + Pick(110);
            windows.emplace_back(first, first + days);
        }
        for (const auto& [first, last] : windows) {
            if (::testing::AssertionResult agrees = IndexAgreesWithAWalk(first, last); !agrees)
                return agrees << " (days " << first << " to " << last << ")";
        }
        return ::testing::AssertionSuccess();
    }

    // What an entry reaches, its end computed now if it was marked: the bar
    // and the arrow to its deadline.
    bool Reaches(TEntryData* entry, double first, double last)
    {
        const double start = Views.EntryStart(entry);
        double from = start;
        double to = std::max(start, Views.EntryEndDate(entry));
        if (entry->Termin() != 0) {
            from = std::min(from, entry->Termin());
            to = std::max(to, entry->Termin());
        }
        return to >= first && from <= last;
    }

    ::testing::AssertionResult IndexAgreesWithAWalk(double first, double last)
    {
        const int rows = Views.GetShownPositionCount();
        for (const TWhichTable table : {tbTable, tbExclude}) {
            const std::vector<TEntryData*> all = All(table);
            for (int row = 0; row < rows; ++row) {
                // Asked before the walk computes any end that is marked: the
                // index must name what such an end may reach.
                std::vector<TEntryData*> indexed;
                Views.RowIndex().ForEachEntryOfRows(
                    table, row, row, [row](int32_t r) { return r == row; }, [&](TEntryData* entry) { indexed.push_back(entry); },
                    first, last);
                // In the tree's order, each once.
                std::vector<TEntryData*> inOrder;
                for (TEntryData* entry : all) {
                    if (std::find(indexed.begin(), indexed.end(), entry) != indexed.end())
                        inOrder.push_back(entry);
                }
                if (inOrder != indexed)
                    return ::testing::AssertionFailure() << "row " << row << ": not in the tree's order, or twice";
                for (TEntryData* entry : all) {
                    const std::vector<int32_t> on = Views.GetEntryRows(table, entry);
                    const bool shows = (std::find(on.begin(), on.end(), row) != on.end() ||
                                        Views.EntryRow(entry) == UnassignedPosition) &&
                                       Reaches(entry, first, last);
                    const bool found = std::find(indexed.begin(), indexed.end(), entry) != indexed.end();
                    if (shows && !found)
                        return ::testing::AssertionFailure()
                               << "row " << row << ": entry " << entry->Id() << " of table " << int(table)
                               << " at position " << entry->PositionIndex() << " from " << entry->Start() << " to "
                               << entry->End() << " is missing";
                    // Anything more is an entry without a row of its own, which draws nowhere.
                    if (found && Views.EntryRow(entry) >= 0 &&
                        std::find(on.begin(), on.end(), row) == on.end() && Views.EntryRow(entry) != UnassignedPosition)
                        return ::testing::AssertionFailure() << "row " << row << ": entry " << entry->Id()
                                                             << " of row " << Views.EntryRow(entry) << " is listed";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(ChartRowIndexTest, AgreesWithAWalkThroughRandomEditsUndoAndRedo)
{
    ASSERT_TRUE(IndexAgreesWithAWalk());
    for (int step = 0; step < 300; ++step) {
        Change();
        ASSERT_TRUE(IndexAgreesWithAWalk()) << "after step " << step;
    }
}

TEST_F(ChartRowIndexTest, AgreesAfterAnotherGroupAndAResourceWithOneMoreRow)
{
    // Machine 1 (one row) and Machine 3 (two rows).
    TCommaText members;
    members.Add(Views.GetColumnItems(tbTable, Position).Strings(1));
    members.Add(Views.GetColumnItems(tbTable, Position).Strings(3));
    Views.AddResourceGroup(QStringLiteral("Some"), members.GetCommaText());
    Views.SetGroupTabIndex(1);
    Views.TabControl1Change(nullptr);
    ASSERT_EQ(Views.GetShownPositionCount(), 3);
    EXPECT_TRUE(IndexAgreesWithAWalk());
    Views.SetGroupTabIndex(0);
    Views.TabControl1Change(nullptr);
    ASSERT_TRUE(Views.AddRowToResource(4, true));
    EXPECT_TRUE(IndexAgreesWithAWalk());
    for (int step = 0; step < 50; ++step)
        Change();
    EXPECT_TRUE(IndexAgreesWithAWalk());
}

TEST_F(ChartRowIndexTest, ABulkChangeAndANewDocumentAreFiledAgainFromTheTrees)
{
    const int64_t before = Views.RowIndex().Rebuilds();
    {
        TMainFormDocument::TBusyGuard busy(Views, QString());
        for (int i = 0; i < 200; ++i)
            AddRandom(eoQuiet);
    }
    EXPECT_TRUE(IndexAgreesWithAWalk());
    Views.ActionNewExecute(nullptr);
    EXPECT_TRUE(IndexAgreesWithAWalk());
    EXPECT_EQ(Views.RowIndex().Count(), 0u);
    // A document made anew is filed once, when it is asked for.
    EXPECT_GT(Views.RowIndex().Rebuilds(), before);
}

TEST_F(ChartRowIndexTest, InTheMiddleOfAUserActionNoEntryThatWentIsNamed)
{
    ASSERT_TRUE(IndexAgreesWithAWalk());
    TMainFormDocument::TUndoGroupGuard group(Views);
    // The action deletes entries and, before it is done, something paints
    // (a question it asks lets the event loop run).
    for (TEntryData* entry : All(tbTable)) {
        if (Pick(2) == 0)
            Views.DeleteEntry(entry, eoLocal);
    }
    for (TEntryData* entry : All(tbExclude))
        Views.DeleteEntry(entry, eoLocal);
    AddRandom(eoLocal);
    EXPECT_TRUE(IndexAgreesWithAWalk());
}

TEST_F(ChartRowIndexTest, ASingleEditFilesOneEntryAndRebuildsNothing)
{
    ASSERT_TRUE(IndexAgreesWithAWalk());
    const int64_t rebuilds = Views.RowIndex().Rebuilds();
    TEntryData* entry = All(tbTable).front();
    Views.SetEntryPosition(entry, (entry->PositionIndex() + 1) % PositionCount());
    EXPECT_TRUE(IndexAgreesWithAWalk());
    EXPECT_EQ(Views.RowIndex().Rebuilds(), rebuilds);
}

} // namespace

namespace {

class ChartRowIndexByDateTest : public ChartRowIndexTest
{
protected:
    // A new document whose one resource is the lathe.
    void OneResource()
    {
        Views.ActionNewExecute(nullptr);
        TStringList& items = Views.GetColumnItems(tbTable, Views.ColumnOfRole(tbTable, TColumnRole::Position));
        items.Clear();
        items.Add(QStringLiteral("\"\"\"Lathe\"\"\""));
        Views.ResetPositionWorkTimes();
        Views.TabControl1Change(nullptr);
    }

    std::vector<TEntryData*> Named(int row, double first, double last)
    {
        std::vector<TEntryData*> named;
        Views.RowIndex().ForEachEntryOfRows(
            tbTable, row, row, [row](int32_t r) { return r == row; }, [&](TEntryData* entry) { named.push_back(entry); },
            first, last);
        return named;
    }
};

TEST_F(ChartRowIndexByDateTest, ADayOfALongRowNamesTheFewBarsThatReachIt)
{
    OneResource();
    const double first = Day(2026, 1, 5);
    {
        TMainFormDocument::TBusyGuard busy(Views, QString());
        for (int i = 0; i < 2000; ++i)
            Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, first + i, 60, 0);
    }
    ASSERT_TRUE(IndexAgreesWithAWalk());
    const std::vector<TEntryData*> named = Named(0, first + 1000, first + 1000);
    // The bar of that day and its neighbours on the day's edges, not the row.
    EXPECT_GE(named.size(), 1u);
    EXPECT_LE(named.size(), 5u);
    EXPECT_EQ(Named(0, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()).size(),
              2000u);
}

TEST_F(ChartRowIndexByDateTest, AnEndPushedByANewAbsenceIsNamedBeforeItIsComputed)
{
    OneResource();
    // Monday, three working days: ends on Wednesday.
    const double monday = Day(2026, 3, 2);
    TEntryData* task = Views.AddEntry(Views.NextEntryId(), tbTable, eoLocal, monday, 3 * 480, 0);
    ASSERT_NE(task, nullptr);
    const double end = Views.EntryEndDate(task);
    ASSERT_LT(end, monday + 3);
    // Filed by its dates: Friday is beyond it.
    EXPECT_TRUE(Named(0, monday + 4, monday + 4).empty());
    // Two days absent push the end into the next week; the mark sends no
    // notice, and the index must not answer from the dates it filed.
    ASSERT_NE(Views.AddEntry(Views.NextEntryId(), tbExclude, eoLocal, monday, 2 * 480, 0), nullptr);
    const std::vector<TEntryData*> named = Named(0, monday + 4, monday + 4);
    EXPECT_NE(std::find(named.begin(), named.end(), task), named.end());
    EXPECT_GE(Views.EntryEndDate(task), monday + 4);
    // Once computed, it is filed by its new dates.
    const std::vector<TEntryData*> after = Named(0, monday + 4, monday + 4);
    EXPECT_NE(std::find(after.begin(), after.end(), task), after.end());
    EXPECT_TRUE(Named(0, monday + 14, monday + 14).empty());
}

} // namespace

namespace {

// A row asked for costs that row, not every resource: the pointer over the
// chart asks for its row at every move, and a plan may have thousands of
// resources. The task and the absence of the row asked for are named.
TEST_F(ChartRowIndexByDateTest, ARowAskedForCostsThatRowNotEveryResource)
{
    constexpr int Many = 3000;
    Views.ActionNewExecute(nullptr);
    TStringList& items = Views.GetColumnItems(tbTable, Views.ColumnOfRole(tbTable, TColumnRole::Position));
    items.Clear();
    for (int r = 0; r < Many; ++r)
        items.Add(QStringLiteral("\"\"\"Machine %1\"\"\"").arg(r));
    Views.ResetPositionWorkTimes();
    Views.TabControl1Change(nullptr);
    const double monday = Day(2026, 3, 2);
    {
        TMainFormDocument::TBusyGuard busy(Views, QString());
        for (int p = 0; p < Many; ++p)
            Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, monday, 480, p);
        Views.AddEntry(Views.NextEntryId(), tbExclude, eoQuiet, monday, 480, 2000);
    }
    const int row = Views.PositionRows()[2000];

    for (const TWhichTable table : {tbTable, tbExclude}) {
        int asked = 0;
        std::vector<TEntryData*> named;
        Views.RowIndex().ForEachEntryOfRows(
            table, row, row,
            [&](int32_t r) {
                ++asked;
                return r == row;
            },
            [&](TEntryData* entry) { named.push_back(entry); });
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named.front()->PositionIndex(), 2000);
    }
}

} // namespace
