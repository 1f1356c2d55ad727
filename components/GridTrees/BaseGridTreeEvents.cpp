// Event dispatchers and the notifications built on them: state changes,
// delayed change and structure-change events, focus moves.
#include "components/GridTrees/BaseGridTree.h"

// Turns changes in the tree into handler calls, at once or gathered behind a timer. Change and
// StructureChanged record the node through AdviseChangeEvent, then start a timer or call DoChange
// and DoStructureChange directly; timerEvent later calls the same two with the recorded values.
// During an update the record is kept and nothing fires from there. DoFocusNode moves the focus
// and keeps a running edit, expanded siblings and the range anchor in step with it. The option
// setters store new values and, where the changed bits need it, make the tree redraw, recount or
// clear its selection.
void TBaseGridTree::DoStateChange(TGridTreeStates enter, TGridTreeStates leave)
{
    // The handler hears only real changes: entering a state already set, with nothing to leave,
    // gives 0 and no call. It runs before FStates is written, so InState still gives the old
    // answer inside it.
    if (OnStateChange && ((enter & ~FStates) | (FStates & leave)) != 0)
        OnStateChange(this, enter, leave);
    // Leave applies after enter: a state named in both ends up cleared.
    FStates = (FStates | enter) & ~leave;
}

void TBaseGridTree::AdviseChangeEvent(bool structureChange, PGridNode node, TChangeReason reason)
{
    if (structureChange) {
        // A change that is already waiting has its timer stopped, so the delay counts again from
        // the latest change.
        if (InState(tsStructureChangePending))
            FTimers.KillTimer(StructureChangeTimer);
        else
            DoStateChange(tsStructureChangePending);
        FLastStructureChangeNode = node;
        // The first reason is kept as it is. A second one before the event fires turns the record
        // into crAccumulated, even if both are the same; crIgnore alters nothing.
        if (FLastStructureChangeReason == crIgnore)
            FLastStructureChangeReason = reason;
        else if (reason != crIgnore)
            FLastStructureChangeReason = crAccumulated;
    } else {
        if (InState(tsChangePending))
            FTimers.KillTimer(ChangeTimer);
        else
            DoStateChange(tsChangePending);
        FLastChangedNode = node;
    }
}

void TBaseGridTree::Change(PGridNode node)
{
    AdviseChangeEvent(false, node, crIgnore);
    // Within an update only the record and tsChangePending remain. Outside one, a delay of 0 or
    // tsSynchMode calls the handler before this method returns.
    if (FUpdateCount == 0) {
        if (FChangeDelay > 0 && !InState(tsSynchMode))
            FTimers.SetTimer(ChangeTimer, FChangeDelay);
        else
            DoChange(node);
    }
}

void TBaseGridTree::StructureChanged(PGridNode node, TChangeReason reason)
{
    AdviseChangeEvent(true, node, reason);
    if (FUpdateCount == 0) {
        if (FChangeDelay > 0 && !InState(tsSynchMode))
            FTimers.SetTimer(StructureChangeTimer, FChangeDelay);
        else
            DoStructureChange(node, reason);
    }
}

void TBaseGridTree::DoChange(PGridNode node)
{
    // Stopped first, so a direct call is not followed by a second event from a timer still
    // running.
    FTimers.KillTimer(ChangeTimer);
    if (OnChange)
        OnChange(this, node);
    NotifyAccessibleSelectionChanged(node);
    DoStateChange(0, tsChangePending);
    FLastChangedNode = nullptr;
}

void TBaseGridTree::DoStructureChange(PGridNode node, TChangeReason reason)
{
    FTimers.KillTimer(StructureChangeTimer);
    if (OnStructureChange)
        OnStructureChange(this, node, reason);
    DoStateChange(0, tsStructureChangePending);
    FLastStructureChangeNode = nullptr;
    FLastStructureChangeReason = crIgnore;
}

void TBaseGridTree::timerEvent(QTimerEvent* event)
{
    switch (FTimers.IdOf(event)) {
    case ChangeTimer:
        DoChange(FLastChangedNode);
        break;
    case StructureChangeTimer:
        DoStructureChange(FLastStructureChangeNode, FLastStructureChangeReason);
        break;
    case HeaderTimer:
        FHeader->HandleTimer();
        break;
    case EditTimer:
        DoEdit();
        break;
    case ExpandTimer:
        DoDragExpand();
        break;
    case ScrollTimer:
    case SearchTimer:
        HandleInputTimer(FTimers.IdOf(event));
        break;
    default:
        // Timers that the tree does not know as its own belong to the base class.
        QAbstractScrollArea::timerEvent(event);
        break;
    }
}

void TBaseGridTree::DoInitNode(PGridNode parent, PGridNode node, TGridNodeInitStates& initStates)
{
    if (OnInitNode)
        OnInitNode(this, parent, node, initStates);
}

