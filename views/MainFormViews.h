#pragma once
// The view layer of the main window: the time chart with its overview strip,
// the two table views, the column filters and the property editor, over the
// document layer. What the views need of the commands above them are virtual
// hooks here, overridden by the main window.
//
// The methods are split by topic: MainFormViews.cpp (the chart's widgets,
// scroll bars and the document's hooks), MainFormViewsGeometry.cpp (metrics,
// rectangles and the two scroll operations), MainFormViewsBackground.cpp
// (background, grid and calendar header), MainFormViewsBars.cpp (entry bars,
// their cache, deadline arrows and invalidation), MainFormViewsPaint.cpp (the
// whole chart, the overview strip and painting onto other canvases) and
// MainFormViewsZoom.cpp (zoom, transparency, row sets and the chart font).
//
// Geometry is in pixels at 96 logical DPI: fonts are given pixel sizes (see
// TFont), so a screen with another logical DPI lays the chart out alike.
#include "components/CollapsibleSplitter.h"
#include "components/CollapsibleToolBar.h"
#include "components/ColorPickerPopup.h"
#include "components/DateTimePopup.h"
#include "components/ExCtrls.h"
#include "components/ScreenDocker.h"
#include "components/Splitter.h"
#include "document/MainFormDocument.h"
#include "document/WorkProgress.h"
#include "platform/TextShapes.h"
#include "views/BarPictureCache.h"
#include "views/ChartRowIndex.h"
#include "views/FilterPopup.h"
#include "views/SetupValues.h"
#include "views/TimeChartGeometry.h"

#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QRect>
#include <QTabWidget>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

#include <optional>
#include <unordered_map>
#include <vector>

class TMainFormViews : public TMainFormDocument
{
public:
    explicit TMainFormViews(QWidget* parent = nullptr);
    ~TMainFormViews() override;

    // --- The chart's widgets (built by the constructor) -------------------------------------------------
    // The chart body, inside its scroll-bar box.
    TCanvasPanel* TimeChart() const { return FTimeChart; }
    TScrollBarBox* TimeChartScrollBarBox() const { return FTimeChartScrollBarBox; }
    // The calendar header above the chart.
    TCanvasPanel* TimeChartCaption() const { return FTimeChartCaption; }
    // The miniature of the whole date range and its month band.
    TCanvasPanel* SmallTimeChart() const { return FSmallTimeChart; }
    TCanvasPanel* SmallTimeChartCaption() const { return FSmallTimeChartCaption; }
    // The widget holding all of the above: the window's central content.
    QWidget* TimeChartPanel() const { return FTimeChartPanel; }
    // The bar holding the overview strip and its caption, and the splitter
    // under it that sizes the strip in whole rows; its button shrinks the
    // strip to the least row height and back.
    TCollapsibleToolBar* SmallTimeChartBar() const { return FSmallTimeChartBar; }
    TCollapsibleSplitter* Splitter3() const { return FSplitter3; }
    // The splitter between the chart and the tables; its button gives the
    // chart the whole window and brings the tables back.
    TCollapsibleSplitter* Splitter1() const { return FSplitter1; }
    // Between the tables and the property editor beside them.
    TCollapsibleSplitter* Splitter2() const { return FSplitter2; }
    // The bar that holds the tool bar and collapses it to a strip.
    TCollapsibleToolBar* ToolBarBar() const { return FToolBarBar; }
    // Thickness of the window's splitter bars.
    static constexpr int SplitterThickness = 10;

    // --- Metrics (MainFormViewsGeometry.cpp) ------------------------------------------------------------
    int GetDayWidth() const override;
    int GetDayWidthAtZoom(int zoomOffset) const;
    // Tolerance at a bar's edge for resizing.
    int GetEdgeGrabWidth() const;
    // Four lines of the chart font at the zoom; at least 1.
    int BaseRowHeight(int zoomOffset) const;
    // BaseRowHeight scaled to the row set, raised to the next multiple of 3.
    int RowHeight(int zoomOffset) const override;
    // The chart font's size in points on the screen.
    int ScaledFontSize() const;
    // The chart font's pixel size on a target of `targetDPI` dots per inch (0
    // the screen): the pixels the screen font has at the zoom plus the offset,
    // with the point size rounded as a target of that resolution rounds it.
    int ChartFontSize(int zoomOffset, int targetDPI) const;
    int TimeChartWidth() const override;

    // --- Rectangles --------------------------------------------------------------------------------------
    // The rectangle of [startDate, endDate) in a row (row -9: all rows) when
    // the span originDate..lastDate occupies `width` pixels. Empty (all zero)
    // for an empty span, a width of 0 or less, or arithmetic out of range.
    QRect DateRangeRect(int yScroll, int rowHeight, double startDate, double endDate, double originDate,
                        double lastDate, int width, int row, bool linear, bool allRowsOfResource) const;
    // The entry's bar; empty when its position is not shown.
    QRect EntryRect(TEntryData* entry, int yScroll, double originDate, double lastDate, int rowHeight, int width,
                    bool fullRow);
    // From the bar's end to the deadline in the lower half of the row; empty
    // without one to show. Left > right for an overdue entry.
    QRect DeadlineRect(TEntryData* entry, int yScroll, double originDate, double lastDate, int rowHeight, int width);
    QRect ResourceCaptionRect(TCanvas& canvas, int yScroll, int rowHeight, int width, int row) const;
    // The widest row caption in the canvas font.
    int LongestCaptionWidth(TCanvas& canvas) const;
    // How often the row captions were measured: once per font and rows.
    int CaptionMeasureCount() const { return FCaptionMeasureCount; }
    // The caption box of a row, from the widest caption's width and the font's height.
    static QRect CaptionRect(int textWidth, int penWidth, int fontHeight, int yScroll, int rowHeight, int width,
                             int row);
    // The visible part of the chart in the overview strip's coordinates.
    QRect GetOverviewViewRect() const;

