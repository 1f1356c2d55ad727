// The string tree: texts asked for by events, their measuring and caching,
// painting (normal and static texts, shortened with an ellipsis when a column
// is too narrow) and the text side of in-place editing.
#include "components/GridTrees/GridStringTree.h"

#include "components/GridTrees/GridStringEditLink.h"
#include "components/GridTrees/GridTreePaintSupport.h"
#include "components/GridTrees/GridTreeServices.h"
#include "platform/Canvas.h"

#include <QEvent>

#include <cstring>

using namespace gridpaint;

namespace {

// A canvas over a one-pixel image, for measuring in the tree font.
struct TMeasureCanvas
{
    // Image has to stay declared ahead of Canvas: members are constructed in declaration order and
    // Canvas takes the image's address, and in reverse order the canvas is destroyed before the
    // image it draws on.
    QImage Image{1, 1, QImage::Format_RGB32};
    TCanvas Canvas{&Image};
};

} // namespace

// A factory passed in takes precedence over the default one. Whatever it makes must derive from
// TCustomStringTreeOptions, because StringTreeOptions() casts to that type without a check.
TCustomGridStringTree::TCustomGridStringTree(QWidget* parent, const TOptionsFactory& optionsFactory)
    : TBaseGridTree(parent, optionsFactory ? optionsFactory
                                           : [](TBaseGridTree* tree) -> std::unique_ptr<TCustomGridTreeOptions> {
                                                 return std::make_unique<TCustomStringTreeOptions>(tree);
                                             })
{
    // The main column's text width is cached per node, 0 = not measured.
    FInternalDataOffset = AllocateInternalDataArea(sizeof(uint32_t));
    // Later calls come only with a font change, so the first measurement has to be made here;
    // without it the text height and ellipsis width would stay 0.
    RefreshFontMetrics();
}

TCustomGridStringTree::~TCustomGridStringTree()
{
    // Clipboard data of this tree keeps its texts, rendered while they can be.
    FlushClipboard();
    // The editor commits through this class's text setter: the edit ends
    // while the string tree is still whole.
    StopEditing();
}

// Gives a reference into the node's own data block, so callers read and write the cache through
// it. The node must not be null, and callers leave out the root as well.
uint32_t& TCustomGridStringTree::CachedWidth(PGridNode node)
{
    return *reinterpret_cast<uint32_t*>(node->Data() + FInternalDataOffset);
}

QString TCustomGridStringTree::Text(PGridNode node, TColumnIndex column)
{
    GridTreeAssert(node != nullptr, "Node must not be nil.");
    // A node is initialised on first demand, so OnGetText sees it ready. The root is exempt and
    // goes straight to the handler.
    if (node != FRoot && !node->Has(vsInitialized))
        InitNode(node);
    // The handler receives the default text and may leave it alone; a cell nobody answers for
    // therefore shows "Node" unless SetDefaultText changed it.
    QString text = FDefaultText;
    DoGetText(node, column, ttNormal, text);
    return text;
}

// The tree keeps no copy of the value: OnNewText has to store it, or the next Text() call brings
// the old text back. InvalidateNode then also drops the measured height, which DoNewText leaves
// alone.
void TCustomGridStringTree::SetText(PGridNode node, TColumnIndex column, const QString& value)
{
    DoNewText(node, column, value);
    InvalidateNode(node);
}

// Without a handler the text stays as the caller prepared it: the default text for a normal text,
// an empty string for a static one.
void TCustomGridStringTree::DoGetText(PGridNode node, TColumnIndex column, TVSTTextType textType, QString& text)
{
    if (OnGetText)
        OnGetText(this, node, column, textType, text);
}

void TCustomGridStringTree::DoNewText(PGridNode node, TColumnIndex column, const QString& text)
{
    if (OnNewText)
        OnNewText(this, node, column, text);
    // Only the main column has a cached width. It is cleared after the handler has run, so a width
    // measured inside the handler from the old text does not survive.
    if (node && node != FRoot && column == MainColumn())
        CachedWidth(node) = 0; // the width may have changed
    // During a batch of updates the scroll range is left alone, which spares a recalculation for
    // each changed text.
    if (FUpdateCount == 0)
        UpdateHorizontalScrollBar(true);
}

