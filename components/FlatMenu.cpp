/*
 * Gives Qt menus and menu bars a flat look. TFlatMenuStyle, a proxy style, catches the style calls
 * for menus, turns each option into a TFlatMenuItem and hands it with a set of resolved colours to
 * TFlatMenuPainter; what it does not handle goes to the base style. Painter() picks the settings
 * at each call, and null from it leaves everything to the base style. The colours come from
 * DeriveColors and are cached in the style until the palette, colour depth or settings change.
 * Measuring and drawing share fixed distances, such as the caption's indent, the arrow's room and
 * the 7-pixel shadow, so a change on one side needs the same change on the other.
 */
#include "components/FlatMenu.h"

#include "components/GripPainting.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cmath>

namespace {

// The sub-menu arrow is drawn this far in from an item's right edge.
constexpr int SubMenuArrowRoom = 9;

QColor Q(TColor color, const QPalette& palette)
{
    return ColorToQColor(color, palette);
}

int Clamp255(int value)
{
    return std::clamp(value, 0, 255);
}

// The caption's and shortcut's texts as the item's width counts them.
QString MeasuredText(const TFlatMenuItem& item)
{
    QString text = item.Separator ? QString() : item.Caption;
    // Three wide letters stand for the gap between caption and shortcut. Just their width counts;
    // they are not drawn.
    if (!item.ShortCut.trimmed().isEmpty())
        text += QStringLiteral("WWW") + item.ShortCut;
    return text;
}

// The icon on a surface of its own, its transparent parts clear: pictures
// without an alpha channel take their bottom-left pixel as transparent.
QImage TransparentIcon(const QImage& icon)
{
    // The fixed 32-bit format is what lets this function, Recoloured and Silhouette treat a scan
    // line as an array of QRgb.
    QImage image = icon.convertToFormat(QImage::Format_ARGB32);
    if (icon.hasAlphaChannel() || image.isNull())
        return image;
    // Each pixel of this colour becomes clear, inside the picture as well as around it.
    const QRgb clear = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == clear)
                line[x] = 0;
        }
    }
    return image;
}

// Every pixel of the icon through `recolour`, keeping its transparency.
template <typename F> QImage Recoloured(const QImage& icon, F recolour)
{
    // Expects a 32-bit image, as TransparentIcon returns. Writing to the copy detaches it, so the
    // caller's picture keeps its pixels.
    QImage image = icon;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const TColor colour = recolour(RGBToColor(qRed(pixel), qGreen(pixel), qBlue(pixel)));
            line[x] = qRgba(GetRValue(colour), GetGValue(colour), GetBValue(colour), qAlpha(pixel));
        }
    }
    return image;
}

// The icon's shape in one colour.
QImage Silhouette(const QImage& icon, const QColor& colour)
{
    QImage image = icon;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // A partly transparent pixel counts as solid, so soft edges become hard ones.
        for (int x = 0; x < image.width(); ++x)
            line[x] = qAlpha(line[x]) > 0 ? qRgba(colour.red(), colour.green(), colour.blue(), 255) : 0;
    }
    return image;
}

// An aliased outline and fill over the classic rectangle [l, r) x [t, b).
void Rectangle(QPainter& painter, int l, int t, int r, int b, const QColor& pen, const QBrush& fill)
{
    if (r <= l || b <= t)
        return;
    painter.fillRect(QRect(l, t, r - l, b - t), fill);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one column and row more than the rectangle's size, hence the -1.
    // For l = 10 and r = 20 both the fill and the outline span columns 10 to 19.
    painter.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

} // namespace

// --- Colour helpers -------------------------------------------------------------------------------------------

TColor NewColor(TColor color, int percent, const QPalette& palette)
{
    // Moves each channel the given share of its way to 255: 100 at 40 percent gains 62 of the
    // missing 155 and becomes 162. 0 percent keeps the colour, and 100 or more gives white.
    const TColor c = ColorToRGB(color, palette);
    percent = std::min(percent, 100);
    const auto lighten = [percent](int channel) {
        return (channel + int(std::nearbyint((255 - channel) * percent / 100.0))) & 0xFF;
    };
    return RGBToColor(lighten(GetRValue(c)), lighten(GetGValue(c)), lighten(GetBValue(c)));
}

TColor GetShadeColor(TColor color, int value, const QPalette& palette)
{
    // Green is darkened by 2 less than the other channels, and each stops at 0: (200, 200, 200)
    // with a value of 30 becomes (170, 172, 170).
    const TColor c = ColorToRGB(color, palette);
    return RGBToColor(Clamp255(GetRValue(c) - value), Clamp255(GetGValue(c) - value + 2),
                      Clamp255(GetBValue(c) - value));
}

