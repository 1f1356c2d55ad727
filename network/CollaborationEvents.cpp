// What arrives: the server answers requests for the whole document and
// performs its clients' edits; a client applies the server's messages in
// their order. Every edit is checked against the document before it is
// performed; one that does not fit is dropped and logged, the connection stays.
#include "document/Language.h"
#include "document/MemIniFile.h"
#include "document/UndoRedo.h"
#include "network/Collaboration.h"
#include "platform/ScopeExit.h"

#include <QTimer>

#include <limits>

// --- The whole document ---------------------------------------------------------------------------------------

std::unique_ptr<TUpdateTableEvent> TCollaboration::CreateFullState()
{
    TMemIniFile ini;
    FDocument->WriteWholeDocument(ini);
    TStringList lines;
    ini.GetStrings(lines);
    auto event = std::make_unique<TUpdateTableEvent>();
    event->SetStorage(lines.ToStringList());
    return event;
}

void TCollaboration::PerformUpdateTable(const TUpdateTableEvent& event)
{
    TMemIniFile ini;
    TStringList lines;
    lines.AddStrings(event.Storage());
    ini.SetStrings(lines);
    const auto replacing = ScopeExit([this, was = FReplacingDocument] { FReplacingDocument = was; });
    FReplacingDocument = true;
    FDocument->ReadWholeDocument(ini);
}

// --- Edits of entries -----------------------------------------------------------------------------------------

std::optional<int32_t> TCollaboration::LocalId(const TNodeEvent& event) const
{
    const int64_t id = event.ID();
    if (FPerformingFor) {
        const auto it = FConnections.find(FPerformingFor);
        if (it != FConnections.end() && it->second.Renamed) {
            const TRenamedEntry& renamed = *it->second.Renamed;
            if (id == renamed.ClientId && event.Transaction() == renamed.Stamp)
                return renamed.ServerId;
        }
    }
    // All 64 bits count: an id beyond the document's ids names no entry.
    if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(id);
}

TEntryData* TCollaboration::EntryOfEvent(const TNodeEvent& event)
{
    const std::optional<int32_t> id = LocalId(event);
    TEntryData* entry = id ? FDocument->FindEntryById(*id) : nullptr;
    if (!entry)
        DropEvent(QStringLiteral("%1 for entry %2, which does not exist").arg(event.ClassName()).arg(event.ID()));
    return entry;
}

void TCollaboration::PerformSetNodeData(const TSetNodeDataEvent& event)
{
    TEntryData* entry = EntryOfEvent(event);
    if (!entry)
        return;
    const int column = event.Column();
    if (column < 0 || column >= entry->CellCount() || column >= FDocument->ColumnCount(entry->Table())) {
        DropEvent(QStringLiteral("column %1 of entry %2").arg(column).arg(event.ID()));
        return;
    }
    // Every instance computes End cells from the start and the length; one
    // sent by a client would be stored here and reach no other instance.
    if (FPerformingFor && column == FDocument->ColumnOfRole(entry->Table(), TColumnRole::End)) {
        DropEvent(QStringLiteral("the End cell of entry %1 from a client").arg(event.ID()));
        return;
    }
    // The server's own steps on this entry would take back what its client did.
    if (FPerformingFor)
        FDocument->UndoRedo().ForgetEntry(entry->Id());
    FDocument->SetCellText(entry, column, event.Data(), eoNetwork);
}

void TCollaboration::PerformDeleteNode(const TDeleteNodeEvent& event)
{
    if (TEntryData* entry = EntryOfEvent(event))
        FDocument->DeleteEntry(entry, eoNetwork);
}

