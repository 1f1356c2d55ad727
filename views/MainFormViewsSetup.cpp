// The set-up dialogs' values: the document read into them before a dialog
// opens, and what a confirmed dialog gives back carried into the document.
// Column and resource rows name what they stood for by their former index,
// so cells, role connections and group members follow renamed, moved, added
// and deleted columns and resources.
#include "views/MainFormViews.h"

#include "document/Helper.h"
#include "document/Language.h"
#include "document/PositionList.h"
#include "document/UndoRedo.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

#include <QSet>

#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

// The undo step of a confirmed set-up: the document snapshot, which holds the
// columns, both tables, the resources, groups and absence reasons, and beside
// it the holiday rules and the Tasks table's sort keys (they name columns by
// index), which the snapshot does not carry.
class TUndoRedoEntrySetup : public TUndoRedoEntryTable
{
public:
    TUndoRedoEntrySetup(TMainFormViews& views, int32_t groupId)
        : TUndoRedoEntryTable(views, groupId), Holidays(views.Holidays()), SortKeys(views.SortColumns(tbTable))
    {
    }

    const std::vector<THolidayData> Holidays;
    const std::vector<TMainFormViews::TSortKey> SortKeys;

protected:
    std::unique_ptr<TUndoRedoEntryTable> TakeRedo(TMainFormDocument& document) const override
    {
        return std::make_unique<TUndoRedoEntrySetup>(dynamic_cast<TMainFormViews&>(document), GroupId);
    }
    // Reading the tables back lays out every end with the holidays in force.
    void RestoreBeside(TMainFormDocument& document) const override { document.SetHolidays(Holidays); }
    // The rows read back are sorted by the keys of their own columns.
    void RestoreAfter(TMainFormDocument& document) const override
    {
        auto& views = dynamic_cast<TMainFormViews&>(document);
        views.SetSortKeys(tbTable, SortKeys);
        views.ApplySortKeys(tbTable);
    }
};

// One absence reason as its item is stored: read as a comma text and its
// first field read again, the item gives back the line. A plain line is
// simply put between double quotes; one holding quotes, commas or blanks is
// quoted properly on both levels, so that it comes back whole.
QString ReasonItem(const QString& line)
{
    TCommaText inner = TCommaText::Create();
    inner.Add(line);
    QString field = inner.GetCommaText();
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

// A number with at most two decimals, trailing zeros dropped, in the
// decimal separator in force.
QString FormatHundredths(double value)
{
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
}

// A Length cell converted when the time unit changes: days to hours (times
// 8) or hours to whole days (divided by 8, half to even). A cell that is no
// number, or a result out of range, gives nothing: the cell stays as it is.
std::optional<QString> ConvertedLength(const QString& text, bool toHours)
{
    const std::optional<double> value = TMainFormViews::CellNumber(text);
    if (!value)
        return std::nullopt;
    if (toHours) {
        const double hours = *value * 8;
        if (!std::isfinite(hours) || std::abs(hours) > 1e15)
            return std::nullopt;
        return FormatHundredths(hours);
    }
    const double days = std::nearbyint(*value / 8);
    if (!(std::abs(days) < 9e15))
        return std::nullopt;
    return QString::number(static_cast<int64_t>(days));
}

// Per expanded position index: the resource (index among the records) and
// the row within it.
struct TPositionSlot
{
    int Resource = -1;
    int Row = 0;
};

std::vector<TPositionSlot> PositionSlots(const TPositionList& list)
{
    std::vector<TPositionSlot> places(size_t(list.Count()));
    int resource = -1;
    for (int p = 0; p < list.Count(); ++p) {
        if (list.RowOfResource(p) == 0)
            ++resource;
        places[size_t(p)] = {resource, list.RowOfResource(p)};
    }
    return places;
}

TPositionList ExpandRecords(const QStringList& records)
{
    TStringList list;
    list.AddStrings(records);
    return TPositionList::Expand(list, TMainFormDocument::MaxRowsPerResource, TMainFormDocument::MaxPositionRows);
}

// What the resources were before anything of a set-up changed: the records,
// the groups' member lists and every entry's position index, taken before
// the columns move so that a position is read against the list it names.
struct TResourcesBefore
{
    TMainFormDocument::TResourceState State;
    std::unordered_map<const TEntryData*, int32_t> Positions;
};

TResourcesBefore CaptureResources(TMainFormViews& views)
{
    TResourcesBefore before;
    before.State = views.SaveResourceState();
    views.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) {
        before.Positions[entry] = views.ItemIndexOfRole(entry, TColumnRole::Position);
    });
    return before;
}

