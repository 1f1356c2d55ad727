// The start-up window: what it shows, where, and that its timer hides it.
#include "app/FormSplash.h"
#include "common/TestSupport.h"
#include "document/Version.h"

#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <gtest/gtest.h>

// Checks the splash window right after construction, first on its own and then with a main window
// passed in. The test never waits for the 2000 ms interval: it calls TimerTimer directly, which
// has to hide the window and stop the timer.
TEST(SplashTest, ShowsVersionAndStatusUntilItsTimerFires)
{
    TSplashForm splash;
    EXPECT_TRUE(splash.isVisible()) << "shown as soon as it is created";
    EXPECT_EQ(splash.size(), QSize(404, 304));
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Information"));
    EXPECT_EQ(splash.VersionLabel()->text(), QStringLiteral("Version ") + GetVersionString());
    EXPECT_EQ(splash.VersionFrame()->width(), splash.VersionLabel()->width() + 5);
    EXPECT_EQ(splash.StatusLabel()->text(), QStringLiteral("Orv wird initialisiert..."));
    EXPECT_EQ(splash.Timer()->interval(), 2000);
    EXPECT_FALSE(splash.Timer()->isActive()) << "start-up starts it";

    const QImage image = splash.grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("splash.png"));
    // The picture's title is drawn in its upper left part.
    const QRect ink = orvtest::InkBounds(image.copy(0, 0, 200, 90), qRgb(255, 255, 255));
    EXPECT_FALSE(ink.isEmpty());

    // Started here so that the last check means something: a timer that never ran would be
    // inactive anyway.
    splash.Timer()->start();
    splash.TimerTimer();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.Timer()->isActive());
}

TEST(SplashTest, CentresOnTheMainWindow)
{
    QMainWindow main;
    main.setGeometry(100, 50, 804, 604);
    TSplashForm splash(&main);
    // The expected position holds only if the window's frame adds nothing to its geometry. The
    // splash then belongs at 100 + 200 = 300 and 50 + 150 = 200.
    ASSERT_EQ(main.frameGeometry(), QRect(100, 50, 804, 604));
    EXPECT_EQ(splash.pos(), QPoint(100 + (804 - 404) / 2, 50 + (604 - 304) / 2));
}
