#pragma once
// The step curve of the utilization chart as a plain function: the value
// at each sample of the chart's date range, a point wherever it changes.
#include <cstdint>
#include <vector>

// An entry in progress from Start until before End, adding Value.
struct TUtilizationItem
{
    double Start = 0;
    double End = 0;
    double Value = 1;
};

struct TUtilizationPoint
{
    double Date = 0;
    double Value = 0;

    bool operator==(const TUtilizationPoint&) const = default;
};

// Samples run from `first` while before `last`, a day apart, or a minute
// apart in hours mode; the value at a sample is the sum of the items with
// start <= sample < end. The first sample always gives a point, each later
// one only when the value differs from the previous point's. Values count
// to the millionth. With a
// divisor above 0 the sums are whole numbers divided by it, cut toward zero.
// The samples are computed from the items' start and end times, not visited
// one by one.
std::vector<TUtilizationPoint> UtilizationSeries(const std::vector<TUtilizationItem>& items, double first, double last,
                                                 bool hoursMode, int divisor = 0);
