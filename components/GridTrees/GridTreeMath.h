#pragma once
// Integer arithmetic shared by the tree, its header and its columns.
#include <algorithm>
#include <cstdint>

// a * b / c without overflow of the product, rounded to the nearest integer
// with halves away from zero; 0 for c = 0 (callers that scale by a ratio
// check the divisor themselves).
inline int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const int64_t product = int64_t(a) * b;
    const int64_t divisor = c > 0 ? c : -int64_t(c);
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = ((product < 0 ? -product : product) + divisor / 2) / divisor;
    return static_cast<int>(std::clamp<int64_t>(negative ? -magnitude : magnitude, INT32_MIN, INT32_MAX));
}

// `value` within [lo, hi]; unlike std::clamp also defined when lo > hi
// (limits read from outside may cross): hi wins then.
inline int Bound(int value, int lo, int hi)
{
    return std::min(std::max(value, lo), hi);
}
