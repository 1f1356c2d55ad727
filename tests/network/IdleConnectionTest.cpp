// Which quiet connections a server closes: strangers that do not finish a
// first message in time and messages that stall, never a client that has
// spoken and is merely quiet.
#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace nettest;

namespace {

// The waits and gaps below are derived from this. The 50 ms between trickled bytes is a sixth of
// it, so steady sending never looks like a stall.
constexpr int Timeout = 300;

TTOOCSLimits ShortIdle()
{
    TTOOCSLimits limits;
    limits.IdleTimeout = Timeout;
    return limits;
}

QByteArray Hello()
{
    TTestEvent event;
    event.Count = 1;
    return Frame(event);
}

// Sends `bytes` one at a time, `gap` milliseconds apart.
void Trickle(TRawPeer& peer, const QByteArray& bytes, int gap)
{
    for (const char c : bytes) {
        // A failed send ends the trickle early, as when the server closes a stranger before its
        // last byte.
        if (!peer.Send(QByteArray(1, c)))
            return;
        QTest::qWait(gap);
    }
}

TEST(IdleConnection, QuietStrangersAndStalledMessagesAreClosedQuietClientsStay)
{
    TTestEvent big;
    big.Text = QString(200, QLatin1Char('b'));
    const QByteArray slowMessage = Frame(big);
    const struct
    {
        const char* What;
        std::function<void(TRawPeer&)> Act;
        bool Closed;
    } cases[] = {
        {"a stranger that sends nothing", [](TRawPeer&) { QTest::qWait(3 * Timeout); }, true},
        {"a stranger trickling its first message past the deadline",
         [&](TRawPeer& p) { Trickle(p, slowMessage.left(3 * Timeout / 50), 50); }, true},
        {"a client quiet after its first message",
         [](TRawPeer& p) {
             p.Send(Hello());
             QTest::qWait(4 * Timeout);
         },
         false},
        {"a client whose next message stalls",
         [&](TRawPeer& p) {
             // The greeting and 10 bytes of the next message go out together. The peer has then
             // spoken, but its partial message stands still for 900 ms.
             p.Send(Hello() + slowMessage.left(10));
             QTest::qWait(3 * Timeout);
         },
         true},
        {"a client sending a message slowly but steadily",
         [&](TRawPeer& p) {
             p.Send(Hello());
             // 3 * 300 / 50 gives 18 bytes, about 900 ms in all. A stranger is closed for the same
             // trickle; here a complete message came first.
             Trickle(p, slowMessage.left(3 * Timeout / 50), 50);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TServerSide server(ShortIdle());
        TRawPeer peer(server.Server.Port());
        c.Act(peer);
        // Processes events for another 100 ms so that a close can reach the peer. It must stay
        // below the timeout, or the steady sender's unfinished message would itself count as
        // stalled.
        QTest::qWait(Timeout / 3);
        EXPECT_EQ(peer.ClosedByServer(), c.Closed);
        EXPECT_EQ(server.Server.Clients().size(), c.Closed ? 0u : 1u);
        EXPECT_EQ(server.Disconnected.size(), c.Closed ? 1u : 0u);
    }
}

} // namespace
