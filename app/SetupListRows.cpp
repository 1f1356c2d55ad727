/*
 * Reads a list's top-level rows to find a free caption, the selected row or a row's neighbour, and
 * changes nothing in the list.
 */
#include "app/SetupListRows.h"

#include <QTreeWidget>

QString UniqueRowCaption(const QTreeWidget* list, int column, const QString& name, const QTreeWidgetItem* except)
{
    QString candidate = name;
    int n = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        if (row != except && row->text(column) == candidate) {
            candidate = name + QLatin1Char(' ') + QString::number(++n);
            // The increment leads back to row 0, as a row already passed may carry the new
            // candidate: with rows "A 1" and "A", name "A" becomes "A 1" at the second row, and
            // only the restart moves it on to "A 2".
            i = -1;
        }
    }
    return candidate;
}

QTreeWidgetItem* SelectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QTreeWidgetItem* NeighbourRow(const QTreeWidget* list, QTreeWidgetItem* row, int direction)
{
    if (!row)
        return nullptr;
    const int index = list->indexOfTopLevelItem(row) + (direction < 0 ? -1 : 1);
    return index >= 0 && index < list->topLevelItemCount() ? list->topLevelItem(index) : nullptr;
}
