// Navigation: every walk comes as an initialising form and one ending in
// NoInit that reads the links as they are. Both share one routine each,
// switched by a flag.
#include "components/GridTrees/BaseGridTree.h"

namespace {

// Steps from node to node along the sibling, child and parent links in one of two orders: a parent
// before its children, or after them when both the caller and the paint option ask for it. Tree
// methods build a short-lived walker from the tree, its hidden root and an init flag, and the
// walker does the stepping. The visible walks also ask the tree about visibility and filtering,
// and repeat their step until a node passes. Selection and cut or copy searches run on the NoInit
// walks and initialise just the node they return. No position is kept between calls: a step
// depends on the node passed in and on the links and flags at that moment.
bool ChildrenAbove(const TCustomGridTreeOptions& options, bool consider)
{
    // The caller's flag merely permits the other order; without toChildrenAbove in the paint
    // options, parents still come first.
    return consider && (options.PaintOptions() & toChildrenAbove);
}

} // namespace

// The walks are written once as templates over "initialise as you go".
struct TGridTreeWalker
{
    TBaseGridTree* Tree;
    // The hidden root above the top-level nodes. Walks stop at it and return nullptr in its place.
    PGridNode Root;
    // When false, nothing is created: a node whose children have not been made yet is passed like
    // a leaf, and flags are read as they stand.
    bool Init;

    // Accepts nullptr, so callers can pass the end of a chain without a test. The root is left
    // out, since it is not a node the walks hand out.
    void EnsureInit(PGridNode node) const
    {
        if (Init && node && node != Root && !node->Has(vsInitialized))
            Tree->InitNode(node);
    }
    // vsHasChildren with a ChildCount of 0 means that children are promised but not made yet.
    // Unlike EnsureInit this also serves the root, whose top-level nodes may still have to be
    // created.
    void EnsureChildren(PGridNode node) const
    {
        if (Init && node && node->Has(vsHasChildren) && node->ChildCount == 0)
            Tree->InitChildren(node);
    }

    // Deepest first descendant of `node` (post-order start).
    PGridNode DeepestFirst(PGridNode node) const
    {
        for (;;) {
            // Has to run before FirstChild is read, otherwise a node with promised children would
            // be taken for a leaf.
            EnsureChildren(node);
            if (!node->FirstChild)
                return node;
            node = node->FirstChild;
            // The child is initialised before the next turn, so that EnsureChildren reads its
            // vsHasChildren flag after InitNode has run.
            EnsureInit(node);
        }
    }

    // For top-level nodes A (with children A1 and A2) and B, the walk begins at A, or at A1 when
    // children come above.
    PGridNode First(bool childrenAbove) const
    {
        EnsureChildren(Root);
        PGridNode result = Root->FirstChild;
        if (!result)
            return nullptr;
        EnsureInit(result);
        if (childrenAbove)
            result = DeepestFirst(result);
        return result;
    }

    // With A (children A1, A2) followed by B, repeated calls give A, A1, A2, B. With children
    // above they give A1, A2, A, B.
    PGridNode Next(PGridNode node, bool childrenAbove) const
    {
        if (!node || node == Root)
            return nullptr;
        PGridNode result;
        if (childrenAbove) {
            // In this order the children of the node have already been passed, so what follows is
            // the deepest first node under the next sibling. After the last sibling it is the
            // parent's turn.
            if (node->NextSibling) {
                result = node->NextSibling;
                EnsureInit(result);
                result = DeepestFirst(result);
            } else {
                result = node->Parent == Root ? nullptr : node->Parent;
            }
        } else {
            EnsureChildren(node);
            if (node->FirstChild) {
                result = node->FirstChild;
            } else {
                result = node;
                // Climbs from the last node of a subtree to the nearest ancestor with a following
                // sibling. The root is tested first, so its own sibling link is never read;
                // arriving there means the walk is over.
                while (result != Root && !result->NextSibling)
                    result = result->Parent;
                result = result == Root ? nullptr : result->NextSibling;
            }
        }
        EnsureInit(result);
        return result;
    }

