#pragma once
// The collaboration service: one instance serves its document to others
// over TCP. It listens to the document's notices and changes the document
// only through its operations; the window owns it and shows what it asks.
//
// The server numbers what it sends to each connection on its own, starting
// with the whole document the connection asked for; it sends a connection no
// edit before that. A client applies the whole document, then each edit whose
// number follows the last it accepted; on a gap it asks for the whole
// document again and applies nothing until that arrives. A client's own edit
// changes nothing locally: it comes back from the server like any other.
//
// Undo: an instance records undo steps only for what its own user changes
// while it is no client. A client's document belongs to the server, so a
// client records nothing while connected; its stack is emptied by the whole
// document it receives. A server records nothing for what its clients
// change, and forgets its own steps on an entry a client changed since, so
// that an undo never takes back a change someone else made; what the
// server's undo changes goes to the clients like any edit.
#include "document/Document.h"
#include "document/EditChannel.h"
#include "network/FullStateMessage.h"
#include "network/OrvEvents.h"
#include "network/TOOCSTransport.h"

#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class TLZR;

class TCollaboration : public QObject, public TEditChannel
{
public:
    // Becomes the document's edit channel for as long as it lives.
    explicit TCollaboration(TDocument& document, QObject* parent = nullptr);
    ~TCollaboration() override;
    TCollaboration(const TCollaboration&) = delete;
    TCollaboration& operator=(const TCollaboration&) = delete;

    TDocument& Document() const { return *FDocument; }

    // The five classes that may come from the wire.
    static const TEventRegistry& EventRegistry();

    TTOOCSServer& Server() { return *TOOCSServer1; }
    TTOOCSClient& Client() { return *TOOCSClient1; }
    const TTOOCSServer& Server() const { return *TOOCSServer1; }
    const TTOOCSClient& Client() const { return *TOOCSClient1; }

    // --- Serving and connecting ------------------------------------------------------------------------
    // Listens on every local address; false when the port cannot be had.
    bool StartServer(uint16_t port);
    void StopServer();
    // Starts to connect in the background; the whole document is asked for
    // once the connection stands. The caller has made sure that the
    // document as it is now may be replaced by the server's.
    //
    // A failed attempt is reported with its reason, and the user chooses
    // whether attempts go on in the background. A document changed since
    // (the user works on while the server is away) is never replaced
    // unasked: when a later attempt connects, the connection is closed
    // again, ConfirmReplaceDocument asks, and only then the next attempt
    // takes the server's document.
    void ConnectToServer(const QString& host, uint16_t port);
    void DisconnectFromServer();
    // "Allow changes from clients": unchecked, the server drops client edits.
    bool AllowClientChanges() const { return FAllowClientChanges; }
    void SetAllowClientChanges(bool value) { FAllowClientChanges = value; }
    // While connected (or connecting) a client's document is the server's:
    // nothing but the server's messages replaces it, no file, no new
    // document, no change of language.
    bool DocumentBelongsToServer() const { return IsClientConnected() || TOOCSClient1->Opened(); }
    // The server's whole document is replacing the client's now: the one
    // time its document may start anew.
    bool ReplacingDocument() const { return FReplacingDocument; }
    // A client waits for the whole document and applies nothing else.
    bool WaitingForFullState() const { return FWaitingForFullState; }
    int64_t LastAcceptedTransaction() const { return FLastAccepted; }
    // Messages received and dropped since start: a broken or unknown
    // message, or an edit that does not fit this document.
    int64_t DroppedEvents() const { return FDroppedEvents; }
    // Whole documents built to be sent since start: one per revision of the
    // document, however many connections ask.
    int64_t FullStatesBuilt() const { return FFullStatesBuilt; }

    // --- The edit channel of the document ----------------------------------------------------------------
    bool IsClientConnected() const override;
    bool IsServerActive() const override;
    void SendEventToServer(const TEntryEvent& event) override;
    void SendEventToAll(const TEntryEvent& event) override;

