#include "app/ProgramMain.h"

#include "app/FormSplash.h"
#include "app/MainForm.h"
#include "app/OrvApplication.h"
#include "app/TerminationSignal.h"
#include "platform/FormatSettings.h"
#include "platform/HugePages.h"

#include <QIcon>

int RunProgram(int argc, char** argv, const std::function<void(TMainForm&)>& started)
{
    // Before anything is allocated: the heap of a big document in huge pages.
    RestartWithHugePageHeap(argv);
    // Before the big buffers of a document come.
    TuneHeapForBigDocuments();
    TOrvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orv"));
    QApplication::setApplicationVersion(QStringLiteral(ORV_VERSION));
    // The installed menu entry and icon: a Wayland desktop finds the
    // window's entry by this name, an X11 one shows the icon the window has.
    QGuiApplication::setDesktopFileName(QStringLiteral("orv"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("orv")));
    // Every date and number text follows the user's locale.
    ResetFormatSettingsFromSystem();

    TSplashForm splash;
    TMainForm window;
    // SIGTERM closes the window as a close by the user would; caught from
    // here on, so that a signal during start-up waits for the event loop
    // instead of killing the program half-started (its instance socket and
    // log line already made).
    const TTerminationSignal termination([&window] { window.CloseBySignal(); });
    window.HookApplicationEvents(app);
    window.LoadSettings();
    splash.SetMainWindow(&window);
    window.SetSplashForm(&splash);
    splash.Timer()->start();
    window.StartInstanceChannel();

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    try {
        // Not when a signal came while a question of the start-up was open.
        if (!TTerminationSignal::Pending())
            window.OpenCommandLineDocument(arguments);
    } catch (const std::exception& e) {
        window.ApplicationEvents1Exception(QString::fromUtf8(e.what()));
    }
    // A signal that came while a question of the start-up was open ends the
    // program before its window shows; one during the open has ended it already.
    window.AnswerPendingSignal();
    int result = 0;
    if (!window.Ended()) {
        window.show();
        if (started)
            started(window);
        result = app.exec();
    }
    window.FinishInstanceChannel();
    return result;
}
