// Dates of the printouts in the format settings in force.
#include "app/PrintDates.h"

#include "platform/FormatSettings.h"

#include <QDateEdit>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

const QDate Epoch(1899, 12, 30);
// Days of the years 1 to 9999 around the epoch; no calendar date lies beyond.
constexpr double MinDay = -693593;
constexpr double MaxDay = 2958465;
constexpr qint64 MsPerDay = 24LL * 60 * 60 * 1000;

// Infinities and NaN become day 0, so the callers' conversions to integers stay defined.
double Clamped(double date)
{
    return std::isfinite(date) ? std::clamp(date, MinDay, MaxDay) : 0.0;
}

} // namespace

QDate QDateOfDate(double date)
{
    // Rounding down, not towards zero, puts -0.25 on 29 December 1899, the day before the epoch.
    return Epoch.addDays(static_cast<qint64>(std::floor(Clamped(date))));
}

double DateOfQDate(const QDate& date)
{
    return static_cast<double>(Epoch.daysTo(date));
}

QString DateText(double date)
{
    return QDateOfDate(date).toString(FormatSettings().ShortDateFormat);
}

QString DateTimeText(double dateTime)
{
    const double value = Clamped(dateTime);
    const double day = std::floor(value);
    // The part above the floor is the time of day, for negative values too: 1.75 and -0.25 both
    // give 18:00. A fraction that rounds up to a full day is held at its last millisecond, since
    // QTime has no 24:00.
    const qint64 ms = std::clamp<qint64>(std::llround((value - day) * MsPerDay), 0, MsPerDay - 1);
    return DateText(day) + QLatin1Char(' ') +
           QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)).toString(FormatSettings().LongTimeFormat);
}

QDateEdit* ShortDatePicker(QWidget* parent)
{
    auto* picker = new QDateEdit(parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(FormatSettings().ShortDateFormat);
    picker->setDateRange(QDate(1900, 1, 1), QDate(9999, 12, 31));
    return picker;
}
