/*
 * Draws with TCanvas into small images, pictures and a widget, then checks the resulting pixels,
 * measures and clip rectangles against values worked out from the arguments of each call. The
 * images start out white, so orvtest::InkBounds gives the extent of what was drawn and PixelsOf
 * gathers the pixels of one exact colour, while the XOR tests start from PatternImage and look for
 * the original to come back. Text is set in a fixed font through UseTestFont, and renderings are
 * mostly compared with one another or with the canvas's own measures instead of with stored glyph
 * pixels. Where a canvas stands in an inner block, it is destroyed before the checks that follow
 * the block.
 */
#include "platform/Canvas.h"
#include "common/HangCeiling.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPicture>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// Holds 24 bits without alpha, the form that At and Rgb return. A raw image.pixel() value carries
// alpha in its top byte, 0xFFFFFFFF for opaque white, and would not compare equal to this.
constexpr QRgb White = 0xFFFFFF;

// The fill is needed because a new QImage holds uninitialised memory. The default format is
// opaque; tests that need transparency pass an alpha format and get opaque white, which they may
// clear themselves.
QImage NewImage(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(Qt::white);
    return image;
}

// The mask drops the alpha byte, so opaque red reads as 0xFF0000 and not 0xFFFF0000. A difference
// in alpha therefore goes unseen here; tests that care about it use image.pixel() directly. The
// coordinates must lie inside the image.
QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

// Brings a canvas colour into the form At returns. Going through ColorToQColor also lets named
// colours such as clBtnFace be compared without writing their values down here.
QRgb Rgb(TColor c)
{
    return ColorToQColor(c).rgb() & 0xFFFFFF;
}

using PixelSet = std::set<std::pair<int, int>>;

// Only exact matches count, so a blended or smoothed edge pixel is left out of the set. The pairs
// are ordered by x and then y, which makes begin() the topmost matching pixel of the leftmost
// column that has one; the hatch test starts from it.
PixelSet PixelsOf(const QImage& image, QRgb color)
{
    PixelSet set;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (At(image, x, y) == color)
                set.insert({x, y});
        }
    }
    return set;
}

// Sets name, size and colour together because a new font starts as the application's, which may
// differ between machines. Black matters too: the text tests look for dark ink on white or yellow.
void UseTestFont(TCanvas& canvas, int points = 12)
{
    canvas.Font().SetName(QStringLiteral("DejaVu Sans"));
    canvas.Font().SetSize(points);
    canvas.Font().Color = clBlack;
}

// An image whose every pixel differs from its neighbours, so that any pixel a
// drawing call changes and fails to restore is caught.
QImage PatternImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // One step to the right changes red by 37 and one step down by 11, modulo 256. The pixel (0,
    // 0) is (0, 0, 17), (1, 0) is (37, 5, 17) and (0, 1) is (11, 53, 17).
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x * y + 17) & 0xFF));
    }
    return image;
}

// ---- rectangles ----

TEST(Canvas, FillRectCoversExactlyTheRect)
{
    // The last two rectangles stick out of the 20x20 image. Of {-3, -3, 6, 5} only x 0 to 2 and y
    // 0 to 1 remain, 6 pixels; of {15, 15, 10, 10} a 5x5 corner remains.
    const QRect rects[] = {{3, 4, 5, 6}, {0, 0, 1, 1}, {10, 2, 1, 9}, {-3, -3, 6, 5}, {15, 15, 10, 10}};
    for (const QRect& r : rects) {
        SCOPED_TRACE(testing::Message() << r.x() << "," << r.y() << " " << r.width() << "x" << r.height());
        QImage image = NewImage(20, 20);
        {
            TCanvas canvas(&image);
            canvas.Brush().Color = clRed;
            canvas.FillRect(r);
        }
        const QRect visible = r & image.rect();
        // The bounds alone would accept a fill with holes, and the count alone one in the wrong
        // place. Together they admit only the full visible part of the rectangle.
        EXPECT_EQ(orvtest::InkBounds(image, White), visible);
        EXPECT_EQ(PixelsOf(image, Rgb(clRed)).size(), size_t(visible.width() * visible.height()));
    }
}

TEST(Canvas, FillRectOfAnEmptyRectDrawsNothing)
{
    QImage image = NewImage(20, 20);
    {
        TCanvas canvas(&image);
        canvas.Brush().Color = clRed;
        // A width of 0 is empty even though the height is 4. The next rectangle runs from x 8 back
        // to x 4, a width of -3; if the canvas put its corners in order first, red would appear
        // from x 4 to 8.
        canvas.FillRect(QRect(5, 5, 0, 4));
        canvas.FillRect(QRect(QPoint(8, 8), QPoint(4, 12))); // right left of left
    }
    // A null rectangle is how InkBounds reports that no pixel differs from the background.
    EXPECT_TRUE(orvtest::InkBounds(image, White).isNull());
}

TEST(Canvas, FrameRectIsOnePixelInsideTheRect)
{
    // Beside an ordinary frame these are the degenerate ones: a single pixel, a row one pixel
    // high, and a 2x2 square that is border throughout and has no inside left to stay white.
    const QRect rects[] = {{2, 3, 8, 6}, {5, 5, 1, 1}, {4, 4, 5, 1}, {4, 4, 2, 2}};
    for (const QRect& r : rects) {
        SCOPED_TRACE(testing::Message() << r.width() << "x" << r.height());
        QImage image = NewImage(16, 16);
        {
            TCanvas canvas(&image);
            // The frame takes its colour from the brush, not the pen, and leaves the inside as it
            // was; the loop below checks inside and outside pixels for white.
            canvas.Brush().Color = clBlue;
            canvas.FrameRect(r);
        }
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // QRect's right() and bottom() are the last pixels inside, so {2, 3, 8, 6} has its
                // border at x 2 and 9 and at y 3 and 8.
                const bool border =
                    r.contains(x, y) && (x == r.left() || x == r.right() || y == r.top() || y == r.bottom());
                ASSERT_EQ(At(image, x, y), border ? Rgb(clBlue) : White) << x << "," << y;
            }
        }
    }
}

TEST(Canvas, RectangleOutlinesTheOuterPixelsAndFillsInside)
{
    // Covers x 3 to 11 and y 2 to 8, 63 pixels in all. The pen takes the 28 on the border and the
    // brush the 7x5 inside, so the outline lies within the rectangle and adds nothing to its size.
    const QRect r(3, 2, 9, 7);
    QImage image = NewImage(16, 12);
    {
        TCanvas canvas(&image);
        canvas.Pen().Color = clBlack;
        canvas.Brush().Color = clRed;
        canvas.Rectangle(r);
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb expected = White;
            if (r.contains(x, y))
                expected = (x == r.left() || x == r.right() || y == r.top() || y == r.bottom()) ? 0 : Rgb(clRed);
            ASSERT_EQ(At(image, x, y), expected) << x << "," << y;
        }
    }
}

TEST(Canvas, RectangleWithClearPenFillsOnePixelLess)
{
    QImage image = NewImage(16, 12);
    {
        TCanvas canvas(&image);
        canvas.Pen().Style = psClear;
        canvas.Brush().Color = clRed;
        canvas.Rectangle(QRect(3, 2, 9, 7));
    }
    // Without an outline the fill still stops before the last column and row: the 9x7 rectangle
    // gives 8x6 red pixels, and x 11 and y 8 stay white. Code that fills with a clear pen has to
    // allow for this, whereas FillRect covers its rectangle fully.
    EXPECT_EQ(orvtest::InkBounds(image, White), QRect(3, 2, 8, 6));
    EXPECT_EQ(PixelsOf(image, Rgb(clRed)).size(), size_t(8 * 6));
}

TEST(Canvas, WidePenInsideFrameStaysInsideAndPlainWidePenStraddles)
{
    const QRect r(6, 5, 20, 14);
    for (int width : {2, 3, 4, 5}) {
        SCOPED_TRACE(width);
        for (TPenStyle style : {psInsideFrame, psSolid}) {
            QImage image = NewImage(32, 24);
            {
                TCanvas canvas(&image);
                canvas.Pen().Width = width;
                canvas.Pen().Style = style;
                // A clear brush leaves the inside white, so that the thickness of the outline can
                // be read off where black ends.
                canvas.Brush().Style = bsClear;
                canvas.Rectangle(r);
            }
            const QRect ink = orvtest::InkBounds(image, White);
            // An inside-frame pen grows inwards only: the ink ends exactly at the rectangle. With
            // width 3 the pixels at x 6, 7 and 8 are black and x 9 is white again.
            if (style == psInsideFrame) {
                EXPECT_EQ(ink, r);
                // The outline is `width` pixels thick at the middle of the left edge.
                const int y = r.center().y();
                for (int x = r.left(); x < r.left() + width; ++x)
                    EXPECT_EQ(At(image, x, y), 0u) << x;
                EXPECT_EQ(At(image, r.left() + width, y), White);
            } else {
                // A plain wide pen is laid over the edge, so part of its width falls outside and
                // the ink begins left of x 6. Both styles are given the same rectangle and width,
                // which leaves the style as the one cause of the difference.
                EXPECT_TRUE(ink.contains(r));
                EXPECT_LT(ink.left(), r.left());
            }
        }
    }
}

