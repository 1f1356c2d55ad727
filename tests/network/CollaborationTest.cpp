// The collaboration protocol between windows of one process over real
// sockets on 127.0.0.1: one serves the sample plan, others connect. What a
// client sees is compared with the server's document through the whole
// document each would send, which names every entry by its id.
#include "NetworkTestSupport.h"
#include "CollaborationPeer.h"
#include "ServedDocument.h"
#include "common/AnsweredUser.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "common/TextColumn.h"
#include "document/DateRoutines.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace nettest;

namespace {

// The whole document as one text, so that a difference shows as text.
std::string State(TPeer& peer)
{
    return peer.Collaboration().CreateFullState()->Storage().join(u'\n').toStdString();
}

// Equal documents; else the first line that differs.
::testing::AssertionResult SameText(const std::string& a, const std::string& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    const QStringList left = QString::fromStdString(a).split(u'\n');
    const QStringList right = QString::fromStdString(b).split(u'\n');
    qsizetype line = 0;
    while (line < left.size() && line < right.size() && left[line] == right[line])
        ++line;
    return ::testing::AssertionFailure() << "line " << line << ": \"" << left.value(line).toStdString()
                                         << "\" against \"" << right.value(line).toStdString() << "\"";
}

std::vector<TEntryData*> Tasks(TPeer& peer)
{
    std::vector<TEntryData*> tasks;
    peer.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { tasks.push_back(entry); });
    return tasks;
}

class CollaborationTest : public ::testing::Test
{
protected:
    std::unique_ptr<TPeer> Host;
    std::vector<std::unique_ptr<TPeer>> Peers;
    std::vector<std::unique_ptr<TTOOCSClient>> RawPeers;
    uint16_t Port = 0;
    TDateClock SavedClock;
    int Column = -1;

    void SetUp() override
    {
        // Every instance stamps the entries it changes with its clock.
        SavedClock = SetDateClock([] { return 46000.5; });
        Host = std::make_unique<TPeer>();
        ASSERT_TRUE(Host->ReadDocument(SamplePlan));
        ASSERT_GT(Host->GetEntryCount(tbTable), 10);
        ASSERT_TRUE(Host->Collaboration().StartServer(0));
        Port = Host->Collaboration().Server().Port();
        Column = orvtest::FirstTextColumn(*Host, tbTable);
        ASSERT_GE(Column, 0);
    }

    void TearDown() override
    {
        RawPeers.clear();
        Peers.clear();
        Host.reset();
        SetDateClock(SavedClock);
    }

    static bool Synced(TPeer& peer)
    {
        return peer.IsClientConnected() && !peer.Collaboration().WaitingForFullState() && peer.Collaboration().LastAcceptedTransaction() >= 1;
    }

    TPeer& Join()
    {
        Peers.push_back(std::make_unique<TPeer>());
        TPeer& peer = *Peers.back();
        peer.Collaboration().ConnectToServer(LocalHost, Port);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Synced(peer); }, Patience));
        return peer;
    }

    // A peer that speaks the wire directly and sends what a test makes.
    TTOOCSClient& JoinRaw(std::vector<std::unique_ptr<TTOOCSEvent>>* received)
    {
        RawPeers.push_back(std::make_unique<TTOOCSClient>(TCollaboration::EventRegistry(), nullptr));
        TTOOCSClient& raw = *RawPeers.back();
        raw.OnReceiveEvent = [received](TTOOCSEvent& event) {
            // Kept as its class and properties: the transport frees the event.
            auto copy = TCollaboration::EventRegistry().Create(event.ClassName());
            for (const TStreamedProperty& property : event.Properties())
                copy->SetProperty(property);
            received->push_back(std::move(copy));
        };
        raw.SetHost(LocalHost);
        raw.SetPort(Port);
        raw.SetActive(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return raw.Active(); }, Patience));
        return raw;
    }

    bool SameAsHost(TPeer& peer, int timeout = Patience)
    {
        return QTest::qWaitFor([&] { return State(peer) == State(*Host); }, timeout);
    }
};

