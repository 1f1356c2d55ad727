/*
 * Puts a button on the handle of a two-pane splitter that pushes one pane, the neighbour, to an
 * extreme size and brings it back. The handle class turns mouse events into either ButtonClicked
 * or DragEnded and paints from the splitter's state. That state is FMaximized, FMinimized and
 * FRestorePos, the neighbour size to return to, which has to be stored before the handle is
 * pushed. ButtonRect is the one source of the button's place for painting, hovering and clicking,
 * so these agree.
 */
#include "components/CollapsibleSplitter.h"

#include "components/GripPainting.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <qdrawutil.h>

#include <algorithm>
#include <bit>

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
        // Without tracking, moves would arrive only while a button is held, and neither the cursor
        // nor the highlight could follow a hovering mouse.
        setMouseTracking(true);
    }

    // A hidden handle asks for no room; SetHandleShown calls updateGeometry so that this is asked
    // again.
    QSize sizeHint() const override { return FSplitter->HandleShown() ? TSplitterHandle::sizeHint() : QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!FSplitter->HandleShown())
            return;
        TSplitterHandle::paintEvent(event);
        QPainter painter(this);
        if (FSplitter->Beveled())
            qDrawShadePanel(&painter, rect(), palette(), false, 1);
        const QRect button = FSplitter->ButtonRect();
        if (button.isEmpty())
            return;
        if (FSplitter->ButtonStyle() == bsWindows)
            PaintWindowsButtons(painter, button);
        else
            PaintButton(painter, button);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            FPressed = FSplitter->ButtonRect().contains(event->position().toPoint());
            // Kept in global coordinates because the handle moves along with the mouse during a
            // drag, so its local coordinates would hardly change.
            FPressPoint = event->globalPosition().toPoint();
            FDragged = false;
        }
        // Without dragging a press only marks the button.
        if (FSplitter->AllowDrag())
            TSplitterHandle::mousePressEvent(event);
        else
            event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const bool over = FSplitter->ButtonRect().contains(event->position().toPoint());
        const Qt::CursorShape split = orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor;
        setCursor(over ? FSplitter->ButtonCursor() : (FSplitter->AllowDrag() ? split : Qt::ArrowCursor));
        // A splitter that can't be dragged gets the cursor but no highlight, and its moves never
        // reach the splitter handle's dragging code.
        if (!FSplitter->AllowDrag()) {
            QWidget::mouseMoveEvent(event);
            return;
        }
        if (event->buttons() & Qt::LeftButton)
            FDragged = true;
        SetHighlighted(over);
        TSplitterHandle::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base class finishes the drag first, so that DragEnded reads the final pane sizes.
        if (FSplitter->AllowDrag())
            TSplitterHandle::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint at = event->position().toPoint();
        const int moved = std::abs(Pick(event->globalPosition().toPoint()) - Pick(FPressPoint));
        // A click must start and end on the button and move less than 6 pixels along the axis: 5
        // is a click, 6 a drag. The click is tested first, so a slight slip of the hand on the
        // button still toggles it, although FDragged is set.
        if (FPressed && FSplitter->ButtonRect().contains(at) && moved < ClickSlack)
            FSplitter->ButtonClicked(at);
        else if (FDragged && FSplitter->AllowDrag())
            FSplitter->DragEnded();
        FPressed = false;
        FDragged = false;
        update();
    }

    void leaveEvent(QEvent* event) override
    {
        SetHighlighted(false);
        // Leaving the handle also gives up a click in progress.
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

    // The comparison works as an exclusive or. With the neighbour before a vertical handle the
    // arrow points left while it shows and right once maximized; a neighbour after the handle
    // swaps the two.
    TGripArrow ArrowDirection() const
    {
        // Toward the neighbour while it shows, away from it while collapsed.
        const bool towardBefore = (FSplitter->FNeighbour == TSplitterNeighbour::Before) != FSplitter->Maximized();
        if (orientation() == Qt::Vertical)
            return towardBefore ? TGripArrow::Up : TGripArrow::Down;
        return towardBefore ? TGripArrow::Left : TGripArrow::Right;
    }

    void PaintButton(QPainter& painter, const QRect& button)
    {
        const QPalette& pal = palette();
        const QColor face =
            ColorToQColor(FHighlighted ? FSplitter->ButtonHighlightColor() : FSplitter->ButtonColor, pal);
        painter.fillRect(button, face);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        // With a one pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, hence the -1 to stay inside the button.
        painter.drawRect(button.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::white);
        painter.drawLine(button.left() + 1, button.top() + 1, button.left() + 1, button.bottom() - 1);
        painter.drawLine(button.left() + 1, button.top() + 1, button.right() - 1, button.top() + 1);

        const bool alongX = orientation() == Qt::Vertical; // the handle lies horizontally
        const QRect inner = button.adjusted(2, 2, -1, -1);
        const int thickness = alongX ? inner.height() : inner.width();
        // The arrow size is made odd and at least 1. A button 6 pixels thick leaves 3 inside the
        // edges, so size is 3 and base, the arrow's extent along the handle, is 5; 4 inside would
        // also give 3.
        int size = std::max(thickness, 1);
        if (size % 2 == 0)
            --size;
        const int base = 2 * size - 1;
        const TGripArrow direction = ArrowDirection();
        const QColor arrow = ColorToQColor(FSplitter->ArrowColor, pal);
        const int length = alongX ? button.width() : button.height();
        // Two arrows with their 4 pixel margins must fit, or neither arrows nor texture are drawn:
        // with base 5 the button needs 18 pixels.
        if (length < 2 * (4 + base))
            return;
        // An arrow 4 pixels from each end, the texture between them.
        for (const int offset : {4, length - 4 - base}) {
            int x = alongX ? button.left() + offset : inner.left() + (thickness - size) / 2;
            int y = alongX ? inner.top() + (thickness - size) / 2 : button.top() + offset;
            // Up and Left arrows start from the opposite side of their box, so their origin is
            // moved by size - 1.
            if (direction == TGripArrow::Up)
                y += size - 1;
            if (direction == TGripArrow::Left)
                x += size - 1;
            DrawGripArrow(painter, x, y, size, direction, arrow);
        }
        // The texture keeps 2 pixels clear of each arrow. A button 115 long with base 5 has 11
        // pixels taken at each end, which leaves 93.
        const QRect texture =
            alongX ? QRect(button.left() + 4 + base + 2, inner.top(), length - 2 * (4 + base + 2), inner.height())
                   : QRect(inner.left(), button.top() + 4 + base + 2, inner.width(), length - 2 * (4 + base + 2));
        DrawGripTexture(painter, texture, face, ColorToQColor(FSplitter->TextureColor1, pal),
                        ColorToQColor(FSplitter->TextureColor2, pal));
    }

    void PaintWindowsButtons(QPainter& painter, const QRect& button)
    {
        painter.fillRect(button, palette().color(backgroundRole()));
        QStyle* style = this->style();
        // These are the same squares WindowsButtonAt tests, so a glyph is drawn exactly where its
        // click is taken.
        for (const auto& [kind, square] : FSplitter->WindowsButtonRects()) {
            // Minimise and maximise turn into restore while their state holds.
            QStyle::StandardPixmap glyph = QStyle::SP_TitleBarCloseButton;
            if (kind == wbMin)
                glyph = FSplitter->Minimized() ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMinButton;
            else if (kind == wbMax)
                glyph = FSplitter->Maximized() ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton;
            QStyleOptionButton option;
            option.initFrom(this);
            option.rect = square;
            option.state |= QStyle::State_Raised;
            style->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
            const QRect inner = square.adjusted(1, 1, -1, -1);
            style->standardIcon(glyph, &option, this).paint(&painter, inner);
        }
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
    // A move of the splitter may be the first time the neighbour has a size, so it is a chance to
    // note one, as a resize is.
    connect(this, &QSplitter::splitterMoved, this, [this] { InitRestorePos(); });
}

void TCollapsibleSplitter::resizeEvent(QResizeEvent* event)
{
    TSplitter::resizeEvent(event);
    InitRestorePos();
}

// Stores a size only while none is known, marked by a negative FRestorePos, and waits for a
// neighbour with a real size. Later calls leave the stored size alone, so a folded pane does not
// overwrite it.
void TCollapsibleSplitter::InitRestorePos()
{
    if (FRestorePos < 0 && Neighbour() && NeighbourSize() > 0)
        FRestorePos = NeighbourSize();
}

void TCollapsibleSplitter::UpdateButton()
{
    if (Handle())
        Handle()->update();
}

void TCollapsibleSplitter::SetButtonWidthType(TSplitterButtonWidthType value)
{
    FButtonWidthType = value;
    // Sets the width again so that the new type's limit applies: 115 pixels become 100 when the
    // type changes to percentage. Changing back does not bring 115 back.
    SetButtonWidth(FButtonWidth);
}

void TCollapsibleSplitter::SetButtonStyle(TSplitterButtonStyle value)
{
    FButtonStyle = value;
    UpdateButton();
}

void TCollapsibleSplitter::SetWindowsButtons(TSplitterWindowsButtons value)
{
    // Unknown bits are dropped because ButtonRect counts the set bits to size the button; a stray
    // one would add an empty square.
    FWindowsButtons = value & AllWindowsButtons;
    UpdateButton();
}

void TCollapsibleSplitter::SetShowButton(bool value)
{
    FShowButton = value;
    UpdateButton();
}

void TCollapsibleSplitter::SetAllowDrag(bool value)
{
    FAllowDrag = value;
    if (Handle())
        Handle()->unsetCursor();
}

void TCollapsibleSplitter::SetBeveled(bool value)
{
    FBeveled = value;
    UpdateButton();
}

QSplitterHandle* TCollapsibleSplitter::createHandle()
{
    return new TCollapsibleSplitterHandle(orientation(), this);
}

// Hiding takes three steps: the handle stops taking mouse events, its size hint falls to zero, and
// refresh lays the panes out again with that hint.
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

// Negative widths become 0, which ButtonRect treats as no button. The type must already be set for
// a percentage to be capped at 100.
void TCollapsibleSplitter::SetButtonWidth(int value)
{
    FButtonWidth = std::max(value, 0);
    if (FButtonWidthType == btwPercentage)
        FButtonWidth = std::min(FButtonWidth, 100);
    UpdateButton();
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
    // Goes 180/255 of the way, about 71 percent, for each channel: from 0 to 255 gives 180, from
    // 255 to 0 gives 75. The colours are read from the palette now, so a later palette change
    // shows only after another call.
    const auto mix = [](int from, int to) { return from + int(std::lround(180.0 * (to - from) / 255.0)); };
    FButtonHighlightColor =
        RGBToColor(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

// The button in handle coordinates, or an empty rectangle when there is no handle, the button is
// off or no room is left. Callers test only for empty, and an empty rectangle contains no point,
// so clicks need no check of their own.
QRect TCollapsibleSplitter::ButtonRect() const
{
    const QSplitterHandle* h = Handle();
    if (!h || !FShowButton)
        return QRect();
    const QRect client = h->rect();
    const bool alongX = orientation() == Qt::Vertical; // the handle lies horizontally
    const int length = alongX ? client.width() : client.height();
    const int thickness = alongX ? client.height() : client.width();
    QRect button;
    if (FButtonStyle == bsWindows) {
        // A square per shown button, as large as the handle is thick inside
        // its edge, ending one pixel before the handle's far end.
        const int side = thickness - 2;
        // A handle 8 thick and 200 long with three buttons has side 6 and run 18, so the button
        // covers 181 to 198 along the handle.
        const int run = std::popcount(unsigned(FWindowsButtons)) * side;
        if (run < 1 || side < 1)
            return QRect();
        button = alongX ? QRect(length - 1 - run, 1, run, side) : QRect(1, length - 1 - run, side, run);
    } else {
        // The product is taken in 64 bits so that a percentage of a long handle can't overflow. 50
        // percent of 400 gives 200, centred from 100. A fixed width of 500 on a handle of 200
        // starts at -150 and is cut to the handle below.
        const int grip = FButtonWidthType == btwPercentage ? int(qint64(FButtonWidth) * length / 100) : FButtonWidth;
        if (grip < 1)
            return QRect();
        button = alongX ? QRect((length - grip) / 2, 1, grip, thickness - 2)
                        : QRect(1, (length - grip) / 2, thickness - 2, grip);
    }
    // At least one pixel inside the handle on every side, three more
    // across it inside a bevel.
    button &= client.adjusted(1, 1, -1, -1);
    // The bevel costs 6 pixels of thickness. A handle 8 thick leaves a button of 6, so nothing
    // remains and the result is empty; 9 is the least that still shows a button.
    if (FBeveled && !button.isEmpty())
        button = alongX ? button.adjusted(0, 3, 0, -3) : button.adjusted(3, 0, -3, 0);
    return button.isValid() ? button : QRect();
}

// Squares are packed from the button's start, and a button that is not shown leaves no gap. They
// run minimise, maximise, close from left to right, and on an upright handle the reverse, with
// close at the top.
QList<QPair<TSplitterWindowsButton, QRect>> TCollapsibleSplitter::WindowsButtonRects() const
{
    QList<QPair<TSplitterWindowsButton, QRect>> squares;
    const QRect button = ButtonRect();
    if (FButtonStyle != bsWindows || button.isEmpty())
        return squares;
    const bool alongX = orientation() == Qt::Vertical;
    QList<TSplitterWindowsButton> order{wbMin, wbMax, wbClose};
    if (!alongX)
        std::reverse(order.begin(), order.end());
    // The side is taken from the finished button, because a bevel makes it thinner than the handle
    // suggests.
    const int side = alongX ? button.height() : button.width();
    int offset = 0;
    for (const TSplitterWindowsButton kind : order) {
        if (!(FWindowsButtons & kind))
            continue;
        squares.append({kind, alongX ? QRect(button.left() + offset, button.top(), side, side)
                                     : QRect(button.left(), button.top() + offset, side, side)});
        offset += side;
    }
    return squares;
}

TSplitterWindowsButton TCollapsibleSplitter::WindowsButtonAt(const QPoint& point) const
{
    for (const auto& [kind, square] : WindowsButtonRects()) {
        if (square.contains(point))
            return kind;
    }
    // No button has the value 0, so ButtonClicked's switch ignores a click outside the squares.
    return TSplitterWindowsButton(0);
}

// The grip has one action, toggling maximized. Windows buttons toggle their own state, while close
// changes nothing here and only calls OnClose.
void TCollapsibleSplitter::ButtonClicked(const QPoint& point)
{
    if (FButtonStyle == bsGrip) {
        SetMaximized(!FMaximized);
        return;
    }
    switch (WindowsButtonAt(point)) {
    case wbMin:
        SetMinimized(!FMinimized);
        break;
    case wbMax:
        SetMaximized(!FMaximized);
        break;
    case wbClose:
        if (OnClose)
            OnClose(this);
        break;
    }
}

void TCollapsibleSplitter::DoCanResize(int& newSize, bool& accept)
{
    TSplitter::DoCanResize(newSize, accept);
    if (!accept)
        return;
    // Both panes keep the least size; the one before the handle first.
    const int both = PaneSize(0) + PaneSize(1);
    // newSize is the size of the pane before the handle. With 400 pixels in all and FMinSize 30 it
    // stays within 30 to 370. When both least sizes do not fit, the bound applied last wins, which
    // here favours the neighbour: with 40 in all, a neighbour before the handle gives 30, one
    // after it gives 10 and so leaves 30 for the neighbour.
    if (FNeighbour == TSplitterNeighbour::Before)
        newSize = std::max(std::min(newSize, both - FMinSize), FMinSize);
    else
        newSize = std::min(std::max(newSize, FMinSize), both - FMinSize);
}

// Takes a wanted neighbour size and turns it into a handle position. With 400 in all and the
// neighbour after the handle, 100 puts the handle 300 past the first pane's start, and -3000 puts
// it at 3400, far toward the neighbour's end.
void TCollapsibleSplitter::UpdateControlSize(int value)
{
    if (count() < 2)
        return;
    const int before = FNeighbour == TSplitterNeighbour::Before ? value : PaneSize(0) + PaneSize(1) - value;
    HandleDragged(1, PaneStart(0) + before);
}

// The value is a neighbour size far out of range, meant as a push: -3000 folds the neighbour, 3000
// widens it at the other pane's cost. With Windows buttons the fold applies to stacked panes with
// the neighbour before the handle and to side by side panes with the neighbour after it; the other
// two pairings widen.
int TCollapsibleSplitter::PushOnMaximize() const
{
    if (FButtonStyle == bsGrip)
        return -3000;
    // The caption-like buttons push by the handle's side: a splitter above
    // or right of its neighbour folds it, one below or left widens it.
    const bool aboveOrRight = (orientation() == Qt::Vertical) == (FNeighbour == TSplitterNeighbour::Before);
    return aboveOrRight ? -3000 : 3000;
}

void TCollapsibleSplitter::SetMaximized(bool value)
{
    if (value == FMaximized || !Neighbour())
        return;
    if (value) {
        // Coming from minimized, the present size is itself the result of a push, so the older
        // FRestorePos is kept. A pane of 200 that is minimized, then maximized, is still restored
        // with 200. Clearing the flag keeps the two states from holding together.
        if (FMinimized)
            FMinimized = false;
        else
            FRestorePos = NeighbourSize();
        UpdateControlSize(PushOnMaximize());
        // The flag is set before the callback, so that a handler asking Maximized sees the new
        // state.
        FMaximized = true;
        if (OnMaximize)
            OnMaximize(this);
    } else {
        UpdateControlSize(FRestorePos);
        FMaximized = false;
        if (OnRestore)
            OnRestore(this);
    }
    UpdateButton();
}

// Mirrors SetMaximized with the same rule for FRestorePos. The push is the opposite of the one
// PushOnMaximize gives for Windows buttons, so the two buttons drive the handle to different ends.
void TCollapsibleSplitter::SetMinimized(bool value)
{
    if (value == FMinimized || !Neighbour())
        return;
    if (value) {
        if (FMaximized)
            FMaximized = false;
        else
            FRestorePos = NeighbourSize();
        const bool aboveOrRight = (orientation() == Qt::Vertical) == (FNeighbour == TSplitterNeighbour::Before);
        UpdateControlSize(aboveOrRight ? 3000 : -3000);
        FMinimized = true;
        if (OnMinimize)
            OnMinimize(this);
    } else {
        UpdateControlSize(FRestorePos);
        FMinimized = false;
        if (OnRestore)
            OnRestore(this);
    }
    UpdateButton();
}

int TCollapsibleSplitter::LeastPaneSize(int index) const
{
    // As the splitter itself bounds a pane: its least size, or the least
    // its layout asks for when none is set.
    const QWidget* pane = widget(index);
    if (!pane)
        return 0;
    const bool vertical = orientation() == Qt::Vertical;
    const int set = vertical ? pane->minimumHeight() : pane->minimumWidth();
    const QSize hint = pane->minimumSizeHint();
    // A widget without a layout reports a size hint of -1, which counts as 0 here.
    return set > 0 ? set : std::max(vertical ? hint.height() : hint.width(), 0);
}

// Works out, without moving the handle, how small the neighbour can get: an extreme size goes
// through DoCanResize and then through the panes' own least sizes. If the resize is refused, the
// present size is the answer.
int TCollapsibleSplitter::LeastNeighbourSize()
{
    if (count() < 2)
        return 0;
    const int both = PaneSize(0) + PaneSize(1);
    int before = FNeighbour == TSplitterNeighbour::Before ? -3000 : both + 3000;
    bool accept = true;
    DoCanResize(before, accept);
    if (!accept)
        return NeighbourSize();
    // std::clamp needs its lower bound not above its upper one, hence the inner max. With 100 in
    // all and least sizes 80 and 60 the upper bound would be 40; it is raised to 80, and the first
    // pane gets 80.
    before = std::clamp(before, LeastPaneSize(0), std::max(both - LeastPaneSize(1), LeastPaneSize(0)));
    return FNeighbour == TSplitterNeighbour::Before ? before : both - before;
}

// Records the state without moving the handle or calling OnMaximize; restorePos is the neighbour
// size a later SetMaximized(false) asks for.
void TCollapsibleSplitter::MarkMaximized(int restorePos)
{
    FMaximized = true;
    FRestorePos = restorePos;
    if (Handle())
        Handle()->update();
}

// Brings the state in line with where the user let go. With FMinSize 30, a drag to 30 counts as
// maximized and keeps the older restore size, so that a click can bring the pane back; a drag to
// 31 stores 31. The callbacks run only when the state changes, not after every drag.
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
