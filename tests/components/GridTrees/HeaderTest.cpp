/*
 * Drives a tree's header with synthetic mouse, key, tooltip and paint events, and checks the
 * resulting widths, column order, states, callbacks and pixels. The tests bring a tree to the same
 * three-column layout with ShowWithHeader, install handlers that record into locals, and then act
 * on the header, mostly by sending events to its own widget. Event positions are in that widget's
 * coordinates, so the borders lie at x 100, 180 and 300 until a test changes a width. Table-driven
 * tests build a new tree for each case, so that no width, order or mouse state carries over.
 * Handlers capture locals by reference and have to be cleared before those locals go out of scope.
 */
#include "HeaderTestSupport.h"
#include "HeaderTestTree.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"

#include "platform/HintShadow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolTip>

#include <functional>

using orvtest::AddColumns;
using orvtest::CheckColumnInvariants;

namespace {

// Middle of the header strip, in header widget coordinates.
constexpr int HeaderY = 8;

// A shown tree with a visible header over three columns: A (100), B (80) and
// C (120); the header widget spans x 0 .. 399 of the viewport's width.
void ShowWithHeader(HeaderTestTree& tree)
{
    // The columns add up to 300, so a width of 420 leaves an empty stretch of header right of C,
    // which tests use at x 350.
    tree.resize(420, 200);
    AddColumns(tree, {{"A", 100}, {"B", 80}, {"C", 120}});
    TVTHeader& header = *tree.Header();
    // Adds visibility to the options the header starts with. Later tests rely on those defaults,
    // for instance on columns being draggable.
    header.SetOptions(header.Options() | hoVisible);
    tree.show();
    // Tests use real geometry and global positions, so the window has to be exposed first.
    // ASSERT_TRUE can be used here because the helper returns void.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree, orvtest::HangCeiling));
}

// Events have to go to this widget and not to the tree, since the tests' points count from the
// header's own top left corner.
QWidget* HeaderWidget(TBaseGridTree& tree)
{
    return tree.Header()->Widget();
}

// Sends a single move that jumps straight to the end point, then releases there. That one move has
// to be enough to start a resize or a column drag.
void Drag(QWidget* widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QTest::mouseMove(widget, to);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

// Top-level drag image windows that are showing.
int VisibleDragImages()
{
    // Drag images are recognised by type alone: a visible top-level QLabel counts, whatever
    // created it.
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QLabel*>(widget) && widget->isVisible())
            ++count;
    }
    return count;
}

} // namespace

TEST(Header, WidgetSitsAboveTheViewportWithTheHeadersHeight)
{
    HeaderTestTree tree;
    ShowWithHeader(tree);
    TVTHeader& header = *tree.Header();
    QWidget* widget = HeaderWidget(tree);
    // A copy is needed because geometry() returns a reference to the live rectangle, which changes
    // once the header's height does.
    const QRect viewport = tree.viewport()->geometry();
    EXPECT_EQ(widget->geometry(), QRect(viewport.x(), viewport.y() - header.Height(), viewport.width(), 17));
    header.SetHeight(24);
    EXPECT_EQ(widget->height(), 24);
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below it.
    // The header and the viewport must touch without gap or overlap.
    EXPECT_EQ(widget->geometry().bottom() + 1, tree.viewport()->geometry().top());
    header.SetOptions(header.Options() & ~hoVisible);
    EXPECT_FALSE(widget->isVisible());
    // The saved rectangle dates from when the header was 17 high, so the top without a header is
    // 17 above it, even though the height has been 24 since.
    EXPECT_EQ(tree.viewport()->geometry().top(), viewport.y() - 17);
}

TEST(Header, BorderDragResizesWithinTheLimits)
{
    struct Case
    {
        const char* name;
        TColumnIndex column;
        // The press is at x = border and the release at border + dx. The width follows the
        // distance travelled, not the pointer's place: pressing at 98 and moving 12 ends at x 110,
        // yet A becomes 100 + 12 = 112. The result is then held to the limits, so C with 120 - 100
        // = 20 stops at its minimum of 90.
        int border, dx, minWidth, maxWidth;
        int expected;
    };
    const Case cases[] = {
        {"wider", 0, 100, 30, 10, 10000, 130},
        {"narrower", 1, 180, -25, 10, 10000, 55},
        {"left of the column's left edge gives the minimum", 0, 100, -200, 10, 10000, 10},
        {"held to the minimum", 2, 300, -100, 90, 10000, 90},
        {"held to the maximum", 0, 100, 200, 10, 150, 150},
        {"pressed two pixels left of the border", 0, 98, 12, 10, 10000, 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the tree and so destroyed after it, which keeps them valid for as long
        // as the tree can call its handlers.
        std::vector<TColumnIndex> before, after, resized;
        HeaderTestTree tree;
        ShowWithHeader(tree);
        TGridTreeColumns& columns = tree.Header()->Columns();
        // Each case's limits enclose the column's starting width, so setting them leaves the width
        // legal and the change can be put down to the drag.
        columns.Items(c.column).SetMinWidth(c.minWidth);
        columns.Items(c.column).SetMaxWidth(c.maxWidth);
        tree.OnBeforeColumnWidthTracking = [&](TVTHeader*, TColumnIndex column, TShiftState) {
            before.push_back(column);
        };
        tree.OnAfterColumnWidthTracking = [&](TVTHeader*, TColumnIndex column) { after.push_back(column); };
        tree.OnColumnResize = [&](TVTHeader* sender, TColumnIndex column) {
            EXPECT_EQ(sender, tree.Header());
            resized.push_back(column);
        };
        Drag(HeaderWidget(tree), {c.border, HeaderY}, {c.border + c.dx, HeaderY});
        EXPECT_EQ(columns.Items(c.column).Width(), c.expected);
        // Tracking is announced exactly once at the start and once at the end, both times for the
        // column left of the border.
        EXPECT_EQ(before, std::vector<TColumnIndex>{c.column});
        EXPECT_EQ(after, std::vector<TColumnIndex>{c.column});
        // How often the resize event fires during a drag is left open; at least one is required.
        EXPECT_FALSE(resized.empty());
        // The mask covers the states that belong to a mouse action. One left over would make the
        // next press or move continue the finished drag.
        EXPECT_EQ(tree.Header()->States() & HeaderMouseStates, 0);
        EXPECT_EQ(CheckColumnInvariants(columns), "");
        // The handlers refer to locals of this loop pass, so they are dropped before those locals
        // go.
        tree.OnBeforeColumnWidthTracking = nullptr;
        tree.OnAfterColumnWidthTracking = nullptr;
        tree.OnColumnResize = nullptr;
    }
}

TEST(Header, BorderOfAColumnThatMayNotBeResizedIsNoSplitter)
{
    int clicks = 0;
    HeaderTestTree tree;
    ShowWithHeader(tree);
    TGridTreeColumn& column = tree.Header()->Columns().Items(0);
    column.SetOptions(column.Options() & ~coResizable);
    // With column dragging left on, the move would start a drag of A, and a drag gives no click to
    // count.
    tree.Header()->SetOptions(tree.Header()->Options() & ~hoDrag);
    tree.OnHeaderClick = [&clicks](TVTHeader*, const TVTHeaderHitInfo&) { ++clicks; };
    // 99 is the last pixel of A, where a resizable column would offer its border. 140 lies in B,
    // which spans 100 .. 179.
    Drag(HeaderWidget(tree), {99, HeaderY}, {140, HeaderY});
    EXPECT_EQ(column.Width(), 100);
    EXPECT_EQ(clicks, 1); // a press and release on two columns, not a resize
    tree.OnHeaderClick = nullptr;
}

TEST(Header, ColumnDragReorders)
{
    struct Case
    {
        const char* name;
        int fromX, toX;
        // Column indexes from left to right after the drop, so {1, 2, 0} reads B, C, A. The half
        // of the target column decides the side: C's middle is at 240, so a drop at 260 puts A
        // after C and one at 200 puts A before it. Likewise A's middle is at 50, so C dropped at
        // 20 goes before A and at 80 after it.
        std::vector<TColumnIndex> order;
        TColumnPosition oldPosition; // -1: no drag event
    };
    // A 0 .. 99, B 100 .. 179, C 180 .. 299.
    const Case cases[] = {
        {"A onto the right half of C", 50, 260, {1, 2, 0}, 0}, {"A onto the left half of C", 50, 200, {1, 0, 2}, 0},
        {"C onto the left half of A", 250, 20, {2, 0, 1}, 2},  {"C onto the right half of A", 250, 80, {0, 2, 1}, 2},
        {"B onto its own column", 120, 170, {0, 1, 2}, -1},    {"B right of the last column", 120, 350, {0, 1, 2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<TColumnIndex, TColumnPosition>> dragged;
        int clicks = 0;
        HeaderTestTree tree;
        ShowWithHeader(tree);
        tree.OnHeaderDragged = [&](TVTHeader* sender, TColumnIndex column, TColumnPosition oldPosition) {
            EXPECT_EQ(sender, tree.Header());
            // The old position equals the column's index here, because every case starts from the
            // order A, B, C.
            dragged.emplace_back(column, oldPosition);
        };
        tree.OnHeaderClick = [&clicks](TVTHeader*, const TVTHeaderHitInfo&) { ++clicks; };
        Drag(HeaderWidget(tree), {c.fromX, HeaderY}, {c.toX, HeaderY});
        const TGridTreeColumns& columns = tree.Header()->Columns();
        EXPECT_EQ(columns.PositionToIndex(), c.order);
        EXPECT_EQ(CheckColumnInvariants(columns), "");
        // Position 0 is a real old position, so only a negative value can stand for a drop that
        // reports nothing.
        if (c.oldPosition >= 0) {
            // Stops before dragged[0] is read from an empty vector.
            ASSERT_EQ(dragged.size(), 1u);
            EXPECT_EQ(dragged[0].second, c.oldPosition);
        } else {
            EXPECT_TRUE(dragged.empty());
        }
        // A drag is never a click.
        EXPECT_EQ(clicks, 0);
        // Dropping has to clean up even when the order stays the same: neither a marked target nor
        // a drag image may remain.
        EXPECT_EQ(columns.DropTarget(), NoColumn);
        EXPECT_EQ(VisibleDragImages(), 0);
        tree.OnHeaderDragged = nullptr;
        tree.OnHeaderClick = nullptr;
    }
}

TEST(Header, EscapeDuringADragCancelsIt)
{
    int clicks = 0, dragged = 0;
    HeaderTestTree tree;
    ShowWithHeader(tree);
    tree.OnHeaderClick = [&clicks](TVTHeader*, const TVTHeaderHitInfo&) { ++clicks; };
    tree.OnHeaderDragged = [&dragged](TVTHeader*, TColumnIndex, TColumnPosition) { ++dragged; };
    QWidget* widget = HeaderWidget(tree);
    // Press and move are sent separately rather than through Drag, because Escape has to arrive
    // while the button is still down.
    QTest::mousePress(widget, Qt::LeftButton, {}, {50, HeaderY});
    QTest::mouseMove(widget, {260, HeaderY});
    // Everything after this is about cancelling, so the test stops if no drag is under way.
    ASSERT_TRUE(tree.Header()->InState(hsDragging));
    // x 260 lies in C, which spans 180 .. 299, so the target is column 2.
    EXPECT_EQ(tree.Header()->Columns().DropTarget(), 2);
    EXPECT_EQ(VisibleDragImages(), 1);
    // The key reaches the tree, which has the focus.
    QTest::keyClick(&tree, Qt::Key_Escape);
    EXPECT_FALSE(tree.Header()->InState(hsDragging | hsDragPending));
    EXPECT_EQ(VisibleDragImages(), 0);
    // The button is still down after the cancel. Neither this further move nor the release may
    // revive the drag, drop the column or count as a click.
    QTest::mouseMove(widget, {280, HeaderY});
    QTest::mouseRelease(widget, Qt::LeftButton, {}, {280, HeaderY});
    EXPECT_EQ(tree.Header()->Columns().PositionToIndex(), (std::vector<TColumnIndex>{0, 1, 2}));
    EXPECT_EQ(dragged, 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(tree.Header()->Columns().DropTarget(), NoColumn);
    // The next click is an ordinary click again.
    QTest::mouseClick(widget, Qt::LeftButton, {}, {50, HeaderY});
    EXPECT_EQ(clicks, 1);
    tree.OnHeaderClick = nullptr;
    tree.OnHeaderDragged = nullptr;
}

TEST(Header, DropOutsideTheTreeIsReportedAndMovesNothing)
{
    std::vector<TColumnIndex> out;
    HeaderTestTree tree;
    ShowWithHeader(tree);
    tree.OnHeaderDraggedOut = [&out](TVTHeader*, TColumnIndex column, QPoint) { out.push_back(column); };
    // Only y leaves the tree, going 300 pixels above the header, while x stays over B. The drop is
    // therefore judged by more than the column at that x.
    Drag(HeaderWidget(tree), {150, HeaderY}, {150, -300});
    EXPECT_EQ(out, std::vector<TColumnIndex>{1});
    EXPECT_EQ(tree.Header()->Columns().PositionToIndex(), (std::vector<TColumnIndex>{0, 1, 2}));
    tree.OnHeaderDraggedOut = nullptr;
}

TEST(Header, DragThatTheHandlerRefusesNeverStarts)
{
    std::vector<TColumnIndex> asked;
    HeaderTestTree tree;
    ShowWithHeader(tree);
    tree.OnHeaderDragging = [&asked](TVTHeader*, TColumnIndex column, bool& allowed) {
        asked.push_back(column);
        // The handler answers through the reference. The drag in this test would otherwise move A
        // behind C, as the same points do in ColumnDragReorders.
        allowed = false;
    };
    Drag(HeaderWidget(tree), {50, HeaderY}, {260, HeaderY});
    // The question is asked once for the whole gesture, and the refusal holds until the button is
    // released.
    EXPECT_EQ(asked, std::vector<TColumnIndex>{0});
    EXPECT_EQ(tree.Header()->Columns().PositionToIndex(), (std::vector<TColumnIndex>{0, 1, 2}));
    tree.OnHeaderDragging = nullptr;
}

TEST(Header, DoubleClickOnABorderAutoFits)
{
    struct Case
    {
        const char* name;
        int nodeWidth;
        bool animated;
    };
    const Case cases[] = {
        {"to the widest node", 157, false},
        {"to the widest node, animated", 143, true},
        {"never narrower than the caption", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderTestTree tree;
        ShowWithHeader(tree);
        tree.SetRootNodeCount(4);
        // Rows answer different widths in column B; the last one is the widest.
        tree.NodeWidth = [&c](PGridNode node, TColumnIndex column) {
            // With four rows the widths in B run from nodeWidth - 3 to nodeWidth, for 157 that is
            // 154, 155, 156, 157, so measuring only the first row would give too little. The other
            // columns answer 500, which would show at once if the wrong column were measured.
            return column == 1 ? c.nodeWidth - 3 + static_cast<int>(node->Index) : 500;
        };
        TVTHeader& header = *tree.Header();
        TVTHeaderOptions options = header.Options() | hoDblClickResize;
        // The animated case leaves this option as it was. Both ways must have reached the final
        // width by the time the events return, since nothing below waits.
        if (!c.animated)
            options |= hoDisableAnimatedResize;
        header.SetOptions(options);
        TGridTreeColumn& column = header.Columns().Items(1);
        column.SetCaptionAlignment(taLeftJustify);
        QWidget* widget = HeaderWidget(tree);
        // A real double click: a click, then the second press as a double click.
        QTest::mouseClick(widget, Qt::LeftButton, {}, {180, HeaderY});
        QTest::mouseDClick(widget, Qt::LeftButton, {}, {180, HeaderY});
        QTest::mouseRelease(widget, Qt::LeftButton, {}, {180, HeaderY});
        // Nothing is painted. The canvas only measures the caption, so one pixel is enough, but it
        // needs the tree's font to give the same text width as the header.
        QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        TCanvas canvas(&scratch);
        canvas.Font().Assign(tree.font());
        // This is the lower bound for the fitted width. In the last case the nodes are at most 3
        // wide, so the caption decides the result.
        const int captionWidth = 2 * column.Spacing() + canvas.TextWidth(column.Text()) + 44;
        // Column B is not the main column: its content starts after the margin.
        EXPECT_EQ(column.Width(), std::max(c.nodeWidth + tree.Margin(), captionWidth));
        // Only the column whose border was hit changes.
        EXPECT_EQ(header.Columns().Items(0).Width(), 100);
        EXPECT_EQ(header.Columns().Items(2).Width(), 120);
    }
}

TEST(Header, ClickFiresHeaderClickWithTheHeaderAsSender)
{
    struct Case
    {
        const char* name;
        Qt::MouseButton button;
        int x;
        TColumnIndex column;
        TVTHeaderHitPositions position;
    };
    // A press two pixels left of a border already counts as a resize, as
    // BorderDragResizesWithinTheLimits shows. 296 is four pixels short of the border at 300 and
    // still has to be a click on C. The empty stretch at 350 gives a click too, but without a
    // column.
    const Case cases[] = {
        {"first column", Qt::LeftButton, 50, 0, hhiOnColumn},
        {"second column", Qt::LeftButton, 150, 1, hhiOnColumn},
        {"last pixel of the last column", Qt::LeftButton, 296, 2, hhiOnColumn},
        {"right of the last column", Qt::LeftButton, 350, NoColumn, hhiNoWhere},
        {"right button", Qt::RightButton, 150, 1, hhiOnColumn},
        {"middle button", Qt::MiddleButton, 250, 2, hhiOnColumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TVTHeaderHitInfo> clicks;
        std::vector<TVTHeader*> senders;
        HeaderTestTree tree;
        ShowWithHeader(tree);
        tree.OnHeaderClick = [&](TVTHeader* sender, const TVTHeaderHitInfo& info) {
            senders.push_back(sender);
            clicks.push_back(info);
        };
        // Shift is held only so that the check on the reported shift state has something to find.
        QTest::mouseClick(HeaderWidget(tree), c.button, Qt::ShiftModifier, {c.x, HeaderY});
        // Guards the reads of element 0 below, and also shows that one press and release gives one
        // event.
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(senders[0], tree.Header());
        EXPECT_EQ(clicks[0].Column, c.column);
        EXPECT_EQ(clicks[0].HitPosition, c.position);
        EXPECT_EQ(clicks[0].Button, c.button);
        EXPECT_EQ(clicks[0].X, c.x);
        EXPECT_EQ(clicks[0].Y, HeaderY);
        EXPECT_TRUE(clicks[0].Shift & ssShift);
        EXPECT_EQ(tree.Header()->Columns().ClickIndex(), c.column);
        // The pressed look ends with the button.
        EXPECT_EQ(tree.Header()->Columns().DownIndex(), NoColumn);
        tree.OnHeaderClick = nullptr;
    }
}

TEST(Header, DoubleClickOnAColumnIsOneClickAndOneDoubleClick)
{
    struct Case
    {
        const char* name;
        bool secondPress; // whether the second press also arrives as a press
        int x;
        std::vector<std::pair<char, TColumnIndex>> events; // c: click, d: double click, b/a: tracking
    };
    // In the border case the first click only tracks B: b and a, with no click. The extra press
    // starts tracking again (b), the double click reports d, and the release ends tracking (a).
    // Tracking names column 1 because the border at 180 belongs to B, while the double click names
    // column 2 because x 180 is the first pixel of C.
    const Case cases[] = {
        {"on a column", false, 250, {{'c', 2}, {'d', 2}}},
        {"on a column, second press delivered", true, 250, {{'c', 2}, {'d', 2}}},
        // Without double-click resizing it is a double click on the column at the point.
        {"on a border, second press delivered", true, 180, {{'b', 1}, {'a', 1}, {'b', 1}, {'d', 2}, {'a', 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<char, TColumnIndex>> events;
        HeaderTestTree tree;
        ShowWithHeader(tree);
        tree.OnHeaderClick = [&events](TVTHeader*, const TVTHeaderHitInfo& info) {
            events.emplace_back('c', info.Column);
        };
        tree.OnHeaderDblClick = [&events](TVTHeader*, const TVTHeaderHitInfo& info) {
            // The double click has to be recognisable from the shift state as well as from the
            // event that delivers it.
            EXPECT_TRUE(info.Shift & ssDouble);
            events.emplace_back('d', info.Column);
        };
        tree.OnBeforeColumnWidthTracking = [&events](TVTHeader*, TColumnIndex column, TShiftState) {
            events.emplace_back('b', column);
        };
        tree.OnAfterColumnWidthTracking = [&events](TVTHeader*, TColumnIndex column) {
            events.emplace_back('a', column);
        };
        QWidget* widget = HeaderWidget(tree);
        QTest::mouseClick(widget, Qt::LeftButton, {}, {c.x, HeaderY});
        // Both sequences must lead to the same events, so the press before a double click may not
        // add a click of its own.
        if (c.secondPress)
            QTest::mousePress(widget, Qt::LeftButton, {}, {c.x, HeaderY});
        QTest::mouseDClick(widget, Qt::LeftButton, {}, {c.x, HeaderY});
        QTest::mouseRelease(widget, Qt::LeftButton, {}, {c.x, HeaderY});
        // Order matters as well as content. On a column the release after the double click must
        // not add a second click.
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(tree.Header()->Columns().DownIndex(), NoColumn);
        EXPECT_EQ(tree.Header()->States() & HeaderMouseStates, 0);
        tree.OnHeaderClick = nullptr;
        tree.OnHeaderDblClick = nullptr;
        tree.OnBeforeColumnWidthTracking = nullptr;
        tree.OnAfterColumnWidthTracking = nullptr;
    }
}

TEST(Header, ClickOnAColumnCheckBoxTogglesIt)
{
    std::vector<TVTHeaderHitPositions> positions;
    HeaderTestTree tree;
    ShowWithHeader(tree);
    TGridTreeColumn& column = tree.Header()->Columns().Items(1);
    column.SetCheckBox(true);
    tree.OnHeaderClick = [&positions](TVTHeader*, const TVTHeaderHitInfo& info) {
        positions.push_back(info.HitPosition);
    };
    // Painting places the box; the click tests against where it went.
    HeaderWidget(tree)->repaint();
    // The box's rectangle means something only once painting has set it, so the test stops here if
    // the column has no image.
    ASSERT_TRUE(column.HasImage());
    const QPoint box = column.ImageRect().center();
    QTest::mouseClick(HeaderWidget(tree), Qt::LeftButton, {}, box);
    EXPECT_EQ(column.CheckState(), csCheckedNormal);
    QTest::mouseClick(HeaderWidget(tree), Qt::LeftButton, {}, box);
    EXPECT_EQ(column.CheckState(), csUncheckedNormal);
    // Beside the box it is a plain column click.
    QTest::mouseClick(HeaderWidget(tree), Qt::LeftButton, {}, {170, HeaderY});
    EXPECT_EQ(column.CheckState(), csUncheckedNormal);
    // The hit position is a set of flags: a hit on the box is also a hit on the icon area and on
    // the column. Toggling does not swallow the click, so all three clicks are reported.
    const TVTHeaderHitPositions onBox = hhiOnColumn | hhiOnIcon | hhiOnCheckbox;
    EXPECT_EQ(positions, (std::vector<TVTHeaderHitPositions>{onBox, onBox, hhiOnColumn}));
    tree.OnHeaderClick = nullptr;
}

TEST(Header, MouseEventsGetHeaderRelativePoints)
{
    std::vector<QPoint> downs, ups;
    HeaderTestTree tree;
    ShowWithHeader(tree);
    tree.OnHeaderMouseDown = [&downs](TVTHeader*, Qt::MouseButton, TShiftState, int x, int y) {
        downs.emplace_back(x, y);
    };
    tree.OnHeaderMouseUp = [&ups](TVTHeader*, Qt::MouseButton, TShiftState, int x, int y) { ups.emplace_back(x, y); };
    // Different values for x and y make swapped coordinates show, and a y of 4 lies inside the
    // header only if it counts from the header's top.
    QTest::mouseClick(HeaderWidget(tree), Qt::RightButton, {}, {33, 4});
    EXPECT_EQ(downs, std::vector<QPoint>{QPoint(33, 4)});
    EXPECT_EQ(ups, std::vector<QPoint>{QPoint(33, 4)});
    tree.OnHeaderMouseDown = nullptr;
    tree.OnHeaderMouseUp = nullptr;
}

TEST(Header, HeightSplitter)
{
    struct Case
    {
        const char* name;
        bool doubleClick;
        // dy is the change asked for, before the limits: 17 + 40 = 57 is held to 30, and 17 - 30 =
        // -13 is held to 12.
        int dy, minHeight, maxHeight, defaultHeight;
        int expected;
    };
    const Case cases[] = {
        {"drag grows", false, 9, 10, 10000, 17, 26},
        {"drag is held to the maximum", false, 40, 10, 30, 17, 30},
        {"drag is held to the minimum", false, -30, 12, 10000, 17, 12},
        {"double click takes the minimum height, not the default", true, 0, 12, 10000, 20, 12},
        {"double click without a default height does nothing", true, 0, 0, 10000, 0, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderTestTree tree;
        ShowWithHeader(tree);
        TVTHeader& header = *tree.Header();
        header.SetOptions(header.Options() | hoHeightResize | hoHeightDblClickResize);
        header.SetMinHeight(c.minHeight);
        header.SetMaxHeight(c.maxHeight);
        header.SetDefaultHeight(c.defaultHeight);
        // Set last because the setters above can move the height themselves: it follows a changed
        // default that it was equal to, and a raised minimum lifts it. The splitter point below is
        // right only for a height of 17.
        header.SetHeight(17);
        QWidget* widget = HeaderWidget(tree);
        const QPoint splitter(50, 16); // the last pixel row of the header
        if (c.doubleClick) {
            QTest::mouseDClick(widget, Qt::LeftButton, {}, splitter);
            QTest::mouseRelease(widget, Qt::LeftButton, {}, splitter);
        } else {
            // The press is in row 16, one less than the height, so the pointer has to travel dy +
            // 1 to reach y = 17 + dy. For dy = 9 it goes from 16 to 26, the expected height.
            Drag(widget, splitter, splitter + QPoint(0, c.dy + 1));
        }
        EXPECT_EQ(header.Height(), c.expected);
        EXPECT_EQ(widget->height(), c.expected);
    }
}

TEST(Header, HeightSetterLimits)
{
    struct Case
    {
        const char* name;
        // A function rather than a number, because some cases need two setters in a fixed order.
        std::function<void(TVTHeader&)> change;
        int height; // -1: held to 5 % of the client height with the header
    };
    const Case cases[] = {
        {"below the minimum", [](TVTHeader& h) { h.SetHeight(3); }, 10},
        {"above the maximum",
         [](TVTHeader& h) {
             // The maximum comes first, so that it is the height setter that has to hold 50 down
             // to 30.
             h.SetMaxHeight(30);
             h.SetHeight(50);
         },
         30},
        {"a raised minimum lifts the height", [](TVTHeader& h) { h.SetMinHeight(25); }, 25},
        {"the height follows the default it equals", [](TVTHeader& h) { h.SetDefaultHeight(21); }, 21},
        {"a height apart from the default stays",
         [](TVTHeader& h) {
             // 19 differs from the default of 17, which cuts the tie between them, so the new
             // default of 21 no longer carries the height along.
             h.SetHeight(19);
             h.SetDefaultHeight(21);
         },
         19},
        {"a share of the client height as the maximum",
         [](TVTHeader& h) {
             // The share is set before the height, so the request for 100 has to be held to it.
             h.FixedAreaConstraints().SetMaxHeightPercent(5);
             h.SetHeight(100);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderTestTree tree;
        ShowWithHeader(tree);
        TVTHeader& header = *tree.Header();
        c.change(header);
        if (c.height >= 0) {
            EXPECT_EQ(header.Height(), c.height);
        } else {
            // At most 5 % of the client height together with the header.
            EXPECT_LE(header.Height(), (tree.ClientHeight() + header.Height()) * 5 / 100 + 1);
            // Five percent of a tree 200 high is about 10, so the limit has to pull the header
            // below its starting 17 although 100 was asked for.
            EXPECT_LT(header.Height(), 17);
        }
    }
}

TEST(Header, HotTrackingFollowsTheMouseAndEndsWhenItLeaves)
{
    HeaderTestTree tree;
    ShowWithHeader(tree);
    TVTHeader& header = *tree.Header();
    header.SetOptions(header.Options() | hoHotTrack);
    QWidget* widget = HeaderWidget(tree);
    // Built by hand to be a move with no button pressed. Sending it does not move the real cursor,
    // and it is handled before sendEvent returns.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, HeaderY), widget->mapToGlobal(QPointF(150, HeaderY)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    EXPECT_EQ(header.Columns().HoverIndex(), 1);
    EXPECT_TRUE(tree.HeaderTimerActive());
    // While the mouse stays, a tick changes nothing.
    QCursor::setPos(widget->mapToGlobal(QPoint(150, HeaderY)));
    // Called directly, so the test neither waits for the timer nor depends on its interval.
    header.HandleTimer();
    EXPECT_EQ(header.Columns().HoverIndex(), 1);
    // Once it left the header, the tick ends hot tracking.
    QCursor::setPos(widget->mapToGlobal(QPoint(150, 100)));
    header.HandleTimer();
    EXPECT_EQ(header.Columns().HoverIndex(), NoColumn);
    // Ending hot tracking has to stop the timer too, or it would go on ticking with nothing to
    // watch.
    EXPECT_FALSE(tree.HeaderTimerActive());
}

TEST(Header, OwnerDrawnBackgroundIsOfferedToTheHandler)
{
    std::vector<TColumnIndex> drawn;
    HeaderTestTree tree;
    ShowWithHeader(tree);
    TVTHeader& header = *tree.Header();
    header.SetOptions(header.Options() | hoOwnerDraw);
    header.Columns().Items(1).SetStyle(vsOwnerDraw);
    tree.OnHeaderDrawQueryElements = [](TVTHeader*, THeaderPaintInfo& info, THeaderPaintElements& elements) {
        // The header can also be asked about a part without a column, in which case the pointer is
        // null. Plain assignment claims the background alone and leaves the other elements to the
        // header.
        if (info.Column)
            elements = hpeBackground;
    };
    tree.OnAdvancedHeaderDraw = [&drawn](TVTHeader*, THeaderPaintInfo& info, THeaderPaintElements elements) {
        ASSERT_EQ(elements, hpeBackground);
        drawn.push_back(info.Column->Index());
        info.TargetCanvas->Brush().Color = clLime;
        info.TargetCanvas->Brush().Style = bsSolid;
        info.TargetCanvas->FillRect(info.PaintRectangle);
    };
    // Grabbing paints the widget inside this call, so both handlers have run by the time it
    // returns.
    const QImage image = HeaderWidget(tree)->grab().toImage();
    // The header option alone does not hand a column to the handler: A and C lack the owner-draw
    // style and must not turn up here.
    EXPECT_EQ(drawn, std::vector<TColumnIndex>{1});
    // The second pixel of B, near the top edge, shows the handler's lime. The point in A shows
    // that the fill stayed within B's rectangle.
    EXPECT_EQ(image.pixelColor(101, 2), QColor(0, 255, 0));
    EXPECT_NE(image.pixelColor(50, 2), QColor(0, 255, 0));
    tree.OnHeaderDrawQueryElements = nullptr;
    tree.OnAdvancedHeaderDraw = nullptr;
}

TEST(Header, RenderedHeaderShowsCellsBordersAndBackground)
{
    HeaderTestTree tree;
    ShowWithHeader(tree);
    TVTHeader& header = *tree.Header();
    header.SetStyle(hsXPStyle);
    header.SetBackground(RGBToColor(200, 30, 30));
    header.SetSortColumn(1);
    header.SetSortDirection(sdDescending);
    // Turns theme drawing off so that the header paints fixed colours, which the exact comparisons
    // below depend on.
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() & ~toThemeAware);
    const QImage image = tree.grab().toImage();
    orvtest::SaveImage(image, "header_xp.png");
    // The image covers the whole tree, so points given in header coordinates have to be shifted by
    // the header widget's place in it.
    const QPoint origin = HeaderWidget(tree)->mapTo(&tree, QPoint(0, 0));
    auto at = [&](int x, int y) { return image.pixelColor(origin + QPoint(x, y)); };
    const QColor fill(0xEB, 0xEA, 0xDB); // the normal button's face
    // Background right of the last column, and the client area below the header.
    EXPECT_EQ(at(350, HeaderY), QColor(200, 30, 30));
    EXPECT_EQ(at(50, header.Height() + 40), tree.viewport()->palette().color(QPalette::Base));
    // Each cell's right edge carries the two-pixel separator.
    for (int border : {100, 180, 300}) {
        SCOPED_TRACE(border);
        // The separator takes the cell's last two pixels, dark then white: for the border at 100
        // these are x 98 and 99. Five pixels left of the border the plain face has to be back.
        EXPECT_EQ(at(border - 2, HeaderY), QColor(0xC7, 0xC5, 0xB2));
        EXPECT_EQ(at(border - 1, HeaderY), QColor(255, 255, 255));
        EXPECT_EQ(at(border - 5, 1), fill);
    }
    // The caption's ink lies inside its cell, after the margin.
    const QRect cellA(origin + QPoint(0, 0), QSize(97, header.Height() - 3));
    // Both cells are cut three pixels short on the right and at the bottom, 100 to 97 here and 80
    // to 77 for B, so the separator and lower edge do not count as ink. The bounds are relative to
    // the cut-out, so 0 is the cell's left edge.
    const QRect inkA = orvtest::InkBounds(image.copy(cellA), fill.rgb());
    ASSERT_FALSE(inkA.isEmpty());
    EXPECT_GE(inkA.left(), 4);
    EXPECT_LT(inkA.right(), 40);
    // The sort column shows a glyph right of its caption.
    const QRect cellB(origin + QPoint(100, 0), QSize(77, header.Height() - 3));
    const QRect inkB = orvtest::InkBounds(image.copy(cellB), fill.rgb());
    ASSERT_FALSE(inkB.isEmpty());
    // Both captions are a single letter, so ink reaching clearly further right in B than in A has
    // to come from the sort glyph.
    EXPECT_GT(inkB.right(), inkA.right() + 4);
}

TEST(Header, ThemedRenderingDrawsSectionsApartFromBackgroundAndClient)
{
    HeaderTestTree tree;
    ShowWithHeader(tree);
    TVTHeader& header = *tree.Header();
    header.SetBackground(RGBToColor(200, 30, 30));
    header.SetSortColumn(2);
    header.Columns().Items(0).SetText(QString::fromUtf8("Größe"));
    const QImage image = tree.grab().toImage();
    orvtest::SaveImage(image, "header_themed.png");
    const QPoint origin = HeaderWidget(tree)->mapTo(&tree, QPoint(0, 0));
    const QColor section = image.pixelColor(origin + QPoint(60, header.Height() / 2));
    // A theme's colours are not known in advance, so a section is only required to differ from its
    // surroundings. The background was set above and can be compared exactly.
    EXPECT_NE(section, QColor(200, 30, 30));
    EXPECT_NE(section, tree.viewport()->palette().color(QPalette::Base));
    EXPECT_EQ(image.pixelColor(origin + QPoint(350, HeaderY)), QColor(200, 30, 30));
}

TEST(Header, ColumnHintShowsAsPlainText)
{
    HeaderTestTree tree;
    ShowWithHeader(tree);
    TVTHeader& header = *tree.Header();
    header.Columns().Items(0).SetHint("plain");
    header.Columns().Items(1).SetHint("<b>due</b> & more");
    QWidget* widget = HeaderWidget(tree);
    // Sends the tooltip request straight to the widget, without hovering or delay, and returns the
    // text shown afterwards.
    auto askHint = [widget](int x) {
        QHelpEvent help(QEvent::ToolTip, QPoint(x, HeaderY), widget->mapToGlobal(QPoint(x, HeaderY)));
        QApplication::sendEvent(widget, &help);
        return HintWindow::Text();
    };
    EXPECT_TRUE(askHint(150).isEmpty()); // hints are off by default
    header.SetOptions(header.Options() | hoShowHint);
    const QString shown = askHint(150);
    // Markup in a hint is shown as typed, not interpreted.
    EXPECT_EQ(shown, QStringLiteral("<b>due</b> & more"));
    // The first hint is still up at this point, so this also checks that moving to another column
    // replaces the text.
    const QString other = askHint(50);
    EXPECT_EQ(other, QStringLiteral("plain"));
    // The hint window is not owned by this tree, so it is hidden here to keep it from staying up
    // for later tests.
    HintWindow::HideText();
}

TEST(Header, RightClickOpensTheHeaderMenuOrTheOneTheTreeGives)
{
    std::vector<TColumnIndex> asked;
    // Declared before the tree so that they outlive it, because the header is later given a
    // pointer to one of them.
    QMenu own, given;
    own.addAction("own");
    given.addAction("given");
    HeaderTestTree tree;
    ShowWithHeader(tree);
    tree.OnGetPopupMenu = [&](TBaseGridTree* sender, PGridNode node, TColumnIndex column, QPoint, bool&, QMenu*& menu) {
        EXPECT_EQ(sender, &tree);
        // A click on the header belongs to no node, so the handler gets null together with the
        // column under the pointer.
        EXPECT_EQ(node, nullptr);
        asked.push_back(column);
        // The menu comes in as a reference to a pointer, so assigning it tells the tree which menu
        // to open.
        menu = &given;
    };
    QTest::mouseClick(HeaderWidget(tree), Qt::RightButton, {}, {250, HeaderY});
    EXPECT_EQ(asked, std::vector<TColumnIndex>{2});
    // The menu is still open although mouseClick has returned, so opening it must not block until
    // the user chooses.
    EXPECT_TRUE(given.isVisible());
    // Closed before the next click, so that the first menu does not stay open alongside the
    // second.
    given.hide();
    tree.Header()->SetPopupMenu(&own);
    QTest::mouseClick(HeaderWidget(tree), Qt::RightButton, {}, {50, HeaderY});
    EXPECT_TRUE(own.isVisible());
    EXPECT_EQ(asked.size(), 1u); // the header's own menu needs no question
    own.hide();
    tree.OnGetPopupMenu = nullptr;
}
