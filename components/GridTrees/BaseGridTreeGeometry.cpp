// Geometry of the tree: content offsets and scroll bars, the node and column
// under a point, where a node's cell or text lies, and scrolling a node or a
// column into view. Absolute tree coordinates have (0, 0) at the top of the
// first node and the left of the first column; client coordinates add the
// offsets (both 0 or negative).
#include "components/GridTrees/BaseGridTree.h"

#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace {

// Converts between rows, columns and pixels. New offsets pass through DoSetOffsetXY, which clamps
// them, scrolls the viewport and marks the top anchor as moved. GetNodeAt finds a row by walking
// from a known place: the top anchor, a cache mark or an end of the rows. GetHitTestInfoAt goes
// from a point to a cell part and GetDisplayRect from a cell to a rectangle; both add the same
// check box and image widths. The scrolling methods turn such a rectangle into an offset and need
// current ranges first. Row sums are 64-bit until they become coordinates.
int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// --- Offsets -----------------------------------------------------------------------------------

bool TBaseGridTree::DoSetOffsetXY(QPoint value, unsigned options, const QRect* clipRect)
{
    const bool rtl = UseRightToLeftAlignment();
    // Offsets run from client size minus content size up to 0. A client width of 300 over a
    // content of 500 allows -200 to 0, so -250 becomes -200. Content narrower than the client
    // allows only 0.
    const int x = std::clamp(value.x(), std::min(ClientWidth() - FRangeX, 0), 0);
    const int y = std::clamp(value.y(), std::min(ClientHeight() - FRangeY, 0), 0);
    int deltaX = x - FOffsetX;
    // Right to left, the effective offset shrinks as FOffsetX falls, so the pixels move the other
    // way.
    if (rtl)
        deltaX = -deltaX;
    const int deltaY = y - FOffsetY;
    // This also ends the round trip with the scroll bar updates: they call back with the offset
    // read from the bar, and once that equals the present one nothing more happens.
    if (deltaX == 0 && deltaY == 0)
        return false;
    FOffsetX = x;
    FOffsetY = y;
    // Stays set until GetNodeAt has found the new top row, even if later scrolls are only
    // sideways.
    FTopAnchorMoved = FTopAnchorMoved || deltaY != 0;
    // The distance from the content's left edge to the client's. With a content of 500 and a
    // client of 300, right to left turns offset 0 into 200 and offset -200 into 0.
    FEffectiveOffsetX = rtl ? std::max(FRangeX - ClientWidth() + FOffsetX, 0) : -FOffsetX;
    if (FUpdateCount == 0 && !FDestroying) {
        if ((options & suoScrollClientArea) && !InState(tsToggling)) {
            const int fixed = FHeader ? FHeader->Columns().GetVisibleFixedWidth() : 0;
            if (deltaX != 0 && fixed > 0) {
                // Fixed columns stay; only the area right of them moves sideways.
                viewport()->scroll(deltaX, 0, QRect(fixed, 0, std::max(ClientWidth() - fixed, 0), ClientHeight()));
                // The vertical part moves the whole viewport, fixed columns included, and so needs
                // its own call.
                if (deltaY != 0)
                    viewport()->scroll(0, deltaY);
            } else if (clipRect) {
                viewport()->scroll(deltaX, deltaY, *clipRect);
            } else {
                viewport()->scroll(deltaX, deltaY);
            }
        }
        if (options & suoUpdateNCArea) {
            if (deltaX != 0) {
                if ((options & suoRepaintHeader) && FHeader)
                    FHeader->Invalidate(nullptr);
                if (!InState(tsSizing))
                    UpdateHorizontalScrollBar(options & suoRepaintScrollBars);
            }
            // While the thumb is dragged the bar already leads the content, so it is not written
            // back.
            if (deltaY != 0 && !InState(tsSizing | tsThumbTracking)) {
                UpdateVerticalScrollBar(options & suoRepaintScrollBars);
                // Without columns the content width comes from the rows on screen, and a vertical
                // scroll brings in others.
                if ((!FHeader || FHeader->Columns().Count() == 0) && !InState(tsDrawSelecting))
                    UpdateHorizontalScrollBar(options & suoRepaintScrollBars);
            }
        }
    }
    // Outside the update test: a handler hears of a new offset even when nothing was moved on
    // screen.
    DoScroll(deltaX, deltaY);
    return true;
}

void TBaseGridTree::SetOffsetX(int value)
{
    DoSetOffsetXY(QPoint(value, FOffsetY), DefaultScrollUpdateFlags);
}

void TBaseGridTree::SetOffsetY(int value)
{
    DoSetOffsetXY(QPoint(FOffsetX, value), DefaultScrollUpdateFlags);
}

void TBaseGridTree::DoScroll(int deltaX, int deltaY)
{
    if (OnScroll)
        OnScroll(this, deltaX, deltaY);
}

