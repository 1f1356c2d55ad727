// Deleting every other row one by one: the tree with each delete on its own
// (as a user's Delete key or a document command that removes one entry at a
// time does it), the same deletes inside one update bracket, and a QTreeView
// over a QStandardItemModel removing the same rows one by one.
//
// The "rows" counter shows that every side kept the same number of rows.
#include "components/GridTrees/BaseGridTree.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<TBaseGridTree> MakeDeleteTree(int total)
{
    auto tree = std::make_unique<TBaseGridTree>();
    tree->SetNodeDataSize(sizeof(void*));
    tree->TreeOptions().SetSelectionOptions(toMultiSelect);
    tree->SetRootNodeCount(static_cast<uint32_t>(total));
    return tree;
}

// The rows to delete, in the order of `fromLast`.
std::vector<PGridNode> EveryOtherNode(TBaseGridTree& tree, bool fromLast)
{
    std::vector<PGridNode> doomed;
    int i = 0;
    for (PGridNode run = tree.GetFirstNoInit(); run; run = tree.GetNextNoInit(run), ++i) {
        if (i % 2 == 0)
            doomed.push_back(run);
    }
    if (fromLast)
        std::reverse(doomed.begin(), doomed.end());
    return doomed;
}

// bracket=0: every delete on its own; bracket=1: all of them inside one
// update bracket. fromLast=0: the first doomed row first; 1: the last first.
void BM_Tree_DeleteEveryOther(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    const bool bracket = state.range(1) != 0;
    const bool fromLast = state.range(2) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = MakeDeleteTree(total);
        const std::vector<PGridNode> doomed = EveryOtherNode(*tree, fromLast);
        state.ResumeTiming();
        if (bracket)
            tree->BeginUpdate();
        for (PGridNode node : doomed)
            tree->DeleteNode(node);
        if (bracket)
            tree->EndUpdate();
        // What the deletes left for the event loop (renumbering the rows,
        // starting the cache's validation) is part of the work.
        QCoreApplication::sendPostedEvents(tree.get());
        state.PauseTiming();
        state.counters["rows"] = tree->RootNodeCount();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree_DeleteEveryOther)
    ->ArgNames({"total", "bracket", "fromLast"})
    ->ArgsProduct({{20000, 200000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same run on a tree shown in a window, scrolled to its middle, with one
// header column (columns=1, as the planner's tables) or none (columns=0,
// where the scroll range follows the widest shown row).
void BM_Tree_DeleteEveryOtherShown(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    const bool columns = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = MakeDeleteTree(total);
        if (columns)
            tree->Header()->Columns().Add()->SetWidth(200);
        tree->resize(400, 600);
        tree->show();
        QCoreApplication::processEvents();
        tree->SetOffsetY(-int(tree->TotalHeight() / 2));
        QCoreApplication::processEvents();
        const std::vector<PGridNode> doomed = EveryOtherNode(*tree, false);
        state.ResumeTiming();
        for (PGridNode node : doomed)
            tree->DeleteNode(node);
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["rows"] = tree->RootNodeCount();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tree_DeleteEveryOtherShown)
    ->ArgNames({"total", "columns"})
    ->ArgsProduct({{20000, 200000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same rows removed from a standard item model shown by a tree view, one
// removeRow per row. fromLast=0: the first doomed row first; 1: the last first.
void BM_StandardModel_DeleteEveryOther(benchmark::State& state)
{
    const int total = static_cast<int>(state.range(0));
    const bool fromLast = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<QStandardItemModel>();
        auto view = std::make_unique<QTreeView>();
        view->setModel(model.get());
        QList<QStandardItem*> column;
        column.reserve(total);
        for (int i = 0; i < total; ++i)
            column << new QStandardItem;
        model->appendColumn(column);
        state.ResumeTiming();
        if (fromLast) {
            for (int row = (total - 1) / 2 * 2; row >= 0; row -= 2)
                model->removeRow(row);
        } else {
            // Each removal moves the later doomed rows up by one.
            for (int row = 0; row < model->rowCount(); ++row)
                model->removeRow(row);
        }
        state.PauseTiming();
        state.counters["rows"] = model->rowCount();
        view.reset();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardModel_DeleteEveryOther)
    ->ArgNames({"total", "fromLast"})
    ->ArgsProduct({{20000, 200000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
