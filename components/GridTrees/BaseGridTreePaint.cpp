// Painting the tree: PaintTree draws the rows of a window of the tree one by
// one into a single row buffer and copies each to the target, so that the
// same routine serves the screen, drag images and copies into any canvas; the
// viewport's paint event drives it. The pieces of a row are in
// BaseGridTreePaintCells.cpp.
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridTreePaintSupport.h"
#include "platform/ScopeExit.h"

#include <QPaintEvent>
#include <QPainter>

#include <optional>

using namespace gridpaint;

// Turns a rectangle of tree coordinates into pixels on a target canvas. A TPaintRun lives for one
// PaintTree call and holds both what is decided once for the window and what changes with each
// row. PaintTree walks the nodes, PaintRow draws one through PaintCells and PaintCell, and
// CopyRowBuffer puts the result on the target; PaintAreaBelow then fills what the rows leave over
// by the same route. The property setters store a value and ask for a repaint, and the Do...
// methods let handlers take part at each stage. FNodeBuffer outlives the run, but the canvas on it
// must not.
struct TBaseGridTree::TPaintRun
{
    // Borrowed from the caller of PaintTree and used only while that call runs.
    TCanvas* TargetCanvas = nullptr;
    // The part of the tree to paint, in tree coordinates; TargetArea has the same size in target
    // coordinates.
    QRect Window;
    // Nothing is painted outside the rectangle the window maps to.
    QRect TargetArea;
    // Fixed for the whole run, since UseRowBuffer compares the kept buffer with it.
    QImage::Format Format = QImage::Format_RGB32;
    // The row buffer's canvas; its origin sits at the window's left edge, so
    // that x in the buffer is x in the tree.
    std::optional<TCanvas> Canvas;
    // The caller's options less the selection and focus flags that the tree's own paint options
    // suppress.
    TVTInternalPaintOptions PaintOptions = 0;
    // The right end of a row in tree coordinates. With a client width of 400, a tree 300 wide and
    // a window ending at 500 it is 500.
    int MaximumRight = 0;
    bool UseBackground = false;
    bool ShowImages = false;
    bool ShowStateImages = false;
    bool ShowCheckImages = false;
    bool UseColumns = false;
    bool UseSelectedRect = false;
    // The rubber band, relative to the top of the row being painted.
    QRect SelRect;
    // The first column position that reaches into the window; -1 for none.
    TColumnPosition FirstPosition = -1;
    // The first column painted; the area below the rows starts there.
    TColumnIndex FirstColumn = InvalidColumn;
    // The offset that centres a button within one indentation step: an indent of 18 and a button 9
    // wide give 4.5, which half-even rounding makes 4.
    int ButtonXBase = 0;

    // The row being painted.
    int RowTop = 0;
    int VAlign = 0;
    int ButtonX = 0;
    int ButtonY = 0;
    // Refilled for each node; its size is the number of indentation steps in front of the node.
    TLineImage LineImage;
};

// --- The paint event --------------------------------------------------------------------------------------

void TBaseGridTree::paintEvent(QPaintEvent* event)
{
    // While the tree is being destroyed, its header, options and nodes must no longer be read.
    if (FDestroying)
        return;
    QPainter painter(viewport());
    TCanvas canvas(&painter);
    // While a toggle animation runs, it supplies the picture in place of the rows.
    if (FToggleAnimation)
        PaintToggleAnimation(canvas, event->rect());
    else
        Paint(canvas, event->rect());
}

// Converts a viewport rectangle to a tree window by adding the scroll offsets. FEffectiveOffsetX
// is added and FOffsetY subtracted: with 200 and -50 and no right-to-left offset, the viewport
// point (10, 5) shows the tree point (210, 55).
void TBaseGridTree::Paint(TCanvas& canvas, const QRect& updateRect)
{
    if (updateRect.isEmpty())
        return;
    const bool hasColumns = FHeader->Columns().Count() > 0;
    const int rtlOffset = hasColumns && UseRightToLeftAlignment() ? ComputeRTLOffset() : 0;
    const int fixedWidth = hasColumns ? FHeader->Columns().GetVisibleFixedWidth() : 0;
    // Without fixed columns one pass is enough. Otherwise the update is split at the fixed width
    // and can take two PaintTree calls, so the before and after paint handlers can run twice for
    // one paint event.
    if (fixedWidth <= 0) {
        PaintTree(canvas, updateRect.translated(FEffectiveOffsetX - rtlOffset, -FOffsetY), updateRect.topLeft(),
                  poAllScreenOptions);
        return;
    }
    // Fixed columns do not scroll sideways: their part moves only vertically.
    const QRect fixedPart = updateRect & FromEdges(updateRect.left(), updateRect.top(), fixedWidth, Bottom(updateRect));
    if (!fixedPart.isEmpty())
        PaintTree(canvas, fixedPart.translated(-rtlOffset, -FOffsetY), fixedPart.topLeft(), poAllScreenOptions);
    // With a fixed width of 80, an update from 0 to 300 leaves 80 to 300 here, and only this part
    // follows the horizontal scroll offset.
    const QRect rest = updateRect & FromEdges(fixedWidth, updateRect.top(), Right(updateRect), Bottom(updateRect));
    if (!rest.isEmpty())
        PaintTree(canvas, rest.translated(FEffectiveOffsetX - rtlOffset, -FOffsetY), rest.topLeft(),
                  poAllScreenOptions);
}

