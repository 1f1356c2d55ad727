// Mouse handling: focusing and selecting by click (single, Ctrl toggles,
// Shift ranges), the rubber band and what it selects, expand buttons, check
// boxes pressed and released, edit on a second click, hot tracking, the
// context menu on the right button's release and wheel panning on the middle
// button. Every button first runs a hit test; the Handle* operations act on it.
#include "components/GridTrees/BaseGridTree.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include <cstdlib>
#include <utility>

namespace {

// The corners of a rubber band rectangle (top-left = where the drag started,
// size = the way to the other corner), as left, top, right, bottom.
struct TBand
{
    // Stays false for a null rectangle, so callers can tell "no band yet" from a band whose
    // corners happen to be 0.
    bool Valid = false;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    // Puts the corners in order, because a drag up or to the left gives a negative size. A start
    // at (100, 50) with size (-30, 20) becomes Left 70, Top 50, Right 100, Bottom 70.
    explicit TBand(const QRect& r)
    {
        // A QRect is null when width and height are both 0, which covers a default QRect as well
        // as a band that has not moved yet. A band with just one of them at 0 still counts.
        if (r.isNull())
            return;
        Valid = true;
        // Computed from the width because QRect::right() is one less than left plus width, which
        // would shift the corner by a pixel.
        const int x2 = r.left() + r.width();
        const int y2 = r.top() + r.height();
        Left = std::min(r.left(), x2);
        Right = std::max(r.left(), x2);
        Top = std::min(r.top(), y2);
        Bottom = std::max(r.top(), y2);
    }
};

} // namespace

// True without a header, or while the header is in none of its mouse states. The right and middle
// button handlers ask this before they act on the tree.
bool TBaseGridTree::HeaderIdle() const
{
    return !FHeader || !FHeader->InState(HeaderMouseStates);
}

// --- Button events -----------------------------------------------------------------------------------------

void TBaseGridTree::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    FLastMousePos = pos;
    // A mark left by an earlier drag must not outlive this press, or the matching release would be
    // swallowed in mouseReleaseEvent.
    FReleaseTakenByDrag = Qt::NoButton;
    CancelHint();
    event->accept();
    THitInfo hitInfo;
    const TVTSelectionOptions selection = FOptions->SelectionOptions();
    switch (event->button()) {
    case Qt::LeftButton:
        DoStateChange(tsLeftButtonDown);
        // Noted on the press and consumed by the release, which raises the click. A double click
        // or a release taken by a drag resets it in between.
        FClicked = true;
        GetHitTestInfoAt(pos.x(), pos.y(), true, hitInfo);
        HandleMouseDown(event, hitInfo);
        break;
    case Qt::RightButton:
        // Set before HandleMouseDown, which reads this state to decide whether a selection must
        // survive for the context menu.
        DoStateChange(tsRightButtonDown);
        if (HeaderIdle() && (selection & toRightClickSelect)) {
            GetHitTestInfoAt(pos.x(), pos.y(), true, hitInfo);
            HandleMouseDown(event, hitInfo);
        }
        break;
    case Qt::MiddleButton:
        DoStateChange(tsMiddleButtonDown);
        if (!HeaderIdle())
            break;
        // Panning needs content that exceeds the client area in at least one direction. A view 400
        // wide and 200 high with a range of 300 by 900 qualifies through its height.
        if ((FOptions->MiscOptions() & toWheelPanning) && !InState(tsWheelPanning | tsWheelScrolling) &&
            (ClientWidth() < FRangeX || ClientHeight() < FRangeY)) {
            FLastClickPos = pos;
            StartWheelPanning(pos);
            break;
        }
        // Reached when panning is disabled, already under way, or pointless because everything
        // fits. Any panning is stopped first, since HandleMouseDown would otherwise spend the
        // click on stopping it.
        StopWheelPanning();
        if (selection & toMiddleClickSelect) {
            GetHitTestInfoAt(pos.x(), pos.y(), true, hitInfo);
            HandleMouseDown(event, hitInfo);
        }
        break;
    default:
        // Takes back the accept above, so Qt offers buttons the tree has no use for to the parent
        // widget.
        event->ignore();
        break;
    }
}

void TBaseGridTree::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    FLastMousePos = pos;
    event->accept();
    if (FReleaseTakenByDrag != Qt::NoButton && event->button() == FReleaseTakenByDrag) {
        // The drag that ended already finished this click.
        FReleaseTakenByDrag = Qt::NoButton;
        // Without this the swallowed release would leave a click noted that the drag has already
        // used up.
        FClicked = false;
        return;
    }
    THitInfo hitInfo;
    const TVTSelectionOptions selection = FOptions->SelectionOptions();
    switch (event->button()) {
    case Qt::LeftButton:
        DoStateChange(0, tsLeftButtonDown | tsNodeHeightTracking | tsNodeHeightTrackPending);
        GetHitTestInfoAt(pos.x(), pos.y(), true, hitInfo);
        // Runs before DoClick, so a click handler sees the selection, check box and column click
        // of this release already dealt with.
        HandleMouseUp(event, hitInfo);
        // A press and a release in the client area click; the release of a double click does not.
        if (std::exchange(FClicked, false) && viewport()->rect().contains(pos))
            DoClick();
        break;
    case Qt::RightButton:
        DoStateChange(0, tsRightButtonDown);
        if (HeaderIdle()) {
            CancelHint();
            // HandleMouseUp also ends a rubber band, but runs here only with toRightClickSelect.
            // With a fixed menu the band is therefore ended first in either case.
            if (IsMouseSelecting() && FPopupMenu) {
                DoStateChange(0, tsDrawSelPending | tsDrawSelecting);
                Invalidate();
            }
            // Needed even when the right button does not select, because DoPopupMenu asks for a
            // menu by node and column.
            GetHitTestInfoAt(pos.x(), pos.y(), true, hitInfo);
            if (selection & toRightClickSelect)
                HandleMouseUp(event, hitInfo);
            // The menu opens once, when the button goes up; a request on the press is ignored.
            if (FPopupMenu)
                WMContextMenu(pos);
            else
                DoPopupMenu(hitInfo.HitNode, hitInfo.HitColumn, pos);
        }
        // The flag covers just this release. Left set, it would keep WMContextMenu from opening
        // the menu on a later right click.
        DoStateChange(0, tsPopupMenuShown);
        break;
    case Qt::MiddleButton:
        DoStateChange(0, tsMiddleButtonDown);
        // MouseMoveAt drops tsWheelScrolling once the pointer has moved by the drag distance. If
        // that bit is still set here, the button was clicked without a real move.
        if (InState(tsWheelPanning | tsWheelScrolling)) {
            // A click without moving keeps the content gliding until the next click.
            if (InState(tsWheelScrolling))
                DoStateChange(0, tsWheelPanning);
            else
                StopWheelPanning();
        } else if (HeaderIdle() && (selection & toMiddleClickSelect)) {
            GetHitTestInfoAt(pos.x(), pos.y(), true, hitInfo);
            HandleMouseUp(event, hitInfo);
        }
        break;
    default:
        event->ignore();
        break;
    }
}

void TBaseGridTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    FLastMousePos = pos;
    CancelHint();
    event->accept();
    THitInfo hitInfo;
    const TVTSelectionOptions selection = FOptions->SelectionOptions();
    // Remains 0 for a button that does not take part in selecting, and the double click then has
    // no effect.
    TGridTreeStates state = 0;
    if (event->button() == Qt::LeftButton)
        state = tsLeftDblClick;
    else if (event->button() == Qt::RightButton && (selection & toRightClickSelect))
        state = tsRightDblClick;
    else if (event->button() == Qt::MiddleButton && (selection & toMiddleClickSelect))
        state = tsMiddleDblClick;
    if (state == 0)
        return;
    // The state is held only while the handlers below run and is removed again at the end of this
    // method.
    DoStateChange(state);
    if (event->button() == Qt::LeftButton) {
        // Qt sends the double click in place of a second press, so the release that follows must
        // find no click noted.
        FClicked = false;
        DoDblClick();
    }
    // Tested after DoDblClick, so the hit describes the tree as that call left it.
    GetHitTestInfoAt(pos.x(), pos.y(), true, hitInfo);
    HandleMouseDblClick(event, hitInfo);
    DoStateChange(0, state);
}

void TBaseGridTree::mouseMoveEvent(QMouseEvent* event)
{
    FLastMousePos = event->position().toPoint();
    MouseMoveAt(FLastMousePos, event->modifiers(), event->buttons());
    event->accept();
}

void TBaseGridTree::contextMenuEvent(QContextMenuEvent* event)
{
    // Mouse menus open on the button's release and keyboard menus from the
    // key itself; this second request of the platform would open another.
    event->accept();
}

// --- Press, release, double click ---------------------------------------------------------------------------

