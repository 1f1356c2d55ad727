/*
 * Checks date arithmetic, ISO weeks, Easter and the reading of typed dates against fixed tables,
 * Qt's own calendar and a second Easter computation. A date is a double: whole days from 30
 * December 1899 plus the time as a fraction, so expected values come from the small day helpers
 * and whole dates can be compared exactly. Where a result depends on today or on regional
 * settings, the test first installs a scoped clock or settings object, which has to stay alive
 * while the routines run. Failures that raise are turned into their message text and compared as
 * strings. The long loops stop early on a mismatch, so that one error doesn't flood the log.
 */
#include "document/DateRoutines.h"

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Day numbers computed by Qt, independently of the routines under test.
const QDate DayZero(1899, 12, 30);

// An impossible date such as 31 April makes QDate invalid, and daysTo then returns 0. A typing
// error in a table therefore shows up as day 0, which the parsing tables also use for "no date".
double Day(int year, int month, int day)
{
    return static_cast<double>(DayZero.daysTo(QDate(year, month, day)));
}

// Adds the time as a positive fraction: 10:30 is 630 / 1440 = 0.4375. That names the intended
// moment only from day 0 on. For 20 December 1899 06:00 it would give -9.75, which decodes as 21
// December 18:00; the right value is -10.25, so the tables write such moments as literals.
double DayAt(int year, int month, int day, int hour, int minute)
{
    return Day(year, month, day) + (hour * 60 + minute) / 1440.0;
}

// A date-time as readable text for failure messages.
std::string Show(double dateTime)
{
    // Converting NaN, an infinity or a huge value to an integer is undefined, so these are printed
    // as plain numbers. The limit lies a little above 2958465, the last day of the year 9999.
    if (!std::isfinite(dateTime) || std::abs(dateTime) > 3.0e6)
        return std::to_string(dateTime);
    // The cast drops the fraction toward zero, which suits negative values too: -5.25 gives day -5
    // and fraction 0.25, shown as 1899-12-25 06:00.
    const auto day = static_cast<qint64>(dateTime);
    const double fraction = std::abs(dateTime - static_cast<double>(day));
    // Rounding is needed because most times have no exact binary fraction; truncating could show
    // 07:00 as 06:59.
    const int minutes = static_cast<int>(std::lround(fraction * 1440.0));
    return (DayZero.addDays(day).toString(Qt::ISODate) + QStringLiteral(" %1:%2")
                                                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                                             .arg(minutes % 60, 2, 10, QLatin1Char('0')))
        .toStdString();
}

// Pins "now" for the lifetime of the object.
class TPinnedClock
{
public:
    // SetDateClock installs the new clock and hands back the one it replaces, which is kept for
    // the destructor. The lambda captures the value by copy, since it is called long after the
    // parameter is gone.
    explicit TPinnedClock(double now) : FSaved(SetDateClock([now] { return now; })) {}
    // Runs on an early return from a failed ASSERT as well, so a pinned time can't leak into the
    // next test. Nested pins unwind in reverse order, each putting back the clock it found.
    ~TPinnedClock() { SetDateClock(std::move(FSaved)); }
    // A copy would put the saved clock back a second time, possibly over a newer one.
    TPinnedClock(const TPinnedClock&) = delete;
    TPinnedClock& operator=(const TPinnedClock&) = delete;

private:
    // The clock that was in force before this object; moved out when the object ends.
    TDateClock FSaved;
};

// The message of the Exception that `action` raises, or "(nothing raised)".
template <typename F> std::string ErrorOf(F&& action)
{
    // Only Exception is caught. An exception of an unrelated type passes through and fails the
    // test under its own name instead of being compared as a message.
    try {
        action();
    } catch (const Exception& e) {
        return e.Message().toStdString();
    }
    // Returned as ordinary text, so a missing exception appears as a readable mismatch in
    // EXPECT_EQ.
    return "(nothing raised)";
}

const QLocale German(QLocale::German, QLocale::Germany);
// The US and UK settings share a language but differ in date order, which separates the effect of
// month names from that of day and month order.
const QLocale EnglishUS(QLocale::English, QLocale::UnitedStates);
const QLocale EnglishUK(QLocale::English, QLocale::UnitedKingdom);

// ---------------------------------------------------------------- basics

TEST(DateRoutinesTest, LeapYearsFollowTheGregorianRule)
{
    // Covers both sides of the century rule: 1700, 1900 and 2100 divide by 100 but not by 400 and
    // are common years, while 1600, 2000 and 2400 are leap years.
    const struct
    {
        int Year;
        bool Leap;
    } cases[] = {{2000, true}, {1900, false}, {2024, true}, {2023, false}, {2100, false},
                 {2400, true}, {4, true},     {1, false},   {1600, true},  {1700, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Year);
        EXPECT_EQ(IsLeapYear(c.Year), c.Leap);
        // For years before 1900 the added half day moves the value toward zero, to noon on 2 July
        // instead of 1 July. The year stays the same, so the expected answer still holds.
        EXPECT_EQ(DateInLeapYear(DayAt(c.Year, 7, 1, 12, 0)), c.Leap);
    }
}

