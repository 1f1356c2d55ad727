// The pieces PaintTree builds a row from: the tree-line image and its
// drawing, the expand buttons and the line pattern, the row background, the
// cell background with selection and focus rectangle, images and check
// boxes, grid lines, the rubber band and the drop mark.
//
// Row coordinates: x is the tree's x (the row buffer's painter is translated
// by the window's left edge), y counts from the top of the row. Line patterns
// are laid on the tree's coordinates, so dotted lines continue from row to row.
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridTreePaintSupport.h"
#include "components/GridTrees/GridTreeServices.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

using namespace gridpaint;

namespace {

// The canvas's painter for drawing past the canvas; the canvas forgets what
// it set, so its next call sets pen, brush, font and mode again.
QPainter& RawPainter(TCanvas& canvas)
{
    // Refresh comes first because code using the returned painter changes pen and brush behind the
    // canvas's back; without it the canvas could go on believing that its own settings are still
    // in force.
    canvas.Refresh();
    QPainter& painter = *canvas.Handle();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return painter;
}

// Fills `r` in `pattern` (solid when `solid`), the pattern laid on x and on
// y + `patternTop`.
void DrawPatternRect(QPainter& painter, const TBaseGridTree::TLinePattern& pattern, bool solid, const QColor& color,
                     const QRect& r, int patternTop, std::vector<QPoint>& points)
{
    // `r` is half open here: the loops stop before Right(r) and Bottom(r), so an empty rectangle
    // has no pixel to draw.
    if (r.isEmpty())
        return;
    if (solid) {
        painter.fillRect(r, color);
        return;
    }
    // The caller lends the buffer so that its capacity is reused from one line to the next; its
    // old contents are dropped here, and nothing needs to survive the call.
    points.clear();
    for (int y = r.top(); y < Bottom(r); ++y) {
        // Masking with 7 repeats the pattern every eight pixels and gives 0 to 7 for negative sums
        // too. With the dotted pattern and a row top of 19, y 0 picks entry 3, which is 0xAA, so
        // only odd x are drawn; y 1 picks entry 4, 0x55, and draws the even x.
        const uint8_t bits = pattern[static_cast<size_t>((y + patternTop) & 7)];
        if (bits == 0)
            continue;
        for (int x = r.left(); x < Right(r); ++x) {
            // The lowest bit stands for the leftmost pixel of each group of eight, counted from x
            // 0 and not from the left edge of `r`. Pieces drawn separately therefore fit together
            // without a break in the dots.
            if ((bits >> (x & 7)) & 1)
                points.emplace_back(x, y);
        }
    }
    if (points.empty())
        return;
    // The pen stays set on the painter afterwards. That does no harm to the canvas as long as the
    // painter came from RawPainter, because the canvas then sets its own pen again.
    painter.setPen(QPen(color, 1, Qt::SolidLine, Qt::FlatCap));
    painter.drawPoints(points.data(), static_cast<int>(points.size()));
}

// Tints `r` (device pixels of a 32-bit image) with `color`, byte for byte
// D := (D * (256 - A) + C * A) >> 8; the alpha bytes stay.
void BlendRect(QImage& image, QRect r, const QColor& color, int alpha)
{
    // Clipping to the image keeps scanLine and the pixel pointer in range, so callers may pass a
    // rectangle that sticks out. Images of another depth are left as they are, since the loop
    // reads whole QRgb values.
    r &= image.rect();
    if (r.isEmpty() || image.depth() != 32)
        return;
    // The weight runs from 0, which leaves the pixel as it was, to 256, which replaces it by the
    // colour. With a destination of 200, a source of 100 and a weight of 128 the result is (200 *
    // 128 + 100 * 128) >> 8 = 150.
    const int a = std::clamp(alpha, 0, 256);
    const auto mix = [a](int destination, int source) { return (destination * (256 - a) + source * a) >> 8; };
    for (int y = r.top(); y < Bottom(r); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y)) + r.left();
        for (int x = 0; x < r.width(); ++x) {
            const QRgb d = line[x];
            line[x] =
                qRgba(mix(qRed(d), color.red()), mix(qGreen(d), color.green()), mix(qBlue(d), color.blue()), qAlpha(d));
        }
    }
}

