/*
 * Turns events into framed messages and back over TCP, for a server with many connections and a
 * client with one. Received bytes pass through a parser that yields whole messages; the server
 * queues them in an inbox per connection and performs them in slices, while the client performs
 * them at once. Both decode with a TCodec and hand the event to OnReceiveEvent. The server's flow
 * control rests on Backlogged, the Performed counts and paused reading, and Pump resumes what was
 * left waiting. A handler may close connections or destroy the owner, so the receiving code checks
 * both after OnReceiveEvent.
 */
#include "network/TOOCSTransport.h"

#include "document/LZRW1KH.h"
#include "document/Language.h"
#include "network/ComponentStream.h"
#include "network/ComponentText.h"
#include "network/MessageFraming.h"
#include "network/SimpleTCP.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_map>

namespace {

QString SendWithoutConnectionText()
{
    return TranslateText("Can't send message without a connection to client");
}

QString ModeWhileConnectedText()
{
    return TranslateText("Can' change transfert mode while connected");
}

// How events become messages and messages events, by the owner's mode
// and limits; one coder serves every connection of the owner.
class TCodec
{
public:
    // Keeps references only: the registry and the owner must outlive the codec. Mode and limits
    // are read anew at each call.
    TCodec(const TEventRegistry& registry, TTOOCSBase& owner) : FRegistry(registry), FOwner(owner) {}

    // Serves both directions: Feed has returned before a handler runs that could encode a reply.
    TLZR Coder;

    // The framed message of `event`; raises ETOOCSException in custom mode
    // without its handler.
    QByteArray Encode(TTOOCSEvent& event)
    {
        QByteArray source;
        if (FOwner.Mode() == TTOOCSTransfertMode::tmCustom) {
            if (!FOwner.OnCreateStream)
                throw ETOOCSException(TranslateText("Custom transfert mode is defined, but OnCreateStream not found"));
            source = FOwner.OnCreateStream(event);
        } else if (FOwner.Mode() == TTOOCSTransfertMode::tmText) {
            source = WriteComponentText(event);
        } else {
            source = WriteComponentStream(event);
        }
        // The limit is measured on the serialised event, before EncodeMessage compresses it; a
        // size equal to the limit passes.
        if (source.size() > static_cast<qsizetype>(FOwner.Limits().MaxMessageSize))
            throw EWriteError(QStringLiteral("Message too long to send: ") + QString::number(source.size()));
        return EncodeMessage(Coder, source);
    }

    // The event of one message; nullptr, with the reason in `error`, when it
    // cannot be made.
    std::unique_ptr<TTOOCSEvent> Decode(const QByteArray& message, QString& error)
    {
        if (FOwner.Mode() == TTOOCSTransfertMode::tmBinary)
            return CreateEventFromStream(FRegistry, message, &error);
        if (FOwner.Mode() == TTOOCSTransfertMode::tmText) {
            const std::optional<TComponentImage> image = ReadComponentText(message, &error);
            return image ? CreateEventFromImage(FRegistry, *image, &error) : nullptr;
        }
        if (!FOwner.OnCreateEvent) {
            error = TranslateText("Custom transfert mode is defined, but OnCreateEvent not found");
            return nullptr;
        }
        std::unique_ptr<TTOOCSEvent> event = FOwner.OnCreateEvent(message);
        // The handler can only answer with nullptr, so the reason for the log is supplied here.
        if (!event)
            error = QStringLiteral("The owner made no event of the message");
        return event;
    }

private:
    const TEventRegistry& FRegistry;
    TTOOCSBase& FOwner;
};

void Log(const std::function<void(const QString&)>& hook, const QString& line)
{
    // The line is passed as an argument, not as the format, because a percent sign in it would
    // otherwise be read as a conversion.
    if (hook)
        hook(line);
    else
        qWarning("%s", qPrintable(line));
}

} // namespace

