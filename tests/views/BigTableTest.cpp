// A big table filtered in slices from the event loop ends as one pass over
// every row would leave it, also when the filter changes or rows go while
// the slices run; a sort that reads each row's key once orders the rows as
// comparing them two by two does.
#include "ViewsTestSupport.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace orvview;

namespace {

constexpr int Entries = 600;
constexpr int SliceRows = 50;

TFilterParams TextFilter(const QString& mask)
{
    TFilterParams f;
    f.Kind = mask.isEmpty() ? fkNone : fkText;
    f.Mode = fmTextMatch;
    f.Value1 = mask;
    return f;
}

class BigTableTest : public ::testing::Test
{
protected:
    TPinnedToday Pinned{Day(2026, 3, 11) + 0.4};
    TTestViews Views;
    int Slice = TMainFormViews::FilterSliceRows();
    int Text = 0;

    void SetUp() override
    {
        Views.ActionNewExecute(nullptr);
        Views.resize(900, 500);
        Views.show();
        QApplication::processEvents();
        Views.SetChartRange(Day(2026, 2, 1), Day(2026, 6, 30), Day(2026, 3, 1));
        Text = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
        // Texts that differ in case only, ties of dates, and two invalid rows.
        for (int i = 0; i < Entries; ++i) {
            const int k = (i * 37) % Entries;
            TEntryData* e = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 1) + k % 40, 480, 0);
            const QString name = k % 5 == 0 ? QStringLiteral("order %1") : QStringLiteral("Order %1");
            Views.SetRoleCellText(e, TColumnRole::TextCenterMiddle, name.arg(k % 150));
            Views.SetRoleCellText(e, TColumnRole::Length, QString::number(k % 7));
            if (i == 17 || i == 400)
                Views.SetRoleCellText(e, TColumnRole::Start, QStringLiteral("x"));
            Views.UpdateEntryFields(e);
        }
        // The idle work finds which rows are valid.
        Views.IdleTimerTimer();
        Views.SliderTimer().stop();
        ASSERT_FALSE(Views.IsEntryValid(Row(17)));
        ASSERT_TRUE(Views.IsEntryValid(Row(18)));
    }
    void TearDown() override { TMainFormViews::SetFilterSliceRows(Slice); }

    TEntryData* Row(int i)
    {
        int k = 0;
        TEntryData* found = nullptr;
        Views.ForEachEntry(tbTable, esAll, [&](TEntryData* e) {
            if (k++ == i)
                found = e;
        });
        return found;
    }
    // Each row's id and whether it is hidden, in the table's order.
    std::vector<std::pair<int32_t, bool>> Rows()
    {
        std::vector<std::pair<int32_t, bool>> rows;
        Views.ForEachEntry(tbTable, esAll,
                           [&](TEntryData* e) { rows.emplace_back(e->Id(), Views.IsEntryHidden(e)); });
        return rows;
    }
    // What one pass over every row leaves for `mask`.
    std::vector<std::pair<int32_t, bool>> OneShot(const QString& mask)
    {
        TMainFormViews::SetFilterSliceRows(Entries * 10);
        Views.SetColumnFilter(tbTable, Text, TextFilter(mask));
        EXPECT_FALSE(Views.FilterPending());
        std::vector<std::pair<int32_t, bool>> rows = Rows();
        Views.SetColumnFilter(tbTable, Text, TextFilter(QString()));
        TMainFormViews::SetFilterSliceRows(SliceRows);
        return rows;
    }
    bool Settle() { return orvtest::RunLoopUntil([&] { return !Views.FilterPending(); }, orvtest::HangCeiling); }
    // The rows' ids in the table's order.
    std::vector<int32_t> Order()
    {
        std::vector<int32_t> ids;
        Views.ForEachEntry(tbTable, esAll, [&](TEntryData* e) { ids.push_back(e->Id()); });
        return ids;
    }
    // The reorder that takes the rows of `sorted` back to the order `before`.
    static std::vector<uint32_t> BackTo(const std::vector<int32_t>& before, const std::vector<int32_t>& sorted)
    {
        std::vector<uint32_t> back;
        for (const int32_t id : before)
            back.push_back(uint32_t(std::find(sorted.begin(), sorted.end(), id) - sorted.begin()));
        return back;
    }
    // The rows, back in the order `before`, sorted by comparing two rows at a
    // time come out as `sorted` did.
    void ExpectComparingRowsSortsAs(const std::vector<int32_t>& before, const std::vector<int32_t>& sorted, int column,
                                    TSortDirection direction)
    {
        TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
        ASSERT_TRUE(tree->ReorderChildren(nullptr, BackTo(before, sorted)));
        ASSERT_EQ(Order(), before);
        tree->Header()->SetSortDirection(direction);
        tree->SortTree(column, direction);
        EXPECT_EQ(sorted, Order());
    }
};

} // namespace

