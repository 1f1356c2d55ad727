// The node store: creating, connecting, deleting and counting nodes, their
// initialisation on demand, visibility, and the update bracket.
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridTreeServices.h"
#include "components/GridTrees/GridTreeWorker.h"
#include "platform/ScopeExit.h"

#include <utility>

#include <QScrollBar>

#include <cstring>
#include <limits>

namespace {

uint32_t ClampToU32(int64_t value)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<uint32_t>::max()));
}

} // namespace

void GridTreeAssert(bool condition, const char* message)
{
    if (!condition)
        throw EGridTreeAssertion(QString::fromLatin1(message));
}

TBaseGridTree::TBaseGridTree(QWidget* parent, const TOptionsFactory& optionsFactory)
    : QAbstractScrollArea(parent), FAllocator(sizeof(TGridNode))
{
    // Check images and the accessibility factory exist from the first tree on.
    InitializeSharedResources();
    FWorker = TValidationWorker::Acquire();
    FOptions = optionsFactory ? optionsFactory(this) : std::make_unique<TCustomGridTreeOptions>(this);
    // The root carries no user data, so it does not come from the allocator;
    // its data area holds the tree instead (TreeOfNode).
    FRoot = static_cast<PGridNode>(std::calloc(1, sizeof(TGridNode) + sizeof(TBaseGridTree*)));
    if (!FRoot)
        throw std::bad_alloc();
    TBaseGridTree* self = this;
    std::memcpy(FRoot->Data(), &self, sizeof(self));
    FRoot->States = vsInitialized | vsExpanded | vsHasChildren | vsVisible;
    FRoot->TotalCount = 1;
    FRoot->NodeHeight = FDefaultNodeHeight;
    FRoot->TotalHeight = FDefaultNodeHeight;
    FRoot->Align = 50;
    FRoot->PrevSibling = FRoot;
    FRoot->NextSibling = FRoot;
    FHeader = std::make_unique<TVTHeader>(this);
    RegisterTreeInstance();
    // Rows paint their whole background themselves (BaseGridTreePaint.cpp).
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Themed from the start when the options say so, as the header is.
    if (FOptions->PaintOptions() & toThemeAware)
        DoStateChange(tsUseThemes);
    PrepareBitmaps(true, true);
}

TBaseGridTree::~TBaseGridTree()
{
    FlushClipboard();
    UnregisterTreeInstance();
    FDestroying = true;
    FTimers.KillAll();
    // The worker must have let go of this tree before anything is freed.
    FWorker->Interrupt(this);
    FWorker.reset(); // the last tree's release joins the thread
    // A running edit ends before anything goes (BaseGridTreeEditing.cpp).
    StopEditing();
    // Handlers may run while the nodes are freed; they see an intact tree.
    Clear();
    FHeader.reset();
    std::free(FRoot);
}

// --- Creating and counting -------------------------------------------------------------

int TBaseGridTree::DoGetNodeDataSize()
{
    int size = 0;
    if (OnGetNodeDataSize)
        OnGetNodeDataSize(this, size);
    return size;
}

PGridNode TBaseGridTree::MakeNewNode()
{
    if (FNodeDataSize == -1) {
        FNodeDataSize = std::max(DoGetNodeDataSize(), -1);
        if (FAllocator.InUse() == 0)
            FAllocator.SetRecordSize(sizeof(TGridNode) + FTotalInternalDataSize + std::max(FNodeDataSize, 0));
    }
    auto* node = static_cast<PGridNode>(FAllocator.Allocate());
    node->TotalCount = 1;
    node->NodeHeight = FDefaultNodeHeight;
    node->TotalHeight = FDefaultNodeHeight;
    node->States = vsVisible;
    node->Align = 50;
    return node;
}

void* TBaseGridTree::GetNodeData(PGridNode node) const
{
    if (!node || node == FRoot)
        return nullptr;
    GridTreeAssert(FNodeDataSize > 0, "NodeDataSize not initialized.");
    return node->Data() + FTotalInternalDataSize;
}

uint32_t TBaseGridTree::AllocateInternalDataArea(uint32_t size)
{
    GridTreeAssert(FRoot->TotalCount == 1, "Internal data allocation must be done before any node is created.");
    const uint32_t offset = FTotalInternalDataSize;
    FTotalInternalDataSize += (size + 3) & ~3u;
    // Keep the user data behind it 8-byte aligned.
    FTotalInternalDataSize = (FTotalInternalDataSize + 7) & ~7u;
    FAllocator.SetRecordSize(sizeof(TGridNode) + FTotalInternalDataSize + std::max(FNodeDataSize, 0));
    return offset;
}

