#pragma once
// What the set-up dialogs' lists of columns and of resources share: the
// rule that names a new row, the selected row and the neighbour a row is
// moved past.
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// `name`, else name + " " + n for n = 1, 2, ...: the first that no row but
// `except` carries as its caption in `column` (compared exactly).
QString UniqueRowCaption(const QTreeWidget* list, int column, const QString& name,
                         const QTreeWidgetItem* except = nullptr);
// The first selected row; nullptr for none.
QTreeWidgetItem* SelectedRow(const QTreeWidget* list);
// The row above (direction < 0) or below `row`; nullptr at either end.
QTreeWidgetItem* NeighbourRow(const QTreeWidget* list, QTreeWidgetItem* row, int direction);