TEST(DateRoutinesTest, KnownDayNumbers)
{
    // Holds day 0 with both neighbours, the first and last day of the calendar and a leap day.
    const struct
    {
        int Year, Month, Day;
        double Number;
    } cases[] = {{1899, 12, 30, 0},  {1899, 12, 31, 1},       {1900, 1, 1, 2},    {2000, 1, 1, 36526},
                 {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1899, 12, 29, -1}, {2024, 2, 29, 45351}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Year << "-" << c.Month << "-" << c.Day);
        // Exact comparison is sound here, as a double represents whole numbers of this size
        // without rounding.
        EXPECT_EQ(EncodeDateChecked(c.Year, c.Month, c.Day), c.Number);
        int year = 0, month = 0, day = 0;
        // Late in the day: the fraction must not move the date (before day 0
        // the time lies in the magnitude of a negative fraction).
        DecodeDateYMD(c.Number + (c.Number >= 0 ? 0.75 : -0.75), year, month, day);
        EXPECT_EQ(year, c.Year);
        EXPECT_EQ(month, c.Month);
        EXPECT_EQ(day, c.Day);
    }
}

// Every day of the calendar range encodes and decodes as Qt's proleptic
// Gregorian calendar counts it.
TEST(DateRoutinesTest, EveryDayOfTheCalendarAgreesWithQt)
{
    const QDate first(1, 1, 1);
    const qint64 firstNumber = DayZero.daysTo(first);
    const qint64 lastNumber = DayZero.daysTo(QDate(9999, 12, 31));
    int failures = 0;
    // Walks through 3,652,059 days and gives up after five mismatches, enough to show a pattern.
    for (qint64 n = firstNumber; n <= lastNumber && failures < 5; ++n) {
        const QDate expected = DayZero.addDays(n);
        int year = 0, month = 0, day = 0;
        DecodeDateYMD(static_cast<double>(n), year, month, day);
        // Encodes Qt's year, month and day, not the decoded ones, so an error in decoding can't
        // hide or cause one in encoding.
        const double encoded = EncodeDateChecked(expected.year(), expected.month(), expected.day());
        if (year != expected.year() || month != expected.month() || day != expected.day() ||
            encoded != static_cast<double>(n)) {
            ++failures;
            ADD_FAILURE() << "day " << n << " (" << expected.toString(Qt::ISODate).toStdString() << ") decodes as "
                          << year << "-" << month << "-" << day << ", encodes as " << encoded;
        }
    }
}

// Each case breaks one part of the date: a day past the month's end, a month or day of zero or
// less, month 13, or a year outside 1 to 9999. Both encoders must refuse it, differing only in the
// message.
TEST(DateRoutinesTest, InvalidDatesRaise)
{
    const struct
    {
        int Year, Month, Day;
    } cases[] = {{2024, 2, 30}, {2023, 2, 29}, {2024, 0, 1}, {2024, 13, 1}, {2024, 4, 31},
                 {0, 1, 1},     {10000, 1, 1}, {2024, 1, 0}, {-5, 1, 1},    {2024, -1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Year << "-" << c.Month << "-" << c.Day);
        EXPECT_EQ(ErrorOf([&] { EncodeDateChecked(c.Year, c.Month, c.Day); }), "Invalid Date");
        // The numbers follow the message without a space or padding: 30 February 2024 gives
        // "Invalid Date2024-2-30".
        const std::string withDate =
            "Invalid Date" + std::to_string(c.Year) + "-" + std::to_string(c.Month) + "-" + std::to_string(c.Day);
        EXPECT_EQ(ErrorOf([&] { EncodeDateCheckedText(c.Year, c.Month, c.Day); }), withDate);
    }
    EXPECT_EQ(EncodeDateCheckedText(2024, 2, 29), Day(2024, 2, 29));
}

// Values outside the calendar never reach an integer conversion.
TEST(DateRoutinesTest, DateTimesOutsideTheCalendarRaise)
{
    // 2958466 and -693594 are the first whole days beyond each end of the calendar, so a limit
    // that is off by one fails here. The others have no usable integer value at all.
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            2958466.0,
                            -693594.0,
                            1.0e300};
    for (const double d : cases) {
        SCOPED_TRACE(d);
        EXPECT_EQ(ErrorOf([&] { YearOfDate(d); }), "Invalid Date");
        EXPECT_EQ(ErrorOf([&] { ISODayOfWeek(d); }), "Invalid Date");
        EXPECT_EQ(ErrorOf([&] { StartOfWeekSunday(d); }), "Invalid Date");
        // Day 0 is valid, so the exception has to come from checking the second argument.
        EXPECT_EQ(ErrorOf([&] { DaysApart(0, d); }), "Invalid Date");
    }
    // The first and last moments of the calendar still decode.
    EXPECT_EQ(YearOfDate(-693593.99), 1);
    // The two values reach past the whole number of their day without leaving it: -693593.99 is
    // still 1 January of year 1, late in the evening. A range check must therefore admit
    // everything short of -693594 and 2958466.
    EXPECT_EQ(YearOfDate(2958465.99), 9999);
}

