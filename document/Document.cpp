// The document object: its notices, and the operations it offers, carried
// out by the document layer of the window that owns it.
#include "document/Document.h"

#include "document/Language.h"
#include "document/MainFormDocument.h"

#include <algorithm>
#include <exception>

// Passes reads and edits of the plan on to the owning window, and gathers notes of what changed
// into a single Changed signal. A note of a change opens a bracket of its own, so a lone one is
// sent at once, while one made inside a wider bracket waits until FDepth is back at zero and Flush
// runs. Marks of entries' ends take another path: they advance a counter and fill two bounded
// logs, which callers query with an epoch they remember. After Dispose no change is collected or
// sent, though brackets are still counted.
TDocument::TDocument(TMainFormDocument& owner) : QObject(&owner), FOwner(owner) {}

TDocument::~TDocument() = default;

// --- Entries --------------------------------------------------------------------------------------------------

TEntryData* TDocument::FindEntryById(int32_t id) const
{
    return FOwner.FindEntryById(id);
}

int32_t TDocument::NextEntryId()
{
    return FOwner.NextEntryId();
}

int TDocument::ColumnCount(TWhichTable table) const
{
    return FOwner.GetColumnCount(table);
}

int TDocument::ColumnOfRole(TWhichTable table, TColumnRole role) const
{
    return FOwner.ColumnOfRole(table, role);
}

// The forwarded edits make no note here. The Note methods are private and open to the friend
// TMainFormDocument, so an edit is reported from that side.
TEntryData* TDocument::AddEntry(int32_t id, TWhichTable table, uint8_t origin, double start, int64_t lengthMinutes,
                                int32_t positionIndex)
{
    return FOwner.AddEntry(id, table, origin, start, lengthMinutes, positionIndex);
}

void TDocument::SetCellText(TEntryData* entry, int column, const QString& text, uint8_t origin)
{
    FOwner.SetCellText(entry, column, text, origin);
}

void TDocument::DeleteEntry(TEntryData* entry, uint8_t origin)
{
    FOwner.DeleteEntry(entry, origin);
}

// --- Resources ------------------------------------------------------------------------------------------------

TPositionList TDocument::PositionList(bool all) const
{
    return FOwner.GetPositionList(all);
}

const TPositionList& TDocument::GroupPositions() const
{
    return FOwner.GroupPositions();
}

// --- The whole document ---------------------------------------------------------------------------------------

void TDocument::WriteWholeDocument(TMemIniFile& ini)
{
    FOwner.WriteSetup(ini);
    FOwner.WriteHolidays(ini);
    // Each entry section names its id: the edits that follow name entries by id.
    FOwner.WriteTableRows(tbTable, ini, true);
    FOwner.WriteTableRows(tbExclude, ini, true);
}

void TDocument::ReadWholeDocument(const TMemIniFile& ini)
{
    // Declared first and so destroyed last: the one notice for the whole read goes out after the
    // busy spell and the undo suspension have ended.
    TChangeBracket changes(*this);
    TMainFormDocument::TBusyGuard busy(FOwner, TranslateText(QStringLiteral("loading Table...")));
    TUndoSuspendGuard quiet(FOwner.UndoRedo());
    FOwner.ActionNewExecute(nullptr);
    FOwner.ReadHolidays(ini);
    // The undo snapshot's reader takes the setup and both tables with the
    // entries' ids.
    FOwner.ReadUndoSnapshot(ini);
    // Comes after all the reads, so that whatever they did to the flag does not remain.
    FOwner.SetModified(false);
}

// --- State ----------------------------------------------------------------------------------------------------

TUndoRedo& TDocument::UndoRedo()
{
    return FOwner.UndoRedo();
}

bool TDocument::Modified() const
{
    return FOwner.Modified();
}

bool TDocument::IsBusy() const
{
    return FOwner.IsBusy();
}

bool TDocument::DocumentBeingRead() const
{
    return FOwner.DocumentBeingRead();
}

void TDocument::SetDocumentFileName(const QString& name)
{
    FOwner.SetDocumentFileName(name);
}

