// The two table views: their page control, what their cells show, how their
// rows sort, what a header click does and what follows a selection change.
#include "views/MainFormViews.h"

#include "components/GridTrees/GridTreeAccessible.h"
#include "document/DateRoutines.h"
#include "document/DocumentChanges.h"
#include "document/Helper.h"
#include "document/Language.h"
#include "document/WorkProgress.h"
#include "platform/FormatSettings.h"
#include "platform/LargeText.h"
#include "views/SortOrder.h"

#include <QAccessible>
#include <QAction>
#include <QPainter>
#include <QSplitter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace {

// The least width of a column that is not the one filling the table.
constexpr int DefaultColumnMinWidth = 10;

// The rows' height the tables were drawn with.
constexpr int DrawnRowHeight = 18;
constexpr char DrawnHeaderHeight[] = "drawnHeaderHeight";

// With large text the rows and the header are as high as a line of the
// tree's font needs; otherwise they keep the heights they were drawn with.
void FitTreeToFont(TBaseGridTree& tree)
{
    if (!tree.property(DrawnHeaderHeight).isValid())
        tree.setProperty(DrawnHeaderHeight, tree.Header()->DefaultHeight());
    const int drawnHeader = tree.property(DrawnHeaderHeight).toInt();
    const bool large = LargeTextFactor(tree.font()) > 1.0;
    const int line = QFontMetrics(tree.font()).height();
    const int rows = std::clamp(large ? std::max(DrawnRowHeight, line + 4) : DrawnRowHeight, 1, 1000);
    tree.Header()->SetDefaultHeight(large ? std::max(drawnHeader, line + 6) : drawnHeader);
    if (rows == tree.DefaultNodeHeight())
        return;
    const TGridTreeUpdateScope update(tree);
    tree.SetDefaultNodeHeight(uint16_t(rows));
    for (PGridNode node = tree.GetFirst(); node; node = tree.GetNext(node))
        tree.SetNodeHeight(node, uint16_t(rows));
}

// Tells a reader of the table cells whose texts changed.
void AnnounceChangedCells(TMainFormViews& views, const TDocumentChanges& changes)
{
    if (!QAccessible::isActive())
        return;
    for (const TDocumentChanges::TChanged& changed : changes.Changed) {
        TDocumentGridTree* tree = changed.Entry ? views.TreeOfTable(changed.Entry->Table()) : nullptr;
        if (!tree)
            continue;
        for (const int column : changed.Columns)
            NotifyGridTreeCellChanged(tree, changed.Entry->Node(), column);
    }
}

// An invalid row's text is italic, a selected row's bold.
void SetCellFontStyle(const TMainFormViews& views, TBaseGridTree* sender, TCanvas& canvas, PGridNode node)
{
    const TEntryData* entry = views.EntryOfNode(sender, node);
    if (!entry)
        return;
    TFontStyles style = canvas.Font().Style();
    if (!views.IsEntryValid(entry))
        style |= fsItalic;
    if (sender->Selected(node))
        style |= fsBold;
    canvas.Font().SetStyle(style);
}

} // namespace

