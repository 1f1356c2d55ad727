// The tree control's node store beside the same work done by a QTreeView over
// a QStandardItemModel and over a minimal custom QAbstractItemModel.
//
// Every pair does the same work on each side: every row holds something (the
// tree's nodes hold a pointer-sized payload, the standard model one
// QStandardItem per row, the flat model a pointer per row), walks read each
// row's payload, and batch work is measured both with one change notice for
// the whole batch (the tree's update bracket, a model's range or reset
// notice) and with one notice per row. The "rows" and "selected" counters
// show that both sides touched the same number of rows.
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
#include <thread>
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

// Reported beside every benchmark whose tree runs its validation worker: on
// one core the polling loop and the worker share it.
void CountCores(benchmark::State& state)
{
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

// A flat model that holds nothing but one payload per row.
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
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::UserRole || !index.isValid())
            return {};
        return QVariant::fromValue(reinterpret_cast<quintptr>(Rows[size_t(index.row())]));
    }

    void SetCount(int count, void* payload)
    {
        beginResetModel();
        Rows.assign(size_t(count), payload);
        endResetModel();
    }
    void Append(void* payload)
    {
        const int row = static_cast<int>(Rows.size());
        beginInsertRows({}, row, row);
        Rows.push_back(payload);
        endInsertRows();
    }
    // `count` rows in one insertion notice.
    void AppendBatch(int count, void* payload)
    {
        const int row = static_cast<int>(Rows.size());
        beginInsertRows({}, row, row + count - 1);
        Rows.insert(Rows.end(), size_t(count), payload);
        endInsertRows();
    }
    void RemoveRow(int row)
    {
        beginRemoveRows({}, row, row);
        Rows.erase(Rows.begin() + row);
        endRemoveRows();
    }
    // Removes every row whose index is a multiple of `step` under one reset
    // notice: scattered rows have no range notice.
    void RemoveEveryBatch(int step)
    {
        beginResetModel();
        size_t kept = 0;
        for (size_t row = 0; row < Rows.size(); ++row) {
            if (row % size_t(step) != 0)
                Rows[kept++] = Rows[row];
        }
        Rows.resize(kept);
        endResetModel();
    }
};

struct StandardView
{
    QStandardItemModel Model;
    QTreeView View;
    StandardView() { View.setModel(&Model); }

    // `count` rows of one item each, added under one notice.
    void FillItems(int count)
    {
        QList<QStandardItem*> column;
        column.reserve(count);
        for (int i = 0; i < count; ++i)
            column << new QStandardItem;
        Model.appendColumn(column);
    }
};

struct FlatView
{
    FlatModel Model;
    QTreeView View;
    FlatView() { View.setModel(&Model); }
};

int Payload = 0;

// --- Making a million rows that each hold a payload ------------------------------------

// The tree makes a million nodes, each with its payload area.
void BM_Tree_SetRootCount1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = MakeTree();
        state.ResumeTiming();
        tree->SetRootNodeCount(kMillion);
        state.PauseTiming();
        state.counters["rows"] = tree->RootNodeCount();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree_SetRootCount1M)->Unit(benchmark::kMillisecond)->Iterations(5);

// The standard model makes a million rows of one item each, under one notice.
void BM_StandardModel_SetRowCount1MWithItems(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<StandardView>();
        state.ResumeTiming();
        view->FillItems(kMillion);
        state.PauseTiming();
        state.counters["rows"] = view->Model.rowCount();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModel_SetRowCount1MWithItems)->Unit(benchmark::kMillisecond)->Iterations(3);

// The flat model makes a million payload slots under one reset notice.
void BM_FlatModel_SetRowCount1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<FlatView>();
        state.ResumeTiming();
        view->Model.SetCount(kMillion, &Payload);
        state.PauseTiming();
        state.counters["rows"] = view->Model.rowCount();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlatModel_SetRowCount1M)->Unit(benchmark::kMillisecond)->Iterations(5);

// --- Clearing a million rows that each hold a payload -----------------------------------

void BM_Tree_Clear1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = MakeTree();
        tree->SetRootNodeCount(kMillion);
        state.counters["rows"] = tree->RootNodeCount();
        state.ResumeTiming();
        tree->Clear();
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree_Clear1M)->Unit(benchmark::kMillisecond)->Iterations(5);

