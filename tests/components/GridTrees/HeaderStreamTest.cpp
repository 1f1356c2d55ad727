// The header stream: golden bytes built here field by field from the stream
// layout, round trips, the older layout without a marker, and untrusted input.
#include "HeaderTestSupport.h"
#include "HeaderTestTree.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>

using orvtest::AddColumns;
using orvtest::CheckColumnInvariants;
using orvtest::DumpHeader;

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian fields, written independently of the code under test.
class Builder
{
public:
    // Goes through an unsigned copy so that shifting a negative value is well defined. The lowest
    // byte comes first: 6 gives 06 00 00 00 and -1 gives four ff bytes.
    Builder& Int(int32_t value)
    {
        const auto u = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            FBytes.push_back(static_cast<uint8_t>(u >> shift));
        return *this;
    }
    // The prefix counts UTF-16 units, not bytes: u"日付" is written as 2 and then four bytes.
    // Passing a count replaces only the prefix, while the real units still follow, which is how
    // the corrupt cases make a length that lies.
    Builder& Utf16(const std::u16string& text, std::optional<int32_t> count = std::nullopt)
    {
        Int(count.value_or(static_cast<int32_t>(text.size())));
        for (char16_t unit : text) {
            // Low byte before high byte, whatever the host's order: 0x65E5 becomes e5 65.
            FBytes.push_back(static_cast<uint8_t>(unit & 0xFF));
            FBytes.push_back(static_cast<uint8_t>(unit >> 8));
        }
        return *this;
    }
    // Here the prefix counts bytes, so a character outside ASCII counts more than once. As in
    // Utf16, a given length changes the prefix and not the text behind it.
    Builder& Utf8(const std::string& text, std::optional<int32_t> length = std::nullopt)
    {
        Int(length.value_or(static_cast<int32_t>(text.size())));
        FBytes.insert(FBytes.end(), text.begin(), text.end());
        return *this;
    }
    const Bytes& Result() const { return FBytes; }

private:
    Bytes FBytes;
};

// One column as it stands in the stream. The defaults must match what the header writes for a
// column nobody has touched, because ThreeColumnFields leaves many of them alone and is compared
// byte for byte with a real header.
struct ColumnFields
{
    std::u16string text;
    std::u16string hint;
    int32_t width = 50, minWidth = 10, maxWidth = 10000, style = 0, imageIndex = -1, layout = 0, margin = 4,
            spacing = 4, bidi = 0, options = 0x08FF, tag = 0, alignment = 0, color = clWindow;
    // Written only when set, and then only for version 6 and up. Build does not compare it with
    // the options, so a test that sets it must also set coUseCaptionAlignment in them.
    std::optional<int32_t> captionAlignment;
    // Replace the length prefixes of text and hint; unset, the true lengths are written.
    std::optional<int32_t> textCount, hintCount;
};

// The whole stream as plain values. Left at its defaults it describes a header without columns,
// which EmptyHeaderGoldenBytes holds against a new tree. Tests change single fields and hand the
// result to Build.
struct HeaderFields
{
    // When false, neither the marker nor the version is written, and the version field is ignored.
    bool marker = true;
    int32_t version = 6;
    // Replaces the written column count without adding or removing any columns.
    std::optional<int32_t> count;
    std::vector<ColumnFields> columns;
    // Entry p is the index of the column shown at place p, so {2, 0, 1} shows column 2 first. A
    // valid stream names each column exactly once.
    std::vector<int32_t> positions;
    int32_t defaultWidth = 50, autoSizeIndex = 0, background = clBtnFace, height = 17, options = 0x020A, style = 0;
    int32_t fontColor = clWindowText, fontHeight = -11;
    std::string fontName = "DejaVu Sans";
    std::optional<int32_t> fontNameLength;
    int32_t pitch = 0, fontStyle = 0;
    int32_t main = -1, sort = -1, direction = 0, parentFont = 0, maxHeight = 10000, minHeight = 10, defaultHeight = 17;
    // Entry 1 is the maximum width percent and entry 3 the minimum width percent of the fixed
    // area, as the tests below set and read them.
    int32_t percents[4] = {0, 0, 0, 0};
    size_t cutAtEnd = 0; // bytes left off the end
};

