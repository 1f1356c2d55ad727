// A collaboration server under load and against hostile peers, beside a
// well-behaved client in the same run: the whole document is built once per
// revision however many ask for it, connections that spoke once and keep
// still make room for newcomers, and long or half-sent messages from peers
// cost the server neither its memory nor its other clients.
#include "NetworkTestSupport.h"
#include "CollaborationPeer.h"
#include "ServedDocument.h"
#include "common/AnsweredUser.h"
#include "common/TextColumn.h"
#include "document/LZRW1KH.h"
#include "network/ComponentStream.h"
#include "network/FullStateMessage.h"
#include "network/MessageFraming.h"
#include "network/SimpleTCP.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <sys/socket.h>

using namespace nettest;

namespace {

constexpr int64_t MemoryBudget = 50 << 20;

bool Synced(TPeer& peer)
{
    return peer.IsClientConnected() && !peer.Collaboration().WaitingForFullState() &&
           peer.Collaboration().LastAcceptedTransaction() >= 1;
}

class CollaborationUnderLoad : public ::testing::Test
{
protected:
    std::unique_ptr<TPeer> Host;
    std::unique_ptr<TPeer> Good;
    uint16_t Port = 0;
    int Column = -1;
    int Trips = 0;

    void SetUp() override
    {
        Host = std::make_unique<TPeer>();
        ASSERT_TRUE(Host->ReadDocument(SamplePlan));
        ASSERT_TRUE(Host->Collaboration().StartServer(0));
        Port = Host->Collaboration().Server().Port();
        Column = orvtest::FirstTextColumn(*Host, tbTable);
        ASSERT_GE(Column, 0);
        Good = std::make_unique<TPeer>();
        Good->Collaboration().ConnectToServer(LocalHost, Port);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Synced(*Good); }, Patience));
    }

    // The good client's edit goes to the server and comes back.
    ::testing::AssertionResult GoodClientAnswered()
    {
        TEntryData* entry = nullptr;
        Good->ForEachEntry(tbTable, esAll, [&](TEntryData* e) { entry = entry ? entry : e; });
        if (!entry || !Good->IsClientConnected())
            return ::testing::AssertionFailure() << "the good client is gone";
        const int32_t id = entry->Id();
        const QString text = QStringLiteral("trip %1").arg(++Trips);
        Good->SetCellText(entry, Column, text, eoLocal);
        if (!QTest::qWaitFor(
                [&] {
                    TEntryData* back = Good->FindEntryById(id);
                    return back && back->Cells()[Column] == text;
                },
                Patience))
            return ::testing::AssertionFailure() << "no answer to the good client";
        return ::testing::AssertionSuccess();
    }
};

} // namespace

// The shared message is byte for byte what the transport writes for the
// same event, for documents shorter than a piece, around a piece's length
// and of many pieces, and for numbers of every width.
TEST(FullStateMessage, IsWhatTheTransportWritesForEveryNumber)
{
    TLZR coder;
    for (const int lines : {0, 3, 1100, 1180, 9000}) {
        QStringList storage;
        for (int i = 0; i < lines; ++i)
            storage.append(QStringLiteral("[tbTableItem%1]=a line of the plan, %2").arg(i).arg(i * 7919 % 1000));
        TFullStateMessage shared(storage);
        for (const int64_t number : {int64_t(0), int64_t(1), int64_t(127), int64_t(128), int64_t(40000),
                                     int64_t(1) << 31, int64_t(1) << 40}) {
            TUpdateTableEvent event;
            event.SetStorage(storage);
            event.SetTransaction(number);
            const QByteArray expected = EncodeMessage(coder, WriteComponentStream(event));
            EXPECT_EQ(shared.Message(coder, number), expected) << lines << " lines, number " << number;
            EXPECT_EQ(shared.SourceSize(number), WriteComponentStream(event).size());
        }
    }
}