// One 9 x 9 expand or collapse button.
QImage DrawButtonBitmap(QWidget* widget, bool explorer, TBaseGridTree::TVTButtonStyle style,
                        TBaseGridTree::TVTButtonFillMode fillMode, bool expanded, bool hot)
{
    // The image starts out fully transparent, so whatever the button doesn't cover shows the row
    // beneath it.
    QImage image(9, 9, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // With the explorer look the widget's style draws the whole button, and `style` and `fillMode`
    // have no effect. State_Children asks the branch primitive for an expand sign, State_Open
    // selects its expanded form.
    if (explorer) {
        QStyleOption option;
        option.initFrom(widget);
        option.rect = image.rect();
        option.state = QStyle::State_Enabled | QStyle::State_Children;
        if (expanded)
            option.state |= QStyle::State_Open;
        if (hot)
            option.state |= QStyle::State_MouseOver;
        widget->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter, widget);
        return image;
    }
    const QColor frame = ColorToQColor(hot ? clHighlight : clBtnShadow);
    const QColor sign = ColorToQColor(hot ? clHighlight : clWindowText);
    if (style == TBaseGridTree::bsTriangle) {
        // Pointing right while collapsed, down while expanded.
        const QPoint collapsed[] = {QPoint(2, 0), QPoint(6, 4), QPoint(2, 8)};
        // Both triangles fit in the same 9 x 9 image, so a button keeps its place when the node is
        // expanded or collapsed.
        const QPoint open[] = {QPoint(0, 2), QPoint(8, 2), QPoint(4, 6)};
        painter.setPen(frame);
        painter.setBrush(fillMode == TBaseGridTree::fmTransparent ? QBrush(Qt::NoBrush) : QBrush(frame));
        painter.drawPolygon(expanded ? open : collapsed, 3);
        return image;
    }
    // The fill goes down before frame and sign, which would otherwise be covered. With
    // fmTransparent nothing is filled, and the row shows through inside the frame.
    switch (fillMode) {
    case TBaseGridTree::fmTreeColor:
    case TBaseGridTree::fmWindowColor:
        // The tree's rows are drawn in the window colour.
        painter.fillRect(image.rect(), ColorToQColor(clWindow));
        break;
    case TBaseGridTree::fmShaded: {
        QLinearGradient gradient(0, 0, 8, 8);
        gradient.setColorAt(0, ColorToQColor(clWindow));
        gradient.setColorAt(1, ColorToQColor(clBtnFace));
        painter.fillRect(image.rect(), gradient);
        break;
    }
    case TBaseGridTree::fmTransparent:
        break;
    }
    painter.setPen(frame);
    // An outline drawn with a one pixel pen reaches one pixel past the given size, so 8 by 8
    // covers pixels 0 to 8, the full image. The sign's bars run from 2 to 6 and cross at pixel 4,
    // the exact centre; the upright bar turns the minus into a plus.
    painter.drawRect(0, 0, 8, 8);
    painter.fillRect(2, 4, 5, 1, sign);
    if (!expanded)
        painter.fillRect(4, 2, 1, 5, sign);
    return image;
}

} // namespace

// --- Bitmaps ------------------------------------------------------------------------------------------------

void TBaseGridTree::PrepareBitmaps(bool needButtons, bool needLines)
{
    // The dotted pattern is always filled in first, so DoGetLineStyle receives a complete pattern
    // and a handler that changes only some rows still leaves a usable one. Grid lines are drawn
    // with this same pattern, not just tree lines.
    if (needLines) {
        // Dotted: every other pixel, on a checkerboard so that lines of both directions meet.
        for (size_t row = 0; row < FLinePattern.size(); ++row)
            FLinePattern[row] = row % 2 == 0 ? 0x55 : 0xAA;
        if (FLineStyle == lsSolid)
            FLinePattern.fill(0xFF);
        else if (FLineStyle == lsCustomStyle)
            DoGetLineStyle(FLinePattern);
    }
    // All four pictures are made in one go from the same style settings, so the plain and hot
    // forms match. They hold finished colours, which is why the palette's key is noted beside
    // them: a different key later means that they were drawn for another palette.
    if (needButtons) {
        // A themed tree draws its buttons with the style, as its header does.
        const bool explorer = InState(tsUseThemes);
        FPlusBM = DrawButtonBitmap(this, explorer, FButtonStyle, FButtonFillMode, false, false);
        FHotPlusBM = DrawButtonBitmap(this, explorer, FButtonStyle, FButtonFillMode, false, true);
        FMinusBM = DrawButtonBitmap(this, explorer, FButtonStyle, FButtonFillMode, true, false);
        FHotMinusBM = DrawButtonBitmap(this, explorer, FButtonStyle, FButtonFillMode, true, true);
        FPlusBMWidth = FPlusBM.width();
        FBitmapPaletteKey = palette().cacheKey();
    }
}

// --- Tree-line image ------------------------------------------------------------------------------------------

bool TBaseGridTree::HasVisibleNextSibling(PGridNode node)
{
    // Hidden siblings are stepped over, not taken as the end, so the walk may pass a long run of
    // them before it answers. The cost grows with the number of siblings.
    for (PGridNode run = node->NextSibling; run; run = run->NextSibling) {
        if (IsEffectivelyVisible(run))
            return true;
    }
    return false;
}

bool TBaseGridTree::HasVisiblePreviousSibling(PGridNode node)
{
    for (PGridNode run = node->PrevSibling; run; run = run->PrevSibling) {
        if (IsEffectivelyVisible(run))
            return true;
    }
    return false;
}

// A null node, a node of another parent and a node that isn't effectively visible all give false.
// An only visible child is both first and last.
bool TBaseGridTree::IsFirstVisibleChild(PGridNode parent, PGridNode node)
{
    return node && node->Parent == parent && IsEffectivelyVisible(node) && !HasVisiblePreviousSibling(node);
}

bool TBaseGridTree::IsLastVisibleChild(PGridNode parent, PGridNode node)
{
    return node && node->Parent == parent && IsEffectivelyVisible(node) && !HasVisibleNextSibling(node);
}

