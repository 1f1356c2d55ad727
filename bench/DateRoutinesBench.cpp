// Reading 100,000 typed dates: StrToDateFlexible beside QDate::fromString of
// the same texts in the same run. The texts are German short dates (the
// format both readers are given), so the comparison is like for like; the
// flexible reader also accepts other separators, month names and two-digit
// years, which QDate::fromString does not.
#include "document/DateRoutines.h"
#include "platform/FormatSettings.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace {

constexpr int TextCount = 100000;

const QLocale German(QLocale::German, QLocale::Germany);

// Days spread over 1950-2049 in an order that defeats branch prediction.
const QStringList& Texts()
{
    static const QStringList texts = [] {
        const QString format = TFormatSettings::FromLocale(German).ShortDateFormat;
        const QDate first(1950, 1, 1);
        const qint64 span = first.daysTo(QDate(2050, 1, 1));
        QStringList result;
        result.reserve(TextCount);
        for (qint64 i = 0; i < TextCount; ++i)
            result.append(first.addDays(i * 7919 % span).toString(format));
        return result;
    }();
    return texts;
}

void BM_StrToDateFlexible(benchmark::State& state)
{
    TFormatSettingsScope settings(German);
    const QStringList& texts = Texts();
    for (auto _ : state) {
        double sum = 0;
        for (const QString& text : texts)
            sum += StrToDateFlexible(text);
        benchmark::DoNotOptimize(sum);
    }
    if (StrToDateFlexible(texts.front()) == 0)
        state.SkipWithError("text not read");
    state.SetItemsProcessed(state.iterations() * TextCount);
}
BENCHMARK(BM_StrToDateFlexible)->Unit(benchmark::kMillisecond);

void BM_QDateFromString(benchmark::State& state)
{
    const QString format = TFormatSettings::FromLocale(German).ShortDateFormat;
    const QStringList& texts = Texts();
    for (auto _ : state) {
        qint64 sum = 0;
        for (const QString& text : texts)
            sum += QDate::fromString(text, format).toJulianDay();
        benchmark::DoNotOptimize(sum);
    }
    if (!QDate::fromString(texts.front(), format).isValid())
        state.SkipWithError("text not read");
    state.SetItemsProcessed(state.iterations() * TextCount);
}
BENCHMARK(BM_QDateFromString)->Unit(benchmark::kMillisecond);

// The clock every cell edit reads, beside Qt's local time.
void BM_DateClockNow(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DateClockNow());
}
BENCHMARK(BM_DateClockNow);

void BM_QDateTimeCurrentLocal(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QDateTime::currentDateTime());
}
BENCHMARK(BM_QDateTimeCurrentLocal);

} // namespace
