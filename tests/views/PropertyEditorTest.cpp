/*
 * Drives the property editor through real widgets and checks both what its controls show for the
 * selected entries and what they write back into the cells. A test starts from a new document with
 * three tasks and the editor in its own window, then selects entries, looks up a control by name
 * prefix and column, and sends it keys or clicks. The selection is read into the controls by the
 * multi-selection fill, which the views subclass counts. Showing or hiding is a delayed request:
 * tests stop the timer and call its handler themselves, so the outcome does not hang on timing.
 */
#include "../common/TestSupport.h"
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"
#include "components/AutocompletingEdit.h"
#include "document/Language.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace orvview;

// The views with the saving of the editor window's size counted: the table
// shown at each call and the slot it filled.
class TEditorViews : public TTestViews
{
public:
    using TTestViews::TTestViews;
    // Tables whose stored size changed, in the order of the changes. Storing a size equal to the
    // one already held adds nothing, so a test must use new sizes to see a saving.
    std::vector<TWhichTable> Saved;
    int Calls = 0;
    // Times the editor was filled from the selection.
    int Shown = 0;
    // Counts before forwarding, so a fill is counted whatever set it off. Tests compare with a
    // count taken just before their action, as set-up and selection may have filled the editor
    // already.
    void UpdateMultiSelectionEditor() override
    {
        ++Shown;
        TTestViews::UpdateMultiSelectionEditor();
    }
    // Finds out which slot the base class wrote by comparing both sizes from before and after its
    // call. The base call therefore has to stay between the snapshot and the comparison.
    void PageControl1Changing() override
    {
        ++Calls;
        // The loop below indexes this array by the table value, so the order here needs tbTable to
        // be 0 and tbExclude to be 1.
        const QSize before[] = {EditorFormSize(tbTable), EditorFormSize(tbExclude)};
        TTestViews::PageControl1Changing();
        // The slot that changed tells the table left, whatever the page control shows already.
        for (TWhichTable table : {tbTable, tbExclude})
            if (EditorFormSize(table) != before[table])
                Saved.push_back(table);
    }
};

// Holds three tasks that differ in start and comment: A from 2 March, B from 3 March, C from 5
// March. B and C share a position index. Selecting two or more thus gives rows with differing
// values.
class PropertyEditorTest : public ::testing::Test
{
protected:
    TEditorViews Views;
    TPinnedToday Today{Day(2026, 3, 1)};
    // Plain pointers to entries added through the views; the fixture never deletes them. They are
    // set in SetUp, once the new document exists.
    TEntryData* A = nullptr;
    TEntryData* B = nullptr;
    TEntryData* C = nullptr;
    // Stays -1 until SetUp has asked for the column that plays the comment role.
    int CommentColumn = -1;

    // The new document comes first, since the entries and the column lookup both work on it.
    // EditorAsFormClick is a toggle: this call moves the editor into its window, a second one
    // moves it back into the panel.
    void SetUp() override
    {
        Views.ActionNewExecute(nullptr);
        Views.resize(600, 400);
        Views.show();
        A = AddTask(Day(2026, 3, 2), 3, 0, QStringLiteral("Frame"));
        B = AddTask(Day(2026, 3, 3), 4, 1, QStringLiteral("Weld"));
        C = AddTask(Day(2026, 3, 5), 2, 1, QStringLiteral("Paint"));
        CommentColumn = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
        // The editor in its own window, as "Editor as Window" shows it.
        Views.EditorAsFormClick();
        // A size that the page test never uses: there the window takes 330 to 335 by 150 and 300
        // to 305 by 120.
        Views.EditorForm()->resize(320, 260);
    }