void TBaseGridTree::HandleMouseDown(QMouseEvent* event, THitInfo& hitInfo)
{
    // A click during panning or gliding does nothing but end it; focus and selection stay as they
    // are.
    if (InState(tsWheelPanning | tsWheelScrolling)) {
        StopWheelPanning();
        return;
    }
    // An edit that an earlier click had announced is called off. This click may announce a new one
    // further down.
    if (InState(tsEditPending)) {
        FTimers.KillTimer(EditTimer);
        DoStateChange(0, tsEditPending);
    }
    // When the running edit refuses to end, the whole click is dropped and the editor stays.
    if (InState(tsEditing) && !DoEndEdit())
        return;
    const QPoint pos = event->position().toPoint();
    // setFocus delivers its focus events before it returns, so the hit is taken again in case they
    // changed what lies under the pointer.
    if (!hasFocus() && (focusPolicy() & Qt::ClickFocus)) {
        setFocus(Qt::MouseFocusReason);
        GetHitTestInfoAt(pos.x(), pos.y(), true, hitInfo);
    }
    TGridTreeColumns& columns = FHeader->Columns();
    // Remembered for HandleMouseUp and HandleMouseDblClick, which raise their column events only
    // when their hit is in this same column.
    columns.SetClickIndex(hitInfo.HitColumn);

    const TVTSelectionOptions selection = FOptions->SelectionOptions();
    const TVTMiscOptions misc = FOptions->MiscOptions();
    const THitPositions hit = hitInfo.HitPositions;
    PGridNode hitNode = hitInfo.HitNode;

    bool columnChange = false;
    TColumnIndex newColumn = FFocusedColumn;
    // Works out which column would get the focus. Without toExtendedFocus that is the main column:
    // with column 0 both main and focused, a click in column 2 first sets columnChange, then
    // newColumn equals the focused column and it is reset. A column that may not take the focus
    // leaves the current one in place.
    if ((hit & hiOnItemLabel) || (selection & toFullRowSelect) || (misc & toGridExtensions)) {
        columnChange = hitInfo.HitColumn != FFocusedColumn;
        newColumn = (selection & toExtendedFocus) ? hitInfo.HitColumn : MainColumn();
        if (columns.Count() > 0 && !ColumnAllowsFocus(newColumn)) {
            columnChange = false;
            newColumn = FFocusedColumn;
        }
        if (newColumn == FFocusedColumn)
            columnChange = false;
    }
    const bool nodeChange = hitNode != FFocusedNode;

    const bool altPressed = event->modifiers() & Qt::AltModifier;
    // Reduced to Shift and Ctrl so it can be compared with NoModifier. Alt is kept apart in
    // altPressed, so a click with Alt alone still counts as shiftEmpty.
    const Qt::KeyboardModifiers shiftState = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const bool isLabelHit =
        !altPressed && !(selection & toSimpleDrawSelection) && (hit & (hiOnItemLabel | hiOnNormalIcon));
    // The rest of a row, away from text, icon, button and check box. It counts only if whole rows
    // are selected or grid extensions are on and a real column was hit.
    const bool isCellHit =
        !altPressed && !isLabelHit && hitNode && !(hit & (hiOnItemButton | hiOnItemCheckbox)) &&
        ((selection & toFullRowSelect) || ((misc & toGridExtensions) && hitInfo.HitColumn > NoColumn));
    const bool isAnyHit = isLabelHit || isCellHit;
    const bool multiSelect = selection & toMultiSelect;
    const bool shiftEmpty = shiftState == Qt::NoModifier;
    // Taken before anything is cleared; later decisions depend on whether the node was selected
    // when the button went down. Relies on label and icon hits coming with a node.
    const bool nodeSelected = isAnyHit && hitNode->Has(vsSelected);
    const bool fullRowDrag = misc & toFullRowDrag;
    const bool autoDrag = ClickMayDrag(hitNode, newColumn, isCellHit && !fullRowDrag);

    if (event->button() == Qt::LeftButton) {
        // Row edges take precedence over buttons, check boxes and selection. The top left corner
        // of the cell is kept as the point from which MouseMoveAt measures the new height.
        if (PGridNode tracked = HeightTrackNodeAt(hitInfo)) {
            FHeightTrackNode = tracked;
            FHeightTrackColumn = hitInfo.HitColumn;
            FHeightTrackPoint = GetDisplayRect(tracked, hitInfo.HitColumn, false, true).topLeft();
            DoStateChange(tsNodeHeightTrackPending);
            return;
        }
    }
    // Expanding by the button returns before the selection code, so it changes neither focus nor
    // selection here.
    if ((hit & hiOnItemButton) && hitNode && HasChildren(hitNode)) {
        ToggleNode(hitNode);
        return;
    }
    // The box is only pressed now. HandleMouseUp decides, by where the button goes up, whether the
    // click counts.
    if (hit & hiOnItemCheckbox) {
        PressCheckBox(hitNode, tsMouseCheckPending);
        return;
    }

    // A Ctrl or Shift click on an existing selection keeps the level recorded before. Otherwise
    // the clicked node gives it, or the first visible node for a click beside the nodes, with -1
    // if there is none.
    if ((FRoot->ChildCount > 0 && shiftEmpty) || SelectedCount() == 0) {
        PGridNode levelNode = hitNode ? hitNode : GetFirstVisible();
        FLastSelectionLevel = levelNode ? int(GetNodeLevel(levelNode)) : -1;
    }
    // A plain press on one of several selected nodes may begin a drag of them all, so clearing
    // waits. With three nodes selected they stay so during the drag; a release without a drag
    // leaves just the focused one.
    if (multiSelect && shiftEmpty && isAnyHit && autoDrag && nodeSelected && !FSelectionLocked)
        DoStateChange(tsClearPending);
    // A right click on a selected node that has a menu keeps the selection for that menu. Without
    // a fixed menu HasPopupMenu raises OnGetPopupMenu, so that event can come on the press as well
    // as on the release.
    const bool canClear = !autoDrag && (!InState(tsRightButtonDown) || !HasPopupMenu(hitNode, hitInfo.HitColumn, pos));
    if (!FSelectionLocked) {
        // Two cases clear: a plain click beside any hit in multiselect mode, and a hit on a node
        // that is unselected or free to be cleared, if no Shift or Ctrl is held or only single
        // selection is allowed.
        const bool clear = (!isAnyHit && !fullRowDrag && multiSelect && shiftEmpty) ||
                           (isAnyHit && (!nodeSelected || canClear) && (shiftEmpty || !multiSelect));
        if (clear) {
            // Alt makes isAnyHit false, so an Alt click on a node's main column arrives here like
            // a click on empty space. It then selects that node alone instead of clearing
            // everything.
            const bool altOnMain = altPressed && hitNode && hitInfo.HitColumn == MainColumn();
            if (!nodeSelected && !altOnMain) {
                ClearSelection();
            } else {
                // Counted before clearing. If the hit node was the only one selected, the result
                // equals the start and needs neither repaint nor Change; from four selected nodes
                // down to one, both follow.
                const uint32_t before = SelectedCount();
                InternalClearSelection();
                InternalAddToSelection(hitNode, false);
                if (before > 1) {
                    Invalidate();
                    Change(nullptr);
                }
            }
        }
    }
    // A plain click on the already selected node, in the same column, announces an edit. Its timer
    // starts in HandleMouseUp, so a drag begun with this press does not open the editor.
    if (TreeHasFocus() && ((hit & hiOnItemLabel) || ((misc & toGridExtensions) && (hit & hiOnItem))) && nodeSelected &&
        !columnChange && shiftEmpty)
        DoStateChange(tsEditPending);

    // Only arms the band; MouseMoveAt starts it after enough movement. The modifiers are stored
    // now, so releasing Ctrl during the drag does not change how nodes are selected.
    if (!(selection & toDisableDrawSelection) && !isLabelHit && !fullRowDrag && multiSelect) {
        DoStateChange(tsDrawSelPending);
        FDrawSelShiftState = shiftState;
        // Kept in content coordinates, so the start stays with the content when the view scrolls.
        // With FOffsetY at -200, a press at y = 30 gives 230.
        FNewSelRect = QRect(QPoint(pos.x() + FEffectiveOffsetX, pos.y() - FOffsetY), QSize(0, 0));
        // An empty last band makes the first HandleDrawSelection treat every node under the band
        // as newly entered.
        FLastSelRect = QRect();
        // Beside the cells the press can only become a band. On a cell it goes on to move focus
        // and selection too.
        if (!isCellHit)
            return;
    }
    FLastClickPos = pos;

    // A refusal by DoFocusChanging keeps the focus where it is and skips the selecting below.
    if (isAnyHit && DoFocusChanging(FFocusedNode, hitNode, FFocusedColumn, newColumn)) {
        if (columnChange) {
            InvalidateColumn(FFocusedColumn);
            InvalidateColumn(newColumn);
            FFocusedColumn = newColumn;
        }
        // Saved before DoFocusNode moves the focus, since HandleClickSelection needs the earlier
        // node as well as the new one.
        PGridNode lastFocused = FFocusedNode;
        if (nodeChange)
            DoFocusNode(hitNode, false);
        // A plain click also sets the anchor for later ranges. A modified click in single
        // selection mode selects the node but leaves the anchor alone.
        if (!multiSelect || shiftEmpty) {
            if (shiftEmpty)
                FRangeAnchor = hitNode;
            if (!hitNode->Has(vsSelected))
                AddToSelection(hitNode);
        } else {
            HandleClickSelection(lastFocused, hitNode, shiftState, autoDrag);
        }
        // Comes after the selection is settled, so code run by DoFocusChanged finds focus and
        // selection already agreeing with the click.
        if (nodeChange || columnChange) {
            ScrollIntoView(FFocusedNode, selection & toCenterScrollIntoView,
                           !(FOptions->AutoOptions() & toDisableAutoscrollOnFocus));
            DoFocusChanged(FFocusedNode, FFocusedColumn);
        }
    }
    // The drag itself starts once the mouse has moved far enough.
    if (autoDrag && isAnyHit && (event->buttons() & Qt::LeftButton))
        BeginDrag(false);
}

