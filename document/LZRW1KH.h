#pragma once
// The program's one compressor, used for documents, language files and the
// network transport. A compressed stream is
//
//   total  uint32 little-endian: count of plain bytes that follow in coded form
//   blocks repeated: length L (uint16 little-endian), then L bytes of block
//
// The plain data is cut into chunks of 32768 bytes, each coded on its own as
// one block; the last chunk is shorter (possibly empty), which ends the
// stream. A block starts with a flag byte: 0x80 means the chunk follows as is,
// anything else means coded items (LZRW1 with a 4096-entry hash table, 12-bit
// back offsets, matches of 3 to 18 bytes and a run item for 16 to 4095 equal
// bytes), steered by 16-bit big-endian control words, most significant bit
// first, one bit per item (0 literal, 1 copy).
//
// The reader treats its input as hostile: there is no signature, and the
// ini storage recognises plain text by decompression failing. So every block
// length, offset, count and read position is checked before use, and nothing
// is ever allocated from the stream's total field.
#include "platform/Exceptions.h"
#include "platform/ReadProbe.h"
#include "platform/Streams.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

// Raised when the coder's buffers cannot be allocated.
ORV_DECLARE_EXCEPTION(ELzrw1KHCompressor, Exception);

class TLZR
{
public:
    // Plain bytes per block.
    static constexpr int ChunkSize = 32768;
    // Longest block: a stored full chunk and its flag byte.
    static constexpr int MaxBlockSize = ChunkSize + 1;
    // The coder may run past the chunk length by one control word and one run
    // item (2 + 4 bytes) before it notices the block is better stored.
    static constexpr int CodeBufferSize = ChunkSize + 6;
    // The largest total a stream may announce: 1 GiB. Both directions refuse
    // more, so that a hostile header cannot make a reader fill memory and any
    // stream this program writes is one it can read back.
    static constexpr uint32_t MaxTotal = 1u << 30;

    // Raises ELzrw1KHCompressor "no memory for HASH table" when the buffers
    // cannot be allocated.
    TLZR();
    TLZR(const TLZR&) = delete;
    TLZR& operator=(const TLZR&) = delete;
    ~TLZR();

    // Codes everything from `source`'s position to its end into `dest` at its
    // position. False when a write falls short, the source ends before its
    // announced size, the size exceeds MaxTotal, or anything raises; never
    // raises itself.
    bool CompressStream(TStream& source, TStream& dest);
    // Codes one chunk of `len` bytes (0..ChunkSize) at `in` as a block;
    // answers the block's length, the block being at Block() until the next
    // call.
    int CodeChunk(const uint8_t* in, int len) { return Compression(in, len); }
    const uint8_t* Block() const { return OutBuffer.get(); }
    // Reads one compressed stream from `source`'s position and writes the
    // plain bytes to `dest`. False on a short read or write, a malformed
    // block, a total above MaxTotal or one that does not match the blocks,
    // or anything that raises; never raises itself. Bytes already written to
    // `dest` stay there on failure.
    bool DecompressStream(TStream& source, TStream& dest);

    // What a file's stream may expand to. Text compresses by its matches, at
    // most 18 bytes for an item of 2 (under 9:1 with the control words); only
    // runs of 16 or more equal bytes go further, up to 1000:1, and documents
    // hold few of those: the sample document compresses 3.4:1, generated
    // plans of 1,000 to 100,000 entries about 4:1 to 6:1. So a stream that
    // announces more than MaxRatio times the bytes it comes in (plus one
    // block, for small files) is made to fill memory, not to hold a plan; so
    // is one announcing more than MaxBytes.
    struct TExpansionLimit
    {
        int64_t MaxRatio;
        int64_t MaxBytes;
    };
    static constexpr TExpansionLimit FileExpansion{32, MaxTotal};
    enum class TFailure
    {
        None,
        // Not a compressed stream, or a damaged one.
        Malformed,
        // A whole, well-formed stream that expands beyond the limit.
        TooLarge,
    };
    // DecompressStream within a limit on what the stream may expand to,
    // measured against the bytes from `source`'s position to its end. A
    // stream announcing more is checked without keeping its bytes (it costs
    // time, never memory) and nothing reaches `dest`; LastFailure then tells
    // whether it was a compressed stream too large to expand or no
    // compressed stream at all. `probe` hears of the plain bytes every
    // megabyte; what it raises to give the read up passes on.
    bool DecompressStream(TStream& source, TStream& dest, const TExpansionLimit& limit, const TReadProbe& probe = {});
    // Why the last DecompressStream failed; None after a success.
    TFailure LastFailure() const { return FFailure; }

private:
    // Decodes the blocks after the header until the announced total.
    bool DecodeBlocks(TStream& source, TStream& dest, uint32_t expected, const TReadProbe& probe);

    // Codes `len` bytes (0..ChunkSize) at `in` into OutBuffer; returns the
    // block length.
    int Compression(const uint8_t* in, int len);
    // Decodes a block of `len` bytes (at most MaxBlockSize) from InBuffer into
    // OutBuffer; returns the chunk length, or -1 when the block is malformed.
    int Decompression(int len);
    // Looks up and records position `x` of the chunk; returns the match
    // length (3..18), or 0 when there is none, and the match's start in `p`.
    int GetMatch(const uint8_t* in, int x, int len, int& p);
    static bool SameCount(int64_t expected, int64_t actual) { return expected == actual; }

    std::unique_ptr<uint8_t[]> InBuffer;   // ChunkSize bytes (MaxBlockSize when reading)
    std::unique_ptr<uint8_t[]> OutBuffer;  // CodeBufferSize bytes
    std::unique_ptr<uint16_t[]> HashTable; // 4096 entries, 0xFFFF = empty
    TFailure FFailure = TFailure::None;
};

// A compressed stream coded while its plain bytes are still being written:
// the stream CompressStream writes for the same bytes. The writer fills
// windows of plain bytes; each window's whole chunks are coded on worker
// threads, each with a coder of its own, while the next window is written
// (a big document's text is hundreds of megabytes that no one needs whole).
// Windows are used again once coded, so the plain bytes never take more
// than a few windows of memory.
class TLZRStreamWriter
{
public:
    struct TWindow
    {
        uint8_t* Data;
        // Bytes written at Data already (what was left of the last window).
        int64_t Used;
        int64_t Capacity;
    };

    // Codes on up to `threads` threads, the caller's among them. Raises
    // ELzrw1KHCompressor when the coders' buffers cannot be allocated.
    explicit TLZRStreamWriter(int threads);
    // Stops the workers; what was not finished is dropped.
    ~TLZRStreamWriter();
    TLZRStreamWriter(const TLZRStreamWriter&) = delete;
    TLZRStreamWriter& operator=(const TLZRStreamWriter&) = delete;

    // Takes the `used` bytes written into the current window (none at
    // first), hands its whole chunks to the coders, and gives a window
    // holding the rest at its start, with room for at least `more` bytes
    // after it. Raises std::bad_alloc when no window can be had.
    TWindow Next(int64_t used, int64_t more);
    // Takes the `used` bytes of the last window, waits until every chunk is
    // coded and makes `dest` the stream. False, with `dest` untouched, when
    // the plain bytes exceed MaxTotal or a coder ran out of memory; never
    // raises.
    bool Finish(int64_t used, QByteArray& dest);

private:
    struct TState;
    std::unique_ptr<TState> F;
};
