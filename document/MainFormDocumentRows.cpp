// Resources (positions) and their chart rows: the expanded position list in
// which a resource with n rows takes n consecutive position indexes, the
// rows of the current resource group, the rows an entry covers, the working
// times per position and the resource groups.
#include "document/MainFormDocument.h"

#include <numeric>

// --- Position items ----------------------------------------------------------------------------------------

int TMainFormDocument::RowCountOfItem(const TCommaText& items, int index)
{
    // A count that is no number, or below 1, is one row: every resource has
    // its own row, and building the rows advances by this count.
    bool ok = false;
    const int count = items.GetSubItem(index, 2).toInt(&ok, 10);
    return ok ? std::clamp(count, 1, MaxRowsPerResource) : 1;
}

void TMainFormDocument::ExpandPositionItems(TCommaText& items, std::vector<std::pair<int32_t, int32_t>>* resourceRows)
{
    const int count = items.Count();
    TCommaText expanded;
    int total = count;
    if (resourceRows)
        resourceRows->clear();
    for (int i = 0; i < count; ++i) {
        const QString item = items.GetItem(i);
        // Extra rows only while all rows together stay within the limit; the
        // resource itself always keeps its row.
        const int extra = std::min(RowCountOfItem(items, i) - 1, std::max(MaxPositionRows - total, 0));
        total += extra;
        const int first = expanded.Count();
        expanded.Add(item);
        if (extra > 0) {
            const QString caption = items.GetSubSubItem(i, 0, 0);
            for (int k = 1; k <= extra; ++k) {
                TCommaText copy;
                copy.Add(item);
                copy.SetSubSubItem(0, 0, 0, caption + QStringLiteral(" (") + QString::number(k) + QLatin1Char(')'));
                expanded.Add(copy.GetItem(0));
            }
        }
        if (resourceRows)
            resourceRows->insert(resourceRows->end(), size_t(extra) + 1, {first, extra + 1});
    }
    items = std::move(expanded);
}

TCommaText TMainFormDocument::GetPositionItems(bool expand, bool all) const
{
    const int tab = GetGroupTabIndex();
    const QString group = tab >= 0 && tab < FPositionGroups.size() ? FPositionGroups[tab] : QString();
    TCommaText items =
        all || group.isEmpty()
            ? TCommaText::CreateFromStrings(GetColumnItems(tbTable, ColumnOfRole(tbTable, TColumnRole::Position)))
            : TCommaText::CreateFromCommaText(group);
    if (expand)
        ExpandPositionItems(items, nullptr);
    return items;
}

TMainFormDocument::TPositionLookup TMainFormDocument::BuildPositionLookup() const
{
    TPositionLookup lookup;
    const TCommaText items = GetPositionItems(true, true);
    lookup.FirstIndex.reserve(items.Count());
    for (int i = 0; i < items.Count(); ++i) {
        const QString caption = items.GetSubSubItem(i, 0, 0);
        if (!lookup.FirstIndex.contains(caption))
            lookup.FirstIndex.insert(caption, i);
    }
    return lookup;
}

int TMainFormDocument::PositionItemIndex(const QString& caption) const
{
    if (FPositionLookup)
        return FPositionLookup->FirstIndex.value(caption, -1);
    // Outside a batch the lookup is kept while the resource items are the
    // ones it was built from: comparing them costs far less than parsing
    // and expanding every record for each cell that names a position.
    const int column = ColumnOfRole(tbTable, TColumnRole::Position);
    const TStringList& items = GetColumnItems(tbTable, column);
    bool same = FKeptPositionLookup && FKeptPositionLookup->Column == column &&
                FKeptPositionLookup->Items.size() == items.Count();
    for (int i = 0; same && i < items.Count(); ++i)
        same = FKeptPositionLookup->Items[i] == items[i];
    if (!same) {
        FKeptPositionLookup = std::make_unique<TPositionLookup>(BuildPositionLookup());
        FKeptPositionLookup->Column = column;
        FKeptPositionLookup->Items.reserve(items.Count());
        for (int i = 0; i < items.Count(); ++i)
            FKeptPositionLookup->Items.append(items[i]);
    }
    return FKeptPositionLookup->FirstIndex.value(caption, -1);
}

QSet<QString> TMainFormDocument::PositionCaptions() const
{
    const TCommaText items = GetPositionItems(false, true);
    QSet<QString> captions;
    captions.reserve(items.Count());
    for (int i = 0; i < items.Count(); ++i)
        captions.insert(items.GetSubSubItem(i, 0, 0));
    return captions;
}

