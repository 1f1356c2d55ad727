// Events through real sockets on 127.0.0.1: the transport's promises about
// order, whole messages, connections and misuse.
#include "NetworkTestSupport.h"
#include "common/HangCeiling.h"
#include "network/ComponentStream.h"
#include "network/SimpleTCP.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace nettest;

namespace {

TEST(Transport, AnEventTravelsToTheServerAndBack)
{
    TServerSide server;
    server.Echo = true;
    ASSERT_TRUE(server.Server.Active());
    ASSERT_NE(server.Server.Port(), 0);
    TClientSide client(server.Server.Port());
    ASSERT_TRUE(WaitConnected(client));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Connected.size() == 1; }, orvtest::HangCeiling));

    TTestEvent event;
    event.Count = 7;
    // Every field is moved off its default, or it would be omitted from the stream and go
    // untested. 2^40 does not fit in 32 bits, the text has letters outside ASCII, and 46000.5 is
    // exact in binary, so it can be compared with ==.
    event.Big = int64_t{1} << 40;
    event.Text = QStringLiteral("S\u00fc\u00df");
    event.When = 46000.5;
    event.Kind = QStringLiteral("tkBeta");
    event.Lines = {QStringLiteral("a"), QStringLiteral("b")};
    ASSERT_TRUE(client.Client.SendEvent(event));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Received.size() == 1; }, orvtest::HangCeiling));
    // Waiting for the echo covers both sides, since the server must have received the event before
    // it could send it back.
    EXPECT_TRUE(server.Received.at(0) == event);
    EXPECT_TRUE(client.Received.at(0) == event);
    EXPECT_EQ(server.ReceivedFrom.at(0), server.Connected.at(0));
    EXPECT_EQ(ConnectionPeerAddress(server.Connected.at(0)), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(server.Server.Clients(), server.Connected);
}

TEST(Transport, TwoMessagesInOneWriteArriveAsTwoInOrder)
{
    TServerSide server;
    TRawPeer peer(server.Server.Port());
    TTestEvent first;
    first.Count = 1;
    TTestEvent second;
    second.Count = 2;
    second.Text = QString(5000, QLatin1Char('t'));
    // Both frames go out in a single write, so one read may hold the end of the first message and
    // the start of the second. The server must keep what follows the first, and the 5000
    // characters make the second much the longer.
    ASSERT_TRUE(peer.Send(Frame(first) + Frame(second)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Received.size() == 2; }, orvtest::HangCeiling));
    EXPECT_EQ(server.Received[0].Count, 1);
    EXPECT_EQ(server.Received[1].Count, 2);
    EXPECT_EQ(server.Received[1].Text, second.Text);
}

TEST(Transport, AMessageSentOneByteAtATimeArrivesAsOneEvent)
{
    TServerSide server;
    TRawPeer peer(server.Server.Port());
    TTestEvent event;
    event.Count = 42;
    event.Lines = {QStringLiteral("one"), QStringLiteral("two")};
    const QByteArray wire = Frame(event);
    for (qsizetype i = 0; i < wire.size(); ++i) {
        ASSERT_TRUE(peer.Send(wire.mid(i, 1)));
        // Let the server read each byte on its own.
        QTest::qWait(1);
        ASSERT_EQ(server.Received.size(), 0u) << i;
        // The loop stops with one byte unsent. For a wire of 10 bytes it sends those at 0 to 8 and
        // breaks at i = 8, as 8 + 2 = 10; the last goes out below and must complete the event.
        if (i + 2 == wire.size())
            break;
    }
    ASSERT_TRUE(peer.Send(wire.right(1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Received.size() == 1; }, orvtest::HangCeiling));
    EXPECT_TRUE(server.Received[0] == event);
    EXPECT_FALSE(peer.ClosedByServer());
}

