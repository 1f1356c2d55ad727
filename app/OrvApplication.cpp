#include "app/OrvApplication.h"

#include "platform/HintShadow.h"

#include <exception>

TOrvApplication::TOrvApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Before the first window: its first hint already shows in the
    // program's own hint window.
    HintWindow::Install();
}

bool TOrvApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportException(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportException(QStringLiteral("unknown exception"));
    }
    // The event counts as handled: delivering it again would raise again.
    return true;
}

void TOrvApplication::ReportException(const QString& message) noexcept
{
    try {
        if (FExceptionHandler)
            FExceptionHandler(message);
    } catch (...) {
        // The handler itself failed; the event loop must go on regardless.
    }
}
