/*
 * Checks that the tree's selection stays consistent while nodes are selected, toggled, hidden and
 * deleted, and that state changes and options take effect as expected. A selected node carries
 * vsSelected and has an entry in the selection array, and the tests compare these with
 * SelectedCount; the invariant check returns an empty string when all is well. Multi-select is off
 * in a new tree, so range tests switch it on first. Between BeginUpdate and EndUpdate a deleted
 * node leaves a marked entry behind, so the array can be longer than the count until the bracket
 * closes.
 */
#include "TestTree.h"
#include "TreeTestSupport.h"
#include "common/HangCeiling.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <random>

using orvtest::CheckSelectionInvariants;

TEST(Selection, WithoutMultiSelectOnlyOneNodeStaysSelected)
{
    TestTree tree;
    tree.SetRootNodeCount(3);
    PGridNode a = tree.GetFirst(), b = tree.GetNext(a);
    tree.SetSelected(a, true);
    // With multi-select off, selecting b first gives up a. Flag, count and array are all checked,
    // since they have to change together.
    tree.SetSelected(b, true);
    EXPECT_FALSE(a->Has(vsSelected));
    EXPECT_TRUE(b->Has(vsSelected));
    EXPECT_EQ(tree.SelectedCount(), 1u);
    EXPECT_EQ(tree.SelectionArray().size(), 1u);
}

TEST(Selection, SameNodeTwiceAndDisabledNodes)
{
    TestTree tree;
    tree.SetRootNodeCount(3);
    PGridNode a = tree.GetFirst(), b = tree.GetNext(a);
    // The result says whether the selection changed: true for a new node, false for one already in
    // it.
    EXPECT_TRUE(tree.InternalAddToSelection(a, false));
    EXPECT_FALSE(tree.InternalAddToSelection(a, false));
    EXPECT_FALSE(tree.InternalAddToSelection(a, true)); // forced, but already there
    // The same node twice in one array must count once, which leaves a and b and a count of 2 at
    // the end.
    TNodeArray twice{b, b};
    EXPECT_TRUE(tree.InternalAddToSelection(twice, 2, true));
    // Disabling a node that is already selected does not remove it. The flag matters when a node
    // is added without force, as c shows below.
    b->States |= vsDisabled;
    PGridNode c = tree.GetNext(b);
    c->States |= vsDisabled;
    EXPECT_FALSE(tree.InternalAddToSelection(c, false));
    EXPECT_EQ(tree.SelectedCount(), 2u);
    EXPECT_EQ(CheckSelectionInvariants(tree), "");
}

TEST(Selection, SiblingConstraintKeepsARangeUnderTheAnchorsParent)
{
    TestTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect | toSiblingSelectConstraint);
    PGridNode p1 = tree.AddChild(nullptr);
    PGridNode p2 = tree.AddChild(nullptr);
    PGridNode a = tree.AddChild(p1);
    PGridNode b = tree.AddChild(p1);
    PGridNode c = tree.AddChild(p2);
    tree.SetExpanded(p1, true);
    tree.SetExpanded(p2, true);
    tree.SetSelected(a, true);
    // In tree order the range from a to c runs over b, p2 and c. Just a and b lie under p1, the
    // anchor's parent, so the other two are left out.
    tree.SelectNodes(a, c, true);
    EXPECT_TRUE(a->Has(vsSelected));
    EXPECT_TRUE(b->Has(vsSelected));
    EXPECT_FALSE(p2->Has(vsSelected));
    EXPECT_FALSE(c->Has(vsSelected));
    EXPECT_EQ(CheckSelectionInvariants(tree), "");
}

