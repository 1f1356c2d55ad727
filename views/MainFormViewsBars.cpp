// One entry's bar: its colours and texts, the cached picture that makes
// repainting cheap, the blending of bars hidden by a filter, the shadow of
// selected bars, the drag feedback, the deadline arrows, and what is
// repainted when an entry changes.
#include "views/MainFormViews.h"

#include "components/Clock.h"
#include "components/GridTrees/GridTreeServices.h"
#include "document/DateRoutines.h"
#include "document/Helper.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

using timechart::TargetImage;

namespace {

constexpr TColor OverviewBarColor = 0xF0E5CC;
constexpr TColor UnknownColor = 0x808080;
constexpr TColor OverlapColor = 0x0000FF;
constexpr TColor NotOverlappingColor = 0xC0C0C0;
constexpr TColor SampleBackground = 0x008000;
constexpr TColor DeadlineLaterColor = 0xC0C0C0;
constexpr TColor DeadlineOverdueColor = 0x11CCFF;
// How far a selected bar's fill moves toward its text colour, by flash step.
constexpr int FlashPercents[] = {0, 50, 55, 77, 100, 77, 50, 23};

void DarkenRect(QImage& image, const QRect& r, int amount)
{
    AlphaBlend(nullptr, image, r, QPoint(), abConstantWithColor, amount, 0);
}

} // namespace

TColor TMainFormViews::EntryFillColor(const TEntryData* entry, bool coloured) const
{
    if (!entry)
        return clWhite;
    const std::vector<TColor>& colors = entry->Table() == tbExclude ? FColorsAbsent : FColorsTasks;
    // An item that matches no colour, or no item, is grey for both tables.
    TColor fill = UnknownColor;
    const int32_t index = entry->ColorIndex();
    if (!coloured)
        fill = OverviewBarColor;
    else if (index >= 0 && size_t(index) < colors.size())
        fill = colors[size_t(index)];
    if (entry->Table() == tbTable && HasOverlapList())
        fill = IsOverlapping(entry) ? OverlapColor : NotOverlappingColor;
    return fill;
}

QString TMainFormViews::BarSlotText(const TEntryData* entry, TWhichTable table, TColumnRole role) const
{
    if (entry)
        return GetRoleCellText(entry, role);
    const int column = ColumnOfRole(table, role);
    return column >= 0 ? GetColumnCaption(table, column) : QString();
}

void TMainFormViews::DrawBarTexts(TCanvas& canvas, QRect r, unsigned verticalFlags, const QString& leftText,
                                  const QString& centreText, const QString& rightText)
{
    const unsigned common = DT_SINGLELINE | DT_NOPREFIX | verticalFlags;
    const auto draw = [&](const QString& text, QRect rect, unsigned align) {
        if (!text.isEmpty() && rect.width() > 0)
            canvas.DrawText(text, rect, common | align);
    };
    const int w = r.width();
    const int leftWidth = leftText.isEmpty() ? 0 : canvas.TextWidth(leftText);
    const int rightWidth = rightText.isEmpty() ? 0 : canvas.TextWidth(rightText);
    const int centreWidth = centreText.isEmpty() ? 0 : canvas.TextWidth(centreText);
    // Measuring text shapes it, which costs about as much as drawing it: a
    // single text is its own whole line.
    const int filled = int(!leftText.isEmpty()) + int(!centreText.isEmpty()) + int(!rightText.isEmpty());
    const int lineWidth =
        filled > 1 ? canvas.TextWidth(leftText + centreText + rightText) : leftWidth + centreWidth + rightWidth;
    if (lineWidth < w - 8) {
        if (!leftText.isEmpty()) {
            draw(leftText, r, DT_LEFT);
            r.setLeft(r.left() + leftWidth + 4);
        }
        if (!rightText.isEmpty()) {
            draw(rightText, r, DT_RIGHT);
            r.setRight(r.right() - rightWidth - 4);
        }
        draw(centreText, r, DT_CENTER);
        return;
    }
    if (centreText.isEmpty()) {
        const int half = w / 2;
        if (leftText.size() < rightText.size()) {
            if (leftWidth < half - 2) {
                draw(leftText, r, DT_LEFT);
                r.setLeft(r.left() + leftWidth + 4);
                draw(rightText, r, DT_LEFT);
                return;
            }
        } else if (rightWidth < half - 2) {
            draw(rightText, r, DT_RIGHT);
            r.setRight(r.right() - rightWidth - 4);
            draw(leftText, r, DT_LEFT);
            return;
        }
        QRect rightPart = r;
        rightPart.setLeft(r.left() + half + 2);
        draw(rightText, rightPart, DT_LEFT);
        QRect leftPart = r;
        leftPart.setWidth(half - 2);
        draw(leftText, leftPart, DT_LEFT);
        return;
    }
    if (centreWidth > w) {
        draw(centreText, r, DT_LEFT);
        return;
    }
    draw(centreText, r, DT_CENTER);
    QRect leftPart = r;
    leftPart.setWidth((w - centreWidth) / 2 - 4);
    draw(leftText, leftPart, DT_LEFT);
    QRect rightPart = r;
    rightPart.setLeft(r.left() + (centreWidth + w) / 2 + 4);
    draw(rightText, rightPart, DT_LEFT);
}

