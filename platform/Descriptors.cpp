/*
 * Judges a descriptor by its number against the soft open-file limit, and swaps it for the lowest
 * free number by duplicating it and closing the original.
 */
#include "platform/Descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

bool DescriptorInReserve(int descriptor)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    const rlim_t soft = limit.rlim_cur > static_cast<rlim_t>(INT_MAX) ? INT_MAX : limit.rlim_cur;
    const rlim_t reserve = static_cast<rlim_t>(DescriptorReserve);
    // A small limit keeps a quarter of it free.
    const rlim_t threshold = soft - std::min(reserve, soft / 4);
    // With a limit of 1024, numbers from 896 up count as reserve; with 256, those from 192 up.
    return descriptor >= 0 && static_cast<rlim_t>(descriptor) >= threshold;
}

int MoveOutOfReserve(int descriptor)
{
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    ::close(descriptor);
    if (moved >= 0 && DescriptorInReserve(moved)) {
        ::close(moved);
        return -1;
    }
    return moved;
}