void TBaseGridTree::scrollContentsBy(int, int)
{
    // Set while the tree itself writes range and value; without it those writes would come back as
    // if the user had scrolled.
    if (FSettingScrollBars)
        return;
    // The user moved a scroll bar: the content follows it.
    const int x = UseRightToLeftAlignment() ? ClientWidth() - FRangeX + horizontalScrollBar()->value()
                                            : -horizontalScrollBar()->value();
    DoSetOffsetXY(QPoint(x, -verticalScrollBar()->value()), DefaultScrollUpdateFlags & ~suoRepaintScrollBars);
}

void TBaseGridTree::SetBottomSpace(int value)
{
    value = std::max(value, 0);
    if (value == FBottomSpace)
        return;
    FBottomSpace = value;
    UpdateVerticalScrollBar(true);
}

// --- Scroll bars ---------------------------------------------------------------------------------

void TBaseGridTree::UpdateScrollBars(bool doRepaint)
{
    // Scroll bars belong to a window on screen; an unshown tree has none
    // (and measuring its rows would initialise nodes nobody looks at).
    if (FDestroying || !testAttribute(Qt::WA_WState_Created))
        return;
    UpdateVerticalScrollBar(doRepaint);
    UpdateHorizontalScrollBar(doRepaint);
}

void TBaseGridTree::UpdateVerticalScrollBar(bool)
{
    if (FRoot->TotalHeight < FDefaultNodeHeight)
        FRoot->TotalHeight = FDefaultNodeHeight;
    // The hidden root's own height is part of its total but not of the content. A total of 1018
    // with a root of 18 and a bottom space of 40 gives 1040.
    FRangeY = ClampToInt(int64_t(FRoot->TotalHeight) - FRoot->NodeHeight + FBottomSpace);
    // The range above is kept current even during an update; only the bar has to wait.
    if (InState(tsUpdating) || FDestroying)
        return;
    QScrollBar* bar = verticalScrollBar();
    FSettingScrollBars = true;
    const int page = std::max(ClientHeight(), 0);
    // The last position shows the end of the content at the bottom edge: 1040 with a page of 400
    // gives 640, which matches the lowest offset of -640.
    bar->setRange(0, std::max(FRangeY - page, 0));
    bar->setPageStep(std::max(page, 1));
    bar->setSingleStep(FDefaultNodeHeight);
    bar->setValue(-FOffsetY);
    FSettingScrollBars = false;
    // Re-applied so that a shorter content never leaves the rows scrolled away.
    DoSetOffsetXY(QPoint(FOffsetX, -bar->value()), DefaultScrollUpdateFlags & ~suoRepaintScrollBars);
}

void TBaseGridTree::UpdateHorizontalScrollBar(bool)
{
    if (FHeader && FHeader->Columns().Count() > 0)
        FRangeX = FHeader->Columns().TotalWidth();
    else
        FRangeX = GetMaxRightExtend();
    if (InState(tsUpdating) || FDestroying)
        return;
    const bool rtl = UseRightToLeftAlignment();
    FEffectiveOffsetX = rtl ? std::max(FRangeX - ClientWidth() + FOffsetX, 0) : -FOffsetX;
    QScrollBar* bar = horizontalScrollBar();
    FSettingScrollBars = true;
    const int page = std::max(ClientWidth(), 0);
    bar->setRange(0, std::max(FRangeX - page, 0));
    bar->setPageStep(std::max(page, 1));
    bar->setValue(FEffectiveOffsetX);
    FSettingScrollBars = false;
    // Read back because the bar limits the value to its new range; after the content has shrunk it
    // can be lower than what was set.
    const int effective = bar->value();
    DoSetOffsetXY(QPoint(rtl ? -FRangeX + ClientWidth() + effective : -effective, FOffsetY),
                  DefaultScrollUpdateFlags & ~suoRepaintScrollBars);
}

// --- Properties ---------------------------------------------------------------------------------

void TBaseGridTree::SetIndent(int value)
{
    if (value == FIndent)
        return;
    FIndent = value;
    // Without columns the indent is part of the measured content width, so the scroll bars follow
    // it.
    if (!FLoading && FUpdateCount == 0) {
        UpdateScrollBars(true);
        Invalidate();
    }
}

void TBaseGridTree::SetMargin(int value)
{
    if (value == FMargin)
        return;
    FMargin = value;
    if (!FLoading)
        Invalidate();
}

void TBaseGridTree::SetTextMargin(int value)
{
    if (value == FTextMargin)
        return;
    FTextMargin = value;
    if (!FLoading)
        Invalidate();
}

void TBaseGridTree::SetImages(const TImageList* images)
{
    if (images == FImages)
        return;
    FImages = images;
    WatchImageList(ilImages, images);
    if (!FDestroying)
        Invalidate();
}

void TBaseGridTree::SetStateImages(const TImageList* images)
{
    if (images == FStateImages)
        return;
    FStateImages = images;
    WatchImageList(ilStateImages, images);
    if (!FDestroying && !FLoading)
        Invalidate();
}

bool TBaseGridTree::HasImage(PGridNode node, TVTImageKind kind, TColumnIndex column)
{
    bool ghosted = false;
    // An index of -1 means no image; the ghosted flag is needed for the call but not used here.
    return DoGetImageIndex(node, kind, column, ghosted) > -1;
}