TColor GrayColor(TColor color, int value, const QPalette& palette)
{
    const TColor c = ColorToRGB(color, palette);
    // The mean of the channels plus the value, held at 240 so that it stays short of white. (90,
    // 120, 150) with a value of 20 gives 120 + 20 = 140 for all three.
    const int grey = std::min((GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3 + value, 240);
    return RGBToColor(grey, grey, grey);
}

// --- Settings and colours -------------------------------------------------------------------------------------

TFlatMenuPainter::TFlatMenuPainter()
{
    // "Arial" at 11 pixels; fontconfig gives the metric-compatible face.
    Font = QFont(QStringLiteral("Arial"));
    Font.setPixelSize(11);
}

TColor TFlatMenuPainter::GetTextColor(TColor background, const QPalette& palette) const
{
    const TColor c = ColorToRGB(background, palette);
    // A background counts as dark when the mean of red and blue is below 151 and green is below
    // 201. Its text is then a very pale tint of the background itself: (0, 0, 128) gives (230,
    // 230, 242).
    if ((GetRValue(c) + GetBValue(c)) / 2 < 151 && GetGValue(c) < 201)
        return NewColor(c, 90, palette);
    return FontColor;
}

TFlatMenuColors TFlatMenuPainter::DeriveColors(const QPalette& palette, bool highColor) const
{
    TFlatMenuColors c;
    const auto rgb = [&palette](TColor color) { return ColorToRGB(color, palette); };
    // Border and shadow follow the button face or shadow colour even when the other colours are
    // the menu's own.
    c.PopupBorderColor = highColor ? GetShadeColor(clBtnFace, 90, palette) : rgb(clBtnShadow);
    c.PopupShadowColor = highColor ? GetShadeColor(clBtnFace, 76, palette) : rgb(clBtnShadow);
    if (!UseSystemColors) {
        // Dimming needs enough colours to show pale tints, so at low depth the select colour is
        // used undiluted and the check boxes get fixed colours.
        const bool dim = highColor && UseDimColor;
        c.PaintColor = rgb(Color);
        c.PaintIconBackColor = rgb(IconBackColor);
        c.PaintSelectColor = dim ? NewColor(SelectColor, 68, palette) : rgb(SelectColor);
        c.PaintSelectBorderColor = rgb(SelectBorderColor);
        c.PaintSelectFontColor = rgb(SelectFontColor);
        c.CheckBoxFillColor =
            !highColor ? RGBToColor(255, 255, 255) : (dim ? NewColor(SelectColor, 80, palette) : rgb(SelectColor));
        c.CheckBoxFillSelectedColor =
            !highColor ? RGBToColor(0xC0, 0xC0, 0xC0) : (dim ? NewColor(SelectColor, 50, palette) : rgb(SelectColor));
        c.PaintCheckedColor = rgb(CheckedColor);
        c.PaintMenuBarColor = rgb(MenuBarColor);
        c.PaintDisabledColor = rgb(DisabledColor);
        c.PaintSeparatorColor = rgb(SeparatorColor);
        return c;
    }
    const TColor white = RGBToColor(255, 255, 255);
    // A large percentage means a colour close to white: a face channel of 240 becomes 240 + 13 =
    // 253 here but 242 in the icon strip, which keeps the two apart.
    c.PaintColor = highColor ? NewColor(clBtnFace, 86, palette) : white;
    c.PaintIconBackColor = highColor ? NewColor(clBtnFace, 16, palette) : rgb(clBtnFace);
    // At low depth this is the same white as the popup, and the border alone marks the selected
    // item.
    c.PaintSelectColor = highColor ? NewColor(clHighlight, 68, palette) : white;
    c.PaintSelectBorderColor = rgb(clHighlight);
    // The selection is a pale tint or white here, so the ordinary font colour stays readable on
    // it.
    c.PaintSelectFontColor = rgb(FontColor);
    c.CheckBoxFillColor = highColor ? NewColor(clHighlight, 80, palette) : white;
    c.CheckBoxFillSelectedColor = highColor ? NewColor(clHighlight, 50, palette) : white;
    c.PaintCheckedColor = rgb(clHighlight);
    c.PaintMenuBarColor = rgb(clBtnFace);
    c.PaintDisabledColor = highColor ? NewColor(clBtnShadow, 10, palette) : rgb(clBtnShadow);
    c.PaintSeparatorColor = highColor ? NewColor(clBtnShadow, 25, palette) : rgb(clBtnShadow);
    return c;
}

// --- Measuring ------------------------------------------------------------------------------------------------

QSize TFlatMenuPainter::MeasureItem(const TFlatMenuItem& item, QSize incoming) const
{
    // Must use the font that DrawItem sets, or captions would not fit the room measured for them.
    const QFontMetrics metrics(Font);
    const QString text = MeasuredText(item);
    int width = metrics.horizontalAdvance(text) + 5;
    // The access key's mark is not drawn.
    if (text.contains(u'&'))
        width -= metrics.horizontalAdvance(QStringLiteral("&"));
    if (!item.OnMenuBar && item.HasSubMenu)
        width += 6; // the sub-menu's arrow
    const QSize image = item.Icon.isNull() ? QSize(0, 0) : item.Icon.size();
    // In a popup the icon column is reserved even without an icon, so that captions line up. On a
    // menu bar just the icon's real width counts.
    width += item.OnMenuBar ? image.width() : std::max(image.width(), IconWidth);
    const int resultWidth = std::max(incoming.width(), width);
    // A separator is 4 pixels high whatever height came in; for other items the incoming size is a
    // lower bound.
    if (item.Separator)
        return QSize(resultWidth, 4);
    const int textHeight = metrics.height();
    // The height is 1.75 times the text or the icon plus 6, since DrawIcon starts 3 pixels below
    // the top. Text of 12 gives 12 + 9 = 21 and a 16-pixel icon gives 22, so the item is 22 high.
    const int height = std::max(textHeight + int(std::nearbyint(textHeight * 0.75)), image.height() + 6);
    return QSize(resultWidth, std::max(incoming.height(), height));
}

// --- Drawing --------------------------------------------------------------------------------------------------

void TFlatMenuPainter::DrawItem(QPainter& painter, const QRect& rect, const TFlatMenuItem& item,
                                const TFlatMenuColors& colors, const QPalette& palette) const
{
    // The drawing methods below change pen and brush freely and return early in places; this pair
    // restores the caller's state for all of them.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(Font);
    if (item.OnMenuBar)
        DrawMenuBarItem(painter, rect, item, colors, palette);
    else
        DrawPopupItem(painter, rect, item, colors, palette);
    painter.restore();
}

void TFlatMenuPainter::DrawPopupItem(QPainter& painter, const QRect& rect, const TFlatMenuItem& item,
                                     const TFlatMenuColors& colors, const QPalette& palette) const
{
    const int left = rect.left();
    const int top = rect.top();
    // Right and bottom lie one past the last pixel, unlike QRect's own right() and bottom(). The
    // sums below rely on that.
    const int right = left + rect.width();
    const int bottom = top + rect.height();
    const int iconWidth = item.Icon.isNull() ? 0 : item.Icon.width();
    const bool withIcon = iconWidth > 0;
    const bool rtl = item.RightToLeft;
    // Right to left, every horizontal rule is mirrored inside the item.
    const auto mirror = [&](const QRect& r) {
        // In an item spanning 0 to 200, a strip at 0 that is 20 wide moves to 200 - 0 - 20 = 180.
        return rtl ? QRect(left + right - r.left() - r.width(), r.top(), r.width(), r.height()) : r;
    };

    const bool highColor = painter.device() && painter.device()->depth() >= 16;
    if (Gradient && highColor) {
        // The gradient paints strip and body in one go, so the separate strip colour is not needed
        // in this branch.
        DrawGradient(painter, rect, colors, palette, rtl);
    } else {
        painter.fillRect(rect, Q(colors.PaintColor, palette));
        painter.fillRect(mirror(QRect(left, top, IconWidth, rect.height())), Q(colors.PaintIconBackColor, palette));
    }

    QColor background = Q(colors.PaintColor, palette);
    const bool highlighted = item.Selected && DrawSelect;
    // A disabled item is never shown selected: only its icon takes the highlight.
    if (highlighted && item.Enabled) {
        // Kept beyond this block: a default item's caption takes its soft shadow from the colour
        // it stands on.
        background = Q(colors.PaintSelectColor, palette);
        // A flat popup's frame takes the last column.
        const int end = FlatMenu ? right - 1 : right;
        // One row stays free above and below, so the frames of neighbouring items do not touch.
        const QRect selection = mirror(QRect(left, top + 1, end - left, rect.height() - 2));
        Rectangle(painter, selection.left(), selection.top(), selection.left() + selection.width(),
                  selection.top() + selection.height(), Q(colors.PaintSelectBorderColor, palette), background);
    }

    QRect checkArea;
    if (withIcon) {
        const int strip = std::max(IconWidth, iconWidth);
        // Built from two corner points, which both belong to the rectangle; the final -1 turns the
        // exclusive edges into last pixels. A strip of 20 at left 0 gives columns 1 to 16.
        checkArea = QRect(QPoint(left + 1, top + 2), QPoint(left + strip - 3 - 1, bottom - 2 - 1));
    } else {
        // Without an icon the mark is a 10 x 10 box centred in the icon column. DrawCheckedItem's
        // tick is laid out for this size.
        checkArea = QRect(left + (IconWidth - 10) / 2, top + (rect.height() - 10) / 2, 10, 10);
    }
    // Comes before the icon, whose picture then lies on top of the check frame.
    if (item.Checked)
        DrawCheckedItem(painter, mirror(checkArea), item, withIcon, colors, palette);
    // The strip is passed unmirrored with the mirror axis, because the icon's final place depends
    // on its own width. An axis of 0 means no mirroring.
    if (withIcon)
        DrawIcon(painter, QRect(left, top, IconWidth, rect.height()), item, highlighted, colors, palette,
                 rtl ? left + right : 0);

    // An icon wider than the column pushes its own caption to the right; the other captions start
    // at the column's end.
    const int captionLeft = iconWidth > IconWidth ? left + iconWidth + 4 : left + IconWidth;
    // A separator ends here. Its line starts 7 pixels past the caption's left edge, which keeps it
    // clear of the icon strip.
    if (item.Separator) {
        const int y = top + int(std::nearbyint(rect.height() / 2.0));
        painter.fillRect(mirror(QRect(captionLeft + 7, y, right - captionLeft - 7, 1)),
                         Q(colors.PaintSeparatorColor, palette));
        return;
    }
    // Centres the text by hand, as DrawItemText aligns to the top: in an item 22 high, a font
    // height of 12 gives a shift of 5.
    const int shift = (rect.height() - QFontMetrics(Font).height()) / 2;
    const QRect caption = mirror(QRect(QPoint(captionLeft + 3, top + shift), QPoint(right - 1, bottom - 1)));
    DrawItemText(painter, caption, item, highlighted, background, colors, palette);
    if (item.HasSubMenu) {
        // The platform's sub-menu arrow in the room measuring kept for it.
        const QColor arrow = item.Enabled ? Q(FontColor, palette) : Q(colors.PaintDisabledColor, palette);
        // Centres an arrow that is 7 rows high.
        const int y = top + (rect.height() - 7) / 2;
        if (rtl)
            DrawGripArrow(painter, left + SubMenuArrowRoom - 1, y, 4, TGripArrow::Left, arrow);
        else
            DrawGripArrow(painter, right - SubMenuArrowRoom, y, 4, TGripArrow::Right, arrow);
    }
}

void TFlatMenuPainter::DrawGradient(QPainter& painter, const QRect& rect, const TFlatMenuColors& colors,
                                    const QPalette& palette, bool rightToLeft) const
{
    // Lightening from the icon strip outwards: quickly across the strip, slowly after it.
    int percent = 0;
    const int count = rect.width() + 2;
    for (int i = 0; i < count; ++i) {
        // Right to left, the columns are counted from the right edge, where the icon strip then
        // lies.
        const int x = rightToLeft ? rect.left() + rect.width() - 1 - i : rect.left() + i;
        painter.fillRect(QRect(x, rect.top(), 1, rect.height()),
                         Q(NewColor(colors.PaintIconBackColor, percent, palette), palette));
        // With an IconWidth of 20 the first column has the strip colour itself, column 25 is 73
        // percent lighter, and from there each column adds 1 until 96 is reached at column 48. The
        // limit keeps the far side from turning fully white.
        percent = std::min(96, percent + (i > 0 && i < IconWidth + 5 ? 3 : 1));
    }
}

void TFlatMenuPainter::DrawWindowBorder(QPainter& painter, const QRect& window, const TFlatMenuColors& colors,
                                        const QPalette& palette, bool rightToLeft) const
{
    // The frame leaves two pixels at the right and bottom to the shadow.
    const QRect r(window.left(), window.top(), window.width() - 2, window.height() - 2);
    // A window too small for frame and strip gets no border at all.
    if (r.width() < 4 || r.height() < 4)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Q(colors.PopupBorderColor, palette));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    // The icon strip joins the frame.
    const QColor strip = Q(colors.PaintIconBackColor, palette);
    // Fills part of the margin between the frame line and the items, so the strip looks unbroken.
    // It stops above the bottom line of the frame.
    if (rightToLeft)
        painter.fillRect(QRect(r.right() - 2, r.top() + 2, 1, r.height() - 3), strip);
    else
        painter.fillRect(QRect(r.left() + 1, r.top() + 2, 2, r.height() - 3), strip);
    const QColor shadow = Q(colors.PopupShadowColor, palette);
    // Both shadow bars start 2 pixels in. In a 100 x 60 window the frame covers 98 x 58, the lower
    // bar columns 2 to 99 and the right one rows 2 to 59. The two 2 x 2 corners left over are what
    // eventFilter masks out.
    painter.fillRect(QRect(r.left() + 2, r.bottom() + 1, r.width(), 2), shadow);
    painter.fillRect(QRect(r.right() + 1, r.top() + 2, 2, r.height()), shadow);
    painter.restore();
}

