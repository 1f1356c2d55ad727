#include "document/PositionEntries.h"

#include "document/MainFormDocument.h"

#include <algorithm>

namespace {

// Past this many changes at once, and an eighth of the plan, filing the
// whole plan again costs less than filing each change.
constexpr size_t MaxChangesFiledOneByOne = 4096;
// Past this many entries noticed between two looks, a user looks at the
// positions they touched as a whole.
constexpr size_t MaxEntriesNamed = 1024;

} // namespace

TPositionEntries::TPositionEntries(TMainFormDocument& document) : FDocument(document)
{
    FConnection = QObject::connect(&document.Document(), &TDocument::Changed,
                                   [this](const TDocumentChanges& changes) { Changed(changes); });
}

TPositionEntries::~TPositionEntries()
{
    QObject::disconnect(FConnection);
}

int32_t TPositionEntries::PositionOf(const TEntryData* entry)
{
    const int32_t p = entry->PositionIndex();
    return p >= 0 && p < TMainFormDocument::MaxPositionRows ? p : Elsewhere;
}

std::vector<TEntryData*>& TPositionEntries::ListOf(int32_t position)
{
    if (position < 0)
        return FElsewhere;
    if (size_t(position) >= FByPosition.size())
        FByPosition.resize(size_t(position) + 1);
    return FByPosition[size_t(position)];
}

void TPositionEntries::Mark(int32_t position, const TEntryData* entry)
{
    const size_t at = size_t(position + 1);
    for (TMarks& marks : FMarks) {
        if (marks.All)
            continue;
        if (at >= marks.Marked.size())
            marks.Marked.resize(at + 1, 0);
        if (!marks.Marked[at]) {
            marks.Marked[at] = 1;
            marks.Positions.push_back(position);
        }
        if (marks.EntriesOverflow)
            continue;
        if (marks.Entries.size() >= MaxEntriesNamed) {
            marks.EntriesOverflow = true;
            std::vector<const TEntryData*>().swap(marks.Entries);
        } else {
            marks.Entries.push_back(entry);
        }
    }
}

void TPositionEntries::MarkAll()
{
    for (TMarks& marks : FMarks) {
        marks.All = true;
        marks.Marked.clear();
        marks.Positions.clear();
        marks.EntriesOverflow = false;
        marks.Entries.clear();
    }
}

TEntryData* TPositionEntries::FiledAt(const TEntryData* entry, int32_t& position) const
{
    const auto at = FFiledAt.find(entry);
    if (at == FFiledAt.end())
        return nullptr;
    position = at->second;
    // Filed entries are the document's own, which it lets its derived
    // state compute (an end) on: the key is only const to be a key.
    return const_cast<TEntryData*>(at->first);
}

void TPositionEntries::File(TEntryData* entry)
{
    if (entry->Table() != tbTable)
        return;
    const int32_t position = PositionOf(entry);
    const auto [at, added] = FFiledAt.emplace(entry, position);
    if (!added) {
        if (at->second == position) {
            Mark(position, entry);
            return;
        }
        // Moved to another resource: its old row has lost it.
        Unfile(entry);
        FFiledAt.emplace(entry, position);
    }
    ListOf(position).push_back(entry);
    Mark(position, entry);
}

void TPositionEntries::Unfile(const TEntryData* entry)
{
    const auto at = FFiledAt.find(entry);
    if (at == FFiledAt.end())
        return;
    std::vector<TEntryData*>& list = ListOf(at->second);
    const auto it = std::find(list.begin(), list.end(), entry);
    if (it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
    Mark(at->second, entry);
    FFiledAt.erase(at);
}

void TPositionEntries::Changed(const TDocumentChanges& changes)
{
    if (FStale)
        return;
    const size_t work = changes.Removed.size() + changes.Added.size() + changes.Changed.size();
    if (changes.Replaced || changes.AllEntriesChanged ||
        (work > MaxChangesFiledOneByOne && work > FFiledAt.size() / 8)) {
        FStale = true;
        FByPosition.clear();
        FElsewhere.clear();
        FFiledAt.clear();
        MarkAll();
        return;
    }
    // Rows, columns and settings move every row or every end at once.
    if (changes.Rows || changes.Settings || changes.Columns[tbTable] || changes.Columns[tbExclude])
        MarkAll();
    for (const TDocumentChanges::TRemoved& removed : changes.Removed)
        Unfile(removed.Entry);
    for (TEntryData* entry : changes.Added)
        File(entry);
    for (const TDocumentChanges::TChanged& changed : changes.Changed)
        File(changed.Entry);
}

void TPositionEntries::Rebuild()
{
    FStale = false;
    ++FRebuilds;
    FByPosition.clear();
    FElsewhere.clear();
    FFiledAt.clear();
    TDocumentGridTree* tree = FDocument.TreeOfTable(tbTable);
    if (!tree)
        return;
    FFiledAt.reserve(size_t(tree->RootNode()->ChildCount));
    for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node)) {
        if (TEntryData* entry = FDocument.EntryOfNode(tree, node)) {
            const int32_t position = PositionOf(entry);
            FFiledAt.emplace(entry, position);
            ListOf(position).push_back(entry);
        }
    }
}

