// The window side of scrolling and the input timers: the mouse wheel,
// auto-scrolling near the edges while a rubber band is drawn or the wheel
// pans, the expand, scroll and search timers, and what losing the focus or
// having a mode cancelled (deactivation, hiding) clears.
#include "components/GridTrees/BaseGridTree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace {

// How far the wheel-panning origin may be left before anything moves.
constexpr int PanningDeadZone = 8;

// The wheel's whole notches (120 units of angle each).
constexpr int WheelNotch = 120;

} // namespace

// --- Window events --------------------------------------------------------------------------------

bool TBaseGridTree::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Tab moves the focus between controls unless the tree wants it.
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is let through because Shift+Tab arrives as Backtab. The key goes straight to
        // keyPressEvent, since the base class would use it to move the focus first; with Ctrl or
        // Alt it stays with the base class.
        if (FWantTabs && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
        break;
    }
    case QEvent::WindowDeactivate:
        WMCancelMode();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}

bool TBaseGridTree::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        // The event counts as handled even when there is no hint to show, so the base class never
        // adds a tool tip of its own.
        if (!ShowHintAt(help->pos()))
            CancelHint();
        return true;
    }
    case QEvent::Leave:
        MouseLeft();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TBaseGridTree::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Only a tree with no selection and with toGhostedIfUnfocused set is left as it is;
    // WMKillFocus tests the same pair when the focus goes.
    if (SelectedCount() > 0 || !(FOptions->PaintOptions() & toGhostedIfUnfocused))
        Invalidate();
}

void TBaseGridTree::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    WMKillFocus();
}

void TBaseGridTree::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // Hot tracking and hints need the mouse's movements without a button held.
    viewport()->setMouseTracking(true);
    // Installing a filter again on the same object does not double it in Qt, so repeated showing
    // still reports each bar change once.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

void TBaseGridTree::hideEvent(QHideEvent* event)
{
    WMCancelMode();
    // A hidden window pans nothing; its overlay and mouse grab go with it.
    StopWheelPanning();
    CancelHint();
    QAbstractScrollArea::hideEvent(event);
}