void TCustomGridStringTree::DoPaintText(PGridNode node, TCanvas& canvas, TColumnIndex column, TVSTTextType textType)
{
    if (OnPaintText)
        OnPaintText(this, canvas, node, column, textType);
}

int TCustomGridStringTree::DoTextMeasuring(TCanvas& canvas, PGridNode node, TColumnIndex column, const QString& text)
{
    int extent = canvas.TextWidth(text);
    if (node->Has(vsMultiline)) {
        unsigned flags = DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;
        if (UseRightToLeftAlignment())
            flags |= DT_RTLREADING;
        // The text is laid out in a box as wide as its unwrapped extent, at least one pixel, and
        // practically unlimited in height. DT_CALCRECT draws nothing and only fits the box to the
        // text.
        QRect r(0, 0, std::max(extent, 1), std::numeric_limits<int>::max() / 2);
        canvas.DrawText(text, r, flags);
        extent = r.width();
    }
    // The handler has the last word: it gets the measured extent by reference and may replace it.
    if (OnMeasureTextWidth)
        OnMeasureTextWidth(this, canvas, node, column, text, extent);
    return extent;
}

int TCustomGridStringTree::CalculateTextWidth(TCanvas& canvas, PGridNode node, TColumnIndex column,
                                              const QString& text)
{
    // An empty text still takes both margins: with a margin of 4 it gives 8, and a text 50 pixels
    // wide gives 58.
    int result = 2 * FTextMargin;
    if (!text.isEmpty()) {
        // OnPaintText runs before measuring because it may choose another font, and the width must
        // match what is painted later. The caller's canvas is left with that font.
        canvas.Font().Assign(font());
        DoPaintText(node, canvas, column, ttNormal);
        result += DoTextMeasuring(canvas, node, column, text);
    }
    return result;
}

int TCustomGridStringTree::DoGetNodeWidth(PGridNode node, TColumnIndex column, TCanvas* canvas)
{
    if (!node || node == FRoot)
        return 0;
    // A multi-line text wraps inside its column, so the column's width is the answer and the cache
    // is neither read nor filled.
    if (node->Has(vsMultiline) && FHeader && FHeader->Columns().IsValidColumn(column))
        return FHeader->Columns().Items(column).Width();
    const bool mainColumn = column == MainColumn() || column == NoColumn;
    if (mainColumn && CachedWidth(node) != 0)
        return static_cast<int>(CachedWidth(node));
    int width;
    if (canvas) {
        width = CalculateTextWidth(*canvas, node, column, Text(node, column));
    } else {
        // Without a canvas from the caller, a one-pixel image is enough, since the text is only
        // measured.
        QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        TCanvas own(&scratch);
        width = CalculateTextWidth(own, node, column, Text(node, column));
    }
    // A measuring handler may return a negative extent; clamping keeps it from turning into a huge
    // unsigned width. A stored 0 counts as not measured, so such a node is measured again next
    // time.
    if (mainColumn)
        CachedWidth(node) = static_cast<uint32_t>(std::max(width, 0));
    return width;
}

// Any text makes the cell non-empty; only for a cell without text does the base class decide.
// Column spanning relies on this to find cells a text may run over.
bool TCustomGridStringTree::DoGetCellIsEmpty(PGridNode node, TColumnIndex column)
{
    if (!Text(node, column).isEmpty())
        return false;
    return TBaseGridTree::DoGetCellIsEmpty(node, column);
}

void TCustomGridStringTree::ResetCachedWidths()
{
    // Visiting initialised nodes is enough: DoGetNodeWidth fetches the text first, which
    // initialises the node, before it stores a width.
    for (PGridNode run = GetFirstInitialized(); run; run = GetNextInitialized(run))
        CachedWidth(run) = 0;
}

