#pragma once
// Dates of the program (days since 30 December 1899) for the date pickers
// of the evaluation and picture dialogs, and as the default date-time text.
#include <QDate>
#include <QString>

// The calendar day a date falls on; 30 December 1899 for no date.
QDate DateOfDays(double days);
double DaysOfDate(const QDate& date);
// Short date, a blank and the long time, in the locale's formats.
QString FormatDateTimeText(double days);
