// Selection: a node array kept in ascending address order beside the nodes'
// selected flags. Membership is a bisection search; bulk additions are one
// sort and one backward merge; removals inside an update bracket only mark
// entries (pointer + 1), and one compaction at the end drops them all.
#include "components/GridTrees/BaseGridTree.h"

#include <algorithm>
#include <cstring>

// Moves the unmarked entries together in their old order and returns how many there are, or -1
// when the count is zero or less. The array keeps its size and what lies behind the result is
// stale, so callers must cut or ignore it. From A, marked B, C, marked D it makes A, C and returns
// 2.
int TBaseGridTree::PackArray(TNodeArray& array, int count)
{
    if (count <= 0)
        return -1;
    int source = 0;
    // The entries before the first marked one are already in place and are not written again.
    while (source < count && !IsMarked(array[source]))
        ++source;
    int target = source;
    for (; source < count; ++source) {
        if (!IsMarked(array[source]))
            array[target++] = array[source];
    }
    return target;
}

// On success index is the node's place; on failure it is where the node would have to be inserted.
// A bound of -1 stands for that end of the whole selection. In an empty selection the loop does
// not run and index is 0. A marked entry differs from its node's address by one, so a node removed
// by marking is not found, while the order stays intact.
bool TBaseGridTree::FindNodeInSelection(PGridNode node, int& index, int lowBound, int highBound) const
{
    if (lowBound == -1)
        lowBound = 0;
    if (highBound == -1)
        highBound = static_cast<int>(FSelectionCount) - 1;
    int low = lowBound, high = highBound;
    const auto key = reinterpret_cast<uintptr_t>(node);
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const auto value = reinterpret_cast<uintptr_t>(FSelection[mid]);
        if (value < key)
            low = mid + 1;
        else if (value > key)
            high = mid - 1;
        else {
            index = mid;
            return true;
        }
    }
    index = low;
    return false;
}

void TBaseGridTree::CompactSelection()
{
    if (FMarkedSelectionCount == 0)
        return;
    const int count = PackArray(FSelection, static_cast<int>(FSelectionCount));
    // PackArray gives -1 for an empty array, which must not reach the unsigned count.
    FSelectionCount = static_cast<uint32_t>(std::max(count, 0));
    FSelection.resize(FSelectionCount);
    FMarkedSelectionCount = 0;
}

bool TBaseGridTree::InternalAddToSelection(PGridNode node, bool forceInsert)
{
    GridTreeAssert(node != nullptr, "Node must not be nil!");
    TNodeArray one{node};
    return InternalAddToSelection(one, 1, forceInsert);
}

// Works in place on the caller's array: refused entries are marked and dropped and the rest is
// sorted, so its former order is lost. The result is true only if at least one node was added.
// Repainting and the change notice are left to the callers.
bool TBaseGridTree::InternalAddToSelection(TNodeArray& nodes, int count, bool forceInsert)
{
    count = std::min<int>(count, static_cast<int>(nodes.size()));
    if (count <= 0)
        return false;
    const auto selectionOptions = FOptions->SelectionOptions();
    if (!forceInsert) {
        // The first node offered fixes the level or the sibling group for the ones that follow
        // when none is set yet. A forced insert neither sets nor checks these constraints.
        if ((selectionOptions & toLevelSelectConstraint) && FLastSelectionLevel < 0)
            FLastSelectionLevel = static_cast<int>(GetNodeLevel(nodes[0]));
        if ((selectionOptions & toSiblingSelectConstraint) && !FRangeAnchor)
            FRangeAnchor = nodes[0];
    }
    for (int i = 0; i < count; ++i) {
        PGridNode node = nodes[i];
        // An already selected node is never inserted again, forced or not,
        // so that the array never holds a node twice.
        bool refuse = node->Has(vsSelected);
        if (!forceInsert && !refuse) {
            refuse = node->Has(vsDisabled) ||
                     ((selectionOptions & toLevelSelectConstraint) &&
                      static_cast<int>(GetNodeLevel(node)) != FLastSelectionLevel) ||
                     ((selectionOptions & toSiblingSelectConstraint) && FRangeAnchor &&
                      node->Parent != FRangeAnchor->Parent);
        }
        if (refuse)
            nodes[i] = Marked(node);
        else
            node->Include(vsSelected);
    }
    // Two entries of one node in the given array would both pass above.
    const int packed = PackArray(nodes, count);
    if (packed <= 0)
        return false;
    // The merge below needs ascending addresses, the order the selection itself is kept in.
    std::sort(nodes.begin(), nodes.begin() + packed);
    int added = static_cast<int>(std::unique(nodes.begin(), nodes.begin() + packed) - nodes.begin());

    // Backward merge: new entries are placed from the top down, and old ones
    // move up in blocks, so the cost is one pass over the array.
    const int oldCount = static_cast<int>(FSelectionCount);
    // Opens a gap of the added size at the top end, which the merge fills from above without
    // overwriting an old entry it still needs.
    FSelection.resize(oldCount + added);
    int j = added - 1;
    int end = oldCount - 1;
    // Here j is the highest new entry not yet placed and end the highest old one not yet moved.
    // With old 10, 30, 50 and new 20, 40: 50 moves to slot 4, 40 goes to slot 3, 30 moves to slot
    // 2, 20 goes to slot 1, and 10 never moves.
    while (j >= 0) {
        if (end < 0) {
            // No old entries are left, so the remaining new ones are the smallest and fill the
            // front as they are.
            std::memmove(FSelection.data(), nodes.data(), sizeof(PGridNode) * (j + 1));
            break;
        }
        const auto oldValue = reinterpret_cast<uintptr_t>(FSelection[end]) & ~uintptr_t(1);
        if (reinterpret_cast<uintptr_t>(nodes[j]) > oldValue) {
            FSelection[end + j + 1] = nodes[j];
            --j;
        } else {
            int insertAt = 0;
            // Finds the start of the old block above the new entry. As that entry is not greater
            // than the last old one, at least one entry moves and the loop makes progress.
            FindNodeInSelection(nodes[j], insertAt, 0, end);
            const int moving = end - insertAt + 1;
            // The block moves up by j + 1 places, the number of new entries that still belong
            // below it; source and target may overlap, hence memmove.
            std::memmove(FSelection.data() + insertAt + j + 1, FSelection.data() + insertAt,
                         sizeof(PGridNode) * moving);
            end = insertAt - 1;
        }
    }
    FSelectionCount += added;
    return true;
}

