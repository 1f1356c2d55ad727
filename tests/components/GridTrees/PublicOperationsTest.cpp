// Public operations of the tree: the widest content of a column, copying
// properties, focus and border queries, and the step animation.
#include "StringTestTree.h"
#include "TestTree.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <vector>

// --- Widest content of a column -----------------------------------------------------------------------------

TEST(MaxColumnWidth, OwnersContentMarginWidensTheColumn)
{
    StringTestTree tree;
    // The size is given in pixels, so the text width does not depend on the screen's dots per
    // inch.
    tree.setFont([] {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        return font;
    }());
    tree.resize(400, 200);
    for (int i = 0; i < 2; ++i)
        tree.Header()->Columns().Add()->SetText(QStringLiteral("C"));
    // Rows and columns share one long text, much longer than the header caption "C", so the
    // measured width comes from the cells and not from the header.
    tree.OnGetText = [](TBaseGridTree*, PGridNode, TColumnIndex, TVSTTextType, QString& text) {
        text = QStringLiteral("A rather long cell text that is the widest by far");
    };
    tree.SetRootNodeCount(3);
    int margin = 0;
    // The handler also moves the top, right and bottom edges. The baseline is measured through the
    // same handler with a margin of 0, so these fixed changes cancel out and just the left margin
    // shows in the comparison.
    tree.OnBeforeCellPaint = [&margin](TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, TBaseGridTree::TVTCellPaintMode,
                                       const QRect&, QRect& contentRect) { contentRect.adjust(margin, 2, -5, -2); };
    for (const bool smart : {false, true}) {
        for (TColumnIndex column : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "column " << column << (smart ? " smart" : ""));
            margin = 0;
            // The baseline must be taken while margin is 0. With a left margin of 30 the column
            // then has to come out exactly 30 pixels wider, and the same must hold for both
            // columns and both values of smart.
            const int plain = tree.GetMaxColumnWidth(column, smart);
            for (const int left : {7, 30}) {
                margin = left;
                EXPECT_EQ(tree.GetMaxColumnWidth(column, smart), plain + left);
            }
        }
    }
}

// The widest content is found in one walk; the owner's margin handler still
// sees every cell where the tree shows it, on rows of differing heights and
// with the tree scrolled.
TEST(MaxColumnWidth, TheMarginHandlerSeesEachCellWhereItIsShown)
{
    StringTestTree tree;
    tree.resize(300, 120);
    for (int i = 0; i < 2; ++i)
        tree.Header()->Columns().Add()->SetText(QStringLiteral("C"));
    tree.OnGetText = [](TBaseGridTree*, PGridNode node, TColumnIndex, TVSTTextType, QString& text) {
        // Text lengths run from one to seven letters and repeat: node 9 gives 9 % 7 + 1 = 3
        // letters. The widest row is therefore not simply the first or the last one.
        text = QString(int(node->Index % 7) + 1, QLatin1Char('w'));
    };
    tree.SetRootNodeCount(60);
    // Heights cycle from 14 to 18 pixels, so a walk that multiplied the row index by one fixed
    // height would report wrong cell rectangles.
    for (PGridNode node = tree.GetFirst(); node; node = tree.GetNext(node))
        tree.SetNodeHeight(node, uint16_t(14 + node->Index % 5));
    // Scrolling up by 200 pixels puts the first rows above the client area. Rectangles counted
    // from the top of the tree instead of the scrolled position would fail the comparison below.
    tree.SetOffsetY(-200);
    for (const bool smart : {false, true}) {
        SCOPED_TRACE(smart ? "smart" : "all rows");
        std::vector<std::pair<PGridNode, QRect>> seen;
        tree.OnBeforeCellPaint = [&seen](TBaseGridTree*, TCanvas&, PGridNode node, TColumnIndex,
                                         TBaseGridTree::TVTCellPaintMode, const QRect& cell,
                                         QRect&) { seen.emplace_back(node, cell); };
        tree.GetMaxColumnWidth(1, smart);
        // The handler holds a reference to seen, which dies at the end of this pass of the loop,
        // so it has to be detached before then. It also keeps the later queries from adding
        // entries.
        tree.OnBeforeCellPaint = nullptr;
        // Without this check an empty or nearly empty list would let the loop below pass while
        // comparing next to nothing.
        ASSERT_GT(seen.size(), 3u);
        for (const auto& [node, cell] : seen)
            EXPECT_EQ(cell, tree.GetDisplayRect(node, 1, false)) << "node " << node->Index;
    }
}

