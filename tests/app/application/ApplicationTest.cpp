// The program's application object, in a test program of its own: an
// application's event delivery can be replaced only by the one application
// object of a process.
#include "app/MainForm.h"
#include "app/OrvApplication.h"
#include "document/DateRoutines.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/HintShadow.h"
#include "tests/common/EventLoop.h"
#include "tests/common/HangCeiling.h"

#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Raises from its event handler, as a faulty handler of the program would.
class TThrowingObject : public QObject
{
public:
    int Delivered = 0;
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++Delivered;
        if (Delivered == 1)
            throw Exception(QStringLiteral("Invalid Date"));
        if (Delivered == 2)
            throw std::runtime_error("plain failure");
        if (Delivered == 3)
            throw 42;
        return true;
    }
};

TOrvApplication* App = nullptr;

} // namespace

using orvtest::RunLoopUntil;

// An exception that reaches the event loop is handed to the handler and the
// loop goes on delivering what follows.
TEST(ApplicationTest, ExceptionsFromEventHandlersReachTheHandler)
{
    QStringList reported;
    App->SetExceptionHandler([&](const QString& message) { reported.append(message); });
    TThrowingObject object;
    for (int i = 0; i < 4; ++i)
        QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    EXPECT_TRUE(QTest::qWaitFor([&] { return object.Delivered == 4; }, orvtest::HangCeiling));
    EXPECT_EQ(reported, (QStringList{QStringLiteral("Invalid Date"), QStringLiteral("plain failure"),
                                     QStringLiteral("unknown exception")}));
    App->SetExceptionHandler({});
}

// A handler that itself fails does not take the event loop down.
TEST(ApplicationTest, FailingHandlerIsContained)
{
    App->SetExceptionHandler([](const QString&) { throw std::runtime_error("handler failed"); });
    TThrowingObject object;
    QEvent event(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&object, &event));
    EXPECT_EQ(object.Delivered, 1);
    App->SetExceptionHandler({});
}

// As the program wires it: the main window logs the exception to "orv.log"
// in the current folder and nothing is shown.
TEST(ApplicationTest, MainWindowLogsExceptionsOfTheEventLoop)
{
    QTemporaryDir folder;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const TDateClock clock = SetDateClock([] { return EncodeDateChecked(2027, 1, 4) + 0.25; });
    TFormatSettingsScope format(QLocale(QLocale::German, QLocale::Germany));
    {
        TMainForm window;
        window.HookApplicationEvents(*App);
        window.SetDocumentFileName(QStringLiteral("/tmp/plan.orv"));
        TThrowingObject object;
        QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
        EXPECT_TRUE(QTest::qWaitFor([&] { return object.Delivered == 1; }, orvtest::HangCeiling));
        EXPECT_TRUE(QApplication::topLevelWidgets().size() >= 1);
        for (QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(widget->isVisible() && widget != &window) << "nothing is shown";
    }
    SetDateClock(clock);
    QDir::setCurrent(saved);
    QFile log(folder.path() + QStringLiteral("/orv.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("04.01.2027 06:00:00 - file /tmp/plan.orv: Exception: Invalid Date\n"));
}

// The idle work runs from the event loop once it has nothing else to do:
// after opening, the chart's range is fitted again to the window's chart
// without a word (the open itself has found the overlaps).
TEST(ApplicationTest, IdleWorkRunsFromTheEventLoop)
{
    QTemporaryDir folder;
    const QString plan = folder.path() + QStringLiteral("/plan.orv");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv"), plan));
    TMainForm window;
    window.HookApplicationEvents(*App);
    window.OpenDocument(plan);
    ASSERT_TRUE(window.DateRangeDirty()) << "nothing runs before the event loop does";
    EXPECT_TRUE(RunLoopUntil([&] { return !window.DateRangeDirty() && window.OverlapEntries().size() == 2; },
                             orvtest::HangCeiling));
    EXPECT_LE(window.FirstDate(), window.EntrySpanFirst());
    EXPECT_GE(window.LastDate(), window.EntrySpanLast());
}

// A window that is gone no longer receives the application's exceptions.
TEST(ApplicationTest, DestroyedWindowUnhooksItself)
{
    auto window = std::make_unique<TMainForm>();
    window->HookApplicationEvents(*App);
    window.reset();
    TThrowingObject object;
    QEvent event(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&object, &event));
    EXPECT_EQ(object.Delivered, 1);
}

// The program's hint window is in place before its first window: the first
// tool tip a person sees there already shows in it.
TEST(ApplicationTest, TheFirstWindowsFirstHintShowsInTheProgramsHintWindow)
{
    ASSERT_EQ(HintWindow::Window(), nullptr);
    QWidget window;
    auto* button = new QToolButton(&window);
    button->setText(QStringLiteral("Find"));
    button->setToolTip(QStringLiteral("Find next"));
    window.resize(120, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, orvtest::HangCeiling));
    QTest::mouseMove(button, QPoint(4, 4));
    QTest::mouseMove(button, QPoint(6, 6));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return HintWindow::Text() == QStringLiteral("Find next"); }, orvtest::HangCeiling));
    EXPECT_TRUE(HintWindow::Window()->isVisible());
    HintWindow::HideText();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // Windows that close write the settings file: never the user's own.
    QTemporaryDir config;
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    TOrvApplication app(argc, argv);
    App = &app;
    return RUN_ALL_TESTS();
}