namespace {

// The height of the rows shown, the hidden root's own left out.
int64_t ShownHeight(const TBaseGridTree& tree)
{
    return int64_t(tree.RootNode()->TotalHeight) - tree.RootNode()->NodeHeight;
}

// With stored heights, rows in their plain order and no filtered rows shown,
// the shown rows end at the height the root keeps of them, and walking up
// from the last one meets the same rows as walking down.
bool WalksFromTheEnd(bool variable, bool childrenAbove, bool showHidden)
{
    return !variable && !childrenAbove && !showHidden;
}

// Finds the row at `position` in the lower half of the rows from the last
// one up (none, with `top` at the end of the rows, for a position past them:
// a client area scrolled to the end, or of no height). False when the
// position lies in the upper half.
bool FromTheEnd(TBaseGridTree& tree, bool variable, bool childrenAbove, bool showHidden, int64_t position,
                PGridNode& node, int64_t& top)
{
    const int64_t shown = ShownHeight(tree);
    // With 1000 pixels of rows, position 499 is left to the walk from the top and 500 is handled
    // here.
    if (!WalksFromTheEnd(variable, childrenAbove, showHidden) || position < shown / 2)
        return false;
    int64_t bottom = shown;
    node = nullptr;
    top = shown;
    // True with no node is a settled answer: the position is past the rows, and the caller need
    // not walk them.
    if (position >= shown)
        return true;
    for (PGridNode run = tree.GetLastVisibleNoInit(nullptr, true); run;
         run = tree.GetPreviousVisibleNoInit(run, true)) {
        bottom -= run->NodeHeight;
        // The first top at or above the position belongs to the row that holds it. With rows of 20
        // in 1000 pixels, position 905 passes 980, 960, 940 and 920 and stops at 900.
        if (bottom <= position) {
            node = run;
            top = bottom;
            return true;
        }
    }
    // The rows ran out before the position was reached; the caller then walks down from the first
    // row.
    return false;
}

} // namespace

// --- Node at a position --------------------------------------------------------------------------

PGridNode TBaseGridTree::GetNodeAt(int, int y, bool relative, int& nodeTop)
{
    int64_t position = std::max(y, 0);
    // The offset is 0 or negative, so this adds the part scrolled away: y 10 at offset -200 is
    // position 210.
    if (relative)
        position -= FOffsetY;
    // The anchor is renewed for the top of the client area, not for the position asked, so later
    // lookups on screen start close to their goal.
    if (FTopAnchorMoved || !TopAnchorUsable()) {
        // First lookup since a scroll or a change: find the top row once.
        int64_t top = 0;
        PGridNode node = WalkToPosition(-int64_t(FOffsetY), top);
        // The totals are stored with the row as a stamp; TopAnchorUsable compares them to tell
        // whether the stored top still holds.
        FTopAnchor = {node,
                      top,
                      FRoot->TotalCount,
                      FRoot->TotalHeight,
                      FVisibleCount,
                      (FOptions->PaintOptions() & toChildrenAbove) != 0};
        FTopAnchorMoved = false;
    }
    int64_t run = 0;
    PGridNode node = WalkToPosition(position, run);
    // Without a node, nodeTop keeps whatever the caller had in it.
    if (node)
        nodeTop = ClampToInt(relative ? run + FOffsetY : run);
    return node;
}

void TBaseGridTree::KeepTopAnchorAfterDelete(const TTopAnchor& anchor, bool above, uint32_t removedHeight)
{
    // Takes over an anchor from before a deletion and stamps it with the new totals, so that
    // TopAnchorUsable accepts it. The caller must make sure that its node still exists.
    FTopAnchor = anchor;
    if (above) {
        // Rows moved up under the unchanged offset: the next lookup finds
        // the new top row by a short walk from this one.
        FTopAnchor.Top -= removedHeight;
        FTopAnchorMoved = true;
    }
    FTopAnchor.TotalCount = FRoot->TotalCount;
    FTopAnchor.TotalHeight = FRoot->TotalHeight;
    FTopAnchor.VisibleCount = FVisibleCount;
}

bool TBaseGridTree::TopAnchorUsable() const
{
    // A single insertion or deletion changes TotalCount, which is enough to reject the stored row.
    // The order of children counts too, as it moves rows without changing any total.
    return FTopAnchor.Node && FTopAnchor.TotalCount == FRoot->TotalCount &&
           FTopAnchor.TotalHeight == FRoot->TotalHeight && FTopAnchor.VisibleCount == FVisibleCount &&
           FTopAnchor.ChildrenAbove == ((FOptions->PaintOptions() & toChildrenAbove) != 0);
}

