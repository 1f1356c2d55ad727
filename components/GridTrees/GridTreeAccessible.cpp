/*
 * Answers the questions of assistive technology about a grid tree through Qt's accessibility
 * interfaces, either as a list of row items or as a table of cells under a header row. The tree's
 * interface enters itself in a map when built and leaves it when destroyed; cells and change
 * notices find it there, while row items ask Qt for it. Items and cells keep a row number and have
 * the tree's interface turn it into a node at each question. That lookup first compares a sparse
 * row index with the tree's counters and, when they differ, walks the rows again, wholly or from
 * near the end.
 */
#include "components/GridTrees/GridTreeAccessible.h"

#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridHeader.h"
#include "components/GridTrees/GridTreeServices.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The text a row shows in a column.
QString CellText(TBaseGridTree& tree, PGridNode node, TColumnIndex column)
{
    // The call fills in all three, but only the text is wanted; the font and the rectangle are
    // dropped.
    QFont font;
    QRect r;
    QString text;
    tree.GetTextInfo(node, column, font, r, text);
    return text;
}

// The row's own text: the main column's.
TColumnIndex MainColumnOf(const TBaseGridTree& tree)
{
    const TVTHeader* header = tree.Header();
    return header && header->Columns().Count() > 0 ? header->MainColumn() : NoColumn;
}

// The trees whose own interface exists.
std::unordered_map<const TBaseGridTree*, TGridTreeAccessible*>& TreesInUse()
{
    // The map owns neither side: an entry lasts from the constructor of the tree's interface to
    // its destructor.
    static std::unordered_map<const TBaseGridTree*, TGridTreeAccessible*> trees;
    return trees;
}

} // namespace

bool GridTreeAccessibleInUse(const TBaseGridTree* tree)
{
    return TreesInUse().count(tree) > 0;
}

TGridTreeAccessible* GridTreeAccessibleOf(const TBaseGridTree* tree)
{
    const auto it = TreesInUse().find(tree);
    return it == TreesInUse().end() ? nullptr : it->second;
}

// --- The tree --------------------------------------------------------------------------------------------

TGridTreeAccessible::TGridTreeAccessible(TBaseGridTree* tree)
    : QAccessibleWidget(tree, QAccessible::Tree), FTreeAddress(tree)
{
    TreesInUse()[tree] = this;
}

TGridTreeAccessible::~TGridTreeAccessible()
{
    // The kept address serves as a key and is not followed, since widget() may already give null
    // while the tree is being destroyed.
    TreesInUse().erase(FTreeAddress);
    // The items have no object of their own: they go with the tree's interface.
    for (const auto& [row, id] : FItems)
        QAccessible::deleteAccessibleInterface(id);
    for (const auto& [cell, id] : FCells)
        QAccessible::deleteAccessibleInterface(id);
}

bool TGridTreeAccessible::IsTable() const
{
    const TBaseGridTree* tree = Tree();
    const TVTHeader* header = tree->Header();
    // This one test steers the role, the table interface and the numbering of children, so all
    // three change together when the root is shown or the last column goes.
    return header && header->Columns().Count() > 0 && !(tree->TreeOptions().PaintOptions() & toShowRoot);
}

void* TGridTreeAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The class implements the table interface in both modes, so it has to be held back here, or a
    // tree with a hierarchy would be read as a table.
    if (t == QAccessible::TableInterface && IsTable())
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessible::Role TGridTreeAccessible::role() const
{
    return IsTable() ? QAccessible::Table : QAccessible::Tree;
}

TBaseGridTree* TGridTreeAccessible::Tree() const
{
    return static_cast<TBaseGridTree*>(widget());
}

