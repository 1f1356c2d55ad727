// Columns of the tree control: properties, the position map, x geometry,
// auto-size, the column part of the header stream and header cell painting.
#include "components/GridTrees/GridColumns.h"

#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridHeader.h"
#include "components/GridTrees/GridStreamIO.h"
#include "components/GridTrees/GridTreeMath.h"
#include "platform/ScopeExit.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Uses the low byte alone and caps it at `last`, so a stored number can't become a value past the
// end. With `last` numbered 2, 0x101 gives 1 and -1, whose low byte is 255, gives 2. It relies on
// the enumerators running from 0 to `last` without gaps.
template <typename E> E ClampEnum(int32_t value, E last)
{
    const int low = value & 0xFF;
    return static_cast<E>(std::min(low, static_cast<int>(last)));
}


// --- Classic button edges ---

enum TEdgeBorder : unsigned
{
    // An edge is up to two rings, one outer and one inner. If both the raised and the sunken bit
    // of the same ring are passed, DrawEdge takes the raised one.
    BdrRaisedOuter = 1,
    BdrSunkenOuter = 2,
    BdrRaisedInner = 4,
    BdrSunkenInner = 8,
};

// The four side bits pick the lines to draw and also the sides on which the rectangle shrinks. The
// others change how DrawEdge colours, fills or hands back the rectangle.
enum TEdgeFlag : unsigned
{
    BfLeft = 1,
    BfTop = 2,
    BfRight = 4,
    BfBottom = 8,
    BfRect = BfLeft | BfTop | BfRight | BfBottom,
    BfMiddle = 0x800,
    BfSoft = 0x1000,
    BfAdjust = 0x2000,
    BfFlat = 0x4000,
};

// Draws a raised or sunken edge of one or two rings on the named sides; with
// BfAdjust `r` becomes the area inside the edge.
void DrawEdge(TCanvas& canvas, QRect& r, unsigned edge, unsigned flags)
{
    // `inside` is the working rectangle that shrinks ring by ring; the caller's `r` keeps its size
    // unless BfAdjust is given.
    QRect inside = r;
    // Paints one ring one pixel wide, then shrinks `inside` so the next ring lies within it. Right
    // and bottom are filled after left and top, so at the shared corners the bottom-right colour
    // wins.
    auto ring = [&](TColor topLeft, TColor bottomRight) {
        if (flags & BfFlat)
            topLeft = bottomRight = clBtnShadow;
        canvas.Brush().Style = bsSolid;
        // A cell narrower or lower than the rings runs out of room here; the remaining rings are
        // then skipped instead of being filled with negative sizes.
        if (inside.width() <= 0 || inside.height() <= 0)
            return;
        if (flags & BfLeft) {
            canvas.Brush().Color = topLeft;
            canvas.FillRect(QRect(inside.left(), inside.top(), 1, inside.height()));
        }
        if (flags & BfTop) {
            canvas.Brush().Color = topLeft;
            canvas.FillRect(QRect(inside.left(), inside.top(), inside.width(), 1));
        }
        if (flags & BfRight) {
            canvas.Brush().Color = bottomRight;
            canvas.FillRect(QRect(inside.right(), inside.top(), 1, inside.height()));
        }
        if (flags & BfBottom) {
            canvas.Brush().Color = bottomRight;
            canvas.FillRect(QRect(inside.left(), inside.bottom(), inside.width(), 1));
        }
        // Just the sides that were drawn give up a pixel. A 100 by 24 cell with left, top and
        // bottom set is 98 by 20 after two rings, and the right edge stays available to the middle
        // fill.
        inside.adjust((flags & BfLeft) ? 1 : 0, (flags & BfTop) ? 1 : 0, (flags & BfRight) ? -1 : 0,
                      (flags & BfBottom) ? -1 : 0);
    };
    if (edge & BdrRaisedOuter)
        ring((flags & BfSoft) ? clBtnHighlight : cl3DLight, cl3DDkShadow);
    else if (edge & BdrSunkenOuter)
        ring((flags & BfSoft) ? cl3DDkShadow : clBtnShadow, clBtnHighlight);
    if (edge & BdrRaisedInner)
        ring((flags & BfSoft) ? cl3DLight : clBtnHighlight, clBtnShadow);
    else if (edge & BdrSunkenInner)
        ring((flags & BfSoft) ? clBtnShadow : cl3DDkShadow, cl3DLight);
    // Filled after the rings, so the face colour covers what they left free and doesn't paint over
    // them.
    if ((flags & BfMiddle) && inside.width() > 0 && inside.height() > 0) {
        canvas.Brush().Color = clBtnFace;
        canvas.Brush().Style = bsSolid;
        canvas.FillRect(inside);
    }
    if (flags & BfAdjust)
        r = inside;
}

} // namespace

// --- Column ---------------------------------------------------------------------------------------------

TGridTreeColumn::TGridTreeColumn(TGridTreeColumns* owner) : FOwner(owner)
{
    // The owner's default goes through the same 0 to MaxColumnWidth range that SetWidth enforces,
    // so even a fresh column can't break the sums over the widths.
    FWidth = std::clamp(owner->DefaultWidth(), 0, MaxColumnWidth);
    FLastWidth = FWidth;
    // Added at the end: the next index and display position.
    FIndex = owner->Count();
    FPosition = owner->Count();
    // Both calls may end in the owner's Update through Changed. Add stores a column after
    // CreateColumn has returned it, so at that moment the column isn't in FItems yet.
    ParentBiDiModeChanged();
    ParentColorChanged();
}

TGridTreeColumn::~TGridTreeColumn() = default;

TBaseGridTree* TGridTreeColumn::Tree() const
{
    return FOwner->Tree();
}

TVTHeader* TGridTreeColumn::Header() const
{
    return FOwner->Header();
}

bool TGridTreeColumn::TreeLoading() const
{
    return Tree()->IsLoading();
}

// Inside BeginUpdate and EndUpdate nothing is reported here; the last EndUpdate runs one Update
// for the whole collection instead.
void TGridTreeColumn::Changed(bool allItems)
{
    if (FOwner->FUpdateCount == 0)
        FOwner->Update(allItems ? nullptr : this);
}

// Moves the column within FItems and leaves the display order alone. Since the erase has already
// closed the gap, inserting at `value` gives the final index: in A B C D, moving index 0 to 2
// makes B C D and then B C A D.
void TGridTreeColumn::SetIndex(TColumnIndex value)
{
    if (FOwner->Count() == 0)
        return;
    value = Bound(value, 0, FOwner->Count() - 1);
    if (value == FIndex)
        return;
    const TColumnIndex old = FIndex;
    auto& items = FOwner->FItems;
    // Ownership is taken out of the vector before the erase. Erasing the slot while it still owned
    // the column would destroy the object whose method is running.
    std::unique_ptr<TGridTreeColumn> self = std::move(items[old]);
    items.erase(items.begin() + old);
    items.insert(items.begin() + value, std::move(self));
    // Renumber has to come first: IndexChanged rewrites the position array in terms of the new
    // indexes and then writes positions back through FItems.
    FOwner->Renumber();
    FOwner->IndexChanged(old, value);
    Changed(true);
}

void TGridTreeColumn::SetText(const QString& value)
{
    if (value == FText)
        return;
    FText = value;
    // The cached caption is stale now; ComputeHeaderLayout fills it again from FText at the next
    // paint.
    FCaptionText.clear();
    Changed(false);
}

// Limits the request, stores it and then lets the auto-size column absorb the difference. Which
// limits apply depends on the header's state: none but the global range while scaling, the
// column's own while loading or for a column that isn't both visible and fixed, and the header's
// percentages otherwise.
void TGridTreeColumn::SetWidth(int value)
{
    TVTHeader* header = Header();
    const bool visibleFixed = (FOptions & (coVisible | coFixed)) == (coVisible | coFixed);
    if (!header->InState(hsScaling)) {
        // A loaded layout is taken as saved; the fixed area's share of the
        // client width is a rule for resizing, not for restoring.
        if (!visibleFixed || header->InState(hsLoading)) {
            value = Bound(value, FMinWidth, FMaxWidth);
        } else {
            // The fixed columns together are held to the header's percentages of the client width.
            const TVTFixedAreaConstraints& limits = header->FixedAreaConstraints();
            const int clientWidth = Tree()->ClientWidth();
            int sumMin = 0, sumMax = 0, others = 0;
            for (const auto& column : FOwner->FItems) {
                if ((column->FOptions & (coVisible | coFixed)) != (coVisible | coFixed))
                    continue;
                // The sums take in this column as well, while `others` leaves it out. What the
                // group may still take, less `others`, is therefore the room for this column.
                sumMin += column->FMinWidth;
                sumMax += column->FMaxWidth;
                if (column.get() != this)
                    others += column->FWidth;
            }
            const int maxPercent = limits.MaxWidthPercent(), minPercent = limits.MinWidthPercent();
            // A maximum percentage can pull the group's lower bound below the sum of the minimum
            // widths, and a minimum percentage can push the upper bound above the sum of the
            // maximum widths. A percentage of 0 switches that limit off.
            const int lo = maxPercent > 0 ? std::min(clientWidth * maxPercent / 100, sumMin) : sumMin;
            const int hi = minPercent > 0 ? std::max(clientWidth * minPercent / 100, sumMax) : sumMax;
            value = std::min(std::max(value, std::max(FMinWidth, lo - others)), std::min(hi - others, FMaxWidth));
            // The percentages are applied again after the column's own limits, so they override
            // FMinWidth and FMaxWidth. With a client width of 1000, a minimum of 20 percent and
            // 120 pixels in the other fixed columns, this one gets at least 80.
            if (minPercent > 0)
                value = std::max(value, clientWidth * minPercent / 100 - others);
            // Coming last, the maximum wins if both percentages conflict. With a client width of
            // 1000, a maximum of 30 percent and 200 pixels in the other fixed columns, a request
            // for 250 ends as 100. A negative result is caught by the bound below.
            if (maxPercent > 0)
                value = std::min(value, clientWidth * maxPercent / 100 - others);
        }
    }
    // Whatever the limits said, a width stays a width: never negative, never
    // so large that sums over the columns could overflow.
    value = Bound(value, 0, MaxColumnWidth);
    if (value == FWidth)
        return;
    // Remembered for RestoreLastWidth, and done before FWidth changes.
    FLastWidth = FWidth;
    if (!header->InState(hsResizing))
        FScaled = false;
    // The auto-size column gets its width from the space the others leave. A request for it is
    // therefore not stored here; AdjustAutoSize works out its width below or in the Update that
    // ends a batch.
    const bool ownedByAutoSize = (header->Options() & hoAutoResize) && FIndex == header->AutoSizeIndex();
    if (!ownedByAutoSize) {
        FWidth = value;
        FOwner->UpdatePositions();
    }
    // During loading or a batch neither the auto-size pass nor the resize event runs, as the other
    // widths may still be changing.
    if (!TreeLoading() && FOwner->FUpdateCount == 0) {
        if (header->Options() & hoAutoResize)
            FOwner->AdjustAutoSize(FIndex);
        Tree()->DoColumnResize(FIndex);
    }
}

