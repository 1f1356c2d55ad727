// The header's filter command: the filter popup loaded from a column's
// filter, and its choice stored back; the column submenus' commands.
#include "views/FilterPopup.h"
#include "views/MainFormViews.h"
#include "views/SortedTexts.h"

#include "components/AutocompletingEdit.h"
#include "document/CommaText.h"
#include "document/DateRoutines.h"
#include "document/Language.h"

#include <QDateEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Loads the filter stored for a header column into a popup and stores the user's choice back. The
// column travels in FHeaderColumn: FilterColumnCommand and SortByColumnCommand set it,
// ActionFilterExecute reads it to fill and show the popup, and ApplyFilterPopup reads it again
// once the popup's OnDeactivate callback runs. It therefore has to keep its value while the popup
// is open, and so does the active table, which is also asked for twice. An accepted choice goes to
// SetColumnFilter, which stores it and starts filtering the rows.
QDate DateOfValue(double value)
{
    // The zeros matter if decoding leaves them alone: QDate has no year 0, so the result is then
    // invalid and loadDate leaves the picker as it was.
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDateYMD(value, year, month, day);
    return QDate(year, month, day);
}

} // namespace

// FFilterPopup and the column's header data are dereferenced unchecked, so the caller makes sure
// of both first. The popup is reused from column to column, which is why edits that don't belong
// to the current filter are blanked here.
void TMainFormViews::SetupFilterPopup(TWhichTable table, int column)
{
    TFilterPopup& popup = *FFilterPopup;
    const TFilterParams filter = HeaderDataOfColumn(table, column)->FilterParams;
    const TColumnType type = GetColumnType(table, column);
    popup.ShowListControls(type == TColumnType::Text || type == TColumnType::Pulldown);
    popup.ShowDateControls(type == TColumnType::Date);
    popup.ShowNumberControls(type == TColumnType::Number);

    // The distinct texts of the column, sorted: the text edit's completions
    // and, for a column without items, the list's choices.
    std::vector<QString> all;
    // A negative count would turn into a huge size_t, hence the lower bound of 0.
    all.reserve(size_t(std::max(GetEntryCount(table), 0)));
    ForEachEntry(table, esAll, [&](TEntryData* entry) { all.push_back(GetCellText(entry, column)); });
    all = SortedDistinctTexts(std::move(all));
    QStringList texts(std::make_move_iterator(all.begin()), std::make_move_iterator(all.end()));
    all = {};
    // A null QString equals an empty one, so this drops the entry that blank cells leave behind.
    texts.removeAll(QString());

    // A picker keeps its date when the value cannot be read.
    const auto loadDate = [this](QDateEdit* picker, const QString& value) {
        try {
            const QDate date = DateOfValue(CellTextToDateTime(value));
            if (date.isValid())
                picker->setDate(date);
        } catch (const std::exception&) {
        }
    };
    loadDate(popup.DateTimePicker(1), filter.Value1);
    loadDate(popup.DateTimePicker(2), filter.Value2);

    QStringList items;
    const TCommaText list = RoleOfColumn(table, column) == TColumnRole::Position
                                ? GetPositionItems(false, true)
                                : TCommaText::CreateFromStrings(GetColumnItems(table, column));
    if (type == TColumnType::Pulldown) {
        for (int i = 0; i < list.Count(); ++i)
            items.append(list.GetSubSubItem(i, 0, 0));
    }
    // Only a pulldown column fills items above; a text column, or a pulldown without items, offers
    // the texts found in its cells.
    if (items.isEmpty())
        items = texts;
    popup.SetListTexts(std::move(items));
    // Value1 is a comma text only in a list filter. For another kind it may be a date, number or
    // pattern and must not be split into choices.
    const TCommaText chosen = TCommaText::CreateFromCommaText(filter.Kind == fkList ? filter.Value1 : QString());
    QStringList chosenTexts;
    for (int j = 0; j < chosen.Count(); ++j)
        chosenTexts.append(chosen.GetItem(j));
    popup.SelectListTexts(chosenTexts);

    // The completions are checked for the user's order once the popup shows
    // (put in it when first typed, if they are not), not while it opens.
    TAutocompletingEdit* text = popup.TextEdit();
    // The lambda holds its own copy of the list, since the source can be asked after this method
    // has returned.
    text->SetItemsSource([texts] { return texts; });
    text->GatherItemsWhenIdle();
    text->setText(filter.Kind == fkText ? filter.Value1 : QString());
    const bool number = filter.Kind == fkNumber;
    // Edit 4 serves the modes with one value, edits 2 and 3 the two ends of a range. The
    // comparison relies on fmFromTo coming after the one-value modes in the enum.
    popup.Edit(4)->setText(number && filter.Mode < fmFromTo ? filter.Value1 : QString());
    popup.Edit(2)->setText(number && filter.Mode == fmFromTo ? filter.Value1 : QString());
    popup.Edit(3)->setText(number && filter.Mode == fmFromTo ? filter.Value2 : QString());

    int checked = 2;
    switch (filter.Kind) {
    case fkDate:
        checked = 3;
        break;
    case fkList:
        checked = 8;
        break;
    case fkText:
        checked = filter.Mode == fmOnlyEmpty ? 1 : 0;
        break;
    case fkNumber:
        // The number modes use buttons 4 to 7: a mode of value 1 checks button 5, and a value of 9
        // is held to button 7.
        checked = 4 + std::clamp(int(filter.Mode), 0, 3);
        break;
    default:
        break;
    }
    popup.RadioButton(checked)->setChecked(true);
    // setChecked() does not emit clicked(), so the click handler is called by hand.
    if (checked >= 4 && checked <= 6)
        popup.RadioButton4Click(popup.RadioButton(checked));
}

