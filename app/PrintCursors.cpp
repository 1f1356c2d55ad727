// The magnifier pointers of the print preview.
#include "app/PrintCursors.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap Magnifier(bool plus)
{
    constexpr int Size = 32;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A white rim keeps the black glass visible on a dark page.
    for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 5.0}, std::pair{QColor(Qt::black), 2.5}}) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(3, 3, 18, 18));
        painter.drawLine(QPointF(19, 19), QPointF(28, 28));
    }
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(QPointF(8, 12), QPointF(16, 12));
    if (plus)
        painter.drawLine(QPointF(12, 8), QPointF(12, 16));
    return pixmap;
}

} // namespace

QCursor PrintZoomCursor(bool zoomIn)
{
    // The hot spot is the glass's centre.
    return QCursor(Magnifier(zoomIn), 12, 12);
}
