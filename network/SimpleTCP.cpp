/*
 * Runs TCP connections on the Qt event loop, both outgoing ones and those taken by a raw listening
 * socket. On the server side the listener's notifier accepts descriptors until none are pending
 * and hands each to the server, which makes room if it must, wraps the descriptor in a client
 * object and keeps it in a list. Socket signals then drive the client: arriving bytes go to the
 * server's handlers if it has a server, else to its own. SetActive is the common switch, setting
 * FActive before calling Open or Close. Teardown silences the socket before aborting it, and
 * objects that may still be on the call stack are freed with deleteLater.
 */
#include "network/SimpleTCP.h"

#include "document/Language.h"
#include "platform/Descriptors.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <utility>

namespace {

struct TErrorText
{
    int Code;
    const char* Text;
};

// Each text is read as Latin-1 by SocketErrorText, which takes the first entry with a matching
// code. The order is therefore free, but a code entered twice would show only its first text.
constexpr TErrorText ErrorTexts[] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network sub-system is unusable"},
    {10092, "WinSock DLL cannot support this application"},
    {10093, "WinSock not initialized"},
    {11001, "Host not found"},
    {11002, "Non-authoritative host not found"},
    {11003, "Non-recoverable error"},
    {11004, "No Data"},
};

// The error number of a failed system call.
int ErrnoNumber(int error)
{
    // Only failures of socket, bind, listen and accept4 arrive here. A port already taken gives
    // EADDRINUSE, so 10048, "Address already in use". HandleAcceptError acts on 10024 and 10055,
    // so moving an errno into or out of those two groups also changes when connections are closed
    // to make room.
    switch (error) {
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case EACCES:
    case EPERM:
        return 10013;
    case EMFILE:
    case ENFILE:
        return 10024;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case EAFNOSUPPORT:
        return 10047;
    case ENETDOWN:
        return 10050;
    default:
        return 10022;
    }
}

void NoProxy(QAbstractSocket& socket)
{
    // Collaboration goes straight to the peer: a proxy from the environment
    // would see every edit.
    socket.setProxy(QNetworkProxy::NoProxy);
}

} // namespace

QString SocketErrorText(int errorCode)
{
    for (const TErrorText& entry : ErrorTexts) {
        if (entry.Code == errorCode)
            return QString::fromLatin1(entry.Text);
    }
    return QStringLiteral("Not a WinSock error ?");
}

int SocketErrorNumber(QAbstractSocket::SocketError error)
{
    // Most proxy failures share the number of their direct counterpart. An error without a case
    // becomes -1, which is not in the table, so SocketErrorText answers its fallback text for it.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        return 10061;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
        return 10054;
    case QAbstractSocket::HostNotFoundError:
        // An unknown host name: what the name lookup of the original reports.
        return 10014;
    case QAbstractSocket::ProxyNotFoundError:
        return 11001;
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10024;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return 10060;
    case QAbstractSocket::DatagramTooLargeError:
        return 10040;
    case QAbstractSocket::NetworkError:
        return 10051;
    case QAbstractSocket::AddressInUseError:
        return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10045;
    case QAbstractSocket::UnfinishedSocketOperationError:
        return 10037;
    case QAbstractSocket::ProxyProtocolError:
        return 10042;
    case QAbstractSocket::TemporaryError:
        return 10035;
    case QAbstractSocket::OperationError:
        return 10022;
    default:
        return -1;
    }
}

// ---- TSimpleCustomSocket ------------------------------------------------------

TSimpleCustomSocket::TSimpleCustomSocket(QObject* parent) : QObject(parent) {}

// The change runs while the socket is closed, so Open sees the new value. The previous state is
// taken from FActive rather than Active(), so a client still connecting is closed and started
// again too.
void TSimpleCustomSocket::Reopen(const std::function<void()>& change)
{
    const bool wasActive = FActive;
    if (wasActive)
        SetActive(false);
    change();
    if (wasActive)
        SetActive(true);
}

