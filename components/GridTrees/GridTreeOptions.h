/*
 * Holds the behaviour switches of a tree as plain integer bit sets, one enumerator per bit,
 * together with the starting value of each set. An options object keeps the current sets and a
 * pointer to its tree. Readers return a whole set by value, so to change one switch a caller reads
 * the set, sets or clears the bit and hands the result to the setter. The string variant adds one
 * further set and overrides the copying method. The export mode stands apart as a public field
 * that is written directly.
 */
#pragma once
// The tree's behaviour switches, grouped in five sets and an export mode.
// Setters apply a change to the owning tree at once.
#include <cstdint>

class TBaseGridTree;

// The set aliases are plain integers, so the compiler also accepts a flag of one enum in the set
// of another; a flag must go to the setter of its own set.
enum TVTPaintOption : uint32_t
{
    toHideFocusRect = 1u << 0,
    toHideSelection = 1u << 1,
    toHotTrack = 1u << 2,
    toPopupMode = 1u << 3,
    toShowBackground = 1u << 4,
    toShowButtons = 1u << 5,
    toShowDropmark = 1u << 6,
    toShowHorzGridLines = 1u << 7,
    toShowRoot = 1u << 8,
    toShowTreeLines = 1u << 9,
    toShowVertGridLines = 1u << 10,
    toThemeAware = 1u << 11,
    toUseBlendedImages = 1u << 12,
    toGhostedIfUnfocused = 1u << 13,
    toFullVertGridLines = 1u << 14,
    toAlwaysHideSelection = 1u << 15,
    toUseBlendedSelection = 1u << 16,
    toStaticBackground = 1u << 17,
    toChildrenAbove = 1u << 18,
    toFixedIndent = 1u << 19,
    toUseExplorerTheme = 1u << 20,
    toHideTreeLinesIfThemed = 1u << 21,
    toShowHiddenNodes = 1u << 22,
};
using TVTPaintOptions = uint32_t;

enum TVTAnimationOption : uint8_t
{
    toAnimatedToggle = 1u << 0,
    toAdvancedAnimatedToggle = 1u << 1,
};
using TVTAnimationOptions = uint8_t;

enum TVTAutoOption : uint16_t
{
    toAutoDropExpand = 1u << 0,
    toAutoExpand = 1u << 1,
    toAutoScroll = 1u << 2,
    toAutoScrollOnExpand = 1u << 3,
    toAutoSort = 1u << 4,
    toAutoSpanColumns = 1u << 5,
    toAutoTristateTracking = 1u << 6,
    toAutoHideButtons = 1u << 7,
    toAutoDeleteMovedNodes = 1u << 8,
    toDisableAutoscrollOnFocus = 1u << 9,
    toAutoChangeScale = 1u << 10,
    toAutoFreeOnCollapse = 1u << 11,
    toDisableAutoscrollOnEdit = 1u << 12,
    toAutoBidiColumnOrdering = 1u << 13,
};
using TVTAutoOptions = uint16_t;

enum TVTSelectionOption : uint16_t
{
    toDisableDrawSelection = 1u << 0,
    toExtendedFocus = 1u << 1,
    toFullRowSelect = 1u << 2,
    toLevelSelectConstraint = 1u << 3,
    toMiddleClickSelect = 1u << 4,
    toMultiSelect = 1u << 5,
    toRightClickSelect = 1u << 6,
    toSiblingSelectConstraint = 1u << 7,
    toCenterScrollIntoView = 1u << 8,
    toSimpleDrawSelection = 1u << 9,
};
using TVTSelectionOptions = uint16_t;

// The sixteen flags use every bit of uint16_t; one more needs a wider underlying type here and in
// the alias below.
enum TVTMiscOption : uint16_t
{
    toAcceptOLEDrop = 1u << 0,
    toCheckSupport = 1u << 1,
    toEditable = 1u << 2,
    toFullRepaintOnResize = 1u << 3,
    toGridExtensions = 1u << 4,
    toInitOnSave = 1u << 5,
    toReportMode = 1u << 6,
    toToggleOnDblClick = 1u << 7,
    toWheelPanning = 1u << 8,
    toReadOnly = 1u << 9,
    toVariableNodeHeight = 1u << 10,
    toFullRowDrag = 1u << 11,
    toNodeHeightResize = 1u << 12,
    toNodeHeightDblClickResize = 1u << 13,
    toEditOnClick = 1u << 14,
    toEditOnDblClick = 1u << 15,
};
using TVTMiscOptions = uint16_t;