TEST_F(CollaborationTest, EditsOfOneClientReachTheServerAndTheOtherClientInOrder)
{
    TPeer& first = Join();
    TPeer& second = Join();
    ASSERT_TRUE(SameText(State(first), State(*Host)));
    ASSERT_TRUE(SameText(State(second), State(*Host)));
    const std::vector<TEntryData*> tasks = Tasks(first);
    constexpr int Edits = 30;
    for (int i = 0; i < Edits; ++i) {
        TEntryData* entry = tasks[size_t(i) % tasks.size()];
        const QString before = entry->Cells()[Column];
        first.SetCellText(entry, Column, QStringLiteral("edit %1").arg(i), eoLocal);
        // The client's own edit shows only once the server sends it back.
        ASSERT_EQ(entry->Cells()[Column], before);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.Collaboration().LastAcceptedTransaction() == 1 + Edits; }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.Collaboration().LastAcceptedTransaction() == 1 + Edits; }, Patience));
    EXPECT_TRUE(SameText(State(first), State(*Host)));
    EXPECT_TRUE(SameText(State(second), State(*Host)));
    EXPECT_EQ(Tasks(*Host)[size_t(Edits - 1) % tasks.size()]->Cells()[Column],
              QStringLiteral("edit %1").arg(Edits - 1));
    // Numbered per connection: nobody fetched the whole document again.
    EXPECT_EQ(first.Collaboration().LastAcceptedTransaction(), 1 + Edits);
    EXPECT_EQ(second.Collaboration().LastAcceptedTransaction(), 1 + Edits);
    EXPECT_EQ(first.DocumentFileName(), LocalHost + u':' + QString::number(Port));
}

TEST_F(CollaborationTest, AServerEditReachesTheClientNumberedOneMore)
{
    TPeer& client = Join();
    const int64_t before = client.Collaboration().LastAcceptedTransaction();
    TEntryData* entry = Tasks(*Host).front();
    Host->SetCellText(entry, Column, QStringLiteral("from the server"), eoLocal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Collaboration().LastAcceptedTransaction() == before + 1; }, Patience));
    EXPECT_EQ(client.FindEntryById(entry->Id())->Cells()[Column], QStringLiteral("from the server"));
}

// Numbers 5, 6 and 8: 5 and 6 are performed, 8 is not; the client asks for
// the whole document and takes the answer numbered 9, then goes on from it.
TEST_F(CollaborationTest, AGapInTheNumbersFetchesTheWholeDocumentAndAppliesNothingMeanwhile)
{
    TPeer client;
    const int32_t id = Tasks(*Host).front()->Id();
    const auto deliver = [&](TOrvEvent& event, int64_t number) {
        event.SetTransaction(number);
        client.Collaboration().TOOCSClient1ReceiveEvent(event);
    };
    const auto cell = [&] { return client.FindEntryById(id)->Cells()[Column]; };
    const auto edit = [&](int64_t number) {
        TSetNodeDataEvent event(id, Column, QStringLiteral("edit %1").arg(number));
        deliver(event, number);
    };
    deliver(*Host->Collaboration().CreateFullState(), 1);
    ASSERT_TRUE(client.FindEntryById(id));
    for (int64_t number = 2; number <= 6; ++number)
        edit(number);
    EXPECT_EQ(cell(), QStringLiteral("edit 6"));
    edit(8);
    EXPECT_EQ(cell(), QStringLiteral("edit 6"));
    EXPECT_TRUE(client.Collaboration().WaitingForFullState());
    // Waiting for the whole document, the client applies no edit at all.
    edit(9);
    EXPECT_EQ(cell(), QStringLiteral("edit 6"));
    Host->SetCellText(Host->FindEntryById(id), Column, QStringLiteral("whole"), eoLocal);
    deliver(*Host->Collaboration().CreateFullState(), 10);
    EXPECT_FALSE(client.Collaboration().WaitingForFullState());
    EXPECT_EQ(cell(), QStringLiteral("whole"));
    edit(11);
    EXPECT_EQ(cell(), QStringLiteral("edit 11"));
    EXPECT_EQ(client.Collaboration().LastAcceptedTransaction(), 11);
}

