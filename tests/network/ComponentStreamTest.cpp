// The component stream of an event, byte for byte, and the reader's answer to
// every encoding a peer may use and to streams that are not valid.
#include "TestEvents.h"
#include "network/ComponentStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The spaces only group bytes for the eye: "02 7F" gives the two bytes 0x02 and 0x7F.
// QByteArray::fromHex skips characters that are not hex digits, so a typo in a literal yields
// other bytes instead of an error.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Puts one length byte before the text, so the text may have at most 255 bytes; at 256 the cast to
// char would wrap the length to 0.
QByteArray ShortString(const QByteArray& text)
{
    return char(text.size()) + text;
}

// A whole stream of TTestEvent around the bytes of its properties.
QByteArray TestStream(const QByteArray& properties)
{
    // The single zero after the class name is the empty component name; the two at the end close
    // the property list and the child list. They are added as a char and as a counted array
    // because a "\0" literal would append nothing.
    return "TPF0" + ShortString("TTestEvent") + '\0' + properties + QByteArray(2, '\0');
}

// Expected holds only the bytes of the one property; the test wraps them with TestStream before it
// compares.
struct TWriteCase
{
    const char* What;
    TStreamedProperty Property;
    QByteArray Expected; // name and value
};

// The kind is a parameter because the same number can be streamed as Integer or as Int64. The
// braces fill the value in the order kind, integer, date, text, lines, and the unused ones stay
// empty or zero.
TStreamedProperty Int(const char* name, TPropertyKind kind, int64_t value)
{
    return {QString::fromLatin1(name), {kind, value, 0.0, {}, {}}};
}

TStreamedProperty Text(const QString& value)
{
    return {QStringLiteral("Text"), {TPropertyKind::String, 0, 0.0, value, {}}};
}

TStreamedProperty Date(double value)
{
    return {QStringLiteral("When"), {TPropertyKind::DateTime, 0, value, {}, {}}};
}

// Only Count is set, and only Count may appear: properties left at their defaults take no bytes.
// 300 is 0x012C, which little-endian order turns into 2C 01.
TEST(ComponentStream, WritesAWholeEventByteForByte)
{
    TTestEvent event;
    event.Count = 300;
    const QByteArray expected = Hex("54504630"               // TPF0
                                    "0A 54546573744576656E74" // class name
                                    "00"                      // empty component name
                                    "05 436F756E74 03 2C01"   // Count = 300 as a 16-bit integer
                                    "00 00");                 // end of properties, end of children
    // Both sides are compared as spaced hex so that a failure prints readable bytes.
    EXPECT_EQ(WriteComponentStream(event).toHex(' '), expected.toHex(' '));

    TTestEvent empty;
    EXPECT_EQ(WriteComponentStream(empty), TestStream(""));
}

