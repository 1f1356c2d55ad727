// Typed columns of the tables, the column roles, cell access and the default
// table layouts.
#include "document/Language.h"
#include "document/MainFormDocument.h"
#include "platform/ScopeExit.h"

#include <limits>
#include <tuple>

namespace {

// Guards the methods that index ColumnRoleMap by table: a value that fails this test gets no
// column or no role from them, and the setters leave the map alone.
bool IsTable(TWhichTable table)
{
    return table == tbTable || table == tbExclude;
}

// Keeps the columns' update notices to one for a whole change.
class TColumnsUpdate
{
public:
    // Opening the update in the constructor and closing it in the destructor keeps the pair
    // matched on early returns too.
    explicit TColumnsUpdate(TGridTreeColumns& columns) : FColumns(columns) { FColumns.BeginUpdate(); }
    ~TColumnsUpdate() { FColumns.EndUpdate(); }
    // A copy would call EndUpdate a second time for one BeginUpdate.
    TColumnsUpdate(const TColumnsUpdate&) = delete;
    TColumnsUpdate& operator=(const TColumnsUpdate&) = delete;

private:
    TGridTreeColumns& FColumns;
};

// A text inside a comma text that must survive two readings as one item.
QString TripleQuoted(const QString& text)
{
    const QString quotes = QStringLiteral("\"\"\"");
    // As comma text, """a b""" reads first as "a b" with its quotes and then as a b, so the space
    // does not split the item at either reading.
    return quotes + text + quotes;
}

} // namespace

int TMainFormDocument::GetColumnCount(TWhichTable table) const
{
    const TDocumentGridTree* tree = TreeOfTable(table);
    return tree ? tree->Header()->Columns().Count() : 0;
}

// Null stands for several cases at once: the table has no tree, the column is not found, or the
// column is not a TDocumentColumn. Callers test the result once for all of these.
TDocumentColumn* TMainFormDocument::DocumentColumn(TWhichTable table, int column) const
{
    const TDocumentGridTree* tree = TreeOfTable(table);
    return tree ? dynamic_cast<TDocumentColumn*>(tree->Header()->Columns().Find(column)) : nullptr;
}

// Brings the entries' cell lists to the header's present column count, so it has to run after
// columns were added or deleted. Nodes without an entry are skipped.
void TMainFormDocument::FitEntryCells(TWhichTable table)
{
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return;
    const int count = GetColumnCount(table);
    for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node)) {
        if (TEntryData* entry = EntryOfNode(tree, node))
            entry->FCells.Resize(count);
    }
    FDocument->NoteColumnsChanged(table);
}

// Unassigns the roles whose column no longer exists; with a count of 5, a role on column 5 or 6
// becomes -1 and one on column 4 stays. ColumnRoleMap is indexed unchecked here, so the caller
// must have made sure of the table.
void TMainFormDocument::DropRolesBeyond(TWhichTable table, int count)
{
    for (int32_t& column : ColumnRoleMap[table]) {
        if (column >= count)
            column = -1;
    }
}

// Shrinks from the left, unlike SetTableColumnCount, which shrinks from the right. Going from 5
// columns to 3 deletes columns 0 and 1; a role on column 4 moves to 2, and a role on column 1 is
// unassigned.
void TMainFormDocument::SetColumnCount(TWhichTable table, int count)
{
    TDocument::TChangeBracket changes(*FDocument);
    // Noted before the table is checked, so the change is reported even when the method then
    // returns early.
    FDocument->NoteColumnsChanged(table);
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return;
    count = std::max(count, 0);
    TGridTreeColumns& columns = tree->Header()->Columns();
    TColumnsUpdate update(columns);
    const int removed = std::max(columns.Count() - count, 0);
    // Deleting index 0 repeatedly works because the remaining columns move down by one after each
    // deletion.
    for (int i = 0; i < removed; ++i)
        columns.Delete(0);
    if (removed > 0) {
        // The first columns went: their cells go too, so that every other
        // cell stays with its column, and the roles keep their columns.
        for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node)) {
            if (TEntryData* entry = EntryOfNode(tree, node))
                entry->FCells.Remove(0, removed);
        }
        for (int32_t& column : ColumnRoleMap[table]) {
            // The -1 of an unassigned role is kept out of the shift, otherwise it would drift to
            // lower negative values.
            if (column >= 0)
                column = column < removed ? -1 : column - removed;
        }
    }
    while (columns.Count() < count)
        columns.Add();
    FitEntryCells(table);
}

