// Editing entries: the three mutators with their undo and network side
// channels, the typed setters built on them, the conversions between cells
// and values, and the dirty flags of an entry.
#include "document/DateRoutines.h"
#include "document/Helper.h"
#include "document/MainFormDocument.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/ScopeExit.h"

#include <QApplication>
#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

// A whole number without blanks or signs other than a leading minus.
bool ReadWholeNumber(const QString& text, int64_t& value)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && c == u'-' && text.size() > 1))
            return false;
    }
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

// The time of day in a cell text: the last blank-separated word holding the
// time separator, as hours, minutes and optional seconds; false without one.
bool ReadTimeOfDay(const QString& text, double& fraction)
{
    const QChar separator = FormatSettings().TimeSeparator;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype w = words.size() - 1; w >= 1; --w) {
        if (!words[w].contains(separator))
            continue;
        const QStringList parts = words[w].split(separator);
        if (parts.size() < 2 || parts.size() > 3)
            return false;
        int64_t numbers[3] = {0, 0, 0};
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (!ReadWholeNumber(parts[i], numbers[i]) || numbers[i] < 0)
                return false;
        }
        if (numbers[0] > 23 || numbers[1] > 59 || numbers[2] > 59)
            return false;
        fraction = double(numbers[0] * 3600 + numbers[1] * 60 + numbers[2]) / 86400.0;
        return true;
    }
    return false;
}

} // namespace

// --- Mutators ----------------------------------------------------------------------------------------------------

