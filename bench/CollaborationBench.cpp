// Collaboration over the loopback network between windows of one process.
//
// The whole document a client receives when it connects: built on the
// server, sent, and loaded on the client, for plans of 5,000 and 50,000
// entries; beside it the obvious alternative, the same document saved to a
// file and opened again. And edits made on one client that reach the server
// and, numbered, a second client; beside them the same edits made on a
// window without a network.
#include "PlanFiles.h"
#include "document/DateRoutines.h"
#include "tests/network/ServedDocument.h"
#include "tests/common/TextColumn.h"
#include "document/LZRW1KH.h"
#include "network/ComponentStream.h"
#include "network/MessageFraming.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

const QString LocalHost = QStringLiteral("127.0.0.1");

using orvbench::PlanFile;

// Runs the event loop until `done` holds; false after a minute.
template <typename F> bool Pump(F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool Synced(const TServedDocument& client)
{
    return client.IsClientConnected() && !client.Collaboration().WaitingForFullState() && client.Collaboration().LastAcceptedTransaction() > 0;
}

void BM_FullStateToAConnectingClient(benchmark::State& state)
{
    TServedDocument server;
    if (!server.ReadDocument(PlanFile(int(state.range(0)))) || !server.Collaboration().StartServer(0)) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        auto client = std::make_unique<TServedDocument>();
        client->Collaboration().ConnectToServer(LocalHost, server.Collaboration().Server().Port());
        if (!Pump([&] { return Synced(*client); })) {
            state.SkipWithError("the whole document never came");
            return;
        }
        state.PauseTiming();
        state.counters["entries"] = client->GetEntryCount(tbTable) + client->GetEntryCount(tbExclude);
        client.reset();
        Pump([&] { return server.Collaboration().Server().Clients().empty(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullStateToAConnectingClient)->Arg(5000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The alternative: the server saves, the client opens the file.
void BM_FullStateAsSavedAndOpenedFile(benchmark::State& state)
{
    TServedDocument server;
    if (!server.ReadDocument(PlanFile(int(state.range(0))))) {
        state.SkipWithError("no document");
        return;
    }
    const QString copy = orvbench::BenchFolder().filePath(QStringLiteral("handed-over.orv"));
    for (auto _ : state) {
        server.WriteDocument(copy);
        auto client = std::make_unique<TServedDocument>();
        client->ReadDocument(copy);
        state.PauseTiming();
        state.counters["entries"] = client->GetEntryCount(tbTable) + client->GetEntryCount(tbExclude);
        client.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullStateAsSavedAndOpenedFile)->Arg(5000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Reads one whole framed message from `socket`, block by block without
// decoding it: what a peer that only asks costs the server. False after a minute.
bool ReadOneMessage(QTcpSocket& socket)
{
    QByteArray held;
    qsizetype need = 4;
    qsizetype at = 0;
    int64_t blocks = -1;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        held += socket.readAll();
        while (held.size() - at >= need) {
            const auto* p = reinterpret_cast<const uchar*>(held.constData() + at);
            if (blocks < 0) {
                const uint32_t total = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
                blocks = total / TLZR::ChunkSize + 1;
                at += 4;
                need = 2;
            } else if (need == 2) {
                need = p[0] | p[1] << 8;
                at += 2;
                if (need == 0 && --blocks == 0)
                    return true;
            } else {
                at += need;
                need = 2;
                if (--blocks == 0)
                    return true;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return false;
}

// Peers asking again and again for the whole document of a plan that does
// not change: what one answer costs, the request read and the answer sent.
void BM_WholeDocumentAskedAgain(benchmark::State& state)
{
    TServedDocument server;
    if (!server.ReadDocument(PlanFile(int(state.range(0)))) || !server.Collaboration().StartServer(0)) {
        state.SkipWithError("no server");
        return;
    }
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, server.Collaboration().Server().Port());
    if (!Pump([&] { return peer.state() == QAbstractSocket::ConnectedState; })) {
        state.SkipWithError("no connection");
        return;
    }
    TLZR coder;
    const QByteArray request = EncodeMessage(coder, WriteComponentStream(TOrvGetTableEvent()));
    // The first answer builds it.
    peer.write(request);
    if (!ReadOneMessage(peer)) {
        state.SkipWithError("no answer");
        return;
    }
    const int64_t built = server.Collaboration().FullStatesBuilt();
    for (auto _ : state) {
        peer.write(request);
        if (!ReadOneMessage(peer)) {
            state.SkipWithError("no answer");
            return;
        }
    }
    state.counters["built"] = double(server.Collaboration().FullStatesBuilt() - built);
}
BENCHMARK(BM_WholeDocumentAskedAgain)->Arg(5000)->Arg(50000)->Iterations(10)->Unit(benchmark::kMillisecond);

// The alternative: each answer built afresh, the document written out,
// serialised and compressed, as every request once cost the server.
void BM_WholeDocumentBuiltAfresh(benchmark::State& state)
{
    TServedDocument server;
    if (!server.ReadDocument(PlanFile(int(state.range(0))))) {
        state.SkipWithError("no document");
        return;
    }
    TLZR coder;
    for (auto _ : state) {
        const QByteArray message =
            EncodeMessage(coder, WriteComponentStream(*server.Collaboration().CreateFullState()));
        benchmark::DoNotOptimize(message.size());
    }
}
BENCHMARK(BM_WholeDocumentBuiltAfresh)->Arg(5000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Edits of one client through the server to two clients (the editor's own
// edits come back to it too); items are edits.
void BM_EditsThroughTheServerToTwoClients(benchmark::State& state)
{
    const int edits = int(state.range(0));
    TServedDocument server;
    if (!server.ReadDocument(PlanFile(5000)) || !server.Collaboration().StartServer(0)) {
        state.SkipWithError("no server");
        return;
    }
    TServedDocument editor;
    TServedDocument watcher;
    for (TServedDocument* client : {&editor, &watcher})
        client->Collaboration().ConnectToServer(LocalHost, server.Collaboration().Server().Port());
    if (!Pump([&] { return Synced(editor) && Synced(watcher); })) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<TEntryData*> tasks;
    editor.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { tasks.push_back(entry); });
    const int column = orvtest::FirstTextColumn(editor, tbTable);
    int round = 0;
    for (auto _ : state) {
        const int64_t target = watcher.Collaboration().LastAcceptedTransaction() + edits;
        for (int i = 0; i < edits; ++i)
            editor.SetCellText(tasks[size_t(i) % tasks.size()], column, QStringLiteral("r%1 e%2").arg(round).arg(i),
                               eoLocal);
        if (!Pump([&] {
                return watcher.Collaboration().LastAcceptedTransaction() >= target && editor.Collaboration().LastAcceptedTransaction() >= target;
            })) {
            state.SkipWithError("the edits never arrived");
            return;
        }
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * edits);
}
BENCHMARK(BM_EditsThroughTheServerToTwoClients)->Arg(2000)->Unit(benchmark::kMillisecond);

// The alternative: the same edits on a window alone.
void BM_EditsOnAWindowAlone(benchmark::State& state)
{
    const int edits = int(state.range(0));
    TServedDocument window;
    window.ReadDocument(PlanFile(5000));
    std::vector<TEntryData*> tasks;
    window.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { tasks.push_back(entry); });
    const int column = orvtest::FirstTextColumn(window, tbTable);
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < edits; ++i)
            window.SetCellText(tasks[size_t(i) % tasks.size()], column, QStringLiteral("r%1 e%2").arg(round).arg(i),
                               eoLocal);
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * edits);
}
BENCHMARK(BM_EditsOnAWindowAlone)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