void ApplyAbsences(TMainFormViews& views, const TAbsenceSetup& absence)
{
    const int column = views.ColumnOfRole(tbExclude, TColumnRole::Color);
    if (column >= 0 && column < views.GetColumnCount(tbExclude)) {
        TStringList& items = views.GetColumnItems(tbExclude, column);
        items.Clear();
        for (const QString& line : absence.Lines) {
            if (!line.isEmpty())
                items.Add(ReasonItem(line));
        }
    }
    views.SetDefaultHolidayReason(absence.DefaultReason);
    views.SetDefaultCalcWorkdays(absence.CalcWorkdays ? 1 : 0);
    // Blank lines count too: the colours stay with the lines' places.
    std::vector<TColor>& colors = views.ColorsAbsent();
    if (colors.size() < size_t(absence.Lines.size()))
        AppendDefaultColors(colors, int(absence.Lines.size()));
    if (TCanvasPanel* panel = views.HolidayColorPanel())
        panel->update();
}

void ApplyColumns(TMainFormViews& views, const TColumnSetup& setup)
{
    const int oldCount = views.GetColumnCount(tbTable);
    const int rowCount = int(setup.Rows.size());
    // The old column each row keeps; a former index that is no old column,
    // or that an earlier row already took, makes a new column.
    std::vector<int> kept(size_t(rowCount), -1);
    std::vector<bool> taken(size_t(std::max(oldCount, 0)), false);
    for (int i = 0; i < rowCount; ++i) {
        const int former = setup.Rows[size_t(i)].FormerIndex;
        if (former >= 0 && former < oldCount && !taken[size_t(former)]) {
            taken[size_t(former)] = true;
            kept[size_t(i)] = former;
        }
    }

    std::vector<std::pair<TEntryData*, QStringList>> oldCells;
    views.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { oldCells.emplace_back(entry, entry->Cells()); });
    // A column's filter and sort direction belong to its content, which a
    // reorder moves to another place: they move with it.
    std::vector<std::pair<TFilterParams, uint8_t>> oldViews;
    for (int column = 0; column < oldCount; ++column) {
        const THeaderData* header = views.HeaderDataOfColumn(tbTable, column);
        oldViews.emplace_back(header ? header->FilterParams : TFilterParams(), header ? header->SortDirection : 1);
    }

    for (int column = oldCount - 1; column >= 0; --column) {
        if (!taken[size_t(column)])
            views.DeleteColumn(tbTable, column);
    }
    // The table's sort keys name columns by index: they go where their columns' cells go.
    std::vector<int> newIndexOfOld(size_t(std::max(oldCount, 0)), -1);
    for (int i = 0; i < rowCount; ++i) {
        if (kept[size_t(i)] >= 0)
            newIndexOfOld[size_t(kept[size_t(i)])] = i;
    }
    views.MoveSortKeys(tbTable, newIndexOfOld);
    for (int i = 0; i < rowCount; ++i) {
        const TSetupColumnRow& row = setup.Rows[size_t(i)];
        if (kept[size_t(i)] < 0)
            views.InsertColumn(tbTable, i);
        views.SetColumnCaption(tbTable, i, row.Name);
        views.SetColumnType(tbTable, i, ColumnTypeFromName(row.TypeName));
        views.GetColumnItems(tbTable, i).SetCommaText(row.Items);
        if (THeaderData* header = views.HeaderDataOfColumn(tbTable, i)) {
            const int former = kept[size_t(i)];
            header->FilterParams = former >= 0 ? oldViews[size_t(former)].first : TFilterParams();
            header->SortDirection = former >= 0 ? oldViews[size_t(former)].second : 1;
        }
    }

    // The kept columns' cells move to their rows' places; new columns stay empty.
    views.PermuteCells(tbTable, oldCells, kept);

    // Roles follow the columns by name; a name no row has any more is no connection.
    for (int role = int(SetupRoleFirst); role <= int(SetupRoleLast); ++role) {
        const QString& caption = setup.Labels[size_t(role)].Caption;
        int column = -1;
        for (int i = 0; i < rowCount && column < 0 && !caption.isEmpty(); ++i) {
            if (setup.Rows[size_t(i)].Name == caption)
                column = i;
        }
        views.SetColumnOfRole(tbTable, static_cast<TColumnRole>(role), column);
    }

    views.ShowColumnFilterStates(tbTable);
    if (TDocumentGridTree* tree = views.TreeOfTable(tbTable)) {
        TGridTreeColumns& columns = tree->Header()->Columns();
        for (int i = 0; i < std::min(rowCount, columns.Count()); ++i)
            columns.Items(i).SetWidth(tree->GetMaxColumnWidth(i));
    }

    const int colorColumn = views.ColumnOfRole(tbTable, TColumnRole::Color);
    const int colorItems = colorColumn >= 0 ? views.GetColumnItems(tbTable, colorColumn).Count() : 0;
    std::vector<TColor>& colors = views.ColorsTasks();
    if (colors.size() < size_t(colorItems))
        AppendDefaultColors(colors, colorItems);
    if (TCanvasPanel* panel = views.ItemColorPanel())
        panel->update();
}

