// A second program window, the about box and the links to the program's maker.
#include "app/MainForm.h"

#include "app/FormSplash.h"
#include "document/Language.h"
#include "document/Version.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

namespace {

// Ends a local event loop when the watched window is hidden or goes.
class TWindowClosedWatcher : public QObject
{
public:
    TWindowClosedWatcher(QWidget* window, QEventLoop& loop) : FLoop(loop)
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { FLoop.quit(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            FLoop.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& FLoop;
};

} // namespace

const QString TMainForm::WebSiteUrl = QStringLiteral("https://orv.example.org/");
const QString TMainForm::ContactMailUrl = QStringLiteral("mailto:info@orv.example.org");

void TMainForm::NeuClick()
{
    // The new instance reads the settings at its start: it gets this window's.
    SaveSettings();
    StartDetachedProgram(QCoreApplication::applicationFilePath());
}

void TMainForm::WebSiteClick()
{
    OpenUrl(QUrl(WebSiteUrl));
}

void TMainForm::Kontakt1Click()
{
    OpenUrl(QUrl(ContactMailUrl));
}

void TMainForm::SetSplashForm(TSplashForm* splash)
{
    FSplashForm = splash;
}

TSplashForm* TMainForm::SplashForm() const
{
    return FSplashForm;
}

QString TMainForm::AboutCreditText()
{
    return TranslateFormat(QStringLiteral("Orv %s, GPL-3.0-or-later"), {GetVersionString()});
}

void TMainForm::Info1Click()
{
    QPointer<TSplashForm> splash = FSplashForm;
    // While start-up still shows it, it is no about box.
    if (!splash || splash->Timer()->isActive())
        return;
    const Qt::WindowFlags borderless = splash->windowFlags();
    const QSize client = splash->size();
    // A new frame is set while the window is hidden; the client area keeps its size.
    splash->hide();
    splash->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    splash->resize(client);
    splash->StatusLabel()->setText(AboutCreditText());
    splash->setWindowModality(Qt::ApplicationModal);
    {
        QEventLoop loop;
        TWindowClosedWatcher watcher(splash, loop);
        splash->show();
        // Something run by the show may have closed it already.
        if (splash && splash->isVisible())
            loop.exec();
    }
    if (!splash)
        return;
    splash->hide();
    splash->setWindowModality(Qt::NonModal);
    splash->setWindowFlags(borderless);
    splash->resize(client);
}
