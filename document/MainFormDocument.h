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
#include "document/DateList.h"
#include "document/Document.h"
#include "document/EntryData.h"
#include "document/EntryEvent.h"
#include "document/HeaderData.h"
#include "document/LockFile.h"
#include "document/MessageBox.h"
#include "document/PositionList.h"
#include "document/UndoRedo.h"
#include "document/WorkingCalendar.h"
#include "platform/Colors.h"
#include "platform/ReadProbe.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The tree control of a document table: its columns carry the column metadata.
class TPositionEntries;

class TDocumentGridTree : public TGridStringTree
{
public:
    explicit TDocumentGridTree(QWidget* parent = nullptr) : TGridStringTree(parent) {}

    // Moves `node` to `destination` as `mode` says, keeping it and its
    // data: the one structure change the document makes itself, putting a
    // re-created entry back where it was.
    void MoveNode(PGridNode node, PGridNode destination, TVTNodeAttachMode mode);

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
    // document file, and each row costs its entries in the row tables.
    static constexpr int MaxRowsPerResource = 1000;
    static constexpr int MaxPositionRows = 100000;

    explicit TMainFormDocument(QWidget* parent = nullptr);
    ~TMainFormDocument() override;
    TMainFormDocument(const TMainFormDocument&) = delete;
    TMainFormDocument& operator=(const TMainFormDocument&) = delete;

    // The document as an object: what views and services observe and change
    // the plan through. It belongs to this window.
    TDocument& Document() const { return *FDocument; }

    // --- Tables ---------------------------------------------------------------------------------------
    // tbExclude when the page control shows page 1, else tbTable.
    TWhichTable GetActiveTable() const;
    // Switches the page control when the table differs, then runs its change handler.
    void SetActiveTable(TWhichTable table);
    // nullptr for a value that is no table.
    TDocumentGridTree* TreeOfTable(TWhichTable table) const;
    TWhichTable TableOfTree(const TBaseGridTree* tree) const;
    int32_t GetEntryCount(TWhichTable table) const;
    bool IsEntryValid(const TEntryData* entry) const { return entry && entry->Valid(); }
    double EntryStart(const TEntryData* entry) const { return entry ? entry->Start() : 0; }
    // Chart rows shown in the current group, at least 1.
    int32_t GetShownPositionCount() const;
    double GetChartEndDate() const;
    double XToChartDate(int x) const;
    // Strictly within 7300 days of the chart's date range.
    bool IsDateInWindow(double date) const;
    // The same for the date range [first, last].
    static bool IsDateInWindowOf(double date, double first, double last);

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
    // The texts that a table's cells hold.
    const TCellTexts& CellTexts(TWhichTable table) const { return FCellTexts[table]; }
    QString GetRoleCellText(const TEntryData* entry, TColumnRole role) const;
    // The cell's text as it stands, with nothing derived from it: for a reader
    // that derives the entry's fields itself afterwards (UpdateEntryFields).
    // Makes no undo record, no network event and does not mark the document
    // modified; a column the entry has no cell for is ignored.
    void SetCellTextRaw(TEntryData* entry, int column, const QString& text);
    // The time stamp of the entry's last change as a stored document gives
    // it, for a reader that fills the entry's cells itself (SetCellTextRaw).
    void SetLastChangedRaw(TEntryData* entry, double dateTime);
    // Puts an entry's chart place in its fields with no cells behind it, for
    // a test that needs an entry at an exact place whatever its cells would
    // derive to. The document itself never does this.
    void PlantChartPlaceForTest(TEntryData* entry, int32_t positionIndex, double start, double end);
    // An empty cell at `index` in every entry of the table, for a column
    // inserted there (beyond an entry's last cell: appended).
    void InsertCellAt(TWhichTable table, int index);
    // Drops the cell at `index` from every entry of the table that has one,
    // for a column deleted there.
    void RemoveCellAt(TWhichTable table, int index);
    // Puts the cells of the entries in their columns' new order: cell i of
    // each entry takes the text its former cells held in column
    // formerColumnOfEach[i] (empty when they had none there); a cell whose
    // former column is -1 (a new column) stays as it is.
    void PermuteCells(TWhichTable table, const std::vector<std::pair<TEntryData*, QStringList>>& formerCells,
                      const std::vector<int>& formerColumnOfEach);
    // Index of the cell's text among the captions of the column's items (the
    // expanded positions for the Position column); -9 for "*" there; -1 when
    // the text is no caption.
    int ItemIndexOfCell(const TEntryData* entry, int column) const;
    int ItemIndexOfRole(const TEntryData* entry, TColumnRole role) const;
    // Deletes every entry; for Tasks also the roles and the column metadata.
    void ClearTable(TWhichTable table);
    // An empty table with the default columns, types, roles and items.
    void InitDefaultTable(TWhichTable table);
    // The items of the default absence reasons (Holiday, Sick, Other, in the
    // language in force) as the comma text of a pull-down column.
    static QString DefaultAbsenceReasons();
    // Derives the typed fields from the cells; does nothing while busy.
    void UpdateEntryFields(TEntryData* entry);
    // UpdateEntryFields over both tables, then a repaint of the charts.
    void UpdateAllEntryFields();
    // Entries whose fields were derived from their cells, and date texts
    // parsed for them, since the document was made: what deriving costs.
    int64_t EntryDerivations() const { return FEntryDerivations; }
    int64_t DateTextParses() const { return FDateTextParses; }

    // --- Positions, rows and groups (MainFormDocumentRows.cpp) -----------------------------------------
    // The position items of all resources or of the current group's members;
    // with `expand`, each resource with n rows followed by n - 1 copies named
    // "caption (k)".
    TCommaText GetPositionItems(bool expand, bool all) const;
    // The expanded items of all resources or of the current group's members,
    // the rows of a resource sharing its record.
    TPositionList GetPositionList(bool all) const;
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

    const TPositionList& GroupPositions() const { return FGroupPositions; }
    // Changes whenever GroupPositions is made again: what keeps a result
    // derived from the rows can tell they are the same without comparing them.
    uint64_t GroupPositionsEpoch() const { return FGroupPositionsEpoch; }
    const TPositionList& GroupPositionsUnfiltered() const { return FGroupPositionsUnfiltered; }
    const std::vector<int32_t>& PositionRows() const { return FPositionRows; }
    // The position indexes of every row of the resource that owns this one.
    const std::vector<int32_t>& RowPositionsOf(int32_t positionIndex) const;
    // The position indexes shown on a chart row, ascending (more than one
    // where resources have the same record); none beyond the rows.
    std::span<const int32_t> PositionsOfRow(int32_t row) const;
    // The rows up to the last that shows a position.
    int32_t PositionRowCount() const { return FRowPositionStarts.empty() ? 0 : int32_t(FRowPositionStarts.size()) - 1; }
    // The weekly working times of a position index (the defaults beyond the positions).
    const TWeekWorkTimes& WorkTimesOf(int32_t positionIndex) const;
    int32_t PositionCount() const { return int32_t(FWorkTimes.size()); }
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
    // One row set per group tab, for groups defined anew; the one in force
    // follows at the next tab change.
    void SetRowSets(std::vector<TRowSet> rowSets) { FRowSets = std::move(rowSets); }
    const QString& DocumentFileName() const { return FDocumentFileName; }