void TSimpleCustomSocket::SetHost(const QString& host)
{
    if (host == FHost)
        return;
    // FActive is also true during a connection attempt, so the exception comes then as well.
    // Between retries it is false and the host can be changed freely. Nothing has been altered
    // when the exception leaves.
    if (FActive && !AllowChangeHostAndPortOnConnection)
        throw ESimpleTCPError(TranslateText("Cannot change Host while active"));
    Reopen([&] { FHost = host; });
}

void TSimpleCustomSocket::SetPort(uint16_t port)
{
    if (port == FPort)
        return;
    if (FActive && !AllowChangeHostAndPortOnConnection)
        throw ESimpleTCPError(TranslateText("Cannot change Port while active"));
    Reopen([&] { FPort = port; });
}

void TSimpleCustomSocket::SetActive(bool active)
{
    if (active == FActive)
        return;
    // The flag is set before the call because Open may fail and call SetActive(false) itself. With
    // the flag still false, that nested call would return early and skip Close.
    FActive = active;
    if (active)
        Open();
    else
        Close();
}

void TSimpleCustomSocket::SocketError(int socket, int errorCode, bool raiseWithoutHandler)
{
    const QString text = SocketErrorText(errorCode);
    // A handler takes precedence even when the caller asked for an exception, so callers must
    // leave their state consistent before reporting.
    if (OnError)
        OnError(socket, errorCode, text);
    else if (raiseWithoutHandler)
        throw ESimpleTCPError(text);
    else
        qWarning("Socket %d: error %d: %s", socket, errorCode, qPrintable(text));
}

// ---- TSimpleTCPClient -------------------------------------------------------

TSimpleTCPClient::TSimpleTCPClient(QObject* parent) : TSimpleCustomSocket(parent)
{
    FRetry.setInterval(DefaultAutoReconnectInterval);
    FLastWritten.start();
    // The timer repeats until HandleConnect, Close or StopRetrying stops it. A tick during an
    // attempt that is still running does nothing, since SetActive(true) returns when FActive is
    // already set.
    connect(&FRetry, &QTimer::timeout, this, [this] { SetActive(true); });
}

TSimpleTCPClient::TSimpleTCPClient(TSimpleTCPServer* server, qintptr descriptor)
    : TSimpleTCPClient(static_cast<QObject*>(server))
{
    FServer = server;
    // The server's Port() gives the port really listened on, which differs from the configured one
    // when that is 0.
    FPort = server->Port();
    MaxQueuedBytes = server->MaxQueuedBytes;
    auto* socket = new QTcpSocket(this);
    NoProxy(*socket);
    // The descriptor must be in place before AttachSocket, which reads it into FDescriptor.
    socket->setSocketDescriptor(descriptor);
    // A peer's bytes wait in the system's buffers, not in this process,
    // while its reading is paused.
    socket->setReadBufferSize(ReadBufferBytes);
    AttachSocket(socket);
    // PeerAddress needs the attached socket; without one it would just answer the still empty
    // FHost.
    FHost = PeerAddress();
    // The flags are set directly because SetActive(true) would call Open, which drops this socket
    // and starts an outgoing connection.
    FActive = true;
    FConnected = true;
    // Started at the accept, so that QuietFor has a starting point even for a peer that never
    // sends.
    FLastHeard.start();
}

TSimpleTCPClient::~TSimpleTCPClient()
{
    // Tells Close and HandleDisconnect not to call OnDisconnected on an object that is going away.
    FDestroying = true;
    FRetry.stop();
    DetachSocket();
}

void TSimpleTCPClient::AttachSocket(QTcpSocket* socket)
{
    FSocket = socket;
    FDescriptor = static_cast<int>(socket->socketDescriptor());
    connect(socket, &QTcpSocket::connected, this, [this] {
        // An outgoing socket has no descriptor yet when it is attached, so the number is read
        // again once the connection stands.
        FDescriptor = static_cast<int>(FSocket->socketDescriptor());
        HandleConnect();
    });
    connect(socket, &QTcpSocket::readyRead, this, &TSimpleTCPClient::HandleRead);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        FLastWritten.start();
        if (OnBytesWritten)
            OnBytesWritten();
    });
    connect(socket, &QTcpSocket::disconnected, this, &TSimpleTCPClient::HandleDisconnect);
    connect(socket, &QTcpSocket::errorOccurred, this, &TSimpleTCPClient::HandleError);
}

