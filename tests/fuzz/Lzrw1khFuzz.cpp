// Reads arbitrary bytes as a compressed stream, then codes them, and checks:
// - the reader never reads or writes out of bounds (the sanitizers watch);
// - a stream the reader accepts delivered exactly its announced total, and
//   coding that result and reading it again gives it back;
// - coding any input and reading the stream again gives the input back.
#include "FuzzCheck.h"
#include "document/LZRW1KH.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool SameBytes(TMemoryStream& a, TMemoryStream& b)
{
    return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Memory(), b.Memory(), a.Size()) == 0);
}

// Codes `plain` from its start and reads the stream back.
void CheckRoundTrip(TLZR& coder, TMemoryStream& plain)
{
    plain.SetPosition(0);
    TMemoryStream packed;
    Check(coder.CompressStream(plain, packed));
    packed.SetPosition(0);
    TMemoryStream back;
    Check(coder.DecompressStream(packed, back));
    Check(packed.Position() == packed.Size());
    Check(SameBytes(plain, back));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TLZR coder;
    TMemoryStream input;
    input.WriteBuffer(data, static_cast<int64_t>(size));
    input.SetPosition(0);

    TMemoryStream plain;
    if (coder.DecompressStream(input, plain)) {
        Check(size >= 4);
        const uint32_t total = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                               static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
        Check(plain.Size() == static_cast<int64_t>(total));
        CheckRoundTrip(coder, plain);
    }
    CheckRoundTrip(coder, input);
    return 0;
}