TEST(Transport, AnObjectOfExactlyOnePieceDecodesEqual)
{
    TServerSide server;
    TClientSide client(server.Server.Port());
    ASSERT_TRUE(WaitConnected(client));
    TTestEvent event;
    event.Text = QStringLiteral("x");
    // The short stream spends one byte on the length of "x" and one on the letter; taking both off
    // and adding 4 for a long length gives everything but the characters. Here the short stream is
    // 26 bytes, so overhead is 28 and the text gets 32740 characters, 32768 bytes in all.
    const qsizetype overhead = WriteComponentStream(event).size() - 1 - 1 + 4; // a long string's length is 4 bytes
    event.Text = QString(32768 - overhead, QLatin1Char('q'));
    // This guards the sum above: if the stream format changed, the test would stop here instead of
    // quietly trying another size.
    ASSERT_EQ(WriteComponentStream(event).size(), 32768);
    ASSERT_TRUE(client.Client.SendEvent(event));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Received.size() == 1; }, orvtest::HangCeiling));
    EXPECT_TRUE(server.Received[0] == event);
}

// Neither end is ever activated. Both must raise the same text, the client too, although the text
// speaks of a connection to a client.
TEST(Transport, SendingWithoutAConnectionRaises)
{
    const TEventRegistry registry = TestRegistry();
    TTOOCSServer server(registry, nullptr);
    TTestEvent event;
    const QString text = QStringLiteral("Can't send message without a connection to client");
    try {
        server.SendEventToAll(event);
        ADD_FAILURE() << "no exception";
    } catch (const ETOOCSException& e) {
        EXPECT_EQ(e.Message(), text);
    }
    TTOOCSClient client(registry, nullptr);
    try {
        client.SendEvent(event);
        ADD_FAILURE() << "no exception";
    } catch (const ETOOCSException& e) {
        EXPECT_EQ(e.Message(), text);
    }
}

TEST(Transport, ModeAndPortStayWhileActive)
{
    TServerSide server;
    const uint16_t port = server.Server.Port();
    try {
        // From 65535 the cast would wrap to 0, but that does not matter, as the call must raise
        // before the value is used.
        server.Server.SetPort(static_cast<uint16_t>(port + 1));
        ADD_FAILURE() << "no exception";
    } catch (const ESimpleTCPError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot change Port while active"));
    }
    try {
        server.Server.SetMode(TTOOCSTransfertMode::tmCustom);
        ADD_FAILURE() << "no exception";
    } catch (const ETOOCSException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can' change transfert mode while connected"));
    }
    // A refused change must leave the old value in place, not merely raise.
    EXPECT_EQ(server.Server.Mode(), TTOOCSTransfertMode::tmBinary);
    // The socket stayed open on its port.
    EXPECT_TRUE(server.Server.Active());
    EXPECT_EQ(server.Server.Port(), port);
    // A new client proves that the listening socket outlived both refusals, and it then serves for
    // the same check on Host.
    TClientSide client(port);
    ASSERT_TRUE(WaitConnected(client));
    try {
        client.Client.SetHost(QStringLiteral("127.0.0.2"));
        ADD_FAILURE() << "no exception";
    } catch (const ESimpleTCPError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot change Host while active"));
    }
    EXPECT_TRUE(client.Client.Active());
}

TEST(Transport, ARefusedConnectionIsClosedAndNeverReported)
{
    TServerSide server;
    int asked = 0;
    // The handler is set before the peer connects, so it decides on the first connection. A
    // refusal must leave no trace in Connected, Disconnected or Clients, so an owner never hears
    // of the end of a connection it was not told about.
    server.Server.OnAccept = [&](TSimpleTCPClient*, bool& accept) {
        ++asked;
        accept = false;
    };
    TRawPeer peer(server.Server.Port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ClosedByServer(); }, orvtest::HangCeiling));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(server.Connected.empty());
    EXPECT_TRUE(server.Disconnected.empty());
    EXPECT_TRUE(server.Server.Clients().empty());
}