void TCustomGridStringTree::MainColumnChanged()
{
    TBaseGridTree::MainColumnChanged();
    // The cached widths belong to the former main column and would be taken for those of the new
    // one.
    ResetCachedWidths();
}

void TCustomGridStringTree::changeEvent(QEvent* event)
{
    TBaseGridTree::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // By the time this event arrives font() already returns the new font, so both the shared
        // metrics and the node widths can be renewed from it.
        RefreshFontMetrics();
        ResetCachedWidths();
    }
}

void TCustomGridStringTree::RefreshFontMetrics()
{
    TMeasureCanvas measure;
    measure.Canvas.Font().Assign(font());
    FTextHeight = measure.Canvas.TextHeight(QStringLiteral("Wg"));
    FEllipsisWidth = measure.Canvas.TextWidth(QStringLiteral("..."));
}

QRect TCustomGridStringTree::InvalidateNode(PGridNode node)
{
    const QRect r = TBaseGridTree::InvalidateNode(node);
    if (node && node != FRoot) {
        // A repaint request is taken as a sign that the content may have changed. Code that
        // changes a text behind OnGetText should therefore call this, while calling it just to
        // repaint costs a new measurement.
        CachedWidth(node) = 0;
        node->Exclude(vsHeightMeasured);
    }
    return r;
}

void TCustomGridStringTree::ReinitNode(PGridNode node, bool recursive)
{
    TBaseGridTree::ReinitNode(node, recursive);
    // Initialising a node anew can change what its text is, so the old width no longer holds.
    if (node && node != FRoot)
        CachedWidth(node) = 0;
}

int TCustomGridStringTree::ComputeNodeHeight(TCanvas& canvas, PGridNode node, TColumnIndex column, QString s)
{
    if (s.isEmpty())
        s = Text(node, column);
    const TGridTreeColumn* item = FHeader->Columns().Find(column);
    // The text wraps between these two edges. With a column 200 wide, text margin 4, node margin
    // 4, indent 18 and a level 1 node under toShowRoot, left is 8 + 18 * 2 = 44 and right is 196,
    // which leaves 152 pixels per line.
    const int right = (item ? item->Width() : ClientWidth()) - FTextMargin;
    int left = FTextMargin + FMargin;
    // Only the main column loses room to the tree's indentation: one step with toFixedIndent,
    // otherwise one per level and one more when root lines are shown.
    if (column == MainColumn()) {
        if (FOptions->PaintOptions() & toFixedIndent)
            left += FIndent;
        else
            left += FIndent * (int(GetNodeLevel(node)) + ((FOptions->PaintOptions() & toShowRoot) ? 1 : 0));
    }
    const TAlignment alignment = item ? item->Alignment() : FAlignment;
    const bool rightToLeft = item ? item->UseRightToLeftReading() : UseRightToLeftAlignment();
    unsigned flags = DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX;
    flags |= alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
    if (rightToLeft)
        flags |= DT_RTLREADING;
    // A deeply indented node in a narrow column can have its left edge beyond the right one; the
    // box is kept at least one pixel wide. Its height starts at 0 and is set by the measuring
    // call.
    QRect r = FromEdges(left, 0, std::max(right, left + 1), 0);
    canvas.DrawText(s, r, flags);
    return r.height();
}

void TCustomGridStringTree::GetTextInfo(PGridNode node, TColumnIndex column, QFont& font, QRect& r, QString& text)
{
    TBaseGridTree::GetTextInfo(node, column, font, r, text);
    // OnPaintText may give this cell a font of its own.
    TMeasureCanvas measure;
    measure.Canvas.Font().Assign(font);
    // The font is remembered before the handler runs so that a change can be noticed. Unless there
    // is one, the base class's font and the ready-made FTextHeight are used.
    const QFont before = measure.Canvas.Font().Handle();
    DoPaintText(node, measure.Canvas, column, ttNormal);
    int textHeight = FTextHeight;
    if (!(measure.Canvas.Font().Handle() == before)) {
        font = measure.Canvas.Font().Handle();
        textHeight = measure.Canvas.TextHeight(QStringLiteral("Wg"));
    }
    text = Text(node, column);
    r = GetDisplayRect(node, column, true, !node->Has(vsMultiline), true);
    // The bottom pixel row belongs to the grid line and is left out before centring.
    if (FOptions->PaintOptions() & toShowHorzGridLines)
        SetBottom(r, Bottom(r) - 1);
    // Centres one line of text in the cell: in a row 20 high, a text 14 high starts 3 pixels down.
    const int top = r.top() + (r.height() - textHeight) / 2;
    r = QRect(r.left(), top, r.width(), textHeight);
}

