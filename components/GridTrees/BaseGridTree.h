#pragma once
// The tree/grid control: a tree of fixed-size node records, filled on demand, with
// per-node user data under one hidden root, with running totals (count and
// height of every subtree) so that scrolling, painting and hit tests never
// walk the whole tree. Methods are split over files by topic:
// BaseGridTreeNodes.cpp (store, initialisation, visibility, update bracket),
// BaseGridTreeWalks.cpp (navigation), BaseGridTreeSelection.cpp,
// BaseGridTreeEvents.cpp (dispatchers and notifications) and
// BaseGridTreeColumns.cpp (header, columns and the focused column).
#include "components/GridTrees/GridDataObject.h"
#include "components/GridTrees/GridDragImage.h"
#include "components/GridTrees/GridEditLink.h"
#include "components/GridTrees/GridHeader.h"
#include "components/GridTrees/GridNodeStream.h"
#include "components/GridTrees/GridTreeColors.h"
#include "components/GridTrees/GridTreeOptions.h"
#include "components/GridTrees/GridTreeTypes.h"
#include "components/GridTrees/NodeAllocator.h"
#include "platform/ImageList.h"
#include "platform/Timers.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QDrag>
#include <QImage>
#include <QPointer>

#include <algorithm>
#include <array>
#include <atomic>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

class QAccessibleEvent;
class TValidationWorker;

class TBaseGridTree : public QAbstractScrollArea
{
public:
    // Timer ids of the tree window.
    enum TTimerId
    {
        ExpandTimer = 1,
        EditTimer = 2,
        HeaderTimer = 3,
        ScrollTimer = 4,
        ChangeTimer = 5,
        StructureChangeTimer = 6,
        SearchTimer = 7,
    };

    // Makes the tree's options object; descendants hand in their own kind.
    using TOptionsFactory = std::function<std::unique_ptr<TCustomGridTreeOptions>(TBaseGridTree*)>;
    explicit TBaseGridTree(QWidget* parent = nullptr, const TOptionsFactory& optionsFactory = nullptr);
    ~TBaseGridTree() override;

    // --- Events (fired only when assigned) ---------------------------------------
    std::function<void(TBaseGridTree*, int& nodeDataSize)> OnGetNodeDataSize;
    std::function<void(TBaseGridTree*, PGridNode parent, PGridNode node, TGridNodeInitStates&)> OnInitNode;
    std::function<void(TBaseGridTree*, PGridNode node, uint32_t& childCount)> OnInitChildren;
    std::function<void(TBaseGridTree*, PGridNode node)> OnFreeNode;
    std::function<void(TBaseGridTree*, PGridNode node)> OnChange;
    std::function<void(TBaseGridTree*, PGridNode node, TChangeReason)> OnStructureChange;
    std::function<void(TBaseGridTree*, TGridTreeStates enter, TGridTreeStates leave)> OnStateChange;
    std::function<void(TBaseGridTree*, TVTUpdateState)> OnUpdating;
    std::function<void(TBaseGridTree*, PGridNode oldNode, PGridNode newNode, TColumnIndex oldColumn,
                       TColumnIndex newColumn, bool& allowed)>
        OnFocusChanging;
    std::function<void(TBaseGridTree*, PGridNode node, TColumnIndex column)> OnFocusChanged;
    std::function<void(TBaseGridTree*, PGridNode node, int& height)> OnMeasureItem;
    std::function<void(TBaseGridTree*, PGridNode node)> OnResetNode;
    std::function<void(TBaseGridTree*, PGridNode node, bool& allowed)> OnExpanding;
    std::function<void(TBaseGridTree*, PGridNode node)> OnExpanded;
    std::function<void(TBaseGridTree*, PGridNode node, bool& allowed)> OnCollapsing;
    std::function<void(TBaseGridTree*, PGridNode node)> OnCollapsed;
    // A left click (button down and up in the client area) after the tree's
    // own handling, and a left double click before it (BaseGridTreeOwnerEvents.cpp).
    std::function<void(TBaseGridTree*)> OnClick;
    std::function<void(TBaseGridTree*)> OnDblClick;
    // The owner's data object for the clipboard or a drag; nullptr leaves the tree's own.
    std::function<void(TBaseGridTree*, QMimeData*& dataObject)> OnCreateDataObject;
    // A format of the tree's data object that the tree itself does not render
    // (one the owner added); `data` starts null, and null means not rendered.
    std::function<void(TBaseGridTree*, const QString& mimeType, bool forClipboard, QByteArray& data)>
        OnRenderOLEData;
    // Whether a cell counts as empty (for spanning and hit tests); starts true.
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, bool& isEmpty)> OnGetCellIsEmpty;

    // --- Node store ----------------------------------------------------------------
    // Appends a node to `parent` (nullptr: the root); nullptr on a read-only tree.
    // With `userData`, the pointer is stored at the start of the node's data.
    virtual PGridNode AddChild(PGridNode parent, void* userData = nullptr);
    void DeleteNode(PGridNode node, bool reindex = true);
    void DeleteChildren(PGridNode node, bool resetHasChildren = false);
    virtual void Clear();
    void* GetNodeData(PGridNode node) const;
    template <typename T> T* GetNodeData(PGridNode node) const { return static_cast<T*>(GetNodeData(node)); }

    virtual void BeginUpdate();
    virtual void EndUpdate();
    uint32_t UpdateCount() const { return FUpdateCount; }

    uint32_t RootNodeCount() const { return FRoot->ChildCount; }
    void SetRootNodeCount(uint32_t value);
    uint32_t ChildCount(PGridNode node) const;
    void SetChildCount(PGridNode node, uint32_t newChildCount);
    // Number of nodes; initialises every node first.
    uint32_t TotalCount();
    // Number of nodes without initialising anything.
    uint32_t TotalCountNoInit() const { return FRoot->TotalCount - 1; }
    uint32_t VisibleCount() const { return FVisibleCount; }
    // Grows with every change of the shown rows' order or number (an insert,
    // a delete, a sort, a hidden or expanded node): what remembers rows by
    // place compares it.
    uint64_t ShownRowsChanges() const { return FCacheInvalidations; }
    // Whether every change of the shown rows since ShownRowsChanges() was
    // `since` only added rows to the root after its last child or took its
    // last children away; then `Kept` says how many of the root's first
    // children stayed in their places throughout. Whatever numbers the rows
    // keeps its numbers of those.
    struct TRowsAtTheEnd
    {
        bool Only = false;
        uint32_t Kept = 0;
    };
    TRowsAtTheEnd RowsChangedOnlyAtTheEnd(uint64_t since) const;
    // Grows with every change of a chain of siblings (a node linked in or
    // out, children made or dropped, a sort): what holds a node's children
    // in their order compares it.
    uint64_t SiblingOrderChanges() const { return FSiblingOrderChanges; }
    // The same but for children added to the root after its last one or the
    // root's last child taken: what keeps nodes by their place among their
    // siblings, and is told of nodes that come and go, compares it.
    uint64_t SiblingOrderChangesBeforeTheEnd() const { return FSiblingOrderChangesBeforeTheEnd; }
    int NodeDataSize() const { return FNodeDataSize; }
    void SetNodeDataSize(int value);
    uint16_t DefaultNodeHeight() const { return FDefaultNodeHeight; }
    void SetDefaultNodeHeight(uint16_t value);
    uint16_t NodeHeight(PGridNode node);
    void SetNodeHeight(PGridNode node, uint16_t value);
    // Position among the siblings; always right, also inside update brackets.
    uint32_t GetNodeIndex(PGridNode node);
    PGridNode RootNode() const { return FRoot; }
    // Height of everything that can be scrolled.
    uint32_t TotalHeight() const { return FRoot->TotalHeight - FRoot->NodeHeight; }

    bool FullyVisible(PGridNode node) const;
    bool VisiblePath(PGridNode node) const;
    bool IsVisible(PGridNode node);
    void SetIsVisible(PGridNode node, bool value);
    bool IsEffectivelyFiltered(PGridNode node) const;
    bool IsEffectivelyVisible(PGridNode node) const;
    bool Expanded(PGridNode node) const { return node && node->Has(vsExpanded); }
    void SetExpanded(PGridNode node, bool value);
    bool HasChildren(PGridNode node) const { return node && node->Has(vsHasChildren); }
    int CompareNodePositions(PGridNode node1, PGridNode node2, bool considerChildrenAbove = false);

    virtual void InitNode(PGridNode node);
    virtual void InitChildren(PGridNode node);
    // Expands or collapses a node, creating its children on first expansion.
    virtual void ToggleNode(PGridNode node);

    // --- Walks ---------------------------------------------------------------------------
    PGridNode GetFirst(bool considerChildrenAbove = false);
    PGridNode GetFirstNoInit(bool considerChildrenAbove = false);
    PGridNode GetFirstInitialized(bool considerChildrenAbove = false);
    PGridNode GetFirstChild(PGridNode node);
    PGridNode GetFirstChildNoInit(PGridNode node) const;
    PGridNode GetLastChild(PGridNode node);
    PGridNode GetLastChildNoInit(PGridNode node) const;
    PGridNode GetLast(PGridNode node = nullptr, bool considerChildrenAbove = false);
    PGridNode GetLastNoInit(PGridNode node = nullptr, bool considerChildrenAbove = false);
    PGridNode GetNext(PGridNode node, bool considerChildrenAbove = false);
    PGridNode GetNextNoInit(PGridNode node, bool considerChildrenAbove = false);
    PGridNode GetNextInitialized(PGridNode node, bool considerChildrenAbove = false);
    PGridNode GetPrevious(PGridNode node, bool considerChildrenAbove = false);
    PGridNode GetPreviousNoInit(PGridNode node, bool considerChildrenAbove = false);
    PGridNode GetNextSibling(PGridNode node);
    PGridNode GetPreviousSibling(PGridNode node);
    PGridNode GetNextVisible(PGridNode node, bool considerChildrenAbove = true);
    PGridNode GetNextVisibleNoInit(PGridNode node, bool considerChildrenAbove = true);
    PGridNode GetPreviousVisible(PGridNode node, bool considerChildrenAbove = true);
    PGridNode GetPreviousVisibleNoInit(PGridNode node, bool considerChildrenAbove = true);
    PGridNode GetFirstVisible(PGridNode node = nullptr, bool considerChildrenAbove = true, bool includeFiltered = false);
    PGridNode GetFirstVisibleNoInit(PGridNode node = nullptr, bool considerChildrenAbove = true,
                                    bool includeFiltered = false);
    PGridNode GetFirstVisibleChild(PGridNode node, bool includeFiltered = false);
    PGridNode GetFirstVisibleChildNoInit(PGridNode node, bool includeFiltered = false);
    PGridNode GetLastVisible(PGridNode node = nullptr, bool considerChildrenAbove = true, bool includeFiltered = false);
    PGridNode GetLastVisibleNoInit(PGridNode node = nullptr, bool considerChildrenAbove = true,
                                   bool includeFiltered = false);
    PGridNode GetLastVisibleChild(PGridNode node, bool includeFiltered = false);
    PGridNode GetLastVisibleChildNoInit(PGridNode node, bool includeFiltered = false);
    PGridNode GetNextVisibleSibling(PGridNode node, bool includeFiltered = false);
    PGridNode GetNextVisibleSiblingNoInit(PGridNode node, bool includeFiltered = false);
    PGridNode GetPreviousVisibleSibling(PGridNode node, bool includeFiltered = false);
    PGridNode GetPreviousVisibleSiblingNoInit(PGridNode node, bool includeFiltered = false);
    PGridNode GetVisibleParent(PGridNode node, bool includeFiltered = false);
    PGridNode GetFirstSelected(bool considerChildrenAbove = false);
    PGridNode GetNextSelected(PGridNode node, bool considerChildrenAbove = false);
    PGridNode GetFirstCutCopy(bool considerChildrenAbove = false);
    PGridNode GetNextCutCopy(PGridNode node, bool considerChildrenAbove = false);
    uint32_t GetNodeLevel(PGridNode node) const;
    bool HasAsParent(PGridNode node, PGridNode potentialParent) const;
    TNodeArray GetSortedSelection(bool resolve);
    TNodeArray GetSortedCutCopySet(bool resolve);

    // --- Selection -------------------------------------------------------------------------
    bool Selected(PGridNode node) const { return node && node->Has(vsSelected); }
    void SetSelected(PGridNode node, bool value);
    // Selected nodes, not counting entries marked for removal in an update bracket.
    uint32_t SelectedCount() const { return FSelectionCount - FMarkedSelectionCount; }
    void ClearSelection();
    void SelectNodes(PGridNode startNode, PGridNode endNode, bool addOnly);
    void ToggleSelection(PGridNode startNode, PGridNode endNode);
    void UnselectNodes(PGridNode startNode, PGridNode endNode);
    bool SelectionLocked() const { return FSelectionLocked; }
    void SetSelectionLocked(bool value) { FSelectionLocked = value; }
    PGridNode RangeAnchor() const { return FRangeAnchor; }
    void MarkCutCopyNodes();
    // The selection array as held: ascending node addresses.
    const TNodeArray& SelectionArray() const { return FSelection; }

    // Compacts `array` over its marked entries (pointer + 1); returns the new
    // count, or -1 for an empty array.
    static int PackArray(TNodeArray& array, int count);

    // --- Focus --------------------------------------------------------------------------------
    PGridNode FocusedNode() const { return FFocusedNode; }
    // Copies the properties a tree can share from another tree (not on a
    // read-only tree): look, options, header, image lists, node data size
    // and root node count.
    virtual void Assign(const TBaseGridTree& source);
    // Whether the tree can take the keyboard focus now: it accepts focus and
    // it and its window are enabled and shown.
    bool CanFocus() const;
    TAlignment GetControlsAlignment() const { return FAlignment; }
    // The window frame as negative offsets (0, 0 without a frame).
    QSize GetBorderDimensions() const;
    // Asks DoFocusChanging; OnFocusChanged fires when the focus really moved.
    void SetFocusedNode(PGridNode node);
    // Focuses a node and a column at once (an invalid column keeps the
    // current one); OnFocusChanged fires when either changed.
    virtual void SetFocusedNodeAndColumn(PGridNode node, TColumnIndex column);
    TColumnIndex FocusedColumn() const { return FFocusedColumn; }
    PGridNode HotNode() const { return FCurrentHotNode; }
    PGridNode DropTargetNode() const { return FDropTargetNode; }

    // --- States, options, misc ---------------------------------------------------------------
    TGridTreeStates TreeStates() const { return FStates; }
    bool InState(TGridTreeStates states) const { return (FStates & states) != 0; }
    TCustomGridTreeOptions& TreeOptions() { return *FOptions; }
    const TCustomGridTreeOptions& TreeOptions() const { return *FOptions; }
    void SetTreeOptions(const TCustomGridTreeOptions& options) { FOptions->Assign(options); }
    int ChangeDelay() const { return FChangeDelay; }
    void SetChangeDelay(int value) { FChangeDelay = value; }
    bool IsLoading() const { return FLoading; }
    bool IsDestroying() const { return FDestroying; }
    // Loading phase (BaseGridTreeLoading.cpp): between BeginLoading and Loaded
    // property setters only store their values and RootNodeCount is only
    // recorded; Loaded creates the recorded nodes and settles the header.
    void BeginLoading();
    virtual void Loaded();

    void BeginOperation();
    void EndOperation();
    bool OperationCanceled() const { return FOperationCount > 0 && FOperationCanceled; }
    void CancelOperation() { FOperationCanceled = FOperationCount > 0; }

    // Reserves per-node internal data (rounded up to 4 bytes); returns its
    // offset. Only before any node exists.
    uint32_t AllocateInternalDataArea(uint32_t size);

    // --- Repaint hooks ---------------------------------------------------------------------------
    virtual void Invalidate();
    // Repaint requests; nothing inside an update bracket (RepaintNode excepted).
    virtual QRect InvalidateNode(PGridNode node);
    virtual void InvalidateToBottom(PGridNode node);
    void InvalidateColumn(TColumnIndex column);
    void RepaintNode(PGridNode node);
    virtual void UpdateScrollBars(bool doRepaint);
    // Cache hooks of the position cache (validated in the background).
    virtual void InvalidateCache();
    virtual void ValidateCache();
    virtual void InterruptValidation();
    // Validates the cache once control returns to the event loop, however
    // many changes ask for it before then, and renumbers the siblings that
    // deletions left stale; a run of single changes thus costs one walk.
    void ValidateCacheLater();
    // In-place editing hooks; without an edit running they succeed at once.
    virtual bool CancelEditNode();
    virtual bool EndEditNode();
    // Scrolls a node into view; true when something scrolled.
    virtual bool ScrollIntoView(PGridNode node, bool center, bool horizontally = false);

    void DoStateChange(TGridTreeStates enter, TGridTreeStates leave = 0);

    // --- Header and columns (BaseGridTreeColumns.cpp) ------------------------------------------------
    TVTHeader* Header() const { return FHeader.get(); }
    // Moves the focus to another column of the focused row, if DoFocusChanging allows.
    void SetFocusedColumn(TColumnIndex column);
    TColumnIndex EditColumn() const { return FEditColumn; }
    // Widest content of a column over the visible nodes, at least its caption's width.
    virtual int GetMaxColumnWidth(TColumnIndex column, bool useSmartColumnWidth = false);
    // Painting geometry: the client area and the horizontal offset as painting
    // uses it (the positive amount scrolled).
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    virtual int EffectiveOffsetX() const;
    virtual bool UseRightToLeftAlignment() const;
    virtual int ComputeRTLOffset(bool excludeScrollBar = false) const;
    // Places the header widget above the viewport with the header's height.
    virtual void UpdateHeaderRect();
    // Gives a header column's own check box its next state.
    void UpdateColumnCheckState(TGridTreeColumn& column);
    virtual TCheckState DetermineNextCheckState(TCheckType checkType, TCheckState checkState) const;

    // Header and column events; the sender is the header except for the column clicks.
    std::function<void(TVTHeader*, THeaderPaintInfo&, THeaderPaintElements)> OnAdvancedHeaderDraw;
    std::function<void(TVTHeader*, QCursor&)> OnGetHeaderCursor;
    std::function<void(TVTHeader*, const TVTHeaderHitInfo&)> OnHeaderClick;
    std::function<void(TVTHeader*, const TVTHeaderHitInfo&)> OnHeaderDblClick;
    std::function<void(TVTHeader*, TColumnIndex, TColumnPosition oldPosition)> OnHeaderDragged;
    std::function<void(TVTHeader*, TColumnIndex, QPoint dropPosition)> OnHeaderDraggedOut;
    std::function<void(TVTHeader*, TColumnIndex, bool& allowed)> OnHeaderDragging;
    std::function<void(TVTHeader*, TCanvas&, TGridTreeColumn*, const QRect&, bool hover, bool pressed, TVTDropMarkMode)>
        OnHeaderDraw;
    std::function<void(TVTHeader*, THeaderPaintInfo&, THeaderPaintElements&)> OnHeaderDrawQueryElements;
    std::function<void(TVTHeader*, Qt::MouseButton, TShiftState, int x, int y)> OnHeaderMouseDown;
    std::function<void(TVTHeader*, TShiftState, int x, int y)> OnHeaderMouseMove;
    std::function<void(TVTHeader*, Qt::MouseButton, TShiftState, int x, int y)> OnHeaderMouseUp;
    std::function<void(TBaseGridTree*, TColumnIndex, TShiftState)> OnColumnClick;
    std::function<void(TBaseGridTree*, TColumnIndex, TShiftState)> OnColumnDblClick;
    std::function<void(TVTHeader*, TColumnIndex)> OnColumnResize;
    std::function<void(TVTHeader*, QPoint, TColumnIndex, bool& allowed)> OnCanSplitterResizeColumn;
    std::function<void(TVTHeader*, TColumnIndex, TShiftState)> OnBeforeColumnWidthTracking;
    std::function<void(TVTHeader*, TColumnIndex, TShiftState, QPoint& trackPoint, QPoint, bool& allowed)>
        OnColumnWidthTracking;
    std::function<void(TVTHeader*, TColumnIndex)> OnAfterColumnWidthTracking;
    std::function<void(TVTHeader*, TShiftState)> OnBeforeHeaderHeightTracking;
    std::function<void(TVTHeader*, QPoint&, TShiftState, bool& allowed)> OnHeaderHeightTracking;
    std::function<void(TVTHeader*)> OnAfterHeaderHeightTracking;
    std::function<void(TVTHeader*, TColumnIndex, TShiftState, QPoint, bool& allowed)> OnColumnWidthDblClickResize;
    std::function<void(TVTHeader*, QPoint&, TShiftState, bool& allowed)> OnHeaderHeightDblClickResize;
    std::function<void(TVTHeader*, TSmartAutoFitType&)> OnBeforeAutoFitColumns;
    std::function<void(TVTHeader*, TColumnIndex, TSmartAutoFitType&, bool& allowed)> OnBeforeAutoFitColumn;
    std::function<void(TVTHeader*, TColumnIndex)> OnAfterAutoFitColumn;
    std::function<void(TVTHeader*)> OnAfterAutoFitColumns;
    std::function<void(TVTHeader*, TColumnIndex, bool& useSmartColumnWidth)> OnBeforeGetMaxColumnWidth;
    std::function<void(TVTHeader*, TColumnIndex, int& maxWidth)> OnAfterGetMaxColumnWidth;
    // Sender: the tree; node nullptr when the header asks.
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, QPoint, bool& askParent, QMenu*& menu)> OnGetPopupMenu;
    // Formats the owner offers beside the tree's own, appended after them; the
    // entries must outlive every data object made while the handler is set.
    std::function<void(TBaseGridTree*, std::vector<const TClipboardFormatEntry*>& formats)> OnGetUserClipboardFormats;

