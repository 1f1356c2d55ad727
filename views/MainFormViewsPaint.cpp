// The whole time chart: the body with free days, row lines, both tables'
// bars, today, deadline arrows and row captions, painted onto the chart, the
// overview strip, or any other canvas with the calendar header above it.
#include "views/MainFormViews.h"

#include "components/GridTrees/GridTreeServices.h"
#include "document/DateRoutines.h"
#include "document/Helper.h"
#include "document/Language.h"
#include "platform/ScopeExit.h"
#include "views/CoveredDraws.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using timechart::TargetImage;

namespace {

constexpr TColor FreeDayColor = 0xF0E5CC;
constexpr TColor GridColor = 0xE0CA92;
constexpr TColor TodayColor = 0x7362D6;
constexpr TColor HeaderBandColor = 0x978762;
constexpr TColor HeaderDarkColor = 0x706449;
constexpr TColor OverviewTint = 0x978762;
constexpr int OverviewTintAlpha = 100;
// How much of a row caption's face covers the bars under it.
constexpr double CaptionFaceOpacity = 0.55;

} // namespace

QString TMainFormViews::ChartFontName() const
{
    return FFontName.isEmpty() ? QApplication::font().family() : FFontName;
}

void TMainFormViews::DrawTimeChart(TCanvas& canvas, bool isOverview, double firstDate, double lastDate, int yScroll,
                                   int width, int xOffset, int yOffset, bool showToday, int zoomOffset, int targetDPI)
{
    const QString fontName = ChartFontName();
    const int fontPixels = ChartFontSize(zoomOffset, targetDPI);
    canvas.Font().SetName(fontName);
    canvas.Font().SetHeight(-fontPixels);
    canvas.Font().SetStyle(0);
    const int rows = GetShownPositionCount();
    const int rowHeight =
        isOverview ? (FSmallTimeChart ? FSmallTimeChart->height() / rows : 0) : RowHeight(zoomOffset);
    if (rowHeight <= 0 || !timechart::PixelsPerDay(width, firstDate, lastDate))
        return;
    const int penWidth = std::max(canvas.Pen().Width, 1);
    // Ends that are still to be computed are computed with one calendar,
    // set up when the first of them is met: most paints meet none.
    std::optional<TCalendarBatch> batch;
    const TCanvas* savedClipCanvas = FClipCanvas;
    const QRect savedClip = FClipRect;
    std::vector<QRect> savedWholePaintRects = std::move(FWholePaintRects);
    FClipCanvas = &canvas;
    FClipRect = canvas.ClipRect();
    FWholePaintRects = WholePaintRects(canvas);
    const bool chart = IsChartCanvas(canvas);
    if (chart)
        canvas.SetTextShapes(&FBarTextShapes);
    const TScopeExit restoreClip([&] {
        FClipCanvas = savedClipCanvas;
        FClipRect = savedClip;
        FWholePaintRects = std::move(savedWholePaintRects);
        if (chart)
            canvas.SetTextShapes(nullptr);
    });
    const QRect clip = FClipRect;
    // Nothing of a row outside these can show: its free days and its bars
    // lie within its band.
    const timechart::TRowSpan shownRows =
        timechart::RowsMeeting(clip.top(), clip.bottom(), int64_t(yOffset) - yScroll, rowHeight, rows);

    DrawChartBackground(canvas, yScroll, firstDate, lastDate, rowHeight, width, xOffset, yOffset, zoomOffset,
                        targetDPI);

    if (!isOverview) {
        // Free days: those that start within the dates shown.
        struct TNamedDay
        {
            QRect Rect;
            QString Text;
        };
        std::vector<TNamedDay> named;
        // A free day in its colour between two grid lines.
        const auto drawFreeRect = [&](const QRect& r) {
            canvas.Pen().Mode = pmCopy;
            canvas.Pen().Color = FreeDayColor;
            canvas.Brush().Style = bsSolid;
            canvas.Brush().Color = FreeDayColor;
            canvas.Rectangle(r);
            canvas.Pen().Color = GridColor;
            canvas.MoveTo(r.left(), r.top());
            canvas.LineTo(r.left(), r.top() + r.height());
            canvas.MoveTo(r.left() + r.width(), r.top());
            canvas.LineTo(r.left() + r.width(), r.top() + r.height());
        };
        // The same day of rows one below the other is drawn as one band
        // (nothing else is drawn between them): a rectangle and two lines
        // per day, not per row and day.
        std::optional<QRect> band;
        const auto drawBand = [&] {
            if (band)
                drawFreeRect(*band);
            band.reset();
        };
        const auto drawFreeDay = [&](const TDateListItem& item) {
            QRect r = DateRangeRect(yScroll, rowHeight, item.Start, std::trunc(item.Start + 1), firstDate, lastDate,
                                    width, item.Row, true, false);
            r.translate(xOffset, yOffset);
            if (!IsVisibleOnCanvas(canvas, r))
                return;
            if (item.Text.isEmpty() && band && band->left() == r.left() && band->width() == r.width() &&
                band->top() + band->height() == r.top()) {
                band->setHeight(band->height() + r.height());
                return;
            }
            drawBand();
            if (item.Text.isEmpty()) {
                band = r;
                return;
            }
            drawFreeRect(r);
            named.push_back({r, item.Text});
        };
        WalkFreeDays(firstDate, lastDate, shownRows.First,
                     std::min(shownRows.Last + 1, int32_t(FFreeWeekdays.size())), drawFreeDay);
        drawBand();

        // Holiday names, written downward in their columns.
        if (!named.empty()) {
            const int dayWidth = GetDayWidthAtZoom(zoomOffset);
            QFont rotated = canvas.Font().Handle();
            rotated.setPixelSize(std::max(1, std::min(dayWidth, std::abs(canvas.Font().Height()))));
            QPainter& painter = *canvas.Handle();
            painter.save();
            painter.setFont(rotated);
            painter.setPen(ColorToQColor(ChangeColorBrightness(GridColor, -50)));
            const int textHeight = QFontMetrics(rotated, painter.device()).height();
            for (const TNamedDay& day : named) {
                const int x = day.Rect.left() + day.Rect.width() + (textHeight - dayWidth) / 2;
                const int y = day.Rect.top() + 2 * penWidth;
                painter.save();
                painter.translate(x, y);
                painter.rotate(90);
                painter.drawText(QRect(0, 0, std::max(day.Rect.height(), 1), textHeight),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, day.Text);
                painter.restore();
            }
            painter.restore();
            canvas.Refresh();
        }
    }

    if (!isOverview && FLinesBetweenResources) {
        canvas.Pen().Mode = pmCopy;
        canvas.Pen().Color = GridColor;
        // A row's line is its top edge: only rows meeting the clip, and the
        // one below them, can have theirs in it.
        for (int i = std::max(1, shownRows.First); i < rows && i <= shownRows.Last + 1; ++i) {
            const int64_t y = int64_t(yOffset) - yScroll + int64_t(i) * rowHeight;
            if (y < clip.top() || y > clip.bottom())
                continue;
            // An extra row of a resource: the row map knows it, also when its
            // caption happens to be another resource's name.
            if (IsContinuationRow(i) && !FLinesBetweenMultiRowResources)
                continue;
            canvas.MoveTo(xOffset, int(y));
            canvas.LineTo(xOffset + width, int(y));
        }
    }

    // Bars: the other table first, so that the active table's lie on top.
    const TWhichTable active = GetActiveTable();
    const TWhichTable order[2] = {active == tbTable ? tbExclude : tbTable, active};
    const TRowSet rowSet = GetRowSet();
    // The overview is repainted in part as the chart scrolls (the old and
    // the new frame of the shown days): only the days under the clip are
    // looked for there, with a margin for bars widened to be seen. The
    // chart itself looks for all its days, since a deadline's arrow reaches
    // in from bars beyond them.
    double queryFirst = firstDate;
    double queryLast = lastDate;
    if (isOverview && width > 0) {
        constexpr int MarginPixels = 8;
        const double perPixel = (lastDate - firstDate) / width;
        queryFirst = std::max(firstDate, firstDate + double(clip.left() - xOffset - MarginPixels) * perPixel - 1);
        queryLast = std::min(lastDate, firstDate + double(clip.right() + 1 - xOffset + MarginPixels) * perPixel + 1);
    }
    std::vector<TEntryData*> entries;
    // Tasks with a deadline, met on the way: their arrows are drawn last.
    std::vector<TEntryData*> withDeadlines;
    // Per table: the bars not hidden by a filter (and the selected ones),
    // then the hidden ones blended over them, then the selected ones again
    // on top of all.
    std::vector<TChartBar> bars;
    // Each entry's look, read once: hidden by a filter (1), selected (2).
    std::vector<uint8_t> looks;
    FEntriesLookedAt = 0;
    FBarsDrawn = 0;
    FBarsKept = 0;
    FBarsCovered = 0;
    // A deadline's arrow reaches a little beyond its row.
    const timechart::TRowSpan arrowRows =
        isOverview ? timechart::TRowSpan()
                   : timechart::RowsMeeting(clip.top() - timechart::ArrowClipMargin, clip.bottom() + timechart::ArrowClipMargin,
                                            int64_t(yOffset) - yScroll, rowHeight, rows);
    for (const TWhichTable table : order) {
        if (!TreeOfTable(table))
            continue;
        // A task lies in its row (or, without a position, in all); an
        // absence covers all rows of its resource.
        entries.clear();
        const bool deadlines = table == tbTable && !isOverview;
        const timechart::TRowSpan askedRows = deadlines ? timechart::Union(shownRows, arrowRows) : shownRows;
        FRowIndex.ForEachEntryOfRows(
            table, askedRows.First, askedRows.Last,
            [&](int32_t row) { return shownRows.Contains(row) || (deadlines && arrowRows.Contains(row)); },
            [&](TEntryData* entry) {
                if (deadlines && entry->Termin() != 0)
                    withDeadlines.push_back(entry);
                const int32_t row = table == tbTable ? EntryRow(entry) : UnassignedPosition;
                if (row < 0 || shownRows.Contains(row))
                    entries.push_back(entry);
            },
            queryFirst, queryLast);
        FEntriesLookedAt += int(entries.size());
        constexpr uint8_t Hidden = 1;
        constexpr uint8_t Selected = 2;
        looks.clear();
        looks.reserve(entries.size());
        const bool plainBars = !(isOverview && table == tbExclude);
        // The overview holds a bar for every entry of the plan: the list
        // takes its size at once rather than doubling its way up to it.
        size_t barsOfTable = 0;
        for (TEntryData* entry : entries) {
            const uint8_t look = uint8_t((IsEntryHidden(entry) ? Hidden : 0) | (IsEntrySelected(entry) ? Selected : 0));
            looks.push_back(look);
            barsOfTable += size_t(plainBars && (!(look & Hidden) || (look & Selected))) + size_t((look & Hidden) != 0) +
                           size_t((look & Selected) != 0);
            if (entry->EndDateDirty() && !batch)
                batch.emplace(*this);
        }
        bars.reserve(bars.size() + barsOfTable);
        const auto add = [&](size_t i) {
            bars.push_back({entries[i], table, (looks[i] & Hidden) != 0, (looks[i] & Selected) != 0});
        };
        if (plainBars) {
            for (size_t i = 0; i < entries.size(); ++i) {
                if (!(looks[i] & Hidden) || (looks[i] & Selected))
                    add(i);
            }
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (looks[i] & Hidden)
                add(i);
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (looks[i] & Selected)
                add(i);
        }
    }
    FBarsCovered = MarkCoveredChartBars(canvas, isOverview, bars, firstDate, lastDate, yScroll, rowHeight, width,
                                        xOffset, yOffset);
    for (const TChartBar& bar : bars) {
        if (bar.Shows)
            DrawEntry(canvas, isOverview, bar.Table, bar.Entry, firstDate, lastDate, yScroll, rowHeight, width, rowSet,
                      xOffset, yOffset, fontName, fontPixels);
    }

    if (showToday && GetChartEndDate() != FChartOrigin) {
        const double today = DateClockNow();
        const QRect r = DateRangeRect(yScroll, rowHeight, std::trunc(today), std::trunc(today + 1), firstDate,
                                      lastDate, width, UnassignedPosition, true, false)
                            .translated(xOffset, yOffset);
        if (IsVisibleOnCanvas(canvas, r))
            MaskRect(canvas, r, TodayColor);
    }

    if (isOverview)
        return;
    DrawDeadlineArrows(canvas, firstDate, lastDate, yScroll, rowHeight, width, xOffset, yOffset, &withDeadlines);
    for (const TWhichTable table : order) {
        TDocumentGridTree* tree = TreeOfTable(table);
        if (!tree || FDragMode != 3)
            continue;
        for (PGridNode node = tree->GetFirstSelected(); node; node = tree->GetNextSelected(node))
            DrawDragFeedback(canvas, table, EntryOfNode(tree, node), firstDate, lastDate, yScroll, rowHeight, width,
                             rowSet, xOffset, yOffset);
    }

    // Row captions at the left edge.
    canvas.Font().SetName(fontName);
    canvas.Font().SetHeight(-fontPixels);
    canvas.Font().SetStyle(0);
    canvas.Font().Color = clBlack;
    const int textWidth = LongestCaptionWidth(canvas);
    const int textHeight = std::abs(canvas.Font().Height());
    QStyle* style = QApplication::style();
    for (int i = 0; i < rows; ++i) {
        const QRect r = CaptionRect(textWidth, penWidth, textHeight, yScroll, rowHeight, width, i)
                            .translated(xOffset, yOffset);
        if (!IsVisibleOnCanvas(canvas, r) || IsContinuationRow(i))
            continue;
        QStyleOptionButton option;
        option.rect = r;
        option.state = QStyle::State_Enabled | QStyle::State_Raised;
        option.palette = QApplication::palette();
        // The caption lies over the first days of its row: its face lets
        // the bars there show through, and the caption reads over them.
        canvas.Handle()->save();
        canvas.Handle()->setOpacity(CaptionFaceOpacity);
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, canvas.Handle());
        canvas.Handle()->restore();
        canvas.Refresh();
        canvas.Brush().Style = bsClear;
        QRect textRect = r;
        canvas.DrawText(i < FGroupPositions.Count() ? FGroupPositions.GetSubSubItem(i, 0, 0) : QString(), textRect,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        canvas.Brush().Style = bsSolid;
    }
}