    TEntryData* AddTask(double start, int days, int position, const QString& comment)
    {
        // The length is passed as 480 for each day, so a task of 3 days gets 1440. The comment is
        // set afterwards through its role, which keeps the helper independent of the column order.
        TEntryData* entry = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, start, 480 * days, position);
        Views.SetRoleCellText(entry, TColumnRole::TextCenterMiddle, comment);
        return entry;
    }

    // Selects the entries in the table, rebuilds the editor and lets the
    // visibility request take effect as its timer would.
    void Select(std::initializer_list<TEntryData*> entries)
    {
        // The active table decides which tree is used, so a test that works on absences has to
        // switch tables before it selects: the nodes of its entries belong to that other tree.
        TDocumentGridTree* tree = Views.TreeOfTable(Views.GetActiveTable());
        // Without this the entries of an earlier call would stay selected and be shown together
        // with the new ones.
        tree->ClearSelection();
        for (TEntryData* entry : entries)
            tree->SetSelected(entry->Node(), true);
        Views.PageControl1Change(nullptr);
        // An active timer proves that a visibility request was made. It is stopped before its
        // handler is called by hand, or it could fire a second time during the wait below. A fatal
        // failure here leaves only this helper, not the calling test.
        ASSERT_TRUE(Views.ChangeEditorVisibleTimer().isActive());
        Views.ChangeEditorVisibleTimer().stop();
        Views.ChangeEditorVisibleTimerTimer();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Views.EditorForm(), orvtest::HangCeiling));
    }

    // Gives null both when no control has that name and when it has another type, so callers
    // assert before they use it. "__edit" finds text, pull-down and check box rows, "__date" the
    // date fields.
    template <typename T>
    T* Control(const char* prefix, int column)
    {
        return qobject_cast<T*>(Views.EditorControl(QLatin1String(prefix), column));
    }

    // Reads the document and not the widget, so a comparison with it tells whether an edit was
    // really written.
    QString Cell(TEntryData* entry, TColumnRole role) { return Views.GetRoleCellText(entry, role); }
};

// A user action changes many cells in one undo group (a thousand selected
// bars dragged a day): the editor reads the selection once, when the action
// is done, not after every cell, and then shows the values it left.
TEST_F(PropertyEditorTest, AGroupOfEditsShowsTheSelectionOnceWhenDone)
{
    // B and C hold "Weld" and "Paint", so the comment field starts out in the colour for differing
    // values. A is edited below as well, though it is not selected.
    Select({B, C});
    auto* comment = Control<QLineEdit>("__edit", CommentColumn);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(TMainFormViews::EditorControlColor(comment), TMainFormViews::EditorDifferColor);
    const int before = Views.Shown;
    {
        // The three nested groups close while this one is still open. Their closing must not fill
        // the editor; only the end of the outermost group may.
        TMainFormDocument::TUndoGroupGuard group(Views);
        for (TEntryData* entry : {A, B, C}) {
            TMainFormDocument::TUndoGroupGuard nested(Views);
            Views.SetRoleCellText(entry, TColumnRole::TextCenterMiddle, QStringLiteral("Coat"));
            // Dates count in days, so adding 1 moves the start to the next day: A from 2 to 3
            // March.
            Views.SetEntryStart(entry, Views.EntryStart(entry) + 1);
        }
        EXPECT_EQ(Views.Shown, before) << "the editor was filled within the action";
    }
    // The guard's destructor ran at the closing brace, and that is where the single fill for the
    // six cell changes happens.
    EXPECT_EQ(Views.Shown, before + 1);
    EXPECT_EQ(comment->text(), QStringLiteral("Coat"));
    EXPECT_EQ(TMainFormViews::EditorControlColor(comment), TMainFormViews::EditorNormalColor);

    // A single edit outside any action's group shows at once, as before.
    Views.SetRoleCellText(B, TColumnRole::TextCenterMiddle, QStringLiteral("Weld"));
    EXPECT_EQ(Views.Shown, before + 2);
    // B is "Weld" again while C is still "Coat", so the values differ and the field is emptied.
    EXPECT_TRUE(comment->text().isEmpty());
}

TEST_F(PropertyEditorTest, SelectingRowsInTheTableShowsTheEditorWithTheirValues)
{
    // Only the tree's own selection change: no rebuild by hand.
    TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
    // Drops a request that set-up may have left pending, so that the active timer found below can
    // only come from the selection.
    Views.ChangeEditorVisibleTimer().stop();
    tree->SetSelected(A->Node(), true);
    ASSERT_TRUE(Views.ChangeEditorVisibleTimer().isActive());
    // EditorVisible tells what was asked for, at once. The window itself follows when the timer's
    // handler runs, which is why the two are checked at different points.
    EXPECT_TRUE(Views.EditorVisible());
    Views.ChangeEditorVisibleTimer().stop();
    Views.ChangeEditorVisibleTimerTimer();
    EXPECT_TRUE(Views.EditorForm()->isVisible());
    auto* comment = Control<QLineEdit>("__edit", CommentColumn);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->text(), QStringLiteral("Frame"));
    // Joins B to the selected A. "Frame" and "Weld" differ, so the field empties right away,
    // without the timer.
    tree->SetSelected(B->Node(), true);
    EXPECT_TRUE(comment->text().isEmpty());
    EXPECT_EQ(TMainFormViews::EditorControlColor(comment), TMainFormViews::EditorDifferColor);
    // Nothing selected: the editor is asked to hide.
    tree->ClearSelection();
    ASSERT_TRUE(Views.ChangeEditorVisibleTimer().isActive());
    EXPECT_FALSE(Views.EditorVisible());
    Views.ChangeEditorVisibleTimer().stop();
    Views.ChangeEditorVisibleTimerTimer();
    EXPECT_FALSE(Views.EditorForm()->isVisible());
}

