#include "ViewsTestSupport.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

using namespace orvview;

// The views with the menu answered by triggering one item by its text.
class TMenuViews : public TTestViews
{
public:
    using TTestViews::TTestViews;
    QString Choose;
    QStringList Shown;
    int Answer = mrOk;
    int AskUser(const QString& /*text*/, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) override
    {
        return Answer;
    }
    void ExecPopupMenu(QMenu* menu, const QPoint& /*globalPos*/) override
    {
        Shown.clear();
        for (QAction* action : menu->actions())
            Shown.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->text() == Choose)
                action->trigger();
    }
    int FitCalls = 0;
    void AutoFitColumns(TWhichTable table) override
    {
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
        for (int i = 0; i < 3; ++i)
            Tasks.push_back(Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 2 + i), 480, i));
        Views.UndoRedo().Clear();
        TDocumentGridTree& tree = *Views.TreeOfTable(tbTable);
        tree.ClearSelection();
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
    Views.PopupEntryMenu(QPoint(10, 10));
    EXPECT_EQ(Views.Shown, expected);
}

TEST_F(ContextMenusTest, EachItemRunsItsCommand)
{
    struct Case
    {
        const char* Item;
        int Entries;
        int Fits;
    };
    const Case cases[] = {
        {"Add Task", 4, 0},
        {"copy this Task", 4, 0},
        {"Delete Selected Tasks", 2, 0},
        {"Optimize width of Table", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item);
        TearDown();
        Tasks.clear();
        SetUp();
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
    Views.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { present |= entry == Tasks[1]; });
    EXPECT_FALSE(present);
}

} // namespace