TEST(DateRoutinesTest, MonthLengthsAndStarts)
{
    const struct
    {
        double Date;
        int DaysInMonth;
        double StartOfMonth;
    } cases[] = {
        {DayAt(2024, 2, 17, 8, 30), 29, DayAt(2024, 2, 1, 8, 30)},
        {DayAt(2023, 2, 28, 0, 0), 28, DayAt(2023, 2, 1, 0, 0)},
        {DayAt(1900, 2, 10, 23, 59), 28, DayAt(1900, 2, 1, 23, 59)},
        {DayAt(2024, 4, 30, 12, 0), 30, DayAt(2024, 4, 1, 12, 0)},
        {DayAt(2024, 12, 31, 18, 0), 31, DayAt(2024, 12, 1, 18, 0)},
        {DayAt(2024, 9, 1, 6, 0), 30, DayAt(2024, 9, 1, 6, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.Date));
        EXPECT_EQ(DaysInMonthOf(c.Date), c.DaysInMonth);
        // The tolerance of 1e-8 days is just under a millisecond. Times such as 08:30 aren't exact
        // in binary, and adding or removing whole days can change the last bits.
        EXPECT_NEAR(StartOfMonth(c.Date), c.StartOfMonth, 1e-8) << Show(StartOfMonth(c.Date));
    }
    // Takes a year number, not a date-time like the routines above.
    EXPECT_EQ(StartOfYear(2024), Day(2024, 1, 1));
    EXPECT_EQ(ErrorOf([] { StartOfYear(0); }), "Invalid Date");
}

TEST(DateRoutinesTest, WeekStartsKeepTheTimeOfDay)
{
    const struct
    {
        double Date;
        double Sunday;
        double Monday;
    } cases[] = {
        // Wednesday 3 April 2024.
        {DayAt(2024, 4, 3, 10, 30), DayAt(2024, 3, 31, 10, 30), DayAt(2024, 4, 1, 10, 30)},
        // A Sunday starts its own week but ends the ISO one.
        {DayAt(2024, 3, 31, 7, 0), DayAt(2024, 3, 31, 7, 0), DayAt(2024, 3, 25, 7, 0)},
        // A Monday.
        {DayAt(2024, 4, 1, 0, 0), DayAt(2024, 3, 31, 0, 0), DayAt(2024, 4, 1, 0, 0)},
        // Saturday 30 December 1899 at 06:00: the week starts before day 0,
        // where the time of day lies in the magnitude of the fraction.
        {0.25, -6.25, -5.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.Date));
        // The last case shows why plain subtraction fails across day 0. Six days before 0.25 is 24
        // December 1899 06:00, stored as -6.25; computing 0.25 - 6 gives -5.75, which reads as 25
        // December 18:00.
        EXPECT_NEAR(StartOfWeekSunday(c.Date), c.Sunday, 1e-8) << Show(StartOfWeekSunday(c.Date));
        EXPECT_NEAR(StartOfISOWeek(c.Date), c.Monday, 1e-8) << Show(StartOfISOWeek(c.Date));
    }
}

TEST(DateRoutinesTest, AddMonthsClampsTheDayAndKeepsTheTime)
{
    // Half a month counts as 15 days, so 15 March 2024 plus 1.5 months is 30 April. The steps of
    // 11, 12, 24, -1, -12 and -13 from January land on either side of a year boundary, where the
    // carry from month to year is easiest to get wrong.
    const struct
    {
        double Date;
        double Months;
        double Expected;
    } cases[] = {
        {Day(2023, 1, 31), 1, Day(2023, 2, 28)},
        {Day(2024, 1, 31), 1, Day(2024, 2, 29)},
        {Day(2024, 1, 30), 1, Day(2024, 2, 29)},
        {Day(2023, 1, 29), 1, Day(2023, 2, 28)},
        {Day(2024, 3, 15), -3, Day(2023, 12, 15)},
        {Day(2024, 3, 15), 1.5, Day(2024, 4, 15) + 15},
        {Day(2024, 3, 31), 1, Day(2024, 4, 30)},
        {Day(2024, 3, 31), -1, Day(2024, 2, 29)},
        {Day(2024, 1, 15), 11, Day(2024, 12, 15)},
        {Day(2024, 1, 15), 12, Day(2025, 1, 15)},
        {Day(2024, 1, 15), 24, Day(2026, 1, 15)},
        {Day(2024, 1, 15), -1, Day(2023, 12, 15)},
        {Day(2024, 1, 15), -12, Day(2023, 1, 15)},
        {Day(2024, 1, 15), -13, Day(2022, 12, 15)},
        {Day(2024, 12, 15), 1, Day(2025, 1, 15)},
        {DayAt(2024, 1, 31, 7, 0), 1, DayAt(2024, 2, 29, 7, 0)},
        // 20 December 1899 06:00 lies before day 0; a month on it is after.
        {-10.25, 1, DayAt(1900, 1, 20, 6, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << Show(c.Date) << " + " << c.Months << " months");
        // In the last case the fraction has to change sign: -10.25 becomes 21.25. Adding
        // December's 31 days directly would give 20.75, which is 19 January 18:00.
        const double result = AddMonths(c.Date, c.Months);
        EXPECT_NEAR(result, c.Expected, 1e-8) << Show(result);
    }
}

// Whole months agree with QDate::addMonths, which clamps the day as well.
TEST(DateRoutinesTest, AddMonthsAgreesWithQtOverManyDays)
{
    // The start dates include the leap days of 2020 and 2024, and steps of up to 27 months either
    // way cross at least two year ends. No time is involved, so the results are compared exactly.
    for (QDate date(2019, 1, 1); date <= QDate(2025, 12, 31); date = date.addDays(1)) {
        for (int months = -27; months <= 27; ++months) {
            const double result = AddMonths(static_cast<double>(DayZero.daysTo(date)), months);
            const double expected = static_cast<double>(DayZero.daysTo(date.addMonths(months)));
            if (result != expected) {
                ADD_FAILURE() << date.toString(Qt::ISODate).toStdString() << " + " << months << " months gives "
                              << Show(result);
                return;
            }
        }
    }
}

TEST(DateRoutinesTest, AddYears)
{
    // The target year decides whether 29 February survives: it stays in 2028 and 1924 but becomes
    // the 28th in 2025 and 2100. A fraction of a year counts in days of a 365.25-day year, so 0.5
    // adds 182.625.
    const struct
    {
        double Date;
        double Years;
        double Expected;
    } cases[] = {
        {Day(2024, 2, 29), 1, Day(2025, 2, 28)},
        {Day(2024, 2, 29), 4, Day(2028, 2, 29)},
        {Day(2024, 2, 29), -100, Day(1924, 2, 29)},
        {Day(2000, 2, 29), 100, Day(2100, 2, 28)},
        {Day(2024, 2, 28), 1, Day(2025, 2, 28)},
        {DayAt(2023, 6, 15, 13, 30), -2, DayAt(2021, 6, 15, 13, 30)},
        {Day(2024, 2, 29), 0.5, Day(2024, 2, 29) + 182.625},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << Show(c.Date) << " + " << c.Years << " years");
        const double result = AddYears(c.Date, c.Years);
        EXPECT_NEAR(result, c.Expected, 1e-8) << Show(result);
    }
}

