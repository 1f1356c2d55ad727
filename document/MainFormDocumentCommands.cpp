// Document commands of the main window: the two overlap solvers with the
// resource arithmetic they need, the split of an entry, the copy command it
// builds on, and the small commands whose dialogs belong to higher layers.
#include "document/DateRoutines.h"
#include "document/Helper.h"
#include "document/Language.h"
#include "document/MainFormDocument.h"
#include "document/OverlapSolverRows.h"
#include "document/WorkProgress.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace {

// A solver run is one undo step that may also add rows to resources: the
// step keeps the resource items and the groups' member lists beside the
// entries, so that Undo takes the added rows back as well.
class TUndoRedoEntryResources : public TUndoRedoEntryTable
{
public:
    TUndoRedoEntryResources(TMainFormDocument& document, int32_t groupId)
        : TUndoRedoEntryTable(document, groupId), Resources(document.SaveResourceState())
    {
    }

    const TMainFormDocument::TResourceState Resources;

protected:
    std::unique_ptr<TUndoRedoEntryTable> TakeRedo(TMainFormDocument& document) const override
    {
        return std::make_unique<TUndoRedoEntryResources>(document, GroupId);
    }
    // The entries read back derive their rows from the resources.
    void RestoreBeside(TMainFormDocument& document) const override { document.RestoreResourceState(Resources); }
};

// Undo recording suspended until released or the scope ends, whichever
// comes first: Cancel must resume it before it reverts the run.
class TUndoPause
{
public:
    explicit TUndoPause(TUndoRedo& undo) : FUndo(undo) { FUndo.Suspend(); }
    ~TUndoPause() { Release(); }
    void Release()
    {
        if (FActive)
            FUndo.Resume();
        FActive = false;
    }
    TUndoPause(const TUndoPause&) = delete;
    TUndoPause& operator=(const TUndoPause&) = delete;

private:
    TUndoRedo& FUndo;
    bool FActive = true;
};

// A pass settles every row it touches unless something keeps an overlap
// in place (a partner on the ignore list, detection skipped while busy);
// such a row would otherwise be pushed for ever.
constexpr int MaxSolverPasses = 100;

QString UnresolvedOverlapsText()
{
    return TranslateText(QStringLiteral("Some overlapping tasks could not be resolved."));
}

// A solver run over a plan of this many tasks takes a while: its progress
// shows, and a request to end the program stops it. Smaller plans are done
// at once, as they always were.
constexpr int64_t LongSolverTasks = 10000;

// Whether the window layer tells work of this kind to stop: asked after a
// question, during which a request to end the program may have come.
bool WorkToStop(const QString& label, TWorkProgress::TKind kind)
{
    const std::unique_ptr<TWorkProgress::TDisplay> display = TWorkProgress::CreateDisplay(label, kind);
    return display && !display->Report(0, 0);
}

std::vector<std::pair<int32_t, int32_t>> SpansOf(const TPositionList& list)
{
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (int p = 0; p < list.Count(); p += list.Resource(p).Rows)
        spans.emplace_back(p, list.Resource(p).Rows);
    return spans;
}

// While a solver runs, the resources' rows change only where it adds a row:
// the expanded positions and their spans are read once and again after each
// added row, not every time a step asks which rows a task's resource has or
// moves it to another (on a plan of thousands of resources, that read costs
// more than the step).
struct TKeptPositions
{
    const TMainFormDocument* Document = nullptr;
    std::optional<TPositionList> List;
    std::vector<std::pair<int32_t, int32_t>> Spans;
};
TKeptPositions keptPositions;

const TKeptPositions& KnownPositions()
{
    if (!keptPositions.List) {
        keptPositions.List = keptPositions.Document->GetPositionList(true);
        keptPositions.Spans = SpansOf(*keptPositions.List);
    }
    return keptPositions;
}

void ForgetKeptPositions()
{
    keptPositions.List.reset();
    keptPositions.Spans.clear();
}

