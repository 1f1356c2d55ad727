/*
 * Checks the date, time and number settings derived from a QLocale, and the scope object that
 * replaces the current settings for a while. The locale tests work on values returned by
 * FromLocale, while the scope test watches what FormatSettings() returns as nested scopes begin
 * and end.
 */
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

TEST(FormatSettings, GermanAndEnglishLocales)
{
    struct Case
    {
        QLocale locale;
        QChar date, time, decimal;
        QString shortDate;
        QString marchShort;
    };
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), u'.', u':', u',', QStringLiteral("dd.MM.yyyy"),
         QStringLiteral("März")},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), u'/', u':', u'.', QStringLiteral("dd/MM/yyyy"),
         QStringLiteral("Mar")},
        {QLocale(QLocale::English, QLocale::UnitedStates), u'/', u':', u'.', QStringLiteral("M/d/yyyy"),
         QStringLiteral("Mar")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const TFormatSettings s = TFormatSettings::FromLocale(c.locale);
        EXPECT_EQ(s.DateSeparator, c.date);
        EXPECT_EQ(s.TimeSeparator, c.time);
        EXPECT_EQ(s.DecimalSeparator, c.decimal);
        EXPECT_EQ(s.ShortDateFormat, c.shortDate);
        EXPECT_EQ(s.LongTimeFormat, QStringLiteral("HH:mm:ss"));
        // Stops the test before at(2) could index a list that is too short.
        ASSERT_EQ(s.ShortMonthNames.size(), 12);
        EXPECT_TRUE(s.ShortMonthNames.at(2).startsWith(c.marchShort.left(3)));
        ASSERT_EQ(s.LongDayNames.size(), 7);
        // Qt numbers days from 1 for Monday to 7 for Sunday, so entry 0 here matches Qt's day 7.
        EXPECT_EQ(s.LongDayNames.at(0), c.locale.dayName(7)); // Sunday first
    }
}

TEST(FormatSettings, ShortDatesAlwaysHaveFourDigitYears)
{
    for (const auto& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString format = TFormatSettings::FromLocale(locale).ShortDateFormat;
        if (!format.contains(u'y'))
            continue;
        // The two checks together demand exactly four: "yy" fails the first, and "yyyyy", which
        // contains "yyyy", fails the second.
        ASSERT_TRUE(format.contains(QStringLiteral("yyyy"))) << locale.name().toStdString();
        ASSERT_FALSE(format.contains(QStringLiteral("yyyyy"))) << locale.name().toStdString();
    }
}

TEST(FormatSettings, ScopePinsAndRestores)
{
    const TFormatSettings before = FormatSettings();
    {
        TFormatSettingsScope german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
        {
            TFormatSettings custom = FormatSettings();
            custom.DateSeparator = QLatin1Char('-');
            // Declared after custom, so it is destroyed first and the settings it was given
            // outlive it.
            TFormatSettingsScope inner(custom);
            EXPECT_EQ(FormatSettings().DateSeparator, QLatin1Char('-'));
        }
        // Ending the inner scope brings back the German settings around it, not those from before
        // both scopes.
        EXPECT_EQ(FormatSettings().DateSeparator, QLatin1Char('.'));
    }
    EXPECT_EQ(FormatSettings().ShortDateFormat, before.ShortDateFormat);
    EXPECT_EQ(FormatSettings().DecimalSeparator, before.DecimalSeparator);
}
