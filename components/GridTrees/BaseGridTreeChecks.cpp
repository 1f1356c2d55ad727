// Check states: a node's check box, tri-state box, radio button or button,
// how a change spreads to the children of a tri-state box, to tri-state
// parents and across sibling radio buttons, and which image shows it.
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridTreeServices.h"
#include "platform/ScopeExit.h"

#include <QAccessible>

namespace {

bool IsBox(const TGridNode* node)
{
    return node->CheckType == ctCheckBox || node->CheckType == ctTriStateCheckBox;
}

bool IsMixedState(uint8_t state)
{
    return state == csMixedNormal || state == csMixedPressed;
}

// The state a tri-state box shows for the boxes below it, at least one.
TCheckState SummaryState(uint32_t boxes, uint32_t checked, bool mixed)
{
    if (mixed)
        return csMixedNormal;
    if (checked == 0)
        return csUncheckedNormal;
    return checked < boxes ? csMixedNormal : csCheckedNormal;
}

} // namespace

// --- Node properties ----------------------------------------------------------------------------------

TCheckState TBaseGridTree::CheckState(PGridNode node) const
{
    return node ? static_cast<TCheckState>(node->CheckState) : csUncheckedNormal;
}

void TBaseGridTree::SetCheckState(PGridNode node, TCheckState value)
{
    if (!node || node == FRoot || node->CheckState == value || node->Has(vsDisabled))
        return;
    if (DoChecking(node, value))
        DoCheckClick(node, value);
}

TCheckType TBaseGridTree::CheckType(PGridNode node) const
{
    return node ? static_cast<TCheckType>(node->CheckType) : ctNone;
}

void TBaseGridTree::SetCheckType(PGridNode node, TCheckType value)
{
    if (!node || node == FRoot || node->CheckType == value || (FOptions->MiscOptions() & toReadOnly))
        return;
    node->CheckType = value;
    node->CheckState = csUncheckedNormal;
    if ((FOptions->AutoOptions() & toAutoTristateTracking) && IsBox(node) && node->Parent != FRoot) {
        PGridNode parent = node->Parent;
        if (!parent->Has(vsInitialized))
            InitNode(parent);
        // A box joining a settled tri-state parent follows it, so the parent stays true.
        if (parent->CheckType == ctTriStateCheckBox &&
            (parent->CheckState == csUncheckedNormal || parent->CheckState == csCheckedNormal))
            SetCheckState(node, static_cast<TCheckState>(parent->CheckState));
    }
    InvalidateNode(node);
}

// --- Propagation -----------------------------------------------------------------------------------------

bool TBaseGridTree::ChangeCheckState(PGridNode node, TCheckState value)
{
    if (!node || node == FRoot || node->Has(vsChecking))
        return false;
    node->Include(vsChecking);
    // Leaves the propagation state and the node's flag on every way out.
    if (FCheckPropagationCount == 0)
        DoStateChange(tsCheckPropagation);
    ++FCheckPropagationCount;
    auto end = ScopeExit([this, node] {
        if (--FCheckPropagationCount == 0)
            DoStateChange(0, tsCheckPropagation);
        node->Exclude(vsChecking);
    });
    if (!node->Has(vsInitialized))
        InitNode(node);

    const bool tracking = FOptions->AutoOptions() & toAutoTristateTracking;
    switch (node->CheckType) {
    case ctTriStateCheckBox:
        if (tracking && (value == csUncheckedNormal || value == csCheckedNormal) &&
            (node->ChildCount > 0 || node->Has(vsHasChildren))) {
            if (node->ChildCount == 0)
                InitChildren(node);
            // Each child goes through its own events and may refuse.
            for (PGridNode child = node->FirstChild; child; child = child->NextSibling) {
                if (!child->Has(vsInitialized))
                    InitNode(child);
                if (IsBox(child))
                    SetCheckState(child, value);
            }
            // What the children really hold decides, refusals included: a box
            // whose children all refused stays with them, not with the request.
            uint32_t boxes = 0, checked = 0;
            bool mixed = false;
            for (PGridNode child = node->FirstChild; child; child = child->NextSibling) {
                if (!IsBox(child))
                    continue;
                ++boxes;
                checked += IsCheckedState(child->CheckState) ? 1 : 0;
                mixed = mixed || IsMixedState(child->CheckState);
            }
            if (boxes > 0)
                value = SummaryState(boxes, checked, mixed);
        }
        break;
    case ctRadioButton:
        if (value == csCheckedNormal) {
            // Directly, without events: the siblings only make room for this one.
            for (PGridNode sibling = node->Parent->FirstChild; sibling; sibling = sibling->NextSibling) {
                if (sibling->CheckType == ctRadioButton)
                    sibling->CheckState = csUncheckedNormal;
            }
            Invalidate();
        }
        break;
    default:
        break;
    }

    node->CheckState = value;

    PGridNode parent = node->Parent;
    if (!parent->Has(vsInitialized))
        InitNode(parent);
    // A parent in the middle of its own change recounts its children itself.
    // Its refusal does not undo this node's change, so it does not decide the
    // result either: OnChecked still reports the node.
    if (tracking && parent != FRoot && !parent->Has(vsChecking | vsDisabled) && IsBox(node) &&
        parent->CheckType == ctTriStateCheckBox)
        CheckParentCheckState(node, value);
    InvalidateNode(node);
    return true;
}