class TKeepPositions
{
public:
    explicit TKeepPositions(const TMainFormDocument& document) { keptPositions.Document = &document; }
    ~TKeepPositions()
    {
        ForgetKeptPositions();
        keptPositions.Document = nullptr;
    }
    TKeepPositions(const TKeepPositions&) = delete;
    TKeepPositions& operator=(const TKeepPositions&) = delete;
};

} // namespace

// --- Resources ---------------------------------------------------------------------------------------------------

std::vector<std::pair<int32_t, int32_t>> TMainFormDocument::ResourceSpans() const
{
    // The expansion decides the rows (it caps the total), so the spans come from it.
    if (keptPositions.Document == this)
        return KnownPositions().Spans;
    return SpansOf(GetPositionList(true));
}

namespace {

// The resource whose span holds row p: the spans follow each other from row 0.
int GroupOfRowIn(const std::vector<std::pair<int32_t, int32_t>>& spans, int32_t p)
{
    if (p < 0)
        return -1;
    const auto it = std::partition_point(spans.begin(), spans.end(), [p](const std::pair<int32_t, int32_t>& span) {
        return span.first + span.second <= p;
    });
    return it == spans.end() ? -1 : int(it - spans.begin());
}

} // namespace

int TMainFormDocument::GroupOfRow(int32_t p) const
{
    if (keptPositions.Document == this)
        return GroupOfRowIn(KnownPositions().Spans, p);
    return GroupOfRowIn(ResourceSpans(), p);
}

int32_t TMainFormDocument::LastRowOfResource(int32_t p) const
{
    std::vector<std::pair<int32_t, int32_t>> own;
    const auto& spans = keptPositions.Document == this ? KnownPositions().Spans : (own = ResourceSpans());
    const int g = GroupOfRowIn(spans, p);
    return g < 0 ? -1 : spans[size_t(g)].first + spans[size_t(g)].second - 1;
}

int32_t TMainFormDocument::FirstRowOfResource(int32_t p) const
{
    std::vector<std::pair<int32_t, int32_t>> own;
    const auto& spans = keptPositions.Document == this ? KnownPositions().Spans : (own = ResourceSpans());
    const int g = GroupOfRowIn(spans, p);
    return g < 0 ? -1 : spans[size_t(g)].first + 1;
}

TMainFormDocument::TResourceState TMainFormDocument::SaveResourceState() const
{
    const int column = ColumnOfRole(tbTable, TColumnRole::Position);
    TResourceState state;
    if (column >= 0 && column < GetColumnCount(tbTable))
        state.Items = GetColumnItems(tbTable, column).ToStringList();
    state.Groups = FPositionGroups;
    return state;
}

void TMainFormDocument::RestoreResourceState(const TResourceState& state)
{
    ForgetKeptPositions();
    const int column = ColumnOfRole(tbTable, TColumnRole::Position);
    if (column >= 0 && column < GetColumnCount(tbTable)) {
        TStringList& items = GetColumnItems(tbTable, column);
        items.Clear();
        items.AddStrings(state.Items);
    }
    // Only the member texts: the tabs themselves are not this state's business.
    for (qsizetype i = 0; i < std::min(state.Groups.size(), FPositionGroups.size()); ++i)
        FPositionGroups[i] = state.Groups[i];
}

