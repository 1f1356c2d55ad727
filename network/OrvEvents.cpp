/*
 * Turns the document's events into named, typed properties for the component stream and fills
 * events from such properties on receipt. Properties and PropertyNames call the base class first
 * and append their own, while SetProperty handles its own names and passes the others down to
 * TOrvEvent, which refuses what it does not know. Since defaults are not written, a receiver must
 * start from a default-constructed event. Perform, where it acts, hands the event to the matching
 * method of the collaboration service.
 */
#include "network/OrvEvents.h"

#include "network/Collaboration.h"

#include <cmath>
#include <limits>

namespace {

// The same constants serve writing, the name lists and reading, so a name cannot differ between
// them. SetProperty compares with ==, so case counts there.
const QString PropTransaction = QStringLiteral("Transaction");
const QString PropStorage = QStringLiteral("Storage");
const QString PropID = QStringLiteral("ID");
const QString PropColumn = QStringLiteral("Column");
const QString PropData = QStringLiteral("Data");
const QString PropInitialStart = QStringLiteral("initialStart");
const QString PropInitialLength = QStringLiteral("initialLength");
const QString PropInitialPos = QStringLiteral("initialPos");
const QString PropTable = QStringLiteral("Table");
// SetProperty indexes this array by TWhichTable, so its order must follow the enumerators' values:
// tbTable at 0, tbExclude at 1.
const QString TableIdentifiers[] = {QStringLiteral("tbTable"), QStringLiteral("tbExclude")};

// Dates later than the last day of the year 9999 or before the first day of
// the year 100 are no dates a document can hold.
constexpr double FirstDate = -657434.0;
constexpr double LastDate = 2958465.0;

// Sets only the kind and the integer; the kind is the caller's choice, Int64 for transaction and
// entry numbers, Integer for 32-bit fields.
TStreamedProperty IntegerProperty(const QString& name, int64_t value, TPropertyKind kind)
{
    TStreamedProperty property{name, {}};
    property.Value.Kind = kind;
    property.Value.Int = value;
    return property;
}

// An Integer property reads whatever the writer chose for a small number;
// an Int64 property also takes the shorter encodings, since writers store
// a 64-bit value in the fewest bytes that hold it.
bool ReadInteger32(const TPropertyValue& value, int32_t& result)
{
    // The range is tested before the value is narrowed: 3000000000 is refused rather than wrapped
    // to a negative number, and `result` keeps its old value.
    if (value.Kind != TPropertyKind::Integer || value.Int < std::numeric_limits<int32_t>::min() ||
        value.Int > std::numeric_limits<int32_t>::max())
        return false;
    result = int32_t(value.Int);
    return true;
}

bool ReadInteger64(const TPropertyValue& value, int64_t& result)
{
    if (value.Kind != TPropertyKind::Integer && value.Kind != TPropertyKind::Int64)
        return false;
    result = value.Int;
    return true;
}

// -1 leaves a value out; anything else below 0 is no value.
bool ReadOptionalCount(const TPropertyValue& value, int32_t& result)
{
    // Reading into a local first leaves `result` untouched on refusal: -1 and 0 are stored, -2 is
    // not.
    int32_t read = 0;
    if (!ReadInteger32(value, read) || read < -1)
        return false;
    result = read;
    return true;
}

} // namespace

// --- TOrvEvent --------------------------------------------------------------------------------------------------

std::vector<TStreamedProperty> TOrvEvent::Properties() const
{
    std::vector<TStreamedProperty> properties;
    // TFullStateMessage relies on this: an event numbered 0 writes no number, and any other number
    // comes before every other property, so it can be inserted between a fixed head and body.
    if (FTransaction != 0)
        properties.push_back(IntegerProperty(PropTransaction, FTransaction, TPropertyKind::Int64));
    return properties;
}

QStringList TOrvEvent::PropertyNames() const
{
    return {PropTransaction};
}

bool TOrvEvent::SetProperty(const TStreamedProperty& property)
{
    if (property.Name == PropTransaction)
        return ReadInteger64(property.Value, FTransaction);
    // The end of the chain: a name that no derived class took and that is not the transaction is
    // refused here.
    return false;
}

// --- TOrvGetTableEvent ------------------------------------------------------------------------------------------

QString TOrvGetTableEvent::ClassName() const
{
    return QStringLiteral("TOrvGetTableEvent");
}

void TOrvGetTableEvent::Perform(TCollaboration& /*service*/)
{
    // The server answers the request in its receive handler; nobody performs it.
}

