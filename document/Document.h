#pragma once
// The document as an object that others observe: it announces every change
// of the plan (entries added, removed or changed, columns, rows, settings,
// the whole document replaced) and offers the operations a service needs to
// change the plan. The window owns it; the views and the collaboration
// service listen to it and change entries only through it.
//
// Notices are collected while a bracket of changes is open (bulk work, an
// undo group, a busy spell, or a single operation) and sent once when the
// outermost bracket closes. A listener must not throw: an exception of one
// is logged, and the change it heard of stands.
#include "document/ColumnRole.h"
#include "document/DocumentChanges.h"
#include "document/EditChannel.h"
#include "document/EntryData.h"
#include "document/MessageTypes.h"
#include "document/PositionList.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

class TMainFormDocument;
class TMemIniFile;
class TUndoRedo;

class TCustomIniFile;

class TDocument : public QObject
{
    Q_OBJECT

public:
    explicit TDocument(TMainFormDocument& owner);
    ~TDocument() override;
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    // --- The edit channel -------------------------------------------------------------------------------
    // The collaboration service, or none; the document does not own it, and
    // its owner takes it away before it goes.
    void SetEditChannel(TEditChannel* channel) { FEditChannel = channel; }
    TEditChannel* EditChannel() const { return FEditChannel; }
    bool IsClientConnected() const { return FEditChannel && FEditChannel->IsClientConnected(); }
    bool IsServerActive() const { return FEditChannel && FEditChannel->IsServerActive(); }

    // --- Entries ----------------------------------------------------------------------------------------
    // The entry with this id (a Tasks entry before an Absent Days one); nullptr for none.
    TEntryData* FindEntryById(int32_t id) const;
    // One more than the last id handed out, skipping ids either table holds.
    int32_t NextEntryId();
    int ColumnCount(TWhichTable table) const;
    int ColumnOfRole(TWhichTable table, TColumnRole role) const;
    // `origin` is a TEditOrigin: it decides what is recorded for undo and
    // what goes through the edit channel. See TMainFormDocument::AddEntry.
    TEntryData* AddEntry(int32_t id, TWhichTable table, uint8_t origin, double start, int64_t lengthMinutes,
                         int32_t positionIndex);
    void SetCellText(TEntryData* entry, int column, const QString& text, uint8_t origin);
    void DeleteEntry(TEntryData* entry, uint8_t origin);

    // --- Resources --------------------------------------------------------------------------------------
    // The expanded rows of all resources (or of the current group's members).
    TPositionList PositionList(bool all) const;
    // The chart rows of the current group, each with its resource record.
    const TPositionList& GroupPositions() const;

    // --- The whole document -----------------------------------------------------------------------------
    // Setup, holidays and both tables, each entry section with its id.
    void WriteWholeDocument(TMemIniFile& ini);
    // Replaces the document by one written by WriteWholeDocument: quietly,
    // with no undo step, unmodified.
    void ReadWholeDocument(const TMemIniFile& ini);

    // --- State ------------------------------------------------------------------------------------------
    TUndoRedo& UndoRedo();
    bool Modified() const;
    bool IsBusy() const;
    // A document is being read: what the document holds may be half of one.
    bool DocumentBeingRead() const;
    // The name shown for the document, and whether saving asks for one.
    void SetDocumentFileName(const QString& name);
    void SetUntitled(bool value);

    // --- The user and the log ---------------------------------------------------------------------------
    int AskUser(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);
    void WriteLog(const QString& text);

    // --- Notices ----------------------------------------------------------------------------------------
    // A bracket of changes: the notices of everything changed in its scope
    // go out once, when the outermost bracket closes.
    class TChangeBracket
    {
    public:
        explicit TChangeBracket(TDocument& document) : FDocument(document) { document.BeginChanges(); }
        ~TChangeBracket() { FDocument.EndChanges(); }
        TChangeBracket(const TChangeBracket&) = delete;
        TChangeBracket& operator=(const TChangeBracket&) = delete;

