// The list file import of 50,000 task records of eight columns (target
// < 2 s), beside the least any reader of the file must do: decoding the
// bytes and splitting them into lines.
#include "document/MainFormDocument.h"
#include "document/MemIniFile.h"
#include "platform/TextCodec.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Serves both as the number of records written and as the count the import must arrive at, so the
// check and the item rates follow when it changes.
constexpr int RecordCount = 50000;

QByteArray ListFileBytes()
{
    QStringList lines{QStringLiteral("Liste"), QStringLiteral("8")};
    for (const char* role : {"1", "2", "3", "4", "5", "6", "0", "0", "7", "0", "8"})
        lines.append(QString::fromLatin1(role));
    // Eight column kinds, in the same order as the eight captions after them and the eight values
    // of each record; a change to one of the three needs the same change in the others.
    lines << QStringLiteral(R"("Dreherei","Fräserei","Montage","Lager")") << QStringLiteral("##DATUM (dd.mm.yyyy)")
          << QStringLiteral("##ZAHL") << QStringLiteral("##DATUM") << QStringLiteral(R"("offen","in Arbeit","fertig")")
          << QStringLiteral("Text") << QStringLiteral("Text") << QStringLiteral("##ZAHL");
    lines << QStringLiteral("Maschine") << QStringLiteral("Beginn") << QStringLiteral("Dauer")
          << QStringLiteral("Termin") << QStringLiteral("Status") << QStringLiteral("Auftrag")
          << QStringLiteral("Kunde") << QStringLiteral("Menge");
    // Each value takes a line of its own, so a record is eight lines. The first and fifth values
    // stay below the lengths of the two quoted lists, four and three. Record 5 gives 1, 739005, 6,
    // 739025, 2, "Auftrag 5", "Kunde 5", 35.
    for (int i = 0; i < RecordCount; ++i) {
        lines << QString::number(i % 4) << QString::number(739000 + i % 700) << QString::number(1 + i % 9)
              << QString::number(739020 + i % 700) << QString::number(i % 3)
              << QStringLiteral("Auftrag ") + QString::number(i) << QStringLiteral("Kunde ") + QString::number(i % 97)
              << QString::number(i * 7 % 1000);
    }
    lines << QStringLiteral("@@@ URLAUB @@@") << QStringLiteral("-") << QStringLiteral("-") << QStringLiteral("-")
          << QStringLiteral("-");
    // Four lines per entry, the second number two above the first: entry 3 gives 3, 739015,
    // 739017, "Urlaub".
    for (int i = 0; i < 100; ++i)
        lines << QString::number(i % 4) << QString::number(739000 + i * 5) << QString::number(739002 + i * 5)
              << QStringLiteral("Urlaub");
    // The umlaut in the first list makes the encoding matter, since it is a single byte in
    // Windows-1252. The line ends are the ones the decode-and-split benchmark splits at.
    return EncodeWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

const QByteArray& Bytes()
{
    static const QByteArray bytes = ListFileBytes();
    return bytes;
}

void BM_ListFileImport(benchmark::State& state)
{
    const TMemIniFile settings;
    const QByteArray& bytes = Bytes(); // built before the clock runs
    for (auto _ : state) {
        // Making and preparing a new document stays off the clock; each pass needs its own, or
        // records of earlier passes would upset the count checked below.
        state.PauseTiming();
        auto document = std::make_unique<TMainFormDocument>();
        document->ActionNewExecute(nullptr);
        state.ResumeTiming();
        // Decoding is timed along with the import, so the result includes the decoding that the
        // benchmark below measures with the split.
        document->ImportListText(DecodeText(bytes), settings);
        state.PauseTiming();
        if (document->GetEntryCount(tbTable) != RecordCount)
            state.SkipWithError("records missing");
        // Destroyed here while the clock is stopped; left to the end of the scope, it would go
        // after ResumeTiming and be measured.
        document.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_ListFileImport)->Unit(benchmark::kMillisecond);

void BM_ListFileDecodeAndSplit(benchmark::State& state)
{
    const QByteArray& bytes = Bytes();
    for (auto _ : state) {
        const QStringList lines = DecodeText(bytes).split(QStringLiteral("\r\n"));
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_ListFileDecodeAndSplit)->Unit(benchmark::kMillisecond);

} // namespace
