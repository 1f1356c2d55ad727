#include "platform/HugePages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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

namespace {

// The system's policy for transparent huge pages, as its switch reads:
// "always [madvise] never" when only memory that asks gets them.
bool HugePagesOnlyWhenAsked() noexcept
{
    const int file = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char text[128] = {};
    const ssize_t read = ::read(file, text, sizeof(text) - 1);
    ::close(file);
    return read > 0 && std::strstr(text, "[madvise]") != nullptr;
}

} // namespace

void RestartWithHugePageHeap(char** argv) noexcept
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    static constexpr const char* Variable = "GLIBC_TUNABLES";
    static constexpr const char* Setting = "glibc.malloc.hugetlb=1";
    if (!argv || !argv[0])
        return;
    const char* const before = std::getenv(Variable);
    // Set by an earlier start of this process, or by the user either way.
    if (before && std::strstr(before, "glibc.malloc.hugetlb"))
        return;
    if (!HugePagesOnlyWhenAsked())
        return;
    // The program's file by its own name, so that the process keeps its
    // name (a start through /proc/self/exe would be named "exe"); a file
    // replaced or removed since the start is not started again.
    char program[4096];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (length <= 0 || size_t(length) >= sizeof(program) - 1)
        return;
    program[length] = '\0';
    if (std::strstr(program, " (deleted)") || ::access(program, X_OK) != 0)
        return;
    try {
        const std::string kept = before ? before : "";
        const std::string value = kept.empty() ? Setting : kept + ':' + Setting;
        if (::setenv(Variable, value.c_str(), 1) != 0)
            return;
        ::execv(program, argv);
        // Not started again: the programs this one starts need not inherit it.
        if (before)
            ::setenv(Variable, kept.c_str(), 1);
        else
            ::unsetenv(Variable);
    } catch (...) {
    }
#else
    (void)argv;
#endif
}

void ReturnFreeHeapPages() noexcept
{
#if defined(__GLIBC__)
    (void)::malloc_trim(0);
#endif
}
