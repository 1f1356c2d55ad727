// Sorting: a stable top-down merge sort of each sibling chain on its own
// links; no node is copied or moved between parents.
#include "components/GridTrees/BaseGridTree.h"
#include "platform/ScopeExit.h"

#include <unordered_map>

int TBaseGridTree::DoCompareNodes(PGridNode node1, PGridNode node2, TColumnIndex column)
{
    int result = 0;
    if (OnCompareNodes)
        OnCompareNodes(this, node1, node2, column, result);
    return result;
}

PGridNode TBaseGridTree::MergeSortChain(PGridNode& head, uint32_t count, TColumnIndex column,
                                        TSortDirection direction)
{
    if (count < 2) {
        PGridNode single = head;
        head = head->NextSibling;
        single->NextSibling = nullptr;
        return single;
    }
    PGridNode a = MergeSortChain(head, count / 2, column, direction);
    PGridNode b = MergeSortChain(head, (count + 1) / 2, column, direction);
    // Merge: the earlier node is always the first argument, and ties keep
    // the earlier node first, so equal nodes keep their order both ways.
    PGridNode result = nullptr;
    PGridNode* tail = &result;
    while (a && b) {
        const int compare = DoCompareNodes(a, b, column);
        const bool takeB = direction == sdAscending ? compare > 0 : compare < 0;
        PGridNode& from = takeB ? b : a;
        *tail = from;
        tail = &from->NextSibling;
        from = from->NextSibling;
    }
    *tail = a ? a : b;
    return result;
}

void TBaseGridTree::Sort(PGridNode node, TColumnIndex column, TSortDirection direction, bool doInit)
{
    InterruptValidation();
    if (InState(tsEditPending)) {
        FTimers.KillTimer(EditTimer);
        DoStateChange(0, tsEditPending);
    }
    if (InState(tsEditing) && !EndEditNode())
        return;
    if (!node)
        node = FRoot;
    if (!node->Has(vsHasChildren))
        return;
    if (node->ChildCount == 0 && doInit)
        InitChildren(node);
    if (doInit && node->ChildCount > 0)
        ValidateChildren(node, false);
    if (node->ChildCount > 1) {
        ResolveIndexes(node);
        NoteSiblingOrderChange();
        PGridNode head = node->FirstChild;
        PGridNode sorted = MergeSortChain(head, node->ChildCount, column, direction);
        uint32_t index = 0;
        PGridNode previous = nullptr;
        for (PGridNode run = sorted; run; run = run->NextSibling) {
            run->Index = index++;
            run->PrevSibling = previous;
            previous = run;
        }
        node->FirstChild = sorted;
        node->LastChild = previous;
        InvalidateCache();
    }
    if (FUpdateCount == 0) {
        ValidateCache();
        Invalidate();
    }
}

bool TBaseGridTree::ReorderChildren(PGridNode node, const std::vector<uint32_t>& order)
{
    if (!node)
        node = FRoot;
    if (order.size() != node->ChildCount)
        return false;
    std::vector<PGridNode> children;
    children.reserve(node->ChildCount);
    for (PGridNode run = node->FirstChild; run; run = run->NextSibling)
        children.push_back(run);
    if (children.size() != order.size())
        return false;
    // Each old place taken exactly once.
    std::vector<bool> taken(order.size(), false);
    for (const uint32_t from : order) {
        if (from >= taken.size() || taken[from])
            return false;
        taken[from] = true;
    }
    std::vector<PGridNode> sorted;
    sorted.reserve(order.size());
    for (const uint32_t from : order)
        sorted.push_back(children[from]);
    return ReorderChildren(node, sorted);
}