// The values are 0, 1 and 2 rather than bits, so exactly one mode holds at a time.
enum TVTExportMode : uint8_t
{
    emAll,
    emChecked,
    emUnchecked,
};

enum TVTStringOption : uint8_t
{
    toSaveCaptions = 1u << 0,
    toShowStaticText = 1u << 1,
    toAutoAcceptEditChange = 1u << 2,
};
using TVTStringOptions = uint8_t;

// 7008 = 4096 + 2048 + 512 + 256 + 64 + 32: toUseBlendedImages, toThemeAware, toShowTreeLines,
// toShowRoot, toShowDropmark and toShowButtons. Renumbering the enum changes what this selects.
constexpr TVTPaintOptions DefaultPaintOptions = 7008;
constexpr TVTAnimationOptions DefaultAnimationOptions = 0;
// 329 = 256 + 64 + 8 + 1: toAutoDeleteMovedNodes, toAutoTristateTracking, toAutoScrollOnExpand and
// toAutoDropExpand.
constexpr TVTAutoOptions DefaultAutoOptions = 329;
constexpr TVTSelectionOptions DefaultSelectionOptions = 0;
// 16809 = 16384 + 256 + 128 + 32 + 8 + 1: toEditOnClick, toWheelPanning, toToggleOnDblClick,
// toInitOnSave, toFullRepaintOnResize and toAcceptOLEDrop.
constexpr TVTMiscOptions DefaultMiscOptions = 16809;
constexpr TVTStringOptions DefaultStringOptions = toSaveCaptions | toAutoAcceptEditChange;

class TCustomGridTreeOptions
{
public:
    explicit TCustomGridTreeOptions(TBaseGridTree* owner) : FOwner(owner) {}
    virtual ~TCustomGridTreeOptions() = default;
    // A plain copy would take over the other object's owner pointer; Assign transfers the sets
    // instead.
    TCustomGridTreeOptions(const TCustomGridTreeOptions&) = delete;
    TCustomGridTreeOptions& operator=(const TCustomGridTreeOptions&) = delete;

    TBaseGridTree* Owner() const { return FOwner; }

    TVTPaintOptions PaintOptions() const { return FPaintOptions; }
    TVTAnimationOptions AnimationOptions() const { return FAnimationOptions; }
    TVTAutoOptions AutoOptions() const { return FAutoOptions; }
    TVTSelectionOptions SelectionOptions() const { return FSelectionOptions; }
    TVTMiscOptions MiscOptions() const { return FMiscOptions; }

    void SetPaintOptions(TVTPaintOptions value);
    void SetAnimationOptions(TVTAnimationOptions value);
    void SetAutoOptions(TVTAutoOptions value);
    void SetSelectionOptions(TVTSelectionOptions value);
    void SetMiscOptions(TVTMiscOptions value);

    TVTExportMode ExportMode = emAll;

    // Copies the five sets through this object's setters; not the export mode.
    virtual void Assign(const TCustomGridTreeOptions& source);

private:
    // Not owned: the destructor leaves the tree alone. The sets below start from member
    // initialisers, so construction makes no call into the tree.
    TBaseGridTree* FOwner;
    TVTPaintOptions FPaintOptions = DefaultPaintOptions;
    TVTAnimationOptions FAnimationOptions = DefaultAnimationOptions;
    TVTAutoOptions FAutoOptions = DefaultAutoOptions;
    TVTSelectionOptions FSelectionOptions = DefaultSelectionOptions;
    TVTMiscOptions FMiscOptions = DefaultMiscOptions;
};

// The string tree's options add the string set.
class TCustomStringTreeOptions : public TCustomGridTreeOptions
{
public:
    using TCustomGridTreeOptions::TCustomGridTreeOptions;

    TVTStringOptions StringOptions() const { return FStringOptions; }
    void SetStringOptions(TVTStringOptions value);
    // The parameter is the base type, so a source without a string set can be passed as well.
    void Assign(const TCustomGridTreeOptions& source) override;

private:
    TVTStringOptions FStringOptions = DefaultStringOptions;
};

class TStringTreeOptions : public TCustomStringTreeOptions
{
public:
    using TCustomStringTreeOptions::TCustomStringTreeOptions;
};
