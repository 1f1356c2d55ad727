// The colour legends of the two tables and the entry counts of the status bar.
#include "document/Helper.h"
#include "document/Language.h"
#include "views/MainFormViews.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include "platform/HintShadow.h"

#include <QToolTip>

namespace {

// Paints a strip of coloured cells for each table, turns a point on a strip into an item number,
// and derives the status bar's counts. Painting, hints and presses all divide the panel's width by
// LegendItemCount, so a cell answers where it is drawn. FitLegends sets the widths before the
// cells are painted, and both painting and pressing fill up a colour list that is too short before
// indexing it. The counts need no legend: they combine the active table, the group tab and the
// filters.
constexpr int LegendSlotWidth = 20;
// The narrowest slot a legend shrinks to while the room allows it.
constexpr int LegendMinimumSlotWidth = 4;
// The gap between the two legends.
constexpr int LegendGap = 10;

// Mouse presses and moves of a legend panel.
class TLegendHook : public QObject
{
public:
    // The panel is passed as parent, so the hook is destroyed with the panel its handlers refer
    // to.
    TLegendHook(QObject* parent, std::function<void(QMouseEvent*)> press, std::function<void(QMouseEvent*)> move)
        : QObject(parent), FPress(std::move(press)), FMove(std::move(move))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            FPress(static_cast<QMouseEvent*>(event));
        else if (event->type() == QEvent::MouseMove)
            FMove(static_cast<QMouseEvent*>(event));
        // The base class returns false, so the panel still receives the events the handlers have
        // seen.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QMouseEvent*)> FPress;
    std::function<void(QMouseEvent*)> FMove;
};

} // namespace

// Both panels start hidden, and the widths given here are only starting values: each paint runs
// FitLegends, which replaces them.
void TMainFormViews::CreateLegends()
{
    const auto make = [this](const char* name, TWhichTable table, int width) {
        auto* panel = new TCanvasPanel(this);
        panel->setObjectName(QLatin1String(name));
        panel->resize(width, 17);
        // Without tracking, Qt delivers moves only while a button is held, and hovering would
        // never bring up a hint.
        panel->setMouseTracking(true);
        panel->hide();
        panel->OnPaint = [this, table](QWidget*) { ColorPanelPaint(table); };
        panel->installEventFilter(new TLegendHook(
            panel,
            [this, table](QMouseEvent* event) {
                ColorPanelMouseDown(table, event->button(), event->position().toPoint());
            },
            [this, table, panel](QMouseEvent* event) {
                // Item names come from documents: the hint shows them as typed.
                const QString text = ColorPanelHint(table, event->position().toPoint().x());
                // An empty text stays unconverted: the conversion puts paragraph tags even around
                // nothing, and the tool tip would no longer be empty.
                const QString hint = text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
                // The stored tool tip serves as the memory of the last hint, so moving within one
                // cell does not hide and show it again.
                if (hint != panel->toolTip()) {
                    panel->setToolTip(hint);
                    HintWindow::HideText();
                    if (!text.isEmpty())
                        HintWindow::ShowText(event->globalPosition().toPoint(), text, panel);
                }
            }));
        return panel;
    };
    FItemColorPanel = make("ItemColorPanel", tbTable, 185);
    FHolidayColorPanel = make("HolidayColorPanel", tbExclude, 131);
    FColorPicker = new TColorPickerPopup(this);
    FColorPicker->SetTranslate([](const QString& text) { return TranslateText(text); });
}

// Absences have as many slots as colours. Tasks have one per item of the colour column, and fall
// back on the number of colours when the column is absent or its list is empty.
int TMainFormViews::LegendItemCount(TWhichTable table) const
{
    if (table == tbExclude)
        return int(const_cast<TMainFormViews*>(this)->ColorsAbsent().size());
    const int column = ColumnOfRole(tbTable, TColumnRole::Color);
    const int items = column >= 0 ? GetColumnItems(tbTable, column).Count() : 0;
    return items > 0 ? items : int(const_cast<TMainFormViews*>(this)->ColorsTasks().size());
}

// Returns -1 for the gap after a cell and for the pixels left over by the division. With width 103
// and 5 items a slot is 20 wide: x = 47 gives item 2, x = 57 lies in the gap (17 >= 15), and x =
// 101 gives slot 5, which does not exist.
int TMainFormViews::LegendItemAt(TWhichTable table, int x, int width) const
{
    const int n = LegendItemCount(table);
    if (n <= 0 || x < 0)
        return -1;
    const int s = width / n;
    // A panel with fewer pixels than items has slots of width 0, which the next division cannot
    // take.
    if (s <= 0)
        return -1;
    const int i = x / s;
    if (i >= n || x % s >= 3 * s / 4)
        return -1;
    return i;
}

