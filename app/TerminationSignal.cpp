/*
 * Carries SIGTERM from the signal handler to the event loop, and keeps a flag for work that looks
 * before the loop gets back. The handler sets the flag and writes a byte; the notifier then runs
 * Drain, which empties the pipe, clears the flag and calls the callback. A callback that cannot
 * answer yet sets the flag again with KeepPending, and WakeIfPending later writes a new byte for
 * it. Pipe and flag are shared by the whole process, as a handler is given no object.
 */
#include "app/TerminationSignal.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read on the UI thread.
int SignalPipe[2] = {-1, -1};
using TSignalAction = struct sigaction;
TSignalAction PreviousAction{};
std::atomic<bool> SignalPending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnTerminationSignal(int)
{
    // write may change errno, which the interrupted code may be about to read for a call of its
    // own.
    const int saved = errno;
    SignalPending.store(true, std::memory_order_relaxed);
    const char byte = 1;
    // Non-blocking: when the pipe is full a wake-up is already pending.
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[0], &byte, 1);
    errno = saved;
}

// Empties the pipe; true when a signal had written into it. The flag is
// cleared first: a signal arriving meanwhile leaves a byte for the next look.
bool TakeWakeUps()
{
    SignalPending.store(false, std::memory_order_relaxed);
    if (SignalPipe[1] < 0)
        return false;
    char bytes[64];
    bool received = false;
    while (::read(SignalPipe[1], bytes, sizeof bytes) > 0)
        received = true;
    return received;
}

} // namespace

TTerminationSignal::TTerminationSignal(std::function<void()> callback, QObject* parent)
    : QObject(parent), FCallback(std::move(callback))
{
    // While another object holds the pipe, this one stays without a handler: FInstalled remains
    // false, so its destructor leaves the other's handler and pipe alone.
    if (SignalPipe[0] >= 0)
        return;
    // Both ends are non-blocking: the handler cannot hang on a full pipe, and the read loop in
    // TakeWakeUps ends once the pipe is empty.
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
    // The previous handler is back by now, so new signals no longer write into the pair, and the
    // notifier goes before the descriptor it watches is closed.
    delete FNotifier;
    ::close(SignalPipe[0]);
    ::close(SignalPipe[1]);
    SignalPipe[0] = SignalPipe[1] = -1;
}

bool TTerminationSignal::Pending()
{
    return SignalPending.load(std::memory_order_relaxed);
}

void TTerminationSignal::TakePending()
{
    static_cast<void>(TakeWakeUps());
}

void TTerminationSignal::KeepPending()
{
    SignalPending.store(true, std::memory_order_relaxed);
}

void TTerminationSignal::WakeIfPending()
{
    if (!Pending() || SignalPipe[0] < 0)
        return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[0], &byte, 1);
}

void TTerminationSignal::Drain()
{
    // However many bytes were waiting, the callback runs once for them. The flag is cleared before
    // the call, so a KeepPending made inside the callback lasts.
    if (TakeWakeUps() && FCallback)
        FCallback();
}