// Changes the display place, not the index. After the move the column may gain or lose coFixed so
// that the fixed block stays in one piece.
void TGridTreeColumn::SetPosition(TColumnPosition value)
{
    // While the tree loads, columns arrive one by one and the position may name a place that
    // doesn't exist yet. It is kept unchecked and sorted out by FixPositions.
    if (TreeLoading()) {
        FPosition = value;
        return;
    }
    value = Bound(value, 0, FOwner->Count() - 1);
    if (value == FPosition)
        return;
    // Editing ends before the columns move, while the editor still matches the column's old place.
    Tree()->CancelEditNode();
    // This reorders the position array and FPosition but not FLeft. The x offsets follow in
    // Changed through Update, or at EndUpdate.
    FOwner->AdjustPosition(*this, value);
    Changed(false);
    TBaseGridTree* tree = Tree();
    if (FOwner->FUpdateCount == 0 && tree->UpdateCount() == 0 && !tree->IsDestroying()) {
        Header()->Invalidate(nullptr);
        tree->Invalidate();
    }
    // Fixed columns stay together at the left: take coFixed over from the neighbour.
    const TColumnPosition neighbourPosition = ((FOptions & coFixed) && FPosition > 0) ? FPosition - 1 : FPosition + 1;
    // A scrolling column dropped in front of a fixed one becomes fixed, and a fixed column dropped
    // to the right of a scrolling one starts to scroll. A scrolling column dropped last has no
    // right neighbour and keeps its options.
    const TColumnIndex neighbour = FOwner->ColumnFromPositionIndex(neighbourPosition);
    if (neighbour >= 0) {
        const bool fixed = FOwner->FItems[neighbour]->FOptions & coFixed;
        SetOptions(fixed ? (FOptions | coFixed) : (FOptions & ~coFixed));
    }
}

// The minimum can't pass the current maximum. To raise both beyond the present maximum, set the
// maximum first, as Assign does.
void TGridTreeColumn::SetMinWidth(int value)
{
    value = Bound(value, 0, FMaxWidth);
    if (value == FMinWidth)
        return;
    FMinWidth = value;
    // Passing the present width through SetWidth pulls it inside the new limit; if it already
    // fits, nothing changes.
    SetWidth(FWidth);
    Changed(false);
}

void TGridTreeColumn::SetMaxWidth(int value)
{
    value = Bound(value, FMinWidth, MaxColumnWidth);
    if (value == FMaxWidth)
        return;
    FMaxWidth = value;
    SetWidth(FWidth);
    Changed(false);
}

void TGridTreeColumn::SetStyle(TGridTreeColumnStyle value)
{
    if (value == FStyle)
        return;
    FStyle = value;
    Changed(false);
}

void TGridTreeColumn::SetImageIndex(int value)
{
    if (value == FImageIndex)
        return;
    FImageIndex = value;
    Changed(false);
}

void TGridTreeColumn::SetBiDiMode(TBiDiMode value)
{
    if (value == FBiDiMode)
        return;
    FBiDiMode = value;
    // A direction set by hand cuts the tie to the tree, so ParentBiDiModeChanged leaves it alone
    // from now on.
    FOptions &= ~coParentBidiMode;
    Changed(false);
    Tree()->Invalidate();
}

void TGridTreeColumn::SetLayout(TVTHeaderColumnLayout value)
{
    if (value == FLayout)
        return;
    FLayout = value;
    Changed(false);
}

// A negative margin stands for the default of 4. ReadRecord lets -1 through for this reason, and
// it arrives here as 4.
void TGridTreeColumn::SetMargin(int value)
{
    if (value < 0)
        value = 4;
    if (value == FMargin)
        return;
    FMargin = value;
    Changed(false);
}

void TGridTreeColumn::SetSpacing(int value)
{
    if (value == FSpacing)
        return;
    FSpacing = value;
    Changed(false);
}

// Works out which flags go on and off, stores the new set and then runs the side effects. The
// order matters, because ParentBiDiModeChanged and ParentColorChanged test FOptions and would do
// nothing if the new flags weren't stored yet.
void TGridTreeColumn::SetOptions(TVTColumnOptions value)
{
    if (value == FOptions)
        return;
    const TVTColumnOptions toBeSet = value & ~FOptions;
    const TVTColumnOptions toBeCleared = FOptions & ~value;
    const TVTColumnOptions changed = toBeSet | toBeCleared;
    FOptions = value;
    if (toBeSet & coParentBidiMode)
        ParentBiDiModeChanged();
    if (toBeSet & coParentColor)
        ParentColorChanged();
    if (toBeSet & coAutoSpring)
        FSpringRest = 0;
    // The fixed columns' total counts visible ones alone, so a hidden column that changes coFixed
    // needs no rescaling.
    if ((changed & coFixed) && (FOptions & coVisible))
        Header()->RescaleHeader();
    Changed(false);
    TBaseGridTree* tree = Tree();
    // Changed covers the header cell of this column. Showing or hiding it, or taking over the
    // tree's colour, also alters the node area, which is repainted here unless the tree is
    // loading, updating or going away.
    if (!TreeLoading() && ((changed & coVisible) || (toBeSet & coParentColor)) && tree->UpdateCount() == 0 &&
        !tree->IsDestroying()) {
        tree->Invalidate();
        if (changed & coVisible)
            tree->UpdateScrollBars(true);
    }
}

void TGridTreeColumn::SetAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    Changed(false);
    Tree()->Invalidate();
}

// The caption follows the alignment of the cells until it is given one of its own with
// coUseCaptionAlignment.
TAlignment TGridTreeColumn::CaptionAlignment() const
{
    return (FOptions & coUseCaptionAlignment) ? FCaptionAlignment : FAlignment;
}

void TGridTreeColumn::SetCaptionAlignment(TAlignment value)
{
    // An equal value isn't enough to return early: without the flag the caption still follows
    // FAlignment, so the flag has to be set even though the field stays the same.
    if (value == FCaptionAlignment && (FOptions & coUseCaptionAlignment))
        return;
    FCaptionAlignment = value;
    FOptions |= coUseCaptionAlignment;
    Changed(false);
}

void TGridTreeColumn::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    // As with SetBiDiMode, an explicit value ends the inheritance; otherwise ParentColorChanged
    // would put the tree's colour back.
    FOptions &= ~coParentColor;
    Changed(false);
    Tree()->Invalidate();
}

void TGridTreeColumn::SetCheckBox(bool value)
{
    if (value == FCheckBox)
        return;
    FCheckBox = value;
    Changed(false);
}

void TGridTreeColumn::SetCheckType(TCheckType value)
{
    if (value == FCheckType)
        return;
    FCheckType = value;
    Changed(false);
}

void TGridTreeColumn::SetCheckState(TCheckState value)
{
    if (value == FCheckState)
        return;
    FCheckState = value;
    Changed(false);
}

// Takes the tree's direction as plain left-to-right or right-to-left. It writes the field
// directly, because SetBiDiMode would clear coParentBidiMode and end the inheritance.
void TGridTreeColumn::ParentBiDiModeChanged()
{
    if (!(FOptions & coParentBidiMode))
        return;
    const TBiDiMode mode = Tree()->UseRightToLeftAlignment() ? bdRightToLeft : bdLeftToRight;
    if (mode != FBiDiMode) {
        FBiDiMode = mode;
        Changed(false);
    }
}

void TGridTreeColumn::ParentColorChanged()
{
    // Columns with coParentColor take the tree's colour.
    if ((FOptions & coParentColor) && FColor != TBaseGridTree::TreeColor) {
        FColor = TBaseGridTree::TreeColor;
        Changed(false);
    }
}

// FLeft is measured from the first column as if nothing were scrolled. Visible fixed columns stay
// there and the rest move by the scroll offset: with FLeft 250 and an offset of 100 the result is
// 250 or 150. The right-to-left shift isn't included; GetColumnBounds adds it.
int TGridTreeColumn::GetLeft() const
{
    if ((FOptions & (coVisible | coFixed)) == (coVisible | coFixed))
        return FLeft;
    return FLeft - Tree()->EffectiveOffsetX();
}

// In unscrolled coordinates, since it starts from FLeft and not from GetLeft.
QRect TGridTreeColumn::GetRect() const
{
    return QRect(FLeft, 0, FWidth, Header()->Height());
}

void TGridTreeColumn::GetAbsoluteBounds(int& left, int& right) const
{
    // Also unscrolled. `right` is the first pixel after the column, unlike QRect::right, which is
    // the last one inside.
    left = FLeft;
    right = FLeft + FWidth;
}

// The resize goes through SetWidth, which stores the width being left as the new FLastWidth. A
// second call therefore swaps back to it.
void TGridTreeColumn::RestoreLastWidth()
{
    FOwner->AnimatedResize(FIndex, FLastWidth);
}

// One character above 0xFF is enough to replace the whole caption by the zero-based index, such as
// "Column 2" for the third column.
QString TGridTreeColumn::GetDisplayName() const
{
    for (const QChar c : FText) {
        if (c.unicode() > 0xFF)
            return QStringLiteral("Column %1").arg(FIndex);
    }
    return FText;
}

// Copies through the setters within one batch, so the owner updates once at the end. The check box
// fields aren't copied; Equals and the stream record leave them out as well.
void TGridTreeColumn::Assign(const TGridTreeColumn& source)
{
    if (&source == this)
        return;
    FOwner->BeginUpdate();
    auto end = ScopeExit([owner = FOwner] { owner->EndUpdate(); });
    // Without options the setters neither keep the parent's values nor apply fixed-area limits.
    FOptions = 0;
    SetBiDiMode(source.FBiDiMode);
    SetImageIndex(source.FImageIndex);
    SetLayout(source.FLayout);
    SetMargin(source.FMargin);
    // The maximum goes first because SetMinWidth caps its value at the maximum in force. Both come
    // before the width, which is bounded by them.
    SetMaxWidth(source.FMaxWidth);
    SetMinWidth(source.FMinWidth);
    // The position is bounded by the columns present so far. When a whole collection is copied,
    // TGridTreeColumns::Assign replaces the order with the source's afterwards.
    SetPosition(source.FPosition);
    SetSpacing(source.FSpacing);
    SetStyle(source.FStyle);
    SetText(source.FText);
    SetHint(source.FHint);
    SetWidth(source.FWidth);
    SetAlignment(source.FAlignment);
    // Written straight to the field, because the setter would turn on coUseCaptionAlignment even
    // for a source that doesn't have it.
    FCaptionAlignment = source.FCaptionAlignment;
    SetColor(source.FColor);
    SetTag(source.FTag);
    // Last, since the setters above touch the flags: colour and direction clear their parent flags
    // and SetPosition may set coFixed. If the source inherits its colour, ParentColorChanged then
    // applies the tree's colour.
    SetOptions(source.FOptions);
}

