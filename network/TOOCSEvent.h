#pragma once
// A message object: one edit or one request that travels between instances.
// The transport writes an event as the list of its properties that differ
// from their defaults and recreates it on the other side from its class name,
// through a registry that knows only the classes registered at start-up.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCollaboration;

// The kinds of value a property carries on the wire.
enum class TPropertyKind : uint8_t
{
    Integer,     // 32-bit signed
    Int64,       // 64-bit signed
    String,      // text
    DateTime,    // days since 30 December 1899, as a double
    Enumeration, // an enumeration value by its identifier
    StringList,  // lines of text
};

struct TPropertyValue
{
    TPropertyKind Kind = TPropertyKind::Integer;
    int64_t Int = 0;   // Integer and Int64
    double Date = 0.0; // DateTime
    QString Text;      // String, and the identifier of an Enumeration
    QStringList Lines; // StringList
};

struct TStreamedProperty
{
    QString Name;
    TPropertyValue Value;
};

class TTOOCSEvent
{
public:
    TTOOCSEvent() = default;
    TTOOCSEvent(const TTOOCSEvent&) = default;
    TTOOCSEvent& operator=(const TTOOCSEvent&) = default;
    virtual ~TTOOCSEvent() = default;

    // The class name written on the wire; the receiving side creates the
    // object from it.
    virtual QString ClassName() const = 0;
    // The properties that differ from their defaults, base class first, in
    // declaration order.
    virtual std::vector<TStreamedProperty> Properties() const = 0;
    // Takes one property read from the wire. False when this class has no
    // property of that name or the value is of the wrong kind or out of
    // range: the transport then drops the whole message.
    virtual bool SetProperty(const TStreamedProperty& property) = 0;
    // The names of the properties the class takes, as it writes them: a
    // text written by hand or by another peer may name them in another case.
    virtual QStringList PropertyNames() const { return {}; }
    // What the receiving side does with the message.
    virtual void Perform(TCollaboration& service) = 0;
};

// Whether two names of the stream are the same: class, property and
// enumeration names ignore the case of ASCII letters, as identifiers of the
// language the format comes from do; nothing else is folded.
bool SameStreamName(const QString& a, const QString& b);

// Creates events by class name. Only registered classes can come from the
// wire; an unknown name drops the message.
class TEventRegistry
{
public:
    using TFactory = std::function<std::unique_ptr<TTOOCSEvent>()>;

    void Register(const QString& className, TFactory factory);
    // Nullptr for a name that was not registered.
    std::unique_ptr<TTOOCSEvent> Create(const QString& className) const;
    bool IsRegistered(const QString& className) const;
    // The registered name that is `className` but for the case of its
    // letters; empty when there is none.
    QString RegisteredName(const QString& className) const;

private:
    std::vector<std::pair<QString, TFactory>> FFactories;
};
