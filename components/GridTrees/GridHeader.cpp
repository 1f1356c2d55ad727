// The header of the tree control: settings, fixed-area constraints, mouse
// handling in the header strip, auto-fit and resizing, and the header stream.
#include "components/GridTrees/GridHeader.h"

#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridStreamIO.h"
#include "components/GridTrees/GridTreeMath.h"
#include "platform/ScopeExit.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include "platform/HintShadow.h"

#include <QToolTip>

#include <algorithm>
#include <cmath>

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    // Qt leaves the released button out of buttons() on a release event, so HandleMouseRelease
    // passes that button on separately.
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

// --- Fixed-area constraints ---------------------------------------------------------------------------

void TVTFixedAreaConstraints::SetConstraints(int index, int value)
{
    // MinWidthIndex serves as the highest index; anything outside the range is ignored without a
    // notification.
    if (index < 0 || index > MinWidthIndex)
        return;
    // The bound to 0..100 also makes the narrowing to uint8_t lossless.
    value = Bound(value, 0, 100);
    if (FValues[index] == value)
        return;
    FValues[index] = static_cast<uint8_t>(value);
    // A maximum below its minimum lowers the minimum; a minimum above its maximum raises the maximum.
    switch (index) {
    // Zero means no limit, so it neither pulls its partner nor is pulled by it. A maximum of 30
    // set over a minimum of 50 lowers that minimum to 30, while a maximum of 0 leaves the 50
    // alone.
    case MaxHeightIndex:
        if (value > 0 && FValues[MinHeightIndex] > value)
            FValues[MinHeightIndex] = static_cast<uint8_t>(value);
        break;
    case MaxWidthIndex:
        if (value > 0 && FValues[MinWidthIndex] > value)
            FValues[MinWidthIndex] = static_cast<uint8_t>(value);
        break;
    case MinHeightIndex:
        if (FValues[MaxHeightIndex] > 0 && value > FValues[MaxHeightIndex])
            FValues[MaxHeightIndex] = static_cast<uint8_t>(value);
        break;
    case MinWidthIndex:
        if (FValues[MaxWidthIndex] > 0 && value > FValues[MaxWidthIndex])
            FValues[MaxWidthIndex] = static_cast<uint8_t>(value);
        break;
    default:
        break;
    }
    // The callback comes after both values of the pair agree, since the header rescales from them
    // right away.
    if (FOnChange)
        FOnChange();
}

void TVTFixedAreaConstraints::Assign(const TVTFixedAreaConstraints& source)
{
    if (&source == this)
        return;
    // The four values are copied together and reported once; setting them one by one would rescale
    // the header after each change.
    std::copy(std::begin(source.FValues), std::end(source.FValues), std::begin(FValues));
    if (FOnChange)
        FOnChange();
}

bool TVTFixedAreaConstraints::operator==(const TVTFixedAreaConstraints& other) const
{
    return std::equal(std::begin(FValues), std::end(FValues), std::begin(other.FValues));
}

// --- Header widget ------------------------------------------------------------------------------------

TVTHeaderWidget::TVTHeaderWidget(TVTHeader* header, QWidget* parent) : QWidget(parent), FHeader(header)
{
    // Hot tracking and the splitter cursors need move events while no button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Qt does not erase the background of an opaque widget, so the header painting has to cover
    // the whole update area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The header widget takes no focus, so Escape and a loss of focus reach the tree instead. The
    // filter watches the tree for both, which is why `parent` must not be null.
    parent->installEventFilter(this);
}

void TVTHeaderWidget::paintEvent(QPaintEvent* event)
{
    TCanvas canvas(this);
    FHeader->Paint(canvas, event->rect());
}

void TVTHeaderWidget::mousePressEvent(QMouseEvent* event)
{
    FHeader->HandleMousePress(event);
}

void TVTHeaderWidget::mouseMoveEvent(QMouseEvent* event)
{
    FHeader->HandleMouseMove(event);
}

void TVTHeaderWidget::mouseReleaseEvent(QMouseEvent* event)
{
    FHeader->HandleMouseRelease(event);
}

void TVTHeaderWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    FHeader->HandleMouseDoubleClick(event);
}

void TVTHeaderWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && FHeader->CancelDrag())
        return;
    QWidget::keyPressEvent(event);
}

bool TVTHeaderWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QRect cell;
        // An empty hint also takes down one that is still showing, for instance when the mouse has
        // moved on to a column without a hint.
        const QString hint = (FHeader->Options() & hoShowHint) ? FHeader->HintAt(help->pos(), cell) : QString();
        // Captions and hints come from documents: shown as plain text.
        if (hint.isEmpty())
            HintWindow::HideText();
        else
            HintWindow::ShowText(help->globalPos(), hint, this, cell);
        return true;
    }
    return QWidget::event(event);
}

bool TVTHeaderWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape is swallowed when it ended a column drag; otherwise the tree still receives
            // it.
            if (FHeader->CancelDrag())
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // Losing the focus cancels the drag, but the event goes on to the tree.
            FHeader->CancelDrag();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Header -----------------------------------------------------------------------------------------------

TVTHeader::TVTHeader(TBaseGridTree* owner)
    : FOwner(owner), FFixedAreaConstraints([this]() { FixedAreaConstraintsChanged(); })
{
    FColumns = std::make_unique<TGridTreeColumns>(this);
    FWidget = new TVTHeaderWidget(this, owner);
    FWidget->hide();
}

TVTHeader::~TVTHeader()
{
    FDragImage.reset();
    FColumns.reset();
    // The widget is a Qt child of the tree. Deleting it here takes it off the tree's list of
    // children, so the tree does not delete it a second time; the header must therefore go before
    // the tree's children do.
    delete FWidget;
}

bool TVTHeader::TreeHasWindow() const
{
    // Destruction is the one case that counts as having no window. A tree that was not shown yet
    // takes the full path through the setters.
    return !FOwner->IsDestroying();
}

bool TVTHeader::TreeLoading() const
{
    return FOwner->IsLoading();
}

int TVTHeader::TreeClientWidth() const
{
    return FOwner->ClientWidth();
}

int TVTHeader::TreeClientHeight() const
{
    return FOwner->ClientHeight();
}

// --- Setters ---

void TVTHeader::SetHeight(int value)
{
    if (!TreeHasWindow()) {
        // During destruction the client size is not asked for; the value is just held to the
        // absolute range.
        FHeight = Bound(value, 0, MaxHeaderHeight);
        SetStates(hsNeedScaling);
        return;
    }
    // The percentages refer to the client area and the header together, so the current header
    // height is added back.
    const int c = TreeClientHeight() + FHeight;
    const int maxPercent = FFixedAreaConstraints.MaxHeightPercent();
    const int minPercent = FFixedAreaConstraints.MinHeightPercent();
    int lower = FMinHeight;
    // The percentages win over the pixel limits. With c = 200, a maximum of 10 percent and
    // FMinHeight = 30, `lower` drops to 20, and the final step holds the height to 20.
    if (maxPercent > 0)
        lower = std::min(c * maxPercent / 100, FMinHeight);
    int upper = FMaxHeight;
    // The same the other way round: 50 percent of 200 lifts `upper` to 100 even when FMaxHeight is
    // 60.
    if (minPercent > 0)
        upper = std::max(c * minPercent / 100, FMaxHeight);
    int height = std::min(std::max(value, lower), upper);
    if (minPercent > 0)
        height = std::max(height, c * minPercent / 100);
    if (maxPercent > 0)
        height = std::min(height, c * maxPercent / 100);
    height = Bound(height, 0, MaxHeaderHeight);
    if (height == FHeight)
        return;
    FHeight = height;
    // While hsScaling is set, RescaleHeader recalculates the header itself after this call.
    if (!TreeLoading() && !InState(hsScaling))
        RecalculateHeader();
    FOwner->Invalidate();
    FWidget->update();
}