TEST(ComponentStream, WritesEachKindInItsSmallestEncoding)
{
    // 256 characters is one more than a single length byte can count, so this is the shortest text
    // that needs the form with a four-byte length.
    const QByteArray longText(256, 'a');
    // The integers sit on both sides of each size limit: 127 still takes one byte, 128 takes two,
    // and -32769 is the first negative to need four. An Int64 follows the same rule, so 5 is
    // written as 02 05. For dates, -2.5 is -1.25 times 2 to the power 1: the mantissa starts with
    // A0, and the exponent 0x4000 with the sign bit becomes 00 C0. Each list line carries its own
    // string tag, and a zero ends the list.
    const TWriteCase cases[] = {
        {"int8 top", Int("Count", TPropertyKind::Integer, 127), ShortString("Count") + Hex("02 7F")},
        {"int8 bottom", Int("Count", TPropertyKind::Integer, -128), ShortString("Count") + Hex("02 80")},
        {"int16", Int("Count", TPropertyKind::Integer, 128), ShortString("Count") + Hex("03 8000")},
        {"int16 bottom", Int("Count", TPropertyKind::Integer, -32768), ShortString("Count") + Hex("03 0080")},
        {"int32", Int("Count", TPropertyKind::Integer, -32769), ShortString("Count") + Hex("04 FF7FFFFF")},
        {"int64 small", Int("Big", TPropertyKind::Int64, 5), ShortString("Big") + Hex("02 05")},
        {"int64 wide", Int("Big", TPropertyKind::Int64, (int64_t{1} << 32) + 1),
         ShortString("Big") + Hex("13 0100000001000000")},
        {"int64 low", Int("Big", TPropertyKind::Int64, std::numeric_limits<int64_t>::min()),
         ShortString("Big") + Hex("13 0000000000000080")},
        {"short string", Text(QStringLiteral("abc")), ShortString("Text") + Hex("06 03 616263")},
        {"empty string", Text(QString()), ShortString("Text") + Hex("06 00")},
        {"long string", Text(QString::fromLatin1(longText)), ShortString("Text") + Hex("0C 00010000") + longText},
        {"utf-8 string", Text(QStringLiteral("\u00e9")), ShortString("Text") + Hex("14 02000000 C3A9")},
        {"date one", Date(1.0), ShortString("When") + Hex("05 0000000000000080 FF3F")},
        {"date negative", Date(-2.5), ShortString("When") + Hex("05 00000000000000A0 00C0")},
        {"date zero", Date(0.0), ShortString("When") + Hex("05 0000000000000000 0000")},
        {"enumeration",
         {QStringLiteral("Kind"), {TPropertyKind::Enumeration, 0, 0.0, QStringLiteral("tkBeta"), {}}},
         ShortString("Kind") + Hex("07 06") + "tkBeta"},
        {"string list",
         {QStringLiteral("Lines"), {TPropertyKind::StringList, 0, 0.0, {}, {QStringLiteral("a"), QStringLiteral("\u00e9")}}},
         ShortString("Lines.Strings") + Hex("01 06 01 61 14 02000000 C3A9 00")},
    };
    for (const TWriteCase& c : cases) {
        SCOPED_TRACE(c.What);
        // This overload takes a class name and properties directly, so zero and empty values are
        // written too, which an event at its defaults would leave out.
        EXPECT_EQ(WriteComponentStream(QStringLiteral("TTestEvent"), {c.Property}).toHex(' '),
                  TestStream(c.Expected).toHex(' '));
    }
}

TEST(ComponentStream, EveryKindSurvivesTheRoundTrip)
{
    TTestEvent event;
    event.Count = std::numeric_limits<int32_t>::min();
    event.Big = std::numeric_limits<int64_t>::max();
    // The text mixes umlauts, a character outside the 16-bit range and more than 255 characters,
    // so both the conversion to UTF-8 and the long length are exercised.
    event.Text = QStringLiteral("Gr\u00fc\u00dfe \U0001F600 and a long tail ") + QString(300, QLatin1Char('x'));
    event.When = 45000.123456789;
    event.Kind = QStringLiteral("tkBeta");
    // The empty line in the middle must come back as a line of its own and not be taken for the
    // end of the list.
    event.Lines = {QStringLiteral("one"), QString(), QStringLiteral("dr\u00e9i")};
    const TEventRegistry registry = TestRegistry();
    QString error;
    const std::unique_ptr<TTOOCSEvent> back = CreateEventFromStream(registry, WriteComponentStream(event), &error);
    ASSERT_TRUE(back) << error.toStdString();
    // The cast relies on the registry creating a TTestEvent for this class name.
    EXPECT_TRUE(static_cast<TTestEvent&>(*back) == event);
}

// The ten-byte format has a 64-bit mantissa and a 15-bit exponent, wider than a double in both, so
// every finite double must come back unchanged, even the smallest denormal.
TEST(ComponentStream, ExtendedFloatsConvertExactly)
{
    const double values[] = {1.0,   -2.5, 45000.123456789, 1e-300, std::numeric_limits<double>::denorm_min(),
                             1e300, 0.1,  -0.0};
    for (const double value : values) {
        uint8_t bytes[10];
        DoubleToExtended(value, bytes);
        const std::optional<double> back = ExtendedToDouble(bytes);
        ASSERT_TRUE(back) << value;
        EXPECT_EQ(*back, value);
        // -0.0 equals 0.0 in the comparison above, so a lost sign would only show here.
        EXPECT_EQ(std::signbit(*back), std::signbit(value));
    }
    // Infinity can be written into the ten bytes, but reading it back must give no value.
    uint8_t infinity[10];
    DoubleToExtended(std::numeric_limits<double>::infinity(), infinity);
    EXPECT_FALSE(ExtendedToDouble(infinity));
}

struct TReadCase
{
    const char* What;
    QByteArray Value; // tag and value of the property "P"
    TPropertyValue Expected;
};

