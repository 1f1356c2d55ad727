/*
 * Works out when a position works, in whole minutes counted from day 0. Week work times become day
 * windows as soon as they are set, while holiday dates and merged absences are built by the first
 * query that needs them, inside const methods, and kept until their source changes. The walks at
 * the end pass over days that IsFreeDay rejects and add up the intervals, or the whole days, of
 * the others. SetPositionCount must come before work times and absences, because it resets both.
 */
#include "document/WorkingCalendar.h"

#include "document/DateRoutines.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Days of 1 January 0001 and 31 December 9999: holiday rules exist only
// between them, as every date the program can encode does.
constexpr int64_t FirstEncodableDay = -693593;
constexpr int64_t LastEncodableDay = 2958465;

int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division rounds toward zero, so a negative quotient with a remainder is moved down by
    // one: minute -1 gives 0, then -1, and belongs to day -1.
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int32_t MinuteOfDay(double timeOfDay)
{
    if (!std::isfinite(timeOfDay))
        return 0;
    // The result runs from 0 to 1440 inclusive, so a time of 1.0 means the midnight that ends the
    // day. Rounding absorbs the inexact fraction: 0.375 gives 540, which is 09:00.
    return int32_t(std::llround(std::clamp(timeOfDay, 0.0, 1.0) * double(TWorkingCalendar::MinutesPerDay)));
}

} // namespace

int64_t DateTimeToMinutes(double dateTime)
{
    // Far beyond year 9999 the value means nothing; refusing it here keeps
    // every later multiplication inside 64 bits.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 1e8)
        RaiseInvalidDate();
    const double day = std::trunc(dateTime);
    // The fraction counts forward from the start of the day even when the value is negative: -1.25
    // is day -1 at 06:00, so -1440 + 360 = -1080 minutes.
    const int64_t minutes = std::llround(std::fabs(dateTime - day) * double(TWorkingCalendar::MinutesPerDay));
    return int64_t(day) * TWorkingCalendar::MinutesPerDay + minutes;
}

double MinutesToDateTime(int64_t minutes)
{
    const int64_t day = DayOfMinutes(minutes);
    const double timeOfDay = double(minutes - day * TWorkingCalendar::MinutesPerDay) / TWorkingCalendar::MinutesPerDay;
    // Mirrors DateTimeToMinutes: -1080 minutes is day -1 with 0.25 of a day gone, and the fraction
    // is subtracted to give -1.25 again.
    return day >= 0 ? double(day) + timeOfDay : double(day) - timeOfDay;
}

int64_t DayOfMinutes(int64_t minutes)
{
    return FloorDiv(minutes, TWorkingCalendar::MinutesPerDay);
}

// --- Day windows ----------------------------------------------------------------------------------------------