void TSimpleTCPClient::DetachSocket()
{
    if (!FSocket)
        return;
    // FSocket is cleared first, so code reached from here on sees no socket. Cutting the signals
    // to this object before the abort keeps the abort's own disconnected signal from entering
    // HandleDisconnect. Connections to other receivers stay, so an event loop waiting in
    // ReceiveBuffer is still woken. Deletion is deferred because a signal of this very socket may
    // be running.
    QTcpSocket* socket = std::exchange(FSocket, nullptr);
    socket->disconnect(this);
    // A reset rather than a graceful close: nothing queued is worth waiting
    // for once either side gave up, and the descriptor is free at once.
    socket->abort();
    socket->deleteLater();
    FDescriptor = -1;
}

QString TSimpleTCPClient::PeerAddress() const
{
    if (!FSocket)
        return FHost;
    QHostAddress address = FSocket->peerAddress();
    bool isV4 = false;
    // The conversion also succeeds for an IPv4 address mapped into IPv6, so such a peer is shown
    // in the plain dotted form.
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    return address.toString();
}

void TSimpleTCPClient::Open()
{
    FConnected = false;
    DetachSocket();
    auto* socket = new QTcpSocket(this);
    NoProxy(*socket);
    AttachSocket(socket);
    // A dotted address is used as it is; a name is looked up by the socket
    // in the background.
    QHostAddress address;
    if (address.setAddress(FHost))
        socket->connectToHost(address, FPort);
    else
        socket->connectToHost(FHost, FPort);
}

void TSimpleTCPClient::Close()
{
    FRetry.stop();
    FConnected = false;
    DetachSocket();
    // The end of an accepted connection is announced by its server through OnClientDisconnected,
    // not by the client's own handler.
    if (FServer)
        return;
    if (!FDestroying && OnDisconnected)
        OnDisconnected();
}

void TSimpleTCPClient::HandleConnect()
{
    FRetry.stop();
    FConnected = true;
    if (OnConnected)
        OnConnected();
}

void TSimpleTCPClient::SetReadingPaused(bool paused)
{
    if (paused == FReadingPaused)
        return;
    FReadingPaused = paused;
    // What arrived meanwhile was told of once already.
    if (!paused && FSocket && FSocket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &TSimpleTCPClient::HandleRead, Qt::QueuedConnection);
}

void TSimpleTCPClient::HandleRead()
{
    // During a waiting ReceiveBuffer the bytes belong to that call; reading them here would take
    // them out of the middle of its data.
    if (!FSocket || FReceiving || FReadingPaused)
        return;
    // An owner that handles data availability reads the socket itself.
    const auto available = static_cast<int>(std::min<qint64>(FSocket->bytesAvailable(), INT32_MAX));
    if (FServer && FServer->OnClientDataAvailable) {
        if (available > 0)
            FServer->OnClientDataAvailable(this, available);
        return;
    }
    if (!FServer && OnDataAvailable) {
        if (available > 0)
            OnDataAvailable(available);
        return;
    }
    // Without a data-availability handler the bytes leave the socket here whether or not a read
    // handler is set, so with neither they are discarded.
    const QByteArray bytes = FSocket->readAll();
    if (bytes.isEmpty())
        return;
    FLastHeard.start();
    if (FServer) {
        if (FServer->OnClientRead)
            FServer->OnClientRead(this, bytes);
    } else if (OnRead) {
        OnRead(bytes);
    }
}

void TSimpleTCPClient::HandleDisconnect()
{
    if (FServer) {
        FServer->DropClient(this);
        return;
    }
    SetActive(false);
    if (FDestroying)
        return;
    if (OnDisconnected)
        OnDisconnected();
    DoConnectionLost();
}

