/*
 * Using-declarations make protected operations of TBaseGridTree callable, and small helpers write
 * or read its protected fields directly. Nothing is overridden, so the tests run the base class's
 * own code.
 */
#pragma once
// A tree that opens its protected operations to the tests.
#include "components/GridTrees/BaseGridTree.h"

class TestTree : public TBaseGridTree
{
public:
    // The default leaves room for one pointer per node; tests that store an int key pass
    // sizeof(int).
    explicit TestTree(int nodeDataSize = sizeof(void*)) { SetNodeDataSize(nodeDataSize); }

    using TBaseGridTree::AddNodesToSelection;
    using TBaseGridTree::AddToSelection;
    using TBaseGridTree::CountVisibleChildren;
    using TBaseGridTree::FindNodeInSelection;
    using TBaseGridTree::HandleClickSelection;
    using TBaseGridTree::InternalAddToSelection;
    using TBaseGridTree::InternalConnectNode;
    using TBaseGridTree::InternalDisconnectNode;
    using TBaseGridTree::InternalRemoveFromSelection;
    using TBaseGridTree::RemoveFromSelection;
    using TBaseGridTree::StructureChanged;

    void SetHot(PGridNode node) { FCurrentHotNode = node; }
    void SetDropTarget(PGridNode node) { FDropTargetNode = node; }
    PGridNode PendingStructureNode() const { return FLastStructureChangeNode; }
    PGridNode LastChangedNode() const { return FLastChangedNode; }
};
