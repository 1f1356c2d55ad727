// Column filters: each kind's test, and what filtering does to entries.
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"

#include "common/TestSupport.h"
#include "components/AutocompletingEdit.h"
#include "document/CommaText.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvview;

namespace {

// Checks column filters at three depths: predicates fed one cell at a time, filters set straight
// on a table's column, and the header's popup and menus driven by simulated mouse and key events.
// The tests that need a table share a fixture with six entries on consecutive days and alternating
// comments, so an expected result is a list of indexes into those entries. A filter is a set of
// parameters whose values are texts, also for numbers and dates; the popup writes them on OK and
// reads them back when it opens. Tests that use the popup wait until it is visible before clicking
// in it.
TFilterParams Filter(TFilterKind kind, TFilterMode mode, const QString& v1, const QString& v2 = QString())
{
    TFilterParams f;
    f.Kind = kind;
    f.Mode = mode;
    f.Value1 = v1;
    f.Value2 = v2;
    return f;
}

} // namespace

TEST(ColumnFiltersTest, NumberFiltersCompareNumbersAndExcludeTheRangeEnds)
{
    // One row of the table below. The values stay plain C strings until the loop converts them; v2
    // is "" for the modes that take a single bound.
    struct Case
    {
        TFilterMode mode;
        const char* v1;
        const char* v2;
        const char* cell;
        bool passes;
    };
    // The range is open at both ends: with 3 and 5, the cell 4.5 passes while 3 and 5 themselves
    // fail. Cells are compared as numbers, so "3.0" equals "3". An empty or unreadable cell fails,
    // and so does a readable cell when the bound is unreadable ("x" to 5 rejects 4). fmTextMatch
    // is no number mode and rejects even the identical text.
    const Case cases[] = {
        {fmFromTo, "3", "5", "4", true},     {fmFromTo, "3", "5", "3", false},   {fmFromTo, "3", "5", "5", false},
        {fmFromTo, "3", "5", "4.5", true},   {fmFromTo, "3", "5", "", false},    {fmFromTo, "3", "5", "x", false},
        {fmSmallerThan, "3", "", "2.9", true}, {fmSmallerThan, "3", "", "3", false},
        {fmBiggerThan, "3", "", "3.5", true}, {fmBiggerThan, "3", "", "-1", false},
        {fmEqualTo, "3", "", "3.0", true},   {fmEqualTo, "3", "", "", false},    {fmTextMatch, "3", "", "3", false},
        {fmFromTo, "x", "5", "4", false},
    };
    for (const Case& c : cases) {
        const TFilterParams f =
            Filter(fkNumber, c.mode, QString::fromLatin1(c.v1), QString::fromLatin1(c.v2));
        // One expectation serves the whole table and does not stop the loop, so the streamed
        // values are what tells which row failed.
        EXPECT_EQ(TMainFormViews::FilterTestNumber(f, QString::fromLatin1(c.cell)), c.passes)
            << int(c.mode) << " " << c.v1 << " " << c.v2 << " cell " << c.cell;
    }
}

TEST(ColumnFiltersTest, TextFiltersMatchWholeTextsWithoutCaseAndListsByElement)
{
    struct Case
    {
        TFilterKind kind;
        TFilterMode mode;
        const char* value;
        const char* cell;
        bool passes;
    };
    // A pattern must cover the whole cell: "abc" rejects "xabcx", and it takes the stars of
    // "*abc*" to accept it; "?" stands for one character. For fkText, fmEqualTo rejects even an
    // equal text. A list value is comma text: a,"b c" holds the two elements a and b c, so the
    // cell "b" equals neither of them. An empty list lets any cell pass here.
    const Case cases[] = {
        {fkText, fmTextMatch, "abc", "abc", true},     {fkText, fmTextMatch, "abc", "ABC", true},
        {fkText, fmTextMatch, "abc", "xabcx", false},  {fkText, fmTextMatch, "*abc*", "xABCx", true},
        {fkText, fmTextMatch, "a?c", "aXc", true},     {fkText, fmOnlyEmpty, "", "", true},
        {fkText, fmOnlyEmpty, "", "a", false},         {fkText, fmEqualTo, "a", "a", false},
        {fkList, fmEqualTo, "a,\"b c\"", "b c", true}, {fkList, fmEqualTo, "a,\"b c\"", "b", false},
        {fkList, fmEqualTo, "", "anything", true},
    };
    for (const Case& c : cases) {
        const TFilterParams f = Filter(c.kind, c.mode, QString::fromLatin1(c.value));
        const QString cell = QString::fromLatin1(c.cell);
        // The kind picks the predicate: fkText goes to the pattern test and whatever else to the
        // equality test. A case of a further kind would need a branch of its own.
        const bool passes = c.kind == fkText ? TMainFormViews::FilterTestText(f, cell)
                                             : TMainFormViews::FilterTestEqual(f, cell);
        EXPECT_EQ(passes, c.passes) << c.value << " cell " << c.cell;
    }
}

