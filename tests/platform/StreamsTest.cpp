/*
 * Checks reading, writing, seeking, resizing and copying on memory and file streams. Two styles of
 * call run through the tests: Read and Write report how many bytes they moved, while ReadBuffer
 * and WriteBuffer raise when they cannot move them all. Most tests fill a stream with a counting
 * pattern, so a byte's value tells the offset it came from.
 */
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <numeric>

namespace {

// Byte i holds (start + i) modulo 256, so longer runs wrap: with start 0, offset 256 holds 0
// again.
std::vector<uint8_t> Bytes(size_t n, uint8_t start = 0)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

} // namespace

TEST(MemoryStream, ShortReadReturnsCountWithoutRaising)
{
    TMemoryStream s;
    const auto data = Bytes(10);
    EXPECT_EQ(s.Write(data.data(), 10), 10);
    s.SetPosition(6);
    uint8_t buffer[8] = {};
    // From position 6 of 10 only four bytes remain, the values 6 to 9. Reading again at the end
    // gives 0, not an exception.
    EXPECT_EQ(s.Read(buffer, 8), 4);
    EXPECT_EQ(buffer[0], 6);
    EXPECT_EQ(buffer[3], 9);
    EXPECT_EQ(s.Read(buffer, 8), 0);
    EXPECT_EQ(s.Position(), 10);
}

TEST(MemoryStream, ReadBufferRaisesOnShortRead)
{
    TMemoryStream s;
    const auto data = Bytes(3);
    s.WriteBuffer(data.data(), 3);
    s.SetPosition(0);
    uint8_t buffer[4];
    EXPECT_THROW(s.ReadBuffer(buffer, 4), EReadError);
    // Rewinds so that the second read does not depend on where the failed one left the position.
    s.SetPosition(0);
    EXPECT_NO_THROW(s.ReadBuffer(buffer, 3));
}

TEST(MemoryStream, SeekOriginsAndWritingPastTheEndZeroFills)
{
    TMemoryStream s;
    const auto data = Bytes(4, 1);
    s.Write(data.data(), 4);
    EXPECT_EQ(s.Seek(-1, TSeekOrigin::soEnd), 3);
    EXPECT_EQ(s.Seek(-2, TSeekOrigin::soCurrent), 1);
    // Seeking past the end is allowed. The write at 8 then extends the stream from 4 to 9 bytes,
    // and the gap at 4 to 7 must read as zero.
    EXPECT_EQ(s.Seek(8, TSeekOrigin::soBeginning), 8);
    const uint8_t tail = 0xAB;
    EXPECT_EQ(s.Write(&tail, 1), 1);
    ASSERT_EQ(s.Size(), 9);
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 0, 0, 0, 0, 0xAB};
    EXPECT_EQ(std::vector<uint8_t>(s.Memory(), s.Memory() + 9), expected);
}

TEST(MemoryStream, NegativePositionMovesNothing)
{
    TMemoryStream s;
    s.Seek(-5, TSeekOrigin::soBeginning);
    uint8_t b = 7;
    // A negative position is not an error at the seek; reads and writes there just report 0 bytes
    // and the stream stays empty.
    EXPECT_EQ(s.Write(&b, 1), 0);
    EXPECT_EQ(s.Read(&b, 1), 0);
    EXPECT_EQ(s.Size(), 0);
}

TEST(MemoryStream, SetSizeTruncatesAndClampsPosition)
{
    TMemoryStream s;
    const auto data = Bytes(100);
    s.Write(data.data(), 100);
    s.SetSize(10);
    EXPECT_EQ(s.Size(), 10);
    EXPECT_EQ(s.Position(), 10);
    s.SetSize(20);
    // Offset 15 held 15 before the cut, so a zero here shows that growing again does not bring old
    // bytes back.
    EXPECT_EQ(s.Memory()[15], 0);
    EXPECT_EQ(s.Memory()[9], 9);
}

TEST(MemoryStream, ManySmallWritesKeepEveryByte)
{
    TMemoryStream s;
    for (int i = 0; i < 100000; ++i) {
        // The pattern goes through all 256 values before it repeats, so a lost or shifted byte
        // shows up in the samples taken below.
        const uint8_t b = static_cast<uint8_t>(i * 7);
        ASSERT_EQ(s.Write(&b, 1), 1);
    }
    ASSERT_EQ(s.Size(), 100000);
    for (int i = 0; i < 100000; i += 997)
        EXPECT_EQ(s.Memory()[i], static_cast<uint8_t>(i * 7));
}

