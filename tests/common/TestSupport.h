#pragma once
// Helpers shared by the tests of every folder.
#include <QImage>
#include <QPoint>
#include <QString>

class QFont;
class QWidget;

namespace orvtest {

// Folder for pictures and files that tests write for a person to look at.
QString OutputDir();

// Saves an image under OutputDir() and returns its path.
QString SaveImage(const QImage& image, const QString& name);

// Bounding box of every pixel that differs from `background`; empty when none.
QRect InkBounds(const QImage& image, QRgb background);

// Drags with the left button as a hand does: pressed at `from` (widget
// coordinates), moved by `delta` in `steps` steps along a path fixed on the
// screen (the widget may move under the pointer), released at the end.
void DragWithMouse(QWidget* widget, const QPoint& from, const QPoint& delta, int steps = 4);

// Dark pixels a text widget shows inside its frame, and those `text` takes
// drawn plainly in `font`: a text read as markup shows fewer characters
// than it holds, however its lines wrap.
int TextInkPixels(QWidget* widget);
int TextInkPixels(const QString& text, const QFont& font);

// The tool-tip window on show, or null.
QWidget* VisibleToolTip();

} // namespace orvtest