TEST(Selection, DeletingASelectedNodeInsideABracketMarksItUntilTheEnd)
{
    TestTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    tree.SetRootNodeCount(5);
    for (PGridNode run = tree.GetFirst(); run; run = tree.GetNext(run))
        tree.SetSelected(run, true);
    tree.BeginUpdate();
    tree.DeleteNode(tree.GetFirstNoInit()->NextSibling);
    EXPECT_EQ(tree.SelectionArray().size(), 5u); // marked, not yet dropped
    EXPECT_EQ(tree.SelectedCount(), 4u);          // but never counted
    EXPECT_EQ(CheckSelectionInvariants(tree), "");
    // Closing the bracket drops the marked entry, and the array shrinks from 5 to 4 to match the
    // count again.
    tree.EndUpdate();
    EXPECT_EQ(tree.SelectionArray().size(), 4u);
    EXPECT_EQ(CheckSelectionInvariants(tree), "");
}

TEST(Selection, UnselectingTheLastMakesTheFocusedNodeTheAnchor)
{
    TestTree tree;
    tree.SetRootNodeCount(3);
    PGridNode a = tree.GetFirst(), b = tree.GetNext(a);
    tree.SetFocusedNode(b);
    tree.SetSelected(a, true);
    EXPECT_EQ(tree.RangeAnchor(), a);
    // Once nothing is selected, a can no longer serve as the anchor, and the focused node b takes
    // over although it is not selected.
    tree.SetSelected(a, false);
    EXPECT_EQ(tree.RangeAnchor(), b);
}

TEST(Selection, PackArray)
{
    struct Case
    {
        std::vector<int> entries; // negative: marked
        int expected;
    };
    // The result is the number of entries left after the marked ones are dropped. An empty array
    // gives -1, which differs from the 0 for an array whose entries were all marked.
    const Case cases[] = {{{}, -1}, {{1, 2, 3}, 3}, {{-1, 2, 3}, 2}, {{1, -2, -3}, 1}, {{-1, -2}, 0}};
    // The cases use indexes 1 to 3. Index 0 stays unused, because a negative number stands for a
    // marked node and zero has no sign.
    std::vector<TGridNode> nodes(4);
    for (const Case& c : cases) {
        TNodeArray array;
        for (int e : c.entries)
            array.push_back(e < 0 ? Marked(&nodes[-e]) : &nodes[e]);
        EXPECT_EQ(TBaseGridTree::PackArray(array, static_cast<int>(array.size())), c.expected);
        // The bound is raised to 0 for the empty case. The loop checks that the entries in front
        // are unmarked, not which nodes they are.
        for (int i = 0; i < std::max(c.expected, 0); ++i)
            EXPECT_FALSE(IsMarked(array[i]));
    }
}

TEST(Selection, ShiftClickWithoutAnchorSelectsFromTheFirstNode)
{
    TestTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    tree.SetRootNodeCount(6);
    PGridNode fourth = tree.GetFirst();
    for (int i = 0; i < 3; ++i)
        fourth = tree.GetNext(fourth);
    // The anchor is null, so the range starts at the first node. Three steps from there lead to
    // the fourth, which gives four selected nodes.
    tree.HandleClickSelection(nullptr, fourth, Qt::ShiftModifier, false);
    EXPECT_EQ(tree.SelectedCount(), 4u);
    EXPECT_EQ(tree.GetSortedSelection(false).front(), tree.GetFirstNoInit());
    EXPECT_EQ(CheckSelectionInvariants(tree), "");
}

TEST(Selection, ToggleAndUnselectRanges)
{
    TestTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    tree.SetRootNodeCount(6);
    std::vector<PGridNode> n;
    for (PGridNode run = tree.GetFirst(); run; run = tree.GetNext(run))
        n.push_back(run);
    tree.SetSelected(n[1], true);
    tree.SetSelected(n[2], true);
    tree.ToggleSelection(n[1], n[4]); // anchor n[1]: n[2] off, n[3] and n[4] on, anchor kept
    std::vector<bool> selected;
    for (PGridNode node : n)
        selected.push_back(node->Has(vsSelected));
    EXPECT_EQ(selected, (std::vector<bool>{false, true, false, true, true, false}));
    // Nodes 1, 3 and 4 are selected at this point. The range from 0 to 3 takes out 1 and 3, and
    // passing over unselected nodes does no harm.
    tree.UnselectNodes(n[0], n[3]);
    EXPECT_EQ(tree.SelectedCount(), 1u);
    EXPECT_TRUE(n[4]->Has(vsSelected));
    EXPECT_EQ(CheckSelectionInvariants(tree), "");
}

