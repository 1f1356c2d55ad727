/*
 * Checks a list of strings stored as one line of comma separated text, lists nested inside its
 * items, and a week of working times stored as such a line. Most tests run a table of cases under
 * SCOPED_TRACE, so a failure names its case. The comma text half pins the exact quoting, because
 * nested lists are built by quoting a finished text again as an item of the outer one. The work
 * time half goes from doubles in parts of a day to whole minutes and back, and expects the default
 * week for a text that cannot be read.
 */
#include "document/CommaText.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include <limits>
#include <ostream>
#include <string>

// Readable failure messages: times of day in minutes after midnight.
void PrintTo(const TDayWorkTime& day, std::ostream* os)
{
    *os << "{" << (day.Enabled ? "on" : "off") << " " << day.StartTime * 1440 << "-" << day.EndTime * 1440 << " "
        << day.Minutes << " min";
    // All three breaks are printed, unused ones included, as start minute plus length, for example
    // "540+15" for 15 minutes from 09:00.
    for (int b = 0; b < 3; ++b)
        *os << ", break " << day.BreakStart[b] * 1440 << "+" << day.BreakMinutes[b];
    *os << "}";
}

namespace {

// Angle brackets around each item keep an empty list, "[]", apart from a list holding one empty
// item, "[<>]".
std::string Show(const QStringList& items)
{
    std::string out = "[";
    for (qsizetype i = 0; i < items.size(); ++i)
        out += (i > 0 ? ", <" : "<") + items[i].toStdString() + ">";
    return out + "]";
}

QStringList ItemsOf(const TCommaText& list)
{
    return list.List().ToStringList();
}

// ---------------------------------------------------------------- comma text

TEST(CommaTextTest, WritesAndReadsBackItems)
{
    // Each case is checked in both directions. A comma, blank, tab, line break or double quote
    // inside an item puts it in quotes, with inner quotes doubled; single quotes, semicolons and
    // umlauts stay bare. A list of one empty item must be written as a quoted pair, since the
    // empty text already stands for the empty list, while two empty items need only the comma
    // between them.
    const struct
    {
        QStringList Items;
        QString Text;
    } cases[] = {
        {{"a", "b c", ""}, R"(a,"b c",)"},
        {{""}, R"("")"},
        {{}, ""},
        {{"", ""}, ","},
        {{"a", ""}, "a,"},
        {{R"(say "hi")"}, R"("say ""hi""")"},
        {{"x,y", "z"}, R"("x,y",z)"},
        {{"tab\there", "line\r\nbreak"}, "\"tab\there\",\"line\r\nbreak\""},
        {{"Müller", "Straße 5"}, R"(Müller,"Straße 5")"},
        {{"'single'", "semi;colon"}, "'single',semi;colon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.Items));
        TCommaText list;
        list.AssignArray(c.Items);
        EXPECT_EQ(list.GetCommaText(), c.Text);
        const TCommaText read = TCommaText::CreateFromCommaText(c.Text);
        EXPECT_EQ(ItemsOf(read), c.Items) << Show(ItemsOf(read));
    }
}

TEST(CommaTextTest, ReadingRules)
{
    // Texts the writer would not produce itself but must still be read. An unquoted blank or tab
    // separates items just as a comma does, and blanks around a comma add no item. A comma at the
    // end does add one: "a," holds "a" and an empty item, and ",," holds three empty ones. A text
    // of blanks alone gives no items.
    const struct
    {
        QString Text;
        QStringList Items;
    } cases[] = {
        {"a b", {"a", "b"}},
        {"a,", {"a", ""}},
        {",,", {"", "", ""}},
        {"  a ,  b  ", {"a", "b"}},
        {R"("a""b",c)", {R"(a"b)", "c"}},
        {R"("a b" c)", {"a b", "c"}},
        {"a,\tb", {"a", "b"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        TCommaText list;
        // An item already in the list shows that reading a text replaces the content, even when
        // the text holds no items.
        list.Add(QStringLiteral("left over"));
        list.SetCommaText(c.Text);
        EXPECT_EQ(ItemsOf(list), c.Items) << Show(ItemsOf(list));
        EXPECT_EQ(list.Count(), c.Items.size());
    }
}

TEST(CommaTextTest, GetItemOutOfRangeIsEmpty)
{
    const TCommaText list = TCommaText::CreateFromCommaText(QStringLiteral("a,b,c"));
    // Reading past either end gives an empty text and does not throw, so a caller needs Count to
    // tell a missing item from an empty one.
    const struct
    {
        int Index;
        QString Item;
    } cases[] = {{0, "a"}, {2, "c"}, {3, ""}, {5, ""}, {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(list.GetItem(c.Index), c.Item);
    }
}

TEST(CommaTextTest, SetItemGrowsTheList)
{
    // Writing past the end fills the gap with empty items: index 5 in a list of three adds empty
    // items 3 and 4 before "x", which makes six. An index inside the list replaces the item and
    // leaves the count alone.
    const struct
    {
        int Index;
        QString Text;
    } cases[] = {
        {5, "a,b,c,,,x"},
        {3, "a,b,c,x"},
        {1, "a,x,c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Index);
        TCommaText list = TCommaText::CreateFromCommaText(QStringLiteral("a,b,c"));
        list.SetItem(c.Index, QStringLiteral("x"));
        EXPECT_EQ(list.GetCommaText(), c.Text);
        EXPECT_EQ(list.Count(), std::max(3, c.Index + 1));
    }
}

// A record of three items: a plain one, one holding a list, and one holding
// a list whose second item is a list again.
const QString NestedRecord = QStringLiteral(R"(Plain,"Alpha,""Beta Gamma"",Delta","x,""p,""""q r""""""")");

TEST(CommaTextTest, NestedItemsRead)
{
    const TCommaText record = TCommaText::CreateFromCommaText(NestedRecord);
    ASSERT_EQ(record.Count(), 3);
    // An item is read as a comma text of its own when its sub items are asked for. Item 1 unquotes
    // to Alpha,"Beta Gamma",Delta and so counts three; an item that does not exist counts zero.
    EXPECT_EQ(record.SubCount(1), 3);
    EXPECT_EQ(record.SubCount(2), 2);
    EXPECT_EQ(record.SubCount(9), 0);
    EXPECT_EQ(record.SubSubCount(2, 1), 2);
    EXPECT_EQ(record.SubSubCount(1, 1), 2); // "Beta Gamma": the blank separates
    EXPECT_EQ(record.SubSubCount(2, 7), 0);

    // The same item can be read at two depths: sub item 1 of item 2 is the text p,"q r" as a
    // whole, and one level further down it gives "p" and "q r". An index out of range at any
    // level, negative ones included, reads as empty.
    const struct
    {
        int I, J, K; // K < 0: two levels only
        QString Item;
    } cases[] = {
        {0, 0, -1, "Plain"}, {0, 1, -1, ""},  {1, 0, -1, "Alpha"},      {1, 1, -1, "Beta Gamma"},
        {1, 2, -1, "Delta"}, {1, 3, -1, ""},  {2, 1, -1, R"(p,"q r")"}, {2, 1, 0, "p"},
        {2, 1, 1, "q r"},    {2, 1, 2, ""},   {2, 0, 0, "x"},           {9, 0, 0, ""},
        {-1, 0, -1, ""},     {1, -1, -1, ""}, {-1, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.I << "," << c.J << "," << c.K);
        if (c.K < 0)
            EXPECT_EQ(record.GetSubItem(c.I, c.J), c.Item);
        else
            EXPECT_EQ(record.GetSubSubItem(c.I, c.J, c.K), c.Item);
    }
}

TEST(CommaTextTest, NestedItemsWrittenBuildTheSameRecord)
{
    // The items are written out of order on purpose. This first call has to create empty items 0
    // and 1 and an empty sub item 0 as placeholders, which the later calls fill without disturbing
    // what is already there.
    TCommaText record;
    record.SetSubSubItem(2, 1, 1, QStringLiteral("q r"));
    record.SetItem(0, QStringLiteral("Plain"));
    record.SetSubItem(1, 2, QStringLiteral("Delta"));
    record.SetSubItem(1, 0, QStringLiteral("Alpha"));
    record.SetSubItem(1, 1, QStringLiteral("Beta Gamma"));
    record.SetSubItem(2, 0, QStringLiteral("x"));
    record.SetSubSubItem(2, 1, 0, QStringLiteral("p"));
    EXPECT_EQ(record.GetCommaText(), NestedRecord);
}

TEST(CommaTextTest, SetSubItemsGrowEveryLevel)
{
    // Each level is padded and then quoted again by the level above. For 0, 0, 2 the innermost
    // list is ,,z; as the only sub item it becomes ",,z" in quotes, and as the only item of the
    // record it is quoted once more with those quotes doubled. A plain "z" at 0, 0, 0 needs no
    // quotes at any level.
    const struct
    {
        int I, J, K; // K < 0: two levels only
        QString Text;
    } cases[] = {
        {1, 2, 1, R"(,",,"",z""")"}, {0, 1, -1, R"(",z")"}, {1, 0, -1, ",z"}, {0, 0, 0, "z"}, {0, 0, 2, R"(""",,z""")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.I << "," << c.J << "," << c.K);
        TCommaText list;
        if (c.K < 0) {
            list.SetSubItem(c.I, c.J, QStringLiteral("z"));
            EXPECT_EQ(list.GetSubItem(c.I, c.J), QStringLiteral("z"));
        } else {
            list.SetSubSubItem(c.I, c.J, c.K, QStringLiteral("z"));
            EXPECT_EQ(list.GetSubSubItem(c.I, c.J, c.K), QStringLiteral("z"));
        }
        EXPECT_EQ(list.GetCommaText(), c.Text);
    }
}

TEST(CommaTextTest, SetSubItemKeepsTheOtherFields)
{
    // Changing one sub item rewrites the whole enclosing item, so its neighbours must come through
    // the reading and writing unchanged.
    TCommaText list = TCommaText::CreateFromCommaText(QStringLiteral(R"(head,"a,""b c"",d",tail)"));
    list.SetSubItem(1, 2, QStringLiteral("e f"));
    EXPECT_EQ(list.GetCommaText(), QStringLiteral(R"(head,"a,""b c"",""e f""",tail)"));
    // Sub item 1 is "b c", which read as a list is two items because the blank separates.
    // Replacing the first one writes the list back with a comma, hence "B,c" and not "B c".
    list.SetSubSubItem(1, 1, 0, QStringLiteral("B"));
    EXPECT_EQ(list.GetSubItem(1, 1), QStringLiteral("B,c"));
    EXPECT_EQ(list.GetItem(0), QStringLiteral("head"));
    EXPECT_EQ(list.GetItem(2), QStringLiteral("tail"));
}

TEST(CommaTextTest, IndexOfIgnoresCase)
{
    // "lager" is held twice, at 1 and 4, and the lower index is the one found. Only whole items
    // match, so "Mont" does not find "Montage", and case is ignored for umlauts too.
    const TCommaText list = TCommaText::CreateFromCommaText(QStringLiteral("Montage,lager,Übung,\"Hall B\",Lager"));
    const struct
    {
        QString Text;
        int Index;
    } cases[] = {
        {"MONTAGE", 0}, {"montage", 0}, {"LAGER", 1}, {"übung", 2}, {"hall b", 3}, {"Mont", -1}, {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(list.IndexOf(c.Text), c.Index);
    }
}

TEST(CommaTextTest, EditingOperations)
{
    TCommaText list = TCommaText::CreateFromCommaText(QStringLiteral("a,b,c"));
    list.Insert(1, QStringLiteral("x y"));
    // A null string is added as an empty item, which shows up as the comma at the end of the text.
    list.Add(QString());
    EXPECT_EQ(list.GetCommaText(), QStringLiteral(R"(a,"x y",b,c,)"));
    list.Delete(0);
    // After the first deletion the empty item has moved from index 4 to 3, so this call removes it
    // and the trailing comma with it.
    list.Delete(3);
    EXPECT_EQ(list.GetCommaText(), QStringLiteral(R"("x y",b,c)"));
    // An index equal to the count is allowed and appends.
    list.Insert(3, QStringLiteral("end"));
    EXPECT_EQ(list.GetItem(3), QStringLiteral("end"));
    // The list now holds four items, so 4 is the first index that cannot be deleted. Unlike
    // GetItem, which answers an index out of range with an empty text, the editing calls throw.
    EXPECT_THROW(list.Delete(4), EStringListError);
    EXPECT_THROW(list.Insert(6, QStringLiteral("far")), EStringListError);
    EXPECT_THROW(list.SetItem(-1, QStringLiteral("negative")), EStringListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetCommaText(), QString());
}

TEST(CommaTextTest, AssignAndCopiesAreIndependent)
{
    TStringList strings;
    strings.AddStrings(QStringList{"one", "two words"});
    TCommaText list = TCommaText::CreateFromStrings(strings);
    // Added after the list was created, so the list must still show two items; Assign further down
    // picks up all three.
    strings.Add(QStringLiteral("three"));
    EXPECT_EQ(list.GetCommaText(), QStringLiteral(R"(one,"two words")"));

    TCommaText copy = list;
    copy.SetItem(0, QStringLiteral("changed"));
    EXPECT_EQ(list.GetItem(0), QStringLiteral("one"));

    list = copy;
    copy.Clear();
    EXPECT_EQ(list.GetCommaText(), QStringLiteral(R"(changed,"two words")"));

    list.Assign(strings);
    EXPECT_EQ(list.GetCommaText(), QStringLiteral(R"(one,"two words",three)"));
    list.AssignArray({"x"});
    EXPECT_EQ(list.GetCommaText(), QStringLiteral("x"));
}

TEST(CommaTextTest, CommaTextAppend)
{
    // The text is read as a list, so appending also normalises it: "a b" comes back as a,b,c.
    // Appending an empty item to an empty text gives a quoted pair, as a bare empty text would
    // lose the item. "a," already holds an empty second item, so "b" becomes the third.
    const struct
    {
        QString Text, Item, Result;
    } cases[] = {
        {"", "a", "a"},
        {"a", "", "a,"},
        {"", "", R"("")"},
        {"a b", "c", "a,b,c"},
        {R"("a b")", "c d", R"("a b","c d")"},
        {"a,", "b", "a,,b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString() + " + " + c.Item.toStdString());
        EXPECT_EQ(CommaTextAppend(c.Text, c.Item), c.Result);
    }
}

// Walks the rows from top to bottom, so the result does not depend on the order in which they were
// selected.
QStringList SelectedTexts(const QListWidget& listBox)
{
    QStringList texts;
    for (int row = 0; row < listBox.count(); ++row) {
        if (listBox.item(row)->isSelected())
            texts << listBox.item(row)->text();
    }
    return texts;
}

TEST(CommaTextTest, SelectsListBoxRowsItHolds)
{
    QListWidget listBox;
    listBox.setSelectionMode(QAbstractItemView::MultiSelection);
    listBox.addItems({"Alpha", "beta", "Gamma", "Delta", "alpha"});
    // Selected beforehand and not in the list below, so the call must also deselect rows. "ALPHA"
    // selects both spellings of that row, and "Omega", which has no row, is passed over.
    listBox.item(3)->setSelected(true);

    TCommaText::CreateFromCommaText(QStringLiteral("ALPHA,Gamma,Omega")).SelectInListBox(&listBox);
    EXPECT_EQ(SelectedTexts(listBox), (QStringList{"Alpha", "Gamma", "alpha"}));

    TCommaText().SelectInListBox(&listBox);
    EXPECT_EQ(SelectedTexts(listBox), QStringList());
    // A null list box is accepted and nothing happens.
    TCommaText().SelectInListBox(nullptr);
}

TEST(CommaTextTest, CollectsSelectedRowsInRowOrder)
{
    QListWidget listBox;
    listBox.setSelectionMode(QAbstractItemView::MultiSelection);
    listBox.addItems({"one", "two words", "three", "four"});
    // Row 3 is selected before row 1, yet the list must come out in row order and without the old
    // item.
    listBox.item(3)->setSelected(true);
    listBox.item(1)->setSelected(true);

    TCommaText list = TCommaText::CreateFromCommaText(QStringLiteral("old"));
    list.AssignSelected(&listBox);
    EXPECT_EQ(list.GetCommaText(), QStringLiteral(R"("two words",four)"));
    // Without a list box nothing is selected, so the list ends up empty instead of keeping its
    // items.
    list.AssignSelected(nullptr);
    EXPECT_EQ(list.Count(), 0);
}

// ---------------------------------------------------------------- work times

TEST(WorkTimesTest, TimeToMinutes)
{
    // A whole day counts as 480 minutes and the time of day is added in full: 2.5 is 2 * 480 + 720
    // = 1680. The sum is kept to 16 bits, so 136 days and 770 minutes are 65280 + 770 = 66050,
    // less 65536 gives 514. For -1.5 the day part is -480 and the time 720, which leaves 240.
    const struct
    {
        double Time;
        int Minutes;
    } cases[] = {
        {15.75 / 24, 945},
        {1.0417, 540},
        {0, 0},
        {7.0 / 24, 420},
        // Slightly below 07:00 from arithmetic is still 07:00.
        {7.0 / 24 - 1e-12, 420},
        {(45000 + 7.0 / 24) - 45000, 420},
        // Seconds are dropped.
        {(7 * 3600 + 59) / 86400.0, 420},
        {(7 * 3600 + 59 * 60 + 59) / 86400.0, 479},
        // A hair below a whole day is a whole day.
        {1.0 - 1e-12, 480},
        {2.5, 1680},
        // 136 days and 12:50 wrap at 65536.
        {136 + 770 / 1440.0, 514},
        // Before day 0 the date counts negative and the time positive.
        {-1.5, 240},
        // Far beyond 16 bits: 1e12 + 1 days are 4097 modulo 65536.
        {1.0e12 + 1.5, 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Time);
        EXPECT_EQ(TimeToMinutes(c.Time), c.Minutes);
    }
    // Values without a day or a time must raise an exception and not turn into some number of
    // minutes.
    EXPECT_THROW(TimeToMinutes(std::numeric_limits<double>::quiet_NaN()), Exception);
    EXPECT_THROW(TimeToMinutes(std::numeric_limits<double>::infinity()), Exception);
}

// The ten numbers of a day are the enabled flag, start, end, working minutes, then start and
// length of three breaks, with times in minutes after midnight. 420 to 945 spans 525 minutes, and
// the breaks of 15 and 30 leave the 480 stored. A free day keeps all its times and differs in the
// flag alone.
const QString FreeDay = QStringLiteral("0,420,945,480,540,15,720,30,0,0");
const QString WorkingDay = QStringLiteral("1,420,945,480,540,15,720,30,0,0");

QString DefaultWeekText()
{
    // Day 0 and day 6 are the free ones, with five working days between them, which makes 70
    // numbers in all.
    QStringList days{FreeDay};
    for (int d = 1; d <= 5; ++d)
        days << WorkingDay;
    days << FreeDay;
    return days.join(QLatin1Char(','));
}

TEST(WorkTimesTest, DefaultWeek)
{
    const TWeekWorkTimes days = DefaultWorkTimes();
    for (int d = 0; d < 7; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(days[d].Enabled, d >= 1 && d <= 5);
        EXPECT_DOUBLE_EQ(days[d].StartTime * 24, 7.0);
        EXPECT_DOUBLE_EQ(days[d].EndTime * 24, 15.75);
        EXPECT_EQ(days[d].Minutes, 480);
        EXPECT_DOUBLE_EQ(days[d].BreakStart[0] * 24, 9.0);
        EXPECT_DOUBLE_EQ(days[d].BreakStart[1] * 24, 12.0);
        EXPECT_EQ(days[d].BreakStart[2], 0.0);
        EXPECT_EQ(days[d].BreakMinutes, (std::array<std::int32_t, 3>{15, 30, 0}));
    }
    EXPECT_EQ(StoreWorkTimes(days), DefaultWeekText());
}

// A week unlike the default one: every field differs per day.
TWeekWorkTimes CustomWeek()
{
    TWeekWorkTimes days;
    for (int d = 0; d < 7; ++d) {
        TDayWorkTime& day = days[d];
        day.Enabled = d % 2 == 0;
        day.StartTime = (360 + d * 7) / 1440.0;
        day.EndTime = (1020 + d * 11) / 1440.0;
        // Day 3 gets 403 - 1000 = -597, so a negative number of working minutes has to survive
        // storing and reading as well.
        day.Minutes = 400 + d - (d == 3 ? 1000 : 0);
        for (int b = 0; b < 3; ++b) {
            day.BreakStart[b] = (600 + 120 * b + d) / 1440.0;
            day.BreakMinutes[b] = 5 * (b + d);
        }
    }
    // The last day takes the two ends of the range a time may have, minute 0 and minute 1439.
    days[6].StartTime = 0;
    days[6].EndTime = 1439 / 1440.0;
    return days;
}

TEST(WorkTimesTest, StoredWeekReadsBack)
{
    const TWeekWorkTimes days = CustomWeek();
    const QString text = StoreWorkTimes(days);
    // The start covers all of day 0 and runs into day 1, which proves both the order of the fields
    // and that the days follow each other without any mark between them.
    EXPECT_TRUE(text.startsWith(QStringLiteral("1,360,1020,400,600,0,720,5,840,10,0,367,1031,401,")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("1,0,1439,406,606,30,726,35,846,40"))) << text.toStdString();
    EXPECT_EQ(ParseWorkTimes(text), days);
    EXPECT_EQ(ParseWorkTimes(DefaultWeekText()), DefaultWorkTimes());
}

TEST(WorkTimesTest, ReadsAHandWrittenWeek)
{
    QStringList numbers;
    // The flag 2 is a readable number, so the week is accepted, but the day stays disabled.
    for (int d = 0; d < 7; ++d)
        numbers << QStringLiteral("2,480,1020,450,615,10,765,45,0,0");
    // Day 1 holds the extremes still accepted: times of 0 and 1439, negative working and break
    // minutes, and the largest signed 32 bit number. The limits of a day apply to the times only,
    // not to the lengths.
    numbers[1] = QStringLiteral("1,0,1439,-5,1439,-1,0,0,0,2147483647");
    const TWeekWorkTimes days = ParseWorkTimes(numbers.join(QLatin1Char(',')));
    // Only "1" enables a day.
    EXPECT_FALSE(days[0].Enabled);
    EXPECT_DOUBLE_EQ(days[0].StartTime * 24, 8.0);
    EXPECT_DOUBLE_EQ(days[0].EndTime * 24, 17.0);
    EXPECT_EQ(days[0].Minutes, 450);
    EXPECT_DOUBLE_EQ(days[0].BreakStart[0] * 24, 10.25);
    EXPECT_DOUBLE_EQ(days[0].BreakStart[1] * 24, 12.75);
    EXPECT_EQ(days[0].BreakMinutes, (std::array<std::int32_t, 3>{10, 45, 0}));
    EXPECT_TRUE(days[1].Enabled);
    EXPECT_DOUBLE_EQ(days[1].EndTime * 1440, 1439.0);
    EXPECT_EQ(days[1].Minutes, -5);
    EXPECT_EQ(days[1].BreakMinutes, (std::array<std::int32_t, 3>{-1, 0, 2147483647}));
}

TEST(WorkTimesTest, UnreadableTextsGiveTheDefaultWeek)
{
    // The starting text reads back as a week unlike the default one, so a default result can only
    // come from the item that was spoilt.
    const QString good = StoreWorkTimes(CustomWeek());
    // Replaces one of the 70 numbers by its position, day * 10 + field: 13 is the working minutes
    // of day 1, 68 the last break start of day 6. The count stays at 70 even for the empty item at
    // 69, so that case tests the item and not the length.
    const auto withItem = [&good](int index, const QString& item) {
        TCommaText list = TCommaText::CreateFromCommaText(good);
        list.SetItem(index, item);
        return list.GetCommaText();
    };
    // One bad number rejects the whole week; the days that could be read are not kept. 1440 is
    // refused for a time because the last minute of a day is 1439, and 2147483648 is one more than
    // a signed 32 bit number holds.
    const struct
    {
        const char* Name;
        QString Text;
    } cases[] = {
        {"69 numbers", good.left(good.lastIndexOf(QLatin1Char(',')))},
        {"71 numbers", good + QStringLiteral(",0")},
        {"empty", QString()},
        {"a word", withItem(13, QStringLiteral("x"))},
        {"a fraction", withItem(3, QStringLiteral("1.5"))},
        {"an empty item", withItem(69, QString())},
        {"beyond 32 bits", withItem(3, QStringLiteral("2147483648"))},
        {"start of 1440 minutes", withItem(11, QStringLiteral("1440"))},
        {"end of 1440 minutes", withItem(2, QStringLiteral("1440"))},
        {"break start of 1440 minutes", withItem(68, QStringLiteral("1440"))},
        {"negative start", withItem(1, QStringLiteral("-1"))},
        {"negative break start", withItem(4, QStringLiteral("-60"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParseWorkTimes(c.Text), DefaultWorkTimes());
    }
}

} // namespace