// --- PaintTree ---------------------------------------------------------------------------------------------

void TBaseGridTree::PaintTree(TCanvas& targetCanvas, const QRect& window, QPoint target,
                              TVTInternalPaintOptions paintOptions, QImage::Format pixelFormat)
{
    // A handler that causes another paint while this one runs gets nothing painted: the run in
    // progress owns FNodeBuffer, and a nested one could replace it.
    if (InState(tsPainting) || window.width() <= 0 || window.height() <= 0)
        return;
    DoStateChange(tsPainting);
    // Clears the state on every way out of the method; if it stayed set, the check above would
    // refuse all later paints.
    auto leave = ScopeExit([this] { DoStateChange(0, tsPainting); });
    // Handlers asked for texts and images may read the nodes' Index fields.
    ResolveAllIndexes();

    DoBeforePaint(targetCanvas);
    // The prepared bitmaps hold colours from the palette of their time, so a changed palette key
    // means they must be made again before a row uses them.
    if (FBitmapPaletteKey != palette().cacheKey())
        PrepareBitmaps(true, false); // the buttons show the colours of the current palette

    const TVTPaintOptions treePaint = FOptions->PaintOptions();
    TPaintRun run;
    run.TargetCanvas = &targetCanvas;
    run.Window = window;
    run.TargetArea = QRect(target, window.size());
    // Blending and the inverting focus rectangle need opaque 32-bit pixels;
    // formats a painter cannot paint on are replaced as well.
    const bool blending =
        FDrawSelectionMode == smBlendedRectangle || InState(tsUseThemes) || (treePaint & toUseBlendedSelection);
    const bool paintable = pixelFormat != QImage::Format_Invalid && pixelFormat != QImage::Format_Mono &&
                           pixelFormat != QImage::Format_MonoLSB && pixelFormat != QImage::Format_Indexed8 &&
                           pixelFormat != QImage::Format_Alpha8 && pixelFormat != QImage::Format_Grayscale8 &&
                           pixelFormat != QImage::Format_Grayscale16;
    run.Format = blending || !paintable ? QImage::Format_RGB32 : pixelFormat;

    const QRect selRect = FNewSelRect.normalized();
    run.UseSelectedRect = InState(tsDrawSelPending | tsDrawSelecting) && !selRect.isEmpty();
    // The rows reach at least to the window's right edge, so that a window
    // wider than the tree (a copy, a drag image) gets no stale pixels.
    run.MaximumRight = std::max({ClientWidth(), FRangeX, Right(window)});
    // The picture needs the tree option, an image and the caller's consent; if one is missing,
    // plain colours are used.
    run.UseBackground = (treePaint & toShowBackground) && !FBackground.isNull() && (paintOptions & poBackground);
    run.ShowImages = FImages != nullptr;
    run.ShowStateImages = FStateImages != nullptr;
    run.ShowCheckImages = CheckImages() != nullptr && (FOptions->MiscOptions() & toCheckSupport);
    run.UseColumns = FHeader->Columns().Count() > 0;
    // Dropping the flag from the local options before they are stored in the run hides the
    // selection in all cells at once.
    if ((treePaint & toAlwaysHideSelection) || (!TreeHasFocus() && (treePaint & toHideSelection)))
        paintOptions &= ~poDrawSelection;
    if (treePaint & toHideFocusRect)
        paintOptions &= ~poDrawFocusRect;
    run.PaintOptions = paintOptions;
    if (run.UseColumns) {
        const TGridTreeColumns& columns = FHeader->Columns();
        const std::vector<TColumnIndex>& positions = columns.PositionToIndex();
        // Finds the leftmost visible column whose right edge lies beyond the window's left edge.
        // With three columns 100 wide and a window starting at 150, the first ends at 100 and is
        // passed over, and the second, ending at 200, is taken.
        for (size_t position = 0; position < positions.size(); ++position) {
            const TGridTreeColumn& column = columns.Items(positions[position]);
            if ((column.Options() & coVisible) && column.Left() + column.Width() > window.left()) {
                run.FirstPosition = static_cast<TColumnPosition>(position);
                break;
            }
        }
    }
    run.ButtonXBase = RoundHalfEven((FIndent - FPlusBMWidth) / 2.0);

    int nodeTop = 0;
    PGridNode node = GetNodeAt(0, window.top(), false, nodeTop);
    // With no node at the window's top, the whole window counts as area below the rows and
    // targetTop becomes target.y().
    if (!node)
        nodeTop = window.top();
    run.SelRect = selRect.translated(0, -nodeTop);
    // The first row usually begins above the window. If the window starts at 25 and the row at 18,
    // targetTop is 7 less than target.y(), and CopyRowBuffer cuts those 7 pixels off.
    int targetTop = target.y() - (window.top() - nodeTop);
    const int maximumBottom = target.y() + window.height();
    const bool fixedIndent = treePaint & toFixedIndent;

    while (node) {
        int selectLevel = DetermineLineImageAndSelectLevel(node, run.LineImage);
        const int indentSize = static_cast<int>(run.LineImage.size());
        // The button belongs to the node's last indentation step: with a base of 4, an indent of
        // 18 and three steps it stands at 4 + 2 * 18 = 40. Fixed indentation keeps it in the first
        // step.
        run.ButtonX = fixedIndent ? run.ButtonXBase : run.ButtonXBase + (indentSize - 1) * FIndent;
        // Initialisation has to come before the selection test and the height measurement, since
        // both read the node's state.
        if (!node->Has(vsInitialized))
            InitNode(node);
        if (node->Has(vsSelected) && !(treePaint & toChildrenAbove))
            ++selectLevel;
        const int height = MeasureItemHeight(node);
        run.RowTop = nodeTop;
        nodeTop += height;
        // With poSelectedOnly a row that does not qualify is not drawn, but its height still
        // counts below, so the remaining rows keep their distances and the target shows through
        // the gap.
        if (selectLevel > 0 || !(paintOptions & poSelectedOnly))
            PaintRow(run, node, height, targetTop);
        targetTop += height;
        if (targetTop >= maximumBottom)
            break;
        // Keeps the rubber band relative to the next row. It is moved even after the last node,
        // because PaintAreaBelow draws the band relative to its own top.
        run.SelRect.translate(0, -height);
        node = GetNextVisible(node, true);
    }
    if (targetTop < maximumBottom)
        PaintAreaBelow(run, targetTop);
    // Ends painting on the buffer before the after-paint handler runs.
    run.Canvas.reset();
    DoAfterPaint(targetCanvas);
}

