#pragma once
// Messages between the running instances of the program on one machine.
// Each instance listens on a local socket of its own, named after its
// process id, in the folder "orv" of the user's runtime folder. A request is
// one line of text; an answer, when the request has one, is one line of
// compact JSON: an array holding the answer's value.
//
// Telling every other instance something (Broadcast) only connects and
// writes: it never waits for the other instance's event loop. Asking every
// instance something (Query) collects the answers asynchronously. A socket
// file whose server is gone is removed whenever a connection to it is
// refused, so the folder does not fill with dead instances.
#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QTimer;

// Splits a byte stream into request lines. A line longer than the limit
// makes the stream invalid: the connection is then dropped.
class TInstanceLineReader
{
public:
    static constexpr qsizetype MaxLineLength = 4096;

    // Appends bytes and answers the complete lines they finish, without
    // their line ends; nothing once the stream is invalid.
    QStringList Feed(const QByteArray& bytes);
    bool Invalid() const { return FInvalid; }

private:
    QByteArray FPending;
    bool FInvalid = false;
};

// The value of an answer line; nothing for a line that is no answer.
std::optional<QJsonValue> DecodeInstanceAnswer(const QByteArray& line);
QByteArray EncodeInstanceAnswer(const QJsonValue& value);

class TInstanceChannel : public QObject
{
public:
    // The answer to a request, or nothing when the request has none.
    using TRequestHandler = std::function<std::optional<QJsonValue>(const QString& request)>;

    struct TAnswer
    {
        QString SocketPath;
        QJsonValue Value;
    };
    using TQueryDone = std::function<void(const QList<TAnswer>& answers)>;

    explicit TInstanceChannel(TRequestHandler handler, QObject* parent = nullptr);
    ~TInstanceChannel() override;

    // The folder of the instances' sockets (created on demand, owner only).
    static QString InstanceFolder();
    // The socket of the instance with that process id.
    static QString SocketPathOf(qint64 processId);

    // Starts listening; false (with ErrorText) when the socket cannot be made.
    bool Listen();
    // Stops listening and removes this instance's socket.
    void Close();
    bool IsListening() const;
    QString SocketPath() const { return FSocketPath; }
    QString ErrorText() const { return FErrorText; }

    // The sockets of the other instances, in the order of their names.
    QStringList OtherInstances() const;
    // Sends the request to one instance; false when it could not be
    // delivered (a dead instance's socket is then removed).
    bool Send(const QString& socketPath, const QString& request);
    // Sends the request to every other instance.
    void Broadcast(const QString& request);
    // Asks every other instance; `done` gets the answers, in the order of
    // the sockets, once each instance has answered, failed or timed out.
    // A query started later does not cancel an earlier one.
    void Query(const QString& request, TQueryDone done);

    // How long an instance may take to answer a query.
    void SetQueryTimeout(int milliseconds) { FQueryTimeout = milliseconds; }

private:
    class TQuery;

    void AcceptConnections();
    void ServeConnection(QLocalSocket* socket);
    static void RemoveIfStale(const QString& socketPath, int error);

    TRequestHandler FHandler;
    QLocalServer* FServer = nullptr;
    QString FSocketPath;
    QString FErrorText;
    int FQueryTimeout = 2000;
};
