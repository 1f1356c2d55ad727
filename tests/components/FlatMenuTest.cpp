// The flat menus: the derived colours and the item metrics as numbers, the
// items' drawing at known pixels, and real menus drawn by the style, shown
// and used with the mouse.
#include "components/FlatMenu.h"
#include "common/HangCeiling.h"

#include "common/TestSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A palette with the classic grey face, navy highlight and grey shadow.
QPalette ClassicPalette()
{
    // All three colour groups get the same values, so a menu window that is active, inactive or
    // disabled draws from the same base colours and the expected pixels do not depend on focus.
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
        palette.setColor(group, QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        palette.setColor(group, QPalette::Highlight, QColor(0x00, 0x00, 0x80));
        palette.setColor(group, QPalette::Dark, QColor(0x80, 0x80, 0x80));
        palette.setColor(group, QPalette::Text, QColor(0, 0, 0));
        palette.setColor(group, QPalette::WindowText, QColor(0, 0, 0));
    }
    return palette;
}

QRgb Rgb(TColor color)
{
    // qRgb sets alpha to 255, which is also what pixel() reports for a Format_RGB32 image, so
    // results can be compared with == without masking the alpha off.
    return qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
}

QImage Surface(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // Magenta matches none of the colours the tests expect, so a pixel the painter leaves
    // untouched fails its comparison instead of passing by chance.
    image.fill(Qt::magenta);
    return image;
}

QImage DrawOne(const TFlatMenuPainter& menu, const TFlatMenuItem& item, QSize size)
{
    QImage image = Surface(size);
    QPainter painter(&image);
    const QPalette palette = ClassicPalette();
    // The item rectangle fills the image from (0, 0), so item coordinates and pixel coordinates
    // are the same. The colours are derived with high colour on; callers must derive theirs from
    // the same palette and flag, or their expected values will not match.
    menu.DrawItem(painter, QRect(QPoint(0, 0), size), item, menu.DeriveColors(palette, true), palette);
    return image;
}

// Leaves a transparent margin of 2 pixels on each side. A 16 x 16 icon is coloured in columns and
// rows 2 to 13, and the shadow test relies on that 13 as the last opaque pixel.
QImage SquareIcon(int width, int height, QColor colour)
{
    QImage icon(width, height, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.fillRect(QRect(2, 2, width - 4, height - 4), colour);
    return icon;
}

} // namespace