    // --- Hooks of the views ----------------------------------------------------------------------------
    // Re-layout and repaint.
    virtual void InvalidateEntry(TEntryData* /*entry*/, bool /*selected*/) {}
    virtual void InvalidateTimeCharts(bool /*withCaptions*/) {}
    // The chart's picture of an entry's bar (or of every bar) no longer
    // shows it as it is: its look changed without a change of its cells.
    virtual void BarStale(const TEntryData* /*entry*/) {}
    virtual void AllBarsStale() {}
    // 1 horizontal, 2 vertical, 3 both.
    virtual void UpdateScrollBars(int /*which*/) {}
    virtual void TimeChartHorzScroll(QObject* /*sender*/) {}
    virtual void ScrollTimeChartToDate(double /*date*/) {}
    // The chart's vertical offset in pixels and the date of its left edge to scroll to.
    virtual void SetScrollTarget(int /*targetY*/, double /*date*/) {}
    // Shows `date` at the chart's left edge: the date joins the chart's
    // range at once and the chart scrolls there, keeping its first row.
    virtual void GotoDate(double date);
    // Keeps the whole day the chart's date range must include.
    virtual void SetChartAnchorDate(double date);
    virtual void ScrollEntryIntoView(TEntryData* /*entry*/) {}
    virtual void UpdateStatusCounts() {}
    // A value typed into a view but not yet confirmed goes to the document
    // before the document is saved or given up.
    virtual void FinishPendingEdit() {}
    // The chart's idle work, run whenever the application becomes idle: what
    // lies under the mouse, the pointer shape and the hint.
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
    virtual bool IsOverlapping(const TEntryData* entry) const { return IsInOverlapList(entry); }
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
    // The first selected entry of the active table is copied into a new
    // entry, every cell but Start and End; the copy is selected and focused.
    virtual void ActionCopyNodeExecute(QObject* sender);
    // A cell of an entry just added by the local user; on a client, where the
    // entry comes back from the server later, the cell is sent for its id.
    void SetCellOfNewEntry(int32_t id, TEntryData* entry, int column, const QString& text);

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
    // The cell edit of a local user: SetCellText with the local origin.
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
    // Keeps the name, that of the real file when it names a link, and
    // updates the caption.
    virtual void SetDocumentFileName(const QString& name);
    virtual void AddToLastFiles(const QString& /*name*/) {}
    // The undo stack reports whether Undo and Redo can run, with their hints.
    virtual void UpdateUndoRedoActions(bool /*canUndo*/, const QString& /*undoHint*/, bool /*canRedo*/,
                                       const QString& /*redoHint*/)
    {
    }
    // A new empty document: the lock released, the undo stack cleared, the
    // entries gone, the default setup and tables, an untitled name, unmodified.
    virtual void ActionNewExecute(QObject* sender);
    virtual void ArchivDialogDateTimePicker1Change() {}
    virtual void HolidayDialogRadioButton1Click() {}
    virtual void WriteLog(const QString& /*text*/) {}
    virtual void ActionSortExecute(QObject* /*sender*/) {}
    // The columns the sort command sorts by, with their directions, main key first.
    std::vector<std::pair<TColumnIndex, TSortDirection>>& SortColumns() { return FSortColumns; }

    class TTreesUpdateGuard;

protected:
    // A walk in progress: the entries deleted since it began.
    struct TEntryWalk
    {
        std::unordered_set<const TEntryData*> Freed;
        // Begun at the first entry the walk adds or deletes.
        std::unique_ptr<TTreesUpdateGuard> Update;
    };
    // Inside a walk, the trees' update bracket of the outermost walk: walks
    // that add or delete many entries stay linear.
    void BracketWalkedTrees();

    // The first position index of each caption of the expanded positions;
    // built once for a walk that looks up many position cells. It holds the
    // resources by caption, each with its first index and rows, and so
    // answers for an extra row ("caption (k)") without holding its caption.
    struct TPositionLookup
    {
        QHash<QString, std::vector<std::pair<int32_t, int32_t>>> Resources;
        int32_t FirstIndex(const QString& caption) const;
        // What a kept lookup was built from: the Position column and its items.
        int Column = -1;
        QStringList Items;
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
    // The lookup of the resource items as they are now: kept between calls
    // while the items are the ones it was built from, since comparing them
    // costs far less than parsing and expanding every record.
    std::shared_ptr<const TPositionLookup> KeptPositionLookup() const;
    static int RowCountOfItem(const TCommaText& items, int index);
    // The captions of the Position column's items.
    QSet<QString> PositionCaptions() const;

    // The texts of each table's cells; declared first so that they outlive
    // every entry whose cells hold them.
    std::array<TCellTexts, 2> FCellTexts;
    // Made first and kept to the end: every entry's change is announced through it.
    TDocument* FDocument = nullptr;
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
    mutable std::shared_ptr<const TPositionLookup> FKeptPositionLookup;
    // The revision of the resource items the kept lookup was last found to match.
    mutable uint64_t FKeptPositionRevision = 0;
    // The first item index of each caption of a pull-down column, kept while
    // the column's items are the ones it was built from: every entry's colour
    // cell is looked up whenever its fields are derived.
    struct TItemLookup
    {
        QStringList Items;
        QHash<QString, int> FirstIndex;
    };
    mutable std::map<std::pair<int, int>, TItemLookup> FKeptItemLookups;

    TPositionList FGroupPositionsUnfiltered;
    TPositionList FGroupPositions;
    uint64_t FGroupPositionsEpoch = 0;
    std::vector<int32_t> FPositionRows;
    std::vector<std::shared_ptr<const std::vector<int32_t>>> FRowPositions;
    // Shared by the rows of a resource.
    std::vector<std::shared_ptr<const TWeekWorkTimes>> FWorkTimes;
    // Position indexes by chart row: those shown on row r are, ascending,
    // FPositionsByRow[FRowPositionStarts[r] .. FRowPositionStarts[r + 1]).
    std::vector<int32_t> FRowPositionStarts;
    std::vector<int32_t> FPositionsByRow;
    // Changes whenever the rows' positions and work times are made again.
    uint64_t FPositionRowsEpoch = 1;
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
    std::vector<std::pair<TColumnIndex, TSortDirection>> FSortColumns;

    // --- Editing, undo and busy state ---------------------------------------------------------------------
    // (MainFormDocumentEditing.cpp, MainFormDocumentBusy.cpp, UndoRedo.cpp)
public:
    // The mutators of entries; `origin` (a TEditOrigin) decides what is
    // recorded for undo and what goes to the network. Start -1.0, length -1
    // and position -1 leave that cell empty. nullptr when the entry is made
    // elsewhere (a client waits for the server's event) or the tree refuses it.
    TEntryData* AddEntry(int32_t id, TWhichTable table, uint8_t origin, double start, int64_t lengthMinutes,
                         int32_t positionIndex);
    void SetCellText(TEntryData* entry, int column, const QString& text, uint8_t origin);
    void DeleteEntry(TEntryData* entry, uint8_t origin);
    void SetRoleCellText(TEntryData* entry, TColumnRole role, const QString& text);
    // The caption of item `index` of the column (of the expanded positions
    // for the Position column); an index beyond the items gives an empty text.
    void SetCellPulldownItemEx(TEntryData* entry, int column, uint8_t origin, int index);
    void SetCellPulldownItem(TEntryData* entry, int column, int index);
    void SetRolePulldownItem(TEntryData* entry, TColumnRole role, int index);

    // Typed access; the plain setters are local edits.
    double EntryTermin(const TEntryData* entry) const;
    // -1 when the Length cell holds no length.
    int64_t EntryLengthMinutes(const TEntryData* entry) const;
    void SetEntryStartEx(TEntryData* entry, uint8_t origin, double date);
    void SetEntryStart(TEntryData* entry, double date) { SetEntryStartEx(entry, eoLocal, date); }
    void SetEntryLengthEx(TEntryData* entry, int64_t minutes, uint8_t origin);
    void SetEntryLength(TEntryData* entry, int64_t minutes) { SetEntryLengthEx(entry, minutes, eoLocal); }
    void SetEntryPositionEx(TEntryData* entry, int32_t index, uint8_t origin);
    void SetEntryPosition(TEntryData* entry, int32_t index) { SetEntryPositionEx(entry, index, eoLocal); }
    void SetEntryTermin(TEntryData* entry, double date);
    // Moves the start, and the deadline where the table has one, by whole days.
    void ShiftEntryDays(TEntryData* entry, double days);

