// The main window's commands on entries (add, delete, clear a filter) and
// the column operations through which the set-up reshapes a table.
#include "document/Language.h"
#include "views/MainFormViews.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// The row shown next to the selection, which a delete leaves selected.
PGridNode RowTakingSelection(TDocumentGridTree& tree)
{
    PGridNode from = tree.FocusedNode();
    if (!from || !tree.Selected(from))
        from = tree.GetFirstSelected();
    if (!from)
        return nullptr;
    for (PGridNode node = tree.GetNextVisible(from); node; node = tree.GetNextVisible(node)) {
        if (!tree.Selected(node))
            return node;
    }
    for (PGridNode node = tree.GetPreviousVisible(from); node; node = tree.GetPreviousVisible(node)) {
        if (!tree.Selected(node))
            return node;
    }
    return nullptr;
}

} // namespace

void TMainFormViews::ActionAddNodeExecute(QObject* /*sender*/)
{
    const TWhichTable table = GetActiveTable();
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return;
    const int32_t id = NextEntryId();
    TEntryData* entry = AddEntry(id, table, eoLocal, -1.0, -1, -1);
    // The new entry takes the filtered cells of the first row shown, so that
    // it passes the filters in force and stays in sight.
    if (TEntryData* first = EntryOfNode(tree, tree->GetFirstVisible())) {
        const int count = GetColumnCount(table);
        for (int column = 0; column < count; ++column) {
            const THeaderData* data = HeaderDataOfColumn(table, column);
            if (data && data->IsFiltered())
                SetCellOfNewEntry(id, entry, column, GetCellText(first, column));
        }
    }
    if (!entry)
        return;
    tree->ClearSelection();
    tree->SetSelected(entry->Node(), true);
    tree->SetFocusedNode(entry->Node());
    RequestEditorVisible(true);
    ChangeEditorVisibleTimerTimer();
    UpdateMultiSelectionEditor();
    if (!FEditorAsForm) {
        const QList<QWidget*> controls = FPropertyValue->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* control : controls) {
            if (control->property("row").isValid() && control->isEnabled()) {
                control->setFocus();
                break;
            }
        }
    }
}

void TMainFormViews::ActionDeleteNodeExecute(QObject* /*sender*/)
{
    // A Delete typed into an editor control deletes no rows.
    QWidget* active = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(active) || qobject_cast<QComboBox*>(active) || qobject_cast<QCheckBox*>(active) ||
        qobject_cast<QAbstractSpinBox*>(active))
        return;
    const TWhichTable table = GetActiveTable();
    TDocumentGridTree* tree = TreeOfTable(table);
    const int count = tree ? int(tree->SelectedCount()) : 0;
    if (count > 0) {
        const QString question =
            count == 1 ? TranslateText(QStringLiteral("Delete selected task?"))
                       : TranslateFormat(QStringLiteral("Delete all %s selected tasks?"), {QString::number(count)});
        if (AskUser(question, mtConfirmation, MsgButton(mbOK) | MsgButton(mbCancel)) == mrOk) {
            // The row that follows the deleted ones (or, at the end, the one
            // before them) takes the selection, so that the keyboard goes on
            // from where it was and the editor shows a row that exists.
            PGridNode successor = RowTakingSelection(*tree);
            {
                const TUndoGroupGuard group(*this);
                ForEachEntry(table, esSelected, [this](TEntryData* entry) { DeleteEntry(entry, eoLocal); });
            }
            if (successor) {
                tree->ClearSelection();
                tree->SetSelected(successor, true);
                tree->SetFocusedNode(successor);
            }
            if (QApplication::focusWidget() != FTimeChart.data() && tree->isVisible())
                tree->setFocus(Qt::OtherFocusReason);
        }
    }
    UpdateStatusCounts();
}


void TMainFormViews::ActionClearFilterExecute(QObject* /*sender*/)
{
    const TWhichTable table = GetActiveTable();
    if (THeaderData* data = HeaderDataOfColumn(table, FHeaderColumn))
        data->FilterParams.Kind = fkNone;
    ApplyFilters(table);
}

bool TMainFormViews::ActionUseNodeUpdate() const
{
    const TDocumentGridTree* tree = TreeOfTable(GetActiveTable());
    return tree && tree->SelectedCount() > 0;
}

bool TMainFormViews::ActionCopyNodeUpdate() const
{
    const TDocumentGridTree* tree = TreeOfTable(GetActiveTable());
    return tree && tree->SelectedCount() == 1;
}

void TMainFormViews::InsertColumn(TWhichTable table, int index)
{
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return;
    TGridTreeColumns& columns = tree->Header()->Columns();
    index = std::clamp(index, 0, columns.Count());
    columns.Add()->SetIndex(index);
    InsertCellAt(table, index);
    // Slot 0 (no role) is never written.
    for (size_t role = 1; role < ColumnRoleMap[table].size(); ++role) {
        int32_t& column = ColumnRoleMap[table][role];
        if (column >= index)
            ++column;
    }
    PageControl1Change(nullptr);
}

void TMainFormViews::DeleteColumn(TWhichTable table, int index)
{
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return;
    TGridTreeColumns& columns = tree->Header()->Columns();
    if (index < 0 || index >= columns.Count())
        return;
    columns.Delete(index);
    RemoveCellAt(table, index);
    for (size_t role = 1; role < ColumnRoleMap[table].size(); ++role) {
        int32_t& column = ColumnRoleMap[table][role];
        if (column == index)
            column = -1;
        else if (column > index)
            --column;
    }
    PageControl1Change(nullptr);
}