protected:
    // --- Dispatchers ------------------------------------------------------------------------------
    virtual void DoChange(PGridNode node);
    virtual void DoStructureChange(PGridNode node, TChangeReason reason);
    virtual void DoFreeNode(PGridNode node);
    virtual int DoGetNodeDataSize();
    virtual void DoInitNode(PGridNode parent, PGridNode node, TGridNodeInitStates& initStates);
    virtual void DoInitChildren(PGridNode node, uint32_t& childCount);
    virtual void DoUpdating(TVTUpdateState state);
    virtual bool DoFocusChanging(PGridNode oldNode, PGridNode newNode, TColumnIndex oldColumn,
                                 TColumnIndex newColumn);
    virtual void DoFocusChanged(PGridNode node, TColumnIndex column);
    virtual void DoFocusNode(PGridNode node, bool ask);
    virtual void DoMeasureItem(PGridNode node, int& height);
    virtual bool DoExpanding(PGridNode node);
    virtual void DoExpanded(PGridNode node);
    virtual bool DoCollapsing(PGridNode node);
    virtual void DoCollapsed(PGridNode node);
    // Tells assistive technology (through Qt's accessibility) that the focus
    // moved or that a node was expanded or collapsed; nothing while
    // accessibility is inactive (BaseGridTreeAccessibility.cpp).
    void NotifyAccessibleFocusChanged();
    void NotifyAccessibleExpandedChanged();
    // The selection changed (`node` the one changed node, or nullptr for several),
    // and the text of a row may have changed.
    void NotifyAccessibleSelectionChanged(PGridNode node);
    void NotifyAccessibleTextChanged(PGridNode node);
    // The row of a node among the shown rows, as assistive technology counts
    // them; -1 for none or while accessibility is inactive.
    int AccessibleRowOf(PGridNode node);
    // The row's name and value may have changed: a reader asks it again.
    void NotifyAccessibleNameAndValue(int row);
    // Hands one notice to Qt's accessibility (which drops it while inactive).
    virtual void UpdateAccessibility(QAccessibleEvent& event);
    // Sorting hooks run after structure changes when the auto-sort option is on.
    virtual void SortChildrenIfAutoSort(PGridNode node);
    virtual void SortTreeIfAutoSort();
    // Whether a column may take the focus: NoColumn while there are no columns.
    virtual bool ColumnAllowsFocus(TColumnIndex column) const;
    // The header's main column, or NoColumn without columns.
    virtual TColumnIndex MainColumn() const;
    // The first visible column that may take the focus, or NoColumn.
    virtual TColumnIndex FirstFocusableColumn() const;

    // --- Header and column dispatchers and hooks (BaseGridTreeColumns.cpp) ------------------------------
    // Makes the columns of the header (the column class of this tree).
    virtual std::unique_ptr<TGridTreeColumn> CreateColumn(TGridTreeColumns* owner);
    virtual void MainColumnChanged();
    // A column left the collection: the focused and the edit column follow.
    virtual void ColumnDeleted(TColumnIndex index);
    // The columns were renumbered by a move in the collection.
    virtual void ColumnIndexChanged(TColumnIndex oldIndex, TColumnIndex newIndex);
    virtual void DoAdvancedHeaderDraw(THeaderPaintInfo& paintInfo, THeaderPaintElements elements);
    virtual void DoGetHeaderCursor(QCursor& cursor);
    virtual void DoHeaderClick(const TVTHeaderHitInfo& hitInfo);
    virtual void DoHeaderDblClick(const TVTHeaderHitInfo& hitInfo);
    virtual void DoHeaderDragged(TColumnIndex column, TColumnPosition oldPosition);
    virtual void DoHeaderDraggedOut(TColumnIndex column, QPoint dropPosition);
    virtual bool DoHeaderDragging(TColumnIndex column);
    virtual void DoHeaderDraw(TCanvas& canvas, TGridTreeColumn* column, const QRect& r, bool hover, bool pressed,
                              TVTDropMarkMode dropMark);
    virtual void DoHeaderDrawQueryElements(THeaderPaintInfo& paintInfo, THeaderPaintElements& elements);
    virtual void DoHeaderMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
    virtual void DoHeaderMouseMove(TShiftState shift, int x, int y);
    virtual void DoHeaderMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y);
    virtual void DoColumnClick(TColumnIndex column, TShiftState shift);
    virtual void DoColumnDblClick(TColumnIndex column, TShiftState shift);
    virtual void DoColumnResize(TColumnIndex column);
    // Width of a node's content in a column; the string tree measures its text.
    virtual int DoGetNodeWidth(PGridNode node, TColumnIndex column, TCanvas* canvas);

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    friend class TVTHeader;
    friend class TGridTreeColumns;
    friend class TGridTreeColumn;

    // --- Notifications -----------------------------------------------------------------------------
    void Change(PGridNode node);
    void StructureChanged(PGridNode node, TChangeReason reason);
    void AdviseChangeEvent(bool structureChange, PGridNode node, TChangeReason reason);

    // --- Store internals ----------------------------------------------------------------------------
    PGridNode MakeNewNode();
    void InternalConnectNode(PGridNode node, PGridNode destination, TBaseGridTree* target, TVTNodeAttachMode mode);
    void InternalDisconnectNode(PGridNode node, bool keepFocus, bool reindex = true);
    void AdjustTotalCount(PGridNode node, int64_t value, bool relative = false);
    void AdjustTotalHeight(PGridNode node, int64_t value, bool relative = false);
    void FixupTotalCount(PGridNode node);
    void FixupTotalHeight(PGridNode node);
    void DetermineHiddenChildrenFlag(PGridNode node);
    void DetermineHiddenChildrenFlagAllNodes();
    uint32_t CountVisibleChildren(PGridNode node) const;
    int GetLevelDifference(PGridNode node1, PGridNode node2) const;
    void ResolveIndexes(PGridNode parent);
    void ResolveAllIndexes();
    // Lifts two nodes, neither an ancestor of the other, to the two siblings
    // under their nearest common ancestor.
    void LiftToSiblings(PGridNode& node1, PGridNode& node2) const;
    // Forgets every pointer the tree keeps to a node that is going away.
    void ForgetNode(PGridNode node);

    // --- Selection internals --------------------------------------------------------------------------
    bool InternalAddToSelection(PGridNode node, bool forceInsert);
    bool InternalAddToSelection(TNodeArray& nodes, int count, bool forceInsert);
    void InternalRemoveFromSelection(PGridNode node);
    void InternalClearSelection();
    void AddToSelection(PGridNode node);
    void AddNodesToSelection(TNodeArray& nodes, int count, bool forceInsert);
    void RemoveFromSelection(PGridNode node);
    void ResetRangeAnchor();
    void HandleClickSelection(PGridNode lastFocused, PGridNode newNode, Qt::KeyboardModifiers shift,
                              bool dragPending);
    bool FindNodeInSelection(PGridNode node, int& index, int lowBound, int highBound) const;
    void CompactSelection();
    void InternalCacheNode(PGridNode node);
    void ClearTempCache();

    void timerEvent(QTimerEvent* event) override;
    virtual void ChangeOptions(TVTPaintOptions oldPaint, TVTPaintOptions newPaint);

    friend class TCustomGridTreeOptions;

    // --- Fields ------------------------------------------------------------------------------------------
    PGridNode FRoot = nullptr;
    TNodeAllocator FAllocator;
    int FNodeDataSize = -1;
    uint32_t FTotalInternalDataSize = 0;
    uint16_t FDefaultNodeHeight = 18;
    uint32_t FUpdateCount = 0;
    uint32_t FVisibleCount = 0;
    TGridTreeStates FStates = 0;
    std::unique_ptr<TCustomGridTreeOptions> FOptions;
    TTimerSet FTimers{this};
    int FChangeDelay = 0;
    bool FLoading = false;
    bool FDestroying = false;
    int FOperationCount = 0;
    bool FOperationCanceled = false;

    // Parents whose children's Index fields are stale after deletions.
    std::unordered_set<PGridNode> FStaleIndexParents;
    // A ValidateCacheLater call is waiting for the event loop.
    bool FValidationPosted = false;

    // Pointers to particular nodes; ForgetNode clears them when a node goes.
    PGridNode FFocusedNode = nullptr;
    // The row a delete takes away, while it is being taken: its focus and
    // selection go with it, and that is no change to tell a reader of.
    PGridNode FLeavingNode = nullptr;
    PGridNode FRangeAnchor = nullptr;
    PGridNode FLastChangedNode = nullptr;
    PGridNode FCurrentHotNode = nullptr;
    PGridNode FDropTargetNode = nullptr;
    PGridNode FLastSelected = nullptr;
    PGridNode FLastSearchNode = nullptr;
    PGridNode FLastDragTarget = nullptr;
    PGridNode FCheckNode = nullptr;
    PGridNode FLastStructureChangeNode = nullptr;
    TChangeReason FLastStructureChangeReason = crIgnore;
    TColumnIndex FFocusedColumn = NoColumn;
    TDropMode FLastDropMode = dmNowhere;
    TColumnIndex FEditColumn = NoColumn;
    std::unique_ptr<TVTHeader> FHeader;

    // Selection: ascending addresses; marked entries (pointer + 1) only
    // inside update brackets, counted in FMarkedSelectionCount.
    TNodeArray FSelection;
    uint32_t FSelectionCount = 0;
    uint32_t FMarkedSelectionCount = 0;
    bool FSelectionLocked = false;
    int FLastSelectionLevel = -1;
    TNodeArray FTempNodeCache;
    uint32_t FTempNodeCount = 0;

    // --- Step animation and the animated toggle (BaseGridTreeAnimation.cpp) ----------------------------------
