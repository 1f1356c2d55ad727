// The tree worked with the mouse: clicks with and without modifiers, the
// rubber band, double clicks, check boxes, edit on a second click, the wheel,
// wheel panning and auto-scrolling near the edges.
#include "InputTestSupport.h"
#include "common/HangCeiling.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QWheelEvent>

namespace {

// Fixture with a flat list of root rows, kept in the order they were added so that a test can name
// a row by its index. The constructor does not show the window: a test first adds columns, sets
// options or attaches handlers and then calls ShowActive, before it sends any mouse event.
struct RowsWindow : InputWindow
{
    // Entry i carries the text "Row i". Child nodes added by a test are not in this list, and
    // neither are rows made through SetRootNodeCount.
    std::vector<PGridNode> Rows;

    // A caller that wants another selection option besides multi-selection has to pass
    // toMultiSelect along with it, since the default is replaced and not extended.
    explicit RowsWindow(int count = 10, TVTSelectionOptions selection = toMultiSelect)
    {
        for (int i = 0; i < count; ++i)
            Rows.push_back(Tree->Add(QStringLiteral("Row %1").arg(i)));
        Tree->TreeOptions().SetSelectionOptions(selection);
    }

    // There is no range check: a negative index turns into a huge size_t, so i must lie between 0
    // and Rows.size() - 1.
    PGridNode Row(int i) const { return Rows[size_t(i)]; }
};

// --- Clicks --------------------------------------------------------------------------------------------------------

TEST(MouseClicks, ClickCtrlClickAndShiftClickSelect)
{
    struct Click
    {
        int Row;
        // The default lets a table entry such as {2} stand for a plain click.
        Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    };
    struct Case
    {
        const char* Name;
        std::vector<Click> Clicks;
        // Row indexes in ascending order, whichever direction the clicks went.
        std::vector<int> Selected;
        // The focus follows the last click even when that click deselects: after 2, Ctrl+4 and
        // Ctrl+2 only row 4 is selected, but row 2 has the focus.
        int Focused;
    };
    // The range cases depend on the anchor. Click 2, Shift+5 gives 2 to 5; a following Shift+3 is
    // measured from 2 again, so 4 and 5 drop out. In the last case Ctrl+3 moves the anchor from 1
    // to 3, so Ctrl+Shift+5 adds 3 to 5 and keeps 1, while row 2 stays unselected.
    const Case cases[] = {
        {"click", {{2}}, {2}, 2},
        {"click another", {{2}, {6}}, {6}, 6},
        {"Ctrl-click adds", {{2}, {4, Qt::ControlModifier}}, {2, 4}, 4},
        {"Ctrl-click again removes", {{2}, {4, Qt::ControlModifier}, {2, Qt::ControlModifier}}, {4}, 2},
        {"Shift-click selects the range", {{2}, {5, Qt::ShiftModifier}}, {2, 3, 4, 5}, 5},
        {"Shift-click upwards", {{5}, {2, Qt::ShiftModifier}}, {2, 3, 4, 5}, 2},
        {"Shift-click again shrinks from the anchor", {{2}, {5, Qt::ShiftModifier}, {3, Qt::ShiftModifier}}, {2, 3}, 3},
        {"Ctrl+Shift-click adds a range",
         {{1}, {3, Qt::ControlModifier}, {5, Qt::ControlModifier | Qt::ShiftModifier}},
         {1, 3, 4, 5},
         5},
    };
    // Each case gets a new window, because selection, anchor and focus left by one case would
    // change what the next clicks do.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RowsWindow window;
        ASSERT_TRUE(window.ShowActive());
        for (const Click& click : c.Clicks)
            QTest::mouseClick(window.Viewport(), Qt::LeftButton, click.Modifiers,
                              window.Tree->LabelPoint(window.Row(click.Row)));
        EXPECT_EQ(SelectedRows(*window.Tree, window.Rows), c.Selected);
        EXPECT_EQ(RowOf(window.Tree->FocusedNode(), window.Rows), c.Focused);
        // The press of a click enters these states; one that outlived the release would turn the
        // next mouse move into a rubber band.
        EXPECT_FALSE(window.Tree->InState(tsLeftButtonDown | tsDrawSelPending | tsDrawSelecting));
    }
}

TEST(MouseClicks, ClickBelowTheRowsClearsAMultiSelection)
{
    RowsWindow window(3);
    ASSERT_TRUE(window.ShowActive());
    window.Tree->SelectAll(true);
    // Three rows of the default 18 pixels take 54 pixels, so y = 150 is well below the last one.
    QTest::mouseClick(window.Viewport(), Qt::LeftButton, {}, QPoint(100, 150));
    EXPECT_EQ(window.Tree->SelectedCount(), 0u);
}