TColor TMainFormViews::FlashedColor(TColor color) const
{
    const int step = std::clamp(FFlashIndex, 0, int(std::size(FlashPercents)) - 1);
    return BlendColors(color, ContrastTextColor(color), FlashPercents[step]);
}

TMainFormViews::TBarColors TMainFormViews::BarColors(const TEntryData* entry, bool coloured) const
{
    TBarColors colors;
    if (entry) {
        colors.Fill = EntryFillColor(entry, coloured);
        // An absence is outlined in its own colour, darker.
        colors.Outline = entry->Table() == tbExclude ? ChangeColorBrightness(colors.Fill, -25) : clBlack;
        if (entry->Table() == GetActiveTable() && IsEntrySelected(entry))
            colors.Fill = FlashedColor(colors.Fill);
    }
    return colors;
}

bool TMainFormViews::IsBarOpaque(const TEntryData* entry, bool coloured) const
{
    // A colour read from a document may be "none": such a bar lets through
    // what lies below it. The strip's outline is a blend of two colours,
    // opaque when both are.
    const TBarColors colors = BarColors(entry, coloured);
    const auto opaque = [](TColor color) {
        const QColor c = ColorToQColor(color);
        return c.isValid() && c.alpha() == 255;
    };
    return opaque(colors.Fill) && opaque(colors.Outline);
}

void TMainFormViews::DrawEntryBar(TCanvas& canvas, const TEntryData* entry, TWhichTable table, const QRect& r,
                                  bool coloured, int rowHeight, const QString& fontName, int fontPixelSize,
                                  TRowSet rowSet)
{
    const TBarColors colors = BarColors(entry, coloured);
    const TColor fill = colors.Fill;
    TColor outline = colors.Outline;
    if (!coloured) {
        const int reference = std::max(RowHeight(0), 1);
        const int t = std::min(100, int(std::nearbyint(std::max(rowHeight - 2, 0) * 100.0 / reference)));
        outline = BlendColors(fill, outline, t);
    }
    canvas.Pen().Mode = pmCopy;
    canvas.Pen().Style = psSolid;
    canvas.Pen().Width = 1;
    canvas.Pen().Color = outline;
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = fill;
    canvas.Rectangle(r);
    if (!coloured)
        return;

    // Only coloured bars carry text.
    canvas.Font().SetName(fontName);
    canvas.Font().SetHeight(-std::max(fontPixelSize, 1));
    canvas.Font().SetStyle(0);
    canvas.Font().Color = ContrastTextColor(fill);
    canvas.Brush().Style = bsClear;
    const int inset = 2 * std::max(canvas.Pen().Width, 1);
    const QRect text = r.adjusted(inset, 0, -inset, 0);
    if (table == tbExclude) {
        DrawBarTexts(canvas, text, DT_VCENTER, QString(), BarSlotText(entry, table, TColumnRole::TextCenterMiddle),
                     QString());
    } else {
        unsigned flags[3] = {DT_TOP, DT_VCENTER, DT_BOTTOM};
        bool shown[3] = {true, true, true};
        if (rowSet == rsTopMiddle) {
            flags[1] = DT_BOTTOM;
            shown[2] = false;
        } else if (rowSet == rsTop) {
            flags[0] = DT_VCENTER;
            shown[1] = shown[2] = false;
        }
        const TColumnRole slotRoles[3][3] = {
            {TColumnRole::TextLeftTop, TColumnRole::TextCenterTop, TColumnRole::TextRightTop},
            {TColumnRole::TextLeftMiddle, TColumnRole::TextCenterMiddle, TColumnRole::TextRightMiddle},
            {TColumnRole::TextLeftBottom, TColumnRole::TextCenterBottom, TColumnRole::TextRightBottom},
        };
        for (int line = 0; line < 3; ++line) {
            if (!shown[line])
                continue;
            DrawBarTexts(canvas, text, flags[line], BarSlotText(entry, table, slotRoles[line][0]),
                         BarSlotText(entry, table, slotRoles[line][1]), BarSlotText(entry, table, slotRoles[line][2]));
        }
    }
    canvas.Brush().Style = bsSolid;
}

