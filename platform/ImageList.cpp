/*
 * Stores pixmaps at one common size, stretching those that differ, and ignores indexes out of
 * range when reading or drawing.
 */
#include "platform/ImageList.h"

#include <QPainter>

int TImageList::Add(const QPixmap& image)
{
    if (image.width() == FWidth && image.height() == FHeight)
        FImages.push_back(image);
    else
        FImages.push_back(image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return Count() - 1;
}

void TImageList::AddStrip(const QPixmap& strip)
{
    // A strip 50 wide cut at 16 gives three images; the last 2 columns are dropped.
    for (int x = 0; x + FWidth <= strip.width(); x += FWidth)
        Add(strip.copy(x, 0, FWidth, std::min(FHeight, strip.height())));
}

QPixmap TImageList::Image(int index) const
{
    return index >= 0 && index < Count() ? FImages[index] : QPixmap();
}

void TImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const
{
    if (index < 0 || index >= Count())
        return;
    if (enabled) {
        painter.drawPixmap(x, y, FImages[index]);
        return;
    }
    const qreal opacity = painter.opacity();
    // Scales the painter's own opacity, so 0.5 becomes 0.2, and puts it back after drawing.
    painter.setOpacity(opacity * 0.4);
    painter.drawPixmap(x, y, FImages[index]);
    painter.setOpacity(opacity);
}