bool TBaseGridTree::eventFilter(QObject* watched, QEvent* event)
{
    // Only a bar shown or hidden on its own counts, not one hidden with the window.
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) && !FDestroying) {
        const bool show = event->type() == QEvent::ShowToParent;
        if (watched == verticalScrollBar())
            DoShowScrollBar(Qt::Vertical, show);
        else if (watched == horizontalScrollBar())
            DoShowScrollBar(Qt::Horizontal, show);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TBaseGridTree::StopModeTimers()
{
    // Only the timers stop here. The state bits that belong to them stay set, so each caller
    // clears the ones it is responsible for.
    for (TTimerId id : {ExpandTimer, EditTimer, HeaderTimer, ScrollTimer, SearchTimer})
        FTimers.KillTimer(id);
}

void TBaseGridTree::WMKillFocus()
{
    CancelHint();
    // Panning has to end through its own method, because stopping the timer alone would leave the
    // mouse grabbed and the overlay in place.
    StopWheelPanning();
    StopModeTimers();
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
    // The scroll bits must go together with the killed timer: DoAutoScroll starts the timer only
    // while neither is set, so a leftover bit would keep auto-scrolling from ever starting again.
    DoStateChange(0, tsEditPending | tsNodeHeightTracking | tsNodeHeightTrackPending | tsIncrementalSearching |
                         tsLeftButtonDown | tsMiddleButtonDown | tsRightButtonDown | tsOLEDragPending | tsScrolling |
                         tsScrollPending | tsControlDragPending);
    // With nothing selected and the ghosting option on, the focused node is the only one
    // repainted; otherwise the whole tree is.
    if (SelectedCount() == 0 && (FOptions->PaintOptions() & toGhostedIfUnfocused))
        InvalidateNode(FFocusedNode);
    else
        Invalidate();
}

void TBaseGridTree::WMCancelMode()
{
    StopModeTimers();
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
    // Asked before the drawing states are cleared, because the repaint that removes the rubber
    // band depends on the answer as it was until now.
    const bool drawing = IsMouseSelecting();
    DoStateChange(0, tsClearPending | tsDrawSelPending | tsDrawSelecting | tsEditPending | tsIncrementalSearching |
                         tsOLEDragPending | tsControlDragPending);
    if (drawing)
        Invalidate();
}

// --- Wheel ------------------------------------------------------------------------------------------

void TBaseGridTree::wheelEvent(QWheelEvent* event)
{
    CancelHint();
    event->accept();
    // Touchpads send fractions of a notch; they add up to whole notches.
    const QPoint delta = event->angleDelta() + FWheelRemainder;
    const QPoint notches(delta.x() / WheelNotch, delta.y() / WheelNotch);
    // The rest keeps its sign because the division truncates towards zero. Three events of 50
    // units add up to 50, 100 and 150; the third yields one notch and leaves 30.
    FWheelRemainder = delta - notches * WheelNotch;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int lines = QApplication::wheelScrollLines();
    // Fixed columns do not scroll, so a horizontal page is the client width without them;
    // otherwise a page would skip content hidden behind them.
    const int fixedWidth = FHeader ? FHeader->Columns().GetVisibleFixedWidth() : 0;
    const int direction = UseRightToLeftAlignment() ? -1 : 1;

    const auto scrollHorizontally = [&](int factor) {
        // With Ctrl a notch moves a whole page, without it as many horizontal increments as the
        // system's lines per notch.
        const int step =
            ctrl ? (ClientWidth() - fixedWidth) * factor : FScrollBarOptions->HorizontalIncrement() * lines * factor;
        SetOffsetX(FOffsetX + direction * step);
    };
    if (notches.y() != 0) {
        // A vertical wheel falls back to horizontal scrolling when Shift is held or when all rows
        // fit into the window.
        if (FRangeY > ClientHeight() && !shift) {
            // FOffsetY is zero at the top and negative further down, so a downward notch, which is
            // negative, can simply be added. At 3 lines and a node height of 18, one notch down
            // adds -54. The cast keeps the product signed.
            const int step = ctrl ? ClientHeight() * notches.y() : lines * notches.y() * int(FDefaultNodeHeight);
            SetOffsetY(FOffsetY + step);
        } else {
            scrollHorizontally(notches.y());
        }
    }
    if (notches.x() != 0)
        scrollHorizontally(notches.x());
}

// --- Auto-scroll ------------------------------------------------------------------------------------

bool TBaseGridTree::CanAutoScroll() const
{
    // Panning scrolls even without toAutoScroll, since the user asked for it explicitly, but like
    // the other modes it waits until the header is idle.
    const bool panning = InState(tsWheelPanning | tsWheelScrolling);
    if (!((FOptions->AutoOptions() & toAutoScroll) || panning) || !HeaderIdle())
        return false;
    // A drag scrolls wherever it rests over the tree, on a node or not.
    return InState(tsDrawSelPending | tsDrawSelecting | tsControlDragging) || panning || FIsDropTarget;
}

TBaseGridTree::TScrollDirections TBaseGridTree::DetermineScrollDirections(int x, int y)
{
    TScrollDirections result = 0;
    if (!CanAutoScroll())
        return result;
    // While panning, only the distance from the origin counts. Whether the content can still move
    // that way is left to DoTimerScroll, which drops directions that have reached their end.
    if (InState(tsWheelPanning | tsWheelScrolling)) {
        if (x < FLastClickPos.x() - PanningDeadZone)
            result |= sdLeft;
        if (x > FLastClickPos.x() + PanningDeadZone)
            result |= sdRight;
        if (y < FLastClickPos.y() - PanningDeadZone)
            result |= sdUp;
        if (y > FLastClickPos.y() + PanningDeadZone)
            result |= sdDown;
        return result;
    }
    // The sensitive band along each edge is one default node height deep. Positions beyond the
    // edge, negative ones included, count as inside the band.
    const int edge = FDefaultNodeHeight;
    if (x < edge && FEffectiveOffsetX != 0)
        result |= sdLeft;
    if (ClientWidth() + FEffectiveOffsetX < FRangeX && x > ClientWidth() - edge)
        result |= sdRight;
    if (y < edge && FOffsetY != 0)
        result |= sdUp;
    // FOffsetY is never subtracted as a positive amount here: with a client height of 300, an
    // offset of -200 and a range of 800, the visible part ends at 500, so there is more below.
    if (ClientHeight() - FOffsetY < FRangeY && y > ClientHeight() - edge)
        result |= sdDown;
    return result;
}

// Starts and stops edge scrolling in two stages: the pending state waits for FAutoScrollDelay,
// then HandleInputTimer switches to the shorter-lived ticks of tsScrolling. Panning leaves early
// because StartWheelPanning already runs the timer for it.
void TBaseGridTree::DoAutoScroll(int x, int y)
{
    FScrollDirections = DetermineScrollDirections(x, y);
    if (InState(tsWheelPanning | tsWheelScrolling))
        return;
    if (FScrollDirections == 0) {
        // Leaving the edge band before the delay has passed ends the pending state too, so merely
        // crossing the band scrolls nothing.
        if (InState(tsScrollPending | tsScrolling)) {
            FTimers.KillTimer(ScrollTimer);
            DoStateChange(0, tsScrollPending | tsScrolling);
        }
    } else if (!InState(tsScrollPending | tsScrolling)) {
        DoStateChange(tsScrollPending);
        FTimers.SetTimer(ScrollTimer, FAutoScrollDelay);
    }
}

void TBaseGridTree::DoTimerScroll()
{
    // The mouse may rest: the last position it reported is where it is.
    const QPoint p = FLastMousePos;
    const QRect client(0, 0, ClientWidth(), ClientHeight());
    const bool inside = client.contains(p);
    const bool panning = InState(tsWheelPanning | tsWheelScrolling);
    // Panning looks at the mouse anew on each tick; edge scrolling keeps the directions that
    // DoAutoScroll found.
    if (panning)
        FScrollDirections = DetermineScrollDirections(p.x(), p.y());
    // Outside the client area edge scrolling goes on only for a rubber band, which users drag past
    // the edge.
    if (!(InState(tsDrawSelecting) || inside || panning))
        return;

    int deltaX = 0;
    int deltaY = 0;
    // A step is kept to at most one window height so that no rows are jumped over, and the inner
    // maximum keeps it usable when the window has no height.
    const int vertical = std::min<int>(FScrollBarOptions->VerticalIncrement(), std::max(ClientHeight(), 1));
    const int horizontal = FScrollBarOptions->HorizontalIncrement();
    // Outside the window the step grows with the distance: an increment of 20 with the mouse 5
    // pixels past the edge gives 100. The distance is negative or zero if the mouse left by
    // another side, and then counts as 1.
    const auto step = [&](int increment, int distanceOutside) {
        return inside ? increment : increment * std::max(distanceOutside, 1);
    };
    // When panning, the speed is the distance beyond the dead zone: with the origin at y 200 and
    // the mouse at 150, the content moves down by 200 - 8 - 150 = 42 per tick.
    if (FScrollDirections & sdUp) {
        if (FOffsetY >= 0)
            FScrollDirections &= ~sdUp;
        else
            deltaY = panning ? FLastClickPos.y() - PanningDeadZone - p.y() : step(vertical, -p.y());
    }
    if (FScrollDirections & sdDown) {
        // The lowest offset is client height minus range, for example 300 - 800 = -500. Content
        // shorter than the window would give a positive limit, which is cut to 0 so that nothing
        // moves.
        if (FOffsetY <= std::min(ClientHeight() - FRangeY, 0))
            FScrollDirections &= ~sdDown;
        else
            deltaY = panning ? FLastClickPos.y() + PanningDeadZone - p.y() : -step(vertical, p.y() - client.height());
    }
    if (FScrollDirections & sdLeft) {
        // FEffectiveOffsetX counts the other way from FOffsetY: it is zero at the left end and
        // grows to the right.
        if (FEffectiveOffsetX <= 0)
            FScrollDirections &= ~sdLeft;
        else
            deltaX = panning ? FLastClickPos.x() - PanningDeadZone - p.x() : step(horizontal, -p.x());
    }
    if (FScrollDirections & sdRight) {
        if (FEffectiveOffsetX >= std::max(FRangeX - ClientWidth(), 0))
            FScrollDirections &= ~sdRight;
        else
            deltaX = panning ? FLastClickPos.x() + PanningDeadZone - p.x() : -step(horizontal, p.x() - client.width());
    }
    // The deltas above are meant for the screen; in a right-to-left tree FOffsetX runs the other
    // way, as in the wheel handling.
    if (UseRightToLeftAlignment())
        deltaX = -deltaX;

    if (deltaX != 0 || deltaY != 0) {
        if (InState(tsDrawSelecting)) {
            // The offset changes first, because the selection rectangle is then worked out for the
            // content that has moved under a resting mouse.
            DoSetOffsetXY(QPoint(FOffsetX + deltaX, FOffsetY + deltaY), DefaultScrollUpdateFlags);
            CalculateSelectionRect(p.x(), p.y());
            HandleDrawSelection(p.x(), p.y());
            viewport()->update();
        } else {
            DoSetOffsetXY(QPoint(FOffsetX + deltaX, FOffsetY + deltaY), DefaultScrollUpdateFlags);
        }
        // Scrolling the viewport moves its children; the panning origin stays where it was.
        if (FPanningWindow)
            FPanningWindow->move(FLastClickPos - FPanningWindow->rect().center());
    }
    // With no direction left the timer ends and both bits are cleared, so DoAutoScroll can start
    // afresh. Panning keeps its timer, since the mouse may turn back towards content that can
    // still move.
    if (FScrollDirections == 0 && !panning) {
        FTimers.KillTimer(ScrollTimer);
        DoStateChange(0, tsScrollPending | tsScrolling);
    }
}

void TBaseGridTree::HandleInputTimer(int id)
{
    switch (id) {
    case ScrollTimer:
        // The first tick after the delay ends the pending stage and gives the timer the scrolling
        // interval; it scrolls at once as well.
        if (InState(tsScrollPending)) {
            CancelHint();
            FTimers.SetTimer(ScrollTimer, FAutoScrollInterval);
            DoStateChange(tsScrolling, tsScrollPending);
        }
        DoTimerScroll();
        break;
    case SearchTimer:
        // The search ends when its timer runs out.
        StopIncrementalSearch();
        break;
    default:
        break;
    }
}

// --- Events ---------------------------------------------------------------------------------------------

void TBaseGridTree::DoShowScrollBar(Qt::Orientation bar, bool show)
{
    if (OnShowScrollbar)
        OnShowScrollbar(this, bar, show);
}

void TBaseGridTree::DoGetImageText(PGridNode node, TVTImageKind kind, TColumnIndex column, QString& text)
{
    if (OnGetImageText)
        OnGetImageText(this, node, kind, column, text);
}