void TMainFormViews::PaintTimeChartTo(TCanvas& canvas, int width, double firstDate, double lastDate, int height,
                                      int x, int y, bool showToday, int zoomOffset, int targetDPI)
{
    // The day band's unit follows the screen's day width, not the target's.
    const THeaderUnit dayUnit = GetDayWidth() > 24 ? THeaderUnit::Days : THeaderUnit::Weeks;
    canvas.SetClipRect(QRect(x, y, width, height));
    DrawCalendarHeader(canvas, 0, firstDate, lastDate, width, {QStringLiteral("%mmm"), QStringLiteral("%yy")},
                       THeaderUnit::Months, HeaderBandColor, clWhite, HeaderDarkColor, x, y, zoomOffset, targetDPI);
    DrawCalendarHeader(canvas, 1, firstDate, lastDate, width, {TranslateText(QStringLiteral("cw")), QStringLiteral("%w")},
                       THeaderUnit::Weeks, HeaderDarkColor, clWhite, HeaderDarkColor, x, y, zoomOffset, targetDPI);
    DrawCalendarHeader(canvas, 2, firstDate, lastDate, width, {QStringLiteral("%d+")}, dayUnit, HeaderBandColor,
                       clWhite, HeaderDarkColor, x, y, zoomOffset, targetDPI);
    DrawTimeChart(canvas, false, firstDate, lastDate, 0, width, x, y + BaseRowHeight(zoomOffset), showToday,
                  zoomOffset, targetDPI);
    canvas.ResetClip();
}