TEST_F(CollaborationTest, EditsThatDoNotFitTheDocumentAreDroppedAndTheConnectionStays)
{
    std::vector<std::unique_ptr<TTOOCSEvent>> received;
    TTOOCSClient& raw = JoinRaw(&received);
    const std::string before = State(*Host);
    const int32_t id = Tasks(*Host).front()->Id();
    std::vector<std::unique_ptr<TTOOCSEvent>> hostile;
    hostile.push_back(std::make_unique<TSetNodeDataEvent>(id, 1000000, QStringLiteral("x")));
    hostile.push_back(std::make_unique<TSetNodeDataEvent>(id, Host->GetColumnCount(tbTable), QStringLiteral("x")));
    hostile.push_back(std::make_unique<TSetNodeDataEvent>(987654, Column, QStringLiteral("x")));
    // Only all 64 bits name the entry: 2^32 + id is no id of this document.
    hostile.push_back(std::make_unique<TSetNodeDataEvent>((int64_t(1) << 32) + id, Column, QStringLiteral("x")));
    hostile.push_back(std::make_unique<TDeleteNodeEvent>((int64_t(1) << 32) + id));
    hostile.push_back(std::make_unique<TDeleteNodeEvent>(987654));
    hostile.push_back(std::make_unique<TNewNodeEvent>(5000, tbTable, 1000000, 480, 46000.0));
    hostile.push_back(std::make_unique<TUpdateTableEvent>());
    for (auto& event : hostile)
        ASSERT_TRUE(raw.SendEvent(*event));
    // A request after them is answered: everything before it was handled.
    TOrvGetTableEvent request;
    ASSERT_TRUE(raw.SendEvent(request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, Patience));
    EXPECT_EQ(Host->Collaboration().DroppedEvents(), int64_t(hostile.size()));
    EXPECT_TRUE(SameText(State(*Host), before));
    auto* state = dynamic_cast<TUpdateTableEvent*>(received.front().get());
    ASSERT_TRUE(state);
    EXPECT_TRUE(SameText(state->Storage().join(u'\n').toStdString(), before));
    EXPECT_EQ(state->Transaction(), 1);
}

// Two clients add an entry under the same id at once: the later gets a
// fresh id, and the cells it sends right after under its own id go to it.
TEST_F(CollaborationTest, ClientsChoosingTheSameIdGetEntriesOfTheirOwn)
{
    std::vector<std::unique_ptr<TTOOCSEvent>> received;
    TTOOCSClient& first = JoinRaw(&received);
    TTOOCSClient& second = JoinRaw(&received);
    const int32_t id = Host->NextEntryId();
    const int entries = Host->GetEntryCount(tbTable);
    for (auto [peer, text] : {std::pair{&first, "first"}, std::pair{&second, "second"}}) {
        TNewNodeEvent added(id, tbTable, -1, 480, 46000.0);
        TSetNodeDataEvent cell(id, Column, QString::fromLatin1(text));
        ASSERT_TRUE(peer->SendEvent(added));
        ASSERT_TRUE(peer->SendEvent(cell));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Host->GetEntryCount(tbTable) == entries + 2; }, Patience));
    const auto owner = [&](const char* text) {
        TEntryData* found = nullptr;
        Host->ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            if (entry->Cells()[Column] == QString::fromLatin1(text))
                found = entry;
        });
        return found;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner("first") && owner("second"); }, Patience));
    EXPECT_NE(owner("first")->Id(), owner("second")->Id());
    EXPECT_EQ(owner("first")->Id(), id);
    // Once the second client has seen more of the server, its id names the
    // first client's entry again.
    TSetNodeDataEvent later(id, Column, QStringLiteral("later"));
    later.SetTransaction(7);
    ASSERT_TRUE(second.SendEvent(later));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Host->FindEntryById(id)->Cells()[Column] == QStringLiteral("later"); }, Patience));
    EXPECT_TRUE(owner("second"));
    // Neither asked for the document: the server sent them no edit of it.
    EXPECT_TRUE(received.empty());
}