PGridNode TBaseGridTree::AddChild(PGridNode parent, void* userData)
{
    if (FOptions->MiscOptions() & toReadOnly)
        return nullptr;
    CancelEditNode();
    if (!parent)
        parent = FRoot;
    if (!parent->Has(vsInitialized))
        InitNode(parent);
    {
        // The update count for this scope, without entering the updating
        // state, so that nested work defers its repaints.
        ++FUpdateCount;
        auto scope = ScopeExit([this] { --FUpdateCount; });
        SetChildCount(parent, parent->ChildCount + 1);
        parent->Exclude(vsAllChildrenHidden);
    }
    PGridNode result = parent->LastChild;
    bool noRoomForData = false;
    if (userData) {
        if (FNodeDataSize >= static_cast<int>(sizeof(void*))) {
            std::memcpy(GetNodeData(result), &userData, sizeof(void*));
            result->Include(vsFreeEventRequired);
        } else {
            noRoomForData = true;
        }
    }
    if (parent == FRoot && result == FRoot->LastChild)
        InvalidateCacheAtTheEnd(FRoot->ChildCount - 1);
    else
        InvalidateCache();
    if (FUpdateCount == 0) {
        ValidateCache();
        if (InState(tsStructureChangePending))
            DoStructureChange(parent == FRoot ? nullptr : parent, crChildAdded);
        SortChildrenIfAutoSort(parent);
        InvalidateToBottom(parent);
        UpdateScrollBars(true);
    }
    // Reported last, so that the tree is consistent when the caller handles it.
    if (noRoomForData)
        throw EGridTreeError(QStringLiteral("Cannot set initial user data because there is not enough user data "
                                            "space allocated."),
                             2008);
    return result;
}

uint32_t TBaseGridTree::ChildCount(PGridNode node) const
{
    return (node ? node : FRoot)->ChildCount;
}

void TBaseGridTree::SetChildCount(PGridNode node, uint32_t newChildCount)
{
    if (FOptions->MiscOptions() & toReadOnly)
        return;
    if (!node)
        node = FRoot;
    if (newChildCount == 0) {
        DeleteChildren(node, false);
        return;
    }
    if (newChildCount == node->ChildCount)
        return;
    InterruptValidation();
    if (newChildCount > node->ChildCount) {
        const uint32_t before = node->ChildCount;
        ResolveIndexes(node);
        uint32_t index = 0;
        if (node->LastChild)
            index = node->LastChild->Index + 1;
        else
            node->Include(vsHasChildren);
        node->Exclude(vsAllChildrenHidden | vsHeightMeasured);
        const uint32_t added = newChildCount - node->ChildCount;
        int64_t heights = 0;
        NoteSiblingOrderChange(node == FRoot);
        for (uint32_t i = 0; i < added; ++i) {
            PGridNode child = MakeNewNode();
            child->Index = index++;
            node->LinkLastChild(child);
            heights += child->NodeHeight;
        }
        if (node->Has(vsExpanded)) {
            AdjustTotalHeight(node, heights, true);
            if (FullyVisible(node) && !IsEffectivelyFiltered(node))
                FVisibleCount += added;
        }
        AdjustTotalCount(node, added, true);
        node->ChildCount = newChildCount;
        if (FUpdateCount == 0)
            SortChildrenIfAutoSort(node);
        // The root's new children follow every row shown before.
        if (node == FRoot)
            InvalidateCacheAtTheEnd(before);
        else
            InvalidateCache();
    } else {
        while (node->ChildCount > newChildCount)
            DeleteNode(node->LastChild, true);
    }
    if (FUpdateCount == 0) {
        ValidateCache();
        UpdateScrollBars(true);
        Invalidate();
    }
    // Also for a decrease: the count itself is what changed.
    StructureChanged(node == FRoot ? nullptr : node, crChildAdded);
}

void TBaseGridTree::SetRootNodeCount(uint32_t value)
{
    if (FLoading) {
        FRoot->ChildCount = value;
        DoStateChange(tsNeedRootCountUpdate);
        return;
    }
    if (value == FRoot->ChildCount)
        return;
    TGridTreeUpdateScope update(*this);
    InterruptValidation();
    SetChildCount(FRoot, value);
}

uint32_t TBaseGridTree::TotalCount()
{
    TGridTreeUpdateScope update(*this);
    for (PGridNode run = GetFirst(); run; run = GetNext(run)) {
    }
    return FRoot->TotalCount - 1;
}

void TBaseGridTree::SetNodeDataSize(int value)
{
    value = std::max(value, -1);
    if (value == FNodeDataSize)
        return;
    const uint32_t rootCount = FRoot->ChildCount;
    Clear();
    // A read-only tree keeps its nodes through Clear; they were made for the
    // old size and would be too small for a larger one.
    if (FRoot->TotalCount > 1)
        throw EGridTreeError(QStringLiteral("NodeDataSize cannot change while a read-only tree holds nodes."));
    FNodeDataSize = value;
    FAllocator.SetRecordSize(sizeof(TGridNode) + FTotalInternalDataSize + std::max(FNodeDataSize, 0));
    SetRootNodeCount(rootCount);
}