// Fills `lineImage` with one entry per indent level, outermost first, and returns how many
// ancestors are selected; the node's own selection isn't counted. A node with two ancestors below
// the root gets two entries, or three with toShowRoot.
int TBaseGridTree::DetermineLineImageAndSelectLevel(PGridNode node, TLineImage& lineImage)
{
    const TVTPaintOptions paint = FOptions->PaintOptions();
    const bool showRoot = paint & toShowRoot;
    int selectLevel = 0;
    size_t levels = showRoot ? 1 : 0;
    for (PGridNode run = node->Parent; run && run != FRoot; run = run->Parent) {
        ++levels;
        if (run->Has(vsSelected))
            ++selectLevel;
    }
    // The image gets its full length even when no lines are wanted, so its size still tells the
    // number of levels. The early return also keeps `levels - 1` below from wrapping round when
    // there are no levels.
    lineImage.assign(levels, ltNone);
    if (levels == 0 || !(paint & toShowTreeLines) || ((paint & toHideTreeLinesIfThemed) && InState(tsUseThemes)))
        return selectLevel;

    const bool childrenAbove = paint & toChildrenAbove;
    // Whether a node continues its level towards the side its siblings follow on.
    const auto continues = [&](PGridNode run) {
        return childrenAbove ? HasVisiblePreviousSibling(run) : HasVisibleNextSibling(run);
    };
    // The last entry belongs to the node itself; the entries before it belong to its ancestors and
    // are filled from the inside out.
    size_t index = levels - 1;
    // A top-level node can only get here with toShowRoot, since otherwise it has no levels. It has
    // no parent to connect to, so the first visible one has no line going up, and a node that is
    // both first and last keeps just the horizontal stub.
    if (node->Parent == FRoot) {
        // The root level of a top-level node (only with toShowRoot).
        const bool first = !HasVisiblePreviousSibling(node);
        const bool last = !HasVisibleNextSibling(node);
        if (!childrenAbove) {
            if (first)
                lineImage[index] = last ? ltRight : ltBottomRight;
            else
                lineImage[index] = last ? ltTopRight : ltTopDownRight;
        } else if (first) {
            lineImage[index] = last ? ltRight : ltBottomRight;
        } else {
            lineImage[index] = last ? ltTopRight : ltTopDownRight;
        }
        return selectLevel;
    }
    // Below the top level the line always reaches towards the parent, even for the first child.
    // The parent lies above in the normal order, so the last child gets ltTopRight; with
    // toChildrenAbove it lies below, and the child that ends the run gets ltBottomRight.
    if (!childrenAbove)
        lineImage[index] = continues(node) ? ltTopDownRight : ltTopRight;
    else
        lineImage[index] = continues(node) ? ltTopDownRight : ltBottomRight;
    // An ancestor's level carries a vertical line through this row only while more visible
    // siblings of that ancestor are to come. Without toShowRoot there is one entry fewer than
    // nodes on the path, and the test on `index` stops the walk before the top-level ancestor.
    for (PGridNode run = node->Parent; run != FRoot && index > 0; run = run->Parent)
        lineImage[--index] = continues(run) ? ltTopDown : ltNone;
    return selectLevel;
}

// --- Placement ----------------------------------------------------------------------------------------------------

void TBaseGridTree::CalculateVerticalAlignments(bool showImages, bool showStateImages, PGridNode node, int& vAlign,
                                                int& vButtonAlign)
{
    const int height = node->NodeHeight;
    // Until the buttons exist their fixed size of 9 is used, so the placement doesn't change once
    // they have been drawn.
    const int buttonHeight = FPlusBM.isNull() ? 9 : FPlusBM.height();
    // `vAlign` is the line on which the images, the button and the horizontal tree line are
    // centred, in pixels from the top of the row. Align counts as pixels from the bottom or the
    // top, or as a percentage with naProportional.
    switch (FNodeAlignment) {
    case naFromBottom:
        vAlign = height - node->Align;
        break;
    case naFromTop:
        vAlign = node->Align;
        break;
    case naProportional: {
        int h = -1;
        if (showImages && FImages)
            h = FImages->Height();
        else if (showStateImages && FStateImages)
            h = FStateImages->Height();
        else if (FOptions->PaintOptions() & toShowButtons)
            h = buttonHeight;
        // The percentage is applied to the free space, so an image stays inside a row that is tall
        // enough. With a row of 40, an image of 16 and Align 50 the result is 24 * 50 / 100 + 8 =
        // 20; Align 0 gives 8 and Align 100 gives 32, where the image touches the top or the
        // bottom edge.
        vAlign = h >= 0 ? MulDiv(height - h, node->Align, 100) + h / 2 : MulDiv(height, node->Align, 100);
        break;
    }
    }
    // This is the button's top edge. For a height of 9 it lies 4 pixels above `vAlign`, which puts
    // the button's middle row exactly on the tree line.
    vButtonAlign = vAlign - buttonHeight / 2;
}

void TBaseGridTree::AdjustCoordinatesByIndent(TVTPaintInfo& info, int indent)
{
    // Content and image positions must move together, or the images would come apart from the
    // text. In right-to-left mode the content begins at the right edge, so that edge moves left
    // and the left one stays.
    const int offset = indent * FIndent;
    if (info.BidiMode == bdLeftToRight) {
        SetLeft(info.ContentRect, info.ContentRect.left() + offset);
        for (TVTImageInfo& image : info.ImageInfo)
            image.XPos += offset;
    } else {
        SetRight(info.ContentRect, Right(info.ContentRect) - offset);
        for (TVTImageInfo& image : info.ImageInfo)
            image.XPos -= offset;
    }
}

void TBaseGridTree::AdjustImageBorder(const TImageList* images, TBiDiMode bidiMode, int vAlign, QRect& r,
                                      TVTImageInfo& imageInfo)
{
    // Without a list no room is taken, and both `r` and `imageInfo` keep their values.
    if (!images)
        return;
    // The image takes its place at the leading edge of `r`, and `r` shrinks by the image width
    // plus a gap of 2, so a further call with the same rectangle puts the next image beside this
    // one. With a left edge of 10 and images 16 wide, XPos is 10 and `r` then starts at 28.
    if (bidiMode == bdLeftToRight) {
        imageInfo.XPos = r.left();
        SetLeft(r, r.left() + images->Width() + 2);
    } else {
        imageInfo.XPos = Right(r) - images->Width();
        SetRight(r, Right(r) - images->Width() - 2);
    }
    imageInfo.YPos = r.top() + vAlign - images->Height() / 2;
}