void TVTHeader::SetFont(const TFont& value)
{
    FFont = value;
    // A font of its own ends the following of the tree's font. Assign relies on this and sets the
    // parent-font flag after the font.
    FParentFont = false;
    FontChanged();
}

void TVTHeader::FontChanged()
{
    Invalidate(nullptr);
}

void TVTHeader::SetFontPitch(TFontPitch value)
{
    FFontPitch = value;
}

void TVTHeader::SetParentFont(bool value)
{
    if (value == FParentFont)
        return;
    FParentFont = value;
    if (value) {
        // The tree's QFont carries no colour, so the text colour is set back by hand. Switching
        // the flag off keeps whatever font is in use.
        FFont.Assign(FOwner->font());
        FFont.Color = clWindowText;
        FontChanged();
    }
}

void TVTHeader::SetOptions(TVTHeaderOptions value)
{
    if (value == FOptions)
        return;
    // `toBeSet` holds the options that are newly on, `changed` those that went either way. Both
    // must be worked out before FOptions is overwritten.
    const TVTHeaderOptions toBeSet = value & ~FOptions;
    const TVTHeaderOptions changed = value ^ FOptions;
    FOptions = value;
    // Switching auto-resize off leaves the widths as they are.
    if ((toBeSet & hoAutoResize) && FColumns->Count() > 0) {
        FColumns->AdjustAutoSize(InvalidColumn);
        if (TreeHasWindow()) {
            FOwner->UpdateScrollBars(true);
            FOwner->Invalidate();
        }
    }
    if (!TreeLoading() && TreeHasWindow()) {
        // Showing or hiding the header moves the client area, which a repaint alone would not do.
        if (changed & hoVisible)
            RecalculateHeader();
        Invalidate(nullptr);
        FOwner->Invalidate();
    }
}

void TVTHeader::SetStyle(TVTHeaderStyle value)
{
    if (value == FStyle)
        return;
    FStyle = value;
    if (!TreeLoading())
        Invalidate(nullptr);
}

void TVTHeader::SetBackground(TColor value)
{
    if (value == FBackground)
        return;
    FBackground = value;
    Invalidate(nullptr);
}

void TVTHeader::SetAutoSizeIndex(TColumnIndex value)
{
    if (value == FAutoSizeIndex)
        return;
    FAutoSizeIndex = value;
    if (FOptions & hoAutoResize)
        FColumns->AdjustAutoSize(InvalidColumn);
}

TColumnIndex TVTHeader::MainColumn() const
{
    // With no columns the stored index has no meaning and is hidden from callers; SaveToStream
    // writes this result, too.
    return FColumns->Count() > 0 ? FMainColumn : NoColumn;
}

void TVTHeader::SetMainColumn(TColumnIndex value)
{
    // While the tree loads, the index is kept as given, because the columns it refers to may still
    // be to come. Afterwards it is clamped: 7 with three columns becomes 2.
    if (TreeLoading()) {
        FMainColumn = value;
        return;
    }
    if (FColumns->Count() == 0) {
        FMainColumn = NoColumn;
        return;
    }
    value = Bound(value, 0, FColumns->Count() - 1);
    if (value == FMainColumn)
        return;
    FMainColumn = value;
    FOwner->MainColumnChanged();
    // Without extended focus the focused column follows the main column.
    if (!(FOwner->TreeOptions().SelectionOptions() & toExtendedFocus))
        FOwner->FFocusedColumn = value;
    FOwner->Invalidate();
}

void TVTHeader::SetMaxHeight(int value)
{
    // The maximum cannot go below the current minimum, nor the minimum above the maximum. To move
    // the limits from 10..100 to 200..300 the maximum has to be set first, or the minimum stops at
    // 100.
    value = Bound(value, FMinHeight, MaxHeaderHeight);
    if (value == FMaxHeight)
        return;
    FMaxHeight = value;
    // Applying the current height again pulls it inside the new limits.
    SetHeight(FHeight);
}

void TVTHeader::SetMinHeight(int value)
{
    value = Bound(value, 0, FMaxHeight);
    if (value == FMinHeight)
        return;
    FMinHeight = value;
    SetHeight(FHeight);
}

void TVTHeader::SetDefaultHeight(int value)
{
    value = Bound(value, FMinHeight, FMaxHeight);
    if (value == FDefaultHeight)
        return;
    // A header still at its default height moves along with the default; one that was given
    // another height keeps it. The comparison needs the old default, so it precedes the
    // assignment.
    const bool follow = FHeight == FDefaultHeight;
    FDefaultHeight = value;
    if (follow)
        SetHeight(value);
}

void TVTHeader::SetImages(const QList<QPixmap>& value)
{
    FImages = value;
    if (!TreeLoading())
        Invalidate(nullptr);
}

void TVTHeader::SetSortColumn(TColumnIndex value)
{
    // During loading the index is stored unchecked and starts no sort.
    if (TreeLoading())
        FSortColumn = value;
    else
        DoSetSortColumn(value);
}

void TVTHeader::DoSetSortColumn(TColumnIndex value)
{
    // NoColumn is a valid value here and means unsorted, so the range starts there and not at 0.
    value = Bound(value, NoColumn, FColumns->Count() - 1);
    if (value == FSortColumn)
        return;
    const TColumnIndex old = FSortColumn;
    FSortColumn = value;
    // The old and the new column both change their look. When one of them is no column, Find gives
    // null and the whole header is repainted.
    Invalidate(FColumns->Find(old));
    Invalidate(FColumns->Find(value));
    // Inside an update block no sort is started from here.
    if ((FOwner->TreeOptions().AutoOptions() & toAutoSort) && FOwner->UpdateCount() == 0)
        FOwner->SortTreeIfAutoSort();
}

void TVTHeader::SetSortDirection(TSortDirection value)
{
    if (value == FSortDirection)
        return;
    FSortDirection = value;
    Invalidate(nullptr);
    if ((FOwner->TreeOptions().AutoOptions() & toAutoSort) && FOwner->UpdateCount() == 0)
        FOwner->SortTreeIfAutoSort();
}

// --- Operations ---

void TVTHeader::Assign(const TVTHeader& source)
{
    if (&source == this)
        return;
    SetAutoSizeIndex(source.FAutoSizeIndex);
    SetBackground(source.FBackground);
    // The columns come before the main and the sort column, whose setters clamp to the number of
    // columns.
    SetColumns(*source.FColumns);
    SetFont(source.FFont);
    FFontPitch = source.FFontPitch;
    SetHeight(source.FHeight);
    SetImages(source.FImages);
    SetMainColumn(source.FMainColumn);
    SetOptions(source.FOptions);
    // This has to follow SetFont, which clears the flag. When it is newly switched on, the font of
    // this header's own tree replaces the copied one.
    SetParentFont(source.FParentFont);
    SetPopupMenu(source.FPopupMenu);
    SetSortColumn(source.FSortColumn);
    SetSortDirection(source.FSortDirection);
    SetStyle(source.FStyle);
    RescaleHeader();
}

