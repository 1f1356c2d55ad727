/*
 * Exercises TStringList through GoogleTest: comma, delimited and line text, name=value access,
 * sorting, errors, editing, change events and object ownership. Many tests walk a table of cases,
 * build a list with ListOf or the setters, act on it, and compare the results as strings made by
 * Show, so that a mismatch prints readable escapes. Test data in UTF-16 literals reaches Qt
 * through Q and Qs. ErrorOf turns a raised EStringListError into its message, so errors are
 * compared like any other value. The round-trip test draws its lists from RandomLists with a fixed
 * seed, so a failing list number can be produced again.
 */
#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace std::string_view_literals;

namespace {

// The length is passed explicitly, so a NUL inside the view becomes a character of the QString
// instead of ending it. The cases written with the sv suffix depend on this.
QString Q(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

QStringList Qs(const std::vector<std::u16string_view>& items)
{
    QStringList result;
    for (const auto s : items)
        result.append(Q(s));
    return result;
}

// A readable, one-to-one rendering of a list for failure messages: control,
// non-ASCII, backslash and quote characters are escaped.
std::string Show(const QStringList& items)
{
    // Quotes inside an item are escaped, so a bare quote, comma, blank, quote can only be a
    // separator: the items a and b give ["a", "b"], while the single item a, b gives ["a, b"]. The
    // empty list gives [] and a list of one empty item [""].
    std::string out = "[";
    for (qsizetype i = 0; i < items.size(); ++i) {
        out += i > 0 ? ", \"" : "\"";
        for (const QChar c : items[i]) {
            const char16_t u = c.unicode();
            if (u == u'\\' || u == u'"') {
                out += '\\';
                out += static_cast<char>(u);
            } else if (u >= 0x20 && u < 0x7F) {
                out += static_cast<char>(u);
            } else {
                // A UTF-16 unit needs at most four hex digits, so the text is six characters plus
                // the closing NUL and fits in eight bytes.
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(u));
                out += buffer;
            }
        }
        out += '"';
    }
    return out + "]";
}

// Wraps the text in a one-item list, so the result has brackets too; both sides of a comparison
// must go through Show.
std::string Show(const QString& text)
{
    return Show(QStringList{text});
}

std::string Show(const TStringList& list)
{
    return Show(list.ToStringList());
}

// The items are added while the list still has its default settings, so they keep the given order.
// Tests that need a sorted list call SetSorted afterwards and let that call do the sorting.
TStringList ListOf(const QStringList& items)
{
    TStringList list;
    list.AddStrings(items);
    return list;
}

// Runs `action` and returns the message of the EStringListError it raises, or
// "(nothing raised)".
template <typename F> QString ErrorOf(F&& action)
{
    try {
        action();
    } catch (const EStringListError& e) {
        // Only EStringListError is caught. Another exception type leaves the test body, and
        // GoogleTest reports it as a failure.
        return e.Message();
    }
    // This text differs from each message the tests expect, so an action that raises nothing makes
    // the comparison fail.
    return QStringLiteral("(nothing raised)");
}

} // namespace

// ---------------------------------------------------------------------------
// Comma text

struct CommaWriteCase
{
    const char* name;
    // The views do not own their characters. The tables fill them from string literals, which live
    // as long as the program; a view of a temporary string would dangle.
    std::vector<std::u16string_view> items;
    std::u16string_view text;
};

TEST(StringListCommaText, WritesItemsByTheQuotingRules)
{
    // An item is quoted when it holds the delimiter, the quote character, a blank or a control
    // character from 1 to 31, and a quote inside it is doubled. A lone quote therefore becomes
    // four: two for the doubled character and two around it. An empty item is quoted only when it
    // is the whole list.
    const CommaWriteCase cases[] = {
        {"empty list", {}, u""},
        {"single empty item", {u""}, u"\"\""},
        {"two empty items", {u"", u""}, u","},
        {"empty item between", {u"a", u"", u"b"}, u"a,,b"},
        {"trailing empty item", {u"a", u""}, u"a,"},
        {"leading empty item", {u"", u"a"}, u",a"},
        {"plain items", {u"a", u"bc", u"d.e"}, u"a,bc,d.e"},
        {"comma", {u"a,b"}, u"\"a,b\""},
        {"quote inside", {u"a\"b"}, u"\"a\"\"b\""},
        {"lone quote", {u"\""}, u"\"\"\"\""},
        {"leading blank", {u" a", u"b"}, u"\" a\",b"},
        {"trailing blank", {u"a "}, u"\"a \""},
        {"CR", {u"a\rb"}, u"\"a\rb\""},
        {"LF", {u"a\nb"}, u"\"a\nb\""},
        {"tab", {u"a\tb"}, u"\"a\tb\""},
        {"control character 1", {u"a\u0001b"}, u"\"a\u0001b\""},
        {"control character 31", {u"\u001f"}, u"\"\u001f\""},
        {"DEL and no-break space stay bare", {u"a\u007fb", u"c\u00a0d"}, u"a\u007fb,c\u00a0d"},
        {"other delimiters stay bare", {u"a;b", u"'x'"}, u"a;b,'x'"},
        {"non-ASCII items", {u"Grüße", u"日本語", u"😀"}, u"Grüße,日本語,😀"},
        {"non-ASCII item with blank", {u"ä ö"}, u"\"ä ö\""},
        {"quoted item then empty item", {u"a b", u""}, u"\"a b\","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Show(ListOf(Qs(c.items)).CommaText()), Show(Q(c.text)));
    }
}

// Shared by the comma text and line text tests: `text` is loaded into a list that must then hold
// exactly `items`.
struct TextReadCase
{
    const char* name;
    std::u16string_view text;
    std::vector<std::u16string_view> items;
};

