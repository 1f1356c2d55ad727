// Serving and connecting, and what the document's edits send: the edits
// become messages, the server numbers them per connection.
#include "network/Collaboration.h"

#include "document/LZRW1KH.h"
#include "document/Language.h"
#include "document/MainFormDocument.h"
#include "document/MemIniFile.h"
#include "network/SimpleTCP.h"
#include "platform/ScopeExit.h"


#include <algorithm>

#include <limits>

TCollaboration::TCollaboration(TDocument& document, QObject* parent) : QObject(parent), FDocument(&document)
{
    document.SetEditChannel(this);
    connect(&document, &TDocument::Changed, this, [this](const TDocumentChanges& changes) { DocumentChanged(changes); });
    TOOCSServer1 = new TTOOCSServer(EventRegistry(), this);
    {
        // Clients send single edits and requests: a long message from one is
        // no edit, and what several hold half sent stays small.
        TTOOCSLimits limits = TOOCSServer1->Limits();
        limits.MaxReceivedMessageSize = MaxClientMessageSize;
        limits.MaxPendingBytes = MaxPendingClientBytes;
        TOOCSServer1->SetLimits(limits);
    }
    TOOCSClient1 = new TTOOCSClient(EventRegistry(), this);
    TOOCSServer1->OnReceiveEvent = [this](TSimpleTCPClient* client, TTOOCSEvent& event) {
        if (Holding())
            Hold(
                client, [this, client, copy = CopyOf(event)] { TOOCSServer1ReceiveEvent(client, *copy); },
                dynamic_cast<const TNodeEvent*>(&event) != nullptr);
        else
            TOOCSServer1ReceiveEvent(client, event);
    };
    TOOCSServer1->OnSendEvent = [this](TSimpleTCPClient* client, TTOOCSEvent& event) {
        TOOCSServer1SendEvent(client, event);
    };
    TOOCSServer1->OnClientConnection = [this](TSimpleTCPClient* client) { TOOCSServer1ClientConnection(client); };
    TOOCSServer1->OnClientDisconnection = [this](TSimpleTCPClient* client) { TOOCSServer1ClientDisconnection(client); };
    // A socket error of the server shows nothing: the menu of clients follows.
    TOOCSServer1->OnError = [this](int, int, const QString&) { ClientsChanged(); };
    TOOCSServer1->OnStop = [this] {
        // The connections are gone, and what they sent goes with them.
        std::erase_if(FHeldWork, [](const THeldWork& work) { return work.From != nullptr; });
        FConnections.clear();
        ClientsChanged();
    };
    TOOCSClient1->OnConnection = [this] {
        if (Holding())
            Hold(nullptr, [this] { TOOCSClient1Connection(); });
        else
            TOOCSClient1Connection();
    };
    TOOCSClient1->OnError = [this](int, int, const QString& errorMessage) { TOOCSClient1Error(errorMessage); };
    // The question waits outside the socket's notification.
    TOOCSClient1->OnConnectionLost = [this] {
        // After the messages that came before it.
        const auto lost = [this] {
            FWaitingForFullState = false;
            // What the server last sent may be replaced by its next document,
            // unless that differs from it.
            FAgreedState = DocumentFingerprint();
            if (FHaveServerDocument)
                FStateBeforeLoss = FAgreedState;
            QTimer::singleShot(0, this, [this] { TOOCSClient1ConnectionLost(); });
        };
        if (Holding())
            Hold(nullptr, lost);
        else
            lost();
    };
    TOOCSClient1->OnReceiveEvent = [this](TTOOCSEvent& event) {
        if (Holding())
            Hold(nullptr, [this, copy = CopyOf(event)] { TOOCSClient1ReceiveEvent(*copy); });
        else
            TOOCSClient1ReceiveEvent(event);
    };
    FReconnectTimer = new QTimer(this);
    FReconnectTimer->setSingleShot(true);
    FReconnectTimer->setInterval(ReconnectWaitMilliseconds);
    connect(FReconnectTimer, &QTimer::timeout, this, [this] { ReconnectTimerTimer(); });
    FHeldTimer = new QTimer(this);
    FHeldTimer->setSingleShot(true);
    FHeldTimer->setInterval(50);
    connect(FHeldTimer, &QTimer::timeout, this, [this] { RunHeldWork(); });
}