// Three columns; only the first has text, so the others are empty space.
struct ColumnsWindow : RowsWindow
{
    // Columns of 100 pixels put x = 30 in the first, 150 in the second and 250 in the third; the
    // band tests rely on these numbers. The selection starts as plain multi-selection, and a test
    // that needs more sets it afterwards.
    ColumnsWindow() : RowsWindow(10)
    {
        for (int i = 0; i < 3; ++i)
            Tree->Header()->Columns().Add()->SetWidth(100);
    }
};

// Follows a band through its states: the press only makes it pending, the moves turn it into a
// drawn band, and the release ends it. The selection is compared before and after the release,
// because it has to follow the band while it is drawn and the release must not alter it.
TEST(MouseRubberBand, ABandOverSeveralColumnsSelectsTheRowsWhoseTextItMeets)
{
    struct Case
    {
        const char* Name;
        // The x values are viewport pixels, the rows are indexes into Rows.
        int FromX, FromRow, ToX, ToRow;
        // Combined with toMultiSelect; 0 adds nothing.
        TVTSelectionOptions Extra;
        Qt::KeyboardModifiers Modifiers;
        // Rows selected through the tree's own call, before the band begins.
        std::vector<int> Preselected;
        std::vector<int> Selected;
    };
    // A band from x = 250 to 150 covers only the empty second and third columns, so it selects
    // nothing unless simple selection ignores where the text is. With Ctrl, rows 2 and 8 start
    // selected and the band meets 1 to 3: rows 1 and 3 go on, row 2 goes off, and row 8 lies
    // outside and stays, which gives 1, 3 and 8.
    const Case cases[] = {
        {"from the third column into the text of the first", 250, 1, 30, 3, 0, {}, {}, {1, 2, 3}},
        {"from the third column to the second meets no text", 250, 1, 150, 3, 0, {}, {}, {}},
        {"simple selection takes whole rows", 250, 1, 150, 3, toSimpleDrawSelection, {}, {}, {1, 2, 3}},
        {"upwards", 250, 6, 30, 4, 0, {}, {}, {4, 5, 6}},
        {"a band clears the earlier selection", 250, 1, 30, 2, 0, {}, {8}, {1, 2}},
        {"Ctrl toggles what the band meets", 250, 1, 30, 3, 0, Qt::ControlModifier, {2, 8}, {1, 3, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ColumnsWindow window;
        window.Tree->TreeOptions().SetSelectionOptions(toMultiSelect | c.Extra);
        ASSERT_TRUE(window.ShowActive());
        for (int row : c.Preselected)
            window.Tree->SetSelected(window.Row(row), true);
        // Every case starts at x = 250, in a column without text, so that the press begins a band
        // and not a click on a label.
        const QPoint from = window.Tree->RowPoint(window.Row(c.FromRow), c.FromX);
        const QPoint to = window.Tree->RowPoint(window.Row(c.ToRow), c.ToX);
        QTest::mousePress(window.Viewport(), Qt::LeftButton, c.Modifiers, from);
        ASSERT_TRUE(window.Tree->InState(tsDrawSelPending));
        // Four equal steps, the last one exactly on the end point: from x = 250 to 30 the moves go
        // to 195, 140, 85 and 30. The band thus grows through positions in between, as it would
        // under a real hand.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(window.Viewport(), from + (to - from) * step / 4);
        EXPECT_TRUE(window.Tree->InState(tsDrawSelecting));
        EXPECT_FALSE(window.Tree->SelectionRect().isEmpty());
        EXPECT_EQ(SelectedRows(*window.Tree, window.Rows), c.Selected);
        QTest::mouseRelease(window.Viewport(), Qt::LeftButton, c.Modifiers, to);
        EXPECT_FALSE(window.Tree->IsMouseSelecting());
        EXPECT_EQ(SelectedRows(*window.Tree, window.Rows), c.Selected);
    }
}

// A move of two pixels each way is too short to start drawing, so the band stays pending until
// Escape drops it.
TEST(MouseRubberBand, ABandWithinTheDragThresholdLeavesTheSelection)
{
    ColumnsWindow window;
    ASSERT_TRUE(window.ShowActive());
    window.Tree->SetSelected(window.Row(5), true);
    const QPoint from = window.Tree->RowPoint(window.Row(1), 250);
    QTest::mousePress(window.Viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window.Viewport(), from + QPoint(2, 2));
    EXPECT_TRUE(window.Tree->InState(tsDrawSelPending));
    EXPECT_FALSE(window.Tree->InState(tsDrawSelecting));
    // Keys are sent to the tree itself, mouse events to its viewport.
    QTest::keyClick(window.Tree, Qt::Key_Escape);
    EXPECT_FALSE(window.Tree->IsMouseSelecting());
    // Escape ended the band while the button was still down, so the release arrives with no band
    // to finish.
    QTest::mouseRelease(window.Viewport(), Qt::LeftButton, {}, from + QPoint(2, 2));
    // Row 5 was selected before the press, but no row is selected at the end. The check comes
    // after the press, the Escape and the release together, so it does not tell which of them
    // cleared it.
    EXPECT_EQ(SelectedRows(*window.Tree, window.Rows), std::vector<int>({}));
}

// --- Double clicks, buttons and check boxes ---------------------------------------------------------------------

TEST(MouseClicks, DoubleClickOnTheTextTogglesAndTheButtonTogglesWithoutSelecting)
{
    RowsWindow window(3);
    // Without a child, row 1 would have nothing to expand and no button to find.
    PGridNode child = window.Tree->Add(QStringLiteral("Child"), window.Row(1));
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(window.ShowActive());
    QTest::mouseDClick(window.Viewport(), Qt::LeftButton, {}, window.Tree->LabelPoint(window.Row(1)));
    EXPECT_TRUE(window.Tree->Expanded(window.Row(1)));
    QTest::mouseDClick(window.Viewport(), Qt::LeftButton, {}, window.Tree->LabelPoint(window.Row(1)));
    EXPECT_FALSE(window.Tree->Expanded(window.Row(1)));

    // The expand button: the first point left of the text that hits it.
    window.Tree->ClearSelection();
    // Row 0 takes the focus and the selection is emptied after that, so the checks at the end can
    // show that a click on row 1's button moved neither.
    window.Tree->SetFocusedNode(window.Row(0));
    window.Tree->ClearSelection();
    // A null point means "not found yet". QPoint is null only when both coordinates are 0, so a
    // hit at x = 0 still counts, as the y inside row 1 is not 0.
    QPoint button;
    for (int x = 0; x < window.Tree->LabelPoint(window.Row(1)).x() && button.isNull(); ++x) {
        TBaseGridTree::THitInfo hit;
        window.Tree->GetHitTestInfoAt(x, window.Tree->LabelPoint(window.Row(1)).y(), true, hit);
        if (hit.HitPositions & TBaseGridTree::hiOnItemButton)
            button = QPoint(x, window.Tree->LabelPoint(window.Row(1)).y());
    }
    ASSERT_FALSE(button.isNull());
    QTest::mouseClick(window.Viewport(), Qt::LeftButton, {}, button);
    // The second double click left the row collapsed, so a single click on the button has to open
    // it.
    EXPECT_TRUE(window.Tree->Expanded(window.Row(1)));
    EXPECT_EQ(window.Tree->FocusedNode(), window.Row(0));
    EXPECT_EQ(window.Tree->SelectedCount(), 0u);
}

// The press shows the box as pressed without changing its value, and the release decides: over the
// same node it checks the box, over another one it puts the box back to unchecked.
TEST(MouseChecks, ABoxChangesOnlyWhenTheButtonGoesUpOverItsNode)
{
    for (bool sameNode : {true, false}) {
        SCOPED_TRACE(sameNode);
        RowsWindow window(4);
        // Added to the options already set, so that the tree's other defaults stay as they are.
        // The same is done wherever a test switches on one option.
        window.Tree->TreeOptions().SetMiscOptions(window.Tree->TreeOptions().MiscOptions() | toCheckSupport);
        // Every row gets a box, so a release on row 3 lands where that row has a box as well and
        // could wrongly check it.
        for (PGridNode node : window.Rows)
            window.Tree->SetCheckType(node, ctCheckBox);
        ASSERT_TRUE(window.ShowActive());
        const int y = window.Tree->LabelPoint(window.Row(1)).y();
        QPoint box;
        // Looks for the box from the left edge, over 60 pixels at most. The two pixels added move
        // the point from the box's border to its inside.
        for (int x = 0; x < 60 && box.isNull(); ++x) {
            TBaseGridTree::THitInfo hit;
            window.Tree->GetHitTestInfoAt(x, y, true, hit);
            if (hit.HitPositions & TBaseGridTree::hiOnItemCheckbox)
                box = QPoint(x + 2, y);
        }
        ASSERT_FALSE(box.isNull());
        QTest::mousePress(window.Viewport(), Qt::LeftButton, {}, box);
        EXPECT_EQ(window.Tree->CheckState(window.Row(1)), csUncheckedPressed);
        EXPECT_TRUE(window.Tree->InState(tsMouseCheckPending));
        // Same x, but the height of row 3: the button goes up over the box of another node.
        const QPoint release = sameNode ? box : QPoint(box.x(), window.Tree->LabelPoint(window.Row(3)).y());
        QTest::mouseMove(window.Viewport(), release);
        QTest::mouseRelease(window.Viewport(), Qt::LeftButton, {}, release);
        EXPECT_EQ(window.Tree->CheckState(window.Row(1)), sameNode ? csCheckedNormal : csUncheckedNormal);
        EXPECT_EQ(window.Tree->CheckState(window.Row(3)), csUncheckedNormal);
        EXPECT_FALSE(window.Tree->InState(tsMouseCheckPending));
    }
}

// The first click only focuses the row. A second click on the focused row starts the edit timer,
// and editing begins when that timer runs out, unless a double click stops it first.
TEST(MouseEditing, ASecondClickEditsAfterTheDelayAndADoubleClickCancelsIt)
{
    for (bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick);
        RowsWindow window(3);
        window.Tree->TreeOptions().SetMiscOptions(window.Tree->TreeOptions().MiscOptions() | toEditable);
        ASSERT_TRUE(window.ShowActive());
        const QPoint label = window.Tree->LabelPoint(window.Row(1));
        QTest::mouseClick(window.Viewport(), Qt::LeftButton, {}, label);
        // A click on a row that did not have the focus must not lead to editing.
        EXPECT_FALSE(window.Tree->TimerActive(TBaseGridTree::EditTimer));
        QTest::mouseClick(window.Viewport(), Qt::LeftButton, {}, label);
        ASSERT_TRUE(window.Tree->TimerActive(TBaseGridTree::EditTimer));
        ASSERT_TRUE(window.Tree->InState(tsEditPending));
        if (doubleClick) {
            QTest::mouseDClick(window.Viewport(), Qt::LeftButton, {}, label);
            EXPECT_FALSE(window.Tree->TimerActive(TBaseGridTree::EditTimer));
            EXPECT_FALSE(window.Tree->IsEditing());
        } else {
            // Runs the timer's work at once, so the test does not have to wait for the delay.
            window.Tree->Fire(TBaseGridTree::EditTimer);
            EXPECT_TRUE(window.Tree->IsEditing());
            EXPECT_EQ(window.Tree->FocusedNode(), window.Row(1));
            // The editor is closed before the window goes out of scope.
            window.Tree->CancelEditNode();
        }
    }
}

// --- Context menu on the right button ---------------------------------------------------------------------------

TEST(MouseMenu, TheRightButtonOpensOneMenuOnReleaseAskingTheParents)
{
    // The menu, the counter and the list are declared before the window, so they are destroyed
    // after it; the handler holds references to the list and the menu.
    QMenu menu;
    menu.addAction(QStringLiteral("Parent's"));
    int shown = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] { ++shown; });
    std::vector<PGridNode> asked;
    RowsWindow window(3);
    PGridNode child = window.Tree->Add(QStringLiteral("Child"), window.Row(1));
    window.Tree->SetExpanded(window.Row(1), true);
    // The child leaves the result untouched, which makes the tree go on to the parent, row 1,
    // where a menu is found and the search ends.
    window.Tree->OnGetPopupMenu = [&](TBaseGridTree*, PGridNode node, TColumnIndex, QPoint, bool&, QMenu*& result) {
        asked.push_back(node);
        if (node == window.Row(1))
            result = &menu;
    };
    ASSERT_TRUE(window.ShowActive());
    const QPoint point = window.Tree->LabelPoint(child);
    QTest::mousePress(window.Viewport(), Qt::RightButton, {}, point);
    // What the platform sends on the press; the tree waits for the release.
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, window.Viewport()->mapToGlobal(point));
    QApplication::sendEvent(window.Viewport(), &request);
    EXPECT_EQ(shown, 0);
    QTest::mouseRelease(window.Viewport(), Qt::RightButton, {}, point);
    EXPECT_EQ(shown, 1);
    // Exactly one round of questions, from the node upwards. A second round would mean that the
    // context menu event sent during the press had also been answered.
    EXPECT_EQ(asked, (std::vector<PGridNode>{child, window.Row(1)}));
    menu.hide();
}

