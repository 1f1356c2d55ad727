// A new program window, the about box and the maker's links, with the
// process start and the desktop's link handler replaced by recorders.
#include "AnsweredForm.h"
#include "ProgramRunner.h"
#include "app/FormSplash.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"
#include "document/Version.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace orvapp;

namespace {

// Runs the commands of the Help menu, and the second "&New" of the File menu, on a main window
// that records its outward calls instead of making them, so that tests can compare what was called
// and in which order. The about box is the splash window shown modally, and Info1Click returns
// only when it has closed. CloseAboutFromTheLoop therefore has to be called first: its timer fires
// inside the box's event loop, notes how the box looks and closes it. The box appears only if
// SetSplashForm was called and the splash's start-up timer has fired, as TStartedSplash arranges.
class TRecordingForm : public orvapp::TAnsweredForm
{
public:
    // One entry per call in call order: "save", or "start " or "open " followed by the program or
    // link.
    QStringList Calls;
    // Handed back to the window as the outcome of the recorded start.
    bool StartResult = true;
    void SaveSettings() override { Calls.append(QStringLiteral("save")); }
    bool StartDetachedProgram(const QString& program) override
    {
        Calls.append(QStringLiteral("start ") + program);
        return StartResult;
    }
    bool OpenUrl(const QUrl& url) override
    {
        Calls.append(QStringLiteral("open ") + url.toString());
        return true;
    }
};

TEST(HelpCommandsTest, ANewWindowStoresTheSettingsBeforeTheProgramStartsAgain)
{
    TRecordingForm form;
    form.NeuClick();
    // Comparing whole lists checks the order too: the settings must be stored before the start,
    // and the program started is the running one's own file.
    const QStringList expected = {QStringLiteral("save"),
                                  QStringLiteral("start ") + QCoreApplication::applicationFilePath()};
    EXPECT_EQ(form.Calls, expected);
}

TEST(HelpCommandsTest, TheLinksOpenTheWebPageAndAMail)
{
    struct Case
    {
        // A pointer to a member of the base class; it can be called on a TRecordingForm, whose
        // overrides then do the recording.
        void (TMainForm::*Command)();
        const char* Scheme;
    };
    const Case cases[] = {{&TMainForm::WebSiteClick, "https"}, {&TMainForm::Kontakt1Click, "mailto"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Scheme);
        // A new window for each case, so that Calls holds this command's entry alone.
        TRecordingForm form;
        (form.*c.Command)();
        // Fatal, because the lines below index the first entry.
        ASSERT_EQ(form.Calls.size(), 1);
        // Skips the five characters of "open ".
        const QUrl url(form.Calls[0].mid(5));
        EXPECT_TRUE(form.Calls[0].startsWith(QStringLiteral("open ")));
        EXPECT_EQ(url.scheme(), QString::fromLatin1(c.Scheme));
        EXPECT_TRUE(url.isValid());
        // In a mailto link the path is the mail address; in the web link it is what follows the
        // host.
        EXPECT_FALSE(url.path().isEmpty());
    }
}

// The items of a menu: texts, "-" for a separator.
QStringList Items(const QMenu* menu)
{
    QStringList items;
    // Separators are kept as "-", so a comparison also notices one that was added or moved.
    for (const QAction* action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

// Triggers the item with the text; a failure when there is none.
void Trigger(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        // The text must match exactly, including any "&", and the first match wins. The second
        // "&New" of the File menu cannot be reached this way, which is why its test clicks by
        // position.
        if (action->text() == text) {
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no item " << text.toStdString();
}

// The splash window as start-up leaves it: its timer has fired.
struct TStartedSplash
{
    TSplashForm Splash;
    TStartedSplash()
    {
        // The timer is started as at start-up, and its handler is then called directly, which
        // spares the test the real interval.
        Splash.Timer()->start();
        Splash.TimerTimer();
    }
};

// What the about box was like while it showed; the zero-delay timer closes it.
struct TAboutSeen
{
    // The defaults describe a box that never showed: if the timer does not fire, Shown stays
    // false.
    bool Shown = false;
    bool Modal = false;
    Qt::WindowFlags Flags;
    QString Status;
    QSize Size;
};

// The timer belongs to the caller, who can check afterwards whether it fired. All three objects
// are used by reference and must live until then.
void CloseAboutFromTheLoop(TSplashForm& splash, TAboutSeen& seen, QTimer& timer)
{
    timer.setSingleShot(true);
    // A zero interval fires as soon as an event loop runs, so not before the command has opened
    // the modal box.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, &splash, [&] {
        seen.Shown = splash.isVisible();
        seen.Modal = QApplication::activeModalWidget() == &splash;
        seen.Flags = splash.windowFlags();
        seen.Status = splash.StatusLabel()->text();
        seen.Size = splash.size();
        orvtest::SaveImage(splash.grab().toImage(), QStringLiteral("about-box.png"));
        // Comes last, since everything above has to be read while the box shows. Closing it ends
        // the modal loop and lets the command return.
        splash.close();
    });
    timer.start();
}

TEST(HelpCommandsTest, AboutWaitsUntilStartUpHasHiddenTheSplash)
{
    TRecordingForm form;
    TSplashForm splash;
    // Started but not fired: the splash is still in its start-up phase.
    splash.Timer()->start();
    form.SetSplashForm(&splash);
    const Qt::WindowFlags flags = splash.windowFlags();
    TAboutSeen seen;
    QTimer closer;
    CloseAboutFromTheLoop(splash, seen, closer);
    form.Info1Click();
    EXPECT_FALSE(seen.Shown) << "no loop ran";
    // The zero-delay timer is still pending, which proves that the command returned without
    // running an event loop.
    EXPECT_TRUE(closer.isActive());
    EXPECT_EQ(splash.windowFlags(), flags);
    EXPECT_EQ(splash.StatusLabel()->text(), QStringLiteral("Orv wird initialisiert..."));
    // Keeps the pending timer from firing in any loop that the next command might run.
    closer.stop();
    // Without a splash window nothing happens either.
    TRecordingForm alone;
    alone.Info1Click();
    EXPECT_TRUE(alone.Calls.isEmpty());
}

TEST(HelpCommandsTest, AboutShowsTheSplashModallyWithAFrameAndTheCreditLine)
{
    TRecordingForm form;
    TStartedSplash started;
    TSplashForm& splash = started.Splash;
    form.SetSplashForm(&splash);
    ASSERT_FALSE(splash.isVisible());
    ASSERT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Taken before the frame is added. size() excludes the window frame, so the value must be the
    // same during and after the box.
    const QSize client = splash.size();
    TAboutSeen seen;
    QTimer closer;
    CloseAboutFromTheLoop(splash, seen, closer);
    form.Info1Click();

    EXPECT_TRUE(seen.Shown);
    EXPECT_TRUE(seen.Modal);
    // The window type is a group of bits among the hints, and types share bits; the mask isolates
    // the type for an exact comparison.
    EXPECT_EQ(seen.Flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_FALSE(seen.Flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(seen.Flags.testFlag(Qt::WindowTitleHint));
    EXPECT_EQ(seen.Size, client);
    EXPECT_EQ(seen.Status, TMainForm::AboutCreditText());
    EXPECT_TRUE(seen.Status.contains(GetVersionString()));
    EXPECT_TRUE(seen.Status.contains(QStringLiteral("GPL-3.0-or-later")));

    // Borderless again, hidden, with the same client size.
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
    EXPECT_EQ(splash.windowModality(), Qt::NonModal);
    EXPECT_EQ(splash.size(), client);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A second time shows it again.
    seen = {};
    // A new timer, because the first one is still connected to its own handler and would run both.
    QTimer again;
    CloseAboutFromTheLoop(splash, seen, again);
    form.Info1Click();
    EXPECT_TRUE(seen.Shown);
    EXPECT_EQ(splash.size(), client);
}

TEST(HelpCommandsTest, TheHelpMenuItemsRunTheirCommands)
{
    TRecordingForm form;
    TStartedSplash started;
    form.SetSplashForm(&started.Splash);
    QMenu* help = form.HelpMenu();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->title(), QStringLiteral("&Help"));
    EXPECT_TRUE(form.menuBar()->actions().contains(help->menuAction()));
    EXPECT_EQ(Items(help), (QStringList{QStringLiteral("About..."), QStringLiteral("Web site"),
                                        QStringLiteral("email")}));
    // What a person sees: three lines of text in the menu.
    const QImage image = help->grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("help-menu.png"));
    // The colour near the bottom edge is taken as the empty background. Text spread over three
    // lines must cover more than half of the height; a single visible line would not.
    const QRect ink = orvtest::InkBounds(image, image.pixel(image.width() / 2, image.height() - 2));
    EXPECT_GT(ink.height(), image.height() / 2);

    // The two links open no modal box, so they need no closing timer, unlike "About..." below.
    Trigger(help, QStringLiteral("Web site"));
    Trigger(help, QStringLiteral("email"));
    EXPECT_EQ(form.Calls, (QStringList{QStringLiteral("open ") + TMainForm::WebSiteUrl,
                                       QStringLiteral("open ") + TMainForm::ContactMailUrl}));

    TAboutSeen seen;
    QTimer closer;
    CloseAboutFromTheLoop(started.Splash, seen, closer);
    Trigger(help, QStringLiteral("About..."));
    EXPECT_TRUE(seen.Shown);
    EXPECT_EQ(seen.Status, TMainForm::AboutCreditText());
}

TEST(HelpCommandsTest, TheFileMenusSecondNewStartsANewWindowAndTheWindowMenuListsOnlyWindows)
{
    TRuntimeFolder runtime;
    // Instances find each other through sockets in this directory. A private one keeps windows of
    // other running programs out of the list compared below.
    TEnvironmentScope environment("XDG_RUNTIME_DIR", runtime.Path().toLocal8Bit());
    TRecordingForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, orvtest::HangCeiling));
    // The File menu starts with two "&New": a new document, then a new program window.
    const QStringList file = Items(form.FileMenu());
    ASSERT_GE(file.size(), 3);
    EXPECT_EQ(file.mid(0, 3),
              (QStringList{QStringLiteral("&New"), QStringLiteral("&New"), QStringLiteral("&Open...")}));
    const QStringList started = {QStringLiteral("save"),
                                 QStringLiteral("start ") + QCoreApplication::applicationFilePath()};
    // Clicked as a person does: the menu opened from the bar, the second item clicked.
    QMenuBar* bar = form.menuBar();
    QMenu* menu = form.FileMenu();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    // The menu has to be open before the position of its second item is clicked.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, orvtest::HangCeiling));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(menu->actions().at(1)).center());
    EXPECT_EQ(form.Calls, started);