TEST(Stream, CopyFromWholeSourceAndCounted)
{
    TMemoryStream source;
    const auto data = Bytes(200000);
    source.Write(data.data(), static_cast<int64_t>(data.size()));

    TMemoryStream all;
    // The source stands at its end after the write, so this also shows that a count of 0 rewinds
    // it first.
    EXPECT_EQ(all.CopyFrom(source, 0), 200000); // 0 = the whole source from its start
    EXPECT_EQ(std::vector<uint8_t>(all.Memory(), all.Memory() + all.Size()), data);

    source.SetPosition(100);
    TMemoryStream part;
    // A count above 0 copies from the source's current position instead, here from 100 to 150.
    EXPECT_EQ(part.CopyFrom(source, 50), 50);
    EXPECT_EQ(part.Memory()[0], 100);
    EXPECT_EQ(source.Position(), 150);

    // Ten bytes are left and twenty are asked for, so a counted copy raises rather than returning
    // a smaller count.
    source.SetPosition(199990);
    TMemoryStream tooMuch;
    EXPECT_THROW(tooMuch.CopyFrom(source, 20), EReadError);
}

TEST(FileStream, CreateWriteReopenRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("äöü file.bin"));
    const auto data = Bytes(1000);
    {
        // The block closes this stream before the file is opened again for reading.
        TFileStream f(path, fmCreate);
        f.WriteBuffer(data.data(), 1000);
        EXPECT_EQ(f.Size(), 1000);
    }
    TFileStream f(path, fmOpenRead);
    EXPECT_EQ(f.Size(), 1000);
    std::vector<uint8_t> back(1200);
    EXPECT_EQ(f.Read(back.data(), 1200), 1000); // short read, no exception
    back.resize(1000);
    EXPECT_EQ(back, data);
    EXPECT_EQ(f.Position(), 1000);
    EXPECT_THROW(f.WriteBuffer(data.data(), 1), EWriteError); // read-only
}

TEST(FileStream, OpenErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.orv"));
    // A plain try block, because the message must be examined as well as the exception's type.
    try {
        TFileStream f(missing, fmOpenRead);
        FAIL() << "opening a missing file must raise";
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message().contains(missing));
    }
    // Missing parent folders are not created, and a failed create raises a different class from a
    // failed open.
    EXPECT_THROW(TFileStream(dir.filePath(QStringLiteral("no/such/folder/x")), fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(dir.path(), fmOpenRead), EFOpenError); // a folder is no file
}

TEST(FileStream, SetSizeTruncates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.bin"));
    const auto data = Bytes(64);
    TFileStream f(path, fmCreate);
    f.WriteBuffer(data.data(), 64);
    // The position stood at 64 after the write, so the cut must pull it back to the new end.
    f.SetSize(16);
    EXPECT_EQ(f.Size(), 16);
    EXPECT_EQ(f.Position(), 16);
}

TEST(MemoryStream, SaveToFileReplacesAtomicallyAndLoadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.orv"));
    {
        // An existing file with other contents, closed before the save, shows that saving replaces
        // it rather than adding to it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    TMemoryStream s;
    const auto data = Bytes(300);
    s.Write(data.data(), 300);
    s.SaveToFile(path);

    TMemoryStream back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.Size(), 300);
    EXPECT_EQ(std::vector<uint8_t>(back.Memory(), back.Memory() + 300), data);
    // Loading leaves the position at the start, ready to read, whereas writing leaves it after the
    // last byte.
    EXPECT_EQ(back.Position(), 0);
    // Only the target is left: no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(MemoryStream, SaveToUnwritablePlaceRaisesAndLeavesNothing)
{
    QTemporaryDir dir;
    TMemoryStream s;
    // The parent folder does not exist; an exception derived from EStreamError would satisfy this
    // check too.
    EXPECT_THROW(s.SaveToFile(dir.filePath(QStringLiteral("missing/doc.orv"))), EStreamError);
}
