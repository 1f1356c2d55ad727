// The document's entries: adding 50,000 entries with fresh ids to the Tasks
// table (target < 100 ms), one by one as a user's commands do and inside a
// tree update bracket as reading a document does; and looking every one of
// them up by its id.
#include "document/MainFormDocument.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int EntryCount = 50000;

std::unique_ptr<TMainFormDocument> EmptyDocument()
{
    auto document = std::make_unique<TMainFormDocument>();
    document->InitDefaultTable(tbTable);
    document->InitDefaultTable(tbExclude);
    return document;
}

void AddEntries(TMainFormDocument& document)
{
    for (int i = 0; i < EntryCount; ++i)
        benchmark::DoNotOptimize(document.InsertEntry(document.NextEntryId(), tbTable));
}

void BM_AddEntriesWithIds(benchmark::State& state)
{
    const bool bracketed = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TMainFormDocument> document = EmptyDocument();
        TDocumentGridTree* tree = document->TreeOfTable(tbTable);
        state.ResumeTiming();
        if (bracketed)
            tree->BeginUpdate();
        AddEntries(*document);
        if (bracketed)
            tree->EndUpdate();
        state.PauseTiming();
        if (document->GetEntryCount(tbTable) != EntryCount)
            state.SkipWithError("entries missing");
        document.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_AddEntriesWithIds)->ArgName("bracketed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FindEveryEntryById(benchmark::State& state)
{
    std::unique_ptr<TMainFormDocument> document = EmptyDocument();
    AddEntries(*document);
    std::vector<int32_t> ids;
    ids.reserve(EntryCount);
    document->ForEachEntry(tbTable, esAll, [&ids](TEntryData* entry) { ids.push_back(entry->Id()); });
    for (auto _ : state) {
        int found = 0;
        for (int32_t id : ids)
            found += document->FindEntryById(id) != nullptr;
        if (found != EntryCount)
            state.SkipWithError("entry not found");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_FindEveryEntryById)->Unit(benchmark::kMillisecond);

} // namespace
