// What a gesture on the Tasks table costs as the plan grows: 10,000, 500,000
// and 1,000,000 tasks over 100 machines, the window as the chart benchmarks
// show it (the table below the chart). Each gesture goes through the shown
// table as a user makes it, with what follows it in the window:
// - a page down by its key, with the repaint; beside it a QTableView of the
//   same size over a model of the same rows and texts, paged down alike;
// - a row selected by a click, with the editor and the chart's paint;
// - one character typed into the column's text filter and confirmed, until
//   the window is back in its event loop (and, apart, until the filter has
//   been applied to every row);
// - a sort by a click on a column's header; beside it std::stable_sort of
//   the same rows' keys, a vector of pairs;
// - the filter of the order column opened (every row's text in it); beside
//   it a plain sort of the same texts with the repeated ones dropped.
#include "ScalePlan.h"
#include "components/AutocompletingEdit.h"
#include "components/GridTrees/GridHeader.h"
#include "document/DateRoutines.h"
#include "views/FilterPopup.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace orvbench::scale;

TDocumentGridTree& Table(TScaleViews& v)
{
    return *v.TreeOfTable(tbTable);
}

void Count(benchmark::State& state, TScaleViews& v)
{
    state.counters["entries"] = double(v.GetEntryCount(tbTable));
}

// --- Page down ------------------------------------------------------------------------------------------

