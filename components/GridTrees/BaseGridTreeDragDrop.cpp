// The tree as a source and as a target of drag and drop. A drag started
// here runs through QDrag (or an injected runner); drags over the tree come
// in as Qt's drag events and end in the same steps for every source.
#include "components/GridTrees/BaseGridTree.h"
#include "platform/ScopeExit.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace {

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
    if (FDragImageKind == diNoImage || FDragWidth <= 0 || FDragHeight <= 0)
        return QImage();
    // The rows around the start point, only the dragged ones painted.
    const int top = std::max(0, p.y() - FOffsetY - FDragHeight / 2);
    const int left = std::max(0, p.x() - FEffectiveOffsetX - FDragWidth / 2);
    QImage picture(FDragWidth, FDragHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        TCanvas canvas(&picture);
        TVTInternalPaintOptions options = poDrawSelection | poSelectedOnly;
        if (FDragImageKind == diMainColumnOnly)
            options |= poMainOnly;
        PaintTree(canvas, QRect(left, top, FDragWidth, FDragHeight), QPoint(0, 0), options);
    }
    return picture;
}

void TBaseGridTree::DoDragging(QPoint p)
{
    if (FCurrentHotNode) {
        InvalidateNode(FCurrentHotNode);
        FCurrentHotNode = nullptr;
    }
    if (FFocusedNode && !FFocusedNode->Has(vsSelected)) {
        InternalAddToSelection(FFocusedNode, false);
        InvalidateNode(FFocusedNode);
    }
    FDragSelection = GetSortedSelection(true);
    FDragSelectionSet = std::unordered_set<PGridNode>(FDragSelection.begin(), FDragSelection.end());
    DoStateChange(tsOLEDragging, tsOLEDragPending | tsClearPending);
    auto end = ScopeExit([this] {
        FDragImage.EndDrag();
        FDragSelection.clear();
        FDragSelectionSet.clear();
        DoStateChange(0, tsOLEDragging);
    });

    auto* drag = new QDrag(viewport());
    drag->setMimeData(CreateDataObject(false));
    const QImage picture = CreateDragPicture(p);
    if (!picture.isNull()) {
        const QPoint hotSpot(picture.width() / 2, picture.height() / 2);
        FDragImage.PrepareDrag(picture, p, viewport()->mapToGlobal(p) - hotSpot);
        drag->setPixmap(QPixmap::fromImage(FDragImage.Image()));
        drag->setHotSpot(hotSpot);
    }
    FLastDropMode = dmOnNode;
    const int allowed = FDragOperations == 0 ? DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK : FDragOperations;
    Qt::DropAction action;
    {
        // QDrag deletes itself with its data; a runner may keep it a little longer.
        std::unique_ptr<QDrag> owner(drag);
        action = FDragRunner ? FDragRunner(*drag, ActionsOf(allowed)) : drag->exec(ActionsOf(allowed), Qt::MoveAction);
    }
    if (action == Qt::MoveAction && (FOptions->AutoOptions() & toAutoDeleteMovedNodes)) {
        // Nodes the drop already moved or deleted have left the drag selection.
        const TNodeArray remaining = DragSelection();
        FDragSelectionSet.clear();
        TGridTreeUpdateScope update(*this);
        for (PGridNode node : remaining)
            DeleteNode(node);
    }
}

// --- Target ----------------------------------------------------------------------------------------------

int TBaseGridTree::SuggestDropEffect(TBaseGridTree* source, Qt::KeyboardModifiers shift, int allowedEffects) const
{
    int effect;
    if ((shift & Qt::ControlModifier) && (shift & Qt::ShiftModifier))
        effect = DROPEFFECT_LINK;
    else if (shift & Qt::ControlModifier)
        effect = DROPEFFECT_COPY;
    else if (shift & Qt::ShiftModifier)
        effect = DROPEFFECT_MOVE;
    else
        effect = source == this ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    return effect & allowedEffects;
}

