/*
 * Checks how TColor integers turn into QColor values and back, and how system colours are looked
 * up in a QPalette. Two tables drive most tests: one pairs fixed colours with their components,
 * the other pairs system colours with an index, a palette group and a role. The palette tests fill
 * a palette with recognisable colours, install it or pass it in, and compare each lookup with the
 * same entry read directly from that palette. They share the application's palette, which is
 * global, so their fixture saves and restores it around each test.
 */
#include "platform/Colors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include <vector>

namespace {

struct NamedColor
{
    const char* Name;
    TColor Color;
    int R, G, B;
};

// The documented values of the named colours, as red, green and blue.
const NamedColor NamedColors[] = {
    {"clBlack", clBlack, 0, 0, 0},
    {"clMaroon", clMaroon, 128, 0, 0},
    {"clGreen", clGreen, 0, 128, 0},
    {"clOlive", clOlive, 128, 128, 0},
    {"clNavy", clNavy, 0, 0, 128},
    {"clPurple", clPurple, 128, 0, 128},
    {"clTeal", clTeal, 0, 128, 128},
    {"clGray", clGray, 128, 128, 128},
    {"clSilver", clSilver, 192, 192, 192},
    {"clRed", clRed, 255, 0, 0},
    {"clLime", clLime, 0, 255, 0},
    {"clYellow", clYellow, 255, 255, 0},
    {"clBlue", clBlue, 0, 0, 255},
    {"clFuchsia", clFuchsia, 255, 0, 255},
    {"clAqua", clAqua, 0, 255, 255},
    {"clLtGray", clLtGray, 192, 192, 192},
    {"clDkGray", clDkGray, 128, 128, 128},
    {"clWhite", clWhite, 255, 255, 255},
    {"clMoneyGreen", clMoneyGreen, 0xC0, 0xDC, 0xC0},
    {"clSkyBlue", clSkyBlue, 0xA6, 0xCA, 0xF0},
    {"clCream", clCream, 0xFF, 0xFB, 0xF0},
    {"clMedGray", clMedGray, 0xA0, 0xA0, 0xA4},
};

TEST(Colors, RawValueKeepsRedInTheLowByte)
{
    EXPECT_EQ(ColorToQColor(0x000000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(0x0000FF00), QColor(0, 255, 0));
    EXPECT_EQ(ColorToQColor(0x00FF0000), QColor(0, 0, 255));
    // Three different bytes show the order: the low byte 0x56 is red, 0x34 is green and 0x12 is
    // blue, the reverse of the usual RRGGBB reading.
    EXPECT_EQ(ColorToQColor(0x00123456), QColor(0x56, 0x34, 0x12));
}

TEST(Colors, NamedColorsHaveTheirComponents)
{
    for (const NamedColor& c : NamedColors) {
        // Names the table row in a failure message, since the line number is the same for every
        // row.
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(IsSystemColor(c.Color));
        EXPECT_EQ(GetRValue(c.Color), c.R);
        EXPECT_EQ(GetGValue(c.Color), c.G);
        EXPECT_EQ(GetBValue(c.Color), c.B);
        // The way back: packing the components must give the very same integer, so no stray high
        // bits may be set.
        EXPECT_EQ(RGBToColor(c.R, c.G, c.B), c.Color);
        const QColor q = ColorToQColor(c.Color);
        EXPECT_EQ(q, QColor(c.R, c.G, c.B));
        EXPECT_EQ(q.alpha(), 255);
    }
}

TEST(Colors, RGBToColorTakesEachComponentModulo256)
{
    // Only the low eight bits of each component count: 0x1FF gives red 0xFF, 0x100 gives green 0
    // and 0x2AB gives blue 0xAB, packed as 0xAB00FF.
    EXPECT_EQ(RGBToColor(0x1FF, 0x100, 0x2AB), 0xAB00FF);
    // -1 becomes 255 in red alone; its sign bits must not spill into green and blue.
    EXPECT_EQ(RGBToColor(-1, 0, 0), 0x0000FF);
}

// One system colour: Index is the low part of its constant, Group and Role say which palette entry
// it must resolve to. Several rows share an entry, such as clBackground and clBtnShadow, so a role
// does not identify a colour. The indexes skip 25.
struct SystemEntry
{
    const char* Name;
    TColor Color;
    int Index;
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// The documented index and palette role of every system colour.
const SystemEntry SystemColorTable[] = {
    {"clScrollBar", clScrollBar, 0, QPalette::Active, QPalette::Midlight},
    {"clBackground", clBackground, 1, QPalette::Active, QPalette::Dark},
    {"clActiveCaption", clActiveCaption, 2, QPalette::Active, QPalette::Highlight},
    {"clInactiveCaption", clInactiveCaption, 3, QPalette::Inactive, QPalette::Highlight},
    {"clMenu", clMenu, 4, QPalette::Active, QPalette::Window},
    {"clWindow", clWindow, 5, QPalette::Active, QPalette::Base},
    {"clWindowFrame", clWindowFrame, 6, QPalette::Active, QPalette::Shadow},
    {"clMenuText", clMenuText, 7, QPalette::Active, QPalette::WindowText},
    {"clWindowText", clWindowText, 8, QPalette::Active, QPalette::Text},
    {"clCaptionText", clCaptionText, 9, QPalette::Active, QPalette::HighlightedText},
    {"clActiveBorder", clActiveBorder, 10, QPalette::Active, QPalette::Window},
    {"clInactiveBorder", clInactiveBorder, 11, QPalette::Inactive, QPalette::Window},
    {"clAppWorkSpace", clAppWorkSpace, 12, QPalette::Active, QPalette::Dark},
    {"clHighlight", clHighlight, 13, QPalette::Active, QPalette::Highlight},
    {"clHighlightText", clHighlightText, 14, QPalette::Active, QPalette::HighlightedText},
    {"clBtnFace", clBtnFace, 15, QPalette::Active, QPalette::Button},
    {"clBtnShadow", clBtnShadow, 16, QPalette::Active, QPalette::Dark},
    {"clGrayText", clGrayText, 17, QPalette::Disabled, QPalette::Text},
    {"clBtnText", clBtnText, 18, QPalette::Active, QPalette::ButtonText},
    {"clInactiveCaptionText", clInactiveCaptionText, 19, QPalette::Inactive, QPalette::HighlightedText},
    {"clBtnHighlight", clBtnHighlight, 20, QPalette::Active, QPalette::Light},
    {"cl3DDkShadow", cl3DDkShadow, 21, QPalette::Active, QPalette::Shadow},
    {"cl3DLight", cl3DLight, 22, QPalette::Active, QPalette::Midlight},
    {"clInfoText", clInfoText, 23, QPalette::Active, QPalette::ToolTipText},
    {"clInfoBk", clInfoBk, 24, QPalette::Active, QPalette::ToolTipBase},
    {"clHotLight", clHotLight, 26, QPalette::Active, QPalette::Link},
    {"clGradientActiveCaption", clGradientActiveCaption, 27, QPalette::Active, QPalette::Highlight},
    {"clGradientInactiveCaption", clGradientInactiveCaption, 28, QPalette::Inactive, QPalette::Highlight},
    {"clMenuHighlight", clMenuHighlight, 29, QPalette::Active, QPalette::Highlight},
    {"clMenuBar", clMenuBar, 30, QPalette::Active, QPalette::Window},
};

// A palette in which every group and role has a colour of its own, so a
// wrong role or group shows up as a wrong colour.
QPalette DistinctPalette(int salt)
{
    QPalette palette;
    const QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
    for (int g = 0; g < 3; ++g) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            // NoRole has a number inside the loop's range but stands for no real role, so it gets
            // no colour.
            if (role == QPalette::NoRole)
                continue;
            // Red tells the group (40, 100 or 160), green the role and blue the salt, so salts 1
            // and 2 give blue 37 and 74. A component above 255 would make the QColor invalid;
            // green stays in range up to role 22, where it is 247.
            palette.setColor(groups[g], static_cast<QPalette::ColorRole>(role),
                             QColor(40 + 60 * g, 5 + 11 * role, (salt * 37) % 256));
        }
    }
    return palette;
}

// Keeps the application's palette across a test that replaces it. TearDown runs even after a
// failed assertion, so one test's artificial colours do not reach the next.
class SystemColors : public ::testing::Test
{
protected:
    void SetUp() override { FSaved = QGuiApplication::palette(); }
    void TearDown() override { QApplication::setPalette(FSaved); }

private:
    QPalette FSaved;
};

TEST_F(SystemColors, ConstantsAreIndexesAboveFF000000)
{
    for (const SystemEntry& e : SystemColorTable) {
        SCOPED_TRACE(e.Name);
        // The constants are negative as TColor, so both sides are compared unsigned: clBtnFace,
        // index 15, must be 0xFF00000F.
        EXPECT_EQ(static_cast<uint32_t>(e.Color), 0xFF000000u + static_cast<uint32_t>(e.Index));
        EXPECT_LT(e.Color, 0);
        EXPECT_TRUE(IsSystemColor(e.Color));
    }
    // The two special values must not pass for system colours, and neither must a plain RGB value.
    EXPECT_FALSE(IsSystemColor(clNone));
    EXPECT_FALSE(IsSystemColor(clDefault));
    EXPECT_FALSE(IsSystemColor(clWhite));
}

TEST_F(SystemColors, ResolveThroughTheApplicationPaletteAtCallTime)
{
    // Two palettes in turn: a result kept from the first would still have blue 37 when the second
    // expects 74.
    for (int salt : {1, 2}) {
        const QPalette palette = DistinctPalette(salt);
        QApplication::setPalette(palette);
        for (const SystemEntry& e : SystemColorTable) {
            SCOPED_TRACE(e.Name);
            const QColor expected = palette.color(e.Group, e.Role);
            EXPECT_EQ(ColorToQColor(e.Color), expected);
            // ColorToRGB must reach the same palette entry and return it as a plain RGB integer.
            EXPECT_EQ(ColorToRGB(e.Color), RGBToColor(expected.red(), expected.green(), expected.blue()));
        }
    }
}

TEST_F(SystemColors, ExplicitPaletteWins)
{
    // The installed palette has blue 37 and the passed one blue 185, so a lookup in the wrong one
    // cannot match.
    QApplication::setPalette(DistinctPalette(1));
    const QPalette other = DistinctPalette(5);
    for (const SystemEntry& e : SystemColorTable) {
        SCOPED_TRACE(e.Name);
        const QColor expected = other.color(e.Group, e.Role);
        EXPECT_EQ(ColorToQColor(e.Color, other), expected);
        EXPECT_EQ(ColorToRGB(e.Color, other), RGBToColor(expected.red(), expected.green(), expected.blue()));
    }
}

TEST_F(SystemColors, TranslucentPaletteEntryBecomesOpaque)
{
    QPalette palette = DistinctPalette(1);
    // Alpha 100 is dropped, not blended: the components stay 10, 20, 30 and only the opacity
    // changes.
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 20, 30, 100));
    const QColor c = ColorToQColor(clHighlight, palette);
    EXPECT_EQ(c, QColor(10, 20, 30));
    EXPECT_EQ(c.alpha(), 255);
}