// Removing the rows deletes their million items.
void BM_StandardModel_Clear1MWithItems(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<StandardView>();
        view->FillItems(kMillion);
        state.counters["rows"] = view->Model.rowCount();
        state.ResumeTiming();
        view->Model.setRowCount(0);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModel_Clear1MWithItems)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FlatModel_Clear1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<FlatView>();
        view->Model.SetCount(kMillion, &Payload);
        state.counters["rows"] = view->Model.rowCount();
        state.ResumeTiming();
        view->Model.SetCount(0, nullptr);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlatModel_Clear1M)->Unit(benchmark::kMillisecond)->Iterations(5);

// --- 100,000 additions with a payload, one notice per batch (batch=1) or per row (0) ----

// batch=1: inside one update bracket; batch=0: each addition updates the tree.
void BM_Tree_AddChild100k(benchmark::State& state)
{
    const bool batch = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = MakeTree();
        state.ResumeTiming();
        if (batch)
            tree->BeginUpdate();
        for (int i = 0; i < 100000; ++i)
            tree->AddChild(nullptr, &Payload);
        if (batch)
            tree->EndUpdate();
        state.PauseTiming();
        state.counters["rows"] = tree->RootNodeCount();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree_AddChild100k)->ArgName("batch")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// batch=1: one column of 100,000 items appended at once; batch=0: appendRow per item.
void BM_StandardModel_AppendRow100k(benchmark::State& state)
{
    const bool batch = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<StandardView>();
        state.ResumeTiming();
        if (batch) {
            view->FillItems(100000);
        } else {
            for (int i = 0; i < 100000; ++i)
                view->Model.appendRow(new QStandardItem);
        }
        state.PauseTiming();
        state.counters["rows"] = view->Model.rowCount();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModel_AppendRow100k)
    ->ArgName("batch")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// batch=1: one insertion notice for all rows; batch=0: one per row.
void BM_FlatModel_Append100k(benchmark::State& state)
{
    const bool batch = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<FlatView>();
        state.ResumeTiming();
        if (batch) {
            view->Model.AppendBatch(100000, &Payload);
        } else {
            for (int i = 0; i < 100000; ++i)
                view->Model.Append(&Payload);
        }
        state.PauseTiming();
        state.counters["rows"] = view->Model.rowCount();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlatModel_Append100k)->ArgName("batch")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Walking a million rows, reading each row's payload ----------------------------------------

void BM_Tree_Walk1M(benchmark::State& state)
{
    auto tree = MakeTree();
    tree->SetRootNodeCount(kMillion);
    for (PGridNode run = tree->GetFirst(); run; run = tree->GetNext(run))
        *tree->GetNodeData<void*>(run) = &Payload;
    size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        uintptr_t sum = 0;
        for (PGridNode run = tree->GetFirst(); run; run = tree->GetNext(run), ++rows)
            sum += reinterpret_cast<uintptr_t>(*tree->GetNodeData<void*>(run));
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Tree_Walk1M)->Unit(benchmark::kMillisecond);

// Each row's item and its payload (user data) read through the model.
void BM_StandardModel_Walk1M(benchmark::State& state)
{
    StandardView view;
    view.FillItems(kMillion);
    for (int row = 0; row < kMillion; ++row)
        view.Model.item(row)->setData(QVariant::fromValue(reinterpret_cast<quintptr>(&Payload)), Qt::UserRole);
    size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        quintptr sum = 0;
        for (int row = 0; row < kMillion; ++row, ++rows)
            sum += view.Model.item(row)->data(Qt::UserRole).value<quintptr>();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_StandardModel_Walk1M)->Unit(benchmark::kMillisecond);

// Each row's index and its payload read through the model interface.
void BM_FlatModel_Walk1M(benchmark::State& state)
{
    FlatView view;
    view.Model.SetCount(kMillion, &Payload);
    size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        quintptr sum = 0;
        for (int row = 0; row < kMillion; ++row, ++rows)
            sum += view.Model.index(row, 0).data(Qt::UserRole).value<quintptr>();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FlatModel_Walk1M)->Unit(benchmark::kMillisecond);

// --- Selecting a range of 100,000 rows of a million ----------------------------------------------
// visit=0: select and count the selected rows; visit=1: select and visit each
// selected row. The tree marks every node as it selects, so counting is free
// for it; Qt keeps one range, so visiting is where it pays.