// Tells whether a press here may turn into a drag. In automatic mode the node is not examined, so
// the result can be true without one; HandleMouseDown therefore also requires isAnyHit before it
// begins a drag. With toFullRowDrag it passes plainCellHit as false.
bool TBaseGridTree::ClickMayDrag(PGridNode hitNode, TColumnIndex column, bool plainCellHit)
{
    // A cell hit away from the text belongs to the rubber band unless whole rows drag.
    if (FDragMode == dmAutomatic || InState(tsOLEDragging | tsOLEDragPending))
        return !plainCellHit;
    return hitNode && DoDragAllowed(hitNode, column) && !plainCellHit;
}

void TBaseGridTree::HandleMouseUp(QMouseEvent* event, const THitInfo& hitInfo)
{
    // Dropping tsToggleFocusedSelection along with the band keeps the toggle below from undoing
    // part of what the band selected.
    if (IsMouseSelecting()) {
        DoStateChange(0, tsDrawSelPending | tsDrawSelecting | tsToggleFocusedSelection);
        Invalidate();
    }
    // The clearing put off by the press happens now that no drag came of it. Whether the focused
    // node was selected must be read first, as ClearSelection wipes it.
    if (InState(tsClearPending)) {
        PGridNode focused = FFocusedNode;
        const bool wasSelected = Selected(focused);
        ClearSelection();
        if (wasSelected)
            AddToSelection(focused);
    }
    // The toggle takes effect only if the button goes up over the focused node; otherwise the flag
    // is discarded just below.
    if (InState(tsToggleFocusedSelection) && hitInfo.HitNode && hitInfo.HitNode == FFocusedNode) {
        SetSelected(FFocusedNode, !Selected(FFocusedNode));
        InvalidateNode(FFocusedNode);
    }
    DoStateChange(0, tsOLEDragPending | tsOLEDragging | tsClearPending | tsDrawSelPending | tsToggleFocusedSelection |
                         tsScrollPending | tsScrolling);
    FTimers.KillTimer(ScrollTimer);

    if (InState(tsMouseCheckPending)) {
        DoStateChange(0, tsMouseCheckPending);
        // Moved to a local and reset before DoCheckClick, so code called from there no longer
        // finds a pressed box.
        PGridNode node = FCheckNode;
        FCheckNode = nullptr;
        if (node) {
            // The release must be on the pressed node, but anywhere on the item will do, not just
            // on the box. Released elsewhere, the box goes back without a click.
            if (hitInfo.HitNode == node && (hitInfo.HitPositions & hiOnItem))
                DoCheckClick(node, FPendingCheckState);
            else
                ReleaseCheckBox(node);
            InvalidateNode(node);
        }
    }
    const TGridTreeColumns& columns = FHeader->Columns();
    // Press and release must fall in the same column, and a click outside all columns raises
    // nothing.
    if (columns.ClickIndex() > NoColumn && columns.ClickIndex() == hitInfo.HitColumn)
        DoColumnClick(hitInfo.HitColumn, ShiftOf(event->modifiers(), event->buttons()));

    if (InState(tsEditPending)) {
        // The delay leaves time for a second press: HandleMouseDblClick stops the timer again. If
        // any condition fails, the announced edit is dropped.
        if (hitInfo.HitNode && hitInfo.HitNode == FFocusedNode && (hitInfo.HitPositions & hiOnItem) &&
            (FOptions->MiscOptions() & toEditOnClick) && CanEdit(FFocusedNode, hitInfo.HitColumn)) {
            FEditColumn = FFocusedColumn;
            FTimers.SetTimer(EditTimer, FEditDelay);
        } else {
            DoStateChange(0, tsEditPending);
        }
    }
}

