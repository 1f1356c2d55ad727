#pragma once
// The log of events nobody else handles: "orv.log" in the process's current
// folder, plain text, one line per event. Writing it never throws; a line
// that cannot be written goes to standard error instead, so it is not lost
// when the folder is read-only.
#include <QString>

// "orv.log", relative to the current folder.
QString LogFileName();

// One line of the log: the date and time in the locale's short date and long
// time formats, " - file ", the document's name, ": " and the text. Line
// breaks inside the text become blanks so that every event stays one line.
QString FormatLogLine(double when, const QString& documentName, const QString& text);

// Appends the line (and a line end) to the file, creating it when missing.
// False when it could not be written; the line then went to standard error.
bool AppendLogLine(const QString& fileName, const QString& line) noexcept;