void TVTHeader::ChangeScale(int m, int d)
{
    if (d == 0)
        return;
    // The font scales by m / d: size 10 with m = 3 and d = 2 becomes 15.
    FFont.SetSize(MulDiv(FFont.Size(), m, d));
    FontChanged();
}

bool TVTHeader::InHeader(QPoint p) const
{
    // Points are in the tree's client coordinates, where the header lies above y = 0. At a height
    // of 17 it covers y = -17 to -1.
    return (FOptions & hoVisible) && QRect(0, -FHeight, FWidget->width(), FHeight).contains(p);
}

bool TVTHeader::InHeaderSplitterArea(QPoint p) const
{
    // The grab zone is five pixel rows around the header's lower edge, so it reaches into the
    // first rows of the client area.
    return (FOptions & hoVisible) && p.y() >= -2 && p.y() <= 2 &&
           QRect(0, -FHeight, FWidget->width(), FHeight + 3).contains(p);
}

void TVTHeader::Invalidate(const TGridTreeColumn* column, bool expandToBorder)
{
    // A hidden header needs no repaint, and during destruction the widget must not be touched.
    if (!(FOptions & hoVisible) || !FWidget || !TreeHasWindow())
        return;
    // Null stands for the whole header. Callers that pass on a failed Find get a full repaint this
    // way.
    if (!column) {
        FWidget->update();
        return;
    }
    int left = column->GetLeft();
    if (FOwner->UseRightToLeftAlignment())
        left += FOwner->ComputeRTLOffset();
    QRect r(left, 0, column->Width(), FHeight);
    // A changed width shifts the columns after it, so the area up to the right edge has to be
    // redrawn as well.
    if (expandToBorder) {
        if (FOptions & hoFullRepaintOnResize)
            r = FWidget->rect();
        else
            r.setRight(FWidget->width());
    }
    FWidget->update(r);
}

void TVTHeader::RecalculateHeader()
{
    if (TreeHasWindow())
        FOwner->UpdateHeaderRect();
}

void TVTHeader::AutoFitColumns(bool animated, TSmartAutoFitType smartAutoFitType, int rangeStart, int rangeEnd)
{
    const int count = FColumns->Count();
    if (count == 0)
        return;
    // The range is given in positions, not column indexes. A negative or too large end means the
    // last column, and a range that is empty after this does nothing.
    rangeStart = std::max(rangeStart, 0);
    if (rangeEnd < 0 || rangeEnd >= count)
        rangeEnd = count - 1;
    if (rangeStart > rangeEnd)
        return;
    // A long fit can be cancelled through the tree's operation.
    TGridTreeOperationScope operation(*FOwner);
    if (FOwner->OnBeforeAutoFitColumns)
        FOwner->OnBeforeAutoFitColumns(this, smartAutoFitType);
    for (int position = rangeStart; position <= rangeEnd; ++position) {
        // Handlers may delete columns meanwhile.
        const TColumnIndex index = FColumns->ColumnFromPositionIndex(position);
        TGridTreeColumn* column = FColumns->Find(index);
        if (!column || (column->Options() & (coVisible | coResizable)) != (coVisible | coResizable))
            continue;
        // Each column starts with a fresh copy, so a handler that changes the type affects that
        // column alone.
        TSmartAutoFitType type = smartAutoFitType;
        // A cancelled operation skips the remaining columns but does not leave the loop: the
        // per-column handler is still asked, and the closing event still fires.
        if (!DoBeforeAutoFitColumn(index, type) || FOwner->OperationCanceled())
            continue;
        // The type decides for all columns or for none; any other type leaves it to the column's
        // own coSmartResize.
        const bool smart = type == smaAllColumns ? true
                           : type == smaNoColumn ? false
                                                 : (column->Options() & coSmartResize) != 0;
        const int width = FOwner->GetMaxColumnWidth(index, smart);
        if (!FColumns->Find(index))
            continue;
        if (animated)
            FColumns->AnimatedResize(index, width);
        else
            column->SetWidth(width);
        DoAfterAutoFitColumn(index);
    }
    if (FOwner->OnAfterAutoFitColumns)
        FOwner->OnAfterAutoFitColumns(this);
}

int TVTHeader::ResizeColumns(int changeBy, TColumnPosition rangeStartCol, TColumnPosition rangeEndCol,
                             TVTColumnOptions options)
{
    if (changeBy == 0 || FColumns->Count() == 0)
        return 0;
    // The change is planned on copies of the widths and spread in rounds, then applied in one go.
    // Ten pixels over three unlimited columns give 3 each in the first round; the last pixel goes
    // to the first column, so they gain 4, 3 and 3.
    rangeStartCol = Bound(rangeStartCol, 0, FColumns->Count() - 1);
    rangeEndCol = Bound(rangeEndCol, 0, FColumns->Count() - 1);
    struct TEntry
    {
        TGridTreeColumn* Column;
        int Width;
    };
    std::vector<TEntry> entries;
    for (TColumnPosition p = rangeStartCol; p <= rangeEndCol; ++p) {
        TGridTreeColumn* column = FColumns->Find(FColumns->ColumnFromPositionIndex(p));
        // A column takes part when it has every one of the requested options.
        if (column && (column->Options() & options) == options)
            entries.push_back({column, column->Width()});
    }
    if (entries.empty())
        return 0;
    const bool grow = changeBy > 0;
    int rest = changeBy;
    for (;;) {
        std::vector<TEntry*> movable;
        for (TEntry& entry : entries) {
            // Columns that have reached their limit drop out, so each round divides the rest among
            // those that can still move. The loop ends when the rest is used up or no column is
            // left.
            if (grow ? entry.Width < entry.Column->MaxWidth() : entry.Width > entry.Column->MinWidth())
                movable.push_back(&entry);
        }
        if (movable.empty() || rest == 0)
            break;
        int share = rest / static_cast<int>(movable.size());
        // A rest smaller than the number of columns would divide to 0 and the loop would not end,
        // so it is handed out pixel by pixel.
        if (share == 0)
            share = grow ? 1 : -1;
        for (TEntry* entry : movable) {
            // The step closest to zero wins. When shrinking, these are negative numbers, hence
            // max: a share of -5 on a column 2 above its minimum takes -2.
            int delta = grow ? std::min({share, entry->Column->MaxWidth() - entry->Width, rest})
                             : std::max({share, entry->Column->MinWidth() - entry->Width, rest});
            entry->Width += delta;
            rest -= delta;
            if (rest == 0)
                break;
        }
    }
    // While the fixed area is rescaled the widest column gives up the rest, down to 11 pixels.
    if (InState(hsScaling) && !grow) {
        while (rest < 0) {
            auto widest = std::max_element(entries.begin(), entries.end(),
                                           [](const TEntry& a, const TEntry& b) { return a.Width < b.Width; });
            // With a widest column of 40 and a rest of -50 this is max(-50, -29), so the column
            // drops to 11 and -21 is left for the next widest. Once the widest is at 11 or less,
            // the result is no longer negative and the loop stops.
            const int delta = std::max(rest, 11 - widest->Width);
            if (delta >= 0)
                break;
            widest->Width += delta;
            rest -= delta;
        }
    }
    // The state marks these width changes as one resize; the guard clears it even when a handler
    // throws.
    SetStates(hsResizing);
    auto end = ScopeExit([this] { SetStates(0, hsResizing); });
    for (const TEntry& entry : entries)
        entry.Column->SetWidth(entry.Width);
    // The part of the change that could be placed, with the sign of `changeBy`: -50 requested with
    // -20 left over returns -30.
    return changeBy - rest;
}