// --- Painting ---------------------------------------------------------------------------------------------

void TCustomGridStringTree::InitializeTextProperties(TVTPaintInfo& info)
{
    TCanvas& canvas = *info.Canvas;
    // The font is set afresh for each text, so what OnPaintText did to the canvas for an earlier
    // cell does not carry over.
    canvas.Font().Assign(font());
    canvas.Font().Color = clWindowText;
    const TVTPaintOptions paint = FOptions->PaintOptions();
    // The explorer look shows hot rows by the style's panel, not by underlining.
    if ((paint & toHotTrack) && info.Node == FCurrentHotNode && !UseExplorerLook()) {
        canvas.Font().SetStyle(canvas.Font().Style() | fsUnderline);
        canvas.Font().Color = FColors->HotColor();
    }
    // Selection colours apply to the focused column alone, or to the whole row with
    // toFullRowSelect. This comes after the hot colour, so a node both hot and selected keeps the
    // underline but takes the highlight text colour.
    const bool selectionPainted =
        (info.PaintOptions & poDrawSelection) &&
        (info.Column == FFocusedColumn || (FOptions->SelectionOptions() & toFullRowSelect));
    // The style's selected panel takes the highlight text colour as well.
    if (info.Node->Has(vsSelected) && selectionPainted && info.Node != FDropTargetNode &&
        (TreeHasFocus() || (paint & toPopupMode)))
        canvas.Font().Color = clHighlightText;
}

void TCustomGridStringTree::DoPaintNode(TVTPaintInfo& info)
{
    const unsigned textOutFlags = info.BidiMode != bdLeftToRight ? unsigned(DT_RTLREADING) : 0u;
    const QString text = Text(info.Node, info.Column);
    // The normal text goes first because PaintNormalText may correct info.NodeWidth, which
    // PaintStaticText uses to find its place.
    if (!text.isEmpty())
        PaintNormalText(info, textOutFlags, text);
    if (FAlignment != taCenter && !info.Node->Has(vsMultiline) &&
        (StringTreeOptions().StringOptions() & toShowStaticText)) {
        // Starts empty rather than with the default text, so a handler that ignores ttStatic adds
        // nothing.
        QString staticText;
        DoGetText(info.Node, info.Column, ttStatic, staticText);
        if (!staticText.isEmpty())
            PaintStaticText(info, textOutFlags, staticText);
    }
}

