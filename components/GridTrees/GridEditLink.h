#pragma once
// The interface between a tree and the editor of one in-place edit. A link
// is made for one edit (by the tree's OnCreateEditor handler or, for a string
// tree, as a TStringEditLink), owns its editor widget and is released when
// the edit has ended or been cancelled.
//
// The tree calls, in this order: PrepareEdit (false ends the attempt),
// SetBounds (again whenever the edited cell moves), BeginEdit (false ends the
// attempt), then EndEdit to commit or CancelEdit to discard. Once a link has
// ended or cancelled, every later call is refused.
#include "components/GridTrees/GridTreeTypes.h"

#include <QRect>

class QEvent;

class IVTEditLink
{
public:
    virtual ~IVTEditLink() = default;

    // Shows the editor and gives it the focus; true when editing has started.
    virtual bool BeginEdit() = 0;
    // Discards the edit; false when the link refuses (it has already stopped).
    virtual bool CancelEdit() = 0;
    // Commits the edit; false when the link refuses (it has already stopped).
    virtual bool EndEdit() = 0;
    // The editor's rectangle in the tree's client coordinates.
    virtual QRect GetBounds() const = 0;
    // Takes the cell to edit; false when this link cannot edit it.
    virtual bool PrepareEdit(TBaseGridTree* tree, PGridNode node, TColumnIndex column) = 0;
    // Hands an event to the editor widget.
    virtual void ProcessMessage(QEvent* event) = 0;
    // Places the editor; `r` is the text rectangle of the edited cell in the
    // tree's client coordinates.
    virtual void SetBounds(const QRect& r) = 0;
};