    // --- View window --------------------------------------------------------------------------------------
    void SetColumnWidth(int width) override;
    void ScrollTimeChartToDate(double date) override;
    void ScrollTimeChartToRow(int y);
    // Scrolls at once to the row offset and date.
    void SetScrollTarget(int targetY, double date) override;
    // While the chart slides to a day the user went to, the range keeps that
    // day in reach, wherever the plan's tasks lie.
    void GotoDate(double date) override;
    int FirstRow() const { return FFirstRow; }
    void UpdateScrollBars(int which) override;
    void TimeChartHorzScroll(QObject* sender) override;
    void TimeChartVertScroll(QObject* sender);

    // --- Background and header (MainFormViewsBackground.cpp) -------------------------------------------
    enum class THeaderUnit
    {
        Months,
        Weeks,
        Days
    };
    void DrawChartBackground(TCanvas& canvas, int yScroll, double firstDate, double lastDate, int rowHeight, int width,
                             int xOffset, int yOffset, int zoomOffset, int targetDPI);
    void DrawCalendarHeader(TCanvas& canvas, int line, double firstDate, double lastDate, int width,
                            const QStringList& formats, THeaderUnit unit, TColor bandColor, TColor textColor,
                            TColor tickColor, int xOffset, int yOffset, int zoomOffset, int targetDPI);
    // The label of one header date from the format codes.
    QString HeaderLabel(double date, const QStringList& formats) const;
    static int CalendarWeekOfDate(double date);

    // --- Bars (MainFormViewsBars.cpp) ------------------------------------------------------------------------
    // One bar at the geometry given shifted by the offsets; without an entry
    // the property editor's sample bar over the clip rectangle.
    void DrawEntry(TCanvas& canvas, bool isOverview, TWhichTable table, TEntryData* entry, double originDate,
                   double lastDate, int yScroll, int rowHeight, int width, TRowSet rowSet, int xOffset, int yOffset,
                   const QString& fontName, int fontPixelSize);
    void DrawDragFeedback(TCanvas& canvas, TWhichTable table, TEntryData* entry, double originDate, double lastDate,
                          int yScroll, int rowHeight, int width, TRowSet rowSet, int xOffset, int yOffset);
    // Deadline arrows of every Tasks entry (or of those given, in the tree's
    // order), in the mask pen mode.
    void DrawDeadlineArrows(TCanvas& canvas, double originDate, double lastDate, int yScroll, int rowHeight,
                            int width, int xOffset, int yOffset,
                            const std::vector<TEntryData*>* withDeadlines = nullptr);
    void InvalidateEntry(TEntryData* entry, bool withDragFeedback) override;
    // The fill an entry's bar has on the chart (before flashing); the
    // overview's fill when not `coloured`.
    TColor EntryFillColor(const TEntryData* entry, bool coloured) const;
    // The gesture state of the mouse interaction; 3 while bars are moved;
    // 2, 4 and 7 (marking a range, the rubber band, resizing an edge) show
    // a focus rectangle from the gesture's anchor to its current point.
    int DragMode() const { return FDragMode; }
    void SetDragMode(int mode) { FDragMode = mode; }
    QPoint DragAnchor() const { return FDragAnchor; }
    QPoint DragPos() const { return FDragPos; }
    void SetDragPoints(const QPoint& anchor, const QPoint& pos)
    {
        FDragAnchor = anchor;
        FDragPos = pos;
    }
    // Index into the flashing table of selected bars.
    int FlashIndex() const { return FFlashIndex; }
    void SetFlashIndex(int index) { FFlashIndex = index; }
    // A colour blended toward its contrast colour by the flash phase in force.
    TColor FlashedColor(TColor color) const;
    // The bar cache of an entry: its picture covers this part of its full
    // rectangle (in bar coordinates); empty when nothing is cached.
    QRect CachedBarPart(const TEntryData* entry) const;
    // The bar's kept picture; null when none is kept.
    QImage CachedBarPicture(const TEntryData* entry) const;
    // How many bars have a picture kept.
    size_t CachedBarCount() const { return FBarCache.Count(); }
    void BarStale(const TEntryData* entry) override { FBarCache.Drop(entry); }
    void AllBarsStale() override { FBarCache.Clear(); }

    // --- The whole chart (MainFormViewsPaint.cpp) ---------------------------------------------------------
    // The entries the last chart paint looked at: those of the rows it
    // painted, the absences of their resources, and the entries without a
    // position of their own.
    int EntriesLookedAt() const { return FEntriesLookedAt; }
    // The chart's index of entries by row, kept in step by the document's notices.
    TChartRowIndex& RowIndex() { return FRowIndex; }
    // The bars the last chart paint drew, and those whose pixels it kept for
    // the paints after it.
    int BarsDrawn() const { return FBarsDrawn; }
    int BarsKept() const { return FBarsKept; }
    // The bars the last paint of the chart or of a piece of the overview
    // strip left out: each lay wholly under opaque bars drawn after it, so
    // nothing of it could show.
    int BarsCovered() const { return FBarsCovered; }
    // Whether the chart's paint leaves such bars out (the chart looks the
    // same either way); off only to compare the two.
    void SetLeaveOutCoveredBars(bool value) { FLeaveOutCoveredBars = value; }
    void DrawTimeChart(TCanvas& canvas, bool isOverview, double firstDate, double lastDate, int yScroll, int width,
                       int xOffset, int yOffset, bool showToday, int zoomOffset, int targetDPI);
    // The calendar header and the chart body inside (x, y, width, height),
    // clipped to it: for pages and pictures. `zoomOffset` is added to the
    // zoom, `targetDPI` is the target's resolution (0 the screen).
    void PaintTimeChartTo(TCanvas& canvas, int width, double firstDate, double lastDate, int height, int x, int y,
                          bool showToday, int zoomOffset, int targetDPI);
    void TimeChartPaint(QWidget* sender);
    // The mark the focused chart shows along its edges, this wide.
    static constexpr int FocusMarkWidth = 2;
    void DrawChartFocusMark(TCanvas& canvas, const QRect& whole);
    void SmallTimeChartPaint(QWidget* sender);
    void TimeChartCaptionPaint(QWidget* sender);
    void SmallTimeChartCaptionPaint(QWidget* sender);
    void TimeChartPanelResize(QWidget* sender);
    // The status line under the last row, while empty resources are hidden.
    QString FadeOutStatusText() const;

