#include "components/GridTrees/GridTreeWorker.h"
#include "TestTree.h"
#include "TreeTestSupport.h"

#include <gtest/gtest.h>

#include <QScrollBar>

#include <random>

namespace {

// A shown tree whose nodes report a fixed content width.
class GeometryTree : public TestTree
{
public:
    int NodeWidth = 40;

    GeometryTree()
    {
        resize(300, 200);
        show();
    }
    using TBaseGridTree::FPlusBMWidth;

protected:
    int DoGetNodeWidth(PGridNode, TColumnIndex, TCanvas*) override { return NodeWidth; }
};

// The top of a node by walking every shown node before it.
int BruteTop(TBaseGridTree& tree, PGridNode node)
{
    int top = 0;
    for (PGridNode run = tree.GetFirstVisibleNoInit(nullptr, true); run && run != node;
         run = tree.GetNextVisibleNoInit(run, true))
        top += run->NodeHeight;
    return top;
}

PGridNode BruteNodeAt(TBaseGridTree& tree, int y)
{
    int top = 0;
    for (PGridNode run = tree.GetFirstVisibleNoInit(nullptr, true); run; run = tree.GetNextVisibleNoInit(run, true)) {
        if (top + run->NodeHeight > y)
            return run;
        top += run->NodeHeight;
    }
    return nullptr;
}

} // namespace

TEST(Geometry, HitPositionsAroundAndInsideTheRows)
{
    GeometryTree tree;
    PGridNode parent = tree.AddChild(nullptr);
    tree.AddChild(parent);
    tree.SetRootNodeCount(3);
    tree.SetExpanded(parent, true);
    // Levels: parent (0), child (1), then two top-level nodes; indent 18, root shown.
    struct Case
    {
        int x, y;
        int nodeIndex; // -1: no node
        TBaseGridTree::THitPositions expected;
    };
    using T = TBaseGridTree;
    const Case cases[] = {
        {10, -5, -1, T::hiAbove},
        {10, 4 * 18 + 5, -1, T::hiNowhere},                       // below the last row, inside the client area
        {5, 5, 0, T::hiOnItem | T::hiOnItemButton},               // the parent's button area
        {15, 5, 0, T::hiOnItem | T::hiOnItemButton | T::hiOnItemButtonExact},
        {5, 18 + 5, 1, T::hiOnItem | T::hiOnItemIndent},          // the child's indentation
        {18 + 4 + 10, 5, 0, T::hiOnItem | T::hiOnItemLabel},      // on the text
        {18 + 4 + 45, 5, 0, T::hiOnItem | T::hiOnItemRight},      // right of the text
    };
    std::vector<PGridNode> shown;
    for (PGridNode n = tree.GetFirstVisible(); n; n = tree.GetNextVisible(n))
        shown.push_back(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        TBaseGridTree::THitInfo hit;
        tree.GetHitTestInfoAt(c.x, c.y, true, hit);
        EXPECT_EQ(hit.HitPositions, c.expected);
        EXPECT_EQ(hit.HitNode, c.nodeIndex < 0 ? nullptr : shown[c.nodeIndex]);
    }
}

TEST(Geometry, DisplayRectOfHiddenAndCollapsedNodesIsEmpty)
{
    GeometryTree tree;
    PGridNode parent = tree.AddChild(nullptr);
    PGridNode child = tree.AddChild(parent);
    EXPECT_EQ(tree.GetDisplayRect(child, NoColumn, false), QRect());
    tree.SetExpanded(parent, true);
    EXPECT_EQ(tree.GetDisplayRect(child, NoColumn, false).top(), 18);
    tree.SetIsVisible(parent, false);
    EXPECT_EQ(tree.GetDisplayRect(child, NoColumn, false), QRect());
    EXPECT_FALSE(tree.ScrollIntoView(child, false));
}

TEST(Geometry, TextRectangleFollowsIndentAndWidth)
{
    GeometryTree tree;
    PGridNode parent = tree.AddChild(nullptr);
    PGridNode child = tree.AddChild(parent);
    tree.SetExpanded(parent, true);
    const QRect text = tree.GetDisplayRect(child, NoColumn, true);
    // Margin 4, one level of indent 18 and the root's 18, then 40 pixels of text.
    EXPECT_EQ(text.left(), 4 + 18 + 18);
    EXPECT_EQ(text.width(), 40);
    EXPECT_EQ(text.top(), 18);
    EXPECT_EQ(text.height(), 18);
}

