#pragma once
// A column's distinct texts in order, for a filter's choices. A column may
// hold a million texts that share long beginnings ("Order 4711"): comparing
// two texts from their first character on would read those beginnings again
// at every comparison.
#include <QString>

#include <vector>

// The distinct texts among `texts`, in the order of QString's operator<
// (UTF-16 code units, a text before any longer one it begins), each once:
// what std::sort and std::unique give.
std::vector<QString> SortedDistinctTexts(std::vector<QString> texts);
