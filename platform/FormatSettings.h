#pragma once
// Number and date formats of the user's locale. The program reads them from
// one process-wide object so that tests can pin them (TFormatSettingsScope)
// and no result depends on the machine's locale unless meant to.
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

struct TFormatSettings
{
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DecimalSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QChar ListSeparator = QLatin1Char(',');
    // Qt date-format patterns ("dd.MM.yyyy"); years always have four digits.
    QString ShortDateFormat = QStringLiteral("MM/dd/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    // "HH:mm:ss" and "HH:mm" with the locale's time separator, 24-hour clock.
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
    QString ShortTimeFormat = QStringLiteral("HH:mm");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QStringList ShortMonthNames; // January first, 12 names
    QStringList LongMonthNames;
    QStringList ShortDayNames; // Sunday first, 7 names
    QStringList LongDayNames;

    // The settings of `locale`, with the rules above applied.
    static TFormatSettings FromLocale(const QLocale& locale);
};

// The settings in force; filled from QLocale::system() on first use.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
// Re-reads the system locale, as the program does once at start-up.
void ResetFormatSettingsFromSystem();

// Puts settings in force for the lifetime of the object, then restores the
// previous ones (used by tests that pin a German or an English locale).
class TFormatSettingsScope
{
public:
    explicit TFormatSettingsScope(const TFormatSettings& settings);
    explicit TFormatSettingsScope(const QLocale& locale) : TFormatSettingsScope(TFormatSettings::FromLocale(locale)) {}
    ~TFormatSettingsScope();
    TFormatSettingsScope(const TFormatSettingsScope&) = delete;
    TFormatSettingsScope& operator=(const TFormatSettingsScope&) = delete;

private:
    TFormatSettings FSaved;
};