void TMainFormViews::InitTables()
{
    // The splitter's button folds the chart above it, so that the tables
    // take the window; the View menu's table item gives the chart all of it.
    auto* splitter = new TCollapsibleSplitter(Qt::Vertical, TSplitterNeighbour::Before, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(SplitterThickness);
    FSplitter1 = splitter;
    FPageControl1 = new QTabWidget(splitter);
    FPageControl1->setObjectName(QStringLiteral("PageControl1"));
    FPageControl1->setDocumentMode(true);
    splitter->addWidget(FTimeChartPanel);
    splitter->addWidget(FPageControl1);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    FPageControl1->addTab(GridStringTree1, TranslateText(QStringLiteral("Tasks")));
    FPageControl1->addTab(GridStringTree2, TranslateText(QStringLiteral("Absent Days")));
    setCentralWidget(splitter);
    FHeaderImages = CreateHeaderImages();
    // The page control shows the current page's tree and hides the other:
    // a hidden page takes no focus.
    for (TDocumentGridTree* tree : {GridStringTree1.data(), GridStringTree2.data()}) {
        FitTreeToFont(*tree);
        OnFontChange(tree, [tree] { FitTreeToFont(*tree); });
        // A flat list under a visible header, each column showing its filter glyph.
        tree->Header()->SetImages(FHeaderImages);
        tree->Header()->SetOptions(tree->Header()->Options() | hoVisible | hoShowImages);
        TCustomGridTreeOptions& options = tree->TreeOptions();
        options.SetPaintOptions(options.PaintOptions() & ~(toShowRoot | toShowTreeLines));
        tree->OnCompareNodes = [this](TBaseGridTree* sender, PGridNode a, PGridNode b, TColumnIndex column,
                                      int& result) { GridStringTreeCompareNodes(sender, a, b, column, result); };
        // A selected row is drawn bold: while a column's width is fitted to
        // its content every row is measured so, so that the width holds
        // whichever rows are selected.
        auto fitting = std::make_shared<bool>(false);
        tree->OnPaintText = [this, fitting](TBaseGridTree* sender, TCanvas& canvas, PGridNode node,
                                            TColumnIndex column, TVSTTextType) {
            if (*fitting) {
                // Measured, a cell needs its font, not its colour: a fit
                // asks every row of every column.
                SetCellFontStyle(*this, sender, canvas, node);
                return;
            }
            GridStringTreePaintText(sender, canvas, node);
            // A key column's cell has a fixed light background: its text
            // stays dark under any desktop colours, light ones included.
            const TColumnRole role = RoleOfColumn(TableOfTree(sender), column);
            const bool keyCell = role == TColumnRole::Position || role == TColumnRole::Start ||
                                 role == TColumnRole::End || role == TColumnRole::Length ||
                                 role == TColumnRole::Color;
            if (keyCell && !sender->Selected(node) && ColorToQColor(canvas.Font().Color).lightness() > 160)
                canvas.Font().Color = clBlack;
        };
        tree->OnBeforeGetMaxColumnWidth = [fitting](TVTHeader*, TColumnIndex, bool&) { *fitting = true; };
        tree->OnAfterGetMaxColumnWidth = [fitting](TVTHeader*, TColumnIndex, int&) { *fitting = false; };
        tree->OnMeasureTextWidth = [this, fitting](TBaseGridTree*, TCanvas& canvas, PGridNode, TColumnIndex,
                                                   const QString& text, int& extent) {
            // Fitting the columns of a document being opened is part of the
            // open. Abandoned there, the fit ends without its closing event:
            // the cells must not stay measured (and painted) as in a fit.
            try {
                OpenStep(TOpenStage::Deriving, 0, 0);
            } catch (...) {
                *fitting = false;
                throw;
            }
            const TFontStyles style = canvas.Font().Style();
            if (!*fitting)
                return;
            if (style & fsBold)
                return;
            canvas.Font().SetStyle(style | fsBold);
            extent = std::max(extent, canvas.TextWidth(text));
            canvas.Font().SetStyle(style);
        };
        tree->OnBeforeCellPaint = [this](TBaseGridTree* sender, TCanvas& canvas, PGridNode node, TColumnIndex column,
                                         TBaseGridTree::TVTCellPaintMode mode, const QRect& cellRect, QRect&) {
            // The cell's background leaves its content where it is: asked
            // for the content's margin, as a column fit asks of every row,
            // there is nothing to paint.
            if (mode == TBaseGridTree::cpmGetContentMargin)
                return;
            GridStringTreeBeforeCellPaint(sender, canvas, node, column, cellRect);
        };
        tree->OnAfterCellPaint = [this](TBaseGridTree* sender, TCanvas& canvas, PGridNode node, TColumnIndex,
                                        const QRect& cellRect) {
            GridStringTreeAfterCellPaint(sender, canvas, node, cellRect);
        };
        tree->OnHeaderClick = [this, tree](TVTHeader*, const TVTHeaderHitInfo& hit) {
            GridStringTreeHeaderClick(tree, hit.Column, hit.Button, hit.X, hit.Y);
        };
        tree->OnChange = [this](TBaseGridTree* sender, PGridNode node) { GridStringTreeChange(sender, node); };
        tree->OnClick = [this](TBaseGridTree* sender) { GridStringTreeClick(sender); };
        tree->OnGetPopupMenu = [this](TBaseGridTree* sender, PGridNode node, TColumnIndex, QPoint pos,
                                      bool& askParent, QMenu*& menu) {
            askParent = false;
            menu = nullptr;
            GridStringTreeGetPopupMenu(sender, node, pos);
        };
    }
    // A reader hears of the cells whose texts changed, whoever changed them.
    connect(&Document(), &TDocument::Changed, this,
            [this](const TDocumentChanges& changes) { AnnounceChangedCells(*this, changes); });
    // The page control tells of a change only once the new page shows; the
    // page shown until then is tracked, so that it is saved first whether a
    // click, a key or the program changed the page.
    FShownPage = FPageControl1->currentIndex();
    connect(FPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        PageAboutToChange(index);
        PageControl1Change(nullptr);
    });
}

