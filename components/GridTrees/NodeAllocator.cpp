#include "components/GridTrees/NodeAllocator.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

// Under the address sanitizer a freed record is poisoned until it is handed
// out again: a node used after it was deleted is reported where it is read,
// though its memory stays in the block.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORV_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ORV_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ORV_POISON(address, size) ((void)(address), (void)(size))
#define ORV_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

size_t Aligned(size_t size)
{
    return std::max<size_t>((size + 7) & ~size_t(7), sizeof(void*));
}

constexpr size_t kLargeBlock = size_t(1) << 20;
constexpr size_t kLargestBlock = size_t(4) << 20;

std::byte* AllocateBlock(size_t bytes)
{
    void* block = nullptr;
    if (bytes >= kLargeBlock) {
        // Mapped with its pages present: faulting them in one by one costs
        // more than building the nodes in them.
        block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
    } else {
        block = std::malloc(bytes);
        if (!block)
            throw std::bad_alloc();
    }
    return static_cast<std::byte*>(block);
}

} // namespace

TNodeAllocator::TNodeAllocator(size_t recordSize) : FRecordSize(Aligned(recordSize)) {}

void* TNodeAllocator::Allocate()
{
    void* record;
    if (FFreeList) {
        record = FFreeList;
        ORV_UNPOISON(record, FRecordSize);
        std::memcpy(&FFreeList, record, sizeof(void*));
    } else {
        if (FNextInBlock == FBlockRecords) {
            // Blocks grow with the tree, from 64 records up to 4 MiB each.
            const size_t records = std::clamp<size_t>(FInUse / 2, 64, kLargestBlock / FRecordSize);
            FBlocks.emplace_back(AllocateBlock(records * FRecordSize), TFreeBlock{records * FRecordSize});
            FBlockRecords = records;
            FNextInBlock = 0;
        }
        record = FBlocks.back().get() + FNextInBlock++ * FRecordSize;
    }
    std::memset(record, 0, FRecordSize);
    ++FInUse;
    return record;
}

void TNodeAllocator::TFreeBlock::operator()(std::byte* block) const
{
    // The system may hand the same addresses out again.
    ORV_UNPOISON(block, Bytes);
    if (Bytes >= kLargeBlock)
        munmap(block, Bytes);
    else
        std::free(block);
}

void TNodeAllocator::Free(void* record)
{
    if (!record)
        return;
    std::memcpy(record, &FFreeList, sizeof(void*));
    FFreeList = record;
    ORV_POISON(record, FRecordSize);
    if (--FInUse == 0)
        Reset();
}

void TNodeAllocator::SetRecordSize(size_t recordSize)
{
    assert(FInUse == 0);
    Reset();
    FRecordSize = Aligned(recordSize);
}

void TNodeAllocator::Reset()
{
    assert(FInUse == 0);
    FBlocks.clear();
    FBlockRecords = 0;
    FNextInBlock = 0;
    FFreeList = nullptr;
}

bool TNodeAllocator::Owns(const void* record) const
{
    const auto address = reinterpret_cast<uintptr_t>(record);
    for (const auto& block : FBlocks) {
        const auto start = reinterpret_cast<uintptr_t>(block.get());
        if (address >= start && address < start + block.get_deleter().Bytes)
            return true;
    }
    return false;
}