TEntryData* TMainFormDocument::AddEntry(int32_t id, TWhichTable table, uint8_t origin, double start,
                                        int64_t lengthMinutes, int32_t positionIndex)
{
    TEntryEvent event;
    event.Kind = TEntryEventKind::NewNode;
    event.Table = table;
    event.InitialPos = positionIndex;
    event.InitialLength = static_cast<int32_t>(
        std::clamp<int64_t>(lengthMinutes, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    event.InitialStart = start;
    // A client names the id it chose, so that the cells it sends right
    // after reach the entry the server makes.
    event.Id = id;
    if (origin == eoLocal && IsClientConnected()) {
        // The entry is made when the server's event comes back.
        SendEventToServer(event);
        return nullptr;
    }
    if (origin != eoQuiet && IsServerActive()) {
        SendEventToAll(event);
    }
    TDocument::TChangeBracket changes(*FDocument);
    TEntryData* entry = InsertEntry(id, table);
    if (!entry)
        return nullptr;
    const bool recording = FUndoRedo->IsRecording();
    {
        // The new entry's first cells belong to its creation: the record of
        // the new entry undoes them, so they leave no records of their own.
        TUndoSuspendGuard suspended(*FUndoRedo);
        if (table == tbTable) {
            SetCellPulldownItemEx(entry, ColumnOfRole(table, TColumnRole::Color), origin, 0);
        } else {
            const int color = ColumnOfRole(table, TColumnRole::Color);
            const int workdays = ColumnOfRole(table, TColumnRole::LengthWithWeekend);
            if (color >= 0 && color < entry->CellCount())
                entry->FCells.Set(color, WithoutLineBreaks(FDefaultHolidayReason));
            if (workdays >= 0 && workdays < entry->CellCount())
                entry->FCells.Set(workdays, YesNoTexts[FDefaultCalcWorkdays == 1 ? 1 : 0]);
        }
        if (start != -1.0)
            SetEntryStartEx(entry, origin, start);
        if (lengthMinutes != -1)
            SetEntryLengthEx(entry, lengthMinutes, origin);
        if (positionIndex != -1)
            SetEntryPositionEx(entry, positionIndex, origin);
    }
    if (recording)
        FUndoRedo->Add(std::make_unique<TUndoRedoEntryAddNode>(*entry, FUndoGroupId));
    return entry;
}

void TMainFormDocument::SetCellText(TEntryData* entry, int column, const QString& text, uint8_t origin)
{
    if (!entry) {
        FPendingChanges = true;
        return;
    }
    if (column < 0 || column >= entry->CellCount())
        return;
    const QString stored = WithoutLineBreaks(text);
    if (entry->Cell(column) == stored)
        return;
    TDocument::TChangeBracket changes(*FDocument);
    const TColumnRole role = RoleOfColumn(entry->Table(), column);
    if (role != TColumnRole::End && origin != eoQuiet &&
        (IsServerActive() || (origin == eoLocal && IsClientConnected()))) {
        TEntryEvent event;
        event.Kind = TEntryEventKind::SetNodeData;
        event.Id = entry->Id();
        event.Column = column;
        event.Data = stored;
        if (origin == eoLocal && IsClientConnected()) {
            // The cell changes when the server's event comes back.
            SendEventToServer(event);
            return;
        }
        SendEventToAll(event);
    }
    // A client's own edit changes nothing here until the server sends it back.
    entry->FLastChanged = DateClockNow();
    if (role != TColumnRole::End)
        SetModified(true);
    if (role != TColumnRole::End && FUndoRedo->IsRecording())
        FUndoRedo->Add(std::make_unique<TUndoRedoEntryString>(*this, *entry, column, FUndoGroupId));

    const bool placeChanges = role == TColumnRole::Position || role == TColumnRole::Start ||
                              role == TColumnRole::Length || role == TColumnRole::LengthWithWeekend;
    if (placeChanges || role == TColumnRole::End)
        InvalidateEntry(entry, IsEntrySelected(entry));
    entry->FCells.Set(column, stored);
    FDocument->NoteCellChanged(entry, column);
    if (role == TColumnRole::End)
        SetEndCellChanged(entry, true);
    else if (placeChanges)
        SetEndDateDirty(entry, true);
    if ((role >= TColumnRole::Position && role <= TColumnRole::Color) || role == TColumnRole::LengthWithWeekend)
        UpdateEntryFields(entry);
    // An end written while the range is fitted is one the fit reads, and one
    // written while the catch-up computes is one its overlap check reads.
    const bool endRead = role == TColumnRole::End && FFittingDateRange;
    const bool endChecked = role == TColumnRole::End && FCatchingUp && FCatchUpComputes;
    if (role == TColumnRole::Start || role == TColumnRole::Termin || (role == TColumnRole::End && !endRead))
        RequestDateRangeUpdate(true);
    if (role == TColumnRole::Position || role == TColumnRole::Start || (role == TColumnRole::End && !endChecked))
        RequestOverlapCheck(true);
    if (role == TColumnRole::Position)
        RequestRowMapRebuild(true);
    if (role == TColumnRole::Color)
        FFlashSelectedTimer->start();
    if (role != TColumnRole::None) {
        BarStale(entry);
        InvalidateEntry(entry, IsEntrySelected(entry));
    }
    if (role == TColumnRole::Position || role == TColumnRole::Start || role == TColumnRole::Length) {
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == this || isAncestorOf(focus)))
            ScrollEntryIntoView(entry);
    }
    // The editor hears of a changed cell of the selection from the change's
    // notice, once per bracket: a user action that moves a thousand selected
    // bars does not read the whole selection again after every cell.
}

void TMainFormDocument::DeleteEntry(TEntryData* entry, uint8_t origin)
{
    if (!entry)
        return;
    TEntryEvent event;
    event.Kind = TEntryEventKind::DeleteNode;
    event.Id = entry->Id();
    if (origin == eoLocal && IsClientConnected()) {
        SendEventToServer(event);
        return;
    }
    if (origin != eoQuiet && IsServerActive())
        SendEventToAll(event);
    TDocument::TChangeBracket changes(*FDocument);
    if (FUndoRedo->IsRecording()) {
        FUndoRedo->Add(std::make_unique<TUndoRedoEntryRemoveNode>(*this, *entry, FUndoGroupId));
        FRecordedRemoval = entry;
    }
    InvalidateEntry(entry, IsEntrySelected(entry));
    if (HasOverlapList())
        RequestOverlapCheck(true);
    const auto end = ScopeExit([this] { FRecordedRemoval = nullptr; });
    BracketWalkedTrees();
    if (TGridStringTree* tree = entry->Tree())
        tree->DeleteNode(entry->Node());
    SetModified(true);
}

