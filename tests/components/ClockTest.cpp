#include "components/Clock.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

QImage Face(int w, int h, double time)
{
    QImage image(w + 4, h + 4, QImage::Format_RGB32);
    image.fill(QColor(0x40, 0x80, 0x40));
    {
        TCanvas canvas(&image);
        DrawClock(canvas, QRect(0, 0, w, h), clWhite, time, clBlack);
    }
    return image;
}

bool IsBlack(const QImage& image, int x, int y)
{
    return (image.pixel(x, y) & 0xFFFFFF) == 0;
}

double At(int h, int m)
{
    return (h * 60 + m) / 1440.0;
}

} // namespace

TEST(ClockTest, TwelveMarksAreSinglePixelsOnSmallFacesAndLinesFromRadius41)
{
    // A time whose hands stay away from the marks checked below.
    const double time = At(4, 38);
    for (const int size : {80, 82}) {
        const QImage image = Face(size, size, time);
        orvtest::SaveImage(image, QStringLiteral("clock-%1.png").arg(size));
        const int r = size / 2;
        // Mark 0 straight up, mark 3 to the right: Trunc of cos/sin times 0.8 r.
        EXPECT_TRUE(IsBlack(image, r, r - static_cast<int>(std::trunc(0.8 * r)))) << size;
        EXPECT_TRUE(IsBlack(image, r + static_cast<int>(std::trunc(0.8 * r)), r)) << size;
        // Between the mark and the rim: a line only from radius 41 on.
        const int between = r - static_cast<int>(std::trunc(0.9 * r));
        EXPECT_EQ(IsBlack(image, r, between), size > 80) << size;
    }
}

TEST(ClockTest, HandsPointWhereTheTimeSays)
{
    struct Case
    {
        double time;
        double hourAngle; // degrees clockwise from 12
        double minuteAngle;
    };
    const Case cases[] = {{At(12, 0), 0, 0}, {At(15, 30), 105, 180}, {At(9, 0), 270, 0}};
    for (const Case& c : cases) {
        const QImage image = Face(101, 101, c.time);
        const int r = 50;
        const auto tip = [&](double degrees, double length) {
            const double a = degrees * std::numbers::pi / 180 - std::numbers::pi / 2;
            return QPoint(r + static_cast<int>(std::lround(std::cos(a) * length * r * 0.9)),
                          r + static_cast<int>(std::lround(std::sin(a) * length * r * 0.9)));
        };
        const QPoint hour = tip(c.hourAngle, 0.6);
        const QPoint minute = tip(c.minuteAngle, 0.8);
        // A one-pixel line may round either way across its slope.
        const auto nearBlack = [&](QPoint p) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (IsBlack(image, p.x() + dx, p.y() + dy))
                        return true;
            return false;
        };
        EXPECT_TRUE(nearBlack(hour)) << c.hourAngle;
        EXPECT_TRUE(nearBlack(minute)) << c.minuteAngle;
    }
    // At 12:00 nothing points down.
    const QImage noon = Face(101, 101, At(12, 0));
    EXPECT_FALSE(IsBlack(noon, 50, 70));
}

TEST(ClockTest, NonSquareRectGivesAnEllipticFace)
{
    const QImage image = Face(80, 40, At(3, 0));
    // The hour hand of 3:00 reaches 0.6 of the half width to the right.
    EXPECT_TRUE(IsBlack(image, 40 + 22, 20));
    // The face is white inside and the green background outside the ellipse.
    EXPECT_EQ(image.pixel(15, 20) & 0xFFFFFF, 0xFFFFFFu);
    // The minute hand of 3:00 reaches 0.8 of the half height upward.
    EXPECT_TRUE(IsBlack(image, 40, 20 - 15));
    EXPECT_FALSE(IsBlack(image, 40, 20 - 18));
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0x408040u);
}

TEST(ClockTest, ControlIsSquareAndTicksWithItsOwnTimer)
{
    TClock clock;
    EXPECT_EQ(clock.size(), QSize(25, 25));
    clock.SetBounds(0, 0, 40, 20);
    EXPECT_EQ(clock.size(), QSize(40, 40));
    double now = At(10, 15);
    clock.Now = [&] { return now; };
    EXPECT_FALSE(clock.Running());
    clock.SetRunning(true);
    EXPECT_TRUE(clock.Running());
    now = At(11, 45);
    // A paint takes the time of day anew.
    (void)clock.grab();
    EXPECT_DOUBLE_EQ(clock.Time(), At(11, 45));
    EXPECT_FALSE(clock.toolTip().isEmpty());
    clock.SetRunning(false);
    EXPECT_FALSE(clock.Running());
}