// Compares the caption alignment in effect, so two columns that both follow their cell alignment
// are equal even if the unused FCaptionAlignment fields differ.
bool TGridTreeColumn::Equals(const TGridTreeColumn& other) const
{
    return FBiDiMode == other.FBiDiMode && FImageIndex == other.FImageIndex && FLayout == other.FLayout &&
           FMargin == other.FMargin && FMaxWidth == other.FMaxWidth && FMinWidth == other.FMinWidth &&
           FPosition == other.FPosition && FSpacing == other.FSpacing && FStyle == other.FStyle &&
           FText == other.FText && FHint == other.FHint && FWidth == other.FWidth && FAlignment == other.FAlignment &&
           CaptionAlignment() == other.CaptionAlignment() && FColor == other.FColor && FTag == other.FTag &&
           FOptions == other.FOptions;
}

// --- Column stream record ---

void TGridTreeColumn::SaveToStream(TStream& stream) const
{
    // The order of these writes is the record format and must match ReadRecord. A new field has to
    // go where ReadRecord can skip it for older versions.
    TGridStreamWriter writer(stream);
    writer.WriteUtf16(FText);
    writer.WriteUtf16(FHint);
    writer.WriteInt32(FWidth);
    writer.WriteInt32(FMinWidth);
    writer.WriteInt32(FMaxWidth);
    writer.WriteInt32(FStyle);
    writer.WriteInt32(FImageIndex);
    writer.WriteInt32(FLayout);
    writer.WriteInt32(FMargin);
    writer.WriteInt32(FSpacing);
    writer.WriteInt32(FBiDiMode);
    writer.WriteInt32(FOptions);
    writer.WriteInt32(FTag);
    writer.WriteInt32(FAlignment);
    writer.WriteInt32(FColor);
    // An optional trailer: ReadRecord looks at the same flag in the options already read to decide
    // whether this integer follows.
    if (FOptions & coUseCaptionAlignment)
        writer.WriteInt32(FCaptionAlignment);
}

// Reads one record into a plain structure and touches no column. Enumerations and sizes are
// brought into range on the way; the Has flags tell ApplyRecord which values this version really
// held.
TGridColumnRecord TGridTreeColumn::ReadRecord(TGridStreamReader& reader, int version)
{
    TGridColumnRecord record;
    record.Text = reader.ReadUtf16();
    record.Hint = reader.ReadUtf16();
    // The width is taken as it stands, since SetWidth bounds it when the record is applied.
    record.Width = reader.ReadInt32();
    record.MinWidth = Bound(reader.ReadInt32(), 0, MaxColumnWidth);
    record.MaxWidth = Bound(reader.ReadInt32(), 0, MaxColumnWidth);
    record.Style = ClampEnum(reader.ReadInt32(), vsOwnerDraw);
    record.ImageIndex = reader.ReadInt32();
    record.Layout = ClampEnum(reader.ReadInt32(), blGlyphBottom);
    // Margin and spacing enter the cell layout sums; keep them in the range of widths.
    record.Margin = Bound(reader.ReadInt32(), -1, MaxColumnWidth);
    record.Spacing = Bound(reader.ReadInt32(), -MaxColumnWidth, MaxColumnWidth);
    record.BiDiMode = ClampEnum(reader.ReadInt32(), bdRightToLeftReadingOnly);
    const auto options = static_cast<uint32_t>(reader.ReadInt32());
    // The set of valid option bits grew with the versions, and bits beyond it are dropped. In the
    // oldest layout 0x35 splits into 0x05, which stays, and 0x30, which moves up to 0x60, giving
    // 0x65.
    if (version >= 3) {
        record.Options = static_cast<TVTColumnOptions>(options & 0xFFFF);
    } else if (version == 2) {
        record.Options = static_cast<TVTColumnOptions>(options & 0xFF);
    } else {
        // The oldest layout had no coParentColor: bits 4 to 6 moved up by one.
        record.Options = static_cast<TVTColumnOptions>((options & 0x0F) | ((options & 0x70) << 1));
    }
    // Fields were appended over time, so each test must match the version that began to write
    // them. Reading one that isn't there would shift the rest of the stream.
    if (version > 0) {
        record.HasTag = true;
        record.Tag = reader.ReadInt32();
        record.HasAlignment = true;
        record.Alignment = ClampEnum(reader.ReadInt32(), taCenter);
    }
    if (version > 1) {
        record.HasColor = true;
        record.Color = reader.ReadInt32();
    }
    // The flag is tested after the options were masked, and mirrors the condition in SaveToStream.
    if (version > 5 && (record.Options & coUseCaptionAlignment)) {
        record.HasCaptionAlignment = true;
        record.CaptionAlignment = ClampEnum(reader.ReadInt32(), taCenter);
    }
    return record;
}

// Uses the setters, so their bounds, cached values and notices apply to loaded data too. Values
// the stream version didn't hold keep what the column has.
void TGridTreeColumn::ApplyRecord(const TGridColumnRecord& record)
{
    SetText(record.Text);
    SetHint(record.Hint);
    // The limits first: the width read with them must not be clamped to the old ones.
    SetMinWidth(record.MinWidth);
    SetMaxWidth(record.MaxWidth);
    SetWidth(record.Width);
    SetStyle(record.Style);
    SetImageIndex(record.ImageIndex);
    SetLayout(record.Layout);
    SetMargin(record.Margin);
    SetSpacing(record.Spacing);
    SetBiDiMode(record.BiDiMode);
    if (record.HasTag)
        SetTag(record.Tag);
    if (record.HasAlignment)
        SetAlignment(record.Alignment);
    // A colour that differs from the present one clears coParentColor. If the saved options
    // contain the flag, SetOptions sets it again, and the tree's present colour then replaces the
    // saved one.
    if (record.HasColor)
        SetColor(record.Color);
    if (record.HasCaptionAlignment)
        SetCaptionAlignment(record.CaptionAlignment);
    // The options last, so that the flags the setters above touch end as saved.
    SetOptions(record.Options);
}

// The record is read to its end before the first setter runs, so a read that throws leaves the
// column as it was.
void TGridTreeColumn::LoadFromStream(TStream& stream, int version)
{
    TGridStreamReader reader(stream);
    ApplyRecord(ReadRecord(reader, version));
}

// --- Collection -----------------------------------------------------------------------------------------

TGridTreeColumns::TGridTreeColumns(TVTHeader* header) : FHeader(header) {}

TGridTreeColumns::~TGridTreeColumns()
{
    // Set before the columns go, so that a Delete arriving during their destruction just erases
    // and doesn't remap or repaint.
    FClearingColumns = true;
    FItems.clear();
}

TBaseGridTree* TGridTreeColumns::Tree() const
{
    return FHeader->Treeview();
}

TGridTreeColumn& TGridTreeColumns::Items(TColumnIndex index) const
{
    if (!IsValidColumn(index))
        throw EGridTreeError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *FItems[static_cast<size_t>(index)];
}

// The tree creates the column, which lets it supply a derived type. Owning list and position array
// grow together here, which keeps the array a permutation of the indexes.
TGridTreeColumn* TGridTreeColumns::Add()
{
    std::unique_ptr<TGridTreeColumn> column = Tree()->CreateColumn(this);
    GridTreeAssert(column && column->Owner() == this, "Invalid parameter.");
    TGridTreeColumn* result = column.get();
    // Count() is still the old count here, so the new column gets the next free index and the last
    // display position. This has to happen before the push_back.
    result->FIndex = Count();
    result->FPosition = Count();
    FItems.push_back(std::move(column));
    FPositionToIndex.push_back(result->FIndex);
    if (FUpdateCount == 0)
        Update(nullptr);
    return result;
}

void TGridTreeColumns::Clear()
{
    if (FItems.empty())
        return;
    // While this is set, Delete takes its short path. The ScopeExit resets it even if something
    // below throws.
    FClearingColumns = true;
    auto end = ScopeExit([this] { FClearingColumns = false; });
    // The stored indexes are reset before the columns are destroyed, so none of them names a
    // column that is gone.
    FHoverIndex = FDownIndex = FTrackIndex = FClickIndex = NoColumn;
    FDragIndex = FDropTarget = NoColumn;
    FHeader->SetStates(0, HeaderMouseStates);
    // While a layout is being loaded, values already set for it must survive the Clear that
    // ApplyImage begins with.
    if (!FHeader->InState(hsLoading)) {
        FHeader->FAutoSizeIndex = NoColumn;
        FHeader->FMainColumn = NoColumn;
        FHeader->FSortColumn = NoColumn;
    }
    // With no columns left, "no column" is the only focus and edit column.
    TBaseGridTree* tree = Tree();
    if (!tree->IsDestroying()) {
        if (tree->InState(tsEditing))
            tree->CancelEditNode();
        tree->FFocusedColumn = NoColumn;
        tree->FEditColumn = NoColumn;
    }
    FItems.clear();
    FPositionToIndex.clear();
    if (FUpdateCount == 0)
        Update(nullptr);
}

namespace {

// An index after another one left the collection: the same column, or
// `gone` when it was the one removed.
TColumnIndex ShiftedIndex(TColumnIndex value, TColumnIndex removed, TColumnIndex gone)
{
    if (value == removed)
        return gone;
    return value > removed ? value - 1 : value;
}

} // namespace

