#include "platform/Timers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <deque>
#include <mutex>
#include <unordered_map>

void TTimerSet::SetTimer(int id, int milliseconds)
{
    FTimers[id].start(milliseconds, FOwner);
}

void TTimerSet::KillTimer(int id)
{
    const auto it = FTimers.find(id);
    if (it != FTimers.end())
        it->second.stop();
}

void TTimerSet::KillAll()
{
    for (auto& [id, timer] : FTimers)
        timer.stop();
}

bool TTimerSet::IsActive(int id) const
{
    const auto it = FTimers.find(id);
    return it != FTimers.end() && it->second.isActive();
}

int TTimerSet::IdOf(const QTimerEvent* event) const
{
    for (const auto& [id, timer] : FTimers) {
        if (timer.isActive() && timer.timerId() == event->timerId())
            return id;
    }
    return -1;
}

namespace {

// The calls posted to the objects of one thread. Qt's event queue keeps the
// calls in order, but it hands them over between threads with locks of its
// own that the thread checker cannot see; so the calls travel in this box
// under a mutex, and the queued wake-up carries nothing of them.
class TPostedCallBox : public QObject
{
    Q_OBJECT

public:
    void Add(QObject* receiver, std::function<void()> call)
    {
        std::lock_guard<std::mutex> guard(FLock);
        FCalls.push_back({receiver, std::move(call)});
    }

    // One wake-up is posted per call, so each one runs the oldest call.
    Q_INVOKABLE void DeliverOne()
    {
        TCall next;
        {
            std::lock_guard<std::mutex> guard(FLock);
            if (FCalls.empty())
                return;
            next = std::move(FCalls.front());
            FCalls.pop_front();
        }
        if (next.Receiver)
            next.Call();
    }

private:
    struct TCall
    {
        QPointer<QObject> Receiver;
        std::function<void()> Call;
    };
    std::mutex FLock;
    std::deque<TCall> FCalls;
};

// One box per thread, living as long as the program. The main thread's box
// is made by the main thread itself when the application starts, so that
// what the box is made of is the main thread's own before any worker posts.
TPostedCallBox& BoxOfThread(QThread* thread)
{
    static std::mutex lock;
    static std::unordered_map<QThread*, TPostedCallBox*> boxes;
    std::lock_guard<std::mutex> guard(lock);
    TPostedCallBox*& box = boxes[thread];
    if (!box) {
        box = new TPostedCallBox;
        if (box->thread() != thread)
            box->moveToThread(thread);
    }
    return *box;
}

void MakeMainThreadBox()
{
    BoxOfThread(QThread::currentThread());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(MakeMainThreadBox)

void PostCall(QObject* receiver, std::function<void()> call)
{
    TPostedCallBox& box = BoxOfThread(receiver->thread());
    box.Add(receiver, std::move(call));
    QMetaObject::invokeMethod(&box, "DeliverOne", Qt::QueuedConnection);
}

#include "Timers.moc"
