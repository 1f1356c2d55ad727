#pragma once
// A string tree that opens the protected state painting depends on to the
// tests, with helpers for rendering it.
#include "components/GridTrees/GridStringTree.h"

#include <QImage>

class StringTestTree : public TGridStringTree
{
public:
    std::function<void(PGridNode)> OnDropMark;

    StringTestTree() { SetNodeDataSize(sizeof(void*)); }

    void SetHot(PGridNode node, TColumnIndex column = NoColumn)
    {
        FCurrentHotNode = node;
        FCurrentHotColumn = column;
    }
    void SetDropTarget(PGridNode node, TDropMode mode)
    {
        FDropTargetNode = node;
        FLastDropMode = mode;
    }
    using TCustomGridStringTree::DoGetNodeHint;
    using TCustomGridStringTree::DoGetNodeTooltip;

    // The client area of `size` painted from the top of the tree into an
    // image of the same size, with the options the screen uses.
    QImage Render(QSize size, TVTInternalPaintOptions options = poAllScreenOptions)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::magenta); // what shows through where nothing painted
        {
            TCanvas canvas(&image);
            PaintTree(canvas, QRect(QPoint(0, 0), size), QPoint(0, 0), options);
        }
        return image;
    }

protected:
    void DoPaintDropMark(TCanvas& canvas, PGridNode node, const QRect& r) override
    {
        if (OnDropMark)
            OnDropMark(node);
        TGridStringTree::DoPaintDropMark(canvas, node, r);
    }
};
