/*
 * Checks the general helper routines: wildcard matching, hashing, text splitting, colours,
 * drawing, curved arrows and file search. Most tests compare a result with a fixed table of
 * values, while the wildcard matcher is also held against a simple recursive version on random
 * input. Drawing tests paint into a white image and then read single pixels and the bounds of the
 * ink. The tests share no state, so their order does not matter.
 */
#include "document/Helper.h"
#include "common/HangCeiling.h"

#include "common/TestSupport.h"
#include "platform/Canvas.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <random>

namespace {

// --- Wildcards -----------------------------------------------------------------------------------------------

// The recursive definition, step by step: exponential on some masks, but
// the yardstick the matcher must agree with.
bool ReferenceMatch(QStringView text, QStringView mask)
{
    // Must come before the test for an empty text: this is how "*" matches an empty text while
    // "**" does not.
    if (mask == u"*")
        return true;
    if (text.isEmpty())
        return mask.isEmpty();
    if (mask.isEmpty())
        return false;
    // The star takes either nothing or one more character and stays in force. Trying both ways at
    // each star is what makes this exponential.
    if (mask[0] == u'*')
        return ReferenceMatch(text, mask.mid(1)) || ReferenceMatch(text.mid(1), mask);
    // Reached with both sides non-empty, so the first characters may be read. Each of the two
    // cases uses up one character on both sides.
    if (mask[0] == u'?' || mask[0] == text[0])
        return ReferenceMatch(text.mid(1), mask.mid(1));
    return false;
}

// The cases fix the odd rule for a doubled star at the end: "a**" matches "ab", because a "b" is
// left for the first star, but "ab**" does not, because the text is used up with two stars to go.
TEST(HelperWildcardTest, KnownMasks)
{
    const struct
    {
        const char* text;
        const char* mask;
        bool matches;
    } cases[] = {
        {"abc", "a*", true},
        {"abc", "?bc", true},
        {"abc", "*", true},
        {"abc", "abc*", true},
        {"", "", true},
        {"", "*", true},
        {"", "**", false},
        {"abc", "", false},
        {"abc", "a?", false},
        {"abc", "*c", true},
        {"abc", "*b", false},
        {"ab", "a**", true},
        {"ab", "ab**", false},
        {"ab", "a**b", true},
        {"abc", "a*b*c", true},
        {"abc", "??", false},
        {"abc", "???", true},
        {"aXbXc", "a*c", true},
        {"a", "*a**", false},
        {"ab", "*?*", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.mask);
        const QString text = QString::fromLatin1(c.text);
        const QString mask = QString::fromLatin1(c.mask);
        EXPECT_EQ(WildcardMatchChars(text, mask), c.matches);
        // The same table also tests the reference, so the random comparison below rests on a
        // yardstick that has been checked itself.
        EXPECT_EQ(ReferenceMatch(text, mask), c.matches);
    }
}

TEST(HelperWildcardTest, AgreesWithTheRecursiveDefinitionOnRandomTextsAndMasks)
{
    std::mt19937 random(20240611);
    // Two letters only, so that random texts and masks match often enough. In the mask letters,
    // half are wildcards.
    const QString textLetters = QStringLiteral("ab");
    const QString maskLetters = QStringLiteral("ab*?");
    // Lengths run from 0 to the maximum inclusive, so empty texts and empty masks occur too. Seven
    // characters keep the exponential reference quick.
    const auto draw = [&random](const QString& letters, int maxLength) {
        const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
        QString s;
        for (int i = 0; i < length; ++i)
            s += letters[std::uniform_int_distribution<int>(0, int(letters.size()) - 1)(random)];
        return s;
    };
    int matches = 0;
    for (int round = 0; round < 20000; ++round) {
        const QString text = draw(textLetters, 7);
        const QString mask = draw(maskLetters, 7);
        const bool expected = ReferenceMatch(text, mask);
        ASSERT_EQ(WildcardMatchChars(text, mask), expected) << text.toStdString() << " / " << mask.toStdString();
        matches += expected ? 1 : 0;
    }
    // Both outcomes were exercised in earnest.
    EXPECT_GT(matches, 2000);
    EXPECT_LT(matches, 18000);
}

// Has no time limit of its own: a matcher that tried each split of the text among the stars would
// simply not finish.
TEST(HelperWildcardTest, PathologicalMaskAndLongTextsAnswerAtOnce)
{
    // The recursive definition takes billions of steps on these.
    const QString text(2000, QLatin1Char('a'));
    // The text holds no "b", so a backtracking matcher would try all ways to place the letters
    // before giving up.
    EXPECT_FALSE(WildcardMatchChars(text, QStringLiteral("*a*a*a*a*a*a*a*a*a*a*b")));
    EXPECT_TRUE(WildcardMatchChars(text + QLatin1Char('b'), QStringLiteral("*a*a*a*a*a*a*a*a*a*a*b")));
    // Longer than 255 characters: matched whole.
    EXPECT_TRUE(WildcardMatchChars(text, QString(600, QLatin1Char('?')) + QLatin1Char('*')));
    // Each question mark needs a character of its own, and the text is one short of 2001.
    EXPECT_FALSE(WildcardMatchChars(text, QString(2001, QLatin1Char('?'))));
}

TEST(HelperWildcardTest, CaseFoldingUnlessCaseSensitive)
{
    // The same name and mask are tried both ways, so only the last argument decides.
    EXPECT_TRUE(MatchesWildcard(QStringLiteral("Plan.ORV"), QStringLiteral("*.orv"), false));
    EXPECT_FALSE(MatchesWildcard(QStringLiteral("Plan.ORV"), QStringLiteral("*.orv"), true));
    // Letter by letter: "ß" has no one-letter capital and stays as it is.
    EXPECT_TRUE(MatchesWildcard(QStringLiteral("größe"), QStringLiteral("GRÖ?E"), false));
    EXPECT_TRUE(MatchesWildcard(QStringLiteral("STRAßE"), QStringLiteral("straße"), false));
}

// --- Hash, quoted parts, small routines ----------------------------------------------------------------------

TEST(HelperTest, ElfHashVectors)
{
    EXPECT_EQ(ElfHash(u""), 0);
    EXPECT_EQ(ElfHash(u"A"), 65);
    // Each character shifts the hash up by four bits and is then added.
    EXPECT_EQ(ElfHash(u"AB"), 65 * 16 + 66);
    // Long enough for the high nibble to fold back.
    EXPECT_EQ(ElfHash(u"The quick brown fox jumps over the lazy dog"), 69733463);
    // Letters beyond ASCII count with their UTF-16 value, "ü" as 252 and "ß" as 223: 71, 1250,
    // 20252, 324255, 5188181.
    EXPECT_EQ(ElfHash(u"Grüße"), 5188181);
}

TEST(HelperTest, QuotedParts)
{
    // Holds two filled parts, an empty one and a quote that is never closed. The unclosed one is
    // no part, and text between the parts is skipped.
    const QString text = QStringLiteral(R"(x "one","two, three" y "" "open)");
    const struct
    {
        int index;
        const char* part;
    } cases[] = {{0, "one"}, {1, "two, three"}, {2, ""}, {3, ""}, {-1, ""}, {99, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetQuotedPart(text, c.index), QString::fromLatin1(c.part)) << c.index;
    // By index, the empty part 2 and the missing part 3 both read as an empty string. Only the
    // list tells them apart, by its size of three.
    EXPECT_EQ(GetQuotedParts(text), (QStringList{QStringLiteral("one"), QStringLiteral("two, three"), QString()}));
    EXPECT_TRUE(GetQuotedParts(u"no quotes").isEmpty());
}

TEST(HelperTest, OrderInts)
{
    int a = 5, b = 2;
    OrderInts(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);
    // Called again on ordered values, which a routine that merely swapped would reverse.
    OrderInts(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);
}

TEST(HelperTest, AppendDefaultColorsCountsFromTheOldEnd)
{
    std::vector<TColor> colors{clRed, clRed, clRed};
    // The number is the size wanted, not the count to add: three colours become five by adding
    // two. A smaller size cuts the list, and a negative one empties it.
    AppendDefaultColors(colors, 5);
    EXPECT_EQ(colors, (std::vector<TColor>{clRed, clRed, clRed, 0x008080, 0x00FFFF}));
    AppendDefaultColors(colors, 2);
    EXPECT_EQ(colors, (std::vector<TColor>{clRed, clRed}));
    std::vector<TColor> fresh;
    AppendDefaultColors(fresh, 12);
    ASSERT_EQ(fresh.size(), 12u);
    EXPECT_EQ(fresh[5], 0xFFFFFF);
    EXPECT_EQ(fresh[9], 0x800000);
    // The colour that came first after the three reds above turns up here at index 10, directly
    // after 0x800000.
    EXPECT_EQ(fresh[10], 0x008080);
    AppendDefaultColors(fresh, -1);
    EXPECT_TRUE(fresh.empty());
}

// --- Colours -------------------------------------------------------------------------------------------------

TEST(HelperColorTest, HsvOfPrimariesAndHue360)
{
    // For (1, 0, 0.5) the hue comes out as -30 degrees and is turned to 330. Grey and black have
    // no hue, and black would also divide by zero for the saturation; both are given as 0.
    const struct
    {
        double r, g, b, h, s, v;
    } cases[] = {
        {1, 0, 0, 0, 1, 1},     {0, 1, 0, 120, 1, 1},       {0, 0, 1, 240, 1, 1},
        {1, 0, 0.5, 330, 1, 1}, {0.5, 0.5, 0.5, 0, 0, 0.5}, {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting at -1, a value no result has, shows an output that was never written.
        double h = -1, s = -1, v = -1;
        RGBToHSV(c.r, c.g, c.b, h, s, v);
        EXPECT_DOUBLE_EQ(h, c.h);
        EXPECT_DOUBLE_EQ(s, c.s);
        EXPECT_DOUBLE_EQ(v, c.v);
        double r = -1, g = -1, b = -1;
        HSVToRGB(h, s, v, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-12);
        EXPECT_NEAR(g, c.g, 1e-12);
        EXPECT_NEAR(b, c.b, 1e-12);
    }
    double r0, g0, b0, r360, g360, b360;
    HSVToRGB(0, 0.7, 0.9, r0, g0, b0);
    // Hue 360 must act exactly like 0. Cut into sectors of 60 degrees it would otherwise fall into
    // a seventh one.
    HSVToRGB(360, 0.7, 0.9, r360, g360, b360);
    EXPECT_EQ(r0, r360);
    EXPECT_EQ(g0, g360);
    EXPECT_EQ(b0, b360);
    EXPECT_EQ(HSVToColor(360, 1, 1), clRed);
    EXPECT_EQ(HSVToColor(60, 1, 1), clYellow);
}

// The comparison is exact, so the way back has to round each channel to the nearest value; cutting
// off the fraction could lose one step.
TEST(HelperColorTest, ColorRoundTripsThroughHsv)
{
    for (TColor color : {clRed, clTeal, clSkyBlue, clCream, TColor(0x123456), clBlack, clWhite}) {
        double h, s, v;
        ColorToHSV(color, h, s, v);
        EXPECT_EQ(HSVToColor(h, s, v), color) << std::hex << color;
    }
}

TEST(HelperColorTest, BlendBrightnessAndContrast)
{
    const TColor base = RGBToColor(10, 100, 200);
    const TColor other = RGBToColor(30, 0, 255);
    // The percentage is the share of the second colour: 0 leaves the first as it is and 100 gives
    // the second.
    EXPECT_EQ(BlendColors(base, other, 0), base);
    EXPECT_EQ(BlendColors(base, other, 100), other);
    // Halves round to even: 0.5 -> 0, 1.5 -> 2, -0.5 -> 0.
    EXPECT_EQ(BlendColors(RGBToColor(0, 0, 1), RGBToColor(1, 3, 0), 50), RGBToColor(0, 2, 1));
    // Two full channels blended must not carry into the top byte, which has to stay zero in a
    // plain colour.
    EXPECT_EQ(static_cast<uint32_t>(BlendColors(TColor(0x00FFFFFF), TColor(0x00FFFFFF), 50)) >> 24, 0u);

    // The choice depends on the largest channel as a share of 255. Up to and including 0.8 the
    // text is white, above it black: 204 / 255 is exactly 0.8, and 205 is just over.
    EXPECT_EQ(ContrastTextColor(clBlack), clWhite);
    EXPECT_EQ(ContrastTextColor(clWhite), clBlack);
    EXPECT_EQ(ContrastTextColor(RGBToColor(204, 0, 0)), clWhite); // value exactly 0.8
    EXPECT_EQ(ContrastTextColor(RGBToColor(205, 0, 0)), clBlack);

    EXPECT_EQ(ChangeColorBrightness(clTeal, 0), clTeal);
    // A positive percentage moves the largest channel that far towards 255, so 100 turns teal into
    // the full colour of the same hue. A negative one moves it towards 0, so -50 turns 100 into
    // 50.
    EXPECT_EQ(ChangeColorBrightness(clTeal, 100), clAqua);
    EXPECT_EQ(ChangeColorBrightness(clTeal, -100), clBlack);
    EXPECT_EQ(ChangeColorBrightness(RGBToColor(0, 0, 100), -50), RGBToColor(0, 0, 50));
    EXPECT_EQ(ChangeColorBrightness(RGBToColor(0, 0, 100), 40), RGBToColor(0, 0, 162)); // 100 + 155 * 0.4
}

// --- Drawing -------------------------------------------------------------------------------------------------

QImage WhiteImage(int width, int height)
{
    // The format has no transparency, so pixels read back are opaque and compare equal to qRgb
    // values.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(HelperDrawingTest, WavyLineSteps)
{
    QImage image = WhiteImage(40, 30);
    {
        // The canvas ends with this block, before any pixel of the image is read. The other
        // drawing tests keep the same order.
        TCanvas canvas(&image);
        DrawWavyLine(canvas, 10, 20, 7, 0);
        // A negative width draws nothing; a stray pixel from it would widen the ink bounds checked
        // at the end.
        DrawWavyLine(canvas, 30, 10, -1, 0);
    }
    const QRgb red = qRgb(255, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    // (x + phase) % 4: 0 and 1 on row y - 1, 2 and 3 on row y - 2.
    for (int x = 10; x <= 17; ++x) {
        // x = 10 leaves 2 and lies on row 18, x = 12 leaves 0 and lies on row 19. A width of 7
        // includes both ends and so covers eight columns, 10 to 17.
        const bool low = x % 4 < 2;
        EXPECT_EQ(image.pixel(x, low ? 19 : 18), red) << x;
        EXPECT_EQ(image.pixel(x, low ? 18 : 19), white) << x;
        EXPECT_EQ(image.pixel(x, 20), white) << x;
        EXPECT_EQ(image.pixel(x, 17), white) << x;
    }
    EXPECT_EQ(image.pixel(9, 18), white);
    EXPECT_EQ(image.pixel(9, 19), white);
    EXPECT_EQ(image.pixel(18, 18), white);
    EXPECT_EQ(image.pixel(18, 19), white);
    EXPECT_EQ(orvtest::InkBounds(image, white), QRect(10, 18, 8, 2));
}

TEST(HelperDrawingTest, FocusRectDraggedAnyWayIsTheSame)
{
    const QRect normal(5, 6, 10, 8);
    QImage expected = WhiteImage(30, 30);
    {
        TCanvas canvas(&expected);
        canvas.DrawFocusRect(normal);
    }
    // Makes sure that the expected image holds a rectangle at all, since two blank images would
    // compare equal as well.
    ASSERT_EQ(orvtest::InkBounds(expected, qRgb(255, 255, 255)), normal);
    // The same band dragged from each of its four corners.
    for (const QRect& dragged : {normal, QRect(15, 6, -10, 8), QRect(5, 14, 10, -8), QRect(15, 14, -10, -8)}) {
        QImage image = WhiteImage(30, 30);
        {
            TCanvas canvas(&image);
            DrawFocusRectNormalized(canvas, dragged);
        }
        EXPECT_EQ(image, expected) << dragged.x() << "," << dragged.y() << " " << dragged.width() << "x"
                                   << dragged.height();
    }
}

TEST(HelperDrawingTest, PrintBitmapStretchesWithoutSmoothing)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    picture.setPixel(1, 1, qRgb(0, 0, 0));
    QImage page = WhiteImage(40, 40);
    {
        QPainter painter(&page);
        // Smoothing is switched on by purpose: the routine has to stretch without it whatever the
        // painter is set to.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        PrintBitmap(painter, 10, 10, picture, 20, 20);
    }
    // Each source pixel becomes a block of 10 by 10. The blocks meet between 19 and 20, so the
    // pixels next to that edge must show pure colours, with no mixture.
    EXPECT_EQ(page.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(19, 19), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(20, 19), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(19, 20), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(29, 29), qRgb(0, 0, 0));
    EXPECT_EQ(orvtest::InkBounds(page, qRgb(255, 255, 255)), QRect(10, 10, 20, 20));
}

TEST(HelperDrawingTest, AverageCharSizeOfTheCanvasFont)
{
    QImage image = WhiteImage(10, 10);
    TCanvas canvas(&image);
    canvas.Font().SetHeight(-20);
    const QSize size = GetAverageCharSize(canvas);
    const QFontMetrics metrics(canvas.Font().Handle());
    // The width is the mean over the 52 letters, cut to a whole number.
    EXPECT_EQ(size.width(),
              metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52);
    EXPECT_EQ(size.height(), metrics.height());
    // Guards against a font that measures next to nothing, with which the comparisons above could
    // hold by chance.
    EXPECT_GT(size.width(), 5);
}

// A widget that records the region of its last paint.
class TPaintRecorder : public QWidget
{
public:
    QRegion Painted;

protected:
    // Regions are added up, because the system may deliver one repaint in several events.
    void paintEvent(QPaintEvent* event) override { Painted += event->region(); }
};

TEST(HelperDrawingTest, InvalidateEllipseRepaintsTheEllipseOnly)
{
    TPaintRecorder widget;
    widget.resize(200, 200);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, orvtest::HangCeiling));
    // Paints still pending from showing the window must be handled before the record is cleared,
    // or they would count as part of the ellipse.
    QCoreApplication::processEvents();
    widget.Painted = QRegion();
    // The rectangle covers x from 20 to 119 and y from 40 to 99, so 120 and 100 lie one pixel
    // beyond it.
    InvalidateEllipse(&widget, QRect(20, 40, 100, 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !widget.Painted.isEmpty(); }, orvtest::HangCeiling));
    EXPECT_TRUE(widget.Painted.contains(QPoint(70, 70)));  // centre
    EXPECT_TRUE(widget.Painted.contains(QPoint(120, 70))); // right edge, widened by one
    EXPECT_TRUE(widget.Painted.contains(QPoint(70, 100))); // bottom edge, widened by one
    // Seen from the centre (70, 70) with radii 50 and 30, this point gives 0.92 + 0.87 = 1.79,
    // well over the 1 of the outline.
    EXPECT_FALSE(widget.Painted.contains(QPoint(22, 42))); // the corner outside the ellipse
    EXPECT_FALSE(widget.Painted.contains(QPoint(10, 10)));
}

// --- Curved arrows -------------------------------------------------------------------------------------------

std::vector<QPoint> PointsOf(const std::array<QPoint, 11>& points)
{
    return std::vector<QPoint>(points.begin(), points.end());
}

// The eleven points form a closed outline: 0 and 10 are the start and 5 is the tip. Point 4 lies
// on the straight line between the ends, one head length behind the tip: 100 - 70 = 30 at 96 dpi
// and 220 - 160 = 60 at 192 dpi.
TEST(HelperArrowTest, PointsOfKnownGeometries)
{
    // Worked out by hand from the construction, rounded half to even.
    EXPECT_EQ(PointsOf(CurvedArrowPoints(96, QPoint(0, 0), QPoint(100, 0), 1)), (std::vector<QPoint>{{0, 0},
                                                                                                     {11, -6},
                                                                                                     {42, -23},
                                                                                                     {75, -4},
                                                                                                     {70, 0},
                                                                                                     {100, 0},
                                                                                                     {85, -26},
                                                                                                     {84, -19},
                                                                                                     {47, -41},
                                                                                                     {12, -7},
                                                                                                     {0, 0}}));
    // Twice the resolution doubles the head; pointing down.
    EXPECT_EQ(PointsOf(CurvedArrowPoints(192, QPoint(10, 20), QPoint(10, 220), 1)), (std::vector<QPoint>{{10, 20},
                                                                                                         {23, 42},
                                                                                                         {57, 105},
                                                                                                         {19, 171},
                                                                                                         {10, 160},
                                                                                                         {10, 220},
                                                                                                         {62, 190},
                                                                                                         {48, 188},
                                                                                                         {91, 113},
                                                                                                         {24, 45},
                                                                                                         {10, 20}}));
    // Pointing up: the head still lies behind the tip.
    const std::array<QPoint, 11> up = CurvedArrowPoints(96, QPoint(10, 100), QPoint(10, 0), 1);
    // The tip is at y = 0, so the head's base lies at larger y, 30 pixels below it.
    EXPECT_EQ(up[4], QPoint(10, 30));
    EXPECT_EQ(up[3], QPoint(6, 25));
}

TEST(HelperArrowTest, DrawnArrowAndRegionCoverTheHead)
{
    QImage image = WhiteImage(140, 80);
    // The head's size follows the resolution of the device, so the image has to state one: 3780
    // dots per metre times 0.0254 is 96 dpi.
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(3780);
    const QPoint a(10, 60);
    const QPoint b(120, 60);
    {
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        DrawCurvedArrow(painter, a, b, 1, 1);
    }
    // Inside the head, just behind the tip; and far off the arrow.
    EXPECT_EQ(image.pixel(110, 55), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(130, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(60, 75), qRgb(255, 255, 255));
    // The region is built from the same ends and the same device, so it must hold the inner point
    // that was painted and leave out the far one.
    const QRegion region = CurvedArrowRegion(&image, a, b, 1);
    EXPECT_TRUE(region.contains(QPoint(110, 55)));
    EXPECT_FALSE(region.contains(QPoint(130, 10)));
    orvtest::SaveImage(image, QStringLiteral("curved_arrow.png"));

    // The outline only, and no drawing for a mode that is none of the three.
    for (int mode : {0, 3}) {
        QImage outline = WhiteImage(140, 80);
        outline.setDotsPerMeterX(3780);
        {
            QPainter painter(&outline);
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::black);
            DrawCurvedArrow(painter, a, b, 1, mode);
        }
        // Mode 0 leaves the inside of the head white although a black brush is set.
        EXPECT_EQ(outline.pixel(110, 55), qRgb(255, 255, 255)) << mode;
        // The base of the head is at x = 120 - 30 = 90, so the outline runs along y = 60 from
        // there to the tip and passes x = 100. Ink is expected there in mode 0 and not in mode 3.
        EXPECT_EQ(outline.pixel(100, 60) == qRgb(0, 0, 0), mode == 0) << mode;
    }
}

// --- Files ---------------------------------------------------------------------------------------------------

TEST(HelperFilesTest, FindFilesOneLevelDeep)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    // Two folders must stay unsearched: "sub/deeper", which is one level too deep, and the hidden
    // one.
    for (const char* folder : {"sub", "sub/deeper", ".hidden"})
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(folder)));
    for (const char* name : {"a.txt", "b.TXT", "c.doc", "sub/d.txt", "sub/deeper/e.txt", ".hidden/f.txt"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList names;
    FindFiles(names, dir.path(), QStringLiteral("*.txt"), true, false);
    // The mask ignores case, which brings in "b.TXT". Files of the folder itself come as bare
    // names, but one from a subfolder carries its path even though the last argument is false.
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.TXT"),
                                  dir.path() + QStringLiteral("/sub/d.txt")}));
    QStringList withPath{QStringLiteral("kept")};
    // Results are added to what the list already holds, and the slash at the end of the folder
    // must not be doubled in the path.
    FindFiles(withPath, dir.path() + QLatin1Char('/'), QStringLiteral("?.doc"), false, true);
    EXPECT_EQ(withPath, (QStringList{QStringLiteral("kept"), dir.path() + QStringLiteral("/c.doc")}));
}

TEST(Helper, WithoutLineBreaksPutsOneBlankForEachBreak)
{
    // Only "\r\n" counts as one break. In the reverse order, "\n\r", the two characters are two
    // breaks and give two blanks, and a break at the end leaves a blank as well.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"plain", "plain"}, {"a\r\nb", "a b"},      {"a\rb", "a b"},     {"a\nb", "a b"},
        {"\n\r", "  "},     {"a\r\n\r\nb", "a  b"}, {"end\r\n", "end "}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WithoutLineBreaks(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected));
    }
}

} // namespace