void TSimpleTCPClient::HandleError(QAbstractSocket::SocketError error)
{
    // A peer that closed or reset is a disconnection, reported by the
    // disconnected signal that follows.
    if (error == QAbstractSocket::RemoteHostClosedError && FConnected)
        return;
    // Copied now because detaching the socket resets FDescriptor to -1, and the report below still
    // has to name the failed socket.
    const int socket = FDescriptor;
    const int code = SocketErrorNumber(error);
    if (FServer) {
        // The connection is dropped before the error is reported, so the server's OnError handler
        // no longer finds it in Clients.
        TSimpleTCPServer* server = FServer;
        server->DropClient(this);
        server->SocketError(socket, code);
        return;
    }
    // Close clears FConnected, so it is saved to tell a broken connection from a failed attempt.
    const bool wasConnected = FConnected;
    SetActive(false);
    // A lost connection goes through DoConnectionLost, which reopens only with AutoReconnect. A
    // failed attempt starts the retry timer whatever AutoReconnect says. This has to follow
    // SetActive(false), because Close stops the timer.
    if (wasConnected)
        DoConnectionLost();
    else
        FRetry.start();
    // With an unknown host name there was no socket to speak of, so -1 is reported. By now
    // DoConnectionLost may have opened a new socket, hence the saved number for the others.
    SocketError(error == QAbstractSocket::HostNotFoundError ? -1 : socket, code);
}

void TSimpleTCPClient::CloseAsLost()
{
    if (FConnected)
        HandleDisconnect();
}

void TSimpleTCPClient::DoConnectionLost()
{
    if (OnConnectionLost)
        OnConnectionLost();
    // The handler runs first, so it can still switch AutoReconnect off or reopen the client
    // itself, which turns this call into a no-op. The first attempt starts without delay; only if
    // it fails does the retry interval apply.
    if (AutoReconnect)
        SetActive(true);
}

bool TSimpleTCPClient::SendBuffer(QByteArrayView bytes)
{
    if (!FSocket || !FConnected)
        return false;
    // An empty message counts as sent, but only while connected.
    if (bytes.isEmpty())
        return true;
    const qint64 queued = FSocket->bytesToWrite();
    // With the default cap of 16777216 and 16777000 bytes queued, 216 more are taken and 217 are
    // refused. On an empty queue a message of 20 MiB is accepted, after which even a single byte
    // is refused until the queue has drained below the cap.
    if (queued > 0 && queued + bytes.size() > MaxQueuedBytes)
        return false;
    // Time spent with nothing to send must not count as a stall, so the clock restarts when the
    // queue stops being empty.
    if (queued == 0)
        FLastWritten.start();
    if (FSocket->write(bytes.data(), bytes.size()) != bytes.size())
        return false;
    FEverQueued += bytes.size();
    return true;
}

qint64 TSimpleTCPClient::SendStream(QIODevice& stream)
{
    // A sequential device cannot be rewound to its start or put back to its position, so it is
    // refused.
    if (!stream.isOpen() || stream.isSequential())
        return 0;
    const qint64 position = stream.pos();
    // The whole content is held in memory before it is queued. The position is restored before
    // sending, so it is kept even when SendBuffer refuses. An answer of 0 covers an empty stream
    // as well as a refusal.
    stream.seek(0);
    const QByteArray bytes = stream.readAll();
    stream.seek(position);
    if (bytes.isEmpty())
        return 0;
    return SendBuffer(bytes) ? bytes.size() : 0;
}

