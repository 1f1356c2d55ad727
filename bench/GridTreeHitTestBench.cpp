// Finding the row under a point of the client area at the top, in the middle
// and at the bottom of a million rows: the tree's GetNodeAt beside
// QTreeView::indexAt at the same places, with rows of one height and of
// varying heights. Both sides are laid out and scrolled before the clock runs.
#include "BenchSupport.h"
#include "components/GridTrees/BaseGridTree.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <memory>
#include <unordered_set>

namespace {

constexpr int kRows = 1000000;
constexpr int kHits = 10000;
constexpr QSize kViewport(1000, 700);
// The middle: both sides show this row at the top of the client area. At the
// bottom both are scrolled as far as they go, where the tree shows part of a
// row above the last full page and the view leaves the remainder blank.
constexpr int kMiddleRow = kRows / 2;

// The height of row `row`: 18 pixels, or a repeating mix of 14 to 33.
int RowHeight(int row, bool varying)
{
    return varying ? 14 + (row * 7) % 20 : 18;
}

enum TDepth
{
    dTop,
    dMiddle,
    dBottom
};

// Gives `widget` a client area (viewport) of exactly kViewport.
void SizeViewport(QAbstractScrollArea& widget)
{
    widget.resize(kViewport);
    widget.show();
    const QSize frame = widget.size() - widget.viewport()->size();
    widget.resize(kViewport + frame);
    QApplication::processEvents();
}

// The same pseudo-random points inside the client area for both sides.
std::vector<QPoint> HitPoints()
{
    std::vector<QPoint> points;
    points.reserve(kHits);
    uint32_t seed = 7;
    for (int i = 0; i < kHits; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % kViewport.width());
        seed = seed * 1103515245u + 12345u;
        const int y = static_cast<int>((seed >> 8) % kViewport.height());
        points.emplace_back(x, y);
    }
    return points;
}

void BM_HitTest_Tree(benchmark::State& state)
{
    const auto depth = static_cast<TDepth>(state.range(0));
    const bool varying = state.range(1) != 0;
    TBaseGridTree tree;
    SizeViewport(tree);
    tree.SetRootNodeCount(kRows);
    if (varying) {
        tree.BeginUpdate();
        int row = 0;
        for (PGridNode node = tree.GetFirstNoInit(); node; node = node->NextSibling)
            tree.SetNodeHeight(node, static_cast<uint16_t>(RowHeight(row++, true)));
        tree.EndUpdate();
    }
    while (tree.InState(tsValidating))
        tree.ProcessValidationReports();
    if (depth == dBottom) {
        tree.SetOffsetY(tree.ClientHeight() - static_cast<int>(tree.TotalHeight()));
    } else {
        PGridNode first = tree.GetFirstNoInit();
        for (int row = 0; depth == dMiddle && row < kMiddleRow; ++row)
            first = first->NextSibling;
        tree.SetTopNode(first);
    }
    const auto points = HitPoints();
    int top = 0;
    tree.GetNodeAt(0, 0, true, top); // the first lookup after a scroll finds the top row
    std::unordered_set<PGridNode> rows;
    for (const QPoint& p : points)
        rows.insert(tree.GetNodeAt(p.x(), p.y(), true, top));
    for (auto _ : state) {
        size_t found = 0;
        for (const QPoint& p : points)
            found += tree.GetNodeAt(p.x(), p.y(), true, top) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    rows.erase(nullptr);
    state.counters["rows_hit"] = static_cast<double>(rows.size());
    state.counters["first_row"] = tree.GetNodeIndex(tree.TopNode());
    state.counters["cache"] = tree.InState(tsUseCache) ? 1 : 0;
}
BENCHMARK(BM_HitTest_Tree)
    ->ArgNames({"depth", "varying"})
    ->ArgsProduct({{dTop, dMiddle, dBottom}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// A flat model of a million rows whose heights come from the size hint.
class HeightModel : public orvbench::TFlatRowModel
{
public:
    HeightModel() : TFlatRowModel(kRows) {}

    bool Varying = false;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::SizeHintRole)
            return QSize(100, RowHeight(index.row(), Varying));
        return {};
    }
};

void BM_HitTest_QTreeView(benchmark::State& state)
{
    const auto depth = static_cast<TDepth>(state.range(0));
    const bool varying = state.range(1) != 0;
    HeightModel model;
    model.Varying = varying;
    QTreeView view;
    view.setHeaderHidden(true);
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(!varying);
    // Scrolled by rows: by pixels, rows of varying height make the view
    // measure every row above the middle on each scroll.
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view.setModel(&model);
    SizeViewport(view);
    if (depth == dBottom)
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    else
        view.scrollTo(model.index(depth == dMiddle ? kMiddleRow : 0, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const auto points = HitPoints();
    view.indexAt(QPoint(0, 0)); // lays out the rows
    std::unordered_set<int> rows;
    for (const QPoint& p : points)
        rows.insert(view.indexAt(p).row());
    for (auto _ : state) {
        size_t found = 0;
        for (const QPoint& p : points)
            found += view.indexAt(p).isValid();
        benchmark::DoNotOptimize(found);
    }
    rows.erase(-1);
    state.counters["rows_hit"] = static_cast<double>(rows.size());
    state.counters["first_row"] = view.indexAt(QPoint(0, 0)).row();
}
BENCHMARK(BM_HitTest_QTreeView)
    ->ArgNames({"depth", "varying"})
    ->ArgsProduct({{dTop, dMiddle, dBottom}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace
