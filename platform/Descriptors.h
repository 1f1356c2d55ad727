#pragma once
// Descriptors are shared by everything in the process: sockets of peers,
// files being saved, the event loop's own wake-up pipes. A listener that lets
// peers take the last ones leaves the program unable to open a file or even
// to start a thread, so listeners keep a reserve free.

// The descriptors every listener leaves to the rest of the program (a
// quarter of the limit where that is less).
constexpr int DescriptorReserve = 128;

// True when `descriptor`, just returned by accept or open, lies within the
// reserve below the process's open-file limit. The kernel hands out the
// lowest free number, so every number below it is in use: the process then
// has at most the reserve left, and the new connection should be refused.
bool DescriptorInReserve(int descriptor);

// Moves `descriptor` to the lowest free number and closes the old one, so
// that a connection accepted into the reserve takes the place its owner has
// just freed below it. Returns the new descriptor, or -1 (with the old one
// closed) when no number below the reserve is free.
int MoveOutOfReserve(int descriptor);
