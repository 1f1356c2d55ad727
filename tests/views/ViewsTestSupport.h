#pragma once
// Helpers of the view layer's tests: the view layer with the chart's range
// settable, a pinned "today", and dates as the document holds them.
#include "document/DateRoutines.h"
#include "views/MainFormViews.h"

#include <QApplication>
#include <QImage>

namespace orvview {

inline double Day(int year, int month, int day)
{
    return EncodeDateChecked(year, month, day);
}

// Puts a fixed "now" in force for the lifetime of the object.
class TPinnedToday
{
public:
    explicit TPinnedToday(double now) : FSaved(SetDateClock([now] { return now; })) {}
    ~TPinnedToday() { SetDateClock(std::move(FSaved)); }
    TPinnedToday(const TPinnedToday&) = delete;
    TPinnedToday& operator=(const TPinnedToday&) = delete;

private:
    TDateClock FSaved;
};

class TRangeViews : public TMainFormViews
{
public:
    using TMainFormViews::TMainFormViews;

    // The chart's date range and left edge as the calendar and scrolling keep them.
    void SetChartRange(double first, double last, double origin)
    {
        FFirstDate = first;
        FLastDate = last;
        FChartOrigin = origin;
    }

    // The bars' texts as shaped for the chart.
    TTextShapes& BarTextShapes() { return FBarTextShapes; }
};

class TTestViews : public TRangeViews
{
public:
    using TRangeViews::TRangeViews;

    int AskUser(const QString& /*text*/, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) override { return mrOk; }

    // A new document in a shown window of 900 by 500 pixels, the chart over
    // February to April 2026 from the 1st of March.
    void ShowNewSpringPlan()
    {
        ActionNewExecute(nullptr);
        resize(900, 500);
        show();
        QApplication::processEvents();
        SetChartRange(Day(2026, 2, 1), Day(2026, 4, 30), Day(2026, 3, 1));
    }
};

// The colour of a pixel as $00BBGGRR.
inline TColor PixelColor(const QImage& image, int x, int y)
{
    return QColorToColor(QColor(image.pixel(x, y)));
}

} // namespace orvview