PGridNode TBaseGridTree::WalkToPosition(int64_t position, int64_t& top)
{
    PGridNode node = nullptr;
    int64_t run = 0;
    // The walk below only goes down, so a start beneath the position would be useless.
    if (TopAnchorUsable() && FTopAnchor.Top <= position) {
        node = FTopAnchor.Node;
        run = FTopAnchor.Top;
    }
    // Below the client area a cache mark may lie closer than the top row.
    if (InState(tsUseCache) && (!node || position - run >= ClientHeight())) {
        uint32_t markTop = 0;
        PGridNode mark =
            FindInPositionCache(static_cast<uint32_t>(std::clamp<int64_t>(position, 0, UINT32_MAX)), markTop);
        // Of two starts above the position, the lower one leaves the shorter walk.
        if (mark && (!node || markTop >= run)) {
            node = mark;
            run = markTop;
        }
    }
    const bool variable = FOptions->MiscOptions() & toVariableNodeHeight;
    const bool childrenAbove = FOptions->PaintOptions() & toChildrenAbove;
    const bool showHidden = FOptions->PaintOptions() & toShowHiddenNodes;
    if (!node) {
        // Nothing to start from nearer than an end of the rows: the lower
        // half is walked from the last row up (a row just added at the end,
        // a list scrolled to its end), so that it costs the rows below, and
        // a place past the rows costs nothing.
        if (FromTheEnd(*this, variable, childrenAbove, showHidden, position, node, top))
            return node;
        node = GetFirstVisibleNoInit(nullptr, true);
        run = 0;
    }
    while (node) {
        const int64_t height = variable ? NodeHeight(node) : node->NodeHeight;
        // A row owns its top but not its bottom: one at 40 with height 20 holds 40 to 59, and
        // position 60 goes on to the next row.
        if (run + height > position)
            break;
        run += height;
        // The usual step of a flat list: the next sibling of a shown node is
        // shown when it is visible and not filtered out itself (what
        // IsEffectivelyVisible tells, read here with one load per node).
        // Anything else takes the full walk.
        PGridNode sibling = node->NextSibling;
        // An expanded node with children is followed by its first child, not its sibling, and with
        // children above their parent the sibling's children may come first.
        if (!childrenAbove && sibling && !(node->Has(vsExpanded) && node->FirstChild)) {
            const uint16_t states = sibling->CurrentStates();
            if ((states & vsVisible) && (showHidden || !(states & vsFiltered))) {
                node = sibling;
                continue;
            }
        }
        node = GetNextVisibleNoInit(node, true);
    }
    // When the rows run out, this is their end and the node is null.
    top = run;
    return node;
}

void TBaseGridTree::GetHitTestInfoAt(int x, int y, bool relative, THitInfo& hitInfo)
{
    hitInfo.HitNode = nullptr;
    hitInfo.HitPositions = 0;
    hitInfo.HitColumn = NoColumn;
    // Tested in the coordinates passed in, before any offset is added. A point outside gets its
    // direction flags and no node.
    if (x < 0)
        hitInfo.HitPositions |= hiToLeft;
    else if (x > std::max(ClientWidth(), FRangeX))
        hitInfo.HitPositions |= hiToRight;
    if (y < 0)
        hitInfo.HitPositions |= hiAbove;
    else if (y > std::max(ClientHeight(), FRangeY))
        hitInfo.HitPositions |= hiBelow;
    const bool hasColumns = FHeader && FHeader->Columns().Count() > 0;
    if (relative) {
        // Fixed columns do not scroll sideways, so a point over them already has its column
        // coordinate.
        if (!hasColumns || x > FHeader->Columns().GetVisibleFixedWidth())
            x += FEffectiveOffsetX;
        y -= FOffsetY;
    }
    if (hitInfo.HitPositions != 0)
        return;
    int nodeTop = 0;
    hitInfo.HitNode = GetNodeAt(x, y, false, nodeTop);
    if (!hitInfo.HitNode) {
        hitInfo.HitPositions |= hiNowhere;
        return;
    }
    // The node's check type, images and text are asked for below, so it has to be initialised by
    // now.
    if (!hitInfo.HitNode->Has(vsInitialized))
        InitNode(hitInfo.HitNode);
    int left = 0;
    int right = std::max(ClientWidth(), FRangeX);
    if (hasColumns) {
        TGridTreeColumns& columns = FHeader->Columns();
        hitInfo.HitColumn = columns.GetColumnAndBounds(QPoint(x, std::max(y, 0)), left, right, false);
        if ((FOptions->AutoOptions() & toAutoSpanColumns) && hitInfo.HitColumn >= 0) {
            // An empty cell belongs to the text that spills into it from the left.
            while (DoGetCellIsEmpty(hitInfo.HitNode, hitInfo.HitColumn)) {
                const TColumnIndex previous = columns.GetPreviousVisibleColumn(hitInfo.HitColumn);
                if (previous < 0)
                    break;
                hitInfo.HitColumn = previous;
                // The cell grows to the left by the column it now starts in: a left edge of 100
                // and a previous column of 100 give 0.
                left -= columns.Items(previous).Width();
            }
            // The text may also run over the empty cells after it, up to the first one with
            // content.
            for (TColumnIndex next = columns.GetNextVisibleColumn(hitInfo.HitColumn);
                 next >= 0 && DoGetCellIsEmpty(hitInfo.HitNode, next); next = columns.GetNextVisibleColumn(next))
                right += columns.Items(next).Width();
        }
        // From here on x and right count from the cell's left edge: x 150 in a cell from 100 to
        // 180 becomes 50 with right at 80.
        x -= left;
        right -= left;
    }
    if (hitInfo.HitColumn == InvalidColumn) {
        hitInfo.HitPositions |= hiNowhere;
        return;
    }
    // This drops nothing, since an earlier flag would have returned above; the parts of the cell
    // are added to it below.
    hitInfo.HitPositions = hiOnItem;
    if (FOptions->MiscOptions() & toNodeHeightResize) {
        const int bottom = nodeTop + NodeHeight(hitInfo.HitNode);
        // In a row from 40 to 60, y 40 and 41 are the upper splitter and 57 to 59 the lower one.
        // In a very low row the upper one wins.
        if (y <= nodeTop + 1)
            hitInfo.HitPositions |= hiUpperSplitter;
        else if (y >= bottom - 3)
            hitInfo.HitPositions |= hiLowerSplitter;
    }
    TAlignment alignment = taLeftJustify;
    bool rightToLeft = UseRightToLeftAlignment();
    if (hasColumns && hitInfo.HitColumn >= 0) {
        const TGridTreeColumn& column = FHeader->Columns().Items(hitInfo.HitColumn);
        alignment = column.Alignment();
        // The column's own direction replaces that of the tree.
        rightToLeft = column.BiDiMode() != bdLeftToRight;
    }
    if (rightToLeft)
        DetermineHitPositionRTL(hitInfo, x, right, alignment);
    else
        DetermineHitPositionLTR(hitInfo, x, right, alignment);
}

