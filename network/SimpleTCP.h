#pragma once
// A small TCP layer: a listening server that serves any number of
// connections and a connecting client, both driven by the event loop of the
// thread that owns them; nothing blocks and no thread is started. Bytes are
// handed on as they arrive: the layer above splits them into messages.
//
// Errors carry the classic socket error numbers (10061 "Connection refused"
// and so on) so that the texts a user sees stay those of every other peer.
// They go to OnError; without a handler an error raised by a call (a server
// that cannot listen) throws ESimpleTCPError with the text, and one that
// arrives later from the event loop, where no caller could catch it, is
// logged.
//
// Peers are not trusted: a server caps its connections and keeps a reserve
// of descriptors free; when full it closes the oldest connection that has not
// yet proved itself (see TSimpleTCPClient::Proven) or refuses the newcomer,
// and it keeps listening whatever accept reports. Every connection's writes
// wait in a bounded queue.
#include "platform/Exceptions.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QTcpSocket;
class TSimpleTCPServer;

ORV_DECLARE_EXCEPTION(ESimpleTCPError, Exception);

// The text of a socket error number; "Not a WinSock error ?" for any other.
QString SocketErrorText(int errorCode);
// The error number that stands for a Qt socket error.
int SocketErrorNumber(QAbstractSocket::SocketError error);

using TSimpleTCPErrorEvent = std::function<void(int socket, int errorCode, const QString& errorMessage)>;

class TSimpleCustomSocket : public QObject
{
public:
    explicit TSimpleCustomSocket(QObject* parent);

    QString Host() const { return FHost; }
    // Raises ESimpleTCPError "Cannot change Host while active" while the
    // socket is open, unless AllowChangeHostAndPortOnConnection: then the
    // socket is closed, the host changed and the socket opened again.
    void SetHost(const QString& host);
    virtual uint16_t Port() const { return FPort; }
    // As SetHost, with "Cannot change Port while active".
    void SetPort(uint16_t port);
    virtual bool Active() const { return FActive; }
    // True opens (listens or starts to connect), false closes.
    void SetActive(bool active);

    bool AllowChangeHostAndPortOnConnection = false;
    TSimpleTCPErrorEvent OnError;

    // Reports the error: OnError, else (see above) an exception or a log line.
    void SocketError(int socket, int errorCode, bool raiseWithoutHandler = false);

protected:
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Reopens after a host or port change.
    void Reopen(const std::function<void()>& change);

    QString FHost;
    uint16_t FPort = 0;
    bool FActive = false;
    bool FDestroying = false;
};

class TSimpleTCPClient : public TSimpleCustomSocket
{
public:
    // Bytes a connection may have waiting to be sent; a send that would go
    // beyond fails (unless the queue is empty: one message always fits).
    static constexpr qint64 DefaultMaxQueuedBytes = 16 << 20;
    static constexpr int DefaultAutoReconnectInterval = 20000;

    // A client that connects to Host and Port when made active.
    explicit TSimpleTCPClient(QObject* parent);
    ~TSimpleTCPClient() override;

    // True while a connection stands.
    bool Active() const override { return FConnected; }
    bool Connected() const { return FConnected; }
    // True while connecting or connected.
    bool Opened() const { return FSocket != nullptr; }
    // The socket's descriptor, -1 when there is none.
    int Socket() const { return FDescriptor; }
    // The peer's address in dotted form.
    QString PeerAddress() const;

    bool AutoReconnect = false;
    int AutoReconnectInterval() const { return FRetry.interval(); }
    void SetAutoReconnectInterval(int milliseconds) { FRetry.setInterval(milliseconds); }
    // Whether the retry timer runs (after a failed attempt).
    bool Retrying() const { return FRetry.isActive(); }
    void StopRetrying() { FRetry.stop(); }

    // Queues the bytes for sending. False, with nothing queued, when there
    // is no connection or the queue would exceed MaxQueuedBytes.
    bool SendBuffer(QByteArrayView bytes);
    // Closes a connection whose stream cannot be read any further. A client
    // reports it as lost, as when the peer closes it; an accepted connection
    // leaves its server.
    void CloseAsLost();
    qint64 BytesQueued() const;
    // Bytes queued since the connection was made; those written to the
    // socket are this less BytesQueued().
    qint64 BytesEverQueued() const { return FEverQueued; }
    qint64 MaxQueuedBytes = DefaultMaxQueuedBytes;

    // An accepted connection that has sent a whole message: the server then
    // counts it as a real peer and closes it to make room only once it has
    // been quiet for long (see TSimpleTCPServer::EvictQuietAfter).
    bool Proven = false;
    // Milliseconds since the peer last sent anything (since the accept).
    qint64 QuietFor() const { return FLastHeard.elapsed(); }

    // While paused, what arrives waits in the socket (an accepted
    // connection buffers at most ReadBufferBytes; then the peer's sending
    // stalls); resuming hands on what waits.
    void SetReadingPaused(bool paused);
    bool ReadingPaused() const { return FReadingPaused; }
    // Milliseconds since the connection last got rid of queued bytes, or
    // since its queue was last empty: how long a peer has not taken what is
    // sent to it.
    qint64 SendStalledFor() const { return FLastWritten.elapsed(); }
    // Queued bytes went out (the server's flow control listens).
    std::function<void()> OnBytesWritten;
    // What an accepted connection reads ahead of its owner.
    static constexpr qint64 ReadBufferBytes = 256 << 10;