public:
    // Called with the steps done so far and the steps since the last call;
    // false stops the animation. A last call with (0, 0) ends every run.
    using TAnimationCallback = std::function<bool(uint32_t step, uint32_t stepSize)>;
    // Runs `steps` steps over `duration` milliseconds from a timer, never in
    // a loop of its own: control returns at once. Nothing while an animation
    // runs; a duration of 0 runs nothing at all.
    void Animate(uint32_t steps, uint32_t duration, TAnimationCallback callback);
    // Takes the steps that are due by the animation clock (the timer calls it).
    void AdvanceAnimation();
    // Ends a running animation at once, with its last call.
    void FinishAnimation();
    // The animation clock in milliseconds; tests set their own.
    void SetAnimationClock(std::function<int64_t()> clock) { FAnimationClock = std::move(clock); }
    // Milliseconds of an animated expand or collapse; above 0 switches
    // toAnimatedToggle on, 0 switches it off.
    uint32_t AnimationDuration() const { return FAnimationDuration; }
    void SetAnimationDuration(uint32_t value);

protected:
    // Uncovers the rows of an expanded node, or closes the gap of a collapsed
    // one, over the tree's AnimationDuration.
    void StartToggleAnimation(PGridNode node, bool expanded);
    // Paints the client area while a toggle animation runs.
    void PaintToggleAnimation(TCanvas& canvas, const QRect& updateRect);
    struct TAnimationRun;
    struct TToggleAnimation
    {
        int NodeBottom = 0; // client y of the toggled node's bottom edge
        int Height = 0;     // height of the rows that appear or go
        int Shown = 0;      // uncovered so far (expanding) or closed so far (collapsing)
        bool Expanding = true;
        QPoint Offset;      // the scroll offsets the geometry above belongs to
    };
    std::shared_ptr<TAnimationRun> FAnimation;
    std::optional<TToggleAnimation> FToggleAnimation;
    std::function<int64_t()> FAnimationClock;
    uint32_t FAnimationDuration = 200;

    // --- Sorting and other public operations (BaseGridTreeSort.cpp, BaseGridTreeOperations.cpp) -----------
public:
    std::function<void(TBaseGridTree*, PGridNode node1, PGridNode node2, TColumnIndex column, int& result)>
        OnCompareNodes;

    // Sorts the children of `node` (nullptr: the top-level nodes), stably.
    virtual void Sort(PGridNode node, TColumnIndex column, TSortDirection direction, bool doInit = true);
    // Sorts every sibling chain; a column below NoColumn sorts nothing.
    virtual void SortTree(TColumnIndex column, TSortDirection direction, bool doInit = true);
    // Puts the children of `node` (nullptr: the top-level nodes) in the order
    // a caller sorted them in: order[i] is the place the child that goes to
    // place i had before. For a caller that sorts keys it read once, instead of having
    // each comparison read them; false, with nothing moved, when `order` is
    // not a reordering of every child.
    bool ReorderChildren(PGridNode node, const std::vector<uint32_t>& order);
    // The same with the children themselves in their new order, each child
    // of `node` once: a caller that gathered them spares a walk of the chain.
    bool ReorderChildren(PGridNode node, const std::vector<PGridNode>& children);
    virtual void FullExpand(PGridNode node = nullptr);
    virtual void FullCollapse(PGridNode node = nullptr);
    virtual void ReinitNode(PGridNode node, bool recursive);
    virtual void ReinitChildren(PGridNode node, bool recursive);
    virtual void ResetNode(PGridNode node);
    void ValidateNode(PGridNode node, bool recursive);
    void ValidateChildren(PGridNode node, bool recursive);
    void SelectAll(bool visibleOnly);
    virtual void DeleteSelectedNodes();
    bool IsEditing() const { return InState(tsEditing); }
    bool IsMouseSelecting() const { return InState(tsDrawSelPending | tsDrawSelecting); }

protected:
    virtual int DoCompareNodes(PGridNode node1, PGridNode node2, TColumnIndex column);
    virtual void DoResetNode(PGridNode node);
    PGridNode MergeSortChain(PGridNode& head, uint32_t count, TColumnIndex column, TSortDirection direction);

    // --- Geometry, scrolling and hit testing (BaseGridTreeGeometry.cpp) -----------------------------------
