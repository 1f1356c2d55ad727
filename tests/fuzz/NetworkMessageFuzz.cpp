// Feeds arbitrary bytes, as a peer may send them to a collaboration server,
// through the message parser in reads of varying sizes and makes an event of
// every message through a registry of test events, and checks:
// - the messages and the verdict equal those of the whole stream in one read;
// - the parser never holds more than one message's worth of blocks;
// - every event built writes a stream that reads back as the same event;
// - every message is also read as the text form of an event: what reads
//   writes a text that reads back to the same text, and every event, made
//   from either form, writes a text that makes the same event again.
// The first byte chooses the sizes of the reads.
#include "FuzzCheck.h"
#include "../network/TestEvents.h"
#include "document/LZRW1KH.h"
#include "network/ComponentStream.h"
#include "network/ComponentText.h"
#include "network/MessageFraming.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t MaxMessage = 1 << 20;


// The event's text form makes the same event.
void CheckEventText(const TEventRegistry& registry, const TTOOCSEvent& event)
{
    const std::optional<TComponentImage> image = ReadComponentText(WriteComponentText(event));
    Check(image.has_value());
    const std::unique_ptr<TTOOCSEvent> back = CreateEventFromImage(registry, *image);
    Check(back != nullptr);
    Check(static_cast<const TTestEvent&>(*back) == static_cast<const TTestEvent&>(event));
}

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
    CheckEventText(registry, *event);
}

void CheckText(const TEventRegistry& registry, const QByteArray& message)
{
    const std::optional<TComponentImage> image = ReadComponentText(message);
    if (!image)
        return;
    const QByteArray text = WriteComponentText(image->ClassName, image->Properties);
    const std::optional<TComponentImage> again = ReadComponentText(text);
    Check(again.has_value());
    Check(WriteComponentText(again->ClassName, again->Properties) == text);
    const std::unique_ptr<TTOOCSEvent> event = CreateEventFromImage(registry, *image);
    if (event)
        CheckEventText(registry, *event);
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
        CheckText(registry, message);
    }
    return 0;
}