    // --- What the window shows and answers -----------------------------------------------------------
    // The connections changed: the "Clients" menu follows.
    std::function<void()> OnClientsChanged;
    // Whether the document, changed since the user agreed to have it
    // replaced, may now be replaced by the server's (the window asks to save
    // it first). Without an answer the document is kept.
    std::function<bool()> OnConfirmReplaceDocument;

    // --- Messages -----------------------------------------------------------------------------------
    // The whole document: setup, holidays and both tables, each entry
    // section with its id.
    std::unique_ptr<TUpdateTableEvent> CreateFullState();
    // What the events do on the receiving side; an edit that does not fit
    // the document (no such entry or column, a position beyond the
    // resources) is dropped and logged.
    void PerformUpdateTable(const TUpdateTableEvent& event);
    void PerformSetNodeData(const TSetNodeDataEvent& event);
    void PerformNewNode(const TNewNodeEvent& event);
    void PerformDeleteNode(const TDeleteNodeEvent& event);

    // The handlers of the server and the client.
    void TOOCSClient1Connection();
    void TOOCSClient1ReceiveEvent(TTOOCSEvent& event);
    void TOOCSClient1ConnectionLost();
    void TOOCSServer1ReceiveEvent(TSimpleTCPClient* client, TTOOCSEvent& event);
    void TOOCSServer1SendEvent(TSimpleTCPClient* client, TTOOCSEvent& event);
    void TOOCSServer1ClientConnection(TSimpleTCPClient* client);
    void TOOCSServer1ClientDisconnection(TSimpleTCPClient* client);

    // How long a reconnection waits for its connection before it gives up.
    static constexpr int ReconnectWaitMilliseconds = 1000;
    // The longest message the server takes from a client (an edit carries
    // one cell's text), and what it holds of unfinished ones over all.
    static constexpr uint32_t MaxClientMessageSize = 1u << 20;
    static constexpr int64_t MaxPendingClientBytes = 16 << 20;
    // The host and the port of the client: "host:port".
    QString ClientAddress() const;

private:
    void ClientsChanged();
    // Untitled after a reconnection that failed.
    void ConnectionGivenUp();
    bool ConfirmReplaceDocument();
    // Logs a message that was dropped.
    void DropEvent(const QString& reason);
    void WriteLog(const QString& text);
    // A whole document changed on a server reaches its clients as the whole document.
    void DocumentChanged(const TDocumentChanges& changes);

    struct TRenamedEntry
    {
        int64_t ClientId = 0;
        int32_t ServerId = 0;
        // The client's stamp on its new-entry message: its follow-ups carry
        // the same, since it had seen nothing new when it sent them.
        int64_t Stamp = 0;
    };
    struct TConnection
    {
        int64_t Sent = 0;
        bool HasFullState = false;
        // The number of the last whole document sent: the connection's
        // edits stamped before it were made on an older document.
        int64_t FullStateNumber = 0;
        // The document was replaced since the connection was last sent it
        // whole: what it edits is gone until the new one reaches it.
        bool Stale = false;
        // The connection's bytes queued up to the end of the last whole
        // document sent (see TSimpleTCPClient::BytesEverQueued).
        qint64 FullStateQueuedUpTo = 0;
        std::optional<TRenamedEntry> Renamed;
    };

    std::unique_ptr<TNodeEvent> WireEvent(const TEntryEvent& event) const;
    // The position index of a chart row of the current group in the
    // expanded list of every resource; -1 when there is none.
    int32_t GlobalPositionOfRow(int32_t row) const;
    // The id an edit of the connection being performed names here.
    std::optional<int32_t> LocalId(const TNodeEvent& event) const;
    TEntryData* EntryOfEvent(const TNodeEvent& event);
    void SendFullState(TSimpleTCPClient* client);
    // The whole document as it is now, built once per revision of it.
    TFullStateMessage& CurrentFullState();
    // The document's setup and holidays, as the whole document begins.
    QStringList SettingsLines() const;
    // The last whole document sent to the connection is not yet all written:
    // a request meanwhile is answered by it, since everything sent after it
    // follows it in order.
    bool FullStateOnItsWay(TSimpleTCPClient* client) const;
    void SendToClients(TTOOCSEvent& event);
    // Whether an edit of the connection was made on the document it has now.
    bool MadeOnCurrentDocument(TSimpleTCPClient* client, const TNodeEvent& edit);
    // The document was replaced on the server: what its connections sent
    // for the old one is void.
    void ServedDocumentReplaced();
    void RequestFullState();
    void RequestFullStateBroadcast();
    void BroadcastDueFullState();
    void ReconnectTimerTimer();
    void TOOCSClient1Error(const QString& errorMessage);
    // Tells why the connection could not be made and asks whether to keep
    // trying; `givenUp` after a reconnection (the document becomes untitled).
    void ReportConnectFailure(bool givenUp);
    // The connection would replace a document changed since the user agreed.
    bool ChangedSinceAgreed();
    void AskBeforeReplacing();
    // What the whole document holds, in short: tells a changed document.
    QByteArray DocumentFingerprint();
    // The whole document of a connection made after a loss differs from
    // the one received before: the user decides which stays.
    bool DiffersFromStateBeforeLoss(const TUpdateTableEvent& state);
    void AskAboutServerDocument();

