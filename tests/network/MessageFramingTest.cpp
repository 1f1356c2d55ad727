// The framing of messages and the parser that takes them from a byte stream
// in pieces of any size.
#include "document/LZRW1KH.h"
#include "network/MessageFraming.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// Lowest byte first: 40000 is 0x9C40 and becomes 40 9C 00 00.
QByteArray Le32(uint32_t value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Bits above the 16th are dropped. 0xFFFF gives two FF bytes, the largest length a block can
// declare.
QByteArray Le16(int value)
{
    return QByteArray(1, static_cast<char>(value)) + QByteArray(1, static_cast<char>(value >> 8));
}

QByteArray Noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random.bounded(256));
    return bytes;
}

// A stored block of a full piece: the flag byte 0x80 and the piece as is.
QByteArray StoredFullBlock()
{
    // The declared length covers the flag byte but not its own two bytes, so this is well formed
    // while MaxBlockSize equals ChunkSize + 1.
    return Le16(TLZR::MaxBlockSize) + '\x80' + Noise(TLZR::ChunkSize, 7);
}

class MessageFraming : public ::testing::Test
{
protected:
    // One coder serves both directions in a test, encoding the messages and decoding what the
    // parser collects.
    TLZR Coder;
};

TEST_F(MessageFraming, SeveralMessagesInOneReadArriveWholeAndInOrder)
{
    const QByteArray first = Noise(1000, 1);
    const QByteArray second = QByteArray(70000, 'x');
    // An empty message still has a total and a block, so it must be delivered as an empty entry
    // and not be skipped.
    const QByteArray third;
    TMessageParser parser;
    std::vector<QByteArray> messages;
    ASSERT_TRUE(parser.Feed(Coder, EncodeMessage(Coder, first) + EncodeMessage(Coder, second) + EncodeMessage(Coder, third),
                            messages));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], first);
    EXPECT_EQ(messages[1], second);
    EXPECT_EQ(messages[2], third);
    EXPECT_FALSE(parser.HasPartial());
}

TEST_F(MessageFraming, AMessageFedOneByteAtATimeArrivesOnceAtItsLastByte)
{
    const QByteArray source = Noise(40000, 2) + QByteArray(30000, 'y');
    const QByteArray wire = EncodeMessage(Coder, source) + EncodeMessage(Coder, "tail");
    TMessageParser parser;
    std::vector<QByteArray> messages;
    // The tail is encoded again just to learn its length; what is left is the length of the first
    // frame.
    const qsizetype firstEnd = wire.size() - EncodeMessage(Coder, "tail").size();
    for (qsizetype i = 0; i < wire.size(); ++i) {
        ASSERT_TRUE(parser.Feed(Coder, wire.mid(i, 1), messages));
        // After step i the parser has seen i + 1 bytes. The count must be 0 up to the byte before
        // firstEnd, become 1 exactly there, and reach 2 with the last byte of the wire. The parser
        // appends to the vector and leaves earlier messages in it.
        ASSERT_EQ(messages.size(), i + 1 < firstEnd ? 0u : i + 1 < wire.size() ? 1u : 2u) << i;
    }
    EXPECT_EQ(messages[0], source);
    EXPECT_EQ(messages[1], "tail");
}

TEST_F(MessageFraming, ASourceOfWholePiecesEndsWithABlockForAnEmptyPiece)
{
    // Size 0 gives 0 + 1 = 1 block, one whole piece gives 2 and two give 3. The extra block is
    // what tells a reader that no further piece follows.
    for (const qsizetype size : {qsizetype(0), qsizetype(TLZR::ChunkSize), qsizetype(2 * TLZR::ChunkSize)}) {
        SCOPED_TRACE(size);
        const QByteArray source = Noise(size, 3);
        const QByteArray wire = EncodeMessage(Coder, source);
        ASSERT_EQ(wire.left(4), Le32(static_cast<uint32_t>(size)));
        // Walk the blocks: one per whole piece, then one more.
        qsizetype at = 4;
        int blocks = 0;
        while (at < wire.size()) {
            // Both bytes go through uint8_t because a char may be signed, and a byte from 0x80 up
            // would otherwise spoil the sum. The length leaves out its own two bytes, hence the
            // step of 2 + length.
            const int length = static_cast<uint8_t>(wire[at]) | static_cast<uint8_t>(wire[at + 1]) << 8;
            at += 2 + length;
            ++blocks;
        }
        // Landing exactly on the end shows that no block claims more bytes than the wire holds.
        EXPECT_EQ(at, wire.size());
        EXPECT_EQ(blocks, size / TLZR::ChunkSize + 1);
        TMessageParser parser;
        std::vector<QByteArray> messages;
        ASSERT_TRUE(parser.Feed(Coder, wire, messages));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], source);
    }
}

