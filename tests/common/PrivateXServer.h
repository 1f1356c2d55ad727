#pragma once
// A display of its own for code that must speak to a real X server, whatever
// the environment names: Xvfb picks a free display number and tells it
// (-displayfd), listening on no TCP port. Ended with the object. Needs no
// QCoreApplication: the waits are QProcess's own.
#include "tests/common/HangCeiling.h"
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace orvtest {

class TPrivateXServer
{
public:
    // `screen` as Xvfb takes it ("1024x768x24"); `extra` are further arguments.
    explicit TPrivateXServer(const QString& screen = QStringLiteral("1024x768x24"), const QStringList& extra = {})
    {
        FServer.setProgram(QStringLiteral("Xvfb"));
        FServer.setArguments(QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                         QStringLiteral("0"), screen, QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")} +
                             extra);
        FServer.start();
        if (!FServer.waitForStarted(orvtest::HangCeiling)) {
            FProblem = QStringLiteral("Xvfb did not start");
            return;
        }
        QByteArray number;
        while (!number.contains('\n') && FServer.waitForReadyRead(orvtest::HangCeiling))
            number += FServer.readAllStandardOutput();
        number = number.trimmed();
        if (number.isEmpty()) {
            FProblem = QStringLiteral("Xvfb named no display");
            Stop();
            return;
        }
        FDisplay = ":" + number;
    }
    ~TPrivateXServer() { Stop(); }
    TPrivateXServer(const TPrivateXServer&) = delete;
    TPrivateXServer& operator=(const TPrivateXServer&) = delete;

    bool Running() const { return FProblem.isEmpty(); }
    // Why the server is not running; empty when it runs.
    const QString& Problem() const { return FProblem; }
    // ":N", the value for DISPLAY.
    const QByteArray& DisplayName() const { return FDisplay; }

private:
    void Stop()
    {
        if (FServer.state() == QProcess::NotRunning)
            return;
        FServer.terminate();
        if (!FServer.waitForFinished(3000)) {
            FServer.kill();
            FServer.waitForFinished(3000);
        }
    }

    QProcess FServer;
    QString FProblem;
    QByteArray FDisplay;
};

} // namespace orvtest
