#include "components/Splitter.h"

#include <QMouseEvent>

// The handle does its own dragging so that the splitter's owner is asked
// before each move, not told afterwards.
class TSplitterHandle : public QSplitterHandle
{
public:
    TSplitterHandle(Qt::Orientation orientation, TSplitter* parent)
        : QSplitterHandle(orientation, parent), FOwner(parent)
    {
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            FDragging = true;
            FGrabOffset = Pick(event->position().toPoint());
        }
        QSplitterHandle::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!FDragging || !(event->buttons() & Qt::LeftButton)) {
            QSplitterHandle::mouseMoveEvent(event);
            return;
        }
        const QPoint inSplitter = FOwner->mapFromGlobal(event->globalPosition().toPoint());
        FOwner->HandleDragged(FOwner->indexOf(this), Pick(inSplitter) - FGrabOffset);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            FDragging = false;
        QSplitterHandle::mouseReleaseEvent(event);
    }

private:
    int Pick(const QPoint& point) const { return orientation() == Qt::Horizontal ? point.x() : point.y(); }

    TSplitter* FOwner;
    bool FDragging = false;
    int FGrabOffset = 0;
};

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

void TSplitter::HandleDragged(int index, int position)
{
    const QWidget* pane = widget(index - 1);
    if (index < 1 || !pane)
        return;
    const int start = orientation() == Qt::Horizontal ? pane->x() : pane->y();
    // Taken first: the owner may resize the pane while it snaps the size.
    const int before = PaneSize(index - 1);
    int newSize = position - start;
    bool accept = true;
    if (OnCanResize)
        OnCanResize(this, newSize, accept);
    if (!accept)
        return;
    moveSplitter(start + newSize, index);
    if (PaneSize(index - 1) != before && OnMoved)
        OnMoved(this);
}
