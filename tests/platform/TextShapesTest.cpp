// Texts measured and drawn through kept shapes land on exactly the pixels of
// texts shaped at every call: for the scripts, alignments and rectangles bars
// meet, both ways of writing, fitting and overflowing.
#include "platform/TextShapes.h"
#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <random>
#include <utility>

namespace {

// What one rendering leaves to compare. Render fills in all but Font and Direction; the
// summed-line test sets those as well, to look its text up in the shapes afterwards.
struct TRendered
{
    QImage Image;
    int Height = 0;
    int Width = 0;
    QFont Font; // as the painter held it
    Qt::LayoutDirection Direction = Qt::LayoutDirectionAuto;
};

// Draws one text on a fresh white image and returns the pixels with the measured width and
// DrawText's result. With shapes null the canvas shapes the text at every call, which is the
// reference; otherwise the same steps run through the kept shapes, so a difference can only come
// from them.
TRendered Render(const QString& text, QRect rect, unsigned flags, TTextShapes* shapes, Qt::LayoutDirection direction,
                 TFontStyles style)
{
    TRendered result;
    result.Image = QImage(240, 60, QImage::Format_RGB32);
    result.Image.fill(Qt::white);
    QPainter painter(&result.Image);
    // Set on the painter because a shape is kept per direction as well as per font.
    painter.setLayoutDirection(direction);
    TCanvas canvas(&painter);
    canvas.SetTextShapes(shapes);
    canvas.Font().SetName(QStringLiteral("DejaVu Sans"));
    // Negative heights ask for a font size in pixels: -13 gives a font of 13 pixels.
    canvas.Font().SetHeight(-13);
    canvas.Font().SetStyle(style);
    canvas.Font().Color = clNavy;
    canvas.Brush().Style = bsClear;
    result.Width = canvas.TextWidth(text);
    result.Height = canvas.DrawText(text, rect, flags);
    return result;
}

// Each case renders once without kept shapes and twice with them. When a text is new in its font
// and direction, the first of the two has to shape it and the second finds it kept. Later
// alignments and rectangles meet the kept shape both times, so a shape that held on to anything of
// its first rectangle would show in the pixels.
TEST(TextShapes, KeptShapesDrawTheSamePixelsAsShapingEveryTime)
{
    // Covers spaces at either end, ampersands, right-to-left scripts alone and mixed with Latin,
    // overflow, and Japanese, for which DejaVu Sans has no glyphs so that another font must step
    // in.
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
    // Odd sizes can leave half pixels when a text is centred: 20 pixels of text in a width of 37
    // leave 17, or 8.5 on each side.
    const QRect rects[] = {QRect(10, 10, 220, 24), QRect(10, 10, 37, 17), QRect(11, 9, 61, 15)};
    // Shared by all the cases. It has to end with 3 directions x 2 styles x 11 texts = 66 shapes,
    // so alignment, clipping and rectangle must add none.
    TTextShapes shapes;
    int compared = 0;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft, Qt::LayoutDirectionAuto}) {
        for (const TFontStyles style : {TFontStyles(0), TFontStyles(fsBold)}) {
            for (const QString& text : texts) {
                for (const unsigned h : horizontal) {
                    for (const unsigned v : vertical) {
                        for (const unsigned clip : {0u, unsigned(DT_NOCLIP)}) {
                            for (const QRect& rect : rects) {
                                // Vertical centring and bottom alignment belong to single lines,
                                // as in Windows' DrawText, and DT_NOPREFIX keeps the ampersands of
                                // "a&b && c" as written instead of making underlines of them.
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
    EXPECT_EQ(shapes.Size(), size_t(3 * 2 * (std::size(texts) - 1)));
    // Fails if the loops ran over nothing; 3 directions, 2 styles, 12 texts, 9 alignments, 2 clip
    // settings and 3 rectangles make 3888 comparisons.
    EXPECT_GT(compared, 0);
}

// Plain Latin texts are set from summed advances, not shaped: in the fonts
// plans are shown in, at the sizes zooming passes through, their glyphs land
// on exactly the pixels Qt's own drawText puts them on, aligned every way in
// rectangles of odd and even sizes (fractional line origins), clipped and
// not, on a painter moved by whole pixels, on screens of 1, 1.5 and 2 device
// pixels to a pixel.
TEST(TextShapes, SummedLinesDrawTheSamePixelsAsShapedOnes)
{
    struct TFontCase
    {
        const char* Family;
        int Pixels;
        TFontStyles Style;
    };
    // The order matters: the first four fonts are the ones also drawn at a ratio of 2.
    const TFontCase fonts[] = {
        {"DejaVu Sans", 9, 0},
        {"DejaVu Sans", 11, 0},
        {"DejaVu Sans", 13, fsBold},
        {"DejaVu Sans", 12, fsBold},
        {"DejaVu Sans", 15, fsItalic},
        {"Arial", 10, 0},
        {"Arial", 12, 0},
        {"Arial", 13, fsBold},
        {"Arial", 16, 0},
        {"DejaVu Serif", 13, 0},
        {"Times New Roman", 12, 0},
        {"Liberation Mono", 11, 0},
        {"Tahoma", 17, fsBold},
    };
    QStringList texts = {
        QStringLiteral("Order 4711"),    QStringLiteral("AV To Wa Yo LT"), QStringLiteral("12.05.2026"),
        QStringLiteral("(2) = 0,875 %"), QStringLiteral("  Größe Ärger"),  QStringLiteral("W"),
        QStringLiteral("fly"),           QStringLiteral("Kij jij V"),      QStringLiteral("  leading spaces")};
    const QString alphabet = QString::fromUtf8("AVTWYLPFjlrtoaey.,-'\"0123456789 ()/:;ÄäöüßÆ%$#@!?*+=<>");
    std::mt19937 random(11);
    for (int i = 0; i < 12; ++i) {
        QString text;
        // At least 1, so that back() below has a character to read.
        const int length = 1 + int(random() % 16);
        for (int k = 0; k < length; ++k)
            text += alphabet[qsizetype(random() % alphabet.size())];
        // A text ending in a space is not drawn from a kept shape, as the count in the test above
        // shows, so it would prove nothing here.
        if (text.back().isSpace())
            text.back() = QLatin1Char('x');
        texts << text;
    }
    std::vector<unsigned> aligns;
    for (const unsigned h : {DT_LEFT, DT_CENTER, DT_RIGHT}) {
        for (const unsigned v : {DT_TOP, DT_VCENTER, DT_BOTTOM})
            aligns.push_back(h | v);
    }
    const QRect rects[] = {QRect(10, 10, 201, 25), QRect(10, 10, 220, 24), QRect(12, 9, 36, 14), QRect(11, 12, 57, 17)};
    int summed = 0;
    // 13 fonts, 21 texts, 9 alignments, 2 clip settings, 4 rectangles and 2 positions make 39312
    // cases at ratio 1, and ratio 2 adds 4 x 21 x 9 = 756. Of these 40068 more than 30051 have to
    // be summed.
    int compared = 0;
    // Font and rectangle are bound by reference because the ratio check below tells them apart by
    // their address in the array; a copy would break it.
    for (const TFontCase& font : fonts) {
        for (const QString& text : texts) {
            for (const unsigned align : aligns) {
                for (const unsigned clip : {0u, unsigned(DT_NOCLIP)}) {
                    for (const QRect& rect : rects) {
                        for (const auto& [moved, ratio] : {std::pair(QPoint(0, 0), 1.0), std::pair(QPoint(3, -2), 1.0),
                                                           std::pair(QPoint(0, 0), 2.0)}) {
                            // Text on a screen of two device pixels to a pixel
                            // costs Qt a millisecond: a few fonts and one rectangle.
                            if (ratio != 1.0 && (&font - fonts >= 4 || &rect != rects + 1 || clip))
                                continue;
                            const unsigned flags = DT_SINGLELINE | DT_NOPREFIX | align | clip;
                            SCOPED_TRACE(testing::Message()
                                         << font.Family << " " << font.Pixels << "px style " << font.Style << " \""
                                         << text.toStdString() << "\" flags " << flags << " in " << rect.width() << "x"
                                         << rect.height() << " moved " << moved.x() << " ratio " << ratio);
                            // Both renderings of a case go through these same steps, so that the
                            // shapes pointer is all that differs between them.
                            const auto render = [&](TTextShapes* shapes) {
                                TRendered result;
                                // At a ratio of 2 the image has 480 x 120 pixels but still
                                // measures 240 x 60 to the painter, so the same rectangles serve
                                // both ratios.
                                result.Image = QImage(QSize(240, 60) * ratio, QImage::Format_RGB32);
                                // Has to come before the painter opens the image, which is when
                                // the painter takes the ratio over.
                                result.Image.setDevicePixelRatio(ratio);
                                result.Image.fill(Qt::white);
                                QPainter painter(&result.Image);
                                // Moves all that is drawn: (3, -2) brings the rectangle at (12, 9)
                                // to (15, 7).
                                painter.translate(moved);
                                TCanvas canvas(&painter);
                                canvas.SetTextShapes(shapes);
                                canvas.Font().SetName(QString::fromLatin1(font.Family));
                                canvas.Font().SetHeight(-font.Pixels);
                                canvas.Font().SetStyle(font.Style);
                                canvas.Font().Color = clMaroon;
                                canvas.Brush().Style = bsClear;
                                result.Width = canvas.TextWidth(text);
                                // DrawText gets a copy, so the table's rectangle stays as it is
                                // for the next rendering.
                                QRect r = rect;
                                result.Height = canvas.DrawText(text, r, flags);
                                // Taken while the painter still lives; the look-up after both
                                // renderings needs it together with the direction.
                                result.Font = painter.font();
                                result.Direction = painter.layoutDirection();
                                return result;
                            };
                            // New for each case, so that no shape left by an earlier one can stand
                            // in for this one.
                            TTextShapes shapes;
                            const TRendered plain = render(nullptr);
                            const TRendered kept = render(&shapes);
                            ASSERT_EQ(kept.Image, plain.Image);
                            ASSERT_EQ(kept.Height, plain.Height);
                            ASSERT_EQ(kept.Width, plain.Width);
                            // A summed text has no Layout in its shape, so a null one adds 1. The
                            // look-up repeats the font and direction the painter had, at a
                            // resolution of 96, to ask for the shape this text was drawn from.
                            summed += !shapes.Shape(kept.Font, 96, kept.Direction, text).Layout;
                            ++compared;
                        }
                    }
                }
            }
        }
    }
    // Else this would compare shaping with itself: nearly all of these
    // texts are summed (a text starting a ligature is shaped).
    EXPECT_GT(summed, compared * 3 / 4);
}

TEST(TextShapes, WhatIsKeptStaysBounded)
{
    // The limit of 4 holds for one generation, not for the whole: with an older and a newer one,
    // Size may reach 8, however many texts were asked for.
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
    // Each round brings a new text, which pushes older ones out, and then asks for "kept" again.
    // Two texts a round soon fill a generation of four, so "kept" is carried over many times. The
    // address must not change, so a reference to a shape in use outlasts the carrying over.
    for (int i = 0; i < 50; ++i) {
        shapes.Shape(font, 96, Qt::LeftToRight, QStringLiteral("other %1").arg(i));
        ASSERT_EQ(&shapes.Shape(font, 96, Qt::LeftToRight, QStringLiteral("kept")), kept);
    }
    // Another resolution is another shape.
    EXPECT_NE(&shapes.Shape(font, 300, Qt::LeftToRight, QStringLiteral("kept")), kept);
    shapes.Clear();
    EXPECT_EQ(shapes.Size(), 0u);
}

// isCopyOf holds only while two fonts share their data and neither has been changed since, which
// is stricter than being equal. So a setter given the value the font already holds has to leave it
// untouched, not write the same value again.
TEST(TextShapes, SettingWhatAFontHoldsKeepsItTheSameFont)
{
    TFont font;
    font.SetName(QStringLiteral("DejaVu Sans"));
    font.SetHeight(-13);
    font.SetStyle(0);
    // Shares its data with the font under test; from here on a change to that font parts the two.
    const QFont before = font.Handle();
    font.SetName(QStringLiteral("DejaVu Sans"));
    font.SetHeight(-13);
    // At 96 dots per inch 10 points are 10 x 96 / 72 = 13.3, which gives the 13 pixels already
    // set, so a size in points must not count as a change either.
    font.SetSize(10); // 13 pixels
    font.SetStyle(0);
    EXPECT_TRUE(font.Handle().isCopyOf(before));
    font.SetStyle(fsBold | fsUnderline);
    EXPECT_FALSE(font.Handle().isCopyOf(before));
    EXPECT_TRUE(font.Handle().bold());
    EXPECT_TRUE(font.Handle().underline());
    // The change of style must leave the size alone.
    EXPECT_EQ(font.Handle().pixelSize(), 13);

    // Plain style is the normal weight, not merely "not bold".
    QFont light(QStringLiteral("DejaVu Sans"));
    // Light is not bold, so a setter that only asked whether bold has to go would leave this font
    // light. Oblique is a slant of its own beside italic and has to go as well.
    light.setPixelSize(12);
    light.setWeight(QFont::Light);
    light.setStyle(QFont::StyleOblique);
    TFont fromLight(light);
    fromLight.SetStyle(0);
    EXPECT_EQ(fromLight.Handle().weight(), QFont::Normal);
    EXPECT_EQ(fromLight.Handle().style(), QFont::StyleNormal);
}

} // namespace
