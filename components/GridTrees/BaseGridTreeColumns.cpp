// The tree's side of the header and its columns: the column factory, the
// focused and edit column, the header's geometry in the window, auto-fit
// measuring and the header event dispatchers.
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridTreeAccessible.h"

#include <QAccessible>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

namespace {

// Repaints the client part of a column, all rows.
void InvalidateColumnArea(TBaseGridTree& tree, TColumnIndex column)
{
    // Repainting is left out while an update block is open or the tree is being destroyed. The
    // validity check lets SetFocusedColumn pass its old and new column without testing either
    // first.
    if (!tree.Header()->Columns().IsValidColumn(column) || tree.UpdateCount() > 0 || tree.IsDestroying())
        return;
    int left = 0, right = 0;
    tree.Header()->Columns().GetColumnBounds(column, left, right);
    // The strip covers the whole height of the viewport: bounds of 100 and 180 give a rectangle 80
    // pixels wide that starts at x = 100.
    tree.viewport()->update(QRect(left, 0, right - left, tree.viewport()->height()));
}

} // namespace

// --- Focus ---------------------------------------------------------------------------------------------

TColumnIndex TBaseGridTree::MainColumn() const
{
    return FHeader ? FHeader->MainColumn() : NoColumn;
}

// Without a header or without columns, NoColumn is the one value that may hold the focus. As soon
// as there are columns, the header decides.
bool TBaseGridTree::ColumnAllowsFocus(TColumnIndex column) const
{
    if (!FHeader || FHeader->Columns().Count() == 0)
        return column == NoColumn;
    return FHeader->AllowFocus(column);
}

TColumnIndex TBaseGridTree::FirstFocusableColumn() const
{
    if (!FHeader)
        return NoColumn;
    // A negative answer from the columns becomes NoColumn, so callers need to test for that value
    // alone.
    const TColumnIndex column = FHeader->Columns().GetFirstVisibleColumn(true);
    return column >= 0 ? column : NoColumn;
}

// Moves the focus between columns while the focused node stays the same, which is why
// DoFocusChanging gets that node as both the old and the new one. A refusal there leaves the edit,
// the focus and the display as they were.
void TBaseGridTree::SetFocusedColumn(TColumnIndex column)
{
    if (column == FFocusedColumn)
        return;
    // DoFocusChanging refuses a column that does not exist or may not take the focus.
    if (!DoFocusChanging(FFocusedNode, FFocusedNode, FFocusedColumn, column))
        return;
    // The edit ends while FFocusedColumn still names the old column, so code run by EndEditNode
    // does not see the new one too early.
    if (InState(tsEditing))
        EndEditNode();
    // Both strips are only scheduled for painting here. The paint event comes later, when
    // FFocusedColumn already holds the new column, so marking them before the assignment is
    // enough.
    InvalidateColumnArea(*this, FFocusedColumn);
    InvalidateColumnArea(*this, column);
    FFocusedColumn = column;
    // Scrolling needs a focused node and can be switched off by toDisableAutoscrollOnFocus. The
    // node is repainted only if ScrollIntoView returns true.
    if (FFocusedNode && !(FOptions->AutoOptions() & toDisableAutoscrollOnFocus)) {
        if (ScrollIntoView(FFocusedNode, (FOptions->SelectionOptions() & toCenterScrollIntoView) != 0, true))
            InvalidateNode(FFocusedNode);
    }
    if (FDropTargetNode)
        InvalidateNode(FDropTargetNode);
    // The change is reported last, so a handler finds the new column in place and the scrolling
    // done.
    DoFocusChanged(FFocusedNode, FFocusedColumn);
}

