#pragma once
// The listening end of an instance's local socket. Unlike a server that
// gives up on the first failed accept, this one keeps listening whatever
// accept reports: when the process has run out of descriptors it asks its
// owner to free one, pauses briefly and tries again, so that a flood of
// connections never takes the socket away from the other instances.
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QSocketNotifier;

class TInstanceListener : public QObject
{
public:
    // Receives each accepted connection's descriptor (non-blocking,
    // close-on-exec); the receiver owns it.
    using TAccepted = std::function<void(int descriptor)>;
    // Called when accept fails for want of descriptors or memory: the
    // receiver closes a connection of its own to make room.
    using TExhausted = std::function<void()>;

    TInstanceListener(TAccepted accepted, TExhausted exhausted, QObject* parent = nullptr);
    ~TInstanceListener() override;
    TInstanceListener(const TInstanceListener&) = delete;
    TInstanceListener& operator=(const TInstanceListener&) = delete;

    // Replaces whatever file is at `path` by a socket only the owner may
    // use and listens on it; false with ErrorText when it cannot.
    bool Listen(const QString& path);
    // Stops listening and removes the socket file.
    void Close();
    bool IsListening() const { return FHandle >= 0; }
    QString ErrorText() const { return FErrorText; }

    // How long accepting pauses after running out of descriptors.
    static constexpr int ExhaustedPause = 50;

private:
    void AcceptPending();
    bool Fail(const QString& what, int error);

    TAccepted FAccepted;
    TExhausted FExhausted;
    int FHandle = -1;
    QString FPath;
    QString FErrorText;
    QSocketNotifier* FNotifier = nullptr;
    QTimer FResume;
};
