#include "document/LZRW1KH.h"

#include "document/Language.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int HashSize = 4096;
constexpr uint16_t HashEmpty = 0xFFFF;
constexpr uint8_t FlagStored = 0x80;
constexpr uint8_t FlagCoded = 0x40;
constexpr int MaxOffset = 4095;
constexpr int MinMatch = 3;
constexpr int MaxMatch = 18;
constexpr int MinRun = 16;
constexpr int MaxRun = 4095;

inline uint32_t ReadBE16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

inline void WriteBE16(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

} // namespace

TLZR::TLZR()
{
    try {
        InBuffer.reset(new uint8_t[MaxBlockSize]);
        OutBuffer.reset(new uint8_t[CodeBufferSize]);
        HashTable.reset(new uint16_t[HashSize]);
    } catch (const std::bad_alloc&) {
        throw ELzrw1KHCompressor(TranslateText(QStringLiteral("no memory for HASH table")));
    }
}

TLZR::~TLZR() = default;

int TLZR::GetMatch(const uint8_t* in, int x, int len, int& p)
{
    // A position closer than three bytes to the chunk's end can never start
    // a match, and whatever it would leave in the table is only ever seen by
    // positions that cannot match either; skipping it keeps the hash from
    // reading past the chunk without changing the output.
    if (x + MinMatch > len)
        return 0;
    uint32_t h = ((static_cast<uint32_t>(in[x]) << 4 ^ in[x + 1]) << 4 ^ in[x + 2]) * 40543u;
    h = (h >> 4) & (HashSize - 1);
    p = HashTable[h];
    HashTable[h] = static_cast<uint16_t>(x);
    if (p == HashEmpty || x - p > MaxOffset)
        return 0;
    const int limit = std::min(MaxMatch, len - x);
    int m = 0;
    while (m < limit && in[x + m] == in[p + m])
        ++m;
    return m >= MinMatch ? m : 0;
}

int TLZR::Compression(const uint8_t* in, int len)
{
    uint8_t* out = OutBuffer.get();
    std::fill_n(HashTable.get(), HashSize, HashEmpty);
    out[0] = FlagCoded;
    int controlPos = 1;
    int o = 3;
    int items = 0;
    uint32_t control = 0;
    int x = 0;
    while (x < len && o <= len) {
        if (items == 16) {
            WriteBE16(out + controlPos, control);
            controlPos = o;
            o += 2;
            items = 0;
            control = 0;
        }
        const uint8_t c = in[x];
        int r = 1;
        while (r < MaxRun && x + r < len && in[x + r] == c)
            ++r;
        if (r >= MinRun) {
            const int count = r - MinRun;
            out[o] = 0;
            out[o + 1] = static_cast<uint8_t>(count >> 8);
            out[o + 2] = static_cast<uint8_t>(count);
            out[o + 3] = c;
            o += 4;
            x += r;
            control = control << 1 | 1;
        } else {
            int p = 0;
            const int m = GetMatch(in, x, len, p);
            if (m > 0) {
                WriteBE16(out + o, static_cast<uint32_t>(x - p) << 4 | static_cast<uint32_t>(m - MinMatch));
                o += 2;
                x += m;
                control = control << 1 | 1;
            } else {
                out[o++] = c;
                ++x;
                control <<= 1;
            }
        }
        ++items;
    }
    WriteBE16(out + controlPos, (control << (16 - items)) & 0xFFFF);
    if (o > len) {
        // Coding did not pay: store the chunk. A coded block exactly as long
        // as the chunk stays coded.
        out[0] = FlagStored;
        std::memcpy(out + 1, in, static_cast<size_t>(len));
        return len + 1;
    }
    return o;
}