public:
    // Where a point lies relative to a row (bits of THitPositions).
    enum THitPosition : uint32_t
    {
        hiAbove = 0x00001,
        hiBelow = 0x00002,
        hiNowhere = 0x00004,
        hiOnItem = 0x00008,
        hiOnItemButton = 0x00010,
        hiOnItemButtonExact = 0x00020,
        hiOnItemCheckbox = 0x00040,
        hiOnItemIndent = 0x00080,
        hiOnItemLabel = 0x00100,
        hiOnItemLeft = 0x00200,
        hiOnItemRight = 0x00400,
        hiOnNormalIcon = 0x00800,
        hiOnStateIcon = 0x01000,
        hiToLeft = 0x02000,
        hiToRight = 0x04000,
        hiUpperSplitter = 0x08000,
        hiLowerSplitter = 0x10000,
    };
    using THitPositions = uint32_t;
    struct THitInfo
    {
        PGridNode HitNode = nullptr;
        THitPositions HitPositions = 0;
        TColumnIndex HitColumn = NoColumn;
        QPoint HitPoint;
    };
    enum TVTImageKind : uint8_t
    {
        ikNormal,
        ikSelected,
        ikState,
        ikOverlay,
    };
    // Flags of DoSetOffsetXY.
    enum TScrollUpdateOption : unsigned
    {
        suoRepaintHeader = 1,
        suoRepaintScrollBars = 2,
        suoScrollClientArea = 4,
        suoUpdateNCArea = 8,
    };
    static constexpr unsigned DefaultScrollUpdateFlags = 15;

    std::function<void(TBaseGridTree*, PGridNode, TVTImageKind, TColumnIndex, bool& ghosted, int& imageIndex)>
        OnGetImageIndex;
    // A node's image with the list it comes from; the list starts as nullptr,
    // which means the tree's own. When assigned it is asked instead of OnGetImageIndex.
    std::function<void(TBaseGridTree*, PGridNode, TVTImageKind, TColumnIndex, bool& ghosted, int& imageIndex,
                       const TImageList*& images)>
        OnGetImageIndexEx;
    std::function<void(TBaseGridTree*, int deltaX, int deltaY)> OnScroll;

    // Offsets of the content: both 0 or negative; RangeX/RangeY are its size.
    int OffsetX() const { return FOffsetX; }
    int OffsetY() const { return FOffsetY; }
    void SetOffsetX(int value);
    void SetOffsetY(int value);
    QPoint OffsetXY() const { return QPoint(FOffsetX, FOffsetY); }
    void SetOffsetXY(QPoint value) { DoSetOffsetXY(value, DefaultScrollUpdateFlags); }
    int RangeX() const { return FRangeX; }
    int RangeY() const { return FRangeY; }
    int BottomSpace() const { return FBottomSpace; }
    void SetBottomSpace(int value);

    int Indent() const { return FIndent; }
    void SetIndent(int value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int TextMargin() const { return FTextMargin; }
    void SetTextMargin(int value);
    const TImageList* Images() const { return FImages; }
    void SetImages(const TImageList* images);
    const TImageList* StateImages() const { return FStateImages; }
    void SetStateImages(const TImageList* images);

    void GetHitTestInfoAt(int x, int y, bool relative, THitInfo& hitInfo);
    PGridNode GetNodeAt(int x, int y) { int top = 0; return GetNodeAt(x, y, true, top); }
    PGridNode GetNodeAt(int x, int y, bool relative, int& nodeTop);
    QRect GetDisplayRect(PGridNode node, TColumnIndex column, bool textOnly, bool unclipped = false,
                         bool applyCellContentMargin = false);
    // The whole cell of a shown node whose top, in the tree's own space before
    // scrolling, is `top`: what GetDisplayRect answers without the text part.
    QRect CellRectAtTop(PGridNode node, TColumnIndex column, int64_t top);
    bool ScrollIntoView(TColumnIndex column, bool center);
    // The nodes at the top and at the bottom pixel row of the client area.
    PGridNode TopNode();
    void SetTopNode(PGridNode node);
    PGridNode BottomNode();
    void SetBottomNode(PGridNode node);
    bool HasImage(PGridNode node, TVTImageKind kind, TColumnIndex column);
    virtual bool DoSetOffsetXY(QPoint value, unsigned options, const QRect* clipRect = nullptr);
    void UpdateVerticalScrollBar(bool doRepaint);
    void UpdateHorizontalScrollBar(bool doRepaint);

protected:
    // The image index; `images` receives the owner's list, nullptr for the tree's own.
    virtual int DoGetImageIndex(PGridNode node, TVTImageKind kind, TColumnIndex column, bool& ghosted,
                                const TImageList** images = nullptr);
    virtual void DoScroll(int deltaX, int deltaY);
    // Classify a point inside a cell (x relative to the cell's left edge).
    void DetermineHitPositionLTR(THitInfo& hitInfo, int offset, int right, TAlignment alignment);
    void DetermineHitPositionRTL(THitInfo& hitInfo, int offset, int right, TAlignment alignment);
    // Width of the check images in use, 0 without; the check images set it.
    virtual int CheckImageWidth() const
    {
        const TImageList* images = CheckImages();
        return images ? images->Width() : 0;
    }
    // Widest right edge of the rows shown in the client area.
    int GetMaxRightExtend();
    virtual bool DoGetCellIsEmpty(PGridNode node, TColumnIndex column);
    void scrollContentsBy(int dx, int dy) override;

    int FOffsetX = 0;
    int FOffsetY = 0;
    int FEffectiveOffsetX = 0;
    int FRangeX = 0;
    int FRangeY = 0;
    int FBottomSpace = 0;
    int FIndent = 18;
    int FMargin = 4;
    int FTextMargin = 4;
    // Width of the expand button picture (set when the buttons are drawn).
    int FPlusBMWidth = 9;
    // Not owned: a list destroyed while the tree shows it leaves these empty.
    QPointer<const TImageList> FImages;
    QPointer<const TImageList> FStateImages;
    // Set while the tree itself moves its scroll bars.
    bool FSettingScrollBars = false;
    // The node at the top of the client area with its absolute top, so that
    // lookups inside the client area walk at most one screen of rows instead
    // of up to CacheThreshold rows from the nearest cache mark. Moved lazily
    // after a scroll; dropped with the cache marks (whatever makes them stale
    // moves rows too) and checked against the tree's totals before use.
    struct TTopAnchor
    {
        PGridNode Node = nullptr;
        int64_t Top = 0;
        uint32_t TotalCount = 0;
        uint32_t TotalHeight = 0;
        uint32_t VisibleCount = 0;
        bool ChildrenAbove = false;
    };
    TTopAnchor FTopAnchor;
    bool FTopAnchorMoved = true;
    // Counts InvalidateCache calls: a delete keeps the top row only when no
    // other change came between.
    uint64_t FCacheInvalidations = 0;
    // FCacheInvalidations when the update bracket began.
    uint64_t FInvalidationsAtUpdate = 0;
    // What the invalidations since the last one that may have changed the
    // rows anywhere did: each left the root with so many children, the
    // last ones in a ring. While an invalidation is of that kind, the flag
    // below says so; any other is a change anywhere.
    struct TRowsEndChange
    {
        uint64_t Invalidation = 0;
        uint32_t RootChildren = 0;
    };
    static constexpr size_t RowsEndRingSize = 16;
    std::array<TRowsEndChange, RowsEndRingSize> FRowsEndRing{};
    uint64_t FRowsChangedAnywhere = 0;
    uint32_t FFewestRootChildrenSinceAnywhere = 0;
    bool FInvalidatingAtTheEnd = false;
    uint32_t FRootChildrenStayed = 0;
    // Invalidates the cache for a change of the root's children after its
    // first `stayed` ones (or a repeat that changes nothing itself).
    void InvalidateCacheAtTheEnd(uint32_t stayed);
    // The shown node covering an absolute vertical position, with its top;
    // walks from the nearest known node at or above the position.
    PGridNode WalkToPosition(int64_t position, int64_t& top);
    bool TopAnchorUsable() const;
    // Keeps the known top row usable across the delete of a childless node:
    // `above` says whether the node came before it, `removedHeight` is what
    // the delete took off the shown height.
    void KeepTopAnchorAfterDelete(const TTopAnchor& anchor, bool above, uint32_t removedHeight);

    // --- Position cache (BaseGridTreeCache.cpp) ------------------------------------------------------------
public:
    // One mark per CacheThreshold visible nodes: the node and its top.
    struct TCacheEntry
    {
        PGridNode Node;
        uint32_t AbsoluteTop;
    };
    static constexpr uint32_t CacheThreshold = 2000;

    uint32_t CalculateCacheEntryCount() const;
    // The nearest mark at or before a node / at or above a position, with its
    // top in `currentPos`; nullptr and 0 when there is none.
    PGridNode FindInPositionCache(PGridNode node, uint32_t& currentPos);
    PGridNode FindInPositionCache(uint32_t position, uint32_t& currentPos) const;
    const std::vector<TCacheEntry>& PositionCache() const { return FPositionCache; }
    // Applies what the validation worker reported; normally reached through
    // a queued call, and called directly by tests that run without an event loop.
    void ProcessValidationReports();

protected:
    // Fills the cache; runs on the worker thread and reads stored links and
    // heights only. True when it completed and stored at least one mark.
    // Not virtual: a tree lets go of the worker only in this class's
    // destructor, after its descendants' destructors have run, and a virtual
    // call from the worker would dispatch into an object half torn down.
    bool DoValidateCache();
    // The last mark for which `before` holds, with its top; nullptr when none.
    template <typename Before> PGridNode LastMarkWhere(Before before, uint32_t& currentPos) const;

    friend class TValidationWorker;

    // The background worker, shared with the other trees; released in the
    // destructor after it has let go of this tree.
    std::shared_ptr<TValidationWorker> FWorker;
    std::vector<TCacheEntry> FPositionCache;
    uint32_t FStartIndex = 0;
    std::atomic<bool> FStopValidationRequest{false};
    uint64_t FValidationEpoch = 0;
    uint64_t FSiblingOrderChanges = 0;
    uint64_t FSiblingOrderChangesBeforeTheEnd = 0;
    void NoteSiblingOrderChange(bool atTheEndOfRoot = false)
    {
        ++FSiblingOrderChanges;
        if (!atTheEndOfRoot)
            ++FSiblingOrderChangesBeforeTheEnd;
    }
    // The worker's report, guarded by the worker's lock.
    bool FReportPending = false;
    uint64_t FReportEpoch = 0;
    bool FReportCompleted = false;

    // --- Check states (BaseGridTreeChecks.cpp); scroll-bar options, colours and clipboard formats
    // (GridTreeColors.cpp) ---------------------------------------------------------------------------------
public:
    // Fired before a check state changes; may change the new state or refuse.
    std::function<void(TBaseGridTree*, PGridNode node, TCheckState& newState, bool& allowed)> OnChecking;
    std::function<void(TBaseGridTree*, PGridNode node)> OnChecked;

    // The node's state as stored; csUncheckedNormal for nullptr.
    TCheckState CheckState(PGridNode node) const;
    // Applies a state with OnChecking, propagation and OnChecked; nothing for
    // an unchanged state or a disabled node.
    void SetCheckState(PGridNode node, TCheckState value);
    TCheckType CheckType(PGridNode node) const;
    // Resets the state to unchecked; under a checked or unchecked tri-state
    // parent with automatic tri-state tracking a box takes the parent's state.
    // Nothing on a read-only tree.
    void SetCheckType(PGridNode node, TCheckType value);
    TCheckImageKind CheckImageKind() const { return FCheckImageKind; }
    void SetCheckImageKind(TCheckImageKind value);
    const TImageList* CustomCheckImages() const { return FCustomCheckImages; }
    // Not owned; used with ckCustom.
    void SetCustomCheckImages(const TImageList* value);
    // The check image list painting uses; nullptr for ckCustom without a custom list.
    const TImageList* CheckImages() const;

    TScrollBarOptions& ScrollBarOptions() { return *FScrollBarOptions; }
    const TScrollBarOptions& ScrollBarOptions() const { return *FScrollBarOptions; }
    void SetScrollBarOptions(const TScrollBarOptions& value) { FScrollBarOptions->Assign(value); }
    TVTColors& Colors() { return *FColors; }
    const TVTColors& Colors() const { return *FColors; }
    void SetColors(const TVTColors& value) { FColors->Assign(value); }
    TClipboardFormats& ClipboardFormats() { return *FClipboardFormats; }
    const TClipboardFormats& ClipboardFormats() const { return *FClipboardFormats; }
    // Empties the list, then adds each description (unregistered ones are dropped).
    void SetClipboardFormats(const TStringList& value);

protected:
    // The worker behind SetCheckState: applies the state with its propagation.
    // False only when the node is already being changed (stops cycles).
    bool ChangeCheckState(PGridNode node, TCheckState value);
    // False on a read-only tree; else OnChecking decides.
    virtual bool DoChecking(PGridNode node, TCheckState& newState);
    // Applies the state; OnChecked when it was applied.
    virtual void DoCheckClick(PGridNode node, TCheckState newState);
    virtual void DoChecked(PGridNode node);
    // Gives the parent of `node` the state its check boxes add up to, counting
    // `node` with `newState`; false when the parent refused.
    virtual bool CheckParentCheckState(PGridNode node, TCheckState newState);
    // Index in the check image list; -1 without a check type. With a node its
    // own type, state and enabled state count (hot when it is the hot node).
    virtual int GetCheckImage(PGridNode node, TCheckType checkType = ctNone, TCheckState checkState = csUncheckedNormal,
                              bool enabled = true) const;
    // The shared list of a kind; nullptr for ckCustom (the custom list is used).
    virtual const TImageList* GetCheckImageListFor(TCheckImageKind kind) const;

    friend class TScrollBarOptions;
    friend class TVTColors;
    // Applies ScrollBars and AlwaysVisible to the scroll bars.
    virtual void ApplyScrollBarOptions();
    // Rebuilds the expand button pictures and/or the tree line pattern; the
    // painting code fills it.
    virtual void PrepareBitmaps(bool needButtons, bool needLines);

    uint32_t FCheckPropagationCount = 0;
    TCheckImageKind FCheckImageKind = ckSystemDefault;
    QPointer<const TImageList> FCustomCheckImages;
    // Image lists are not owned. Each property watches its list: one that is
    // destroyed while in use leaves the property empty (the custom check list
    // also gives up ckCustom) and the tree repaints.
    enum TImageListSlot
    {
        ilImages,
        ilStateImages,
        ilCustomCheckImages,
    };
    std::array<QMetaObject::Connection, 3> FImageListWatch;
    void WatchImageList(TImageListSlot slot, const TImageList* list);
    std::unique_ptr<TScrollBarOptions> FScrollBarOptions = std::make_unique<TScrollBarOptions>(this);
    std::unique_ptr<TVTColors> FColors = std::make_unique<TVTColors>(this);
    std::unique_ptr<TClipboardFormats> FClipboardFormats = std::make_unique<TClipboardFormats>(this);

    // === Painting and in-place editing ========================================================================
    // BaseGridTreePaint.cpp (PaintTree and the paint event), BaseGridTreePaintCells.cpp (the pieces of a row),
    // BaseGridTreeEditing.cpp (the tree's side of in-place editing).
public:
    // Options of one PaintTree run.
    enum TVTInternalPaintOption : uint8_t
    {
        poBackground = 0x01,    // the background picture, when the tree shows one
        poColumnColor = 0x02,   // cells in their column's colour
        poDrawFocusRect = 0x04, // the focus rectangle
        poDrawSelection = 0x08, // selected nodes as selected
        poDrawDropMark = 0x10,  // the drop mark on the drop target node
        poGridLines = 0x20,     // grid lines
        poMainOnly = 0x40,      // only the main column
        poSelectedOnly = 0x80,  // only selected nodes and the levels below them
    };
    using TVTInternalPaintOptions = uint8_t;
    static constexpr TVTInternalPaintOptions poAllScreenOptions =
        poBackground | poColumnColor | poDrawFocusRect | poDrawSelection | poDrawDropMark | poGridLines;

    // The tree-line piece of one indentation level of a row.
    enum TVTLineType : uint8_t
    {
        ltNone,
        ltBottomRight,
        ltTopDown,
        ltTopDownRight,
        ltRight,
        ltTopRight,
        ltLeft,
        ltLeftBottom,
    };
    using TLineImage = std::vector<TVTLineType>;
    enum TVTLineStyle : uint8_t
    {
        lsCustomStyle, // the pattern OnGetLineStyle gives
        lsDotted,
        lsSolid,
    };
    enum TVTLineMode : uint8_t
    {
        lmNormal,
        lmBands,
    };
    enum TVTButtonStyle : uint8_t
    {
        bsRectangle,
        bsTriangle,
    };
    enum TVTButtonFillMode : uint8_t
    {
        fmTreeColor,
        fmWindowColor,
        fmShaded,
        fmTransparent,
    };
    // How a node's Align byte places its button, lines and images vertically.
    enum TVTNodeAlignment : uint8_t
    {
        naFromBottom,
        naFromTop,
        naProportional,
    };
    // What OnBeforeItemErase answers.
    enum TItemEraseAction : uint8_t
    {
        eaColor,   // fill the row with the colour given
        eaDefault, // the tree erases the row itself
        eaNone,    // leave the row as it is
    };
    enum TVTDrawSelectionMode : uint8_t
    {
        smDottedRectangle,
        smBlendedRectangle,
    };
    enum TVTCellPaintMode : uint8_t
    {
        cpmPaint,
        cpmGetContentMargin,
    };
    enum TVTCellContentMarginType : uint8_t
    {
        ccmtAllSides,
        ccmtTopLeftOnly,
        ccmtBottomRightOnly,
    };
    enum TVTTooltipLineBreakStyle : uint8_t
    {
        hlbDefault,
        hlbForceSingleLine,
        hlbForceMultiLine,
    };
    // Rows of an 8 x 8 pattern: bit x of entry y set = the pixel is drawn.
    using TLinePattern = std::array<uint8_t, 8>;

    // One image of a cell as painting places it (row coordinates).
    struct TVTImageInfo
    {
        int Index = -1;
        int XPos = 0;
        int YPos = 0;
        bool Ghosted = false;
        const TImageList* Images = nullptr;
    };
    enum TVTImageInfoIndex : uint8_t
    {
        iiNormal,
        iiState,
        iiCheck,
    };
    // What the cell painters and DoPaintNode get. Rectangles are in the row
    // buffer's coordinates: x in tree coordinates (the left of the first
    // column is 0), y from the top of the row.
    struct TVTPaintInfo
    {
        TCanvas* Canvas = nullptr;
        TVTInternalPaintOptions PaintOptions = 0;
        PGridNode Node = nullptr;
        TColumnIndex Column = NoColumn;
        TColumnPosition Position = 0;
        QRect CellRect;
        QRect ContentRect;
        int NodeWidth = 0;
        TAlignment Alignment = taLeftJustify;
        TBiDiMode BidiMode = bdLeftToRight;
        QPoint BrushOrigin;
        std::array<TVTImageInfo, 3> ImageInfo;
    };

    // --- Paint events (fired only when assigned) ---
    std::function<void(TBaseGridTree*, TCanvas&)> OnBeforePaint;
    std::function<void(TBaseGridTree*, TCanvas&)> OnAfterPaint;
    // customDraw starts false; true means the handler painted the whole row.
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, const QRect& itemRect, bool& customDraw)>
        OnBeforeItemPaint;
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, const QRect& itemRect)> OnAfterItemPaint;
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, const QRect& itemRect, TColor& itemColor,
                       TItemEraseAction& eraseAction)>
        OnBeforeItemErase;
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, const QRect& itemRect)> OnAfterItemErase;
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, TVTCellPaintMode, const QRect& cellRect,
                       QRect& contentRect)>
        OnBeforeCellPaint;
    std::function<void(TBaseGridTree*, TCanvas&, PGridNode, TColumnIndex, const QRect& cellRect)> OnAfterCellPaint;
    // Below the last row; handled starts false.
    std::function<void(TBaseGridTree*, TCanvas&, const QRect&, bool& handled)> OnPaintBackground;
    // The pattern of lsCustomStyle.
    std::function<void(TBaseGridTree*, TLinePattern& bits)> OnGetLineStyle;

    // --- Editing events ---
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, bool& allowed)> OnEditing;
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex)> OnEdited;
    std::function<void(TBaseGridTree*, TColumnIndex)> OnEditCancelled;
    // Must supply a link when assigned.
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, std::shared_ptr<IVTEditLink>& editLink)>
        OnCreateEditor;

    // Paints the visible nodes of `window` (tree coordinates: (0, 0) is the
    // top of the first node and the left of the first column) onto
    // `targetCanvas` with window's top-left at `target`. Every row is drawn
    // into one reusable row buffer of `pixelFormat` (32 bits when blending
    // needs it) and copied; nothing is painted outside the target rectangle.
    void PaintTree(TCanvas& targetCanvas, const QRect& window, QPoint target, TVTInternalPaintOptions paintOptions,
                   QImage::Format pixelFormat = QImage::Format_RGB32);

    // --- Paint properties ---
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // An empty picture shows nothing; with toShowBackground a picture is tiled
    // from the offsets in tree coordinates, or with toStaticBackground drawn
    // once at the offsets in window coordinates.
    const QImage& Background() const { return FBackground; }
    void SetBackground(const QImage& value);
    int BackgroundOffsetX() const { return FBackgroundOffsetX; }
    void SetBackgroundOffsetX(int value);
    int BackgroundOffsetY() const { return FBackgroundOffsetY; }
    void SetBackgroundOffsetY(int value);
    TVTButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TVTButtonStyle value);
    TVTButtonFillMode ButtonFillMode() const { return FButtonFillMode; }
    void SetButtonFillMode(TVTButtonFillMode value);
    TVTLineStyle LineStyle() const { return FLineStyle; }
    void SetLineStyle(TVTLineStyle value);
    TVTLineMode LineMode() const { return FLineMode; }
    void SetLineMode(TVTLineMode value);
    TVTNodeAlignment NodeAlignment() const { return FNodeAlignment; }
    void SetNodeAlignment(TVTNodeAlignment value);
    int SelectionCurveRadius() const { return FSelectionCurveRadius; }
    void SetSelectionCurveRadius(int value);
    uint8_t SelectionBlendFactor() const { return FSelectionBlendFactor; }
    void SetSelectionBlendFactor(uint8_t value);
    TVTDrawSelectionMode DrawSelectionMode() const { return FDrawSelectionMode; }
    void SetDrawSelectionMode(TVTDrawSelectionMode value);
    // The expand and collapse buttons as last prepared (normal and hot) and the tree line pattern.
    const QImage& PlusBitmap(bool hot = false) const { return hot ? FHotPlusBM : FPlusBM; }
    const QImage& MinusBitmap(bool hot = false) const { return hot ? FHotMinusBM : FMinusBM; }
    const TLinePattern& LinePattern() const { return FLinePattern; }

    // --- In-place editing ---
    // Focuses the node and edits the cell; true when editing runs. Column is
    // NoColumn without columns.
    virtual bool EditNode(PGridNode node, TColumnIndex column);
    // toEditable, an enabled tree and no toReadOnly, then OnEditing may refuse.
    virtual bool CanEdit(PGridNode node, TColumnIndex column);
    // The link of the running edit, nullptr without one.
    IVTEditLink* EditLink() const { return FEditLink.get(); }
    int EditDelay() const { return FEditDelay; }
    void SetEditDelay(int value) { FEditDelay = value < 0 ? 0 : value; }
    // Font, text rectangle (client coordinates) and text of a cell; the base
    // tree has no text: an empty rectangle and text, the tree font.
    virtual void GetTextInfo(PGridNode node, TColumnIndex column, QFont& font, QRect& r, QString& text);
    // Places the editor of the running edit over the edited cell's text.
    virtual void UpdateEditBounds();

