// The loading phase of a tree (properties stored first, applied by Loaded),
// focus moves through the public setters, and image lists that go away
// while a tree shows them.
#include "TestTree.h"
#include "TreeTestSupport.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// The defaulted comparison lets a test compare a whole sequence of events at once, which checks
// their number and order too.
struct FocusEvent
{
    PGridNode Node;
    TColumnIndex Column;
    bool operator==(const FocusEvent&) const = default;
};

// A tree of three top-level nodes and three columns that records every
// OnFocusChanged and can refuse focus moves.
class FocusTree : public testing::Test
{
protected:
    TestTree Tree;
    std::vector<FocusEvent> Events;
    // While true, OnFocusChanging turns down each move; while false, the handler leaves the tree's
    // own answer untouched.
    bool Refuse = false;
    // Owned by the tree and valid as long as it is; the tests only compare them and pass them
    // back.
    PGridNode A = nullptr, B = nullptr, C = nullptr;

    // The handlers are set last, so that nothing from building the columns and nodes gets into
    // Events.
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            Tree.Header()->Columns().Add()->SetWidth(60);
        Tree.SetRootNodeCount(3);
        A = Tree.GetFirst();
        B = Tree.GetNext(A);
        C = Tree.GetNext(B);
        Tree.OnFocusChanged = [this](TBaseGridTree*, PGridNode node, TColumnIndex column) {
            Events.push_back({node, column});
        };
        Tree.OnFocusChanging = [this](TBaseGridTree*, PGridNode, PGridNode, TColumnIndex, TColumnIndex, bool& allowed) {
            if (Refuse)
                allowed = false;
        };
    }
};

} // namespace

// --- Loading -----------------------------------------------------------------------------------------------

TEST(TreeLoading, RootCountRecordedWhileLoadingIsCreatedByLoaded)
{
    struct Case
    {
        uint32_t Count;
        bool ReadOnly;
    };
    // The read-only cases check that toReadOnly, set before the count, doesn't keep Loaded from
    // creating the nodes. The count of 0 checks that the pending flag is set and cleared even when
    // there is nothing to create.
    for (const Case c : {Case{5, true}, Case{5, false}, Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(testing::Message() << c.Count << (c.ReadOnly ? " read-only" : ""));
        TestTree tree;
        int freed = 0;
        tree.OnFreeNode = [&freed](TBaseGridTree*, PGridNode) { ++freed; };
        tree.BeginLoading();
        EXPECT_TRUE(tree.IsLoading());
        if (c.ReadOnly)
            tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() | toReadOnly);
        tree.SetRootNodeCount(c.Count);
        // Only recorded: no node exists yet.
        EXPECT_EQ(tree.RootNodeCount(), c.Count);
        EXPECT_EQ(tree.GetFirstNoInit(), nullptr);
        EXPECT_EQ(tree.TotalCountNoInit(), 0u);
        EXPECT_TRUE(tree.InState(tsNeedRootCountUpdate));

        tree.Loaded();
        EXPECT_FALSE(tree.IsLoading());
        EXPECT_FALSE(tree.InState(tsNeedRootCountUpdate));
        EXPECT_EQ(tree.RootNodeCount(), c.Count);
        EXPECT_EQ(orvtest::AllNodes(tree).size(), c.Count);
        EXPECT_EQ(tree.VisibleCount(), c.Count);
        EXPECT_EQ(tree.TotalHeight(), c.Count * tree.DefaultNodeHeight());
        EXPECT_EQ(bool(tree.TreeOptions().MiscOptions() & toReadOnly), c.ReadOnly);
        EXPECT_EQ(orvtest::CheckTreeInvariants(tree), "");
        // Checked while the tree still lives, so it covers loading alone: Loaded may not build
        // nodes and throw them away again.
        EXPECT_EQ(freed, 0);
    }
}

TEST(TreeLoading, PropertiesSetWhileLoadingTakeEffectWhenLoaded)
{
    TestTree tree;
    // Both options are switched off first. Otherwise turning them on during loading would change
    // nothing, and the checks after Loaded would prove nothing.
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() & ~toThemeAware);
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() & ~toAcceptOLEDrop);
    ASSERT_FALSE(tree.InState(tsUseThemes));
    ASSERT_FALSE(tree.viewport()->acceptDrops());
    // A copy of the button image from before loading. Comparing with it shows when the new button
    // style is really drawn.
    const QImage plus = tree.PlusBitmap();
    tree.BeginLoading();
    tree.SetButtonStyle(TBaseGridTree::bsTriangle);
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() | toThemeAware);
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() | toAcceptOLEDrop);
    tree.Header()->Columns().Add();
    tree.Header()->Columns().Add();
    // Only columns 0 and 1 exist. The 5 is kept as given while loading, since more columns could
    // still follow, and Loaded brings it down to 1, the last column.
    tree.Header()->SetMainColumn(5);
    // Stored only.
    EXPECT_EQ(tree.ButtonStyle(), TBaseGridTree::bsTriangle);
    EXPECT_EQ(tree.PlusBitmap(), plus);
    EXPECT_FALSE(tree.InState(tsUseThemes));
    EXPECT_EQ(tree.Header()->MainColumn(), 5);
    EXPECT_FALSE(tree.viewport()->acceptDrops());

    tree.Loaded();
    EXPECT_TRUE(tree.viewport()->acceptDrops());
    EXPECT_NE(tree.PlusBitmap(), plus);
    EXPECT_TRUE(tree.InState(tsUseThemes));
    EXPECT_EQ(tree.Header()->MainColumn(), 1);
}