QString TGridTreeAccessible::text(QAccessible::Text t) const
{
    TBaseGridTree* tree = Tree();
    switch (t) {
    case QAccessible::Name: {
        if (!tree->accessibleName().isEmpty())
            return tree->accessibleName();
        // A tree that is a page of a tab widget is called what its tab says.
        if (auto* stack = qobject_cast<QStackedWidget*>(tree->parentWidget())) {
            // QTabWidget keeps its pages in a QStackedWidget, so the tab widget is two parents up.
            // The ampersand taken out marks the tab's shortcut letter and is not part of its name.
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                return tabs->tabText(tabs->indexOf(tree)).remove(QLatin1Char('&'));
        }
        return QString();
    }
    case QAccessible::Value:
        // The focused row speaks for a tree; a table's cells speak for themselves.
        if (IsTable())
            return QString();
        // The item lives only for this call and is not registered with Qt, so it leaves no entry
        // in FItems.
        if (PGridNode node = tree->FocusedNode(); node && RowOfNode(node) >= 0)
            return TGridTreeItemAccessible(tree, RowOfNode(node)).text(QAccessible::Value);
        return QString();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State TGridTreeAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.multiSelectable = (Tree()->TreeOptions().SelectionOptions() & toMultiSelect) != 0;
    return s;
}

bool TGridTreeAccessible::RowIndexCurrent() const
{
    const TBaseGridTree* tree = Tree();
    // All four values must match those noted at the end of the last walk; a difference in any one
    // makes Rows() walk again.
    return FRowIndexBuilt && FRowIndex.Changes == tree->ShownRowsChanges() &&
           FRowIndex.Visible == tree->VisibleCount() && FRowIndex.Total == tree->RootNode()->TotalCount &&
           FRowIndex.PaintOptions == uint32_t(tree->TreeOptions().PaintOptions());
}

const TGridTreeAccessible::TRowIndex& TGridTreeAccessible::Rows() const
{
    if (RowIndexCurrent())
        return FRowIndex;
    // Rows added or taken at the end of a flat table (a new entry and its
    // Undo) leave the marks before them where they were: only the end is
    // walked again, not a million rows.
    size_t keptMarks = 0;
    const TBaseGridTree* tree = Tree();
    const uint32_t rootChildren = tree->RootNode()->ChildCount;
    // TotalCount includes the root itself: five children without children of their own make 6,
    // with a VisibleCount of 5. One grandchild or one hidden row breaks the equality.
    const bool everyNodeShown =
        tree->RootNode()->TotalCount == rootChildren + 1 && tree->VisibleCount() == rootChildren;
    // The table must have been flat at the last walk and be flat now, under the same paint
    // options; otherwise a change elsewhere could have moved the rows under the old marks.
    if (FRowIndexBuilt && FRowIndex.EveryNodeShown && everyNodeShown &&
        FRowIndex.PaintOptions == uint32_t(tree->TreeOptions().PaintOptions())) {
        const TBaseGridTree::TRowsAtTheEnd end = tree->RowsChangedOnlyAtTheEnd(FRowIndex.Changes);
        if (end.Only) {
            const size_t kept = std::min<size_t>(size_t(FRowIndex.Rows), end.Kept);
            // Rounds up to the marks that lie within the kept rows: 130 kept rows keep 3 marks
            // (rows 0, 64 and 128), while 128 kept rows keep 2, because the node marked at row 128
            // may be gone.
            keptMarks = std::min(FRowIndex.Marks.size(), (kept + RowStep - 1) / RowStep);
        }
    }
    WalkRowsFromMark(keptMarks);
    return FRowIndex;
}

void TGridTreeAccessible::WalkRowsFromMark(size_t keptMarks) const
{
    TBaseGridTree* tree = Tree();
    FRowIndex.Marks.resize(keptMarks);
    // The walk starts again on the last kept mark, not after it: with 3 marks kept, at row 128.
    // With none kept it starts at the first shown row.
    int row = keptMarks > 0 ? int(keptMarks - 1) * RowStep : 0;
    PGridNode run = keptMarks > 0 ? FRowIndex.Marks.back() : tree->GetFirstVisible();
    // Starts at minus the first row, so that adding the final row count below leaves the distance
    // walked: from row 128 to a count of 131 gives 3.
    FRowsWalkedLast = -row;
    for (; run; run = tree->GetNextVisible(run), ++row) {
        // The second test keeps the mark the walk starts on from being added twice.
        if (row % RowStep == 0 && size_t(row / RowStep) >= FRowIndex.Marks.size())
            FRowIndex.Marks.push_back(run);
    }
    // Spare room is given back only after a full walk; an update at the end keeps it for the next
    // rows.
    if (keptMarks == 0)
        FRowIndex.Marks.shrink_to_fit();
    FRowIndex.Rows = row;
    FRowsWalkedLast += row;
    // Read after the walk: initialising a node on the way may change the rows.
    FRowIndex.Changes = tree->ShownRowsChanges();
    FRowIndex.Visible = tree->VisibleCount();
    FRowIndex.Total = tree->RootNode()->TotalCount;
    FRowIndex.PaintOptions = uint32_t(tree->TreeOptions().PaintOptions());
    // Here the rows really walked are compared with the tree's own counts, so the flag is set only
    // if the walk met each child of the root and nothing else.
    FRowIndex.EveryNodeShown = FRowIndex.Total == uint32_t(row) + 1 && FRowIndex.Visible == uint32_t(row) &&
                               tree->RootNode()->ChildCount == uint32_t(row);
    FRowIndexBuilt = true;
}

// Finds the row by a binary search over the marks and then a walk of at most RowStep rows. With
// marks at rows 0, 64 and 128, a node at row 70 lies after the second mark, so the walk starts at
// 64 and meets it on the seventh node.
int TGridTreeAccessible::RowOfNode(TGridNode* node) const
{
    if (!node)
        return -1;
    TBaseGridTree* tree = Tree();
    if (node == tree->RootNode())
        return -1;
    const TRowIndex& rows = Rows();
    // The last mark at or before the node in the order rows are shown in;
    // a node that is not shown is passed over by the walk from there.
    const auto after = std::partition_point(rows.Marks.begin(), rows.Marks.end(), [&](TGridNode* mark) {
        return tree->CompareNodePositions(mark, node, true) <= 0;
    });
    // The node comes before the first shown row, or there are no rows, so no mark exists to walk
    // from.
    if (after == rows.Marks.begin())
        return -1;
    const int first = int(std::distance(rows.Marks.begin(), after) - 1) * RowStep;
    PGridNode run = *std::prev(after);
    for (int row = first; run && row < first + RowStep && row < rows.Rows; ++row, run = tree->GetNextVisible(run)) {
        if (run == node)
            return row;
    }
    return -1;
}

// The reverse of RowOfNode: row 70 takes the mark at index 1, which is row 64, and goes 6 rows on.
// The range check comes first because it keeps the index into Marks within bounds.
TGridNode* TGridTreeAccessible::NodeOfRow(int row) const
{
    const TRowIndex& rows = Rows();
    if (row < 0 || row >= rows.Rows)
        return nullptr;
    TBaseGridTree* tree = Tree();
    PGridNode run = rows.Marks[size_t(row / RowStep)];
    for (int i = row % RowStep; run && i > 0; --i)
        run = tree->GetNextVisible(run);
    return run;
}

// A table counts its header as one more row of cells: 3 rows in 4 columns make 16 children.
int TGridTreeAccessible::childCount() const
{
    if (IsTable())
        return (rowCount() + 1) * columnCount();
    return rowCount();
}

QAccessibleInterface* TGridTreeAccessible::child(int index) const
{
    if (index < 0)
        return nullptr;
    if (IsTable()) {
        const int columns = columnCount();
        if (columns == 0)
            return nullptr;
        // Children run row by row with the header first, and the header is row -1. With 4 columns,
        // index 2 is the header of column 2, and index 5 is row 0, column 1.
        return cellAt(index / columns - 1, index % columns);
    }
    if (!NodeOfRow(index))
        return nullptr;
    const auto it = FItems.find(index);
    if (it != FItems.end()) {
        // The id may outlive its interface in Qt's cache, so it is looked up each time; when
        // nothing is found, a new item is made and its id replaces the old one.
        if (QAccessibleInterface* item = QAccessible::accessibleInterface(it->second))
            return item;
    }
    auto* item = new TGridTreeItemAccessible(Tree(), index);
    FItems[index] = QAccessible::registerAccessibleInterface(item);
    return item;
}

// Undoes the numbering of child(), and gives -1 for a child of another tree or one whose row or
// column is no longer shown. A header cell has row -1, so its index is just its table column.
int TGridTreeAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (const auto* cell = dynamic_cast<const TGridTreeCellAccessible*>(child)) {
        if (cell->parent() != this || !cell->isValid())
            return -1;
        return (cell->Row() + 1) * columnCount() + TableColumnOf(cell->Column());
    }
    const auto* item = dynamic_cast<const TGridTreeItemAccessible*>(child);
    if (!item || item->parent() != this || !item->isValid())
        return -1;
    return item->Row();
}