void TBaseGridTree::DetermineHitPositionLTR(THitInfo& hitInfo, int offset, int right, TAlignment alignment)
{
    PGridNode node = hitInfo.HitNode;
    const bool mainColumn = hitInfo.HitColumn == MainColumn() || hitInfo.HitColumn == NoColumn;
    int indent = 0;
    // Works through the cell from left to right: indent, check box, state image, normal image,
    // text. Position is the right edge of the part just added, and the first part that reaches
    // past the offset is the hit. Only the main column has an indent.
    if (mainColumn) {
        if (FOptions->PaintOptions() & toFixedIndent)
            indent = FIndent;
        else
            indent = int(GetNodeLevel(node)) * FIndent + ((FOptions->PaintOptions() & toShowRoot) ? FIndent : 0);
    }
    if (offset < indent) {
        // The button takes the last indent step only. With an indent of 54 and a step of 18 that
        // is 36 to 53; a button 9 wide makes 45 to 53 the exact part.
        if ((FOptions->PaintOptions() & toShowButtons) && node->Has(vsHasChildren) && offset >= indent - FIndent) {
            hitInfo.HitPositions |= hiOnItemButton;
            if (offset >= indent - FPlusBMWidth)
                hitInfo.HitPositions |= hiOnItemButtonExact;
        }
        if (!(hitInfo.HitPositions & hiOnItemButton))
            hitInfo.HitPositions |= hiOnItemIndent;
        return;
    }
    // In report mode the other columns are not divided further and keep what was set before.
    if (!mainColumn && (FOptions->MiscOptions() & toReportMode))
        return;
    int position = indent + FMargin;
    if (mainColumn && (FOptions->MiscOptions() & toCheckSupport) && CheckImageWidth() > 0 &&
        node->CheckType != ctNone) {
        position += CheckImageWidth() + 2;
        if (offset < position) {
            // Assigned, not added: a splitter flag from the caller is dropped over the check box,
            // while the images keep it.
            hitInfo.HitPositions = hiOnItem | hiOnItemCheckbox;
            return;
        }
    }
    if (FStateImages && HasImage(node, ikState, hitInfo.HitColumn)) {
        position += FStateImages->Width() + 2;
        if (offset < position) {
            hitInfo.HitPositions |= hiOnStateIcon;
            return;
        }
    }
    if (FImages && HasImage(node, ikNormal, hitInfo.HitColumn)) {
        position += FImages->Width() + 2;
        if (offset < position) {
            hitInfo.HitPositions |= hiOnNormalIcon;
            return;
        }
    }
    const int textWidth = DoGetNodeWidth(node, hitInfo.HitColumn, nullptr);
    // Text that fills the rest of the cell leaves no free space beside it, so whatever remains is
    // the label.
    if (textWidth < right - position) {
        switch (alignment) {
        case taLeftJustify:
            if (offset >= position + textWidth) {
                hitInfo.HitPositions |= hiOnItemRight;
                return;
            }
            break;
        case taCenter: {
            // From position 60 to right 200, a text 40 wide starts at 110 and covers 110 to 149.
            const int start = (position + right - textWidth) / 2;
            if (offset < start) {
                hitInfo.HitPositions |= hiOnItemLeft;
                return;
            }
            if (offset >= start + textWidth) {
                hitInfo.HitPositions |= hiOnItemRight;
                return;
            }
            break;
        }
        case taRightJustify:
            if (offset < right - textWidth) {
                hitInfo.HitPositions |= hiOnItemLeft;
                return;
            }
            break;
        }
    }
    hitInfo.HitPositions |= hiOnItemLabel;
}