    // Dirty flags of the cached end and the bar.
    bool IsEndDateDirty(const TEntryData* entry) const { return entry && entry->EndDateDirty(); }
    void SetEndDateDirty(TEntryData* entry, bool value);
    // Marks the end for recomputing, without repainting (the caller repaints).
    void MarkEndDirty(TEntryData* entry);
    bool IsEndCellChanged(const TEntryData* entry) const { return entry && entry->EndCellChanged(); }
    void SetEndCellChanged(TEntryData* entry, bool value);
    void RelayoutEntry(TEntryData* entry);
    void MarkEntryStale(TEntryData* entry);
    // MarkEntryStale over every entry of both tables.
    void MarkAllEntriesStale();
    // Every task at one of `positions` or unassigned whose span meets the
    // changed entry's span, ends included, must recompute its end.
    void MarkEntriesEndDirty(TEntryData* changed, const std::vector<int32_t>& positions);
    // Every task at one of `positions` or unassigned whose span meets [from, to].
    void MarkTasksMeeting(double from, double to, const std::vector<int32_t>& positions);
    // While one exists, marks of tasks meeting changed absences are collected
    // and applied in one walk over the Tasks table when the outermost ends
    // (or before a task's end is read): many absences changed at once cost
    // one walk instead of one each.
    class TTaskMarkBatch
    {
    public:
        explicit TTaskMarkBatch(TMainFormDocument& document);
        ~TTaskMarkBatch();
        TTaskMarkBatch(const TTaskMarkBatch&) = delete;
        TTaskMarkBatch& operator=(const TTaskMarkBatch&) = delete;

    private:
        TMainFormDocument& FDocument;
    };
    // Tasks looked at by the walks that mark tasks meeting a changed absence,
    // since the document was made: what many changed absences cost.
    int64_t TaskMarkVisits() const { return FTaskMarkVisits; }
    // Ends computed from the calendar since the document was made.
    int64_t EndComputations() const { return FEndComputations; }
    // Those of them computed while a chart painted: how many depends on how
    // often the window painted meanwhile, which the machine's pace decides.
    int64_t EndComputationsInPaint() const { return FEndComputationsInPaint; }
    // Times the resource items were parsed and expanded into a lookup of
    // rows by caption, since the document was made: each costs a walk of
    // every resource.
    int64_t ResourceLookupBuilds() const { return FResourceLookupBuilds; }

    // Conversions between cells and values, with the format settings in force.
    // Raises "Invalid Date" for a text that is no date.
    double CellTextToDateTime(const QString& text) const;
    QString DateTimeToCellText(double date) const;
    // Tasks in hours mode: "h" or "h,m"; otherwise whole days of 480 minutes.
    // -1 for a text that is not a length.
    int64_t LengthTextToMinutes(TWhichTable table, const QString& text) const;
    QString MinutesToLengthText(TWhichTable table, int64_t minutes) const;

    // The property editor's values, written into the selected entries.
    void ApplyEditorToEntry(TEntryData* entry);
    void ApplyItemToEntry(TEntryData* entry);
    // The property editor's completing edit lost the focus: its text joins its completions.
    void EditorExit(const QString& text);
    void SetEditValues(int column, const QString& text, int itemIndex);

    // The undo stack and the group of the user action in progress.
    TUndoRedo& UndoRedo() { return *FUndoRedo; }
    int32_t UndoGroupId() const { return FUndoGroupId; }
    void SetUndoGroupId(int32_t id) { FUndoGroupId = id; }
    bool PendingChanges() const { return FPendingChanges; }
    void SetPendingChanges(bool value) { FPendingChanges = value; }
    const QString& DefaultHolidayReason() const { return FDefaultHolidayReason; }
    void SetDefaultHolidayReason(const QString& value) { FDefaultHolidayReason = value; }
    int DefaultCalcWorkdays() const { return FDefaultCalcWorkdays; }
    void SetDefaultCalcWorkdays(int value) { FDefaultCalcWorkdays = value == 1 ? 1 : 0; }
    // Places the entry right after the entry with id `previousId`, or first
    // without one: an Undo puts a re-created entry back where it was.
    void PlaceEntryAfter(TEntryData* entry, std::optional<int32_t> previousId);
    // The places asked for while the undo stack replayed a group, applied
    // in one sort; the stack calls it when a replay ends.
    void ApplyDeferredPlacements();
    // The whole-document snapshot of the undo stack.
    virtual void WriteUndoSnapshot(TMemIniFile& ini);
    virtual void ReadUndoSnapshot(const TMemIniFile& ini);

    // Busy state: while the counter is above zero nothing is recomputed and
    // the trees do not repaint; its return to zero catches up once.
    void BeginBusy(const QString& text);
    void EndBusy();
    bool IsBusy() const { return FBusyCount > 0; }
    void RequestDateRangeUpdate(bool deferred);
    void RequestOverlapCheck(bool deferred);
    void OverlappingTimerTimer();
    void IdleTimerTimer();
    void ApplicationEvents1Idle();
    bool Modified() const { return FModified; }
    void SetModified(bool value);
    bool Opening() const { return FOpening; }
    // A document is being read into the window, from its file to its last
    // fitted column, or the idle work catches up with one: what the window
    // holds may be half a document.
    bool DocumentBeingRead() const { return FOpening || FInOpenScope; }
    void SetOpening(bool value) { FOpening = value; }
    bool OverlapsDirty() const { return FOverlapsDirty; }
    QTimer& OverlappingTimer() { return *FOverlappingTimer; }
    QTimer& IdleTimer() { return *FIdleTimer; }
    QTimer& BackupTimer() { return *FBackupTimer; }
    QTimer& FlashSelectedTimer() { return *FFlashSelectedTimer; }
    const QString& StatusText() const { return FStatusText; }

    // EndBusy that cannot throw: the counter goes down in any case; false
    // when the catch-up failed (it recomputes the whole document and can
    // run out of memory), with the reason in BusyEndFailure().
    bool TryEndBusy() noexcept;
    // Why the last catch-up failed; empty after one that succeeded.
    const QString& BusyEndFailure() const { return FBusyEndFailure; }

    // BeginBusy and EndBusy around a scope. End() ends it early and answers
    // whether the catch-up succeeded; a scope left without End() ends it
    // through TryEndBusy, whose failure BusyEndFailure() keeps.
    class TBusyGuard
    {
    public:
        TBusyGuard(TMainFormDocument& document, const QString& text) : FDocument(document) { document.BeginBusy(text); }
        ~TBusyGuard()
        {
            if (FActive)
                FDocument.TryEndBusy();
        }
        bool End() noexcept
        {
            if (!FActive)
                return true;
            FActive = false;
            return FDocument.TryEndBusy();
        }
        TBusyGuard(const TBusyGuard&) = delete;
        TBusyGuard& operator=(const TBusyGuard&) = delete;

    private:
        TMainFormDocument& FDocument;
        bool FActive = true;
    };

    // --- Progress of a long open (MainFormDocumentProgress.cpp) ---
    // The steps of an open, in order, as its progress shows them.
    enum class TOpenStage
    {
        Loading,  // the file's text into the ini storage
        Reading,  // the rows of the file, one by one
        Building, // an entry per row
        Deriving, // the walks over every entry that derive its fields
    };
    static constexpr int OpenStageCount = 4;
    // Thrown at a loop point of an abandoned open. Not a std::exception: the
    // readers' handlers, which tell the user why a file could not be read,
    // let it pass, since nothing went wrong with the file.
    using EOpenAbandoned = EReadAbandoned;
    // Reports the open's progress from its loop points while a scope is
    // open (an open, or the idle catch-up of a document): cheap, it asks the
    // window (OpenProgress) only every so many steps. Once the window has
    // abandoned the work, every loop point of it throws EOpenAbandoned, so
    // that whatever the work still does ends at once.
    void OpenStep(TOpenStage stage, int64_t done, int64_t total);
    // A loop point that asks the window each time: for loops whose steps
    // are few and long (the load of the file, a megabyte at a time).
    void OpenCheck(TOpenStage stage, int64_t done, int64_t total);
    // The open in the scope was abandoned; nothing of it is to be kept.
    bool OpenAbandoned() const { return FOpenAbandoned; }
    class TOpenProgressScope
    {
    public:
        explicit TOpenProgressScope(TMainFormDocument& document);
        ~TOpenProgressScope();
        TOpenProgressScope(const TOpenProgressScope&) = delete;
        TOpenProgressScope& operator=(const TOpenProgressScope&) = delete;

