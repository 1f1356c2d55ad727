// What a screen reader finds of a tree through Qt's accessibility: the tree
// with its name and one item per shown row, each with its text, state and
// place; and what it hears when the focus, the selection or a text changes.
#include "InputTestSupport.h"

#include <gtest/gtest.h>

#include "components/GridTrees/GridTreeAccessible.h"

#include <QAccessible>

#include <algorithm>
#include <vector>

namespace {

struct Heard
{
    QAccessible::Event Type;
    int Child;
    QString ChildName;
};

// Records every notice the tree hands to Qt, with the row it names, as a
// reader would look it up.
class ListenedTree : public InputTestTree
{
public:
    std::vector<Heard> Events;

protected:
    void UpdateAccessibility(QAccessibleEvent& event) override
    {
        QString name;
        if (QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(this)) {
            if (QAccessibleInterface* child = event.child() >= 0 ? tree->child(event.child()) : nullptr)
                name = child->text(QAccessible::Name);
        }
        Events.push_back({event.type(), event.child(), name});
        InputTestTree::UpdateAccessibility(event);
    }
};

// The window of InputTestSupport.h with the listened tree.
struct ListenedWindow : InputWindow
{
    ListenedTree* Tree;
    ListenedWindow() : InputWindow(new ListenedTree), Tree(static_cast<ListenedTree*>(InputWindow::Tree)) {}
};

class TreeAccessibility : public testing::Test
{
protected:
    ListenedWindow Window;
    std::vector<PGridNode> Rows;
    PGridNode Parent = nullptr;
    std::vector<Heard>& Events = Window.Tree->Events;

    void SetUp() override
    {
        InputTestTree& tree = *Window.Tree;
        tree.ShowTaskAndNoteColumns();
        tree.OnGetText = [&tree](TBaseGridTree*, PGridNode node, TColumnIndex column, TVSTTextType, QString& text) {
            text = column <= 0 ? tree.Texts.value(node) : QStringLiteral("note of ") + tree.Texts.value(node);
        };
        tree.TreeOptions().SetSelectionOptions(toMultiSelect);
        tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() | toCheckSupport);
        tree.setAccessibleName(QStringLiteral("Tasks"));
        Rows.push_back(tree.Add(QStringLiteral("Plan")));
        Parent = tree.Add(QStringLiteral("Build"));
        tree.Add(QStringLiteral("Walls"), Parent);
        tree.Add(QStringLiteral("Roof"), Parent);
        Rows.push_back(Parent);
        Rows.push_back(tree.Add(QStringLiteral("Paint")));
        tree.SetCheckType(Rows[2], ctCheckBox);
        tree.SetCheckState(Rows[2], csCheckedNormal);
        // As a reader starts: it asks for the tree's interface.
        ASSERT_NE(TreeInterface(), nullptr);
    }

    QAccessibleInterface* TreeInterface() const { return QAccessible::queryAccessibleInterface(Window.Tree); }

    bool HeardOn(QAccessible::Event type, const QString& childName) const
    {
        for (const Heard& heard : Events) {
            if (heard.Type == type && heard.ChildName == childName)
                return true;
        }
        return false;
    }
};

} // namespace

// The tree is a named tree whose children are the shown rows.
TEST_F(TreeAccessibility, TheTreeIsANamedTreeOfItsShownRows)
{
    ASSERT_TRUE(Window.ShowActive());
    QAccessibleInterface* tree = TreeInterface();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    EXPECT_EQ(tree->text(QAccessible::Name), QStringLiteral("Tasks"));
    EXPECT_TRUE(tree->state().multiSelectable);
    // Collapsed, the parent's children are not shown.
    ASSERT_EQ(tree->childCount(), 3);
    QStringList names;
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface* item = tree->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::TreeItem);
        EXPECT_EQ(item->parent(), tree);
        EXPECT_EQ(tree->indexOfChild(item), i);
        names.append(item->text(QAccessible::Name));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Plan"), QStringLiteral("Build"), QStringLiteral("Paint")}));
    EXPECT_EQ(tree->child(0)->text(QAccessible::Value), QStringLiteral("Task: Plan; Note: note of Plan"));

    // States: expandable and collapsed, then expanded with two more rows; checked.
    QAccessibleInterface* build = tree->child(1);
    EXPECT_TRUE(build->state().expandable);
    EXPECT_TRUE(build->state().collapsed);
    Window.Tree->SetExpanded(Parent, true);
    EXPECT_TRUE(build->state().expanded);
    EXPECT_EQ(tree->childCount(), 5);
    EXPECT_EQ(tree->child(2)->text(QAccessible::Name), QStringLiteral("Walls"));
    QAccessibleInterface* paint = tree->child(4);
    EXPECT_TRUE(paint->state().checkable);
    EXPECT_TRUE(paint->state().checked);
    EXPECT_FALSE(tree->child(0)->state().checkable);

    // Places: each row where the tree shows it, and found there again.
    const QRect rowRect = paint->rect();
    const QRect shown(Window.Tree->viewport()->mapToGlobal(
                          Window.Tree->GetDisplayRect(Rows[2], NoColumn, false).topLeft()),
                      Window.Tree->GetDisplayRect(Rows[2], NoColumn, false).size());
    EXPECT_EQ(rowRect, shown);
    EXPECT_EQ(tree->childAt(rowRect.center().x(), rowRect.center().y()), paint);
}

