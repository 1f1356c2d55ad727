// The tree as a source and as a target of drag and drop.
#include "components/GridTrees/BaseGridTree.h"

TNodeArray TBaseGridTree::DragSelection() const
{
    TNodeArray result;
    result.reserve(FDragSelectionSet.size());
    for (PGridNode node : FDragSelection) {
        if (FDragSelectionSet.count(node))
            result.push_back(node);
    }
    return result;
}
