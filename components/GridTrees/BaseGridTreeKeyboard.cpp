// Keyboard handling: navigation and range selection, expanding and
// collapsing, check boxes held by the space bar, editing, the context menu
// key, and the incremental search that focuses the node whose text begins
// with what was typed.
#include "components/GridTrees/BaseGridTree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <limits>

namespace {

// These keys go from WMKeyDown to NavigateByKey, which moves focus, selection and scroll offset;
// the rest go to HandleCommandKey. Either path can mark a key with tsIncrementalSearchPending, and
// WMChar then passes its text to the search. keyPressEvent also counts the keys listed here as
// used even when the focus did not move. Backspace belongs to them because outside a search it
// goes to the parent node.
bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// The text less its last code point (a surrogate pair is one).
QString WithoutLastCodePoint(const QString& text)
{
    // An empty text gives cut = -1, which is raised to 0 below and yields an empty text again. A
    // letter followed by a surrogate pair has size 3; cut goes from 2 to 1 and the letter remains.
    qsizetype cut = text.size() - 1;
    if (cut > 0 && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(std::max<qsizetype>(cut, 0));
}

} // namespace

// --- Properties -----------------------------------------------------------------------------------------

void TBaseGridTree::SetIncrementalSearch(TVTIncrementalSearch value)
{
    if (value == FIncrementalSearch)
        return;
    FIncrementalSearch = value;
    // Changing between the other modes leaves a running search and its typed text alone.
    if (value == isNone)
        StopIncrementalSearch();
}

void TBaseGridTree::StopIncrementalSearch()
{
    // Resets what HandleIncrementalSearch keeps between keys, so the next character begins a new
    // text instead of extending the old one.
    FTimers.KillTimer(SearchTimer);
    DoStateChange(0, tsIncrementalSearching);
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
}

// --- Key events ------------------------------------------------------------------------------------------

void TBaseGridTree::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    // Other modifiers, such as the one Qt sets for keypad keys, are dropped here; later
    // comparisons like shift == Qt::NoModifier depend on that.
    Qt::KeyboardModifiers shift = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Qt reports Shift+Tab as a key of its own. It is turned back into Tab with Shift so that a
    // single case handles both directions.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    // A held space bar repeats as release and press pairs; the box stays pressed once.
    if (event->isAutoRepeat() && key == Qt::Key_Space && InState(tsKeyCheckPending)) {
        event->accept();
        return;
    }
    // Key and modifiers are passed by reference, so the handler can replace them as well as stop
    // the key. A stopped key counts as used and does not go on to the parent.
    if (!DoKeyAction(key, shift)) {
        event->accept();
        return;
    }
    // Both states are read before the key is handled, because Escape ends them and they could not
    // be told afterwards.
    const bool wasMouseSelecting = IsMouseSelecting();
    const bool wasEditing = InState(tsEditing | tsEditPending);
    WMKeyDown(key, shift, event->text());
    // Has to follow WMKeyDown, which decides whether the character belongs to the search.
    WMChar(event->text());

    // Keys the tree does nothing with go on to the dialog (Return, Escape, F-keys).
    bool used = IsNavigationKey(key) || key == Qt::Key_Space || key == Qt::Key_Menu;
    // Escape is kept only if it had a mouse selection or an edit to end; otherwise it goes on and
    // can close the dialog.
    if (key == Qt::Key_Escape)
        used = wasMouseSelecting || wasEditing;
    else if (key == Qt::Key_F2 || (key == Qt::Key_F10 && (shift & Qt::ShiftModifier)))
        used = true;
    else if (key == Qt::Key_F1 && OnGetHelpContext)
        used = true;
    else if (!event->text().isEmpty() && event->text().at(0) >= QLatin1Char(' ') &&
             !(shift & (Qt::ControlModifier | Qt::AltModifier)))
        used = true;
    else if (key == Qt::Key_A && (shift & Qt::ControlModifier))
        used = true;
    else if (key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_Asterisk || key == Qt::Key_Slash)
        used = true;
    event->setAccepted(used);
}

