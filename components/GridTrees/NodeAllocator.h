#pragma once
// Allocates the tree's fixed-size node records from large blocks, so that a
// million nodes cost a few dozen allocations instead of a million, and
// freeing a whole tree returns its blocks at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TNodeAllocator
{
public:
    explicit TNodeAllocator(size_t recordSize = 64);
    TNodeAllocator(const TNodeAllocator&) = delete;
    TNodeAllocator& operator=(const TNodeAllocator&) = delete;

    // A zero-filled record of RecordSize() bytes, 8-byte aligned.
    void* Allocate();
    void Free(void* record);
    // Changes the record size; only while no record is in use.
    void SetRecordSize(size_t recordSize);
    // Returns every block; only while no record is in use.
    void Reset();

    // Whether `record` lies in one of this allocator's blocks (a record of
    // another allocator must never be freed here).
    bool Owns(const void* record) const;

    size_t RecordSize() const { return FRecordSize; }
    size_t InUse() const { return FInUse; }

private:
    struct TFreeBlock
    {
        size_t Bytes = 0;
        void operator()(std::byte* block) const;
    };

    size_t FRecordSize;
    std::vector<std::unique_ptr<std::byte, TFreeBlock>> FBlocks;
    size_t FBlockRecords = 0; // records in the newest block
    size_t FNextInBlock = 0;  // first unused record of the newest block
    void* FFreeList = nullptr;
    size_t FInUse = 0;
};
