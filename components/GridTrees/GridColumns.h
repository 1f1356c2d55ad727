#pragma once
// The columns of the tree control: the column object and the ordered
// collection that the header owns. A column has an index (its place in the
// collection, which never changes by dragging) and a display position; the
// collection keeps the map from position to index and each column's left
// edge, and answers the x geometry questions (hit tests, bounds, visible
// navigation) that painting, mouse handling and editing ask.
#include "components/GridTrees/GridTreeTypes.h"
#include "platform/Colors.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

// After a column moved from `oldIndex` to `newIndex`, makes `index` name the
// same column as before.
inline void RemapMovedColumnIndex(TColumnIndex& index, TColumnIndex oldIndex, TColumnIndex newIndex)
{
    if (index == oldIndex)
        index = newIndex;
    else if (oldIndex < newIndex && index > oldIndex && index <= newIndex)
        --index;
    else if (oldIndex > newIndex && index >= newIndex && index < oldIndex)
        ++index;
}

class TBaseGridTree;
class TCanvas;
class TGridStreamReader;
class TStream;
class TVTHeader;
class TGridTreeColumn;
class TGridTreeColumns;

// --- Column settings -------------------------------------------------------------------------------
// The numbers are stored in the header stream.

enum TGridTreeColumnStyle : uint8_t
{
    vsText,
    vsOwnerDraw,
};

enum TVTHeaderColumnLayout : uint8_t
{
    blGlyphLeft,
    blGlyphRight,
    blGlyphTop,
    blGlyphBottom,
};

enum TBiDiMode : uint8_t
{
    bdLeftToRight,
    bdRightToLeft,
    bdRightToLeftNoAlign,
    bdRightToLeftReadingOnly,
};

enum TAlignment : uint8_t
{
    taLeftJustify,
    taRightJustify,
    taCenter,
};

enum TVTColumnOption : uint16_t
{
    coAllowClick = 1u << 0,
    coDraggable = 1u << 1,
    coEnabled = 1u << 2,
    coParentBidiMode = 1u << 3,
    coParentColor = 1u << 4,
    coResizable = 1u << 5,
    coShowDropMark = 1u << 6,
    coVisible = 1u << 7,
    coAutoSpring = 1u << 8,
    coFixed = 1u << 9,
    coSmartResize = 1u << 10,
    coAllowFocus = 1u << 11,
    coDisableAnimatedResize = 1u << 12,
    coWrapCaption = 1u << 13,
    coUseCaptionAlignment = 1u << 14,
};
using TVTColumnOptions = uint16_t;
constexpr TVTColumnOptions DefaultColumnOptions = coAllowClick | coDraggable | coEnabled | coParentBidiMode |
                                                  coParentColor | coResizable | coShowDropMark | coVisible |
                                                  coAllowFocus;

enum TSmartAutoFitType : uint8_t
{
    smaAllColumns,
    smaNoColumn,
    smaUseColumnOption,
};

enum TSortDirection : uint8_t
{
    sdAscending,
    sdDescending,
};

