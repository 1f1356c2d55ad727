#pragma once
// What the set-up dialogs show and give back, as plain values. The window
// fills one of these from the document before a set-up dialog opens, and
// applies what a confirmed dialog gives back; the dialogs themselves never
// see the document.
#include "document/HeaderData.h"
#include "document/WorkingCalendar.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The absence reasons and the defaults a new absence gets.
struct TAbsenceSetup
{
    // One reason per line as the user edits them. An empty line is dropped
    // from the reasons on apply but still counts for the colour list.
    QStringList Lines;
    // On fill: selected when it is one of the lines. On apply: the text the
    // reason box shows (empty when nothing is selected).
    QString DefaultReason;
    bool CalcWorkdays = false;
};

// One column of the Tasks table as the column list holds it.
struct TSetupColumnRow
{
    // The caption without any "[" suffix.
    QString Name;
    // One of ColumnTypeNames.
    QString TypeName;
    // The column's item list as one comma text: the pull-down items, or for
    // other types the list whose first item is the format text.
    QString Items;
    // The column's index when the dialog was filled; -1 for a new column.
    int FormerIndex = -1;
};

// The column a role is connected to, by name; an empty caption for none.
struct TSetupRoleLabel
{
    QString Caption;
    TColumnType Type = TColumnType::Text;
};

// The roles the table dialog connects: Position .. TextRightBottom.
inline constexpr TColumnRole SetupRoleFirst = TColumnRole::Position;
inline constexpr TColumnRole SetupRoleLast = TColumnRole::TextRightBottom;

struct TColumnSetup
{
    std::vector<TSetupColumnRow> Rows;
    // Indexed by the role's number; only SetupRoleFirst .. SetupRoleLast are used.
    std::array<TSetupRoleLabel, ColumnRoleCount> Labels;
};

// One resource: its whole item text (description, working times, row count)
// and its index when the dialog was filled (-1 for a new resource).
struct TSetupResourceRow
{
    QString ItemText;
    int FormerIndex = -1;
};

struct TResourceSetup
{
    // 0 days mode ("Day"), 1 hours mode ("Minute").
    int MinUnit = 0;
    std::vector<TSetupResourceRow> Rows;
};

// One group tab; page 0 stands for the tab that shows all resources.
struct TSetupGroupPage
{
    QString Caption;
    // One check state per resource in resource order; a resource past the
    // end reads as unchecked.
    std::vector<bool> Checked;
};

struct TGroupSetup
{
    // The resource captions in resource order.
    QStringList ResourceNames;
    std::vector<TSetupGroupPage> Pages;
};

struct THolidaySetup
{
    // In list order; Enabled is the rule's check state.
    std::vector<THolidayData> Holidays;
};

// A part is present when its dialog was shown; only present parts are applied.
struct TSetupValues
{
    std::optional<TAbsenceSetup> Absence;
    std::optional<TColumnSetup> Columns;
    std::optional<TResourceSetup> Resources;
    std::optional<TGroupSetup> Groups;
    std::optional<THolidaySetup> Holidays;
};