// A key press moves the focus: the focused child is the new row, focused
// and selected, and the reader is told about that row.
TEST_F(TreeAccessibility, AKeyPressAnnouncesTheNewlyFocusedRow)
{
    ASSERT_TRUE(Window.ShowActive());
    QAccessibleInterface* tree = TreeInterface();
    QTest::mouseClick(Window.Viewport(), Qt::LeftButton, {}, Window.Tree->LabelPoint(Rows[0], 0));
    Events.clear();
    QTest::keyClick(Window.Tree, Qt::Key_Down);
    QApplication::processEvents();
    QAccessibleInterface* focused = tree->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Build"));
    EXPECT_TRUE(focused->state().focused);
    EXPECT_TRUE(focused->state().selected);
    EXPECT_FALSE(tree->child(0)->state().focused);
    EXPECT_FALSE(tree->child(0)->state().selected);
    EXPECT_TRUE(HeardOn(QAccessible::Focus, QStringLiteral("Build")));
    EXPECT_TRUE(HeardOn(QAccessible::NameChanged, QStringLiteral("Build")));
    EXPECT_TRUE(HeardOn(QAccessible::SelectionAdd, QStringLiteral("Build")) ||
                HeardOn(QAccessible::Selection, QStringLiteral("Build")));
    EXPECT_EQ(tree->text(QAccessible::Value), focused->text(QAccessible::Value));
}

// Adding a row to the selection with Ctrl and a click is told as such; a
// changed text of the focused row is told as a name and value change.
TEST_F(TreeAccessibility, SelectionAndTextChangesAreAnnounced)
{
    ASSERT_TRUE(Window.ShowActive());
    QTest::mouseClick(Window.Viewport(), Qt::LeftButton, {}, Window.Tree->LabelPoint(Rows[0], 0));
    Events.clear();
    QTest::mouseClick(Window.Viewport(), Qt::LeftButton, Qt::ControlModifier, Window.Tree->LabelPoint(Rows[2], 0));
    QApplication::processEvents();
    EXPECT_TRUE(HeardOn(QAccessible::SelectionAdd, QStringLiteral("Paint")) ||
                HeardOn(QAccessible::SelectionWithin, QString()));
    EXPECT_TRUE(TreeInterface()->child(2)->state().selected);
    EXPECT_TRUE(TreeInterface()->child(0)->state().selected);

    Events.clear();
    Window.Tree->Texts[Rows[2]] = QStringLiteral("Paint twice");
    Window.Tree->InvalidateNode(Rows[2]);
    EXPECT_TRUE(HeardOn(QAccessible::NameChanged, QStringLiteral("Paint twice")));
    EXPECT_TRUE(HeardOn(QAccessible::ValueChanged, QStringLiteral("Paint twice")));
}

