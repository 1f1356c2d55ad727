// A font whose style flips back and forth (a cell drawn plain, then bold,
// then plain again) ends where setting each style afresh ends, and takes the
// fonts it made before rather than new copies; a canvas that remembers text
// widths measures each text in each style as Qt does, whether its texts
// repeat or not.
#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include <map>

namespace {

QFont Fresh(const QFont& base, TFontStyles style)
{
    TFont font(base);
    font.SetStyle(style);
    return font.Handle();
}

bool Same(const QFont& a, const QFont& b)
{
    return a == b && a.resolveMask() == b.resolveMask();
}

} // namespace

TEST(FontStyle, FlippingStylesEndsAsSettingEachAfresh)
{
    QFont base(QStringLiteral("Liberation Serif"));
    base.setPixelSize(13);
    TFont font(base);
    const TFontStyles flips[] = {0, fsBold, 0, fsItalic, fsItalic | fsBold, fsItalic, 0, fsBold, fsUnderline,
                                 fsStrikeOut | fsBold, 0};
    for (int round = 0; round < 3; ++round) {
        for (const TFontStyles style : flips) {
            SCOPED_TRACE(style);
            font.SetStyle(style);
            EXPECT_EQ(font.Style(), style);
            EXPECT_TRUE(Same(font.Handle(), Fresh(base, style)));
        }
    }
    // Another size is another font: its styles are its own.
    font.SetSize(20);
    font.SetStyle(fsBold);
    EXPECT_TRUE(font.Handle().bold());
    EXPECT_EQ(font.Handle().pixelSize(), TFont::PointsToPixels(20));
}

TEST(FontStyle, ACellByCellFlipTakesTheFontsMadeForTheFirstCells)
{
    // As a column is fitted: each cell starts from the table's font, takes
    // its row's style, is measured, then measured bold, then set back.
    QFont base(QStringLiteral("Liberation Serif"));
    base.setPixelSize(13);
    TFont font;
    std::map<TFontStyles, QFont> first;
    for (int cell = 0; cell < 12; ++cell) {
        const TFontStyles row = cell % 3 == 1 ? TFontStyles(fsItalic) : TFontStyles(0);
        font.Assign(base);
        for (const TFontStyles style : {row, row | fsBold, row}) {
            SCOPED_TRACE(style);
            font.SetStyle(style);
            ASSERT_TRUE(Same(font.Handle(), Fresh(base, style)));
            const auto made = first.find(style);
            if (made == first.end())
                first.emplace(style, font.Handle());
            else
                EXPECT_TRUE(font.Handle().isCopyOf(made->second)) << "cell " << cell;
        }
    }
}

TEST(FontStyle, RememberedWidthsAreQtsForRepeatedAndUniqueTextsInEveryStyle)
{
    QFont base(QStringLiteral("Liberation Serif"));
    base.setPixelSize(13);
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    TCanvas canvas(&image);
    canvas.Font().Assign(base);
    canvas.SetRememberTextExtents(true);
    // More unique texts than a memo tries before it gives up keeping them,
    // among texts that repeat, each measured plain and bold by turns.
    for (int i = 0; i < 10000; ++i) {
        const QString text = i % 2 ? QStringLiteral("Order %1 fff").arg(i) : QStringLiteral("Repeated %1").arg(i % 7);
        for (const TFontStyles style : {TFontStyles(0), TFontStyles(fsBold), TFontStyles(fsItalic)}) {
            canvas.Font().SetStyle(style);
            const int expected = QFontMetrics(Fresh(base, style), &image).horizontalAdvance(text);
            ASSERT_EQ(canvas.TextWidth(text), expected) << text.toStdString() << " style " << style;
        }
    }
}