TEST(ComponentStream, ReadsEveryIntegerStringAndFloatEncoding)
{
    // The tag decides the kind: 5 behind the 64-bit tag stays Int64, and each float tag gives a
    // DateTime. String lengths differ in unit: the wide string counts characters, so 2 covers four
    // bytes, while the UTF-8 string counts bytes, so 3 covers the single euro sign. In a short
    // string the byte 80 is read as Windows-1252, also a euro sign.
    const TReadCase cases[] = {
        {"vaInt8", Hex("02 FE"), {TPropertyKind::Integer, -2, 0.0, {}, {}}},
        {"vaInt16", Hex("03 FEFF"), {TPropertyKind::Integer, -2, 0.0, {}, {}}},
        {"vaInt32", Hex("04 00000080"), {TPropertyKind::Integer, INT32_MIN, 0.0, {}, {}}},
        {"vaInt64", Hex("13 0500000000000000"), {TPropertyKind::Int64, 5, 0.0, {}, {}}},
        {"vaString", Hex("06 02 6869"), {TPropertyKind::String, 0, 0.0, QStringLiteral("hi"), {}}},
        {"vaString cp1252", Hex("06 02 8041"), {TPropertyKind::String, 0, 0.0, QStringLiteral("\u20acA"), {}}},
        {"vaLString", Hex("0C 02000000 6869"), {TPropertyKind::String, 0, 0.0, QStringLiteral("hi"), {}}},
        {"vaWString", Hex("12 02000000 6800AC20"), {TPropertyKind::String, 0, 0.0, QStringLiteral("h\u20ac"), {}}},
        {"vaUTF8String", Hex("14 03000000 E282AC"), {TPropertyKind::String, 0, 0.0, QStringLiteral("\u20ac"), {}}},
        {"vaExtended", Hex("05 0000000000000080 FF3F"), {TPropertyKind::DateTime, 0, 1.0, {}, {}}},
        {"vaDouble", Hex("15 000000000000F83F"), {TPropertyKind::DateTime, 0, 1.5, {}, {}}},
        {"vaDate", Hex("11 000000000000F83F"), {TPropertyKind::DateTime, 0, 1.5, {}, {}}},
        {"vaSingle", Hex("0F 0000C03F"), {TPropertyKind::DateTime, 0, 1.5, {}, {}}},
        {"vaIdent", Hex("07 03 746B41"), {TPropertyKind::Enumeration, 0, 0.0, QStringLiteral("tkA"), {}}},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.What);
        QString error;
        const std::optional<TComponentImage> image =
            ReadComponentStream(TestStream(ShortString("P") + c.Value), &error);
        ASSERT_TRUE(image) << error.toStdString();
        // Must stop the test on failure, because the next line takes the first element.
        ASSERT_EQ(image->Properties.size(), 1u);
        const TPropertyValue& v = image->Properties[0].Value;
        EXPECT_EQ(v.Kind, c.Expected.Kind);
        EXPECT_EQ(v.Int, c.Expected.Int);
        EXPECT_EQ(v.Date, c.Expected.Date);
        EXPECT_EQ(v.Text, c.Expected.Text);
    }
    // A list takes every string encoding for its lines.
    const std::optional<TComponentImage> list =
        ReadComponentStream(TestStream(ShortString("L.Strings") + Hex("01 06 01 61 0C 01000000 62 12 01000000 6300 "
                                                                      "14 01000000 64 00")));
    ASSERT_TRUE(list);
    // The ".Strings" ending belongs to the stream only; the image holds the bare property name.
    EXPECT_EQ(list->Properties[0].Name, QStringLiteral("L"));
    EXPECT_EQ(list->Properties[0].Value.Lines, QStringList({"a", "b", "c", "d"}));
}

