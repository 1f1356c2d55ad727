#pragma once
// The figures of the two evaluation dialogs as plain functions: the sum and
// median of a number column, and the absent days per reason of a resource
// within a date range.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// A cell text as a number, read with the locale's decimal separator;
// nothing for an empty cell or a word.
std::optional<double> CellTextNumber(const QString& text);
// A figure in fixed notation with two decimals and the locale's separator.
QString FormatFigure(double value);
// The middle value, or the mean of the two middle ones; 0 for none.
double MedianOf(std::vector<double> values);
// The memo lines of one checked column with these values: caption and
// count, a rule, the sum, the median and an empty line; a single line
// "no values available" without values.
QStringList ColumnStatisticsLines(const QString& caption, const std::vector<double>& values);

// An absence of one resource: its reason (an index into the reasons'
// list), its start and end, and its length in working minutes.
struct TAbsenceSpan
{
    int Reason = -1;
    double Start = 0;
    double End = 0;
    int64_t LengthMinutes = 0;
};

// Absent days per reason within [rangeStart, rangeEnd]: an absence counts
// when it starts before the range's end and ends after its start; its
// working days (480 minutes each) less the calendar days cut off at either
// end. An absence whose reason is not in the list is left out.
std::vector<double> AbsenceTotals(const std::vector<TAbsenceSpan>& spans, int reasonCount, double rangeStart,
                                  double rangeEnd);
// The memo lines of one resource: nothing when its total is 0, else its
// caption, a rule, one line per reason with days and the total.
QStringList AbsenceBlockLines(const QString& resource, const std::vector<double>& totals, const QStringList& reasons);