    private:
        TMainFormDocument& FDocument;
        bool FWasInScope;
        bool FWasReporting;
    };

    // One undo group for the changes of a user action made in its scope.
    class TUndoGroupGuard
    {
    public:
        explicit TUndoGroupGuard(TMainFormDocument& document) : FDocument(document), FSaved(document.FUndoGroupId)
        {
            document.FUndoGroupId = document.FUndoRedo->GetFreeGroupId();
            document.FUndoRedo->HoldActions();
            // The user action's changes are announced once, when it is done.
            document.FDocument->BeginChanges();
        }
        ~TUndoGroupGuard();
        TUndoGroupGuard(const TUndoGroupGuard&) = delete;
        TUndoGroupGuard& operator=(const TUndoGroupGuard&) = delete;

    private:
        TMainFormDocument& FDocument;
        int32_t FSaved;
    };

    // BeginUpdate of both tables' trees for a scope: they lay themselves out
    // once at its end, not once per added or deleted entry. End() ends the
    // bracket early and answers false when a tree failed to end it; a scope
    // left without End() ends it the same way.
    class TTreesUpdateGuard
    {
    public:
        explicit TTreesUpdateGuard(const TMainFormDocument& document);
        ~TTreesUpdateGuard() { End(); }
        bool End() noexcept;
        TTreesUpdateGuard(const TTreesUpdateGuard&) = delete;
        TTreesUpdateGuard& operator=(const TTreesUpdateGuard&) = delete;

    private:
        std::array<QPointer<TDocumentGridTree>, 2> FTrees;
    };

    // BeginUpdate and EndUpdate of a tree around a scope.
    class TTreeUpdateGuard
    {
    public:
        explicit TTreeUpdateGuard(TBaseGridTree& tree) : FTree(tree) { FTree.BeginUpdate(); }
        ~TTreeUpdateGuard() { FTree.EndUpdate(); }
        TTreeUpdateGuard(const TTreeUpdateGuard&) = delete;
        TTreeUpdateGuard& operator=(const TTreeUpdateGuard&) = delete;

    private:
        TBaseGridTree& FTree;
    };

    // --- The edit channel (the collaboration service, when there is one) -----------------------------
    bool IsClientConnected() const { return FDocument->IsClientConnected(); }
    bool IsServerActive() const { return FDocument->IsServerActive(); }
    // A client's change goes to the server only.
    void SendEventToServer(const TEntryEvent& event)
    {
        if (TEditChannel* channel = FDocument->EditChannel())
            channel->SendEventToServer(event);
    }
    // A server's change goes to every client.
    void SendEventToAll(const TEntryEvent& event)
    {
        if (TEditChannel* channel = FDocument->EditChannel())
            channel->SendEventToAll(event);
    }
    virtual void UpdateNetworkControls(QObject* /*sender*/) {}
    // The network menu items follow the server and client states.
    virtual void UpdateNetworkMenuItems() {}

    // --- Hooks of the calendar, the views and the file -------------------------------------------------
    // The busy state's catch-up is running. A group tab change made by it
    // comes before the entries' fields are derived: it leaves the date range
    // and the overlaps to the catch-up, which computes them once the fields
    // are there.
    bool CatchingUp() const { return FCatchingUp; }
    void LeaveRangeAndOverlapsToCatchUp() { FCatchUpComputes = true; }
    // The chart's date range, recomputed now.
    virtual void RecomputeDateRange() { UpdateDateRange(); }
    // The overlap list, recomputed now.
    virtual void RecomputeOverlaps() { DetectOverlaps(); }
    virtual bool HasOverlapList() const;
    // The fourth panel of the status bar.
    virtual void SetStatusText(const QString& text) { FStatusText = text; }
    // The automatic backup of a modified document (MainFormDocumentFile.cpp).
    virtual void BackupTimerTimer();
    // Writes the backup beside the document's file; raises as WriteDocument.
    void WriteBackup();
    // The selected bars flash after a colour change.
    virtual void FlashSelectedTimerTimer() { FFlashSelectedTimer->stop(); }
    // The completing edit's own item list; none at this layer.
    virtual TStringList* EditorCompletionItems() { return nullptr; }
    // How far a long open has come: `done` of `total` in `stage`. The window
    // shows it; false abandons the open. None at this layer.
    virtual bool OpenProgress(TOpenStage /*stage*/, int64_t /*done*/, int64_t /*total*/) { return true; }

protected:
    // Prepares the undo stack and the timers; called by the constructor.
    void InitEditing();
    // The entry is about to be freed by its tree.
    void EntryFreed(const TEntryData* entry);
    void PlaceInShadowOrder(TEntryData* entry, std::optional<int32_t> previousId);

    std::unique_ptr<TUndoRedo> FUndoRedo;
    int32_t FUndoGroupId = -1;
    bool FPendingChanges = false;
    QString FDefaultHolidayReason;
    int FDefaultCalcWorkdays = 0;
    int FEditColumn = -1;
    QString FEditText;
    int FEditItemIndex = -1;
    // The order a table will have once the places asked for during a replay
    // are applied: moving each re-created entry at once would renumber the
    // whole table every time.
    struct TShadowOrder
    {
        std::list<TEntryData*> Order;
        std::unordered_map<const TEntryData*, std::list<TEntryData*>::iterator> Where;
    };
    std::array<std::unique_ptr<TShadowOrder>, 2> FShadowOrders;
    // The entry whose deletion recorded a removal record: its id stays referenced.
    const TEntryData* FRecordedRemoval = nullptr;
    int32_t FBusyCount = 0;
    QStringList FStatusTexts;
    QString FStatusText;
    QString FBusyEndFailure;
    bool FOverlapsDirty = false;
    bool FOpening = false;
    bool FModified = false;
    // A scope of a long open is on the stack; its loop points report (not
    // while the window it reports to runs the event loop).
    bool FInOpenScope = false;
    bool FReportingOpen = false;
    bool FOpenAbandoned = false;
    uint32_t FOpenSteps = 0;
    QTimer* FOverlappingTimer = nullptr;
    QTimer* FIdleTimer = nullptr;
    QTimer* FBackupTimer = nullptr;
    QTimer* FFlashSelectedTimer = nullptr;
    // The backup beside the file holds the document as it is: written, and
    // no change since.
    bool FBackupCurrent = false;
    bool FNotWhole = false;

