/*
 * Exercises how the grid tree stores its nodes: adding, deleting, renumbering, clearing and
 * comparing them, and the notices sent on the way. Most tests build a small tree, install handlers
 * that log into local variables, change the structure and then compare counts, indexes and the
 * log. CheckTreeInvariants closes many of them by returning an empty string when the tree is
 * consistent. Walks with GetFirst and GetNext initialise the nodes they reach, while the NoInit
 * variants leave them alone, and several expected counts rest on that difference. The last test
 * drives RandomStep with fixed seeds, with and without update brackets, to try mixed sequences of
 * operations.
 */
#include "TestTree.h"
#include "TreeTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using orvtest::CheckSelectionInvariants;
using orvtest::CheckTreeInvariants;

// The root counts itself in TotalCount, so one child makes 2, while RootNodeCount and VisibleCount
// leave the root out and give 1. The states equal vsVisible exactly, which also shows that adding
// a node does not initialise it.
TEST(NodeStore, AddChildToEmptyTree)
{
    TestTree tree;
    PGridNode node = tree.AddChild(nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Index, 0u);
    EXPECT_EQ(node->Parent, tree.RootNode());
    EXPECT_EQ(tree.RootNodeCount(), 1u);
    EXPECT_EQ(tree.RootNode()->TotalCount, 2u);
    EXPECT_EQ(node->States, vsVisible);
    EXPECT_EQ(node->Align, 50);
    EXPECT_EQ(node->NodeHeight, tree.DefaultNodeHeight());
    EXPECT_EQ(tree.VisibleCount(), 1u);
    EXPECT_EQ(CheckTreeInvariants(tree), "");
}

// Passing user data marks the node vsFreeEventRequired, and that flag alone is enough for
// OnFreeNode to fire on a node that was not initialised. The handler can still read the stored
// pointer, so the event comes before the node's memory is released.
TEST(NodeStore, InitialUserDataFiresFreeEventWithoutInitialisation)
{
    int payload = 7;
    std::vector<void*> freed;
    TestTree tree(sizeof(void*));
    tree.OnFreeNode = [&](TBaseGridTree* sender, PGridNode node) {
        EXPECT_EQ(sender, &tree);
        freed.push_back(*tree.GetNodeData<void*>(node));
    };
    PGridNode node = tree.AddChild(nullptr, &payload);
    EXPECT_EQ(*tree.GetNodeData<void*>(node), &payload);
    EXPECT_TRUE(node->Has(vsFreeEventRequired));
    EXPECT_FALSE(node->Has(vsInitialized));
    tree.DeleteNode(node);
    EXPECT_EQ(freed, std::vector<void*>{&payload});
}

// Two bytes of user data cannot hold a pointer, so AddChild raises after the node is already
// linked. The node stays, without the free-event flag, and the update count is back at 0, so the
// tree remains usable.
TEST(NodeStore, InitialUserDataWithoutRoomRaisesButKeepsTheNodeAndBracket)
{
    TestTree tree(2);
    int payload = 0;
    try {
        tree.AddChild(nullptr, &payload);
        FAIL() << "expected the 2008 error";
    } catch (const EGridTreeError& e) {
        EXPECT_EQ(e.HelpContext(), 2008);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("not enough user data space")));
    }
    EXPECT_EQ(tree.RootNodeCount(), 1u);
    EXPECT_EQ(tree.UpdateCount(), 0u);
    EXPECT_FALSE(tree.RootNode()->FirstChild->Has(vsFreeEventRequired));
    EXPECT_EQ(CheckTreeInvariants(tree), "");
}

