#pragma once
// A real, waiting event loop for tests: the window's idle work runs only
// when the loop is about to wait, which QTest::qWaitFor never lets it do.
#include <QEventLoop>
#include <QTimer>

namespace orvtest {

// Runs the loop until `done` holds or `timeout` ms have passed; answers `done`.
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

// The idle work that opening leaves has run: row map, date range and the
// overlap check once its debounce is over, and the chart stands still. A
// chart sliding toward its target is work still to come: while the view
// lies beyond the entries the date range follows it, so each step of the
// slide asks for the range again after the idle pass has cleared it.
template <typename Form>
bool IdleWorkDone(Form& form)
{
    return !form.DateRangeDirty() && !form.RowMapDirty() && !form.OverlapsDirty() &&
           !form.OverlappingTimer().isActive() && !form.SliderTimer().isActive();
}

} // namespace orvtest