TEST(DateRoutinesTest, CalendarStepsOutOfRangeRaise)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One month on from December 9999 is the year 10000, and one back from January of year 1 is
    // the year 0; neither exists in this calendar. NaN and 1.0e300 have to be refused before the
    // step is turned into an integer.
    EXPECT_EQ(ErrorOf([] { AddMonths(Day(9999, 12, 1), 1); }), "Invalid Date");
    EXPECT_EQ(ErrorOf([] { AddMonths(Day(1, 1, 31), -1); }), "Invalid Date");
    EXPECT_EQ(ErrorOf([&] { AddMonths(Day(2024, 1, 1), nan); }), "Invalid Date");
    EXPECT_EQ(ErrorOf([] { AddMonths(Day(2024, 1, 1), 1.0e300); }), "Invalid Date");
    EXPECT_EQ(ErrorOf([] { AddYears(Day(1, 6, 1), -1); }), "Invalid Date");
    EXPECT_EQ(ErrorOf([] { AddYears(Day(2024, 1, 1), -1.0e300); }), "Invalid Date");
    EXPECT_EQ(ErrorOf([&] { AddYears(nan, 1); }), "Invalid Date");
}

TEST(DateRoutinesTest, DaysWeeksAndDistances)
{
    // Fractions are kept, not rounded: 1.5 days after 28 February 2024 is noon on the 29th. Halves
    // are exact in binary, so no tolerance is needed.
    EXPECT_EQ(AddDays(Day(2024, 2, 28), 1.5), Day(2024, 2, 29) + 0.5);
    EXPECT_EQ(AddWeeks(Day(2024, 2, 28), -2), Day(2024, 2, 14));
    EXPECT_EQ(AddWeeks(Day(2024, 2, 28), 0.5), Day(2024, 2, 28) + 3.5);
    const struct
    {
        double From, To;
        int Days;
    } cases[] = {
        {DayAt(2024, 3, 1, 22, 0), DayAt(2024, 3, 2, 1, 0), 1},
        {DayAt(2024, 3, 2, 1, 0), DayAt(2024, 3, 1, 22, 0), -1},
        {DayAt(2024, 3, 1, 1, 0), DayAt(2024, 3, 1, 23, 0), 0},
        {Day(2023, 1, 1), Day(2024, 1, 1), 365},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << Show(c.From) << " .. " << Show(c.To));
        // Counts midnights crossed, with a sign, not elapsed time: 22:00 to 01:00 is three hours
        // but one day, while 01:00 to 23:00 is 22 hours and no day.
        EXPECT_EQ(DaysApart(c.From, c.To), c.Days);
    }
}

TEST(DateRoutinesTest, GoldenNumbers)
{
    // The expected value is the year modulo 19, plus 1: 2024 leaves 10 and gives 11. 1918 and 1919
    // sit on the wrap from 19 back to 1.
    const struct
    {
        int Year, Golden;
    } cases[] = {{2024, 11}, {2000, 6}, {1900, 1}, {1919, 1}, {1918, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Year);
        EXPECT_EQ(GoldenNumber(c.Year), c.Golden);
    }
}