void TFlatMenuPainter::DrawMenuBarItem(QPainter& painter, const QRect& rect, const TFlatMenuItem& item,
                                       const TFlatMenuColors& colors, const QPalette& palette) const
{
    // DrawMenuBar makes the menu's own bar colour count even when the other colours come from the
    // system.
    const TColor barColor = DrawMenuBar ? ColorToRGB(MenuBarColor, palette) : colors.PaintMenuBarColor;
    // DrawItemFrame shades its shadow from PaintMenuBarColor, so it needs a copy holding the
    // colour actually painted here.
    TFlatMenuColors barColors = colors;
    barColors.PaintMenuBarColor = barColor;
    painter.fillRect(rect, Q(barColor, palette));
    QColor background = Q(barColor, palette);
    bool highlighted = false;
    // An open item is tested before a hot one, since it needs the frame that joins the dropped
    // menu.
    if (item.Selected && DrawSelect) {
        DrawItemFrame(painter, rect, barColors, palette);
        background = Q(colors.PaintSelectColor, palette);
        highlighted = true;
    } else if (item.Hot && item.Enabled) {
        background = Q(colors.PaintSelectColor, palette);
        // Ends 7 pixels early, exactly where the open item's frame ends, so the box keeps its
        // width when the menu drops.
        Rectangle(painter, rect.left(), rect.top(), rect.left() + rect.width() - 7, rect.top() + rect.height(),
                  Q(colors.PaintSelectBorderColor, palette), background);
        highlighted = true;
    }
    const int shift = (rect.height() - QFontMetrics(Font).height()) / 2;
    // The indent of 3 is part of what sizeFromContents adds to a menu-bar item's width.
    const QRect caption(rect.left() + 3, rect.top() + shift, rect.width() - 3, rect.height() - shift);
    DrawItemText(painter, caption, item, highlighted, background, colors, palette);
}

