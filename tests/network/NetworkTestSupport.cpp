/*
 * Runs a server, clients and raw sockets on one thread, so either side moves forward only while
 * events are processed. The server and client wrappers turn callbacks into lists and counters,
 * which tests poll with a wait that pumps events. The raw peer bypasses the client class and uses
 * nonblocking calls, giving the server its turn between attempts. The remaining helpers build
 * framed messages, produce repeatable random data, and read or change limits of the test process.
 */
#include "NetworkTestSupport.h"
#include "common/HangCeiling.h"

#include "document/LZRW1KH.h"
#include "network/ComponentStream.h"
#include "network/MessageFraming.h"

#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace nettest {

// The limits and callbacks are in place before the server is activated, so the first connection
// already meets them.
TServerSide::TServerSide(const TTOOCSLimits& limits)
{
    Server.SetLimits(limits);
    Server.OnReceiveEvent = [this](TSimpleTCPClient* client, TTOOCSEvent& event) {
        // The cast is unchecked. It holds as long as the registry makes nothing but TTestEvent, or
        // classes derived from it. The list keeps a copy, so it does not depend on the event's
        // lifetime.
        Received.push_back(static_cast<TTestEvent&>(event));
        ReceivedFrom.push_back(client);
        if (Echo)
            Server.SendEvent(client, event);
    };
    Server.OnClientConnection = [this](TSimpleTCPClient* client) { Connected.push_back(client); };
    Server.OnClientDisconnection = [this](TSimpleTCPClient* client) { Disconnected.push_back(client); };
    Server.OnLog = [this](const QString& line) { Log.append(line); };
    // Port 0 lets the system pick a free port, which tests then read back from the server to
    // connect.
    Server.SetPort(0);
    Server.SetActive(true);
}

// Only prepares the client; the connection starts when WaitConnected activates it.
TClientSide::TClientSide(uint16_t port)
{
    Client.OnReceiveEvent = [this](TTOOCSEvent& event) { Received.push_back(static_cast<TTestEvent&>(event)); };
    Client.OnDisconnected = [this] { ++Disconnections; };
    Client.OnConnectionLost = [this] { ++ConnectionsLost; };
    Client.OnError = [this](int, int code, const QString&) { Errors.push_back(code); };
    Client.SetHost(QStringLiteral("127.0.0.1"));
    Client.SetPort(port);
}

// The condition is checked before the deadline, so one that already holds succeeds even with no
// time left.
bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents does not carry out deleteLater when called outside an event loop, so these
        // deletions are sent by hand. Otherwise objects released that way would pile up during a
        // long loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ::usleep(100);
    }
    return true;
}

bool WaitConnected(TClientSide& client)
{
    client.Client.SetActive(true);
    return QTest::qWaitFor([&] { return client.Client.Active(); }, 10000);
}

// Only the last event received is compared, so the count must differ from the one before it. After
// a round trip with 7, a second one with 7 would succeed at once on the old event.
bool RoundTrip(TClientSide& client, int32_t count)
{
    TTestEvent event;
    event.Count = count;
    if (!client.Client.SendEvent(event))
        return false;
    return QTest::qWaitFor(
        [&] { return !client.Received.empty() && client.Received.back().Count == count; }, 20000);
}

TRawPeer::TRawPeer(uint16_t port, int receiveBuffer, bool blocking)
{
    FHandle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The handle stays -1 when no descriptor is left; tests read that from Handle().
    if (FHandle < 0)
        return;
    if (receiveBuffer > 0)
        ::setsockopt(FHandle, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // Sends small writes at once, so that bytes trickled one by one are not gathered into larger
    // segments.
    const int one = 1;
    ::setsockopt(FHandle, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Set before connecting, so that connect returns without waiting for the handshake.
    if (!blocking)
        ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) | O_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(FHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

TRawPeer::~TRawPeer()
{
    Close();
}

void TRawPeer::Close()
{
    if (FHandle >= 0)
        ::close(FHandle);
    // Makes a second call do nothing, as when the destructor follows an explicit Close.
    FHandle = -1;
}

bool TRawPeer::Send(const QByteArray& bytes)
{
    QDeadlineTimer deadline(orvtest::HangCeiling);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_DONTWAIT applies to blocking sockets too: waiting in the kernel would stop the
        // thread that the server needs to empty the buffer. MSG_NOSIGNAL turns a write to a closed
        // connection into an error instead of a SIGPIPE that ends the process.
        const ssize_t n = ::send(FHandle, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // The server runs on this thread: it reads only while events are processed.
        if (deadline.hasExpired())
            return false;
        QTest::qWait(1);
    }
    return true;
}

QByteArray TRawPeer::ReadAvailable()
{
    QByteArray all;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(FHandle, buffer, sizeof buffer, MSG_DONTWAIT);
        // End of stream, an error and an empty buffer all end the reading alike; ClosedByServer
        // tells them apart.
        if (n <= 0)
            return all;
        all.append(buffer, n);
    }
}

// The end of the stream shows only after all data before it, so pending bytes are read and
// discarded first. An empty buffer means still open, while other errors, such as a reset, count as
// closed. No events are processed here, so callers must pump them between calls.
bool TRawPeer::ClosedByServer()
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(FHandle, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
            return true;
        if (n < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    }
}

QString Letters(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QString text(size, Qt::Uninitialized);
    for (QChar& c : text)
        c = QLatin1Char(static_cast<char>('a' + random.bounded(26)));
    return text;
}

QByteArray Frame(const QByteArray& stream)
{
    TLZR coder;
    return EncodeMessage(coder, stream);
}

QByteArray Frame(const TTOOCSEvent& event)
{
    return Frame(WriteComponentStream(event));
}

QByteArray Noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random.bounded(256));
    return bytes;
}

QByteArray Le32(uint32_t value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

int64_t ResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmRSS:  5120 kB" is cut to "5120 kB", and 5120 * 1024 gives 5242880
        // bytes. Without such a line the answer is 0.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Changes the limit for the whole process and leaves it raised. The value is read back, so the
// answer is what the system granted even if raising it failed.
int RaiseDescriptorLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return static_cast<int>(limit.rlim_cur);
}

} // namespace nettest
