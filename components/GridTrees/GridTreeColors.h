#pragma once
// Three small companions that each tree owns and that the form loader sees as
// properties of it: the scroll-bar options, the colours the tree paints with
// and the list of clipboard formats the tree offers.
#include "platform/Colors.h"
#include "platform/StringList.h"

#include <array>
#include <cstdint>
#include <functional>

class TBaseGridTree;

// --- Scroll-bar options ------------------------------------------------------------------

enum TScrollStyle : uint8_t
{
    ssNone,
    ssHorizontal,
    ssVertical,
    ssBoth,
};

enum TScrollBarStyle : uint8_t
{
    sbmRegular,
    sbmFlat, // not supported
    sbm3D,   // not supported
};

using TVTScrollIncrement = uint16_t;

class TScrollBarOptions
{
public:
    explicit TScrollBarOptions(TBaseGridTree* owner) : FOwner(owner) {}
    TScrollBarOptions(const TScrollBarOptions&) = delete;
    TScrollBarOptions& operator=(const TScrollBarOptions&) = delete;

    TBaseGridTree* Owner() const { return FOwner; }

    // Shows the wanted bars even when there is nothing to scroll.
    bool AlwaysVisible() const { return FAlwaysVisible; }
    void SetAlwaysVisible(bool value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    TScrollBarStyle ScrollBarStyle() const { return FScrollBarStyle; }
    // Only sbmRegular: the others fail the assertion "Flat scroll bars are
    // disabled." and leave the style as it was.
    void SetScrollBarStyle(TScrollBarStyle value);
    // Pixels of one line step.
    TVTScrollIncrement HorizontalIncrement() const { return FHorizontalIncrement; }
    void SetHorizontalIncrement(TVTScrollIncrement value) { FHorizontalIncrement = value; }
    TVTScrollIncrement VerticalIncrement() const { return FVerticalIncrement; }
    void SetVerticalIncrement(TVTScrollIncrement value) { FVerticalIncrement = value; }

    void Assign(const TScrollBarOptions& source);

private:
    TBaseGridTree* FOwner;
    bool FAlwaysVisible = false;
    TScrollStyle FScrollBars = ssBoth;
    TScrollBarStyle FScrollBarStyle = sbmRegular;
    TVTScrollIncrement FHorizontalIncrement = 20;
    TVTScrollIncrement FVerticalIncrement = 20;
};

// --- Colours --------------------------------------------------------------------------------

// Fifteen colours, kept as stored (system colours stay symbolic) and resolved
// with ColorToQColor when painted, so a palette change shows at the next paint.
class TVTColors
{
public:
    enum TColorIndex : int
    {
        DisabledColorIndex,
        DropMarkColorIndex,
        DropTargetColorIndex,
        FocusedSelectionColorIndex,
        GridLineColorIndex,
        TreeLineColorIndex,
        UnfocusedSelectionColorIndex,
        BorderColorIndex,
        HotColorIndex,
        FocusedSelectionBorderColorIndex,
        UnfocusedSelectionBorderColorIndex,
        DropTargetBorderColorIndex,
        SelectionRectangleBlendColorIndex,
        SelectionRectangleBorderColorIndex,
        HeaderHotColorIndex,
        ColorCount
    };

    explicit TVTColors(TBaseGridTree* owner);
    TVTColors(const TVTColors&) = delete;
    TVTColors& operator=(const TVTColors&) = delete;

    TBaseGridTree* Owner() const { return FOwner; }

    TColor Color(int index) const { return FColors.at(static_cast<size_t>(index)); }
    // Stores a changed colour and shows it: the tree line colour rebuilds the
    // line pattern and repaints, the border colour redraws only the frame,
    // every other colour repaints the tree. While the tree loads it only stores.
    void SetColor(int index, TColor value);
    // Copies all fifteen colours; repaints unless an update bracket is open.
    void Assign(const TVTColors& source);