void TFlatMenuPainter::DrawItemFrame(QPainter& painter, const QRect& rect, const TFlatMenuColors& colors,
                                     const QPalette& palette) const
{
    const int l = rect.left();
    const int t = rect.top();
    const int r = l + rect.width();
    const int b = t + rect.height();
    const QColor border = Q(colors.PaintSelectBorderColor, palette);
    painter.fillRect(QRect(l, t, r - 7 - l, b - t), Q(colors.PaintSelectColor, palette));
    // Open at the bottom, where the dropped menu joins the item.
    painter.setPen(border);
    // The right border runs at r - 8, the last column before the shadow's 7.
    painter.drawLine(l, b - 1, l, t);
    painter.drawLine(l, t, r - 8, t);
    painter.drawLine(r - 8, t, r - 8, b - 1);
    // A shadow in the 7 pixels at the right, darker towards its middle.
    const auto shade = [&](int value) { return Q(GetShadeColor(colors.PaintMenuBarColor, value, palette), palette); };
    // Each later strip is narrower, starts lower and covers part of the one before. From the left
    // this leaves two columns of shade 100, two of 60, one of 30 and two of 10.
    painter.fillRect(QRect(r - 7, t + 1, 7, b - t - 1), shade(10));
    painter.fillRect(QRect(r - 7, t + 3, 5, b - t - 3), shade(30));
    painter.fillRect(QRect(r - 7, t + 5, 4, b - t - 5), shade(60));
    painter.fillRect(QRect(r - 7, t + 6, 2, b - t - 6), shade(100));
    painter.fillRect(QRect(r - 7, t, 7, 1), Q(colors.PaintMenuBarColor, palette));
}