TEST_F(CollaborationTest, WithChangesFromClientsDisallowedAClientEditChangesNothing)
{
    TPeer& client = Join();
    std::vector<std::unique_ptr<TTOOCSEvent>> received;
    TTOOCSClient& raw = JoinRaw(&received);
    Host->Collaboration().SetAllowClientChanges(false);
    const std::string before = State(*Host);
    const int64_t seen = client.Collaboration().LastAcceptedTransaction();
    TEntryData* entry = Tasks(client).front();
    client.SetCellText(entry, Column, QStringLiteral("refused"), eoLocal);
    TSetNodeDataEvent edit(entry->Id(), Column, QStringLiteral("refused too"));
    ASSERT_TRUE(raw.SendEvent(edit));
    TOrvGetTableEvent request;
    ASSERT_TRUE(raw.SendEvent(request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, Patience));
    EXPECT_TRUE(SameText(State(*Host), before));
    EXPECT_TRUE(SameText(State(client), before));
    EXPECT_EQ(client.Collaboration().LastAcceptedTransaction(), seen);
    EXPECT_FALSE(client.Modified());
    EXPECT_EQ(Host->Collaboration().DroppedEvents(), 0);
}

// The whole document names each entry's id: ids the server no longer has in
// a row still name the same entries on every client.
TEST_F(CollaborationTest, TheWholeDocumentKeepsTheServersIds)
{
    const std::vector<TEntryData*> tasks = Tasks(*Host);
    Host->DeleteEntry(tasks[0], eoLocal);
    TEntryData* target = tasks[1];
    TPeer& client = Join();
    ASSERT_TRUE(SameText(State(client), State(*Host)));
    Host->SetCellText(target, Column, QStringLiteral("by id"), eoLocal);
    ASSERT_TRUE(SameAsHost(client));
    EXPECT_EQ(client.FindEntryById(target->Id())->Cells()[Column], QStringLiteral("by id"));
}

// Undo: a client records nothing, its edits being the server's; the server
// records its own edits only, and forgets them on an entry a client changed
// since. What the server's undo changes reaches the clients.
TEST_F(CollaborationTest, UndoNeverTakesBackAnotherInstancesChange)
{
    TPeer& client = Join();
    const std::vector<TEntryData*> tasks = Tasks(*Host);
    TEntryData* shared = tasks[0];
    TEntryData* own = tasks[1];
    const QString ownBefore = own->Cells()[Column];
    {
        TMainFormDocument::TUndoGroupGuard group(*Host);
        Host->SetCellText(shared, Column, QStringLiteral("server"), eoLocal);
    }
    {
        TMainFormDocument::TUndoGroupGuard group(*Host);
        Host->SetCellText(own, Column, QStringLiteral("server only"), eoLocal);
    }
    ASSERT_TRUE(SameAsHost(client));
    client.SetCellText(client.FindEntryById(shared->Id()), Column, QStringLiteral("client"), eoLocal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shared->Cells()[Column] == QStringLiteral("client"); }, Patience));
    ASSERT_TRUE(SameAsHost(client));
    EXPECT_FALSE(client.UndoRedo().CanUndo());

    // The server's undo takes back its own edit, on its side and the client's.
    ASSERT_TRUE(Host->UndoRedo().CanUndo());
    Host->UndoRedo().Undo();
    EXPECT_EQ(own->Cells()[Column], ownBefore);
    ASSERT_TRUE(SameAsHost(client));
    // Its edit of the entry the client changed since is forgotten.
    EXPECT_FALSE(Host->UndoRedo().CanUndo());
    Host->UndoRedo().Undo();
    EXPECT_EQ(shared->Cells()[Column], QStringLiteral("client"));
    EXPECT_FALSE(client.UndoRedo().CanUndo());
    EXPECT_TRUE(SameText(State(client), State(*Host)));
}

TEST_F(CollaborationTest, AWholeDocumentChangeOnTheServerReachesTheClientsWhole)
{
    TPeer& client = Join();
    const int64_t before = client.Collaboration().LastAcceptedTransaction();
    Host->ActionNewExecute(nullptr);
    ASSERT_TRUE(SameAsHost(client));
    EXPECT_EQ(client.GetEntryCount(tbTable), 0);
    EXPECT_EQ(client.Collaboration().LastAcceptedTransaction(), before + 1);
}