bool TMainFormDocument::AddRowToResource(int resource, bool refresh)
{
    const int column = ColumnOfRole(tbTable, TColumnRole::Position);
    if (column < 0 || column >= GetColumnCount(tbTable))
        return false;
    TStringList& list = GetColumnItems(tbTable, column);
    TCommaText items = TCommaText::CreateFromStrings(list);
    const std::vector<std::pair<int32_t, int32_t>> spans = ResourceSpans();
    if (resource < 0 || resource >= items.Count() || size_t(resource) >= spans.size())
        return false;
    const int rows = RowCountOfItem(items, resource);
    const int32_t total = spans.back().first + spans.back().second;
    // A row the expansion would not show is no row.
    if (rows >= MaxRowsPerResource || total >= MaxPositionRows)
        return false;

    const QString old = items.GetItem(resource);
    ForgetKeptPositions();
    items.SetSubItem(resource, 2, QString::number(rows + 1));
    const QString renamed = items.GetItem(resource);
    list.SetStrings(resource, renamed);
    for (QString& group : FPositionGroups) {
        if (group.isEmpty())
            continue;
        TCommaText members = TCommaText::CreateFromCommaText(group);
        bool changed = false;
        for (int i = 0; i < members.Count(); ++i) {
            if (members.GetItem(i) == old) {
                members.SetItem(i, renamed);
                changed = true;
            }
        }
        if (changed)
            group = members.GetCommaText();
    }

    // The new row follows the resource's last one; the entries still carry
    // the indexes of before, which is what the shift reads.
    const int32_t newRow = spans[size_t(resource)].first + spans[size_t(resource)].second;
    int64_t shifted = 0;
    ForEachEntryOfBothTables(esAll, [this, newRow, &shifted](TEntryData* entry) {
        ShiftPositionsFrom(entry, newRow);
        TWorkProgress::Step(++shifted, 0);
    });
    if (refresh)
        TabControl1Change(nullptr);
    return true;
}

void TMainFormDocument::ShiftPositionsFrom(TEntryData* entry, int32_t firstShifted)
{
    if (!entry || entry->PositionIndex() < firstShifted)
        return;
    const int32_t index = entry->PositionIndex();
    const int column = ColumnOfRole(entry->Table(), TColumnRole::Position);
    // A later resource keeps its caption while its index moves on: writing
    // another caption first makes the second write a change, which derives
    // the new index (here and on every peer that receives the writes).
    SetCellPulldownItem(entry, column, index + 2);
    SetCellPulldownItem(entry, column, index + 1);
}

// --- Push-later solver ---------------------------------------------------------------------------------------------

bool TMainFormDocument::PushLaterTasks()
{
    // Per row with overlaps its earliest listed task; on equal starts the earlier listed one.
    std::map<int32_t, TEntryData*> firstOfRow;
    for (TEntryData* entry : OverlapEntries()) {
        const int32_t row = EntryRow(entry);
        if (row < 0)
            continue;
        const auto [it, added] = firstOfRow.try_emplace(row, entry);
        if (!added && entry->Start() < it->second->Start())
            it->second = entry;
    }
    if (firstOfRow.empty())
        return false;

    const TCalendarBatch batch(*this);
    std::map<int32_t, std::vector<TEntryData*>> tasksOfRow;
    ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        if (entry->PositionIndex() < 0)
            return;
        const auto it = firstOfRow.find(EntryRow(entry));
        if (it == firstOfRow.end() || entry == it->second)
            return;
        // The end first: writing it is what makes a new entry valid.
        EntryEndDate(entry);
        if (entry->Valid() && entry->Start() >= it->second->Start())
            tasksOfRow[it->first].push_back(entry);
        TWorkProgress::Step(0, 0);
    });

    // Days mode: an end is the last whole day, so the next task starts a day later.
    const int64_t gap = EndGapMinutes(tbTable);
    bool moved = false;
    for (const auto& [row, first] : firstOfRow) {
        std::vector<TEntryData*>& chain = tasksOfRow[row];
        // By start; equal starts keep the table's order.
        std::stable_sort(chain.begin(), chain.end(),
                         [](const TEntryData* a, const TEntryData* b) { return CompareEntriesByStart(a, b) < 0; });
        chain.insert(chain.begin(), first);
        for (size_t k = 1; k < chain.size(); ++k) {
            // Each end is recomputed from the start just set before it.
            const int64_t earliest = DateTimeToMinutes(EntryEndDate(chain[k - 1])) + gap;
            const int64_t start = DateTimeToMinutes(chain[k]->Start());
            if (chain[k - 1]->Valid() && earliest > start) {
                SetEntryStart(chain[k], MinutesToDateTime(earliest));
                moved = moved || DateTimeToMinutes(chain[k]->Start()) != start;
            }
            TWorkProgress::Step(0, 0);
        }
    }
    return moved;
}