TEST(DateRoutinesTest, ClockCanBePinnedAndRestored)
{
    {
        // Pinned in a block of its own, so that the destructor has put the system clock back
        // before the checks that follow it.
        TPinnedClock clock(DayAt(2031, 11, 5, 9, 0));
        EXPECT_EQ(ThisYear(), 2031);
        EXPECT_EQ(CurrentYear(), 2031);
        EXPECT_EQ(CurrentMonth(), 11);
    }
    // Back on the system clock (a run at the turn of a month could see the
    // date change between the two reads; the month is read first).
    const int month = CurrentMonth();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(month, today.month());
    EXPECT_EQ(CurrentYear(), today.year());
    // Noon plus or minus half a day spans the whole of today; the small extra allows for rounding
    // at midnight.
    EXPECT_NEAR(DateClockNow(), static_cast<double>(DayZero.daysTo(today)) + 0.5, 0.5 + 1e-6);
    // The time of day agrees with Qt's local time to within a second or two.
    const QDateTime qtNow = QDateTime::currentDateTime();
    const double expected =
        static_cast<double>(DayZero.daysTo(qtNow.date())) + qtNow.time().msecsSinceStartOfDay() / 86400000.0;
    // The two clocks are read one after the other, hence the allowance of two seconds.
    EXPECT_NEAR(DateClockNow(), expected, 2.0 / 86400);
}