void TBaseGridTree::DetermineHitPositionRTL(THitInfo& hitInfo, int offset, int right, TAlignment alignment)
{
    // The mirror image: measure from the cell's right edge.
    TAlignment mirrored = alignment;
    if (alignment == taLeftJustify)
        mirrored = taRightJustify;
    else if (alignment == taRightJustify)
        mirrored = taLeftJustify;
    // Remembered so that only the flags added by the mirrored call are swapped below.
    const THitPositions before = hitInfo.HitPositions;
    // In a cell 200 wide, offset 190 is measured as 10. Alignment is swapped with it, since
    // left-aligned text lies at the far end when counted from the right.
    DetermineHitPositionLTR(hitInfo, right - offset, right, mirrored);
    // Left and right of the text swap back in the mirrored picture.
    const THitPositions added = hitInfo.HitPositions & ~before;
    if (added & (hiOnItemLeft | hiOnItemRight)) {
        hitInfo.HitPositions &= ~(hiOnItemLeft | hiOnItemRight);
        if (added & hiOnItemLeft)
            hitInfo.HitPositions |= hiOnItemRight;
        if (added & hiOnItemRight)
            hitInfo.HitPositions |= hiOnItemLeft;
    }
}

// --- Display rectangles --------------------------------------------------------------------------

QRect TBaseGridTree::CellRectAtTop(PGridNode node, TColumnIndex column, int64_t top)
{
    // Top is absolute, and the offset brings it to the client. A row of 20 at top 40 with offset
    // -30 covers y 10 to 29, as the lower QRect corner is inclusive.
    const int height = NodeHeight(node);
    int left = 0;
    int right = std::max(ClientWidth(), FRangeX);
    if (FHeader && FHeader->Columns().Count() > 0 && column >= 0 && FHeader->Columns().IsValidColumn(column)) {
        FHeader->Columns().GetColumnBounds(column, left, right);
        return QRect(QPoint(left, ClampToInt(top + FOffsetY)),
                     QPoint(right - 2, ClampToInt(top + FOffsetY + height - 1)));
    }
    return QRect(QPoint(-FEffectiveOffsetX, ClampToInt(top + FOffsetY)),
                 QPoint(right - 1 - FEffectiveOffsetX, ClampToInt(top + FOffsetY + height - 1)));
}

