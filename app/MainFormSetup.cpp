// The set-up commands: the five dialogs that edit the document's structure.
// The dialogs know only their values; every command fills all of them from
// the document first, so a dialog shown from inside another one shows the
// document too, and a confirmed dialog applies what every dialog shown since
// then holds, as one undo step.
#include "app/MainForm.h"

#include "app/DialogDefineHoliday.h"
#include "app/DialogOrganizePositions.h"
#include "app/DialogSetupAbsentDays.h"
#include "app/DialogSetupPositions.h"
#include "app/DialogSetupTable.h"
#include "document/Language.h"

#include <QMenu>
#include <QMenuBar>

void TMainForm::CreateSetupMenu()
{
    FSetupMenu = menuBar()->addMenu(TranslateText(QStringLiteral("&Setup")));
    const auto add = [this](const char* caption, void (TMainForm::*handler)()) {
        connect(FSetupMenu->addAction(TranslateText(QString::fromUtf8(caption))), &QAction::triggered, this,
                [this, handler] { (this->*handler)(); });
    };
    add("Edit Table \"Tasks\"...", &TMainForm::Tabellebearbeiten1Click);
    add("Edit Table \"Days absent\"...", &TMainForm::Fehltagebearbeiten1Click);
    FSetupMenu->addSeparator();
    add("Edit resources...", &TMainForm::Arbeitspltzebearbeiten1Click);
    add("Group resources...", &TMainForm::ositionengruppieren1Click);
    FSetupMenu->addSeparator();
    add("Edit Holiday...", &TMainForm::EditHoliday1Click);
}

void TMainForm::CreateSetupDialogs()
{
    if (FSetupTableDialog)
        return;
    FSetupTableDialog = new TSetupTableDialog(this);
    FSetupPositionsDialog = new TSetupPositionsDialog(this);
    FOrganizePositionsDialog = new TOrganizePositionsDialog(this);
    FSetupAbsentDaysDialog = new TSetupAbsentDaysDialog(this);
    FDefineHolidayDialog = new TDefineHolidayDialog(this);
    const auto confirm = [this] { ConfirmSetup(ActivatedSetupValues()); };
    FSetupTableDialog->OnConfirm = confirm;
    FOrganizePositionsDialog->OnConfirm = confirm;
    FSetupAbsentDaysDialog->OnConfirm = confirm;
    FDefineHolidayDialog->OnConfirm = confirm;
    FSetupPositionsDialog->OnConfirm = [this, confirm] {
        if (!FSetupTableDialog->isVisible()) {
            confirm();
            return;
        }
        // Shown from the column dialog, which is still open: only the
        // resources are applied now; the columns follow when that dialog is
        // confirmed, so nothing is carried over twice.
        TSetupValues values;
        values.Resources = FSetupPositionsDialog->Values();
        ConfirmSetup(values);
        FNestedResourcesApplied = true;
    };
    FSetupTableDialog->OnEditResources = [this] { EditResourcesFromTableDialog(); };
}

void TMainForm::EditResourcesFromTableDialog()
{
    FNestedResourcesApplied = false;
    FSetupPositionsDialog->exec();
    if (!FNestedResourcesApplied)
        return;
    // The resources are in the document now. The resource dialog is filled
    // again, so its rows name the resources as they are numbered now (and it
    // counts as not shown until it is shown again); the column list shows
    // the new resources under the Position column's name as the dialog has it.
    const TSetupValues now = SetupValuesFromDocument();
    FSetupPositionsDialog->LoadValues(*now.Resources);
    const int position = ColumnOfRole(tbTable, TColumnRole::Position);
    if (position >= 0 && position < int(now.Columns->Rows.size())) {
        const QString caption = FSetupTableDialog->Values().Labels[size_t(TColumnRole::Position)].Caption;
        FSetupTableDialog->SetRowItems(caption, now.Columns->Rows[size_t(position)].Items);
    }
}

TSetupTableDialog* TMainForm::SetupTableDialog()
{
    CreateSetupDialogs();
    return FSetupTableDialog;
}

TSetupPositionsDialog* TMainForm::SetupPositionsDialog()
{
    CreateSetupDialogs();
    return FSetupPositionsDialog;
}

TOrganizePositionsDialog* TMainForm::OrganizePositionsDialog()
{
    CreateSetupDialogs();
    return FOrganizePositionsDialog;
}

TSetupAbsentDaysDialog* TMainForm::SetupAbsentDaysDialog()
{
    CreateSetupDialogs();
    return FSetupAbsentDaysDialog;
}

TDefineHolidayDialog* TMainForm::DefineHolidayDialog()
{
    CreateSetupDialogs();
    return FDefineHolidayDialog;
}

void TMainForm::LoadSetupDialogs()
{
    CreateSetupDialogs();
    const TSetupValues values = SetupValuesFromDocument();
    FSetupAbsentDaysDialog->LoadValues(*values.Absence);
    FOrganizePositionsDialog->LoadValues(*values.Groups);
    FDefineHolidayDialog->LoadValues(*values.Holidays);
    FSetupTableDialog->LoadValues(*values.Columns);
    FSetupPositionsDialog->LoadValues(*values.Resources);
}

TSetupValues TMainForm::ActivatedSetupValues() const
{
    TSetupValues values;
    if (!FSetupTableDialog)
        return values;
    if (FSetupAbsentDaysDialog->Activated())
        values.Absence = FSetupAbsentDaysDialog->Values();
    if (FSetupTableDialog->Activated())
        values.Columns = FSetupTableDialog->Values();
    if (FSetupPositionsDialog->Activated())
        values.Resources = FSetupPositionsDialog->Values();
    if (FOrganizePositionsDialog->Activated())
        values.Groups = FOrganizePositionsDialog->Values();
    if (FDefineHolidayDialog->Activated())
        values.Holidays = FDefineHolidayDialog->Values();
    return values;
}

void TMainForm::ApplyTableSetup()
{
    ApplyTableSetup(ActivatedSetupValues());
}

void TMainForm::Tabellebearbeiten1Click()
{
    LoadSetupDialogs();
    FSetupTableDialog->exec();
}

void TMainForm::Fehltagebearbeiten1Click()
{
    LoadSetupDialogs();
    FSetupAbsentDaysDialog->exec();
}

void TMainForm::ositionengruppieren1Click()
{
    LoadSetupDialogs();
    FOrganizePositionsDialog->exec();
}

void TMainForm::Arbeitspltzebearbeiten1Click()
{
    LoadSetupDialogs();
    FSetupPositionsDialog->exec();
}

void TMainForm::EditHoliday1Click()
{
    LoadSetupDialogs();
    FDefineHolidayDialog->exec();
}
