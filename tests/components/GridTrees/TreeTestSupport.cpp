/*
 * Checks a tree's stored bookkeeping against values worked out again from the node links. The
 * invariant check recurses from the root node, gathers counts and heights from the children
 * upwards, and compares them with the fields stored in each node it finishes. The selection check
 * holds the sorted array of addresses against the vsSelected flags found on the nodes. Both answer
 * with text, and an empty string means nothing differed.
 */
#include "TreeTestSupport.h"

#include <algorithm>
#include <sstream>

namespace orvtest {

namespace {

// Appends a node before its descendants; the starting node itself is left out, so a collection
// from the root does not contain the root.
void Collect(PGridNode node, std::vector<PGridNode>& out)
{
    for (PGridNode run = node->FirstChild; run; run = run->NextSibling) {
        out.push_back(run);
        Collect(run, out);
    }
}

struct Recount
{
    TBaseGridTree& Tree;
    std::ostringstream Error;
    uint32_t Visible = 0;

    bool EffectivelyVisible(PGridNode node) const
    {
        return node->Has(vsVisible) && !Tree.IsEffectivelyFiltered(node);
    }

    // Returns {count, height} of the subtree and checks the stored ones.
    std::pair<uint64_t, uint64_t> Walk(PGridNode node, bool fullyVisible)
    {
        // A node counts itself. An expanded node of height 20 with two leaf children of height 18,
        // one of them hidden, gives count 3 but height 38.
        uint64_t count = 1;
        uint64_t height = node->NodeHeight;
        uint32_t children = 0;
        uint32_t index = 0;
        bool anyVisible = false;
        PGridNode previous = nullptr;
        for (PGridNode run = node->FirstChild; run; run = run->NextSibling) {
            if (!Error.str().empty())
                return {0, 0};
            if (run->Parent != node)
                Error << "wrong parent link";
            if (run->PrevSibling != previous)
                Error << "wrong previous-sibling link";
            if (Tree.GetNodeIndex(run) != index)
                Error << "index " << Tree.GetNodeIndex(run) << " where " << index << " was expected";
            // Collapsed or hidden ancestors rule out the whole subtree, while a filtered node is
            // only left out itself: the filter is not passed down.
            const bool childFully = fullyVisible && node->Has(vsExpanded) && run->Has(vsVisible);
            if (childFully && !Tree.IsEffectivelyFiltered(run))
                ++Visible;
            const auto [c, h] = Walk(run, childFully);
            count += c;
            if (node->Has(vsExpanded) && EffectivelyVisible(run))
                height += h;
            anyVisible |= run->Has(vsVisible);
            previous = run;
            ++children;
            ++index;
        }
        if (node->LastChild != previous)
            Error << "wrong last-child link";
        if (children != node->ChildCount)
            Error << "ChildCount " << node->ChildCount << " but " << children << " children";
        if (node->TotalCount != count)
            Error << "TotalCount " << node->TotalCount << " but recount " << count;
        if (node->TotalHeight != height)
            Error << "TotalHeight " << node->TotalHeight << " but recount " << height;
        // The flag is compared only outside an update bracket. It depends on vsVisible alone, not
        // on the filter, and must be off for a node without children.
        if (node != Tree.RootNode() && Tree.UpdateCount() == 0) {
            const bool allHidden = children > 0 && !anyVisible;
            if (node->Has(vsAllChildrenHidden) != allHidden)
                Error << "vsAllChildrenHidden is " << node->Has(vsAllChildrenHidden) << " but should be " << allHidden;
        }
        return {count, height};
    }
};

} // namespace

std::vector<PGridNode> AllNodes(TBaseGridTree& tree)
{
    std::vector<PGridNode> out;
    Collect(tree.RootNode(), out);
    return out;
}

std::string CheckTreeInvariants(TBaseGridTree& tree)
{
    Recount recount{tree, {}, 0};
    recount.Walk(tree.RootNode(), true);
    // A walk that stopped early has counted only part of the rows, so Visible means something only
    // without an error.
    if (recount.Error.str().empty() && recount.Visible != tree.VisibleCount()) {
        recount.Error << "VisibleCount " << tree.VisibleCount() << " but recount " << recount.Visible;
    }
    return recount.Error.str();
}

std::string CheckSelectionInvariants(TBaseGridTree& tree)
{
    std::ostringstream error;
    const TNodeArray& array = tree.SelectionArray();
    uint32_t unmarked = 0;
    for (size_t i = 0; i < array.size(); ++i) {
        if (i > 0 && reinterpret_cast<uintptr_t>(array[i - 1]) >= reinterpret_cast<uintptr_t>(array[i]))
            error << "selection not strictly ascending at " << i << "; ";
        // Marked entries are passed over before their node is read, and they do not count as
        // selected.
        if (!IsMarked(array[i])) {
            ++unmarked;
            if (!array[i]->Has(vsSelected))
                error << "entry " << i << " is not flagged selected; ";
        }
    }
    uint32_t flagged = 0;
    for (PGridNode node : AllNodes(tree))
        flagged += node->Has(vsSelected) ? 1 : 0;
    // Equal counts also reveal a flagged node that has no entry in the array.
    if (flagged != unmarked)
        error << flagged << " nodes flagged selected but " << unmarked << " entries; ";
    if (tree.SelectedCount() != flagged)
        error << "SelectedCount " << tree.SelectedCount() << " but " << flagged << " flagged; ";
    return error.str();
}

} // namespace orvtest
