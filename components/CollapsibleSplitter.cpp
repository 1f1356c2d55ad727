#include "components/CollapsibleSplitter.h"

#include "components/GripPainting.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// A press and release closer than this along the drag axis is a click.
constexpr int ClickSlack = 6;
// The fixed highlight, light blue.
constexpr TColor DefaultHighlightColor = RGBToColor(0xCF, 0xCF, 0xFF);

} // namespace

// The handle paints the button over the plain handle and tells a click on
// it from a drag.
class TCollapsibleSplitterHandle : public TSplitterHandle
{
public:
    TCollapsibleSplitterHandle(Qt::Orientation orientation, TCollapsibleSplitter* parent)
        : TSplitterHandle(orientation, parent), FSplitter(parent)
    {
        setMouseTracking(true);
    }

    QSize sizeHint() const override { return FSplitter->HandleShown() ? TSplitterHandle::sizeHint() : QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!FSplitter->HandleShown())
            return;
        TSplitterHandle::paintEvent(event);
        const QRect button = FSplitter->ButtonRect();
        if (button.isEmpty())
            return;
        QPainter painter(this);
        PaintButton(painter, button);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            FPressed = FSplitter->ButtonRect().contains(event->position().toPoint());
            FPressPoint = event->globalPosition().toPoint();
            FDragged = false;
        }
        TSplitterHandle::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            FDragged = true;
        const bool over = FSplitter->ButtonRect().contains(event->position().toPoint());
        setCursor(over ? Qt::ArrowCursor : (orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor));
        SetHighlighted(over);
        TSplitterHandle::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        TSplitterHandle::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton)
            return;
        const int moved = std::abs(Pick(event->globalPosition().toPoint()) - Pick(FPressPoint));
        if (FPressed && FSplitter->ButtonRect().contains(event->position().toPoint()) && moved < ClickSlack)
            FSplitter->SetMaximized(!FSplitter->Maximized());
        else if (FDragged)
            FSplitter->DragEnded();
        FPressed = false;
        FDragged = false;
        update();
    }

    void leaveEvent(QEvent* event) override
    {
        SetHighlighted(false);
        FPressed = false;
        TSplitterHandle::leaveEvent(event);
    }

private:
    void SetHighlighted(bool value)
    {
        if (value == FHighlighted)
            return;
        FHighlighted = value;
        update(FSplitter->ButtonRect());
    }

    TGripArrow ArrowDirection() const
    {
        // Toward the neighbour while it shows, away from it while collapsed.
        const bool towardBefore =
            (FSplitter->FNeighbour == TSplitterNeighbour::Before) != FSplitter->Maximized();
        if (orientation() == Qt::Vertical)
            return towardBefore ? TGripArrow::Up : TGripArrow::Down;
        return towardBefore ? TGripArrow::Left : TGripArrow::Right;
    }

    void PaintButton(QPainter& painter, const QRect& button)
    {
        const QPalette& pal = palette();
        const QColor face = ColorToQColor(FHighlighted ? FSplitter->ButtonHighlightColor() : FSplitter->ButtonColor, pal);
        painter.fillRect(button, face);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(button.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::white);
        painter.drawLine(button.left() + 1, button.top() + 1, button.left() + 1, button.bottom() - 1);
        painter.drawLine(button.left() + 1, button.top() + 1, button.right() - 1, button.top() + 1);

        const bool alongX = orientation() == Qt::Vertical; // the handle lies horizontally
        const QRect inner = button.adjusted(2, 2, -1, -1);
        const int thickness = alongX ? inner.height() : inner.width();
        int size = std::max(thickness, 1);
        if (size % 2 == 0)
            --size;
        const int base = 2 * size - 1;
        const TGripArrow direction = ArrowDirection();
        const QColor arrow = ColorToQColor(FSplitter->ArrowColor, pal);
        const int length = alongX ? button.width() : button.height();
        if (length < 2 * (4 + base))
            return;
        // An arrow 4 pixels from each end, the texture between them.
        for (const int offset : {4, length - 4 - base}) {
            int x = alongX ? button.left() + offset : inner.left() + (thickness - size) / 2;
            int y = alongX ? inner.top() + (thickness - size) / 2 : button.top() + offset;
            if (direction == TGripArrow::Up)
                y += size - 1;
            if (direction == TGripArrow::Left)
                x += size - 1;
            DrawGripArrow(painter, x, y, size, direction, arrow);
        }
        const QRect texture = alongX ? QRect(button.left() + 4 + base + 2, inner.top(), length - 2 * (4 + base + 2),
                                             inner.height())
                                     : QRect(inner.left(), button.top() + 4 + base + 2, inner.width(),
                                             length - 2 * (4 + base + 2));
        DrawGripTexture(painter, texture, face, ColorToQColor(FSplitter->TextureColor1, pal),
                        ColorToQColor(FSplitter->TextureColor2, pal));
    }

    TCollapsibleSplitter* FSplitter;
    bool FPressed = false;
    bool FDragged = false;
    bool FHighlighted = false;
    QPoint FPressPoint;
};