void TBaseGridTree::HandleMouseDblClick(QMouseEvent* event, const THitInfo& hitInfo)
{
    // Read before a running edit is ended below, so a double click that closes one editor does not
    // open the next.
    bool editOnDblClick = !InState(tsEditing) && (FOptions->MiscOptions() & toEditOnDblClick);
    bool skipToEdit = false;
    if (InState(tsEditPending)) {
        FTimers.KillTimer(EditTimer);
        DoStateChange(0, tsEditPending);
    }
    if (InState(tsEditing) && !DoEndEdit())
        skipToEdit = true;
    if (!skipToEdit) {
        const TGridTreeColumns& columns = FHeader->Columns();
        // ClickIndex was set by the first press, so a double click spread over two columns raises
        // no column event.
        if (columns.Count() > 0 && hitInfo.HitColumn == columns.ClickIndex())
            DoColumnDblClick(hitInfo.HitColumn, ShiftOf(event->modifiers(), event->buttons()));
        const THitPositions hit = hitInfo.HitPositions;
        PGridNode hitNode = hitInfo.HitNode;
        PGridNode edgeNode = HeightTrackNodeAt(hitInfo);
        // A row edge is handled first and excludes the branches below. Only if
        // DoNodeHeightDblClickResize agrees does the row return to the default height; a refusal
        // leaves editing possible.
        if (edgeNode && (FOptions->MiscOptions() & toNodeHeightDblClickResize)) {
            if (DoNodeHeightDblClickResize(edgeNode, hitInfo.HitColumn, event->modifiers(),
                                           event->position().toPoint())) {
                SetNodeHeight(edgeNode, FDefaultNodeHeight);
                viewport()->update();
                editOnDblClick = false;
            }
        } else if (hit & hiOnItemCheckbox) {
            // A double click presses the box again.
            PressCheckBox(hitNode, tsMouseCheckPending);
            // The release that follows completes this press in HandleMouseUp, so no editor may
            // come in between.
            editOnDblClick = false;
        } else if ((hit & hiOnItemButton) && hitNode) {
            ToggleNode(hitNode);
            editOnDblClick = false;
        } else if (FOptions->MiscOptions() & toToggleOnDblClick) {
            // With full row selection any place on the node toggles it; otherwise the hit must be
            // on the text or an icon.
            if (hitNode && ((hit & (hiOnItemButton | hiOnItemLabel | hiOnNormalIcon | hiOnStateIcon)) ||
                            (FOptions->SelectionOptions() & toFullRowSelect))) {
                ToggleNode(hitNode);
                editOnDblClick = false;
            }
        }
    }
    // Editing is limited to the focused cell and goes through the same timer as the edit on a
    // second click.
    if (editOnDblClick && FFocusedNode && FFocusedNode == hitInfo.HitNode && hitInfo.HitColumn == FFocusedColumn &&
        CanEdit(FFocusedNode, hitInfo.HitColumn)) {
        DoStateChange(tsEditPending);
        FEditColumn = FFocusedColumn;
        FTimers.SetTimer(EditTimer, FEditDelay);
    }
}

// --- Movement -------------------------------------------------------------------------------------------------

void TBaseGridTree::MouseMoveAt(QPoint pos, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    // The modes below are tried in a fixed order. Height tracking and a pending drag end the call
    // early; hot tracking, cursor and tooltips come last and are skipped while a band is pending
    // or being drawn.
    const int x = pos.x();
    const int y = pos.y();
    // The hint belongs to the cell it explains.
    if (FLastHintRect.isValid() && !FLastHintRect.contains(viewport()->mapToGlobal(pos)))
        CancelHint();

    // The first move after pressing a row edge starts the tracking, ends competing modes and
    // searching, and falls through to the tracking code in the same call.
    if (InState(tsNodeHeightTrackPending)) {
        CancelHint();
        StopWheelPanning();
        StopModeTimers();
        FSearchBuffer.clear();
        FLastSearchNode = nullptr;
        DoStateChange(tsNodeHeightTracking, tsEditPending | tsNodeHeightTrackPending | tsIncrementalSearching |
                                                tsOLEDragPending | tsScrolling | tsScrollPending |
                                                tsControlDragPending);
    }
    if (InState(tsNodeHeightTracking)) {
        if (FHeightTrackNode) {
            // A copy, because the event may shift the point; the recorded start stays unchanged
            // for the next move.
            QPoint trackPoint = FHeightTrackPoint;
            if (DoNodeHeightTracking(FHeightTrackNode, FHeightTrackColumn, modifiers, trackPoint, pos)) {
                // The height is the distance from the track point, held within 1 to 65535 to fit
                // uint16_t. With the point at y = 120, a pointer at 145 gives 25, while one at 100
                // gives -20 and so 1.
                SetNodeHeight(FHeightTrackNode, uint16_t(std::clamp(y - trackPoint.y(), 1, 65535)));
                viewport()->update();
            }
        }
        return;
    }
    if (InState(tsDrawSelPending)) {
        if (CalculateSelectionRect(x, y))
            viewport()->update();
        const TBand band(FNewSelRect);
        const int threshold = QApplication::startDragDistance();
        // The band is drawn from the first move but selects only beyond the drag distance. At a
        // distance of 10, a band of 10 by 10 still waits and one 11 wide starts, so a slightly
        // shaky click stays a click.
        if (band.Right - band.Left > threshold || band.Bottom - band.Top > threshold) {
            // The press kept the selection for a possible drag; now that it has become a band, the
            // delayed clearing is due.
            if (InState(tsClearPending)) {
                ClearSelection();
                DoStateChange(0, tsClearPending);
            }
            DoStateChange(tsDrawSelecting, tsDrawSelPending);
            // The band measures nodes by their main column, and the focused column follows it
            // there.
            if (MainColumn() > NoColumn)
                FFocusedColumn = MainColumn();
            if (HandleDrawSelection(x, y))
                Invalidate();
        }
    }
    // Both bits together mean the button is down and the pointer has hardly moved. After a real
    // move only tsWheelPanning remains, and the release then ends the panning.
    if (InState(tsWheelPanning) && InState(tsWheelScrolling)) {
        const QPoint moved = pos - FLastClickPos;
        const int threshold = QApplication::startDragDistance();
        if (std::abs(moved.x()) >= threshold || std::abs(moved.y()) >= threshold)
            DoStateChange(0, tsWheelScrolling);
    }
    // While a drag may still begin, moves serve only to detect it; scrolling and hot tracking
    // wait.
    if (InState(tsOLEDragPending)) {
        if (DragThresholdPassed(pos))
            DoDragging(FLastClickPos);
        return;
    }
    if (CanAutoScroll())
        DoAutoScroll(x, y);
    if (InState(tsWheelPanning | tsWheelScrolling))
        AdjustPanningCursor(x, y);

    if (InState(tsDrawSelecting)) {
        // On the move that has just started the band the rectangle is normally unchanged here, so
        // the nodes are not walked twice.
        if (!InState(tsScrolling) && CalculateSelectionRect(x, y)) {
            HandleDrawSelection(x, y);
            viewport()->update();
        }
    } else if (!IsMouseSelecting()) {
        // Comes before UpdateTreeCursor, which picks the hot cursor according to the hot node set
        // here.
        HandleHotTrack(x, y);
        UpdateTreeCursor(pos);
        // Tooltips of cut-off cells come without the usual pause.
        if (FHintMode == hmTooltip && buttons == Qt::NoButton && !ShowHintAt(pos))
            CancelHint();
    }
}