// Makes sure run.Canvas paints on a buffer at least as tall as asked. Width and format do not
// change within a run, so an existing canvas only needs its height checked. The buffer may be
// taller than the row, and callers must therefore fill and copy no more than their own height.
void TBaseGridTree::UseRowBuffer(TPaintRun& run, int height)
{
    const int width = run.Window.width();
    height = std::max(height, 1);
    if (run.Canvas && FNodeBuffer.height() >= height)
        return;
    // The canvas paints on FNodeBuffer, so it must let go before the image is replaced.
    run.Canvas.reset();
    // The buffer keeps its size between runs; it only grows for a taller row.
    if (FNodeBuffer.width() != width || FNodeBuffer.height() < height || FNodeBuffer.format() != run.Format) {
        const bool sameShape = FNodeBuffer.width() == width && FNodeBuffer.format() == run.Format;
        FNodeBuffer = QImage(width, std::max(height, sameShape ? FNodeBuffer.height() : 0), run.Format);
    }
    run.Canvas.emplace(&FNodeBuffer);
    // With the window starting at 300, tree x 320 lands on buffer pixel 20. Vertically the buffer
    // starts at the top of the row, not of the tree.
    run.Canvas->Handle()->translate(-run.Window.left(), 0);
}

// Draws one row from back to front, background, cells, drop mark and rubber band, and copies it
// only when complete, so the target does not show half-drawn states.
void TBaseGridTree::PaintRow(TPaintRun& run, PGridNode node, int height, int targetTop)
{
    UseRowBuffer(run, height);
    TCanvas& canvas = *run.Canvas;
    TVTPaintInfo info;
    info.Canvas = &canvas;
    info.Node = node;
    info.PaintOptions = run.PaintOptions;
    // The pattern's phase modulo its 8 pixels, so that custom patterns continue from row to row as dots do.
    info.BrushOrigin = QPoint(run.Window.left() & 7, run.RowTop & 7);
    CalculateVerticalAlignments(run.ShowImages, run.ShowStateImages, node, run.VAlign, run.ButtonY);
    const QRect itemRect(0, 0, run.MaximumRight, height);
    // A handler that answers true has drawn the row itself. Background, cells, the after-item
    // handler and the drop mark are then left out, while the rubber band and the copy still
    // follow.
    if (!DoBeforeItemPaint(canvas, node, itemRect)) {
        PaintNodeBackground(info, itemRect, run.RowTop, run.UseBackground);
        PaintCells(run, info);
        DoAfterItemPaint(canvas, node, itemRect);
        if (node == FDropTargetNode && (FOptions->PaintOptions() & toShowDropmark) &&
            (run.PaintOptions & poDrawDropMark))
            DoPaintDropMark(canvas, node, itemRect);
    }
    if (run.UseSelectedRect)
        PaintSelectionRectangle(canvas, run.Window.left(), run.SelRect,
                                QRect(run.Window.left(), 0, run.Window.width(), height));
    CopyRowBuffer(run, targetTop, height);
}