TEST_F(BigTableTest, AFilterAppliedInSlicesEndsAsOnePassWouldAlsoWhenAnotherKeyComesMidWay)
{
    struct Case
    {
        const char* Before; // the filter in force when the case begins
        const char* First;
        // A second filter typed after this many turns of the event loop; none without one.
        std::optional<int> Turns;
        const char* Second;
    };
    const Case cases[] = {
        {"", "*1*", std::nullopt, ""},
        {"*2*", "order 1*", std::nullopt, ""},
        {"", "*1", 0, "*12"},
        {"*3*", "*1", 2, "*1?"},
        {"*7", "*1?", 1, ""},
        {"", "nothing", 3, "*"},
    };
    for (const Case& c : cases) {
        const QString final = QString::fromLatin1(c.Turns ? c.Second : c.First);
        const auto expected = OneShot(final);
        TMainFormViews::SetFilterSliceRows(SliceRows);
        Views.SetColumnFilter(tbTable, Text, TextFilter(QString::fromLatin1(c.Before)));
        ASSERT_TRUE(Settle());
        // Rows selected before the filter: those it hides lose their selection.
        TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
        tree->SelectAll(false);
        Views.SetColumnFilter(tbTable, Text, TextFilter(QString::fromLatin1(c.First)));
        ASSERT_TRUE(Views.FilterPending()) << "a table of many slices is not filtered at once";
        if (c.Turns) {
            for (int turn = 0; turn < *c.Turns; ++turn)
                QApplication::processEvents();
            ASSERT_TRUE(Views.FilterPending()) << c.First;
            Views.SetColumnFilter(tbTable, Text, TextFilter(final));
        }
        ASSERT_TRUE(Settle()) << c.First;
        EXPECT_EQ(Rows(), expected) << c.Before << " -> " << c.First << " -> " << (c.Turns ? c.Second : "");
        Views.ForEachEntry(tbTable, esAll, [&](TEntryData* e) {
            EXPECT_FALSE(Views.IsEntryHidden(e) && Views.IsEntrySelected(e)) << "a hidden row stays selected";
        });
        tree->ClearSelection();
    }
    Views.SetColumnFilter(tbTable, Text, TextFilter(QString()));
    ASSERT_TRUE(Settle());
}

// Rows deleted while the slices run: the pass goes on over those that are
// left and ends as one pass over them would.
TEST_F(BigTableTest, RowsDeletedWhileAFilterIsAppliedLeaveTheRestFiltered)
{
    TMainFormViews::SetFilterSliceRows(SliceRows);
    Views.SetColumnFilter(tbTable, Text, TextFilter(QStringLiteral("*1*")));
    QApplication::processEvents();
    ASSERT_TRUE(Views.FilterPending());
    std::vector<TEntryData*> doomed;
    int k = 0;
    Views.ForEachEntry(tbTable, esAll, [&](TEntryData* e) {
        if (k++ % 3 == 0)
            doomed.push_back(e);
    });
    {
        TMainFormDocument::TUndoGroupGuard group(Views);
        for (TEntryData* e : doomed)
            Views.DeleteEntry(e, eoLocal);
    }
    ASSERT_TRUE(Settle());
    const auto sliced = Rows();
    EXPECT_EQ(int(sliced.size()), Entries - int(doomed.size()));
    EXPECT_EQ(sliced, OneShot(QStringLiteral("*1*")));
}

// Sorting by a column puts the rows in the order the comparison of two rows
// gives, invalid rows first either way, ties in their old order.
TEST_F(BigTableTest, SortingByAColumnOrdersAsComparingRowsDoes)
{
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    const std::vector<int32_t> before = Order();
    for (const TColumnRole role : {TColumnRole::TextCenterMiddle, TColumnRole::Start, TColumnRole::Length}) {
        const int column = Views.ColumnOfRole(tbTable, role);
        for (const TSortDirection direction : {sdAscending, sdDescending}) {
            SCOPED_TRACE(testing::Message() << int(role) << " " << int(direction));
            Views.SetSortKeys(tbTable, {{column, direction}});
            Views.ApplySortKeys(tbTable);
            const std::vector<int32_t> sorted = Order();
            // Back to the order before, then two rows compared at a time.
            ExpectComparingRowsSortsAs(before, sorted, column, direction);
            ASSERT_TRUE(tree->ReorderChildren(nullptr, BackTo(before, sorted)));
            EXPECT_NE(sorted, before);
        }
    }
}