// Keeps the edit and focused column valid after a removal. Indices above the removed one move down
// by one: when column 2 goes, a focused column 4 becomes 3 and a focused column 1 stays. An index
// equal to the removed one gets the replacement.
void TBaseGridTree::ColumnDeleted(TColumnIndex index)
{
    if (FDestroying)
        return;
    // The main column takes over if it may have the focus, otherwise the first focusable one. If
    // there is no main column, the replacement is NoColumn, and no other column is looked for.
    const TColumnIndex replacement = [this]() {
        const TColumnIndex main = MainColumn();
        if (main == NoColumn || ColumnAllowsFocus(main))
            return main;
        return FirstFocusableColumn();
    }();
    if (FEditColumn == index) {
        // The column being edited is gone; so is the edit.
        if (InState(tsEditing))
            CancelEditNode();
        FEditColumn = replacement;
    } else if (FEditColumn > index) {
        --FEditColumn;
    }
    // A focus change is reported only if the focused column itself was removed and a node has the
    // focus. When the index merely shifts down, the same column keeps the focus, so there is
    // nothing to report.
    if (FFocusedColumn == index) {
        FFocusedColumn = replacement;
        if (FFocusedNode) {
            InvalidateNode(FFocusedNode);
            DoFocusChanged(FFocusedNode, FFocusedColumn);
        }
    } else if (FFocusedColumn > index) {
        --FFocusedColumn;
    }
}

// Both stored indices are remapped so that they go on naming the same columns after a move. The
// focus has not changed hands, so no event is raised.
void TBaseGridTree::ColumnIndexChanged(TColumnIndex oldIndex, TColumnIndex newIndex)
{
    auto remap = [oldIndex, newIndex](TColumnIndex& index) { RemapMovedColumnIndex(index, oldIndex, newIndex); };
    remap(FFocusedColumn);
    remap(FEditColumn);
}

void TBaseGridTree::MainColumnChanged()
{
    CancelEditNode();
    // A tree's rows are named by the main column: every name may differ now.
    if (!FDestroying && GridTreeAccessibleInUse(this)) {
        QAccessibleEvent name(this, QAccessible::NameChanged);
        UpdateAccessibility(name);
    }
}

// The caller owns the new column; the owner argument is only handed on to its constructor.
std::unique_ptr<TGridTreeColumn> TBaseGridTree::CreateColumn(TGridTreeColumns* owner)
{
    return std::make_unique<TGridTreeColumn>(owner);
}

// --- Geometry -------------------------------------------------------------------------------------------

int TBaseGridTree::ClientWidth() const
{
    return viewport()->width();
}

int TBaseGridTree::ClientHeight() const
{
    return viewport()->height();
}

int TBaseGridTree::EffectiveOffsetX() const
{
    return FEffectiveOffsetX;
}

bool TBaseGridTree::UseRightToLeftAlignment() const
{
    return layoutDirection() == Qt::RightToLeft;
}

// Gives the empty space beside the columns in a right-to-left layout. With a client width of 500
// and columns 300 wide in total it is 200; columns wider than the client area give 0. A visible
// scroll bar 17 pixels wide, if excluded, lowers the 200 to 183.
int TBaseGridTree::ComputeRTLOffset(bool excludeScrollBar) const
{
    if (!UseRightToLeftAlignment() || !FHeader || FHeader->Columns().Count() == 0)
        return 0;
    int offset = std::max(ClientWidth() - FHeader->Columns().TotalWidth(), 0);
    if (excludeScrollBar && verticalScrollBar()->isVisible())
        offset -= verticalScrollBar()->width();
    return offset;
}

void TBaseGridTree::UpdateHeaderRect()
{
    if (FDestroying || !FHeader)
        return;
    const bool visible = FHeader->Options() & hoVisible;
    // A hidden header counts as height 0, so its margin disappears and the viewport takes over the
    // space.
    const int height = visible ? FHeader->Height() : 0;
    // The header sits in the top margin of the viewport, as wide as the viewport.
    setViewportMargins(0, height, 0, 0);
    QWidget* widget = FHeader->Widget();
    if (visible) {
        // The geometry is read after the margins are set, because they move the viewport down.
        // With a height of 20 the header then goes exactly 20 pixels above the viewport's new top.
        // Changed margins also resize the viewport, which can lead back here through resizeEvent;
        // that run sets the same margins and so ends the chain.
        const QRect area = viewport()->geometry();
        widget->setGeometry(area.x(), area.y() - height, area.width(), height);
        widget->show();
    } else {
        widget->hide();
    }
}