void TFlatMenuPainter::DrawCheckedItem(QPainter& painter, const QRect& area, const TFlatMenuItem& item, bool withIcon,
                                       const TFlatMenuColors& colors, const QPalette& palette) const
{
    QColor pen;
    // A disabled item keeps this empty brush, so whatever was painted behind the mark shows
    // through.
    QBrush fill(Qt::NoBrush);
    if (item.Enabled) {
        // A plain check box has a colour of its own; radio marks and the frame round an icon share
        // the selection's border colour.
        pen = Q(!withIcon && !item.Radio ? colors.PaintCheckedColor : colors.PaintSelectBorderColor, palette);
        fill = Q(item.Selected ? colors.CheckBoxFillSelectedColor : colors.CheckBoxFillColor, palette);
    } else {
        pen = Q(colors.PaintDisabledColor, palette);
    }
    const int l = area.left();
    const int t = area.top();
    const int r = l + area.width();
    const int b = t + area.height();
    painter.setPen(pen);
    painter.setBrush(fill);
    if (item.Radio) {
        // With an icon, a rounded frame tells a radio item from a checked one, whose frame has
        // square corners. A dot would be hidden by the picture.
        if (withIcon) {
            painter.drawRoundedRect(QRect(l, t, r - l - 1, b - t - 1), 3, 3);
        } else {
            painter.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
            painter.setBrush(pen);
            // In a 10 x 10 area the dot with its outline covers 6 x 6 pixels, which leaves 2 on
            // each side.
            painter.drawEllipse(QRect(l + 2, t + 2, r - l - 5, b - t - 5));
        }
        painter.setBrush(Qt::NoBrush);
        return;
    }
    Rectangle(painter, l, t, r, b, pen, fill);
    // With an icon the frame alone shows the checked state.
    if (withIcon)
        return;
    painter.setPen(item.Enabled ? QColor(Qt::black) : Q(colors.PaintDisabledColor, palette));
    // Five overlapping lines make a thick tick. In a 10 x 10 box at (0, 0) it runs from (1, 5)
    // down to (4, 8) and up to (12, -1), which lies outside the box.
    painter.drawLine(l + 1, t + 5, l + 4, b - 2);
    painter.drawLine(l + 2, t + 5, l + 4, b - 3);
    painter.drawLine(l + 2, t + 4, l + 5, b - 3);
    painter.drawLine(l + 4, b - 3, r + 2, t - 1);
    painter.drawLine(l + 4, b - 2, r - 2, t + 3);
}

void TFlatMenuPainter::DrawIcon(QPainter& painter, const QRect& strip, const TFlatMenuItem& item, bool highlighted,
                                const TFlatMenuColors& colors, const QPalette& palette, int mirrorAxis) const
{
    QImage icon = TransparentIcon(item.Icon);
    // A narrow icon is centred and then moved 1 pixel left: 16 in a column of 24 starts at 4 - 1 =
    // 3. An icon as wide as the column or wider starts 2 pixels in.
    int x = icon.width() < IconWidth ? strip.left() + (IconWidth - icon.width()) / 2 - 1 : strip.left() + 2;
    // Mirrors about the item's middle: in an item from 0 to 200, x = 3 and a width of 16 give 181,
    // again 3 pixels from the edge.
    if (mirrorAxis != 0)
        x = mirrorAxis - x - icon.width();
    int y = strip.top() + 3;
    // The icon under the highlight moves up and left by one pixel and gets a shadow below, which
    // makes it look raised. A checked icon stays flat in its frame.
    if (highlighted && item.Enabled && !item.Checked) {
        --x;
        --y;
    }
    const bool highColor = painter.device() && painter.device()->depth() >= 16;
    if (!item.Enabled) {
        // Two passes: first to grey, then 40 percent towards white, so a disabled icon is both
        // colourless and faint.
        icon = Recoloured(icon, [&](TColor c) { return GrayColor(c, GrayLevel, palette); });
        icon = Recoloured(icon, [&](TColor c) { return NewColor(c, 40, palette); });
    } else if (!highlighted && !item.Checked && highColor) {
        // Icons at rest are paler than the highlighted one. This needs high colour depth;
        // otherwise they keep their own colours.
        icon = Recoloured(icon, [&](TColor c) { return NewColor(c, DimLevel, palette); });
    } else if (highlighted && !item.Checked) {
        // Drawn before the icon, which then covers all but the edge of its shadow.
        painter.drawImage(x + 2, y + 2,
                          Silhouette(icon, Q(GetShadeColor(colors.PaintSelectColor, 50, palette), palette)));
    }
    painter.drawImage(x, y, icon);
}