TEST_F(SystemColors, UnknownIndexIsBlack)
{
    QApplication::setPalette(DistinctPalette(3));
    // 25 is the gap in the table and 31 the first index past its end; the other two lie far
    // beyond. The installed palette has no red below 40, so black cannot have come from it.
    for (uint32_t index : {25u, 31u, 0xFFu, 0xFFFFu}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(ColorToQColor(static_cast<TColor>(0xFF000000u | index)), QColor(Qt::black));
    }
}

TEST(Colors, NoneIsTransparentAndDefaultIsInvalid)
{
    // clNone gives a valid colour with alpha 0, clDefault an invalid one, so callers can tell them
    // apart. Passing a palette does not make clDefault resolve to anything.
    const QColor none = ColorToQColor(clNone);
    EXPECT_TRUE(none.isValid());
    EXPECT_EQ(none.alpha(), 0);
    EXPECT_FALSE(ColorToQColor(clDefault).isValid());
    EXPECT_FALSE(ColorToQColor(clDefault, QPalette()).isValid());
}

TEST(Colors, ColorToRGBLeavesNonSystemValuesAlone)
{
    // clNone and clDefault are no RGB values either, yet they must come back as they are rather
    // than as some colour.
    for (TColor c : {clNone, clDefault, clBlack, clWhite, clSkyBlue, TColor(0x00123456)}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(ColorToRGB(c), c);
    }
}