void TBaseGridTree::AdjustPaintCellRect(TVTPaintInfo& info, TColumnIndex& nextNonEmpty)
{
    nextNonEmpty =
        FHeader->Columns().Count() > 0 ? FHeader->Columns().GetNextVisibleColumn(info.Column) : InvalidColumn;
}

void TBaseGridTree::InitializeFirstColumnValues(TVTPaintInfo& info)
{
    TGridTreeColumns& columns = FHeader->Columns();
    const TColumnIndex first = columns.Count() > 0 ? columns.GetFirstVisibleColumn() : InvalidColumn;
    // With no columns, or none visible, the cell is NoColumn, and Position and CellRect keep what
    // the caller put there.
    info.Column = first > InvalidColumn ? first : NoColumn;
    if (info.Column >= 0) {
        const TGridTreeColumn& column = columns.Items(info.Column);
        info.Position = column.Position();
        // setLeft keeps the right edge and so alters the width; the width therefore has to be set
        // after it.
        info.CellRect.setLeft(column.Left() + info.BrushOrigin.x());
        info.CellRect.setWidth(column.Width());
    }
}

int TBaseGridTree::MeasureItemHeight(PGridNode node)
{
    if (!node->Has(vsHeightMeasured)) {
        // The flag is set before the handler runs, so a call that comes back here for the same
        // node during DoMeasureItem returns the present height instead of measuring again. It is
        // also set when heights aren't variable, so such a node isn't measured later unless the
        // flag is cleared.
        node->Include(vsHeightMeasured);
        if (FOptions->MiscOptions() & toVariableNodeHeight) {
            int height = node->NodeHeight;
            DoMeasureItem(node, height);
            // The height is stored in 16 bits; without the limit a handler's 70000 would be cut to
            // 4464.
            height = std::clamp(height, 0, 0xFFFF);
            if (height != node->NodeHeight)
                SetNodeHeight(node, static_cast<uint16_t>(height));
        }
    }
    return node->NodeHeight;
}

bool TBaseGridTree::TreeHasFocus() const
{
    return hasFocus() || viewport()->hasFocus();
}

bool TBaseGridTree::UseExplorerLook() const
{
    return InState(tsUseThemes) && (FOptions->PaintOptions() & toUseExplorerTheme);
}

// --- Row and cell backgrounds ----------------------------------------------------------------------------------

void TBaseGridTree::PaintNodeBackground(TVTPaintInfo& info, const QRect& itemRect, int rowTop, bool useBackground)
{
    TCanvas& canvas = *info.Canvas;
    PGridNode node = info.Node;
    TColor color = TreeColor;
    TItemEraseAction action = eaDefault;
    // The handler may change both colour and action. An action other than eaColor and eaDefault
    // means that nothing more is painted here, and the row keeps what the handler drew.
    // DoAfterItemErase is called in every case.
    DoBeforeItemErase(canvas, node, itemRect, color, action);
    // The style is set after the handler, which may have left another brush on the canvas.
    canvas.Brush().Style = bsSolid;
    if (action == eaColor) {
        canvas.Brush().Color = color;
        canvas.FillRect(itemRect);
    } else if (action == eaDefault) {
        const TVTPaintOptions paint = FOptions->PaintOptions();
        if (useBackground) {
            PaintBackgroundPicture(canvas, itemRect, rowTop);
        } else {
            canvas.Brush().Color = TreeColor;
            canvas.FillRect(itemRect);
            // Only the plain opaque selection is painted across the row here. The blended and the
            // explorer look are left to PrepareCell, which does them cell by cell; an opaque
            // rectangle underneath would spoil both.
            if (node->Has(vsSelected) && (FOptions->SelectionOptions() & toFullRowSelect) &&
                (info.PaintOptions & poDrawSelection) && !(paint & toUseBlendedSelection) && !UseExplorerLook()) {
                const bool focused = TreeHasFocus() || (paint & toPopupMode);
                QRect r = itemRect;
                // The bottom pixel line is left free for the horizontal grid line.
                if (paint & toShowHorzGridLines)
                    SetBottom(r, Bottom(r) - 1);
                canvas.Brush().Color = focused ? FColors->FocusedSelectionColor() : FColors->UnfocusedSelectionColor();
                // Assigning a fresh pen drops any width or style left over from earlier drawing
                // before the border colour is set.
                canvas.Pen() = TPen();
                canvas.Pen().Color =
                    focused ? FColors->FocusedSelectionBorderColor() : FColors->UnfocusedSelectionBorderColor();
                canvas.Rectangle(r);
            }
        }
    }
    DoAfterItemErase(canvas, node, itemRect);
}

