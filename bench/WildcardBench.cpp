// Wildcard matching: the matcher against the plain recursive
// definition on a pathological mask (30 "a"s against "*a*a*a*a*a*b", where
// the recursion tries every way to spread the stars), and against a regular
// expression made from the mask on a typical file-name match (built once, and
// built for each match).
#include "document/Helper.h"

#include <QRegularExpression>

#include <benchmark/benchmark.h>

namespace {

bool RecursiveMatch(QStringView text, QStringView mask)
{
    if (mask == u"*")
        return true;
    if (text.isEmpty())
        return mask.isEmpty();
    if (mask.isEmpty())
        return false;
    if (mask[0] == u'*')
        return RecursiveMatch(text, mask.mid(1)) || RecursiveMatch(text.mid(1), mask);
    if (mask[0] == u'?' || mask[0] == text[0])
        return RecursiveMatch(text.mid(1), mask.mid(1));
    return false;
}

const QString PathologicalText(30, QLatin1Char('a'));
const QString PathologicalMask = QStringLiteral("*a*a*a*a*a*b");
const QString TypicalText = QStringLiteral("Produktionsplan Werk 2 - Kalenderwoche 17.orv");
const QString TypicalMask = QStringLiteral("*plan*woche ??.orv");

void BM_WildcardPathological_Matcher(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WildcardMatchChars(PathologicalText, PathologicalMask));
}
BENCHMARK(BM_WildcardPathological_Matcher);

void BM_WildcardPathological_Recursive(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RecursiveMatch(PathologicalText, PathologicalMask));
}
BENCHMARK(BM_WildcardPathological_Recursive)->Unit(benchmark::kMillisecond);

void BM_WildcardTypical_Matcher(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchesWildcard(TypicalText, TypicalMask, false));
}
BENCHMARK(BM_WildcardTypical_Matcher);

void BM_WildcardTypical_RegularExpression(benchmark::State& state)
{
    // Built once, as a caller matching many names against one mask would.
    const QRegularExpression expression(
        QRegularExpression::wildcardToRegularExpression(TypicalMask, QRegularExpression::UnanchoredWildcardConversion),
        QRegularExpression::CaseInsensitiveOption);
    const QString anchored = QRegularExpression::anchoredPattern(expression.pattern());
    const QRegularExpression whole(anchored, QRegularExpression::CaseInsensitiveOption);
    for (auto _ : state)
        benchmark::DoNotOptimize(whole.match(TypicalText).hasMatch());
}
BENCHMARK(BM_WildcardTypical_RegularExpression);

void BM_WildcardTypical_RegularExpressionBuiltEachTime(benchmark::State& state)
{
    // A one-off match, as a single file-name test against a new mask is.
    for (auto _ : state) {
        const QRegularExpression whole(QRegularExpression::wildcardToRegularExpression(TypicalMask),
                                       QRegularExpression::CaseInsensitiveOption);
        benchmark::DoNotOptimize(whole.match(TypicalText).hasMatch());
    }
}
BENCHMARK(BM_WildcardTypical_RegularExpressionBuiltEachTime);

} // namespace