// Goes from the tasks to the absences and back in six ways. On leaving a table the window's size
// must go into that table's slot, once, and on return the window must get the stored size back.
TEST_F(PropertyEditorTest, TheEditorWindowKeepsItsSizePerTableHoweverThePageChanges)
{
    QTabWidget* pages = Views.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_NE(pages, nullptr);
    QTabBar* bar = pages->tabBar();
    struct Case
    {
        const char* Way;
        // Page 0 is the tasks, page 1 the absences. The two Ctrl+Tab ways ignore the argument:
        // with two pages a step in either direction leads to the other one.
        std::function<void(int page)> Change;
    };
    const Case cases[] = {
        {"tab click", [&](int page) { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center()); }},
        {"Ctrl+Tab", [&](int) { QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier); }},
        {"Ctrl+Shift+Tab", [&](int) { QTest::keyClick(pages, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"arrow keys on the tabs", [&](int page) { QTest::keyClick(bar, page ? Qt::Key_Right : Qt::Key_Left); }},
        {"the page control's index", [&](int page) { pages->setCurrentIndex(page); }},
        {"the active table", [&](int page) { Views.SetActiveTable(page ? tbExclude : tbTable); }},
    };
    // Brings the editor window up once for the whole loop; the ways below change the page without
    // selecting again.
    Select({A});
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Way);
        // Each way starts from the tasks and has to end there, since the next one relies on it.
        ASSERT_EQ(Views.GetActiveTable(), tbTable);
        Views.Saved.clear();
        Views.Calls = 0;
        // Sizes no slot holds yet, so that each saving shows.
        const QSize tasksSize(330 + step, 150);
        // The first way uses 330 by 150 and 300 by 120, the second 331 by 150 and 301 by 120. With
        // a size used before, a missing save could pass unnoticed.
        const QSize absentSize(300 + step, 120);
        ++step;
        Views.EditorForm()->resize(tasksSize);
        c.Change(1);
        ASSERT_EQ(Views.GetActiveTable(), tbExclude);
        // One element means that a single slot changed, and that it was the slot of the table left
        // and not of the one entered.
        EXPECT_EQ(Views.Saved, std::vector<TWhichTable>{tbTable});
        EXPECT_EQ(Views.EditorFormSize(tbTable), tasksSize);
        Views.EditorForm()->resize(absentSize);
        c.Change(0);
        ASSERT_EQ(Views.GetActiveTable(), tbTable);
        EXPECT_EQ(Views.Saved, (std::vector<TWhichTable>{tbTable, tbExclude}));
        EXPECT_EQ(Views.EditorFormSize(tbExclude), absentSize);
        // The size the Tasks table left its editor window with is back.
        EXPECT_EQ(Views.EditorForm()->size(), tasksSize);
        // One call for each of the two changes. A way that reached the handler twice for one
        // change would show up here even if the second call stored the same size.
        EXPECT_EQ(Views.Calls, 2);
    }
    // No change, nothing saved.
    Views.Calls = 0;
    // Clicking the current tab, setting the current index and setting the active table again must
    // all stop short of the changing handler.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    pages->setCurrentIndex(0);
    Views.SetActiveTable(tbTable);
    EXPECT_EQ(Views.Calls, 0);
}