    // --- Calendar and overlaps (MainFormDocumentCalendar.cpp) ---
public:
    // The public-holiday rules; setting them marks every end stale.
    const std::vector<THolidayData>& Holidays() const { return FHolidays; }
    void SetHolidays(std::vector<THolidayData> rules);
    // The entry's end: the cached one unless it is dirty, else computed from
    // start, length, the position's working week, the holidays and (for
    // Tasks) the position's absences, then cached and written into the End
    // cell. 0 while the start is 0 (the end stays dirty). When no end can be
    // computed the entry becomes invalid, the End cell keeps its text and 0
    // is answered.
    double EntryEndDate(TEntryData* entry);
    // The end the calendar gives the entry now, without touching it; nothing
    // when there is none (no working time within a hundred years, a start
    // that is no date). UpdateEntryFields can ask it before it calls an entry valid.
    std::optional<double> CalculateEntryEnd(const TEntryData* entry);
    // The end an entry that does not exist yet would get: of `table`, at
    // the position, from `start`, `minutes` long; what its End cell will
    // show once it is added. Nothing when the calendar gives none.
    std::optional<double> NewEntryEnd(TWhichTable table, int32_t positionIndex, double start, int64_t minutes);
    // The date's cell text into the entry's End cell, as a local edit.
    void SetEntryEndText(TEntryData* entry, double date);
    // Working minutes of [start, end) for an entry of the table at that
    // position: hours mode Tasks count each day's windows less breaks, the
    // others 480 per working day; absences count calendar time (480 per day)
    // unless the document counts working days for them.
    int64_t WorkingMinutesBetween(TWhichTable table, int32_t positionIndex, double start, double end);
    // The day of `date` has no working time for the position: weekday off,
    // holiday, or (withAbsences) an absence of its resource.
    bool IsFreeDay(int32_t positionIndex, double date, bool withAbsences);

    // While one exists the lookup of position captions that writing an End
    // cell re-derives fields with is built once and reused: for walks over
    // many entries. Edits of resources inside its lifetime do not reach it.
    class TCalendarBatch
    {
    public:
        explicit TCalendarBatch(TMainFormDocument& document);
        ~TCalendarBatch();
        TCalendarBatch(const TCalendarBatch&) = delete;
        TCalendarBatch& operator=(const TCalendarBatch&) = delete;

    private:
        TMainFormDocument& FDocument;
        std::shared_ptr<const TPositionLookup> FLookup;
    };

    // The chart's date range: the valid Tasks entries' span (deadlines
    // included), at least a chart's width of days, widened by 14 days on
    // each side and stretched to the anchor date; then the free days are
    // rebuilt and every entry is re-laid out with its end recomputed.
    // Nothing while busy.
    void UpdateDateRange();
    // Stores the whole days of both; false when they are the stored ones,
    // else repaints the charts and re-applies their scrolling.
    bool SetDateRange(double first, double last);
    double FirstDate() const { return FFirstDate; }
    double LastDate() const { return FLastDate; }
    // The Tasks entries' span widened by 14 days, as last computed.
    double EntrySpanFirst() const { return FEntrySpanFirst; }
    double EntrySpanLast() const { return FEntrySpanLast; }
    // The days of [first, last) without work, for the chart's background:
    // per shown row the weekdays its resource does not work (row set, empty
    // text), and the holidays (row -9, the holiday's name); sorted by date,
    // on one day the holidays first and then the rows in order. Written out
    // here in full; the chart walks them with ForEachFreeDay instead.
    tDateList FreeDays() const;
    // Calls found(const TDateListItem&) for each of FreeDays' items whose
    // start lies in [from, to], in the same order, without building the list.
    template <typename F> void ForEachFreeDay(double from, double to, F&& found) const
    {
        WalkFreeDays(from, to, 0, int32_t(FFreeWeekdays.size()), found);
    }
    // The same for the holidays and the weekly days of row `row` only.
    template <typename F> void ForEachFreeDayOfRow(double from, double to, int32_t row, F&& found) const
    {
        const bool shown = row >= 0 && row < int32_t(FFreeWeekdays.size());
        WalkFreeDays(from, to, shown ? row : 0, shown ? row + 1 : 0, found);
    }
    // The holidays among the free days (every one has row -9), by date.
    const tDateList& FreeHolidays() const { return FFreeHolidays; }
    void RebuildFreeDays(double first, double last);
    // One item per valid entry of the table that blocks chart row `row`
    // (its rows include it, or it has no position): from its start to its
    // end, plus one day unless it is a Tasks entry in hours mode. Sorted.
    void AddAbsencesOfRow(TWhichTable table, tDateList& list, int32_t row);
    // The free days of row `row` and of every row, start and end only.
    void AddHolidaysOfPosition(tDateList& list, int32_t row) const;

    // Rebuilds the overlap list from the valid, positioned Tasks entries of
    // the rows shown; nothing while busy.
    void DetectOverlaps();
    // Ids of the overlapping entries, each once per overlapping pair.
    const std::vector<int32_t>& OverlapList() const;
    std::vector<TEntryData*> OverlapEntries() const;
    bool IsInOverlapList(const TEntryData* entry) const;
    // Ids the user chose to ignore; they are never listed.
    std::unordered_set<int32_t>& OverlapIgnoreList() { return FOverlapIgnoreList; }
    // Drops an id from both lists (its entry is gone). The overlap list
    // drops it when next read: entries going in bulk cost one pass over the
    // list, not one each.
    void ForgetOverlapsOf(int32_t id);
    // The date range and the overlaps are kept up to date from the rows a
    // change touched; this forgets what they kept, so that each is next
    // computed from every entry, as after a document is opened.
    void ForgetKeptRangeAndOverlaps();

protected:
    // Each pass may make entries valid that widen the range once more; a
    // few passes settle any document.
    static constexpr int MaxDateRangePasses = 4;
    // Sets the range from the valid tasks, the chart's width and the anchor;
    // true when it moved.
    bool FitDateRangeToEntries();
    // Derives the fields of every entry that a move of the date range from
    // [first, last] to the current one can change: those with a start, end
    // or deadline that entered or left the window of valid dates, and those
    // with a deadline cell the window had dropped. True when an entry became
    // valid or invalid.
    bool RederiveEntriesCrossingWindow(double first, double last);
    // The valid tasks' dates from the first start or deadline to the last
    // end or deadline; false when there is no valid task.
    bool TasksDateSpan(double& first, double& last);
    // The overlaps of the rows touched since the last detection, spliced
    // into the list; false when the whole plan is to be looked at instead.
    bool DetectOverlapsOfTouchedRows();
    void DetectOverlapsOfWholePlan();
    // The bars whose overlap state changed are laid out anew.
    void RelayoutOverlapChanges(bool hadOverlaps, const std::vector<int32_t>& changed);
    // Drops the ids of the entries that went from the list, its rows' parts
    // and the sorted ids, in one pass; every reader of them settles first.
    void SettleGoneOverlaps() const;
    // Empties the overlap list, its ids and the ignore list at once, as
    // every entry goes.
    void ForgetEveryOverlap();
    TPositionEntries& PositionEntries();
public:
    // Days added to an entry's end where it stands beside others: an end on
    // a whole day (absences, and Tasks in days mode) covers all of that day.
    double EndGap(TWhichTable table) const { return FHoursMode && table != tbExclude ? 0 : 1; }
    int64_t EndGapMinutes(TWhichTable table) const
    {
        return int64_t(EndGap(table)) * TWorkingCalendar::MinutesPerDay;
    }

protected:
    // The calendar, kept built: what changed since it was last asked (a
    // position's week, an absence, the resources' rows) is taken in first,
    // and the tasks whose ends that touches are marked for a new end.
    const TWorkingCalendar& Calendar();
    // An absence changed in a way that may change the days it blocks.
    void AbsenceChanged(const TEntryData* entry);
    // The holiday rules changed: the calendar takes the new ones.
    void HolidaysChanged();
    void SyncCalendarWeeks();
    // Takes the absence's days out of the calendar and puts them back as
    // they are now, its end computed first where it is due.
    // With `markTasks` the tasks its new days touch are marked.
    void RefreshCalendarAbsence(TEntryData* absence, bool markTasks);
    // Takes a gone absence's days out of the calendar.
    void ForgetCalendarAbsence(const TEntryData* absence);
    struct TCalendarAbsence;
    // The tasks whose walk meets the absence's days, on its positions.
    void MarkTasksBlockedBy(const TCalendarAbsence& days);
    // The entry's length counts the working days of its position's week
    // (Tasks, and absences that count working days), not calendar days.
    bool WalksWorkingDays(const TEntryData* entry) const;
    // The end in minutes by `calendar`; throws when the start is no date.
    std::optional<int64_t> ComputeEndMinutes(const TEntryData* entry, const TWorkingCalendar& calendar) const;
    std::optional<int64_t> ComputeEndMinutes(TWhichTable table, int32_t positionIndex, int64_t start, int64_t minutes,
                                             bool walksWorkingDays, const TWorkingCalendar& calendar) const;
    // Caches a computed end (or marks the entry invalid) and answers it.
    double StoreEntryEnd(TEntryData* entry, std::optional<double> end);
    // The entry has no end: invalid, and its End cell empty. Answers 0.
    double StoreNoEnd(TEntryData* entry);

