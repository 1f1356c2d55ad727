#include "views/ChartRowIndex.h"

#include "document/MainFormDocument.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// Entries of a list sorted by date are looked at in blocks of this many: a
// block that reaches no day asked for is passed over at once.
constexpr size_t SpanBlock = 64;

// Past this many changes at once, and an eighth of the plan, filing the
// whole plan again costs less than filing each change.
constexpr size_t MaxChangesFiledOneByOne = 4096;

// Past this many entries of a row to put in their places again, sorting
// the row anew costs less than moving each past its neighbours.
constexpr size_t MaxPlacedAgain = 32;

// The earliest day an entry reaches: what its place by date is.
double FromOf(const TEntryData* entry)
{
    return entry->Termin() != 0 ? std::min(entry->Start(), entry->Termin()) : entry->Start();
}

// The days an entry reaches, or false when it has no place by date: its
// end is to be computed, or a date is no number.
bool ReachOf(const TEntryData* entry, double& from, double& to)
{
    if (entry->EndDateDirty())
        return false;
    from = entry->Start();
    to = std::max(entry->Start(), entry->End());
    if (entry->Termin() != 0) {
        from = std::min(from, entry->Termin());
        to = std::max(to, entry->Termin());
    }
    return !std::isnan(from) && !std::isnan(to);
}

// The order of a row: by the day reached first, ties by the entry.
bool Before(double fromA, const TEntryData* a, double fromB, const TEntryData* b)
{
    return fromA < fromB || (fromA == fromB && std::less<const TEntryData*>()(a, b));
}

} // namespace

TChartRowIndex::TChartRowIndex(TMainFormDocument& document) : FDocument(document)
{
    FConnection = QObject::connect(&document.Document(), &TDocument::Changed,
                                   [this](const TDocumentChanges& changes) { Changed(changes); });
}

TChartRowIndex::~TChartRowIndex()
{
    QObject::disconnect(FConnection);
}

size_t TChartRowIndex::Count() const
{
    return FTables[tbTable].FiledAt.size() + FTables[tbExclude].FiledAt.size();
}

std::optional<size_t> TChartRowIndex::CountByPosition(TWhichTable table,
                                                      const std::function<bool(int32_t position)>& counted)
{
    if (table > tbExclude || FDocument.Document().ChangeDepth() > 0)
        return std::nullopt;
    if (FStale)
        Rebuild();
    const TTableIndex& index = FTables[table];
    size_t count = 0;
    for (size_t p = 0; p < index.ByPosition.size(); ++p) {
        if (!index.ByPosition[p].Entries.empty() && counted(int32_t(p)))
            count += index.ByPosition[p].Entries.size();
    }
    if (counted(UnassignedPosition))
        count += index.Unassigned;
    if (counted(-1))
        count += index.Elsewhere.Entries.size() - index.Unassigned;
    return count;
}

int32_t TChartRowIndex::PositionOf(const TEntryData* entry) const
{
    // Positions are few (each costs a chart row); an index beyond any the
    // document allows is filed with the entries that have none.
    const int32_t p = entry->PositionIndex();
    return p >= 0 && p < TMainFormDocument::MaxPositionRows ? p : -1;
}

TChartRowIndex::TRowList& TChartRowIndex::ListOf(TTableIndex& index, int32_t position)
{
    if (position < 0)
        return index.Elsewhere;
    if (size_t(position) >= index.ByPosition.size())
        index.ByPosition.resize(size_t(position) + 1);
    return index.ByPosition[size_t(position)];
}

void TChartRowIndex::File(TEntryData* entry)
{
    if (entry->Table() > tbExclude)
        return;
    TTableIndex& index = FTables[entry->Table()];
    const int32_t position = PositionOf(entry);
    const bool unassigned = entry->PositionIndex() == UnassignedPosition;
    auto [at, added] = index.FiledAt.try_emplace(entry);
    if (!added) {
        if (at->second.Position == position && at->second.Unassigned == unassigned) {
            // Its dates may have moved: it is put in its place again.
            TRowList& list = ListOf(index, position);
            if (list.Sorted)
                MarkStale(list, at->second);
            else
                at->second.From = FromOf(entry);
            return;
        }
        Unfile(entry);
        at = index.FiledAt.try_emplace(entry).first;
    }
    TFiled& filed = at->second;
    filed = TFiled{entry, position, false, FromOf(entry), unassigned};
    if (unassigned)
        ++index.Unassigned;
    TRowList& list = ListOf(index, position);
    list.Entries.push_back(entry);
    if (list.Sorted) {
        filed.Stale = true;
        list.Stale.push_back(TStale{entry, false, 0});
    }
}

