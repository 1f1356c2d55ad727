/*
 * These tests open the context menus of the table rows, the bars and the table header, and check
 * which items appear and what each does. A subclass of the test views replaces the two blocking
 * steps, the menu and the question to the user, so no test waits for input: the menu is recorded,
 * and one item is triggered by its text. The fixture builds a new plan of three tasks with the
 * middle one selected. Tests then open a menu directly or by mouse events and read the recorded
 * menu, the entry count or the selection.
 */
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace orvview;

// The views with the menu answered by triggering one item by its text.
class TMenuViews : public TTestViews
{
public:
    using TTestViews::TTestViews;
    // Set this before the menu opens. It is compared with the whole item text, and a text that no
    // item has leaves the menu listed with nothing run.
    QString Choose;
    QStringList Shown;
    int Answer = mrOk;
    int AskUser(const QString& /*text*/, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) override
    {
        return Answer;
    }
    int MenusShown = 0;
    QPoint ShownAt;
    void ExecPopupMenu(QMenu* menu, const QPoint& globalPos) override
    {
        // Counts openings, so that a test can tell one menu from two for the same click; Shown and
        // ShownAt hold just the latest.
        ++MenusShown;
        ShownAt = globalPos;
        Shown.clear();
        for (QAction* action : menu->actions())
            Shown.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        // A second pass, so that Shown is complete before a command runs and changes entries or
        // the selection.
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->text() == Choose)
                action->trigger();
    }
    int FitCalls = 0;
    void AutoFitColumns(TWhichTable table) override
    {
        // Counts the call and still does the real work, so the command under test takes its full
        // course.
        ++FitCalls;
        TTestViews::AutoFitColumns(table);
    }
};

class ContextMenusTest : public ::testing::Test
{
protected:
    TMenuViews Views;
    std::vector<TEntryData*> Tasks;

    void SetUp() override
    {
        Views.ActionNewExecute(nullptr);
        Views.resize(500, 300);
        Views.show();
        // Task i starts on March 2 + i in row i, so the three bars lie in three rows, each with a
        // length of 480.
        for (int i = 0; i < 3; ++i)
            Tasks.push_back(Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 2 + i), 480, i));
        Views.UndoRedo().Clear();
        TDocumentGridTree& tree = *Views.TreeOfTable(tbTable);
        tree.ClearSelection();
        // The middle row is selected and focused, which leaves rows 0 and 2 for tests that click
        // an unselected row.
        tree.SetSelected(Tasks[1]->Node(), true);
        tree.SetFocusedNode(Tasks[1]->Node());
    }
};

TEST_F(ContextMenusTest, RowAndBarMenusListTheEntryCommands)
{
    const QStringList expected = {QStringLiteral("Add Task"), QStringLiteral("copy this Task"),
                                  QStringLiteral("Delete Selected Tasks"), QStringLiteral("-"),
                                  QStringLiteral("Optimize width of Table")};
    Views.PopupRowMenu(QPoint(10, 10));
    EXPECT_EQ(Views.Shown, expected);
    Views.Shown.clear();
    // A bar's menu also splits the bar under the mouse.
    Views.PopupEntryMenu(QPoint(10, 10));
    QStringList bar = expected;
    // Index 3 held the separator, so the split item lands between the delete item and the
    // separator.
    bar.insert(3, QStringLiteral("Split Task here"));
    EXPECT_EQ(Views.Shown, bar);
}

// A click on a table row restarts the flash of the selected bars and of the
// legend, also when the row was selected already and nothing changes.
TEST_F(ContextMenusTest, AClickOnTheSelectedRowFlashesAgain)
{
    TDocumentGridTree& tree = *Views.TreeOfTable(tbTable);
    QApplication::processEvents();
    const QPoint onRow = tree.GetDisplayRect(Tasks[1]->Node(), NoColumn, false).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, onRow);
    // The first click starts the flash too. Without waiting for its timer to stop, the check after
    // the second click would pass even if that click did nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Views.FlashSelectedTimer().isActive(); }, orvtest::HangCeiling));
    ASSERT_TRUE(tree.Selected(Tasks[1]->Node()));
    // The selection shows the editor, which may have moved the row.
    const QPoint stillOnRow = tree.GetDisplayRect(Tasks[1]->Node(), NoColumn, false).center();
    ASSERT_TRUE(tree.viewport()->rect().contains(stillOnRow));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, stillOnRow);
    EXPECT_TRUE(Views.FlashSelectedTimer().isActive());
    EXPECT_EQ(tree.SelectedCount(), 1u);
}