// Fixture with a new plan and six entries in its table. Index i in Entries starts on March 1 + i;
// even indexes hold "paint" and odd ones "Weld frame", so a comment filter picks 0, 2, 4 or 1, 3,
// 5, and a date filter picks a run of neighbours.
class ColumnFiltersEntriesTest : public ::testing::Test
{
protected:
    // Declared ahead of Views, so it is constructed first and destroyed last: the pinned day is in
    // place for the whole life of the views.
    TPinnedToday Pinned{Day(2026, 3, 11) + 0.4};
    TTestViews Views;
    // Filled in creation order, which the expected index lists rely on. The fixture does not
    // delete these pointers.
    std::vector<TEntryData*> Entries;

    void SetUp() override
    {
        // Must come before the entries are added, as they go into the table of this plan.
        Views.ShowNewSpringPlan();
        // Starts on the 1st .. 6th of March; comments alternate.
        for (int i = 0; i < 6; ++i) {
            TEntryData* e = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 1 + i), 480, 0);
            Views.SetRoleCellText(e, TColumnRole::TextCenterMiddle,
                                  i % 2 ? QStringLiteral("Weld frame") : QStringLiteral("paint"));
            Views.EntryEndDate(e);
            Views.UpdateEntryFields(e);
            Entries.push_back(e);
        }
    }
    // A click on the filter list's row where the user sees it.
    static void ClickRow(QListView* list, int row, Qt::KeyboardModifiers modifiers = {})
    {
        // visualRect answers in viewport coordinates, so the click has to go to the viewport and
        // not to the list itself. The row must be scrolled into view, or the point lies outside
        // the visible part.
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, r.center());
    }
    // Walks the model from top to bottom, so the result is ascending whatever the order of the
    // clicks; the selection model's own index list promises no order.
    static std::vector<int> SelectedRows(const QListView* list)
    {
        std::vector<int> rows;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->selectionModel()->isSelected(list->model()->index(row, 0)))
                rows.push_back(row);
        }
        return rows;
    }
    // Indexes of the entries that are not hidden, ascending. It also checks on the way that the
    // entries after the first are valid, since an invalid one would stay visible and blur the
    // result.
    std::vector<int> Shown()
    {
        std::vector<int> shown;
        for (size_t i = 0; i < Entries.size(); ++i) {
            // Entry 0 is exempt because one test makes it invalid on purpose.
            EXPECT_TRUE(i == 0 || Views.IsEntryValid(Entries[i])) << i;
            if (!Views.IsEntryHidden(Entries[i]))
                shown.push_back(int(i));
        }
        return shown;
    }
};

// Unlike the number range, the date range is closed: March 2 to March 4 keeps indexes 1, 2 and 3,
// the days 2, 3 and 4. The bounds are handed over in the form the cells show.
TEST_F(ColumnFiltersEntriesTest, DateRangeIncludesBothEndsAndTheHeaderShowsTheFilter)
{
    const int start = Views.ColumnOfRole(tbTable, TColumnRole::Start);
    Views.SetColumnFilter(tbTable, start,
                          Filter(fkDate, fmFromTo, Views.DateTimeToCellText(Day(2026, 3, 2)),
                                 Views.DateTimeToCellText(Day(2026, 3, 4))));
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3}));
    // Taken by reference and read again after the filter is cleared, so both states are seen on
    // the same column object.
    const TGridTreeColumn& column = Views.TreeOfTable(tbTable)->Header()->Columns().Items(start);
    EXPECT_EQ(column.ImageIndex(), 22);
    EXPECT_EQ(column.Hint(), QStringLiteral("[from %1 till %2]")
                                 .arg(Views.DateTimeToCellText(Day(2026, 3, 2)),
                                      Views.DateTimeToCellText(Day(2026, 3, 4))));
    // Default-constructed parameters mean no filter; setting them is how a single column is
    // cleared. The image goes from 22 back to 23 and the hint is emptied.
    Views.SetColumnFilter(tbTable, start, TFilterParams());
    EXPECT_EQ(Shown().size(), 6u);
    EXPECT_EQ(column.ImageIndex(), 23);
    EXPECT_TRUE(column.Hint().isEmpty());
}