bool TMainFormViews::IsChartCanvas(const TCanvas& canvas) const
{
    return FTimeChart && FTimeChart->Canvas() == &canvas;
}

bool TMainFormViews::IsVisibleOnCanvas(const TCanvas& canvas, const QRect& r) const
{
    if (&canvas == FClipCanvas)
        return !r.isEmpty() && FClipRect.intersects(r);
    return timechart::IsVisibleOn(canvas, r);
}

bool TMainFormViews::IsWhollyPaintable(const TCanvas& canvas, const QRect& r) const
{
    if (&canvas != FClipCanvas)
        return false;
    return std::any_of(FWholePaintRects.begin(), FWholePaintRects.end(),
                       [&](const QRect& area) { return area.contains(r); });
}

std::vector<QRect> TMainFormViews::WholePaintRects(TCanvas& canvas)
{
    // Only an opaque image drawn on without a transform (but a whole pixel
    // ratio) holds each pixel as drawn, at a place known here.
    const QImage* target = TargetImage(canvas);
    const QPainter* painter = canvas.Handle();
    if (!target || target->format() != QImage::Format_RGB32 || !painter->combinedTransform().isIdentity() ||
        target->devicePixelRatio() != std::trunc(target->devicePixelRatio()))
        return {};
    const QRect image(QPoint(0, 0), target->deviceIndependentSize().toSize());
    if (!painter->hasClipping())
        return {image};
    std::vector<QRect> rects;
    for (const QRect& r : painter->clipRegion())
        rects.push_back(r & image);
    return rects;
}

QRect TMainFormViews::CachedBarPart(const TEntryData* entry) const
{
    const TBarPictureCache::TBar* bar = FBarCache.Find(entry);
    return bar ? bar->Part : QRect();
}

QImage TMainFormViews::CachedBarPicture(const TEntryData* entry) const
{
    const TBarPictureCache::TBar* bar = FBarCache.Find(entry);
    return bar ? bar->Picture : QImage();
}

