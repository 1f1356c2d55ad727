#pragma once
#include <QLatin1String>

#include <array>
#include <cstdint>

// What a column means to the time chart. Stored in documents by name.
enum class TColumnRole : uint8_t
{
    None = 0,
    Position = 1,
    Start = 2,
    End = 3,
    Length = 4,
    Termin = 5,
    Color = 6,
    TextLeftTop = 7,
    TextLeftMiddle = 8,
    TextLeftBottom = 9,
    TextCenterTop = 10,
    TextCenterMiddle = 11,
    TextCenterBottom = 12,
    TextRightTop = 13,
    TextRightMiddle = 14,
    TextRightBottom = 15,
    LengthWithWeekend = 16,
    Interval = 17,
};
inline constexpr int ColumnRoleCount = 18;

// The stored names, by role number. "TextcenterTop" is spelt as documents
// have always spelt it.
inline constexpr std::array<QLatin1String, ColumnRoleCount> ColumnRoleNames{
    QLatin1String("None"),
    QLatin1String("Position"),
    QLatin1String("Start"),
    QLatin1String("End"),
    QLatin1String("Length"),
    QLatin1String("Termin"),
    QLatin1String("Color"),
    QLatin1String("TextLeftTop"),
    QLatin1String("TextLeftMiddle"),
    QLatin1String("TextLeftBottom"),
    QLatin1String("TextcenterTop"),
    QLatin1String("TextCenterMiddle"),
    QLatin1String("TextCenterBottom"),
    QLatin1String("TextRightTop"),
    QLatin1String("TextRightMiddle"),
    QLatin1String("TextRightBottom"),
    QLatin1String("LengthWithWeekend"),
    QLatin1String("Interval"),
};