void TBaseGridTree::PaintBackgroundPicture(TCanvas& canvas, const QRect& r, int top)
{
    if (FBackground.isNull() || r.isEmpty())
        return;
    QPainter& painter = RawPainter(canvas);
    const int width = FBackground.width();
    const int height = FBackground.height();
    if (FOptions->PaintOptions() & toStaticBackground) {
        // Fixed to the window: the content scrolls over the picture.
        painter.fillRect(r, ColorToQColor(TreeColor));
        const QRect picture(FBackgroundOffsetX + FEffectiveOffsetX, FBackgroundOffsetY - FOffsetY - top, width, height);
        const QRect shown = picture & r;
        // The part outside the picture has already been filled with the tree colour. The source
        // rectangle is the same area counted from the picture's own corner.
        if (!shown.isEmpty())
            painter.drawImage(shown.topLeft(), FBackground, shown.translated(-picture.topLeft()));
        return;
    }
    // Tiled in tree coordinates from the offsets.
    const auto floorDiv = [](int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); };
    // Plain integer division rounds towards zero, which is wrong left of the offset. With an
    // offset of 10, a left edge of 0 and a width of 64, rounding down gives -1 and a start of -54;
    // rounding towards zero would start at 10 and leave pixels 0 to 9 unpainted.
    const int startX = FBackgroundOffsetX + floorDiv(r.left() - FBackgroundOffsetX, width) * width;
    // The tile is found in tree coordinates and then moved back into the row. For a height of 64,
    // a row top of 100 and no offset, the tile starting at 64 lands at y = -36, so the picture
    // continues from the row above without a seam.
    const int startY = FBackgroundOffsetY + floorDiv(r.top() + top - FBackgroundOffsetY, height) * height - top;
    painter.save();
    // The outer tiles usually stick out of `r`. Saving and restoring the painter keeps this clip
    // from affecting later drawing.
    painter.setClipRect(r, Qt::IntersectClip);
    for (int y = startY; y < Bottom(r); y += height) {
        for (int x = startX; x < Right(r); x += width)
            painter.drawImage(QPoint(x, y), FBackground);
    }
    painter.restore();
}

// Paints what lies under a cell's images and text, from the bottom up: column colour, the
// handler's drawing, selection or drop target, hot look and focus rectangle. Changing the order
// would let one layer hide another. `windowOrgX` and `maxWidth` matter only when the selection is
// blended.
void TBaseGridTree::PrepareCell(TVTPaintInfo& info, int windowOrgX, int maxWidth)
{
    TCanvas& canvas = *info.Canvas;
    PGridNode node = info.Node;
    const TVTPaintOptions paint = FOptions->PaintOptions();
    const TVTSelectionOptions selection = FOptions->SelectionOptions();
    const bool gridExtensions = FOptions->MiscOptions() & toGridExtensions;
    const bool fullRowSelect = selection & toFullRowSelect;
    const bool explorer = UseExplorerLook();
    QRect themedRect = info.CellRect;
    if (explorer && (paint & toShowVertGridLines))
        SetRight(themedRect, Right(themedRect) - 1);

    if (info.PaintOptions & poColumnColor) {
        if (const TGridTreeColumn* column = FHeader->Columns().Find(info.Column)) {
            canvas.Brush().Style = bsSolid;
            canvas.Brush().Color = column->Color();
            canvas.FillRect(info.CellRect);
        }
    }
    DoBeforeCellPaint(canvas, node, info.Column, cpmPaint, info.CellRect, info.ContentRect);

    // The text's part of the content, placed by the cell's alignment.
    QRect selectionRect = info.ContentRect;
    // Without grid extensions the selection hugs the text, whose width is NodeWidth. For centred
    // text in content from 20 to 120 with a NodeWidth of 40, the left edge is (20 + 120 - 40) / 2
    // = 50 and the selection ends at 90.
    if (!gridExtensions) {
        switch (info.Alignment) {
        case taLeftJustify:
            SetRight(selectionRect, selectionRect.left() + info.NodeWidth);
            break;
        case taRightJustify:
            SetLeft(selectionRect, Right(selectionRect) - info.NodeWidth);
            break;
        case taCenter: {
            const int left = (selectionRect.left() + Right(selectionRect) - info.NodeWidth) / 2;
            selectionRect = QRect(left, selectionRect.top(), info.NodeWidth, selectionRect.height());
            break;
        }
        }
    }
    const bool focused = TreeHasFocus() || (paint & toPopupMode);
    // Without full row selection only the focused column's cell shows selection, drop target or
    // focus.
    const bool selectionColumn = info.Column == FFocusedColumn || fullRowSelect;
    const bool hotThemed = explorer && (paint & toHotTrack) && node == FCurrentHotNode &&
                           (info.Column == FCurrentHotColumn || fullRowSelect);
    const QRect wholeOrText = gridExtensions || fullRowSelect ? info.CellRect : selectionRect;

    if (selectionColumn && (info.PaintOptions & poDrawSelection)) {
        // The drop target is tested first, so a selected node under the drag shows the drop
        // colours instead of the selection's. When the drop would go beside an unselected node,
        // the cell gets no fill.
        if (node == FDropTargetNode) {
            if (FLastDropMode == dmOnNode || node->Has(vsSelected))
                FillSelectionRect(canvas, wholeOrText, FColors->DropTargetColor(), FColors->DropTargetBorderColor(),
                                  windowOrgX, maxWidth);
        } else if (node->Has(vsSelected)) {
            if (explorer) {
                // A cell that is both selected and hot is skipped here and drawn once below with
                // both states, so that the style's panel isn't laid on twice.
                if (!hotThemed)
                    DrawThemedItem(canvas, wholeOrText, info.CellRect, true, focused, false);
            } else {
                FillSelectionRect(canvas, wholeOrText,
                                  focused ? FColors->FocusedSelectionColor() : FColors->UnfocusedSelectionColor(),
                                  focused ? FColors->FocusedSelectionBorderColor()
                                          : FColors->UnfocusedSelectionBorderColor(),
                                  windowOrgX, maxWidth);
            }
        }
    }
    // This stands outside the test for the selection column, because the mouse may be over a
    // column that isn't the focused one. Such a cell still takes the selected state from its node.
    if (hotThemed)
        DrawThemedItem(canvas, wholeOrText, info.CellRect,
                       node->Has(vsSelected) && (info.PaintOptions & poDrawSelection), focused, true);

    // Drawn last so that no fill covers it. It appears only while the tree has the focus or counts
    // as focused through toPopupMode.
    if (selectionColumn && (info.PaintOptions & poDrawFocusRect) && focused && node == FFocusedNode) {
        QRect focusRect;
        if (explorer && !(selection & toExtendedFocus) && fullRowSelect)
            focusRect = themedRect.adjusted(1, 1, -1, -1);
        else if (!gridExtensions)
            focusRect = selectionRect;
        else
            focusRect = info.CellRect;
        canvas.DrawFocusRect(focusRect);
    }
}