TEST(Canvas, EllipseIsInscribedInTheRect)
{
    // Both sides are odd, so the rectangle has a true middle pixel, (12, 9). The row through it is
    // where the outline touches the left edge at x 2, while the corners stay white.
    const QRect r(2, 3, 21, 13);
    QImage image = NewImage(26, 20);
    {
        TCanvas canvas(&image);
        canvas.Brush().Color = clLime;
        canvas.Ellipse(r);
    }
    EXPECT_EQ(orvtest::InkBounds(image, White), r);
    EXPECT_EQ(At(image, r.center().x(), r.center().y()), Rgb(clLime));
    EXPECT_EQ(At(image, r.left(), r.top()), White);
    EXPECT_EQ(At(image, r.right(), r.bottom()), White);
    EXPECT_EQ(At(image, r.left(), r.center().y()), 0u);
}

// ---- lines ----

struct LineCase
{
    // Both ends are pixel positions. From is drawn, To is not.
    QPoint From, To;
};

// Holds no state of its own; it only lets the test below run once for each pair of end points
// listed under Directions.
class CanvasLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(CanvasLine, DrawsFromTheFirstPixelUpToButWithoutTheLast)
{
    const LineCase c = GetParam();
    QImage image = NewImage(40, 40);
    {
        TCanvas canvas(&image);
        canvas.MoveTo(c.From.x(), c.From.y());
        canvas.LineTo(c.To.x(), c.To.y());
        // The position moves to the end point although that pixel is left undrawn. A following
        // LineTo starts there and draws it, which is how joined lines touch each joint once.
        EXPECT_EQ(canvas.PenPos(), c.To);
    }
    const PixelSet drawn = PixelsOf(image, 0);
    const int dx = c.To.x() - c.From.x(), dy = c.To.y() - c.From.y();
    // The longer of the two distances is the number of pixels expected. From (3, 4) to (35, 17)
    // the distances are 32 and 13, so 32 pixels are drawn, at x 3 to 34.
    const int steps = std::max(std::abs(dx), std::abs(dy));
    EXPECT_EQ(drawn.size(), size_t(steps));
    EXPECT_TRUE(drawn.count({c.From.x(), c.From.y()}));
    EXPECT_FALSE(drawn.count({c.To.x(), c.To.y()}));
    // One pixel per step along the major axis, each the one nearest to the
    // ideal line, so the run is connected.
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    // Collects the positions along the longer axis. If there are as many of them as there are
    // pixels, no column (or row, for a steep line) holds two.
    std::set<int> majors;
    for (const auto& [x, y] : drawn) {
        const int major = xMajor ? x : y, minor = xMajor ? y : x;
        majors.insert(major);
        // The fraction of the way covered gives the exact position across the line. From (3, 4) to
        // (35, 17), x 19 is half way and the ideal y is 10.5, so 10 and 11 are both half a pixel
        // off and accepted; the 1e-9 absorbs rounding in such ties.
        const double t = double(major - (xMajor ? c.From.x() : c.From.y())) / (xMajor ? dx : dy);
        const double ideal = (xMajor ? c.From.y() : c.From.x()) + t * (xMajor ? dy : dx);
        EXPECT_LE(std::abs(minor - ideal), 0.5 + 1e-9) << x << "," << y;
    }
    EXPECT_EQ(majors.size(), size_t(steps));
    // Drawn the other way round, the line covers the same pixels but for its ends.
    QImage reverse = NewImage(40, 40);
    {
        TCanvas canvas(&reverse);
        canvas.MoveTo(c.To.x(), c.To.y());
        canvas.LineTo(c.From.x(), c.From.y());
    }
    // Each direction omits its own last point, so that point is added to both sets before they are
    // compared. Equality also requires ties to fall the same way in both directions: where the
    // ideal y is 10.5, the two lines must have chosen the same row.
    PixelSet forwardClosed = drawn, reverseClosed = PixelsOf(reverse, 0);
    forwardClosed.insert({c.To.x(), c.To.y()});
    reverseClosed.insert({c.From.x(), c.From.y()});
    EXPECT_EQ(forwardClosed, reverseClosed);
    if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) {
        // Straight and 45-degree lines have exactly one right answer.
        PixelSet expected;
        // The difference of the two comparisons is -1, 0 or 1. From (25, 5) to (5, 25) it gives sx
        // -1 and sy 1, and the 20 steps run from (25, 5) to (6, 24).
        const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        for (int i = 0; i < steps; ++i)
            expected.insert({c.From.x() + i * sx, c.From.y() + i * sy});
        EXPECT_EQ(drawn, expected);
    }
}

// Builds names such as From2_5To30_5. GoogleTest accepts only letters, digits and underscores here
// and needs the names to be unique, so a case with a negative coordinate would need another
// spelling for the minus sign.
std::string LineName(const ::testing::TestParamInfo<LineCase>& info)
{
    const LineCase& c = info.param;
    return "From" + std::to_string(c.From.x()) + "_" + std::to_string(c.From.y()) + "To" + std::to_string(c.To.x()) +
           "_" + std::to_string(c.To.y());
}

// The first fourteen cases are seven lines in both directions: horizontal, vertical, two
// diagonals, and slopes that are flat or steep. The last two are a single step long, straight and
// diagonal, and draw just their first pixel.
INSTANTIATE_TEST_SUITE_P(Directions, CanvasLine,
                         ::testing::Values(LineCase{{2, 5}, {30, 5}}, LineCase{{30, 5}, {2, 5}},
                                           LineCase{{7, 3}, {7, 33}}, LineCase{{7, 33}, {7, 3}},
                                           LineCase{{5, 5}, {25, 25}}, LineCase{{25, 25}, {5, 5}},
                                           LineCase{{5, 25}, {25, 5}}, LineCase{{25, 5}, {5, 25}},
                                           LineCase{{3, 4}, {35, 17}}, LineCase{{35, 17}, {3, 4}},
                                           LineCase{{30, 2}, {21, 37}}, LineCase{{21, 37}, {30, 2}},
                                           LineCase{{4, 30}, {33, 22}}, LineCase{{33, 22}, {4, 30}},
                                           LineCase{{10, 10}, {11, 10}}, LineCase{{11, 10}, {10, 11}}),
                         LineName);

TEST(Canvas, LineToTheSamePointDrawsNothingAndMoveToDrawsNothing)
{
    QImage image = NewImage(10, 10);
    {
        TCanvas canvas(&image);
        canvas.MoveTo(4, 4);
        // Zero steps leave not even the starting pixel, in keeping with the rule that the end
        // point is excluded.
        canvas.LineTo(4, 4);
        canvas.MoveTo(1, 1);
    }
    EXPECT_TRUE(orvtest::InkBounds(image, White).isNull());
}

TEST(Canvas, PolylineDrawsEveryPixelOnceWithoutTheLastPoint)
{
    const QPoint points[] = {{2, 2}, {20, 2}, {20, 14}, {6, 14}, {6, 8}};
    // The lengths of the four segments add up to 50. Each leaves out its end point, which the next
    // one starts with, so a corner is counted once and only the final point (6, 8) is missing; (6,
    // 9) is the last pixel drawn.
    const int expectedCount = 18 + 12 + 14 + 6;
    QImage image = NewImage(24, 18);
    {
        TCanvas canvas(&image);
        canvas.Polyline(points, 5);
    }
    EXPECT_EQ(PixelsOf(image, 0).size(), size_t(expectedCount));
    EXPECT_EQ(At(image, 20, 2), 0u);
    EXPECT_EQ(At(image, 6, 9), 0u);
    EXPECT_EQ(At(image, 6, 8), White);

    // In XOR mode a vertex drawn twice would come out unchanged.
    QImage xored = PatternImage(24, 18);
    // QImage shares its data until one of the copies is written to, so this keeps the pattern as
    // it was while the canvas draws into the other.
    const QImage original = xored;
    {
        TCanvas canvas(&xored);
        canvas.Pen().Color = clWhite;
        canvas.Pen().Mode = pmXor;
        canvas.Polyline(points, 5);
        // Checked between the two passes, while the corners should be inverted. After an even
        // number of passes this could not be seen.
        EXPECT_NE(xored.pixel(20, 2), original.pixel(20, 2));
        EXPECT_NE(xored.pixel(20, 14), original.pixel(20, 14));
        // The second pass undoes the first. The comparison of the whole image then shows that both
        // passes touched the same pixels the same number of times.
        canvas.Polyline(points, 5);
    }
    EXPECT_EQ(xored, original);
}

