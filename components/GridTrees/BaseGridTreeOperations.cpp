// Public operations of the tree: expanding and collapsing, re-initialising
// and resetting nodes, repaint requests, whole-selection operations and the
// widest content of a column.
#include "components/GridTrees/BaseGridTree.h"
#include "platform/ScopeExit.h"

#include <QScrollBar>

#include <algorithm>
#include <cstdint>
#include <limits>

// --- Expanding and collapsing ------------------------------------------------------------------

void TBaseGridTree::ToggleNode(PGridNode node)
{
    GridTreeAssert(node != nullptr, "Node must not be nil.");
    // A handler called from here may ask to toggle the same node again; the vsToggling flag makes
    // that inner call return at once instead of flipping the node halfway through.
    if (node == FRoot || node->Has(vsToggling | vsDeleting))
        return;
    // A handler may toggle a different node while this one is in progress. The inner call then
    // finds tsToggling already set and leaves it, so only the outermost call clears the state.
    const bool wasToggling = InState(tsToggling);
    DoStateChange(tsToggling);
    node->Include(vsToggling);
    auto end = ScopeExit([this, node, wasToggling] {
        node->Exclude(vsToggling);
        if (!wasToggling)
            DoStateChange(0, tsToggling);
    });

    bool changed = false;
    bool expanded = false;
    if (node->Has(vsExpanded)) {
        // DoCollapsing can refuse. Then changed stays false and the method leaves without touching
        // heights, caches or the screen.
        if (DoCollapsing(node)) {
            InterruptValidation();
            // Counted while vsExpanded is still set, before the rows below the node stop being
            // visible. The min keeps the count from dropping below zero: with 3 counted and 5 to
            // take away, it ends at 0.
            if (FullyVisible(node) && !IsEffectivelyFiltered(node))
                FVisibleCount -= std::min(FVisibleCount, CountVisibleChildren(node));
            node->Exclude(vsExpanded);
            // AdjustTotalHeight is given the new total, not a difference. A collapsed node takes
            // up just its own row, so its own height is the total.
            AdjustTotalHeight(node, node->NodeHeight);
            DoCollapsed(node);
            if ((FOptions->AutoOptions() & toAutoFreeOnCollapse) && node->ChildCount > 0) {
                // The children are made again on the next expansion.
                DeleteChildren(node, false);
                // With the children gone, this flag is what makes the next expansion reach
                // InitChildren, which is called only for a node that has vsHasChildren set and a
                // ChildCount of 0.
                node->Include(vsHasChildren);
            }
            changed = true;
        }
    } else if (DoExpanding(node)) {
        // Initialise first, since vsHasChildren is read straight afterwards to decide whether
        // children must be made.
        if (!node->Has(vsInitialized))
            InitNode(node);
        if (node->Has(vsHasChildren) && node->ChildCount == 0)
            InitChildren(node);
        InterruptValidation();
        // The new total is the node's own row plus the totals of its effectively visible children.
        // A node of 20 with children totalling 20 and 60 gets 100; a child that is not effectively
        // visible adds nothing.
        int64_t height = node->NodeHeight;
        for (PGridNode run = node->FirstChild; run; run = run->NextSibling) {
            if (IsEffectivelyVisible(run))
                height += run->TotalHeight;
        }
        node->Include(vsExpanded);
        AdjustTotalHeight(node, height);
        // Mirrors the collapse branch, but counts after vsExpanded is set, when the rows below the
        // node have become visible.
        if (FullyVisible(node) && !IsEffectivelyFiltered(node))
            FVisibleCount += CountVisibleChildren(node);
        DoExpanded(node);
        changed = true;
        expanded = true;
    }
    if (!changed)
        return;
    InvalidateCache();
    // Inside an update only the node's flags, heights and the visible count are brought up to date
    // here; scroll bars, scrolling, repainting and animation are skipped.
    if (FUpdateCount > 0)
        return;
    ValidateCache();
    if (node->ChildCount == 0) {
        InvalidateNode(node);
        return;
    }
    UpdateScrollBars(true);
    bool scrolled = false;
    if (expanded && (FOptions->AutoOptions() & toAutoScrollOnExpand) && !InState(tsExpanding) &&
        testAttribute(Qt::WA_WState_Created)) {
        // Bring the new rows into view, but never push the node itself out.
        const QRect nodeRect = GetDisplayRect(node, NoColumn, false);
        PGridNode last = GetLastVisibleNoInit(node, true, false);
        if (last && nodeRect != QRect()) {
            const QRect lastRect = GetDisplayRect(last, NoColumn, false);
            if (lastRect.bottom() + 1 > ClientHeight()) {
                const int wanted = lastRect.bottom() + 1 - ClientHeight();
                // Scroll by what the last row lacks, but at most by the node's distance from the
                // top edge. If the last row ends 120 pixels below the view and the node starts at
                // 50, the view moves 50 and the node lands on the top edge.
                SetOffsetY(FOffsetY - std::min(wanted, std::max(nodeRect.top(), 0)));
                scrolled = true;
            }
        }
    }
    // After scrolling, rows above the node have moved too, so the whole view is repainted.
    // Otherwise only the part from the node downwards can have changed.
    if (scrolled)
        Invalidate();
    else
        InvalidateToBottom(node);
    if (!scrolled && (FOptions->AnimationOptions() & toAnimatedToggle) && !InState(tsExpanding | tsCollapsing))
        StartToggleAnimation(node, expanded);
}

