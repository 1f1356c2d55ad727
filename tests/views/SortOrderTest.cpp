// The order a stable sort the other way round gives, derived from rows
// sorted one way, is the order std::stable_sort gives from those rows.
#include "views/SortOrder.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

namespace {

// One row of the reference sort. Rows with equal keys can be told apart only by Tag, which is why
// the results are compared by tags and not by keys.
struct TRow
{
    bool Valid = true;
    // Two rows that are compared must hold the same alternative: CompareKeys looks at the first
    // row's type only, and std::get throws on the second if it differs.
    std::variant<double, QString> Key;
    int Tag = 0; // the row's place before any sort
};

int CompareKeys(const TRow& a, const TRow& b)
{
    if (const auto* x = std::get_if<double>(&a.Key)) {
        const double y = std::get<double>(b.Key);
        // Neither smaller nor greater means a tie, so -0.0 and 0 compare as equal and keep their
        // order.
        return *x < y ? -1 : (*x > y ? 1 : 0);
    }
    return QString::compare(std::get<QString>(a.Key), std::get<QString>(b.Key), Qt::CaseInsensitive);
}

// The table's comparison of two rows: invalid rows first either way.
std::vector<TRow> StableSorted(std::vector<TRow> rows, bool ascending)
{
    std::stable_sort(rows.begin(), rows.end(), [ascending](const TRow& a, const TRow& b) {
        // Validity is settled before the direction is looked at, so descending does not move
        // invalid rows to the end. Two invalid rows still go on to the key comparison.
        if (a.Valid != b.Valid)
            return !a.Valid;
        const int order = CompareKeys(a, b);
        // Both directions are strict. Negating the ascending test instead would make equal rows
        // come before each other, which std::stable_sort does not allow.
        return ascending ? order < 0 : order > 0;
    });
    return rows;
}

std::vector<int> Tags(const std::vector<TRow>& rows)
{
    std::vector<int> tags;
    for (const TRow& row : rows)
        tags.push_back(row.Tag);
    return tags;
}

std::vector<TRow> Numbers(std::initializer_list<std::pair<bool, double>> keys)
{
    std::vector<TRow> rows;
    // The tag is the size before the row is appended, so tags count up from 0.
    for (const auto& [valid, key] : keys)
        rows.push_back({valid, key, int(rows.size())});
    return rows;
}

std::vector<TRow> Texts(std::initializer_list<std::pair<bool, const char*>> keys)
{
    std::vector<TRow> rows;
    for (const auto& [valid, key] : keys)
        rows.push_back({valid, QString::fromUtf8(key), int(rows.size())});
    return rows;
}

} // namespace

TEST(SortOrderTest, TheOtherDirectionFromSortedRowsIsWhatAStableSortGives)
{
    const bool x = false; // an invalid row
    const bool v = true;
    const struct
    {
        const char* Name;
        std::vector<TRow> Rows;
    } cases[] = {
        {"no rows", Numbers({})},
        {"one row", Numbers({{v, 4}})},
        {"one invalid row", Numbers({{x, 4}})},
        {"distinct numbers", Numbers({{v, 3}, {v, -1}, {v, 7.5}, {v, 0}, {v, 2}})},
        {"all equal", Numbers({{v, 1}, {v, 1}, {v, 1}, {v, 1}})},
        {"all invalid", Numbers({{x, 3}, {x, 1}, {x, 2}})},
        {"ties and invalid rows among them",
         Numbers({{v, 3}, {x, 0}, {v, 1}, {v, 3}, {v, -0.0}, {v, 0}, {x, 5}, {v, 1}, {v, 3}, {x, 0}})},
        {"invalid rows with keys equal to valid ones", Numbers({{v, 2}, {x, 2}, {v, 2}, {x, 1}, {v, 1}})},
        {"texts that differ in case only",
         Texts({{v, "b"}, {v, "A"}, {v, "a"}, {v, "B"}, {v, "c"}, {v, "a"}, {v, "Ab"}, {v, "aB"}})},
        {"texts with invalid rows and empty texts",
         Texts({{v, ""}, {x, "z"}, {v, "Order 10"}, {v, "order 10"}, {v, "Order 9"}, {x, ""}, {v, ""}})},
    };
    for (const auto& c : cases) {
        for (const bool ascending : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.Name << (ascending ? " from ascending" : " from descending"));
            const std::vector<TRow> sorted = StableSorted(c.Rows, ascending);
            // Both callbacks take positions in sorted, not tags. Each returned value is the
            // position in sorted from which the next row is taken.
            const std::vector<uint32_t> order = ReversedSortOrder(
                uint32_t(sorted.size()), [&](uint32_t i) { return sorted[i].Valid; },
                [&](uint32_t a, uint32_t b) { return CompareKeys(sorted[a], sorted[b]) == 0; });
            std::vector<TRow> derived;
            for (const uint32_t from : order) {
                // Stops the test before a position out of range is used as an index.
                ASSERT_LT(from, sorted.size());
                derived.push_back(sorted[from]);
            }
            // For valid 2, invalid 2, valid 2, invalid 1, valid 1, the ascending tags are 3 1 4 0
            // 2 and the descending ones must be 1 3 0 2 4. Plain reversal would give 2 0 4 1 3,
            // with the ties swapped and the invalid rows last.
            EXPECT_EQ(Tags(derived), Tags(StableSorted(sorted, !ascending)));
        }
    }
}
