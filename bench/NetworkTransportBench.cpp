// Events per second through a collaboration server to two clients on
// 127.0.0.1 (target >= 5,000/s), beside the same serialised bytes pushed
// through plain sockets without framing, compression or event building: the
// ratio is the transport's overhead. Server and clients share this thread's
// event loop, as in a test; each round broadcasts 1,000 cell edits and runs
// until both clients hold all of them.
#include "network/ComponentStream.h"
#include "network/TOOCSTransport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace {

// Also the step by which both receivers must advance before a round counts as complete.
constexpr int EventsPerRound = 1000;

// The shape of a cell edit: entry id, column, text and sequence number.
class TBenchEdit : public TTOOCSEvent
{
public:
    int64_t Id = 0;
    int32_t Column = 0;
    QString Text;
    int64_t Transaction = 0;

    QString ClassName() const override { return QStringLiteral("TBenchEdit"); }
    // The names here must match those SetProperty tests for. Id travels as "NodeId", and each
    // value fills only the slot of its kind: integers the second, text the fourth.
    std::vector<TStreamedProperty> Properties() const override
    {
        return {{QStringLiteral("Transaction"), {TPropertyKind::Int64, Transaction, 0.0, {}, {}}},
                {QStringLiteral("NodeId"), {TPropertyKind::Int64, Id, 0.0, {}, {}}},
                {QStringLiteral("Column"), {TPropertyKind::Integer, Column, 0.0, {}, {}}},
                {QStringLiteral("Text"), {TPropertyKind::String, 0, 0.0, Text, {}}}};
    }
    bool SetProperty(const TStreamedProperty& p) override
    {
        // The conditional picks the member to assign to: "NodeId" writes Id, "Transaction" writes
        // Transaction. A name not known here falls through to false.
        if (p.Name == QLatin1String("Transaction") || p.Name == QLatin1String("NodeId"))
            (p.Name == QLatin1String("NodeId") ? Id : Transaction) = p.Value.Int;
        else if (p.Name == QLatin1String("Column"))
            Column = static_cast<int32_t>(p.Value.Int);
        else if (p.Name == QLatin1String("Text"))
            Text = p.Value.Text;
        else
            return false;
        return true;
    }
    // Receiving is counted in the client's handler, so the event itself has nothing to carry out.
    void Perform(TCollaboration&) override {}
};

bool Pump(const std::function<bool()>& done)
{
    // Gives up after 60 seconds, so lost data ends in an error instead of a hang. Server and
    // clients live on this thread, so nothing moves unless events are processed here.
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Asked again, so a condition met by the last batch of events still counts when the deadline
    // has just passed.
    return done();
}

TBenchEdit SampleEdit(int i)
{
    TBenchEdit edit;
    edit.Id = 100000 + i;
    edit.Column = 3;
    // The number has one to three digits within a round, so serialised events differ slightly in
    // length.
    edit.Text = QStringLiteral("Assembly hall order %1, crane review").arg(i);
    return edit;
}

void BM_Transport_EventsToTwoClients(benchmark::State& state)
{
    TEventRegistry registry;
    // The name must equal what ClassName returns, since it is the key under which the factory for
    // incoming events is registered.
    registry.Register(QStringLiteral("TBenchEdit"), [] { return std::make_unique<TBenchEdit>(); });
    TTOOCSServer server(registry, nullptr);
    // Port 0 lets the system choose a free one, so the server has to be active before the clients
    // ask for Port().
    server.SetPort(0);
    server.SetActive(true);
    int64_t sequence = 0;
    server.OnSendEvent = [&](TSimpleTCPClient*, TTOOCSEvent& event) {
        // The cast holds because only TBenchEdit events are sent in this benchmark. Each call
        // stamps the next number, starting with 1.
        static_cast<TBenchEdit&>(event).Transaction = ++sequence;
    };
    std::unique_ptr<TTOOCSClient> clients[2];
    int64_t received[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        clients[c] = std::make_unique<TTOOCSClient>(registry, nullptr);
        clients[c]->SetHost(QStringLiteral("127.0.0.1"));
        clients[c]->SetPort(server.Port());
        clients[c]->OnReceiveEvent = [&received, c](TTOOCSEvent&) { ++received[c]; };
        clients[c]->SetActive(true);
    }
    // Waits for both ends: the clients must be active and the server must list two of them, or the
    // first broadcast could miss one.
    if (!Pump([&] { return clients[0]->Active() && clients[1]->Active() && server.Clients().size() == 2; })) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        // One target serves both clients, as their counts are equal after every completed round: 0
        // gives 1,000, then 2,000. The test is for equality, so surplus events fail the round as
        // missing ones do.
        const int64_t target = received[0] + EventsPerRound;
        for (int i = 0; i < EventsPerRound; ++i) {
            TBenchEdit edit = SampleEdit(i);
            server.SendEventToAll(edit);
        }
        if (!Pump([&] { return received[0] == target && received[1] == target; })) {
            state.SkipWithError("events lost");
            return;
        }
    }
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * EventsPerRound, benchmark::Counter::kIsRate);
    // Serialised size of a single event, to be set beside the same counter of the plain socket
    // benchmark.
    state.counters["bytes"] = static_cast<double>(WriteComponentStream(SampleEdit(0)).size());
}
BENCHMARK(BM_Transport_EventsToTwoClients)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same serialised events written to two plain sockets whose readers only
// count bytes: what the wire alone costs.
void BM_RawSockets_SameBytesToTwoClients(benchmark::State& state)
{
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost, 0);
    QTcpSocket senders[2];
    std::vector<QTcpSocket*> accepted;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* s = listener.nextPendingConnection())
            accepted.push_back(s);
    });
    int64_t received[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        // Despite the array's name, these sockets open the connections and count what arrives; the
        // writing is done by the accepted ends.
        senders[c].connectToHost(QHostAddress::LocalHost, listener.serverPort());
        QObject::connect(&senders[c], &QTcpSocket::readyRead, [&, c] { received[c] += senders[c].readAll().size(); });
    }
    if (!Pump([&] { return accepted.size() == 2; })) {
        state.SkipWithError("no connection");
        return;
    }
    // All events of a round back to back; its length is the number of bytes each reader has to
    // gain per round.
    QByteArray round;
    for (int i = 0; i < EventsPerRound; ++i)
        round += WriteComponentStream(SampleEdit(i));
    for (auto _ : state) {
        const int64_t target = received[0] + round.size();
        // `at` is the start of event i within round. It moves on by that event's own length, so it
        // ends at round.size() and each socket gets every byte once, one write per event.
        for (int i = 0, at = 0; i < EventsPerRound; ++i) {
            const qsizetype size = WriteComponentStream(SampleEdit(i)).size();
            for (QTcpSocket* s : accepted)
                s->write(round.constData() + at, size);
            at += static_cast<int>(size);
        }
        if (!Pump([&] { return received[0] == target && received[1] == target; })) {
            state.SkipWithError("bytes lost");
            return;
        }
    }
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * EventsPerRound, benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(WriteComponentStream(SampleEdit(0)).size());
}
BENCHMARK(BM_RawSockets_SameBytesToTwoClients)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