// Expands the given node with its whole subtree, or the whole tree for null or the root. It walks
// the nodes in order and leaves the work on each one to ToggleNode.
void TBaseGridTree::FullExpand(PGridNode node)
{
    // Fewer than two nodes besides the hidden root: nothing to unfold.
    if (FRoot->TotalCount <= 2)
        return;
    DoStateChange(tsExpanding);
    BeginUpdate();
    // The update ends before tsExpanding is cleared, so whatever EndUpdate sets off still sees the
    // tree as being in a full expansion.
    auto end = ScopeExit([this] {
        EndUpdate();
        DoStateChange(0, tsExpanding);
    });
    PGridNode stop = nullptr;
    if (node && node != FRoot) {
        if (!node->Has(vsInitialized))
            InitNode(node);
        // The walk has to end at the first node after the subtree: the next sibling of the node
        // or, failing that, of its nearest ancestor that has one. If B is the last child of A and
        // A is followed by C, expanding B stops at C. With no such sibling, stop stays null and
        // the walk runs to the end of the tree.
        for (PGridNode run = node; run && run != FRoot; run = run->Parent) {
            if (run->NextSibling) {
                stop = run->NextSibling;
                break;
            }
        }
    } else {
        node = GetFirst();
    }
    // The next node is fetched after the toggle, so children that ToggleNode has just made are
    // visited and expanded in their turn.
    for (PGridNode run = node; run && run != stop; run = GetNext(run)) {
        if (!run->Has(vsExpanded))
            ToggleNode(run);
    }
}

// Collapses the given node and the expanded nodes below it, or those of the whole tree for null or
// the root.
void TBaseGridTree::FullCollapse(PGridNode node)
{
    if (FRoot->TotalCount <= 2)
        return;
    if (node == FRoot)
        node = nullptr;
    DoStateChange(tsCollapsing);
    BeginUpdate();
    auto end = ScopeExit([this] {
        EndUpdate();
        DoStateChange(0, tsCollapsing);
    });
    // Going backwards reaches children before their parents, so inner nodes are folded while they
    // are still visible. ToggleNode may free the children of run but not run itself, which is
    // still needed to find the previous node.
    for (PGridNode run = GetLastVisibleNoInit(node, true, false); run && run != node;
         run = GetPreviousNoInit(run, true)) {
        if (run->Has(vsExpanded) && run->Has(vsHasChildren))
            ToggleNode(run);
    }
    // The loop stops on reaching the node, so it is folded here, after everything below it.
    if (node && node->Has(vsExpanded) && node->Has(vsHasChildren))
        ToggleNode(node);
}

// --- Re-initialising and resetting --------------------------------------------------------------------

void TBaseGridTree::ReinitNode(PGridNode node, bool recursive)
{
    if (!node || node == FRoot)
        return;
    // vsExpanded and vsSelected are not in this list, so this step leaves expansion and selection
    // as they are. Dropping vsHeightMeasured discards the mark of an earlier height measurement.
    node->Exclude(vsChecking | vsCutOrCopy | vsDeleting | vsHeightMeasured);
    InitNode(node);
    if (recursive)
        ReinitChildren(node, true);
}