void ApplyResources(TMainFormViews& views, const TResourceSetup& setup, const TResourcesBefore& before)
{
    QStringList records;
    std::vector<int> formers;
    for (const TSetupResourceRow& row : setup.Rows) {
        records.append(row.ItemText);
        formers.push_back(row.FormerIndex);
    }
    const std::vector<TPositionSlot> oldSlots = PositionSlots(ExpandRecords(before.State.Items));
    const TPositionList newList = ExpandRecords(records);
    // Per new resource: its first position index and its row count.
    std::vector<std::pair<int32_t, int32_t>> newSpans;
    for (int p = 0; p < newList.Count(); ++p) {
        if (newList.RowOfResource(p) == 0)
            newSpans.emplace_back(p, 0);
        ++newSpans.back().second;
    }
    const auto newResourceOf = [&](int oldResource) -> int {
        if (oldResource < 0)
            return -1;
        for (size_t j = 0; j < formers.size() && j < newSpans.size(); ++j) {
            if (formers[j] == oldResource)
                return int(j);
        }
        return -1;
    };

    // The members of each group follow their resources; one that is gone is dropped.
    QStringList groups = before.State.Groups;
    for (qsizetype i = 1; i < groups.size(); ++i) {
        const TCommaText members = TCommaText::CreateFromCommaText(groups[i]);
        TCommaText mapped = TCommaText::Create();
        for (int m = 0; m < members.Count(); ++m) {
            const int j = newResourceOf(int(before.State.Items.indexOf(members.GetItem(m))));
            if (j >= 0)
                mapped.Add(records[j]);
        }
        groups[i] = mapped.GetCommaText();
    }
    views.RestoreResourceState({records, groups});

    // Every position cell names the same resource and row as before, the row
    // capped at the resource's rows; "*" stays; one whose resource is gone,
    // or that named no resource, becomes empty.
    for (TWhichTable table : {tbTable, tbExclude}) {
        views.ForEachEntry(table, esAll, [&](TEntryData* entry) {
            const auto found = before.Positions.find(entry);
            if (found == before.Positions.end())
                return;
            const int32_t p = found->second;
            QString text;
            if (p == UnassignedPosition) {
                text = QStringLiteral("*");
            } else if (p >= 0 && size_t(p) < oldSlots.size()) {
                const int j = newResourceOf(oldSlots[size_t(p)].Resource);
                if (j >= 0) {
                    const auto [first, rows] = newSpans[size_t(j)];
                    text = newList.Caption(first + std::min(oldSlots[size_t(p)].Row, rows - 1));
                }
            }
            views.SetRoleCellText(entry, TColumnRole::Position, text);
        });
    }

    const bool toHours = setup.MinUnit == 1;
    if ((setup.MinUnit == 0 || toHours) && toHours != views.HoursMode()) {
        views.SetMinUnit(setup.MinUnit);
        views.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            if (const auto length = ConvertedLength(views.GetRoleCellText(entry, TColumnRole::Length), toHours))
                views.SetRoleCellText(entry, TColumnRole::Length, *length);
        });
    }
}