QRect TBaseGridTree::GetDisplayRect(PGridNode node, TColumnIndex column, bool textOnly, bool unclipped,
                                    bool applyCellContentMargin)
{
    GridTreeAssert(node != nullptr, "Node must not be nil.");
    GridTreeAssert(node != FRoot, "Node must not be the hidden root node.");
    const bool hasColumns = FHeader && FHeader->Columns().Count() > 0;
    const bool mainColumn = column == MainColumn() || !hasColumns;
    // Done before the visibility tests, because initialising may change the states they read.
    if (!node->Has(vsInitialized))
        InitNode(node);
    if (!IsEffectivelyVisible(node))
        return QRect();
    int indentOffset = 0;
    // One walk does two jobs: it makes sure that every parent below the root is shown and open,
    // and it counts one indent for each of them.
    for (PGridNode run = node->Parent; run != FRoot; run = run->Parent) {
        if (!run->Has(vsVisible) || !run->Has(vsExpanded))
            return QRect();
        if (mainColumn)
            indentOffset += FIndent;
    }
    // The loop stops before the root, so for a top-level node this tests the root itself.
    if (!node->Parent->Has(vsExpanded))
        return QRect();

    // Top: the heights of every shown node before this one.
    int64_t top = 0;
    PGridNode start = nullptr;
    uint32_t cacheTop = 0;
    if (InState(tsUseCache))
        start = FindInPositionCache(node, cacheTop);
    if (start) {
        top = cacheTop;
        // Only the rows between the mark and the node are added up.
        for (PGridNode run = start; run && run != node; run = GetNextVisibleNoInit(run, true))
            top += NodeHeight(run);
    } else if (WalksFromTheEnd(FOptions->MiscOptions() & toVariableNodeHeight,
                               FOptions->PaintOptions() & toChildrenAbove,
                               FOptions->PaintOptions() & toShowHiddenNodes)) {
        // Up and down at once: whichever end is met first tells the top, so
        // a row near the end (one just added) costs the rows below it.
        int64_t above = 0;
        int64_t below = 0;
        PGridNode up = GetPreviousVisibleNoInit(node, true);
        PGridNode down = GetNextVisibleNoInit(node, true);
        while (up && down) {
            above += up->NodeHeight;
            below += down->NodeHeight;
            up = GetPreviousVisibleNoInit(up, true);
            down = GetNextVisibleNoInit(down, true);
        }
        // If rows remain above, the end was met first. With 1000 rows of 20 and 9 of them below
        // the node, the top is 20000 - 180 - 20 = 19800. Otherwise the sum above is complete.
        top = up ? ShownHeight(*this) - below - node->NodeHeight : above;
    } else {
        for (PGridNode run = GetPreviousVisibleNoInit(node, true); run; run = GetPreviousVisibleNoInit(run, true))
            top += NodeHeight(run);
    }
    QRect r = CellRectAtTop(node, column, top);
    if (!textOnly)
        return r;

    TAlignment alignment = taLeftJustify;
    bool rightToLeft = UseRightToLeftAlignment();
    if (hasColumns && column >= 0 && FHeader->Columns().IsValidColumn(column)) {
        alignment = FHeader->Columns().Items(column).Alignment();
        rightToLeft = FHeader->Columns().Items(column).BiDiMode() != bdLeftToRight;
    }
    // The indent is already 0 outside the main column, so only the margin and the images move the
    // text there.
    int offset = FMargin + indentOffset;
    if (mainColumn) {
        if (FOptions->PaintOptions() & toShowRoot)
            offset += FIndent;
        if ((FOptions->MiscOptions() & toCheckSupport) && CheckImageWidth() > 0 && node->CheckType != ctNone)
            offset += CheckImageWidth() + 2;
    }
    if (FStateImages && HasImage(node, ikState, column))
        offset += FStateImages->Width() + 2;
    if (FImages && HasImage(node, ikNormal, column))
        offset += FImages->Width() + 2;
    if (rightToLeft) {
        // Indent and images lie at the right edge here, so their width comes off that side and the
        // alignment is mirrored.
        r.setRight(r.right() - offset);
        if (alignment == taLeftJustify)
            alignment = taRightJustify;
        else if (alignment == taRightJustify)
            alignment = taLeftJustify;
    } else {
        r.setLeft(r.left() + offset);
    }
    const int textWidth = DoGetNodeWidth(node, column, nullptr);
    if (applyCellContentMargin) {
        const QPoint topLeft = DoGetCellContentMargin(node, column, ccmtTopLeftOnly);
        const QPoint bottomRight = DoGetCellContentMargin(node, column, ccmtBottomRightOnly);
        r.adjust(topLeft.x(), topLeft.y(), -bottomRight.x(), -bottomRight.y());
    }
    // Widths below are in the classic right-exclusive sense.
    int l = r.left(), rr = r.right() + 1;
    // Unclipped, the rectangle takes its width from the text even if the cell is narrower. Text
    // too wide is held at the side where reading starts, so its beginning stays in place.
    if (unclipped) {
        if (rr - l < textWidth - 1)
            alignment = rightToLeft ? taRightJustify : taLeftJustify;
        switch (alignment) {
        case taRightJustify:
            l = rr - textWidth;
            break;
        case taCenter:
            // Between 100 and 200 a text of 60 starts at 120 and ends before 180, which gives a
            // rectangle from 120 to 179.
            l = (l + rr - textWidth) / 2;
            rr = l + textWidth;
            break;
        default:
            rr = l + textWidth - 1;
            break;
        }
    } else if (rr - l > textWidth) {
        switch (alignment) {
        case taRightJustify:
            l = rr - textWidth;
            break;
        case taCenter:
            l = (l + rr - textWidth) / 2;
            rr = l + textWidth;
            break;
        default:
            rr = l + textWidth;
            break;
        }
    }
    return QRect(QPoint(l, r.top()), QPoint(rr - 1, r.bottom()));
}

// --- Scrolling into view ---------------------------------------------------------------------------

bool TBaseGridTree::ScrollIntoView(PGridNode node, bool center, bool horizontally)
{
    if (!node || node == FRoot || FDestroying)
        return false;
    // A hidden node, or one under a hidden parent, cannot be shown: nothing
    // is expanded or scrolled for it.
    if (!IsEffectivelyVisible(node))
        return false;
    for (PGridNode run = node->Parent; run != FRoot; run = run->Parent) {
        if (!run->Has(vsVisible))
            return false;
    }
    // A loop of its own after the visibility check: expanding along the way would open lower
    // parents before an invisible one further up is found.
    for (PGridNode run = node->Parent; run != FRoot; run = run->Parent) {
        if (!run->Has(vsExpanded))
            ToggleNode(run);
    }
    const bool hasColumns = FHeader && FHeader->Columns().Count() > 0;
    const TColumnIndex column =
        hasColumns && FHeader->Columns().IsValidColumn(FFocusedColumn) ? FFocusedColumn : NoColumn;
    // Expanding has changed the content height. With the old range, DoSetOffsetXY could clamp the
    // new offset too early.
    UpdateScrollBars(false);
    const QRect r = GetDisplayRect(node, column, !(FOptions->MiscOptions() & toGridExtensions));
    bool result = false;
    if (r == QRect())
        return false; // not shown
    const int clientHeight = ClientHeight();
    if (r.top() >= 0) {
        if (r.bottom() + 1 > clientHeight || center) {
            // Brings the lower edge to the bottom of the client area: offset -100, edge 450 and
            // height 400 give -150. When centring, the edge goes to half the height instead, which
            // gives -350.
            SetOffsetY(FOffsetY - (r.bottom() + 1) + (center ? clientHeight / 2 : clientHeight));
            result = true;
        }
    } else {
        // A row that starts above the client area comes down to its top: offset -100 and top -30
        // give -70.
        SetOffsetY(FOffsetY - r.top() + (center ? clientHeight / 2 : 0));
        result = true;
    }
    if (horizontally && ScrollIntoView(FFocusedColumn, center))
        result = true;
    return result;
}

