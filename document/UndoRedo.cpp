#include "document/UndoRedo.h"

#include "document/Language.h"
#include "document/MainFormDocument.h"
#include "document/WorkProgress.h"
#include "platform/ScopeExit.h"

#include <algorithm>
#include <exception>

namespace {

// Records of a group from which on its replay may take longer than ending
// the program may wait: a replay runs some microseconds per record.
constexpr int64_t LongReplayRecords = 10000;

// The rows of both tables a whole-document snapshot holds.
int64_t SnapshotRows(const TMemIniFile& snapshot)
{
    int64_t rows = 0;
    for (const QString& section : {QStringLiteral("tbTable"), QStringLiteral("tbExclude")})
        rows += std::max(0, snapshot.ReadInteger(section, QStringLiteral("RowCount"), 0));
    return rows;
}

// The entry a record names, when it still lives in the record's table.
TEntryData* ResolveEntry(const TMainFormDocument& document, const TUndoRedoEntry& record, TWhichTable table)
{
    if (!record.EntryId)
        return nullptr;
    TWhichTable found = table;
    TEntryData* entry = nullptr;
    if (!document.FindEntryById(*record.EntryId, found, entry) || found != table)
        return nullptr;
    return entry;
}

QStringList CellsOf(const TMainFormDocument& document, const TEntryData& entry)
{
    QStringList texts;
    const int count = document.GetColumnCount(entry.Table());
    texts.reserve(count);
    for (int column = 0; column < count; ++column)
        texts.append(document.GetCellText(&entry, column));
    return texts;
}

std::optional<int32_t> PreviousIdOf(const TMainFormDocument& document, const TEntryData& entry)
{
    if (!entry.Node() || !entry.Node()->PrevSibling)
        return std::nullopt;
    const TEntryData* previous = document.EntryOfNode(entry.Tree(), entry.Node()->PrevSibling);
    return previous ? std::optional<int32_t>(previous->Id()) : std::nullopt;
}

} // namespace

// --- Records ---------------------------------------------------------------------------------------------------

TUndoRedoEntryString::TUndoRedoEntryString(const TMainFormDocument& document, const TEntryData& entry, int column,
                                           int32_t groupId)
    : TUndoRedoEntry(entry.Id(), groupId), OldText(document.GetCellText(&entry, column)), Column(column),
      Table(entry.Table())
{
}

void TUndoRedoEntryString::Undo(TMainFormDocument& document)
{
    TEntryData* entry = ResolveEntry(document, *this, Table);
    if (!entry)
        return;
    document.SetActiveTable(Table);
    document.UndoRedo().FocusWhenReplayed(Table, entry->Id());
    document.SetCellTextLocal(entry, Column, OldText);
}

QString TUndoRedoEntryString::Description(const TMainFormDocument& document) const
{
    return TranslateFormat(QStringLiteral("set value (%s)"), {document.GetColumnCaption(Table, Column)});
}

TUndoRedoEntryTable::TUndoRedoEntryTable(TMainFormDocument& document, int32_t groupId)
    : TUndoRedoEntry(std::nullopt, groupId)
{
    document.WriteUndoSnapshot(Snapshot);
}

std::unique_ptr<TUndoRedoEntryTable> TUndoRedoEntryTable::TakeRedo(TMainFormDocument& document) const
{
    return std::make_unique<TUndoRedoEntryTable>(document, GroupId);
}

void TUndoRedoEntryTable::Undo(TMainFormDocument& document)
{
    TUndoRedo& owner = document.UndoRedo();
    owner.Add(TakeRedo(document));
    {
        TUndoSuspendGuard suspended(owner);
        RestoreBeside(document);
        document.ReadUndoSnapshot(Snapshot);
    }
    RestoreAfter(document);
    // The entries were read anew: records of the entries that were there
    // before go now, not when the stack is next used.
    owner.PurgeForgotten();
}

QString TUndoRedoEntryTable::Description(const TMainFormDocument& /*document*/) const
{
    return TranslateText(QStringLiteral("set all tables"));
}

TUndoRedoEntryRemoveNode::TUndoRedoEntryRemoveNode(const TMainFormDocument& document, const TEntryData& entry,
                                                   int32_t groupId)
    : TUndoRedoEntry(entry.Id(), groupId), Texts(CellsOf(document, entry)), Table(entry.Table()),
      PreviousId(PreviousIdOf(document, entry))
{
}

void TUndoRedoEntryRemoveNode::Undo(TMainFormDocument& document)
{
    document.SetActiveTable(Table);
    TEntryData* entry = document.AddEntry(*EntryId, Table, eoLocal, -1.0, -1, -1);
    if (!entry)
        return;
    TUndoSuspendGuard suspended(document.UndoRedo());
    document.PlaceEntryAfter(entry, PreviousId);
    const int count = std::min<int>(Texts.size(), document.GetColumnCount(Table));
    for (int column = 0; column < count; ++column)
        document.SetCellTextLocal(entry, column, Texts[column]);
}