TEST(Canvas, PolygonOutlinesInThePenAndFillsWithTheBrush)
{
    const QPoint triangle[] = {{2, 2}, {28, 2}, {15, 24}};
    QImage image = NewImage(32, 28);
    {
        TCanvas canvas(&image);
        canvas.Pen().Color = clBlue;
        canvas.Brush().Color = clYellow;
        canvas.Polygon(triangle, 3);
    }
    // Unlike a polyline, the polygon closes back to its first point, so the bounds take in all
    // three corners. The yellow point lies between the sides; (4, 20) lies within the bounds but
    // left of the slanting side, which is near x 13 at that height, and has to stay white.
    EXPECT_EQ(orvtest::InkBounds(image, White), QRect(QPoint(2, 2), QPoint(28, 24)));
    for (const QPoint& p : triangle)
        EXPECT_EQ(At(image, p.x(), p.y()), Rgb(clBlue)) << p.x() << "," << p.y();
    EXPECT_EQ(At(image, 15, 9), Rgb(clYellow));
    EXPECT_EQ(At(image, 4, 20), White);
}

// Gaps means that some but not all pixels of the line are inked. A clear pen therefore has neither
// Gaps nor Drawn set.
struct PenStyleCase
{
    TPenStyle Style;
    bool Gaps;
    bool Drawn;
};

TEST(Canvas, PenStylesOnALine)
{
    const PenStyleCase cases[] = {{psSolid, false, true},      {psDash, true, true},       {psDot, true, true},
                                  {psDashDot, true, true},     {psDashDotDot, true, true}, {psClear, false, false},
                                  {psInsideFrame, false, true}};
    for (const PenStyleCase& c : cases) {
        SCOPED_TRACE(c.Style);
        QImage image = NewImage(40, 5);
        {
            TCanvas canvas(&image);
            canvas.Pen().Style = c.Style;
            canvas.MoveTo(0, 2);
            // The line starts at x 0 and excludes x 40, so it spans the 40 pixel wide image
            // exactly. An unbroken style inks all 40 pixels, and the checks below can tell gaps
            // from a short line.
            canvas.LineTo(40, 2);
        }
        const size_t inked = PixelsOf(image, 0).size();
        EXPECT_EQ(inked > 0, c.Drawn);
        EXPECT_EQ(inked > 0 && inked < 40, c.Gaps);
    }
}

struct BrushCase
{
    // The name of the enumeration value decides both the pattern drawn and the line it must
    // follow; y grows downwards, so dx == dy leads down to the right.
    TBrushStyle Style;
    // Whether the offset (dx, dy) from an inked pixel stays on its hatch line.
    std::function<bool(int dx, int dy)> SameLine;
};

TEST(Canvas, HatchedBrushesHaveTheirDirection)
{
    const BrushCase cases[] = {
        {bsHorizontal, [](int, int dy) { return dy == 0; }},
        {bsVertical, [](int dx, int) { return dx == 0; }},
        {bsFDiagonal, [](int dx, int dy) { return dx == dy; }},  // top-left to bottom-right
        {bsBDiagonal, [](int dx, int dy) { return dx == -dy; }}, // bottom-left to top-right
    };
    for (const BrushCase& c : cases) {
        SCOPED_TRACE(c.Style);
        QImage image = NewImage(32, 32);
        {
            TCanvas canvas(&image);
            canvas.Brush().Color = clBlack;
            canvas.Brush().Style = c.Style;
            canvas.FillRect(image.rect());
        }
        const PixelSet inked = PixelsOf(image, 0);
        ASSERT_FALSE(inked.empty());
        EXPECT_LT(inked.size(), size_t(32 * 32 / 2)); // hatched, not solid
        // Every pixel on the line through an inked pixel in the hatch direction is inked too.
        const auto [x0, y0] = *inked.begin();
        // Starts from the topmost inked pixel of the leftmost inked column and follows the hatch
        // line to the edges of the image. If that pixel were (0, 5), the backward diagonal would
        // require (1, 4), (2, 3), (3, 2), (4, 1) and (5, 0) to be inked as well.
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (c.SameLine(x - x0, y - y0)) {
                    ASSERT_TRUE(inked.count({x, y})) << x << "," << y;
                }
            }
        }
    }
}

TEST(Canvas, CrossBrushesAndClearBrush)
{
    // Gives the black pixels of a fresh 32x32 image filled in one style, so that the patterns can
    // be combined as sets.
    auto fill = [](TBrushStyle style) {
        QImage image = NewImage(32, 32);
        TCanvas canvas(&image);
        canvas.Brush().Color = clBlack;
        canvas.Brush().Style = style;
        canvas.FillRect(image.rect());
        return PixelsOf(image, 0);
    };
    const PixelSet horizontal = fill(bsHorizontal), vertical = fill(bsVertical);
    const PixelSet fdiag = fill(bsFDiagonal), bdiag = fill(bsBDiagonal);
    // A cross has to be exactly the union of its two single hatches. That holds only if they are
    // laid out from the same origin; a shift in one of them would put lines in places the union
    // lacks.
    PixelSet cross = horizontal, diagCross = fdiag;
    cross.insert(vertical.begin(), vertical.end());
    diagCross.insert(bdiag.begin(), bdiag.end());
    EXPECT_EQ(fill(bsCross), cross);
    EXPECT_EQ(fill(bsDiagCross), diagCross);
    EXPECT_TRUE(fill(bsClear).empty());
    EXPECT_EQ(fill(bsSolid).size(), size_t(32 * 32));
}

// ---- pen modes, XOR and focus rectangles ----

struct PenModeCase
{
    TPenMode Mode;
    TColor Pen;
    QRgb Expected; // drawn over white
};

TEST(Canvas, PenModesOnAnOpaqueImage)
{
    // Over white: XOR with red gives cyan, NOT(white XOR red) red, and NOT
    // ignores the pen colour.
    const PenModeCase cases[] = {{pmCopy, clRed, 0xFF0000},
                                 {pmXor, clRed, 0x00FFFF},
                                 {pmNotXor, clRed, 0xFF0000},
                                 {pmNot, clRed, 0x000000},
                                 {pmNot, clYellow, 0x000000}};
    for (const PenModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Mode << " " << c.Pen);
        QImage image = NewImage(20, 10);
        {
            TCanvas canvas(&image);
            canvas.Pen().Color = c.Pen;
            canvas.Pen().Mode = c.Mode;
            canvas.MoveTo(2, 5);
            canvas.LineTo(18, 5);
            // FillRect is not subject to the pen mode.
            canvas.Brush().Color = clBlue;
            canvas.FillRect(QRect(2, 7, 3, 2));
        }
        EXPECT_EQ(At(image, 10, 5), c.Expected);
        EXPECT_EQ(image.pixel(10, 5) >> 24, 0xFFu);
        EXPECT_EQ(At(image, 3, 8), Rgb(clBlue));
    }
}

TEST(Canvas, XorRectangleDrawnTwiceRestoresTheImage)
{
    for (TBrushStyle brush : {bsClear, bsSolid}) {
        SCOPED_TRACE(brush);
        QImage image = PatternImage(30, 30);
        // The untouched copy serves twice: for the pixel values expected after the first drawing,
        // and for the whole image after the second.
        const QImage original = image;
        TCanvas canvas(&image);
        canvas.Pen().Mode = pmXor;
        canvas.Pen().Color = clWhite;
        canvas.Brush().Style = brush;
        canvas.Brush().Color = clAqua;
        const QRect r(3, 4, 20, 15);
        canvas.Rectangle(r);
        // Each pixel is XORed once: the outline with the pen, the inside with the brush.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The mask is what one drawing must change in each pixel: nothing outside, all 24
                // colour bits on the border, and the brush colour inside, or nothing there with a
                // clear brush. A corner drawn by two sides would be XORed twice and show the
                // original value instead.
                QRgb mask = 0;
                if (r.contains(x, y)) {
                    const bool border = x == r.left() || x == r.right() || y == r.top() || y == r.bottom();
                    mask = border ? Rgb(clWhite) : (brush == bsSolid ? Rgb(clAqua) : 0);
                }
                ASSERT_EQ(image.pixel(x, y), original.pixel(x, y) ^ mask) << x << "," << y;
            }
        }
        // XOR with the same mask twice gives the starting value, so this call must use the pen,
        // brush and rectangle of the first one. Callers that erase a rubber band depend on the
        // same condition.
        canvas.Rectangle(r);
        EXPECT_EQ(image, original);
    }
}

