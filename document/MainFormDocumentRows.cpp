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

TCommaText TMainFormDocument::GetPositionItems(bool expand, bool all) const
{
    if (expand)
        return GetPositionList(all).ToCommaText();
    const int tab = GetGroupTabIndex();
    const QString group = tab >= 0 && tab < FPositionGroups.size() ? FPositionGroups[tab] : QString();
    return all || group.isEmpty()
               ? TCommaText::CreateFromStrings(GetColumnItems(tbTable, ColumnOfRole(tbTable, TColumnRole::Position)))
               : TCommaText::CreateFromCommaText(group);
}

TPositionList TMainFormDocument::GetPositionList(bool all) const
{
    return TPositionList::Expand(GetPositionItems(false, all).List(), MaxRowsPerResource, MaxPositionRows);
}

int32_t TMainFormDocument::TPositionLookup::FirstIndex(const QString& caption) const
{
    int32_t best = -1;
    const auto whole = Resources.constFind(caption);
    if (whole != Resources.constEnd())
        best = whole->front().first;
    // An extra row: the first resource of that caption that has the row.
    if (const auto split = SplitRowCaption(caption)) {
        const auto base = Resources.constFind(split->first);
        if (base != Resources.constEnd()) {
            for (const auto& [first, rows] : *base) {
                if (split->second < rows) {
                    if (best < 0 || first + split->second < best)
                        best = first + split->second;
                    break;
                }
            }
        }
    }
    return best;
}

TMainFormDocument::TPositionLookup TMainFormDocument::BuildPositionLookup() const
{
    ++FResourceLookupBuilds;
    TPositionLookup lookup;
    const TPositionList list = GetPositionList(true);
    for (int p = 0; p < list.Count(); p += list.Resource(p).Rows) {
        const TPositionResource& resource = list.Resource(p);
        lookup.Resources[resource.Caption].emplace_back(p, resource.Rows);
    }
    return lookup;
}

int TMainFormDocument::PositionItemIndex(const QString& caption) const
{
    if (FPositionLookup)
        return FPositionLookup->FirstIndex(caption);
    return KeptPositionLookup()->FirstIndex(caption);
}

std::shared_ptr<const TMainFormDocument::TPositionLookup> TMainFormDocument::KeptPositionLookup() const
{
    const int column = ColumnOfRole(tbTable, TColumnRole::Position);
    const TStringList& items = GetColumnItems(tbTable, column);
    if (FKeptPositionLookup && FKeptPositionLookup->Column == column && FKeptPositionRevision == items.Revision())
        return FKeptPositionLookup;
    // Changed, or another list: the items may still be the same texts.
    FKeptPositionRevision = items.Revision();
    bool same = FKeptPositionLookup && FKeptPositionLookup->Column == column &&
                FKeptPositionLookup->Items.size() == items.Count();
    for (int i = 0; same && i < items.Count(); ++i)
        same = FKeptPositionLookup->Items[i] == items[i];
    if (!same) {
        auto lookup = std::make_shared<TPositionLookup>(BuildPositionLookup());
        lookup->Column = column;
        lookup->Items.reserve(items.Count());
        for (int i = 0; i < items.Count(); ++i)
            lookup->Items.append(items[i]);
        FKeptPositionLookup = std::move(lookup);
    }
    return FKeptPositionLookup;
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
    // The row map knows each row's number within its resource: asked per
    // painted row, it must not read every resource's record again.
    return FGroupPositions.RowOfResource(row) > 0;
}

// --- Rows --------------------------------------------------------------------------------------------------