int TLZR::Decompression(int len)
{
    const uint8_t* in = InBuffer.get();
    uint8_t* out = OutBuffer.get();
    if (len <= 1)
        return 0;
    if (in[0] == FlagStored) {
        // The caller has checked len <= MaxBlockSize, so the chunk fits.
        std::memcpy(out, in + 1, static_cast<size_t>(len - 1));
        return len - 1;
    }
    // A coded block too short for its first control word holds no items.
    if (len <= 3)
        return 0;
    uint32_t control = ReadBE16(in + 1);
    int bits = 16;
    int i = 3;
    int o = 0;
    while (i < len) {
        if (bits == 0) {
            if (len - i < 2)
                return -1;
            control = ReadBE16(in + i);
            i += 2;
            bits = 16;
        }
        if ((control & 0x8000) == 0) {
            if (i >= len || o >= ChunkSize)
                return -1;
            out[o++] = in[i++];
        } else {
            if (len - i < 2)
                return -1;
            const uint32_t word = ReadBE16(in + i);
            const int offset = static_cast<int>(word >> 4);
            if (offset == 0) {
                // Run item: 0x00, count - 16 (big-endian; the offset being 0
                // bounds it to 0x0FFF), the byte value.
                if (len - i < 4)
                    return -1;
                const int count = static_cast<int>(ReadBE16(in + i + 1)) + MinRun;
                if (count > ChunkSize - o)
                    return -1;
                std::memset(out + o, in[i + 3], static_cast<size_t>(count));
                o += count;
                i += 4;
            } else {
                const int length = static_cast<int>(word & 0x0F) + MinMatch;
                if (offset > o || length > ChunkSize - o)
                    return -1;
                uint8_t* dst = out + o;
                const uint8_t* src = dst - offset;
                if (offset >= length) {
                    std::memcpy(dst, src, static_cast<size_t>(length));
                } else {
                    // An offset shorter than the length repeats a pattern:
                    // copy byte by byte, in order.
                    for (int k = 0; k < length; ++k)
                        dst[k] = src[k];
                }
                o += length;
                i += 2;
            }
        }
        control <<= 1;
        --bits;
    }
    return o;
}

bool TLZR::CompressStream(TStream& source, TStream& dest)
{
    try {
        const int64_t total = source.Size() - source.Position();
        if (total < 0 || total > static_cast<int64_t>(MaxTotal))
            return false;
        const uint32_t total32 = static_cast<uint32_t>(total);
        const uint8_t header[4] = {static_cast<uint8_t>(total32), static_cast<uint8_t>(total32 >> 8),
                                   static_cast<uint8_t>(total32 >> 16), static_cast<uint8_t>(total32 >> 24)};
        if (!SameCount(4, dest.Write(header, 4)))
            return false;
        int64_t coded = 0;
        int n;
        do {
            n = static_cast<int>(source.Read(InBuffer.get(), ChunkSize));
            if (n < 0)
                return false;
            coded += n;
            const int blockLength = Compression(InBuffer.get(), n);
            const uint8_t length[2] = {static_cast<uint8_t>(blockLength), static_cast<uint8_t>(blockLength >> 8)};
            if (!SameCount(2, dest.Write(length, 2)) ||
                !SameCount(blockLength, dest.Write(OutBuffer.get(), blockLength)))
                return false;
        } while (n == ChunkSize);
        // A source that ended before its announced size would leave a stream
        // whose total no reader accepts.
        return SameCount(total, coded);
    } catch (...) {
        return false;
    }
}

bool TLZR::DecompressStream(TStream& source, TStream& dest)
{
    return DecompressStream(source, dest, TExpansionLimit{0, MaxTotal}, {});
}

namespace {

// Counts what is written and keeps none of it.
class TCountingSink : public TStream
{
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override
    {
        FSize += count;
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return FSize; }

private:
    int64_t FSize = 0;
};

} // namespace

bool TLZR::DecompressStream(TStream& source, TStream& dest, const TExpansionLimit& limit, const TReadProbe& probe)
{
    FFailure = TFailure::Malformed;
    try {
        const int64_t packed = limit.MaxRatio > 0 ? source.Size() - source.Position() : 0;
        uint8_t header[4];
        if (!SameCount(4, source.Read(header, 4)))
            return false;
        const uint32_t expected = static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
                                  static_cast<uint32_t>(header[2]) << 16 | static_cast<uint32_t>(header[3]) << 24;
        if (expected > MaxTotal)
            return false;
        int64_t allowed = std::min<int64_t>(limit.MaxBytes, MaxTotal);
        if (limit.MaxRatio > 0)
            allowed = std::min(allowed, std::max<int64_t>(packed, 0) * limit.MaxRatio + ChunkSize);
        if (expected > allowed) {
            // Whether it is a stream at all decides what the caller does
            // with the bytes; finding out costs no memory.
            TCountingSink sink;
            if (DecodeBlocks(source, sink, expected, probe))
                FFailure = TFailure::TooLarge;
            return false;
        }
        if (!DecodeBlocks(source, dest, expected, probe))
            return false;
        FFailure = TFailure::None;
        return true;
    } catch (const EReadAbandoned&) {
        throw;
    } catch (...) {
        return false;
    }
}

