// Every pixel position of the time chart: metrics at the zoom and font, the
// rectangles of date ranges, bars, deadline arrows and row captions, the
// overview's view rectangle, and the two scroll operations.
#include "views/MainFormViews.h"

#include "document/WorkingCalendar.h"
#include "platform/LargeText.h"

#include <QImage>

#include <cmath>

using timechart::PixelsPerDay;
using timechart::ToPixel;

namespace {

// The zoom the chart's text and rows are measured at: the user's zoom,
// taken larger with a large application font, so that the chart's text
// grows with the rest of the window's.
double TextZoom(int zoomPercent)
{
    const double factor = ApplicationLargeTextFactor();
    return factor <= 1.0 ? double(zoomPercent) : std::trunc(zoomPercent * factor);
}

// The classic rectangle (right and bottom exclusive) as a QRect.
QRect Classic(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

double TimeOfDay(double d)
{
    return std::fabs(d - std::trunc(d));
}

// What a scroll moves of the chart's pixels: while the chart has the focus,
// its focus mark stays along the edges and only what lies inside it moves.
QRect ScrolledPart(const QWidget* chart, int markWidth)
{
    return chart->hasFocus() ? chart->rect().adjusted(markWidth, markWidth, -markWidth, -markWidth) : chart->rect();
}

} // namespace

// --- Metrics ----------------------------------------------------------------------------------------------

int TMainFormViews::GetDayWidth() const
{
    return timechart::DayWidthFor(GetZoom(), FColWidth);
}

int TMainFormViews::GetDayWidthAtZoom(int zoomOffset) const
{
    return timechart::DayWidthFor(GetZoom() + zoomOffset, FColWidth);
}

int TMainFormViews::GetEdgeGrabWidth() const
{
    return std::min(GetDayWidth() / 4, 4);
}

int TMainFormViews::BaseRowHeight(int zoomOffset) const
{
    const double zoom = std::clamp(TextZoom(GetZoom() + zoomOffset), -1e6, 1e6);
    return timechart::BaseRowHeightFor(static_cast<int>(zoom), FFontSize);
}

int TMainFormViews::RowHeight(int zoomOffset) const
{
    return timechart::RowHeightFor(BaseRowHeight(zoomOffset), GetRowSet());
}

int TMainFormViews::ScaledFontSize() const
{
    return static_cast<int>(int64_t(GetZoom()) * FFontSize / 100);
}

int TMainFormViews::ChartFontSize(int zoomOffset, int targetDPI) const
{
    // The screen is taken at 96 logical DPI. The size in points a target of
    // targetDPI needs for the screen's pixels, cut to whole points, then as
    // pixels on that target; the font is then given that pixel size.
    constexpr double ScreenDPI = 96.0;
    const double dpi = targetDPI > 0 ? targetDPI : ScreenDPI;
    const double points = std::trunc(TextZoom(GetZoom() + zoomOffset) * FFontSize / 100.0 * ScreenDPI / dpi);
    const double pixels = std::fabs(points) * dpi / 72.0;
    return static_cast<int>(std::clamp(std::nearbyint(pixels), 1.0, 100000.0));
}

// --- Rectangles -------------------------------------------------------------------------------------------

QRect TMainFormViews::DateRangeRect(int yScroll, int rowHeight, double startDate, double endDate, double originDate,
                                    double lastDate, int width, int row, bool linear, bool allRowsOfResource) const
{
    const std::optional<double> perDay = PixelsPerDay(width, originDate, lastDate);
    if (!perDay)
        return {};
    const double p = *perDay;
    const int64_t rh = rowHeight;
    const auto vertical = [](int64_t v) -> std::optional<int> {
        if (v < -(int64_t(1) << 29) || v > (int64_t(1) << 29))
            return std::nullopt;
        return static_cast<int>(v);
    };
    std::optional<int> left = ToPixel((startDate - originDate) * p);
    std::optional<int> right = ToPixel((endDate - originDate) * p);
    std::optional<int> top = vertical(row * rh - yScroll);
    std::optional<int> bottom = vertical((row + 1) * rh - yScroll);
    if (row == UnassignedPosition) {
        top = vertical(-int64_t(yScroll));
        bottom = vertical(GetShownPositionCount() * rh - yScroll);
    } else if (allRowsOfResource) {
        const std::vector<int32_t> rows = GetPositionRows(tbExclude, row);
        if (rows.empty())
            return {};
        const int64_t shown = std::count_if(rows.begin(), rows.end(), [](int32_t r) { return r >= 0; });
        top = vertical(rows[0] * rh - yScroll);
        bottom = top ? vertical(*top + rh * shown) : std::nullopt;
    }
    if (!linear && FHoursMode) {
        const TWeekWorkTimes week = GetWorkTimesOfPosition(row);
        const auto dateToX = [&](double d) -> std::optional<int> {
            if (!std::isfinite(d) || std::fabs(d) > 1e7)
                return std::nullopt;
            const TDayWorkTime& rec = week[size_t(TWorkingCalendar::WeekdayOf(int64_t(std::floor(d))))];
            if (TimeOfDay(d) < rec.StartTime)
                d = std::trunc(d) + rec.StartTime;
            if (TimeOfDay(d) > FDayWindowEnd)
                d = std::trunc(d) + FDayWindowEnd;
            double w0 = rec.StartTime;
            double length = rec.EndTime - rec.StartTime;
            if (rec.Enabled && p > 24) {
                w0 = FDayWindowBegin;
                length = FDayWindowEnd - FDayWindowBegin;
            }
            if (!(length > 0))
                return std::nullopt;
            return ToPixel((std::trunc(d) - originDate) * p + (TimeOfDay(d) - w0) * p / length);
        };
        left = dateToX(startDate);
        right = dateToX(endDate);
    }
    if (!left || !right || !top || !bottom)
        return {};
    return Classic(*left, *top, *right, *bottom);
}

QRect TMainFormViews::EntryRect(TEntryData* entry, int yScroll, double originDate, double lastDate, int rowHeight,
                                int width, bool fullRow)
{
    if (!entry)
        return {};
    const int32_t row = EntryRow(entry);
    if (row < 0 && row != UnassignedPosition)
        return {};
    const double start = EntryStart(entry);
    double end = EntryEndDate(entry);
    const bool absence = entry->Table() == tbExclude;
    if (!FHoursMode || absence)
        end = std::trunc(end) + 1;
    if (absence) {
        QRect r = DateRangeRect(yScroll, rowHeight, start, end, originDate, lastDate, width, entry->PositionIndex(),
                                true, true);
        if (r.isNull())
            return r;
        r.setRight(r.right() + 1);
        return r;
    }
    QRect r = DateRangeRect(yScroll, rowHeight, start, end, originDate, lastDate, width, row, false, false);
    if (!fullRow && row != UnassignedPosition && !r.isNull()) {
        const int shrink = timechart::BarShrink(r.height());
        r.setTop(r.top() + shrink);
        r.setBottom(r.bottom() - shrink);
    }
    return r;
}

QRect TMainFormViews::DeadlineRect(TEntryData* entry, int yScroll, double originDate, double lastDate, int rowHeight,
                                   int width)
{
    // The arrow runs from topLeft() to bottomRight() of the answer; all four
    // zero when there is none.
    const QRect none(QPoint(0, 0), QPoint(0, 0));
    if (!entry || lastDate == originDate)
        return none;
    const int32_t row = EntryRow(entry);
    if (row < 0)
        return none;
    const double termin = EntryTermin(entry);
    if (termin == 0)
        return none;
    const double end = EntryEndDate(entry);
    if (!(end > termin) && !IsEntrySelected(entry))
        return none;
    const double extra = !FHoursMode || entry->Table() == tbExclude ? 1 : 0;
    const QRect r =
        DateRangeRect(yScroll, rowHeight, end + extra, termin, originDate, lastDate, width, row, true, false);
    if (r.isNull())
        return none;
    // Left and right as computed, also when the deadline lies before the end.
    const int left = r.x();
    const int right = r.x() + r.width();
    const int top = r.y();
    const int bottom = r.y() + r.height();
    return QRect(QPoint(left, (top + bottom) / 2), QPoint(right, bottom));
}

QRect TMainFormViews::ResourceCaptionRect(TCanvas& canvas, int yScroll, int rowHeight, int width, int row) const
{
    return CaptionRect(LongestCaptionWidth(canvas), std::max(canvas.Pen().Width, 1), std::abs(canvas.Font().Height()),
                       yScroll, rowHeight, width, row);
}

int TMainFormViews::LongestCaptionWidth(TCanvas& canvas) const
{
    // Measuring every caption costs a text layout each; the answer changes
    // only with the font, the device's resolution or the rows shown.
    const QPaintDevice* device = canvas.Handle() ? canvas.Handle()->device() : nullptr;
    const int dpi = device ? device->logicalDpiY() : 0;
    TCaptionWidthCache& cache = FCaptionWidthCache;
    if (cache.Valid && cache.Dpi == dpi && cache.Font == canvas.Font().Handle() &&
        cache.RowsEpoch == GroupPositionsEpoch())
        return cache.Width;
    int textWidth = 0;
    for (int i = 0; i < FGroupPositions.Count(); ++i)
        textWidth = std::max(textWidth, canvas.TextWidth(FGroupPositions.Caption(i)));
    ++FCaptionMeasureCount;
    cache = {true, canvas.Font().Handle(), dpi, GroupPositionsEpoch(), textWidth};
    return textWidth;
}

QRect TMainFormViews::CaptionRect(int textWidth, int penWidth, int fontHeight, int yScroll, int rowHeight, int width,
                                  int row)
{
    // At most a sixth of the chart wide, centred in its row.
    const int w = std::min(width / 6, penWidth * 8 + textWidth);
    const int64_t top = (int64_t(rowHeight) - fontHeight - 4) / 2 + int64_t(row) * rowHeight - yScroll;
    if (top < -(int64_t(1) << 29) || top > (int64_t(1) << 29))
        return {};
    return Classic(0, int(top), w, int(top) + fontHeight + 4);
}

QRect TMainFormViews::GetOverviewViewRect() const
{
    if (!FTimeChart || !FSmallTimeChart)
        return {};
    const int stripWidth = FSmallTimeChart->width();
    const int stripHeight = FSmallTimeChart->height();
    const int rowHeight = RowHeight(0);
    const double visibleRows = double(FTimeChart->height()) / rowHeight;
    const int rows = GetShownPositionCount();
    int top = 0;
    int bottom = stripHeight;
    if (rows > visibleRows) {
        bottom = static_cast<int>(std::ceil(stripHeight * visibleRows / rows));
        const int down = static_cast<int>(std::nearbyint(double(FFirstRow) * stripHeight / (double(rowHeight) * rows)));
        top += down;
        bottom += down;
    }
    int left = 0;
    int right = stripWidth;
    const double span = GetChartEndDate() - FChartOrigin;
    const double range = FLastDate - FFirstDate;
    if (range > span && range > 0) {
        right = ToPixel(std::ceil(span * stripWidth / range)).value_or(stripWidth);
        const int shift = ToPixel((FChartOrigin - FFirstDate) * stripWidth / range).value_or(0);
        left += shift;
        right += shift;
    }
    return Classic(left, top, right, bottom);
}

// --- View window ------------------------------------------------------------------------------------------

void TMainFormViews::SetColumnWidth(int width)
{
    TMainFormDocument::SetColumnWidth(width);
    if (!Opening())
        SetModified(true);
    UpdateScrollBars(1);
    InvalidateTimeCharts(true);
}

void TMainFormViews::ScrollTimeChartToDate(double date)
{
    if (!FTimeChart || !std::isfinite(date))
        return;
    // The anchor follows the view while it lies outside the entries' span,
    // but for a go-to under way, whose anchor keeps the chosen day in reach.
    if (!FGotoTarget) {
        if (FAnchorDate > FEntrySpanLast)
            SetChartAnchorDate(std::ceil(date + double(TimeChartWidth()) / GetDayWidth()));
        if (FAnchorDate < FEntrySpanFirst)
            SetChartAnchorDate(std::trunc(date));
    }
    const TScrollBarInfo& bar = *FTimeChartScrollBarBox->HorzScrollInfo;
    double d = std::min(date, FFirstDate + bar.Max - bar.PageSize);
    d = std::trunc(std::max(d, FFirstDate));
    if (d == FChartOrigin)
        return;
    const std::optional<int> dx = ToPixel((FChartOrigin - d) * GetDayWidth());
    if (dx && *dx == 0)
        return;
    FSmallTimeChart->update(GetOverviewViewRect());
    FChartOrigin = d;
    // Scrolled without the slider: the next target counts from here.
    if (FSliderTimer && !FSliderTimer->isActive())
        FScrollTargetDate = d;
    FSmallTimeChart->update(GetOverviewViewRect());
    UpdateScrollBars(1);
    // The caption boxes stay at the left edge and the status text below the
    // last row stays put: both are drawn anew.
    const int rowHeight = RowHeight(0);
    const int rows = GetShownPositionCount();
    WithMeasureCanvas([&](TCanvas& canvas) {
        const int textWidth = LongestCaptionWidth(canvas);
        const int penWidth = std::max(canvas.Pen().Width, 1);
        const int fontHeight = std::abs(canvas.Font().Height());
        const QRect chart = FTimeChart->rect();
        for (int row = 0; row < rows; ++row) {
            const QRect box = CaptionRect(textWidth, penWidth, fontHeight, FFirstRow, rowHeight, TimeChartWidth(), row);
            if (box.intersects(chart))
                FTimeChart->update(box);
        }
        const int64_t statusTop = int64_t(rowHeight) * rows;
        if (statusTop < INT32_MAX / 2)
            FTimeChart->update(
                QRect(0, int(statusTop), TimeChartWidth(), 5 + canvas.TextHeight(QStringLiteral("Gg"))));
    });
    if (dx && std::abs(*dx) < TimeChartWidth()) {
        FTimeChart->scroll(*dx, 0, ScrolledPart(FTimeChart, FocusMarkWidth));
        FTimeChartCaption->scroll(*dx, 0, QRect(0, 0, TimeChartWidth(), FTimeChartCaption->height()));
    } else {
        FTimeChart->update();
        FTimeChartCaption->update();
    }
}

void TMainFormViews::ScrollTimeChartToRow(int y)
{
    if (!FTimeChart)
        return;
    const TScrollBarInfo& bar = *FTimeChartScrollBarBox->VertScrollInfo;
    y = std::max(y, 0);
    y = std::min(y, std::max(bar.Max - bar.PageSize, 0));
    if (y == FFirstRow)
        return;
    FSmallTimeChart->update(GetOverviewViewRect());
    const int dy = FFirstRow - y;
    FFirstRow = y;
    SetChartScrollTop(y);
    if (FSliderTimer && !FSliderTimer->isActive())
        FScrollTargetY = y;
    FSmallTimeChart->update(GetOverviewViewRect());
    UpdateScrollBars(2);
    if (std::abs(dy) < FTimeChart->height())
        FTimeChart->scroll(0, dy, ScrolledPart(FTimeChart, FocusMarkWidth));
    else
        FTimeChart->update();
}

void TMainFormViews::WithMeasureCanvas(const std::function<void(TCanvas&)>& work) const
{
    if (FTimeChart && FTimeChart->Canvas()) {
        work(*FTimeChart->Canvas());
        return;
    }
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas canvas(&scratch);
    canvas.Font().SetName(ChartFontName());
    canvas.Font().SetHeight(-ChartFontSize(0, 0));
    work(canvas);
}