// NewColor moves each channel the given percentage of the way to 255: the face at 86 gives 192 +
// 63 * 0.86 = 246.18, so 246. GetShadeColor subtracts, taking 2 less from green, hence 245, 247,
// 245 from white at 10. GrayColor adds the level to the channel mean: (30 + 60 + 90) / 3 + 10 =
// 70.
TEST(FlatMenuTest, ColourHelpersLightenDarkenAndGreyByTheirRules)
{
    const QPalette palette = ClassicPalette();
    struct Case
    {
        const char* what;
        // The result is computed while the table is being built, so the loop below compares two
        // finished colours and the text names the row that failed.
        TColor result;
        TColor expected;
    };
    const Case cases[] = {
        {"NewColor black 50", NewColor(RGBToColor(0, 0, 0), 50, palette), RGBToColor(128, 128, 128)},
        {"NewColor over 100 is 100", NewColor(RGBToColor(10, 20, 30), 150, palette), RGBToColor(255, 255, 255)},
        {"NewColor of a system colour", NewColor(clBtnFace, 86, palette), RGBToColor(246, 246, 246)},
        {"GetShadeColor white 10", GetShadeColor(RGBToColor(255, 255, 255), 10, palette), RGBToColor(245, 247, 245)},
        {"GetShadeColor clamps", GetShadeColor(RGBToColor(5, 0, 255), 10, palette), RGBToColor(0, 0, 245)},
        {"GrayColor", GrayColor(RGBToColor(30, 60, 90), 10, palette), RGBToColor(70, 70, 70)},
        {"GrayColor at most 240", GrayColor(RGBToColor(255, 255, 255), 10, palette), RGBToColor(240, 240, 240)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(FlatMenuTest, DerivedColoursFollowTheSettingsAndTheDisplay)
{
    const QPalette palette = ClassicPalette();
    TFlatMenuPainter system;
    TFlatMenuPainter own;
    // With system colours off, the four colours set below replace those taken from the palette;
    // the "own" rows expect them back unchanged in high colour.
    own.UseSystemColors = false;
    own.Color = RGBToColor(0xF0, 0xF0, 0xE0);
    own.IconBackColor = RGBToColor(0xD0, 0xD0, 0xFF);
    own.SelectColor = RGBToColor(0x40, 0x80, 0x00);
    own.DisabledColor = RGBToColor(0x99, 0x99, 0x99);
    // Copied after the colours are set, so the two painters differ in UseDimColor alone, and a
    // difference between an "own" and an "own dim" row comes from that switch.
    TFlatMenuPainter ownDim = own;
    ownDim.UseDimColor = true;
    const TColor white = RGBToColor(255, 255, 255);
    const TColor face = RGBToColor(0xC0, 0xC0, 0xC0);
    const TColor navy = RGBToColor(0, 0, 0x80);
    struct Case
    {
        const char* what;
        // A reference, so the painters must outlive the table; they are locals declared above it.
        const TFlatMenuPainter& menu;
        bool highColor;
        // A pointer to member lets a single loop check any of the derived colours. Each row calls
        // DeriveColors afresh, so no row depends on an earlier one.
        TColor TFlatMenuColors::*colour;
        TColor expected;
    };
    // The high colour values fit NewColor's rule. Navy at 68 percent gives 173, 173, 214 for the
    // selection, and at 80 percent 204, 204, 230 for the check box. The own colour 64, 128, 0
    // dimmed by the same 68 percent gives 64 + 191 * 0.68 = 193.88, so 194, then 214 and 173. With
    // few colours the rows expect plain white, face or shadow grey instead of blends.
    const Case cases[] = {
        {"system PaintColor", system, true, &TFlatMenuColors::PaintColor, RGBToColor(246, 246, 246)},
        {"system PaintIconBackColor", system, true, &TFlatMenuColors::PaintIconBackColor, RGBToColor(202, 202, 202)},
        {"system PaintSelectColor", system, true, &TFlatMenuColors::PaintSelectColor, RGBToColor(173, 173, 214)},
        {"system PaintSelectBorderColor", system, true, &TFlatMenuColors::PaintSelectBorderColor, navy},
        {"system CheckBoxFillColor", system, true, &TFlatMenuColors::CheckBoxFillColor, RGBToColor(204, 204, 230)},
        // 127.5 and 63.5 round to even.
        {"system CheckBoxFillSelectedColor", system, true, &TFlatMenuColors::CheckBoxFillSelectedColor,
         RGBToColor(128, 128, 192)},
        {"system PaintCheckedColor", system, true, &TFlatMenuColors::PaintCheckedColor, navy},
        {"system PaintMenuBarColor", system, true, &TFlatMenuColors::PaintMenuBarColor, face},
        {"system PaintDisabledColor", system, true, &TFlatMenuColors::PaintDisabledColor, RGBToColor(141, 141, 141)},
        {"system PaintSeparatorColor", system, true, &TFlatMenuColors::PaintSeparatorColor, RGBToColor(160, 160, 160)},
        {"system PaintSelectFontColor", system, true, &TFlatMenuColors::PaintSelectFontColor, RGBToColor(0, 0, 0)},
        {"PopupBorderColor", system, true, &TFlatMenuColors::PopupBorderColor, RGBToColor(102, 104, 102)},
        {"PopupShadowColor", system, true, &TFlatMenuColors::PopupShadowColor, RGBToColor(116, 118, 116)},
        {"system few PaintColor", system, false, &TFlatMenuColors::PaintColor, white},
        {"system few PaintIconBackColor", system, false, &TFlatMenuColors::PaintIconBackColor, face},
        {"system few PaintSelectColor", system, false, &TFlatMenuColors::PaintSelectColor, white},
        {"system few CheckBoxFillSelectedColor", system, false, &TFlatMenuColors::CheckBoxFillSelectedColor, white},
        {"system few PaintDisabledColor", system, false, &TFlatMenuColors::PaintDisabledColor,
         RGBToColor(0x80, 0x80, 0x80)},
        {"few PopupBorderColor", system, false, &TFlatMenuColors::PopupBorderColor, RGBToColor(0x80, 0x80, 0x80)},
        {"own PaintColor", own, true, &TFlatMenuColors::PaintColor, RGBToColor(0xF0, 0xF0, 0xE0)},
        {"own PaintIconBackColor", own, true, &TFlatMenuColors::PaintIconBackColor, RGBToColor(0xD0, 0xD0, 0xFF)},
        {"own PaintSelectColor", own, true, &TFlatMenuColors::PaintSelectColor, RGBToColor(0x40, 0x80, 0x00)},
        {"own CheckBoxFillColor", own, true, &TFlatMenuColors::CheckBoxFillColor, RGBToColor(0x40, 0x80, 0x00)},
        {"own PaintDisabledColor", own, true, &TFlatMenuColors::PaintDisabledColor, RGBToColor(0x99, 0x99, 0x99)},
        {"own dim PaintSelectColor", ownDim, true, &TFlatMenuColors::PaintSelectColor, RGBToColor(194, 214, 173)},
        {"own dim CheckBoxFillColor", ownDim, true, &TFlatMenuColors::CheckBoxFillColor, RGBToColor(217, 230, 204)},
        {"own dim CheckBoxFillSelectedColor", ownDim, true, &TFlatMenuColors::CheckBoxFillSelectedColor,
         RGBToColor(160, 192, 128)},
        {"own few CheckBoxFillColor", own, false, &TFlatMenuColors::CheckBoxFillColor, white},
        {"own few CheckBoxFillSelectedColor", own, false, &TFlatMenuColors::CheckBoxFillSelectedColor, face},
        {"own dim few PaintSelectColor", ownDim, false, &TFlatMenuColors::PaintSelectColor,
         RGBToColor(0x40, 0x80, 0x00)},
    };
    // The parentheses-free form works because the member call binds tighter than .*, so the colour
    // is picked out of the freshly derived set.
    for (const Case& c : cases)
        EXPECT_EQ(c.menu.DeriveColors(palette, c.highColor).*c.colour, c.expected) << c.what;
}

TEST(FlatMenuTest, ItemWidthsLeaveOutTheAccessKeyMarkAndAddTheShortcutAndTheIconStrip)
{
    const TFlatMenuPainter menu;
    // The metrics must come from the painter's own font, since the expected widths are built from
    // text advances and not from fixed numbers; this keeps the test independent of the fonts
    // installed.
    const QFontMetrics metrics(menu.Font);
    // Strings are measured whole, with the & still in them, and the advance of a lone & is taken
    // off afterwards. Summing separately measured pieces could differ where the font kerns.
    const auto advance = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    TFlatMenuItem plain;
    plain.Caption = QStringLiteral("Open");
    TFlatMenuItem mnemonic;
    mnemonic.Caption = QStringLiteral("&Open");
    TFlatMenuItem shortcut;
    shortcut.Caption = QStringLiteral("&Save");
    shortcut.ShortCut = QStringLiteral("Ctrl+S");
    TFlatMenuItem blankShortcut = plain;
    // A single space is not an empty string, so this row checks that blank shortcuts are
    // recognised by content; otherwise the width would grow by WWW and the space.
    blankShortcut.ShortCut = QStringLiteral(" ");
    TFlatMenuItem sub = plain;
    sub.HasSubMenu = true;
    TFlatMenuItem bar = mnemonic;
    // Menu bar items have no icon strip, so only the text and the 5 pixels remain and the 24 falls
    // away.
    bar.OnMenuBar = true;
    TFlatMenuItem smallIcon = plain;
    smallIcon.Icon = SquareIcon(16, 16, Qt::red);
    TFlatMenuItem wideIcon = plain;
    // At 32 pixels the icon is wider than the 24 pixel strip and takes its place in the sum, while
    // the 16 pixel icon above leaves the strip at 24.
    wideIcon.Icon = SquareIcon(32, 16, Qt::red);
    struct Case
    {
        const char* what;
        const TFlatMenuItem& item;
        // The width passed in acts as a lower bound: 500 is returned for the plain item because
        // its own width is smaller, and 0 leaves the measured width as it is.
        int incoming;
        int expected;
    };
    const Case cases[] = {
        {"plain: text, 5 and the icon strip", plain, 0, advance(QStringLiteral("Open")) + 5 + 24},
        {"one & is not counted", mnemonic, 0, advance(QStringLiteral("&Open")) - advance(QStringLiteral("&")) + 29},
        {"shortcut after WWW", shortcut, 0,
         advance(QStringLiteral("&SaveWWWCtrl+S")) - advance(QStringLiteral("&")) + 29},
        {"a blank shortcut adds nothing", blankShortcut, 0, advance(QStringLiteral("Open")) + 29},
        {"sub-menu arrow", sub, 0, advance(QStringLiteral("Open")) + 29 + 6},
        {"menu bar: no strip", bar, 0, advance(QStringLiteral("&Open")) - advance(QStringLiteral("&")) + 5},
        {"icon narrower than the strip", smallIcon, 0, advance(QStringLiteral("Open")) + 29},
        {"icon wider than the strip", wideIcon, 0, advance(QStringLiteral("Open")) + 5 + 32},
        {"never narrower than asked", plain, 500, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu.MeasureItem(c.item, QSize(c.incoming, 0)).width(), c.expected) << c.what;
}

TEST(FlatMenuTest, ItemHeightsComeFromTheTextHeightTheIconOrTheSeparator)
{
    // Text height h gives h + round(0.75 h), ties to even.
    struct Case
    {
        int textHeight;
        int itemHeight;
    };
    // The ties show the rounding: 10 gives 7.5, rounded to 8, so 18, while 14 gives 10.5, rounded
    // to 10, so 24. Rounding halves up would give 25 for the latter.
    const Case cases[] = {{10, 18}, {11, 19}, {12, 21}, {13, 23}, {14, 24}, {16, 28}};
    // Not every text height can be reached with every font, so the heights found are counted and a
    // minimum is demanded at the end.
    int found = 0;
    for (const Case& c : cases) {
        TFlatMenuPainter menu;
        // The condition is tested before a size is set, so the font's initial size gets its chance
        // first and the loop stops with the matching size still in place. Should no size up to 29
        // match, the font is left at 29.
        for (int pixels = 4; pixels < 30 && QFontMetrics(menu.Font).height() != c.textHeight; ++pixels)
            menu.Font.setPixelSize(pixels);
        // Checked again because the loop also ends when the sizes run out, and the last size set
        // has not been compared by then.
        if (QFontMetrics(menu.Font).height() != c.textHeight)
            continue;
        ++found;
        TFlatMenuItem item;
        item.Caption = QStringLiteral("Item");
        EXPECT_EQ(menu.MeasureItem(item, QSize()).height(), c.itemHeight) << c.textHeight;
        // The height passed in is a lower bound too: 40 exceeds the tallest text item in the
        // table, 28. The default QSize above is -1 by -1 and so asks for nothing.
        EXPECT_EQ(menu.MeasureItem(item, QSize(0, 40)).height(), 40) << c.textHeight;
        // An icon 16 high needs 22.
        item.Icon = SquareIcon(16, 16, Qt::red);
        // The taller of the two wins: with text height 12 the text needs 21 and the icon raises it
        // to 22, while with 16 the text's 28 stands.
        EXPECT_EQ(menu.MeasureItem(item, QSize()).height(), std::max(c.itemHeight, 22)) << c.textHeight;
        TFlatMenuItem separator;
        separator.Caption = QStringLiteral("-");
        separator.Separator = true;
        // A separator ignores both the font and the 30 asked for, so unlike the other items it can
        // end up lower than the incoming height.
        EXPECT_EQ(menu.MeasureItem(separator, QSize(10, 30)).height(), 4) << c.textHeight;
    }
    // Without this the test would pass with nothing checked if the font gave none of the listed
    // heights.
    EXPECT_GE(found, 3);
}

TEST(FlatMenuTest, PopupItemsShowStripSelectionSeparatorAndMarksAtTheirPixels)
{
    const TFlatMenuPainter menu;
    const TFlatMenuColors colors = menu.DeriveColors(ClassicPalette(), true);
    // The height of 22 is what a 16 pixel icon needs, and it fixes the vertical positions used
    // below, such as the check box at row 6.
    const QSize size(160, 22);
    const int middle = size.height() / 2;

    TFlatMenuItem rest;
    rest.Caption = QStringLiteral("Item");
    QImage image = DrawOne(menu, rest, size);
    EXPECT_EQ(image.pixel(2, middle), Rgb(colors.PaintIconBackColor));
    // Columns 0 to 23 are the icon strip, so 23 and 24 are the two sides of its edge. Row 1 is
    // used for the second one to stay clear of the caption.
    EXPECT_EQ(image.pixel(23, middle), Rgb(colors.PaintIconBackColor));
    EXPECT_EQ(image.pixel(24, 1), Rgb(colors.PaintColor));
    EXPECT_EQ(image.pixel(150, middle), Rgb(colors.PaintColor));

    TFlatMenuItem selected = rest;
    selected.Selected = true;
    image = DrawOne(menu, selected, size);
    EXPECT_EQ(image.pixel(0, middle), Rgb(colors.PaintSelectBorderColor));
    EXPECT_EQ(image.pixel(10, 1), Rgb(colors.PaintSelectBorderColor));
    EXPECT_EQ(image.pixel(5, middle), Rgb(colors.PaintSelectColor));
    EXPECT_EQ(image.pixel(150, middle), Rgb(colors.PaintSelectColor));
    // The selection frame starts at row 1, so row 0 still shows the strip. The pixel below it in
    // the same column is the frame, which pins the edge to a single row.
    EXPECT_EQ(image.pixel(10, 0), Rgb(colors.PaintIconBackColor));

    // A disabled selected item shows no selection rectangle.
    TFlatMenuItem disabled = selected;
    // Selected stays true in this copy; it is the combination with Enabled being false that must
    // suppress the frame and the fill.
    disabled.Enabled = false;
    image = DrawOne(menu, disabled, size);
    EXPECT_EQ(image.pixel(0, middle), Rgb(colors.PaintIconBackColor));
    EXPECT_EQ(image.pixel(150, middle), Rgb(colors.PaintColor));
    EXPECT_EQ(image.pixel(150, 1), Rgb(colors.PaintColor));
    // Its caption is drawn in the disabled colour: no ink darker than it.
    const QRect ink = orvtest::InkBounds(image.copy(24, 0, 136, size.height()), Rgb(colors.PaintColor));
    ASSERT_FALSE(ink.isEmpty());
    int darkest = 255;
    // Looks for the darkest grey over the whole caption area. Glyph edges blend the ink with the
    // lighter background, so the minimum comes from the best covered pixel and cannot be darker
    // than the ink itself.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 24; x < size.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    // Smoothed edges never quite reach the colour.
    EXPECT_GE(darkest, qGray(Rgb(colors.PaintDisabledColor)));
    EXPECT_LE(darkest, qGray(Rgb(colors.PaintDisabledColor)) + 8);

    TFlatMenuItem separator;
    separator.Separator = true;
    image = DrawOne(menu, separator, QSize(160, 4));
    // The line lies in row 2 of 4 and starts 7 pixels after the strip, at column 31, then runs to
    // the last column. Column 30 and row 1 are checked to be background, so a longer or thicker
    // line fails.
    EXPECT_EQ(image.pixel(24 + 7, 2), Rgb(colors.PaintSeparatorColor));
    EXPECT_EQ(image.pixel(159, 2), Rgb(colors.PaintSeparatorColor));
    EXPECT_EQ(image.pixel(24 + 6, 2), Rgb(colors.PaintColor));
    EXPECT_EQ(image.pixel(40, 1), Rgb(colors.PaintColor));

    // Without an icon the check box is a 10 x 10 square in the middle of the strip.
    TFlatMenuItem checked = rest;
    checked.Checked = true;
    image = DrawOne(menu, checked, size);
    // Centred in the strip and the item: (24 - 10) / 2 = 7 and (22 - 10) / 2 = 6. QRect's right
    // and bottom are inclusive, so bottomRight is (16, 15) and still on the border.
    const QRect box(7, 6, 10, 10);
    EXPECT_EQ(image.pixel(box.topLeft()), Rgb(colors.PaintCheckedColor));
    EXPECT_EQ(image.pixel(box.bottomRight()), Rgb(colors.PaintCheckedColor));
    EXPECT_EQ(image.pixel(box.left() + 1, box.top() + 1), Rgb(colors.CheckBoxFillColor));
    // Column 11, row 13 lies on the tick itself, drawn in black; the point one pixel inside the
    // corner above lies on the bare fill.
    EXPECT_EQ(image.pixel(box.left() + 4, box.bottom() - 2), qRgb(0, 0, 0));
    checked.Selected = true;
    image = DrawOne(menu, checked, size);
    EXPECT_EQ(image.pixel(box.left() + 1, box.top() + 1), Rgb(colors.CheckBoxFillSelectedColor));

    TFlatMenuItem radio = checked;
    radio.Radio = true;
    // The copy was taken after checked had been selected, so the selection must be cleared for the
    // corner to show the strip's colour.
    radio.Selected = false;
    image = DrawOne(menu, radio, size);
    EXPECT_EQ(image.pixel(box.center()), Rgb(colors.PaintSelectBorderColor));
    // The radio mark is round and does not reach the corner of the box, which tells it from the
    // square check box.
    EXPECT_EQ(image.pixel(box.topLeft()), Rgb(colors.PaintIconBackColor));
}

TEST(FlatMenuTest, ShortcutsAreRightAlignedTenPixelsInAndIconsAreDimmedAtRest)
{
    const TFlatMenuPainter menu;
    const TFlatMenuColors colors = menu.DeriveColors(ClassicPalette(), true);
    TFlatMenuItem item;
    item.Caption = QStringLiteral("Save");
    item.ShortCut = QStringLiteral("Ctrl+S");
    const QSize size(200, 22);
    const QImage image = DrawOne(menu, item, size);
    // InkBounds works in the coordinates of the cut-out, so 100 is added back below. Starting at
    // column 100 keeps the short caption on the left out of the bounds.
    const QRect right = orvtest::InkBounds(image.copy(100, 0, 100, size.height()), Rgb(colors.PaintColor));
    ASSERT_FALSE(right.isEmpty());
    const QFontMetrics metrics(menu.Font);
    // The shortcut and a space end 10 pixels in from the right edge.
    const int end = size.width() - 10 - metrics.horizontalAdvance(u' ');
    EXPECT_LE(100 + right.right(), end);
    // Glyphs seldom fill their advance to the last pixel, so the ink may stop up to 3 pixels
    // early; it may not go past the end.
    EXPECT_GE(100 + right.right(), end - 3);
    EXPECT_LE(100 + right.left(), end - metrics.horizontalAdvance(QStringLiteral("Ctrl+S")) + 3);

    // A pure red icon at rest is lightened by DimLevel (76.5 rounds to even);
    // highlighted it is drawn as it is.
    TFlatMenuItem withIcon;
    withIcon.Caption = QStringLiteral("Picture");
    withIcon.Icon = SquareIcon(16, 16, QColor(255, 0, 0));
    // The icon's left is (24 - 16) / 2 - 1 = 3 and its top (22 - 16) / 2 = 3; adding 8 to both
    // lands in the middle of the red square, at (11, 11).
    const int x = (24 - 16) / 2 - 1 + 8;
    const int y = 3 + 8;
    // Lightening by 30 percent leaves red at 255 and lifts the two zero channels to 255 * 0.3 =
    // 76.5, which becomes 76.
    EXPECT_EQ(DrawOne(menu, withIcon, size).pixel(x, y), qRgb(255, 76, 76));
    withIcon.Selected = true;
    // The highlighted icon moves one pixel up and left, so the sampled point moves with it.
    EXPECT_EQ(DrawOne(menu, withIcon, size).pixel(x - 1, y - 1), qRgb(255, 0, 0));
    withIcon.Selected = false;
    withIcon.Enabled = false;
    // Grey of the mean plus GrayLevel, then lightened by 40 %: 95 -> 159.
    EXPECT_EQ(DrawOne(menu, withIcon, size).pixel(x, y), qRgb(159, 159, 159));
}

TEST(FlatMenuTest, MenuBarItemsFrameTheOpenMenuAndMarkTheHotOne)
{
    const TFlatMenuPainter menu;
    const QPalette palette = ClassicPalette();
    const TFlatMenuColors colors = menu.DeriveColors(palette, true);
    const QSize size(50, 20);
    TFlatMenuItem item;
    item.Caption = QStringLiteral("&File");
    item.OnMenuBar = true;
    QImage image = DrawOne(menu, item, size);
    EXPECT_EQ(image.pixel(1, 1), Rgb(colors.PaintMenuBarColor));
    EXPECT_EQ(image.pixel(48, 18), Rgb(colors.PaintMenuBarColor));

    item.Selected = true;
    image = DrawOne(menu, item, size);
    EXPECT_EQ(image.pixel(0, 10), Rgb(colors.PaintSelectBorderColor));
    // The frame's right side is at column 42, 8 from the end. The 7 columns from 43 to 49 are left
    // for the shadow and lie outside the frame.
    EXPECT_EQ(image.pixel(50 - 8, 10), Rgb(colors.PaintSelectBorderColor));
    EXPECT_EQ(image.pixel(2, 2), Rgb(colors.PaintSelectColor));
    // Open at the bottom, a shadow at the right.
    EXPECT_EQ(image.pixel(10, 19), Rgb(colors.PaintSelectColor));
    EXPECT_EQ(image.pixel(50 - 7, 18), Rgb(GetShadeColor(colors.PaintMenuBarColor, 100, palette)));
    // The shadow fades to the right: shade 100 at column 43, next to the frame, down to 10 at
    // column 49. On the 192 face that is 92 and 182 in red and blue.
    EXPECT_EQ(image.pixel(50 - 1, 2), Rgb(GetShadeColor(colors.PaintMenuBarColor, 10, palette)));

    // Selected has to be cleared first so that the hot look is tested by itself and not the open
    // one.
    item.Selected = false;
    item.Hot = true;
    image = DrawOne(menu, item, size);
    EXPECT_EQ(image.pixel(0, 10), Rgb(colors.PaintSelectBorderColor));
    // A hot item is closed at the bottom, where the open one runs on in the selection colour; and
    // its column 43 is plain menu bar, so it casts no shadow.
    EXPECT_EQ(image.pixel(10, 19), Rgb(colors.PaintSelectBorderColor));
    EXPECT_EQ(image.pixel(50 - 8, 10), Rgb(colors.PaintSelectBorderColor));
    EXPECT_EQ(image.pixel(50 - 7, 10), Rgb(colors.PaintMenuBarColor));
}

namespace {

// A menu as the program builds them, drawn by the flat style.
struct TStyledMenu
{
    // Declared before Menu on purpose of order: members are destroyed in reverse, and setStyle
    // does not take ownership, so the style must still exist while the menu is being destroyed.
    std::unique_ptr<TFlatMenuStyle> Style =
        std::make_unique<TFlatMenuStyle>(TFlatMenuPainter(), QStyleFactory::create(QStringLiteral("Fusion")));
    std::unique_ptr<QMenu> Menu = std::make_unique<QMenu>();
    // These three point into Menu, which owns the actions and the sub-menu. They must not be
    // deleted here and are invalid once Menu is gone.
    QMenu* Sub = nullptr;
    QAction* Disabled = nullptr;
    QAction* Checked = nullptr;

    // The order of the entries is part of the contract: tests look up index 1 for Open and index 3
    // for the first separator, so new entries belong at the end.
    TStyledMenu()
    {
        Menu->setStyle(Style.get());
        Menu->setFont(Style->Menu().Font);
        Menu->setPalette(ClassicPalette());
        Menu->addAction(QIcon(QPixmap::fromImage(SquareIcon(16, 16, QColor(0, 128, 0)))), QStringLiteral("&New"))
            ->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
        Menu->addAction(QStringLiteral("&Open..."))->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
        Checked = Menu->addAction(QStringLiteral("Show &lines"));
        Checked->setCheckable(true);
        Checked->setChecked(true);
        Menu->addSeparator();
        // Parented to the menu, so it is freed with it. An action group is exclusive by default,
        // which makes the three entries radio items with a single one checked.
        auto* group = new QActionGroup(Menu.get());
        for (const char* caption : {"25 %", "50 %", "100 %"}) {
            QAction* radio = Menu->addAction(QLatin1String(caption));
            radio->setCheckable(true);
            group->addAction(radio);
        }
        group->actions().value(2)->setChecked(true);
        Menu->addSeparator();
        Disabled = Menu->addAction(QStringLiteral("&Revert"));
        Disabled->setEnabled(false);
        Sub = Menu->addMenu(QStringLiteral("&Zoom"));
        // A style set on a widget is not passed to its children, so the sub-menu has to be given
        // the flat style itself.
        Sub->setStyle(Style.get());
        Sub->setPalette(ClassicPalette());
        Sub->addAction(QStringLiteral("In"));
    }

    void Show()
    {
        // popup() returns at once, unlike exec(), so the test can go on to move the mouse and grab
        // the open menu.
        Menu->popup(QPoint(40, 40));
        // The result is dropped because the callers wait for visibility themselves and assert on
        // that.
        static_cast<void>(QTest::qWaitForWindowExposed(Menu.get()));
    }
};

} // namespace

TEST(FlatMenuTest, AShownMenuHasTheMeasuredItemsAndAHoveredDisabledItemShowsNoSelection)
{
    TStyledMenu m;
    m.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.Menu->isVisible(); }, orvtest::HangCeiling));
    const TFlatMenuPainter& flat = m.Style->Menu();
    TFlatMenuItem item;
    item.Caption = QStringLiteral("Show &lines");
    // Height must match exactly, but width is only a lower bound: a menu gives its items a common
    // width, so a wider entry stretches this one.
    EXPECT_EQ(m.Menu->actionGeometry(m.Checked).height(), flat.MeasureItem(item, QSize()).height());
    EXPECT_GE(m.Menu->actionGeometry(m.Checked).width(), flat.MeasureItem(item, QSize()).width());
    // An item added while the menu exists is measured alike.
    QAction* later = m.Menu->addAction(QStringLiteral("Added &later"));
    // The item measured still has the other caption; the height depends on the font and not on the
    // words, so it serves for both entries.
    EXPECT_EQ(m.Menu->actionGeometry(later).height(), flat.MeasureItem(item, QSize()).height());
    const QList<QAction*> actions = m.Menu->actions();
    QAction* separator = actions.value(3);
    ASSERT_TRUE(separator && separator->isSeparator());
    EXPECT_EQ(m.Menu->actionGeometry(separator).height(), 4);

    const TFlatMenuColors& colors = m.Style->Colors(m.Menu->palette(), true);
    const QRect disabled = m.Menu->actionGeometry(m.Disabled);
    QTest::mouseMove(m.Menu.get(), disabled.center());
    // The disabled item must really be the active one before the grab. Otherwise the missing
    // highlight would prove nothing, as the mouse might not have arrived yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.Menu->activeAction() == m.Disabled; }, orvtest::HangCeiling));
    // Item geometry is used directly as pixel positions in the grabbed image, which holds at a
    // device pixel ratio of 1.
    QImage image = m.Menu->grab().toImage();
    EXPECT_EQ(image.pixel(disabled.right() - 2, disabled.center().y()), Rgb(colors.PaintColor));
    EXPECT_EQ(image.pixel(disabled.left(), disabled.center().y()), Rgb(colors.PaintIconBackColor));

    const QRect checked = m.Menu->actionGeometry(m.Checked);
    QTest::mouseMove(m.Menu.get(), checked.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.Menu->activeAction() == m.Checked; }, orvtest::HangCeiling));
    image = m.Menu->grab().toImage();
    // Two pixels in from the right edge is inside the frame and beyond the text, so the plain
    // selection fill shows; the left edge column is the frame itself.
    EXPECT_EQ(image.pixel(checked.right() - 2, checked.center().y()), Rgb(colors.PaintSelectColor));
    EXPECT_EQ(image.pixel(checked.left(), checked.center().y()), Rgb(colors.PaintSelectBorderColor));
    // The icon strip runs on through the menu's margins.
    EXPECT_EQ(image.pixel(5, 1), Rgb(colors.PaintIconBackColor));
    m.Menu->close();
}

