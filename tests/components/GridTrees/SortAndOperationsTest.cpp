/*
 * Exercises sorting and the operations that work on whole branches: expanding, collapsing,
 * resetting and selecting. Trees are built with AddChild or SetRootNodeCount, event handlers count
 * calls or supply the comparison, and the results are read from node states and sibling links.
 * Several tests finish with CheckTreeInvariants or CheckSelectionInvariants, which return an empty
 * string when the structure is consistent. Handlers capture locals by reference, so tests detach
 * them before those locals go out of scope.
 */
#include "TestTree.h"
#include "TreeTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Each node's data holds an integer key.
int& Key(TBaseGridTree& tree, PGridNode node)
{
    // The tree must have been created with sizeof(int) as its node data size. The result is a
    // reference, so tests also assign keys through it.
    return *tree.GetNodeData<int>(node);
}

// Follows the raw links, so it initialises no node, unlike GetFirst. The pointers can be compared
// before and after a sort because sorting relinks nodes and does not recreate them.
std::vector<PGridNode> Children(PGridNode parent)
{
    std::vector<PGridNode> out;
    for (PGridNode run = parent->FirstChild; run; run = run->NextSibling)
        out.push_back(run);
    return out;
}

} // namespace

TEST(Sort, StableInBothDirectionsAndRelinksTheChain)
{
    for (const TSortDirection direction : {sdAscending, sdDescending}) {
        SCOPED_TRACE(direction == sdAscending ? "ascending" : "descending");
        TestTree tree(sizeof(int));
        std::mt19937 rng(11);
        tree.SetRootNodeCount(500);
        std::vector<PGridNode> original = Children(tree.RootNode());
        // 500 nodes share 20 key values, about 25 nodes to a key, so an unstable sort would show.
        // The fixed seed gives the same keys in each run.
        for (PGridNode n : original)
            Key(tree, n) = static_cast<int>(rng() % 20); // many equal keys
        int comparisons = 0;
        tree.OnCompareNodes = [&](TBaseGridTree*, PGridNode a, PGridNode b, TColumnIndex column, int& result) {
            EXPECT_EQ(column, 2);
            ++comparisons;
            // Answers for ascending order in both runs; the tree applies the direction itself.
            // Keys lie between 0 and 19, so the difference cannot overflow.
            result = Key(tree, a) - Key(tree, b);
        };
        tree.Sort(nullptr, 2, direction);
        EXPECT_GT(comparisons, 0);
        std::vector<PGridNode> expected = original;
        // The descending model swaps the comparison instead of reversing an ascending result,
        // which would also turn round the order of equal keys.
        std::stable_sort(expected.begin(), expected.end(), [&](PGridNode a, PGridNode b) {
            return direction == sdAscending ? Key(tree, a) < Key(tree, b) : Key(tree, a) > Key(tree, b);
        });
        EXPECT_EQ(Children(tree.RootNode()), expected);
        EXPECT_EQ(orvtest::CheckTreeInvariants(tree), ""); // indexes, back links and the last child
        // The counter is declared after the tree and is destroyed before it, so the handler must
        // not outlive this point.
        tree.OnCompareNodes = nullptr;
    }
}

