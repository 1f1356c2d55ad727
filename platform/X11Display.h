#pragma once
// What the program asks of an X11 display directly, where Qt has no
// answer: whether a compositor blends windows, and where a window's frame
// lies while the window manager drags it. Everything here answers "don't
// know" (false or nothing) on any other platform, so callers stay portable.
#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>

class QWindow;

namespace orvx11 {

// The program runs on an X11 display.
bool OnX11();
// A compositing manager owns the display's compositing selection.
bool CompositorRunning();
// The frame the window manager put around the window, in root
// coordinates, read from the server now.
std::optional<QRect> FrameGeometry(QWindow* window);

struct TPointer
{
    QPoint Position; // root coordinates
    bool LeftDown = false;
};
// The pointer as the server has it now.
std::optional<TPointer> QueryPointer();

// How many requests the functions here have sent to the server since the
// program started: what the program costs the display.
uint64_t RequestCount();
// The number of the latest request the program sent on its connection, by
// whatever code (Qt's own included), after one more to learn it.
std::optional<uint32_t> ConnectionSequence();

// Tells when the window manager moves or resizes the frame around a window.
// The server sends the frame's notices unasked once they are chosen, so
// nothing is asked of the server while the frame stands still.
class TFrameMoveWatch : public QAbstractNativeEventFilter
{
public:
    explicit TFrameMoveWatch(std::function<void()> moved);
    ~TFrameMoveWatch() override;
    TFrameMoveWatch(const TFrameMoveWatch&) = delete;
    TFrameMoveWatch& operator=(const TFrameMoveWatch&) = delete;

    // Watches the frame the window manager has put around `window` now (it
    // may frame a window only some time after it shows); nothing on another
    // platform or before the window is framed.
    void Watch(QWindow* window);
    // The frame watched; 0: none.
    uint32_t Frame() const { return FFrame; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> FMoved;
    uint32_t FFrame = 0;
    bool FInstalled = false;
};

} // namespace orvx11
