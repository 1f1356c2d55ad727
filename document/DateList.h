#pragma once
// Lists of dated intervals: free days, absences, holidays and the spans of
// entries. The overlap detection sorts one such list and sweeps it; the
// chart's background and the statistics read free days from one.
#include <QString>

#include <cstdint>
#include <vector>

class TDateListItem
{
public:
    TDateListItem() = default;
    TDateListItem(double start, double end, int32_t row, int32_t entryId, const QString& text)
        : Start(start), End(end), Row(row), EntryId(entryId), Text(text)
    {
    }

    double Start = 0;
    double End = 0;
    // The chart row (or position) the interval belongs to; -9 for every row.
    int32_t Row = 0;
    // The entry the interval comes from, by id (0 for free days and holidays):
    // an id stays meaningful after the entry is gone, a pointer would not.
    int32_t EntryId = 0;
    QString Text;
    // A number the caller may attach.
    double Value = 0;
};

// -1 when a starts before b, 1 when after; equal starts compare the ends alike.
int CompareDateListItems(const TDateListItem& a, const TDateListItem& b);

// Owns its items (they are values).
class tDateList
{
public:
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    // Item i; i must lie in 0 .. Count() - 1.
    const TDateListItem& GetItem(int i) const { return FItems.at(size_t(i)); }
    TDateListItem& GetItem(int i) { return FItems.at(size_t(i)); }
    void Add(TDateListItem item) { FItems.push_back(std::move(item)); }
    void Clear() { FItems.clear(); }
    void Reserve(int count) { FItems.reserve(size_t(count > 0 ? count : 0)); }
    // By start, then end; the order of items equal in both is not defined.
    void SortByDate();

    std::vector<TDateListItem>::const_iterator begin() const { return FItems.begin(); }
    std::vector<TDateListItem>::const_iterator end() const { return FItems.end(); }

private:
    std::vector<TDateListItem> FItems;
};