QString TUndoRedoEntryRemoveNode::Description(const TMainFormDocument& /*document*/) const
{
    return TranslateText(QStringLiteral("remove task"));
}

void TUndoRedoEntryAddNode::Undo(TMainFormDocument& document)
{
    TEntryData* entry = ResolveEntry(document, *this, Table);
    if (!entry)
        return;
    document.SetActiveTable(Table);
    document.DeleteEntry(entry, eoLocal);
}

QString TUndoRedoEntryAddNode::Description(const TMainFormDocument& /*document*/) const
{
    return TranslateText(QStringLiteral("new task"));
}

// --- Stack -------------------------------------------------------------------------------------------------------

void TUndoRedo::Count(const TUndoRedoEntry& record, int delta)
{
    if (!record.EntryId)
        return;
    auto it = FRecordsPerId.try_emplace(*record.EntryId, 0).first;
    it->second += delta;
    if (it->second <= 0)
        FRecordsPerId.erase(it);
}

void TUndoRedo::CountGroup(const std::vector<TRecord>& list, const TUndoRedoEntry& record, int delta)
{
    if (&list != &FUndoList || record.GroupId < 0)
        return;
    auto it = FGroupsOfUndoList.try_emplace(record.GroupId, 0).first;
    it->second += delta;
    if (it->second <= 0)
        FGroupsOfUndoList.erase(it);
}

void TUndoRedo::Append(std::vector<TRecord>& list, TRecord record)
{
    Count(*record, 1);
    CountGroup(list, *record, 1);
    list.push_back(std::move(record));
}

TUndoRedo::TRecord TUndoRedo::TakeLast(std::vector<TRecord>& list)
{
    TRecord record = std::move(list.back());
    list.pop_back();
    Count(*record, -1);
    CountGroup(list, *record, -1);
    return record;
}

void TUndoRedo::ClearList(std::vector<TRecord>& list)
{
    for (const TRecord& record : list) {
        Count(*record, -1);
        CountGroup(list, *record, -1);
    }
    list.clear();
}

void TUndoRedo::Clear()
{
    ClearList(FUndoList);
    ClearList(FRedoList);
    FForgotten.clear();
    UpdateActions();
}

int32_t TUndoRedo::GetFreeGroupId() const
{
    // Ids handed out one after another leave no gap: the ids are exactly
    // 0 to size - 1 when the largest is size - 1.
    if (FGroupsOfUndoList.empty())
        return 0;
    if (FGroupsOfUndoList.rbegin()->first == int32_t(FGroupsOfUndoList.size()) - 1)
        return int32_t(FGroupsOfUndoList.size());
    int32_t candidate = 0;
    for (const auto& [id, records] : FGroupsOfUndoList) {
        if (id != candidate)
            break;
        ++candidate;
    }
    return candidate;
}

void TUndoRedo::Add(TRecord record)
{
    if (!record || FSuspendCount > 0)
        return;
    PurgeForgotten();
    if (FGrouping) {
        record->GroupId = FCurrentGroup;
        FCounterparts.push_back(std::move(record));
        return;
    }
    Append(FUndoList, std::move(record));
    ClearList(FRedoList);
    UpdateActions();
}

void TUndoRedo::ReplayGroup(std::vector<TRecord>& list, bool redo)
{
    PurgeForgotten();
    if (list.empty())
        return;
    const int32_t group = list.back()->GroupId;
    int64_t records = 1;
    if (group != -1) {
        for (auto at = list.rbegin() + 1; at != list.rend() && (*at)->GroupId == group; ++at)
            ++records;
    }
    // Undoing a bulk change takes a while on a big plan: its progress shows,
    // and nothing else runs until the group is whole again. Declared before
    // the bracket, so that it lasts while the change is announced. A single
    // step is done at once: it makes no progress window. A replay long
    // enough to keep the program from ending in time is given up when the
    // program is to end, once the state before it is safe on disk: what it
    // did so far is never written.
    //
    // A whole-document step is one record that reads every row back: on a
    // big plan it takes as long as a group of a record per row, and shows
    // and gives up the same way; on a small one it is done at once.
    const auto* snapshot = records == 1 ? dynamic_cast<const TUndoRedoEntryTable*>(list.back().get()) : nullptr;
    const int64_t weight =
        snapshot ? std::max(SnapshotRows(snapshot->Snapshot),
                            int64_t(FDocument.GetEntryCount(tbTable)) + FDocument.GetEntryCount(tbExclude))
                 : records;
    std::optional<TWorkProgress> work;
    if (snapshot ? weight >= LongReplayRecords : records > 1) {
        const bool mayStop = weight >= LongReplayRecords && FDocument.KeepStateBeforeLongWork();
        work.emplace(TranslateText(redo ? QStringLiteral("Redo") : QStringLiteral("Undo")),
                     mayStop ? TWorkProgress::TKind::ExclusiveUntilEnd : TWorkProgress::TKind::Exclusive);
    }
    // The group's changes are announced once, after its places are applied.
    TDocument::TChangeBracket changes(FDocument.Document());
    // The trees validate their layout once for the whole group, not once per
    // re-created or deleted entry.
    TMainFormDocument::TTreesUpdateGuard update(FDocument);
    const int failures = std::uncaught_exceptions();
    const auto end = ScopeExit([this, failures] {
        if (std::uncaught_exceptions() > failures) {
            // The replay failed: the entries re-created so far still get
            // their places; the failure itself is already on its way.
            try {
                FDocument.ApplyDeferredPlacements();
            } catch (...) {
            }
        }
        FGrouping = false;
        FCurrentGroup = -1;
        FCounterparts.clear();
        FFocusAfterReplay.reset();
    });
    FGrouping = true;
    FCurrentGroup = group;
    std::vector<TRecord>& other = redo ? FUndoList : FRedoList;
    const bool single = FCurrentGroup == -1;
    int64_t replayed = 0;
    try {
        while (!list.empty() && list.back()->GroupId == FCurrentGroup) {
            TRecord record = TakeLast(list);
            FCounterparts.clear();
            record->Undo(FDocument);
            // Only what this record's Undo recorded moves; an Undo that found
            // nothing to do records nothing, and then nothing else moves either.
            for (TRecord& counterpart : FCounterparts)
                Append(other, std::move(counterpart));
            FCounterparts.clear();
            // Entries gone during this step take their records with them
            // before the next record is looked at.
            PurgeForgotten();
            if (single)
                break;
            TWorkProgress::Step(++replayed, records);
        }
    } catch (const EWorkAbandoned&) {
        // The program ends: the document stays half replayed and is never
        // written; the records no longer fit it.
        FDocument.MarkNotWhole();
        ClearList(FUndoList);
        ClearList(FRedoList);
        FForgotten.clear();
        return;
    }
    FDocument.ApplyDeferredPlacements();
    FocusReplayed();
    FDocument.UpdateMultiSelectionEditor();
}

