// The tree as a source and as a target of drag and drop. A drag started
// here runs through QDrag (or an injected runner); drags over the tree come
// in as Qt's drag events and end in the same steps for every source.
#include "components/GridTrees/BaseGridTree.h"
#include "platform/ScopeExit.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>

#include <cstdlib>

namespace {

// Translates Qt's set of actions into the effect bits the tree's handlers work with. Several bits
// may be set at once, and ActionsOf is the way back.
int EffectsOf(Qt::DropActions actions)
{
    int effects = 0;
    if (actions & Qt::CopyAction)
        effects |= TBaseGridTree::DROPEFFECT_COPY;
    if (actions & Qt::MoveAction)
        effects |= TBaseGridTree::DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        effects |= TBaseGridTree::DROPEFFECT_LINK;
    return effects;
}

// Qt wants a single action, so of several bits one wins: move before copy before link. An effect
// holding both copy and move becomes MoveAction, and one without a known bit becomes IgnoreAction.
Qt::DropAction ActionOf(int effect)
{
    if (effect & TBaseGridTree::DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & TBaseGridTree::DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & TBaseGridTree::DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

Qt::DropActions ActionsOf(int effects)
{
    Qt::DropActions actions;
    if (effects & TBaseGridTree::DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (effects & TBaseGridTree::DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (effects & TBaseGridTree::DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    return actions;
}

} // namespace

// The list supplies the order and the set tells which nodes still take part: for A, B, C with B
// gone from the set the result is A, C. Pointers are only looked up here, never followed, so the
// list may keep entries for nodes that no longer exist.
TNodeArray TBaseGridTree::DragSelection() const
{
    TNodeArray result;
    result.reserve(FDragSelectionSet.size());
    for (PGridNode node : FDragSelection) {
        if (FDragSelectionSet.count(node))
            result.push_back(node);
    }
    return result;
}

// --- Source -----------------------------------------------------------------------------------------------

QImage TBaseGridTree::CreateDragPicture(QPoint p)
{
    // A null image means a drag without a picture; RunDrag tests for it.
    if (FDragImageKind == diNoImage || FDragWidth <= 0 || FDragHeight <= 0)
        return QImage();
    // The rows around the start point, only the dragged ones painted.
    const int top = std::max(0, p.y() - FOffsetY - FDragHeight / 2);
    // Subtracting the offset turns the viewport position into one within the tree, and half the
    // width centres the picture on it. Near the edge the result stops at 0: position 10 without
    // scrolling and a width of 100 would give -40.
    const int left = std::max(0, p.x() - FEffectiveOffsetX - FDragWidth / 2);
    QImage picture(FDragWidth, FDragHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The inner block ends the canvas's life before the picture it paints on is returned.
        TCanvas canvas(&picture);
        TVTInternalPaintOptions options = poDrawSelection | poSelectedOnly;
        if (FDragImageKind == diMainColumnOnly)
            options |= poMainOnly;
        PaintTree(canvas, QRect(left, top, FDragWidth, FDragHeight), QPoint(0, 0), options);
    }
    return picture;
}

bool TBaseGridTree::DoDragAllowed(PGridNode node, TColumnIndex column)
{
    // Nodes cannot be dragged by default; a handler has to allow it.
    bool allowed = false;
    if (OnDragAllowed)
        OnDragAllowed(this, node, column, allowed);
    return allowed;
}

// Starts a drag at once or only arms it, to begin when the mouse has moved far enough. A call
// while a drag is pending or running does nothing. An immediate start returns only after the whole
// drag is over.
void TBaseGridTree::BeginDrag(bool immediate, int threshold)
{
    if (InState(tsOLEDragPending | tsOLEDragging))
        return;
    // A negative threshold stands for the platform's own distance, while 0 is a real value that
    // any position passes.
    FDragThreshold = threshold < 0 ? QApplication::startDragDistance() : threshold;
    if (immediate)
        DoDragging(FLastClickPos);
    else
        DoStateChange(tsOLEDragPending);
}

// One axis is enough, and the distances are not combined: with a threshold of 10, a move of (10,
// 0) passes and one of (9, 9) does not.
bool TBaseGridTree::DragThresholdPassed(QPoint pos) const
{
    const QPoint moved = pos - FLastClickPos;
    return std::abs(moved.x()) >= FDragThreshold || std::abs(moved.y()) >= FDragThreshold;
}

void TBaseGridTree::DoStartDrag()
{
    if (OnStartDrag)
        OnStartDrag(this);
}

void TBaseGridTree::DoEndDrag(QObject* target, QPoint pos)
{
    if (OnEndDrag)
        OnEndDrag(this, target, pos);
}

// Runs a whole drag from preparing the selection to cleaning up, and returns when it is over. The
// order matters: the selection is fixed before the handlers run, the mouse click is finished after
// the drag, and moved nodes are deleted last, while the drag selection still exists.
void TBaseGridTree::DoDragging(QPoint p)
{
    if (FCurrentHotNode) {
        InvalidateNode(FCurrentHotNode);
        FCurrentHotNode = nullptr;
    }
    // A focused node that is not selected joins the selection before it is copied, so that it
    // travels with the drag.
    if (FFocusedNode && !FFocusedNode->Has(vsSelected)) {
        InternalAddToSelection(FFocusedNode, false);
        InvalidateNode(FFocusedNode);
    }
    FDragSelection = GetSortedSelection(true);
    FDragSelectionSet = std::unordered_set<PGridNode>(FDragSelection.begin(), FDragSelection.end());
    // A click's deferred clearing is dropped: the whole selection travels.
    DoStateChange(tsOLEDragging, tsOLEDragPending | tsClearPending);
    // Runs on every way out, exceptions included, so neither the tsOLEDragging state nor a list of
    // old node pointers outlives the drag. It comes after the deletion below, which still needs
    // the set.
    auto end = ScopeExit([this] {
        FDragImage.EndDrag();
        FDragSelection.clear();
        FDragSelectionSet.clear();
        DoStateChange(0, tsOLEDragging);
    });
    DoStartDrag();
    // The drag took the button's release; the tree finishes its click here, also after a failure.
    const auto finish = [this] {
        // The position is read when the drag is over, since p only tells where it began.
        const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
        DoEndDrag(this, cursor);
        DragFinished(cursor);
    };
    Qt::DropAction action = Qt::IgnoreAction;
    try {
        action = RunDrag(p);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // The source removes its nodes only if the target reported a move; a copy, a link or a
    // cancelled drag leaves them in place.
    if (action == Qt::MoveAction && (FOptions->AutoOptions() & toAutoDeleteMovedNodes)) {
        // Nodes the drop already moved or deleted have left the drag selection.
        const TNodeArray remaining = DragSelection();
        // The loop works on its own copy, so emptying the set does not shorten it.
        FDragSelectionSet.clear();
        TGridTreeUpdateScope update(*this);
        for (PGridNode node : remaining)
            DeleteNode(node);
    }
}

// Builds the drag object with its data and picture and runs it until the drop or its cancelling.
// The result is the action the target chose, and DoDragging decides by it whether nodes are
// deleted.
Qt::DropAction TBaseGridTree::RunDrag(QPoint p)
{
    auto* drag = new QDrag(viewport());
    drag->setMimeData(CreateDataObject(false));
    const QImage picture = CreateDragPicture(p);
    if (!picture.isNull()) {
        // The cursor holds the picture at its centre, so 200 by 100 pixels give (100, 50). Taking
        // this from the global start point yields the picture's top left corner on the screen.
        const QPoint hotSpot(picture.width() / 2, picture.height() / 2);
        FDragImage.PrepareDrag(picture, p, viewport()->mapToGlobal(p) - hotSpot);
        drag->setPixmap(QPixmap::fromImage(FDragImage.Image()));
        drag->setHotSpot(hotSpot);
    }
    // DragEnter hands this mode to the handler before it has worked out one of its own, so a value
    // from an earlier drag must not remain.
    FLastDropMode = dmOnNode;
    // No configured operations means that all three are allowed.
    const int allowed = FDragOperations == 0 ? DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK : FDragOperations;
    // QDrag deletes itself with its data; a runner may keep it a little longer.
    std::unique_ptr<QDrag> owner(drag);
    // An injected runner takes the place of exec and gets the same allowed actions; only exec is
    // also given move as its default action.
    return FDragRunner ? FDragRunner(*drag, ActionsOf(allowed)) : drag->exec(ActionsOf(allowed), Qt::MoveAction);
}

// Ends the mouse click that began the drag by feeding the tree a release event of its own. If no
// button is recorded as down, there is no click to finish.
void TBaseGridTree::DragFinished(QPoint pos)
{
    Qt::MouseButton button = Qt::NoButton;
    if (InState(tsRightButtonDown))
        button = Qt::RightButton;
    else if (InState(tsMiddleButtonDown))
        button = Qt::MiddleButton;
    else if (InState(tsLeftButtonDown))
        button = Qt::LeftButton;
    if (button == Qt::NoButton)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, pos, viewport()->mapToGlobal(pos), button, Qt::NoButton,
                        QGuiApplication::keyboardModifiers());
    // The direct call completes the click before DoDragging goes on. The flag for a late release
    // is set only afterwards, so this release does not meet it.
    mouseReleaseEvent(&release);
    // Should the platform still deliver the release the drag took, it finds nothing left to do.
    FReleaseTakenByDrag = button;
}

// --- Target ----------------------------------------------------------------------------------------------

int TBaseGridTree::SuggestedEffect(TBaseGridTree* source, Qt::KeyboardModifiers shift, QPoint pt,
                                   int allowedEffects) const
{
    return EffectsOf(SuggestDropEffect(source, shift, pt, ActionsOf(allowedEffects)));
}

bool TBaseGridTree::DoDragOver(TBaseGridTree* source, Qt::KeyboardModifiers shift, TDragState state, QPoint pt,
                               TDropMode mode, int& effect)
{
    // A drag is refused unless a handler accepts it. The handler may also change the effect, which
    // the callers then use.
    bool accept = false;
    if (OnDragOver)
        OnDragOver(this, source, shift, state, pt, mode, effect, accept);
    return accept;
}

void TBaseGridTree::DoDragDrop(TBaseGridTree* source, const QMimeData* data, const QStringList& formats,
                               Qt::KeyboardModifiers shift, QPoint pt, int& effect, TDropMode mode)
{
    if (OnDragDrop)
        OnDragDrop(this, source, data, formats, shift, pt, effect, mode);
}

// Asks the handler first and looks for a target only if it accepts. The effect may still hold
// several bits on return; dragEnterEvent reduces them to one action.
int TBaseGridTree::DragEnter(TBaseGridTree* source, Qt::KeyboardModifiers shift, QPoint pt, int allowedEffects)
{
    FIsDropTarget = true;
    // The application sees what the source allows; the keys weigh in from the first move on.
    int effect = allowedEffects;
    if (!DoDragOver(source, shift, dsDragEnter, pt, FLastDropMode, effect))
        return DROPEFFECT_NONE;
    THitInfo hit;
    GetHitTestInfoAt(pt.x(), pt.y(), true, hit);
    if (!hit.HitNode) {
        FLastDropMode = dmNowhere;
    } else {
        FDropTargetNode = hit.HitNode;
        if (hit.HitPositions & hiOnItemLabel) {
            FLastDropMode = dmOnNode;
        } else {
            const QRect r = GetDisplayRect(hit.HitNode, NoColumn, false);
            // The middle of the row divides above from below: for a row from y = 40 with height
            // 20, y = 49 is above and y = 50 is below.
            FLastDropMode = pt.y() >= r.top() + r.height() / 2 ? dmBelow : dmAbove;
        }
    }
    return effect;
}

// Works out the target node and drop mode for the position, updates display, timers and scrolling,
// and then lets the handler judge the suggested effect. DragDrop calls it as well, so a drop
// follows the same rules as a move.
int TBaseGridTree::DragOver(TBaseGridTree* source, Qt::KeyboardModifiers shift, TDragState state, QPoint pt,
                            int allowedEffects)
{
    THitInfo hit;
    GetHitTestInfoAt(pt.x(), pt.y(), true, hit);
    const bool labelHit = hit.HitPositions & hiOnItemLabel;
    const bool iconHit = hit.HitPositions & (hiOnNormalIcon | hiOnStateIcon);
    PGridNode node = hit.HitNode;
    // In report mode only the label or an icon in the main column counts as hitting a node; the
    // rest of the row is treated as empty space.
    if ((FOptions->MiscOptions() & toReportMode) && !((labelHit || iconHit) && hit.HitColumn == MainColumn()))
        node = nullptr;
    TDropMode mode = dmNowhere;
    if (node) {
        if (labelHit || iconHit) {
            mode = dmOnNode;
        } else if (FOptions->PaintOptions() & toShowDropmark) {
            const QRect r = GetDisplayRect(node, NoColumn, false);
            mode = pt.y() >= r.top() + r.height() / 2 ? dmBelow : dmAbove;
        } else {
            mode = dmOnNode;
        }
    }
    // Moves within the same target and mode cause no repaint and leave the timer alone.
    if (node != FDropTargetNode || mode != FLastDropMode) {
        FLastDropMode = mode;
        if (node != FDropTargetNode) {
            // Each new target starts the waiting time for expanding anew. If only the mode
            // changes, as from above to below on one node, the timer goes on running.
            FTimers.KillTimer(ExpandTimer);
            PGridNode old = FDropTargetNode;
            FDropTargetNode = node;
            if (old)
                InvalidateNode(old);
            if (node) {
                InvalidateNode(node);
                if ((FOptions->AutoOptions() & toAutoDropExpand) && node->Has(vsHasChildren))
                    FTimers.SetTimer(ExpandTimer, FAutoExpandDelay);
            }
        } else if (node) {
            InvalidateNode(node);
        }
    }
    FDragImage.DragTo(viewport()->mapToGlobal(pt));
    // Near an edge the mouse scroller takes over; it scrolls from the last position the drag reported.
    FLastMousePos = pt;
    DoAutoScroll(pt.x(), pt.y());
    int effect = SuggestedEffect(source, shift, pt, allowedEffects);
    // A refusal clears the effect only. Target and mode stay tracked, so a later position can be
    // accepted without a new enter event.
    if (!DoDragOver(source, shift, state, pt, FLastDropMode, effect))
        effect = DROPEFFECT_NONE;
    return effect;
}

void TBaseGridTree::DoDragExpand()
{
    // Stopping the timer first makes it fire once for each target it was set for.
    FTimers.KillTimer(ExpandTimer);
    // ToggleNode works both ways, so the test for vsExpanded is needed to keep a waiting drag from
    // collapsing an open node.
    if (FDropTargetNode && FDropTargetNode->Has(vsHasChildren) && !FDropTargetNode->Has(vsExpanded))
        ToggleNode(FDropTargetNode);
}

void TBaseGridTree::DragLeave()
{
    FIsDropTarget = false;
    FTimers.KillTimer(ExpandTimer);
    FTimers.KillTimer(ScrollTimer);
    DoStateChange(0, tsScrollPending | tsScrolling);
    // The node is marked for repainting while the pointer still names it; after that the tree
    // holds no target.
    if (FDropTargetNode) {
        InvalidateNode(FDropTargetNode);
        FDropTargetNode = nullptr;
    }
    int effect = DROPEFFECT_NONE;
    // The handler is only told of the leaving, with no source, keys or position. Its answer and
    // the effect are not used.
    DoDragOver(nullptr, Qt::NoModifier, dsDragLeave, QPoint(0, 0), FLastDropMode, effect);
}

int TBaseGridTree::DragDrop(TBaseGridTree* source, const QMimeData* data, Qt::KeyboardModifiers shift, QPoint pt,
                            int allowedEffects)
{
    FTimers.KillTimer(ExpandTimer);
    FTimers.KillTimer(ScrollTimer);
    DoStateChange(0, tsScrollPending | tsScrolling);
    // The position is judged once more, because the drop may come at another point than the last
    // move. This can start scrolling again, hence the second stop below.
    int effect = DragOver(source, shift, dsDragMove, pt, allowedEffects);
    // The drop point settled the target; the edge it may lie near scrolls no more.
    FTimers.KillTimer(ScrollTimer);
    DoStateChange(0, tsScrollPending | tsScrolling);
    // The drop handler runs only for an accepted effect with data present, while FDropTargetNode
    // is still set. It may change the effect, and the changed value is what the source learns.
    if (effect != DROPEFFECT_NONE && data)
        DoDragDrop(source, data, data->formats(), shift, pt, effect, FLastDropMode);
    if (FDropTargetNode) {
        InvalidateNode(FDropTargetNode);
        FDropTargetNode = nullptr;
    }
    FIsDropTarget = false;
    return effect;
}

// --- Qt's drag events ---------------------------------------------------------------------------------------

void TBaseGridTree::dragEnterEvent(QDragEnterEvent* event)
{
    // The source is found once on entering and kept for the move and drop events, which do not
    // search the data again.
    FDragSource = GetTreeFromDataObject(event->mimeData());
    const int effect =
        DragEnter(FDragSource.data(), event->modifiers(), event->position().toPoint(), EffectsOf(event->possibleActions()));
    if (effect == DROPEFFECT_NONE) {
        // Refused, the drag never reports its leaving.
        FIsDropTarget = false;
        event->ignore();
        return;
    }
    // The action is set before accepting because the handler may have chosen another one than Qt
    // proposed.
    event->setDropAction(ActionOf(effect));
    event->accept();
}

void TBaseGridTree::dragMoveEvent(QDragMoveEvent* event)
{
    const int effect = DragOver(FDragSource.data(), event->modifiers(), dsDragMove, event->position().toPoint(),
                                EffectsOf(event->possibleActions()));
    if (effect == DROPEFFECT_NONE) {
        // An ignored move does not end the drag: the target state stays, and the next move is
        // judged afresh.
        event->ignore();
        return;
    }
    event->setDropAction(ActionOf(effect));
    event->accept();
}

void TBaseGridTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    DragLeave();
    FDragSource = nullptr;
    event->accept();
}

void TBaseGridTree::dropEvent(QDropEvent* event)
{
    const int effect = DragDrop(FDragSource.data(), event->mimeData(), event->modifiers(), event->position().toPoint(),
                                EffectsOf(event->possibleActions()));
    // The source is forgotten on both outcomes, as the drag ends here without a leave event.
    FDragSource = nullptr;
    if (effect == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    // This action is what exec returns at the source, so for a drag between trees it decides
    // whether the moved nodes are deleted there.
    event->setDropAction(ActionOf(effect));
    event->accept();
}