void TMainFormViews::PageAboutToChange(int index)
{
    if (index == FShownPage || index < 0)
        return;
    PageControl1Changing();
    FShownPage = index;
}

QList<QPixmap> TMainFormViews::CreateHeaderImages()
{
    // Only the sort arrows and the filter glyphs are drawn; the other places stay empty.
    QList<QPixmap> images(UnfilteredImage + 1);
    for (const int index : {SortAscendingImage, SortDescendingImage}) {
        QPixmap arrow(16, 16);
        arrow.fill(Qt::transparent);
        QPainter painter(&arrow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x40, 0x40, 0x40));
        const bool up = index == SortAscendingImage;
        const QPointF tip(8, up ? 4 : 12);
        const double base = up ? 11 : 5;
        painter.drawPolygon(QPolygonF{tip, QPointF(3, base), QPointF(13, base)});
        images[index] = arrow;
    }
    // The filter glyphs are as wide as the strip at a column's left edge
    // that opens the filter (the header places them 6 pixels in), so the
    // glyph shows where the click lands.
    const QSize glyph(12, 16);
    {
        // Filtered: a solid funnel.
        QPixmap funnel(glyph);
        funnel.fill(Qt::transparent);
        QPainter painter(&funnel);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x10, 0x30, 0x80), 1));
        painter.setBrush(QColor(0x20, 0x60, 0xC8));
        painter.drawPolygon(QPolygonF{QPointF(0.5, 3.5), QPointF(11.5, 3.5), QPointF(7.5, 8.5), QPointF(7.5, 13.5),
                                      QPointF(4.5, 11.5), QPointF(4.5, 8.5)});
        images[FilteredImage] = funnel;
    }
    {
        // Not filtered: a faint drop-down mark that says a filter can be chosen.
        QPixmap mark(glyph);
        mark.fill(Qt::transparent);
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xA8, 0xA8, 0xA8), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF{QPointF(3, 7), QPointF(6, 10), QPointF(9, 7)});
        images[UnfilteredImage] = mark;
    }
    return images;
}

int TMainFormViews::GetPageIndex() const
{
    return FPageControl1 ? FPageControl1->currentIndex() : TMainFormDocument::GetPageIndex();
}

void TMainFormViews::SetPageIndex(int index)
{
    if (FPageControl1)
        PageAboutToChange(index);
    TMainFormDocument::SetPageIndex(index);
    if (FPageControl1) {
        const QSignalBlocker quiet(FPageControl1);
        FPageControl1->setCurrentIndex(index);
    }
}

void TMainFormViews::ActionNewExecute(QObject* sender)
{
    TMainFormDocument::ActionNewExecute(sender);
    for (auto& keys : FSortColumns)
        keys.clear();
    for (auto& selected : FSelectedEntries)
        selected.clear();
}

void TMainFormViews::AutoFitColumns(TWhichTable table)
{
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return;
    TVTHeader* header = tree->Header();
    TGridTreeColumns& columns = header->Columns();
    // Every column takes the width its content needs, the last one included ...
    header->SetOptions(header->Options() & ~hoAutoResize);
    for (TColumnIndex c = 0; c < columns.Count(); ++c)
        columns.Items(c).SetMinWidth(DefaultColumnMinWidth);
    header->AutoFitColumns(false, smaUseColumnOption, -1, -1);
    // ... then the last one also takes what is left of the table's width,
    // never less than its content, so that no empty band stays at the right.
    const TColumnIndex last = columns.GetLastVisibleColumn();
    if (last < 0)
        return;
    columns.Items(last).SetMinWidth(columns.Items(last).Width());
    header->SetAutoSizeIndex(last);
    header->SetOptions(header->Options() | hoAutoResize);
}

void TMainFormViews::AutoFitTableColumns()
{
    AutoFitColumns(tbTable);
    AutoFitColumns(tbExclude);
}

void TMainFormViews::UpDownRowHeightChangingEx(TUpDownDirection direction)
{
    const int step = direction == TUpDownDirection::Up ? -1 : (direction == TUpDownDirection::Down ? 1 : 0);
    SetFontSize(ScaledFontSize() + step);
}

// --- Cells ----------------------------------------------------------------------------------------------

void TMainFormViews::GridStringTreePaintText(TBaseGridTree* sender, TCanvas& canvas, PGridNode node)
{
    const TEntryData* entry = EntryOfNode(sender, node);
    if (!entry)
        return;
    if (IsOverlapping(entry))
        canvas.Font().Color = 0x0000FF;
    SetCellFontStyle(*this, sender, canvas, node);
}

