// Finding the node under a point after scrolls and changes: lookups inside
// the client area start at the row shown at its top, which must follow every
// scroll and every change of the rows above it.
#include "TestTree.h"

#include <gtest/gtest.h>

#include <QScrollBar>

#include <functional>
#include <random>

namespace {

// Sized and shown on construction, so the client area has its height before rows are added and
// scrolled.
class HitTree : public TestTree
{
public:
    HitTree()
    {
        resize(300, 200);
        show();
    }
};

// The node at an absolute position and its top, by walking every shown node.
PGridNode BruteNodeAt(TBaseGridTree& tree, int64_t y, int64_t& top)
{
    top = 0;
    for (PGridNode run = tree.GetFirstVisibleNoInit(nullptr, true); run; run = tree.GetNextVisibleNoInit(run, true)) {
        // A row covers the positions from its top up to, but without, top plus height. With a
        // first row 18 high, position 17 is in it and 18 belongs to the next. A position past the
        // last row gives null.
        if (top + run->NodeHeight > y)
            return run;
        top += run->NodeHeight;
    }
    return nullptr;
}

// Every fourth pixel row of the client area, and a few rows above and below it.
std::string CompareClientArea(HitTree& tree)
{
    for (int y = -40; y < tree.ClientHeight() + 40; y += 4) {
        int top = -1;
        PGridNode found = tree.GetNodeAt(0, y, true, top);
        int64_t bruteTop = 0;
        // Points above the client area are expected to give its top row, hence the clamp to 0.
        // OffsetY is negative once scrolled: at -5000, y 10 means the absolute position 5010.
        PGridNode brute = BruteNodeAt(tree, std::max(y, 0) - int64_t(tree.OffsetY()), bruteTop);
        if (found != brute)
            return "wrong node at y " + std::to_string(y);
        // GetNodeAt reports the top in client coordinates and the walk an absolute one, so the
        // offset is added. Without a node there is no top to compare.
        if (found && top != bruteTop + tree.OffsetY())
            return "wrong top at y " + std::to_string(y);
    }
    return {};
}

// The n-th shown node from the top.
PGridNode ShownNode(TBaseGridTree& tree, int n)
{
    // Counts from 0 and gives null when fewer nodes are shown.
    PGridNode node = tree.GetFirstVisibleNoInit(nullptr, true);
    for (int i = 0; i < n && node; ++i)
        node = tree.GetNextVisibleNoInit(node, true);
    return node;
}

} // namespace

TEST(HitTest, LookupsInTheClientAreaFollowScrollsAndChangesAboveIt)
{
    struct Case
    {
        const char* Name;
        std::function<void(HitTree&)> Change;
    };
    const Case cases[] = {
        {"scrolled up by a few rows",
         [](HitTree& t) { t.verticalScrollBar()->setValue(t.verticalScrollBar()->value() - 50); }},
        {"scrolled down by a few rows",
         [](HitTree& t) { t.verticalScrollBar()->setValue(t.verticalScrollBar()->value() + 50); }},
        {"a row above grows", [](HitTree& t) { t.SetNodeHeight(ShownNode(t, 100), 40); }},
        {"a row above grows as much as one below shrinks (same total height)",
         [](HitTree& t) {
             // Growing one row by 5 and shrinking another by 5 keeps the total height, so a stale
             // start row can't be noticed from the total alone.
             PGridNode above = ShownNode(t, 100);
             PGridNode below = t.GetLastVisibleNoInit(nullptr, true);
             t.BeginUpdate();
             t.SetNodeHeight(above, static_cast<uint16_t>(above->NodeHeight + 5));
             t.SetNodeHeight(below, static_cast<uint16_t>(below->NodeHeight - 5));
             t.EndUpdate();
         }},
        {"a row above deleted", [](HitTree& t) { t.DeleteNode(ShownNode(t, 300)); }},
        {"the top row deleted and another added (same totals)",
         [](HitTree& t) {
             // One node goes and one comes, which leaves the node count as it was although the top
             // row is gone.
             t.DeleteNode(t.TopNode());
             t.AddChild(nullptr);
         }},
        {"a row above hidden", [](HitTree& t) { t.SetIsVisible(ShownNode(t, 10), false); }},
        {"a parent above collapsed", [](HitTree& t) { t.ToggleNode(t.GetFirstNoInit()); }},
        {"children added above inside an update bracket",
         [](HitTree& t) {
             t.BeginUpdate();
             for (int i = 0; i < 5; ++i)
                 t.AddChild(t.GetFirstNoInit());
             t.EndUpdate();
         }},
        {"children drawn above their parent",
         [](HitTree& t) { t.TreeOptions().SetPaintOptions(t.TreeOptions().PaintOptions() | toChildrenAbove); }},
    };
    // Each change runs with the position cache and without it, since both ways of finding a node
    // have to agree with the plain walk.
    for (const bool withCache : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (withCache ? ", cache in use" : ", no cache"));
            HitTree tree;
            // A fixed seed gives every case the same row heights, so a failure can be repeated.
            std::mt19937 rng(5);
            tree.SetRootNodeCount(6000);
            // A first node with children, and rows of different heights.
            for (int i = 0; i < 30; ++i)
                tree.AddChild(tree.GetFirstNoInit());
            tree.ToggleNode(tree.GetFirstNoInit());
            for (PGridNode n = tree.GetFirstNoInit(); n; n = tree.GetNextNoInit(n)) {
                // About a quarter of the nodes get a height from 6 to 35, so positions can't be
                // had by multiplying.
                if (rng() % 4 == 0)
                    tree.SetNodeHeight(n, static_cast<uint16_t>(6 + rng() % 30));
            }
            // Runs the validation to its end by hand, so the cache is known to be in use before
            // the case begins.
            while (tree.InState(tsValidating))
                tree.ProcessValidationReports();
            ASSERT_TRUE(tree.InState(tsUseCache));
            if (!withCache)
                tree.InvalidateCache();
            // The middle of the range leaves many rows above the client area for the cases to
            // change.
            tree.verticalScrollBar()->setValue(tree.verticalScrollBar()->maximum() / 2);
            ASSERT_LT(tree.OffsetY(), 0);
            // Besides checking the starting state, these lookups let the tree settle on a top row
            // before the change. A start row kept wrongly afterwards then shows up below.
            ASSERT_EQ(CompareClientArea(tree), "");
            c.Change(tree);
            while (withCache && tree.InState(tsValidating))
                tree.ProcessValidationReports();
            EXPECT_EQ(CompareClientArea(tree), "");
        }
    }
}