void TMainFormDocument::ActionSolveOverlappingExecute(QObject* /*sender*/)
{
    // A peer would receive every move as an event of its own.
    if (IsClientConnected() || IsServerActive() || !HasOverlapList())
        return;
    // On a big plan the run shows its progress, and nothing else runs until
    // the plan is whole again. Once the state before it is safe on disk, a
    // request to end the program stops it at its next task; what it moved
    // so far is never written.
    const bool big = GetEntryCount(tbTable) >= LongSolverTasks;
    const bool mayStop = big && KeepStateBeforeLongWork();
    try {
        std::optional<TWorkProgress> work;
        if (big)
            work.emplace(TranslateText(QStringLiteral("Solve Interleaving")),
                         mayStop ? TWorkProgress::TKind::ExclusiveUntilEnd : TWorkProgress::TKind::Exclusive);
        FUndoRedo->Add(std::make_unique<TUndoRedoEntryResources>(*this, -1));
        const TUndoSuspendGuard suspended(*FUndoRedo);
        TTreesUpdateGuard update(*this);
        for (int pass = 0; pass < MaxSolverPasses && HasOverlapList(); ++pass) {
            TWorkProgress::Step(pass, MaxSolverPasses);
            if (!PushLaterTasks())
                break;
            RequestOverlapCheck(false);
        }
    } catch (const EWorkAbandoned&) {
        // The program ends: the plan stays half pushed and is never written.
        MarkNotWhole();
        return;
    }
    if (HasOverlapList())
        AskUser(UnresolvedOverlapsText(), mtInformation, MsgButton(mbOK));
}

// --- Per-resource solver -------------------------------------------------------------------------------------------

// The walk of the whole table that the solver once took at every step; the
// solver keeps its rows between steps instead (TOverlapSolverRows), which
// names the same task.
TEntryData* TMainFormDocument::NextTaskToMove()
{
    const std::vector<TEntryData*> listed = OverlapEntries();
    if (listed.empty())
        return nullptr;
    // The tasks of the listed rows in detection's order: by start, end and table order.
    struct TItem
    {
        int64_t Start;
        int64_t End;
        size_t Order;
        const TEntryData* Entry;
    };
    std::unordered_map<int32_t, std::vector<TItem>> rows;
    for (const TEntryData* entry : listed)
        rows.try_emplace(EntryRow(entry));
    size_t order = 0;
    ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        const size_t mine = order++;
        if (!entry->Valid() || entry->PositionIndex() < 0)
            return;
        const auto it = rows.find(EntryRow(entry));
        if (it != rows.end())
            it->second.push_back({DateTimeToMinutes(entry->Start()), DateTimeToMinutes(entry->End()), mine, entry});
    });
    const int64_t gap = EndGapMinutes(tbTable);
    // A task that an earlier one of its row overlaps: of a pair, the later starting.
    const auto overlappedByEarlier = [&](const TEntryData* entry) {
        const std::vector<TItem>& items = rows[EntryRow(entry)];
        const auto self =
            std::find_if(items.begin(), items.end(), [entry](const TItem& item) { return item.Entry == entry; });
        if (self == items.end())
            return false;
        return std::any_of(items.begin(), items.end(), [&](const TItem& other) {
            return std::tie(other.Start, other.End, other.Order) < std::tie(self->Start, self->End, self->Order) &&
                   other.End + gap > self->Start;
        });
    };
    // The earliest such task; the earliest listed one when only partners on
    // the ignore list overlap it. Equal starts: the earlier listed one.
    TEntryData* later = nullptr;
    TEntryData* earliest = nullptr;
    for (TEntryData* entry : listed) {
        if (!earliest || entry->Start() < earliest->Start())
            earliest = entry;
        if ((!later || entry->Start() < later->Start()) && overlappedByEarlier(entry))
            later = entry;
    }
    return later ? later : earliest;
}

