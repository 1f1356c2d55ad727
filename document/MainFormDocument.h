#pragma once
// The document layer of the main window: the two tables with their entries,
// the typed columns and the column roles, the resources (positions) and
// their chart rows, and the resource groups. The methods are split by topic:
// MainFormDocument.cpp (construction, table accessors and the values the
// views carry), MainFormDocumentEntries.cpp (entries, ids and walks),
// MainFormDocumentColumns.cpp (columns, roles and default layouts) and
// MainFormDocumentRows.cpp (positions, rows and groups).
//
// What the document needs of the views and the main window's commands are
// virtual hooks here. Each does the least the document itself depends on:
// a hook that only shows something does nothing, a hook that keeps a value
// stores it, a hook that shapes the document's data does that fully. The
// higher layers override them and call the base where it keeps data.
#include "components/GridTrees/GridStringTree.h"
#include "document/CommaText.h"
#include "document/EntryData.h"
#include "document/HeaderData.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The tree control of a document table: its columns carry the column metadata.
class TDocumentGridTree : public TGridStringTree
{
public:
    explicit TDocumentGridTree(QWidget* parent = nullptr) : TGridStringTree(parent) {}

protected:
    std::unique_ptr<TGridTreeColumn> CreateColumn(TGridTreeColumns* owner) override;
};

// The text rows of a bar in the time chart, per resource-group tab.
enum TRowSet : uint8_t
{
    rsTopMiddleBottom = 0,
    rsTopMiddle = 1,
    rsTop = 2,
};

// Selection modes of ForEachEntry; any other number selects nothing.
enum TEntrySelection : int
{
    esAll = 0,
    esInChart = 1,           // the entry has a chart row (EntryRow >= 0)
    esInChartUnfiltered = 2, // ... and its node is not hidden by a filter
    esOverlapping = 3,
    esSelected = 4,
    esFiltered = 5, // hidden by the table's column filters
};

class TMainFormDocument : public QMainWindow
{
public:
    // Called for each entry a walk selects; it may delete that entry.
    using TEntryCallback = std::function<void(TEntryData* entry)>;

    // A resource spans at most this many chart rows, and all resources
    // together at most MaxPositionRows: the row count comes from the
    // document file, and each row costs a copy of the resource's record.
    static constexpr int MaxRowsPerResource = 1000;
    static constexpr int MaxPositionRows = 100000;

    explicit TMainFormDocument(QWidget* parent = nullptr);
    ~TMainFormDocument() override;
    TMainFormDocument(const TMainFormDocument&) = delete;
    TMainFormDocument& operator=(const TMainFormDocument&) = delete;

    // --- Tables ---------------------------------------------------------------------------------------
    // tbExclude when the page control shows page 1, else tbTable.
    TWhichTable GetActiveTable() const;
    // Switches the page control when the table differs, then runs its change handler.
    void SetActiveTable(TWhichTable table);
    // nullptr for a value that is no table.
    TDocumentGridTree* TreeOfTable(TWhichTable table) const;
    TWhichTable TableOfTree(const TBaseGridTree* tree) const;
    int32_t GetEntryCount(TWhichTable table) const;
    bool IsEntryValid(const TEntryData* entry) const { return entry && entry->Valid; }
    double EntryStart(const TEntryData* entry) const { return entry ? entry->Start : 0; }
    // Chart rows shown in the current group, at least 1.
    int32_t GetShownPositionCount() const;
    double GetChartEndDate() const;
    double XToChartDate(int x) const;
    // Strictly within 7300 days of the chart's date range.
    bool IsDateInWindow(double date) const;

    // --- Entries and ids (MainFormDocumentEntries.cpp) ----------------------------------------------------
    // Adds a node at the end of the table's tree holding a new entry with this
    // id and one empty cell per column; nullptr when the tree takes no nodes.
    // Side channels (undo, network) are the business of the callers.
    TEntryData* InsertEntry(int32_t id, TWhichTable table);
    // The entry a node of one of the two trees holds; nullptr for none.
    TEntryData* EntryOfNode(const TBaseGridTree* tree, PGridNode node) const;
    // The entry with this id: a Tasks entry before an Absent Days one, the
    // first in tree order among equals of one table.
    bool FindEntryById(int32_t id, TWhichTable& table, TEntryData*& entry) const;
    TEntryData* FindEntryById(int32_t id) const;
    // One more than the last id handed out, skipping ids either table holds.
    int32_t NextEntryId();
    int32_t LastEntryId() const { return FLastEntryId; }
    void SetLastEntryId(int32_t value) { FLastEntryId = value; }
    // Calls `callback` for each entry of the table, in tree order, that `mode`
    // (a TEntrySelection) selects. The entries are those the table held when
    // the walk began; an entry deleted meanwhile is skipped, so the callback
    // may delete any entry. Exceptions of the selection test and of the
    // callback are swallowed and the walk goes on.
    void ForEachEntry(TWhichTable table, int mode, const TEntryCallback& callback);
    void ForEachEntryOfBothTables(int mode, const TEntryCallback& callback);

