#pragma once
// The older list format (".lst"), read into a plain description before the
// document is touched, so that a file which is no list file is refused whole.
//
// The lines, in order: one ignored line; the column count n; eleven role
// lines (a 1-based column per role, 0 for none: Position, Start, Length,
// Termin, Color, TextLeftTop, TextLeftMiddle, TextLeftBottom, TextRightTop,
// TextRightMiddle, TextRightBottom); n column definition lines; n captions;
// the task records, n lines each; the marker "@@@ URLAUB @@@"; four ignored
// lines; the absence records, four lines each (resource index, start day
// number, end day number, text). Without the marker the task records run to
// the end. An incomplete last record of either section is not read.
#include "document/HeaderData.h"
#include "platform/Exceptions.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// Raised for a text that is no list file; the message is translated.
ORV_DECLARE_EXCEPTION(EListFileError, Exception);

// The roles of the eleven role lines, in file order.
inline constexpr std::array<TColumnRole, 11> ListFileRoles{
    TColumnRole::Position,     TColumnRole::Start,           TColumnRole::Length,          TColumnRole::Termin,
    TColumnRole::Color,        TColumnRole::TextLeftTop,     TColumnRole::TextLeftMiddle,  TColumnRole::TextLeftBottom,
    TColumnRole::TextRightTop, TColumnRole::TextRightMiddle, TColumnRole::TextRightBottom,
};

inline constexpr double ListFileDayOffset = 693594;

struct TListFileColumn
{
    // The definition line as it stands: pull-down cells index its quoted parts.
    QString Definition;
    TColumnType Type = TColumnType::Text;
    // The quoted parts of a pull-down definition, in order.
    QStringList Items;
    // The text between the first "(" and the first ")" after it.
    std::optional<QString> Format;
    QString Caption;
};

struct TListFile
{
    // Per role of ListFileRoles: the 0-based column, or -1 for none.
    std::array<int, 11> RoleColumns{};
    std::vector<TListFileColumn> Columns;
    // Every line of the file; the records index into it.
    QStringList Lines;
    qsizetype FirstTaskLine = 0;
    qsizetype TaskCount = 0;
    qsizetype FirstAbsenceLine = 0;
    qsizetype AbsenceCount = 0;

    int ColumnCount() const { return static_cast<int>(Columns.size()); }
    // Line `column` of task record `record`.
    const QString& TaskLine(qsizetype record, int column) const
    {
        return Lines[FirstTaskLine + record * ColumnCount() + column];
    }
    // Line `field` (0..3) of absence record `record`.
    const QString& AbsenceLine(qsizetype record, int field) const
    {
        return Lines[FirstAbsenceLine + record * 4 + field];
    }
};

// Reads decoded list text; raises EListFileError when the column count or a
// role line is no whole number, or when the count is below 1 or leaves no
// room for its definitions and captions.
TListFile ParseListFile(const QString& text);

// A whole number as the count and role lines hold it (blanks around it
// allowed); nothing for any other text.
std::optional<int> ReadListFileInteger(const QString& line);
// A day number (decimal fraction with "." or ",", counted from 1 January of
// year 1) as a date-time; nothing for a text that is no finite number.
std::optional<double> ReadListFileDay(const QString& line);