void TBaseGridTree::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends repeated releases. They are swallowed here, so only the real release
    // completes a pressed check box.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    WMKeyUp(event->key());
    event->accept();
}

bool TBaseGridTree::DoKeyAction(int& key, Qt::KeyboardModifiers& shift)
{
    bool doDefault = true;
    if (OnKeyAction)
        OnKeyAction(this, key, shift, doDefault);
    return doDefault;
}

void TBaseGridTree::WMKeyDown(int key, Qt::KeyboardModifiers shift, const QString& text)
{
    // Any other key while the space bar is down gives up the click; the later release then finds
    // no pending state and does nothing.
    if (InState(tsKeyCheckPending) && key != Qt::Key_Space)
        AbandonKeyCheck();
    if (IsNavigationKey(key))
        NavigateByKey(key, shift);
    else
        HandleCommandKey(key, shift, text);
}

void TBaseGridTree::WMKeyUp(int key)
{
    if (key != Qt::Key_Space || !InState(tsKeyCheckPending))
        return;
    // State and node are cleared before DoCheckClick, so whatever that call sets off finds no
    // press still pending.
    DoStateChange(0, tsKeyCheckPending);
    PGridNode node = FCheckNode;
    FCheckNode = nullptr;
    if (!node)
        return;
    // The click counts only if the focus is still on the pressed node. Otherwise the box returns
    // to the look it had and the new state is dropped.
    if (node == FFocusedNode)
        DoCheckClick(node, FPendingCheckState);
    else
        ReleaseCheckBox(node);
    InvalidateNode(node);
}

void TBaseGridTree::WMChar(const QString& text)
{
    // The pending mark is good for one key: it is set while the key is handled, and taken away
    // after the search has had the text.
    if (!InState(tsIncrementalSearchPending))
        return;
    HandleIncrementalSearch(text);
    DoStateChange(0, tsIncrementalSearchPending);
}

bool TBaseGridTree::PressCheckBox(PGridNode node, TGridTreeStates pendingState)
{
    // One box at a time can be held, by key or by mouse, since both share FCheckNode and
    // FPendingCheckState.
    if (!node || InState(tsKeyCheckPending | tsMouseCheckPending) || node->Has(vsDisabled))
        return false;
    // The next state is worked out before CheckState changes to its pressed form and is kept aside
    // until release. An unchecked box shows csUncheckedPressed meanwhile.
    TCheckState newState = DetermineNextCheckState(TCheckType(node->CheckType), TCheckState(node->CheckState));
    // The handler is asked before anything has changed, so a refusal leaves nothing to undo.
    if (!DoChecking(node, newState))
        return false;
    DoStateChange(pendingState);
    FCheckNode = node;
    FPendingCheckState = newState;
    // The box shows pressed until the key or button goes up.
    switch (TCheckState(node->CheckState)) {
    case csUncheckedNormal:
        node->CheckState = csUncheckedPressed;
        break;
    case csCheckedNormal:
        node->CheckState = csCheckedPressed;
        break;
    case csMixedNormal:
        node->CheckState = csMixedPressed;
        break;
    default:
        break;
    }
    InvalidateNode(node);
    return true;
}

void TBaseGridTree::ReleaseCheckBox(PGridNode node)
{
    // The reverse of the mapping in PressCheckBox. A state without a pressed form stays as it is,
    // so a box that is not pressed is left unchanged.
    switch (TCheckState(node->CheckState)) {
    case csUncheckedPressed:
        node->CheckState = csUncheckedNormal;
        break;
    case csCheckedPressed:
        node->CheckState = csCheckedNormal;
        break;
    case csMixedPressed:
        node->CheckState = csMixedNormal;
        break;
    default:
        break;
    }
}

void TBaseGridTree::AbandonKeyCheck()
{
    // DoCheckClick is not called here, so the box ends in the state it had before the press.
    DoStateChange(0, tsKeyCheckPending);
    if (FCheckNode) {
        ReleaseCheckBox(FCheckNode);
        InvalidateNode(FCheckNode);
    }
    FCheckNode = nullptr;
}