TEST(FlatMenuTest, AMenuWithChecksRadioItemsIconsADisabledItemAndShortcutsIsDrawnFlat)
{
    TStyledMenu m;
    m.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.Menu->isVisible(); }, orvtest::HangCeiling));
    QTest::mouseMove(m.Menu.get(), m.Menu->actionGeometry(m.Menu->actions().value(1)).center());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m.Menu->activeAction() == m.Menu->actions().value(1); }, orvtest::HangCeiling));
    const QImage image = m.Menu->grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("flat-menu-items.png"));
    // Ink in the caption column of every item but the separators.
    const TFlatMenuColors& colors = m.Style->Colors(m.Menu->palette(), true);
    for (QAction* action : m.Menu->actions()) {
        if (action->isSeparator())
            continue;
        const QRect r = m.Menu->actionGeometry(action);
        // Starts 2 pixels after the 24 pixel strip and ends 14 before the right edge, 26 + 14 = 40
        // in all. Together with the 2 rows cut at top and bottom this leaves out the strip and the
        // selection frame, which would otherwise count as ink.
        const QImage caption = image.copy(r.left() + 26, r.top() + 2, r.width() - 40, r.height() - 4);
        const QRgb background =
            action == m.Menu->activeAction() ? Rgb(colors.PaintSelectColor) : Rgb(colors.PaintColor);
        EXPECT_FALSE(orvtest::InkBounds(caption, background).isEmpty()) << action->text().toStdString();
    }
    m.Menu->close();
}

