// A server that opens a document lets the event loop run while the document
// is read: a question of the open waits for its answer, the progress
// repaints. What its clients send meanwhile waits for the open to end, so
// that no client is answered from half a document.
#include "SamplePlan.h"
#include "app/MainForm.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "common/ModalAnswer.h"
#include "document/LockFile.h"
#include "network/Collaboration.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Only against a hang; a loaded machine may take its time.
constexpr int Patience = orvtest::HangCeiling;

// The tasks a whole document sent over the wire holds.
qsizetype TasksOf(const TUpdateTableEvent& state)
{
    return std::count_if(state.Storage().cbegin(), state.Storage().cend(),
                         [](const QString& line) { return line.startsWith(QStringLiteral("[tbTableItem")); });
}

} // namespace

// The document's lock is another's, so the open asks before it reads the
// file; a client asks for the whole document while that question waits.
// It is answered once the document is read, with every task of it.
TEST(OpenWhileServingTest, AClientAskingWhileTheServerOpensGetsTheWholeDocument)
{
    const QTemporaryDir work;
    const QString plan = orvapp::CopySample(work, QStringLiteral("served.orv"));
    TLockFile otherLock;
    ASSERT_EQ(otherLock.Acquire(plan + u'~', TLockRecord{QStringLiteral("someone"), QStringLiteral("elsewhere")}),
              TLockFile::TResult::Locked);
    TMainForm server;
    server.SetSettingsFileName(work.filePath(QStringLiteral("Orv.ini")));
    ASSERT_TRUE(server.Collaboration().StartServer(0));

    std::vector<qsizetype> received;
    TTOOCSClient client(TCollaboration::EventRegistry(), nullptr);
    client.OnReceiveEvent = [&](TTOOCSEvent& event) {
        if (const auto* state = dynamic_cast<TUpdateTableEvent*>(&event))
            received.push_back(TasksOf(*state));
    };
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(server.Collaboration().Server().Port());
    client.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Active(); }, Patience));

    bool asked = false;
    orvtest::AnswerWhenModal<TMessageForm>([&](TMessageForm* question) {
        asked = question->Message->text().contains(QStringLiteral("is used by"));
        TOrvGetTableEvent request;
        EXPECT_TRUE(client.SendEvent(request));
        // A server that answers at once has done so well within this.
        orvtest::RunLoopUntil([&] { return !received.empty(); }, 1500);
        question->Buttons.front()->click();
    });
    server.OpenDocument(plan);
    ASSERT_TRUE(asked) << "the open asked nothing";
    const qsizetype tasks = server.GetEntryCount(tbTable);
    ASSERT_GT(tasks, 10);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, Patience)) << "the client got no answer";
    for (const qsizetype got : received)
        EXPECT_EQ(got, tasks) << "a client was sent a document half read";
}