QString ConnectionPeerAddress(const TSimpleTCPClient* connection)
{
    return connection ? connection->PeerAddress() : QString();
}

void TTOOCSBase::SetMode(TTOOCSTransfertMode mode)
{
    // Setting the current mode again is accepted even while connected. For a client, SocketOpen
    // also covers an attempt still under way, so a change is refused then too.
    if (mode == FMode)
        return;
    if (SocketOpen())
        throw ETOOCSException(ModeWhileConnectedText());
    FMode = mode;
}

void TTOOCSBase::SetLimits(const TTOOCSLimits& limits)
{
    // Stored first, because LimitsChanged reads the new values back through Limits().
    FLimits = limits;
    LimitsChanged();
}

// ---- server -----------------------------------------------------------------

struct TTOOCSServer::TImpl
{
    struct TConnection
    {
        TConnection(uint32_t maxMessage, QObject* owner) : Parser(maxMessage), Idle(new QTimer(owner)) {}
        // The timer may be the one whose timeout dropped the connection.
        ~TConnection()
        {
            // Disconnecting first keeps a timeout from using the client pointer its lambda
            // captured; deleteLater keeps the timer object alive until its own signal has
            // returned.
            Idle->disconnect();
            Idle->stop();
            Idle->deleteLater();
        }
        TConnection(const TConnection&) = delete;
        TConnection& operator=(const TConnection&) = delete;

        TMessageParser Parser;
        QTimer* Idle;
        // Messages read and not yet performed; the socket is not read while
        // any wait here.
        std::deque<QByteArray> Inbox;
        // The sum of the sizes in Inbox, changed with each push and pop; WithinPendingBudget
        // relies on it instead of walking the queue.
        qsizetype InboxBytes = 0;
        // The stream broke after the messages in the inbox: the connection
        // closes once they are performed.
        std::optional<QString> Broken;
        // Messages performed since the current backlog began.
        int64_t Performed = 0;
    };

    TImpl(TTOOCSServer& owner, const TEventRegistry& registry)
        : Owner(owner), Codec(registry, owner), Inner(&owner), StallCheck(new QTimer(&owner))
    {
        Inner.SetHost(QStringLiteral("localhost"));
        QObject::connect(StallCheck, &QTimer::timeout, &owner, [this] { DropStalled(); });
    }

    // Messages performed per connection before the others get their turn.
    static constexpr int Slice = 64;

    void Hook();
    void Connected(TSimpleTCPClient* client);
    void Read(TSimpleTCPClient* client, const QByteArray& bytes);
    bool Deliver(TSimpleTCPClient* client, const QByteArray& message);
    // Performs a slice of the connection's inbox, unless it is held back.
    void Serve(TSimpleTCPClient* client);
    // Gives every connection with waiting messages its turn.
    void Pump();
    void PostPump();
    // Whether some connection has more waiting to be sent than the backlog
    // allows, with hysteresis: it clears at half.
    void UpdateBacklog();
    bool HeldBack(const TConnection& connection) const
    {
        // With a FairShare of 256, a peer with 255 messages performed since the backlog began may
        // have one more, and then waits. Without a backlog the count holds nobody back.
        return Backlogged && connection.Performed >= Owner.Limits().FairShare;
    }
    // Closes connections that keep a backlog and take nothing of it.
    void DropStalled();
    void WatchIdle(TSimpleTCPClient* client);
    bool WithinPendingBudget();
    void Drop(TSimpleTCPClient* client, const QString& reason);
    void ApplyLimits();

    TTOOCSServer& Owner;
    TCodec Codec;
    TSimpleTCPServer Inner;
    std::unordered_map<TSimpleTCPClient*, std::unique_ptr<TConnection>> Connections;
    QTimer* StallCheck;
    // Has to be remembered: between half the limit and the limit, the answer depends on which side
    // the queues came from.
    bool Backlogged = false;
    bool PumpPosted = false;
};

