#pragma once
// Runs the real program as a test runs it: the executable with a document
// argument, headless, in a runtime folder of the test's own, so that tests
// running in parallel never see each other's instances. Requests go to an
// instance over its socket, as another instance would send them.
#include "app/InstanceChannel.h"
#include "common/HangCeiling.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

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

// The languages shipped beside the program, copied where the installed
// program finds them (the data folder `dataPath`, made the user's data home
// for as long as `dataHome` lives), so that the Language menu offers them.
inline void InstallShippedLanguages(const QString& dataPath, std::unique_ptr<TEnvironmentScope>& dataHome)
{
    const QString shipped = QFileInfo(QStringLiteral(ORV_EXECUTABLE)).absolutePath() + QStringLiteral("/languages");
    const QString installed = dataPath + QStringLiteral("/orv/languages");
    ASSERT_TRUE(QDir().mkpath(installed));
    for (const char* name : {"Deutsch.lng", "English.lng"})
        ASSERT_TRUE(QFile::copy(shipped + u'/' + QLatin1String(name), installed + u'/' + QLatin1String(name)));
    dataHome = std::make_unique<TEnvironmentScope>("XDG_DATA_HOME", dataPath.toLocal8Bit());
}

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

inline int RemainingOf(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
}

// Sends a request to the socket and reads the one-line answer; nothing
// when the instance does not answer by the deadline. The waits run the
// event loop, so the instance may live in this process too.
inline std::optional<QJsonValue> AskInstance(const QString& socketPath, const QString& request, QDeadlineTimer deadline)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    static_cast<void>(
        QTest::qWaitFor([&] { return socket.state() != QLocalSocket::ConnectingState; }, RemainingOf(deadline)));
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
        RemainingOf(deadline));
    if (!answered || !answer.contains('\n'))
        return std::nullopt;
    return DecodeInstanceAnswer(answer.left(answer.indexOf('\n')));
}

inline std::optional<QJsonValue> AskInstance(const QString& socketPath, const QString& request,
                                             int timeout = orvtest::HangCeiling)
{
    return AskInstance(socketPath, request, QDeadlineTimer(timeout));
}

// Sends a request that has no answer.
inline bool TellInstance(const QString& socketPath, const QString& request)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    static_cast<void>(
        QTest::qWaitFor([&] { return socket.state() != QLocalSocket::ConnectingState; }, orvtest::HangCeiling));
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    socket.write(request.toUtf8() + '\n');
    const bool written = QTest::qWaitFor([&] { return socket.bytesToWrite() == 0; }, orvtest::HangCeiling);
    socket.disconnectFromServer();
    return written;
}

// How a program is started besides its arguments.
struct TProgramOptions
{
    // Variables set (to a value) or removed (nothing) after the runtime folder's.
    QList<std::pair<QString, std::optional<QString>>> Environment;
    // The program's limit of open files; 0 leaves the inherited one.
    rlim_t OpenFileLimit = 0;
    // Where the program's socket is, when not in the runtime folder.
    QString InstanceFolder;
};

class TProgram
{
public:
    TProgram(const TRuntimeFolder& runtime, const QStringList& arguments, const QString& workingFolder,
             TProgramOptions options = {})
        : FRuntime(runtime), FInstanceFolder(options.InstanceFolder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.Path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto& [name, value] : options.Environment) {
            if (value)
                environment.insert(name, *value);
            else
                environment.remove(name);
        }
        if (options.OpenFileLimit > 0) {
            // Runs in the child between fork and exec: only async-signal-safe calls.
            FProcess.setChildProcessModifier([limit = options.OpenFileLimit] {
                const rlimit files{limit, limit};
                ::setrlimit(RLIMIT_NOFILE, &files);
            });
        }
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