TEST_F(ColumnFiltersEntriesTest, HiddenEntriesAreUnselectedAndInvalidOnesNeverHidden)
{
    const int comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    // All entries are selected before the filter is set, so any selection missing afterwards was
    // taken away by the filtering.
    for (TEntryData* e : Entries)
        tree->SetSelected(e->Node(), true);
    // An unreadable start makes the entry invalid.
    Views.SetRoleCellText(Entries[0], TColumnRole::Start, QStringLiteral("no date"));
    ASSERT_FALSE(Views.IsEntryValid(Entries[0]));
    // Entry 0 holds "paint", which the pattern rejects, yet it stays because it is invalid. 1, 3
    // and 5 match in spite of the different case; 2 and 4 are hidden.
    Views.SetColumnFilter(tbTable, comment, Filter(fkText, fmTextMatch, QStringLiteral("*WELD*")));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 3, 5}));
    EXPECT_FALSE(Views.IsEntrySelected(Entries[2]));
    EXPECT_FALSE(Views.IsEntrySelected(Entries[4]));
    EXPECT_TRUE(Views.IsEntrySelected(Entries[1]));
    // Four are left: 0, 1, 3 and 5. The invalid entry keeps its selection along with its
    // visibility.
    EXPECT_EQ(tree->SelectedCount(), 4u);
}

TEST_F(ColumnFiltersEntriesTest, AListFilterWithoutValuesIsNoFilter)
{
    const int comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    // An empty list value must leave the column unfiltered, rather than hide entries because no
    // text is chosen. The single value below shows that the same kind does filter once it has an
    // element.
    Views.SetColumnFilter(tbTable, comment, Filter(fkList, fmEqualTo, QString()));
    EXPECT_FALSE(Views.HeaderDataOfColumn(tbTable, comment)->IsFiltered());
    EXPECT_EQ(Shown().size(), 6u);
    Views.SetColumnFilter(tbTable, comment, Filter(fkList, fmEqualTo, QStringLiteral("paint")));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(Views.TreeOfTable(tbTable)->Header()->Columns().Items(comment).Hint(), QStringLiteral("[= paint]"));
}