// The exception leaves through AddChild, whose internal update bracket must still be closed; a
// count stuck above 0 would hold back later notices.
TEST(NodeStore, ThrowingHandlerLeavesUpdateCountBalanced)
{
    TestTree tree;
    tree.OnStructureChange = [](TBaseGridTree*, PGridNode, TChangeReason) {
        throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(tree.AddChild(nullptr), std::runtime_error);
    EXPECT_EQ(tree.UpdateCount(), 0u);
    // Removed so that the second add can succeed and the tree's destruction does not run into the
    // throwing handler.
    tree.OnStructureChange = nullptr;
    EXPECT_NE(tree.AddChild(nullptr), nullptr);
    EXPECT_EQ(CheckTreeInvariants(tree), "");
}

TEST(NodeStore, LoweringRootCountDeletesFromTheEndAndReportsChildAdded)
{
    // Declared before the tree: handlers also fire while the tree is destroyed.
    std::vector<uint32_t> freedIndexes;
    std::vector<TChangeReason> reasons;
    std::vector<TChangeReason> direct;
    TestTree tree;
    tree.SetRootNodeCount(5);
    tree.OnFreeNode = [&](TBaseGridTree*, PGridNode node) { freedIndexes.push_back(node->Index); };
    // The empty loop is there for its side effect: GetFirst and GetNext initialise the nodes, and
    // the free events expected below depend on that.
    for (PGridNode run = tree.GetFirst(); run; run = tree.GetNext(run)) {
    }
    tree.OnStructureChange = [&](TBaseGridTree*, PGridNode node, TChangeReason reason) {
        EXPECT_EQ(node, nullptr);
        reasons.push_back(reason);
    };
    // Going from 5 to 2 removes indexes 4, 3 and 2 in that order, taking the last child each time.
    tree.SetRootNodeCount(2);
    EXPECT_EQ(freedIndexes, (std::vector<uint32_t>{4, 3, 2}));
    ASSERT_EQ(reasons.size(), 1u); // delivered once, at the end of the bracket
    EXPECT_EQ(reasons.back(), crAccumulated);
    EXPECT_EQ(tree.RootNodeCount(), 2u);
    EXPECT_EQ(CheckTreeInvariants(tree), "");

    // Outside a bracket the count change itself reports crChildAdded.
    tree.OnStructureChange = [&](TBaseGridTree*, PGridNode, TChangeReason reason) { direct.push_back(reason); };
    // SetChildCount reports for itself here. Raising to 3 and then lowering to 1 still ends with
    // crChildAdded, so a listener cannot tell growth from shrinkage by this reason.
    PGridNode parent = tree.GetFirst();
    tree.SetChildCount(parent, 3);
    tree.SetChildCount(parent, 1);
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(direct.back(), crChildAdded);
}

// Fixes the order in which handlers hear of a deletion. The selection change comes before the
// first free, siblings go from last to first (b before a), and a child goes before its parent (a1
// before a). The parent's own structure notice comes after its subtree is gone and just before it
// is freed itself.
TEST(NodeStore, DeleteOrderStructureThenSelectionThenDeepestLastFirst)
{
    std::vector<std::string> log;
    TestTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    PGridNode parent = tree.AddChild(nullptr);
    PGridNode a = tree.AddChild(parent);
    PGridNode a1 = tree.AddChild(a);
    PGridNode b = tree.AddChild(parent);
    // Initialises the four nodes, so that each is due a free event.
    for (PGridNode run = tree.GetFirst(); run; run = tree.GetNext(run)) {
    }
    // Two selected nodes vanish in one deletion, yet the log expects a single change entry, for
    // the parent.
    tree.SetSelected(b, true);
    tree.SetSelected(parent, true);
    ASSERT_EQ(tree.SelectedCount(), 2u);

    auto name = [&](PGridNode n) {
        return n == parent ? "parent" : n == a ? "a" : n == a1 ? "a1" : n == b ? "b" : n == nullptr ? "nil" : "?";
    };
    tree.OnStructureChange = [&](TBaseGridTree*, PGridNode n, TChangeReason r) {
        log.push_back(std::string("structure ") + name(n) + (r == crChildDeleted ? " deleted" : " other"));
    };
    tree.OnChange = [&](TBaseGridTree*, PGridNode n) { log.push_back(std::string("change ") + name(n)); };
    tree.OnFreeNode = [&](TBaseGridTree*, PGridNode n) { log.push_back(std::string("free ") + name(n)); };
    tree.DeleteNode(parent);
    const std::vector<std::string> expected = {
        // a's own child list reports inside the deletion's update count, so
        // its notice is folded into the pending one and not delivered alone.
        "structure nil deleted", "change parent", "free b", "free a1", "free a", "structure parent deleted",
        "free parent",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(tree.SelectedCount(), 0u);
    EXPECT_EQ(CheckTreeInvariants(tree), "");
}

// Deleting the node at index 2 of five leaves four. With renumbering the followers move down to 2
// and 3; without it they keep 3 and 4, so the indexes have a gap.
TEST(NodeStore, ReindexKeepsIndexesContiguousOrOld)
{
    struct Case
    {
        bool reindex;
        std::vector<uint32_t> expected;
    };
    for (const Case& c : {Case{true, {0, 1, 2, 3}}, Case{false, {0, 1, 3, 4}}}) {
        SCOPED_TRACE(c.reindex);
        TestTree tree;
        tree.SetRootNodeCount(5);
        tree.DeleteNode(tree.RootNode()->FirstChild->NextSibling->NextSibling, c.reindex);
        std::vector<uint32_t> indexes;
        for (PGridNode run = tree.GetFirstNoInit(); run; run = tree.GetNextNoInit(run))
            indexes.push_back(tree.GetNodeIndex(run));
        EXPECT_EQ(indexes, c.expected);
    }
}

// Mixes a deletion whose renumbering is postponed with one that asks for none. The first leaves
// old nodes 1 to 5, due to become 0 to 4; the second removes the one now at 2, leaving 0, 1, 3, 4.
// The postponed work has to be settled before the second deletion: done afterwards it would close
// the gap and give 0, 1, 2, 3.
TEST(NodeStore, DeleteWithoutRenumberingAfterDeferredRenumbering)
{
    TestTree tree;
    tree.SetRootNodeCount(6);
    tree.BeginUpdate();
    tree.DeleteNode(tree.RootNode()->FirstChild);                           // renumbering deferred
    tree.DeleteNode(tree.RootNode()->FirstChild->NextSibling->NextSibling, false); // old index 3, now 2
    tree.EndUpdate();
    std::vector<uint32_t> indexes;
    for (PGridNode run = tree.GetFirstNoInit(); run; run = tree.GetNextNoInit(run))
        indexes.push_back(run->Index);
    EXPECT_EQ(indexes, (std::vector<uint32_t>{0, 1, 3, 4}));
}

// Inside a bracket the Index field may be stale, so code there should read positions through
// GetNodeIndex; after EndUpdate the field itself is right again. The test removes 500 of 2000
// nodes and compares the remaining 1500 fields directly.
TEST(NodeStore, IndexesStayRightInsideBracketsWhileRenumberingIsDeferred)
{
    TestTree tree;
    tree.SetRootNodeCount(2000);
    std::mt19937 rng(5);
    tree.BeginUpdate();
    for (int i = 0; i < 500; ++i) {
        // Collected anew in each round, because the previous round freed one of the nodes and an
        // old list would hold a dangling pointer.
        auto nodes = orvtest::AllNodes(tree);
        tree.DeleteNode(nodes[rng() % nodes.size()]);
        // A full check walks the whole tree, so it runs on every fiftieth deletion, ten times in
        // all.
        if (i % 50 == 0) {
            ASSERT_EQ(CheckTreeInvariants(tree), "") << i; // reads every index through GetNodeIndex
        }
    }
    tree.EndUpdate();
    uint32_t expected = 0;
    for (PGridNode run = tree.GetFirstNoInit(); run; run = tree.GetNextNoInit(run))
        ASSERT_EQ(run->Index, expected++); // fields themselves are right outside brackets
}

// Focus, selection and hot node are put on the same node first, so that Clear has pointers to
// reset. One left behind would point at freed memory.
TEST(NodeStore, ClearResetsPointersCountsAndOffsets)
{
    TestTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    tree.SetRootNodeCount(10);
    PGridNode third = tree.RootNode()->FirstChild->NextSibling->NextSibling;
    tree.SetFocusedNode(third);
    tree.SetSelected(third, true);
    tree.SetHot(third);
    tree.Clear();
    EXPECT_EQ(tree.FocusedNode(), nullptr);
    EXPECT_EQ(tree.RangeAnchor(), nullptr);
    EXPECT_EQ(tree.HotNode(), nullptr);
    EXPECT_EQ(tree.RootNodeCount(), 0u);
    EXPECT_EQ(tree.SelectedCount(), 0u);
    EXPECT_EQ(tree.TotalHeight(), 0u);
    EXPECT_EQ(CheckTreeInvariants(tree), "");
}

TEST(NodeStore, FreeingANodeForgetsEveryPointerToIt)
{
    TestTree tree;
    PGridNode parent = tree.AddChild(nullptr);
    PGridNode child = tree.AddChild(parent);
    tree.SetFocusedNode(child);
    tree.SetHot(child);
    tree.SetDropTarget(child);
    tree.BeginUpdate();
    // The pending notice holds a node pointer until the bracket closes. Deleting that node in
    // between must redirect the notice, or EndUpdate would hand a freed node to the handler.
    tree.StructureChanged(child, crNodeAdded); // pending inside the bracket
    tree.DeleteNode(child);
    EXPECT_EQ(tree.FocusedNode(), nullptr);
    EXPECT_EQ(tree.HotNode(), nullptr);
    EXPECT_EQ(tree.DropTargetNode(), nullptr);
    EXPECT_EQ(tree.RangeAnchor(), nullptr);
    EXPECT_EQ(tree.PendingStructureNode(), parent); // the notice now concerns the parent
    // A marker value unlike null or a real node, so a handler that is not called, or is called
    // with null, fails the comparison. It is not dereferenced.
    PGridNode reported = reinterpret_cast<PGridNode>(1);
    tree.OnStructureChange = [&](TBaseGridTree*, PGridNode n, TChangeReason) { reported = n; };
    tree.EndUpdate();
    // The handler refers to a local declared after the tree, which is destroyed first, so it has
    // to go before the tree's own destruction can fire it.
    tree.OnStructureChange = nullptr;
    EXPECT_EQ(reported, parent);
}

// Only the outermost pair counts as begin and end. The inner BeginUpdate and inner EndUpdate both
// report usUpdate, which gives begin, update, update, end, and the two additions share one
// structure notice when the count reaches 0.
TEST(NodeStore, NestedUpdateBracketsNotifyOnceAtTheEnd)
{
    std::vector<TVTUpdateState> updating;
    int structureChanges = 0;
    TestTree tree;
    tree.OnUpdating = [&](TBaseGridTree*, TVTUpdateState s) { updating.push_back(s); };
    tree.OnStructureChange = [&](TBaseGridTree*, PGridNode, TChangeReason) { ++structureChanges; };
    tree.BeginUpdate();
    tree.BeginUpdate();
    tree.AddChild(nullptr);
    tree.AddChild(nullptr);
    tree.EndUpdate();
    EXPECT_EQ(structureChanges, 0);
    EXPECT_TRUE(tree.InState(tsUpdating));
    tree.EndUpdate();
    EXPECT_EQ(structureChanges, 1);
    EXPECT_FALSE(tree.InState(tsUpdating));
    EXPECT_EQ(updating, (std::vector<TVTUpdateState>{usBegin, usUpdate, usUpdate, usEnd}));
}

TEST(NodeStore, ChangingDataSizeRecreatesTheNodes)
{
    int freed = 0;
    TestTree tree(sizeof(void*));
    tree.SetRootNodeCount(10);
    // Stops at index 4, but GetNext has already initialised that node by the time the condition
    // sees it.
    for (PGridNode run = tree.GetFirst(); run && run->Index < 4; run = tree.GetNext(run)) {
    }
    tree.OnFreeNode = [&](TBaseGridTree*, PGridNode) { ++freed; };
    // Data sits with its node, so a new size means freeing the nodes and making new ones. The
    // count of 10 survives; initialisation and stored data do not, so callers must expect fresh
    // nodes.
    tree.SetNodeDataSize(64);
    EXPECT_EQ(freed, 5); // the first four and the one that ended the walk were initialised
    EXPECT_EQ(tree.RootNodeCount(), 10u);
    for (PGridNode run = tree.GetFirstNoInit(); run; run = tree.GetNextNoInit(run))
        EXPECT_FALSE(run->Has(vsInitialized));
    std::memset(tree.GetNodeData(tree.GetFirstNoInit()), 0xAB, 64); // the new size is really there
}

// Changing the size would recreate the nodes, which a read-only tree may not do. The setter throws
// and keeps the old size of 4, whereas AddChild on the same tree refuses quietly by returning
// null.
TEST(NodeStore, DataSizeCannotChangeUnderAReadOnlyTreeWithNodes)
{
    TestTree tree(4);
    tree.SetRootNodeCount(3);
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() | toReadOnly);
    EXPECT_THROW(tree.SetNodeDataSize(64), EGridTreeError);
    EXPECT_EQ(tree.NodeDataSize(), 4);
    EXPECT_EQ(tree.RootNodeCount(), 3u);
    EXPECT_EQ(tree.AddChild(nullptr), nullptr);
}

// Null and the root have no user data and give null, but asking a real node for data in a tree of
// data size 0 is a caller's mistake and raises an assertion.
TEST(NodeStore, NodeDataOfNilAndRootIsNil)
{
    TestTree tree;
    EXPECT_EQ(tree.GetNodeData(nullptr), nullptr);
    EXPECT_EQ(tree.GetNodeData(tree.RootNode()), nullptr);
    TestTree noData(0);
    noData.AddChild(nullptr);
    EXPECT_THROW(noData.GetNodeData(noData.GetFirstNoInit()), EGridTreeAssertion);
}

// Positions follow the top-down order a, a1, a2, a2x, b, so a parent comes before its children,
// and a deep node before its ancestor's next sibling.
TEST(NodeStore, CompareNodePositions)
{
    TestTree tree;
    PGridNode a = tree.AddChild(nullptr);
    PGridNode a1 = tree.AddChild(a);
    PGridNode a2 = tree.AddChild(a);
    PGridNode a2x = tree.AddChild(a2);
    PGridNode b = tree.AddChild(nullptr);
    struct Case
    {
        PGridNode n1, n2;
        int sign;
    };
    const Case cases[] = {{a, a, 0}, {a, b, -1}, {b, a, 1}, {a1, a, 1}, {a, a1, -1}, {a2x, a1, 1}, {a1, a2x, -1},
                          {a2x, b, -1}, {b, a2x, 1}};
    for (const Case& c : cases) {
        const int result = tree.CompareNodePositions(c.n1, c.n2);
        // Reduces the result to its sign, since the size of the number is not part of the
        // contract: -3 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
    // With children drawn above their parent the order of a1 and a turns round, but just for
    // callers passing true; with false the structural order stays.
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() | toChildrenAbove);
    EXPECT_LT(tree.CompareNodePositions(a1, a, true), 0);
    EXPECT_GT(tree.CompareNodePositions(a1, a, false), 0);
    EXPECT_THROW(tree.CompareNodePositions(nullptr, a), EGridTreeAssertion);
}

// While tsIterating is set, removing a node could pull it from under the walk. The assertion comes
// before anything is unlinked, as the unchanged count of 2 shows.
TEST(NodeStore, DeletingDuringIterationIsRefused)
{
    TestTree tree;
    tree.SetRootNodeCount(2);
    tree.DoStateChange(tsIterating);
    EXPECT_THROW(tree.DeleteNode(tree.GetFirstNoInit()), EGridTreeAssertion);
    // The second argument takes the state away again, so the tree does not go into its destruction
    // still marked as iterating.
    tree.DoStateChange(0, tsIterating);
    EXPECT_EQ(tree.RootNodeCount(), 2u);
}

namespace {

// One random structural or visibility step; returns what it did for traces.
const char* RandomStep(TestTree& tree, std::mt19937& rng)
{
    // A snapshot for this step alone; the step may free nodes in it, so nothing is picked after a
    // deletion.
    auto nodes = orvtest::AllNodes(tree);
    // Gives null on an empty tree. The cases that change an existing node skip it, while for
    // AddChild null simply means the top level.
    auto pick = [&]() -> PGridNode { return nodes.empty() ? nullptr : nodes[rng() % nodes.size()]; };
    switch (rng() % 10) {
    case 0:
    case 1:
        tree.AddChild(rng() % 3 == 0 ? nullptr : pick());
        return "add";
    case 2:
        if (PGridNode n = pick())
            tree.DeleteNode(n);
        return "delete";
    case 3:
        if (PGridNode n = pick())
            tree.SetIsVisible(n, !n->Has(vsVisible));
        return "toggle visible";
    case 4:
        if (PGridNode n = pick())
            tree.ToggleNode(n);
        return "toggle expanded";
    case 5:
        // Gives 0 to 3 children, so it can shrink or empty a node as well as fill it.
        if (PGridNode n = pick())
            tree.SetChildCount(n, rng() % 4);
        return "set child count";
    case 6:
        if (PGridNode n = pick())
            tree.SetNodeHeight(n, static_cast<uint16_t>(10 + rng() % 30));
        return "height";
    case 7:
        if (PGridNode n = pick())
            tree.DeleteChildren(n, rng() % 2 == 0);
        return "delete children";
    case 8:
        if (PGridNode n = pick(); n && nodes.size() > 2) {
            PGridNode target = pick();
            // A node must not be attached to itself or to something below it, because that would
            // cut the branch off into a cycle. The test has to come before the disconnect, while
            // the parent chain is intact.
            if (target != n && !tree.HasAsParent(target, n)) {
                tree.InternalDisconnectNode(n, false);
                static const TVTNodeAttachMode modes[] = {amInsertBefore, amInsertAfter, amAddChildFirst,
                                                          amAddChildLast};
                tree.InternalConnectNode(n, target, &tree, modes[rng() % 4]);
            }
        }
        return "move";
    default:
        tree.SetRootNodeCount(tree.RootNodeCount() + rng() % 3);
        return "grow root";
    }
}

} // namespace

// Two ways to find a wrong total. Without brackets the check follows each of the 2400 steps and
// names the guilty one; with brackets 60 changes pile up and the check waits for EndUpdate. Fixed
// seeds make a failure repeatable.
TEST(NodeStore, TotalsMatchABruteForceRecountAfterRandomWork)
{
    for (const unsigned seed : {1u, 2u, 3u, 42u, 1234u}) {
        for (const bool bracketed : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << (bracketed ? " in brackets" : ""));
            TestTree tree;
            std::mt19937 rng(seed);
            for (int round = 0; round < 40; ++round) {
                if (bracketed)
                    tree.BeginUpdate();
                for (int step = 0; step < 60; ++step) {
                    const char* what = RandomStep(tree, rng);
                    if (!bracketed) {
                        const std::string error = CheckTreeInvariants(tree);
                        ASSERT_EQ(error, "") << "after " << what << " in round " << round;
                    }
                }
                if (bracketed) {
                    tree.EndUpdate();
                    ASSERT_EQ(CheckTreeInvariants(tree), "") << "round " << round;
                }
                // Keeps the full recounts affordable, and mixes Clear into the history. It runs
                // after the bracket is closed.
                if (tree.TotalCountNoInit() > 400)
                    tree.Clear();
            }
        }
    }
}