// Ends mouse actions on the column, corrects what refers to columns by index, erases it and then
// tells the tree. The collection is consistent again before the tree's notices run.
void TGridTreeColumns::Delete(TColumnIndex index)
{
    if (!IsValidColumn(index))
        return;
    if (FClearingColumns) {
        FItems.erase(FItems.begin() + index);
        return;
    }
    TBaseGridTree* tree = Tree();
    // A drag of this very column is cancelled while its index is still valid. A drag of another
    // column goes on with shifted indexes.
    if (FHeader->InState(hsDragging | hsDragPending) && (index == FDragIndex || index == FDownIndex))
        FHeader->CancelDrag();
    if (index == FTrackIndex)
        FHeader->SetStates(0, hsColumnWidthTracking | hsColumnWidthTrackPending);
    // Removes the column from the position array before it leaves FItems. The two differ in size
    // for a moment, so IndexChanged skips the write-back and Update brings the positions up to
    // date later.
    IndexChanged(index, NoColumn);
    FHoverIndex = ShiftedIndex(FHoverIndex, index, NoColumn);
    FDownIndex = ShiftedIndex(FDownIndex, index, NoColumn);
    FTrackIndex = ShiftedIndex(FTrackIndex, index, NoColumn);
    FClickIndex = ShiftedIndex(FClickIndex, index, NoColumn);
    FDragIndex = ShiftedIndex(FDragIndex, index, NoColumn);
    FDropTarget = ShiftedIndex(FDropTarget, index, NoColumn);
    FHeader->FAutoSizeIndex = ShiftedIndex(FHeader->FAutoSizeIndex, index, NoColumn);
    FHeader->FSortColumn = ShiftedIndex(FHeader->FSortColumn, index, NoColumn);
    // The main column keeps pointing at the same column; when that is the one
    // going, the first remaining column takes over.
    const TColumnIndex oldMain = FHeader->FMainColumn;
    // Example: with main column 3, deleting 1 makes it 2 and needs no notice, as it is the same
    // column. Deleting 3 itself makes it 0, and the tree is told below.
    const bool mainGoes = oldMain == index;
    FHeader->FMainColumn = ShiftedIndex(oldMain, index, 0);
    FItems.erase(FItems.begin() + index);
    Renumber();
    if (FItems.empty())
        FHeader->FMainColumn = NoColumn;
    tree->ColumnDeleted(index);
    if (mainGoes && !tree->IsDestroying())
        tree->MainColumnChanged();
    if (FUpdateCount == 0)
        Update(nullptr);
}

// FIndex must equal the slot in FItems. Whatever inserts or erases a slot has to call this before
// the indexes are used again.
void TGridTreeColumns::Renumber()
{
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->FIndex = static_cast<TColumnIndex>(i);
}

void TGridTreeColumns::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate does nothing, so the count can't go below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Update(nullptr);
}

void TGridTreeColumns::Update(TGridTreeColumn* item)
{
    // The position array must be a permutation of the indexes, whatever happened.
    if (FPositionToIndex.size() != FItems.size()) {
        std::vector<bool> seen(FItems.size(), false);
        std::vector<TColumnIndex> fixed;
        for (TColumnIndex index : FPositionToIndex) {
            // Valid entries keep their order, repeated and out-of-range ones are dropped, and
            // missing columns go to the end. With four columns, 2 0 becomes 2 0 1 3.
            if (IsValidColumn(index) && !seen[index]) {
                seen[index] = true;
                fixed.push_back(index);
            }
        }
        for (TColumnIndex index = 0; index < Count(); ++index) {
            if (!seen[index])
                fixed.push_back(index);
        }
        FPositionToIndex = std::move(fixed);
    }
    TBaseGridTree* tree = Tree();
    // During loading FPosition holds what was read, and syncing from the array would overwrite it.
    // The flag keeps UpdatePositions away until FixPositions has sorted the columns.
    if (tree->IsLoading()) {
        FNeedPositionsFix = true;
    } else {
        SyncPositionsFromArray();
        UpdatePositions();
    }
    // While the tree loads, the main column may name a column not read yet.
    if (!FItems.empty() && FHeader->FMainColumn < 0)
        FHeader->FMainColumn = 0;
    else if (!tree->IsLoading() && FHeader->FMainColumn >= Count())
        FHeader->FMainColumn = Count() - 1;
    // The index and position data are in order by now; the rest concerns sizes and painting and
    // must wait for a complete, living tree.
    if (tree->IsLoading() || FHeader->InState(hsLoading) || tree->IsDestroying())
        return;
    // Runs ahead of the repaint, so the header and tree are drawn with the adjusted width.
    if (FHeader->Options() & hoAutoResize)
        AdjustAutoSize(InvalidColumn);
    if (item) {
        FHeader->Invalidate(item, true);
    } else {
        tree->UpdateScrollBars(true);
        FHeader->Invalidate(nullptr);
        tree->Invalidate();
    }
}

// The position array is the master and FPosition its inverse: after this, the column at
// FPositionToIndex[p] has FPosition p. The entries must be valid indexes into FItems.
void TGridTreeColumns::SyncPositionsFromArray()
{
    for (size_t p = 0; p < FPositionToIndex.size(); ++p)
        FItems[static_cast<size_t>(FPositionToIndex[p])]->FPosition = static_cast<TColumnPosition>(p);
}

// Lays the columns side by side in display order. `force` gets past a running batch, but not past
// positions that still wait for FixPositions.
void TGridTreeColumns::UpdatePositions(bool force)
{
    if (FNeedPositionsFix || (!force && FUpdateCount > 0))
        return;
    int left = 0;
    for (size_t p = 0; p < FPositionToIndex.size(); ++p) {
        TGridTreeColumn& column = *FItems[static_cast<size_t>(FPositionToIndex[p])];
        column.FPosition = static_cast<TColumnPosition>(p);
        column.FLeft = left;
        // A hidden column gets an offset but takes no room: widths 100, 50 hidden and 80 give the
        // offsets 0, 100 and 100.
        if (column.FOptions & coVisible)
            left += column.FWidth;
    }
}

void TGridTreeColumns::FixPositions()
{
    // Stored positions may repeat or lie out of range; sorting by them (ties
    // by index) always yields a permutation.
    FPositionToIndex.resize(FItems.size());
    std::iota(FPositionToIndex.begin(), FPositionToIndex.end(), 0);
    // For columns 0, 1 and 2 with stored positions 1, 0 and 1 the order becomes 1, 0, 2: the
    // stable sort keeps the tied columns 0 and 2 in index order.
    std::stable_sort(FPositionToIndex.begin(), FPositionToIndex.end(), [this](TColumnIndex a, TColumnIndex b) {
        return FItems[static_cast<size_t>(a)]->FPosition < FItems[static_cast<size_t>(b)]->FPosition;
    });
    // Must be cleared first, because UpdatePositions returns at once while it is set, even when
    // forced.
    FNeedPositionsFix = false;
    UpdatePositions(true);
}

void TGridTreeColumns::InitializePositionArray()
{
    FPositionToIndex.resize(FItems.size());
    std::iota(FPositionToIndex.begin(), FPositionToIndex.end(), 0);
    SyncPositionsFromArray();
}

// Discards the user's arrangement: the display order becomes the index order, or its reverse for
// right to left, so three columns end as 2 1 0.
void TGridTreeColumns::ReorderColumns(bool rightToLeft)
{
    InitializePositionArray();
    if (rightToLeft)
        std::reverse(FPositionToIndex.begin(), FPositionToIndex.end());
    SyncPositionsFromArray();
    UpdatePositions(true);
}

void TGridTreeColumns::AdjustPosition(TGridTreeColumn& column, TColumnPosition newPosition)
{
    TColumnPosition oldPosition = column.FPosition;
    // FPosition can lag behind the array, for instance after a Delete inside a batch. It is
    // trusted if the array agrees with it; otherwise the column is searched for.
    if (oldPosition < 0 || oldPosition >= Count() ||
        FPositionToIndex[static_cast<size_t>(oldPosition)] != column.FIndex) {
        const auto it = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), column.FIndex);
        if (it == FPositionToIndex.end())
            return;
        oldPosition = static_cast<TColumnPosition>(it - FPositionToIndex.begin());
    }
    newPosition = Bound(newPosition, 0, Count() - 1);
    const auto begin = FPositionToIndex.begin();
    // Rotating shifts the columns in between by one place and keeps their order. In A B C D,
    // moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C. FLeft is left to the caller.
    if (newPosition > oldPosition)
        std::rotate(begin + oldPosition, begin + oldPosition + 1, begin + newPosition + 1);
    else if (newPosition < oldPosition)
        std::rotate(begin + newPosition, begin + oldPosition, begin + oldPosition + 1);
    SyncPositionsFromArray();
}

void TGridTreeColumns::IndexChanged(TColumnIndex oldIndex, TColumnIndex newIndex)
{
    // A negative new index means that the column goes. Deleting index 1 turns the array 2 0 1 into
    // 1 0.
    if (newIndex < 0) {
        // A deletion: the entry goes, larger indexes move down.
        const auto it = std::find(FPositionToIndex.begin(), FPositionToIndex.end(), oldIndex);
        if (it != FPositionToIndex.end())
            FPositionToIndex.erase(it);
        for (TColumnIndex& index : FPositionToIndex) {
            if (index > oldIndex)
                --index;
        }
    } else {
        // Renames the entries without moving them, so the display order stays. For a move from 0
        // to 2 the array 0 1 2 3 becomes 2 0 1 3.
        for (TColumnIndex& index : FPositionToIndex) {
            if (index == oldIndex)
                index = newIndex;
            else if (oldIndex < newIndex && index > oldIndex && index <= newIndex)
                --index;
            else if (oldIndex > newIndex && index >= newIndex && index < oldIndex)
                ++index;
        }
        // Everything that names a column by index keeps naming the same column.
        auto remap = [oldIndex, newIndex](TColumnIndex& index) { RemapMovedColumnIndex(index, oldIndex, newIndex); };
        // These are handled here for moves alone; on a deletion Delete shifts them itself, because
        // there the lost column needs a replacement value.
        remap(FHoverIndex);
        remap(FDownIndex);
        remap(FTrackIndex);
        remap(FClickIndex);
        remap(FDragIndex);
        remap(FDropTarget);
        remap(FHeader->FAutoSizeIndex);
        remap(FHeader->FMainColumn);
        remap(FHeader->FSortColumn);
        Tree()->ColumnIndexChanged(oldIndex, newIndex);
    }
    // False during a deletion, when the column is still in FItems. Writing positions through the
    // reduced indexes would then reach the wrong columns.
    if (FPositionToIndex.size() == FItems.size())
        SyncPositionsFromArray();
}

void TGridTreeColumns::Assign(const TGridTreeColumns& source)
{
    if (&source == this)
        return;
    BeginUpdate();
    auto end = ScopeExit([this] { EndUpdate(); });
    Clear();
    for (const auto& sourceColumn : source.FItems) {
        TGridTreeColumn* column = Add();
        column->Assign(*sourceColumn);
    }
    // While columns were added one at a time, their positions were bounded to the number present.
    // The source's array puts the true order back, and it fits since one column was added per
    // source column.
    FPositionToIndex = source.FPositionToIndex;
    FNeedPositionsFix = false;
    SyncPositionsFromArray();
    // Forced, because the batch is still open and the offsets would otherwise stay as they were
    // until EndUpdate.
    UpdatePositions(true);
}