// --- Navigation ------------------------------------------------------------------------------------------

void TBaseGridTree::NavigateByKey(int key, Qt::KeyboardModifiers shift)
{
    const TVTSelectionOptions selection = FOptions->SelectionOptions();
    const bool shiftKey = shift & Qt::ShiftModifier;
    const bool ctrl = shift & Qt::ControlModifier;
    const bool multiSelect = selection & toMultiSelect;
    const bool handleMultiSelect = shiftKey && multiSelect && !InState(tsEditing);
    // These keys can jump over many nodes, so the whole stretch is toggled once the focus has
    // moved. The arrow keys mostly add or remove one node at a time.
    bool doRangeSelect = handleMultiSelect && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_End ||
                                               key == Qt::Key_Home);
    // Read before the selection changes, since several nodes may need repainting even if only one
    // is selected at the end.
    const bool needInvalidate = doRangeSelect || SelectedCount() > 1;
    const bool actAsGrid = FOptions->MiscOptions() & toGridExtensions;
    // Says when the old selection gives way: a plain key, any key without Shift in grid mode, a
    // tree without multiple selection, and Tab or Backspace with whatever modifiers.
    const bool clearPending = shift == Qt::NoModifier || (actAsGrid && !shiftKey) || !multiSelect ||
                              key == Qt::Key_Tab || key == Qt::Key_Backspace;
    PGridNode lastFocused = FFocusedNode;
    // With a modifier held, the first visible node stands in for a missing focus. For a plain key
    // it stays null, so that a newly focused node counts as a change below.
    if (!lastFocused && shift != Qt::NoModifier)
        lastFocused = GetFirstVisible();
    // Range selection needs a fixed end: the first selected node, or the first node of the tree
    // when nothing is selected.
    if (!FRangeAnchor) {
        FRangeAnchor = GetFirstSelected();
        if (!FRangeAnchor)
            FRangeAnchor = GetFirst();
    }
    const int direction = UseRightToLeftAlignment() ? -1 : 1;
    const bool hasColumns = FHeader->Columns().Count() > 0;
    TGridTreeColumns& columns = FHeader->Columns();
    const int pageHeight = ClientHeight();

    switch (key) {
    case Qt::Key_Backspace:
        // During a search Backspace shortens the typed text. Otherwise it goes to the parent,
        // except from top-level nodes, whose parent is the hidden FRoot.
        if (InState(tsIncrementalSearching))
            DoStateChange(tsIncrementalSearchPending);
        else if (FFocusedNode && FFocusedNode->Parent != FRoot)
            SetFocusedNode(FFocusedNode->Parent);
        break;
    case Qt::Key_Tab:
        if ((selection & toExtendedFocus) && hasColumns)
            MoveFocusByTab(shiftKey);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool up = key == Qt::Key_PageUp;
        if (ctrl && shiftKey) {
            // Scrolling towards the end makes the offset more negative. At -500 with a client
            // width of 300, page up gives -200.
            SetOffsetX(FOffsetX + (up ? ClientWidth() : -ClientWidth()));
        } else if (shiftKey) {
            // The focused column moves by about one page of columns.
            TColumnIndex column =
                columns.IsValidColumn(FFocusedColumn) ? FFocusedColumn : columns.GetFirstVisibleColumn();
            // The fixed columns take their share of the page first. With a client width of 400,
            // fixed columns of 100 and further ones of 120 each, the sums are 220, 340 and 460, so
            // the focus moves by two columns.
            int width = columns.GetVisibleFixedWidth();
            for (;;) {
                const TColumnIndex next =
                    up ? columns.GetPreviousVisibleColumn(column) : columns.GetNextVisibleColumn(column);
                if (next < 0 || (columns.Items(next).Options() & coFixed))
                    break;
                width += columns.Items(next).Width();
                if (width >= ClientWidth())
                    break;
                column = next;
            }
            if (columns.IsValidColumn(column))
                SetFocusedColumn(column);
        } else if (ctrl) {
            // Ctrl scrolls by a page and leaves the focus where it is.
            SetOffsetY(FOffsetY + (up ? pageHeight : -pageHeight));
        } else if (FFocusedNode) {
            PGridNode node = FFocusedNode;
            int sum = 0;
            for (;;) {
                PGridNode next = up ? GetPreviousVisible(node) : GetNextVisible(node);
                // Stops before the node that would fill the page. With a page of 100 and nodes of
                // 20 the focus moves by four, so a line of the old page stays in view.
                if (!next || sum + NodeHeight(next) >= pageHeight)
                    break;
                sum += NodeHeight(next);
                node = next;
            }
            SetFocusedNode(node);
        } else {
            SetFocusedNode(up ? GetFirstVisible() : GetLastVisible());
        }
        break;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        // The comparison swaps the two keys in a right to left tree: there Home yields true and
        // End false.
        const bool toEnd = (key == Qt::Key_End) != (direction < 0);
        TColumnIndex column = NoColumn;
        if (hasColumns) {
            column = toEnd ? columns.GetLastVisibleColumn() : columns.GetFirstVisibleColumn();
            // Columns that refuse the focus are skipped inwards. If all refuse, column ends below
            // zero and the focused column is kept.
            while (column >= 0 && !DoFocusChanging(FFocusedNode, FFocusedNode, FFocusedColumn, column))
                column = toEnd ? columns.GetPreviousVisibleColumn(column) : columns.GetNextVisibleColumn(column);
        }
        PGridNode node = toEnd ? GetLastVisible() : GetFirstVisible();
        const bool ctrlAlone = shift == Qt::ControlModifier;
        // In grid mode Home and End change the column and move to another node only with Ctrl.
        // Outside it they move to the node, and Ctrl alone just scrolls, in the branch below.
        if (!ctrlAlone || actAsGrid) {
            if (node && !(actAsGrid && !ctrl))
                SetFocusedNode(node);
            if (actAsGrid && !(selection & toFullRowSelect) && column >= 0)
                SetFocusedColumn(column);
        }
        if (ctrlAlone && !actAsGrid) {
            if (node)
                ScrollIntoView(node, selection & toCenterScrollIntoView,
                               !(FOptions->AutoOptions() & toDisableAutoscrollOnFocus));
            // End asks for the far end with the largest negative offset, Home for 0, in either
            // reading direction, because toEnd and direction flip together.
            SetOffsetX(toEnd == (direction > 0) ? -std::numeric_limits<int>::max() : 0);
        }
        break;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = key == Qt::Key_Left;
        if (ctrl) {
            const int step = FScrollBarOptions->HorizontalIncrement();
            // With a step of 20 and an offset of -60, Left gives -40, or -80 in a right to left
            // tree.
            SetOffsetX(FOffsetX + (left ? direction * step : -direction * step));
        } else if ((selection & toExtendedFocus) && actAsGrid) {
            const TColumnIndex column =
                left ? columns.GetPreviousVisibleColumn(FFocusedColumn) : columns.GetNextVisibleColumn(FFocusedColumn);
            if (column >= 0)
                SetFocusedColumn(column);
        } else if (!FFocusedNode) {
            SetFocusedNode(GetFirstVisible());
        } else if (left) {
            // A plain Left first closes an open node and only the next one goes to the parent.
            // With Shift it goes to the parent at once, since extending a selection must not close
            // nodes.
            if (Expanded(FFocusedNode) && HasChildren(FFocusedNode) && shift == Qt::NoModifier) {
                ToggleNode(FFocusedNode);
            } else if (FFocusedNode->Parent != FRoot) {
                PGridNode parent = FFocusedNode->Parent;
                if (handleMultiSelect) {
                    // A parent after the anchor means the selection shrinks, so the node being
                    // left is dropped. Otherwise it grows, and the siblings passed over have to be
                    // taken in as a range.
                    if (CompareNodePositions(parent, FRangeAnchor) > 0)
                        RemoveFromSelection(FFocusedNode);
                    else
                        doRangeSelect = true;
                }
                SetFocusedNode(parent);
            }
        } else {
            if (!Expanded(FFocusedNode) && HasChildren(FFocusedNode) && shift == Qt::NoModifier) {
                ToggleNode(FFocusedNode);
            } else if (PGridNode child = GetFirstVisibleChild(FFocusedNode)) {
                // A child still before the anchor means the step leads back towards it, so the
                // node being left drops out of the selection.
                if (handleMultiSelect && CompareNodePositions(child, FRangeAnchor) < 0)
                    RemoveFromSelection(FFocusedNode);
                SetFocusedNode(child);
            }
        }
        break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = key == Qt::Key_Up;
        if (ctrl) {
            // Only the view moves, by one default node height; the focus stays.
            SetOffsetY(FOffsetY + (up ? FDefaultNodeHeight : -int(FDefaultNodeHeight)));
            break;
        }
        // Without a focused node, Up enters the tree at the bottom and Down at the top.
        PGridNode target = FFocusedNode ? (up ? GetPreviousVisible(FFocusedNode) : GetNextVisible(FFocusedNode))
                                        : (up ? GetLastVisible() : GetFirstVisible());
        if (!target) {
            InvalidateNode(FFocusedNode);
            break;
        }
        // The edit belongs to the node that is about to lose the focus, so it is finished first.
        if (InState(tsEditing))
            EndEditNode();
        if (handleMultiSelect && FFocusedNode && lastFocused) {
            // Moving back towards the anchor shrinks the selection. With the anchor on the third
            // node and the focus on the fifth, Shift+Up drops the fifth and focuses the fourth,
            // which is already selected.
            const int side = CompareNodePositions(lastFocused, FRangeAnchor);
            if ((up && side > 0) || (!up && side < 0))
                RemoveFromSelection(FFocusedNode);
        }
        if (!columns.IsValidColumn(FFocusedColumn) && MainColumn() > NoColumn)
            FFocusedColumn = MainColumn();
        SetFocusedNode(target);
        break;
    }
    default:
        break;
    }

    bool forceSelection = false;
    // A key that changes nothing, such as Down on the last node when it alone is selected, skips
    // the clearing. After a clearing, forceSelection has the focused node selected again even if
    // the focus did not move.
    if (clearPending && (FFocusedNode != lastFocused || SelectedCount() != 1)) {
        ClearSelection();
        forceSelection = true;
    }
    // A plain key makes the new node the anchor, from which later Shift moves measure.
    if (shift == Qt::NoModifier) {
        FRangeAnchor = FFocusedNode;
        FLastSelectionLevel = FFocusedNode ? int(GetNodeLevel(FFocusedNode)) : -1;
    }
    if (doRangeSelect && lastFocused && FFocusedNode && FRangeAnchor)
        ToggleSelection(lastFocused, FFocusedNode);
    // Comes after the clearing and the range toggle, so the focused node ends up selected even
    // where either of them took it out.
    if (FFocusedNode && (FFocusedNode != lastFocused || forceSelection) && !FFocusedNode->Has(vsSelected))
        AddToSelection(FFocusedNode);
    if (needInvalidate)
        Invalidate();
}

