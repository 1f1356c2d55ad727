// The tree control's node store beside the same work done by a QTreeView over
// a QStandardItemModel and over a minimal custom QAbstractItemModel.
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridStringTree.h"
#include "components/GridTrees/GridTreeWorker.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <memory>
#include <vector>

namespace {

constexpr int kMillion = 1000000;

std::unique_ptr<TBaseGridTree> MakeTree()
{
    auto tree = std::make_unique<TBaseGridTree>();
    tree->SetNodeDataSize(sizeof(void*));
    tree->TreeOptions().SetSelectionOptions(toMultiSelect);
    return tree;
}

// A flat model that holds nothing but its row count and one payload per row.
class FlatModel : public QAbstractItemModel
{
public:
    std::vector<void*> Rows;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (parent.isValid() || row < 0 || row >= static_cast<int>(Rows.size()) || column != 0)
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(Rows.size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex&, int) const override { return {}; }

    void SetCount(int count)
    {
        beginResetModel();
        Rows.assign(count, nullptr);
        endResetModel();
    }
    void Append(void* payload)
    {
        const int row = static_cast<int>(Rows.size());
        beginInsertRows({}, row, row);
        Rows.push_back(payload);
        endInsertRows();
    }
    void RemoveRow(int row)
    {
        beginRemoveRows({}, row, row);
        Rows.erase(Rows.begin() + row);
        endRemoveRows();
    }
};

struct StandardView
{
    QStandardItemModel Model;
    QTreeView View;
    StandardView() { View.setModel(&Model); }
};

struct FlatView
{
    FlatModel Model;
    QTreeView View;
    FlatView() { View.setModel(&Model); }
};

// --- Setting the root count to a million ---------------------------------------------

void BM_Tree_SetRootCount1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = MakeTree();
        state.ResumeTiming();
        tree->SetRootNodeCount(kMillion);
        benchmark::DoNotOptimize(tree->RootNodeCount());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree_SetRootCount1M)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StandardModel_SetRowCount1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<StandardView>();
        state.ResumeTiming();
        view->Model.setRowCount(kMillion);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModel_SetRowCount1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FlatModel_SetRowCount1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<FlatView>();
        state.ResumeTiming();
        view->Model.SetCount(kMillion);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlatModel_SetRowCount1M)->Unit(benchmark::kMillisecond)->Iterations(5);

// --- Clearing a million -----------------------------------------------------------------

void BM_Tree_Clear1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = MakeTree();
        tree->SetRootNodeCount(kMillion);
        state.ResumeTiming();
        tree->Clear();
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree_Clear1M)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StandardModel_Clear1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<StandardView>();
        view->Model.setRowCount(kMillion);
        state.ResumeTiming();
        view->Model.setRowCount(0);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModel_Clear1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FlatModel_Clear1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<FlatView>();
        view->Model.SetCount(kMillion);
        state.ResumeTiming();
        view->Model.SetCount(0);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlatModel_Clear1M)->Unit(benchmark::kMillisecond)->Iterations(5);

// --- 100,000 additions with a payload in one bracket --------------------------------------

