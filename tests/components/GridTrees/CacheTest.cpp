#include "TestTree.h"
#include "TreeTestSupport.h"
#include "common/HangCeiling.h"
#include "components/GridTrees/GridTreeWorker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

namespace {

// These tests collect the worker's reports themselves, without an event
// loop; the queued wake-ups then find nothing left to do.
class CacheTest : public ::testing::Test
{
};

// Waits until the tree's validation has reported (or five seconds passed).
// A validation that deletes asked for starts from a call posted to the tree:
// one turn of the event loop delivers it (through the event loop's wake-up,
// which ThreadSanitizer sees, unlike the locks inside Qt's own libraries).
// A caller that must leave other trees' reports unread passes false: the
// turn of the event loop would deliver those too.
bool WaitForValidation(TBaseGridTree& tree, bool runEventLoopTurn = true)
{
    if (runEventLoopTurn)
        QCoreApplication::processEvents();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(orvtest::HangCeiling);
    while (tree.InState(tsValidating) && std::chrono::steady_clock::now() < deadline) {
        tree.ProcessValidationReports();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return !tree.InState(tsValidating);
}

// The marks a correct cache holds: every CacheThreshold-th shown node with
// its top, then the last node reached when the walk ended early.
std::vector<TBaseGridTree::TCacheEntry> ExpectedMarks(TBaseGridTree& tree)
{
    std::vector<TBaseGridTree::TCacheEntry> marks;
    if (tree.VisibleCount() <= TBaseGridTree::CacheThreshold)
        return marks;
    const uint32_t size = tree.CalculateCacheEntryCount();
    uint64_t top = 0;
    uint32_t counter = 0;
    for (PGridNode n = tree.GetFirstVisibleNoInit(nullptr, true); n; n = tree.GetNextVisibleNoInit(n, true)) {
        if (counter % TBaseGridTree::CacheThreshold == 0) {
            marks.push_back({n, static_cast<uint32_t>(top)});
            if (marks.size() == size)
                break;
        }
        top += n->NodeHeight;
        ++counter;
    }
    return marks;
}

std::string CompareMarks(TBaseGridTree& tree)
{
    const auto expected = ExpectedMarks(tree);
    const auto& actual = tree.PositionCache();
    if (expected.size() != actual.size())
        return "cache has " + std::to_string(actual.size()) + " marks, expected " + std::to_string(expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].Node != actual[i].Node || expected[i].AbsoluteTop != actual[i].AbsoluteTop)
            return "mark " + std::to_string(i) + " differs";
    }
    return {};
}

} // namespace

TEST_F(CacheTest, MarksForSmallAndLargeTrees)
{
    struct Case
    {
        uint32_t nodes;
        std::vector<uint32_t> tops;
        bool usable;
    };
    const Case cases[] = {
        {2000, {}, false},
        {2001, {0, 36000}, true},
        {5000, {0, 36000, 72000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes);
        TestTree tree;
        tree.SetRootNodeCount(c.nodes);
        ASSERT_TRUE(WaitForValidation(tree));
        EXPECT_EQ(tree.InState(tsUseCache), c.usable);
        std::vector<uint32_t> tops;
        for (const auto& entry : tree.PositionCache())
            tops.push_back(entry.AbsoluteTop);
        EXPECT_EQ(tops, c.tops);
        EXPECT_EQ(CompareMarks(tree), "");
        if (c.nodes == 2001) {
            EXPECT_EQ(tree.PositionCache().front().Node, tree.GetFirstNoInit());
            EXPECT_EQ(tree.PositionCache().back().Node, tree.GetLastNoInit());
        }
    }
}

TEST_F(CacheTest, LookupsFindTheNearestMark)
{
    TestTree tree;
    tree.SetRootNodeCount(5000);
    ASSERT_TRUE(WaitForValidation(tree));
    uint32_t pos = 1;
    EXPECT_EQ(tree.FindInPositionCache(uint32_t(100000), pos), tree.PositionCache().back().Node);
    EXPECT_EQ(pos, 72000u);
    EXPECT_EQ(tree.FindInPositionCache(uint32_t(35999), pos), tree.PositionCache().front().Node);
    EXPECT_EQ(pos, 0u);
    PGridNode n3000 = tree.GetFirstNoInit();
    for (int i = 0; i < 3000; ++i)
        n3000 = n3000->NextSibling;
    EXPECT_EQ(tree.FindInPositionCache(n3000, pos), tree.PositionCache()[1].Node);
    EXPECT_EQ(pos, 36000u);
    TestTree empty;
    EXPECT_EQ(empty.FindInPositionCache(uint32_t(10), pos), nullptr);
    EXPECT_EQ(pos, 0u);
}

TEST_F(CacheTest, AChangeMakesTheCacheStaleUntilValidatedAgain)
{
    TestTree tree;
    tree.SetRootNodeCount(10000);
    ASSERT_TRUE(WaitForValidation(tree));
    ASSERT_TRUE(tree.InState(tsUseCache));
    tree.BeginUpdate();
    tree.SetNodeHeight(tree.GetFirstNoInit(), 40);
    EXPECT_FALSE(tree.InState(tsUseCache)); // stale at once
    tree.EndUpdate();
    ASSERT_TRUE(WaitForValidation(tree));
    EXPECT_TRUE(tree.InState(tsUseCache));
    EXPECT_EQ(tree.PositionCache()[1].AbsoluteTop, 36000u + 22u);
    EXPECT_EQ(CompareMarks(tree), "");
}

TEST_F(CacheTest, InterruptedValidationIsNeverMarkedUsable)
{
    TestTree tree;
    tree.SetRootNodeCount(300000);
    {
        // A finished report that is read only after the next change: its
        // marks describe the old heights and must not be trusted. The worker
        // runs jobs in order, so once the small tree has reported, the big
        // tree's report waits in its mailbox; the 1,000,000-node tree then
        // keeps the worker busy while the stale report is read.
        TestTree marker;
        marker.SetRootNodeCount(2001);
        ASSERT_TRUE(WaitForValidation(marker, false));
        TestTree busy;
        busy.SetRootNodeCount(1000000);
        ASSERT_TRUE(tree.InState(tsValidating));
        tree.SetNodeHeight(tree.GetFirstNoInit(), 30);
        tree.ProcessValidationReports();
        EXPECT_FALSE(tree.InState(tsUseCache));
        EXPECT_TRUE(tree.InState(tsValidating));
        ASSERT_TRUE(WaitForValidation(tree));
        EXPECT_TRUE(tree.InState(tsUseCache));
        EXPECT_EQ(CompareMarks(tree), "");
    }
    for (int round = 0; round < 50; ++round) {
        // Changed right after the validation was queued: the old job stops and
        // its report must not count.
        tree.SetNodeHeight(tree.GetFirstNoInit(), static_cast<uint16_t>(10 + round));
        EXPECT_FALSE(tree.InState(tsUseCache));
        tree.ProcessValidationReports();
    }
    ASSERT_TRUE(WaitForValidation(tree));
    EXPECT_TRUE(tree.InState(tsUseCache));
    EXPECT_EQ(CompareMarks(tree), "");
}

// Four large trees edited at random while the worker validates them, some
// destroyed in the middle of a validation. Also run under ThreadSanitizer.
TEST_F(CacheTest, StressFourLargeTreesWithRandomEdits)
{
    std::mt19937 rng(2024);
    std::vector<std::unique_ptr<TestTree>> trees;
    for (int i = 0; i < 4; ++i) {
        trees.push_back(std::make_unique<TestTree>());
        trees.back()->SetRootNodeCount(300000);
    }
    for (int step = 0; step < 2000; ++step) {
        TestTree& tree = *trees[rng() % trees.size()];
        PGridNode node = tree.GetFirstNoInit();
        const uint32_t skip = rng() % 2000;
        for (uint32_t i = 0; i < skip && node->NextSibling; ++i)
            node = node->NextSibling;
        switch (rng() % 6) {
        case 0: tree.SetNodeHeight(node, static_cast<uint16_t>(5 + rng() % 40)); break;
        case 1: tree.SetIsVisible(node, !node->Has(vsVisible)); break;
        case 2: tree.AddChild(rng() % 2 ? node : nullptr); break;
        case 3: tree.DeleteNode(node); break;
        case 4: tree.ToggleNode(node); break;
        default: tree.SetSelected(node, true); break; // no structure change: validation goes on
        }
        for (auto& t : trees)
            t->ProcessValidationReports();
        if (step % 400 == 399) {
            // Destroy one tree whatever its worker state, and replace it.
            const size_t victim = rng() % trees.size();
            trees[victim] = std::make_unique<TestTree>();
            trees[victim]->SetRootNodeCount(300000);
        }
        if (step % 250 == 249) {
            for (auto& t : trees) {
                ASSERT_TRUE(WaitForValidation(*t));
                ASSERT_TRUE(t->InState(tsUseCache));
                ASSERT_EQ(CompareMarks(*t), "") << "step " << step;
                // Lookups through the cache land where a walk from the top lands.
                for (int probe = 0; probe < 20; ++probe) {
                    const int y = static_cast<int>(rng() % (t->TotalHeight() + 1));
                    int top = -1;
                    PGridNode found = t->GetNodeAt(0, y, false, top);
                    int64_t bruteTop = 0;
                    PGridNode brute = t->GetFirstVisibleNoInit(nullptr, true);
                    while (brute && bruteTop + brute->NodeHeight <= y) {
                        bruteTop += brute->NodeHeight;
                        brute = t->GetNextVisibleNoInit(brute, true);
                    }
                    ASSERT_EQ(found, brute) << "step " << step << " y " << y;
                    if (found) {
                        ASSERT_EQ(top, bruteTop);
                    }
                }
            }
        }
    }
}
