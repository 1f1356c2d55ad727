#pragma once
// A long read (a file's bytes, their expansion, decoding and indexing) calls
// its probe now and then with how far it has come, so that whoever waits for
// it can show its progress or give it up. A probe gives up by raising
// EReadAbandoned, which the read lets pass on at once.
#include <algorithm>
#include <cstdint>
#include <functional>

// Not a std::exception: the handlers that tell a user why a file could not
// be read let it pass, since nothing went wrong with the file.
struct EReadAbandoned
{
};

// `done` of `total` units of the read; a total of 0 tells nothing of how far.
using TReadProbe = std::function<void(int64_t done, int64_t total)>;

// The probe of one step of a read that takes the part from `from` to `to`
// of `probe`'s `scale`: one bar over all the steps. Empty without a probe.
inline TReadProbe ProbePart(const TReadProbe& probe, int64_t from, int64_t to, int64_t scale)
{
    if (!probe)
        return {};
    return [probe, from, to, scale](int64_t done, int64_t total) {
        const int64_t part = total > 0 ? (to - from) * std::clamp<int64_t>(done, 0, total) / total : 0;
        probe(from + part, scale);
    };
}
