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
    PGridNode focused = Rows[RowCount - 3];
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
