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

    // A signal came that the event loop has not answered yet. Work that runs
    // long before the loop gets back (opening a large document) looks here
    // at its loop points; the flag costs one load to read.
    static bool Pending();
    // The signal is answered outside the event loop: the pending wake-up is
    // dropped, so the callback does not run for it a second time.
    static void TakePending();
    // The callback cannot answer the signal now (the work it would end is
    // still on the stack): the signal stays pending for that work to see.
    static void KeepPending();
    // The work that kept the signal pending has ended: the event loop
    // answers the signal as if it had just come.
    static void WakeIfPending();

private:
    void Drain();

    std::function<void()> FCallback;
    QSocketNotifier* FNotifier = nullptr;
    bool FInstalled = false;
};