// Adds and deletes at the right end, so the remaining columns keep their numbers and the roles on
// them need no shift. A negative count is taken as 0.
void TMainFormDocument::SetTableColumnCount(TWhichTable table, int count)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteColumnsChanged(table);
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return;
    count = std::max(count, 0);
    TGridTreeColumns& columns = tree->Header()->Columns();
    {
        // The inner block ends the columns' update before the cells and roles are fitted to the
        // new count.
        TColumnsUpdate update(columns);
        while (columns.Count() > count)
            columns.Delete(columns.Count() - 1);
        while (columns.Count() < count)
            columns.Add();
    }
    FitEntryCells(table);
    DropRolesBeyond(table, count);
}

// Works through EnsureHeaderData, so even a plain query of a column's type or items can create its
// header data. The pointer belongs to the column: ClearTable frees the data of tbTable's columns,
// so fetch it again after that call.
THeaderData* TMainFormDocument::HeaderDataOfColumn(TWhichTable table, int column) const
{
    TDocumentColumn* documentColumn = DocumentColumn(table, column);
    return documentColumn ? &documentColumn->EnsureHeaderData() : nullptr;
}

// Builds one comma text of three items, """Holiday""","""Sick""","""Other""" before translation.
// The outer quotes are used up when the list reads the text; the inner pair stays with the item
// for the second reading.
QString TMainFormDocument::DefaultAbsenceReasons()
{
    const QString quotes = QStringLiteral("\"\"\"");
    const QString separator = quotes + u',' + quotes;
    return quotes + TranslateText(QStringLiteral("Holiday")) + separator + TranslateText(QStringLiteral("Sick")) +
           separator + TranslateText(QStringLiteral("Other")) + quotes;
}

QString TMainFormDocument::GetColumnCaption(TWhichTable table, int column) const
{
    const TDocumentColumn* documentColumn = DocumentColumn(table, column);
    if (!documentColumn)
        return QString();
    return ColumnCaptionOfText(documentColumn->Text());
}

// A pulldown column has no format here: the result is empty, just as SetColumnFormat ignores such
// a column.
QString TMainFormDocument::GetColumnFormat(TWhichTable table, int column) const
{
    const THeaderData* data = HeaderDataOfColumn(table, column);
    if (!data || data->ColumnType == TColumnType::Pulldown)
        return QString();
    return data->GetFormat();
}

TColumnType TMainFormDocument::GetColumnType(TWhichTable table, int column) const
{
    const THeaderData* data = HeaderDataOfColumn(table, column);
    return data ? data->ColumnType : TColumnType::Text;
}

// Returns the live list, so what a caller writes into it changes the column. A missing column
// gives the shared fallback list instead of a failure, and anything added to that is lost at the
// next such call.
TStringList& TMainFormDocument::GetColumnItems(TWhichTable table, int column) const
{
    // Positions are kept in one place: a position column of another table is answered from
    // tbTable's column of the same number.
    if (table != tbTable && RoleOfColumn(table, column) == TColumnRole::Position)
        table = tbTable;
    if (THeaderData* data = HeaderDataOfColumn(table, column))
        return data->Strings;
    // Shared by every caller that asks for no column: emptied again in case
    // an earlier caller wrote into it.
    FDefaultItems.Clear();
    return FDefaultItems;
}

int TMainFormDocument::ColumnOfRole(TWhichTable table, TColumnRole role) const
{
    const int index = static_cast<int>(role);
    if (!IsTable(table) || index < 0 || index >= ColumnRoleCount)
        return -1;
    return ColumnRoleMap[table][index];
}

TColumnRole TMainFormDocument::RoleOfColumn(TWhichTable table, int column) const
{
    if (!IsTable(table))
        return TColumnRole::None;
    for (int role = 0; role < ColumnRoleCount; ++role) {
        // When several roles share a column, the one with the lowest number answers.
        if (ColumnRoleMap[table][role] == column)
            return static_cast<TColumnRole>(role);
    }
    return TColumnRole::None;
}