bool TVTHeader::AllowFocus(TColumnIndex column) const
{
    const TGridTreeColumn* item = FColumns->Find(column);
    return item && (item->Options() & coAllowFocus);
}

void TVTHeader::RestoreColumns()
{
    for (TColumnPosition p = FColumns->Count() - 1; p >= 0; --p) {
        TGridTreeColumn* column = FColumns->Find(FColumns->ColumnFromPositionIndex(p));
        // Columns that are hidden or not resizable keep the width they have.
        if (column && (column->Options() & (coVisible | coResizable)) == (coVisible | coResizable))
            column->RestoreLastWidth();
    }
}

void TVTHeader::FixedAreaConstraintsChanged()
{
    // Set before the rescale, which may return early while the tree loads; the flag then stays as
    // a note that scaling is due.
    SetStates(hsNeedScaling);
    if (TreeHasWindow()) {
        RescaleHeader();
        Invalidate(nullptr);
    }
}

void TVTHeader::RescaleHeader()
{
    if (TreeLoading() || InState(hsLoading) || !TreeHasWindow())
        return;
    // While hsScaling is set, SetHeight does not recalculate the header, a size change with
    // auto-resize off starts no second rescale, and ResizeColumns may shrink columns further than
    // usual.
    SetStates(hsScaling);
    auto end = ScopeExit([this] { SetStates(0, hsScaling | hsNeedScaling); });
    // Setting the same height again holds it to the percentages of the current client size.
    SetHeight(FHeight);
    RecalculateHeader();
    // The fixed columns' area is held to the width percentages.
    const int maxPercent = FFixedAreaConstraints.MaxWidthPercent();
    const int minPercent = FFixedAreaConstraints.MinWidthPercent();
    if (maxPercent > 0 || minPercent > 0) {
        int fixedWidth = 0;
        for (TColumnIndex index = 0; index < FColumns->Count(); ++index) {
            TGridTreeColumn& column = FColumns->Items(index);
            if ((column.Options() & (coVisible | coFixed)) != (coVisible | coFixed))
                continue;
            // A fixed column below its minimum is brought up first, so that the sum compared with
            // the percentages is the real one.
            if (column.Width() < column.MinWidth())
                column.SetWidthRaw(column.MinWidth());
            fixedWidth += column.Width();
        }
        const int clientWidth = TreeClientWidth();
        // With a client width of 400 and a maximum of 50 percent the fixed columns may take 200.
        // If they take 260, ResizeColumns is asked for -60. The maximum is checked first and wins
        // over the minimum.
        const int maxFixed = clientWidth * maxPercent / 100;
        const int minFixed = clientWidth * minPercent / 100;
        if (maxPercent > 0 && fixedWidth > maxFixed)
            ResizeColumns(maxFixed - fixedWidth, 0, FColumns->Count() - 1, coVisible | coFixed);
        else if (minPercent > 0 && fixedWidth < minFixed)
            ResizeColumns(minFixed - fixedWidth, 0, FColumns->Count() - 1, coVisible | coFixed);
    }
    FColumns->UpdatePositions();
}

void TVTHeader::AdjustSpringColumns(int clientWidth)
{
    // A negative FLastWidth means that no width has been seen yet. The width is recorded even with
    // the option off, so switching it on later does not apply an old difference in one jump.
    if (!(FOptions & hoAutoSpring) || FLastWidth < 0) {
        FLastWidth = clientWidth;
        return;
    }
    const int difference = clientWidth - FLastWidth;
    FLastWidth = clientWidth;
    if (difference == 0)
        return;
    std::vector<TGridTreeColumn*> springs;
    for (TColumnIndex index = 0; index < FColumns->Count(); ++index) {
        TGridTreeColumn& column = FColumns->Items(index);
        if ((column.Options() & (coVisible | coAutoSpring)) == (coVisible | coAutoSpring))
            springs.push_back(&column);
    }
    if (springs.empty())
        return;
    const int sign = difference > 0 ? 1 : -1;
    // Fractions are carried in each column's FSpringRest, or small size changes would be lost to
    // rounding. From zero carries, a growth of 5 over two columns gives a share of 2.5: each
    // widens by 2 and keeps 0.5. A further growth of 1 brings the first column's carry to 1, and
    // it takes the pixel.
    const float share = float(std::abs(difference)) / float(springs.size());
    int rest = std::abs(difference);
    for (TGridTreeColumn* column : springs) {
        column->FSpringRest += share;
        if (column->FSpringRest >= 1) {
            // The bound to `rest` keeps the columns together from moving further than the client
            // width did.
            const int whole = std::min(static_cast<int>(column->FSpringRest), rest);
            column->FSpringRest -= static_cast<float>(whole);
            column->SetWidth(column->Width() + sign * whole);
            rest -= whole;
        }
        // Once the difference is spent the loop ends, and the columns after this one add no share
        // this time.
        if (rest <= 0)
            break;
    }
}

void TVTHeader::HandleSizeChange()
{
    // Spring columns go first, so the auto-sized column is fitted to their new widths.
    AdjustSpringColumns(TreeClientWidth());
    if (FOptions & hoAutoResize) {
        // Fitting the columns can change the client size and lead back here; the state stops a
        // second round.
        if (!InState(hsAutoSizing)) {
            SetStates(hsAutoSizing);
            auto end = ScopeExit([this] { SetStates(0, hsAutoSizing); });
            FColumns->AdjustAutoSize(InvalidColumn);
        }
        Invalidate(nullptr);
    } else if (!InState(hsScaling)) {
        RescaleHeader();
        Invalidate(nullptr);
    }
}

// --- Splitters ---

bool TVTHeader::DetermineSplitterIndex(QPoint p)
{
    const int offset = FOwner->EffectiveOffsetX();
    const int fixedWidth = FColumns->GetVisibleFixedWidth();
    const bool rightToLeft = FOwner->UseRightToLeftAlignment();
    const int rtlOffset = rightToLeft ? FOwner->ComputeRTLOffset() : 0;
    // Besides answering, this method sets the track index and FTrackPos. ApplyCursor calls it on
    // plain moves as well, so both belong to the latest call that returned true.
    FColumns->SetTrackIndex(NoColumn);
    // The search runs from the last position backwards. Where two borders lie within reach, the
    // later column is taken, so a very narrow column can still be widened.
    for (TColumnPosition position = FColumns->Count() - 1; position >= 0; --position) {
        const TColumnIndex index = FColumns->ColumnFromPositionIndex(position);
        const TGridTreeColumn& column = FColumns->Items(index);
        if (!(column.Options() & coVisible))
            continue;
        const bool fixed = column.Options() & coFixed;
        // Scrolled columns pass beneath the fixed ones, so a border hidden there cannot be
        // grabbed.
        if (!fixed && p.x() <= fixedWidth)
            continue;
        // Fixed columns do not scroll, so the horizontal offset applies to the others.
        const int left = column.Left() - (fixed ? 0 : offset) + rtlOffset;
        bool hit;
        // From right to left a column is resized at its left edge, and the zone is mirrored: an
        // edge at 100 is hit from 96 to 102.
        if (rightToLeft) {
            hit = p.x() > left - 5 && p.x() < left + 3;
        } else {
            const int border = left + column.Width();
            // A border at 100 is hit from x = 98 to 104.
            hit = p.x() > border - 3 && p.x() < border + 5;
        }
        if (!hit)
            continue;
        // The first border hit settles it. If its column refuses, no neighbour is tried and the
        // track index stays NoColumn.
        if (!FColumns->CanSplitterResize(p, index))
            return false;
        // FTrackPos.x is the point where the width would be zero. A press at 150 on a column 80
        // wide stores 70, and the mouse at 160 then gives a width of 90; from right to left the
        // signs are swapped.
        FColumns->SetTrackIndex(index);
        // Tracking measures from here: the width follows the mouse from the press on.
        FTrackPos = QPoint(rightToLeft ? p.x() + column.Width() : p.x() - column.Width(), p.y());
        return true;
    }
    return false;
}

