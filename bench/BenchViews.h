#pragma once
// Fixtures of the view-layer benchmarks: the views with the chart's range
// settable (as the view tests have them), a table of machine rows, and rows
// of bars on it.
#include "tests/views/ViewsTestSupport.h"
#include "views/MainFormViews.h"

#include <QApplication>

namespace orvbench {

// A new plan whose table has the rows "Machine 1" to "Machine rows".
inline void NewPlanWithMachines(TMainFormViews& v, int rows)
{
    v.ActionNewExecute(nullptr);
    v.SetColumnWidth(20);
    TStringList& items = v.GetColumnItems(tbTable, v.ColumnOfRole(tbTable, TColumnRole::Position));
    items.Clear();
    for (int row = 0; row < rows; ++row)
        items.Add(QStringLiteral("\"\"\"Machine %1\"\"\"").arg(row + 1));
    v.ResetPositionWorkTimes();
    v.TabControl1Change(nullptr);
}

// The window shown with the chart at width x height and room for the table below.
inline void ShowChart(TMainFormViews& v, int width, int height)
{
    v.resize(width, height + 300);
    v.show();
    QApplication::processEvents();
    v.TimeChart()->setFixedSize(width, height);
}

// barsPerRow bars of two days on each row, "Order n" in the middle; startOf(row, k) places bar k of a row.
template <typename StartOf>
void AddOrderBars(TMainFormViews& v, int rows, int barsPerRow, StartOf startOf)
{
    TMainFormDocument::TBusyGuard busy(v, QString());
    for (int row = 0; row < rows; ++row) {
        for (int k = 0; k < barsPerRow; ++k) {
            TEntryData* entry = v.AddEntry(v.NextEntryId(), tbTable, eoQuiet, startOf(row, k), 480 * 2, row);
            entry->Cells[v.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle)] =
                QStringLiteral("Order %1").arg(row * barsPerRow + k);
        }
    }
}

} // namespace orvbench
