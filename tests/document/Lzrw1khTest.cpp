/*
 * Checks the TLZR coder in both directions through memory streams: exact bytes for small examples,
 * round trips over many sizes, and refusal of damaged or forged input. The helpers turn byte
 * arrays into streams and back, so that most tests handle plain and packed bytes as values.
 * Generators with fixed seeds supply the larger content, and each test builds its own streams and
 * coder objects, so the tests can run in any order. Failure is expected as a false result and not
 * as an exception, and blocks decoded before a failure may remain in the destination. A separate
 * writer that codes on threads is held to the same bytes as the plain coder.
 */
#include "document/LZRW1KH.h"
#include "HostileIniSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// Copies the whole content from the first byte, wherever the stream's position stands. The result
// owns its bytes and outlives the stream.
QByteArray Bytes(TMemoryStream& stream)
{
    return QByteArray(reinterpret_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.Size()));
}

// Writing leaves the position at the end, so it is set back to 0; otherwise the coder, which works
// from the current position, would find nothing to read. A test that starts further in must set
// its position after this call.
void Fill(TMemoryStream& stream, const QByteArray& bytes)
{
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
}

// A refused compression marks the test as failed but does not end it; the caller then gets
// whatever was written up to that point.
QByteArray Compress(const QByteArray& plain)
{
    TMemoryStream source;
    Fill(source, plain);
    TMemoryStream dest;
    EXPECT_TRUE(TLZR().CompressStream(source, dest));
    return Bytes(dest);
}

// The output is handed over on failure too, because several tests check how much of a refused
// stream reached the destination.
bool Decompress(const QByteArray& packed, QByteArray& plain)
{
    TMemoryStream source;
    Fill(source, packed);
    TMemoryStream dest;
    const bool ok = TLZR().DecompressStream(source, dest);
    plain = Bytes(dest);
    return ok;
}

QByteArray Repeated(char c, int count)
{
    return QByteArray(count, c);
}

// Ini text as documents hold it: sections of entries with dates, numbers and
// repeated key names.
QByteArray DocumentText(qsizetype size, uint32_t seed)
{
    // A fixed seed makes a failing case repeatable.
    std::mt19937 random(seed);
    QByteArray text;
    // The loop ends only after a row has reached the size, so the text overshoots by part of a
    // row; the extra room spares a reallocation for it.
    text.reserve(size + 256);
    for (int row = 0; text.size() < size; ++row) {
        text += "[Tasks" + QByteArray::number(row) + "]\r\n";
        text += "Position=Team " + QByteArray::number(random() % 40) + "\r\n";
        text += "Start=" + QByteArray::number(1 + random() % 28) + ".0" + QByteArray::number(1 + random() % 9) +
                ".2024\r\n";
        text += "Length=" + QByteArray::number(random() % 500) + "\r\n";
        text += "Text=Order " + QByteArray::number(random()) + " for customer " + QByteArray::number(random() % 997) +
                "\r\n\r\n";
    }
    // The cut may fall in the middle of an entry. The exact size matters more than whole lines,
    // since tests aim at sizes one byte around a chunk's end.
    text.truncate(size);
    return text;
}

QByteArray RandomBytes(qsizetype size, uint32_t seed)
{
    std::mt19937 random(seed);
    // The array starts without defined content, which is fine only because the loop below assigns
    // every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Long runs of a few byte values, as in pictures and padded records.
QByteArray Runs(qsizetype size, uint32_t seed)
{
    std::mt19937 random(seed);
    QByteArray bytes;
    bytes.reserve(size);
    // Lengths from 1 to 6000 fall on both sides of the coder's limits: below 16 bytes a repeat is
    // coded as a match, and above 4095 it needs more than one run item. Neighbours may draw the
    // same letter and join into a longer run.
    while (bytes.size() < size)
        bytes += QByteArray(static_cast<qsizetype>(1 + random() % 6000), static_cast<char>('a' + random() % 3));
    bytes.truncate(size);
    return bytes;
}

// The blocks of a compressed stream as lengths; fails the test on bad framing.
std::vector<int> BlockLengths(const QByteArray& packed)
{
    // Walks the framing without decoding: skip the four bytes of the total, then jump from length
    // to length. A length counts the flag byte but not its own two bytes, so the empty stored
    // block "0100 80" gives 1 and moves on by 3.
    std::vector<int> lengths;
    qsizetype at = 4;
    while (at + 2 <= packed.size()) {
        const int length = static_cast<uint8_t>(packed[at]) | static_cast<uint8_t>(packed[at + 1]) << 8;
        lengths.push_back(length);
        at += 2 + length;
    }
    // One check covers all framing errors: a stream shorter than its total field, a single byte
    // left over, and a last block whose length points past the end each leave the two values
    // different.
    EXPECT_EQ(at, packed.size()) << "blocks do not end with the stream";
    return lengths;
}

} // namespace

