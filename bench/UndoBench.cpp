// The undo stack: undoing and then redoing 1,000 single cell edits (target
// < 50 ms for both), and undoing one group of 50,000 deletes (target < 2 s),
// which re-creates every entry with its cells in its old place.
#include "document/MainFormDocument.h"
#include "platform/FormatSettings.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<TMainFormDocument> DocumentWithTasks(int count)
{
    auto document = std::make_unique<TMainFormDocument>();
    document->InitDefaultTable(tbTable);
    document->InitDefaultTable(tbExclude);
    TUndoSuspendGuard quiet(document->UndoRedo());
    TMainFormDocument::TBusyGuard busy(*document, QString());
    for (int i = 0; i < count; ++i) {
        TEntryData* entry = document->AddEntry(document->NextEntryId(), tbTable, eoQuiet, -1.0, -1, -1);
        document->SetCellText(entry, 0, QStringLiteral("Position 2"), eoQuiet);
        document->SetCellText(entry, 1, QStringLiteral("01/02/2024"), eoQuiet);
        document->SetCellText(entry, 3, QStringLiteral("2"), eoQuiet);
        document->SetCellText(entry, 5, QStringLiteral("Task ") + QString::number(i), eoQuiet);
    }
    return document;
}

std::vector<TEntryData*> Entries(TMainFormDocument& document)
{
    std::vector<TEntryData*> entries;
    document.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { entries.push_back(entry); });
    return entries;
}

void BM_UndoRedoThousandEdits(benchmark::State& state)
{
    TFormatSettingsScope settings{TFormatSettings()};
    std::unique_ptr<TMainFormDocument> document = DocumentWithTasks(1000);
    const std::vector<TEntryData*> entries = Entries(*document);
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
}
BENCHMARK(BM_UndoRedoThousandEdits)->Unit(benchmark::kMillisecond);

void BM_UndoGroupOfDeletes(benchmark::State& state)
{
    TFormatSettingsScope settings{TFormatSettings()};
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMainFormDocument> document = DocumentWithTasks(count);
        {
            TMainFormDocument::TUndoGroupGuard group(*document);
            document->ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { document->DeleteEntry(entry, eoLocal); });
        }
        state.ResumeTiming();
        document->UndoRedo().Undo();
        state.PauseTiming();
        if (document->GetEntryCount(tbTable) != count)
            state.SkipWithError("not every entry came back");
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoGroupOfDeletes)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
