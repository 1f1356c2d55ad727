#pragma once
// "Goto Date": one date and OK or Cancel. Whoever shows it sets the date
// before and reads it after.
#include <QDialog>

class QDateEdit;
class QPushButton;

class TGotoDialog : public QDialog
{
public:
    explicit TGotoDialog(QWidget* parent = nullptr);

    // Days since 30 December 1899; the picker holds whole days.
    void SetDate(double date);
    double Date() const;

    QDateEdit* DateTimePicker1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
