// Animated scrolling toward a target, the scroll bars' requests, the group
// tab switch while bars are dragged, and the flashing of selected bars.
#include "views/MainFormViews.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Half the distance, rounded up, with its sign.
int HalfStep(int distance)
{
    const int half = (std::abs(distance) + 1) / 2;
    return distance < 0 ? -half : half;
}

// Frame `frame` (1 .. 9) of the countdown shown while dragged bars rest
// over another group tab: a dial filling up in nine steps.
const QCursor& CountdownCursor(int frame)
{
    static std::array<QCursor, 9> frames;
    static bool drawn = false;
    if (!drawn) {
        drawn = true;
        for (int k = 0; k < 9; ++k) {
            QPixmap pixmap(24, 24);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::black, 1.5));
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(2, 2, 20, 20));
            painter.setBrush(QColor(0x40, 0x60, 0xC0));
            painter.drawPie(QRectF(4, 4, 16, 16), 90 * 16, -(k + 1) * 360 * 16 / 9);
            painter.end();
            frames[size_t(k)] = QCursor(pixmap, 12, 12);
        }
    }
    return frames[size_t(std::clamp(frame, 1, 9) - 1)];
}

} // namespace

void TMainFormViews::InitInteraction()
{
    FSliderTimer = new QTimer(this);
    FSliderTimer->setInterval(15);
    connect(FSliderTimer, &QTimer::timeout, this, [this] { SliderTimerTimer(); });
    FChangeGroupTimer = new QTimer(this);
    FChangeGroupTimer->setInterval(60);
    connect(FChangeGroupTimer, &QTimer::timeout, this, [this] { TimeChartChangeGroupTimerTimer(); });
    FScrollTargetDate = FChartOrigin;
    for (QWidget* panel : {static_cast<QWidget*>(FTimeChart), static_cast<QWidget*>(FSmallTimeChart)}) {
        panel->setMouseTracking(true);
        panel->installEventFilter(this);
    }
}

void TMainFormViews::GotoDate(double date)
{
    if (!FTimeChartScrollBarBox || !std::isfinite(date))
        return;
    const double day = std::trunc(date);
    FGotoTarget = day;
    // The range reaches from the day to the chart's width beyond it, so that
    // the day can stand at the left edge; the anchor stays there while the
    // chart slides, rather than follow the view on each step.
    const double shownDays = double(TimeChartWidth()) / std::max(GetDayWidth(), 1);
    SetChartAnchorDate(day < FEntrySpanFirst ? day : std::ceil(day + shownDays));
    RequestDateRangeUpdate(false);
    SetScrollTarget(FChartScrollTop, day);
}

void TMainFormViews::SetScrollTarget(int targetY, double date)
{
    if (!FTimeChartScrollBarBox || !std::isfinite(date))
        return;
    // Any other target ends a go-to.
    if (FGotoTarget && date != *FGotoTarget)
        FGotoTarget.reset();
    const double latest = FLastDate - (GetChartEndDate() - FChartOrigin);
    const double targetDate = FScrollTargetDate;
    const int targetRow = FScrollTargetY;
    FScrollTargetDate = std::max(std::min(date, latest), FFirstDate);
    const TScrollBarInfo& bar = *FTimeChartScrollBarBox->VertScrollInfo;
    FScrollTargetY = std::max(std::min(targetY, bar.Max - bar.PageSize), 0);
    if (FScrollTargetDate != targetDate || FScrollTargetY != targetRow)
        FScrollCarriesBars = false;
    FSliderTimer->start();
}

void TMainFormViews::SetUserScrollTarget(int targetY, double date)
{
    SetScrollTarget(targetY, date);
    FScrollCarriesBars = true;
}

void TMainFormViews::SliderTimerTimer()
{
    if (DocumentBeingRead())
        return;
    const double distance = std::clamp(std::nearbyint(FScrollTargetDate - FChartOrigin), -1e8, 1e8);
    const int dx = static_cast<int>(distance);
    const int dy = FScrollTargetY - FFirstRow;
    const int sx = HalfStep(dx);
    const int sy = HalfStep(dy);
    const double originBefore = FChartOrigin;
    const int rowBefore = FFirstRow;
    ScrollTimeChartToDate(FChartOrigin + sx);
    ScrollTimeChartToRow(FFirstRow + sy);
    const double scrolledDays = FChartOrigin - originBefore;
    // The timer runs until the chart stands on its target; a step that moves
    // nothing (the target lies beyond what the chart can show) ends it too.
    const bool arrived = dx == sx && dy == sy;
    if (arrived || (scrolledDays == 0 && FFirstRow == rowBefore)) {
        FSliderTimer->stop();
        FGotoTarget.reset();
    }
    if (FDragMode == 3 && IsEntryValid(FDragEntry))
        KeepDraggedBarsGrip(scrolledDays, FFirstRow - rowBefore);
    UpdateHoverInfo();
}