TEST(FlatMenuTest, AHighlightedIconCastsAShadowAndADisabledOneInAMenuIsGreyedFromItsOwnColours)
{
    const TFlatMenuPainter menu;
    const QPalette palette = ClassicPalette();
    const TFlatMenuColors colors = menu.DeriveColors(palette, true);
    TFlatMenuItem item;
    item.Caption = QStringLiteral("Picture");
    item.Icon = SquareIcon(16, 16, QColor(255, 0, 0));
    item.Selected = true;
    // Drawn one pixel up and left, its shadow two pixels down and right of that.
    const QImage image = DrawOne(menu, item, QSize(200, 22));
    const int x = (24 - 16) / 2 - 1 - 1;
    const int y = 3 - 1;
    // The icon sits at (2, 2) and its shadow at (4, 4). Column and row 13 of the shadow land on
    // 17, while the icon's red ends at 15, so this pixel shows shadow alone.
    EXPECT_EQ(image.pixel(x + 2 + 13, y + 2 + 13), Rgb(GetShadeColor(colors.PaintSelectColor, 50, palette)));
    EXPECT_EQ(image.pixel(x + 8, y + 8), qRgb(255, 0, 0));

    // A disabled item of a real menu greys the icon's own red: 95 -> 159.
    TFlatMenuStyle style(TFlatMenuPainter(), QStyleFactory::create(QStringLiteral("Fusion")));
    QMenu popup;
    popup.setStyle(&style);
    popup.setPalette(palette);
    QAction* disabled =
        popup.addAction(QIcon(QPixmap::fromImage(SquareIcon(16, 16, QColor(255, 0, 0)))), QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    popup.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup, orvtest::HangCeiling));
    const QRect r = popup.actionGeometry(disabled);
    const QImage shown = popup.grab().toImage();
    // The same offsets as in the painter test, moved by the item's place in the menu. A QIcon can
    // supply its own greyed pixmap for disabled use; greying that again would start from another
    // colour than pure red.
    EXPECT_EQ(shown.pixel(r.left() + (24 - 16) / 2 - 1 + 8, r.top() + 3 + 8), qRgb(159, 159, 159));
    popup.close();
}

