#pragma once
// The column header of the tree control: the header-wide settings (height,
// font, style, options, main and sort column), the columns, the mouse work in
// the header strip (clicks, column drags, width and height tracking,
// auto-fit) and the header stream.
//
// The header shows in a child widget of the tree placed above the viewport
// (the tree keeps a top viewport margin of the header's height). Positions
// handed between tree and header are tree client coordinates: the header
// strip lies at negative y, from -Height to -1.
#include "components/GridTrees/GridColumns.h"
#include "platform/Canvas.h"

#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QMouseEvent;

// The keys and buttons of a Qt event as the header and tree events take them.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

enum TVTHeaderOption : uint16_t
{
    hoAutoResize = 1u << 0,
    hoColumnResize = 1u << 1,
    hoDblClickResize = 1u << 2,
    hoDrag = 1u << 3,
    hoHotTrack = 1u << 4,
    hoOwnerDraw = 1u << 5,
    hoRestrictDrag = 1u << 6,
    hoShowHint = 1u << 7,
    hoShowImages = 1u << 8,
    hoShowSortGlyphs = 1u << 9,
    hoVisible = 1u << 10,
    hoAutoSpring = 1u << 11,
    hoFullRepaintOnResize = 1u << 12,
    hoDisableAnimatedResize = 1u << 13,
    hoHeightResize = 1u << 14,
    hoHeightDblClickResize = 1u << 15,
};
using TVTHeaderOptions = uint16_t;
constexpr TVTHeaderOptions DefaultHeaderOptions = hoColumnResize | hoDrag | hoShowSortGlyphs;

enum TVTHeaderState : uint16_t
{
    hsAutoSizing = 1u << 0,
    hsDragging = 1u << 1,
    hsDragPending = 1u << 2,
    hsLoading = 1u << 3,
    hsColumnWidthTracking = 1u << 4,
    hsColumnWidthTrackPending = 1u << 5,
    hsHeightTracking = 1u << 6,
    hsHeightTrackPending = 1u << 7,
    hsResizing = 1u << 8,
    hsScaling = 1u << 9,
    hsNeedScaling = 1u << 10,
};
using TVTHeaderStates = uint16_t;
// The states of a mouse action under way in the header.
constexpr TVTHeaderStates HeaderMouseStates = hsDragging | hsDragPending | hsColumnWidthTracking |
                                              hsColumnWidthTrackPending | hsHeightTracking | hsHeightTrackPending;

enum TVTHeaderStyle : uint8_t
{
    hsThickButtons,
    hsFlatButtons,
    hsPlates,
    hsXPStyle,
};

enum TFontPitch : uint8_t
{
    fpDefault,
    fpVariable,
    fpFixed,
};

// Limits of the fixed columns' area and of the header height, as percentages
// of the tree's client size; 0 means no limit.
class TVTFixedAreaConstraints
{
public:
    enum TIndex
    {
        MaxHeightIndex,
        MaxWidthIndex,
        MinHeightIndex,
        MinWidthIndex,
    };

    explicit TVTFixedAreaConstraints(std::function<void()> onChange) : FOnChange(std::move(onChange)) {}

    int MaxHeightPercent() const { return FValues[MaxHeightIndex]; }
    int MaxWidthPercent() const { return FValues[MaxWidthIndex]; }
    int MinHeightPercent() const { return FValues[MinHeightIndex]; }
    int MinWidthPercent() const { return FValues[MinWidthIndex]; }
    void SetMaxHeightPercent(int value) { SetConstraints(MaxHeightIndex, value); }
    void SetMaxWidthPercent(int value) { SetConstraints(MaxWidthIndex, value); }
    void SetMinHeightPercent(int value) { SetConstraints(MinHeightIndex, value); }
    void SetMinWidthPercent(int value) { SetConstraints(MinWidthIndex, value); }
    // Values outside 0 .. 100 are clamped.
    void SetConstraints(int index, int value);
    void Assign(const TVTFixedAreaConstraints& source);
    bool operator==(const TVTFixedAreaConstraints& other) const;

private:
    friend class TVTHeader;
    std::function<void()> FOnChange;
    uint8_t FValues[4] = {0, 0, 0, 0};
};

class TVTHeader;

