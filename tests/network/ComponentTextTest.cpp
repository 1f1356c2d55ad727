// The text form of events: what it looks like, that it converts to and from
// the binary stream without loss, that the transport carries events in it
// over real sockets exactly as in the binary form, and that malformed text
// from a peer is refused.
#include "network/ComponentText.h"
#include "NetworkTestSupport.h"
#include "document/LZRW1KH.h"
#include "network/ComponentStream.h"
#include "network/MessageFraming.h"
#include "network/OrvEvents.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace nettest;

namespace {

// Events with every kind of property, at and beyond the small encodings.
std::vector<TTestEvent> SampleEvents()
{
    std::vector<TTestEvent> events(7);
    events[1].Count = -7;
    events[1].Text = QStringLiteral("it's");
    events[2].Big = int64_t{1} << 40;
    events[2].When = 46000.0;
    events[3].Big = -3;
    events[3].When = -0.25;
    events[3].Kind = QStringLiteral("tkBeta");
    events[4].Text = QStringLiteral("S\u00fc\u00df\r\n'quoted'\t#1 \U0001F600");
    events[4].Lines = {QString(), QStringLiteral("[Setup]"), QStringLiteral("a=b'c")};
    events[5].Count = INT32_MIN;
    events[5].Big = INT64_MAX;
    events[5].When = 1e-300;
    events[6].Text = QString(70000, QLatin1Char('x'));
    events[6].Lines = QStringList(300, QStringLiteral("line"));
    return events;
}

TEST(ComponentText, AnEventReadsAsPeopleWriteIt)
{
    TSetNodeDataEvent event(12, 3, QStringLiteral("Anna's turn\r\nnext \u00e4"));
    event.SetTransaction(5);
    EXPECT_EQ(WriteComponentText(event), QByteArray("object TSetNodeDataEvent\r\n"
                                                    "  Transaction = 5\r\n"
                                                    "  ID = 12\r\n"
                                                    "  Column = 3\r\n"
                                                    "  Data = 'Anna''s turn'#13#10'next '#228\r\n"
                                                    "end\r\n"));
    TTestEvent lines;
    lines.When = 46000.0;
    lines.Kind = QStringLiteral("tkBeta");
    lines.Lines = {QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(WriteComponentText(lines), QByteArray("object TTestEvent\r\n"
                                                    "  When = 46000.0\r\n"
                                                    "  Kind = tkBeta\r\n"
                                                    "  Lines.Strings = (\r\n"
                                                    "    'a'\r\n"
                                                    "    'b')\r\n"
                                                    "end\r\n"));
}

// The text and the binary stream are two forms of one thing: each converts
// to the other exactly, and both make the same event.
TEST(ComponentText, TextAndBinaryFormsConvertIntoEachOther)
{
    const TEventRegistry registry = TestRegistry();
    for (const TTestEvent& event : SampleEvents()) {
        const QByteArray binary = WriteComponentStream(event);
        const QByteArray text = WriteComponentText(event);
        QString error;
        EXPECT_EQ(ObjectBinaryToText(binary, &error), text) << error.toStdString();
        EXPECT_EQ(ObjectTextToBinary(text, &error), binary) << error.toStdString();
        const std::optional<TComponentImage> image = ReadComponentText(text, &error);
        ASSERT_TRUE(image) << error.toStdString();
        const std::unique_ptr<TTOOCSEvent> back = CreateEventFromImage(registry, *image, &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_TRUE(static_cast<TTestEvent&>(*back) == event) << text.left(200).toStdString();
    }
}

TEST(ComponentText, WhatPeopleMayWriteAlsoReads)
{
    const TEventRegistry registry = TestRegistry();
    const QByteArray text = "  object Name: TTestEvent\n"
                            "\tCount = 12 Text = 'one ' +\n"
                            "    'two'#33\n"
                            "  When = 4.6e4\n"
                            "  Lines.Strings = ()\n"
                            "end";
    QString error;
    const std::optional<TComponentImage> image = ReadComponentText(text, &error);
    ASSERT_TRUE(image) << error.toStdString();
    const std::unique_ptr<TTOOCSEvent> event = CreateEventFromImage(registry, *image, &error);
    ASSERT_TRUE(event) << error.toStdString();
    const auto& read = static_cast<TTestEvent&>(*event);
    EXPECT_EQ(read.Count, 12);
    EXPECT_EQ(read.Text, QStringLiteral("one two!"));
    EXPECT_EQ(read.When, 46000.0);
    EXPECT_TRUE(read.Lines.isEmpty());
}

// What another peer writes: date-times with the suffix of their stored kind
// ("d"; "s" and "c" for the other float kinds) and names in any case.
TEST(ComponentText, FloatSuffixesAndNamesInAnotherCaseRead)
{
    TEventRegistry registry;
    RegisterOrvEvents(registry);
    struct Case
    {
        const char* Text;
        double Start;
    };
    const Case cases[] = {
        {"object TNewNodeEvent\n  ID = 7\n  initialStart = 46100.25d\n  Table = tbExclude\nend", 46100.25},
        {"OBJECT tnewnodeevent\n  id = 7\n  INITIALSTART = 46100.5D\n  table = TBEXCLUDE\nEND", 46100.5},
        {"object TNewNodeEvent\n  Id = 7\n  InitialStart = 46100s\n  TABLE = tbexclude\nend", 46100.0},
        {"object TNewNodeEvent\n  ID = 7\n  initialStart = 4.61e4c\n  Table = tbExclude\nend", 46100.0},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<TComponentImage> image = ReadComponentText(QByteArray(c.Text), &error);
        ASSERT_TRUE(image) << c.Text << ": " << error.toStdString();
        const std::unique_ptr<TTOOCSEvent> event = CreateEventFromImage(registry, *image, &error);
        ASSERT_TRUE(event) << c.Text << ": " << error.toStdString();
        const auto* node = dynamic_cast<TNewNodeEvent*>(event.get());
        ASSERT_NE(node, nullptr) << c.Text;
        EXPECT_EQ(node->ID(), 7) << c.Text;
        EXPECT_EQ(node->InitialStart(), c.Start) << c.Text;
        EXPECT_EQ(node->Table(), tbExclude) << c.Text;
    }
    const QByteArray lines = "object tupdatetableevent\n  storage.STRINGS = (\n    'a'\n    'b')\nend";
    QString error;
    const std::optional<TComponentImage> image = ReadComponentText(lines, &error);
    ASSERT_TRUE(image) << error.toStdString();
    const std::unique_ptr<TTOOCSEvent> event = CreateEventFromImage(registry, *image, &error);
    ASSERT_TRUE(event) << error.toStdString();
    EXPECT_EQ(dynamic_cast<TUpdateTableEvent&>(*event).Storage(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A suffix is one letter after a number, not the start of a name.
    for (const char* wrong : {"object TNewNodeEvent\n  initialStart = 46100.25dd\nend",
                              "object TNewNodeEvent\n  initialStart = 46100.25x\nend",
                              "object TNewNodeEvent\n  initialStart = 46100.25d5\nend"})
        EXPECT_FALSE(ReadComponentText(QByteArray(wrong))) << wrong;
}

TEST(ComponentText, MalformedTextIsRefused)
{
    const char* const cases[] = {
        "",
        "object",
        "object TTestEvent",
        "object TTestEvent\nCount = 1\n",
        "object TTestEvent\nend\nend",
        "object TTestEvent\nCount = 1 2\nend",
        "object TTestEvent\nCount = 99999999999999999999\nend",
        "object TTestEvent\nWhen = 1e999\nend",
        "object TTestEvent\nWhen = 1.2.3\nend",
        "object TTestEvent\nText = 'open\nend",
        "object TTestEvent\nText = 'a' +\nend",
        "object TTestEvent\nText = #65536\nend",
        "object TTestEvent\nText = #\nend",
        "object TTestEvent\nText = '\xc3\xa4'\nend",
        "object TTestEvent\nLines = ('a')\nend",
        "object TTestEvent\nLines.Strings = ('a'\nend",
        "object TTestEvent\nLines.Strings = (1)\nend",
        "object TTestEvent\n  object TTestEvent\n  end\nend",
        "object TTestEvent\nCount == 1\nend",
        "object 1TTestEvent\nend",
    };
    for (const char* text : cases) {
        QString error;
        EXPECT_FALSE(ReadComponentText(QByteArray(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    QString error;
    EXPECT_FALSE(ReadComponentText(QByteArray("object T") + QByteArray(300, 'x') + "\nend", &error));
    // A binary stream whose names no text can carry is refused, not mangled.
    EXPECT_FALSE(ObjectBinaryToText(WriteComponentStream(QStringLiteral("T T"), {}), &error));
}

// The same events through a server and a client in the text mode and in
// the binary mode arrive the same; only the bytes on the wire differ.
TEST(ComponentText, TheTransportCarriesEventsInTextAsInBinary)
{
    for (const TTOOCSTransfertMode mode : {TTOOCSTransfertMode::tmBinary, TTOOCSTransfertMode::tmText}) {
        TServerSide server;
        server.Echo = true;
        server.Server.SetActive(false);
        server.Server.SetMode(mode);
        server.Server.SetActive(true);
        TClientSide client(server.Server.Port());
        client.Client.SetMode(mode);
        ASSERT_TRUE(WaitConnected(client));
        const std::vector<TTestEvent> events = SampleEvents();
        for (const TTestEvent& event : events) {
            TTestEvent copy = event;
            ASSERT_TRUE(client.Client.SendEvent(copy));
        }
        ASSERT_TRUE(PumpUntil([&] { return client.Received.size() == events.size(); }));
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_TRUE(server.Received.at(i) == events[i]) << i;
            EXPECT_TRUE(client.Received.at(i) == events[i]) << i;
        }
        EXPECT_TRUE(server.Log.isEmpty()) << server.Log.join(u'|').toStdString();
    }

    // What a text-mode server sends is the text, framed and compressed.
    TServerSide server;
    server.Server.SetActive(false);
    server.Server.SetMode(TTOOCSTransfertMode::tmText);
    server.Server.SetActive(true);
    server.Echo = true;
    TRawPeer peer(server.Server.Port());
    TTestEvent event = SampleEvents()[4];
    ASSERT_TRUE(peer.Send(Frame(WriteComponentText(event))));
    TMessageParser parser;
    TLZR coder;
    std::vector<QByteArray> messages;
    ASSERT_TRUE(PumpUntil([&] {
        parser.Feed(coder, peer.ReadAvailable(), messages);
        return !messages.empty();
    }));
    EXPECT_EQ(messages.front(), WriteComponentText(event));
    // A binary message to a text-mode server is dropped, the connection stays.
    ASSERT_TRUE(peer.Send(Frame(event)));
    ASSERT_TRUE(PumpUntil([&] { return !server.Log.isEmpty(); }));
    EXPECT_FALSE(peer.ClosedByServer());
    EXPECT_EQ(server.Received.size(), 1u);
}

} // namespace