void TUndoRedo::FocusReplayed()
{
    if (!FFocusAfterReplay)
        return;
    const auto [table, id] = *FFocusAfterReplay;
    FFocusAfterReplay.reset();
    TWhichTable found = table;
    TEntryData* entry = nullptr;
    if (!FDocument.FindEntryById(id, found, entry) || found != table || !entry)
        return;
    if (TGridStringTree* tree = entry->Tree()) {
        {
            TMainFormDocument::TTreeUpdateGuard update(*tree);
            tree->ClearSelection();
            tree->SetSelected(entry->Node(), true);
        }
        tree->SetFocusedNode(entry->Node());
    }
}

void TUndoRedo::Undo()
{
    ReplayGroup(FUndoList, false);
    UpdateActions();
}

void TUndoRedo::Redo()
{
    ReplayGroup(FRedoList, true);
    UpdateActions();
}

void TUndoRedo::RevertLast()
{
    PurgeForgotten();
    if (FUndoList.empty()) {
        UpdateActions();
        return;
    }
    TRecord record = TakeLast(FUndoList);
    TDocument::TChangeBracket changes(FDocument.Document());
    // The counterpart is caught as a replay would catch it, and dropped.
    FGrouping = true;
    FCurrentGroup = record->GroupId;
    try {
        record->Undo(FDocument);
        FDocument.ApplyDeferredPlacements();
        FocusReplayed();
        FDocument.UpdateMultiSelectionEditor();
    } catch (...) {
        FGrouping = false;
        FCurrentGroup = -1;
        FCounterparts.clear();
        FFocusAfterReplay.reset();
        throw;
    }
    FGrouping = false;
    FCurrentGroup = -1;
    FCounterparts.clear();
    UpdateActions();
}

void TUndoRedo::UpdateActions()
{
    // A group of thousands of records (an import) would otherwise describe
    // its last record and update the actions once per record.
    if (FActionsHeld > 0) {
        FActionsStale = true;
        return;
    }
    FActionsStale = false;
    const QString undoHint = FUndoList.empty() ? QString() : FUndoList.back()->Description(FDocument);
    const QString redoHint = FRedoList.empty() ? QString() : FRedoList.back()->Description(FDocument);
    FDocument.UpdateUndoRedoActions(CanUndo(), undoHint, CanRedo(), redoHint);
}

void TUndoRedo::ReleaseActions()
{
    if (FActionsHeld > 0 && --FActionsHeld == 0 && FActionsStale)
        UpdateActions();
}

void TUndoRedo::ForgetEntry(int32_t id)
{
    if (FRecordsPerId.count(id) > 0)
        FForgotten.insert(id);
}

void TUndoRedo::PurgeForgotten()
{
    if (FForgotten.empty())
        return;
    const auto stale = [this](const TRecord& record) {
        return record->EntryId && FForgotten.count(*record->EntryId) > 0;
    };
    for (std::vector<TRecord>* list : {&FUndoList, &FRedoList}) {
        for (const TRecord& record : *list) {
            if (stale(record)) {
                Count(*record, -1);
                CountGroup(*list, *record, -1);
            }
        }
        list->erase(std::remove_if(list->begin(), list->end(), stale), list->end());
    }
    FForgotten.clear();
}
