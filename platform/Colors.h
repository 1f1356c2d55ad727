#pragma once
// Colours as the program stores them in documents and sends them over the
// network, and the single conversion to and from QColor.
//
// A TColor is $00BBGGRR (red in the low byte). A value whose high byte is $FF
// names a system colour by its index in the low byte and is resolved through
// the application's QPalette only when it is converted, so a palette change
// takes effect at the next paint. clNone means "no colour" and clDefault
// "the caller's default".
#include <QColor>
#include <QPalette>

#include <cstdint>

using TColor = int32_t;

namespace orv_colors_detail {
constexpr TColor SystemColor(int index)
{
    return static_cast<TColor>(0xFF000000u | static_cast<uint32_t>(index));
}
} // namespace orv_colors_detail

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

constexpr TColor clScrollBar = orv_colors_detail::SystemColor(0);
constexpr TColor clBackground = orv_colors_detail::SystemColor(1);
constexpr TColor clActiveCaption = orv_colors_detail::SystemColor(2);
constexpr TColor clInactiveCaption = orv_colors_detail::SystemColor(3);
constexpr TColor clMenu = orv_colors_detail::SystemColor(4);
constexpr TColor clWindow = orv_colors_detail::SystemColor(5);
constexpr TColor clWindowFrame = orv_colors_detail::SystemColor(6);
constexpr TColor clMenuText = orv_colors_detail::SystemColor(7);
constexpr TColor clWindowText = orv_colors_detail::SystemColor(8);
constexpr TColor clCaptionText = orv_colors_detail::SystemColor(9);
constexpr TColor clActiveBorder = orv_colors_detail::SystemColor(10);
constexpr TColor clInactiveBorder = orv_colors_detail::SystemColor(11);
constexpr TColor clAppWorkSpace = orv_colors_detail::SystemColor(12);
constexpr TColor clHighlight = orv_colors_detail::SystemColor(13);
constexpr TColor clHighlightText = orv_colors_detail::SystemColor(14);
constexpr TColor clBtnFace = orv_colors_detail::SystemColor(15);
constexpr TColor clBtnShadow = orv_colors_detail::SystemColor(16);
constexpr TColor clGrayText = orv_colors_detail::SystemColor(17);
constexpr TColor clBtnText = orv_colors_detail::SystemColor(18);
constexpr TColor clInactiveCaptionText = orv_colors_detail::SystemColor(19);
constexpr TColor clBtnHighlight = orv_colors_detail::SystemColor(20);
constexpr TColor cl3DDkShadow = orv_colors_detail::SystemColor(21);
constexpr TColor cl3DLight = orv_colors_detail::SystemColor(22);
constexpr TColor clInfoText = orv_colors_detail::SystemColor(23);
constexpr TColor clInfoBk = orv_colors_detail::SystemColor(24);
constexpr TColor clHotLight = orv_colors_detail::SystemColor(26);
constexpr TColor clGradientActiveCaption = orv_colors_detail::SystemColor(27);
constexpr TColor clGradientInactiveCaption = orv_colors_detail::SystemColor(28);
constexpr TColor clMenuHighlight = orv_colors_detail::SystemColor(29);
constexpr TColor clMenuBar = orv_colors_detail::SystemColor(30);

// True for $FF000000 + index.
constexpr bool IsSystemColor(TColor c)
{
    return (static_cast<uint32_t>(c) & 0xFF000000u) == 0xFF000000u;
}

// Each component is taken modulo 256, as the classic macro does.
constexpr TColor RGBToColor(int r, int g, int b)
{
    return static_cast<TColor>((static_cast<uint32_t>(r) & 0xFFu) | ((static_cast<uint32_t>(g) & 0xFFu) << 8) |
                               ((static_cast<uint32_t>(b) & 0xFFu) << 16));
}

// Components of a plain colour (for a system colour, call ColorToRGB first).
constexpr int GetRValue(TColor c)
{
    return static_cast<int>(static_cast<uint32_t>(c) & 0xFFu);
}
constexpr int GetGValue(TColor c)
{
    return static_cast<int>((static_cast<uint32_t>(c) >> 8) & 0xFFu);
}
constexpr int GetBValue(TColor c)
{
    return static_cast<int>((static_cast<uint32_t>(c) >> 16) & 0xFFu);
}

// The one conversion to QColor.
// - plain colours: opaque, byte-exact (only the low 24 bits count);
// - system colours: the palette role their index stands for (table in
//   Colors.cpp), read from `palette` or, in the one-argument form, from the
//   application's palette at the time of the call; an index without a role
//   (25, or above 30) gives Qt::black;
// - clNone: fully transparent (alpha 0), so that drawing with it leaves no mark;
// - clDefault: an invalid QColor; the caller substitutes its own default.
QColor ColorToQColor(TColor c);
QColor ColorToQColor(TColor c, const QPalette& palette);

// A system colour resolved to its current $00BBGGRR value; clNone, clDefault
// and plain colours are returned unchanged.
TColor ColorToRGB(TColor c);
TColor ColorToRGB(TColor c, const QPalette& palette);

// Inverse of ColorToQColor for the values it produces: an invalid colour gives
// clDefault, a fully transparent one clNone, anything else its RGB value (a
// partial alpha is dropped, as a TColor has none).
TColor QColorToColor(const QColor& color);