// The stream laid out as the header writes it: fields in table order, the
// optional ones by version.
Bytes Build(const HeaderFields& fields)
{
    Builder b;
    // A stream without a marker counts as version -1, so each version test below fails and only
    // the oldest fields are written.
    const int v = fields.marker ? fields.version : -1;
    // The -1 stands where a stream without a marker has its column count, which is how the two
    // layouts can be told apart from the first integer.
    if (fields.marker)
        b.Int(-1).Int(fields.version);
    b.Int(fields.count.value_or(static_cast<int32_t>(fields.columns.size())));
    for (const ColumnFields& c : fields.columns) {
        b.Utf16(c.text, c.textCount).Utf16(c.hint, c.hintCount);
        b.Int(c.width).Int(c.minWidth).Int(c.maxWidth).Int(c.style).Int(c.imageIndex).Int(c.layout).Int(c.margin);
        b.Int(c.spacing).Int(c.bidi).Int(c.options);
        // The column fields grow with the version: tag and alignment from 1, color from 2, caption
        // alignment from 6. They sit inside each column's record, so a reader that takes the wrong
        // version loses its place from the first column on.
        if (v > 0)
            b.Int(c.tag).Int(c.alignment);
        if (v > 1)
            b.Int(c.color);
        if (v > 5 && c.captionAlignment)
            b.Int(*c.captionAlignment);
    }
    // Without columns there is no position list at all, not even a count of zero.
    if (!fields.columns.empty())
        for (int32_t p : fields.positions)
            b.Int(p);
    // From version 5 on the default width comes between the positions and the header's own fields,
    // not at the end with the other additions of that version.
    if (v > 4)
        b.Int(fields.defaultWidth);
    b.Int(fields.autoSizeIndex).Int(fields.background).Int(fields.height).Int(fields.options).Int(fields.style);
    b.Int(fields.fontColor).Int(fields.fontHeight).Utf8(fields.fontName, fields.fontNameLength);
    b.Int(fields.pitch).Int(fields.fontStyle);
    if (v > 0)
        b.Int(fields.main).Int(fields.sort).Int(fields.direction);
    if (v > 4) {
        b.Int(fields.parentFont).Int(fields.maxHeight).Int(fields.minHeight).Int(fields.defaultHeight);
        for (int32_t percent : fields.percents)
            b.Int(percent);
    }
    Bytes bytes = b.Result();
    // The limit keeps the unsigned subtraction from wrapping when more is cut than there is. A cut
    // of 4 from a version 6 stream takes exactly the last percent.
    bytes.resize(bytes.size() - std::min(fields.cutAtEnd, bytes.size()));
    return bytes;
}

// The three-column layout of the golden stream, as stream fields ...
HeaderFields ThreeColumnFields()
{
    // Must stay in step with MakeThreeColumnHeader: a value changed in one and not in the other
    // breaks the golden test. The three columns spread their special values so that fields swapped
    // in the stream would show.
    HeaderFields fields;
    ColumnFields size;
    size.text = u"Größe";
    size.width = 80;
    size.tag = 7;
    size.alignment = taCenter;
    size.color = clRed;
    // Setting a color through the interface also drops coParentColor from the options, so the bit
    // is taken out by hand here.
    size.options = 0x08FF & ~coParentColor;
    ColumnFields date;
    date.text = u"日付";
    date.hint = u"Datum";
    date.width = 120;
    date.minWidth = 20;
    date.maxWidth = 500;
    ColumnFields name;
    name.text = u"Name";
    name.width = 60;
    name.imageIndex = 3;
    name.layout = blGlyphRight;
    name.margin = 6;
    name.spacing = 2;
    name.captionAlignment = taRightJustify;
    // SetCaptionAlignment turns this option on by itself; the plain fields have to name it.
    name.options = 0x08FF | coUseCaptionAlignment;
    fields.columns = {size, date, name};
    // The result of moving column 2 to the front: the others keep their order behind it, giving 2,
    // 0, 1.
    fields.positions = {2, 0, 1};
    // MakeThreeColumnHeader never sets the height itself; it follows from SetDefaultHeight(20).
    fields.height = 20;
    fields.options = 0x020A | hoVisible;
    fields.style = hsFlatButtons;
    fields.fontHeight = -13;
    fields.fontStyle = fsBold;
    fields.pitch = fpFixed;
    fields.main = 2;
    fields.sort = 1;
    fields.direction = sdDescending;
    fields.maxHeight = 40;
    fields.minHeight = 12;
    fields.defaultHeight = 20;
    fields.percents[1] = 50;
    return fields;
}