// Walks the columns from the first that reaches into the window until one starts at or beyond its
// right edge. Without columns the loop body runs once, for a single cell as wide as the row.
void TBaseGridTree::PaintCells(TPaintRun& run, TVTPaintInfo& info)
{
    const int height = info.Node->NodeHeight;
    TGridTreeColumns& columns = FHeader->Columns();
    const int windowRight = Right(run.Window);
    if (run.UseColumns) {
        // No visible column reaches into the window, so the row keeps just its background.
        if (run.FirstPosition < 0)
            return;
        info.Position = run.FirstPosition;
        info.Column = columns.ColumnFromPositionIndex(run.FirstPosition);
        int left = 0, right = 0;
        columns.Items(info.Column).GetAbsoluteBounds(left, right);
        info.CellRect = FromEdges(left, 0, right, height);
    } else {
        info.Position = 0;
        info.Column = NoColumn;
        info.CellRect = QRect(0, 0, run.MaximumRight, height);
    }
    const TVTSelectionOptions selection = FOptions->SelectionOptions();
    const bool editedRow = InState(tsEditing) && info.Node == FFocusedNode;
    while ((info.Column > InvalidColumn || !run.UseColumns) && info.CellRect.left() < windowRight) {
        // Remembered from the first row that gets here, so that PaintAreaBelow need not search for
        // the column again.
        if (run.FirstColumn == InvalidColumn)
            run.FirstColumn = info.Column;
        const TGridTreeColumn* item = columns.Find(info.Column);
        info.BidiMode = item ? item->BiDiMode() : (UseRightToLeftAlignment() ? bdRightToLeft : bdLeftToRight);
        info.Alignment = item ? item->Alignment() : FAlignment;
        // Starts afresh for each column, since the flags cleared below for one cell must not be
        // missing in the next.
        info.PaintOptions = run.PaintOptions;
        if (editedRow && (info.Column == FEditColumn || !run.UseColumns))
            info.PaintOptions &= ~poDrawSelection;
        // The column's own colour gives way where there is no column, where a full-row selection
        // is drawn, or where the column takes the tree's colour. The cell being edited has just
        // lost poDrawSelection, so the full-row case does not apply to it.
        if (!run.UseColumns ||
            (info.Node->Has(vsSelected) && (selection & toFullRowSelect) && (info.PaintOptions & poDrawSelection)) ||
            (item && (item->Options() & coParentColor)))
            info.PaintOptions &= ~poColumnColor;
        const bool isMainColumn = info.Column == MainColumn();
        // Right-to-left cells swap left and right alignment, so "left" means the leading side;
        // centred text stays centred.
        if (info.BidiMode != bdLeftToRight && info.Alignment != taCenter)
            info.Alignment = info.Alignment == taLeftJustify ? taRightJustify : taLeftJustify;

        TColumnIndex next = InvalidColumn;
        if ((!item || (item->Options() & coVisible)) && (!(run.PaintOptions & poMainOnly) || isMainColumn)) {
            // This call may change the cell's rectangle and names the column to go on with, so the
            // rectangle is compared with the window only afterwards.
            AdjustPaintCellRect(info, next);
            if (Right(info.CellRect) > run.Window.left())
                PaintCell(run, info, isMainColumn);
        } else if (run.UseColumns) {
            next = columns.GetNextVisibleColumn(info.Column);
        }
        if (!run.UseColumns)
            break;
        // PaintCell clips to its column. The clip must go before the next cell and before the
        // after-item handler, which works on the whole row.
        info.Canvas->ResetClip();
        if (info.CellRect.left() >= windowRight || next <= InvalidColumn)
            break;
        info.Column = next;
        info.Position = columns.Items(next).Position();
        if (columns.Items(next).Options() & coVisible) {
            int left = 0, right = 0;
            columns.Items(next).GetAbsoluteBounds(left, right);
            info.CellRect = FromEdges(left, 0, right, height);
        }
    }
}

