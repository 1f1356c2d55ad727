#include "components/GridTrees/GridStringTree.h"

#include "platform/Canvas.h"

#include <QEvent>

#include <cstring>

TCustomGridStringTree::TCustomGridStringTree(QWidget* parent, const TOptionsFactory& optionsFactory)
    : TBaseGridTree(parent, optionsFactory ? optionsFactory
                                           : [](TBaseGridTree* tree) -> std::unique_ptr<TCustomGridTreeOptions> {
                                                 return std::make_unique<TCustomStringTreeOptions>(tree);
                                             })
{
    // The main column's text width is cached per node, 0 = not measured.
    FInternalDataOffset = AllocateInternalDataArea(sizeof(uint32_t));
}

uint32_t& TCustomGridStringTree::CachedWidth(PGridNode node)
{
    return *reinterpret_cast<uint32_t*>(node->Data() + FInternalDataOffset);
}

QString TCustomGridStringTree::Text(PGridNode node, TColumnIndex column)
{
    GridTreeAssert(node != nullptr, "Node must not be nil.");
    if (node != FRoot && !node->Has(vsInitialized))
        InitNode(node);
    QString text = FDefaultText;
    DoGetText(node, column, ttNormal, text);
    return text;
}

void TCustomGridStringTree::SetText(PGridNode node, TColumnIndex column, const QString& value)
{
    DoNewText(node, column, value);
    InvalidateNode(node);
}

void TCustomGridStringTree::DoGetText(PGridNode node, TColumnIndex column, TVSTTextType textType, QString& text)
{
    if (OnGetText)
        OnGetText(this, node, column, textType, text);
}

void TCustomGridStringTree::DoNewText(PGridNode node, TColumnIndex column, const QString& text)
{
    if (OnNewText)
        OnNewText(this, node, column, text);
    if (node && node != FRoot && column == MainColumn())
        CachedWidth(node) = 0; // the width may have changed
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
        QRect r(0, 0, std::max(extent, 1), std::numeric_limits<int>::max() / 2);
        canvas.DrawText(text, r, flags);
        extent = r.width();
    }
    if (OnMeasureTextWidth)
        OnMeasureTextWidth(this, canvas, node, column, text, extent);
    return extent;
}

int TCustomGridStringTree::CalculateTextWidth(TCanvas& canvas, PGridNode node, TColumnIndex column,
                                              const QString& text)
{
    int result = 2 * FTextMargin;
    if (!text.isEmpty()) {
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
    if (node->Has(vsMultiline) && FHeader && FHeader->Columns().IsValidColumn(column))
        return FHeader->Columns().Items(column).Width();
    const bool mainColumn = column == MainColumn() || column == NoColumn;
    if (mainColumn && CachedWidth(node) != 0)
        return static_cast<int>(CachedWidth(node));
    int width;
    if (canvas) {
        width = CalculateTextWidth(*canvas, node, column, Text(node, column));
    } else {
        QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        TCanvas own(&scratch);
        width = CalculateTextWidth(own, node, column, Text(node, column));
    }
    if (mainColumn)
        CachedWidth(node) = static_cast<uint32_t>(std::max(width, 0));
    return width;
}

bool TCustomGridStringTree::DoGetCellIsEmpty(PGridNode node, TColumnIndex column)
{
    if (!Text(node, column).isEmpty())
        return false;
    return TBaseGridTree::DoGetCellIsEmpty(node, column);
}

void TCustomGridStringTree::ResetCachedWidths()
{
    for (PGridNode run = GetFirstInitialized(); run; run = GetNextInitialized(run))
        CachedWidth(run) = 0;
}

void TCustomGridStringTree::MainColumnChanged()
{
    TBaseGridTree::MainColumnChanged();
    ResetCachedWidths();
}

void TCustomGridStringTree::changeEvent(QEvent* event)
{
    TBaseGridTree::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ResetCachedWidths();
}

TGridStringTree::TGridStringTree(QWidget* parent)
    : TCustomGridStringTree(parent, [](TBaseGridTree* tree) -> std::unique_ptr<TCustomGridTreeOptions> {
          return std::make_unique<TStringTreeOptions>(tree);
      })
{
}