TEST(DateRoutinesTest, ReplaceCharAndDateOrder)
{
    EXPECT_EQ(ReplaceChar(QStringLiteral("3-4-2024"), QLatin1Char('-'), QLatin1Char('.')), QStringLiteral("3.4.2024"));
    // Replacing a character by itself must finish and leave the text alone; a loop that searched
    // until none was left would never end.
    EXPECT_EQ(ReplaceChar(QStringLiteral("a.b"), QLatin1Char('.'), QLatin1Char('.')), QStringLiteral("a.b"));
    EXPECT_EQ(ReplaceChar(QString(), QLatin1Char('x'), QLatin1Char('y')), QString());

    // The expected order agrees with the date letter that comes first: d gives day first, M month
    // first, y year first. "g. e" also counts as year first, and a format without date letters
    // falls back to month first.
    const struct
    {
        const char* Format;
        TDateOrder Order;
    } cases[] = {
        {"dd.MM.yyyy", TDateOrder::doDMY}, {"M/d/yyyy", TDateOrder::doMDY},   {"yyyy-MM-dd", TDateOrder::doYMD},
        {"dd/MM/yyyy", TDateOrder::doDMY}, {"", TDateOrder::doMDY},           {"y/m/d", TDateOrder::doYMD},
        {"g. e", TDateOrder::doYMD},       {"ddd, MMM d", TDateOrder::doDMY}, {"--", TDateOrder::doMDY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(GetDateOrder(QString::fromLatin1(c.Format)), c.Order);
    }
}

// ---------------------------------------------------------------- Easter

// Easter Sunday by the anonymous Gregorian computation (as published by
// Meeus), written independently of the routine under test.
QDate MeeusEaster(int year)
{
    // Traced for 2024: a = 10, b = 20, c = 24, d = 5, e = 0, f = 1, g = 6, h = 4, i = 6, k = 0, l
    // = 5 and m = 0. The sum below is then 4 + 5 + 114 = 123, which gives month 3 and day 31.
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    // The 32 keeps the dividend from going negative, as h is at most 29 and k at most 3. In C++
    // the remainder of a negative number is zero or negative, which would spoil the weekday step.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    // Either 0 or 1; a 1 moves Easter a week earlier. In 1954, a = 16, h = 28 and l = 6 give 456 /
    // 451 = 1, so the date is 18 April and not the 25th.
    const int m = (a + 11 * h + 22 * l) / 451;
    // h + l - 7 * m counts days after 22 March: at zero, 114 / 31 is 3 and 114 % 31 + 1 is 22.
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

TEST(EasterSundayTest, EveryYearAgreesWithAnIndependentComputation)
{
    // Starts with the first full year of the Gregorian calendar.
    for (int year = 1583; year <= 4099; ++year) {
        const QDate expected = MeeusEaster(year);
        const double result = EasterSunday(year);
        if (result != static_cast<double>(DayZero.daysTo(expected))) {
            ADD_FAILURE() << year << ": " << Show(result) << " instead of "
                          << expected.toString(Qt::ISODate).toStdString();
            return;
        }
    }
}

TEST(EasterSundayTest, KnownDates)
{
    // 22 March and 25 April are the earliest and latest possible dates. 1954 and 1981 are years in
    // which the week's correction applies.
    const struct
    {
        int Year;
        double Easter;
    } cases[] = {
        {2024, Day(2024, 3, 31)}, {2025, Day(2025, 4, 20)}, {2019, Day(2019, 4, 21)},
        {1818, Day(1818, 3, 22)}, {2285, Day(2285, 3, 22)}, {1943, Day(1943, 4, 25)},
        {2038, Day(2038, 4, 25)}, {1954, Day(1954, 4, 18)}, {1981, Day(1981, 4, 19)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Year);
        EXPECT_EQ(EasterSunday(c.Year), c.Easter) << Show(EasterSunday(c.Year));
    }
    EXPECT_EQ(ErrorOf([] { EasterSunday(0); }), "Invalid Date");
    EXPECT_EQ(ErrorOf([] { EasterSunday(10000); }), "Invalid Date");
}

// ---------------------------------------------------------------- ISO weeks

TEST(IsoWeekTest, KnownWeeks)
{
    // A week belongs to the year that holds its Thursday. Friday 1 January 2021 follows Thursday
    // 31 December 2020 and so lies in week 53 of 2020; 31 December 2024 precedes Thursday 2
    // January 2025 and lies in week 1 of 2025.
    const struct
    {
        double Date;
        int Week, Year;
    } cases[] = {
        {Day(2021, 1, 1), 53, 2020},  {DayAt(2024, 12, 31, 23, 59), 1, 2025},
        {Day(2014, 12, 29), 1, 2015}, {Day(2016, 1, 1), 53, 2015},
        {Day(2010, 1, 3), 53, 2009},  {Day(2010, 1, 4), 1, 2010},
        {Day(2024, 1, 1), 1, 2024},   {Day(2020, 12, 31), 53, 2020},
        {Day(2023, 1, 1), 52, 2022},  {Day(2026, 1, 4), 1, 2026},
        {Day(2026, 1, 5), 2, 2026},   {Day(2024, 4, 3), 14, 2024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.Date));
        int week = 0, year = 0;
        DateToISOWeek(c.Date, week, year);
        EXPECT_EQ(week, c.Week);
        EXPECT_EQ(year, c.Year);
    }
}

TEST(IsoWeekTest, EveryDayAgreesWithQt)
{
    for (QDate date(1900, 1, 1); date <= QDate(2100, 12, 31); date = date.addDays(1)) {
        // Noon, so that the time of day is shown not to affect week or weekday.
        const double d = static_cast<double>(DayZero.daysTo(date)) + 0.5;
        int expectedYear = 0;
        // Qt also reports the year the week belongs to, which near New Year can differ from the
        // date's own year.
        const int expectedWeek = date.weekNumber(&expectedYear);
        int week = 0, year = 0;
        DateToISOWeek(d, week, year);
        if (week != expectedWeek || year != expectedYear || ISODayOfWeek(d) != date.dayOfWeek()) {
            ADD_FAILURE() << date.toString(Qt::ISODate).toStdString() << ": week " << week << " of " << year
                          << ", weekday " << ISODayOfWeek(d) << "; expected week " << expectedWeek << " of "
                          << expectedYear << ", weekday " << date.dayOfWeek();
            return;
        }
    }
}

TEST(IsoWeekTest, WeeksInYearAgreeWithQt)
{
    // Week 1 contains 4 January, so it starts on 29 December at the earliest and can't reach back
    // to the 28th.
    for (int year = 1583; year <= 4099; ++year) {
        // 28 December always lies in the last week of its year.
        const int expected = QDate(year, 12, 28).weekNumber();
        if (ISOWeeksInYear(year) != expected) {
            ADD_FAILURE() << year << ": " << ISOWeeksInYear(year) << " weeks instead of " << expected;
            return;
        }
    }
}

// ---------------------------------------------------------------- typed dates

// "Now" for the parsing tests: Monday 15 June 2026, 10:00.
double PinnedNow()
{
    // The time of 10:00 is deliberate ballast: parsed dates are compared with whole day numbers,
    // so any of it carried into a result fails the test.
    return DayAt(2026, 6, 15, 10, 0);
}

// One typed text and the day it should read as. Since 0 stands for "no date", 30 December 1899
// itself can't be told apart from a failure.
struct TTypedDate
{
    const char* Text;
    double Expected; // 0: no date
};

void ExpectTypedDates(const TTypedDate* begin, const TTypedDate* end)
{
    for (const TTypedDate* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->Text);
        // The texts contain umlauts and escaped UTF-8 bytes, so they must not be decoded as
        // Latin-1.
        const double result = StrToDateFlexible(QString::fromUtf8(c->Text));
        EXPECT_EQ(result, c->Expected) << Show(result) << " instead of " << Show(c->Expected);
    }
}