TEST(Sort, NothingToSort)
{
    struct Case
    {
        const char* name;
        uint32_t children;
        TColumnIndex column;
        bool doInit;
        bool lazyChildren;
    };
    const Case cases[] = {
        {"no child", 0, 0, true, false},
        {"one child", 1, 0, true, false},
        {"column below NoColumn", 5, InvalidColumn, true, false},
        {"children never created and no initialisation", 5, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int comparisons = 0;
        TestTree tree(sizeof(int));
        // The only node at the top level, so any comparison counted below could come only from its
        // children.
        PGridNode parent = tree.AddChild(nullptr);
        if (c.lazyChildren) {
            parent->Include(vsHasChildren); // children would come from OnInitChildren
            // Would supply five children if the sort asked for them. With doInit false it must
            // not, and the node has none to compare.
            tree.OnInitChildren = [&](TBaseGridTree*, PGridNode, uint32_t& count) { count = c.children; };
        } else {
            tree.SetChildCount(parent, c.children);
        }
        tree.OnCompareNodes = [&](TBaseGridTree*, PGridNode, PGridNode, TColumnIndex, int&) { ++comparisons; };
        tree.SortTree(c.column, sdAscending, c.doInit);
        EXPECT_EQ(comparisons, 0);
        EXPECT_FALSE(tree.InState(tsUseCache));
        tree.OnCompareNodes = nullptr;
        tree.OnInitChildren = nullptr;
    }
}

TEST(Sort, SortTreeSortsEveryInitialisedLevel)
{
    TestTree tree(sizeof(int));
    PGridNode a = tree.AddChild(nullptr);
    PGridNode b = tree.AddChild(nullptr);
    Key(tree, a) = 2;
    Key(tree, b) = 1;
    // The children are added out of order under the node that itself moves to second place, so
    // both levels have to change.
    for (int k : {3, 1, 2})
        Key(tree, tree.AddChild(a)) = k;
    tree.OnCompareNodes = [&](TBaseGridTree*, PGridNode x, PGridNode y, TColumnIndex, int& result) {
        result = Key(tree, x) - Key(tree, y);
    };
    // NoColumn is a valid choice here, whereas a column below it makes the sort do nothing.
    tree.SortTree(NoColumn, sdAscending);
    EXPECT_EQ(Children(tree.RootNode()), (std::vector<PGridNode>{b, a}));
    std::vector<int> keys;
    for (PGridNode n : Children(a))
        keys.push_back(Key(tree, n));
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
    tree.OnCompareNodes = nullptr;
}

TEST(Operations, ExpandingAndCollapsing)
{
    TestTree single;
    single.AddChild(nullptr);
    single.FullExpand(); // one node and the root: nothing to do
    EXPECT_FALSE(single.GetFirst()->Has(vsExpanded));

    TestTree tree;
    PGridNode a = tree.AddChild(nullptr);
    PGridNode a1 = tree.AddChild(a);
    tree.AddChild(a1);
    PGridNode b = tree.AddChild(nullptr);
    tree.AddChild(b);
    tree.FullExpand();
    EXPECT_TRUE(a->Has(vsExpanded) && a1->Has(vsExpanded) && b->Has(vsExpanded));
    // The nodes a, a1 and the child of a1, then b and its child.
    EXPECT_EQ(tree.VisibleCount(), 5u);
    tree.FullCollapse(a);
    EXPECT_FALSE(a->Has(vsExpanded));
    EXPECT_FALSE(a1->Has(vsExpanded));
    EXPECT_TRUE(b->Has(vsExpanded));
    EXPECT_EQ(orvtest::CheckTreeInvariants(tree), "");

    // Toggling the node again from inside its own expansion event does nothing.
    int expansions = 0;
    tree.OnExpanding = [&](TBaseGridTree* sender, PGridNode node, bool&) {
        ++expansions;
        // The nested call arrives while the node is still being expanded. If it were honoured, the
        // event would fire again or the node would end up collapsed.
        sender->ToggleNode(node);
    };
    tree.ToggleNode(a);
    EXPECT_EQ(expansions, 1);
    EXPECT_TRUE(a->Has(vsExpanded));
    tree.OnExpanding = nullptr;
    EXPECT_EQ(orvtest::CheckTreeInvariants(tree), "");
}

TEST(Operations, AutoFreeOnCollapseKeepsTheButton)
{
    TestTree tree;
    tree.TreeOptions().SetAutoOptions(tree.TreeOptions().AutoOptions() | toAutoFreeOnCollapse);
    PGridNode a = tree.AddChild(nullptr);
    tree.AddChild(a);
    tree.AddChild(a);
    tree.SetExpanded(a, true);
    tree.SetExpanded(a, false);
    EXPECT_EQ(a->ChildCount, 0u);
    // The children are freed on collapse, but this state stays set so that the node still counts
    // as having some.
    EXPECT_TRUE(a->Has(vsHasChildren));
    EXPECT_EQ(orvtest::CheckTreeInvariants(tree), "");
}

TEST(Operations, ReinitResetAndValidate)
{
    int inits = 0;
    int resets = 0;
    TestTree tree;
    tree.OnInitNode = [&](TBaseGridTree*, PGridNode, PGridNode, TGridNodeInitStates&) { ++inits; };
    tree.OnResetNode = [&](TBaseGridTree*, PGridNode) { ++resets; };
    tree.SetRootNodeCount(3);
    PGridNode first = tree.GetFirst();
    // SetRootNodeCount initialises nothing; GetFirst initialises just the node it returns.
    EXPECT_EQ(inits, 1);
    tree.ReinitNode(first, false);
    EXPECT_EQ(inits, 2);
    tree.AddChild(first);
    tree.ResetNode(first);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(first->Has(vsInitialized));
    // Resetting frees the child added above as well as clearing the initialised state.
    EXPECT_EQ(first->ChildCount, 0u);
    tree.ValidateChildren(nullptr, false);
    EXPECT_EQ(inits, 5); // the reset node and the two never initialised
    // Null stands for the whole tree and removes all its nodes.
    tree.ResetNode(nullptr);
    EXPECT_EQ(tree.RootNodeCount(), 0u);
    tree.OnInitNode = nullptr;
    tree.OnResetNode = nullptr;
}

TEST(Operations, WholeSelection)
{
    int changes = 0;
    TestTree tree;
    tree.OnChange = [&](TBaseGridTree*, PGridNode) { ++changes; };
    tree.SetRootNodeCount(10);
    tree.ClearSelection();
    EXPECT_EQ(changes, 0); // nothing selected, nothing reported
    tree.SelectAll(false);
    EXPECT_EQ(tree.SelectedCount(), 0u); // without multiple selection
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    PGridNode parent = tree.GetFirst();
    tree.AddChild(parent);
    tree.SelectAll(true);
    EXPECT_EQ(tree.SelectedCount(), 10u); // the collapsed child is not shown
    tree.SelectAll(false);
    EXPECT_EQ(tree.SelectedCount(), 11u);
    // The parent and its child are both selected, so deleting the parent also takes away a node
    // still in the selection; the count must nevertheless end at 0.
    tree.DeleteSelectedNodes();
    EXPECT_EQ(tree.RootNodeCount(), 0u);
    EXPECT_EQ(tree.SelectedCount(), 0u);
    EXPECT_EQ(orvtest::CheckSelectionInvariants(tree), "");
    tree.OnChange = nullptr;
}