const std::vector<TEntryData*>& TPositionEntries::EntriesOf(int32_t position)
{
    if (FStale)
        Rebuild();
    return ListOf(position);
}

TPositionEntries::TTaken TPositionEntries::Take(TUser user) const
{
    const TMarks& marks = FMarks[user];
    TTaken taken;
    const TDocument& document = FDocument.Document();
    taken.EndsMarked = document.EndsMarkedEpoch(Elsewhere);
    if (marks.All || FStale)
        return taken;
    taken.All = false;
    taken.Positions = marks.Positions;
    taken.EntriesKnown = !marks.EntriesOverflow;
    if (taken.EntriesKnown)
        taken.Entries = marks.Entries;
    taken.EntriesNoted = taken.Entries.size();
    // Ends marked since the user looked move without a notice.
    if (taken.EndsMarked > marks.EndsSeen) {
        if (taken.EntriesKnown && !document.EntriesMarkedSince(marks.EndsSeen, taken.Entries))
            taken.EntriesKnown = false;
        if (!taken.EntriesKnown)
            taken.Entries.clear();
        const int32_t count = PositionCount();
        const auto take = [&](int32_t p) {
            const size_t at = size_t(p + 1);
            const bool noted = at < marks.Marked.size() && marks.Marked[at];
            if (!noted && document.EndsMarkedEpoch(p) > marks.EndsSeen)
                taken.Positions.push_back(p);
        };
        // The document names the few positions marked since; only when it
        // no longer knows them all is every position asked.
        std::vector<int32_t> marked{Elsewhere};
        if (document.PositionsMarkedSince(marks.EndsSeen, marked)) {
            std::sort(marked.begin(), marked.end());
            marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
            for (const int32_t p : marked) {
                if (p < count)
                    take(p);
            }
        } else {
            for (int32_t p = Elsewhere; p < count; ++p)
                take(p);
        }
    }
    return taken;
}

void TPositionEntries::Done(TUser user, const TTaken& taken)
{
    // A user that looked at the whole plan may take changes one by one from
    // now on: the index is filed for it.
    if (taken.All && FStale && FDocument.Document().ChangeDepth() == 0)
        Rebuild();
    TMarks& marks = FMarks[user];
    marks.EndsSeen = taken.EndsMarked;
    if (taken.All) {
        marks.All = FStale;
        marks.Marked.clear();
        marks.Positions.clear();
        marks.EntriesOverflow = false;
        marks.Entries.clear();
        return;
    }

    for (const int32_t p : taken.Positions) {
        const size_t at = size_t(p + 1);
        if (at < marks.Marked.size())
            marks.Marked[at] = 0;
    }
    std::erase_if(marks.Positions, [&](int32_t p) {
        const size_t at = size_t(p + 1);
        return at >= marks.Marked.size() || !marks.Marked[at];
    });
    // The entries taken are seen; those noticed since stay named, unless
    // too many came to name them.
    if (marks.Positions.empty()) {
        marks.EntriesOverflow = false;
        marks.Entries.clear();
    } else if (!marks.EntriesOverflow) {
        marks.Entries.erase(marks.Entries.begin(),
                            marks.Entries.begin() + std::ptrdiff_t(std::min(taken.EntriesNoted, marks.Entries.size())));
    }
}