void TMainFormViews::KeepDraggedBarsGrip(double scrolledDays, int scrolledPixels)
{
    if (scrolledDays == 0 && scrolledPixels == 0)
        return;
    // The pointer cannot be moved on every platform, so bar and pointer
    // cannot both keep their places on the screen.
    if (!FScrollCarriesBars) {
        // The chart brings the bar to its centre, or keeps within a date
        // range that moved: the bars keep their dates and rows (a bar that
        // rode along could move the range again), and the grip takes the
        // distance scrolled, so that the next move of the pointer moves the
        // bar from where it now stands.
        FGrabOffset += scrolledDays;
        FDragRowShift += scrolledPixels;
        return;
    }
    // The chart scrolls for the user: the bars ride along under the pointer,
    // at the same offset, to the dates and row that now lie there.
    const int rowHeight = std::max(RowHeight(0), 1);
    const int row = int((int64_t(FFirstRow) - FDragRowShift + FDragPos.y()) / rowHeight);
    MoveSelectedBars(scrolledDays, row - EntryRow(FDragEntry));
}

void TMainFormViews::TimeChartHorzScroll(QObject* sender)
{
    if (!FTimeChartScrollBarBox)
        return;
    // The range changed under a go-to: the slide goes on to the chosen day.
    if (!sender && FGotoTarget) {
        SetScrollTarget(FFirstRow, *FGotoTarget);
        return;
    }
    // Without a sender the date range moved under the bar: not the user's scroll.
    const double date = FFirstDate + FTimeChartScrollBarBox->HorzScrollInfo->Position;
    if (sender)
        SetUserScrollTarget(FFirstRow, date);
    else
        SetScrollTarget(FFirstRow, date);
}

void TMainFormViews::TimeChartVertScroll(QObject* /*sender*/)
{
    if (!FTimeChartScrollBarBox)
        return;
    SetUserScrollTarget(FTimeChartScrollBarBox->VertScrollInfo->Position, FChartOrigin);
}

void TMainFormViews::Splitter3CanResize(int& newSize)
{
    const int caption = FSmallTimeChartCaption ? FSmallTimeChartCaption->height() : 0;
    const int rows = GetShownPositionCount();
    SetSmallTimeChartRowHeight((newSize - caption) / rows);
    newSize = rows * SmallTimeChartRowHeight() + caption;
}

void TMainFormViews::Splitter3Moved()
{
    SetModified(true);
}

// --- Group tab switch ------------------------------------------------------------------------------------

void TMainFormViews::TimeChartChangeGroupTimerTimer()
{
    if (DocumentBeingRead())
        return;
    if (FTimeChart)
        FTimeChart->setCursor(CountdownCursor(FChangeGroupTicks + 1));
    ++FChangeGroupTicks;
    if (FChangeGroupTicks < 9)
        return;
    FChangeGroupTimer->stop();
    SetScreenPointer(FScreenPointer);
    // The pointer as the chart last saw it: the chart holds the mouse while bars are dragged.
    const int tab = FTimeChart ? GroupTabAt(FTimeChart->mapTo(this, ChartMousePoint())) : -1;
    if (tab < 0)
        return;
    const TWhichTable table = GetActiveTable();
    std::vector<TEntryData*> moved;
    ForEachEntry(table, esSelected, [&](TEntryData* entry) { moved.push_back(entry); });
    SetGroupTabIndex(tab);
    TabControl1Change(nullptr);
    for (TEntryData* entry : moved) {
        SetEntryPosition(entry, 0);
        SetEntryHidden(entry, false);
        entry->Tree()->SetSelected(entry->Node(), true);
    }
}

// --- Flashing --------------------------------------------------------------------------------------------

void TMainFormViews::FlashSelectedTimerTimer()
{
    if (DocumentBeingRead())
        return;
    ForEachEntry(GetActiveTable(), esSelected, [this](TEntryData* entry) { RelayoutEntry(entry); });
    FFlashIndex = (FFlashIndex + 1) % 7;
    if (FFlashIndex == 0)
        FFlashSelectedTimer->stop();
    RepaintColorPanels();
}

void TMainFormViews::ResetFlashSelectedTimer()
{
    FFlashIndex = 0;
    TBaseGridTree* tree = TreeOfTable(GetActiveTable());
    if (tree && tree->SelectedCount() > 0)
        FFlashSelectedTimer->start();
    else
        FFlashSelectedTimer->stop();
}

void TMainFormViews::GridStringTreeClick(TBaseGridTree* /*sender*/)
{
    ResetFlashSelectedTimer();
}