bool TGridTreeColumns::Equals(const TGridTreeColumns& other) const
{
    if (Count() != other.Count() || FPositionToIndex != other.FPositionToIndex)
        return false;
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (!FItems[i]->Equals(*other.FItems[i]))
            return false;
    }
    return true;
}

// --- Geometry ---

TColumnIndex TGridTreeColumns::ColumnFromPositionIndex(TColumnPosition position) const
{
    if (position < 0 || position >= static_cast<TColumnPosition>(FPositionToIndex.size()))
        return NoColumn;
    return FPositionToIndex[static_cast<size_t>(position)];
}

// Walks the visible columns in display order and adds up their widths until the sum passes p.x.
// Without a hit it returns InvalidColumn and leaves both bounds untouched.
TColumnIndex TGridTreeColumns::GetColumnAndBounds(QPoint p, int& columnLeft, int& columnRight, bool relative) const
{
    TBaseGridTree* tree = Tree();
    if (p.x() < 0 || p.y() < 0 || p.y() > tree->height())
        return InvalidColumn;
    int sum = 0;
    // Right of the fixed area the columns are scrolled, so counting starts at minus the offset.
    // With a fixed column of 100, a next one of 200 and an offset of 150, x = 120 meets the second
    // column, with bounds -50 and 150. Inside the fixed area counting starts at 0.
    if (relative && p.x() > GetVisibleFixedWidth())
        sum = -tree->EffectiveOffsetX();
    if (tree->UseRightToLeftAlignment())
        sum += tree->ComputeRTLOffset(true);
    for (TColumnIndex index : FPositionToIndex) {
        const TGridTreeColumn& column = *FItems[static_cast<size_t>(index)];
        if (!(column.FOptions & coVisible))
            continue;
        const int left = sum;
        sum += column.FWidth;
        // A point on a column's right edge belongs to the next column.
        if (p.x() < sum) {
            columnLeft = left;
            columnRight = sum;
            return index;
        }
    }
    return InvalidColumn;
}

TColumnIndex TGridTreeColumns::ColumnFromPosition(QPoint p, bool relative) const
{
    int left = 0, right = 0;
    return GetColumnAndBounds(p, left, right, relative);
}

void TGridTreeColumns::GetColumnBounds(TColumnIndex column, int& left, int& right) const
{
    TBaseGridTree* tree = Tree();
    // A negative index stands for a tree without columns, where one cell spans the client area. An
    // index past the end gives an empty range.
    if (column < 0) {
        left = 0;
        right = tree->ClientWidth();
    } else if (column < Count()) {
        left = FItems[static_cast<size_t>(column)]->GetLeft();
        right = left + FItems[static_cast<size_t>(column)]->FWidth;
    } else {
        left = right = 0;
        return;
    }
    if (tree->UseRightToLeftAlignment()) {
        const int offset = tree->ComputeRTLOffset();
        left += offset;
        right += offset;
    }
}

TColumnIndex TGridTreeColumns::GetFirstVisibleColumn(bool considerAllowFocus) const
{
    for (TColumnIndex index : FPositionToIndex) {
        const TVTColumnOptions options = FItems[static_cast<size_t>(index)]->FOptions;
        if ((options & coVisible) && (!considerAllowFocus || (options & coAllowFocus)))
            return index;
    }
    return InvalidColumn;
}

TColumnIndex TGridTreeColumns::GetLastVisibleColumn(bool considerAllowFocus) const
{
    for (auto it = FPositionToIndex.rbegin(); it != FPositionToIndex.rend(); ++it) {
        const TVTColumnOptions options = FItems[static_cast<size_t>(*it)]->FOptions;
        if ((options & coVisible) && (!considerAllowFocus || (options & coAllowFocus)))
            return *it;
    }
    return InvalidColumn;
}

// Steps in display order and doesn't skip hidden columns. The end of the row comes back as
// NoColumn from the position lookup and is turned into InvalidColumn.
TColumnIndex TGridTreeColumns::GetNextColumn(TColumnIndex column) const
{
    if (!IsValidColumn(column))
        return InvalidColumn;
    const TColumnIndex next = ColumnFromPositionIndex(FItems[static_cast<size_t>(column)]->FPosition + 1);
    return next >= 0 ? next : InvalidColumn;
}

TColumnIndex TGridTreeColumns::GetPreviousColumn(TColumnIndex column) const
{
    if (!IsValidColumn(column))
        return InvalidColumn;
    const TColumnIndex previous = ColumnFromPositionIndex(FItems[static_cast<size_t>(column)]->FPosition - 1);
    return previous >= 0 ? previous : InvalidColumn;
}

// Starts one place after the column and skips hidden ones, and with considerAllowFocus also those
// without coAllowFocus. It doesn't wrap around at the end.
TColumnIndex TGridTreeColumns::GetNextVisibleColumn(TColumnIndex column, bool considerAllowFocus) const
{
    if (!IsValidColumn(column))
        return InvalidColumn;
    for (TColumnPosition p = FItems[static_cast<size_t>(column)]->FPosition + 1; p < Count(); ++p) {
        const TColumnIndex index = FPositionToIndex[static_cast<size_t>(p)];
        const TVTColumnOptions options = FItems[static_cast<size_t>(index)]->FOptions;
        if ((options & coVisible) && (!considerAllowFocus || (options & coAllowFocus)))
            return index;
    }
    return InvalidColumn;
}

TColumnIndex TGridTreeColumns::GetPreviousVisibleColumn(TColumnIndex column, bool considerAllowFocus) const
{
    if (!IsValidColumn(column))
        return InvalidColumn;
    for (TColumnPosition p = FItems[static_cast<size_t>(column)]->FPosition - 1; p >= 0; --p) {
        const TColumnIndex index = FPositionToIndex[static_cast<size_t>(p)];
        const TVTColumnOptions options = FItems[static_cast<size_t>(index)]->FOptions;
        if ((options & coVisible) && (!considerAllowFocus || (options & coAllowFocus)))
            return index;
    }
    return InvalidColumn;
}

std::vector<TGridTreeColumn*> TGridTreeColumns::GetVisibleColumns() const
{
    std::vector<TGridTreeColumn*> result;
    for (TColumnIndex index : FPositionToIndex) {
        if (FItems[static_cast<size_t>(index)]->FOptions & coVisible)
            result.push_back(FItems[static_cast<size_t>(index)].get());
    }
    return result;
}

// Sums over FItems, because the order doesn't matter for a total. Hit testing and PaintHeader use
// the result as the border between fixed and scrolled columns.
int TGridTreeColumns::GetVisibleFixedWidth() const
{
    int width = 0;
    for (const auto& column : FItems) {
        if ((column->FOptions & (coVisible | coFixed)) == (coVisible | coFixed))
            width += column->FWidth;
    }
    return width;
}

// The average width of the visible columns that scroll. Without one there is no average to take,
// and the default node height serves instead of a division by zero.
int TGridTreeColumns::GetScrollWidth() const
{
    int count = 0;
    int64_t sum = 0;
    for (const auto& column : FItems) {
        if ((column->FOptions & (coVisible | coFixed)) == coVisible) {
            ++count;
            sum += column->FWidth;
        }
    }
    if (count == 0)
        return Tree()->DefaultNodeHeight();
    // In the default rounding mode halves go to the even number, so widths of 100 and 101 give
    // 100.
    return static_cast<int>(std::nearbyint(double(sum) / count));
}

int TGridTreeColumns::TotalWidth() const
{
    int width = 0;
    for (const auto& column : FItems) {
        if (column->FOptions & coVisible)
            width += column->FWidth;
    }
    return width;
}

// --- Sizing ---

void TGridTreeColumns::AdjustAutoSize(TColumnIndex, bool force)
{
    if (FItems.empty())
        return;
    // Without a valid auto-size index the last column by index takes the part, which isn't
    // necessarily the last one on screen.
    const TColumnIndex autoSize = IsValidColumn(FHeader->FAutoSizeIndex) ? FHeader->FAutoSizeIndex : Count() - 1;
    TGridTreeColumn& column = *FItems[static_cast<size_t>(autoSize)];
    int others = 0;
    for (const auto& other : FItems) {
        if (other.get() != &column && (other->FOptions & coVisible))
            others += other->FWidth;
    }
    // The column fills what the others leave: with a client width of 500 and 380 taken, it gets
    // 120. Its own limits come first, so the columns together may still be narrower or wider than
    // the client area.
    const int newWidth = Bound(Tree()->ClientWidth() - others, column.FMinWidth, column.FMaxWidth);
    if (newWidth == column.FWidth && !force)
        return;
    // The field is set directly. SetWidth would ignore the value for the auto-size column and call
    // back into this method.
    column.FWidth = newWidth;
    UpdatePositions();
    Tree()->DoColumnResize(autoSize);
}

// Bounds the target by the column's limits, plays the slide if it is allowed and visible, and then
// has SetWidth make the real change. The slide moves pixels alone, so leaving it out gives the
// same final width.
void TGridTreeColumns::AnimatedResize(TColumnIndex index, int newWidth)
{
    if (!IsValidColumn(index))
        return;
    TGridTreeColumn& column = *FItems[static_cast<size_t>(index)];
    newWidth = Bound(newWidth, column.FMinWidth, column.FMaxWidth);
    if (newWidth == column.FWidth)
        return;
    TBaseGridTree* tree = Tree();
    const bool animate = !(FHeader->Options() & hoDisableAnimatedResize) &&
                         !(column.FOptions & coDisableAnimatedResize) && tree->isVisible();
    if (animate) {
        // Slide what lies right of the column in 32 steps; each step repaints
        // at once what it uncovers, so the motion shows without an event loop.
        const int step = (newWidth - column.FWidth) / 32;
        // Integer division makes the step 0 for changes below 32 pixels, and then there is no
        // slide. A change of 100 slides 32 times 3, which is 96 pixels, and SetWidth makes up the
        // rest.
        if (step != 0) {
            QWidget* header = FHeader->Widget();
            QWidget* viewport = tree->viewport();
            int right = column.GetLeft() + column.FWidth;
            for (int i = 0; i < 32; ++i) {
                // The area to scroll starts at the moving edge, so `right` must advance with the
                // pixels. Its width is held at 0 or more in case the edge lies beyond the widget.
                const QRect headerArea(right, 0, std::max(header->width() - right, 0), header->height());
                const QRect clientArea(right, 0, std::max(viewport->width() - right, 0), viewport->height());
                if (header->isVisible())
                    header->scroll(step, 0, headerArea);
                viewport->scroll(step, 0, clientArea);
                right += step;
                viewport->repaint();
                if (header->isVisible())
                    header->repaint();
                // This blocks the calling thread, so the whole slide takes at least 32
                // milliseconds plus the repaints.
                QThread::msleep(1);
            }
        }
    }
    column.SetWidth(newWidth);
}

