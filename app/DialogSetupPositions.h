#pragma once
// Edits the resources: each one's description (first line = name, further
// lines = additional information), its number of rows in the time chart and
// its weekly working times, and the document's smallest time unit. The dialog
// works on its own list only: the window fills it from the document before it
// is shown and applies what a confirmed dialog gives back.
//
// Each list row holds a resource's whole item text, a comma text of three
// fields: the description lines as one comma text, the 70 working-time
// numbers, and the row count; and the resource's index when the dialog was
// filled ("-1" for a new resource), by which the window carries every entry's
// position over.
#include "components/GridTrees/GridTreeTypes.h"
#include "document/CommaText.h"
#include "views/SetupValues.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEditTimeDialog;
class TGridStringTree;

class TSetupPositionsDialog : public QDialog
{
public:
    explicit TSetupPositionsDialog(QWidget* parent = nullptr);
    ~TSetupPositionsDialog() override;

    // --- What the window fills and reads back ---
    // Sets the time unit (running its change handler), then rewrites the list,
    // selecting each row as it is added so that its caption comes from its
    // description; the last row ends selected. Clears the activated flag.
    void LoadValues(const TResourceSetup& values);
    // The time unit and the rows in list order, as the dialog shows them now.
    TResourceSetup Values() const;
    // Set when the dialog was shown; cleared by LoadValues.
    bool Activated() const { return FActivated; }
    // Called by OK instead of applying anything itself; the dialog then
    // closes with accept(). Unset: OK just accepts.
    std::function<void()> OnConfirm;

    // --- Rows ---
    // Appends a row for a resource's whole item text and its former index
    // (-1 for a new resource); the caption is set once the row is selected.
    QTreeWidgetItem* AddResourceRow(const QString& itemText, int formerIndex);
    // `name`, or else `name` + " " + n for n = 1, 2, ..., the first that no
    // row carries as its caption (compared exactly).
    QString UniqueName(const QString& name) const;
    QTreeWidgetItem* SelectedRow() const;
    static QString ItemText(const QTreeWidgetItem* row);
    static int FormerIndex(const QTreeWidgetItem* row);

    // --- Weekdays ---
    // The week of the selected row as the weekday list shows it.
    const TWeekWorkTimes& Days() const { return FDays; }
    // The selected weekday, 0 = Sunday .. 6 = Saturday; -1 for none.
    int SelectedWeekday() const;
    // Net working minutes as hours, comma, two-digit minutes and " h" (7,45 h).
    static QString WorkingHoursText(int minutes);
    // A time of day as hours and minutes with the time separator in force.
    static QString TimeText(double time);

    // --- Controls ---
    QTreeWidget* ListView1 = nullptr;
    QToolButton* SpeedButton1 = nullptr; // new
    QToolButton* SpeedButton2 = nullptr; // delete
    // The two arrows that move the selected row up or down.
    QWidget* UpDown1 = nullptr;
    QToolButton* UpDown1Up = nullptr;
    QToolButton* UpDown1Down = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // The row count; its arrows step it, and a typed number counts the same.
    QSpinBox* Edit1 = nullptr;
    TGridStringTree* GridStringTree1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button1 = nullptr; // Copy Setup to all Resources
    QPushButton* Button5 = nullptr; // Apply Time to all Days
    QPushButton* Button6 = nullptr; // Edit Day
    QPushButton* Button3 = nullptr; // OK
    QPushButton* Button4 = nullptr; // Cancel
    QLabel* LabelMemo = nullptr;
    QLabel* LabelRows = nullptr;
    QLabel* LabelUnit = nullptr;
    // The editor of one weekday's times, created once with this dialog.
    TEditTimeDialog* EditTimeDialog = nullptr;

    // --- Handlers ---
    // A row was selected (or none is): loads its description, weekdays and
    // row count, and enables the row commands.
    void ListView1SelectItem();
    // The description was edited: the caption follows its first line.
    void Memo1Change();
    void UpDown2Click(int value);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void UpDown1Click(bool up);
    // A weekday's check box changed: every weekday takes its check state.
    void GridStringTree1Checked();
    // Another weekday was selected.
    void GridStringTree1Change();
    void Button1Click();
    void Button5Click();
    // Edits the selected weekday's times in hours mode; nothing in days mode.
    void Button6Click();
    void ComboBox1Change();
    void Button3Click();

protected:
    void showEvent(QShowEvent* event) override;
    // Cancel discards what was done since the dialog was shown, also when it
    // was shown again without being filled again.
    void reject() override;

private:
    void Fill(const TResourceSetup& values);
    void TranslateTexts();
    // Widens the weekday columns where their captions or weekday names need more room.
    void FitWeekdayColumns();
    TStringList MemoLines() const;
    void SetItemField(QTreeWidgetItem* row, int field, const QString& text);
    // Stores the shown week into the selected row and reloads it.
    void StoreDays();
    void LoadCheckStates();
    QString WeekdayText(PGridNode node, TColumnIndex column);

    TWeekWorkTimes FDays = DefaultWorkTimes();
    // The four weekday columns' widths in hours mode.
    std::array<int, 4> FColumnWidths{};
    // What the dialog held when it was last shown; Cancel goes back to it.
    std::optional<TResourceSetup> FShownValues;
    bool FActivated = false;
    bool FLoadingChecks = false;
    bool FDestroying = false;
};
