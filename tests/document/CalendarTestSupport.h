#pragma once
// Helpers of the calendar's tests.
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <string>

namespace orvdoc {

// A date-time as "yyyy-MM-dd hh:mm", for readable failure messages.
inline std::string Text(double date)
{
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(std::floor(date))), QTime(0, 0))
        .addSecs(qint64(std::llround((date - std::floor(date)) * 1440)) * 60)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm"))
        .toStdString();
}

} // namespace orvdoc
