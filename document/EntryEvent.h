#pragma once
// What a change of an entry tells the network: the document describes each
// change in one of these, and the network layer turns it into its message
// object and sends or broadcasts it.
#include "document/EntryData.h"

#include <QString>

#include <cstdint>

// Who asked for a change; decides which side channels run.
enum TEditOrigin : uint8_t
{
    eoLocal = 0,   // a user of this instance
    eoNetwork = 1, // performing an event received from the network
    eoQuiet = 2,   // reading a document or a snapshot: no event
};

enum class TEntryEventKind : uint8_t
{
    NewNode,
    SetNodeData,
    DeleteNode,
};

struct TEntryEvent
{
    TEntryEventKind Kind = TEntryEventKind::SetNodeData;
    // The entry's id; in a new entry sent by a client the id that client chose.
    int64_t Id = 0;
    // NewNode: the table and the initial values (-1 / -1.0 for none).
    TWhichTable Table = tbTable;
    int32_t InitialPos = -1;
    int32_t InitialLength = -1;
    double InitialStart = -1.0;
    // SetNodeData: the column and its new text.
    int32_t Column = -1;
    QString Data;
};
