// A server and two clients as three processes on 127.0.0.1: each client
// takes the whole document once, 200 edits made on one client reach the
// server and the other client, and the three documents end up the same,
// entry ids included. And two clients that start before their server: the
// one that changed its document meanwhile keeps it, the other joins.
#include "common/HangCeiling.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString SamplePlan = QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv");
// Only against a hang; a loaded machine may take its time.
constexpr int Patience = orvtest::HangCeiling;

class THost
{
public:
    explicit THost(const QStringList& arguments)
    {
        FProcess.setProgram(QStringLiteral(ORV_COLLABORATION_HOST));
        FProcess.setArguments(arguments);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start();
    }
    ~THost()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        Send(QStringLiteral("quit"));
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    THost(const THost&) = delete;
    THost& operator=(const THost&) = delete;

    void Send(const QString& command) { FProcess.write((command + u'\n').toUtf8()); }

    // The next line the host prints; empty when none comes in time.
    QString ReadLine(int timeout = Patience)
    {
        while (!FProcess.canReadLine()) {
            if (!FProcess.waitForReadyRead(timeout))
                return QString();
        }
        return QString::fromUtf8(FProcess.readLine()).trimmed();
    }

    // Writes the host's document into `file`; answers the last number it accepted.
    qint64 State(const QString& file)
    {
        Send(QStringLiteral("state ") + file);
        const QString line = ReadLine();
        return line.startsWith(QStringLiteral("state ")) ? line.mid(6).toLongLong() : -1;
    }

private:
    QProcess FProcess;
};

QByteArray Contents(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CollaborationProcessTest, TwoHundredEditsOfOneClientReachTheServerAndTheOtherClient)
{
    QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("served.orv"));
    ASSERT_TRUE(QFile::copy(SamplePlan, document));
    THost server({QStringLiteral("serve"), document});
    const QString served = server.ReadLine();
    ASSERT_TRUE(served.startsWith(QStringLiteral("port "))) << served.toStdString();
    const QString port = served.mid(5);
    THost editor({QStringLiteral("join"), port});
    THost watcher({QStringLiteral("join"), port});
    ASSERT_EQ(editor.ReadLine(), QStringLiteral("joined"));
    ASSERT_EQ(watcher.ReadLine(), QStringLiteral("joined"));

    constexpr int Edits = 200;
    editor.Send(QStringLiteral("edit %1").arg(Edits));
    const QString editorState = folder.filePath(QStringLiteral("editor.txt"));
    const QString watcherState = folder.filePath(QStringLiteral("watcher.txt"));
    const QString serverState = folder.filePath(QStringLiteral("server.txt"));
    // Each client accepts the whole document as number 1 and then every
    // edit in turn; a second whole document would have taken numbers too.
    qint64 editorSeen = 0;
    qint64 watcherSeen = 0;
    for (int round = 0; round < 400 && (editorSeen < 1 + Edits || watcherSeen < 1 + Edits); ++round) {
        editorSeen = editor.State(editorState);
        watcherSeen = watcher.State(watcherState);
        ASSERT_GE(editorSeen, 1);
        ASSERT_GE(watcherSeen, 1);
    }
    EXPECT_EQ(editorSeen, 1 + Edits);
    EXPECT_EQ(watcherSeen, 1 + Edits);
    ASSERT_EQ(server.State(serverState), 0);
    const QByteArray expected = Contents(serverState);
    ASSERT_TRUE(expected.contains("=edit 199\n"));
    EXPECT_EQ(Contents(editorState), expected);
    EXPECT_EQ(Contents(watcherState), expected);
}

// Both clients find no server at first and are told why; one edits its
// document meanwhile. When the server comes up on the port, the other takes
// its document, while the one that edited is not replaced unasked: the
// window cannot save here, so it keeps the edits and stops trying.
TEST(CollaborationProcessTest, AClientThatEditedWhileTheServerWasDownKeepsItsEditsWhenTheServerComesBack)
{
    QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("served.orv"));
    ASSERT_TRUE(QFile::copy(SamplePlan, document));
    QString port;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = QString::number(probe.serverPort());
    }
    const QString own = folder.filePath(QStringLiteral("own.orv"));
    ASSERT_TRUE(QFile::copy(SamplePlan, own));
    const QString retry = QStringLiteral("100");
    THost editor({QStringLiteral("join"), port, retry, own});
    THost waiter({QStringLiteral("join"), port, retry});
    const QString refused = QStringLiteral(
        "asked Cannot establish connection to server 127.0.0.1:|Connection refused|Keep trying to connect?");
    ASSERT_EQ(editor.ReadLine(), refused);
    ASSERT_EQ(waiter.ReadLine(), refused);

    constexpr int Edits = 3;
    editor.Send(QStringLiteral("edit %1").arg(Edits));
    const QString editorState = folder.filePath(QStringLiteral("editor.txt"));
    ASSERT_EQ(editor.State(editorState), 0);
    const QByteArray edited = Contents(editorState);
    ASSERT_TRUE(edited.contains("=edit 2\n"));

    THost server({QStringLiteral("serve"), document, port});
    ASSERT_EQ(server.ReadLine(), QStringLiteral("port ") + port);
    EXPECT_EQ(waiter.ReadLine(), QStringLiteral("joined"));
    EXPECT_EQ(editor.ReadLine(), QStringLiteral("keep"));
    // Several more retry intervals: nothing connects it behind its back.
    QTest::qWait(1000);
    EXPECT_EQ(editor.State(editorState), 0);
    EXPECT_EQ(Contents(editorState), edited);

    const QString serverState = folder.filePath(QStringLiteral("server.txt"));
    const QString waiterState = folder.filePath(QStringLiteral("waiter.txt"));
    ASSERT_EQ(server.State(serverState), 0);
    EXPECT_FALSE(Contents(serverState).contains("=edit "));
    EXPECT_EQ(waiter.State(waiterState), 1);
    EXPECT_EQ(Contents(waiterState), Contents(serverState));
}

} // namespace