QString TMainFormDocument::GetCellText(const TEntryData* entry, int column) const
{
    return entry ? entry->Cell(column) : QString();
}

// Writes the text and notes the cell as changed, but does not derive dates, length or validity
// again; that is the work of UpdateEntryFields. A column beyond the entry's cells is ignored
// rather than added.
void TMainFormDocument::SetCellTextRaw(TEntryData* entry, int column, const QString& text)
{
    if (!entry || column < 0 || column >= entry->CellCount())
        return;
    entry->FCells.Set(column, text);
    FDocument->NoteCellChanged(entry, column);
}

void TMainFormDocument::SetLastChangedRaw(TEntryData* entry, double dateTime)
{
    if (!entry)
        return;
    entry->FLastChanged = dateTime;
    FDocument->NoteDerivedChanged(entry);
}

// Sets the fields directly, without touching the cells. A later UpdateEntryFields derives the
// position and start from the cell texts again and so replaces the planted values.
void TMainFormDocument::PlantChartPlaceForTest(TEntryData* entry, int32_t positionIndex, double start, double end)
{
    if (!entry)
        return;
    entry->FPositionIndex = positionIndex;
    entry->FStart = start;
    entry->FEnd = end;
    FDocument->NoteDerivedChanged(entry);
}

// Shifts the entries' cells and nothing else: header columns and roles are not touched here, so
// the caller has to keep them in step. The same holds for RemoveCellAt.
void TMainFormDocument::InsertCellAt(TWhichTable table, int index)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteColumnsChanged(table);
    ForEachEntry(table, esAll, [index](TEntryData* entry) {
        entry->FCells.Insert(index);
    });
}

void TMainFormDocument::RemoveCellAt(TWhichTable table, int index)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteColumnsChanged(table);
    ForEachEntry(table, esAll, [index](TEntryData* entry) {
        entry->FCells.Remove(index);
    });
}

// Moves cell texts to follow reordered columns. formerColumnOfEach gives, for each new column, the
// column it had before: with {2, 0, 1}, the cells A, B, C become C, A, B. The texts come from the
// copies in formerCells, since reading the entry itself would pick up cells already overwritten.
void TMainFormDocument::PermuteCells(TWhichTable table,
                                     const std::vector<std::pair<TEntryData*, QStringList>>& formerCells,
                                     const std::vector<int>& formerColumnOfEach)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteColumnsChanged(table);
    for (const auto& [entry, cells] : formerCells) {
        for (size_t i = 0; i < formerColumnOfEach.size(); ++i) {
            const int former = formerColumnOfEach[i];
            const auto column = static_cast<qsizetype>(i);
            // A negative former column leaves the present cell as it is, while one beyond the
            // copied cells gives an empty text.
            if (former >= 0 && column < entry->CellCount())
                entry->FCells.Set(int(column), former < cells.size() ? cells[former] : QString());
        }
    }
}

// The entry's own table decides which role map applies, so entries of both tables can be passed.
QString TMainFormDocument::GetRoleCellText(const TEntryData* entry, TColumnRole role) const
{
    return entry ? GetCellText(entry, ColumnOfRole(entry->FTable, role)) : QString();
}

// Turns a cell's text into the index of its item, or -1 when no item has that caption. Position
// columns take a separate path through PositionItemIndex; other columns use a lookup kept per
// table and column.
int TMainFormDocument::ItemIndexOfCell(const TEntryData* entry, int column) const
{
    if (!entry)
        return -1;
    const QString text = GetCellText(entry, column);
    if (RoleOfColumn(entry->FTable, column) == TColumnRole::Position) {
        // The asterisk is a marker and not a caption, so it is answered before the position list
        // is searched.
        if (text == QLatin1String("*"))
            return UnassignedPosition;
        return PositionItemIndex(text);
    }
    const TStringList& items = GetColumnItems(entry->FTable, column);
    TItemLookup& lookup = FKeptItemLookups[{int(entry->FTable), column}];
    // GetColumnItems hands out the list for writing, so it can change without notice to this
    // lookup. The kept items are therefore compared with the present ones on each call, and the
    // costlier parsing is repeated only after a difference.
    bool same = lookup.Items.size() == items.Count();
    for (int i = 0; same && i < items.Count(); ++i)
        same = lookup.Items[i] == items[i];
    if (!same) {
        lookup.Items.clear();
        lookup.FirstIndex.clear();
        const TCommaText records = TCommaText::CreateFromStrings(items);
        for (int i = 0; i < records.Count(); ++i) {
            lookup.Items.append(items[i]);
            // The first item of a caption answers, as a search from the top would.
            const QString caption = records.GetSubSubItem(i, 0, 0);
            // Inserting a second time would replace the index: for Red, Green, Red the caption Red
            // must stay at 0 and not become 2.
            if (!lookup.FirstIndex.contains(caption))
                lookup.FirstIndex.insert(caption, i);
        }
    }
    return lookup.FirstIndex.value(text, -1);
}