// --- Wheel -----------------------------------------------------------------------------------------------------------

void SendWheel(QWidget* viewport, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A point over the rows. The event carries an angle but no pixel delta, where 120 units are
    // one notch of a usual wheel, and sendEvent delivers it before returning, so the offsets can
    // be read right away.
    const QPointF pos(20, 20);
    QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(viewport, &event);
}

TEST(MouseWheel, TheWheelScrollsBySystemLinesAndAddsUpPartialNotches)
{
    struct Case
    {
        const char* Name;
        int Lines;
        std::vector<QPoint> Deltas;
        Qt::KeyboardModifiers Modifiers;
        int OffsetX, OffsetY;
    };
    // A marker and not an offset: the client height is known only once the window is shown, and a
    // real offset here is never positive.
    constexpr int PageDown = 1; // one client height down
    // Deltas are summed before they become lines. Four times -30 makes -120, one notch, so 3 * 18
    // = 54 pixels; three times -30 makes only -90 and moves nothing. -240 followed by +120 leaves
    // one notch down.
    const Case cases[] = {
        {"one notch down, 3 lines", 3, {{0, -120}}, Qt::NoModifier, 0, -3 * 18},
        {"one notch down, 5 lines", 5, {{0, -120}}, Qt::NoModifier, 0, -5 * 18},
        {"two notches down and one up", 3, {{0, -240}, {0, 120}}, Qt::NoModifier, 0, -3 * 18},
        {"touchpad quarters add up to one notch", 3, {{0, -30}, {0, -30}, {0, -30}, {0, -30}}, Qt::NoModifier, 0, -54},
        {"three quarters scroll nothing yet", 3, {{0, -30}, {0, -30}, {0, -30}}, Qt::NoModifier, 0, 0},
        {"Ctrl scrolls a page", 3, {{0, -120}}, Qt::ControlModifier, 0, PageDown},
        {"Shift scrolls sideways", 3, {{0, -120}}, Qt::ShiftModifier, -3 * 20, 0},
        {"a sideways wheel scrolls sideways", 2, {{-120, 0}}, Qt::NoModifier, -2 * 20, 0},
    };
    // The line count belongs to the whole application, so the old value is put back after the loop
    // for the tests that follow.
    const int savedLines = QApplication::wheelScrollLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A hundred rows need 1800 pixels and the column is 1000 wide, so there is room to scroll
        // both ways and no offset stops early at the end of the content.
        RowsWindow window(100);
        window.Tree->Header()->Columns().Add()->SetWidth(1000);
        ASSERT_TRUE(window.ShowActive());
        QApplication::setWheelScrollLines(c.Lines);
        for (QPoint delta : c.Deltas)
            SendWheel(window.Viewport(), delta, c.Modifiers);
        EXPECT_EQ(window.Tree->OffsetX(), c.OffsetX);
        EXPECT_EQ(window.Tree->OffsetY(), c.OffsetY == PageDown ? -window.Tree->ClientHeight() : c.OffsetY);
    }
    QApplication::setWheelScrollLines(savedLines);
}

