// The splitter whose owner snaps or refuses each drag step, and the pair of
// arrow buttons, both used with the mouse.
#include "common/HangCeiling.h"
#include "components/Splitter.h"
#include "components/UpDown.h"

#include "common/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives both controls with simulated mouse input and checks what their owners are told. A
// splitter drag starts at the handle's centre and moves in several steps; each step may pass
// through OnCanResize, which can change or refuse the size, and OnMoved follows when a pane really
// changes. The up-down test clicks the two buttons and records the direction each one reports.
void DragHandle(QSplitterHandle* handle, int dy)
{
    orvtest::DragWithMouse(handle, handle->rect().center(), QPoint(0, dy));
}

struct TSplitterWindow
{
    // Owns both panes as well: addWidget makes the splitter their parent, so the raw pointers
    // below are valid as long as it lives.
    std::unique_ptr<TSplitter> Splitter = std::make_unique<TSplitter>(Qt::Vertical);
    QWidget* Top = new QWidget;
    QWidget* Bottom = new QWidget;
    TSplitterWindow()
    {
        Splitter->setChildrenCollapsible(false);
        Splitter->setHandleWidth(10);
        Splitter->addWidget(Top);
        Splitter->addWidget(Bottom);
        Splitter->resize(200, 400);
        // The sizes fill the height exactly, 100 + 290 + 10 for the handle = 400, so the splitter
        // has nothing to redistribute and the top pane starts at 100.
        Splitter->setSizes({100, 290});
        Splitter->show();
        static_cast<void>(QTest::qWaitForWindowExposed(Splitter.get()));
    }
};

} // namespace

TEST(SplitterTest, TheOwnerSnapsEachDragStepAndIsToldOfEveryChange)
{
    TSplitterWindow w;
    std::vector<int> asked;
    int moved = 0;
    // Sizes snap to multiples of 25.
    w.Splitter->OnCanResize = [&](TSplitter* sender, int& newSize, bool& accept) {
        EXPECT_EQ(sender, w.Splitter.get());
        asked.push_back(newSize);
        // Integer division rounds down to the step: 160 becomes 150, 113 becomes 100 and 112
        // becomes 100.
        newSize = newSize / 25 * 25;
        accept = true;
    };
    w.Splitter->OnMoved = [&](TSplitter*) { ++moved; };
    struct Case
    {
        int dy;
        int height; // of the top pane afterwards
    };
    const Case cases[] = {{+60, 150}, {-37, 100}, {+12, 100}};
    for (const Case& c : cases) {
        asked.clear();
        const int movedBefore = moved;
        const int before = w.Top->height();
        DragHandle(w.Splitter->handle(1), c.dy);
        EXPECT_EQ(w.Top->height(), c.height) << c.dy;
        ASSERT_FALSE(asked.empty()) << c.dy;
        // The last step asked for the pane's old height plus the whole drag.
        EXPECT_EQ(asked.back(), before + c.dy) << c.dy;
        // The cases build on each other, so the third drag starts at 100 and every size it asks
        // for snaps back to 100. OnMoved must then stay silent although the owner accepted.
        EXPECT_EQ(moved > movedBefore, c.height != before) << c.dy;
    }
}

TEST(SplitterTest, ARefusedStepLeavesThePanesAndTellsNobody)
{
    TSplitterWindow w;
    int moved = 0;
    w.Splitter->OnCanResize = [](TSplitter*, int&, bool& accept) { accept = false; };
    w.Splitter->OnMoved = [&](TSplitter*) { ++moved; };
    DragHandle(w.Splitter->handle(1), 80);
    EXPECT_EQ(w.Top->height(), 100);
    EXPECT_EQ(moved, 0);
    // Without an owner the handle drags as any splitter's does.
    w.Splitter->OnCanResize = nullptr;
    DragHandle(w.Splitter->handle(1), 80);
    // The refused drag left the pane at 100, so the full 80 pixels are added to that.
    EXPECT_EQ(w.Top->height(), 180);
    // Each of the drag's steps moved it.
    EXPECT_EQ(moved, 4);
}

TEST(UpDownTest, TheRightArrowStepsUpAndTheLeftOneDown)
{
    TUpDown upDown(Qt::Horizontal);
    upDown.show();
    // Clicks and button positions mean something only once the window is shown and laid out, so a
    // failure here ends the test.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&upDown, orvtest::HangCeiling));
    std::vector<int> steps;
    upDown.OnChangingEx = [&](TUpDown* sender, int direction) {
        EXPECT_EQ(sender, &upDown);
        steps.push_back(direction);
    };
    ASSERT_LT(upDown.DownButton()->x(), upDown.UpButton()->x()) << "down on the left";
    QTest::mouseClick(upDown.UpButton(), Qt::LeftButton);
    QTest::mouseClick(upDown.DownButton(), Qt::LeftButton);
    QTest::mouseClick(upDown.DownButton(), Qt::LeftButton);
    EXPECT_EQ(steps, (std::vector<int>{+1, -1, -1}));
    EXPECT_EQ(upDown.UpButton()->arrowType(), Qt::RightArrow);
    EXPECT_EQ(upDown.DownButton()->arrowType(), Qt::LeftArrow);
}