int TMainFormDocument::ItemIndexOfRole(const TEntryData* entry, TColumnRole role) const
{
    return entry ? ItemIndexOfCell(entry, ColumnOfRole(entry->FTable, role)) : -1;
}

void TMainFormDocument::SetColumnCaption(TWhichTable table, int column, const QString& caption)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteColumnsChanged(table);
    TDocumentColumn* documentColumn = DocumentColumn(table, column);
    // An equal caption is not set again, which spares the column a needless update.
    if (documentColumn && documentColumn->Text() != caption)
        documentColumn->SetText(caption);
}

void TMainFormDocument::SetColumnFormat(TWhichTable table, int column, const QString& text)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteColumnsChanged(table);
    THeaderData* data = HeaderDataOfColumn(table, column);
    if (data && data->ColumnType != TColumnType::Pulldown)
        data->SetFormat(text);
}

void TMainFormDocument::SetColumnType(TWhichTable table, int column, TColumnType columnType)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteColumnsChanged(table);
    TDocumentColumn* documentColumn = DocumentColumn(table, column);
    if (!documentColumn)
        return;
    documentColumn->EnsureHeaderData().ColumnType = columnType;
    // The alignment follows the type, so changing a number column to another type also moves its
    // text back to the left.
    documentColumn->SetAlignment(columnType == TColumnType::Number ? taRightJustify : taLeftJustify);
}

// Gives a role its column; a negative column takes the role away. A role has one column, so
// assigning it again moves it, but other roles on the same column stay. The column must already
// exist: one at or beyond the count is refused and the former assignment remains.
void TMainFormDocument::SetColumnOfRole(TWhichTable table, TColumnRole role, int column)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteColumnsChanged(table);
    const int index = static_cast<int>(role);
    if (!IsTable(table) || index <= 0 || index >= ColumnRoleCount || column >= GetColumnCount(table))
        return;
    ColumnRoleMap[table][index] = column < 0 ? -1 : column;
    InvalidateTimeCharts(true);
}

void TMainFormDocument::ClearColumnRoles(TWhichTable table)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteColumnsChanged(table);
    if (!IsTable(table))
        return;
    // Starts at 1 because slot 0 is not assignable: SetColumnOfRole refuses it as well.
    for (int role = 1; role < ColumnRoleCount; ++role)
        ColumnRoleMap[table][role] = -1;
}

// Empties the rows but keeps the columns. For tbTable the roles and the columns' header data go
// too, so types, formats and items must be set again afterwards; for tbExclude they stay.
void TMainFormDocument::ClearTable(TWhichTable table)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteColumnsChanged(table);
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return;
    if (table == tbTable) {
        ClearColumnRoles(table);
        for (int column = 0; column < GetColumnCount(table); ++column) {
            if (TDocumentColumn* documentColumn = DocumentColumn(table, column))
                documentColumn->FreeHeaderData();
        }
    }
    // Absences that go mark the tasks they met: in one walk, not one each.
    const TTaskMarkBatch marks(*this);
    tree->Clear();
}

