#include "components/ScreenDocker.h"

#include "platform/Exceptions.h"
#include "platform/X11Display.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

namespace {

// How often the frame's place is read while a drag may be under way (the
// window manager moved the frame and the button has not come up since, or
// the frame settles after a drag): often enough to follow a hand.
constexpr int PollInterval = 15;
// How long after a drag's release the frame is kept where it was put: long
// enough for a window manager on a busy machine to take the release, short
// enough that a move the user makes next is not undone.
constexpr int SettleTime = 1500;

bool Within(int value, int edge, int distance)
{
    return edge - distance <= value && value <= edge + distance;
}

} // namespace

bool SnapToEdges(QRect& rect, const QRect& area, const QSize& formSize, const TDockRule& rule, TDockOffsets& offsets,
                 const std::function<void(TScreenEdge)>& docked)
{
    bool horizontal = false;
    bool vertical = false;
    if (rule.Active) {
        // Where the mouse would have taken the window, not where it was put.
        rect.translate(offsets.Horizontal, offsets.Vertical);
        const int d = rule.DockDistance;
        // Right edges (QRect's right is inclusive): one past the last pixel.
        const int areaRight = area.x() + area.width();
        const int areaBottom = area.y() + area.height();
        const auto report = [&](TScreenEdge edge) {
            if (docked)
                docked(edge);
        };
        // Left and top first: a window larger than the area ends on the
        // right or bottom edge.
        if ((rule.DockableTo & EdgeBit(seLeft)) && Within(rect.left(), area.left(), d)) {
            offsets.Horizontal = rect.left() - area.left();
            rect = QRect(area.left(), rect.top(), formSize.width(), rect.height());
            report(seLeft);
            horizontal = true;
        }
        if ((rule.DockableTo & EdgeBit(seTop)) && Within(rect.top(), area.top(), d)) {
            offsets.Vertical = rect.top() - area.top();
            rect = QRect(rect.left(), area.top(), rect.width(), formSize.height());
            report(seTop);
            vertical = true;
        }
        if ((rule.DockableTo & EdgeBit(seRight)) && Within(rect.x() + rect.width(), areaRight, d)) {
            offsets.Horizontal = rect.x() + rect.width() - areaRight;
            rect = QRect(areaRight - formSize.width(), rect.top(), formSize.width(), rect.height());
            report(seRight);
            horizontal = true;
        }
        if ((rule.DockableTo & EdgeBit(seBottom)) && Within(rect.y() + rect.height(), areaBottom, d)) {
            offsets.Vertical = rect.y() + rect.height() - areaBottom;
            rect = QRect(rect.left(), areaBottom - formSize.height(), rect.width(), formSize.height());
            report(seBottom);
            vertical = true;
        }
    }
    if (!horizontal)
        offsets.Horizontal = 0;
    if (!vertical)
        offsets.Vertical = 0;
    return horizontal || vertical;
}

TScreenDocker::TScreenDocker(QObject* owner) : QObject(owner)
{
    auto* form = qobject_cast<QWidget*>(owner);
    if (!form || !form->isWindow())
        throw Exception(QStringLiteral("TScreenDocker can only be placed on a TForm."));
    int dockers = 0;
    for (QObject* child : owner->children())
        dockers += dynamic_cast<TScreenDocker*>(child) ? 1 : 0;
    if (dockers >= 2)
        throw Exception(QStringLiteral("Only one instance of TScreenDocker is allowed per form."));
    FForm = form;
    form->installEventFilter(this);
    if (CanFollowDrags()) {
        FFrameWatch = std::make_unique<orvx11::TFrameMoveWatch>([this] { FrameMoved(); });
        if (form->isVisible())
            WatchFrame();
    }
}

TScreenDocker::~TScreenDocker()
{
    if (FForm)
        FForm->removeEventFilter(this);
}

bool TScreenDocker::CanFollowDrags()
{
    return orvx11::OnX11();
}

