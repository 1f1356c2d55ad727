// The time chart edited with the mouse: the hover test, the gestures of
// press, move and release (panning, marking a new entry's range, the rubber
// band, moving and resizing bars), the wheel and the overview strip.
#include "views/MainFormViews.h"

#include "document/Language.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTextDocument>
#include "platform/HintShadow.h"

#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace {

// The classic right edge (exclusive) of a rectangle.
int RightOf(const QRect& r)
{
    // QRect::right() is the last pixel inside, one less than this: x = 10 with width 5 gives 15
    // here and 14 there.
    return r.x() + r.width();
}

// The corners may come in any order, and the larger coordinates are exclusive. (14, 10) and (10,
// 12) give x from 10 to 13 and y from 10 to 11; two equal points give an empty rectangle.
QRect Ordered(const QPoint& a, const QPoint& b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

// Other modifiers, such as the keypad flag, are masked out, while a further Shift, Ctrl or Alt
// makes the test fail: Ctrl+Shift is not Ctrl.
bool Exactly(Qt::KeyboardModifiers shift, Qt::KeyboardModifiers wanted)
{
    return (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == wanted;
}

Qt::CursorShape CursorOf(TMainFormViews::TPointerShape shape)
{
    switch (shape) {
    case TMainFormViews::TPointerShape::Open:
        return Qt::OpenHandCursor;
    case TMainFormViews::TPointerShape::Switch:
        return Qt::PointingHandCursor;
    case TMainFormViews::TPointerShape::Closed:
        return Qt::ClosedHandCursor;
    case TMainFormViews::TPointerShape::SizeWE:
        return Qt::SizeHorCursor;
    case TMainFormViews::TPointerShape::SizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

// Returning true ends the event here, so the chart widgets do not handle their own mouse buttons
// and moves. Events of other objects go on to the base class.
bool TMainFormViews::eventFilter(QObject* watched, QEvent* event)
{
    const bool chart = watched == FTimeChart.data();
    const bool overview = watched == FSmallTimeChart.data();
    if (!chart && !overview)
        return TMainFormDocument::eventFilter(watched, event);
    switch (event->type()) {
    // A second press soon after the first arrives as a double click; the
    // chart gives it no meaning of its own.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        if (chart)
            TimeChartMouseDown(mouse->button(), mouse->modifiers(), mouse->buttons(), p.x(), p.y());
        else
            SmallTimeChartMouseDown(mouse->button(), p.x(), p.y());
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        if (chart)
            TimeChartMouseMove(mouse->modifiers(), mouse->buttons(), p.x(), p.y());
        else
            SmallTimeChartMouseMove(mouse->buttons(), p.x(), p.y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        if (chart)
            TimeChartMouseUp(mouse->button(), mouse->modifiers(), p.x(), p.y());
        else
            SmallTimeChartMouseUp();
        return true;
    }
    case QEvent::Wheel:
        if (chart) {
            // A negative delta means the wheel was turned towards the user, which scrolls down.
            // Only the direction is passed on, not the distance.
            TimeChartMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y() < 0);
            return true;
        }
        return false;
    case QEvent::ToolTip:
        if (chart) {
            // The text was prepared by UpdateHoverInfo during the last moves; this event only
            // shows it.
            const auto* help = static_cast<QHelpEvent*>(event);
            if (FChartHint.isEmpty())
                HintWindow::HideText();
            else
            {
                // Cell texts come from documents: shown as plain text, one
                // line per carriage return of the hint.
                QString lines = FChartHint;
                lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                HintWindow::ShowText(help->globalPos(), lines, FTimeChart);
            }
            return true;
        }
        return false;
    // The focus mark comes and goes with the focus.
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (chart)
            FTimeChart->update();
        return false;
    default:
        return false;
    }
}

// The gesture's pointer, which covers the hover pointer as long as it is not Default. Setting
// Default brings back the shape last stored by SetChartPointer.
void TMainFormViews::SetScreenPointer(TPointerShape shape)
{
    FScreenPointer = shape;
    if (FTimeChart)
        FTimeChart->setCursor(CursorOf(shape == TPointerShape::Default ? FChartPointer : shape));
}

// The hover's pointer is stored even while a gesture's pointer covers it. TimeChartMouseDown reads
// it to decide between moving and resizing.
void TMainFormViews::SetChartPointer(TPointerShape shape)
{
    FChartPointer = shape;
    if (FTimeChart && FScreenPointer == TPointerShape::Default)
        FTimeChart->setCursor(CursorOf(shape));
}

// --- Hover test ----------------------------------------------------------------------------------------------

void TMainFormViews::UpdateHoverInfo()
{
    if (!FTimeChart || FGroupPositions.Count() == 0)
        return;
    QString hint;
    const int rowHeight = RowHeight(0);
    const int width = TimeChartWidth();
    const double lastDate = GetChartEndDate();
    // These values are the key of the remembered hover result: as long as they are equal, the
    // search over the entries is skipped.
    const THoverInputs inputs{FDragPos,  FFirstRow, FChartOrigin,          lastDate,
                              rowHeight, width,     int(GetActiveTable()), FChartChanges};
    if (FDragMode == 0 && FHoverInputs == inputs) {
        FDragEntry = FHoverEntry;
        FHoverRow = FHoverRowFound;
        hint = FHoverHint;
    } else if (FDragMode == 0) {
        ++FHoverWalks;
        FDragEntry = nullptr;
        // A task can only be hit on its own row or, without a resource, on
        // any row; an absence may span the rows of its resource.
        const int pointerRow = int((int64_t(FFirstRow) + FDragPos.y()) / std::max(rowHeight, 1));
        const TWhichTable active = GetActiveTable();
        // The active table is searched first, so where a task and an absence overlap, the active
        // one is hit.
        for (TWhichTable table : {active, active == tbTable ? tbExclude : tbTable}) {
            if (!TreeOfTable(table))
                continue;
            FRowIndex.ForEachEntryOfRows(
                table, pointerRow, pointerRow, [pointerRow](int32_t row) { return row == pointerRow; },
                [&](TEntryData* entry) {
                    // The walk cannot be stopped from inside, so once an entry is hit the
                    // remaining calls do nothing.
                    if (FDragEntry)
                        return;
                    if (table == tbTable) {
                        const int32_t row = EntryRow(entry);
                        if (row != pointerRow && row != UnassignedPosition)
                            return;
                    }
                    if (EntryRect(entry, FFirstRow, FChartOrigin, lastDate, rowHeight, width, false)
                            .contains(FDragPos))
                        FDragEntry = entry;
                },
                FChartOrigin, lastDate);
            if (FDragEntry)
                break;
        }
        // A filtered entry explains itself in the hint but is not kept as the drag entry, so a
        // press cannot grab it.
        if (FDragEntry && IsEntryHidden(FDragEntry)) {
            hint = TranslateText(QStringLiteral("filtered tasks cannot be modified"));
            FDragEntry = nullptr;
        } else if (FDragEntry) {
            hint = EntryHintText(FDragEntry);
        }
        FHoverRow = -1;
        WithMeasureCanvas([&](TCanvas& canvas) {
            // The caption boxes share the widest caption's width: measured once.
            const int textWidth = LongestCaptionWidth(canvas);
            const int pen = std::max(canvas.Pen().Width, 1);
            const int fontHeight = std::abs(canvas.Font().Height());
            // A caption box lies inside its own row: only the pointer's row can hold it.
            const int row = pointerRow;
            // A caption lies above the bars: it takes the place of an entry found under it, and
            // FHoverRow lets a right click open the places menu.
            if (row >= 0 && row < FGroupPositions.Count() && !IsContinuationRow(row) &&
                CaptionRect(textWidth, pen, fontHeight, FFirstRow, rowHeight, width, row).contains(FDragPos)) {
                FDragEntry = nullptr;
                FHoverRow = row;
                hint = ResourceHintText(row);
            }
        });
        // Holidays are looked up only when neither a bar nor a caption gave a hint, and the first
        // one with a text under the pointer is taken.
        if (hint.isEmpty()) {
            for (const TDateListItem& item : FreeHolidays()) {
                if (item.Text.isEmpty())
                    continue;
                const QRect r = DateRangeRect(FFirstRow, rowHeight, item.Start, item.Start + 1, FChartOrigin,
                                              lastDate, width, item.Row, true, false);
                if (r.contains(FDragPos)) {
                    FDragEntry = nullptr;
                    hint = item.Text;
                    break;
                }
            }
        }
        // The result is stored together with its inputs, after the caption and holiday tests, so a
        // repeated call gets the final answer.
        FHoverInputs = inputs;
        FHoverEntry = FDragEntry;
        FHoverRowFound = FHoverRow;
        FHoverHint = hint;
    } else {
        // A gesture moves and changes what lies under the pointer.
        FHoverInputs.reset();
    }
    // A hint still on screen belongs to the old place. The new text appears with the next tool tip
    // event.
    if (hint != FChartHint) {
        FChartHint = hint;
        HintWindow::HideText();
    }
    if (!FDragEntry) {
        SetChartPointer(TPointerShape::Default);
        return;
    }
    const QRect r = EntryRect(FDragEntry, FFirstRow, FChartOrigin, lastDate, rowHeight, width, false);
    const int g = GetEdgeGrabWidth();
    const int x = FDragPos.x();
    TBaseGridTree* activeTree = TreeOfTable(GetActiveTable());
    // Resizing is offered only near an edge and with exactly one entry selected in the active
    // table. With a grab width of 5, the pointer may be up to 4 pixels from the edge.
    if ((std::abs(RightOf(r) - x) < g || std::abs(r.left() - x) < g) && activeTree &&
        activeTree->SelectedCount() == 1)
        SetChartPointer(TPointerShape::SizeWE);
    else
        SetChartPointer(FDragEntry->Table() == GetActiveTable() ? TPointerShape::Open : TPointerShape::Switch);
}

// Lines are separated by carriage returns, which the tool tip event turns into line feeds. An
// absence shows its range and its text in brackets; a task shows its range, an empty line and its
// other columns.
QString TMainFormViews::EntryHintText(TEntryData* entry)
{
    const TWhichTable table = entry->Table();
    QString text = GetRoleCellText(entry, TColumnRole::Start) + QStringLiteral(" - ") +
                   GetRoleCellText(entry, TColumnRole::End);
    if (table == tbExclude)
        return text + QStringLiteral("\r(") + GetRoleCellText(entry, TColumnRole::TextCenterMiddle) +
               QLatin1Char(')');
    text += QStringLiteral("\r\r");
    QStringList lines;
    TDocumentGridTree* tree = TreeOfTable(table);
    for (int column = 0; column < GetColumnCount(table); ++column) {
        const TColumnRole role = RoleOfColumn(table, column);
        // Start and End are already in the first line; Length is left out as well.
        if (role == TColumnRole::Start || role == TColumnRole::End || role == TColumnRole::Length)
            continue;
        QString cell;
        GridStringTreeGetText(tree, entry->Node(), column, ttNormal, cell);
        lines.append(GetColumnCaption(table, column) + QStringLiteral(": ") + cell);
    }
    return text + lines.join(QLatin1Char('\r'));
}

QString TMainFormViews::ResourceHintText(int row) const
{
    // A row of -1, meaning no caption under the pointer, gives an empty text.
    if (row < 0 || row >= FGroupPositions.Count())
        return {};
    QStringList parts;
    for (int k = 0; k < FGroupPositions.SubSubCount(row, 0); ++k)
        parts.append(FGroupPositions.GetSubSubItem(row, 0, k));
    return parts.join(QLatin1Char('\r'));
}

// --- Hours-mode conversions ----------------------------------------------------------------------------------

int TMainFormViews::DateToXInRow(double date, int row) const
{
    // The left edge of a range one minute long (1/1440 of a day) is the wanted x. Only x matters,
    // so scroll position 0 and row height 1 will do.
    const QRect r = DateRangeRect(0, 1, date, date + 1.0 / 1440, FChartOrigin, GetChartEndDate(), TimeChartWidth(),
                                  row, false, false);
    return r.left();
}

// Inverts DateToXInRow by search: the day comes from the day width, then the first minute whose x
// reaches the given one is taken. If none does, the result is the next midnight.
double TMainFormViews::XToDateInRow(int x, int row) const
{
    const int w = std::max(GetDayWidth(), 1);
    // Rounding down keeps points left of the origin in the right day: x = -5 with width 20 gives
    // day -1, where truncation would give 0.
    const double day = FChartOrigin + std::floor(double(x) / w);
    // Whole minutes counted from midnight, so no rounding error builds up.
    int minute = 0;
    while (minute < 1440 && DateToXInRow(day + minute / 1440.0, row) < x)
        ++minute;
    return day + minute / 1440.0;
}

// --- Press, move, release ------------------------------------------------------------------------------------

void TMainFormViews::TimeChartMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                        Qt::MouseButtons /*buttons*/, int x, int y)
{
    if (FTimeChart)
        FTimeChart->setFocus(Qt::MouseFocusReason);
    // All three points start equal. FDragAnchor and FDragPos then span the band, while FPressPos
    // tells how far the pointer has gone.
    FDragAnchor = FPressPos = FDragPos = QPoint(x, y);
    // Mode 6 was left behind by a context menu, which needed the entry; a new press ends it.
    if (FDragMode == 6) {
        FDragEntry = nullptr;
        FDragMode = 0;
    }
    if (button == Qt::RightButton) {
        // On empty ground the right button pans at once. On a bar or caption, mode 5 waits: a move
        // of more than 2 pixels turns it into panning, a release opens the menu.
        if (!FDragEntry && FHoverRow == -1) {
            FDragMode = 1;
            SetScreenPointer(TPointerShape::SizeAll);
        } else {
            FDragMode = 5;
        }
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (Exactly(shift, Qt::ShiftModifier))
        FDragMode = 4;
    // A new range can be marked only on empty ground within the shown rows. The 64-bit sum keeps
    // large scroll positions from overflowing.
    if (Exactly(shift, Qt::NoModifier) && !FDragEntry &&
        int64_t(y) + FFirstRow < int64_t(RowHeight(0)) * GetShownPositionCount())
        FDragMode = 2;
    // Ctrl on empty ground leaves the selection alone; going on would reach the branch that clears
    // it.
    if (Exactly(shift, Qt::ControlModifier) && !FDragEntry)
        return;
    if (FDragEntry) {
        TEntryData* entry = FDragEntry;
        // The move, the resize and the release work on the active table's selection, so the table
        // has to change before the selection does.
        SetActiveTable(entry->Table());
        TBaseGridTree* tree = entry->Tree();
        // The changes of the whole drag share this undo group, until TimeChartMouseUp sets it back
        // to -1.
        FUndoGroupId = UndoRedo().GetFreeGroupId();
        // The distance from the entry's start to the pointer is kept, so the bar does not jump its
        // start to the pointer on the first move.
        FGrabOffset = XToChartDate(x) - EntryStart(entry);
        FDragRowShift = 0;
        const bool ctrl = Exactly(shift, Qt::ControlModifier);
        const bool wasSelected = IsEntrySelected(entry);
        // A plain press on an entry already selected keeps the others selected, so that they can
        // be dragged together.
        if (!ctrl && !wasSelected)
            tree->ClearSelection();
        // Ctrl toggles the entry; a plain press selects it if it was not selected.
        if (!wasSelected || ctrl) {
            if (wasSelected)
                InvalidateEntry(entry, true);
            tree->SetSelected(entry->Node(), !wasSelected);
        }
        // A resize later finds its entry through the focused node, so the focus has to follow the
        // pressed bar.
        if (IsEntrySelected(entry))
            tree->SetFocusedNode(entry->Node());
        if (FChartPointer == TPointerShape::Open || FChartPointer == TPointerShape::Switch) {
            SetScreenPointer(TPointerShape::Closed);
            FDragMode = 3;
        }
        if (FChartPointer == TPointerShape::SizeWE) {
            const QRect r = EntryRect(entry, FFirstRow, FChartOrigin, GetChartEndDate(), RowHeight(0),
                                      TimeChartWidth(), false);
            // The edge opposite the grabbed one stays fixed and becomes the anchor. For a bar from
            // 100 to 160 and a grab width of 5, a press at 158 fixes 100 and a press at 102 fixes
            // 160.
            const int fixed = std::abs(RightOf(r) - x) < GetEdgeGrabWidth() ? r.left() : RightOf(r);
            FDragAnchor.setX(fixed);
            FPressPos.setX(fixed);
            FDragMode = 7;
        }
        ResetFlashSelectedTimer();
    } else {
        if (TBaseGridTree* tree = TreeOfTable(GetActiveTable()))
            tree->ClearSelection();
    }
}

// The old band is read from FDragAnchor and FDragPos, so callers must call this before they store
// the new points. The margin of 2 also covers the outline.
void TMainFormViews::UpdateBand(const QPoint& anchor, const QPoint& pos)
{
    if (!FTimeChart)
        return;
    // The old band goes and the new one comes with one repaint of both.
    FTimeChart->update(Ordered(FDragAnchor, FDragPos).adjusted(-2, -2, 2, 2));
    FTimeChart->update(Ordered(anchor, pos).adjusted(-2, -2, 2, 2));
}

void TMainFormViews::TimeChartMouseMove(Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, int x, int y)
{
    SetChartMousePoint(QPoint(x, y));
    if (FDragMode == 5 && (std::abs(x - FPressPos.x()) > 2 || std::abs(y - FPressPos.y()) > 2)) {
        FDragMode = 1;
        SetScreenPointer(TPointerShape::SizeAll);
    }
    if (FDragMode == 1) {
        // The anchor moves along with the pointer, so each event adds only its own step to the
        // scroll target.
        SetScrollTarget(FScrollTargetY + (y - FDragAnchor.y()), FScrollTargetDate + (x - FDragAnchor.x()));
        FDragAnchor = QPoint(x, y);
        return;
    }
    const int rowHeight = std::max(RowHeight(0), 1);
    if (FDragMode == 3 && FDragEntry) {
        // Tabs are hit in window coordinates. Holding a dragged bar over another group's tab
        // starts the timer once; further moves do not restart it while it runs.
        const int tab = GroupTabAt(FTimeChart->mapTo(this, QPoint(x, y)));
        if (tab >= 0 && tab != GetGroupTabIndex() && !FChangeGroupTimer->isActive()) {
            FChangeGroupTicks = 0;
            FChangeGroupTimer->start();
        }
        if (!FChangeGroupTimer->isActive())
            SetScreenPointer(TPointerShape::Closed);
        // The shift is measured from the entry's present start, so steps already made are not
        // repeated. Grabbed 1.5 days after a start on day 10 and dragged to 14.7, it is 3.2, which
        // becomes 3 whole days outside hours mode.
        double dDate = XToChartDate(x) - FGrabOffset - EntryStart(FDragEntry);
        const int dRow = int((int64_t(FFirstRow) - FDragRowShift + y) / rowHeight) - EntryRow(FDragEntry);
        if (!FHoursMode)
            dDate = std::trunc(dDate);
        MoveSelectedBars(dDate, dRow);
    }
    if (FDragMode == 4 && (buttons & Qt::LeftButton) && Exactly(shift, Qt::ShiftModifier) && !FDragEntry) {
        // The repaint comes first because FDragPos, set further down, still holds the old corner.
        UpdateBand(FDragAnchor, QPoint(x, y));
        const QRect band = Ordered(FDragAnchor, QPoint(x, y));
        const TWhichTable table = GetActiveTable();
        TBaseGridTree* tree = TreeOfTable(table);
        const double lastDate = GetChartEndDate();
        ForEachEntry(table, esAll, [&](TEntryData* entry) {
            // Touching the band is enough. Entries the band has left are deselected again, and the
            // tree is told only about changes.
            const bool inside = EntryRect(entry, FFirstRow, FChartOrigin, lastDate, rowHeight, TimeChartWidth(), false)
                                    .intersects(band);
            if (inside != IsEntrySelected(entry))
                tree->SetSelected(entry->Node(), inside);
        });
    }
    // Only marking and resizing go on to the snapping below. The other modes just record the
    // point, and the hover test runs only without a gesture, so FDragEntry stays the same during a
    // drag.
    if (FDragMode != 2 && FDragMode != 7) {
        FDragPos = QPoint(x, y);
        if (FDragMode == 0)
            UpdateHoverInfo();
        return;
    }
    const int w = std::max(GetDayWidth(), 1);
    const bool unmoved = FDragAnchor == FDragPos;
    QPoint anchor = FDragAnchor;
    // The anchor snaps to 2 pixels below the top of its row. With row height 20, scroll position
    // 30 and y = 25, the row begins at 10, so y becomes 12 and the band's bottom 12 + 20 - 5 = 27.
    anchor.setY(int((int64_t(FFirstRow) + anchor.y()) / rowHeight * rowHeight - FFirstRow + 2));
    // Only tasks in hours mode follow the pointer by the pixel; otherwise both ends snap to the
    // left edge of a day: with a day width of 20, x = 47 becomes 40.
    if (!(FHoursMode && GetActiveTable() == tbTable)) {
        anchor.setX(anchor.x() / w * w);
        x -= x % w;
    }
    const int bottom = anchor.y() + rowHeight - 5;
    const QPoint pos(x, bottom);
    UpdateBand(anchor, pos);
    FDragAnchor = anchor;
    if (unmoved)
        FDragPos = FDragAnchor;
    FDragPos = pos;
}

// Applies a shift in days and rows to all selected entries of the active table. TimeChartMouseMove
// calls it with the difference still to go, so a call with both at zero changes nothing.
void TMainFormViews::MoveSelectedBars(double dDate, int dRow)
{
    const TWhichTable table = GetActiveTable();
    // The selection is collected first, so no entry is changed during the walk over the entries.
    std::vector<TEntryData*> selected;
    ForEachEntry(table, esSelected, [&](TEntryData* entry) { selected.push_back(entry); });
    const int shown = GetShownPositionCount();
    // Rows move together or not at all: if one entry would leave the shown rows, all keep theirs,
    // while the date shift still applies.
    const bool rowsMayChange = std::all_of(selected.begin(), selected.end(), [&](TEntryData* entry) {
        const int row = EntryRow(entry) + dRow;
        return row >= 0 && row < shown;
    });
    // Moving tasks changes no absence: one calendar serves all the bars
    // of this move. Moved absences change the calendar itself.
    std::optional<TCalendarBatch> batch;
    if (table == tbTable)
        batch.emplace(*this);
    for (TEntryData* entry : selected) {
        const int32_t row = EntryRow(entry);
        const bool rowChanges = rowsMayChange && dRow != 0 && row != UnassignedPosition;
        // The row is set before the start, because the working window below is looked up by the
        // entry's new row.
        if (rowChanges)
            SetEntryPosition(entry, row + dRow);
        // A new row has a working window of its own, which the start
        // must fit even when the date stays.
        if (dDate == 0 && !(rowChanges && FHoursMode))
            continue;
        double s = EntryStart(entry) + dDate;
        // The start is kept within the working window of its weekday. With a window from 8:00 to
        // 16:00, a start at 6:30 becomes 8:00 and one at 18:00 becomes 16:00.
        if (FHoursMode) {
            const TWeekWorkTimes week = GetWorkTimesOfPosition(EntryRow(entry));
            const double day = std::floor(s);
            const TDayWorkTime& rec = week[size_t(TWorkingCalendar::WeekdayOf(int64_t(day)))];
            if (s - day < rec.StartTime)
                s = day + rec.StartTime;
            else if (s - day > rec.EndTime)
                s = day + rec.EndTime;
        }
        SetEntryStart(entry, s);
    }
}

// Turns the finished band into a new entry (mode 2) or into a new start and length for the focused
// one (mode 7). The callers' band must have a width.
void TMainFormViews::FinishRangeGesture(int mode)
{
    // A drag to the left has its ends the wrong way round. Swapping whole points is harmless to
    // the row, since both y values lie in the same one.
    if (FDragAnchor.x() > FDragPos.x())
        std::swap(FDragAnchor, FDragPos);
    const int rowHeight = std::max(RowHeight(0), 1);
    const int row = int((int64_t(FFirstRow) + FDragAnchor.y()) / rowHeight);
    const int w = std::max(GetDayWidth(), 1);
    const TWhichTable active = GetActiveTable();
    double start = 0;
    double end = 0;
    // Hours mode reads minutes from the row's own time scale; otherwise the ends are whole days.
    if (FHoursMode && active == tbTable) {
        start = XToDateInRow(FDragAnchor.x(), row);
        end = XToDateInRow(FDragPos.x(), row);
    } else {
        start = FChartOrigin + std::floor(double(FDragAnchor.x()) / w);
        end = FChartOrigin + std::floor(double(FDragPos.x()) / w);
    }
    // The row's first position; beyond the rows that show one, the row itself.
    int32_t position = row;
    if (row >= 0 && row < PositionRowCount()) {
        const std::span<const int32_t> positions = PositionsOfRow(row);
        position = positions.empty() ? -1 : positions.front();
    }
    TWhichTable table = active;
    if (mode == 2) {
        const QString resource =
            row >= 0 && row < FGroupPositions.Count() ? FGroupPositions.GetSubSubItem(row, 0, 0) : QString();
        // The marked range ends where the next day begins; the entry ends on
        // its last working day or minute, which is the End the dialog shows.
        const std::optional<double> entryEnd =
            NewEntryEnd(active, position, start, WorkingMinutesBetween(active, position, start, end));
        const std::optional<TWhichTable> chosen = AskNewEntryTable(
            DateTimeToCellText(start), entryEnd ? DateTimeToCellText(*entryEnd) : QString(), resource, active);
        // Cancelling returns before the active table, the undo group or any entry has been
        // touched.
        if (!chosen)
            return;
        table = *chosen;
    }
    SetActiveTable(table);
    // Marking a range on empty ground has no undo group from the press, so one is taken here for
    // both modes.
    FUndoGroupId = UndoRedo().GetFreeGroupId();
    TBaseGridTree* tree = TreeOfTable(table);
    if (mode == 2) {
        // Counted again because the chosen table may differ from the active one used for the
        // dialog.
        const int64_t minutes = WorkingMinutesBetween(table, position, start, end);
        TEntryData* entry = AddEntry(NextEntryId(), table, eoLocal, start, minutes, row);
        // Connected as a client, the selection is left as it was.
        if (entry && !IsClientConnected()) {
            tree->SetFocusedNode(entry->Node());
            tree->ClearSelection();
            tree->SetSelected(entry->Node(), true);
        }
    } else {
        TEntryData* entry = EntryOfNode(tree, tree->FocusedNode());
        if (entry) {
            // An entry without a position keeps none: resizing changes only its start and length.
            if (EntryRow(entry) != UnassignedPosition)
                SetEntryPosition(entry, row);
            SetEntryStart(entry, start);
            SetEntryLength(entry, WorkingMinutesBetween(table, position, start, end));
        }
    }
    // With its first row the table has content to fit its columns to.
    if (tree->RootNodeCount() == 1)
        AutoFitColumns(table);
}

void TMainFormViews::TimeChartMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/, int x, int y)
{
    // The mode is kept because opening a menu changes FDragMode before the later tests.
    const int mode = FDragMode;
    if (mode == 3) {
        // The filter test is run once at the end of the move, not at each step of
        // MoveSelectedBars.
        ForEachEntry(GetActiveTable(), esSelected, [this](TEntryData* entry) { PassesFilter(entry); });
        ForEachEntry(GetActiveTable(), esSelected,
                     [this](TEntryData* entry) { InvalidateEntry(entry, IsEntrySelected(entry)); });
    }
    if (mode == 5 && button == Qt::RightButton) {
        // The bar menu's split acts on the day where the menu was asked for.
        SetChartMousePoint(QPoint(x, y));
        const QPoint global = FTimeChart ? FTimeChart->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
        // The pointer may have drifted up to 2 pixels since the press, so the bar is tested again
        // at the release point.
        if (FDragEntry && EntryRect(FDragEntry, FFirstRow, FChartOrigin, GetChartEndDate(), RowHeight(0),
                                    TimeChartWidth(), false)
                              .contains(QPoint(x, y))) {
            // On an unselected bar the menu acts on that bar alone; on a selected one the whole
            // selection stays.
            if (!IsEntrySelected(FDragEntry)) {
                TBaseGridTree* tree = FDragEntry->Tree();
                tree->ClearSelection();
                tree->SetSelected(FDragEntry->Node(), true);
            }
            // Mode 6 is set before the menu opens and outlasts this method: it stops the hover
            // test, so FDragEntry stays as it is until the next press.
            FDragMode = 6;
            PopupEntryMenu(global);
        } else if (FHoverRow != -1) {
            FDragMode = 6;
            PopupPlacesMenu(global);
        }
    }
    if ((mode == 2 || mode == 4 || mode == 7) && FTimeChart)
        FTimeChart->update(Ordered(FDragAnchor, FDragPos).adjusted(-2, -2, 2, 2));
    // A band without width was a mere click, which creates and resizes nothing.
    if ((mode == 2 || mode == 7) && FDragAnchor.x() != FDragPos.x())
        FinishRangeGesture(mode);
    FUndoGroupId = -1;
    if (FDragMode != 6)
        FDragMode = 0;
    SetScreenPointer(TPointerShape::Default);
    // A move without buttons at the release point refreshes the hover entry, hint and pointer,
    // unless a menu has left mode 6.
    TimeChartMouseMove(Qt::NoModifier, Qt::NoButton, x, y);
}

void TMainFormViews::TimeChartMouseWheel(bool down)
{
    const int rowHeight = RowHeight(0);
    // Each wheel event scrolls one row; the date at the left edge stays.
    SetUserScrollTarget(FFirstRow + (down ? rowHeight : -rowHeight), FChartOrigin);
}

// --- Overview strip ------------------------------------------------------------------------------------------

void TMainFormViews::SmallTimeChartMouseDown(Qt::MouseButton button, int x, int y)
{
    // No control of the window keeps the focus: the keys go to the chart's
    // own handling, not to an editor or a table left focused.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    const QRect v = GetOverviewViewRect();
    // Inside the view frame a left press only sets the closed hand. That pointer is also the sign
    // by which the moves know that the frame is being dragged.
    if (v.contains(x, y)) {
        if (button == Qt::LeftButton)
            SetScreenPointer(TPointerShape::Closed);
        return;
    }
    // Without a button this updates only the cursor.
    SmallTimeChartMouseMove(Qt::NoButton, x, y);
    const int w = v.width() / 2;
    const int h = v.height() / 2;
    const int height = std::max(FSmallTimeChart->height(), 1);
    const int width = std::max(FSmallTimeChart->width(), 1);
    // Half the frame is subtracted, so the view is centred on the pressed point. On a strip 400
    // wide showing 200 days, with a frame 40 wide, x = 150 gives (150 - 20) * 200 / 400 = 65 days
    // after FFirstDate.
    SetScrollTarget(int(int64_t(RowHeight(0)) * GetShownPositionCount() * (y - h) / height),
                    FFirstDate + double(x - w) * (FLastDate - FFirstDate) / width);
}

void TMainFormViews::SmallTimeChartMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    const QRect v = GetOverviewViewRect();
    // A press outside the frame never set the closed hand, so moving on with the button held does
    // not scroll.
    if ((buttons & Qt::LeftButton) && FScreenPointer == TPointerShape::Closed) {
        const int height = std::max(FSmallTimeChart->height(), 1);
        const int width = std::max(FSmallTimeChart->width(), 1);
        SetScrollTarget(int(int64_t(RowHeight(0)) * GetShownPositionCount() * (y - v.height() / 2) / height),
                        FFirstDate + double(x - v.width() / 2) * (FLastDate - FFirstDate) / width);
    }
    FSmallTimeChart->setCursor(v.contains(x, y) ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void TMainFormViews::SmallTimeChartMouseUp()
{
    // Taking the closed hand away is what ends the drag of the frame.
    SetScreenPointer(TPointerShape::Default);
}
