/*
 * Runs a popup window as a blocking call: DropDown places it, may unroll it in timed steps, and
 * waits in a local event loop until the popup is hidden. Hiding is the one signal that ends the
 * wait, so Close, Esc and a click outside all meet in hideEvent, which quits the loop. FFullHeight
 * holds the height to return to, because the window itself is shorter while it unrolls. Mouse
 * drags on the free edges resize the popup and update that height.
 */
#include "components/DropDown.h"

#include "platform/HintShadow.h"
#include "platform/ScopeExit.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <stdexcept>

namespace {
// Round half to even, as the popup's step arithmetic expects.
int RoundEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}
} // namespace

TfmDropDown::TfmDropDown(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // Moves must arrive with no button held, or the cursor could not change over the sizing edges.
    setMouseTracking(true);
    resize(410, 222);
    FShadow = new TDropShadow(this);
    FRollTimer = new QTimer(this);
    FRollTimer->setSingleShot(true);
    connect(FRollTimer, &QTimer::timeout, this, [this] { RollDownStep(); });
}

TfmDropDown::~TfmDropDown() = default;

bool TfmDropDown::DropShadow() const
{
    return FShadow->Enabled();
}

void TfmDropDown::SetDropShadow(bool value)
{
    FShadow->SetEnabled(value);
}

// Keeps the given top if the popup fits above the work area's bottom, else puts its lower edge at
// that top. With a bottom of 1000 and a height of 222, top 700 stays, while top 900 gives 678. A
// top beyond the bottom, such as 1100, gives 878 and is pulled up to 778.
int TfmDropDown::PlaceTop(int top, int height, const QRect& workArea, TDropDownPosition& position)
{
    position = ddpBelow;
    const int bottom = workArea.y() + workArea.height();
    if (top + height <= bottom)
        return top;
    position = ddpAbove;
    int placed = top - height;
    if (placed + height > bottom)
        placed = bottom - height;
    return placed;
}

// Returns the number of steps and sets the rows per step. Height 222 at resolution 20 gives 11.1,
// so step 11 and 20 steps. Height 5 at 20 rounds to 0, so it falls back to 5 steps of one row.
int TfmDropDown::RollDownStepCount(int height, int resolution, int& step)
{
    step = RoundEven(double(height) / std::max(resolution, 1));
    if (step >= 1)
        return RoundEven(double(height) / step);
    step = 1;
    return std::max(height, 0);
}

// Only the right edge and the edge away from the anchor can be dragged: the bottom when the popup
// lies below, the top when above. Corners are tested first because they overlap the edge bands.
Qt::Edges TfmDropDown::SizingEdgesAt(const QPoint& p, const QRect& frame, TDropDownPosition position)
{
    const int l = frame.x(), t = frame.y(), w = frame.width(), h = frame.height();
    const auto within = [](int low, int value, int high) { return low < value && value < high; };
    if (position == ddpBelow) {
        if (within(t + h - 10, p.y(), t + h) && within(l + w - 10, p.x(), l + w))
            return Qt::BottomEdge | Qt::RightEdge;
        if (within(t + h - 5, p.y(), t + h))
            return Qt::BottomEdge;
    } else {
        if (within(t, p.y(), t + 5) && within(l + w - 5, p.x(), l + w))
            return Qt::TopEdge | Qt::RightEdge;
        if (within(t, p.y(), t + 5))
            return Qt::TopEdge;
    }
    if (within(l + w - 5, p.x(), l + w))
        return Qt::RightEdge;
    return {};
}