void TBaseGridTree::AddToSelection(PGridNode node)
{
    if (FSelectionLocked)
        return;
    if (InternalAddToSelection(node, false)) {
        InvalidateNode(node);
        Change(node);
    }
}

void TBaseGridTree::AddNodesToSelection(TNodeArray& nodes, int count, bool forceInsert)
{
    if (FSelectionLocked || count <= 0)
        return;
    // One node is repainted and reported by itself; for several the whole tree is repainted and
    // Change is given null.
    PGridNode single = count == 1 ? nodes[0] : nullptr;
    if (InternalAddToSelection(nodes, count, forceInsert)) {
        if (single) {
            InvalidateNode(single);
            Change(single);
        } else {
            Invalidate();
            Change(nullptr);
        }
    }
}

// Clears the flag but leaves the entry in the array as marked, so a long run of removals shifts
// nothing. The callers must finish with CompactSelection. A second call for the same node finds
// nothing and so does not count the mark twice.
void TBaseGridTree::InternalRemoveFromSelection(PGridNode node)
{
    int index = 0;
    if (node && FindNodeInSelection(node, index, -1, -1)) {
        node->Exclude(vsSelected);
        FSelection[index] = Marked(node);
        ++FMarkedSelectionCount;
    }
}

void TBaseGridTree::RemoveFromSelection(PGridNode node)
{
    if (FSelectionLocked)
        return;
    GridTreeAssert(node != nullptr, "Node must not be nil!");
    if (!node->Has(vsSelected))
        return;
    node->Exclude(vsSelected);
    int index = 0;
    if (FindNodeInSelection(node, index, -1, -1)) {
        // Unlike InternalRemoveFromSelection this closes the gap at once, which moves all later
        // entries; for a single node that is cheap enough.
        FSelection.erase(FSelection.begin() + index);
        if (FSelectionCount > 0)
            --FSelectionCount;
    }
    FSelection.resize(FSelectionCount);
    if (SelectedCount() == 0)
        ResetRangeAnchor();
    Change(node);
}

void TBaseGridTree::InternalClearSelection()
{
    if (FUpdateCount > 0)
        CompactSelection();
    for (uint32_t i = FSelectionCount; i > 0; --i) {
        PGridNode entry = FSelection[i - 1];
        // A marked entry points one byte past the start of its node and must not be dereferenced;
        // its flag is already cleared.
        if (!IsMarked(entry))
            entry->Exclude(vsSelected);
    }
    FSelectionCount = 0;
    FMarkedSelectionCount = 0;
    // Since this overwrites FRangeAnchor, a caller that needs the old anchor has to save it first,
    // as SelectNodes does.
    ResetRangeAnchor();
    FSelection.clear();
    FSelection.shrink_to_fit();
    DoStateChange(0, tsClearPending);
}