// Builds the starting layout in two steps: five columns common to both tables, then the table's
// own ones before the comment. tbTable ends with State at 4 and the comment at 5; tbExclude ends
// with Working Days at 4, Absent reason at 5 and the comment at 6. Existing rows are removed.
void TMainFormDocument::InitDefaultTable(TWhichTable table)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteColumnsChanged(table);
    if (!IsTable(table))
        return;
    // The order matters: columns must exist before roles can be set on them, and ClearTable must
    // run before types and items are filled in, because it frees the header data of tbTable. The
    // separate ClearColumnRoles is needed for tbExclude, whose roles ClearTable keeps.
    SetTableColumnCount(table, 5);
    ClearColumnRoles(table);
    ClearTable(table);
    const char* const captions[] = {"Position", "Start", "End", "Length", "Comment"};
    for (int column = 0; column < 5; ++column)
        SetColumnCaption(table, column, TranslateText(QString::fromLatin1(captions[column])));
    SetColumnOfRole(table, TColumnRole::Position, 0);
    SetColumnOfRole(table, TColumnRole::Start, 1);
    SetColumnOfRole(table, TColumnRole::End, 2);
    SetColumnOfRole(table, TColumnRole::Length, 3);
    SetColumnOfRole(table, TColumnRole::TextCenterMiddle, 4);
    SetColumnType(table, 0, TColumnType::Pulldown);
    SetColumnType(table, 1, TColumnType::Date);
    SetColumnType(table, 2, TColumnType::Date);
    SetColumnType(table, 3, TColumnType::Number);
    SetColumnType(table, 4, TColumnType::Text);

    // The comment moves to the last column; the table's own columns take its place.
    const int commentColumn = table == tbExclude ? 6 : 5;
    // Caption, type and role are read before column 4 is given its new meaning below.
    const QString commentCaption = DocumentColumn(table, 4)->Text();
    const TColumnType commentType = GetColumnType(table, 4);
    const TColumnRole commentRole = RoleOfColumn(table, 4);
    SetTableColumnCount(table, commentColumn + 1);
    SetColumnCaption(table, commentColumn, commentCaption);
    SetColumnType(table, commentColumn, commentType);
    // Setting the role again moves it off column 4, which leaves that column free for the table's
    // own role.
    SetColumnOfRole(table, commentRole, commentColumn);

    if (table == tbExclude) {
        SetColumnCaption(table, 4, TranslateText(QStringLiteral("Working Days")));
        SetColumnType(table, 4, TColumnType::CheckBox);
        SetColumnOfRole(table, TColumnRole::LengthWithWeekend, 4);
        SetColumnCaption(table, 5, TranslateText(QStringLiteral("Absent reason")));
        SetColumnType(table, 5, TColumnType::Pulldown);
        GetColumnItems(table, 5).SetCommaText(DefaultAbsenceReasons());
        SetColumnOfRole(table, TColumnRole::Color, 5);
        // The exclude table stops here: the default positions and states below are filled into
        // tbTable's lists.
        return;
    }
    SetColumnCaption(table, 4, TranslateText(QStringLiteral("State")));
    SetColumnType(table, 4, TColumnType::Pulldown);
    SetColumnOfRole(table, TColumnRole::Color, 4);
    TStringList& positions = GetColumnItems(table, ColumnOfRole(table, TColumnRole::Position));
    TStringList& states = GetColumnItems(table, ColumnOfRole(table, TColumnRole::Color));
    for (int n = 1; n <= 3; ++n) {
        positions.Add(TripleQuoted(TranslateText(QStringLiteral("Position")) + QLatin1Char(' ') + QString::number(n)));
        states.Add(TripleQuoted(TranslateText(QStringLiteral("State")) + QLatin1Char(' ') + QString::number(n)));
    }
    // Has to follow the filling of the list, as it gives work times to the positions already
    // there.
    ResetPositionWorkTimes();
}

// Gives the positions in the list the default work times, replacing those they had. The times go
// into sub item 1 of a record, so the caption in sub item 0 is kept. Without a position column
// nothing is changed.
void TMainFormDocument::ResetPositionWorkTimes()
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteRowsChanged();
    const int column = ColumnOfRole(tbTable, TColumnRole::Position);
    if (column < 0 || column >= GetColumnCount(tbTable))
        return;
    TStringList& items = GetColumnItems(tbTable, column);
    TCommaText records = TCommaText::CreateFromStrings(items);
    const QString workTimes = StoreWorkTimes(DefaultWorkTimes());
    for (int i = 0; i < records.Count(); ++i)
        records.SetSubItem(i, 1, workTimes);
    // The records were edited apart from the column's list, so the result has to be written back.
    items.Assign(records.List());
}

// --- Derived fields ----------------------------------------------------------------------------------------