QRect TScreenDocker::Area() const
{
    QScreen* screen = FForm ? FForm->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    return FDockArea == daScreen ? screen->geometry() : screen->availableGeometry();
}

bool TScreenDocker::WMMoving(QRect& rect)
{
    if (!FForm)
        return false;
    return SnapToEdges(rect, Area(), FForm->frameGeometry().size(), FRule, FOffsets, [this](TScreenEdge edge) {
        if (OnDocked)
            OnDocked(this, edge);
    });
}

bool TScreenDocker::eventFilter(QObject* watched, QEvent* event)
{
    // The window manager frames the window some time after it shows (and
    // may frame it anew): the frame is looked for when the window shows,
    // moves or becomes active, which an idle window does not.
    if (watched == FForm && FFrameWatch) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::WindowActivate:
            WatchFrame();
            break;
        case QEvent::Hide:
            FPollTimer.stop();
            break;
        default:
            break;
        }
    }
    return false;
}

void TScreenDocker::WatchFrame()
{
    if (FForm && FForm->windowHandle())
        FFrameWatch->Watch(FForm->windowHandle());
}

void TScreenDocker::FrameMoved()
{
    // A move of the frame may be the window manager's drag: it is followed
    // while the button stays down.
    if (FForm && FForm->isVisible() && !FPollTimer.isActive()) {
        FPollTimer.start(PollInterval, this);
        Poll();
    }
}

void TScreenDocker::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == FPollTimer.timerId())
        Poll();
    else
        QObject::timerEvent(event);
}

void TScreenDocker::Poll()
{
    if (!FForm || !FForm->windowHandle())
        return;
    const std::optional<orvx11::TPointer> pointer = orvx11::QueryPointer();
    if (!pointer)
        return;
    const std::optional<QRect> frame = orvx11::FrameGeometry(FForm->windowHandle());
    if (!pointer->LeftDown) {
        // Window managers differ in how they take a move made during their
        // drag: at the release the window goes where the last move put it.
        // The manager may take the release after this program saw it, and
        // end its move where the mouse left the frame: the frame is put
        // back for a while, each time it is found elsewhere.
        if (FDragging)
            FSettling.start();
        FButtonDown = false;
        FDragging = false;
        if (FSettling.isValid()) {
            if (FSettling.elapsed() > SettleTime)
                FSettling.invalidate();
            else if (frame && frame->topLeft() != FLastRect.topLeft())
                FForm->windowHandle()->setFramePosition(FLastRect.topLeft());
        }
        // No drag, nothing settling: nothing to read until the frame moves again.
        if (!FSettling.isValid())
            FPollTimer.stop();
        return;
    }
    FSettling.invalidate();
    if (!frame)
        return;
    if (!FButtonDown) {
        // The window manager has begun to move the frame with the button
        // down: a drag. Where the manager keeps the frame from the pointer
        // shows once both stand still between two looks (on a busy machine
        // the manager follows the pointer late).
        FButtonDown = true;
        FDragging = false;
        FPressFrame = frame->topLeft();
        FPressPointer = pointer->Position;
        return;
    }
    if (!FDragging) {
        if (frame->topLeft() != FPressFrame || pointer->Position != FPressPointer) {
            FPressFrame = frame->topLeft();
            FPressPointer = pointer->Position;
            return;
        }
        FDragging = true;
        FOffsets = {};
        FLastRect = QRect(FPressFrame, frame->size());
        FLastPointer = FPressPointer;
    }
    // The move as the mouse asks it, from where the window was put last.
    if (pointer->Position != FLastPointer) {
        QRect rect = FLastRect.translated(pointer->Position - FLastPointer);
        FLastPointer = pointer->Position;
        WMMoving(rect);
        FLastRect = rect;
    }
    if (frame->topLeft() != FLastRect.topLeft())
        FForm->windowHandle()->setFramePosition(FLastRect.topLeft());
}
