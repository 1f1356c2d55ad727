#pragma once
// The side channel every change of an entry passes before it is applied.
// The collaboration service implements it; without one the document works
// alone: no client, no server, nothing sent.
#include "document/EntryEvent.h"

class TEditChannel
{
public:
    virtual ~TEditChannel() = default;

    // Connected to a server: the document's own edits go there and take
    // effect when the server sends them back.
    virtual bool IsClientConnected() const = 0;
    // Serving the document: every change goes to the clients.
    virtual bool IsServerActive() const = 0;
    // A client's change goes to the server only.
    virtual void SendEventToServer(const TEntryEvent& event) = 0;
    // A server's change goes to every client.
    virtual void SendEventToAll(const TEntryEvent& event) = 0;
};