// --- Step animation ------------------------------------------------------------------------------------------

namespace {

struct StepCall
{
    uint32_t Step;
    uint32_t Size;
    // The defaulted comparison lets whole call sequences be compared with one EXPECT_EQ on the
    // vectors.
    bool operator==(const StepCall&) const = default;
};

} // namespace

// Each tick asks how many steps should be done by now and hands the callback the new position and
// the distance from the previous one. With 100 steps in 200 ms, a tick at 50 gives position 25 and
// size 25. The tick at 250 is past the end and gives position 100 with the remaining 50. The
// closing call {0, 0} follows in that same tick.
TEST(StepAnimation, StepsFollowTheClockAndEndWithALastCall)
{
    struct Case
    {
        const char* Name;
        uint32_t Steps;
        uint32_t Duration;
        std::vector<int64_t> Clock; // the clock at each timer tick
        // A false answer skips the remaining steps but not the closing call: after the stop at 100
        // ms comes {0, 0}, and the tick at 150 adds nothing.
        bool StopAtSecond;          // the callback answers false on its second call
        std::vector<StepCall> Want;
    };
    const Case cases[] = {
        {"by time", 100, 200, {0, 50, 100, 250}, false, {{25, 25}, {50, 25}, {100, 50}, {0, 0}}},
        {"late tick takes the rest", 100, 200, {10, 400}, false, {{5, 5}, {100, 95}, {0, 0}}},
        {"grouped steps", 1000, 100, {0, 33, 100}, false, {{330, 330}, {1000, 670}, {0, 0}}},
        {"stopped by the callback", 100, 200, {50, 100, 150}, true, {{25, 25}, {50, 25}, {0, 0}}},
        {"no steps", 0, 100, {0, 200}, false, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestTree tree;
        int64_t now = 1000;
        // The clock has to be in place before Animate, since the expected steps count from its
        // reading at the start. Starting at 1000 instead of 0 shows that elapsed time is used and
        // not the raw clock value.
        tree.SetAnimationClock([&now] { return now; });
        std::vector<StepCall> calls;
        tree.Animate(c.Steps, c.Duration, [&](uint32_t step, uint32_t size) {
            calls.push_back({step, size});
            return !(c.StopAtSecond && calls.size() == 2);
        });
        // Control comes back at once; the steps come from the timer.
        EXPECT_TRUE(tree.InState(tsInAnimation));
        EXPECT_TRUE(calls.empty());
        // A second animation does not start while one runs.
        bool second = false;
        // The assignment is also the return value, so a single call of this callback would be
        // enough to set the flag.
        tree.Animate(10, 10, [&second](uint32_t, uint32_t) { return second = true; });
        // No events are processed in this loop, so the real timer cannot add ticks between the
        // ones made by hand.
        for (const int64_t t : c.Clock) {
            now = 1000 + t;
            tree.AdvanceAnimation();
        }
        EXPECT_EQ(calls, c.Want);
        EXPECT_FALSE(tree.InState(tsInAnimation));
        EXPECT_FALSE(second);
    }
}

TEST(StepAnimation, ZeroDurationRunsNothingAndFinishEndsAtOnce)
{
    TestTree tree;
    int calls = 0;
    // The comma operator counts the call and still answers true, so the callback never asks for a
    // stop itself.
    tree.Animate(10, 0, [&calls](uint32_t, uint32_t) { return ++calls, true; });
    EXPECT_FALSE(tree.InState(tsInAnimation));
    EXPECT_EQ(calls, 0);

    std::vector<StepCall> steps;
    tree.Animate(10, 1000, [&steps](uint32_t step, uint32_t size) { return steps.push_back({step, size}), true; });
    // Finishing early does not run the ten outstanding steps. The callback gets just the closing
    // call {0, 0}.
    tree.FinishAnimation();
    EXPECT_FALSE(tree.InState(tsInAnimation));
    EXPECT_EQ(steps, (std::vector<StepCall>{{0, 0}}));
}

TEST(StepAnimation, TheTimerDrivesItWhileTheEventLoopRuns)
{
    TestTree tree;
    std::vector<uint32_t> steps;
    tree.Animate(4, 40, [&steps](uint32_t step, uint32_t) { return steps.push_back(step), true; });
    EXPECT_TRUE(steps.empty());
    // This macro keeps the event loop running while it waits, which is what lets the timer fire.
    // The real clock is used here, so the number of ticks is not fixed.
    QTRY_VERIFY(!tree.InState(tsInAnimation));
    // The size must be checked first, because size() - 2 is unsigned and would wrap around on a
    // shorter list. However the ticks fall, the last two entries are the full count 4 and the
    // closing 0.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[steps.size() - 2], 4u);
    EXPECT_EQ(steps.back(), 0u);
}

// --- Animated toggle -------------------------------------------------------------------------------------------

namespace {

// A shown tree: node A with four children (red rows) above node B (a blue
// row), toggled with animation on an injected clock.
class AnimatedToggle : public testing::Test
{
protected:
    TestTree Tree;
    int64_t Now = 0;
    PGridNode A = nullptr, B = nullptr;
    const QColor Red{220, 0, 0}, Blue{0, 0, 220};

    void SetUp() override
    {
        Tree.resize(240, 240);
        Tree.SetRootNodeCount(2);
        A = Tree.GetFirst();
        B = Tree.GetNext(A);
        Tree.SetChildCount(A, 4);
        Tree.SetAnimationClock([this] { return Now; });
        Tree.SetAnimationDuration(100);
        Tree.OnBeforeItemErase = [this](TBaseGridTree*, TCanvas&, PGridNode node, const QRect&, TColor& color,
                                        TBaseGridTree::TItemEraseAction& action) {
            // Other nodes, such as A itself and further root nodes, keep their normal background,
            // so a red or blue pixel identifies its row.
            if (node == B || node->Parent == A) {
                color = QColorToColor(node == B ? Blue : Red);
                action = TBaseGridTree::eaColor;
            }
        };
        Tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tree, orvtest::HangCeiling));
    }

    // The colour at the right end of the client row `y`.
    QColor At(int y)
    {
        // Grabbing paints the viewport anew, so the colour shows the state at the time of the
        // call. Three pixels from the right edge lies well away from the indent and the short
        // text.
        const QImage image = Tree.viewport()->grab().toImage();
        return QColor(image.pixel(image.width() - 3, y));
    }
    void Tick(int64_t now)
    {
        // The clock moves first, because the step is worked out from the time read during
        // AdvanceAnimation.
        Now = now;
        Tree.AdvanceAnimation();
    }
};

} // namespace