void TBaseGridTree::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (FDestroying)
        return;
    // The header widget gets its new place before HandleSizeChange runs, so the header reacts to
    // the new size and not to the previous one.
    UpdateHeaderRect();
    FHeader->HandleSizeChange();
    // Updating the scroll bars can show or hide one, which resizes the viewport and calls this
    // method again. The tsSizing state stops the nested call from updating them once more, while
    // the header is still adjusted.
    if (!InState(tsSizing) && ClientHeight() > 0) {
        DoStateChange(tsSizing);
        UpdateScrollBars(true);
        if (InState(tsEditing) && FHeader->Columns().Count() == 0)
            UpdateEditBounds();
        DoStateChange(0, tsSizing);
    }
}

void TBaseGridTree::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (FDestroying || !FHeader)
        return;
    switch (event->type()) {
    case QEvent::FontChange:
        // Only a header that follows its parent's font takes over the new one. The font is
        // assigned before FontChanged is called, so that call finds the new font in place.
        if (FHeader->ParentFont()) {
            FHeader->Font().Assign(font());
            FHeader->FontChanged();
        }
        break;
    case QEvent::LayoutDirectionChange: {
        TGridTreeColumns& columns = FHeader->Columns();
        // Each column hears of the new direction before the columns are reordered. Qt sends this
        // event after the change, so UseRightToLeftAlignment already answers for the new
        // direction.
        for (TColumnIndex index = 0; index < columns.Count(); ++index)
            columns.Items(index).ParentBiDiModeChanged();
        if (FOptions->AutoOptions() & toAutoBidiColumnOrdering)
            columns.ReorderColumns(UseRightToLeftAlignment());
        FHeader->Invalidate(nullptr);
        break;
    }
    default:
        break;
    }
}

// --- Check boxes of header columns ------------------------------------------------------------------------

TCheckState TBaseGridTree::DetermineNextCheckState(TCheckType checkType, TCheckState checkState) const
{
    // Both check box types switch between checked and unchecked only: every state other than
    // csCheckedNormal, a mixed one included, leads to checked. A radio button stays checked when
    // it is clicked again, and a button always returns to unchecked.
    switch (checkType) {
    case ctCheckBox:
    case ctTriStateCheckBox:
        return checkState == csCheckedNormal ? csUncheckedNormal : csCheckedNormal;
    case ctRadioButton:
        return csCheckedNormal;
    case ctButton:
        return csUncheckedNormal;
    default:
        return csMixedNormal;
    }
}

void TBaseGridTree::UpdateColumnCheckState(TGridTreeColumn& column)
{
    column.SetCheckState(DetermineNextCheckState(column.CheckType(), column.CheckState()));
}

// --- Auto-fit measuring ----------------------------------------------------------------------------------

int TBaseGridTree::DoGetNodeWidth(PGridNode, TColumnIndex, TCanvas*)
{
    // The base tree measures no content, so it ignores its arguments and reports a width of 0.
    return 0;
}

// --- Dispatchers -----------------------------------------------------------------------------------------

void TBaseGridTree::DoAdvancedHeaderDraw(THeaderPaintInfo& paintInfo, THeaderPaintElements elements)
{
    if (OnAdvancedHeaderDraw)
        OnAdvancedHeaderDraw(FHeader.get(), paintInfo, elements);
}

void TBaseGridTree::DoGetHeaderCursor(QCursor& cursor)
{
    // The cursor is passed on for the handler to replace; without a handler the caller's cursor
    // stays as it is.
    if (OnGetHeaderCursor)
        OnGetHeaderCursor(FHeader.get(), cursor);
}

void TBaseGridTree::DoHeaderClick(const TVTHeaderHitInfo& hitInfo)
{
    if (OnHeaderClick)
        OnHeaderClick(FHeader.get(), hitInfo);
}

void TBaseGridTree::DoHeaderDblClick(const TVTHeaderHitInfo& hitInfo)
{
    if (OnHeaderDblClick)
        OnHeaderDblClick(FHeader.get(), hitInfo);
}

void TBaseGridTree::DoHeaderDragged(TColumnIndex column, TColumnPosition oldPosition)
{
    if (OnHeaderDragged)
        OnHeaderDragged(FHeader.get(), column, oldPosition);
}

