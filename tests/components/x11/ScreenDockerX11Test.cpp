// The screen-edge docker under a real X server with a window manager: a
// window dragged by its title bar with real pointer events (the XTest
// extension) lands on the screen's edge once it comes within the docker's
// distance. A program of its own: its application speaks to that display,
// which it starts (Xvfb) with a small window manager (openbox).
#include "components/ScreenDocker.h"
#include "platform/X11Display.h"
#include "tests/common/HangCeiling.h"
#include "tests/common/PrivateXServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

QString DisplayProblem; // why the display could not start; empty when it runs
QString ManagerProblem; // why the window manager is not there; empty when it runs
qint64 ManagerPid = 0;

xcb_connection_t* Connection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

// A window manager has taken the display: it names its check window on the root.
bool WindowManagerRunning()
{
    xcb_connection_t* c = Connection();
    const QByteArray name = QByteArrayLiteral("_NET_SUPPORTING_WM_CHECK");
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_property_reply_t* property =
        xcb_get_property_reply(c, xcb_get_property(c, 0, Root(), atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool running = property && xcb_get_property_value_length(property) > 0;
    std::free(property);
    std::free(atom);
    return running;
}

// Real pointer events, as the X server gets them from a mouse.
void FakePointer(uint8_t type, uint8_t button, const QPoint& at)
{
    xcb_connection_t* c = Connection();
    if (type == XCB_MOTION_NOTIFY)
        xcb_test_fake_input(c, type, 0, XCB_CURRENT_TIME, Root(), int16_t(at.x()), int16_t(at.y()), 0);
    else
        xcb_test_fake_input(c, type, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

// How the window manager hears of the release that ends a drag.
enum class TRelease
{
    Promptly,
    // Late, as on a busy machine: the manager is held while the button
    // goes up and while the program sees that it is up, and takes the
    // release only afterwards.
    Late,
};

// Drags the window's title bar from `from` to `to` in small steps, giving
// the program time between them, as a hand would; and as a hand does, lets
// go only once the window has come along and stands still. On a busy machine
// the window manager may follow the mouse late.
void DragWithTheMouse(QWidget& form, const QPoint& from, const QPoint& to, int steps = 20,
                      TRelease release = TRelease::Promptly)
{
    const auto frame = [&form] { return orvx11::FrameGeometry(form.windowHandle()).value_or(QRect()); };
    const QRect before = frame();
    FakePointer(XCB_MOTION_NOTIFY, 0, from);
    QTest::qWait(60);
    FakePointer(XCB_BUTTON_PRESS, 1, from);
    QTest::qWait(60);
    for (int i = 1; i <= steps; ++i) {
        FakePointer(XCB_MOTION_NOTIFY, 0, from + (to - from) * i / steps);
        QTest::qWait(30);
    }
    QRect last = frame();
    int still = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QRect now = frame();
            still = now == last && now != before ? still + 1 : 0;
            last = now;
            return still >= 8;
        },
        orvtest::HangCeiling))
        << "the window did not follow the mouse";
    if (release == TRelease::Late) {
        ASSERT_EQ(::kill(pid_t(ManagerPid), SIGSTOP), 0);
        FakePointer(XCB_BUTTON_RELEASE, 1, to);
        QTest::qWait(200);
        ASSERT_EQ(::kill(pid_t(ManagerPid), SIGCONT), 0);
        // Time for the manager to finish the move it was making.
        QTest::qWait(400);
        return;
    }
    FakePointer(XCB_BUTTON_RELEASE, 1, to);
    QTest::qWait(100);
}

class ScreenDockerX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DisplayProblem.isEmpty())
            GTEST_SKIP() << DisplayProblem.toStdString();
        ASSERT_TRUE(ManagerProblem.isEmpty()) << ManagerProblem.toStdString();
        ASSERT_TRUE(orvx11::OnX11());
        ASSERT_TRUE(TScreenDocker::CanFollowDrags());
    }

    // Shows the window and waits until the window manager has framed it.
    QRect ShowFramed(QWidget& form, const QPoint& at)
    {
        form.resize(300, 200);
        form.move(at);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, orvtest::HangCeiling));
        QRect frame;
        const bool framed = QTest::qWaitFor(
            [&] {
                const auto geometry = orvx11::FrameGeometry(form.windowHandle());
                if (!geometry)
                    return false;
                frame = *geometry;
                return frame.top() < form.mapToGlobal(QPoint(0, 0)).y() - 5;
            },
            5000);
        EXPECT_TRUE(framed) << "the window manager put no title bar around the window";
        return frame;
    }

    // Waits until the frame's left edge is within `slack` of `left`; tells
    // where it is when it never gets there.
    static ::testing::AssertionResult FrameLeftBecomes(QWidget& form, int left, int slack = 0)
    {
        if (QTest::qWaitFor(
                [&] {
                    const auto now = orvx11::FrameGeometry(form.windowHandle());
                    return now && std::abs(now->left() - left) <= slack;
                },
                3000))
            return ::testing::AssertionSuccess();
        const auto now = orvx11::FrameGeometry(form.windowHandle());
        return ::testing::AssertionFailure() << "frame left at " << (now ? now->left() : -1) << ", not " << left;
    }

    QPoint TitleBarPoint(QWidget& form, const QRect& frame)
    {
        const int clientTop = form.mapToGlobal(QPoint(0, 0)).y();
        return QPoint(frame.center().x(), (frame.top() + clientTop) / 2);
    }
};

} // namespace