void TBaseGridTree::MoveFocusByTab(bool backwards)
{
    const TGridTreeColumns& columns = FHeader->Columns();
    PGridNode node = FFocusedNode;
    // Columns are walked from a focused node; without one Tab does nothing.
    if (!node)
        return;
    TColumnIndex column = FFocusedColumn;
    // Each node is passed at most once, so a tree that refuses every cell ends the walk.
    for (;;) {
        column = backwards ? columns.GetPreviousVisibleColumn(column) : columns.GetNextVisibleColumn(column);
        // Past the last column the walk goes on at the first column of the next visible node, and
        // backwards at the last column of the previous one. It ends without a change when there is
        // no further node or no visible column.
        if (column < 0) {
            node = backwards ? GetPreviousVisible(node) : GetNextVisible(node);
            if (!node)
                return;
            column = backwards ? columns.GetLastVisibleColumn() : columns.GetFirstVisibleColumn();
            if (column < 0)
                return;
        }
        // The handler is asked about each candidate while the focus is still on the old cell, so
        // refused cells are passed over without being focused.
        if (DoFocusChanging(FFocusedNode, node, FFocusedColumn, column))
            break;
    }
    if (node != FFocusedNode)
        DoFocusNode(node, false);
    if (column != FFocusedColumn) {
        // The new cell has been agreed to above, so the column is set directly, and DoFocusChanged
        // reports node and column once both are in place.
        FFocusedColumn = column;
        Invalidate();
    }
    DoFocusChanged(FFocusedNode, FFocusedColumn);
}

