#pragma once
// A property a fuzz target checks: a broken one ends the run, so that the
// fuzzer keeps the input that broke it.
#include <cstdlib>

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}
