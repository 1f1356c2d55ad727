#pragma once
// Runs the real program as a test runs it: the executable with a document
// argument, headless, in a runtime folder of the test's own, so that tests
// running in parallel never see each other's instances. Requests go to an
// instance over its socket, as another instance would send them.
#include "app/InstanceChannel.h"

#include <QJsonValue>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace orvapp {

// Puts a variable of the environment in force for the scope.
class TEnvironmentScope
{
public:
    TEnvironmentScope(const char* name, const QByteArray& value) : FName(name), FSaved(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~TEnvironmentScope() { qputenv(FName, FSaved); }

private:
    const char* FName;
    QByteArray FSaved;
};

// One runtime folder shared by the instances of one test.
class TRuntimeFolder
{
public:
    TRuntimeFolder() = default;
    QString Path() const { return FDir.path(); }
    QString InstanceFolder() const { return FDir.path() + QStringLiteral("/orv"); }
    QString SocketOf(qint64 processId) const
    {
        return InstanceFolder() + QStringLiteral("/instance-") + QString::number(processId);
    }

private:
    QTemporaryDir FDir;
};

// Sends a request to the socket and reads the one-line answer; nothing
// when the instance does not answer within the timeout. The waits run the
// event loop, so the instance may live in this process too.
inline std::optional<QJsonValue> AskInstance(const QString& socketPath, const QString& request, int timeout = 5000)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    static_cast<void>(QTest::qWaitFor([&] { return socket.state() != QLocalSocket::ConnectingState; }, timeout));
    if (socket.state() != QLocalSocket::ConnectedState)
        return std::nullopt;
    socket.write(request.toUtf8() + '\n');
    QByteArray answer;
    const bool answered = QTest::qWaitFor(
        [&] {
            if (socket.isOpen())
                answer += socket.readAll();
            return answer.contains('\n') || socket.state() != QLocalSocket::ConnectedState;
        },
        timeout);
    if (!answered || !answer.contains('\n'))
        return std::nullopt;
    return DecodeInstanceAnswer(answer.left(answer.indexOf('\n')));
}

// Sends a request that has no answer.
inline bool TellInstance(const QString& socketPath, const QString& request)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    static_cast<void>(QTest::qWaitFor([&] { return socket.state() != QLocalSocket::ConnectingState; }, 5000));
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    socket.write(request.toUtf8() + '\n');
    const bool written = QTest::qWaitFor([&] { return socket.bytesToWrite() == 0; }, 5000);
    socket.disconnectFromServer();
    return written;
}

class TProgram
{
public:
    TProgram(const TRuntimeFolder& runtime, const QStringList& arguments, const QString& workingFolder)
        : FRuntime(runtime)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.Path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        FProcess.setProcessEnvironment(environment);
        FProcess.setWorkingDirectory(workingFolder);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral(ORV_EXECUTABLE), arguments);
    }
    ~TProgram()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    bool Started() { return FProcess.waitForStarted(10000); }
    qint64 ProcessId() const { return FProcess.processId(); }
    QString Socket() const { return FRuntime.SocketOf(ProcessId()); }
    std::optional<QJsonValue> Ask(const QString& request) const { return AskInstance(Socket(), request); }
    QString Caption() const
    {
        const std::optional<QJsonValue> answer = Ask(QStringLiteral("caption"));
        return answer ? answer->toString() : QString();
    }
    bool Tell(const QString& request) const { return TellInstance(Socket(), request); }
    void Terminate() { FProcess.terminate(); }
    // True when the program ended by itself with exit code 0.
    bool FinishedCleanly()
    {
        return FProcess.waitForFinished(20000) && FProcess.exitStatus() == QProcess::NormalExit &&
               FProcess.exitCode() == 0;
    }

private:
    const TRuntimeFolder& FRuntime;
    QProcess FProcess;
};

} // namespace orvapp