void TTOOCSServer::TImpl::ApplyLimits()
{
    // Inner gets copies of these three, so they must be handed over again after a change.
    // BacklogBytes, FairShare and MaxPendingBytes are read from the owner at each use, while the
    // parser size and idle interval of a connection stay as they were at its accept.
    Inner.MaxClients = Owner.Limits().MaxConnections;
    Inner.EvictQuietAfter = Owner.Limits().IdleTimeout;
    Inner.MaxQueuedBytes = Owner.Limits().MaxQueuedBytes;
}

void TTOOCSServer::TImpl::Hook()
{
    Inner.OnError = [this](int socket, int code, const QString& text) {
        if (Owner.OnError)
            Owner.OnError(socket, code, text);
    };
    Inner.OnAccept = [this](TSimpleTCPClient* client, bool& accept) {
        if (Owner.OnAccept)
            Owner.OnAccept(client, accept);
    };
    Inner.OnClientConnected = [this](TSimpleTCPClient* client) {
        // Written bytes are what shrinks a backlog, and a held-back connection has its reading
        // paused, so no read of its own would wake it. The pump measures the queues again and
        // serves whoever may go on.
        client->OnBytesWritten = [this] {
            if (Backlogged)
                PostPump();
        };
        // The entry must exist before the owner hears of the connection; added afterwards, it
        // could belong to a client the handler had already closed.
        Connected(client);
        if (Owner.OnClientConnection)
            Owner.OnClientConnection(client);
    };
    Inner.OnClientDisconnected = [this](TSimpleTCPClient* client) {
        // This destroys the TConnection, so references into it do not survive a call that may
        // close the connection; Serve looks the entry up again for that reason.
        Connections.erase(client);
        if (Owner.OnClientDisconnection)
            Owner.OnClientDisconnection(client);
    };
    Inner.OnClientRead = [this](TSimpleTCPClient* client, const QByteArray& bytes) { Read(client, bytes); };
}

void TTOOCSServer::TImpl::Connected(TSimpleTCPClient* client)
{
    // The stricter limit counts: 64 MiB and 1 MiB give a parser that takes 1 MiB, while sending
    // still goes by MaxMessageSize alone.
    auto connection = std::make_unique<TConnection>(
        std::min(Owner.Limits().MaxMessageSize, Owner.Limits().MaxReceivedMessageSize), &Owner);
    connection->Idle->setSingleShot(true);
    connection->Idle->setInterval(Owner.Limits().IdleTimeout);
    // One timer serves two deadlines, the first message and later a message begun but unfinished;
    // Proven tells which one ran out.
    QObject::connect(connection->Idle, &QTimer::timeout, &Owner, [this, client] {
        Drop(client, client->Proven ? QStringLiteral("a message stalled") : QStringLiteral("no message in time"));
    });
    connection->Idle->start();
    Connections[client] = std::move(connection);
}

void TTOOCSServer::TImpl::Drop(TSimpleTCPClient* client, const QString& reason)
{
    if (!Inner.HasClient(client))
        return;
    // Logged before the drop: the address comes from the client, and the reason may be the Broken
    // text inside the connection that is about to go.
    Log(Owner.OnLog, QStringLiteral("Connection from %1 closed: %2").arg(client->PeerAddress(), reason));
    Inner.DropClient(client);
}

void TTOOCSServer::TImpl::Read(TSimpleTCPClient* client, const QByteArray& bytes)
{
    const auto it = Connections.find(client);
    if (it == Connections.end())
        return;
    TConnection& connection = *it->second;
    std::vector<QByteArray> messages;
    // Messages completed before a malformed part are still returned and queued, so they are
    // performed before the connection closes.
    const bool wellFormed = connection.Parser.Feed(Codec.Coder, bytes, messages);
    for (QByteArray& message : messages) {
        connection.InboxBytes += message.size();
        connection.Inbox.push_back(std::move(message));
    }
    if (!wellFormed)
        connection.Broken = connection.Parser.ErrorText();
    if ((connection.Parser.HasPartial() || !connection.Inbox.empty()) && !WithinPendingBudget())
        return;
    Serve(client);
}