void TMainFormViews::DrawEntry(TCanvas& canvas, bool isOverview, TWhichTable table, TEntryData* entry,
                               double originDate, double lastDate, int yScroll, int rowHeight, int width,
                               TRowSet rowSet, int xOffset, int yOffset, const QString& fontName, int fontPixelSize)
{
    if (!entry) {
        // The property editor's sample: a white bar naming the slots' columns.
        const QRect clip = canvas.ClipRect();
        canvas.Brush().Style = bsSolid;
        canvas.Brush().Color = SampleBackground;
        canvas.FillRect(clip);
        QRect bar = clip;
        bar.setTop(clip.top() + (clip.height() - rowHeight) / 2);
        bar.setHeight(rowHeight);
        DrawEntryBar(canvas, nullptr, table, bar, true, rowHeight, fontName, fontPixelSize, rowSet);
        return;
    }
    if (!IsEntryValid(entry))
        return;
    const QRect r =
        EntryRect(entry, yScroll, originDate, lastDate, rowHeight, width, isOverview).translated(xOffset, yOffset);
    if (!IsVisibleOnCanvas(canvas, r))
        return;
    if (isOverview || !IsChartCanvas(canvas)) {
        DrawEntryBar(canvas, entry, table, r, !isOverview, rowHeight, fontName, fontPixelSize, rowSet);
        return;
    }

    // Only the part of the bar inside the chart is cached.
    QRect visible = r.intersected(QRect(0, 0, FTimeChart->width(), FTimeChart->height()));
    if (visible.isEmpty())
        return;
    const QSize full = r.size();
    const QRect part = visible.translated(-r.topLeft());
    // A bar whose look changed has no picture kept: it is drawn anew.
    TBarPictureCache::TBar& cached = FBarCache.Use(entry);
    QImage* target = TargetImage(canvas);
    const qreal ratio = target ? target->devicePixelRatio() : 1.0;
    QPainter& painter = *canvas.Handle();
    const bool hidden = IsEntryHidden(entry);
    const bool changed = cached.Full != full || cached.Part != part;
    const bool kept = cached.Kept && cached.Picture.deviceIndependentSize() == QSizeF(visible.size()) &&
                      cached.Picture.devicePixelRatio() == ratio;
    if (changed || !kept) {
        cached.Full = full;
        cached.Part = part;
        cached.Kept = false;
        ++FBarsDrawn;
        if (!hidden && IsWhollyPaintable(canvas, visible)) {
            // Drawn where it shows, its pixels kept from there: a painter of
            // its own for each bar's picture costs more than the bar. A bar
            // wholly inside the chart needs no clip of its own either.
            if (visible == r) {
                DrawEntryBar(canvas, entry, table, r, true, rowHeight, fontName, fontPixelSize, rowSet);
            } else {
                TCanvas barCanvas(&painter);
                barCanvas.SetTextShapes(&FBarTextShapes);
                barCanvas.IntersectClipRect(visible);
                DrawEntryBar(barCanvas, entry, table, r, true, rowHeight, fontName, fontPixelSize, rowSet);
                canvas.Refresh();
            }
            // Kept when it is drawn a second time as it is: while every bar
            // changes paint after paint (zooming, resizing, a font chosen),
            // copying each one's pixels would be spent on pictures never used.
            if (!changed) {
                timechart::KeepPixelsUnder(*target, visible, cached.Picture);
                cached.Kept = true;
                ++FBarsKept;
            }
            DrawSelectionShadow(canvas, entry, visible);
            return;
        }
        // At the target's pixel ratio, so that the bar's text stays sharp.
        cached.Picture = QImage(visible.size() * ratio, QImage::Format_RGB32);
        cached.Picture.setDevicePixelRatio(ratio);
        QPainter barPainter(&cached.Picture);
        barPainter.translate(-part.topLeft());
        TCanvas barCanvas(&barPainter);
        barCanvas.SetTextShapes(&FBarTextShapes);
        DrawEntryBar(barCanvas, entry, table, QRect(QPoint(0, 0), r.size()), true, rowHeight, fontName, fontPixelSize,
                     rowSet);
        cached.Kept = true;
        ++FBarsKept;
    }

    if (target && hidden) {
        // Blended over what lies below, with the transparency of filtered bars.
        QImage under = timechart::PixelsUnder(*target, visible);
        QImage bar = cached.Picture.convertToFormat(QImage::Format_ARGB32);
        if (bar.size() != under.size())
            bar = bar.scaled(under.size());
        AlphaBlend(&bar, under, under.rect(), QPoint(0, 0), abConstant, FilteredBarAlpha(), 0);
        painter.drawImage(visible.topLeft(), under);
    } else {
        painter.drawImage(visible.topLeft(), cached.Picture);
    }
    canvas.Refresh();
    DrawSelectionShadow(canvas, entry, visible);
}

