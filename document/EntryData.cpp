/*
 * Orders entries by start time for list sorts; a null entry counts as 0.
 */
#include "document/EntryData.h"

int CompareEntriesByStart(const TEntryData* a, const TEntryData* b)
{
    const double startA = a ? a->Start() : 0;
    const double startB = b ? b->Start() : 0;
    if (startA < startB)
        return -1;
    return startA == startB ? 0 : 1;
}