TEST(Selection, InvariantsHoldAfterRandomWork)
{
    // Fixed seeds repeat the same sequence of operations on each run, so a failure can be found
    // again from the seed and step in its message.
    for (const unsigned seed : {3u, 17u, 99u}) {
        SCOPED_TRACE(seed);
        TestTree tree;
        tree.TreeOptions().SetSelectionOptions(toMultiSelect);
        std::mt19937 rng(seed);
        // Every fifth node becomes a root and the following four go under it, giving 60 roots with
        // four children each.
        for (int i = 0; i < 300; ++i)
            tree.AddChild(i % 5 == 0 || tree.RootNodeCount() == 0 ? nullptr : tree.RootNode()->LastChild);
        for (PGridNode run = tree.GetFirst(); run; run = tree.GetNext(run))
            tree.SetExpanded(run, true);
        for (int step = 0; step < 2000; ++step) {
            // The list is built anew for each step, because deletions leave old node pointers
            // dangling.
            auto nodes = orvtest::AllNodes(tree);
            // Deletions shrink the tree over time. Refilling it keeps enough nodes to work on and
            // avoids a remainder by zero when picking one below.
            if (nodes.size() < 10) {
                tree.SetRootNodeCount(tree.RootNodeCount() + 50);
                continue;
            }
            PGridNode a = nodes[rng() % nodes.size()];
            PGridNode b = nodes[rng() % nodes.size()];
            const bool bracket = rng() % 4 == 0;
            if (bracket)
                tree.BeginUpdate();
            switch (rng() % 8) {
            case 0: tree.SetSelected(a, !a->Has(vsSelected)); break;
            case 1: tree.SelectNodes(a, b, rng() % 2 == 0); break;
            case 2: tree.UnselectNodes(a, b); break;
            case 3: tree.DeleteNode(a); break;
            case 4: tree.InternalRemoveFromSelection(a); break;
            case 5: {
                // The first node is listed twice on purpose, so duplicates within one call are
                // covered too.
                TNodeArray many{a, b, a};
                tree.AddNodesToSelection(many, 3, rng() % 2 == 0);
                break;
            }
            case 6:
                // Toggling a range works from the anchor, so this step is skipped while there is
                // none.
                if (tree.RangeAnchor())
                    tree.ToggleSelection(a, b);
                break;
            default: tree.SetIsVisible(a, !a->Has(vsVisible)); break;
            }
            // The check runs while the bracket may still be open, but its result is asserted after
            // EndUpdate. ASSERT_EQ leaves the test at once and would otherwise skip the closing
            // call.
            const std::string inside = CheckSelectionInvariants(tree);
            if (bracket)
                tree.EndUpdate();
            ASSERT_EQ(inside, "") << "step " << step;
            ASSERT_EQ(CheckSelectionInvariants(tree), "") << "step " << step;
        }
    }
}

TEST(Selection, DelayedChangeFiresOnceWithTheLastNode)
{
    // Declared before the tree, so the list outlives it and the handler's reference stays valid
    // until the tree is gone.
    std::vector<PGridNode> changes;
    TestTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    tree.SetRootNodeCount(3);
    tree.SetChangeDelay(200);
    tree.OnChange = [&](TBaseGridTree*, PGridNode node) { changes.push_back(node); };
    PGridNode a = tree.GetFirst(), b = tree.GetNext(a), c = tree.GetNext(b);
    tree.SetSelected(a, true);
    tree.SetSelected(b, true);
    tree.SetSelected(c, true);
    EXPECT_TRUE(changes.empty());
    QElapsedTimer clock;
    clock.start();
    // The delayed change needs a running event loop. The time limit ends the wait if it does not
    // come, and the comparison below then fails instead of hanging.
    while (changes.empty() && clock.elapsed() < orvtest::HangCeiling)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(changes, std::vector<PGridNode>{c});
}