void TBaseGridTree::SetDefaultNodeHeight(uint16_t value)
{
    if (value == 0)
        value = 18;
    if (value == FDefaultNodeHeight)
        return;
    InterruptValidation();
    DoStateChange(tsNeedScale);
    // The root carries the default height; the scrollable height stays the same.
    const int difference = int(value) - int(FDefaultNodeHeight);
    FRoot->TotalHeight = ClampToU32(int64_t(FRoot->TotalHeight) + difference);
    FRoot->NodeHeight = static_cast<uint16_t>(std::clamp(int(FRoot->NodeHeight) + difference, 0, 0xFFFF));
    FDefaultNodeHeight = value;
    InvalidateCache();
    if (FUpdateCount == 0 && !FLoading) {
        ValidateCache();
        UpdateScrollBars(true);
        ScrollIntoView(FFocusedNode, (FOptions->SelectionOptions() & toCenterScrollIntoView) != 0, true);
        Invalidate();
    }
}

uint16_t TBaseGridTree::NodeHeight(PGridNode node)
{
    if (!node || node == FRoot)
        return 0;
    if (FOptions->MiscOptions() & toVariableNodeHeight) {
        if (!node->Has(vsInitialized))
            InitNode(node);
        if (!node->Has(vsHeightMeasured) || !node->Has(vsMultiline)) {
            int height = node->NodeHeight;
            DoMeasureItem(node, height);
            SetNodeHeight(node, static_cast<uint16_t>(std::clamp(height, 0, 0xFFFF)));
            if (node->Has(vsMultiline))
                node->Include(vsHeightMeasured);
        }
    }
    return node->NodeHeight;
}

void TBaseGridTree::SetNodeHeight(PGridNode node, uint16_t value)
{
    if (!node || node == FRoot || node->NodeHeight == value || (FOptions->MiscOptions() & toReadOnly))
        return;
    InterruptValidation();
    const int64_t difference = int64_t(value) - node->NodeHeight;
    node->NodeHeight = value;
    AdjustTotalHeight(node, difference, true);
    if (!FDestroying && FullyVisible(node) && !IsEffectivelyFiltered(node)) {
        InvalidateCache();
        if (FUpdateCount == 0) {
            ValidateCache();
            InvalidateToBottom(node);
            UpdateScrollBars(true);
        }
    }
}

// --- Totals ----------------------------------------------------------------------------------

void TBaseGridTree::AdjustTotalCount(PGridNode node, int64_t value, bool relative)
{
    const int64_t difference = relative ? value : value - int64_t(node->TotalCount);
    if (difference == 0)
        return;
    for (PGridNode run = node; run; run = run == FRoot ? nullptr : run->Parent)
        run->TotalCount = ClampToU32(int64_t(run->TotalCount) + difference);
}

void TBaseGridTree::AdjustTotalHeight(PGridNode node, int64_t value, bool relative)
{
    const int64_t difference = relative ? value : value - int64_t(node->TotalHeight);
    if (difference == 0)
        return;
    PGridNode run = node;
    for (;;) {
        run->TotalHeight = ClampToU32(int64_t(run->TotalHeight) + difference);
        // A hidden node's height does not count in its parent; a collapsed
        // parent does not count its children.
        if (!run->Has(vsVisible) || run == FRoot || !run->Parent || !run->Parent->Has(vsExpanded))
            break;
        if (IsEffectivelyFiltered(run))
            break;
        run = run->Parent;
    }
}

void TBaseGridTree::FixupTotalCount(PGridNode node)
{
    node->TotalCount = 1;
    for (PGridNode run = node->FirstChild; run; run = run->NextSibling) {
        FixupTotalCount(run);
        node->TotalCount += run->TotalCount;
    }
}

void TBaseGridTree::FixupTotalHeight(PGridNode node)
{
    if (node->Has(vsExpanded)) {
        node->TotalHeight = node->NodeHeight;
        for (PGridNode run = node->FirstChild; run; run = run->NextSibling) {
            FixupTotalHeight(run);
            if (IsEffectivelyVisible(run))
                node->TotalHeight += run->TotalHeight;
        }
    } else {
        node->TotalHeight = node->NodeHeight;
        for (PGridNode run = node->FirstChild; run; run = run->NextSibling)
            FixupTotalHeight(run);
    }
}

uint32_t TBaseGridTree::CountVisibleChildren(PGridNode node) const
{
    uint32_t count = 0;
    if (!node->Has(vsExpanded))
        return 0;
    for (PGridNode run = node->FirstChild; run; run = run->NextSibling) {
        if (IsEffectivelyVisible(run))
            count += 1 + CountVisibleChildren(run);
    }
    return count;
}

// --- Deleting ----------------------------------------------------------------------------------