// Runs the popup through a cancelled choice, an accepted one and a reopening, in that order: each
// step depends on the filter state left by the one before.
TEST_F(ColumnFiltersEntriesTest, TheHeadersFilterPopupSetsTheColumnsFilterOnOkOnly)
{
    const int comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    int left = 0;
    int right = 0;
    // The column's left edge gives the x position of the click, so the test does not depend on the
    // widths of the columns before it.
    tree->Header()->Columns().GetColumnBounds(comment, left, right);
    // A click on the header's filter mark opens the popup for the column.
    Views.GridStringTreeHeaderClick(tree, comment, Qt::LeftButton, left + 4, 5);
    // The pointer is kept for the later openings too, so the test relies on the popup being
    // reused. It is checked before the wait, whose lambda dereferences it.
    TFilterPopup* popup = Views.FilterPopup();
    ASSERT_TRUE(popup);
    // qWaitFor keeps processing events while it polls, so the popup can finish showing; the
    // ceiling bounds the wait if it does not appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, orvtest::HangCeiling));
    EXPECT_EQ(popup->windowTitle(),
              QStringLiteral("Filter Column %1").arg(Views.GetColumnCaption(tbTable, comment)));
    // A text column offers its distinct texts.
    QListView* list = popup->ListBox();
    ASSERT_EQ(list->model()->rowCount(), 2);
    // Six entries give two texts. The capital W sorts before the small p, so "paint" is row 1, the
    // row clicked below.
    EXPECT_EQ(popup->ListTexts(), (QStringList{QStringLiteral("Weld frame"), QStringLiteral("paint")}));
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("paint"));
    // Button 8 goes with the list of texts and is offered here; button 3 goes with the date range
    // and stays hidden for a text column.
    EXPECT_TRUE(popup->RadioButton(8)->isVisible());
    EXPECT_FALSE(popup->RadioButton(3)->isVisible());

    // The click lands near the left edge because a radio button reacts on its indicator and label,
    // which may end before the middle of a wide widget.
    QTest::mouseClick(popup->RadioButton(8), Qt::LeftButton, {}, QPoint(5, popup->RadioButton(8)->height() / 2));
    // A row is chosen before Cancel so that there is something to discard; without it the checks
    // below would prove nothing.
    ClickRow(list, 1);
    QTest::mouseClick(popup->CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(Views.HeaderDataOfColumn(tbTable, comment)->IsFiltered());
    EXPECT_EQ(Shown().size(), 6u);

    // Opens the popup by the command this time, not by a header click; both ways lead to the same
    // popup.
    Views.FilterColumnCommand(comment);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, orvtest::HangCeiling));
    QTest::mouseClick(popup->RadioButton(8), Qt::LeftButton, {}, QPoint(5, popup->RadioButton(8)->height() / 2));
    ASSERT_TRUE(popup->RadioButton(8)->isChecked());
    ClickRow(list, 1);
    QTest::mouseClick(popup->OkButton(), Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(Shown(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(tree->Header()->Columns().Items(comment).Hint(), QStringLiteral("[= paint]"));

    // Opened again, the popup shows the column's filter.
    Views.FilterColumnCommand(comment);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, orvtest::HangCeiling));
    EXPECT_TRUE(popup->RadioButton(8)->isChecked());
    // Row 1 is found again from the stored text "paint", not left over from the cancelled round.
    EXPECT_EQ(SelectedRows(list), std::vector<int>{1});
    QTest::mouseClick(popup->CancelButton(), Qt::LeftButton);

    // Clearing every filter of the table shows all entries again.
    const int start = Views.ColumnOfRole(tbTable, TColumnRole::Start);
    // Filters of two columns combine: an entry must pass both. For dates fmSmallerThan includes
    // the bound, so March 3 lets 0, 1 and 2 through, and the "paint" filter then drops 1. For
    // numbers the same mode excludes it.
    Views.SetColumnFilter(tbTable, start,
                          Filter(fkDate, fmSmallerThan, Views.DateTimeToCellText(Day(2026, 3, 3))));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 2}));
    Views.ClearAllFiltersCommand();
    EXPECT_EQ(Shown().size(), 6u);
    EXPECT_EQ(tree->Header()->Columns().Items(comment).ImageIndex(), 23);
}

// Typing into the text filter's edit completes the column's text in place;
// the first click on OK then takes the filter, as nothing else is open to
// catch the click.
TEST_F(ColumnFiltersEntriesTest, TheFirstOkClickAfterACompletionTakesTheTextFilter)
{
    const int comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    Views.FilterColumnCommand(comment);
    TFilterPopup* popup = Views.FilterPopup();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, orvtest::HangCeiling));
    // Button 0 goes with the text edit, which has to be enabled before it can take the click and
    // the keys below.
    QRadioButton* equal = popup->RadioButton(0);
    QTest::mouseClick(equal, Qt::LeftButton, {}, QPoint(5, equal->height() / 2));
    ASSERT_TRUE(equal->isChecked());
    QLineEdit* edit = popup->TextEdit();
    ASSERT_TRUE(edit->isEnabled());
    // Puts the focus into the edit the way a user would, before the keys are sent.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    QTest::keyClicks(edit, QStringLiteral("pa"));
    // Lets queued events run, so the completion is finished before the text is read.
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("paint"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("int")) << "the completed tail is selected";
    // Taken before OK, as the popup is closed afterwards. Nothing is compared with the image.
    orvtest::SaveImage(popup->grab().toImage(), QStringLiteral("filter-popup-completed.png"));

    // Exactly one click is sent; were it spent on closing a completion list, the popup would still
    // be visible at the next check.
    QTest::mouseClick(popup->OkButton(), Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible()) << "the first click closes the popup";
    const TFilterParams& filter = Views.HeaderDataOfColumn(tbTable, comment)->FilterParams;
    EXPECT_EQ(filter.Kind, fkText);
    // The filter takes the completed text, not the typed "pa". As a pattern "pa" would have to
    // match the whole cell and would show none of the entries.
    EXPECT_EQ(filter.Value1, QStringLiteral("paint"));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 2, 4}));
}