void TMainFormDocument::EntryFreed(const TEntryData* entry)
{
    FDocument->NoteRemoved(entry);
    // An entry that goes without a removal record can never come back: the
    // records naming its id would otherwise act on a later entry of that id.
    if (entry != FRecordedRemoval && FUndoRedo)
        FUndoRedo->ForgetEntry(entry->Id());
    // An undo may bring back an entry of the same id; it must not inherit
    // the overlaps of the one that went.
    ForgetOverlapsOf(entry->Id());
    FStaleAbsences.erase(const_cast<TEntryData*>(entry));
    ForgetCalendarAbsence(entry);
    if (TShadowOrder* shadow = FShadowOrders[entry->Table()].get()) {
        const auto it = shadow->Where.find(entry);
        if (it != shadow->Where.end()) {
            shadow->Order.erase(it->second);
            shadow->Where.erase(it);
        }
    }
}

void TMainFormDocument::SetCellTextLocal(TEntryData* entry, int column, const QString& text)
{
    SetCellText(entry, column, text, eoLocal);
}

void TMainFormDocument::SetRoleCellText(TEntryData* entry, TColumnRole role, const QString& text)
{
    if (entry)
        SetCellTextLocal(entry, ColumnOfRole(entry->Table(), role), text);
}

void TMainFormDocument::SetCellPulldownItemEx(TEntryData* entry, int column, uint8_t origin, int index)
{
    if (!entry || column < 0)
        return;
    QString text;
    if (RoleOfColumn(entry->Table(), column) == TColumnRole::Position) {
        text = GetPositionList(true).Caption(index);
    } else {
        const TCommaText items = TCommaText::CreateFromStrings(GetColumnItems(entry->Table(), column));
        text = index >= 0 && index < items.Count() ? items.GetSubSubItem(index, 0, 0) : QString();
    }
    SetCellText(entry, column, text, origin);
}

void TMainFormDocument::SetCellPulldownItem(TEntryData* entry, int column, int index)
{
    SetCellPulldownItemEx(entry, column, eoLocal, index);
}

void TMainFormDocument::SetRolePulldownItem(TEntryData* entry, TColumnRole role, int index)
{
    if (entry)
        SetCellPulldownItem(entry, ColumnOfRole(entry->Table(), role), index);
}

// --- Typed access ----------------------------------------------------------------------------------------------

double TMainFormDocument::EntryTermin(const TEntryData* entry) const
{
    if (!entry || ColumnOfRole(entry->Table(), TColumnRole::Termin) < 0)
        return 0;
    return entry->Termin();
}

int64_t TMainFormDocument::EntryLengthMinutes(const TEntryData* entry) const
{
    return entry ? LengthTextToMinutes(entry->Table(), GetRoleCellText(entry, TColumnRole::Length)) : -1;
}

void TMainFormDocument::SetEntryStartEx(TEntryData* entry, uint8_t origin, double date)
{
    if (!entry)
        return;
    if (entry->Table() == tbExclude)
        date = std::trunc(date);
    SetCellText(entry, ColumnOfRole(entry->Table(), TColumnRole::Start), DateTimeToCellText(date), origin);
}

void TMainFormDocument::SetEntryLengthEx(TEntryData* entry, int64_t minutes, uint8_t origin)
{
    if (entry)
        SetCellText(entry, ColumnOfRole(entry->Table(), TColumnRole::Length),
                    MinutesToLengthText(entry->Table(), minutes), origin);
}

