#pragma once
// A splitter whose handles ask before they move. While the user drags a
// handle, OnCanResize is told the size the pane before the handle would
// take; it may change that size (to snap it) or refuse the move. OnMoved
// follows every drag step that changed the pane's size. Moves the program
// makes itself (setSizes) ask nobody.
#include <QSplitter>

#include <functional>

class TSplitter : public QSplitter
{
public:
    explicit TSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    std::function<void(TSplitter* sender, int& newSize, bool& accept)> OnCanResize;
    std::function<void(TSplitter* sender)> OnMoved;

    // The extent of a pane along the splitter's orientation.
    int PaneSize(int index) const;
    // Where a pane begins along the splitter's orientation.
    int PaneStart(int index) const;

protected:
    QSplitterHandle* createHandle() override;
    // Asks the owner (OnCanResize) about a new size of the pane before the
    // handle; a kind of splitter may add rules of its own.
    virtual void DoCanResize(int& newSize, bool& accept);
    // A drag of the handle before pane `index + 1` asks for `position`
    // (splitter coordinates of the handle's leading edge).
    void HandleDragged(int index, int position);

private:
    friend class TSplitterHandle;
};

// The handle does its own dragging so that the splitter's owner is asked
// before each move, not told afterwards.
class TSplitterHandle : public QSplitterHandle
{
public:
    TSplitterHandle(Qt::Orientation orientation, TSplitter* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The coordinate along the splitter's orientation.
    int Pick(const QPoint& point) const { return orientation() == Qt::Horizontal ? point.x() : point.y(); }
    TSplitter* Owner() const { return FOwner; }

private:
    TSplitter* FOwner;
    bool FDragging = false;
    int FGrabOffset = 0;
};
