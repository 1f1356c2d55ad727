#include "app/TerminationSignal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read on the UI thread.
int SignalPipe[2] = {-1, -1};
using TSignalAction = struct sigaction;
TSignalAction PreviousAction{};

extern "C" void OnTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: when the pipe is full a wake-up is already pending.
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[0], &byte, 1);
    errno = saved;
}

} // namespace

TTerminationSignal::TTerminationSignal(std::function<void()> callback, QObject* parent)
    : QObject(parent), FCallback(std::move(callback))
{
    if (SignalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, SignalPipe) != 0) {
        SignalPipe[0] = SignalPipe[1] = -1;
        return;
    }
    FNotifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { Drain(); });

    TSignalAction action{};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &PreviousAction) != 0) {
        delete FNotifier;
        FNotifier = nullptr;
        ::close(SignalPipe[0]);
        ::close(SignalPipe[1]);
        SignalPipe[0] = SignalPipe[1] = -1;
        return;
    }
    FInstalled = true;
}

TTerminationSignal::~TTerminationSignal()
{
    if (!FInstalled)
        return;
    ::sigaction(SIGTERM, &PreviousAction, nullptr);
    delete FNotifier;
    ::close(SignalPipe[0]);
    ::close(SignalPipe[1]);
    SignalPipe[0] = SignalPipe[1] = -1;
}

void TTerminationSignal::Drain()
{
    char bytes[64];
    bool received = false;
    while (::read(SignalPipe[1], bytes, sizeof bytes) > 0)
        received = true;
    if (received && FCallback)
        FCallback();
}