// The server opens another plan while a client's edits of the old one are on
// their way: they name entries by ids that now belong to other entries, so
// they are void, whether they arrive before the new plan went out or after.
// What the client edits once it has the new plan counts again.
TEST_F(CollaborationTest, EditsMadeOnAReplacedDocumentAreDiscarded)
{
    std::vector<std::unique_ptr<TTOOCSEvent>> received;
    TTOOCSClient& raw = JoinRaw(&received);
    TOrvGetTableEvent request;
    ASSERT_TRUE(raw.SendEvent(request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, Patience));
    const int64_t seen = dynamic_cast<TOrvEvent&>(*received.back()).Transaction();

    ASSERT_TRUE(Host->ReadDocument(SamplePlan));
    const std::string replaced = State(*Host);
    // An id of the new plan, which an edit of the old one may name too.
    const int32_t id = Tasks(*Host).front()->Id();
    const int64_t dropped = Host->Collaboration().DroppedEvents();
    // Sent at once, before the new plan can have gone out ...
    TSetNodeDataEvent early(id, Column, QStringLiteral("old plan, early"));
    early.SetTransaction(seen);
    ASSERT_TRUE(raw.SendEvent(early));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, Patience));
    // ... and after it went out, still numbered by the old one.
    TSetNodeDataEvent late(id, Column, QStringLiteral("old plan, late"));
    late.SetTransaction(seen);
    ASSERT_TRUE(raw.SendEvent(late));
    ASSERT_TRUE(raw.SendEvent(request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 3; }, Patience));
    EXPECT_TRUE(SameText(State(*Host), replaced));
    EXPECT_EQ(Host->Collaboration().DroppedEvents(), dropped + 2);

    TSetNodeDataEvent current(id, Column, QStringLiteral("new plan"));
    current.SetTransaction(dynamic_cast<TOrvEvent&>(*received.back()).Transaction());
    ASSERT_TRUE(raw.SendEvent(current));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Host->FindEntryById(id)->Cells()[Column] == QStringLiteral("new plan"); },
                                Patience));
}

// A new entry's position names the resource, not a row of the group tab the
// sending or the receiving instance shows.
TEST_F(CollaborationTest, ANewEntryKeepsItsResourceWhateverGroupEachInstanceShows)
{
    TPeer& client = Join();
    ASSERT_GE(Host->PositionGroups().size(), 3);
    Host->SetGroupTabIndex(1);
    Host->TabControl1Change(nullptr);
    client.SetGroupTabIndex(2);
    client.TabControl1Change(nullptr);
    const int row = 1;
    const QString resource = client.GroupPositions().Caption(row);
    ASSERT_FALSE(resource.isEmpty());
    ASSERT_NE(Host->GroupPositions().Caption(row), resource);
    const int entries = Host->GetEntryCount(tbTable);
    client.AddEntry(client.NextEntryId(), tbTable, eoLocal, 46010.0, 480, row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.GetEntryCount(tbTable) == entries + 1; }, Patience));
    const int position = Host->ColumnOfRole(tbTable, TColumnRole::Position);
    EXPECT_EQ(Tasks(*Host).back()->Cells()[position], resource);
    EXPECT_EQ(Tasks(client).back()->Cells()[position], resource);
    EXPECT_TRUE(SameAsHost(client));
}

TEST_F(CollaborationTest, ALostConnectionReconnectsAndFetchesTheWholeDocument)
{
    TPeer& client = Join();
    Host->Collaboration().StopServer();
    ASSERT_TRUE(Host->Collaboration().StartServer(Port));
    Host->SetCellText(Tasks(*Host).front(), Column, QStringLiteral("while away"), eoLocal);
    const QString lost = QStringLiteral("Connection to 127.0.0.1 was Lost.\rTry to reconnect?");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Messages.contains(lost); }, Patience))
        << client.Messages.join(u'|').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Synced(client); }, Patience))
        << client.IsClientConnected() << client.Collaboration().WaitingForFullState() << client.Collaboration().LastAcceptedTransaction() << " "
        << client.Log.join(u'|').toStdString();
    ASSERT_TRUE(SameAsHost(client));
    // The wait for the connection runs out without a word once it stands;
    // the server's document changed meanwhile, which the user was asked about.
    QTest::qWait(TCollaboration::ReconnectWaitMilliseconds + 200);
    EXPECT_EQ(client.Messages, (QStringList{lost, QStringLiteral("The document of server 127.0.0.1:%1 differs from the "
                                                                 "one received before the connection was lost.\r"
                                                                 "Replace your copy with it?")
                                                      .arg(Port)}));
    EXPECT_EQ(client.DocumentFileName(), LocalHost + u':' + QString::number(Port));
}