    // Chart options of the View menu.
    bool LinesBetweenResources() const { return FLinesBetweenResources; }
    void SetLinesBetweenResources(bool value);
    bool LinesBetweenMultiRowResources() const { return FLinesBetweenMultiRowResources; }
    void SetLinesBetweenMultiRowResources(bool value);

    // --- Zoom, transparency, row sets and font (MainFormViewsZoom.cpp) ---------------------------------
    void SetZoom(int percent) override;
    // The zoom box's text: a percentage, 100 when it is no number.
    void ZoomComboBoxChange(const QString& text);
    void SetTransparency(int percent) override;
    // The zoom and transparency controls show the value and its caption
    // ("Timechart zoom (100 %)"); the window that has them overrides these.
    virtual void UpdateZoomControls(int /*percent*/, const QString& /*caption*/) {}
    virtual void UpdateTransparencyControls(int /*percent*/, const QString& /*caption*/) {}
    // The row-set control shows the picture of the row set in force; called
    // after a change of the row set and after the pictures were drawn anew.
    virtual void UpdateRowSetControls(TRowSet /*value*/) {}
    // A row-set menu item by its tag: 0, 1, 2 for three, two or one text rows.
    void ItemStructClick(int tag);
    // Constant alpha (of 256) with which a bar hidden by a filter is blended.
    int FilteredBarAlpha() const;
    void SetRowSet(TRowSet value) override;
    void SetMinUnit(int value) override;
    void SetFontSize(int size) override;
    void SetFontName(const QString& name) override;
    void ApplyChartFont();
    void SetSmallTimeChartRowHeight(int value) override;
    void InvalidateTimeCharts(bool withCaptions) override;
    // A column filter hides the entry's node, or shows it again.
    void SetEntryHidden(TEntryData* entry, bool hidden);
    // The document holds a chart font name; the screen's default otherwise.
    QString ChartFontName() const;

    // The free-node handler also drops the entry's bar cache key.
    void GridStringTreeFreeNode(TBaseGridTree* sender, PGridNode node) override;

    // --- Animated scrolling (MainFormViewsScrolling.cpp) ---------------------------------------------
    // Every scroll request only sets a target; a 15 ms timer moves the chart
    // half the remaining way on each tick until it stands on the target.
    double ScrollTargetDate() const { return FScrollTargetDate; }
    int ScrollTargetY() const { return FScrollTargetY; }
    QTimer& SliderTimer() { return *FSliderTimer; }
    void SliderTimerTimer();
    // The selected bars of the active table flash through six phases.
    void FlashSelectedTimerTimer() override;
    void ResetFlashSelectedTimer();
    // A click on a table: the selected bars flash again, also when the
    // click selected what was selected already.
    void GridStringTreeClick(TBaseGridTree* sender);
    // The overview's splitter asks for a height: it snaps to whole strip
    // rows of 1 to 8 pixels (with the caption above them).
    void Splitter3CanResize(int& newSize);
    // The user moved the overview's splitter: the strip's row height is
    // part of the document.
    void Splitter3Moved();
    // Bars dragged over another group tab switch the tab after nine ticks.
    QTimer& ChangeGroupTimer() { return *FChangeGroupTimer; }
    int ChangeGroupTicks() const { return FChangeGroupTicks; }
    void TimeChartChangeGroupTimerTimer();
    // The group tab at a point of the window; -1 for none or while the tabs are hidden.
    virtual int GroupTabAt(const QPoint& windowPoint) const;

    // --- Column filters (MainFormViewsFilters.cpp) -------------------------------------------------------
    // Shows or hides the entry by the filters of its table; a hidden entry
    // is unselected.
    void PassesFilter(TEntryData* entry) override;
    // The filters of the whole table again, then the header's filter marks.
    // A big table is gone through in slices from the event loop, so that the
    // window stays responsive; applying the table's filters again meanwhile
    // starts over.
    void ApplyFilters(TWhichTable table);
    // Whether the filters of a table are still being applied to its rows.
    bool FilterPending() const { return FFilterPasses[0].Active || FFilterPasses[1].Active; }
    // The rows one turn of the event loop filters.
    static int FilterSliceRows();
    static void SetFilterSliceRows(int rows);
    // Each column's header glyph and hint from its filter.
    void ShowColumnFilterStates(TWhichTable table);
    // A column's filter, set and applied; a list filter without values is none.
    void SetColumnFilter(TWhichTable table, int column, const TFilterParams& filter);
    // The caption a column's header shows for its filter; empty without one.
    static QString FilterCaption(const TFilterParams& filter);
    bool FilterTestDate(const TFilterParams& filter, const QString& cellText) const;
    static bool FilterTestNumber(const TFilterParams& filter, const QString& cellText);
    static bool FilterTestText(const TFilterParams& filter, const QString& cellText);
    static bool FilterTestEqual(const TFilterParams& filter, const QString& cellText);
    // The filtered columns of a table with their filters.
    std::vector<std::pair<int, const TFilterParams*>> ColumnFilters(TWhichTable table) const;
    void PassesFilters(TEntryData* entry, const std::vector<std::pair<int, const TFilterParams*>>& filters);
    // A cell as a number, in the locale's decimal format: what number filters
    // and the sort compare. Nothing for a text that is no number.
    static std::optional<double> CellNumber(const QString& text);