TEST_F(ColumnFiltersEntriesTest, TheDatePopupStoresARangeInTheCellForm)
{
    const int start = Views.ColumnOfRole(tbTable, TColumnRole::Start);
    Views.FilterColumnCommand(start);
    TFilterPopup* popup = Views.FilterPopup();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, orvtest::HangCeiling));
    // For a date column it is the reverse of a text column: the range button is offered and the
    // list is hidden.
    EXPECT_TRUE(popup->RadioButton(3)->isVisible());
    EXPECT_FALSE(popup->ListBox()->isVisible());
    QTest::mouseClick(popup->RadioButton(3), Qt::LeftButton, {}, QPoint(5, popup->RadioButton(3)->height() / 2));
    // The pickers are numbered from 1 and set directly; what is tested is how OK turns their dates
    // into the filter's texts.
    popup->DateTimePicker(1)->setDate(QDate(2026, 3, 2));
    popup->DateTimePicker(2)->setDate(QDate(2026, 3, 4));
    QTest::mouseClick(popup->OkButton(), Qt::LeftButton);
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3}));
    const TFilterParams& filter = Views.HeaderDataOfColumn(tbTable, start)->FilterParams;
    EXPECT_EQ(filter.Kind, fkDate);
    // Compared as text: the popup must write the date as DateTimeToCellText does, the same form
    // the direct date filter above was given.
    EXPECT_EQ(filter.Value1, Views.DateTimeToCellText(Day(2026, 3, 2)));
}

TEST_F(ColumnFiltersEntriesTest, TheSortMenusCommandSortsAndNamesTheMainKey)
{
    const int comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    // -1 means that no column is the sort key yet.
    EXPECT_EQ(Views.SortColumn(), -1);
    Views.SortByColumnCommand(comment);
    EXPECT_EQ(Views.HeaderColumn(), comment);
    EXPECT_EQ(Views.SortColumn(), comment);
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    // Ascending: the three "paint" rows before the three "Weld frame" rows.
    EXPECT_EQ(Views.GetCellText(Views.EntryOfNode(tree, tree->GetFirst()), comment), QStringLiteral("paint"));
    // The sort puts "paint" before "Weld frame", while the popup's list has them the other way
    // round. The two orders differ in how they treat case, so an expected order cannot be carried
    // over from one to the other.
    EXPECT_EQ(Views.GetCellText(Views.EntryOfNode(tree, tree->GetLast()), comment), QStringLiteral("Weld frame"));
}

