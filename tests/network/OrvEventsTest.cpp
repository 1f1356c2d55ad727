// The document's five message classes: which properties each writes (only
// those that differ from their defaults, base class first), which it takes
// from the wire, and which classes the registry can make.
#include "network/OrvEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// The kind is set apart from the number, so a test can offer the same value in either encoding, or
// an Integer that is too large for 32 bits.
TPropertyValue IntegerValue(int64_t value, TPropertyKind kind = TPropertyKind::Integer)
{
    TPropertyValue result;
    result.Kind = kind;
    result.Int = value;
    return result;
}

// An enumeration value travels as its name in the same Text field as a string, and only the kind
// separates the two.
TPropertyValue TextValue(const QString& text, TPropertyKind kind = TPropertyKind::String)
{
    TPropertyValue result;
    result.Kind = kind;
    result.Text = text;
    return result;
}

TPropertyValue DateValue(double date)
{
    TPropertyValue result;
    result.Kind = TPropertyKind::DateTime;
    result.Date = date;
    return result;
}

TPropertyValue LinesValue(const QStringList& lines)
{
    TPropertyValue result;
    result.Kind = TPropertyKind::StringList;
    result.Lines = lines;
    return result;
}

// A property as a readable line, so that whole lists compare at once.
QString Describe(const TStreamedProperty& property)
{
    const TPropertyValue& v = property.Value;
    // The kind is part of each line, so a number written as Integer where Int64 is expected fails
    // the comparison even though the digits match. There is no default branch, which lets a
    // compiler warn when a kind is added without a line here.
    switch (v.Kind) {
    case TPropertyKind::Integer:
        return property.Name + QStringLiteral(":Integer=") + QString::number(v.Int);
    case TPropertyKind::Int64:
        return property.Name + QStringLiteral(":Int64=") + QString::number(v.Int);
    case TPropertyKind::String:
        return property.Name + QStringLiteral(":String=") + v.Text;
    case TPropertyKind::DateTime:
        // 17 significant digits tell any two different doubles apart, while 46000.25 still prints
        // as just that.
        return property.Name + QStringLiteral(":DateTime=") + QString::number(v.Date, 'g', 17);
    case TPropertyKind::Enumeration:
        return property.Name + QStringLiteral(":Enumeration=") + v.Text;
    case TPropertyKind::StringList:
        // Two lines, [Setup] and MinUnit=0, become [Setup]|MinUnit=0.
        return property.Name + QStringLiteral(":StringList=") + v.Lines.join(u'|');
    }
    return QString();
}

// Keeps the order in which the event lists its properties, so comparing two results checks the
// order as well.
QStringList Describe(const TTOOCSEvent& event)
{
    QStringList lines;
    for (const TStreamedProperty& property : event.Properties())
        lines.append(Describe(property));
    return lines;
}

// Goes through the registry as a received class name would, and answers null for a name it does
// not know. The event outlives the registry that made it, which is local to this call.
std::unique_ptr<TTOOCSEvent> Made(const QString& className)
{
    TEventRegistry registry;
    RegisterOrvEvents(registry);
    return registry.Create(className);
}

} // namespace