TEST(Canvas, FocusRectXorsEveryOtherBorderPixelAndTwiceRestores)
{
    const QRect r(3, 5, 17, 12);
    QImage image = PatternImage(26, 22);
    const QImage original = image;
    TCanvas canvas(&image);
    canvas.DrawFocusRect(r);
    int changed = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool border =
                r.contains(x, y) && (x == r.left() || x == r.right() || y == r.top() || y == r.bottom());
            // The dots fall where x + y is even. The corner (3, 5) adds up to 8 and is a dot, (4,
            // 5) is not, and the alternation goes on around the corners.
            const bool dot = border && ((x + y) % 2 == 0);
            const QRgb expected = dot ? (original.pixel(x, y) ^ 0xFFFFFF) : original.pixel(x, y);
            ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
            changed += dot;
        }
    }
    // The border has 17 * 12 - 15 * 10 = 54 pixels, and every other one makes 27. The bound is 17
    // + 12 - 4 = 25, so the test would notice if a side were left out.
    EXPECT_GT(changed, (r.width() + r.height()) - 4);
    canvas.DrawFocusRect(r);
    EXPECT_EQ(image, original);
}

TEST(Canvas, FocusRectAndXorPenAreDrawnPlainlyOnAnImageWithAlpha)
{
    // On an image with alpha the canvas draws instead of inverting. The second focus rectangle
    // therefore leaves the black dots of the first in place, and the XOR pen gives red over white,
    // not cyan. Drawing twice to erase does not work on such an image.
    QImage image = NewImage(20, 20, QImage::Format_ARGB32_Premultiplied);
    {
        TCanvas canvas(&image);
        canvas.DrawFocusRect(QRect(2, 2, 10, 10));
        canvas.DrawFocusRect(QRect(2, 2, 10, 10));
        canvas.Pen().Mode = pmXor;
        canvas.Pen().Color = clRed;
        canvas.MoveTo(2, 15);
        canvas.LineTo(12, 15);
    }
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));
    // An odd sum of coordinates, so this is a gap between two dots and keeps the white of the
    // background.
    EXPECT_EQ(image.pixel(3, 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(4, 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(5, 15), qRgb(255, 0, 0));
}

TEST(Canvas, FocusRectOnAPictureReplaysAsPlainDots)
{
    // A picture records drawing commands and has no pixels that could be inverted. The dots are
    // recorded as plain black ones and come out the same when replayed.
    QPicture picture;
    {
        TCanvas canvas(&picture);
        canvas.DrawFocusRect(QRect(2, 2, 10, 10));
    }
    QImage image = NewImage(20, 20);
    {
        QPainter painter(&image);
        painter.drawPicture(0, 0, picture);
    }
    EXPECT_EQ(At(image, 2, 2), 0u);
    EXPECT_EQ(At(image, 3, 2), White);
    EXPECT_EQ(At(image, 11, 11), 0u);
    // The dots at the corners (2, 2) and (11, 11) alone stretch the bounds to the full rectangle,
    // although the other two corners fall on gaps.
    EXPECT_EQ(orvtest::InkBounds(image, White), QRect(2, 2, 10, 10));
}

// ---- state changes ----

TEST(Canvas, ChangesTakeEffectAtTheNextCall)
{
    // The pen and brush are changed through the references the canvas hands out, with no call to
    // tell the canvas. Each line or fill must use the values set at that moment, and what was
    // drawn earlier keeps its colour.
    QImage image = NewImage(20, 10);
    {
        TCanvas canvas(&image);
        canvas.MoveTo(0, 1);
        canvas.LineTo(10, 1);
        canvas.Pen().Color = clRed;
        canvas.MoveTo(0, 3);
        canvas.LineTo(10, 3);
        canvas.Brush().Color = clBlue;
        canvas.FillRect(QRect(0, 5, 2, 2));
        canvas.Brush().Color = clLime;
        canvas.FillRect(QRect(4, 5, 2, 2));
        // Three pixels wide, the line at y 5 covers y 4 to 6; the two outer rows are read below.
        canvas.Pen().Width = 3;
        canvas.MoveTo(12, 5);
        canvas.LineTo(18, 5);
    }
    EXPECT_EQ(At(image, 5, 1), 0u);
    EXPECT_EQ(At(image, 5, 3), Rgb(clRed));
    EXPECT_EQ(At(image, 1, 6), Rgb(clBlue));
    EXPECT_EQ(At(image, 5, 6), Rgb(clLime));
    EXPECT_EQ(At(image, 15, 4), Rgb(clRed));
    EXPECT_EQ(At(image, 15, 6), Rgb(clRed));
}

TEST(Canvas, RefreshAfterChangingThePainterDirectly)
{
    QImage image = NewImage(20, 10);
    {
        TCanvas canvas(&image);
        canvas.Pen().Color = clRed;
        canvas.MoveTo(0, 1);
        canvas.LineTo(10, 1);
        // Sets a green pen on the painter behind the canvas's back, while Pen().Color still says
        // red. After Refresh the next line has to be drawn with the canvas's pen again, so any
        // code that alters the painter through Handle() should call it before drawing on.
        canvas.Handle()->setPen(QColor(Qt::green));
        canvas.Refresh();
        canvas.MoveTo(0, 3);
        canvas.LineTo(10, 3);
    }
    EXPECT_EQ(At(image, 5, 3), Rgb(clRed));
}

TEST(Canvas, BorrowedPainterGetsItsStateBack)
{
    QImage image = NewImage(20, 10);
    QPainter painter(&image);
    // Colour and width are unlike those the canvas uses, so a pen left over from the canvas would
    // not compare equal afterwards.
    const QPen pen(QColor(1, 2, 3), 2);
    painter.setPen(pen);
    painter.setClipRect(QRect(0, 0, 10, 10));
    {
        TCanvas canvas(&painter);
        canvas.Pen().Color = clRed;
        // Lifts the caller's clip for the time being. The line can then reach x 15, beyond the
        // clip's right edge at x 9, which the last check relies on.
        canvas.ResetClip();
        canvas.MoveTo(0, 1);
        canvas.LineTo(20, 1);
    }
    // Read after the inner block because the canvas restores the borrowed painter when it is
    // destroyed. Both the pen and the clip that ResetClip removed have to be back by then.
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_TRUE(painter.hasClipping());
    painter.end();
    EXPECT_EQ(At(image, 15, 1), Rgb(clRed));
}

// ---- clipping ----

TEST(Canvas, ClipRectSetIntersectAndReset)
{
    QImage image = NewImage(40, 30);
    TCanvas canvas(&image);
    EXPECT_EQ(canvas.ClipRect(), image.rect());
    canvas.SetClipRect(QRect(5, 5, 20, 10));
    EXPECT_EQ(canvas.ClipRect(), QRect(5, 5, 20, 10));
    // The first clip covers x 5 to 24 and y 5 to 14, the second rectangle x 10 to 39 and y 0 to
    // 11. What they share is x 10 to 24 and y 5 to 11, or 15x7 pixels at (10, 5).
    canvas.IntersectClipRect(QRect(10, 0, 30, 12));
    EXPECT_EQ(canvas.ClipRect(), QRect(10, 5, 15, 7));
    canvas.Brush().Color = clRed;
    canvas.FillRect(image.rect());
    EXPECT_EQ(orvtest::InkBounds(image, White), QRect(10, 5, 15, 7));
    canvas.ResetClip();
    EXPECT_EQ(canvas.ClipRect(), image.rect());
    canvas.Brush().Color = clBlue;
    canvas.FillRect(QRect(0, 20, 40, 2));
    EXPECT_EQ(At(image, 39, 21), Rgb(clBlue));
    // Reaches past the 40x30 image. The answer is cut to the device, which leaves 10x5 of the
    // 20x20 asked for.
    canvas.SetClipRect(QRect(30, 25, 20, 20));
    EXPECT_EQ(canvas.ClipRect(), QRect(30, 25, 10, 5));
    // The clip stays where it is on the device, but ClipRect answers in the painter's current
    // coordinates. Moving the origin 10 to the right turns the left edge from 30 into 20.
    canvas.Handle()->translate(10, 0);
    EXPECT_EQ(canvas.ClipRect(), QRect(20, 25, 10, 5));
}

TEST(Canvas, ClipRectOfAPictureIsOnlyTheClip)
{
    QPicture picture;
    TCanvas canvas(&picture);
    // A picture has no edges to cut the clip to, so without a clip the answer must be large enough
    // not to exclude anything a caller might draw. Once a clip is set, the answer is exactly that
    // clip.
    EXPECT_TRUE(canvas.ClipRect().contains(QRect(-100000, -100000, 200000, 200000)));
    canvas.SetClipRect(QRect(1, 2, 3, 4));
    EXPECT_EQ(canvas.ClipRect(), QRect(1, 2, 3, 4));
}

// ---- devices ----

void PaintScene(TCanvas& canvas)
{
    // Paints the same scene on whichever device it is given and relies on a new canvas's solid
    // brush and thin solid pen for its first calls. It has to stay within 60x40, the size of the
    // images that are compared.
    canvas.Brush().Color = clCream;
    canvas.FillRect(QRect(0, 0, 60, 40));
    canvas.Pen().Color = clNavy;
    canvas.Brush().Color = clSkyBlue;
    canvas.Rectangle(QRect(3, 3, 20, 14));
    canvas.Brush().Style = bsDiagCross;
    canvas.Brush().Color = clMaroon;
    canvas.Ellipse(QRect(26, 2, 30, 16));
    // The brush keeps its style until it is changed. Without the return to solid the polygon
    // further down would be filled with the hatch of the ellipse.
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = clTeal;
    canvas.FrameRect(QRect(2, 20, 25, 15));
    const QPoint poly[] = {{32, 22}, {56, 24}, {44, 37}};
    canvas.Brush().Color = clOlive;
    canvas.Polygon(poly, 3);
    // Straight and 45-degree lines only: other slopes may round across the
    // line differently on a device without pixels of its own.
    canvas.Pen().Color = clRed;
    canvas.MoveTo(30, 38);
    canvas.LineTo(58, 10);
    canvas.LineTo(49, 1);
    canvas.LineTo(40, 1);
    canvas.LineTo(40, 30);
    canvas.MoveTo(28, 35);
    canvas.LineTo(28, 18);
    // The dotted style comes last because it stays in force; set earlier, it would break up the
    // lines above as well.
    canvas.Pen().Style = psDot;
    canvas.MoveTo(58, 39);
    canvas.LineTo(1, 39);
}

TEST(Canvas, PictureReplaysTheSamePixelsAsAnImage)
{
    QImage direct = NewImage(60, 40);
    {
        TCanvas canvas(&direct);
        PaintScene(canvas);
    }
    QPicture picture;
    {
        TCanvas canvas(&picture);
        PaintScene(canvas);
    }
    QImage replayed = NewImage(60, 40);
    {
        QPainter painter(&replayed);
        painter.drawPicture(0, 0, picture);
    }
    // Two blank images would also agree pixel for pixel, so the scene is first checked to have
    // drawn something.
    EXPECT_NE(orvtest::InkBounds(direct, White), QRect());
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(At(replayed, x, y), At(direct, x, y)) << x << "," << y;
    }
}

