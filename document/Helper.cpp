/*
 * Provides stateless helpers for matching text, drawing, converting colours, listing files and
 * building curved arrows. File search runs each name through the wildcard match, which upper-cases
 * both sides unless case counts and then applies a greedy glob with its own rule for trailing
 * stars. Colour changes go from channels to hue, saturation and value and back, and are clamped to
 * bytes only at the end. An arrow is computed as eleven points, made into one path, and that path
 * serves both drawing and the region, so the two agree as long as they get the same device and
 * size.
 */
#include "document/Helper.h"

#include "platform/Canvas.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

// --- Keyboard, hash, text ------------------------------------------------------------------------------------

int GetKeyboardShiftState()
{
    // Asks for the keys held at this moment; keyboardModifiers() would give the state as of the
    // last event received.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    int state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= ssbShift;
    if (modifiers & Qt::AltModifier)
        state |= ssbAlt;
    if (modifiers & Qt::ControlModifier)
        state |= ssbCtrl;
    return state;
}

// Each step shifts in four bits, folds the top four bits back into bits 4 to 7 and clears them. So
// h stays below 2^28 after each character and the result is never negative. "AB" gives 65, then 65
// * 16 + 66 = 1106.
int32_t ElfHash(QStringView text)
{
    uint32_t h = 0;
    for (const QChar c : text) {
        h = (h << 4) + c.unicode();
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return static_cast<int32_t>(h);
}

QSize GetAverageCharSize(TCanvas& canvas)
{
    QString letters;
    letters.reserve(52);
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QLatin1Char(c);
    const QSize extent = canvas.TextExtent(letters);
    // The mean over the 52 letters is cut to a whole pixel: a width of 400 gives 7.
    return QSize(extent.width() / 52, extent.height());
}

namespace {

bool CharMatches(QChar maskChar, QChar textChar)
{
    return maskChar == u'?' || maskChar == textChar;
}

// The plain glob match (a trailing run of stars matches the empty rest) by
// the greedy method: on a mismatch only the last star seen takes one more
// character. A later star can absorb whatever an earlier one would, so
// going back further never finds more, and every step either advances the
// text or the retry point: at most text length times mask length steps.
bool GlobMatch(QStringView text, QStringView mask)
{
    // For "abcb" against "a*b", the star first takes nothing and "b" meets the first b. The mask
    // is then used up with text left, so the star grows to "b", then to "bc", and the last b ends
    // both.
    qsizetype t = 0;
    qsizetype m = 0;
    qsizetype starMask = -1;
    qsizetype starText = 0;
    while (t < text.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            // The star starts out empty; starText marks where the text after its share begins.
            starMask = m++;
            starText = t;
        } else if (m < mask.size() && CharMatches(mask[m], text[t])) {
            ++m;
            ++t;
        } else if (starMask >= 0) {
            m = starMask + 1;
            // The star takes one more character, and the rest of the mask is tried again right
            // behind it.
            t = ++starText;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

} // namespace

bool WildcardMatchChars(QStringView text, QStringView mask)
{
    // The recursive definition differs from the plain glob match only once
    // the text is used up: there a remaining mask must be empty or exactly
    // "*" (a second star is not given the empty match). So:
    // - a mask that does not end in "*" matches as a plain glob;
    // - with a text, a mask ending in "*" matches when its last star takes at
    //   least one character (the plain match against the text less its last
    //   character), or when the part before that star ends in a non-star and
    //   matches the whole text, the last star then meeting the end.
    if (mask.size() == 1 && mask[0] == u'*')
        return true;
    // The lone star is already handled, so "**" does not match an empty text.
    if (text.isEmpty())
        return mask.isEmpty();
    if (mask.isEmpty() || mask.back() != u'*')
        return GlobMatch(text, mask);
    if (GlobMatch(text.first(text.size() - 1), mask))
        return true;
    const QStringView head = mask.first(mask.size() - 1);
    // "a" matches "a*" here, with head "a". It does not match "a**", whose head still ends in a
    // star, while "ab" does through the test above.
    return !head.isEmpty() && head.back() != u'*' && GlobMatch(text, head);
}

namespace {

// Upper-cased letter by letter, so that the text keeps its length ("ß" has
// no one-letter capital and stays; QString::toUpper would make it "SS").
QString UpperLetters(const QString& text)
{
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Works on single UTF-16 units, so a character held as a surrogate pair keeps its case and
        // counts as two for "?".
        result[i] = c < 128 ? QChar(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c) : text[i].toUpper();
    }
    return result;
}

} // namespace

bool MatchesWildcard(const QString& text, const QString& mask, bool caseSensitive)
{
    if (caseSensitive)
        return WildcardMatchChars(text, mask);
    // Both sides must be folded, or a lower-case letter in the mask could never match.
    return WildcardMatchChars(UpperLetters(text), UpperLetters(mask));
}

QStringList GetQuotedParts(QStringView text)
{
    // Quotes pair up strictly from left to right and there is no escape: "a""b" in quotes gives
    // the two parts a and b, and an opening quote without a partner ends the list.
    QStringList parts;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'"', from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'"', open + 1);
        if (close < 0)
            break;
        parts.append(text.mid(open + 1, close - open - 1).toString());
        from = close + 1;
    }
    return parts;
}

