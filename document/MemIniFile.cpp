#include "document/MemIniFile.h"

#include "document/AtomicFile.h"
#include "document/DateRoutines.h"
#include "document/IniValueText.h"
#include "document/LZRW1KH.h"
#include "document/Language.h"
#include "document/UserFile.h"
#include "platform/FormatSettings.h"
#include "platform/HugePages.h"
#include "platform/Streams.h"
#include "platform/TextCodec.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The end of the line that starts at `p`: the first CR or LF from there,
// or `end`. Eight characters are compared at once where the machine can:
// a plan's lines are short, but there are millions, and every load looks
// for their ends twice and every read once more.
const QChar* LineEnd(const QChar* p, const QChar* end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    while (end - p >= 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned breaks = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, cr), _mm_cmpeq_epi16(chunk, lf))));
        if (breaks != 0)
            return p + std::countr_zero(breaks) / 2;
        p += 8;
    }
#endif
    while (p < end && *p != u'\r' && *p != u'\n')
        ++p;
    return p;
}

} // namespace

namespace {

// --- Numbers, dates and times as text -----------------------------------
//
// The conversions below follow the format settings in force. Readers return
// false instead of raising, since every typed read falls back to its default.

constexpr int64_t MsPerDay = 86400000;
// Days from 30 December 1899 to 1 January 0001 and to 31 December 9999: the
// dates a short date with four-digit years can show.
constexpr int64_t FirstDay = -693593;
constexpr int64_t LastDay = 2958465;

const QDate& Epoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

[[noreturn]] void InvalidDateTime(double value)
{
    throw EConvertError(TranslateFormat(QStringLiteral("Invalid date-time value: %s"), {QString::number(value)}));
}

// Whole days and the time of day in milliseconds. The value is rounded to
// the millisecond first, so that 07:00, which a double cannot hold exactly,
// never shows as 06:59:59. Before 30 December 1899 the day counts down while
// the time of day still counts up from midnight (-1.25 is 29 December, 06:00).
struct TDayAndTime
{
    int64_t Days;
    int64_t Ms;
};

TDayAndTime SplitDateTime(double value)
{
    if (!std::isfinite(value) || value < FirstDay - 1 || value > LastDay + 1)
        InvalidDateTime(value);
    const double whole = std::trunc(value);
    TDayAndTime result{static_cast<int64_t>(whole), std::llround(std::fabs(value - whole) * MsPerDay)};
    if (result.Ms >= MsPerDay) {
        result.Ms -= MsPerDay;
        result.Days += value < 0 ? -1 : 1;
    }
    if (result.Days < FirstDay || result.Days > LastDay)
        InvalidDateTime(value);
    return result;
}

double CombineDateTime(int64_t days, int64_t ms)
{
    const double time = static_cast<double>(ms) / MsPerDay;
    return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

QString FormatDate(int64_t days)
{
    return Epoch().addDays(days).toString(FormatSettings().ShortDateFormat);
}

QString FormatTime(int64_t ms)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)).toString(FormatSettings().LongTimeFormat);
}

// Reads a text from left to right. Blanks are spaces only: other white space
// never occurs in the values the program writes, so it marks a bad value.
class TScanner
{
public:
    explicit TScanner(QStringView text) : FText(text) {}

    qsizetype Position() const { return FPos; }
    void SetPosition(qsizetype pos) { FPos = pos; }
    bool AtEnd() const { return FPos >= FText.size(); }
    void SkipBlanks()
    {
        while (FPos < FText.size() && FText[FPos] == u' ')
            ++FPos;
    }
    bool Char(QChar c)
    {
        if (AtEnd() || FText[FPos] != c)
            return false;
        ++FPos;
        return true;
    }
    // Reads up to 9 decimal digits (more fail); `digits` tells how many.
    bool Number(int& value, int& digits)
    {
        value = 0;
        digits = 0;
        while (!AtEnd() && FText[FPos] >= u'0' && FText[FPos] <= u'9') {
            if (++digits > 9)
                return false;
            value = value * 10 + (FText[FPos].unicode() - u'0');
            ++FPos;
        }
        return digits > 0;
    }
    // Reads `word` ignoring case.
    bool Word(const QString& word)
    {
        if (word.isEmpty() || FText.size() - FPos < word.size())
            return false;
        if (FText.mid(FPos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        FPos += word.size();
        return true;
    }

private:
    QStringView FText;
    qsizetype FPos = 0;
};

enum class TDateOrder
{
    MDY,
    DMY,
    YMD
};

// The order of day, month and year in the short date format: the first of
// its field letters decides.
TDateOrder DateOrder()
{
    for (const QChar c : FormatSettings().ShortDateFormat) {
        if (c == u'd')
            return TDateOrder::DMY;
        if (c == u'M')
            return TDateOrder::MDY;
        if (c == u'y')
            return TDateOrder::YMD;
    }
    return TDateOrder::MDY;
}

// A two-digit year falls between now - 80 and now + 19 years.
int ExpandYear(int year, int digits)
{
    if (digits > 2)
        return year;
    const int lowest = QDate::currentDate().year() - 80;
    int expanded = lowest / 100 * 100 + year;
    if (expanded < lowest)
        expanded += 100;
    return expanded;
}

// The text a short date format writes after its last field, quotes removed
// and blanks trimmed: "г." of "d.MM.yyyy 'г'.". Kept per format, as
// every stamp of a document is read with the same one.
const QString& DateSuffixOf(const QString& format)
{
    thread_local std::optional<QString> source;
    thread_local QString suffix;
    if (source && *source == format)
        return suffix;
    source = format;
    qsizetype last = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'\'')
            quoted = !quoted;
        else if (!quoted && (format[i] == u'd' || format[i] == u'M' || format[i] == u'y'))
            last = i;
    }
    suffix.clear();
    for (qsizetype i = last + 1; i < format.size(); ++i) {
        if (format[i] != u'\'')
            suffix += format[i];
        else if (i + 1 < format.size() && format[i + 1] == u'\'')
            suffix += format[++i];
    }
    suffix = suffix.trimmed();
    return suffix;
}

