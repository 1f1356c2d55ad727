#pragma once
// Types shared by every part of the tree/grid control: the node record, the
// state and option flags, column indexes and the control's exception.
#include "platform/Exceptions.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TBaseGridTree;

// --- Node record ------------------------------------------------------------

// One node: this fixed part, directly followed by the owner's user data
// (NodeDataSize bytes, 8-byte aligned). Created zero-filled by the tree.
//
// `Index` is the position among the siblings. Deleting nodes renumbers the
// following siblings lazily: read it through TBaseGridTree::GetNodeIndex,
// which is always right. The field itself is right again when the update
// bracket ends or, after deletes outside a bracket, when the tree paints and
// once control has returned to the event loop.
struct TGridNode
{
    uint32_t Index;
    uint32_t ChildCount;
    uint16_t NodeHeight;
    uint16_t States; // TGridNodeState flags
    uint8_t Align;
    uint8_t CheckState; // TCheckState
    uint8_t CheckType;  // TCheckType
    uint8_t Dummy;
    uint32_t TotalCount;  // the node and all its descendants
    uint32_t TotalHeight; // own height + visible children's totals when expanded
    TGridNode* Parent;    // the hidden root for top-level nodes; nullptr for the root itself
    TGridNode* PrevSibling;
    TGridNode* NextSibling;
    TGridNode* FirstChild;
    TGridNode* LastChild;

    // The validation worker reads States while the UI thread selects or
    // initialises nodes, so both sides go through relaxed atomic accesses
    // (plain loads and locked ors on common processors).
    uint16_t CurrentStates() const
    {
        return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(States)).load(std::memory_order_relaxed);
    }
    bool Has(uint16_t states) const { return (CurrentStates() & states) != 0; }
    void Include(uint16_t states) { std::atomic_ref<uint16_t>(States).fetch_or(states, std::memory_order_relaxed); }
    void Exclude(uint16_t states)
    {
        std::atomic_ref<uint16_t>(States).fetch_and(static_cast<uint16_t>(~states), std::memory_order_relaxed);
    }
    // The user data area behind the fixed part.
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    // Links child in after the last child. Only the links: the index, the
    // child count and the totals are the caller's to keep.
    void LinkLastChild(TGridNode* child)
    {
        child->Parent = this;
        child->NextSibling = nullptr;
        child->PrevSibling = LastChild;
        if (LastChild)
            LastChild->NextSibling = child;
        else
            FirstChild = child;
        LastChild = child;
    }
};
static_assert(sizeof(TGridNode) % 8 == 0, "user data must stay 8-byte aligned");

using PGridNode = TGridNode*;
using TNodeArray = std::vector<PGridNode>;

// Node state flags (bits of TGridNode::States).
enum TGridNodeState : uint16_t
{
    vsInitialized = 1 << 0,
    vsChecking = 1 << 1,
    vsCutOrCopy = 1 << 2,
    vsDisabled = 1 << 3,
    vsDeleting = 1 << 4,
    vsExpanded = 1 << 5,
    vsHasChildren = 1 << 6,
    vsVisible = 1 << 7,
    vsSelected = 1 << 8,
    vsFreeEventRequired = 1 << 9,
    vsAllChildrenHidden = 1 << 10,
    vsClearing = 1 << 11,
    vsMultiline = 1 << 12,
    vsHeightMeasured = 1 << 13,
    vsToggling = 1 << 14,
    vsFiltered = 1 << 15,
};
// Flags that only live while an operation runs; connecting a node clears them.
constexpr uint16_t vsTransientStates = vsChecking | vsCutOrCopy | vsDeleting | vsClearing;

// What the owner answers in OnInitNode.
enum TGridNodeInitState : uint8_t
{
    ivsDisabled = 1,
    ivsExpanded = 2,
    ivsHasChildren = 4,
    ivsMultiline = 8,
    ivsSelected = 16,
};
using TGridNodeInitStates = uint8_t;

enum TCheckState : uint8_t
{
    csUncheckedNormal,
    csUncheckedPressed,
    csCheckedNormal,
    csCheckedPressed,
    csMixedNormal,
    csMixedPressed,
};

// Checked, whether the box is pressed or not.
constexpr bool IsCheckedState(uint8_t state)
{
    return state == csCheckedNormal || state == csCheckedPressed;
}

enum TCheckType : uint8_t
{
    ctNone,
    ctTriStateCheckBox,
    ctCheckBox,
    ctRadioButton,
    ctButton,
};