// With no row out of view, a vertical wheel move has nothing to do downwards and is used for the
// wide column. Only the direction is checked, not the distance.
TEST(MouseWheel, ATreeWhoseRowsFitScrollsSidewaysWithThePlainWheel)
{
    RowsWindow window(3);
    window.Tree->Header()->Columns().Add()->SetWidth(1000);
    ASSERT_TRUE(window.ShowActive());
    SendWheel(window.Viewport(), QPoint(0, -120));
    EXPECT_EQ(window.Tree->OffsetY(), 0);
    EXPECT_LT(window.Tree->OffsetX(), 0);
}

// --- Wheel panning
// ------------------------------------------------------------------------------------------------------

TEST(MousePanning, AMiddleClickPansTheContentTheWayTheMousePoints)
{
    // 200 rows take 3600 pixels, far more than the window, while there is nothing to scroll
    // sideways; this is why the north-south image is expected.
    RowsWindow window(200);
    ASSERT_TRUE(window.ShowActive());
    const QPoint origin(100, 90);
    QTest::mouseClick(window.Viewport(), Qt::MiddleButton, {}, origin);
    ASSERT_TRUE(window.Tree->InState(tsWheelScrolling));
    EXPECT_EQ(window.Tree->PanningImage(), QStringLiteral("VT_MOVENS")); // the rows fit sideways
    EXPECT_EQ(window.Tree->PanningCursorName(), QStringLiteral("VT_MOVENS"));
    // Once the mouse is 60 pixels below the origin the cursor shows south, while the marker keeps
    // its north-south image.
    QTest::mouseMove(window.Viewport(), origin + QPoint(0, 60));
    EXPECT_EQ(window.Tree->PanningCursorName(), QStringLiteral("VT_MOVES"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Tree->OffsetY() < 0; }, orvtest::HangCeiling));
    const int first = window.Tree->OffsetY();
    // A second wait for a smaller offset shows that the panning goes on by itself, since no mouse
    // event comes in between. The ceiling only limits how long a failing test waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Tree->OffsetY() < first; }, orvtest::HangCeiling));
    // The marker stays at the origin while the rows move under it.
    const QWidget* marker = window.Viewport()->findChild<QWidget*>(QStringLiteral("VT_MOVENS"));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->geometry().center(), origin);
    // Any click ends it; the overlay and the cursor go.
    QTest::mouseClick(window.Viewport(), Qt::LeftButton, {}, origin + QPoint(0, 60));
    EXPECT_FALSE(window.Tree->InState(tsWheelPanning | tsWheelScrolling));
    EXPECT_TRUE(window.Tree->PanningImage().isEmpty());
    EXPECT_FALSE(window.Tree->TimerActive(TBaseGridTree::ScrollTimer));
}