void TCustomGridStringTree::PaintNormalText(TVTPaintInfo& info, unsigned textOutFlags, QString text)
{
    TCanvas& canvas = *info.Canvas;
    PGridNode node = info.Node;
    InitializeTextProperties(info);
    QRect r = info.ContentRect;
    const bool disabled = node->Has(vsDisabled) || !isEnabled();
    const unsigned alignmentFlag = info.Alignment == taRightJustify ? unsigned(DT_RIGHT)
                                   : info.Alignment == taCenter     ? unsigned(DT_CENTER)
                                                                    : unsigned(DT_LEFT);
    unsigned drawFormat;
    SetLeft(r, r.left() + FTextMargin);
    SetRight(r, Right(r) - FTextMargin);
    if (node->Has(vsMultiline)) {
        DoPaintText(node, canvas, info.Column, ttNormal);
        // The disabled colour is set after the handler, so a colour chosen in OnPaintText cannot
        // make a disabled node look enabled.
        if (disabled)
            canvas.Font().Color = FColors->DisabledColor();
        drawFormat = alignmentFlag | DT_NOPREFIX | DT_WORDBREAK | DT_END_ELLIPSIS | textOutFlags;
    } else {
        const QFont before = canvas.Font().Handle();
        DoPaintText(node, canvas, info.Column, ttNormal);
        // The ellipsis is measured in the font the handler chose.
        int ellipsisWidth = FEllipsisWidth;
        if (!(canvas.Font().Handle() == before)) {
            // The node width came from the tree font's measurement or the cache; with another font
            // it is measured again, as both the shortening test and the static text depend on it.
            info.NodeWidth = 2 * FTextMargin + DoTextMeasuring(canvas, node, info.Column, text);
            ellipsisWidth = 0;
        }
        if (disabled)
            canvas.Font().Color = FColors->DisabledColor();
        drawFormat = DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE | textOutFlags;
        // Compares the bare text with the room between the margins: a node width of 108 with
        // margin 4 means 100 pixels of text, which is shortened in a space of 80. Without a column
        // nothing is shortened.
        if (info.Column >= 0 && info.NodeWidth - 2 * FTextMargin > r.width()) {
            text = DoShortenString(canvas, node, info.Column, text, r.width(), ellipsisWidth);
            // A shortened text about fills its space, so centring is given up and it starts at the
            // left edge unless the cell is right-aligned.
            drawFormat |= info.Alignment == taRightJustify ? unsigned(DT_RIGHT) : unsigned(DT_LEFT);
        } else {
            drawFormat |= alignmentFlag;
        }
    }
    canvas.Brush().Style = bsClear; // the cell's background shows through
    DoTextDrawing(info, text, r, drawFormat);
}

void TCustomGridStringTree::PaintStaticText(TVTPaintInfo& info, unsigned textOutFlags, const QString& text)
{
    TCanvas& canvas = *info.Canvas;
    PGridNode node = info.Node;
    canvas.Font().Assign(font());
    canvas.Font().Color = clWindowText;
    const bool selectionPainted =
        (info.PaintOptions & poDrawSelection) &&
        (info.Column == FFocusedColumn || (FOptions->SelectionOptions() & toFullRowSelect));
    if (node->Has(vsSelected) && selectionPainted && node != FDropTargetNode &&
        (TreeHasFocus() || (FOptions->PaintOptions() & toPopupMode)))
        canvas.Font().Color = clHighlightText;
    DoPaintText(node, canvas, info.Column, ttStatic);
    if (node->Has(vsDisabled) || !isEnabled())
        canvas.Font().Color = FColors->DisabledColor();
    // Beside the normal text: its width with both margins, then one more margin.
    QRect r = info.ContentRect;
    // With a node width of 58 and a margin of 4, the static text starts 62 pixels from the left
    // edge, or ends 62 from the right edge in a right-aligned cell.
    if (info.Alignment == taRightJustify)
        SetRight(r, Right(r) - info.NodeWidth - FTextMargin);
    else
        SetLeft(r, r.left() + info.NodeWidth + FTextMargin);
    // The normal text has used up the cell; the static text is dropped rather than drawn over it.
    if (r.width() <= 0)
        return;
    canvas.Brush().Style = bsClear;
    // Static text goes straight to the canvas: it is neither shortened nor offered to OnDrawText.
    canvas.DrawText(text, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | textOutFlags);
}

QString TCustomGridStringTree::DoShortenString(TCanvas& canvas, PGridNode node, TColumnIndex column, const QString& s,
                                               int width, int ellipsisWidth)
{
    QString result;
    bool done = false;
    if (OnShortenString)
        OnShortenString(this, canvas, node, column, s, width, result, done);
    // A result from the handler counts only together with done; otherwise it is overwritten here.
    if (!done)
        result = EllipsizeText(canvas, s, width, ellipsisWidth);
    return result;
}