bool TBaseGridTree::DoDragOver(TBaseGridTree* source, Qt::KeyboardModifiers shift, TDragState state, QPoint pt,
                               TDropMode mode, int& effect)
{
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

int TBaseGridTree::DragEnter(TBaseGridTree* source, Qt::KeyboardModifiers shift, QPoint pt, int allowedEffects)
{
    int effect = SuggestDropEffect(source, shift, allowedEffects);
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
            FLastDropMode = pt.y() >= r.top() + r.height() / 2 ? dmBelow : dmAbove;
        }
    }
    return effect;
}

int TBaseGridTree::DragOver(TBaseGridTree* source, Qt::KeyboardModifiers shift, TDragState state, QPoint pt,
                            int allowedEffects)
{
    THitInfo hit;
    GetHitTestInfoAt(pt.x(), pt.y(), true, hit);
    const bool labelHit = hit.HitPositions & hiOnItemLabel;
    const bool iconHit = hit.HitPositions & (hiOnNormalIcon | hiOnStateIcon);
    PGridNode node = hit.HitNode;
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
    if (node != FDropTargetNode || mode != FLastDropMode) {
        FLastDropMode = mode;
        if (node != FDropTargetNode) {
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
    int effect = SuggestDropEffect(source, shift, allowedEffects);
    if (!DoDragOver(source, shift, state, pt, FLastDropMode, effect))
        effect = DROPEFFECT_NONE;
    return effect;
}

void TBaseGridTree::DoDragExpand()
{
    FTimers.KillTimer(ExpandTimer);
    if (FDropTargetNode && FDropTargetNode->Has(vsHasChildren) && !FDropTargetNode->Has(vsExpanded))
        ToggleNode(FDropTargetNode);
}

void TBaseGridTree::DragLeave()
{
    FTimers.KillTimer(ExpandTimer);
    FTimers.KillTimer(ScrollTimer);
    DoStateChange(0, tsScrollPending | tsScrolling);
    if (FDropTargetNode) {
        InvalidateNode(FDropTargetNode);
        FDropTargetNode = nullptr;
    }
    int effect = DROPEFFECT_NONE;
    DoDragOver(nullptr, Qt::NoModifier, dsDragLeave, QPoint(0, 0), FLastDropMode, effect);
}

int TBaseGridTree::DragDrop(TBaseGridTree* source, const QMimeData* data, Qt::KeyboardModifiers shift, QPoint pt,
                            int allowedEffects)
{
    FTimers.KillTimer(ExpandTimer);
    FTimers.KillTimer(ScrollTimer);
    DoStateChange(0, tsScrollPending | tsScrolling);
    int effect = DragOver(source, shift, dsDragMove, pt, allowedEffects);
    if (effect != DROPEFFECT_NONE && data)
        DoDragDrop(source, data, data->formats(), shift, pt, effect, FLastDropMode);
    if (FDropTargetNode) {
        InvalidateNode(FDropTargetNode);
        FDropTargetNode = nullptr;
    }
    return effect;
}

// --- Qt's drag events ---------------------------------------------------------------------------------------

void TBaseGridTree::dragEnterEvent(QDragEnterEvent* event)
{
    FDragSource = GetTreeFromDataObject(event->mimeData());
    const int effect =
        DragEnter(FDragSource.data(), event->modifiers(), event->position().toPoint(), EffectsOf(event->possibleActions()));
    if (effect == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    event->setDropAction(ActionOf(effect));
    event->accept();
}

void TBaseGridTree::dragMoveEvent(QDragMoveEvent* event)
{
    const int effect = DragOver(FDragSource.data(), event->modifiers(), dsDragMove, event->position().toPoint(),
                                EffectsOf(event->possibleActions()));
    if (effect == DROPEFFECT_NONE) {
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
    FDragSource = nullptr;
    if (effect == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    event->setDropAction(ActionOf(effect));
    event->accept();
}