// Works in a fixed order: images and indentation narrow the content rectangle, grid lines take a
// pixel from the cell, and only then are background, lines, button, images and content drawn into
// what is left.
void TBaseGridTree::PaintCell(TPaintRun& run, TVTPaintInfo& info, bool isMainColumn)
{
    TCanvas& canvas = *info.Canvas;
    PGridNode node = info.Node;
    const TVTPaintOptions treePaint = FOptions->PaintOptions();
    const bool rightToLeft = info.BidiMode != bdLeftToRight;
    const int indentSize = static_cast<int>(run.LineImage.size());

    info.NodeWidth = DoGetNodeWidth(node, info.Column, &canvas);
    info.ContentRect = info.CellRect;
    // The margin goes to the leading side, which is the right one for right-to-left cells.
    if (rightToLeft)
        SetRight(info.ContentRect, Right(info.ContentRect) - FMargin);
    else
        SetLeft(info.ContentRect, info.ContentRect.left() + FMargin);

    // Check box, state and normal image, each taking its place at the leading edge.
    info.ImageInfo.fill(TVTImageInfo());
    // Check, state and normal image are handled in this order because each adjusts ContentRect for
    // the one after it. The check image belongs to the main column only.
    if (run.ShowCheckImages && isMainColumn) {
        TVTImageInfo& check = info.ImageInfo[iiCheck];
        check.Index = GetCheckImage(node);
        if (check.Index != -1) {
            check.Images = CheckImages();
            AdjustImageBorder(check.Images, info.BidiMode, run.VAlign, info.ContentRect, check);
        }
    }
    if (run.ShowStateImages) {
        TVTImageInfo& state = info.ImageInfo[iiState];
        const TImageList* own = nullptr;
        state.Index = DoGetImageIndex(node, ikState, info.Column, state.Ghosted, &own);
        if (state.Index > -1) {
            // A list named by the handler wins over the tree's own; DoGetImageIndex yields null
            // when the handler names none.
            state.Images = own ? own : FStateImages.data();
            AdjustImageBorder(state.Images, info.BidiMode, run.VAlign, info.ContentRect, state);
        }
    }
    if (run.ShowImages) {
        TVTImageInfo& normal = info.ImageInfo[iiNormal];
        const TImageList* own = nullptr;
        if (node->Has(vsSelected))
            normal.Index = DoGetImageIndex(node, ikSelected, info.Column, normal.Ghosted, &own);
        // A selected node without a special image falls back to its normal one. The second call
        // also replaces the list in own, so index and list come from the same answer.
        if (normal.Index < 0)
            normal.Index = DoGetImageIndex(node, ikNormal, info.Column, normal.Ghosted, &own);
        if (normal.Index > -1) {
            normal.Images = own ? own : FImages.data();
            AdjustImageBorder(normal.Images, info.BidiMode, run.VAlign, info.ContentRect, normal);
        }
    }
    if (isMainColumn)
        AdjustCoordinatesByIndent(info, (treePaint & toFixedIndent) ? 1 : indentSize);
    // Set while CellRect still has its full size, so the grid lines at its edges lie inside the
    // clip.
    if (run.UseColumns)
        canvas.SetClipRect(info.CellRect);

    // The line takes the cell's last pixel row and the rectangles shrink by it, so later painting
    // spares it: a cell 18 high has its line at y 17 and then ends at 17.
    if ((info.PaintOptions & poGridLines) && (treePaint & toShowHorzGridLines)) {
        int left = info.CellRect.left();
        int right = Right(info.CellRect);
        if (isMainColumn && FLineMode == lmBands) {
            if (rightToLeft)
                right -= indentSize * FIndent + 1;
            else {
                // In band mode the line starts after the indentation: two steps of 18 move it 36
                // to the right.
                left += indentSize * FIndent;
                right -= 1;
            }
        }
        DrawDottedHLine(canvas, left, right, Bottom(info.CellRect) - 1, run.RowTop);
        SetBottom(info.CellRect, Bottom(info.CellRect) - 1);
        SetBottom(info.ContentRect, Bottom(info.ContentRect) - 1);
    }
    // The last visible column gets no line when the header resizes automatically.
    if (run.UseColumns && (info.PaintOptions & poGridLines) && (treePaint & toShowVertGridLines) &&
        !((FHeader->Options() & hoAutoResize) && info.Column == FHeader->Columns().GetLastVisibleColumn())) {
        if (!(rightToLeft && DoGetCellIsEmpty(node, info.Column)))
            DrawDottedVLine(canvas, info.CellRect.top(), Bottom(info.CellRect), Right(info.CellRect) - 1, run.RowTop);
        // The pixel is given up even where an empty right-to-left cell has its line left out, so
        // cells of one column keep equal widths.
        SetRight(info.CellRect, Right(info.CellRect) - 1);
        SetRight(info.ContentRect, Right(info.ContentRect) - 1);
    }

    PrepareCell(info, run.Window.left(), run.Window.width());

    if (isMainColumn) {
        // Tree lines are drawn before the button, which therefore covers the line passing beneath
        // it.
        if ((treePaint & toShowTreeLines) && !((treePaint & toHideTreeLinesIfThemed) && InState(tsUseThemes)))
            PaintTreeLines(info, run.VAlign, indentSize, run.LineImage);
        // Without a level there is no box for the button to sit in.
        if ((treePaint & toShowButtons) && node->Has(vsHasChildren) && indentSize > 0 &&
            !(node->Has(vsAllChildrenHidden) && (FOptions->AutoOptions() & toAutoHideButtons)))
            PaintNodeButton(info, run.ButtonX, run.ButtonY);
        if (info.ImageInfo[iiCheck].Index != -1)
            PaintCheckImage(info);
    }
    if (info.ImageInfo[iiState].Index > -1)
        PaintImage(info, iiState, false);
    if (info.ImageInfo[iiNormal].Index > -1)
        PaintImage(info, iiNormal, true);
    const bool edited = InState(tsEditing) && node == FFocusedNode && (info.Column == FEditColumn || !run.UseColumns);
    // The edited cell keeps its lines and images, but its content is left out while the edit is
    // open.
    if (!edited)
        DoPaintNode(info);
    DoAfterCellPaint(canvas, node, info.Column, info.CellRect);
}

