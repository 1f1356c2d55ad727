#pragma once
// The button row of a small dialog that only asks to go on or not.
class QDialog;
class QHBoxLayout;
class QPushButton;

struct TOkCancelButtons
{
    QPushButton* Ok = nullptr;     // "Button1": the default; accepts the dialog
    QPushButton* Cancel = nullptr; // "Button2": rejects it
    QHBoxLayout* Row = nullptr;    // the two, on the right; the dialog lays it out
};

// Makes the OK and Cancel buttons of the dialog and their row.
TOkCancelButtons MakeOkCancelButtons(QDialog* dialog);