TEST_F(MessageFraming, HostileStreamsFailEarlyAndHoldLittle)
{
    const QByteArray valid = EncodeMessage(Coder, "hello");
    const struct
    {
        const char* What;
        QByteArray Bytes;
        qsizetype FailsWithin; // bytes fed when the parser has failed
    } cases[] = {
        {"total 0xFFFFFFFF", Le32(0xFFFFFFFF) + QByteArray(100, 'a'), 4},
        {"total above the cap", Le32(TMessageParser::DefaultMaxMessage + 1) + QByteArray(100, 'a'), 4},
        {"block length 0xFFFF", Le32(10) + Le16(0xFFFF) + QByteArray(100, 'a'), 6},
        {"block length one past a stored piece", Le32(10) + Le16(TLZR::MaxBlockSize + 1), 6},
        {"full blocks past the total", Le32(40000) + StoredFullBlock() + StoredFullBlock() + StoredFullBlock(),
         4 + 2 * (2 + TLZR::MaxBlockSize)},
        {"short piece before the total", Le32(40000) + Le16(2) + "\x80" "a" + StoredFullBlock(),
         4 + 4 + 2 + TLZR::MaxBlockSize},
        {"garbage block", Le32(5) + Le16(3) + QByteArray(3, '\0'), 9},
        {"valid then random", valid + Noise(200, 4), valid.size() + 200},
    };
    // Feeding single bytes finds the exact point of failure. A bad total must fail with its fourth
    // byte, and a bad block length with the sixth, 4 + 2, before any of the block's data is taken.
    // Where the fault lies in the blocks together, the bound is the end of the block that reveals
    // it: the second full block for a total of 40000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TMessageParser parser;
        std::vector<QByteArray> messages;
        qsizetype fed = 0;
        while (fed < c.Bytes.size() && parser.Feed(Coder, c.Bytes.mid(fed, 1), messages))
            ++fed;
        EXPECT_TRUE(parser.Failed());
        // fed counts the accepted bytes and the refused one comes on top. For a bound of 4, three
        // bytes may pass and the fourth must be refused.
        EXPECT_LE(fed + 1, c.FailsWithin);
        EXPECT_FALSE(parser.ErrorText().isEmpty());
        // Failing also lets go of the bytes collected so far, so a dead stream holds no memory.
        EXPECT_EQ(parser.PendingBytes(), 0);
        EXPECT_FALSE(parser.Feed(Coder, valid, messages)); // a failed stream stays failed
    }
}

TEST_F(MessageFraming, EndlessFullBlocksNeverHoldMoreThanTheDeclaredMessage)
{
    // The largest total the cap allows, then full blocks without end: the
    // parser holds at most the message's own blocks, then fails.
    const uint32_t cap = 4 * TLZR::ChunkSize;
    TMessageParser parser(cap);
    std::vector<QByteArray> messages;
    ASSERT_TRUE(parser.Feed(Coder, Le32(cap), messages));
    const QByteArray block = StoredFullBlock();
    int fed = 0;
    while (parser.Feed(Coder, block, messages)) {
        ++fed;
        ASSERT_LE(parser.PendingBytes(), 4 + 5 * block.size());
        // Ends the test if the parser goes on accepting blocks, since the loop has no other end.
        ASSERT_LT(fed, 100);
    }
    EXPECT_EQ(fed, 4); // the fifth block completes the message, which does not decode to its total
    EXPECT_TRUE(messages.empty());
}

TEST_F(MessageFraming, TheCapIsTheLargestMessageAccepted)
{
    const uint32_t cap = 1000;
    for (const uint32_t size : {cap, cap + 1}) {
        TMessageParser parser(cap);
        std::vector<QByteArray> messages;
        // The cap applies to the decoded length that the frame declares, not to the bytes on the
        // wire: 1000 passes and 1001 is refused without delivering anything.
        EXPECT_EQ(parser.Feed(Coder, EncodeMessage(Coder, QByteArray(size, 'z')), messages), size <= cap);
        EXPECT_EQ(messages.size(), size <= cap ? 1u : 0u);
    }
}

} // namespace
