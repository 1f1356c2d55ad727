#pragma once
// Answers a modal dialog the way a person does: once it is the active modal
// window, from inside its own event loop.
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace orvapp {

// Runs `answer` on the modal dialog of type T as soon as it is the active
// modal window, from the event loop of that dialog; zero-delay timers only.
template <typename T> void AnswerWhenModal(std::function<void(T*)> answer, int attempts = 2000)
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

} // namespace orvapp