void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// A left click as the pointer makes it: a press and a release.
void Click(QWidget* widget, QPoint at)
{
    const QPoint global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The key goes to the focused table; the repaint it asks for is done before
// the next key, as the window's event loop does it. `start` puts the focus
// where the paging starts, again when the last row is reached.
template <typename AtEnd, typename Start>
void PageDown(benchmark::State& state, QAbstractScrollArea& table, AtEnd atEnd, Start start)
{
    table.setFocus();
    start();
    QApplication::processEvents();
    for (auto _ : state) {
        PressKey(&table, Qt::Key_PageDown);
        table.viewport()->repaint();
        if (atEnd()) {
            state.PauseTiming();
            start();
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
}

template <typename AtEnd>
void PageDown(benchmark::State& state, QAbstractScrollArea& table, AtEnd atEnd)
{
    PageDown(state, table, atEnd, [&] { PressKey(&table, Qt::Key_Home, Qt::ControlModifier); });
}

void BM_TableScale_PageDown(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    TDocumentGridTree& tree = Table(v);
    PageDown(state, tree, [&] { return tree.FocusedNode() == tree.GetLastVisible(); });
    Count(state, v);
}
BENCHMARK(BM_TableScale_PageDown)->Apply(ScaleSizes);

// Paging from the middle of the table on, a reader of the screen listening:
// each focus move tells it the focused cell's row.
void BM_TableScale_PageDownInTheMiddle(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    TDocumentGridTree& tree = Table(v);
    if (!QAccessible::queryAccessibleInterface(&tree)) {
        state.SkipWithError("the table has no accessible interface");
        return;
    }
    PGridNode middle = tree.GetFirstVisible();
    for (uint32_t i = 0; middle && i < tree.VisibleCount() / 2; ++i)
        middle = tree.GetNextVisible(middle);
    PageDown(state, tree, [&] { return tree.FocusedNode() == tree.GetLastVisible(); },
             [&] {
                 tree.ClearSelection();
                 tree.SetFocusedNode(middle);
                 tree.SetSelected(middle, true);
             });
    Count(state, v);
}
BENCHMARK(BM_TableScale_PageDownInTheMiddle)->Apply(ScaleSizes);

// The anchor: a QTableView with the table's size over the same rows, each
// cell's text read from the entry when shown.
class TEntryRowsModel : public QAbstractTableModel
{
public:
    TEntryRowsModel(TScaleViews& views) : FViews(views)
    {
        views.ForEachEntry(tbTable, esAll, [this](TEntryData* entry) { FRows.push_back(entry); });
        FColumns = views.GetColumnCount(tbTable);
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(FRows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return FViews.GetCellText(FRows[size_t(index.row())], index.column());
    }

private:
    TScaleViews& FViews;
    std::vector<TEntryData*> FRows;
    int FColumns = 0;
};

void BM_TableScale_PageDownQTableView(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    TDocumentGridTree& tree = Table(v);
    TEntryRowsModel model(v);
    QTableView view;
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(tree.DefaultNodeHeight());
    view.setModel(&model);
    view.resize(tree.size());
    for (int c = 0; c < model.columnCount({}); ++c)
        view.setColumnWidth(c, tree.Header()->Columns().Items(c).Width());
    view.show();
    QApplication::processEvents();
    PageDown(state, view, [&] { return view.currentIndex().row() == model.rowCount({}) - 1; });
    Count(state, v);
}
BENCHMARK(BM_TableScale_PageDownQTableView)->Apply(ScaleSizes);

// --- Selecting a row ------------------------------------------------------------------------------------

// Two rows of the table clicked in turn: the click, the editor shown for the
// selection, the chart's paint and the table's repaint.
void BM_TableScale_SelectARow(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    TDocumentGridTree& tree = Table(v);
    QWidget* rows = tree.viewport();
    const int height = tree.DefaultNodeHeight();
    const QPoint points[2] = {QPoint(60, height * 2 + height / 2), QPoint(60, height * 4 + height / 2)};
    size_t which = 0;
    int selected = 0;
    for (auto _ : state) {
        Click(rows, points[which]);
        v.ChangeEditorVisibleTimer().stop();
        v.ChangeEditorVisibleTimerTimer();
        PaintChart(v);
        rows->repaint();
        which = 1 - which;
        selected += int(v.SelectedEntries(tbTable).size());
    }
    if (selected != int(state.iterations()))
        state.SkipWithError("a click did not select its row alone");
    Count(state, v);
}
BENCHMARK(BM_TableScale_SelectARow)->Apply(ScaleSizes);

// --- Typing into the text filter --------------------------------------------------------------------------

// The filter of the order column opened on its text choice with "*1" typed.
TFilterPopup& OpenTextFilter(TScaleViews& v, const QString& text)
{
    v.FilterColumnCommand(v.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle));
    TFilterPopup& popup = *v.FilterPopup();
    popup.RadioButton(0)->setChecked(true);
    popup.RadioButtonClick();
    popup.TextEdit()->setText(text);
    popup.TextEdit()->setFocus();
    return popup;
}

// Whether the filter has been applied to every row.
bool FilterSettled(TScaleViews& v)
{
    return !v.FilterPending();
}

// One key typed into the filter's text (a "2" after "*1", or a backspace
// that takes it away again) and Enter: the filter of the column changes by
// one character. Timed until the window is back in its event loop with the
// first rows done or, with `settled`, until every row is.
void TypeIntoTheFilter(benchmark::State& state, bool settled)
{
    TScaleViews& v = Plan(state);
    bool longer = true;
    for (auto _ : state) {
        state.PauseTiming();
        TFilterPopup& popup = OpenTextFilter(v, longer ? QStringLiteral("*1") : QStringLiteral("*12"));
        QApplication::processEvents();
        state.ResumeTiming();
        if (longer)
            PressKey(popup.TextEdit(), Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        else
            PressKey(popup.TextEdit(), Qt::Key_Backspace);
        PressKey(popup.TextEdit(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::processEvents();
        if (settled) {
            while (!FilterSettled(v))
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        longer = !longer;
    }
    while (!FilterSettled(v))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    int hidden = 0;
    v.ForEachEntry(tbTable, esFiltered, [&](TEntryData*) { ++hidden; });
    state.counters["hidden"] = hidden;
    v.SetColumnFilter(tbTable, v.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle), TFilterParams());
    while (!FilterSettled(v))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Count(state, v);
}

void BM_TableScale_TypeIntoTheFilter(benchmark::State& state)
{
    TypeIntoTheFilter(state, false);
}
BENCHMARK(BM_TableScale_TypeIntoTheFilter)->Apply(ScaleSizes);

void BM_TableScale_TypeIntoTheFilterUntilApplied(benchmark::State& state)
{
    TypeIntoTheFilter(state, true);
}

// The same keystroke with every row filtered at once, as before the slices:
// the turn of the event loop the window is kept from its events.
void BM_TableScale_TypeIntoTheFilterInOnePass(benchmark::State& state)
{
    const int slice = TMainFormViews::FilterSliceRows();
    TMainFormViews::SetFilterSliceRows(1 << 30);
    TypeIntoTheFilter(state, false);
    TMainFormViews::SetFilterSliceRows(slice);
}
BENCHMARK(BM_TableScale_TypeIntoTheFilterUntilApplied)->Apply(ScaleSizes);
BENCHMARK(BM_TableScale_TypeIntoTheFilterInOnePass)->Apply(ScaleSizes);

// --- Sorting by a header click ---------------------------------------------------------------------------

// A click on the Start column's header (away from its filter strip): each
// click sorts the other way round.
void BM_TableScale_SortByHeaderClick(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    TDocumentGridTree& tree = Table(v);
    const int column = v.ColumnOfRole(tbTable, TColumnRole::Start);
    int left = 0;
    int right = 0;
    tree.Header()->Columns().GetColumnBounds(column, left, right);
    QWidget* header = tree.Header()->Widget();
    const QPoint at(std::min(left + 30, right - 2), header->height() / 2);
    for (auto _ : state) {
        Click(header, at);
        tree.viewport()->repaint();
    }
    if (v.SortColumns(tbTable).size() != 1 || v.SortColumns(tbTable).front().Column != column)
        state.SkipWithError("the click did not sort by the Start column");
    Count(state, v);
}
BENCHMARK(BM_TableScale_SortByHeaderClick)->Apply(ScaleSizes);

// Clicks on the End and the Start column's headers in turn: each click sorts
// by a column the last one did not, reading every row's key (the earlier
// sort key is dropped, as the question whether to keep it is answered No).
void BM_TableScale_SortByAnotherColumnsHeader(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    TDocumentGridTree& tree = Table(v);
    QWidget* header = tree.Header()->Widget();
    std::vector<QPoint> places;
    std::vector<int> columns;
    for (const TColumnRole role : {TColumnRole::End, TColumnRole::Start}) {
        const int column = v.ColumnOfRole(tbTable, role);
        int left = 0;
        int right = 0;
        tree.Header()->Columns().GetColumnBounds(column, left, right);
        places.emplace_back(std::min(left + 30, right - 2), header->height() / 2);
        columns.push_back(column);
    }
    size_t next = 0;
    for (auto _ : state) {
        Click(header, places[next]);
        tree.viewport()->repaint();
        next = 1 - next;
    }
    const int last = columns[1 - next];
    if (v.SortColumns(tbTable).size() != 1 || v.SortColumns(tbTable).front().Column != last)
        state.SkipWithError("the click did not sort by the column alone");
    Count(state, v);
}
BENCHMARK(BM_TableScale_SortByAnotherColumnsHeader)->Apply(ScaleSizes);

// The way the table sorted before it read each row's key once: the tree's
// merge sort asking the window to compare two rows, each comparison reading
// both rows' cells.
void BM_TableScale_SortByComparingRows(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    TDocumentGridTree& tree = Table(v);
    const int column = v.ColumnOfRole(tbTable, TColumnRole::Start);
    bool descending = false;
    for (auto _ : state) {
        const TSortDirection direction = descending ? sdDescending : sdAscending;
        tree.Header()->SetSortDirection(direction);
        tree.SortTree(column, direction);
        tree.viewport()->repaint();
        descending = !descending;
    }
    Count(state, v);
}
BENCHMARK(BM_TableScale_SortByComparingRows)->Apply(ScaleSizes);

// The anchor: the same rows' start dates beside their rows, a vector of
// pairs, sorted stably one way and the other.
void BM_TableScale_SortStableSortAnchor(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    std::vector<std::pair<double, int>> keys;
    int row = 0;
    v.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { keys.emplace_back(v.EntryStart(entry), row++); });
    bool descending = false;
    for (auto _ : state) {
        std::vector<std::pair<double, int>> order = keys;
        std::stable_sort(order.begin(), order.end(), [descending](const auto& a, const auto& b) {
            return descending ? a.first > b.first : a.first < b.first;
        });
        descending = !descending;
        benchmark::DoNotOptimize(order.data());
    }
    Count(state, v);
}
BENCHMARK(BM_TableScale_SortStableSortAnchor)->Apply(ScaleSizes);

// --- Opening a column's filter ---------------------------------------------------------------------------

// The filter of the order column ("Order n", a distinct text in every row)
// opened from its command until the window is back in its event loop; it
// is cancelled untimed.
void BM_TableScale_OpenTheFilter(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    const int column = v.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    for (auto _ : state) {
        v.FilterColumnCommand(column);
        QApplication::processEvents();
        state.PauseTiming();
        if (!v.FilterPopup() || !v.FilterPopup()->isVisible()) {
            state.SkipWithError("the filter did not open");
            break;
        }
        v.FilterPopup()->CancelButton()->click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    Count(state, v);
}
BENCHMARK(BM_TableScale_OpenTheFilter)->Apply(ScaleSizes);

// The anchor: the column's texts of every row, sorted with std::sort and
// the repeated ones dropped.
void BM_TableScale_OpenTheFilterSortAnchor(benchmark::State& state)
{
    TScaleViews& v = Plan(state);
    const int column = v.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    std::vector<QString> texts;
    v.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { texts.push_back(v.GetCellText(entry, column)); });
    for (auto _ : state) {
        std::vector<QString> distinct = texts;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        benchmark::DoNotOptimize(distinct.data());
    }
    Count(state, v);
}
BENCHMARK(BM_TableScale_OpenTheFilterSortAnchor)->Apply(ScaleSizes);

} // namespace