QString GetQuotedPart(QStringView text, int index)
{
    if (index < 0)
        return QString();
    // Pairs quotes as GetQuotedParts does but stops at the wanted part, so nothing before it is
    // copied. An index past the last complete pair gives a null text.
    qsizetype from = 0;
    for (int part = 0;; ++part) {
        const qsizetype open = text.indexOf(u'"', from);
        if (open < 0)
            return QString();
        const qsizetype close = text.indexOf(u'"', open + 1);
        if (close < 0)
            return QString();
        if (part == index)
            return text.mid(open + 1, close - open - 1).toString();
        from = close + 1;
    }
}

void OrderInts(int& a, int& b)
{
    if (a > b)
        std::swap(a, b);
}

// --- Drawing -------------------------------------------------------------------------------------------------

QString WithoutLineBreaks(const QString& text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString result = text;
    // The pair goes first, so that a Windows line end becomes one blank; replacing the single
    // characters first would leave two.
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(u'\r', u' ');
    result.replace(u'\n', u' ');
    return result;
}

void DrawFocusRectNormalized(TCanvas& canvas, const QRect& rect)
{
    // The corners in 64 bits: a width near the int limits must not overflow.
    const int64_t x1 = rect.x();
    const int64_t x2 = x1 + rect.width();
    const int64_t y1 = rect.y();
    const int64_t y2 = y1 + rect.height();
    // A negative size is turned round: x 10 with width -4 becomes left 6 with width 4.
    const int64_t left = std::min(x1, x2);
    const int64_t top = std::min(y1, y2);
    const int64_t width = std::max(x1, x2) - left;
    const int64_t height = std::max(y1, y2) - top;
    const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (!fits(width) || !fits(height))
        return;
    canvas.DrawFocusRect(
        QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height)));
}

void DrawWavyLine(TCanvas& canvas, int x, int y, int width, int phase)
{
    if (width < 0)
        return;
    QPainter* painter = canvas.Handle();
    if (!painter)
        return;
    std::vector<QPoint> points;
    // The reserve is capped so that a huge width does not claim its memory up front; the vector
    // still grows when needed.
    points.reserve(static_cast<size_t>(std::min(width, 1 << 16)) + 1);
    const int64_t last = int64_t(x) + width;
    // The 64-bit counter can step past the int limit and end the loop, and the bound keeps the
    // cast below valid. Both ends are drawn: x 0, width 5 and phase 0 give six points, 0 and 1 at
    // y - 1, 2 and 3 at y - 2, 4 and 5 at y - 1 again.
    for (int64_t px = x; px <= last && px <= INT32_MAX; ++px) {
        const int64_t step = (px + phase) % 4;
        if (step == 0 || step == 1)
            points.emplace_back(static_cast<int>(px), y - 1);
        else if (step == 2 || step == 3)
            points.emplace_back(static_cast<int>(px), y - 2);
    }
    // Pen, hint and composition mode are put back by the restore below, so later drawing on the
    // canvas does not inherit them.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setPen(QPen(QColor(255, 0, 0), 1));
    painter->drawPoints(points.data(), static_cast<int>(points.size()));
    painter->restore();
    canvas.Refresh();
}

