#pragma once
// The table's print dialog: which entries of the active table (all of the
// resource group, those that pass the filters, or the selected ones) and
// which of its columns are printed, and the page frame. OK copies the cells
// as the table view shows them into a grid and prints it as a paged table
// through the print preview; cancelling the preview keeps the dialog open.
#include "app/DialogPrintPreview.h"
#include "app/PagedStringGrid.h"
#include "app/PrintFrameControls.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;
class QRadioButton;
class TMainForm;

class TPrintListDialog : public QDialog
{
public:
    TPrintListDialog(TMainForm& form, QPrinter& printer);
    ~TPrintListDialog() override;

    QRadioButton* RadioButton1 = nullptr; // "all Tasks"
    QRadioButton* RadioButton2 = nullptr; // "filtered Tasks"
    QRadioButton* RadioButton3 = nullptr; // "selected Tasks"
    QLineEdit* EditCount = nullptr;
    QListWidget* GridStringTree1 = nullptr; // one checkable item per column
    QPushButton* ButtonSetup = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    TPrintPreviewDialog& PrintPreviewDialog1() { return *FPreview; }
    // Title, footer text, file name and punch margin.
    TPrintFrameControls& Frame() { return FFrame; }

    // The grid of the last OK: the header row and one row per entry.
    const TStringGrid& Grid() const { return FGrid; }
    // The number of entries the choice covers; OK only above 0.
    void UpdateCount();
    // Fills the grid and prints it; what OK does.
    void ButtonOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMainForm& FForm;
    std::unique_ptr<TPrintPreviewDialog> FPreview;
    TStringGrid FGrid;
    TPrintFrameControls FFrame;

    void BuildControls();
    void FormActivate();
    void FillGrid();
};
