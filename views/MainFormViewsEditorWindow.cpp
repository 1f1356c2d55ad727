// Where the property editor shows: in its panel beside the table or in a
// tool window of its own. Visibility requests follow the selection and are
// put off until they stop coming, so that a quick run of selection changes
// does not make the editor flicker.
#include "document/DateRoutines.h"
#include "views/MainFormViews.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

void TMainFormViews::RequestEditorVisible(bool visible)
{
    FEditorVisible = visible;
    FChangeEditorVisibleTimer->start();
}

void TMainFormViews::ChangeEditorVisibleTimerTimer()
{
    // A single shot: while a document is read, it comes again later.
    if (DocumentBeingRead()) {
        FChangeEditorVisibleTimer->start();
        return;
    }
    FChangeEditorVisibleTimer->stop();
    if (FEditorAsForm) {
        // Opened for the first time, the window goes beside the tables
        // rather than wherever the window system puts a new window.
        const bool place = FEditorVisible && !FEditorForm->testAttribute(Qt::WA_Moved);
        if (place)
            FEditorForm->move(DefaultEditorWindowPos());
        FEditorForm->setVisible(FEditorVisible);
        // Once shown the window has its frame: placed again with it.
        if (place)
            FEditorForm->move(DefaultEditorWindowPos());
        FEditorPanel->hide();
    } else {
        FEditorPanel->setVisible(FEditorVisible);
        FEditorForm->hide();
        // Shown for the first time, the panel gets the width it asks for;
        // after that the width it was given or folded to.
        if (FEditorVisible && FSplitter2 && FSplitter2->count() == 2 && FSplitter2->sizes().value(1) == 0) {
            const int total = FSplitter2->width() - FSplitter2->handleWidth();
            const int editor = std::min(FEditorPanel->sizeHint().width(), total / 2);
            FSplitter2->setSizes({total - editor, editor});
        }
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
    if (!FEditorForm)
        return QPoint(0, 0);
    // A window nobody has placed yet opens at its default place.
    return FEditorForm->testAttribute(Qt::WA_Moved) ? FEditorForm->pos() : DefaultEditorWindowPos();
}

void TMainFormViews::SetEditorWindowPos(const QPoint& position)
{
    if (!FEditorForm)
        return;
    FEditorForm->move(position);
}

QPoint TMainFormViews::DefaultEditorWindowPos() const
{
    const QSize size = FEditorForm ? FEditorForm->frameGeometry().size() : QSize();
    // The table area while it shows, else the window's content.
    const QWidget* area =
        FPageControl1 && FPageControl1->isVisible() ? static_cast<const QWidget*>(FPageControl1) : centralWidget();
    if (!area)
        area = this;
    const QPoint topRight = area->mapToGlobal(QPoint(area->width(), 0));
    QPoint place(topRight.x() - size.width(), topRight.y());
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return place;
    // Wholly on the screen, its top-left corner first.
    const QRect available = screen->availableGeometry();
    place.setX(std::max(std::min(place.x(), available.right() + 1 - size.width()), available.left()));
    place.setY(std::max(std::min(place.y(), available.bottom() + 1 - size.height()), available.top()));
    return place;
}

void TMainFormViews::SetActiveEditorFormSize(const QSize& size)
{
    FEditorFormSizes[GetActiveTable() == tbExclude] = size;
    if (FEditorForm)
        FEditorForm->resize(size);
}

// --- Keys ------------------------------------------------------------------------------------------------------------

namespace {

// Hands the key presses of the chart, the tabs and the tables to the window
// first; the control still gets them.
class TKeyPreview : public QObject
{
public:
    TKeyPreview(QObject* parent, std::function<void(QKeyEvent*)> handler)
        : QObject(parent), FHandler(std::move(handler))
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
    for (QWidget* widget :
         std::initializer_list<QWidget*>{FTimeChart, FTabControl1, TreeOfTable(tbTable), TreeOfTable(tbExclude)}) {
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
    // On the chart itself the plain arrows walk its selected bar; with no
    // bar to walk from they scroll, as they do with Shift or Ctrl.
    if (active && active == FTimeChart && !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) &&
        ChartBarKeyDown(key))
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
