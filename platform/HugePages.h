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

// Sets the heap up for opening big documents, once at start-up before
// anything is allocated: blocks of up to 32 MB come from the heap rather
// than from mappings of their own, freed memory up to 64 MB stays in the
// process, and the heap grows 16 MB at a time. Left to itself the allocator
// maps each block above 128 KB afresh, and every page of it faults again,
// for each of the many large buffers a document passes through while it is
// read, laid out and shown; it would raise its thresholds only after the
// first such blocks went back. Never fails; does nothing where the C
// library has no such settings.
void TuneHeapForBigDocuments() noexcept;

// Starts the program image again, once, with the C library told to back
// the heap with huge pages, where the system gives them only to memory that
// asks for them: a big document's entries, cells and nodes are millions of
// small blocks from the heap, and in 4 KB pages their faults alone cost
// seconds of an open. The allocator reads that setting only when a process
// starts, so it must be in the environment before; a user's own allocator
// settings are kept. Call first thing in main, with main's `argv`. Returns
// (having changed nothing) where the system has no such pages, gives them to
// every heap anyway, the setting is there already, a sanitizer brings its
// own allocator, or the program cannot be started again.
void RestartWithHugePageHeap(char** argv) noexcept;

// Gives the heap's free pages back to the system, after work that passed
// through far more memory than it keeps (a document read through its file's
// text and a copy of its rows): the trim threshold above would otherwise keep
// up to 64 MB free at the heap's top, and free pages between live blocks are
// kept too. Never fails; does nothing where the C library cannot.
void ReturnFreeHeapPages() noexcept;