void TChartRowIndex::MarkStale(TRowList& list, TFiled& filed)
{
    if (filed.Stale)
        return;
    filed.Stale = true;
    list.Stale.push_back(TStale{filed.Entry, true, filed.From});
}

void TChartRowIndex::Unfile(const TEntryData* entry)
{
    for (TTableIndex& index : FTables) {
        const auto at = index.FiledAt.find(entry);
        if (at == index.FiledAt.end())
            continue;
        TRowList& list = ListOf(index, at->second.Position);
        const auto it = std::find(list.Entries.begin(), list.Entries.end(), entry);
        if (it != list.Entries.end()) {
            *it = list.Entries.back();
            list.Entries.pop_back();
        }
        // Its place is taken out when the list is next asked for; a stale
        // one already is to be.
        if (list.Sorted)
            MarkStale(list, at->second);
        if (at->second.Unassigned)
            --index.Unassigned;
        index.FiledAt.erase(at);
        return;
    }
}

void TChartRowIndex::Changed(const TDocumentChanges& changes)
{
    if (FStale)
        return;
    const size_t work = changes.Removed.size() + changes.Added.size() + changes.Changed.size();
    if (changes.Replaced || changes.AllEntriesChanged ||
        (work > MaxChangesFiledOneByOne && work > Count() / 8)) {
        FStale = true;
        for (TTableIndex& index : FTables)
            index = TTableIndex();
        return;
    }
    for (const TDocumentChanges::TRemoved& removed : changes.Removed)
        Unfile(removed.Entry);
    for (TEntryData* entry : changes.Added)
        File(entry);
    for (const TDocumentChanges::TChanged& changed : changes.Changed) {
        if (changed.Derived)
            File(changed.Entry);
    }
}

void TChartRowIndex::Rebuild()
{
    FStale = false;
    ++FRebuilds;
    for (const TWhichTable table : {tbTable, tbExclude}) {
        TTableIndex& index = FTables[table];
        index = TTableIndex();
        TDocumentGridTree* tree = FDocument.TreeOfTable(table);
        if (!tree)
            continue;
        index.FiledAt.reserve(size_t(tree->RootNode()->ChildCount));
        for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node)) {
            if (TEntryData* entry = FDocument.EntryOfNode(tree, node))
                File(entry);
        }
    }
}

void TChartRowIndex::ForEachEntryOfRows(TWhichTable table, int32_t firstRow, int32_t lastRow,
                                         const std::function<bool(int32_t row)>& rowShown,
                                         const std::function<void(TEntryData* entry)>& visit, double firstDay,
                                         double lastDay)
{
    if (table > tbExclude)
        return;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, int32_t(FDocument.GroupPositions().Count()) - 1);
    const auto rowAsked = [&](int32_t row) { return row >= firstRow && row <= lastRow && rowShown(row); };
    if (FDocument.Document().ChangeDepth() > 0) {
        // Changes are being made (a paint while a long operation lets the
        // event loop run, a question in the middle of a user action): the
        // entries that went meanwhile are announced only when the changes
        // are done, so the index may still name them. The trees hold what is.
        const std::vector<int32_t>& rows = FDocument.PositionRows();
        const auto shown = [&](int32_t p) { return size_t(p) < rows.size() && rowAsked(rows[size_t(p)]); };
        const auto positionShown = [&](int32_t p) {
            if (p < 0)
                return true;
            if (table == tbTable)
                return shown(p);
            // An absence covers every row of its resource.
            for (const int32_t q : FDocument.RowPositionsOf(p)) {
                if (shown(q))
                    return true;
            }
            return false;
        };
        TDocumentGridTree* tree = FDocument.TreeOfTable(table);
        for (PGridNode node = tree ? tree->GetFirstNoInit() : nullptr; node; node = tree->GetNextNoInit(node)) {
            TEntryData* entry = FDocument.EntryOfNode(tree, node);
            if (entry && positionShown(PositionOf(entry)))
                visit(entry);
        }
        return;
    }
    if (FStale)
        Rebuild();
    TTableIndex& index = FTables[table];
    // The positions shown on the rows asked for; an absence is filed at one
    // position of its resource and covers every row of it.
    std::vector<int32_t> positions;
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        if (!rowShown(row))
            continue;
        for (const int32_t q : FDocument.PositionsOfRow(row)) {
            if (table == tbTable)
                positions.push_back(q);
            else
                positions.insert(positions.end(), FDocument.RowPositionsOf(q).begin(), FDocument.RowPositionsOf(q).end());
        }
    }
    if (table != tbTable) {
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    }
    std::vector<TEntryData*> found;
    Query(index, index.Elsewhere, -1, firstDay, lastDay, found);
    for (const int32_t p : positions) {
        if (p < 0 || size_t(p) >= index.ByPosition.size())
            continue;
        TRowList& list = index.ByPosition[size_t(p)];
        if (!list.Entries.empty())
            Query(index, list, p, firstDay, lastDay, found);
    }
    // In the tree's order: of two bars on one spot, the later lies on top.
    std::vector<std::pair<uint32_t, TEntryData*>> ordered;
    ordered.reserve(found.size());
    for (TEntryData* entry : found) {
        if (entry->Tree() && entry->Node())
            ordered.emplace_back(entry->Tree()->GetNodeIndex(entry->Node()), entry);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, entry] : ordered)
        visit(entry);
}