// The canvas is made inside paintEvent, the place where Qt allows painting on a widget. The two
// rectangles are kept so that the test can look at them afterwards; each paint overwrites them,
// and only the latest is seen.
class PaintedWidget : public QWidget
{
public:
    QRect EventRect;
    QRect CanvasClip;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        TCanvas canvas(this);
        EventRect = event->rect();
        CanvasClip = canvas.ClipRect();
        canvas.Brush().Color = clPurple;
        canvas.FillRect(QRect(5, 6, 10, 4));
    }
};

TEST(Canvas, PaintsOnAWidgetInItsPaintEvent)
{
    PaintedWidget widget;
    widget.resize(40, 30);
    // Grabbing paints the widget without showing it. The fill covers x 5 to 14 and y 6 to 9, so
    // (14, 9) is its last pixel and (15, 9) already lies outside.
    const QImage grabbed = widget.grab().toImage();
    EXPECT_EQ(At(grabbed, 5, 6), Rgb(clPurple));
    EXPECT_EQ(At(grabbed, 14, 9), Rgb(clPurple));
    EXPECT_NE(At(grabbed, 15, 9), Rgb(clPurple));
    EXPECT_EQ(widget.CanvasClip, widget.EventRect);

    widget.show();
    // The repaint below needs a visible widget. Waiting for exposure first also keeps the initial
    // painting of the window from being mistaken for the partial one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, orvtest::HangCeiling));
    // Paints at once and only within the rectangle given, so both recorded rectangles can be
    // checked straight away. The canvas must start with the clip of the paint event, not with the
    // whole 40x30 widget.
    widget.repaint(QRect(7, 8, 12, 5));
    EXPECT_EQ(widget.EventRect, QRect(7, 8, 12, 5));
    EXPECT_EQ(widget.CanvasClip, widget.EventRect);
}

TEST(Canvas, PointSizeIsTheSameInPixelsOnEveryResolution)
{
    QImage screen = NewImage(120, 60);
    QImage print = NewImage(120, 60);
    print.setDotsPerMeterX(11811); // 300 DPI
    print.setDotsPerMeterY(11811);
    int heights[2] = {};
    QRect inks[2];
    QImage* images[2] = {&screen, &print};
    for (int i = 0; i < 2; ++i) {
        TCanvas canvas(images[i]);
        UseTestFont(canvas, 12);
        // With a solid brush TextOut would fill the whole cell, and the ink bounds would measure
        // the cell instead of the letters.
        canvas.Brush().Style = bsClear;
        heights[i] = canvas.TextHeight(QStringLiteral("H"));
        canvas.TextOut(10, 10, QStringLiteral("HH"));
        inks[i] = orvtest::InkBounds(*images[i], White);
    }
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_EQ(inks[0], inks[1]);
    // 12 points at 96 DPI are 16 pixels; the capital H of DejaVu Sans is 73% of that.
    EXPECT_NEAR(inks[0].height(), 0.73 * 16, 1.0);

    // A QFont's own point size would follow the device: the check above is not vacuous.
    QImage plain = NewImage(120, 60);
    plain.setDotsPerMeterX(11811);
    plain.setDotsPerMeterY(11811);
    {
        QPainter painter(&plain);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        painter.setPen(Qt::black);
        painter.drawText(QPoint(10, 50), QStringLiteral("HH"));
    }
    // At 300 DPI, 12 points are 50 pixels, and 73% of that is about 36. Twice the height measured
    // on the canvas is only about 24.
    EXPECT_GT(orvtest::InkBounds(plain, White).height(), 2 * inks[0].height());
}

TEST(Canvas, FontSizeAndHeight)
{
    struct Case
    {
        int Size;
        int Height; // 0: set Size
        int ExpectedPixels;
        int ExpectedSize;
    };
    // Sizes convert at 96 pixels to 72 points and are rounded: 8 points are 10.67 and become 11
    // pixels, which read back as 8.25, so 8. A height of -13 is 13 pixels, or 9.75 points, and
    // reads as 10. A positive height of 16 gives the same pixel size as -16 would, and Height()
    // answers with the negative form in each case.
    const Case cases[] = {{8, 0, 11, 8},    {9, 0, 12, 9},    {12, 0, 16, 12}, {72, 0, 96, 72},
                          {0, -20, 20, 15}, {0, -13, 13, 10}, {0, 16, 16, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Size << " " << c.Height);
        TFont font;
        if (c.Height != 0)
            font.SetHeight(c.Height);
        else
            font.SetSize(c.Size);
        EXPECT_EQ(font.Handle().pixelSize(), c.ExpectedPixels);
        EXPECT_EQ(font.Height(), -c.ExpectedPixels);
        EXPECT_EQ(font.Size(), c.ExpectedSize);
    }
    QFont pointFont(QStringLiteral("DejaVu Sans"));
    // Ten points are 13.33 pixels and become 13. The bold flag and the family name have to survive
    // the conversion from a QFont as well.
    pointFont.setPointSize(10);
    pointFont.setBold(true);
    const TFont converted(pointFont);
    EXPECT_EQ(converted.Handle().pixelSize(), 13);
    EXPECT_EQ(converted.Style(), TFontStyles(fsBold));
    EXPECT_EQ(converted.Name(), QStringLiteral("DejaVu Sans"));
}

// ---- images and pixels ----