// Runs InitChildren even if the node already has children, then reinitialises each child. Together
// with ReinitNode this descends the whole subtree when recursive is set. Null means the root.
void TBaseGridTree::ReinitChildren(PGridNode node, bool recursive)
{
    if (!node)
        node = FRoot;
    InitChildren(node);
    for (PGridNode run = node->FirstChild; run; run = run->NextSibling)
        ReinitNode(run, recursive);
}

void TBaseGridTree::DoResetNode(PGridNode node)
{
    if (OnResetNode)
        OnResetNode(this, node);
}

// Returns a node to its uninitialised state and drops its children; null or the root clears the
// whole tree. Unlike ReinitNode it does not call InitNode itself.
void TBaseGridTree::ResetNode(PGridNode node)
{
    CancelEditNode();
    if (!node || node == FRoot) {
        Clear();
        return;
    }
    // The owner is told first, while the node still has its children and flags.
    DoResetNode(node);
    DeleteChildren(node, false);
    node->Exclude(vsInitialized | vsChecking | vsCutOrCopy | vsDeleting | vsExpanded | vsHasChildren |
                  vsHeightMeasured);
    InvalidateNode(node);
}

// Initialises only what has not been initialised yet, where ReinitNode does it again regardless.
// With recursive set, missing children are made on the way down, so on a large tree this creates
// every level that initialisation announces.
void TBaseGridTree::ValidateNode(PGridNode node, bool recursive)
{
    if (!node)
        node = FRoot;
    else if (!node->Has(vsInitialized))
        InitNode(node);
    if (!recursive)
        return;
    if (node->Has(vsHasChildren) && node->ChildCount == 0)
        InitChildren(node);
    for (PGridNode run = node->FirstChild; run; run = run->NextSibling)
        ValidateNode(run, true);
}

// Makes the children if they are announced but missing, and validates each. The node itself is not
// initialised here, and recursive decides whether the walk goes deeper than the direct children.
void TBaseGridTree::ValidateChildren(PGridNode node, bool recursive)
{
    if (!node)
        node = FRoot;
    if (node->Has(vsHasChildren) && node->ChildCount == 0)
        InitChildren(node);
    for (PGridNode run = node->FirstChild; run; run = run->NextSibling)
        ValidateNode(run, recursive);
}

// --- Repaint requests ---------------------------------------------------------------------------------

QRect TBaseGridTree::InvalidateNode(PGridNode node)
{
    // An empty rectangle tells the caller that no repaint was requested, be it for a running
    // update, a missing window or a row out of view.
    if (FUpdateCount > 0 || FDestroying || !node || node == FRoot || !testAttribute(Qt::WA_WState_Created))
        return QRect();
    // What is repainted may read differently: the focused row's text is told again.
    if (node == FFocusedNode)
        NotifyAccessibleTextChanged(node);
    // Only a row on screen has anything to repaint. It is looked for among
    // the rows shown, from the top one on: its place counted from the first
    // node costs a walk over every row above it, and a bulk change (every
    // End cell of a plan written on its first paint) repaints row by row.
    const int height = ClientHeight();
    int top = 0;
    for (PGridNode run = GetNodeAt(0, 0, true, top); run && top < height; run = GetNextVisibleNoInit(run, true)) {
        if (run == node) {
            // CellRectAtTop wants the top measured from the start of the content, not of the view.
            // FOffsetY is zero or negative, so a row shown at 30 with an offset of -100 is passed
            // as 130.
            const QRect r = CellRectAtTop(node, NoColumn, int64_t(top) - FOffsetY);
            viewport()->update(r);
            return r;
        }
        top += NodeHeight(run);
    }
    return QRect();
}