// --- Commands ---------------------------------------------------------------------------------------------

void TBaseGridTree::HandleCommandKey(int key, Qt::KeyboardModifiers shift, const QString& text)
{
    // The character decides, so "+" on the main keyboard acts as the keypad's.
    if (text == QLatin1String("*"))
        key = Qt::Key_Asterisk;
    else if (text == QLatin1String("+"))
        key = Qt::Key_Plus;
    else if (text == QLatin1String("-"))
        key = Qt::Key_Minus;
    else if (text == QLatin1String("/"))
        key = Qt::Key_Slash;
    const bool ctrl = shift & Qt::ControlModifier;
    const bool shiftKey = shift & Qt::ShiftModifier;
    const bool alt = shift & Qt::AltModifier;
    // While a search runs, plus, minus, asterisk and slash are characters of the text sought and
    // do not open or close nodes.
    const bool searching = InState(tsIncrementalSearching);

    switch (key) {
    case Qt::Key_Plus:
        if (searching)
            DoStateChange(tsIncrementalSearchPending);
        else if (!ctrl) {
            // Without Ctrl, Shift makes no difference, as many keyboards need it to type a plus.
            // Ctrl with Shift opens the whole tree, Ctrl alone fits the columns to their content.
            if (FFocusedNode && !Expanded(FFocusedNode) && HasChildren(FFocusedNode))
                ToggleNode(FFocusedNode);
        } else if (shiftKey)
            FullExpand();
        else
            FHeader->AutoFitColumns(true, smaUseColumnOption, NoColumn, NoColumn);
        break;
    case Qt::Key_Minus:
        if (searching)
            DoStateChange(tsIncrementalSearchPending);
        else if (!ctrl) {
            if (FFocusedNode && Expanded(FFocusedNode))
                ToggleNode(FFocusedNode);
        } else if (shiftKey)
            FullCollapse();
        else {
            // The counterpart of Ctrl and plus: visible columns that may be resized go back to
            // their last width, the others keep theirs.
            TGridTreeColumns& columns = FHeader->Columns();
            for (TColumnIndex i = 0; i < columns.Count(); ++i) {
                TGridTreeColumn& column = columns.Items(i);
                if ((column.Options() & coVisible) && (column.Options() & coResizable))
                    column.RestoreLastWidth();
            }
        }
        break;
    case Qt::Key_Asterisk:
        if (searching)
            DoStateChange(tsIncrementalSearchPending);
        else if (FFocusedNode)
            FullExpand(FFocusedNode);
        break;
    case Qt::Key_Slash:
        if (searching)
            DoStateChange(tsIncrementalSearchPending);
        else if (FFocusedNode)
            FullCollapse(FFocusedNode);
        break;
    case Qt::Key_Escape:
        // Escape ends one thing at a time: during a mouse selection an edit is left alone.
        if (IsMouseSelecting()) {
            DoStateChange(0, tsDrawSelPending | tsDrawSelecting);
            Invalidate();
        } else {
            CancelEditNode();
        }
        break;
    case Qt::Key_Space: {
        // A node with a check box takes the space bar even in the middle of a search; on other
        // nodes the space is a character to search for.
        const bool checkable =
            (FOptions->MiscOptions() & toCheckSupport) && FFocusedNode && FFocusedNode->CheckType != ctNone;
        if (!checkable) {
            DoStateChange(tsIncrementalSearchPending);
        } else {
            PressCheckBox(FFocusedNode, tsKeyCheckPending);
        }
        break;
    }
    case Qt::Key_Menu:
        OpenMenuAtFocus();
        break;
    case Qt::Key_F10:
        // Compared for equality, so F10 with Ctrl or Alt added opens no menu.
        if (shift == Qt::ShiftModifier)
            OpenMenuAtFocus();
        break;
    case Qt::Key_F1:
        if (OnGetHelpContext) {
            // A context of 0 stands for no help topic, and then the handler is not called.
            const int context = FindHelpContext();
            if (context != 0 && ContextHelpHandler)
                ContextHelpHandler(context);
        }
        break;
    case Qt::Key_F2:
        if (shift == Qt::NoModifier && FFocusedNode && CanEdit(FFocusedNode, FFocusedColumn)) {
            // The column is set before DoEdit, which is given neither node nor column.
            FEditColumn = FFocusedColumn;
            DoEdit();
        }
        break;
    default:
        if (key == Qt::Key_A && ctrl) {
            if (FOptions->SelectionOptions() & toMultiSelect)
                SelectAll(true);
        } else if (!ctrl && !alt && !text.isEmpty() && text.at(0) >= QLatin1Char(' ')) {
            DoStateChange(tsIncrementalSearchPending);
        }
        break;
    }
}