// Keys and buttons held during a header mouse event, and whether it was a double click.
enum TShiftStateFlag : uint8_t
{
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = uint8_t;

// Where a header click landed.
enum TVTHeaderHitPosition : uint8_t
{
    hhiNoWhere = 1u << 0,
    hhiOnColumn = 1u << 1,
    hhiOnIcon = 1u << 2,
    hhiOnCheckbox = 1u << 3,
};
using TVTHeaderHitPositions = uint8_t;

// What OnHeaderClick and OnHeaderDblClick receive. X and Y are relative to the
// header's top-left corner.
struct TVTHeaderHitInfo
{
    int X = 0;
    int Y = 0;
    Qt::MouseButton Button = Qt::NoButton;
    TShiftState Shift = 0;
    TColumnIndex Column = NoColumn;
    TVTHeaderHitPositions HitPosition = 0;
};

// Parts of a header cell that an owner-drawing handler may paint itself.
enum THeaderPaintElement : uint8_t
{
    hpeBackground = 1u << 0,
    hpeDropMark = 1u << 1,
    hpeHeaderGlyph = 1u << 2,
    hpeSortGlyph = 1u << 3,
    hpeText = 1u << 4,
};
using THeaderPaintElements = uint8_t;

enum TVTDropMarkMode : uint8_t
{
    dmmNone,
    dmmLeft,
    dmmRight,
};

// One header cell as it is about to be painted. Column is nullptr for the
// background right of the last column.
struct THeaderPaintInfo
{
    TCanvas* TargetCanvas = nullptr;
    TGridTreeColumn* Column = nullptr;
    QRect PaintRectangle;
    QRect TextRectangle;
    bool IsHoverIndex = false;
    bool IsDownIndex = false;
    bool IsEnabled = false;
    bool ShowHeaderGlyph = false;
    bool ShowSortGlyph = false;
    bool ShowRightBorder = false;
    TVTDropMarkMode DropMark = dmmNone;
    QPoint GlyphPos;
    QPoint SortGlyphPos;
};

// --- Column ---------------------------------------------------------------------------------------------

// Every field of one column record of the header stream, read whole before
// anything is applied, so that the limits can be set before the width.
struct TGridColumnRecord
{
    QString Text;
    QString Hint;
    int32_t Width = 50;
    int32_t MinWidth = 10;
    int32_t MaxWidth = 10000;
    TGridTreeColumnStyle Style = vsText;
    int32_t ImageIndex = -1;
    TVTHeaderColumnLayout Layout = blGlyphLeft;
    int32_t Margin = 4;
    int32_t Spacing = 4;
    TBiDiMode BiDiMode = bdLeftToRight;
    TVTColumnOptions Options = DefaultColumnOptions;
    bool HasTag = false;
    int32_t Tag = 0;
    bool HasAlignment = false;
    TAlignment Alignment = taLeftJustify;
    bool HasColor = false;
    TColor Color = clWindow;
    bool HasCaptionAlignment = false;
    TAlignment CaptionAlignment = taLeftJustify;
};

// The column part of the header stream, read whole: the records in index
// order and the display order (a permutation of the indexes).
struct TGridColumnsImage
{
    std::vector<TGridColumnRecord> Records;
    std::vector<TColumnIndex> Positions;
};

class TGridTreeColumn
{
public:
    // The largest width and width limit a column takes. Left edges, the
    // header's total width, the scroll range and cell rectangles are 32-bit
    // sums of widths; a header stream may bring up to MaxStreamColumns
    // columns, and at this width even all of them stay far inside 32 bits.
    static constexpr int MaxColumnWidth = 10000;

    // Made by TGridTreeColumns::Add through the tree's column factory; the
    // defaults take the collection's default width and the next position.
    explicit TGridTreeColumn(TGridTreeColumns* owner);
    virtual ~TGridTreeColumn();
    TGridTreeColumn(const TGridTreeColumn&) = delete;
    TGridTreeColumn& operator=(const TGridTreeColumn&) = delete;

    TGridTreeColumns* Owner() const { return FOwner; }
    // The column's index in the collection.
    TColumnIndex Index() const { return FIndex; }
    // Moves the column to another index in the collection; the display order stays.
    void SetIndex(TColumnIndex value);

    const QString& Text() const { return FText; }
    void SetText(const QString& value);
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& value) { FHint = value; }
    // Left edge in header coordinates, without any scroll offset.
    int Left() const { return FLeft; }
    int Width() const { return FWidth; }
    void SetWidth(int value);
    TColumnPosition Position() const { return FPosition; }
    void SetPosition(TColumnPosition value);
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int value);
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int value);
    TGridTreeColumnStyle Style() const { return FStyle; }
    void SetStyle(TGridTreeColumnStyle value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode value);
    TVTHeaderColumnLayout Layout() const { return FLayout; }
    void SetLayout(TVTHeaderColumnLayout value);
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    TVTColumnOptions Options() const { return FOptions; }
    void SetOptions(TVTColumnOptions value);
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // The header caption's alignment; Alignment unless coUseCaptionAlignment is set.
    TAlignment CaptionAlignment() const;
    void SetCaptionAlignment(TAlignment value);
    int LastWidth() const { return FLastWidth; }
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool Scaled() const { return FScaled; }
    float SpringRest() const { return FSpringRest; }
    // The caption as last laid out for painting.
    const QString& CaptionText() const { return FCaptionText; }
    bool CheckBox() const { return FCheckBox; }
    void SetCheckBox(bool value);
    TCheckType CheckType() const { return FCheckType; }
    void SetCheckType(TCheckType value);
    TCheckState CheckState() const { return FCheckState; }
    void SetCheckState(TCheckState value);
    // Where the glyph or check box went in the last header paint.
    QRect ImageRect() const { return FImageRect; }
    bool HasImage() const { return FHasImage; }

    // Left edge in tree client coordinates: scrolled unless visible and fixed.
    int GetLeft() const;
    // The header cell in header widget coordinates.
    QRect GetRect() const;
    void GetAbsoluteBounds(int& left, int& right) const;
    void RestoreLastWidth();
    // The caption for lists that show only Latin-1: "Column n" otherwise.
    QString GetDisplayName() const;
    virtual void Assign(const TGridTreeColumn& source);
    virtual bool Equals(const TGridTreeColumn& other) const;
    bool UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }

    // The column record of the header stream.
    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream, int version);
    // Reads one record whole, enumerations and limits clamped; raises
    // EReadError on a short or corrupt record.
    static TGridColumnRecord ReadRecord(TGridStreamReader& reader, int version);
    // Applies a record through the setters, the width limits before the width.
    void ApplyRecord(const TGridColumnRecord& record);

    // The tree's bidi mode or colour, for columns that take the parent's.
    void ParentBiDiModeChanged();
    void ParentColorChanged();

