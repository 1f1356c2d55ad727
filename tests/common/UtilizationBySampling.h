#pragma once
// The utilization curve as its plain definition reads: every sample of the
// range visited in turn, each visit summing over every item. The yardstick
// for the series computed from start and end times.
#include "app/Utilization.h"

#include <cmath>
#include <vector>

namespace orvtest {

inline std::vector<TUtilizationPoint> UtilizationBySampling(const std::vector<TUtilizationItem>& items, double first,
                                                            double last, bool hoursMode, int divisor = 0)
{
    std::vector<TUtilizationPoint> points;
    const int64_t step = hoursMode ? 1 : 1440;
    const int64_t firstMinutes = std::llround(first * 1440.0);
    const int64_t lastMinutes = std::llround(last * 1440.0);
    for (int64_t at = firstMinutes; at < lastMinutes; at += step) {
        double sum = 0;
        for (const TUtilizationItem& item : items) {
            if (std::llround(item.Start * 1440.0) <= at && at < std::llround(item.End * 1440.0))
                sum += item.Value;
        }
        const double value = divisor > 0 ? std::trunc(std::round(sum) / divisor) : sum;
        if (points.empty() || value != points.back().Value)
            points.push_back({double(at) / 1440.0, value});
    }
    return points;
}

} // namespace orvtest
