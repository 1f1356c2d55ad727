#pragma once
// The document's messages between a server and its clients: a request for
// the whole document, the whole document, and the three edits of one entry.
// Each class writes only the properties that differ from their defaults and
// takes from the wire only properties of its own, of the right kind and in
// range; anything else drops the message.
#include "document/EntryData.h"
#include "network/TOOCSEvent.h"

#include <cstdint>

class TCollaboration;

// The base of the document's messages: the sequence number the server
// stamps on every message it sends to a connection. A client stamps the
// last number it accepted on what it sends, so that the server knows which
// of its messages the client had seen.
class TOrvEvent : public TTOOCSEvent
{
public:
    int64_t Transaction() const { return FTransaction; }
    void SetTransaction(int64_t value) { FTransaction = value; }

    std::vector<TStreamedProperty> Properties() const override;
    QStringList PropertyNames() const override;
    bool SetProperty(const TStreamedProperty& property) override;

private:
    int64_t FTransaction = 0;
};

// A client asks for the whole document; the server answers it in its handler.
class TOrvGetTableEvent : public TOrvEvent
{
public:
    QString ClassName() const override;
    void Perform(TCollaboration& service) override;
};

// The whole document as ini text lines: replaces the receiver's document.
class TUpdateTableEvent : public TOrvEvent
{
public:
    QString ClassName() const override;
    std::vector<TStreamedProperty> Properties() const override;
    QStringList PropertyNames() const override;
    bool SetProperty(const TStreamedProperty& property) override;
    void Perform(TCollaboration& service) override;

    const QStringList& Storage() const { return FStorage; }
    void SetStorage(const QStringList& lines) { FStorage = lines; }

private:
    QStringList FStorage;
};

// The base of the edits of one entry: the entry's id, 64-bit on the wire.
class TNodeEvent : public TOrvEvent
{
public:
    int64_t ID() const { return FID; }
    void SetID(int64_t value) { FID = value; }

    std::vector<TStreamedProperty> Properties() const override;
    QStringList PropertyNames() const override;
    bool SetProperty(const TStreamedProperty& property) override;

private:
    int64_t FID = 0;
};

// One cell of an entry gets a new text.
class TSetNodeDataEvent : public TNodeEvent
{
public:
    TSetNodeDataEvent() = default;
    TSetNodeDataEvent(int64_t id, int32_t column, const QString& data);

    QString ClassName() const override;
    std::vector<TStreamedProperty> Properties() const override;
    QStringList PropertyNames() const override;
    bool SetProperty(const TStreamedProperty& property) override;
    void Perform(TCollaboration& service) override;

    int32_t Column() const { return FColumn; }
    const QString& Data() const { return FData; }

private:
    int32_t FColumn = 0;
    QString FData;
};

// A new entry with its first values; -1 (-1.0 for the start) leaves a value out.
class TNewNodeEvent : public TNodeEvent
{
public:
    TNewNodeEvent() = default;
    // `position` is an index into the expanded list of every resource,
    // which reads the same on every instance whatever group tab it shows.
    TNewNodeEvent(int64_t id, TWhichTable table, int32_t position, int32_t lengthMinutes, double start);

    QString ClassName() const override;
    std::vector<TStreamedProperty> Properties() const override;
    QStringList PropertyNames() const override;
    bool SetProperty(const TStreamedProperty& property) override;
    void Perform(TCollaboration& service) override;

    double InitialStart() const { return FInitialStart; }
    int32_t InitialLength() const { return FInitialLength; }
    int32_t InitialPos() const { return FInitialPos; }
    TWhichTable Table() const { return FTable; }

private:
    double FInitialStart = 0.0;
    int32_t FInitialLength = 0;
    int32_t FInitialPos = 0;
    TWhichTable FTable = tbTable;
};

// An entry is deleted.
class TDeleteNodeEvent : public TNodeEvent
{
public:
    TDeleteNodeEvent() = default;
    explicit TDeleteNodeEvent(int64_t id) { SetID(id); }

    QString ClassName() const override;
    void Perform(TCollaboration& service) override;
};

// Registers the five classes that may come from the wire. The two bases
// stay unregistered: a message naming them is dropped.
void RegisterOrvEvents(TEventRegistry& registry);
