#include "app/FormSplash.h"
#include "app/MainForm.h"
#include "app/OrvApplication.h"
#include "app/TerminationSignal.h"
#include "platform/FormatSettings.h"

int main(int argc, char** argv)
{
    TOrvApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orv"));
    QApplication::setApplicationVersion(QStringLiteral(ORV_VERSION));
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
        window.OpenCommandLineDocument(arguments);
    } catch (const std::exception& e) {
        window.ApplicationEvents1Exception(QString::fromUtf8(e.what()));
    }
    // A signal during the open has ended the program already.
    int result = 0;
    if (!window.Ended()) {
        window.show();
        result = app.exec();
    }
    window.FinishInstanceChannel();
    return result;
}