protected:
    // The change notification of a collection item: leads to the collection's Update.
    void Changed(bool allItems);
    TBaseGridTree* Tree() const;
    TVTHeader* Header() const;

private:
    friend class TGridTreeColumns;
    friend class TVTHeader;

    void SetWidthRaw(int value) { FWidth = value; }
    bool TreeLoading() const;

    TGridTreeColumns* FOwner;
    TColumnIndex FIndex = 0;
    QString FText;
    QString FHint;
    int FLeft = 0;
    int FWidth = 50;
    TColumnPosition FPosition = 0;
    int FMinWidth = 10;
    int FMaxWidth = MaxColumnWidth;
    TGridTreeColumnStyle FStyle = vsText;
    int FImageIndex = -1;
    TBiDiMode FBiDiMode = bdLeftToRight;
    TVTHeaderColumnLayout FLayout = blGlyphLeft;
    int FMargin = 4;
    int FSpacing = 4;
    TVTColumnOptions FOptions = DefaultColumnOptions;
    int FTag = 0;
    TAlignment FAlignment = taLeftJustify;
    TAlignment FCaptionAlignment = taLeftJustify;
    int FLastWidth = 50;
    TColor FColor = clWindow;
    bool FScaled = false;
    float FSpringRest = 0;
    QString FCaptionText;
    bool FCheckBox = false;
    TCheckType FCheckType = ctCheckBox;
    TCheckState FCheckState = csUncheckedNormal;
    QRect FImageRect;
    bool FHasImage = false;
};

// --- Collection -----------------------------------------------------------------------------------------

class TGridTreeColumns
{
public:
    explicit TGridTreeColumns(TVTHeader* header);
    virtual ~TGridTreeColumns();
    TGridTreeColumns(const TGridTreeColumns&) = delete;
    TGridTreeColumns& operator=(const TGridTreeColumns&) = delete;

    TVTHeader* Header() const { return FHeader; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // The column at `index`; raises EGridTreeError for an index out of range.
    TGridTreeColumn& Items(TColumnIndex index) const;
    // The column at `index`, or nullptr for an index out of range.
    TGridTreeColumn* Find(TColumnIndex index) const { return IsValidColumn(index) ? FItems[index].get() : nullptr; }
    // A new column of the class the tree creates, at the end of the collection and the display order.
    TGridTreeColumn* Add();
    void Clear();
    // Removes and frees a column; a bad index does nothing.
    void Delete(TColumnIndex index);
    bool IsClearing() const { return FClearingColumns; }

    // Collection update bracket: changes inside it are announced once at the end.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    void Assign(const TGridTreeColumns& source);
    bool Equals(const TGridTreeColumns& other) const;

    // --- Positions ---
    const std::vector<TColumnIndex>& PositionToIndex() const { return FPositionToIndex; }
    TColumnIndex ColumnFromPositionIndex(TColumnPosition position) const;
    // Hit test: the column at p (header coordinates, y >= 0), or InvalidColumn.
    TColumnIndex ColumnFromPosition(QPoint p, bool relative = true) const;
    TColumnIndex GetColumnAndBounds(QPoint p, int& columnLeft, int& columnRight, bool relative = true) const;
    // Client x range of a column; a negative index spans the client width.
    void GetColumnBounds(TColumnIndex column, int& left, int& right) const;
    bool IsValidColumn(TColumnIndex column) const { return column >= 0 && column < Count(); }
    void UpdatePositions(bool force = false);
    void FixPositions();
    void InitializePositionArray();
    void ReorderColumns(bool rightToLeft);
    bool NeedPositionsFix() const { return FNeedPositionsFix; }

    // --- Navigation in display order; InvalidColumn when there is none ---
    TColumnIndex GetFirstVisibleColumn(bool considerAllowFocus = false) const;
    TColumnIndex GetLastVisibleColumn(bool considerAllowFocus = false) const;
    TColumnIndex GetNextColumn(TColumnIndex column) const;
    TColumnIndex GetPreviousColumn(TColumnIndex column) const;
    TColumnIndex GetNextVisibleColumn(TColumnIndex column, bool considerAllowFocus = false) const;
    TColumnIndex GetPreviousVisibleColumn(TColumnIndex column, bool considerAllowFocus = false) const;
    std::vector<TGridTreeColumn*> GetVisibleColumns() const;
    int GetVisibleFixedWidth() const;
    int GetScrollWidth() const;
    int TotalWidth() const;

    // --- Sizing ---
    void AdjustAutoSize(TColumnIndex currentIndex, bool force = false);
    void AnimatedResize(TColumnIndex column, int newWidth);
    bool CanSplitterResize(QPoint p, TColumnIndex column) const;
    int DefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int value) { FDefaultWidth = value; }