void TCustomGridStringTree::DoTextDrawing(TVTPaintInfo& info, const QString& text, QRect cellRect,
                                          unsigned drawFormat)
{
    bool defaultDraw = true;
    // The canvas already carries the final font and colours, and the text may be shortened
    // already, so the handler sees what would be drawn.
    if (OnDrawText)
        OnDrawText(this, *info.Canvas, info.Node, info.Column, text, cellRect, defaultDraw);
    if (defaultDraw)
        info.Canvas->DrawText(text, cellRect, drawFormat);
}

void TCustomGridStringTree::AdjustPaintCellRect(TVTPaintInfo& info, TColumnIndex& nextNonEmpty)
{
    TGridTreeColumns& columns = FHeader->Columns();
    // Spanning extends cells to the right only, so a right-to-left tree, like one without columns
    // or without the option, is left to the base class.
    if (!(FOptions->AutoOptions() & toAutoSpanColumns) || columns.Count() == 0 || UseRightToLeftAlignment()) {
        TBaseGridTree::AdjustPaintCellRect(info, nextNonEmpty);
        return;
    }
    // Text may run on over the empty cells to its right.
    nextNonEmpty = columns.GetNextVisibleColumn(info.Column);
    // Stops at the first cell with content, at a column that does not read left to right, or after
    // the last column. With widths 100, 50 and 60 and only the second cell empty, the first cell
    // grows to 150 and the third is painted next.
    while (nextNonEmpty > InvalidColumn && DoGetCellIsEmpty(info.Node, nextNonEmpty) &&
           columns.Items(nextNonEmpty).BiDiMode() == bdLeftToRight) {
        SetRight(info.CellRect, Right(info.CellRect) + columns.Items(nextNonEmpty).Width());
        nextNonEmpty = columns.GetNextVisibleColumn(nextNonEmpty);
    }
}

// --- Hints and editing ---------------------------------------------------------------------------------------

QString TCustomGridStringTree::DoGetNodeHint(PGridNode node, TColumnIndex column,
                                             TVTTooltipLineBreakStyle& lineBreakStyle)
{
    // The base class's hint is the starting value, which OnGetHint may keep, extend or replace.
    QString hint = TBaseGridTree::DoGetNodeHint(node, column, lineBreakStyle);
    if (OnGetHint)
        OnGetHint(this, node, column, lineBreakStyle, hint);
    return hint;
}

QString TCustomGridStringTree::DoGetNodeTooltip(PGridNode node, TColumnIndex column,
                                                TVTTooltipLineBreakStyle& lineBreakStyle)
{
    // Without a handler the tooltip shows the full cell text. With one the handler starts from an
    // empty string, unlike in DoGetNodeHint.
    if (!OnGetHint)
        return Text(node, column);
    QString hint;
    OnGetHint(this, node, column, lineBreakStyle, hint);
    return hint;
}

std::shared_ptr<IVTEditLink> TCustomGridStringTree::DoCreateEditor(PGridNode node, TColumnIndex column)
{
    std::shared_ptr<IVTEditLink> link = TBaseGridTree::DoCreateEditor(node, column);
    // Each edit gets a new link, because a link that has stopped cannot be used again.
    if (!link)
        link = std::make_shared<TStringEditLink>();
    return link;
}

TGridStringTree::TGridStringTree(QWidget* parent)
    : TCustomGridStringTree(parent, [](TBaseGridTree* tree) -> std::unique_ptr<TCustomGridTreeOptions> {
          return std::make_unique<TStringTreeOptions>(tree);
      })
{
}

int TCustomGridStringTree::DoIncrementalSearch(PGridNode node, const QString& text)
{
    if (OnIncrementalSearch)
        return TBaseGridTree::DoIncrementalSearch(node, text);
    // The search looks in the focused column and falls back to the main column when no valid
    // column has the focus.
    const TColumnIndex column = FHeader->Columns().IsValidColumn(FFocusedColumn) ? FFocusedColumn : MainColumn();
    // The 1 means only "no match" and says nothing about order. An empty search text matches every
    // node.
    return Text(node, column).startsWith(text) ? 0 : 1;
}
