/*
 * Checks when nodes are initialised and what their initialisation and later changes do to the
 * tree's state. Handlers on a TestTree log or answer the tree's questions, and the tests then
 * trigger them by walking nodes or by reading a total or a height. Nodes are made without being
 * initialised, so which call comes first matters: the NoInit walks look without triggering
 * anything, the others do trigger it. The later tests hide and delete children, directly and
 * inside update brackets, and recheck the tree's invariants.
 */
#include "TestTree.h"
#include "TreeTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using orvtest::CheckTreeInvariants;

TEST(NodeInit, OnlyNodesTheWalksReachAreInitialisedOnce)
{
    // Counts the calls for each node, so a second initialisation shows up as a 2 and not just as a
    // larger sum.
    std::map<PGridNode, int> inits;
    TestTree tree;
    tree.OnInitNode = [&](TBaseGridTree*, PGridNode parent, PGridNode node, TGridNodeInitStates&) {
        EXPECT_EQ(parent, nullptr); // top-level nodes report no parent
        ++inits[node];
    };
    tree.SetRootNodeCount(1000);
    EXPECT_TRUE(inits.empty());

    PGridNode run = tree.GetFirst();
    // Nine steps after GetFirst reach the tenth node, and nothing beyond it may have been touched.
    for (int i = 1; i < 10; ++i)
        run = tree.GetNext(run);
    EXPECT_EQ(inits.size(), 10u);
    for (PGridNode node = tree.GetFirstNoInit(); node; node = tree.GetNextNoInit(node)) {
    }
    EXPECT_EQ(inits.size(), 10u); // the NoInit walks initialise nothing
    for (PGridNode node = tree.GetFirstVisible(); node && node->Index < 20; node = tree.GetNextVisible(node)) {
    }
    EXPECT_EQ(inits.size(), 21u); // the visible walk also initialises the node it stops at

    EXPECT_EQ(tree.TotalCount(), 1000u); // reading the total initialises everything
    EXPECT_EQ(inits.size(), 1000u);
    for (const auto& [node, count] : inits)
        ASSERT_EQ(count, 1);
}

TEST(NodeInit, ExpandedNodeWithChildrenAsksForThemDuringItsInitialisation)
{
    struct Case
    {
        uint32_t answer;
        bool hasChildrenAfter;
    };
    for (const Case c : {Case{3, true}, Case{0, false}}) {
        SCOPED_TRACE(c.answer);
        std::vector<std::string> log;
        TestTree tree;
        tree.OnInitNode = [&](TBaseGridTree*, PGridNode parent, PGridNode, TGridNodeInitStates& states) {
            log.push_back("init");
            // Only the top-level node claims children. If the new children claimed them too, each
            // would ask for more in turn.
            if (!parent)
                states |= ivsHasChildren | ivsExpanded;
        };
        tree.OnInitChildren = [&](TBaseGridTree*, PGridNode, uint32_t& count) {
            log.push_back("children");
            count = c.answer;
        };
        tree.SetRootNodeCount(1);
        // This one call has to cause both events: the node is initialised, and being expanded it
        // needs its children at once.
        PGridNode node = tree.GetFirst();
        // A single "init" shows that the new children are made but not yet initialised themselves.
        EXPECT_EQ(log, (std::vector<std::string>{"init", "children"}));
        // An answer of 0 has to take back the claim made during initialisation, or the node would
        // promise children it doesn't have.
        EXPECT_EQ(node->Has(vsHasChildren), c.hasChildrenAfter);
        EXPECT_EQ(node->ChildCount, c.answer);
        EXPECT_EQ(CheckTreeInvariants(tree), "");
        // The expanded node and its children count: 4 for an answer of 3, and 1 for an answer of
        // 0.
        EXPECT_EQ(tree.VisibleCount(), 1 + c.answer);
        tree.OnInitNode = nullptr;
        tree.OnInitChildren = nullptr;
    }
}

TEST(NodeInit, SelectedStateIsRefusedForADisabledNode)
{
    TestTree tree;
    tree.OnInitNode = [](TBaseGridTree*, PGridNode, PGridNode node, TGridNodeInitStates& states) {
        states |= ivsSelected;
        if (node->Index == 0)
            states |= ivsDisabled;
    };
    tree.SetRootNodeCount(2);
    // Read for its effect only: it initialises both nodes, which the NoInit reads below would not
    // do.
    tree.TotalCount();
    EXPECT_FALSE(tree.GetFirstNoInit()->Has(vsSelected));
    EXPECT_TRUE(tree.GetFirstNoInit()->Has(vsDisabled));
    EXPECT_TRUE(tree.GetFirstNoInit()->NextSibling->Has(vsSelected));
    // The count has to match the flags, so the refused node must not have been counted either.
    EXPECT_EQ(tree.SelectedCount(), 1u);
    tree.OnInitNode = nullptr;
}

