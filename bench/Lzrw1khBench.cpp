// The compressor on a 10 MB document-like text (ini sections of entries), on
// one core, in MB/s (10^6 bytes per second of plain text), beside memcpy of
// the same bytes and beside LZ4 as a yardstick of a fast byte-oriented coder.
// Targets: compress >= 150 MB/s, decompress >= 400 MB/s.
#include "document/LZRW1KH.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// Decimal megabytes, to match the division by 1e6 in SetRate: one pass is exactly 10 MB.
constexpr qsizetype TextSize = 10 * 1000 * 1000;

// Sections of entries as the document file holds them: task rows with
// positions, dates, lengths, colours and free texts.
const QByteArray& DocumentText()
{
    static const QByteArray text = [] {
        static const char* const words[] = {"Assembly", "hall",  "order",   "customer", "delivery", "check",
                                            "paint",    "frame", "welding", "team",     "crane",    "review"};
        // The fixed seed gives the same text in every run of a build, so rates and ratios can be
        // compared between runs.
        std::mt19937 random(2024);
        QByteArray t;
        // The loop stops only after a whole section has passed TextSize; the extra 1,024 bytes
        // hold that overrun without a reallocation.
        t.reserve(TextSize + 1024);
        for (int row = 0; t.size() < TextSize; ++row) {
            t += "[Tasks" + QByteArray::number(row) + "]\r\n";
            t += "Position=Team " + QByteArray::number(random() % 40) + "\r\n";
            t += "Start=" + QByteArray::number(1 + random() % 28) + "." + QByteArray::number(1 + random() % 12) +
                 ".2024 " + QByteArray::number(6 + random() % 10) + ":00:00\r\n";
            t += "Length=" + QByteArray::number(random() % 4000) + "\r\n";
            t += "Termin=" + QByteArray::number(1 + random() % 28) + ".12.2024\r\n";
            t += "Color=" + QByteArray::number(random() % 16) + "\r\n";
            t += "Text=";
            // n is drawn once, in the initialiser, giving 2 to 7 words. Drawing it in the
            // condition would take a new random number before every word.
            for (int w = 0, n = 2 + random() % 6; w < n; ++w)
                t += QByteArray(words[random() % 12]) + ' ';
            t += QByteArray::number(random() % 100000) + "\r\n";
            t += "Done=" + QByteArray(random() % 2 ? "Ja" : "Nein") + "\r\n\r\n";
        }
        // Cuts the overrun, perhaps in the middle of a line, because the rates and the comparison
        // after decompression count on exactly TextSize bytes.
        t.truncate(TextSize);
        return t;
    }();
    return text;
}

void SetRate(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * TextSize);
    // kIsRate divides the total by the measured time: 20 passes are 200 MB, which over one second
    // reads as 200 MB/s.
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * TextSize / 1e6, benchmark::Counter::kIsRate);
}

void Fill(TMemoryStream& stream, const QByteArray& bytes)
{
    stream.WriteBuffer(bytes.constData(), bytes.size());
    // Rewinds, so that whoever reads the stream next starts at the first byte.
    stream.SetPosition(0);
}

void BM_Lzrw1khCompress(benchmark::State& state)
{
    TMemoryStream source;
    Fill(source, DocumentText());
    TMemoryStream dest;
    TLZR coder;
    for (auto _ : state) {
        // Each pass has to start from a rewound source and an empty target, or it would not repeat
        // the work of the first one. The coder itself is kept across passes.
        source.SetPosition(0);
        dest.SetSize(0);
        if (!coder.CompressStream(source, dest))
            state.SkipWithError("compression failed");
    }
    SetRate(state);
    // dest outlives the loop and still holds the output of the last pass; the figure is packed
    // size over plain size, so smaller is better.
    state.counters["ratio %"] = 100.0 * static_cast<double>(dest.Size()) / TextSize;
}
BENCHMARK(BM_Lzrw1khCompress)->Unit(benchmark::kMillisecond);

