#pragma once
// Orders derived from rows already sorted, without comparing two keys.
#include <cstdint>
#include <vector>

// Rows sorted stably one way by a key, invalid rows first (each part in the
// order of its keys): the order a stable sort of them the other way round
// gives. The invalid rows stay first; within each part the runs of equal
// keys come in reverse order, each run keeping its own order (a stable sort
// keeps equal rows as it finds them). `valid(i)` tells whether row i is
// valid, `equal(i, i + 1)` whether two neighbouring rows have equal keys.
// Returns the old place of each row in the new order.
template <typename Valid, typename Equal>
std::vector<uint32_t> ReversedSortOrder(uint32_t count, Valid valid, Equal equal)
{
    std::vector<uint32_t> order;
    order.reserve(count);
    const auto reverseRuns = [&](uint32_t first, uint32_t end) {
        while (end > first) {
            uint32_t begin = end - 1;
            while (begin > first && equal(begin - 1, begin))
                --begin;
            for (uint32_t i = begin; i < end; ++i)
                order.push_back(i);
            end = begin;
        }
    };
    uint32_t firstValid = 0;
    while (firstValid < count && !valid(firstValid))
        ++firstValid;
    reverseRuns(0, firstValid);
    reverseRuns(firstValid, count);
    return order;
}
