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
#include "components/ColorPickerPopup.h"
#include "components/DateTimePopup.h"
#include "components/ExCtrls.h"
#include "document/MainFormDocument.h"
#include "views/TimeChartGeometry.h"

#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

#include <unordered_map>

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
    void SetScrollTarget(int row, double date) override;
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
    // Deadline arrows of every Tasks entry, in the mask pen mode.
    void DrawDeadlineArrows(TCanvas& canvas, double originDate, double lastDate, int yScroll, int rowHeight,
                            int width, int xOffset, int yOffset);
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

    // --- The whole chart (MainFormViewsPaint.cpp) ---------------------------------------------------------
    void DrawTimeChart(TCanvas& canvas, bool isOverview, double firstDate, double lastDate, int yScroll, int width,
                       int xOffset, int yOffset, bool showToday, int zoomOffset, int targetDPI);
    // The calendar header and the chart body inside (x, y, width, height),
    // clipped to it: for pages and pictures. `zoomOffset` is added to the
    // zoom, `targetDPI` is the target's resolution (0 the screen).
    void PaintTimeChartTo(TCanvas& canvas, int width, double firstDate, double lastDate, int height, int x, int y,
                          bool showToday, int zoomOffset, int targetDPI);
    void TimeChartPaint(QWidget* sender);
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
    // bar wider than three quarters of the chart).
    void ScrollEntryIntoView(TEntryData* entry) override;
    // "Scroll Timechart while moving Task"; Shift inverts it during a move.
    virtual bool AutoScrollWhileMoving() const { return true; }
    // The table page is about to change: the editor window keeps its size per table.
    void PageControl1Changing();
    // A click on the editor's empty parts takes the focus from its controls.
    void ScrollBoxClick();
    // A date row's drop-down button: the month popup below the date edit.
    void CanvasPanelClick(QWidget* sender);
    void CanvasPanelPaint(QWidget* sender);
    // Overwrite typing in an "hh:mm" edit: the caret skips the separator
    // and one character from it is selected.
    static void TimeEditKeyDown(class QLineEdit* edit);

    // Commands of the column submenus; the window with the commands overrides them.
    virtual void FilterColumnCommand(int /*column*/) {}
    virtual void SortByColumnCommand(int /*column*/) {}
    virtual void StatisticsDiagramCommand(int /*column*/) {}
    // Row 0 means all rows; rows count from 1.
    virtual void UtilizationTestCommand(int /*column*/, int /*row*/) {}
    virtual void ClearAllFiltersCommand() {}
    // The column the table sorts by; -1 for none.
    virtual int SortColumn() const { return -1; }

    // --- Entry and column commands (MainFormViewsCommands.cpp) ------------------------------------------
    // A new entry in the active table that passes the filters in force,
    // selected alone, with the editor shown at once.
    void ActionAddNodeExecute(QObject* sender);
    // Deletes the selected entries after asking, as one undo step; nothing
    // while the caret is in an edit, a combo box or a check box.
    void ActionDeleteNodeExecute(QObject* sender);
    // The header column's filter of the active table is cleared.
    void ActionClearFilterExecute(QObject* sender);
    // The column last clicked in a table header; set by the table views.
    int HeaderColumn() const { return FHeaderColumn; }
    void SetHeaderColumn(int column) { FHeaderColumn = column; }
    // Applies the column filters of the table to every entry again.
    virtual void ApplyFilters(TWhichTable /*table*/) {}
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
    // The window's position; (0, 0) when it does not exist.
    QPoint GetEditorWindowPos() const;
    void SetEditorWindowPos(const QPoint& position);
    // The window's own keys for the chart and the tables; never consumed.
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Selects every entry of the active table that a filter does not hide.
    void ActionSelectAllExecute(QObject* sender);
    void ActionUndoExecute(QObject* sender);
    void ActionRedoExecute(QObject* sender);
    // The day width at zoom 100 % one up (+1), down (-1) or unchanged (0).
    void UpDownColumnWidthChangingEx(int direction);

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

    // Which part of its full rectangle each entry's cached picture shows,
    // and the full rectangle's size: only the visible part of a bar is kept,
    // so a long bar at a high zoom costs no more than the chart's area.
    struct TBarCacheKey
    {
        QSize Full;
        QRect Part;
    };
    std::unordered_map<const TEntryData*, TBarCacheKey> FBarCache;

    int FHeaderColumn = -1;
    void CreateLegends();
    void CreateGroupTabs();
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
    std::array<QSize, 2> FEditorFormSizes;
};