void TMainFormDocument::SetEntryPositionEx(TEntryData* entry, int32_t index, uint8_t origin)
{
    if (!entry)
        return;
    const int column = ColumnOfRole(entry->Table(), TColumnRole::Position);
    if (FGroupPositions.Count() > 0) {
        // The index counts the rows of the current group.
        const QString caption =
            index >= 0 && index < FGroupPositions.Count() ? FGroupPositions.GetSubSubItem(index, 0, 0) : QString();
        SetCellText(entry, column, caption, origin);
        return;
    }
    SetCellPulldownItemEx(entry, column, origin, index);
}

void TMainFormDocument::SetEntryTermin(TEntryData* entry, double date)
{
    SetRoleCellText(entry, TColumnRole::Termin, DateTimeToCellText(date));
}

void TMainFormDocument::ShiftEntryDays(TEntryData* entry, double days)
{
    if (!entry)
        return;
    SetEntryStart(entry, CellTextToDateTime(GetRoleCellText(entry, TColumnRole::Start)) + days);
    if (ColumnOfRole(entry->Table(), TColumnRole::Termin) >= 0)
        SetEntryTermin(entry, EntryTermin(entry) + days);
}

// --- Dirty flags -------------------------------------------------------------------------------------------------

void TMainFormDocument::SetEndDateDirty(TEntryData* entry, bool value)
{
    if (!entry)
        return;
    if (value)
        InvalidateEntry(entry, IsEntrySelected(entry));
    entry->FEndDateDirty = value;
    if (value)
        FDocument->NoteEndMarked(entry);
    if (value)
        AbsenceChanged(entry);
}

void TMainFormDocument::MarkEndDirty(TEntryData* entry)
{
    entry->FEndDateDirty = true;
    FDocument->NoteEndMarked(entry);
}

void TMainFormDocument::SetEndCellChanged(TEntryData* entry, bool value)
{
    if (!entry)
        return;
    entry->FEndCellChanged = value;
    if (value)
        InvalidateEntry(entry, IsEntrySelected(entry));
}

void TMainFormDocument::RelayoutEntry(TEntryData* entry)
{
    if (!entry)
        return;
    BarStale(entry);
    InvalidateEntry(entry, IsEntrySelected(entry));
}

void TMainFormDocument::MarkEntryStale(TEntryData* entry)
{
    SetEndDateDirty(entry, true);
    RelayoutEntry(entry);
}

void TMainFormDocument::MarkAllEntriesStale()
{
    // Every task is marked anyway: what each absence would mark is one walk
    // at the end. The tables repaint once, not row by row: finding a row's
    // place to repaint it can cost a walk over the rows above it.
    const TTreesUpdateGuard repaint(*this);
    const TTaskMarkBatch marks(*this);
    ForEachEntryOfBothTables(esAll, [this](TEntryData* entry) { MarkEntryStale(entry); });
}

void TMainFormDocument::MarkEntriesEndDirty(TEntryData* changed, const std::vector<int32_t>& positions)
{
    if (!changed)
        return;
    // An absence blocks the whole of its last day.
    const double end = EntryEndDate(changed) + (changed->Table() == tbExclude ? EndGap(tbExclude) : 0);
    MarkTasksMeeting(EntryStart(changed), end, positions);
}

void TMainFormDocument::MarkTasksMeeting(double from, double to, const std::vector<int32_t>& positions)
{
    // While busy every end is marked when the work is done.
    if (IsBusy())
        return;
    if (FTaskMarkBatchDepth > 0) {
        FPendingTaskMarks.push_back({from, to, positions});
        return;
    }
    const std::unordered_set<int32_t> wanted(positions.begin(), positions.end());
    // A plain walk: nothing is deleted on the way.
    TDocumentGridTree* tree = TreeOfTable(tbTable);
    for (PGridNode node = tree ? tree->GetFirstNoInit() : nullptr; node; node = tree->GetNextNoInit(node)) {
        TEntryData* entry = EntryOfNode(tree, node);
        ++FTaskMarkVisits;
        if (!entry || (entry->PositionIndex() != UnassignedPosition && wanted.count(entry->PositionIndex()) == 0))
            continue;
        // Two closed ranges meet unless one ends before the other begins.
        if (entry->Start() <= to && from <= entry->End())
            MarkEndDirty(entry);
    }
}