protected:
    // The colour of the tree's rows.
    static constexpr TColor TreeColor = clWindow;

    void paintEvent(QPaintEvent* event) override;
    // Paints the client area's `updateRect` (client coordinates); fixed
    // columns stay where they are while the rest scrolls sideways.
    virtual void Paint(TCanvas& canvas, const QRect& updateRect);

    // --- Paint dispatchers ---
    virtual void DoBeforePaint(TCanvas& canvas);
    virtual void DoAfterPaint(TCanvas& canvas);
    virtual bool DoBeforeItemPaint(TCanvas& canvas, PGridNode node, const QRect& itemRect);
    virtual void DoAfterItemPaint(TCanvas& canvas, PGridNode node, const QRect& itemRect);
    virtual void DoBeforeItemErase(TCanvas& canvas, PGridNode node, const QRect& itemRect, TColor& color,
                                   TItemEraseAction& eraseAction);
    virtual void DoAfterItemErase(TCanvas& canvas, PGridNode node, const QRect& itemRect);
    virtual void DoBeforeCellPaint(TCanvas& canvas, PGridNode node, TColumnIndex column, TVTCellPaintMode mode,
                                   const QRect& cellRect, QRect& contentRect);
    virtual void DoAfterCellPaint(TCanvas& canvas, PGridNode node, TColumnIndex column, const QRect& cellRect);
    virtual bool DoPaintBackground(TCanvas& canvas, const QRect& r);
    virtual void DoPaintDropMark(TCanvas& canvas, PGridNode node, const QRect& r);
    // Paints a cell's content; the base tree has none, the string tree its texts.
    virtual void DoPaintNode(TVTPaintInfo& paintInfo);
    // The owner's margin around a cell's content: left and top, right and
    // bottom, or the sums of both sides; (0, 0) without OnBeforeCellPaint.
    // A caller walking the nodes in order passes the cell's display rectangle
    // it already knows, which spares finding the node's top again.
    virtual QPoint DoGetCellContentMargin(PGridNode node, TColumnIndex column,
                                          TVTCellContentMarginType marginType = ccmtAllSides,
                                          TCanvas* canvas = nullptr, const QRect* cellRect = nullptr);
    virtual void DoGetLineStyle(TLinePattern& bits);
    // The node hint and tooltip: the control's tool tip here.
    virtual QString DoGetNodeHint(PGridNode node, TColumnIndex column, TVTTooltipLineBreakStyle& lineBreakStyle);
    // Owner-drawn hints: true with the hint's size in `r` when the tree draws
    // a node's hint itself, which DoDrawHint then does; the base tree shows text.
    virtual bool DoGetHintSize(PGridNode node, TColumnIndex column, QRect& r);
    virtual void DoDrawHint(TCanvas& canvas, PGridNode node, const QRect& r, TColumnIndex column);
    virtual QString DoGetNodeTooltip(PGridNode node, TColumnIndex column, TVTTooltipLineBreakStyle& lineBreakStyle);

    // --- Editing dispatchers ---
    virtual void DoCanEdit(PGridNode node, TColumnIndex column, bool& allowed);
    // The link OnCreateEditor supplies (EGridTreeError when it supplies none);
    // nullptr without a handler.
    virtual std::shared_ptr<IVTEditLink> DoCreateEditor(PGridNode node, TColumnIndex column);
    // Starts editing the focused node in the edit column (the edit timer and F2).
    virtual void DoEdit();
    virtual bool DoEndEdit();
    virtual bool DoCancelEdit();
    // Ends or, when the link refuses, cancels a running edit and lets go of
    // the link; for destructors, while the tree's own class is still whole.
    void StopEditing();

    // --- Steps of PaintTree ---
    // What one run shares between its steps, and the row being painted.
    struct TPaintRun;
    void UseRowBuffer(TPaintRun& run, int height);
    void PaintRow(TPaintRun& run, PGridNode node, int height, int targetTop);
    void PaintCells(TPaintRun& run, TVTPaintInfo& paintInfo);
    void PaintCell(TPaintRun& run, TVTPaintInfo& paintInfo, bool isMainColumn);
    void PaintAreaBelow(TPaintRun& run, int targetTop);
    // Copies `height` rows of the buffer to the target, inside the target rectangle only.
    void CopyRowBuffer(TPaintRun& run, int targetTop, int height);

    // --- Pieces of a row ---
    // The tree-line image of a node's row; returns the number of selected ancestors.
    int DetermineLineImageAndSelectLevel(PGridNode node, TLineImage& lineImage);
    void CalculateVerticalAlignments(bool showImages, bool showStateImages, PGridNode node, int& vAlign,
                                     int& vButtonAlign);
    void AdjustCoordinatesByIndent(TVTPaintInfo& paintInfo, int indent);
    void AdjustImageBorder(const TImageList* images, TBiDiMode bidiMode, int vAlign, QRect& r,
                           TVTImageInfo& imageInfo);
    // Widens a cell over following cells (the string tree spans empty ones)
    // and gives the next column to paint, InvalidColumn for none.
    virtual void AdjustPaintCellRect(TVTPaintInfo& paintInfo, TColumnIndex& nextNonEmpty);
    void InitializeFirstColumnValues(TVTPaintInfo& paintInfo);
    virtual void PaintNodeButton(TVTPaintInfo& paintInfo, int buttonX, int buttonY);
    virtual void PaintTreeLines(TVTPaintInfo& paintInfo, int vAlign, int indentSize, const TLineImage& lineImage);
    virtual void PaintImage(TVTPaintInfo& paintInfo, TVTImageInfoIndex imageInfoIndex, bool doOverlay);
    virtual void PaintCheckImage(TVTPaintInfo& paintInfo);
    // The rubber band over a row buffer; selRect and the row's area in row coordinates.
    virtual void PaintSelectionRectangle(TCanvas& canvas, int windowOrgX, const QRect& selRect,
                                         const QRect& targetRect);
    // A cell's background, selection and focus rectangle.
    virtual void PrepareCell(TVTPaintInfo& paintInfo, int windowOrgX, int maxWidth);
    // A selection fill: blended into the row buffer, or a rectangle (rounded by SelectionCurveRadius).
    void FillSelectionRect(TCanvas& canvas, const QRect& r, TColor color, TColor border, int windowOrgX, int maxWidth);
    // The style's item panel (selected, hot), the explorer look's selection.
    void DrawThemedItem(TCanvas& canvas, const QRect& r, const QRect& clip, bool selected, bool focused, bool hot);
    // Erases a row: OnBeforeItemErase, the background, OnAfterItemErase.
    void PaintNodeBackground(TVTPaintInfo& paintInfo, const QRect& itemRect, int rowTop, bool useBackground);
    // The background picture over `r` of a buffer whose row 0 lies at `top` in tree coordinates.
    void PaintBackgroundPicture(TCanvas& canvas, const QRect& r, int top);
    // Grid lines in the line pattern and the grid line colour (row coordinates,
    // ends exclusive); rowTop places the pattern.
    void DrawDottedHLine(TCanvas& canvas, int left, int right, int y, int rowTop);
    void DrawDottedVLine(TCanvas& canvas, int top, int bottom, int x, int rowTop);
    // Applies a pending measure of a node's height; returns the height.
    int MeasureItemHeight(PGridNode node);
    bool HasVisibleNextSibling(PGridNode node);
    bool HasVisiblePreviousSibling(PGridNode node);
    bool IsFirstVisibleChild(PGridNode parent, PGridNode node);
    bool IsLastVisibleChild(PGridNode parent, PGridNode node);
    // The tree counts as focused: it or its viewport holds the keyboard focus.
    bool TreeHasFocus() const;
    // The explorer look of themed trees: QStyle's item view panels.
    bool UseExplorerLook() const;

    // --- Fields ---
    TAlignment FAlignment = taLeftJustify;
    QImage FBackground;
    int FBackgroundOffsetX = 0;
    int FBackgroundOffsetY = 0;
    TVTButtonStyle FButtonStyle = bsRectangle;
    TVTButtonFillMode FButtonFillMode = fmTreeColor;
    TVTLineStyle FLineStyle = lsDotted;
    TVTLineMode FLineMode = lmNormal;
    TVTNodeAlignment FNodeAlignment = naProportional;
    int FSelectionCurveRadius = 0;
    uint8_t FSelectionBlendFactor = 128;
    TVTDrawSelectionMode FDrawSelectionMode = smDottedRectangle;
    QImage FPlusBM, FHotPlusBM, FMinusBM, FHotMinusBM;
    TLinePattern FLinePattern{};
    // The palette the buttons were drawn with; a new palette draws them again.
    qint64 FBitmapPaletteKey = -1;
    // The one row buffer of PaintTree, kept between runs.
    QImage FNodeBuffer;
    // The rubber band in tree coordinates, while the mouse draws it.
    QRect FNewSelRect;
    // The mouse is on the hot node's expand button; the column the hot node is hot in.
    bool FHotNodeButtonHit = false;
    TColumnIndex FCurrentHotColumn = NoColumn;
    // Reused by the patterned lines.
    std::vector<QPoint> FPatternPoints;
    std::shared_ptr<IVTEditLink> FEditLink;
    int FEditDelay = 1000;

    // === Node stream (GridTreeStream.cpp) =====================================================================