// Three numbers separated by the date separator (blanks allowed around it),
// in the short date format's order; a trailing separator is allowed, as some
// locales end their dates with one, and so is the text the format writes
// after its last field ("5.01.2026 г.").
bool ScanDate(TScanner& scanner, int64_t& days)
{
    const QChar separator = FormatSettings().DateSeparator;
    int n[3];
    int digits[3];
    scanner.SkipBlanks();
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            scanner.SkipBlanks();
            if (!scanner.Char(separator))
                return false;
            scanner.SkipBlanks();
        }
        if (!scanner.Number(n[k], digits[k]))
            return false;
    }
    scanner.Char(separator);
    if (const QString& suffix = DateSuffixOf(FormatSettings().ShortDateFormat); !suffix.isEmpty()) {
        const qsizetype afterNumbers = scanner.Position();
        scanner.SkipBlanks();
        if (!scanner.Word(suffix))
            scanner.SetPosition(afterNumbers);
    }
    int year;
    int month;
    int day;
    switch (DateOrder()) {
    case TDateOrder::DMY:
        day = n[0], month = n[1], year = ExpandYear(n[2], digits[2]);
        break;
    case TDateOrder::YMD:
        year = ExpandYear(n[0], digits[0]), month = n[1], day = n[2];
        break;
    default:
        month = n[0], day = n[1], year = ExpandYear(n[2], digits[2]);
        break;
    }
    const QDate date(year, month, day);
    if (year < 1 || year > 9999 || !date.isValid())
        return false;
    days = Epoch().daysTo(date);
    return true;
}

// Hours and minutes, optionally seconds, separated by the time separator,
// optionally followed by the AM or PM designator (of the settings or in
// English), as older files written with a 12-hour clock have them.
bool ScanTime(TScanner& scanner, int64_t& ms)
{
    const TFormatSettings& settings = FormatSettings();
    int hour;
    int minute;
    int second = 0;
    int digits;
    scanner.SkipBlanks();
    if (!scanner.Number(hour, digits))
        return false;
    scanner.SkipBlanks();
    if (!scanner.Char(settings.TimeSeparator))
        return false;
    scanner.SkipBlanks();
    if (!scanner.Number(minute, digits))
        return false;
    const qsizetype afterMinutes = scanner.Position();
    scanner.SkipBlanks();
    if (scanner.Char(settings.TimeSeparator)) {
        scanner.SkipBlanks();
        if (!scanner.Number(second, digits))
            return false;
    } else {
        scanner.SetPosition(afterMinutes);
    }
    const qsizetype beforeDesignator = scanner.Position();
    scanner.SkipBlanks();
    const bool am = scanner.Word(settings.TimeAMString) || scanner.Word(QStringLiteral("AM"));
    const bool pm = !am && (scanner.Word(settings.TimePMString) || scanner.Word(QStringLiteral("PM")));
    if (am || pm) {
        if (hour > 12)
            return false;
        hour = hour % 12 + (pm ? 12 : 0);
    } else {
        scanner.SetPosition(beforeDesignator);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    ms = (static_cast<int64_t>(hour) * 3600 + minute * 60 + second) * 1000;
    return true;
}

// The day of a date text with a month name, as StrToDateFlexible reads it,
// or 0. A plan's stamps repeat few dates, so the days read are kept while
// all the reading depends on stays the same: the date settings, and the
// clock's year and month (for a missing or two-digit year, a missing month).
double NamedMonthDay(QStringView date)
{
    struct TMemo
    {
        QString Format;
        QChar Separator;
        QStringList Months;
        int Year = 0;
        int Month = 0;
        QHash<QString, double> Days;
    };
    thread_local TMemo memo;
    // A clock outside the calendar gives no year: the reader decides alone.
    const double now = DateClockNow();
    if (!(now > FirstDay - 1 && now < LastDay + 1))
        return StrToDateFlexible(date.toString());
    int year;
    int month;
    int day;
    DecodeDateYMD(now, year, month, day);
    const TFormatSettings& settings = FormatSettings();
    // Dates spread over more days than any plan's stamps are not all kept.
    constexpr qsizetype MaxKeptDates = 1 << 12;
    if (memo.Year != year || memo.Month != month || memo.Separator != settings.DateSeparator ||
        memo.Format != settings.ShortDateFormat || memo.Months != settings.ShortMonthNames ||
        memo.Days.size() >= MaxKeptDates) {
        memo.Year = year;
        memo.Month = month;
        memo.Separator = settings.DateSeparator;
        memo.Format = settings.ShortDateFormat;
        memo.Months = settings.ShortMonthNames;
        memo.Days.clear();
    }
    // Looked up in place; only a new date is copied.
    const auto found = memo.Days.constFind(QString::fromRawData(date.data(), date.size()));
    if (found != memo.Days.constEnd())
        return *found;
    const QString text = date.toString();
    return *memo.Days.insert(text, StrToDateFlexible(text));
}

// A date whose month is a name ("12 Dec 2026"), as a short date format
// with "MMM" writes it, optionally followed by a time. The date is read the
// way date cells are, so a stamp written under one format reads under
// another; a text without a month name is left to the numeric reader.
bool ScanNamedMonthDateTime(QStringView text, bool withTime, int64_t& days, int64_t& ms)
{
    // The words are set apart by blanks; the date is the words before the
    // first that holds the time separator, joined by single blanks.
    const QChar timeSeparator = FormatSettings().TimeSeparator;
    const qsizetype n = text.size();
    qsizetype dateStart = -1;
    qsizetype dateEnd = -1;
    qsizetype timeStart = -1;
    bool singleBlanks = true;
    for (qsizetype at = 0;;) {
        while (at < n && text[at] == u' ')
            ++at;
        if (at == n)
            break;
        const qsizetype start = at;
        while (at < n && text[at] != u' ')
            ++at;
        if (text.mid(start, at - start).contains(timeSeparator)) {
            timeStart = start;
            break;
        }
        if (dateStart < 0)
            dateStart = start;
        else if (start - dateEnd != 1)
            singleBlanks = false;
        dateEnd = at;
    }
    if (dateStart < 0 || (timeStart >= 0 && !withTime))
        return false;
    QStringView date = text.mid(dateStart, dateEnd - dateStart);
    QString joined;
    if (!singleBlanks) {
        joined = date.toString().split(u' ', Qt::SkipEmptyParts).join(u' ');
        date = joined;
    }
    if (std::none_of(date.cbegin(), date.cend(), [](QChar c) { return c.isLetter(); }))
        return false;
    const double day = NamedMonthDay(date);
    if (day == 0 || day < FirstDay || day > LastDay)
        return false;
    days = static_cast<int64_t>(day);
    ms = 0;
    if (timeStart < 0)
        return true;
    TScanner scanner(text.mid(timeStart));
    if (!ScanTime(scanner, ms))
        return false;
    scanner.SkipBlanks();
    return scanner.AtEnd();
}

bool TryStrToDate(QStringView text, double& value)
{
    TScanner scanner(text);
    int64_t days;
    int64_t ms;
    if (ScanDate(scanner, days)) {
        scanner.SkipBlanks();
        if (!scanner.AtEnd())
            return false;
    } else if (!ScanNamedMonthDateTime(text, false, days, ms)) {
        return false;
    }
    value = static_cast<double>(days);
    return true;
}

} // namespace

