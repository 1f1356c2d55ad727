#pragma once
// The owner-drawn tree: it keeps no texts; the owner paints each node, says
// how wide a node is and what margin its cells keep, and may draw and
// measure the node hints itself.
#include "components/GridTrees/BaseGridTree.h"

class TCustomGridDrawTree : public TBaseGridTree
{
public:
    explicit TCustomGridDrawTree(QWidget* parent = nullptr, const TOptionsFactory& optionsFactory = nullptr)
        : TBaseGridTree(parent, optionsFactory)
    {
    }

    // Paints a node's cell; the paint information holds the canvas, the node,
    // the column and the cell's rectangles.
    std::function<void(TBaseGridTree*, const TVTPaintInfo& paintInfo)> OnDrawNode;
    // A node's width in a column; starts at twice the text margin.
    std::function<void(TBaseGridTree*, TCanvas& canvas, PGridNode, TColumnIndex, int& nodeWidth)> OnGetNodeWidth;
    // The margin a cell keeps around its content; starts at what the tree
    // itself says ((0, 0) unless the cell painting moves the content).
    std::function<void(TBaseGridTree*, TCanvas& canvas, PGridNode, TColumnIndex, TVTCellContentMarginType,
                       QPoint& margin)>
        OnGetCellContentMargin;
    // A node's hint drawn into `r` of the hint's canvas, at the size OnGetHintSize gave.
    std::function<void(TBaseGridTree*, TCanvas& hintCanvas, PGridNode, const QRect& r, TColumnIndex)> OnDrawHint;
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, QRect& r)> OnGetHintSize;

protected:
    void DoPaintNode(TVTPaintInfo& paintInfo) override;
    int DoGetNodeWidth(PGridNode node, TColumnIndex column, TCanvas* canvas) override;
    QPoint DoGetCellContentMargin(PGridNode node, TColumnIndex column,
                                  TVTCellContentMarginType marginType = ccmtAllSides, TCanvas* canvas = nullptr,
                                  const QRect* cellRect = nullptr) override;
    bool DoGetHintSize(PGridNode node, TColumnIndex column, QRect& r) override;
    void DoDrawHint(TCanvas& canvas, PGridNode node, const QRect& r, TColumnIndex column) override;

private:
    // Runs `use` with `canvas`, or with a canvas in the tree's font when there is none.
    template <typename F> void WithCanvas(TCanvas* canvas, F use);
};

class TGridDrawTree : public TCustomGridDrawTree
{
public:
    using TCustomGridDrawTree::TCustomGridDrawTree;
};