    // Finds the last node below `node`, never `node` itself, and returns nullptr when there are no
    // children. A null node stands for the whole tree.
    PGridNode Last(PGridNode node, bool childrenAbove) const
    {
        if (!node)
            node = Root;
        PGridNode result = nullptr;
        for (;;) {
            EnsureChildren(node);
            if (!node->LastChild)
                break;
            result = node->LastChild;
            EnsureInit(result);
            // With children above, the last child follows its own descendants, so it already is
            // the end of the walk. In the other order its last descendant comes later and the
            // descent goes on.
            if (childrenAbove)
                break;
            node = result;
        }
        return result;
    }

    // The mirror image of Next. From B, with A (children A1, A2) before it, the parent-first order
    // gives A2, while the children-above order gives A.
    PGridNode Previous(PGridNode node, bool childrenAbove) const
    {
        if (!node || node == Root)
            return nullptr;
        PGridNode result;
        if (childrenAbove) {
            EnsureChildren(node);
            // A parent shown below its children is preceded by its last child. A leaf is preceded
            // by the nearest earlier sibling, its own or that of an ancestor.
            if (node->LastChild) {
                result = node->LastChild;
            } else {
                result = node;
                while (result != Root && !result->PrevSibling)
                    result = result->Parent;
                result = result == Root ? nullptr : result->PrevSibling;
            }
        } else if (node->PrevSibling) {
            result = node->PrevSibling;
            EnsureInit(result);
            // The node before this one is the end of the previous sibling's subtree. Last returns
            // nullptr for a leaf, and then the sibling itself is the answer.
            PGridNode deepest = Last(result, false);
            if (deepest)
                result = deepest;
        } else {
            result = node->Parent == Root ? nullptr : node->Parent;
        }
        EnsureInit(result);
        return result;
    }

    // The next sibling, else the next sibling of the nearest ancestor that has
    // one; nullptr at the root. Every node reached is initialised.
    PGridNode NextInOrderSkippingChildren(PGridNode node) const
    {
        for (;;) {
            if (node->NextSibling) {
                node = node->NextSibling;
                EnsureInit(node);
                return node;
            }
            node = node->Parent;
            if (!node || node == Root)
                return nullptr;
        }
    }

    // Each turn first moves out of any hidden place, then takes one step in the chosen order. The
    // loop repeats from the node reached while IsEffectivelyVisible rejects it, so rejected nodes
    // serve as stepping stones and are not returned.
    PGridNode NextVisible(PGridNode node, bool childrenAbove) const
    {
        if (!node || node == Root)
            return nullptr;
        PGridNode result = node;
        do {
            if (!Tree->FullyVisible(result)) {
                // Inside a collapsed or hidden branch no neighbour can be shown either, so the
                // step is taken from the nearest fully visible ancestor. GetVisibleParent answers
                // with the root when there is none, which ends the walk here.
                result = Tree->GetVisibleParent(result, true);
                if (result == Root)
                    result = nullptr;
                if (!result)
                    return nullptr;
            }
            if (childrenAbove) {
                PGridNode sibling = result->NextSibling;
                EnsureInit(sibling);
                // Filtered siblings are accepted by the search (the true argument); the loop
                // condition deals with them afterwards and goes on from there.
                if (sibling && !sibling->Has(vsVisible))
                    sibling = NextVisibleSibling(sibling, true);
                if (sibling) {
                    result = sibling;
                    // Children show above their parent: go down to the first
                    // shown child as long as there is one.
                    while (result->Has(vsVisible) && result->Has(vsExpanded)) {
                        PGridNode child = FirstShownChild(result);
                        if (!child)
                            break;
                        result = child;
                    }
                } else {
                    // No shown sibling is left, so the parent, which is drawn below its children,
                    // comes next.
                    result = result->Parent == Root ? nullptr : result->Parent;
                }
                if (!result)
                    return nullptr;
                // In a do loop `continue` jumps to the condition at the bottom, so the node is
                // still checked there before another turn starts.
                if (!result->Has(vsVisible))
                    continue;
            } else {
                PGridNode candidate = nullptr;
                if (result->Has(vsExpanded)) {
                    EnsureChildren(result);
                    if (result->FirstChild) {
                        candidate = result->FirstChild;
                        EnsureInit(candidate);
                        // A hidden first child is no result but becomes the starting point for the
                        // search below. If c1 is hidden and c2 shown, result moves to c1 and the
                        // next step finds c2.
                        if (!candidate->Has(vsVisible))
                            candidate = nullptr, result = result->FirstChild;
                    }
                }
                if (candidate) {
                    result = candidate;
                } else {
                    // Going on without entering children passes over the whole subtree of a hidden
                    // node, since nothing below it can be shown.
                    for (;;) {
                        result = NextInOrderSkippingChildren(result);
                        if (!result || result->Has(vsVisible))
                            break;
                    }
                    if (!result)
                        return nullptr;
                }
            }
        } while (result && !Tree->IsEffectivelyVisible(result));
        return result;
    }