    // --- Mouse state ---
    TColumnIndex HoverIndex() const { return FHoverIndex; }
    TColumnIndex DownIndex() const { return FDownIndex; }
    TColumnIndex TrackIndex() const { return FTrackIndex; }
    TColumnIndex ClickIndex() const { return FClickIndex; }
    TColumnIndex DragIndex() const { return FDragIndex; }
    TColumnIndex DropTarget() const { return FDropTarget; }
    bool DropBefore() const { return FDropBefore; }
    // A click at p (tree client coordinates): sets ClickIndex and fires the header click events.
    void HandleClick(QPoint p, Qt::MouseButton button, TShiftState shift, bool force, bool dblClick);
    TColumnIndex AdjustDownColumn(QPoint p);
    bool AdjustHoverColumn(QPoint p);

    // --- Painting ---
    // Paints the header cells that meet `r` (header widget coordinates),
    // non-fixed columns shifted left by `hOffset`.
    void PaintHeader(TCanvas& canvas, const QRect& r, int hOffset);
    // Places glyph, sort glyph and caption in a cell (already shrunk by 2 pixels on each side).
    void ComputeHeaderLayout(TCanvas& canvas, TGridTreeColumn& column, const QRect& client, bool useHeaderGlyph,
                             bool useSortGlyph, QPoint& headerGlyphPos, QPoint& sortGlyphPos, QRect& textBounds,
                             unsigned drawFormat, bool calculateTextRect = false);

    // --- Stream ---
    // The most columns a stream may hold.
    static constexpr int MaxStreamColumns = 10000;
    void SaveToStream(TStream& stream) const;
    // Replaces the columns; on a short or corrupt stream raises EReadError
    // and keeps the columns as they were.
    void LoadFromStream(TStream& stream, int version);
    static TGridColumnsImage ReadImage(TGridStreamReader& reader, int version);
    void ApplyImage(const TGridColumnsImage& image);

    // Called by the columns after every change; nullptr for a change of all of them.
    void Update(TGridTreeColumn* item);

protected:
    friend class TGridTreeColumn;
    friend class TVTHeader;
    friend class TBaseGridTree;

    TBaseGridTree* Tree() const;
    void AdjustPosition(TGridTreeColumn& column, TColumnPosition newPosition);
    void IndexChanged(TColumnIndex oldIndex, TColumnIndex newIndex);
    // Resets the down, hover and click state (when the mouse leaves or a menu opens).
    void ResetMouseIndexes();
    void SetTrackIndex(TColumnIndex value) { FTrackIndex = value; }
    void SetDownIndex(TColumnIndex value) { FDownIndex = value; }
    void SetHoverIndex(TColumnIndex value) { FHoverIndex = value; }
    // The tree's button presses set the column they landed in.
    void SetClickIndex(TColumnIndex value) { FClickIndex = value; }
    void SetDragIndex(TColumnIndex value) { FDragIndex = value; }
    void SetDropTarget(TColumnIndex target, bool before);

private:
    void Renumber();
    void SyncPositionsFromArray();
    void PaintCell(TCanvas& canvas, TGridTreeColumn& column, const QRect& cell, bool themed);
    void DrawClassicFrame(TCanvas& canvas, QRect& r, bool pressed, bool hot, bool clickable);
    void DrawXPButton(TCanvas& canvas, const QRect& r, bool pressed, bool hot);
    void DrawButtonText(TCanvas& canvas, const QString& caption, QRect bounds, bool enabled, bool hot,
                        unsigned drawFormat, bool wrap);
    void DrawDropMark(TCanvas& canvas, const QRect& cell, TVTDropMarkMode mode);

    TVTHeader* FHeader;
    std::vector<std::unique_ptr<TGridTreeColumn>> FItems;
    std::vector<TColumnIndex> FPositionToIndex;
    TColumnIndex FHoverIndex = NoColumn;
    TColumnIndex FDownIndex = NoColumn;
    TColumnIndex FTrackIndex = NoColumn;
    TColumnIndex FClickIndex = NoColumn;
    TColumnIndex FDragIndex = NoColumn;
    TColumnIndex FDropTarget = NoColumn;
    bool FDropBefore = false;
    int FDefaultWidth = 50;
    bool FNeedPositionsFix = false;
    bool FClearingColumns = false;
    int FUpdateCount = 0;
};
