#include "platform/HugePages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t BigBlock = size_t(20) << 20;

// In a child of its own, so that no earlier allocation of the test process
// has moved the allocator's thresholds: whether a big block of a freshly
// started process gets a mapping of its own (1), comes from the heap (0), or
// the child failed (2), and whether the heap kept it when it was freed.
struct TBigBlock
{
    int Mapped = 2;
    bool KeptWhenFreed = false;
};

TBigBlock AllocateBigBlockInFreshProcess(bool tuned)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (tuned)
            TuneHeapForBigDocuments();
        const size_t mappedBefore = mallinfo2().hblks;
        char* block = static_cast<char*>(std::malloc(BigBlock));
        if (!block)
            ::_exit(2);
        std::memset(block, 1, BigBlock);
        const bool mapped = mallinfo2().hblks > mappedBefore;
        std::free(block);
        const bool kept = mallinfo2().arena >= BigBlock;
        ::_exit((mapped ? 1 : 0) | (kept ? 4 : 0));
    }
    TBigBlock result;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return result;
    result.Mapped = WEXITSTATUS(status) & 3;
    result.KeptWhenFreed = (WEXITSTATUS(status) & 4) != 0;
    return result;
}

} // namespace

TEST(HeapTuningTest, ABigDocumentsBuffersComeFromTheHeapAndStayThere)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers bring an allocator of their own";
#endif
    // Left alone, the allocator maps the block afresh and gives it back on
    // free: each such buffer faults in again page by page.
    const TBigBlock plain = AllocateBigBlockInFreshProcess(false);
    ASSERT_NE(plain.Mapped, 2);
    EXPECT_EQ(plain.Mapped, 1);
    EXPECT_FALSE(plain.KeptWhenFreed);

    const TBigBlock tuned = AllocateBigBlockInFreshProcess(true);
    ASSERT_NE(tuned.Mapped, 2);
    EXPECT_EQ(tuned.Mapped, 0);
    EXPECT_TRUE(tuned.KeptWhenFreed);
}
