#include "views/SortedTexts.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// Characters a key holds: four UTF-16 code units fill 64 bits.
constexpr qsizetype KeyChars = 4;
// Ranges this short are sorted by comparing texts from the shared depth on.
constexpr size_t FewTexts = 32;

// Four characters of `text` from `depth` on, the first the highest; places
// past its end hold 0, which a text's length tells apart from a character 0.
uint64_t KeyAt(const QString& text, qsizetype depth)
{
    uint64_t key = 0;
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < KeyChars; ++i)
        key = (key << 16) | (depth + i < size ? uint64_t(chars[depth + i]) : 0);
    return key;
}

struct TKeyed
{
    uint64_t Key;
    uint32_t Text;
};

// A range of texts (by their numbers) that agree on their first `Depth`
// characters and are still to be ordered.
struct TRange
{
    size_t Begin;
    size_t End;
    qsizetype Depth;
};

} // namespace

std::vector<QString> SortedDistinctTexts(std::vector<QString> texts)
{
    std::vector<uint32_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    // Each range is ordered by the next four characters of its texts, read
    // once per text; the texts that agree on them as well go on to the next
    // four. Ranges are kept on a list, not on the stack: a document's texts
    // may share beginnings of any length.
    std::vector<TRange> ranges;
    if (order.size() > 1)
        ranges.push_back({0, order.size(), 0});
    std::vector<TKeyed> keyed;
    while (!ranges.empty()) {
        const TRange range = ranges.back();
        ranges.pop_back();
        const auto first = order.begin() + std::ptrdiff_t(range.Begin);
        const auto last = order.begin() + std::ptrdiff_t(range.End);
        if (range.End - range.Begin <= FewTexts) {
            std::sort(first, last, [&](uint32_t a, uint32_t b) {
                return QStringView(texts[a]).mid(range.Depth) < QStringView(texts[b]).mid(range.Depth);
            });
            continue;
        }
        keyed.resize(range.End - range.Begin);
        bool allEqual = true;
        for (size_t i = 0; i < keyed.size(); ++i) {
            const uint32_t text = first[std::ptrdiff_t(i)];
            keyed[i] = {KeyAt(texts[text], range.Depth), text};
            allEqual = allEqual && keyed[i].Key == keyed[0].Key;
        }
        if (!allEqual)
            std::sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) { return a.Key < b.Key; });
        const qsizetype next = range.Depth + KeyChars;
        for (size_t group = 0; group < keyed.size();) {
            size_t end = group + 1;
            while (end < keyed.size() && keyed[end].Key == keyed[group].Key)
                ++end;
            if (end - group == 1) {
                group = end;
                continue;
            }
            // Texts that end within these four characters come first, the
            // shorter before the longer (each begins the ones after it);
            // those of one length are equal. The others go on.
            const auto ends = std::partition(keyed.begin() + std::ptrdiff_t(group), keyed.begin() + std::ptrdiff_t(end),
                                             [&](const TKeyed& k) { return texts[k.Text].size() <= next; });
            std::sort(keyed.begin() + std::ptrdiff_t(group), ends, [&](const TKeyed& a, const TKeyed& b) {
                return texts[a.Text].size() < texts[b.Text].size();
            });
            const size_t goOn = size_t(ends - keyed.begin());
            if (end - goOn > 1)
                ranges.push_back({range.Begin + goOn, range.Begin + end, next});
            group = end;
        }
        for (size_t i = 0; i < keyed.size(); ++i)
            first[std::ptrdiff_t(i)] = keyed[i].Text;
    }
    std::vector<QString> distinct;
    distinct.reserve(order.size());
    for (const uint32_t text : order) {
        if (distinct.empty() || distinct.back() != texts[text])
            distinct.push_back(std::move(texts[text]));
    }
    return distinct;
}
