#pragma once
// What assistive technology learns of a tree. A tree that shows a hierarchy
// is a tree with one item per shown row, with the row's text, its state
// (selected, focused, expanded, checked) and its place. A flat list under a
// header of columns is a table: column headers, then one cell per shown row
// and column with the text the row shows there, the selected rows and the
// focused cell. Rows are addressed by their position among the shown rows
// and looked up at each question, so an item never holds on to a node that
// is gone. The lookups go through a sparse index of the shown rows, built at
// the first question after the tree changed them: a focus move in a table of
// a million rows does not walk the rows above the focused one.
#include "components/GridTrees/GridTreeTypes.h"
#include "platform/AccessibleLeaf.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

class TBaseGridTree;
struct TGridNode;

class TGridTreeAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TGridTreeAccessible(TBaseGridTree* tree);
    ~TGridTreeAccessible() override;

    TBaseGridTree* Tree() const;
    // A flat list with columns reads as a table; anything else as a tree.
    bool IsTable() const;

    void* interface_cast(QAccessible::InterfaceType t) override;
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // The shown row of a node (-1 when it is not shown) and the node of a row.
    int RowOfNode(TGridNode* node) const;
    TGridNode* NodeOfRow(int row) const;
    // The tree's column shown at a table column (left to right), and back.
    TColumnIndex ColumnAt(int column) const;
    int TableColumnOf(TColumnIndex column) const;
    // The child that stands for a node (and, in a table, its cell in a column).
    int ChildOf(TGridNode* node, TColumnIndex column) const;

private:
    // Every RowStep-th shown row's node, and how many rows there are; right
    // while the tree's shown rows are those it was built from (`Changes`
    // and the rest say which).
    struct TRowIndex
    {
        uint64_t Changes = 0;
        uint32_t Visible = 0;
        uint32_t Total = 0;
        uint32_t PaintOptions = 0;
        int Rows = 0;
        // Every node a child of the root and shown: row n is the root's nth child.
        bool EveryNodeShown = false;
        std::vector<TGridNode*> Marks;
    };
    static constexpr int RowStep = 64;
    // The index, built anew when the tree's shown rows changed since.
    const TRowIndex& Rows() const;
    bool RowIndexCurrent() const;
    // Keeps the index's first marks and walks on from the last of them.
    void WalkRowsFromMark(size_t keptMarks) const;

public:
    // How many rows the index's last update walked: the whole table, or
    // only its end after rows were added or taken there.
    int RowsWalkedLast() const { return FRowsWalkedLast; }

private:
    mutable int FRowsWalkedLast = 0;

    // The tree's address, kept for after the tree is gone.
    const TBaseGridTree* FTreeAddress;
    mutable TRowIndex FRowIndex;
    mutable bool FRowIndexBuilt = false;
    // One item per row asked for, kept as the toolkit keeps interfaces.
    mutable std::unordered_map<int, QAccessible::Id> FItems;
    // One cell per row (-1: the header) and tree column asked for.
    mutable std::map<std::pair<int, TColumnIndex>, QAccessible::Id> FCells;
};

class TGridTreeItemAccessible : public TAccessibleLeaf
{
public:
    TGridTreeItemAccessible(TBaseGridTree* tree, int row);

    int Row() const { return FRow; }
    TGridNode* Node() const;

    bool isValid() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override;

private:
    QPointer<TBaseGridTree> FTree;
    int FRow;
};

// A cell of a tree read as a table: its row (-1 for the column's header)
// and the tree's column, with the text shown there.
class TGridTreeCellAccessible : public TAccessibleLeaf,
                                public QAccessibleTableCellInterface,
                                public QAccessibleTextInterface
{
public:
    TGridTreeCellAccessible(TBaseGridTree* tree, int row, TColumnIndex column);

    int Row() const { return FRow; }
    TColumnIndex Column() const { return FColumn; }
    TGridNode* Node() const;

    void* interface_cast(QAccessible::InterfaceType t) override;
    bool isValid() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

    // The cell in its table.
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override { return FRow; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Its text, read only.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QPointer<TBaseGridTree> FTree;
    int FRow;
    TColumnIndex FColumn;
};

// The interface of a tree: a provider's when one is registered, else the tree's own.
QAccessibleInterface* CreateGridTreeAccessible(TBaseGridTree* tree);
// Whether assistive technology asked for the tree's own interface: only then
// do the tree's notices name the row they are about, which takes a walk.
bool GridTreeAccessibleInUse(const TBaseGridTree* tree);
// The tree's own interface, once assistive technology asked for it.
TGridTreeAccessible* GridTreeAccessibleOf(const TBaseGridTree* tree);
// The text a node shows in a column changed: a reader of the tree reads
// that cell (a table's) or that row (a tree's, for its main column) again.
void NotifyGridTreeCellChanged(TBaseGridTree* tree, TGridNode* node, TColumnIndex column);
