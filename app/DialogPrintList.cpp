// The table's print dialog and the grid it prints.
#include "app/DialogPrintList.h"

#include "app/DialogMnemonics.h"

#include "app/MainForm.h"
#include "app/PrintFrameControls.h"
#include "app/PrintProgress.h"
#include "document/Language.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The preview is created once and reused by each printout of this dialog; ButtonOKClick starts a
// new print run in it.
TPrintListDialog::TPrintListDialog(TMainForm& form, QPrinter& printer)
    : QDialog(&form), FForm(form), FPreview(std::make_unique<TPrintPreviewDialog>(printer, this))
{
    setWindowTitle(TranslateText(QStringLiteral("Print Table")));
    BuildControls();
    resize(474, 323);
    GiveMnemonics(this);
}

TPrintListDialog::~TPrintListDialog() = default;

void TPrintListDialog::BuildControls()
{
    RadioButton1 = new QRadioButton(TranslateText(QStringLiteral("all Tasks")), this);
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(TranslateText(QStringLiteral("filtered Tasks")), this);
    RadioButton3 = new QRadioButton(TranslateText(QStringLiteral("selected Tasks")), this);
    EditCount = new QLineEdit(this);
    EditCount->setEnabled(false);
    GridStringTree1 = new QListWidget(this);
    QGridLayout* frame = nullptr;
    FFrame = TPrintFrameControls::Create(this, frame);
    auto* choice = new QVBoxLayout;
    choice->addWidget(RadioButton1);
    choice->addWidget(RadioButton2);
    choice->addWidget(RadioButton3);
    auto* count = new QHBoxLayout;
    auto* countLabel = new QLabel(TranslateText(QStringLiteral("No. of tasks ")), this);
    LabelField(countLabel, EditCount);
    count->addWidget(countLabel);
    count->addWidget(EditCount);
    choice->addLayout(count);
    choice->addStretch();
    auto* columns = new QVBoxLayout;
    auto* columnsLabel = new QLabel(TranslateText(QStringLiteral("Columns to print")), this);
    LabelField(columnsLabel, GridStringTree1);
    columns->addWidget(columnsLabel);
    columns->addWidget(GridStringTree1);
    auto* top = new QHBoxLayout;
    top->addLayout(choice);
    top->addLayout(columns, 1);
    QHBoxLayout* buttons = PrintButtonRow(this, ButtonSetup, ButtonOK, ButtonCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(frame);
    all->addLayout(buttons);

    // clicked answers the user's choice but not setChecked, so code that switches a radio button
    // has to call UpdateCount itself.
    for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3})
        connect(radio, &QRadioButton::clicked, this, [this] { UpdateCount(); });
    connect(ButtonSetup, &QPushButton::clicked, this, [this] { FForm.ExecutePrinterSetup(this); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    // The dialog ends with 2 when cancelled and with 1 after a finished printout.
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TPrintListDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The columns and the count are read anew on each showing, because the active table may have
    // changed since the last one.
    FormActivate();
}

void TPrintListDialog::FormActivate()
{
    // A column left out of one printout is back in the next.
    GridStringTree1->clear();
    const TGridTreeColumns& columns = FForm.TreeOfTable(FForm.GetActiveTable())->Header()->Columns();
    // Item c stands for column c. FillGrid looks the items up by that index, so the list must keep
    // the header's order.
    for (int c = 0; c < columns.Count(); ++c) {
        auto* item = new QListWidgetItem(columns.Items(c).Text(), GridStringTree1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    UpdateCount();
}

void TPrintListDialog::UpdateCount()
{
    const TWhichTable table = FForm.GetActiveTable();
    int count = 0;
    if (RadioButton1->isChecked())
        count = FForm.GetGroupEntryCount(table);
    else if (RadioButton2->isChecked())
        count = FForm.GetVisibleEntryCount(table);
    else
        count = static_cast<int>(FForm.SelectedEntries(table).size());
    EditCount->setText(QString::number(count));
    // An empty choice cannot be printed: the grid would hold nothing but its header row.
    ButtonOK->setEnabled(count > 0);
}

void TPrintListDialog::FillGrid()
{
    const TWhichTable table = FForm.GetActiveTable();
    TDocumentGridTree* tree = FForm.TreeOfTable(table);
    const TGridTreeColumns& columns = tree->Header()->Columns();
    // Starts from a fresh grid, so no rows or widths of the previous printout remain.
    FGrid = TStringGrid();
    FGrid.SetColCount(columns.Count());
    FGrid.AddRow();
    for (int c = 0; c < columns.Count(); ++c) {
        FGrid.SetCell(c, 0, columns.Items(c).Text());
        const QListWidgetItem* item = GridStringTree1->item(c);
        // An unticked column keeps its place and its cells but gets the width 0, so grid and tree
        // columns share the same indexes. A missing list item counts as unticked.
        FGrid.ColWidths[static_cast<size_t>(c)] = item && item->checkState() == Qt::Checked ? 1 : 0;
    }
    const int mode = RadioButton1->isChecked() ? esInChart : RadioButton2->isChecked() ? esInChartUnfiltered
                                                                                       : esSelected;
    FForm.ForEachEntry(table, mode, [&](TEntryData* entry) {
        FGrid.AddRow();
        // Row 0 holds the captions, so the first entry lands in row 1.
        const int row = FGrid.RowCount() - 1;
        for (int c = 0; c < columns.Count(); ++c)
            FGrid.SetCell(c, row, tree->Text(entry->Node(), c));
    });
}

void TPrintListDialog::ButtonOKClick()
{
    TPrintPreviewDialog& preview = *FPreview;
    FFrame.BeginPrintout(preview, FForm);
    FillGrid();
    QRect r;
    {
        // The progress object lives only in this block and is gone before the preview window opens
        // or the cancelled job is closed.
        const TPrintProgress progress(preview, this);
        // Row 0 goes along as the header row and the body runs from 1 to the last row: three
        // entries make four rows, so rows 1 to 3 are printed.
        preview.PrintStringGrid(FGrid, QString(), true, true, 1, FGrid.RowCount() - 1, 0, r);
    }
    // A cancelled run drops its pages' job and returns without done, so the dialog stays open for
    // another try.
    if (preview.Cancelled()) {
        preview.PreviewFormClose();
        return;
    }
    // Has to come after the last page, since the header lines can contain the page count, and
    // before EndDoc, which ends the recording.
    preview.DrawHeaders();
    // EndDoc returns once the preview is closed. Any answer other than 1 means nothing was ordered
    // from it, and this dialog stays open.
    if (preview.EndDoc() == 1)
        done(1);
}