TEST(FlatMenuTest, TheGradientFadesFromTheIconStripQuicklyAcrossItAndSlowlyAfter)
{
    TFlatMenuPainter menu;
    const QPalette palette = ClassicPalette();
    const TFlatMenuColors colors = menu.DeriveColors(palette, true);
    TFlatMenuItem item;
    item.Caption = QStringLiteral("Fading");
    const QSize size(200, 22);
    // The same pixel is checked with the gradient off first, so the later values are known to come
    // from the switch.
    EXPECT_EQ(DrawOne(menu, item, size).pixel(150, 1), Rgb(colors.PaintColor));
    menu.Gradient = true;
    const QImage image = DrawOne(menu, item, size);
    orvtest::SaveImage(image, QStringLiteral("flat-menu-gradient.png"));
    // 0 at the left edge, 3 more a column inside the strip and 5 pixels after it, then 1, at most 96.
    EXPECT_EQ(image.pixel(0, 1), Rgb(NewColor(colors.PaintIconBackColor, 0, palette)));
    // Row 1 avoids the caption. Column 1 has 1 percent and each further column 3 more, so column
    // 10 has 1 + 9 * 3 = 28; on a strip colour of 202 that gives 202 + 53 * 0.28, or 217.
    EXPECT_EQ(image.pixel(10, 1), Rgb(NewColor(colors.PaintIconBackColor, 1 + 9 * 3, palette)));
    EXPECT_EQ(image.pixel(29, 1), Rgb(NewColor(colors.PaintIconBackColor, 1 + 28 * 3, palette)));
    // The fast part ends at column 29 with 85 percent; six columns on, at 1 each, make 91. The
    // limit of 96 is reached at column 40, so column 150 is well past it.
    EXPECT_EQ(image.pixel(35, 1), Rgb(NewColor(colors.PaintIconBackColor, 85 + 6, palette)));
    EXPECT_EQ(image.pixel(150, 1), Rgb(NewColor(colors.PaintIconBackColor, 96, palette)));

    // Right to left, the fade starts at the right edge.
    item.RightToLeft = true;
    const QImage mirrored = DrawOne(menu, item, size);
    // Mirroring maps column x to 199 - x. Comparing with the first image checks the direction
    // without repeating the percentages.
    EXPECT_EQ(mirrored.pixel(199, 1), image.pixel(0, 1));
    EXPECT_EQ(mirrored.pixel(199 - 10, 1), image.pixel(10, 1));
}

