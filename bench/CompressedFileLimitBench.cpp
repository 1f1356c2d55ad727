// What compressed files expand to. First the ratio of real documents (the
// sample, generated plans thick and thin, small and big), which the limit
// on expansion must stay far above. Then files made to expand a
// thousandfold, a document of 1.3 MB (1 GB inside) and a language file of
// 330 KB (256 MB inside), read two ways side by side: as the program reads
// them now (refused by the limit on expansion) and expanded whole and
// parsed, as the reader did before there was one. Reported: the time, the
// resident peak above what was resident before, and the ratio.
#include "BenchMemory.h"
#include "PlanFiles.h"
#include "tests/document/HostileIniSupport.h"

#include "document/LZRW1KH.h"
#include "document/Language.h"
#include "document/MemIniFile.h"
#include "document/UserFile.h"
#include "platform/Streams.h"
#include "platform/TextCodec.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Packed(const QByteArray& plain)
{
    TMemoryStream source;
    source.WriteBuffer(plain.constData(), plain.size());
    source.SetPosition(0);
    TMemoryStream packed;
    TLZR().CompressStream(source, packed);
    return QByteArray(reinterpret_cast<const char*>(packed.Memory()), qsizetype(packed.Size()));
}

// The plain bytes of a file, compressed or not.
QByteArray Plain(const QByteArray& file)
{
    TBorrowedStream source(file.constData(), file.size());
    TMemoryStream plain;
    if (!TLZR().DecompressStream(source, plain))
        return file;
    return QByteArray(reinterpret_cast<const char*>(plain.Memory()), qsizetype(plain.Size()));
}

// The document shapes: 0 the sample; then generated plans of 1,000,
// 20,000 and 100,000 entries over 100 resources; and 20,000 entries over
// 3 resources, nearly every one an absence.
QString ShapeFile(int shape)
{
    if (shape == 0)
        return QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv");
    const QString file = orvbench::BenchFolder().filePath(QStringLiteral("shape-%1.orv").arg(shape));
    if (!QFile::exists(file)) {
        orvtest::TPlanShape plan;
        const int entries[] = {0, 1000, 20000, 100000, 20000};
        plan.Entries = entries[shape];
        if (shape == 4) {
            plan.Resources = 3;
            plan.AbsenceEvery = 1;
        }
        orvtest::WriteGeneratedPlan(plan, file);
    }
    return file;
}

void BM_DocumentExpansionRatio(benchmark::State& state)
{
    const QByteArray plain = Plain(ReadAll(ShapeFile(int(state.range(0)))));
    QByteArray packed;
    for (auto _ : state)
        packed = Packed(plain);
    state.counters["plain_bytes"] = double(plain.size());
    state.counters["packed_bytes"] = double(packed.size());
    state.counters["ratio"] = double(plain.size()) / double(packed.size());
    state.counters["limit"] = double(TLZR::FileExpansion.MaxRatio);
}
BENCHMARK(BM_DocumentExpansionRatio)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);


// 0: a document of 1.3 MB that expands to 1 GB; 1: a language file of 330 KB that expands to 256 MB.
QString BombFile(int kind)
{
    const QString file = orvbench::BenchFolder().filePath(kind == 0 ? QStringLiteral("bomb.orv")
                                                                    : QStringLiteral("bomb.lng"));
    if (!QFile::exists(file)) {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(orvdoc::CompressedRuns(kind == 0 ? int(TLZR::MaxTotal / TLZR::ChunkSize) - 1 : 8192));
    }
    return file;
}

void MeasureBomb(benchmark::State& state, const std::function<void(const QString&)>& read)
{
    const QString file = BombFile(int(state.range(0)));
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const orvbench::TMemoryMark mark = orvbench::TMemoryMark::Take();
        state.ResumeTiming();
        read(file);
        state.PauseTiming();
        peak = mark.Peak();
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = double(QFileInfo(file).size());
    state.counters["peak_bytes"] = double(peak);
    state.SetLabel(state.range(0) == 0 ? "document" : "language file");
}

// As the program reads them now: the document reader's storage, or the language.
void BM_CompressedBombWithLimit(benchmark::State& state)
{
    MeasureBomb(state, [&](const QString& file) {
        try {
            if (state.range(0) == 0) {
                const TMemIniFile ini(file);
                benchmark::DoNotOptimize(ini.LineCount());
            } else {
                LoadLanguage(file);
            }
            state.SkipWithError("the file was read");
        } catch (const std::exception&) {
        }
        CloseLanguage();
    });
}
BENCHMARK(BM_CompressedBombWithLimit)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// As the reader did before: expanded whole, decoded, parsed into a storage.
void BM_CompressedBombExpandedWhole(benchmark::State& state)
{
    MeasureBomb(state, [](const QString& file) {
        TMemIniFile ini;
        {
            const QByteArray raw = ReadUserFile(file);
            TBorrowedStream source(raw.constData(), raw.size());
            TMemoryStream plain;
            QString text;
            if (TLZR().DecompressStream(source, plain))
                text = DecodeText(QByteArrayView(plain.Memory(), qsizetype(plain.Size())));
            plain.Clear();
            TStringList lines;
            lines.SetText(text);
            text.clear();
            ini.SetStrings(lines);
        }
        benchmark::DoNotOptimize(ini.LineCount());
    });
}
BENCHMARK(BM_CompressedBombExpandedWhole)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
