#pragma once
// The user's side of a test: what the program told or asked is recorded and
// answered in turn from a queue (OK when none is left), and the file dialogs
// answer the names the test set. Layered over any class with those hooks.
#include "document/MessageBox.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvtest {

template <typename Base>
class TAnsweredUser : public Base
{
public:
    using Base::Base;

    QStringList Messages;
    std::vector<int> Answers;
    QString OpenFileAnswer;
    QString SaveFileAnswer;

    int AskUser(const QString& text, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) override
    {
        Messages.append(text);
        if (Answers.empty())
            return mrOk;
        const int answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
    QString ChooseOpenFileName(const QString& /*filter*/) override { return OpenFileAnswer; }
    QString ChooseSaveFileName(const QString& /*filter*/) override { return SaveFileAnswer; }
};

} // namespace orvtest
