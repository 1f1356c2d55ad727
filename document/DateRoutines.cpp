#include "document/DateRoutines.h"

#include "document/Language.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include <time.h>

namespace {

// Day numbers of 1 January 0001 and of 1 January 10000.
constexpr double FirstDayNumber = -693593.0;
constexpr double EndDayNumber = 2958466.0;
constexpr double MSecsPerDay = 86400000.0;

// Whole-month and whole-year steps beyond this cannot give a year 1..9999;
// the bound keeps them integers before the year check raises.
constexpr double MaxCalendarStep = 1.0e6;

// Every cell edit stamps the time: the local time comes from localtime_r,
// which reads the zone rules once, where QDateTime looks the zone up anew
// on every call.
double SystemNow()
{
    timespec now{};
    tm local{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !localtime_r(&now.tv_sec, &local)) {
        const QDateTime fallback = QDateTime::currentDateTime();
        return static_cast<double>(QDate(1899, 12, 30).daysTo(fallback.date())) +
               fallback.time().msecsSinceStartOfDay() / MSecsPerDay;
    }
    const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const double msecs = ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + std::min(local.tm_sec, 59)) * 1000.0 +
                         double(now.tv_nsec / 1000000);
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date)) + msecs / MSecsPerDay;
}

TDateClock& ClockInForce()
{
    static TDateClock clock;
    return clock;
}

int FloorMod(std::int64_t value, int divisor)
{
    const auto r = static_cast<int>(value % divisor);
    return r < 0 ? r + divisor : r;
}

// The date of d as a day number, checked before the conversion so that no
// value outside the calendar (or NaN) reaches an integer.
int DayOf(double d)
{
    if (!(d > FirstDayNumber - 1.0 && d < EndDayNumber))
        RaiseInvalidDate();
    return static_cast<int>(d);
}

// The time of day of d as a fraction of a day (the magnitude of d's fraction,
// since a negative date-time keeps its time in the fraction's magnitude).
double TimeOf(double d)
{
    return std::abs(d - std::trunc(d));
}

// The date-time of `day` at the time of day `time`, with the same sign
// convention: before 30 December 1899 the time is subtracted.
double WithTime(double day, double time)
{
    return day >= 0 ? day + time : day - time;
}

