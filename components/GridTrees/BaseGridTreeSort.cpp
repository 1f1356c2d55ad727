// Sorting: a stable top-down merge sort of each sibling chain on its own
// links; no node is copied or moved between parents.
#include "components/GridTrees/BaseGridTree.h"
#include "platform/ScopeExit.h"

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
        ++FSiblingOrderChanges;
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

bool TBaseGridTree::ReorderChildren(PGridNode node, const std::vector<PGridNode>& children)
{
    if (!node)
        node = FRoot;
    if (children.size() != node->ChildCount)
        return false;
    // Every child of the node, each once: its place among the siblings is
    // the mark that it was seen.
    ResolveIndexes(node);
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
    InterruptValidation();
    if (InState(tsEditPending)) {
        FTimers.KillTimer(EditTimer);
        DoStateChange(0, tsEditPending);
    }
    if (InState(tsEditing) && !EndEditNode())
        return false;
    ++FSiblingOrderChanges;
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
