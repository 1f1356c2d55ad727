// Events through which the owner of a tree takes part: clicks, its own data
// object and the formats it adds to the tree's, the images of a node from a
// list of its choice, and which cells count as empty.
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridDataObject.h"

// --- Clicks ----------------------------------------------------------------------------------------------

void TBaseGridTree::DoClick()
{
    if (OnClick)
        OnClick(this);
}

void TBaseGridTree::DoDblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

// --- Data object and rendering -----------------------------------------------------------------------

QMimeData* TBaseGridTree::DoCreateDataObject()
{
    QMimeData* dataObject = nullptr;
    if (OnCreateDataObject)
        OnCreateDataObject(this, dataObject);
    return dataObject;
}

QMimeData* TBaseGridTree::CreateDataObject(bool forClipboard)
{
    if (QMimeData* own = DoCreateDataObject())
        return own;
    return new TGridDataObject(this, forClipboard);
}

QByteArray TBaseGridTree::DoRenderOLEData(const QString& mimeType, bool forClipboard)
{
    QByteArray data;
    if (OnRenderOLEData)
        OnRenderOLEData(this, mimeType, forClipboard, data);
    return data;
}

QByteArray TBaseGridTree::RenderMimeData(const QString& mimeType, bool forClipboard)
{
    if (mimeType == MimeTreeData)
        return RenderNativeData(forClipboard);
    return DoRenderOLEData(mimeType, forClipboard);
}

// --- Images and empty cells ------------------------------------------------------------------------------

int TBaseGridTree::DoGetImageIndex(PGridNode node, TVTImageKind kind, TColumnIndex column, bool& ghosted,
                                   const TImageList** images)
{
    int index = -1;
    const TImageList* list = nullptr;
    if (OnGetImageIndexEx)
        OnGetImageIndexEx(this, node, kind, column, ghosted, index, list);
    else if (OnGetImageIndex)
        OnGetImageIndex(this, node, kind, column, ghosted, index);
    if (images)
        *images = list;
    return index;
}

bool TBaseGridTree::DoGetCellIsEmpty(PGridNode node, TColumnIndex column)
{
    bool isEmpty = true;
    if (OnGetCellIsEmpty)
        OnGetCellIsEmpty(this, node, column, isEmpty);
    return isEmpty;
}