void TCollaboration::PerformNewNode(const TNewNodeEvent& event)
{
    const TPositionList positions = FDocument->PositionList(true);
    const int32_t position = event.InitialPos();
    if (position >= positions.Count()) {
        DropEvent(QStringLiteral("position %1 of %2 resources").arg(position).arg(positions.Count()));
        return;
    }
    const int64_t wanted = event.ID();
    const bool free = wanted > 0 && wanted <= std::numeric_limits<int32_t>::max() && !FDocument->FindEntryById(int32_t(wanted));
    int32_t id = int32_t(free ? wanted : 0);
    if (FPerformingFor) {
        // Two clients may choose the same id at once: the later gets a fresh
        // one, and its cells sent right after under its own id follow.
        if (!free)
            id = FDocument->NextEntryId();
        FConnections[FPerformingFor].Renamed = TRenamedEntry{wanted, id, event.Transaction()};
    } else if (!free) {
        DropEvent(QStringLiteral("a new entry of id %1, which is taken or no id").arg(wanted));
        return;
    }
    const double start = event.InitialStart();
    TEntryData* entry = FDocument->AddEntry(id, event.Table(), eoNetwork, start, event.InitialLength(), -1);
    // The position goes by the resource's name, whatever group this instance shows.
    if (entry && position >= 0)
        FDocument->SetCellText(entry, FDocument->ColumnOfRole(event.Table(), TColumnRole::Position),
                               positions.Caption(position), eoNetwork);
}

// --- Receiving --------------------------------------------------------------------------------------------------

void TCollaboration::TOOCSServer1ReceiveEvent(TSimpleTCPClient* client, TTOOCSEvent& event)
{
    if (dynamic_cast<TOrvGetTableEvent*>(&event)) {
        // Asked again before the last answer is out: that answer serves.
        if (!FullStateOnItsWay(client))
            SendFullState(client);
        return;
    }
    auto* edit = dynamic_cast<TNodeEvent*>(&event);
    if (!edit) {
        DropEvent(event.ClassName() + QStringLiteral(" from a client"));
        return;
    }
    if (!FAllowClientChanges)
        return;
    if (!MadeOnCurrentDocument(client, *edit)) {
        DropEvent(QStringLiteral("%1 for entry %2 made on a document that was replaced or not yet received")
                      .arg(edit->ClassName())
                      .arg(edit->ID()));
        return;
    }
    TUndoSuspendGuard quiet(FDocument->UndoRedo());
    FPerformingFor = client;
    try {
        edit->Perform(*this);
    } catch (const std::exception& e) {
        DropEvent(QString::fromUtf8(e.what()));
    }
    FPerformingFor = nullptr;
}

void TCollaboration::TOOCSClient1ReceiveEvent(TTOOCSEvent& event)
{
    auto* message = dynamic_cast<TOrvEvent*>(&event);
    if (!message)
        return;
    const bool fullState = dynamic_cast<TUpdateTableEvent*>(message) != nullptr;
    if (fullState && FWaitingForFullState && DiffersFromStateBeforeLoss(static_cast<TUpdateTableEvent&>(*message))) {
        // Asked outside the socket's notification; this document and what
        // follows it wait for the answer.
        FAskingAboutServerDocument = true;
        Hold(nullptr, [this, copy = CopyOf(event)] { TOOCSClient1ReceiveEvent(*copy); });
        QTimer::singleShot(0, this, [this] { AskAboutServerDocument(); });
        return;
    }
    if (FWaitingForFullState) {
        // Only the whole document can follow a gap: everything before it
        // is in it.
        if (!fullState)
            return;
        FWaitingForFullState = false;
    } else if (FLastAccepted == std::numeric_limits<int64_t>::max() || message->Transaction() != FLastAccepted + 1) {
        FLastAccepted = message->Transaction();
        RequestFullState();
        return;
    }
    FLastAccepted = message->Transaction();
    TUndoSuspendGuard quiet(FDocument->UndoRedo());
    try {
        message->Perform(*this);
    } catch (const std::exception& e) {
        DropEvent(QString::fromUtf8(e.what()));
        return;
    }
    if (fullState) {
        FHaveServerDocument = true;
        FDocument->SetDocumentFileName(ClientAddress());
    }
}
