#pragma once
// Edits the public-holiday rules of a document: each rule is a fixed day of
// a month or a number of days before or after Easter Sunday, and only a
// checked rule makes a free day. The window fills the dialog before it is
// shown and reads it back after OK; no edit reaches the document before.
#include "components/GridTrees/GridStringTree.h"
#include "views/SetupValues.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TDefineHolidayDialog : public QDialog
{
public:
    explicit TDefineHolidayDialog(QWidget* parent = nullptr);
    ~TDefineHolidayDialog() override;

    // The rules, one node each; checked = enabled.
    TGridStringTree* GridStringTree1 = nullptr;
    QLineEdit* Edit3 = nullptr;           // name
    QRadioButton* RadioButton3 = nullptr; // "special Day": counted from Easter Sunday
    QRadioButton* RadioButton4 = nullptr; // "Date": a fixed day of a month
    QLabel* LabelEasterPlus = nullptr;    // "Easter Sunday plus"
    QSpinBox* Edit1 = nullptr;            // days from Easter Sunday, -365 .. 365
    QLabel* LabelDays = nullptr;          // "days"
    QSpinBox* Edit2 = nullptr;            // day of the month, 1 .. 31
    QComboBox* ComboBox2 = nullptr;       // month
    QPushButton* Button4 = nullptr;       // "new Holiday"
    QPushButton* Button5 = nullptr;       // "delete Holiday"
    QPushButton* Button6 = nullptr;       // "add german public Holiday"
    QPushButton* Button3 = nullptr;       // "enable all"
    QPushButton* Button9 = nullptr;       // "disable all"
    QPushButton* Button1 = nullptr;       // "OK"
    QPushButton* Button2 = nullptr;       // "Cancel"

    // Appends a rule unless one of that name exists (exact, case-sensitive);
    // answers the new node, or nullptr when nothing was added.
    PGridNode AddEasterHoliday(const QString& name, int offset, bool enabled);
    PGridNode AddFixedHoliday(const QString& name, int day, int month, bool enabled);
    // The node of the rule with exactly this name; nullptr when none.
    PGridNode FindHoliday(const QString& name) const;
    int HolidayCount() const;
    // A copy of the index-th rule in list order (Enabled from its check box);
    // an empty record for an index out of range.
    THolidayData GetHolidayRecord(int index) const;
    bool IsHolidayEnabled(int index) const;
    // Appends the dialog's 20 German rules, disabled, skipping names already present.
    void AddGermanPublicHolidays();
    // The rule the detail controls edit; nullptr when none is selected.
    PGridNode SelectedHoliday() const;
    // The list's date column: "24. December", "Easter + 39", "Easter - 2".
    static QString DateText(const THolidayData& rule);

    // Clears the list and adds every rule as it is Easter-relative or fixed;
    // a rule whose name is already listed is dropped. Clears the activated flag.
    void LoadValues(const THolidaySetup& values);
    // Every rule in list order; Enabled is its check state.
    THolidaySetup Values() const;
    // Set when the dialog was shown; cleared by LoadValues.
    bool Activated() const { return FActivated; }
    // Run by OK before the dialog accepts; unset, OK just accepts.
    std::function<void()> OnConfirm;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct THolidayRecord;

    void FormActivate();
    void GridStringTree1GetText(PGridNode node, TColumnIndex column, QString& text) const;
    void GridStringTree1Change();
    void Edit3Change();
    void Edit1Change();
    void Edit2Change();
    void ComboBox2Change();
    void RadioButton3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button3Click();
    void Button9Click();
    void Button1Click();

    PGridNode AddHoliday(const QString& name, int value, int month, bool easter, bool enabled);
    THolidayRecord* RecordOf(PGridNode node) const;
    PGridNode NodeAt(int index) const;
    void SelectHoliday(PGridNode node);
    void SetAllChecked(bool checked);
    // Enables the controls of the selected rule's kind.
    void UpdateKindControls();
    void FillMonthList();
    void SetColumnCaptions();

    bool FActivated = false;
    // Set while the dialog writes its own controls, so that their change
    // handlers do not write the shown values back into a rule.
    bool FShowingRule = false;
    // The selected rule's name when it was selected.
    QString FNameWhenSelected;
};
