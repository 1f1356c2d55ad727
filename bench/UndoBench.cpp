// The undo stack: undoing and then redoing 1,000 single cell edits (target
// < 50 ms for both), and undoing one group of 50,000 deletes (target < 2 s),
// which re-creates every entry with its cells in its old place.
#include "BenchSupport.h"
#include "document/MainFormDocument.h"
#include "platform/FormatSettings.h"

#include <QStandardItemModel>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Tasks entered as the user would, one cell at a time.
std::unique_ptr<TMainFormDocument> DocumentWithTasks(int count)
{
    return orvbench::DocumentWithTasks(count, [](TMainFormDocument& document, int i) {
        TEntryData* entry = document.AddEntry(document.NextEntryId(), tbTable, eoQuiet, -1.0, -1, -1);
        document.SetCellText(entry, 0, QStringLiteral("Position 2"), eoQuiet);
        document.SetCellText(entry, 1, QStringLiteral("01/02/2024"), eoQuiet);
        document.SetCellText(entry, 3, QStringLiteral("2"), eoQuiet);
        document.SetCellText(entry, 5, QStringLiteral("Task ") + QString::number(i), eoQuiet);
    });
}

using orvbench::AllEntries;

void BM_UndoRedoThousandEdits(benchmark::State& state)
{
    TFormatSettingsScope settings{TFormatSettings()};
    std::unique_ptr<TMainFormDocument> document = DocumentWithTasks(1000);
    const std::vector<TEntryData*> entries = AllEntries(*document);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        document->UndoRedo().Clear();
        // A new text each round: an unchanged text would record nothing.
        ++round;
        for (int i = 0; i < 1000; ++i)
            document->SetCellText(entries[i], 5, QStringLiteral("Edit %1 %2").arg(round).arg(i), eoLocal);
        state.ResumeTiming();
        while (document->UndoRedo().CanUndo())
            document->UndoRedo().Undo();
        while (document->UndoRedo().CanRedo())
            document->UndoRedo().Redo();
        if (document->UndoRedo().UndoList().size() != 1000)
            state.SkipWithError("the edits were not all replayed");
    }
    state.counters["edits"] = double(document->UndoRedo().UndoList().size());
}
BENCHMARK(BM_UndoRedoThousandEdits)->Unit(benchmark::kMillisecond);

void BM_UndoGroupOfDeletes(benchmark::State& state)
{
    TFormatSettingsScope settings{TFormatSettings()};
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMainFormDocument> document = DocumentWithTasks(count);
        orvbench::DeleteAllInOneGroup(*document);
        state.ResumeTiming();
        document->UndoRedo().Undo();
        state.PauseTiming();
        if (document->GetEntryCount(tbTable) != count)
            state.SkipWithError("not every entry came back");
        state.counters["rows"] = double(document->GetEntryCount(tbTable));
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoGroupOfDeletes)
    ->Arg(5000)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// Qt's own undo stack beside it: the same edits and deletes on a standard
// item model of the same rows, each a command that stores the old texts. Both
// sides undo and redo the same 1,000 edits ("edits") and bring back the same
// rows with their six texts ("rows"); the document also puts each entry back
// into its table's tree at its old place with its id and derived fields,
// while the model has no view attached.
class TSetTextCommand : public QUndoCommand
{
public:
    TSetTextCommand(QStandardItemModel& model, int row, const QString& text)
        : FModel(model), FRow(row), FOld(model.item(row, 5)->text()), FNew(text)
    {
    }
    void undo() override { FModel.item(FRow, 5)->setText(FOld); }
    void redo() override { FModel.item(FRow, 5)->setText(FNew); }

private:
    QStandardItemModel& FModel;
    int FRow;
    QString FOld;
    QString FNew;
};

class TRemoveRowCommand : public QUndoCommand
{
public:
    TRemoveRowCommand(QStandardItemModel& model, int row, QUndoCommand* parent)
        : QUndoCommand(parent), FModel(model), FRow(row)
    {
    }
    void undo() override
    {
        QList<QStandardItem*> items;
        for (const QString& text : FTexts)
            items.append(new QStandardItem(text));
        FModel.insertRow(FRow, items);
    }
    void redo() override
    {
        FTexts.clear();
        for (int column = 0; column < FModel.columnCount(); ++column)
            FTexts.append(FModel.item(FRow, column)->text());
        FModel.removeRow(FRow);
    }

private:
    QStandardItemModel& FModel;
    int FRow;
    QStringList FTexts;
};

std::unique_ptr<QStandardItemModel> ModelWithTasks(int count)
{
    auto model = std::make_unique<QStandardItemModel>(count, 6);
    for (int i = 0; i < count; ++i) {
        const QStringList texts{QStringLiteral("Position 2"),
                                QStringLiteral("01/02/2024"),
                                QString(),
                                QStringLiteral("2"),
                                QString(),
                                QStringLiteral("Task ") + QString::number(i)};
        for (int column = 0; column < 6; ++column)
            model->setItem(i, column, new QStandardItem(texts[column]));
    }
    return model;
}

void BM_QUndoStackThousandEdits(benchmark::State& state)
{
    std::unique_ptr<QStandardItemModel> model = ModelWithTasks(1000);
    QUndoStack stack;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stack.clear();
        ++round;
        for (int i = 0; i < 1000; ++i)
            stack.push(new TSetTextCommand(*model, i, QStringLiteral("Edit %1 %2").arg(round).arg(i)));
        state.ResumeTiming();
        while (stack.canUndo())
            stack.undo();
        while (stack.canRedo())
            stack.redo();
    }
    state.counters["edits"] = double(stack.count());
}
BENCHMARK(BM_QUndoStackThousandEdits)->Unit(benchmark::kMillisecond);

void BM_QUndoStackGroupOfDeletes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QStandardItemModel> model = ModelWithTasks(count);
        QUndoStack stack;
        auto* group = new QUndoCommand;
        // From the last row up, so that each command's row stays valid.
        for (int row = count - 1; row >= 0; --row)
            new TRemoveRowCommand(*model, row, group);
        stack.push(group);
        state.ResumeTiming();
        stack.undo();
        state.PauseTiming();
        if (model->rowCount() != count)
            state.SkipWithError("not every row came back");
        state.counters["rows"] = double(model->rowCount());
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QUndoStackGroupOfDeletes)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
