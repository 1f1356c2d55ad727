#include "app/Utilization.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Dates far outside any calendar are no dates: their minutes would not fit.
constexpr double MaxDateDays = 3.0e6;

std::optional<int64_t> MinutesOf(double date)
{
    if (!std::isfinite(date) || std::fabs(date) > MaxDateDays)
        return std::nullopt;
    return std::llround(date * 1440.0);
}

// The first sample index at or after `minutes`: samples lie at first + k * step.
int64_t SampleAtOrAfter(int64_t minutes, int64_t firstMinutes, int64_t step)
{
    const int64_t offset = minutes - firstMinutes;
    if (offset <= 0)
        return 0;
    return (offset + step - 1) / step;
}

// Values are summed in millionths: whole numbers, so that a sum does not
// depend on the order of adding and taking away, and nothing in progress
// is exactly 0. Values beyond what that holds are left out.
constexpr double Units = 1.0e6;
constexpr double MaxValue = 1.0e12;

struct TStep
{
    int64_t Sample;
    int64_t Delta;
};

} // namespace

std::vector<TUtilizationPoint> UtilizationSeries(const std::vector<TUtilizationItem>& items, double first, double last,
                                                 bool hoursMode, int divisor)
{
    std::vector<TUtilizationPoint> points;
    const std::optional<int64_t> firstMinutes = MinutesOf(first);
    const std::optional<int64_t> lastMinutes = MinutesOf(last);
    if (!firstMinutes || !lastMinutes || *lastMinutes <= *firstMinutes)
        return points;
    const int64_t step = hoursMode ? 1 : 1440;
    const int64_t samples = SampleAtOrAfter(*lastMinutes, *firstMinutes, step);

    std::vector<TStep> steps;
    steps.reserve(items.size() * 2);
    for (const TUtilizationItem& item : items) {
        const std::optional<int64_t> start = MinutesOf(item.Start);
        const std::optional<int64_t> end = MinutesOf(item.End);
        if (!start || !end || !std::isfinite(item.Value) || std::fabs(item.Value) > MaxValue)
            continue;
        const int64_t units = std::llround(item.Value * Units);
        const int64_t from = SampleAtOrAfter(*start, *firstMinutes, step);
        const int64_t to = std::min(SampleAtOrAfter(*end, *firstMinutes, step), samples);
        if (from >= to)
            continue;
        steps.push_back({from, units});
        if (to < samples)
            steps.push_back({to, -units});
    }
    std::sort(steps.begin(), steps.end(), [](const TStep& a, const TStep& b) { return a.Sample < b.Sample; });

    const auto shown = [divisor](int64_t sum) {
        const double value = double(sum) / Units;
        return divisor > 0 ? std::trunc(std::round(value) / divisor) : value;
    };
    const auto dateOf = [&](int64_t sample) { return double(*firstMinutes + sample * step) / 1440.0; };
    int64_t sum = 0;
    size_t next = 0;
    const auto applyStepsAt = [&](int64_t sample) {
        for (; next < steps.size() && steps[next].Sample == sample; ++next)
            sum += steps[next].Delta;
    };
    applyStepsAt(0);
    points.push_back({dateOf(0), shown(sum)});
    while (next < steps.size()) {
        const int64_t sample = steps[next].Sample;
        applyStepsAt(sample);
        const double value = shown(sum);
        if (value != points.back().Value)
            points.push_back({dateOf(sample), value});
    }
    return points;
}