void TBaseGridTree::DeleteChildren(PGridNode node, bool resetHasChildren)
{
    if (!node)
        node = FRoot;
    if (node->ChildCount == 0 || (FOptions->MiscOptions() & toReadOnly && !FDestroying))
        return;
    GridTreeAssert(!InState(tsIterating), "Deleting nodes during tree iteration leads to invalid pointers.");
    // An edited node among the children: its edit ends while the tree is still whole.
    if (InState(tsEditing | tsEditPending) && FFocusedNode && (node == FRoot || HasAsParent(FFocusedNode, node)))
        CancelEditNode();
    // Offsets only matter for the repaint after an unbracketed change.
    const bool bracketed = FUpdateCount > 0;
    const int oldX = bracketed ? 0 : horizontalScrollBar()->value();
    const int oldY = bracketed ? 0 : verticalScrollBar()->value();
    {
        // The update count for this scope, without entering the updating
        // state, so that nested work defers its repaints.
        ++FUpdateCount;
        auto scope = ScopeExit([this] { --FUpdateCount; });
        InterruptValidation();
        const bool childrenCount = node == FRoot || (FullyVisible(node) && node->Has(vsExpanded) &&
                                                     !IsEffectivelyFiltered(node));
        node->Include(vsClearing);
        NoteSiblingOrderChange();
        PGridNode child = node->LastChild;
        while (child) {
            PGridNode previous = child->PrevSibling;
            if (childrenCount && IsEffectivelyVisible(child) && FVisibleCount > 0)
                --FVisibleCount;
            child->Include(vsDeleting);
            if (previous)
                previous->NextSibling = nullptr;
            DeleteNode(child, true);
            child = previous;
        }
        // The flag only has a meaning while there are children.
        node->Exclude(vsClearing | vsAllChildrenHidden);
        if (resetHasChildren)
            node->Exclude(vsHasChildren);
        if (node != FRoot)
            node->Exclude(vsExpanded);
        node->ChildCount = 0;
        if (node == FRoot || node->Has(vsDeleting)) {
            node->TotalHeight = node->NodeHeight;
            node->TotalCount = 1;
        } else {
            AdjustTotalHeight(node, node->NodeHeight);
            AdjustTotalCount(node, 1);
        }
        node->FirstChild = nullptr;
        node->LastChild = nullptr;
        FStaleIndexParents.erase(node);
    }
    InvalidateCache();
    if (FUpdateCount == 0) {
        CompactSelection();
        ValidateCacheLater();
        UpdateScrollBars(true);
        if (oldX != horizontalScrollBar()->value() || oldY != verticalScrollBar()->value())
            Invalidate();
        else
            InvalidateToBottom(node);
    }
    StructureChanged(node == FRoot ? nullptr : node, crChildDeleted);
}

void TBaseGridTree::DeleteNode(PGridNode node, bool reindex)
{
    if (!node || node == FRoot || (FOptions->MiscOptions() & toReadOnly && !FDestroying))
        return;
    const PGridNode outerLeaving = std::exchange(FLeavingNode, node);
    auto leaving = ScopeExit([this, outerLeaving] { FLeavingNode = outerLeaving; });
    GridTreeAssert(!InState(tsIterating), "Deleting nodes during tree iteration leads to invalid pointers.");
    // Deleting the edited node, or a node above it, cancels the edit first:
    // no editor may be left over a freed node.
    if (InState(tsEditing | tsEditPending) && FFocusedNode && (FFocusedNode == node || HasAsParent(FFocusedNode, node)))
        CancelEditNode();
    PGridNode parent = node->Parent;
    const bool parentClearing = parent->Has(vsClearing);
    // The top row found by the last lookup, taken before anything forgets it:
    // unless this delete takes it away, or a handler changes the tree on the
    // way, later lookups start from it instead of walking from the first row.
    const TTopAnchor anchor = FTopAnchor;
    const uint64_t invalidations = FCacheInvalidations;
    const bool keepAnchor = FUpdateCount == 0 && !parentClearing && node->ChildCount == 0 && TopAnchorUsable() &&
                            !(FOptions->PaintOptions() & toChildrenAbove) && anchor.Node != node;
    bool aboveAnchor = false;
    if (keepAnchor && !HasAsParent(anchor.Node, node)) {
        PGridNode deleted = node, kept = anchor.Node;
        LiftToSiblings(deleted, kept);
        // Stored numbers keep the siblings' order even while deletes have
        // left them stale, so no renumbering is needed here.
        aboveAnchor = deleted->Index < kept->Index;
    }
    const uint32_t shownHeight = FRoot->TotalHeight;
    InterruptValidation();
    if (!parentClearing)
        StructureChanged(parent == FRoot ? nullptr : parent, crChildDeleted);
    const bool bracketed = FUpdateCount > 0;
    const int oldX = bracketed ? 0 : horizontalScrollBar()->value();
    const int oldY = bracketed ? 0 : verticalScrollBar()->value();
    if (node->Has(vsSelected)) {
        if (FUpdateCount == 0) {
            const bool wasSynch = InState(tsSynchMode);
            DoStateChange(tsSynchMode);
            RemoveFromSelection(node);
            if (!wasSynch)
                DoStateChange(0, tsSynchMode);
        } else {
            InternalRemoveFromSelection(node);
        }
    }
    if (!parentClearing)
        InvalidateToBottom(parent);
    if (InState(tsHint))
        DoStateChange(0, tsHint);
    DeleteChildren(node, false);
    // The root's last child takes only the rows after every other with it,
    // unless a handler changed the rows while it left (a focus handler may).
    // Counted as it leaves: handlers after this may add rows of their own.
    const bool lastOfRoot = parent == FRoot && !node->NextSibling;
    const uint64_t invalidationsBeforeLeaving = FCacheInvalidations;
    InternalDisconnectNode(node, false, reindex);
    const bool atTheEnd = lastOfRoot && FCacheInvalidations == invalidationsBeforeLeaving;
    const uint32_t stayed = FRoot->ChildCount;
    DoFreeNode(node);
    if (!parentClearing) {
        const bool anchorStillRight = keepAnchor && FCacheInvalidations == invalidations;
        if (atTheEnd)
            InvalidateCacheAtTheEnd(stayed);
        else
            InvalidateCache();
        if (anchorStillRight)
            KeepTopAnchorAfterDelete(anchor, aboveAnchor, shownHeight - FRoot->TotalHeight);
        if (FUpdateCount == 0) {
            // The followers are renumbered, and the cache rebuilt, once for a
            // whole run of deletes: when control returns to the event loop.
            ValidateCacheLater();
            UpdateScrollBars(true);
            if (oldX != horizontalScrollBar()->value() || oldY != verticalScrollBar()->value())
                Invalidate();
        }
    }
}