bool TMainFormDocument::IsPositionInUse(TWhichTable table, const QString& name) const
{
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return false;
    for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node)) {
        if (GetRoleCellText(EntryOfNode(tree, node), TColumnRole::Position) == name)
            return true;
    }
    return false;
}

bool TMainFormDocument::IsContinuationRow(int row) const
{
    if (row < 0 || row >= FGroupPositions.Count())
        return false;
    return !PositionCaptions().contains(FGroupPositions.GetSubSubItem(row, 0, 0));
}

// --- Rows --------------------------------------------------------------------------------------------------

void TMainFormDocument::RebuildPositionRows()
{
    TCommaText items = GetPositionItems(false, true);
    std::vector<std::pair<int32_t, int32_t>> resources;
    ExpandPositionItems(items, &resources);
    const int count = items.Count();

    // Chart rows: where each expanded item stands in the group's list,
    // compared exactly, as the cells are.
    QHash<QString, int32_t> groupRows;
    groupRows.reserve(FGroupPositions.Count());
    for (int row = 0; row < FGroupPositions.Count(); ++row)
        groupRows.insert(FGroupPositions.GetItem(row), row);
    FPositionRows.assign(size_t(count), HiddenPositionRow);
    FWorkTimes.assign(size_t(count), TWeekWorkTimes{});
    for (int p = 0; p < count; ++p) {
        FPositionRows[p] = groupRows.value(items.GetItem(p), HiddenPositionRow);
        FWorkTimes[p] = ParseWorkTimes(items.GetSubItem(p, 1));
    }
    FCalendarWeeksStale = true;

    // Every row of a resource knows all rows of that resource.
    FRowPositions.assign(size_t(count), nullptr);
    for (int p = 0; p < count;) {
        const auto [first, rows] = resources[p];
        auto positions = std::make_shared<std::vector<int32_t>>(size_t(rows));
        std::iota(positions->begin(), positions->end(), first);
        for (int k = 0; k < rows; ++k)
            FRowPositions[p + k] = positions;
        p += rows;
    }

    FFirstPositionOfRow.clear();
    for (int p = 0; p < count; ++p) {
        const int32_t row = FPositionRows[p];
        if (row < 0)
            continue;
        if (FFirstPositionOfRow.size() <= size_t(row))
            FFirstPositionOfRow.resize(size_t(row) + 1, -1);
        if (FFirstPositionOfRow[row] < 0)
            FFirstPositionOfRow[row] = p;
    }

    // The hours the chart shows of a day: every weekday of every shown row,
    // working or not.
    FDayWindowBegin = 1.0;
    FDayWindowEnd = 0;
    const int shown = GetShownPositionCount();
    for (int row = 0; row < shown; ++row) {
        for (const TDayWorkTime& day : GetWorkTimesOfPosition(row)) {
            FDayWindowBegin = std::min(FDayWindowBegin, day.StartTime);
            FDayWindowEnd = std::max(FDayWindowEnd, day.EndTime);
        }
    }
    RequestRowMapRebuild(true);
}

void TMainFormDocument::RequestRowMapRebuild(bool deferred)
{
    if (IsBusy())
        return;
    if (deferred)
        FRowMapDirty = true;
    else
        RebuildRowMap();
}

void TMainFormDocument::RebuildRowMap()
{
    const QString old = FGroupPositions.GetCommaText();
    TCommaText shown = FGroupPositionsUnfiltered;
    if (FHideEmptyResources || FHideEmptyMultiRowResources) {
        QSet<QString> used;
        for (TWhichTable table : {tbTable, tbExclude}) {
            TDocumentGridTree* tree = TreeOfTable(table);
            if (!tree)
                continue;
            for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node))
                used.insert(GetRoleCellText(EntryOfNode(tree, node), TColumnRole::Position));
        }
        const QSet<QString> names = FHideEmptyResources ? QSet<QString>() : PositionCaptions();
        for (int i = shown.Count() - 1; i >= 0; --i) {
            const QString caption = shown.GetSubSubItem(i, 0, 0);
            if (used.contains(caption))
                continue;
            if (FHideEmptyResources || !names.contains(caption))
                shown.Delete(i);
        }
    }
    // A group never shows no row.
    if (shown.Count() == 0)
        shown = FGroupPositionsUnfiltered;
    FGroupPositions = std::move(shown);
    if (FGroupPositions.GetCommaText() == old)
        return;
    RebuildPositionRows();
    UpdateScrollBars(3);
    FDateRangeDirty = true;
    UpdateAllEntryFields();
    InvalidateTimeCharts(true);
}