bool TryStrToTime(QStringView text, double& value)
{
    TScanner scanner(text);
    int64_t ms;
    if (!ScanTime(scanner, ms))
        return false;
    scanner.SkipBlanks();
    if (!scanner.AtEnd())
        return false;
    value = static_cast<double>(ms) / MsPerDay;
    return true;
}

namespace {

// A date, optionally followed by a time; or a time alone (on day 0).
bool TryStrToDateTime(QStringView text, double& value)
{
    TScanner scanner(text);
    int64_t days;
    int64_t ms = 0;
    if (ScanDate(scanner, days)) {
        scanner.SkipBlanks();
        if (!scanner.AtEnd() && !ScanTime(scanner, ms))
            return false;
        scanner.SkipBlanks();
        if (!scanner.AtEnd())
            return false;
        value = CombineDateTime(days, ms);
        return true;
    }
    if (ScanNamedMonthDateTime(text, true, days, ms)) {
        value = CombineDateTime(days, ms);
        return true;
    }
    return TryStrToTime(text, value);
}

// Decimal or "$"-hexadecimal, after leading blanks and an optional sign.
// Hexadecimal texts may use all 32 bits ("$FFFFFFFF" is -1); decimal ones
// must lie in the range of a 32-bit integer.
bool TryStrToInt(QStringView text, int32_t& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const bool hex = i < n && text[i] == u'$';
    if (hex)
        ++i;
    if (i == n)
        return false;
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t v = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (v > limit)
            return false;
    }
    const uint32_t bits = static_cast<uint32_t>(v);
    value = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

// Blanks around the number are allowed; the decimal separator is the one in
// force, and there are no thousand separators. "NAN", "INF" and "-INF" read
// back what FloatToStr writes for those values.
bool TryStrToFloat(QStringView text, double& value)
{
    text = text.trimmed();
    if (text.compare(u"NAN", Qt::CaseInsensitive) == 0) {
        value = std::nan("");
        return true;
    }
    if (text.compare(u"INF", Qt::CaseInsensitive) == 0 || text.compare(u"-INF", Qt::CaseInsensitive) == 0) {
        value = text.startsWith(u'-') ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    const QChar separator = FormatSettings().DecimalSeparator;
    std::string ascii;
    ascii.reserve(static_cast<size_t>(text.size()));
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digits = [&] {
        const size_t before = ascii.size();
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ascii += static_cast<char>(text[i++].unicode());
        return ascii.size() - before;
    };
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            ascii += '-';
        ++i;
    }
    size_t mantissa = digits();
    if (i < n && text[i] == separator) {
        ++i;
        ascii += '.';
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        ascii += 'e';
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ascii += static_cast<char>(text[i++].unicode());
        if (digits() == 0)
            return false;
    }
    if (i != n)
        return false;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return result.ec == std::errc() && result.ptr == ascii.data() + ascii.size();
}

// The shortest digits that read back as the same double, written plainly for
// decimal exponents -4 to 14 and in scientific form ("1.5E-7", "1E20")
// outside them, with the decimal separator in force.
QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    QString out;
    if (text.front() == '-') {
        out += u'-';
        text.remove_prefix(1);
    }
    const size_t e = text.find('e');
    std::string digits(1, text[0]);
    if (e > 1)
        digits.append(text.substr(2, e - 2));
    std::string_view exponentText = text.substr(e + 1);
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    const QChar separator = FormatSettings().DecimalSeparator;
    const auto fromAscii = [](std::string_view s) {
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    };
    const std::string_view all(digits);
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out += u'0';
            out += separator;
            out += QString(-exponent - 1, u'0');
            out += fromAscii(all);
        } else if (all.size() <= static_cast<size_t>(exponent) + 1) {
            out += fromAscii(all);
            out += QString(exponent + 1 - static_cast<int>(all.size()), u'0');
        } else {
            out += fromAscii(all.substr(0, static_cast<size_t>(exponent) + 1));
            out += separator;
            out += fromAscii(all.substr(static_cast<size_t>(exponent) + 1));
        }
    } else {
        out += fromAscii(all.substr(0, 1));
        if (all.size() > 1) {
            out += separator;
            out += fromAscii(all.substr(1));
        }
        out += u'E';
        out += QString::number(exponent);
    }
    return out;
}


} // namespace