void TBaseGridTree::MouseLeft()
{
    CancelHint();
    FLastHintRect = QRect();
    // Wheel panning goes on with the pointer outside the view, so its timer and states are left
    // alone.
    if (!InState(tsWheelPanning | tsWheelScrolling)) {
        FTimers.KillTimer(ScrollTimer);
        DoStateChange(0, tsScrollPending | tsScrolling);
    }
    DoStateChange(0, tsHint);
    if (FCurrentHotNode) {
        PGridNode old = FCurrentHotNode;
        DoHotChange(old, nullptr);
        if (FOptions->PaintOptions() & toHotTrack || FOptions->MiscOptions() & toCheckSupport)
            InvalidateNode(old);
        // Reset after DoHotChange, so a handler still finds the old node as the current one.
        FCurrentHotNode = nullptr;
    }
}

void TBaseGridTree::HandleHotTrack(int x, int y)
{
    THitInfo hitInfo;
    GetHitTestInfoAt(x, y, true, hitInfo);
    const bool fullRow = FOptions->SelectionOptions() & toFullRowSelect;
    // Stays null over the empty part of a row, so the node there is not hot unless whole rows are
    // selected.
    PGridNode newHot = nullptr;
    if (hitInfo.HitNode && ((hitInfo.HitPositions & (hiOnItemLabel | hiOnItemCheckbox)) || fullRow))
        newHot = hitInfo.HitNode;
    const bool doInvalidate = (FOptions->PaintOptions() & toHotTrack) || (FOptions->MiscOptions() & toCheckSupport);
    bool changed = false;
    // A move to another column counts too, so DoHotChange can be called with the same node twice,
    // or with null for both.
    if (newHot != FCurrentHotNode || hitInfo.HitColumn != FCurrentHotColumn) {
        PGridNode old = FCurrentHotNode;
        DoHotChange(old, newHot);
        if (doInvalidate && old)
            InvalidateNode(old);
        FCurrentHotNode = newHot;
        FCurrentHotColumn = hitInfo.HitColumn;
        changed = true;
    }
    const bool buttonHit = (hitInfo.HitPositions & hiOnItemButtonExact) && (FOptions->PaintOptions() & toHotTrack);
    if (FCurrentHotNode) {
        // Moving onto or off the expand button within one node changes its look, so that alone is
        // enough for a repaint.
        if (buttonHit != FHotNodeButtonHit || (changed && doInvalidate)) {
            FHotNodeButtonHit = buttonHit;
            InvalidateNode(FCurrentHotNode);
        }
    } else {
        FHotNodeButtonHit = false;
    }
}

void TBaseGridTree::UpdateTreeCursor(QPoint pos)
{
    if (InState(tsWheelPanning | tsWheelScrolling))
        return;
    QCursor cursor = this->cursor();
    // Left empty when row heights cannot be resized; HeightTrackNodeAt checks the same option
    // first, so the hit test can be saved.
    THitInfo hitInfo;
    if (FOptions->MiscOptions() & toNodeHeightResize)
        GetHitTestInfoAt(pos.x(), pos.y(), true, hitInfo);
    if (HeightTrackNodeAt(hitInfo))
        cursor = QCursor(Qt::SplitVCursor);
    else if ((FOptions->PaintOptions() & toHotTrack) && FCurrentHotNode && FHotCursor.shape() != Qt::ArrowCursor)
        cursor = FHotCursor;
    // Passed by reference after the tree has made its choice, which gives the event the last word.
    DoGetCursor(cursor);
    // Avoids setting the same cursor on each move. Bitmap cursors all share one shape value, so
    // comparing shapes cannot tell them apart and they are set every time.
    if (cursor.shape() != viewport()->cursor().shape() || cursor.shape() == Qt::BitmapCursor)
        viewport()->setCursor(cursor);
}

// --- Rubber band --------------------------------------------------------------------------------------------------

bool TBaseGridTree::CalculateSelectionRect(int x, int y)
{
    // Before the band has started, the last rectangle stays empty. Once it runs, it holds the
    // previous band that HandleDrawSelection compares with.
    if (InState(tsDrawSelecting))
        FLastSelRect = FNewSelRect;
    const QPoint start = FNewSelRect.topLeft();
    // The moving corner is held within the content or the client area, whichever is larger. With a
    // client height of 300, a range of 1000 and FOffsetY at -800, y = 350 gives 1150 and is cut to
    // 1000.
    const int endX = std::clamp(x + FEffectiveOffsetX, 0, std::max(ClientWidth(), FRangeX));
    const int endY = std::clamp(y - FOffsetY, 0, std::max(ClientHeight(), FRangeY));
    // The size may be negative; the top left stays the start of the drag, and TBand sorts the
    // corners.
    const QRect rect(start, QSize(endX - start.x(), endY - start.y()));
    const bool changed = rect != FNewSelRect;
    FNewSelRect = rect;
    return changed;
}

