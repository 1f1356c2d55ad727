#pragma once
// The document's one undo stack. Every change a user makes is recorded as a
// record whose Undo performs the inverse change through the document's own
// mutators; those mutators record the counterpart record, which the stack
// moves to the other list, so Undo and Redo are the same operation.
//
// Records refer to entries by id and find them through the document's id
// lookup when they run: an entry that is deleted and re-created by an Undo
// keeps its id, so older records of it act on the re-created entry. When an
// entry goes without a removal record that could bring it back (a quiet
// delete, a cleared table, a reverted snapshot), the records that name its
// id are purged, so they can never act on a later entry of the same id.
#include "document/EntryData.h"
#include "document/MemIniFile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TMainFormDocument;
class TUndoRedo;

class TUndoRedoEntry
{
public:
    TUndoRedoEntry(std::optional<int32_t> entryId, int32_t groupId) : EntryId(entryId), GroupId(groupId) {}
    virtual ~TUndoRedoEntry() = default;
    TUndoRedoEntry(const TUndoRedoEntry&) = delete;
    TUndoRedoEntry& operator=(const TUndoRedoEntry&) = delete;

    // Performs the inverse change; the mutators it calls record the counterpart.
    virtual void Undo(TMainFormDocument& document) = 0;
    // The hint of the Undo or Redo action.
    virtual QString Description(const TMainFormDocument& document) const = 0;

    // The entry the record acts on; none for a whole-document snapshot.
    const std::optional<int32_t> EntryId;
    // -1: a group of its own; from 0 up: shared by the records of one user action.
    int32_t GroupId;
};

// One cell's text before a change.
class TUndoRedoEntryString : public TUndoRedoEntry
{
public:
    TUndoRedoEntryString(const TMainFormDocument& document, const TEntryData& entry, int column, int32_t groupId);
    void Undo(TMainFormDocument& document) override;
    QString Description(const TMainFormDocument& document) const override;

    const QString OldText;
    const int32_t Column;
    const TWhichTable Table;
};

// The setup, the column definitions and both tables' rows before a
// document-wide change.
class TUndoRedoEntryTable : public TUndoRedoEntry
{
public:
    TUndoRedoEntryTable(TMainFormDocument& document, int32_t groupId);
    void Undo(TMainFormDocument& document) override;
    QString Description(const TMainFormDocument& document) const override;

    TMemIniFile Snapshot;

protected:
    // A kind of step that keeps more of the document beside the snapshot
    // takes its redo step as the same kind, and puts what it kept back
    // before the tables are read, since the entries derive from it.
    virtual std::unique_ptr<TUndoRedoEntryTable> TakeRedo(TMainFormDocument& document) const;
    virtual void RestoreBeside(TMainFormDocument& /*document*/) const {}
    // What depends on the tables read back, restored once they are in place.
    virtual void RestoreAfter(TMainFormDocument& /*document*/) const {}
};

// An entry before it was deleted: every cell, and its place in the table.
class TUndoRedoEntryRemoveNode : public TUndoRedoEntry
{
public:
    TUndoRedoEntryRemoveNode(const TMainFormDocument& document, const TEntryData& entry, int32_t groupId);
    void Undo(TMainFormDocument& document) override;
    QString Description(const TMainFormDocument& document) const override;

    const QStringList Texts;
    const TWhichTable Table;
    // The id of the entry just before it in its table; none when it was first.
    const std::optional<int32_t> PreviousId;
};

// An entry that was added.
class TUndoRedoEntryAddNode : public TUndoRedoEntry
{
public:
    TUndoRedoEntryAddNode(const TEntryData& entry, int32_t groupId)
        : TUndoRedoEntry(entry.Id(), groupId), Table(entry.Table())
    {
    }
    void Undo(TMainFormDocument& document) override;
    QString Description(const TMainFormDocument& document) const override;

    const TWhichTable Table;
};