// Many connections asking again and again for the whole document of one
// revision: it is built once; a change makes the next request build it anew.
TEST_F(CollaborationUnderLoad, TheWholeDocumentIsBuiltOncePerRevision)
{
    std::vector<std::unique_ptr<TTOOCSClient>> askers;
    int answers = 0;
    for (int i = 0; i < 5; ++i) {
        askers.push_back(std::make_unique<TTOOCSClient>(TCollaboration::EventRegistry(), nullptr));
        TTOOCSClient& asker = *askers.back();
        asker.OnReceiveEvent = [&](TTOOCSEvent& event) { answers += dynamic_cast<TUpdateTableEvent*>(&event) ? 1 : 0; };
        asker.SetHost(LocalHost);
        asker.SetPort(Port);
        asker.SetActive(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return asker.Active(); }, Patience));
    }
    const int64_t built = Host->Collaboration().FullStatesBuilt();
    TOrvGetTableEvent request;
    for (int round = 0; round < 10; ++round) {
        for (auto& asker : askers)
            ASSERT_TRUE(asker->SendEvent(request));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 5 * (round + 1); }, Patience)) << answers;
    }
    EXPECT_LE(Host->Collaboration().FullStatesBuilt(), built + 1);
    ASSERT_TRUE(GoodClientAnswered());
    // A changed document is built anew, once.
    const int64_t afterEdit = Host->Collaboration().FullStatesBuilt();
    for (auto& asker : askers)
        ASSERT_TRUE(asker->SendEvent(request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 55; }, Patience)) << answers;
    EXPECT_EQ(Host->Collaboration().FullStatesBuilt(), afterEdit + 1);
}

// A full server whose connections each sent one message and then keep still
// makes room for a newcomer by closing the one quiet for longest.
TEST_F(CollaborationUnderLoad, ConnectionsThatSpokeOnceAndKeepStillMakeRoomForNewcomers)
{
    TTOOCSLimits limits = Host->Collaboration().Server().Limits();
    limits.MaxConnections = 21;
    limits.IdleTimeout = 300;
    Host->Collaboration().Server().SetLimits(limits);
    std::vector<std::unique_ptr<TRawPeer>> quiet;
    const QByteArray request = Frame(TOrvGetTableEvent());
    for (int i = 0; i < 20; ++i) {
        quiet.push_back(std::make_unique<TRawPeer>(Port));
        ASSERT_TRUE(quiet.back()->Send(request));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Host->Collaboration().Server().Clients().size() == 21; }, Patience));
    // Longer than a connection may keep still when room is needed; the good
    // client speaks meanwhile.
    QTest::qWait(limits.IdleTimeout + 100);
    ASSERT_TRUE(GoodClientAnswered());
    TPeer newcomer;
    newcomer.Collaboration().ConnectToServer(LocalHost, Port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Synced(newcomer); }, Patience))
        << newcomer.Messages.join(u'|').toStdString();
    EXPECT_TRUE(Good->IsClientConnected());
    EXPECT_TRUE(GoodClientAnswered());
    int closed = 0;
    for (auto& peer : quiet)
        closed += peer->ClosedByServer() ? 1 : 0;
    EXPECT_EQ(closed, 1);
}

// Ten peers announce messages near the largest a message may be and send
// megabytes of valid blocks: clients send single edits, so the server closes
// each as soon as the length is read, holding nothing of them.
TEST_F(CollaborationUnderLoad, AClaimedLengthNearTheCapCostsNoMemory)
{
    QByteArray message = Frame(Noise(24 << 20, 11));
    message.replace(0, 4, Le32(TTOOCSLimits().MaxMessageSize - 1));
    const int64_t before = ResidentBytes();
    std::vector<std::unique_ptr<TRawPeer>> peers;
    for (int i = 0; i < 10; ++i) {
        peers.push_back(std::make_unique<TRawPeer>(Port));
        peers.back()->Send(message);
    }
    for (auto& peer : peers)
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer->ClosedByServer(); }, Patience));
    ASSERT_TRUE(GoodClientAnswered());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(ResidentBytes() - before, MemoryBudget);
#endif
}

