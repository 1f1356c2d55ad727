#pragma once
// The marks that the collapsible bar's tab and the collapsible splitter's
// button share: an arrow drawn pixel by pixel and a dotted texture. Both are
// drawn aliased, pixel for pixel, so that they look the same at any size.
#include <QColor>
#include <QRect>

class QPainter;

enum class TGripArrow
{
    Left,
    Right,
    Up,
    Down,
};

// A filled triangle: an even size is reduced by one, the least is 1; the
// base is 2 x size - 1 pixels, each further line 2 pixels shorter and
// shifted by one. (x, y) is the corner where the base begins: the top-left
// of the triangle's bounding square for Down and Right, the bottom-left for
// Up, the top-right for Left.
void DrawGripArrow(QPainter& painter, int x, int y, int size, TGripArrow direction, const QColor& color);

// Tiles of 3 x 3 pixels in `face` with the pixel (1, 1) in `dot1` and
// (2, 2) in `dot2`; nothing when the area is smaller than a tile.
void DrawGripTexture(QPainter& painter, const QRect& area, const QColor& face, const QColor& dot1, const QColor& dot2);
