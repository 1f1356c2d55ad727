#pragma once
// The binary component stream that carries one event: the signature "TPF0",
// the class name and an empty component name as short strings, each property
// by name with a type tag and its value, then the end of the property list
// and the end of the (always empty) list of child components.
//
// The writer uses the smallest encoding a reader of this stream expects:
// integers as 8, 16 or 32 bits, 64 bits only when the value needs them;
// plain ASCII strings as short or long strings and any other text as UTF-8;
// date-times as 80-bit extended floats; enumerations by identifier; a string
// list as the list "<name>.Strings" of its lines.
//
// The reader takes bytes from the network: every length is checked against
// what is left, and anything it does not know (another type tag, a prefix,
// a child component, bytes after the end) makes the whole stream invalid.
#include "network/TOOCSEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The type tags of the stream.
enum class TValueType : uint8_t
{
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

// What a stream holds, before any class is involved.
struct TComponentImage
{
    QString ClassName;
    std::vector<TStreamedProperty> Properties;
    // Read from the text form, where names may come in any case: the class
    // and its properties are then found whatever the case of their letters.
    bool NamesInAnyCase = false;
};

// Raises EWriteError when a class or property name does not fit a short
// string (more than 255 bytes).
QByteArray WriteComponentStream(const QString& className, const std::vector<TStreamedProperty>& properties);
QByteArray WriteComponentStream(const TTOOCSEvent& event);

// The class name and the properties in stream order; nothing, with the
// reason in `error`, when the bytes are not one valid stream. Integers come
// as Integer (8 to 32 bits) or Int64 (64 bits), every float encoding as
// DateTime, every string encoding as String, identifiers as Enumeration, and
// a "<name>.Strings" list as the StringList property <name>.
std::optional<TComponentImage> ReadComponentStream(QByteArrayView bytes, QString* error = nullptr);

// Creates the event the stream names through `registry` and hands it each
// property. Nothing, with the reason in `error`, when the stream is invalid,
// the class is not registered or the event refuses a property. A value is
// offered as the wider kinds it also encodes when the event refuses it as
// read (a 64-bit or date-time property whose value was written small).
std::unique_ptr<TTOOCSEvent> CreateEventFromStream(const TEventRegistry& registry, QByteArrayView bytes,
                                                   QString* error = nullptr);
// The same for a stream already read (or a text form read).
std::unique_ptr<TTOOCSEvent> CreateEventFromImage(const TEventRegistry& registry, const TComponentImage& image,
                                                  QString* error = nullptr);

// The 80-bit extended float of the stream, little-endian, and back. The
// reading side answers nothing for infinities and NaNs.
void DoubleToExtended(double value, uint8_t out[10]);
std::optional<double> ExtendedToDouble(const uint8_t in[10]);
