#include "document/MainFormDocument.h"

#include "document/AtomicFile.h"
#include "document/DateRoutines.h"
#include "document/Language.h"

#include <QFileDialog>
#include <QFileInfo>

#include <cmath>
#include <limits>

void TDocumentGridTree::MoveNode(PGridNode node, PGridNode destination, TVTNodeAttachMode mode)
{
    InternalDisconnectNode(node, true, true);
    InternalConnectNode(node, destination, this, mode);
    InvalidateCache();
}

std::unique_ptr<TGridTreeColumn> TDocumentGridTree::CreateColumn(TGridTreeColumns* owner)
{
    return std::make_unique<TDocumentColumn>(owner);
}

TMainFormDocument::TMainFormDocument(QWidget* parent) : QMainWindow(parent)
{
    FDocument = new TDocument(*this);
    for (auto& roles : ColumnRoleMap)
        roles.fill(-1);
    GridStringTree1 = CreateTableTree();
    GridStringTree2 = CreateTableTree();
    InitEditing();
    FAnchorDate = std::trunc(DateClockNow());
}

TMainFormDocument::~TMainFormDocument()
{
    // The listeners may be gone already: the entries freed now are not announced.
    FDocument->Dispose();
    // The trees free their entries through this window's handler, which
    // forgets the ids: free them while the id lookup still exists, not later
    // among the window's children. No task needs its end again: the
    // absences going need not mark the tasks they meet.
    FCalendarAbsences.clear();
    FCalendar.reset();
    // Every overlap goes with its entries, at once.
    ForgetEveryOverlap();
    delete GridStringTree1.data();
    delete GridStringTree2.data();
}

TDocumentGridTree* TMainFormDocument::CreateTableTree()
{
    auto* tree = new TDocumentGridTree(this);
    tree->SetNodeDataSize(static_cast<int>(sizeof(TEntryData*)));
    TCustomGridTreeOptions& options = tree->TreeOptions();
    options.SetSelectionOptions(options.SelectionOptions() | toFullRowSelect | toMultiSelect);
    options.SetMiscOptions(options.MiscOptions() | toReportMode);
    tree->OnFreeNode = [this](TBaseGridTree* sender, PGridNode node) { GridStringTreeFreeNode(sender, node); };
    // Each row is an entry of the document, made and removed only through
    // the document's operations (undo, network); rows pasted from the
    // clipboard would carry no entry, and rows moved would skip both.
    tree->OnNodeCopying = [](TBaseGridTree*, PGridNode, PGridNode, bool& allowed) { allowed = false; };
    tree->OnNodeMoving = [](TBaseGridTree*, PGridNode, PGridNode, bool& allowed) { allowed = false; };
    tree->OnGetText = [this](TBaseGridTree* sender, PGridNode node, TColumnIndex column, TVSTTextType textType,
                             QString& cellText) { GridStringTreeGetText(sender, node, column, textType, cellText); };
    return tree;
}

// --- Tables ---------------------------------------------------------------------------------------------

TWhichTable TMainFormDocument::GetActiveTable() const
{
    return GetPageIndex() == 1 ? tbExclude : tbTable;
}

void TMainFormDocument::SetActiveTable(TWhichTable table)
{
    if (table == GetActiveTable())
        return;
    SetPageIndex(table == tbExclude ? 1 : 0);
    PageControl1Change(nullptr);
}

TDocumentGridTree* TMainFormDocument::TreeOfTable(TWhichTable table) const
{
    switch (table) {
    case tbTable:
        return GridStringTree1.data();
    case tbExclude:
        return GridStringTree2.data();
    }
    return nullptr;
}

TWhichTable TMainFormDocument::TableOfTree(const TBaseGridTree* tree) const
{
    return tree && tree == GridStringTree2.data() ? tbExclude : tbTable;
}

int32_t TMainFormDocument::GetEntryCount(TWhichTable table) const
{
    const TDocumentGridTree* tree = TreeOfTable(table);
    return tree ? static_cast<int32_t>(tree->TotalCountNoInit()) : 0;
}

int32_t TMainFormDocument::GetShownPositionCount() const
{
    const int column = ColumnOfRole(tbTable, TColumnRole::Position);
    if (column < 0 || column >= GetColumnCount(tbTable))
        return 1;
    if (FGroupPositions.Count() > 0)
        return FGroupPositions.Count();
    return std::max(GetColumnItems(tbTable, column).Count(), 1);
}

double TMainFormDocument::GetChartEndDate() const
{
    return FChartOrigin + double(TimeChartWidth()) / GetDayWidth();
}

double TMainFormDocument::XToChartDate(int x) const
{
    // x / (chart width / (end date - origin)) with the end date written out:
    // the width cancels, and a chart of width 0 does not divide 0 by 0.
    return FChartOrigin + double(x) / GetDayWidth();
}

bool TMainFormDocument::IsDateInWindow(double date) const
{
    return IsDateInWindowOf(date, FFirstDate, FLastDate);
}

bool TMainFormDocument::IsDateInWindowOf(double date, double first, double last)
{
    return date > first - 7300 && date < last + 7300;
}

// --- View values ------------------------------------------------------------------------------------------

void TMainFormDocument::SetChartAnchorDate(double date)
{
    FAnchorDate = std::trunc(date);
    FDateRangeDirty = true;
}

void TMainFormDocument::SetMinUnit(int value)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteSettingsChanged();
    if (value == 0 || value == 1)
        FHoursMode = value == 1;
    else
        WriteLog(QStringLiteral("tried to set minunit to ") + QString::number(value));
}