TEST(FlatMenuTest, RightToLeftItemsMirrorTheStripTheCaptionTheShortcutAndTheArrow)
{
    const TFlatMenuPainter menu;
    const QPalette palette = ClassicPalette();
    const TFlatMenuColors colors = menu.DeriveColors(palette, true);
    TFlatMenuItem item;
    item.Caption = QStringLiteral("Mirror");
    item.ShortCut = QStringLiteral("Ctrl+M");
    item.Checked = true;
    const QSize size(200, 22);
    item.RightToLeft = true;
    const QImage image = DrawOne(menu, item, size);
    orvtest::SaveImage(image, QStringLiteral("flat-menu-right-to-left.png"));
    // The strip with the check mark at the right.
    EXPECT_EQ(image.pixel(199, 1), Rgb(colors.PaintIconBackColor));
    EXPECT_EQ(image.pixel(0, 1), Rgb(colors.PaintColor));
    // The strip now covers columns 176 to 199, the last 24 of 200. Any colour there other than the
    // strip's is the check mark.
    EXPECT_FALSE(orvtest::InkBounds(image.copy(176, 0, 24, 22), Rgb(colors.PaintIconBackColor)).isEmpty());
    // The caption ends 3 pixels (and its space) left of the strip; the shortcut begins 10 pixels from the left.
    const QRect caption = orvtest::InkBounds(image.copy(100, 0, 76, 22), Rgb(colors.PaintColor));
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_LE(100 + caption.right(), 176 - 3 - QFontMetrics(menu.Font).horizontalAdvance(u' '));
    // The 4 pixels of slack allow for the blank margin at the end of the last glyph; the bound
    // before it keeps the ink out of the gap.
    EXPECT_GE(100 + caption.right(), 176 - 3 - QFontMetrics(menu.Font).horizontalAdvance(u' ') - 4);
    // This cut-out begins at column 0, so its bounds need no offset, unlike those of the caption.
    const QRect shortcut = orvtest::InkBounds(image.copy(0, 0, 100, 22), Rgb(colors.PaintColor));
    ASSERT_FALSE(shortcut.isEmpty());
    // Its trailing space reads to the left of it.
    EXPECT_GE(shortcut.left(), 10);
    EXPECT_LE(shortcut.left(), 10 + QFontMetrics(menu.Font).horizontalAdvance(u' ') + 2);

    // A sub-menu's arrow points left, at the left edge.
    TFlatMenuItem sub;
    sub.Caption = QStringLiteral("More");
    sub.HasSubMenu = true;
    sub.RightToLeft = true;
    const QImage withArrow = DrawOne(menu, sub, size);
    // The caption sits at the right, next to the strip, so the arrow is the ink found in the first
    // 20 columns; it must lie within the first 10.
    const QRect arrow = orvtest::InkBounds(withArrow.copy(0, 0, 20, 22), Rgb(colors.PaintColor));
    ASSERT_FALSE(arrow.isEmpty());
    EXPECT_LE(arrow.right(), 9);
}