TEST(Canvas, PixelsReadAndWrite)
{
    QImage image = NewImage(10, 10);
    TCanvas canvas(&image);
    canvas.SetPixels(3, 4, clRed);
    canvas.SetPixels(5, 6, 0x00123456);
    EXPECT_EQ(canvas.Pixels(3, 4), clRed);
    EXPECT_EQ(canvas.Pixels(5, 6), 0x00123456);
    EXPECT_EQ(canvas.Pixels(0, 0), clWhite);
    // Reading outside the image, just left of it or at x 10 of a width of 10, answers clNone
    // instead of a colour.
    EXPECT_EQ(canvas.Pixels(-1, 0), clNone);
    EXPECT_EQ(canvas.Pixels(10, 3), clNone);
    // The coordinates go through the painter's transformation: with the origin moved by (2, 2),
    // the point (1, 2) is the image pixel (3, 4) that was set to red above.
    canvas.Handle()->translate(2, 2);
    EXPECT_EQ(canvas.Pixels(1, 2), clRed);

    QPicture picture;
    TCanvas onPicture(&picture);
    // A picture has no pixels to read, so even a point that could be drawn on gives clNone.
    EXPECT_EQ(onPicture.Pixels(0, 0), clNone);
}

TEST(Canvas, DrawStretchDrawAndCopyRect)
{
    // Four different colours, one per pixel, so that a copy that is mirrored, shifted or has its
    // axes swapped shows up in the checks.
    QImage tile(2, 2, QImage::Format_RGB32);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    tile.setPixel(1, 0, qRgb(0, 255, 0));
    tile.setPixel(0, 1, qRgb(0, 0, 255));
    tile.setPixel(1, 1, qRgb(0, 0, 0));

    QImage source = NewImage(30, 20);
    TCanvas from(&source);
    from.Draw(1, 1, tile);
    EXPECT_EQ(At(source, 1, 1), 0xFF0000u);
    EXPECT_EQ(At(source, 2, 2), 0u);
    EXPECT_EQ(orvtest::InkBounds(source, White), QRect(1, 1, 2, 2));

    // Each tile pixel becomes a 4x4 block: red at x 10 to 13, green at x 14 to 17. The pure
    // colours on both sides of that border, at x 13 and 14, also show that the enlargement does
    // not blend.
    from.StretchDraw(QRect(10, 4, 8, 8), tile);
    EXPECT_EQ(At(source, 10, 4), 0xFF0000u);
    EXPECT_EQ(At(source, 13, 7), 0xFF0000u);
    EXPECT_EQ(At(source, 14, 4), 0x00FF00u);
    EXPECT_EQ(At(source, 10, 11), 0x0000FFu);
    EXPECT_EQ(At(source, 17, 11), 0u);
    EXPECT_EQ(At(source, 18, 11), White);

    // Starts fully transparent, so the copy has to write alpha too. The comparison uses pixel()
    // and not At for that reason, and column 8, just past the copied area, must still have alpha
    // 0.
    QImage target = NewImage(30, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    {
        TCanvas to(&target);
        to.CopyRect(QRect(0, 0, 8, 8), from, QRect(10, 4, 8, 8));
    }
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(target.pixel(x, y), source.pixel(10 + x, 4 + y)) << x << "," << y;
    }
    EXPECT_EQ(qAlpha(target.pixel(8, 0)), 0);

    // Overlapping copy within one canvas.
    from.CopyRect(QRect(12, 6, 8, 8), from, QRect(10, 4, 8, 8));
    // The target overlaps its source by 6x6 pixels, so the copy has to read the old content before
    // it overwrites it. Everything moves by (2, 2): green from (14, 4) to (16, 6), black from (17,
    // 11) to (19, 13), and blue from (10, 11) to (12, 13).
    EXPECT_EQ(At(source, 12, 6), 0xFF0000u);
    EXPECT_EQ(At(source, 16, 6), 0x00FF00u);
    EXPECT_EQ(At(source, 19, 13), 0u);
    EXPECT_EQ(At(source, 12, 13), 0x0000FFu);
}

// ---- text ----

constexpr unsigned NoFlags = 0;

// Renders `text` with DrawText into a white image and returns the image.
QImage RenderText(const QString& text, QRect rect, unsigned flags, int* result = nullptr, TBrushStyle brush = bsClear,
                  QSize size = QSize(200, 80))
{
    QImage image = NewImage(size.width(), size.height());
    TCanvas canvas(&image);
    UseTestFont(canvas);
    canvas.Brush().Style = brush;
    canvas.Brush().Color = clYellow;
    // DrawText takes the rectangle by reference and changes it when measuring. The parameter here
    // is a copy, so the callers can use one rectangle for several renderings.
    const int height = canvas.DrawText(text, rect, flags);
    if (result)
        *result = height;
    return image;
}

TEST(Canvas, TextOutFillsTheCellWithASolidBrush)
{
    QImage image = NewImage(120, 40);
    TCanvas canvas(&image);
    UseTestFont(canvas);
    canvas.Brush().Color = clYellow;
    const QString text = QStringLiteral("Kajak");
    const QSize extent = canvas.TextExtent(text);
    EXPECT_EQ(extent.width(), canvas.TextWidth(text));
    EXPECT_EQ(extent.height(), canvas.TextHeight(text));
    canvas.TextOut(7, 9, text);
    // The solid brush fills the whole text cell, so the ink is exactly the measured extent,
    // including the blank rows above and below the letters.
    EXPECT_EQ(orvtest::InkBounds(image, White), QRect(QPoint(7, 9), extent));
    // TextOut moves the pen position to the right end of the text at the same height, so a further
    // piece of text could be put on directly.
    EXPECT_EQ(canvas.PenPos(), QPoint(7 + extent.width(), 9));
    EXPECT_EQ(At(image, 7, 9), Rgb(clYellow));

    QImage clear = NewImage(120, 40);
    TCanvas clearCanvas(&clear);
    UseTestFont(clearCanvas);
    clearCanvas.Brush().Style = bsClear;
    clearCanvas.TextOut(7, 9, text);
    const QRect ink = orvtest::InkBounds(clear, White);
    EXPECT_TRUE(QRect(QPoint(7, 9), extent).contains(ink));
    EXPECT_LT(ink.height(), extent.height());
    EXPECT_TRUE(PixelsOf(clear, Rgb(clYellow)).empty());
}

TEST(Canvas, TextRectClipsAndFillsTheRect)
{
    QImage image = NewImage(120, 40);
    TCanvas canvas(&image);
    UseTestFont(canvas);
    canvas.Brush().Color = clYellow;
    const QRect r(10, 5, 30, 12);
    // The text starts at (4, 3), left of and above the rectangle, and is wider than it. The
    // rectangle is filled and clips the text on its sides; the position only says where the text
    // begins.
    canvas.TextRect(r, 4, 3, QStringLiteral("Wide text here"));
    EXPECT_EQ(orvtest::InkBounds(image, White), r);
    // Text is drawn (black ink) inside the rect.
    int dark = 0;
    // The yellow background has a gray value of 215, well above 100, so only the black of the
    // letters is counted.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    }
    EXPECT_GT(dark, 5);
}

struct AlignCase
{
    unsigned Flags;
    const char* Name;
};

TEST(Canvas, DrawTextHorizontalAlignment)
{
    const QRect r(20, 10, 160, 40);
    const QString text = QStringLiteral("Mint");
    const AlignCase cases[] = {{DT_LEFT, "left"}, {DT_CENTER, "center"}, {DT_RIGHT, "right"}};
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Reading order and single-line output must not move the text: left stays left with
        // DT_RTLREADING too.
        for (unsigned extra : {NoFlags, unsigned(DT_SINGLELINE), unsigned(DT_RTLREADING)}) {
            SCOPED_TRACE(extra);
            const QRect ink = orvtest::InkBounds(RenderText(text, r, c.Flags | extra), White);
            ASSERT_FALSE(ink.isNull());
            // The text is far narrower than the 160 pixels of the rectangle, so the three
            // alignments lie clearly apart and the small tolerances below cannot mix them up. They
            // allow for the blank space beside a letter.
            EXPECT_LT(ink.width(), 60);
            if (c.Flags == DT_LEFT) {
                EXPECT_NEAR(ink.left(), r.left(), 3);
            } else if (c.Flags == DT_RIGHT) {
                EXPECT_NEAR(ink.right(), r.right(), 3);
            } else {
                EXPECT_NEAR(ink.center().x(), r.center().x(), 2);
            }
            EXPECT_NEAR(ink.top(), r.top() + 3, 3);
        }
    }
}