// --- TUpdateTableEvent ------------------------------------------------------------------------------------------

QString TUpdateTableEvent::ClassName() const
{
    return QStringLiteral("TUpdateTableEvent");
}

std::vector<TStreamedProperty> TUpdateTableEvent::Properties() const
{
    // The base's number must stay ahead of the lines; TFullStateMessage takes everything after the
    // head as a body that is the same for all numbers.
    std::vector<TStreamedProperty> properties = TOrvEvent::Properties();
    if (!FStorage.isEmpty()) {
        TStreamedProperty storage{PropStorage, {}};
        storage.Value.Kind = TPropertyKind::StringList;
        storage.Value.Lines = FStorage;
        properties.push_back(std::move(storage));
    }
    return properties;
}

QStringList TUpdateTableEvent::PropertyNames() const
{
    return TOrvEvent::PropertyNames() + QStringList{PropStorage};
}

bool TUpdateTableEvent::SetProperty(const TStreamedProperty& property)
{
    if (property.Name != PropStorage)
        return TOrvEvent::SetProperty(property);
    // An empty document arrives with no Storage property at all, so FStorage then keeps its
    // default, the empty list.
    if (property.Value.Kind != TPropertyKind::StringList)
        return false;
    FStorage = property.Value.Lines;
    return true;
}

void TUpdateTableEvent::Perform(TCollaboration& service)
{
    service.PerformUpdateTable(*this);
}

// --- TNodeEvent -------------------------------------------------------------------------------------------------

std::vector<TStreamedProperty> TNodeEvent::Properties() const
{
    std::vector<TStreamedProperty> properties = TOrvEvent::Properties();
    // An id of 0 is left out, and the receiver's FID is 0 by default, so the value survives.
    if (FID != 0)
        properties.push_back(IntegerProperty(PropID, FID, TPropertyKind::Int64));
    return properties;
}

QStringList TNodeEvent::PropertyNames() const
{
    return TOrvEvent::PropertyNames() + QStringList{PropID};
}

bool TNodeEvent::SetProperty(const TStreamedProperty& property)
{
    if (property.Name == PropID)
        return ReadInteger64(property.Value, FID);
    return TOrvEvent::SetProperty(property);
}

// --- TSetNodeDataEvent ------------------------------------------------------------------------------------------

TSetNodeDataEvent::TSetNodeDataEvent(int64_t id, int32_t column, const QString& data) : FColumn(column), FData(data)
{
    // FID is private to TNodeEvent, so it is set through the setter and not in the initialiser
    // list.
    SetID(id);
}

QString TSetNodeDataEvent::ClassName() const
{
    return QStringLiteral("TSetNodeDataEvent");
}

std::vector<TStreamedProperty> TSetNodeDataEvent::Properties() const
{
    // The order is Transaction, ID, Column, Data. Clearing column 0 of entry 12 writes, besides
    // any transaction number, only ID = 12: the missing column and text read back as 0 and an
    // empty string.
    std::vector<TStreamedProperty> properties = TNodeEvent::Properties();
    if (FColumn != 0)
        properties.push_back(IntegerProperty(PropColumn, FColumn, TPropertyKind::Integer));
    if (!FData.isEmpty()) {
        TStreamedProperty data{PropData, {}};
        data.Value.Kind = TPropertyKind::String;
        data.Value.Text = FData;
        properties.push_back(std::move(data));
    }
    return properties;
}

QStringList TSetNodeDataEvent::PropertyNames() const
{
    return TNodeEvent::PropertyNames() + QStringList{PropColumn, PropData};
}

bool TSetNodeDataEvent::SetProperty(const TStreamedProperty& property)
{
    // The number is stored before its sign is tested, so -1 ends up in FColumn although the result
    // is false; an event that refused a property must be dropped, not performed.
    if (property.Name == PropColumn)
        return ReadInteger32(property.Value, FColumn) && FColumn >= 0;
    if (property.Name == PropData) {
        if (property.Value.Kind != TPropertyKind::String)
            return false;
        FData = property.Value.Text;
        return true;
    }
    return TNodeEvent::SetProperty(property);
}

void TSetNodeDataEvent::Perform(TCollaboration& service)
{
    service.PerformSetNodeData(*this);
}

// --- TNewNodeEvent ----------------------------------------------------------------------------------------------

TNewNodeEvent::TNewNodeEvent(int64_t id, TWhichTable table, int32_t position, int32_t lengthMinutes, double start)
    : FInitialStart(start), FInitialLength(lengthMinutes), FInitialPos(position), FTable(table)
{
    SetID(id);
}

