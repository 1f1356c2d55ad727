// What a reader learns of a tree's rows stays right after every change of
// the shown rows: the interface answers row and node questions from an index
// of the shown rows built at an earlier question, and each change below must
// make it build that index again. Each case asks every row first (so that
// the index exists), changes the tree, then compares every answer with a
// walk over the shown rows.
#include "InputTestSupport.h"

#include <gtest/gtest.h>

#include "components/GridTrees/GridTreeAccessible.h"

#include <QAccessible>

#include <functional>
#include <ostream>
#include <vector>

namespace {

constexpr int RowCount = 150; // more than two marks of the index

// The shown rows in order, walked.
std::vector<PGridNode> ShownRows(TBaseGridTree& tree)
{
    std::vector<PGridNode> rows;
    for (PGridNode run = tree.GetFirstVisible(); run; run = tree.GetNextVisible(run))
        rows.push_back(run);
    return rows;
}

struct TRowsChange
{
    const char* Name;
    // A table (a flat list under its header) or a tree with a parent of ten
    // children among its rows, expanded.
    bool Table;
    std::function<void(InputTestTree&, std::vector<PGridNode>& rows, PGridNode parent)> Change;
    // Nodes that the change took out of the shown rows, still alive.
    std::function<std::vector<PGridNode>(std::vector<PGridNode>& rows, PGridNode parent)> Gone;
    // The row focused and selected before the change, one the change keeps.
    int FocusedRow = RowCount - 3;
};

// Named by its case in a failure.
void PrintTo(const TRowsChange& change, std::ostream* os)
{
    *os << change.Name;
}

std::vector<PGridNode> NoneGone(std::vector<PGridNode>&, PGridNode)
{
    return {};
}

std::vector<TRowsChange> Changes()
{
    return {
        {"sorted the other way", true,
         [](InputTestTree& tree, std::vector<PGridNode>&, PGridNode) { tree.SortTree(0, sdDescending); }, NoneGone},
        {"reordered by the window", true,
         [](InputTestTree& tree, std::vector<PGridNode>&, PGridNode) {
             std::vector<uint32_t> order;
             for (uint32_t i = 0; i < RowCount; ++i)
                 order.push_back((i * 7) % RowCount); // 7 and 150 share no factor: every row once
             ASSERT_TRUE(tree.ReorderChildren(nullptr, order));
         },
         NoneGone},
        {"rows filtered out", true,
         [](InputTestTree& tree, std::vector<PGridNode>& rows, PGridNode) {
             for (int i = 3; i < RowCount; i += 5)
                 tree.SetIsVisible(rows[size_t(i)], false);
         },
         [](std::vector<PGridNode>& rows, PGridNode) {
             std::vector<PGridNode> gone;
             for (int i = 3; i < RowCount; i += 5)
                 gone.push_back(rows[size_t(i)]);
             return gone;
         }},
        {"filtered rows shown again", true,
         [](InputTestTree& tree, std::vector<PGridNode>& rows, PGridNode) {
             tree.SetIsVisible(rows[70], false);
             // The index is asked for in between: it must not keep the hidden state.
             (void)QAccessible::queryAccessibleInterface(&tree)->tableInterface()->rowCount();
             tree.SetIsVisible(rows[70], true);
             tree.SetIsVisible(rows[10], false);
         },
         [](std::vector<PGridNode>& rows, PGridNode) { return std::vector<PGridNode>{rows[10]}; }},
        {"a row inserted in the middle", true,
         [](InputTestTree& tree, std::vector<PGridNode>& rows, PGridNode) {
             PGridNode added = tree.Add(QStringLiteral("Inserted"));
             tree.MoveTo(added, rows[40], amInsertBefore, false);
         },
         NoneGone},
        {"a row deleted", true,
         [](InputTestTree& tree, std::vector<PGridNode>& rows, PGridNode) { tree.DeleteNode(rows[5]); }, NoneGone},
        {"a row moved down", true,
         [](InputTestTree& tree, std::vector<PGridNode>& rows, PGridNode) {
             tree.MoveTo(rows[2], rows[120], amInsertAfter, false);
         },
         NoneGone},
        {"a parent collapsed", false,
         [](InputTestTree& tree, std::vector<PGridNode>&, PGridNode parent) { tree.SetExpanded(parent, false); },
         [](std::vector<PGridNode>&, PGridNode parent) {
             std::vector<PGridNode> gone;
             for (PGridNode child = parent->FirstChild; child; child = child->NextSibling)
                 gone.push_back(child);
             return gone;
         }},
        // The same changes made within an update bracket, as the window's
        // bulk work makes them: the bracket's end must not lose them.
        {"rows filtered out within an update", true,
         [](InputTestTree& tree, std::vector<PGridNode>& rows, PGridNode) {
             tree.BeginUpdate();
             for (int i = 3; i < RowCount; i += 5)
                 tree.SetIsVisible(rows[size_t(i)], false);
             tree.EndUpdate();
         },
         [](std::vector<PGridNode>& rows, PGridNode) {
             std::vector<PGridNode> gone;
             for (int i = 3; i < RowCount; i += 5)
                 gone.push_back(rows[size_t(i)]);
             return gone;
         }},
        {"a row deleted and one moved within an update", true,
         [](InputTestTree& tree, std::vector<PGridNode>& rows, PGridNode) {
             tree.BeginUpdate();
             tree.DeleteNode(rows[5]);
             tree.MoveTo(rows[2], rows[120], amInsertAfter, false);
             tree.EndUpdate();
         },
         NoneGone},
        {"sorted within an update", true,
         [](InputTestTree& tree, std::vector<PGridNode>&, PGridNode) {
             tree.BeginUpdate();
             tree.SortTree(0, sdDescending);
             tree.EndUpdate();
         },
         NoneGone},
        {"a child hidden and its parent collapsed within an update", false,
         [](InputTestTree& tree, std::vector<PGridNode>&, PGridNode parent) {
             tree.BeginUpdate();
             tree.SetIsVisible(parent->FirstChild, false);
             tree.SetExpanded(parent, false);
             tree.EndUpdate();
         },
         [](std::vector<PGridNode>&, PGridNode parent) {
             std::vector<PGridNode> gone;
             for (PGridNode child = parent->FirstChild; child; child = child->NextSibling)
                 gone.push_back(child);
             return gone;
         }},
        // Rows added after the last one or taken from the end: the index
        // keeps its marks before them and walks only the end again.
        {"a row added at the end", true,
         [](InputTestTree& tree, std::vector<PGridNode>&, PGridNode) { tree.Add(QStringLiteral("Added")); },
         NoneGone},
        {"the last rows deleted", true,
         [](InputTestTree& tree, std::vector<PGridNode>& rows, PGridNode) {
             for (int i = RowCount - 1; i >= 140; --i)
                 tree.DeleteNode(rows[size_t(i)]);
         },
         NoneGone, 100},
        {"rows deleted down to a mark and others added with questions between", true,
         [](InputTestTree& tree, std::vector<PGridNode>& rows, PGridNode) {
             QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(&tree)->tableInterface();
             // Freed nodes' places may be used again by the nodes added.
             for (int i = RowCount - 1; i >= 128; --i)
                 tree.DeleteNode(rows[size_t(i)]);
             EXPECT_EQ(table->rowCount(), 128);
             tree.DeleteNode(rows[127]);
             for (int i = 0; i < 3; ++i)
                 tree.Add(QStringLiteral("Added %1").arg(i));
             EXPECT_EQ(table->rowCount(), 130);
             EXPECT_EQ(GridTreeAccessibleOf(&tree)->NodeOfRow(129), tree.GetLastVisible());
             tree.Add(QStringLiteral("Added last"));
         },
         NoneGone, 100},
        {"a row added at the end and one deleted in the middle", true,
         [](InputTestTree& tree, std::vector<PGridNode>& rows, PGridNode) {
             tree.Add(QStringLiteral("Added"));
             tree.DeleteNode(rows[30]);
         },
         NoneGone},
        {"the last row deleted and a row added at the end within an update", true,
         [](InputTestTree& tree, std::vector<PGridNode>& rows, PGridNode) {
             tree.BeginUpdate();
             tree.DeleteNode(rows[RowCount - 1]);
             tree.Add(QStringLiteral("Added"));
             tree.EndUpdate();
         },
         NoneGone},
        {"a row added at the end and hidden", true,
         [](InputTestTree& tree, std::vector<PGridNode>&, PGridNode) {
             tree.Add(QStringLiteral("Added"));
             tree.SetIsVisible(tree.Add(QStringLiteral("Hidden")), false);
         },
         NoneGone},
        {"a row added at the end of a tree", false,
         [](InputTestTree& tree, std::vector<PGridNode>&, PGridNode) { tree.Add(QStringLiteral("Added")); },
         NoneGone},
        {"children shown above their parent", false,
         [](InputTestTree& tree, std::vector<PGridNode>&, PGridNode) {
             TCustomGridTreeOptions& options = tree.TreeOptions();
             options.SetPaintOptions(options.PaintOptions() | toChildrenAbove);
         },
         NoneGone},
    };
}

class AccessibleRows : public testing::TestWithParam<TRowsChange>
{
protected:
    InputWindow Window;
    std::vector<PGridNode> Rows;
    PGridNode Parent = nullptr;

