#pragma once
// Small helpers of the tree's painting code. Painting reasons in classic
// rectangles whose right and bottom edges are exclusive; these helpers read
// and set those edges on a QRect, which keeps x, y, width and height.
#include "components/GridTrees/GridTreeMath.h"

#include <QRect>

#include <cmath>
#include <cstdint>

namespace gridpaint {

inline int Right(const QRect& r)
{
    return r.x() + r.width();
}

inline int Bottom(const QRect& r)
{
    return r.y() + r.height();
}

// Moves the exclusive right edge; the left edge stays.
inline void SetRight(QRect& r, int right)
{
    r.setWidth(right - r.x());
}

inline void SetBottom(QRect& r, int bottom)
{
    r.setHeight(bottom - r.y());
}

// Moves the left edge; the exclusive right edge stays.
inline void SetLeft(QRect& r, int left)
{
    const int right = Right(r);
    r.setX(left);
    SetRight(r, right);
}

inline QRect FromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// Rounding with halves to the even neighbour.
inline int RoundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

} // namespace gridpaint