void TBaseGridTree::InvalidateToBottom(PGridNode node)
{
    if (FUpdateCount > 0 || FDestroying || !testAttribute(Qt::WA_WState_Created))
        return;
    if (!node || node == FRoot) {
        Invalidate();
        return;
    }
    if (!node->Has(vsInitialized) || !IsEffectivelyVisible(node))
        return;
    QRect r = GetDisplayRect(node, NoColumn, false);
    if (r == QRect())
        return;
    int top = r.top();
    if ((FOptions->PaintOptions() & toChildrenAbove) && node->Has(vsExpanded))
        top -= int(node->TotalHeight) + node->NodeHeight;
    // A start above the view is cut to 0, so the height is taken from the visible part alone: a
    // top of -40 repaints the full client height.
    if (top < ClientHeight())
        viewport()->update(QRect(0, std::max(top, 0), ClientWidth(), ClientHeight() - std::max(top, 0)));
}

void TBaseGridTree::InvalidateColumn(TColumnIndex column)
{
    if (FUpdateCount > 0 || FDestroying || !FHeader || !FHeader->Columns().IsValidColumn(column))
        return;
    int left = 0, right = 0;
    FHeader->Columns().GetColumnBounds(column, left, right);
    viewport()->update(QRect(left, 0, right - left, ClientHeight()));
}

// Paints at once through repaint, where InvalidateNode only queues an update. FUpdateCount is not
// checked, so this also paints during an update.
void TBaseGridTree::RepaintNode(PGridNode node)
{
    if (!node || node == FRoot || FDestroying || !testAttribute(Qt::WA_WState_Created))
        return;
    const QRect r = GetDisplayRect(node, NoColumn, false);
    if (r != QRect())
        viewport()->repaint(r);
}

// --- Selection -------------------------------------------------------------------------------------------

void TBaseGridTree::ClearSelection()
{
    if (FSelectionLocked || SelectedCount() == 0 || FDestroying)
        return;
    if (FUpdateCount == 0 && testAttribute(Qt::WA_WState_Created) && FVisibleCount > 0) {
        // Only the selected rows in view need painting again.
        int top = 0;
        uint32_t met = 0;
        // The rows must be looked up before InternalClearSelection runs, as vsSelected is what
        // identifies them. The walk stops early once as many selected rows were met as are
        // selected in all.
        for (PGridNode run = GetNodeAt(0, 0, true, top); run && top < ClientHeight() && met < SelectedCount();
             run = GetNextVisibleNoInit(run, true)) {
            if (run->Has(vsSelected)) {
                viewport()->update(QRect(0, top, ClientWidth(), NodeHeight(run)));
                ++met;
            }
            top += NodeHeight(run);
        }
    }
    InternalClearSelection();
    Change(nullptr);
}

// Gathers the nodes not yet selected in the temporary cache and adds them in one call. The cache
// is shared by the tree, so it is emptied before and after use.
void TBaseGridTree::SelectAll(bool visibleOnly)
{
    if (FSelectionLocked || !(FOptions->SelectionOptions() & toMultiSelect))
        return;
    ClearTempCache();
    if (visibleOnly) {
        for (PGridNode run = GetFirstVisible(nullptr, true); run; run = GetNextVisible(run, true)) {
            if (!run->Has(vsSelected))
                InternalCacheNode(run);
        }
    } else {
        for (PGridNode run = GetFirst(); run; run = GetNext(run)) {
            if (!run->Has(vsSelected))
                InternalCacheNode(run);
        }
    }
    AddNodesToSelection(FTempNodeCache, static_cast<int>(FTempNodeCount), false);
    ClearTempCache();
    Invalidate();
}

void TBaseGridTree::DeleteSelectedNodes()
{
    if (SelectedCount() == 0 || (FOptions->MiscOptions() & toReadOnly))
        return;
    TGridTreeUpdateScope update(*this);
    // The selection is not empty here, as checked above, which nodes.front() below relies on.
    TNodeArray nodes = GetSortedSelection(true);
    // From the last to the first, renumbering a chain only once per parent.
    for (size_t i = nodes.size(); i-- > 1;)
        DeleteNode(nodes[i], nodes[i]->Parent != nodes[i - 1]->Parent);
    DeleteNode(nodes.front(), true);
}

// --- Column width -----------------------------------------------------------------------------------------

