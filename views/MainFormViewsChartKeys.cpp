// The chart by keyboard: with the chart focused, the arrow keys walk its
// selected bar through the plan and Enter opens the property editor on it.
// The bars of a row are found through the chart's row index, so a key costs
// what one row holds, not what the plan holds.
#include "views/MainFormViews.h"

#include <QApplication>
#include <QScrollArea>

#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

namespace {

bool IsArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

bool TMainFormViews::ChartBarKeyDown(int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && !IsArrow(key))
        return false;
    TEntryData* from = ChartKeyBar();
    if (!from)
        return false;
    if (enter) {
        FocusEditorFirstField();
        return true;
    }
    TEntryData* to = NeighbourBar(from, key);
    // At the end of a row the selection stays where it is.
    if (!to)
        return true;
    TDocumentGridTree* tree = TreeOfTable(to->Table());
    tree->ClearSelection();
    tree->SetSelected(to->Node(), true);
    tree->SetFocusedNode(to->Node());
    KeepBarInView(to);
    return true;
}

TEntryData* TMainFormViews::ChartKeyBar()
{
    const TWhichTable table = GetActiveTable();
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return nullptr;
    // An end not yet computed is computed here, as a paint would: until
    // then an entry cannot tell whether it shows.
    const auto usable = [this](TEntryData* entry) {
        if (!entry || !IsEntrySelected(entry))
            return false;
        EntryEndDate(entry);
        return IsEntryValid(entry) && !IsEntryHidden(entry) && EntryRow(entry) >= 0;
    };
    if (TEntryData* focused = EntryOfNode(tree, tree->FocusedNode()); usable(focused))
        return focused;
    for (TEntryData* entry : SelectedEntries(table)) {
        if (usable(entry))
            return entry;
    }
    return nullptr;
}

TEntryData* TMainFormViews::NeighbourBar(TEntryData* from, int key)
{
    const TWhichTable table = from->Table();
    const int32_t fromRow = EntryRow(from);
    const int32_t rows = GetShownPositionCount();
    if (fromRow < 0 || fromRow >= rows)
        return nullptr;
    // A task lies in its own row; an absence in every row of its resource.
    const auto inRow = [&](TEntryData* entry, int32_t row) {
        if (table == tbTable)
            return EntryRow(entry) == row;
        const std::vector<int32_t> entryRows = GetEntryRows(table, entry);
        return std::find(entryRows.begin(), entryRows.end(), row) != entryRows.end();
    };
    std::optional<TCalendarBatch> batch;
    const auto forEachBarOfRow = [&](int32_t row, const std::function<void(TEntryData*)>& visit) {
        FRowIndex.ForEachEntryOfRows(
            table, row, row, [row](int32_t r) { return r == row; },
            [&](TEntryData* entry) {
                if (entry == from || !inRow(entry, row))
                    return;
                if (entry->EndDateDirty() && !batch)
                    batch.emplace(*this);
                EntryEndDate(entry);
                if (IsEntryValid(entry) && !IsEntryHidden(entry))
                    visit(entry);
            });
    };
    TDocumentGridTree* tree = TreeOfTable(table);
    // Bars of a row in the order the eye reads them: by start, then by end;
    // bars alike in both keep the table's order.
    const auto order = [&](TEntryData* entry) {
        return std::make_tuple(EntryStart(entry), EntryEndDate(entry), tree->GetNodeIndex(entry->Node()));
    };

    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const auto here = order(from);
        TEntryData* best = nullptr;
        std::tuple<double, double, uint32_t> bestOrder;
        forEachBarOfRow(fromRow, [&](TEntryData* entry) {
            const auto o = order(entry);
            const bool beyond = key == Qt::Key_Right ? here < o : o < here;
            const bool closer = !best || (key == Qt::Key_Right ? o < bestOrder : bestOrder < o);
            if (beyond && closer) {
                best = entry;
                bestOrder = o;
            }
        });
        return best;
    }

    // Up and down: the row above or below that holds a bar, and in it the
    // bar nearest the middle of the one the keys come from.
    const double middle = (EntryStart(from) + EntryEndDate(from)) / 2;
    const auto distance = [&](TEntryData* entry) {
        const double start = EntryStart(entry);
        const double end = EntryEndDate(entry);
        return middle < start ? start - middle : middle > end ? middle - end : 0.0;
    };
    const int32_t step = key == Qt::Key_Down ? 1 : -1;
    for (int32_t row = fromRow + step; row >= 0 && row < rows; row += step) {
        TEntryData* best = nullptr;
        double bestDistance = std::numeric_limits<double>::infinity();
        std::tuple<double, double, uint32_t> bestOrder;
        forEachBarOfRow(row, [&](TEntryData* entry) {
            const double d = distance(entry);
            const auto o = order(entry);
            if (!best || d < bestDistance || (d == bestDistance && o < bestOrder)) {
                best = entry;
                bestDistance = d;
                bestOrder = o;
            }
        });
        if (best)
            return best;
    }
    return nullptr;
}

void TMainFormViews::KeepBarInView(TEntryData* entry)
{
    if (!FTimeChart || !IsEntryValid(entry))
        return;
    const int width = TimeChartWidth();
    const int dayWidth = GetDayWidth();
    const int rowHeight = RowHeight(0);
    if (width <= 0 || dayWidth <= 0 || rowHeight <= 0)
        return;
    // Measured from where the chart is going, so that quick keys add up.
    const double visibleDays = double(width) / dayWidth;
    const double first = FScrollTargetDate;
    const double start = EntryStart(entry);
    double end = EntryEndDate(entry);
    if (!FHoursMode || entry->Table() == tbExclude)
        end = std::trunc(end) + 1;
    double date = first;
    if (start < first || end - start >= visibleDays)
        date = std::floor(start);
    else if (end > first + visibleDays)
        date = std::ceil(end - visibleDays);
    const int64_t top = int64_t(EntryRow(entry)) * rowHeight;
    const int64_t bottom = top + rowHeight;
    const int height = FTimeChart->height();
    int64_t y = FScrollTargetY;
    if (top < y || bottom - top > height)
        y = top;
    else if (bottom > y + height)
        y = bottom - height;
    if (date != first || y != FScrollTargetY)
        SetScrollTarget(int(std::clamp<int64_t>(y, 0, std::numeric_limits<int>::max())), date);
}

void TMainFormViews::FocusEditorFirstField()
{
    RequestEditorVisible(true);
    ChangeEditorVisibleTimerTimer();
    UpdateMultiSelectionEditor();
    const QList<QWidget*> controls = FPropertyValue->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        if (control->property("row").isValid() && control->isEnabled()) {
            if (FEditorAsForm)
                FEditorForm->activateWindow();
            FEditorScrollBox->ensureWidgetVisible(control);
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
