/*
 * Reads numbers from cell texts and turns figures into lines of text. A column's values go
 * straight to ColumnStatisticsLines, which prints their sum and median. Absences take two steps:
 * AbsenceTotals adds them up per reason, and AbsenceBlockLines prints that vector, whose index is
 * the reason's index in the list of names. Both print through FormatFigure, so their figures look
 * alike.
 */
#include "app/Statistics.h"

#include "document/Language.h"
#include "platform/FormatSettings.h"

#include <algorithm>
#include <cmath>
#include <numeric>

std::optional<double> CellTextNumber(const QString& text)
{
    QString plain = text.trimmed();
    const QChar separator = FormatSettings().DecimalSeparator;
    // A point is no decimal separator where the locale has a comma.
    if (separator != u'.' && plain.contains(u'.'))
        return std::nullopt;
    plain.replace(separator, u'.');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString FormatFigure(double value)
{
    // QString::number writes a point in every locale and no group separators, so the replacement
    // touches nothing but the decimal point.
    QString text = QString::number(value, 'f', 2);
    text.replace(u'.', FormatSettings().DecimalSeparator);
    return text;
}

double MedianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const size_t middle = values.size() / 2;
    // A full sort is not needed: this puts the value of rank `middle` in its place with none
    // greater before it. For an even count the other middle value is thus the largest of the front
    // part: 4, 1, 3, 2 gives upper 3, lower 2 and median 2.5.
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(middle));
    return (lower + upper) / 2;
}

QStringList ColumnStatisticsLines(const QString& caption, const std::vector<double>& values)
{
    if (values.empty())
        return {caption + QStringLiteral(" (") + TranslateText(QStringLiteral("no values available")) + u')'};
    const double sum = std::accumulate(values.begin(), values.end(), 0.0);
    return {caption + QStringLiteral(" (") +
                TranslateFormat(QStringLiteral("%s items selected"), {QString::number(values.size())}) + u')',
            QStringLiteral("======================"), TranslateFormat(QStringLiteral("sum: %s"), {FormatFigure(sum)}),
            TranslateFormat(QStringLiteral("median: %s"), {FormatFigure(MedianOf(values))}), QString()};
}

std::vector<double> AbsenceTotals(const std::vector<TAbsenceSpan>& spans, int reasonCount, double rangeStart,
                                  double rangeEnd)
{
    std::vector<double> totals(size_t(std::max(reasonCount, 0)), 0.0);
    for (const TAbsenceSpan& span : spans) {
        if (span.Reason < 0 || span.Reason >= reasonCount)
            continue;
        // Both comparisons are strict, so an absence that merely touches an end of the range adds
        // nothing.
        if (!(span.Start < rangeEnd && span.End > rangeStart))
            continue;
        // For a range from 10 to 20, an absence from 8 to 13 with 2400 minutes is 5 working days;
        // 2 days lie before the range and none after it, so 3 are added.
        const double before = std::max(0.0, rangeStart - span.Start);
        const double after = std::max(0.0, span.End - rangeEnd);
        totals[size_t(span.Reason)] += double(span.LengthMinutes) / 60 / 8 - before - after;
    }
    return totals;
}

QStringList AbsenceBlockLines(const QString& resource, const std::vector<double>& totals, const QStringList& reasons)
{
    const double total = std::accumulate(totals.begin(), totals.end(), 0.0);
    if (total == 0)
        return {};
    QStringList lines{resource, QStringLiteral("==============================")};
    for (size_t r = 0; r < totals.size(); ++r) {
        // QStringList::value gives an empty string for an index past the end, so a reason without
        // a name still gets its line.
        if (totals[r] != 0)
            lines.append(
                TranslateFormat(QStringLiteral("%s days %s"), {FormatFigure(totals[r]), reasons.value(int(r))}));
    }
    lines.append(TranslateFormat(QStringLiteral("total %s absent days"), {FormatFigure(total)}));
    lines.append(QString());
    return lines;
}