void TBaseGridTree::DoInitChildren(PGridNode node, uint32_t& childCount)
{
    if (OnInitChildren)
        OnInitChildren(this, node, childCount);
}

void TBaseGridTree::DoUpdating(TVTUpdateState state)
{
    if (OnUpdating)
        OnUpdating(this, state);
}

void TBaseGridTree::DoMeasureItem(PGridNode node, int& height)
{
    if (OnMeasureItem)
        OnMeasureItem(this, node, height);
}

bool TBaseGridTree::DoExpanding(PGridNode node)
{
    // Starts as true, so a tree without a handler expands freely.
    bool allowed = true;
    if (OnExpanding)
        OnExpanding(this, node, allowed);
    return allowed;
}

void TBaseGridTree::DoExpanded(PGridNode node)
{
    if (OnExpanded)
        OnExpanded(this, node);
    NotifyAccessibleExpandedChanged();
}

bool TBaseGridTree::DoCollapsing(PGridNode node)
{
    bool allowed = true;
    if (OnCollapsing)
        OnCollapsing(this, node, allowed);
    return allowed;
}

void TBaseGridTree::DoCollapsed(PGridNode node)
{
    if (OnCollapsed)
        OnCollapsed(this, node);
    NotifyAccessibleExpandedChanged();
}

bool TBaseGridTree::DoFocusChanging(PGridNode oldNode, PGridNode newNode, TColumnIndex oldColumn,
                                    TColumnIndex newColumn)
{
    // The column is asked only when it changes. DoFocusNode passes the same column twice, so there
    // the handler alone decides.
    bool allowed = oldColumn != newColumn ? ColumnAllowsFocus(newColumn) : true;
    if (OnFocusChanging)
        OnFocusChanging(this, oldNode, newNode, oldColumn, newColumn, allowed);
    return allowed;
}

void TBaseGridTree::DoFocusChanged(PGridNode node, TColumnIndex column)
{
    if (OnFocusChanged)
        OnFocusChanged(this, node, column);
    NotifyAccessibleFocusChanged();
}

void TBaseGridTree::DoFocusNode(PGridNode node, bool ask)
{
    // A running edit belongs to the old focused node and must end first. If the link refuses, the
    // focus stays where it is.
    if (InState(tsEditing) && !EndEditNode())
        return;
    // The hidden root stands for no focus at all.
    if (node == FRoot)
        node = nullptr;
    if (node != FFocusedNode && (!ask || DoFocusChanging(FFocusedNode, node, FFocusedColumn, FFocusedColumn))) {
        PGridNode old = FFocusedNode;
        // Only a move between siblings collapses the old node. Going from an expanded node to its
        // own child leaves it open, as their parents differ; collapsing it would hide the new
        // focus.
        if (old && node && (FOptions->AutoOptions() & toAutoExpand) && old->Parent == node->Parent &&
            old->Has(vsExpanded))
            ToggleNode(old);
        else if (old)
            InvalidateNode(old);
        FFocusedNode = node;
    }
    if (FFocusedNode) {
        // With no focused column, or one that refuses the focus, the main column takes over if
        // there is one.
        if (FFocusedColumn < 0 || !ColumnAllowsFocus(FFocusedColumn)) {
            const TColumnIndex main = MainColumn();
            if (main > NoColumn)
                FFocusedColumn = main;
        }
        if ((FOptions->AutoOptions() & toAutoExpand) && !FFocusedNode->Has(vsExpanded))
            ToggleNode(FFocusedNode);
        InvalidateNode(FFocusedNode);
        if (FUpdateCount == 0 && !(FOptions->AutoOptions() & toDisableAutoscrollOnFocus)) {
            // No centring while a mouse button is held, so a row just pressed moves no further
            // than it must to be seen.
            const bool center = (FOptions->SelectionOptions() & toCenterScrollIntoView) &&
                                !InState(tsLeftButtonDown | tsMiddleButtonDown | tsRightButtonDown);
            ScrollIntoView(FFocusedNode, center, true);
        }
    }
    // With nothing selected, the next range selection starts from the focused node; an existing
    // selection keeps its anchor.
    if (SelectedCount() == 0)
        FRangeAnchor = FFocusedNode;
}

