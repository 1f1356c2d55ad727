#pragma once
// "Archiv Table": moves the entries that end on or before a chosen date out
// of the document into archive sections of its file.
#include <QDialog>

class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class TMainForm;

class TArchivDialog : public QDialog
{
public:
    explicit TArchivDialog(TMainForm& form);

    // The document's range in the read-only pickers and the chosen date.
    void SetDates(double from, double to, double date);
    double ChosenDate() const;
    // Counts what the chosen date would archive; OK only for something.
    void DateTimePicker1Change();
    // Confirms, saves and archives; the dialog stays open when the user
    // takes back archiving everything.
    void Button1Click();
    int ArchiveCount() const { return FArchiveCount; }
    int TotalCount() const { return FTotalCount; }

    QDateTimeEdit* DateTimePickerFrom = nullptr;
    QDateTimeEdit* DateTimePickerTo = nullptr;
    QDateTimeEdit* DateTimePicker1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

private:
    TMainForm& FForm;
    int FArchiveCount = 0;
    int FTotalCount = 0;
};