TWorkingCalendar::TDayWindow TWorkingCalendar::MakeDayWindow(const TDayWorkTime& day)
{
    TDayWindow window;
    window.Enabled = day.Enabled;
    const int32_t start = MinuteOfDay(day.StartTime);
    window.EndTime = MinuteOfDay(day.EndTime);
    // EndTime decides whether the day works at all and how late work may begin. Where the
    // intervals end follows from the net minutes and breaks below.
    window.Works = day.Enabled && start < window.EndTime;
    int64_t breaks = 0;
    for (int32_t minutes : day.BreakMinutes)
        breaks += std::clamp<int64_t>(minutes, 0, MinutesPerDay);
    // The net minutes plus the breaks give the day's end; negative net
    // minutes count as none, so no day ever gives back time.
    int64_t end = start + std::clamp<int64_t>(day.Minutes, 0, MinutesPerDay) + breaks;
    // Work never runs past midnight: a start at 1200 with 480 net minutes ends at 1440 and yields
    // only 240.
    end = std::min<int64_t>(end, MinutesPerDay);
    // A day with neither net minutes nor breaks leaves here with Works still true and no
    // intervals, so IsFreeDay does not call it free.
    if (!window.Works || end <= start)
        return window;

    std::vector<std::pair<int32_t, int32_t>> parts{{start, int32_t(end)}};
    for (size_t k = 0; k < day.BreakStart.size(); ++k) {
        const int32_t from = MinuteOfDay(day.BreakStart[k]);
        const int32_t to = from + std::clamp<int32_t>(day.BreakMinutes[k], 0, int32_t(MinutesPerDay));
        if (to <= from)
            continue;
        std::vector<std::pair<int32_t, int32_t>> cut;
        // Each piece keeps what lies before the break and what lies after it, in rising order,
        // which the walks rely on. With a start at 480, 480 net minutes and a break of 30 at 720,
        // the piece 480-990 becomes 480-720 and 750-990.
        for (const auto& [a, b] : parts) {
            if (from > a)
                cut.emplace_back(a, std::min(b, from));
            if (to < b)
                cut.emplace_back(std::max(a, to), b);
        }
        parts.clear();
        for (const auto& part : cut) {
            if (part.second > part.first)
                parts.push_back(part);
        }
    }
    // Three cuts leave at most four pieces. A break outside the window still
    // lengthened it above; the net minutes bound the day all the same.
    int32_t left = std::clamp<int32_t>(day.Minutes, 0, int32_t(MinutesPerDay));
    for (const auto& [a, b] : parts) {
        // Trims the pieces to the net minutes. If the 30-minute break above lay at 1200 instead,
        // 480-990 would stay uncut with 510 minutes, and is shortened here to 480-960.
        const int32_t length = std::min(b - a, left);
        if (length <= 0)
            break;
        window.Intervals[size_t(window.Count++)] = {a, a + length};
        window.NetMinutes += length;
        left -= length;
    }
    return window;
}

TWorkingCalendar::TWorkingCalendar()
{
    const TWeekWorkTimes defaults = DefaultWorkTimes();
    for (size_t d = 0; d < defaults.size(); ++d)
        FDefaultWeek[d] = MakeDayWindow(defaults[d]);
}

void TWorkingCalendar::SetPositionCount(int32_t count)
{
    // Every position starts again with the default week and no absences, and the absences shared
    // by all are dropped too. Holiday rules stay.
    FWeeks.assign(size_t(std::max(count, 0)), FDefaultWeek);
    FAbsences.assign(size_t(std::max(count, 0)), {});
    FAbsencesOfAll = {};
}

void TWorkingCalendar::SetWorkTimes(int32_t position, const TWeekWorkTimes& week)
{
    if (position < 0 || position >= PositionCount())
        return;
    for (size_t d = 0; d < week.size(); ++d)
        FWeeks[size_t(position)][d] = MakeDayWindow(week[d]);
}

void TWorkingCalendar::SetHolidays(const std::vector<THolidayData>& rules)
{
    FRules.clear();
    for (const THolidayData& rule : rules) {
        if (rule.Enabled)
            FRules.push_back(rule);
    }
    FHolidayDays.clear();
    // First 0 and last -1 form an empty range: any day is below 0 or above -1, so the next
    // IsHoliday with rules set computes its year afresh.
    FFirstYear = 0;
    FLastYear = -1;
    FCoveredFirstDay = 0;
    FCoveredLastDay = -1;
}

TWorkingCalendar::TAbsenceSet* TWorkingCalendar::AbsencesOf(int32_t position)
{
    if (position == NoPosition)
        return &FAbsencesOfAll;
    return position >= 0 && position < PositionCount() ? &FAbsences[size_t(position)] : nullptr;
}

void TWorkingCalendar::AddAbsence(int32_t position, int64_t firstDay, int64_t lastDay)
{
    TAbsenceSet* set = AbsencesOf(position);
    if (lastDay < firstDay || !set)
        return;
    set->Added.emplace_back(firstDay, lastDay);
    // Merging waits for the next query, so adding many ranges in a row costs one sort.
    set->Stale = true;
}