void TfmDropDown::DropDown(QWidget* parentForm, int left, int top, int width, int height)
{
    if (!parentForm)
        throw std::runtime_error("DropDownForm must have a parent form.");
    FParentForm = parentForm;
    FModalResult = mrNone;
    FClosed = false;
    FRollDownHeights.clear();
    if (width > -1 || height > -1)
        resize(width > -1 ? width : this->width(), height > -1 ? height : this->height());
    // Taken before the animation shrinks the window; the steps and the final resize rely on it.
    FFullHeight = this->height();

    QScreen* screen = QGuiApplication::screenAt(QPoint(left, top));
    if (!screen)
        screen = parentForm->screen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect(left, top, this->width(), FFullHeight);
    const int placedTop = PlaceTop(top, FFullHeight, workArea, FDropDownPosition);
    move(left, placedTop);

    QEventLoop loop;
    FLoop = &loop;
    qApp->installEventFilter(this);
    const auto cleanup = ScopeExit([this] {
        qApp->removeEventFilter(this);
        FRollTimer->stop();
        // Cleared before hide, so that hideEvent finds no loop to quit.
        FLoop = nullptr;
        FShown = false;
        FClosed = true;
        if (isVisible())
            hide();
        // A popup closed halfway through unrolling gets its full height back for the next drop.
        resize(this->width(), FFullHeight);
        if (FParentForm) {
            FParentForm->activateWindow();
            FParentForm->setFocus(Qt::PopupFocusReason);
        }
    });
    FRollCount = RollDownStepCount(FFullHeight, FAnimationResolution, FRollStep);
    FRollIndex = 0;
    FShown = true;
    // Without the animation the popup shows at its full height at once.
    if (FAnimateDropDown && FRollCount > 1) {
        resize(this->width(), std::min(FRollStep, FFullHeight));
        FRollDownHeights.push_back(this->height());
        FRollIndex = 1;
        FRollTimer->start(FRollDownSpeed);
    } else {
        FRollDownHeights.push_back(FFullHeight);
    }
    show();
    // A quit sent before exec has no effect, so a popup already hidden here must not enter the
    // loop.
    if (FShown && isVisible())
        loop.exec();
}

void TfmDropDown::RollDownStep()
{
    if (!FShown || FRollIndex >= FRollCount)
        return;
    ++FRollIndex;
    // The last step takes the full height, since rounding can leave rows over: 20 steps of 11 make
    // 220 of 222.
    const int rows = FRollIndex >= FRollCount ? FFullHeight : std::min(FRollIndex * FRollStep, FFullHeight);
    resize(width(), rows);
    FRollDownHeights.push_back(rows);
    if (FRollIndex < FRollCount)
        FRollTimer->start(FRollDownSpeed);
}

void TfmDropDown::Close()
{
    // Runs while the popup is still visible and the loop has not been told to quit.
    CloseEvent();
    hide();
}

void TfmDropDown::EndLoop()
{
    // FLoop is null outside DropDown, so hiding the popup then does nothing more.
    if (FLoop)
        FLoop->quit();
}

void TfmDropDown::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    EndLoop();
}

void TfmDropDown::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Called before hide, so a result set there is in place when DropDown returns.
        EscapePressed();
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

bool TfmDropDown::eventFilter(QObject* watched, QEvent* event)
{
    // Esc ends the popup before any of its controls sees the key.
    if (FShown && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sits on the whole application, so Esc for widgets outside the popup has to
        // pass through.
        if (widget && (widget == this || isAncestorOf(widget))) {
            EscapePressed();
            hide();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TfmDropDown::mousePressEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    const Qt::Edges edges = FSizable ? SizingEdgesAt(global, frameGeometry(), FDropDownPosition) : Qt::Edges();
    if (event->button() == Qt::LeftButton && edges) {
        FSizingEdges = edges;
        FSizingOrigin = global;
        // Drags are measured from this starting frame, not from the last move, so limits hit on
        // the way leave no drift.
        FSizingFrame = geometry();
        return;
    }
    QFrame::mousePressEvent(event);
}

void TfmDropDown::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (!FSizingEdges) {
        const Qt::Edges edges = FSizable ? SizingEdgesAt(global, frameGeometry(), FDropDownPosition) : Qt::Edges();
        if (edges == (Qt::BottomEdge | Qt::RightEdge))
            setCursor(Qt::SizeFDiagCursor);
        else if (edges == (Qt::TopEdge | Qt::RightEdge))
            setCursor(Qt::SizeBDiagCursor);
        else if (edges & Qt::RightEdge)
            setCursor(Qt::SizeHorCursor);
        else if (edges)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        QFrame::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = global - FSizingOrigin;
    QRect frame = FSizingFrame;
    if (FSizingEdges & Qt::RightEdge)
        frame.setWidth(std::max(FSizingFrame.width() + delta.x(), 10));
    if (FSizingEdges & Qt::BottomEdge)
        frame.setHeight(std::max(FSizingFrame.height() + delta.y(), 10));
    // setTop leaves the bottom where it is, so a popup above its anchor stays attached while it
    // grows upwards.
    if (FSizingEdges & Qt::TopEdge)
        frame.setTop(std::min(FSizingFrame.top() + delta.y(), FSizingFrame.bottom() - 10));
    setGeometry(frame);
    // Without this the cleanup in DropDown would undo the user's new height.
    FFullHeight = frame.height();
}

void TfmDropDown::mouseReleaseEvent(QMouseEvent* event)
{
    if (FSizingEdges) {
        FSizingEdges = {};
        return;
    }
    QFrame::mouseReleaseEvent(event);
}
