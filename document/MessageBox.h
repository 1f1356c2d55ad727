#pragma once
// The program's own message box: an icon, the word-wrapped message and a row
// of buttons in a fixed order, laid out from the font's average character
// size. Titles and button captions pass through the translation layer; the
// message itself comes translated from the caller. Ctrl+C copies the box.
#include "document/MessageTypes.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

class TMessageForm : public QDialog
{
public:
    explicit TMessageForm(QWidget* parent = nullptr);

    QLabel* Message = nullptr;
    int HelpContext = 0;
    QString HelpFile;

    // The box as text: dividers, the title, the message and the captions.
    QString GetFormText() const;
    void WriteToClipboard(const QString& text);
    // The button that answers Escape, or nullptr.
    QPushButton* CancelButton = nullptr;
    QList<QPushButton*> Buttons;

    // Shows help for a context; set by the main window. Without it the Help
    // button leaves the box open and does nothing else.
    static std::function<void(int helpContext, const QString& helpFile)> HelpHandler;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
};

// Builds the box, not yet shown; the caller owns it.
TMessageForm* CreateMessageDialog(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons);
int MessageDlgPosHelp(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x, int y,
                      const QString& helpFileName);
int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

// Answers every modal window that is open as a person cancelling it would:
// a message box with mrCancel, a progress window with its cancel, any other
// dialog rejected. Each window's caller goes on once its own loop ends.
// True when there was one.
bool CancelModalWindows();