int TMainFormViews::MarkCoveredChartBars(TCanvas& canvas, bool isOverview, std::vector<TChartBar>& bars,
                                         double firstDate, double lastDate, int yScroll, int rowHeight, int width,
                                         int xOffset, int yOffset)
{
    // Each bar's pixels are known where DrawEntry draws it from its picture
    // or with whole-pixel rectangles: on the chart's or the strip's own
    // canvas, in the raster engine, moved by whole pixels at most (a scaled
    // or printed chart may reach a pixel beyond a bar).
    const QPainter* painter = canvas.Handle();
    const bool own = isOverview ? FSmallTimeChart && FSmallTimeChart->Canvas() == &canvas : IsChartCanvas(canvas);
    if (!FLeaveOutCoveredBars || bars.empty() || !FTimeChart || !own || !painter || !painter->paintEngine() ||
        painter->paintEngine()->type() != QPaintEngine::Raster)
        return 0;
    const QTransform device = painter->deviceTransform();
    if (device.type() > QTransform::TxTranslate || device.dx() != std::trunc(device.dx()) ||
        device.dy() != std::trunc(device.dy()))
        return 0;
    const QRect chart(0, 0, FTimeChart->width(), FTimeChart->height());
    const TWhichTable active = GetActiveTable();
    std::vector<TLayeredDraw> draws(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        const TChartBar& bar = bars[i];
        // As DrawEntry finds it: what it draws lies in the bar (on the chart
        // the part of it inside the chart), its texts clipped to the bar.
        if (!IsEntryValid(bar.Entry))
            continue;
        const QRect r = EntryRect(bar.Entry, yScroll, firstDate, lastDate, rowHeight, width, isOverview)
                            .translated(xOffset, yOffset);
        if (!IsVisibleOnCanvas(canvas, r))
            continue;
        const QRect visible = isOverview ? r : r & chart;
        if (visible.isEmpty())
            continue;
        TLayeredDraw& draw = draws[i];
        draw.Touched = visible;
        // A selected bar of the active table shades the pixels beside and below it.
        if (!isOverview && bar.Selected && bar.Entry->Table() == active)
            draw.Touched.adjust(0, 0, SelectionShadowWidth, SelectionShadowWidth);
        // A bar hidden by a filter is blended over what lies below it on the
        // chart; a rectangle narrower than two pixels is drawn as an outline.
        if ((isOverview || !bar.Hidden) && r.width() >= 2 && r.height() >= 2)
            draw.Opaque = visible;
    }
    const int covered =
        MarkCoveredDraws(draws, [&](size_t i) { return IsBarOpaque(bars[i].Entry, !isOverview); });
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].Shows = draws[i].Shows;
    return covered;
}