void TBaseGridTree::PaintAreaBelow(TPaintRun& run, int targetTop)
{
    const int height = Bottom(run.TargetArea) - targetTop;
    if (height <= 0)
        return;
    // Replaces the row buffer with a taller one if the remaining area exceeds it.
    UseRowBuffer(run, height);
    TCanvas& canvas = *run.Canvas;
    const QRect r(0, 0, run.MaximumRight, height);
    // The tree coordinate of the buffer's first row, for the background picture.
    const int top = run.Window.top() + (targetTop - run.TargetArea.top());
    // A handler that answers true has filled the area itself; the rubber band and the copy still
    // follow.
    if (!DoPaintBackground(canvas, r)) {
        canvas.Brush().Style = bsSolid;
        if (run.UseBackground) {
            PaintBackgroundPicture(canvas, r, top);
        } else if (!run.UseColumns) {
            canvas.Brush().Color = TreeColor;
            canvas.FillRect(r);
        } else {
            TGridTreeColumns& columns = FHeader->Columns();
            TColumnIndex column = run.FirstColumn;
            if (column <= InvalidColumn) {
                // No row was painted: start at the first column that reaches into the window.
                for (column = columns.GetFirstVisibleColumn(); column > InvalidColumn;
                     column = columns.GetNextVisibleColumn(column)) {
                    if (columns.Items(column).Left() + columns.Items(column).Width() > run.Window.left())
                        break;
                }
            }
            const TVTPaintOptions treePaint = FOptions->PaintOptions();
            const bool gridLines = (run.PaintOptions & poGridLines) && (treePaint & toFullVertGridLines) &&
                                   (treePaint & toShowVertGridLines);
            const TColumnIndex last = columns.GetLastVisibleColumn();
            // Tracks the right edge of the last band, so that the strip after the last column can
            // be found when the loop ends.
            int filled = run.Window.left();
            for (; column > InvalidColumn && filled < Right(run.Window);
                 column = columns.GetNextVisibleColumn(column)) {
                const TGridTreeColumn& item = columns.Items(column);
                int left = 0, right = 0;
                item.GetAbsoluteBounds(left, right);
                QRect band = FromEdges(left, 0, right, height);
                // The vertical lines go on below the rows at right - 1, the same pixel as in the
                // cells, and under the same exception for an automatically resized last column.
                if (gridLines && !((FHeader->Options() & hoAutoResize) && column == last)) {
                    DrawDottedVLine(canvas, 0, height, right - 1, top);
                    SetRight(band, right - 1);
                }
                canvas.Brush().Color = (item.Options() & coParentColor) ? TreeColor : item.Color();
                canvas.FillRect(band);
                filled = right;
            }
            // With columns ending at 300 and a row end of 400, the strip from 300 to 400 gets the
            // tree's colour; otherwise it would show what the buffer held before.
            if (filled < run.MaximumRight) {
                canvas.Brush().Color = TreeColor;
                canvas.FillRect(FromEdges(filled, 0, std::max(run.MaximumRight, Right(run.Window)), height));
            }
        }
    }
    if (run.UseSelectedRect)
        PaintSelectionRectangle(canvas, run.Window.left(), run.SelRect,
                                QRect(run.Window.left(), 0, run.Window.width(), height));
    CopyRowBuffer(run, targetTop, height);
}