TEST(MousePanning, AMiddleClickOnATreeThatFitsDoesNotPan)
{
    RowsWindow window(3);
    ASSERT_TRUE(window.ShowActive());
    QTest::mouseClick(window.Viewport(), Qt::MiddleButton, {}, QPoint(50, 20));
    EXPECT_FALSE(window.Tree->InState(tsWheelPanning | tsWheelScrolling));
}

// --- Auto-scroll
// ----------------------------------------------------------------------------------------------------------

TEST(MouseAutoScroll, ABandRestingNearTheBottomKeepsScrolling)
{
    ColumnsWindow window;
    // Starts at 10, after the rows the fixture made, so that text and index still agree.
    for (int i = 10; i < 200; ++i)
        window.Rows.push_back(window.Tree->Add(QStringLiteral("Row %1").arg(i)));
    window.Tree->TreeOptions().SetAutoOptions(window.Tree->TreeOptions().AutoOptions() | toAutoScroll);
    // Without a delay, scrolling may start as soon as the mouse is near the edge.
    window.Tree->SetAutoScrollDelay(0);
    ASSERT_TRUE(window.ShowActive());
    const QPoint from = window.Tree->RowPoint(window.Row(1), 250);
    // Four pixels above the bottom, and at x = 30 so that the band reaches the text in the first
    // column and selects rows.
    const QPoint edge(30, window.Tree->ClientHeight() - 4);
    QTest::mousePress(window.Viewport(), Qt::LeftButton, {}, from);
    // The stop halfway starts the band before the mouse gets to the edge.
    QTest::mouseMove(window.Viewport(), (from + edge) / 2);
    QTest::mouseMove(window.Viewport(), edge);
    ASSERT_TRUE(window.Tree->InState(tsDrawSelecting));
    // No more mouse events: the timer scrolls from the last position.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Tree->OffsetY() < 0; }, orvtest::HangCeiling));
    const int first = window.Tree->OffsetY();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Tree->OffsetY() < first; }, orvtest::HangCeiling));
    EXPECT_GT(window.Tree->SelectedCount(), 10u);
    QTest::mouseRelease(window.Viewport(), Qt::LeftButton, {}, edge);
    EXPECT_FALSE(window.Tree->TimerActive(TBaseGridTree::ScrollTimer));
    EXPECT_FALSE(window.Tree->InState(tsScrolling | tsScrollPending));
}