TEST(TreeLoading, ColumnPositionsReadWhileLoadingAreFixedByLoaded)
{
    TestTree tree;
    tree.BeginLoading();
    // The columns are 50, 60 and 70 wide and get the positions 2, 0 and 1, so from left to right
    // they stand as 1, 2, 0. Column 1 then starts at 0, column 2 at 60 and column 0 at 60 + 70 =
    // 130.
    TGridTreeColumns& columns = tree.Header()->Columns();
    for (int i = 0; i < 3; ++i)
        columns.Add()->SetWidth(50 + 10 * i);
    // As a stored layout gives them: every column's position, in index order.
    columns.Items(0).SetPosition(2);
    columns.Items(1).SetPosition(0);
    columns.Items(2).SetPosition(1);
    tree.Loaded();
    EXPECT_FALSE(columns.NeedPositionsFix());
    EXPECT_EQ(columns.ColumnFromPositionIndex(0), 1);
    EXPECT_EQ(columns.ColumnFromPositionIndex(1), 2);
    EXPECT_EQ(columns.ColumnFromPositionIndex(2), 0);
    EXPECT_EQ(columns.Items(1).Left(), 0);
    EXPECT_EQ(columns.Items(2).Left(), 60);
    EXPECT_EQ(columns.Items(0).Left(), 130);
}

// The inner block ends the tree's life while the handler and its counter still exist, so a free
// during destruction would be counted. The 1000 nodes were only recorded, and none may be reported
// as freed.
TEST(TreeLoading, TreeDestroyedWhileStillLoadingFreesNothingItNeverMade)
{
    int freed = 0;
    {
        TestTree tree;
        tree.OnFreeNode = [&freed](TBaseGridTree*, PGridNode) { ++freed; };
        tree.BeginLoading();
        tree.SetRootNodeCount(1000);
    }
    EXPECT_EQ(freed, 0);
}

// --- Focus ---------------------------------------------------------------------------------------------------

TEST_F(FocusTree, FocusedNodeSetterReportsOnlyRealMoves)
{
    Tree.SetFocusedNode(A);
    EXPECT_EQ(Tree.FocusedNode(), A);
    EXPECT_EQ(Events, (std::vector<FocusEvent>{{A, 0}}));

    // Setting the same node again must not report, or a handler that sets the focus itself could
    // be called without end.
    Tree.SetFocusedNode(A); // no move
    EXPECT_EQ(Events.size(), 1u);

    Refuse = true;
    Tree.SetFocusedNode(B); // refused
    EXPECT_EQ(Tree.FocusedNode(), A);
    EXPECT_EQ(Events.size(), 1u);

    Refuse = false;
    Tree.SetFocusedNode(C);
    // Clearing the focus counts as a move and is reported with a null node, while the column stays
    // 0.
    Tree.SetFocusedNode(nullptr);
    EXPECT_EQ(Tree.FocusedNode(), nullptr);
    EXPECT_EQ(Events, (std::vector<FocusEvent>{{A, 0}, {C, 0}, {nullptr, 0}}));
}

TEST_F(FocusTree, NodeAndColumnMoveTogether)
{
    struct Step
    {
        PGridNode Node;
        TColumnIndex Column;
        bool Refused;
        PGridNode WantNode;
        TColumnIndex WantColumn;
        bool Fires;
    };
    // Each step starts from the focus the one before it left behind, so their order matters.
    // Column 1, set by the third step, is what the invalid and the out-of-range column fall back
    // to, and what the refused move leaves in place.
    const Step steps[] = {
        {A, 2, false, A, 2, true},             // both change
        {A, 2, false, A, 2, false},            // nothing changes
        {A, 1, false, A, 1, true},             // the column alone
        {B, InvalidColumn, false, B, 1, true}, // an invalid column keeps the current one
        {C, 7, false, C, 1, true},             // so does one out of range
        {A, 0, true, C, 1, false},             // refused: node and column stay
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "column " << step.Column);
        // Only the record is cleared, not the focus, so each step sees just its own event.
        Events.clear();
        Refuse = step.Refused;
        Tree.SetFocusedNodeAndColumn(step.Node, step.Column);
        EXPECT_EQ(Tree.FocusedNode(), step.WantNode);
        EXPECT_EQ(Tree.FocusedColumn(), step.WantColumn);
        if (step.Fires)
            EXPECT_EQ(Events, (std::vector<FocusEvent>{{step.WantNode, step.WantColumn}}));
        else
            EXPECT_TRUE(Events.empty());
    }
}