// Thirty peers each send most of a message under the size a client's
// message may have, and stop: what the server holds of unfinished messages
// stays within its budget, by closing those that hold the most.
TEST_F(CollaborationUnderLoad, HalfSentMessagesOfManyPeersStayWithinABudget)
{
    const QByteArray message = Frame(Noise(TCollaboration::MaxClientMessageSize - 100, 12));
    const QByteArray half = message.left(message.size() * 9 / 10);
    const int64_t before = ResidentBytes();
    std::vector<std::unique_ptr<TRawPeer>> peers;
    for (int i = 0; i < 30; ++i) {
        peers.push_back(std::make_unique<TRawPeer>(Port));
        peers.back()->Send(half);
    }
    // The good client and as many half-sent messages as the budget holds;
    // the server reads the halves as the event loop turns.
    const size_t kept = 1 + size_t(TCollaboration::MaxPendingClientBytes / half.size());
    int closed = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            closed = 0;
            for (auto& peer : peers)
                closed += peer->ClosedByServer() ? 1 : 0;
            return Host->Collaboration().Server().Clients().size() <= kept && 30 - closed <= int(kept) - 1;
        },
        Patience))
        << Host->Collaboration().Server().Clients().size() << " connections, " << closed << " closed";
    ASSERT_TRUE(GoodClientAnswered());
    const int64_t held = int64_t(30 - closed) * half.size();
    EXPECT_LE(held, TCollaboration::MaxPendingClientBytes);
    EXPECT_GE(closed, 30 - int(TCollaboration::MaxPendingClientBytes / half.size()));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(ResidentBytes() - before, MemoryBudget);
#endif
}

// One peer floods the server with valid edits, far faster than a client that
// reads its messages steadily but slowly can take them. The server reads the
// flood only as fast as its clients take what it sends: the slow client is
// not dropped, the good client is answered all along, and the server's
// memory stays within its budget.
TEST_F(CollaborationUnderLoad, AFloodOfValidEditsIsReadAsFastAsTheClientsTakeIt)
{
    std::vector<TEntryData*> entries;
    Host->ForEachEntry(tbTable, esAll, [&](TEntryData* e) { entries.push_back(e); });
    ASSERT_GE(entries.size(), 2u);
    // The good client edits the first entry; the flood the second.
    const int32_t flooded = entries[1]->Id();
    const QString texts[2] = {Letters(200, 21), Letters(200, 22)};
    const QByteArray edits[2] = {Frame(TSetNodeDataEvent(flooded, Column, texts[0])),
                                 Frame(TSetNodeDataEvent(flooded, Column, texts[1]))};
    // More than a connection may have waiting to be sent, reaching the slow client.
    const int count = int(2 * TTOOCSLimits().MaxQueuedBytes / edits[0].size()) + 1;
    QByteArray flood;
    flood.reserve(qsizetype(count) * edits[0].size());
    for (int i = 0; i < count; ++i)
        flood.append(edits[i % 2]);
    const QString last = texts[(count - 1) % 2];

    TRawPeer slow(Port, 64 << 10, false);
    ASSERT_TRUE(slow.Send(Frame(TOrvGetTableEvent())));
    TRawPeer flooder(Port, 0, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Host->Collaboration().Server().Clients().size() == 3; }, Patience));
    const int64_t before = ResidentBytes();
    // The slow client reads this much each round, less than a round brings
    // of the flood; the flood goes in as fast as the server's socket takes it.
    constexpr qsizetype SlowRead = 4 << 10;
    char buffer[SlowRead];
    qsizetype sent = 0;
    int64_t slowReceived = 0;
    qint64 mostQueued = 0;
    int answered = 0;
    int rounds = 0;
    // For the record only: a busy machine decides it.
    qint64 slowestAnswer = 0;
    QDeadlineTimer deadline(Patience * 4);
    for (int round = 0; sent < flood.size(); rounds = ++round) {
        const ssize_t n = ::send(flooder.Handle(), flood.constData() + sent, size_t(flood.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += n;
        else
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) << "the flooder was closed";
        const ssize_t r = ::recv(slow.Handle(), buffer, sizeof buffer, MSG_DONTWAIT);
        ASSERT_NE(r, 0) << "the slow client was closed in round " << round;
        if (r > 0)
            slowReceived += r;
        QCoreApplication::processEvents();
        for (TSimpleTCPClient* client : Host->Collaboration().Server().Clients())
            mostQueued = std::max(mostQueued, client->BytesQueued());
        if (round % 500 == 499) {
            // Answered while the flood is still coming in.
            QElapsedTimer trip;
            trip.start();
            ASSERT_TRUE(GoodClientAnswered()) << "round " << round;
            slowestAnswer = std::max(slowestAnswer, trip.nsecsElapsed() / 1000);
            ++answered;
        }
        ASSERT_FALSE(deadline.hasExpired()) << sent << " of " << flood.size() << " bytes of the flood sent";
    }
    EXPECT_GE(answered, 1);
    // Everything reaches the good client and the slow one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (ssize_t r; (r = ::recv(slow.Handle(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
                slowReceived += r;
            TEntryData* entry = Good->FindEntryById(flooded);
            return entry && entry->Cells()[Column] == last && Host->Collaboration().Server().Clients().size() == 3;
        },
        Patience))
        << Host->Collaboration().Server().Clients().size() << " connections left; " << Host->Log.join(u'|').toStdString();
    EXPECT_FALSE(slow.ClosedByServer());
    EXPECT_GE(slowReceived, int64_t(count) * (edits[0].size() / 2));
    EXPECT_TRUE(GoodClientAnswered());
    // What waits to be sent stays far below what a connection may queue.
    EXPECT_LT(mostQueued, TTOOCSLimits().MaxQueuedBytes / 4);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(ResidentBytes() - before, MemoryBudget);