TEST_F(ScreenDockerX11Test, AWindowDraggedByItsTitleBarNearTheLeftEdgeLandsOnIt)
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("Docked"));
    auto* docker = new TScreenDocker(&form);
    docker->SetDockDistance(20);
    std::vector<TScreenEdge> docked;
    docker->OnDocked = [&](TScreenDocker*, TScreenEdge edge) { docked.push_back(edge); };
    const QRect frame = ShowFramed(form, QPoint(300, 250));
    ASSERT_FALSE(frame.isEmpty());
    const QRect area = form.screen()->availableGeometry();
    // Dragged so that the frame's left edge would end 12 pixels from the area's.
    const QPoint grab = TitleBarPoint(form, frame);
    DragWithTheMouse(form, grab, grab + QPoint(area.left() + 12 - frame.left(), 40));
    ASSERT_TRUE(FrameLeftBecomes(form, area.left()));
    EXPECT_NE(std::find(docked.begin(), docked.end(), seLeft), docked.end());
    const auto landed = orvx11::FrameGeometry(form.windowHandle());
    EXPECT_NEAR(landed->top(), frame.top() + 40, 2);

    // A drag that ends far from every edge leaves the window where the
    // mouse put it: it leaves the edge once the mouse is out of range.
    const QRect start = *landed;
    const QPoint again = TitleBarPoint(form, start);
    DragWithTheMouse(form, again, again + QPoint(200, 60));
    ASSERT_TRUE(FrameLeftBecomes(form, start.left() + 200, 2));
    EXPECT_NEAR(orvx11::FrameGeometry(form.windowHandle())->top(), start.top() + 60, 2);
}

// The manager ends its own move once it takes the release, and puts the
// frame where the mouse left it; when it does so after the program saw the
// button go up, the window must still end on the edge.
TEST_F(ScreenDockerX11Test, AWindowStaysDockedWhenTheManagerTakesTheReleaseLate)
{
    QWidget form;
    auto* docker = new TScreenDocker(&form);
    docker->SetDockDistance(20);
    const QRect frame = ShowFramed(form, QPoint(300, 250));
    ASSERT_FALSE(frame.isEmpty());
    const QRect area = form.screen()->availableGeometry();
    const QPoint grab = TitleBarPoint(form, frame);
    DragWithTheMouse(form, grab, grab + QPoint(area.left() + 12 - frame.left(), 40), 20, TRelease::Late);
    ASSERT_TRUE(FrameLeftBecomes(form, area.left()));
    // And it stays there.
    QTest::qWait(300);
    ASSERT_TRUE(FrameLeftBecomes(form, area.left()));
}

TEST_F(ScreenDockerX11Test, AnInactiveDockerLetsTheWindowStopNearTheEdge)
{
    QWidget form;
    auto* docker = new TScreenDocker(&form);
    docker->SetDockDistance(20);
    docker->SetActive(false);
    const QRect frame = ShowFramed(form, QPoint(300, 250));
    ASSERT_FALSE(frame.isEmpty());
    const QRect area = form.screen()->availableGeometry();
    const QPoint grab = TitleBarPoint(form, frame);
    DragWithTheMouse(form, grab, grab + QPoint(area.left() + 12 - frame.left(), 0));
    ASSERT_TRUE(FrameLeftBecomes(form, area.left() + 12));
}