// --- Focus loss and cancelled modes
// ------------------------------------------------------------------------------------

TEST(MouseModes, FocusLossDeactivationAndHidingClearTheirOwnStates)
{
    // The ways in which the tree can be interrupted while a search, a panning and a pending clear
    // are all under way.
    enum TTrigger
    {
        FocusLoss,
        Deactivation,
        Hiding,
    };
    struct Case
    {
        const char* Name;
        TTrigger Trigger;
        // Whether each state is still set after the trigger. No trigger clears the same set as
        // another: focus loss keeps the pending clear, deactivation keeps the panning, and hiding
        // keeps nothing.
        bool PanningAfter, SearchAfter, ClearPendingAfter;
    };
    const Case cases[] = {
        {"focus loss stops panning and the search", FocusLoss, false, false, true},
        {"deactivation drops pending work but keeps panning", Deactivation, true, false, false},
        {"hiding drops pending work and panning", Hiding, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RowsWindow window(200);
        window.Tree->SetIncrementalSearch(TBaseGridTree::isAll);
        ASSERT_TRUE(window.ShowActive());
        // Every row's text begins with "R", so the key finds a match and the search stays on.
        QTest::keyClick(window.Tree, 'R');
        ASSERT_TRUE(window.Tree->InState(tsIncrementalSearching));
        QTest::mouseClick(window.Viewport(), Qt::MiddleButton, {}, QPoint(100, 90));
        ASSERT_TRUE(window.Tree->InState(tsWheelScrolling));
        // Set directly and last, so that neither the key nor the middle click before it can use it
        // up.
        window.Tree->DoStateChange(tsClearPending);
        switch (c.Trigger) {
        case FocusLoss:
            window.Other->setFocus();
            break;
        case Deactivation: {
            // Sent to the tree alone. The window itself stays active and the tree keeps its focus,
            // so the effect of focus loss does not mix in.
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(window.Tree, &deactivate);
            break;
        }
        case Hiding:
            window.Tree->hide();
            break;
        }
        EXPECT_EQ(window.Tree->InState(tsWheelPanning | tsWheelScrolling), c.PanningAfter);
        EXPECT_EQ(window.Tree->PanningImage().isEmpty(), !c.PanningAfter);
        EXPECT_EQ(window.Tree->InState(tsIncrementalSearching), c.SearchAfter);
        EXPECT_EQ(window.Tree->InState(tsClearPending), c.ClearPendingAfter);
        // After deactivation the panning is still on and has to be ended before the window goes;
        // in the other cases it has already stopped.
        window.Tree->StopWheelPanning();
    }
}

// --- Hot tracking, cursor and scroll bar events ---------------------------------------------------------------------

TEST(MouseHotTracking, MovingOverTheTextsReportsHotChangesAndAsksForTheCursor)
{
    std::vector<std::pair<PGridNode, PGridNode>> changes;
    // Starts as a shape that no check expects, so a handler that is never called cannot pass.
    Qt::CursorShape offered = Qt::BlankCursor;
    RowsWindow window(5);
    window.Tree->TreeOptions().SetPaintOptions(window.Tree->TreeOptions().PaintOptions() | toHotTrack);
    window.Tree->SetHotCursor(QCursor(Qt::PointingHandCursor));
    window.Tree->OnHotChange = [&](TBaseGridTree*, PGridNode from, PGridNode to) { changes.emplace_back(from, to); };
    window.Tree->OnGetCursor = [&](TBaseGridTree*, QCursor& cursor) { offered = cursor.shape(); };
    ASSERT_TRUE(window.ShowActive());
    QTest::mouseMove(window.Viewport(), window.Tree->LabelPoint(window.Row(1)));
    EXPECT_EQ(window.Tree->HotNode(), window.Row(1));
    EXPECT_EQ(offered, Qt::PointingHandCursor);
    QTest::mouseMove(window.Viewport(), window.Tree->LabelPoint(window.Row(2)));
    // Five rows end at 90 pixels, so this point is below them all and leaves no hot node.
    QTest::mouseMove(window.Viewport(), QPoint(300, 170));
    EXPECT_EQ(window.Tree->HotNode(), nullptr);
    EXPECT_EQ(offered, Qt::ArrowCursor);
    // Every change begins at the node where the one before ended, from nothing through rows 1 and
    // 2 back to nothing, with no report in between.
    const std::vector<std::pair<PGridNode, PGridNode>> expected{
        {nullptr, window.Row(1)}, {window.Row(1), window.Row(2)}, {window.Row(2), nullptr}};
    EXPECT_EQ(changes, expected);
}

TEST(MouseScrollBars, AShownOrHiddenScrollBarIsReported)
{
    std::vector<std::pair<Qt::Orientation, bool>> reports;
    RowsWindow window(3);
    window.Tree->OnShowScrollbar = [&](TBaseGridTree*, Qt::Orientation bar, bool show) {
        reports.emplace_back(bar, show);
    };
    ASSERT_TRUE(window.ShowActive());
    // Showing the window may already have produced reports; only those caused by the added rows
    // count.
    reports.clear();
    window.Tree->SetRootNodeCount(100);
    window.Tree->UpdateScrollBars(true);
    // The report may arrive later, through the event loop, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.empty(); }, orvtest::HangCeiling));
    EXPECT_EQ(reports.back(), std::make_pair(Qt::Vertical, true));
}

} // namespace