// The same text written in pieces of a row's size into the coder's windows
// and coded as it comes, as a document's save codes its text, on one thread
// and on eight (time on the wall: the coders run beside the writer).
void BM_Lzrw1khCompressWhileWritten(benchmark::State& state)
{
    const QByteArray& text = DocumentText();
    constexpr qsizetype Piece = 200;
    QByteArray packed;
    for (auto _ : state) {
        // Created inside the loop, so setting up and ending the writer is part of the time
        // measured.
        TLZRStreamWriter writer(static_cast<int>(state.range(0)));
        TLZRStreamWriter::TWindow room = writer.Next(0, 0);
        // Writing starts at the offset the window reports, which is not assumed to be zero; the
        // same holds after each change of window.
        int64_t used = room.Used;
        for (qsizetype at = 0; at < text.size(); at += Piece) {
            const qsizetype count = std::min(Piece, text.size() - at);
            // A piece is never split. With 150 bytes left, a piece of 200 does not fit: the window
            // is handed back with its fill level and one with room for the whole piece is asked
            // for.
            if (room.Capacity - used < count) {
                room = writer.Next(used, count);
                used = room.Used;
            }
            std::memcpy(room.Data + used, text.constData() + at, static_cast<size_t>(count));
            used += count;
        }
        // The last window has not been handed over through Next, so its fill level is passed here.
        if (!writer.Finish(used, packed))
            state.SkipWithError("compression failed");
    }
    SetRate(state);
}
BENCHMARK(BM_Lzrw1khCompressWhileWritten)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Lzrw1khDecompress(benchmark::State& state)
{
    TMemoryStream plain;
    Fill(plain, DocumentText());
    TMemoryStream packed;
    TLZR coder;
    // Packed once ahead of the loop; the timed passes only rewind and decode it.
    coder.CompressStream(plain, packed);
    TMemoryStream dest;
    for (auto _ : state) {
        packed.SetPosition(0);
        dest.SetSize(0);
        if (!coder.DecompressStream(packed, dest))
            state.SkipWithError("decompression failed");
    }
    // Checked once after the loop, off the clock. The size is compared first, so memcmp runs only
    // when dest holds TextSize bytes.
    if (dest.Size() != TextSize || std::memcmp(dest.Memory(), DocumentText().constData(), TextSize) != 0)
        state.SkipWithError("decompressed text differs");
    SetRate(state);
}
BENCHMARK(BM_Lzrw1khDecompress)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state)
{
    const QByteArray& text = DocumentText();
    QByteArray copy(text.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(copy.data(), text.constData(), static_cast<size_t>(text.size()));
        // Makes the compiler treat the copied bytes as used, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Lz4Compress(benchmark::State& state)
{
    const QByteArray& text = DocumentText();
    // The bound is LZ4's worst case for this input size, so the output cannot run out of room. The
    // int casts hold because 10,000,000 is far within range.
    QByteArray packed(LZ4_compressBound(static_cast<int>(text.size())), Qt::Uninitialized);
    int size = 0;
    for (auto _ : state) {
        size = LZ4_compress_default(text.constData(), packed.data(), static_cast<int>(text.size()),
                                    static_cast<int>(packed.size()));
        if (size <= 0)
            state.SkipWithError("LZ4 compression failed");
    }
    SetRate(state);
    state.counters["ratio %"] = 100.0 * size / TextSize;
}
BENCHMARK(BM_Lz4Compress)->Unit(benchmark::kMillisecond);

void BM_Lz4Decompress(benchmark::State& state)
{
    const QByteArray& text = DocumentText();
    QByteArray packed(LZ4_compressBound(static_cast<int>(text.size())), Qt::Uninitialized);
    // The decoder needs the exact packed length, not the size of the larger buffer, so it is kept
    // from the call.
    const int size = LZ4_compress_default(text.constData(), packed.data(), static_cast<int>(text.size()),
                                          static_cast<int>(packed.size()));
    QByteArray plain(text.size(), Qt::Uninitialized);
    for (auto _ : state) {
        // The return value is the number of bytes decoded, or negative on bad input, so one
        // comparison catches both an error and a short result. The content is not compared here.
        if (LZ4_decompress_safe(packed.constData(), plain.data(), size, static_cast<int>(plain.size())) != TextSize)
            state.SkipWithError("LZ4 decompression failed");
    }
    SetRate(state);
}
BENCHMARK(BM_Lz4Decompress)->Unit(benchmark::kMillisecond);

} // namespace