QString TNewNodeEvent::ClassName() const
{
    return QStringLiteral("TNewNodeEvent");
}

std::vector<TStreamedProperty> TNewNodeEvent::Properties() const
{
    std::vector<TStreamedProperty> properties = TNodeEvent::Properties();
    // The default is 0, not the -1 that leaves a value out. So -1 is written like any other value,
    // while a start, length or position of 0 is omitted and read back as 0.
    if (FInitialStart != 0.0) {
        TStreamedProperty start{PropInitialStart, {}};
        start.Value.Kind = TPropertyKind::DateTime;
        start.Value.Date = FInitialStart;
        properties.push_back(std::move(start));
    }
    if (FInitialLength != 0)
        properties.push_back(IntegerProperty(PropInitialLength, FInitialLength, TPropertyKind::Integer));
    if (FInitialPos != 0)
        properties.push_back(IntegerProperty(PropInitialPos, FInitialPos, TPropertyKind::Integer));
    if (FTable != tbTable) {
        TStreamedProperty table{PropTable, {}};
        table.Value.Kind = TPropertyKind::Enumeration;
        // Must give the same identifiers that SetProperty looks up, or the peer refuses the event.
        table.Value.Text = TableIdentifiers[FTable == tbExclude ? 1 : 0];
        properties.push_back(std::move(table));
    }
    return properties;
}

QStringList TNewNodeEvent::PropertyNames() const
{
    return TNodeEvent::PropertyNames() + QStringList{PropInitialStart, PropInitialLength, PropInitialPos, PropTable};
}

bool TNewNodeEvent::SetProperty(const TStreamedProperty& property)
{
    const TPropertyValue& value = property.Value;
    if (property.Name == PropInitialStart) {
        // The finiteness test is needed besides the range: a NaN compares false with both limits
        // and would pass as a date.
        if (value.Kind != TPropertyKind::DateTime || !std::isfinite(value.Date))
            return false;
        if (value.Date != -1.0 && (value.Date < FirstDate || value.Date > LastDate))
            return false;
        FInitialStart = value.Date;
        return true;
    }
    // A length or position may be -1 or from 0 up to the 32-bit maximum.
    if (property.Name == PropInitialLength)
        return ReadOptionalCount(value, FInitialLength);
    if (property.Name == PropInitialPos)
        return ReadOptionalCount(value, FInitialPos);
    if (property.Name == PropTable) {
        if (value.Kind != TPropertyKind::Enumeration)
            return false;
        for (const TWhichTable table : {tbTable, tbExclude}) {
            if (SameStreamName(value.Text, TableIdentifiers[table])) {
                FTable = table;
                return true;
            }
        }
        // An identifier that matches neither table refuses the property and leaves FTable as it
        // was.
        return false;
    }
    return TNodeEvent::SetProperty(property);
}

void TNewNodeEvent::Perform(TCollaboration& service)
{
    service.PerformNewNode(*this);
}

// --- TDeleteNodeEvent -------------------------------------------------------------------------------------------

QString TDeleteNodeEvent::ClassName() const
{
    return QStringLiteral("TDeleteNodeEvent");
}

// The id inherited from TNodeEvent is all a deletion needs, so this class adds no properties of
// its own.
void TDeleteNodeEvent::Perform(TCollaboration& service)
{
    service.PerformDeleteNode(*this);
}

// --- Registry ---------------------------------------------------------------------------------------------------

void RegisterOrvEvents(TEventRegistry& registry)
{
    // Each name must equal what the class's ClassName returns, since that is the name its messages
    // carry. The factories pass no arguments, so every registered class needs a default
    // constructor, and its member defaults stand for the properties a message omits. A new event
    // class must be added here to be created from a message.
    registry.Register(QStringLiteral("TOrvGetTableEvent"), [] { return std::make_unique<TOrvGetTableEvent>(); });
    registry.Register(QStringLiteral("TUpdateTableEvent"), [] { return std::make_unique<TUpdateTableEvent>(); });
    registry.Register(QStringLiteral("TSetNodeDataEvent"), [] { return std::make_unique<TSetNodeDataEvent>(); });
    registry.Register(QStringLiteral("TNewNodeEvent"), [] { return std::make_unique<TNewNodeEvent>(); });
    registry.Register(QStringLiteral("TDeleteNodeEvent"), [] { return std::make_unique<TDeleteNodeEvent>(); });
}
