/*
 * Picks the next overlapping task without examining the whole table after each change.
 * FileEveryTask sorts the tasks into rows, Touched marks the rows a changed task left or entered,
 * and Next settles the marked rows and takes the answer from FLater or FEarliest. Each row gives
 * these at most one key apiece, and FKeys remembers which, so that Settle can take them out again.
 * When a task's place is unknown, FWhole makes Next file everything afresh.
 */
#include "document/OverlapSolverRows.h"

#include "document/DateRoutines.h"
#include "document/MainFormDocument.h"

#include <algorithm>
#include <limits>

TOverlapSolverRows::TOverlapSolverRows(TMainFormDocument& document) : FDocument(document) {}

void TOverlapSolverRows::FileEveryTask()
{
    FWhole = false;
    FRows.clear();
    FKeys.clear();
    FDirty.clear();
    FIsDirty.clear();
    FLater.clear();
    FEarliest.clear();
    size_t order = 0;
    FDocument.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        // Counted before the checks, so skipped tasks use up a number too and Order stays the
        // place in the table's sequence.
        const size_t mine = order++;
        if (entry->PositionIndex() < 0)
            return;
        const int32_t row = FDocument.EntryRow(entry);
        if (row < 0)
            return;
        if (size_t(row) >= FRows.size())
            FRows.resize(size_t(row) + 1);
        FRows[size_t(row)].push_back({mine, entry});
    });
    FKeys.resize(FRows.size());
    FIsDirty.assign(FRows.size(), false);
    for (size_t row = 0; row < FRows.size(); ++row) {
        if (!FRows[row].empty())
            MarkDirty(int32_t(row));
    }
}

// Grows the three vectors together, so that the row can be used as an index afterwards. FIsDirty
// keeps a row from entering FDirty twice; a negative row means none and is ignored.
void TOverlapSolverRows::MarkDirty(int32_t row)
{
    if (row < 0)
        return;
    if (size_t(row) >= FRows.size()) {
        FRows.resize(size_t(row) + 1);
        FKeys.resize(size_t(row) + 1);
        FIsDirty.resize(size_t(row) + 1, false);
    }
    if (!FIsDirty[size_t(row)]) {
        FIsDirty[size_t(row)] = true;
        FDirty.push_back(row);
    }
}

// Expects the change to be done already and rowBefore to be the row from before it. With FWhole
// set there is nothing to track, as the next call of Next files every task.
void TOverlapSolverRows::Touched(TEntryData* entry, int32_t rowBefore)
{
    if (FWhole || !entry)
        return;
    const int32_t rowNow = entry->PositionIndex() < 0 ? -1 : FDocument.EntryRow(entry);
    if (rowNow == rowBefore) {
        MarkDirty(rowNow);
        return;
    }
    std::optional<size_t> order;
    if (rowBefore >= 0 && size_t(rowBefore) < FRows.size()) {
        std::vector<TMember>& members = FRows[size_t(rowBefore)];
        const auto it =
            std::find_if(members.begin(), members.end(), [entry](const TMember& m) { return m.Entry == entry; });
        if (it != members.end()) {
            order = it->Order;
            members.erase(it);
        }
    }
    MarkDirty(rowBefore);
    if (rowNow < 0)
        return;
    // A task that was not filed has no known place in the table's order.
    if (!order) {
        FWhole = true;
        return;
    }
    // Must come before the line below, because it grows FRows when the row is new.
    MarkDirty(rowNow);
    FRows[size_t(rowNow)].push_back({*order, entry});
}

void TOverlapSolverRows::Settle(int32_t row)
{
    TRowKeys& keys = FKeys[size_t(row)];
    // The old keys are removed by their stored copies: a key built now could differ, since the
    // task's start may have changed.
    if (keys.Later)
        FLater.erase(keys.LaterKey);
    if (keys.Earliest)
        FEarliest.erase(keys.EarliestKey);
    keys = TRowKeys();

    struct TItem
    {
        int64_t Start;
        int64_t End;
        size_t Order;
        TEntryData* Entry;
    };
    std::vector<TItem> items;
    items.reserve(FRows[size_t(row)].size());
    for (const TMember& member : FRows[size_t(row)]) {
        TEntryData* entry = member.Entry;
        if (entry->Valid() && entry->PositionIndex() >= 0 && FDocument.EntryRow(entry) == row)
            items.push_back({DateTimeToMinutes(entry->Start()), DateTimeToMinutes(entry->End()), member.Order, entry});
    }
    std::sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) {
        return std::tie(a.Start, a.End, a.Order) < std::tie(b.Start, b.End, b.Order);
    });
    const int64_t gap = FDocument.EndGapMinutes(tbTable);
    // A row's listed tasks come in the list in this order (each is listed
    // first beside a partner after it, or as the partner of the one before):
    // the first of equal starts is the one listed first.
    int64_t reach = std::numeric_limits<int64_t>::min();
    for (size_t i = 0; i < items.size(); ++i) {
        const TItem& item = items[i];
        // Overlapped by one before it in the order: the latest end before it reaches past its start.
        const bool overlapped = i > 0 && reach + gap > item.Start;
        reach = std::max(reach, item.End);
        if (!FDocument.IsInOverlapList(item.Entry))
            continue;
        // The negated row puts the higher row first among equal starts: -5 sorts before -2.
        const TKey key{item.Entry->Start(), -row, i, item.Entry};
        if (!keys.Earliest || item.Entry->Start() < std::get<0>(keys.EarliestKey)) {
            keys.Earliest = true;
            keys.EarliestKey = key;
        }
        if (overlapped && (!keys.Later || item.Entry->Start() < std::get<0>(keys.LaterKey))) {
            keys.Later = true;
            keys.LaterKey = key;
        }
    }
    if (keys.Later)
        FLater.insert(keys.LaterKey);
    if (keys.Earliest)
        FEarliest.insert(keys.EarliestKey);
}

TEntryData* TOverlapSolverRows::Next()
{
    if (FWhole)
        FileEveryTask();
    for (const int32_t row : FDirty) {
        FIsDirty[size_t(row)] = false;
        Settle(row);
    }
    FDirty.clear();
    if (!FDocument.HasOverlapList())
        return nullptr;
    // A task that overlaps one before it in its row has priority; the earliest listed task serves
    // only when there is none.
    if (!FLater.empty())
        return std::get<3>(*FLater.begin());
    return FEarliest.empty() ? nullptr : std::get<3>(*FEarliest.begin());
}
