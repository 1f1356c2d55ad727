// The tree's side of in-place editing: starting an edit on the focused node
// (EditNode, the edit timer), ending and cancelling it, and keeping the
// editor over the edited cell. The editor itself lives behind IVTEditLink.
#include "components/GridTrees/BaseGridTree.h"

#include <QtDebug>

#include <exception>

// Runs an edit as a small state machine over tsEditPending, tsEditing and the link in FEditLink.
// EditNode focuses and checks the node, stores FEditColumn and hands over to DoEdit, which the
// edit timer also calls directly. DoEdit obtains the link, enters tsEditing and lets the link
// prepare and begin. EndEditNode and CancelEditNode go through DoEndEdit and DoCancelEdit, where
// the link may refuse and the edit then stays open. StopEditing is the forced way out: it clears
// both states and drops the link whatever the link answers.
bool TBaseGridTree::EditNode(PGridNode node, TColumnIndex column)
{
    GridTreeAssert(node != nullptr, "Node must not be nil.");
    const TGridTreeColumns& columns = FHeader->Columns();
    GridTreeAssert(columns.Count() > 0 ? columns.IsValidColumn(column) : column == NoColumn,
                   "Column must be a valid column index (-1 if no header is shown).");
    if (InState(tsEditing))
        return true;
    if (FOptions->MiscOptions() & toReadOnly)
        return false;
    // The move may not succeed, so the next test looks at where the focus really is. DoEdit works
    // on FFocusedNode and takes no node of its own.
    SetFocusedNode(node);
    if (FFocusedNode != node || !CanEdit(node, column))
        return false;
    FEditColumn = column;
    if (!node->Has(vsInitialized))
        InitNode(node);
    DoEdit();
    return InState(tsEditing);
}

bool TBaseGridTree::EndEditNode()
{
    if (InState(tsEditing | tsEditPending))
        return DoEndEdit();
    return true;
}

bool TBaseGridTree::CancelEditNode()
{
    // Also without a window: an editor must never outlive the node it edits.
    if (InState(tsEditing | tsEditPending))
        return DoCancelEdit();
    return true;
}

bool TBaseGridTree::CanEdit(PGridNode node, TColumnIndex column)
{
    const TVTMiscOptions misc = FOptions->MiscOptions();
    bool allowed = (misc & toEditable) && isEnabled() && !(misc & toReadOnly);
    // The handler can only narrow the answer: it is not asked once the options or a disabled tree
    // have said no.
    if (allowed)
        DoCanEdit(node, column, allowed);
    return allowed;
}

void TBaseGridTree::DoCanEdit(PGridNode node, TColumnIndex column, bool& allowed)
{
    if (OnEditing)
        OnEditing(this, node, column, allowed);
}

std::shared_ptr<IVTEditLink> TBaseGridTree::DoCreateEditor(PGridNode node, TColumnIndex column)
{
    std::shared_ptr<IVTEditLink> link;
    if (OnCreateEditor) {
        OnCreateEditor(this, node, column, link);
        if (!link)
            throw EGridTreeError(QStringLiteral("Edit link must not be nil."));
    }
    return link;
}

