#pragma once
// The main window with the user's answers given by the test: questions are
// recorded and answered from a queue (OK when it is empty), and the file
// dialogs return the names the test set.
#include "app/MainForm.h"

#include <vector>

namespace orvapp {

class TAnsweredForm : public TMainForm
{
public:
    QStringList Messages;
    std::vector<int> Answers;
    QString SaveFileAnswer;
    QString OpenFileAnswer;
    int SaveDialogs = 0;

    int AskUser(const QString& text, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) override
    {
        Messages.append(text);
        if (Answers.empty())
            return mrOk;
        const int answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
    QString ChooseSaveFileName(const QString& /*filter*/) override
    {
        ++SaveDialogs;
        return SaveFileAnswer;
    }
    QString ChooseOpenFileName(const QString& /*filter*/) override { return OpenFileAnswer; }
};

} // namespace orvapp