// The server ends and comes back with an older document: 40 entries that it
// had sent are gone. A client that changed nothing itself is asked before
// its copy is replaced; one whose user declines keeps the copy, untitled, and
// is no longer connected. Without a change the reconnection asks nothing.
TEST_F(CollaborationTest, ARestartedServerWithAnotherDocumentReplacesACopyOnlyWhenTheUserAgrees)
{
    TPeer& keeps = Join();
    TPeer& takes = Join();
    const std::string received = State(keeps);
    ASSERT_TRUE(SameText(received, State(*Host)));
    Host->Collaboration().StopServer();
    const std::vector<TEntryData*> tasks = Tasks(*Host);
    ASSERT_GE(tasks.size(), size_t(11));
    for (size_t i = 0; i < 10; ++i)
        Host->DeleteEntry(tasks[i], eoLocal);
    keeps.Answers = {mrOk, mrCancel};
    takes.Answers = {mrOk, mrOk};
    ASSERT_TRUE(Host->Collaboration().StartServer(Port));
    const QString differs = QStringLiteral("The document of server 127.0.0.1:%1 differs from the one received before "
                                           "the connection was lost.\rReplace your copy with it?")
                                .arg(Port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return takes.Messages.contains(differs) && keeps.Messages.contains(differs); },
                                Patience))
        << keeps.Messages.join(u'|').toStdString();
    ASSERT_TRUE(SameAsHost(takes));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keeps.Collaboration().Client().Opened(); }, Patience));
    EXPECT_TRUE(SameText(State(keeps), received));
    EXPECT_FALSE(keeps.IsClientConnected());
    EXPECT_TRUE(keeps.Untitled());

    // Back with the same document: nothing to ask.
    Host->Collaboration().StopServer();
    takes.Answers = {mrOk};
    ASSERT_TRUE(Host->Collaboration().StartServer(Port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return takes.Messages.size() == 3; }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Synced(takes); }, Patience));
    EXPECT_TRUE(SameAsHost(takes));
    QTest::qWait(100);
    EXPECT_EQ(takes.Messages.size(), 3) << takes.Messages.join(u'|').toStdString();
}

// A long operation on a client (an open, a print) lets the event loop run
// to repaint its progress; the server's edits that arrive meanwhile wait
// until it is done, then apply in their order.
TEST_F(CollaborationTest, EditsArrivingDuringALongOperationWaitUntilItEnds)
{
    TPeer& client = Join();
    const std::vector<TEntryData*> tasks = Tasks(*Host);
    const int32_t first = tasks[0]->Id();
    const int32_t second = tasks[1]->Id();
    const int64_t accepted = client.Collaboration().LastAcceptedTransaction();
    client.BeginBusy(QStringLiteral("a long operation"));
    Host->SetCellText(tasks[0], Column, QStringLiteral("one"), eoLocal);
    Host->DeleteEntry(tasks[1], eoLocal);
    Host->SetCellText(tasks[0], Column, QStringLiteral("two"), eoLocal);
    // The progress window repaints: the event loop runs for a while.
    QTest::qWait(300);
    EXPECT_EQ(client.Collaboration().LastAcceptedTransaction(), accepted);
    EXPECT_NE(client.FindEntryById(second), nullptr);
    EXPECT_NE(client.FindEntryById(first)->Cells()[Column], QStringLiteral("one"));
    client.EndBusy();
    ASSERT_TRUE(SameAsHost(client));
    EXPECT_EQ(client.Collaboration().LastAcceptedTransaction(), accepted + 3);
    EXPECT_EQ(client.FindEntryById(second), nullptr);
    EXPECT_EQ(client.FindEntryById(first)->Cells()[Column], QStringLiteral("two"));
}