bool TBaseGridTree::ScrollIntoView(TColumnIndex column, bool center)
{
    if (!FHeader || FHeader->Columns().Count() == 0 || !FHeader->Columns().IsValidColumn(column))
        return false;
    const TGridTreeColumn& item = FHeader->Columns().Items(column);
    const int columnLeft = item.Left();
    const int columnRight = columnLeft + item.Width();
    const int fixed = FHeader->Columns().GetVisibleFixedWidth();
    const int effective = FEffectiveOffsetX;
    int newOffset = effective;
    if (!center) {
        // A right edge at 500 with offset 100 lies at 400; in a client 300 wide the offset becomes
        // 200. Otherwise a left edge hidden under the fixed columns is moved out to their right.
        if (columnRight - effective > ClientWidth())
            newOffset = columnRight - ClientWidth();
        else if (columnLeft - effective < fixed)
            newOffset = columnLeft - fixed;
    } else {
        // Centres the column in the area right of the fixed columns. Left 400, width 100, fixed 60
        // and client 300 give 270, which puts the column's middle at 180, halfway between 60 and
        // 300.
        newOffset = columnLeft - fixed / 2 - ClientWidth() / 2 + (columnRight - columnLeft) / 2;
    }
    if (newOffset != effective) {
        // Turns the effective offset back into FOffsetX, the reverse of the formula in
        // DoSetOffsetXY.
        if (UseRightToLeftAlignment())
            SetOffsetX(-FRangeX + ClientWidth() + newOffset);
        else
            SetOffsetX(-newOffset);
    }
    // True also for a column that was already in view and did not move.
    return true;
}

PGridNode TBaseGridTree::TopNode()
{
    int top = 0;
    return GetNodeAt(0, 0, true, top);
}

PGridNode TBaseGridTree::BottomNode()
{
    int top = 0;
    // Asks for the last pixel row of the client area; null when the content ends above it.
    return GetNodeAt(0, ClientHeight() - 1, true, top);
}

void TBaseGridTree::SetTopNode(PGridNode node)
{
    if (!node || node == FRoot)
        return;
    for (PGridNode run = node->Parent; run != FRoot; run = run->Parent) {
        if (!run->Has(vsExpanded))
            ToggleNode(run);
    }
    // The parents may just have been expanded, and the offset below is clamped against the range
    // set here.
    UpdateScrollBars(false);
    const QRect r = GetDisplayRect(node, MainColumn(), true);
    // Offset -100 with the row at 60 gives -160. Clamping may stop it earlier, so a row near the
    // end need not reach the top edge.
    SetOffsetY(FOffsetY - r.top());
}

void TBaseGridTree::SetBottomNode(PGridNode node)
{
    if (!node || node == FRoot)
        return;
    for (PGridNode run = node->Parent; run != FRoot; run = run->Parent) {
        if (!run->Has(vsExpanded))
            ToggleNode(run);
    }
    UpdateScrollBars(false);
    const QRect r = GetDisplayRect(node, MainColumn(), true);
    // Offset -100, a height of 400 and a lower edge at 350 give -50, which moves the row down by
    // 50 to the bottom edge.
    SetOffsetY(FOffsetY + ClientHeight() - (r.bottom() + 1));
}

int TBaseGridTree::GetMaxRightExtend()
{
    int result = 0;
    int top = 0;
    // Only the rows in the client area are measured, so the width found can change with each
    // vertical scroll. The first row may start above the client area, with top below 0.
    PGridNode node = GetNodeAt(0, 0, true, top);
    const int bottom = ClientHeight();
    while (node && top < bottom) {
        if (!node->Has(vsInitialized))
            InitNode(node);
        int width = int(GetNodeLevel(node)) * FIndent;
        if (FStateImages && HasImage(node, ikState, NoColumn))
            width += FStateImages->Width() + 2;
        if (FImages && HasImage(node, ikNormal, NoColumn))
            width += FImages->Width() + 2;
        // Room for a check box is added for every row, whether or not the node has one.
        if ((FOptions->MiscOptions() & toCheckSupport) && CheckImageWidth() > 0)
            width += CheckImageWidth() + 2;
        width += DoGetNodeWidth(node, NoColumn, nullptr) + FMargin;
        result = std::max(result, width);
        top += NodeHeight(node);
        node = GetNextVisible(node, true);
    }
    return result;
}