namespace {

// Closed ranges sorted by their begin, with the furthest end reached by
// each prefix: whether any meets a range is one binary search.
class TRangeSet
{
public:
    void Add(double from, double to) { FRanges.emplace_back(from, to); }
    void Seal()
    {
        std::sort(FRanges.begin(), FRanges.end());
        FReach.resize(FRanges.size());
        double reach = -std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < FRanges.size(); ++i)
            FReach[i] = reach = std::max(reach, FRanges[i].second);
    }
    bool Meets(double from, double to) const
    {
        // The ranges that begin no later than `to`; one of them must end no earlier than `from`.
        const auto last = std::upper_bound(FRanges.begin(), FRanges.end(), to,
                                           [](double value, const std::pair<double, double>& range) {
                                               return value < range.first;
                                           });
        const size_t count = size_t(last - FRanges.begin());
        return count > 0 && FReach[count - 1] >= from;
    }

private:
    std::vector<std::pair<double, double>> FRanges;
    std::vector<double> FReach;
};

} // namespace

void TMainFormDocument::ApplyPendingTaskMarks()
{
    if (FPendingTaskMarks.empty())
        return;
    std::vector<TTaskMark> marks;
    marks.swap(FPendingTaskMarks);
    // An unassigned task meets every mark; the others the marks of their position.
    TRangeSet every;
    std::unordered_map<int32_t, TRangeSet> byPosition;
    for (const TTaskMark& mark : marks) {
        every.Add(mark.From, mark.To);
        for (int32_t p : std::unordered_set<int32_t>(mark.Positions.begin(), mark.Positions.end()))
            byPosition[p].Add(mark.From, mark.To);
    }
    every.Seal();
    for (auto& [p, ranges] : byPosition)
        ranges.Seal();
    TDocumentGridTree* tree = TreeOfTable(tbTable);
    for (PGridNode node = tree ? tree->GetFirstNoInit() : nullptr; node; node = tree->GetNextNoInit(node)) {
        TEntryData* entry = EntryOfNode(tree, node);
        ++FTaskMarkVisits;
        if (!entry || entry->EndDateDirty())
            continue;
        const TRangeSet* ranges = &every;
        if (entry->PositionIndex() != UnassignedPosition) {
            const auto it = byPosition.find(entry->PositionIndex());
            if (it == byPosition.end())
                continue;
            ranges = &it->second;
        }
        if (ranges->Meets(entry->Start(), entry->End()))
            MarkEndDirty(entry);
    }
}

TMainFormDocument::TTaskMarkBatch::TTaskMarkBatch(TMainFormDocument& document) : FDocument(document)
{
    ++FDocument.FTaskMarkBatchDepth;
}

TMainFormDocument::TTaskMarkBatch::~TTaskMarkBatch()
{
    if (--FDocument.FTaskMarkBatchDepth > 0)
        return;
    try {
        FDocument.ApplyPendingTaskMarks();
    } catch (...) {
        // Without room to sort the marks, every task recomputes its end:
        // more work, never a stale end.
        FDocument.FPendingTaskMarks.clear();
        TDocumentGridTree* tree = FDocument.TreeOfTable(tbTable);
        for (PGridNode node = tree ? tree->GetFirstNoInit() : nullptr; node; node = tree->GetNextNoInit(node)) {
            if (TEntryData* entry = FDocument.EntryOfNode(tree, node))
                FDocument.MarkEndDirty(entry);
        }
    }
}

// --- Conversions ---------------------------------------------------------------------------------------------------

double TMainFormDocument::CellTextToDateTime(const QString& text) const
{
    const double date = StrToDateFlexible(text);
    if (date == 0)
        RaiseInvalidDate();
    double time = 0;
    if (FHoursMode && !ReadTimeOfDay(text, time))
        time = 0;
    return std::trunc(date) + time;
}

