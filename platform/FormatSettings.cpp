/*
 * Keeps one process-wide set of number and date formats and derives it from a locale. Readers get
 * a reference to the object held by Current(), which is filled from the system locale if it is
 * still empty when first read. Setters assign into that same object, so a reference taken earlier
 * shows the new values. A scope object copies the settings in force, puts its own in place and
 * writes the copy back at its end, so nested scopes undo each other in reverse order.
 */
#include "platform/FormatSettings.h"

#include <QRegularExpression>

#include <optional>

namespace {

std::optional<TFormatSettings>& Current()
{
    static std::optional<TFormatSettings> settings;
    return settings;
}

// The first character of `format` that is not a letter of a date or time
// field nor a quote: the separator the format uses.
QChar SeparatorOf(const QString& format, QChar fallback)
{
    for (const QChar c : format) {
        if (!c.isLetter() && c != QLatin1Char('\''))
            return c;
    }
    return fallback;
}

// Short dates always show four-digit years, so "yy" becomes "yyyy".
QString WithFourDigitYears(QString format)
{
    // The pattern takes a whole run of y at once, so "yyyy" stays as it is instead of growing.
    static const QRegularExpression years(QStringLiteral("y+"));
    format.replace(years, QStringLiteral("yyyy"));
    return format;
}

} // namespace

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale)
{
    TFormatSettings s;
    s.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar(QLatin1Char(' ')) : locale.groupSeparator().at(0);
    s.DecimalSeparator = locale.decimalPoint().isEmpty() ? QChar(QLatin1Char('.')) : locale.decimalPoint().at(0);
    s.ShortDateFormat = WithFourDigitYears(locale.dateFormat(QLocale::ShortFormat));
    s.LongDateFormat = locale.dateFormat(QLocale::LongFormat);
    // Needs ShortDateFormat to be set already; "dd.MM.yyyy" gives a dot.
    s.DateSeparator = SeparatorOf(s.ShortDateFormat, QLatin1Char('/'));
    s.TimeSeparator = SeparatorOf(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    if (s.TimeSeparator.isSpace())
        s.TimeSeparator = QLatin1Char(':');
    // A decimal comma cannot also separate list items: "1,5;2,5" is two numbers.
    s.ListSeparator = s.DecimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    const QString sep(s.TimeSeparator);
    s.LongTimeFormat = QStringLiteral("HH") + sep + QStringLiteral("mm") + sep + QStringLiteral("ss");
    s.ShortTimeFormat = QStringLiteral("HH") + sep + QStringLiteral("mm");
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames << locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames << locale.monthName(m, QLocale::LongFormat);
    }
    // Qt counts Monday = 1 .. Sunday = 7; the lists start on Sunday.
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;
        s.ShortDayNames << locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames << locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

const TFormatSettings& FormatSettings()
{
    auto& current = Current();
    if (!current)
        current = TFormatSettings::FromLocale(QLocale::system());
    return *current;
}

void SetFormatSettings(const TFormatSettings& settings)
{
    Current() = settings;
}

void ResetFormatSettingsFromSystem()
{
    Current() = TFormatSettings::FromLocale(QLocale::system());
}

// Reading through FormatSettings() fills empty settings first, so the destructor has a value to
// restore.
TFormatSettingsScope::TFormatSettingsScope(const TFormatSettings& settings) : FSaved(FormatSettings())
{
    SetFormatSettings(settings);
}

TFormatSettingsScope::~TFormatSettingsScope()
{
    SetFormatSettings(FSaved);
}
