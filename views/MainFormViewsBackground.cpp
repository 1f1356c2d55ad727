// The layers of the time chart that depend only on the calendar: the white
// body with the non-working hours shaded and the grid, and the header bands
// of months, calendar weeks and days above it.
#include "views/MainFormViews.h"

#include "document/DateRoutines.h"
#include "document/Language.h"
#include "document/WorkingCalendar.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

using timechart::PixelsPerDay;
using timechart::ToPixel;

namespace {

// Turns dates into x positions by multiplying the days since firstDate by the pixels per day, and
// paints the backdrop from them. DrawChartBackground first collects the x of each grid line, then
// either has FillBodyInPlace write body and lines straight into the image, or paints white body,
// shading and lines through the canvas, in that order. DrawCalendarHeader paints one band per
// call, takes its texts from HeaderLabel and spaces them by their measured width. Both draw
// nothing when PixelsPerDay gives no scale.
constexpr TColor GridColor = 0xE0CA92;
constexpr TColor FreeTimeColor = 0xF0E5CC;

// A position that ToPixel cannot give becomes 0, so callers can add offsets without a test.
int Px(double v)
{
    return ToPixel(v).value_or(0);
}

const char* const ShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed by WeekdayIndex, so the order must stay Sunday first.
const char* const ShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};

// Rounds down rather than toward zero, so a time of day does not change the weekday, even for
// dates below zero.
int WeekdayIndex(double d)
{
    return TWorkingCalendar::WeekdayOf(int64_t(std::floor(d)));
}

// Returns false with nothing drawn when the image cannot be written directly, and the caller then
// paints through the canvas. The rectangles must lie inside the image, as rows are indexed without
// a further check; lineBottom is exclusive.
bool FillBodyInPlace(TCanvas& canvas, const std::vector<QRect>& wholePaintRects, const QRect& body,
                     const std::vector<int>& lines, int lineTop, int lineBottom)
{
    // Where the chart's pixels are those of an opaque image, drawn without a
    // transform, the white body and its grid are written row by row: a
    // one-pixel line through the painter is a call per row it crosses.
    QImage* target = timechart::TargetImage(canvas);
    // Rectangles and pixels only coincide at ratio 1. On an image that shares its data, bits()
    // would first make a deep copy.
    if (wholePaintRects.empty() || !target || target->devicePixelRatio() != 1.0 ||
        !target->isDetached())
        return false;
    const QRgb white = 0xFFFFFFFF;
    const QRgb grid = ColorToQColor(GridColor).rgb() | 0xFF000000;
    uchar* const bits = target->bits();
    const qsizetype stride = target->bytesPerLine();
    for (const QRect& area : wholePaintRects) {
        const QRect fill = area & body;
        // Kept apart from the body's part because the lines may reach one row above and one row
        // below the body.
        const QRect ruled = area & QRect(QPoint(area.left(), lineTop), QPoint(area.right(), lineBottom - 1));
        // With both parts empty, top becomes INT_MAX and bottom INT_MIN, so the row loop does not
        // run.
        const int top = std::min(fill.isEmpty() ? INT_MAX : fill.top(), ruled.isEmpty() ? INT_MAX : ruled.top());
        const int bottom = std::max(fill.isEmpty() ? INT_MIN : fill.bottom(), ruled.isEmpty() ? INT_MIN : ruled.bottom());
        for (int y = top; y <= bottom; ++y) {
            auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
            // QRect's right and bottom are inclusive, hence the + 1 for the end of the fill. An
            // empty intersection has its bottom above its top and matches no row.
            if (y >= fill.top() && y <= fill.bottom())
                std::fill(row + fill.left(), row + fill.right() + 1, white);
            // After the white of the same row, which would otherwise cover the grid pixels.
            if (y >= ruled.top() && y <= ruled.bottom()) {
                for (const int x : lines) {
                    if (x >= area.left() && x <= area.right())
                        row[x] = grid;
                }
            }
        }
    }
    return true;
}

} // namespace

