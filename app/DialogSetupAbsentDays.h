#pragma once
// Edits the absence reasons, one per line, and the two defaults a new absence
// gets: its reason and whether it counts working days only.
#include "views/SetupValues.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

class TSetupAbsentDaysDialog : public QDialog
{
public:
    explicit TSetupAbsentDaysDialog(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button1 = nullptr; // OK
    QPushButton* Button2 = nullptr; // Cancel

    // Shows the lines, selects the default reason among them (nothing when it
    // is not one of them) and clears the activated flag.
    void LoadValues(const TAbsenceSetup& values);
    // Every line of the memo, empty ones included; the reason box's text.
    TAbsenceSetup Values() const;
    // Set when the dialog was shown; cleared by LoadValues.
    bool Activated() const { return FActivated; }
    // Called by OK before the dialog accepts; unset, OK just accepts.
    std::function<void()> OnConfirm;

    // The memo's lines; an empty text after the last line break is no line.
    QStringList Lines() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Memo1Change();
    void Button1Click();

    bool FActivated = false;
};
