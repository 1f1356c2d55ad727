// Widths summed from per-character figures are exactly the widths shaping
// gives, for texts of many kinds in many fonts: kerning pairs, ligatures,
// blanks, digits, German letters, and the texts that must be shaped
// (combining marks, right-to-left scripts, Chinese and Japanese, emoji, tabs).
#include "platform/TextAdvances.h"
#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <random>

namespace {

struct TFontCase
{
    const char* Family;
    int Points;
    TFontStyles Style;
};

const TFontCase FontCases[] = {
    {"DejaVu Sans", 8, 0},
    {"DejaVu Sans", 9, fsBold},
    {"DejaVu Sans", 10, 0},
    {"DejaVu Sans", 11, fsItalic},
    {"DejaVu Sans", 12, fsBold | fsItalic},
    {"DejaVu Sans", 14, 0},
    {"Arial", 8, fsBold},
    {"Arial", 9, 0},
    {"Arial", 10, fsBold},
    {"Arial", 12, fsItalic},
    {"Arial", 13, 0},
    {"Arial", 14, fsBold},
    {"DejaVu Serif", 10, 0},
    {"Times New Roman", 11, fsBold},
    {"Liberation Mono", 10, 0},
    // Fonts of other makers, where installed (else fontconfig's stand-in).
    {"C059", 11, 0},
    {"URW Gothic", 12, fsBold},
};

// Texts the sum may take, and texts it must leave to shaping.
const char* const Texts[] = {
    "Order 4711",
    "Resource 12",
    "State 2",
    "Leave 17",
    "12.05.2026",
    "31/12/1999 23:59",
    "AV",
    "To",
    "Wa",
    "Yo",
    "LT",
    "AVAVAV WAVE Tokyo",
    "fi fl ffi office",
    "Kij jij",
    "1111 7777 0000",
    "  two  blanks  ",
    " ",
    "x ",
    "(State 2), [x]: 7/8 = 0,875 %",
    "Größe Ärger Übel ßüß Æsir Øre",
    "«quoted» ¿qué? ¡sí!",
    "A-B_C~D^E`F|G\\H",
    "Tab\there",
    "e\u0301 combining",
    "Zoë and Zoe\u0308",
    "مرحبا بالعالم",
    "שלום עולם",
    "計画表の作成",
    "\U0001F600 smile",
    "mixed ✓ check",
    "Order 4711 計画",
    "\u00a0no-break",
    "soft\u00adhyphen",
    "",
};

QStringList AllTexts()
{
    QStringList texts;
    for (const char* text : Texts)
        texts << QString::fromUtf8(text);
    // Random texts over the characters a sum takes, kerning-prone ones most.
    const QString alphabet = QString::fromUtf8("AVTWYLPFfijlrtoaey.,-'\"0123456789 ()/:;Ääöüß&%$#@!?*+=<>");
    std::mt19937 random(4711);
    for (int i = 0; i < 200; ++i) {
        QString text;
        const int length = 1 + int(random() % 24);
        for (int k = 0; k < length; ++k)
            text += alphabet[qsizetype(random() % alphabet.size())];
        texts << text;
    }
    return texts;
}

class TextAdvancesTest : public ::testing::TestWithParam<TFontCase>
{
};

// The canvas, as a column fit uses it (texts kept) and plainly, gives each
// text the width QFontMetrics gives it in the font on the painter.
TEST_P(TextAdvancesTest, CanvasWidthsAreTheShapedWidths)
{
    const TFontCase& font = GetParam();
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    for (const bool remember : {true, false}) {
        TCanvas canvas(&device);
        canvas.SetRememberTextExtents(remember);
        canvas.Font().SetName(QString::fromLatin1(font.Family));
        canvas.Font().SetSize(font.Points);
        canvas.Font().SetStyle(font.Style);
        const QFontMetrics shaped(QFont(canvas.Font().Handle(), &device));
        for (const QString& text : AllTexts()) {
            // Twice: the second time the figures are kept.
            for (int pass = 0; pass < 2; ++pass) {
                const QSize extent = canvas.TextExtent(text);
                ASSERT_EQ(extent.width(), shaped.horizontalAdvance(text))
                    << font.Family << " " << font.Points << " style " << font.Style << " \"" << text.toStdString()
                    << "\"";
                ASSERT_EQ(extent.height(), shaped.height());
            }
        }
    }
}

std::string FontCaseName(const ::testing::TestParamInfo<TFontCase>& info)
{
    std::string name = QString::fromLatin1(info.param.Family).remove(QLatin1Char(' ')).toStdString();
    name += std::to_string(info.param.Points);
    if (info.param.Style & fsBold)
        name += "Bold";
    if (info.param.Style & fsItalic)
        name += "Italic";
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextAdvancesTest, ::testing::ValuesIn(FontCases), FontCaseName);

QFont DeviceFont(const char* family, int pixels, bool bold, const QImage& device)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return QFont(font, &device);
}

