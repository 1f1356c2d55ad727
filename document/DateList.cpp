/*
 * Compares two dated intervals and sorts a list in place by that same comparison.
 */
#include "document/DateList.h"

#include <algorithm>

int CompareDateListItems(const TDateListItem& a, const TDateListItem& b)
{
    if (a.Start < b.Start)
        return -1;
    if (a.Start > b.Start)
        return 1;
    if (a.End < b.End)
        return -1;
    if (a.End > b.End)
        return 1;
    return 0;
}

void tDateList::SortByDate()
{
    // Testing for below zero makes equal items compare false, as std::sort requires.
    std::sort(FItems.begin(), FItems.end(),
              [](const TDateListItem& a, const TDateListItem& b) { return CompareDateListItems(a, b) < 0; });
}