TEST(Canvas, DrawTextVerticalAlignmentOnlyWithSingleLine)
{
    const QRect r(10, 10, 150, 60);
    const QString text = QStringLiteral("Hx");
    struct Case
    {
        unsigned Flags;
        int Where; // 0 top, 1 centre, 2 bottom
    };
    // The last two cases leave out DT_SINGLELINE, and the vertical flags then have no effect: the
    // text has to stay at the top.
    const Case cases[] = {{DT_SINGLELINE, 0},
                          {DT_SINGLELINE | DT_VCENTER, 1},
                          {DT_SINGLELINE | DT_BOTTOM, 2},
                          {DT_VCENTER, 0},
                          {DT_BOTTOM, 0}};
    const QRect top = orvtest::InkBounds(RenderText(text, r, DT_SINGLELINE), White);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Flags);
        int result = 0;
        const QRect ink = orvtest::InkBounds(RenderText(text, r, c.Flags, &result), White);
        ASSERT_FALSE(ink.isNull());
        EXPECT_EQ(ink.height(), top.height());
        switch (c.Where) {
        case 0:
            EXPECT_EQ(ink.top(), top.top());
            EXPECT_LT(ink.top(), r.top() + 6);
            break;
        case 1:
            EXPECT_NEAR(ink.center().y(), r.center().y(), 4);
            break;
        default:
            EXPECT_LE(ink.bottom(), r.bottom());
            // Neither letter goes below the baseline, so the ink ends a few rows above the bottom
            // edge of the rectangle although the text cell itself touches it.
            EXPECT_GT(ink.bottom(), r.bottom() - 8);
            EXPECT_EQ(result, r.height()); // the text's bottom is rect's bottom
            break;
        }
    }
}

TEST(Canvas, DrawTextWordBreakWraps)
{
    const QString text = QStringLiteral("alpha beta gamma delta epsilon");
    const QRect r(10, 5, 90, 70);
    int wrappedHeight = 0, singleHeight = 0;
    const QRect wrapped = orvtest::InkBounds(RenderText(text, r, DT_WORDBREAK, &wrappedHeight), White);
    // DT_NOCLIP lets the unbroken line run past the rectangle, so that its full width and height
    // can be set against the wrapped text.
    const QRect single = orvtest::InkBounds(RenderText(text, r, DT_NOCLIP, &singleHeight), White);
    EXPECT_GT(wrapped.height(), 2 * single.height());
    EXPECT_LE(wrapped.right(), r.right());
    EXPECT_GE(wrapped.left(), r.left());
    EXPECT_GT(single.right(), r.right());
    EXPECT_GE(wrappedHeight, 3 * singleHeight);
}

TEST(Canvas, DrawTextEndEllipsis)
{
    const QString text = QStringLiteral("A rather long line of text");
    const QRect r(10, 10, 100, 20);
    const QImage clipped = RenderText(text, r, DT_SINGLELINE);
    const QImage elided = RenderText(text, r, DT_SINGLELINE | DT_END_ELLIPSIS);
    const QRect ink = orvtest::InkBounds(elided, White);
    EXPECT_TRUE(r.contains(ink));
    EXPECT_NE(clipped, elided);
    // The clipped text runs into the rect's last column; the ellipsis ends before it.
    EXPECT_EQ(orvtest::InkBounds(clipped, White).right(), r.right());
    // The ellipsis is drawn within the rectangle's width, while plain clipping cuts through a
    // letter at the last column, x 109.
    EXPECT_LT(ink.right(), r.right());
    // Text that fits is not changed by the flag.
    EXPECT_EQ(RenderText(QStringLiteral("Short"), r, DT_SINGLELINE),
              RenderText(QStringLiteral("Short"), r, DT_SINGLELINE | DT_END_ELLIPSIS));
    // Each line of multi-line text is elided on its own.
    const QRect tall(10, 10, 100, 60);
    // If the flag treated the text as a single line, only one line of ink would appear; more than
    // twice the height shows that both lines are there, and the containment shows that neither
    // runs out of the rectangle.
    const QRect twoLines =
        orvtest::InkBounds(RenderText(text + QLatin1Char('\n') + text, tall, DT_END_ELLIPSIS), White);
    EXPECT_TRUE(tall.contains(twoLines));
    EXPECT_GT(twoLines.height(), 2 * ink.height());
}