void TMainFormViews::DrawSelectionShadow(TCanvas& canvas, const TEntryData* entry, const QRect& visible)
{
    QImage* target = TargetImage(canvas);
    if (target && entry->Table() == GetActiveTable() && IsEntrySelected(entry)) {
        const qreal ratio = target->devicePixelRatio();
        // A shadow along the bottom and the right, darkest next to the bar.
        const QRect area(visible.topLeft(), visible.size() + QSize(SelectionShadowWidth, SelectionShadowWidth));
        QImage shadow = timechart::PixelsUnder(*target, area);
        const int w = shadow.width();
        const int h = shadow.height();
        const int edge = int(std::lround(SelectionShadowWidth * ratio));
        QRect bottom(edge, h - edge, w - edge, edge);
        for (const int amount : {5, 10, 20, 35, 50}) {
            DarkenRect(shadow, bottom, amount);
            bottom.adjust(1, 0, -1, -1);
        }
        QRect side(w - edge, edge, edge, h - 2 * edge);
        for (const int amount : {5, 10, 20, 35, 50}) {
            DarkenRect(shadow, side, amount);
            side.adjust(0, 1, -1, 0);
        }
        canvas.Handle()->drawImage(visible.topLeft(), shadow);
        canvas.Refresh();
    }
}

