#pragma once
// Sends and receives whole events over TCP: a server that serves any number
// of connections and a client that holds one. Everything runs on the thread
// that owns the objects, driven by its event loop; nothing blocks.
//
// The functions below are what the window's collaboration code uses. Handlers
// are plain callbacks, assigned by the owner; an unassigned handler is skipped.
#include "network/TOOCSEvent.h"
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSimpleTCPClient; // one connection; on a server, one per accepted peer

// Misuse of a transport: sending without a connection, changing the mode
// while connected, a custom mode without its handlers.
ORV_DECLARE_EXCEPTION(ETOOCSException, Exception);

// How an event becomes bytes: the binary component stream, its text form
// (network/ComponentText.h), or the owner's own conversion (OnCreateStream
// and OnCreateEvent). Either way the bytes travel as framed, compressed
// messages; both ends must use the same mode.
enum class TTOOCSTransfertMode : uint8_t
{
    tmBinary = 0,
    tmText = 1,
    tmCustom = 2,
};

// The limits that keep a hostile or stalled peer from taking the process
// down. The defaults suit a few users on a local network.
struct TTOOCSLimits
{
    // The longest message (serialised event) sent or received.
    uint32_t MaxMessageSize = 64u << 20;
    // The longest message a server takes from one of its connections, when
    // its peers send only small messages; a longer one closes the connection
    // as soon as its length is read.
    uint32_t MaxReceivedMessageSize = 64u << 20;
    // Bytes of unfinished messages a server holds over all its connections;
    // beyond them, the connection holding the most is closed.
    int64_t MaxPendingBytes = 256 << 20;
    // Bytes that may wait to be sent on one connection; a peer that lets
    // more pile up is dropped.
    int64_t MaxQueuedBytes = 16 << 20;
    // Bytes waiting to be sent on any connection beyond which the server
    // holds back the peers that sent the most since: edits are read as fast
    // as the clients take what they cause, and a flood from one peer
    // neither fills the others' queues nor delays their answers.
    int64_t BacklogBytes = 512 << 10;
    // Messages a peer may have performed since such a backlog began before
    // its reading waits for the backlog to clear.
    int FairShare = 256;
    // Connections a server serves at once.
    int MaxConnections = 256;
    // A connection must finish its first message within this time after it
    // is accepted, and a message once begun must not stall for longer. A
    // full server makes room for a newcomer by closing a connection that has
    // sent nothing for this long, and a backlog does not wait longer for a
    // peer that takes nothing of what is sent to it.
    int IdleTimeout = 30000;
};

// The peer's address of a connection in dotted form, for the "Clients" menu.
QString ConnectionPeerAddress(const TSimpleTCPClient* connection);

// What a server and a client share: how events become bytes, the limits,
// and the log of what was dropped.
class TTOOCSBase : public QObject
{
public:
    TTOOCSTransfertMode Mode() const { return FMode; }
    // Raises ETOOCSException "Can' change transfert mode while connected"
    // while the socket is open.
    void SetMode(TTOOCSTransfertMode mode);
    // tmCustom: the bytes of an event, and the event of received bytes
    // (nullptr drops the message).
    std::function<QByteArray(TTOOCSEvent& event)> OnCreateStream;
    std::function<std::unique_ptr<TTOOCSEvent>(const QByteArray& bytes)> OnCreateEvent;

    // A server applies them to connections accepted afterwards; a client
    // uses the message size and the queue.
    const TTOOCSLimits& Limits() const { return FLimits; }
    void SetLimits(const TTOOCSLimits& limits);
    // A message dropped (unknown class, refused property), a peer dropped
    // (malformed stream, full queue, idle) or an accept that failed; logged
    // as a warning when unassigned.
    std::function<void(const QString& line)> OnLog;

protected:
    explicit TTOOCSBase(QObject* parent) : QObject(parent) {}
    virtual bool SocketOpen() const = 0;
    virtual void LimitsChanged() = 0;

private:
    TTOOCSTransfertMode FMode = TTOOCSTransfertMode::tmBinary;
    TTOOCSLimits FLimits;
};

class TTOOCSServer : public TTOOCSBase
{
public:
    TTOOCSServer(const TEventRegistry& registry, QObject* parent);
    ~TTOOCSServer() override;

    uint16_t Port() const;
    void SetPort(uint16_t port);
    bool Active() const;
    // True listens on every local address, false closes every connection.
    void SetActive(bool active);
    // The local host name, " ( ", the first IPv4 address and " )".
    QString Host() const;

    // False when the connection is gone or its send queue is full (the peer
    // is then dropped). Raises ETOOCSException "Can't send message without a
    // connection to client" when the server is not active.
    bool SendEvent(TSimpleTCPClient* client, TTOOCSEvent& event);
    // Every connection in connection order; OnSendEvent runs once per connection.
    void SendEventToAll(TTOOCSEvent& event);
    // A message already framed and compressed (the owner numbered the event
    // it holds); false as SendEvent. Raises ETOOCSException as SendEvent.
    bool SendMessage(TSimpleTCPClient* client, const QByteArray& message);
    // The connections in connection order.
    std::vector<TSimpleTCPClient*> Clients() const;

    std::function<void()> OnStart;
    std::function<void()> OnStop;
    std::function<void(TSimpleTCPClient* client, bool& accept)> OnAccept;
    std::function<void(TSimpleTCPClient* client)> OnClientConnection;
    std::function<void(TSimpleTCPClient* client)> OnClientDisconnection;
    // The event is freed when the handler returns.
    std::function<void(TSimpleTCPClient* client, TTOOCSEvent& event)> OnReceiveEvent;
    // Runs before the event is written for that connection: the owner may
    // still change it (the sequence number is stamped here).
    std::function<void(TSimpleTCPClient* client, TTOOCSEvent& event)> OnSendEvent;
    std::function<void(int socket, int errorCode, const QString& errorMessage)> OnError;

protected:
    bool SocketOpen() const override { return Active(); }
    void LimitsChanged() override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

class TTOOCSClient : public TTOOCSBase
{
public:
    TTOOCSClient(const TEventRegistry& registry, QObject* parent);
    ~TTOOCSClient() override;

    QString Host() const;
    void SetHost(const QString& host);
    uint16_t Port() const;
    void SetPort(uint16_t port);
    // True while a connection stands (reading); writing true starts to
    // connect in the background, false closes and stops further attempts.
    bool Active() const;
    void SetActive(bool active);
    // Whether a connection attempt or a connection exists (the socket is open).
    bool Opened() const;
    // Whether a failed attempt is to be retried (the retry timer runs).
    bool Retrying() const;
    bool AutoReconnect() const;
    void SetAutoReconnect(bool value);
    int AutoReconnectInterval() const;
    void SetAutoReconnectInterval(int milliseconds);

    // Raises ETOOCSException "Can't send message without a connection to
    // client" when not connected; false when the send queue is full.
    bool SendEvent(TTOOCSEvent& event);

    std::function<void()> OnConnection;
    std::function<void()> OnDisconnected;
    std::function<void()> OnConnectionLost;
    std::function<void(TTOOCSEvent& event)> OnReceiveEvent;
    std::function<void(TTOOCSEvent& event)> OnSendEvent;
    std::function<void(int socket, int errorCode, const QString& errorMessage)> OnError;

protected:
    bool SocketOpen() const override { return Opened(); }
    void LimitsChanged() override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