// One handler serves all trees. It is empty until the program sets it, and F1 then opens nothing.
std::function<void(int)> TBaseGridTree::ContextHelpHandler;

int TBaseGridTree::FindHelpContext()
{
    int context = 0;
    // The focused node is asked first, then its ancestors up to but not including FRoot, and the
    // first answer other than 0 wins. OnGetHelpContext is called without a test, so the caller
    // must have made sure it is set.
    for (PGridNode run = FFocusedNode; run && run != FRoot && context == 0; run = run->Parent)
        OnGetHelpContext(this, run, FFocusedColumn, context);
    if (context != 0)
        return context;
    if (FHelpContext != 0)
        return FHelpContext;
    // Last come the widgets around the tree. A widget without a "HelpContext" property reads as 0
    // and the walk goes on outwards.
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* tree = dynamic_cast<TBaseGridTree*>(parent); tree && tree->HelpContext() != 0)
            return tree->HelpContext();
        if (const int own = parent->property("HelpContext").toInt(); own != 0)
            return own;
    }
    return 0;
}

void TBaseGridTree::OpenMenuAtFocus()
{
    // The middle of the client area is used when no node has the focus.
    QPoint point(ClientWidth() / 2, ClientHeight() / 2);
    if (FFocusedNode) {
        const TGridTreeColumns& columns = FHeader->Columns();
        const TColumnIndex column = columns.IsValidColumn(FFocusedColumn) ? FFocusedColumn : NoColumn;
        const QRect r = GetDisplayRect(FFocusedNode, column, true);
        const int space = column >= 0 ? columns.Items(column).Width() : ClientWidth();
        // The menu opens at the middle of the text, counting no more than the column's width. A
        // text 300 wide in a column of 100, starting at 20, gives x = 70 and not 170.
        const int width = std::min(DoGetNodeWidth(FFocusedNode, column, nullptr), space);
        point = QPoint(r.left() + width / 2, r.center().y());
        DoPopupMenu(FFocusedNode, column, point);
    }
    // One menu per request: the control's own only when the node had none.
    WMContextMenu(point);
    // The mark holds for this request only; left in place it would carry over to the next one.
    DoStateChange(0, tsPopupMenuShown);
}