namespace {

// Limits instead of wrapping: 3000000000 becomes 2147483647.
int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// Measures the widest cell of a column, with indent, images and owner margin, and never returns
// less than the header text needs. An unknown column gives 0; a cancelled operation gives the
// present width.
int TBaseGridTree::GetMaxColumnWidth(TColumnIndex column, bool useSmartColumnWidth)
{
    TGridTreeColumn* item = FHeader->Columns().Find(column);
    if (!item)
        return 0;
    if (OperationCanceled())
        return item->Width();
    int result = 0;
    {
        TGridTreeOperationScope operation(*this);
        if (OnBeforeGetMaxColumnWidth)
            OnBeforeGetMaxColumnWidth(FHeader.get(), column, useSmartColumnWidth);
        const int imageOffset = FImages ? FImages->Width() + 2 : 0;
        const int stateOffset = FStateImages ? FStateImages->Width() + 2 : 0;
        const bool mainColumn = column == MainColumn();
        const int checkOffset =
            mainColumn && (FOptions->MiscOptions() & toCheckSupport) && CheckImageWidth() > 0 ? CheckImageWidth() + 2
                                                                                                : 0;
        PGridNode run = useSmartColumnWidth ? TopNode() : GetFirstVisible(nullptr, true);
        PGridNode stop = nullptr;
        // The smart variant measures only from the top to the bottom row in view. The walk ends
        // before stop, so stop is the row after the bottom one, or null if there is none.
        if (useSmartColumnWidth && BottomNode())
            stop = GetNextVisible(BottomNode(), true);
        int textMargin = 0;
        if (mainColumn && run) {
            if (FOptions->PaintOptions() & toFixedIndent)
                textMargin = FIndent;
            else
                textMargin = (int(GetNodeLevel(run)) + ((FOptions->PaintOptions() & toShowRoot) ? 1 : 0)) * FIndent;
        }
        textMargin += FMargin;
        QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        TCanvas canvas(&scratch);
        canvas.Font().Assign(font());
        // A long column holds the same few texts many times over.
        canvas.SetRememberTextExtents(true);
        // The owner's margins need each cell's rectangle: the tops are summed
        // along the walk, as finding each node's top anew costs a walk of its own.
        const bool askMargins = bool(OnBeforeCellPaint);
        // Kept relative to the start of the content and in 64 bits, since the sum over a long
        // column can outgrow an int. FOffsetY is added back for each cell.
        int64_t top = askMargins && run ? int64_t(GetDisplayRect(run, column, false).top()) - FOffsetY : 0;
        // Every cell of the column spans the same pixels across: found once,
        // only each cell's top and height change along the walk.
        const QRect span = askMargins && run ? CellRectAtTop(run, column, top) : QRect();
        while (run && run != stop) {
            int left = textMargin;
            if (checkOffset && run->CheckType != ctNone)
                left += checkOffset;
            if (imageOffset && HasImage(run, ikNormal, column))
                left += imageOffset;
            if (stateOffset && HasImage(run, ikState, column))
                left += stateOffset;
            // The owner's margin in front of the content widens the cell as much.
            int contentMargin = 0;
            if (askMargins) {
                const int64_t cellTop = top + FOffsetY;
                const QRect cell(QPoint(span.left(), ClampToInt(cellTop)),
                                 QPoint(span.right(), ClampToInt(cellTop + NodeHeight(run) - 1)));
                contentMargin = DoGetCellContentMargin(run, column, ccmtTopLeftOnly, &canvas, &cell).x();
                top += NodeHeight(run);
            }
            result = std::max(result, left + DoGetNodeWidth(run, column, &canvas) + contentMargin);
            PGridNode next = GetNextVisible(run, true);
            // The indent follows the level from row to row instead of being worked out anew: one
            // level deeper adds one FIndent, two levels back take off two.
            if (next && mainColumn && !(FOptions->PaintOptions() & toFixedIndent))
                textMargin += GetLevelDifference(run, next) * FIndent;
            run = next;
        }
        if (FOptions->PaintOptions() & toShowVertGridLines)
            ++result;
        if (OnAfterGetMaxColumnWidth)
            OnAfterGetMaxColumnWidth(FHeader.get(), column, result);
    }
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    TCanvas canvas(&scratch);
    canvas.Font().Assign(font());
    // The header sets a lower limit, applied after OnAfterGetMaxColumnWidth has run. With a
    // spacing of 4 and a text 60 wide it is 8 + 60 + 44 = 112, so cells needing only 90 still give
    // 112.
    return std::max(result, 2 * item->Spacing() + canvas.TextWidth(item->Text()) + 44);
}