// A window at rest costs the display nothing: the docker asks the server
// nothing until the window manager moves the frame, and follows a drag only
// while the button is down. The figures (requests a second at rest and
// while dragging) are printed beside each other.
TEST_F(ScreenDockerX11Test, AWindowAtRestCostsTheDisplayNothingAndADragCostsOnlyWhileItLasts)
{
    QWidget form;
    auto* docker = new TScreenDocker(&form);
    docker->SetDockDistance(20);
    const QRect frame = ShowFramed(form, QPoint(300, 250));
    ASSERT_FALSE(frame.isEmpty());
    const QPoint grab = TitleBarPoint(form, frame);
    // Whatever showing the window set going has ended.
    QTest::qWait(300);

    // At rest: one second of a running event loop.
    const auto measure = [](const std::function<void()>& during, double& ownPerSecond, double& allPerSecond) {
        const std::optional<uint32_t> allBefore = orvx11::ConnectionSequence();
        const uint64_t ownBefore = orvx11::RequestCount();
        QElapsedTimer clock;
        clock.start();
        during();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const uint64_t ownAfter = orvx11::RequestCount();
        const std::optional<uint32_t> allAfter = orvx11::ConnectionSequence();
        // The look at the sequence after is not the program's own work.
        ownPerSecond = double(ownAfter - ownBefore) / seconds;
        allPerSecond = allBefore && allAfter ? double(*allAfter - *allBefore - 1) / seconds : -1;
    };
    double idleOwn = 0, idleAll = 0, dragOwn = 0, dragAll = 0, afterOwn = 0, afterAll = 0;
    measure([] { QTest::qWait(1000); }, idleOwn, idleAll);
    measure(
        [&] {
            FakePointer(XCB_MOTION_NOTIFY, 0, grab);
            QTest::qWait(30);
            FakePointer(XCB_BUTTON_PRESS, 1, grab);
            for (int i = 1; i <= 30; ++i) {
                FakePointer(XCB_MOTION_NOTIFY, 0, grab + QPoint(4 * i, 2 * i));
                QTest::qWait(30);
            }
            FakePointer(XCB_BUTTON_RELEASE, 1, grab + QPoint(120, 60));
            QTest::qWait(30);
        },
        dragOwn, dragAll);
    // Once the frame has settled where the drag left it, rest again: a busy
    // machine moves it there later, not elsewhere.
    const auto settled = [&] {
        const auto now = orvx11::FrameGeometry(form.windowHandle());
        return now && std::abs(now->left() - (frame.left() + 120)) <= 2;
    };
    ASSERT_TRUE(QTest::qWaitFor(settled, orvtest::HangCeiling)) << "the window follows the drag";
    // The docker follows a frame for a while after the button goes up.
    QTest::qWait(2000);
    measure([] { QTest::qWait(1000); }, afterOwn, afterAll);
    // The obvious alternative beside it: reading pointer and frame on the
    // drag's timer whenever the window shows, at rest too.
    double pollingOwn = 0, pollingAll = 0;
    measure(
        [&] {
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                static_cast<void>(orvx11::QueryPointer());
                static_cast<void>(orvx11::FrameGeometry(form.windowHandle()));
            });
            poll.start(15);
            QTest::qWait(1000);
        },
        pollingOwn, pollingAll);
    std::printf("X requests a second: at rest %.0f (docker %.0f), while dragging %.0f (docker %.0f), "
                "at rest after the drag %.0f (docker %.0f); polling at rest as the alternative %.0f; "
                "offscreen: none\n",
                idleAll, idleOwn, dragAll, dragOwn, afterAll, afterOwn, pollingAll);
    RecordProperty("IdleRequestsPerSecond", int(idleAll));
    RecordProperty("DragRequestsPerSecond", int(dragAll));
    EXPECT_EQ(idleOwn, 0);
    EXPECT_EQ(afterOwn, 0);
    EXPECT_LE(idleAll, 2);
    EXPECT_LE(afterAll, 2);
    // The drag was followed: the docker read the frame while the button was down.
    EXPECT_GT(dragOwn, 0);
    const auto moved = orvx11::FrameGeometry(form.windowHandle());
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->left(), frame.left() + 120, 2);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    const orvtest::TPrivateXServer server;
    DisplayProblem = server.Problem();
    if (!DisplayProblem.isEmpty()) {
        char arg0[] = "orv_docker_x11_tests";
        char* args[] = {arg0, nullptr};
        int count = 1;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(count, args);
        return RUN_ALL_TESTS();
    }
    const QByteArray name = server.DisplayName();
    qputenv("DISPLAY", name);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QProcess manager;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(name));
    manager.setProcessEnvironment(environment);
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ManagerPid = manager.processId();
    int result = 1;
    {
        QApplication app(argc, argv);
        // The manager needs a moment to take the display.
        if (!manager.waitForStarted(orvtest::HangCeiling))
            ManagerProblem = QStringLiteral("the window manager (openbox) did not start");
        else if (!QTest::qWaitFor(WindowManagerRunning, orvtest::HangCeiling))
            ManagerProblem = QStringLiteral("the window manager (openbox) did not take the display");
        // A window mapped while the manager still starts up is never
        // shown as exposed to the program: a first one goes before the tests.
        {
            QWidget first;
            first.resize(100, 100);
            first.show();
            static_cast<void>(QTest::qWaitForWindowExposed(&first, 2000));
        }
        result = RUN_ALL_TESTS();
    }
    manager.terminate();
    manager.waitForFinished(3000);
    return result;
}