void TBaseGridTree::ChangeOptions(TVTPaintOptions oldPaint, TVTPaintOptions newPaint)
{
    // Leaves just the bits that differ: 0110 to 0011 gives 0101.
    const TVTPaintOptions changed = oldPaint ^ newPaint;
    if (changed & (toThemeAware | toUseExplorerTheme)) {
        if ((newPaint & toThemeAware) && (changed & toThemeAware))
            DoStateChange(tsUseThemes);
        else if (changed & toThemeAware)
            DoStateChange(0, tsUseThemes);
        // The expand buttons are drawn by the style or by the tree.
        PrepareBitmaps(true, false);
        Invalidate();
    } else if (changed & toShowHiddenNodes) {
        // Filtered nodes come back into, or leave, the counts and heights.
        TGridTreeUpdateScope update(*this);
        InterruptValidation();
        const bool show = newPaint & toShowHiddenNodes;
        for (PGridNode run = GetFirstNoInit(); run; run = GetNextNoInit(run)) {
            // A node that is not visible is left out with or without its filter, so it needs no
            // correction.
            if (!run->Has(vsFiltered) || !run->Has(vsVisible))
                continue;
            // The node's own share, as its parent counts it.
            const bool counted = run->Parent->Has(vsExpanded);
            // Under a collapsed parent the node's height is not part of any total. Otherwise its
            // whole branch counts: a total of 54 adds 54 when shown and takes off 54 when hidden.
            if (counted)
                AdjustTotalHeight(run->Parent, show ? int64_t(run->TotalHeight) : -int64_t(run->TotalHeight), true);
            if (VisiblePath(run))
                FVisibleCount = show ? FVisibleCount + 1 : FVisibleCount - std::min<uint32_t>(FVisibleCount, 1);
        }
    } else {
        Invalidate();
    }
}

// --- Options ------------------------------------------------------------------------------------

void TCustomGridTreeOptions::SetPaintOptions(TVTPaintOptions value)
{
    if (value == FPaintOptions)
        return;
    // The validation worker reads these while it walks the tree.
    FOwner->InterruptValidation();
    const TVTPaintOptions old = FPaintOptions;
    FPaintOptions = value;
    // While loading, the value is only stored.
    if (!FOwner->IsLoading())
        FOwner->ChangeOptions(old, value);
    if (FOwner->UpdateCount() == 0)
        FOwner->ValidateCache();
}

void TCustomGridTreeOptions::SetAnimationOptions(TVTAnimationOptions value)
{
    FAnimationOptions = value;
}

void TCustomGridTreeOptions::SetAutoOptions(TVTAutoOptions value)
{
    if (value == FAutoOptions)
        return;
    const TVTAutoOptions changed = value ^ FAutoOptions;
    FAutoOptions = value;
    if ((changed & toAutoSpanColumns) && !FOwner->IsLoading())
        FOwner->Invalidate();
}

void TCustomGridTreeOptions::SetSelectionOptions(TVTSelectionOptions value)
{
    if (value == FSelectionOptions)
        return;
    // Kept apart from the removed bits because a new level or sibling constraint may rule out the
    // present selection, while lifting one cannot. A change of toMultiSelect clears in both
    // directions.
    const TVTSelectionOptions added = value & ~FSelectionOptions;
    const TVTSelectionOptions removed = FSelectionOptions & ~value;
    FSelectionOptions = value;
    // Clearing the selection does not wait for a window.
    if (((added | removed) & toMultiSelect) || (added & (toLevelSelectConstraint | toSiblingSelectConstraint)))
        FOwner->ClearSelection();
    // Without extended focus the main column is the only one that may hold it, so the focused
    // column is put back there.
    if (!(value & toExtendedFocus) && !FOwner->IsLoading()) {
        const TColumnIndex main = FOwner->MainColumn();
        if ((removed & toExtendedFocus) && FOwner->FFocusedColumn >= 1)
            FOwner->Invalidate();
        FOwner->FFocusedColumn = main;
    }
}

void TCustomGridTreeOptions::SetMiscOptions(TVTMiscOptions value)
{
    if (value == FMiscOptions)
        return;
    const TVTMiscOptions changed = value ^ FMiscOptions;
    FMiscOptions = value;
    if (FOwner->IsLoading())
        return;
    if (changed & toCheckSupport)
        FOwner->Invalidate();
    if (changed & toAcceptOLEDrop)
        FOwner->viewport()->setAcceptDrops(value & toAcceptOLEDrop);
}

void TCustomGridTreeOptions::Assign(const TCustomGridTreeOptions& source)
{
    // Goes through the setters, so the changed bits take effect on this tree as if set one by one.
    SetPaintOptions(source.PaintOptions());
    SetAnimationOptions(source.AnimationOptions());
    SetAutoOptions(source.AutoOptions());
    SetSelectionOptions(source.SelectionOptions());
    SetMiscOptions(source.MiscOptions());
}

void TCustomStringTreeOptions::SetStringOptions(TVTStringOptions value)
{
    if (value == FStringOptions)
        return;
    FStringOptions = value;
    if (!Owner()->IsLoading())
        Owner()->Invalidate();
}

void TCustomStringTreeOptions::Assign(const TCustomGridTreeOptions& source)
{
    TCustomGridTreeOptions::Assign(source);
    // A source without string options leaves the present ones alone.
    if (auto* strings = dynamic_cast<const TCustomStringTreeOptions*>(&source))
        SetStringOptions(strings->StringOptions());
}