void TMainFormDocument::MoveToPosition(TEntryData* entry, int32_t positionIndex)
{
    if (!entry)
        return;
    const int column = ColumnOfRole(entry->Table(), TColumnRole::Position);
    // The caption the pull-down item names, from the positions a run keeps.
    if (keptPositions.Document == this && column >= 0)
        SetCellText(entry, column, KnownPositions().List->Caption(positionIndex), eoLocal);
    else
        SetCellPulldownItem(entry, column, positionIndex);
}

bool TMainFormDocument::MoveWithinResource(TEntryData* entry)
{
    if (GroupOfRow(entry->PositionIndex()) < 0)
        return false;
    // Moves one row; false when the task did not get there or still overlaps.
    const auto tryRow = [this, entry](int32_t target, bool& arrived) {
        MoveToPosition(entry, target);
        arrived = entry->PositionIndex() == target;
        RequestOverlapCheck(false);
        return arrived && !IsInOverlapList(entry);
    };
    bool arrived = true;
    // Up, but never onto the resource's first row; then down to its last.
    for (int32_t p = entry->PositionIndex(); arrived && FirstRowOfResource(p) < p; p = entry->PositionIndex()) {
        if (tryRow(p - 1, arrived))
            return true;
    }
    for (int32_t p = entry->PositionIndex(); arrived && LastRowOfResource(p) > p; p = entry->PositionIndex()) {
        if (tryRow(p + 1, arrived))
            return true;
    }
    return false;
}