// Finds the horizontal extent the band must touch to select a node. It begins with the whole main
// column, takes off the indent and images, then shrinks to the text width according to the
// alignment.
void TBaseGridTree::GetNodeSelectSpan(PGridNode node, int& left, int& right)
{
    const TGridTreeColumns& columns = FHeader->Columns();
    const TColumnIndex main = MainColumn();
    int columnLeft = 0;
    int columnRight = std::max(ClientWidth(), FRangeX);
    TAlignment alignment = FAlignment;
    bool rightToLeft = UseRightToLeftAlignment();
    if (columns.IsValidColumn(main)) {
        const TGridTreeColumn& column = columns.Items(main);
        columnLeft = column.Left();
        columnRight = columnLeft + column.Width();
        alignment = column.Alignment();
        rightToLeft = column.BiDiMode() != bdLeftToRight;
        // Text may run on over empty cells, so following visible columns are added until one has
        // content or none is left.
        if (FOptions->AutoOptions() & toAutoSpanColumns) {
            for (TColumnIndex next = columns.GetNextVisibleColumn(main); next >= 0 && DoGetCellIsEmpty(node, next);
                 next = columns.GetNextVisibleColumn(next))
                columnRight += columns.Items(next).Width();
        }
    }
    // At level 2 with FIndent 18 and FMargin 4 this gives 40. A shown root adds 18 more, and an
    // image 16 wide another 18, for 76.
    int indent = int(GetNodeLevel(node)) * FIndent + FMargin;
    if (FOptions->PaintOptions() & toShowRoot)
        indent += FIndent;
    if ((FOptions->MiscOptions() & toCheckSupport) && node->CheckType != ctNone)
        indent += CheckImageWidth() + 2;
    if (FImages && HasImage(node, ikNormal, main))
        indent += FImages->Width() + 2;
    if (FStateImages && HasImage(node, ikState, main))
        indent += FStateImages->Width() + 2;
    const int available = columnRight - columnLeft - indent;
    const int width = DoGetNodeWidth(node, main, nullptr);
    // In right to left columns the indent lies on the right side.
    if (!rightToLeft) {
        left = columnLeft + indent;
        right = columnRight;
    } else {
        left = columnLeft;
        right = columnRight - indent;
    }
    // Text that fills or exceeds the space keeps the full span. Shorter text is placed by
    // alignment, with left and right swapped for right to left; centred text 40 wide in a space of
    // 100 starts 30 further in.
    if (width < available) {
        switch (alignment) {
        case taLeftJustify:
            if (rightToLeft)
                left = right - width;
            else
                right = left + width;
            break;
        case taRightJustify:
            if (rightToLeft)
                right = left + width;
            else
                left = right - width;
            break;
        default:
            left += (available - width) / 2;
            right = left + width;
            break;
        }
    }
}

// Compares the previous and the current band and changes just the nodes that entered or left, so
// those under both keep their state. Returns whether the selection changed. The pointer position
// is not needed, as CalculateSelectionRect has already stored the band.
bool TBaseGridTree::HandleDrawSelection(int, int)
{
    const TBand oldBand(FLastSelRect);
    const TBand newBand(FNewSelRect);
    if (!newBand.Valid)
        return false;
    // The walk covers both bands, or nodes left behind by a shrinking one would stay selected. If
    // the band goes from 40..200 to 40..120, the rows down to 200 are still visited.
    const int top = oldBand.Valid ? std::min(oldBand.Top, newBand.Top) : newBand.Top;
    const int bottom = oldBand.Valid ? std::max(oldBand.Bottom, newBand.Bottom) : newBand.Bottom;
    const bool simple = FOptions->SelectionOptions() & toSimpleDrawSelection;
    const bool toggle = FDrawSelShiftState & Qt::ControlModifier;

    int nodeTop = 0;
    PGridNode node = GetNodeAt(0, top, false, nodeTop);
    bool added = false;
    bool removed = false;
    ClearTempCache();
    for (int64_t rowTop = nodeTop; node && rowTop < bottom; node = GetNextVisible(node)) {
        const int height = NodeHeight(node);
        const int64_t rowBottom = rowTop + height;
        int spanLeft = 0;
        int spanRight = 0;
        if (!simple)
            GetNodeSelectSpan(node, spanLeft, spanRight);
        // Vertically, touching edges do not count: a row from 20 to 40 is outside a band that ends
        // at 20. Horizontally they do. With toSimpleDrawSelection the horizontal position is
        // ignored.
        const auto inside = [&](const TBand& band) {
            if (!band.Valid || rowBottom <= band.Top || rowTop >= band.Bottom)
                return false;
            return simple || (spanLeft <= band.Right && spanRight >= band.Left);
        };
        const bool inOld = inside(oldBand);
        const bool inNew = inside(newBand);
        if (inOld != inNew && !node->Has(vsDisabled)) {
            // With Ctrl held a node flips on entering the band and flips back on leaving it;
            // otherwise it simply follows the band.
            const bool select = toggle ? !node->Has(vsSelected) : inNew;
            if (select && !node->Has(vsSelected)) {
                // Nodes to be selected are gathered and added together after the walk, while
                // removals take place at once.
                InternalCacheNode(node);
                added = true;
            } else if (!select && node->Has(vsSelected)) {
                InternalRemoveFromSelection(node);
                removed = true;
            }
        }
        rowTop = rowBottom;
    }
    // Must run between the removals of the walk and the adding of the gathered nodes.
    CompactSelection();
    if (added) {
        AddNodesToSelection(FTempNodeCache, int(FTempNodeCount), false);
        ClearTempCache();
    } else if (removed) {
        // Called here only when nodes were removed and none added.
        Change(nullptr);
    }
    return added || removed;
}