// Each expected stream follows from the format: total (LE32), block length
// (LE16), flag 0x40 or 0x80, big-endian control words, then the items.
TEST(Lzrw1khFormat, CodesExamplesByteForByte)
{
    // With no repeats there are only literals: 256 of them with 16 control words and the flag
    // would take 289 bytes, more than the 257 of a stored block.
    QByteArray distinct;
    for (int i = 0; i < 256; ++i)
        distinct += static_cast<char>(i);
    // Sixteen literals use up all bits of the first control word, so the run that follows has to
    // open a second one.
    QByteArray sixteenThenRun;
    for (int i = 0; i < 16; ++i)
        sixteenThenRun += static_cast<char>(i);
    sixteenThenRun += Repeated('x', 20);

    // Control bits are taken from the highest down, and a set bit marks a match or a run: 4000
    // means a literal, then a match. A match has 12 bits of offset and 4 bits of length less 3, so
    // 001b is offset 1, length 11 + 3 = 14. Offset 0 marks a run, followed by its count less 16
    // and the byte: 00005441 is 0x54 + 16 = 100 times 'A'. In 5000 equal bytes the first run is
    // 0xfef + 16 = 4095 and the second 0x379 + 16 = 905.
    const struct
    {
        const char* name;
        QByteArray plain;
        QByteArray expected;
    } cases[] = {
        {"empty source: one empty stored block", "", QByteArray::fromHex("00000000 0100 80")},
        {"100 equal bytes: one run item of count 100", Repeated('A', 100),
         QByteArray::fromHex("64000000 0700 40 8000 00005441")},
        {"15 equal bytes: a literal and a match of offset 1, length 14", Repeated('z', 15),
         QByteArray::fromHex("0f000000 0600 40 4000 7a 001b")},
        {"incompressible: stored, chunk length + 1", distinct, QByteArray::fromHex("00010000 0101 80") + distinct},
        {"abcabcabc: three literals and a match of offset 3, length 6", "abcabcabc",
         QByteArray::fromHex("09000000 0800 40 1000 616263 0033")},
        {"a coded block exactly as long as the chunk stays coded", "abcdeabcde",
         QByteArray::fromHex("0a000000 0a00 40 0400 6162636465 0052")},
        {"a coded block one byte longer than the chunk is stored", "abcdabcd",
         QByteArray::fromHex("08000000 0900 80 6162636461626364")},
        {"matches stop at 18 bytes and reach back past 15", QByteArray("ab").repeated(12),
         QByteArray::fromHex("18000000 0900 40 3000 6162 002f 0121")},
        {"runs stop at 4095 bytes", Repeated('A', 5000),
         QByteArray::fromHex("88130000 0b00 40 c000 000fef41 00037941")},
        {"the second control word stands before the 17th item", sixteenThenRun,
         QByteArray::fromHex("24000000 1900 40 0000 000102030405060708090a0b0c0d0e0f 8000 00000478")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray packed = Compress(c.plain);
        EXPECT_EQ(packed.toHex(' '), c.expected.toHex(' '));
        QByteArray plain;
        // The decoder gets the expected bytes and not the coder's output, so an error made alike
        // in both directions cannot cancel itself out.
        EXPECT_TRUE(Decompress(c.expected, plain));
        EXPECT_EQ(plain, c.plain);
    }
}

// The number of blocks is the size divided by the chunk size, plus one, so a source that ends
// exactly on a chunk's end still gets a closing block. That block holds only its flag: length 1,
// then 80.
TEST(Lzrw1khFormat, FullChunkIsFollowedByAnEmptyStoredBlock)
{
    const struct
    {
        const char* name;
        QByteArray plain;
    } cases[] = {
        {"text (coded)", DocumentText(32768, 1)},
        {"random bytes (stored)", RandomBytes(32768, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray packed = Compress(c.plain);
        // The total is little-endian: 00 80 00 00 is 0x8000, or 32768.
        EXPECT_EQ(packed.left(4).toHex(), "00800000");
        const std::vector<int> lengths = BlockLengths(packed);
        // This must end the test on failure, because the next line reads the first element.
        ASSERT_EQ(lengths.size(), 2u);
        EXPECT_LE(lengths[0], TLZR::MaxBlockSize);
        EXPECT_EQ(packed.right(3).toHex(), "010080");
        QByteArray plain;
        EXPECT_TRUE(Decompress(packed, plain));
        EXPECT_EQ(plain, c.plain);
    }
}

// The kinds of content the stream tests code.
const struct
{
    const char* name;
    QByteArray (*make)(qsizetype, uint32_t);
} ContentKinds[] = {{"document text", DocumentText}, {"random bytes", RandomBytes}, {"runs", Runs}};

TEST(Lzrw1khStream, RoundTripsEverySizeAndKindOfContent)
{
    // The sizes sit on and beside the format's limits: 16 items per control word, runs from 16 to
    // 4095 bytes, and chunks of 32768. 65536 and 98304 are two and three whole chunks, and 1 << 20
    // is 32 of them.
    const qsizetype sizes[] = {
        0,     1,     2,     3,     4,     15,    16,    17,    100,     4095,          4096,    4112,         32767,
        32768, 32769, 65535, 65536, 65537, 98304, 98305, 99999, 1 << 19, (1 << 20) - 1, 1 << 20, (1 << 20) + 1};
    for (const auto& kind : ContentKinds) {
        for (const qsizetype size : sizes) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << size << " bytes");
            const QByteArray original = kind.make(size, static_cast<uint32_t>(size));
            const QByteArray packed = Compress(original);
            ASSERT_GE(packed.size(), 4);
            // Each byte goes through uint8_t because a plain char may be negative and would then
            // set all the higher bits. The last one is widened to 32 unsigned bits before its
            // shift, since a value of 0x80 or more would otherwise reach the sign bit of an int.
            const uint32_t total = static_cast<uint8_t>(packed[0]) | static_cast<uint8_t>(packed[1]) << 8 |
                                   static_cast<uint8_t>(packed[2]) << 16 |
                                   static_cast<uint32_t>(static_cast<uint8_t>(packed[3])) << 24;
            EXPECT_EQ(total, static_cast<uint32_t>(size));
            const std::vector<int> lengths = BlockLengths(packed);
            // Zero bytes give one block, 32767 give one, 32768 give two and 65536 give three.
            EXPECT_EQ(lengths.size(), static_cast<size_t>(size / TLZR::ChunkSize + 1));
            for (const int length : lengths)
                EXPECT_LE(length, TLZR::MaxBlockSize);
            QByteArray plain;
            EXPECT_TRUE(Decompress(packed, plain));
            EXPECT_EQ(plain, original);
        }
    }
}

// Coded while they are written, on worker threads, the bytes make the
// stream the coder writes alone: sizes that end a window on a chunk's end,
// with an empty last chunk, and in the middle of one; pieces much smaller
// and much larger than a window; more threads than chunks.
TEST(Lzrw1khStream, BytesCodedAsTheyAreWrittenMakeTheSameStream)
{
    // 32 chunks of 32768 bytes, or 1048576 bytes. The larger piece below is three times that, so
    // it cannot fit a window of the ordinary size.
    constexpr qsizetype window = 32 * qsizetype(TLZR::ChunkSize);
    const qsizetype sizes[] = {0, 1, 32767, 32768, 32769, 2 * window, 2 * window + 1, 8 * window + 12345};
    for (const auto& kind : ContentKinds) {
        for (const qsizetype size : sizes) {
            const QByteArray original = kind.make(size, static_cast<uint32_t>(size));
            const QByteArray alone = Compress(original);
            for (const int threads : {1, 2, 8}) {
                for (const qsizetype piece : {qsizetype(1000), 3 * window}) {
                    SCOPED_TRACE(testing::Message() << kind.name << ", " << size << " bytes, " << threads
                                                    << " threads, pieces of " << piece);
                    // The caller fills the window's memory directly and keeps count of the bytes
                    // itself; the writer learns the count only through Next and Finish. The first
                    // call reports nothing written and asks for no particular room.
                    TLZRStreamWriter writer(threads);
                    TLZRStreamWriter::TWindow room = writer.Next(0, 0);
                    int64_t used = room.Used;
                    for (qsizetype at = 0; at < size; at += piece) {
                        const qsizetype count = std::min(piece, size - at);
                        // A piece is never split: if it does not fit, the writer is told how far
                        // the window is filled and asked for room for the whole piece. Data,
                        // capacity and fill level must all be taken from the new window, as it
                        // need not start empty.
                        if (room.Capacity - used < count) {
                            room = writer.Next(used, count);
                            used = room.Used;
                        }
                        std::memcpy(room.Data + used, original.constData() + at, size_t(count));
                        used += count;
                    }
                    // The old content shows that Finish replaces what the array holds and does not
                    // append to it.
                    QByteArray packed("left from before");
                    ASSERT_TRUE(writer.Finish(used, packed));
                    // The size is compared first, and the contents only as a truth value, so that
                    // a mismatch does not print megabytes of bytes.
                    ASSERT_EQ(packed.size(), alone.size());
                    EXPECT_TRUE(packed == alone);
                }
            }
        }
    }
}

TEST(Lzrw1khStream, CompressesDocumentTextAndStoresNoiseWithOneByteOverhead)
{
    const QByteArray text = DocumentText(200000, 7);
    EXPECT_LT(Compress(text).size(), text.size() / 2);
    const QByteArray noise = RandomBytes(200000, 8);
    // Total, then per block a length and a flag byte.
    const qsizetype blocks = noise.size() / TLZR::ChunkSize + 1;
    // For 200000 bytes that is 200000 / 32768 = 6, plus 1, so 7 blocks, and 4 + 200000 + 21 =
    // 200025 bytes in all.
    EXPECT_EQ(Compress(noise).size(), 4 + noise.size() + 3 * blocks);
}

TEST(Lzrw1khStream, WorksFromAndToTheCurrentPositions)
{
    const QByteArray prefix("HEADER");
    const QByteArray payload = DocumentText(40000, 3);
    const QByteArray trailer("TRAILER");

    // Only the bytes after the source's position are coded, and they are
    // written after what the destination already holds.
    TMemoryStream source;
    Fill(source, prefix + payload);
    // The position is set after filling, because Fill puts it back to 0.
    source.SetPosition(prefix.size());
    TMemoryStream framed;
    framed.WriteBuffer(prefix.constData(), prefix.size());
    ASSERT_TRUE(TLZR().CompressStream(source, framed));
    framed.WriteBuffer(trailer.constData(), trailer.size());
    const QByteArray all = Bytes(framed);
    EXPECT_TRUE(all.startsWith(prefix));

    // The reader starts at the position and stops right after the stream.
    framed.SetPosition(prefix.size());
    TMemoryStream plain;
    ASSERT_TRUE(TLZR().DecompressStream(framed, plain));
    EXPECT_EQ(Bytes(plain), payload);
    // The reader gets no length from outside and must find the end from the framing alone; reading
    // ahead into the trailer would show here.
    EXPECT_EQ(framed.Position(), all.size() - trailer.size());
}

// Most of these texts fail on the total: "[Ver" read as a little-endian number is 0x7265565B,
// above the cap of 0x40000000. The UTF-16 text gets past that with 0x005BFEFF and fails on the
// framing instead: its next two bytes announce a block of 86 bytes, but only 72 are left.
TEST(Lzrw1khStream, PlainTextIsNotTakenForACompressedStream)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"ASCII ini text", "[Version]\r\nFileVersion=2.3\r\n\r\n[Setup]\r\nMinUnit=1\r\n"},
        {"UTF-8 with mark", "\xEF\xBB\xBF[Gr\xC3\xBC\xC3\x9F\x65]\r\nA=\xC3\xA4\r\n"},
        {"UTF-16 LE with mark", QByteArray::fromHex("fffe5b0056006500720073006900") + QByteArray(64, '\0')},
        {"Windows-1252", "[Stra\xDF\x65]\r\nName=M\xFCller\r\n"},
        {"shorter than the total field", "ab"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray plain;
        EXPECT_FALSE(Decompress(c.bytes, plain));
    }
}