TEST(FlatMenuTest, AFlatPopupHasAFlatFrameAndAShadowWithTheCornersBesideItLeftOpen)
{
    TFlatMenuPainter flat;
    flat.FlatMenu = true;
    TFlatMenuStyle flatStyle(flat, QStyleFactory::create(QStringLiteral("Fusion")));
    TFlatMenuStyle plainStyle(TFlatMenuPainter(), QStyleFactory::create(QStringLiteral("Fusion")));
    QMenu plain;
    QMenu shadowed;
    // Both menus get the same entries and palette, so the size difference checked below can only
    // come from the flat setting of the style.
    for (QMenu* menu : {&plain, &shadowed}) {
        menu->setStyle(menu == &plain ? &plainStyle : &flatStyle);
        menu->setPalette(ClassicPalette());
        menu->addAction(QStringLiteral("&Open..."));
        menu->addAction(QStringLiteral("&Save"));
    }
    plain.popup(QPoint(10, 10));
    shadowed.popup(QPoint(200, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain, orvtest::HangCeiling));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shadowed, orvtest::HangCeiling));
    EXPECT_EQ(shadowed.size(), plain.size() + QSize(2, 2));
    const TFlatMenuColors& colors = flatStyle.Colors(shadowed.palette(), true);
    const QImage image = shadowed.grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("flat-menu-popup-shadow.png"));
    const int w = shadowed.width();
    const int h = shadowed.height();
    EXPECT_EQ(image.pixel(0, h / 2), Rgb(colors.PopupBorderColor));
    // The shadow adds 2 columns and 2 rows, so the menu's own right edge is at w - 3 and its
    // bottom edge at h - 3, with the shadow in the two beyond.
    EXPECT_EQ(image.pixel(w - 3, h / 2), Rgb(colors.PopupBorderColor));
    EXPECT_EQ(image.pixel(w / 2, h - 3), Rgb(colors.PopupBorderColor));
    EXPECT_EQ(image.pixel(w - 1, h / 2), Rgb(colors.PopupShadowColor));
    EXPECT_EQ(image.pixel(w / 2, h - 2), Rgb(colors.PopupShadowColor));
    // Beside the shadow's ends the window lets what is under it show.
    EXPECT_FALSE(shadowed.mask().contains(QPoint(w - 1, 0)));
    EXPECT_FALSE(shadowed.mask().contains(QPoint(0, h - 1)));
    EXPECT_TRUE(shadowed.mask().contains(QPoint(w - 1, h / 2)));
    plain.close();
    shadowed.close();
}

