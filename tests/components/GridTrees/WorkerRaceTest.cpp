// The validation worker against a tree that changes or dies under it. These
// tests show their faults as ThreadSanitizer reports: they are meant for the
// thread-sanitizer build (-DORV_SANITIZE=thread) and also run in the normal one.
#include "StringTestTree.h"
#include "TestTree.h"
#include "components/GridTrees/GridTreeWorker.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Destroyed while the worker validates it: the worker must have let go of the
// tree before any of the string tree's own parts are torn down.
TEST(WorkerRaces, StringTreeDestroyedWhileItsValidationRuns)
{
    int validationsStarted = 0;
    for (int round = 0; round < 300; ++round) {
        auto tree = std::make_unique<StringTestTree>();
        tree->SetRootNodeCount(30000);
        validationsStarted += tree->InState(tsValidating);
        if (round % 3 == 1) {
            // A restart right before destruction: the job of a fresh epoch is
            // queued or running when the tree goes.
            tree->SetNodeHeight(tree->GetFirstNoInit(), static_cast<uint16_t>(20 + round % 7));
            validationsStarted += tree->InState(tsValidating);
        }
        tree.reset();
    }
    // Every tree was destroyed with a validation queued or running.
    EXPECT_EQ(validationsStarted, 400);
}

// Resizing a column forgets the measured height of every multi-line node
// while the worker walks the same nodes' states.
TEST(WorkerRaces, ColumnResizeDuringValidationOfMultilineNodes)
{
    TestTree tree;
    tree.OnInitNode = [](TBaseGridTree*, PGridNode, PGridNode, TGridNodeInitStates& states) { states |= ivsMultiline; };
    TGridTreeColumn* column = tree.Header()->Columns().Add();
    column->SetWidth(100);
    tree.SetRootNodeCount(200000);
    for (PGridNode node = tree.GetFirst(); node; node = tree.GetNext(node))
        node->Include(vsHeightMeasured);
    for (int round = 0; round < 30; ++round) {
        // A new validation of all 200,000 nodes, then a resize while it runs.
        tree.SetNodeHeight(tree.GetFirstNoInit(), static_cast<uint16_t>(18 + round % 2));
        ASSERT_TRUE(tree.InState(tsValidating));
        for (PGridNode node = tree.GetFirstNoInit(); node; node = tree.GetNextNoInit(node))
            node->Include(vsHeightMeasured);
        column->SetWidth(101 + round);
        for (PGridNode node = tree.GetFirstNoInit(); node; node = tree.GetNextNoInit(node))
            ASSERT_FALSE(node->Has(vsHeightMeasured)) << "round " << round;
        tree.ProcessValidationReports();
    }
}

// The trees share one worker; the last tree to go takes it (and its
// thread) along, and the next tree starts a new one.
TEST(WorkerRaces, TheWorkerLivesWhileATreeHoldsIt)
{
    struct WorkerTree : TestTree
    {
        std::weak_ptr<TValidationWorker> Worker() const { return FWorker; }
    };
    std::weak_ptr<TValidationWorker> shared;
    {
        WorkerTree first;
        shared = first.Worker();
        ASSERT_FALSE(shared.expired());
        {
            WorkerTree second;
            EXPECT_EQ(second.Worker().lock(), shared.lock());
            second.SetRootNodeCount(30000); // destroyed while it validates
        }
        EXPECT_FALSE(shared.expired());
        first.SetRootNodeCount(30000);
    }
    EXPECT_TRUE(shared.expired());
    WorkerTree next;
    EXPECT_FALSE(next.Worker().expired());
}

} // namespace