// --- Mouse ---

void TVTHeader::HandleMousePress(QMouseEvent* event)
{
    const QPoint p = ClientPoint(event->position().toPoint());
    const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
    // A new press starts a new click, whatever the last one left behind.
    FIgnoreRelease = false;
    if (event->button() == Qt::LeftButton) {
        FDragStart = p;
        // The height splitter is tested first and wins at the header's lower edge; the column
        // search then does not run at all.
        const bool heightSplitter = (FOptions & hoHeightResize) && InHeaderSplitterArea(p);
        const bool columnSplitter = !heightSplitter && (FOptions & hoColumnResize) && DetermineSplitterIndex(p);
        if (heightSplitter || columnSplitter) {
            FTrackStart = p;
            FColumns->SetHoverIndex(NoColumn);
            if (heightSplitter) {
                // The before event fires at the press. Resizing waits for the first move, which
                // turns the pending state into tracking.
                DoBeforeHeightTracking(shift);
                SetStates(hsHeightTrackPending);
            } else {
                DoBeforeColumnWidthTracking(FColumns->TrackIndex(), shift);
                SetStates(hsColumnWidthTrackPending);
            }
        } else if (InHeader(p)) {
            const TColumnIndex hit = FColumns->AdjustDownColumn(p);
            const TGridTreeColumn* column = FColumns->Find(hit);
            if ((FOptions & hoDrag) && column && (column->Options() & coDraggable)) {
                // A press on a draggable column is just a possible drag. It stays a click unless
                // the mouse moves past the drag threshold.
                FColumns->SetDragIndex(hit);
                SetStates(hsDragPending);
            }
        }
    }
    // Handlers count y from the header's top, so the height is added back: y = -5 at a height of
    // 17 becomes 12.
    if (InHeader(p))
        FOwner->DoHeaderMouseDown(event->button(), shift, p.x(), p.y() + FHeight);
}

void TVTHeader::HandleMouseMove(QMouseEvent* event)
{
    const QPoint p = ClientPoint(event->position().toPoint());
    const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
    // Unlike a column drag, tracking has no threshold; the first move starts it.
    if (InState(hsColumnWidthTrackPending))
        SetStates(hsColumnWidthTracking, hsColumnWidthTrackPending);
    if (InState(hsHeightTrackPending))
        SetStates(hsHeightTracking, hsHeightTrackPending);

    if (InState(hsColumnWidthTracking)) {
        const TColumnIndex index = FColumns->TrackIndex();
        if (TGridTreeColumn* column = FColumns->Find(index)) {
            QPoint trackPoint = FTrackPos;
            // The handler may refuse this step or shift the tracking point. It works on a copy, so
            // a refused change is dropped.
            if (DoColumnWidthTracking(index, shift, trackPoint, p)) {
                FTrackPos = trackPoint;
                column->SetWidth(FOwner->UseRightToLeftAlignment() ? FTrackPos.x() - p.x() : p.x() - FTrackPos.x());
            }
        }
    } else if (InState(hsHeightTracking)) {
        QPoint point = p;
        // Client y is 0 at the header's lower edge, so y is the amount to add: a height of 20 and
        // y = 5 give 25. The handler may change the point beforehand.
        if (DoHeightTracking(point, shift))
            SetHeight(FHeight + point.y());
    } else if (InState(hsDragPending)) {
        const QPoint moved = p - FDragStart;
        const int threshold = QApplication::startDragDistance();
        // When the owner refuses, the state stays pending, so it is asked again on the next move
        // past the threshold.
        if ((std::abs(moved.x()) > threshold || std::abs(moved.y()) > threshold) &&
            FOwner->DoHeaderDragging(FColumns->DragIndex())) {
            FColumns->SetDownIndex(NoColumn);
            FColumns->SetHoverIndex(NoColumn);
            // The hot spot is the press point within the column's cell. With the column at 100, a
            // height of 17 and a press at (130, -10) it is (30, 7).
            if (const TGridTreeColumn* column = FColumns->Find(FColumns->DragIndex()))
                PrepareDragImage(column->Index(), FDragStart - QPoint(column->GetLeft(), -FHeight));
            SetStates(hsDragging, hsDragPending);
            Invalidate(nullptr);
        }
    }
    // A separate test and not an `else`, so the move that starts the drag already places the image
    // and the drop mark.
    if (InState(hsDragging)) {
        MoveDragImage(event->globalPosition().toPoint());
        int left = 0, right = 0;
        const TColumnIndex target = FColumns->GetColumnAndBounds(QPoint(p.x(), 0), left, right);
        // The middle of the target decides the side. For a column from 100 to 200, x = 150 still
        // drops before it and 151 after it.
        const bool before = !(target >= 0 && p.x() > left + (right - left) / 2);
        FColumns->SetDropTarget(target >= 0 ? target : NoColumn, before);
    }

    if (!InState(HeaderMouseStates)) {
        if (FOptions & hoHotTrack) {
            FColumns->AdjustHoverColumn(p);
            // The timer notices the mouse leaving the header; see HandleTimer.
            FOwner->FTimers.SetTimer(TBaseGridTree::HeaderTimer, 50);
        }
        // With the left button held the cursor is left alone, and so is the track index that
        // ApplyCursor would set.
        if (!(event->buttons() & Qt::LeftButton))
            ApplyCursor(p);
    }
    if (InHeader(p))
        FOwner->DoHeaderMouseMove(shift, p.x(), p.y() + FHeight);
}