TCollaboration::~TCollaboration()
{
    if (FDocument && FDocument->EditChannel() == this)
        FDocument->SetEditChannel(nullptr);
    // No handler may run on a service that is half gone.
    for (TTOOCSServer* server : {TOOCSServer1}) {
        server->OnReceiveEvent = nullptr;
        server->OnSendEvent = nullptr;
        server->OnClientConnection = nullptr;
        server->OnClientDisconnection = nullptr;
        server->OnError = nullptr;
        server->OnStop = nullptr;
    }
    TOOCSClient1->OnConnection = nullptr;
    TOOCSClient1->OnConnectionLost = nullptr;
    TOOCSClient1->OnError = nullptr;
    TOOCSClient1->OnReceiveEvent = nullptr;
}

const TEventRegistry& TCollaboration::EventRegistry()
{
    static const TEventRegistry registry = [] {
        TEventRegistry made;
        RegisterOrvEvents(made);
        return made;
    }();
    return registry;
}

// --- Serving and connecting -----------------------------------------------------------------------------------

bool TCollaboration::StartServer(uint16_t port)
{
    FConnections.clear();
    try {
        TOOCSServer1->SetPort(port);
        TOOCSServer1->SetActive(true);
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()));
    }
    return TOOCSServer1->Active();
}

void TCollaboration::StopServer()
{
    TOOCSServer1->SetActive(false);
    FConnections.clear();
    ClientsChanged();
}

void TCollaboration::ConnectToServer(const QString& host, uint16_t port)
{
    FReconnectTimer->stop();
    // An attempt still pending gives way to this one.
    TOOCSClient1->SetActive(false);
    TOOCSClient1->SetHost(host);
    TOOCSClient1->SetPort(port);
    FAgreedState = DocumentFingerprint();
    FStateBeforeLoss.reset();
    FHaveServerDocument = false;
    FReportFailure = true;
    FLastConnectError.clear();
    TOOCSClient1->SetActive(true);
}

void TCollaboration::DisconnectFromServer()
{
    FReconnectTimer->stop();
    FStateBeforeLoss.reset();
    TOOCSClient1->SetActive(false);
    FWaitingForFullState = false;
}

QString TCollaboration::ClientAddress() const
{
    return TOOCSClient1->Host() + u':' + QString::number(TOOCSClient1->Port());
}

bool TCollaboration::IsClientConnected() const
{
    return TOOCSClient1->Active();
}

bool TCollaboration::IsServerActive() const
{
    return TOOCSServer1->Active();
}

// --- Sending ----------------------------------------------------------------------------------------------

int32_t TCollaboration::GlobalPositionOfRow(int32_t row) const
{
    // The caption the document writes for that row names the resource.
    const TPositionList& group = FDocument->GroupPositions();
    QString caption;
    if (group.Count() > 0)
        caption = row < group.Count() ? group.GetSubSubItem(row, 0, 0) : QString();
    else
        caption = FDocument->PositionList(true).Caption(row);
    if (caption.isEmpty())
        return -1;
    const TPositionList all = FDocument->PositionList(true);
    for (int i = 0; i < all.Count(); ++i) {
        if (all.Caption(i) == caption)
            return i;
    }
    return -1;
}

std::unique_ptr<TNodeEvent> TCollaboration::WireEvent(const TEntryEvent& event) const
{
    switch (event.Kind) {
    case TEntryEventKind::NewNode:
        return std::make_unique<TNewNodeEvent>(event.Id, event.Table,
                                               event.InitialPos >= 0 ? GlobalPositionOfRow(event.InitialPos) : -1,
                                               event.InitialLength, event.InitialStart);
    case TEntryEventKind::SetNodeData:
        return std::make_unique<TSetNodeDataEvent>(event.Id, event.Column, event.Data);
    case TEntryEventKind::DeleteNode:
        return std::make_unique<TDeleteNodeEvent>(event.Id);
    }
    return nullptr;
}