TCollapsibleSplitter::TCollapsibleSplitter(Qt::Orientation orientation, TSplitterNeighbour neighbour, QWidget* parent)
    : TSplitter(orientation, parent), FNeighbour(neighbour)
{
}

QSplitterHandle* TCollapsibleSplitter::createHandle()
{
    return new TCollapsibleSplitterHandle(orientation(), this);
}

void TCollapsibleSplitter::SetHandleShown(bool value)
{
    if (value == FHandleShown)
        return;
    FHandleShown = value;
    if (Handle()) {
        Handle()->setAttribute(Qt::WA_TransparentForMouseEvents, !value);
        Handle()->updateGeometry();
    }
    refresh();
}

QWidget* TCollapsibleSplitter::Neighbour() const
{
    return widget(FNeighbour == TSplitterNeighbour::Before ? 0 : 1);
}

int TCollapsibleSplitter::NeighbourSize() const
{
    return PaneSize(FNeighbour == TSplitterNeighbour::Before ? 0 : 1);
}

void TCollapsibleSplitter::SetButtonWidth(int value)
{
    FButtonWidth = std::max(value, 0);
    if (Handle())
        Handle()->update();
}

void TCollapsibleSplitter::SetAutoHighlightColor(bool value)
{
    if (!value) {
        FButtonHighlightColor = DefaultHighlightColor;
        return;
    }
    // Most of the way from the caption colour to the button face.
    const TColor a = ColorToRGB(clActiveCaption, palette());
    const TColor b = ColorToRGB(clBtnFace, palette());
    const auto mix = [](int from, int to) { return from + int(std::lround(180.0 * (to - from) / 255.0)); };
    FButtonHighlightColor = RGBToColor(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
                                       mix(GetBValue(a), GetBValue(b)));
}

QRect TCollapsibleSplitter::ButtonRect() const
{
    const QSplitterHandle* h = Handle();
    if (!h || FButtonWidth < 1)
        return QRect();
    const QRect client = h->rect();
    QRect button;
    if (orientation() == Qt::Vertical)
        button = QRect((client.width() - FButtonWidth) / 2, 1, FButtonWidth, client.height() - 2);
    else
        button = QRect(1, (client.height() - FButtonWidth) / 2, client.width() - 2, FButtonWidth);
    // At least one pixel inside the handle on every side.
    return button & client.adjusted(1, 1, -1, -1);
}

void TCollapsibleSplitter::DoCanResize(int& newSize, bool& accept)
{
    TSplitter::DoCanResize(newSize, accept);
    if (!accept)
        return;
    if (FNeighbour == TSplitterNeighbour::Before) {
        newSize = std::max(newSize, FMinSize);
        return;
    }
    // The pane after the handle keeps what the pane before leaves of the two.
    const int both = PaneSize(0) + PaneSize(1);
    newSize = std::min(newSize, both - FMinSize);
}

void TCollapsibleSplitter::UpdateControlSize(int value)
{
    if (count() < 2)
        return;
    const int before = FNeighbour == TSplitterNeighbour::Before ? value : PaneSize(0) + PaneSize(1) - value;
    HandleDragged(1, PaneStart(0) + before);
}

void TCollapsibleSplitter::SetMaximized(bool value)
{
    if (value == FMaximized || !Neighbour())
        return;
    if (value) {
        FRestorePos = NeighbourSize();
        UpdateControlSize(-3000);
        FMaximized = true;
        if (OnMaximize)
            OnMaximize(this);
    } else {
        UpdateControlSize(FRestorePos);
        FMaximized = false;
        if (OnRestore)
            OnRestore(this);
    }
    if (Handle())
        Handle()->update();
}

void TCollapsibleSplitter::MarkMaximized(int restorePos)
{
    FMaximized = true;
    FRestorePos = restorePos;
    if (Handle())
        Handle()->update();
}

void TCollapsibleSplitter::DragEnded()
{
    if (!Neighbour())
        return;
    const bool wasMaximized = FMaximized;
    const int size = NeighbourSize();
    FMaximized = size <= FMinSize;
    if (!FMaximized) {
        FRestorePos = size;
        if (wasMaximized && OnRestore)
            OnRestore(this);
    } else if (!wasMaximized && OnMaximize) {
        OnMaximize(this);
    }
}