    // --- Columns and roles (MainFormDocumentColumns.cpp) -----------------------------------------------
    int GetColumnCount(TWhichTable table) const;
    // Deletes the first column until there are at most `count`, then appends
    // columns up to `count`; the entries' cells and the roles follow.
    void SetColumnCount(TWhichTable table, int count);
    // The column's metadata, created on first use; nullptr for no column.
    THeaderData* HeaderDataOfColumn(TWhichTable table, int column) const;
    // The caption up to its first "[".
    QString GetColumnCaption(TWhichTable table, int column) const;
    QString GetColumnFormat(TWhichTable table, int column) const;
    TColumnType GetColumnType(TWhichTable table, int column) const;
    // The column's items; the Position column of either table answers the
    // Tasks list (one resource list for both); no column answers an empty list.
    TStringList& GetColumnItems(TWhichTable table, int column) const;
    int ColumnOfRole(TWhichTable table, TColumnRole role) const;
    // The first role whose column this is; None when no role maps to it.
    TColumnRole RoleOfColumn(TWhichTable table, int column) const;
    QString GetCellText(const TEntryData* entry, int column) const;
    QString GetRoleCellText(const TEntryData* entry, TColumnRole role) const;
    // Index of the cell's text among the captions of the column's items (the
    // expanded positions for the Position column); -9 for "*" there; -1 when
    // the text is no caption.
    int ItemIndexOfCell(const TEntryData* entry, int column) const;
    int ItemIndexOfRole(const TEntryData* entry, TColumnRole role) const;
    // Deletes every entry; for Tasks also the roles and the column metadata.
    void ClearTable(TWhichTable table);
    // An empty table with the default columns, types, roles and items.
    void InitDefaultTable(TWhichTable table);
    // Derives the position and colour indexes from the cells.
    void UpdateEntryFields(TEntryData* entry);
    // UpdateEntryFields over both tables, then a repaint of the charts.
    void UpdateAllEntryFields();

    // --- Positions, rows and groups (MainFormDocumentRows.cpp) -----------------------------------------
    // The position items of all resources or of the current group's members;
    // with `expand`, each resource with n rows followed by n - 1 copies named
    // "caption (k)".
    TCommaText GetPositionItems(bool expand, bool all) const;
    // Some entry of the table has exactly `name` in its Position cell.
    bool IsPositionInUse(TWhichTable table, const QString& name) const;
    void RebuildPositionRows();
    void RebuildRowMap();
    // Deferred: only marks the row map for the idle work; else rebuilds it now.
    void RequestRowMapRebuild(bool deferred);
    // The chart rows an entry of the table at that position covers.
    std::vector<int32_t> GetPositionRows(TWhichTable table, int32_t positionIndex) const;
    std::vector<int32_t> GetEntryRows(TWhichTable table, const TEntryData* entry) const;
    // The entry's chart row: -9 unassigned, -2 not shown in the group, -1 unknown position.
    int32_t EntryRow(const TEntryData* entry) const;
    TEntryData* FindNextEntryOfPosition(int32_t positionIndex, const TEntryData* after) const;
    TEntryData* FindFirstEntryOfPosition(int32_t positionIndex) const;

    const TCommaText& GroupPositions() const { return FGroupPositions; }
    const TCommaText& GroupPositionsUnfiltered() const { return FGroupPositionsUnfiltered; }
    const std::vector<int32_t>& PositionRows() const { return FPositionRows; }
    // The position indexes of every row of the resource that owns this one.
    const std::vector<int32_t>& RowPositionsOf(int32_t positionIndex) const;
    const std::vector<TWeekWorkTimes>& WorkTimes() const { return FWorkTimes; }
    double DayWindowBegin() const { return FDayWindowBegin; }
    double DayWindowEnd() const { return FDayWindowEnd; }
    // One member list per group tab (tab 0: all resources, an empty text).
    const QStringList& PositionGroups() const { return FPositionGroups; }
    // The group tabs' captions, in the same order.
    const QStringList& GroupNames() const { return FGroupNames; }
    bool HideEmptyResources() const { return FHideEmptyResources; }
    void SetHideEmptyResources(bool value) { FHideEmptyResources = value; }
    bool HideEmptyMultiRowResources() const { return FHideEmptyMultiRowResources; }
    void SetHideEmptyMultiRowResources(bool value) { FHideEmptyMultiRowResources = value; }
    bool RowMapDirty() const { return FRowMapDirty; }
    bool DateRangeDirty() const { return FDateRangeDirty; }