void TCollaboration::SendEventToServer(const TEntryEvent& event)
{
    if (FWaitingForFullState) {
        // The document is about to be replaced by the server's.
        DropEvent(QStringLiteral("an edit made while the server's document is on its way"));
        return;
    }
    const std::unique_ptr<TNodeEvent> message = WireEvent(event);
    message->SetTransaction(FLastAccepted);
    try {
        if (!TOOCSClient1->SendEvent(*message))
            WriteLog(QStringLiteral("The server takes no more messages; an edit was not sent."));
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()));
    }
}

void TCollaboration::SendEventToAll(const TEntryEvent& event)
{
    const std::unique_ptr<TNodeEvent> message = WireEvent(event);
    SendToClients(*message);
}

void TCollaboration::SendToClients(TTOOCSEvent& event)
{
    // A connection hears of edits only once it has the document they edit.
    const bool fullState = dynamic_cast<TUpdateTableEvent*>(&event) != nullptr;
    for (TSimpleTCPClient* client : TOOCSServer1->Clients()) {
        const auto it = FConnections.find(client);
        if (it == FConnections.end() || !it->second.HasFullState)
            continue;
        // An edit of the new document means nothing to one that has the old.
        if (it->second.Stale && !fullState)
            continue;
        try {
            TOOCSServer1->SendEvent(client, event);
        } catch (const std::exception& e) {
            WriteLog(QString::fromUtf8(e.what()));
        }
    }
}

void TCollaboration::TOOCSServer1SendEvent(TSimpleTCPClient* client, TTOOCSEvent& event)
{
    auto* message = dynamic_cast<TOrvEvent*>(&event);
    if (!message)
        return;
    TConnection& connection = FConnections[client];
    ++connection.Sent;
    message->SetTransaction(connection.Sent);
    if (dynamic_cast<TUpdateTableEvent*>(message)) {
        connection.FullStateNumber = connection.Sent;
        connection.Stale = false;
    }
}

QStringList TCollaboration::SettingsLines() const
{
    TMemIniFile ini;
    FDocument->WriteSetupAndHolidays(ini);
    TStringList lines;
    ini.GetStrings(lines);
    return lines.ToStringList();
}

TFullStateMessage& TCollaboration::CurrentFullState()
{
    // Every change of the plan is announced, once its bracket closes; the
    // view settings the document also carries (its zoom and the like) change
    // without a notice, and are compared afresh: they are a few lines, the
    // first of the whole document.
    const bool settled = FDocument->ChangeDepth() == 0;
    const QStringList settings = SettingsLines();
    if (FFullState && settled && FFullStateRevision == FDocument->NoticesSent() && settings == FFullStateSettings)
        return *FFullState;
    const std::unique_ptr<TUpdateTableEvent> state = CreateFullState();
    FFullState = std::make_unique<TFullStateMessage>(state->Storage());
    ++FFullStatesBuilt;
    // Kept for the next request only when the settings are where they are
    // looked for, at the head of the whole document.
    const QStringList& storage = state->Storage();
    const bool headed = !settings.isEmpty() && storage.size() >= settings.size() &&
                        std::equal(settings.begin(), settings.end(), storage.begin());
    FFullStateRevision = settled && headed ? FDocument->NoticesSent() : -1;
    FFullStateSettings = settings;
    return *FFullState;
}

bool TCollaboration::FullStateOnItsWay(TSimpleTCPClient* client) const
{
    const auto it = FConnections.find(client);
    return it != FConnections.end() && it->second.HasFullState &&
           client->BytesEverQueued() - client->BytesQueued() < it->second.FullStateQueuedUpTo;
}