void TBaseGridTree::ResetRangeAnchor()
{
    FRangeAnchor = FFocusedNode;
    // -1 means that no level is fixed yet; the next unforced addition under the level constraint
    // takes it from its first node.
    FLastSelectionLevel = -1;
}

void TBaseGridTree::SetSelected(PGridNode node, bool value)
{
    if (FSelectionLocked || !node || node == FRoot || node->Has(vsSelected) == value)
        return;
    if (value) {
        // The anchor is set before the node is added, because the sibling constraint compares
        // parents with it; an anchor from elsewhere would make the first selection fail. Without
        // multiple selection the previous nodes are cleared instead.
        if (SelectedCount() == 0)
            FRangeAnchor = node;
        else if (!(FOptions->SelectionOptions() & toMultiSelect))
            ClearSelection();
        AddToSelection(node);
        // Selecting also repairs a focused column that is unset or may not take the focus: the
        // main column is preferred, then the first one that allows it.
        if (FFocusedColumn < 0 || !ColumnAllowsFocus(FFocusedColumn)) {
            const TColumnIndex main = MainColumn();
            if (main > NoColumn)
                FFocusedColumn = ColumnAllowsFocus(main) ? main : FirstFocusableColumn();
        }
        if (!FRangeAnchor)
            FRangeAnchor = node;
    } else {
        RemoveFromSelection(node);
        if (SelectedCount() == 0)
            ResetRangeAnchor();
    }
    if (FullyVisible(node) && !IsEffectivelyFiltered(node))
        InvalidateNode(node);
}

// The vector's size is the room, FTempNodeCount the part in use. The room starts at 100 and then
// grows by a tenth, to 110 and 121, so caching a long range copies rarely.
void TBaseGridTree::InternalCacheNode(PGridNode node)
{
    if (FTempNodeCount == FTempNodeCache.size()) {
        const size_t grown = FTempNodeCount < 100 ? 100 : FTempNodeCount + FTempNodeCount / 10;
        FTempNodeCache.resize(grown);
    }
    FTempNodeCache[FTempNodeCount++] = node;
}

void TBaseGridTree::ClearTempCache()
{
    FTempNodeCache.clear();
    FTempNodeCount = 0;
}

// Selects the visible nodes from one end to the other, both included, whichever comes first in the
// tree. With addOnly the existing selection stays. Both ends should be visible; a start node that
// is not gives way to the visible one before it, or to the first.
void TBaseGridTree::SelectNodes(PGridNode startNode, PGridNode endNode, bool addOnly)
{
    GridTreeAssert(endNode != nullptr, "EndNode must not be nil!");
    if (FSelectionLocked)
        return;
    ClearTempCache();
    if (!startNode)
        startNode = GetFirstVisibleNoInit(nullptr, true);
    else if (!FullyVisible(startNode)) {
        PGridNode previous = GetPreviousVisible(startNode, true);
        startNode = previous ? previous : GetFirstVisibleNoInit(nullptr, true);
    }
    if (!startNode)
        return;
    PGridNode first = startNode, last = endNode;
    if (CompareNodePositions(startNode, endNode, true) > 0)
        std::swap(first, last);
    // Saved because InternalClearSelection sets the anchor back to the focused node.
    PGridNode anchor = FRangeAnchor;
    if (!addOnly)
        InternalClearSelection();
    for (PGridNode run = first; run; run = GetNextVisibleNoInit(run, true)) {
        InternalCacheNode(run);
        if (run == last)
            break;
    }
    // Collected first and added together, so the range costs one sort and one merge. Disabled
    // nodes and those breaking a constraint are refused there.
    AddNodesToSelection(FTempNodeCache, static_cast<int>(FTempNodeCount), false);
    ClearTempCache();
    int index = 0;
    // The old anchor returns only if it is selected now; otherwise the one set while clearing or
    // adding stays.
    if (anchor && FindNodeInSelection(anchor, index, -1, -1))
        FRangeAnchor = anchor;
}