    // Queues a whole stream, from its start, for sending; its position is
    // kept. Answers the bytes queued: 0 when SendBuffer would refuse them.
    qint64 SendStream(QIODevice& stream);
    // Reads up to `length` bytes that have arrived into `buffer`. With `wait`
    // and fewer bytes there, the event loop runs until the rest has come,
    // the connection ends or the object goes. Answers the bytes read; -1
    // when reading fails (the error is reported).
    int ReceiveBuffer(char* buffer, int length, bool wait);
    // As ReceiveBuffer, appending what came to `stream`; nothing for a
    // length below 1.
    int ReceiveStream(QIODevice& stream, int length, bool wait);

    std::function<void()> OnConnected;
    std::function<void()> OnDisconnected;
    std::function<void()> OnConnectionLost;
    // Bytes have arrived: with this handler the owner reads them itself
    // (ReceiveBuffer, ReceiveStream) and OnRead is not called.
    std::function<void(int dataSize)> OnDataAvailable;
    std::function<void(const QByteArray& bytes)> OnRead;

protected:
    void Open() override;
    void Close() override;

private:
    friend class TSimpleTCPServer;
    // An accepted connection of `server` on `descriptor`.
    TSimpleTCPClient(TSimpleTCPServer* server, qintptr descriptor);

    void AttachSocket(QTcpSocket* socket);
    void DetachSocket();
    void HandleConnect();
    void HandleDisconnect();
    void HandleError(QAbstractSocket::SocketError error);
    void HandleRead();
    void DoConnectionLost();

    QTcpSocket* FSocket = nullptr;
    qint64 FEverQueued = 0;
    QElapsedTimer FLastHeard;
    QElapsedTimer FLastWritten;
    bool FReadingPaused = false;
    int FDescriptor = -1;
    bool FConnected = false;
    // A receive with wait is under way: arriving bytes are its own.
    bool FReceiving = false;
    QTimer FRetry;
    TSimpleTCPServer* FServer = nullptr; // the owner of an accepted connection
};

class TSimpleTCPServer : public TSimpleCustomSocket
{
public:
    static constexpr int DefaultMaxClients = 256;
    // How long accepting pauses after accept failed.
    static constexpr int AcceptPause = 50;

    explicit TSimpleTCPServer(QObject* parent);
    ~TSimpleTCPServer() override;

    // The listening port while listening (the one the system chose for
    // port 0), else the port set.
    uint16_t Port() const override;
    bool Active() const override;

    // The connections in the order they were accepted.
    const std::vector<TSimpleTCPClient*>& Clients() const { return FClients; }
    bool HasClient(const TSimpleTCPClient* client) const;
    // Closes the connection: it leaves Clients, OnClientDisconnected fires
    // and the object is freed once control returns to the event loop.
    void DropClient(TSimpleTCPClient* client);

    // The machine's host name, and its first IPv4 address in dotted form
    // (a non-loopback one when there is one), read without a name lookup.
    static QString LocalHostName();
    static QString LocalIP();

    // Connections served at once.
    int MaxClients = DefaultMaxClients;
    // When every connection has proved itself and none is left to make room,
    // the one quiet for longest gives way to a newcomer, once it has been
    // quiet for this long: connections that spoke once and then keep still
    // cannot shut everyone else out.
    int EvictQuietAfter = 30000;
    // The send queue cap given to each new connection.
    qint64 MaxQueuedBytes = TSimpleTCPClient::DefaultMaxQueuedBytes;

    std::function<void(TSimpleTCPClient* client, bool& accept)> OnAccept;
    std::function<void(TSimpleTCPClient* client)> OnClientConnected;
    std::function<void(TSimpleTCPClient* client)> OnClientDisconnected;
    // Bytes have arrived on a connection: with this handler the owner reads
    // them itself and OnClientRead is not called.
    std::function<void(TSimpleTCPClient* client, int dataSize)> OnClientDataAvailable;
    std::function<void(TSimpleTCPClient* client, const QByteArray& bytes)> OnClientRead;

    // The connection's own SendStream, ReceiveBuffer and ReceiveStream; a
    // connection that is not this server's is refused (0).
    qint64 SendStream(TSimpleTCPClient* client, QIODevice& stream);
    int ReceiveBuffer(TSimpleTCPClient* client, char* buffer, int length, bool wait);
    int ReceiveStream(TSimpleTCPClient* client, QIODevice& stream, int length, bool wait);

protected:
    void Open() override;
    void Close() override;

private:
    class TListener;
    friend class TSimpleTCPClient;

    void HandleConnect(qintptr descriptor);
    void HandleAcceptError(int errorCode);
    // Closes the oldest connection that has not proved itself; false when
    // every connection has.
    bool DropUnproven();
    // Closes the proven connection quiet for longest, when it has been quiet
    // for EvictQuietAfter; false when none has.
    bool DropQuietest();
    void Remove(TSimpleTCPClient* client, bool notify);

    TListener* FListener = nullptr;
    std::vector<TSimpleTCPClient*> FClients;
};
