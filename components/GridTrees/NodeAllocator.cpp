#include "components/GridTrees/NodeAllocator.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

size_t Aligned(size_t size)
{
    return std::max<size_t>((size + 7) & ~size_t(7), sizeof(void*));
}

} // namespace

TNodeAllocator::TNodeAllocator(size_t recordSize) : FRecordSize(Aligned(recordSize)) {}

void* TNodeAllocator::Allocate()
{
    void* record;
    if (FFreeList) {
        record = FFreeList;
        std::memcpy(&FFreeList, record, sizeof(void*));
    } else {
        if (FNextInBlock == FBlockRecords) {
            // Blocks grow with the tree, from 64 records up to 1 MiB each.
            const size_t records = std::clamp<size_t>(FInUse / 4, 64, (1u << 20) / FRecordSize + 1);
            FBlocks.push_back(std::make_unique_for_overwrite<std::byte[]>(records * FRecordSize));
            FBlockRecords = records;
            FNextInBlock = 0;
        }
        record = FBlocks.back().get() + FNextInBlock++ * FRecordSize;
    }
    std::memset(record, 0, FRecordSize);
    ++FInUse;
    return record;
}

void TNodeAllocator::Free(void* record)
{
    if (!record)
        return;
    std::memcpy(record, &FFreeList, sizeof(void*));
    FFreeList = record;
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