TChartRowIndex::TOrder TChartRowIndex::OrderOf(TWhichTable table, int32_t position)
{
    TOrder order;
    if (table > tbExclude)
        return order;
    if (FStale)
        Rebuild();
    TTableIndex& index = FTables[table];
    if (position >= 0 && size_t(position) >= index.ByPosition.size())
        return order;
    TRowList& list = ListOf(index, position);
    Order(index, list, position);
    for (const TSpan& span : list.ByFrom)
        order.ByDate.push_back(span.Entry);
    order.Unsure = list.Unsure;
    std::sort(order.Unsure.begin(), order.Unsure.end(), std::less<const TEntryData*>());
    return order;
}

void TChartRowIndex::Sort(TTableIndex& index, TRowList& list, int32_t position)
{
    // The entries still to be put in place are sorted with the rest.
    for (const TStale& stale : list.Stale) {
        const auto at = index.FiledAt.find(stale.Entry);
        if (at != index.FiledAt.end() && at->second.Stale && at->second.Position == position) {
            at->second.Stale = false;
            at->second.From = FromOf(at->second.Entry);
        }
    }
    list.Stale.clear();
    ++FRowsSorted;
    list.Sorted = true;
    list.SortedAt = FDocument.Document().EndsMarkedEpoch(-1);
    list.ByFrom.clear();
    list.Unsure.clear();
    list.ByFrom.reserve(list.Entries.size());
    for (TEntryData* entry : list.Entries) {
        TSpan span{0, 0, entry};
        if (ReachOf(entry, span.From, span.To))
            list.ByFrom.push_back(span);
        else
            list.Unsure.push_back(entry);
    }
    std::sort(list.ByFrom.begin(), list.ByFrom.end(),
              [](const TSpan& a, const TSpan& b) { return Before(a.From, a.Entry, b.From, b.Entry); });
    list.BlockReach.assign((list.ByFrom.size() + SpanBlock - 1) / SpanBlock,
                           -std::numeric_limits<double>::infinity());
    for (size_t i = 0; i < list.ByFrom.size(); ++i)
        list.BlockReach[i / SpanBlock] = std::max(list.BlockReach[i / SpanBlock], list.ByFrom[i].To);
}

void TChartRowIndex::PlaceAgain(TTableIndex& index, TRowList& list, int32_t position, const TStale& stale,
                                size_t& firstMoved, size_t& lastMoved)
{
    constexpr size_t Nowhere = std::numeric_limits<size_t>::max();
    std::vector<TSpan>& spans = list.ByFrom;
    const auto placeOf = [&spans](double from, const TEntryData* entry) {
        return size_t(std::lower_bound(spans.begin(), spans.end(), std::make_pair(from, entry),
                                       [](const TSpan& span, const std::pair<double, const TEntryData*>& key) {
                                           return Before(span.From, span.Entry, key.first, key.second);
                                       }) -
                      spans.begin());
    };
    // Where it lies: at the date it was placed by, or among those every
    // query names; a date that moved unannounced is searched for.
    size_t was = Nowhere;
    if (stale.Placed) {
        const size_t at = placeOf(stale.From, stale.Entry);
        if (at < spans.size() && spans[at].Entry == stale.Entry) {
            was = at;
        } else if (const auto unsure = std::find(list.Unsure.begin(), list.Unsure.end(), stale.Entry);
                   unsure != list.Unsure.end()) {
            *unsure = list.Unsure.back();
            list.Unsure.pop_back();
        } else {
            const auto found = std::find_if(spans.begin(), spans.end(),
                                            [&](const TSpan& span) { return span.Entry == stale.Entry; });
            if (found != spans.end())
                was = size_t(found - spans.begin());
        }
    }
    // What it is now, if it is still filed here.
    TEntryData* entry = nullptr;
    const auto filed = index.FiledAt.find(stale.Entry);
    if (filed != index.FiledAt.end() && filed->second.Stale && filed->second.Position == position) {
        entry = filed->second.Entry;
        filed->second.Stale = false;
        filed->second.From = FromOf(entry);
    }
    TSpan span{0, 0, entry};
    const bool placed = entry && ReachOf(entry, span.From, span.To);
    if (was != Nowhere && placed) {
        // Moved past its neighbours only: what lies between shifts by one.
        const size_t at = placeOf(span.From, entry);
        size_t to = at;
        if (at > was) {
            to = at - 1;
            std::rotate(spans.begin() + std::ptrdiff_t(was), spans.begin() + std::ptrdiff_t(was) + 1,
                        spans.begin() + std::ptrdiff_t(at));
        } else {
            std::rotate(spans.begin() + std::ptrdiff_t(at), spans.begin() + std::ptrdiff_t(was),
                        spans.begin() + std::ptrdiff_t(was) + 1);
        }
        spans[to] = span;
        firstMoved = std::min({firstMoved, was, to});
        lastMoved = lastMoved == Nowhere ? lastMoved : std::max({lastMoved, was, to});
        return;
    }
    if (was != Nowhere) {
        spans.erase(spans.begin() + std::ptrdiff_t(was));
        firstMoved = std::min(firstMoved, was);
        lastMoved = Nowhere;
    }
    if (placed) {
        const size_t at = placeOf(span.From, entry);
        spans.insert(spans.begin() + std::ptrdiff_t(at), span);
        firstMoved = std::min(firstMoved, at);
        lastMoved = Nowhere;
    } else if (entry) {
        list.Unsure.push_back(entry);
    }
}