void TCollaboration::SendFullState(TSimpleTCPClient* client)
{
    FConnections[client].HasFullState = true;
    try {
        if (TOOCSServer1->Mode() != TTOOCSTransfertMode::tmBinary) {
            const std::unique_ptr<TUpdateTableEvent> state = CreateFullState();
            TOOCSServer1->SendEvent(client, *state);
        } else {
            // Numbered as the transport numbers what it sends.
            TFullStateMessage& state = CurrentFullState();
            const int64_t number = FConnections[client].Sent + 1;
            if (state.SourceSize(number) > qsizetype(TOOCSServer1->Limits().MaxMessageSize))
                throw EWriteError(QStringLiteral("Message too long to send: ") +
                                  QString::number(state.SourceSize(number)));
            if (!FCoder)
                FCoder = std::make_unique<TLZR>();
            const QByteArray message = state.Message(*FCoder, number);
            TConnection& connection = FConnections[client];
            connection.Sent = number;
            connection.FullStateNumber = number;
            connection.Stale = false;
            // A connection that does not read is dropped, and forgotten, here.
            if (TOOCSServer1->SendMessage(client, message))
                FConnections[client].FullStateQueuedUpTo = client->BytesEverQueued();
        }
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()));
    }
}

void TCollaboration::RequestFullState()
{
    FWaitingForFullState = true;
    TOrvGetTableEvent request;
    request.SetTransaction(FLastAccepted);
    try {
        TOOCSClient1->SendEvent(request);
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()));
    }
}

// --- Whole-document changes on a server --------------------------------------------------------------------

void TCollaboration::DocumentChanged(const TDocumentChanges& changes)
{
    if (!changes.Replaced)
        return;
    ServedDocumentReplaced();
    RequestFullStateBroadcast();
}

void TCollaboration::ServedDocumentReplaced()
{
    if (!IsServerActive())
        return;
    for (auto& [client, connection] : FConnections)
        connection.Stale = connection.HasFullState;
    // Edits of the old document that wait for a read to end would be
    // applied by id to entries of another plan.
    const auto gone =
        std::remove_if(FHeldWork.begin(), FHeldWork.end(), [](const THeldWork& work) { return work.Edit; });
    if (gone != FHeldWork.end())
        DropEvent(QStringLiteral("%1 messages of clients made on a document that was replaced").arg(FHeldWork.end() - gone));
    FHeldWork.erase(gone, FHeldWork.end());
}

bool TCollaboration::MadeOnCurrentDocument(TSimpleTCPClient* client, const TNodeEvent& edit)
{
    const auto it = FConnections.find(client);
    if (it == FConnections.end())
        return false;
    const TConnection& connection = it->second;
    // A peer that numbers nothing (0) is told apart only by the replacement itself.
    const int64_t stamp = edit.Transaction();
    return !connection.Stale && (stamp == 0 || stamp >= connection.FullStateNumber);
}

void TCollaboration::RequestFullStateBroadcast()
{
    if (!IsServerActive() || FFullStateDue)
        return;
    // Sent once the command that changed the document is done: opening a
    // file starts with a new document and reads it afterwards.
    FFullStateDue = true;
    QTimer::singleShot(0, this, [this] { BroadcastDueFullState(); });
}

void TCollaboration::BroadcastDueFullState()
{
    if (Holding()) {
        Hold(nullptr, [this] { BroadcastDueFullState(); });
        return;
    }
    if (FDocument->IsBusy()) {
        QTimer::singleShot(50, this, [this] { BroadcastDueFullState(); });
        return;
    }
    FFullStateDue = false;
    if (!IsServerActive())
        return;
    // A connection hears of the new document only once it had the old one.
    for (TSimpleTCPClient* client : TOOCSServer1->Clients()) {
        const auto it = FConnections.find(client);
        if (it != FConnections.end() && it->second.HasFullState)
            SendFullState(client);
    }
}

// --- Connections -------------------------------------------------------------------------------------------

void TCollaboration::TOOCSServer1ClientConnection(TSimpleTCPClient* client)
{
    FConnections[client] = TConnection();
    ClientsChanged();
}