TEST(StringListCommaText, ReadsItemsByTheParsingRules)
{
    // A run of blanks separates items, and a comma with blanks around it counts as one separator.
    // In "a,  ,b" the blanks after the first comma are skipped and the next comma follows at once,
    // which gives an empty item. A final comma adds an empty item only as the very last character:
    // "a," gives two items, but "a, " gives one.
    const TextReadCase cases[] = {
        {"empty text", u"", {}},
        {"blanks only", u"  \t\r\n ", {}},
        {"two quotes", u"\"\"", {u""}},
        {"single comma", u",", {u"", u""}},
        {"two commas", u",,", {u"", u"", u""}},
        {"blank then comma", u" ,", {u"", u""}},
        {"trailing comma", u"a,", {u"a", u""}},
        {"comma and blank at the end", u"a, ", {u"a"}},
        {"blank and comma at the end", u"a ,", {u"a", u""}},
        {"empty item between blanks", u"a,  ,b", {u"a", u"", u"b"}},
        {"quoted item and trailing comma", u"a,\"b c\",", {u"a", u"b c", u""}},
        {"blank separates", u"a b", {u"a", u"b"}},
        {"several blanks", u"a   \t b", {u"a", u"b"}},
        {"blanks around comma", u"a , b", {u"a", u"b"}},
        {"leading and trailing blanks", u"  a  ", {u"a"}},
        {"quoted item followed by text", u"\"ab\"cd", {u"ab", u"cd"}},
        {"two quoted items", u"\"a\" \"b\"", {u"a", u"b"}},
        {"doubled quote", u"\"a\"\"b\"", {u"a\"b"}},
        {"only a doubled quote", u"\"\"\"\"", {u"\""}},
        {"quoted comma and blank", u"\"x, y\",z", {u"x, y", u"z"}},
        {"quoted line break", u"\"a\r\nb\"", {u"a\r\nb"}},
        {"unterminated quote", u"\"ab,c", {u"ab,c"}},
        {"unterminated after doubled quote", u"\"a\"\"", {u"a\""}},
        {"quote inside an unquoted item", u"a\"b", {u"a\"b"}},
        {"line breaks separate", u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
        {"control character separates", u"a\u0001b", {u"a", u"b"}},
        {"NUL ends the text", u"a\0b,c"sv, {u"a"}},
        {"NUL ends a quoted item", u"\"a\0b\",c"sv, {u"a"}},
        {"comma before NUL is the last character", u"a,\0b"sv, {u"a", u""}},
        {"non-ASCII items", u"Grüße,日本語 😀", {u"Grüße", u"日本語", u"😀"}},
        {"no-break space does not separate", u"a\u00a0b", {u"a\u00a0b"}},
        {"semicolon does not separate", u"a;b", {u"a;b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        // Loading text must replace the old contents; if it appended, this item would show up in
        // the comparison.
        list.Add(QStringLiteral("left over"));
        list.SetCommaText(Q(c.text));
        EXPECT_EQ(Show(list), Show(Qs(c.items)));
    }
}

TEST(StringListCommaText, IgnoresDelimiterAndQuoteSettings)
{
    TStringList list;
    list.SetDelimiter(QLatin1Char(';'));
    list.SetQuoteChar(QLatin1Char('\''));
    // Under the comma text rules the apostrophe and the semicolon are plain characters, so the
    // first item keeps its apostrophes.
    list.SetCommaText(QStringLiteral("'a;b',\"c d\""));
    EXPECT_EQ(Show(list), Show(QStringList{"'a;b'", "c d"}));
    EXPECT_EQ(list.CommaText(), QStringLiteral("'a;b',\"c d\""));
    // Here the settings do apply. The first item contains two apostrophes and a semicolon: each
    // apostrophe is doubled and another pair encloses the item, which makes three at either end.
    // The second item is quoted for its blank.
    EXPECT_EQ(list.DelimitedText(), QStringLiteral("'''a;b''';'c d'"));
}

// Generates lists of 0 to 6 items from characters that matter to the rules
// (blanks, both quote characters, both delimiters, control characters 1..31)
// and non-ASCII ones (a surrogate pair too), never NUL: a NUL ends the text.
class RandomLists
{
public:
    explicit RandomLists(unsigned seed) : FRandom(seed) {}

    QStringList Next()
    {
        QStringList items;
        const int count = Pick(7);
        // Item picks zero length one time in five, so six empty items in a row would come about
        // once in 15,625 tries. Making one list in eight all empty tests the bare-delimiter form
        // regularly.
        const bool allEmpty = Pick(8) == 0;
        for (int i = 0; i < count; ++i)
            items.append(allEmpty ? QString() : Item());
        return items;
    }

private:
    // Gives 0 to n - 1. Both bounds of the distribution are inclusive, and n must be at least 1,
    // since a range from 0 to -1 is not allowed.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }

    QString Item()
    {
        // The doubled quote and CRLF are pieces of their own, so these pairs turn up more often
        // than two separate draws would produce them.
        static const std::u16string_view pieces[] = {
            u"a", u"Z", u"0",      u" ",  u" ",  u"\"",     u"\"\"",   u"'",      u",",
            u";", u"=", u"\t",     u"\r", u"\n", u"\r\n",   u"\u0001", u"\u001f", u"\u007f",
            u"ä", u"ß", u"\u00a0", u"日", u"😀",  u"\uFEFF", u"x y",
        };
        QString s;
        // Counts pieces, not characters: one item in five has none, the others have 1 to 8.
        const int length = Pick(5) == 0 ? 0 : 1 + Pick(8);
        for (int i = 0; i < length; ++i)
            s += Q(pieces[Pick(static_cast<int>(std::size(pieces)))]);
        return s;
    }

    // Each draw advances this state, so adding, removing or reordering a Pick call changes all the
    // lists that follow for the same seed.
    std::mt19937 FRandom;
};

struct DelimiterSetting
{
    const char* name;
    char16_t delimiter;
    char16_t quote;
    // When true, blanks and control characters neither separate items on reading nor cause quoting
    // on writing; the delimiter and the quote character still do their work.
    bool strict;
};

// Every list without NUL round-trips: items needing it are quoted, one empty
// item is written as two quotes (so it differs from the empty list), and
// several empty items are written as bare delimiters, which read back as
// empty items because a delimiter at the very end adds a final empty item.
TEST(StringListCommaText, RandomListsRoundTrip)
{
    const DelimiterSetting settings[] = {
        {"comma text", u',', u'"', false},
        {"semicolon and apostrophe", u';', u'\'', false},
        {"strict comma text", u',', u'"', true},
        {"strict semicolon and apostrophe", u';', u'\'', true},
    };
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.name);
        // Created anew for each setting with the same seed, so the four settings are tested with
        // the same 1000 lists.
        RandomLists generator(20240611);
        for (int n = 0; n < 1000; ++n) {
            const QStringList items = generator.Next();
            TStringList list = ListOf(items);
            list.SetDelimiter(QChar(setting.delimiter));
            list.SetQuoteChar(QChar(setting.quote));
            list.SetStrictDelimiter(setting.strict);
            const QString text = list.DelimitedText();
            // The text does not record how it was written, so the reading list must get the same
            // three settings as the writing one before it receives the text.
            TStringList back;
            back.SetDelimiter(QChar(setting.delimiter));
            back.SetQuoteChar(QChar(setting.quote));
            back.SetStrictDelimiter(setting.strict);
            back.SetDelimitedText(text);
            // ASSERT leaves the test at the first mismatch, which keeps one broken rule from
            // printing up to 1000 failures. The remaining settings are then not run either.
            ASSERT_EQ(Show(back), Show(items)) << "list " << n << ", text " << Show(text);
        }
    }
}

// ---------------------------------------------------------------------------
// Delimited text with other settings

struct DelimitedCase
{
    const char* name;
    std::vector<std::u16string_view> items;
    std::u16string_view text;
    bool writes; // the items are written as exactly `text`
};

void CheckDelimitedCases(const DelimiterSetting& setting, const std::vector<DelimitedCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        list.SetDelimiter(QChar(setting.delimiter));
        list.SetQuoteChar(QChar(setting.quote));
        list.SetStrictDelimiter(setting.strict);
        list.SetDelimitedText(Q(c.text));
        EXPECT_EQ(Show(list), Show(Qs(c.items)));
        // Several texts can read as the same items, but only one is the written form. With
        // semicolon and apostrophe, 'x'y;z reads as x, y and z, which would be written x;y;z, so
        // that case is checked for reading only.
        if (c.writes) {
            // The list is reused for writing, so this check relies on Clear leaving the delimiter,
            // quote character and strict setting as they are.
            list.Clear();
            list.AddStrings(Qs(c.items));
            EXPECT_EQ(Show(list.DelimitedText()), Show(Q(c.text)));
        }
    }
}