void TMainFormDocument::ActionSolveOverlappingSingleExecute(QObject* /*sender*/)
{
    if (IsClientConnected() || IsServerActive())
        return;
    if (GetGroupTabIndex() != 0) {
        AskUser(TranslateText(QStringLiteral("Please call this function from Summary view.")), mtInformation,
                MsgButton(mbOK));
        return;
    }
    // Chart rows are position indexes only while no row is hidden.
    const bool hideEmpty = FHideEmptyResources;
    const bool hideEmptyMultiRow = FHideEmptyMultiRowResources;
    const auto restoreViewOptions = [&]() {
        FHideEmptyResources = hideEmpty;
        FHideEmptyMultiRowResources = hideEmptyMultiRow;
        RequestRowMapRebuild(false);
    };
    FHideEmptyResources = false;
    FHideEmptyMultiRowResources = false;
    RequestRowMapRebuild(false);
    // What an earlier run ignored is asked about again; this run's answers
    // stay in force until the next run.
    const std::unordered_set<int32_t> ignoredBefore = FOverlapIgnoreList;
    FOverlapIgnoreList.clear();
    RequestOverlapCheck(false);
    if (!HasOverlapList()) {
        restoreViewOptions();
        return;
    }

    // On a big plan the run shows its progress, and nothing but its
    // questions runs until the plan is whole again. Once the state before
    // it is safe on disk, a request to end the program stops it at its next
    // task, or as soon as the question it came during is answered for it;
    // what the run did so far is never written.
    const bool big = GetEntryCount(tbTable) >= LongSolverTasks;
    const TWorkProgress::TKind kind =
        big && KeepStateBeforeLongWork() ? TWorkProgress::TKind::ExclusiveUntilEnd : TWorkProgress::TKind::Exclusive;
    const QString label = TranslateText(QStringLiteral("Solve Interleaving in each resource"));
    std::optional<TWorkProgress> work;
    try {
        if (big)
            work.emplace(label, kind);
        FUndoRedo->Add(std::make_unique<TUndoRedoEntryResources>(*this, -1));
        TUndoPause paused(*FUndoRedo);
        TTreesUpdateGuard update(*this);
        // Each step settles a task (moved, or a row added for it) or ignores
        // it; the bound only guards against a detection that never agrees.
        const int64_t maxSteps = 4 * int64_t(GetEntryCount(tbTable)) + 16;
        const int64_t listed = int64_t(FOverlapIds.size() - FOverlapIdsGone);
        TOverlapSolverRows rows(*this);
        const TKeepPositions positions(*this);
        bool unresolved = false;
        int answer = mrNone;
        for (int64_t step = 0; HasOverlapList(); ++step) {
            TWorkProgress::Step(std::max<int64_t>(0, listed - int64_t(FOverlapIds.size() - FOverlapIdsGone)), listed);
            TEntryData* entry = nullptr;
            if (step < maxSteps)
                entry = TOverlapSolverRows::WalkWholeTableEachStep ? NextTaskToMove() : rows.Next();
            if (!entry) {
                unresolved = true;
                break;
            }
            const int32_t origin = entry->PositionIndex();
            const int32_t originRow = EntryRow(entry);
            if (MoveWithinResource(entry)) {
                rows.Touched(entry, originRow);
                continue;
            }
            const int resource = GroupOfRow(entry->PositionIndex());
            if (answer != mrYesToAll) {
                const QString caption = GetPositionItems(false, true).GetSubSubItem(resource, 0, 0);
                // The run's work stays under way while the question waits:
                // a close of the window waits for the run as well.
                answer = AskUser(TranslateFormat(QStringLiteral("Need to add a Row to \"%s\". Proceed?"), {caption}),
                                 mtConfirmation,
                                 MsgButton(mbYes) | MsgButton(mbCancel) | MsgButton(mbIgnore) | MsgButton(mbYesToAll));
                // A request to end the program answers the question as a
                // cancel; it is no person's cancel, which would take the
                // run back first.
                if (kind == TWorkProgress::TKind::ExclusiveUntilEnd && WorkToStop(label, kind))
                    throw EWorkAbandoned();
            }
            if (answer == mrYes || answer == mrYesToAll) {
                // The task stands on the resource's last row, so the new row is the next one.
                if (AddRowToResource(resource, true)) {
                    rows.Renumbered();
                    MoveToPosition(entry, entry->PositionIndex() + 1);
                } else {
                    MoveToPosition(entry, origin);
                    FOverlapIgnoreList.insert(entry->Id());
                    unresolved = true;
                }
            } else if (answer == mrIgnore) {
                MoveToPosition(entry, origin);
                FOverlapIgnoreList.insert(entry->Id());
            } else {
                // Cancel (or the box closed): the run is taken back whole,
                // inside the run's work, so that the revert runs to its end.
                paused.Release();
                FUndoRedo->RevertLast();
                FOverlapIgnoreList.clear();
                for (int32_t id : ignoredBefore) {
                    if (FindEntryById(id))
                        FOverlapIgnoreList.insert(id);
                }
                restoreViewOptions();
                RequestOverlapCheck(false);
                return;
            }
            rows.Touched(entry, originRow);
            RequestOverlapCheck(false);
        }
        paused.Release();
        restoreViewOptions();
        RequestOverlapCheck(false);
        work.reset();
        if (unresolved)
            AskUser(UnresolvedOverlapsText(), mtInformation, MsgButton(mbOK));
    } catch (const EWorkAbandoned&) {
        // The program ends: the plan stays half solved and is never written.
        MarkNotWhole();
    }
}

// --- Selection and the copy command ---------------------------------------------------------------------------

void TMainFormDocument::SelectFocusedEntry(TWhichTable table)
{
    if (TDocumentGridTree* tree = TreeOfTable(table))
        tree->SetFocusedNode(tree->GetFirstSelected());
}

TEntryData* TMainFormDocument::FocusedEntry(TWhichTable table) const
{
    const TDocumentGridTree* tree = TreeOfTable(table);
    return tree ? EntryOfNode(tree, tree->FocusedNode()) : nullptr;
}