TEST_F(BigTableTest, AReorderThatIsNoPermutationMovesNothing)
{
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    std::vector<uint32_t> identity(Entries);
    for (uint32_t i = 0; i < identity.size(); ++i)
        identity[i] = i;
    std::vector<uint32_t> twice = identity;
    twice[1] = 0;
    std::vector<uint32_t> outside = identity;
    outside[2] = Entries;
    std::vector<uint32_t> shorter(identity.begin(), identity.end() - 1);
    const auto ids = [&] {
        std::vector<int32_t> order;
        Views.ForEachEntry(tbTable, esAll, [&](TEntryData* e) { order.push_back(e->Id()); });
        return order;
    };
    const std::vector<int32_t> before = ids();
    for (const auto* bad : {&twice, &outside, &shorter})
        EXPECT_FALSE(tree->ReorderChildren(nullptr, *bad));
    EXPECT_EQ(ids(), before);
    std::reverse(identity.begin(), identity.end());
    EXPECT_TRUE(tree->ReorderChildren(nullptr, identity));
    std::vector<int32_t> reversed = before;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(ids(), reversed);
}

// The rows handed over in their new order: a list that is not every row of
// the table once (one twice, one missing, a row of the other table, none)
// moves nothing; a whole list puts the rows in its order.
TEST_F(BigTableTest, AReorderByRowsTakesOnlyEveryRowOnce)
{
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    std::vector<PGridNode> rows;
    for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node))
        rows.push_back(node);
    ASSERT_EQ(int(rows.size()), Entries);
    TEntryData* absence = Views.AddEntry(Views.NextEntryId(), tbExclude, eoQuiet, Day(2026, 3, 2), 480, 0);
    ASSERT_TRUE(absence && absence->Node());
    std::vector<PGridNode> twice = rows;
    twice[1] = rows[0];
    std::vector<PGridNode> foreign = rows;
    foreign[0] = absence->Node();
    std::vector<PGridNode> none = rows;
    none[3] = nullptr;
    std::vector<PGridNode> shorter(rows.begin(), rows.end() - 1);
    // Found wrong at the end, after every other row took its new place: the
    // last row again, a row of the other table, none, and the first row
    // again where the missing row's place was the one it took.
    std::vector<PGridNode> reversed(rows.rbegin(), rows.rend());
    std::vector<PGridNode> lastTwice = reversed;
    lastTwice.back() = reversed[1];
    std::vector<PGridNode> lastForeign = reversed;
    lastForeign.back() = absence->Node();
    std::vector<PGridNode> lastNone = reversed;
    lastNone.back() = nullptr;
    std::vector<PGridNode> intoTheMissingPlace = reversed;
    intoTheMissingPlace.back() = reversed.front();
    const auto ids = [&] {
        std::vector<int32_t> order;
        Views.ForEachEntry(tbTable, esAll, [&](TEntryData* e) { order.push_back(e->Id()); });
        return order;
    };
    // The chain holds together both ways, with each row's place.
    const auto expectWholeChain = [&] {
        uint32_t index = 0;
        PGridNode previous = nullptr;
        for (PGridNode node = tree->RootNode()->FirstChild; node; node = node->NextSibling) {
            EXPECT_EQ(node->PrevSibling, previous);
            EXPECT_EQ(node->Index, index++);
            previous = node;
        }
        EXPECT_EQ(tree->RootNode()->LastChild, previous);
        EXPECT_EQ(index, uint32_t(Entries));
    };
    const std::vector<int32_t> before = ids();
    const std::vector<PGridNode>* bads[] = {&twice,     &foreign,     &none,     &shorter,
                                            &lastTwice, &lastForeign, &lastNone, &intoTheMissingPlace};
    for (const auto* bad : bads) {
        SCOPED_TRACE(std::find(std::begin(bads), std::end(bads), bad) - std::begin(bads));
        EXPECT_FALSE(tree->ReorderChildren(nullptr, *bad));
        EXPECT_EQ(ids(), before);
        expectWholeChain();
    }
    // Every second row first, then the others backwards.
    std::vector<PGridNode> mixed;
    for (size_t i = 0; i < rows.size(); i += 2)
        mixed.push_back(rows[i]);
    for (size_t i = rows.size(); i-- > 0;) {
        if (i % 2 == 1)
            mixed.push_back(rows[i]);
    }
    ASSERT_TRUE(tree->ReorderChildren(nullptr, mixed));
    std::vector<int32_t> expected;
    for (const PGridNode node : mixed)
        expected.push_back(Views.EntryOfNode(tree, node)->Id());
    EXPECT_EQ(ids(), expected);
    expectWholeChain();
}

