#include "platform/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr uintptr_t HugePage = uintptr_t(2) << 20;
// Below this a buffer gains too little to be worth a system call.
constexpr size_t SmallestAdvised = size_t(4) << 20;

} // namespace

void AdviseHugePages(void* data, size_t bytes) noexcept
{
#ifdef MADV_HUGEPAGE
    if (!data || bytes < SmallestAdvised)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(HugePage - 1);
    if (end > begin)
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void TuneHeapForBigDocuments() noexcept
{
#if defined(__GLIBC__)
    // The mapping threshold as the allocator would raise it for itself, to
    // the most it ever would; the trim threshold twice that, as it would go.
    constexpr int MapAbove = 32 << 20;
    (void)::mallopt(M_MMAP_THRESHOLD, MapAbove);
    (void)::mallopt(M_TRIM_THRESHOLD, 2 * MapAbove);
    (void)::mallopt(M_TOP_PAD, 16 << 20);
#endif
}

void ReturnFreeHeapPages() noexcept
{
#if defined(__GLIBC__)
    (void)::malloc_trim(0);
#endif
}