void TDocument::SetUntitled(bool value)
{
    FOwner.SetUntitled(value);
}

int TDocument::AskUser(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return FOwner.AskUser(text, type, buttons);
}

void TDocument::WriteLog(const QString& text)
{
    FOwner.WriteLog(text);
}

// --- Notices --------------------------------------------------------------------------------------------------

void TDocument::BeginChanges()
{
    ++FDepth;
}

// Runs from the destructor of TChangeBracket, perhaps while another exception unwinds, so nothing
// may escape. The inner try is there because building or writing the log line can throw too.
void TDocument::EndChanges() noexcept
{
    if (FDepth <= 0)
        return;
    // The depth is lowered before Flush, so a listener that changes the document meets depth 0:
    // its own bracket goes to 1 and back, and sends a nested notice.
    if (--FDepth > 0)
        return;
    try {
        Flush();
    } catch (const std::exception& e) {
        try {
            FOwner.WriteLog(QStringLiteral("A listener of the document failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
        }
    } catch (...) {
    }
}

// Call it only inside an open bracket: NoteAllEntriesChanged below opens one too, and as the
// outermost it would flush the records in use here. The pointer returned holds only until the next
// record is added, since FPending may move as it grows; that is why the index keeps positions.
TDocument::TPendingEntry* TDocument::Pending(TEntryData* entry)
{
    if (FDisposed || FCollected.Replaced || !entry)
        return nullptr;
    const auto found = FPendingIndex.find(entry);
    if (found != FPendingIndex.end())
        return &FPending[found->second];
    // With 65536 records held, the next new entry sets AllEntriesChanged but still gets a record.
    // At 131072 the answer is nullptr. Records marked Gone count towards both figures.
    if (FPending.size() >= MaxListedEntries) {
        // Every entry may have changed; the ones added stay listed, since a
        // listener cannot find out which entries are new.
        NoteAllEntriesChanged();
        if (FCollected.AllEntriesChanged && FPending.size() >= 2 * MaxListedEntries)
            return nullptr;
    }
    FPendingIndex.emplace(entry, FPending.size());
    FPending.push_back(TPendingEntry{entry, false, false, false, {}});
    return &FPending.back();
}

// When Pending has no room left, the new entry cannot be listed and listeners would miss it, so
// the notice falls back to a replaced document.
void TDocument::NoteAdded(TEntryData* entry)
{
    if (FDisposed || FCollected.Replaced)
        return;
    TChangeBracket changes(*this);
    // A record at this address that went earlier in the bracket is another
    // entry: the new one gets a record of its own.
    if (TPendingEntry* pending = Pending(entry))
        pending->Added = true;
    else if (!FCollected.Replaced)
        NoteReplaced();
}

// Must be called while the entry is still alive, since its id and table are read here for the
// notice.
void TDocument::NoteRemoved(const TEntryData* entry)
{
    if (FDisposed || FCollected.Replaced || !entry)
        return;
    TChangeBracket changes(*this);
    // The record is marked Gone rather than erased from FPending, which would shift the positions
    // the index holds for later records. Only the index forgets the address, so that a new entry
    // there starts afresh.
    const auto found = FPendingIndex.find(entry);
    bool added = false;
    if (found != FPendingIndex.end()) {
        TPendingEntry& pending = FPending[found->second];
        added = pending.Added;
        pending.Gone = true;
        FPendingIndex.erase(found);
    }
    // One added within the bracket was never announced.
    if (!added)
        FCollected.Removed.push_back(TDocumentChanges::TRemoved{entry, entry->Id(), entry->Table()});
}

void TDocument::NoteCellChanged(TEntryData* entry, int column)
{
    if (FDisposed || FCollected.Replaced)
        return;
    TChangeBracket changes(*this);
    // Once every entry counts as changed, a record for one more changed entry would tell listeners
    // nothing and only use up room that added entries need.
    if (FCollected.AllEntriesChanged && !FPendingIndex.contains(entry))
        return;
    if (TPendingEntry* pending = Pending(entry)) {
        // An added entry is announced whole, so its columns are not kept. For others each column
        // is listed once: changes to 3, 1 and 3 give 3, 1.
        if (!pending->Added && std::find(pending->Columns.begin(), pending->Columns.end(), column) ==
                                   pending->Columns.end())
            pending->Columns.push_back(column);
    }
}

void TDocument::NoteDerivedChanged(TEntryData* entry)
{
    if (FDisposed || FCollected.Replaced)
        return;
    TChangeBracket changes(*this);
    if (FCollected.AllEntriesChanged && !FPendingIndex.contains(entry))
        return;
    if (TPendingEntry* pending = Pending(entry))
        pending->Derived = true;
}

void TDocument::NoteAllEntriesChanged()
{
    if (FDisposed || FCollected.Replaced)
        return;
    TChangeBracket changes(*this);
    // The records stay, because Flush still takes the added entries from them; it leaves out the
    // merely changed ones.
    FCollected.AllEntriesChanged = true;
}

void TDocument::NoteColumnsChanged(TWhichTable table)
{
    // Columns has one slot for each of the two tables, so a value past tbExclude would index
    // beyond it.
    if (FDisposed || table > tbExclude)
        return;
    TChangeBracket changes(*this);
    FCollected.Columns[table] = true;
}

void TDocument::NoteRowsChanged()
{
    if (FDisposed)
        return;
    TChangeBracket changes(*this);
    FCollected.Rows = true;
}

void TDocument::NoteSettingsChanged()
{
    if (FDisposed)
        return;
    TChangeBracket changes(*this);
    FCollected.Settings = true;
}

// Drops the entry lists, and later entry notes in the same bracket return early. The column, row
// and settings flags need no care here, since Flush sets them all for a replaced document.
void TDocument::NoteReplaced()
{
    if (FDisposed)
        return;
    TChangeBracket changes(*this);
    FCollected.Replaced = true;
    FCollected.AllEntriesChanged = false;
    FCollected.Removed.clear();
    FPending.clear();
    FPendingIndex.clear();
}

// FDepth is left alone, so brackets still open can close as usual; their Flush finds nothing to
// send.
void TDocument::Dispose()
{
    FDisposed = true;
    FCollected = TDocumentChanges();
    FPending.clear();
    FPendingIndex.clear();
}

void TDocument::Flush()
{
    // Everything is moved to locals before the signal, so changes a listener makes are collected
    // in a fresh set and not in the one being sent.
    TDocumentChanges changes = std::move(FCollected);
    // Moving only copies the bool flags; without this reset a Replaced once set would stay and
    // silence later entry notes.
    FCollected = TDocumentChanges();
    std::vector<TPendingEntry> pending = std::move(FPending);
    FPending.clear();
    // Clearing a hash map walks all its buckets, and a big bracket leaves
    // many: such a map is let go, so that the small brackets after it cost
    // what they hold.
    if (FPendingIndex.bucket_count() > 1024)
        decltype(FPendingIndex)().swap(FPendingIndex);
    else
        FPendingIndex.clear();
    if (FDisposed)
        return;
    if (changes.Replaced) {
        changes.Columns = {true, true};
        changes.Rows = true;
        changes.Settings = true;
    } else {
        // Walks the records in the order they were made, which gives Added its order. Added is
        // tested first, so an entry both added and derived anew is listed only as added.
        for (TPendingEntry& each : pending) {
            if (each.Gone)
                continue;
            if (each.Added)
                changes.Added.push_back(each.Entry);
            else if (!changes.AllEntriesChanged && (each.Derived || !each.Columns.empty()))
                changes.Changed.push_back(TDocumentChanges::TChanged{each.Entry, std::move(each.Columns), each.Derived});
        }
    }
    // A bracket can end with no net change, as when an entry was added and removed in it; no
    // signal is sent then.
    if (changes.Empty())
        return;
    ++FNoticesSent;
    Q_EMIT Changed(changes);
}

// --- Ends marked for recomputing ----------------------------------------------------------------------------------

namespace {

// Positions are capped well below this by the document; a larger one is
// answered with the latest mark, which costs a rebuild, never a stale answer.
constexpr int32_t EndMarkPositions = 1 << 20;

// Marks kept for PositionsMarkedSince: past this many, asking every
// position costs less than the log.
constexpr size_t EndMarkLogLimit = 4096;

} // namespace

void TDocument::NoteEndMarked(const TEntryData* entry)
{
    const int32_t position = entry->PositionIndex();
    ++FEndsMarked;
    // A full log is emptied and this mark is not stored, so the floor moves up to its epoch. If
    // marks 1 to 4096 fill the log, mark 4097 sets the floor to 4097: asking since 4096 then
    // fails, asking since 4097 works.
    if (FEntryMarkLog.size() >= EndMarkLogLimit) {
        FEntryMarkLog.clear();
        FEntryMarkLogFloor = FEndsMarked;
    } else {
        FEntryMarkLog.emplace_back(FEndsMarked, entry);
    }
    // Entries without a position meet every mark: nothing to log.
    if (position < 0)
        return;
    if (position >= EndMarkPositions || FEndMarkLog.size() >= EndMarkLogLimit) {
        FEndMarkLog.clear();
        FEndMarkLogFloor = FEndsMarked;
    } else {
        FEndMarkLog.emplace_back(FEndsMarked, position);
    }
    if (position >= EndMarkPositions)
        return;
    // Grows just far enough, so position 5 needs six slots. New slots hold 0, meaning no mark of
    // their own.
    if (size_t(position) >= FEndsMarkedAt.size())
        FEndsMarkedAt.resize(size_t(position) + 1, 0);
    FEndsMarkedAt[size_t(position)] = FEndsMarked;
}

void TDocument::NoteAllEndsMarked()
{
    // One epoch stands for all positions. FEndsMarkedAt need not be touched, because
    // EndsMarkedEpoch takes the larger of the two figures.
    FAllEndsMarked = ++FEndsMarked;
    FEndMarkLog.clear();
    FEndMarkLogFloor = FEndsMarked;
    FEntryMarkLog.clear();
    FEntryMarkLogFloor = FEndsMarked;
}

bool TDocument::PositionsMarkedSince(uint64_t since, std::vector<int32_t>& positions) const
{
    if (since < FEndMarkLogFloor)
        return false;
    // Epochs in the log only rise, which the binary search relies on. A mark at `since` itself is
    // left out: with epochs 5, 7 and 9 and `since` 7, only the mark at 9 is added.
    const auto first = std::upper_bound(FEndMarkLog.begin(), FEndMarkLog.end(), since,
                                        [](uint64_t epoch, const auto& mark) { return epoch < mark.first; });
    for (auto it = first; it != FEndMarkLog.end(); ++it)
        positions.push_back(it->second);
    return true;
}

bool TDocument::EntriesMarkedSince(uint64_t since, std::vector<const TEntryData*>& entries) const
{
    // On false, `entries` is left as it was; on true, the marks are appended to what it already
    // holds.
    if (since < FEntryMarkLogFloor)
        return false;
    const auto first = std::upper_bound(FEntryMarkLog.begin(), FEntryMarkLog.end(), since,
                                        [](uint64_t epoch, const auto& mark) { return epoch < mark.first; });
    for (auto it = first; it != FEntryMarkLog.end(); ++it)
        entries.push_back(it->second);
    return true;
}

uint64_t TDocument::EndsMarkedEpoch(int32_t position) const
{
    // Entries without a position meet the marks of every position.
    if (position < 0 || position >= EndMarkPositions)
        return FEndsMarked;
    const uint64_t own = size_t(position) < FEndsMarkedAt.size() ? FEndsMarkedAt[size_t(position)] : 0;
    // With an own mark at 12 and all ends marked at 20 the answer is 20; a later own mark at 23
    // makes it 23.
    return std::max(own, FAllEndsMarked);
}

void TDocument::WriteSetupAndHolidays(TCustomIniFile& ini) const
{
    FOwner.WriteSetup(ini);
    FOwner.WriteHolidays(ini);
}