// --- TCustomIniFile --------------------------------------------------------

bool TryIniTextToInteger(QStringView text, int32_t& value)
{
    if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        QString hex = QStringLiteral("$");
        hex += text.mid(2);
        return TryStrToInt(hex, value);
    }
    return TryStrToInt(text, value);
}

bool TryIniTextToDateTime(QStringView text, double& value)
{
    return !text.isEmpty() && TryStrToDateTime(text, value);
}

int32_t TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int32_t defaultValue) const
{
    int32_t value;
    return TryIniTextToInteger(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int32_t value)
{
    WriteString(section, ident, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadDate(const QString& section, const QString& ident, double defaultValue) const
{
    const QString text = ReadString(section, ident, QString());
    double value;
    return !text.isEmpty() && TryStrToDate(text, value) ? value : defaultValue;
}

double TCustomIniFile::ReadDateTime(const QString& section, const QString& ident, double defaultValue) const
{
    double value;
    return TryIniTextToDateTime(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

double TCustomIniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) const
{
    const QString text = ReadString(section, ident, QString());
    double value;
    return !text.isEmpty() && TryStrToFloat(text, value) ? value : defaultValue;
}

double TCustomIniFile::ReadTime(const QString& section, const QString& ident, double defaultValue) const
{
    const QString text = ReadString(section, ident, QString());
    double value;
    return !text.isEmpty() && TryStrToTime(text, value) ? value : defaultValue;
}

void TCustomIniFile::WriteDate(const QString& section, const QString& ident, double value)
{
    WriteString(section, ident, FormatDate(SplitDateTime(value).Days));
}

void TCustomIniFile::WriteDateTime(const QString& section, const QString& ident, double value)
{
    const TDayAndTime split = SplitDateTime(value);
    QString text = FormatDate(split.Days);
    if (split.Ms != 0)
        text += u' ' + FormatTime(split.Ms);
    WriteString(section, ident, text);
}

void TCustomIniFile::WriteFloat(const QString& section, const QString& ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

void TCustomIniFile::WriteTime(const QString& section, const QString& ident, double value)
{
    WriteString(section, ident, FormatTime(SplitDateTime(value).Ms));
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& ident) const
{
    TStringList names;
    ReadSection(section, names);
    return names.IndexOf(ident) >= 0;
}

// --- TMemIniFile -----------------------------------------------------------

uint32_t TMemIniFile::TFoldIndex::Hash(QStringView name)
{
    // FNV-1a over the case-folded code points, as the comparison folds them.
    uint64_t hash = 14695981039346656037ull;
    const auto* p = reinterpret_cast<const char16_t*>(name.data());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c += 32;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            c = QChar::toCaseFolded(QChar::surrogateToUcs4(static_cast<char16_t>(c), p[i + 1]));
            ++i;
        } else {
            c = QChar::toCaseFolded(c);
        }
        hash = (hash ^ c) * 1099511628211ull;
    }
    return static_cast<uint32_t>(hash ^ hash >> 32);
}

bool TMemIniFile::TFoldIndex::Equal(QStringView a, QStringView b)
{
    // The comparison pairs code units one to one, so names of different
    // lengths never match.
    if (a.size() != b.size())
        return false;
    const auto* p = reinterpret_cast<const char16_t*>(a.data());
    const auto* q = reinterpret_cast<const char16_t*>(b.data());
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t c = p[i];
        const char16_t d = q[i];
        if (c == d)
            continue;
        // ASCII letters fold among themselves; anything else (the Kelvin
        // sign folds to "k") is left to the comparison itself.
        if (c >= 0x80 || d >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if ((c | 0x20) != (d | 0x20) || (c | 0x20) < u'a' || (c | 0x20) > u'z')
            return false;
    }
    return true;
}

void TMemIniFile::TFoldIndex::Clear()
{
    FSlots.clear();
    FSlots.shrink_to_fit();
    FCount = 0;
}

void TMemIniFile::TFoldIndex::Add(int position, uint32_t hash)
{
    if ((FCount + 1) * 4 > FSlots.size() * 3)
        Grow(std::max<size_t>(16, FSlots.size() * 2));
    Place(SlotOf(hash, position));
    ++FCount;
}

void TMemIniFile::TFoldIndex::Grow(size_t size)
{
    std::vector<uint64_t> fresh;
    fresh.reserve(size);
    AdviseHugePages(fresh.data(), size * sizeof(uint64_t));
    fresh.resize(size, 0);
    std::vector<uint64_t> old = std::exchange(FSlots, std::move(fresh));
    for (const uint64_t slot : old) {
        if (slot != 0)
            Place(slot);
    }
}

void TMemIniFile::TFoldIndex::Place(uint64_t slot)
{
    const size_t mask = FSlots.size() - 1;
    size_t i = static_cast<uint32_t>(slot >> 32) & mask;
    while (FSlots[i] != 0)
        i = (i + 1) & mask;
    FSlots[i] = slot;
}

namespace {

// The name part of an ini line; null when the line has no "=".
QStringView NameOf(QStringView line)
{
    const qsizetype separator = line.indexOf(u'=');
    return separator < 0 ? QStringView() : line.left(separator);
}

} // namespace

namespace {

// Up to this many lines a section is searched line by line; a larger one
// builds a hash index of its key names on first use.
constexpr int LinearSearchLimit = 8;

// The first of `count` lines (a null name is none) named `name`, or -1:
// through `index` when there are many, built on first use (`built` says
// whether it is). The index type is the storage's own.
template <typename TIndex, typename TNameAt>
int FindFirstKey(TIndex& index, QStringView name, int count, TNameAt nameAt, bool& built)
{
    if (count <= LinearSearchLimit) {
        for (int i = 0; i < count; ++i) {
            const QStringView candidate = nameAt(i);
            if (!candidate.isNull() && TIndex::Equal(candidate, name))
                return i;
        }
        return -1;
    }
    if (!built) {
        index.Clear();
        for (int i = 0; i < count; ++i) {
            const QStringView candidate = nameAt(i);
            if (!candidate.isNull())
                index.FindOrInsert(i, nameAt);
        }
        built = true;
    }
    return index.Find(name, nameAt);
}

} // namespace

struct TMemIniFile::TSection
{
    explicit TSection(const QString& name) : Name(name)
    {
        // AddSection hands the lines out, so they may change behind our back:
        // any change makes the key index stale.
        Lines.OnChange = [this](TStringList&) { KeyIndexValid = false; };
    }
    TSection(const TSection&) = delete;
    TSection& operator=(const TSection&) = delete;

    QStringView NameAt(int line) const { return NameOf(Lines[line]); }
    // Index of the first line named `name`, or -1.
    int FindKey(QStringView name) const;

    QString Name;
    TStringList Lines;
    // The first line of each key name; built on first use in a large
    // section, dropped by any change of the lines that WriteString does not
    // carry over itself.
    mutable TFoldIndex KeyIndex;
    mutable bool KeyIndexValid = false;
};

int TMemIniFile::TSection::FindKey(QStringView name) const
{
    return FindFirstKey(KeyIndex, name, Lines.Count(), [this](int p) { return NameAt(p); }, KeyIndexValid);
}

TMemIniFile::TMemIniFile(const QString& fileName) : TCustomIniFile(fileName)
{
    LoadValues();
}

TMemIniFile::TMemIniFile(const QString& fileName, const TReadProbe& probe) : TCustomIniFile(fileName)
{
    LoadValues(probe);
}

TMemIniFile::~TMemIniFile() = default;

// --- Sections, read or owned -----------------------------------------------

TMemIniFile::TSection* TMemIniFile::OwnedSection(size_t section) const
{
    const TSectionSlot& slot = FSections[section];
    return slot.NameLength == Owned ? FOwned[slot.NameStart].get() : nullptr;
}

TMemIniFile::TSection& TMemIniFile::OwnSection(size_t section)
{
    if (TSection* owned = OwnedSection(section))
        return *owned;
    auto owned = std::make_unique<TSection>(SectionName(section).toString());
    const int count = LinesOf(section);
    owned->Lines.SetCapacity(count);
    for (int i = 0; i < count; ++i)
        owned->Lines.Add(LineOf(section, i).toString());
    owned->KeyIndexValid = false;
    FKeyIndexes.erase(section);
    TSectionSlot& slot = FSections[section];
    slot = TSectionSlot{static_cast<uint32_t>(FOwned.size()), Owned, 0, 0};
    FOwned.push_back(std::move(owned));
    return *FOwned.back();
}

QStringView TMemIniFile::SectionName(size_t section) const
{
    const TSectionSlot& slot = FSections[section];
    if (slot.NameLength == Owned)
        return FOwned[slot.NameStart]->Name;
    return QStringView(FText).mid(slot.NameStart, slot.NameLength);
}

int TMemIniFile::LinesOf(size_t section) const
{
    if (const TSection* owned = OwnedSection(section))
        return owned->Lines.Count();
    return static_cast<int>(FSections[section].Lines);
}

QStringView TMemIniFile::TextLine(uint32_t start) const
{
    const QChar* const begin = FText.constData() + start;
    const QChar* const end = FText.constData() + FText.size();
    return QStringView(begin, LineEnd(begin, end) - begin);
}

QStringView TMemIniFile::LineOf(size_t section, int line) const
{
    if (const TSection* owned = OwnedSection(section))
        return owned->Lines[line];
    return TextLine(FLineStarts[FSections[section].FirstLine + static_cast<uint32_t>(line)]);
}

int TMemIniFile::FindSection(QStringView name) const
{
    return FSectionIndex.Find(name, [this](int p) { return SectionName(static_cast<size_t>(p)); });
}

int TMemIniFile::FindKey(size_t section, QStringView name) const
{
    if (const TSection* owned = OwnedSection(section))
        return owned->FindKey(name);
    const int count = LinesOf(section);
    const auto nameAt = [this, section](int p) { return NameOf(LineOf(section, p)); };
    if (count <= LinearSearchLimit) {
        TFoldIndex none;
        bool built = false;
        return FindFirstKey(none, name, count, nameAt, built);
    }
    auto [it, inserted] = FKeyIndexes.try_emplace(section);
    bool built = !inserted;
    return FindFirstKey(it->second, name, count, nameAt, built);
}

size_t TMemIniFile::AppendSection(const QString& name)
{
    const bool first = FindSection(name) < 0;
    FSections.push_back(TSectionSlot{static_cast<uint32_t>(FOwned.size()), Owned, 0, 0});
    FOwned.push_back(std::make_unique<TSection>(name));
    const size_t section = FSections.size() - 1;
    if (first)
        FSectionIndex.Insert(static_cast<int>(section),
                             [this](int p) { return SectionName(static_cast<size_t>(p)); });
    return section;
}

void TMemIniFile::RebuildSectionIndex()
{
    FSectionIndex.Clear();
    const auto nameAt = [this](int p) { return SectionName(static_cast<size_t>(p)); };
    for (size_t i = 0; i < FSections.size(); ++i)
        FSectionIndex.FindOrInsert(static_cast<int>(i), nameAt);
}

TStringList& TMemIniFile::AddSection(const QString& name)
{
    return OwnSection(AppendSection(name)).Lines;
}

QString TMemIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    const int s = FindSection(section);
    if (s < 0)
        return defaultValue;
    const int i = FindKey(size_t(s), ident);
    if (i < 0)
        return defaultValue;
    const QStringView line = LineOf(size_t(s), i);
    return line.mid(line.indexOf(u'=') + 1).toString();
}

void TMemIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    const int found = FindSection(section);
    const size_t index = found < 0 ? AppendSection(section) : size_t(found);
    TSection* s = &OwnSection(index);
    const int i = s->FindKey(ident);
    // Carry an index over the change rather than rebuilding it, so that
    // writing many keys into a large section stays linear.
    const bool indexed = s->KeyIndexValid;
    const QString line = ident + u'=' + value;
    if (i >= 0) {
        s->Lines.SetStrings(i, line);
        s->KeyIndexValid = indexed;
        return;
    }
    s->Lines.Add(line);
    // A key holding "=" gives a line named by the key's front part, which
    // may be there already: let the index be built again then.
    if (indexed && !ident.contains(u'=')) {
        s->KeyIndex.Insert(s->Lines.Count() - 1, [s](int p) { return s->NameAt(p); });
        s->KeyIndexValid = true;
    }
}

void TMemIniFile::ReadSection(const QString& section, TStringList& strings) const
{
    strings.BeginUpdate();
    strings.Clear();
    ForEachSectionLine(section, [&strings](QStringView line) {
        const QStringView name = NameOf(line);
        strings.Add(name.isNull() ? QString() : name.toString());
    });
    strings.EndUpdate();
}

void TMemIniFile::ReadSections(TStringList& strings) const
{
    strings.BeginUpdate();
    strings.Clear();
    for (size_t i = 0; i < FSections.size(); ++i)
        strings.Add(SectionName(i).toString());
    strings.EndUpdate();
}

void TMemIniFile::ForEachSection(const std::function<void(QStringView)>& visit) const
{
    for (size_t i = 0; i < FSections.size(); ++i)
        visit(SectionName(i));
}

void TMemIniFile::ReadSectionValues(const QString& section, TStringList& strings) const
{
    strings.BeginUpdate();
    strings.Clear();
    const int s = FindSection(section);
    if (s >= 0) {
        if (const TSection* owned = OwnedSection(size_t(s)))
            strings.AddStrings(owned->Lines);
        else
            ForEachSectionLine(section, [&strings](QStringView line) { strings.Add(line.toString()); });
    }
    strings.EndUpdate();
}

void TMemIniFile::ForEachSectionLine(const QString& section, const std::function<void(QStringView)>& visit) const
{
    const int s = FindSection(section);
    if (s < 0)
        return;
    const int count = LinesOf(size_t(s));
    for (int i = 0; i < count; ++i)
        visit(LineOf(size_t(s), i));
}

bool TMemIniFile::ValueExists(const QString& section, const QString& ident) const
{
    // A line without "=" is named "" too: only that name needs the walk.
    if (ident.isEmpty())
        return TCustomIniFile::ValueExists(section, ident);
    const int s = FindSection(section);
    return s >= 0 && FindKey(size_t(s), ident) >= 0;
}

int64_t TMemIniFile::LineCount() const
{
    int64_t total = 0;
    for (size_t i = 0; i < FSections.size(); ++i)
        total += 1 + LinesOf(i);
    return total;
}

int TMemIniFile::SectionLineCount(const QString& section) const
{
    const int s = FindSection(section);
    return s < 0 ? 0 : LinesOf(size_t(s));
}

int64_t TMemIniFile::HeldBytes() const
{
    int64_t bytes = FText.capacity() * int64_t(sizeof(QChar));
    bytes += int64_t(FLineStarts.capacity() * sizeof(uint32_t));
    bytes += int64_t(FSections.capacity() * sizeof(TSectionSlot));
    bytes += int64_t(FOwned.capacity() * sizeof(std::unique_ptr<TSection>));
    bytes += FSectionIndex.HeldBytes();
    for (const auto& [section, index] : FKeyIndexes)
        bytes += int64_t(sizeof(section)) + int64_t(sizeof(index)) + index.HeldBytes();
    for (const auto& owned : FOwned) {
        if (!owned)
            continue;
        bytes += int64_t(sizeof(TSection)) + owned->Name.capacity() * int64_t(sizeof(QChar)) +
                 owned->KeyIndex.HeldBytes();
        for (int i = 0; i < owned->Lines.Count(); ++i)
            bytes += int64_t(sizeof(QString)) + owned->Lines[i].capacity() * int64_t(sizeof(QChar));
    }
    return bytes;
}

void TMemIniFile::EraseSection(const QString& section)
{
    const int s = FindSection(section);
    if (s < 0)
        return;
    if (OwnedSection(size_t(s)))
        FOwned[FSections[size_t(s)].NameStart].reset();
    FSections.erase(FSections.begin() + s);
    // Positions after it have moved, and a later section of the same name
    // may now come first.
    FKeyIndexes.clear();
    RebuildSectionIndex();
}

void TMemIniFile::DeleteKey(const QString& section, const QString& ident)
{
    const int s = FindSection(section);
    if (s < 0)
        return;
    const int i = FindKey(size_t(s), ident);
    if (i >= 0)
        OwnSection(size_t(s)).Lines.Delete(i);
}

void TMemIniFile::Clear()
{
    FSectionIndex.Clear();
    FKeyIndexes.clear();
    FSections.clear();
    FSections.shrink_to_fit();
    FOwned.clear();
    FLineStarts.clear();
    FLineStarts.shrink_to_fit();
    FText = QString();
}

void TMemIniFile::GetStrings(TStringList& list) const
{
    list.BeginUpdate();
    for (size_t s = 0; s < FSections.size(); ++s) {
        list.Add(u'[' + SectionName(s).toString() + u']');
        if (const TSection* owned = OwnedSection(s)) {
            list.AddStrings(owned->Lines);
        } else {
            for (int i = 0; i < LinesOf(s); ++i)
                list.Add(LineOf(s, i).toString());
        }
        list.Add(QString());
    }
    list.EndUpdate();
}

namespace {

enum class TLineKind
{
    Skipped, // empty, or a comment starting with ";"
    Header,  // "[name]"
    Content
};

TLineKind KindOf(QStringView line)
{
    if (line.isEmpty() || line.front() == u';')
        return TLineKind::Skipped;
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']')
        return TLineKind::Header;
    return TLineKind::Content;
}

// Calls `visit(start, line)` for each line of `text`; lines end at CRLF, LF
// or a lone CR. `probe` hears of the characters passed every many lines.
template <typename TVisit> void ForEachTextLine(const QString& text, TVisit&& visit, const TReadProbe& probe = {})
{
    constexpr uint32_t LinesPerProbe = 1 << 16;
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    const QChar* p = begin;
    uint32_t lines = 0;
    while (p < end) {
        if (probe && ++lines % LinesPerProbe == 0)
            probe(p - begin, end - begin);
        const QChar* const start = p;
        p = LineEnd(p, end);
        visit(static_cast<uint32_t>(start - begin), QStringView(start, p - start));
        if (p < end && *p == u'\r')
            ++p;
        if (p < end && *p == u'\n')
            ++p;
    }
}

} // namespace

