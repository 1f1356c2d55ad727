#pragma once
// Decoding and encoding of the program's text files (documents, settings,
// language and list files). Reading: a byte-order mark decides (UTF-8,
// UTF-16 LE/BE); without one, valid UTF-8 is UTF-8 and anything else is
// Windows-1252 (older files). Writing: pure ASCII stays ASCII without a mark,
// so files that need nothing more stay byte-identical with older ones;
// anything else is UTF-8 with a mark.
#include "platform/ReadProbe.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

enum class TTextEncoding
{
    Ascii,
    Utf8,       // valid UTF-8 without a mark
    Utf8Bom,    // UTF-8 with its mark
    Utf16LE,    // with its mark
    Utf16BE,    // with its mark
    Windows1252 // anything else
};

bool IsValidUtf8(QByteArrayView bytes);
bool IsAscii(QByteArrayView bytes);
bool IsAscii(const QString& text);

// Decodes file bytes by the rules above; `detected` tells which rule applied.
// `probe` hears of the bytes decoded every few megabytes.
QString DecodeText(QByteArrayView bytes, TTextEncoding* detected = nullptr, const TReadProbe& probe = {});

// Encodes text for a file by the rules above.
QByteArray EncodeText(const QString& text);

// Windows-1252: bytes 0x80-0x9F map through the code page's table (its five
// unassigned bytes map to the C1 controls of the same value), the rest as
// Latin-1. Encoding replaces characters the code page lacks with '?'.
QString DecodeWindows1252(QByteArrayView bytes, const TReadProbe& probe = {});
QByteArray EncodeWindows1252(const QString& text);