    // Yields nullptr for a node that is collapsed or not fully visible itself, because its
    // children are not on show. LastVisible relies on this to end its descent.
    PGridNode LastVisibleChild(PGridNode node, bool includeFiltered) const
    {
        PGridNode result = nullptr;
        // The root is taken as open without asking for its visibility or vsExpanded; a null node
        // means the root too.
        if (!node || node == Root) {
            EnsureChildren(Root);
            result = Root->LastChild;
            node = Root;
        } else if (Tree->FullyVisible(node) && node->Has(vsExpanded)) {
            EnsureChildren(node);
            result = node->LastChild;
        }
        if (!result)
            return nullptr;
        EnsureInit(result);
        const bool parentFiltered = !includeFiltered && Tree->IsEffectivelyFiltered(node);
        if (!result->Has(vsVisible) || parentFiltered || (!includeFiltered && Tree->IsEffectivelyFiltered(result)))
            result = PreviousVisibleSibling(result, includeFiltered);
        return result;
    }

    // Looks below `node` and returns nullptr when no child is shown there, so callers must fall
    // back on the node they passed.
    PGridNode LastVisible(PGridNode node, bool childrenAbove, bool includeFiltered) const
    {
        PGridNode result = LastVisibleChild(node, includeFiltered);
        // With children above, the last shown child is drawn after everything below it, so no
        // descent is needed.
        if (childrenAbove)
            return result;
        while (result) {
            PGridNode next = LastVisibleChild(result, includeFiltered);
            if (!next)
                break;
            result = next;
        }
        return result;
    }

    // Mirrors NextVisible: one step back per turn, repeated while IsEffectivelyVisible rejects the
    // node reached.
    PGridNode PreviousVisible(PGridNode node, bool childrenAbove) const
    {
        if (!node || node == Root)
            return nullptr;
        PGridNode result = node;
        do {
            if (Tree->FullyVisible(result)) {
                if (childrenAbove) {
                    // Children show above their parent: the last shown child
                    // comes right before it.
                    PGridNode candidate = nullptr;
                    if (result->Has(vsExpanded)) {
                        EnsureChildren(result);
                        candidate = result->LastChild;
                        EnsureInit(candidate);
                        if (candidate && !candidate->Has(vsVisible))
                            candidate = PreviousVisibleSibling(candidate, true);
                    }
                    // A shown child takes precedence, being drawn directly above its parent.
                    // Without one, the climb looks for a shown sibling before this node or before
                    // one of its ancestors.
                    if (candidate) {
                        result = candidate;
                    } else {
                        PGridNode run = result;
                        PGridNode sibling = nullptr;
                        while (run && run != Root) {
                            sibling = PreviousVisibleSibling(run, true);
                            if (sibling)
                                break;
                            run = run->Parent;
                        }
                        // The sibling is used without a descent, because in this order it comes
                        // after its own children. If the climb reached the root, it is nullptr and
                        // the walk ends.
                        result = sibling;
                    }
                } else {
                    PGridNode sibling = PreviousVisibleSibling(result, true);
                    if (sibling) {
                        // The row right above is the last shown one in the sibling's subtree, or
                        // the sibling itself when it is collapsed or has no shown child.
                        PGridNode deepest = LastVisible(sibling, false, true);
                        result = deepest ? deepest : sibling;
                    } else {
                        // A first shown child is preceded by its parent, unless that is the hidden
                        // root.
                        result = result->Parent == Root ? nullptr : result->Parent;
                    }
                }
            } else {
                result = Tree->GetVisibleParent(result, true);
                if (result == Root)
                    result = nullptr;
                if (result) {
                    // A collapsed ancestor gives nullptr here, as LastVisibleChild demands
                    // vsExpanded, and so remains the result itself.
                    PGridNode deepest = LastVisible(result, childrenAbove, true);
                    if (deepest)
                        result = deepest;
                }
            }
        } while (result && !Tree->IsEffectivelyVisible(result));
        return result;
    }

