// Hostile and broken peers against a server that also serves a well-behaved
// client: each hostile peer costs only its own connection, the server keeps
// listening, answers the good client and stays within its memory.
#include "NetworkTestSupport.h"
#include "common/HangCeiling.h"
#include "document/LZRW1KH.h"
#include "network/ComponentStream.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nettest;

namespace {

constexpr int64_t MemoryBudget = 50 << 20;

TTOOCSLimits TestLimits()
{
    TTOOCSLimits limits;
    limits.MaxMessageSize = 4 << 20;
    limits.MaxQueuedBytes = 1 << 20;
    limits.MaxConnections = 64;
    limits.IdleTimeout = 1000;
    return limits;
}

class HostilePeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Server.Echo = true;
        ASSERT_TRUE(WaitConnected(Good));
        ASSERT_TRUE(RoundTrip(Good, 1));
        MemoryBefore = ResidentBytes();
    }

    // The good client's round trip completes and memory stayed in budget.
    void ExpectServerHealthy()
    {
        ASSERT_TRUE(Server.Server.Active());
        ASSERT_TRUE(RoundTrip(Good, ++Trips));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The sanitizers keep freed memory and shadows of their own: the
        // figure would be theirs.
        EXPECT_LT(ResidentBytes() - MemoryBefore, MemoryBudget);
#endif
        EXPECT_EQ(Good.ConnectionsLost, 0);
    }

    TServerSide Server{TestLimits()};
    TClientSide Good{Server.Server.Port()};
    int64_t MemoryBefore = 0;
    int32_t Trips = 100;
};

TEST_F(HostilePeer, MalformedStreamsCloseOnlyTheirConnection)
{
    TTestEvent valid;
    valid.Count = 3;
    const struct
    {
        const char* What;
        QByteArray Bytes;
    } cases[] = {
        {"random bytes", Noise(64 << 10, 11)},
        {"total 0xFFFFFFFF", Le32(0xFFFFFFFF) + Noise(1000, 12)},
        {"block length 0xFFFF", Le32(100) + QByteArray("\xFF\xFF", 2) + Noise(1000, 13)},
        {"valid message, then garbage", Frame(valid) + Le32(10) + QByteArray(3, '\x01') + QByteArray(20, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const size_t received = Server.Received.size();
        TRawPeer peer(Server.Server.Port());
        peer.Send(c.Bytes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ClosedByServer(); }, orvtest::HangCeiling));
        ExpectServerHealthy();
        // Only the good client's round trip (and a valid message before the
        // garbage) came through.
        EXPECT_LE(Server.Received.size(), received + 2);
    }
    EXPECT_EQ(Server.Server.Clients().size(), 1u);
}

TEST_F(HostilePeer, EventsThatCannotBeBuiltAreDroppedAndTheConnectionStays)
{
    TTestEvent unknownProperty;
    const struct
    {
        const char* What;
        QByteArray Bytes;
    } cases[] = {
        {"abstract class", Frame(TUnregisteredEvent())},
        {"unknown class", Frame(WriteComponentStream(QStringLiteral("TNodeEvent"), {}))},
        {"unknown property",
         Frame(WriteComponentStream(QStringLiteral("TTestEvent"),
                                    {{QStringLiteral("Column"), {TPropertyKind::Integer, 1000000, 0.0, {}, {}}}}))},
        {"wrong kind",
         Frame(WriteComponentStream(QStringLiteral("TTestEvent"),
                                    {{QStringLiteral("Count"), {TPropertyKind::String, 0, 0.0, "x", {}}}}))},
        {"not a component stream", Frame(QByteArray("TPF0\x05"))},
    };
    TRawPeer peer(Server.Server.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTestEvent after;
        after.Count = static_cast<int32_t>(Server.Received.size()) + 1000;
        ASSERT_TRUE(peer.Send(c.Bytes + Frame(after)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Received.back().Count == after.Count; }, orvtest::HangCeiling));
        EXPECT_FALSE(peer.ClosedByServer());
    }
    EXPECT_EQ(Server.Log.size(), std::size(cases));
    ExpectServerHealthy();
}

TEST_F(HostilePeer, EndlessFullBlocksAreCutOffAtTheDeclaredLength)
{
    TRawPeer peer(Server.Server.Port());
    ASSERT_TRUE(peer.Send(Le32(TestLimits().MaxMessageSize)));
    const QByteArray block = QByteArray("\x01\x80", 2) + '\x80' + Noise(TLZR::ChunkSize, 14);
    int sent = 0;
    while (peer.Send(block) && sent < 1000)
        ++sent;
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ClosedByServer(); }, orvtest::HangCeiling));
    // The message had room for 129 blocks; the kernel's buffers take a few more.
    EXPECT_LT(sent, 1000);
    ExpectServerHealthy();
}

TEST_F(HostilePeer, AClientKilledMidMessageLeavesTheOthersAlone)
{
    TTestEvent event;
    event.Text = Letters(100000, 15);
    const QByteArray wire = Frame(event);
    const QByteArray half = wire.left(wire.size() / 2);
    const uint16_t port = Server.Server.Port();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only plain system calls in the child: it shares nothing with Qt.
        TRawPeer peer(port);
        ssize_t sent = 0;
        while (sent < half.size()) {
            const ssize_t n = ::send(peer.Handle(), half.constData() + sent, half.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                ::_exit(1);
            sent += n;
        }
        for (;;)
            ::pause();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Connected.size() == 2; }, orvtest::HangCeiling));
    // Let the half message arrive, then kill the sender.
    QTest::qWait(200);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Disconnected.size() == 1; }, orvtest::HangCeiling));
    EXPECT_EQ(Server.Disconnected[0], Server.Connected[1]);
    EXPECT_EQ(Server.Received.size(), 1u); // the good client's first round trip only
    ExpectServerHealthy();
}