void TWorkingCalendar::RemoveAbsence(int32_t position, int64_t firstDay, int64_t lastDay)
{
    TAbsenceSet* set = AbsencesOf(position);
    if (!set)
        return;
    // Only a range with exactly the bounds that were added is found, and one copy goes per call: a
    // range added twice still covers its days after one removal. This is why the unmerged list is
    // kept.
    const auto it = std::find(set->Added.begin(), set->Added.end(), TDayRange{firstDay, lastDay});
    if (it == set->Added.end())
        return;
    // The order of what was added does not matter: the merge sorts.
    *it = set->Added.back();
    set->Added.pop_back();
    set->Stale = true;
}

void TWorkingCalendar::SortAndMerge(std::vector<TDayRange>& ranges)
{
    std::sort(ranges.begin(), ranges.end());
    std::vector<TDayRange> merged;
    merged.reserve(ranges.size());
    for (const TDayRange& range : ranges) {
        // The + 1 also joins ranges that merely touch: 3-5 and 6-8 become 3-8. The maximum keeps a
        // longer range whole when a shorter one lies inside it.
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    ranges = std::move(merged);
}

void TWorkingCalendar::FinishAbsences()
{
    // The answers are ignored; asking makes each stale set merge now, so later queries only read
    // the sets until an absence is added or removed.
    FAbsencesOfAll.Covers(0);
    for (const TAbsenceSet& set : FAbsences)
        set.Covers(0);
}

bool TWorkingCalendar::TAbsenceSet::Covers(int64_t day) const
{
    if (Stale) {
        Merged = Added;
        SortAndMerge(Merged);
        Stale = false;
    }
    // The ranges are merged: the only candidate is the last one starting on
    // or before the day.
    auto it = std::upper_bound(Merged.begin(), Merged.end(), TDayRange{day, INT64_MAX});
    // With INT64_MAX as its second value, the key sorts after any range starting on the day
    // itself. For ranges 10-12 and 20-25, day 22 finds 20-25 and is covered; day 15 finds 10-12,
    // which ends too early.
    return it != Merged.begin() && std::prev(it)->second >= day;
}

// --- Queries -----------------------------------------------------------------------------------------------------

int TWorkingCalendar::WeekdayOf(int64_t day)
{
    // Day 0, 30 December 1899, was a Saturday.
    return int((day % 7 + 7 + 6) % 7);
}

std::optional<int64_t> TWorkingCalendar::HolidayDay(const THolidayData& rule, int year)
{
    if (year < 1 || year > 9999)
        return std::nullopt;
    if (rule.Easter) {
        // Here Value is an offset in days from Easter Sunday, so -2 is Good Friday. A large offset
        // can land outside the year asked for.
        const int64_t day = int64_t(EasterSunday(year)) + rule.Value;
        if (day < FirstEncodableDay || day > LastEncodableDay)
            return std::nullopt;
        return day;
    }
    // A rule for a day the year lacks has no date that year.
    if (rule.Month < 1 || rule.Month > 12 || rule.Value < 1 || rule.Value > DaysInMonth(year, rule.Month))
        return std::nullopt;
    return int64_t(EncodeDateChecked(year, rule.Month, rule.Value));
}

void TWorkingCalendar::ForEachHolidayOfYears(const std::vector<THolidayData>& rules, int firstYear, int lastYear,
                                             const std::function<void(int64_t day, size_t rule)>& found)
{
    for (size_t r = 0; r < rules.size(); ++r) {
        const THolidayData& rule = rules[r];
        if (!rule.Enabled)
            continue;
        // Easter lies between 22 March and 25 April: a rule relative to it
        // lands about Value / 365.2425 years on, in a neighbouring year or
        // further; the years around that are evaluated and kept when they land.
        const int64_t shift = rule.Easter ? int64_t(std::floor(double(rule.Value) / 365.2425)) : 0;
        const int64_t margin = rule.Easter ? 2 : 0;
        // Asked for 2025, an Easter rule with Value 300 has shift 0 and tries the Easters of 2023
        // to 2027. That of 31 March 2024 lands on 25 January 2025 and is kept; that of 2025 lands
        // in 2026 and is dropped below.
        const int64_t from = std::max<int64_t>(int64_t(firstYear) - shift - margin, 1);
        const int64_t to = std::min<int64_t>(int64_t(lastYear) - shift + margin, 9999);
        for (int64_t y = from; y <= to; ++y) {
            const std::optional<int64_t> day = HolidayDay(rule, int(y));
            if (!day)
                continue;
            const int year = YearOfDate(double(*day));
            if (year >= firstYear && year <= lastYear)
                found(*day, r);
        }
    }
}

void TWorkingCalendar::AddHolidaysOfYears(int firstYear, int lastYear) const
{
    ForEachHolidayOfYears(FRules, firstYear, lastYear, [this](int64_t day, size_t) { FHolidayDays.push_back(day); });
}

void TWorkingCalendar::CoverYearsOf(int64_t day) const
{
    const int year = YearOfDate(double(day));
    const int from = FLastYear < FFirstYear ? year : std::min(year, FFirstYear);
    const int to = FLastYear < FFirstYear ? year : std::max(year, FLastYear);
    // The covered years stay one unbroken span, and only years outside it are computed: with 2020
    // to 2022 covered, a day in 2025 adds 2023 to 2025.
    if (FLastYear < FFirstYear) {
        AddHolidaysOfYears(from, to);
    } else {
        if (from < FFirstYear)
            AddHolidaysOfYears(from, FFirstYear - 1);
        if (to > FLastYear)
            AddHolidaysOfYears(FLastYear + 1, to);
    }
    // Dates arrive rule by rule, and two rules may name the same day; IsHoliday's binary search
    // needs them sorted.
    std::sort(FHolidayDays.begin(), FHolidayDays.end());
    FHolidayDays.erase(std::unique(FHolidayDays.begin(), FHolidayDays.end()), FHolidayDays.end());
    FFirstYear = from;
    FLastYear = to;
    FCoveredFirstDay = int64_t(EncodeDateChecked(from, 1, 1));
    FCoveredLastDay = int64_t(EncodeDateChecked(to, 12, 31));
}

bool TWorkingCalendar::IsHoliday(int64_t day) const
{
    // The range check must come before CoverYearsOf, which turns the day into a year and encodes
    // that year's first and last dates.
    if (FRules.empty() || day < FirstEncodableDay || day > LastEncodableDay)
        return false;
    if (day < FCoveredFirstDay || day > FCoveredLastDay)
        CoverYearsOf(day);
    return std::binary_search(FHolidayDays.begin(), FHolidayDays.end(), day);
}

bool TWorkingCalendar::IsAbsent(int32_t position, int64_t day) const
{
    // A negative position is never absent, not even through the absences of all. A position past
    // the count still gets those, but has none of its own.
    if (position < 0)
        return false;
    if (FAbsencesOfAll.Covers(day))
        return true;
    return position < PositionCount() && FAbsences[size_t(position)].Covers(day);
}

const TWorkingCalendar::TDayWindow& TWorkingCalendar::WindowOf(int32_t position, int64_t day) const
{
    const TWeekWindows& week = position >= 0 && position < PositionCount() ? FWeeks[size_t(position)] : FDefaultWeek;
    // The week is indexed from 0 for Sunday to 6 for Saturday, and positions without a week of
    // their own use the default one.
    return week[size_t(WeekdayOf(day))];
}

bool TWorkingCalendar::IsFreeDay(int32_t position, int64_t day, bool withAbsences) const
{
    return !WindowOf(position, day).Works || IsHoliday(day) || (withAbsences && IsAbsent(position, day));
}

// --- Walks -------------------------------------------------------------------------------------------------------

std::optional<int64_t> TWorkingCalendar::EndOfWork(int32_t position, int64_t start, int64_t minutes,
                                                   bool withAbsences) const
{
    if (minutes <= 0)
        return start;
    int64_t day = DayOfMinutes(start);
    // Only the first day is entered part-way; the loop header sets this to 0 for the days after
    // it.
    int64_t timeOfDay = start - day * MinutesPerDay;
    // Counts the days since working time last turned up.
    for (int64_t idle = 0; idle <= MaxWalkDays; ++day, timeOfDay = 0) {
        ++idle;
        if (IsFreeDay(position, day, withAbsences))
            continue;
        const TDayWindow& window = WindowOf(position, day);
        bool entered = false;
        for (int32_t i = 0; i < window.Count; ++i) {
            const auto [a, b] = window.Intervals[size_t(i)];
            if (b <= timeOfDay)
                continue;
            const int64_t from = std::max<int64_t>(a, timeOfDay);
            // No work begins at or after the day's end time.
            if (!entered && from >= window.EndTime)
                break;
            // Once work has begun on a day it may run past EndTime. With EndTime 960 and an
            // interval up to 990, a start at 950 works on to 990, while a start at 970 waits for a
            // later day.
            entered = true;
            const int64_t available = b - from;
            // The equality lets work that exactly fills an interval end there, not at the start of
            // the next one.
            if (minutes <= available)
                return day * MinutesPerDay + from + minutes;
            minutes -= available;
            // Only a run of days without work ends the search, so long work is not cut off, yet a
            // calendar that never works cannot loop for ever.
            idle = 0;
        }
    }
    return std::nullopt;
}

std::optional<int64_t> TWorkingCalendar::LastWorkingDay(int32_t position, int64_t startDay, int64_t minutes,
                                                        bool withAbsences) const
{
    // No work gives the day before the start, so the span from startDay to the result is empty.
    if (minutes <= 0)
        return startDay - 1;
    // Rounds up, so one minute more than a whole number of working days takes another day. The
    // hours of the day windows play no part here.
    int64_t days = (minutes + MinutesPerWorkingDay - 1) / MinutesPerWorkingDay;
    int64_t day = startDay;
    for (int64_t idle = 0; idle <= MaxWalkDays; ++day) {
        ++idle;
        if (IsFreeDay(position, day, withAbsences))
            continue;
        // The start day counts if it is not free: two days from a Friday, with the weekend free,
        // end on Monday.
        if (--days == 0)
            return day;
        idle = 0;
    }
    return std::nullopt;
}

int64_t TWorkingCalendar::WorkingMinutes(int32_t position, int64_t start, int64_t end, bool withAbsences) const
{
    int64_t total = 0;
    if (end <= start)
        return total;
    // The end is exclusive: an end at minute 2880, midnight after day 1, does not touch day 2.
    const int64_t lastDay = DayOfMinutes(end - 1);
    for (int64_t day = DayOfMinutes(start); day <= lastDay; ++day) {
        if (IsFreeDay(position, day, withAbsences))
            continue;
        const int64_t dayStart = day * MinutesPerDay;
        // Clips the span to this day: from 600 to 2040, day 0 counts from 600 to 1440 and day 1
        // from 0 to 600.
        const int64_t from = std::max<int64_t>(start - dayStart, 0);
        const int64_t to = std::min<int64_t>(end - dayStart, MinutesPerDay);
        const TDayWindow& window = WindowOf(position, day);
        bool entered = false;
        for (int32_t i = 0; i < window.Count; ++i) {
            const auto [a, b] = window.Intervals[size_t(i)];
            if (b <= from)
                continue;
            // As for an end: no work begins at or after the day's end time.
            if (!entered && std::max<int64_t>(a, from) >= window.EndTime)
                break;
            // Keeping EndOfWork's rule makes the two agree: counting from a start to the end found
            // for it gives back the same minutes.
            entered = true;
            total += std::max<int64_t>(0, std::min<int64_t>(b, to) - std::max<int64_t>(a, from));
        }
    }
    return total;
}

int64_t TWorkingCalendar::WorkingDayMinutes(int32_t position, int64_t start, int64_t end, bool withAbsences) const
{
    int64_t total = 0;
    if (end <= start)
        return total;
    const int64_t lastDay = DayOfMinutes(end - 1);
    for (int64_t day = DayOfMinutes(start); day <= lastDay; ++day) {
        // A working day that the span touches counts in full: from 23:59 to 00:01 across two
        // working days gives twice MinutesPerWorkingDay.
        if (!IsFreeDay(position, day, withAbsences))
            total += MinutesPerWorkingDay;
    }
    return total;
}