TEST_F(AnimatedToggle, ExpandingUncoversTheChildrenAndCollapsingClosesTheGap)
{
    // The option is off by default. Setting a duration of 100 in SetUp is what switched it on, and
    // without it the toggles below would not animate.
    ASSERT_TRUE(Tree.TreeOptions().AnimationOptions() & toAnimatedToggle);
    const int row = Tree.DefaultNodeHeight();
    const int children = 4 * row;
    // Expanding: the node's state is final at once; the picture catches up.
    Tree.ToggleNode(A);
    EXPECT_TRUE(Tree.Expanded(A));
    ASSERT_TRUE(Tree.InState(tsInAnimation));
    EXPECT_EQ(At(row + 2), Blue) << "nothing uncovered yet: B follows A";
    // Half of the 100 ms uncovers half of the four child rows. With a row height of 18 that is 36
    // of 72 pixels, so the second row is red and B starts at 18 + 36 = 54.
    Tick(50);
    EXPECT_EQ(At(row + 2), Red);
    EXPECT_EQ(At(row + children / 2 + 2), Blue) << "half uncovered";
    orvtest::SaveImage(Tree.grab().toImage(), QStringLiteral("GridTreeHalfExpanded.png"));
    Tick(100);
    EXPECT_FALSE(Tree.InState(tsInAnimation));
    EXPECT_EQ(At(row + children - 2), Red);
    EXPECT_EQ(At(row + children + 2), Blue);

    // Collapsing: a gap as high as the children closes.
    Now = 1000;
    // The animation counts from the clock at the toggle, so Now is set beforehand and the ticks at
    // 1050 and 1100 mean half way and finished.
    Tree.ToggleNode(A);
    EXPECT_FALSE(Tree.Expanded(A));
    ASSERT_TRUE(Tree.InState(tsInAnimation));
    // The children are gone from the picture at once and leave plain background, while B still
    // stands where it was before the toggle.
    EXPECT_EQ(At(row + children - 2), QColor(Qt::white));
    EXPECT_EQ(At(row + children + 2), Blue);
    Tick(1050);
    orvtest::SaveImage(Tree.grab().toImage(), QStringLiteral("GridTreeHalfCollapsed.png"));
    EXPECT_EQ(At(row + children / 2 + 2), Blue);
    Tick(1100);
    EXPECT_FALSE(Tree.InState(tsInAnimation));
    EXPECT_EQ(At(row + 2), Blue);
}