TEST(StrToDateFlexibleTest, GermanSettings)
{
    TFormatSettingsScope settings(German);
    TPinnedClock clock(PinnedNow());
    // The table assumes this format and separator. If the locale data differ, ASSERT ends the test
    // here, before a row of misleading mismatches.
    ASSERT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd.MM.yyyy"));
    ASSERT_EQ(FormatSettings().DateSeparator, QLatin1Char('.'));
    // With now in 2026, two-digit years run from 1946 to 2045, so 45 and 46 lie at the two ends of
    // the window. Separators other than the configured dot are accepted, as are stray ones at
    // either end. Dates that don't exist yield 0 and are not moved to a neighbouring day.
    const TTypedDate cases[] = {
        {"3.4.2024", Day(2024, 4, 3)},
        {"3-4-2024", Day(2024, 4, 3)},
        {"3/4/2024", Day(2024, 4, 3)},
        {"3 4 2024", Day(2024, 4, 3)},
        {"3\\4\\2024", Day(2024, 4, 3)},
        {"  03.04.2024 ", Day(2024, 4, 3)},
        {".3.4.2024.", Day(2024, 4, 3)},
        // Two-digit years fall between now - 80 and now + 19 years.
        {"3.4.24", Day(2024, 4, 3)},
        {"3.4.27", Day(2027, 4, 3)},
        {"3.4.19", Day(2019, 4, 3)},
        {"3.4.45", Day(2045, 4, 3)},
        {"3.4.46", Day(1946, 4, 3)},
        {"3.4.00", Day(2000, 4, 3)},
        // Eight and six digits without separators.
        {"20240403", Day(2024, 4, 3)},
        {"03042024", Day(2024, 4, 3)},
        {"030424", Day(2024, 4, 3)},
        // Missing year and month are today's.
        {"3.4", Day(2026, 4, 3)},
        {"17", Day(2026, 6, 17)},
        // Month names, with or without the abbreviation's period.
        {"5 März", Day(2026, 3, 5)},
        {"5. märz 2024", Day(2024, 3, 5)},
        {"5 Jan", Day(2026, 1, 5)},
        {"5. Jan. 2024", Day(2024, 1, 5)},
        {"5. Januar 2024", Day(2024, 1, 5)},
        {"24 Dez 2024", Day(2024, 12, 24)},
        {"März 5 2024", Day(2024, 3, 5)},
        // A year typed first lands in the day and is moved back.
        {"2024.4.3", Day(2024, 4, 3)},
        {"2024-04-03", Day(2024, 4, 3)},
        // Years before 1900 and after 2100 typed with separators stay.
        {"19.05.1850", Day(1850, 5, 19)},
        {"20.01.2150", Day(2150, 1, 20)},
        // No date.
        {"31.2.2024", 0},
        {"29.2.2023", 0},
        {"3.0.2024", 0},
        {"0.4.2024", 0},
        {"3.13.2024", 0},
        {"", 0},
        {"   ", 0},
        {"...", 0},
        {"abc", 0},
        {"99999999999999", 0},
        {"\xd9\xa3.\xd9\xa4.\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4", 0}, // Arabic-Indic digits
    };
    ExpectTypedDates(std::begin(cases), std::end(cases));
}

TEST(StrToDateFlexibleTest, EnglishSettingsMonthFirst)
{
    TFormatSettingsScope settings(EnglishUS);
    TPinnedClock clock(PinnedNow());
    ASSERT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("M/d/yyyy"));
    ASSERT_EQ(FormatSettings().DateSeparator, QLatin1Char('/'));
    // The settings' order applies to plain numbers, so "04032024" is 3 April here, while
    // "13/1/2024" is refused and not reread with the day first. A month name or a leading
    // four-digit year overrides that order.
    const TTypedDate cases[] = {
        {"4/3/2024", Day(2024, 4, 3)},
        {"04/03/2024", Day(2024, 4, 3)},
        {"4-3-2024", Day(2024, 4, 3)},
        {"4 3 2024", Day(2024, 4, 3)},
        {"4/3/24", Day(2024, 4, 3)},
        {"4/3/27", Day(2027, 4, 3)},
        {"4/3/46", Day(1946, 4, 3)},
        {"04032024", Day(2024, 4, 3)},
        {"4/3", Day(2026, 4, 3)},
        {"Apr 3 2024", Day(2024, 4, 3)},
        {"April 3, 2024", Day(2024, 4, 3)},
        {"march 5", Day(2026, 3, 5)},
        // A month name after the day: the day comes first.
        {"3 Apr 2024", Day(2024, 4, 3)},
        {"3-Apr-2024", Day(2024, 4, 3)},
        // Year, month, day.
        {"2024-04-03", Day(2024, 4, 3)},
        {"2024/4/25", Day(2024, 4, 25)},
        {"2024 Apr 3", Day(2024, 4, 3)},
        {"2/30/2024", 0},
        {"13/1/2024", 0},
        {"", 0},
    };
    ExpectTypedDates(std::begin(cases), std::end(cases));
}

TEST(StrToDateFlexibleTest, EnglishSettingsDayFirst)
{
    TFormatSettingsScope settings(EnglishUK);
    TPinnedClock clock(PinnedNow());
    ASSERT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/MM/yyyy"));
    // The language is the same as in the US table, but "03/04/2024" now means 3 April. A month
    // name still works on either side of the day, and a leading year still means year, month, day.
    const TTypedDate cases[] = {
        {"03/04/2024", Day(2024, 4, 3)}, {"3 Apr 2024", Day(2024, 4, 3)}, {"Apr 3 2024", Day(2024, 4, 3)},
        {"3/4/24", Day(2024, 4, 3)},     {"2024-04-03", Day(2024, 4, 3)}, {"31/4/2024", 0},
    };
    ExpectTypedDates(std::begin(cases), std::end(cases));
}