TEST_F(PropertyEditorTest, OneSelectedEntryShowsAndTakesItsValues)
{
    Select({A});
    auto* comment = Control<QLineEdit>("__edit", CommentColumn);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->text(), QStringLiteral("Frame"));
    EXPECT_EQ(TMainFormViews::EditorControlColor(comment), TMainFormViews::EditorNormalColor);
    // The position row uses the "__edit" prefix too but is a fixed pull-down, so its text can be
    // chosen but not typed.
    auto* position = Control<QComboBox>("__edit", Views.ColumnOfRole(tbTable, TColumnRole::Position));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->currentText(), Cell(A, TColumnRole::Position));
    EXPECT_FALSE(position->isEditable());

    comment->setFocus();
    // With the old text selected, typing replaces "Frame" instead of adding to it.
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("Beam"));
    // Typing is not yet an edit: Enter confirms it.
    EXPECT_EQ(Cell(A, TColumnRole::TextCenterMiddle), QStringLiteral("Frame"));
    QTest::keyClick(comment, Qt::Key_Return);
    EXPECT_EQ(Cell(A, TColumnRole::TextCenterMiddle), QStringLiteral("Beam"));
    EXPECT_EQ(Cell(B, TColumnRole::TextCenterMiddle), QStringLiteral("Weld"));
    orvtest::SaveImage(Views.EditorForm()->grab().toImage(), QStringLiteral("property_editor_single.png"));
}

TEST_F(PropertyEditorTest, ThreeSelectedEntriesShowDifferingValuesAsSuchAndTakeATypedValueAll)
{
    // Gives A the state of B, so that one row agrees across the selection while comment and start
    // differ. This shows that agreement is judged for each row by itself.
    Views.SetRoleCellText(A, TColumnRole::Color, Views.GetRoleCellText(B, TColumnRole::Color));
    Select({A, B, C});
    auto* comment = Control<QLineEdit>("__edit", CommentColumn);
    auto* start = Control<QLineEdit>("__date", Views.ColumnOfRole(tbTable, TColumnRole::Start));
    auto* state = Control<QComboBox>("__edit", Views.ColumnOfRole(tbTable, TColumnRole::Color));
    ASSERT_TRUE(comment && start && state);
    EXPECT_TRUE(comment->text().isEmpty());
    EXPECT_EQ(TMainFormViews::EditorControlColor(comment), TMainFormViews::EditorDifferColor);
    // The starts are 2, 3 and 5 March, so the date field is left empty just like the comment.
    EXPECT_TRUE(start->text().isEmpty());
    EXPECT_EQ(TMainFormViews::EditorControlColor(start), TMainFormViews::EditorDifferColor);
    // The state is the same in all three: shown, white.
    EXPECT_EQ(state->currentText(), Cell(A, TColumnRole::Color));
    EXPECT_EQ(TMainFormViews::EditorControlColor(state), TMainFormViews::EditorNormalColor);
    orvtest::SaveImage(Views.EditorForm()->grab().toImage(), QStringLiteral("property_editor_multi.png"));

    // The field is empty because the values differ, so nothing has to be selected before typing.
    comment->setFocus();
    QTest::keyClicks(comment, QStringLiteral("Glue"));
    QTest::keyClick(comment, Qt::Key_Return);
    for (TEntryData* entry : {A, B, C})
        EXPECT_EQ(Cell(entry, TColumnRole::TextCenterMiddle), QStringLiteral("Glue"));
    EXPECT_EQ(TMainFormViews::EditorControlColor(comment), TMainFormViews::EditorNormalColor);
    // Whatever forces an apply must not outlast the confirmation, or a later one could write
    // without a new entry.
    EXPECT_FALSE(Views.EditorForceApply());
}

// An empty field stands here for differing values, not for an empty text. Backspace and Enter in
// it must not be taken as a typed empty value, which would wipe both comments.
TEST_F(PropertyEditorTest, ADifferingFieldLeftEmptyWritesNothing)
{
    Select({A, B});
    auto* comment = Control<QLineEdit>("__edit", CommentColumn);
    ASSERT_NE(comment, nullptr);
    comment->setFocus();
    QTest::keyClick(comment, Qt::Key_Backspace);
    QTest::keyClick(comment, Qt::Key_Return);
    EXPECT_EQ(Cell(A, TColumnRole::TextCenterMiddle), QStringLiteral("Frame"));
    EXPECT_EQ(Cell(B, TColumnRole::TextCenterMiddle), QStringLiteral("Weld"));
}

