/*
 * Finds the drawings hidden by later opaque ones. MarkCoveredDraws walks from the last drawing to
 * the first, asks Covers about each, and hands the opaque pixels of those that show to Add. That
 * order is what makes the answer right: at each step the spans hold only pixels painted later.
 */
#include "views/CoveredDraws.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

bool TCoveredSpans::Covers(const QRect& r) const
{
    if (r.isEmpty())
        return false;
    for (const TBand& band : FBands) {
        if (band.Top > r.top() || band.Bottom < r.bottom())
            continue;
        // Spans lie apart, so only the last one starting at or before the left column can hold it.
        // With 0..9 and 20..29, columns 22..25 find 20..29, and 29 reaches past 25.
        auto at = band.Spans.upper_bound(r.left());
        if (at == band.Spans.begin())
            continue;
        --at;
        if (at->second >= r.right())
            return true;
    }
    return false;
}

void TCoveredSpans::Add(const QRect& r)
{
    if (r.isEmpty())
        return;
    auto band = std::find_if(FBands.begin(), FBands.end(),
                             [&](const TBand& b) { return b.Top == r.top() && b.Bottom == r.bottom(); });
    if (band == FBands.end()) {
        FBands.push_back({r.top(), r.bottom(), {}});
        band = std::prev(FBands.end());
    }
    std::map<int, int>& spans = band->Spans;
    int left = r.left();
    int right = r.right();
    // Spans that overlap or touch the new one become one with it.
    auto at = spans.upper_bound(left);
    if (at != spans.begin()) {
        const auto before = std::prev(at);
        // Widened so that adding 1 cannot overflow. A span 0..9 and a new one from 10 touch and
        // become one.
        if (int64_t(before->second) + 1 >= left) {
            left = before->first;
            right = std::max(right, before->second);
            at = spans.erase(before);
        }
    }
    while (at != spans.end() && int64_t(at->first) <= int64_t(right) + 1) {
        right = std::max(right, at->second);
        at = spans.erase(at);
    }
    spans.emplace_hint(at, left, right);
}

int MarkCoveredDraws(std::vector<TLayeredDraw>& draws, const std::function<bool(size_t index)>& opaque)
{
    TCoveredSpans covered;
    int marked = 0;
    for (size_t i = draws.size(); i-- > 0;) {
        TLayeredDraw& draw = draws[i];
        if (covered.Covers(draw.Touched)) {
            draw.Shows = false;
            ++marked;
            continue;
        }
        // Whatever a covered drawing leaves opaque is covered already.
        if (!draw.Opaque.isEmpty() && opaque(i))
            covered.Add(draw.Opaque);
    }
    return marked;
}
