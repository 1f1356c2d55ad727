#pragma once
// Helpers of the document layer's tests: a document that records the hooks
// the layer calls, and short ways to set up resources and entries.
#include "../common/AnsweredUser.h"
#include "document/DateRoutines.h"
#include "document/MainFormDocument.h"

#include <QStringList>

#include <unordered_set>
#include <vector>

namespace orvdoc {

// A date, and a date with a time of day, as the document holds them.
inline double Day(int year, int month, int day)
{
    return EncodeDateChecked(year, month, day);
}

inline double At(int year, int month, int day, int hour, int minute)
{
    return Day(year, month, day) + (hour * 60 + minute) / 1440.0;
}

// The document layer with the hooks that tests look at recorded. Its
// members die before the base's trees: the base never reaches them then,
// since the overrides are gone by the time the trees free their entries.
class TRecordingDocument : public orvtest::TAnsweredUser<TMainFormDocument>
{
public:
    using TAnsweredUser::TAnsweredUser;

    QStringList LogLines;
    int ChartInvalidations = 0;
    int PageChanges = 0;
    std::vector<const TEntryData*> FilterTests;
    std::unordered_set<const TEntryData*> Overlapping;
    int ChartWidth = 0;
    int CaptionUpdates = 0;

    void UpdateCaption() override { ++CaptionUpdates; }
    void WriteLog(const QString& text) override { LogLines.append(text); }
    void InvalidateTimeCharts(bool /*withCaptions*/) override { ++ChartInvalidations; }
    void PageControl1Change(QObject* /*sender*/) override { ++PageChanges; }
    void PassesFilter(TEntryData* entry) override { FilterTests.push_back(entry); }
    bool IsOverlapping(const TEntryData* entry) const override { return Overlapping.count(entry) > 0; }
    int TimeChartWidth() const override { return ChartWidth; }

    // The chart's date range and left edge, as the calendar and the chart keep them.
    void SetChartRange(double first, double last, double origin)
    {
        FFirstDate = first;
        FLastDate = last;
        FChartOrigin = origin;
    }
};

// A resource record: the caption (as the first element of field 0), the
// working-times text and the row-count text.
inline QString PositionRecord(const QString& caption, const QString& rows = QString(),
                              const QString& workTimes = QString())
{
    TCommaText record;
    record.SetSubSubItem(0, 0, 0, caption);
    record.SetSubItem(0, 1, workTimes);
    record.SetSubItem(0, 2, rows);
    return record.GetItem(0);
}

// Replaces the resources of the Tasks Position column.
inline void SetPositions(TMainFormDocument& document, const QStringList& records)
{
    TStringList& items = document.GetColumnItems(tbTable, document.ColumnOfRole(tbTable, TColumnRole::Position));
    items.Clear();
    items.AddStrings(records);
}

// Records for resources of one row each.
inline QStringList OneRowPositions(const QStringList& captions)
{
    QStringList records;
    for (const QString& caption : captions)
        records.append(PositionRecord(caption));
    return records;
}

// A group's member list: the whole records, as one comma text.
inline QString MemberList(const QStringList& records)
{
    TCommaText list;
    for (const QString& record : records)
        list.Add(record);
    return list.GetCommaText();
}

// A new entry whose Position cell holds `position`, its indexes derived.
inline TEntryData* AddEntryAt(TMainFormDocument& document, TWhichTable table, const QString& position)
{
    TEntryData* entry = document.InsertEntry(document.NextEntryId(), table);
    document.SetCellTextRaw(entry, document.ColumnOfRole(table, TColumnRole::Position), position);
    document.UpdateEntryFields(entry);
    return entry;
}

// The ids of a list of entries, for readable comparisons.
inline std::vector<int32_t> IdsOf(const std::vector<TEntryData*>& entries)
{
    std::vector<int32_t> ids;
    for (const TEntryData* entry : entries)
        ids.push_back(entry->Id());
    return ids;
}

} // namespace orvdoc