void BM_Tree_AddChild100k(benchmark::State& state)
{
    int payload = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = MakeTree();
        state.ResumeTiming();
        tree->BeginUpdate();
        for (int i = 0; i < 100000; ++i)
            tree->AddChild(nullptr, &payload);
        tree->EndUpdate();
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree_AddChild100k)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StandardModel_AppendRow100k(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<StandardView>();
        state.ResumeTiming();
        for (int i = 0; i < 100000; ++i)
            view->Model.appendRow(new QStandardItem);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModel_AppendRow100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FlatModel_Append100k(benchmark::State& state)
{
    int payload = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<FlatView>();
        state.ResumeTiming();
        for (int i = 0; i < 100000; ++i)
            view->Model.Append(&payload);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlatModel_Append100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Walking a million ----------------------------------------------------------------------

void BM_Tree_Walk1M(benchmark::State& state)
{
    auto tree = MakeTree();
    tree->SetRootNodeCount(kMillion);
    for (PGridNode run = tree->GetFirst(); run; run = tree->GetNext(run)) {
    }
    for (auto _ : state) {
        size_t count = 0;
        for (PGridNode run = tree->GetFirst(); run; run = tree->GetNext(run))
            ++count;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_Tree_Walk1M)->Unit(benchmark::kMillisecond);

void BM_StandardModel_Walk1M(benchmark::State& state)
{
    StandardView view;
    view.Model.setRowCount(kMillion);
    for (auto _ : state) {
        size_t count = 0;
        for (int row = 0; row < kMillion; ++row)
            count += view.Model.item(row) == nullptr ? 1 : 0;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_StandardModel_Walk1M)->Unit(benchmark::kMillisecond);

void BM_FlatModel_Walk1M(benchmark::State& state)
{
    FlatView view;
    view.Model.SetCount(kMillion);
    for (auto _ : state) {
        size_t count = 0;
        for (int row = 0; row < kMillion; ++row)
            count += view.Model.index(row, 0).isValid() ? 1 : 0;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_FlatModel_Walk1M)->Unit(benchmark::kMillisecond);

// --- Selecting a range of 100,000 -------------------------------------------------------------

void BM_Tree_RangeSelect100k(benchmark::State& state)
{
    auto tree = MakeTree();
    tree->SetRootNodeCount(kMillion);
    PGridNode first = tree->GetFirst();
    PGridNode last = first;
    for (int i = 1; i < 100000; ++i)
        last = tree->GetNext(last);
    for (auto _ : state) {
        tree->SelectNodes(first, last, false);
        benchmark::DoNotOptimize(tree->SelectedCount());
        state.PauseTiming();
        tree->ClearSelection();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree_RangeSelect100k)->Unit(benchmark::kMillisecond);

void BM_StandardModel_RangeSelect100k(benchmark::State& state)
{
    StandardView view;
    view.Model.setRowCount(kMillion);
    auto* selection = view.View.selectionModel();
    const QItemSelection range(view.Model.index(0, 0), view.Model.index(99999, 0));
    for (auto _ : state) {
        selection->select(range, QItemSelectionModel::ClearAndSelect);
        benchmark::DoNotOptimize(selection->selectedIndexes().size());
        state.PauseTiming();
        selection->clearSelection();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModel_RangeSelect100k)->Unit(benchmark::kMillisecond);

// --- Deleting 100,000 scattered nodes in one bracket --------------------------------------------

void BM_Tree_Delete100kOf(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    const int step = total / 100000;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = MakeTree();
        tree->SetRootNodeCount(total);
        std::vector<PGridNode> doomed;
        int i = 0;
        for (PGridNode run = tree->GetFirstNoInit(); run; run = tree->GetNextNoInit(run), ++i) {
            if (i % step == 0)
                doomed.push_back(run);
        }
        state.ResumeTiming();
        tree->BeginUpdate();
        for (PGridNode node : doomed)
            tree->DeleteNode(node);
        tree->EndUpdate();
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree_Delete100kOf)->Arg(200000)->Arg(kMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StandardModel_Delete100kOf200k(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<StandardView>();
        view->Model.setRowCount(200000);
        state.ResumeTiming();
        for (int row = 199998; row >= 0; row -= 2)
            view->Model.removeRow(row);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModel_Delete100kOf200k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FlatModel_Delete100kOf200k(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<FlatView>();
        view->Model.SetCount(200000);
        state.ResumeTiming();
        for (int row = 199998; row >= 0; row -= 2)
            view->Model.RemoveRow(row);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlatModel_Delete100kOf200k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// --- Sorting a million nodes by an integer key ----------------------------------------------------

namespace {

void FillKeys(TBaseGridTree& tree)
{
    uint32_t seed = 12345;
    for (PGridNode run = tree.GetFirstNoInit(); run; run = run->NextSibling) {
        seed = seed * 1103515245u + 12345u;
        *tree.GetNodeData<intptr_t>(run) = static_cast<intptr_t>(seed % 100000);
    }
}

} // namespace

void BM_Tree_Sort1M(benchmark::State& state)
{
    auto tree = MakeTree();
    tree->SetRootNodeCount(kMillion);
    tree->OnCompareNodes = [&](TBaseGridTree*, PGridNode a, PGridNode b, TColumnIndex, int& result) {
        const intptr_t ka = *tree->GetNodeData<intptr_t>(a), kb = *tree->GetNodeData<intptr_t>(b);
        result = ka < kb ? -1 : ka > kb ? 1 : 0;
    };
    for (auto _ : state) {
        state.PauseTiming();
        FillKeys(*tree);
        state.ResumeTiming();
        tree->Sort(nullptr, 0, sdAscending, false);
    }
    tree->OnCompareNodes = nullptr;
}
BENCHMARK(BM_Tree_Sort1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StandardModel_Sort1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<StandardView>();
        QList<QStandardItem*> column;
        column.reserve(kMillion);
        uint32_t seed = 12345;
        for (int i = 0; i < kMillion; ++i) {
            seed = seed * 1103515245u + 12345u;
            auto* item = new QStandardItem;
            item->setData(static_cast<int>(seed % 100000), Qt::DisplayRole);
            column << item;
        }
        view->Model.appendColumn(column);
        state.ResumeTiming();
        view->Model.sort(0, Qt::AscendingOrder);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModel_Sort1M)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- Finding the node at a position ------------------------------------------------------------------

void BM_Tree_GetNodeAt10kWithCache(benchmark::State& state)
{
    TValidationWorker::SetPostWakeups(false);
    auto tree = MakeTree();
    tree->SetRootNodeCount(kMillion);
    while (tree->InState(tsValidating))
        tree->ProcessValidationReports();
    uint32_t seed = 7;
    const uint32_t height = tree->TotalHeight();
    for (auto _ : state) {
        size_t found = 0;
        for (int i = 0; i < 10000; ++i) {
            seed = seed * 1103515245u + 12345u;
            int top = 0;
            found += tree->GetNodeAt(0, static_cast<int>(seed % height), false, top) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["cache"] = tree->InState(tsUseCache) ? 1 : 0;
    TValidationWorker::SetPostWakeups(true);
}
BENCHMARK(BM_Tree_GetNodeAt10kWithCache)->Unit(benchmark::kMillisecond);

void BM_TreeView_IndexAt10k(benchmark::State& state)
{
    FlatView view;
    view.Model.SetCount(kMillion);
    view.View.resize(400, 2000000);
    view.View.setUniformRowHeights(true);
    uint32_t seed = 7;
    for (auto _ : state) {
        size_t found = 0;
        for (int i = 0; i < 10000; ++i) {
            seed = seed * 1103515245u + 12345u;
            found += view.View.indexAt(QPoint(5, static_cast<int>(seed % 2000000))).isValid();
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_TreeView_IndexAt10k)->Unit(benchmark::kMillisecond);

// --- Validating the cache of a million nodes on the worker ---------------------------------------------

void BM_Tree_ValidateCache1M(benchmark::State& state)
{
    TValidationWorker::SetPostWakeups(false);
    auto tree = MakeTree();
    tree->SetRootNodeCount(kMillion);
    while (tree->InState(tsValidating))
        tree->ProcessValidationReports();
    uint16_t height = 18;
    for (auto _ : state) {
        // A height change makes the cache stale; the clock runs until the
        // worker has rebuilt it.
        height = height == 18 ? 19 : 18;
        tree->SetNodeHeight(tree->GetFirstNoInit(), height);
        while (tree->InState(tsValidating))
            tree->ProcessValidationReports();
    }
    state.counters["cache"] = tree->InState(tsUseCache) ? 1 : 0;
    TValidationWorker::SetPostWakeups(true);
}
BENCHMARK(BM_Tree_ValidateCache1M)->Unit(benchmark::kMillisecond);

// --- Painting a 1000 x 700 viewport of five columns over a million rows -----------------------------------

namespace {

constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 700;
constexpr int kColumns = 5;

// Texts of the same length on every row, so that top and bottom differ only in where they are.
QString CellText(int row, int column)
{
    return QStringLiteral("Row %1, column %2").arg(row, 6, 10, QLatin1Char('0')).arg(column);
}

// A million rows of five text columns, made on demand as the tree's are.
class TextModel : public QAbstractItemModel
{
public:
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (parent.isValid() || row < 0 || row >= kMillion || column < 0 || column >= kColumns)
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kMillion; }
    int columnCount(const QModelIndex& = {}) const override { return kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return CellText(index.row(), index.column());
    }
};

// A shown string tree whose viewport is 1000 x 700, its position cache valid.
struct PaintedTree
{
    TGridStringTree Tree;

    PaintedTree()
    {
        Tree.SetNodeDataSize(sizeof(void*));
        for (int i = 0; i < kColumns; ++i)
            Tree.Header()->Columns().Add()->SetWidth(kViewWidth / kColumns);
        Tree.OnGetText = [](TBaseGridTree*, PGridNode node, TColumnIndex column, TVSTTextType, QString& text) {
            text = CellText(static_cast<int>(node->Index), column);
        };
        Tree.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Tree.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const int frame = 2 * Tree.frameWidth();
        Tree.resize(kViewWidth + frame, kViewHeight + frame);
        Tree.show();
        Tree.SetRootNodeCount(kMillion);
        while (Tree.InState(tsValidating))
            Tree.ProcessValidationReports();
    }
    // Top, middle or bottom of the rows, in tree coordinates.
    int Top(int64_t where) const
    {
        const int last = static_cast<int>(Tree.TotalHeight()) - kViewHeight;
        return where == 0 ? 0 : where == 1 ? last / 2 : last;
    }
};

// Rows as high as the tree's (18 pixels), so that both paint the same rows.
class RowHeightDelegate : public QStyledItemDelegate
{
public:
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 18);
    }
};

struct ViewOfText
{
    TextModel Model;
    RowHeightDelegate Delegate;
    QTreeView View;

    ViewOfText()
    {
        View.setModel(&Model);
        View.setItemDelegate(&Delegate);
        View.setUniformRowHeights(true);
        View.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        View.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        for (int i = 0; i < kColumns; ++i)
            View.header()->resizeSection(i, kViewWidth / kColumns);
        const int frame = 2 * View.frameWidth();
        View.resize(kViewWidth + frame, kViewHeight + View.header()->sizeHint().height() + frame);
        View.show();
    }
    void ScrollTo(int64_t where)
    {
        QScrollBar* bar = View.verticalScrollBar();
        bar->setValue(where == 0 ? 0 : where == 1 ? bar->maximum() / 2 : bar->maximum());
    }
};

} // namespace

// PaintTree straight into an image: what a copy or a drag image costs.
void BM_Tree_PaintViewport(benchmark::State& state)
{
    TValidationWorker::SetPostWakeups(false);
    {
        PaintedTree painted;
        const QRect window(0, painted.Top(state.range(0)), kViewWidth, kViewHeight);
        QImage image(kViewWidth, kViewHeight, QImage::Format_RGB32);
        TCanvas canvas(&image);
        state.counters["cache"] = painted.Tree.InState(tsUseCache) ? 1 : 0;
        for (auto _ : state)
            painted.Tree.PaintTree(canvas, window, QPoint(0, 0), TBaseGridTree::poAllScreenOptions);
    }
    TValidationWorker::SetPostWakeups(true);
}
BENCHMARK(BM_Tree_PaintViewport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The viewport rendered as a widget (its paint event), as QTreeView is below.
void BM_Tree_RenderViewport(benchmark::State& state)
{
    TValidationWorker::SetPostWakeups(false);
    {
        PaintedTree painted;
        painted.Tree.SetOffsetY(-painted.Top(state.range(0)));
        QImage image(painted.Tree.viewport()->size(), QImage::Format_RGB32);
        for (auto _ : state)
            painted.Tree.viewport()->render(&image);
    }
    TValidationWorker::SetPostWakeups(true);
}
BENCHMARK(BM_Tree_RenderViewport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TreeView_RenderViewport(benchmark::State& state)
{
    ViewOfText view;
    view.ScrollTo(state.range(0));
    QImage image(view.View.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state)
        view.View.viewport()->render(&image);
}
BENCHMARK(BM_TreeView_RenderViewport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
