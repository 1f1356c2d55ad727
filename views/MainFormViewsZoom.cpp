// The chart's view settings: zoom, transparency of filtered bars, row sets,
// the days/hours unit, the chart font and the overview's row height. Each
// setter marks the document modified where the document stores the value
// and repaints what depends on it.
#include "views/MainFormViews.h"

#include "document/Language.h"

#include <QFont>

void TMainFormViews::InvalidateTimeCharts(bool withCaptions)
{
    ++FChartChanges;
    for (TCanvasPanel* panel : {FTimeChart.data(), FSmallTimeChart.data()}) {
        if (panel)
            panel->update();
    }
    if (!withCaptions)
        return;
    for (TCanvasPanel* panel : {FTimeChartCaption.data(), FSmallTimeChartCaption.data()}) {
        if (panel)
            panel->update();
    }
}

void TMainFormViews::SetZoom(int percent)
{
    if (percent <= 0)
        return;
    SetModified(true);
    TMainFormDocument::SetZoom(percent);
    UpdateZoomControls(percent,
                       TranslateFormat(QStringLiteral("Timechart zoom (%s %)"), {QString::number(percent)}));
    SetColumnWidth(FColWidth);
    ApplyChartFont();
}

void TMainFormViews::ZoomComboBoxChange(const QString& text)
{
    bool ok = false;
    const int percent = text.trimmed().toInt(&ok);
    SetZoom(ok ? percent : 100);
}

void TMainFormViews::SetTransparency(int percent)
{
    const int value = std::clamp(percent, 0, 100);
    UpdateTransparencyControls(
        value, TranslateFormat(QStringLiteral("Transparency for filtered Tasks (%s %)"), {QString::number(value)}));
    TMainFormDocument::SetTransparency(value);
    InvalidateTimeCharts(false);
}

void TMainFormViews::ItemStructClick(int tag)
{
    if (tag >= rsTopMiddleBottom && tag <= rsTop)
        SetRowSet(static_cast<TRowSet>(tag));
}

int TMainFormViews::FilteredBarAlpha() const
{
    return (100 - std::clamp(GetTransparency(), 0, 100)) * 256 / 100;
}

void TMainFormViews::SetRowSet(TRowSet value)
{
    TMainFormDocument::SetRowSet(value);
    ApplyChartFont();
    UpdateRowSetControls(value);
}

void TMainFormViews::SetMinUnit(int value)
{
    TMainFormDocument::SetMinUnit(value);
    if (value != 0 && value != 1)
        return;
    PageControl1Change(nullptr);
    InvalidateTimeCharts(true);
}

void TMainFormViews::SetFontSize(int size)
{
    if (size == FFontSize)
        return;
    SetModified(true);
    TMainFormDocument::SetFontSize(size);
    ApplyChartFont();
}

void TMainFormViews::SetFontName(const QString& name)
{
    if (name == FFontName)
        return;
    SetModified(true);
    TMainFormDocument::SetFontName(name);
    ApplyChartFont();
}

void TMainFormViews::ApplyChartFont()
{
    QFont chartFont(ChartFontName());
    chartFont.setPixelSize(ChartFontSize(0, 0));
    for (TCanvasPanel* panel : {FTimeChart.data(), FTimeChartCaption.data()}) {
        if (panel)
            panel->setFont(chartFont);
    }
    UpdateCaptionHeight();
    {
        // Every bar moves: the tasks the absences meet are marked in one walk
        // and the tables repaint once.
        const TTreesUpdateGuard repaint(*this);
        const TTaskMarkBatch marks(*this);
        ForEachEntryOfBothTables(esAll, [this](TEntryData* entry) { RelayoutEntry(entry); });
    }
    UpdateScrollBars(2);
    InvalidateTimeCharts(true);
}

void TMainFormViews::UpdateCaptionHeight()
{
    if (FTimeChartCaption)
        FTimeChartCaption->setFixedHeight(BaseRowHeight(0));
}

void TMainFormViews::SetSmallTimeChartRowHeight(int value)
{
    TMainFormDocument::SetSmallTimeChartRowHeight(value);
    UpdateSmallTimeChartHeight();
}

void TMainFormViews::UpdateSmallTimeChartHeight()
{
    if (!FSmallTimeChart)
        return;
    const int64_t height = int64_t(GetShownPositionCount()) * FSmallTimeChartRowHeight;
    FSmallTimeChart->setFixedHeight(int(std::clamp<int64_t>(height, 1, 2000)));
    // The bar is exactly as high as the strip and its caption: the splitter
    // under it cannot give it more or less.
    if (FSmallTimeChartBar)
        FSmallTimeChartBar->SetHeight(FSmallTimeChart->height() +
                                           (FSmallTimeChartCaption ? FSmallTimeChartCaption->height() : 0));
}

void TMainFormViews::SetEntryHidden(TEntryData* entry, bool hidden)
{
    if (!entry || !entry->Tree() || !entry->Node())
        return;
    entry->Tree()->SetIsVisible(entry->Node(), !hidden);
    BarStale(entry);
    if (!FApplyingFilters)
        InvalidateEntry(entry, IsEntrySelected(entry));
}