QAccessibleInterface* TGridTreeAccessible::childAt(int x, int y) const
{
    TBaseGridTree* tree = Tree();
    const QPoint local = tree->viewport()->mapFromGlobal(QPoint(x, y));
    if (!tree->viewport()->rect().contains(local))
        return nullptr;
    PGridNode node = tree->GetNodeAt(local.x(), local.y());
    // Where no node lies under the point, RowOfNode gives -1 and child() turns that into null.
    if (!IsTable())
        return child(RowOfNode(node));
    const int row = RowOfNode(node);
    for (int column = 0; row >= 0 && column < columnCount(); ++column) {
        QAccessibleInterface* cell = cellAt(row, column);
        // The cells answer in screen coordinates, so the point is tested as it came in, not as
        // mapped to the viewport.
        if (cell && cell->rect().contains(x, y))
            return cell;
    }
    return nullptr;
}

QAccessibleInterface* TGridTreeAccessible::focusChild() const
{
    TBaseGridTree* tree = Tree();
    PGridNode node = tree->FocusedNode();
    if (!node)
        return nullptr;
    if (!IsTable())
        return child(RowOfNode(node));
    return child(ChildOf(node, tree->FocusedColumn()));
}

// Must number children exactly as child() does, since focusChild() and the change notices hand its
// result on as a child index.
int TGridTreeAccessible::ChildOf(TGridNode* node, TColumnIndex column) const
{
    const int row = RowOfNode(node);
    if (row < 0 || !IsTable())
        return row;
    int at = TableColumnOf(column);
    // A column that is not shown, or none at all, falls back to the main column, and to the first
    // one if the main column is hidden too. A shown row thus still has a cell to point to.
    if (at < 0)
        at = std::max(TableColumnOf(Tree()->Header()->MainColumn()), 0);
    return (row + 1) * columnCount() + at;
}

