#pragma once
// A buffer of hundreds of megabytes written once (a file read whole, the
// text decoded from it, the tables built over it) costs one page fault per
// 4 KB page touched, and on some machines a fault costs tens of
// microseconds: then the faults, not the work, decide how long a big file
// takes to open. Backed by huge pages, the same buffer costs one fault per
// 2 MB.

#include <cstddef>

// Asks the kernel to back the whole huge pages within [data, data + bytes)
// with huge pages. Meant for memory just allocated and not yet written;
// small buffers and systems that refuse are left as they are. Never fails.
void AdviseHugePages(void* data, size_t bytes) noexcept;
