// Property setters and public operations that stand on their own: moving the
// focus, the image lists the tree shows, copying properties between trees.
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridTreeServices.h"

#include <cstring>

void TBaseGridTree::SetFocusedNode(PGridNode node)
{
    PGridNode old = FFocusedNode;
    DoFocusNode(node, true);
    if (FFocusedNode != old && FFocusedNode == (node == FRoot ? nullptr : node))
        DoFocusChanged(FFocusedNode, FFocusedColumn);
}

void TBaseGridTree::SetFocusedNodeAndColumn(PGridNode node, TColumnIndex column)
{
    if (!FHeader->Columns().IsValidColumn(column))
        column = FFocusedColumn;
    if (node == FRoot)
        node = nullptr;
    const bool changed = node != FFocusedNode || column != FFocusedColumn;
    const TColumnIndex oldColumn = FFocusedColumn;
    FFocusedColumn = column;
    DoFocusNode(node, true);
    if (FFocusedNode == node) {
        if (InState(tsEditing))
            EndEditNode();
        if (changed)
            DoFocusChanged(FFocusedNode, FFocusedColumn);
    } else {
        FFocusedColumn = oldColumn;
    }
}

void TBaseGridTree::WatchImageList(TImageListSlot slot, const TImageList* list)
{
    QObject::disconnect(FImageListWatch[slot]);
    FImageListWatch[slot] = {};
    if (!list)
        return;
    // The list's pointer is already cleared when this runs.
    FImageListWatch[slot] = QObject::connect(list, &QObject::destroyed, this, [this, slot] {
        FImageListWatch[slot] = {};
        if (slot == ilCustomCheckImages && FCheckImageKind == ckCustom)
            FCheckImageKind = ckSystemDefault;
        if (!FDestroying)
            Invalidate();
    });
}

TBaseGridTree* TreeOfNode(PGridNode node)
{
    GridTreeAssert(node != nullptr, "Node must not be nil.");
    PGridNode run = node;
    // Only the hidden root is its own sibling.
    while (run->NextSibling != run) {
        if (!run->Parent)
            return nullptr;
        run = run->Parent;
    }
    TBaseGridTree* tree = nullptr;
    std::memcpy(&tree, run->Data(), sizeof(tree));
    return tree;
}

// --- Copying properties and queries --------------------------------------------------------------------------

void TBaseGridTree::Assign(const TBaseGridTree& source)
{
    if (&source == this || (FOptions->MiscOptions() & toReadOnly))
        return;
    TGridTreeUpdateScope update(*this);
    setLayoutDirection(source.layoutDirection());
    setEnabled(source.isEnabled());
    setFont(source.font());
    setPalette(source.palette());
    setFocusPolicy(source.focusPolicy());
    setToolTip(source.toolTip());
    setFrameStyle(source.frameStyle());
    setLineWidth(source.lineWidth());
    SetBackground(source.Background());
    SetCheckImageKind(source.CheckImageKind());
    SetColors(source.Colors());
    SetDefaultNodeHeight(source.DefaultNodeHeight());
    FHeader->Assign(*source.Header());
    SetImages(source.Images());
    SetStateImages(source.StateImages());
    SetIndent(source.Indent());
    SetMargin(source.Margin());
    SetNodeAlignment(source.NodeAlignment());
    SetScrollBarOptions(source.ScrollBarOptions());
    SetSelectionCurveRadius(source.SelectionCurveRadius());
    SetSelectionBlendFactor(source.SelectionBlendFactor());
    // The nodes last: their records take the new data size.
    SetNodeDataSize(source.NodeDataSize());
    SetRootNodeCount(source.RootNodeCount());
    // After the nodes, which a read-only source's options would refuse.
    SetTreeOptions(source.TreeOptions());
    if (source.isHidden() != isHidden())
        setVisible(!source.isHidden());
}

bool TBaseGridTree::CanFocus() const
{
    // Enabled and visible each include every ancestor up to the window.
    return focusPolicy() != Qt::NoFocus && isEnabled() && isVisible();
}

QSize TBaseGridTree::GetBorderDimensions() const
{
    const int frame = frameWidth();
    return QSize(-frame, -frame);
}