TEST(Selection, SwitchingMultiSelectOffClearsTheSelectionWithoutAWindow)
{
    TestTree tree;
    tree.TreeOptions().SetSelectionOptions(toMultiSelect);
    tree.SetRootNodeCount(3);
    tree.SetSelected(tree.GetFirst(), true);
    tree.SetSelected(tree.GetLast(), true);
    // Clearing the option removes both selected nodes and does not keep one of them. The tree is
    // never shown here, so this must work without a window.
    tree.TreeOptions().SetSelectionOptions(0);
    EXPECT_EQ(tree.SelectedCount(), 0u);
}

TEST(TreeStates, EnterThenLeaveAndOnlyRealChangesAreReported)
{
    int reports = 0;
    TestTree tree;
    tree.OnStateChange = [&](TBaseGridTree*, TGridTreeStates, TGridTreeStates) { ++reports; };
    // Entering and leaving the same state in one call ends with the state off, yet counts as one
    // report.
    tree.DoStateChange(tsHint, tsHint);
    EXPECT_FALSE(tree.InState(tsHint));
    EXPECT_EQ(reports, 1);
    tree.DoStateChange(0, tsHint); // not set: nothing changes, nothing reported
    EXPECT_EQ(reports, 1);
    // The first call sets the state and is reported; the second changes nothing, so the total goes
    // from 1 to 2.
    tree.DoStateChange(tsEditing);
    tree.DoStateChange(tsEditing);
    EXPECT_EQ(reports, 2);
    tree.OnStateChange = nullptr;
}

TEST(TreeOptions, DefaultsAndAssignKeepsTheExportMode)
{
    TestTree a, b;
    // These values are combined option bits. A changed default shows up here, even if no other
    // test depends on that bit.
    EXPECT_EQ(a.TreeOptions().PaintOptions(), 7008u);
    EXPECT_EQ(a.TreeOptions().AutoOptions(), 329u);
    EXPECT_EQ(a.TreeOptions().MiscOptions(), 16809u);
    EXPECT_EQ(a.TreeOptions().SelectionOptions(), 0u);
    EXPECT_EQ(a.TreeOptions().AnimationOptions(), 0u);
    TCustomStringTreeOptions strings(&a);
    EXPECT_EQ(strings.StringOptions(), 5u);
    a.TreeOptions().SetPaintOptions(toShowRoot);
    a.TreeOptions().SetMiscOptions(toCheckSupport | toReportMode);
    a.TreeOptions().ExportMode = emChecked;
    // The two trees start with different export modes, so the last check can tell a kept value
    // from a copied one.
    b.TreeOptions().ExportMode = emUnchecked;
    b.SetTreeOptions(a.TreeOptions());
    EXPECT_EQ(b.TreeOptions().PaintOptions(), uint32_t(toShowRoot));
    EXPECT_EQ(b.TreeOptions().MiscOptions(), uint16_t(toCheckSupport | toReportMode));
    EXPECT_EQ(b.TreeOptions().ExportMode, emUnchecked);
}

TEST(TreeOptions, ShowingHiddenNodesBringsFilteredNodesIntoTheCounts)
{
    TestTree tree;
    tree.SetRootNodeCount(4);
    PGridNode second = tree.GetFirst()->NextSibling;
    // Filtering is applied while shown, then the option hides it.
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() | toShowHiddenNodes);
    // The flag is set directly, without adjusting any counts. That is consistent while hidden
    // nodes are shown, since filtered nodes then count as well. Clearing the option has to take
    // the node out, from 4 to 3, and setting it again has to bring it back.
    second->States |= vsFiltered;
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() & ~toShowHiddenNodes);
    EXPECT_EQ(tree.VisibleCount(), 3u);
    EXPECT_EQ(tree.TotalHeight(), 3u * tree.DefaultNodeHeight());
    EXPECT_EQ(orvtest::CheckTreeInvariants(tree), "");
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() | toShowHiddenNodes);
    EXPECT_EQ(tree.VisibleCount(), 4u);
    EXPECT_EQ(orvtest::CheckTreeInvariants(tree), "");
}