// Paints a selection in one of three ways: blended into the row buffer, as a plain rectangle, or
// with rounded corners. The blended way writes to FNodeBuffer and not through `canvas`, so it
// shows only when the canvas is drawing on that buffer, and it has no border.
void TBaseGridTree::FillSelectionRect(TCanvas& canvas, const QRect& r, TColor color, TColor border, int windowOrgX,
                                      int maxWidth)
{
    if (r.isEmpty())
        return;
    if (FOptions->PaintOptions() & toUseBlendedSelection) {
        // The row buffer's pixels start at the window's left edge.
        const QRect device = r.translated(-windowOrgX, 0) & QRect(0, 0, maxWidth, FNodeBuffer.height());
        BlendRect(FNodeBuffer, device, ColorToQColor(color), FSelectionBlendFactor);
        return;
    }
    canvas.Pen() = TPen();
    canvas.Pen().Color = border;
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = color;
    if (FSelectionCurveRadius <= 0) {
        canvas.Rectangle(r);
        return;
    }
    QPainter& painter = RawPainter(canvas);
    painter.setPen(QPen(ColorToQColor(border), 1));
    painter.setBrush(ColorToQColor(color));
    // The outline adds a pixel to the right and the bottom, so width and height are one less and
    // the border stays inside `r`.
    painter.drawRoundedRect(QRect(r.x(), r.y(), r.width() - 1, r.height() - 1), FSelectionCurveRadius,
                            FSelectionCurveRadius);
}

void TBaseGridTree::DrawThemedItem(TCanvas& canvas, const QRect& r, const QRect& clip, bool selected, bool focused,
                                   bool hot)
{
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.rect = r;
    // This replaces the state that initFrom took from the whole tree. Otherwise a hovered or
    // focused widget would give every item that look.
    option.state = QStyle::State_Enabled;
    if (selected)
        option.state |= QStyle::State_Selected;
    if (focused)
        option.state |= QStyle::State_Active | QStyle::State_HasFocus;
    if (hot)
        option.state |= QStyle::State_MouseOver;
    option.showDecorationSelected = true;
    QPainter& painter = RawPainter(canvas);
    painter.save();
    // Text may be wider than its cell, and then `r` reaches into the next column; the clip holds
    // the panel within the cell.
    painter.setClipRect(clip, Qt::IntersectClip);
    style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &painter, this);
    painter.restore();
}

// --- Tree lines, buttons, images, check boxes ------------------------------------------------------------------

void TBaseGridTree::PaintTreeLines(TVTPaintInfo& info, int vAlign, int indentSize, const TLineImage& lineImage)
{
    if (indentSize <= 0 || lineImage.empty())
        return;
    PGridNode node = info.Node;
    // The band rules change the copy while they still read the original types from `lineImage`, so
    // the two must stay separate.
    TLineImage image = lineImage;
    const bool bands = FLineMode == lmBands;
    if (bands) {
        // The visible children of an expanded node continue its bands in the rows that follow, so
        // every level stays open and gets only its side line.
        if (node->Has(vsExpanded) && node->ChildCount > 0 && !node->Has(vsAllChildrenHidden)) {
            std::fill(image.begin(), image.end(), ltLeft);
        } else {
            // From the innermost level out; a level closes its band where the inner one does.
            for (size_t level = image.size(); level-- > 0;) {
                // The inner level has already been converted when its result is copied outwards.
                // For {ltNone, ltTopRight} the inner entry becomes ltLeftBottom and the outer one
                // takes it over, so both bands close; for {ltTopDown, ltTopDownRight} the inner
                // one closes and the outer one becomes ltLeft.
                const TVTLineType original = lineImage[level];
                switch (original) {
                case ltNone:
                case ltTopDown:
                    if (level + 1 < image.size() &&
                        (lineImage[level + 1] == ltNone || lineImage[level + 1] == ltTopRight))
                        image[level] = image[level + 1];
                    else
                        image[level] = ltLeft;
                    break;
                case ltBottomRight:
                case ltTopDownRight:
                case ltRight:
                case ltTopRight:
                    image[level] = ltLeftBottom;
                    break;
                default:
                    break;
                }
            }
        }
    }
    const bool reverse = info.BidiMode != bdLeftToRight;
    // Bands end one pixel early: in a row of 18 the closing line lies at y 16, and the last line
    // of the row stays free.
    const int height = node->NodeHeight - (bands ? 1 : 0);
    const int half = FIndent / 2;
    const bool solid = FLineStyle == lsSolid;
    const QColor color = ColorToQColor(FColors->TreeLineColor());
    QPainter& painter = RawPainter(*info.Canvas);
    const auto line = [&](const QRect& r) {
        DrawPatternRect(painter, FLinePattern, solid, color, r, info.BrushOrigin.y(), FPatternPoints);
    };
    // With a fixed indent there is room for the node's own level only.
    const size_t first = (FOptions->PaintOptions() & toFixedIndent) ? image.size() - 1 : 0;
    for (size_t level = first; level < image.size(); ++level) {
        const int box = static_cast<int>(level - first) * FIndent;
        // Right-to-left levels are counted from the right edge, and everything inside a box is
        // mirrored. With an indent of 18, level 0 at a left edge of 0 has its vertical line at x 9
        // and the stub from 9 to 17; at a right edge of 200 the line is at 190 and the stub runs
        // from 182 to 190.
        const int x = reverse ? Right(info.CellRect) - box - FIndent : info.CellRect.left() + box;
        const int middle = reverse ? x + FIndent - 1 - half : x + half;
        const QRect stub =
            reverse ? FromEdges(x, vAlign, middle + 1, vAlign + 1) : FromEdges(middle, vAlign, x + FIndent, vAlign + 1);
        const int edge = reverse ? x + FIndent - 1 : x;
        switch (image[level]) {
        case ltNone:
            break;
        // A line going down starts at `vAlign` and one going up ends just before it; the stub
        // fills the corner pixel. Lines that touch the row's top or bottom meet those of the
        // neighbouring rows.
        case ltBottomRight:
            line(FromEdges(middle, vAlign, middle + 1, height));
            line(stub);
            break;
        case ltTopDown:
            line(QRect(middle, 0, 1, height));
            break;
        case ltTopDownRight:
            line(QRect(middle, 0, 1, height));
            line(stub);
            break;
        case ltRight:
            line(stub);
            break;
        case ltTopRight:
            line(FromEdges(middle, 0, middle + 1, vAlign));
            line(stub);
            break;
        case ltLeft:
            line(QRect(edge, 0, 1, height));
            break;
        case ltLeftBottom:
            line(QRect(edge, 0, 1, height));
            line(QRect(x, height - 1, FIndent, 1));
            break;
        }
    }
}