bool TBaseGridTree::CheckParentCheckState(PGridNode node, TCheckState newState)
{
    PGridNode parent = node->Parent;
    uint32_t boxes = 0, checked = 0;
    bool mixed = false;
    for (PGridNode run = parent->FirstChild; run; run = run->NextSibling) {
        if (!IsBox(run))
            continue;
        // The node itself does not hold its new state yet.
        const uint8_t state = run == node ? uint8_t(newState) : run->CheckState;
        ++boxes;
        checked += IsCheckedState(state) ? 1 : 0;
        mixed = mixed || IsMixedState(state);
    }
    TCheckState state = boxes > 0 ? SummaryState(boxes, checked, mixed) : csUncheckedNormal;
    if (!DoChecking(parent, state))
        return false;
    if (!parent->Has(vsInitialized))
        InitNode(parent);
    // Applying it climbs on by itself: the parent's change recounts the
    // grandparent when that is a tri-state box outside a change of its own.
    DoCheckClick(parent, state);
    return true;
}

// --- Dispatchers --------------------------------------------------------------------------------------------

bool TBaseGridTree::DoChecking(PGridNode node, TCheckState& newState)
{
    if (FOptions->MiscOptions() & toReadOnly)
        return false;
    bool allowed = true;
    if (OnChecking)
        OnChecking(this, node, newState, allowed);
    return allowed;
}

void TBaseGridTree::DoCheckClick(PGridNode node, TCheckState newState)
{
    if (ChangeCheckState(node, newState))
        DoChecked(node);
}

void TBaseGridTree::DoChecked(PGridNode node)
{
    if (OnChecked)
        OnChecked(this, node);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// --- Images -------------------------------------------------------------------------------------------------

int TBaseGridTree::GetCheckImage(PGridNode node, TCheckType checkType, TCheckState checkState, bool enabled) const
{
    bool hot = false;
    if (node) {
        checkType = static_cast<TCheckType>(node->CheckType);
        checkState = static_cast<TCheckState>(node->CheckState);
        enabled = !node->Has(vsDisabled) && isEnabled();
        hot = node == FCurrentHotNode;
    }
    if (checkType == ctNone)
        return -1;

    const bool checked = checkState == csCheckedNormal || checkState == csCheckedPressed;
    const bool pressed =
        checkState == csUncheckedPressed || checkState == csCheckedPressed || checkState == csMixedPressed;
    TCheckImageGroup group;
    if (checkState == csMixedNormal || checkState == csMixedPressed)
        group = cigBoxMixed; // every type shows a mixed state as a mixed box
    else if (checkType == ctRadioButton)
        group = checked ? cigRadioChecked : cigRadioUnchecked;
    else if (checkType == ctButton)
        group = cigButton;
    else
        group = checked ? cigBoxChecked : cigBoxUnchecked;

    TCheckImageVariant variant = civNormal;
    if (!enabled)
        variant = civDisabled;
    else if (pressed)
        variant = civPressed;
    else if (hot)
        variant = civHot;
    return CheckImageIndex(group, variant);
}

const TImageList* TBaseGridTree::GetCheckImageListFor(TCheckImageKind kind) const
{
    return SharedCheckImages(kind);
}

const TImageList* TBaseGridTree::CheckImages() const
{
    const TImageList* list = GetCheckImageListFor(FCheckImageKind);
    return list ? list : FCustomCheckImages.data();
}

void TBaseGridTree::SetCheckImageKind(TCheckImageKind value)
{
    if (value == FCheckImageKind)
        return;
    FCheckImageKind = value;
    if (!FLoading)
        Invalidate();
}

void TBaseGridTree::SetCustomCheckImages(const TImageList* value)
{
    if (value == FCustomCheckImages)
        return;
    FCustomCheckImages = value;
    WatchImageList(ilCustomCheckImages, value);
    if (!FLoading)
        Invalidate();
}