void TFlatMenuPainter::DrawItemText(QPainter& painter, const QRect& rect, const TFlatMenuItem& item, bool highlighted,
                                    QColor background, const TFlatMenuColors& colors, const QPalette& palette) const
{
    // The tests that follow run in order and a later one wins, so a disabled item in a popup has
    // the disabled colour even under the highlight.
    TColor colour = FontColor;
    if (highlighted)
        colour = colors.PaintSelectFontColor;
    if (!item.Enabled)
        colour = colors.PaintDisabledColor;
    if (highlighted && item.OnMenuBar && UseSystemColors)
        colour = GetTextColor(colors.PaintIconBackColor, palette);
    // The leading space is part of the layout: sizeFromContents adds its width separately.
    const QString text = u' ' + item.Caption;
    const bool rtl = item.RightToLeft;
    // Right to left, the caption reads from the right edge.
    const Qt::LayoutDirection savedDirection = painter.layoutDirection();
    painter.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // AlignAbsolute stops Qt from swapping left and right under the right-to-left direction set
    // above; the choice has already been made here. TextShowMnemonic underlines the access key
    // instead of drawing its mark.
    const int flags = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignTop | Qt::TextSingleLine |
                      Qt::TextShowMnemonic | Qt::TextExpandTabs;
    if (item.Default && item.Enabled) {
        // A default item stands out through a soft shadow under its caption.
        const TColor under = QColorToColor(background);
        const struct
        {
            int dx, dy, shade;
        } shadows[] = {{1, 0, 30}, {1, 2, 30}, {0, 1, 40}, {1, 1, 60}};
        // The darkest copy, at (1, 1), is drawn last, so the paler ones show just around it. The
        // caption itself then goes over all four.
        for (const auto& s : shadows) {
            painter.setPen(Q(GetShadeColor(under, s.shade, palette), palette));
            painter.drawText(rect.translated(s.dx, s.dy), flags, text);
        }
    }
    painter.setPen(Q(colour, palette));
    painter.drawText(rect, flags, text);
    if (!item.ShortCut.isEmpty()) {
        // Keeps 10 pixels free at the outer end, on the left when reading right to left. The
        // shortcut uses the caption's colour and baseline.
        const QRect shortcut(rect.left() + (rtl ? 10 : 0), rect.top(), rect.width() - 10, rect.height());
        painter.drawText(shortcut,
                         (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignTop | Qt::TextSingleLine,
                         item.ShortCut + u' ');
    }
    painter.setLayoutDirection(savedDirection);
}

// --- The style ------------------------------------------------------------------------------------------------

TFlatMenuStyle::TFlatMenuStyle(const TFlatMenuPainter& menu, QStyle* base) : QProxyStyle(base), FMenu(menu) {}

void TFlatMenuStyle::SetSource(std::function<const TFlatMenuPainter*(bool& gone)> source,
                               const TFlatMenuPainter& fallback)
{
    // The source is asked at each use, so changes to the settings behind it take effect without
    // another call here.
    FSource = std::move(source);
    FMenu = fallback;
    // Makes the next Colors call miss its cache and derive the colours again.
    FPaletteKey = -1;
}

// There are three outcomes: without a source, the style's own settings; with a source that reports
// itself gone, the fallback; otherwise whatever the source returns. Null is a valid answer and
// means that the base style draws the menus, so callers have to test for it.
const TFlatMenuPainter* TFlatMenuStyle::Painter() const
{
    if (!FSource)
        return &FMenu;
    bool gone = false;
    const TFlatMenuPainter* painter = FSource(gone);
    return gone ? &FMenu : painter;
}

void TFlatMenuStyle::RefreshMenus()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!qobject_cast<QMenu*>(widget) && !qobject_cast<QMenuBar*>(widget))
            continue;
        // Menus cache the sizes of their items. A style change makes them measure again, which a
        // repaint alone would not do.
        QEvent change(QEvent::StyleChange);
        QApplication::sendEvent(widget, &change);
        widget->update();
    }
}

bool TFlatMenuStyle::KeepsOwnLook(const QStyleOption* option, const QWidget* widget)
{
    const auto* menu = qobject_cast<const QMenu*>(widget);
    const auto* menuOption = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!menu || !menuOption)
        return false;
    // An action whose Tag property is 999 is left to the base style. Measuring and drawing both
    // ask here, so that such an item is not measured in one look and drawn in the other.
    const auto tagged = [](const QAction* action) { return action && action->property("Tag").toInt() == 999; };
    // Drawn: the item under the option's rectangle.
    if (option->rect.isValid() && option->rect != menu->rect()) {
        if (const QAction* action = menu->actionAt(option->rect.center()))
            return tagged(action);
    }
    // Measured: the option describes the whole menu; the item is the one of that caption.
    const QString caption = menuOption->text.section(u'\t', 0, 0);
    // The first action with this caption decides. Shortcuts are cut off on both sides before
    // comparing.
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->text().section(u'\t', 0, 0) == caption)
            return tagged(action);
    }
    return false;
}

// The reference points into the cache, so its contents change when a later call comes with another
// palette, depth or settings.
const TFlatMenuColors& TFlatMenuStyle::Colors(const QPalette& palette, bool highColor) const
{
    const TFlatMenuPainter& menu = Menu();
    // Lists the settings that DeriveColors reads. A new one used there must be added here as well,
    // or a change to it would leave the old colours in use.
    const std::vector<TColor> settings{menu.Color,          menu.IconBackColor,  menu.MenuBarColor,
                                       menu.SelectColor,    menu.SelectBorderColor, menu.SelectFontColor,
                                       menu.DisabledColor,  menu.SeparatorColor, menu.CheckedColor,
                                       menu.FontColor,      TColor(menu.UseSystemColors), TColor(menu.UseDimColor)};
    if (palette.cacheKey() != FPaletteKey || highColor != FHighColor || settings != FColorSettings) {
        FColors = menu.DeriveColors(palette, highColor);
        FPaletteKey = palette.cacheKey();
        FHighColor = highColor;
        FColorSettings = settings;
    }
    return FColors;
}