std::optional<double> TMainFormDocument::ReadCellDate(const QString& text) const
{
    const auto parse = [&]() -> std::optional<double> {
        ++FDateTextParses;
        // As CellTextToDateTime, without raising for a text that is no date.
        const double date = StrToDateFlexible(text);
        if (date == 0)
            return std::nullopt;
        double time = 0;
        if (FHoursMode && !ReadTimeOfDay(text, time))
            time = 0;
        return std::trunc(date) + time;
    };
    if (!FDateTextMemo)
        return parse();
    QHash<QString, std::optional<double>>& dates = FDateTextMemo->FDates;
    const auto found = dates.constFind(text);
    if (found != dates.constEnd())
        return *found;
    // Texts spread over more dates than any plan has are not all kept.
    constexpr qsizetype MaxKeptTexts = 1 << 16;
    if (dates.size() >= MaxKeptTexts)
        dates.clear();
    return *dates.insert(text, parse());
}

TMainFormDocument::TDateTextMemo::TDateTextMemo(TMainFormDocument& document)
    : FDocument(document), FInForce(!document.FDateTextMemo)
{
    if (FInForce)
        FDocument.FDateTextMemo = this;
}

TMainFormDocument::TDateTextMemo::~TDateTextMemo()
{
    if (FInForce)
        FDocument.FDateTextMemo = nullptr;
}

QString TMainFormDocument::DateTimeToCellText(double date) const
{
    if (!std::isfinite(date) || date < -693593 || date > 2958465)
        RaiseInvalidDate();
    double whole = std::trunc(date);
    int64_t minutes = std::llround(std::fabs(date - whole) * 1440.0);
    if (minutes >= 1440) {
        minutes -= 1440;
        whole += date < 0 ? -1 : 1;
    }
    QString text = ShortDateText(static_cast<int64_t>(whole));
    if (FHoursMode && minutes != 0) {
        const QString format = QStringLiteral("hh") + FormatSettings().TimeSeparator + QStringLiteral("mm");
        text += QLatin1Char(' ') + QTime(int(minutes / 60), int(minutes % 60)).toString(format);
    }
    return text;
}

int64_t TMainFormDocument::LengthTextToMinutes(TWhichTable table, const QString& text) const
{
    // Either part that is no number makes the whole text no length: "2,x"
    // is not two hours less a minute.
    int64_t result = 0;
    if (table == tbTable && FHoursMode) {
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        int64_t hours = 0;
        int64_t minutes = 0;
        if (!ReadWholeNumber(comma < 0 ? text : text.left(comma), hours) ||
            (comma >= 0 && !ReadWholeNumber(text.mid(comma + 1), minutes)))
            return -1;
        if (__builtin_mul_overflow(hours, int64_t(60), &result) || __builtin_add_overflow(result, minutes, &result))
            return -1;
        return result;
    }
    int64_t days = 0;
    if (!ReadWholeNumber(text, days) || __builtin_mul_overflow(days, int64_t(480), &result))
        return -1;
    return result;
}

QString TMainFormDocument::MinutesToLengthText(TWhichTable table, int64_t minutes) const
{
    if (table == tbTable && FHoursMode) {
        if (minutes % 60 == 0)
            return QString::number(minutes / 60);
        return QString::number(minutes / 60) + QLatin1Char(',') + QString::number(minutes % 60);
    }
    return QString::number(minutes / 480);
}

// --- Property editor ---------------------------------------------------------------------------------------------

void TMainFormDocument::SetEditValues(int column, const QString& text, int itemIndex)
{
    FEditColumn = column;
    FEditText = text;
    FEditItemIndex = itemIndex;
}

void TMainFormDocument::ApplyEditorToEntry(TEntryData* entry)
{
    SetCellTextLocal(entry, FEditColumn, FEditText);
}