void InvalidateEllipse(QWidget* window, const QRect& rect)
{
    if (!window)
        return;
    // One pixel is added each way because an outline drawn with a one-pixel pen reaches that far
    // past the width and height. The repaint is only scheduled, not done at once.
    window->update(QRegion(rect.x(), rect.y(), rect.width() + 1, rect.height() + 1, QRegion::Ellipse));
}

void PrintBitmap(QPainter& painter, int x, int y, const QImage& image, int width, int height)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return;
    painter.save();
    // Without smoothing, a bitmap stretched to the target size keeps hard pixel edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(x, y, width, height), image);
    painter.restore();
}

// --- Colours -------------------------------------------------------------------------------------------------

void RGBToHSV(double r, double g, double b, double& h, double& s, double& v)
{
    const double maxValue = std::max({r, g, b});
    const double minValue = std::min({r, g, b});
    const double delta = maxValue - minValue;
    v = maxValue;
    s = maxValue != 0 ? delta / maxValue : 0;
    h = 0;
    // A grey has delta 0, so it must leave here with hue 0 before the divisions below.
    if (s == 0)
        return;
    // The largest channel picks the third of the colour circle, and the other two shift the hue by
    // up to 60 degrees either way. Red 1, green 0, blue 0.5 gives -0.5, thus -30, which wraps to
    // 330.
    if (r == maxValue)
        h = (g - b) / delta;
    else if (g == maxValue)
        h = 2 + (b - r) / delta;
    else
        h = 4 + (r - g) / delta;
    h *= 60;
    if (h < 0)
        h += 360;
}

void HSVToRGB(double h, double s, double v, double& r, double& g, double& b)
{
    if (s == 0) {
        r = g = b = v;
        return;
    }
    // The remainder of an infinite or NaN hue is NaN, and casting that to int is undefined.
    if (!std::isfinite(h))
        h = 0;
    h = std::fmod(h, 360.0);
    if (h < 0)
        h += 360;
    // A tiny negative hue plus 360 rounds to exactly 360. That would be sextant 6 and fall into
    // the default case, turning a pure red into magenta.
    if (h >= 360)
        h = 0;
    h /= 60;
    const int i = static_cast<int>(std::trunc(h));
    const double f = h - i;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - (1 - f) * s);
    // Hue 90 with s and v at 1 is sextant 1 with f 0.5, so q is 0.5 and p is 0: the result is
    // (0.5, 1, 0). The default case is sextant 5.
    switch (i) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
}

void ColorToHSV(TColor color, double& h, double& s, double& v)
{
    const TColor rgb = ColorToRGB(color);
    RGBToHSV(GetRValue(rgb) / 255.0, GetGValue(rgb) / 255.0, GetBValue(rgb) / 255.0, h, s, v);
}

namespace {

int ChannelByte(double channel)
{
    const double scaled = std::nearbyint(channel * 255.0);
    // Written as a negation so that NaN ends up as 0 too.
    if (!(scaled >= 0))
        return 0;
    return scaled > 255 ? 255 : static_cast<int>(scaled);
}

} // namespace

TColor HSVToColor(double h, double s, double v)
{
    double r = 0, g = 0, b = 0;
    HSVToRGB(h, s, v, r, g, b);
    return RGBToColor(ChannelByte(r), ChannelByte(g), ChannelByte(b));
}

TColor ChangeColorBrightness(TColor color, int percent)
{
    // Returned untouched, without the rounding of a trip through HSV.
    if (percent == 0)
        return color;
    double h = 0, s = 0, v = 0;
    ColorToHSV(color, h, s, v);
    // Brightening covers a share of the way to 1, darkening takes a share of the value away: from
    // 0.4, 50 gives 0.7 and -50 gives 0.2. Hue and saturation stay, so 100 makes a colour fully
    // bright but not white, while -100 makes it black.
    if (percent >= 1)
        v += (1 - v) * percent / 100.0;
    else
        v *= 1 + percent / 100.0;
    return HSVToColor(h, s, v);
}

