/*
 * Forwards the tree's paint, measuring and hint hooks to optional handlers and falls back to a
 * default where none is set. The node width and the cell margin start from a default that the
 * handler may change, and both go through WithCanvas, so their handlers get a canvas even when the
 * caller has none.
 */
#include "components/GridTrees/GridDrawTree.h"

#include <QImage>

template <typename F> void TCustomGridDrawTree::WithCanvas(TCanvas* canvas, F use)
{
    if (canvas) {
        use(*canvas);
        return;
    }
    // One pixel is enough, as what is drawn here is thrown away. The image is declared before the
    // canvas so that it outlives it.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    TCanvas own(&scratch);
    own.Font().Assign(font());
    use(own);
}

void TCustomGridDrawTree::DoPaintNode(TVTPaintInfo& paintInfo)
{
    if (OnDrawNode)
        OnDrawNode(this, paintInfo);
}

int TCustomGridDrawTree::DoGetNodeWidth(PGridNode node, TColumnIndex column, TCanvas* canvas)
{
    int width = 2 * TextMargin();
    if (OnGetNodeWidth && node && node != FRoot)
        WithCanvas(canvas, [&](TCanvas& use) { OnGetNodeWidth(this, use, node, column, width); });
    return width;
}

QPoint TCustomGridDrawTree::DoGetCellContentMargin(PGridNode node, TColumnIndex column,
                                                   TVTCellContentMarginType marginType, TCanvas* canvas,
                                                   const QRect* cellRect)
{
    QPoint margin = TBaseGridTree::DoGetCellContentMargin(node, column, marginType, canvas, cellRect);
    if (OnGetCellContentMargin && node && node != FRoot)
        WithCanvas(canvas, [&](TCanvas& use) { OnGetCellContentMargin(this, use, node, column, marginType, margin); });
    return margin;
}

bool TCustomGridDrawTree::DoGetHintSize(PGridNode node, TColumnIndex column, QRect& r)
{
    if (!OnGetHintSize)
        return false;
    // Cleared first, so a handler that leaves `r` alone reports no hint.
    r = QRect();
    OnGetHintSize(this, node, column, r);
    return !r.isEmpty();
}

void TCustomGridDrawTree::DoDrawHint(TCanvas& canvas, PGridNode node, const QRect& r, TColumnIndex column)
{
    if (OnDrawHint)
        OnDrawHint(this, canvas, node, r, column);
}