// The row sets of groups defined anew. The list is kept by tab, and the
// tabs are rebuilt: a group that is still there under its name keeps its
// row set wherever its tab now stands. A group without one of its own (a new
// one, or one never given any) has none where the list can end before it,
// and so keeps the row set in force when chosen; one that stands before a
// group with a row set starts with the overall view's.
std::vector<TRowSet> CarriedRowSets(const QStringList& oldNames, const std::vector<TRowSet>& rowSets,
                                    const QStringList& newNames)
{
    if (rowSets.empty())
        return {};
    std::vector<std::optional<TRowSet>> carried{rowSets.front()};
    std::vector<bool> taken(size_t(oldNames.size()), false);
    for (qsizetype i = 1; i < newNames.size(); ++i) {
        std::optional<TRowSet> rowSet;
        for (qsizetype j = 1; j < oldNames.size(); ++j) {
            if (taken[size_t(j)] || oldNames[j] != newNames[i])
                continue;
            taken[size_t(j)] = true;
            if (size_t(j) < rowSets.size())
                rowSet = rowSets[size_t(j)];
            break;
        }
        carried.push_back(rowSet);
    }
    while (!carried.back())
        carried.pop_back();
    std::vector<TRowSet> result;
    for (const std::optional<TRowSet>& rowSet : carried)
        result.push_back(rowSet.value_or(rowSets.front()));
    return result;
}

void ApplyGroups(TMainFormViews& views, const TGroupSetup& setup)
{
    const int column = views.ColumnOfRole(tbTable, TColumnRole::Position);
    const QStringList items =
        column >= 0 ? views.GetColumnItems(tbTable, column).ToStringList() : QStringList();
    const QStringList oldNames = views.GroupNames();
    const std::vector<TRowSet> oldRowSets = views.RowSets();
    views.ClearResourceGroups();
    for (size_t i = 1; i < setup.Pages.size(); ++i) {
        const TSetupGroupPage& page = setup.Pages[i];
        TCommaText members = TCommaText::Create();
        for (qsizetype j = 0; j < items.size(); ++j) {
            if (size_t(j) < page.Checked.size() && page.Checked[size_t(j)])
                members.Add(items[j]);
        }
        views.AddResourceGroup(page.Caption, members.GetCommaText());
    }
    views.SetRowSets(CarriedRowSets(oldNames, oldRowSets, views.GroupNames()));
}

void ApplyHolidays(TMainFormViews& views, const THolidaySetup& setup)
{
    views.ClearHolidays();
    for (const THolidayData& holiday : setup.Holidays)
        views.AddHoliday(holiday.Name, holiday.Value, holiday.Month, holiday.Easter, holiday.Enabled);
    views.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { views.MarkEntryStale(entry); });
}

} // namespace

