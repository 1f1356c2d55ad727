// A column's distinct texts in order come out as std::sort and std::unique
// give them, whatever the texts share: beginnings of any length, characters
// 0 and 0xFFFF, surrogates, texts that begin others.
#include "views/SortedTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

std::vector<QString> SortedAndUnique(std::vector<QString> texts)
{
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

QString Chars(std::initializer_list<char16_t> chars)
{
    QString text;
    for (const char16_t c : chars)
        text.append(QChar(c));
    return text;
}

// Many texts of a few characters, the edge ones among them: lengths around
// the four characters a key holds, and many repeats.
std::vector<QString> Drawn(size_t count, int longest, std::initializer_list<char16_t> alphabet, const QString& prefix)
{
    std::mt19937 random(4711);
    const std::vector<char16_t> chars(alphabet);
    std::vector<QString> texts;
    for (size_t i = 0; i < count; ++i) {
        QString text = prefix;
        const int length = int(random() % unsigned(longest + 1));
        for (int c = 0; c < length; ++c)
            text.append(QChar(chars[random() % chars.size()]));
        texts.push_back(text);
    }
    return texts;
}

std::vector<QString> Numbered(const QString& prefix, int count)
{
    std::vector<QString> texts;
    for (int i = count; i-- > 0;)
        texts.push_back(prefix + QString::number(4711 + (i * 7919) % count));
    return texts;
}

struct TCase
{
    const char* Name;
    std::vector<QString> Texts;
};

class SortedTextsTest : public ::testing::TestWithParam<TCase>
{
};

} // namespace

TEST_P(SortedTextsTest, AreTheSortedTextsEachOnce)
{
    const std::vector<QString>& texts = GetParam().Texts;
    EXPECT_EQ(SortedDistinctTexts(texts), SortedAndUnique(texts));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SortedTextsTest,
    ::testing::Values(
        TCase{"None", {}},
        TCase{"One", {QStringLiteral("Order 1")}},
        TCase{"FewWithRepeats", {QStringLiteral("b"), QString(), QStringLiteral("a"), QStringLiteral("b"), QString()}},
        // Texts that begin others, with characters 0 after them: the
        // shorter one comes first.
        TCase{"Beginnings",
              {Chars({'a', 'b', 0, 0}), Chars({'a', 'b'}), Chars({'a', 'b', 0}), Chars({'a'}),
               Chars({'a', 'b', 0, 0, 0}), Chars({'a', 'b', 0, 0, 1}), Chars({'a', 'b', 0, 0}), QString()}},
        TCase{"ManyShortTexts", Drawn(5000, 9, {0, 'a', 'b', 0xFFFF}, QString())},
        TCase{"SurrogatesAndPrivateUse", Drawn(3000, 6, {0xD800, 0xDC00, 0xE000, 'z', 0xFFFF}, QString())},
        TCase{"LongSharedBeginning", Drawn(2000, 5, {'0', '1', 0}, QString(1001, QLatin1Char('x')))},
        TCase{"OrderNumbers", Numbered(QStringLiteral("Order "), 20000)},
        TCase{"AllEqual", std::vector<QString>(500, QStringLiteral("Order 4711"))}),
    [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });
