#include "platform/Timers.h"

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

void PostCall(QObject* receiver, std::function<void()> call)
{
    QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}