// A sort after rows went or came since the last sort starts from the
// rows' order as it is then: ties keep that order, as the comparison of two
// rows from the same order keeps them.
TEST_F(BigTableTest, ASortAfterRowsWentOrCameStartsFromTheirOrderThen)
{
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    const int length = Views.ColumnOfRole(tbTable, TColumnRole::Length);
    const auto nodeAt = [&](uint32_t place) {
        PGridNode node = tree->RootNode()->FirstChild;
        for (uint32_t i = 0; node && i < place; ++i)
            node = node->NextSibling;
        return node;
    };
    // Sorted by the text, then by the length (many ties) after each change.
    const auto add = [&] {
        TEntryData* e = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 3), 480, 0);
        Views.SetRoleCellText(e, TColumnRole::Length, QStringLiteral("3"));
        Views.UpdateEntryFields(e);
    };
    const auto remove = [&](uint32_t place) { Views.DeleteEntry(Views.EntryOfNode(tree, nodeAt(place)), eoQuiet); };
    const std::function<void()> changes[] = {
        // As many rows as before, one of them elsewhere.
        [&] {
            remove(300);
            add();
        },
        [&] {
            add();
            remove(5);
        },
        [&] { remove(42); },
        add,
    };
    for (const auto& change : changes) {
        Views.SetSortKeys(tbTable, {{Text, sdAscending}});
        Views.ApplySortKeys(tbTable);
        SCOPED_TRACE(&change - changes);
        change();
        const std::vector<int32_t> before = Order();
        Views.SetSortKeys(tbTable, {{length, sdDescending}});
        Views.ApplySortKeys(tbTable);
        ExpectComparingRowsSortsAs(before, Order(), length, sdDescending);
    }
}

// Clicks on the same column one way and back keep each row's key: each
// order is the one comparing two rows from the order before gives, also
// when a cell changed, a row came or went, or a filter hides rows between
// two clicks.
TEST_F(BigTableTest, SortingTheSameColumnBackAndForthOrdersAsComparingRowsDoes)
{
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    // The rows of `before` sorted stably by comparing two rows at a time,
    // the tree left as it is.
    const auto compared = [&](const std::vector<int32_t>& before, int column, TSortDirection direction) {
        tree->Header()->SetSortDirection(direction);
        std::vector<int32_t> ids = before;
        std::stable_sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) {
            int result = 0;
            Views.GridStringTreeCompareNodes(tree, Views.FindEntryById(a)->Node(), Views.FindEntryById(b)->Node(),
                                             column, result);
            return direction == sdAscending ? result < 0 : result > 0;
        });
        return ids;
    };
    const auto middle = [&] { return Row(Entries / 2); };
    const struct
    {
        const char* Name;
        std::function<void()> Between; // done before the third click
    } changes[] = {
        {"nothing", [] {}},
        {"a text", [&] { Views.SetCellText(middle(), Text, QStringLiteral("Order 0"), eoLocal); }},
        {"a start",
         [&] { Views.SetRoleCellText(middle(), TColumnRole::Start, Views.DateTimeToCellText(Day(2026, 2, 2))); }},
        {"a length", [&] { Views.SetRoleCellText(middle(), TColumnRole::Length, QStringLiteral("6")); }},
        {"a row gone", [&] { Views.DeleteEntry(middle(), eoLocal); }},
        {"a row added",
         [&] {
             TEntryData* e = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 3), 480, 0);
             Views.SetRoleCellText(e, TColumnRole::TextCenterMiddle, QStringLiteral("order 3"));
             Views.SetRoleCellText(e, TColumnRole::Length, QStringLiteral("3"));
             Views.UpdateEntryFields(e);
         }},
        {"a filter", [&] { Views.SetColumnFilter(tbTable, Text, TextFilter(QStringLiteral("*1*"))); }},
    };
    TMainFormViews::SetFilterSliceRows(Entries * 10);
    for (const TColumnRole role : {TColumnRole::TextCenterMiddle, TColumnRole::Start, TColumnRole::Length}) {
        const int column = Views.ColumnOfRole(tbTable, role);
        for (const auto& change : changes) {
            SCOPED_TRACE(testing::Message() << int(role) << " " << change.Name);
            // Up, down, up again after the change, and down again.
            const struct
            {
                TSortDirection Direction;
                bool ChangeFirst;
            } clicks[] = {{sdAscending, false}, {sdDescending, false}, {sdAscending, true}, {sdDescending, false}};
            for (const auto& click : clicks) {
                if (click.ChangeFirst)
                    change.Between();
                const std::vector<int32_t> before = Order();
                Views.SetSortKeys(tbTable, {{column, click.Direction}});
                Views.ApplySortKeys(tbTable);
                const std::vector<int32_t> sorted = Order();
                EXPECT_EQ(sorted, compared(before, column, click.Direction)) << int(click.Direction);
                EXPECT_NE(sorted, before);
            }
            Views.SetColumnFilter(tbTable, Text, TextFilter(QString()));
            Views.IdleTimerTimer();
        }
    }
}