TEST_F(CollaborationTest, AReconnectionThatFindsNoServerLeavesAnUntitledDocument)
{
    TPeer& client = Join();
    Host->Collaboration().StopServer();
    // The reason is told, and the user chooses whether to keep trying.
    const QString failed =
        QStringLiteral("Cannot establish connection to server 127.0.0.1:\rConnection refused\rKeep trying to connect?");
    client.Answers = {mrOk, mrCancel};
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Messages.contains(failed); }, Patience))
        << client.Messages.join(u'|').toStdString();
    EXPECT_TRUE(client.Untitled());
    EXPECT_EQ(client.DocumentFileName(), QStringLiteral("New Table.orv"));
    EXPECT_FALSE(client.Collaboration().Client().Opened());
    EXPECT_FALSE(client.Collaboration().Client().Retrying());
}

// End cells are computed by every instance from the start and the length
// and never sent: one that a client sends is refused and logged, like any
// edit that does not fit, and no instance stores it.
TEST_F(CollaborationTest, AnEndCellFromAClientIsRefusedAndLogged)
{
    TPeer& watcher = Join();
    std::vector<std::unique_ptr<TTOOCSEvent>> received;
    TTOOCSClient& raw = JoinRaw(&received);
    const int end = Host->ColumnOfRole(tbTable, TColumnRole::End);
    ASSERT_GE(end, 0);
    TEntryData* entry = Tasks(*Host).front();
    const QString start = entry->Cells()[Host->ColumnOfRole(tbTable, TColumnRole::Start)];
    ASSERT_NE(entry->Cells()[end], start);
    const std::string before = State(*Host);
    TSetNodeDataEvent edit(entry->Id(), end, start);
    ASSERT_TRUE(raw.SendEvent(edit));
    // A request after it is answered: the edit was handled before.
    TOrvGetTableEvent request;
    ASSERT_TRUE(raw.SendEvent(request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, Patience));
    EXPECT_EQ(Host->Collaboration().DroppedEvents(), 1);
    EXPECT_NE(entry->Cells()[end], start);
    EXPECT_TRUE(SameText(State(*Host), before));
    EXPECT_EQ(Host->Log.filter(QStringLiteral("End cell")).size(), 1) << Host->Log.join(u'|').toStdString();
    EXPECT_TRUE(SameAsHost(watcher));
    EXPECT_TRUE(raw.Active());
}

// A server whose stream the client cannot read is as good as gone: the
// client closes the connection and asks, as when the server closes it.
TEST_F(CollaborationTest, AStreamTheClientCannotReadIsALostConnection)
{
    const QByteArray small = nettest::Frame(QByteArray(10, 'a'));
    QByteArray shortBlocks = small;
    shortBlocks.replace(0, 4, nettest::Le32(100));
    struct Case
    {
        const char* Name;
        QByteArray Bytes;
    };
    const Case cases[] = {
        {"a message longer than the limit", nettest::Le32(TTOOCSLimits().MaxMessageSize + 1)},
        {"a block of 65,535 bytes", nettest::Le32(10) + QByteArray("\xff\xff", 2) + nettest::Noise(65535, 7)},
        {"blocks that do not make the declared length", shortBlocks},
    };
    const QString lost = QStringLiteral("Connection to 127.0.0.1 was Lost.\rTry to reconnect?");
    for (const Case& c : cases) {
        QTcpServer hostile;
        ASSERT_TRUE(hostile.listen(QHostAddress::LocalHost));
        QObject::connect(&hostile, &QTcpServer::newConnection, &hostile,
                         [&] { hostile.nextPendingConnection()->write(c.Bytes); });
        TPeer peer;
        peer.Answers = {mrCancel};
        peer.Collaboration().ConnectToServer(LocalHost, hostile.serverPort());
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer.Messages.contains(lost); }, Patience))
            << c.Name << ": " << peer.Messages.join(u'|').toStdString();
        EXPECT_FALSE(peer.Collaboration().Client().Opened()) << c.Name;
        EXPECT_FALSE(peer.IsClientConnected()) << c.Name;
    }
}

} // namespace
