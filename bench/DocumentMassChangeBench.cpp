// Changes of many entries at once, at 5,000, 50,000 and 500,000 entries:
// each should grow about tenfold per tenfold entries. Deleting every entry
// of a table in one undo group (as the delete of a selection does), undoing
// that group, and reading a whole-document undo snapshot back. Beside the
// delete, the same deletes done one by one outside any walk (no update
// bracket: each delete lays the tree out anew), where that is cheap enough.
#include "BenchSupport.h"
#include "document/MainFormDocument.h"
#include "document/MemIniFile.h"
#include "platform/FormatSettings.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Tasks with their cells written straight into the entries.
std::unique_ptr<TMainFormDocument> DocumentWithTasks(int count)
{
    return orvbench::DocumentWithTasks(count, [](TMainFormDocument& document, int i) {
        TEntryData* entry = document.InsertEntry(document.NextEntryId(), tbTable);
        document.SetCellTextRaw(entry, 0, QStringLiteral("Position 2"));
        document.SetCellTextRaw(entry, 1, QStringLiteral("01/02/2024"));
        document.SetCellTextRaw(entry, 3, QStringLiteral("2"));
        document.SetCellTextRaw(entry, 5, QStringLiteral("Task ") + QString::number(i));
    });
}

void BM_DeleteAllInOneGroup(benchmark::State& state)
{
    TFormatSettingsScope settings{TFormatSettings()};
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMainFormDocument> document = DocumentWithTasks(count);
        state.ResumeTiming();
        orvbench::DeleteAllInOneGroup(*document);
        state.PauseTiming();
        if (document->GetEntryCount(tbTable) != 0)
            state.SkipWithError("entries are left");
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteAllInOneGroup)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same deletes one by one, outside a walk: no bracket.
void BM_DeleteAllOneByOne(benchmark::State& state)
{
    TFormatSettingsScope settings{TFormatSettings()};
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMainFormDocument> document = DocumentWithTasks(count);
        const std::vector<TEntryData*> entries = orvbench::AllEntries(*document);
        state.ResumeTiming();
        {
            TMainFormDocument::TUndoGroupGuard group(*document);
            for (TEntryData* entry : entries)
                document->DeleteEntry(entry, eoLocal);
        }
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteAllOneByOne)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Undoing a group of deletes at 5k to 500k entries is BM_UndoGroupOfDeletes
// (UndoBench.cpp), beside Qt's undo stack.

void BM_ReadUndoSnapshot(benchmark::State& state)
{
    TFormatSettingsScope settings{TFormatSettings()};
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMainFormDocument> document = DocumentWithTasks(count);
        TMemIniFile snapshot;
        document->WriteUndoSnapshot(snapshot);
        state.ResumeTiming();
        document->ReadUndoSnapshot(snapshot);
        state.PauseTiming();
        if (document->GetEntryCount(tbTable) != count)
            state.SkipWithError("the snapshot did not come back whole");
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadUndoSnapshot)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