TEST(NodeInit, HidingTheOnlyVisibleChild)
{
    for (const bool bracketed : {false, true}) {
        SCOPED_TRACE(bracketed);
        TestTree tree;
        PGridNode parent = tree.AddChild(nullptr);
        PGridNode a = tree.AddChild(parent);
        PGridNode b = tree.AddChild(parent);
        tree.SetNodeHeight(a, 30);
        // With b hidden before the parent is expanded, a is the only child that adds to the
        // parent's height.
        tree.SetIsVisible(b, false);
        tree.SetExpanded(parent, true);
        const uint32_t before = parent->TotalHeight;
        if (bracketed)
            tree.BeginUpdate();
        tree.SetIsVisible(a, false);
        // The height drops by a's 30 pixels at once, inside a bracket as well; only the flag may
        // lag behind.
        EXPECT_EQ(parent->TotalHeight, before - 30);
        // Inside a bracket the flag waits for the final EndUpdate.
        EXPECT_EQ(parent->Has(vsAllChildrenHidden), !bracketed);
        if (bracketed) {
            EXPECT_TRUE(tree.InState(tsUpdateHiddenChildrenNeeded));
            tree.EndUpdate();
            EXPECT_TRUE(parent->Has(vsAllChildrenHidden));
        }
        // Showing one child has to clear the flag again, now outside any bracket.
        tree.SetIsVisible(b, true);
        EXPECT_FALSE(parent->Has(vsAllChildrenHidden));
        EXPECT_EQ(CheckTreeInvariants(tree), "");
    }
}

// Deleting children, shown or hidden, one at a time or inside a bracket,
// keeps the parent's all-hidden flag right at every step the bracket allows.
TEST(NodeInit, DeletingChildrenKeepsTheAllHiddenFlag)
{
    struct Case
    {
        const char* Name;
        std::vector<int> Order; // positions among the original children, deleted in turn
    };
    // Children 0..4 hidden, 5 shown, 6..7 hidden.
    const std::vector<Case> cases = {
        {"hidden ones first, then the shown one", {0, 1, 2, 3, 4, 6, 7, 5}},
        {"the shown one first", {5, 0, 1, 2, 3, 4, 6, 7}},
        {"from the end", {7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const bool bracketed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (bracketed ? ", bracketed" : ""));
            TestTree tree;
            PGridNode parent = tree.AddChild(nullptr);
            std::vector<PGridNode> children;
            for (int i = 0; i < 8; ++i) {
                children.push_back(tree.AddChild(parent));
                if (i != 5)
                    tree.SetIsVisible(children.back(), false);
            }
            tree.SetExpanded(parent, true);
            ASSERT_FALSE(parent->Has(vsAllChildrenHidden));
            bool shownLeft = true;
            for (const int i : c.Order) {
                if (bracketed)
                    tree.BeginUpdate();
                // Turns false when child 5, the only shown one, is deleted, and stays false from
                // then on.
                shownLeft &= i != 5;
                tree.DeleteNode(children[size_t(i)]);
                if (bracketed)
                    tree.EndUpdate();
                // The flag needs at least one child that is left and hidden. When the shown one
                // goes first, it is set while hidden ones remain and cleared with the last; when
                // the shown one goes last, no child is left and it is not set at all.
                EXPECT_EQ(parent->Has(vsAllChildrenHidden), !shownLeft && parent->ChildCount > 0) << "after " << i;
                EXPECT_EQ(CheckTreeInvariants(tree), "");
            }
        }
    }
}

TEST(NodeInit, VariableHeightMeasuresOnRead)
{
    TestTree tree;
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() | toVariableNodeHeight);
    tree.OnMeasureItem = [](TBaseGridTree*, PGridNode node, int& height) { height = 20 + int(node->Index); };
    tree.SetRootNodeCount(3);
    // Taken from the root's link, so the node is reached without a walk that would initialise it.
    PGridNode last = tree.RootNode()->LastChild;
    // The last node has index 2, so the handler measures 20 + 2. Reading the height has to
    // initialise and measure the node first, or the default height would come back.
    EXPECT_EQ(tree.NodeHeight(last), 22);
    EXPECT_TRUE(last->Has(vsInitialized));
    EXPECT_EQ(CheckTreeInvariants(tree), "");
    tree.OnMeasureItem = nullptr;
}
