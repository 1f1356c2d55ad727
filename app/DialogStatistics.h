#pragma once
// "Statistics": sums and medians of the active table's number columns over
// all, the filtered or the selected entries, written into a memo.
#include <QDialog>

#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TMainForm;

class TStatisticsDialog : public QDialog
{
public:
    explicit TStatisticsDialog(TMainForm& form);

    // The column list anew from the active table, then the figures.
    void FormActivate();
    // The count and the memo for the range and the columns checked.
    void DoStatistics();

    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QListWidget* GridStringTree1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMainForm& FForm;
    bool FFilling = false;
    // The values of column c over the entries the range selects.
    std::vector<double> ColumnValues(int column, int mode);
};
