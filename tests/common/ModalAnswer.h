#pragma once
// Answers a modal dialog the way a person does once it shows: the test
// queues the answer before the command that opens the dialog, and a
// zero-delay timer runs it inside the dialog's own event loop.
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace orvtest {

// Runs `answer` on the modal dialog of type T as soon as it is the active
// modal window, from the event loop of that dialog; zero-delay timers only.
template <typename T>
void AnswerWhenModal(std::function<void(T*)> answer, int attempts = 2000)
{
    QTimer::singleShot(0, qApp, [answer, attempts] {
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            answer(dialog);
            return;
        }
        if (attempts > 0)
            AnswerWhenModal<T>(answer, attempts - 1);
        else
            ADD_FAILURE() << "the expected dialog never showed";
    });
}

// The offscreen platform leaves a closed popup menu or dialog the active
// window, where a window manager hands activation back to the window beneath
// it; until then that window's shortcuts go unanswered. Does what the window
// manager does, once the popup or dialog has closed.
inline void ReturnToWindow(QWidget* window)
{
    if (QWidget* active = QApplication::activeWindow(); active != window && (!active || !active->isVisible()))
        QApplication::setActiveWindow(window);
}

} // namespace orvtest