public:
    // The owner's data chunk of a node; the load stream ends where the chunk ends.
    std::function<void(TBaseGridTree*, PGridNode, TStream&)> OnSaveNode;
    std::function<void(TBaseGridTree*, PGridNode, TStream&)> OnLoadNode;
    // A node arrived as a copy (nullptr after a whole load); OnNodeCopying may refuse it.
    std::function<void(TBaseGridTree*, PGridNode node, PGridNode target, bool& allowed)> OnNodeCopying;
    std::function<void(TBaseGridTree*, PGridNode node)> OnNodeCopied;

    // Header, count and the node chunks of `node` or of every top-level node.
    void SaveToStream(TStream& stream, PGridNode node = nullptr);
    // Replaces the nodes by those of the stream. The stream is parsed whole
    // before anything changes: on an error (EGridTreeError) the tree is as it
    // was. The owner's handlers read their data once the nodes are in place;
    // data that a handler cannot read leaves the tree empty.
    virtual void LoadFromStream(TStream& stream);
    virtual void LoadFromFile(const QString& fileName);
    // Appends the node chunk of `node` and its subtree.
    virtual void WriteNode(TMemoryStream& stream, PGridNode node);

protected:
    virtual void WriteChunks(TMemoryStream& stream, PGridNode node);
    void FinishChunkHeader(TMemoryStream& stream, int64_t startPos, int64_t endPos);
    // Reads one node chunk into `node`, a node not linked into the tree.
    virtual void ReadNode(TGridChunkReader& reader, int version, PGridNode node, int depth);
    // Reads a sub-chunk of a node chunk; true when it was understood.
    virtual bool ReadChunk(TGridChunkReader& reader, int version, PGridNode node, int32_t chunkType, int32_t chunkSize,
                           int depth);
    void SkipNode(TGridChunkReader& reader);
    // A chunk whose handler runs once its node is linked into the tree; the
    // bytes belong to the data being read.
    struct TDeferredChunk
    {
        PGridNode Node;
        int32_t Type;
        const uint8_t* Bytes;
        int32_t Size;
    };
    // Parsed subtrees not yet linked, with the chunks their handlers will read.
    struct TDetachedNodes
    {
        std::vector<PGridNode> Nodes;
        std::vector<TDeferredChunk> Chunks;
    };
    // Parses node chunks up to the data's end, or `count` of them (all must
    // be there), into subtrees not yet linked; on an error all are freed.
    TDetachedNodes ReadDetachedNodes(TGridChunkReader& reader, int version, int64_t count = -1);
    void FreeDetachedNode(PGridNode node);
    // Links a parsed subtree and repairs totals, the visible count and the selection.
    void InternalAddFromStream(PGridNode node, PGridNode destination, TVTNodeAttachMode mode);
    // Links parsed subtrees at the destination in their order, then lets the
    // handlers read each node's data where the node now lives. A handler that
    // fails takes all the new nodes out again.
    void LinkDetachedNodes(const TDetachedNodes& parsed, PGridNode destination, TVTNodeAttachMode mode);
    // Keeps a chunk for its handler, or hands it over at once outside a parse.
    void DeferChunk(PGridNode node, int32_t type, const uint8_t* bytes, int32_t size);
    // Hands a node's kept chunk to its handler.
    virtual void ApplyChunk(const TDeferredChunk& chunk);
    virtual void DoSaveNode(PGridNode node, TStream& stream);
    virtual void DoLoadNode(PGridNode node, TStream& stream);
    // The chunks of the running parse, or nullptr.
    std::vector<TDeferredChunk>* FDeferredChunks = nullptr;
    virtual bool DoNodeCopying(PGridNode node, PGridNode target);
    virtual void DoNodeCopied(PGridNode node);

    // === Clipboard and moving nodes (BaseGridTreeClipboard.cpp, GridDataObject.cpp) ============================