    // The Window menu lists the windows found, nothing else.
    ASSERT_TRUE(form.StartInstanceChannel());
    form.SetDocumentFileName(QStringLiteral("/tmp/plan.orv"));
    // The list of windows is filled by answers that arrive through the event loop, so it is polled
    // until the new file name appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.OtherWindows() == QStringList{QStringLiteral("/tmp/plan.orv")}; },
                                orvtest::HangCeiling));
    EXPECT_EQ(Items(form.WindowMenu()), QStringList{QStringLiteral("1 /tmp/plan.orv")});
    // Ends the channel while the window and the socket folder still exist.
    form.FinishInstanceChannel();
}

} // namespace

// Escape, pressed in the about box that Help > About... shows, closes it and
// ends the command; start-up's splash window itself ignores the key.
TEST(HelpCommandsTest, EscapeClosesTheAboutBox)
{
    TRecordingForm form;
    TStartedSplash started;
    TSplashForm& splash = started.Splash;
    form.SetSplashForm(&splash);
    bool escaped = false;
    // Starts as true, so the test fails if the key press never happens.
    bool stillShownAfterEscape = true;
    QTimer press;
    press.setSingleShot(true);
    QObject::connect(&press, &QTimer::timeout, &splash, [&] {
        // Noted before the key is sent, since the box is no longer modal once it has closed.
        escaped = QApplication::activeModalWidget() == &splash;
        QTest::keyClick(&splash, Qt::Key_Escape);
        // keyClick delivers the key before it returns, so the result can be read at once.
        stillShownAfterEscape = splash.isVisible();
    });
    press.start(0);
    // Should Escape do nothing, this ends the box so that the test can fail.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, &splash, [&] { splash.close(); });
    rescue.start(3000);
    // Blocks until the box has closed; both timers have to be running by then.
    Trigger(form.HelpMenu(), QStringLiteral("About..."));
    EXPECT_TRUE(escaped) << "the key went to the modal about box";
    EXPECT_FALSE(stillShownAfterEscape);
    // Still pending after the command, so it was the key and not this timer that closed the box.
    EXPECT_TRUE(rescue.isActive()) << "Escape left the about box open";
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));

    // The start-up window, not modal, stays.
    splash.show();
    // The same window and key as before; only the modal state differs, and here the window must
    // stay.
    QTest::keyClick(&splash, Qt::Key_Escape);
    EXPECT_TRUE(splash.isVisible());
    splash.hide();
}
