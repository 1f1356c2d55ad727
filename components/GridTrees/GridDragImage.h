#pragma once
// The translucent picture that follows the mouse while nodes are dragged.
// The drag itself shows it (QDrag's pixmap), so this class prepares the
// picture (constant transparency, optional fade towards the edges, a colour
// key, brightness bias) and keeps its position and states.
#include "platform/Colors.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>

// Scoped: the message box has results of the same names.
enum class TDragMoveRestriction : uint8_t
{
    mrNone,
    mrHorizontalOnly,
    mrVerticalOnly,
};

enum TDragImageState : uint8_t
{
    isHidden = 1,
    isDragging = 2,
    isPrepared = 4,
    isSystemImage = 8,
};

class TGridDragImage
{
public:
    uint8_t Transparency = 128;
    int8_t PreBlendBias = 0;
    int8_t PostBlendBias = 0;
    bool Fade = false;
    TDragMoveRestriction MoveRestriction = TDragMoveRestriction::mrNone;
    TColor ColorKey = clNone;

    // Prepares `picture` with its top-left at `imagePosition` and the mouse at `hotSpot`.
    void PrepareDrag(const QImage& picture, QPoint hotSpot, QPoint imagePosition);
    void ShowDragImage();
    void HideDragImage();
    // Follows the mouse; true when the image moved (or a repaint is forced).
    bool DragTo(QPoint p, bool forceRepaint = false);
    bool WillMove(QPoint p) const;
    void EndDrag();
    bool Visible() const;
    QRect GetDragImageRect() const;
    uint8_t States() const { return FStates; }
    QPoint ImagePosition() const { return FImagePosition; }
    // The picture as shown: premultiplied ARGB with the blend applied.
    const QImage& Image() const { return FImage; }

    // Alpha of the fade at (x, y) of a picture of width x height.
    static uint8_t FadeAlpha(int x, int y, int width, int height);

private:
    QPoint Movement(QPoint p) const;

    QImage FImage;
    QPoint FImagePosition;
    QPoint FLastPosition;
    uint8_t FStates = 0;
};