void TMainFormViews::DrawChartBackground(TCanvas& canvas, int yScroll, double firstDate, double lastDate,
                                         int rowHeight, int width, int xOffset, int yOffset, int /*zoomOffset*/,
                                         int /*targetDPI*/)
{
    const std::optional<double> perDay = PixelsPerDay(width, firstDate, lastDate);
    if (!perDay)
        return;
    const double p = *perDay;
    const int rows = GetShownPositionCount();
    // Multiplied in 64 bits and then capped, since many high rows could overflow an int.
    const int64_t bodyHeight64 = int64_t(rows) * rowHeight;
    const int bodyHeight = int(std::min<int64_t>(bodyHeight64, 1 << 29));

    canvas.Pen().Mode = pmCopy;
    canvas.Pen().Style = psSolid;
    canvas.Pen().Width = 1;
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = clWhite;
    canvas.Pen().Color = clWhite;
    const QRect body(xOffset, yOffset, width, bodyHeight);
    const bool shaded = p > 24 && FHoursMode;

    // Grid lines at month starts, Sundays or every day, as there is room,
    // as far as the clip reaches (a line costs a span per pixel).
    const QRect clip = canvas.ClipRect();
    const int64_t lineTop = std::max<int64_t>(int64_t(yOffset) - 1, clip.top());
    // clip.bottom() is inclusive, and one more makes the end exclusive like the other bound.
    const int64_t lineBottom = std::min<int64_t>(int64_t(yOffset) + bodyHeight + 1, int64_t(clip.bottom()) + 1);
    std::vector<int> lines;
    {
        double d = firstDate;
        int unit = 2;
        // A week narrower than 15 pixels gets month lines, a day narrower than 7 gets Sundays. At
        // p = 2 a week is 14 pixels, so months; at p = 3 it is 21, so Sundays; from p = 7 on, each
        // day has its line.
        if (p * 7 < 15) {
            unit = 0;
            d = StartOfMonth(std::trunc(firstDate));
        } else if (p < 7) {
            unit = 1;
            d = StartOfWeekSunday(std::trunc(firstDate));
        }
        for (; d < lastDate;) {
            const int x = Px((d - firstDate) * p) + xOffset;
            // The first month start or Sunday may lie before firstDate, so x can fall left of the
            // chart's origin.
            if (x >= clip.left() && x <= clip.right() && lineBottom > lineTop)
                lines.push_back(x);
            if (unit == 0)
                d += DaysInMonthOf(d);
            else if (unit == 1)
                d += 7;
            else
                d += 1;
            // Past the visible part nothing more can show.
            if (x > clip.right())
                break;
        }
    }
    // FWholePaintRects is consulted only for FClipCanvas. Shaded bodies take the longer way below,
    // because the shading must go between the white and the lines.
    if (!shaded && &canvas == FClipCanvas &&
        FillBodyInPlace(canvas, FWholePaintRects, body, lines, int(lineTop), int(lineBottom)))
        return;

    canvas.Rectangle(body);
    if (shaded) {
        const double w0 = FDayWindowBegin;
        // Each day's column shows only this part of the day, stretched over all p pixels. With a
        // window from 0.25 to 0.75 and p = 48, a start at 0.375 lies 0.125 * 48 / 0.5 = 12 pixels
        // into the column.
        const double length = FDayWindowEnd - w0;
        if (length > 0) {
            canvas.Brush().Color = FreeTimeColor;
            canvas.Pen().Color = FreeTimeColor;
            const QRect clip = canvas.ClipRect();
            const auto fill = [&](int x1, int x2, int top) {
                // Drops empty and reversed spans, such as the one before a start that lies at or
                // before the window's beginning.
                if (x2 > x1)
                    canvas.Rectangle(QRect(x1, top, x2 - x1, rowHeight));
            };
            for (double d = firstDate; d < lastDate; d += 1) {
                const int left = Px((d - firstDate) * p) + xOffset;
                // Computed as the next day's left edge, so rounding leaves no gap or overlap
                // between columns.
                const int right = Px((d + 1 - firstDate) * p) + xOffset;
                if (right < clip.left() || left > clip.right())
                    continue;
                const int weekday = WeekdayIndex(d);
                for (int i = 0; i < rows; ++i) {
                    const int64_t top64 = int64_t(i) * rowHeight + yOffset - yScroll;
                    // Compared in 64 bits; only a row that meets the clip is narrowed to int.
                    if (top64 > clip.bottom() || top64 + rowHeight < clip.top())
                        continue;
                    const int top = int(top64);
                    const TDayWorkTime rec = GetWorkTimesOfPosition(i)[size_t(weekday)];
                    if (!rec.Enabled) {
                        fill(left, right, top);
                        continue;
                    }
                    const int a = left + Px((rec.StartTime - w0) * p / length);
                    const int b = right - Px((FDayWindowEnd - rec.EndTime) * p / length);
                    fill(left, a, top);
                    fill(b, right, top);
                    for (size_t k = 0; k < rec.BreakStart.size(); ++k) {
                        if (rec.BreakMinutes[k] <= 0)
                            continue;
                        const double from = rec.BreakStart[k];
                        // Minutes become a fraction of a day: 30 minutes are about 0.0208, or 2
                        // pixels with the window and scale of the example above.
                        const double to = from + rec.BreakMinutes[k] / 1440.0;
                        fill(left + Px((from - w0) * p / length), left + Px((to - w0) * p / length), top);
                    }
                }
            }
        }
    }

    // Last, so that the shading does not hide the grid.
    canvas.Pen().Color = GridColor;
    for (const int x : lines) {
        canvas.MoveTo(x, int(lineTop));
        canvas.LineTo(x, int(lineBottom));
    }
}

