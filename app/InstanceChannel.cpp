#include "app/InstanceChannel.h"

#include "app/InstanceListener.h"
#include "platform/Descriptors.h"
#include "platform/ScopeExit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// --- One connection served ----------------------------------------------------------------------------------

class TInstanceChannel::TConnection : public QObject
{
public:
    explicit TConnection(QObject* parent) : QObject(parent), Socket(new QLocalSocket(this))
    {
        Idle.setSingleShot(true);
        Idle.setInterval(IdleTimeout);
    }

    // The peer has sent something: it is no longer idle.
    void Heard()
    {
        Idle.start();
        Quiet.start();
    }

    QLocalSocket* Socket;
    TInstanceLineReader Reader;
    QTimer Idle;
    // Since the peer last sent something.
    QElapsedTimer Quiet;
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
    for (TConnection* connection : FConnections)
        connection->Socket->disconnect();
    Close();
}

QString TInstanceChannel::InstanceFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/orv");
    // A name shared by all users would let one of them create it first and
    // keep everybody else's instances from finding each other.
    return QDir::tempPath() + QStringLiteral("/orv-") + QString::number(::geteuid());
}

QString TInstanceChannel::SocketPathOf(qint64 processId)
{
    return InstanceFolder() + u'/' + SocketPrefix + QString::number(processId);
}

bool TInstanceChannel::MakePrivateFolder(const QString& folder, QString& error)
{
    const QByteArray name = QFile::encodeName(folder);
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent) || (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)) {
        error = QStringLiteral("cannot create the folder ") + folder;
        return false;
    }
    // Opened without following a link, the checks and the mode apply to the
    // folder itself and not to whatever a planted name points at.
    const int handle = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        error = QStringLiteral("the folder is no folder of its own: ") + folder;
        return false;
    }
    const auto closing = ScopeExit([handle] { ::close(handle); });
    struct stat info
    {
    };
    if (::fstat(handle, &info) != 0 || info.st_uid != ::geteuid()) {
        error = QStringLiteral("the folder belongs to another user: ") + folder;
        return false;
    }
    if ((info.st_mode & 07777) != S_IRWXU && ::fchmod(handle, S_IRWXU) != 0) {
        error = QStringLiteral("cannot make the folder private: ") + folder;
        return false;
    }
    return true;
}

bool TInstanceChannel::Listen()
{
    Close();
    const QString folder = InstanceFolder();
    if (!MakePrivateFolder(folder, FErrorText))
        return false;
    FFolder = folder;
    FSocketPath = folder + u'/' + SocketPrefix + QString::number(QCoreApplication::applicationPid());
    // A socket of this process id belongs to an instance that has ended:
    // no two live processes share an id. Listen replaces it.
    FListener = new TInstanceListener([this](int descriptor) { Accept(descriptor); },
                                      [this] { static_cast<void>(DropIdlest()); }, this);
    if (!FListener->Listen(FSocketPath)) {
        FErrorText = FListener->ErrorText();
        delete FListener;
        FListener = nullptr;
        FSocketPath.clear();
        return false;
    }
    FErrorText.clear();
    return true;
}

void TInstanceChannel::Close()
{
    if (!FListener)
        return;
    delete FListener;
    FListener = nullptr;
    FSocketPath.clear();
}

bool TInstanceChannel::IsListening() const
{
    return FListener && FListener->IsListening();
}

QStringList TInstanceChannel::OtherInstances() const
{
    const QDir folder(FFolder.isEmpty() ? InstanceFolder() : FFolder);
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

void TInstanceChannel::Accept(int descriptor)
{
    // A new peer is more likely to ask something than one that has been
    // silent the longest. The same holds when the peers have taken the
    // descriptors the rest of the program needs: the new one then moves into
    // the place the idlest frees, so the reserve stays free.
    if (DescriptorInReserve(descriptor)) {
        DropIdlest();
        descriptor = MoveOutOfReserve(descriptor);
        if (descriptor < 0)
            return;
    } else if (FConnections.size() >= MaxConnections) {
        DropIdlest();
    }
    auto* connection = new TConnection(this);
    QLocalSocket* socket = connection->Socket;
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete connection;
        return;
    }
    FConnections.append(connection);
    connect(socket, &QLocalSocket::readyRead, connection, [this, connection] { Serve(connection); });
    // The asker may write and hang up before the first read: what it sent is
    // still buffered.
    connect(socket, &QLocalSocket::disconnected, connection, [this, connection] {
        Serve(connection);
        Forget(connection);
    });
    connect(&connection->Idle, &QTimer::timeout, connection, [this, connection] { Forget(connection); });
    connection->Heard();
    if (socket->bytesAvailable() > 0)
        Serve(connection);
}

bool TInstanceChannel::DropIdlest()
{
    if (FConnections.isEmpty())
        return false;
    const auto idlest = std::max_element(FConnections.cbegin(), FConnections.cend(), [](const auto* a, const auto* b) {
        return a->Quiet.elapsed() < b->Quiet.elapsed();
    });
    Forget(*idlest);
    return true;
}

void TInstanceChannel::Forget(TConnection* connection)
{
    if (!FConnections.removeOne(connection))
        return;
    // Closing reports through the socket's signals: nothing of it may reach
    // a connection that is gone.
    connection->Socket->disconnect();
    connection->Idle.stop();
    connection->Socket->abort();
    connection->deleteLater();
}

void TInstanceChannel::Serve(TConnection* connection)
{
    QLocalSocket* socket = connection->Socket;
    if (!FConnections.contains(connection) || !socket->isOpen())
        return;
    const QByteArray bytes = socket->readAll();
    if (!bytes.isEmpty())
        connection->Heard();
    const QStringList requests = connection->Reader.Feed(bytes);
    for (const QString& request : requests) {
        std::optional<QJsonValue> answer;
        try {
            answer = FHandler ? FHandler(request) : std::nullopt;
        } catch (...) {
            // A request that fails gets no answer; the asker times out.
        }
        if (!answer || socket->state() != QLocalSocket::ConnectedState)
            continue;
        const QByteArray line = EncodeInstanceAnswer(*answer);
        // A peer that asks and never reads would make the answers pile up.
        if (socket->bytesToWrite() + line.size() > MaxQueuedAnswerBytes) {
            Forget(connection);
            return;
        }
        socket->write(line);
    }
    if (connection->Reader.Invalid())
        Forget(connection);
}