void TBaseGridTree::PaintNodeButton(TVTPaintInfo& info, int buttonX, int buttonY)
{
    PGridNode node = info.Node;
    // The hot picture needs the mouse on the button itself, not merely on the node's row.
    const bool hot = (FOptions->PaintOptions() & toHotTrack) && node == FCurrentHotNode && FHotNodeButtonHit;
    const QImage& bitmap = node->Has(vsExpanded) ? MinusBitmap(hot) : PlusBitmap(hot);
    if (bitmap.isNull())
        return;
    // `buttonX` is the distance from the cell's leading edge, so in right-to-left mode the
    // button's own width has to come off as well.
    const int x = info.BidiMode == bdLeftToRight ? info.CellRect.left() + buttonX
                                                 : Right(info.CellRect) - buttonX - bitmap.width();
    RawPainter(*info.Canvas).drawImage(QPoint(x, buttonY), bitmap);
}

void TBaseGridTree::PaintImage(TVTPaintInfo& info, TVTImageInfoIndex imageInfoIndex, bool doOverlay)
{
    const TVTImageInfo& image = info.ImageInfo[imageInfoIndex];
    if (!image.Images || image.Index < 0)
        return;
    PGridNode node = info.Node;
    const TVTPaintOptions paint = FOptions->PaintOptions();
    const bool cut = node->Has(vsCutOrCopy) && InState(tsCutPending);
    // With toGhostedIfUnfocused the images are treated as if the tree had the focus, so blending
    // goes on after the focus is lost.
    const bool focusedLook = TreeHasFocus() || (paint & toGhostedIfUnfocused);
    int overlay = -1;
    if (doOverlay) {
        // DoGetImageIndex needs a variable for the ghosted answer, but for an overlay it isn't
        // used: the overlay takes over the look of the main image.
        bool ghosted = false;
        overlay = DoGetImageIndex(node, ikOverlay, info.Column, ghosted);
    }
    const bool enabled = !node->Has(vsDisabled) && isEnabled();
    const TVTMiscOptions misc = FOptions->MiscOptions();
    const bool blended =
        (paint & toUseBlendedImages) && focusedLook &&
        (image.Ghosted || cut ||
         (node->Has(vsSelected) && !(FOptions->SelectionOptions() & toFullRowSelect) && !(misc & toGridExtensions)));
    QPainter& painter = RawPainter(*info.Canvas);
    // The painter is shared with the rest of the row, so its opacity is kept and put back. It is
    // multiplied by one half instead of being set to it, so an opacity already in force still
    // counts.
    const qreal opacity = painter.opacity();
    if (blended)
        painter.setOpacity(opacity * 0.5);
    image.Images->Draw(painter, image.XPos, image.YPos, image.Index, enabled);
    // Overlays come from the same list, drawn over the image in the same style.
    if (overlay > -1)
        image.Images->Draw(painter, image.XPos, image.YPos, overlay, enabled);
    painter.setOpacity(opacity);
}

