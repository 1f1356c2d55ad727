// Feeds arbitrary bytes, as a peer may send them to a collaboration server,
// through the message parser in reads of varying sizes and makes an event of
// every message through a registry of test events, and checks:
// - the messages and the verdict equal those of the whole stream in one read;
// - the parser never holds more than one message's worth of blocks;
// - every event built writes a stream that reads back as the same event.
// The first byte chooses the sizes of the reads.
#include "FuzzCheck.h"
#include "../network/TestEvents.h"
#include "document/LZRW1KH.h"
#include "network/ComponentStream.h"
#include "network/MessageFraming.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t MaxMessage = 1 << 20;


void CheckEvent(const TEventRegistry& registry, const QByteArray& message)
{
    const std::unique_ptr<TTOOCSEvent> event = CreateEventFromStream(registry, message);
    if (!event)
        return;
    const QByteArray again = WriteComponentStream(*event);
    const std::unique_ptr<TTOOCSEvent> back = CreateEventFromStream(registry, again);
    Check(back != nullptr);
    Check(static_cast<TTestEvent&>(*back) == static_cast<TTestEvent&>(*event));
    Check(WriteComponentStream(*back) == again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static TLZR coder;
    static const TEventRegistry registry = TestRegistry();
    const qsizetype step = 1 + data[0] % 97;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    TMessageParser pieces(MaxMessage);
    std::vector<QByteArray> messages;
    bool wellFormed = true;
    for (qsizetype at = 0; at < bytes.size() && wellFormed; at += step) {
        wellFormed = pieces.Feed(coder, QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)), messages);
        Check(pieces.PendingBytes() <= 4 + (MaxMessage / TLZR::ChunkSize + 1) * (2 + TLZR::MaxBlockSize));
    }
    TMessageParser whole(MaxMessage);
    std::vector<QByteArray> wholeMessages;
    Check(whole.Feed(coder, bytes, wholeMessages) == wellFormed);
    Check(messages == wholeMessages);
    for (const QByteArray& message : messages) {
        Check(message.size() <= static_cast<qsizetype>(MaxMessage));
        CheckEvent(registry, message);
    }
    return 0;
}