// The window of two-digit years moves with the clock.
TEST(StrToDateFlexibleTest, TwoDigitYearWindowFollowsTheClock)
{
    TFormatSettingsScope settings(German);
    // The window runs from 80 years before to 19 years after the pinned year. In 2081 that is 2001
    // to 2100, so "00" reads as 2100 and "01" as 2001; in 2000 it is 1920 to 2019.
    const struct
    {
        int NowYear;
        const char* Text;
        int Year;
    } cases[] = {
        {2026, "1.1.27", 2027}, {2026, "1.1.45", 2045}, {2026, "1.1.46", 1946}, {2026, "1.1.99", 1999},
        {2026, "1.1.00", 2000}, {2081, "1.1.00", 2100}, {2081, "1.1.01", 2001}, {2000, "1.1.19", 2019},
        {2000, "1.1.20", 1920}, {1999, "1.1.19", 1919},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "now " << c.NowYear << ", " << c.Text);
        // Pinned anew for each case and released at the end of the pass, so no year carries over
        // into the next one.
        TPinnedClock clock(Day(c.NowYear, 7, 1));
        const double result = StrToDateFlexible(QString::fromLatin1(c.Text));
        EXPECT_EQ(result, Day(c.Year, 1, 1)) << Show(result);
    }
}

// Settings without month names (as a locale may lack them) must not turn
// every text into January.
TEST(StrToDateFlexibleTest, SettingsWithoutMonthNames)
{
    TFormatSettings plain;
    // Without abbreviations, an empty name could seem to match any text. The two dates below lie
    // in May and December, so a false January would be noticed; they also rely on the default
    // settings putting the month first.
    plain.ShortMonthNames.clear();
    TFormatSettingsScope settings(plain);
    TPinnedClock clock(PinnedNow());
    EXPECT_EQ(StrToDateFlexible(QStringLiteral("5/3/2024")), Day(2024, 5, 3));
    EXPECT_EQ(StrToDateFlexible(QStringLiteral("12/24/2024")), Day(2024, 12, 24));
}

// Month names are those of the settings in force, however often they change.
TEST(StrToDateFlexibleTest, MonthNamesFollowTheSettingsInForce)
{
    TPinnedClock clock(PinnedNow());
    // The second round goes back to German after English, which would expose month names kept from
    // the previous settings.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            TFormatSettingsScope settings(German);
            EXPECT_EQ(StrToDateFlexible(QStringLiteral("3 Dez 2024")), Day(2024, 12, 3));
            EXPECT_EQ(StrToDateFlexible(QStringLiteral("3 Dec 2024")), 0);
        }
        {
            TFormatSettingsScope settings(EnglishUK);
            EXPECT_EQ(StrToDateFlexible(QStringLiteral("3 Dec 2024")), Day(2024, 12, 3));
            // Only rules out the German reading; what the text gives instead is left open.
            EXPECT_NE(StrToDateFlexible(QStringLiteral("3 Dez 2024")), Day(2024, 12, 3));
        }
    }
}

// Every day 1990-2100 written in the short date format reads back as itself.
TEST(StrToDateFlexibleTest, ShortDateTextsRoundTrip)
{
    TPinnedClock clock(PinnedNow());
    for (const QLocale& locale : {German, EnglishUS, EnglishUK}) {
        TFormatSettingsScope settings(locale);
        const QString format = FormatSettings().ShortDateFormat;
        SCOPED_TRACE(format.toStdString());
        // Reaches to 2100, well past the two-digit window of the pinned clock, so the years have
        // to be read from their full four digits.
        for (QDate date(1990, 1, 1); date <= QDate(2100, 12, 31); date = date.addDays(1)) {
            const QString text = date.toString(format);
            const double result = StrToDateFlexible(text);
            if (result != static_cast<double>(DayZero.daysTo(date))) {
                ADD_FAILURE() << text.toStdString() << " reads as " << Show(result);
                // Leaves only the loop over days, so the remaining locales are still tested.
                break;
            }
        }
    }
}

// A day's short date text is the format's text of that day, whichever format
// came before it, and reads back as that day: numbers with dots, month
// first with the year widened, a month name, year first, year first with
// blanks and a closing dot, and a word after the year.
TEST(ShortDateTextTest, FollowsTheFormatInForceAndReadsBack)
{
    TPinnedClock clock(PinnedNow());
    // "C" comes first and again last, so its format is also used straight after a different one;
    // text or layout remembered from the previous settings would fail there.
    for (const char* name : {"C", "de_DE", "en_US", "ja_JP", "ko_KR", "bg_BG", "C"}) {
        TFormatSettingsScope settings{QLocale(QString::fromLatin1(name))};
        const QString format = FormatSettings().ShortDateFormat;
        SCOPED_TRACE(std::string(name) + " " + format.toStdString());
        for (QDate date(1990, 1, 1); date <= QDate(2100, 12, 31); date = date.addDays(1)) {
            const int64_t day = DayZero.daysTo(date);
            const QString text = ShortDateText(day);
            // Both halves matter: the text may match Qt's and still not be readable, or read back
            // correctly although it differs from the format.
            if (text != date.toString(format) || StrToDateFlexible(text) != static_cast<double>(day)) {
                ADD_FAILURE() << text.toStdString() << " for " << date.toString(Qt::ISODate).toStdString()
                              << " reads as " << Show(StrToDateFlexible(text));
                break;
            }
        }
    }
}

} // namespace
