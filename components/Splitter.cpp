/*
 * Turns mouse drags on a handle into size requests that the owner can change or refuse. The handle
 * remembers where it was grabbed and passes the wanted position to HandleDragged. That method
 * converts it to a size for the pane before the handle, asks through DoCanResize, and only then
 * moves the splitter.
 */
#include "components/Splitter.h"

#include <QMouseEvent>

TSplitterHandle::TSplitterHandle(Qt::Orientation orientation, TSplitter* parent)
    : QSplitterHandle(orientation, parent), FOwner(parent)
{
}

void TSplitterHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FDragging = true;
        // Kept so the handle does not jump to the pointer: grabbed 2 pixels in, a pointer at 102
        // asks for position 100.
        FGrabOffset = Pick(event->position().toPoint());
    }
    QSplitterHandle::mousePressEvent(event);
}

void TSplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!FDragging || !(event->buttons() & Qt::LeftButton)) {
        QSplitterHandle::mouseMoveEvent(event);
        return;
    }
    // Measured against the splitter, since the handle itself moves during the drag.
    const QPoint inSplitter = FOwner->mapFromGlobal(event->globalPosition().toPoint());
    FOwner->HandleDragged(FOwner->indexOf(this), Pick(inSplitter) - FGrabOffset);
}

void TSplitterHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FDragging = false;
    QSplitterHandle::mouseReleaseEvent(event);
}

TSplitter::TSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    // The panes follow the mouse as it moves.
    setOpaqueResize(true);
}

QSplitterHandle* TSplitter::createHandle()
{
    return new TSplitterHandle(orientation(), this);
}

int TSplitter::PaneSize(int index) const
{
    const QWidget* pane = widget(index);
    if (!pane)
        return 0;
    return orientation() == Qt::Horizontal ? pane->width() : pane->height();
}

int TSplitter::PaneStart(int index) const
{
    const QWidget* pane = widget(index);
    if (!pane)
        return 0;
    return orientation() == Qt::Horizontal ? pane->x() : pane->y();
}

void TSplitter::DoCanResize(int& newSize, bool& accept)
{
    if (OnCanResize)
        OnCanResize(this, newSize, accept);
}

void TSplitter::HandleDragged(int index, int position)
{
    const QWidget* pane = widget(index - 1);
    // The handle at index 0 has no pane before it to resize.
    if (index < 1 || !pane)
        return;
    const int start = PaneStart(index - 1);
    // Taken first: the owner may resize the pane while it snaps the size.
    const int before = PaneSize(index - 1);
    int newSize = position - start;
    bool accept = true;
    DoCanResize(newSize, accept);
    if (!accept)
        return;
    // With start 100 and position 250 the owner is asked about 150; if it snaps that to 160, the
    // handle goes to 260.
    moveSplitter(start + newSize, index);
    // QSplitter may limit the move by the panes' size constraints, so the actual size is compared,
    // not newSize.
    if (PaneSize(index - 1) != before && OnMoved)
        OnMoved(this);
}
