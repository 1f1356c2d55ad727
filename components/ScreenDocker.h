#pragma once
// Makes its window snap to the edges of the screen or of the work area
// while the user drags the window, and reports each snap. On X11 the window
// manager moves the window and Qt hears of it only at the release. The
// docker hears of each move of the frame from the server's own notices;
// from the first one, and while the left button stays down, it reads the
// frame's place and the pointer on a short timer and puts the window on an
// edge once it comes within DockDistance. A window at rest costs the
// display nothing. A Wayland client can neither read nor set its window's
// place: there the docker does nothing.
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
namespace orvx11 {
class TFrameMoveWatch;
}

enum TScreenEdge
{
    seLeft,
    seTop,
    seRight,
    seBottom,
};

// A set of edges, one bit per TScreenEdge.
using TDockableTo = int;
constexpr TDockableTo EdgeBit(TScreenEdge edge)
{
    return 1 << int(edge);
}
constexpr TDockableTo AllEdges = EdgeBit(seLeft) | EdgeBit(seTop) | EdgeBit(seRight) | EdgeBit(seBottom);

enum TDockArea
{
    daScreen,
    daWorkArea,
};

// What the snapping rule needs and keeps between two moves.
struct TDockRule
{
    bool Active = true;
    TDockableTo DockableTo = AllEdges;
    int DockDistance = 10;
};

struct TDockOffsets
{
    // How far the window was from the edge it was put on, so that it
    // follows the mouse rather than the place it was snapped to.
    int Horizontal = 0;
    int Vertical = 0;
};

// One move: `rect` is where the window would go (screen coordinates) and
// becomes where it goes; `formSize` is the window's size, `area` the
// screen's or work area's rectangle. Calls `docked` for each edge snapped
// to; answers whether it snapped in either direction.
bool SnapToEdges(QRect& rect, const QRect& area, const QSize& formSize, const TDockRule& rule, TDockOffsets& offsets,
                 const std::function<void(TScreenEdge)>& docked = {});

class TScreenDocker : public QObject
{
public:
    // `owner` must be a window (a form), holding no other docker.
    explicit TScreenDocker(QObject* owner);
    ~TScreenDocker() override;

    bool Active() const { return FRule.Active; }
    void SetActive(bool value) { FRule.Active = value; }
    TDockableTo DockableTo() const { return FRule.DockableTo; }
    void SetDockableTo(TDockableTo value) { FRule.DockableTo = value & AllEdges; }
    TDockArea DockArea() const { return FDockArea; }
    void SetDockArea(TDockArea value) { FDockArea = value; }
    int DockDistance() const { return FRule.DockDistance; }
    void SetDockDistance(int value) { FRule.DockDistance = value; }
    std::function<void(TScreenDocker* sender, TScreenEdge edgeDocked)> OnDocked;

    // A move of the form's frame to `rect` (screen coordinates) is about to
    // happen; it is changed to the snapped place. Answers whether it snapped.
    bool WMMoving(QRect& rect);
    // Whether the platform lets the docker follow a drag (X11 only).
    static bool CanFollowDrags();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QRect Area() const;
    // One look at the X server while a drag may be under way.
    void Poll();
    // Listens to the frame's moves once the window manager has framed the window.
    void WatchFrame();
    void FrameMoved();

    QPointer<QWidget> FForm;
    TDockRule FRule;
    TDockArea FDockArea = daWorkArea;
    TDockOffsets FOffsets;
    QBasicTimer FPollTimer;
    std::unique_ptr<orvx11::TFrameMoveWatch> FFrameWatch;
    // The drag in progress: the button went down with the frame and the
    // pointer here, and the window manager has moved the frame since; the
    // frame was put last at FLastRect, the pointer then at FLastPointer.
    bool FButtonDown = false;
    bool FDragging = false;
    QPoint FPressFrame;
    QPoint FPressPointer;
    QRect FLastRect;
    QPoint FLastPointer;
    // Since the button went up at the end of a drag. The window manager
    // takes the release in its own time, and may then put the frame where
    // the mouse left it: until the frame has stood where it was put for a
    // while, it is put back.
    QElapsedTimer FSettling;
};
