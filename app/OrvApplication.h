#pragma once
// The program's application object. An exception that leaves an event
// handler and reaches the event loop is handed to the exception handler
// (the main window logs it) and the loop goes on; nothing is shown.
#include <QApplication>

#include <functional>

class TOrvApplication : public QApplication
{
public:
    using TExceptionHandler = std::function<void(const QString& message)>;

    TOrvApplication(int& argc, char** argv);

    // Called with the exception's message; replaces the handler set before.
    void SetExceptionHandler(TExceptionHandler handler) { FExceptionHandler = std::move(handler); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void ReportException(const QString& message) noexcept;

    TExceptionHandler FExceptionHandler;
};
