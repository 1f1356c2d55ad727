/*
 * Draws the arrow as one-pixel-thick rectangles and the texture as single-pixel fills, restoring
 * the painter's state after each.
 */
#include "components/GripPainting.h"

#include <QPainter>

void DrawGripArrow(QPainter& painter, int x, int y, int size, TGripArrow direction, const QColor& color)
{
    if (size % 2 == 0)
        --size;
    // Size 6 becomes 5; size 0 becomes -1 above and is raised to 1 here.
    size = std::max(size, 1);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Line i of the triangle: 2 x (size - i) - 1 pixels long, moved in by i.
    for (int i = 0; i < size; ++i) {
        // Size 3 gives lines of 5, 3 and 1 pixels, so the last is the tip.
        const int length = 2 * (size - i) - 1;
        switch (direction) {
        case TGripArrow::Down:
            painter.drawRect(x + i, y + i, length, 1);
            break;
        case TGripArrow::Up:
            painter.drawRect(x + i, y - i, length, 1);
            break;
        case TGripArrow::Right:
            painter.drawRect(x + i, y + i, 1, length);
            break;
        case TGripArrow::Left:
            painter.drawRect(x - i, y + i, 1, length);
            break;
        }
    }
    painter.restore();
}

void DrawGripTexture(QPainter& painter, const QRect& area, const QColor& face, const QColor& dot1, const QColor& dot2)
{
    if (area.width() < 3 || area.height() < 3)
        return;
    painter.save();
    // Tiles may overrun the right and bottom edges: at width 10 the last starts at offset 9 and
    // its dots at 10 and 11 are cut off. Intersecting keeps the caller's own clip in force.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillRect(area, face);
    for (int y = area.top(); y <= area.bottom(); y += 3) {
        for (int x = area.left(); x <= area.right(); x += 3) {
            painter.fillRect(x + 1, y + 1, 1, 1, dot1);
            painter.fillRect(x + 2, y + 2, 1, 1, dot2);
        }
    }
    painter.restore();
}