void TMainFormDocument::ApplyItemToEntry(TEntryData* entry)
{
    SetCellPulldownItem(entry, FEditColumn, FEditItemIndex);
}

void TMainFormDocument::EditorExit(const QString& text)
{
    if (TStringList* items = EditorCompletionItems())
        items->Add(text);
}

// --- Places and snapshots -------------------------------------------------------------------------------------------

void TMainFormDocument::PlaceEntryAfter(TEntryData* entry, std::optional<int32_t> previousId)
{
    if (!entry || !entry->Tree() || !entry->Node())
        return;
    if (FUndoRedo->Grouping()) {
        PlaceInShadowOrder(entry, previousId);
        return;
    }
    TDocumentGridTree* tree = TreeOfTable(entry->Table());
    if (!tree || tree != entry->Tree())
        return;
    PGridNode node = entry->Node();
    if (!previousId) {
        if (node->PrevSibling)
            tree->MoveNode(node, nullptr, amAddChildFirst);
        return;
    }
    TWhichTable table = entry->Table();
    TEntryData* previous = nullptr;
    if (!FindEntryById(*previousId, table, previous) || table != entry->Table() || previous == entry ||
        node->PrevSibling == previous->Node())
        return;
    tree->MoveNode(node, previous->Node(), amInsertAfter);
}

void TMainFormDocument::PlaceInShadowOrder(TEntryData* entry, std::optional<int32_t> previousId)
{
    std::unique_ptr<TShadowOrder>& shadow = FShadowOrders[entry->Table()];
    if (!shadow) {
        shadow = std::make_unique<TShadowOrder>();
        ForEachEntry(entry->Table(), esAll, [&shadow](TEntryData* each) {
            shadow->Where.emplace(each, shadow->Order.insert(shadow->Order.end(), each));
        });
    }
    const auto known = [&shadow](TEntryData* each) {
        const auto it = shadow->Where.find(each);
        return it != shadow->Where.end()
                   ? it->second
                   : shadow->Where.emplace(each, shadow->Order.insert(shadow->Order.end(), each)).first->second;
    };
    const auto self = known(entry);
    if (!previousId) {
        shadow->Order.splice(shadow->Order.begin(), shadow->Order, self);
        return;
    }
    TWhichTable table = entry->Table();
    TEntryData* previous = nullptr;
    if (!FindEntryById(*previousId, table, previous) || table != entry->Table() || previous == entry)
        return;
    shadow->Order.splice(std::next(known(previous)), shadow->Order, self);
}

void TMainFormDocument::ApplyDeferredPlacements()
{
    for (TWhichTable table : {tbTable, tbExclude}) {
        std::unique_ptr<TShadowOrder> shadow = std::move(FShadowOrders[table]);
        TDocumentGridTree* tree = TreeOfTable(table);
        if (!shadow || !tree)
            continue;
        std::unordered_map<const TEntryData*, size_t> rank;
        rank.reserve(shadow->Order.size());
        for (const TEntryData* entry : shadow->Order)
            rank.emplace(entry, rank.size());
        // A stable sort by the planned rank; an entry the plan does not know
        // keeps its place behind the planned ones.
        const auto rankOf = [&](PGridNode node) {
            const auto it = rank.find(EntryOfNode(tree, node));
            return it != rank.end() ? it->second : rank.size();
        };
        auto saved = std::move(tree->OnCompareNodes);
        tree->OnCompareNodes = [&rankOf](TBaseGridTree*, PGridNode a, PGridNode b, TColumnIndex, int& result) {
            const size_t left = rankOf(a);
            const size_t right = rankOf(b);
            result = left < right ? -1 : left > right ? 1 : 0;
        };
        const auto restore = ScopeExit([tree, &saved] { tree->OnCompareNodes = std::move(saved); });
        tree->Sort(nullptr, 0, sdAscending, false);
    }
}

// WriteUndoSnapshot and ReadUndoSnapshot use the document file's section
// writers and readers: MainFormDocumentFile.cpp.
