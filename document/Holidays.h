#pragma once
// The built-in public holidays: the rules a new document starts from, and
// the names under which files before version 2.3 stored one on/off flag per
// holiday in their section [Holiday].
#include <QLatin1String>

#include <array>
#include <cstdint>

struct TBuiltInHoliday
{
    // Also the key of the holiday's flag in older files.
    const char16_t* Name;
    // Day of month, or offset in days from Easter Sunday when Easter is set.
    int32_t Value;
    // 1 .. 12; 0 for a day counted from Easter.
    int32_t Month;
    bool Easter;
    // The flag an older file that lacks the key gets.
    bool EnabledByDefault;
};

inline constexpr int BuiltInHolidayCount = 20;

inline constexpr std::array<TBuiltInHoliday, BuiltInHolidayCount> BuiltInHolidays{{
    {u"Neujahr", 1, 1, false, true},
    {u"Heilige Drei K\u00F6nige", 6, 1, false, false},
    {u"Ostern", 0, 0, true, true},
    {u"Karfreitag", -2, 0, true, true},
    {u"Ostermontag", 1, 0, true, true},
    {u"Himmelfahrt", 39, 0, true, true},
    {u"Pfingsten", 49, 0, true, true},
    {u"Pfingstmontag", 50, 0, true, true},
    {u"Fronleichnam", 60, 0, true, true},
    {u"Tag der Arbeit", 1, 5, false, true},
    {u"Maria Himmelfahrt", 15, 8, false, false},
    {u"Tag der Deutschen Einheit", 3, 10, false, true},
    {u"Nationalfeiertag", 26, 10, false, false},
    {u"Reformationstag", 31, 10, false, false},
    {u"Allerheiligen", 1, 11, false, false},
    {u"Maria Empf\u00E4ngnis", 8, 12, false, false},
    {u"Heiligabend", 24, 12, false, true},
    {u"erster Weihnachtsfeiertag", 25, 12, false, true},
    {u"zweiter Weihnachtsfeiertag", 26, 12, false, true},
    {u"Silvester", 31, 12, false, true},
}};