void TMainFormDocument::SetZoom(int percent)
{
    if (percent <= 0)
        return;
    FZoom = percent;
    // The document carries its zoom; reading one sets what it carries.
    if (!FOpening)
        SetModified(true);
}

void TMainFormDocument::SetColumnWidth(int width)
{
    FColWidth = width < 2 ? 1 : width;
    if (!FOpening)
        SetModified(true);
}

int TMainFormDocument::GetDayWidth() const
{
    const int64_t width = int64_t(FColWidth) * GetZoom() / 100;
    return static_cast<int>(std::clamp<int64_t>(width, 1, std::numeric_limits<int>::max()));
}

int TMainFormDocument::RowHeight(int zoomOffset) const
{
    // Four lines of the chart font at the zoom; sizes from a document can be
    // anything, so the height is kept far inside an int before it is scaled.
    const double points = (double(GetZoom()) + zoomOffset) * FFontSize * 96.0 / 72.0 / 100.0;
    const double lineHeight = std::fabs(std::trunc(points));
    const int line = lineHeight < 1e6 ? static_cast<int>(lineHeight) : 1000000;
    int height = std::max(line * 4, 1);
    switch (FRowSet) {
    case rsTopMiddle:
        height = height * 2 / 3;
        break;
    case rsTop:
        height = height / 3;
        break;
    default:
        break;
    }
    // The next multiple of 3 above, so that three text rows share it evenly.
    return (height / 3 + 1) * 3;
}

void TMainFormDocument::SetRowSet(TRowSet value)
{
    const size_t tab = static_cast<size_t>(std::max(GetGroupTabIndex(), 0));
    if (FRowSets.size() < tab + 1)
        FRowSets.resize(tab + 1, rsTopMiddleBottom);
    FRowSets[tab] = value;
    FRowSet = value;
}

void TMainFormDocument::SetFontName(const QString& name)
{
    if (name == FFontName)
        return;
    FFontName = name;
    if (!FOpening)
        SetModified(true);
}

void TMainFormDocument::SetFontSize(int size)
{
    if (size == FFontSize)
        return;
    FFontSize = size;
    if (!FOpening)
        SetModified(true);
}

void TMainFormDocument::SetSmallTimeChartRowHeight(int value)
{
    FSmallTimeChartRowHeight = std::clamp(value, 1, 8);
}

// --- Talking to the user ----------------------------------------------------------------------------------

int TMainFormDocument::AskUser(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return MessageDlg(text, type, buttons);
}

bool TMainFormDocument::ConfirmOverwrite(const QString& fileName)
{
    return !QFileInfo::exists(fileName) ||
           AskUser(TranslateFormat(QStringLiteral("File %s already exists.\\nOverwrite this file?"), {fileName}),
                   mtConfirmation, MsgButton(mbOK) | MsgButton(mbCancel)) == mrOk;
}

QString TMainFormDocument::ChooseOpenFileName(const QString& filter)
{
    return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
}

QString TMainFormDocument::ChooseSaveFileName(const QString& filter)
{
    // The overwrite question is the program's own.
    return QFileDialog::getSaveFileName(this, QString(), FDocumentFileName, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

// --- Main window ------------------------------------------------------------------------------------------

void TMainFormDocument::SetDocumentFileName(const QString& name)
{
    // A link is followed to the real file only where a save may write
    // through it; otherwise the name stays the link's, and saving under it
    // says why it cannot.
    FDocumentFileName = LinkTargetRefusal(name).isEmpty() ? ResolveFileLinks(name) : name;
    UpdateCaption();
}

void TMainFormDocument::ActionNewExecute(QObject* /*sender*/)
{
    TDocument::TChangeBracket changes(*FDocument);
    FDocument->NoteReplaced();
    SetLockFile(QString());
    TBusyGuard busy(*this, TranslateText(QStringLiteral("resetting...")));
    FSaveCompressed = true;
    FArchiveSections.clear();
    // A new plan starts around today.
    const double today = std::trunc(DateClockNow());
    FFirstDate = today;
    FLastDate = today;
    FAnchorDate = today;
    FSortColumns.clear();
    for (TWhichTable table : {tbTable, tbExclude}) {
        if (TDocumentGridTree* tree = TreeOfTable(table))
            tree->Header()->SetSortColumn(NoColumn);
    }
    FUntitled = true;
    FPendingChanges = false;
    SetDocumentFileName(TranslateText(QStringLiteral("New Table")) + QStringLiteral(".orv"));
    {
        // Nothing of the old document can come back through Undo.
        TUndoSuspendGuard quiet(*FUndoRedo);
        FUndoRedo->Clear();
        // The overlaps first: they go with the entries, all at once.
        ForgetEveryOverlap();
        ClearTable(tbTable);
        ClearTable(tbExclude);
        SetMinUnit(0);
        SetColumnWidth(8);
        SetFontSize(10);
        FColorsTasks = {0xFFFFFF, 0x00FFFF, 0x00BF00};
        FColorsAbsent = {0xF0E5CC, 0xE0CA92, 0x978762};
        RepaintColorPanels();
        ClearResourceGroups();
        SetGroupTabIndex(0);
        FRowSets.clear();
        SetRowSet(rsTopMiddleBottom);
        InitDefaultTable(tbTable);
        InitDefaultTable(tbExclude);
    }
    FDefaultHolidayReason = TranslateText(QStringLiteral("Holiday"));
    FDefaultCalcWorkdays = 1;
    FLastEntryId = 0;
    FDateRangeDirty = true;
    SetModified(false);
}