// The ISO year is dropped, so early January can give a high number: 1 January 2021 is in week 53.
int TMainFormViews::CalendarWeekOfDate(double date)
{
    int week = 0;
    int year = 0;
    DateToISOWeek(date, week, year);
    return week;
}

// Joins one piece per format, each with a space before it, so the label starts with a space: "%d"
// and "%mm" on 5 March give " 5 Mar". A format that is not recognised is put in as it stands.
QString TMainFormViews::HeaderLabel(double date, const QStringList& formats) const
{
    int year = 0, month = 0, day = 0;
    DecodeDateYMD(date, year, month, day);
    const int weekday = WeekdayIndex(date);
    QString label;
    for (const QString& format : formats) {
        QString piece;
        if (format == QLatin1String("%m"))
            piece = QString::number(month);
        else if (format == QLatin1String("%mm"))
            piece = TranslateText(QLatin1String(ShortMonths[month - 1]));
        else if (format == QLatin1String("%mmm"))
            piece = TranslateText(QLatin1String(LongMonthNames[size_t(month - 1)]));
        else if (format == QLatin1String("%d") || format == QLatin1String("%d+"))
            piece = QString::number(day);
        else if (format == QLatin1String("%dd"))
            piece = TranslateText(QLatin1String(ShortDays[weekday]));
        else if (format == QLatin1String("%ddd"))
            piece = TranslateText(QLatin1String(LongDayNames[size_t(weekday)]));
        else if (format == QLatin1String("%yy"))
            piece = QString::number(year).mid(2, 2);
        else if (format == QLatin1String("%yyyy"))
            piece = QString::number(year);
        else if (format == QLatin1String("%w"))
            piece = QString::number(CalendarWeekOfDate(date));
        else
            piece = format;
        label += QLatin1Char(' ') + piece;
    }
    return label;
}