void TMainFormViews::ColorPanelPaint(TWhichTable table)
{
    TCanvasPanel* panel = table == tbTable ? FItemColorPanel.data() : FHolidayColorPanel.data();
    if (!panel || !panel->Canvas())
        return;
    QPainter& painter = *panel->Canvas()->Handle();
    painter.fillRect(panel->rect(), ColorToQColor(clBtnFace));
    const int n = LegendItemCount(table);
    if (n <= 0)
        return;
    std::vector<TColor>& colors = table == tbTable ? ColorsTasks() : ColorsAbsent();
    // The items can outnumber the colours; the loop below indexes the list up to n - 1.
    if (int(colors.size()) < n)
        AppendDefaultColors(colors, n);
    // This may resize the panel, so its width is read only afterwards.
    FitLegends();
    const int w = panel->width();
    const int s = w / n;
    // Cells of the items the selected entries hold flash with their bars.
    std::vector<bool> flashing(size_t(n), false);
    // Entries are walked only while the flash timer runs, and only for the active table, whose
    // selection is the one that flashes.
    if (FlashSelectedTimer().isActive() && table == GetActiveTable()) {
        ForEachEntry(table, esSelected, [&](TEntryData* entry) {
            if (entry->ColorIndex() >= 0 && entry->ColorIndex() < n)
                flashing[size_t(entry->ColorIndex())] = true;
        });
    }
    for (int i = 0; i < n; ++i) {
        TColor color = colors[size_t(i)];
        if (flashing[size_t(i)])
            color = FlashedColor(color);
        // Three quarters of the slot are cell and the rest is gap, the same split LegendItemAt
        // tests: a slot of 20 has a cell of 15.
        const QRect cell(i * s, 0, 3 * s / 4, panel->height());
        painter.fillRect(cell, ColorToQColor(color));
        // Light top and left edges with dark bottom and right ones make the cell look raised.
        painter.setPen(ColorToQColor(clBtnHighlight));
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
        painter.setPen(ColorToQColor(clBtnShadow));
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        painter.drawLine(cell.topRight(), cell.bottomRight());
    }
}

// Tasks are fitted first, leaving the absences at least their narrowest slots. With 5 tasks, 3
// absences and a room of 90 from x = 0, tasks get min(100, 90 - 10 - 12) = 68; absences start at
// 78 and get the remaining 12, 4 per slot.
void TMainFormViews::FitLegends()
{
    if (!FItemColorPanel || !FHolidayColorPanel)
        return;
    // The holder is what the tool bar gives the legends: a legend reaches
    // no further than its right edge.
    const auto room = [](const QWidget* panel) {
        const QWidget* holder = panel->parentWidget();
        return holder ? holder->width() - panel->x() : panel->width();
    };
    // Never narrower than a pixel per slot, nor wider than its slots want.
    const auto fit = [](int cells, int available) {
        return std::max(std::min(cells * LegendSlotWidth, available), cells);
    };
    // An empty legend counts as one item, so its panel keeps a width above zero.
    const int tasks = std::max(LegendItemCount(tbTable), 1);
    const int absences = std::max(LegendItemCount(tbExclude), 1);
    const int tasksWidth = fit(tasks, room(FItemColorPanel) - LegendGap - absences * LegendMinimumSlotWidth);
    // Geometry is touched only when it differs: this runs during painting, and an unconditional
    // resize could keep asking for new paints.
    if (FItemColorPanel->width() != tasksWidth)
        FItemColorPanel->resize(tasksWidth, FItemColorPanel->height());
    const int left = FItemColorPanel->x() + tasksWidth + LegendGap;
    if (FHolidayColorPanel->x() != left)
        FHolidayColorPanel->move(left, FHolidayColorPanel->y());
    // The room is measured from the panel's x, so this has to follow the move.
    const int absencesWidth = fit(absences, room(FHolidayColorPanel));
    if (FHolidayColorPanel->width() != absencesWidth)
        FHolidayColorPanel->resize(absencesWidth, FHolidayColorPanel->height());
}

QString TMainFormViews::ColorPanelHint(TWhichTable table, int x) const
{
    const TCanvasPanel* panel = table == tbTable ? FItemColorPanel.data() : FHolidayColorPanel.data();
    const int column = ColumnOfRole(table, TColumnRole::Color);
    if (!panel || column < 0)
        return QString();
    const int i = LegendItemAt(table, x, panel->width());
    const TCommaText items = TCommaText::CreateFromStrings(GetColumnItems(table, column));
    // Slots may stand for bare colours without an item behind them; those give no hint.
    if (i < 0 || i >= items.Count())
        return QString();
    return TranslateFormat(table == tbTable ? QStringLiteral("Table Tasks: %s") : QStringLiteral("Table Absent Days: %s"),
                           {items.GetSubSubItem(i, 0, 0)});
}