TEST(Canvas, DrawTextCalcRectMeasuresOnly)
{
    QImage image = NewImage(200, 80);
    TCanvas canvas(&image);
    UseTestFont(canvas);
    const QString text = QStringLiteral("alpha beta gamma delta");

    // The 5x5 size is too small on purpose: for a single line it is no limit. Measuring replaces
    // the size and leaves the top left corner where it was.
    QRect single(10, 20, 5, 5);
    const int singleResult = canvas.DrawText(text, single, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(single.topLeft(), QPoint(10, 20));
    // The layout's fractional width rounded up, so the text surely fits the rect.
    EXPECT_GE(single.width(), canvas.TextWidth(text));
    EXPECT_LE(single.width(), canvas.TextWidth(text) + 1);
    EXPECT_EQ(single.height(), canvas.TextHeight(text));
    EXPECT_EQ(singleResult, single.height());

    // When wrapping, the width passed in is the limit for the lines, and the height of 0 plays no
    // part in the result. The width comes back reduced to the widest line, the height as that of
    // all lines, which is also the return value.
    QRect wrapped(10, 20, 80, 0);
    const int wrappedResult = canvas.DrawText(text, wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(wrapped.topLeft(), QPoint(10, 20));
    EXPECT_LE(wrapped.width(), 80);
    EXPECT_GT(wrapped.width(), canvas.TextWidth(QStringLiteral("alpha")));
    EXPECT_GE(wrapped.height(), 3 * canvas.TextHeight(text));
    EXPECT_EQ(wrappedResult, wrapped.height());

    // A word wider than the rect widens it.
    QRect narrow(0, 0, 10, 0);
    canvas.DrawText(QStringLiteral("extraordinary"), narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(narrow.width(), canvas.TextWidth(QStringLiteral("extraordinary")));
    EXPECT_LE(narrow.width(), canvas.TextWidth(QStringLiteral("extraordinary")) + 1);

    // Line breaks in the text count without any flag. The width follows the widest of the three
    // lines, the height all of them.
    QRect lines(0, 0, 0, 0);
    canvas.DrawText(QStringLiteral("a\nbbbb\ncc"), lines, DT_CALCRECT);
    EXPECT_GE(lines.width(), canvas.TextWidth(QStringLiteral("bbbb")));
    EXPECT_LE(lines.width(), canvas.TextWidth(QStringLiteral("bbbb")) + 1);
    EXPECT_GE(lines.height(), 3 * canvas.TextHeight(QStringLiteral("a")));

    // The prefix character takes up no width, so a rectangle measured this way fits the text as it
    // will be drawn.
    QRect prefixed(0, 0, 0, 0);
    canvas.DrawText(QStringLiteral("&Open"), prefixed, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GE(prefixed.width(), canvas.TextWidth(QStringLiteral("Open")));
    EXPECT_LE(prefixed.width(), canvas.TextWidth(QStringLiteral("Open")) + 1);

    // Covers all the measuring calls above, which shared this one image: none of them may leave a
    // pixel.
    EXPECT_TRUE(orvtest::InkBounds(image, White).isNull());
}

TEST(Canvas, DrawTextClipsUnlessNoClip)
{
    const QString text = QStringLiteral("Overflowing text");
    // Only 8 pixels high, less than a line of this 16 pixel font, and narrower than the text. The
    // output therefore overflows downwards as well as to the right once clipping is off.
    const QRect r(20, 20, 40, 8);
    const QRect clipped = orvtest::InkBounds(RenderText(text, r, NoFlags), White);
    const QRect unclipped = orvtest::InkBounds(RenderText(text, r, DT_NOCLIP), White);
    EXPECT_TRUE(r.contains(clipped));
    EXPECT_GT(unclipped.right(), r.right() + 20);
    EXPECT_GT(unclipped.bottom(), r.bottom());
}

// Each text is compared as a whole image with the text it should look like, drawn with prefixes
// turned off. Equality thus also means that the letter after the prefix gets no underline.
TEST(Canvas, DrawTextPrefixes)
{
    const QRect r(10, 10, 180, 30);
    struct Case
    {
        const char* Text;
        unsigned Flags;
        const char* SameAs; // drawn with DT_NOPREFIX
    };
    const Case cases[] = {
        {"&Open", NoFlags, "Open"},
        {"A&&B", NoFlags, "A&B"},
        {"&Open", DT_NOPREFIX, "&Open"},
        {"Save &as", DT_SINGLELINE, "Save as"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const QImage drawn = RenderText(QString::fromUtf8(c.Text), r, c.Flags);
        const QImage expected = RenderText(QString::fromUtf8(c.SameAs), r, c.Flags | DT_NOPREFIX);
        EXPECT_EQ(drawn, expected);
    }
    // And the prefix character really is drawn when asked to be.
    EXPECT_NE(RenderText(QStringLiteral("&Open"), r, DT_NOPREFIX), RenderText(QStringLiteral("Open"), r, DT_NOPREFIX));
}

TEST(Canvas, DrawTextFillsTheTextBackgroundWithASolidBrush)
{
    const QRect r(10, 10, 180, 30);
    const QImage solid = RenderText(QStringLiteral("Lamp"), r, DT_SINGLELINE, nullptr, bsSolid);
    const QImage clear = RenderText(QStringLiteral("Lamp"), r, DT_SINGLELINE, nullptr, bsClear);
    const PixelSet background = PixelsOf(solid, Rgb(clYellow));
    EXPECT_GT(background.size(), 100u);
    EXPECT_TRUE(PixelsOf(clear, Rgb(clYellow)).empty());
    const QRect ink = orvtest::InkBounds(solid, White);
    EXPECT_TRUE(ink.contains(orvtest::InkBounds(clear, White)));
    // The background begins at the rectangle's own corner, although the letters start further in
    // and lower down.
    EXPECT_EQ(ink.topLeft(), r.topLeft());
}

TEST(Canvas, TestSceneLooksRight)
{
    QImage image = NewImage(320, 200);
    {
        TCanvas canvas(&image);
        canvas.Brush().Color = clBtnFace;
        canvas.FillRect(image.rect());
        canvas.Pen().Color = clNavy;
        canvas.Brush().Color = clWhite;
        canvas.Rectangle(QRect(10, 10, 140, 80));
        canvas.Brush().Color = clSkyBlue;
        canvas.Ellipse(QRect(170, 10, 140, 80));
        const QPoint star[] = {{240, 100}, {255, 140}, {300, 140}, {265, 165}, {280, 195},
                               {240, 175}, {200, 195}, {215, 165}, {180, 140}, {225, 140}};
        canvas.Brush().Color = clYellow;
        canvas.Pen().Color = clMaroon;
        canvas.Polygon(star, 10);
        canvas.Pen().Color = clRed;
        canvas.Pen().Width = 3;
        canvas.MoveTo(10, 190);
        canvas.LineTo(160, 100);
        // Back to one pixel before the dashes; the width set for the red line would otherwise
        // carry over.
        canvas.Pen().Width = 1;
        canvas.Pen().Style = psDash;
        canvas.MoveTo(10, 100);
        canvas.LineTo(160, 100);

        UseTestFont(canvas, 9);
        canvas.Brush().Style = bsClear;
        QRect left(14, 14, 132, 20);
        canvas.DrawText(QStringLiteral("&Left aligned"), left, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        QRect center(14, 34, 132, 20);
        canvas.DrawText(QStringLiteral("Centered"), center, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        QRect ellipsis(14, 54, 132, 20);
        canvas.DrawText(QStringLiteral("An ellipsis cuts this long text"), ellipsis,
                        DT_RIGHT | DT_SINGLELINE | DT_END_ELLIPSIS);
        QRect wrapped(180, 25, 120, 50);
        canvas.DrawText(QStringLiteral("Word break wraps in the ellipse"), wrapped, DT_CENTER | DT_WORDBREAK);
        canvas.Brush().Style = bsSolid;
        canvas.Brush().Color = clInfoBk;
        canvas.Font().Color = clInfoText;
        canvas.TextOut(20, 120, QStringLiteral("TextOut on a brush"));
        // Drawn after the text, with a margin of 4 pixels around the cell: the text starts at (20,
        // 120), the dots at (16, 116). Since the dots invert what lies beneath them, the order
        // matters.
        canvas.DrawFocusRect(QRect(16, 116, canvas.TextWidth(QStringLiteral("TextOut on a brush")) + 8,
                                   canvas.TextHeight(QStringLiteral("T")) + 8));
    }
    // Saves the scene for looking at; the test itself only requires that a path comes back and
    // checks a few chosen pixels.
    const QString path = orvtest::SaveImage(image, QStringLiteral("CanvasScene.png"));
    EXPECT_FALSE(path.isEmpty());
    // The white rectangle's corners are its outermost outline pixels, 10 + 140 - 1 = 149 and 10 +
    // 80 - 1 = 89, and (150, 90) is background again.
    EXPECT_EQ(At(image, 10, 10), Rgb(clNavy));
    EXPECT_EQ(At(image, 149, 89), Rgb(clNavy));
    EXPECT_EQ(At(image, 150, 90), Rgb(clBtnFace));
    EXPECT_EQ(At(image, 240, 150), Rgb(clYellow));
    EXPECT_EQ(At(image, 240, 100), Rgb(clMaroon));
    EXPECT_EQ(At(image, 175, 50), Rgb(clSkyBlue));
    // The sum 16 + 116 is even, so this corner is a dot and shows the inverted background; its
    // neighbour at x 17 is a gap and keeps the colour.
    EXPECT_EQ(At(image, 16, 116), Rgb(clBtnFace) ^ 0xFFFFFF);
    EXPECT_EQ(At(image, 17, 116), Rgb(clBtnFace));
}

// A column fit measures with remembered extents while each cell assigns the
// tree's font and restyles it: every measure must be the one a plain canvas
// takes in the same font, whichever font came before it.
TEST(Canvas, RememberedExtentsAndAssignedFontsMeasureAsPlainOnes)
{
    QFont points(QStringLiteral("DejaVu Sans"));
    points.setPointSize(10);
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(17);
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSize(10);
    struct TStep
    {
        const QFont* Font;
        TFontStyles Style;
        QString Text;
    };
    const QString wide = QStringLiteral("Halle 1 WWW");
    const QString narrow = QStringLiteral("iii 05.01.2026");
    // Plain point text returns after bold, and again after the pixel-sized and serif fonts, with
    // the same string. An extent remembered for the string alone, or for the string and family
    // without size and style, would come back wrong in one of the later steps.
    const std::vector<TStep> steps{
        {&points, {}, wide},       {&points, fsBold, wide},
        {&points, {}, wide},       {&points, fsItalic, narrow},
        {&pixels, {}, wide},       {&points, {}, narrow},
        {&pixels, fsBold, narrow}, {&serif, {}, wide},
        {&points, fsBold, wide},   {&serif, fsBold | fsItalic, wide},
        {&points, {}, wide},       {&pixels, {}, wide},
    };
    // Four by four pixels are enough, since this test measures text and draws none.
    QImage image = NewImage(4, 4);
    TCanvas remembering(&image);
    remembering.SetRememberTextExtents(true);
    for (size_t i = 0; i < steps.size(); ++i) {
        const TStep& step = steps[i];
        remembering.Font().Assign(*step.Font);
        remembering.Font().SetStyle(step.Style);
        const QSize remembered = remembering.TextExtent(step.Text);

        // A new canvas for each step has no earlier fonts or measures to be influenced by, and
        // remembering is not turned on for it.
        QImage other = NewImage(4, 4);
        TCanvas plain(&other);
        plain.Font().Assign(*step.Font);
        plain.Font().SetStyle(step.Style);
        EXPECT_EQ(remembered, plain.TextExtent(step.Text)) << "step " << i;
        // The fonts themselves must agree as well, so that a wrong font that happens to give the
        // same extent is noticed.
        EXPECT_EQ(remembering.Font().Handle(), plain.Font().Handle()) << "step " << i;
        EXPECT_EQ(remembering.Font().Style(), step.Style) << "step " << i;
    }
    // A new font is the application's, its size converted to pixels, even
    // though nothing was assigned before it.
    const QFont application = QGuiApplication::font();
    // A QFont set in pixels reports a point size of -1, and the conversion below would then have
    // nothing to work on.
    ASSERT_GT(application.pointSizeF(), 0);
    EXPECT_EQ(TFont().Handle().pixelSize(), TFont::PointsToPixels(application.pointSizeF()));
    // The steps do tell the fonts apart.
    QImage other = NewImage(4, 4);
    // Confirms that bold and the 17 pixel font change the width of the same string. If they did
    // not, the steps above would pass even with one extent used for everything.
    TCanvas plain(&other);
    plain.Font().Assign(points);
    const int normal = plain.TextWidth(wide);
    plain.Font().SetStyle(fsBold);
    EXPECT_NE(plain.TextWidth(wide), normal);
    plain.Font().Assign(pixels);
    EXPECT_NE(plain.TextWidth(wide), normal);
}

} // namespace