bool TLZR::DecodeBlocks(TStream& source, TStream& dest, uint32_t expected, const TReadProbe& probe)
{
    // Blocks between two calls of the probe: a megabyte of plain bytes.
    constexpr int BlocksPerProbe = 32;
    int64_t decoded = 0;
    int blocks = 0;
    int n;
    do {
        if (probe && ++blocks % BlocksPerProbe == 0)
            probe(decoded, expected);
        uint8_t length[2];
        if (!SameCount(2, source.Read(length, 2)))
            return false;
        const int blockLength = length[0] | length[1] << 8;
        if (blockLength > MaxBlockSize)
            return false;
        if (!SameCount(blockLength, source.Read(InBuffer.get(), blockLength)))
            return false;
        n = Decompression(blockLength);
        if (n < 0)
            return false;
        decoded += n;
        // Past the announced total the stream is already wrong; stopping
        // here keeps an endless run of full blocks from filling `dest`.
        if (decoded > static_cast<int64_t>(expected))
            return false;
        if (!SameCount(n, dest.Write(OutBuffer.get(), n)))
            return false;
    } while (n == ChunkSize);
    return SameCount(expected, decoded);
}

// --- Coding while the bytes are written --------------------------------------------------------------------------

struct TLZRStreamWriter::TState
{
    // A window of plain bytes on its way to the coders.
    struct TBatch
    {
        std::unique_ptr<uint8_t[]> Data;
        int64_t Capacity = 0;
        int64_t Size = 0;
        size_t Index = 0;
        // The last window ends the stream with its shorter (possibly empty)
        // last chunk; the others hold whole chunks only.
        bool Last = false;
    };

    // A window holds this many chunks: few enough that windows waiting for
    // the coders take little memory, many enough that handing one over
    // costs nothing beside its coding.
    static constexpr int64_t WindowChunks = 32;
    static constexpr int64_t WindowSize = WindowChunks * TLZR::ChunkSize;

    std::mutex Mutex;
    std::condition_variable WorkArrived;
    std::condition_variable BatchCoded;
    std::deque<TBatch> Queue;
    std::vector<TBatch> Spare;
    std::vector<QByteArray> Coded;
    size_t Submitted = 0;
    size_t Finished = 0;
    int64_t Total = 0;
    bool Stop = false;
    bool Failed = false;
    // The caller's coder first, then one per worker.
    std::vector<std::unique_ptr<TLZR>> Coders;
    std::vector<std::thread> Workers;
    TBatch Current;

    // Codes a window's chunks into blocks, each after its length.
    static QByteArray Code(const TBatch& batch, TLZR& coder)
    {
        QByteArray blocks;
        // Text codes to a third or a quarter of its size.
        blocks.reserve(static_cast<qsizetype>(batch.Size / 3 + TLZR::MaxBlockSize + 2));
        const int64_t chunks = batch.Size / TLZR::ChunkSize + (batch.Last ? 1 : 0);
        for (int64_t chunk = 0; chunk < chunks; ++chunk) {
            const int64_t start = chunk * TLZR::ChunkSize;
            const int len = static_cast<int>(std::min<int64_t>(TLZR::ChunkSize, batch.Size - start));
            const int blockLength = coder.CodeChunk(batch.Data.get() + start, len);
            const char length[2] = {static_cast<char>(blockLength), static_cast<char>(blockLength >> 8)};
            blocks.append(length, 2);
            blocks.append(reinterpret_cast<const char*>(coder.Block()), blockLength);
        }
        return blocks;
    }

    // Codes `batch` with `coder` and files the blocks; called without the
    // lock held.
    void CodeAndFile(TBatch batch, TLZR& coder)
    {
        QByteArray blocks;
        bool failed = false;
        try {
            blocks = Code(batch, coder);
        } catch (...) {
            failed = true;
        }
        const std::lock_guard<std::mutex> lock(Mutex);
        Coded[batch.Index] = std::move(blocks);
        Failed = Failed || failed;
        ++Finished;
        if (batch.Capacity == WindowSize)
            Spare.push_back(std::move(batch));
        BatchCoded.notify_all();
    }

    void Work(TLZR& coder)
    {
        std::unique_lock<std::mutex> lock(Mutex);
        for (;;) {
            WorkArrived.wait(lock, [this] { return Stop || !Queue.empty(); });
            if (Stop)
                return;
            TBatch batch = std::move(Queue.front());
            Queue.pop_front();
            lock.unlock();
            CodeAndFile(std::move(batch), coder);
            lock.lock();
        }
    }