TEST(Transport, APeerClosingIsReportedOnce)
{
    TServerSide server;
    TClientSide stays(server.Server.Port());
    ASSERT_TRUE(WaitConnected(stays));
    {
        // The peer lives only in this block, and its destruction closes the connection. The wait
        // inside makes sure the server has reported it first; stays came earlier, so the peer is
        // Connected[1].
        TRawPeer peer(server.Server.Port());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Connected.size() == 2; }, orvtest::HangCeiling));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Disconnected.size() == 1; }, orvtest::HangCeiling));
    // The extra time gives a second report the chance to appear; without it the count of 1 would
    // prove little.
    QTest::qWait(100);
    EXPECT_EQ(server.Disconnected.size(), 1u);
    EXPECT_EQ(server.Disconnected[0], server.Connected[1]);
    EXPECT_EQ(server.Server.Clients(), std::vector<TSimpleTCPClient*>{server.Connected[0]});
}

TEST(Transport, ABroadcastIsStampedOncePerConnection)
{
    TServerSide server;
    TClientSide first(server.Server.Port());
    TClientSide second(server.Server.Port());
    ASSERT_TRUE(WaitConnected(first));
    ASSERT_TRUE(WaitConnected(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Connected.size() == 2; }, orvtest::HangCeiling));
    std::vector<TSimpleTCPClient*> stamped;
    // The handler runs for each connection and may change the event just before it is sent. The
    // event therefore has to be written to bytes anew every time: written once for all, both
    // clients would receive the same Count.
    server.Server.OnSendEvent = [&](TSimpleTCPClient* client, TTOOCSEvent& event) {
        stamped.push_back(client);
        static_cast<TTestEvent&>(event).Count = static_cast<int32_t>(stamped.size());
    };
    TTestEvent event;
    server.Server.SendEventToAll(event);
    // The handler has run for both connections by the time SendEventToAll returns, in the order
    // they were made, so no wait is needed here.
    EXPECT_EQ(stamped, server.Connected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.Received.size() == 1 && second.Received.size() == 1; },
                                orvtest::HangCeiling));
    EXPECT_EQ(first.Received[0].Count, 1);
    EXPECT_EQ(second.Received[0].Count, 2);
}

TEST(Transport, ALostServerIsReportedAndTheClientReconnects)
{
    auto server = std::make_unique<TServerSide>();
    const uint16_t port = server->Server.Port();
    TClientSide client(port);
    EXPECT_EQ(client.Client.AutoReconnectInterval(), 20000);
    client.Client.SetAutoReconnect(true);
    // The default of 20000 is cut to 100 so that several attempts fall within the waits below.
    client.Client.SetAutoReconnectInterval(100);
    ASSERT_TRUE(WaitConnected(client));
    // Destroying the server ends the connection and frees the port, which the later server takes
    // over.
    server.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.ConnectionsLost == 1; }, orvtest::HangCeiling));
    EXPECT_FALSE(client.Client.Active());
    // The attempts that follow are refused until a server listens again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::count(client.Errors.begin(), client.Errors.end(), 10061) >= 2; },
                                orvtest::HangCeiling));
    TServerSide again(TTOOCSLimits{});
    // The new server starts out active on a port of its own. It has to be stopped first, because
    // the port cannot be changed while it is active.
    again.Server.SetActive(false);
    again.Server.SetPort(port);
    again.Server.SetActive(true);
    ASSERT_TRUE(again.Server.Active());
    // Nothing here tells the client to connect, so it can become active only through its own
    // repeated attempts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Client.Active(); }, orvtest::HangCeiling));
    again.Echo = true;
    EXPECT_TRUE(RoundTrip(client, 5));
}

