#include "views/ChartRowIndex.h"

#include "document/MainFormDocument.h"

#include <algorithm>
#include <cmath>

namespace {

// Entries of a list sorted by date are looked at in blocks of this many: a
// block that reaches no day asked for is passed over at once.
constexpr size_t SpanBlock = 64;

// Past this many changes at once, and an eighth of the plan, filing the
// whole plan again costs less than filing each change.
constexpr size_t MaxChangesFiledOneByOne = 4096;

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
    const auto [at, added] = index.FiledAt.emplace(entry, position);
    if (!added) {
        // Its dates may have moved: the order of its list is made again.
        if (at->second == position) {
            ListOf(index, position).Sorted = false;
            return;
        }
        Unfile(entry);
        index.FiledAt.emplace(entry, position);
    }
    TRowList& list = ListOf(index, position);
    list.Entries.push_back(entry);
    list.Sorted = false;
}

void TChartRowIndex::Unfile(const TEntryData* entry)
{
    for (TTableIndex& index : FTables) {
        const auto at = index.FiledAt.find(entry);
        if (at == index.FiledAt.end())
            continue;
        TRowList& list = ListOf(index, at->second);
        const auto it = std::find(list.Entries.begin(), list.Entries.end(), entry);
        if (it != list.Entries.end()) {
            *it = list.Entries.back();
            list.Entries.pop_back();
        }
        list.Sorted = false;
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
    Query(index.Elsewhere, -1, firstDay, lastDay, found);
    for (const int32_t p : positions) {
        if (p < 0 || size_t(p) >= index.ByPosition.size())
            continue;
        TRowList& list = index.ByPosition[size_t(p)];
        if (!list.Entries.empty())
            Query(list, p, firstDay, lastDay, found);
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

void TChartRowIndex::Sort(TRowList& list, int32_t position)
{
    list.Sorted = true;
    list.SortedAt = FDocument.Document().EndsMarkedEpoch(position);
    list.ByFrom.clear();
    list.Unsure.clear();
    list.ByFrom.reserve(list.Entries.size());
    for (TEntryData* entry : list.Entries) {
        if (entry->EndDateDirty()) {
            list.Unsure.push_back(entry);
            continue;
        }
        TSpan span{entry->Start(), std::max(entry->Start(), entry->End()), entry};
        if (entry->Termin() != 0) {
            span.From = std::min(span.From, entry->Termin());
            span.To = std::max(span.To, entry->Termin());
        }
        // A date that is no number is no place: asked for by every query.
        if (std::isnan(span.From) || std::isnan(span.To))
            list.Unsure.push_back(entry);
        else
            list.ByFrom.push_back(span);
    }
    std::sort(list.ByFrom.begin(), list.ByFrom.end(), [](const TSpan& a, const TSpan& b) { return a.From < b.From; });
    list.BlockReach.assign((list.ByFrom.size() + SpanBlock - 1) / SpanBlock,
                           -std::numeric_limits<double>::infinity());
    for (size_t i = 0; i < list.ByFrom.size(); ++i)
        list.BlockReach[i / SpanBlock] = std::max(list.BlockReach[i / SpanBlock], list.ByFrom[i].To);
}

void TChartRowIndex::Query(TRowList& list, int32_t position, double firstDay, double lastDay,
                           std::vector<TEntryData*>& found)
{
    if (list.Sorted && list.SortedAt != FDocument.Document().EndsMarkedEpoch(position))
        list.Sorted = false;
    if (list.Sorted) {
        // An end computed since the order was made is filed by its date now;
        // one that moved was announced and has unsorted the list already.
        for (const TEntryData* entry : list.Unsure) {
            if (!entry->EndDateDirty()) {
                list.Sorted = false;
                break;
            }
        }
    }
    if (!list.Sorted)
        Sort(list, position);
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