public:
    std::function<void(TBaseGridTree*, PGridNode node, PGridNode target, bool& allowed)> OnNodeMoving;
    std::function<void(TBaseGridTree*, PGridNode node)> OnNodeMoved;

    // Copy and cut need a selection; they mark the nodes and own the clipboard.
    virtual void CopyToClipboard();
    virtual void CutToClipboard();
    // Inserts the tree data on the clipboard at the focused node; a cut from
    // a tree of this process moves the nodes. EGridTreeError (2007) without clipboard.
    virtual bool PasteFromClipboard();
    void CancelCutOrCopy();
    void FinishCutOrCopy();
    // Inserts the tree data of `data` at `target`: copies parsed from the
    // payload (all or nothing), or with `optimized` the source's nodes moved.
    bool ProcessMimeData(TBaseGridTree* source, const QMimeData* data, PGridNode target, TVTNodeAttachMode mode,
                         bool optimized);
    // Moves a node, or its children, within this tree or into the tree of `target`.
    void MoveTo(PGridNode source, PGridNode target, TVTNodeAttachMode mode, bool childrenOnly);
    // The tree of this process that produced `data`, or nullptr.
    static TBaseGridTree* GetTreeFromDataObject(const QMimeData* data);
    // The tree a node belongs to (nullptr for nullptr).
    static TBaseGridTree* TreeOfNode(PGridNode node);
    // Registered formats this tree offers, in priority order.
    std::vector<const TClipboardFormatEntry*> GetNativeClipboardFormats() const;
    // One MIME type of this tree's data; a null array when it cannot be rendered.
    virtual QByteArray RenderMimeData(const QString& mimeType, bool forClipboard);
    // The owner's data object when it gives one, else the tree's own.
    virtual QMimeData* CreateDataObject(bool forClipboard);
    // Replaces clipboard data this tree provides by its text formats rendered
    // now; the trees do it as they go, and a descendant whose texts need its
    // own members calls it first in its destructor.
    void FlushClipboard();
    uint64_t TreeToken() const { return FTreeToken; }
    TVTNodeAttachMode DefaultPasteMode() const { return FDefaultPasteMode; }
    void SetDefaultPasteMode(TVTNodeAttachMode value) { FDefaultPasteMode = value; }

protected:
    virtual bool DoNodeMoving(PGridNode node, PGridNode target);
    virtual void DoNodeMoved(PGridNode node);
    // The chunks of the nodes to transfer, after a u32 of their length.
    QByteArray RenderNativeData(bool forClipboard);
    virtual QMimeData* DoCreateDataObject();
    virtual QByteArray DoRenderOLEData(const QString& mimeType, bool forClipboard);
    virtual void DoClick();
    virtual void DoDblClick();
    // Set by a left press, taken by the release that clicks.
    bool FClicked = false;
    void RegisterTreeInstance();
    void UnregisterTreeInstance();

    TVTNodeAttachMode FDefaultPasteMode = amAddChildLast;
    uint64_t FTreeToken = 0;

    // === Drag and drop (BaseGridTreeDragDrop.cpp, GridDragImage.cpp) =========================================
public:
    // Drop effects: Qt's copy, move and link actions.
    enum TDropEffect : int
    {
        DROPEFFECT_NONE = 0,
        DROPEFFECT_COPY = 1,
        DROPEFFECT_MOVE = 2,
        DROPEFFECT_LINK = 4,
    };
    enum TDragOperation : uint8_t
    {
        doCopy = 1,
        doMove = 2,
        doLink = 4,
    };
    enum TDragImageKind : uint8_t
    {
        diComplete,
        diMainColumnOnly,
        diNoImage,
    };
    enum TDragState : uint8_t
    {
        dsDragEnter,
        dsDragLeave,
        dsDragMove,
    };
    // Runs a prepared drag and answers the action it ended with; QDrag::exec
    // unless replaced (tests drive the target themselves).
    using TDragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions allowed)>;

    // accept starts false.
    std::function<void(TBaseGridTree*, TBaseGridTree* source, Qt::KeyboardModifiers, TDragState, QPoint,
                       TDropMode, int& effect, bool& accept)>
        OnDragOver;
    std::function<void(TBaseGridTree*, TBaseGridTree* source, const QMimeData*, const QStringList& formats,
                       Qt::KeyboardModifiers, QPoint, int& effect, TDropMode)>
        OnDragDrop;
    // Asked on a click in manual drag mode whether the node may be dragged; allowed starts false.
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, bool& allowed)> OnDragAllowed;
    // A drag of this tree's nodes begins.
    std::function<void(TBaseGridTree*)> OnStartDrag;
    // A drag of this tree's nodes ended (dropped or cancelled); pos is the cursor in client coordinates.
    std::function<void(TBaseGridTree*, QObject* target, QPoint pos)> OnEndDrag;

    // Automatic: a click on a node may always become a drag; manual: only
    // where OnDragAllowed allows it.
    enum TDragMode : uint8_t
    {
        dmManual,
        dmAutomatic,
    };
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode value) { FDragMode = value; }
    // Arms a drag from the last click: at once, or once the mouse has moved
    // `threshold` pixels away (negative: the desktop's drag distance).
    void BeginDrag(bool immediate, int threshold = -1);
    int DragThreshold() const { return FDragThreshold; }

    // Runs a drag of the selection started at `p` (client coordinates); the
    // mouse code calls it once the pointer passed the drag threshold.
    void DoDragging(QPoint p);
    void SetDragRunner(TDragRunner runner) { FDragRunner = std::move(runner); }
    uint8_t DragOperations() const { return FDragOperations; }
    void SetDragOperations(uint8_t value) { FDragOperations = value; }
    TDragImageKind DragImageKind() const { return FDragImageKind; }
    void SetDragImageKind(TDragImageKind value) { FDragImageKind = value; }
    int DragWidth() const { return FDragWidth; }
    void SetDragWidth(int value) { FDragWidth = value; }
    int DragHeight() const { return FDragHeight; }
    void SetDragHeight(int value) { FDragHeight = value; }
    int AutoExpandDelay() const { return FAutoExpandDelay; }
    void SetAutoExpandDelay(int value) { FAutoExpandDelay = value; }
    TDropMode LastDropMode() const { return FLastDropMode; }
    TGridDragImage& DragImage() { return FDragImage; }
    // The picture of the dragged rows, before the drag image blends it.
    QImage CreateDragPicture(QPoint p);
    // The selection at the start of the running drag, in tree order without
    // descendants of listed nodes; a node that goes away leaves it.
    TNodeArray DragSelection() const;
    bool IsInDragSelection(PGridNode node) const { return FDragSelectionSet.count(node) != 0; }
    // The drop target expands when the auto-expand timer fires.
    bool DragExpandPending() const { return FTimers.IsActive(ExpandTimer); }
    void DoDragExpand();

    // The steps of a drag over this tree (also reached through Qt's drag events).
    int DragEnter(TBaseGridTree* source, Qt::KeyboardModifiers shift, QPoint pt, int allowedEffects);
    int DragOver(TBaseGridTree* source, Qt::KeyboardModifiers shift, TDragState state, QPoint pt, int allowedEffects);
    void DragLeave();
    int DragDrop(TBaseGridTree* source, const QMimeData* data, Qt::KeyboardModifiers shift, QPoint pt,
                 int allowedEffects);

protected:
    virtual bool DoDragOver(TBaseGridTree* source, Qt::KeyboardModifiers shift, TDragState state, QPoint pt,
                            TDropMode mode, int& effect);
    virtual void DoDragDrop(TBaseGridTree* source, const QMimeData* data, const QStringList& formats,
                            Qt::KeyboardModifiers shift, QPoint pt, int& effect, TDropMode mode);
    virtual bool DoDragAllowed(PGridNode node, TColumnIndex column);
    virtual void DoStartDrag();
    virtual void DoEndDrag(QObject* target, QPoint pos);
    // Hands the prepared drag to the platform (or the runner) and answers how it ended.
    Qt::DropAction RunDrag(QPoint p);
    // Completes the button press that the drag's release never reached.
    void DragFinished(QPoint pos);
    bool DragThresholdPassed(QPoint pos) const;
    // SuggestDropEffect in drop-effect bits.
    int SuggestedEffect(TBaseGridTree* source, Qt::KeyboardModifiers shift, QPoint pt, int allowedEffects) const;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    TNodeArray FDragSelection;
    std::unordered_set<PGridNode> FDragSelectionSet;
    TDragRunner FDragRunner;
    TGridDragImage FDragImage;
    uint8_t FDragOperations = doCopy | doMove;
    TDragImageKind FDragImageKind = diComplete;
    int FDragWidth = 350;
    int FDragHeight = 200;
    int FAutoExpandDelay = 1000;
    // The source tree of the drag over this tree, when it lives in this process.
    QPointer<TBaseGridTree> FDragSource;
    TDragMode FDragMode = dmManual;
    int FDragThreshold = 0;
    // The button whose release ended a drag of this tree; the platform may still report it.
    Qt::MouseButton FReleaseTakenByDrag = Qt::NoButton;
    // A drag hovers over the tree (entered, neither left nor dropped).
    bool FIsDropTarget = false;

    // === End of painting and in-place editing =================================================================

    // === Input: keyboard, mouse, wheel, auto-scroll, panning and hints =========================================
    // BaseGridTreeKeyboard.cpp, BaseGridTreeMouse.cpp, BaseGridTreeScrolling.cpp (wheel, auto-scroll, the
    // input timers, focus loss and cancel mode), BaseGridTreePanning.cpp, BaseGridTreeHints.cpp.
