#pragma once
// What the program asks of an X11 display directly, where Qt has no
// answer: whether a compositor blends windows, and where a window's frame
// lies while the window manager drags it. Everything here answers "don't
// know" (false or nothing) on any other platform, so callers stay portable.
#include <QPoint>
#include <QRect>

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

} // namespace orvx11