void TVTHeader::HandleMouseRelease(QMouseEvent* event)
{
    const QPoint p = ClientPoint(event->position().toPoint());
    const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton) {
        // The pending state counts too, so a press and release without a move still gives the
        // after event that matches the before event.
        if (InState(hsColumnWidthTracking | hsColumnWidthTrackPending)) {
            DoAfterColumnWidthTracking(FColumns->TrackIndex());
        } else if (InState(hsHeightTracking | hsHeightTrackPending)) {
            DoAfterHeightTracking();
        } else if (FIgnoreRelease) {
            // The end of a double click or of a cancelled drag.
        } else if (InState(hsDragging)) {
            // The indexes are read from the columns before the drop is handled, and cleared after
            // it.
            HideDragImage();
            const TColumnIndex dragged = FColumns->DragIndex();
            const TColumnIndex target = FColumns->DropTarget();
            const QPoint global = event->globalPosition().toPoint();
            // A release outside the tree moves no column and is reported as dragged out.
            if (FOwner->rect().contains(FOwner->mapFromGlobal(global))) {
                TGridTreeColumn* column = FColumns->Find(dragged);
                const TGridTreeColumn* targetColumn = FColumns->Find(target);
                if (column && targetColumn && target != dragged) {
                    const TColumnPosition oldPosition = column->Position();
                    const TColumnPosition targetPosition = targetColumn->Position();
                    // Taking a column away from the left of its target moves the target down by
                    // one. Dragging position 1 before position 3 therefore gives 2, and after it
                    // 3; dragging 4 before 1 gives 1, and after it 2.
                    const bool atOrRight = oldPosition >= targetPosition;
                    const TColumnPosition newPosition = FColumns->DropBefore()
                                                            ? (atOrRight ? targetPosition : targetPosition - 1)
                                                            : (atOrRight ? targetPosition + 1 : targetPosition);
                    column->SetPosition(newPosition);
                    FOwner->DoHeaderDragged(dragged, oldPosition);
                }
            } else {
                FOwner->DoHeaderDraggedOut(dragged, global);
            }
            FColumns->SetDropTarget(NoColumn, false);
            Invalidate(nullptr);
        } else {
            // Reached by a plain release: no tracking, no drag, no double click.
            FColumns->HandleClick(p, Qt::LeftButton, shift, false, false);
        }
        // From here on the clean-up runs for every way a left release can end.
        FIgnoreRelease = false;
        // The pressed look ends with the button.
        const TColumnIndex down = FColumns->DownIndex();
        FColumns->SetDownIndex(NoColumn);
        Invalidate(FColumns->Find(down));
        // Pending and active states are cleared together; the branches above still needed them.
        SetStates(0, HeaderMouseStates);
        FColumns->SetDragIndex(NoColumn);
    } else if (button == Qt::RightButton) {
        FColumns->HandleClick(p, Qt::RightButton, shift, true, false);
        FColumns->SetDownIndex(NoColumn);
        FColumns->SetTrackIndex(NoColumn);
        int left = 0, right = 0;
        // The column lookup takes y from the header's top, unlike `p`.
        const TColumnIndex column = FColumns->GetColumnAndBounds(QPoint(p.x(), p.y() + FHeight), left, right);
        ShowPopup(column >= 0 ? column : NoColumn, p);
    } else if (button == Qt::MiddleButton) {
        FColumns->HandleClick(p, Qt::MiddleButton, shift, true, false);
    }
    if (InHeader(p))
        FOwner->DoHeaderMouseUp(button, shift, p.x(), p.y() + FHeight);
}

void TVTHeader::HandleMouseDoubleClick(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Other buttons: a second press like the first.
        HandleMousePress(event);
        return;
    }
    const QPoint p = ClientPoint(event->position().toPoint());
    const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
    // The release that follows belongs to the double click, not to a new click.
    FIgnoreRelease = true;
    // A hit also leaves the column in the track index, which is read next.
    if ((FOptions & hoDblClickResize) && DetermineSplitterIndex(p)) {
        const TColumnIndex index = FColumns->TrackIndex();
        if (DoColumnWidthDblClickResize(index, p, shift)) {
            // AutoFitColumns takes positions, so the index is translated; the same start and end
            // limit it to this column.
            const TColumnPosition position = FColumns->Items(index).Position();
            AutoFitColumns(true, smaUseColumnOption, position, position);
        }
    } else if ((FOptions & hoHeightDblClickResize) && InHeaderSplitterArea(p)) {
        QPoint point = p;
        if (FDefaultHeight > 0 && DoHeightDblClickResize(point, shift))
            SetHeight(FMinHeight);
    } else {
        // The last argument marks the click as double.
        FColumns->HandleClick(p, Qt::LeftButton, shift, true, true);
    }
}

bool TVTHeader::CancelDrag()
{
    // The result tells the key handlers whether Escape ended anything; with no drag under way they
    // pass the key on.
    if (!InState(hsDragging | hsDragPending))
        return false;
    HideDragImage();
    SetStates(0, hsDragging | hsDragPending);
    FColumns->SetDropTarget(NoColumn, false);
    FColumns->SetDragIndex(NoColumn);
    FColumns->SetDownIndex(NoColumn);
    // The button is still held down. Its release must count neither as a drop nor as a click.
    FIgnoreRelease = true;
    Invalidate(nullptr);
    return true;
}

void TVTHeader::HandleTimer()
{
    // The position is polled from the global cursor, so it is right even when the header received
    // no event as the mouse left.
    const QPoint cursor = FWidget->mapFromGlobal(QCursor::pos());
    const bool inHeader = FWidget->isVisible() && FWidget->rect().contains(cursor);
    // Tracking goes on while the mouse is over the header and no column is pressed, or the pressed
    // one is also the hovered one.
    if (inHeader && (FColumns->DownIndex() == NoColumn || FColumns->DownIndex() == FColumns->HoverIndex()))
        return;
    StopHotTracking();
}

void TVTHeader::StopHotTracking()
{
    FOwner->FTimers.KillTimer(TBaseGridTree::HeaderTimer);
    // The timer is stopped first; the next move over the header with hot tracking on starts it
    // again.
    FColumns->ResetMouseIndexes();
    Invalidate(nullptr);
}

void TVTHeader::ApplyCursor(QPoint p)
{
    // The order matches HandleMousePress, so the cursor announces what a press would do.
    if ((FOptions & hoHeightResize) && InHeaderSplitterArea(p)) {
        FWidget->setCursor(Qt::SplitVCursor);
        return;
    }
    if ((FOptions & hoColumnResize) && DetermineSplitterIndex(p)) {
        QCursor cursor(Qt::SplitHCursor);
        // The owner may replace the cursor for column splitters; the height splitter keeps the
        // standard one.
        FOwner->DoGetHeaderCursor(cursor);
        FWidget->setCursor(cursor);
        return;
    }
    FWidget->unsetCursor();
}

void TVTHeader::ShowPopup(TColumnIndex column, QPoint clientPos)
{
    // A menu set on the header takes precedence; the handler is asked when there is none.
    QMenu* menu = FPopupMenu;
    if (!menu) {
        bool askParent = true;
        menu = DoGetPopupMenu(column, clientPos, askParent);
    }
    if (!menu)
        return;
    // The open menu takes over the mouse, so the hover look is removed and its timer stopped
    // first.
    FColumns->SetHoverIndex(NoColumn);
    FOwner->FTimers.KillTimer(TBaseGridTree::HeaderTimer);
    // popup() returns at once, so the rest of the release is handled while the menu is open.
    menu->popup(QCursor::pos());
}

// --- Drag image ---

void TVTHeader::PrepareDragImage(TColumnIndex column, QPoint hotSpot)
{
    const TGridTreeColumn* item = FColumns->Find(column);
    if (!item)
        return;
    // The cell is in widget coordinates, with y starting at 0, as grab() expects.
    const QRect cell(item->GetLeft(), 0, item->Width(), FHeight);
    // The window lets the mouse through and takes no focus. If it took the focus from the tree,
    // the event filter would see that as a reason to cancel the drag.
    auto* label = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                          Qt::WindowDoesNotAcceptFocus);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setPixmap(FWidget->grab(cell));
    label->resize(cell.size());
    // Translucent, so that the drop mark beneath stays visible.
    label->setWindowOpacity(140.0 / 255.0);
    // The old image, if any, is deleted here. The new one is first shown by MoveDragImage, once
    // its place is known.
    FDragImage.reset(label);
    FDragHotSpot = hotSpot;
}

