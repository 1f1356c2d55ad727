/*
 * Converts between day numbers and calendar dates around one epoch: the whole part picks the day,
 * the fraction the time.
 */
#include "app/EvaluationDates.h"

#include "platform/FormatSettings.h"

#include <QDateTime>

#include <cmath>

namespace {

const QDate& Epoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

bool IsDate(double days)
{
    return std::isfinite(days) && std::fabs(days) < 3.0e6;
}

} // namespace

QDate DateOfDays(double days)
{
    // Floor, not truncation: -0.25 falls on 29 December 1899.
    return IsDate(days) ? Epoch().addDays(qint64(std::floor(days))) : Epoch();
}

double DaysOfDate(const QDate& date)
{
    return double(Epoch().daysTo(date));
}

QString FormatDateTimeText(double days)
{
    const QDate date = DateOfDays(days);
    const int64_t seconds = IsDate(days) ? int64_t(std::llround((days - std::floor(days)) * 86400.0)) : 0;
    // Rounding can reach 86400, which QTime would wrap to 00:00:00; the cap keeps 23:59:59.
    const QTime time = QTime(0, 0).addSecs(int(std::min<int64_t>(seconds, 86399)));
    QString longTime = FormatSettings().LongTimeFormat;
    longTime.replace(u':', FormatSettings().TimeSeparator);
    return date.toString(FormatSettings().ShortDateFormat) + u' ' + time.toString(longTime);
}