int TSimpleTCPClient::ReceiveBuffer(char* buffer, int length, bool wait)
{
    if (!FSocket || !buffer || length <= 0)
        return 0;
    // The nested event loop below can run handlers that delete this object, and this guard shows
    // whether it survived.
    const QPointer<TSimpleTCPClient> self(this);
    int received = 0;
    // For a length of 10 with 4 bytes there, the first pass reads 4. Without wait that is the
    // answer; with wait the loop runs and the next pass asks for at most 6, written behind the
    // first 4.
    while (received < length) {
        const qint64 read = FSocket->read(buffer + received, length - received);
        // A failed read answers -1 even when earlier passes have already put bytes into the
        // buffer.
        if (read < 0) {
            SocketError(FDescriptor, SocketErrorNumber(FSocket->error()));
            return -1;
        }
        received += static_cast<int>(read);
        if (!wait || received >= length)
            break;
        // The rest as it arrives, the event loop running meanwhile.
        const QPointer<QTcpSocket> socket(FSocket);
        // A socket that is no longer connected will bring nothing more, so waiting would not end;
        // what was read so far is the answer.
        if (socket->state() != QAbstractSocket::ConnectedState)
            break;
        QEventLoop loop;
        QObject::connect(socket, &QIODevice::readyRead, &loop, &QEventLoop::quit);
        // Called from the socket's own data notice (the usual way in), the
        // socket goes on buffering what arrives but tells no one again until
        // that notice returns: what has arrived is looked at as well.
        QTimer arrived;
        QObject::connect(&arrived, &QTimer::timeout, &loop, [&loop, socket] {
            if (!socket || socket->bytesAvailable() > 0)
                loop.quit();
        });
        arrived.start(5);
        QObject::connect(socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QObject::destroyed, &loop, &QEventLoop::quit);
        QObject::connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        FReceiving = true;
        loop.exec();
        // If the object is gone, only locals may be used, so this check must come before
        // FReceiving is cleared.
        if (!self)
            return received;
        FReceiving = false;
        // A handler may have closed or reopened the client meanwhile. Going on with a different
        // socket would join the bytes of two connections in one buffer.
        if (!socket || FSocket != socket)
            break;
    }
    return received;
}

int TSimpleTCPClient::ReceiveStream(QIODevice& stream, int length, bool wait)
{
    if (length < 1)
        return 0;
    QByteArray buffer(length, Qt::Uninitialized);
    const int received = ReceiveBuffer(buffer.data(), length, wait);
    // Only the bytes received are written, as the rest of the buffer is uninitialized. The wait
    // may have ended with this object deleted, so no member is used after ReceiveBuffer returns.
    if (received > 0)
        stream.write(buffer.constData(), received);
    return received;
}

qint64 TSimpleTCPClient::BytesQueued() const
{
    return FSocket ? FSocket->bytesToWrite() : 0;
}

// ---- TSimpleTCPServer -------------------------------------------------------

// The listening socket. Not a QTcpServer: when accept runs out of
// descriptors QTcpServer retries at once, for ever, in a busy loop and
// without telling anyone, so no room is ever made. This one reports it,
// pauses and lets the server close a connection that has not proved itself.
class TSimpleTCPServer::TListener : public QObject
{
public:
    explicit TListener(TSimpleTCPServer* owner) : QObject(owner), FOwner(owner)
    {
        FResume.setSingleShot(true);
        FResume.setInterval(AcceptPause);
        connect(&FResume, &QTimer::timeout, this, [this] {
            if (FNotifier)
                FNotifier->setEnabled(true);
        });
    }
    ~TListener() override { Close(); }
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;

    // Listens on every local IPv4 address; the error number when it cannot.
    int Listen(uint16_t port)
    {
        // The non-blocking flag is what lets AcceptPending end: once no connection is left,
        // accept4 reports EAGAIN instead of blocking the event loop.
        FHandle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (FHandle < 0)
            return ErrnoNumber(errno);
        // A server restarted at once takes its port back.
        const int one = 1;
        ::setsockopt(FHandle, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(FHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FHandle, Backlog) != 0) {
            // Saved at once, since closing the descriptor may overwrite errno.
            const int error = errno;
            Close();
            return ErrnoNumber(error);
        }
        FNotifier = new QSocketNotifier(FHandle, QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, [this] { AcceptPending(); });
        return 0;
    }

