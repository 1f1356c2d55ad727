#pragma once
// Reading a file a user named: a document, a settings, language or list
// file. Only a regular file is read, and never more than a cap: a FIFO would
// wait for a writer for ever, a device such as /dev/zero never ends, and a
// folder is no file; each is refused with a message that says why.
#include "platform/Exceptions.h"
#include "platform/ReadProbe.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The largest file the program reads whole; compressed documents expand to
// at most a few times this.
inline constexpr int64_t MaxUserFileBytes = int64_t(256) * 1024 * 1024;

// Why `fileName` cannot be opened as a document, as the message to show
// the user (translated, naming the file): it does not exist, it is a folder,
// or it is some other thing than a regular file (a FIFO, a device, a
// socket). Empty for a regular file or a link to one.
QString UserFileKindProblem(const QString& fileName);

// The whole file. Raises EFOpenError when it cannot be opened or is no
// regular file, EReadError when it is larger than `maxBytes` or a read
// fails; the messages are translated and name the file. `probe` hears of
// the bytes read every few megabytes.
QByteArray ReadUserFile(const QString& fileName, int64_t maxBytes = MaxUserFileBytes, const TReadProbe& probe = {});