public:
    enum TVTIncrementalSearch : uint8_t
    {
        isAll,
        isNone,
        isInitializedOnly,
        isVisibleOnly,
    };
    enum TVTSearchDirection : uint8_t
    {
        sdForward,
        sdBackward,
    };
    enum TVTSearchStart : uint8_t
    {
        ssAlwaysStartOver,
        ssLastHit,
        ssFocusedNode,
    };
    enum TVTHintMode : uint8_t
    {
        hmDefault,
        hmHint,
        hmHintAndDefault,
        hmTooltip,
    };
    enum THintAnimationType : uint8_t
    {
        hatNone,
        hatFade,
        hatSlide,
        hatSystemDefault,
    };
    // Bits of the auto-scroll directions.
    enum TScrollDirection : uint8_t
    {
        sdLeft = 1,
        sdUp = 2,
        sdRight = 4,
        sdDown = 8,
    };
    using TScrollDirections = uint8_t;

    // doDefault starts true; cleared, the tree ignores the key.
    std::function<void(TBaseGridTree*, int& key, Qt::KeyboardModifiers& shift, bool& doDefault)> OnKeyAction;
    // result 0 means the node matches.
    std::function<void(TBaseGridTree*, PGridNode, const QString& searchText, int& result)> OnIncrementalSearch;
    std::function<void(TBaseGridTree*, PGridNode oldNode, PGridNode newNode)> OnHotChange;
    // F1 asks for the help topic of the focused node, then of its parents, until one gives a non-zero context.
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, int& helpContext)> OnGetHelpContext;
    // Shows the application's help for a context; set by the application.
    static std::function<void(int helpContext)> ContextHelpHandler;
    std::function<void(TBaseGridTree*, QCursor& cursor)> OnGetCursor;
    std::function<void(TBaseGridTree*, Qt::Orientation bar, bool show)> OnShowScrollbar;
    std::function<void(TBaseGridTree*, PGridNode, TVTImageKind, TColumnIndex, QString& text)> OnGetImageText;
    // A row's height dragged at its edge in a fixed column; allowed starts true.
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, Qt::KeyboardModifiers, QPoint& trackPoint, QPoint,
                       bool& allowed)>
        OnNodeHeightTracking;
    // A double click on a row's edge in a fixed column resets its height; allowed starts true.
    std::function<void(TBaseGridTree*, PGridNode, TColumnIndex, Qt::KeyboardModifiers, QPoint, bool& allowed)>
        OnNodeHeightDblClickResize;

    TVTIncrementalSearch IncrementalSearch() const { return FIncrementalSearch; }
    // Switching to isNone ends a running search.
    void SetIncrementalSearch(TVTIncrementalSearch value);
    TVTSearchDirection IncrementalSearchDirection() const { return FSearchDirection; }
    void SetIncrementalSearchDirection(TVTSearchDirection value) { FSearchDirection = value; }
    TVTSearchStart IncrementalSearchStart() const { return FSearchStart; }
    void SetIncrementalSearchStart(TVTSearchStart value) { FSearchStart = value; }
    int IncrementalSearchTimeout() const { return FSearchTimeout; }
    void SetIncrementalSearchTimeout(int value) { FSearchTimeout = std::max(value, 0); }
    // The text typed so far in the running search.
    const QString& SearchBuffer() const { return FSearchBuffer; }
    // The tree's own help topic, used when no node gives one. Other widgets
    // carry theirs as the property "HelpContext".
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool value) { FWantTabs = value; }
    int AutoScrollDelay() const { return FAutoScrollDelay; }
    void SetAutoScrollDelay(int value) { FAutoScrollDelay = std::max(value, 0); }
    int AutoScrollInterval() const { return FAutoScrollInterval; }
    void SetAutoScrollInterval(int value) { FAutoScrollInterval = std::max(value, 1); }
    TVTHintMode HintMode() const { return FHintMode; }
    void SetHintMode(TVTHintMode value) { FHintMode = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value) { FShowHint = value; }
    THintAnimationType HintAnimation() const { return FHintAnimation; }
    void SetHintAnimation(THintAnimationType value) { FHintAnimation = value; }
    // The animation the hint uses: the desktop's tooltip effects decide for hatSystemDefault.
    virtual THintAnimationType GetHintAnimationType() const;
    const QCursor& HotCursor() const { return FHotCursor; }
    void SetHotCursor(const QCursor& value) { FHotCursor = value; }
    // The control's own context menu (not owned).
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* value) { FPopupMenu = value; }
    // Whether a timer of the tree window runs.
    bool TimerActive(TTimerId id) const { return FTimers.IsActive(id); }
    // The rubber band in tree coordinates while the mouse draws it.
    QRect SelectionRect() const { return FNewSelRect.normalized(); }
    // While wheel panning: the picture at the origin and the cursor shown, by name.
    QString PanningImage() const { return FPanningWindow ? FPanningWindow->objectName() : QString(); }
    const QString& PanningCursorName() const { return FPanningCursorName; }

    // One search step for a typed character (a Backspace edits the search text).
    virtual void HandleIncrementalSearch(const QString& character);
    // True when the menu for the node (or the control's own menu) exists.
    virtual bool HasPopupMenu(PGridNode node, TColumnIndex column, QPoint pos);
    // The drop effect to offer for a drop from `source` (this tree or another
    // object) with the keys held: move within the tree, copy from elsewhere;
    // Shift moves, Ctrl copies, Ctrl+Shift or Alt links, each only when allowed.
    virtual Qt::DropActions SuggestDropEffect(const QObject* source, Qt::KeyboardModifiers shift, QPoint pt,
                                              Qt::DropActions allowed) const;
    virtual void StartWheelPanning(QPoint position);
    virtual void StopWheelPanning();
    // Ends the hint of this tree, if it shows one.
    void CancelHint();
    // The screen rectangle of a node's tooltip; empty when the cell shows all of its text.
    QRect SingleLineTooltipRect(PGridNode node, TColumnIndex column, const QString& text, const QFont& font,
                                int cellLeft, int cellRight);
    QRect MultiLineTooltipRect(PGridNode node, TColumnIndex column, const QString& text, const QFont& font,
                               bool rightToLeft);

protected:
    // --- Qt handlers ---
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // --- Window-message logic ---
    // Key down after OnKeyAction; `text` is the character the key produces.
    virtual void WMKeyDown(int key, Qt::KeyboardModifiers shift, const QString& text);
    virtual void WMKeyUp(int key);
    virtual void WMChar(const QString& text);
    // Focus loss: ends the search, wheel panning, pending edits and the button states.
    virtual void WMKillFocus();
    // A mode the tree was in is cancelled (deactivation, hiding): drops the rubber band and pending work.
    virtual void WMCancelMode();
    virtual void WMContextMenu(QPoint clientPos);
    // Stops the timers of what the mouse and keys started: expand, edit, header, scroll and search.
    void StopModeTimers();
    void NavigateByKey(int key, Qt::KeyboardModifiers shift);
    void HandleCommandKey(int key, Qt::KeyboardModifiers shift, const QString& text);
    // The help topic for F1: the focused node and its parents, then this control and its parents; 0 for none.
    int FindHelpContext();
    void MoveFocusByTab(bool backwards);
    void OpenMenuAtFocus();
    void AbandonKeyCheck();
    // Shows a node's check box pressed, with the state it takes on release
    // pending; false when a box is already held, the node is disabled or
    // DoChecking refuses.
    bool PressCheckBox(PGridNode node, TGridTreeStates pendingState);
    // The state a pressed box shows when released without a change.
    static void ReleaseCheckBox(PGridNode node);
    void StopIncrementalSearch();

    virtual bool DoKeyAction(int& key, Qt::KeyboardModifiers& shift);
    virtual int DoIncrementalSearch(PGridNode node, const QString& text);
    virtual void HandleMouseDown(QMouseEvent* event, THitInfo& hitInfo);
    // Whether a press on the node may turn into a drag; a plain cell hit is
    // one away from the text without whole-row dragging.
    bool ClickMayDrag(PGridNode hitNode, TColumnIndex column, bool plainCellHit);
    virtual void HandleMouseUp(QMouseEvent* event, const THitInfo& hitInfo);
    virtual void HandleMouseDblClick(QMouseEvent* event, const THitInfo& hitInfo);
    virtual void HandleHotTrack(int x, int y);
    // Selects by the rubber band's new rectangle; true when the selection changed.
    virtual bool HandleDrawSelection(int x, int y);
    // The content span a rubber band must meet to select a node (tree coordinates).
    void GetNodeSelectSpan(PGridNode node, int& left, int& right);
    bool CalculateSelectionRect(int x, int y);
    void MouseMoveAt(QPoint pos, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
    void MouseLeft();
    bool HeaderIdle() const;

    // --- Scrolling ---
    bool CanAutoScroll() const;
    TScrollDirections DetermineScrollDirections(int x, int y);
    virtual void DoAutoScroll(int x, int y);
    virtual void DoTimerScroll();
    // The work of the expand, scroll and search timers when they fire.
    void HandleInputTimer(int id);
    void AdjustPanningCursor(int x, int y);
    // The cursor for the mouse at a client position (WM_SETCURSOR).
    void UpdateTreeCursor(QPoint pos);

    // --- Events ---
    virtual QMenu* DoGetPopupMenu(PGridNode node, TColumnIndex column, QPoint pos);
    virtual void DoGetUserClipboardFormats(std::vector<const TClipboardFormatEntry*>& formats) const;
    virtual void DoPopupMenu(PGridNode node, TColumnIndex column, QPoint pos);
    virtual void DoHotChange(PGridNode oldNode, PGridNode newNode);
    virtual void DoGetCursor(QCursor& cursor);
    virtual void DoShowScrollBar(Qt::Orientation bar, bool show);
    virtual void DoGetImageText(PGridNode node, TVTImageKind kind, TColumnIndex column, QString& text);
    virtual bool DoNodeHeightTracking(PGridNode node, TColumnIndex column, Qt::KeyboardModifiers shift,
                                      QPoint& trackPoint, QPoint p);
    virtual bool DoNodeHeightDblClickResize(PGridNode node, TColumnIndex column, Qt::KeyboardModifiers shift,
                                            QPoint p);
    // The node whose lower edge a hit on a row's splitter drags, or nullptr
    // when the hit is no such splitter (toNodeHeightResize, a fixed column).
    PGridNode HeightTrackNodeAt(const THitInfo& hitInfo);

    // --- Hints ---
    // Decides what hint the point shows and shows it; false when none.
    virtual bool ShowHintAt(QPoint clientPos);

    TVTIncrementalSearch FIncrementalSearch = isNone;
    TVTSearchDirection FSearchDirection = sdForward;
    TVTSearchStart FSearchStart = ssFocusedNode;
    int FSearchTimeout = 1000;
    QString FSearchBuffer;
    bool FWantTabs = false;
    int FHelpContext = 0;
    TCheckState FPendingCheckState = csUncheckedNormal;
    int FAutoScrollDelay = 1000;
    int FAutoScrollInterval = 1;
    TScrollDirections FScrollDirections = 0;
    TVTHintMode FHintMode = hmDefault;
    bool FShowHint = true;
    THintAnimationType FHintAnimation = hatSystemDefault;
    QCursor FHotCursor;
    QPointer<QMenu> FPopupMenu;
    QRect FLastSelRect;
    Qt::KeyboardModifiers FDrawSelShiftState;
    // Client position of the last button press, also the panning origin.
    QPoint FLastClickPos;
    // Client position of the last mouse event: auto-scroll goes on from it while the mouse rests.
    QPoint FLastMousePos;
    // The screen rectangle (a cell) that the shown hint explains; empty when none shows.
    QRect FLastHintRect;
    // Partial wheel notches (touchpads) carried to the next wheel event, in eighths of a degree.
    QPoint FWheelRemainder;
    // The overlay that marks the panning origin, while wheel panning runs.
    QPointer<QWidget> FPanningWindow;
    QString FPanningCursorName;
    // Node height tracking: the node, its column and the top-left of its cell.
    PGridNode FHeightTrackNode = nullptr;
    TColumnIndex FHeightTrackColumn = NoColumn;
    QPoint FHeightTrackPoint;
};

// The tree that owns a node (walking up to the hidden root, which knows its
// tree); nullptr for a node that is not connected. Asserts a nil node.
TBaseGridTree* TreeOfNode(PGridNode node);

// Brackets a bulk change of a tree: BeginUpdate now, EndUpdate on every exit,
// also when a handler throws.
class TGridTreeUpdateScope
{
public:
    explicit TGridTreeUpdateScope(TBaseGridTree& tree) : FTree(tree) { FTree.BeginUpdate(); }
    ~TGridTreeUpdateScope() { FTree.EndUpdate(); }
    TGridTreeUpdateScope(const TGridTreeUpdateScope&) = delete;
    TGridTreeUpdateScope& operator=(const TGridTreeUpdateScope&) = delete;

private:
    TBaseGridTree& FTree;
};

// Brackets a long operation that the user may cancel.
class TGridTreeOperationScope
{
public:
    explicit TGridTreeOperationScope(TBaseGridTree& tree) : FTree(tree) { FTree.BeginOperation(); }
    ~TGridTreeOperationScope() { FTree.EndOperation(); }
    TGridTreeOperationScope(const TGridTreeOperationScope&) = delete;
    TGridTreeOperationScope& operator=(const TGridTreeOperationScope&) = delete;

private:
    TBaseGridTree& FTree;
};

// True when `entry` of a node array is marked for removal.
inline bool IsMarked(PGridNode entry)
{
    return (reinterpret_cast<uintptr_t>(entry) & 1) != 0;
}

inline PGridNode Marked(PGridNode node)
{
    return reinterpret_cast<PGridNode>(reinterpret_cast<uintptr_t>(node) | 1);
}