// Goes through the menu's items by real clicks. The sort, the direct filter, Clear Filter and Set
// Filter follow one another on the same column, so the state carries over between them.
TEST_F(ColumnFiltersEntriesTest, TheHeadersRightClickMenuSortsFiltersAndClearsTheColumn)
{
    const int comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    int left = 0;
    int right = 0;
    tree->Header()->Columns().GetColumnBounds(comment, left, right);
    // Uses EXPECT because the ASSERT macros return without a value and cannot be used in a lambda
    // that returns the menu. The pointer may therefore be null, which is why the wait tests it
    // first.
    const auto openMenu = [&] {
        Views.GridStringTreeHeaderClick(tree, comment, Qt::RightButton, left + 30, 5);
        QMenu* menu = Views.HeaderMenu();
        EXPECT_TRUE(menu);
        EXPECT_TRUE(menu && QTest::qWaitFor([&] { return menu->isVisible(); }, orvtest::HangCeiling));
        return menu;
    };
    // Finds the item by its caption and clicks the middle of its rectangle in the menu. Returning
    // at once matters: falling out of the loop means that the caption was not found and is
    // reported as a failure.
    const auto click = [&](QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
    };
    QMenu* menu = openMenu();
    ASSERT_TRUE(menu);
    QStringList items;
    // Separators are written as "-", so the comparison covers the grouping as well as the captions
    // and their order.
    for (QAction* action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Sort Column"), QStringLiteral("-"), QStringLiteral("Set Filter"),
                                  QStringLiteral("Clear Filter"), QStringLiteral("Clear all Filters"),
                                  QStringLiteral("-"), QStringLiteral("Optimize width of Table")}));
    const auto clearAllEnabled = [](QMenu* opened) {
        for (QAction* action : opened->actions()) {
            if (action->text() == QStringLiteral("Clear all Filters"))
                return action->isEnabled();
        }
        ADD_FAILURE() << "no item Clear all Filters";
        // Needed to give the lambda a result; the failure has already been recorded above.
        return false;
    };
    EXPECT_FALSE(clearAllEnabled(menu)) << "nothing filtered";
    click(menu, QStringLiteral("Sort Column"));
    EXPECT_EQ(Views.SortColumn(), comment);

    Views.SetColumnFilter(tbTable, comment, Filter(fkList, fmEqualTo, QStringLiteral("paint")));
    ASSERT_EQ(Shown().size(), 3u);
    // The menu is opened anew, since the enabled state checked next has to reflect the filter set
    // in between.
    menu = openMenu();
    EXPECT_TRUE(clearAllEnabled(menu));
    click(menu, QStringLiteral("Clear Filter"));
    EXPECT_EQ(Shown().size(), 6u);
    EXPECT_FALSE(Views.HeaderDataOfColumn(tbTable, comment)->IsFiltered());

    click(openMenu(), QStringLiteral("Set Filter"));
    ASSERT_TRUE(Views.FilterPopup());
    // Asks for the popup afresh at each poll, after the ASSERT has shown that there is one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Views.FilterPopup()->isVisible(); }, orvtest::HangCeiling));
    EXPECT_EQ(Views.FilterPopup()->windowTitle(),
              QStringLiteral("Filter Column %1").arg(Views.GetColumnCaption(tbTable, comment)));
    QTest::mouseClick(Views.FilterPopup()->CancelButton(), Qt::LeftButton);
}

// The list offers each distinct text once, in order, without the empty one;
// it measures one row for all, yet a long text among short ones is shown
// whole (the list scrolls sideways to it instead of cutting it).
TEST_F(ColumnFiltersEntriesTest, TheFilterListShowsEveryDistinctTextWhole)
{
    // After the changes below the cells read "A", "zinc", "paint", the long text, "paint" and
    // empty: six cells, but four rows in the list.
    const int comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    const QString longText = QStringLiteral("paint the whole frame twice with the red primer, then let it dry overnight");
    Views.SetRoleCellText(Entries[3], TColumnRole::TextCenterMiddle, longText);
    Views.SetRoleCellText(Entries[5], TColumnRole::TextCenterMiddle, QString());
    Views.SetRoleCellText(Entries[0], TColumnRole::TextCenterMiddle, QStringLiteral("A"));
    Views.SetRoleCellText(Entries[1], TColumnRole::TextCenterMiddle, QStringLiteral("zinc"));
    Views.FilterColumnCommand(comment);
    TFilterPopup* popup = Views.FilterPopup();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, orvtest::HangCeiling));
    QListView* list = popup->ListBox();
    // Read through the model's display data, so it is the texts as the view gets them that are
    // compared, not the popup's own list.
    QStringList shown;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        shown.append(list->model()->index(i, 0).data().toString());
    // "paint" comes before the long text that begins with it, as a prefix sorts first.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("A"), QStringLiteral("paint"), longText, QStringLiteral("zinc")}));
    const int row = int(shown.indexOf(longText));
    ASSERT_GE(row, 0);
    const QRect r = list->visualRect(list->model()->index(row, 0));
    // The row's rectangle must be at least as wide as the text in the list's font, or the end of
    // the text would be cut off.
    EXPECT_GE(r.width(), list->fontMetrics().horizontalAdvance(longText));
    // A maximum above 0 means that the content is wider than the viewport, so there is a way to
    // scroll to the rest of the long text.
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    // Brings the row into view so that the saved image shows it.
    list->scrollTo(list->model()->index(row, 0));
    orvtest::SaveImage(popup->grab().toImage(), QStringLiteral("filter-popup-long-text.png"));
    QTest::mouseClick(popup->CancelButton(), Qt::LeftButton);
}