TEST(StringListDelimitedText, OtherDelimiterAndQuoteChar)
{
    // The roles move with the settings: a comma or a double quote is now plain, so x,y and q"q
    // stay bare, while it's needs quoting and becomes 'it''s'. In "a , b" the blanks still
    // separate, which leaves the comma as an item of its own.
    CheckDelimitedCases(
        {"semicolon and apostrophe", u';', u'\'', false},
        {
            {"quoting", {u"a;b", u"it's", u"c d", u"x,y", u"q\"q"}, u"'a;b';'it''s';'c d';x,y;q\"q", true},
            {"single empty item", {u""}, u"''", true},
            {"two empty items", {u"", u""}, u";", true},
            {"comma is an item", {u"a", u",", u"b"}, u"a , b", false},
            {"quoted item followed by text", {u"x", u"y", u"z"}, u"'x'y;z", false},
            {"double quote is plain", {u"\"a", u"b\""}, u"\"a;b\"", true},
        });
}

TEST(StringListDelimitedText, StrictDelimiterKeepsBlanks)
{
    // Blanks are content here. The text "a, " gives a second item of one blank, where the
    // non-strict rules give none. After the closing quote in "x,y" ,z the text up to the next
    // delimiter forms its own item, a single blank, so three items result.
    CheckDelimitedCases({"strict comma text", u',', u'"', true},
                        {
                            {"blanks and control characters stay bare",
                             {u"a b", u" c ", u"", u"h\ti", u"j\r\nk"},
                             u"a b, c ,,h\ti,j\r\nk",
                             true},
                            {"delimiter and quote are quoted", {u"d,e", u"f\"g"}, u"\"d,e\",\"f\"\"g\"", true},
                            {"single empty item", {u""}, u"\"\"", true},
                            {"leading blank kept", {u" a"}, u" a", true},
                            {"blank at the end is an item", {u"a", u" "}, u"a, ", true},
                            {"trailing comma", {u"a", u""}, u"a,", true},
                            {"text after a closing quote is an item", {u"x,y", u" ", u"z"}, u"\"x,y\" ,z", false},
                        });
}

// ---------------------------------------------------------------------------
// Line text