// Every malformed input the reader must refuse, each built from the format.
TEST(Lzrw1khHostile, RejectsMalformedStreams)
{
    // Each run item has the largest count, 0xfff + 16 = 4111 bytes. Seven make 28777, which still
    // fits a chunk; the eighth would bring it to 32888.
    QByteArray overlongRuns = QByteArray::fromHex("00800000 2700 40 ff80");
    for (int i = 0; i < 9; ++i)
        overlongRuns += QByteArray::fromHex("000fff41");
    // The first control word covers the 16 literals 'q'. The 17th item needs another word of two
    // bytes, but the block has only one byte left.
    QByteArray controlWordCut = QByteArray::fromHex("11000000 1400 40 0000");
    controlWordCut += QByteArray(16, 'q') + QByteArray(1, 'r');

    // Lengths are little-endian and include the flag: 0280 is 0x8002 = 32770, one above the
    // largest block, and 0500 before only four bytes is a block cut short. A total of zero with no
    // block is refused too, since even an empty source has its closing block. The two bad offsets
    // are 1 with no output yet and 2 after a single byte.
    const struct
    {
        const char* name;
        QByteArray stream;
    } cases[] = {
        {"total field cut short", QByteArray::fromHex("000000")},
        {"no block after the total", QByteArray::fromHex("00000000")},
        {"block length cut short", QByteArray::fromHex("00000000 01")},
        {"block shorter than its length", QByteArray::fromHex("03000000 0500 80 616263")},
        {"block length above 32769", QByteArray::fromHex("00000000 0280") + QByteArray(32770, 'a')},
        {"total larger than the blocks", QByteArray::fromHex("0a000000 0400 80 616263")},
        {"total smaller than the blocks", QByteArray::fromHex("02000000 0400 80 616263")},
        {"match before the start of the output", QByteArray::fromHex("03000000 0500 40 8000 0010")},
        {"match reaching further back than the output", QByteArray::fromHex("05000000 0600 40 4000 61 0020")},
        {"match item cut by the block's end", QByteArray::fromHex("04000000 0500 40 4000 61 00")},
        {"run item cut by the block's end", QByteArray::fromHex("14000000 0600 40 8000 0000 04")},
        {"runs passing 32768 bytes", overlongRuns},
        {"control word cut by the block's end", controlWordCut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray plain;
        EXPECT_FALSE(Decompress(c.stream, plain));
    }
}

TEST(Lzrw1khHostile, StopsAtFullBlocksBeyondTheTotal)
{
    // A total of 10 followed by endless full stored blocks: nothing reaches
    // the destination, so a forged stream cannot make the reader fill memory.
    QByteArray stream = QByteArray::fromHex("0a000000");
    // 0180 is 0x8001 = 32769: the flag and a full chunk. The first block alone already exceeds the
    // total of 10.
    const QByteArray block = QByteArray::fromHex("0180 80") + QByteArray(TLZR::ChunkSize, 'x');
    for (int i = 0; i < 8; ++i)
        stream += block;
    QByteArray plain;
    EXPECT_FALSE(Decompress(stream, plain));
    EXPECT_TRUE(plain.isEmpty());
}

TEST(Lzrw1khHostile, EveryTruncationFails)
{
    const QByteArray original = DocumentText(70000, 11);
    const QByteArray packed = Compress(original);
    // 70000 bytes fill two chunks and part of a third, so the cuts fall into several blocks and
    // not just one.
    ASSERT_EQ(BlockLengths(packed).size(), 3u);
    for (qsizetype length = 0; length < packed.size(); ++length) {
        // Every cut near the framing fields, and a sample of the rest.
        const bool nearEdge = length < 64 || packed.size() - length < 64;
        // Trying each length would decode the stream once per byte; every 97th cut is enough
        // between the two edges.
        if (!nearEdge && length % 97 != 0)
            continue;
        QByteArray plain;
        EXPECT_FALSE(Decompress(packed.left(length), plain)) << "cut to " << length << " bytes";
        // A cut stream may still deliver its whole leading blocks, so the destination need not be
        // empty, but it must not hold more than the original.
        EXPECT_LE(plain.size(), original.size());
    }
}

TEST(Lzrw1khHostile, CapsTheAnnouncedTotalBeforeDecodingAnything)
{
    // Blocks decoded before a failure stay in the destination, so an empty
    // destination shows the total was refused before any block was read.
    const QByteArray block = QByteArray::fromHex("0400 80 616263");
    // The totals are little-endian: 00000040 is 0x40000000, the cap itself, and 01000040 is one
    // more. The block behind them is the same valid one, a flag and "abc", so only the total
    // decides the outcome.
    const struct
    {
        const char* name;
        QByteArray total;
        bool ok;
        QByteArray plain;
    } cases[] = {
        {"matching total", QByteArray::fromHex("03000000"), true, "abc"},
        {"total at the cap: decoded, then refused for the mismatch", QByteArray::fromHex("00000040"), false, "abc"},
        {"total above the cap: refused at once", QByteArray::fromHex("01000040"), false, ""},
        {"largest total: refused at once", QByteArray::fromHex("ffffffff"), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray plain;
        EXPECT_EQ(Decompress(c.total + block, plain), c.ok);
        EXPECT_EQ(plain, c.plain);
    }
}

TEST(Lzrw1khHostile, CorruptedStreamsNeverReadOrWriteOutOfBounds)
{
    // Under the sanitizers this catches any stray access; in any build a
    // stream that still decodes must deliver exactly its announced total, and
    // one whose total was changed is refused.
    const QByteArray original = DocumentText(50000, 5) + RandomBytes(3000, 6) + Runs(20000, 7);
    const QByteArray packed = Compress(original);
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        QByteArray corrupt = packed;
        const bool totalOnly = round % 4 == 0;
        // A single flipped bit is certain to change the total. Several flips could hit the same
        // bit twice and restore it, and the stream would then rightly decode.
        const int flips = totalOnly ? 1 : 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < flips; ++k) {
            // Aim at the framing fields as often as at the bulk.
            const qsizetype at = totalOnly      ? static_cast<qsizetype>(random() % 4)
                                 : random() % 2 ? static_cast<qsizetype>(random() % 8)
                                                : static_cast<qsizetype>(random() % corrupt.size());
            corrupt[at] = static_cast<char>(corrupt[at] ^ (1 << (random() % 8)));
        }
        QByteArray plain;
        const uint32_t total = static_cast<uint8_t>(corrupt[0]) | static_cast<uint8_t>(corrupt[1]) << 8 |
                               static_cast<uint8_t>(corrupt[2]) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(corrupt[3])) << 24;
        const bool ok = Decompress(corrupt, plain);
        if (totalOnly) {
            EXPECT_FALSE(ok) << "round " << round;
        } else if (ok) {
            // Changed content can still decode, for example when a literal becomes another letter,
            // so only the amount is checked and not the bytes.
            EXPECT_EQ(static_cast<uint32_t>(plain.size()), total) << "round " << round;
        }
    }
}