// ... and built through the public interface.
void MakeThreeColumnHeader(TBaseGridTree& tree)
{
    // Uses the public setters only, so the golden comparison also covers what they change on the
    // side, such as option bits and the height.
    AddColumns(tree, {{QString::fromUtf8("Größe"), 80}, {QString::fromUtf8("日付"), 120}, {"Name", 60}});
    TVTHeader& header = *tree.Header();
    TGridTreeColumns& columns = header.Columns();
    columns.Items(0).SetTag(7);
    columns.Items(0).SetAlignment(taCenter);
    columns.Items(0).SetColor(clRed);
    columns.Items(1).SetHint("Datum");
    columns.Items(1).SetMinWidth(20);
    columns.Items(1).SetMaxWidth(500);
    columns.Items(2).SetImageIndex(3);
    columns.Items(2).SetLayout(blGlyphRight);
    columns.Items(2).SetMargin(6);
    columns.Items(2).SetSpacing(2);
    columns.Items(2).SetCaptionAlignment(taRightJustify);
    // Moves column 2 from the last place to the first and shifts columns 0 and 1 one place back.
    // The column indexes stay as they are; only the position list changes.
    columns.Items(2).SetPosition(0);
    header.SetOptions(header.Options() | hoVisible);
    header.SetStyle(hsFlatButtons);
    header.Font().SetName("DejaVu Sans");
    header.Font().SetHeight(-13);
    header.Font().SetStyle(fsBold);
    header.SetFontPitch(fpFixed);
    header.SetMainColumn(2);
    header.SetSortColumn(1);
    header.SetSortDirection(sdDescending);
    header.SetMaxHeight(40);
    header.SetMinHeight(12);
    header.SetDefaultHeight(20);
    header.FixedAreaConstraints().SetMaxWidthPercent(50);
}

// A layout unlike any in the tests' streams, so that "unchanged" means something.
void MakeOtherHeader(TBaseGridTree& tree)
{
    // Two columns against three, in swapped order, with another height, style, sort column and
    // font. A load that changed only part of the header would therefore show up in DumpHeader.
    AddColumns(tree, {{"X", 33}, {"Y", 44}});
    TVTHeader& header = *tree.Header();
    header.Columns().Items(1).SetPosition(0);
    header.Columns().Items(0).SetHint("hint");
    header.SetHeight(23);
    header.SetStyle(hsPlates);
    header.SetSortColumn(0);
    header.Font().SetName("Other");
    header.Font().SetHeight(-9);
}

Bytes Save(const TVTHeader& header)
{
    TMemoryStream stream;
    header.SaveToStream(stream);
    // Copies the bytes out, since the stream and its memory end with this function.
    return Bytes(stream.Memory(), stream.Memory() + stream.Size());
}

// Loads the bytes; true when they were accepted.
bool Load(TVTHeader& header, const Bytes& bytes)
{
    // Only EStreamError counts as a refusal. Any other exception passes through and fails the
    // calling test. Bytes left over behind the header are not noticed here; a test that cares must
    // compare the stream position itself.
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end, so without this the load would find nothing to read.
    stream.SetPosition(0);
    try {
        header.LoadFromStream(stream);
    } catch (const EStreamError&) {
        return false;
    }
    return true;
}

// Sixteen bytes to a line, so that a failed comparison shows the differing rows instead of one
// long string.
std::string Hex(const Bytes& bytes)
{
    std::string out;
    // Two digits, the separator and the closing zero: exactly four characters.
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, "%02x%c", bytes[i], (i % 16 == 15) ? '\n' : ' ');
        out += cell;
    }
    return out;
}

QString CorpusDir()
{
    // The macro has to be a string literal, because the path is joined to it at compile time.
    return QStringLiteral(ORV_TEST_DATA_DIR "/../../fuzz/corpus/header_stream");
}

} // namespace

// The font name and height are set first to the values in HeaderFields, so the bytes do not depend
// on the font a new header starts with.
TEST(HeaderStream, EmptyHeaderGoldenBytes)
{
    HeaderTestTree tree;
    tree.Header()->Font().SetName("DejaVu Sans");
    tree.Header()->Font().SetHeight(-11);
    EXPECT_EQ(Hex(Save(*tree.Header())), Hex(Build(HeaderFields())));
}