void TChartRowIndex::Order(TTableIndex& index, TRowList& list, int32_t position)
{
    if (!list.Sorted) {
        Sort(index, list, position);
        return;
    }
    // Ends marked since the order was made may move: those entries are put
    // in place again, or the whole row is sorted when the document no
    // longer knows them all.
    const TDocument& document = FDocument.Document();
    if (document.EndsMarkedEpoch(position) > list.SortedAt) {
        std::vector<const TEntryData*> entries;
        if (!document.EntriesMarkedSince(list.SortedAt, entries)) {
            Sort(index, list, position);
            return;
        }
        for (const TEntryData* entry : entries) {
            const auto at = index.FiledAt.find(entry);
            if (at != index.FiledAt.end() && at->second.Position == position)
                MarkStale(list, at->second);
        }
    }
    list.SortedAt = document.EndsMarkedEpoch(-1);
    constexpr size_t Nowhere = std::numeric_limits<size_t>::max();
    size_t firstMoved = Nowhere;
    size_t lastMoved = 0;
    // Twice: the stale ones first, which takes out those that went; then an
    // end computed since the entry was set aside gives it a place by date.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (TEntryData* entry : list.Unsure) {
                double from = 0;
                double to = 0;
                if (!ReachOf(entry, from, to))
                    continue;
                if (const auto at = index.FiledAt.find(entry); at != index.FiledAt.end())
                    MarkStale(list, at->second);
            }
        }
        if (list.Stale.empty())
            continue;
        if (list.Stale.size() > MaxPlacedAgain) {
            Sort(index, list, position);
            return;
        }
        const std::vector<TStale> stale = std::move(list.Stale);
        list.Stale.clear();
        for (const TStale& each : stale)
            PlaceAgain(index, list, position, each, firstMoved, lastMoved);
    }
    // The reach of the blocks whose spans changed.
    const size_t count = list.ByFrom.size();
    list.BlockReach.resize((count + SpanBlock - 1) / SpanBlock);
    if (firstMoved >= count)
        return;
    const size_t last = std::min(lastMoved, count - 1);
    for (size_t block = firstMoved / SpanBlock; block <= last / SpanBlock; ++block) {
        double reach = -std::numeric_limits<double>::infinity();
        const size_t stop = std::min(count, (block + 1) * SpanBlock);
        for (size_t i = block * SpanBlock; i < stop; ++i)
            reach = std::max(reach, list.ByFrom[i].To);
        list.BlockReach[block] = reach;
    }
}

void TChartRowIndex::Query(TTableIndex& index, TRowList& list, int32_t position, double firstDay, double lastDay,
                           std::vector<TEntryData*>& found)
{
    Order(index, list, position);
    found.insert(found.end(), list.Unsure.begin(), list.Unsure.end());
    // A bar drawn on a day's edge belongs to both days it touches.
    const double first = firstDay - 1;
    const double last = lastDay + 1;
    const auto end = std::upper_bound(list.ByFrom.begin(), list.ByFrom.end(), last,
                                      [](double day, const TSpan& span) { return day < span.From; });
    const size_t count = size_t(end - list.ByFrom.begin());
    for (size_t block = 0; block * SpanBlock < count; ++block) {
        if (list.BlockReach[block] < first)
            continue;
        const size_t stop = std::min(count, (block + 1) * SpanBlock);
        for (size_t i = block * SpanBlock; i < stop; ++i) {
            if (list.ByFrom[i].To >= first)
                found.push_back(list.ByFrom[i].Entry);
        }
    }
}
