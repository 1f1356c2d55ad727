#include "components/GridTrees/GridTreeAccessible.h"

#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridHeader.h"
#include "components/GridTrees/GridTreeServices.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>
#include <QWindow>

#include <unordered_set>

namespace {

// The text a row shows in a column.
QString CellText(TBaseGridTree& tree, PGridNode node, TColumnIndex column)
{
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
std::unordered_set<const TBaseGridTree*>& TreesInUse()
{
    static std::unordered_set<const TBaseGridTree*> trees;
    return trees;
}

} // namespace

bool GridTreeAccessibleInUse(const TBaseGridTree* tree)
{
    return TreesInUse().count(tree) > 0;
}

// --- The tree --------------------------------------------------------------------------------------------

TGridTreeAccessible::TGridTreeAccessible(TBaseGridTree* tree)
    : QAccessibleWidget(tree, QAccessible::Tree), FTreeAddress(tree)
{
    TreesInUse().insert(tree);
}

TGridTreeAccessible::~TGridTreeAccessible()
{
    TreesInUse().erase(FTreeAddress);
    // The items have no object of their own: they go with the tree's interface.
    for (const auto& [row, id] : FItems)
        QAccessible::deleteAccessibleInterface(id);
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
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                return tabs->tabText(tabs->indexOf(tree)).remove(QLatin1Char('&'));
        }
        return QString();
    }
    case QAccessible::Value:
        // The focused row speaks for the tree.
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

int TGridTreeAccessible::RowOfNode(TGridNode* node) const
{
    TBaseGridTree* tree = Tree();
    int row = 0;
    for (PGridNode run = tree->GetFirstVisible(); run; run = tree->GetNextVisible(run), ++row) {
        if (run == node)
            return row;
    }
    return -1;
}

TGridNode* TGridTreeAccessible::NodeOfRow(int row) const
{
    if (row < 0)
        return nullptr;
    TBaseGridTree* tree = Tree();
    PGridNode run = tree->GetFirstVisible();
    for (int i = 0; run && i < row; ++i)
        run = tree->GetNextVisible(run);
    return run;
}

int TGridTreeAccessible::childCount() const
{
    TBaseGridTree* tree = Tree();
    int count = 0;
    for (PGridNode run = tree->GetFirstVisible(); run; run = tree->GetNextVisible(run))
        ++count;
    return count;
}

QAccessibleInterface* TGridTreeAccessible::child(int index) const
{
    if (index < 0 || !NodeOfRow(index))
        return nullptr;
    const auto it = FItems.find(index);
    if (it != FItems.end()) {
        if (QAccessibleInterface* item = QAccessible::accessibleInterface(it->second))
            return item;
    }
    auto* item = new TGridTreeItemAccessible(Tree(), index);
    FItems[index] = QAccessible::registerAccessibleInterface(item);
    return item;
}

int TGridTreeAccessible::indexOfChild(const QAccessibleInterface* child) const
{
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
    return child(RowOfNode(tree->GetNodeAt(local.x(), local.y())));
}

QAccessibleInterface* TGridTreeAccessible::focusChild() const
{
    PGridNode node = Tree()->FocusedNode();
    return node ? child(RowOfNode(node)) : nullptr;
}

// --- The rows --------------------------------------------------------------------------------------------

TGridTreeItemAccessible::TGridTreeItemAccessible(TBaseGridTree* tree, int row) : FTree(tree), FRow(row) {}

TGridNode* TGridTreeItemAccessible::Node() const
{
    if (!FTree)
        return nullptr;
    const auto* owner = dynamic_cast<TGridTreeAccessible*>(QAccessible::queryAccessibleInterface(FTree.data()));
    return owner ? owner->NodeOfRow(FRow) : nullptr;
}

bool TGridTreeItemAccessible::isValid() const
{
    return Node() != nullptr;
}

QWindow* TGridTreeItemAccessible::window() const
{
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
        if (!header || header->Columns().Count() == 0)
            return CellText(tree, node, NoColumn);
        const TGridTreeColumns& columns = header->Columns();
        QStringList parts;
        for (TColumnIndex c = columns.GetFirstVisibleColumn(); c >= 0; c = columns.GetNextVisibleColumn(c)) {
            const QString caption = columns.Items(c).Text();
            const QString cell = CellText(tree, node, c);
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
    return QRect(FTree->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State TGridTreeItemAccessible::state() const
{
    QAccessible::State s;
    PGridNode node = Node();
    if (!node) {
        s.invalid = true;
        return s;
    }
    TBaseGridTree& tree = *FTree;
    s.selectable = true;
    s.focusable = true;
    s.selected = tree.Selected(node);
    s.focused = tree.FocusedNode() == node && (tree.hasFocus() || tree.viewport()->hasFocus());
    s.active = tree.FocusedNode() == node;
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
    s.offscreen = !shown.intersects(tree.GetDisplayRect(node, NoColumn, false));
    return s;
}

QAccessibleInterface* CreateGridTreeAccessible(TBaseGridTree* tree)
{
    if (QAccessibleInterface* provided = AccessibilityFactory().CreateIAccessible(tree))
        return provided;
    return tree ? new TGridTreeAccessible(tree) : nullptr;
}