    // --- Values the views carry (MainFormDocument.cpp) ------------------------------------------------
    bool HoursMode() const { return FHoursMode; }
    double ChartOrigin() const { return FChartOrigin; }
    double AnchorDate() const { return FAnchorDate; }
    const QString& FontName() const { return FFontName; }
    int FontSize() const { return FFontSize; }
    int SmallTimeChartRowHeight() const { return FSmallTimeChartRowHeight; }
    int ColWidth() const { return FColWidth; }
    const std::vector<TRowSet>& RowSets() const { return FRowSets; }
    const QString& DocumentFileName() const { return FDocumentFileName; }

    // --- Hooks of the views ----------------------------------------------------------------------------
    // Re-layout and repaint.
    virtual void InvalidateEntry(TEntryData* /*entry*/, bool /*selected*/) {}
    virtual void InvalidateTimeCharts(bool /*withCaptions*/) {}
    // 1 horizontal, 2 vertical, 3 both.
    virtual void UpdateScrollBars(int /*which*/) {}
    virtual void TimeChartHorzScroll(QObject* /*sender*/) {}
    virtual void ScrollTimeChartToDate(double /*date*/) {}
    virtual void SetScrollTarget(int /*row*/, double /*date*/) {}
    // Keeps the whole day the chart's date range must include.
    virtual void SetChartAnchorDate(double date);
    virtual void ScrollEntryIntoView(TEntryData* /*entry*/) {}
    virtual void UpdateStatusCounts() {}
    virtual void UpdateHoverInfo() {}
    // Row `row` of the current group is an extra row of a multi-row resource.
    virtual bool IsContinuationRow(int row) const;
    // The working times of the first position shown on `row`; the defaults without one.
    virtual TWeekWorkTimes GetWorkTimesOfPosition(int row) const;
    // Width of the time chart in pixels; there is no chart at this layer.
    virtual int TimeChartWidth() const { return 0; }

    // Entries, selection and filters.
    virtual bool IsEntrySelected(const TEntryData* entry) const;
    virtual bool IsEntryHidden(const TEntryData* entry) const;
    // The overlap list belongs to overlap detection; without it nothing overlaps.
    virtual bool IsOverlapping(const TEntryData* /*entry*/) const { return false; }
    // Tests the entry against the column filters and shows or hides its node;
    // filters are evaluated by the table views, so here nothing is hidden.
    virtual void PassesFilter(TEntryData* /*entry*/) {}
    // The trees' free-node handler: deletes the entry and forgets its id.
    // Overrides must call it.
    virtual void GridStringTreeFreeNode(TBaseGridTree* sender, PGridNode node);
    // The trees' text handler: the cell text; "yes" or "no" for check boxes.
    virtual void GridStringTreeGetText(TBaseGridTree* sender, PGridNode node, TColumnIndex column,
                                       TVSTTextType textType, QString& cellText);

    // Property editor and pages.
    // The page control's page: 0 Tasks, 1 Absent Days.
    virtual int GetPageIndex() const { return FPageIndex; }
    virtual void SetPageIndex(int index) { FPageIndex = index; }
    virtual void PageControl1Change(QObject* /*sender*/) {}
    virtual void UpdateMultiSelectionEditor() {}
    virtual void ActionCopyNodeExecute(QObject* /*sender*/) {}

    // Columns of the tables: these shape the document's data and are complete here.
    // Deletes columns from the end or appends them; cells and roles follow.
    virtual void SetTableColumnCount(TWhichTable table, int count);
    virtual void SetColumnCaption(TWhichTable table, int column, const QString& caption);
    // Only for a column that is not a pull-down.
    virtual void SetColumnFormat(TWhichTable table, int column, const QString& text);
    // Number columns are right-aligned, all others left-aligned.
    virtual void SetColumnType(TWhichTable table, int column, TColumnType columnType);
    // Only for a role above None and a column below the column count; a
    // negative column clears the role.
    virtual void SetColumnOfRole(TWhichTable table, TColumnRole role, int column);
    virtual void ClearColumnRoles(TWhichTable table);
    // The cell edit of a local user. Here the text is stored as it is.
    virtual void SetCellTextLocal(TEntryData* entry, int column, const QString& text);
    // The default working times into every resource item.
    virtual void ResetPositionWorkTimes();

    // Resource groups.
    // The group tab shown: 0 is the group of all resources.
    virtual int GetGroupTabIndex() const { return FGroupTabIndex; }
    virtual void SetGroupTabIndex(int index);
    // The group tab changed: the group's rows become current.
    virtual void TabControl1Change(QObject* sender);
    virtual void AddResourceGroup(const QString& name, const QString& filter);
    // Keeps only tab 0, the group of all resources.
    virtual void ClearResourceGroups();