    // --- Mouse interaction (MainFormViewsMouse.cpp) ------------------------------------------------------
    enum class TPointerShape
    {
        Default,
        Open,   // a bar of the active table can be grabbed
        Switch, // a bar of the other table can be grabbed
        Closed, // bars or the overview's view are being dragged
        SizeWE, // a bar's edge can be dragged
        SizeAll // panning
    };
    // Finds what lies under the last mouse position: the bar, the resource
    // caption, a named free day; sets the hint and the pointer shape.
    void UpdateHoverInfo() override;
    void TimeChartMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, int x,
                            int y);
    void TimeChartMouseMove(Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, int x, int y);
    void TimeChartMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // One row per notch, animated.
    void TimeChartMouseWheel(bool down);
    void SmallTimeChartMouseDown(Qt::MouseButton button, int x, int y);
    void SmallTimeChartMouseMove(Qt::MouseButtons buttons, int x, int y);
    void SmallTimeChartMouseUp();
    QString EntryHintText(TEntryData* entry);
    QString ResourceHintText(int row) const;
    // Hours mode: the x of a date in a row's working window, and back to the minute.
    int DateToXInRow(double date, int row) const;
    double XToDateInRow(int x, int row) const;
    TEntryData* DragEntry() const { return FDragEntry; }
    int HoverRow() const { return FHoverRow; }
    double GrabOffset() const { return FGrabOffset; }
    TPointerShape ChartPointer() const { return FChartPointer; }
    TPointerShape ScreenPointer() const { return FScreenPointer; }
    const QString& ChartHint() const { return FChartHint; }
    // How often the hover test walked the entries.
    int64_t HoverWalks() const { return FHoverWalks; }
    // The table a marked range goes to: the dialog's choice, nothing when
    // cancelled. The window shows the new-entry dialog; without one the
    // range goes to the suggested table.
    virtual std::optional<TWhichTable> AskNewEntryTable(const QString& begin, const QString& end,
                                                        const QString& position, TWhichTable suggested)
    {
        (void)begin, (void)end, (void)position;
        return suggested;
    }
    // The context menus of a bar and of a resource caption.
    virtual void PopupEntryMenu(const QPoint& globalPos);
    void PopupPlacesMenu(const QPoint& globalPos);

    // --- Table views (MainFormViewsTables.cpp) ------------------------------------------------------------
    // The page control under the chart: page 0 Tasks, page 1 Absent Days.
    QTabWidget* PageControl1() const { return FPageControl1; }
    int GetPageIndex() const override;
    void SetPageIndex(int index) override;
    // A new document forgets the sort keys of both tables.
    void ActionNewExecute(QObject* sender) override;
    void GridStringTreeCompareNodes(TBaseGridTree* sender, PGridNode node1, PGridNode node2, TColumnIndex column,
                                    int& result);
    void GridStringTreePaintText(TBaseGridTree* sender, TCanvas& canvas, PGridNode node);
    void GridStringTreeBeforeCellPaint(TBaseGridTree* sender, TCanvas& canvas, PGridNode node, TColumnIndex column,
                                       const QRect& cellRect);
    void GridStringTreeAfterCellPaint(TBaseGridTree* sender, TCanvas& canvas, PGridNode node,
                                      const QRect& cellRect);
    void GridStringTreeHeaderClick(TBaseGridTree* sender, TColumnIndex column, Qt::MouseButton button, int x,
                                   int y);
    void GridStringTreeChange(TBaseGridTree* sender, PGridNode node);
    // Sorts the active table by column HeaderColumn(); asks whether to keep
    // the keys of other columns.
    void ActionSortExecute(QObject* sender) override;
    int HeaderColumn() const { return FHeaderColumn; }
    void SetHeaderColumn(int column) { FHeaderColumn = column; }
    // A table's sort keys, main key first: each table keeps its own.
    struct TSortKey
    {
        int Column = 0;
        TSortDirection Direction = sdAscending;
        bool operator==(const TSortKey&) const = default;
    };
    const std::vector<TSortKey>& SortColumns(TWhichTable table) const { return FSortColumns[table == tbExclude]; }
    // The columns were rearranged: each key follows its column to
    // newIndexOfOld[its former index]; a key whose column is gone (-1) is
    // dropped.
    void MoveSortKeys(TWhichTable table, const std::vector<int>& newIndexOfOld);
    void SetSortKeys(TWhichTable table, std::vector<TSortKey> keys) { FSortColumns[table == tbExclude] = std::move(keys); }
    // Sorts the table by its keys again (their columns' contents changed);
    // without keys the header shows no sorted column.
    void ApplySortKeys(TWhichTable table);
    // The images of the tables' headers, shared by the menus that name
    // columns: SortAscendingImage and the one after it for descending.
    static constexpr int SortAscendingImage = 18;
    static constexpr int SortDescendingImage = 19;
    // A column's glyph in its header: filtered, or not filtered but able to be.
    static constexpr int FilteredImage = 22;
    static constexpr int UnfilteredImage = 23;
    const QList<QPixmap>& HeaderImages() const { return FHeaderImages; }
    // The entries whose nodes are selected, per table, kept by the change handler.
    const std::vector<TEntryData*>& SelectedEntries(TWhichTable table) const
    {
        return FSelectedEntries[table == tbExclude];
    }
    // The header's filter command and its menu; the window that has the
    // filter popup and the menus overrides them.
    // Opens the filter popup under the header of column HeaderColumn() of
    // the active table, loaded from the column's filter.
    virtual void ActionFilterExecute(QObject* sender);
    // The popup was left: on OK its choice becomes the column's filter.
    void ApplyFilterPopup();
    TFilterPopup* FilterPopup() const { return FFilterPopup; }
    // "Sort Column", "Set Filter", "Clear Filter", "Clear all Filters" and
    // "Optimize width of Table" for the header column, at the point given.
    virtual void PopupHeaderMenu(const QPoint& globalPos);
    QMenu* HeaderMenu() const { return FHeaderMenu; }
    // The font-size stepper: the chart font becomes the zoom-scaled size
    // plus 0 (no step), -1 (up) or +1 (down).
    enum class TUpDownDirection
    {
        None,
        Up,
        Down
    };
    void UpDownRowHeightChangingEx(TUpDownDirection direction);
    // The table's columns fitted to their texts.
    virtual void AutoFitColumns(TWhichTable table);
    // Both tables' columns fitted to their texts.
    void AutoFitTableColumns();
    // --- Property editor (MainFormViewsEditor.cpp) ----------------------------------------------------
    // One row per visible column of the active table: a caption on the left
    // and a value control on the right, found again by name ("__edit",
    // "__date" or "__button" and the column) and carrying the column as
    // their "tag" property. The controls edit every selected entry at once.
    static constexpr TColor EditorNormalColor = 0xFFFFFF;
    // The selected entries differ in this column; the control shows nothing.
    static constexpr TColor EditorDifferColor = 0xF0E5CC;
    QWidget* EditorPanel() const { return FEditorPanel; }
    QWidget* EditorForm() const { return FEditorForm; }
    TScreenDocker* EditorScreenDocker() const { return FEditorScreenDocker; }
    QScrollArea* EditorScrollBox() const { return FEditorScrollBox; }
    TCanvasPanel* PropertyName() const { return FPropertyName; }
    QWidget* PropertyValue() const { return FPropertyValue; }
    TDateTimePopup* DateTimePopup() const { return FDateTimePopup; }
    // The value control of a column by its name prefix; nullptr when there is none.
    QWidget* EditorControl(const QString& prefix, int column) const;
    int EditorRowHeight() const;
    // The submenus that list the active table's columns.
    QMenu* FilterMenu() const { return FFilterMenu; }
    QMenu* SortMenu() const { return FSortMenu; }
    QMenu* NumericStatisticsMenu() const { return FNumericStatisticsMenu; }
    QMenu* UtilisationMenu() const { return FUtilisationMenu; }
    // The row-set choices (three, two or one text rows), each with a sample bar.
    QMenu* ItemStructDropdownMenu() const { return FItemStructDropdownMenu; }

    // Rebuilds the editor rows and the column submenus for the active table.
    void PageControl1Change(QObject* sender) override;
    void UpdateMultiSelectionEditor() override;
    void FinishPendingEdit() override;
    // The change handlers of the value controls: the control's value goes to
    // every selected entry of the active table.
    void EditorEditApply(QWidget* control);
    void EditorComboApply(QWidget* control);
    // A value control got the focus: the selected entries are tested against the filters.
    void EditorEnter(QWidget* control);
    using TMainFormDocument::ApplyEditorToEntry;
    // Writes the control's value into the entry when the control shows the
    // normal colour or force-apply is set; a check box writes "Ja" or "Nein".
    void ApplyEditorToEntry(TEntryData* entry, QWidget* control);
    bool EditorForceApply() const { return FEditorForceApply; }
    bool EditorUpdating() const { return FEditorUpdating; }
    // The colour a value control shows its state with.
    static TColor EditorControlColor(const QWidget* control);
    // Brings a selected entry's bar to the chart's centre (its start for a
    // bar wider than three quarters of the chart); while bars are dragged,
    // the bar in the user's hand, when the autoscroll option (inverted by
    // Shift) allows it.
    void ScrollEntryIntoView(TEntryData* entry) override;
    // "Scroll Timechart while moving Task"; Shift inverts it during a move.
    virtual bool AutoScrollWhileMoving() const { return true; }
    // The table page is about to change: the editor window's size goes into
    // the slot of the table shown until now. Runs once before every change
    // of the page, whether a click, a key or the program changes it.
    virtual void PageControl1Changing();
    // The floating editor window's size kept for a table; invalid before any.
    QSize EditorFormSize(TWhichTable table) const { return FEditorFormSizes[table == tbExclude]; }
    // A click on the editor's empty parts takes the focus from its controls.
    void ScrollBoxClick();
    // A date row's drop-down button: the month popup below the date edit.
    void CanvasPanelClick(QWidget* sender);
    void CanvasPanelPaint(QWidget* sender);
    // Overwrite typing in an "hh:mm" edit: the caret skips the separator
    // and one character from it is selected.
    static void TimeEditKeyDown(class QLineEdit* edit);

    // Commands of the column submenus; the window with the commands overrides them.
    virtual void FilterColumnCommand(int column);
    virtual void SortByColumnCommand(int column);
    virtual void StatisticsDiagramCommand(int /*column*/) {}
    // Row 0 means all rows; rows count from 1.
    virtual void UtilizationTestCommand(int /*column*/, int /*row*/) {}
    virtual void ClearAllFiltersCommand();
    // The column the active table sorts by first; -1 for none.
    virtual int SortColumn() const;

    // --- Entry and column commands (MainFormViewsCommands.cpp) ------------------------------------------
    // A new entry in the active table that passes the filters in force,
    // selected alone, with the editor shown at once.
    void ActionAddNodeExecute(QObject* sender);
    // Deletes the selected entries after asking, as one undo step; nothing
    // while the caret is in an edit, a combo box or a check box.
    void ActionDeleteNodeExecute(QObject* sender);
    // The header column's filter of the active table is cleared.
    void ActionClearFilterExecute(QObject* sender);
    // "Delete Selected Tasks" needs a selected entry in the active table.
    bool ActionUseNodeUpdate() const;
    // "copy this Task" needs exactly one selected entry in the active table.
    bool ActionCopyNodeUpdate() const;
    // A new empty column at `index`; cells and roles stay with their columns.
    void InsertColumn(TWhichTable table, int index);
    // Removes the column at `index` with its cells; its role is dropped.
    void DeleteColumn(TWhichTable table, int index);

    // --- Colour legends and status counts (MainFormViewsLegends.cpp) -----------------------------------
    // One coloured cell per item of a table's Color column: a left click
    // gives the item to the selected entries, a right click recolours it.
    TCanvasPanel* ItemColorPanel() const { return FItemColorPanel; }
    TCanvasPanel* HolidayColorPanel() const { return FHolidayColorPanel; }
    TColorPickerPopup* ColorPicker() const { return FColorPicker; }
    // The number of cells a table's legend shows, the same for painting,
    // hints and clicks.
    int LegendItemCount(TWhichTable table) const;
    // The legend cell under x in a legend `width` pixels wide; -1 in a gap,
    // beyond the last cell or in an empty legend.
    int LegendItemAt(TWhichTable table, int x, int width) const;
    void ColorPanelPaint(TWhichTable table);
    // Sizes both legends to the room their holder in the tool bar leaves:
    // each as wide as its slots want, the slots shrinking when the room is
    // short, the Tasks legend leaving the other one room for its slots. An
    // empty legend keeps the room of one slot.
    void FitLegends();
    QString ColorPanelHint(TWhichTable table, int x) const;
    void ColorPanelMouseDown(TWhichTable table, Qt::MouseButton button, const QPoint& point);
    // Counts of a table's entries.
    int GetTableTotal(TWhichTable table) const;
    int GetGroupEntryCount(TWhichTable table) const;
    int GetVisibleEntryCount(TWhichTable table) const;
    void UpdateStatusCounts() override;
    // The three count texts of the status bar, as last refreshed.
    const QStringList& StatusCounts() const { return FStatusCounts; }
    // The window with the status bar shows them.
    virtual void ShowStatusCounts(const QStringList& /*texts*/) {}

    // --- Resource group tabs (MainFormViewsGroupTabs.cpp) -----------------------------------------------
    // The tabs above the chart: tab 0 all resources, each further one a group.
    QTabBar* TabControl1() const { return FTabControl1; }
    void SetGroupTabIndex(int index) override;
    void TabControl1Change(QObject* sender) override;
    void AddResourceGroup(const QString& name, const QString& filter) override;
    void ClearResourceGroups() override;

    // --- Editor window and keys (MainFormViewsEditorWindow.cpp) -----------------------------------------
    // A visibility request takes effect when the debounce timer fires.
    void RequestEditorVisible(bool visible);
    bool EditorVisible() const { return FEditorVisible; }
    QTimer& ChangeEditorVisibleTimer() { return *FChangeEditorVisibleTimer; }
    void ChangeEditorVisibleTimerTimer();
    bool EditorAsForm() const { return FEditorAsForm; }
    void EditorAsFormClick();
    // The window's position; (0, 0) when it does not exist. Until a
    // position is set or the window has shown, the place it will open at.
    QPoint GetEditorWindowPos() const;
    void SetEditorWindowPos(const QPoint& position);
    // Where the window opens when no position was set: over the right end
    // of the table area, where the editor panel shows, within the screen.
    QPoint DefaultEditorWindowPos() const;
    // The floating editor window's size for the active table; the window
    // takes it at once.
    void SetActiveEditorFormSize(const QSize& size);
    // The window's own keys for the chart and the tables; never consumed.
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Keys of the focused chart that act on its selected bar (MainFormViewsChartKeys.cpp):
    // the arrows move the selection to the bar before or after it in its row,
    // or to the nearest bar in the row above or below; Enter opens the
    // property editor on it. False when the key found nothing to act on.
    bool ChartBarKeyDown(int key);
    // The bar the chart's keys move from: the focused row of the active
    // table when it is selected, else its first selected bar that shows.
    TEntryData* ChartKeyBar();
    // The bar a key leads to from `from`; nullptr when there is none.
    TEntryData* NeighbourBar(TEntryData* from, int key);
    // Scrolls the chart just far enough to show the whole bar (as much as fits).
    void KeepBarInView(TEntryData* entry);
    // Shows the property editor and puts the focus in its first field.
    void FocusEditorFirstField();
    // Hands an event of the chart's accessibility to the screen reader.
    virtual void UpdateChartAccessibility(class QAccessibleEvent& event);
    // Selects every entry of the active table that a filter does not hide.
    void ActionSelectAllExecute(QObject* sender);
    void ActionUndoExecute(QObject* sender);
    void ActionRedoExecute(QObject* sender);
    // The day width at zoom 100 % one up (+1), down (-1) or unchanged (0).
    void UpDownColumnWidthChangingEx(int direction);

    // --- Context menus (MainFormViewsContextMenus.cpp) --------------------------------------------------
    // The row menu of the tables, also shown over a bar: add, copy and delete
    // entries, and fit the active table's columns. Owned by `parent`.
    QMenu* BuildRowMenu(QWidget* parent);
    // The menu of a bar: the row menu and "Split Task here". Owned by `parent`.
    QMenu* BuildBarMenu(QWidget* parent);
    void PopupRowMenu(const QPoint& globalPos);
    // A table asks for its menu when the right button goes up over it or the
    // menu key is pressed; the header asks with a point above the rows
    // (negative y) and keeps its own menu.
    void GridStringTreeGetPopupMenu(TBaseGridTree* sender, PGridNode node, const QPoint& pos);
    // The menu of a resource caption on the chart: "Edit resources..." and
    // "Group resources...". Owned by `parent`.
    QMenu* BuildPlacesMenu(QWidget* parent);
    // The resource commands; the window with the set-up dialogs overrides them.
    virtual void Arbeitspltzebearbeiten1Click() {}
    virtual void ositionengruppieren1Click() {}
    // Shows a built menu modally; the menu is deleted afterwards.
    virtual void ExecPopupMenu(QMenu* menu, const QPoint& globalPos);

    // --- Set-up dialogs (MainFormViewsSetup.cpp) ----------------------------------------------------------
    // The document as the five set-up dialogs show it; every part is present.
    // Column and resource rows carry their current index as former index.
    TSetupValues SetupValuesFromDocument() const;
    // Carries the parts present into the document: absence reasons, Tasks
    // columns and roles (cells follow their columns by former index),
    // resources (every position cell and group member follows its resource by
    // former index), groups and holidays; then the document is modified and
    // the chart stays where it was. Records nothing for undo: see ConfirmSetup.
    void ApplyTableSetup(const TSetupValues& values);
    // What a set-up dialog's OK does: one whole-document undo step (columns,
    // tables, resources, groups, reasons and holidays), then the apply.
    void ConfirmSetup(const TSetupValues& values);

