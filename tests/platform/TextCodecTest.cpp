/*
 * Checks how bytes of a file become text and how text becomes bytes again. DecodeText is given
 * bytes alone and reports the encoding it found through its second argument; EncodeText writes
 * plain ASCII as it is and all else as UTF-8 behind a mark, so its output has to decode to the
 * same text without a hint. Fixed tables cover marks and malformed input, while loops cover block
 * edges, random text and sizes of many megabytes. The tests share no state and may run in any
 * order.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One input with both results expected of it; name only labels a failure.
struct DecodeCase
{
    const char* name;
    QByteArray bytes;
    QString text;
    TTextEncoding encoding;
};

} // namespace

// A mark settles the encoding, else valid UTF-8 wins, and Windows-1252 takes what is left. The
// choice holds for the whole text: in "ab" followed by C3 the last byte opens a sequence that
// never ends, so all three bytes are read as Windows-1252 and C3 becomes Ã.
TEST(TextCodec, DecodesByMarkThenUtf8ThenWindows1252)
{
    const QString umlauts = QString::fromUtf8("Grüße");
    // Some literals are split before the e because a hex escape takes every hex digit that follows
    // it, and e is one. The UTF-16 inputs pass their length, since a search for the end would stop
    // at the first zero byte: 6 counts two marks and G with its zero.
    const DecodeCase cases[] = {
        {"empty", QByteArray(), QString(), TTextEncoding::Ascii},
        {"ascii", QByteArray("[Orv]\r\nA=1"), QStringLiteral("[Orv]\r\nA=1"), TTextEncoding::Ascii},
        {"utf8 without mark", QByteArray("Gr\xC3\xBC\xC3\x9F" "e"), umlauts, TTextEncoding::Utf8},
        {"utf8 with mark", QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e"), umlauts, TTextEncoding::Utf8Bom},
        {"mark alone", QByteArray("\xEF\xBB\xBF"), QString(), TTextEncoding::Utf8Bom},
        // Only the first mark is the file's: a second is the text's own character.
        {"utf8 mark twice", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "A"), QString(QChar(0xFEFF)) + u'A',
         TTextEncoding::Utf8Bom},
        {"utf16 le mark twice", QByteArray("\xFF\xFE\xFF\xFEG\0", 6), QString(QChar(0xFEFF)) + u'G',
         TTextEncoding::Utf16LE},
        {"utf16 le", QByteArray("\xFF\xFEG\0r\0\xFC\0", 8), QString::fromUtf8("Grü"), TTextEncoding::Utf16LE},
        {"utf16 be", QByteArray("\xFE\xFF\0G\0r\0\xFC", 8), QString::fromUtf8("Grü"), TTextEncoding::Utf16BE},
        {"utf16 odd byte dropped", QByteArray("\xFF\xFEG\0r", 5), QStringLiteral("G"), TTextEncoding::Utf16LE},
        {"latin1 umlauts", QByteArray("Gr\xFC\xDF" "e"), umlauts, TTextEncoding::Windows1252},
        {"cp1252 euro and quotes", QByteArray("\x80 \x93x\x94 \x85"), QString::fromUtf8("€ “x” …"),
         TTextEncoding::Windows1252},
        {"cp1252 unassigned byte kept", QByteArray("\x81"), QString(QChar(0x81)), TTextEncoding::Windows1252},
        {"truncated utf8 sequence", QByteArray("ab\xC3"), QString::fromUtf8("abÃ"), TTextEncoding::Windows1252},
        {"overlong utf8 is not utf8", QByteArray("\xC0\xAF"), QString::fromUtf8("À¯"), TTextEncoding::Windows1252},
        {"utf8 surrogate is not utf8", QByteArray("\xED\xA0\x80"), QString::fromUtf8("í\u00A0€"),
         TTextEncoding::Windows1252},
        {"4-byte utf8", QByteArray("\xF0\x9F\x98\x80"), QString::fromUtf8("😀"), TTextEncoding::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTextEncoding detected{};
        EXPECT_EQ(DecodeText(c.bytes, &detected), c.text);
        EXPECT_EQ(detected, c.encoding);
    }
}

TEST(TextCodec, EncodesAsciiBareAndEverythingElseAsUtf8WithMark)
{
    EXPECT_EQ(EncodeText(QStringLiteral("[Orv]\r\n")), QByteArray("[Orv]\r\n"));
    // An empty text stays empty: no lone mark is written.
    EXPECT_EQ(EncodeText(QString()), QByteArray());
    EXPECT_EQ(EncodeText(QString::fromUtf8("ü")), QByteArray("\xEF\xBB\xBF\xC3\xBC"));
}

// A text is ASCII only when no character of it is beyond: one such
// character anywhere, in a whole block of a long text, at a block's edge or
// in the short tail, makes it UTF-8 with a mark (and bytes likewise).
TEST(TextCodec, ASingleCharacterBeyondAsciiAnywhereIsFound)
{
    // 63, 64 and 65 lie round one block of 64, 128 is two whole blocks, and 4099 is 64 blocks with
    // a tail of 3.
    for (const qsizetype length : {1, 63, 64, 65, 128, 200, 4099}) {
        const QString plain(length, u'a');
        EXPECT_TRUE(IsAscii(plain)) << length;
        EXPECT_TRUE(IsAscii(QByteArrayView(plain.toLatin1()))) << length;
        // Positions 63 and 64 are the last of the first block and the first of the next; texts too
        // short for them skip them below.
        for (const qsizetype at : {qsizetype(0), length / 2, length - 1, qsizetype(63), qsizetype(64)}) {
            if (at >= length)
                continue;
            // U+0080 is the first value past ASCII and U+FFFF the highest a 16-bit unit holds, so
            // both ends of the range are tried.
            for (const char16_t beyond : {u'\u0080', u'\u00FC', u'\u20AC', u'\uFFFF'}) {
                QString text = plain;
                text[at] = QChar(beyond);
                EXPECT_FALSE(IsAscii(text)) << length << " " << at << " " << int(beyond);
                EXPECT_TRUE(EncodeText(text).startsWith("\xEF\xBB\xBF")) << length << " " << at;
            }
            QByteArray bytes = plain.toLatin1();
            bytes[at] = char(0x80);
            EXPECT_FALSE(IsAscii(QByteArrayView(bytes))) << length << " " << at;
            // 7F is the highest ASCII value, one below the 80 just refused. It overwrites that
            // byte, so the array is all ASCII again.
            bytes[at] = 0x7F;
            EXPECT_TRUE(IsAscii(QByteArrayView(bytes))) << length << " " << at;
        }
    }
}

// A text that begins with U+FEFF (read from a UTF-16 file, whose mark came
// first) is written with a mark of its own and then that character: reading
// it back keeps the character.
TEST(TextCodec, LeadingByteOrderMarkCharacterSurvivesASave)
{
    for (const QString& text : {QString(QChar(0xFEFF)), QString(QChar(0xFEFF)) + QStringLiteral("[Orv]\r\n"),
                                QString(QChar(0xFEFF)) + QChar(0xFEFF) + QString::fromUtf8("ü")}) {
        SCOPED_TRACE(text.size());
        // Builds a UTF-16 file by hand: the mark FF FE, then the text's units as memory holds
        // them, two bytes each, which is the order the mark announces on a little-endian machine.
        const QString read = DecodeText(QByteArray("\xFF\xFE") +
                                        QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        ASSERT_EQ(read, text);
        // A single U+FEFF is saved as EF BB BF twice; decoding takes the first as the mark and
        // gives the second back as the character.
        EXPECT_EQ(DecodeText(EncodeText(read)), text);
    }
}

TEST(TextCodec, EncodeThenDecodeRoundTripsRandomText)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, 5);
    for (int round = 0; round < 500; ++round) {
        QString text;
        // Lengths run from 0 to 39 and start over, so an empty text comes up every 40 rounds. An
        // emoji or a line break adds two units, so a text may grow longer than this.
        const int length = round % 40;
        for (int i = 0; i < length; ++i) {
            // Each case adds whole characters, since a lone surrogate has no UTF-8 form and could
            // not come back. Letters and digits take one byte, U+00A0 to U+00FF two, U+4E00 to
            // U+4EFF three and the emoji four.
            switch (pick(rng)) {
            case 0: text += QChar(u'a' + static_cast<char16_t>(rng() % 26)); break;
            case 1: text += QChar(static_cast<char16_t>(0xA0 + rng() % 0x60)); break;
            case 2: text += QChar(static_cast<char16_t>(0x4E00 + rng() % 0x100)); break;
            case 3: text += QString::fromUtf8("😀"); break;
            case 4: text += QStringLiteral("\r\n"); break;
            default: text += QChar(u'0' + static_cast<char16_t>(rng() % 10)); break;
            }
        }
        ASSERT_EQ(DecodeText(EncodeText(text)), text) << round;
    }
}

// Texts of many megabytes (files of a big plan) decode as small ones do, and
// a text of characters of several bytes each keeps no unused room.
TEST(TextCodec, BigTextsDecodeWholeWithoutWastedRoom)
{
    const struct
    {
        const char* Name;
        QString Piece;
        TTextEncoding Encoding;
    } cases[] = {
        {"ascii", QStringLiteral("[s0000001]\r\nk=v\r\n"), TTextEncoding::Ascii},
        {"mostly ascii", QString::fromUtf8("Grüße=1\r\n"), TTextEncoding::Utf8},
        {"three bytes each", QString::fromUtf8("中文字"), TTextEncoding::Utf8},
        {"four bytes each", QString::fromUtf8("😀"), TTextEncoding::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Repeats the piece up to about 12 MiB of UTF-8, counted in bytes: 中文字 has 9, so 12582912
        // / 9 gives 1398101 repeats.
        const QString text = c.Piece.repeated(int((qsizetype(12) << 20) / c.Piece.toUtf8().size()));
        const QByteArray bytes = text.toUtf8();
        ASSERT_GT(bytes.size(), qsizetype(8) << 20);
        TTextEncoding detected{};
        const QString decoded = DecodeText(bytes, &detected);
        EXPECT_EQ(detected, c.Encoding);
        ASSERT_EQ(decoded.size(), text.size());
        // Compared as a bool, so that a mismatch does not print two texts of millions of
        // characters.
        EXPECT_TRUE(decoded == text);
        // Room for one unit per input byte would fail here: the three-byte text has 12582909 bytes
        // but 4194303 units, and its limit is 4194303 + 599186 + 16 = 4793505.
        EXPECT_LE(decoded.capacity(), decoded.size() + decoded.size() / 7 + 16);
    }
}

TEST(TextCodec, Windows1252TableRoundTripsEveryByte)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    const QString text = DecodeWindows1252(all);
    // One character per byte, else the positions checked below would not match the byte values.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    EXPECT_EQ(text.at(0xE4), QChar(0xE4));
    EXPECT_EQ(EncodeWindows1252(text), all);
    // A character without a byte in Windows-1252 becomes a question mark, so this direction can
    // lose text.
    EXPECT_EQ(EncodeWindows1252(QString::fromUtf8("中")), QByteArray("?"));
}

TEST(TextCodec, Utf8Validation)
{
    EXPECT_TRUE(IsValidUtf8(QByteArray("plain")));
    EXPECT_TRUE(IsValidUtf8(QByteArray("\xE4\xB8\xAD")));
    EXPECT_FALSE(IsValidUtf8(QByteArray("\xE4\xB8")));
    EXPECT_FALSE(IsValidUtf8(QByteArray("\xF4\x90\x80\x80"))); // past U+10FFFF
    // FF occurs nowhere in UTF-8, and 80 may only continue a sequence that a lead byte has opened.
    EXPECT_FALSE(IsValidUtf8(QByteArray("\xFF")));
    EXPECT_FALSE(IsValidUtf8(QByteArray("\x80")));
}