    TColor DisabledColor() const { return Color(DisabledColorIndex); }
    void SetDisabledColor(TColor value) { SetColor(DisabledColorIndex, value); }
    TColor DropMarkColor() const { return Color(DropMarkColorIndex); }
    void SetDropMarkColor(TColor value) { SetColor(DropMarkColorIndex, value); }
    TColor DropTargetColor() const { return Color(DropTargetColorIndex); }
    void SetDropTargetColor(TColor value) { SetColor(DropTargetColorIndex, value); }
    TColor FocusedSelectionColor() const { return Color(FocusedSelectionColorIndex); }
    void SetFocusedSelectionColor(TColor value) { SetColor(FocusedSelectionColorIndex, value); }
    TColor GridLineColor() const { return Color(GridLineColorIndex); }
    void SetGridLineColor(TColor value) { SetColor(GridLineColorIndex, value); }
    TColor TreeLineColor() const { return Color(TreeLineColorIndex); }
    void SetTreeLineColor(TColor value) { SetColor(TreeLineColorIndex, value); }
    TColor UnfocusedSelectionColor() const { return Color(UnfocusedSelectionColorIndex); }
    void SetUnfocusedSelectionColor(TColor value) { SetColor(UnfocusedSelectionColorIndex, value); }
    TColor BorderColor() const { return Color(BorderColorIndex); }
    void SetBorderColor(TColor value) { SetColor(BorderColorIndex, value); }
    TColor HotColor() const { return Color(HotColorIndex); }
    void SetHotColor(TColor value) { SetColor(HotColorIndex, value); }
    TColor FocusedSelectionBorderColor() const { return Color(FocusedSelectionBorderColorIndex); }
    void SetFocusedSelectionBorderColor(TColor value) { SetColor(FocusedSelectionBorderColorIndex, value); }
    TColor UnfocusedSelectionBorderColor() const { return Color(UnfocusedSelectionBorderColorIndex); }
    void SetUnfocusedSelectionBorderColor(TColor value) { SetColor(UnfocusedSelectionBorderColorIndex, value); }
    TColor DropTargetBorderColor() const { return Color(DropTargetBorderColorIndex); }
    void SetDropTargetBorderColor(TColor value) { SetColor(DropTargetBorderColorIndex, value); }
    TColor SelectionRectangleBlendColor() const { return Color(SelectionRectangleBlendColorIndex); }
    void SetSelectionRectangleBlendColor(TColor value) { SetColor(SelectionRectangleBlendColorIndex, value); }
    TColor SelectionRectangleBorderColor() const { return Color(SelectionRectangleBorderColorIndex); }
    void SetSelectionRectangleBorderColor(TColor value) { SetColor(SelectionRectangleBorderColorIndex, value); }
    TColor HeaderHotColor() const { return Color(HeaderHotColorIndex); }
    void SetHeaderHotColor(TColor value) { SetColor(HeaderHotColorIndex, value); }

private:
    TBaseGridTree* FOwner;
    std::array<TColor, ColorCount> FColors;
};

// --- Clipboard formats ---------------------------------------------------------------------------

// Tells whether a clipboard format description is registered for the tree's
// class or one of its ancestors. The clipboard format registry installs it;
// until then no description is accepted.
using TClipboardFormatCheck = std::function<bool(const QString& description, const TBaseGridTree& tree)>;
void SetClipboardFormatCheck(TClipboardFormatCheck check);

// The descriptions of the clipboard formats a tree offers ("Grid Tree Data",
// "CSV"...): sorted, case-insensitive, duplicates ignored, and only
// descriptions registered for the owner's class are taken. Add and Insert
// hide the string list's own, so go through this class to add.
class TClipboardFormats : public TStringList
{
public:
    explicit TClipboardFormats(TBaseGridTree* owner);

    TBaseGridTree* Owner() const { return FOwner; }

    // The index of the description, or -1 when it is not registered for the owner.
    int Add(const QString& description);
    // The list is always sorted, so the description goes to its place in
    // order whatever `index` says; nothing for an unregistered one.
    void Insert(int index, const QString& description);

private:
    TBaseGridTree* FOwner;
};
