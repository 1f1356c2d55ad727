// Notices to assistive technology about the tree's focus, its selection, the
// texts of its rows and its expanded nodes. A tree's rows are its children
// (GridTreeAccessible.h); each notice names the row it is about, and the
// focused row is what the tree's value describes, so a focus move changes
// all of them. A table's children are its cells: a focus move is the new
// focused cell, a selection change the row's first cell, and a text is
// announced when it changed, not whenever its row is painted again.
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridHeader.h"
#include "components/GridTrees/GridTreeAccessible.h"

#include <QAccessible>

namespace {

// Whether assistive technology reads the tree as a table of cells.
bool ReadAsTable(const TBaseGridTree* tree)
{
    const TGridTreeAccessible* accessible = GridTreeAccessibleOf(tree);
    return accessible && accessible->IsTable();
}

// The child that stands for a node's cell in a column (the main column's
// when the column shows no cell); -1 for none.
int CellChild(const TBaseGridTree* tree, PGridNode node, TColumnIndex column)
{
    const TGridTreeAccessible* accessible = GridTreeAccessibleOf(tree);
    return accessible && node ? accessible->ChildOf(node, column) : -1;
}

TColumnIndex FirstCellColumn(const TBaseGridTree* tree)
{
    return tree->Header() ? tree->Header()->Columns().GetFirstVisibleColumn() : NoColumn;
}

} // namespace

void TBaseGridTree::UpdateAccessibility(QAccessibleEvent& event)
{
    QAccessible::updateAccessibility(&event);
}

int TBaseGridTree::AccessibleRowOf(PGridNode node)
{
    if (!node || !(QAccessible::isActive() || GridTreeAccessibleInUse(this)))
        return -1;
    // The tree's own interface keeps an index of the shown rows.
    if (const TGridTreeAccessible* accessible = GridTreeAccessibleOf(this))
        return accessible->RowOfNode(node);
    int row = 0;
    for (PGridNode run = GetFirstVisible(); run; run = GetNextVisible(run), ++row) {
        if (run == node)
            return row;
    }
    return -1;
}

void TBaseGridTree::NotifyAccessibleNameAndValue(int row)
{
    QAccessibleEvent name(this, QAccessible::NameChanged);
    name.setChild(row);
    UpdateAccessibility(name);
    QAccessibleValueChangeEvent value(this, QVariant());
    value.setChild(row);
    UpdateAccessibility(value);
}

void TBaseGridTree::NotifyAccessibleFocusChanged()
{
    if (FDestroying)
        return;
    if (ReadAsTable(this)) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(CellChild(this, FFocusedNode, FFocusedColumn));
        UpdateAccessibility(focus);
        return;
    }
    // The notices name the focused row, so that a reader asks that row.
    const int row = AccessibleRowOf(FFocusedNode);
    QAccessibleEvent location(this, QAccessible::LocationChanged);
    location.setChild(row);
    UpdateAccessibility(location);
    NotifyAccessibleNameAndValue(row);
    QAccessible::State changedState;
    changedState.focused = true;
    changedState.selected = true;
    QAccessibleStateChangeEvent state(this, changedState);
    state.setChild(row);
    UpdateAccessibility(state);
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(row);
    UpdateAccessibility(selection);
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(row);
    UpdateAccessibility(focus);
}

void TBaseGridTree::NotifyAccessibleSelectionChanged(PGridNode node)
{
    // Told only to a reader that is there: nobody else needs the walk.
    if (FDestroying || !(QAccessible::isActive() || GridTreeAccessibleInUse(this)))
        return;
    // A row that goes is no selection change: its removal tells of itself.
    if (node && (node == FLeavingNode || node->Has(vsDeleting | vsClearing)))
        return;
    const int row = ReadAsTable(this) ? CellChild(this, node, FirstCellColumn(this)) : AccessibleRowOf(node);
    if (row < 0) {
        // Several rows changed: the selection within the tree.
        QAccessibleEvent within(this, QAccessible::SelectionWithin);
        UpdateAccessibility(within);
        return;
    }
    QAccessibleEvent event(this, Selected(node) ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
    event.setChild(row);
    UpdateAccessibility(event);
}

void TBaseGridTree::NotifyAccessibleTextChanged(PGridNode node)
{
    if (!node || node == FLeavingNode || node->Has(vsDeleting | vsClearing))
        return;
    // A table hears of the texts that changed (NotifyGridTreeCellChanged).
    if (ReadAsTable(this))
        return;
    const int row = FDestroying ? -1 : AccessibleRowOf(node);
    if (row < 0)
        return;
    NotifyAccessibleNameAndValue(row);
}

void TBaseGridTree::NotifyAccessibleExpandedChanged()
{
    if (FDestroying)
        return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    UpdateAccessibility(event);
}