    // Queues a window; when the workers fall behind, the caller codes one
    // itself rather than let the windows pile up.
    void Submit(TBatch batch)
    {
        std::unique_lock<std::mutex> lock(Mutex);
        batch.Index = Submitted++;
        Coded.resize(Submitted);
        Total += batch.Size;
        Queue.push_back(std::move(batch));
        if (Queue.size() <= 2 * Workers.size()) {
            WorkArrived.notify_one();
            return;
        }
        TBatch own = std::move(Queue.front());
        Queue.pop_front();
        lock.unlock();
        CodeAndFile(std::move(own), *Coders.front());
    }

    TBatch NewWindow(int64_t capacity)
    {
        if (capacity <= WindowSize) {
            const std::lock_guard<std::mutex> lock(Mutex);
            if (!Spare.empty()) {
                TBatch spare = std::move(Spare.back());
                Spare.pop_back();
                spare.Size = 0;
                return spare;
            }
            capacity = WindowSize;
        }
        TBatch batch;
        batch.Data.reset(new uint8_t[static_cast<size_t>(capacity)]);
        batch.Capacity = capacity;
        return batch;
    }

    void StopWorkers()
    {
        {
            const std::lock_guard<std::mutex> lock(Mutex);
            Stop = true;
            Queue.clear();
        }
        WorkArrived.notify_all();
        for (std::thread& worker : Workers)
            worker.join();
        Workers.clear();
    }
};

TLZRStreamWriter::TLZRStreamWriter(int threads) : F(std::make_unique<TState>())
{
    for (int i = 0; i < std::max(threads, 1); ++i)
        F->Coders.push_back(std::make_unique<TLZR>());
    for (size_t i = 1; i < F->Coders.size(); ++i) {
        try {
            F->Workers.emplace_back([state = F.get(), coder = F->Coders[i].get()] { state->Work(*coder); });
        } catch (const std::system_error&) {
            // Fewer threads code the same stream.
            break;
        }
    }
}

TLZRStreamWriter::~TLZRStreamWriter()
{
    F->StopWorkers();
}

TLZRStreamWriter::TWindow TLZRStreamWriter::Next(int64_t used, int64_t more)
{
    TState::TBatch& current = F->Current;
    current.Size = used;
    const int64_t whole = used / TLZR::ChunkSize * TLZR::ChunkSize;
    const int64_t rest = used - whole;
    TState::TBatch next = F->NewWindow(rest + std::max<int64_t>(more, 0));
    if (rest > 0)
        std::memcpy(next.Data.get(), current.Data.get() + whole, static_cast<size_t>(rest));
    if (whole > 0) {
        current.Size = whole;
        F->Submit(std::move(current));
    }
    current = std::move(next);
    return TWindow{current.Data.get(), rest, current.Capacity};
}

bool TLZRStreamWriter::Finish(int64_t used, QByteArray& dest)
{
    try {
        TState::TBatch last = std::move(F->Current);
        last.Size = used;
        last.Last = true;
        F->Submit(std::move(last));
        // What is still queued is coded here too; then every window is filed.
        std::unique_lock<std::mutex> lock(F->Mutex);
        while (!F->Queue.empty()) {
            TState::TBatch batch = std::move(F->Queue.front());
            F->Queue.pop_front();
            lock.unlock();
            F->CodeAndFile(std::move(batch), *F->Coders.front());
            lock.lock();
        }
        F->BatchCoded.wait(lock, [this] { return F->Finished == F->Submitted; });
        lock.unlock();
        F->StopWorkers();
        if (F->Failed || F->Total > static_cast<int64_t>(TLZR::MaxTotal))
            return false;
        qsizetype size = 4;
        for (const QByteArray& blocks : F->Coded)
            size += blocks.size();
        const uint32_t total = static_cast<uint32_t>(F->Total);
        const char header[4] = {static_cast<char>(total), static_cast<char>(total >> 8), static_cast<char>(total >> 16),
                                static_cast<char>(total >> 24)};
        QByteArray stream;
        stream.reserve(size);
        stream.append(header, 4);
        for (QByteArray& blocks : F->Coded) {
            stream.append(blocks);
            blocks = QByteArray();
        }
        dest = std::move(stream);
        return true;
    } catch (...) {
        return false;
    }
}
