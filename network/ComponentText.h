#pragma once
// The text form of the component stream that carries one event, for peers
// that exchange events as readable text:
//
//   object TSetNodeDataEvent
//     Transaction = 5
//     ID = 12
//     Column = 3
//     Data = 'Anna''s turn'#13#10'next line'
//   end
//
// Integers are decimal; date-times are floats that always show a point or
// an exponent (so that 46000.0 stays a date-time); enumerations are bare
// identifiers; a string is a run of quoted pieces (a quote doubled inside)
// and #<code> characters, the code a UTF-16 unit in decimal, with every
// character outside printable ASCII written as a code, so that the text is
// pure ASCII; a string list is "<name>.Strings = (" with one string per line
// and ")". Pieces of one string may also be joined by "+" across lines.
//
// The reader takes bytes from the network: it accepts exactly this grammar,
// with names of at most 255 characters and codes of at most 65535, and
// refuses anything else (a child object, bytes after "end").
#include "network/ComponentStream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

QByteArray WriteComponentText(const QString& className, const std::vector<TStreamedProperty>& properties);
QByteArray WriteComponentText(const TTOOCSEvent& event);

// The class name and the properties in text order, read as the binary
// stream's reader reads them (integers as Integer or, beyond 32 bits, Int64;
// floats as DateTime; identifiers as Enumeration; lists as StringList).
// Nothing, with the reason in `error`, when the text is not one object.
std::optional<TComponentImage> ReadComponentText(QByteArrayView text, QString* error = nullptr);

// The binary stream of a text, and the text of a binary stream; nothing,
// with the reason in `error`, when the input is not valid.
std::optional<QByteArray> ObjectTextToBinary(QByteArrayView text, QString* error = nullptr);
std::optional<QByteArray> ObjectBinaryToText(QByteArrayView binary, QString* error = nullptr);
