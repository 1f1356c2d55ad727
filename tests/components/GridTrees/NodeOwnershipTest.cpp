// Which tree a node belongs to, and nodes that must not wander between
// trees: each tree frees its nodes into its own allocator.
#include "TestTree.h"
#include "TreeTestSupport.h"

#include <gtest/gtest.h>

TEST(NodeOwnership, EveryConnectedNodeKnowsItsTree)
{
    TestTree first, second;
    for (TestTree* tree : {&first, &second}) {
        tree->SetRootNodeCount(3);
        PGridNode top = tree->GetFirst();
        tree->SetChildCount(top, 2);
        tree->SetChildCount(tree->GetFirstChild(top), 2);
    }
    for (TestTree* tree : {&first, &second}) {
        EXPECT_EQ(TreeOfNode(tree->RootNode()), tree);
        for (PGridNode node : orvtest::AllNodes(*tree))
            EXPECT_EQ(TreeOfNode(node), tree) << "level " << tree->GetNodeLevel(node);
    }
    // A node taken out of its tree belongs to none until it is connected again.
    PGridNode last = first.GetLastChild(nullptr);
    first.InternalDisconnectNode(last, false);
    EXPECT_EQ(TreeOfNode(last), nullptr);
    first.InternalConnectNode(last, first.GetFirst(), &first, amAddChildFirst);
    EXPECT_EQ(TreeOfNode(last), &first);
    EXPECT_EQ(orvtest::CheckTreeInvariants(first), "");
    EXPECT_THROW(TreeOfNode(nullptr), EGridTreeAssertion);
}

TEST(NodeOwnership, NodeOfAnotherTreeIsRefused)
{
    TestTree home, other;
    home.SetRootNodeCount(2);
    other.SetRootNodeCount(2);
    PGridNode stranger = other.GetFirst();
    other.InternalDisconnectNode(stranger, false);

    struct Case
    {
        TestTree* Asked;
        PGridNode Destination;
        TBaseGridTree* Target;
    };
    const Case refused[] = {
        {&home, nullptr, nullptr},          // made by `other`, connected to `home`
        {&home, home.GetFirst(), &home},    // the same with a destination
        {&other, nullptr, &home},           // handed on to `home` by its own tree
        {&other, home.GetFirst(), &other},  // own tree, but a destination in another
        {&other, home.GetFirst(), nullptr}, // the same, the target taken as the tree asked
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - refused));
        EXPECT_THROW(c.Asked->InternalConnectNode(stranger, c.Destination, c.Target, amAddChildLast),
                     EGridTreeAssertion);
        EXPECT_EQ(home.TotalCountNoInit(), 2u);
        EXPECT_EQ(other.TotalCountNoInit(), 1u);
    }
    // Its own tree takes it back, and both trees free their own nodes.
    other.InternalConnectNode(stranger, nullptr, &other, amAddChildLast);
    EXPECT_EQ(TreeOfNode(stranger), &other);
    EXPECT_EQ(orvtest::CheckTreeInvariants(home), "");
    EXPECT_EQ(orvtest::CheckTreeInvariants(other), "");
}