    void SetUp() override
    {
        InputTestTree& tree = *Window.Tree;
        tree.ShowTaskAndNoteColumns();
        tree.OnCompareNodes = [&tree](TBaseGridTree*, PGridNode a, PGridNode b, TColumnIndex, int& result) {
            result = QString::compare(tree.Texts.value(a), tree.Texts.value(b));
        };
        tree.TreeOptions().SetSelectionOptions(toMultiSelect);
        for (int i = 0; i < RowCount; ++i)
            Rows.push_back(tree.Add(QStringLiteral("Row %1").arg(i, 3, 10, QLatin1Char('0'))));
        TCustomGridTreeOptions& options = tree.TreeOptions();
        if (GetParam().Table) {
            options.SetPaintOptions(options.PaintOptions() & ~(toShowRoot | toShowTreeLines));
        } else {
            Parent = Rows[60];
            for (int i = 0; i < 10; ++i)
                tree.Add(QStringLiteral("Child %1").arg(i), Parent);
            tree.SetExpanded(Parent, true);
        }
        ASSERT_TRUE(Window.ShowActive());
        ASSERT_NE(Interface(), nullptr);
    }

    QAccessibleInterface* Interface() const { return QAccessible::queryAccessibleInterface(Window.Tree); }
    TGridTreeAccessible& Accessible() const { return *GridTreeAccessibleOf(Window.Tree); }