    // Moves before it tests, so the node passed in is never returned; it must not be null.
    PGridNode PreviousVisibleSibling(PGridNode node, bool includeFiltered) const
    {
        PGridNode result = node;
        do {
            result = result->PrevSibling;
            // Initialised before the test, so that vsVisible and the filter state are read after
            // InitNode has run. At the end of the chain this gets nullptr and the loop stops.
            EnsureInit(result);
        } while (result && !(result->Has(vsVisible) && (includeFiltered || !Tree->IsEffectivelyFiltered(result))));
        return result;
    }

    // Same contract as PreviousVisibleSibling, in the other direction: `node` must not be null and
    // is not a candidate itself.
    PGridNode NextVisibleSibling(PGridNode node, bool includeFiltered) const
    {
        PGridNode result = node;
        do {
            result = result->NextSibling;
            EnsureInit(result);
        } while (result && !(result->Has(vsVisible) && (includeFiltered || !Tree->IsEffectivelyFiltered(result))));
        return result;
    }

    // Starts below `node`, or at the top level for null. Whether `node` itself is expanded is not
    // asked; expansion counts only from its children downwards.
    PGridNode FirstVisible(PGridNode node, bool childrenAbove, bool includeFiltered) const
    {
        if (!node)
            node = Root;
        PGridNode result = nullptr;
        EnsureChildren(node);
        if (node->Has(vsHasChildren) && node->FirstChild) {
            if (childrenAbove) {
                // The first shown node is the deepest first shown descendant.
                result = FirstShownChild(node);
                // Goes down while the node reached is expanded and has a shown child. With A
                // expanded and A1 shown but collapsed, the result is A1, even if A1 has children.
                while (result && result->Has(vsExpanded)) {
                    PGridNode child = FirstShownChild(result);
                    if (!child)
                        break;
                    result = child;
                }
            } else {
                result = node->FirstChild;
                EnsureInit(result);
                // A hidden child is passed together with its descendants, which cannot be shown
                // without it.
                while (result && !result->Has(vsVisible))
                    result = NextInOrderSkippingChildren(result);
            }
        }
        if (result && !includeFiltered && Tree->IsEffectivelyFiltered(result))
            result = NextVisible(result, true);
        return result;
    }

    // The first child with the visible flag, or nullptr.
    PGridNode FirstShownChild(PGridNode node) const
    {
        EnsureChildren(node);
        PGridNode child = node->FirstChild;
        EnsureInit(child);
        // Filtered children count as shown here, so a caller that leaves them out has to check the
        // result itself.
        if (child && !child->Has(vsVisible))
            child = NextVisibleSibling(child, true);
        return child;
    }

    // Unlike LastVisibleChild this does not ask whether the parent is expanded or visible, so the
    // child of a collapsed node can be returned.
    PGridNode FirstVisibleChild(PGridNode node, bool includeFiltered) const
    {
        if (!node)
            node = Root;
        EnsureChildren(node);
        PGridNode result = node->FirstChild;
        EnsureInit(result);
        if (!result)
            return nullptr;
        const bool parentFiltered = !includeFiltered && Tree->IsEffectivelyFiltered(node);
        if (!result->Has(vsVisible) || parentFiltered || (!includeFiltered && Tree->IsEffectivelyFiltered(result)))
            result = NextVisibleSibling(result, includeFiltered);
        return result;
    }
};

// Fills Tree, Root and Init in the order of their declaration. The walker holds a non-const tree
// pointer because it may initialise nodes, so this works in non-const methods only, the NoInit
// forms included.
#define ORV_WALKER(init) TGridTreeWalker{this, FRoot, init}