TEST(OrvEventsTest, EachClassWritesOnlyWhatDiffersFromItsDefaults)
{
    struct Case
    {
        const char* Name;
        // A function and not a finished event, because the array is built from an initializer list
        // and a unique_ptr cannot be copied from one. Each lambda's pointer to a derived class
        // converts to the base pointer here.
        std::function<std::unique_ptr<TOrvEvent>()> Make;
        QStringList Expected;
    };
    // The expected lists fix names, kinds and order. TNewNodeEvent takes id, table, position,
    // length and start, but writes start, length, position and then table: (4, tbTable, 2, 480,
    // 46000.25) gives 46000.25, 480 and 2, and omits tbTable as the default. The defaults of the
    // three values are 0, so -1 differs from them and is written.
    const Case cases[] = {
        {"request", [] { return std::make_unique<TOrvGetTableEvent>(); }, {}},
        {"whole document, empty", [] { return std::make_unique<TUpdateTableEvent>(); }, {}},
        {"whole document",
         [] {
             auto event = std::make_unique<TUpdateTableEvent>();
             event->SetTransaction(9);
             event->SetStorage({QStringLiteral("[Setup]"), QStringLiteral("MinUnit=0")});
             return event;
         },
         {QStringLiteral("Transaction:Int64=9"), QStringLiteral("Storage:StringList=[Setup]|MinUnit=0")}},
        {"cell at defaults", [] { return std::make_unique<TSetNodeDataEvent>(0, 0, QString()); }, {}},
        {"cell",
         [] {
             // 1 << 40 is 1099511627776, which needs more than 32 bits. The shift is done on
             // int64_t because an int would overflow. The transaction is set last but still comes
             // first in the list, since the base class writes before the derived one.
             auto event = std::make_unique<TSetNodeDataEvent>(int64_t(1) << 40, 3, QStringLiteral("Drill"));
             event->SetTransaction(-5);
             return event;
         },
         {QStringLiteral("Transaction:Int64=-5"), QStringLiteral("ID:Int64=1099511627776"),
          QStringLiteral("Column:Integer=3"), QStringLiteral("Data:String=Drill")}},
        {"new entry at defaults", [] { return std::make_unique<TNewNodeEvent>(0, tbTable, 0, 0, 0.0); }, {}},
        {"new absence without values",
         [] { return std::make_unique<TNewNodeEvent>(17, tbExclude, -1, -1, -1.0); },
         {QStringLiteral("ID:Int64=17"), QStringLiteral("initialStart:DateTime=-1"),
          QStringLiteral("initialLength:Integer=-1"), QStringLiteral("initialPos:Integer=-1"),
          QStringLiteral("Table:Enumeration=tbExclude")}},
        {"new task",
         [] { return std::make_unique<TNewNodeEvent>(4, tbTable, 2, 480, 46000.25); },
         {QStringLiteral("ID:Int64=4"), QStringLiteral("initialStart:DateTime=46000.25"),
          QStringLiteral("initialLength:Integer=480"), QStringLiteral("initialPos:Integer=2")}},
        {"delete", [] { return std::make_unique<TDeleteNodeEvent>(12); }, {QStringLiteral("ID:Int64=12")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(*c.Make()), c.Expected) << c.Name;
}

TEST(OrvEventsTest, PropertiesAreTakenOnlyByNameKindAndRange)
{
    struct Case
    {
        const char* Class;
        QString Name;
        TPropertyValue Value;
        bool Taken;
    };
    // Held in 64 bits so that int32Max + 1 below is 2147483648 and not an overflow.
    const int64_t int32Max = std::numeric_limits<int32_t>::max();
    // Each refusal breaks one rule while the rest of the property is acceptable, so a failing case
    // points to the check concerned. Column 3 is refused as Int64 although it would fit, whereas
    // Transaction takes both integer kinds. tbTable is a valid name but is refused as a String.
    // 1e300 is finite and still out of range for a start, and NaN must be refused although it
    // compares false with any limit.
    const Case cases[] = {
        // Every class takes its sequence number, in any integer encoding.
        {"TOrvGetTableEvent", QStringLiteral("Transaction"), IntegerValue(7), true},
        {"TDeleteNodeEvent", QStringLiteral("Transaction"), IntegerValue(int64_t(1) << 40, TPropertyKind::Int64), true},
        {"TOrvGetTableEvent", QStringLiteral("Transaction"), TextValue(QStringLiteral("7")), false},
        // Names are exact and belong to their classes.
        {"TOrvGetTableEvent", QStringLiteral("ID"), IntegerValue(1), false},
        {"TDeleteNodeEvent", QStringLiteral("id"), IntegerValue(1), false},
        {"TDeleteNodeEvent", QStringLiteral("Column"), IntegerValue(1), false},
        {"TSetNodeDataEvent", QStringLiteral("Name"), TextValue(QString()), false},
        {"TUpdateTableEvent", QStringLiteral("Data"), TextValue(QString()), false},
        // Ids are 64-bit.
        {"TSetNodeDataEvent", QStringLiteral("ID"), IntegerValue((int64_t(1) << 32) + 5, TPropertyKind::Int64), true},
        {"TSetNodeDataEvent", QStringLiteral("ID"), DateValue(5), false},
        // Columns are 32-bit and not negative; the entry decides the rest.
        {"TSetNodeDataEvent", QStringLiteral("Column"), IntegerValue(1000000), true},
        {"TSetNodeDataEvent", QStringLiteral("Column"), IntegerValue(-1), false},
        {"TSetNodeDataEvent", QStringLiteral("Column"), IntegerValue(int32Max + 1), false},
        {"TSetNodeDataEvent", QStringLiteral("Column"), IntegerValue(3, TPropertyKind::Int64), false},
        {"TSetNodeDataEvent", QStringLiteral("Data"), TextValue(QStringLiteral("x")), true},
        {"TSetNodeDataEvent", QStringLiteral("Data"), LinesValue({QStringLiteral("x")}), false},
        // The new entry's values: -1 leaves one out, nothing else below 0.
        {"TNewNodeEvent", QStringLiteral("initialPos"), IntegerValue(-1), true},
        {"TNewNodeEvent", QStringLiteral("initialPos"), IntegerValue(-2), false},
        {"TNewNodeEvent", QStringLiteral("initialLength"), IntegerValue(-9), false},
        {"TNewNodeEvent", QStringLiteral("initialLength"), IntegerValue(int32Max), true},
        {"TNewNodeEvent", QStringLiteral("initialStart"), DateValue(-1.0), true},
        {"TNewNodeEvent", QStringLiteral("initialStart"), DateValue(46000.5), true},
        {"TNewNodeEvent", QStringLiteral("initialStart"), DateValue(std::nan("")), false},
        {"TNewNodeEvent", QStringLiteral("initialStart"), DateValue(1e300), false},
        {"TNewNodeEvent", QStringLiteral("initialStart"), IntegerValue(46000), false},
        {"TNewNodeEvent", QStringLiteral("Table"), TextValue(QStringLiteral("tbExclude"), TPropertyKind::Enumeration),
         true},
        {"TNewNodeEvent", QStringLiteral("Table"), TextValue(QStringLiteral("tbBoth"), TPropertyKind::Enumeration),
         false},
        {"TNewNodeEvent", QStringLiteral("Table"), TextValue(QStringLiteral("tbTable")), false},
        {"TNewNodeEvent", QStringLiteral("Table"), IntegerValue(1), false},
        {"TUpdateTableEvent", QStringLiteral("Storage"), LinesValue({QStringLiteral("[a]")}), true},
        {"TUpdateTableEvent", QStringLiteral("Storage"), TextValue(QStringLiteral("[a]")), false},
    };
    for (const Case& c : cases) {
        // Each case gets a new event, so a value taken earlier cannot affect a later one.
        const std::unique_ptr<TTOOCSEvent> event = Made(QString::fromLatin1(c.Class));
        ASSERT_TRUE(event) << c.Class;
        // Checks just the answer. Whether a value that was taken also lands in the right field is
        // left to the round trip in the next test.
        EXPECT_EQ(event->SetProperty({c.Name, c.Value}), c.Taken) << c.Class << " " << c.Name.toStdString();
    }
}

TEST(OrvEventsTest, WhatOneSideWritesTheOtherReadsBack)
{
    // The values are chosen to differ from the defaults, because a property at its default is not
    // written and would go untested.
    std::vector<std::unique_ptr<TOrvEvent>> sent;
    sent.push_back(std::make_unique<TOrvGetTableEvent>());
    // 3 << 33 is 25769803776, so an id cut to 32 bits on either side would come back changed.
    sent.push_back(std::make_unique<TNewNodeEvent>(int64_t(3) << 33, tbExclude, 7, 960, 46001.75));
    // Covers a negative id, and a text with a letter outside ASCII and with quotation marks.
    sent.push_back(std::make_unique<TSetNodeDataEvent>(-4, 2, QStringLiteral("Ä \"quoted\"")));
    sent.push_back(std::make_unique<TDeleteNodeEvent>(99));
    auto state = std::make_unique<TUpdateTableEvent>();
    // The empty line in the middle must survive, since a list that dropped it would shift the
    // lines after it.
    state->SetStorage({QStringLiteral("[Table]"), QString(), QStringLiteral("0=x")});
    sent.push_back(std::move(state));
    // Gives each event at least one property to carry, even TOrvGetTableEvent, whose list is
    // otherwise empty. The number needs more than 32 bits.
    for (auto& event : sent)
        event->SetTransaction(123456789012LL);
    for (const auto& event : sent) {
        const std::unique_ptr<TTOOCSEvent> received = Made(event->ClassName());
        ASSERT_TRUE(received) << event->ClassName().toStdString();
        // Properties pass straight from one object to the other without being encoded as bytes, so
        // a failure here lies in the event classes and not in the stream format.
        for (const TStreamedProperty& property : event->Properties())
            ASSERT_TRUE(received->SetProperty(property)) << property.Name.toStdString();
        // Finds what a successful SetProperty can hide: a value stored in the wrong field, changed
        // on the way or written back with another kind. Fields left at their defaults must also
        // match, since a stray value would add a line.
        EXPECT_EQ(Describe(*received), Describe(*event));
    }
}

TEST(OrvEventsTest, OnlyTheFiveConcreteClassesComeFromTheWire)
{
    TEventRegistry registry;
    RegisterOrvEvents(registry);
    for (const char* name :
         {"TOrvGetTableEvent", "TUpdateTableEvent", "TSetNodeDataEvent", "TNewNodeEvent", "TDeleteNodeEvent"}) {
        const std::unique_ptr<TTOOCSEvent> event = registry.Create(QString::fromLatin1(name));
        ASSERT_TRUE(event) << name;
        // The object must report the name it was requested by; the round trip above relies on this
        // to choose the receiving class.
        EXPECT_EQ(event->ClassName(), QString::fromLatin1(name));
    }
    // The base classes are not offered, and names match exactly: lower case or a trailing blank is
    // enough to get null.
    for (const char* name : {"TOrvEvent", "TNodeEvent", "TTOOCSEvent", "tsetnodedataevent", "TSetNodeDataEvent ", ""})
        EXPECT_FALSE(registry.Create(QString::fromLatin1(name))) << name;
}