namespace {

// --- Row heights dragged at their edges -----------------------------------------------------------------------

TEST(MouseNodeHeight, DraggingARowsEdgeInAFixedColumnSetsItsHeight)
{
    // Once with a handler that permits the new height and once with one that refuses it.
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        RowsWindow window(5);
        TGridTreeColumns& columns = window.Tree->Header()->Columns();
        columns.Add()->SetWidth(100);
        columns.Add()->SetWidth(100);
        // The drag works from a fixed column, and x = 50 below lies inside this one.
        columns.Items(0).SetOptions(columns.Items(0).Options() | coFixed);
        window.Tree->TreeOptions().SetMiscOptions(window.Tree->TreeOptions().MiscOptions() | toNodeHeightResize |
                                                  toNodeHeightDblClickResize);
        window.Tree->OnNodeHeightTracking = [allowed](TBaseGridTree*, PGridNode, TColumnIndex, Qt::KeyboardModifiers,
                                                      QPoint&, QPoint, bool& permit) { permit = allowed; };
        ASSERT_TRUE(window.ShowActive());
        const QRect row = window.Tree->GetDisplayRect(window.Row(1), 0, false);
        // QRect::bottom() is the last pixel inside the rectangle, so this point is still in row 1,
        // one pixel above its lower end.
        const QPoint edge(50, row.bottom() - 1);
        QTest::mouseMove(window.Viewport(), edge);
        EXPECT_EQ(window.Viewport()->cursor().shape(), Qt::SplitVCursor);
        QTest::mousePress(window.Viewport(), Qt::LeftButton, {}, edge);
        EXPECT_TRUE(window.Tree->InState(tsNodeHeightTrackPending));
        QTest::mouseMove(window.Viewport(), edge + QPoint(0, 10));
        QTest::mouseMove(window.Viewport(), edge + QPoint(0, 20));
        QTest::mouseRelease(window.Viewport(), Qt::LeftButton, {}, edge + QPoint(0, 20));
        EXPECT_FALSE(window.Tree->InState(tsNodeHeightTracking | tsNodeHeightTrackPending));
        // The new height is the distance from the row's top to the mouse, not the old height plus
        // the drag. For a row of 18 pixels, bottom minus top is 17, so 17 - 1 + 20 = 36. A refused
        // drag leaves 18.
        const int tracked = row.bottom() - 1 + 20 - row.top();
        EXPECT_EQ(window.Tree->NodeHeight(window.Row(1)), allowed ? tracked : 18);
        EXPECT_EQ(window.Tree->SelectedCount(), 0u);

        // A double click on the edge gives the row the default height back.
        const QRect grown = window.Tree->GetDisplayRect(window.Row(1), 0, false);
        QTest::mouseDClick(window.Viewport(), Qt::LeftButton, {}, QPoint(50, grown.bottom() - 1));
        EXPECT_EQ(window.Tree->NodeHeight(window.Row(1)), 18);
    }
}