void TBaseGridTree::DoHeaderDraggedOut(TColumnIndex column, QPoint dropPosition)
{
    if (OnHeaderDraggedOut)
        OnHeaderDraggedOut(FHeader.get(), column, dropPosition);
}

bool TBaseGridTree::DoHeaderDragging(TColumnIndex column)
{
    // Dragging a header column is allowed unless a handler says no, whereas DoDragAllowed for
    // nodes starts from a refusal.
    bool allowed = true;
    if (OnHeaderDragging)
        OnHeaderDragging(FHeader.get(), column, allowed);
    return allowed;
}

void TBaseGridTree::DoHeaderDraw(TCanvas& canvas, TGridTreeColumn* column, const QRect& r, bool hover, bool pressed,
                                 TVTDropMarkMode dropMark)
{
    if (OnHeaderDraw)
        OnHeaderDraw(FHeader.get(), canvas, column, r, hover, pressed, dropMark);
}

void TBaseGridTree::DoHeaderDrawQueryElements(THeaderPaintInfo& paintInfo, THeaderPaintElements& elements)
{
    if (OnHeaderDrawQueryElements)
        OnHeaderDrawQueryElements(FHeader.get(), paintInfo, elements);
}

void TBaseGridTree::DoHeaderMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    if (OnHeaderMouseDown)
        OnHeaderMouseDown(FHeader.get(), button, shift, x, y);
}

void TBaseGridTree::DoHeaderMouseMove(TShiftState shift, int x, int y)
{
    if (OnHeaderMouseMove)
        OnHeaderMouseMove(FHeader.get(), shift, x, y);
}

void TBaseGridTree::DoHeaderMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    if (OnHeaderMouseUp)
        OnHeaderMouseUp(FHeader.get(), button, shift, x, y);
}

void TBaseGridTree::DoColumnClick(TColumnIndex column, TShiftState shift)
{
    if (OnColumnClick)
        OnColumnClick(this, column, shift);
}

void TBaseGridTree::DoColumnDblClick(TColumnIndex column, TShiftState shift)
{
    if (OnColumnDblClick)
        OnColumnDblClick(this, column, shift);
}

// Brings rows, scroll bars, display, header and editor in line with a column's new width. The
// scroll bars come before the column's bounds are read, so the repainted area fits the state after
// any scrolling they cause.
void TBaseGridTree::DoColumnResize(TColumnIndex column)
{
    if (FLoading || FDestroying)
        return;
    // Wrapped rows measure their height anew at their new width.
    for (PGridNode run = GetFirstNoInit(); run; run = GetNextNoInit(run)) {
        if (run->Has(vsMultiline))
            run->Exclude(vsHeightMeasured); // the worker reads States meanwhile
    }
    UpdateScrollBars(true);
    TGridTreeColumns& columns = FHeader->Columns();
    if (TGridTreeColumn* item = columns.Find(column)) {
        if (FUpdateCount == 0) {
            // With spanning on, a cell may reach across its neighbours, so the resized column's
            // bounds do not tell how far the change goes and the whole viewport is repainted.
            if (FOptions->AutoOptions() & toAutoSpanColumns) {
                viewport()->update();
            } else {
                int left = 0, right = 0;
                columns.GetColumnBounds(column, left, right);
                // Columns on the far side of the resized one move with it. From left to right that
                // is everything from its left edge on: left = 120 in a client width of 500
                // repaints 380 pixels. From right to left it is everything up to its right edge.
                // The lower limit of 0 covers a column that starts beyond the client area.
                if (UseRightToLeftAlignment())
                    viewport()->update(QRect(0, 0, right + ComputeRTLOffset(), ClientHeight()));
                else
                    viewport()->update(QRect(left, 0, std::max(ClientWidth() - left, 0), ClientHeight()));
            }
        }
        FHeader->Invalidate(item, true);
    }
    // While the columns are in an update of their own, the handler is not called.
    if (columns.UpdateCount() == 0 && OnColumnResize)
        OnColumnResize(FHeader.get(), column);
    // An open editor has to follow its cell, which may have moved or changed its width.
    if (InState(tsEditing))
        UpdateEditBounds();
}
