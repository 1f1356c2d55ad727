// Decoding arbitrary file bytes never fails and re-encoding the text and
// decoding it again gives the same text.
#include "platform/TextCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TTextEncoding encoding{};
    const QString text = DecodeText(bytes, &encoding);
    // Lone surrogates from UTF-16 input cannot be written as UTF-8; the
    // round trip holds for every other text.
    bool wellFormed = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            wellFormed = false;
    }
    if (wellFormed && DecodeText(EncodeText(text)) != text)
        std::abort();
    if (encoding == TTextEncoding::Windows1252 && EncodeWindows1252(text) != bytes)
        std::abort();
    return 0;
}