TEST(Geometry, ScrollIntoViewExpandsAndScrollsAndClamps)
{
    GeometryTree tree;
    // Expanding would scroll towards the new rows by itself.
    tree.TreeOptions().SetAutoOptions(tree.TreeOptions().AutoOptions() & ~toAutoScrollOnExpand);
    tree.SetRootNodeCount(100);
    PGridNode last = tree.GetLast();
    PGridNode deep = tree.AddChild(last);
    EXPECT_TRUE(tree.ScrollIntoView(deep, false));
    EXPECT_TRUE(last->Has(vsExpanded));
    const QRect r = tree.GetDisplayRect(deep, NoColumn, false);
    EXPECT_EQ(r.bottom() + 1, tree.ClientHeight()); // its bottom at the bottom of the client area
    EXPECT_EQ(tree.verticalScrollBar()->value(), -tree.OffsetY());

    // Centring the first node cannot scroll above the content.
    EXPECT_TRUE(tree.ScrollIntoView(tree.GetFirst(), true));
    EXPECT_EQ(tree.OffsetY(), 0);
    // Centring near the end is limited by the range.
    tree.ScrollIntoView(deep, true);
    EXPECT_EQ(tree.OffsetY(), tree.ClientHeight() - tree.RangeY());
}

TEST(Geometry, ScrollBarFollowsTheContentAndTheContentFollowsTheBar)
{
    GeometryTree tree;
    tree.SetRootNodeCount(50);
    EXPECT_EQ(tree.RangeY(), 50 * 18);
    tree.verticalScrollBar()->setValue(100);
    EXPECT_EQ(tree.OffsetY(), -100);
    EXPECT_EQ(tree.TopNode(), tree.GetFirst()->NextSibling->NextSibling->NextSibling->NextSibling->NextSibling);
    tree.SetRootNodeCount(5); // shorter than the client area: back to the top
    EXPECT_EQ(tree.OffsetY(), 0);
}

TEST(Geometry, NodeAtAndDisplayRectAgreeWithBruteForceWithAndWithoutCache)
{
    GeometryTree tree;
    std::mt19937 rng(77);
    tree.SetRootNodeCount(20000);
    for (PGridNode n = tree.GetFirstNoInit(); n; n = n->NextSibling) {
        if (rng() % 5 == 0)
            tree.SetNodeHeight(n, static_cast<uint16_t>(5 + rng() % 30));
    }
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            while (tree.InState(tsValidating))
                tree.ProcessValidationReports();
            ASSERT_TRUE(tree.InState(tsUseCache));
        }
        for (int i = 0; i < 200; ++i) {
            const int y = static_cast<int>(rng() % (tree.TotalHeight() + 50));
            int top = -1;
            PGridNode node = tree.GetNodeAt(0, y, false, top);
            ASSERT_EQ(node, BruteNodeAt(tree, y)) << y;
            if (node) {
                ASSERT_EQ(top, BruteTop(tree, node));
                ASSERT_EQ(tree.GetDisplayRect(node, NoColumn, false).top(), BruteTop(tree, node) + tree.OffsetY());
            }
        }
    }
}