// Copies the part of the buffer that falls inside TargetArea. For a row 18 high with targetTop -7
// and an area starting at 0, the target rows 0 to 10 come from buffer rows 7 to 17.
void TBaseGridTree::CopyRowBuffer(TPaintRun& run, int targetTop, int height)
{
    const QRect dest = QRect(run.TargetArea.left(), targetTop, run.Window.width(), height) & run.TargetArea;
    if (dest.isEmpty())
        return;
    // The source's x is a tree coordinate, matching the canvas's shifted origin, while its y
    // counts from the top of the buffer.
    const QRect source(run.Window.left() + dest.left() - run.TargetArea.left(), dest.top() - targetTop, dest.width(),
                       dest.height());
    run.TargetCanvas->CopyRect(dest, *run.Canvas, source);
}

// --- Properties ---------------------------------------------------------------------------------------------

void TBaseGridTree::SetAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    // While the tree is loading, the value is only stored and no repaint is requested.
    if (!FLoading)
        Invalidate();
}

// Images are not compared, so each assignment requests a repaint, even with the same picture.
void TBaseGridTree::SetBackground(const QImage& value)
{
    FBackground = value;
    Invalidate();
}

void TBaseGridTree::SetBackgroundOffsetX(int value)
{
    if (value == FBackgroundOffsetX)
        return;
    FBackgroundOffsetX = value;
    Invalidate();
}

void TBaseGridTree::SetBackgroundOffsetY(int value)
{
    if (value == FBackgroundOffsetY)
        return;
    FBackgroundOffsetY = value;
    Invalidate();
}

void TBaseGridTree::SetButtonStyle(TVTButtonStyle value)
{
    if (value == FButtonStyle)
        return;
    FButtonStyle = value;
    if (!FLoading) {
        // The button bitmaps are drawn in advance, so they must be remade before the repaint or
        // the old style would still show. Line bitmaps do not depend on this value.
        PrepareBitmaps(true, false);
        Invalidate();
    }
}

void TBaseGridTree::SetButtonFillMode(TVTButtonFillMode value)
{
    if (value == FButtonFillMode)
        return;
    FButtonFillMode = value;
    if (!FLoading) {
        PrepareBitmaps(true, false);
        Invalidate();
    }
}

void TBaseGridTree::SetLineStyle(TVTLineStyle value)
{
    if (value == FLineStyle)
        return;
    FLineStyle = value;
    if (!FLoading) {
        // Remakes only the line bitmaps; the buttons are unaffected.
        PrepareBitmaps(false, true);
        Invalidate();
    }
}

void TBaseGridTree::SetLineMode(TVTLineMode value)
{
    if (value == FLineMode)
        return;
    // PaintCell reads the mode directly when it places horizontal grid lines, so no bitmaps need
    // remaking.
    FLineMode = value;
    if (!FLoading)
        Invalidate();
}

void TBaseGridTree::SetNodeAlignment(TVTNodeAlignment value)
{
    if (value == FNodeAlignment)
        return;
    FNodeAlignment = value;
    if (!FLoading)
        Invalidate();
}

void TBaseGridTree::SetSelectionCurveRadius(int value)
{
    // Limited before the comparison, so setting -5 while the radius is 0 counts as no change.
    value = std::max(value, 0);
    if (value == FSelectionCurveRadius)
        return;
    FSelectionCurveRadius = value;
    if (!FLoading)
        Invalidate();
}

void TBaseGridTree::SetSelectionBlendFactor(uint8_t value)
{
    if (value == FSelectionBlendFactor)
        return;
    FSelectionBlendFactor = value;
    if (!FLoading)
        Invalidate();
}

void TBaseGridTree::SetDrawSelectionMode(TVTDrawSelectionMode value)
{
    if (value == FDrawSelectionMode)
        return;
    // PaintTree chooses the buffer's format from this value at the start of each run, so the kept
    // buffer need not be dropped here.
    FDrawSelectionMode = value;
    if (!FLoading)
        Invalidate();
}

// --- Paint dispatchers ------------------------------------------------------------------------------------

void TBaseGridTree::DoBeforePaint(TCanvas& canvas)
{
    // The handler gets the target canvas, not the row buffer; rows copied later cover what it
    // draws beneath them.
    if (OnBeforePaint)
        OnBeforePaint(this, canvas);
}

void TBaseGridTree::DoAfterPaint(TCanvas& canvas)
{
    // Runs on the target after all rows are copied, so its drawing stays on top. The painting
    // state is still set, so a PaintTree call from here returns at once.
    if (OnAfterPaint)
        OnAfterPaint(this, canvas);
}

