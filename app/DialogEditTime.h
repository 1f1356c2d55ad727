#pragma once
// One weekday's working hours as texts: begin and end of the day, and start
// and length of three breaks. The dialog only holds the texts; whoever shows
// it fills them before and reads them after.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TEditTimeDialog : public QDialog
{
public:
    explicit TEditTimeDialog(QWidget* parent = nullptr);

    QLineEdit* EditBegin = nullptr;
    QLineEdit* EditEnde = nullptr;
    QLineEdit* EditPauseBeginn1 = nullptr;
    QLineEdit* EditPauseBeginn2 = nullptr;
    QLineEdit* EditPauseBeginn3 = nullptr;
    QLineEdit* EditPauseDauer1 = nullptr;
    QLineEdit* EditPauseDauer2 = nullptr;
    QLineEdit* EditPauseDauer3 = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // The break edits by number 0 .. 2.
    QLineEdit* PauseBeginn(int i) const;
    QLineEdit* PauseDauer(int i) const;
};