namespace {

// Every child of `node`, each once: its place among the siblings is the
// mark that it was seen. Reads the children only.
bool IsEveryChildOnce(PGridNode node, const std::vector<PGridNode>& children)
{
    std::vector<bool> taken(children.size(), false);
    for (size_t i = 0; i < children.size(); ++i) {
        // The nodes lie anywhere in memory: each is fetched a few turns ahead.
        if (i + 32 < children.size())
            __builtin_prefetch(children[i + 32]);
        const PGridNode child = children[i];
        if (!child || child->Parent != node || child->Index >= taken.size() || taken[child->Index])
            return false;
        taken[child->Index] = true;
    }
    return true;
}

// Links the children of `node` in the order of the list, which is known to
// hold every child once.
void LinkChildren(PGridNode node, const std::vector<PGridNode>& children)
{
    PGridNode previous = nullptr;
    for (size_t index = 0; index < children.size(); ++index) {
        if (index + 32 < children.size())
            __builtin_prefetch(children[index + 32], 1);
        PGridNode run = children[index];
        run->Index = uint32_t(index);
        run->PrevSibling = previous;
        if (previous)
            previous->NextSibling = run;
        previous = run;
    }
    if (previous) {
        previous->NextSibling = nullptr;
        node->FirstChild = children.front();
    }
    node->LastChild = previous;
}

// Checks and links in one visit of each child, which lies anywhere in
// memory: a second visit costs as much as the first. Each linked child's
// former predecessor is noted, so that a list found wrong part way leaves
// the chain as it was. False (the chain as it was) for a list that is not
// every child once.
bool CheckAndLinkChildren(PGridNode node, const std::vector<PGridNode>& children)
{
    const size_t count = children.size();
    std::vector<bool> taken(count, false);
    std::vector<PGridNode> formerPrevious(count);
    PGridNode previous = nullptr;
    size_t linked = 0;
    for (; linked < count; ++linked) {
        if (linked + 32 < count)
            __builtin_prefetch(children[linked + 32], 1);
        PGridNode run = children[linked];
        if (!run || run->Parent != node)
            break;
        const uint32_t former = run->Index;
        // A child linked already carries its new place, where the list names it.
        if (former >= count || (former < linked && children[former] == run) || taken[former])
            break;
        taken[former] = true;
        formerPrevious[linked] = run->PrevSibling;
        run->Index = uint32_t(linked);
        run->PrevSibling = previous;
        if (previous)
            previous->NextSibling = run;
        previous = run;
    }
    if (linked == count) {
        if (previous) {
            previous->NextSibling = nullptr;
            node->FirstChild = children.front();
        }
        node->LastChild = previous;
        return true;
    }
    // Back to the former chain: from the last child (its place untouched),
    // each child's former predecessor is the noted one of a linked child, the
    // link itself of any other.
    std::unordered_map<PGridNode, size_t> placeInList;
    placeInList.reserve(linked);
    for (size_t i = 0; i < linked; ++i)
        placeInList.emplace(children[i], i);
    std::vector<PGridNode> chain(count);
    PGridNode run = node->LastChild;
    for (size_t i = count; i-- > 0;) {
        chain[i] = run;
        const auto found = placeInList.find(run);
        run = found != placeInList.end() ? formerPrevious[found->second] : run->PrevSibling;
    }
    LinkChildren(node, chain);
    return false;
}

} // namespace

bool TBaseGridTree::ReorderChildren(PGridNode node, const std::vector<PGridNode>& children)
{
    if (!node)
        node = FRoot;
    if (children.size() != node->ChildCount)
        return false;
    ResolveIndexes(node);
    if (InState(tsEditing | tsEditPending)) {
        // An edit ends only for a list that will be taken.
        if (!IsEveryChildOnce(node, children))
            return false;
        InterruptValidation();
        if (InState(tsEditPending)) {
            FTimers.KillTimer(EditTimer);
            DoStateChange(0, tsEditPending);
        }
        if (InState(tsEditing) && !EndEditNode())
            return false;
        LinkChildren(node, children);
    } else {
        // The validation worker lets go of the chain before a link changes.
        InterruptValidation();
        if (!CheckAndLinkChildren(node, children)) {
            if (FUpdateCount == 0)
                ValidateCache();
            return false;
        }
    }
    NoteSiblingOrderChange();
    InvalidateCache();
    if (FUpdateCount == 0) {
        ValidateCache();
        Invalidate();
    }
    return true;
}

void TBaseGridTree::SortTree(TColumnIndex column, TSortDirection direction, bool doInit)
{
    {
        ++FUpdateCount;
        auto scope = ScopeExit([this] {
            if (FUpdateCount > 0)
                --FUpdateCount;
        });
        if (column > InvalidColumn) {
            // Children are sorted before their own children are visited, so
            // every chain is walked in its final order.
            std::function<void(PGridNode)> sortLevel = [&](PGridNode node) {
                Sort(node, column, direction, doInit);
                for (PGridNode child = node->FirstChild; child; child = child->NextSibling) {
                    if (doInit && !child->Has(vsInitialized))
                        InitNode(child);
                    if (child->Has(vsInitialized))
                        sortLevel(child);
                }
            };
            sortLevel(FRoot);
        }
        InvalidateCache();
    }
    if (FUpdateCount == 0) {
        ValidateCache();
        Invalidate();
    }
}

void TBaseGridTree::SortChildrenIfAutoSort(PGridNode node)
{
    if ((FOptions->AutoOptions() & toAutoSort) && FHeader && FHeader->SortColumn() > InvalidColumn)
        Sort(node, FHeader->SortColumn(), FHeader->SortDirection(), true);
}

void TBaseGridTree::SortTreeIfAutoSort()
{
    if ((FOptions->AutoOptions() & toAutoSort) && FHeader)
        SortTree(FHeader->SortColumn(), FHeader->SortDirection(), true);
}
