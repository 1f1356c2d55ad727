#pragma once
// Waiting as the program waits: in a real event loop, so that the window's
// idle work runs.
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace orvapp {

// Runs a real event loop, one that waits for events as the program's does,
// until `done` holds or `timeout` ms have passed; QTest::qWaitFor only polls
// and never lets the loop wait, so the window's idle work would never run.
template <typename F>
bool RunLoopUntil(F done, int timeout)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    poll.start(10);
    if (!done())
        loop.exec();
    return done();
}

} // namespace orvapp