    template <typename F> void WalkFreeDays(double from, double to, int32_t rowFirst, int32_t rowEnd, F& found) const;

    std::vector<THolidayData> FHolidays;
    // The free days as RebuildFreeDays found them: the holidays as items, and
    // per shown row one mask of the weekdays it does not work (bit 0 =
    // Sunday) over the whole days FFreeDaysFirst .. FFreeDaysLast (exclusive).
    // A mask per row, not an item per row and day: a big plan over a long
    // range would otherwise hold millions of items.
    tDateList FFreeHolidays;
    std::vector<uint8_t> FFreeWeekdays;
    uint8_t FFreeWeekdaysOfAny = 0;
    // The rows FFreeWeekdays was made for (see FPositionRowsEpoch).
    uint64_t FFreeWeekdaysEpoch = 0;
    double FFreeDaysFirst = 0;
    double FFreeDaysLast = 0;
    double FEntrySpanFirst = 0;
    double FEntrySpanLast = 0;
    std::unique_ptr<TWorkingCalendar> FCalendar;
    int FCalendarBatchDepth = 0;
    struct TTaskMark
    {
        double From = 0;
        double To = 0;
        std::vector<int32_t> Positions;
    };
    int FTaskMarkBatchDepth = 0;
    std::vector<TTaskMark> FPendingTaskMarks;
    int64_t FTaskMarkVisits = 0;
    int64_t FEndComputations = 0;
    int64_t FEndComputationsInPaint = 0;
    // Charts painting (see EndComputationsInPaint).
    int FPaintingCharts = 0;
    int64_t FEntryDerivations = 0;
    mutable int64_t FDateTextParses = 0;
    mutable int64_t FResourceLookupBuilds = 0;
    // See CatchingUp. While the catch-up computes the range and overlaps,
    // every end it writes is one those computations read.
    bool FCatchingUp = false;
    bool FCatchUpComputes = false;
    // The range is being fitted to the tasks' ends: an end written meanwhile
    // is one the fit reads.
    bool FFittingDateRange = false;
    void CatchUpRangeAndOverlaps();
    // Every bar laid out anew, ends kept: the range moved, nothing an end
    // depends on did.
    void RelayoutAllEntries();
    // A cell's date (as CellTextToDateTime), or none for a text that is no
    // date; while a TDateTextMemo is in force, each distinct text is parsed once.
    std::optional<double> ReadCellDate(const QString& text) const;

public:
    // Date texts read for a walk that derives many entries, each distinct
    // text parsed once: a plan's date cells repeat a few hundred days. The
    // outermost memo is in force; the texts mean what they meant when it began.
    class TDateTextMemo
    {
    public:
        explicit TDateTextMemo(TMainFormDocument& document);
        ~TDateTextMemo();
        TDateTextMemo(const TDateTextMemo&) = delete;
        TDateTextMemo& operator=(const TDateTextMemo&) = delete;

    private:
        friend class TMainFormDocument;
        TMainFormDocument& FDocument;
        bool FInForce = false;
        QHash<QString, std::optional<double>> FDates;
    };

private:
    TDateTextMemo* FDateTextMemo = nullptr;

protected:
    void ApplyPendingTaskMarks();
    // The days each absence has in the calendar: whole days first to last,
    // on these positions (NoPosition for every one).
    struct TCalendarAbsence
    {
        std::vector<int32_t> Positions;
        int64_t FirstDay = 0;
        int64_t LastDay = 0;
        double Start = 0;
        double End = 0;

        bool operator==(const TCalendarAbsence&) const = default;
    };
    std::unordered_map<const TEntryData*, TCalendarAbsence> FCalendarAbsences;
    std::unordered_set<TEntryData*> FStaleAbsences;
    // Every absence is taken in anew (the calendar is new, or positions moved).
    bool FAllAbsencesStale = true;
    // The weeks and resource rows may have changed since the calendar took them.
    bool FCalendarWeeksStale = true;
    std::vector<TWeekWorkTimes> FCalendarWeeks;
    std::vector<std::pair<int32_t, int32_t>> FCalendarResourceRows;
    bool FSyncingCalendar = false;
    const TEntryData* FRefreshingAbsence = nullptr;
    // Mutable: a reader settles what went before it reads (SettleGoneOverlaps).
    mutable std::vector<int32_t> FOverlapList;
    // The listed ids, each once, sorted.
    mutable std::vector<int32_t> FOverlapIds;
    // Beside FOverlapIds (or empty): the ids whose entries went since the
    // list was last settled, and how many. They are listed no longer.
    mutable std::vector<char> FOverlapIdGone;
    mutable size_t FOverlapIdsGone = 0;
    std::unordered_set<int32_t> FOverlapIgnoreList;
    // The tasks by position, for the range and the overlaps; made on first use.
    std::shared_ptr<TPositionEntries> FPositionEntries;

    // --- Shared by the file, the commands and the import --------------------------------------------------
public:
    // Asks or tells the user through the program's message box; answers a
    // modal result. Tests answer without a window.
    virtual int AskUser(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);
    // A file to be written under that name: true when there is none yet or
    // the user agrees to overwrite it.
    bool ConfirmOverwrite(const QString& fileName);
    // The open and save dialogs: the chosen file, empty when cancelled.
    virtual QString ChooseOpenFileName(const QString& filter);
    virtual QString ChooseSaveFileName(const QString& filter);
    // The bar colours of the Tasks Color items and of the absence reasons,
    // item by item (TColor values).
    std::vector<TColor>& ColorsTasks() { return FColorsTasks; }
    std::vector<TColor>& ColorsAbsent() { return FColorsAbsent; }
    // The colour legends show the colours anew; nothing to show at this layer.
    virtual void RepaintColorPanels() {}
    bool Untitled() const { return FUntitled; }
    void SetUntitled(bool value) { FUntitled = value; }
    // The document whose lock this instance holds; empty for none.
    const QString& LockedFileName() const { return FLockedFileName; }

protected:
    std::vector<TColor> FColorsTasks;
    std::vector<TColor> FColorsAbsent;
    bool FUntitled = true;
    QString FLockedFileName;

    // --- Lock file (MainFormDocumentLock.cpp) ------------------------------------------------------------
public:
    // Moves the lock to the document `fileName`; an empty name releases it.
    // The new lock is taken before the old one goes: when it cannot be
    // taken, the lock held before stays and LockedFileName() is unchanged.
    // Locked also when `fileName` is the document already locked. A name
    // that is a link is locked beside the real file. Holding the lock, this
    // instance is the document's only saver: whenever it takes or renews
    // it, the temporary files that killed saves left beside the document go.
    TLockFile::TResult SetLockFile(const QString& fileName);
    // The holder's names from the lock file of the document `fileName`;
    // empty when there is no readable record.
    QString ReadLockUser(const QString& fileName) const;
    QString ReadLockComputer(const QString& fileName) const;
    // "user(computer)", as messages name the holder.
    QString LockHolderText(const QString& fileName) const;
    // The error text of the last lock that could not be created.
    const QString& LockErrorText() const { return FLockErrorText; }

protected:
    TLockFile FLockFile;
    QString FLockErrorText;

