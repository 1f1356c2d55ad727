// Drag and drop between and within trees, driven through Qt's drag events
// by an injected drag runner (the offscreen platform runs no real drag),
// and the drag image's picture.
#include "ClipboardTestSupport.h"
#include "DragTestSupport.h"
#include "TreeTestSupport.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

#include <gtest/gtest.h>

using namespace orvtest;

namespace {

// Fixture with two trees that are never shown. The drag events are sent straight to a viewport
// from inside DoDragging, with no event loop or mouse, so whatever the handlers recorded can be
// checked as soon as DoDragging returns.
class DragDrop : public ::testing::Test
{
protected:
    CaptionTree Source;
    CaptionTree Target;
    // What the target's events saw.
    int OverEffect = -1;
    // Stays -1 until an OnDragDrop handler runs, which is how the cancelled drag proves that no
    // drop arrived.
    int DropEffect = -1;
    TDropMode DropMode = dmNowhere;
    TBaseGridTree* DropSource = nullptr;

    // Also called from a test body to rebuild the trees. It only appends nodes, so the caller has
    // to clear both trees first; the handlers are simply assigned again.
    void SetUp() override
    {
        for (CaptionTree* tree : {&Source, &Target}) {
            tree->TreeOptions().SetSelectionOptions(toMultiSelect);
            tree->resize(300, 200);
        }
        Source.Add(nullptr, QStringLiteral("a"));
        PGridNode b = Source.Add(nullptr, QStringLiteral("b"));
        Source.Add(b, QStringLiteral("b1"));
        Source.Add(nullptr, QStringLiteral("c"));
        PGridNode t = Target.Add(nullptr, QStringLiteral("t"));
        Target.Add(t, QStringLiteral("t1"));
        Target.Add(nullptr, QStringLiteral("u"));
        // Both trees get the handlers, because a drag may also end in the tree it started from.
        for (CaptionTree* tree : {&Source, &Target}) {
            tree->OnDragOver = [this](TBaseGridTree*, TBaseGridTree*, Qt::KeyboardModifiers, TBaseGridTree::TDragState,
                                      QPoint, TDropMode, int& effect, bool& accept) {
                OverEffect = effect;
                // Any position will do as a target. A refused enter event would make the runner
                // give up before it sends a drop.
                accept = true;
            };
            // `tree` is captured by value, so each handler inserts into the tree that received the
            // drop. The insertion has to happen in here: InsertDropped reads DropTargetNode(),
            // which is null again once the drag is over.
            tree->OnDragDrop = [this, tree](TBaseGridTree*, TBaseGridTree* source, const QMimeData* data,
                                            const QStringList&, Qt::KeyboardModifiers, QPoint, int& effect,
                                            TDropMode mode) {
                DropEffect = effect;
                DropMode = mode;
                DropSource = source;
                InsertDropped(*tree, source, data, effect, mode);
            };
        }
    }

    // A runner that enters `tree` at `pt`, moves there and drops (or leaves).
    static TBaseGridTree::TDragRunner Runner(TBaseGridTree& tree, QPoint pt, Qt::KeyboardModifiers keys,
                                             bool cancel = false)
    {
        // The tree is held by reference and must outlive the runner. The point, in viewport
        // coordinates, and the keys are copied, so a new position or other keys need a new runner.
        return [&tree, pt, keys, cancel](QDrag& drag, Qt::DropActions allowed) {
            QWidget* viewport = tree.viewport();
            QDragEnterEvent enter(pt, allowed, drag.mimeData(), Qt::LeftButton, keys);
            QApplication::sendEvent(viewport, &enter);
            if (!enter.isAccepted())
                return Qt::IgnoreAction;
            // The answer to the move is not looked at: unlike TTestDragManager, this runner goes
            // on to drop once the enter was accepted.
            QDragMoveEvent move(pt, allowed, drag.mimeData(), Qt::LeftButton, keys);
            QApplication::sendEvent(viewport, &move);
            // Leaving takes the place of the drop, so OnDragDrop does not run and the source is
            // told that nothing was done.
            if (cancel) {
                QDragLeaveEvent leave;
                QApplication::sendEvent(viewport, &leave);
                return Qt::IgnoreAction;
            }
            QDropEvent drop(QPointF(pt), allowed, drag.mimeData(), Qt::LeftButton, keys);
            QApplication::sendEvent(viewport, &drop);
            // Plays the part of the result of QDrag::exec: the action the target settled on, or
            // IgnoreAction if it refused the drop.
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        };
    }
};

} // namespace