// An item whose "Tag" is 999 keeps the look of the style under the flat
// one, in size and in drawing; the rest of its menu is drawn flat.
TEST(FlatMenuTest, AnItemTaggedNineNineNineKeepsItsOwnMeasureAndDrawing)
{
    TStyledMenu m;
    // Appended after the standard entries, so the positions of the others stay as they were.
    QAction* tagged = m.Menu->addAction(QStringLiteral("Own &look"));
    tagged->setProperty("Tag", 999);
    QMenu plain;
    // Uses the very style that lies under the flat one, with the same font and palette, so the
    // twin shows what the tagged item should measure. The twin's menu is declared after m and so
    // is destroyed before the style it borrows.
    plain.setStyle(m.Style->baseStyle());
    plain.setFont(m.Menu->font());
    plain.setPalette(m.Menu->palette());
    QAction* twin = plain.addAction(QStringLiteral("Own &look"));
    plain.popup(QPoint(300, 40));
    m.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.Menu->isVisible() && plain.isVisible(); }));
    const int flatHeight = m.Menu->actionGeometry(m.Checked).height();
    // If both looks had the same height, the next comparison would pass even with the tag ignored.
    ASSERT_NE(flatHeight, plain.actionGeometry(twin).height()) << "the two looks must differ for this test";
    EXPECT_EQ(m.Menu->actionGeometry(tagged).height(), plain.actionGeometry(twin).height());

    const TFlatMenuColors& colors = m.Style->Colors(m.Menu->palette(), true);
    const QRect own = m.Menu->actionGeometry(tagged);
    QTest::mouseMove(m.Menu.get(), own.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.Menu->activeAction() == tagged; }));
    const QImage image = m.Menu->grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("flat-menu-tagged-item.png"));
    // A flat item under the mouse would show the selection colour here, as the hovered check item
    // does near its right edge; its absence shows that the drawing was left to the style below.
    EXPECT_NE(image.pixel(own.right() - 4, own.center().y()), Rgb(colors.PaintSelectColor));
    plain.close();
    m.Menu->close();
}