    // --- File format, reading and writing (MainFormDocumentFile.cpp) -------------------------------------
    // A document file is ini text (TMemIniFile). Readers parse everything
    // they need into a staged form first and check every count and required
    // key against what the storage holds; only a storage that passes is
    // applied, so a broken file never leaves a half-read document. Texts are
    // written without line breaks, so no value can open a line of its own.
public:
    // Reads a whole document; false when it was not read. A file newer than
    // the program asks first (Cancel: the document stays as it was). A file
    // that cannot be read is reported; the document then becomes a new one.
    bool ReadDocument(const QString& fileName);
    // Writes the whole document to the file, atomically, compressed when the
    // document says so. Raises EStreamError (translated) on failure; the
    // file on disk is then unchanged.
    void WriteDocument(const QString& fileName);
    // Saves under a name, keeping the version it replaces as name + ".old".
    // Tells the user and answers false when nothing was saved (the file is
    // locked by another user, or writing failed); the document stays modified.
    // A name that is a link saves the real file, beside which ".old" and the
    // lock then sit.
    bool SaveDocument(const QString& fileName);
    // The document's file text, compressed or plain. Raises Exception for
    // a document that is not whole (NotWhole).
    QByteArray RenderDocument(bool compressed);
    // Before long work that may stop half way when the program is to end:
    // true when the document as it is now is found on disk after such an
    // end, since it is unchanged, has nowhere to be kept (no file of its
    // own, or a client's), or its backup is up to date or was written now.
    // False when the backup could not be written: the work then runs to
    // its end.
    bool KeepStateBeforeLongWork();
    // Long work stopped half way for the program's end: the document in
    // memory is neither the state before the work nor the state after it,
    // and nothing writes it from now on.
    void MarkNotWhole() { FNotWhole = true; }
    bool NotWhole() const { return FNotWhole; }
    // Any storage as a document's file text: its sections in order, CRLF
    // lines, compressed or plain.
    static QByteArray RenderIni(const TCustomIniFile& ini, bool compressed);
    // The archive's sections of a document file ("Archiv" and each
    // "ArchivItem" + n), each with its "key=value" lines. Nothing in the
    // program reads the archived entries back, but they stay in the file:
    // opening keeps them and every save writes them again.
    using TArchiveSections = std::vector<std::pair<QString, QStringList>>;
    static TArchiveSections ArchiveSectionsOf(const TCustomIniFile& ini);
    const TArchiveSections& ArchiveSections() const { return FArchiveSections; }
    void SetArchiveSections(TArchiveSections sections) { FArchiveSections = std::move(sections); }
    virtual void ActionSaveExecute(QObject* sender);
    virtual void ActionSaveAsExecute(QObject* sender);

    // Section writers and readers, shared with the network's full state and
    // the undo snapshot. The readers raise EReadError (translated) and leave
    // the document untouched when the storage does not hold what they need.
    void WriteSetup(TCustomIniFile& ini);
    void ReadSetup(const TCustomIniFile& ini);
    void WriteHolidays(TCustomIniFile& ini) const;
    void ReadHolidays(const TCustomIniFile& ini);
    // With `withIds` the entry ids travel too (undo snapshots only).
    void WriteTableRows(TWhichTable table, TCustomIniFile& ini, bool withIds = false);
    // Appends the stored rows as new entries with fresh ids, quietly, each
    // with its fields derived from its cells (while the document is not busy).
    void ReadTableRows(TWhichTable table, const TCustomIniFile& ini);
    // The rows of files before version 2.3, whose cells are keyed by name.
    void ReadTableRowsOld(TWhichTable table, const TCustomIniFile& ini);
    // The stored Tasks layout and colours equal the document's.
    bool ReadTableHeader(const TCustomIniFile& ini) const;

    // The public-holiday rules.
    // Built-in holiday `index` (0 .. 19, see Holidays.h); other indexes add nothing.
    void AddDefaultHolidays(int index, bool enabled);
    void AddHoliday(const QString& name, int32_t value, int32_t month, bool easter, bool enabled);
    void ClearHolidays();
    // The rule at that index; nullptr beyond the list.
    const THolidayData* GetHoliday(int index) const;

    // The setup a document carries beside its tables.
    struct TPrintSettings
    {
        QString HeaderText;
        QString FooterText;
        bool PrintToday = false;
        bool PrintHeader = false;
        bool PrintFooter = false;
        bool PrintFilename = true;
        // Leave a punch margin.
        bool PrintLochrand = false;

        bool operator==(const TPrintSettings&) const = default;
    };
    const TPrintSettings& PrintSettings() const { return FPrintSettings; }
    void SetPrintSettings(const TPrintSettings& value) { FPrintSettings = value; }
    // The state of "Save File compressed".
    bool SaveCompressed() const { return FSaveCompressed; }
    void SetSaveCompressed(bool value) { FSaveCompressed = value; }
    // The last read moved the entries by the file's "Offset"; the opener resets it.
    bool DatesShifted() const { return FDatesShifted; }
    void SetDatesShifted(bool value) { FDatesShifted = value; }
    // Height of the resource-group tab area as a fraction of the screen's.
    virtual double TabAreaHeightFraction() const { return FTabAreaHeightFraction; }
    virtual void SetTabAreaHeightFraction(double value) { FTabAreaHeightFraction = value; }

protected:
    struct TSetupImage;
    struct TRowsImage;
    struct TDocumentImage;
    // `fileLines`: the storage's lines when the caller counted them, else -1.
    TSetupImage ParseSetup(const TCustomIniFile& ini, int64_t fileLines = -1) const;
    void ApplySetup(const TSetupImage& setup);
    // The rows of a table with `columnCount` columns, named by column
    // number or (old layout) by the given names.
    TRowsImage ParseRows(TWhichTable table, const TCustomIniFile& ini, int columnCount,
                                const QStringList* keyNames, int64_t fileLines = -1);
    void ApplyRows(TWhichTable table, const TRowsImage& rows, bool keepIds);
    // The rows as new entries with fresh ids, each made and filled through
    // the quiet mutators, so that it has its derived fields whoever reads.
    void AddRows(TWhichTable table, const TRowsImage& rows);
    void ApplyDocument(const TDocumentImage& image);
    // Writes `bytes` beside the target and renames it over; with
    // `keepPrevious` the replaced file stays as name + ".old".
    void StoreFile(const QString& fileName, const QByteArray& bytes, bool keepPrevious);

    TPrintSettings FPrintSettings;
    TArchiveSections FArchiveSections;
    bool FSaveCompressed = true;
    bool FDatesShifted = false;
    double FTabAreaHeightFraction = 0.05;

    // --- Overlap resolution, split and small commands (MainFormDocumentCommands.cpp) ----------------------
public:
    // Pushes the later tasks of each row with overlaps behind the earlier
    // ones, pass by pass, until nothing overlaps, a pass moves nothing or the
    // passes run out; tells the user when overlaps are left. One undo step.
    // Not while a network connection is active.
    void ActionSolveOverlappingExecute(QObject* sender);
    // From the summary tab only: moves each overlapping task to another row
    // of its resource, asking to add a row where none is free (Yes, Yes to
    // all, Ignore, Cancel). Cancel reverts the whole run. One undo step.
    void ActionSolveOverlappingSingleExecute(QObject* sender);
    // Adds one row to resource `resource` (an index of the Position column's
    // items) and renames it in the groups' member lists; every entry behind
    // the new row keeps its resource and row. `refresh` re-runs the group tab
    // change. False when the resource takes no further row.
    bool AddRowToResource(int resource, bool refresh);
    // An entry at position index `firstShifted` or behind moves one index on.
    void ShiftPositionsFrom(TEntryData* entry, int32_t firstShifted);
    // Over the resources and their row counts, for position index p: the
    // resource holding p (-1 for none); its last position index; and one
    // more than its first, since the per-resource solver never moves a task
    // up onto a resource's first row (-1 for both without a resource).
    int GroupOfRow(int32_t p) const;
    int32_t LastRowOfResource(int32_t p) const;
    int32_t FirstRowOfResource(int32_t p) const;