void TMainFormViews::DrawDragFeedback(TCanvas& canvas, TWhichTable table, TEntryData* entry, double originDate,
                                      double lastDate, int yScroll, int rowHeight, int width, TRowSet /*rowSet*/,
                                      int xOffset, int yOffset)
{
    if (!entry || FDragMode != 3 || !IsChartCanvas(canvas))
        return;
    const QRect r =
        EntryRect(entry, yScroll, originDate, lastDate, rowHeight, width, false).translated(xOffset, yOffset);
    if (!timechart::IsVisibleOn(canvas, r))
        return;
    canvas.Font().Assign(font());
    const QPoint corner(r.left(), r.y() + r.height());
    if (FHoursMode && table == tbTable) {
        DrawClock(canvas, QRect(corner.x() - 8, corner.y() - 8, 17, 17), clWhite, EntryStart(entry), clBlack, 0.6,
                  0.8);
        return;
    }
    if (table != GetActiveTable())
        return;
    int year = 0, month = 0, day = 0;
    DecodeDateYMD(EntryStart(entry), year, month, day);
    const QString text = QStringLiteral("%1.%2").arg(day).arg(QLocale().monthName(month, QLocale::ShortFormat));
    const QSize extent = canvas.TextExtent(text);
    const QRect box(corner.x() - (extent.width() + 6) / 2, corner.y() - (extent.height() + 2) / 2,
                    extent.width() + 6, extent.height() + 2);
    canvas.Pen().Color = clBlack;
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = clInfoBk;
    canvas.Rectangle(box);
    canvas.Font().Color = clInfoText;
    canvas.Brush().Style = bsClear;
    QRect textRect = box;
    canvas.DrawText(text, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    canvas.Brush().Style = bsSolid;
}

void TMainFormViews::MaskRect(TCanvas& canvas, const QRect& rect, TColor color)
{
    QPainter& painter = *canvas.Handle();
    painter.save();
    const QImage* target = TargetImage(canvas);
    // AND with the colour is the raster operation; elsewhere the plain
    // colour looks the same on white.
    if (target && target->format() == QImage::Format_RGB32)
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.fillRect(rect, ColorToQColor(color));
    painter.restore();
    canvas.Refresh();
}

void TMainFormViews::DrawDeadlineArrows(TCanvas& canvas, double originDate, double lastDate, int yScroll,
                                        int rowHeight, int width, int xOffset, int yOffset,
                                        const std::vector<TEntryData*>* withDeadlines)
{
    TDocumentGridTree* tree = TreeOfTable(tbTable);
    if (!tree)
        return;
    QPainter& painter = *canvas.Handle();
    painter.save();
    const QImage* target = TargetImage(canvas);
    if (target && target->format() == QImage::Format_RGB32)
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    const double scale = GetZoom() / 100.0;
    const QRect clip = canvas.ClipRect();
    // An arrow lies in the lower half of its row; the clip test below gives
    // it 20 pixels around.
    const timechart::TRowSpan rows = timechart::RowsMeeting(clip.top() - timechart::ArrowClipMargin, clip.bottom() + timechart::ArrowClipMargin,
                                                            int64_t(yOffset) - yScroll, rowHeight,
                                                            GetShownPositionCount());
    std::optional<TCalendarBatch> batch;
    const auto draw = [&](TEntryData* entry) {
        if (!entry || entry->Termin() == 0 || !rows.Contains(EntryRow(entry)))
            return;
        if (entry->EndDateDirty() && !batch)
            batch.emplace(*this);
        const QRect d = DeadlineRect(entry, yScroll, originDate, lastDate, rowHeight, width);
        if (d.top() == 0 && d.bottom() == 0)
            return;
        const QPoint a = d.topLeft() + QPoint(xOffset, yOffset);
        const QPoint b = d.bottomRight() + QPoint(xOffset, yOffset);
        if (!clip.intersects(QRect(a, b).normalized().adjusted(-timechart::ArrowClipMargin, -timechart::ArrowClipMargin, timechart::ArrowClipMargin,
                                                               timechart::ArrowClipMargin)))
            return;
        painter.setBrush(ColorToQColor(d.left() <= d.right() ? DeadlineLaterColor : DeadlineOverdueColor));
        DrawCurvedArrow(painter, a, b, scale, 2);
    };
    if (withDeadlines) {
        for (TEntryData* entry : *withDeadlines)
            draw(entry);
    } else {
        for (PGridNode node = tree->GetFirstNoInit(); node; node = tree->GetNextNoInit(node))
            draw(EntryOfNode(tree, node));
    }
    painter.restore();
    canvas.Refresh();
}

void TMainFormViews::InvalidateEntry(TEntryData* entry, bool withDragFeedback)
{
    ++FChartChanges;
    if (IsBusy() || !entry || !entry->Node() || !entry->Tree() || !FTimeChart || !FSmallTimeChart)
        return;
    // A hidden table has no row to repaint; finding a row's place costs a
    // walk over the rows above it.
    if (entry->Tree()->isVisible())
        entry->Tree()->InvalidateNode(entry->Node());
    if (entry->Table() == tbExclude)
        MarkEntriesEndDirty(entry, RowPositionsOf(entry->PositionIndex()));
    // An end still to be computed may move the bar anywhere in its rows:
    // computing it here would run the calendar once per changed entry.
    if (entry->EndDateDirty()) {
        FTimeChart->update();
        FSmallTimeChart->update();
        return;
    }
    const int grow = withDragFeedback ? 8 : 0;
    // Many entries changed at once (ends written in bulk) repaint each
    // chart once, whole, instead of building a region of their bars.
    if (!FSmallTimeChart->WholeUpdatePending()) {
        const int stripRow = FSmallTimeChart->height() / GetShownPositionCount();
        const QRect strip = EntryRect(entry, 0, FFirstDate, FLastDate, stripRow, FSmallTimeChart->width(), true);
        if (!strip.isEmpty())
            FSmallTimeChart->UpdateRect(strip.adjusted(0, 0, grow, grow));
    }
    if (FTimeChart->WholeUpdatePending())
        return;
    const QRect deadline =
        DeadlineRect(entry, FFirstRow, FChartOrigin, GetChartEndDate(), RowHeight(0), TimeChartWidth());
    if (deadline.top() != 0 || deadline.bottom() != 0)
        FTimeChart->update(CurvedArrowRegion(FTimeChart, deadline.topLeft(), deadline.bottomRight(),
                                             GetZoom() / 100.0));
    const QRect chart =
        EntryRect(entry, FFirstRow, FChartOrigin, GetChartEndDate(), RowHeight(0), TimeChartWidth(), false);
    if (!chart.isEmpty())
        FTimeChart->UpdateRect(chart.adjusted(0, 0, grow, grow));
    if (withDragFeedback && FDragMode == 3 && !chart.isEmpty()) {
        // The clock or the date label centred on the bar's bottom-left corner.
        const QPoint corner(chart.left(), chart.y() + chart.height());
        FTimeChart->update(QRect(corner - QPoint(40, 12), QSize(80, 25)));
    }
}
