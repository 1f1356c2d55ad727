#pragma once
// Replacing a file so that a crash, a full disk or a write error at any
// moment leaves a complete file on disk: the new bytes go to a temporary
// file beside the target (target + ".tmp." and six random characters,
// locked while it is written), are flushed to the device, and only then renamed
// over the target. On request the version being replaced is kept first as
// target + ".old", itself replaced atomically, so that at every moment both
// the target and its ".old" are whole files.
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// Raised when the version being replaced cannot be kept as ".old".
ORV_DECLARE_EXCEPTION(EKeepPreviousError, EWriteError);

// Writes `bytes` to `fileName` atomically. With `keepPrevious`, an existing
// file becomes fileName + ".old" (replacing an older one) before the new one
// takes its place. Raises EWriteError or EFCreateError with the path and the
// system's reason; the target and its ".old" are then as they were, and no
// temporary file is left behind.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes, bool keepPrevious);

// Removes what writes of `fileName` left behind when they were killed half
// way: the temporary files of the file, of its ".old" and of its ".backup",
// each unless a live writer still holds it. Called by the holder of the
// document's lock, who is its only saver.
void RemoveLeftoverTemporaryFiles(const QString& fileName);

// The file a document name stands for: a symbolic link (or a chain of them)
// is followed to the file it names, which need not exist yet; any other name
// is answered as given. A document opened through a link is saved, and keeps
// its ".old" and its lock, beside the real file, and the link stays a link.
// Only trusted links are followed (IsTrustedLink): the chain stops at a link
// of another user, whose own name is answered.
QString ResolveFileLinks(const QString& fileName);

// Whether `fileName` is a symbolic link of the user's own or of the system
// (root). A link another user put in a shared folder could lead a save onto
// any file the user may write; it is never written through.
bool IsTrustedLink(const QString& fileName);

// Why a save may not go through the symbolic link `fileName`: the translated
// reason when the link leads to anything but a regular file the user owns in
// a folder the user owns (a device, a FIFO, a file or folder of another user,
// nothing at all); empty when it may, or when `fileName` is no link.
QString LinkTargetRefusal(const QString& fileName);

// Whether `path` itself (not followed) is a regular file the user owns, in a
// folder the user owns.
bool IsOwnedFileInOwnedFolder(const QString& path);

// Where a file of the user's own (the settings) is written when a symbolic
// link stands in its place: the file the link leads to, but only when that
// is a regular file the user owns, in a folder the user owns. Renaming a
// new file over anything else would replace it: a device, a FIFO, a file of
// another user or of the system. A name that is no link is answered as
// given. Raises EFCreateError naming the file and the reason otherwise; the
// target is not touched.
QString OwnedLinkTarget(const QString& fileName);

// A test seam for faults of the device: asked before each block goes to a
// temporary file with the path, the offset in it and the block's size; it
// answers how many of those bytes may be written. Fewer make the write fail
// there with `error` (ENOSPC for a full disk, EIO for a failing device).
struct TWriteAllowance
{
    int64_t Bytes;
    int Error;
};
using TWriteProbe = std::function<TWriteAllowance(const QString& path, int64_t offset, int64_t count)>;
// Puts a probe in force and returns the previous one; an empty function
// removes it.
TWriteProbe SetWriteProbe(TWriteProbe probe);