void TBaseGridTree::Clear()
{
    if ((FOptions->MiscOptions() & toReadOnly) && !FDestroying)
        return;
    TGridTreeUpdateScope update(*this);
    InterruptValidation();
    CancelEditNode();
    if (InState(tsCutPending | tsCopyPending))
        DoStateChange(0, tsCutPending | tsCopyPending);
    ClearSelection();
    FFocusedNode = nullptr;
    FLastSelected = nullptr;
    FCurrentHotNode = nullptr;
    FDropTargetNode = nullptr;
    FLastChangedNode = nullptr;
    FRangeAnchor = nullptr;
    FCheckNode = nullptr;
    FLastDragTarget = nullptr;
    FLastSearchNode = nullptr;
    DeleteChildren(FRoot, true);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void TBaseGridTree::DoFreeNode(PGridNode node)
{
    ForgetNode(node);
    if (OnFreeNode && node->Has(vsInitialized | vsFreeEventRequired))
        OnFreeNode(this, node);
    FStaleIndexParents.erase(node);
    FAllocator.Free(node);
}

void TBaseGridTree::ForgetNode(PGridNode node)
{
    if (FFocusedNode == node)
        FFocusedNode = nullptr;
    if (FRangeAnchor == node)
        FRangeAnchor = nullptr;
    if (FLastChangedNode == node)
        FLastChangedNode = nullptr;
    if (FCurrentHotNode == node)
        FCurrentHotNode = nullptr;
    if (FDropTargetNode == node)
        FDropTargetNode = nullptr;
    if (FLastSelected == node)
        FLastSelected = nullptr;
    if (FLastSearchNode == node)
        FLastSearchNode = nullptr;
    if (FLastDragTarget == node)
        FLastDragTarget = nullptr;
    if (FCheckNode == node)
        FCheckNode = nullptr;
    if (FHeightTrackNode == node)
        FHeightTrackNode = nullptr;
    if (FTopAnchor.Node == node)
        FTopAnchor.Node = nullptr;
    if (!FDragSelectionSet.empty())
        FDragSelectionSet.erase(node);
    // A pending structure notice for a node that goes now concerns its parent.
    if (FLastStructureChangeNode == node)
        FLastStructureChangeNode = node->Parent == FRoot ? nullptr : node->Parent;
}

// --- Connecting and disconnecting ------------------------------------------------------------

void TBaseGridTree::InternalConnectNode(PGridNode node, PGridNode destination, TBaseGridTree* target,
                                        TVTNodeAttachMode mode)
{
    if (!target)
        target = this;
    if (target != this) {
        target->InternalConnectNode(node, destination, target, mode);
        return;
    }
    if (mode == amNoWhere)
        return;
    // A node lives and dies in the allocator of the tree that made it; one
    // of another tree would later be freed into the wrong allocator.
    GridTreeAssert(node && FAllocator.Owns(node), "Node must belong to the target tree.");
    GridTreeAssert(!destination || TreeOfNode(destination) == this, "Destination must belong to the target tree.");
    InterruptValidation();
    if (!destination)
        destination = FRoot;
    NoteSiblingOrderChange();
    PGridNode parent;
    switch (mode) {
    case amInsertBefore: {
        parent = destination->Parent;
        ResolveIndexes(parent);
        node->Parent = parent;
        node->Index = destination->Index;
        node->PrevSibling = destination->PrevSibling;
        node->NextSibling = destination;
        destination->PrevSibling = node;
        if (node->PrevSibling)
            node->PrevSibling->NextSibling = node;
        else
            parent->FirstChild = node;
        for (PGridNode run = destination; run; run = run->NextSibling)
            ++run->Index;
        break;
    }
    case amInsertAfter: {
        parent = destination->Parent;
        ResolveIndexes(parent);
        node->Parent = parent;
        node->Index = destination->Index + 1;
        node->PrevSibling = destination;
        node->NextSibling = destination->NextSibling;
        destination->NextSibling = node;
        if (node->NextSibling)
            node->NextSibling->PrevSibling = node;
        else
            parent->LastChild = node;
        for (PGridNode run = node->NextSibling; run; run = run->NextSibling)
            ++run->Index;
        break;
    }
    case amAddChildFirst: {
        parent = destination;
        ResolveIndexes(parent);
        node->Parent = parent;
        node->Index = 0;
        node->PrevSibling = nullptr;
        node->NextSibling = parent->FirstChild;
        if (parent->FirstChild)
            parent->FirstChild->PrevSibling = node;
        else
            parent->LastChild = node;
        parent->FirstChild = node;
        for (PGridNode run = node->NextSibling; run; run = run->NextSibling)
            ++run->Index;
        break;
    }
    default: { // amAddChildLast
        parent = destination;
        ResolveIndexes(parent);
        node->Index = parent->LastChild ? parent->LastChild->Index + 1 : 0;
        parent->LinkLastChild(node);
        break;
    }
    }
    ++parent->ChildCount;
    parent->Include(vsHasChildren);
    AdjustTotalCount(parent, node->TotalCount, true);
    if (parent->Has(vsExpanded) && IsEffectivelyVisible(node))
        AdjustTotalHeight(parent, node->TotalHeight, true);
    if (FullyVisible(node) && !IsEffectivelyFiltered(node))
        FVisibleCount += CountVisibleChildren(node) + 1;
    node->Exclude(vsTransientStates);
    if (parent != FRoot) {
        if (IsEffectivelyVisible(node))
            parent->Exclude(vsAllChildrenHidden);
        else if (parent->ChildCount == 1)
            parent->Include(vsAllChildrenHidden);
    }
}

void TBaseGridTree::InternalDisconnectNode(PGridNode node, bool keepFocus, bool reindex)
{
    GridTreeAssert(node && node != FRoot, "Node must neither be nil nor the root node.");
    InterruptValidation();
    if (node == FFocusedNode && !keepFocus) {
        DoFocusNode(nullptr, false);
        DoFocusChanged(FFocusedNode, FFocusedColumn);
    }
    if (node == FRangeAnchor)
        ResetRangeAnchor();
    PGridNode parent = node->Parent;
    NoteSiblingOrderChange(parent == FRoot && !node->NextSibling);
    if (!node->Has(vsDeleting)) {
        node->Exclude(vsChecking);
        const bool parentWasExpanded = parent->Has(vsExpanded);
        if (FullyVisible(node) && !IsEffectivelyFiltered(node))
            FVisibleCount -= std::min(FVisibleCount, CountVisibleChildren(node) + 1);
        // Without renumbering the followers keep their numbers exactly, so
        // pending renumbering from earlier deletes is done first.
        if (!reindex)
            ResolveIndexes(parent);
        --parent->ChildCount;
        if (parent->ChildCount == 0) {
            parent->Exclude(vsAllChildrenHidden | vsHasChildren);
            if (parent != FRoot)
                parent->Exclude(vsExpanded);
        }
        AdjustTotalCount(parent, -int64_t(node->TotalCount), true);
        if (parentWasExpanded && IsEffectivelyVisible(node))
            AdjustTotalHeight(parent, -int64_t(node->TotalHeight), true);
        if (node->PrevSibling)
            node->PrevSibling->NextSibling = node->NextSibling;
        else
            parent->FirstChild = node->NextSibling;
        if (node->NextSibling) {
            node->NextSibling->PrevSibling = node->PrevSibling;
            // Renumbered lazily: by the next index read, EndUpdate, or the end
            // of an unbracketed delete.
            if (reindex)
                FStaleIndexParents.insert(parent);
        } else {
            parent->LastChild = node->PrevSibling;
        }
        node->PrevSibling = nullptr;
        node->NextSibling = nullptr;
    }
    // Only a shown child leaving can leave its siblings all hidden; a hidden
    // one changes nothing, and a parent left empty was cleared above. Inside
    // an update bracket it waits for EndUpdate, like the other structure
    // work: a run of deletes among many hidden siblings would otherwise walk
    // them once per delete.
    if (!parent->Has(vsClearing) && node->Has(vsVisible) && parent->ChildCount > 0) {
        if (FUpdateCount == 0)
            DetermineHiddenChildrenFlag(parent);
        else
            DoStateChange(tsUpdateHiddenChildrenNeeded);
    }
    node->Parent = nullptr;
}

// --- Indexes ------------------------------------------------------------------------------------

uint32_t TBaseGridTree::GetNodeIndex(PGridNode node)
{
    if (!node || node == FRoot)
        return 0;
    if (!FStaleIndexParents.empty())
        ResolveIndexes(node->Parent);
    return node->Index;
}

void TBaseGridTree::ResolveIndexes(PGridNode parent)
{
    if (FStaleIndexParents.empty() || !parent || FStaleIndexParents.erase(parent) == 0)
        return;
    uint32_t index = 0;
    for (PGridNode run = parent->FirstChild; run; run = run->NextSibling)
        run->Index = index++;
}

void TBaseGridTree::ResolveAllIndexes()
{
    while (!FStaleIndexParents.empty())
        ResolveIndexes(*FStaleIndexParents.begin());
}

// --- Visibility and hidden children --------------------------------------------------------------

bool TBaseGridTree::VisiblePath(PGridNode node) const
{
    GridTreeAssert(node && node != FRoot, "Invalid parameters.");
    for (PGridNode run = node->Parent; run && run != FRoot; run = run->Parent) {
        if (!run->Has(vsExpanded) || !run->Has(vsVisible))
            return false;
    }
    return true;
}

bool TBaseGridTree::FullyVisible(PGridNode node) const
{
    GridTreeAssert(node != nullptr, "Invalid parameter.");
    if (!node->Has(vsVisible))
        return false;
    return node == FRoot || VisiblePath(node);
}

bool TBaseGridTree::IsEffectivelyFiltered(PGridNode node) const
{
    return node && node->Has(vsFiltered) && !(FOptions->PaintOptions() & toShowHiddenNodes);
}

bool TBaseGridTree::IsEffectivelyVisible(PGridNode node) const
{
    return node && node->Has(vsVisible) && !IsEffectivelyFiltered(node);
}

bool TBaseGridTree::IsVisible(PGridNode node)
{
    if (!node)
        node = FRoot;
    if (!node->Has(vsInitialized))
        InitNode(node);
    return node->Has(vsVisible);
}

void TBaseGridTree::SetIsVisible(PGridNode node, bool value)
{
    GridTreeAssert(node && node != FRoot, "Invalid parameter.");
    if (node->Has(vsVisible) == value)
        return;
    InterruptValidation();
    PGridNode parent = node->Parent;
    bool needUpdate = false;
    // Counted before the flag changes and after, so that both directions
    // move the same amounts.
    if (value) {
        node->Include(vsVisible);
        if (parent->Has(vsExpanded) && !IsEffectivelyFiltered(node))
            AdjustTotalHeight(parent, node->TotalHeight, true);
        if (VisiblePath(node) && !IsEffectivelyFiltered(node)) {
            FVisibleCount += CountVisibleChildren(node) + 1;
            needUpdate = true;
        }
        if (parent != FRoot)
            parent->Exclude(vsAllChildrenHidden);
    } else {
        if (parent->Has(vsExpanded) && !IsEffectivelyFiltered(node))
            AdjustTotalHeight(parent, -int64_t(node->TotalHeight), true);
        if (VisiblePath(node) && !IsEffectivelyFiltered(node)) {
            FVisibleCount -= std::min(FVisibleCount, CountVisibleChildren(node) + 1);
            needUpdate = true;
        }
        node->Exclude(vsVisible);
        if (parent != FRoot) {
            if (FUpdateCount == 0)
                DetermineHiddenChildrenFlag(parent);
            else
                DoStateChange(tsUpdateHiddenChildrenNeeded);
        }
    }
    InvalidateCache();
    if (needUpdate && FUpdateCount == 0) {
        ValidateCache();
        UpdateScrollBars(true);
        Invalidate();
    }
}

void TBaseGridTree::DetermineHiddenChildrenFlag(PGridNode node)
{
    if (!node)
        return;
    // Only meaningful while there are children; a childless node never
    // carries it, whichever way it lost its children.
    bool allHidden = node->ChildCount > 0;
    for (PGridNode run = node->FirstChild; run && allHidden; run = run->NextSibling)
        allHidden = !run->Has(vsVisible);
    if (allHidden)
        node->Include(vsAllChildrenHidden);
    else
        node->Exclude(vsAllChildrenHidden);
}

void TBaseGridTree::DetermineHiddenChildrenFlagAllNodes()
{
    DetermineHiddenChildrenFlag(FRoot);
    // A node loses the flag with its last child, so a childless one never
    // carries it: while no row has children of its own, the root is all
    // there is to settle, and the end of a bracket does not walk every row.
    if (FRoot->TotalCount - 1 == FRoot->ChildCount)
        return;
    for (PGridNode run = GetFirstNoInit(); run; run = GetNextNoInit(run))
        DetermineHiddenChildrenFlag(run);
}

// --- Initialisation on demand ------------------------------------------------------------------------

void TBaseGridTree::InitNode(PGridNode node)
{
    if (!node || node == FRoot)
        return;
    node->Include(vsInitialized);
    TGridNodeInitStates initStates = 0;
    DoInitNode(node->Parent == FRoot ? nullptr : node->Parent, node, initStates);
    if (initStates & ivsDisabled)
        node->Include(vsDisabled);
    if (initStates & ivsHasChildren)
        node->Include(vsHasChildren);
    if (initStates & ivsSelected)
        InternalAddToSelection(node, false);
    if (initStates & ivsMultiline)
        node->Include(vsMultiline);
    const bool wantExpanded = (initStates & ivsExpanded) != 0;
    if (node->Has(vsExpanded) != wantExpanded) {
        if (wantExpanded)
            ToggleNode(node);
        else if (node->Has(vsHasChildren))
            InitChildren(node);
    }
}

void TBaseGridTree::InitChildren(PGridNode node)
{
    if (!node || node == FRoot || !node->Has(vsHasChildren))
        return;
    uint32_t count = node->ChildCount;
    DoInitChildren(node, count);
    if (count == 0) {
        DeleteChildren(node, false);
        node->Exclude(vsHasChildren);
    } else {
        SetChildCount(node, count);
    }
}

void TBaseGridTree::SetExpanded(PGridNode node, bool value)
{
    if (node && node != FRoot && node->Has(vsExpanded) != value)
        ToggleNode(node);
}

int TBaseGridTree::CompareNodePositions(PGridNode node1, PGridNode node2, bool considerChildrenAbove)
{
    GridTreeAssert(node1 && node2, "Nodes must never be nil.");
    if (node1 == node2)
        return 0;
    const bool childrenAbove = considerChildrenAbove && (FOptions->PaintOptions() & toChildrenAbove);
    if (HasAsParent(node1, node2))
        return childrenAbove ? -1 : 1;
    if (HasAsParent(node2, node1))
        return childrenAbove ? 1 : -1;
    LiftToSiblings(node1, node2);
    return int(GetNodeIndex(node1)) - int(GetNodeIndex(node2));
}

void TBaseGridTree::LiftToSiblings(PGridNode& node1, PGridNode& node2) const
{
    uint32_t level1 = GetNodeLevel(node1);
    uint32_t level2 = GetNodeLevel(node2);
    for (; level1 > level2; --level1)
        node1 = node1->Parent;
    for (; level2 > level1; --level2)
        node2 = node2->Parent;
    while (node1->Parent != node2->Parent) {
        node1 = node1->Parent;
        node2 = node2->Parent;
    }
}

int TBaseGridTree::GetLevelDifference(PGridNode node1, PGridNode node2) const
{
    GridTreeAssert(node1 && node2, "Both nodes must be Assigned.");
    return int(GetNodeLevel(node2)) - int(GetNodeLevel(node1));
}

// --- Update bracket ---------------------------------------------------------------------------------------

void TBaseGridTree::BeginUpdate()
{
    if (!FDestroying) {
        if (FUpdateCount == 0) {
            DoUpdating(usBegin);
            viewport()->setUpdatesEnabled(false);
        } else {
            DoUpdating(usUpdate);
        }
    }
    if (!InState(tsUpdating))
        FInvalidationsAtUpdate = FCacheInvalidations;
    ++FUpdateCount;
    DoStateChange(tsUpdating);
}

void TBaseGridTree::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FDestroying)
        return;
    if (FUpdateCount == 0 && InState(tsUpdating)) {
        const bool hiddenChildren = InState(tsUpdateHiddenChildrenNeeded);
        if (hiddenChildren) {
            DetermineHiddenChildrenFlagAllNodes();
            DoStateChange(0, tsUpdateHiddenChildrenNeeded);
        }
        DoStateChange(0, tsUpdating);
        ResolveAllIndexes();
        CompactSelection();
        // Whatever changed the rows shown within the bracket said so itself.
        // A bracket of edits to cells leaves them be, and what numbers the
        // rows (a reader's index) need not walk a million of them again.
        // A repeat that moves no row itself (the hidden-children flags only
        // change how parents are drawn): what the changes within were, they
        // said when they were made.
        if (hiddenChildren || FCacheInvalidations != FInvalidationsAtUpdate)
            InvalidateCacheAtTheEnd(FRoot->ChildCount);
        ValidateCache();
        UpdateScrollBars(false);
        if (InState(tsStructureChangePending))
            DoStructureChange(FLastStructureChangeNode, FLastStructureChangeReason);
        if (InState(tsChangePending))
            DoChange(FLastChangedNode);
        SortTreeIfAutoSort();
        viewport()->setUpdatesEnabled(true);
        Invalidate();
    }
    DoUpdating(FUpdateCount == 0 ? usEnd : usUpdate);
}

void TBaseGridTree::BeginOperation()
{
    if (FOperationCount++ == 0)
        FOperationCanceled = false;
}

void TBaseGridTree::EndOperation()
{
    GridTreeAssert(FOperationCount > 0, "EndOperation must not be called when no operation in progress.");
    --FOperationCount;
}

// --- Repaint and cache hooks -------------------------------------------------------------------------------

void TBaseGridTree::Invalidate()
{
    if (FUpdateCount == 0 && !FDestroying)
        viewport()->update();
}