    // View values that a document carries.
    // 0 days mode, 1 hours mode; any other value is only logged.
    virtual void SetMinUnit(int value);
    virtual int GetZoom() const { return std::max(FZoom, 1); }
    virtual void SetZoom(int percent);
    // Day width at zoom 100 %.
    virtual void SetColumnWidth(int width);
    virtual int GetDayWidth() const;
    virtual int RowHeight(int zoomOffset) const;
    virtual TRowSet GetRowSet() const { return FRowSet; }
    virtual void SetRowSet(TRowSet value);
    virtual void SetFontName(const QString& name);
    virtual void SetFontSize(int size);
    virtual void SetSmallTimeChartRowHeight(int value);
    virtual int GetTransparency() const { return FTransparency; }
    virtual void SetTransparency(int percent) { FTransparency = percent; }

    // --- Hooks of the main window ------------------------------------------------------------------
    virtual void UpdateCaption() {}
    // Keeps the name and updates the caption.
    virtual void SetDocumentFileName(const QString& name);
    virtual void AddToLastFiles(const QString& /*name*/) {}
    // The undo stack reports whether Undo and Redo can run, with their hints.
    virtual void UpdateUndoRedoActions(bool /*canUndo*/, const QString& /*undoHint*/, bool /*canRedo*/,
                                       const QString& /*redoHint*/)
    {
    }
    // A new empty document: here the default tables and the id counter.
    virtual void ActionNewExecute(QObject* sender);
    virtual void ArchivDialogDateTimePicker1Change() {}
    virtual void HolidayDialogRadioButton1Click() {}
    virtual void WriteLog(const QString& /*text*/) {}
    virtual void ActionSortExecute(QObject* /*sender*/) {}

protected:
    // A walk in progress: the entries deleted since it began.
    struct TEntryWalk
    {
        std::unordered_set<const TEntryData*> Freed;
    };

    // Captions of the expanded positions, first index of each; built once for
    // a walk that looks up many position cells.
    struct TPositionLookup
    {
        QHash<QString, int32_t> FirstIndex;
    };

    TDocumentGridTree* CreateTableTree();
    bool IsEntrySelectedBy(const TEntryData* entry, int mode) const;
    TDocumentColumn* DocumentColumn(TWhichTable table, int column) const;
    // Fits every entry's cells of the table to its column count.
    void FitEntryCells(TWhichTable table);
    // Forgets roles of columns that no longer exist.
    void DropRolesBeyond(TWhichTable table, int count);
    int PositionItemIndex(const QString& caption) const;
    TPositionLookup BuildPositionLookup() const;
    // Expands `items` in place; `resourceRows` gets, per expanded item, the
    // first index and the row count of its resource.
    static void ExpandPositionItems(TCommaText& items, std::vector<std::pair<int32_t, int32_t>>* resourceRows);
    static int RowCountOfItem(const TCommaText& items, int index);
    // The captions of the Position column's items.
    QSet<QString> PositionCaptions() const;

    QPointer<TDocumentGridTree> GridStringTree1;
    QPointer<TDocumentGridTree> GridStringTree2;

    // Entries by id; several entries may share an id (documents from outside).
    std::unordered_multimap<int32_t, TEntryData*> FEntriesById;
    int32_t FLastEntryId = 0;
    std::vector<TEntryWalk*> FEntryWalks;

    // Per table and role: a column index or -1.
    std::array<std::array<int32_t, ColumnRoleCount>, 2> ColumnRoleMap;
    // Answered for a column that does not exist; kept empty.
    mutable TStringList FDefaultItems;
    const TPositionLookup* FPositionLookup = nullptr;

    TCommaText FGroupPositionsUnfiltered;
    TCommaText FGroupPositions;
    std::vector<int32_t> FPositionRows;
    std::vector<std::shared_ptr<const std::vector<int32_t>>> FRowPositions;
    std::vector<TWeekWorkTimes> FWorkTimes;
    // For each chart row the first position index shown on it, or -1.
    std::vector<int32_t> FFirstPositionOfRow;
    double FDayWindowBegin = 1.0;
    double FDayWindowEnd = 0;
    QStringList FPositionGroups{QString()};
    QStringList FGroupNames{QString()};
    int FGroupTabIndex = 0;
    bool FHideEmptyResources = false;
    bool FHideEmptyMultiRowResources = false;
    bool FRowMapDirty = false;
    bool FDateRangeDirty = false;

    int FPageIndex = 0;
    // The chart's date range (whole days), kept by the calendar.
    double FFirstDate = 0;
    double FLastDate = 0;
    double FAnchorDate = 0;
    double FChartOrigin = 0;
    bool FHoursMode = false;
    int FZoom = 100;
    int FColWidth = 8;
    int FTransparency = 50;
    TRowSet FRowSet = rsTopMiddleBottom;
    std::vector<TRowSet> FRowSets;
    QString FFontName;
    int FFontSize = 10;
    int FSmallTimeChartRowHeight = 2;
    QString FDocumentFileName;
};