namespace {

// Whether every item is one line of an ini text: no line break, no NUL.
bool OneLineEach(const TStringList& list, qsizetype& length)
{
    length = 0;
    for (int i = 0; i < list.Count(); ++i) {
        for (const QChar c : list[i]) {
            if (c == u'\r' || c == u'\n' || c == u'\0')
                return false;
        }
        length += list[i].size() + 1;
    }
    return true;
}

} // namespace

void TMemIniFile::SetStrings(const TStringList& list)
{
    qsizetype length = 0;
    if (OneLineEach(list, length) && static_cast<uint64_t>(length) < Owned) {
        QString text;
        text.reserve(length);
        for (int i = 0; i < list.Count(); ++i) {
            text += list[i];
            text += u'\n';
        }
        Parse(std::move(text));
        return;
    }
    // Items that are not lines of a text are kept as they are.
    Clear();
    TSection* current = nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        const QString& line = list[i];
        switch (KindOf(line)) {
        case TLineKind::Header:
            current = &OwnSection(AppendSection(line.mid(1, line.size() - 2)));
            break;
        case TLineKind::Content:
            // Lines before the first section have nowhere to go.
            if (current)
                current->Lines.Add(line);
            break;
        case TLineKind::Skipped:
            break;
        }
    }
}

void TMemIniFile::Parse(QString text, const TReadProbe& probe)
{
    Clear();
    // A text ends at its first NUL, as the classic texts did.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    // The lines of the whole text, in positions that fit 32 bits: the
    // decompressor and the file cap keep texts well below that.
    if (static_cast<uint64_t>(text.size()) >= Owned)
        throw EReadError(TranslateText(QStringLiteral("The file is too large.")));
    // Count first, so that every list is allocated once and at its size.
    size_t sections = 0;
    size_t lines = 0;
    // Of the probe, the count takes the first third, the index the rest.
    const auto count = [&](uint32_t, QStringView line) {
        const TLineKind kind = KindOf(line);
        if (kind == TLineKind::Header)
            ++sections;
        else if (kind == TLineKind::Content && sections > 0)
            ++lines;
    };
    ForEachTextLine(text, count, ProbePart(probe, 0, 100, 300));
    FText = std::move(text);
    FSections.reserve(sections);
    FLineStarts.reserve(lines);
    AdviseHugePages(FSections.data(), FSections.capacity() * sizeof(TSectionSlot));
    AdviseHugePages(FLineStarts.data(), FLineStarts.capacity() * sizeof(uint32_t));
    const auto nameAt = [this](int p) { return SectionName(static_cast<size_t>(p)); };
    const auto index = [&](uint32_t start, QStringView line) {
        switch (KindOf(line)) {
        case TLineKind::Header: {
            FSections.push_back(TSectionSlot{start + 1, static_cast<uint32_t>(line.size() - 2),
                                             static_cast<uint32_t>(FLineStarts.size()), 0});
            FSectionIndex.FindOrInsert(static_cast<int>(FSections.size() - 1), nameAt);
            break;
        }
        case TLineKind::Content:
            // Lines before the first section have nowhere to go.
            if (!FSections.empty()) {
                FLineStarts.push_back(start);
                ++FSections.back().Lines;
            }
            break;
        case TLineKind::Skipped:
            break;
        }
    };
    ForEachTextLine(FText, index, ProbePart(probe, 100, 300, 300));
}