bool IsValidDate(int year, int month, int day)
{
    return year > 0 && year < 10000 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// Encodes a date already known to be valid.
double EncodeValidDate(int year, int month, int day)
{
    std::int64_t m = month;
    std::int64_t y = year;
    if (m >= 3) {
        m -= 3;
    } else {
        m += 9;
        y -= 1;
    }
    return static_cast<double>((y % 100) * 1461 / 4 + (y / 100) * 146097 / 4 + (153 * m + 2) / 5 + day - 693900);
}

// Sunday = 1 .. Saturday = 7.
int DayOfWeek(int day)
{
    return FloorMod(static_cast<std::int64_t>(day) - 1, 7) + 1;
}

int ISODayOfWeekOf(int day)
{
    return FloorMod(static_cast<std::int64_t>(day) + 5, 7) + 1;
}

// A number read from a typed date and whether any digit stood there: a typed
// 0 and a missing number differ (year "00" is 2000, a missing year this one).
struct TDateNumber
{
    int Value = 0;
    bool Present = false;
};

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Takes at most `maxChars` digits from the front of `s`, or all digits up to
// a separator that stands within the first five characters, then removes the
// separators that follow. `s` holds only digits and separators.
TDateNumber TakeDateNumber(QString& s, int maxChars, QChar separator)
{
    const qsizetype separatorAt = s.indexOf(separator);
    const qsizetype count = separatorAt >= 0 && separatorAt < 5 ? separatorAt : std::min<qsizetype>(maxChars, s.size());
    TDateNumber number;
    for (qsizetype i = 0; i < count; ++i) {
        number.Value = number.Value * 10 + (s[i].unicode() - u'0');
        number.Present = true;
    }
    qsizetype next = count;
    while (next < s.size() && s[next] == separator)
        ++next;
    s.remove(0, next);
    return number;
}

// Two-digit years fall in the hundred years from 80 years back to 19 ahead.
int WindowedYear(int year, int currentYear)
{
    const int first = currentYear - 80;
    int result = first - FloorMod(first, 100) + year;
    if (result < first)
        result += 100;
    return result;
}

enum class TMonthName
{
    None,
    AtStart,
    Later
};

// Replaces the first occurrence of each abbreviated month name in `s` by the
// month's two-digit number, set apart by separators. Tells whether a name was
// found and whether one stood at the very start.
// The month names as searched for: upper case, without a closing period.
// Kept per thread and remade only when the settings' names change, since
// every date cell of a document read under a named-month format comes here.
const QStringList& SearchedMonthNames()
{
    thread_local QStringList source;
    thread_local QStringList searched;
    const QStringList& names = FormatSettings().ShortMonthNames;
    if (searched.size() != 12 || names != source) {
        source = names;
        searched.clear();
        for (int month = 1; month <= 12; ++month) {
            QString name = names.value(month - 1).toUpper();
            // Some locales end abbreviations with a period ("JAN."); typed
            // texts often omit it, and it may be the date separator as well.
            while (name.endsWith(QLatin1Char('.')))
                name.chop(1);
            searched.append(name);
        }
    }
    return searched;
}

TMonthName ReplaceMonthNames(QString& s, QChar separator)
{
    const QStringList& names = SearchedMonthNames();
    TMonthName found = TMonthName::None;
    for (int month = 1; month <= 12; ++month) {
        const QString& name = names[month - 1];
        if (name.isEmpty())
            continue;
        const qsizetype at = s.indexOf(name);
        if (at < 0)
            continue;
        const QChar digits[2] = {QChar(u'0' + month / 10), QChar(u'0' + month % 10)};
        s.replace(at, name.size(), digits, 2);
        const qsizetype end = at + 2;
        if (end < s.size() && s[end] != separator)
            s.insert(end, separator);
        // No separator goes before a name at the start: it would leave the
        // first number empty.
        if (at == 0) {
            found = TMonthName::AtStart;
        } else {
            if (s[at - 1] != separator)
                s.insert(at, separator);
            if (found == TMonthName::None)
                found = TMonthName::Later;
        }
    }
    return found;
}

double ParseFlexibleDate(const QString& text)
{
    const QChar sep = FormatSettings().DateSeparator;

    QString s = text.trimmed().toUpper();
    for (QChar& c : s) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = sep;
    }
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s[first] == sep)
        ++first;
    while (last > first && s[last - 1] == sep)
        --last;
    s = s.mid(first, last - first);
    if (s.isEmpty())
        return 0.0;

    // Most texts are digits and separators only; they need no name search.
    const bool hasLetters = std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.isLetter(); });
    const TMonthName monthName = hasLetters ? ReplaceMonthNames(s, sep) : TMonthName::None;
    s.removeIf([sep](QChar c) { return !IsAsciiDigit(c) && c != sep; });
    TDateOrder order = GetDateOrder(FormatSettings().ShortDateFormat);
    if (monthName == TMonthName::AtStart) {
        order = TDateOrder::doMDY;
    } else if (monthName == TMonthName::Later && order == TDateOrder::doMDY) {
        // A month name after a number ("3 Apr 2024") puts the day first even
        // in a month-first setting; otherwise the month would be the 3.
        order = TDateOrder::doDMY;
    }

    const bool hasSeparator = s.contains(sep);
    TDateNumber y;
    TDateNumber m;
    TDateNumber d;
    switch (order) {
    case TDateOrder::doMDY:
        m = TakeDateNumber(s, 2, sep);
        d = TakeDateNumber(s, 2, sep);
        y = TakeDateNumber(s, 4, sep);
        break;
    case TDateOrder::doDMY:
        d = TakeDateNumber(s, 2, sep);
        m = TakeDateNumber(s, 2, sep);
        y = TakeDateNumber(s, 4, sep);
        break;
    case TDateOrder::doYMD:
        y = TakeDateNumber(s, s.size() >= 9 ? 4 : 2, sep);
        m = TakeDateNumber(s, 2, sep);
        d = TakeDateNumber(s, 2, sep);
        break;
    }

    // The clock is read only when needed: most texts carry a full date.
    std::optional<double> now;
    const auto today = [&now] {
        if (!now)
            now = DateClockNow();
        return *now;
    };
    int year = y.Present ? y.Value : YearOfDate(today());
    int month = m.Present ? m.Value : MonthOfDate(today());
    int day = d.Value;

    // A four-digit year read as the day ("2024.4.3" in a day-first setting,
    // "3.4.2024" in a year-first one) changes place with the year.
    if (day >= 1001 && year < 32)
        std::swap(day, year);
    if (month >= 1001) {
        if (order == TDateOrder::doMDY) {
            // Year-month-day typed in a month-first setting: the fields
            // stand one place to the left of where they were read.
            if (year < 32) {
                const int typedDay = year;
                year = month;
                month = day;
                day = typedDay;
            }
        } else if (year < 13) {
            std::swap(month, year);
        }
    }
    if (year < 100)
        year = WindowedYear(year, YearOfDate(today()));
    // Digits typed without separators, year first, are read as day, month and
    // year; a date with separators is never taken for such a compact one.
    if (!hasSeparator && (year < 1900 || year > 2100)) {
        const int compactYear = day * 100 + month;
        if (compactYear >= 1900 && compactYear <= 2100) {
            month = year / 100;
            day = year % 100;
            year = compactYear;
        }
    }
    return IsValidDate(year, month, day) ? EncodeValidDate(year, month, day) : 0.0;
}

} // namespace

int DaysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

TDateClock SetDateClock(TDateClock clock)
{
    return std::exchange(ClockInForce(), std::move(clock));
}

double DateClockNow()
{
    const TDateClock& clock = ClockInForce();
    return clock ? clock() : SystemNow();
}

void RaiseInvalidDate()
{
    throw Exception(TranslateText(QStringLiteral("Invalid Date")));
}

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool DateInLeapYear(double d)
{
    return IsLeapYear(YearOfDate(d));
}

void DecodeDateYMD(double d, int& year, int& month, int& day)
{
    std::int64_t j = (static_cast<std::int64_t>(DayOf(d)) + 693900) * 4 - 1;
    const std::int64_t y = j / 146097;
    std::int64_t t = (j - 146097 * y) / 4;
    j = (4 * t + 3) / 1461;
    t = (4 * t + 7 - 1461 * j) / 4;
    const std::int64_t m = (5 * t - 3) / 153;
    day = static_cast<int>((5 * t + 2 - 153 * m) / 5);
    year = static_cast<int>(100 * y + j);
    if (m < 10) {
        month = static_cast<int>(m + 3);
    } else {
        month = static_cast<int>(m - 9);
        ++year;
    }
}

int YearOfDate(double d)
{
    int year, month, day;
    DecodeDateYMD(d, year, month, day);
    return year;
}

int MonthOfDate(double d)
{
    int year, month, day;
    DecodeDateYMD(d, year, month, day);
    return month;
}

double EncodeDateChecked(int year, int month, int day)
{
    if (!IsValidDate(year, month, day))
        RaiseInvalidDate();
    return EncodeValidDate(year, month, day);
}

double EncodeDateCheckedText(int year, int month, int day)
{
    if (!IsValidDate(year, month, day)) {
        throw Exception(TranslateText(QStringLiteral("Invalid Date")) +
                        QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day));
    }
    return EncodeValidDate(year, month, day);
}

int DaysInMonthOf(double d)
{
    int year, month, day;
    DecodeDateYMD(d, year, month, day);
    return DaysInMonth(year, month);
}

double StartOfMonth(double d)
{
    int year, month, day;
    DecodeDateYMD(d, year, month, day);
    return WithTime(EncodeValidDate(year, month, 1), TimeOf(d));
}

double StartOfYear(int year)
{
    return EncodeDateChecked(year, 1, 1);
}

double StartOfWeekSunday(double d)
{
    const int day = DayOf(d);
    return WithTime(day - DayOfWeek(day) + 1, TimeOf(d));
}

int ISODayOfWeek(double d)
{
    return ISODayOfWeekOf(DayOf(d));
}

double StartOfISOWeek(double d)
{
    const int day = DayOf(d);
    return WithTime(day - ISODayOfWeekOf(day) + 1, TimeOf(d));
}

int ISOWeeksInYear(int year)
{
    const int weekday = ISODayOfWeek(EncodeDateChecked(year, 1, 1));
    return weekday == 4 || (weekday == 3 && IsLeapYear(year)) ? 53 : 52;
}

void DateToISOWeek(double d, int& week, int& year)
{
    const int day = DayOf(d);
    year = YearOfDate(d);
    const double fourthOfJanuary = EncodeValidDate(year, 1, 4);
    const int weekdayOfFourth = ISODayOfWeek(fourthOfJanuary);
    int firstMonday = DayOf(StartOfISOWeek(fourthOfJanuary));
    if (weekdayOfFourth > 4) {
        firstMonday += 7;
        if (day < firstMonday) {
            week = 1;
            return;
        }
    } else if (day < firstMonday) {
        --year;
        week = ISOWeeksInYear(year);
        return;
    }
    const int mondayOfWeek = day - ISODayOfWeekOf(day) + 1;
    week = (mondayOfWeek - firstMonday) / 7 + (weekdayOfFourth < 5 ? 1 : 2);
    if (week > ISOWeeksInYear(year)) {
        week = 1;
        ++year;
    }
}