void TMainFormViews::GridStringTreeBeforeCellPaint(TBaseGridTree* sender, TCanvas& canvas, PGridNode /*node*/,
                                                   TColumnIndex column, const QRect& cellRect)
{
    switch (RoleOfColumn(TableOfTree(sender), column)) {
    case TColumnRole::Position:
    case TColumnRole::Start:
    case TColumnRole::End:
    case TColumnRole::Length:
    case TColumnRole::Color:
        canvas.Brush().Style = bsSolid;
        canvas.Brush().Color = 0xF0E5CC;
        canvas.Pen().Color = 0xF0E5CC;
        canvas.FillRect(cellRect);
        break;
    default:
        break;
    }
}

void TMainFormViews::GridStringTreeAfterCellPaint(TBaseGridTree* sender, TCanvas& canvas, PGridNode node,
                                                  const QRect& cellRect)
{
    const TEntryData* entry = EntryOfNode(sender, node);
    if (entry && !IsEntryValid(entry))
        DrawWavyLine(canvas, cellRect.left(), cellRect.bottom(), cellRect.width(), 0);
}

// --- Sorting ----------------------------------------------------------------------------------------------

void TMainFormViews::GridStringTreeCompareNodes(TBaseGridTree* sender, PGridNode node1, PGridNode node2,
                                                TColumnIndex column, int& result)
{
    result = 0;
    if (column < 0)
        return;
    const TEntryData* a = EntryOfNode(sender, node1);
    const TEntryData* b = EntryOfNode(sender, node2);
    if (!a || !b)
        return;
    const bool validA = IsEntryValid(a);
    const bool validB = IsEntryValid(b);
    if (validA != validB) {
        // Invalid rows come first whichever way the column sorts.
        const bool ascending = sender->Header()->SortDirection() == sdAscending;
        const int aAfterB = validA ? 1 : -1;
        result = ascending ? aAfterB : -aAfterB;
        return;
    }
    const auto sign = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    const TWhichTable table = TableOfTree(sender);
    const QString textA = GetCellText(a, column);
    const QString textB = GetCellText(b, column);
    switch (GetColumnType(table, column)) {
    case TColumnType::Date: {
        const auto date = [this](const QString& text) {
            try {
                return CellTextToDateTime(text);
            } catch (const std::exception&) {
                return 0.0;
            }
        };
        result = sign(date(textA), date(textB));
        break;
    }
    case TColumnType::Number:
        result = sign(CellNumber(textA).value_or(0), CellNumber(textB).value_or(0));
        break;
    default: {
        const int order = QString::compare(textA, textB, Qt::CaseInsensitive);
        result = order < 0 ? -1 : (order > 0 ? 1 : 0);
        break;
    }
    }
}

void TMainFormViews::ActionSortExecute(QObject* /*sender*/)
{
    const TWhichTable table = GetActiveTable();
    const int column = FHeaderColumn;
    THeaderData* header = HeaderDataOfColumn(table, column);
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!header || !tree)
        return;
    header->SortDirection = header->SortDirection ? 0 : 1;
    std::vector<TSortKey>& keys = FSortColumns[table == tbExclude];
    if (keys.size() >= 2 || (keys.size() == 1 && keys.front().Column != column)) {
        QString text = TranslateText(QStringLiteral("Keep existing sort?")) + QLatin1Char('\r');
        for (size_t i = 0; i < keys.size(); ++i) {
            text += QLatin1Char('\r') + GetColumnCaption(table, keys[i].Column);
            if (i == 0)
                text += QStringLiteral("  ") + TranslateText(QStringLiteral("Main Index"));
        }
        if (AskUser(text, mtConfirmation, MsgButton(mbYes) | MsgButton(mbNo)) != mrYes)
            keys.clear();
    }
    bool found = false;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        if (it->Column != column)
            continue;
        it->Direction = it->Direction == sdAscending ? sdDescending : sdAscending;
        found = true;
    }
    if (!found)
        keys.push_back({column, header->SortDirection ? sdDescending : sdAscending});
    if (FSortMenu) {
        // Only the sorted column's item shows its direction.
        const QPixmap& arrow = FHeaderImages.at(header->SortDirection ? SortDescendingImage : SortAscendingImage);
        for (QAction* item : FSortMenu->actions())
            item->setIcon(item->data().toInt() == column ? QIcon(arrow) : QIcon());
    }
    ApplySortKeys(table);
}