// Extends or shrinks a selection as the end moves from startNode to endNode, with FRangeAnchor,
// which must be set, as the fixed end. Of rows 1 to 9 with the anchor at 5, going from 7 to 9
// toggles 8 and 9; going back from 9 to 7 toggles the same two again and leaves 7 alone.
void TBaseGridTree::ToggleSelection(PGridNode startNode, PGridNode endNode)
{
    GridTreeAssert(endNode != nullptr, "EndNode must not be nil!");
    if (FSelectionLocked)
        return;
    GridTreeAssert(FRangeAnchor != nullptr, "Nodes must never be nil.");
    if (!startNode)
        startNode = FRoot->FirstChild;
    else if (!FullyVisible(startNode))
        startNode = GetPreviousVisible(startNode, true);
    if (!startNode)
        return;
    const int position = CompareNodePositions(startNode, endNode, true);
    if (position == 0)
        return;
    PGridNode from = position < 0 ? startNode : endNode;
    PGridNode to = position < 0 ? endNode : startNode;
    ClearTempCache();
    // Removals are marked straight away, additions wait in the cache, so that the array is rebuilt
    // once for each kind and not once per node.
    auto toggle = [this](PGridNode node) {
        if (node->Has(vsSelected))
            InternalRemoveFromSelection(node);
        else
            InternalCacheNode(node);
    };
    // Each end is toggled only if it lies on the outer side of the anchor; the end nearer to it
    // keeps its state.
    if (CompareNodePositions(from, FRangeAnchor, true) < 0)
        toggle(from);
    for (PGridNode run = GetNextVisibleNoInit(from, true); run && run != to; run = GetNextVisibleNoInit(run, true))
        toggle(run);
    if (CompareNodePositions(to, FRangeAnchor, true) > 0)
        toggle(to);
    // The marks are dropped before anything is added, so the merge and the change notice that
    // follows see real entries only.
    CompactSelection();
    // The anchor ends up selected even if the run toggled it off. If the run already cached it, it
    // is in the cache twice, and adding keeps just one.
    if (!FRangeAnchor->Has(vsSelected))
        InternalCacheNode(FRangeAnchor);
    if (FTempNodeCount > 0) {
        AddNodesToSelection(FTempNodeCache, static_cast<int>(FTempNodeCount), false);
        ClearTempCache();
    }
}

// The counterpart of SelectNodes: entries are marked one by one and dropped together at the end.
// It neither repaints nor calls Change, and it leaves the range anchor alone.
void TBaseGridTree::UnselectNodes(PGridNode startNode, PGridNode endNode)
{
    GridTreeAssert(endNode != nullptr, "EndNode must not be nil!");
    if (FSelectionLocked)
        return;
    if (!startNode) {
        startNode = FRoot->FirstChild;
    } else if (!FullyVisible(startNode)) {
        PGridNode previous = GetPreviousVisible(startNode, true);
        startNode = previous ? previous : FRoot->FirstChild;
    }
    if (!startNode)
        return;
    PGridNode first = startNode, last = endNode;
    if (CompareNodePositions(first, last, true) > 0)
        std::swap(first, last);
    for (PGridNode run = first; run; run = GetNextVisibleNoInit(run, true)) {
        InternalRemoveFromSelection(run);
        if (run == last)
            break;
    }
    CompactSelection();
}

void TBaseGridTree::HandleClickSelection(PGridNode, PGridNode newNode, Qt::KeyboardModifiers shift,
                                         bool dragPending)
{
    const bool ctrl = shift & Qt::ControlModifier;
    const bool shiftKey = shift & Qt::ShiftModifier;
    if (ctrl && shiftKey) {
        SelectNodes(FRangeAnchor, newNode, true);
        Invalidate();
    } else if (ctrl) {
        // Under the sibling constraint the anchor names the group that may be selected, so a Ctrl
        // click must not move it to another parent.
        if (!(FOptions->SelectionOptions() & toSiblingSelectConstraint))
            FRangeAnchor = newNode;
        // While a drag may still begin, the selection stays untouched and the state only notes
        // that a toggle is due.
        if (dragPending)
            DoStateChange(tsToggleFocusedSelection);
        else if (newNode->Has(vsSelected))
            RemoveFromSelection(newNode);
        else
            AddToSelection(newNode);
    } else if (shiftKey) {
        if (!FRangeAnchor)
            FRangeAnchor = FRoot->FirstChild;
        // Still null in an empty tree, where there is no range to select.
        if (FRangeAnchor) {
            SelectNodes(FRangeAnchor, newNode, false);
            Invalidate();
        }
    } else {
        // Other selected nodes are not cleared in this branch. A click on a node that is already
        // selected just moves the anchor.
        if (!newNode->Has(vsSelected)) {
            AddToSelection(newNode);
            InvalidateNode(newNode);
        }
        FRangeAnchor = newNode;
    }
}

void TBaseGridTree::MarkCutCopyNodes()
{
    for (PGridNode node : GetSortedSelection(true)) {
        // A forced insert can bring disabled nodes into the selection, so they are left out here.
        if (!node->Has(vsDisabled))
            node->Include(vsCutOrCopy);
    }
}
