#include "app/MainForm.h"

#include "app/InstanceChannel.h"
#include "document/Language.h"

#include <QAction>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <algorithm>

bool TMainForm::StartInstanceChannel()
{
    FInstanceChannel =
        std::make_unique<TInstanceChannel>([this](const QString& request) { return AnswerInstanceRequest(request); });
    if (!FInstanceChannel->Listen()) {
        WriteLog(QStringLiteral("No messages from other instances: ") + FInstanceChannel->ErrorText());
        FInstanceChannel.reset();
        return false;
    }
    // The others are told once this instance's event loop runs, so that it
    // can answer when they ask for its caption.
    QTimer::singleShot(0, this, [this] {
        if (!FInstanceChannel)
            return;
        FInstanceChannel->Broadcast(QStringLiteral("lookup"));
        LookupOtherWindows();
    });
    return true;
}

void TMainForm::FinishInstanceChannel()
{
    if (!FInstanceChannel)
        return;
    // This instance's socket goes first, so that the others no longer find it.
    FInstanceChannel->Close();
    FInstanceChannel->Broadcast(QStringLiteral("lookup"));
    // A query still running dies with the channel, without reporting.
    FInstanceChannel.reset();
    FLookupRunning = false;
    FLookupAgain = false;
}

std::optional<QJsonValue> TMainForm::AnswerInstanceRequest(const QString& request)
{
    // Requests that change something run from the event loop, not from
    // inside the socket's notification.
    if (request == QLatin1String("caption"))
        return QJsonValue(windowTitle());
    if (request == QLatin1String("lookup"))
        RequestLookup();
    else if (request == QLatin1String("front"))
        QTimer::singleShot(0, this, [this] { BringToFront(); });
    else if (request == QLatin1String("close"))
        QTimer::singleShot(0, this, [this] { close(); });
    else if (request == QLatin1String("window-menu")) {
        QJsonArray items;
        for (const QAction* action : Fenster1->actions())
            items.append(QJsonObject{{QStringLiteral("text"), action->text()},
                                     {QStringLiteral("checked"), action->isChecked()}});
        return QJsonValue(items);
    }
    return std::nullopt;
}

void TMainForm::RequestLookup()
{
    // However many requests arrive before the event loop comes round, one
    // lookup serves them all.
    if (FLookupPosted)
        return;
    FLookupPosted = true;
    QTimer::singleShot(0, this, [this] {
        FLookupPosted = false;
        LookupOtherWindows();
    });
}

void TMainForm::LookupOtherWindows()
{
    if (!FInstanceChannel)
        return;
    // Every lookup asks every instance: those asked for while one runs are
    // served by a single one after it, which sees all they announced.
    if (FLookupRunning) {
        FLookupAgain = true;
        return;
    }
    FLookupRunning = true;
    FInstanceChannel->Query(QStringLiteral("caption"), [this](const QList<TInstanceChannel::TAnswer>& answers) {
        FLookupRunning = false;
        if (!FInstanceChannel)
            return;
        BuildWindowMenuFromCaptions(answers);
        if (FLookupAgain) {
            FLookupAgain = false;
            LookupOtherWindows();
        }
    });
}

void TMainForm::LookupOtherWindowsAndWait()
{
    if (!FInstanceChannel)
        return;
    // The query reports once every instance has answered or timed out; the
    // channel may still go while the loop runs (an end by signal), and its
    // query then dies without reporting.
    QEventLoop loop;
    bool answered = false;
    const QPointer<TInstanceChannel> channel(FInstanceChannel.get());
    connect(channel, &QObject::destroyed, &loop, &QEventLoop::quit);
    channel->Query(QStringLiteral("caption"), [&](const QList<TInstanceChannel::TAnswer>& answers) {
        answered = true;
        if (FInstanceChannel)
            BuildWindowMenuFromCaptions(answers);
        loop.quit();
    });
    if (!answered && channel)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString TMainForm::InstanceWithDocument(const QString& fileName) const
{
    for (qsizetype i = FOtherWindows.size() - 1; i >= 0; --i) {
        if (SameDocumentPath(FOtherWindows[i], fileName))
            return FOtherWindowSockets.value(i);
    }
    return QString();
}

void TMainForm::BuildWindowMenuFromCaptions(const QList<TInstanceChannel::TAnswer>& answers)
{
    // This window is listed with the others, since its caption has the same form.
    QList<TInstanceChannel::TAnswer> windows = answers;
    windows.append({FInstanceChannel->SocketPath(), QJsonValue(windowTitle())});
    std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.SocketPath < b.SocketPath; });
    QStringList names;
    QStringList sockets;
    for (const TInstanceChannel::TAnswer& window : windows) {
        const std::optional<QString> name = DocumentNameOfCaption(window.Value.toString());
        if (!name)
            continue;
        names.append(*name);
        sockets.append(window.SocketPath == FInstanceChannel->SocketPath() ? QString() : window.SocketPath);
    }
    BuildWindowMenu(names, sockets);
}

void TMainForm::BuildWindowMenu(const QStringList& names, const QStringList& sockets)
{
    FOtherWindows = names;
    FOtherWindowSockets = sockets;
    Fenster1->clear();
    // The last window found is numbered 1.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        const QString socket = sockets.value(i);
        QAction* item = Fenster1->addAction(QString::number(names.size() - i) + u' ' + names[i]);
        item->setCheckable(true);
        item->setChecked(socket.isEmpty());
        connect(item, &QAction::triggered, this, [this, item, socket] {
            // The check mark shows this window, not the last choice.
            item->setChecked(socket.isEmpty());
            SelectOtherOrv(socket);
        });
    }
}

void TMainForm::SelectOtherOrv(const QString& socketPath)
{
    if (socketPath.isEmpty()) {
        BringToFront();
        return;
    }
    // Only the other instance may raise its own window: the request goes to it.
    if (FInstanceChannel)
        FInstanceChannel->Send(socketPath, QStringLiteral("front"));
}

void TMainForm::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