bool TBaseGridTree::DoBeforeItemPaint(TCanvas& canvas, PGridNode node, const QRect& itemRect)
{
    bool customDraw = false;
    if (OnBeforeItemPaint)
        OnBeforeItemPaint(this, canvas, node, itemRect, customDraw);
    return customDraw;
}

void TBaseGridTree::DoAfterItemPaint(TCanvas& canvas, PGridNode node, const QRect& itemRect)
{
    if (OnAfterItemPaint)
        OnAfterItemPaint(this, canvas, node, itemRect);
}

// Colour and action are passed by reference; without a handler the caller's values stand.
void TBaseGridTree::DoBeforeItemErase(TCanvas& canvas, PGridNode node, const QRect& itemRect, TColor& color,
                                      TItemEraseAction& eraseAction)
{
    if (OnBeforeItemErase)
        OnBeforeItemErase(this, canvas, node, itemRect, color, eraseAction);
}

void TBaseGridTree::DoAfterItemErase(TCanvas& canvas, PGridNode node, const QRect& itemRect)
{
    if (OnAfterItemErase)
        OnAfterItemErase(this, canvas, node, itemRect);
}

void TBaseGridTree::DoBeforeCellPaint(TCanvas& canvas, PGridNode node, TColumnIndex column, TVTCellPaintMode mode,
                                      const QRect& cellRect, QRect& contentRect)
{
    if (OnBeforeCellPaint)
        OnBeforeCellPaint(this, canvas, node, column, mode, cellRect, contentRect);
}

void TBaseGridTree::DoAfterCellPaint(TCanvas& canvas, PGridNode node, TColumnIndex column, const QRect& cellRect)
{
    if (OnAfterCellPaint)
        OnAfterCellPaint(this, canvas, node, column, cellRect);
}

bool TBaseGridTree::DoPaintBackground(TCanvas& canvas, const QRect& r)
{
    bool handled = false;
    if (OnPaintBackground)
        OnPaintBackground(this, canvas, r, handled);
    return handled;
}

// Draws nothing in this class; PaintCell calls it once the images are in place, as the hook for a
// cell's content.
void TBaseGridTree::DoPaintNode(TVTPaintInfo&) {}

// Learns the margins by letting the cell paint handler move a copy of the cell's rectangle and
// measuring the shift. If a 100 by 18 cell loses 4 on the left, 2 at the top and 6 on the right,
// the answers are (4, 2), (6, 0) and, for all sides, (10, 2).
QPoint TBaseGridTree::DoGetCellContentMargin(PGridNode node, TColumnIndex column, TVTCellContentMarginType marginType,
                                             TCanvas* canvas, const QRect* cellRect)
{
    if (!OnBeforeCellPaint || !node || node == FRoot)
        return QPoint(0, 0);
    // The handler may only move the content rectangle; it draws on a scratch canvas.
    const QRect cell = cellRect ? *cellRect : GetDisplayRect(node, column, false);
    QRect content = cell;
    // Declared before the canvas that paints on it, so that it is destroyed after that canvas.
    std::optional<QImage> scratch;
    std::optional<TCanvas> own;
    if (!canvas) {
        scratch.emplace(1, 1, QImage::Format_RGB32);
        own.emplace(&*scratch);
        // Gives the scratch canvas the tree's font, so that a handler measuring text gets matching
        // sizes.
        own->Font().Assign(font());
        canvas = &*own;
    }
    DoBeforeCellPaint(*canvas, node, column, cpmGetContentMargin, cell, content);
    const QPoint topLeft(content.left() - cell.left(), content.top() - cell.top());
    const QPoint bottomRight(Right(cell) - Right(content), Bottom(cell) - Bottom(content));
    switch (marginType) {
    case ccmtTopLeftOnly:
        return topLeft;
    case ccmtBottomRightOnly:
        return bottomRight;
    case ccmtAllSides:
        break;
    }
    return topLeft + bottomRight;
}

void TBaseGridTree::DoGetLineStyle(TLinePattern& bits)
{
    if (OnGetLineStyle)
        OnGetLineStyle(this, bits);
}

// Gives the widget's own tooltip for every node and resets the line break style, whereas
// DoGetNodeTooltip leaves the caller's style as it is.
QString TBaseGridTree::DoGetNodeHint(PGridNode, TColumnIndex, TVTTooltipLineBreakStyle& lineBreakStyle)
{
    lineBreakStyle = hlbDefault;
    return toolTip();
}

QString TBaseGridTree::DoGetNodeTooltip(PGridNode, TColumnIndex, TVTTooltipLineBreakStyle&)
{
    return toolTip();
}