TEST(StringListText, ReadsLinesEndedByCrLfLfOrCr)
{
    // A break ends a line rather than separating two, so a final break adds no empty item:
    // "a\r\nb\r\n" is two items and "\r\n" is one empty item. Only CR directly followed by LF
    // counts as one break; in "a\n\rb" the LF and the CR each end a line, which leaves an empty
    // item between a and b.
    const TextReadCase cases[] = {
        {"empty text", u"", {}},
        {"CRLF", u"a\r\nb\r\n", {u"a", u"b"}},
        {"LF", u"a\nb", {u"a", u"b"}},
        {"lone CR", u"a\rb\r", {u"a", u"b"}},
        {"empty last line", u"a\r\n\r\n", {u"a", u""}},
        {"only a break", u"\r\n", {u""}},
        {"LF then CR are two breaks", u"a\n\rb", {u"a", u"", u"b"}},
        {"blanks are kept", u" a \t\r\n", {u" a \t"}},
        {"NUL ends the text", u"a\0b\nc"sv, {u"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        list.Add(QStringLiteral("left over"));
        list.SetText(Q(c.text));
        EXPECT_EQ(Show(list), Show(Qs(c.items)));
    }
}

TEST(StringListText, WritesCrLfAfterEachItem)
{
    // The empty list writes nothing and a single empty item writes one break, so the two stay
    // distinct and read back as they were.
    EXPECT_EQ(ListOf({}).Text(), QString());
    EXPECT_EQ(ListOf({""}).Text(), QStringLiteral("\r\n"));
    EXPECT_EQ(ListOf({"a", "", "b c"}).Text(), QStringLiteral("a\r\n\r\nb c\r\n"));
}

// ---------------------------------------------------------------------------
// Names and values

TEST(StringListValues, NamesValuesAndValueFromIndex)
{
    // An item is split at its first separator, so B=2=3 has the value 2=3. An item without a
    // separator has neither name nor value: "plain" gives two empty strings.
    TStringList list = ListOf({"a=1", "B=2=3", "plain", "=empty name", "c="});
    const struct
    {
        int index;
        const char* name;
        const char* value;
    } items[] = {{0, "a", "1"}, {1, "B", "2=3"}, {2, "", ""}, {3, "", "empty name"}, {4, "c", ""}};
    for (const auto& item : items) {
        SCOPED_TRACE(item.index);
        EXPECT_EQ(list.Names(item.index), QString::fromUtf8(item.name));
        EXPECT_EQ(list.ValueFromIndex(item.index), QString::fromUtf8(item.value));
    }
    EXPECT_EQ(list.Values("b"), QStringLiteral("2=3"));
    // Names(2) is empty as well, but "plain" has no separator and is passed over, so the lookup of
    // the empty name reaches index 3.
    EXPECT_EQ(list.Values(""), QStringLiteral("empty name"));
    EXPECT_EQ(list.Values("plain"), QString());
    EXPECT_EQ(list.IndexOfName("C"), 4);
    EXPECT_EQ(list.IndexOfName("plain"), -1);

    // Case sensitivity also governs the lookup of names. The list is unsorted, so the items keep
    // their places and B stays at index 1.
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.Values("b"), QString());
    EXPECT_EQ(list.IndexOfName("B"), 1);

    // The new separator applies to items already in the list: a=1 holds no colon, so its name
    // becomes empty. In k:v=w the equals sign is now part of the value.
    list.SetNameValueSeparator(QLatin1Char(':'));
    list.Add(QStringLiteral("k:v=w"));
    EXPECT_EQ(list.Values("k"), QStringLiteral("v=w"));
    EXPECT_EQ(list.Names(0), QString());
}

TEST(StringListValues, SetValuesReplacesAddsAndDeletes)
{
    TStringList list = ListOf({"a=1", "B=2", "c=3"});
    // The name is found without regard to case and the item is rewritten with the spelling of the
    // call, so B=2 becomes b=9. An unknown name adds an item, and an empty value deletes the item
    // or, for an unknown name, does nothing.
    list.SetValues("b", "9");
    list.SetValues("d", "4");
    list.SetValues("a", "");
    list.SetValues("missing", "");
    EXPECT_EQ(Show(list), Show(QStringList{"b=9", "c=3", "d=4"}));

    TStringList sorted = ListOf({"m=1", "x=2"});
    sorted.SetSorted(true);
    // SetStrings is refused on a sorted list, yet SetValues must work there and keep the order:
    // a=5 goes to the front, and M=7 takes the place of m=1.
    sorted.SetValues("x", "0");
    sorted.SetValues("a", "5");
    sorted.SetValues("M", "7");
    EXPECT_EQ(Show(sorted), Show(QStringList{"a=5", "M=7", "x=0"}));
}

// ---------------------------------------------------------------------------
// Sorting and searching

TEST(StringListSorted, AddHonoursEachDuplicatesMode)
{
    // Case is ignored, so B equals the b at index 1 of a, b, c. dupIgnore returns the index of the
    // existing item, dupAccept inserts the new one in front of its equal, and dupError raises and
    // must leave the list unchanged.
    const struct
    {
        const char* name;
        TDuplicates mode;
        QStringList items;
        int indexOfDuplicate; // what Add("B") returns; -1: it raises
    } cases[] = {
        {"dupIgnore", TDuplicates::dupIgnore, {"a", "b", "c"}, 1},
        {"dupAccept", TDuplicates::dupAccept, {"a", "B", "b", "c"}, 1},
        {"dupError", TDuplicates::dupError, {"a", "b", "c"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(c.mode);
        list.Add("c");
        list.Add("a");
        list.Add("b");
        if (c.indexOfDuplicate < 0)
            EXPECT_EQ(ErrorOf([&] { list.Add("B"); }), QStringLiteral("String list does not allow duplicates"));
        else
            EXPECT_EQ(list.Add("B"), c.indexOfDuplicate);
        EXPECT_EQ(Show(list), Show(c.items));
    }
}

TEST(StringListSorted, DuplicatesModeDoesNotApplyToUnsortedList)
{
    TStringList list;
    list.SetDuplicates(TDuplicates::dupError);
    list.Add("a");
    // The return value is the index of the appended item, although A equals the a already there
    // when case is ignored.
    EXPECT_EQ(list.Add("A"), 1);
    EXPECT_EQ(list.Count(), 2);
}

TEST(StringListSorted, FindGivesFirstMatchOrInsertPosition)
{
    TStringList list = ListOf({"b", "d", "d", "D", "f"});
    list.SetDuplicates(TDuplicates::dupAccept);
    list.SetSorted(true);
    // Sorted, the list is b, d, d, D, f. D matches indices 1 to 3 and the first is reported. For a
    // string not found, the index is where it would be inserted: e belongs at 4, before f, and g
    // at 5, which equals Count.
    const struct
    {
        const char* s;
        bool found;
        int index;
    } cases[] = {{"a", false, 0}, {"b", true, 0}, {"c", false, 1}, {"D", true, 1},
                 {"e", false, 4}, {"F", true, 4}, {"g", false, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        // Starts at a value that no case expects, so a Find that leaves the index untouched is
        // noticed.
        int index = -1;
        EXPECT_EQ(list.Find(c.s, index), c.found);
        EXPECT_EQ(index, c.index);
    }
    int index = -1;
    EXPECT_FALSE(TStringList().Find("x", index));
    EXPECT_EQ(index, 0);
}

TEST(StringListSorted, IndexOfIgnoresCaseUnlessCaseSensitive)
{
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "unsorted");
        TStringList list = ListOf({"x", "abc", "y"});
        list.SetSorted(sorted);
        const int abc = list.IndexOf("abc");
        ASSERT_GE(abc, 0);
        EXPECT_EQ(list.IndexOf("ABC"), abc);
        EXPECT_EQ(list.IndexOf("ab"), -1);
        list.SetCaseSensitive(true);
        EXPECT_EQ(list.IndexOf("ABC"), -1);
        // Sorting gives abc, x, y; without it abc stays between x and y.
        EXPECT_EQ(list.IndexOf("abc"), list.Sorted() ? 0 : 1);
    }
}

TEST(StringListSorted, AddOrderMatchesSortOrder)
{
    // The orders show comparison by character code, not by locale: ä (U+00E4) comes last in both.
    // With case ignored, _under comes first because the underscore (0x5F) lies below the
    // lower-case letters, so letters are compared as lower case. With case respected, the
    // underscore falls between Z and a, and ALPHA2 precedes Alpha because L is below l.
    const QStringList words = {"delta", "Alpha", "charlie", "_under", "Bravo", "echo", "ALPHA2", "Zulu", "äther"};
    const struct
    {
        bool caseSensitive;
        QStringList order;
    } cases[] = {
        {false, {"_under", "Alpha", "ALPHA2", "Bravo", "charlie", "delta", "echo", "Zulu", "äther"}},
        {true, {"ALPHA2", "Alpha", "Bravo", "Zulu", "_under", "charlie", "delta", "echo", "äther"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caseSensitive ? "case-sensitive" : "case-insensitive");
        TStringList added;
        added.SetCaseSensitive(c.caseSensitive);
        added.SetSorted(true);
        for (const QString& w : words)
            added.Add(w);
        EXPECT_EQ(Show(added), Show(c.order));

        // The same words are now sorted in one go. This must agree with the order that single
        // insertions gave, or Find could miss items, depending on how the list was filled.
        TStringList sorted = ListOf(words);
        sorted.SetCaseSensitive(c.caseSensitive);
        sorted.Sort();
        EXPECT_EQ(Show(sorted), Show(c.order));
        // Find agrees with the order: case-insensitively a word is found in
        // upper case too.
        for (const QString& w : words) {
            SCOPED_TRACE(w.toStdString());
            const QString probe = c.caseSensitive ? w : w.toUpper();
            int index = -1;
            ASSERT_TRUE(added.Find(probe, index));
            // The words differ from each other even when case is ignored, so the index must lead
            // back to the very word the probe was made from.
            EXPECT_EQ(added.Strings(index), w);
        }
    }
}

// Sorting must keep equal items in their order. Small inputs would pass even
// with an unstable sort (it falls back to insertion sort), so use many items
// with few distinct keys; each object records the item's original position.
TEST(StringListSorted, SortAndCustomSortAreStableAndKeepObjects)
{
    // Seven spellings but only four keys when case is ignored, so 300 items give long runs of
    // equal ones whose order can be checked.
    static const char* const keys[] = {"delta", "Alpha", "charlie", "ALPHA", "bravo", "Delta", "alpha"};
    constexpr int count = 300;
    // The objects are pointers into this vector, so it gets its full size up front and must not
    // grow while a list holds them.
    std::vector<int> positions(count);
    const auto fill = [&](TStringList& list) {
        // The generator is seeded inside the function, so each call produces the same sequence;
        // the check against the original order below depends on that.
        std::mt19937 random(7);
        for (int i = 0; i < count; ++i) {
            positions[static_cast<size_t>(i)] = i;
            list.AddObject(keys[random() % std::size(keys)], &positions[static_cast<size_t>(i)]);
        }
    };
    const auto position = [](const TStringList& list, int i) { return *static_cast<int*>(list.Objects(i)); };
    const struct
    {
        const char* name;
        std::function<void(TStringList&)> sort;
    } sorts[] = {
        {"Sort", [](TStringList& l) { l.Sort(); }},
        {"CustomSort",
         [](TStringList& l) {
             // Uses the list's own comparison, so both rows of the table must satisfy the same
             // checks.
             l.CustomSort([](const TStringList& x, int i, int j) { return x.CompareStrings(x[i], x[j]); });
         }},
    };
    for (const auto& sort : sorts) {
        SCOPED_TRACE(sort.name);
        TStringList list;
        fill(list);
        sort.sort(list);
        ASSERT_EQ(list.Count(), count);
        for (int i = 1; i < count; ++i) {
            SCOPED_TRACE(i);
            const int c = list.CompareStrings(list[i - 1], list[i]);
            ASSERT_LE(c, 0);
            // Equal includes spellings that differ only in case, such as Alpha and ALPHA. Their
            // original positions must still rise, which is what a stable sort means.
            if (c == 0) {
                ASSERT_LT(position(list, i - 1), position(list, i));
            }
        }
        // Each object still belongs to the item it was added with.
        TStringList original;
        // Rebuilds the unsorted list. This writes the same numbers into the shared positions
        // again, so the objects of the sorted list stay valid.
        fill(original);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(list[i], original[position(list, i)]);
    }
}

TEST(StringListSorted, CustomSortUsesTheComparison)
{
    TStringList list = ListOf({"ccc", "a", "bb", "d", "ee", "f"});
    // The callback receives two indices, not strings, and returns a negative, zero or positive
    // number. Comparing lengths makes a, d and f equal, so they keep their order in front of bb,
    // ee and ccc.
    list.CustomSort(
        [](const TStringList& l, int i, int j) { return static_cast<int>(l.Strings(i).size() - l.Strings(j).size()); });
    EXPECT_EQ(Show(list), Show(QStringList{"a", "d", "f", "bb", "ee", "ccc"}));
}

TEST(StringListSorted, SettingSortedOrCaseSensitivitySorts)
{
    TStringList list = ListOf({"b", "C", "a", "B"});
    // Sorts what is already there and drops nothing: b and B are equal at this point, but both
    // stay, in their original order.
    list.SetSorted(true);
    EXPECT_EQ(Show(list), Show(QStringList{"a", "b", "B", "C"}));
    // Changing the comparison of a sorted list must sort it again, since the old order a, b, B, C
    // is wrong when upper case comes first.
    list.SetCaseSensitive(true);
    EXPECT_EQ(Show(list), Show(QStringList{"B", "C", "a", "b"}));
    list.SetSorted(false);
    // With sorting off, A is appended at index 4 although it would sort first.
    list.Add("A");
    EXPECT_EQ(list.Strings(4), QStringLiteral("A"));
}

TEST(StringListSorted, SortedListReadsTextInOrder)
{
    TStringList list;
    list.SetSorted(true);
    // The items read from the text follow the rules of a sorted list: each goes to its sorted
    // place, and the later apple is dropped as a duplicate of Apple under the default mode.
    list.SetCommaText("pear,Apple,\"fig tree\",apple");
    EXPECT_EQ(Show(list), Show(QStringList{"Apple", "fig tree", "pear"}));
}

// ---------------------------------------------------------------------------
// Errors

TEST(StringListErrors, OperationsForbiddenOnSortedList)
{
    // The indices are all valid for a list of two items, so the sorted state is the only reason
    // left for an error.
    const struct
    {
        const char* name;
        std::function<void(TStringList&)> action;
    } cases[] = {
        {"Insert", [](TStringList& l) { l.Insert(0, "z"); }},
        {"InsertObject", [](TStringList& l) { l.InsertObject(1, "z", nullptr); }},
        {"Exchange", [](TStringList& l) { l.Exchange(0, 1); }},
        {"Move", [](TStringList& l) { l.Move(0, 1); }},
        {"SetStrings", [](TStringList& l) { l.SetStrings(0, "z"); }},
        {"CustomSort", [](TStringList& l) { l.CustomSort([](const TStringList&, int, int) { return 0; }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list = ListOf({"b", "a"});
        list.SetSorted(true);
        EXPECT_EQ(ErrorOf([&] { c.action(list); }), QStringLiteral("Operation not allowed on sorted list"));
        EXPECT_EQ(Show(list), Show(QStringList{"a", "b"}));
    }
}

TEST(StringListErrors, IndexOutOfBounds)
{
    // The bad index is part of the expected message, so calls with two indices must report the one
    // that is wrong: Exchange(0, 3) names 3. Insert accepts Count itself as a position, so its
    // first bad index above is 4 for three items.
    const struct
    {
        const char* name;
        int badIndex;
        std::function<void(TStringList&)> action;
    } cases[] = {
        {"Strings below", -1, [](TStringList& l) { l.Strings(-1); }},
        {"operator[] at Count", 3, [](TStringList& l) { (void)l[3]; }},
        {"SetStrings", 3, [](TStringList& l) { l.SetStrings(3, "x"); }},
        {"Objects", 7, [](TStringList& l) { l.Objects(7); }},
        {"SetObjects", -2, [](TStringList& l) { l.SetObjects(-2, nullptr); }},
        {"Delete", 3, [](TStringList& l) { l.Delete(3); }},
        {"Insert past Count", 4, [](TStringList& l) { l.Insert(4, "x"); }},
        {"Insert below", -1, [](TStringList& l) { l.Insert(-1, "x"); }},
        {"Exchange", 3, [](TStringList& l) { l.Exchange(0, 3); }},
        {"Move from", 5, [](TStringList& l) { l.Move(5, 0); }},
        {"Move to", 3, [](TStringList& l) { l.Move(0, 3); }},
        {"Names", 3, [](TStringList& l) { l.Names(3); }},
        {"ValueFromIndex", -1, [](TStringList& l) { l.ValueFromIndex(-1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list = ListOf({"a", "b", "c"});
        EXPECT_EQ(ErrorOf([&] { c.action(list); }), QStringLiteral("List index out of bounds (%1)").arg(c.badIndex));
        EXPECT_EQ(Show(list), Show(QStringList{"a", "b", "c"}));
    }
    TStringList list = ListOf({"a"});
    // Inserting at Count appends, the one case where an index equal to Count is valid.
    list.Insert(1, "end");
    EXPECT_EQ(list.Strings(1), QStringLiteral("end"));
    // The list now holds two items, and a capacity below Count is refused rather than cutting
    // items off.
    EXPECT_THROW(list.SetCapacity(1), EStringListError);
}

TEST(StringListErrors, IsAnException)
{
    TStringList list;
    // Catching the base class shows that a general handler for Exception also receives list
    // errors, with the message available from what().
    try {
        list.Delete(0);
        // Without this line the test would pass when Delete raises nothing, because the only check
        // is in the handler.
        FAIL() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (0)");
    }
}

// ---------------------------------------------------------------------------
// Editing

TEST(StringListEditing, InsertExchangeMoveDeleteKeepObjects)
{
    int objects[3] = {};
    TStringList list;
    list.AddObject("a", &objects[0]);
    list.AddObject("b", &objects[1]);
    // The items go from a, b to c, a, b; Exchange(0, 2) gives b, a, c; Move(0, 2) takes b out and
    // puts it back at the end, giving a, c, b. Each object must travel with its string through all
    // these steps.
    list.InsertObject(0, "c", &objects[2]);
    list.Exchange(0, 2);
    list.Move(0, 2);
    EXPECT_EQ(Show(list), Show(QStringList{"a", "c", "b"}));
    EXPECT_EQ(list.IndexOfObject(&objects[2]), 1);
    EXPECT_EQ(list.Objects(2), &objects[1]);
    list.Delete(1);
    EXPECT_EQ(Show(list), Show(QStringList{"a", "b"}));
    EXPECT_EQ(list.IndexOfObject(&objects[2]), -1);
    EXPECT_EQ(list.IndexOfObject(&objects[1]), 1);
}

TEST(StringListEditing, AssignAndAddStringsCopyItemsAndObjects)
{
    int object = 0;
    TStringList source;
    source.Add("x");
    source.AddObject("y", &object);
    TStringList target = ListOf({"old"});
    target.Assign(source);
    EXPECT_EQ(Show(target), Show(QStringList{"x", "y"}));
    EXPECT_EQ(target.Objects(1), &object);
    // The source grows while it is being added to itself, so only the two original items may be
    // copied; a loop that followed the growing count would not end.
    target.AddStrings(target);
    EXPECT_EQ(Show(target), Show(QStringList{"x", "y", "x", "y"}));
    EXPECT_EQ(target.IndexOfObject(&object), 1);
    // Assigning a list to itself must keep the items; clearing the target first would empty the
    // source too.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 4);
}

TEST(StringListEditing, CapacityIsAReserveHint)
{
    TStringList list = ListOf({"a", "b"});
    list.SetCapacity(1000);
    EXPECT_GE(list.Capacity(), 1000);
    EXPECT_EQ(list.Count(), 2);
}

// ---------------------------------------------------------------------------
// Change events

TEST(StringListEvents, OneEventPairForABracketedBulkChange)
{
    TStringList list;
    int changing = 0;
    int changed = 0;
    list.OnChanging = [&](TStringList& sender) {
        EXPECT_EQ(&sender, &list);
        ++changing;
    };
    list.OnChange = [&](TStringList&) { ++changed; };

    // Brackets nest: the inner EndUpdate sends nothing, and OnChange comes with the outer one,
    // once for the two adds and the delete together.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("a");
    list.Add("b");
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(changed, 0);
    list.EndUpdate();
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);

    // Replacing the contents and adding three items counts as one change, because the whole load
    // is reported once.
    list.SetCommaText("x,y,z");
    EXPECT_EQ(changed, 2);
    list.SetText("1\r\n2\r\n");
    EXPECT_EQ(changed, 3);
    list.Add("single");
    // One event comes from the bracket and one each from SetCommaText, SetText and the single Add.
    EXPECT_EQ(changing, 4);
    EXPECT_EQ(changed, 4);
}

TEST(StringListEvents, OnChangingComesBeforeAndOnChangeAfterTheChange)
{
    TStringList list;
    std::vector<int> counts;
    list.OnChanging = [&](TStringList& l) { counts.push_back(l.Count()); };
    list.OnChange = [&](TStringList& l) { counts.push_back(l.Count()); };
    list.Add("a");
    list.Delete(0);
    // Add is seen with 0 items before and 1 after, Delete with 1 before and 0 after.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 0}));
}

TEST(StringListEvents, NoEventWhenUnassignedOrWhenNothingChanges)
{
    TStringList list;
    int changed = 0;
    list.OnChange = [&](TStringList&) { ++changed; };
    list.SetSorted(true);
    list.Add("a");
    list.Add("A"); // ignored duplicate: no change
    list.Clear();
    list.Clear(); // already empty
    // The two events come from adding a and from the first Clear. Turning on sorting for an empty
    // list, the ignored duplicate and the second Clear send none.
    EXPECT_EQ(changed, 2);
    list.OnChange = nullptr;
    list.Add("b");
    list.SetCommaText("c,d");
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(list.Count(), 2);
}

// Every way of changing the items takes a new revision, also inside an
// update bracket (where no event is sent); reading takes none; and two
// lists never share one, also after one is moved into the other.
TEST(StringListEvents, EveryChangeTakesANewRevision)
{
    const std::vector<std::pair<const char*, std::function<void(TStringList&)>>> changes = {
        {"Add", [](TStringList& l) { l.Add("z"); }},
        {"Insert", [](TStringList& l) { l.Insert(0, "z"); }},
        {"SetStrings", [](TStringList& l) { l.SetStrings(1, "z"); }},
        {"Delete", [](TStringList& l) { l.Delete(0); }},
        {"Clear", [](TStringList& l) { l.Clear(); }},
        {"Exchange", [](TStringList& l) { l.Exchange(0, 2); }},
        {"Move", [](TStringList& l) { l.Move(0, 2); }},
        {"Sort", [](TStringList& l) { l.Sort(); }},
        {"SetSorted", [](TStringList& l) { l.SetSorted(true); }},
        {"SetCommaText", [](TStringList& l) { l.SetCommaText("x,y"); }},
        {"SetText", [](TStringList& l) { l.SetText("x\r\ny"); }},
        {"SetValues", [](TStringList& l) { l.SetValues("k", "v"); }},
        {"bracketed Add", [](TStringList& l) {
             l.BeginUpdate();
             l.Add("z");
             l.EndUpdate();
         }},
    };
    for (const auto& [name, change] : changes) {
        TStringList list;
        // Three items make index 2 valid for Exchange and Move, and the falling order gives Sort
        // and SetSorted something to change.
        list.SetCommaText("c,b,a");
        const uint64_t before = list.Revision();
        (void)list[1];
        (void)list.CommaText();
        EXPECT_EQ(list.Revision(), before) << name << ": reading changed the revision";
        change(list);
        EXPECT_NE(list.Revision(), before) << name;
    }
    TStringList a;
    TStringList b;
    // Both lists are new and empty, so a counter kept per list with a common starting value would
    // fail here.
    EXPECT_NE(a.Revision(), b.Revision());
    a.Add("x");
    const uint64_t ofA = a.Revision();
    b = std::move(a);
    // The items now in b are those a had, but a's old number must not go with them: b counts as
    // changed and takes a new one.
    EXPECT_NE(b.Revision(), ofA);
    EXPECT_NE(a.Revision(), b.Revision());
}

// ---------------------------------------------------------------------------
// Owned objects

namespace {

// Adds one to an outside counter when destroyed, so a test can see how many objects were freed.
// The counter is held by reference and must outlive the object.
struct Counted
{
    explicit Counted(int& deleted) : Deleted(deleted) {}
    ~Counted() { ++Deleted; }
    int& Deleted;
};

} // namespace

TEST(StringListObjects, OwnedObjectsFreedOnDeleteClearAndDestruction)
{
    int deleted = 0;
    {
        TStringList list;
        // The list hands objects out as untyped pointers, so it has to be told which type to
        // delete for the destructor to run.
        list.SetOwnsObjectsAs<Counted>();
        for (int i = 0; i < 6; ++i)
            list.AddObject(QString::number(i), new Counted(deleted));
        list.Add("no object");
        // Six objects exist at the start. Delete frees the one at index 0, and replacing an object
        // with SetObjects frees the old one.
        list.Delete(0);
        EXPECT_EQ(deleted, 1);
        list.SetObjects(0, new Counted(deleted));
        EXPECT_EQ(deleted, 2);
        // TakeObject hands ownership to the caller and leaves a null object with the item, so the
        // count rises here through this delete and not through the list.
        delete static_cast<Counted*>(list.TakeObject(1));
        EXPECT_EQ(deleted, 3);
        EXPECT_EQ(list.Objects(1), nullptr);
        // Four objects are left, the replacement and the last three of the original six; loading
        // new text frees them, taking the count from 3 to 7.
        list.SetCommaText("a,b");
        EXPECT_EQ(deleted, 7);
        list.AddObject("x", new Counted(deleted));
        list.AddObject("y", new Counted(deleted));
        // Moving transfers ownership without freeing anything. At the end of the block only the
        // new list still has objects to free, the two for x and y, which gives 9; a second release
        // by the emptied source would exceed that.
        TStringList moved(std::move(list));
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(deleted, 7);
    }
    EXPECT_EQ(deleted, 9);
}

TEST(StringListObjects, ObjectsOfAListThatDoesNotOwnThemStay)
{
    int deleted = 0;
    // A local object that the list must not delete. The count is read before the object's own
    // destructor runs, so it is still 0.
    Counted object(deleted);
    {
        TStringList list;
        list.AddObject("a", &object);
        list.Clear();
        list.AddObject("b", &object);
    }
    EXPECT_EQ(deleted, 0);
}

TEST(StringListObjects, OwnershipNeedsADeleterAndIsNeverShared)
{
    TStringList owner;
    // Without a deleter the list could not free untyped pointers, so ownership is refused until
    // one is set; while the list owns objects, the deleter cannot be taken away again.
    EXPECT_THROW(owner.SetOwnsObjects(true), EStringListError);
    int deleted = 0;
    owner.SetObjectDeleter([&](void* p) { delete static_cast<Counted*>(p); });
    owner.SetOwnsObjects(true);
    EXPECT_THROW(owner.SetObjectDeleter(nullptr), EStringListError);

    Counted object(deleted);
    TStringList other;
    other.AddObject("a", &object);
    // Copying the pointer would leave two lists holding one object, and the owning list would
    // delete something that belongs elsewhere, here a local variable. Both calls are refused and
    // add nothing.
    EXPECT_THROW(owner.AddStrings(other), EStringListError);
    EXPECT_THROW(owner.Assign(other), EStringListError);
    EXPECT_EQ(owner.Count(), 0);
    // With a null object there is no ownership to settle, so the same Assign is now accepted.
    other.SetObjects(0, nullptr);
    owner.Assign(other);
    EXPECT_EQ(Show(owner), Show(QStringList{"a"}));
}