void TMainFormViews::DrawCalendarHeader(TCanvas& canvas, int line, double firstDate, double lastDate, int width,
                                        const QStringList& formats, THeaderUnit unit, TColor bandColor,
                                        TColor textColor, TColor tickColor, int xOffset, int yOffset, int zoomOffset,
                                        int targetDPI)
{
    // A header of no width or no days has no labels: the label loop below
    // advances by pixels and would never end.
    const std::optional<double> perDay = PixelsPerDay(width, firstDate, lastDate);
    if (!perDay)
        return;
    const double p = *perDay;
    const bool overviewCaption = FSmallTimeChartCaption && FSmallTimeChartCaption->Canvas() == &canvas;
    int h = BaseRowHeight(zoomOffset) / 3;
    canvas.Font().SetName(ChartFontName());
    if (overviewCaption) {
        h = FSmallTimeChartCaption->height();
        canvas.Font().SetHeight(-std::max(h - 3, 1));
        canvas.Font().SetStyle(0);
    } else {
        canvas.Font().SetHeight(-ChartFontSize(zoomOffset, targetDPI));
        canvas.Font().SetStyle(fsBold);
    }
    // Taken from the pen as the caller left it.
    const int penWidth = std::max(canvas.Pen().Width, 1);
    const int bandTop = line * h + yOffset;
    canvas.Pen().Mode = pmCopy;
    canvas.Pen().Style = psSolid;
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = bandColor;
    canvas.Pen().Color = bandColor;
    canvas.Rectangle(QRect(xOffset, bandTop, width, h));
    canvas.Pen().Color = clWhite;
    canvas.MoveTo(xOffset, bandTop + h - penWidth);
    canvas.LineTo(xOffset + width, bandTop + h - penWidth);

    canvas.Pen().Color = tickColor;
    canvas.Font().Color = textColor;
    canvas.Brush().Style = bsClear;

    const double first = std::trunc(firstDate);
    // Starts at or before the first visible date, so that a label begun left of the edge can still
    // reach into view. For days, each firstDate within one week starts from the same Sunday.
    double d = first;
    switch (unit) {
    case THeaderUnit::Months:
        d = AddMonths(StartOfMonth(first), -1);
        break;
    case THeaderUnit::Weeks:
        d = AddWeeks(StartOfISOWeek(first), -1);
        break;
    case THeaderUnit::Days:
        d = StartOfWeekSunday(first);
        break;
    }
    const auto next = [unit](double date) {
        switch (unit) {
        case THeaderUnit::Months:
            return AddMonths(date, 1);
        case THeaderUnit::Weeks:
            return date + 7;
        case THeaderUnit::Days:
            break;
        }
        return date + 1;
    };
    const bool dayNames = formats.contains(QStringLiteral("%d+"));
    const QRect clip = canvas.ClipRect();
    while (d < lastDate) {
        const int x = Px((d - firstDate) * p);
        const QString label = HeaderLabel(d, formats);
        const int w = canvas.TextWidth(label) + 10;
        const double d0 = d;
        // Whole units on until the next label has room for this one.
        do {
            // With 8 pixels a day and w = 35, four days give 32 and are too few, so the next label
            // comes after five, at 40.
            d = next(d);
        } while (Px((d - d0) * p) <= w && d < lastDate);
        const int step = Px((d - d0) * p);
        if (xOffset + x > clip.right())
            break;
        // Skipping is possible here because d has already moved on. The label may be wider than
        // its step when lastDate ended the search for room.
        if (xOffset + x + std::max(step, w) < clip.left())
            continue;
        canvas.MoveTo(xOffset + x, bandTop + 2 * penWidth);
        canvas.LineTo(xOffset + x, bandTop + h - 3 * penWidth);
        QRect textRect(xOffset + x + penWidth, bandTop, width, h - penWidth);
        canvas.DrawText(label, textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // Only where each day has its own label; otherwise a name would stand for several days.
        if (dayNames && d - d0 <= 1) {
            const int height = canvas.Font().Height();
            // Halving a height of -1 gives 0, which is replaced by -1.
            canvas.Font().SetHeight(height / 2 == 0 ? -1 : height / 2);
            // Beside a day number the abbreviation stays untranslated.
            const QString name = QLatin1String(ShortDays[WeekdayIndex(d0)]);
            const int nameWidth = canvas.TextWidth(name);
            if (step > nameWidth + w) {
                // Centres the name in what the number leaves: a 60 pixel day with w = 25 leaves
                // 25, so a 15 pixel name starts 5 further on.
                const int left = x + penWidth + w + (Px((d - d0) * p - w - 10) - nameWidth) / 2;
                QRect nameRect(xOffset + left, bandTop, nameWidth + 2, h - penWidth);
                canvas.DrawText(name, nameRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            }
            // The next label is measured with this font, so its full height must be back.
            canvas.Font().SetHeight(height);
        }
    }
    canvas.Brush().Style = bsSolid;
}
