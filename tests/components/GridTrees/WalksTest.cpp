/*
 * Tests the tree's walks: forwards, backwards, over shown nodes only, and over the selection. The
 * random test builds a forest from a seed, derives the expected order by plain recursion over the
 * links, and compares the walks in both directions with it. The other tests use small hand-built
 * trees, where the expected neighbour of a node can be read off directly, to pin down single rules
 * such as late creation of children, collapsed parents and filtered nodes.
 */
#include "TestTree.h"
#include "TreeTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A random forest, some nodes collapsed, hidden or filtered.
void BuildRandomTree(TestTree& tree, std::mt19937& rng, int nodes)
{
    // A parent is picked among the nodes already added, so links cannot form a cycle. The first
    // node and about one in four later ones go to the top level.
    std::vector<PGridNode> all;
    for (int i = 0; i < nodes; ++i) {
        PGridNode parent = all.empty() || rng() % 4 == 0 ? nullptr : all[rng() % all.size()];
        all.push_back(tree.AddChild(parent));
    }
    // States are set in a second pass, when the nodes have their final children. The order of the
    // rng calls is part of the result: changing it gives other trees for the same seeds.
    for (PGridNode node : all) {
        if (rng() % 3 != 0)
            tree.SetExpanded(node, true);
        if (rng() % 7 == 0)
            tree.SetIsVisible(node, false);
        if (rng() % 11 == 0)
            node->States |= vsFiltered; // walks only; counts are not checked here
    }
}

// Judges one node by itself, without any of the walks under test, so the expected list is
// independent of them.
bool ShownByBruteForce(TBaseGridTree& tree, PGridNode node)
{
    return tree.FullyVisible(node) && !tree.IsEffectivelyFiltered(node);
}

// Appends a node after its descendants and leaves out the starting node. For a with child a1,
// followed by b, the result is a1, a, b.
void PostOrder(PGridNode node, std::vector<PGridNode>& out)
{
    for (PGridNode run = node->FirstChild; run; run = run->NextSibling) {
        PostOrder(run, out);
        out.push_back(run);
    }
}

} // namespace

TEST(Walks, EmptyTree)
{
    TestTree tree;
    EXPECT_EQ(tree.GetFirst(), nullptr);
    EXPECT_EQ(tree.GetFirstNoInit(), nullptr);
    EXPECT_EQ(tree.GetFirstVisible(), nullptr);
    EXPECT_EQ(tree.GetLast(), nullptr);
    EXPECT_EQ(tree.GetLastVisible(), nullptr);
    EXPECT_EQ(tree.GetFirstSelected(), nullptr);
    EXPECT_EQ(tree.GetFirstChild(nullptr), nullptr);
    EXPECT_TRUE(tree.GetSortedSelection(true).empty());
}

TEST(Walks, AllWalksAgreeWithBruteForceOnRandomTrees)
{
    for (const unsigned seed : {7u, 8u, 9u, 10u, 11u, 12u}) {
        for (const bool showHidden : {false, true}) {
            for (const bool childrenAbove : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << " showHidden " << showHidden
                                                  << " childrenAbove " << childrenAbove);
                TestTree tree;
                // Seeded anew for each combination, so the four option settings of one seed are
                // tried on the same forest; six seeds make 24 rounds.
                std::mt19937 rng(seed);
                BuildRandomTree(tree, rng, 150);
                // Both bits are cleared first, so that each round depends on the loop variables
                // and not on the tree's defaults.
                auto paint = tree.TreeOptions().PaintOptions() & ~(toShowHiddenNodes | toChildrenAbove);
                if (showHidden)
                    paint |= toShowHiddenNodes;
                if (childrenAbove)
                    paint |= toChildrenAbove;
                tree.TreeOptions().SetPaintOptions(paint);

                std::vector<PGridNode> order;
                // With toChildrenAbove a parent comes after its children, so the expected order
                // changes from pre-order to post-order.
                if (childrenAbove)
                    PostOrder(tree.RootNode(), order);
                else
                    order = orvtest::AllNodes(tree);
                // Filtering the full order keeps the sequence. This must come after the paint
                // options are set, because toShowHiddenNodes changes which nodes count as shown.
                std::vector<PGridNode> shown;
                for (PGridNode n : order) {
                    if (ShownByBruteForce(tree, n))
                        shown.push_back(n);
                }

                std::vector<PGridNode> walked;
                for (PGridNode n = tree.GetFirst(true); n; n = tree.GetNext(n, true))
                    walked.push_back(n);
                ASSERT_EQ(walked, order);

                // The backward walk is reversed before the comparison, so both directions are held
                // to one expected list.
                std::vector<PGridNode> backwards;
                for (PGridNode n = tree.GetLast(nullptr, true); n; n = tree.GetPrevious(n, true))
                    backwards.push_back(n);
                std::reverse(backwards.begin(), backwards.end());
                ASSERT_EQ(backwards, order);

                std::vector<PGridNode> visible;
                for (PGridNode n = tree.GetFirstVisible(nullptr, true); n; n = tree.GetNextVisible(n, true))
                    visible.push_back(n);
                ASSERT_EQ(visible, shown);

                std::vector<PGridNode> visibleBack;
                for (PGridNode n = tree.GetLastVisible(nullptr, true); n; n = tree.GetPreviousVisible(n, true))
                    visibleBack.push_back(n);
                std::reverse(visibleBack.begin(), visibleBack.end());
                ASSERT_EQ(visibleBack, shown);
            }
        }
    }
}