TSetupValues TMainFormViews::SetupValuesFromDocument() const
{
    TSetupValues values;

    TAbsenceSetup absence;
    const TCommaText reasons =
        TCommaText::CreateFromStrings(GetColumnItems(tbExclude, ColumnOfRole(tbExclude, TColumnRole::Color)));
    for (int i = 0; i < reasons.Count(); ++i)
        absence.Lines.append(reasons.GetSubSubItem(i, 0, 0));
    absence.DefaultReason = DefaultHolidayReason();
    absence.CalcWorkdays = DefaultCalcWorkdays() == 1;
    values.Absence = absence;

    const int positionColumn = ColumnOfRole(tbTable, TColumnRole::Position);
    const TCommaText resources =
        positionColumn >= 0 ? TCommaText::CreateFromStrings(GetColumnItems(tbTable, positionColumn)) : TCommaText();

    TGroupSetup groups;
    for (int j = 0; j < resources.Count(); ++j)
        groups.ResourceNames.append(resources.GetSubSubItem(j, 0, 0));
    const int tabs = FTabControl1 ? FTabControl1->count() : int(GroupNames().size());
    for (int i = 0; i < tabs; ++i) {
        TSetupGroupPage page;
        page.Caption = FTabControl1 ? FTabControl1->tabText(i) : GroupNames()[i];
        page.Checked.assign(size_t(resources.Count()), i == 0);
        if (i > 0 && i < PositionGroups().size()) {
            // Members are whole item texts, compared exactly.
            const TCommaText members = TCommaText::CreateFromCommaText(PositionGroups()[i]);
            QSet<QString> memberSet;
            for (int m = 0; m < members.Count(); ++m)
                memberSet.insert(members.GetItem(m));
            for (int j = 0; j < resources.Count(); ++j)
                page.Checked[size_t(j)] = memberSet.contains(resources.GetItem(j));
        }
        groups.Pages.push_back(std::move(page));
    }
    values.Groups = groups;

    values.Holidays = THolidaySetup{Holidays()};

    TColumnSetup columns;
    const auto typeName = [](TColumnType type) {
        const size_t index = static_cast<size_t>(type);
        return QString(index < ColumnTypeNames.size() ? ColumnTypeNames[index] : ColumnTypeNames[0]);
    };
    for (int column = 0; column < GetColumnCount(tbTable); ++column) {
        columns.Rows.push_back({GetColumnCaption(tbTable, column), typeName(GetColumnType(tbTable, column)),
                                GetColumnItems(tbTable, column).CommaText(), column});
    }
    for (int role = int(SetupRoleFirst); role <= int(SetupRoleLast); ++role) {
        const int column = ColumnOfRole(tbTable, static_cast<TColumnRole>(role));
        if (column >= 0 && column < GetColumnCount(tbTable))
            columns.Labels[size_t(role)] = {GetColumnCaption(tbTable, column), GetColumnType(tbTable, column)};
    }
    values.Columns = columns;

    TResourceSetup resourceSetup;
    resourceSetup.MinUnit = HoursMode() ? 1 : 0;
    for (int i = 0; i < resources.Count(); ++i)
        resourceSetup.Rows.push_back({resources.GetItem(i), i});
    values.Resources = resourceSetup;
    return values;
}

void TMainFormViews::ApplyTableSetup(const TSetupValues& values)
{
    // The confirmation's snapshot is the one undo step: the cells written
    // here record nothing of their own.
    TUndoSuspendGuard quiet(UndoRedo());
    const double origin = ChartOrigin();
    const int firstRow = FirstRow();
    TBusyGuard busy(*this, TranslateText(QStringLiteral("setting up...")));
    std::optional<TResourcesBefore> resourcesBefore;
    if (values.Resources)
        resourcesBefore = CaptureResources(*this);

    if (values.Absence)
        ApplyAbsences(*this, *values.Absence);
    if (values.Columns)
        ApplyColumns(*this, *values.Columns);
    if (values.Resources)
        ApplyResources(*this, *values.Resources, *resourcesBefore);
    if (values.Groups)
        ApplyGroups(*this, *values.Groups);
    if (values.Holidays)
        ApplyHolidays(*this, *values.Holidays);

    if (!busy.End())
        throw Exception(TranslateText(BusyEndFailure()));
    // Sorted once every entry is derived again: invalid rows sort first.
    if (values.Columns)
        ApplySortKeys(tbTable);
    SetModified(true);
    SetScrollTarget(firstRow, origin);
}

void TMainFormViews::ConfirmSetup(const TSetupValues& values)
{
    UndoRedo().Add(std::make_unique<TUndoRedoEntrySetup>(*this, -1));
    ApplyTableSetup(values);
}