void TCollaboration::TOOCSServer1ClientDisconnection(TSimpleTCPClient* client)
{
    // What a connection sent while a document was read goes with it: its
    // edits were made on the document being replaced, and nothing can be
    // sent back to it.
    const auto gone = std::remove_if(FHeldWork.begin(), FHeldWork.end(),
                                     [client](const THeldWork& work) { return work.From == client; });
    if (gone != FHeldWork.end())
        DropEvent(QStringLiteral("%1 messages of a connection that closed while a document was read")
                      .arg(FHeldWork.end() - gone));
    FHeldWork.erase(gone, FHeldWork.end());
    FConnections.erase(client);
    ClientsChanged();
}

void TCollaboration::TOOCSClient1Connection()
{
    FReconnectTimer->stop();
    FReportFailure = false;
    FLastConnectError.clear();
    if (ChangedSinceAgreed()) {
        // Asked outside the socket's notification, with no connection
        // waiting on the answer.
        TOOCSClient1->SetActive(false);
        QTimer::singleShot(0, this, [this] { AskBeforeReplacing(); });
        return;
    }
    // Every connection is numbered from the start, and sent the whole
    // document first.
    FLastAccepted = 0;
    RequestFullState();
}

QByteArray TCollaboration::DocumentFingerprint()
{
    // A server has the whole document at hand; a client builds it only here.
    if (IsServerActive())
        return CurrentFullState().Fingerprint();
    return TFullStateMessage::FingerprintOf(CreateFullState()->Storage());
}

bool TCollaboration::DiffersFromStateBeforeLoss(const TUpdateTableEvent& state)
{
    const std::optional<QByteArray> before = std::exchange(FStateBeforeLoss, std::nullopt);
    return before && TFullStateMessage::FingerprintOf(state.Storage()) != *before;
}

void TCollaboration::AskAboutServerDocument()
{
    const int answer = FDocument->AskUser(
        TranslateFormat(QStringLiteral("The document of server %s differs from the one received before the "
                                       "connection was lost.\\nReplace your copy with it?"),
                        {ClientAddress()}),
        mtConfirmation, MsgButton(mbOK) | MsgButton(mbCancel));
    FAskingAboutServerDocument = false;
    if (answer == mrOk && TOOCSClient1->Active()) {
        // The server's document, and what followed it, in their order.
        RunHeldWork();
        return;
    }
    // The copy stays as it is, no longer the server's: the user may save it.
    std::erase_if(FHeldWork, [](const THeldWork& work) { return work.From == nullptr; });
    WriteLog(QStringLiteral("The document of %1 was not taken: it differs from the one received before.")
                 .arg(ClientAddress()));
    DisconnectFromServer();
    ConnectionGivenUp();
}

bool TCollaboration::ChangedSinceAgreed()
{
    // A document that is saved loses nothing when it is replaced.
    return FDocument->Modified() && DocumentFingerprint() != FAgreedState;
}

bool TCollaboration::ConfirmReplaceDocument()
{
    return OnConfirmReplaceDocument && OnConfirmReplaceDocument();
}

void TCollaboration::ClientsChanged()
{
    if (OnClientsChanged)
        OnClientsChanged();
}

void TCollaboration::WriteLog(const QString& text)
{
    FDocument->WriteLog(text);
}

void TCollaboration::AskBeforeReplacing()
{
    if (Holding()) {
        Hold(nullptr, [this] { AskBeforeReplacing(); });
        return;
    }
    if (TOOCSClient1->Opened() || !ChangedSinceAgreed())
        return;
    if (!ConfirmReplaceDocument()) {
        WriteLog(QStringLiteral("Not connected to %1: the document has changed since.").arg(ClientAddress()));
        DisconnectFromServer();
        return;
    }
    FAgreedState = DocumentFingerprint();
    // The user agreed to the server's document whatever it holds.
    FStateBeforeLoss.reset();
    FReportFailure = true;
    TOOCSClient1->SetActive(true);
}