// The one selected node is the first selected wherever it lies, also inside
// an update bracket that changed or deleted the selection.
TEST(Walks, TheFirstSelectedOfOneIsThatNodeAlsoInsideABracket)
{
    TestTree tree;
    std::mt19937 rng(21);
    BuildRandomTree(tree, rng, 120);
    const std::vector<PGridNode> nodes = orvtest::AllNodes(tree);
    // Takes in collapsed, hidden and filtered nodes too: being out of sight must not keep a node
    // from being found as selected.
    for (PGridNode node : nodes) {
        tree.ClearSelection();
        tree.SetSelected(node, true);
        ASSERT_EQ(tree.GetFirstSelected(), node);
        ASSERT_EQ(tree.GetFirstSelected(true), node);
    }
    PGridNode last = nodes.back();
    PGridNode other = nodes[nodes.size() / 2];
    // The last node in pre-order cannot have children, so deleting it below removes that single
    // node and leaves other alone.
    ASSERT_EQ(last->ChildCount, 0u);
    tree.ClearSelection();
    tree.SetSelected(last, true);
    tree.BeginUpdate();
    tree.SetSelected(last, false);
    tree.SetSelected(other, true);
    EXPECT_EQ(tree.GetFirstSelected(), other);
    // Moves the selection back to last so that the deletion hits the selected node; the answer
    // must be null before the bracket closes as well as after.
    tree.SetSelected(other, false);
    tree.SetSelected(last, true);
    tree.DeleteNode(last);
    EXPECT_EQ(tree.GetFirstSelected(), nullptr);
    tree.EndUpdate();
    EXPECT_EQ(tree.GetFirstSelected(), nullptr);
}

TEST(Walks, CollapsedChildrenAreWalkedButNotShown)
{
    TestTree tree;
    // Only top-level nodes announce children. Their own children do not, so creation on demand
    // ends at level 1.
    tree.OnInitNode = [](TBaseGridTree*, PGridNode parent, PGridNode, TGridNodeInitStates& s) {
        if (!parent)
            s |= ivsHasChildren;
    };
    tree.OnInitChildren = [](TBaseGridTree*, PGridNode, uint32_t& count) { count = 2; };
    tree.SetRootNodeCount(2);
    PGridNode first = tree.GetFirst();
    EXPECT_EQ(first->ChildCount, 0u); // not created until needed
    // Stepping on from first is what creates its two children, and the step then enters them
    // although first is collapsed.
    PGridNode next = tree.GetNext(first);
    EXPECT_EQ(first->ChildCount, 2u);
    EXPECT_EQ(next, first->FirstChild);
    // The visible walk passes over the children of the collapsed node and lands on the next
    // top-level node.
    EXPECT_EQ(tree.GetNextVisible(first), first->NextSibling);
    EXPECT_EQ(tree.GetNodeLevel(next), 1u);
    EXPECT_EQ(tree.GetNodeLevel(first), 0u);
    EXPECT_TRUE(tree.HasAsParent(next, first));
    EXPECT_FALSE(tree.HasAsParent(first, next));
    tree.OnInitNode = nullptr;
    tree.OnInitChildren = nullptr;
}

TEST(Walks, PreviousReturnsTheDeepestLastDescendantWhateverTheExpansion)
{
    for (const bool expanded : {false, true}) {
        TestTree tree;
        PGridNode a = tree.AddChild(nullptr);
        PGridNode a1 = tree.AddChild(a);
        PGridNode a1x = tree.AddChild(a1);
        PGridNode b = tree.AddChild(nullptr);
        tree.SetExpanded(a, expanded);
        EXPECT_EQ(tree.GetPrevious(b), a1x);
        EXPECT_EQ(tree.GetPrevious(a), nullptr);
        // a1 is never expanded, so a1x is not shown in either round: the row above b is a1 when a
        // is expanded, otherwise a itself.
        EXPECT_EQ(tree.GetPreviousVisible(b), expanded ? a1 : a);
    }
}

TEST(Walks, HiddenAndFilteredNodesInVisibleWalks)
{
    TestTree tree;
    tree.SetRootNodeCount(4);
    PGridNode n0 = tree.GetFirst(), n1 = tree.GetNext(n0), n2 = tree.GetNext(n1), n3 = tree.GetNext(n2);
    tree.SetIsVisible(n1, false);
    n2->States |= vsFiltered;
    EXPECT_EQ(tree.GetNext(n0), n1);
    EXPECT_EQ(tree.GetNextVisible(n0), n3);
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() | toShowHiddenNodes);
    // The option brings back the filtered n2 but not n1, whose vsVisible is off. Before it was
    // set, both were skipped and n3 came next.
    EXPECT_EQ(tree.GetNextVisible(n0), n2);
    EXPECT_EQ(tree.GetNextVisibleSibling(n0, false), n2);
}

TEST(Walks, SortedSelectionInTreeOrderWithAndWithoutResolve)
{
    TestTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    PGridNode a = tree.AddChild(nullptr);
    PGridNode a1 = tree.AddChild(a);
    PGridNode b = tree.AddChild(nullptr);
    // Selected in an order that is neither tree order nor its reverse, so the sorted result cannot
    // come from the order of selection.
    tree.SetSelected(b, true);
    tree.SetSelected(a1, true);
    tree.SetSelected(a, true);
    EXPECT_EQ(tree.GetSortedSelection(false), (TNodeArray{a, a1, b}));
    // With true, a1 drops out because its parent a is selected too; b has no selected ancestor and
    // stays.
    EXPECT_EQ(tree.GetSortedSelection(true), (TNodeArray{a, b}));
    EXPECT_EQ(tree.GetFirstSelected(), a);
    // Found although a was never expanded: the selected walk also enters collapsed nodes.
    EXPECT_EQ(tree.GetNextSelected(a), a1);
}
