// The chart's index of entries by row stays what a walk over the plan would
// find, whatever changes the plan: edits, moves to other resources, adds and
// deletes, undo and redo, bulk work, another group, a resource with more
// rows, a document made anew. A bar the index missed would not be drawn.
#include "ViewsTestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// The status bar's counts of the group's and the filtered entries are read
// from the index and the tree, not from a walk: they must equal one, for
// entries on a resource of the group or not, without one ("*"), with one
// that is not known, hidden by a filter or not, in either table.
::testing::AssertionResult CountsAgreeWithAWalk(TTestViews& views)
{
    for (const TWhichTable table : {tbTable, tbExclude}) {
        int inGroup = 0;
        int shown = 0;
        views.ForEachEntry(table, esAll, [&](TEntryData* entry) {
            const int32_t row = views.EntryRow(entry);
            if (row >= 0 || row == UnassignedPosition)
                ++inGroup;
            if (!views.IsEntryHidden(entry))
                ++shown;
        });
        if (views.GetGroupEntryCount(table) != inGroup || views.GetVisibleEntryCount(table) != shown)
            return ::testing::AssertionFailure()
                   << "table " << int(table) << ": in the group " << views.GetGroupEntryCount(table) << " for "
                   << inGroup << ", filtered " << views.GetVisibleEntryCount(table) << " for " << shown;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ChartRowIndexTest, TheStatusCountsAgreeWithAWalkInEveryGroupAndFilter)
{
    TCommaText members;
    members.Add(Views.GetColumnItems(tbTable, Position).Strings(1));
    members.Add(Views.GetColumnItems(tbTable, Position).Strings(3));
    Views.AddResourceGroup(QStringLiteral("Some"), members.GetCommaText());
    const int start = Views.ColumnOfRole(tbTable, TColumnRole::Start);
    ASSERT_TRUE(CountsAgreeWithAWalk(Views));
    for (int step = 0; step < 240; ++step) {
        switch (step % 40) {
        case 10:
            Views.SetGroupTabIndex(1);
            Views.TabControl1Change(nullptr);
            break;
        case 20: {
            TFilterParams filter;
            filter.Kind = fkDate;
            filter.Mode = fmFromTo;
            filter.Value1 = Views.DateTimeToCellText(Day(2026, 3, 10));
            filter.Value2 = Views.DateTimeToCellText(Day(2026, 4, 10));
            Views.SetColumnFilter(tbTable, start, filter);
            break;
        }
        case 30:
            Views.SetGroupTabIndex(0);
            Views.TabControl1Change(nullptr);
            Views.SetColumnFilter(tbTable, start, TFilterParams());
            break;
        default:
            if (Pick(6) > 0) {
                Change();
            } else if (TEntryData* entry = AnyEntry()) {
                // A position no resource has, or none at all.
                const TWhichTable table = entry->Table();
                Views.SetCellText(entry, Views.ColumnOfRole(table, TColumnRole::Position),
                                  Pick(2) == 0 ? QStringLiteral("Nobody") : QStringLiteral("*"), eoLocal);
            }
            break;
        }
        ASSERT_TRUE(CountsAgreeWithAWalk(Views)) << "after step " << step;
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

// A row in order stays in the order a fresh sort of it gives, ties broken
// alike, while its entries move, go, come or have their ends marked: each is
// put back in its place rather than the row sorted again.
class ChartRowIndexOrderTest : public ChartRowIndexByDateTest
{
protected:
    // Every row of both tables brought into order, as a paint of the whole plan would.
    void AskEveryRow()
    {
        for (const TWhichTable table : {tbTable, tbExclude}) {
            for (int32_t p = -1; p < PositionCount(); ++p)
                Views.RowIndex().OrderOf(table, p);
        }
    }

    ::testing::AssertionResult OrderAgreesWithAFreshSort()
    {
        TChartRowIndex fresh(Views);
        for (const TWhichTable table : {tbTable, tbExclude}) {
            for (int32_t p = -1; p < PositionCount(); ++p) {
                const TChartRowIndex::TOrder kept = Views.RowIndex().OrderOf(table, p);
                const TChartRowIndex::TOrder sorted = fresh.OrderOf(table, p);
                if (kept.ByDate != sorted.ByDate)
                    return ::testing::AssertionFailure()
                           << "table " << int(table) << ", position " << p << ": " << kept.ByDate.size()
                           << " placed by date, not in the order of a sort of " << sorted.ByDate.size();
                if (kept.Unsure != sorted.Unsure)
                    return ::testing::AssertionFailure() << "table " << int(table) << ", position " << p
                                                         << ": other entries without a place by date";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Tasks of one resource, many starting on the same day: ties for the order to break.
    std::vector<TEntryData*> Crowd(int count)
    {
        OneResource();
        std::vector<TEntryData*> tasks;
        const double monday = Day(2026, 3, 2);
        for (int i = 0; i < count; ++i)
            tasks.push_back(Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, monday + (i % 3 == 0 ? i / 3 : 0),
                                           480 * (1 + i % 4), 0));
        Views.UndoRedo().Clear();
        // Their ends computed, as the first paint leaves them.
        for (TEntryData* task : tasks)
            Views.EntryEndDate(task);
        return tasks;
    }
};

TEST_F(ChartRowIndexOrderTest, RandomEditsUndoAndRedoKeepTheOrderOfAFreshSort)
{
    AskEveryRow();
    ASSERT_TRUE(OrderAgreesWithAFreshSort());
    for (int step = 0; step < 300; ++step) {
        Change();
        ASSERT_TRUE(OrderAgreesWithAFreshSort()) << "after step " << step;
    }
}

TEST_F(ChartRowIndexOrderTest, EachChangeAmongTiesPutsTheEntryWhereASortWould)
{
    const double monday = Day(2026, 3, 2);
    struct TCase
    {
        const char* Name;
        std::function<void(std::vector<TEntryData*>&)> Change;
        // An absence marks every end it may push: the row may be sorted whole.
        bool OneByOne = true;
    };
    const std::vector<TCase> cases{
        {"moved a day later, past its ties",
         [this](std::vector<TEntryData*>& tasks) {
             Views.SetEntryStart(tasks[1], Views.EntryStart(tasks[1]) + 1);
         }},
        {"moved a day earlier, among other ties",
         [this, monday](std::vector<TEntryData*>& tasks) {
             Views.SetEntryStart(tasks[9], monday + 1);
         }},
        {"moved onto the same day again",
         [this](std::vector<TEntryData*>& tasks) {
             Views.SetEntryStart(tasks[2], Views.EntryStart(tasks[2]));
             Views.SetEntryLength(tasks[2], 480 * 9);
         }},
        {"a deadline before its start",
         [this, monday](std::vector<TEntryData*>& tasks) {
             Views.SetEntryTermin(tasks[4], monday - 3);
         }},
        {"a new one among the ties",
         [this, monday](std::vector<TEntryData*>& tasks) {
             tasks.push_back(Views.AddEntry(Views.NextEntryId(), tbTable, eoLocal, monday, 480, 0));
         }},
        {"one of the ties deleted",
         [this](std::vector<TEntryData*>& tasks) {
             Views.DeleteEntry(tasks[5], eoLocal);
             tasks.erase(tasks.begin() + 5);
         }},
        {"moved to no resource and back",
         [this](std::vector<TEntryData*>& tasks) {
             const int column = Views.ColumnOfRole(tbTable, TColumnRole::Position);
             Views.SetCellText(tasks[7], column, QStringLiteral("*"), eoLocal);
             Views.RowIndex().OrderOf(tbTable, -1);
             Views.SetEntryPosition(tasks[7], 0);
         }},
        {"an absence that pushes the ends it meets",
         [this, monday](std::vector<TEntryData*>&) {
             Views.AddEntry(Views.NextEntryId(), tbExclude, eoLocal, monday + 11, 480, 0);
         },
         false},
        {"a move undone",
         [this](std::vector<TEntryData*>& tasks) {
             Views.SetEntryStart(tasks[3], Views.EntryStart(tasks[3]) + 2);
             Views.RowIndex().OrderOf(tbTable, 0);
             Views.UndoRedo().Undo();
         }},
    };
    for (const TCase& c : cases) {
        std::vector<TEntryData*> tasks = Crowd(40);
        AskEveryRow();
        const int64_t sorted = Views.RowIndex().RowsSorted();
        c.Change(tasks);
        EXPECT_TRUE(OrderAgreesWithAFreshSort()) << c.Name;
        // Once more with the ends computed, as a paint leaves them.
        for (TEntryData* task : tasks)
            Views.EntryEndDate(task);
        EXPECT_TRUE(OrderAgreesWithAFreshSort()) << c.Name << ", ends computed";
        if (c.OneByOne) {
            EXPECT_EQ(Views.RowIndex().RowsSorted(), sorted) << c.Name << ": a row was sorted whole";
        }
    }
}

TEST_F(ChartRowIndexOrderTest, MoreChangesToARowThanPlacingEachIsWorthSortItOnce)
{
    std::vector<TEntryData*> tasks = Crowd(200);
    AskEveryRow();
    const int64_t sorted = Views.RowIndex().RowsSorted();
    {
        TMainFormDocument::TUndoGroupGuard group(Views);
        for (size_t i = 0; i < tasks.size(); i += 2)
            Views.SetEntryStart(tasks[i], Views.EntryStart(tasks[i]) + 1);
    }
    EXPECT_TRUE(OrderAgreesWithAFreshSort());
    EXPECT_EQ(Views.RowIndex().RowsSorted(), sorted + 1);
}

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
