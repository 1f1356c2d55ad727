/*
 * Drives widgets with synthetic mouse input and measures what they draw, so that tests can check
 * pixels instead of stored reference pictures. Images go to one output folder, created on demand.
 * The measuring helpers work on pixel copies and keep no state between calls; both ink counts
 * share one darkness threshold, so their results can be compared.
 */
#include "TestSupport.h"

#include "platform/HintShadow.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace orvtest {

QString OutputDir()
{
    const QString dir = QStringLiteral(ORV_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir;
}

QString SaveImage(const QImage& image, const QString& name)
{
    const QString path = OutputDir() + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

void DragWithMouse(QWidget* widget, const QPoint& from, const QPoint& delta, int steps)
{
    const QPoint start = widget->mapToGlobal(from);
    const auto send = [widget](QEvent::Type type, const QPoint& global, Qt::MouseButton button,
                               Qt::MouseButtons buttons) {
        // Recomputed for each event from the global point, so a widget that moves during the drag
        // still gets the right local position.
        const QPoint local = widget->mapFromGlobal(global);
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Multiplying before dividing makes the last move land exactly on the target: a delta of 10 in
    // 4 steps gives 3, 5, 8 and 10, as QPoint division rounds.
    for (int i = 1; i <= steps; ++i)
        send(QEvent::MouseMove, start + delta * i / steps, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + delta, Qt::LeftButton, Qt::NoButton);
}

QRect InkBounds(const QImage& image, QRgb background)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    // Inverted start values: the first ink pixel sets all four edges, and right stays -1 when
    // there is none, which yields the null rectangle.
    int left = img.width(), top = img.height(), right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The mask drops the alpha byte, so only colour counts.
            if ((line[x] & 0xFFFFFF) != (background & 0xFFFFFF)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

namespace {

int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    }
    return dark;
}

} // namespace

int TextInkPixels(QWidget* widget)
{
    // Over white, so that a widget without a background of its own shows its ink too.
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawPixmap(0, 0, widget->grab());
    // Frames stay out.
    return DarkPixels(image.copy(image.rect().adjusted(2, 2, -2, -2)));
}

int TextInkPixels(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The y given to drawText is the baseline, hence the ascent below the 4 pixel margin.
    painter.drawText(4, 4 + metrics.ascent(), text);
    painter.end();
    return DarkPixels(image);
}

QWidget* VisibleToolTip()
{
    QWidget* window = HintWindow::Window();
    return window && window->isVisible() ? window : nullptr;
}

} // namespace orvtest