PGridNode TBaseGridTree::GetFirst(bool considerChildrenAbove)
{
    return ORV_WALKER(true).First(ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetFirstNoInit(bool considerChildrenAbove)
{
    return ORV_WALKER(false).First(ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetFirstInitialized(bool considerChildrenAbove)
{
    // The first node needs its own test, because GetNextInitialized starts after the node it is
    // given.
    PGridNode result = GetFirstNoInit(considerChildrenAbove);
    if (result && !result->Has(vsInitialized))
        result = GetNextInitialized(result, considerChildrenAbove);
    return result;
}

PGridNode TBaseGridTree::GetFirstChild(PGridNode node)
{
    if (!node)
        node = FRoot;
    // The parent is initialised before its vsHasChildren flag is read, then its children are made,
    // then the child returned is initialised. Each step uses what the one before may have set.
    if (!node->Has(vsInitialized))
        InitNode(node);
    if (node->Has(vsHasChildren) && node->ChildCount == 0)
        InitChildren(node);
    PGridNode result = node->FirstChild;
    if (result && !result->Has(vsInitialized))
        InitNode(result);
    return result;
}

PGridNode TBaseGridTree::GetFirstChildNoInit(PGridNode node) const
{
    return (node ? node : FRoot)->FirstChild;
}

PGridNode TBaseGridTree::GetLastChild(PGridNode node)
{
    if (!node)
        node = FRoot;
    if (!node->Has(vsInitialized))
        InitNode(node);
    if (node->Has(vsHasChildren) && node->ChildCount == 0)
        InitChildren(node);
    PGridNode result = node->LastChild;
    if (result && !result->Has(vsInitialized))
        InitNode(result);
    return result;
}

// Gives nullptr whenever vsHasChildren is off, without looking at the link; GetFirstChildNoInit
// returns its link untested.
PGridNode TBaseGridTree::GetLastChildNoInit(PGridNode node) const
{
    if (!node)
        node = FRoot;
    return node->Has(vsHasChildren) ? node->LastChild : nullptr;
}

PGridNode TBaseGridTree::GetLast(PGridNode node, bool considerChildrenAbove)
{
    return ORV_WALKER(true).Last(node, ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetLastNoInit(PGridNode node, bool considerChildrenAbove)
{
    return ORV_WALKER(false).Last(node, ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetNext(PGridNode node, bool considerChildrenAbove)
{
    return ORV_WALKER(true).Next(node, ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetNextNoInit(PGridNode node, bool considerChildrenAbove)
{
    return ORV_WALKER(false).Next(node, ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetNextInitialized(PGridNode node, bool considerChildrenAbove)
{
    // Nodes not yet initialised are stepped over, not initialised, so this walk leaves the tree
    // unchanged. A null node gives nullptr at once.
    do
        node = GetNextNoInit(node, considerChildrenAbove);
    while (node && !node->Has(vsInitialized));
    return node;
}

PGridNode TBaseGridTree::GetPrevious(PGridNode node, bool considerChildrenAbove)
{
    return ORV_WALKER(true).Previous(node, ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetPreviousNoInit(PGridNode node, bool considerChildrenAbove)
{
    return ORV_WALKER(false).Previous(node, ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetNextSibling(PGridNode node)
{
    // A null node yields nullptr, unlike the visible sibling methods, which assert on it.
    PGridNode result = node ? node->NextSibling : nullptr;
    if (result && !result->Has(vsInitialized))
        InitNode(result);
    return result;
}

PGridNode TBaseGridTree::GetPreviousSibling(PGridNode node)
{
    PGridNode result = node ? node->PrevSibling : nullptr;
    if (result && !result->Has(vsInitialized))
        InitNode(result);
    return result;
}

PGridNode TBaseGridTree::GetNextVisible(PGridNode node, bool considerChildrenAbove)
{
    return ORV_WALKER(true).NextVisible(node, ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetNextVisibleNoInit(PGridNode node, bool considerChildrenAbove)
{
    return ORV_WALKER(false).NextVisible(node, ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetPreviousVisible(PGridNode node, bool considerChildrenAbove)
{
    return ORV_WALKER(true).PreviousVisible(node, ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetPreviousVisibleNoInit(PGridNode node, bool considerChildrenAbove)
{
    return ORV_WALKER(false).PreviousVisible(node, ChildrenAbove(*FOptions, considerChildrenAbove));
}

PGridNode TBaseGridTree::GetFirstVisible(PGridNode node, bool considerChildrenAbove, bool includeFiltered)
{
    return ORV_WALKER(true).FirstVisible(node, ChildrenAbove(*FOptions, considerChildrenAbove), includeFiltered);
}

PGridNode TBaseGridTree::GetFirstVisibleNoInit(PGridNode node, bool considerChildrenAbove, bool includeFiltered)
{
    return ORV_WALKER(false).FirstVisible(node, ChildrenAbove(*FOptions, considerChildrenAbove), includeFiltered);
}

PGridNode TBaseGridTree::GetFirstVisibleChild(PGridNode node, bool includeFiltered)
{
    return ORV_WALKER(true).FirstVisibleChild(node, includeFiltered);
}

PGridNode TBaseGridTree::GetFirstVisibleChildNoInit(PGridNode node, bool includeFiltered)
{
    return ORV_WALKER(false).FirstVisibleChild(node, includeFiltered);
}

PGridNode TBaseGridTree::GetLastVisible(PGridNode node, bool considerChildrenAbove, bool includeFiltered)
{
    return ORV_WALKER(true).LastVisible(node, ChildrenAbove(*FOptions, considerChildrenAbove), includeFiltered);
}

PGridNode TBaseGridTree::GetLastVisibleNoInit(PGridNode node, bool considerChildrenAbove, bool includeFiltered)
{
    return ORV_WALKER(false).LastVisible(node, ChildrenAbove(*FOptions, considerChildrenAbove), includeFiltered);
}

PGridNode TBaseGridTree::GetLastVisibleChild(PGridNode node, bool includeFiltered)
{
    return ORV_WALKER(true).LastVisibleChild(node, includeFiltered);
}

PGridNode TBaseGridTree::GetLastVisibleChildNoInit(PGridNode node, bool includeFiltered)
{
    return ORV_WALKER(false).LastVisibleChild(node, includeFiltered);
}

PGridNode TBaseGridTree::GetNextVisibleSibling(PGridNode node, bool includeFiltered)
{
    // The walker reads the node's link at once without a null test, so null is ruled out here; the
    // root has no siblings to walk.
    GridTreeAssert(node && node != FRoot, "Invalid parameter.");
    return ORV_WALKER(true).NextVisibleSibling(node, includeFiltered);
}

PGridNode TBaseGridTree::GetNextVisibleSiblingNoInit(PGridNode node, bool includeFiltered)
{
    GridTreeAssert(node && node != FRoot, "Invalid parameter.");
    return ORV_WALKER(false).NextVisibleSibling(node, includeFiltered);
}

PGridNode TBaseGridTree::GetPreviousVisibleSibling(PGridNode node, bool includeFiltered)
{
    GridTreeAssert(node && node != FRoot, "Invalid parameter.");
    return ORV_WALKER(true).PreviousVisibleSibling(node, includeFiltered);
}

PGridNode TBaseGridTree::GetPreviousVisibleSiblingNoInit(PGridNode node, bool includeFiltered)
{
    GridTreeAssert(node && node != FRoot, "Invalid parameter.");
    return ORV_WALKER(false).PreviousVisibleSibling(node, includeFiltered);
}

// The search begins at the parent and ends at FRoot at the latest, which is returned when no
// ancestor qualifies. Callers must therefore compare the result with FRoot rather than with
// nullptr.
PGridNode TBaseGridTree::GetVisibleParent(PGridNode node, bool includeFiltered)
{
    GridTreeAssert(node != nullptr, "Node must not be nil.");
    GridTreeAssert(node != FRoot, "Node must not be the hidden root node.");
    PGridNode result = node->Parent;
    while (result != FRoot && (!FullyVisible(result) || (!includeFiltered && IsEffectivelyFiltered(result))))
        result = result->Parent;
    return result;
}

PGridNode TBaseGridTree::GetFirstSelected(bool considerChildrenAbove)
{
    // One selected node is taken from the selection: a walk to it passes
    // every node before it, all of a big table for a row near its end.
    if (SelectedCount() == 1) {
        // With a single selected node the order of the walk cannot matter, so
        // considerChildrenAbove plays no part in this loop. If every entry is skipped, the
        // ordinary walk below decides.
        for (PGridNode node : FSelection) {
            // Inside an update bracket a node taken out of the selection
            // stays marked in the array and may be freed: never looked at.
            if (IsMarked(node) || !node->Has(vsSelected))
                continue;
            if (!node->Has(vsInitialized))
                InitNode(node);
            return node;
        }
    }
    return GetNextSelected(nullptr, considerChildrenAbove);
}

PGridNode TBaseGridTree::GetNextSelected(PGridNode node, bool considerChildrenAbove)
{
    // Spares a walk through the entire tree when there is nothing to find.
    if (SelectedCount() < 1)
        return nullptr;
    // Starting from null or the root, the first node is itself a candidate; otherwise the search
    // begins after `node`. The NoInit walk keeps the nodes passed on the way from being
    // initialised.
    node = (!node || node == FRoot) ? GetFirstNoInit(considerChildrenAbove) : GetNextNoInit(node, considerChildrenAbove);
    while (node && !node->Has(vsSelected))
        node = GetNextNoInit(node, considerChildrenAbove);
    if (node && !node->Has(vsInitialized))
        InitNode(node);
    return node;
}

PGridNode TBaseGridTree::GetFirstCutCopy(bool considerChildrenAbove)
{
    return GetNextCutCopy(nullptr, considerChildrenAbove);
}

PGridNode TBaseGridTree::GetNextCutCopy(PGridNode node, bool considerChildrenAbove)
{
    // The vsCutOrCopy flags are searched only while a cut or copy is pending.
    if (!InState(tsCutPending | tsCopyPending))
        return nullptr;
    node = (!node || node == FRoot) ? GetFirstNoInit(considerChildrenAbove) : GetNextNoInit(node, considerChildrenAbove);
    while (node && !node->Has(vsCutOrCopy))
        node = GetNextNoInit(node, considerChildrenAbove);
    if (node && !node->Has(vsInitialized))
        InitNode(node);
    return node;
}

uint32_t TBaseGridTree::GetNodeLevel(PGridNode node) const
{
    // Counts the ancestors below the hidden root, so top-level nodes are at level 0. For A > B >
    // C, C passes B and A and gets 2. Null and the root also give 0, so the level alone does not
    // tell them from a top-level node.
    uint32_t level = 0;
    if (!node || node == FRoot)
        return 0;
    for (PGridNode run = node->Parent; run && run != FRoot; run = run->Parent)
        ++level;
    return level;
}

// True for an ancestor at any distance, not just the direct parent. A node is not its own parent,
// and FRoot gives false because the loop ends before comparing it.
bool TBaseGridTree::HasAsParent(PGridNode node, PGridNode potentialParent) const
{
    if (!node || !potentialParent || node == potentialParent)
        return false;
    for (PGridNode run = node->Parent; run && run != FRoot; run = run->Parent) {
        if (run == potentialParent)
            return true;
    }
    return false;
}

namespace {

// Pre-order collection of the nodes carrying `flag`; with `resolve` no node
// is listed together with one of its ancestors.
TNodeArray CollectInTreeOrder(PGridNode root, uint16_t flag, bool resolve, size_t reserve)
{
    TNodeArray result;
    result.reserve(reserve);
    PGridNode run = root->FirstChild;
    while (run) {
        // If A and its child A1 both carry the flag, resolve lists A alone, since the subtree of a
        // listed node is not entered. Without resolve the list is A, A1.
        bool skipChildren = false;
        if (run->Has(flag)) {
            result.push_back(run);
            skipChildren = resolve;
        }
        // Children are entered even when their parent lacks the flag, and regardless of expansion.
        // Links are read as they are, so nothing is initialised.
        if (!skipChildren && run->FirstChild) {
            run = run->FirstChild;
            continue;
        }
        // The subtree is done: climb to the nearest node with a following sibling. Reaching the
        // root ends the collection.
        while (run != root && !run->NextSibling)
            run = run->Parent;
        run = run == root ? nullptr : run->NextSibling;
    }
    return result;
}

} // namespace

TNodeArray TBaseGridTree::GetSortedSelection(bool resolve)
{
    if (SelectedCount() == 0)
        return {};
    // The selection count is an upper bound to reserve for; with resolve the list may come out
    // shorter.
    return CollectInTreeOrder(FRoot, vsSelected, resolve, SelectedCount());
}

TNodeArray TBaseGridTree::GetSortedCutCopySet(bool resolve)
{
    // No count is at hand for this set, so nothing is reserved and the array grows as nodes are
    // found. Unlike GetNextCutCopy this goes by the node flags alone and does not ask for a
    // pending state.
    return CollectInTreeOrder(FRoot, vsCutOrCopy, resolve, 0);
}