TEST(Colors, RoundTripThroughQColor)
{
    // These two survive only because QColorToColor maps a fully transparent colour to clNone and
    // an invalid one to clDefault.
    std::vector<TColor> colors{clNone, clDefault};
    for (const NamedColor& c : NamedColors)
        colors.push_back(c.Color);
    // Bytes that all differ reveal a swap of red and blue, which greys would hide.
    for (TColor c : {0x010203, 0x7F8081, 0xFEDCBA})
        colors.push_back(c);
    for (TColor c : colors) {
        SCOPED_TRACE(c);
        EXPECT_EQ(QColorToColor(ColorToQColor(c)), c);
    }
}

TEST(Colors, QColorToColorOfOtherSpecsAndAlpha)
{
    EXPECT_EQ(QColorToColor(QColor::fromHsv(0, 255, 255)), clRed);
    EXPECT_EQ(QColorToColor(QColor::fromCmyk(0, 0, 255, 0)), clYellow);
    // Partial alpha is lost without a trace; only alpha 0, on the next line, turns the colour into
    // clNone, whatever its components.
    EXPECT_EQ(QColorToColor(QColor(10, 20, 30, 128)), RGBToColor(10, 20, 30));
    EXPECT_EQ(QColorToColor(QColor(10, 20, 30, 0)), clNone);
    EXPECT_EQ(QColorToColor(QColor()), clDefault);
}

} // namespace
