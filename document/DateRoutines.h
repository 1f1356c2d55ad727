#pragma once
// Calendar arithmetic on date-time values: a date-time is a double counting
// days since 30 December 1899, its fraction being the time of day. Before that
// day the value is negative and, as everywhere in the program, the integer
// part is the date and the magnitude of the fraction the time of day.
//
// Years, months and days are ints; every routine that builds a date checks
// them (years 1 to 9999). A date-time outside 1 January 0001 .. 31 December
// 9999, or one that is not a number, is never converted to an integer: the
// routines that need its date raise "Invalid Date" instead.
//
// "Today" comes from a replaceable clock so that tests can pin it.
#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// The English month names, January first, and weekday names, Sunday first:
// the texts the translation layer translates wherever they are shown.
inline constexpr std::array<const char*, 12> LongMonthNames{"January", "February", "March",     "April",
                                                            "May",     "June",     "July",      "August",
                                                            "September", "October", "November", "December"};
inline constexpr std::array<const char*, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                         "Thursday", "Friday", "Saturday"};

// Returns the local date and time now as a date-time.
using TDateClock = std::function<double()>;

// Puts `clock` in force and returns the one it replaces; an empty function
// puts the system's local clock back.
TDateClock SetDateClock(TDateClock clock);
// The local date and time now, from the clock in force.
double DateClockNow();

// Order of the day, month and year fields in a date format; the numbers are
// those the older settings use.
enum class TDateOrder
{
    doMDY = 0,
    doDMY = 1,
    doYMD = 2
};

// Raises the plain Exception "Invalid Date".
[[noreturn]] void RaiseInvalidDate();

bool IsLeapYear(int year);
bool DateInLeapYear(double d);
void DecodeDateYMD(double d, int& year, int& month, int& day);
int YearOfDate(double d);
int MonthOfDate(double d);
// Raises "Invalid Date" unless 0 < year < 10000 and month and day exist.
double EncodeDateChecked(int year, int month, int day);
// The same; the message carries the date: "Invalid Date2024-2-31".
double EncodeDateCheckedText(int year, int month, int day);
int DaysInMonthOf(double d);
// Days of a month (1 .. 12) in a year.
int DaysInMonth(int year, int month);
// First day of d's month, keeping d's time of day.
double StartOfMonth(double d);
double StartOfYear(int year);
// The Sunday that starts d's week, keeping d's time of day.
double StartOfWeekSunday(double d);
// Monday = 1 .. Sunday = 7.
int ISODayOfWeek(double d);
// The Monday that starts d's ISO week, keeping d's time of day.
double StartOfISOWeek(double d);
int ISOWeeksInYear(int year);
// ISO 8601 week number and the year the week belongs to.
void DateToISOWeek(double d, int& week, int& year);
double AddDays(double d, double n);
double AddWeeks(double d, double n);
// Whole months of n move the month (the day clamped to the new month's
// length); a fraction of n adds 30 days per month; the time of day stays.
double AddMonths(double d, double n);
// Whole years of n move the year (29 February becomes 28 in a common year); a
// fraction of n adds 365.25 days per year; the time of day stays.
double AddYears(double d, double n);
// Whole days from d1 to d2.
int DaysApart(double d1, double d2);
int GoldenNumber(int year);
double EasterSunday(int year);
int ThisYear();
int CurrentYear();
int CurrentMonth();
QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar);
// The first of the letters D, E, M, Y (any case) in `format` decides; none
// gives month-day-year.
TDateOrder GetDateOrder(const QString& format);
// The day `day` (days since 30 December 1899) in the short date format in
// force. Remembered per day and format: a plan's cells repeat a few hundred
// days, and formatting a date through its pattern costs more than all else
// of writing its cell.
QString ShortDateText(int64_t day);
// Reads what a user typed as a date, tolerantly, with the date settings in
// force; 0 when the text is empty or no date. Never raises.
double StrToDateFlexible(const QString& text);
