// The socket layer under the transport: error numbers and texts, errors
// without a handler, names and dotted addresses.
#include "network/SimpleTCP.h"
#include "NetworkTestSupport.h"
#include "common/HangCeiling.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTest>
#include <QTimer>

using namespace nettest;

namespace {

// Every row is checked in two steps: the Qt error must give the number, and the number alone must
// give the text. ConnectionRefusedError must give 10061, for example, and 10061 must give
// "Connection refused".
TEST(SimpleTCP, QtErrorsMapToTheClassicNumbersAndTexts)
{
    const struct
    {
        QAbstractSocket::SocketError Error;
        int Code;
        const char* Text;
    } cases[] = {
        {QAbstractSocket::ConnectionRefusedError, 10061, "Connection refused"},
        {QAbstractSocket::HostNotFoundError, 10014, "Bad address"},
        {QAbstractSocket::RemoteHostClosedError, 10054, "Connection reset by peer"},
        {QAbstractSocket::SocketTimeoutError, 10060, "Connection timed out"},
        {QAbstractSocket::AddressInUseError, 10048, "Address already in use"},
        {QAbstractSocket::SocketAccessError, 10013, "Permission denied"},
        {QAbstractSocket::SocketResourceError, 10024, "Too many open files"},
        {QAbstractSocket::NetworkError, 10051, "Network is unreachable"},
        {QAbstractSocket::UnknownSocketError, -1, "Not a WinSock error ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(SocketErrorNumber(c.Error), c.Code);
        EXPECT_EQ(SocketErrorText(c.Code), QString::fromLatin1(c.Text));
    }
    // No row above yields these numbers, so only the text lookup is tested. 10000 has no text of
    // its own and falls back to the same words as -1.
    EXPECT_EQ(SocketErrorText(10047), QStringLiteral("Address family not supported by protocol family"));
    EXPECT_EQ(SocketErrorText(11004), QStringLiteral("No Data"));
    EXPECT_EQ(SocketErrorText(10000), QStringLiteral("Not a WinSock error ?"));
}

TEST(SimpleTCP, WithoutAHandlerAServerThatCannotListenRaisesTheText)
{
    TSimpleTCPServer first(nullptr);
    first.SetActive(true);
    ASSERT_TRUE(first.Active());
    TSimpleTCPServer second(nullptr);
    // Port() is read once the first server is active, so the second one is given a port that is
    // certainly in use.
    second.SetPort(first.Port());
    try {
        second.SetActive(true);
        ADD_FAILURE() << "no exception";
    } catch (const ESimpleTCPError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Address already in use"));
    }
    // The raised error must leave the server inactive, because the same object is activated again
    // below.
    EXPECT_FALSE(second.Active());
    // With a handler the same error is reported, not raised.
    int reported = 0;
    second.OnError = [&](int, int code, const QString& text) {
        reported = code;
        EXPECT_EQ(text, QStringLiteral("Address already in use"));
    };
    // The check follows with no wait between, so the handler has to run inside SetActive, before
    // it returns.
    second.SetActive(true);
    EXPECT_EQ(reported, 10048);
    EXPECT_FALSE(second.Active());
}

TEST(SimpleTCP, AHostNameOrADottedAddressConnects)
{
    TServerSide server;
    server.Echo = true;
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        TClientSide client(server.Server.Port());
        // The host has to be set before the client connects, since an active client refuses a new
        // one.
        client.Client.SetHost(QString::fromLatin1(host));
        ASSERT_TRUE(WaitConnected(client));
        EXPECT_TRUE(RoundTrip(client, 3));
    }
}

TEST(SimpleTCP, AnAcceptedConnectionKnowsItsPeerAndPort)
{
    TSimpleTCPServer server(nullptr);
    std::vector<TSimpleTCPClient*> connected;
    server.OnClientConnected = [&](TSimpleTCPClient* client) { connected.push_back(client); };
    server.SetActive(true);
    TRawPeer peer(server.Port());
    // The connection is accepted through this thread's event loop, which qWaitFor keeps running;
    // until then connected is empty and must not be indexed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.size() == 1; }, orvtest::HangCeiling));
    EXPECT_EQ(connected[0]->Host(), QStringLiteral("127.0.0.1"));
    // Host gives the peer's address, but Port gives the port the server listens on, not the peer's
    // own.
    EXPECT_EQ(connected[0]->Port(), server.Port());
    EXPECT_TRUE(connected[0]->Active());
    EXPECT_GE(connected[0]->Socket(), 0);
    EXPECT_FALSE(TSimpleTCPServer::LocalHostName().isEmpty());
}

// An owner that handles arriving data reads the socket itself: with Wait a
// read gathers what comes later; a stream is sent whole from its start and
// read into a stream on the other side.
TEST(SimpleTCP, AnOwnerThatHandlesArrivingDataReadsItselfAndStreamsGoWhole)
{
    TSimpleTCPServer server(nullptr);
    std::vector<TSimpleTCPClient*> connected;
    server.OnClientConnected = [&](TSimpleTCPClient* client) { connected.push_back(client); };
    bool readCalled = false;
    server.OnClientRead = [&](TSimpleTCPClient*, const QByteArray&) { readCalled = true; };
    int announced = 0;
    QByteArray gathered;
    server.OnClientDataAvailable = [&](TSimpleTCPClient* client, int dataSize) {
        announced = dataSize;
        char buffer[8];
        // The read asks for all 8 bytes although at most 4 are there yet, so it must stay in this
        // call until the rest comes. A negative result is raised to 0 below, because QByteArray
        // takes a negative length to mean zero-terminated text, which buffer is not.
        const int received = server.ReceiveBuffer(client, buffer, 8, true);
        gathered = QByteArray(buffer, std::max(received, 0));
    };
    server.SetActive(true);
    TRawPeer peer(server.Port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.size() == 1; }));
    ASSERT_TRUE(peer.Send("ABCD"));
    // The second half is sent by a timer of this same thread, so the waiting read must let events
    // run or the timer could not fire.
    QTimer::singleShot(100, [&] { peer.Send("EFGH"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gathered.size() == 8; }));
    EXPECT_EQ(gathered, QByteArray("ABCDEFGH"));
    // TCP may split "ABCD", so 1 to 4 bytes can be announced. More than 4 would mean that "EFGH"
    // was there before the read began, and the waiting would go untested.
    EXPECT_GE(announced, 1);
    EXPECT_LE(announced, 4);
    EXPECT_FALSE(readCalled);

    TSimpleTCPClient client(nullptr);
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(server.Port());
    QBuffer arrived;
    arrived.open(QIODevice::WriteOnly);
    bool clientReadCalled = false;
    client.OnRead = [&](const QByteArray&) { clientReadCalled = true; };
    // The bytes may come in several pieces; each call takes just the announced amount without
    // waiting, and arrived grows to 17.
    client.OnDataAvailable = [&](int dataSize) { client.ReceiveStream(arrived, dataSize, false); };
    client.SetActive(true);
    // The raw peer connected first, so this client's connection is connected[1].
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.size() == 2 && client.Connected(); }));
    QBuffer out;
    out.setData("a stream of bytes");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The position is moved off the start to show that SendStream still sends all 17 bytes, not
    // the 12 that remain, and leaves the position at 5.
    out.seek(5);
    EXPECT_EQ(server.SendStream(connected[1], out), 17);
    EXPECT_EQ(out.pos(), 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.data().size() == 17; }));
    EXPECT_EQ(arrived.data(), QByteArray("a stream of bytes"));
    EXPECT_FALSE(clientReadCalled);
    // A connection of no server of its own is refused.
    EXPECT_EQ(server.SendStream(&client, out), 0);
}

} // namespace
