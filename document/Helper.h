#pragma once
// Small routines that several parts of the program share: the keyboard's
// modifier state, a string hash, text metrics, wildcard matching, quoted parts
// of a text, colour arithmetic in the hue-saturation-value model, a few
// drawing primitives of the time chart (rubber band, wavy underline, elliptic
// invalidation, curved deadline arrows), a file search, the printing of a
// picture and the default palette of new colour items.
//
// The table enumeration lives with the entries (document/EntryData.h) and the
// program's version words in document/Version.h.
#include "platform/Colors.h"

#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

class QImage;
class QPaintDevice;
class QPainter;
class QWidget;
class TCanvas;

// --- Keyboard, hash, text ------------------------------------------------------------------------------------

// Bits of GetKeyboardShiftState.
enum TShiftStateBit : int
{
    ssbShift = 1,
    ssbAlt = 2,
    ssbCtrl = 4,
};

// The modifier keys held down now, as TShiftStateBit bits.
int GetKeyboardShiftState();

// The ELF hash over the text's UTF-16 code units; 0 for the empty text.
int32_t ElfHash(QStringView text);

// The canvas font's average letter: the extent of "A".."Z" followed by
// "a".."z", its width divided by 52, its height as measured.
QSize GetAverageCharSize(TCanvas& canvas);

// Wildcard matching: "*" matches any run of characters (none included), "?"
// any one character, every other character itself. Two rules of the older
// recursive definition hold at every step of the match, and so are kept:
// a remaining mask of exactly "*" matches whatever text remains, and once the
// text is used up only an empty remaining mask matches. So "" matches "" and
// "*" but not "**", and "ab" matches "a**" but not "ab**".
// The match takes at most time proportional to the product of the lengths,
// whatever the mask. Texts and masks of any length are matched whole.
bool WildcardMatchChars(QStringView text, QStringView mask);
// Both upper-cased first, letter by letter, unless `caseSensitive`.
bool MatchesWildcard(const QString& text, const QString& mask, bool caseSensitive);

// The quoted parts of `text` in order: a double quote opens a part and the
// next one closes it; an unclosed last part does not count.
QStringList GetQuotedParts(QStringView text);
// Part `index` (from 0) of GetQuotedParts; empty when there is no such part.
QString GetQuotedPart(QStringView text, int index);

// Exchanges the two when a > b.
void OrderInts(int& a, int& b);

// The text on one line: each line break (CR LF, CR or LF) becomes a blank. A
// value of the document file must never open a line, and so possibly a
// section, of its own.
QString WithoutLineBreaks(const QString& text);

// --- Drawing -------------------------------------------------------------------------------------------------

// The rubber band of the time chart: a focus rectangle (TCanvas::DrawFocusRect)
// from the corner (x, y) to the corner (x + width, y + height), exclusive, in
// whichever direction the rectangle was dragged: a negative width or height
// puts the second corner left of or above the first.
void DrawFocusRectNormalized(TCanvas& canvas, const QRect& rect);

// A red (255, 0, 0) wavy underline ending at row y - 1: for each x from `x` to
// x + width, one pixel at row y - 1 when (x + phase) % 4 is 0 or 1, at row
// y - 2 when it is 2 or 3 (C++ remainder, so a negative sum draws nothing).
// Nothing for a negative width.
void DrawWavyLine(TCanvas& canvas, int x, int y, int width, int phase);

// Schedules a repaint of the ellipse inscribed in `rect` widened by one pixel
// to the right and below, so that the ellipse's own right and bottom pixels
// are included.
void InvalidateEllipse(QWidget* window, const QRect& rect);

// Draws `image` stretched into (x, y, width, height) of the painter's device,
// pixel for pixel without smoothing: the printed time chart.
void PrintBitmap(QPainter& painter, int x, int y, const QImage& image, int width, int height);

// --- Colours in the hue-saturation-value model -------------------------------------------------------------------

// Channels in 0..1; hue in degrees 0..360. The hue of a grey is 0.
void RGBToHSV(double r, double g, double b, double& h, double& s, double& v);
// A hue of 360 counts as 0; any other hue outside 0..360 is taken modulo 360.
void HSVToRGB(double h, double s, double v, double& r, double& g, double& b);
// System colours are resolved first.
void ColorToHSV(TColor color, double& h, double& s, double& v);
// Each channel times 255, rounded half to even.
TColor HSVToColor(double h, double s, double v);
// percent >= 1 moves the value towards 1 by that share of the distance,
// percent < 0 scales it by (1 + percent / 100); 0 leaves the colour.
TColor ChangeColorBrightness(TColor color, int percent);
// Per channel base + round((other - base) * percent / 100), half to even; the
// fourth byte 0.
TColor BlendColors(TColor base, TColor other, int percent);
// White on a colour whose value is at most 0.8, else black.
TColor ContrastTextColor(TColor color);

// --- Colour items --------------------------------------------------------------------------------------------

// The palette new colour items draw from, by their offset from the old end.
inline constexpr std::array<TColor, 10> DefaultItemColors{0x008080, 0x00FFFF, 0x00BF00, 0xFFFFFF, 0xC0C0C0,
                                                          0xFFFFFF, 0x808000, 0x008000, 0x808080, 0x800000};
// Resizes `colors` to `count` entries (none for a negative count); entry k
// after the old end gets DefaultItemColors[k % 10].
void AppendDefaultColors(std::vector<TColor>& colors, int count);

// --- Files ---------------------------------------------------------------------------------------------------

// Appends the names of the files (not folders) in `path` that match `mask`
// (MatchesWildcard, case-insensitive), sorted by name, with the folder in
// front when `withPath`. With `recurse` the same is done for each immediate
// subfolder whose name does not begin with "." (one level only); those
// files always carry their folder.
void FindFiles(QStringList& list, const QString& path, const QString& mask, bool recurse, bool withPath);

// --- Curved arrows -------------------------------------------------------------------------------------------

// The eleven points of a curved arrow from `a` to the tip `b` (the deadline
// arrows of the time chart), sized for a device of `dpiX` dots per inch
// (96 on the screen) times `size`. P0 and P10 are `a`, P5 is `b`; P1, P2 and
// P8, P9 are the control points of the two curves; P3 to P7 form the head.
std::array<QPoint, 11> CurvedArrowPoints(int dpiX, QPoint a, QPoint b, double size);
// The outline: move to P0, curve through P1, P2 to P3, lines to P4, P5, P6,
// P7, curve through P8, P9 to P10. Odd-even fill.
QPainterPath CurvedArrowPath(const QPaintDevice* device, QPoint a, QPoint b, double size);
// Mode 0 strokes the outline with the painter's pen, 1 fills it with the
// painter's brush, 2 does both.
void DrawCurvedArrow(QPainter& painter, QPoint a, QPoint b, double size, int mode);
// The outline's area, for hit tests and invalidation.
QRegion CurvedArrowRegion(const QPaintDevice* device, QPoint a, QPoint b, double size);