// Without a cache a row is found from whichever end lies nearer: the rows
// from the last one up must be the rows from the first one down, whatever
// lies between (hidden rows, rows of a height of their own, expanded and
// collapsed children), for every place in the rows and for every row.
TEST(Geometry, NodeAtAndDisplayRectFromEitherEndAgreeWithBruteForce)
{
    struct Case
    {
        const char* Name;
        bool Hidden;
        bool Children;
        bool ChildrenAbove;
    };
    const Case cases[] = {
        {"plain rows", false, false, false},
        {"hidden rows", true, false, false},
        {"expanded and collapsed children", false, true, false},
        {"hidden rows and children", true, true, false},
        {"children above their parents", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GeometryTree tree;
        if (c.ChildrenAbove)
            tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() | toChildrenAbove);
        std::mt19937 rng(91);
        tree.SetRootNodeCount(600);
        std::vector<PGridNode> rows;
        for (PGridNode n = tree.GetFirstNoInit(); n; n = n->NextSibling)
            rows.push_back(n);
        for (PGridNode n : rows) {
            if (rng() % 4 == 0)
                tree.SetNodeHeight(n, static_cast<uint16_t>(1 + rng() % 30));
            if (c.Children && rng() % 25 == 0) {
                tree.SetChildCount(n, 1 + rng() % 4);
                tree.SetExpanded(n, rng() % 2 == 0);
            }
            if (c.Hidden && rng() % 6 == 0)
                tree.SetIsVisible(n, false);
        }
        // The last row itself hidden: the walk up starts at the last one shown.
        tree.SetIsVisible(rows.back(), false);
        ASSERT_FALSE(tree.InState(tsUseCache));
        const int total = BruteTop(tree, nullptr);
        for (int y = 0; y < total + 20; y += 3) {
            int top = -1;
            PGridNode node = tree.GetNodeAt(0, y, false, top);
            ASSERT_EQ(node, BruteNodeAt(tree, y)) << y;
            if (node)
                ASSERT_EQ(top, BruteTop(tree, node)) << y;
        }
        // The rows on screen, scrolled anywhere: the top row is found first.
        for (int scrolled = 0; scrolled <= tree.verticalScrollBar()->maximum(); scrolled += 97) {
            tree.verticalScrollBar()->setValue(scrolled);
            for (int y = 0; y < tree.ClientHeight(); y += 5) {
                int top = -1;
                PGridNode node = tree.GetNodeAt(0, y, true, top);
                ASSERT_EQ(node, BruteNodeAt(tree, y - tree.OffsetY())) << scrolled << " " << y;
                if (node)
                    ASSERT_EQ(top, BruteTop(tree, node) + tree.OffsetY()) << scrolled << " " << y;
            }
        }
        for (PGridNode n = tree.GetFirstVisibleNoInit(nullptr, true); n; n = tree.GetNextVisibleNoInit(n, true))
            ASSERT_EQ(tree.GetDisplayRect(n, NoColumn, false).top(), BruteTop(tree, n) + tree.OffsetY());
    }
}

TEST(Geometry, ExpandingNearTheBottomBringsTheNewRowsIntoViewButKeepsTheNode)
{
    GeometryTree tree;
    tree.SetRootNodeCount(100);
    PGridNode node = tree.GetFirst();
    for (int i = 0; i < 8; ++i)
        node = tree.GetNext(node); // the ninth row, near the bottom of a 200-pixel client area
    tree.SetChildCount(node, 30);
    tree.ToggleNode(node);
    const QRect nodeRect = tree.GetDisplayRect(node, NoColumn, false);
    EXPECT_EQ(nodeRect.top(), 0); // scrolled up as far as the node allows
    EXPECT_LT(tree.OffsetY(), 0);
}

TEST(Geometry, RepaintingARowTakesItsDisplayRectWhenShownAndNothingOffScreen)
{
    GeometryTree tree;
    std::mt19937 rng(5);
    tree.SetRootNodeCount(3000);
    for (PGridNode n = tree.GetFirstNoInit(); n; n = n->NextSibling) {
        if (rng() % 3 == 0)
            tree.SetNodeHeight(n, static_cast<uint16_t>(5 + rng() % 30));
    }
    // Scrolled so that the top row is cut: rows above, on and below the screen.
    tree.verticalScrollBar()->setValue(20000 + 7);
    int shown = 0;
    for (PGridNode n = tree.GetFirstNoInit(); n; n = n->NextSibling) {
        const QRect display = tree.GetDisplayRect(n, NoColumn, false);
        const bool onScreen = display.bottom() >= 0 && display.top() < tree.ClientHeight();
        const QRect repainted = tree.InvalidateNode(n);
        if (onScreen) {
            ++shown;
            ASSERT_EQ(repainted, display) << display.top();
        } else {
            ASSERT_TRUE(repainted.isEmpty()) << display.top();
        }
    }
    EXPECT_GT(shown, 3);
}