TFlatMenuItem TFlatMenuStyle::ItemOfOption(const QStyleOptionMenuItem& option, bool onMenuBar)
{
    TFlatMenuItem item;
    // Qt passes caption and shortcut in one text with a tab between them; without a tab the whole
    // text is the caption.
    const qsizetype tab = option.text.indexOf(u'\t');
    item.Caption = tab < 0 ? option.text : option.text.left(tab);
    item.ShortCut = tab < 0 ? QString() : option.text.mid(tab + 1);
    item.Separator = option.menuItemType == QStyleOptionMenuItem::Separator;
    item.HasSubMenu = option.menuItemType == QStyleOptionMenuItem::SubMenu;
    item.Default = option.menuItemType == QStyleOptionMenuItem::DefaultItem;
    item.OnMenuBar = onMenuBar;
    item.Enabled = option.state & QStyle::State_Enabled;
    if (onMenuBar) {
        // A menu-bar item is selected while its menu is open, hot while the mouse is over it.
        item.Selected = (option.state & QStyle::State_Selected) && (option.state & QStyle::State_Sunken);
        item.Hot = (option.state & QStyle::State_Selected) && !(option.state & QStyle::State_Sunken);
    } else {
        item.Selected = option.state & QStyle::State_Selected;
    }
    // The checked flag counts just for items that can be checked.
    item.Checked = option.checkType != QStyleOptionMenuItem::NotCheckable && option.checked;
    item.Radio = option.checkType == QStyleOptionMenuItem::Exclusive;
    item.RightToLeft = option.direction == Qt::RightToLeft;
    // The item greys a disabled icon itself, from its own colours. A picture
    // given in one size (a bitmap of the item's own) shows whole, at that
    // size; an icon offered in several sizes shows as a small image.
    if (!option.icon.isNull()) {
        const QList<QSize> sizes = option.icon.availableSizes();
        const QSize size = sizes.size() == 1 && !sizes.front().isEmpty() ? sizes.front() : QSize(16, 16);
        item.Icon = option.icon.pixmap(size, QIcon::Normal).toImage();
    }
    return item;
}

namespace {

bool IsHighColor(const QPainter* painter)
{
    return !painter->device() || painter->device()->depth() >= 16;
}

// Menu items are ours only in menus and menu bars: a drop-down list that
// borrows the menu item's look (a combo box's popup) keeps its control's
// own measuring and drawing.
bool IsMenuWidget(const QWidget* widget)
{
    return !widget || qobject_cast<const QMenu*>(widget) || qobject_cast<const QMenuBar*>(widget);
}

} // namespace

void TFlatMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    const TFlatMenuPainter* live = Painter();
    // Other widgets that use menu primitives fall through to the base style, as do menus while
    // there are no settings.
    if (!live || !IsMenuWidget(widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const TFlatMenuPainter& menu = *live;
    const TFlatMenuColors& colors = Colors(option->palette, IsHighColor(painter));
    switch (element) {
    case PE_PanelMenu: {
        // The icon strip runs on through the menu's margins.
        const int frame = pixelMetric(PM_MenuPanelWidth, option, widget);
        const bool rtl = option->direction == Qt::RightToLeft;
        // A flat popup gives up two more columns at the right, which belong to the shadow.
        const QRect inner = option->rect.adjusted(frame, 0, menu.FlatMenu ? -frame - 2 : -frame, 0);
        if (menu.Gradient && IsHighColor(painter)) {
            // The gradient covers just the inner area, so the margins need this plain fill first.
            painter->fillRect(option->rect, ColorToQColor(colors.PaintColor, option->palette));
            menu.DrawGradient(*painter, inner, colors, option->palette, rtl);
        } else {
            painter->fillRect(option->rect, ColorToQColor(colors.PaintColor, option->palette));
            // Right to left, the strip starts IconWidth before the inner area's right end,
            // matching where the items draw theirs.
            const int stripLeft = rtl ? inner.left() + inner.width() - menu.IconWidth : inner.left();
            painter->fillRect(QRect(stripLeft, option->rect.top(), menu.IconWidth, option->rect.height()),
                              ColorToQColor(colors.PaintIconBackColor, option->palette));
        }
        if (menu.FlatMenu)
            menu.DrawWindowBorder(*painter, option->rect, colors, option->palette, rtl);
        return;
    }
    case PE_FrameMenu:
        if (menu.FlatMenu) {
            menu.DrawWindowBorder(*painter, option->rect, colors, option->palette,
                                   option->direction == Qt::RightToLeft);
            return;
        }
        painter->save();
        painter->setPen(ColorToQColor(clBtnShadow, option->palette));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    case PE_PanelMenuBar:
        painter->fillRect(option->rect, ColorToQColor(colors.PaintMenuBarColor, option->palette));
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void TFlatMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    const auto* menuOption = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    switch (element) {
    case CE_MenuItem:
    case CE_MenuBarItem:
        // An item is drawn here if all four tests pass; otherwise the break leads to the base
        // style's drawing below.
        if (menuOption && Painter() && IsMenuWidget(widget) && !KeepsOwnLook(option, widget)) {
            const TFlatMenuColors& colors = Colors(option->palette, IsHighColor(painter));
            Painter()->DrawItem(*painter, option->rect, ItemOfOption(*menuOption, element == CE_MenuBarItem), colors,
                           option->palette);
            return;
        }
        break;
    case CE_MenuEmptyArea:
        if (!Painter())
            break;
        // Space without items is painted like the panel, so the icon strip runs on through it.
        drawPrimitive(PE_PanelMenu, option, painter, widget);
        return;
    case CE_MenuBarEmptyArea:
        if (!Painter())
            break;
        drawPrimitive(PE_PanelMenuBar, option, painter, widget);
        return;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize TFlatMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const
{
    const TFlatMenuPainter* live = Painter();
    if (!live)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const TFlatMenuPainter& menu = *live;
    // A flat popup is two pixels wider and higher: its shadow.
    if (type == CT_Menu && menu.FlatMenu)
        return QProxyStyle::sizeFromContents(type, option, size, widget) + QSize(2, 2);
    const auto* menuOption = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!menuOption || (type != CT_MenuItem && type != CT_MenuBarItem) || !IsMenuWidget(widget) ||
        KeepsOwnLook(option, widget))
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    TFlatMenuItem item = ItemOfOption(*menuOption, type == CT_MenuBarItem);
    // The menu lays out the shortcuts in a column of their own after the
    // widest caption: the item keeps the gap before it.
    const bool withShortCut = !item.ShortCut.trimmed().isEmpty();
    item.ShortCut.clear();
    // The size Qt worked out goes in as the lower bound, so the item does not get narrower than
    // that.
    QSize measured = menu.MeasureItem(item, size);
    const QFontMetrics metrics(menu.Font);
    if (withShortCut)
        measured.rwidth() += metrics.horizontalAdvance(QStringLiteral("WWW"));
    // Around a menu-bar item the bar leaves room of its own: the caption's
    // indent and leading space, and the open item's shadow at the right.
    if (type == CT_MenuBarItem)
        measured.rwidth() += 3 + metrics.horizontalAdvance(u' ') + 7;
    // A popup item likewise: the caption's indent and leading space, and at
    // the right the room of the sub-menu arrow, which every item of a menu
    // keeps so that captions and arrows never meet.
    else if (!item.Separator)
        measured.rwidth() += 3 + metrics.horizontalAdvance(u' ') + SubMenuArrowRoom;
    // With a space 3 pixels wide, a popup item measured at 80 ends at 80 + 3 + 3 + 9 = 95 and a
    // menu-bar item at 80 + 3 + 3 + 7 = 93. A separator keeps its measured width.
    return measured;
}

int TFlatMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (!Painter())
        return QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_MenuPanelWidth:
        // Room for the one-pixel frame line.
        return 1;
    case PM_MenuHMargin:
    case PM_MenuBarPanelWidth:
    case PM_MenuBarItemSpacing:
    case PM_MenuBarHMargin:
    case PM_MenuBarVMargin:
        // Menu-bar items touch each other, because each one carries its indent and shadow room
        // inside its own width.
        return 0;
    case PM_MenuVMargin:
        return 2;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int TFlatMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const
{
    if (!Painter())
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    switch (hint) {
    // A disabled item takes the highlight too; only its selection is not drawn.
    case SH_Menu_AllowActiveAndDisabled:
    // Without mouse tracking a menu bar would not hear of the mouse passing over it, and the hot
    // look would not appear.
    case SH_MenuBar_MouseTracking:
        return 1;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void TFlatMenuStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // A flat popup shows what lies under the corners beside its shadow
    // (whenever the settings ask for it, now or later).
    if (qobject_cast<QMenu*>(widget))
        widget->installEventFilter(this);
}

void TFlatMenuStyle::unpolish(QWidget* widget)
{
    if (qobject_cast<QMenu*>(widget)) {
        // Undoes what polish and eventFilter did; a mask left behind would cut the corners of the
        // menu under the next style.
        widget->removeEventFilter(this);
        widget->clearMask();
    }
    QProxyStyle::unpolish(widget);
}

bool TFlatMenuStyle::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            const TFlatMenuPainter* live = Painter();
            // The mask is the union of two rectangles, each 2 pixels smaller than the menu and the
            // second moved by (2, 2). At 100 x 60 that is 98 x 58 twice, which leaves out the
            // top-right and bottom-left corners. A mask does not grow with its window, so it is
            // set again at each resize.
            const QSize size = menu->size();
            if (live && live->FlatMenu)
                menu->setMask(QRegion(0, 0, size.width() - 2, size.height() - 2) +
                              QRegion(2, 2, size.width() - 2, size.height() - 2));
            else
                menu->clearMask();
        }
    }
    // The event is passed on, so the menu still handles its own resize.
    return QProxyStyle::eventFilter(watched, event);
}

void InstallFlatMenus(const TFlatMenuPainter& menu)
{
    // A second call changes nothing, not even the settings; SetSource is the way to replace them
    // later.
    if (dynamic_cast<TFlatMenuStyle*>(QApplication::style()))
        return;
    // The base is a new style of the same name, not the current object: the application deletes
    // its old style when a new one is set, and the proxy would be left with a dangling base.
    QApplication::setStyle(new TFlatMenuStyle(menu, QStyleFactory::create(QApplication::style()->name())));
    // Qt lays out menus with the widget's font, so it has to be the one the painter draws with.
    QApplication::setFont(menu.Font, "QMenu");
    QApplication::setFont(menu.Font, "QMenuBar");
}
