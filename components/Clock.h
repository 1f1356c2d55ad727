#pragma once
// An analogue clock: DrawClock paints a face with hour and minute hands for a
// given time into any rectangle of any canvas (the chart's drag feedback uses
// it), and TClock is a small square control that shows the time of day.
#include "platform/Canvas.h"

#include <QBasicTimer>
#include <QWidget>

#include <functional>

// Paints the face filling `rect`, twelve marks and the two hands (first a
// light shadow one pixel right and down, then in `pointerColor`). Hand
// lengths are fractions of the half width and half height. Leaves the pen
// one pixel wide in `pointerColor` and the brush in `clockColor`.
void DrawClock(TCanvas& canvas, const QRect& rect, TColor clockColor, double time, TColor pointerColor,
               double hourPointerLength = 0.6, double minutePointerLength = 0.8);

class TClock : public QWidget
{
public:
    explicit TClock(QWidget* parent = nullptr);
    ~TClock() override;

    TColor ClockColor() const { return FClockColor; }
    void SetClockColor(TColor value);
    TColor PointerColor() const { return FPointerColor; }
    void SetPointerColor(TColor value);
    double HourPointerLength = 0.6;
    double MinutePointerLength = 0.8;

    // A running clock shows the time anew every 6 seconds.
    bool Running() const { return FTimer.isActive(); }
    void SetRunning(bool value);
    // The clock is always square: the width is taken for both sides.
    void SetBounds(int left, int top, int width, int height);
    // The time shown (a date-time whose fraction is the time of day).
    double Time() const { return FTime; }
    // The time of day now; tests replace it.
    std::function<double()> Now;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TakeTime();

    QBasicTimer FTimer;
    double FTime = 0;
    TColor FClockColor = clWhite;
    TColor FPointerColor = clBlack;
};