TEST_F(AnimatedToggle, ScrollingDuringTheAnimationShowsTheFinalRows)
{
    Tree.resize(240, 100);
    Tree.SetRootNodeCount(4); // room to scroll once A is open
    // The resize and the new root nodes are dealt with before the toggle, so that their pending
    // events do not mix with the animation.
    QApplication::processEvents();
    const int row = Tree.DefaultNodeHeight();
    Tree.ToggleNode(A);
    ASSERT_TRUE(Tree.InState(tsInAnimation));
    EXPECT_EQ(At(row + 2), Blue);
    // The clock still stands at 0, so the animation by itself would have uncovered nothing. Red in
    // both of the top two rows shows that scrolling gave up the intermediate picture, although the
    // state lasts until the tick at 100.
    Tree.SetOffsetY(-row); // the first child moves to the top
    EXPECT_EQ(At(2), Red);
    EXPECT_EQ(At(row + 2), Red);
    Tick(100);
    EXPECT_FALSE(Tree.InState(tsInAnimation));
}

TEST_F(AnimatedToggle, NoAnimationWithoutDurationOrInsideAnUpdate)
{
    Tree.SetAnimationDuration(0);
    // A duration of 0 also clears the option, so no separate call is needed to switch the
    // animation off.
    EXPECT_FALSE(Tree.TreeOptions().AnimationOptions() & toAnimatedToggle);
    Tree.ToggleNode(A);
    EXPECT_FALSE(Tree.InState(tsInAnimation));
    EXPECT_EQ(At(Tree.DefaultNodeHeight() + 2), Red);

    Tree.SetAnimationDuration(100);
    {
        // A is open at this point, so the toggle closes it. The state is checked after the scope
        // has ended, which also catches an animation that would start late, when the update
        // finishes.
        TGridTreeUpdateScope update(Tree);
        Tree.ToggleNode(A);
    }
    EXPECT_FALSE(Tree.InState(tsInAnimation));
    // Expanding the whole tree is not animated even with a duration set and outside an update.
    Tree.FullExpand();
    EXPECT_FALSE(Tree.InState(tsInAnimation));
}

// --- Copying properties and queries ------------------------------------------------------------------------