void TVTHeader::MoveDragImage(QPoint globalPos)
{
    if (!FDragImage)
        return;
    // The grabbed point stays under the mouse: at global x = 500 with a hot spot of 30 the image
    // starts at 470.
    QPoint topLeft = globalPos - FDragHotSpot;
    // A restricted drag slides along the header's own row and follows the mouse sideways.
    if (FOptions & hoRestrictDrag)
        topLeft.setY(FWidget->mapToGlobal(QPoint(0, 0)).y());
    FDragImage->move(topLeft);
    FDragImage->show();
}

void TVTHeader::HideDragImage()
{
    FDragImage.reset();
}

// --- Painting and hints ---

void TVTHeader::Paint(TCanvas& canvas, const QRect& r)
{
    canvas.Font().Assign(FFont.Handle());
    canvas.Font().Color = FFont.Color;
    // The scroll offset goes in separately, so the columns' stored positions need no change when
    // the tree scrolls.
    FColumns->PaintHeader(canvas, r, FOwner->EffectiveOffsetX());
}

QString TVTHeader::HintAt(QPoint widgetPos, QRect& cellRect) const
{
    int left = 0, right = 0;
    const TColumnIndex index = FColumns->GetColumnAndBounds(widgetPos, left, right);
    const TGridTreeColumn* column = FColumns->Find(index);
    // Outside the columns the hint is empty and `cellRect` stays untouched.
    if (!column)
        return {};
    cellRect = QRect(left, 0, right - left, FHeight);
    return column->Hint();
}

// --- Dispatchers ---

void TVTHeader::DoAfterAutoFitColumn(TColumnIndex column)
{
    if (FOwner->OnAfterAutoFitColumn)
        FOwner->OnAfterAutoFitColumn(this, column);
}

void TVTHeader::DoAfterColumnWidthTracking(TColumnIndex column)
{
    if (FOwner->OnAfterColumnWidthTracking)
        FOwner->OnAfterColumnWidthTracking(this, column);
}

void TVTHeader::DoAfterHeightTracking()
{
    if (FOwner->OnAfterHeaderHeightTracking)
        FOwner->OnAfterHeaderHeightTracking(this);
}

bool TVTHeader::DoBeforeAutoFitColumn(TColumnIndex column, TSmartAutoFitType& smartAutoFitType)
{
    // Without a handler the step is allowed. This holds for all the dispatchers that return a
    // bool.
    bool allowed = true;
    if (FOwner->OnBeforeAutoFitColumn)
        FOwner->OnBeforeAutoFitColumn(this, column, smartAutoFitType, allowed);
    return allowed;
}

void TVTHeader::DoBeforeColumnWidthTracking(TColumnIndex column, TShiftState shift)
{
    if (FOwner->OnBeforeColumnWidthTracking)
        FOwner->OnBeforeColumnWidthTracking(this, column, shift);
}

void TVTHeader::DoBeforeHeightTracking(TShiftState shift)
{
    if (FOwner->OnBeforeHeaderHeightTracking)
        FOwner->OnBeforeHeaderHeightTracking(this, shift);
}

bool TVTHeader::DoColumnWidthDblClickResize(TColumnIndex column, QPoint p, TShiftState shift)
{
    bool allowed = true;
    if (FOwner->OnColumnWidthDblClickResize)
        FOwner->OnColumnWidthDblClickResize(this, column, shift, p, allowed);
    return allowed;
}

bool TVTHeader::DoColumnWidthTracking(TColumnIndex column, TShiftState shift, QPoint& trackPoint, QPoint p)
{
    // `trackPoint` is passed by reference, so the handler can move the reference point of the
    // tracking.
    bool allowed = true;
    if (FOwner->OnColumnWidthTracking)
        FOwner->OnColumnWidthTracking(this, column, shift, trackPoint, p, allowed);
    return allowed;
}

QMenu* TVTHeader::DoGetPopupMenu(TColumnIndex column, QPoint position, bool& askParent)
{
    QMenu* menu = nullptr;
    // A null node tells the handler that the menu is for the header and not for a tree node.
    if (FOwner->OnGetPopupMenu)
        FOwner->OnGetPopupMenu(FOwner, nullptr, column, position, askParent, menu);
    return menu;
}

bool TVTHeader::DoHeightTracking(QPoint& p, TShiftState shift)
{
    bool allowed = true;
    if (FOwner->OnHeaderHeightTracking)
        FOwner->OnHeaderHeightTracking(this, p, shift, allowed);
    return allowed;
}

bool TVTHeader::DoHeightDblClickResize(QPoint& p, TShiftState shift)
{
    bool allowed = true;
    if (FOwner->OnHeaderHeightDblClickResize)
        FOwner->OnHeaderHeightDblClickResize(this, p, shift, allowed);
    return allowed;
}

// --- Stream ---

struct TVTHeader::TStreamImage
{
    // The initial values stand for fields that an older layout does not carry. The three Has flags
    // tell ApplyStreamImage which groups were really read, so it leaves the header's present
    // values alone for the others.
    int Version = -1;
    TGridColumnsImage Columns;
    bool HasDefaultWidth = false;
    int DefaultWidth = 50;
    TColumnIndex AutoSizeIndex = 0;
    TColor Background = clBtnFace;
    int Height = 17;
    TVTHeaderOptions Options = DefaultHeaderOptions;
    TVTHeaderStyle Style = hsThickButtons;
    TColor FontColor = clWindowText;
    int FontHeight = 0;
    QString FontName;
    TFontPitch FontPitch = fpDefault;
    TFontStyles FontStyle = 0;
    bool HasSortInfo = false;
    TColumnIndex MainColumn = NoColumn;
    TColumnIndex SortColumn = NoColumn;
    TSortDirection SortDirection = sdAscending;
    bool HasExtras = false;
    bool ParentFont = false;
    int MaxHeight = MaxHeaderHeight;
    int MinHeight = 10;
    int DefaultHeight = 17;
    // In the order in which SaveToStream writes them: maximum height, maximum width, minimum
    // height, minimum width.
    uint8_t Percents[4] = {0, 0, 0, 0};
};

void TVTHeader::SaveToStream(TStream& stream) const
{
    TGridStreamWriter writer(stream);
    // The leading -1 tells this layout from the first one, which starts with a column count. The
    // layout number follows, and the order of the fields below is the format: ReadStreamImage
    // reads them in the same order.
    writer.WriteInt32(-1);
    writer.WriteInt32(6);
    FColumns->SaveToStream(stream);
    writer.WriteInt32(FColumns->DefaultWidth());
    writer.WriteInt32(FAutoSizeIndex);
    writer.WriteInt32(FBackground);
    writer.WriteInt32(FHeight);
    writer.WriteInt32(FOptions);
    writer.WriteInt32(FStyle);
    writer.WriteInt32(FFont.Color);
    writer.WriteInt32(FFont.Height());
    writer.WriteUtf8(FFont.Name());
    writer.WriteInt32(FFontPitch & 0x7F);
    writer.WriteInt32(static_cast<int32_t>(FFont.Style()));
    // Written through the getter, so a header without columns saves NoColumn.
    writer.WriteInt32(MainColumn());
    writer.WriteInt32(FSortColumn);
    writer.WriteInt32(FSortDirection);
    writer.WriteInt32(FParentFont ? 1 : 0);
    writer.WriteInt32(FMaxHeight);
    writer.WriteInt32(FMinHeight);
    writer.WriteInt32(FDefaultHeight);
    writer.WriteInt32(FFixedAreaConstraints.MaxHeightPercent());
    writer.WriteInt32(FFixedAreaConstraints.MaxWidthPercent());
    writer.WriteInt32(FFixedAreaConstraints.MinHeightPercent());
    writer.WriteInt32(FFixedAreaConstraints.MinWidthPercent());
}