void TMainFormDocument::UpdateEntryFields(TEntryData* entry)
{
    if (!entry || IsBusy())
        return;
    // An empty date cell is common while an entry is being filled in: it
    // makes the entry invalid without the cost of a failed conversion.
    const QString startText = GetRoleCellText(entry, TColumnRole::Start);
    const QString endText = GetRoleCellText(entry, TColumnRole::End);
    // The start is read on its own: a new entry has no end until the
    // calendar computes one from this start.
    bool startRead = false;
    bool endRead = false;
    ++FEntryDerivations;
    const auto before = std::make_tuple(entry->Valid(), entry->Start(), entry->End(), entry->PositionIndex(),
                                        entry->ColorIndex(), entry->Termin(), entry->LengthMinutes());
    // A start that is no date is none: no end is computed from the one before.
    entry->FStart = 0;
    if (!startText.isEmpty()) {
        if (const std::optional<double> start = ReadCellDate(startText)) {
            entry->FStart = *start;
            startRead = true;
        }
    }
    if (!endText.isEmpty()) {
        // Unlike the start, the end is not reset first: an empty or unreadable text leaves the
        // former value in FEnd, but endRead stays false and makes the entry invalid.
        if (const std::optional<double> end = ReadCellDate(endText)) {
            entry->FEnd = *end;
            endRead = true;
        }
    }
    const bool datesRead = startRead && endRead;
    entry->FPositionIndex = ItemIndexOfRole(entry, TColumnRole::Position);
    const int64_t minutes = EntryLengthMinutes(entry);
    // A length beyond the field's range is no length the chart can draw.
    const bool fits = minutes >= std::numeric_limits<int32_t>::min() && minutes <= std::numeric_limits<int32_t>::max();
    // 3,000,000,000 minutes exceed the 32-bit limit of 2,147,483,647 and would wrap in the cast;
    // the length becomes -1 and the entry invalid.
    entry->FLengthMinutes = fits ? static_cast<int32_t>(minutes) : -1;
    entry->FColorIndex = ItemIndexOfRole(entry, TColumnRole::Color);
    entry->FValid = datesRead && fits && minutes > 0;
    // The tests from here on are joined to the result so far, so they can take validity away but
    // not give it back. Readable dates are not enough: an empty length or position cell also makes
    // the entry invalid. The position is tested by its text, not by whether an item was found.
    for (TColumnRole role : {TColumnRole::Start, TColumnRole::End, TColumnRole::Length, TColumnRole::Position})
        entry->FValid = entry->Valid() && !GetRoleCellText(entry, role).isEmpty();
    entry->FValid = entry->Valid() && IsDateInWindow(entry->Start()) && IsDateInWindow(entry->End());
    entry->FValid = entry->Valid() && !entry->EndUncomputable();
    // Termin is optional: an empty, unreadable or out-of-window date gives 0 and leaves the
    // validity as it is.
    entry->FTermin = 0;
    const QString terminText = GetRoleCellText(entry, TColumnRole::Termin);
    if (!terminText.isEmpty()) {
        if (const std::optional<double> termin = ReadCellDate(terminText))
            entry->FTermin = IsDateInWindow(*termin) ? *termin : 0;
    }
    if (before != std::make_tuple(entry->Valid(), entry->Start(), entry->End(), entry->PositionIndex(),
                                  entry->ColorIndex(), entry->Termin(), entry->LengthMinutes()))
        FDocument->NoteDerivedChanged(entry);
    // Called even when the derived fields came out the same, outside the comparison above.
    AbsenceChanged(entry);
}

// Derives the entries of both tables again and then invalidates the time charts once, after the
// last entry.
void TMainFormDocument::UpdateAllEntryFields()
{
    // Every entry looks its position up in the same expanded list: take the
    // lookup once instead of once per entry.
    const std::shared_ptr<const TPositionLookup> lookup = KeptPositionLookup();
    const TPositionLookup* previous = FPositionLookup;
    FPositionLookup = lookup.get();
    // Restoring the previous pointer, rather than null, keeps an outer user's lookup in place when
    // calls are nested.
    const auto end = ScopeExit([this, previous] { FPositionLookup = previous; });
    const TDateTextMemo dates(*this);
    ForEachEntryOfBothTables(esAll, [this](TEntryData* entry) { UpdateEntryFields(entry); });
    InvalidateTimeCharts(false);
}
