#pragma once
// The main window with the user's answers given by the test: questions are
// recorded and answered from a queue (OK when it is empty), and the file
// dialogs return the names the test set.
#include "app/MainForm.h"
#include "common/AnsweredUser.h"

namespace orvapp {

class TAnsweredForm : public orvtest::TAnsweredUser<TMainForm>
{
public:
    int SaveDialogs = 0;

    QString ChooseSaveFileName(const QString& filter) override
    {
        ++SaveDialogs;
        return TAnsweredUser::ChooseSaveFileName(filter);
    }
};

} // namespace orvapp