// --- Incremental search ------------------------------------------------------------------------------------

int TBaseGridTree::DoIncrementalSearch(PGridNode node, const QString& text)
{
    // As in a comparison, 0 means a match. Without a handler every node matches.
    int result = 0;
    if (OnIncrementalSearch)
        OnIncrementalSearch(this, node, text, result);
    return result;
}

void TBaseGridTree::HandleIncrementalSearch(const QString& character)
{
    if (FIncrementalSearch == isNone || character.isEmpty())
        return;
    DoStateChange(tsIncrementalSearching);
    const bool isBackspace = character == QLatin1String("\b");
    // Used on each way out from here on, so the time limit runs anew from the latest key, whether
    // it found something or not.
    const auto finish = [this] { FTimers.SetTimer(SearchTimer, FSearchTimeout); };
    if (isBackspace && FSearchBuffer.isEmpty()) {
        finish();
        return;
    }

    PGridNode start = nullptr;
    if (FSearchStart == ssFocusedNode)
        start = FFocusedNode;
    else if (FSearchStart == ssLastHit)
        start = FLastSearchNode;
    // A start node that the chosen walk would not visit is dropped, since the walk could never
    // come back to it and end there.
    if (start && FIncrementalSearch == isInitializedOnly && !start->Has(vsInitialized))
        start = nullptr;
    if (start && FIncrementalSearch == isVisibleOnly && (!FullyVisible(start) || IsEffectivelyFiltered(start)))
        start = nullptr;

    bool forward = FSearchDirection == sdForward;
    // Backspace searches against the set direction, back towards earlier hits for the shortened
    // text.
    if (isBackspace)
        forward = !forward;
    // Typing the same single character again means the next match, not a longer text. With "a" in
    // the buffer a second "a" moves on, unless the start node matches "aa"; then the text becomes
    // "aa".
    const bool repeated = !isBackspace && FSearchBuffer == character &&
                          (!start || DoIncrementalSearch(start, FSearchBuffer + character) != 0);

    // One step of the walk, wrapping at either end.
    const auto first = [&]() -> PGridNode {
        switch (FIncrementalSearch) {
        case isInitializedOnly:
            return forward ? GetFirstNoInit() : GetLastNoInit();
        case isVisibleOnly:
            return forward ? GetFirstVisible() : GetLastVisible();
        default:
            return forward ? GetFirst() : GetLast();
        }
    };
    // The walk uses the same kind of step as first, so both visit the same set of nodes. It yields
    // null only when that set is empty.
    const auto advance = [&](PGridNode node) -> PGridNode {
        PGridNode next = nullptr;
        switch (FIncrementalSearch) {
        case isInitializedOnly:
            next = forward ? GetNextNoInit(node) : GetPreviousNoInit(node);
            break;
        case isVisibleOnly:
            next = forward ? GetNextVisible(node) : GetPreviousVisible(node);
            break;
        default:
            next = forward ? GetNext(node) : GetPrevious(node);
            break;
        }
        return next ? next : first();
    };

    QString text;
    if (repeated)
        text = FSearchBuffer;
    else if (isBackspace)
        text = WithoutLastCodePoint(FSearchBuffer);
    else
        text = FSearchBuffer + character;

    PGridNode node = start;
    // A longer text may still fit the start node, so that one is tested first. A new, repeated or
    // shortened text begins one step further on.
    if (FSearchBuffer.isEmpty() || !start || repeated || isBackspace)
        node = start ? advance(start) : first();
    // The walk ends where it began: back at the start node, or, starting
    // from no node, back at the first node it offered.
    PGridNode found = nullptr;
    PGridNode firstOffered = node;
    // Asking about nodes may change the tree, so the first node might not come round again. The
    // count of nodes plus one ends the loop in any case.
    uint64_t budget = uint64_t(TotalCountNoInit()) + 1;
    while (node && budget-- > 0) {
        if (DoIncrementalSearch(node, text) == 0) {
            found = node;
            break;
        }
        node = advance(node);
        if (node == firstOffered || (start && node == start && node != firstOffered))
            break;
    }

    if (found) {
        ClearSelection();
        // The typed text is taken over only on a hit. After a miss the buffer keeps the last text
        // that matched, and the next key extends that one.
        FSearchBuffer = text;
        FLastSearchNode = found;
        SetFocusedNode(found);
        SetSelected(found, true);
    } else {
        QApplication::beep();
    }
    finish();
}
