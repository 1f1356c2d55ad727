// The owner-drawn tree: the owner paints each node, gives its width and its
// cells' margin, and draws and measures its hints; shown in a window.
#include "components/GridTrees/GridDrawTree.h"
#include "components/GridTrees/GridHintWindow.h"
#include "common/TestSupport.h"
#include "platform/Colors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <map>

namespace {

// Shows a tree of three nodes in a window and checks the owner's painting and measuring by reading
// pixels and rectangles back. The constructor adds the nodes and a paint handler, ShowActive
// brings the window on screen, and painting then fills Painted with one rectangle per painted
// node. Shown depends on that map, so it can answer for a node after the tree has painted it. The
// tests put their own handlers for width, margin and hints on top of this shared window.
struct DrawWindow : QWidget
{
    TGridDrawTree* Tree;
    std::vector<PGridNode> Rows;
    std::map<PGridNode, QColor> Colours;
    // Where each node's content was painted, in the tree's coordinates.
    std::map<PGridNode, QRect> Painted;

    DrawWindow()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        Tree = new TGridDrawTree;
        Tree->setFrameShape(QFrame::NoFrame);
        layout->addWidget(Tree);
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (const QColor& colour : colours) {
            PGridNode node = Tree->AddChild(nullptr);
            Rows.push_back(node);
            Colours[node] = colour;
        }
        // Each node a bar of its colour, as wide as the owner says the node is.
        Tree->OnDrawNode = [this](TBaseGridTree*, const auto& info) {
            QRect bar = info.ContentRect;
            // The bar is 40 pixels wide whatever the content's width, so its centre, where Shown
            // takes its sample, lies 19 pixels right of the content's left edge.
            bar.setWidth(40);
            // Stored by node, so a repaint overwrites the entry and the map's size counts distinct
            // nodes rather than paint calls.
            Painted[info.Node] = bar;
            info.Canvas->Brush().Color = QColorToColor(Colours[info.Node]);
            info.Canvas->FillRect(bar);
        };
    }

    bool ShowActive()
    {
        resize(300, 150);
        show();
        if (!QTest::qWaitForWindowExposed(this))
            return false;
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
};

// The colour in the middle of what the owner painted for a node, as the window shows it.
QColor Shown(DrawWindow& window, PGridNode node)
{
    // The grab renders the viewport, which runs OnDrawNode and refreshes Painted, so it has to
    // come before the lookup below. For a node that was not painted, at() throws.
    const QImage image = window.Tree->viewport()->grab().toImage();
    const QRect row = window.Tree->GetDisplayRect(node, NoColumn, false);
    // The column of the pixel comes from the painted bar but its row comes from the tree's own
    // rectangle, so the colour matches when the tree puts the drawing in that node's row.
    return image.pixelColor(window.Painted.at(node).center().x(), row.center().y());
}

} // namespace

TEST(DrawTree, TheOwnerPaintsEachNode)
{
    DrawWindow window;
    ASSERT_TRUE(window.ShowActive());
    orvtest::SaveImage(window.Tree->viewport()->grab().toImage(), QStringLiteral("draw-tree.png"));
    ASSERT_EQ(window.Painted.size(), 3u);
    EXPECT_EQ(Shown(window, window.Rows[0]), QColor(Qt::red));
    EXPECT_EQ(Shown(window, window.Rows[1]), QColor(Qt::green));
    EXPECT_EQ(Shown(window, window.Rows[2]), QColor(Qt::blue));
}

TEST(DrawTree, NodeWidthStartsAtTwiceTheTextMarginAndTheOwnerChangesIt)
{
    DrawWindow window;
    window.Tree->Header()->Columns().Add()->SetWidth(200);
    std::vector<int> offered;
    int wide = 30;
    window.Tree->OnGetNodeWidth = [&](TBaseGridTree*, TCanvas& canvas, PGridNode node, TColumnIndex, int& width) {
        // The incoming width is recorded before it is overwritten, because it is the tree's
        // starting value that the loop below checks.
        offered.push_back(width);
        EXPECT_EQ(canvas.Font().Handle().family(), window.Tree->font().family()) << "the tree's canvas";
        width = node == window.Rows[1] ? wide : 30;
    };
    // All three nodes answer 30 here. The handler holds wide by reference, so raising it to 90
    // makes the second node the widest in the next measurement. Whatever else the tree adds is the
    // same both times, which leaves 90 - 30 = 60 as the difference.
    const int even = window.Tree->GetMaxColumnWidth(0);
    wide = 90;
    const int widest = window.Tree->GetMaxColumnWidth(0);
    // With no recorded width the loop below would pass without checking anything.
    ASSERT_FALSE(offered.empty());
    for (const int width : offered)
        EXPECT_EQ(width, 2 * window.Tree->TextMargin());
    EXPECT_EQ(widest - even, 60);
}

