/*
 * Clicks through the resource group tabs and compares what is left showing in two places: the
 * grouped rows and the position combo box of the row editor. The fixture builds three overlapping
 * groups and selects one quiet entry. The tests then click real tabs and read the lists back, so
 * tab index, rows and editor items have to agree after a click. Tab 0 shows all positions, and the
 * groups follow from tab 1.
 */
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace orvview;

class GroupTabsTest : public ::testing::Test
{
protected:
    TTestViews Views;

    void SetUp() override
    {
        Views.ActionNewExecute(nullptr);
        Views.resize(600, 400);
        Views.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Views, orvtest::HangCeiling));
        Views.ClearResourceGroups();
        // Groups: {1}, {1, 3}, {2}.
        const std::vector<std::vector<int>> members{{0}, {0, 2}, {1}};
        for (size_t g = 0; g < members.size(); ++g)
            Views.AddResourceGroup(QStringLiteral("Group %1").arg(g + 1), Members(members[g]));
        Views.TabControl1Change(nullptr);
        TEntryData* entry = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 2), 480, 0);
        Views.TreeOfTable(tbTable)->SetSelected(entry->Node(), true);
        Views.PageControl1Change(nullptr);
    }

    // Turns 0-based item indexes into the comma text that AddResourceGroup takes: {0, 2} gives the
    // captions of the first and third positions. There is no range check, so an index must exist
    // in the new document's list.
    QString Members(const std::vector<int>& indexes)
    {
        const TStringList& items = Views.GetColumnItems(tbTable, Views.ColumnOfRole(tbTable, TColumnRole::Position));
        TCommaText text = TCommaText::Create();
        for (int i : indexes)
            text.Add(items[i]);
        return text.GetCommaText();
    }
    QStringList RowCaptions()
    {
        QStringList captions;
        for (int i = 0; i < Views.GroupPositions().Count(); ++i)
            captions.append(Views.GroupPositions().GetSubSubItem(i, 0, 0));
        return captions;
    }
    // Sends a real click to the middle of the tab, so the tab bar's own selection change is
    // exercised, not just the handler.
    void ClickTab(int index)
    {
        QTabBar* tabs = Views.TabControl1();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
};

TEST_F(GroupTabsTest, ATabShowsItsGroupsRowsAndTheEditorsResources)
{
    // Three groups plus the overall tab.
    ASSERT_EQ(Views.TabControl1()->count(), 4);
    EXPECT_EQ(RowCaptions().size(), 3);
    auto* positions = qobject_cast<QComboBox*>(
        Views.EditorControl(QStringLiteral("__edit"), Views.ColumnOfRole(tbTable, TColumnRole::Position)));
    ASSERT_NE(positions, nullptr);

    struct Case
    {
        int Tab;
        QStringList Rows;
    } cases[] = {
        {2, {QStringLiteral("Position 1"), QStringLiteral("Position 3")}},
        {3, {QStringLiteral("Position 2")}},
        {0, {QStringLiteral("Position 1"), QStringLiteral("Position 2"), QStringLiteral("Position 3")}},
    };
    // The combo box pointer was fetched once, so a tab change must refill that box and not replace
    // it. Ending on tab 0 checks that the narrowing is undone.
    for (const Case& c : cases) {
        ClickTab(c.Tab);
        EXPECT_EQ(Views.GetGroupTabIndex(), c.Tab);
        EXPECT_EQ(RowCaptions(), c.Rows) << c.Tab;
        QStringList items;
        for (int i = 0; i < positions->count(); ++i)
            items.append(positions->itemText(i));
        EXPECT_EQ(items, c.Rows) << c.Tab;
        EXPECT_EQ(Views.GetShownPositionCount(), c.Rows.size());
    }
}

TEST_F(GroupTabsTest, ClearingLeavesOnlyTheOverallTabSelected)
{
    // Starts from the last tab, so the selection has to fall back from 3 to 0.
    ClickTab(3);
    Views.ClearResourceGroups();
    EXPECT_EQ(Views.TabControl1()->count(), 1);
    EXPECT_EQ(Views.TabControl1()->currentIndex(), 0);
    EXPECT_EQ(Views.GetGroupTabIndex(), 0);
}

} // namespace