QString TMainFormViews::FadeOutStatusText() const
{
    if (!FHideEmptyResources && !FHideEmptyMultiRowResources)
        return QString();
    if (FGroupPositionsUnfiltered.GetCommaText() == FGroupPositions.GetCommaText())
        return TranslateText(QStringLiteral("automatically fade-out suppressed"));
    QSet<QString> shown;
    for (int i = 0; i < FGroupPositions.Count(); ++i)
        shown.insert(FGroupPositions.GetSubSubItem(i, 0, 0));
    QStringList hidden;
    for (int i = 0; i < FGroupPositionsUnfiltered.Count(); ++i) {
        const QString caption = FGroupPositionsUnfiltered.GetSubSubItem(i, 0, 0);
        if (!shown.contains(caption))
            hidden.append(caption);
    }
    return TranslateFormat(QStringLiteral("automatically fade-out: %s"), {hidden.join(QLatin1Char(','))});
}

void TMainFormViews::TimeChartPaint(QWidget* /*sender*/)
{
    ++FChartChanges;
    ++FPaintingCharts;
    const auto painted = ScopeExit([this] { --FPaintingCharts; });
    TCanvas* canvas = FTimeChart ? FTimeChart->Canvas() : nullptr;
    if (!canvas)
        return;
    // The panel's own colour shows wherever the body paints nothing; the
    // body (see DrawChartBackground) covers the rows in white.
    canvas->Brush().Style = bsSolid;
    canvas->Brush().Color = clBtnShadow;
    const QRect whole(0, 0, FTimeChart->width(), FTimeChart->height());
    QRect body;
    if (RowHeight(0) > 0 && timechart::PixelsPerDay(whole.width(), FChartOrigin, GetChartEndDate()))
        body = QRect(0, 0, whole.width(),
                     int(std::min<int64_t>(int64_t(RowHeight(0)) * GetShownPositionCount(), 1 << 29)));
    for (const QRect& r : QRegion(whole).subtracted(body))
        canvas->FillRect(r);
    // The bars' pictures kept are those of the bars that show.
    const bool wholeChart = canvas->ClipRect().contains(whole);
    FBarCache.BeginPaint();
    const auto swept = ScopeExit([&] { FBarCache.EndPaint(wholeChart); });
    DrawTimeChart(*canvas, false, FChartOrigin, GetChartEndDate(), FFirstRow, FTimeChart->width(), 0, 0, true, 0, 0);
    if (FDragMode == 2 || FDragMode == 4 || FDragMode == 7)
        DrawFocusRectNormalized(*canvas, QRect(FDragAnchor, QSize(FDragPos.x() - FDragAnchor.x(),
                                                                  FDragPos.y() - FDragAnchor.y())));
    const QString status = FadeOutStatusText();
    if (!status.isEmpty()) {
        canvas->Font().Color = clBlack;
        canvas->Brush().Style = bsClear;
        const int64_t y = int64_t(RowHeight(0)) * GetShownPositionCount() + 5;
        if (y < INT32_MAX / 2)
            canvas->TextOut(3, int(y), status);
        canvas->Brush().Style = bsSolid;
    }
    if (FTimeChart->hasFocus())
        DrawChartFocusMark(*canvas, whole);
}