TEST_F(PropertyEditorTest, RowsFollowTheColumnsAndTheirRoles)
{
    Select({A});
    const int end = Views.ColumnOfRole(tbTable, TColumnRole::End);
    const int start = Views.ColumnOfRole(tbTable, TColumnRole::Start);
    auto* endEdit = Control<QLineEdit>("__date", end);
    ASSERT_NE(endEdit, nullptr);
    // The end date is shown but cannot be typed: the field is disabled, says so in its tip and has
    // no pop-up button, whereas the start row has one.
    EXPECT_FALSE(endEdit->isEnabled());
    EXPECT_EQ(endEdit->toolTip(), TranslateText(QStringLiteral("Enddate cannot be edited")));
    EXPECT_EQ(Views.EditorControl(QStringLiteral("__button"), end), nullptr);
    EXPECT_NE(Views.EditorControl(QStringLiteral("__button"), start), nullptr);
    const QList<QLabel*> labels = Views.PropertyName()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text().endsWith(TranslateText(QStringLiteral("(days)"))); }));
    // One row per column; the column submenus list them too.
    EXPECT_EQ(Views.SortMenu()->actions().size(), Views.GetColumnCount(tbTable));
    // Among the columns of a new document only the length is numeric, so the statistics menu has a
    // single entry.
    EXPECT_EQ(Views.NumericStatisticsMenu()->actions().size(), 1);
    EXPECT_TRUE(Views.NumericStatisticsMenu()->isEnabled());
    // "Filter": one per column, a separator and "Clear all Filters".
    EXPECT_EQ(Views.FilterMenu()->actions().size(), Views.GetColumnCount(tbTable) + 2);
    // The row-set choices, each with its sample bar.
    const QList<QAction*> rowSets = Views.ItemStructDropdownMenu()->actions();
    // Fatal, because the lines below index the list.
    ASSERT_EQ(rowSets.size(), 3);
    orvtest::SaveImage(rowSets[0]->icon().pixmap(96, 40).toImage(), QStringLiteral("row_set_sample.png"));
    EXPECT_FALSE(rowSets[0]->icon().isNull());
    // The last of the three choices is the one that sets rsTop, so the order of the menu is
    // checked as well.
    rowSets[2]->trigger();
    EXPECT_EQ(Views.GetRowSet(), rsTop);
}

// Works inside the month popup. The click on the button is expected to return once the popup has
// closed again, so what should happen in it has to be queued before the click.
class PropertyEditorDateTest : public PropertyEditorTest
{
protected:
    // Clicks the Start row's button; `inPopup` runs while the month popup is open.
    void DropStartPopup(const std::function<void(QTableView*)>& inPopup)
    {
        Select({A});
        Views.DateTimePopup()->SetRollDownSpeed(0);
        const int start = Views.ColumnOfRole(tbTable, TColumnRole::Start);
        QWidget* button = Views.EditorControl(QStringLiteral("__button"), start);
        ASSERT_NE(button, nullptr);
        bool ran = false;
        // Runs from the event loop while the click is still being handled and captures locals by
        // reference, so it must be done before this method returns. If the popup never shows, the
        // assertion leaves the lambda, `ran` stays false and the check after the click fails.
        QTimer::singleShot(0, Views.DateTimePopup(), [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Views.DateTimePopup()->isVisible(); }, orvtest::HangCeiling));
            inPopup(Views.DateTimePopup()->Calendar()->findChild<QTableView*>());
            ran = true;
        });
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_TRUE(ran);
        EXPECT_FALSE(Views.DateTimePopup()->isVisible());
    }
};

TEST_F(PropertyEditorDateTest, ADayPickedInThePopupBecomesTheStartOfTheEntry)
{
    DropStartPopup([](QTableView* days) {
        // The key moves the current day from 2 to 3 March, and the click then picks whatever day
        // is current. The click goes to the viewport because visualRect is given in its
        // coordinates.
        QTest::keyClick(days, Qt::Key_Right);
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(days->currentIndex()).center());
    });
    EXPECT_EQ(Cell(A, TColumnRole::Start), Views.DateTimeToCellText(Day(2026, 3, 3)));
    EXPECT_DOUBLE_EQ(Views.EntryStart(A), Day(2026, 3, 3));
}

TEST_F(PropertyEditorDateTest, EscapeKeepsTheOldDate)
{
    const QString before = Cell(A, TColumnRole::Start);
    DropStartPopup([](QTableView* days) {
        // Moves to another day first; otherwise keeping the old date would prove nothing about
        // Escape.
        QTest::keyClick(days, Qt::Key_Right);
        QTest::keyClick(days, Qt::Key_Escape);
    });
    EXPECT_EQ(Cell(A, TColumnRole::Start), before);
    EXPECT_EQ(Control<QLineEdit>("__date", Views.ColumnOfRole(tbTable, TColumnRole::Start))->text(), before);
}

