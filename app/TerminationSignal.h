#pragma once
// Turns SIGTERM into a call on the UI thread. The signal handler only writes
// one byte into a socket pair; a socket notifier on the other end runs the
// callback from the event loop, where closing the window is safe.
#include <QObject>

#include <functional>

class QSocketNotifier;

class TTerminationSignal : public QObject
{
public:
    // Installs the handler; one object at a time. The callback runs once per
    // signal received.
    explicit TTerminationSignal(std::function<void()> callback, QObject* parent = nullptr);
    // Puts the previous handler back.
    ~TTerminationSignal() override;
    TTerminationSignal(const TTerminationSignal&) = delete;
    TTerminationSignal& operator=(const TTerminationSignal&) = delete;

    bool IsInstalled() const { return FInstalled; }

private:
    void Drain();

    std::function<void()> FCallback;
    QSocketNotifier* FNotifier = nullptr;
    bool FInstalled = false;
};
