#pragma once
// The time chart's index of entries by resource row: what a paint or a
// pointer over the chart needs is found among the entries of the rows it
// meets, not by walking the plan. The index listens to the document's
// notices: an entry added, removed or moved to another position is filed
// anew; a whole document replaced, or more changes at once than filing them
// one by one is worth, is filed again from the trees when next asked.
//
// Entries are filed by position index (the row of a resource in the list of
// every resource), so a change of the group shown or of the row map costs
// nothing here: a query maps the rows it meets to their positions. Within a
// position they are kept by date, so that a query names the days it shows
// and a row of ten thousand bars costs what the screen holds of it. An end
// marked for recomputing may still move: until it is computed, its entry is
// named by every query of its row.
//
// A row once in order stays in order: an entry that changed, went or came,
// or whose end was marked, is taken out and put back in its place by date
// when the row is next asked for, so that moving one bar costs what it
// moves past, not a sort of its row. Many such at once sort the row anew;
// either way the order is the one sorting gives, ties broken by the entry.
#include "document/DocumentChanges.h"
#include "document/EntryData.h"

#include <QMetaObject>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

class TMainFormDocument;

class TChartRowIndex
{
public:
    explicit TChartRowIndex(TMainFormDocument& document);
    ~TChartRowIndex();
    TChartRowIndex(const TChartRowIndex&) = delete;
    TChartRowIndex& operator=(const TChartRowIndex&) = delete;

    // Calls `visit` for each entry of the table that may show on a chart row
    // from `firstRow` to `lastRow` for which `rowShown` is true, in the
    // tree's order (a query costs the rows asked for, not every row): the tasks of those
    // rows, the absences of their resources, and every entry without a
    // position of its own ("*", or a position that is not known), which
    // shows on every row or nowhere. While the document is in the middle
    // of changes, the trees are walked instead: the index learns of them
    // once they are done.
    //
    // Only entries that may reach into the days from `firstDay` to `lastDay`
    // are named: a bar, and the arrow to its deadline, are what an entry
    // draws, so an entry reaches from the earliest of its start and deadline
    // to the latest of its end and deadline.
    void ForEachEntryOfRows(TWhichTable table, int32_t firstRow, int32_t lastRow,
                            const std::function<bool(int32_t row)>& rowShown,
                            const std::function<void(TEntryData* entry)>& visit,
                            double firstDay = -std::numeric_limits<double>::infinity(),
                            double lastDay = std::numeric_limits<double>::infinity());
    // The entries the index holds, of both tables.
    size_t Count() const;
    // How many entries of the table lie at the positions `counted` accepts:
    // each position index filed, UnassignedPosition for the entries that
    // have none ("*"), -1 for those whose position is not known. It costs
    // the positions, not the entries. Nothing while the document is in the
    // middle of changes: the index learns of them once they are done.
    std::optional<size_t> CountByPosition(TWhichTable table, const std::function<bool(int32_t position)>& counted);
    // The entries of a position (-1: those without one) as a query finds
    // them: those placed by date in their order, and those every query
    // names, by address.
    struct TOrder
    {
        std::vector<TEntryData*> ByDate;
        std::vector<TEntryData*> Unsure;
    };
    TOrder OrderOf(TWhichTable table, int32_t position);
    // Times the index was filed again from the trees: what replacing costs.
    int64_t Rebuilds() const { return FRebuilds; }
    // Times a row was sorted whole: what keeping rows in order costs.
    int64_t RowsSorted() const { return FRowsSorted; }

private:
    // What an entry reaches, as filed.
    struct TSpan
    {
        double From = 0;
        double To = 0;
        TEntryData* Entry = nullptr;
    };
    // An entry whose place by date may be stale: where it was put (when it
    // was), to take it out before it is put back by what it is now.
    struct TStale
    {
        const TEntryData* Entry = nullptr;
        bool Placed = false;
        double From = 0;
    };
    // The entries of one position, and their order by date, made when a
    // query first needs it and kept up to date after.
    struct TRowList
    {
        std::vector<TEntryData*> Entries;
        bool Sorted = false;
        // The document's mark of ends when the order was last brought up to date.
        uint64_t SortedAt = 0;
        std::vector<TSpan> ByFrom;
        // The furthest reach of each block of ByFrom.
        std::vector<double> BlockReach;
        // Entries whose end is to be computed: named by every query.
        std::vector<TEntryData*> Unsure;
        // While sorted: the entries to put in their places again.
        std::vector<TStale> Stale;
    };
    // Where an entry is filed: its position index (-1 for Elsewhere), and
    // the date it was placed by, or is to be when its list is sorted.
    struct TFiled
    {
        TEntryData* Entry = nullptr;
        int32_t Position = -1;
        bool Stale = false;
        double From = 0;
        // Filed Elsewhere as an entry without a position ("*").
        bool Unassigned = false;
    };
    struct TTableIndex
    {
        // Per position index; Elsewhere holds every entry without a known position.
        std::vector<TRowList> ByPosition;
        TRowList Elsewhere;
        // Of Elsewhere, the entries without a position.
        size_t Unassigned = 0;
        std::unordered_map<const TEntryData*, TFiled> FiledAt;
    };

    void Changed(const TDocumentChanges& changes);
    void Rebuild();
    void File(TEntryData* entry);
    void Unfile(const TEntryData* entry);
    // Notes that the place of a filed entry may be stale.
    void MarkStale(TRowList& list, TFiled& filed);
    TRowList& ListOf(TTableIndex& index, int32_t position);
    // Appends the entries of `list` that may reach into the days asked for.
    void Query(TTableIndex& index, TRowList& list, int32_t position, double firstDay, double lastDay,
               std::vector<TEntryData*>& found);
    // Brings the order of a list up to date.
    void Order(TTableIndex& index, TRowList& list, int32_t position);
    void Sort(TTableIndex& index, TRowList& list, int32_t position);
    // Takes a stale entry out and puts it back where it belongs now, if it
    // is still filed here; widens [firstMoved, lastMoved] by the places of
    // ByFrom that changed (lastMoved past the end: every place after first).
    void PlaceAgain(TTableIndex& index, TRowList& list, int32_t position, const TStale& stale, size_t& firstMoved,
                    size_t& lastMoved);
    int32_t PositionOf(const TEntryData* entry) const;

    TMainFormDocument& FDocument;
    std::array<TTableIndex, 2> FTables;
    // Filed again from the trees before the next query.
    bool FStale = true;
    int64_t FRebuilds = 0;
    int64_t FRowsSorted = 0;
    QMetaObject::Connection FConnection;
};
