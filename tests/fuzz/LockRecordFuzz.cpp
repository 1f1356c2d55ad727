// Reads arbitrary bytes as a lock record and checks that a record that
// decodes is written back to the same leading bytes: the reader takes no
// byte the writer would not have written.
#include "FuzzCheck.h"
#include "document/LockFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QString> user = DecodeLockUser(bytes);
    const std::optional<QString> computer = DecodeLockComputer(bytes);
    // The computer name follows the user name: none without it.
    Check(user.has_value() || !computer.has_value());
    if (user && computer && user->size() <= 255 && computer->size() <= 255) {
        const QByteArray written = EncodeLockRecord(TLockRecord{*user, *computer});
        Check(bytes.startsWith(written));
    }
    return 0;
}
