#pragma once
// Date-times (days since 30 December 1899) as the printouts and their
// dialogs show them, in the format settings in force.
#include <QDate>
#include <QString>

class QDateEdit;
class QWidget;

QDate QDateOfDate(double date);
double DateOfQDate(const QDate& date);
// The short date.
QString DateText(double date);
// The short date, a blank and the long time.
QString DateTimeText(double dateTime);
// A date picker in the short date format with a drop-down calendar.
QDateEdit* ShortDatePicker(QWidget* parent);
