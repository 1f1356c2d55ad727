#include "app/InstanceChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QString SocketPrefix = QStringLiteral("instance-");

// How long a connection to a listening socket may take. A server that
// listens accepts into its backlog at once, without its event loop, so this
// only bounds a peer whose backlog is full.
constexpr int ConnectTimeout = 1000;

} // namespace

// --- Lines and answers -------------------------------------------------------------------------------------------

QStringList TInstanceLineReader::Feed(const QByteArray& bytes)
{
    QStringList lines;
    if (FInvalid)
        return lines;
    FPending.append(bytes);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = FPending.indexOf('\n', start);
        if (end < 0)
            break;
        if (end - start > MaxLineLength) {
            FInvalid = true;
            FPending.clear();
            return lines;
        }
        QByteArray line = FPending.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromUtf8(line));
        start = end + 1;
    }
    FPending.remove(0, start);
    if (FPending.size() > MaxLineLength) {
        FInvalid = true;
        FPending.clear();
    }
    return lines;
}

QByteArray EncodeInstanceAnswer(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonValue> DecodeInstanceAnswer(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

// --- One query round ---------------------------------------------------------------------------------------------

class TInstanceChannel::TQuery : public QObject
{
public:
    TQuery(const QStringList& sockets, const QString& request, int timeout, TQueryDone done, QObject* parent)
        : QObject(parent), FDone(std::move(done)), FAnswers(sockets.size()), FOpen(sockets.size())
    {
        const QByteArray bytes = request.toUtf8() + '\n';
        auto* deadline = new QTimer(this);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this] { Finish(); });
        deadline->start(timeout);
        for (qsizetype i = 0; i < sockets.size(); ++i)
            Ask(i, sockets[i], bytes);
        if (FOpen == 0)
            QTimer::singleShot(0, this, [this] { Finish(); });
    }

    // The sockets die with the query; what they report while they close
    // must not reach the query's members, which are gone by then.
    ~TQuery() override
    {
        for (QLocalSocket* socket : findChildren<QLocalSocket*>())
            socket->disconnect();
    }

private:
    void Ask(qsizetype index, const QString& path, const QByteArray& request)
    {
        FAnswers[index].SocketPath = path;
        FAnswers[index].Value = QJsonValue(QJsonValue::Undefined);
        auto* socket = new QLocalSocket(this);
        auto buffer = std::make_shared<QByteArray>();
        auto settled = std::make_shared<bool>(false);
        const auto settle = [this, settled] {
            if (*settled)
                return;
            *settled = true;
            if (--FOpen == 0)
                QTimer::singleShot(0, this, [this] { Finish(); });
        };
        connect(socket, &QLocalSocket::connected, socket, [socket, request] { socket->write(request); });
        connect(socket, &QLocalSocket::readyRead, socket, [this, index, socket, buffer, settle] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf('\n');
            if (end < 0 && buffer->size() <= TInstanceLineReader::MaxLineLength * 16)
                return;
            if (end >= 0) {
                if (std::optional<QJsonValue> value = DecodeInstanceAnswer(buffer->left(end)))
                    FAnswers[index].Value = *value;
            }
            socket->abort();
            settle();
        });
        connect(socket, &QLocalSocket::errorOccurred, socket, [path, socket, settle](QLocalSocket::LocalSocketError e) {
            RemoveIfStale(path, e);
            socket->abort();
            settle();
        });
        connect(socket, &QLocalSocket::disconnected, socket, settle);
        socket->connectToServer(path);
    }

    void Finish()
    {
        if (FFinished)
            return;
        FFinished = true;
        QList<TAnswer> answers;
        for (const TAnswer& answer : FAnswers) {
            if (!answer.Value.isUndefined())
                answers.append(answer);
        }
        const TQueryDone done = std::move(FDone);
        deleteLater();
        if (done)
            done(answers);
    }

    TQueryDone FDone;
    QList<TAnswer> FAnswers;
    qsizetype FOpen;
    bool FFinished = false;
};

// --- The channel -------------------------------------------------------------------------------------------------