TEST_F(HostilePeer, APeerThatStopsReadingIsDroppedDuringTenThousandBroadcasts)
{
    // A peer that talked once (so it is no idle stranger) and then stops reading.
    TRawPeer sleeper(Server.Server.Port(), 4096);
    TTestEvent hello;
    hello.Count = -1;
    ASSERT_TRUE(sleeper.Send(Frame(hello)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Received.back().Count == -1; }, orvtest::HangCeiling));
    TSimpleTCPClient* sleeperConnection = Server.Connected.at(1);
    Server.Echo = false;
    Good.Received.clear();
    TTestEvent event;
    event.Text = Letters(2000, 16);
    constexpr int Broadcasts = 10000;
    // As many as the good client's queue holds at once.
    constexpr int Batch = 250;
    for (int i = 0; i < Broadcasts; i += Batch) {
        for (int j = i; j < i + Batch; ++j) {
            event.Count = j;
            Server.Server.SendEventToAll(event);
        }
        ASSERT_TRUE(PumpUntil([&] { return Good.Received.size() == static_cast<size_t>(i + Batch); })) << i;
    }
    for (int i = 0; i < Broadcasts; ++i)
        ASSERT_EQ(Good.Received[i].Count, i);
    EXPECT_EQ(Server.Disconnected, std::vector<TSimpleTCPClient*>{sleeperConnection});
    EXPECT_TRUE(Server.Log.join('\n').contains(QStringLiteral("does not read")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sleeper.ClosedByServer(); }, orvtest::HangCeiling));
    Server.Echo = true;
    ExpectServerHealthy();
}

TEST_F(HostilePeer, TwoThousandIdleConnectionsNeitherStopTheListenerNorCrowdOutClients)
{
    const int limit = RaiseDescriptorLimit();
    // Each connection takes a descriptor here and, while served, one in the server.
    const int count = std::min(2000, (limit - 300) / 2);
    ASSERT_GE(count, 500) << "open-file limit " << limit;
    std::vector<std::unique_ptr<TRawPeer>> idle;
    size_t most = 0;
    // In waves that the listen queue takes at once, so no connection waits
    // for the kernel to retry its handshake.
    for (int i = 0; i < count; ++i) {
        idle.push_back(std::make_unique<TRawPeer>(Server.Server.Port(), 0, false));
        ASSERT_GE(idle.back()->Handle(), 0) << i;
        if (i % 25 == 24) {
            const size_t accepted = Server.Connected.size();
            ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Connected.size() >= accepted + 25; }, orvtest::HangCeiling))
                << i;
            most = std::max(most, Server.Server.Clients().size());
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Connected.size() >= static_cast<size_t>(count) + 1; },
                                orvtest::HangCeiling));
    EXPECT_LE(most, 64u);
    // The good client that was there before is never the one to make room,
    // and a newcomer gets in.
    ExpectServerHealthy();
    TClientSide newcomer(Server.Server.Port());
    ASSERT_TRUE(WaitConnected(newcomer));
    ASSERT_TRUE(RoundTrip(newcomer, 7));
    // The idle ones that still hold a place go after the idle timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Server.Clients().size() == 2; }, orvtest::HangCeiling));
    ExpectServerHealthy();
}

} // namespace

namespace {

// Lowers the soft open-file limit for one test and restores it.
class TDescriptorLimit
{
public:
    explicit TDescriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &FSaved);
        rlimit lowered = FSaved;
        lowered.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~TDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &FSaved); }
    TDescriptorLimit(const TDescriptorLimit&) = delete;
    TDescriptorLimit& operator=(const TDescriptorLimit&) = delete;

private:
    rlimit FSaved{};
};

int HighestOpenDescriptor()
{
    int highest = 0;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        highest = std::max(highest, name.toInt());
    return highest;
}

TEST_F(HostilePeer, RunningOutOfDescriptorsNeverStopsTheListener)
{
    TTOOCSLimits limits = TestLimits();
    limits.MaxConnections = 100000; // only the descriptors limit the server here
    limits.IdleTimeout = 60000;
    Server.Server.SetLimits(limits);
    int acceptErrors = 0;
    Server.Server.OnError = [&](int, int code, const QString&) { acceptErrors += code == 10024; };
    std::vector<std::unique_ptr<TRawPeer>> peers;
    {
        const TDescriptorLimit limit(static_cast<rlim_t>(HighestOpenDescriptor() + 400));
        // Strangers connect until this process has no descriptor left.
        while (peers.size() < 2000) {
            auto peer = std::make_unique<TRawPeer>(Server.Server.Port(), 0, false);
            if (peer->Handle() < 0)
                break;
            peers.push_back(std::move(peer));
            QCoreApplication::processEvents();
        }
        ASSERT_LT(peers.size(), 2000u);
        // One more connection waits in the listen queue while accept has no
        // descriptor to give it.
        peers.erase(peers.begin());
        peers.push_back(std::make_unique<TRawPeer>(Server.Server.Port(), 0, false));
        ASSERT_GE(peers.back()->Handle(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return acceptErrors > 0; }, orvtest::HangCeiling));
        // Room appears: the listener takes connections again.
        peers.erase(peers.begin(), peers.begin() + 100);
        TClientSide newcomer(Server.Server.Port());
        ASSERT_TRUE(WaitConnected(newcomer));
        ASSERT_TRUE(RoundTrip(newcomer, 8));
        ExpectServerHealthy();
    }
    peers.clear();
}

} // namespace