// --- Image lists -----------------------------------------------------------------------------------------

namespace {

// All 30 images look the same, so the colour appears whichever of these indexes the tree picks;
// for check boxes it chooses the index itself. The caller owns the list, and the tree gets only a
// plain pointer.
std::unique_ptr<TImageList> SolidList(QColor color)
{
    auto list = std::make_unique<TImageList>(16, 16);
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    for (int i = 0; i < 30; ++i)
        list->Add(pixmap);
    return list;
}

bool HasColor(const QImage& image, QColor color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Sets the alpha byte before comparing, because a grabbed image without alpha may hold
            // anything there, while QColor::rgb() is opaque. For example 0x00FA00FA becomes
            // 0xFFFA00FA and equals the colour (250, 0, 250).
            if ((image.pixel(x, y) | 0xFF000000u) == color.rgb())
                return true;
        }
    }
    return false;
}

} // namespace

TEST(TreeImageLists, ListDestroyedWhileShownLeavesThePropertyEmpty)
{
    enum Which
    {
        Normal,
        State,
        CustomCheck,
    };
    for (const Which which : {Normal, State, CustomCheck}) {
        SCOPED_TRACE(int(which));
        TestTree tree;
        tree.resize(300, 120);
        tree.SetRootNodeCount(3);
        // Gives an index only for the kind under test; for the others it leaves the index alone,
        // so no other image takes part in the hit test.
        tree.OnGetImageIndex = [which](TBaseGridTree*, PGridNode, TBaseGridTree::TVTImageKind kind, TColumnIndex,
                                       bool&, int& index) {
            if ((which == Normal && kind == TBaseGridTree::ikNormal) ||
                (which == State && kind == TBaseGridTree::ikState))
                index = 0;
        };
        const QColor mark(250, 0, 250);
        auto list = SolidList(mark);
        if (which == Normal)
            tree.SetImages(list.get());
        else if (which == State)
            tree.SetStateImages(list.get());
        else {
            // Custom check images need all of this to be seen: check support, a node with a check
            // box, the list, and the kind that selects it.
            tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() | toCheckSupport);
            tree.SetCheckType(tree.GetFirst(), ctCheckBox);
            tree.SetCustomCheckImages(list.get());
            tree.SetCheckImageKind(ckCustom);
        }
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree, orvtest::HangCeiling));
        const PGridNode first = tree.GetFirst();
        const int y = tree.GetDisplayRect(first, NoColumn, false).center().y();
        // The x positions along the row that hit an image.
        auto imageHits = [&tree, first, y] {
            int hits = 0;
            for (int x = 0; x < 80; ++x) {
                TBaseGridTree::THitInfo hit;
                tree.GetHitTestInfoAt(x, y, true, hit);
                EXPECT_EQ(hit.HitNode, first);
                if (hit.HitPositions & (TBaseGridTree::hiOnNormalIcon | TBaseGridTree::hiOnStateIcon))
                    ++hits;
            }
            return hits;
        };
        // The 16 is the width of the images in the list. A check box is neither a normal nor a
        // state icon, so that case counts no hits from the start and relies on the colour.
        EXPECT_EQ(imageHits(), which == CustomCheck ? 0 : tree.Margin() + 16 + 2);
        EXPECT_TRUE(HasColor(tree.viewport()->grab().toImage(), mark));

        // No setter is called: the list goes away while the tree still points to it, and the tree
        // has to drop the pointer by itself.
        list.reset();
        EXPECT_EQ(tree.Images(), nullptr);
        EXPECT_EQ(tree.StateImages(), nullptr);
        EXPECT_EQ(tree.CustomCheckImages(), nullptr);
        if (which == CustomCheck) {
            EXPECT_EQ(tree.CheckImageKind(), ckSystemDefault);
        }
        // Painting and hit tests run on without the list.
        EXPECT_FALSE(HasColor(tree.viewport()->grab().toImage(), mark));
        EXPECT_EQ(imageHits(), 0);
    }
}

// Two ties must be handled apart. Once replaced, the first list may die without emptying Images.
// The second serves two properties, and taking it from the check images must not cut its tie to
// Images, which still has to become null when the list dies.
TEST(TreeImageLists, ReplacedListNoLongerConcernsTheTree)
{
    TestTree tree;
    auto first = SolidList(Qt::red);
    auto second = SolidList(Qt::blue);
    tree.SetImages(first.get());
    tree.SetImages(second.get());
    first.reset();
    EXPECT_EQ(tree.Images(), second.get());
    tree.SetCustomCheckImages(second.get());
    tree.SetCheckImageKind(ckCustom);
    tree.SetCustomCheckImages(nullptr);
    second.reset();
    EXPECT_EQ(tree.Images(), nullptr);
    // The check list was taken away by its setter before it was destroyed, so the kind stays
    // ckCustom. It falls back to ckSystemDefault only when the list dies while in use as the check
    // list.
    EXPECT_EQ(tree.CheckImageKind(), ckCustom);
}