TColor BlendColors(TColor base, TColor other, int percent)
{
    // 0 percent keeps the base and 100 gives the other colour. Halves round to even: from 10 to 15
    // at 50 percent adds 2.5, rounded to 2, and gives 12.
    const auto channel = [percent](int from, int to) {
        return from + static_cast<int>(std::nearbyint((to - from) * double(percent) / 100.0));
    };
    return RGBToColor(channel(GetRValue(base), GetRValue(other)), channel(GetGValue(base), GetGValue(other)),
                      channel(GetBValue(base), GetBValue(other)));
}

TColor ContrastTextColor(TColor color)
{
    double h = 0, s = 0, v = 0;
    ColorToHSV(color, h, s, v);
    // The value is the largest channel alone, not the perceived lightness, so pure blue gets black
    // text. The switch lies between a largest channel of 204, still white text, and 205.
    return v <= 0.8 ? clWhite : clBlack;
}

// --- Colour items --------------------------------------------------------------------------------------------

void AppendDefaultColors(std::vector<TColor>& colors, int count)
{
    const size_t oldSize = colors.size();
    // The count is the new total, not the number to add, and a smaller one cuts the list. New
    // places start at the first default colour: three colours with count 5 get defaults 0 and 1.
    colors.resize(static_cast<size_t>(std::max(count, 0)));
    for (size_t i = oldSize; i < colors.size(); ++i)
        colors[i] = DefaultItemColors[(i - oldSize) % DefaultItemColors.size()];
}

// --- Files ---------------------------------------------------------------------------------------------------

namespace {

QString WithSlash(const QString& path)
{
    // An empty path becomes "/", the root folder.
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

void AppendMatchingFiles(QStringList& list, const QString& folder, const QString& mask, bool withPath)
{
    const QDir dir(folder);
    // No mask goes to QDir, so that the rules of MatchesWildcard decide, ignoring case. The folder
    // must end in a slash, since names are appended to it directly.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (MatchesWildcard(name, mask, false))
            list.append(withPath ? folder + name : name);
    }
}

} // namespace

void FindFiles(QStringList& list, const QString& path, const QString& mask, bool recurse, bool withPath)
{
    // Matches are added behind what the list already holds. The search goes one level down at
    // most, and files from subfolders carry their path even without withPath.
    const QString folder = WithSlash(path);
    AppendMatchingFiles(list, folder, mask, withPath);
    if (!recurse)
        return;
    const QStringList subfolders = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : subfolders) {
        if (!name.startsWith(QLatin1Char('.')))
            AppendMatchingFiles(list, folder + name + QLatin1Char('/'), mask, true);
    }
}

// --- Curved arrows -------------------------------------------------------------------------------------------

namespace {

constexpr double DegreesToRadians = std::numbers::pi / 180.0;

// Rounded half to even; coordinates beyond the int range are clamped.
int RoundCoordinate(double value)
{
    const double rounded = std::nearbyint(value);
    // This form of the test also catches NaN, which no cast to int could take.
    if (!(rounded >= INT32_MIN))
        return INT32_MIN;
    return rounded > INT32_MAX ? INT32_MAX : static_cast<int>(rounded);
}

QPoint Offset(QPointF from, double length, double degrees)
{
    // Screen y grows downwards, so a positive angle turns clockwise: length 10 at 90 degrees from
    // (0, 0) gives (0, 10).
    const double angle = degrees * DegreesToRadians;
    return QPoint(RoundCoordinate(from.x() + length * std::cos(angle)),
                  RoundCoordinate(from.y() + length * std::sin(angle)));
}

// The direction from a to b in degrees.
double ArrowDirection(QPoint a, QPoint b)
{
    // Subtracted as doubles, since the difference of two ints may overflow. Equal points count as
    // vertical and give -90, which also keeps the division below from meeting a zero length.
    const double dx = double(b.x()) - a.x();
    const double dy = double(b.y()) - a.y();
    double theta = 0;
    if (dx == 0)
        theta = dy > 0 ? 90 : -90;
    else if (dy == 0)
        theta = dx > 0 ? 0 : 180;
    else
        theta = std::acos(dx / std::hypot(dx, dy)) / DegreesToRadians;
    // The arc cosine answers 0..180 degrees; upwards is negative. (The two
    // vertical cases are already signed: negating -90 would point down.)
    if (dy < 0 && dx != 0)
        theta = -theta;
    return theta;
}

} // namespace