TEST_F(ContextMenusTest, EachItemRunsItsCommand)
{
    struct Case
    {
        const char* Item;
        int Entries;
        int Fits;
    };
    // Each case starts from three tasks: adding or copying gives 4, deleting the one selected
    // gives 2, and fitting the columns leaves 3 but counts one fit.
    const Case cases[] = {
        {"Add Task", 4, 0},
        {"copy this Task", 4, 0},
        {"Delete Selected Tasks", 2, 0},
        {"Optimize width of Table", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item);
        // The fixture is set up again by hand, because one test body runs all the cases. Tasks
        // must be emptied first: SetUp appends, so Tasks[1] would otherwise still point to an
        // entry of the previous plan.
        TearDown();
        Tasks.clear();
        SetUp();
        // Zeroed after SetUp, so that fits made while building the plan are not counted.
        Views.FitCalls = 0;
        Views.Choose = QString::fromUtf8(c.Item);
        Views.PopupEntryMenu(QPoint(10, 10));
        EXPECT_EQ(Views.GetEntryCount(tbTable), c.Entries);
        EXPECT_EQ(Views.FitCalls, c.Fits);
    }
}

TEST_F(ContextMenusTest, DeleteTakesTheSelectedEntryAway)
{
    Views.Choose = QStringLiteral("Delete Selected Tasks");
    Views.PopupRowMenu(QPoint(10, 10));
    bool present = false;
    // Only addresses are compared, so the deleted entry is not read through its old pointer.
    Views.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { present |= entry == Tasks[1]; });
    EXPECT_FALSE(present);
}

TEST_F(ContextMenusTest, ARightClickOnARowOrBelowTheRowsOpensTheRowMenuOnce)
{
    const QStringList expected = {QStringLiteral("Add Task"), QStringLiteral("copy this Task"),
                                  QStringLiteral("Delete Selected Tasks"), QStringLiteral("-"),
                                  QStringLiteral("Optimize width of Table")};
    TDocumentGridTree& tree = *Views.TreeOfTable(tbTable);
    QApplication::processEvents();
    QWidget* viewport = tree.viewport();
    const QPoint onRow = tree.GetDisplayRect(Tasks[2]->Node(), NoColumn, false).center();
    // Four pixels above the viewport's lower edge; the assertion after it makes sure that this is
    // below the last row.
    const QPoint belowRows(onRow.x(), viewport->height() - 4);
    ASSERT_GT(belowRows.y(), tree.GetDisplayRect(Tasks[2]->Node(), NoColumn, false).bottom());
    for (const QPoint& point : {onRow, belowRows}) {
        SCOPED_TRACE(point.y());
        Views.MenusShown = 0;
        Views.Shown.clear();
        // Press and release are sent apart to show which of them opens the menu; a single click
        // event could not tell.
        QTest::mousePress(viewport, Qt::RightButton, {}, point);
        EXPECT_EQ(Views.MenusShown, 0) << "the menu opens when the button goes up";
        QTest::mouseRelease(viewport, Qt::RightButton, {}, point);
        EXPECT_EQ(Views.MenusShown, 1);
        EXPECT_EQ(Views.Shown, expected);
        EXPECT_EQ(Views.ShownAt, viewport->mapToGlobal(point));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    // The right button leaves the selection alone.
    EXPECT_TRUE(tree.Selected(Tasks[1]->Node()));
    EXPECT_FALSE(tree.Selected(Tasks[2]->Node()));
}

TEST_F(ContextMenusTest, AnItemOfTheRowMenuRunsOnTheTable)
{
    TDocumentGridTree& tree = *Views.TreeOfTable(tbTable);
    QApplication::processEvents();
    const QPoint onRow = tree.GetDisplayRect(Tasks[0]->Node(), NoColumn, false).center();
    Views.Choose = QStringLiteral("Add Task");
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, onRow);
    EXPECT_EQ(Views.GetEntryCount(tbTable), 4);
}

TEST_F(ContextMenusTest, TheHeaderKeepsItsOwnMenu)
{
    TDocumentGridTree& tree = *Views.TreeOfTable(tbTable);
    QApplication::processEvents();
    QWidget* header = tree.Header()->Widget();
    ASSERT_TRUE(header->isVisible());
    // The summed column widths give the x where the last column ends, so width + 3 is a point
    // beside the columns.
    int width = 0;
    for (int c = 0; c < Views.GetColumnCount(tbTable); ++c)
        width += tree.Header()->Columns().Items(c).Width();
    // Room right of the last column.
    Views.resize(width + 300, 300);
    QApplication::processEvents();
    // On a column and right of the last one.
    for (const QPoint& point : {QPoint(5, header->height() / 2), QPoint(width + 3, header->height() / 2)}) {
        ASSERT_LT(point.x(), header->width());
        SCOPED_TRACE(point.x());
        Views.MenusShown = 0;
        QTest::mouseClick(header, Qt::RightButton, {}, point);
        // The header's menu does not come through ExecPopupMenu, so the count stays 0.
        EXPECT_EQ(Views.MenusShown, 0);
        // A popup left open would take the mouse input meant for the next point.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
}

} // namespace