bool TGridTreeColumns::CanSplitterResize(QPoint p, TColumnIndex column) const
{
    if (!IsValidColumn(column))
        return false;
    // The options give the first answer; a handler gets it by reference and can overrule it either
    // way.
    bool result =
        (FItems[static_cast<size_t>(column)]->FOptions & (coVisible | coResizable)) == (coVisible | coResizable);
    TBaseGridTree* tree = Tree();
    if (tree->OnCanSplitterResizeColumn)
        tree->OnCanSplitterResizeColumn(FHeader, p, column, result);
    return result;
}

// --- Mouse state ---

void TGridTreeColumns::ResetMouseIndexes()
{
    FHoverIndex = FDownIndex = FClickIndex = NoColumn;
}

void TGridTreeColumns::SetDropTarget(TColumnIndex target, bool before)
{
    if (target == FDropTarget && before == FDropBefore)
        return;
    // The old target is repainted before the fields change and the new one after, so the old mark
    // goes and the new one appears. When just the side changes, both calls concern the same
    // column.
    FHeader->Invalidate(Find(FDropTarget));
    FDropTarget = target;
    FDropBefore = before;
    FHeader->Invalidate(Find(FDropTarget));
}

void TGridTreeColumns::HandleClick(QPoint p, Qt::MouseButton button, TShiftState shift, bool force, bool dblClick)
{
    // The point counts from the top of the node area, with the header above it at negative y.
    // Adding the height gives header coordinates: with a height of 20, y = -15 becomes 5.
    const QPoint headerPoint(p.x(), p.y() + FHeader->Height());
    const TColumnIndex hit = ColumnFromPosition(headerPoint);
    TVTHeaderHitInfo info;
    info.X = headerPoint.x();
    info.Y = headerPoint.y();
    info.Button = button;
    info.Shift = static_cast<TShiftState>(shift | (dblClick ? ssDouble : 0));
    const TColumnIndex oldClickIndex = FClickIndex;
    // A click needs the button to be released over the column where it went down, unless `force`
    // is set. A column without coAllowClick is reported to the tree as no column at all.
    if (hit >= 0 && (FItems[static_cast<size_t>(hit)]->FOptions & coAllowClick) && (hit == FDownIndex || force)) {
        TGridTreeColumn& column = *FItems[static_cast<size_t>(hit)];
        FClickIndex = hit;
        info.Column = hit;
        info.HitPosition = hhiOnColumn;
        // The rectangle is the one PaintCell stored at the last paint, in the same header
        // coordinates.
        if (column.FHasImage && column.FImageRect.contains(headerPoint)) {
            info.HitPosition |= hhiOnIcon;
            if (column.FCheckBox) {
                // The check state changes before the click event is raised, so a handler already
                // sees the new state.
                Tree()->UpdateColumnCheckState(column);
                info.HitPosition |= hhiOnCheckbox;
            }
        }
    } else {
        FClickIndex = NoColumn;
        info.Column = NoColumn;
        info.HitPosition = hhiNoWhere;
    }
    TBaseGridTree* tree = Tree();
    if (dblClick)
        tree->DoHeaderDblClick(info);
    else
        tree->DoHeaderClick(info);
    // The handler may have deleted columns.
    FHeader->Invalidate(Find(FClickIndex));
    if (oldClickIndex != FClickIndex)
        FHeader->Invalidate(Find(oldClickIndex));
}

// Marks a new pressed column if it is enabled and clickable, and repaints the old and the new one.
// The return value is the column under the point, even if it wasn't accepted as pressed.
TColumnIndex TGridTreeColumns::AdjustDownColumn(QPoint p)
{
    const TColumnIndex hit = ColumnFromPosition(QPoint(p.x(), p.y() + FHeader->Height()));
    if (hit != FDownIndex && hit >= 0 &&
        (FItems[static_cast<size_t>(hit)]->FOptions & (coAllowClick | coEnabled)) == (coAllowClick | coEnabled)) {
        FHeader->Invalidate(Find(FDownIndex));
        FDownIndex = hit;
        FHeader->Invalidate(Find(FDownIndex));
    }
    return hit;
}

bool TGridTreeColumns::AdjustHoverColumn(QPoint p)
{
    TColumnIndex hit = ColumnFromPosition(QPoint(p.x(), p.y() + FHeader->Height()));
    // A miss may come back as InvalidColumn, while FHoverIndex uses NoColumn. Without this step
    // the comparison below would report a change on each move over empty space.
    if (hit < 0)
        hit = NoColumn;
    if (hit == FHoverIndex)
        return false;
    FHeader->Invalidate(Find(FHoverIndex));
    FHoverIndex = hit;
    FHeader->Invalidate(Find(FHoverIndex));
    return true;
}

// --- Stream ---

void TGridTreeColumns::SaveToStream(TStream& stream) const
{
    // Count first, then the records in index order, then the position array with one index per
    // column. ReadImage expects exactly this sequence.
    TGridStreamWriter writer(stream);
    writer.WriteInt32(Count());
    for (const auto& column : FItems)
        column->SaveToStream(stream);
    for (TColumnIndex index : FPositionToIndex)
        writer.WriteInt32(index);
}

TGridColumnsImage TGridTreeColumns::ReadImage(TGridStreamReader& reader, int version)
{
    // Twelve integers at least per record, whatever the version.
    constexpr int64_t minRecordSize = 12 * 4;
    TGridColumnsImage image;
    const int32_t count = reader.ReadInt32();
    if (count > MaxStreamColumns)
        TGridStreamReader::Corrupt();
    // Checked before memory is reserved for the count. The twelve integers are the ten that every
    // version has after the strings, plus one for each of the two strings.
    reader.CheckCount(count, minRecordSize);
    image.Records.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        image.Records.push_back(TGridTreeColumn::ReadRecord(reader, version));
    if (count > 0) {
        reader.CheckCount(count, 4);
        std::vector<bool> seen(static_cast<size_t>(count), false);
        image.Positions.reserve(static_cast<size_t>(count));
        for (int32_t p = 0; p < count; ++p) {
            const int32_t index = reader.ReadInt32();
            // With `count` entries, all in range and none repeated, the list is a permutation. The
            // paint and geometry loops use the entries as indexes into FItems without a check of
            // their own.
            if (index < 0 || index >= count || seen[static_cast<size_t>(index)])
                TGridStreamReader::Corrupt();
            seen[static_cast<size_t>(index)] = true;
            image.Positions.push_back(index);
        }
    }
    return image;
}

void TGridTreeColumns::ApplyImage(const TGridColumnsImage& image)
{
    Clear();
    // An image without records leaves an empty collection; Clear has already updated the header
    // for it.
    if (image.Records.empty())
        return;
    BeginUpdate();
    auto end = ScopeExit([this] { EndUpdate(); });
    for (const TGridColumnRecord& record : image.Records)
        Add()->ApplyRecord(record);
    // Replaces the plain order that Add has built. The image holds as many positions as records,
    // so the array matches FItems again.
    FPositionToIndex = image.Positions;
    SyncPositionsFromArray();
    FNeedPositionsFix = false;
    UpdatePositions(true);
}

void TGridTreeColumns::LoadFromStream(TStream& stream, int version)
{
    TGridStreamReader reader(stream);
    // The image is read in full before ApplyImage clears anything. If reading throws, the present
    // columns remain.
    ApplyImage(ReadImage(reader, version));
}

// --- Painting ---