TEST(ComponentStream, RefusesWhatIsNotOneValidStream)
{
    // Serves as the base for several broken streams below and for the cuts at the end.
    const QByteArray valid = TestStream(ShortString("Count") + Hex("02 05"));
    // Most entries put one bad value into an otherwise complete stream. The child case chops off
    // the zero that ends the child list, puts a whole empty component there and then closes the
    // list again.
    const struct
    {
        const char* What;
        QByteArray Bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"other signature", "TPF1" + valid.mid(4)},
        {"prefix flags", "TPF0" + Hex("F1") + valid.mid(4)},
        {"empty class name", "TPF0" + Hex("00 00 00 00")},
        {"trailing byte", valid + '\0'},
        {"child component", TestStream(QByteArray()).chopped(1) + ShortString("TTestEvent") + Hex("00 00 00 00")},
        {"vaFalse", TestStream(ShortString("P") + Hex("08"))},
        {"vaTrue", TestStream(ShortString("P") + Hex("09"))},
        {"vaBinary", TestStream(ShortString("P") + Hex("0A 01000000 00"))},
        {"vaSet", TestStream(ShortString("P") + Hex("0B 00"))},
        {"vaNil", TestStream(ShortString("P") + Hex("0D"))},
        {"vaCollection", TestStream(ShortString("P") + Hex("0E 00"))},
        {"vaCurrency", TestStream(ShortString("P") + Hex("10 0000000000000000"))},
        {"tag 22", TestStream(ShortString("P") + Hex("16 00"))},
        {"tag 255", TestStream(ShortString("P") + Hex("FF"))},
        {"list not of strings", TestStream(ShortString("P") + Hex("01 00"))},
        {"integer in a list", TestStream(ShortString("P.Strings") + Hex("01 02 05 00"))},
        {"unended list", TestStream(ShortString("P.Strings") + Hex("01 06 01 61"))},
        {"negative long string", TestStream(ShortString("P") + Hex("0C FFFFFFFF"))},
        {"long string past the end", TestStream(ShortString("P") + Hex("0C FFFFFF7F 61"))},
        {"wide string past the end", TestStream(ShortString("P") + Hex("12 02000000 6100 62"))},
        {"infinite extended", TestStream(ShortString("P") + Hex("05 0000000000000080 FF7F"))},
        {"NaN double", TestStream(ShortString("P") + Hex("15 000000000000F87F"))},
        {"empty identifier", TestStream(ShortString("P") + Hex("07 00"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QString error;
        EXPECT_FALSE(ReadComponentStream(c.Bytes, &error));
        // A refusal must also leave a message, not just an empty result.
        EXPECT_FALSE(error.isEmpty());
    }
    // Every cut of a valid stream is refused.
    for (qsizetype n = 0; n < valid.size(); ++n)
        EXPECT_FALSE(ReadComponentStream(valid.left(n))) << n;
    // Shows that the uncut stream is accepted, so the refusals in the loop come from the cutting
    // alone.
    EXPECT_TRUE(ReadComponentStream(valid));
}

TEST(ComponentStream, BuildsOnlyRegisteredClassesWithPropertiesTheyTake)
{
    const TEventRegistry registry = TestRegistry();
    // The 64-bit case holds 2 to the power 32, whose low 32 bits are all zero: cutting it to fit
    // Count would silently store 0 instead of failing.
    const struct
    {
        const char* What;
        QByteArray Bytes;
        bool Built;
    } cases[] = {
        {"registered", TestStream(ShortString("Count") + Hex("02 05")), true},
        {"abstract base", WriteComponentStream(TUnregisteredEvent()), false},
        {"unknown class", "TPF0" + ShortString("TNodeEvent") + Hex("00 00 00"), false},
        {"unknown property", TestStream(ShortString("Color") + Hex("02 05")), false},
        {"wrong kind", TestStream(ShortString("Count") + Hex("06 01 61")), false},
        {"64-bit value for a 32-bit property", TestStream(ShortString("Count") + Hex("13 0000000001000000")), false},
        {"identifier out of range", TestStream(ShortString("Kind") + Hex("07 03 746B5A")), false},
        // The writer puts small 64-bit values and whole-day dates in small
        // encodings: the reader widens them for the property that takes them.
        {"small value for a 64-bit property", TestStream(ShortString("Big") + Hex("02 05")), true},
        {"integer date", TestStream(ShortString("When") + Hex("03 0001")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QString error;
        const std::unique_ptr<TTOOCSEvent> event = CreateEventFromStream(registry, c.Bytes, &error);
        EXPECT_EQ(event != nullptr, c.Built) << error.toStdString();
        // The error text must be empty exactly when an event was built, so a success may not leave
        // a message behind.
        EXPECT_EQ(error.isEmpty(), c.Built);
    }
    // The table only tells whether an event was built; this checks the widened numbers themselves.
    // The bytes 00 01 are the 16-bit integer 0x0100, so the date becomes 256.0.
    const std::unique_ptr<TTOOCSEvent> widened =
        CreateEventFromStream(registry, TestStream(ShortString("Big") + Hex("02 05") + ShortString("When") + Hex("03 0001")));
    ASSERT_TRUE(widened);
    EXPECT_EQ(static_cast<TTestEvent&>(*widened).Big, 5);
    EXPECT_EQ(static_cast<TTestEvent&>(*widened).When, 256.0);
}

} // namespace