void TTOOCSServer::TImpl::Serve(TSimpleTCPClient* client)
{
    auto it = Connections.find(client);
    if (it == Connections.end())
        return;
    // Brings the backlog up to date first, since HeldBack below depends on it.
    UpdateBacklog();
    for (int served = 0; !it->second->Inbox.empty() && served < Slice; ++served) {
        if (HeldBack(*it->second))
            break;
        TConnection& connection = *it->second;
        // Taken out of the inbox before delivery, because the handler may close this connection
        // and destroy the inbox with it.
        const QByteArray message = std::move(connection.Inbox.front());
        connection.Inbox.pop_front();
        connection.InboxBytes -= message.size();
        ++connection.Performed;
        if (!Deliver(client, message))
            return;
        it = Connections.find(client);
        if (it == Connections.end())
            return;
        // Replies may fill the queues within a slice, so they are measured again after the 16th,
        // 32nd, 48th and 64th message.
        if (served % 16 == 15)
            UpdateBacklog();
    }
    TConnection& connection = *it->second;
    if (connection.Inbox.empty() && connection.Broken) {
        Drop(client, *connection.Broken);
        return;
    }
    // A connection is read again once what it sent has been performed.
    client->SetReadingPaused(!connection.Inbox.empty());
    // A held-back connection posts no pump, which would only spin through the event loop; written
    // bytes or the end of the backlog wake it.
    if (!connection.Inbox.empty() && !HeldBack(connection))
        PostPump();
    WatchIdle(client);
}

void TTOOCSServer::TImpl::PostPump()
{
    // Several requests before the event loop runs merge into one Pump.
    if (PumpPosted)
        return;
    PumpPosted = true;
    QTimer::singleShot(0, &Owner, [this] { Pump(); });
}

void TTOOCSServer::TImpl::Pump()
{
    // Cleared before serving, so that Serve can post the next round for an inbox longer than a
    // slice.
    PumpPosted = false;
    UpdateBacklog();
    // A copy: serving may close connections.
    const std::vector<TSimpleTCPClient*> clients = Inner.Clients();
    for (TSimpleTCPClient* client : clients) {
        const auto it = Connections.find(client);
        if (it != Connections.end() && !it->second->Inbox.empty())
            Serve(client);
    }
}

void TTOOCSServer::TImpl::UpdateBacklog()
{
    // The fullest queue decides. With the default of 524288 bytes, a backlog begins at 524289 and
    // ends at 262144 or less; the gap keeps it from flipping with each small write.
    qint64 most = 0;
    for (const auto& [client, connection] : Connections)
        most = std::max(most, client->BytesQueued());
    const int64_t limit = Owner.Limits().BacklogBytes;
    if (!Backlogged && most > limit) {
        Backlogged = true;
        // Counting restarts for all, so messages performed before the backlog do not count against
        // a peer.
        for (auto& [client, connection] : Connections)
            connection->Performed = 0;
        // The timer repeats until the backlog ends. A timeout of 30000 gives a check each 7500 ms;
        // one of 100 would give 25 and is raised to 50.
        StallCheck->start(std::max(Owner.Limits().IdleTimeout / 4, 50));
    } else if (Backlogged && most <= limit / 2) {
        Backlogged = false;
        StallCheck->stop();
        // Those held back get their turn again.
        for (const auto& [client, connection] : Connections) {
            // One waiting inbox is enough, as a single pump visits all connections.
            if (!connection->Inbox.empty()) {
                PostPump();
                break;
            }
        }
    }
}