    // Every row and node asked for, as a reader going through the table does.
    void AskEveryRow()
    {
        TGridTreeAccessible& accessible = Accessible();
        const std::vector<PGridNode> shown = ShownRows(*Window.Tree);
        ASSERT_EQ(accessible.rowCount(), int(shown.size()));
        for (size_t row = 0; row < shown.size(); ++row) {
            ASSERT_EQ(accessible.NodeOfRow(int(row)), shown[row]) << row;
            ASSERT_EQ(accessible.RowOfNode(shown[row]), int(row)) << row;
        }
    }
};

} // namespace

TEST_P(AccessibleRows, AnswersFollowTheChangedRows)
{
    const TRowsChange& change = GetParam();
    InputTestTree& tree = *Window.Tree;
    AskEveryRow();
    // A selected and focused row far down, asked for before the change.
    PGridNode focused = Rows[size_t(change.FocusedRow)];
    tree.ClearSelection();
    tree.SetFocusedNode(focused);
    tree.SetSelected(focused, true);
    ASSERT_NE(Interface()->focusChild(), nullptr);

    change.Change(tree, Rows, Parent);
    const std::vector<PGridNode> gone = change.Gone(Rows, Parent);

    TGridTreeAccessible& accessible = Accessible();
    const std::vector<PGridNode> shown = ShownRows(tree);
    ASSERT_EQ(accessible.rowCount(), int(shown.size()));
    EXPECT_EQ(accessible.NodeOfRow(int(shown.size())), nullptr);
    for (size_t row = 0; row < shown.size(); ++row) {
        ASSERT_EQ(accessible.NodeOfRow(int(row)), shown[row]) << change.Name << ", row " << row;
        ASSERT_EQ(accessible.RowOfNode(shown[row]), int(row)) << change.Name << ", row " << row;
    }
    for (PGridNode node : gone)
        EXPECT_EQ(accessible.RowOfNode(node), -1) << change.Name;

    // What a reader reads: the focused cell or item, the selection, a cell's text.
    const int focusedRow = accessible.RowOfNode(focused);
    ASSERT_GE(focusedRow, 0);
    QAccessibleInterface* focus = Interface()->focusChild();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->text(QAccessible::Name), tree.Texts.value(focused)) << change.Name;
    if (change.Table) {
        QAccessibleTableInterface* table = Interface()->tableInterface();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->selectedRows(), QList<int>{focusedRow}) << change.Name;
        ASSERT_NE(focus->tableCellInterface(), nullptr);
        EXPECT_EQ(focus->tableCellInterface()->rowIndex(), focusedRow) << change.Name;
        const int middle = int(shown.size()) / 2;
        EXPECT_EQ(table->cellAt(middle, 0)->text(QAccessible::Name), tree.Texts.value(shown[size_t(middle)]));
    } else {
        EXPECT_EQ(Interface()->indexOfChild(focus), focusedRow) << change.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, AccessibleRows, testing::ValuesIn(Changes()),
                         [](const testing::TestParamInfo<TRowsChange>& info) {
                             QString name = QString::fromLatin1(info.param.Name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

// A bracket of edits that leaves the rows as they were (texts, the
// selection, the focus: what Undo of moved tasks does to a table) keeps
// the reader's index of the rows: building it again walks every row, a
// million in a big plan, at every change of the selection.
TEST(AccessibleRowsKept, ABracketOfEditsToCellsKeepsTheReadersIndex)
{
    InputWindow window;
    InputTestTree& tree = *window.Tree;
    tree.ShowTaskAndNoteColumns();
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    std::vector<PGridNode> rows;
    for (int i = 0; i < RowCount; ++i)
        rows.push_back(tree.Add(QStringLiteral("Row %1").arg(i)));
    ASSERT_TRUE(window.ShowActive());
    ASSERT_NE(QAccessible::queryAccessibleInterface(&tree), nullptr);
    TGridTreeAccessible& accessible = *GridTreeAccessibleOf(&tree);
    ASSERT_EQ(accessible.RowOfNode(rows[100]), 100);

    const uint64_t before = tree.ShownRowsChanges();
    tree.BeginUpdate();
    for (int i = 0; i < RowCount; i += 7) {
        tree.Texts.insert(rows[size_t(i)], QStringLiteral("Edited %1").arg(i));
        tree.InvalidateNode(rows[size_t(i)]);
    }
    tree.SetFocusedNode(rows[140]);
    tree.SetSelected(rows[140], true);
    tree.SetSelected(rows[12], true);
    tree.EndUpdate();
    EXPECT_EQ(tree.ShownRowsChanges(), before);
    EXPECT_EQ(accessible.RowOfNode(rows[140]), 140);
    EXPECT_EQ(accessible.NodeOfRow(12), rows[12]);

    // A row hidden within the next bracket is a change of the rows.
    tree.BeginUpdate();
    tree.SetIsVisible(rows[0], false);
    tree.EndUpdate();
    EXPECT_NE(tree.ShownRowsChanges(), before);
    EXPECT_EQ(accessible.RowOfNode(rows[140]), 139);
}

// Rows added after the last one and taken from the end, as a new entry and
// its Undo do, are read by walking only the table's end again; a change
// elsewhere walks every row. The answers are checked against a walk each time.
TEST(AccessibleRowsKept, RowsAddedOrTakenAtTheEndWalkOnlyTheEnd)
{
    InputWindow window;
    InputTestTree& tree = *window.Tree;
    tree.ShowTaskAndNoteColumns();
    std::vector<PGridNode> rows;
    for (int i = 0; i < 1000; ++i)
        rows.push_back(tree.Add(QStringLiteral("Row %1").arg(i)));
    ASSERT_TRUE(window.ShowActive());
    ASSERT_NE(QAccessible::queryAccessibleInterface(&tree), nullptr);
    TGridTreeAccessible& accessible = *GridTreeAccessibleOf(&tree);
    const auto answersMatchAWalk = [&] {
        const std::vector<PGridNode> shown = ShownRows(tree);
        if (accessible.rowCount() != int(shown.size()))
            return false;
        for (size_t row = 0; row < shown.size(); ++row) {
            if (accessible.NodeOfRow(int(row)) != shown[row] || accessible.RowOfNode(shown[row]) != int(row))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(answersMatchAWalk());
    EXPECT_EQ(accessible.RowsWalkedLast(), 1000);

    // A new last row, focused as a new entry is: the focus notice reads its row.
    PGridNode added = tree.Add(QStringLiteral("Added"));
    tree.SetFocusedNode(added);
    EXPECT_EQ(accessible.RowOfNode(added), 1000);
    EXPECT_LE(accessible.RowsWalkedLast(), 64 + 1);
    ASSERT_TRUE(answersMatchAWalk());

    // Taken away again, then two more deleted, as Undo and Delete do.
    tree.DeleteNode(added);
    tree.DeleteNode(rows[999]);
    tree.DeleteNode(rows[998]);
    EXPECT_EQ(accessible.rowCount(), 998);
    EXPECT_LE(accessible.RowsWalkedLast(), 64);
    ASSERT_TRUE(answersMatchAWalk());

    // A row deleted near the top moves every row below it: all are walked.
    tree.DeleteNode(rows[1]);
    EXPECT_EQ(accessible.rowCount(), 997);
    EXPECT_EQ(accessible.RowsWalkedLast(), 997);
    ASSERT_TRUE(answersMatchAWalk());

    // A handler that adds a row while the focused last row leaves: the
    // added row takes the deleted one's place, so that place is walked again.
    tree.SetFocusedNode(rows[997]);
    ASSERT_EQ(accessible.RowOfNode(rows[997]), 996);
    PGridNode byHandler = nullptr;
    tree.OnFocusChanged = [&](TBaseGridTree*, PGridNode node, TColumnIndex) {
        if (!node && !byHandler)
            byHandler = tree.Add(QStringLiteral("Added by a handler"));
    };
    tree.DeleteNode(rows[997]);
    tree.OnFocusChanged = nullptr;
    ASSERT_NE(byHandler, nullptr);
    EXPECT_EQ(accessible.RowOfNode(byHandler), 996);
    ASSERT_TRUE(answersMatchAWalk());

    // The last row a mark of the index (row 960), then it and the row above
    // deleted and two rows added: freed nodes' places are used again, so the
    // mark must be walked again however many rows there are.
    while (tree.RootNodeCount() > 961) {
        tree.DeleteNode(tree.RootNode()->LastChild);
        if (tree.RootNodeCount() % 8 == 0)
            (void)accessible.rowCount();
    }
    ASSERT_TRUE(answersMatchAWalk());
    tree.DeleteNode(tree.RootNode()->LastChild);
    tree.DeleteNode(tree.RootNode()->LastChild);
    tree.Add(QStringLiteral("Added again"));
    tree.Add(QStringLiteral("Added again, last"));
    EXPECT_EQ(accessible.rowCount(), 961);
    EXPECT_LE(accessible.RowsWalkedLast(), 64 + 2);
    ASSERT_TRUE(answersMatchAWalk());
}

// What the tree says of its changes since a count of them: only rows added
// after the root's last child or its last children taken, and how many of
// its first children stayed in place throughout.
TEST(RowsAtTheEnd, TheTreeSaysHowManyOfTheRootsChildrenStayed)
{
    constexpr uint32_t Count = 40;
    struct TCase
    {
        const char* Name;
        std::function<void(InputTestTree&, std::vector<PGridNode>&)> Change;
        bool Only;
        uint32_t Kept; // when only at the end; at most this many for a long run
    };
    const auto last = [](InputTestTree& tree) { return tree.RootNode()->LastChild; };
    const std::vector<TCase> cases = {
        {"nothing", [](InputTestTree&, std::vector<PGridNode>&) {}, true, Count},
        {"a row added", [](InputTestTree& tree, std::vector<PGridNode>&) { tree.Add(QStringLiteral("A")); }, true,
         Count},
        {"the last row deleted", [&](InputTestTree& tree, std::vector<PGridNode>&) { tree.DeleteNode(last(tree)); },
         true, Count - 1},
        {"the last row deleted and two added",
         [&](InputTestTree& tree, std::vector<PGridNode>&) {
             tree.DeleteNode(last(tree));
             tree.Add(QStringLiteral("A"));
             tree.Add(QStringLiteral("B"));
         },
         true, Count - 1},
        {"three added and four deleted",
         [&](InputTestTree& tree, std::vector<PGridNode>&) {
             for (int i = 0; i < 3; ++i)
                 tree.Add(QStringLiteral("A"));
             for (int i = 0; i < 4; ++i)
                 tree.DeleteNode(last(tree));
         },
         true, Count - 1},
        {"two deleted and one added within an update",
         [&](InputTestTree& tree, std::vector<PGridNode>&) {
             tree.BeginUpdate();
             tree.DeleteNode(last(tree));
             tree.DeleteNode(last(tree));
             tree.Add(QStringLiteral("A"));
             tree.EndUpdate();
         },
         true, Count - 2},
        {"the root's child count lowered and raised",
         [](InputTestTree& tree, std::vector<PGridNode>&) {
             tree.SetChildCount(nullptr, Count - 5);
             tree.SetChildCount(nullptr, Count + 2);
         },
         true, Count - 5},
        {"twenty deleted, more than the tree recalls one by one",
         [&](InputTestTree& tree, std::vector<PGridNode>&) {
             for (int i = 0; i < 20; ++i)
                 tree.DeleteNode(last(tree));
         },
         true, Count - 20},
        {"a row deleted in the middle",
         [](InputTestTree& tree, std::vector<PGridNode>& rows) { tree.DeleteNode(rows[7]); }, false, 0},
        {"a row added and one deleted in the middle within an update",
         [](InputTestTree& tree, std::vector<PGridNode>& rows) {
             tree.BeginUpdate();
             tree.Add(QStringLiteral("A"));
             tree.DeleteNode(rows[7]);
             tree.EndUpdate();
         },
         false, 0},
        {"the last row hidden",
         [&](InputTestTree& tree, std::vector<PGridNode>&) { tree.SetIsVisible(last(tree), false); }, false, 0},
        {"a child added to the last row",
         [&](InputTestTree& tree, std::vector<PGridNode>&) { tree.Add(QStringLiteral("A"), last(tree)); }, false,
         0},
        {"sorted", [](InputTestTree& tree, std::vector<PGridNode>&) { tree.SortTree(0, sdDescending); }, false, 0},
        {"a row added while the focused last row leaves",
         [&](InputTestTree& tree, std::vector<PGridNode>&) {
             tree.SetFocusedNode(last(tree));
             bool added = false;
             tree.OnFocusChanged = [&](TBaseGridTree*, PGridNode node, TColumnIndex) {
                 if (!node && !added) {
                     added = true;
                     tree.Add(QStringLiteral("By a handler"));
                 }
             };
             tree.DeleteNode(last(tree));
             tree.OnFocusChanged = nullptr;
         },
         false, 0},
    };
    for (const TCase& c : cases) {
        InputWindow window;
        InputTestTree& tree = *window.Tree;
        tree.ShowTaskAndNoteColumns();
        tree.OnCompareNodes = [&tree](TBaseGridTree*, PGridNode a, PGridNode b, TColumnIndex, int& result) {
            result = QString::compare(tree.Texts.value(a), tree.Texts.value(b));
        };
        std::vector<PGridNode> rows;
        for (uint32_t i = 0; i < Count; ++i)
            rows.push_back(tree.Add(QStringLiteral("Row %1").arg(i, 2, 10, QLatin1Char('0'))));
        const uint64_t since = tree.ShownRowsChanges();
        c.Change(tree, rows);
        const TBaseGridTree::TRowsAtTheEnd end = tree.RowsChangedOnlyAtTheEnd(since);
        EXPECT_EQ(end.Only, c.Only) << c.Name;
        if (c.Only && end.Only) {
            EXPECT_LE(end.Kept, c.Kept) << c.Name;
            // Within the tree's recall the answer is exact.
            if (tree.ShownRowsChanges() - since <= 16) {
                EXPECT_EQ(end.Kept, c.Kept) << c.Name;
            }
            PGridNode child = tree.RootNode()->FirstChild;
            for (uint32_t i = 0; i < end.Kept; ++i, child = child ? child->NextSibling : nullptr)
                EXPECT_EQ(child, rows[i]) << c.Name << ", child " << i;
        }
    }
}