// A saved list filter comes back as the list's selection: each chosen text
// the column still holds, exactly as written (commas and quotes kept); OK
// writes back what is selected, in the list's order.
TEST_F(ColumnFiltersEntriesTest, TheFilterListSelectsTheSavedChoiceAndReadsBackARange)
{
    const int comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    // Entries 2 and 5 share "Weld frame", so the list has five rows for six entries. The comma and
    // the quotes in the first two texts are there to put the quoting of the stored value to the
    // test.
    const QString texts[] = {QStringLiteral("Paint, red"), QStringLiteral("say \"hi\""), QStringLiteral("Weld frame"),
                             QStringLiteral("paint"),      QStringLiteral("zinc"),          QStringLiteral("Weld frame")};
    for (size_t i = 0; i < Entries.size(); ++i)
        Views.SetRoleCellText(Entries[i], TColumnRole::TextCenterMiddle, texts[i]);
    // Builds the value through TCommaText so that the quoting is not written by hand here.
    TCommaText saved = TCommaText::Create();
    // "gone" is in no cell, and "ZINC" differs from the cell "zinc" in case. List elements are
    // compared exactly, unlike text patterns, so entry 4 stays hidden and only 0 and 1 are shown.
    for (const char* chosen : {"say \"hi\"", "gone", "ZINC", "Paint, red"})
        saved.Add(QString::fromUtf8(chosen));
    Views.SetColumnFilter(tbTable, comment, Filter(fkList, fmEqualTo, saved.GetCommaText()));
    ASSERT_EQ(Shown(), (std::vector<int>{0, 1}));

    Views.FilterColumnCommand(comment);
    TFilterPopup* popup = Views.FilterPopup();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, orvtest::HangCeiling));
    QListView* list = popup->ListBox();
    ASSERT_EQ(popup->ListTexts(), (QStringList{QStringLiteral("Paint, red"), QStringLiteral("Weld frame"),
                                               QStringLiteral("paint"), QStringLiteral("say \"hi\""),
                                               QStringLiteral("zinc")}));
    EXPECT_TRUE(popup->RadioButton(8)->isChecked());
    // Rows 0 and 3 are "Paint, red" and "say "hi"". The two saved texts without a row select
    // nothing.
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{0, 3}));
    // OK without any change still rewrites the value from the selection, which drops "gone" and
    // "ZINC" and puts the rest into the list's order.
    QTest::mouseClick(popup->OkButton(), Qt::LeftButton);
    // A reference into the column's header data, read again after the second OK below. It relies
    // on the parameters being updated in place, not on a new header data object.
    const TFilterParams& filter = Views.HeaderDataOfColumn(tbTable, comment)->FilterParams;
    EXPECT_EQ(filter.Kind, fkList);
    // An element with a comma or a space is put in quotes, and a quote inside it is doubled, so
    // say "hi" is stored as "say ""hi""".
    EXPECT_EQ(filter.Value1, QStringLiteral("\"Paint, red\",\"say \"\"hi\"\"\""));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1}));

    // A click and a Shift click select the rows between.
    Views.FilterColumnCommand(comment);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, orvtest::HangCeiling));
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{0, 3}));
    // The plain click replaces the selection of rows 0 and 3 and sets the anchor; the Shift click
    // then extends from row 1 to row 3.
    ClickRow(list, 1);
    ClickRow(list, 3, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{1, 2, 3}));
    QTest::mouseClick(popup->OkButton(), Qt::LeftButton);
    // "paint" stands without quotes, having neither a space nor a comma nor a quote in it.
    EXPECT_EQ(filter.Value1, QStringLiteral("\"Weld frame\",paint,\"say \"\"hi\"\"\""));
    // Three chosen texts show four entries, because "Weld frame" stands in both 2 and 5. Entry 0
    // drops out now that "Paint, red" is no longer selected.
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 5}));
}