// The widget that shows the header and receives its mouse input.
class TVTHeaderWidget : public QWidget
{
public:
    TVTHeaderWidget(TVTHeader* header, QWidget* parent);
    TVTHeader* Header() const { return FHeader; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    // Escape and the loss of the focus reach the tree, not the header; the
    // header watches them there while it drags a column.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TVTHeader* FHeader;
};

class TVTHeader
{
public:
    static constexpr int MaxHeaderHeight = 10000;

    explicit TVTHeader(TBaseGridTree* owner);
    virtual ~TVTHeader();
    TVTHeader(const TVTHeader&) = delete;
    TVTHeader& operator=(const TVTHeader&) = delete;

    TBaseGridTree* Treeview() const { return FOwner; }
    TVTHeaderWidget* Widget() const { return FWidget; }
    TGridTreeColumns& Columns() { return *FColumns; }
    const TGridTreeColumns& Columns() const { return *FColumns; }
    void SetColumns(const TGridTreeColumns& value) { FColumns->Assign(value); }

    // --- Properties ---
    int Height() const { return FHeight; }
    void SetHeight(int value);
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    // Takes the font and stops following the tree's.
    void SetFont(const TFont& value);
    // Call after changing Font() in place, so that the header repaints.
    void FontChanged();
    TFontPitch FontPitch() const { return FFontPitch; }
    void SetFontPitch(TFontPitch value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    TVTHeaderOptions Options() const { return FOptions; }
    void SetOptions(TVTHeaderOptions value);
    TVTHeaderStates States() const { return FStates; }
    bool InState(TVTHeaderStates states) const { return (FStates & states) != 0; }
    QPoint TrackPos() const { return FTrackPos; }
    TVTHeaderStyle Style() const { return FStyle; }
    void SetStyle(TVTHeaderStyle value);
    TColor Background() const { return FBackground; }
    void SetBackground(TColor value);
    TColumnIndex AutoSizeIndex() const { return FAutoSizeIndex; }
    void SetAutoSizeIndex(TColumnIndex value);
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* value) { FPopupMenu = value; }
    // NoColumn while there are no columns.
    TColumnIndex MainColumn() const;
    void SetMainColumn(TColumnIndex value);
    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int value);
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int value);
    int DefaultHeight() const { return FDefaultHeight; }
    void SetDefaultHeight(int value);
    TVTFixedAreaConstraints& FixedAreaConstraints() { return FFixedAreaConstraints; }
    const TVTFixedAreaConstraints& FixedAreaConstraints() const { return FFixedAreaConstraints; }
    const QList<QPixmap>& Images() const { return FImages; }
    void SetImages(const QList<QPixmap>& value);
    TColumnIndex SortColumn() const { return FSortColumn; }
    void SetSortColumn(TColumnIndex value);
    TSortDirection SortDirection() const { return FSortDirection; }
    void SetSortDirection(TSortDirection value);
    QPoint TrackStart() const { return FTrackStart; }
    QPoint DragStart() const { return FDragStart; }
    int LastWidth() const { return FLastWidth; }

    // --- Operations ---
    virtual void Assign(const TVTHeader& source);
    virtual bool CanWriteColumns() const { return true; }
    virtual void ChangeScale(int m, int d);
    // p in tree client coordinates.
    virtual bool InHeader(QPoint p) const;
    virtual bool InHeaderSplitterArea(QPoint p) const;
    // Repaints a column's cell (nullptr: the whole header); with expandToBorder
    // up to the header's far edge.
    void Invalidate(const TGridTreeColumn* column, bool expandToBorder = false);
    virtual void RecalculateHeader();
    // Fits the columns at the display positions rangeStart .. rangeEnd (-1: to
    // the last) to their content.
    void AutoFitColumns(bool animated = true, TSmartAutoFitType smartAutoFitType = smaUseColumnOption,
                        int rangeStart = NoColumn, int rangeEnd = NoColumn);
    // Spreads a width change over the columns of a position range that carry
    // all of `options`; returns the part of changeBy that was used.
    int ResizeColumns(int changeBy, TColumnPosition rangeStartCol, TColumnPosition rangeEndCol,
                      TVTColumnOptions options = coVisible);
    bool AllowFocus(TColumnIndex column) const;
    void RestoreColumns();
    void RescaleHeader();
    void SaveToStream(TStream& stream) const;
    // Replaces the layout with the one in `stream`. On a short or corrupt
    // stream raises EReadError and keeps the previous layout.
    void LoadFromStream(TStream& stream);

    // --- Window events, called by the tree and the header widget ---
    // The tree's client area changed size.
    void HandleSizeChange();
    void HandleMousePress(QMouseEvent* event);
    void HandleMouseMove(QMouseEvent* event);
    void HandleMouseRelease(QMouseEvent* event);
    void HandleMouseDoubleClick(QMouseEvent* event);
    // Escape or the loss of the focus: cancels a column drag; true when one ran.
    bool CancelDrag();
    // Tick of the tree's header timer: ends hot tracking once the mouse left.
    void HandleTimer();
    void Paint(TCanvas& canvas, const QRect& r);
    // The hint of the column under a point of the header widget.
    QString HintAt(QPoint widgetPos, QRect& cellRect) const;