void TMainFormViews::MoveSortKeys(TWhichTable table, const std::vector<int>& newIndexOfOld)
{
    std::vector<TSortKey>& keys = FSortColumns[table == tbExclude];
    std::vector<TSortKey> moved;
    for (const TSortKey& key : keys) {
        const int column = key.Column >= 0 && size_t(key.Column) < newIndexOfOld.size()
                               ? newIndexOfOld[size_t(key.Column)]
                               : -1;
        if (column >= 0)
            moved.push_back({column, key.Direction});
    }
    keys = std::move(moved);
}

void TMainFormViews::ApplySortKeys(TWhichTable table)
{
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree)
        return;
    const std::vector<TSortKey>& keys = FSortColumns[table == tbExclude];
    if (keys.empty())
        tree->Header()->SetSortColumn(NoColumn);
    // The sort is stable: sorting by the last key first leaves key 0 the
    // main order and the later keys breaking its ties.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        tree->Header()->SetSortColumn(it->Column);
        tree->Header()->SetSortDirection(it->Direction);
        SortByColumn(table, it->Column, it->Direction);
    }
    // The rows went elsewhere: a filter pass under way takes them as they are now.
    if (FFilterPasses[table == tbExclude].Active)
        FFilterPasses[table == tbExclude].Collect = true;
}

namespace {

// A row's sort key as the comparison of two rows reads it; a text key
// stands apart, by the row's place.
struct TSortRow
{
    double Value = 0;
    uint32_t Place = 0;
    bool Valid = false;
};

// What reading a cell's text as a date or a number depends on besides the
// document: the format settings in force and, for a date without its year or
// month, today.
struct TKeyReading
{
    QChar Decimal;
    QChar DateSeparator;
    QChar TimeSeparator;
    QString ShortDateFormat;
    QString AM;
    QString PM;
    QStringList ShortMonthNames;
    double Today = 0;

    static TKeyReading Now()
    {
        const TFormatSettings& format = FormatSettings();
        return {format.DecimalSeparator, format.DateSeparator, format.TimeSeparator,  format.ShortDateFormat,
                format.TimeAMString,     format.TimePMString,  format.ShortMonthNames, std::trunc(DateClockNow())};
    }
    bool operator==(const TKeyReading&) const = default;
};

// The rows of a table in the order its last sort left them, kept beside the
// tree (and gone with it) while no chain of its rows changes: the next sort
// takes them from here instead of walking the chain row by row, a walk that
// waits for each row in turn once the rows lie in memory out of their order.
class TSortedRowsMemo : public QObject
{
public:
    using QObject::QObject;
    std::vector<PGridNode> Rows;
    uint64_t Changes = 0;
    // The entries of Rows, beside them in the same order, while the document
    // announces no change: a sort by another column reads the rows' entries
    // without fetching each node first.
    std::vector<const TEntryData*> Entries;
    int64_t EntriesNotices = -1;

    // Each row's key of the column sorted last, beside Rows in the same
    // order, while the document announces no change: a click on the same
    // column again needs neither the rows' entries nor their cells, which lie
    // anywhere in memory.
    struct TKeys
    {
        bool Held = false;
        int Column = -1;
        TColumnType Type = TColumnType::Text;
        TSortDirection Direction = sdAscending;
        int64_t Notices = 0;
        TKeyReading Reading;
        // In the order of Rows; a text's key is its rank among the column's texts.
        std::vector<TSortRow> Rows;
    } Keys;

