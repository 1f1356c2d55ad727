#pragma once
// TFilterPopup: the tool window in which the user sets the filter of one
// table column. The main window loads it, places it under the column's
// header and shows it; when the popup is left (OK, Cancel, Enter or another
// window activated) its OnDeactivate runs, which reads the choice back
// through ReadChoice when ModalResult is OK.
#include "document/HeaderData.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class TAutocompletingEdit;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class TTextListModel;

class TFilterPopup : public QWidget
{
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TFilterPopup(QWidget* parent = nullptr);

    // Which of the number, date and list groups the column's type offers.
    void ShowDateControls(bool visible);
    void ShowListControls(bool visible);
    void ShowNumberControls(bool visible);
    // Enables the inputs of the checked choice.
    void RadioButtonClick();
    // One of the three single-value comparisons: the value edit moves beside it.
    void RadioButton4Click(QRadioButton* sender);

    int ModalResult() const { return FModalResult; }
    // Runs when the popup is left; the main window sets it before showing it.
    std::function<void()> OnDeactivate;

    // Writes the checked choice into `filter`: the kind, and the mode and
    // values where the choice gives them (a list without a selected item, or
    // a number choice without a checked comparison, keeps the values).
    void ReadChoice(TFilterParams& filter, const std::function<QString(const QDate&)>& dateToText) const;

    QRadioButton* RadioButton(int number) const;
    // Completes typed text inline from the column's texts: a completion list
    // would take the next click outside it, the OK button's included.
    TAutocompletingEdit* TextEdit() const { return FTextEdit; }
    QLineEdit* Edit(int number) const;
    QDateEdit* DateTimePicker(int number) const;
    // The list's rows: the texts, one each, in order. A column may offer a
    // million texts: the rows are held as one list, not as an item each.
    QListView* ListBox() const { return FListBox; }
    const QStringList& ListTexts() const;
    // Replaces the rows by `texts`, none selected; the widest text is shown
    // whole.
    void SetListTexts(QStringList texts);
    // Selects exactly the rows whose text equals one of `chosen`.
    void SelectListTexts(const QStringList& chosen);
    QPushButton* OkButton() const { return FOkButton; }
    QPushButton* CancelButton() const { return FCancelButton; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Finish(int result);

    int FModalResult = 0;
    bool FFinishing = false;
    QRadioButton* FRadio[9] = {};
    TAutocompletingEdit* FTextEdit = nullptr;
    QLineEdit* FEdit2 = nullptr;
    QLineEdit* FEdit3 = nullptr;
    QLineEdit* FEdit4 = nullptr;
    QDateEdit* FDate1 = nullptr;
    QDateEdit* FDate2 = nullptr;
    QListView* FListBox = nullptr;
    TTextListModel* FListModel = nullptr;
    QLabel* FNumberLabel = nullptr;
    QLabel* FToLabel = nullptr;
    QLabel* FFromDateLabel = nullptr;
    QLabel* FTillDateLabel = nullptr;
    QPushButton* FOkButton = nullptr;
    QPushButton* FCancelButton = nullptr;
};
