// Input on a million rows: a wheel notch and the repaint it causes, and the
// End and Home keys with their repaint, for the tree control beside QTreeView
// over a flat model doing the same.
#include "BenchSupport.h"
#include "components/GridTrees/GridStringTree.h"
#include "components/GridTrees/GridTreeWorker.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>
#include <QWindow>

namespace {

constexpr int kRows = 1000000;
constexpr int kWidth = 600;
constexpr int kHeight = 500;

// Shows a window and lets it reach the screen, so that repaints really paint.
void ShowExposed(QWidget& widget)
{
    widget.show();
    for (int i = 0; i < 1000 && !(widget.windowHandle() && widget.windowHandle()->isExposed()); ++i)
        QApplication::processEvents();
    QApplication::processEvents();
}

// Counts the paint events of a viewport: a benchmark that paints nothing measures nothing.
class PaintCounter : public QObject
{
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// Rows "Row n" and nothing else.
class RowModel : public orvbench::TFlatRowModel
{
public:
    RowModel() : TFlatRowModel(kRows) {}
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QStringLiteral("Row %1").arg(index.row());
    }
};

struct ShownTree
{
    TGridStringTree Tree;

    ShownTree()
    {
        Tree.SetNodeDataSize(sizeof(void*));
        Tree.TreeOptions().SetSelectionOptions(toMultiSelect);
        Tree.OnGetText = [](TBaseGridTree*, PGridNode node, TColumnIndex, TVSTTextType, QString& text) {
            text = QStringLiteral("Row %1").arg(node->Index);
        };
        Tree.resize(kWidth, kHeight);
        ShowExposed(Tree);
        Tree.SetRootNodeCount(kRows);
        while (Tree.InState(tsValidating))
            Tree.ProcessValidationReports();
        Tree.SetFocusedNode(Tree.GetFirst());
    }
};

struct ShownView
{
    RowModel Model;
    QTreeView View;

    ShownView()
    {
        View.setModel(&Model);
        View.setUniformRowHeights(true);
        View.setRootIsDecorated(false);
        View.resize(kWidth, kHeight);
        ShowExposed(View);
        View.setCurrentIndex(Model.index(0, 0));
    }
};

void Wheel(QWidget* viewport)
{
    const QPointF pos(50, 50);
    QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

void Key(QWidget* widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Runs step once per iteration with the viewport's paints counted; answers the count.
template <typename Step>
int CountingPaints(benchmark::State& state, QWidget* viewport, Step step)
{
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    for (auto _ : state)
        step();
    return counter.Paints;
}

// One notch down and the repaint of the viewport.
void WheelAndRepaint(QWidget* viewport)
{
    Wheel(viewport);
    viewport->repaint();
}

// End, repaint, Home, repaint.
void EndThenHome(QWidget* widget, QWidget* viewport)
{
    Key(widget, Qt::Key_End);
    viewport->repaint();
    Key(widget, Qt::Key_Home);
    viewport->repaint();
}

} // namespace

// One iteration: one notch down and the repaint of the viewport.
void BM_Tree_WheelStep1M(benchmark::State& state)
{
    {
        ShownTree shown;
        QWidget* viewport = shown.Tree.viewport();
        state.counters["paints"] = CountingPaints(state, viewport, [&] { WheelAndRepaint(viewport); });
        state.counters["offset"] = -shown.Tree.OffsetY();
        state.counters["cache"] = shown.Tree.InState(tsUseCache) ? 1 : 0;
    }
}
BENCHMARK(BM_Tree_WheelStep1M)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_TreeView_WheelStep1M(benchmark::State& state)
{
    ShownView shown;
    QWidget* viewport = shown.View.viewport();
    state.counters["paints"] = CountingPaints(state, viewport, [&] { WheelAndRepaint(viewport); });
    state.counters["offset"] = shown.View.verticalScrollBar()->value();
}
BENCHMARK(BM_TreeView_WheelStep1M)->Iterations(1000)->Unit(benchmark::kMillisecond);

// One iteration: End, repaint, Home, repaint; the time per key is half.
void BM_Tree_EndThenHome1M(benchmark::State& state)
{
    {
        ShownTree shown;
        QWidget* viewport = shown.Tree.viewport();
        state.counters["paints"] = CountingPaints(state, viewport, [&] { EndThenHome(&shown.Tree, viewport); });
        state.counters["focused_first"] = shown.Tree.FocusedNode() == shown.Tree.GetFirst() ? 1 : 0;
    }
}
BENCHMARK(BM_Tree_EndThenHome1M)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_TreeView_EndThenHome1M(benchmark::State& state)
{
    ShownView shown;
    QWidget* viewport = shown.View.viewport();
    state.counters["paints"] = CountingPaints(state, viewport, [&] { EndThenHome(&shown.View, viewport); });
    state.counters["focused_first"] = shown.View.currentIndex().row() == 0 ? 1 : 0;
}
BENCHMARK(BM_TreeView_EndThenHome1M)->Iterations(50)->Unit(benchmark::kMillisecond);