void TMemIniFile::LoadValues()
{
    LoadValues(TReadProbe());
}

void TMemIniFile::LoadValues(const TReadProbe& probe)
{
    if (FileName().isEmpty() || !QFileInfo::exists(FileName())) {
        Clear();
        return;
    }
    // Of a load, indexing the text takes most, reading the file least.
    constexpr int64_t Scale = 1000;
    Parse(ReadText(ProbePart(probe, 0, 400, Scale)), ProbePart(probe, 400, Scale, Scale));
}

QString TMemIniFile::ReadText(const TReadProbe& probe) const
{
    // Only a regular file within the cap: settings, language files and
    // merged documents are named by users too. The bytes go as soon as they
    // are decoded, so that they never sit beside the parsed storage.
    const QByteArray raw = ReadUserFile(FileName(), MaxUserFileBytes, ProbePart(probe, 0, 100, 400));
    return DecodeFileText(FileName(), raw, TLZR::MaxTotal, ProbePart(probe, 100, 400, 400));
}

void TMemIniFile::UpdateFile(bool compressed)
{
    TStringList lines;
    GetStrings(lines);
    const QByteArray text = EncodeText(lines.Text());
    TMemoryStream plain;
    plain.WriteBuffer(text.constData(), text.size());
    plain.SetPosition(0);
    // A file kept elsewhere and linked here (settings under version control,
    // say) is written where it lives; the link stays.
    const QString target = ResolveFileLinks(FileName());
    if (compressed) {
        TMemoryStream packed;
        if (TLZR().CompressStream(plain, packed)) {
            WriteFileAtomically(
                target, QByteArray(reinterpret_cast<const char*>(packed.Memory()), qsizetype(packed.Size())), false);
            return;
        }
    }
    WriteFileAtomically(target, text, false);
}

namespace {

// The plain bytes of a compressed file, taken as the decoder writes them:
// appended, never zero-filled first, the capacity growing by half again
// (a reallocation that large blocks make without copying).
class TPlainBytesSink : public TStream
{
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override
    {
        if (count <= 0 || count > std::numeric_limits<qsizetype>::max() - FBytes.size())
            return 0;
        FBytes.append(static_cast<const char*>(buffer), static_cast<qsizetype>(count));
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return FBytes.size(); }

    // Room for `bytes` at once, its pages backed by huge ones where the
    // kernel agrees; untouched room costs address space, not memory.
    void Reserve(int64_t bytes)
    {
        FBytes.reserve(static_cast<qsizetype>(bytes));
        AdviseHugePages(FBytes.data(), static_cast<size_t>(FBytes.capacity()));
    }
    QByteArrayView Bytes() const { return FBytes; }
    void Clear() { FBytes = QByteArray(); }

private:
    QByteArray FBytes;
};

} // namespace

QString DecodeFileText(const QString& fileName, const QByteArray& raw, int64_t maxBytes, const TReadProbe& probe)
{
    // What a compressed stream of these bytes may expand to: the decoder
    // refuses more (see TLZR::FileExpansion).
    const int64_t allowed = std::min<int64_t>(
        {maxBytes, int64_t(TLZR::MaxTotal), int64_t(raw.size()) * TLZR::FileExpansion.MaxRatio + TLZR::ChunkSize});
    TBorrowedStream file(raw.constData(), raw.size());
    // There is no signature: a compressed file is one that decompresses.
    TPlainBytesSink plain;
    // The stream tells its plain size first: within the limit, the room for
    // it is taken at once rather than grown into. A hostile total costs no
    // more than the limit's address space, and only until the decoder
    // refuses the blocks; room the system will not give is grown into.
    if (raw.size() >= 4) {
        const auto* header = reinterpret_cast<const uint8_t*>(raw.constData());
        const int64_t total =
            int64_t(header[0]) | int64_t(header[1]) << 8 | int64_t(header[2]) << 16 | int64_t(header[3]) << 24;
        try {
            if (total <= allowed)
                plain.Reserve(total);
        } catch (const std::bad_alloc&) {
        }
    }
    TLZR coder;
    // Expanding takes the first half of the probe, decoding the rest.
    if (coder.DecompressStream(file, plain, {TLZR::FileExpansion.MaxRatio, maxBytes}, ProbePart(probe, 0, 500, 1000)))
        return DecodeText(plain.Bytes(), nullptr, ProbePart(probe, 500, 1000, 1000));
    if (coder.LastFailure() == TLZR::TFailure::TooLarge) {
        throw EReadError(TranslateFormat(
            QStringLiteral("Cannot read file \"%s\". %s"),
            {fileName,
             TranslateFormat(QStringLiteral("It expands to more than %s bytes."),
                             {QString::number(std::min<int64_t>(
                                 maxBytes, int64_t(raw.size()) * TLZR::FileExpansion.MaxRatio + TLZR::ChunkSize))})}));
    }
    // What a failed expansion left goes before the text is decoded.
    plain.Clear();
    return DecodeText(raw, nullptr, ProbePart(probe, 500, 1000, 1000));
}

void ReadCappedIniFile(const QString& fileName, TMemIniFile& ini, const TIniFileCaps& caps)
{
    ini.Clear();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    TStringList lines;
    lines.SetText(DecodeFileText(fileName, ReadUserFile(fileName, caps.MaxBytes), caps.MaxBytes));
    if (lines.Count() > caps.MaxLines)
        throw EReadError(TranslateFormat(
            QStringLiteral("Cannot read file \"%s\". %s"),
            {fileName, TranslateFormat(QStringLiteral("It has more than %s lines."), {QString::number(caps.MaxLines)})}));
    // A line no such file could have: a name or a value longer than any.
    const auto overlong = [&caps](const QString& line) {
        const qsizetype equals = line.indexOf(u'=');
        const qsizetype key = equals < 0 ? line.size() : equals;
        const qsizetype value = equals < 0 ? 0 : line.size() - equals - 1;
        return key > caps.MaxValueLength || (equals >= 0 && key > caps.MaxKeyLength) || value > caps.MaxValueLength;
    };
    TStringList kept;
    for (int i = 0; i < lines.Count(); ++i) {
        if (!overlong(lines[i]))
            kept.Add(lines[i]);
    }
    ini.SetStrings(kept);
}