// The same layout reaches bytes by two separate ways, the public interface with SaveToStream and
// the plain fields with Build. Unlike a round trip, this also catches a mistake that saving and
// loading share.
TEST(HeaderStream, ThreeColumnGoldenBytes)
{
    HeaderTestTree tree;
    MakeThreeColumnHeader(tree);
    EXPECT_EQ(Hex(Save(*tree.Header())), Hex(Build(ThreeColumnFields())));
}

TEST(HeaderStream, RoundTripGivesEqualColumnsAndSettings)
{
    // Declared before the trees so that it outlives them: the handler below holds a reference to
    // it.
    std::vector<TColumnIndex> resized;
    HeaderTestTree source;
    MakeThreeColumnHeader(source);
    const Bytes saved = Save(*source.Header());
    HeaderTestTree target;
    // Starting from another layout shows that loading replaces what was there and does not add to
    // it.
    MakeOtherHeader(target);
    target.OnColumnResize = [&resized](TVTHeader*, TColumnIndex column) { resized.push_back(column); };
    ASSERT_TRUE(Load(*target.Header(), saved));
    EXPECT_TRUE(target.Header()->Columns().Equals(source.Header()->Columns()));
    EXPECT_EQ(DumpHeader(*target.Header()), DumpHeader(*source.Header()));
    // Saving again must give the same bytes, which also covers stored fields that Equals and
    // DumpHeader might not compare.
    EXPECT_EQ(Save(*target.Header()), saved);
    // The tree lays itself out once, for the whole header.
    EXPECT_EQ(resized, std::vector<TColumnIndex>{NoColumn});
    EXPECT_FALSE(target.Header()->InState(hsLoading));
    target.OnColumnResize = nullptr;
}

TEST(HeaderStream, OlderStreamWithoutMarker)
{
    HeaderFields fields;
    fields.marker = false;
    ColumnFields a, b;
    a.text = u"Alpha";
    a.width = 70;
    a.options = 0x7F; // the oldest option layout
    b.text = u"Beta";
    b.hint = u"Tip";
    b.width = 90;
    fields.columns = {a, b};
    fields.positions = {1, 0};
    fields.height = 19;
    fields.fontName = "Old Font";
    HeaderTestTree tree;
    MakeOtherHeader(tree);
    // 61 is neither the usual 50 nor a value in the stream, so finding it again later proves that
    // the load left the default width alone.
    tree.Header()->Columns().SetDefaultWidth(61);
    const Bytes bytes = Build(fields);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    tree.Header()->LoadFromStream(stream);
    // Ending exactly at the end shows that the reader took no field of a newer layout and skipped
    // none of the old one. This is why the test does not go through Load, which hides the stream.
    EXPECT_EQ(stream.Position(), stream.Size());
    const TVTHeader& header = *tree.Header();
    const TGridTreeColumns& columns = header.Columns();
    ASSERT_EQ(columns.Count(), 2);
    EXPECT_EQ(columns.Items(0).Text(), "Alpha");
    EXPECT_EQ(columns.Items(1).Hint(), "Tip");
    EXPECT_EQ(columns.Items(0).Width(), 70);
    // Place 0 shows column 1 and place 1 shows column 0, as stored.
    EXPECT_EQ(columns.PositionToIndex(), (std::vector<TColumnIndex>{1, 0}));
    // Bits 0-3 kept, bits 4-6 moved up by one.
    EXPECT_EQ(columns.Items(0).Options(), 0x0F | 0xE0);
    // Fields the older layout lacks keep their defaults or earlier values.
    EXPECT_EQ(columns.Items(0).Tag(), 0);
    EXPECT_EQ(columns.Items(1).Color(), clWindow);
    EXPECT_EQ(columns.DefaultWidth(), 61);
    EXPECT_EQ(header.Height(), 19);
    EXPECT_EQ(header.Font().Name(), "Old Font");
    // The old sort column was column 0 of the old layout and still exists.
    EXPECT_EQ(header.SortColumn(), 0);
    // The old layout has no main column, so the load has to leave one that exists among the new
    // columns.
    EXPECT_TRUE(columns.IsValidColumn(header.MainColumn()));
    EXPECT_EQ(CheckColumnInvariants(columns), "");
}