void TBaseGridTree::DoEdit()
{
    FTimers.KillTimer(ScrollTimer);
    FTimers.KillTimer(EditTimer);
    // Cleared before the early returns, so a start that is turned down leaves no pending state
    // behind.
    DoStateChange(0, tsEditPending);
    if (!FFocusedNode || FFocusedNode->Has(vsDisabled) || (FOptions->MiscOptions() & toReadOnly) || FEditLink)
        return;
    FEditLink = DoCreateEditor(FFocusedNode, FEditColumn);
    if (!FEditLink)
        return;
    // The tree's own link may be let go by the calls below; this one lasts to the end.
    const std::shared_ptr<IVTEditLink> link = FEditLink;
    // Entered before the link is prepared, because UpdateEditBounds returns at once without
    // tsEditing.
    DoStateChange(tsEditing, tsToggleFocusedSelection | tsClearPending | tsDrawSelPending | tsDrawSelecting |
                                 tsMouseCheckPending | tsOLEDragging | tsOLEDragPending | tsScrolling |
                                 tsScrollPending);
    ScrollIntoView(FFocusedNode, (FOptions->SelectionOptions() & toCenterScrollIntoView) != 0,
                   !(FOptions->AutoOptions() & toDisableAutoscrollOnEdit));
    if (link->PrepareEdit(this, FFocusedNode, FEditColumn)) {
        UpdateEditBounds();
        InvalidateNode(FFocusedNode);
        if (!link->BeginEdit())
            DoStateChange(0, tsEditing);
    } else {
        DoStateChange(0, tsEditing);
    }
    // A failed start gives up its link, but only its own: the comparison spares a link that a
    // nested call may have put in its place.
    if (!InState(tsEditing) && FEditLink == link)
        FEditLink.reset();
}

bool TBaseGridTree::DoEndEdit()
{
    FTimers.KillTimer(EditTimer);
    DoStateChange(0, tsEditPending);
    // An edit that was only pending stops here: its timer and state are already gone, and the
    // answer is false because nothing was committed.
    if (!InState(tsEditing) || !FEditLink)
        return false;
    const std::shared_ptr<IVTEditLink> link = FEditLink;
    if (!link->EndEdit())
        return false;
    // The state and the link go before OnEdited runs, so a handler that starts the next edit does
    // not meet this one.
    DoStateChange(0, tsEditing);
    if (FEditLink == link)
        FEditLink.reset();
    if (OnEdited)
        OnEdited(this, FFocusedNode, FEditColumn);
    return true;
}

bool TBaseGridTree::DoCancelEdit()
{
    FTimers.KillTimer(EditTimer);
    DoStateChange(0, tsEditPending);
    if (!InState(tsEditing) || !FEditLink)
        return false;
    const std::shared_ptr<IVTEditLink> link = FEditLink;
    if (!link->CancelEdit())
        return false;
    DoStateChange(0, tsEditing);
    if (OnEditCancelled)
        OnEditCancelled(this, FEditColumn);
    if (!FDestroying && FEditLink == link)
        FEditLink.reset();
    return true;
}

void TBaseGridTree::StopEditing()
{
    FTimers.KillTimer(EditTimer);
    if (InState(tsEditing)) {
        // Nothing can take an error from here: the edit is dropped instead.
        try {
            if (!EndEditNode())
                CancelEditNode();
        } catch (const std::exception& error) {
            qWarning("Edit not committed: %s", error.what());
        } catch (...) {
            qWarning("Edit not committed");
        }
        // An exception thrown while the link was ending leaves tsEditing set, so cancelling gets
        // its own attempt here.
        if (InState(tsEditing)) {
            try {
                CancelEditNode();
            } catch (...) {
                qWarning("Edit not cancelled cleanly");
            }
        }
    }
    if (InState(tsEditing | tsEditPending))
        DoStateChange(0, tsEditing | tsEditPending);
    FEditLink.reset();
}

void TBaseGridTree::UpdateEditBounds()
{
    if (!InState(tsEditing) || !FEditLink || !FFocusedNode)
        return;
    const bool gridExtensions = FOptions->MiscOptions() & toGridExtensions;
    const TColumnIndex column = FHeader->Columns().IsValidColumn(FEditColumn) ? FEditColumn : NoColumn;
    const QRect r = GetDisplayRect(FFocusedNode, column, !gridExtensions);
    // An empty rectangle means the node is not shown; the editor then keeps the bounds it had.
    if (r != QRect())
        FEditLink->SetBounds(r);
}

void TBaseGridTree::GetTextInfo(PGridNode, TColumnIndex, QFont& font, QRect& r, QString& text)
{
    font = this->font();
    r = QRect();
    text.clear();
}
