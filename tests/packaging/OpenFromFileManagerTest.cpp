// Opening a document from a file manager, the way the desktop does it:
// `xdg-open` (a desktop without a session of its own) and `gio open`
// (GNOME) find the program through its file type and menu entry and start
// it with the document; opening a document that a running instance has
// open hands it to that instance, and the process started for it ends
// without a window of its own.
#include "DesktopFolder.h"
#include "app/ProgramRunner.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

using orvapp::AskInstance;
using orvapp::TellInstance;
using orvapp::TEnvironmentScope;
using orvpackaging::TDesktopFolder;

// Long enough for a loaded machine to start the program; only a hang reaches it.
constexpr int StartCeiling = 60000;

class OpenFromFileManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Desktop.Valid()) << Desktop.Problem().toStdString();
        Plan = Desktop.Path(QStringLiteral("plans/workshop plan.orv"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv"), Plan));
    }

    void TearDown() override
    {
        // Every instance still running is closed as another instance would
        // close it; the openers end with the programs they started.
        for (const QString& socket : Sockets())
            TellInstance(socket, QStringLiteral("close"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Sockets().isEmpty(); }, StartCeiling));
        // One that does not end (a failed test) is ended by its process id,
        // which its socket's name holds, so that it outlives no test.
        for (const QString& socket : Sockets()) {
            const qint64 processId = socket.section(u'-', -1).toLongLong();
            if (processId > 0)
                ::kill(pid_t(processId), SIGKILL);
        }
        for (QProcess* opener : Openers) {
            if (!opener->waitForFinished(StartCeiling)) {
                opener->kill();
                opener->waitForFinished();
            }
            delete opener;
        }
    }

    // Opens the document as a file manager of `desktop` does, with `tool`.
    QProcess* Open(const QStringList& tool, const QString& desktop, const QString& document)
    {
        auto* opener = new QProcess;
        Openers.append(opener);
        opener->setProcessEnvironment(Desktop.Environment(desktop));
        opener->setWorkingDirectory(Desktop.Path(QStringLiteral("home")));
        // Its output is not read: a program it leaves behind holds no pipe of the test runner.
        opener->setStandardOutputFile(QProcess::nullDevice());
        opener->setStandardErrorFile(QProcess::nullDevice());
        opener->start(tool.front(), tool.mid(1) + QStringList{document});
        return opener;
    }

    // The sockets of the running instances.
    QStringList Sockets() const
    {
        const QString folder = Desktop.RuntimeFolder() + QStringLiteral("/orv");
        QStringList sockets;
        for (const QString& name : QDir(folder).entryList(QDir::System | QDir::Files))
            sockets.append(folder + u'/' + name);
        return sockets;
    }

    // The captions of the running instances that answer.
    QStringList Captions() const
    {
        QStringList captions;
        for (const QString& socket : Sockets()) {
            if (const std::optional<QJsonValue> caption = AskInstance(socket, QStringLiteral("caption"), 2000))
                captions.append(caption->toString());
        }
        return captions;
    }

    bool ShowsPlanWithin(int timeout) const
    {
        return QTest::qWaitFor([&] { return Captions() == QStringList{QStringLiteral("Orv - ") + Plan}; }, timeout);
    }

    TDesktopFolder Desktop;
    QString Plan;
    QList<QProcess*> Openers;
};

struct TOpener
{
    const char* Name;
    QStringList Tool;
    QString Desktop;
};

class OpenFromFileManagerCaseTest : public OpenFromFileManagerTest, public ::testing::WithParamInterface<TOpener>
{
};

TEST_P(OpenFromFileManagerCaseTest, StartsTheProgramWithTheDocument)
{
    Open(GetParam().Tool, GetParam().Desktop, Plan);
    ASSERT_TRUE(ShowsPlanWithin(StartCeiling)) << "instances: " << Captions().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, OpenFromFileManagerCaseTest,
    ::testing::Values(TOpener{"xdg_open", {QStringLiteral("xdg-open")}, QString()},
                      TOpener{"gio_open", {QStringLiteral("gio"), QStringLiteral("open")}, QStringLiteral("GNOME")}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(OpenFromFileManagerTest, ADocumentOpenInAnInstanceIsHandedToIt)
{
    QProcess* first = Open({QStringLiteral("xdg-open")}, QString(), Plan);
    ASSERT_TRUE(ShowsPlanWithin(StartCeiling));
    const QStringList running = Sockets();

    // Opened again, by another spelling of its path: the process started
    // for it hands it over and ends; the first instance goes on with it.
    const QString again = Desktop.Path(QStringLiteral("plans/./workshop plan.orv"));
    QProcess* second = Open({QStringLiteral("xdg-open")}, QString(), again);
    ASSERT_TRUE(second->waitForFinished(StartCeiling)) << "the second opening ended";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(Sockets(), running);
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("Orv - ") + Plan});
    EXPECT_EQ(first->state(), QProcess::Running);
}

} // namespace
