#pragma once
// "Evaluation": the absent days of each shown resource per absence reason
// within a date range, written into a memo.
#include <QDialog>

class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TMainForm;

class THolidayDialog : public QDialog
{
public:
    explicit THolidayDialog(TMainForm& form);

    // The handler of the three range buttons: which inputs are enabled,
    // the range they give, then the evaluation.
    void RadioButton1Click(QObject* sender);
    // A year chosen: 1 January to 31 December of it.
    void UpDown1ChangingEx(int year);
    // The evaluation over the pickers' range.
    void DateTimePickerChange();

    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QDateEdit* DateTimePickerStart = nullptr;
    QDateEdit* DateTimePickerEnd = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;

private:
    TMainForm& FForm;
    // Changes made by the dialog itself run no evaluation of their own.
    bool FSetting = false;
};