    // Split cuts the selected entry in two at the date under the chart's last
    // mouse position: two copies replace it, their lengths adding up to its
    // length. One undo step; refused outside the entry.
    void ActionSplitExecute(QObject* sender);
    // Where the mouse last was over the time chart, in chart pixels, and the
    // chart's vertical scroll offset in pixels; the views keep both current.
    void SetChartMousePoint(const QPoint& point) { FChartMousePoint = point; }
    const QPoint& ChartMousePoint() const { return FChartMousePoint; }
    void SetChartScrollTop(int pixels) { FChartScrollTop = std::max(pixels, 0); }
    int ChartScrollTop() const { return FChartScrollTop; }
    // The date under the mouse: to the minute for Tasks in hours mode, else the whole day.
    double ChartMouseDate() const;

    // Enabling rules of the actions.
    // Overlaps are listed and neither a client nor a server is active.
    bool ActionSolveOverlappingUpdate() const;
    // Exactly one selected entry in the active table, the solve action
    // disabled, and not a client (its edits wait for the server).
    bool ActionSplitUpdate() const;
    // The Tasks table has entries.
    bool ActionPrintUpdate() const;
    // The Absent Days table has entries.
    bool ActionHolidayStatisticUpdate() const;

    // Go to date: on OK the date joins the chart's range at once and the
    // chart scrolls there, keeping its first visible row.
    void ActionGotoExecute(QObject* sender);
    // The absence evaluation over its first range choice, shown modally.
    void ActionHolidayStatisticExecute(QObject* sender);
    // The archive dialog over the chart's date range, counted for today.
    void Auftrgearchivieren1Click(QObject* sender);
    void Archivierungrckgngigmachen1Click(QObject* sender);
    // The transparency box's text: a percentage, 50 when it is no number.
    void TransparenceComboBoxChange(const QString& text);
    // The table's first selected entry becomes its focused entry (none without a selection).
    void SelectFocusedEntry(TWhichTable table);
    TEntryData* FocusedEntry(TWhichTable table) const;

    // The dialogs belong to higher layers; here there is nobody to ask.
    // The go-to dialog: the chosen date, nothing when cancelled.
    virtual std::optional<double> AskGotoDate(double /*initial*/) { return std::nullopt; }
    virtual void CheckHolidayDialogFirstRange() {}
    virtual void ShowHolidayDialog() {}
    virtual void SetArchivDialogDates(double /*from*/, double /*to*/, double /*date*/) {}
    virtual void ShowArchivDialog() {}
    virtual void ShowUnarchiveDialog() {}

    // The resource items and the groups' member lists, which adding a row
    // changes beside the entries; the solvers' undo step keeps them.
    struct TResourceState
    {
        QStringList Items;
        QStringList Groups;
    };
    TResourceState SaveResourceState() const;
    void RestoreResourceState(const TResourceState& state);

protected:
    // The first and the count of the position indexes of each resource.
    std::vector<std::pair<int32_t, int32_t>> ResourceSpans() const;
    // One pass of the push solver; false when it moved nothing.
    bool PushLaterTasks();
    // The overlapping task the per-resource solver moves next.
    TEntryData* NextTaskToMove();
    // Tries the other rows of the task's resource; true when one is free.
    bool MoveWithinResource(TEntryData* entry);
    void MoveToPosition(TEntryData* entry, int32_t positionIndex);
    // The working minutes of [from, to) as the entry's own end counts them.
    int64_t SplitPartMinutes(const TEntryData* entry, double from, double to);
    void SelectOnly(TEntryData* entry);

    QPoint FChartMousePoint;
    int FChartScrollTop = 0;

    // --- Merging documents (MainFormDocumentMerge.cpp) ----------------------------------------------------
public:
    // The hash keys of the entry: of all its cells (as one comma text), and
    // of the cells that no date, length, position or colour role claims.
    void ComputeEntryKeys(TEntryData* entry);
    // The first entry of the table, in tree order, with that key; nullptr for none.
    TEntryData* FindEntryByFullKey(TWhichTable table, int32_t key)
    {
        return FindEntryByKey(table, &TEntryData::FFullKey, key);
    }
    TEntryData* FindEntryByTextKey(TWhichTable table, int32_t key)
    {
        return FindEntryByKey(table, &TEntryData::FTextKey, key);
    }
    int CountEntriesByFullKey(TWhichTable table, int32_t key)
    {
        return CountEntriesByKey(table, &TEntryData::FFullKey, key);
    }
    int CountEntriesByTextKey(TWhichTable table, int32_t key)
    {
        return CountEntriesByKey(table, &TEntryData::FTextKey, key);
    }
    // The "Merge Files..." command: asks for a document and merges it.
    virtual void Zusammenfhren1Click(QObject* sender);
    // Merges the rows of a stored document into both tables as one undo
    // group; answers the report, one line per table that changed or failed.
    QString MergeDocument(const TCustomIniFile& ini);

protected:
    struct TMergeCounts
    {
        int Added = 0;
        int Updated = 0;
        int Failed = 0;
    };
    TMergeCounts MergeTable(TWhichTable table, const TCustomIniFile& ini, bool keysByIndex);
    TEntryData* FindEntryByKey(TWhichTable table, int32_t TEntryData::*key, int32_t value);
    int CountEntriesByKey(TWhichTable table, int32_t TEntryData::*key, int32_t value);
    // The texts of the cells that make the text key, one after the other.
    QString TextKeyText(TWhichTable table, const QStringList& values) const;

    // --- List file import (MainFormDocumentImport.cpp) ---------------------------------------------------
public:
    // Imports a list file of the older format, with its companion settings
    // file (the name with ".ini" appended), into the document: the Tasks
    // table's columns, roles, items and records, the absences, the day width,
    // font size and task colours; in days mode, not undoable. A file that
    // cannot be read or is no list file is reported to the user and leaves
    // the document as it was: the answer is then false.
    bool ImportListFile(const QString& fileName);
    // The import of decoded list text with its companion settings; raises
    // EListFileError (document/ListFile.h), before anything is changed, for a
    // text that is no list file.
    void ImportListText(const QString& text, const TMemIniFile& settings);

protected:
    void ImportListColumns(const struct TListFile& file);
    void ImportListAbsences(const struct TListFile& file);
    void ImportListTasks(const struct TListFile& file);
    void ReportImportFailure(const QString& fileName, const QString& reason);
};

template <typename F>
void TMainFormDocument::WalkFreeDays(double from, double to, int32_t rowFirst, int32_t rowEnd, F& found) const
{
    auto holiday = std::lower_bound(FFreeHolidays.begin(), FFreeHolidays.end(), from,
                                    [](const TDateListItem& item, double d) { return item.Start < d; });
    const auto holidaysUntil = [&](double day) {
        for (; holiday != FFreeHolidays.end() && holiday->Start <= day && holiday->Start <= to; ++holiday)
            found(*holiday);
    };
    TDateListItem item;
    double day = std::max(FFreeDaysFirst, std::ceil(from));
    if (day < FFreeDaysLast && day <= to && rowFirst < rowEnd) {
        int weekday = TWorkingCalendar::WeekdayOf(int64_t(day));
        for (; day < FFreeDaysLast && day <= to; day += 1, weekday = (weekday + 1) % 7) {
            const uint8_t bit = uint8_t(1u << weekday);
            if (!(FFreeWeekdaysOfAny & bit))
                continue;
            holidaysUntil(day);
            item.Start = day;
            item.End = day + 1;
            for (int32_t row = rowFirst; row < rowEnd; ++row) {
                if (FFreeWeekdays[size_t(row)] & bit) {
                    item.Row = row;
                    found(item);
                }
            }
        }
    }
    holidaysUntil(to);
}
