#pragma once
// A server and clients on 127.0.0.1 for the transport's tests, and a raw
// peer that writes whatever bytes a test gives it, as a hostile program would.
#include "TestEvents.h"
#include "common/HangCeiling.h"
#include "network/TOOCSTransport.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

namespace nettest {

// A listening server on a port the system chose, keeping what it receives.
struct TServerSide
{
    explicit TServerSide(const TTOOCSLimits& limits = TTOOCSLimits());

    TEventRegistry Registry = TestRegistry();
    TTOOCSServer Server{Registry, nullptr};
    std::vector<TTestEvent> Received;
    std::vector<TSimpleTCPClient*> ReceivedFrom;
    std::vector<TSimpleTCPClient*> Connected;
    std::vector<TSimpleTCPClient*> Disconnected;
    QStringList Log;
    // Answers every event with the same event: a round trip.
    bool Echo = false;
};

// A well-behaved client connected to the server, keeping what it receives.
struct TClientSide
{
    explicit TClientSide(uint16_t port);

    TEventRegistry Registry = TestRegistry();
    TTOOCSClient Client{Registry, nullptr};
    std::vector<TTestEvent> Received;
    int Disconnections = 0;
    int ConnectionsLost = 0;
    std::vector<int> Errors;
};

// Processes events until `done` answers true, without the pauses of
// QTest::qWaitFor between rounds: for loops that wait thousands of times.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = orvtest::HangCeiling);

// Connects and waits; false when the connection did not stand in time.
bool WaitConnected(TClientSide& client);
// Sends an event with `count` from the client and waits until it comes back
// from an echoing server.
bool RoundTrip(TClientSide& client, int32_t count);

// A plain blocking socket connected to 127.0.0.1.
class TRawPeer
{
public:
    // `receiveBuffer` > 0 shrinks the socket's receive buffer before it
    // connects, so a peer that does not read fills up soon.
    explicit TRawPeer(uint16_t port, int receiveBuffer = 0, bool blocking = true);
    ~TRawPeer();
    TRawPeer(const TRawPeer&) = delete;
    TRawPeer& operator=(const TRawPeer&) = delete;

    int Handle() const { return FHandle; }
    // Writes everything, processing events while the socket is full; false
    // when the server has closed the connection (or after 30 s).
    bool Send(const QByteArray& bytes);
    // True once the server has closed the connection (end of stream or reset);
    // drains what arrived before.
    bool ClosedByServer();
    // Reads what has arrived without waiting.
    QByteArray ReadAvailable();
    void Close();

private:
    int FHandle = -1;
};

// The framed message of an event, as the transport sends it.
QByteArray Frame(const TTOOCSEvent& event);
QByteArray Frame(const QByteArray& stream);

// `size` random bytes, the same for the same seed.
QByteArray Noise(qsizetype size, quint32 seed);
// `size` random small letters, the same for the same seed: a text that
// hardly compresses.
QString Letters(qsizetype size, quint32 seed);
// A 32-bit value as 4 bytes, little-endian.
QByteArray Le32(uint32_t value);

// Resident memory of this process in bytes.
int64_t ResidentBytes();

// Raises the soft open-file limit to the hard one; answers the new soft limit.
int RaiseDescriptorLimit();

} // namespace nettest
