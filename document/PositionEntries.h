#pragma once
// The Tasks entries filed by position index, for what the document derives
// from the whole plan after each change: the span of the tasks' dates and
// the overlap list. The index listens to the document's notices and marks
// the positions a change touched (both the old and the new one of an entry
// moved to another resource); each of its users takes the marks it has not
// seen yet, looks at those positions again and reports them done. An end
// marked for recomputing moves without a notice: a position whose ends were
// marked since a user last looked counts as touched too.
//
// A whole document replaced, every entry changed, or more changes at once
// than filing them one by one is worth make every user start over from the
// whole plan; so do changes of the rows, the columns or the settings, which
// move every end or row at once.
#include "document/DocumentChanges.h"
#include "document/EntryData.h"

#include <QMetaObject>

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TMainFormDocument;

class TPositionEntries
{
public:
    enum TUser
    {
        puSpan = 0,
        puOverlaps = 1
    };
    static constexpr size_t UserCount = 2;
    // Entries without a position of their own (or one beyond the rows a
    // document can have) are filed under this one.
    static constexpr int32_t Elsewhere = -1;

    explicit TPositionEntries(TMainFormDocument& document);
    ~TPositionEntries();
    TPositionEntries(const TPositionEntries&) = delete;
    TPositionEntries& operator=(const TPositionEntries&) = delete;

    static int32_t PositionOf(const TEntryData* entry);

    // What a user has not seen yet: everything, or these positions. When
    // EntriesKnown, Entries names every entry whose dates may have moved on
    // them since (added, changed, gone or its end marked; some maybe twice):
    // a user may look at those alone. A gone one's pointer is a key, never
    // to be read; FiledAt tells which are still there.
    struct TTaken
    {
        bool All = true;
        std::vector<int32_t> Positions;
        uint64_t EndsMarked = 0;
        bool EntriesKnown = false;
        std::vector<const TEntryData*> Entries;
        // How many of Entries were noticed ones (the rest had their ends marked).
        size_t EntriesNoted = 0;
    };
    // Marks stay until Done: a user that gives up and looks at the whole
    // plan instead reports that with Done(user, TTaken{}) (All).
    TTaken Take(TUser user) const;
    void Done(TUser user, const TTaken& taken);
    // Every user starts over from the whole plan.
    void MarkAll();

    // The Tasks entries of a position, in no particular order. Filed again
    // from the tree first when the index was dropped. Only outside a
    // bracket of changes: the entries that went within one are still here.
    const std::vector<TEntryData*>& EntriesOf(int32_t position);
    // The entry as filed now, or null when it has gone; its position then.
    TEntryData* FiledAt(const TEntryData* entry, int32_t& position) const;
    // Positions filed so far (the index of the last one plus one).
    int32_t PositionCount() const { return int32_t(FByPosition.size()); }
    int64_t Rebuilds() const { return FRebuilds; }

    // What the users keep between changes, beside the index that tells them what changed.
    // A span knows which entry set each of its ends: a changed entry that
    // set neither can only widen it, so the rest of its position need not
    // be looked at again. The entries are keys, never to be read.
    struct TSpan
    {
        bool Any = false;
        double First = 0;
        double Last = 0;
        const TEntryData* FirstBy = nullptr;
        const TEntryData* LastBy = nullptr;
        void Add(double first, double last, const TEntryData* by = nullptr)
        {
            if (!Any || first < First) {
                First = first;
                FirstBy = by;
            }
            if (!Any || last > Last) {
                Last = last;
                LastBy = by;
            }
            Any = true;
        }
    };
    // Per position (Elsewhere last): the valid tasks' span of dates.
    std::vector<TSpan> Spans;
    TSpan ElsewhereSpan;
    // The overlap list as the rows' parts, rows from the last down: the
    // length of each row's part, and what the list was computed for.
    struct TOverlapParts
    {
        bool Known = false;
        std::vector<size_t> RowLengths;
        std::vector<int32_t> PositionRows;
        int32_t ShownRows = 0;
        int64_t Gap = 0;
        std::unordered_set<int32_t> Ignored;
        // Scratch for telling which ids a row's part lost and gained: the
        // stamp each id last got, so that a crowded row costs a walk.
        std::vector<uint32_t> IdStamps;
        uint32_t LastStamp = 0;

        // One valid task of a row as the check orders them: by start, end
        // and place in the table. The entry is a key, never to be read.
        struct TRowItem
        {
            int64_t Start;
            int64_t End;
            const TEntryData* Entry;
            int32_t Id;
            uint32_t Order;
        };
        // The ordered tasks of the rows looked at last, kept while the
        // table's order stands: a crowded row one bar of which moved is put
        // in order again by that bar alone, without reading its other
        // tasks. Every look at the whole plan drops them.
        struct TKeptRow
        {
            int32_t Position = 0;
            uint64_t OrderChanges = 0;
            uint64_t LastUsed = 0;
            std::vector<TRowItem> Items;
        };
        static constexpr size_t MaxKeptRows = 8;
        std::vector<TKeptRow> KeptRows;
        uint64_t KeptUses = 0;
    };
    TOverlapParts Overlaps;

private:
    struct TMarks
    {
        bool All = true;
        // Per position + 1 (Elsewhere first).
        std::vector<char> Marked;
        std::vector<int32_t> Positions;
        uint64_t EndsSeen = 0;
        // The entries noticed since, until too many to keep.
        bool EntriesOverflow = false;
        std::vector<const TEntryData*> Entries;
    };

    void Changed(const TDocumentChanges& changes);
    void Rebuild();
    void File(TEntryData* entry);
    void Unfile(const TEntryData* entry);
    void Mark(int32_t position, const TEntryData* entry);
    std::vector<TEntryData*>& ListOf(int32_t position);

    TMainFormDocument& FDocument;
    std::vector<std::vector<TEntryData*>> FByPosition;
    std::vector<TEntryData*> FElsewhere;
    std::unordered_map<const TEntryData*, int32_t> FFiledAt;
    bool FStale = true;
    int64_t FRebuilds = 0;
    std::array<TMarks, UserCount> FMarks;
    QMetaObject::Connection FConnection;
};