    static TSortedRowsMemo& Of(TBaseGridTree& tree)
    {
        // No meta-object of its own: found by its C++ type among the few children.
        for (QObject* child : tree.children()) {
            if (auto* memo = dynamic_cast<TSortedRowsMemo*>(child))
                return *memo;
        }
        return *new TSortedRowsMemo(&tree);
    }
    bool Holds(const TBaseGridTree& tree) const
    {
        return Changes == tree.SiblingOrderChanges() && Rows.size() == tree.RootNode()->ChildCount;
    }
    bool HoldsEntries(const TDocument& document) const
    {
        return Entries.size() == Rows.size() && EntriesNotices == document.NoticesSent() &&
               document.ChangeDepth() == 0;
    }
    bool HoldsKeys(int column, TColumnType type, const TDocument& document, const TKeyReading& reading) const
    {
        return Keys.Held && Keys.Column == column && Keys.Type == type && Keys.Notices == document.NoticesSent() &&
               document.ChangeDepth() == 0 && Keys.Rows.size() == Rows.size() && Keys.Reading == reading;
    }
};

// The distinct slots of a column's cells in the order they are met, each
// named by its number among them. The slots seen are marked in a zeroed
// table as long as the table's slots, whose untouched pages cost nothing.
class TDistinctSlots
{
public:
    explicit TDistinctSlots(uint32_t lastSlot)
        : FNumbers(static_cast<uint32_t*>(std::calloc(size_t(lastSlot) + 1, sizeof(uint32_t))))
    {
        if (!FNumbers)
            throw std::bad_alloc();
    }
    uint32_t Number(uint32_t slot)
    {
        uint32_t& number = FNumbers[slot];
        if (number == 0) {
            FSlots.push_back(slot);
            number = uint32_t(FSlots.size());
        }
        return number - 1;
    }
    const std::vector<uint32_t>& Slots() const { return FSlots; }

private:
    struct TFree
    {
        void operator()(uint32_t* numbers) const { std::free(numbers); }
    };
    std::unique_ptr<uint32_t[], TFree> FNumbers;
    std::vector<uint32_t> FSlots;
};

// A sort by the column whose keys the memo holds: the rows are in the
// order of their keys one way already; the other way they are put in the
// order a stable sort from here gives, without a comparison of two keys.
void SortByHeldKeys(TSortedRowsMemo& memo, TSortDirection direction)
{
    TSortedRowsMemo::TKeys& keys = memo.Keys;
    TBaseGridTree* tree = static_cast<TBaseGridTree*>(memo.parent());
    std::vector<PGridNode> sorted;
    std::vector<TSortRow> keyRows;
    // The held keys are good only while the document announces no change:
    // so are the held entries.
    std::vector<const TEntryData*> entries;
    const bool withEntries = memo.Entries.size() == memo.Rows.size();
    if (keys.Direction == direction) {
        // Sorted this way already: a stable sort leaves every row where it is.
        sorted = std::move(memo.Rows);
        keyRows = std::move(keys.Rows);
        entries = std::move(memo.Entries);
    } else {
        const size_t count = keys.Rows.size();
        const std::vector<TSortRow>& held = keys.Rows;
        const auto valid = [&held](uint32_t i) { return held[i].Valid; };
        const std::vector<uint32_t> order = ReversedSortOrder(
            uint32_t(count), valid, [&held](uint32_t a, uint32_t b) { return held[a].Value == held[b].Value; });
        sorted.reserve(count);
        keyRows.reserve(count);
        if (withEntries)
            entries.reserve(count);
        for (const uint32_t from : order) {
            sorted.push_back(memo.Rows[from]);
            keyRows.push_back(held[from]);
            if (withEntries)
                entries.push_back(memo.Entries[from]);
        }
    }
    memo.Rows.clear();
    memo.Entries.clear();
    keys.Held = false;
    if (!tree->ReorderChildren(tree->RootNode(), sorted)) {
        tree->SortTree(keys.Column, direction);
        return;
    }
    memo.Rows = std::move(sorted);
    memo.Entries = std::move(entries);
    memo.Changes = tree->SiblingOrderChanges();
    keys.Held = true;
    keys.Direction = direction;
    keys.Rows = std::move(keyRows);
}

} // namespace