void TTOOCSServer::TImpl::DropStalled()
{
    // Collected first, because dropping a client while walking Connections could invalidate the
    // iteration.
    std::vector<TSimpleTCPClient*> stalled;
    for (const auto& [client, connection] : Connections) {
        // Both must hold: a long queue that still drains is left alone, and so is a short one that
        // stands still.
        if (client->BytesQueued() > Owner.Limits().BacklogBytes &&
            client->SendStalledFor() > Owner.Limits().IdleTimeout)
            stalled.push_back(client);
    }
    for (TSimpleTCPClient* client : stalled)
        Drop(client, QStringLiteral("the peer does not read what is sent"));
    // The dropped connections may have been the whole backlog, so the others need not wait for the
    // next check.
    UpdateBacklog();
}

// False when a connection was closed to keep within the budget.
bool TTOOCSServer::TImpl::WithinPendingBudget()
{
    int64_t total = 0;
    TSimpleTCPClient* largest = nullptr;
    // Starts below zero so that even a connection with nothing pending is chosen; largest stays
    // null only when there are no connections.
    qsizetype most = -1;
    for (const auto& [client, connection] : Connections) {
        const qsizetype pending = connection->Parser.PendingBytes() + connection->InboxBytes;
        total += pending;
        if (pending > most) {
            most = pending;
            largest = client;
        }
    }
    if (total <= Owner.Limits().MaxPendingBytes || !largest)
        return true;
    // One connection goes per call. With a limit of 256 MiB and peers holding 200 and 60, the
    // total of 260 closes the one with 200.
    Drop(largest, QStringLiteral("%1 bytes of unfinished messages held, the most of all").arg(most));
    return false;
}

// False when the connection is gone afterwards.
bool TTOOCSServer::TImpl::Deliver(TSimpleTCPClient* client, const QByteArray& message)
{
    QString error;
    std::unique_ptr<TTOOCSEvent> event = Codec.Decode(message, error);
    if (!event) {
        // A message that cannot be decoded costs only itself, as the framing is still intact. It
        // does not set Proven, so the first deadline keeps running.
        Log(Owner.OnLog, QStringLiteral("Message from %1 dropped: %2").arg(client->PeerAddress(), error));
        return true;
    }
    client->Proven = true;
    const QPointer<QObject> alive(&Owner);
    if (Owner.OnReceiveEvent)
        Owner.OnReceiveEvent(client, *event);
    // The order matters: if the handler destroyed the owner, this object and Inner went with it,
    // and alive must be tested before either is touched.
    return alive && Inner.HasClient(client);
}

void TTOOCSServer::TImpl::WatchIdle(TSimpleTCPClient* client)
{
    const auto it = Connections.find(client);
    if (it == Connections.end())
        return;
    // Serve ends here, so each read that leaves a message unfinished restarts the full interval.
    QTimer& idle = *it->second->Idle;
    // Before its first message a peer has one deadline from the accept;
    // afterwards only a message it has begun must keep moving.
    if (!client->Proven)
        return;
    // A connection the server does not read cannot be blamed for a stall.
    if (it->second->Parser.HasPartial() && !client->ReadingPaused())
        idle.start();
    else
        idle.stop();
}

TTOOCSServer::TTOOCSServer(const TEventRegistry& registry, QObject* parent)
    : TTOOCSBase(parent), FImpl(std::make_unique<TImpl>(*this, registry))
{
    FImpl->Hook();
    FImpl->ApplyLimits();
}

TTOOCSServer::~TTOOCSServer()
{
    // Inner is declared before Connections and so destroyed after it; a disconnection reported at
    // that point would erase from a map already gone and call into an owner half destroyed.
    FImpl->Inner.OnClientDisconnected = nullptr;
    FImpl->Inner.OnError = nullptr;
}

uint16_t TTOOCSServer::Port() const
{
    return FImpl->Inner.Port();
}

void TTOOCSServer::SetPort(uint16_t port)
{
    FImpl->Inner.SetPort(port);
}

bool TTOOCSServer::Active() const
{
    return FImpl->Inner.Active();
}