void TMainFormViews::ActionFilterExecute(QObject* /*sender*/)
{
    const TWhichTable table = GetActiveTable();
    const int column = FHeaderColumn;
    TDocumentGridTree* tree = TreeOfTable(table);
    if (!tree || !HeaderDataOfColumn(table, column))
        return;
    if (!FFilterPopup)
        FFilterPopup = new TFilterPopup(this);
    TFilterPopup& popup = *FFilterPopup;
    popup.setWindowTitle(TranslateFormat(QStringLiteral("Filter Column %s"), {GetColumnCaption(table, column)}));
    SetupFilterPopup(table, column);

    // Directly below the header cell; above it when it would leave the screen.
    int left = 0;
    int right = 0;
    tree->Header()->Columns().GetColumnBounds(column, left, right);
    QPoint p = tree->viewport()->mapToGlobal(QPoint(left, 0));
    const QScreen* screen = QGuiApplication::screenAt(p) ? QGuiApplication::screenAt(p) : QGuiApplication::primaryScreen();
    // Without any screen, a square of 65536 pixels stands in, so that the popup is normally not
    // moved.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
    // The viewport starts below the header, so the header's height is subtracted too. With y 900,
    // a popup 300 high, a header of 20 and a bottom of 1079, 1200 is too low and y becomes 580.
    if (p.y() + popup.height() > area.bottom())
        p.ry() -= popup.height() + tree->Header()->Height();
    // QRect::right() is the last pixel inside, hence the 1: with right 1919 and a width of 400,
    // the popup starts at 1520.
    if (p.x() + popup.width() > area.right())
        p.setX(area.right() + 1 - popup.width());
    popup.move(p);

    popup.OnDeactivate = [this] { ApplyFilterPopup(); };
    popup.RadioButtonClick();
    popup.show();
    popup.raise();
    popup.activateWindow();
}

void TMainFormViews::ApplyFilterPopup()
{
    if (!FFilterPopup)
        return;
    FFilterPopup->hide();
    if (FFilterPopup->ModalResult() != TFilterPopup::mrOk)
        return;
    const TWhichTable table = GetActiveTable();
    const THeaderData* header = HeaderDataOfColumn(table, FHeaderColumn);
    if (!header)
        return;
    // A copy is edited, so the stored filter stays untouched until SetColumnFilter replaces it.
    TFilterParams filter = header->FilterParams;
    // Dates are stored as cell text, the form that loadDate and FilterTestDate read back with
    // CellTextToDateTime.
    FFilterPopup->ReadChoice(filter, [this](const QDate& date) {
        return DateTimeToCellText(EncodeDateChecked(date.year(), date.month(), date.day()));
    });
    SetColumnFilter(table, FHeaderColumn, filter);
}

void TMainFormViews::FilterColumnCommand(int column)
{
    FHeaderColumn = column;
    ActionFilterExecute(nullptr);
}

void TMainFormViews::SortByColumnCommand(int column)
{
    FHeaderColumn = column;
    ActionSortExecute(nullptr);
}

// Only the kind is reset; the mode and values stay in place. The filters are applied once after
// the loop, not once per column.
void TMainFormViews::ClearAllFiltersCommand()
{
    const TWhichTable table = GetActiveTable();
    const int count = GetColumnCount(table);
    for (int column = 0; column < count; ++column) {
        if (THeaderData* header = HeaderDataOfColumn(table, column))
            header->FilterParams.Kind = fkNone;
    }
    ApplyFilters(table);
}

// Gives the column of the first sort key, or -1 when the active table has none.
int TMainFormViews::SortColumn() const
{
    const std::vector<TSortKey>& keys = SortColumns(GetActiveTable());
    return keys.empty() ? -1 : keys.front().Column;
}

// The menu is built on first use and kept. Its commands look up the active table when triggered,
// so one menu serves both tables.
void TMainFormViews::PopupHeaderMenu(const QPoint& globalPos)
{
    if (!FHeaderMenu) {
        FHeaderMenu = new QMenu(this);
        FHeaderMenu->setObjectName(QStringLiteral("GridTreeHeaderPopupMenu"));
        FHeaderMenu->addAction(TranslateText(QStringLiteral("Sort Column")), this,
                               [this] { ActionSortExecute(nullptr); });
        FHeaderMenu->addSeparator();
        FHeaderMenu->addAction(TranslateText(QStringLiteral("Set Filter")), this,
                               [this] { ActionFilterExecute(nullptr); });
        FHeaderMenu->addAction(TranslateText(QStringLiteral("Clear Filter")), this,
                               [this] { ActionClearFilterExecute(nullptr); });
        FHeaderMenu->addAction(TranslateText(QStringLiteral("Clear all Filters")), this,
                               [this] { ClearAllFiltersCommand(); })
            ->setObjectName(QStringLiteral("ActionClearAllFilters"));
        FHeaderMenu->addSeparator();
        FHeaderMenu->addAction(TranslateText(QStringLiteral("Optimize width of Table")), this,
                               [this] { AutoFitColumns(GetActiveTable()); });
    }
    // Only a table with a filtered column has filters to clear.
    if (auto* clearAll = FHeaderMenu->findChild<QAction*>(QStringLiteral("ActionClearAllFilters")))
        clearAll->setEnabled(!ColumnFilters(GetActiveTable()).empty());
    FHeaderMenu->popup(globalPos);
}