// The sum takes plain Latin texts in the fonts a plan is shown in (else the
// comparison above would only compare shaping with itself), and leaves to
// shaping what it cannot prove.
TEST(TextAdvances, SumsPlainLatinTextsAndShapesTheRest)
{
    const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    // An i starts a contextual substitution before combining marks only, so
    // it is summed too.
    const char* const summed[] = {"Order 4711", "Resource 12", "12.05.2026", "AV To Wa", "Größe", " x ", "Kij jij"};
    const char* const shaped[] = {"e\u0301",   "مرحبا",   "שלום",     "計画",   "\U0001F600",
                                  "Tab\there", "\u00a0x", "a\u00adb", "mixed ✓"};
    for (const char* family : {"DejaVu Sans", "Arial"}) {
        for (const bool bold : {false, true}) {
            const QFont font = DeviceFont(family, 13, bold, device);
            const QFontMetrics metrics(font);
            for (const char* text : summed) {
                const std::optional<QSize> extent =
                    TTextAdvances::Extent(font, device.logicalDpiY(), QString::fromUtf8(text));
                ASSERT_TRUE(extent.has_value()) << family << " " << text;
                EXPECT_EQ(extent->width(), metrics.horizontalAdvance(QString::fromUtf8(text))) << family << " " << text;
            }
            for (const char* text : shaped)
                EXPECT_FALSE(TTextAdvances::Extent(font, device.logicalDpiY(), QString::fromUtf8(text)).has_value())
                    << family << " " << text;
        }
    }
}

// A font spaced, or set in capitals, by Qt is left to shaping; switched off,
// nothing is summed.
TEST(TextAdvances, SpacedFontsAndTheSwitchLeaveTextsToShaping)
{
    const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    QFont spaced = DeviceFont("DejaVu Sans", 12, false, device);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    EXPECT_FALSE(TTextAdvances::Extent(spaced, device.logicalDpiY(), QStringLiteral("Order 4711")).has_value());
    QFont capitals = DeviceFont("DejaVu Sans", 12, false, device);
    capitals.setCapitalization(QFont::AllUppercase);
    EXPECT_FALSE(TTextAdvances::Extent(capitals, device.logicalDpiY(), QStringLiteral("Order 4711")).has_value());

    const QFont plain = DeviceFont("DejaVu Sans", 12, false, device);
    TTextAdvances::SetEnabled(false);
    const bool summedWhileOff = TTextAdvances::Extent(plain, device.logicalDpiY(), QStringLiteral("Order")).has_value();
    TTextAdvances::SetEnabled(true);
    EXPECT_FALSE(summedWhileOff);
    EXPECT_TRUE(TTextAdvances::Extent(plain, device.logicalDpiY(), QStringLiteral("Order")).has_value());
}

} // namespace

// Font files are read as found where fonts are installed: a table cut short
// or with bytes changed anywhere is read within its bounds, and what it
// answers names only glyphs it was asked about. (The sanitizer build catches
// a read outside a table; the fuzz target font_tables goes further.)
TEST(TextAdvances, DamagedFontTablesAreReadWithinTheirBounds)
{
    std::vector<uint16_t> glyphs;
    for (uint16_t glyph = 1; glyph <= 600; ++glyph)
        glyphs.push_back(glyph);
    const auto subset = [&](const std::optional<std::vector<uint16_t>>& found) {
        return !found || std::includes(glyphs.begin(), glyphs.end(), found->begin(), found->end());
    };
    std::mt19937 random(7);
    int answered = 0;
    for (const char* family : {"DejaVu Sans", "Arial"}) {
        const QRawFont raw = QRawFont::fromFont(QFont(QString::fromLatin1(family), 10));
        ASSERT_TRUE(raw.isValid()) << family;
        const QByteArray whole[4] = {raw.fontTable("GDEF"), raw.fontTable("GSUB"), raw.fontTable("GPOS"),
                                     raw.fontTable("kern")};
        const auto wholeAnswer =
            TTextAdvances::GlyphsMeetingOnlyNeighbours(whole[0], whole[1], whole[2], whole[3], glyphs);
        ASSERT_TRUE(wholeAnswer.has_value()) << family << ": its own tables are readable";
        EXPECT_FALSE(wholeAnswer->empty()) << family;
        for (int damaged = 0; damaged < 4; ++damaged) {
            const QByteArray& table = whole[damaged];
            for (int round = 0; round < 60 && !table.isEmpty(); ++round) {
                QByteArray tables[4] = {whole[0], whole[1], whole[2], whole[3]};
                QByteArray& bytes = tables[damaged];
                if (round % 2 == 0) {
                    bytes.truncate(qsizetype(random() % uint32_t(bytes.size())));
                } else {
                    for (int flips = 0; flips < 8; ++flips)
                        bytes[qsizetype(random() % uint32_t(bytes.size()))] = char(random());
                }
                const auto found =
                    TTextAdvances::GlyphsMeetingOnlyNeighbours(tables[0], tables[1], tables[2], tables[3], glyphs);
                EXPECT_TRUE(subset(found)) << family << " table " << damaged << " round " << round;
                answered += found.has_value();
            }
        }
    }
    // Damage that leaves a table readable is answered too.
    EXPECT_GT(answered, 0);
}