    // Work of the network that reads or changes the document (a message
    // received, a connection made or lost, a question about it) waits while
    // a document is being read: a question of the open, or its progress,
    // lets the event loop run, and the document is half read then. The work
    // runs in the order it came once the open has ended or been given up.
    struct THeldWork
    {
        // The connection whose message it is, on a server; none else.
        TSimpleTCPClient* From = nullptr;
        std::function<void()> Work;
        // An edit made on the document as it was: void once it is replaced.
        // A request (the whole document) is answered from the new one.
        bool Edit = false;
    };
    // The document is whole and nobody is being asked about it: a document
    // being read, a busy spell of bulk work (a long operation that repaints
    // its progress lets the event loop run in the middle of it) or a
    // question about the server's document holds the network's work back.
    bool DocumentSettled() const
    {
        return !FDocument->DocumentBeingRead() && !FDocument->IsBusy() && !FAskingAboutServerDocument;
    }
    // While held work runs, what comes meanwhile runs at once.
    bool Holding() const { return !DocumentSettled() || (!FHeldWork.empty() && !FRunningHeldWork); }
    void Hold(TSimpleTCPClient* from, std::function<void()> work, bool edit = false);
    void RunHeldWork();
    // The transport frees a received event once its handler returns.
    static std::shared_ptr<TTOOCSEvent> CopyOf(const TTOOCSEvent& event);

    // The document outlives the service when the window owns both; a test
    // may end them in either order.
    QPointer<TDocument> FDocument;
    TTOOCSServer* TOOCSServer1 = nullptr;
    TTOOCSClient* TOOCSClient1 = nullptr;
    QTimer* FReconnectTimer = nullptr;
    QTimer* FHeldTimer = nullptr;
    std::deque<THeldWork> FHeldWork;
    bool FRunningHeldWork = false;
    std::unordered_map<TSimpleTCPClient*, TConnection> FConnections;
    std::unique_ptr<TFullStateMessage> FFullState;
    // The document's notices when FFullState was built; -1 when it was
    // built within a bracket of changes.
    int64_t FFullStateRevision = -1;
    QStringList FFullStateSettings;
    std::unique_ptr<TLZR> FCoder;
    // The connection whose message is being performed; none for a client.
    TSimpleTCPClient* FPerformingFor = nullptr;
    bool FAllowClientChanges = true;
    bool FWaitingForFullState = false;
    bool FFullStateDue = false;
    int64_t FLastAccepted = 0;
    // The document the user last agreed to have replaced by the server's.
    QByteArray FAgreedState;
    // After a lost connection: the document as the server last sent it. The
    // first whole document of the next connection is compared with it; a
    // restarted server may hold an older document than its clients.
    std::optional<QByteArray> FStateBeforeLoss;
    bool FAskingAboutServerDocument = false;
    bool FReplacingDocument = false;
    // A whole document of the server was taken since the user connected.
    bool FHaveServerDocument = false;
    // The next failed attempt is reported: it is the first of a command.
    bool FReportFailure = false;
    QString FLastConnectError;
    int64_t FDroppedEvents = 0;
    int64_t FFullStatesBuilt = 0;
};