void TTOOCSServer::SetActive(bool active)
{
    if (active != FImpl->Inner.Active()) {
        if (active)
            FImpl->Inner.SetActive(false); // a listener that failed earlier starts afresh
        FImpl->Inner.SetActive(active);
    }
    if (!FImpl->Inner.Active())
        FImpl->Connections.clear();
    // The state reached decides, not the one asked for: a start that fails runs OnStop.
    if (FImpl->Inner.Active()) {
        if (OnStart)
            OnStart();
    } else if (OnStop) {
        OnStop();
    }
}

QString TTOOCSServer::Host() const
{
    return TSimpleTCPServer::LocalHostName() + QStringLiteral(" ( ") + TSimpleTCPServer::LocalIP() +
           QStringLiteral(" )");
}

bool TTOOCSServer::SendEvent(TSimpleTCPClient* client, TTOOCSEvent& event)
{
    if (!Active())
        throw ETOOCSException(SendWithoutConnectionText());
    if (!FImpl->Inner.HasClient(client))
        return false;
    if (OnSendEvent)
        OnSendEvent(client, event);
    // The handler may have closed the connection, so the pointer is checked again before use.
    if (!FImpl->Inner.HasClient(client))
        return false;
    const QByteArray message = FImpl->Codec.Encode(event);
    if (client->SendBuffer(message))
        return true;
    FImpl->Drop(client, QStringLiteral("the peer does not read what is sent"));
    return false;
}

bool TTOOCSServer::SendMessage(TSimpleTCPClient* client, const QByteArray& message)
{
    if (!Active())
        throw ETOOCSException(SendWithoutConnectionText());
    if (!FImpl->Inner.HasClient(client))
        return false;
    if (client->SendBuffer(message))
        return true;
    FImpl->Drop(client, QStringLiteral("the peer does not read what is sent"));
    return false;
}

void TTOOCSServer::SendEventToAll(TTOOCSEvent& event)
{
    if (!Active())
        throw ETOOCSException(SendWithoutConnectionText());
    // A copy, since a handler or a full queue may close connections during the loop. Each client
    // gets its own encoding, as OnSendEvent may change the event for it.
    const std::vector<TSimpleTCPClient*> clients = FImpl->Inner.Clients();
    for (TSimpleTCPClient* client : clients) {
        if (FImpl->Inner.HasClient(client))
            SendEvent(client, event);
    }
}

std::vector<TSimpleTCPClient*> TTOOCSServer::Clients() const
{
    return FImpl->Inner.Clients();
}

void TTOOCSServer::LimitsChanged()
{
    FImpl->ApplyLimits();
}

// ---- client -----------------------------------------------------------------

struct TTOOCSClient::TImpl
{
    TImpl(TTOOCSClient& owner, const TEventRegistry& registry)
        : Owner(owner), Codec(registry, owner), Inner(&owner), Parser(owner.Limits().MaxMessageSize)
    {
        Inner.SetHost(QStringLiteral("localhost"));
    }

    void Hook();
    void Read(const QByteArray& bytes);

    TTOOCSClient& Owner;
    TCodec Codec;
    TSimpleTCPClient Inner;
    TMessageParser Parser;
};

void TTOOCSClient::TImpl::Hook()
{
    Inner.OnError = [this](int socket, int code, const QString& text) {
        if (Owner.OnError)
            Owner.OnError(socket, code, text);
    };
    // Without a new parser, the unfinished tail of the old connection would be joined to the first
    // bytes of this one. New size limits for receiving also take effect here.
    Inner.OnConnected = [this] {
        // Every connection starts a new stream.
        Parser = TMessageParser(Owner.Limits().MaxMessageSize);
        if (Owner.OnConnection)
            Owner.OnConnection();
    };
    Inner.OnDisconnected = [this] {
        if (Owner.OnDisconnected)
            Owner.OnDisconnected();
    };
    Inner.OnConnectionLost = [this] {
        if (Owner.OnConnectionLost)
            Owner.OnConnectionLost();
    };
    Inner.OnRead = [this](const QByteArray& bytes) { Read(bytes); };
}

