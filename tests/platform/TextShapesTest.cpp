// Texts measured and drawn through kept shapes land on exactly the pixels of
// texts shaped at every call: for the scripts, alignments and rectangles bars
// meet, both ways of writing, fitting and overflowing.
#include "platform/TextShapes.h"
#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

namespace {

struct TRendered
{
    QImage Image;
    int Height = 0;
    int Width = 0;
};

TRendered Render(const QString& text, QRect rect, unsigned flags, TTextShapes* shapes, Qt::LayoutDirection direction,
                 TFontStyles style)
{
    TRendered result;
    result.Image = QImage(240, 60, QImage::Format_RGB32);
    result.Image.fill(Qt::white);
    QPainter painter(&result.Image);
    painter.setLayoutDirection(direction);
    TCanvas canvas(&painter);
    canvas.SetTextShapes(shapes);
    canvas.Font().SetName(QStringLiteral("DejaVu Sans"));
    canvas.Font().SetHeight(-13);
    canvas.Font().SetStyle(style);
    canvas.Font().Color = clNavy;
    canvas.Brush().Style = bsClear;
    result.Width = canvas.TextWidth(text);
    result.Height = canvas.DrawText(text, rect, flags);
    return result;
}

TEST(TextShapes, KeptShapesDrawTheSamePixelsAsShapingEveryTime)
{
    const QString texts[] = {
        QStringLiteral("Order 4711"),       QStringLiteral("fi ffl AV To Wa"),
        QStringLiteral("  leading spaces"), QStringLiteral("trailing "),
        QStringLiteral("a&b && c"),         QStringLiteral("Ümlaut ßüß Æsir"),
        QStringLiteral("مرحبا بالعالم"),    QStringLiteral("שלום עולם"),
        QStringLiteral("計画表の作成"),     QStringLiteral("✓ done"),
        QStringLiteral("abc مرحبا 123"),    QStringLiteral("A very long text that overflows any bar it is written on"),
    };
    const unsigned horizontal[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    const unsigned vertical[] = {DT_TOP, DT_VCENTER, DT_BOTTOM};
    const QRect rects[] = {QRect(10, 10, 220, 24), QRect(10, 10, 37, 17), QRect(11, 9, 61, 15)};
    TTextShapes shapes;
    int compared = 0;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const TFontStyles style : {TFontStyles(0), TFontStyles(fsBold)}) {
            for (const QString& text : texts) {
                for (const unsigned h : horizontal) {
                    for (const unsigned v : vertical) {
                        for (const unsigned clip : {0u, unsigned(DT_NOCLIP)}) {
                            for (const QRect& rect : rects) {
                                const unsigned flags = DT_SINGLELINE | DT_NOPREFIX | h | v | clip;
                                SCOPED_TRACE(testing::Message() << text.toStdString() << " flags " << flags << " in "
                                                                << rect.width() << "x" << rect.height() << " direction "
                                                                << direction << " style " << style);
                                const TRendered plain = Render(text, rect, flags, nullptr, direction, style);
                                const TRendered first = Render(text, rect, flags, &shapes, direction, style);
                                const TRendered again = Render(text, rect, flags, &shapes, direction, style);
                                ASSERT_EQ(first.Image, plain.Image);
                                ASSERT_EQ(again.Image, plain.Image);
                                ASSERT_EQ(first.Height, plain.Height);
                                ASSERT_EQ(again.Height, plain.Height);
                                ASSERT_EQ(first.Width, plain.Width);
                                ASSERT_EQ(again.Width, plain.Width);
                                ++compared;
                            }
                        }
                    }
                }
            }
        }
    }
    // Every text but the one ending in a space was drawn from a kept shape,
    // once per font and direction.
    EXPECT_EQ(shapes.Size(), size_t(2 * 2 * (std::size(texts) - 1)));
    EXPECT_GT(compared, 0);
}

TEST(TextShapes, WhatIsKeptStaysBounded)
{
    TTextShapes shapes(4);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    for (int i = 0; i < 50; ++i)
        shapes.Shape(font, 96, Qt::LeftToRight, QStringLiteral("text %1").arg(i));
    EXPECT_LE(shapes.Size(), 8u);
    EXPECT_GE(shapes.Size(), 4u);
    // A text in use is carried over into the newer generation, not shaped
    // again: its shape stays the same object.
    const TTextShapes::TShape* kept = &shapes.Shape(font, 96, Qt::LeftToRight, QStringLiteral("kept"));
    for (int i = 0; i < 50; ++i) {
        shapes.Shape(font, 96, Qt::LeftToRight, QStringLiteral("other %1").arg(i));
        ASSERT_EQ(&shapes.Shape(font, 96, Qt::LeftToRight, QStringLiteral("kept")), kept);
    }
    // Another resolution is another shape.
    EXPECT_NE(&shapes.Shape(font, 300, Qt::LeftToRight, QStringLiteral("kept")), kept);
    shapes.Clear();
    EXPECT_EQ(shapes.Size(), 0u);
}

TEST(TextShapes, SettingWhatAFontHoldsKeepsItTheSameFont)
{
    TFont font;
    font.SetName(QStringLiteral("DejaVu Sans"));
    font.SetHeight(-13);
    font.SetStyle(0);
    const QFont before = font.Handle();
    font.SetName(QStringLiteral("DejaVu Sans"));
    font.SetHeight(-13);
    font.SetSize(10); // 13 pixels
    font.SetStyle(0);
    EXPECT_TRUE(font.Handle().isCopyOf(before));
    font.SetStyle(fsBold | fsUnderline);
    EXPECT_FALSE(font.Handle().isCopyOf(before));
    EXPECT_TRUE(font.Handle().bold());
    EXPECT_TRUE(font.Handle().underline());
    EXPECT_EQ(font.Handle().pixelSize(), 13);

    // Plain style is the normal weight, not merely "not bold".
    QFont light(QStringLiteral("DejaVu Sans"));
    light.setPixelSize(12);
    light.setWeight(QFont::Light);
    light.setStyle(QFont::StyleOblique);
    TFont fromLight(light);
    fromLight.SetStyle(0);
    EXPECT_EQ(fromLight.Handle().weight(), QFont::Normal);
    EXPECT_EQ(fromLight.Handle().style(), QFont::StyleNormal);
}

} // namespace