void TGridTreeColumns::ComputeHeaderLayout(TCanvas& canvas, TGridTreeColumn& column, const QRect& client,
                                           bool useHeaderGlyph, bool useSortGlyph, QPoint& headerGlyphPos,
                                           QPoint& sortGlyphPos, QRect& textBounds, unsigned drawFormat,
                                           bool calculateTextRect)
{
    QWidget* widget = FHeader->Widget();
    QStyle* style = widget->style();
    QSize glyphSize;
    if (useHeaderGlyph) {
        if (column.FCheckBox) {
            glyphSize = QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget),
                              style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget));
        } else if (column.FImageIndex >= 0 && column.FImageIndex < FHeader->Images().size()) {
            glyphSize = FHeader->Images().at(column.FImageIndex).deviceIndependentSize().toSize();
        }
    }
    // An image without size counts as no glyph, so the caption doesn't keep spacing for something
    // invisible.
    const bool hasGlyph = useHeaderGlyph && !glyphSize.isEmpty();
    // PaintCell works out the same side length when it draws the arrow. The two formulas must stay
    // alike, or the arrow won't fill the place reserved here.
    const int sortSide = std::max(style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, widget), 8);
    const QSize sortSize = useSortGlyph ? QSize(sortSide, sortSide) : QSize();

    // 1. The caption's size.
    QSize captionSize;
    if (column.FOptions & coWrapCaption) {
        // Only the height is open: the text is broken at the cell's width and DT_CALCRECT measures
        // it without drawing. The minimum of 1 keeps a very narrow cell from passing an empty
        // width.
        QRect r(0, 0, std::max(client.width(), 1), 0);
        canvas.DrawText(column.FText, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | (drawFormat & DT_RTLREADING));
        captionSize = r.size();
    } else {
        captionSize = canvas.TextExtent(column.FText);
        captionSize.rwidth() += 2;
    }
    column.FCaptionText = column.FText;

    const int width = client.width();
    const int height = client.height();
    const bool vertical = column.FLayout == blGlyphTop || column.FLayout == blGlyphBottom;
    const int spacing = column.FSpacing;

    // 2. Vertical placement.
    int glyphY = 0, textY = 0;
    if (hasGlyph && vertical) {
        // Centres glyph, spacing and caption as one stack. With a height of 40, a glyph of 16, a
        // caption of 12 and a spacing of 4 the top is 4; with the glyph on top the caption starts
        // at 24.
        const int top = (height - glyphSize.height() - captionSize.height() - spacing) / 2;
        if (column.FLayout == blGlyphTop) {
            glyphY = top;
            textY = top + glyphSize.height() + spacing;
        } else {
            textY = top;
            glyphY = top + captionSize.height() + spacing;
        }
    } else {
        glyphY = (height - glyphSize.height()) / 2;
        textY = (height - captionSize.height()) / 2;
    }

    // 3. Horizontal placement of the block glyph + caption.
    int blockWidth = captionSize.width();
    // Side by side the widths add up, while stacked the wider part counts. A glyph of 16, a
    // spacing of 4 and a caption of 62 make 82 in a row, or 62 stacked.
    if (hasGlyph)
        blockWidth = vertical ? std::max(glyphSize.width(), captionSize.width())
                              : glyphSize.width() + spacing + captionSize.width();
    const TAlignment alignment = column.CaptionAlignment();
    const bool rtlReading = column.UseRightToLeftReading();
    int blockLeft = column.FMargin;
    // For a block of 82 in a width of 200 the centred left edge is 59. Right-aligned with a margin
    // of 4 it is 114, and with a sort glyph of 12 and a spacing of 4 it is 98, which puts the
    // glyph at 184.
    if (alignment == taCenter) {
        blockLeft = (width - blockWidth) / 2;
    } else if (alignment == taRightJustify) {
        blockLeft = width - column.FMargin - blockWidth;
        // Keep the sort glyph from covering a right-aligned caption.
        if (useSortGlyph && !rtlReading)
            blockLeft -= sortSize.width() + spacing;
    }
    int glyphX = 0, textX = 0;
    if (!hasGlyph) {
        textX = blockLeft;
    } else if (vertical) {
        glyphX = blockLeft + (blockWidth - glyphSize.width()) / 2;
        textX = blockLeft + (blockWidth - captionSize.width()) / 2;
    } else if (column.FLayout == blGlyphRight) {
        textX = blockLeft;
        glyphX = blockLeft + captionSize.width() + spacing;
    } else {
        glyphX = blockLeft;
        textX = blockLeft + glyphSize.width() + spacing;
    }

    // 4. The sort glyph on the far side, always inside the cell.
    int sortX = 0;
    if (useSortGlyph) {
        if (rtlReading)
            sortX = blockLeft - spacing - sortSize.width();
        else
            sortX = blockLeft + blockWidth + spacing;
        // If the caption is too wide, the arrow moves in over its end. A caption of 62 in a width
        // of 50, with an arrow of 12 and a margin of 4, would put it at 70; it goes to 38. In a
        // cell too small even for that, the margin wins.
        sortX = std::max(std::min(sortX, width - sortSize.width()), column.FMargin);
    }

    // 5. Into the cell's coordinates; the caption never runs under the sort glyph.
    headerGlyphPos = client.topLeft() + QPoint(glyphX, glyphY);
    sortGlyphPos = client.topLeft() + QPoint(sortX, (height - sortSize.height()) / 2);
    int textRight = textX + captionSize.width();
    // In that example the caption would end at 66 but is cut at 34, leaving 30 pixels, and
    // DrawButtonText shortens it with an ellipsis.
    if (useSortGlyph && !rtlReading && sortX > textX)
        textRight = std::min(textRight, sortX - spacing);
    textRight = std::min(textRight, width);
    textBounds =
        QRect(client.left() + textX, client.top() + textY, std::max(textRight - textX, 0), captionSize.height());
    // For callers that want the caption's full size rather than the part that fits the cell.
    if (calculateTextRect)
        textBounds.setWidth(captionSize.width());
}

void TGridTreeColumns::DrawXPButton(TCanvas& canvas, const QRect& r, bool pressed, bool hot)
{
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = pressed ? TColor(0xD8DFDE) : hot ? TColor(0xF3F8FA) : TColor(0xDBEAEB);
    canvas.FillRect(r);
    auto line = [&canvas](TColor color, const QRect& area) {
        canvas.Brush().Color = color;
        canvas.FillRect(area);
    };
    if (pressed) {
        const TColor frame[3] = {0x97A5A5, 0xB8C2C1, 0xC9D1D0};
        QRect ring = r;
        // Three frames one pixel wide, each drawn inside the previous one.
        for (TColor color : frame) {
            canvas.Brush().Color = color;
            canvas.FrameRect(ring);
            ring.adjust(1, 1, -1, -1);
        }
    } else if (hot) {
        // The hot strip: three lines of warm colours along the bottom.
        const TColor strip[3] = {0x3DB4F9, 0x4ACBF9, 0x8FE0FF};
        for (int i = 0; i < 3; ++i)
            line(strip[i], QRect(r.left(), r.bottom() - i, r.width(), 1));
    } else {
        // Separator at the right edge, then three lines at the bottom.
        const int top = r.top() + 3;
        const int bottom = r.bottom() - 5;
        // The separator keeps clear of the top and of the lines at the bottom. Below a cell height
        // of 9 no room is left and it is dropped.
        if (bottom >= top) {
            line(0xB2C5C7, QRect(r.right() - 1, top, 1, bottom - top + 1));
            line(clWhite, QRect(r.right(), top, 1, bottom - top + 1));
        }
        line(0xDBEAEB, QRect(r.left(), r.bottom() - 2, r.width(), 1));
        line(0xDBEAEB, QRect(r.left(), r.bottom() - 1, r.width(), 1));
        line(0xB8C7CB, QRect(r.left(), r.bottom(), r.width(), 1));
    }
}

// The three classic styles pass BfAdjust, so `r` comes back as the area inside the frame and the
// caption is laid out there. The hsXPStyle branch leaves `r` as the full cell.
void TGridTreeColumns::DrawClassicFrame(TCanvas& canvas, QRect& r, bool pressed, bool hot, bool clickable)
{
    // Most released buttons go without the right line, which keeps that pixel column for the face.
    // For hsThickButtons a cell of 100 by 24 leaves 98 by 20 released and 96 by 20 pressed.
    const unsigned leftTopBottom = BfLeft | BfTop | BfBottom;
    switch (FHeader->Style()) {
    case hsThickButtons:
        if (pressed)
            DrawEdge(canvas, r, BdrRaisedOuter | BdrRaisedInner, BfRect | BfFlat | BfMiddle | BfAdjust);
        else
            DrawEdge(canvas, r, BdrRaisedOuter | BdrRaisedInner, leftTopBottom | BfSoft | BfMiddle | BfAdjust);
        break;
    case hsFlatButtons:
        if (pressed)
            DrawEdge(canvas, r, BdrSunkenOuter, BfRect | BfMiddle | BfAdjust);
        else
            DrawEdge(canvas, r, BdrRaisedInner, leftTopBottom | BfMiddle | BfAdjust);
        break;
    case hsPlates:
        if (pressed)
            DrawEdge(canvas, r, BdrSunkenOuter, BfRect | BfMiddle | BfAdjust);
        else if (hot && clickable)
            DrawEdge(canvas, r, BdrRaisedInner, leftTopBottom | BfMiddle | BfAdjust);
        else
            DrawEdge(canvas, r, BdrRaisedInner, BfRect | BfSoft | BfMiddle | BfAdjust);
        break;
    case hsXPStyle:
        DrawXPButton(canvas, r, pressed, hot);
        break;
    }
}

void TGridTreeColumns::DrawButtonText(TCanvas& canvas, const QString& caption, QRect bounds, bool enabled, bool hot,
                                      unsigned drawFormat, bool wrap)
{
    // A clear brush keeps the text from painting a box over the frame and face drawn before it.
    canvas.Brush().Style = bsClear;
    unsigned flags = drawFormat | DT_NOPREFIX;
    // A wrapped caption starts at the top of its bounds, which were already measured and centred.
    // A single line is centred here and ends in an ellipsis if it doesn't fit.
    flags |= wrap ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    if (!enabled) {
        // Etched: the highlight one pixel down and right, the shadow on top.
        QRect etched = bounds.translated(1, 1);
        canvas.Font().Color = clBtnHighlight;
        canvas.DrawText(caption, etched, flags);
        canvas.Font().Color = clBtnShadow;
    } else {
        canvas.Font().Color = hot ? Tree()->Colors().HeaderHotColor() : FHeader->Font().Color;
    }
    canvas.DrawText(caption, bounds, flags);
}

void TGridTreeColumns::DrawDropMark(TCanvas& canvas, const QRect& cell, TVTDropMarkMode mode)
{
    if (mode == dmmNone)
        return;
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = clHighlight;
    // QRect::right is the last pixel inside, so subtracting 2 makes the bar of three end on the
    // edge: in a cell from 0 to 99 it covers 97 to 99.
    const int x = mode == dmmLeft ? cell.left() : cell.right() - 2;
    canvas.FillRect(QRect(x, cell.top(), 3, cell.height()));
}