double AddDays(double d, double n)
{
    return d + n;
}

double AddWeeks(double d, double n)
{
    return d + 7 * n;
}

double AddMonths(double d, double n)
{
    int year, month, day;
    DecodeDateYMD(d, year, month, day);
    if (!(std::abs(n) < MaxCalendarStep))
        RaiseInvalidDate();
    const double wholeMonths = std::trunc(n);
    std::int64_t newMonth = month + static_cast<std::int64_t>(wholeMonths);
    std::int64_t newYear = year;
    if (newMonth >= 13) {
        newYear += (newMonth - 1) / 12;
        newMonth %= 12;
        if (newMonth == 0)
            newMonth = 12;
    } else if (newMonth < 1) {
        newYear += newMonth / 12 - 1;
        newMonth = 12 - (-newMonth % 12);
    }
    if (newYear < 1 || newYear > 9999)
        RaiseInvalidDate();
    year = static_cast<int>(newYear);
    month = static_cast<int>(newMonth);
    day = std::min(day, DaysInMonth(year, month));
    return WithTime(EncodeValidDate(year, month, day), TimeOf(d)) + (n - wholeMonths) * 30;
}

double AddYears(double d, double n)
{
    int year, month, day;
    DecodeDateYMD(d, year, month, day);
    if (!(std::abs(n) < MaxCalendarStep))
        RaiseInvalidDate();
    const double wholeYears = std::trunc(n);
    const std::int64_t newYear = year + static_cast<std::int64_t>(wholeYears);
    if (newYear < 1 || newYear > 9999)
        RaiseInvalidDate();
    year = static_cast<int>(newYear);
    day = std::min(day, DaysInMonth(year, month));
    return WithTime(EncodeValidDate(year, month, day), TimeOf(d)) + (n - wholeYears) * 365.25;
}

int DaysApart(double d1, double d2)
{
    return DayOf(d2) - DayOf(d1);
}

int GoldenNumber(int year)
{
    return FloorMod(year, 19) + 1;
}

double EasterSunday(int year)
{
    if (year < 1 || year > 9999)
        RaiseInvalidDate();
    const int g = year % 19;
    const int c = year / 100;
    const int h = (c - c / 4 - (8 * c + 13) / 25 + 19 * g + 15) % 30;
    const int i = h - (h / 28) * (1 - (h / 28) * (29 / (h + 1)) * ((21 - g) / 11));
    const int j = (year + year / 4 + i + 2 - c + c / 4) % 7;
    const int l = i - j;
    const int month = 3 + (l + 40) / 44;
    const int day = l + 28 - 31 * (month / 4);
    return EncodeDateChecked(year, month, day);
}

int ThisYear()
{
    return YearOfDate(DateClockNow());
}

int CurrentYear()
{
    return YearOfDate(DateClockNow());
}

int CurrentMonth()
{
    return MonthOfDate(DateClockNow());
}

QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar)
{
    if (oldChar == newChar)
        return text;
    QString result = text;
    result.replace(oldChar, newChar);
    return result;
}

TDateOrder GetDateOrder(const QString& format)
{
    for (const QChar c : format) {
        switch (c.toUpper().unicode()) {
        case u'D':
            return TDateOrder::doDMY;
        case u'M':
            return TDateOrder::doMDY;
        case u'E':
        case u'Y':
            return TDateOrder::doYMD;
        default:
            break;
        }
    }
    return TDateOrder::doMDY;
}

QString ShortDateText(int64_t day)
{
    struct TMemo
    {
        QString Format;
        QHash<int64_t, QString> Texts;
    };
    thread_local TMemo memo;
    const QString& format = FormatSettings().ShortDateFormat;
    // Dates spread over more days than any plan has are not all kept.
    constexpr qsizetype MaxKeptDays = 1 << 16;
    if (memo.Format != format || memo.Texts.size() >= MaxKeptDays) {
        memo.Format = format;
        memo.Texts.clear();
    }
    const auto found = memo.Texts.constFind(day);
    if (found != memo.Texts.constEnd())
        return *found;
    static const QDate epoch(1899, 12, 30);
    return *memo.Texts.insert(day, epoch.addDays(day).toString(format));
}

double StrToDateFlexible(const QString& text)
{
    try {
        return ParseFlexibleDate(text);
    } catch (const Exception&) {
        // Only a clock that gives no valid date can raise here.
        return 0.0;
    }
}
