// Save and Save As in the File menu, the Edit menu, and the enabled state of
// every command in both, kept by each command's rule.
#include "app/MainForm.h"

#include "document/Language.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace {

// Brings the commands up to date before a key of the window is matched
// against the shortcuts: the states follow the document at once, not only
// once the event loop has been idle.
class TShortcutStates : public QObject
{
public:
    TShortcutStates(TMainForm* form) : QObject(form), FForm(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == FForm)
            FForm->UpdateCommandStates();
        return false;
    }

private:
    TMainForm* FForm;
};

} // namespace

QAction* TMainForm::AddCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                               std::function<void()> handler)
{
    auto* action = new QAction(TranslateText(caption), this);
    FViewTexts.emplace_back(action, caption);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The shortcut works wherever the focus is in the window; a focused
        // edit still takes its own editing keys first.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    menu->addAction(action);
    return action;
}

void TMainForm::CreateSaveCommands()
{
    ActionSave = AddCommand(Datei1, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
                            [this] { ActionSaveExecute(nullptr); });
    ActionSaveAs = AddCommand(Datei1, QStringLiteral("Save &As..."), QKeySequence(),
                              [this] { ActionSaveAsExecute(nullptr); });
}

void TMainForm::CreateEditMenu()
{
    const QString title = QStringLiteral("&Edit");
    Bearbeiten1 = new QMenu(TranslateText(title), this);
    Bearbeiten1->setObjectName(QStringLiteral("Bearbeiten1"));
    FViewTexts.emplace_back(Bearbeiten1, title);
    // After the File menu, whatever was added to the bar before.
    const QList<QAction*> bar = menuBar()->actions();
    const qsizetype file = bar.indexOf(Datei1->menuAction());
    menuBar()->insertMenu(bar.value(file + 1), Bearbeiten1);

    ActionUndo = AddCommand(Bearbeiten1, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                            [this] { ActionUndoExecute(nullptr); });
    ActionRedo = AddCommand(Bearbeiten1, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                            [this] { ActionRedoExecute(nullptr); });
    Bearbeiten1->addSeparator();
    AddCommand(Bearbeiten1, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X),
               [this] { ActionCutExecute(nullptr); });
    AddCommand(Bearbeiten1, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
               [this] { ActionCopyExecute(nullptr); });
    AddCommand(Bearbeiten1, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
               [this] { ActionPasteExecute(nullptr); });
    AddCommand(Bearbeiten1, QStringLiteral("Select all"), QKeySequence(Qt::CTRL | Qt::Key_A),
               [this] { ActionSelectAllExecute(nullptr); });
    Bearbeiten1->addSeparator();
    QAction* addNode =
        AddCommand(Bearbeiten1, QStringLiteral("Add Task"), QKeySequence(), [this] { ActionAddNodeExecute(nullptr); });
    ActionCopyNode = AddCommand(Bearbeiten1, QStringLiteral("copy this Task"), QKeySequence(),
                                [this] { ActionCopyNodeExecute(nullptr); });
    ActionDeleteNode = AddCommand(Bearbeiten1, QStringLiteral("Delete Selected Tasks"), QKeySequence(),
                                  [this] { ActionDeleteNodeExecute(nullptr); });
    // The keys of the entries act where the entries are: on the tables, the
    // chart and the group tabs. An edit field keeps its own Delete, and a
    // press in the property editor never removes the task it shows.
    const std::pair<QAction*, QKeySequence> entryKeys[] = {{addNode, QKeySequence(Qt::Key_Insert)},
                                                           {ActionCopyNode, QKeySequence(Qt::CTRL | Qt::Key_D)},
                                                           {ActionDeleteNode, QKeySequence(Qt::Key_Delete)}};
    for (const auto& [action, key] : entryKeys) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        for (QWidget* where : std::initializer_list<QWidget*>{TimeChart(), TabControl1(), TreeOfTable(tbTable),
                                                             TreeOfTable(tbExclude)}) {
            if (where)
                where->addAction(action);
        }
    }
    Bearbeiten1->addSeparator();
    // The column submenus are filled anew for the table shown.
    Bearbeiten1->addMenu(FilterMenu());
    Bearbeiten1->addMenu(SortMenu());
    ActionClearAllFilters = AddCommand(Bearbeiten1, QStringLiteral("Clear all Filters"), QKeySequence(),
                                       [this] { ActionClearAllFiltersExecute(nullptr); });

    for (QMenu* menu : {Datei1, Bearbeiten1})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    QApplication::instance()->installEventFilter(new TShortcutStates(this));
    UpdateCommandStates();
}

// --- Enabled states --------------------------------------------------------------------------------------------

bool TMainForm::ActionSaveUpdate() const
{
    return Modified() && ActionSaveAsUpdate();
}

bool TMainForm::ActionSaveAsUpdate() const
{
    return !IsClientConnected();
}

bool TMainForm::ReadOnlyDocument() const
{
    return !Untitled() && LockedFileName().isEmpty() && !IsClientConnected();
}

void TMainForm::UpdateCommandStates()
{
    if (!Bearbeiten1)
        return;
    ActionSave->setEnabled(ActionSaveUpdate());
    ActionSaveAs->setEnabled(ActionSaveAsUpdate());
    ActionRevert->setEnabled(ActionRevertUpdate());
    ActionUndo->setEnabled(UndoRedo().CanUndo());
    ActionRedo->setEnabled(UndoRedo().CanRedo());
    ActionCopyNode->setEnabled(ActionCopyNodeUpdate());
    ActionDeleteNode->setEnabled(ActionUseNodeUpdate());
    ActionClearAllFilters->setEnabled(ActionClearAllFiltersUpdate());
    if (ActionSolveOverlapping) {
        ActionSolveOverlapping->setEnabled(ActionSolveOverlappingUpdate());
        ActionSolveOverlappingSingle->setEnabled(ActionSolveOverlappingUpdate());
    }
    UpdateExportCommandStates();
    // Serving or connected narrows what the rules allow; then the caption.
    UpdateNetworkControls(nullptr);
}

void TMainForm::UpdateUndoRedoActions(bool canUndo, const QString& undoHint, bool canRedo, const QString& redoHint)
{
    if (!ActionUndo)
        return;
    ActionUndo->setEnabled(canUndo);
    ActionUndo->setToolTip(undoHint.isEmpty() ? ActionUndo->text() : undoHint);
    ActionRedo->setEnabled(canRedo);
    ActionRedo->setToolTip(redoHint.isEmpty() ? ActionRedo->text() : redoHint);
}

void TMainForm::SetStatusText(const QString& text)
{
    TMainFormViews::SetStatusText(text);
    StatusPanel(3)->setText(text);
}