void BM_Tree_RangeSelect100k(benchmark::State& state)
{
    const bool visit = state.range(0) != 0;
    auto tree = MakeTree();
    tree->SetRootNodeCount(kMillion);
    PGridNode first = tree->GetFirst();
    PGridNode last = first;
    for (int i = 1; i < 100000; ++i)
        last = tree->GetNext(last);
    size_t selected = 0;
    for (auto _ : state) {
        tree->SelectNodes(first, last, false);
        if (visit) {
            selected = 0;
            for (PGridNode run = tree->GetFirstSelected(); run; run = tree->GetNextSelected(run))
                ++selected;
        } else {
            selected = tree->SelectedCount();
        }
        benchmark::DoNotOptimize(selected);
        state.PauseTiming();
        tree->ClearSelection();
        state.ResumeTiming();
    }
    state.counters["selected"] = double(selected);
}
BENCHMARK(BM_Tree_RangeSelect100k)->ArgName("visit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StandardModel_RangeSelect100k(benchmark::State& state)
{
    const bool visit = state.range(0) != 0;
    StandardView view;
    view.FillItems(kMillion);
    auto* selection = view.View.selectionModel();
    const QItemSelection range(view.Model.index(0, 0), view.Model.index(99999, 0));
    size_t selected = 0;
    for (auto _ : state) {
        selection->select(range, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (visit) {
            selected = size_t(selection->selectedRows().size());
        } else {
            selected = 0;
            for (const QItemSelectionRange& part : selection->selection())
                selected += size_t(part.height());
        }
        benchmark::DoNotOptimize(selected);
        state.PauseTiming();
        selection->clearSelection();
        state.ResumeTiming();
    }
    state.counters["selected"] = double(selected);
}
BENCHMARK(BM_StandardModel_RangeSelect100k)->ArgName("visit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// --- Deleting 100,000 scattered rows (every other one), per batch or per row ----------------------

// batch=1: inside one update bracket; batch=0: each deletion updates the tree.
void BM_Tree_Delete100kOf(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    const bool batch = state.range(1) != 0;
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
        if (batch)
            tree->BeginUpdate();
        for (PGridNode node : doomed)
            tree->DeleteNode(node);
        if (batch)
            tree->EndUpdate();
        state.PauseTiming();
        state.counters["rows"] = tree->RootNodeCount();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree_Delete100kOf)
    ->ArgNames({"total", "batch"})
    ->Args({200000, 1})
    ->Args({kMillion, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Outside a bracket; one run, as the standard model's per-row case
// (GridTreeDeleteBench.cpp sets the two beside each other at two sizes).
BENCHMARK(BM_Tree_Delete100kOf)
    ->ArgNames({"total", "batch"})
    ->Args({200000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// batch=1: the column is taken out and the kept items put back (three notices);
// batch=0: removeRow per row.
void BM_StandardModel_Delete100kOf200k(benchmark::State& state)
{
    const bool batch = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<StandardView>();
        view->FillItems(200000);
        state.ResumeTiming();
        if (batch) {
            QList<QStandardItem*> items = view->Model.takeColumn(0);
            view->Model.setRowCount(0);
            QList<QStandardItem*> kept;
            kept.reserve(items.size() / 2);
            for (qsizetype row = 0; row < items.size(); ++row) {
                if (row % 2 == 0)
                    delete items[row];
                else
                    kept << items[row];
            }
            view->Model.appendColumn(kept);
        } else {
            for (int row = 199998; row >= 0; row -= 2)
                view->Model.removeRow(row);
        }
        state.PauseTiming();
        state.counters["rows"] = view->Model.rowCount();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModel_Delete100kOf200k)
    ->ArgName("batch")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// batch=1: one reset notice; batch=0: one removal notice per row.
void BM_FlatModel_Delete100kOf200k(benchmark::State& state)
{
    const bool batch = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<FlatView>();
        view->Model.SetCount(200000, &Payload);
        state.ResumeTiming();
        if (batch) {
            view->Model.RemoveEveryBatch(2);
        } else {
            for (int row = 199998; row >= 0; row -= 2)
                view->Model.RemoveRow(row);
        }
        state.PauseTiming();
        state.counters["rows"] = view->Model.rowCount();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlatModel_Delete100kOf200k)->ArgName("batch")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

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

// Hit tests at random positions anywhere in a million rows, in tree
// coordinates. QTreeView answers only inside its viewport, so its side below
// covers the rows of a tall hidden viewport (Qt caps a widget at 16,777,215
// pixels); the fair comparison inside a visible viewport at the top, middle and
// bottom is in GridTreeHitTestBench.cpp.
void BM_Tree_GetNodeAt10kWithCache(benchmark::State& state)
{
    auto tree = MakeTree();
    tree->SetRootNodeCount(kMillion);
    while (tree->InState(tsValidating))
        tree->ProcessValidationReports();
    uint32_t seed = 7;
    const uint32_t height = tree->TotalHeight();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (int i = 0; i < 10000; ++i) {
            seed = seed * 1103515245u + 12345u;
            int top = 0;
            found += tree->GetNodeAt(0, static_cast<int>(seed % height), false, top) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
    state.counters["cache"] = tree->InState(tsUseCache) ? 1 : 0;
    CountCores(state);
}
BENCHMARK(BM_Tree_GetNodeAt10kWithCache)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The view's layout is warmed by one hit test at its bottom before the clock
// runs, so the timed passes measure look-ups only.
void BM_TreeView_IndexAt10kInTallHiddenView(benchmark::State& state)
{
    constexpr int Height = 2000000;
    FlatView view;
    view.Model.SetCount(kMillion, &Payload);
    view.View.resize(400, Height);
    view.View.setUniformRowHeights(true);
    benchmark::DoNotOptimize(view.View.indexAt(QPoint(5, Height - 1)));
    uint32_t seed = 7;
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (int i = 0; i < 10000; ++i) {
            seed = seed * 1103515245u + 12345u;
            found += view.View.indexAt(QPoint(5, static_cast<int>(seed % Height))).isValid();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_TreeView_IndexAt10kInTallHiddenView)->Unit(benchmark::kMillisecond);

// --- Validating the cache of a million nodes on the worker ---------------------------------------------

void BM_Tree_ValidateCache1M(benchmark::State& state)
{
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
    CountCores(state);
}
// The worker does the work while this thread polls: real time is the figure,
// and the CPU time counts every thread of the process.
BENCHMARK(BM_Tree_ValidateCache1M)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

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
    // Rows at least partly inside the viewport at the current offset.
    double VisibleRows()
    {
        int top = 0;
        PGridNode first = Tree.GetNodeAt(0, 0, true, top);
        PGridNode last = Tree.GetNodeAt(0, kViewHeight - 1, true, top);
        return first && last ? double(last->Index) - double(first->Index) + 1 : 0;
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
    double VisibleRows() const
    {
        const QModelIndex first = View.indexAt(QPoint(0, 0));
        const QModelIndex last = View.indexAt(QPoint(0, kViewHeight - 1));
        return first.isValid() && last.isValid() ? double(last.row() - first.row() + 1) : 0;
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
    {
        PaintedTree painted;
        const QRect window(0, painted.Top(state.range(0)), kViewWidth, kViewHeight);
        QImage image(kViewWidth, kViewHeight, QImage::Format_RGB32);
        TCanvas canvas(&image);
        state.counters["cache"] = painted.Tree.InState(tsUseCache) ? 1 : 0;
        for (auto _ : state)
            painted.Tree.PaintTree(canvas, window, QPoint(0, 0), TBaseGridTree::poAllScreenOptions);
    }
}
BENCHMARK(BM_Tree_PaintViewport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The viewport rendered as a widget (its paint event), as QTreeView is below:
// both paint the same 1000 x 700 pixels of five text columns over 18-pixel
// rows ("rows" counts the rows in view). The worker has finished before the
// clock runs.
void BM_Tree_RenderViewport(benchmark::State& state)
{
    {
        PaintedTree painted;
        painted.Tree.SetOffsetY(-painted.Top(state.range(0)));
        QImage image(painted.Tree.viewport()->size(), QImage::Format_RGB32);
        for (auto _ : state)
            painted.Tree.viewport()->render(&image);
        state.counters["rows"] = painted.VisibleRows();
    }
}
BENCHMARK(BM_Tree_RenderViewport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TreeView_RenderViewport(benchmark::State& state)
{
    ViewOfText view;
    view.ScrollTo(state.range(0));
    QImage image(view.View.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state)
        view.View.viewport()->render(&image);
    state.counters["rows"] = view.VisibleRows();
}
BENCHMARK(BM_TreeView_RenderViewport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