// --- Context menus and the events of this file ------------------------------------------------------------------

QMenu* TBaseGridTree::DoGetPopupMenu(PGridNode node, TColumnIndex column, QPoint pos)
{
    QMenu* menu = nullptr;
    if (!OnGetPopupMenu)
        return menu;
    // A request beside all nodes is put once, without a node or column.
    if (!node) {
        bool askParent = true;
        OnGetPopupMenu(this, nullptr, NoColumn, pos, askParent, menu);
        return menu;
    }
    bool askParent = true;
    // Climbs from the node to its top level ancestor until a handler supplies a menu or clears
    // askParent. The root itself is not asked.
    for (PGridNode run = node; run && run != FRoot && !menu && askParent; run = run->Parent)
        OnGetPopupMenu(this, run, column, pos, askParent, menu);
    return menu;
}

void TBaseGridTree::DoPopupMenu(PGridNode node, TColumnIndex column, QPoint pos)
{
    QMenu* menu = DoGetPopupMenu(node, column, pos);
    if (!menu)
        return;
    // Tells WMContextMenu that a menu is already up, so it does not open a second one.
    DoStateChange(tsPopupMenuShown);
    // Keeps a waiting edit from opening its editor while the menu is shown.
    FTimers.KillTimer(EditTimer);
    menu->popup(viewport()->mapToGlobal(pos));
}

bool TBaseGridTree::HasPopupMenu(PGridNode node, TColumnIndex column, QPoint pos)
{
    // The event is raised only if there is no fixed menu.
    return FPopupMenu || DoGetPopupMenu(node, column, pos);
}

void TBaseGridTree::WMContextMenu(QPoint clientPos)
{
    // The menu takes over from the click, so a clearing, edit or drag still waiting for it is
    // called off.
    DoStateChange(0, tsClearPending | tsEditPending | tsOLEDragPending | tsControlDragPending);
    if (!InState(tsPopupMenuShown) && FPopupMenu)
        FPopupMenu->popup(viewport()->mapToGlobal(clientPos));
}

void TBaseGridTree::DoHotChange(PGridNode oldNode, PGridNode newNode)
{
    if (OnHotChange)
        OnHotChange(this, oldNode, newNode);
}

Qt::DropActions TBaseGridTree::SuggestDropEffect(const QObject* source, Qt::KeyboardModifiers shift, QPoint,
                                                 Qt::DropActions allowed) const
{
    // If none of the offered actions is allowed, the whole allowed set is returned unchanged.
    Qt::DropActions result = allowed;
    // A later offer replaces an earlier one, but only if allowed. For a drag within this tree with
    // Ctrl held, Move is offered, then Copy: with both allowed the result is Copy, with just Move
    // allowed it stays Move.
    const auto offer = [&](Qt::DropAction action) {
        if (allowed & action)
            result = action;
    };
    if (source == this)
        offer(Qt::MoveAction);
    else
        offer(Qt::CopyAction);
    shift &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (shift == Qt::ShiftModifier)
        offer(Qt::MoveAction);
    else if (shift == Qt::ControlModifier)
        offer(Qt::CopyAction);
    else if (shift == (Qt::ControlModifier | Qt::ShiftModifier) || (shift & Qt::AltModifier))
        offer(Qt::LinkAction);
    return result;
}

// Returns the node whose height a drag at this place would change, or null. It requires the resize
// option, a hit on the upper or lower edge of an item, and a fixed column.
PGridNode TBaseGridTree::HeightTrackNodeAt(const THitInfo& hitInfo)
{
    const TGridTreeColumns& columns = FHeader->Columns();
    if (!(FOptions->MiscOptions() & toNodeHeightResize) || !hitInfo.HitNode || !(hitInfo.HitPositions & hiOnItem) ||
        !(hitInfo.HitPositions & (hiUpperSplitter | hiLowerSplitter)) || !columns.IsValidColumn(hitInfo.HitColumn) ||
        !(columns.Items(hitInfo.HitColumn).Options() & coFixed))
        return nullptr;
    // The upper edge of a row is the lower edge of the one above, so the previous visible node is
    // the one resized.
    PGridNode node = (hitInfo.HitPositions & hiUpperSplitter) ? GetPreviousVisible(hitInfo.HitNode) : hitInfo.HitNode;
    return node == FRoot ? nullptr : node;
}

bool TBaseGridTree::DoNodeHeightTracking(PGridNode node, TColumnIndex column, Qt::KeyboardModifiers shift,
                                         QPoint& trackPoint, QPoint p)
{
    // Without a handler tracking is allowed. A handler can refuse the step or move trackPoint,
    // from which MouseMoveAt then computes the height.
    bool allowed = true;
    if (OnNodeHeightTracking)
        OnNodeHeightTracking(this, node, column, shift, trackPoint, p, allowed);
    return allowed;
}

bool TBaseGridTree::DoNodeHeightDblClickResize(PGridNode node, TColumnIndex column, Qt::KeyboardModifiers shift,
                                               QPoint p)
{
    // True without a handler, in which case HandleMouseDblClick restores the default height.
    bool allowed = true;
    if (OnNodeHeightDblClickResize)
        OnNodeHeightDblClickResize(this, node, column, shift, p, allowed);
    return allowed;
}

void TBaseGridTree::DoGetCursor(QCursor& cursor)
{
    if (OnGetCursor)
        OnGetCursor(this, cursor);
}