protected:
    // The bar's fill, outline and texts into `r`; `coloured` is false only in
    // the overview strip, whose row height is `rowHeight`.
    void DrawEntryBar(TCanvas& canvas, const TEntryData* entry, TWhichTable table, const QRect& r, bool coloured,
                      int rowHeight, const QString& fontName, int fontPixelSize, TRowSet rowSet);
    void DrawBarTexts(TCanvas& canvas, QRect r, unsigned verticalFlags, const QString& leftText,
                      const QString& centreText, const QString& rightText);
    QString BarSlotText(const TEntryData* entry, TWhichTable table, TColumnRole role) const;
    // The canvas draws into the screen chart's or the overview's own buffer.
    bool IsChartCanvas(const TCanvas& canvas) const;
    // Something of `r` lies in the canvas's clip; while the whole chart is
    // painted the clip is read once, not once per bar.
    bool IsVisibleOnCanvas(const TCanvas& canvas, const QRect& r) const;
    // Everything drawn inside `r` on the canvas lands in its target image as
    // drawn, so the pixels there can be copied out.
    bool IsWhollyPaintable(const TCanvas& canvas, const QRect& r) const;
    // The rectangles of the canvas's target where that holds (see FWholePaintRects).
    static std::vector<QRect> WholePaintRects(TCanvas& canvas);
    // The shadow along the bottom and right of a selected bar of the active table.
    void DrawSelectionShadow(TCanvas& canvas, const TEntryData* entry, const QRect& visible);
    // How far that shadow reaches beyond the bar.
    static constexpr int SelectionShadowWidth = 8;
    // A bar's fill (flashing when selected) and outline; white and black
    // for the property editor's sample.
    struct TBarColors
    {
        TColor Fill = clWhite;
        TColor Outline = clBlack;
    };
    TBarColors BarColors(const TEntryData* entry, bool coloured) const;
    // The bar's fill and outline on the chart (or, not `coloured`, on the
    // overview strip) are opaque colours.
    bool IsBarOpaque(const TEntryData* entry, bool coloured) const;
    // A bar of a chart paint, in the order the bars are drawn.
    struct TChartBar
    {
        // The entry first: with the table and the flags after it a bar
        // takes 16 bytes, and the overview's paint holds one per entry.
        TEntryData* Entry = nullptr;
        TWhichTable Table = tbTable;
        bool Hidden = false;
        bool Selected = false;
        // False when opaque bars drawn after it cover all it would draw.
        bool Shows = true;
    };
    // Marks the bars of a paint of the chart or the overview strip onto
    // `canvas` that nothing of can show; returns how many. Only where every
    // bar's pixels are known: the chart's or the strip's own canvas, moved
    // by whole pixels at most.
    int MarkCoveredChartBars(TCanvas& canvas, bool isOverview, std::vector<TChartBar>& bars, double firstDate,
                             double lastDate, int yScroll, int rowHeight, int width, int xOffset, int yOffset);
    // Draws `rect` in the mask pen mode where the canvas allows raster
    // operations, else in the plain colour (the same on white).
    void MaskRect(TCanvas& canvas, const QRect& rect, TColor color);
    // A canvas that measures text in the chart font outside a paint.
    void WithMeasureCanvas(const std::function<void(TCanvas&)>& work) const;
    void UpdateCaptionHeight();
    void UpdateSmallTimeChartHeight();

    QPointer<QWidget> FTimeChartPanel;
    QPointer<TScrollBarBox> FTimeChartScrollBarBox;
    QPointer<TCanvasPanel> FTimeChart;
    QPointer<TCanvasPanel> FTimeChartCaption;
    QPointer<TCanvasPanel> FSmallTimeChart;
    QPointer<TCanvasPanel> FSmallTimeChartCaption;
    QPointer<TCollapsibleToolBar> FSmallTimeChartBar;
    QPointer<TCollapsibleSplitter> FSplitter3;
    QPointer<TCollapsibleSplitter> FSplitter1;
    QPointer<TCollapsibleSplitter> FSplitter2;
    QPointer<TCollapsibleToolBar> FToolBarBar;

    // Vertical scroll offset of the chart in pixels.
    int FFirstRow = 0;
    int FDragMode = 0;
    QPoint FDragAnchor;
    QPoint FDragPos;
    int FFlashIndex = 0;
    bool FLinesBetweenResources = true;
    bool FLinesBetweenMultiRowResources = true;

    // The clip of the canvas the whole chart is being painted on.
    const TCanvas* FClipCanvas = nullptr;
    QRect FClipRect;
    // Where everything drawn on that canvas lands in its target image, as
    // drawn: a bar wholly inside one of these is drawn there and its cached
    // picture copied out. Empty where the target is no plain opaque image.
    std::vector<QRect> FWholePaintRects;

    // The pictures of the bars that show, each of only the visible part of
    // its bar, so a long bar at a high zoom costs no more than the chart's area.
    TBarPictureCache FBarCache{Document()};
    // The bars' texts as shaped for the chart, kept while bars go stale
    // (a zoom, a resize): redrawing a bar then costs its pixels only.
    TTextShapes FBarTextShapes;

    // The widest row caption, with the font, resolution and rows it was measured for.
    struct TCaptionWidthCache
    {
        bool Valid = false;
        QFont Font;
        int Dpi = 0;
        uint64_t RowsEpoch = 0;
        int Width = 0;
    };
    mutable TCaptionWidthCache FCaptionWidthCache;
    mutable int FCaptionMeasureCount = 0;
    int FEntriesLookedAt = 0;
    TChartRowIndex FRowIndex{*this};
    int FBarsDrawn = 0;
    int FBarsKept = 0;
    int FBarsCovered = 0;
    bool FLeaveOutCoveredBars = true;

    // Filters being applied to a whole table: the charts repaint once at the end.
    bool FApplyingFilters = false;
    // The filters of a table being applied, slice by slice: the table's
    // entries as they were when the pass began (collected again whenever an
    // entry may have gone) and how far it has come.
    struct TFilterPass
    {
        bool Active = false;
        bool Collect = true;
        std::vector<TEntryData*> Entries;
        size_t Next = 0;
        std::unique_ptr<TWorkProgress::TDisplay> Progress;
    };
    std::array<TFilterPass, 2> FFilterPasses;
    QTimer* FFilterTimer = nullptr;
    bool FFilterSliceRunning = false;
    void RunFilterSlices();
    // Runs one slice of the table's pass; true when the pass is done.
    bool FilterSlice(TWhichTable table);
    void FinishFilterPass(TWhichTable table);
    // Every pass collects its entries again before its next slice.
    void RecollectFilterPasses();
    // Tables.
    void InitTables();
    // Sorts the table by one column with keys read once.
    void SortByColumn(TWhichTable table, int column, TSortDirection direction);
    QPointer<QTabWidget> FPageControl1;
    // The page shown until the change under way: the table being left.
    int FShownPage = 0;
    // Called with the page about to show (or just shown, as the page control
    // tells it): the page being left is saved once.
    void PageAboutToChange(int index);
    int FHeaderColumn = -1;
    QList<QPixmap> FHeaderImages;
    static QList<QPixmap> CreateHeaderImages();
    std::array<std::vector<TSortKey>, 2> FSortColumns;
    std::array<std::vector<TEntryData*>, 2> FSelectedEntries;
    // Created on the first filter command; the column it was opened for.
    QPointer<TFilterPopup> FFilterPopup;
    QPointer<QMenu> FHeaderMenu;
    void SetupFilterPopup(TWhichTable table, int column);

    // Scrolling.
    void InitInteraction();
    void SetScreenPointer(TPointerShape shape);
    void SetChartPointer(TPointerShape shape);
    bool eventFilter(QObject* watched, QEvent* event) override;
    double FScrollTargetDate = 0;
    int FScrollTargetY = 0;
    // The day a go-to slides the chart to, until the chart stands there or
    // the user scrolls elsewhere.
    std::optional<double> FGotoTarget;
    QTimer* FSliderTimer = nullptr;
    QTimer* FChangeGroupTimer = nullptr;
    int FChangeGroupTicks = 0;

    // Mouse gestures.
    // The band of the range gestures and the rubber band repaint with the chart.
    void UpdateBand(const QPoint& anchor, const QPoint& pos);
    void FinishRangeGesture(int mode);
    TEntryData* FDragEntry = nullptr;
    int FHoverRow = -1;
    // The hover test runs each time the program goes idle and walks every
    // entry. What it found holds while the pointer, the chart's place and
    // scale, the active table and everything drawn on the chart stay as they
    // were: those it was found from, and what it found.
    struct THoverInputs
    {
        QPoint Pos;
        int FirstRow = 0;
        double Origin = 0;
        double LastDate = 0;
        int RowHeight = 0;
        int Width = 0;
        int ActiveTable = 0;
        int64_t ChartChanges = 0;
        bool operator==(const THoverInputs&) const = default;
    };
    std::optional<THoverInputs> FHoverInputs;
    TEntryData* FHoverEntry = nullptr;
    int FHoverRowFound = -1;
    QString FHoverHint;
    // Counts each invalidation and paint of the charts.
    int64_t FChartChanges = 0;
    int64_t FHoverWalks = 0;
    double FGrabOffset = 0;
    // Pixels the chart has scrolled to follow the dragged bar since the
    // press: the row under the pointer counts from there.
    int FDragRowShift = 0;
    // The slider scrolls because the user asked for it (wheel, scroll bars):
    // bars being dragged ride along under the pointer. Any other target
    // (the dragged bar brought to the centre, a date range that moved)
    // leaves the bars where they are in the plan.
    bool FScrollCarriesBars = false;
    // A target the user asked for with the wheel or a scroll bar.
    void SetUserScrollTarget(int targetY, double date);
    // Moves the selected bars of the active table by whole days (any amount
    // in hours mode) and rows, as a drag does.
    void MoveSelectedBars(double dDate, int dRow);
    // A slider step scrolled the chart under bars being dragged.
    void KeepDraggedBarsGrip(double scrolledDays, int scrolledPixels);
    QPoint FPressPos;
    QString FChartHint;
    TPointerShape FChartPointer = TPointerShape::Default;
    TPointerShape FScreenPointer = TPointerShape::Default;
    void CreateLegends();
    void CreateGroupTabs();
    // The editor beside the tables and the legends in the tool bar.
    void PlacePanels();
    void HookWindowKeys();
    QPointer<QTabBar> FTabControl1;
    QPointer<TCanvasPanel> FItemColorPanel;
    QPointer<TCanvasPanel> FHolidayColorPanel;
    QPointer<TColorPickerPopup> FColorPicker;
    QStringList FStatusCounts;

    // The property editor.
    void CreatePropertyEditor();
    void RebuildColumnMenus();
    void RebuildEditorRows();
    void LayoutEditorRows();
    void DateButtonClick(int column);
    QPointer<QWidget> FEditorPanel;
    QPointer<QWidget> FEditorForm;
    TScreenDocker* FEditorScreenDocker = nullptr;
    QPointer<QStatusBar> FEditorStatusBar;
    QPointer<QScrollArea> FEditorScrollBox;
    QPointer<QWidget> FEditorContent;
    QPointer<TCanvasPanel> FPropertyName;
    QPointer<QWidget> FPropertyValue;
    QPointer<TDateTimePopup> FDateTimePopup;
    QPointer<QMenu> FFilterMenu;
    QPointer<QMenu> FSortMenu;
    QPointer<QMenu> FNumericStatisticsMenu;
    QPointer<QMenu> FUtilisationMenu;
    QPointer<QMenu> FItemStructDropdownMenu;
    void RebuildItemStructMenu();
    // The caption shapes of the editor rows: rectangle and fill.
    std::vector<std::pair<QRect, TColor>> FEditorShapes;
    int FEditorRowCount = 0;
    int FEditorRowHeight = 0;
    bool FEditorForceApply = false;
    bool FEditorUpdating = false;
    bool FEditorVisible = false;
    bool FEditorAsForm = false;
    QTimer* FChangeEditorVisibleTimer = nullptr;
    // The floating editor window's size per table.
    std::array<QSize, 2> FEditorFormSizes{QSize(300, 300), QSize(300, 300)};
};
