#pragma once
// The program with a person's gestures played into it (the signal driver,
// tests/app/signaldriver), in folders of the test's own: the scenario's
// gestures start once the window shows, the program tells on standard output
// when it has reached the scenario's state, and the test then ends it by a
// signal and judges what it left behind.
#include "ProgramRunner.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <optional>

namespace orvapp {

// Files under `folder` (recursively) whose names match `pattern`.
inline QStringList FilesIn(const QString& folder, const QString& pattern)
{
    QStringList found;
    QDirIterator files(folder, {pattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        found.append(files.next());
    return found;
}

class TDrivenProgram
{
public:
    TDrivenProgram(const QString& scenario, const QString& document, const QString& work, const QString& temporary,
                   const QString& file = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.Path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        environment.insert(QStringLiteral("ORV_DRIVER_SCENARIO"), scenario);
        environment.insert(QStringLiteral("ORV_DRIVER_FILE"), file);
        FProcess.setProcessEnvironment(environment);
        FProcess.setWorkingDirectory(work);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral(ORV_SIGNAL_DRIVER), {document});
    }
    ~TDrivenProgram()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    TDrivenProgram(const TDrivenProgram&) = delete;
    TDrivenProgram& operator=(const TDrivenProgram&) = delete;

    // The program has told that it is in the scenario's state; the ceiling
    // is only against a program that never gets there.
    bool Reached()
    {
        return QTest::qWaitFor(
                   [&] {
                       FOutput += FProcess.readAllStandardOutput();
                       return FOutput.contains("reached\n") || FProcess.state() == QProcess::NotRunning;
                   },
                   180000) &&
               FOutput.contains("reached\n");
    }
    // SIGTERM; true when the program then ended by itself with exit code 0.
    // The ceiling is only against a hang: what the program leaves behind
    // shows whether it stopped its work or ran it to the end.
    bool EndsBySigterm()
    {
        FProcess.terminate();
        return FProcess.waitForFinished(120000) && FProcess.exitStatus() == QProcess::NormalExit &&
               FProcess.exitCode() == 0;
    }
    // The number the program told on a line "<name> <number>" before it
    // reached its state.
    std::optional<qint64> Told(const QByteArray& name) const
    {
        for (const QByteArray& line : FOutput.split('\n')) {
            if (!line.startsWith(name + ' '))
                continue;
            bool ok = false;
            const qint64 value = line.mid(name.size() + 1).toLongLong(&ok);
            if (ok)
                return value;
        }
        return std::nullopt;
    }

private:
    TRuntimeFolder FRuntime;
    QProcess FProcess;
    QByteArray FOutput;
};

} // namespace orvapp