void TMainFormDocument::RebuildPositionRows()
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteRowsChanged();
    const TPositionList items = GetPositionList(true);
    const int count = items.Count();

    // Chart rows: where each expanded item stands in the group's list,
    // compared exactly, as the cells are. An item is its resource's record
    // and its row in it: each record is compared once, by a number.
    QHash<QString, int32_t> recordIds;
    const auto recordId = [&recordIds](const QString& record) {
        return recordIds.insert(record, recordIds.value(record, int32_t(recordIds.size()))).value();
    };
    const auto key = [](int32_t record, int32_t row) { return (int64_t(record) << 32) | uint32_t(row); };
    QHash<int64_t, int32_t> groupRows;
    groupRows.reserve(FGroupPositions.Count());
    for (int row = 0, id = 0; row < FGroupPositions.Count(); ++row) {
        if (row == 0 || &FGroupPositions.Resource(row) != &FGroupPositions.Resource(row - 1))
            id = recordId(FGroupPositions.Resource(row).Item);
        groupRows.insert(key(id, FGroupPositions.RowOfResource(row)), row);
    }
    FCalendarWeeksStale = true;
    ++FPositionRowsEpoch;
    FPositionRows.assign(size_t(count), HiddenPositionRow);
    FWorkTimes.assign(size_t(count), nullptr);
    // Every row of a resource knows all rows of that resource, and shares its week.
    FRowPositions.assign(size_t(count), nullptr);
    for (int p = 0; p < count;) {
        const TPositionResource& resource = items.Resource(p);
        const int32_t id = recordId(resource.Item);
        const auto week = std::make_shared<const TWeekWorkTimes>(ParseWorkTimes(items.GetSubItem(p, 1)));
        auto positions = std::make_shared<std::vector<int32_t>>(size_t(resource.Rows));
        std::iota(positions->begin(), positions->end(), p);
        for (int k = 0; k < resource.Rows; ++k) {
            FPositionRows[p + k] = groupRows.value(key(id, k), HiddenPositionRow);
            FWorkTimes[p + k] = week;
            FRowPositions[p + k] = positions;
        }
        p += resource.Rows;
    }

    // The inverse: a row's positions, found without walking every position.
    int32_t rowCount = 0;
    for (const int32_t row : FPositionRows)
        rowCount = std::max(rowCount, row + 1);
    FRowPositionStarts.assign(size_t(rowCount) + 1, 0);
    for (const int32_t row : FPositionRows) {
        if (row >= 0)
            ++FRowPositionStarts[size_t(row) + 1];
    }
    std::partial_sum(FRowPositionStarts.begin(), FRowPositionStarts.end(), FRowPositionStarts.begin());
    FPositionsByRow.resize(size_t(FRowPositionStarts.back()));
    std::vector<int32_t> next(FRowPositionStarts.begin(), FRowPositionStarts.end() - 1);
    for (int p = 0; p < count; ++p) {
        if (const int32_t row = FPositionRows[p]; row >= 0)
            FPositionsByRow[size_t(next[size_t(row)]++)] = p;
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
    TDocument::TChangeBracket changes(*FDocument);
    TPositionList shown = FGroupPositionsUnfiltered;
    if (FHideEmptyResources || FHideEmptyMultiRowResources) {
        QSet<QString> usedTexts;
        for (TWhichTable table : {tbTable, tbExclude}) {
            TDocumentGridTree* tree = TreeOfTable(table);
            if (!tree)
                continue;
            for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node))
                usedTexts.insert(GetRoleCellText(EntryOfNode(tree, node), TColumnRole::Position));
        }
        TRowCaptionSet used(usedTexts);
        TRowCaptionSet names(FHideEmptyResources ? QSet<QString>() : PositionCaptions());
        for (int i = shown.Count() - 1; i >= 0; --i) {
            if (used.Contains(shown, i))
                continue;
            if (FHideEmptyResources || !names.Contains(shown, i))
                shown.Delete(i);
        }
    }
    // A group never shows no row.
    if (shown.Count() == 0)
        shown = FGroupPositionsUnfiltered;
    // A position set on an entry asks for this rebuild; when the rows shown
    // stay as they are, nothing that follows rows has to look again (a
    // notice of rows makes the overlap check and the date range read the
    // whole plan).
    if (shown == FGroupPositions)
        return;
    FDocument->NoteRowsChanged();
    FGroupPositions = std::move(shown);
    ++FGroupPositionsEpoch;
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
    const int32_t p = entry->PositionIndex();
    if (table == tbExclude && (p < 0 || size_t(p) >= FRowPositions.size()))
        return {EntryRow(entry)};
    return GetPositionRows(table, p);
}

int32_t TMainFormDocument::EntryRow(const TEntryData* entry) const
{
    if (!entry)
        return -1;
    const int32_t p = entry->PositionIndex();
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
        if (entry && entry->PositionIndex() == positionIndex)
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
    const std::span<const int32_t> positions = PositionsOfRow(row);
    return positions.empty() ? DefaultWorkTimes() : WorkTimesOf(positions.front());
}

std::span<const int32_t> TMainFormDocument::PositionsOfRow(int32_t row) const
{
    if (row < 0 || size_t(row) + 1 >= FRowPositionStarts.size())
        return {};
    const int32_t first = FRowPositionStarts[size_t(row)];
    return {FPositionsByRow.data() + first, size_t(FRowPositionStarts[size_t(row) + 1] - first)};
}

const TWeekWorkTimes& TMainFormDocument::WorkTimesOf(int32_t positionIndex) const
{
    static const TWeekWorkTimes defaults = DefaultWorkTimes();
    if (positionIndex >= 0 && size_t(positionIndex) < FWorkTimes.size() && FWorkTimes[positionIndex])
        return *FWorkTimes[positionIndex];
    return defaults;
}

// --- Groups ------------------------------------------------------------------------------------------------

void TMainFormDocument::SetGroupTabIndex(int index)
{
    FGroupTabIndex = std::clamp(index, 0, std::max(int(FPositionGroups.size()) - 1, 0));
}

void TMainFormDocument::TabControl1Change(QObject* /*sender*/)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteRowsChanged();
    FGroupPositionsUnfiltered = GetPositionList(false);
    FGroupPositions = FGroupPositionsUnfiltered;
    ++FGroupPositionsEpoch;
    RebuildPositionRows();
    ForEachEntryOfBothTables(esAll, [this](TEntryData* entry) { PassesFilter(entry); });
    // Overlaps count per row shown: another group has other ones.
    RequestOverlapCheck(true);
    InvalidateTimeCharts(true);
}

void TMainFormDocument::AddResourceGroup(const QString& name, const QString& filter)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteRowsChanged();
    FGroupNames.append(name);
    FPositionGroups.append(filter);
}

void TMainFormDocument::ClearResourceGroups()
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteRowsChanged();
    // Tab 0 stays: it is the group of all resources, and the lists keep one
    // entry per tab so that a tab index is a list index.
    FGroupNames = FGroupNames.mid(0, 1);
    FPositionGroups = QStringList{QString()};
    if (FGroupNames.isEmpty())
        FGroupNames.append(QString());
    if (GetGroupTabIndex() > 0)
        SetGroupTabIndex(0);
}