void TTOOCSClient::TImpl::Read(const QByteArray& bytes)
{
    std::vector<QByteArray> messages;
    const bool wellFormed = Parser.Feed(Codec.Coder, bytes, messages);
    // Copied now, because a handler below may reconnect and replace the parser.
    const QString parserError = Parser.ErrorText();
    const QPointer<QObject> alive(&Owner);
    for (const QByteArray& message : messages) {
        QString error;
        std::unique_ptr<TTOOCSEvent> event = Codec.Decode(message, error);
        if (!event) {
            Log(Owner.OnLog, QStringLiteral("Message from the server dropped: ") + error);
            continue;
        }
        if (Owner.OnReceiveEvent)
            Owner.OnReceiveEvent(*event);
        // As in Deliver, alive comes first; messages left over from a closed connection are
        // discarded.
        if (!alive || !Inner.Connected())
            return;
    }
    if (!wellFormed) {
        Log(Owner.OnLog, QStringLiteral("Connection to the server closed: ") + parserError);
        Inner.CloseAsLost();
    }
}

TTOOCSClient::TTOOCSClient(const TEventRegistry& registry, QObject* parent)
    : TTOOCSBase(parent), FImpl(std::make_unique<TImpl>(*this, registry))
{
    FImpl->Hook();
    LimitsChanged();
}

TTOOCSClient::~TTOOCSClient()
{
    // Closing the socket during destruction must not reach handlers of an owner whose own part is
    // already being torn down.
    FImpl->Inner.OnDisconnected = nullptr;
    FImpl->Inner.OnConnectionLost = nullptr;
    FImpl->Inner.OnError = nullptr;
}

QString TTOOCSClient::Host() const
{
    return FImpl->Inner.Host();
}

void TTOOCSClient::SetHost(const QString& host)
{
    FImpl->Inner.SetHost(host);
}

uint16_t TTOOCSClient::Port() const
{
    return FImpl->Inner.Port();
}

void TTOOCSClient::SetPort(uint16_t port)
{
    FImpl->Inner.SetPort(port);
}

bool TTOOCSClient::Active() const
{
    return FImpl->Inner.Active();
}

void TTOOCSClient::SetActive(bool active)
{
    FImpl->Inner.SetActive(active);
    // Closing also ends the attempts that follow a failed one, which run
    // while the socket is closed.
    if (!active)
        FImpl->Inner.StopRetrying();
}

bool TTOOCSClient::Opened() const
{
    return FImpl->Inner.Opened();
}

bool TTOOCSClient::Retrying() const
{
    return FImpl->Inner.Retrying();
}

bool TTOOCSClient::AutoReconnect() const
{
    return FImpl->Inner.AutoReconnect;
}

void TTOOCSClient::SetAutoReconnect(bool value)
{
    FImpl->Inner.AutoReconnect = value;
}

int TTOOCSClient::AutoReconnectInterval() const
{
    return FImpl->Inner.AutoReconnectInterval();
}

void TTOOCSClient::SetAutoReconnectInterval(int milliseconds)
{
    FImpl->Inner.SetAutoReconnectInterval(milliseconds);
}

bool TTOOCSClient::SendEvent(TTOOCSEvent& event)
{
    if (!Active())
        throw ETOOCSException(SendWithoutConnectionText());
    if (OnSendEvent)
        OnSendEvent(event);
    // Encoded after OnSendEvent, so its changes are sent. A full queue only yields false here,
    // whereas the server drops the peer.
    return FImpl->Inner.SendBuffer(FImpl->Codec.Encode(event));
}

void TTOOCSClient::LimitsChanged()
{
    FImpl->Inner.MaxQueuedBytes = Limits().MaxQueuedBytes;
}
