// The tree's scroll-bar options, colours and clipboard format list, and what
// setting them does to the tree.
#include "components/GridTrees/GridTreeColors.h"

#include "components/GridTrees/BaseGridTree.h"

#include <QRegion>

namespace {

// Stores each setting first and then refreshes the owning tree, so whatever the tree reads back is
// already the new value. The scroll-bar and colour setters return early on an unchanged value and
// only store while the tree loads. Clipboard formats pass through one check shared by all trees,
// which has to be installed before a list can take entries. It is a function-local static, so it
// is constructed on first use, even by a caller that runs during static initialisation.
TClipboardFormatCheck& FormatCheck()
{
    static TClipboardFormatCheck check;
    return check;
}

} // namespace

// --- Scroll-bar options ------------------------------------------------------------------------

void TScrollBarOptions::SetAlwaysVisible(bool value)
{
    if (value == FAlwaysVisible)
        return;
    FAlwaysVisible = value;
    if (!FOwner->IsLoading())
        FOwner->ApplyScrollBarOptions();
}

void TScrollBarOptions::SetScrollBars(TScrollStyle value)
{
    if (value == FScrollBars)
        return;
    FScrollBars = value;
    if (!FOwner->IsLoading())
        FOwner->ApplyScrollBarOptions();
}

void TScrollBarOptions::SetScrollBarStyle(TScrollBarStyle value)
{
    // Asserted before the store, so a rejected style is not kept.
    GridTreeAssert(value == sbmRegular, "Flat scroll bars are disabled.");
    FScrollBarStyle = value;
}

void TScrollBarOptions::Assign(const TScrollBarOptions& source)
{
    SetAlwaysVisible(source.AlwaysVisible());
    SetHorizontalIncrement(source.HorizontalIncrement());
    SetScrollBars(source.ScrollBars());
    SetScrollBarStyle(source.ScrollBarStyle());
    SetVerticalIncrement(source.VerticalIncrement());
}

// --- Colours -------------------------------------------------------------------------------------

TVTColors::TVTColors(TBaseGridTree* owner)
    : FOwner(owner), FColors{clBtnShadow, clHighlight, clHighlight, clHighlight,  clBtnFace,
                             clBtnShadow, clBtnFace,   clBtnFace,   clWindowText, clHighlight,
                             clBtnFace,   clHighlight, clHighlight, clHighlight,  clBtnShadow}
{
}

void TVTColors::SetColor(int index, TColor value)
{
    // A negative or too large index makes at() throw std::out_of_range before anything changes.
    TColor& slot = FColors.at(static_cast<size_t>(index));
    if (slot == value)
        return;
    slot = value;
    // Also skipped during destruction, when there is nothing left to repaint.
    if (FOwner->IsLoading() || FOwner->IsDestroying())
        return;
    switch (index) {
    case TreeLineColorIndex:
        // The line pattern is rebuilt before the repaint, which would otherwise still draw the old
        // colour.
        FOwner->PrepareBitmaps(false, true);
        FOwner->Invalidate();
        break;
    case BorderColorIndex:
        // The frame lies outside the contents; the rows and the header stay as they are.
        FOwner->update(QRegion(FOwner->rect()).subtracted(QRegion(FOwner->contentsRect())));
        break;
    default:
        FOwner->Invalidate();
        break;
    }
}

void TVTColors::Assign(const TVTColors& source)
{
    // Compared before the copy; afterwards both sides would be equal.
    const bool treeLineChanged = TreeLineColor() != source.TreeLineColor();
    FColors = source.FColors;
    // The line pattern is drawn in the tree line colour, so it must follow it.
    if (treeLineChanged && !FOwner->IsLoading() && !FOwner->IsDestroying())
        FOwner->PrepareBitmaps(false, true);
    if (FOwner->UpdateCount() == 0)
        FOwner->Invalidate();
}

// --- Clipboard formats ------------------------------------------------------------------------------

void SetClipboardFormatCheck(TClipboardFormatCheck check)
{
    // Applies to later Add calls in all trees; entries already listed are not checked again. An
    // empty function makes Add refuse everything.
    FormatCheck() = std::move(check);
}

TClipboardFormats::TClipboardFormats(TBaseGridTree* owner) : FOwner(owner)
{
    SetSorted(true);
    SetDuplicates(TDuplicates::dupIgnore);
}

int TClipboardFormats::Add(const QString& description)
{
    const TClipboardFormatCheck& check = FormatCheck();
    if (!check || !check(description, *FOwner))
        return -1;
    // Qualified, because a plain Add would call this method again.
    return TStringList::Add(description);
}

void TClipboardFormats::Insert(int, const QString& description)
{
    Add(description);
}

// --- The tree's side -----------------------------------------------------------------------------------

void TBaseGridTree::SetClipboardFormats(const TStringList& value)
{
    FClipboardFormats->Clear();
    // Entries go in one by one so that each is checked; the list can end up shorter than the given
    // one.
    for (int index = 0; index < value.Count(); ++index)
        FClipboardFormats->Add(value[index]);
}

void TBaseGridTree::ApplyScrollBarOptions()
{
    if (FDestroying)
        return;
    // AlwaysVisible affects only the chosen bars: with ssVertical and AlwaysVisible the vertical
    // bar is always on and the horizontal one always off.
    const TScrollStyle bars = FScrollBarOptions->ScrollBars();
    const Qt::ScrollBarPolicy wanted =
        FScrollBarOptions->AlwaysVisible() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(bars == ssHorizontal || bars == ssBoth ? wanted : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(bars == ssVertical || bars == ssBoth ? wanted : Qt::ScrollBarAlwaysOff);
    UpdateScrollBars(true);
}
