#pragma once
// Fixtures of the view-layer benchmarks: the views with the chart's range
// settable (as the view tests have them), a table of machine rows, rows of
// bars on it, and the same bars in a graphics scene as the chart's peer.
#include "tests/views/ViewsTestSupport.h"
#include "views/MainFormViews.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QScrollBar>

#include <memory>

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
            v.SetCellTextRaw(entry, v.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle),
                             QStringLiteral("Order %1").arg(row * barsPerRow + k));
        }
    }
}

// The chart's range around firstDay and barsPerRow bars of two working days
// every third day from firstDay on each of `rows` rows (about 27 of each row
// show at 20 pixels a day), with what the idle work derives from them:
// ends, range, overlaps. The chart stands at firstDay with the slider at
// rest: a slider animation still running from the plan's set-up would move
// the chart away later, while the benchmark measures.
inline void AddBarsEveryThirdDay(orvview::TRangeViews& v, int rows, int barsPerRow, double firstDay)
{
    v.SetChartRange(firstDay - 14, firstDay + 400, firstDay);
    AddOrderBars(v, rows, barsPerRow, [&](int, int k) { return firstDay + k * 3; });
    v.UpdateDateRange();
    v.DetectOverlaps();
    v.SliderTimer().stop();
    v.ScrollTimeChartToDate(firstDay);
    v.SetScrollTarget(v.FirstRow(), firstDay);
    v.SliderTimer().stop();
    v.UpdateScrollBars(3);
    QApplication::processEvents();
    if (v.ChartOrigin() != firstDay || v.ScrollTargetDate() != firstDay)
        qFatal("The chart stands at %f, not at the plan's first day", v.ChartOrigin());
}

// The chart's bars in a graphics scene, without any cache: each Tasks
// entry's rectangle as the chart lays it out (ends that follow the working
// days, overlaps), in the chart's fill, with its text centred on it, at the
// chart's pixels (the whole range from the plan's first date), in a shown
// view whose viewport has the chart's size and stands where the chart
// stands at firstDay.
struct TBarScene
{
    QGraphicsScene Scene;
    QGraphicsView View{&Scene};
};

inline std::unique_ptr<TBarScene> ShowBarScene(TMainFormViews& v, int rows, double firstDay, QSize viewport)
{
    auto scene = std::make_unique<TBarScene>();
    TBarScene& s = *scene;
    const int dayWidth = v.GetDayWidth();
    const int rowHeight = v.RowHeight(0);
    QFont font(v.ChartFontName());
    font.setPixelSize(v.ChartFontSize(0, 0));
    const double origin = v.FirstDate();
    const int width = int((v.LastDate() - origin) * dayWidth);
    s.Scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    v.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        const QRectF r = v.EntryRect(entry, 0, origin, v.LastDate(), rowHeight, width, false);
        const QColor fill = ColorToQColor(v.EntryFillColor(entry, true));
        auto* bar = s.Scene.addRect(r.adjusted(0, 0, -1, -1), QPen(Qt::black), fill);
        auto* text = new QGraphicsSimpleTextItem(v.GetRoleCellText(entry, TColumnRole::TextCenterMiddle), bar);
        text->setFont(font);
        const QRectF box = text->boundingRect();
        text->setPos(r.center() - box.center());
    });
    s.Scene.setSceneRect(0, 0, (v.LastDate() - origin) * dayWidth, rows * rowHeight);
    // Its scroll bars show and follow, as the chart's do.
    s.View.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    s.View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    s.View.setFrameShape(QFrame::NoFrame);
    s.View.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    s.View.setBackgroundBrush(Qt::white);
    s.View.resize(viewport.width() + s.View.verticalScrollBar()->sizeHint().width(),
                  viewport.height() + s.View.horizontalScrollBar()->sizeHint().height());
    s.View.show();
    QApplication::processEvents();
    if (s.View.viewport()->size() != viewport)
        qFatal("The graphics view's viewport is %dx%d", s.View.viewport()->width(), s.View.viewport()->height());
    s.View.horizontalScrollBar()->setValue(int((firstDay - origin) * dayWidth));
    QApplication::processEvents();
    return scene;
}

} // namespace orvbench