void TMainFormViews::SortByColumn(TWhichTable table, int column, TSortDirection direction)
{
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree || column < 0)
        return;
    PGridNode root = tree->RootNode();
    const TColumnType type = GetColumnType(table, column);
    const bool byValue = type == TColumnType::Date || type == TColumnType::Number;
    const bool ascending = direction == sdAscending;
    TSortedRowsMemo& memo = TSortedRowsMemo::Of(*tree);
    // Keys read now are good until the next notice; one that goes out while
    // the rows are handed over (an edit ended) already outdates them.
    const int64_t notices = Document().NoticesSent();
    const TKeyReading reading = TKeyReading::Now();
    if (memo.Holds(*tree) && memo.HoldsKeys(column, type, Document(), reading)) {
        SortByHeldKeys(memo, direction);
        return;
    }
    // Each row's key is read once, not once per comparison, then the keys
    // are sorted as the comparison of two rows orders them. Rows of a tree
    // that nests them, or rows without an entry, are sorted by comparing rows.
    // One walk over the rows gathers their entries.
    std::vector<PGridNode> nodes;
    std::vector<const TEntryData*> entries;
    if (memo.Holds(*tree)) {
        if (memo.HoldsEntries(Document()))
            entries = std::move(memo.Entries);
        nodes = std::move(memo.Rows);
    } else {
        nodes.reserve(root->ChildCount);
        for (PGridNode node = root->FirstChild; node; node = node->NextSibling)
            nodes.push_back(node);
    }
    memo.Rows.clear();
    memo.Entries.clear();
    memo.Keys = {};
    if (entries.empty())
        entries.reserve(nodes.size());
    for (size_t i = entries.size(); i < nodes.size(); ++i) {
        // A node's links and its data (the entry) lie on two lines of memory.
        if (i + 32 < nodes.size()) {
            __builtin_prefetch(nodes[i + 32]);
            __builtin_prefetch(nodes[i + 32]->Data());
        }
        const PGridNode node = nodes[i];
        const TEntryData* entry = node->ChildCount == 0 ? EntryOfNode(tree, node) : nullptr;
        if (!entry) {
            tree->SortTree(column, direction);
            return;
        }
        entries.push_back(entry);
    }
    std::vector<TSortRow> rows(entries.size());
    uint32_t rankCount = 0;
    {
        TWorkProgress work(TranslateText(QStringLiteral("Sort Column")), TWorkProgress::TKind::ToTheEnd);
        const size_t count = entries.size();
        // The entries and their cells lie anywhere in memory. Each pass below
        // waits on one place per row, fetched some rows ahead of its turn, so
        // that many rows are under way at once: a pass that went from an
        // entry to its cells would wait on the entry first.
        constexpr size_t Ahead = 64;
        std::vector<const uint32_t*> slotPlaces(count);
        for (size_t i = 0; i < count; ++i) {
            // An entry's validity and its cells' count lie on two lines.
            if (i + Ahead < count) {
                __builtin_prefetch(entries[i + Ahead]);
                __builtin_prefetch(reinterpret_cast<const char*>(entries[i + Ahead]) + 64);
            }
            const TEntryData* entry = entries[i];
            TSortRow& row = rows[i];
            row.Place = uint32_t(i);
            row.Valid = IsEntryValid(entry);
            slotPlaces[i] = column < entry->CellCount() ? entry->CellSlots() + column : nullptr;
            TWorkProgress::Step(int64_t(i + 1), int64_t(count) * 2);
        }
        // Cells that hold one text hold one slot of their table's texts: each
        // row is first keyed by the number of its slot among the column's
        // distinct slots, and each distinct text is read (or ranked) once.
        std::vector<uint32_t> rowSlots(count);
        uint32_t lastSlot = TCellTexts::NoText;
        for (size_t i = 0; i < count; ++i) {
            if (i + Ahead < count && slotPlaces[i + Ahead])
                __builtin_prefetch(slotPlaces[i + Ahead]);
            const uint32_t slot = slotPlaces[i] ? *slotPlaces[i] : TCellTexts::NoText;
            rowSlots[i] = slot;
            lastSlot = std::max(lastSlot, slot);
        }
        slotPlaces = {};
        const TCellTexts& cellTexts = CellTexts(table);
        TDistinctSlots distinct(lastSlot);
        for (size_t i = 0; i < count; ++i)
            rowSlots[i] = distinct.Number(rowSlots[i]);
        const std::vector<uint32_t>& distinctSlots = distinct.Slots();
        // Each distinct slot's rank: keys that compare equal share a rank, so
        // that a stable sort by rank orders the rows as comparing their keys
        // does.
        std::vector<uint32_t> order(distinctSlots.size());
        std::iota(order.begin(), order.end(), 0u);
        std::vector<uint32_t> ranks(distinctSlots.size());
        const auto rank = [&](auto less) {
            std::sort(order.begin(), order.end(), less);
            uint32_t next = 0;
            for (size_t i = 0; i < order.size(); ++i) {
                if (i > 0 && less(order[i - 1], order[i]))
                    ++next;
                ranks[order[i]] = next;
            }
            rankCount = order.empty() ? 0 : next + 1;
        };
        if (byValue) {
            // A plan's dates repeat: each distinct text is read once. A text
            // that is no date or number counts as 0.
            std::vector<double> values(distinctSlots.size());
            const TDateTextMemo dates(*this);
            for (size_t d = 0; d < distinctSlots.size(); ++d) {
                const QString& text = cellTexts.At(distinctSlots[d]);
                values[d] = (type == TColumnType::Number ? CellNumber(text) : ReadCellDate(text)).value_or(0);
            }
            rank([&values](uint32_t a, uint32_t b) { return values[a] < values[b]; });
        } else {
            // Texts ranked by the comparison that orders them: equal texts
            // (case aside) share a rank.
            rank([&](uint32_t a, uint32_t b) {
                return QString::compare(cellTexts.At(distinctSlots[a]), cellTexts.At(distinctSlots[b]),
                                        Qt::CaseInsensitive) < 0;
            });
        }
        for (size_t i = 0; i < count; ++i) {
            rows[i].Value = ranks[rowSlots[i]];
            TWorkProgress::Step(int64_t(count + i + 1), int64_t(count) * 2);
        }
    }
    // The order of two rows: invalid rows first whichever way the column
    // sorts, then by the key; equal rows keep their order. The keys are
    // ranks, few against the rows: the rows are counted into their places
    // by key, in their order, which is a stable sort without a comparison.
    const auto bucket = [ascending, rankCount](const TSortRow& row) {
        const uint32_t key = uint32_t(row.Value);
        return size_t(row.Valid ? rankCount : 0) + (ascending ? key : rankCount - 1 - key);
    };
    std::vector<uint32_t> starts(size_t(rankCount) * 2 + 1, 0);
    for (const TSortRow& row : rows)
        ++starts[bucket(row) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<TSortRow> sortedRows(rows.size());
    for (const TSortRow& row : rows)
        sortedRows[starts[bucket(row)]++] = row;
    rows = std::move(sortedRows);
    // The gathered nodes go to the tree in their new order: no second walk
    // of its chain.
    std::vector<PGridNode> sorted;
    sorted.reserve(rows.size());
    for (const TSortRow& row : rows)
        sorted.push_back(nodes[row.Place]);
    if (!tree->ReorderChildren(root, sorted)) {
        tree->SortTree(column, direction);
        return;
    }
    memo.Rows = std::move(sorted);
    memo.Changes = tree->SiblingOrderChanges();
    // Keys read inside a bracket of changes may be changed again before the
    // bracket announces it; so may the rows' entries.
    if (Document().ChangeDepth() == 0) {
        memo.Entries.reserve(rows.size());
        for (const TSortRow& row : rows)
            memo.Entries.push_back(entries[row.Place]);
        memo.EntriesNotices = notices;
        TSortedRowsMemo::TKeys& keys = memo.Keys;
        keys.Held = true;
        keys.Column = column;
        keys.Type = type;
        keys.Direction = direction;
        keys.Notices = notices;
        keys.Reading = reading;
        keys.Rows = std::move(rows);
    }
}