TEST(TreeProperties, AssignCopiesWhatTreesShare)
{
    TestTree source;
    TImageList images(12, 12);
    source.Header()->Columns().Add()->SetText(QStringLiteral("One"));
    source.Header()->Columns().Add()->SetText(QStringLiteral("Two"));
    source.SetImages(&images);
    source.SetIndent(25);
    source.SetMargin(7);
    source.SetDefaultNodeHeight(22);
    source.SetNodeAlignment(TBaseGridTree::naFromTop);
    source.SetSelectionBlendFactor(40);
    source.SetSelectionCurveRadius(3);
    source.SetCheckImageKind(ckFlat);
    source.Colors().SetTreeLineColor(0x00123456);
    source.SetNodeDataSize(24);
    source.SetRootNodeCount(4);
    // The target is still writable when Assign begins, so it receives everything and ends up
    // read-only like the source. The locked tree below has the flag beforehand and is left
    // unchanged.
    source.TreeOptions().SetMiscOptions(source.TreeOptions().MiscOptions() | toReadOnly | toCheckSupport);

    TestTree target;
    target.Assign(source);
    EXPECT_EQ(target.Header()->Columns().Count(), 2);
    EXPECT_EQ(target.Header()->Columns().Items(1).Text(), QStringLiteral("Two"));
    // The pointers are compared: both trees use the same image list, and no copy of it is made.
    EXPECT_EQ(target.Images(), &images);
    EXPECT_EQ(target.Indent(), 25);
    EXPECT_EQ(target.Margin(), 7);
    EXPECT_EQ(target.DefaultNodeHeight(), 22);
    EXPECT_EQ(target.NodeAlignment(), TBaseGridTree::naFromTop);
    EXPECT_EQ(target.SelectionBlendFactor(), 40);
    EXPECT_EQ(target.SelectionCurveRadius(), 3);
    EXPECT_EQ(target.CheckImageKind(), ckFlat);
    EXPECT_EQ(target.Colors().TreeLineColor(), TColor(0x00123456));
    EXPECT_EQ(target.NodeDataSize(), 24);
    EXPECT_EQ(target.RootNodeCount(), 4u);
    // The nodes created in the target use the copied row height: 4 * 22 = 88 pixels.
    EXPECT_EQ(target.TotalHeight(), 4u * 22u);
    EXPECT_EQ(target.TreeOptions().MiscOptions(), source.TreeOptions().MiscOptions());

    // A read-only tree takes nothing.
    TestTree locked;
    locked.TreeOptions().SetMiscOptions(locked.TreeOptions().MiscOptions() | toReadOnly);
    locked.Assign(source);
    // 18 is the indent of a fresh tree, so the source's 25 did not arrive.
    EXPECT_EQ(locked.Indent(), 18);
    EXPECT_EQ(locked.Header()->Columns().Count(), 0);
    EXPECT_EQ(locked.RootNodeCount(), 0u);
}

TEST(TreeProperties, CanFocusNeedsAnEnabledShownWindowThatTakesFocus)
{
    struct Case
    {
        const char* Name;
        bool Shown;
        bool WindowEnabled;
        Qt::FocusPolicy Policy;
        bool Want;
    };
    const Case cases[] = {
        {"shown", true, true, Qt::StrongFocus, true},
        {"hidden", false, true, Qt::StrongFocus, false},
        {"window disabled", true, false, Qt::StrongFocus, false},
        {"no focus", true, true, Qt::NoFocus, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget window;
        // The window owns the tree through setParent and deletes it at the end of each case. The
        // parent is set before the window is shown, because showing a window also shows the
        // children it already has.
        auto* tree = new TestTree;
        tree->setParent(&window);
        tree->setFocusPolicy(c.Policy);
        // Just the window is disabled. Qt passes that on to its children, so the tree must refuse
        // focus without having been disabled directly.
        window.setEnabled(c.WindowEnabled);
        if (c.Shown) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, orvtest::HangCeiling));
        }
        EXPECT_EQ(tree->CanFocus(), c.Want);
    }
}

TEST(TreeProperties, ControlsAlignmentAndBorder)
{
    TestTree tree;
    for (const TAlignment alignment : {taRightJustify, taCenter, taLeftJustify}) {
        tree.SetAlignment(alignment);
        EXPECT_EQ(tree.GetControlsAlignment(), alignment);
    }
    struct Case
    {
        int Style;
        int LineWidth;
        QSize Want;
    };
    // The result is the frame width as a negative number in both directions. Without a frame the
    // line width does not count, so the first case gives 0 despite a line width of 1.
    for (const Case c : {Case{QFrame::NoFrame, 1, QSize(0, 0)}, Case{QFrame::Box | QFrame::Plain, 1, QSize(-1, -1)},
                         Case{QFrame::Box | QFrame::Plain, 3, QSize(-3, -3)}}) {
        tree.setFrameStyle(c.Style);
        tree.setLineWidth(c.LineWidth);
        EXPECT_EQ(tree.GetBorderDimensions(), c.Want);
    }
}