const std::vector<int32_t>& TMainFormDocument::RowPositionsOf(int32_t positionIndex) const
{
    static const std::vector<int32_t> none;
    if (positionIndex < 0 || size_t(positionIndex) >= FRowPositions.size() || !FRowPositions[positionIndex])
        return none;
    return *FRowPositions[positionIndex];
}

std::vector<int32_t> TMainFormDocument::GetPositionRows(TWhichTable table, int32_t positionIndex) const
{
    if (positionIndex == UnassignedPosition)
        return FPositionRows;
    if (positionIndex < 0 || size_t(positionIndex) >= FPositionRows.size())
        return {-1};
    if (table != tbExclude)
        return {FPositionRows[positionIndex]};
    // An absence blocks every row of its resource.
    std::vector<int32_t> rows;
    for (int32_t p : RowPositionsOf(positionIndex))
        rows.push_back(FPositionRows[p]);
    return rows;
}

std::vector<int32_t> TMainFormDocument::GetEntryRows(TWhichTable table, const TEntryData* entry) const
{
    if (!entry)
        return {};
    const int32_t p = entry->PositionIndex;
    if (table == tbExclude && (p < 0 || size_t(p) >= FRowPositions.size()))
        return {EntryRow(entry)};
    return GetPositionRows(table, p);
}

int32_t TMainFormDocument::EntryRow(const TEntryData* entry) const
{
    if (!entry)
        return -1;
    const int32_t p = entry->PositionIndex;
    if (p == UnassignedPosition)
        return UnassignedPosition;
    return p >= 0 && size_t(p) < FPositionRows.size() ? FPositionRows[p] : -1;
}

TEntryData* TMainFormDocument::FindNextEntryOfPosition(int32_t positionIndex, const TEntryData* after) const
{
    TDocumentGridTree* tree = TreeOfTable(GetActiveTable());
    if (!tree)
        return nullptr;
    // An entry of the other table says nothing about where to go on here.
    PGridNode node =
        after && after->FTree == tree && after->FNode ? tree->GetNextNoInit(after->FNode) : tree->GetFirstNoInit();
    for (; node; node = tree->GetNextNoInit(node)) {
        TEntryData* entry = EntryOfNode(tree, node);
        if (entry && entry->PositionIndex == positionIndex)
            return entry;
    }
    return nullptr;
}

TEntryData* TMainFormDocument::FindFirstEntryOfPosition(int32_t positionIndex) const
{
    return FindNextEntryOfPosition(positionIndex, nullptr);
}

TWeekWorkTimes TMainFormDocument::GetWorkTimesOfPosition(int row) const
{
    if (row >= 0 && size_t(row) < FFirstPositionOfRow.size()) {
        const int32_t p = FFirstPositionOfRow[row];
        if (p >= 0 && size_t(p) < FWorkTimes.size())
            return FWorkTimes[p];
    }
    return DefaultWorkTimes();
}

// --- Groups ------------------------------------------------------------------------------------------------

void TMainFormDocument::SetGroupTabIndex(int index)
{
    FGroupTabIndex = std::clamp(index, 0, std::max(int(FPositionGroups.size()) - 1, 0));
}

void TMainFormDocument::TabControl1Change(QObject* /*sender*/)
{
    FGroupPositionsUnfiltered = GetPositionItems(true, false);
    FGroupPositions = FGroupPositionsUnfiltered;
    RebuildPositionRows();
    ForEachEntryOfBothTables(esAll, [this](TEntryData* entry) { PassesFilter(entry); });
    // Overlaps count per row shown: another group has other ones.
    RequestOverlapCheck(true);
    InvalidateTimeCharts(true);
}

void TMainFormDocument::AddResourceGroup(const QString& name, const QString& filter)
{
    FGroupNames.append(name);
    FPositionGroups.append(filter);
}

void TMainFormDocument::ClearResourceGroups()
{
    // Tab 0 stays: it is the group of all resources, and the lists keep one
    // entry per tab so that a tab index is a list index.
    FGroupNames = FGroupNames.mid(0, 1);
    FPositionGroups = QStringList{QString()};
    if (FGroupNames.isEmpty())
        FGroupNames.append(QString());
    if (GetGroupTabIndex() > 0)
        SetGroupTabIndex(0);
}