    private:
        TDocument& FDocument;
    };
    // Brackets open now; 0 outside any.
    int ChangeDepth() const { return FDepth; }
    // Notices sent since the document was made: what listening costs.
    int64_t NoticesSent() const { return FNoticesSent; }
    // More changed entries than this in one bracket are announced as
    // "every entry may have changed": a list that long costs more than it saves.
    static constexpr size_t MaxListedEntries = 65536;
    // An end marked for recomputing may move when it is computed, and a mark
    // is no change of the document, so it sends no notice. A view that files
    // entries by their dates asks instead when the ends of a position
    // (-1: of entries without one) were last marked; the figure only grows.
    uint64_t EndsMarkedEpoch(int32_t position) const;
    // Adds the positions whose ends were marked after the epoch `since`
    // (some maybe twice), so that a view need not ask every position; false
    // when those marks are no longer all known (every end was marked, or
    // too many positions since): then every position may have been.
    bool PositionsMarkedSince(uint64_t since, std::vector<int32_t>& positions) const;
    // Adds the entries whose ends were marked after the epoch `since` (some
    // maybe twice), or false when those marks are no longer all known. An
    // entry named may have gone since: the pointer is a key to look up among
    // the entries a view holds, never to read.
    bool EntriesMarkedSince(uint64_t since, std::vector<const TEntryData*>& entries) const;
    // The document's set-up and holidays as a document file holds them: the
    // lines that lead every whole document sent to a peer.
    void WriteSetupAndHolidays(TCustomIniFile& ini) const;

Q_SIGNALS:
    void Changed(const TDocumentChanges& changes);

private:
    friend class TMainFormDocument;

    // The document's own operations note what they change.
    void BeginChanges();
    void EndChanges() noexcept;
    void NoteAdded(TEntryData* entry);
    void NoteRemoved(const TEntryData* entry);
    void NoteCellChanged(TEntryData* entry, int column);
    void NoteDerivedChanged(TEntryData* entry);
    void NoteAllEntriesChanged();
    void NoteColumnsChanged(TWhichTable table);
    void NoteRowsChanged();
    void NoteSettingsChanged();
    void NoteReplaced();
    // An entry's end was marked for recomputing (see EndsMarkedEpoch).
    void NoteEndMarked(const TEntryData* entry);
    void NoteAllEndsMarked();
    // The owner is going: nothing more is noted or sent.
    void Dispose();

    struct TPendingEntry
    {
        TEntryData* Entry = nullptr;
        bool Added = false;
        bool Derived = false;
        // Removed within the bracket: neither added nor changed any more.
        bool Gone = false;
        std::vector<int> Columns;
    };
    // The pending record of an entry, made on first use; nullptr when
    // entries are not listed (the whole document or every entry changed).
    TPendingEntry* Pending(TEntryData* entry);
    // Sends what the brackets collected and starts anew.
    void Flush();

    TMainFormDocument& FOwner;
    TEditChannel* FEditChannel = nullptr;
    int FDepth = 0;
    bool FDisposed = false;
    int64_t FNoticesSent = 0;
    TDocumentChanges FCollected;
    std::vector<TPendingEntry> FPending;
    std::unordered_map<const TEntryData*, size_t> FPendingIndex;
    // The last mark of any end, of every end, and of each position's ends.
    uint64_t FEndsMarked = 0;
    uint64_t FAllEndsMarked = 0;
    std::vector<uint64_t> FEndsMarkedAt;
    // The marks made after FEndMarkLogFloor, in order: {epoch, position}.
    std::vector<std::pair<uint64_t, int32_t>> FEndMarkLog;
    uint64_t FEndMarkLogFloor = 0;
    // The entries marked after FEntryMarkLogFloor, in order: {epoch, entry}.
    std::vector<std::pair<uint64_t, const TEntryData*>> FEntryMarkLog;
    uint64_t FEntryMarkLogFloor = 0;
};
