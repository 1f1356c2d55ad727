#include "app/InstanceListener.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connections waiting in the kernel for this instance's event loop.
constexpr int Backlog = 64;
// Accepts per wake-up: a flood of connections must not keep the event loop
// from everything else; the notifier wakes again for the rest.
constexpr int AcceptsPerWake = 32;

} // namespace

TInstanceListener::TInstanceListener(TAccepted accepted, TExhausted exhausted, QObject* parent)
    : QObject(parent), FAccepted(std::move(accepted)), FExhausted(std::move(exhausted))
{
    FResume.setSingleShot(true);
    connect(&FResume, &QTimer::timeout, this, [this] {
        if (FNotifier)
            FNotifier->setEnabled(true);
    });
}

TInstanceListener::~TInstanceListener()
{
    Close();
}

bool TInstanceListener::Fail(const QString& what, int error)
{
    FErrorText =
        what + QStringLiteral(" ") + FPath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    Close();
    return false;
}

bool TInstanceListener::Listen(const QString& path)
{
    Close();
    FPath = path;
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return Fail(QStringLiteral("the socket's name is too long:"), ENAMETOOLONG);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return Fail(QStringLiteral("cannot remove"), errno);
    FHandle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (FHandle < 0)
        return Fail(QStringLiteral("cannot make the socket"), errno);
    if (::bind(FHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Fail(QStringLiteral("cannot bind"), errno);
    // The folder is the owner's alone already; the socket says so too.
    if (::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(FHandle, Backlog) != 0)
        return Fail(QStringLiteral("cannot listen on"), errno);
    FNotifier = new QSocketNotifier(FHandle, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { AcceptPending(); });
    FErrorText.clear();
    return true;
}

void TInstanceListener::Close()
{
    FResume.stop();
    delete FNotifier;
    FNotifier = nullptr;
    if (FHandle < 0)
        return;
    ::close(FHandle);
    FHandle = -1;
    ::unlink(QFile::encodeName(FPath).constData());
}

void TInstanceListener::AcceptPending()
{
    for (int i = 0; i < AcceptsPerWake && FHandle >= 0; ++i) {
        const int descriptor = ::accept4(FHandle, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            FAccepted(descriptor);
            continue;
        }
        const int error = errno;
        // A peer that gave up before it was accepted, or a signal: next one.
        if (error == EINTR || error == ECONNABORTED || error == EPROTO)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return;
        // Out of descriptors (or memory): the waiting peer stays in the
        // backlog. Room is made and accepting resumes after a pause, since
        // the notifier would otherwise report the same peer at once, again
        // and again.
        if (FNotifier)
            FNotifier->setEnabled(false);
        FResume.start(ExhaustedPause);
        if (FExhausted)
            FExhausted();
        return;
    }
}
