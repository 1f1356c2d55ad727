// Notices to assistive technology about the tree's focus and its expanded
// nodes. The tree is one accessible object; the focused node is what its
// name, value and location describe, so a focus move changes all of them.
#include "components/GridTrees/BaseGridTree.h"

#include <QAccessible>

void TBaseGridTree::UpdateAccessibility(QAccessibleEvent& event)
{
    QAccessible::updateAccessibility(&event);
}

void TBaseGridTree::NotifyAccessibleFocusChanged()
{
    if (FDestroying)
        return;
    QAccessibleEvent location(this, QAccessible::LocationChanged);
    UpdateAccessibility(location);
    QAccessibleEvent name(this, QAccessible::NameChanged);
    UpdateAccessibility(name);
    QAccessibleValueChangeEvent value(this, QVariant());
    UpdateAccessibility(value);
    QAccessible::State changedState;
    changedState.focused = true;
    changedState.selected = true;
    QAccessibleStateChangeEvent state(this, changedState);
    UpdateAccessibility(state);
    QAccessibleEvent selection(this, QAccessible::Selection);
    UpdateAccessibility(selection);
    QAccessibleEvent focus(this, QAccessible::Focus);
    UpdateAccessibility(focus);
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