#endif
    RecordProperty("FloodEdits", count);
    RecordProperty("MostQueuedBytes", int(mostQueued));
    RecordProperty("Rounds", rounds);
    RecordProperty("Answered", answered);
    RecordProperty("SlowestAnswerMicroseconds", int(slowestAnswer));
    RecordProperty("ResidentGrowthBytes", int(ResidentBytes() - before));
}

// A peer that floods edits and takes nothing of what is sent to it keeps a
// backlog: it is held back, and once it has taken nothing for as long as a
// message may stall it is closed; the good client is answered all along.
TEST_F(CollaborationUnderLoad, APeerThatFloodsAndTakesNothingIsClosedOnceItStalls)
{
    TTOOCSLimits limits = Host->Collaboration().Server().Limits();
    limits.IdleTimeout = 500;
    Host->Collaboration().Server().SetLimits(limits);
    std::vector<TEntryData*> entries;
    Host->ForEachEntry(tbTable, esAll, [&](TEntryData* e) { entries.push_back(e); });
    ASSERT_GE(entries.size(), 2u);
    const int32_t flooded = entries[1]->Id();
    const QByteArray edits[2] = {Frame(TSetNodeDataEvent(flooded, Column, Letters(200, 23))),
                                 Frame(TSetNodeDataEvent(flooded, Column, Letters(200, 24)))};
    QByteArray flood;
    for (int i = 0; i < 40000; ++i)
        flood.append(edits[i % 2]);
    TRawPeer hog(Port, 4096, false);
    // It asks for the document, so every edit comes back to it too.
    ASSERT_TRUE(hog.Send(Frame(TOrvGetTableEvent())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Host->Collaboration().Server().Clients().size() == 2; }, Patience));
    qsizetype sent = 0;
    bool closed = false;
    int answered = 0;
    QDeadlineTimer deadline(Patience);
    for (int round = 0; !closed; ++round) {
        if (sent < flood.size()) {
            const ssize_t n = ::send(hog.Handle(), flood.constData() + sent, size_t(flood.size() - sent),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                closed = true;
        }
        QCoreApplication::processEvents();
        closed = closed || Host->Collaboration().Server().Clients().size() < 2;
        if (round % 200 == 199 && !closed) {
            ASSERT_TRUE(GoodClientAnswered()) << "round " << round;
            ++answered;
        }
        ASSERT_FALSE(deadline.hasExpired()) << sent << " of " << flood.size() << " bytes sent and still served";
    }
    EXPECT_LT(sent, flood.size()) << "the hog was read to its end though it took nothing";
    EXPECT_GE(answered, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hog.ClosedByServer(); }, Patience));
    EXPECT_TRUE(Good->IsClientConnected());
    EXPECT_TRUE(GoodClientAnswered());
}
