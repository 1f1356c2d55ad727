// Where the property editor shows: in its panel beside the table or in a
// tool window of its own. Visibility requests follow the selection and are
// put off until they stop coming, so that a quick run of selection changes
// does not make the editor flicker.
#include "document/DateRoutines.h"
#include "views/MainFormViews.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

void TMainFormViews::RequestEditorVisible(bool visible)
{
    FEditorVisible = visible;
    FChangeEditorVisibleTimer->start();
}

void TMainFormViews::ChangeEditorVisibleTimerTimer()
{
    if (Opening())
        return;
    FChangeEditorVisibleTimer->stop();
    if (FEditorAsForm) {
        FEditorForm->setVisible(FEditorVisible);
        FEditorPanel->hide();
    } else {
        FEditorPanel->setVisible(FEditorVisible);
        FEditorForm->hide();
    }
}

void TMainFormViews::EditorAsFormClick()
{
    FEditorForm->setFont(font());
    const bool old = FEditorVisible;
    RequestEditorVisible(false);
    FEditorAsForm = !FEditorAsForm;
    QWidget* parent = FEditorAsForm ? FEditorForm.data() : FEditorPanel.data();
    auto* layout = static_cast<QVBoxLayout*>(parent->layout());
    layout->insertWidget(0, FEditorScrollBox, 1);
    FEditorScrollBox->show();
    RequestEditorVisible(old);
}

QPoint TMainFormViews::GetEditorWindowPos() const
{
    return FEditorForm ? FEditorForm->pos() : QPoint(0, 0);
}

void TMainFormViews::SetEditorWindowPos(const QPoint& position)
{
    if (FEditorForm)
        FEditorForm->move(position);
}

// --- Keys ------------------------------------------------------------------------------------------------------------

namespace {

// Hands the key presses of the chart, the tabs and the tables to the window
// first; the control still gets them.
class TKeyPreview : public QObject
{
public:
    TKeyPreview(QObject* parent, std::function<void(QKeyEvent*)> handler) : QObject(parent), FHandler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            FHandler(static_cast<QKeyEvent*>(event));
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QKeyEvent*)> FHandler;
};

} // namespace

void TMainFormViews::HookWindowKeys()
{
    auto* preview = new TKeyPreview(this, [this](QKeyEvent* event) { FormKeyDown(event->key(), event->modifiers()); });
    for (QWidget* widget : std::initializer_list<QWidget*>{FTimeChart, FTabControl1, TreeOfTable(tbTable),
                                                          TreeOfTable(tbExclude)}) {
        if (widget)
            widget->installEventFilter(preview);
    }
    // With none of its controls focused, keys go to the window itself. Keys
    // that a focused control left unused pass the window too; those are the
    // control's, and the filter above has seen them already.
    auto* unfocused = new TKeyPreview(this, [this](QKeyEvent* event) {
        const QWidget* focused = QApplication::focusWidget();
        if (!focused || focused == this)
            FormKeyDown(event->key(), event->modifiers());
    });
    installEventFilter(unfocused);
    FTimeChart->setFocusPolicy(Qt::StrongFocus);
}

void TMainFormViews::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* active = QApplication::focusWidget();
    if (active && active != FTimeChart && active != FTabControl1 && active != TreeOfTable(tbTable) &&
        active != TreeOfTable(tbExclude))
        return;
    int days = 1;
    if (modifiers & Qt::ControlModifier)
        days = DaysInMonthOf(ChartOrigin());
    else if (modifiers & Qt::ShiftModifier)
        days = 7;
    switch (key) {
    case Qt::Key_Delete:
        ActionDeleteNodeExecute(this);
        return;
    case Qt::Key_Left:
        ScrollTimeChartToDate(ChartOrigin() - days);
        return;
    case Qt::Key_Right:
        ScrollTimeChartToDate(ChartOrigin() + days);
        return;
    case Qt::Key_Up:
        ScrollTimeChartToRow(FirstRow() - RowHeight(0));
        return;
    case Qt::Key_Down:
        ScrollTimeChartToRow(FirstRow() + RowHeight(0));
        return;
    default:
        break;
    }
    if (key != Qt::Key_PageDown && key != Qt::Key_PageUp)
        return;
    TDocumentGridTree* tree = TreeOfTable(GetActiveTable());
    if (!tree || tree->SelectedCount() != 1)
        return;
    PGridNode selected = tree->GetFirstSelected();
    PGridNode next = key == Qt::Key_PageDown ? tree->GetNext(selected) : tree->GetPrevious(selected);
    if (!next)
        return;
    tree->ClearSelection();
    tree->SetSelected(next, true);
    tree->SetFocusedNode(next);
}

void TMainFormViews::ActionSelectAllExecute(QObject* /*sender*/)
{
    TDocumentGridTree* tree = TreeOfTable(GetActiveTable());
    if (!tree)
        return;
    const TTreeUpdateGuard update(*tree);
    for (PGridNode node = tree->GetFirst(); node; node = tree->GetNext(node)) {
        if (tree->IsVisible(node))
            tree->SetSelected(node, true);
    }
}

void TMainFormViews::ActionUndoExecute(QObject* /*sender*/)
{
    UndoRedo().Undo();
}

void TMainFormViews::ActionRedoExecute(QObject* /*sender*/)
{
    UndoRedo().Redo();
}

void TMainFormViews::UpDownColumnWidthChangingEx(int direction)
{
    SetColumnWidth(ColWidth() + (direction > 0 ? 1 : direction < 0 ? -1 : 0));
}
