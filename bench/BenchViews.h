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

// The chart's range around firstDay and barsPerRow bars of two working days
// every third day from firstDay on each of `rows` rows (about 27 of each row
// show at 20 pixels a day), with what the idle work derives from them:
// ends, range, overlaps. The chart stands at firstDay.
inline void AddBarsEveryThirdDay(orvview::TRangeViews& v, int rows, int barsPerRow, double firstDay)
{
    v.SetChartRange(firstDay - 14, firstDay + 400, firstDay);
    AddOrderBars(v, rows, barsPerRow, [&](int, int k) { return firstDay + k * 3; });
    v.UpdateDateRange();
    v.DetectOverlaps();
    v.ScrollTimeChartToDate(firstDay);
}

} // namespace orvbench