// Drags a and b together onto t. A drop on the node itself makes InsertDropped append children, so
// t(t1) becomes t(t1,a,b(b1)), with b bringing its child along. A link inserts nothing and leaves
// both outlines as they were.
TEST_F(DragDrop, KeysChooseMoveCopyOrLinkBetweenTrees)
{
    struct Case
    {
        const char* name;
        Qt::KeyboardModifiers keys;
        int effect;
        // The expected outlines, as Outline() writes them: siblings separated by commas, children
        // in brackets after their parent.
        const char* source;
        const char* target;
    };
    const Case cases[] = {
        {"Shift moves", Qt::ShiftModifier, TBaseGridTree::DROPEFFECT_MOVE, "c", "t(t1,a,b(b1)),u"},
        {"Ctrl copies", Qt::ControlModifier, TBaseGridTree::DROPEFFECT_COPY, "a,b(b1),c", "t(t1,a,b(b1)),u"},
        {"Ctrl+Shift links", Qt::ControlModifier | Qt::ShiftModifier, TBaseGridTree::DROPEFFECT_LINK, "a,b(b1),c",
         "t(t1),u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees as SetUp builds them.
        Source.Clear();
        Target.Clear();
        // Without the two Clear calls the second round would start from a,b(b1),c,a,b(b1),c.
        // DropEffect keeps the value of the round before, but the rows expect different effects,
        // so a drop that never came would still be noticed.
        SetUp();
        // Link has to be among the allowed operations, since Ctrl+Shift falls back to a copy when
        // the source does not offer it.
        Source.SetDragOperations(TBaseGridTree::doCopy | TBaseGridTree::doMove | TBaseGridTree::doLink);
        // Set for every row, not just the move: the copy and link rows show that the source keeps
        // a and b even with this option on.
        Source.TreeOptions().SetAutoOptions(Source.TreeOptions().AutoOptions() | toAutoDeleteMovedNodes);
        Source.SetSelected(TopNode(Source, 0), true);
        Source.SetSelected(TopNode(Source, 1), true);
        // Built anew in each round, as the keys differ and the label's position comes from a node
        // that was just created.
        Source.SetDragRunner(Runner(Target, LabelCentre(Target, TopNode(Target, 0)), c.keys));
        Source.DoDragging(LabelCentre(Source, TopNode(Source, 0)));
        EXPECT_EQ(DropEffect, c.effect);
        // The pointer is at the centre of the label, which counts as on the node rather than above
        // or below it.
        EXPECT_EQ(DropMode, dmOnNode);
        EXPECT_EQ(DropSource, &Source);
        EXPECT_EQ(Source.Outline(), c.source);
        EXPECT_EQ(Target.Outline(), c.target);
        EXPECT_EQ(CheckTreeInvariants(Source), "");
        EXPECT_EQ(CheckTreeInvariants(Target), "");
        EXPECT_FALSE(Source.InState(tsOLEDragging));
        EXPECT_EQ(Target.DropTargetNode(), nullptr);
    }
}

// Moves a onto c in the same tree with automatic deletion on. The moved node must not be deleted
// as a leftover of the move: a,b(b1),c has to become b(b1),c(a), not b(b1),c.
TEST_F(DragDrop, MoveWithinTheTreeSurvivesAutoDelete)
{
    Source.TreeOptions().SetAutoOptions(Source.TreeOptions().AutoOptions() | toAutoDeleteMovedNodes);
    Source.SetSelected(TopNode(Source, 0), true);
    Source.SetDragRunner(Runner(Source, LabelCentre(Source, TopNode(Source, 2)), Qt::ShiftModifier));
    Source.DoDragging(LabelCentre(Source, TopNode(Source, 0)));
    EXPECT_EQ(DropEffect, TBaseGridTree::DROPEFFECT_MOVE);
    EXPECT_EQ(Source.Outline(), "b(b1),c(a)");
    EXPECT_EQ(CheckTreeInvariants(Source), "");
}

TEST_F(DragDrop, CancelledDragChangesNothing)
{
    Source.SetSelected(TopNode(Source, 0), true);
    // Shift and a valid target make this a move that would succeed; only the final `true` turns
    // the drop into a leave. Had it gone through, the target would read t(t1),u(a).
    Source.SetDragRunner(Runner(Target, LabelCentre(Target, TopNode(Target, 1)), Qt::ShiftModifier, true));
    Source.DoDragging(LabelCentre(Source, TopNode(Source, 0)));
    EXPECT_EQ(DropEffect, -1);
    EXPECT_EQ(Source.Outline(), "a,b(b1),c");
    EXPECT_EQ(Target.Outline(), "t(t1),u");
    EXPECT_EQ(Target.DropTargetNode(), nullptr);
    EXPECT_FALSE(Source.InState(tsOLEDragging));
    EXPECT_TRUE(Source.DragSelection().empty());
}

// Calls the target's drag methods directly and runs the expansion by hand, so the test never waits
// for the delay.
TEST_F(DragDrop, CollapsedTargetExpandsWhenTheTimerFires)
{
    Target.TreeOptions().SetAutoOptions(Target.TreeOptions().AutoOptions() | toAutoDropExpand);
    Target.SetAutoExpandDelay(700);
    PGridNode t = TopNode(Target, 0);
    ASSERT_FALSE(Target.Expanded(t));
    const QPoint onT = LabelCentre(Target, t);
    const QPoint onU = LabelCentre(Target, TopNode(Target, 1));
    Target.DragEnter(nullptr, Qt::NoModifier, onT, TBaseGridTree::DROPEFFECT_COPY);
    Target.DragOver(nullptr, Qt::NoModifier, TBaseGridTree::dsDragMove, onT, TBaseGridTree::DROPEFFECT_COPY);
    Target.DragOver(nullptr, Qt::NoModifier, TBaseGridTree::dsDragMove, onU, TBaseGridTree::DROPEFFECT_COPY);
    // Moving to a node without children stopped the timer.
    EXPECT_FALSE(Target.DragExpandPending());
    // Coming back to t has to start the timer again after u stopped it. The node stays collapsed
    // until the timer's work is done.
    Target.DragOver(nullptr, Qt::NoModifier, TBaseGridTree::dsDragMove, onT, TBaseGridTree::DROPEFFECT_COPY);
    ASSERT_TRUE(Target.DragExpandPending());
    EXPECT_FALSE(Target.Expanded(t));
    Target.DoDragExpand();
    EXPECT_TRUE(Target.Expanded(t));
    EXPECT_FALSE(Target.DragExpandPending());
    Target.DragLeave();
    EXPECT_EQ(Target.DropTargetNode(), nullptr);
    EXPECT_EQ(CheckTreeInvariants(Target), "");
}

TEST_F(DragDrop, DragCarriesATranslucentPictureOfTheSelection)
{
    Source.SetSelected(TopNode(Source, 0), true);
    QImage pixmap;
    // This runner sends no events, so no tree sees the drag. It only copies the picture while the
    // QDrag is at hand, and reports that nothing was done.
    Source.SetDragRunner([&](QDrag& drag, Qt::DropActions) {
        pixmap = drag.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        return Qt::IgnoreAction;
    });
    Source.DoDragging(LabelCentre(Source, TopNode(Source, 0)));
    // Has to hold before the pixels are read: (349, 199) is the last pixel of a 350 by 200
    // picture. Alpha 128 in both corners is about half of 255.
    ASSERT_EQ(pixmap.size(), QSize(350, 200));
    EXPECT_EQ(qAlpha(pixmap.pixel(0, 0)), 128);
    EXPECT_EQ(qAlpha(pixmap.pixel(349, 199)), 128);
    pixmap.save(QStringLiteral("/tmp/gtc/drag.png"));
}

TEST(DragImage, FadeColourKeyAndMoveRestriction)
{
    EXPECT_EQ(TGridDragImage::FadeAlpha(50, 50, 100, 100), 255);
    EXPECT_EQ(TGridDragImage::FadeAlpha(100, 50, 100, 100), 5); // M / 2 from the centre
    QImage picture(100, 100, QImage::Format_RGB32);
    // RGB32 carries no transparency, so the alpha values checked below come from the drag image's
    // own work.
    picture.fill(QColor(10, 20, 30));
    picture.setPixel(50, 50, qRgb(255, 0, 255));
    TGridDragImage image;
    image.Fade = true;
    image.ColorKey = RGBToColor(255, 0, 255);
    image.PrepareDrag(picture, QPoint(10, 10), QPoint(0, 0));
    EXPECT_EQ(qAlpha(image.Image().pixel(50, 50)), 0);
    // The neighbour of the keyed pixel: still close to the centre, but not cut out by the colour
    // key.
    EXPECT_EQ(qAlpha(image.Image().pixel(49, 50)), 117); // fade 235 scaled by the transparency
    EXPECT_FALSE(image.Visible());
    image.ShowDragImage();
    EXPECT_TRUE(image.Visible());
    image.MoveRestriction = TDragMoveRestriction::mrVerticalOnly;
    // The drag began at (10, 10) with the picture at (0, 0). Going to (40, 10) is purely sideways,
    // so nothing moves; going to (40, 30) keeps only the 30 - 10 = 20 pixels down and puts the
    // picture at (0, 20).
    EXPECT_FALSE(image.DragTo(QPoint(40, 10)));
    EXPECT_EQ(image.ImagePosition(), QPoint(0, 0));
    EXPECT_TRUE(image.DragTo(QPoint(40, 30)));
    EXPECT_EQ(image.ImagePosition(), QPoint(0, 20));
    image.EndDrag();
    EXPECT_FALSE(image.Visible());
    EXPECT_TRUE(image.GetDragImageRect().isEmpty());
}

namespace {

// A caption tree whose scroll timer the test fires itself.
class ScrollingTarget : public CaptionTree
{
public:
    // Calls the handler whether or not the timer is running, so the tests check TimerActive
    // separately.
    void FireScrollTimer() { HandleInputTimer(ScrollTimer); }
};

} // namespace

TEST(DragDropScrolling, DraggingNearAnEdgeScrollsWhenTheScrollTimerFires)
{
    ScrollingTarget tree;
    tree.resize(200, 120);
    tree.show();
    // Delivers what show() posted before the viewport's size is read.
    QApplication::sendPostedEvents();
    tree.TreeOptions().SetAutoOptions(tree.TreeOptions().AutoOptions() | toAutoScroll);
    // Far more rows than 120 pixels can hold, so there is something to scroll to.
    for (int i = 0; i < 40; ++i)
        tree.Add(nullptr, QStringLiteral("n%1").arg(i));
    tree.OnDragOver = [](TBaseGridTree*, TBaseGridTree*, Qt::KeyboardModifiers, TBaseGridTree::TDragState, QPoint,
                         TDropMode, int&, bool& accept) { accept = true; };
    QMimeData data;
    data.setText(QStringLiteral("x"));
    const int height = tree.viewport()->height();
    // Keeps the two points used below, each 2 pixels from its edge, well apart.
    ASSERT_GT(height, 60);
    const QPoint nearBottom(20, height - 2);
    QDragEnterEvent enter(nearBottom, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    QDragMoveEvent move(nearBottom, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &move);
    ASSERT_NE(tree.DropTargetNode(), nullptr);
    ASSERT_TRUE(tree.TimerActive(TBaseGridTree::ScrollTimer));
    // Entering and moving only start the timer; the scrolling itself happens when it fires.
    // Offsets start at 0 and become more negative the further down the view goes.
    EXPECT_EQ(tree.OffsetY(), 0);
    tree.FireScrollTimer();
    const int afterFirst = tree.OffsetY();
    EXPECT_LT(afterFirst, 0);
    tree.FireScrollTimer();
    EXPECT_LT(tree.OffsetY(), afterFirst);

    // Back near the top edge it scrolls the other way.
    const QPoint nearTop(20, 2);
    QDragMoveEvent up(nearTop, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &up);
    // Read after the move event, so that the difference is due to the timer alone.
    const int beforeUp = tree.OffsetY();
    tree.FireScrollTimer();
    EXPECT_GT(tree.OffsetY(), beforeUp);

    // Leaving ends the scrolling.
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree.viewport(), &leave);
    EXPECT_FALSE(tree.TimerActive(TBaseGridTree::ScrollTimer));
    EXPECT_EQ(CheckTreeInvariants(tree), "");
}

TEST(DragDropScrolling, ADragRestingAwayFromEveryNodeStillScrolls)
{
    ScrollingTarget tree;
    tree.resize(200, 120);
    // Much wider than the 200 pixel tree, which leaves room to scroll sideways, while the three
    // rows leave none of their own to scroll down to.
    tree.Header()->Columns().Add()->SetWidth(600);
    tree.show();
    QApplication::sendPostedEvents();
    tree.TreeOptions().SetAutoOptions(tree.TreeOptions().AutoOptions() | toAutoScroll);
    for (int i = 0; i < 3; ++i)
        tree.Add(nullptr, QStringLiteral("n%1").arg(i));
    tree.OnDragOver = [](TBaseGridTree*, TBaseGridTree*, Qt::KeyboardModifiers, TBaseGridTree::TDragState, QPoint,
                         TDropMode, int&, bool& accept) { accept = true; };
    QMimeData data;
    data.setText(QStringLiteral("x"));
    // Near the right edge, below the last row: the content goes on to the right.
    const QPoint besideTheRows(tree.viewport()->width() - 3, tree.viewport()->height() - 4);
    // Makes sure the point lies below all three rows; the factor has to match the number of nodes
    // added above.
    ASSERT_GT(besideTheRows.y(), 3 * int(tree.DefaultNodeHeight()));
    QDragEnterEvent enter(besideTheRows, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    QDragMoveEvent move(besideTheRows, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &move);
    // No node is under the pointer, yet the timer must run: scrolling depends on the nearness of
    // the edge, not on a drop target.
    EXPECT_EQ(tree.DropTargetNode(), nullptr);
    ASSERT_TRUE(tree.TimerActive(TBaseGridTree::ScrollTimer));
    tree.FireScrollTimer();
    EXPECT_LT(tree.OffsetX(), 0);
    // A drop ends the scrolling.
    QDropEvent drop(QPointF(besideTheRows), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &drop);
    EXPECT_FALSE(tree.TimerActive(TBaseGridTree::ScrollTimer));
}

// Checks the viewport rather than the tree, because the viewport is the widget that receives the
// drag events. Clearing and setting the single flag leaves the other options alone, and the change
// must take effect at once in both directions.
TEST(DragDropTarget, ViewportAcceptsDropsByDefaultAndFollowsTheOption)
{
    CaptionTree tree;
    ASSERT_TRUE(tree.TreeOptions().MiscOptions() & toAcceptOLEDrop);
    EXPECT_TRUE(tree.viewport()->acceptDrops());
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() & ~toAcceptOLEDrop);
    EXPECT_FALSE(tree.viewport()->acceptDrops());
    tree.TreeOptions().SetMiscOptions(tree.TreeOptions().MiscOptions() | toAcceptOLEDrop);
    EXPECT_TRUE(tree.viewport()->acceptDrops());
}