class TUndoRedo
{
public:
    using TRecord = std::unique_ptr<TUndoRedoEntry>;

    explicit TUndoRedo(TMainFormDocument& document) : FDocument(document) {}
    TUndoRedo(const TUndoRedo&) = delete;
    TUndoRedo& operator=(const TUndoRedo&) = delete;

    // Empties both lists; for each new or opened document.
    void Clear();
    void Suspend() { ++FSuspendCount; }
    void Resume() { FSuspendCount = FSuspendCount > 0 ? FSuspendCount - 1 : 0; }
    bool IsRecording() const { return FSuspendCount == 0; }
    bool CanUndo() const { return !FUndoList.empty(); }
    bool CanRedo() const { return !FRedoList.empty(); }
    // The smallest group id from 0 up that no record of the undo list carries.
    int32_t GetFreeGroupId() const;
    // Takes the record; drops it while recording is suspended. A record
    // added while a group is replayed is that replay's counterpart: it joins
    // the replayed group and the replay puts it on the other list.
    void Add(TRecord record);
    void Undo();
    void Redo();
    // Withdraws the last recorded change without leaving a redo step.
    void RevertLast();
    // Reports the actions' state and hints to the document; while held, once
    // when the last hold ends instead.
    void UpdateActions();
    void HoldActions() { ++FActionsHeld; }
    void ReleaseActions();

    // The entry with this id is gone and no removal record can bring it
    // back: its records are purged before the stack is next used.
    void ForgetEntry(int32_t id);
    // Purges the records of forgotten entries now.
    void PurgeForgotten();

    const std::vector<TRecord>& UndoList() const { return FUndoList; }
    const std::vector<TRecord>& RedoList() const { return FRedoList; }
    bool Grouping() const { return FGrouping; }
    // The entry a replayed edit shows: selected and focused once the replay
    // is done, not once per record (focusing a row costs a walk of the
    // rows above it, and a group may hold thousands of records).
    void FocusWhenReplayed(TWhichTable table, int32_t id) { FFocusAfterReplay = {table, id}; }

private:
    void FocusReplayed();
    void ReplayGroup(std::vector<TRecord>& list, bool redo);
    void Append(std::vector<TRecord>& list, TRecord record);
    TRecord TakeLast(std::vector<TRecord>& list);
    void ClearList(std::vector<TRecord>& list);
    void Count(const TUndoRedoEntry& record, int delta);
    void CountGroup(const std::vector<TRecord>& list, const TUndoRedoEntry& record, int delta);

    TMainFormDocument& FDocument;
    std::vector<TRecord> FRedoList;
    std::vector<TRecord> FUndoList; // the last element is the top
    bool FGrouping = false;
    int32_t FCurrentGroup = -1;
    int32_t FSuspendCount = 0;
    int32_t FActionsHeld = 0;
    bool FActionsStale = false;
    // Records per group id on the undo list, so that finding a free group
    // id costs the groups, not the records (an import leaves many).
    std::map<int32_t, int32_t> FGroupsOfUndoList;
    // Counterparts recorded by the record being replayed.
    std::vector<TRecord> FCounterparts;
    // Records per entry id on both lists, so that forgetting an entry
    // without records costs nothing.
    std::unordered_map<int32_t, int32_t> FRecordsPerId;
    std::unordered_set<int32_t> FForgotten;
    std::optional<std::pair<TWhichTable, int32_t>> FFocusAfterReplay;
};

// Recording stays off while the guard lives; guards nest.
class TUndoSuspendGuard
{
public:
    explicit TUndoSuspendGuard(TUndoRedo& undo) : FUndo(undo) { FUndo.Suspend(); }
    ~TUndoSuspendGuard() { FUndo.Resume(); }
    TUndoSuspendGuard(const TUndoSuspendGuard&) = delete;
    TUndoSuspendGuard& operator=(const TUndoSuspendGuard&) = delete;

private:
    TUndoRedo& FUndo;
};
