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
//
// The peers are other processes of the user and are not trusted: the
// connections served at once are capped (the one idle longest makes room for
// a new one), a connection that stays silent is closed, answers waiting for a
// peer that does not read are capped (the peer is dropped), and the listener
// survives running out of descriptors.
#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLocalSocket;
class TInstanceListener;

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

    // Connections served at once.
    static constexpr int MaxConnections = 32;
    // A connection that sends nothing for this long is closed.
    static constexpr int IdleTimeout = 3000;
    // Answers waiting for a peer that does not read; beyond this the peer
    // is dropped.
    static constexpr qint64 MaxQueuedAnswerBytes = 256 * 1024;

    // The folder of the instances' sockets: "orv" in the user's runtime
    // folder or, without a usable one, "orv-<user id>" in the temporary
    // folder. Made on demand by Listen, for the owner only.
    static QString InstanceFolder();
    // The socket of the instance with that process id.
    static QString SocketPathOf(qint64 processId);
    // Makes the folder (0700) or accepts it as it is when it is a real
    // folder of this user: a link or another user's folder is refused, with
    // the reason in `error`.
    static bool MakePrivateFolder(const QString& folder, QString& error);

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

    // Connections being served now.
    int ConnectionCount() const { return static_cast<int>(FConnections.size()); }

private:
    class TQuery;
    class TConnection;

    void Accept(int descriptor);
    // Closes the connection that has been idle longest; false when there is none.
    bool DropIdlest();
    void Serve(TConnection* connection);
    void Forget(TConnection* connection);
    static void RemoveIfStale(const QString& socketPath, int error);

    TRequestHandler FHandler;
    TInstanceListener* FListener = nullptr;
    QList<TConnection*> FConnections;
    QString FFolder;
    QString FSocketPath;
    QString FErrorText;
    int FQueryTimeout = 2000;
};