// The same integer means different things by version, so each case gives the stored bits and the
// bits expected after the load.
TEST(HeaderStream, ColumnOptionsByVersion)
{
    struct Case
    {
        // captionRead tells whether the stream carries a caption alignment, which is so for
        // version 6 only.
        int32_t version, stored, expected;
        bool captionRead;
    };
    // Versions 5 and 6 keep 0x48FF whole. Version 3 keeps the low 16 bits, 0x12345 giving 0x2345.
    // Version 2 keeps the low 8, 0x1FF giving 0xFF. Version 1 moves bits 4 to 6 up by one, 0x7F
    // giving 0x0F | 0xE0 = 0xEF. Version 0 has no high bits set here, so 0x0F stays.
    const Case cases[] = {
        {6, 0x48FF, 0x48FF, true}, {5, 0x48FF, 0x48FF, false}, {3, 0x12345, 0x2345, false},
        {2, 0x1FF, 0xFF, false},   {1, 0x7F, 0xEF, false},     {0, 0x0F, 0x0F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        HeaderFields fields;
        fields.version = c.version;
        ColumnFields column;
        column.text = u"A";
        column.options = c.stored;
        column.alignment = taCenter;
        if (c.captionRead)
            column.captionAlignment = taRightJustify;
        fields.columns = {column};
        fields.positions = {0};
        HeaderTestTree tree;
        ASSERT_TRUE(Load(*tree.Header(), Build(fields)));
        const TGridTreeColumn& loaded = tree.Header()->Columns().Items(0);
        EXPECT_EQ(loaded.Options(), c.expected);
        // A version 0 stream has no alignment field, so the value set above never reaches it.
        if (c.version > 0) {
            EXPECT_EQ(loaded.Alignment(), taCenter);
        }
        if (c.captionRead) {
            EXPECT_EQ(loaded.CaptionAlignment(), taRightJustify);
        }
    }
}

// A size held against the limits of the previous header, or against the defaults, would come out
// wrong. The stream must therefore bring its own limits into force before its sizes.
TEST(HeaderStream, LimitsAreAppliedBeforeWidthAndHeight)
{
    HeaderFields fields;
    ColumnFields narrow, wide;
    narrow.text = u"narrow";
    narrow.width = 5; // below the default minimum of 10
    narrow.minWidth = 3;
    wide.text = u"wide";
    wide.width = 300;
    wide.maxWidth = 400;
    fields.columns = {narrow, wide};
    fields.positions = {0, 1};
    fields.height = 30;
    fields.minHeight = 5;
    fields.maxHeight = 40;
    HeaderTestTree tree;
    AddColumns(tree, {{"old", 50}});
    tree.Header()->Columns().Items(0).SetMaxWidth(100);
    tree.Header()->SetMaxHeight(12); // the old limit would hold the height to 12
    ASSERT_TRUE(Load(*tree.Header(), Build(fields)));
    EXPECT_EQ(tree.Header()->Columns().Items(0).Width(), 5);
    EXPECT_EQ(tree.Header()->Columns().Items(1).Width(), 300);
    EXPECT_EQ(tree.Header()->Height(), 30);
    // A second load into the same header: 8 lies above the stored minimum of 5 but below the usual
    // minimum of 10, so it survives only if the stored minimum is the one applied.
    fields.height = 8;
    ASSERT_TRUE(Load(*tree.Header(), Build(fields)));
    EXPECT_EQ(tree.Header()->Height(), 8);
}

// A value out of range in a well-formed stream is no reason to refuse it. The load must succeed
// and bring the value to one that is allowed, in contrast to the broken counts, lengths and
// positions of CorruptStreamsKeepTheLayout.
TEST(HeaderStream, EnumerationsAndRangesAreClamped)
{
    struct Case
    {
        const char* name;
        // Spoils one field of the three-column layout; read then fetches the setting that field
        // ends up in.
        std::function<void(HeaderFields&)> change;
        std::function<int(const TVTHeader&)> read;
        int expected;
    };
    // The return type is spelled out because a plain auto would drop the reference and try to
    // return a copy of the column.
    auto column = [](const TVTHeader& h, int i) -> const TGridTreeColumn& { return h.Columns().Items(i); };
    // The bound may come from the stream itself: a width of INT_MAX ends at 500, the maximum
    // stored for that column, and a minimum height of 50 ends at the maximum height of 40. Too
    // large a column index becomes the last column, 2. A negative one becomes 0 for the main
    // column but NoColumn for the sort column. A negative margin becomes 4 and not 0.
    const Case cases[] = {
        {"column style", [](HeaderFields& s) { s.columns[0].style = 0x7F; },
         [&](const TVTHeader& h) { return int(column(h, 0).Style()); }, vsOwnerDraw},
        {"column layout", [](HeaderFields& s) { s.columns[1].layout = 200; },
         [&](const TVTHeader& h) { return int(column(h, 1).Layout()); }, blGlyphBottom},
        {"bidi mode",
         [](HeaderFields& s) {
             s.columns[0].bidi = 9;
             s.columns[0].options &= ~coParentBidiMode;
         },
         [&](const TVTHeader& h) { return int(column(h, 0).BiDiMode()); }, bdRightToLeftReadingOnly},
        {"alignment", [](HeaderFields& s) { s.columns[1].alignment = 5; },
         [&](const TVTHeader& h) { return int(column(h, 1).Alignment()); }, taCenter},
        {"caption alignment", [](HeaderFields& s) { s.columns[2].captionAlignment = 77; },
         [&](const TVTHeader& h) { return int(column(h, 2).CaptionAlignment()); }, taCenter},
        {"negative minimum width", [](HeaderFields& s) { s.columns[0].minWidth = -7; },
         [&](const TVTHeader& h) { return column(h, 0).MinWidth(); }, 0},
        {"huge maximum width", [](HeaderFields& s) { s.columns[0].maxWidth = 99999; },
         [&](const TVTHeader& h) { return column(h, 0).MaxWidth(); }, 10000},
        {"huge width", [](HeaderFields& s) { s.columns[1].width = INT_MAX; },
         [&](const TVTHeader& h) { return column(h, 1).Width(); }, 500},
        {"negative margin", [](HeaderFields& s) { s.columns[0].margin = -100; },
         [&](const TVTHeader& h) { return column(h, 0).Margin(); }, 4},
        {"header style", [](HeaderFields& s) { s.style = 0x1FF; }, [](const TVTHeader& h) { return int(h.Style()); },
         hsXPStyle},
        {"sort direction", [](HeaderFields& s) { s.direction = 5; },
         [](const TVTHeader& h) { return int(h.SortDirection()); }, sdDescending},
        {"percent", [](HeaderFields& s) { s.percents[3] = 250; },
         [](const TVTHeader& h) { return h.FixedAreaConstraints().MinWidthPercent(); }, 100},
        {"font pitch", [](HeaderFields& s) { s.pitch = 9; }, [](const TVTHeader& h) { return int(h.FontPitch()); },
         fpFixed},
        {"font style", [](HeaderFields& s) { s.fontStyle = 0xFF; },
         [](const TVTHeader& h) { return int(h.Font().Style()); }, fsBold | fsItalic | fsUnderline | fsStrikeOut},
        {"main column", [](HeaderFields& s) { s.main = 99; }, [](const TVTHeader& h) { return h.MainColumn(); }, 2},
        {"negative main column", [](HeaderFields& s) { s.main = -5; },
         [](const TVTHeader& h) { return h.MainColumn(); }, 0},
        {"sort column", [](HeaderFields& s) { s.sort = 99; }, [](const TVTHeader& h) { return h.SortColumn(); }, 2},
        {"negative sort column", [](HeaderFields& s) { s.sort = -9; },
         [](const TVTHeader& h) { return h.SortColumn(); }, NoColumn},
        {"height above the maximum", [](HeaderFields& s) { s.height = 99999; },
         [](const TVTHeader& h) { return h.Height(); }, 40},
        {"minimum height above the maximum", [](HeaderFields& s) { s.minHeight = 50; },
         [](const TVTHeader& h) { return h.MinHeight(); }, 40},
        {"negative default width", [](HeaderFields& s) { s.defaultWidth = -5; },
         [](const TVTHeader& h) { return h.Columns().DefaultWidth(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New fields and a new tree for each case, so no clamped value carries over into the next.
        HeaderFields fields = ThreeColumnFields();
        c.change(fields);
        HeaderTestTree tree;
        ASSERT_TRUE(Load(*tree.Header(), Build(fields)));
        EXPECT_EQ(c.read(*tree.Header()), c.expected);
        EXPECT_EQ(CheckColumnInvariants(tree.Header()->Columns()), "");
    }
}

// Damage to the structure itself must be refused as a whole: the load throws, and the header looks
// as it did before, including the fields that come ahead of the damage.
TEST(HeaderStream, CorruptStreamsKeepTheLayout)
{
    struct Case
    {
        const char* name;
        std::function<void(HeaderFields&)> change;
    };
    // The counts and lengths lie while the data behind them stays intact. Positions must be a
    // permutation of 0 to 2: {0, 0, 1} names column 0 twice and leaves out column 2. The last two
    // cases cut the stream at a field's edge and inside a field.
    const Case cases[] = {
        {"negative column count", [](HeaderFields& s) { s.count = -5; }},
        {"column count beyond the bytes", [](HeaderFields& s) { s.count = 100000; }},
        {"column count above the limit", [](HeaderFields& s) { s.count = TGridTreeColumns::MaxStreamColumns + 1; }},
        {"negative text length", [](HeaderFields& s) { s.columns[0].textCount = -3; }},
        {"text length beyond the bytes", [](HeaderFields& s) { s.columns[1].textCount = INT_MAX; }},
        {"hint length beyond the bytes", [](HeaderFields& s) { s.columns[2].hintCount = 1000; }},
        {"position twice",
         [](HeaderFields& s) {
             s.positions = {0, 0, 1};
         }},
        {"position out of range",
         [](HeaderFields& s) {
             s.positions = {0, 1, 3};
         }},
        {"negative position",
         [](HeaderFields& s) {
             s.positions = {0, -1, 1};
         }},
        {"font name length beyond the bytes", [](HeaderFields& s) { s.fontNameLength = 1000000; }},
        {"negative font name length", [](HeaderFields& s) { s.fontNameLength = -1; }},
        {"last field missing", [](HeaderFields& s) { s.cutAtEnd = 4; }},
        {"last byte missing", [](HeaderFields& s) { s.cutAtEnd = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderFields fields = ThreeColumnFields();
        c.change(fields);
        HeaderTestTree tree;
        MakeOtherHeader(tree);
        const std::string before = DumpHeader(*tree.Header());
        EXPECT_FALSE(Load(*tree.Header(), Build(fields)));
        EXPECT_EQ(DumpHeader(*tree.Header()), before);
        // The loading state has to be left on the failing path too, not only after a complete
        // load.
        EXPECT_FALSE(tree.Header()->InState(hsLoading));
    }
}

TEST(HeaderStream, EveryTruncationFailsAndKeepsTheLayout)
{
    // No shorter piece of this stream is a valid stream, since its last field is required. The
    // loop stops one short of the full length, which would be accepted.
    const Bytes full = Build(ThreeColumnFields());
    HeaderTestTree tree;
    MakeOtherHeader(tree);
    const std::string before = DumpHeader(*tree.Header());
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        // One tree serves for all lengths, so each step builds on the previous failure having
        // changed nothing. ASSERT ends the test at the first length where that does not hold.
        ASSERT_FALSE(Load(*tree.Header(), Bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(length))));
        ASSERT_EQ(DumpHeader(*tree.Header()), before);
        ASSERT_FALSE(tree.Header()->InState(hsLoading));
    }
}

TEST(HeaderStream, RandomlyCorruptedStreamsNeverCrashAndFailCleanly)
{
    const Bytes valid = Build(ThreeColumnFields());
    HeaderTestTree tree;
    tree.resize(400, 200);
    MakeOtherHeader(tree);
    // Loaded again after each accepted stream, so that the next seed starts from the same layout.
    const Bytes baseline = Save(*tree.Header());
    const std::string before = DumpHeader(*tree.Header());
    // Values at the edges of what the fields allow, such as 10000 and 10001 around the largest
    // column width, and the ends of the integer range.
    const int32_t interesting[] = {0, 1, -1, 2, 3, 6, 255, 0x7FFF, 0x10000, INT_MAX, INT_MIN, 10000, 10001};
    int rejected = 0, accepted = 0;
    for (uint32_t seed = 1; seed <= 4000; ++seed) {
        // Seeding anew for each round makes its edits independent of the rounds before, so a
        // failing seed can be run by itself.
        std::mt19937 random(seed);
        Bytes bytes = valid;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            // Any byte may be hit, not only the start of a field, so an overwrite can straddle two
            // integers.
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: // a byte flipped
                bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1: { // an integer overwritten with a boundary value
                const auto value = static_cast<uint32_t>(interesting[random() % std::size(interesting)]);
                // Low byte first like the stream, and cut short at the end of the data: three
                // bytes before the end, only three are written.
                for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
                    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
                break;
            }
            case 2: // bytes removed
                // Takes out 1 to 8 bytes, fewer near the end. With 100 bytes, at = 97 and a draw
                // of 5, the end would be 103 and is held to 100, so three bytes go. What follows
                // moves forward and is read as other fields.
                bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(at),
                            bytes.begin() + static_cast<ptrdiff_t>(std::min(bytes.size(), at + 1 + random() % 8)));
                break;
            default: // bytes inserted
                // Puts in 1 to 8 copies of one byte, which pushes the later fields back.
                bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), 1 + random() % 8,
                             static_cast<uint8_t>(random()));
                break;
            }
        }
        SCOPED_TRACE(seed);
        // A refused stream has left the header untouched, so the round ends here without loading
        // the baseline.
        if (!Load(*tree.Header(), bytes)) {
            ++rejected;
            ASSERT_EQ(DumpHeader(*tree.Header()), before);
            ASSERT_FALSE(tree.Header()->InState(hsLoading));
            continue;
        }
        ++accepted;
        const TVTHeader& header = *tree.Header();
        ASSERT_EQ(CheckColumnInvariants(header.Columns()), "");
        const int count = header.Columns().Count();
        // Without columns there is no main column; with columns it must be one of them.
        ASSERT_TRUE(count == 0 ? header.MainColumn() == NoColumn : header.Columns().IsValidColumn(header.MainColumn()));
        // With three columns the sort column is NoColumn or 0 to 2. With none, the upper bound
        // stays at 1, so 0 is let through beside NoColumn.
        ASSERT_TRUE(header.SortColumn() >= NoColumn && header.SortColumn() < std::max(count, 1));
        // What was accepted saves and loads again to the same layout.
        const std::string loaded = DumpHeader(header);
        // Save has copied the bytes before Load starts to change the same header.
        ASSERT_TRUE(Load(*tree.Header(), Save(header)));
        ASSERT_EQ(DumpHeader(*tree.Header()), loaded);
        ASSERT_TRUE(Load(*tree.Header(), baseline));
        // Also shows that loading the baseline removes whatever the accepted stream brought in.
        ASSERT_EQ(DumpHeader(*tree.Header()), before);
    }
    // Both outcomes must have been exercised for the test to mean anything.
    EXPECT_GT(rejected, 1000);
    EXPECT_GT(accepted, 100);
}

