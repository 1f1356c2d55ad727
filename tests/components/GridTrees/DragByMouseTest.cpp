// Dragging nodes with the mouse within a tree and from one tree to another,
// as a person does it: the button goes down on a node, the mouse moves past
// the drag distance, and the button goes up over the target. The offscreen
// platform has no drag manager, so TTestDragManager turns the mouse events
// into the drag events the desktop would send.
#include "ClipboardTestSupport.h"
#include "DragTestSupport.h"
#include "TreeTestSupport.h"
#include "common/HangCeiling.h"

#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvtest;

namespace {

class DragByMouse : public ::testing::Test
{
protected:
    QWidget Window;
    CaptionTree* Source = nullptr;
    CaptionTree* Target = nullptr;
    TTestDragManager Manager;
    // What the trees' events saw.
    int DropEffect = -1;
    CaptionTree* DroppedOn = nullptr;
    int StartDrags = 0;
    int EndDrags = 0;

    void SetUp() override
    {
        auto* layout = new QHBoxLayout(&Window);
        Source = new CaptionTree;
        Target = new CaptionTree;
        layout->addWidget(Source);
        layout->addWidget(Target);
        Window.resize(500, 200);
        for (CaptionTree* tree : {Source, Target}) {
            tree->TreeOptions().SetSelectionOptions(toMultiSelect);
            tree->OnDragOver = [](TBaseGridTree*, TBaseGridTree*, Qt::KeyboardModifiers, TBaseGridTree::TDragState,
                                  QPoint, TDropMode, int&, bool& accept) { accept = true; };
            tree->OnDragDrop = [this, tree](TBaseGridTree*, TBaseGridTree* source, const QMimeData* data,
                                            const QStringList&, Qt::KeyboardModifiers, QPoint, int& effect,
                                            TDropMode mode) {
                DropEffect = effect;
                DroppedOn = tree;
                InsertDropped(*tree, source, data, effect, mode);
            };
        }
        Refill();
        Source->SetDragRunner(Manager.Runner());
        Source->SetDragMode(TBaseGridTree::dmAutomatic);
        Source->OnStartDrag = [this](TBaseGridTree*) { ++StartDrags; };
        Source->OnEndDrag = [this](TBaseGridTree*, QObject*, QPoint) { ++EndDrags; };
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window, orvtest::HangCeiling));
    }

    // Both trees as they start: a, b(b1), c and t(t1), u.
    void Refill()
    {
        Source->Clear();
        Target->Clear();
        Source->Add(nullptr, QStringLiteral("a"));
        PGridNode b = Source->Add(nullptr, QStringLiteral("b"));
        Source->Add(b, QStringLiteral("b1"));
        Source->Add(nullptr, QStringLiteral("c"));
        PGridNode t = Target->Add(nullptr, QStringLiteral("t"));
        Target->Add(t, QStringLiteral("t1"));
        Target->Add(nullptr, QStringLiteral("u"));
    }

    // The button goes down on `from` in the source and the mouse moves
    // `distance` pixels down; should a drag run, the mouse then goes to `to`
    // in `over` and the button comes up there with `keys` held. Without a
    // drag the release reaches the tree under it as any release does.
    void Drag(QPoint from, int distance, TBaseGridTree& over, QPoint to, Qt::KeyboardModifiers keys)
    {
        QTimer::singleShot(0, &Window, [&over, to, keys] {
            QTest::mouseMove(over.viewport(), to);
            QTest::mouseRelease(over.viewport(), Qt::LeftButton, keys, to);
        });
        QTest::mousePress(Source->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(Source->viewport(), from + QPoint(0, distance));
        // Without a drag nothing has run the steps after the press yet.
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(DragByMouse, TheWholeSelectionTravelsToTheOtherTree)
{
    struct Case
    {
        const char* Name;
        Qt::KeyboardModifiers Keys;
        int Effect;
        const char* Source;
        const char* Target;
    };
    const Case cases[] = {
        {"without keys a drop from elsewhere copies", Qt::NoModifier, TBaseGridTree::DROPEFFECT_COPY, "a,b(b1),c",
         "t(t1,a,b(b1)),u"},
        {"Shift moves", Qt::ShiftModifier, TBaseGridTree::DROPEFFECT_MOVE, "c", "t(t1,a,b(b1)),u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Refill();
        DropEffect = -1;
        StartDrags = EndDrags = Manager.DragsRun = 0;
        Source->TreeOptions().SetAutoOptions(Source->TreeOptions().AutoOptions() | toAutoDeleteMovedNodes);
        Source->SetSelected(TopNode(*Source, 0), true);
        Source->SetSelected(TopNode(*Source, 1), true);
        Drag(LabelCentre(*Source, TopNode(*Source, 0)), QApplication::startDragDistance(), *Target,
             LabelCentre(*Target, TopNode(*Target, 0)), c.Keys);
        EXPECT_EQ(Manager.DragsRun, 1);
        EXPECT_EQ(StartDrags, 1);
        EXPECT_EQ(EndDrags, 1);
        EXPECT_EQ(DroppedOn, Target);
        EXPECT_EQ(DropEffect, c.Effect);
        EXPECT_EQ(Source->Outline(), c.Source);
        EXPECT_EQ(Target->Outline(), c.Target);
        // The drag took the release; the tree finished its click all the same.
        EXPECT_FALSE(Source->InState(tsOLEDragging | tsOLEDragPending | tsLeftButtonDown | tsClearPending));
        EXPECT_EQ(Target->DropTargetNode(), nullptr);
        EXPECT_EQ(CheckTreeInvariants(*Source), "");
        EXPECT_EQ(CheckTreeInvariants(*Target), "");
    }
}

TEST_F(DragByMouse, TheDropEffectKeepsWhatTheSourceAllows)
{
    struct Case
    {
        const char* Name;
        uint8_t Operations;
        bool WithinTheTree;
        Qt::KeyboardModifiers Keys;
        int Effect;
    };
    const uint8_t copy = TBaseGridTree::doCopy;
    const uint8_t move = TBaseGridTree::doMove;
    const uint8_t link = TBaseGridTree::doLink;
    const Case cases[] = {
        {"copy only, within one tree", copy, true, Qt::NoModifier, TBaseGridTree::DROPEFFECT_COPY},
        {"move only, from the other tree", move, false, Qt::NoModifier, TBaseGridTree::DROPEFFECT_MOVE},
        {"Ctrl+Shift without link keeps the copy", uint8_t(copy | move), false,
         Qt::ControlModifier | Qt::ShiftModifier, TBaseGridTree::DROPEFFECT_COPY},
        {"Alt with link links", uint8_t(copy | move | link), false, Qt::AltModifier, TBaseGridTree::DROPEFFECT_LINK},
        {"Ctrl+Shift with link links", uint8_t(copy | move | link), true, Qt::ControlModifier | Qt::ShiftModifier,
         TBaseGridTree::DROPEFFECT_LINK},
        {"within the tree without keys moves", uint8_t(copy | move), true, Qt::NoModifier,
         TBaseGridTree::DROPEFFECT_MOVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Refill();
        DropEffect = -1;
        DroppedOn = nullptr;
        Source->SetDragOperations(c.Operations);
        Source->SetSelected(TopNode(*Source, 0), true);
        CaptionTree& over = c.WithinTheTree ? *Source : *Target;
        // Within the tree onto the last node, else onto the other tree's last node.
        PGridNode onto = c.WithinTheTree ? Source->GetLast() : TopNode(*Target, 1);
        Drag(LabelCentre(*Source, TopNode(*Source, 0)), QApplication::startDragDistance() + 2, over, LabelCentre(over, onto),
             c.Keys);
        EXPECT_EQ(DroppedOn, &over);
        EXPECT_EQ(DropEffect, c.Effect);
        EXPECT_EQ(CheckTreeInvariants(*Source), "");
        EXPECT_EQ(CheckTreeInvariants(*Target), "");
    }
}

TEST_F(DragByMouse, AClickOnASelectedNodeKeepsTheSelectionUntilTheButtonGoesUp)
{
    PGridNode a = TopNode(*Source, 0);
    PGridNode b = TopNode(*Source, 1);
    Source->SetSelected(a, true);
    Source->SetSelected(b, true);
    const QPoint onA = LabelCentre(*Source, a);
    QTest::mousePress(Source->viewport(), Qt::LeftButton, Qt::NoModifier, onA);
    // Held down, the click may still become a drag of both.
    EXPECT_TRUE(Source->Selected(a));
    EXPECT_TRUE(Source->Selected(b));
    EXPECT_TRUE(Source->InState(tsOLEDragPending));
    QTest::mouseRelease(Source->viewport(), Qt::LeftButton, Qt::NoModifier, onA);
    EXPECT_TRUE(Source->Selected(a));
    EXPECT_FALSE(Source->Selected(b));
    EXPECT_EQ(Source->SelectedCount(), 1u);
    EXPECT_EQ(Manager.DragsRun, 0);
    EXPECT_FALSE(Source->InState(tsOLEDragPending | tsClearPending));
}

TEST_F(DragByMouse, ADragStartsPastTheDistanceWhereTheModeAllowsIt)
{
    enum class Handler
    {
        None,
        Allows,
        Refuses
    };
    struct Case
    {
        const char* Name;
        TBaseGridTree::TDragMode Mode;
        Handler Asked;
        int Beyond; // pixels moved past the drag distance
        bool Drags;
    };
    const Case cases[] = {
        {"automatic, within the distance", TBaseGridTree::dmAutomatic, Handler::None, -1, false},
        {"automatic, at the distance", TBaseGridTree::dmAutomatic, Handler::None, 0, true},
        {"manual without a handler", TBaseGridTree::dmManual, Handler::None, 5, false},
        {"manual, the handler allows", TBaseGridTree::dmManual, Handler::Allows, 5, true},
        {"manual, the handler refuses", TBaseGridTree::dmManual, Handler::Refuses, 5, false},
    };
    // A node dropped onto itself stays where it is.
    Source->TreeOptions().SetAutoOptions(Source->TreeOptions().AutoOptions() & ~toAutoDeleteMovedNodes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Manager.DragsRun = 0;
        StartDrags = EndDrags = 0;
        Source->SetDragMode(c.Mode);
        PGridNode asked = nullptr;
        Source->OnDragAllowed = nullptr;
        if (c.Asked != Handler::None) {
            Source->OnDragAllowed = [&](TBaseGridTree*, PGridNode node, TColumnIndex, bool& allowed) {
                asked = node;
                allowed = c.Asked == Handler::Allows;
            };
        }
        Source->ClearSelection();
        PGridNode c0 = TopNode(*Source, 2);
        const QPoint from = LabelCentre(*Source, c0);
        Drag(from, QApplication::startDragDistance() + c.Beyond, *Source, from, Qt::NoModifier);
        EXPECT_EQ(Manager.DragsRun, c.Drags ? 1 : 0);
        EXPECT_EQ(StartDrags, c.Drags ? 1 : 0);
        EXPECT_EQ(EndDrags, c.Drags ? 1 : 0);
        EXPECT_EQ(asked, c.Asked == Handler::None ? nullptr : c0);
        EXPECT_FALSE(Source->InState(tsOLEDragPending | tsLeftButtonDown));
        EXPECT_EQ(Source->Outline(), "a,b(b1),c");
    }
}

TEST_F(DragByMouse, AReleaseThePlatformStillReportsAfterTheDragIsNoSecondClick)
{
    Source->Header()->Columns().Add()->SetWidth(200);
    int columnClicks = 0;
    Source->OnColumnClick = [&](TBaseGridTree*, TColumnIndex, TShiftState) { ++columnClicks; };
    Source->TreeOptions().SetAutoOptions(Source->TreeOptions().AutoOptions() & ~toAutoDeleteMovedNodes);
    const QPoint onA = Source->GetDisplayRect(TopNode(*Source, 0), 0, true).center();
    Drag(onA, QApplication::startDragDistance(), *Target, LabelCentre(*Target, TopNode(*Target, 1)), Qt::NoModifier);
    ASSERT_EQ(Manager.DragsRun, 1);
    // The tree finished the click the drag took where the pointer came to rest.
    const int afterDrag = columnClicks;
    QTest::mouseRelease(Source->viewport(), Qt::LeftButton, Qt::NoModifier, onA);
    EXPECT_EQ(columnClicks, afterDrag);
    // The next click is a click again.
    QTest::mouseClick(Source->viewport(), Qt::LeftButton, Qt::NoModifier, onA);
    EXPECT_EQ(columnClicks, afterDrag + 1);
}