TEST(Transport, AConnectionRefusedReportsItsTextAndRetries)
{
    uint16_t port = 0;
    {
        TServerSide probe; // a port that was free a moment ago
        port = probe.Server.Port();
    }
    TClientSide client(port);
    QString text;
    // This replaces the handler that was there, so it must itself add to client.Errors, which the
    // waits and checks below read.
    client.Client.OnError = [&](int, int code, const QString& message) {
        client.Errors.push_back(code);
        text = message;
    };
    // A failed attempt is retried on the timer, with or without AutoReconnect.
    ASSERT_FALSE(client.Client.AutoReconnect());
    client.Client.SetAutoReconnectInterval(50);
    client.Client.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Errors.size() >= 3; }, orvtest::HangCeiling));
    // The expected list is built to the same length as the real one, so however many attempts were
    // made, each must have reported 10061.
    EXPECT_EQ(client.Errors, std::vector<int>(client.Errors.size(), 10061));
    EXPECT_EQ(text, QStringLiteral("Connection refused"));
    EXPECT_FALSE(client.Client.Active());
    // There was never a connection, so a failed attempt must not count as a lost one.
    EXPECT_EQ(client.ConnectionsLost, 0);
    // Closing the client ends the attempts, though no socket was open.
    client.Client.SetActive(false);
    EXPECT_FALSE(client.Client.Retrying());
    // The count is taken after closing, and the 300 ms wait is six times the retry interval of 50,
    // so an attempt still pending would show up as another error.
    const size_t errors = client.Errors.size();
    QTest::qWait(300);
    EXPECT_EQ(client.Errors.size(), errors);
}

TEST(Transport, AnUnregisteredClassDropsTheMessageAndKeepsTheConnection)
{
    TServerSide server;
    TRawPeer peer(server.Server.Port());
    TTestEvent after;
    after.Count = 9;
    // The unknown class goes first, in one write with a known one. The arrival of Count 9 shows
    // that the server dropped just that message and found the start of the next.
    ASSERT_TRUE(peer.Send(Frame(TUnregisteredEvent()) + Frame(after)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Received.size() == 1; }, orvtest::HangCeiling));
    EXPECT_EQ(server.Received[0].Count, 9);
    EXPECT_TRUE(server.Log.join('\n').contains(QStringLiteral("TOrvEvent"))) << server.Log.join('\n').toStdString();
    EXPECT_FALSE(peer.ClosedByServer());
    EXPECT_TRUE(server.Disconnected.empty());
}

TEST(Transport, CustomModeLeavesTheBytesToTheOwner)
{
    TServerSide server;
    // The mode cannot change while the server is active, so it is stopped for the change. The
    // client below is not yet connected and can be set directly.
    server.Server.SetActive(false);
    server.Server.SetMode(TTOOCSTransfertMode::tmCustom);
    server.Server.SetActive(true);
    TClientSide client(server.Server.Port());
    // The owner's own form: the count as decimal text.
    auto toBytes = [](TTOOCSEvent& event) { return QByteArray::number(static_cast<TTestEvent&>(event).Count); };
    // Only Count crosses in this form; the other fields keep their defaults. toInt gives 0 for
    // bytes that are not a number.
    auto toEvent = [](const QByteArray& bytes) {
        auto event = std::make_unique<TTestEvent>();
        event->Count = bytes.toInt();
        return event;
    };
    client.Client.SetMode(TTOOCSTransfertMode::tmCustom);
    client.Client.OnCreateStream = toBytes;
    ASSERT_TRUE(WaitConnected(client));
    TTestEvent event;
    event.Count = 77;
    // Without OnCreateEvent the server drops the message and says why.
    ASSERT_TRUE(client.Client.SendEvent(event));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.Log.isEmpty(); }, orvtest::HangCeiling));
    EXPECT_TRUE(server.Log[0].contains(QStringLiteral("Custom transfert mode is defined, but OnCreateEvent not found")));
    // The handler applies from the next message on. The one dropped earlier is not kept for it, so
    // after the second send exactly one event has arrived.
    server.Server.OnCreateEvent = toEvent;
    ASSERT_TRUE(client.Client.SendEvent(event));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Received.size() == 1; }, orvtest::HangCeiling));
    EXPECT_EQ(server.Received[0].Count, 77);
    // The connection is still up here, so the error comes from the emptied handler and not from a
    // missing connection.
    client.Client.OnCreateStream = nullptr;
    try {
        client.Client.SendEvent(event);
        ADD_FAILURE() << "no exception";
    } catch (const ETOOCSException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Custom transfert mode is defined, but OnCreateStream not found"));
    }
}

} // namespace