void TMainFormViews::DrawChartFocusMark(TCanvas& canvas, const QRect& whole)
{
    // A frame in the desktop's selection colour along the chart's edges:
    // seen over bars and empty rows alike, and under any colour scheme.
    QPainter* painter = canvas.Handle();
    if (!painter || whole.width() < 4 || whole.height() < 4)
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor mark = FTimeChart->palette().color(QPalette::Active, QPalette::Highlight);
    const int w = FocusMarkWidth;
    for (const QRect& strip : {QRect(whole.left(), whole.top(), whole.width(), w),
                               QRect(whole.left(), whole.bottom() + 1 - w, whole.width(), w),
                               QRect(whole.left(), whole.top(), w, whole.height()),
                               QRect(whole.right() + 1 - w, whole.top(), w, whole.height())})
        painter->fillRect(strip, mark);
    painter->restore();
    canvas.Refresh();
}

void TMainFormViews::SmallTimeChartPaint(QWidget* /*sender*/)
{
    ++FPaintingCharts;
    const auto painted = ScopeExit([this] { --FPaintingCharts; });
    TCanvas* canvas = FSmallTimeChart ? FSmallTimeChart->Canvas() : nullptr;
    if (!canvas)
        return;
    const QRect whole(0, 0, FSmallTimeChart->width(), FSmallTimeChart->height());
    QPainter& painter = *canvas->Handle();
    const bool clipped = painter.hasClipping();
    const QRegion region = clipped ? painter.clipRegion() : QRegion(whole);
    const std::vector<QRect> pieces = timechart::PaintPieces(region);
    int lookedAt = 0;
    int covered = 0;
    for (const QRect& piece : pieces) {
        // A strip row is a pixel or two high: the bars of a piece's rows
        // and days are few, those between two pieces many.
        if (pieces.size() > 1)
            canvas->SetClipRect(piece);
        canvas->Brush().Style = bsSolid;
        canvas->Brush().Color = clBtnShadow;
        canvas->FillRect(whole);
        DrawTimeChart(*canvas, true, FFirstDate, FLastDate, 0, FSmallTimeChart->width(), 0, 0, true, 0, 0);
        lookedAt += FEntriesLookedAt;
        covered += FBarsCovered;
    }
    FEntriesLookedAt = lookedAt;
    FBarsCovered = covered;
    if (pieces.size() > 1) {
        if (clipped)
            painter.setClipRegion(region);
        else
            painter.setClipping(false);
    }
    const QRect view = GetOverviewViewRect();
    if (QImage* target = TargetImage(*canvas); target && !view.isEmpty()) {
        QImage part = timechart::PixelsUnder(*target, view);
        AlphaBlend(nullptr, part, part.rect(), QPoint(), abConstantWithColor, OverviewTintAlpha, OverviewTint);
        canvas->Handle()->drawImage(view.topLeft(), part);
        canvas->Refresh();
    }
    canvas->Pen().Mode = pmCopy;
    canvas->Pen().Color = HeaderDarkColor;
    canvas->Brush().Style = bsClear;
    canvas->Rectangle(view);
    canvas->Brush().Style = bsSolid;
}