// Counts through the visible columns in the order the header gives them. If that order is 2, 0, 1,
// then table column 0 is tree column 2, and TableColumnOf(2) is 0 again. A position past the last
// column ends in a negative value.
TColumnIndex TGridTreeAccessible::ColumnAt(int column) const
{
    if (column < 0)
        return NoColumn;
    const TGridTreeColumns& columns = Tree()->Header()->Columns();
    TColumnIndex c = columns.GetFirstVisibleColumn();
    for (int i = 0; c >= 0 && i < column; ++i)
        c = columns.GetNextVisibleColumn(c);
    return c;
}

int TGridTreeAccessible::TableColumnOf(TColumnIndex column) const
{
    if (column < 0)
        return -1;
    const TGridTreeColumns& columns = Tree()->Header()->Columns();
    int i = 0;
    for (TColumnIndex c = columns.GetFirstVisibleColumn(); c >= 0; c = columns.GetNextVisibleColumn(c), ++i) {
        if (c == column)
            return i;
    }
    return -1;
}

// --- The table -------------------------------------------------------------------------------------------

QAccessibleInterface* TGridTreeAccessible::cellAt(int row, int column) const
{
    const TColumnIndex c = ColumnAt(column);
    // Row -1 passes without a node, because it stands for the header.
    if (c < 0 || row < -1 || (row >= 0 && !NodeOfRow(row)))
        return nullptr;
    // The key holds the tree's column, not its place in the table, so a cell goes on standing for
    // the same column after columns are moved or hidden.
    const auto key = std::make_pair(row, c);
    const auto it = FCells.find(key);
    if (it != FCells.end()) {
        if (QAccessibleInterface* cell = QAccessible::accessibleInterface(it->second))
            return cell;
    }
    auto* cell = new TGridTreeCellAccessible(Tree(), row, c);
    FCells[key] = QAccessible::registerAccessibleInterface(cell);
    return cell;
}

int TGridTreeAccessible::columnCount() const
{
    const TVTHeader* header = Tree()->Header();
    if (!header)
        return 0;
    const TGridTreeColumns& columns = header->Columns();
    int count = 0;
    for (TColumnIndex c = columns.GetFirstVisibleColumn(); c >= 0; c = columns.GetNextVisibleColumn(c))
        ++count;
    return count;
}

int TGridTreeAccessible::rowCount() const
{
    return Rows().Rows;
}

QString TGridTreeAccessible::columnDescription(int column) const
{
    const TColumnIndex c = ColumnAt(column);
    return c >= 0 ? Tree()->Header()->Columns().Items(c).Text() : QString();
}