// Ties the seed files to the builders above: a change of the layout here makes the comparison fail
// until the files are written again.
TEST(HeaderStream, SeedCorpusOfTheFuzzTargetIsValid)
{
    // ORV_WRITE_HEADER_CORPUS=1 writes the seed files from the layouts here.
    const struct
    {
        const char* file;
        Bytes bytes;
    } seeds[] = {
        {"empty.bin", Build(HeaderFields())},
        {"three_columns.bin", Build(ThreeColumnFields())},
        {"older_without_marker.bin",
         [] {
             HeaderFields fields = ThreeColumnFields();
             fields.marker = false;
             return Build(fields);
         }()},
        {"version_2.bin",
         [] {
             HeaderFields fields = ThreeColumnFields();
             // Version 2 leaves out the caption alignment, the default width and the height limits
             // and percents, although the fields hold values for them.
             fields.version = 2;
             return Build(fields);
         }()},
    };
    const QDir dir(CorpusDir());
    // The files are written first and then go through the same checks as in a normal run.
    if (qEnvironmentVariableIsSet("ORV_WRITE_HEADER_CORPUS")) {
        QDir().mkpath(dir.path());
        for (const auto& seed : seeds) {
            // Closed at the end of each turn, which flushes the data before the loop below opens
            // the file for reading.
            QFile file(dir.filePath(seed.file));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<qint64>(seed.bytes.size()));
        }
    }
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.file);
        QFile file(dir.filePath(seed.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // Compared as text so that a difference shows the rows concerned.
        EXPECT_EQ(Hex(Bytes(data.begin(), data.end())), Hex(seed.bytes));
        HeaderTestTree tree;
        // Equal bytes alone do not show that the reader takes them, so each file is loaded into a
        // new tree as well.
        EXPECT_TRUE(Load(*tree.Header(), Bytes(data.begin(), data.end())));
    }
}