void TMainFormViews::TimeChartCaptionPaint(QWidget* /*sender*/)
{
    TCanvas* canvas = FTimeChartCaption ? FTimeChartCaption->Canvas() : nullptr;
    if (!canvas)
        return;
    canvas->Brush().Style = bsSolid;
    canvas->Brush().Color = clBtnFace;
    canvas->FillRect(QRect(0, 0, FTimeChartCaption->width(), FTimeChartCaption->height()));
    const int width = TimeChartWidth();
    const double last = GetChartEndDate();
    const THeaderUnit dayUnit = GetDayWidth() > 24 ? THeaderUnit::Days : THeaderUnit::Weeks;
    DrawCalendarHeader(*canvas, 0, FChartOrigin, last, width, {QStringLiteral("%mmm"), QStringLiteral("%yy")},
                       THeaderUnit::Months, HeaderBandColor, clWhite, HeaderDarkColor, 0, 0, 0, 0);
    DrawCalendarHeader(*canvas, 1, FChartOrigin, last, width, {TranslateText(QStringLiteral("cw")), QStringLiteral("%w")},
                       THeaderUnit::Weeks, HeaderDarkColor, clWhite, HeaderDarkColor, 0, 0, 0, 0);
    DrawCalendarHeader(*canvas, 2, FChartOrigin, last, width, {QStringLiteral("%d+")}, dayUnit, HeaderBandColor,
                       clWhite, HeaderDarkColor, 0, 0, 0, 0);
}

void TMainFormViews::SmallTimeChartCaptionPaint(QWidget* /*sender*/)
{
    TCanvas* canvas = FSmallTimeChartCaption ? FSmallTimeChartCaption->Canvas() : nullptr;
    if (!canvas)
        return;
    canvas->Brush().Style = bsSolid;
    canvas->Brush().Color = clWhite;
    canvas->FillRect(QRect(0, 0, FSmallTimeChartCaption->width(), FSmallTimeChartCaption->height()));
    DrawCalendarHeader(*canvas, 0, FFirstDate, FLastDate, FSmallTimeChartCaption->width(),
                       {QStringLiteral("%mmm"), QStringLiteral("%yy")}, THeaderUnit::Months, clWhite, HeaderDarkColor,
                       FreeDayColor, 0, 0, 0, 0);
}

void TMainFormViews::TimeChartPanelResize(QWidget* /*sender*/)
{
    // The visible days change with the width as the rows do with the height.
    UpdateScrollBars(3);
    InvalidateTimeCharts(true);
}
