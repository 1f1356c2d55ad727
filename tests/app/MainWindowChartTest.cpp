// The program's window as a person sees it after start-up: the document
// named on the command line, opened before the event loop runs, shows its
// bars in the time chart once the window's idle work has run.
#include "app/MainForm.h"
#include "common/TestSupport.h"

#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

const QString Sample = QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv");

// Colours of a chart image that are not greys: bars, arrows and today's column.
std::set<QRgb> ColouredPixels(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel))
                colours.insert(pixel);
        }
    }
    return colours;
}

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

} // namespace

TEST(MainWindowChartTest, CommandLineDocumentShowsItsBarsAfterStartUp)
{
    // As the program starts: the idle work hooked, the document opened
    // before the event loop has run once.
    TMainForm form;
    form.HookIdleWork();
    form.OpenCommandLineDocument({Sample});
    form.resize(1200, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.TimeChartPanel()->isVisible());

    int valid = 0;
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            valid = 0;
            form.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { valid += entry->Valid ? 1 : 0; });
            return valid == 35;
        },
        5000))
        << valid << " valid entries";
    // The idle work has given the chart the range of the plan's entries.
    ASSERT_TRUE(RunLoopUntil(
        [&] { return form.FirstDate() <= form.EntrySpanFirst() && form.EntrySpanFirst() < form.LastDate(); }, 5000))
        << form.FirstDate() << " .. " << form.LastDate() << ", entries from " << form.EntrySpanFirst();
    form.ScrollTimeChartToDate(form.EntrySpanFirst());
    QCoreApplication::processEvents();

    const QImage chart = form.TimeChart()->grab().toImage();
    orvtest::SaveImage(form.grab().toImage(), QStringLiteral("main-window-workshop.png"));
    // The chart shows more than its background: bars in their state colours.
    EXPECT_GE(ColouredPixels(chart).size(), 4u);
}