    bool Started() { return FProcess.waitForStarted(orvtest::HangCeiling); }
    qint64 ProcessId() const { return FProcess.processId(); }
    QString Socket() const
    {
        if (FInstanceFolder.isEmpty())
            return FRuntime.SocketOf(ProcessId());
        return FInstanceFolder + QStringLiteral("/instance-") + QString::number(ProcessId());
    }
    std::optional<QJsonValue> Ask(const QString& request) const { return AskInstance(Socket(), request); }
    QString Caption() const
    {
        const std::optional<QJsonValue> answer = Ask(QStringLiteral("caption"));
        return answer ? answer->toString() : QString();
    }
    bool Tell(const QString& request) const { return TellInstance(Socket(), request); }
    void Terminate() { FProcess.terminate(); }
    // True when the program ended by itself with exit code 0.
    bool FinishedCleanly(int timeout = orvtest::HangCeiling)
    {
        if (!FProcess.waitForFinished(timeout)) {
            if (timeout >= orvtest::HangCeiling)
                PrintStacks();
            return false;
        }
        return FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0;
    }
    // A program that did not end within the ceiling against a hang hangs, or
    // waits for something: its threads' stacks say where, in the test's
    // output, since a hang under load is seldom seen twice.
    void PrintStacks() const
    {
        if (ProcessId() <= 0 || QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty())
            return;
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        gdb.start(QStringLiteral("gdb"), {QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(ProcessId()),
                                          QStringLiteral("-ex"), QStringLiteral("thread apply all bt 40")});
        if (!gdb.waitForFinished(orvtest::HangCeiling))
            gdb.kill();
        std::fprintf(stderr, "The program %lld did not end; its stacks:\n%s\n", ProcessId(),
                     gdb.readAll().constData());
    }
    // The window is up: the running event loop answers on the socket
    // within `timeout` of the call.
    bool AnswersWithin(int timeout) const
    {
        const QDeadlineTimer deadline(timeout);
        return QTest::qWaitFor(
            [&] {
                const std::optional<QJsonValue> answer = AskInstance(Socket(), QStringLiteral("caption"), deadline);
                return answer && !answer->toString().isEmpty();
            },
            RemainingOf(deadline));
    }
    // SIGTERM ends the program cleanly within `timeout`.
    bool EndsBySigtermWithin(int timeout)
    {
        FProcess.terminate();
        return FinishedCleanly(timeout);
    }
    // The processor time the program has spent so far, in seconds: user and
    // system time of all its threads. Unlike the time on the wall, a loaded
    // machine hardly changes it; nothing when it cannot be read.
    std::optional<double> CpuSeconds() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(ProcessId()));
        if (ProcessId() <= 0 || !stat.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The fields after the command, which may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // From the state (the third field) on: user time is the 14th, system time the 15th.
        constexpr int UserTime = 14 - 3;
        constexpr int SystemTime = 15 - 3;
        if (fields.size() <= SystemTime)
            return std::nullopt;
        bool userOk = false;
        bool systemOk = false;
        const double ticks = double(fields[UserTime].toULongLong(&userOk) + fields[SystemTime].toULongLong(&systemOk));
        if (!userOk || !systemOk)
            return std::nullopt;
        return ticks / double(::sysconf(_SC_CLK_TCK));
    }

private:
    const TRuntimeFolder& FRuntime;
    QString FInstanceFolder;
    QProcess FProcess;
};

// What a program costs that was given something hostile, against what the
// same program costs given something sound, both in processor time: the
// hostile one may cost a little more (a message, a log line, the noise of a
// loaded machine) but never what reading, expanding or laying out the
// hostile thing would cost.
inline bool CostsAboutAsMuchAs(double hostile, double sound)
{
    constexpr double Factor = 1.5;
    constexpr double Slack = 0.25;
    return hostile <= Factor * sound + Slack;
}

// The Window menu's windows as "text" or "text*" for the checked one. The
// menu starts with "&New" and a separator; without them the list keeps
// whatever stands first, so that no expected list matches.
inline QStringList WindowMenuOf(const TProgram& program)
{
    QStringList items;
    const std::optional<QJsonValue> answer = program.Ask(QStringLiteral("window-menu"));
    if (!answer)
        return items;
    for (const QJsonValue& item : answer->toArray()) {
        const QJsonObject object = item.toObject();
        items.append(object.value(QStringLiteral("text")).toString() +
                     (object.value(QStringLiteral("checked")).toBool() ? QStringLiteral("*") : QString()));
    }
    if (items.mid(0, 2) == QStringList{QStringLiteral("&New"), QString()})
        items.remove(0, 2);
    return items;
}

} // namespace orvapp