QList<int> TGridTreeAccessible::selectedRows() const
{
    TBaseGridTree* tree = Tree();
    QList<int> rows;
    if (tree->SelectedCount() == 0)
        return rows;
    // One selected row, the usual case, is found without a walk.
    if (tree->SelectedCount() == 1) {
        // A selected node that is not shown has no row, so the list stays empty even though the
        // count is 1.
        if (const int row = RowOfNode(tree->GetFirstSelected()); row >= 0)
            rows.append(row);
        return rows;
    }
    // With several selected, the shown rows are walked once from the top, which gives the row
    // numbers in rising order and passes over selected nodes that are not shown.
    int row = 0;
    for (PGridNode run = tree->GetFirstVisible(); run; run = tree->GetNextVisible(run), ++row) {
        if (tree->Selected(run))
            rows.append(row);
    }
    return rows;
}

// Counts the list and not SelectedCount(), so selected nodes that are not shown are left out and
// the number agrees with selectedRows(). With several rows selected, each call costs a walk.
int TGridTreeAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

int TGridTreeAccessible::selectedCellCount() const
{
    // Selection goes by whole rows, so 2 selected rows in 4 columns give 8 cells.
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface*> TGridTreeAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    const int columns = columnCount();
    for (const int row : selectedRows()) {
        for (int column = 0; column < columns; ++column) {
            if (QAccessibleInterface* cell = cellAt(row, column))
                cells.append(cell);
        }
    }
    return cells;
}

bool TGridTreeAccessible::isRowSelected(int row) const
{
    return Tree()->Selected(NodeOfRow(row));
}

bool TGridTreeAccessible::selectRow(int row)
{
    PGridNode node = NodeOfRow(row);
    if (!node)
        return false;
    TBaseGridTree* tree = Tree();
    // Without multiple selection the old choice has to go first, so that the new row replaces it
    // and is not added to it.
    if (!(tree->TreeOptions().SelectionOptions() & toMultiSelect))
        tree->ClearSelection();
    tree->SetSelected(node, true);
    return true;
}

bool TGridTreeAccessible::unselectRow(int row)
{
    PGridNode node = NodeOfRow(row);
    if (!node)
        return false;
    Tree()->SetSelected(node, false);
    return true;
}

// --- The rows --------------------------------------------------------------------------------------------

TGridTreeItemAccessible::TGridTreeItemAccessible(TBaseGridTree* tree, int row) : FTree(tree), FRow(row) {}

TGridNode* TGridTreeItemAccessible::Node() const
{
    if (!FTree)
        return nullptr;
    // Qt makes the tree's interface here if there is none yet. The cast gives null when the
    // interface is of another class, and the item then counts as invalid.
    const auto* owner = dynamic_cast<TGridTreeAccessible*>(QAccessible::queryAccessibleInterface(FTree.data()));
    return owner ? owner->NodeOfRow(FRow) : nullptr;
}

bool TGridTreeItemAccessible::isValid() const
{
    return Node() != nullptr;
}