std::array<QPoint, 11> CurvedArrowPoints(int dpiX, QPoint a, QPoint b, double size)
{
    // At 96 dpi and size 1 the edges of the head are 30 pixels long; at 192 dpi they are 60.
    const double scale = double(dpiX) * size / 96.0;
    const double l30 = 30 * scale;
    const double l25 = 25 * scale;
    const double theta = ArrowDirection(a, b);
    // B - L (cos φ, sin φ) is B + L (cos(φ + 180°), sin(φ + 180°)).
    const QPointF tip(b);
    std::array<QPoint, 11> p;
    p[0] = a;
    // Negative lengths lead back from the tip. The outer corners lie at theta and theta + 60, the
    // inner ones at theta + 10 and theta + 50, so the head is centred on theta + 30, the direction
    // in which the curves arrive.
    p[3] = Offset(tip, -l25, theta + 10);
    p[4] = Offset(tip, -l30, theta);
    p[5] = b;
    p[6] = Offset(tip, -l30, theta + 60);
    p[7] = Offset(tip, -l25, theta + 50);
    p[10] = a;
    // A curve leaves a at theta - 30 and reaches q heading theta + 30, which bows the shaft to one
    // side. With q 60 pixels from a, the control points lie 10 pixels from a and 30 from q.
    const auto controls = [&](QPoint q, QPoint& nearA, QPoint& nearQ) {
        const double e = std::hypot(double(q.x()) - a.x(), double(q.y()) - a.y());
        nearA = Offset(QPointF(a), e / 6, theta - 30);
        nearQ = Offset(QPointF(q), e / 2, theta + 210);
    };
    controls(p[3], p[1], p[2]);
    // The second curve runs back from the head to a, so its control points are stored in reverse:
    // p[8] near the head, p[9] near a.
    controls(p[7], p[9], p[8]);
    return p;
}

QPainterPath CurvedArrowPath(const QPaintDevice* device, QPoint a, QPoint b, double size)
{
    // Without a device, or with one that reports no resolution, the arrow is sized for 96 dpi.
    const int dpi = device && device->logicalDpiX() > 0 ? device->logicalDpiX() : 96;
    const std::array<QPoint, 11> p = CurvedArrowPoints(dpi, a, b, size);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.moveTo(p[0]);
    path.cubicTo(p[1], p[2], p[3]);
    // The straight edges of the head: outer corner, tip, other outer corner, inner corner. The
    // curve after them ends on a and closes the outline.
    for (int i = 4; i <= 7; ++i)
        path.lineTo(p[i]);
    path.cubicTo(p[8], p[9], p[10]);
    return path;
}

void DrawCurvedArrow(QPainter& painter, QPoint a, QPoint b, double size, int mode)
{
    const QPainterPath path = CurvedArrowPath(painter.device(), a, b, size);
    // Mode 0 strokes the outline with the pen, 1 fills it with the brush, 2 does both; other modes
    // draw nothing.
    switch (mode) {
    case 0:
        painter.strokePath(path, painter.pen());
        break;
    case 1:
        painter.fillPath(path, painter.brush());
        break;
    case 2:
        painter.drawPath(path);
        break;
    default:
        break;
    }
}

QRegion CurvedArrowRegion(const QPaintDevice* device, QPoint a, QPoint b, double size)
{
    // The curves are flattened and rounded to whole pixels. The fill rule is that of the path, so
    // both treat overlapping parts alike.
    return QRegion(CurvedArrowPath(device, a, b, size).toFillPolygon().toPolygon(), Qt::OddEvenFill);
}
