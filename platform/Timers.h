#pragma once
// Timers identified by small integers, as window timers are, and calls posted
// to run later on an object's thread.
#include <QBasicTimer>
#include <QObject>
#include <QTimerEvent>

#include <functional>
#include <map>

// The timers of one object. The owner's timerEvent asks IdOf(event) which
// timer fired. Setting a running id restarts it with the new interval.
class TTimerSet
{
public:
    explicit TTimerSet(QObject* owner) : FOwner(owner) {}
    TTimerSet(const TTimerSet&) = delete;
    TTimerSet& operator=(const TTimerSet&) = delete;

    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    void KillAll();
    bool IsActive(int id) const;
    // The id of the timer behind `event`, or -1 when it is none of this set.
    int IdOf(const QTimerEvent* event) const;

private:
    QObject* FOwner;
    std::map<int, QBasicTimer> FTimers;
};

// Runs `call` on the receiver's thread once control returns to its event
// loop; dropped when the receiver is destroyed first.
void PostCall(QObject* receiver, std::function<void()> call);