TEST_F(PropertyEditorTest, TimesTypeOverTheirDigitsInHoursMode)
{
    // Comes before any date is turned into text, since the cell texts compared below need the time
    // of day in them.
    Views.SetMinUnit(1);
    const int start = Views.ColumnOfRole(tbTable, TColumnRole::Start);
    // A time is a fraction of a day, so 8.0 / 24 is 08:00.
    Views.SetCellText(A, start, Views.DateTimeToCellText(Day(2026, 3, 2) + 8.0 / 24), eoQuiet);
    Select({A});
    auto* edit = Control<QLineEdit>("__date", start);
    ASSERT_NE(edit, nullptr);
    const QString text = edit->text();
    // Searches from the end because the time follows the date, which might hold the same digits. A
    // result above 0 confirms that something stands before it.
    const qsizetype hour = text.lastIndexOf(QStringLiteral("08"));
    ASSERT_GT(hour, 0);
    edit->setFocus();
    edit->setCursorPosition(int(hour));
    QTest::keyClicks(edit, QStringLiteral("09"));
    // Typed digits replace those after the caret: "08" becomes "09". Had they been inserted, the
    // text would be two characters longer.
    EXPECT_EQ(edit->text().size(), text.size());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Views.GetCellText(A, start), Views.DateTimeToCellText(Day(2026, 3, 2) + 9.0 / 24));

    // In an "hh:mm" text the caret skips the separator.
    QLineEdit time(QStringLiteral("08:30"));
    // Position 2 is just before the colon of "08:30". The caret moves on to 3 and selects the "3",
    // so the next digit typed replaces it.
    time.setCursorPosition(2);
    TMainFormViews::TimeEditKeyDown(&time);
    EXPECT_EQ(time.selectionStart(), 3);
    EXPECT_EQ(time.selectedText(), QStringLiteral("3"));
}

TEST_F(PropertyEditorTest, ACheckBoxWritesJaAndNein)
{
    TEntryData* absence = Views.AddEntry(Views.NextEntryId(), tbExclude, eoQuiet, Day(2026, 3, 9), 480, 0);
    // Has to come before Select, which takes the tree of the active table.
    Views.SetActiveTable(tbExclude);
    Select({absence});
    const int column = Views.ColumnOfRole(tbExclude, TColumnRole::LengthWithWeekend);
    auto* box = Control<QCheckBox>("__edit", column);
    ASSERT_NE(box, nullptr);
    const bool was = box->isChecked();
    // Clicks near the left edge, where the check mark is, as the widget may be wider than the part
    // that reacts.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    // Index 1 is the text for a checked box. If the box began unchecked, the first click must
    // write YesNoTexts[1] and the second YesNoTexts[0]; if it began checked, the other way round.
    EXPECT_EQ(Views.GetCellText(absence, column), YesNoTexts[was ? 0 : 1]);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(Views.GetCellText(absence, column), YesNoTexts[was ? 1 : 0]);
}

TEST_F(PropertyEditorTest, VisibilityRequestsWithinTheDebounceMakeOneChangeToTheLast)
{
    Views.RequestEditorVisible(true);
    Views.RequestEditorVisible(false);
    Views.RequestEditorVisible(true);
    // Three requests have been made and none has taken effect yet; the handler then applies the
    // last one.
    EXPECT_FALSE(Views.EditorForm()->isVisible());
    ASSERT_TRUE(Views.ChangeEditorVisibleTimer().isActive());
    Views.ChangeEditorVisibleTimer().stop();
    Views.ChangeEditorVisibleTimerTimer();
    EXPECT_TRUE(Views.EditorForm()->isVisible());
    // Back into the panel: it keeps the editor visible.
    Views.EditorAsFormClick();
    // No new request is made: the handler uses the visible state asked for earlier, now for the
    // panel instead of the window.
    Views.ChangeEditorVisibleTimerTimer();
    EXPECT_FALSE(Views.EditorForm()->isVisible());
    EXPECT_TRUE(Views.EditorPanel()->isVisible());
    EXPECT_TRUE(Views.EditorPanel()->isAncestorOf(Views.EditorScrollBox()));
}

} // namespace