TInstanceChannel::TInstanceChannel(TRequestHandler handler, QObject* parent)
    : QObject(parent), FHandler(std::move(handler))
{
}

TInstanceChannel::~TInstanceChannel()
{
    // Connections still being served close with the channel; their closing
    // must not run the handler of a channel that is being destroyed.
    for (QLocalSocket* socket : findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly))
        socket->disconnect();
    Close();
}

QString TInstanceChannel::InstanceFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/orv");
}

QString TInstanceChannel::SocketPathOf(qint64 processId)
{
    return InstanceFolder() + u'/' + SocketPrefix + QString::number(processId);
}

bool TInstanceChannel::Listen()
{
    Close();
    const QString folder = InstanceFolder();
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        FErrorText = QStringLiteral("cannot create the folder ") + folder;
        return false;
    }
    FSocketPath = SocketPathOf(QCoreApplication::applicationPid());
    // A socket of this process id belongs to an instance that has ended:
    // no two live processes share an id.
    QLocalServer::removeServer(FSocketPath);
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TInstanceChannel::AcceptConnections);
    if (!FServer->listen(FSocketPath)) {
        FErrorText = FServer->errorString();
        delete FServer;
        FServer = nullptr;
        FSocketPath.clear();
        return false;
    }
    FErrorText.clear();
    return true;
}

void TInstanceChannel::Close()
{
    if (!FServer)
        return;
    FServer->close();
    delete FServer;
    FServer = nullptr;
    FSocketPath.clear();
}

bool TInstanceChannel::IsListening() const
{
    return FServer && FServer->isListening();
}

QStringList TInstanceChannel::OtherInstances() const
{
    const QDir folder(InstanceFolder());
    QStringList sockets;
    const QFileInfoList entries =
        folder.entryInfoList({SocketPrefix + u'*'}, QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (path != FSocketPath && !entry.isSymLink())
            sockets.append(path);
    }
    return sockets;
}

void TInstanceChannel::RemoveIfStale(const QString& socketPath, int error)
{
    // Refused: nobody listens on the file. Not found: the file is no socket
    // or went away meanwhile. Either way no instance is behind it.
    if (error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError)
        QFile::remove(socketPath);
}

bool TInstanceChannel::Send(const QString& socketPath, const QString& request)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(ConnectTimeout)) {
        RemoveIfStale(socketPath, socket.error());
        return false;
    }
    socket.write(request.toUtf8() + '\n');
    const bool written = socket.waitForBytesWritten(ConnectTimeout) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return written;
}

void TInstanceChannel::Broadcast(const QString& request)
{
    for (const QString& path : OtherInstances())
        Send(path, request);
}

void TInstanceChannel::Query(const QString& request, TQueryDone done)
{
    new TQuery(OtherInstances(), request, FQueryTimeout, std::move(done), this);
}

void TInstanceChannel::AcceptConnections()
{
    while (QLocalSocket* socket = FServer ? FServer->nextPendingConnection() : nullptr)
        ServeConnection(socket);
}

void TInstanceChannel::ServeConnection(QLocalSocket* socket)
{
    socket->setParent(this);
    auto reader = std::make_shared<TInstanceLineReader>();
    const auto serve = [this, socket, reader] {
        if (!socket->isOpen())
            return;
        const QStringList requests = reader->Feed(socket->readAll());
        for (const QString& request : requests) {
            std::optional<QJsonValue> answer;
            try {
                answer = FHandler ? FHandler(request) : std::nullopt;
            } catch (...) {
                // A request that fails gets no answer; the asker times out.
            }
            if (answer && socket->state() == QLocalSocket::ConnectedState)
                socket->write(EncodeInstanceAnswer(*answer));
        }
        if (reader->Invalid())
            socket->abort();
    };
    connect(socket, &QLocalSocket::readyRead, socket, serve);
    // The asker may write and hang up before the first read: what it sent is
    // still buffered.
    connect(socket, &QLocalSocket::disconnected, socket, [socket, serve] {
        serve();
        socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0)
        serve();
}
