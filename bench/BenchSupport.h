#pragma once
// Fixtures shared by the benchmarks: documents with a list of resources and
// dirty entries on them, and a flat item model for the item-view yardsticks.
#include "document/MainFormDocument.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

namespace orvbench {

// The chart's date range, which the views keep, decides which dates make an
// entry valid.
class TRangeDocument : public TMainFormDocument
{
public:
    void SetChartRange(double first, double last)
    {
        FFirstDate = first;
        FLastDate = last;
    }
};

// Three years of chart from firstDay, the default tables, and resources
// "R0", "R1", ... in the position column's item list. The caller picks the
// group tab and switches the tables in.
inline void AddResources(TRangeDocument& document, double firstDay, int resources)
{
    document.SetChartRange(firstDay, firstDay + 3 * 365);
    document.InitDefaultTable(tbTable);
    document.InitDefaultTable(tbExclude);
    TStringList& items = document.GetColumnItems(tbTable, document.ColumnOfRole(tbTable, TColumnRole::Position));
    items.Clear();
    for (int r = 0; r < resources; ++r) {
        TCommaText record;
        record.SetSubSubItem(0, 0, 0, QStringLiteral("R%1").arg(r));
        items.Add(record.GetItem(0));
    }
}

// An entry with its cells written (the End cell with a stale end) and its end dirty.
inline TEntryData* AddDirtyEntry(TMainFormDocument& document, TWhichTable table, int resource, double start,
                                 int64_t minutes)
{
    TEntryData* entry = document.InsertEntry(document.NextEntryId(), table);
    document.SetCellTextRaw(entry, document.ColumnOfRole(table, TColumnRole::Position),
                            QStringLiteral("R%1").arg(resource));
    document.SetCellTextRaw(entry, document.ColumnOfRole(table, TColumnRole::Start),
                            document.DateTimeToCellText(start));
    document.SetCellTextRaw(entry, document.ColumnOfRole(table, TColumnRole::End), document.DateTimeToCellText(start));
    document.SetCellTextRaw(entry, document.ColumnOfRole(table, TColumnRole::Length),
                            document.MinutesToLengthText(table, minutes));
    document.UpdateEntryFields(entry);
    document.SetEndDateDirty(entry, true);
    return entry;
}

// A document with the default tables and count tasks, added by addTask(document, i)
// without undo records and inside one busy spell.
template <typename AddTask>
std::unique_ptr<TMainFormDocument> DocumentWithTasks(int count, AddTask addTask)
{
    auto document = std::make_unique<TMainFormDocument>();
    document->InitDefaultTable(tbTable);
    document->InitDefaultTable(tbExclude);
    TUndoSuspendGuard quiet(document->UndoRedo());
    TMainFormDocument::TBusyGuard busy(*document, QString());
    for (int i = 0; i < count; ++i)
        addTask(*document, i);
    return document;
}

// The entries of the table in tree order.
inline std::vector<TEntryData*> AllEntries(TMainFormDocument& document)
{
    std::vector<TEntryData*> entries;
    document.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { entries.push_back(entry); });
    return entries;
}

// Every entry of the table deleted in one undo group, as the delete of a selection does.
inline void DeleteAllInOneGroup(TMainFormDocument& document)
{
    TMainFormDocument::TUndoGroupGuard group(document);
    document.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { document.DeleteEntry(entry, eoLocal); });
}

// A flat list of rows in one column; subclasses answer data().
class TFlatRowModel : public QAbstractItemModel
{
public:
    explicit TFlatRowModel(int rows) : FRows(rows) {}

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (parent.isValid() || row < 0 || row >= FRows || column != 0)
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& = {}) const override { return 1; }

private:
    int FRows;
};

} // namespace orvbench