void TMainFormDocument::SelectOnly(TEntryData* entry)
{
    TGridStringTree* tree = entry ? entry->Tree() : nullptr;
    if (!tree)
        return;
    {
        const TTreeUpdateGuard update(*tree);
        tree->ClearSelection();
        tree->SetSelected(entry->Node(), true);
    }
    tree->SetFocusedNode(entry->Node());
}

void TMainFormDocument::ActionCopyNodeExecute(QObject* /*sender*/)
{
    const TWhichTable table = GetActiveTable();
    SelectFocusedEntry(table);
    const TEntryData* source = FocusedEntry(table);
    if (!source) {
        AskUser(TranslateText(QStringLiteral("A task must be selected to copy from.")), mtInformation, MsgButton(mbOK));
        return;
    }
    // Inside a command that opened its own group (split), the copy is part of it.
    std::optional<TUndoGroupGuard> group;
    if (FUndoGroupId < 0)
        group.emplace(*this);
    const int32_t id = NextEntryId();
    TEntryData* copy = AddEntry(id, table, eoLocal, -1.0, -1, -1);
    if (!copy && !IsClientConnected())
        return;
    if (copy)
        SelectOnly(copy);
    // The dates are the caller's: a copy is placed anew.
    const int startColumn = ColumnOfRole(table, TColumnRole::Start);
    const int endColumn = ColumnOfRole(table, TColumnRole::End);
    const qsizetype count = std::min<qsizetype>(source->CellCount(), GetColumnCount(table));
    for (qsizetype column = 0; column < count; ++column) {
        if (column != startColumn && column != endColumn)
            SetCellOfNewEntry(id, copy, int(column), source->Cell(int(column)));
    }
}

void TMainFormDocument::SetCellOfNewEntry(int32_t id, TEntryData* entry, int column, const QString& text)
{
    if (entry) {
        SetCellText(entry, column, text, eoLocal);
        return;
    }
    if (!IsClientConnected())
        return;
    // The entry is made when the server's event comes back: its cells go
    // to the server after the new-entry event, under the id this client chose.
    TEntryEvent event;
    event.Kind = TEntryEventKind::SetNodeData;
    event.Id = id;
    event.Column = column;
    event.Data = WithoutLineBreaks(text);
    SendEventToServer(event);
}

// --- Split ---------------------------------------------------------------------------------------------------------

double TMainFormDocument::ChartMouseDate() const
{
    const double date = FChartOrigin + double(FChartMousePoint.x()) / GetDayWidth();
    if (FHoursMode && GetActiveTable() == tbTable)
        return MinutesToDateTime(DateTimeToMinutes(date));
    return std::floor(date);
}

int64_t TMainFormDocument::SplitPartMinutes(const TEntryData* entry, double from, double to)
{
    const bool task = entry->Table() == tbTable;
    // The same choice the entry's end makes: walk working days, or count calendar time.
    if (!WalksWorkingDays(entry)) {
        const int64_t span = DateTimeToMinutes(to) - DateTimeToMinutes(from);
        constexpr int64_t perDay = TWorkingCalendar::MinutesPerDay / TWorkingCalendar::MinutesPerWorkingDay;
        return task && FHoursMode ? span / perDay
                                  : span / TWorkingCalendar::MinutesPerDay * TWorkingCalendar::MinutesPerWorkingDay;
    }
    if (task)
        return WorkingMinutesBetween(tbTable, entry->PositionIndex(), from, to);
    return Calendar().WorkingDayMinutes(entry->PositionIndex(), DateTimeToMinutes(from), DateTimeToMinutes(to), false);
}

bool TMainFormDocument::ActionSplitUpdate() const
{
    const TDocumentGridTree* tree = TreeOfTable(GetActiveTable());
    return tree && tree->SelectedCount() == 1 && !ActionSolveOverlappingUpdate() && !IsClientConnected();
}