QWindow* TGridTreeItemAccessible::window() const
{
    // Only the top-level window is asked for its handle; it is null until the native window
    // exists.
    return FTree ? FTree->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TGridTreeItemAccessible::parent() const
{
    return FTree ? QAccessible::queryAccessibleInterface(FTree.data()) : nullptr;
}

QString TGridTreeItemAccessible::text(QAccessible::Text t) const
{
    PGridNode node = Node();
    if (!node)
        return QString();
    TBaseGridTree& tree = *FTree;
    const TColumnIndex main = MainColumnOf(tree);
    switch (t) {
    case QAccessible::Name:
        return CellText(tree, node, main);
    case QAccessible::Value: {
        // Every shown column as its caption and the row's text in it.
        const TVTHeader* header = tree.Header();
        // Without columns there is nothing to caption, so the row's text is asked for with
        // NoColumn.
        if (!header || header->Columns().Count() == 0)
            return CellText(tree, node, NoColumn);
        const TGridTreeColumns& columns = header->Columns();
        QStringList parts;
        for (TColumnIndex c = columns.GetFirstVisibleColumn(); c >= 0; c = columns.GetNextVisibleColumn(c)) {
            const QString caption = columns.Items(c).Text();
            const QString cell = CellText(tree, node, c);
            // Columns Name and Size read as "Name: a.txt; Size: 3"; a column without a caption
            // adds its text alone.
            parts.append(caption.isEmpty() ? cell : caption + QStringLiteral(": ") + cell);
        }
        return parts.join(QStringLiteral("; "));
    }
    default:
        return QString();
    }
}

QRect TGridTreeItemAccessible::rect() const
{
    PGridNode node = Node();
    if (!node)
        return QRect();
    const QRect r = FTree->GetDisplayRect(node, NoColumn, false);
    // The tree gives the rectangle in viewport coordinates, while Qt expects screen coordinates
    // here; only the corner needs mapping, the size stays.
    return QRect(FTree->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State TGridTreeItemAccessible::state() const
{
    QAccessible::State s;
    PGridNode node = Node();
    if (!node) {
        // A row number past the present rows is reported as invalid, so a reader that kept the
        // item learns that it stands for nothing now.
        s.invalid = true;
        return s;
    }
    TBaseGridTree& tree = *FTree;
    s.selectable = true;
    s.focusable = true;
    s.selected = tree.Selected(node);
    // Keyboard focus may sit on the tree or on its viewport, and either counts. The active flag
    // below leaves this out and marks the focused row even while another widget has the keyboard.
    s.focused = tree.FocusedNode() == node && (tree.hasFocus() || tree.viewport()->hasFocus());
    s.active = tree.FocusedNode() == node;
    // A node flagged vsHasChildren is expandable even while its child count is still 0.
    if (tree.ChildCount(node) > 0 || node->Has(vsHasChildren)) {
        s.expandable = true;
        s.expanded = tree.Expanded(node);
        s.collapsed = !s.expanded;
    }
    if (tree.CheckType(node) != ctNone) {
        s.checkable = true;
        s.checked = IsCheckedState(tree.CheckState(node));
        s.checkStateMixed = tree.CheckState(node) == csMixedNormal || tree.CheckState(node) == csMixedPressed;
    }
    const QRect shown = tree.viewport()->rect();
    // Both rectangles are in viewport coordinates, so they are compared unmapped; a row that is
    // partly in view is not offscreen.
    s.offscreen = !shown.intersects(tree.GetDisplayRect(node, NoColumn, false));
    return s;
}

QAccessibleInterface* CreateGridTreeAccessible(TBaseGridTree* tree)
{
    // The provider is asked first and its answer wins. An interface that is not a
    // TGridTreeAccessible never enters the map, so cell change notices for that tree stop early.
    if (QAccessibleInterface* provided = AccessibilityFactory().CreateIAccessible(tree))
        return provided;
    return tree ? new TGridTreeAccessible(tree) : nullptr;
}

// --- The cells -------------------------------------------------------------------------------------------

TGridTreeCellAccessible::TGridTreeCellAccessible(TBaseGridTree* tree, int row, TColumnIndex column)
    : FTree(tree), FRow(row), FColumn(column)
{
}

void* TGridTreeCellAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // With several base classes each interface sits at its own address inside the object. The cast
    // must come before the change to void*, or the caller would use the wrong part.
    if (t == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return nullptr;
}

TGridNode* TGridTreeCellAccessible::Node() const
{
    // Looks in the map and does not ask Qt, so a question to a cell never brings a tree's
    // interface into being.
    const TGridTreeAccessible* owner = FTree ? GridTreeAccessibleOf(FTree.data()) : nullptr;
    return owner && FRow >= 0 ? owner->NodeOfRow(FRow) : nullptr;
}

bool TGridTreeCellAccessible::isValid() const
{
    const TGridTreeAccessible* owner = FTree ? GridTreeAccessibleOf(FTree.data()) : nullptr;
    // Cells stay registered while the tree changes. One made earlier turns invalid when the tree
    // stops being a table or its column is hidden, and valid again when that is undone.
    if (!owner || !owner->IsTable() || owner->TableColumnOf(FColumn) < 0)
        return false;
    return FRow < 0 || Node() != nullptr;
}

QWindow* TGridTreeCellAccessible::window() const
{
    return FTree ? FTree->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TGridTreeCellAccessible::parent() const
{
    return FTree ? QAccessible::queryAccessibleInterface(FTree.data()) : nullptr;
}

QAccessible::Role TGridTreeCellAccessible::role() const
{
    return FRow < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QString TGridTreeCellAccessible::text(QAccessible::Text t) const
{
    // The isValid() check also guards what follows: past it the tree exists, the column is shown
    // and a cell below the header has a node.
    if (t != QAccessible::Name || !isValid())
        return QString();
    if (FRow < 0)
        return FTree->Header()->Columns().Items(FColumn).Text();
    return CellText(*FTree, Node(), FColumn);
}

QRect TGridTreeCellAccessible::rect() const
{
    if (!isValid())
        return QRect();
    if (FRow < 0) {
        QWidget* header = FTree->Header()->Widget();
        if (!header)
            return QRect();
        const TGridTreeColumn& column = FTree->Header()->Columns().Items(FColumn);
        // The column's left edge is moved by the tree's horizontal offset: Left 200 at offset 50
        // starts at 150 in the header widget. The cell takes the header's full height.
        const QRect r(column.Left() - FTree->EffectiveOffsetX(), 0, column.Width(), header->height());
        return QRect(header->mapToGlobal(r.topLeft()), r.size());
    }
    const QRect r = FTree->GetDisplayRect(Node(), FColumn, false);
    return QRect(FTree->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State TGridTreeCellAccessible::state() const
{
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    // A header cell can be neither selected nor focused, so it keeps the default state.
    if (FRow < 0)
        return s;
    TBaseGridTree& tree = *FTree;
    PGridNode node = Node();
    s.selectable = true;
    s.focusable = true;
    s.selected = tree.Selected(node);
    // With no focused column, the main column's cell counts as focused. ChildOf falls back the
    // same way, so focusChild() and this state name the same cell while the main column is shown.
    const bool focusedCell = tree.FocusedNode() == node &&
                             (tree.FocusedColumn() == FColumn ||
                              (tree.FocusedColumn() < 0 && tree.Header()->MainColumn() == FColumn));
    s.focused = focusedCell && (tree.hasFocus() || tree.viewport()->hasFocus());
    s.active = focusedCell;
    const QRect shown = tree.viewport()->rect();
    s.offscreen = !shown.intersects(tree.GetDisplayRect(node, FColumn, false));
    return s;
}

bool TGridTreeCellAccessible::isSelected() const
{
    return FRow >= 0 && FTree && FTree->Selected(Node());
}

QList<QAccessibleInterface*> TGridTreeCellAccessible::columnHeaderCells() const
{
    const auto* owner = FTree ? GridTreeAccessibleOf(FTree.data()) : nullptr;
    // A hidden column gives table column -1, for which cellAt returns null, and the list is then
    // empty. A header cell gets an empty list too, as it has no header above it.
    QAccessibleInterface* header = owner ? owner->cellAt(-1, owner->TableColumnOf(FColumn)) : nullptr;
    return header && FRow >= 0 ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

int TGridTreeCellAccessible::columnIndex() const
{
    const auto* owner = FTree ? GridTreeAccessibleOf(FTree.data()) : nullptr;
    // This is the place among the shown columns, which differs from FColumn once columns are moved
    // or hidden.
    return owner ? owner->TableColumnOf(FColumn) : -1;
}

QString TGridTreeCellAccessible::text(int startOffset, int endOffset) const
{
    const QString all = text(QAccessible::Name);
    startOffset = std::clamp(startOffset, 0, int(all.size()));
    // A negative end means the end of the text, and an end before the start is raised to it: for
    // "Hello", (1, -1) gives "ello" and (3, 1) gives an empty string.
    endOffset = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, startOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int TGridTreeCellAccessible::characterCount() const
{
    return int(text(QAccessible::Name).size());
}

QString TGridTreeCellAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One run of plain text: no attributes anywhere in it.
    const int count = characterCount();
    *startOffset = offset < 0 || offset > count ? -1 : 0;
    *endOffset = offset < 0 || offset > count ? -1 : count;
    return QString();
}

void NotifyGridTreeCellChanged(TBaseGridTree* tree, TGridNode* node, TColumnIndex column)
{
    const TGridTreeAccessible* accessible = tree ? GridTreeAccessibleOf(tree) : nullptr;
    // With no interface in use the notice ends here, before any row is looked up. A node being
    // deleted or cleared is passed over too, since ChildOf would have to find its place among the
    // rows.
    if (!accessible || !node || node->Has(vsDeleting | vsClearing))
        return;
    // In tree mode an item's name is its main column's text, so a change in another column leaves
    // the name as it was.
    if (!accessible->IsTable() && column != MainColumnOf(*tree))
        return;
    const int child = accessible->ChildOf(node, column);
    // A node that is not shown has no child to name.
    if (child < 0)
        return;
    QAccessibleEvent name(tree, QAccessible::NameChanged);
    // The event is raised on the tree with a child index, which Qt resolves through child(); that
    // is why the number must come from ChildOf.
    name.setChild(child);
    QAccessible::updateAccessibility(&name);
}