// --- Header and selection ----------------------------------------------------------------------------------

void TMainFormViews::GridStringTreeHeaderClick(TBaseGridTree* sender, TColumnIndex column, Qt::MouseButton button,
                                               int x, int y)
{
    FHeaderColumn = column;
    int left = 0;
    int right = 0;
    sender->Header()->Columns().GetColumnBounds(column, left, right);
    if (button == Qt::LeftButton) {
        if (x - left < 18)
            ActionFilterExecute(nullptr);
        else
            ActionSortExecute(nullptr);
    } else if (button == Qt::RightButton) {
        PopupHeaderMenu(sender->mapToGlobal(QPoint(x, y)));
    }
}

void TMainFormViews::GridStringTreeChange(TBaseGridTree* sender, PGridNode node)
{
    const TWhichTable table = TableOfTree(sender);
    std::vector<TEntryData*>& selected = FSelectedEntries[table == tbExclude];
    if (TEntryData* entry = EntryOfNode(sender, node)) {
        const auto it = std::find(selected.begin(), selected.end(), entry);
        const bool listed = it != selected.end();
        if (sender->Selected(node) && !listed)
            selected.push_back(entry);
        else if (!sender->Selected(node) && listed)
            selected.erase(it);
        BarStale(entry);
        InvalidateEntry(entry, listed);
    }
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        BarStale(*it);
        InvalidateEntry(*it, true);
    }
    std::erase_if(selected, [this](TEntryData* entry) { return !IsEntrySelected(entry); });
    ResetFlashSelectedTimer();
    if (node && focusWidget() && focusWidget() != FTimeChart.data())
        ScrollEntryIntoView(EntryOfNode(sender, node));
    RequestEditorVisible(sender->SelectedCount() > 0);
    UpdateMultiSelectionEditor();
    // Keys on the chart change its selected bar: a reader hears of the new
    // one (not of the moment between clearing the old and taking the new).
    if (FTimeChart && FTimeChart->hasFocus() && sender->SelectedCount() > 0 && TableOfTree(sender) == GetActiveTable()) {
        QAccessibleEvent selection(FTimeChart.data(), QAccessible::Selection);
        selection.setChild(0);
        UpdateChartAccessibility(selection);
        QAccessibleEvent focus(FTimeChart.data(), QAccessible::Focus);
        focus.setChild(0);
        UpdateChartAccessibility(focus);
    }
}

void TMainFormViews::UpdateChartAccessibility(QAccessibleEvent& event)
{
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(&event);
}