void TMainFormDocument::ActionSplitExecute(QObject* /*sender*/)
{
    // A client's new entries come back from the server later: there would be nothing to set.
    if (IsClientConnected())
        return;
    const TWhichTable table = GetActiveTable();
    SelectFocusedEntry(table);
    TEntryData* original = FocusedEntry(table);
    if (!original) {
        AskUser(TranslateText(QStringLiteral("A task must be selected to copy from.")), mtInformation, MsgButton(mbOK));
        return;
    }
    const double split = ChartMouseDate();
    const double start = original->Start();
    const double end = EntryEndDate(original);
    // Ends in days are the last day covered; the second part counts through it.
    const double endExclusive = FHoursMode && table == tbTable ? end : end + 1;
    const int64_t length = EntryLengthMinutes(original);
    const int64_t first = split > start && split < endExclusive ? SplitPartMinutes(original, start, split) : 0;
    // The second part takes the rest: together they are the whole length.
    const int64_t second = length - first;
    if (!original->Valid() || first <= 0 || second <= 0) {
        AskUser(TranslateText(QStringLiteral("The split position must lie inside the task.")), mtInformation,
                MsgButton(mbOK));
        return;
    }
    if (AskUser(TranslateFormat(QStringLiteral("Split task at this position (%s)?"), {DateTimeToCellText(split)}),
                mtConfirmation, MsgButton(mbOK) | MsgButton(mbCancel)) != mrOk)
        return;

    const TUndoGroupGuard group(*this);
    ActionCopyNodeExecute(nullptr);
    TEntryData* head = FocusedEntry(table);
    if (!head || head == original)
        return;
    SetEntryStart(head, start);
    SetEntryLength(head, first);
    SelectOnly(original);
    ActionCopyNodeExecute(nullptr);
    TEntryData* tail = FocusedEntry(table);
    if (!tail || tail == original || tail == head)
        return;
    SetEntryStart(tail, split);
    SetEntryLength(tail, second);
    DeleteEntry(original, eoLocal);
}

// --- Enabling rules ------------------------------------------------------------------------------------------------

bool TMainFormDocument::ActionSolveOverlappingUpdate() const
{
    return HasOverlapList() && !IsClientConnected() && !IsServerActive();
}

bool TMainFormDocument::ActionPrintUpdate() const
{
    return GetEntryCount(tbTable) > 0;
}

bool TMainFormDocument::ActionHolidayStatisticUpdate() const
{
    return GetEntryCount(tbExclude) > 0;
}

// --- Small commands ------------------------------------------------------------------------------------------------

void TMainFormDocument::ActionGotoExecute(QObject* /*sender*/)
{
    const std::optional<double> chosen = AskGotoDate(FChartOrigin);
    if (!chosen || !std::isfinite(*chosen))
        return;
    GotoDate(*chosen);
}

void TMainFormDocument::GotoDate(double date)
{
    SetChartAnchorDate(date);
    RequestDateRangeUpdate(false);
    // The scroll target is in pixels: the current first visible row stays on top.
    SetScrollTarget(FChartScrollTop, date);
}

void TMainFormDocument::ActionHolidayStatisticExecute(QObject* /*sender*/)
{
    CheckHolidayDialogFirstRange();
    HolidayDialogRadioButton1Click();
    ShowHolidayDialog();
}

void TMainFormDocument::Auftrgearchivieren1Click(QObject* /*sender*/)
{
    SetArchivDialogDates(FFirstDate, FLastDate, std::trunc(DateClockNow()));
    ArchivDialogDateTimePicker1Change();
    ShowArchivDialog();
}

void TMainFormDocument::Archivierungrckgngigmachen1Click(QObject* /*sender*/)
{
    ShowUnarchiveDialog();
}

void TMainFormDocument::TransparenceComboBoxChange(const QString& text)
{
    bool ok = false;
    const int percent = text.trimmed().toInt(&ok);
    // A typed text may be anything; a percentage stays one.
    SetTransparency(ok ? std::clamp(percent, 0, 100) : 50);
}