// Paints one cell from back to front: background and frame, glyph, sort arrow, caption, drop mark,
// and last the parts an owner-draw handler has claimed. It also records where the glyph lies,
// which HandleClick relies on.
void TGridTreeColumns::PaintCell(TCanvas& canvas, TGridTreeColumn& column, const QRect& cell, bool themed)
{
    TBaseGridTree* tree = Tree();
    QWidget* widget = FHeader->Widget();
    QStyle* style = widget->style();
    const TVTHeaderOptions headerOptions = FHeader->Options();
    const TVTColumnOptions options = column.FOptions;
    const TColumnIndex index = column.FIndex;
    const bool clickable = (options & (coAllowClick | coEnabled)) == (coAllowClick | coEnabled);

    THeaderPaintInfo info;
    info.TargetCanvas = &canvas;
    info.Column = &column;
    info.PaintRectangle = cell;
    info.IsEnabled = (options & coEnabled) && tree->isEnabled();
    // A hot look needs hot tracking and an enabled column in an enabled tree. The pressed look
    // below depends on the column's own options alone.
    info.IsHoverIndex = index == FHoverIndex && (headerOptions & hoHotTrack) && info.IsEnabled;
    info.IsDownIndex = index == FDownIndex && clickable;
    info.ShowRightBorder = true;
    // The column being dragged gets no mark on itself, since dropping it there moves nothing.
    if (FHeader->InState(hsDragging) && index == FDropTarget && index != FDragIndex && (options & coShowDropMark))
        info.DropMark = FDropBefore ? dmmLeft : dmmRight;
    const bool hasImage =
        (headerOptions & hoShowImages) && column.FImageIndex >= 0 && column.FImageIndex < FHeader->Images().size();
    // A check box takes the glyph's place if a column has both; layout and drawing below test
    // FCheckBox first.
    info.ShowHeaderGlyph = column.FCheckBox || hasImage;
    info.ShowSortGlyph = (headerOptions & hoShowSortGlyphs) && index == FHeader->SortColumn();

    THeaderPaintElements ownerElements = 0;
    if ((headerOptions & hoOwnerDraw) && column.FStyle == vsOwnerDraw) {
        tree->DoHeaderDrawQueryElements(info, ownerElements);
        // If the query claims no element, a simple OnHeaderDraw handler paints the whole cell and
        // the default drawing is skipped. Otherwise just the claimed parts are left to the tree.
        if (ownerElements == 0 && tree->OnHeaderDraw) {
            tree->DoHeaderDraw(canvas, &column, cell, info.IsHoverIndex, info.IsDownIndex, info.DropMark);
            canvas.Refresh();
            return;
        }
    }

    // Background and frame.
    QRect content = cell;
    if (ownerElements & hpeBackground) {
        tree->DoAdvancedHeaderDraw(info, hpeBackground);
        canvas.Refresh();
    } else if (themed) {
        QStyleOptionHeader option;
        option.initFrom(widget);
        option.rect = cell;
        option.orientation = Qt::Horizontal;
        option.section = index;
        option.state = QStyle::State_Horizontal;
        if (info.IsEnabled)
            option.state |= QStyle::State_Enabled;
        option.state |= info.IsDownIndex ? QStyle::State_Sunken : QStyle::State_Raised;
        if (info.IsHoverIndex)
            option.state |= QStyle::State_MouseOver;
        // First and last go by what is visible in display order, so a style that shapes the ends
        // of the header gets them right after columns are moved or hidden.
        const bool first = GetFirstVisibleColumn() == index;
        const bool last = GetLastVisibleColumn() == index;
        option.position = first && last ? QStyleOptionHeader::OnlyOneSection
                          : first       ? QStyleOptionHeader::Beginning
                          : last        ? QStyleOptionHeader::End
                                        : QStyleOptionHeader::Middle;
        style->drawControl(QStyle::CE_HeaderSection, &option, canvas.Handle(), widget);
        canvas.Refresh();
    } else {
        DrawClassicFrame(canvas, content, info.IsDownIndex, info.IsHoverIndex, clickable);
    }

    // Layout of glyph, sort glyph and caption.
    canvas.Font().Assign(FHeader->Font().Handle());
    canvas.Font().Color = FHeader->Font().Color;
    // Based on `content`, so after a classic frame the padding of 2 starts inside the edge, and
    // after a themed or owner-drawn background at the cell's border.
    const QRect client = content.adjusted(2, 2, -2, -2);
    unsigned drawFormat = column.CaptionAlignment() == taCenter         ? DT_CENTER
                          : column.CaptionAlignment() == taRightJustify ? DT_RIGHT
                                                                        : DT_LEFT;
    if (column.UseRightToLeftReading())
        drawFormat |= DT_RTLREADING;
    ComputeHeaderLayout(canvas, column, client, info.ShowHeaderGlyph, info.ShowSortGlyph, info.GlyphPos,
                        info.SortGlyphPos, info.TextRectangle, drawFormat);
    // Done before FImageRect is stored, so the click area moves with the glyph. The sort arrow
    // keeps its place.
    if (info.IsDownIndex) {
        // The pressed look moves the content by a pixel.
        info.TextRectangle.translate(1, 1);
        info.GlyphPos += QPoint(1, 1);
    }

    // Header glyph or check box; its rectangle serves the click hit test.
    column.FHasImage = false;
    // Cleared first, so that a column which no longer shows a glyph has no click area left from an
    // earlier paint.
    column.FImageRect = QRect();
    if (info.ShowHeaderGlyph) {
        QSize size;
        // The size must be found the same way as in ComputeHeaderLayout, which placed the glyph
        // for it.
        if (column.FCheckBox)
            size = QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget),
                         style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget));
        else
            size = FHeader->Images().at(column.FImageIndex).deviceIndependentSize().toSize();
        column.FImageRect = QRect(info.GlyphPos, size);
        column.FHasImage = true;
        // The rectangle above is set even if the owner draws the glyph, so clicks on it are still
        // recognised.
        if (!(ownerElements & hpeHeaderGlyph)) {
            if (column.FCheckBox) {
                QStyleOptionButton box;
                box.initFrom(widget);
                box.rect = column.FImageRect;
                box.state = info.IsEnabled ? QStyle::State_Enabled : QStyle::State_None;
                // Normal and pressed variants share the mark; the sunken look is added separately
                // for the pressed ones. Other states show as unchecked.
                switch (column.FCheckState) {
                case csCheckedNormal:
                case csCheckedPressed:
                    box.state |= QStyle::State_On;
                    break;
                case csMixedNormal:
                case csMixedPressed:
                    box.state |= QStyle::State_NoChange;
                    break;
                default:
                    box.state |= QStyle::State_Off;
                    break;
                }
                if (column.FCheckState == csUncheckedPressed || column.FCheckState == csCheckedPressed ||
                    column.FCheckState == csMixedPressed)
                    box.state |= QStyle::State_Sunken;
                style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, canvas.Handle(), widget);
                canvas.Refresh();
            } else {
                canvas.Handle()->drawPixmap(info.GlyphPos, FHeader->Images().at(column.FImageIndex));
            }
        }
    }

    // Sort glyph.
    if (info.ShowSortGlyph && !(ownerElements & hpeSortGlyph)) {
        const int side = std::max(style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, widget), 8);
        const QRect glyph(info.SortGlyphPos, QSize(side, side));
        if (themed) {
            QStyleOptionHeader arrow;
            arrow.initFrom(widget);
            arrow.rect = glyph;
            arrow.sortIndicator =
                FHeader->SortDirection() == sdAscending ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
            style->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, canvas.Handle(), widget);
            canvas.Refresh();
        } else {
            // A plain triangle: tip up for ascending, down for descending.
            const int x = glyph.left(), y = glyph.top() + side / 4, w = side - 1, h = side / 2;
            QPoint points[3];
            // For a side of 12 the triangle is 11 wide and 6 high and starts 3 below the glyph's
            // top. Ascending gives the corners (0, 9), (11, 9) and the tip (5, 3) relative to the
            // glyph.
            if (FHeader->SortDirection() == sdAscending) {
                points[0] = QPoint(x, y + h);
                points[1] = QPoint(x + w, y + h);
                points[2] = QPoint(x + w / 2, y);
            } else {
                points[0] = QPoint(x, y);
                points[1] = QPoint(x + w, y);
                points[2] = QPoint(x + w / 2, y + h);
            }
            canvas.Pen().Color = clBtnShadow;
            canvas.Pen().Style = psSolid;
            canvas.Brush().Color = clBtnShadow;
            canvas.Brush().Style = bsSolid;
            canvas.Polygon(points, 3);
        }
    }

    // Caption.
    if (!(ownerElements & hpeText) && !info.TextRectangle.isEmpty())
        DrawButtonText(canvas, column.FCaptionText, info.TextRectangle, info.IsEnabled, info.IsHoverIndex, drawFormat,
                       (options & coWrapCaption) != 0);

    // Drawn after the caption and glyphs so that they can't cover the mark.
    if (!(ownerElements & hpeDropMark))
        DrawDropMark(canvas, cell, info.DropMark);

    // The background is masked out because it was handed over at the start; asking for it again
    // here would cover the finished cell.
    if (ownerElements & ~hpeBackground) {
        tree->DoAdvancedHeaderDraw(info, ownerElements & ~hpeBackground);
        canvas.Refresh();
    }
}

// Fills the strip beyond the columns, then paints the cells that touch `r`. It uses FLeft as
// stored, so UpdatePositions must have run since the last change of width or order.
void TGridTreeColumns::PaintHeader(TCanvas& canvas, const QRect& r, int hOffset)
{
    TBaseGridTree* tree = Tree();
    const int height = FHeader->Height();
    const int widgetWidth = FHeader->Widget()->width();
    const bool themed = tree->TreeOptions().PaintOptions() & toThemeAware;
    const int fixedWidth = GetVisibleFixedWidth();
    const int rtlOffset = tree->UseRightToLeftAlignment() ? tree->ComputeRTLOffset() : 0;

    // The background right of the last column (all of it without columns).
    int right = rtlOffset;
    for (TColumnIndex index : FPositionToIndex) {
        const TGridTreeColumn& column = *FItems[static_cast<size_t>(index)];
        if (!(column.FOptions & coVisible))
            continue;
        const bool fixed = column.FOptions & coFixed;
        // The maximum is needed because the last column in order may be scrolled to the left of
        // the fixed area's edge.
        right = std::max(right, column.FLeft + column.FWidth - (fixed ? 0 : hOffset) + rtlOffset);
    }
    const QRect background(right, 0, std::max(widgetWidth - right, 0), height);
    if (!background.isEmpty() && background.intersects(r)) {
        THeaderPaintElements ownerElements = 0;
        THeaderPaintInfo info;
        info.TargetCanvas = &canvas;
        info.PaintRectangle = background;
        if (FHeader->Options() & hoOwnerDraw) {
            tree->DoHeaderDrawQueryElements(info, ownerElements);
            // There is no column behind this strip, so a claim on anything but the background
            // means nothing here.
            ownerElements &= hpeBackground;
        }
        if (ownerElements) {
            tree->DoAdvancedHeaderDraw(info, hpeBackground);
            canvas.Refresh();
        } else if ((FHeader->Options() & hoOwnerDraw) && tree->OnHeaderDraw) {
            tree->DoHeaderDraw(canvas, nullptr, background, false, false, dmmNone);
            canvas.Refresh();
        } else {
            canvas.Brush().Style = bsSolid;
            canvas.Brush().Color = FHeader->Background();
            canvas.FillRect(background);
        }
    }

    for (TColumnIndex index : FPositionToIndex) {
        TGridTreeColumn& column = *FItems[static_cast<size_t>(index)];
        if (!(column.FOptions & coVisible) || column.FWidth <= 0)
            continue;
        const bool fixed = column.FOptions & coFixed;
        const QRect cell(column.FLeft - (fixed ? 0 : hOffset) + rtlOffset, 0, column.FWidth, height);
        // Scrolled columns never paint over the fixed ones.
        QRect visible = cell.intersected(r);
        // With a fixed width of 100 and an offset of 150, a column at 100 with width 200 lies from
        // -50 to 149. Cutting it at 100 keeps the fixed cells intact, whichever is painted first.
        if (!fixed)
            visible = visible.intersected(QRect(fixedWidth + rtlOffset, 0, std::max(widgetWidth, 1), height));
        if (visible.isEmpty())
            continue;
        // The clip is the visible part, yet PaintCell gets the full cell. Frame, caption and glyph
        // thus keep their places however little of the cell is repainted.
        canvas.SetClipRect(visible);
        PaintCell(canvas, column, cell, themed);
        canvas.ResetClip();
    }
}
