#pragma once
// The expanded position list: one item per chart row of every resource, a
// resource with n rows giving n items, the extra ones named "caption (k)".
// All rows of a resource share its record; the text of an extra row is made
// only when it is asked for, so a plan of many rows with long captions
// costs its records once, not once per row.
#include "document/CommaText.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A resource's record as all its rows share it.
struct TPositionResource
{
    // The record: the caption list, the working times and the row count.
    QString Item;
    // The first element of field 0.
    QString Caption;
    // The rows the resource has in the list (the extra rows may be capped).
    int32_t Rows = 1;
};

class TPositionList
{
public:
    // The records, each followed by its extra rows: a row count that is no
    // number or below 1 is one row, one above `maxRowsPerResource` that
    // many; extra rows are added only while the list stays within
    // `maxRows` (a resource always keeps its own row).
    static TPositionList Expand(const TStringList& records, int maxRowsPerResource, int maxRows);

    int Count() const { return int(FRows.size()); }
    // Row `i`'s resource and the row's number within it (0 for the resource's own row).
    const TPositionResource& Resource(int i) const { return *FRows[size_t(i)].Resource; }
    int32_t RowOfResource(int i) const { return FRows[size_t(i)].Row; }

    // What a comma text of the expanded items would answer; empty out of range.
    QString GetItem(int i) const;
    QString GetSubItem(int i, int j) const;
    QString GetSubSubItem(int i, int j, int k) const;
    int SubSubCount(int i, int j) const;
    // The row's caption: the resource's, with " (k)" for its extra row k.
    QString Caption(int i) const;
    QString GetCommaText() const;
    TCommaText ToCommaText() const;
    void Delete(int i);

    // Same rows of the same records, in the same order.
    bool operator==(const TPositionList& other) const;

private:
    struct TRow
    {
        std::shared_ptr<const TPositionResource> Resource;
        int32_t Row = 0;
    };
    std::vector<TRow> FRows;
};

// "caption (k)" split into caption and k (k from 1, written without leading
// zeros), as an extra row's caption is made; nothing for other texts.
std::optional<std::pair<QString, int32_t>> SplitRowCaption(const QString& text);

// A set of captions that answers for a row of a position list without
// making the row's caption.
class TRowCaptionSet
{
public:
    explicit TRowCaptionSet(const QSet<QString>& captions);
    bool Contains(const TPositionList& list, int i);

private:
    QSet<QString> FWhole;
    QHash<QString, QSet<int32_t>> FNumbered;
    // The answers for the resource last asked about.
    const TPositionResource* FLast = nullptr;
    bool FLastWhole = false;
    const QSet<int32_t>* FLastNumbered = nullptr;
};