namespace {

// Adds nothing to the fixture; it gives the completion tests a suite name of their own.
class PropertyEditorCompletionTest : public PropertyEditorTest
{
};

// A text row completes from the texts its column holds in the table.
TEST_F(PropertyEditorCompletionTest, ATextRowCompletesATypedPrefixFromTheColumnsTexts)
{
    Select({A});
    auto* comment = dynamic_cast<TAutocompletingEdit*>(Views.EditorControl(QStringLiteral("__edit"), CommentColumn));
    ASSERT_NE(comment, nullptr);
    comment->setFocus();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("We"));
    EXPECT_EQ(comment->text(), QStringLiteral("Weld"));
    // "We" is completed from B's "Weld". The added "ld" stays selected, so a further key would
    // replace it.
    EXPECT_EQ(comment->selectedText(), QStringLiteral("ld"));
    EXPECT_EQ(Cell(A, TColumnRole::TextCenterMiddle), QStringLiteral("Frame"));
    // The completed text is what Enter confirms.
    QTest::keyClick(comment, Qt::Key_Return);
    EXPECT_EQ(Cell(A, TColumnRole::TextCenterMiddle), QStringLiteral("Weld"));
    EXPECT_EQ(Cell(B, TColumnRole::TextCenterMiddle), QStringLiteral("Weld"));
}

// The text a text row is left with is offered as a completion from then on.
TEST_F(PropertyEditorCompletionTest, ATextRowsLeftTextJoinsItsCompletions)
{
    Select({A});
    auto* comment = dynamic_cast<TAutocompletingEdit*>(Views.EditorControl(QStringLiteral("__edit"), CommentColumn));
    ASSERT_NE(comment, nullptr);
    // Must be missing at first, or finding it after Enter would prove nothing.
    EXPECT_FALSE(comment->Items().contains(QStringLiteral("Zinc")));
    comment->setFocus();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("Zinc"));
    QTest::keyClick(comment, Qt::Key_Return);
    EXPECT_TRUE(comment->Items().contains(QStringLiteral("Zinc")));
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("Zi"));
    EXPECT_EQ(comment->text(), QStringLiteral("Zinc"));
}

// A free-text pull-down row completes from its items, whatever the case typed.
TEST_F(PropertyEditorCompletionTest, APulldownRowCompletesATypedPrefixFromItsItems)
{
    Select({A});
    auto* state = dynamic_cast<TCompletingComboBox*>(
        Views.EditorControl(QStringLiteral("__edit"), Views.ColumnOfRole(tbTable, TColumnRole::Color)));
    ASSERT_NE(state, nullptr);
    ASSERT_GT(state->count(), 1);
    ASSERT_TRUE(state->isEditable());
    const QString target = state->itemText(state->count() - 1);
    const QString prefix = target.left(2).toLower();
    // Takes the first item with the prefix, which need not be the last item it was cut from: with
    // "State 1" and "State 2", "st" finds "State 1". MatchStartsWith alone ignores case.
    const int want = state->findText(prefix, Qt::MatchStartsWith);
    ASSERT_GE(want, 0);
    state->setFocus();
    state->lineEdit()->selectAll();
    QTest::keyClicks(state, prefix);
    EXPECT_EQ(state->currentText(), state->itemText(want));
    EXPECT_EQ(state->lineEdit()->selectedText(), state->itemText(want).mid(2));
    // Unlike a text row, the pull-down has written the completed value to the cell without Enter.
    EXPECT_EQ(Cell(A, TColumnRole::Color), state->itemText(want));
}

} // namespace

TEST_F(PropertyEditorTest, AColumnNamedLikeMarkupShowsItsNameAsTyped)
{
    Views.SetColumnCaption(tbTable, CommentColumn, QStringLiteral("<b>x</b>"));
    Select({A});
    QLabel* name = nullptr;
    for (QLabel* label : Views.PropertyName()->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("<b>x</b>")))
            name = label;
    }
    ASSERT_NE(name, nullptr);
    orvtest::SaveImage(Views.EditorForm()->grab().toImage(), QStringLiteral("editor-markup-caption.png"));
    // Compares the ink of the painted label with that of the same characters in the same font.
    // Read as markup, the caption would show just a bold x and fall far below the nine tenths
    // asked for; the rest is tolerance for rendering.
    EXPECT_GE(orvtest::TextInkPixels(name), orvtest::TextInkPixels(name->text(), name->font()) * 9 / 10);
}
