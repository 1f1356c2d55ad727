#pragma once
// The arithmetic of the time chart's geometry that needs no window: day
// widths, row heights, the shrink of a task bar, and the conversion of
// floating-point pixel positions to integers that never overflows.
#include "document/MainFormDocument.h"
#include "platform/Canvas.h"

#include <QImage>
#include <QPaintDevice>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace timechart {

// Half to even, the program's rounding.
inline double RoundHalfEven(double v)
{
    return std::nearbyint(v);
}

// A pixel coordinate from a floating-point value: rounded half to even;
// nothing when it is no number or lies outside what a rectangle can hold.
inline std::optional<int> ToPixel(double v)
{
    // Rectangles add widths to coordinates: keep well inside int.
    constexpr double Limit = 1 << 29;
    const double r = RoundHalfEven(v);
    if (!std::isfinite(r) || r < -Limit || r > Limit)
        return std::nullopt;
    return static_cast<int>(r);
}

// Pixels per day when `width` pixels show firstDate .. lastDate; nothing for
// an empty or reversed span or a width of 0 or less, which show nothing.
inline std::optional<double> PixelsPerDay(int width, double firstDate, double lastDate)
{
    const double days = lastDate - firstDate;
    if (width <= 0 || !(days > 0) || !std::isfinite(days))
        return std::nullopt;
    return double(width) / days;
}

// max(1, zoom x day width div 100).
inline int DayWidthFor(int zoomPercent, int colWidth)
{
    const int64_t width = int64_t(zoomPercent) * colWidth / 100;
    return static_cast<int>(std::clamp<int64_t>(width, 1, std::numeric_limits<int>::max()));
}

// Four lines of a font of `fontSize` points at 96 DPI and the zoom: 4 x
// |Trunc(zoom x size x 96 / 72 / 100)|, at least 1.
inline int BaseRowHeightFor(int zoomPercent, int fontSize)
{
    const double pixels = std::fabs(std::trunc(double(zoomPercent) * (fontSize * 96.0 / 72.0) / 100.0));
    // Sizes from a document can be anything: keep the height inside an int.
    const double height = std::min(pixels * 4, 1e8);
    return std::max(static_cast<int>(height), 1);
}

// The base height scaled to the row set (1, 2/3, 1/3), then the next
// multiple of 3 above it, so three text lines share it evenly.
inline int RowHeightFor(int baseHeight, TRowSet rowSet)
{
    int h = baseHeight;
    if (rowSet == rsTopMiddle)
        h = h * 2 / 3;
    else if (rowSet == rsTop)
        h = h / 3;
    h = h + 3 - (h % 3);
    return std::max(h, 1);
}

// A task bar leaves a fifth of its row free, half above and half below.
inline int BarShrink(int height)
{
    return static_cast<int>(RoundHalfEven(height * 0.2 / 2));
}

// Chart rows first .. last; empty when last < first.
// How far a curved deadline arrow may reach beyond the rectangle it spans.
inline constexpr int ArrowClipMargin = 20;

struct TRowSpan
{
    int First = 0;
    int Last = -1;
    bool Contains(int row) const { return row >= First && row <= Last; }
};

// The rows from the first of either to the last of either; an empty span adds none.
inline TRowSpan Union(TRowSpan a, TRowSpan b)
{
    if (a.Last < a.First)
        return b;
    if (b.Last < b.First)
        return a;
    return {std::min(a.First, b.First), std::max(a.Last, b.Last)};
}

// The rows whose bands of rowHeight pixels, row 0's starting at row0Top,
// meet the pixel lines top .. bottom (both included), among `rows` rows.
inline TRowSpan RowsMeeting(int top, int bottom, int64_t row0Top, int rowHeight, int rows)
{
    if (rowHeight <= 0 || rows <= 0 || bottom < top)
        return {};
    const auto floorDiv = [](int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); };
    const int64_t first = std::max<int64_t>(floorDiv(top - row0Top, rowHeight), 0);
    const int64_t last = std::min<int64_t>(floorDiv(bottom - row0Top, rowHeight), rows - 1);
    if (first > last)
        return {};
    return {int(first), int(last)};
}

// The pieces in which a paint of `region` is drawn one after the other: the
// region's rectangles when they cover much less than the rectangle around
// them (two bars far apart, selected and unselected, on the overview, where
// drawing all between them would look at every bar of those rows and days);
// otherwise one piece, the region's bounding rectangle.
inline std::vector<QRect> PaintPieces(const QRegion& region)
{
    constexpr int MaxPieces = 16;
    const QRect bounds = region.boundingRect();
    if (region.rectCount() < 2 || region.rectCount() > MaxPieces)
        return {bounds};
    const auto area = [](const QRect& r) { return int64_t(r.width()) * r.height(); };
    int64_t covered = 0;
    for (const QRect& r : region)
        covered += area(r);
    if (covered * 2 > area(bounds))
        return {bounds};
    return {region.begin(), region.end()};
}

// Something of `r` lies in the canvas's clip.
inline bool IsVisibleOn(const TCanvas& canvas, const QRect& r)
{
    return !r.isEmpty() && canvas.ClipRect().intersects(r);
}

// The image a canvas paints into, when it paints into one: blending reads
// its pixels, and raster operations need its format.
inline QImage* TargetImage(TCanvas& canvas)
{
    QPaintDevice* device = canvas.Handle() ? canvas.Handle()->device() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    return static_cast<QImage*>(device);
}

// The target's pixels under a rectangle in painter coordinates, as
// non-premultiplied ARGB32 (what blending takes) or another format, at the
// target's pixel ratio, so that drawing it back at the rectangle's corner
// covers it exactly.
inline QImage PixelsUnder(const QImage& target, const QRect& r, QImage::Format format = QImage::Format_ARGB32)
{
    const qreal ratio = target.devicePixelRatio();
    const QRect device(QPoint(int(std::lround(r.x() * ratio)), int(std::lround(r.y() * ratio))),
                       QSize(int(std::lround(r.width() * ratio)), int(std::lround(r.height() * ratio))));
    QImage part = target.copy(device).convertToFormat(format);
    part.setDevicePixelRatio(ratio);
    return part;
}

// PixelsUnder in Format_RGB32 from a Format_RGB32 target, into `into`: its
// pixels are overwritten where it already has the size and ratio, so a bar
// drawn again and again keeps one picture rather than a new one each time.
inline void KeepPixelsUnder(const QImage& target, const QRect& r, QImage& into)
{
    const qreal ratio = target.devicePixelRatio();
    const QRect device(QPoint(int(std::lround(r.x() * ratio)), int(std::lround(r.y() * ratio))),
                       QSize(int(std::lround(r.width() * ratio)), int(std::lround(r.height() * ratio))));
    if (target.format() != QImage::Format_RGB32 || into.format() != QImage::Format_RGB32 ||
        into.size() != device.size() || into.devicePixelRatio() != ratio || !target.rect().contains(device)) {
        into = PixelsUnder(target, r, QImage::Format_RGB32);
        return;
    }
    const size_t bytes = size_t(device.width()) * sizeof(QRgb);
    // Each scanLine() call checks whether the picture is shared: once will do.
    uchar* to = into.bits();
    const uchar* from = target.constBits() + size_t(device.y()) * target.bytesPerLine() + size_t(device.x()) * sizeof(QRgb);
    for (int row = 0; row < device.height(); ++row) {
        std::memcpy(to, from, bytes);
        to += into.bytesPerLine();
        from += target.bytesPerLine();
    }
}

} // namespace timechart