// --- Events of this part of the tree ---------------------------------------------------------------------------

TEST(TreeEvents, AnImagesTextComesFromItsHandler)
{
    // No window is needed: the event method is called directly, and the test checks that kind and
    // column reach the handler and its text comes back.
    InputTestTree tree;
    PGridNode node = tree.Add(QStringLiteral("Row"));
    std::vector<std::pair<TBaseGridTree::TVTImageKind, TColumnIndex>> asked;
    tree.OnGetImageText = [&](TBaseGridTree*, PGridNode, TBaseGridTree::TVTImageKind kind, TColumnIndex column,
                              QString& text) {
        asked.emplace_back(kind, column);
        text = QStringLiteral("Overdue");
    };
    QString text;
    tree.DoGetImageText(node, TBaseGridTree::ikState, 2, text);
    EXPECT_EQ(text, QStringLiteral("Overdue"));
    EXPECT_EQ(asked, (std::vector<std::pair<TBaseGridTree::TVTImageKind, TColumnIndex>>{{TBaseGridTree::ikState, 2}}));
}

TEST(TreeEvents, TheSuggestedDropEffectFollowsTheSourceAndTheKeys)
{
    InputTestTree tree;
    // Any object other than the tree stands for a foreign source.
    QObject elsewhere;
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    struct Case
    {
        const char* Name;
        bool FromTree;
        Qt::KeyboardModifiers Keys;
        Qt::DropActions Allowed;
        // Usually a single action, but it can be the whole allowed set, as for a drag within the
        // tree when moving is not allowed.
        Qt::DropActions Suggested;
    };
    // Without keys the tree suggests moving its own nodes and copying foreign ones. A key changes
    // that only if its action is allowed: Shift asks for a move, and where only copy and link are
    // allowed the foreign source falls back to copy.
    const Case cases[] = {
        {"within the tree", true, Qt::NoModifier, all, Qt::MoveAction},
        {"from elsewhere", false, Qt::NoModifier, all, Qt::CopyAction},
        {"within, move not allowed", true, Qt::NoModifier, Qt::CopyAction | Qt::LinkAction,
         Qt::CopyAction | Qt::LinkAction},
        {"Shift moves", false, Qt::ShiftModifier, all, Qt::MoveAction},
        {"Ctrl copies", true, Qt::ControlModifier, all, Qt::CopyAction},
        {"Alt links", true, Qt::AltModifier, all, Qt::LinkAction},
        {"Ctrl+Shift links from elsewhere with copy and link", false, Qt::ControlModifier | Qt::ShiftModifier,
         Qt::CopyAction | Qt::LinkAction, Qt::LinkAction},
        {"Shift without move keeps the suggestion", false, Qt::ShiftModifier, Qt::CopyAction | Qt::LinkAction,
         Qt::CopyAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QObject* source = c.FromTree ? static_cast<const QObject*>(&tree) : &elsewhere;
        EXPECT_EQ(tree.SuggestDropEffect(source, c.Keys, QPoint(5, 5), c.Allowed), c.Suggested);
    }
}

} // namespace
