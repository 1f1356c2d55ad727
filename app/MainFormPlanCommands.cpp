// Commands on the plan as a whole: the two overlap solvers in the Edit menu
// and going to a date from the View menu with its dialog.
#include "app/DialogGoto.h"
#include "app/MainForm.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

void TMainForm::CreatePlanCommands()
{
    Bearbeiten1->addSeparator();
    ActionSolveOverlapping = AddCommand(Bearbeiten1, QStringLiteral("Solve Interleaving"), QKeySequence(),
                                        [this] { ActionSolveOverlappingExecute(nullptr); });
    ActionSolveOverlappingSingle =
        AddCommand(Bearbeiten1, QStringLiteral("Solve Interleaving in each resource"), QKeySequence(),
                   [this] { ActionSolveOverlappingSingleExecute(nullptr); });
    FViewMenu->addSeparator();
    ActionGoto = AddCommand(FViewMenu, QStringLiteral("Goto Date..."), QKeySequence(Qt::CTRL | Qt::Key_G),
                            [this] { ActionGotoExecute(nullptr); });
    UpdateCommandStates();
}

TGotoDialog* TMainForm::GotoDialog()
{
    if (!FGotoDialog)
        FGotoDialog = new TGotoDialog(this);
    return FGotoDialog;
}

std::optional<double> TMainForm::AskGotoDate(double initial)
{
    TGotoDialog* dialog = GotoDialog();
    dialog->SetDate(initial);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->Date();
}