namespace {

// A stream that misbehaves on purpose: it accepts only `writeLimit` bytes,
// raises on reading when asked, and may claim a size it cannot deliver.
class TFaultyStream : public TMemoryStream
{
public:
    int64_t writeLimit = INT64_MAX;
    bool raiseOnRead = false;
    int64_t extraSize = 0;

    int64_t Read(void* buffer, int64_t count) override
    {
        if (raiseOnRead)
            throw EReadError(QStringLiteral("device gone"));
        return TMemoryStream::Read(buffer, count);
    }
    int64_t Write(const void* buffer, int64_t count) override
    {
        // The limit applies to everything the stream holds and not to a single call, so a write
        // that crosses it is accepted in part and later ones return 0. The base class is asked for
        // the size so that a false extra size does not count against the limit.
        const int64_t n = std::min(count, writeLimit - TMemoryStream::Size());
        return n <= 0 ? 0 : TMemoryStream::Write(buffer, n);
    }
    int64_t Size() override { return TMemoryStream::Size() + extraSize; }
};

} // namespace

TEST(Lzrw1khStream, ShortWritesReadErrorsAndShortSourcesGiveFalse)
{
    const QByteArray text = DocumentText(40000, 9);
    // Needed to place the last limit one byte before the end, so that everything but the final
    // byte can be written.
    const int64_t packedSize = Compress(text).size();
    // A limit of 3 stops inside the four bytes of the total, and 5 stops after the first of the
    // two length bytes. An extra size of 1 makes the source announce 40001 bytes and end after
    // 40000.
    const struct
    {
        const char* name;
        int64_t writeLimit;
        bool raiseOnRead;
        int64_t extraSize;
    } cases[] = {
        {"total field cannot be written", 3, false, 0},
        {"block length cannot be written", 5, false, 0},
        {"first block cannot be written whole", 100, false, 0},
        {"last block cannot be written", packedSize - 1, false, 0},
        {"source raises on reading", INT64_MAX, true, 0},
        {"source ends before its announced size", INT64_MAX, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFaultyStream source;
        Fill(source, text);
        // Set only after filling, so that the stream is an ordinary one while it takes its
        // content.
        source.raiseOnRead = c.raiseOnRead;
        source.extraSize = c.extraSize;
        TFaultyStream dest;
        dest.writeLimit = c.writeLimit;
        // Starting from true means that an escaping exception cannot pass for the expected false.
        bool result = true;
        EXPECT_NO_THROW(result = TLZR().CompressStream(source, dest));
        EXPECT_FALSE(result);
    }

    const QByteArray packed = Compress(text);
    // The last limit, 39999, lets the first chunk of 32768 bytes through and falls one byte short
    // in the second.
    for (const int64_t limit : {int64_t{0}, int64_t{100}, int64_t{text.size() - 1}}) {
        SCOPED_TRACE(testing::Message() << "destination takes " << limit << " bytes");
        TMemoryStream source;
        Fill(source, packed);
        TFaultyStream dest;
        dest.writeLimit = limit;
        EXPECT_FALSE(TLZR().DecompressStream(source, dest));
    }
    {
        SCOPED_TRACE("source raises on reading");
        TFaultyStream source;
        Fill(source, packed);
        source.raiseOnRead = true;
        TMemoryStream dest;
        bool result = true;
        EXPECT_NO_THROW(result = TLZR().DecompressStream(source, dest));
        EXPECT_FALSE(result);
    }
}

// A file's stream may expand to a few dozen times its size at most: one
// that announces more is told apart from data that is no stream at all,
// without keeping anything it expands to. Ordinary texts, big or small,
// stay well within the limit.
TEST(Lzrw1kh, FileStreamsExpandingBeyondTheLimitAreToldApartAndNotKept)
{
    const QByteArray document = DocumentText(4 << 20, 7);
    // The 128 MB are 4096 times 32768 bytes; out of 160 KB that is an expansion of about 800
    // times.
    const QByteArray bomb = orvdoc::CompressedRuns(4096);
    // The blanks pack into 29 bytes, five run items and the framing, which is nearly 690 times
    // smaller, yet so small a text must be accepted. The bomb cut short counts as malformed and
    // not as too large, so damage takes precedence over size. The document of 4 MB fails under a
    // cap of 1 MB although its ratio is ordinary.
    const struct
    {
        const char* Name;
        QByteArray Packed;
        int64_t MaxBytes;
        bool Ok;
        TLZR::TFailure Failure;
    } cases[] = {
        {"a document's text", Compress(document), TLZR::MaxTotal, true, TLZR::TFailure::None},
        {"a small text of blanks", Compress(Repeated(' ', 20000)), TLZR::MaxTotal, true, TLZR::TFailure::None},
        {"128 MB from 160 KB", bomb, TLZR::MaxTotal, false, TLZR::TFailure::TooLarge},
        {"the same, cut short", bomb.left(bomb.size() - 100), TLZR::MaxTotal, false, TLZR::TFailure::Malformed},
        {"a document's text beyond the caller's cap", Compress(document), 1 << 20, false,
         TLZR::TFailure::TooLarge},
        {"plain text", document.left(100000), TLZR::MaxTotal, false, TLZR::TFailure::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream source;
        Fill(source, c.Packed);
        TMemoryStream dest;
        // The coder needs a name here because the reason for a failure is asked from the same
        // object after the call.
        TLZR coder;
        EXPECT_EQ(coder.DecompressStream(source, dest, {TLZR::FileExpansion.MaxRatio, c.MaxBytes}), c.Ok);
        EXPECT_EQ(coder.LastFailure(), c.Failure);
        if (c.Ok) {
            // The name is compared as a std::string, since comparing two char pointers would
            // compare addresses and not text.
            EXPECT_EQ(Bytes(dest), c.Name == std::string("a document's text") ? document : Repeated(' ', 20000));
        } else if (c.Failure == TLZR::TFailure::TooLarge) {
            EXPECT_EQ(dest.Size(), 0) << "nothing is kept of a stream that expands too far";
        }
    }
}