// The right button edits the colour of the item in either legend. The left button assigns the item
// to the selected entries, and works only in the active table's legend.
void TMainFormViews::ColorPanelMouseDown(TWhichTable table, Qt::MouseButton button, const QPoint& point)
{
    TCanvasPanel* panel = table == tbTable ? FItemColorPanel.data() : FHolidayColorPanel.data();
    if (!panel)
        return;
    const int i = LegendItemAt(table, point.x(), panel->width());
    if (i < 0)
        return;
    std::vector<TColor>& colors = table == tbTable ? ColorsTasks() : ColorsAbsent();
    if (int(colors.size()) <= i)
        AppendDefaultColors(colors, i + 1);
    if (button == Qt::RightButton) {
        // LegendItemAt has found an item, so the count is above zero here. The picker is anchored
        // at the left edge of the pressed slot.
        const int s = panel->width() / LegendItemCount(table);
        FColorPicker->SetAnchor(QRect(panel->mapToGlobal(QPoint(i * s, 0)), panel->size()));
        FColorPicker->SetSelectedColor(colors[size_t(i)]);
        FColorPicker->AdjustWindow();
        if (FColorPicker->Exec() != TColorPickerPopup::mrOk)
            return;
        colors[size_t(i)] = FColorPicker->SelectedColor();
        panel->update();
        // The cached bar pictures still hold the old colour.
        ForEachEntry(table, esAll, [this](TEntryData* entry) { RelayoutEntry(entry); });
        InvalidateTimeCharts(false);
        SetModified(true);
        return;
    }
    if (button != Qt::LeftButton || table != GetActiveTable())
        return;
    // The item number goes into the edit values first; ApplyItemToEntry is then given nothing but
    // the entry.
    SetEditValues(ColumnOfRole(table, TColumnRole::Color), QString(), i);
    // The guard lives until the method returns, so the changes to all the selected entries fall
    // into one undo group.
    const TUndoGroupGuard group(*this);
    ForEachEntry(table, esSelected, [this](TEntryData* entry) { ApplyItemToEntry(entry); });
}

// --- Counts ----------------------------------------------------------------------------------------------------------------

int TMainFormViews::GetTableTotal(TWhichTable table) const
{
    return GetEntryCount(table);
}

int TMainFormViews::GetVisibleEntryCount(TWhichTable table) const
{
    // Each entry is a row of its table: while every row is a child of the
    // root, the rows shown are the entries no filter hides, and the tree
    // keeps their count. The counts follow every added or removed entry.
    if (const TDocumentGridTree* tree = TreeOfTable(table);
        tree && tree->RootNodeCount() == tree->TotalCountNoInit())
        return int(tree->VisibleCount());
    // With nested rows the tree's count no longer stands for the entries, so each entry is asked
    // in turn.
    int count = 0;
    const_cast<TMainFormViews*>(this)->ForEachEntry(table, esAll, [&](TEntryData* entry) {
        if (!IsEntryHidden(entry))
            ++count;
    });
    return count;
}

int TMainFormViews::GetGroupEntryCount(TWhichTable table) const
{
    // An entry is in the group when its position has a row there, or when
    // it has no position ("*"); the chart's index knows how many entries
    // each position holds.
    const std::vector<int32_t>& rows = PositionRows();
    const std::optional<size_t> inGroup =
        const_cast<TMainFormViews*>(this)->FRowIndex.CountByPosition(table, [&rows](int32_t p) {
            return p == UnassignedPosition || (p >= 0 && size_t(p) < rows.size() && rows[size_t(p)] >= 0);
        });
    // The index may have no answer; the entries are then counted one by one.
    if (inGroup)
        return int(*inGroup);
    int outside = 0;
    const_cast<TMainFormViews*>(this)->ForEachEntry(table, esAll, [&](TEntryData* entry) {
        const int32_t row = EntryRow(entry);
        // Row -9 is not counted as outside, so such entries remain in the group's number.
        if (row < 0 && row != -9)
            ++outside;
    });
    return GetTableTotal(table) - outside;
}

void TMainFormViews::UpdateStatusCounts()
{
    // While busy the old counts stay on display.
    if (IsBusy())
        return;
    const TWhichTable table = GetActiveTable();
    const int tab = GetGroupTabIndex();
    // The caption the selected group tab shows; the group's name without tabs.
    QString group = tab >= 0 && tab < GroupNames().size() ? GroupNames()[tab] : QString();
    if (FTabControl1 && tab >= 0 && tab < FTabControl1->count())
        group = FTabControl1->tabText(tab);
    FStatusCounts = {
        TranslateFormat(QStringLiteral("Table total: %s"), {QString::number(GetTableTotal(table))}),
        TranslateFormat(QStringLiteral("in %s: %s"), {group, QString::number(GetGroupEntryCount(table))}),
        TranslateFormat(QStringLiteral("filtered: %s"), {QString::number(GetVisibleEntryCount(table))}),
    };
    ShowStatusCounts(FStatusCounts);
}
