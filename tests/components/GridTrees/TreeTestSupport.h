#pragma once
// Helpers for the tree control's tests: a brute-force recount of everything
// the tree keeps incrementally, and a recorder of events.
#include "components/GridTrees/BaseGridTree.h"

#include <QString>

#include <string>
#include <vector>

namespace orvtest {

// Recounts totals, visible count, hidden-children flags and indexes by
// walking every node; returns a description of the first mismatch, or an
// empty string when the tree's own bookkeeping is right.
std::string CheckTreeInvariants(TBaseGridTree& tree);

// Checks the selection array: ascending addresses, no duplicates, and
// count = number of nodes flagged selected.
std::string CheckSelectionInvariants(TBaseGridTree& tree);

// All nodes in pre-order, read through the links alone.
std::vector<PGridNode> AllNodes(TBaseGridTree& tree);

} // namespace orvtest