TVTHeader::TStreamImage TVTHeader::ReadStreamImage(TStream& stream)
{
    TGridStreamReader reader(stream);
    TStreamImage image;
    // Streams of the first layout start with the column count, never negative.
    if (reader.ReadInt32() >= 0) {
        // That number was already the column count, so it is put back for the column reader.
        reader.UnreadInt32();
        image.Version = -1;
    } else {
        image.Version = reader.ReadInt32();
    }
    const int version = image.Version;
    image.Columns = TGridTreeColumns::ReadImage(reader, version);
    // Versions up to 4 have no default width at this place; reading one would shift every field
    // after it.
    if (version > 4) {
        image.HasDefaultWidth = true;
        image.DefaultWidth = Bound(reader.ReadInt32(), 0, TGridTreeColumn::MaxColumnWidth);
    }
    image.AutoSizeIndex = reader.ReadInt32();
    image.Background = reader.ReadInt32();
    // Numbers from the stream are forced into range as they are read, so the image holds nothing
    // the plain assignments in ApplyStreamImage could not take.
    image.Height = Bound(reader.ReadInt32(), 0, MaxHeaderHeight);
    image.Options = static_cast<TVTHeaderOptions>(reader.ReadInt32() & 0xFFFF);
    // Both the mask and the cap are needed: the mask drops the high bits, and the cap turns an
    // unknown style into the last known one.
    image.Style = static_cast<TVTHeaderStyle>(std::min(reader.ReadInt32() & 0xFF, int(hsXPStyle)));
    image.FontColor = reader.ReadInt32();
    image.FontHeight = reader.ReadInt32();
    image.FontName = reader.ReadUtf8();
    image.FontPitch = static_cast<TFontPitch>(std::min(reader.ReadInt32() & 0x7F, int(fpFixed)));
    image.FontStyle = static_cast<TFontStyles>(reader.ReadInt32() & (fsBold | fsItalic | fsUnderline | fsStrikeOut));
    if (version > 0) {
        image.HasSortInfo = true;
        // The indexes are taken as they are, since their setters clamp them once the columns are
        // in place.
        image.MainColumn = reader.ReadInt32();
        image.SortColumn = reader.ReadInt32();
        image.SortDirection = reader.ReadInt32() > 0 ? sdDescending : sdAscending;
    }
    if (version > 4) {
        image.HasExtras = true;
        image.ParentFont = reader.ReadInt32() != 0;
        image.MaxHeight = Bound(reader.ReadInt32(), 0, MaxHeaderHeight);
        // Each limit is held to the one read before it, so the minimum, default and maximum stay
        // in order. A maximum of 40 with a minimum of 60 and a default of 17 ends as 40 for all
        // three.
        image.MinHeight = Bound(reader.ReadInt32(), 0, image.MaxHeight);
        image.DefaultHeight = Bound(reader.ReadInt32(), image.MinHeight, image.MaxHeight);
        for (uint8_t& percent : image.Percents)
            percent = static_cast<uint8_t>(std::min(reader.ReadInt32() & 0xFF, 100));
    }
    return image;
}

void TVTHeader::LoadFromStream(TStream& stream)
{
    // Everything is read and checked before anything changes.
    const TStreamImage image = ReadStreamImage(stream);
    ApplyStreamImage(image);
}

void TVTHeader::ApplyStreamImage(const TStreamImage& image)
{
    // Replacing the columns and setting the main column can both change the focused column, so it
    // is noted here and restored below if it still exists.
    const TColumnIndex focusedColumn = FOwner->FFocusedColumn;
    {
        // Loading runs with an empty option set, so that no auto-size or
        // rescale acts on a half-read layout; both are put back on every exit.
        const bool wasLoading = InState(hsLoading);
        const TVTHeaderOptions options = FOptions;
        // Run in reverse: the options come back before loading ends.
        auto endLoading = ScopeExit([this, wasLoading] {
            if (!wasLoading)
                SetStates(0, hsLoading);
        });
        auto restoreOptions = ScopeExit([this, options] { FOptions = options; });
        SetStates(hsLoading);
        FOptions = 0;

        // The columns go first, because the indexes that follow are clamped to their number.
        FColumns->ApplyImage(image.Columns);
        if (image.HasDefaultWidth)
            FColumns->SetDefaultWidth(image.DefaultWidth);
        // With the options empty this just stores the index and fits no widths.
        SetAutoSizeIndex(image.AutoSizeIndex);
        SetBackground(image.Background);
        if (image.HasExtras) {
            // The limits before the height, or the height would be held to the old ones.
            FMaxHeight = image.MaxHeight;
            FMinHeight = image.MinHeight;
            FDefaultHeight = image.DefaultHeight;
        }
        // Stored as saved within its limits; the shares of the client height
        // apply when the window is resized or the constraints change.
        FHeight = Bound(image.Height, FMinHeight, FMaxHeight);
        // The old options come back first, because SetOptions compares with them to find what
        // changed. The guard is then released, or it would put them back over the loaded ones on
        // leaving the block.
        FOptions = options;
        restoreOptions.Release();
        SetOptions(image.Options);
        SetStyle(image.Style);
        // The font is changed part by part, since SetFont would clear the parent-font flag, which
        // an older stream does not carry.
        FFont.Color = image.FontColor;
        FFont.SetHeight(image.FontHeight);
        FFont.SetName(image.FontName);
        FFont.SetStyle(image.FontStyle);
        FFontPitch = image.FontPitch;
        if (image.HasSortInfo) {
            // These setters clamp to the columns just loaded, so an index beyond the last column
            // ends on the last one.
            SetMainColumn(image.MainColumn);
            SetSortColumn(image.SortColumn);
            SetSortDirection(image.SortDirection);
        } else if (FSortColumn >= FColumns->Count()) {
            // Older streams carry no sort column; an index of the old layout means nothing now.
            FSortColumn = NoColumn;
        }
        if (image.HasExtras) {
            SetParentFont(image.ParentFont);
            // Written straight into the values: going through SetConstraints would notify the
            // header and adjust the pairs while they are half loaded.
            std::copy(std::begin(image.Percents), std::end(image.Percents), std::begin(FFixedAreaConstraints.FValues));
        }
        if (FColumns->IsValidColumn(focusedColumn))
            FOwner->FFocusedColumn = focusedColumn;
    }
    // This runs after the block, when the loading state of this call has ended. NoColumn reports a
    // change of the columns as a whole, and the header area is then laid out once for everything
    // loaded.
    FOwner->DoColumnResize(NoColumn);
    RecalculateHeader();
    Invalidate(nullptr);
}
