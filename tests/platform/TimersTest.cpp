/*
 * Runs timers and posted calls on a real Qt event loop. SetTimer ties an id to a timer of the
 * owner, whose timerEvent gets the id back through IdOf and records it; PostCall queues a function
 * for a receiver. Nothing fires until events are processed, so each test sets up first and then
 * spins the loop.
 */
#include "platform/Timers.h"
#include "common/HangCeiling.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <vector>

namespace {

class TimerOwner : public QObject
{
public:
    TTimerSet Timers{this};
    std::vector<int> Fired;

protected:
    void timerEvent(QTimerEvent* event) override
    {
        const int id = Timers.IdOf(event);
        Fired.push_back(id);
        if (id == 1)
            Timers.KillTimer(1); // one-shot use, as the program's timers often are
    }
};

// Processes events until `done` holds (or, against a hang, the ceiling passes).
template <typename F> bool SpinUntil(F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < orvtest::HangCeiling)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so that running into the ceiling fails the caller's assertion.
    return done();
}

} // namespace

TEST(Timers, IdsAreReportedAndKilledTimersStop)
{
    TimerOwner owner;
    owner.Timers.SetTimer(1, 5);
    owner.Timers.SetTimer(7, 5);
    EXPECT_TRUE(owner.Timers.IsActive(1));
    EXPECT_FALSE(owner.Timers.IsActive(3));
    ASSERT_TRUE(SpinUntil([&] {
        return std::count(owner.Fired.begin(), owner.Fired.end(), 7) >= 3;
    }));
    // Timer 7 has fired three times at the same interval, so timer 1, if still running, had its
    // chance to fire again.
    EXPECT_EQ(std::count(owner.Fired.begin(), owner.Fired.end(), 1), 1);
    EXPECT_EQ(std::count(owner.Fired.begin(), owner.Fired.end(), -1), 0);
    EXPECT_FALSE(owner.Timers.IsActive(1));
    owner.Timers.KillAll();
    EXPECT_FALSE(owner.Timers.IsActive(7));
}

TEST(Timers, SettingARunningIdRestartsIt)
{
    TimerOwner owner;
    owner.Timers.SetTimer(2, 60000);
    // Has to replace the first interval, or nothing would fire for a minute.
    owner.Timers.SetTimer(2, 1);
    ASSERT_TRUE(SpinUntil([&] { return !owner.Fired.empty(); }));
    EXPECT_EQ(owner.Fired.front(), 2);
}

TEST(PostCall, RunsLaterInOrderAndNotAfterTheReceiverDies)
{
    std::vector<int> order;
    QObject receiver;
    PostCall(&receiver, [&] { order.push_back(1); });
    PostCall(&receiver, [&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()); // posted, not sent
    {
        // Dies with its call still queued; Qt then drops the call, so 99 never reaches order.
        QObject doomed;
        PostCall(&doomed, [&] { order.push_back(99); });
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}