void TBaseGridTree::PaintCheckImage(TVTPaintInfo& info)
{
    const TVTImageInfo& image = info.ImageInfo[iiCheck];
    // Check image numbers begin at 1; 0 means that the node has no check box.
    if (image.Index < 1)
        return;
    PGridNode node = info.Node;
    QPainter& painter = RawPainter(*info.Canvas);
    if (InState(tsUseThemes) && FCheckImageKind == ckSystemDefault) {
        // The style's own check box, radio button or push button part.
        const int group = (image.Index - 1) / 4;
        const int variant = (image.Index - 1) % 4;
        QStyleOptionButton option;
        option.initFrom(this);
        // The size is fixed because the style draws the box and no image list is involved; that is
        // why the test for a missing list comes only after this branch.
        option.rect = QRect(image.XPos, image.YPos, 16, 16);
        option.state = QStyle::State_None;
        if (variant != civDisabled)
            option.state |= QStyle::State_Enabled;
        if (variant == civHot)
            option.state |= QStyle::State_MouseOver;
        if (variant == civPressed)
            option.state |= QStyle::State_Sunken;
        QStyle::PrimitiveElement element = QStyle::PE_IndicatorCheckBox;
        switch (group) {
        case cigRadioUnchecked:
            element = QStyle::PE_IndicatorRadioButton;
            option.state |= QStyle::State_Off;
            break;
        case cigRadioChecked:
            element = QStyle::PE_IndicatorRadioButton;
            option.state |= QStyle::State_On;
            break;
        case cigBoxUnchecked:
            option.state |= QStyle::State_Off;
            break;
        case cigBoxChecked:
            option.state |= QStyle::State_On;
            break;
        case cigBoxMixed:
            option.state |= QStyle::State_NoChange;
            break;
        // The remaining groups are drawn as a push button, raised unless it is pressed.
        default:
            element = QStyle::PE_PanelButtonCommand;
            option.state |= variant == civPressed ? QStyle::State_Sunken : QStyle::State_Raised;
            break;
        }
        style()->drawPrimitive(element, &option, &painter, this);
        return;
    }
    if (!image.Images)
        return;
    // A selected node's box lies on the selection colour while the selection shows.
    const bool selectionShown = node->Has(vsSelected) && (info.PaintOptions & poDrawSelection) &&
                                (info.Column == FFocusedColumn || (FOptions->SelectionOptions() & toFullRowSelect));
    if (selectionShown) {
        const bool focused = TreeHasFocus() || (FOptions->PaintOptions() & toPopupMode);
        painter.fillRect(
            QRect(image.XPos, image.YPos, image.Images->Width(), image.Images->Height()),
            ColorToQColor(focused ? FColors->FocusedSelectionColor() : FColors->UnfocusedSelectionColor()));
    }
    image.Images->Draw(painter, image.XPos, image.YPos, image.Index);
}

// --- Grid lines, rubber band, drop mark -----------------------------------------------------------------------

void TBaseGridTree::DrawDottedHLine(TCanvas& canvas, int left, int right, int y, int rowTop)
{
    // `right` itself isn't drawn. Passing the row's top lets the dots carry on from the row above,
    // and the point buffer is the one the tree lines use, so the calls must not overlap.
    DrawPatternRect(RawPainter(canvas), FLinePattern, FLineStyle == lsSolid, ColorToQColor(FColors->GridLineColor()),
                    FromEdges(left, y, right, y + 1), rowTop, FPatternPoints);
}

void TBaseGridTree::DrawDottedVLine(TCanvas& canvas, int top, int bottom, int x, int rowTop)
{
    // With the dotted pattern a vertical line at an odd x has its dots where y + `rowTop` is odd,
    // and at an even x where the sum is even, so it meets the horizontal lines on the same
    // checkerboard.
    DrawPatternRect(RawPainter(canvas), FLinePattern, FLineStyle == lsSolid, ColorToQColor(FColors->GridLineColor()),
                    FromEdges(x, top, x + 1, bottom), rowTop, FPatternPoints);
}

void TBaseGridTree::PaintSelectionRectangle(TCanvas& canvas, int windowOrgX, const QRect& selRect,
                                            const QRect& targetRect)
{
    if (FDrawSelectionMode == smBlendedRectangle || InState(tsUseThemes)) {
        // Only the part within `targetRect` is tinted, and it is moved to buffer pixels by hand as
        // in FillSelectionRect. The frame follows the tint so that its colour stays pure, and it
        // uses the whole rectangle, so no false edges appear where a row cuts it.
        const QRect shown = selRect & targetRect;
        if (!shown.isEmpty())
            BlendRect(FNodeBuffer, shown.translated(-windowOrgX, 0),
                      ColorToQColor(FColors->SelectionRectangleBlendColor()), FSelectionBlendFactor);
        canvas.Brush().Style = bsSolid;
        canvas.Brush().Color = FColors->SelectionRectangleBorderColor();
        canvas.FrameRect(selRect);
        return;
    }
    canvas.DrawFocusRect(selRect);
}

void TBaseGridTree::DoPaintDropMark(TCanvas& canvas, PGridNode, const QRect& r)
{
    // Only a drop between nodes gets a mark; a drop on the node is shown by the cell's colour in
    // PrepareCell.
    if (FLastDropMode != dmAbove && FLastDropMode != dmBelow)
        return;
    // Just the pen's style is changed, so the style is enough to restore it, while the brush is
    // kept whole. The clear pen leaves the polygon without an outline.
    const TPenStyle penStyle = canvas.Pen().Style;
    const TBrush brush = canvas.Brush();
    canvas.Pen().Style = psClear;
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = FColors->DropMarkColor();
    const int left = r.left(), top = r.top(), right = Right(r), bottom = Bottom(r);
    if (FLastDropMode == dmAbove) {
        // The mark is a thin bar whose two ends widen into points that face into the row. For a
        // row from 0 to 100 the bar runs along the top from 2 to 98, its inner edge at y 2 from 6
        // to 94, and the points reach y 6.
        const QPoint points[] = {{left + 2, top},      {right - 2, top},    {right - 2, top + 6},
                                 {right - 6, top + 2}, {left + 6, top + 2}, {left + 2, top + 6}};
        canvas.Polygon(points, 6);
    } else {
        // The same shape is turned upside down at the row's bottom. With a bottom of 20 the bar's
        // outer edge is at y 19, its inner edge at 17 and the points reach up to 12.
        const QPoint points[] = {{left + 2, bottom - 1},  {right - 2, bottom - 1}, {right - 2, bottom - 8},
                                 {right - 7, bottom - 3}, {left + 7, bottom - 3},  {left + 2, bottom - 8}};
        canvas.Polygon(points, 6);
    }
    canvas.Pen().Style = penStyle;
    canvas.Brush() = brush;
}