protected:
    friend class TGridTreeColumns;
    friend class TGridTreeColumn;
    friend class TVTHeaderWidget;

    virtual bool DetermineSplitterIndex(QPoint p);
    virtual void DoAfterAutoFitColumn(TColumnIndex column);
    virtual void DoAfterColumnWidthTracking(TColumnIndex column);
    virtual void DoAfterHeightTracking();
    virtual bool DoBeforeAutoFitColumn(TColumnIndex column, TSmartAutoFitType& smartAutoFitType);
    virtual void DoBeforeColumnWidthTracking(TColumnIndex column, TShiftState shift);
    virtual void DoBeforeHeightTracking(TShiftState shift);
    virtual bool DoColumnWidthDblClickResize(TColumnIndex column, QPoint p, TShiftState shift);
    virtual bool DoColumnWidthTracking(TColumnIndex column, TShiftState shift, QPoint& trackPoint, QPoint p);
    virtual QMenu* DoGetPopupMenu(TColumnIndex column, QPoint position, bool& askParent);
    virtual bool DoHeightTracking(QPoint& p, TShiftState shift);
    virtual bool DoHeightDblClickResize(QPoint& p, TShiftState shift);
    virtual void DoSetSortColumn(TColumnIndex value);

    void SetStates(TVTHeaderStates enter, TVTHeaderStates leave = 0) { FStates = (FStates | enter) & ~leave; }
    bool TreeHasWindow() const;
    bool TreeLoading() const;
    int TreeClientWidth() const;
    int TreeClientHeight() const;
    // Spreads a change of the tree's width over the spring columns.
    void AdjustSpringColumns(int clientWidth);
    void FixedAreaConstraintsChanged();
    // Tree client coordinates of a point of the header widget.
    QPoint ClientPoint(QPoint widgetPos) const { return QPoint(widgetPos.x(), widgetPos.y() - FHeight); }

private:
    struct TStreamImage;
    static TStreamImage ReadStreamImage(TStream& stream);
    void ApplyStreamImage(const TStreamImage& image);
    void SetHeightRaw(int value) { FHeight = value; }
    void StopHotTracking();
    void PrepareDragImage(TColumnIndex column, QPoint hotSpot);
    void MoveDragImage(QPoint globalPos);
    void HideDragImage();
    void ShowPopup(TColumnIndex column, QPoint clientPos);
    void ApplyCursor(QPoint p);

    TBaseGridTree* FOwner;
    TVTHeaderWidget* FWidget = nullptr;
    std::unique_ptr<TGridTreeColumns> FColumns;
    int FHeight = 17;
    TFont FFont;
    TFontPitch FFontPitch = fpDefault;
    bool FParentFont = false;
    TVTHeaderOptions FOptions = DefaultHeaderOptions;
    TVTHeaderStates FStates = 0;
    QPoint FTrackPos;
    TVTHeaderStyle FStyle = hsThickButtons;
    TColor FBackground = clBtnFace;
    TColumnIndex FAutoSizeIndex = 0;
    QPointer<QMenu> FPopupMenu;
    TColumnIndex FMainColumn = NoColumn;
    int FMaxHeight = MaxHeaderHeight;
    int FMinHeight = 10;
    int FDefaultHeight = 17;
    TVTFixedAreaConstraints FFixedAreaConstraints;
    QList<QPixmap> FImages;
    TColumnIndex FSortColumn = NoColumn;
    TSortDirection FSortDirection = sdAscending;
    QPoint FTrackStart;
    QPoint FDragStart;
    int FLastWidth = -1;
    // The release that follows a cancelled drag is neither a drop nor a click.
    bool FIgnoreRelease = false;
    std::unique_ptr<QWidget> FDragImage;
    QPoint FDragHotSpot;
};
