// The drag image's picture and its movement.
#include "components/GridTrees/GridDragImage.h"

#include <algorithm>
#include <cmath>

// Alpha falls off exponentially with the distance from the centre, measured in units of the larger
// side. The centre gives 255; in a 100 x 100 picture the point (0, 50) lies 0.5 away and gives 255
// * exp(-4), rounded to 5. The floor of 1 for `m` keeps an empty size from dividing by zero.
uint8_t TGridDragImage::FadeAlpha(int x, int y, int width, int height)
{
    const double m = std::max(std::max(width, height), 1);
    const double dx = (x - width / 2) / m;
    const double dy = (y - height / 2) / m;
    return static_cast<uint8_t>(std::lround(255.0 * std::exp(-8.0 * std::sqrt(dx * dx + dy * dy))));
}

void TGridDragImage::PrepareDrag(const QImage& picture, QPoint hotSpot, QPoint imagePosition)
{
    // The previous drag is ended first, so a null picture leaves no image and no prepared state
    // behind.
    EndDrag();
    if (picture.isNull())
        return;
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage image(source.size(), QImage::Format_ARGB32);
    // Without a fade or a colour key the whole picture gets the constant Transparency. In both
    // cases the source's own alpha is ignored.
    const bool masterAlpha = Fade || ColorKey != clNone;
    const TColor key = ColorKey == clNone ? clNone : ColorToRGB(ColorKey);
    const int bias = PreBlendBias + PostBlendBias;
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = in[x];
            int alpha = Transparency;
            if (masterAlpha) {
                int pixelAlpha = Fade ? FadeAlpha(x, y, source.width(), source.height()) : 255;
                if (key != clNone && RGBToColor(qRed(pixel), qGreen(pixel), qBlue(pixel)) == key)
                    pixelAlpha = 0;
                alpha = pixelAlpha * Transparency / 255;
            }
            auto shift = [bias](int c) { return std::clamp(c + bias, 0, 255); };
            out[x] = qRgba(shift(qRed(pixel)), shift(qGreen(pixel)), shift(qBlue(pixel)), alpha);
        }
    }
    // Bias and alpha were worked out on straight colours, so premultiplying has to come last.
    FImage = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    FLastPosition = hotSpot;
    FImagePosition = imagePosition;
    // The image starts hidden; ShowDragImage has to follow before it counts as visible.
    FStates = isHidden | isDragging | isPrepared;
}

void TGridDragImage::ShowDragImage()
{
    if ((FStates & (isHidden | isDragging | isPrepared)) == (isHidden | isDragging | isPrepared) &&
        !(FStates & isSystemImage))
        FStates &= ~isHidden;
}

void TGridDragImage::HideDragImage()
{
    if (Visible())
        FStates |= isHidden;
}

QPoint TGridDragImage::Movement(QPoint p) const
{
    // The difference is old minus new, so DragTo subtracts it: a mouse going from x = 10 to 15
    // gives -5 and moves the image 5 to the right.
    int dx = FLastPosition.x() - p.x();
    int dy = FLastPosition.y() - p.y();
    if (MoveRestriction == TDragMoveRestriction::mrHorizontalOnly)
        dy = 0;
    else if (MoveRestriction == TDragMoveRestriction::mrVerticalOnly)
        dx = 0;
    return QPoint(dx, dy);
}

bool TGridDragImage::DragTo(QPoint p, bool forceRepaint)
{
    const QPoint d = Movement(p);
    const bool result = d.x() != 0 || d.y() != 0 || forceRepaint;
    if (result) {
        if (Visible())
            FImagePosition -= d;
        FLastPosition = p;
    }
    return result;
}

bool TGridDragImage::WillMove(QPoint p) const
{
    const QPoint d = Movement(p);
    return Visible() && (d.x() != 0 || d.y() != 0);
}

void TGridDragImage::EndDrag()
{
    // Hiding comes before the other bits are cleared, because HideDragImage acts on a visible
    // image and Visible needs those bits.
    HideDragImage();
    FStates &= ~(isDragging | isPrepared);
    FImage = QImage();
}

bool TGridDragImage::Visible() const
{
    return (FStates & (isDragging | isPrepared)) == (isDragging | isPrepared) && !(FStates & (isHidden | isSystemImage));
}

QRect TGridDragImage::GetDragImageRect() const
{
    return Visible() ? QRect(FImagePosition, FImage.size()) : QRect();
}