TEST(DrawTree, TheOwnersMarginMovesTheCellContent)
{
    DrawWindow window;
    window.Tree->Header()->Columns().Add()->SetWidth(200);
    window.Tree->Header()->SetOptions(window.Tree->Header()->Options() | hoVisible);
    ASSERT_TRUE(window.ShowActive());
    PGridNode node = window.Rows[0];
    // Measured before the margin handler is installed, so this is the unshifted position that the
    // last line compares with.
    const int left = window.Tree->GetDisplayRect(node, 0, true, false, true).left();
    window.Tree->OnGetCellContentMargin = [&](TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex,
                                              TBaseGridTree::TVTCellContentMarginType type, QPoint& margin) {
        EXPECT_EQ(margin, QPoint(0, 0)) << "starts at none";
        // The margin is given for the types that include the top left corner, and its x of 25
        // moves the content's left edge by the same 25 pixels.
        if (type != TBaseGridTree::ccmtBottomRightOnly)
            margin = QPoint(25, 0);
    };
    EXPECT_EQ(window.Tree->GetDisplayRect(node, 0, true, false, true).left(), left + 25);
}

TEST(DrawTree, TheOwnerMeasuresAndDrawsTheHint)
{
    DrawWindow window;
    window.Tree->SetHintMode(TBaseGridTree::hmHint);
    window.Tree->SetHintAnimation(TBaseGridTree::hatNone);
    window.Tree->SetShowHint(true);
    PGridNode asked = nullptr;
    window.Tree->OnGetHintSize = [&](TBaseGridTree*, PGridNode node, TColumnIndex, QRect& r) {
        asked = node;
        r = QRect(0, 0, 60, 24);
    };
    window.Tree->OnDrawHint = [&](TBaseGridTree*, TCanvas& canvas, PGridNode node, const QRect& r, TColumnIndex) {
        canvas.Brush().Color = QColorToColor(window.Colours[node]);
        canvas.FillRect(r.adjusted(2, 2, -2, -2));
    };
    ASSERT_TRUE(window.ShowActive());
    const QPoint point = window.Tree->GetDisplayRect(window.Rows[2], NoColumn, false).center();
    QTest::mouseMove(window.Tree->viewport(), point);
    // The tooltip event is sent by hand, so the test does not wait for the platform's hover delay.
    QHelpEvent help(QEvent::ToolTip, point, window.Tree->viewport()->mapToGlobal(point));
    QApplication::sendEvent(window.Tree->viewport(), &help);
    EXPECT_EQ(asked, window.Rows[2]);
    TGridTreeHintWindow* hint = TGridTreeHintWindow::Existing();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->size(), QSize(60, 24));
    const QImage picture = hint->DrawBuffer();
    orvtest::SaveImage(picture, QStringLiteral("draw-tree-hint.png"));
    // The point is the middle of the 60 by 24 hint, well inside the fill that OnDrawHint insets by
    // 2 on each side. Blue is the third node's colour, so the handler was given the right node.
    EXPECT_EQ(picture.pixelColor(30, 12), QColor(Qt::blue));
    hint->CancelHint();
}

// Without a size from the owner a node shows no hint, not even the
// control's own hint text.
TEST(DrawTree, ANodeWhoseOwnerGivesNoHintSizeShowsNoHint)
{
    DrawWindow window;
    window.Tree->SetHintMode(TBaseGridTree::hmHint);
    window.Tree->SetHintAnimation(TBaseGridTree::hatNone);
    window.Tree->SetShowHint(true);
    window.Tree->setToolTip(QStringLiteral("The tree's own hint"));
    bool asked = false;
    window.Tree->OnGetHintSize = [&](TBaseGridTree*, PGridNode, TColumnIndex, QRect& r) {
        asked = true;
        r = QRect();
    };
    window.Tree->OnDrawHint = [](TBaseGridTree*, TCanvas&, PGridNode, const QRect&, TColumnIndex) {};
    ASSERT_TRUE(window.ShowActive());
    // The hint window is reached through a static call and can remain from an earlier test. One
    // still showing would spoil the visibility check at the end.
    if (TGridTreeHintWindow* earlier = TGridTreeHintWindow::Existing())
        earlier->CancelHint();
    const QPoint point = window.Tree->GetDisplayRect(window.Rows[1], NoColumn, false).center();
    QTest::mouseMove(window.Tree->viewport(), point);
    QHelpEvent help(QEvent::ToolTip, point, window.Tree->viewport()->mapToGlobal(point));
    QApplication::sendEvent(window.Tree->viewport(), &help);
    // Shows that the request reached the owner, so the absence of a hint below follows from the
    // empty rectangle and not from a lost event.
    EXPECT_TRUE(asked);
    const TGridTreeHintWindow* hint = TGridTreeHintWindow::Existing();
    EXPECT_TRUE(!hint || !hint->isVisible());
    // Qt shows a widget's tooltip text by default on this event, so the text set above would
    // appear here if the tree passed the event on.
    EXPECT_FALSE(QToolTip::isVisible());
}
