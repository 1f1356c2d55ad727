#pragma once
// The texts of the ini storage's typed reads, for a reader that walks a
// section's lines itself (the document's rows) rather than looking each
// key up: the same rules as TCustomIniFile::ReadInteger and ReadDateTime,
// with the format settings in force.
#include <QStringView>

#include <cstdint>

// A decimal or "$"-hexadecimal integer ("0x" or "0X" counting as "$" in a
// text of three or more characters), as ReadInteger reads it.
bool TryIniTextToInteger(QStringView text, int32_t& value);

// A date, optionally followed by a time, or a time alone (on day 0), as
// ReadDateTime reads it; false for an empty text too.
bool TryIniTextToDateTime(QStringView text, double& value);