// A row that goes leaves no item behind that still answers for it.
TEST_F(TreeAccessibility, ItemsOfRowsThatWentAreNoLongerValid)
{
    ASSERT_TRUE(Window.ShowActive());
    QAccessibleInterface* tree = TreeInterface();
    QAccessibleInterface* last = tree->child(2);
    ASSERT_TRUE(last->isValid());
    Window.Tree->DeleteNode(Rows[2]);
    EXPECT_EQ(tree->childCount(), 2);
    EXPECT_FALSE(last->isValid());
    EXPECT_TRUE(last->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(last->state().invalid);
}

namespace {

// The same tree as a flat list under its header: a reader finds a table.
class TableAccessibility : public TreeAccessibility
{
protected:
    void SetUp() override
    {
        TreeAccessibility::SetUp();
        InputTestTree& tree = *Window.Tree;
        tree.DeleteNode(Parent);
        Rows.erase(Rows.begin() + 1);
        Rows.push_back(tree.Add(QStringLiteral("Build")));
        TCustomGridTreeOptions& options = tree.TreeOptions();
        options.SetPaintOptions(options.PaintOptions() & ~(toShowRoot | toShowTreeLines));
        Events.clear();
    }

    // How many notices of a kind were heard.
    int Count(QAccessible::Event type) const
    {
        return int(std::count_if(Events.begin(), Events.end(), [type](const Heard& h) { return h.Type == type; }));
    }
};

} // namespace

// Column headers first, then one cell per row and column, each with the
// text the row shows there and its column's header.
TEST_F(TableAccessibility, AFlatListWithColumnsIsATableOfCells)
{
    ASSERT_TRUE(Window.ShowActive());
    QAccessibleInterface* tree = TreeInterface();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Table);
    EXPECT_EQ(tree->text(QAccessible::Name), QStringLiteral("Tasks"));
    QAccessibleTableInterface* table = tree->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 2);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(tree->childCount(), 8);
    EXPECT_EQ(table->columnDescription(1), QStringLiteral("Note"));

    QAccessibleInterface* header = tree->child(1);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Note"));

    // Row 2 is "Build": its Note cell.
    QAccessibleInterface* cell = table->cellAt(2, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("note of Build"));
    EXPECT_EQ(tree->indexOfChild(cell), 3 * 2 + 1);
    EXPECT_EQ(tree->child(3 * 2 + 1), cell);
    ASSERT_NE(cell->textInterface(), nullptr);
    EXPECT_EQ(cell->textInterface()->text(0, -1), QStringLiteral("note of Build"));
    EXPECT_EQ(cell->textInterface()->characterCount(), 13);
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->rowIndex(), 2);
    EXPECT_EQ(place->columnIndex(), 1);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    EXPECT_EQ(place->columnHeaderCells().first(), header);
    EXPECT_EQ(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Plan"));
    EXPECT_EQ(table->cellAt(3, 0), nullptr);

    // Where the cell shows, it is found again.
    const QRect r = cell->rect();
    EXPECT_FALSE(r.isEmpty());
    EXPECT_EQ(tree->childAt(r.center().x(), r.center().y()), cell);

    // Selecting a row through the table selects the tree's row.
    EXPECT_TRUE(table->selectRow(1));
    EXPECT_TRUE(Window.Tree->Selected(Rows[1]));
    EXPECT_EQ(table->selectedRows(), QList<int>{1});
    EXPECT_TRUE(table->cellAt(1, 0)->state().selected);
    EXPECT_FALSE(table->cellAt(0, 0)->state().selected);
}

// A Down key is one focus move and the selection's change; no name changes
// of rows whose texts stayed, and no value changes a table has no value for.
TEST_F(TableAccessibility, ADownKeyIsTheFocusedCellAndTheSelectionChange)
{
    ASSERT_TRUE(Window.ShowActive());
    QAccessibleInterface* tree = TreeInterface();
    QTest::mouseClick(Window.Viewport(), Qt::LeftButton, {}, Window.Tree->LabelPoint(Rows[0], 0));
    QApplication::processEvents();
    Events.clear();
    QTest::keyClick(Window.Tree, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(Count(QAccessible::Focus), 1);
    EXPECT_EQ(Count(QAccessible::NameChanged), 0);
    EXPECT_EQ(Count(QAccessible::ValueChanged), 0);
    EXPECT_EQ(Count(QAccessible::LocationChanged), 0);
    EXPECT_LE(Events.size(), 3u);
    EXPECT_TRUE(HeardOn(QAccessible::Focus, QStringLiteral("Paint")));
    EXPECT_TRUE(HeardOn(QAccessible::SelectionAdd, QStringLiteral("Paint")));
    QAccessibleInterface* focused = tree->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Paint"));
    EXPECT_TRUE(focused->state().focused);
    EXPECT_TRUE(focused->state().selected);
}

// A row painted again is no news.
TEST_F(TableAccessibility, ARepaintOfATableRowIsNoNameChange)
{
    ASSERT_TRUE(Window.ShowActive());
    QTest::mouseClick(Window.Viewport(), Qt::LeftButton, {}, Window.Tree->LabelPoint(Rows[1], 0));
    QApplication::processEvents();
    Events.clear();
    Window.Tree->InvalidateNode(Rows[1]);
    EXPECT_EQ(Count(QAccessible::NameChanged), 0);
}

// The rows of a tree are named by its main column: moving that column
// renames them all.
TEST_F(TreeAccessibility, AChangeOfTheMainColumnIsANameChange)
{
    ASSERT_TRUE(Window.ShowActive());
    QAccessibleInterface* tree = TreeInterface();
    EXPECT_EQ(tree->child(0)->text(QAccessible::Name), QStringLiteral("Plan"));
    Events.clear();
    Window.Tree->Header()->SetMainColumn(1);
    EXPECT_TRUE(std::any_of(Events.begin(), Events.end(), [](const Heard& h) {
        return h.Type == QAccessible::NameChanged && h.Child < 0;
    }));
    EXPECT_EQ(tree->child(0)->text(QAccessible::Name), QStringLiteral("note of Plan"));
}