    void Close()
    {
        // The notifier goes before the descriptor is closed, because the system may hand the same
        // number to another file that it would then be watching. Repeated calls do no harm, since
        // the pointer and handle are reset.
        delete FNotifier;
        FNotifier = nullptr;
        FResume.stop();
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = -1;
    }

    bool IsListening() const { return FHandle >= 0; }
    int Handle() const { return FHandle; }

    uint16_t Port() const
    {
        // Asks the system for the bound address, which is how the port chosen for a request of 0
        // becomes known.
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (FHandle < 0 || ::getsockname(FHandle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return 0;
        return ntohs(address.sin_port);
    }

private:
    // Connections completed by the kernel while a burst is taken.
    static constexpr int Backlog = 128;

    void AcceptPending()
    {
        const QPointer<TListener> alive(this);
        // Both conditions are tested again after each connection, because a handler reached
        // through HandleConnect may close the server or delete this listener.
        while (alive && FHandle >= 0) {
            const int descriptor = ::accept4(FHandle, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (descriptor >= 0) {
                FOwner->HandleConnect(descriptor);
                continue;
            }
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            // A connection reset before it was taken, or a signal: go on.
            if (error == ECONNABORTED || error == EINTR || error == EPROTO)
                continue;
            // Out of descriptors or memory, or worse: pause instead of
            // spinning on a socket that stays readable.
            FNotifier->setEnabled(false);
            FResume.start();
            FOwner->HandleAcceptError(ErrnoNumber(error));
            return;
        }
    }

    TSimpleTCPServer* FOwner;
    int FHandle = -1;
    QSocketNotifier* FNotifier = nullptr;
    QTimer FResume;
};

TSimpleTCPServer::TSimpleTCPServer(QObject* parent) : TSimpleCustomSocket(parent) {}

TSimpleTCPServer::~TSimpleTCPServer()
{
    FDestroying = true;
    // Done here, while the object is still a server, so the virtual Close reaches this class.
    // FDestroying is already set, so a DropClient arriving meanwhile notifies nobody.
    SetActive(false);
}

qint64 TSimpleTCPServer::SendStream(TSimpleTCPClient* client, QIODevice& stream)
{
    return HasClient(client) ? client->SendStream(stream) : 0;
}

int TSimpleTCPServer::ReceiveBuffer(TSimpleTCPClient* client, char* buffer, int length, bool wait)
{
    return HasClient(client) ? client->ReceiveBuffer(buffer, length, wait) : 0;
}

int TSimpleTCPServer::ReceiveStream(TSimpleTCPClient* client, QIODevice& stream, int length, bool wait)
{
    return HasClient(client) ? client->ReceiveStream(stream, length, wait) : 0;
}

uint16_t TSimpleTCPServer::Port() const
{
    if (FListener && FListener->IsListening())
        return FListener->Port();
    return FPort;
}

bool TSimpleTCPServer::Active() const
{
    // FActive is already true while Open is still trying to listen, so the listener is asked as
    // well.
    return FActive && FListener && FListener->IsListening();
}

void TSimpleTCPServer::Open()
{
    FListener = new TListener(this);
    const int code = FListener->Listen(FPort);
    if (code != 0) {
        // The failed listener is discarded and FActive reset before the report, because
        // SocketError throws when there is no handler. After an error such as 10048 the server is
        // inactive and can be opened again.
        SetActive(false);
        SocketError(-1, code, true);
    }
}

void TSimpleTCPServer::Close()
{
    // Clients are removed without OnClientDisconnected: a deliberate close of the server is not
    // announced for each connection.
    while (!FClients.empty())
        Remove(FClients.back(), false);
    if (FListener) {
        FListener->Close();
        // Close may run inside the listener's own accept loop; a child, it
        // goes with the server at the latest.
        std::exchange(FListener, nullptr)->deleteLater();
    }
}

void TSimpleTCPServer::HandleConnect(qintptr descriptor)
{
    const bool reserve = DescriptorInReserve(static_cast<int>(descriptor));
    const bool full = static_cast<int>(FClients.size()) >= MaxClients;
    // The drops are tried only when room is needed, and the second only when the first found
    // nobody, so at most one connection is closed per newcomer. With 256 clients and a cap of 256,
    // one leaves and the newcomer brings the count back to 256.
    if ((reserve || full) && !DropUnproven() && !DropQuietest()) {
        // Every connection is a real peer: the newcomer waits for another day.
        ::close(static_cast<int>(descriptor));
        return;
    }
    auto* client = new TSimpleTCPClient(this, descriptor);
    bool accept = true;
    // The client is not in the list yet, so during OnAccept HasClient is false and the server's
    // own send and receive calls answer 0 for it. A rejected client is deleted directly and
    // OnClientDisconnected does not fire.
    if (OnAccept)
        OnAccept(client, accept);
    if (!accept) {
        delete client;
        return;
    }
    FClients.push_back(client);
    if (OnClientConnected)
        OnClientConnected(client);
}

void TSimpleTCPServer::HandleAcceptError(int errorCode)
{
    // Out of descriptors or buffers: a connection that has not proved itself
    // makes room for the next try.
    if ((errorCode == 10024 || errorCode == 10055) && !DropUnproven())
        DropQuietest();
    // The drop above may have run a handler that closed the server, so the listener is checked
    // again before its handle is used.
    SocketError(FListener ? FListener->Handle() : -1, errorCode);
}

bool TSimpleTCPServer::DropUnproven()
{
    // New clients are appended at the end, so the first match is the one that has waited longest.
    const auto it = std::find_if(FClients.begin(), FClients.end(), [](const TSimpleTCPClient* c) { return !c->Proven; });
    if (it == FClients.end())
        return false;
    DropClient(*it);
    return true;
}

bool TSimpleTCPServer::DropQuietest()
{
    const auto it = std::max_element(FClients.begin(), FClients.end(), [](const TSimpleTCPClient* a,
                                                                          const TSimpleTCPClient* b) {
        return a->QuietFor() < b->QuietFor();
    });
    // With the default of 30000, a client quiet for 29999 ms stays and one at 30000 ms is closed.
    // Both callers try DropUnproven first, so only proven clients are left to choose from here. An
    // empty list gives end and answers false.
    if (it == FClients.end() || (*it)->QuietFor() < EvictQuietAfter)
        return false;
    DropClient(*it);
    return true;
}

bool TSimpleTCPServer::HasClient(const TSimpleTCPClient* client) const
{
    // Only pointer values are compared and the client is not dereferenced, so a pointer to a
    // client already freed can be asked about.
    return std::find(FClients.begin(), FClients.end(), client) != FClients.end();
}

void TSimpleTCPServer::DropClient(TSimpleTCPClient* client)
{
    // A client dropped twice is ignored the second time, because Remove has taken it off the list.
    if (HasClient(client))
        Remove(client, !FDestroying);
}

void TSimpleTCPServer::Remove(TSimpleTCPClient* client, bool notify)
{
    // The client must be in the list, as erasing the end iterator is undefined. It leaves the list
    // and loses its socket and flags before the handler runs, so the handler sees a closed
    // connection and a nested DropClient does nothing.
    FClients.erase(std::find(FClients.begin(), FClients.end(), client));
    client->DetachSocket();
    client->FConnected = false;
    client->FActive = false;
    if (notify && OnClientDisconnected)
        OnClientDisconnected(client);
    // Handlers up the stack may still hold the pointer.
    client->deleteLater();
}

QString TSimpleTCPServer::LocalHostName()
{
    return QHostInfo::localHostName();
}

QString TSimpleTCPServer::LocalIP()
{
    // The first loopback address is only a fallback for a machine with no other IPv4 address. The
    // answer is empty when there is no IPv4 address at all.
    QString loopback;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (!address.isLoopback())
            return address.toString();
        if (loopback.isEmpty())
            loopback = address.toString();
    }
    return loopback;
}
