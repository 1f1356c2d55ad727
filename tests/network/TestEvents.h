/*
 * Supplies an event with six properties, a subclass that differs only in the class name it
 * reports, and a registry that can create the first but not the second. Properties lists the
 * fields that differ from their defaults, and SetProperty puts such entries back into a fresh
 * object, so a field left out of the stream keeps its default. The equality operator then lets a
 * test compare what was sent with what arrived.
 */
#pragma once
// Events for the transport's tests: one property of every kind the stream
// carries, each omitted at its default, and a second class that the tests
// leave unregistered where they need a name the receiver does not know.
#include "network/TOOCSEvent.h"

#include <QStringList>

#include <cmath>

class TTestEvent : public TTOOCSEvent
{
public:
    int32_t Count = 0;
    int64_t Big = 0;
    QString Text;
    double When = 0.0;
    QString Kind = QStringLiteral("tkAlpha");
    QStringList Lines;

    QString ClassName() const override { return QStringLiteral("TTestEvent"); }

    std::vector<TStreamedProperty> Properties() const override
    {
        std::vector<TStreamedProperty> list;
        if (Count != 0)
            list.push_back({QStringLiteral("Count"), {TPropertyKind::Integer, Count, 0.0, {}, {}}});
        if (Big != 0)
            list.push_back({QStringLiteral("Big"), {TPropertyKind::Int64, Big, 0.0, {}, {}}});
        if (!Text.isEmpty())
            list.push_back({QStringLiteral("Text"), {TPropertyKind::String, 0, 0.0, Text, {}}});
        if (When != 0.0)
            list.push_back({QStringLiteral("When"), {TPropertyKind::DateTime, 0, When, {}, {}}});
        if (Kind != QLatin1String("tkAlpha"))
            list.push_back({QStringLiteral("Kind"), {TPropertyKind::Enumeration, 0, 0.0, Kind, {}}});
        if (!Lines.isEmpty())
            list.push_back({QStringLiteral("Lines"), {TPropertyKind::StringList, 0, 0.0, {}, Lines}});
        return list;
    }

    // Name and kind must both match, and Count must also fit in 32 bits: 2^31 is refused, not cut
    // down. A refused property returns false and leaves the event unchanged.
    bool SetProperty(const TStreamedProperty& p) override
    {
        // A field added to this class needs a branch here, an entry in Properties with the same
        // name and kind, and a place in the comparison, or a round trip would lose it or miss the
        // loss.
        const TPropertyValue& v = p.Value;
        if (p.Name == QLatin1String("Count") && v.Kind == TPropertyKind::Integer && v.Int >= INT32_MIN &&
            v.Int <= INT32_MAX)
            Count = static_cast<int32_t>(v.Int);
        else if (p.Name == QLatin1String("Big") && v.Kind == TPropertyKind::Int64)
            Big = v.Int;
        else if (p.Name == QLatin1String("Text") && v.Kind == TPropertyKind::String)
            Text = v.Text;
        else if (p.Name == QLatin1String("When") && v.Kind == TPropertyKind::DateTime)
            When = v.Date;
        else if (p.Name == QLatin1String("Kind") && v.Kind == TPropertyKind::Enumeration &&
                 (v.Text == QLatin1String("tkAlpha") || v.Text == QLatin1String("tkBeta")))
            Kind = v.Text;
        else if (p.Name == QLatin1String("Lines") && v.Kind == TPropertyKind::StringList)
            Lines = v.Lines;
        else
            return false;
        return true;
    }

    void Perform(TCollaboration&) override {}

    bool operator==(const TTestEvent& o) const
    {
        // When is compared exactly, so tests should use values that survive the stream's number
        // format unchanged, such as 46000.5.
        return Count == o.Count && Big == o.Big && Text == o.Text && When == o.When && Kind == o.Kind &&
               Lines == o.Lines;
    }
};

// A class the tests register only under test: stands for the abstract or
// unknown classes a peer may name.
class TUnregisteredEvent : public TTestEvent
{
public:
    // The name is not in TestRegistry, so a receiver using that registry has no factory for it,
    // though the properties are those of TTestEvent.
    QString ClassName() const override { return QStringLiteral("TOrvEvent"); }
};

inline TEventRegistry TestRegistry()
{
    TEventRegistry registry;
    registry.Register(QStringLiteral("TTestEvent"), [] { return std::make_unique<TTestEvent>(); });
    return registry;
}