void TCollaboration::TOOCSClient1Error(const QString& errorMessage)
{
    WriteLog(QStringLiteral("Connection to %1: %2").arg(ClientAddress(), errorMessage));
    // Only a failed attempt is retried; a connection that broke is lost.
    if (!TOOCSClient1->Retrying())
        return;
    FLastConnectError = errorMessage;
    // A reconnection reports its failure once its wait is over.
    if (!FReportFailure || FReconnectTimer->isActive())
        return;
    FReportFailure = false;
    QTimer::singleShot(0, this, [this] { ReportConnectFailure(false); });
}

void TCollaboration::ReportConnectFailure(bool givenUp)
{
    if (Holding()) {
        Hold(nullptr, [this, givenUp] { ReportConnectFailure(givenUp); });
        return;
    }
    if (TOOCSClient1->Active())
        return;
    // No attempt runs while the user decides.
    TOOCSClient1->SetActive(false);
    const QString reason = FLastConnectError.isEmpty() ? SocketErrorText(10060) : FLastConnectError;
    const int answer = FDocument->AskUser(TranslateFormat(QStringLiteral("Cannot establish connection to server %s:\\n%s\\n"
                                                              "Keep trying to connect?"),
                                               {TOOCSClient1->Host(), reason}),
                               mtConfirmation, MsgButton(mbOK) | MsgButton(mbCancel));
    if (givenUp)
        ConnectionGivenUp();
    if (answer != mrOk) {
        DisconnectFromServer();
        return;
    }
    // Once more at once; the background attempts go on when it fails.
    TOOCSClient1->SetActive(true);
}

void TCollaboration::TOOCSClient1ConnectionLost()
{
    if (Holding()) {
        Hold(nullptr, [this] { TOOCSClient1ConnectionLost(); });
        return;
    }
    const QString host = TOOCSClient1->Host();
    if (FDocument->AskUser(TranslateFormat(QStringLiteral("Connection to %s was Lost.\\nTry to reconnect?"), {host}),
                mtConfirmation, MsgButton(mbOK) | MsgButton(mbCancel)) != mrOk)
        return;
    // The whole document is asked for once the new connection stands.
    FLastConnectError.clear();
    TOOCSClient1->SetActive(true);
    FReconnectTimer->start();
}

void TCollaboration::ReconnectTimerTimer()
{
    if (TOOCSClient1->Active())
        return;
    FReportFailure = false;
    ReportConnectFailure(true);
}

void TCollaboration::ConnectionGivenUp()
{
    FDocument->SetUntitled(true);
    FDocument->SetDocumentFileName(TranslateText(QStringLiteral("New Table")) + QStringLiteral(".orv"));
}

void TCollaboration::DropEvent(const QString& reason)
{
    ++FDroppedEvents;
    WriteLog(QStringLiteral("Network message dropped: ") + reason);
}

// --- Waiting for a document being read ------------------------------------------------------------------------

void TCollaboration::Hold(TSimpleTCPClient* from, std::function<void()> work, bool edit)
{
    FHeldWork.push_back(THeldWork{from, std::move(work), edit});
    if (!FHeldTimer->isActive())
        FHeldTimer->start();
}

void TCollaboration::RunHeldWork()
{
    if (FRunningHeldWork)
        return;
    // Each piece may ask the user or start another read: the next waits
    // for whatever that leaves behind.
    FRunningHeldWork = true;
    {
        const auto done = ScopeExit([this] { FRunningHeldWork = false; });
        while (!FHeldWork.empty() && DocumentSettled()) {
            const THeldWork work = std::move(FHeldWork.front());
            FHeldWork.pop_front();
            work.Work();
        }
    }
    if (!FHeldWork.empty() && !FHeldTimer->isActive())
        FHeldTimer->start();
}

std::shared_ptr<TTOOCSEvent> TCollaboration::CopyOf(const TTOOCSEvent& event)
{
    std::shared_ptr<TTOOCSEvent> copy = EventRegistry().Create(event.ClassName());
    for (const TStreamedProperty& property : event.Properties())
        copy->SetProperty(property);
    return copy;
}
