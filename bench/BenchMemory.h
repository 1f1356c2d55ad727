#pragma once
// What a piece of work holds on the heap and how far it lifts the resident
// peak: marked before the work (with the timer paused), read after it.
#include "tests/document/BigPlanSupport.h"

#include <cstdint>

namespace orvbench {

struct TMemoryMark
{
    int64_t Heap = 0;
    int64_t Resident = 0;

    // Gives freed heap back, starts a new resident peak and notes where both stand.
    static TMemoryMark Take()
    {
        orvdoc::ResetResidentPeak();
        return {orvdoc::HeapInUse(), orvdoc::ResidentNow()};
    }
    int64_t Held() const { return orvdoc::HeapInUse() - Heap; }
    int64_t Peak() const { return orvdoc::ResidentPeak() - Resident; }
};

} // namespace orvbench
