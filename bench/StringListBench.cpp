// Comma text of 100,000 realistic items (some with blanks, some with quotes)
// written and read by TStringList, beside a plain QStringList join and
// QString split of the same items; and one short record read many times, as
// the document loader does.
#include "platform/StringList.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

// The comma text benchmarks and their plain Qt counterparts draw on one list of items, built on
// first use and kept in function-local statics. Each benchmark fetches its input before its timed
// loop, so building it is never measured. The text that is read back is the one TStringList wrote
// itself, which makes the read a round trip. The short record stands apart and uses none of this.
constexpr int ItemCount = 100000;

QStringList RealisticItems()
{
    QStringList items;
    items.reserve(ItemCount);
    for (int i = 0; i < ItemCount; ++i) {
        switch (i % 6) {
        case 0:
            items.append(QStringLiteral("Resource %1").arg(i));
            break;
        case 1:
            // Scattered numbers: i = 13 gives 102947 % 100000, so "T2947". The product stays
            // within int up to i = 271181, which limits how far ItemCount can grow.
            items.append(QStringLiteral("T%1").arg(i * 7919 % 100000));
            break;
        case 2:
            // The day runs no higher than 28, so the date exists in every month: i = 8 gives
            // "9.9.2024".
            items.append(QStringLiteral("%1.%2.2024").arg(1 + i % 28).arg(1 + i % 12));
            break;
        case 3:
            items.append(QStringLiteral("Phase \"%1\" done").arg(i % 50));
            break;
        case 4:
            // An empty item must survive the round trip, or the count checked after reading falls
            // short.
            items.append(QString());
            break;
        default:
            items.append(QString::number(i * 0.25, 'f', 2));
            break;
        }
    }
    return items;
}

const QStringList& Items()
{
    static const QStringList items = RealisticItems();
    return items;
}

const QString& CommaTextOfItems()
{
    static const QString text = [] {
        TStringList list;
        list.AddStrings(Items());
        return list.CommaText();
    }();
    return text;
}

void BM_StringListCommaTextWrite(benchmark::State& state)
{
    TStringList list;
    list.AddStrings(Items());
    for (auto _ : state)
        benchmark::DoNotOptimize(list.CommaText());
    state.SetItemsProcessed(state.iterations() * ItemCount);
}
BENCHMARK(BM_StringListCommaTextWrite)->Unit(benchmark::kMillisecond);

void BM_StringListCommaTextRead(benchmark::State& state)
{
    const QString& text = CommaTextOfItems();
    TStringList list;
    for (auto _ : state) {
        // The list is reused, so each call must replace the items: appending would leave 200,000
        // after two passes.
        list.SetCommaText(text);
        benchmark::DoNotOptimize(list.Count());
    }
    if (list.Count() != ItemCount)
        state.SkipWithError("wrong item count");
    state.SetItemsProcessed(state.iterations() * ItemCount);
}
BENCHMARK(BM_StringListCommaTextRead)->Unit(benchmark::kMillisecond);

void BM_QStringListJoin(benchmark::State& state)
{
    const QStringList& items = Items();
    for (auto _ : state)
        benchmark::DoNotOptimize(items.join(QLatin1Char(',')));
    state.SetItemsProcessed(state.iterations() * ItemCount);
}
BENCHMARK(BM_QStringListJoin)->Unit(benchmark::kMillisecond);

void BM_QStringSplit(benchmark::State& state)
{
    // No item contains a comma, so this unquoted text splits back into exactly ItemCount parts.
    const QString text = Items().join(QLatin1Char(','));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.split(QLatin1Char(',')));
    state.SetItemsProcessed(state.iterations() * ItemCount);
}
BENCHMARK(BM_QStringSplit)->Unit(benchmark::kMillisecond);

void BM_StringListCommaTextReadShortRecord(benchmark::State& state)
{
    // Nine fields, among them an empty one and one with doubled quotes inside.
    const QString record = QStringLiteral("12,\"Assembly hall\",3.5,\"Say \"\"hi\"\"\",,45123.25,0,clNone,\"a b\"");
    TStringList list;
    for (auto _ : state) {
        list.SetCommaText(record);
        benchmark::DoNotOptimize(list.Count());
    }
    // Counts records, not fields, unlike the benchmarks above.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringListCommaTextReadShortRecord);

} // namespace
