/*
 * Paints an analogue clock face and runs a small square widget around it. A time is a double whose
 * fraction is the part of the day gone by, so 0.75 is 18:00. Every paint reads the time anew
 * through TakeTime, hands it to DrawClock and puts the same time in the tooltip, so a stopped
 * clock still catches up when it is repainted. The timer only forces such a paint.
 */
#include "components/Clock.h"

#include <QDateTime>
#include <QLocale>
#include <QPaintEvent>
#include <QTimerEvent>
#include "platform/HintShadow.h"

#include <QToolTip>

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr int TickInterval = 6000;

// In the default rounding mode a half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int RoundHalfEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

double TimeOfDayNow()
{
    const QTime t = QTime::currentTime();
    return t.msecsSinceStartOfDay() / 86400000.0;
}

QString ShortTimeText(double time)
{
    const double fraction = std::fabs(time - std::trunc(time));
    // A fraction less than half a millisecond short of a full day rounds to 86400000; the modulo
    // turns that into midnight.
    const QTime t = QTime(0, 0).addMSecs(int(std::llround(fraction * 86400000.0)) % 86400000);
    return QLocale().toString(t, QLocale::ShortFormat);
}

} // namespace

void DrawClock(TCanvas& canvas, const QRect& rect, TColor clockColor, double time, TColor pointerColor,
               double hourPointerLength, double minutePointerLength)
{
    const int left = rect.left();
    const int top = rect.top();
    const int rx = rect.width() / 2;
    const int ry = rect.height() / 2;
    canvas.Brush().Color = clockColor;
    canvas.Brush().Style = bsSolid;
    canvas.Pen().Width = 1;
    canvas.Pen().Style = psSolid;
    canvas.Pen().Mode = pmCopy;
    canvas.Pen().Color = pointerColor;
    canvas.Ellipse(rect);

    const double m = minutePointerLength;
    for (int k = 0; k < 12; ++k) {
        // Screen y grows downward, so 3 * Pi / 2 points up: k = 0 is the mark at twelve, k = 3 the
        // one at three.
        const double a = k * 2 * Pi / 12 + 3 * Pi / 2;
        canvas.SetPixels(left + rx + static_cast<int>(std::trunc(std::cos(a) * m * rx)),
                         top + ry + static_cast<int>(std::trunc(std::sin(a) * m * ry)), pointerColor);
        if (rx > 40 || ry > 40) {
            canvas.MoveTo(left + rx + RoundHalfEven(std::cos(a) * m * rx), top + ry + RoundHalfEven(std::sin(a) * m * ry));
            canvas.LineTo(left + rx + RoundHalfEven(std::cos(a) * (m + 2.0) * rx),
                          top + ry + RoundHalfEven(std::sin(a) * (m + 2.0) * ry));
        }
    }

    const double fraction = std::fabs(time - std::trunc(time));
    // The 1e-7 keeps a time stored a hair under a whole minute from showing the minute before. A
    // time of 0.75 gives 1080, so hour 18 and minute 0; 18 needs no reduction to 6, as the angle
    // merely goes round once more.
    const int totalMinutes = static_cast<int>(std::trunc(fraction * 1440 + 1e-7)) % 1440;
    const int hour = totalMinutes / 60;
    const int minute = totalMinutes % 60;
    const double h = (hour + minute / 60.0) * 2 * Pi / 12 + 3 * Pi / 2;
    const double mm = minute * 2 * Pi / 60 + 3 * Pi / 2;
    const auto hands = [&](int dx, int dy, TColor color) {
        canvas.Pen().Color = color;
        const int cx = left + rx + dx;
        const int cy = top + ry + dy;
        canvas.MoveTo(cx, cy);
        canvas.LineTo(cx + RoundHalfEven(std::cos(h) * hourPointerLength * rx),
                      cy + RoundHalfEven(std::sin(h) * hourPointerLength * ry));
        canvas.MoveTo(cx, cy);
        canvas.LineTo(cx + RoundHalfEven(std::cos(mm) * minutePointerLength * rx),
                      cy + RoundHalfEven(std::sin(mm) * minutePointerLength * ry));
    };
    // The shadow goes first so that the real hands cover it where they overlap.
    hands(1, 1, 0xC8C8C8);
    hands(0, 0, pointerColor);
}

TClock::TClock(QWidget* parent) : QWidget(parent), Now(TimeOfDayNow)
{
    resize(25, 25);
    FTime = Now();
    setToolTip(ShortTimeText(FTime));
}

TClock::~TClock()
{
    FTimer.stop();
}

void TClock::SetClockColor(TColor value)
{
    if (value == FClockColor)
        return;
    FClockColor = value;
    update();
}

void TClock::SetPointerColor(TColor value)
{
    if (value == FPointerColor)
        return;
    FPointerColor = value;
    update();
}

void TClock::SetRunning(bool value)
{
    if (value)
        FTimer.start(TickInterval, this);
    else
        FTimer.stop();
}

void TClock::SetBounds(int left, int top, int width, int /*height*/)
{
    setGeometry(left, top, width, width);
}

// The inner resize brings a second resizeEvent, which finds both sides equal and ends there.
void TClock::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Square whatever the layout asked for.
    if (height() != width())
        resize(width(), width());
}

void TClock::TakeTime()
{
    // An empty Now falls back to the system clock.
    FTime = Now ? Now() : TimeOfDayNow();
}

void TClock::paintEvent(QPaintEvent* /*event*/)
{
    TakeTime();
    TCanvas canvas(this);
    DrawClock(canvas, QRect(0, 0, width(), height()), FClockColor, FTime, FPointerColor, HourPointerLength,
              MinutePointerLength);
    setToolTip(ShortTimeText(FTime));
}

void TClock::timerEvent(QTimerEvent* event)
{
    // Other timers of the widget are left to the base class.
    if (event->timerId() != FTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    TakeTime();
    // At once, not at the next paint: the hint must follow the new time.
    repaint();
    HintWindow::HideText();
}
