// The five message classes on the wire, byte for byte: the component stream
// each writes, the framed message around it, and the same bytes read back
// into an event of the class they name.
#include "document/LZRW1KH.h"
#include "network/ComponentStream.h"
#include "network/Collaboration.h"
#include "network/MessageFraming.h"
#include "network/OrvEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

QByteArray LittleEndian(uint32_t value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

struct TWireCase
{
    const char* Class;
    std::function<std::unique_ptr<TOrvEvent>()> Make;
    const char* Stream;
};

const TWireCase WireCases[] = {
    {"TOrvGetTableEvent", [] { return std::make_unique<TOrvGetTableEvent>(); },
     "54504630 11 544F7276476574546162 6C654576656E74 00" // signature, class, empty name
     "00 00"},                                            // no properties, no children
    {"TUpdateTableEvent",
     [] {
         auto event = std::make_unique<TUpdateTableEvent>();
         event->SetTransaction(1);
         event->SetStorage({QStringLiteral("[Setup]"), QStringLiteral("A=1")});
         return event;
     },
     "54504630 11 5455706461746554 61626C654576656E74 00"
     "0B 5472616E73616374696F6E 02 01"      // Transaction = 1 in 8 bits
     "0F 53746F726167652E537472696E6773 01" // Storage.Strings: a list
     "06 07 5B53657475705D 06 03 413D31 00" // "[Setup]", "A=1", end of list
     "00 00"},
    {"TSetNodeDataEvent",
     [] {
         auto event = std::make_unique<TSetNodeDataEvent>((int64_t(1) << 32) + 5, 3, QStringLiteral("Drill"));
         event->SetTransaction(300);
         return event;
     },
     "54504630 11 54536574 4E6F6465 44617461 4576656E74 00"
     "0B 5472616E73616374696F6E 03 2C01" // Transaction = 300 in 16 bits
     "02 4944 13 0500000001000000"       // ID = 2^32 + 5 in 64 bits
     "06 436F6C756D6E 02 03"             // Column = 3
     "04 44617461 06 05 4472696C6C"      // Data = "Drill"
     "00 00"},
    {"TNewNodeEvent", [] { return std::make_unique<TNewNodeEvent>(17, tbExclude, -1, 480, 46000.25); },
     "54504630 0D 544E65774E6F64654576656E74 00"
     "02 4944 02 11"                                        // ID = 17
     "0C 696E697469616C5374617274 05 000000000040B0B3 0E40" // 46000.25, an 80-bit float
     "0D 696E697469616C4C656E677468 03 E001"                // initialLength = 480
     "0A 696E697469616C506F73 02 FF"                        // initialPos = -1
     "05 5461626C65 07 09 746245786 36C756465"              // Table = tbExclude
     "00 00"},
    {"TDeleteNodeEvent",
     [] {
         auto event = std::make_unique<TDeleteNodeEvent>(12);
         event->SetTransaction(int64_t(1) << 40);
         return event;
     },
     "54504630 10 5444656C6574654E6F64654576656E74 00"
     "0B 5472616E73616374696F6E 13 0000000000010000" // Transaction = 2^40
     "02 4944 02 0C"                                 // ID = 12
     "00 00"},
};

} // namespace

TEST(OrvEventsWireTest, EachClassWritesItsStreamByteForByte)
{
    for (const TWireCase& c : WireCases)
        EXPECT_EQ(WriteComponentStream(*c.Make()).toHex(' ').toStdString(), Hex(c.Stream).toHex(' ').toStdString())
            << c.Class;
}

TEST(OrvEventsWireTest, EachClassIsFramedAsOneStoredBlock)
{
    // Streams this short do not shrink: each travels as one stored block
    // (flag 0x80, then the bytes) after the 4-byte total and the 2-byte
    // block length.
    TLZR coder;
    for (const TWireCase& c : WireCases) {
        const QByteArray stream = Hex(c.Stream);
        const QByteArray expected = LittleEndian(uint32_t(stream.size()), 4) +
                                    LittleEndian(uint32_t(stream.size() + 1), 2) + char(0x80) + stream;
        EXPECT_EQ(EncodeMessage(coder, WriteComponentStream(*c.Make())).toHex(' ').toStdString(),
                  expected.toHex(' ').toStdString())
            << c.Class;
    }
}

TEST(OrvEventsWireTest, TheBytesComeBackAsAnEventOfTheirClass)
{
    for (const TWireCase& c : WireCases) {
        QString error;
        const std::unique_ptr<TTOOCSEvent> event =
            CreateEventFromStream(TCollaboration::EventRegistry(), Hex(c.Stream), &error);
        ASSERT_TRUE(event) << c.Class << ": " << error.toStdString();
        EXPECT_EQ(event->ClassName(), QString::fromLatin1(c.Class));
        EXPECT_EQ(WriteComponentStream(*event).toHex(' '), Hex(c.Stream).toHex(' ')) << c.Class;
    }
}

TEST(OrvEventsWireTest, TheAbstractClassesAreRefusedFromTheWire)
{
    for (const char* stream : {"54504630 09 544F72764576656E74 00 00 00",                    // TOrvEvent
                               "54504630 0A 544E6F64654576656E74 00 02 4944 02 01 00 00"}) { // TNodeEvent
        QString error;
        EXPECT_FALSE(CreateEventFromStream(TCollaboration::EventRegistry(), Hex(stream), &error)) << stream;
        EXPECT_FALSE(error.isEmpty());
    }
}
