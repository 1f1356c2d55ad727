#pragma once
// The working-day calendar: which days a position works, how many minutes
// and in which windows, and where an amount of work starting at a given
// time ends. A plain engine without widgets, keyed by position index (one
// per row of every resource), so that an answer never depends on which rows
// the chart happens to show. All arithmetic runs in 64-bit minutes since the
// date-time epoch (30 December 1899); date-time doubles are converted once
// at the edge.
#include "document/CommaText.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// A public-holiday rule: a fixed day of a month, or an offset in days from
// Easter Sunday (Month 0 then).
struct THolidayData
{
    QString Name;
    int32_t Value = 0;
    int32_t Month = 0;
    bool Enabled = false;
    bool Easter = false;

    bool operator==(const THolidayData&) const = default;
};

// Date-time to whole minutes, rounded to the nearest minute; for dates before
// the epoch the integer part is the day and the fraction's magnitude the time.
int64_t DateTimeToMinutes(double dateTime);
double MinutesToDateTime(int64_t minutes);
// Whole days since the epoch of a minute count, rounding toward earlier days.
int64_t DayOfMinutes(int64_t minutes);

class TWorkingCalendar
{
public:
    static constexpr int64_t MinutesPerDay = 1440;
    // Lengths in days count this many minutes per working day.
    static constexpr int64_t MinutesPerWorkingDay = 480;
    // A walk that finds no working time within 100 years gives up: the
    // position has no working time at all.
    static constexpr int64_t MaxWalkDays = 36525;
    // Position for "no position": the default week, holidays, no absences.
    static constexpr int32_t NoPosition = -9;

    // One weekday's working time as intervals of minutes after midnight:
    // the window from the start to the start plus the net minutes and the
    // breaks (never past midnight), with the breaks cut out. Work may run
    // past the end time, but none begins at or after it: a day whose start
    // is not before its end time has no working time at all.
    struct TDayWindow
    {
        bool Enabled = false;
        // Enabled, and the start lies before the end time.
        bool Works = false;
        int32_t EndTime = 0;
        int32_t Count = 0;
        std::array<std::pair<int32_t, int32_t>, 4> Intervals{};
        // Sum of the intervals: never negative.
        int32_t NetMinutes = 0;
    };
    static TDayWindow MakeDayWindow(const TDayWorkTime& day);

    TWorkingCalendar();

    // Positions 0 .. count - 1, each with the default week until set; no absences.
    void SetPositionCount(int32_t count);
    int32_t PositionCount() const { return int32_t(FWeeks.size()); }
    void SetWorkTimes(int32_t position, const TWeekWorkTimes& week);
    void SetHolidays(const std::vector<THolidayData>& rules);
    // Days firstDay .. lastDay (whole days since the epoch) on which the
    // position is absent; NoPosition blocks every position. Absences may
    // overlap; removing one takes back exactly one that was added.
    void AddAbsence(int32_t position, int64_t firstDay, int64_t lastDay);
    void RemoveAbsence(int32_t position, int64_t firstDay, int64_t lastDay);
    // Merges what was added; queries merge on demand anyway.
    void FinishAbsences();

    // 0 = Sunday .. 6 = Saturday.
    static int WeekdayOf(int64_t day);
    // An enabled rule's date in any year 1 .. 9999; a rule naming a day the
    // year lacks (29 February, 31 April) gives nothing that year.
    bool IsHoliday(int64_t day) const;
    // The rule's day in `year`; nothing when the year lacks that day.
    static std::optional<int64_t> HolidayDay(const THolidayData& rule, int year);
    // Every day an enabled rule gives within the years firstYear .. lastYear,
    // with the index of its rule: also the days that a rule relative to
    // Easter gives there from another year's Easter.
    static void ForEachHolidayOfYears(const std::vector<THolidayData>& rules, int firstYear, int lastYear,
                                      const std::function<void(int64_t day, size_t rule)>& found);
    bool IsAbsent(int32_t position, int64_t day) const;
    // The weekday is off, or a holiday, or (withAbsences) the position is absent.
    bool IsFreeDay(int32_t position, int64_t day, bool withAbsences) const;
    const TDayWindow& WindowOf(int32_t position, int64_t day) const;

    // Hours mode: the minute at which `minutes` of work starting at `start`
    // end, walking each working day's intervals. A start before a window or
    // inside a break counts from the next working minute; work that fills an
    // interval exactly ends at that interval's end. Nothing when no working
    // time turns up within MaxWalkDays.
    std::optional<int64_t> EndOfWork(int32_t position, int64_t start, int64_t minutes, bool withAbsences) const;
    // Days mode: the last of the working days, from startDay on, that
    // `minutes` occupy at MinutesPerWorkingDay each (a part day counts as a
    // day); startDay - 1 for no minutes. Nothing as above.
    std::optional<int64_t> LastWorkingDay(int32_t position, int64_t startDay, int64_t minutes, bool withAbsences) const;
    // Hours mode: working minutes of [start, end) inside each day's intervals.
    int64_t WorkingMinutes(int32_t position, int64_t start, int64_t end, bool withAbsences) const;
    // Days mode: MinutesPerWorkingDay for each working day that [start, end) touches.
    int64_t WorkingDayMinutes(int32_t position, int64_t start, int64_t end, bool withAbsences) const;

private:
    using TDayRange = std::pair<int64_t, int64_t>;
    using TWeekWindows = std::array<TDayWindow, 7>;

    // The absences of one position as added, and merged for queries.
    struct TAbsenceSet
    {
        std::vector<TDayRange> Added;
        mutable std::vector<TDayRange> Merged;
        mutable bool Stale = false;

        bool Covers(int64_t day) const;
    };

    TAbsenceSet* AbsencesOf(int32_t position);
    static void SortAndMerge(std::vector<TDayRange>& ranges);
    void CoverYearsOf(int64_t day) const;
    void AddHolidaysOfYears(int firstYear, int lastYear) const;

    TWeekWindows FDefaultWeek;
    std::vector<TWeekWindows> FWeeks;
    std::vector<TAbsenceSet> FAbsences;
    TAbsenceSet FAbsencesOfAll;
    std::vector<THolidayData> FRules;
    // Holidays are worked out per year on first need and kept sorted; the
    // cache grows by whole years, so a query costs one binary search. A
    // covered year holds every holiday that falls in it, whichever year's
    // rule gives it, so no answer depends on the queries before.
    mutable std::vector<int64_t> FHolidayDays;
    mutable int FFirstYear = 0;
    mutable int FLastYear = -1;
    mutable int64_t FCoveredFirstDay = 0;
    mutable int64_t FCoveredLastDay = -1;
};
