// The figures of the evaluation dialogs and the utilization chart as plain
// functions: sums and medians, absent days per reason, and the step curve.
#include "app/Statistics.h"
#include "app/Utilization.h"
#include "common/UtilizationBySampling.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The inputs are unsorted on purpose. An even count averages the two middle values, so {4, 1, 3,
// 2} gives (2 + 3) / 2 = 2.5. Equal values count separately: dropping one 0 from the last case
// would give 0.5, not 0. An empty column yields 0.
TEST(StatisticsFigures, MedianIsTheMiddleValue)
{
    struct TCase
    {
        std::vector<double> Values;
        double Median;
    };
    const TCase cases[] = {
        {{}, 0}, {{7}, 7}, {{10, 1, 2}, 2}, {{4, 1, 3, 2}, 2.5}, {{-5, 100, 0, 0, 1}, 0},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(MedianOf(c.Values), c.Median) << c.Values.size() << " values";
}

TEST(StatisticsFigures, ColumnLinesShowSumAndMedian)
{
    // The expected texts depend on the decimal separator, so the settings are pinned for as long
    // as this object lives.
    TFormatSettingsScope format{TFormatSettings{}};
    // The mean of these is 4.33; the median line shows the median.
    EXPECT_EQ(ColumnStatisticsLines(QStringLiteral("Amount"), {1, 2, 10}),
              (QStringList{QStringLiteral("Amount (3 items selected)"), QStringLiteral("======================"),
                           QStringLiteral("sum: 13.00"), QStringLiteral("median: 2.00"), QString()}));
    // An empty column gets a single line, without ruler, figures or the trailing blank line.
    EXPECT_EQ(ColumnStatisticsLines(QStringLiteral("Amount"), {}),
              QStringList{QStringLiteral("Amount (no values available)")});
}

TEST(StatisticsFigures, CellTextsConvertWithTheLocaleSeparator)
{
    TFormatSettings german;
    german.DecimalSeparator = u',';
    TFormatSettingsScope format{german};
    EXPECT_EQ(CellTextNumber(QStringLiteral("2,5")), 2.5);
    EXPECT_EQ(CellTextNumber(QStringLiteral(" 7 ")), 7.0);
    // A point is not accepted as a second separator, nor skipped, which would turn the text into
    // 25. Text that is no number gives no value rather than 0, so it can be told apart from a real
    // zero.
    EXPECT_FALSE(CellTextNumber(QStringLiteral("2.5")));
    EXPECT_FALSE(CellTextNumber(QString()));
    EXPECT_FALSE(CellTextNumber(QStringLiteral("many")));
    // Figures have two decimals and no grouping of thousands.
    EXPECT_EQ(FormatFigure(1234.5), QStringLiteral("1234,50"));
}

TEST(StatisticsFigures, AbsentDaysWithinTheRange)
{
    // Day numbers; one working day is 480 minutes.
    const double rangeStart = 100;
    const double rangeEnd = 130;
    struct TCase
    {
        const char* Name;
        TAbsenceSpan Span;
        double Days;
    };
    // A span holds the reason index, start, end and working minutes. Days outside the range are
    // taken off the working days: 98 to 105 with 5 working days loses the 2 days before 100 and
    // leaves 3. Scaling by the overlap would give 5 * 5 / 7 instead.
    const TCase cases[] = {
        {"inside", {0, 105, 110, 5 * 480}, 5},
        {"starts two days before", {0, 98, 105, 5 * 480}, 3},
        {"ends one day after", {0, 127, 131, 4 * 480}, 3},
        {"ends at the range's start", {0, 95, 100, 5 * 480}, 0},
        {"starts at the range's end", {0, 130, 133, 3 * 480}, 0},
    };
    for (const TCase& c : cases) {
        // Two reasons are requested although the span uses only index 0, so a total booked under
        // the wrong reason shows up.
        const std::vector<double> totals = AbsenceTotals({c.Span}, 2, rangeStart, rangeEnd);
        EXPECT_DOUBLE_EQ(totals[0], c.Days) << c.Name;
        EXPECT_DOUBLE_EQ(totals[1], 0) << c.Name;
    }
}

TEST(StatisticsFigures, AnUnknownReasonIsLeftOut)
{
    // With three reasons the valid indexes are 0 to 2, so -1 and 3 lie just outside on either
    // side. Only the last span counts, as 480 / 480 = 1 day.
    const std::vector<TAbsenceSpan> spans = {{-1, 105, 110, 480}, {3, 105, 110, 480}, {1, 105, 106, 480}};
    const std::vector<double> totals = AbsenceTotals(spans, 3, 100, 130);
    EXPECT_EQ(totals, (std::vector<double>{0, 1, 0}));
}

TEST(StatisticsFigures, AbsenceBlockOfAResource)
{
    TFormatSettingsScope format{TFormatSettings{}};
    const QStringList reasons{QStringLiteral("Holiday"), QStringLiteral("Sick"), QStringLiteral("Other")};
    EXPECT_TRUE(AbsenceBlockLines(QStringLiteral("Anna"), {0, 0, 0}, reasons).isEmpty());
    // Totals and reasons are matched by position. A reason with zero days gets no line, yet the
    // later ones keep their own names.
    EXPECT_EQ(AbsenceBlockLines(QStringLiteral("Anna"), {2, 0, 0.5}, reasons),
              (QStringList{QStringLiteral("Anna"), QStringLiteral("=============================="),
                           QStringLiteral("2.00 days Holiday"), QStringLiteral("0.50 days Other"),
                           QStringLiteral("total 2.50 absent days"), QString()}));
}

// --- The utilization curve ------------------------------------------------------------------------------------------

std::vector<TUtilizationPoint> Points(std::initializer_list<std::pair<double, double>> list)
{
    std::vector<TUtilizationPoint> points;
    for (const auto& [date, value] : list)
        points.push_back({date, value});
    return points;
}

// The curve starts with a point at the first sample, even if its value is 0, and then has one
// point per change of value.
TEST(UtilizationSeries, StepsWhereTheCountChanges)
{
    struct TCase
    {
        const char* Name;
        std::vector<TUtilizationItem> Items;
        double First;
        double Last;
        int Divisor;
        std::vector<TUtilizationPoint> Expected;
    };
    // Items are start, end and value, and the end is exclusive: a task until 1005 no longer counts
    // at 1005. Divisor 0 leaves the sum undivided. With divisor 3 the sums 4, 7 and 3 become 1, 2
    // and 1.
    const TCase cases[] = {
        {"two overlapping tasks",
         {{1001, 1005, 1}, {1003, 1008, 1}},
         1000,
         1020,
         0,
         Points({{1000, 0}, {1001, 1}, {1003, 2}, {1005, 1}, {1008, 0}})},
        {"nothing in the range", {{900, 910, 1}}, 1000, 1020, 0, Points({{1000, 0}})},
        {"a task over the whole range", {{990, 1100, 3}}, 1000, 1020, 0, Points({{1000, 3}})},
        {"a start within a day counts from the next sample",
         {{1001.5, 1003, 1}},
         1000,
         1020,
         0,
         Points({{1000, 0}, {1002, 1}, {1003, 0}})},
        {"a task between two samples is never seen", {{1001.25, 1001.75, 1}}, 1000, 1020, 0, Points({{1000, 0}})},
        {"sums of fractions are exact",
         {{1001, 1003, 0.1}, {1002, 1004, 0.2}, {1002, 1003, -0.3}},
         1000,
         1020,
         0,
         Points({{1000, 0}, {1001, 0.1}, {1002, 0}, {1003, 0.2}, {1004, 0}})},
        {"the mean of three resources is cut to whole numbers",
         {{1001, 1005, 4}, {1003, 1008, 3}},
         1000,
         1020,
         3,
         Points({{1000, 0}, {1001, 1}, {1003, 2}, {1005, 1}, {1008, 0}})},
        {"an empty range has no samples", {{1001, 1005, 1}}, 1000, 1000, 0, {}},
    };
    for (const TCase& c : cases) {
        // This comparison is exact: plain double addition of 0.1, 0.2 and -0.3 leaves a tiny
        // remainder instead of the expected 0.
        EXPECT_EQ(UtilizationSeries(c.Items, c.First, c.Last, false, c.Divisor), c.Expected) << c.Name;
        // Sampled one by one, fractions add up to a little more or less.
        const std::vector<TUtilizationPoint> sampled =
            orvtest::UtilizationBySampling(c.Items, c.First, c.Last, false, c.Divisor);
        // The loop below indexes both vectors by the same position, so a differing size has to end
        // the test here.
        ASSERT_EQ(sampled.size(), c.Expected.size()) << c.Name;
        for (size_t i = 0; i < sampled.size(); ++i) {
            EXPECT_EQ(sampled[i].Date, c.Expected[i].Date) << c.Name;
            EXPECT_NEAR(sampled[i].Value, c.Expected[i].Value, 1e-9) << c.Name;
        }
    }
}

TEST(UtilizationSeries, HoursModeStepsOnWholeMinutes)
{
    // 08:00:30 lies between two samples: the step falls on 08:01.
    const double day = 46000;
    const std::vector<TUtilizationPoint> points =
        UtilizationSeries({{day + (8 * 60 + 0.5) / 1440.0, day + 10 / 24.0, 1}}, day, day + 1, true);
    // The points are the range start, the rise and the fall; the indexed checks below need all
    // three.
    ASSERT_EQ(points.size(), 3u);
    // A minute is no exact binary fraction of a day, hence the tolerance.
    for (const TUtilizationPoint& point : points) {
        const double minutes = (point.Date - day) * 1440.0;
        EXPECT_NEAR(minutes, std::round(minutes), 1e-6);
    }
    EXPECT_NEAR((points[1].Date - day) * 1440.0, 8 * 60 + 1, 1e-6);
    EXPECT_NEAR((points[2].Date - day) * 1440.0, 10 * 60, 1e-6);
}

TEST(UtilizationSeries, AgreesWithSamplingEveryMinute)
{
    // The fixed seed repeats the same rounds on every run, so a reported round number can be
    // reproduced.
    std::mt19937 random(26);
    // Hours mode alternates and the divisor applies in every third round, so six rounds cover all
    // four combinations.
    for (int round = 0; round < 40; ++round) {
        const bool hours = round % 2 == 0;
        const double first = 46000 + (hours ? (random() % 1440) / 1440.0 : 0);
        const double last = first + (hours ? 3 : 60);
        std::vector<TUtilizationItem> items;
        for (int i = 0; i < 25; ++i) {
            // Starts reach from one day before the range to one day after it, so items may cross
            // either edge or miss the range. A length of 0 is possible too.
            const double start = first - 1 + (random() % 100000) / 100000.0 * (last - first + 2);
            const double length = (random() % 5000) / 1000.0 * (hours ? 0.1 : 1);
            // The cast comes before the subtraction because the generator's result is unsigned and
            // 0 - 1 would wrap. Values run from -1 to 5.
            items.push_back({start, start + length, double(int(random() % 7) - 1)});
        }
        const int divisor = round % 3 == 0 ? 3 : 0;
        // Whole-number values add up without rounding error, so both methods can be compared
        // exactly here.
        EXPECT_EQ(UtilizationSeries(items, first, last, hours, divisor),
                  orvtest::UtilizationBySampling(items, first, last, hours, divisor))
            << "round " << round;
    }
}

} // namespace