// Which image list paints the check boxes (the shared lists of
// GridTreeServices.h, or the tree's own custom list).
enum TCheckImageKind : uint8_t
{
    ckLightCheck,
    ckDarkCheck,
    ckLightTick,
    ckDarkTick,
    ckFlat,
    ckXP,
    ckCustom,
    ckSystemFlat,
    ckSystemDefault,
};

// --- Tree states ---------------------------------------------------------------

enum TGridTreeState : uint64_t
{
    tsCancelHintAnimation = 1ull << 0,
    tsChangePending = 1ull << 1,
    tsCheckPropagation = 1ull << 2,
    tsClearPending = 1ull << 3,
    tsClipboardFlushing = 1ull << 4,
    tsCopyPending = 1ull << 5,
    tsCutPending = 1ull << 6,
    tsDrawSelPending = 1ull << 7,
    tsDrawSelecting = 1ull << 8,
    tsEditing = 1ull << 9,
    tsEditPending = 1ull << 10,
    tsExpanding = 1ull << 11,
    tsNodeHeightTracking = 1ull << 12,
    tsNodeHeightTrackPending = 1ull << 13,
    tsHint = 1ull << 14,
    tsInAnimation = 1ull << 15,
    tsIncrementalSearching = 1ull << 16,
    tsIncrementalSearchPending = 1ull << 17,
    tsIterating = 1ull << 18,
    tsKeyCheckPending = 1ull << 19,
    tsLeftButtonDown = 1ull << 20,
    tsLeftDblClick = 1ull << 21,
    tsMouseCheckPending = 1ull << 22,
    tsMiddleButtonDown = 1ull << 23,
    tsMiddleDblClick = 1ull << 24,
    tsNeedScale = 1ull << 25,
    tsNeedRootCountUpdate = 1ull << 26,
    tsOLEDragging = 1ull << 27,
    tsOLEDragPending = 1ull << 28,
    tsPainting = 1ull << 29,
    tsRightButtonDown = 1ull << 30,
    tsRightDblClick = 1ull << 31,
    tsPopupMenuShown = 1ull << 32,
    tsScrolling = 1ull << 33,
    tsScrollPending = 1ull << 34,
    tsSizing = 1ull << 35,
    tsStopValidation = 1ull << 36,
    tsStructureChangePending = 1ull << 37,
    tsSynchMode = 1ull << 38,
    tsThumbTracking = 1ull << 39,
    tsToggling = 1ull << 40,
    tsUpdateHiddenChildrenNeeded = 1ull << 41,
    tsUpdating = 1ull << 42,
    tsUseCache = 1ull << 43,
    tsUserDragObject = 1ull << 44,
    tsUseThemes = 1ull << 45,
    tsValidating = 1ull << 46,
    tsValidationNeeded = 1ull << 47,
    tsControlDragPending = 1ull << 48,
    tsControlDragging = 1ull << 49,
    tsWheelPanning = 1ull << 50,
    tsWheelScrolling = 1ull << 51,
    tsWindowCreating = 1ull << 52,
    tsCollapsing = 1ull << 53,
    tsToggleFocusedSelection = 1ull << 54,
};
using TGridTreeStates = uint64_t;

enum TChangeReason : uint8_t
{
    crIgnore,
    crAccumulated,
    crChildAdded,
    crChildDeleted,
    crNodeAdded,
    crNodeCopied,
    crNodeMoved,
};

enum TVTUpdateState : uint8_t
{
    usBegin,
    usBeginSynch,
    usSynch,
    usUpdate,
    usEnd,
    usEndSynch,
};

enum TVTNodeAttachMode : uint8_t
{
    amNoWhere,
    amInsertBefore,
    amInsertAfter,
    amAddChildFirst,
    amAddChildLast,
};

enum TDropMode : uint8_t
{
    dmNowhere,
    dmAbove,
    dmOnNode,
    dmBelow,
};

// --- Columns ---------------------------------------------------------------------

using TColumnIndex = int32_t;
using TColumnPosition = int32_t;
constexpr TColumnIndex NoColumn = -1;
constexpr TColumnIndex InvalidColumn = -2;

// --- Errors ----------------------------------------------------------------------

// Data errors of the control, with their help contexts (2001 to 2008).
ORV_DECLARE_EXCEPTION(EGridTreeError, Exception);

// A broken precondition of a caller: a programming error, reported with a
// fixed English message. Always checked, release builds included, because a
// wrong node pointer would otherwise corrupt the tree silently.
ORV_DECLARE_EXCEPTION(EGridTreeAssertion, Exception);

void GridTreeAssert(bool condition, const char* message);
