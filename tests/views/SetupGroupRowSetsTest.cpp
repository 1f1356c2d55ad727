// Each group tab keeps its own row set (the text lines of a bar). A
// confirmed groups set-up rebuilds the tabs: a group keeps its row set
// wherever its tab now stands, and one without a row set of its own gets
// none, or the overall view's where a later tab has one.
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"

#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace orvview;

namespace {

class SetupGroupRowSetsTest : public ::testing::Test
{
protected:
    TTestViews Views;

    void SetUp() override
    {
        Views.resize(700, 400);
        Views.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Views, orvtest::HangCeiling));
        Views.ActionNewExecute(nullptr);
        Views.ClearResourceGroups();
        Views.AddResourceGroup(QStringLiteral("A"), Members({0}));
        Views.AddResourceGroup(QStringLiteral("B"), Members({1, 2}));
        Views.TabControl1Change(nullptr);
        // The overall view shows one line per bar, A two, B three.
        const TRowSet chosen[] = {rsTop, rsTopMiddle, rsTopMiddleBottom};
        for (int tab = 0; tab < 3; ++tab) {
            ChooseTab(tab);
            Views.SetRowSet(chosen[tab]);
        }
        ChooseTab(0);
    }
    QString Members(const std::vector<int>& indexes) const
    {
        const TStringList& items = Views.GetColumnItems(tbTable, Views.ColumnOfRole(tbTable, TColumnRole::Position));
        TCommaText text = TCommaText::Create();
        for (int i : indexes)
            text.Add(items[i]);
        return text.GetCommaText();
    }
    void ChooseTab(int index)
    {
        QTabBar* tabs = Views.TabControl1();
        ASSERT_LT(index, tabs->count());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        ASSERT_EQ(Views.GetGroupTabIndex(), index);
    }
    // The row set each tab shows when chosen, from the last tab to the
    // first, so that none inherits what the tab before it showed.
    std::vector<TRowSet> ShownRowSets()
    {
        std::vector<TRowSet> shown(size_t(Views.TabControl1()->count()));
        for (int tab = int(shown.size()) - 1; tab >= 0; --tab) {
            ChooseTab(tab);
            shown[size_t(tab)] = Views.GetRowSet();
        }
        return shown;
    }
    static TSetupGroupPage Page(const QString& caption) { return {caption, {}}; }
};

} // namespace

TEST_F(SetupGroupRowSetsTest, AGroupKeepsItsRowSetWhereverItsTabNowStands)
{
    ASSERT_EQ(ShownRowSets(), (std::vector<TRowSet>{rsTop, rsTopMiddle, rsTopMiddleBottom}));
    struct Case
    {
        const char* Name;
        std::vector<const char*> Groups;
        std::vector<TRowSet> Stored;
    };
    // Run in order: each case starts from the groups the one before left.
    // A group that has no row set of its own shows the one in force, here
    // the overall view's.
    const Case cases[] = {
        {"the two groups swapped", {"B", "A"}, {rsTop, rsTopMiddleBottom, rsTopMiddle}},
        {"the first deleted", {"A"}, {rsTop, rsTopMiddle}},
        {"a new group before an old one", {"C", "A"}, {rsTop, rsTop, rsTopMiddle}},
        {"a new group at the end", {"A", "D"}, {rsTop, rsTopMiddle}},
        {"groups renamed are new ones", {"C2", "A2"}, {rsTop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSetupGroupPage overall = Views.SetupValuesFromDocument().Groups->Pages.front();
        TGroupSetup groups;
        groups.Pages.push_back(overall);
        for (const char* name : c.Groups)
            groups.Pages.push_back(Page(QString::fromLatin1(name)));
        TSetupValues values;
        values.Groups = groups;
        ChooseTab(Views.TabControl1()->count() - 1);
        Views.ConfirmSetup(values);
        EXPECT_EQ(Views.GetGroupTabIndex(), 0);
        EXPECT_EQ(Views.GetRowSet(), rsTop) << "the overall view's row set is in force";
        EXPECT_EQ(Views.RowSets(), c.Stored);
        std::vector<TRowSet> shown = c.Stored;
        shown.resize(c.Groups.size() + 1, rsTop);
        EXPECT_EQ(ShownRowSets(), shown);
    }
}

TEST_F(SetupGroupRowSetsTest, WithoutStoredRowSetsNoneAreMadeUp)
{
    Views.ActionNewExecute(nullptr);
    Views.SetRowSets({});
    TGroupSetup groups;
    groups.Pages = {Views.SetupValuesFromDocument().Groups->Pages.front(), Page(QStringLiteral("A"))};
    TSetupValues values;
    values.Groups = groups;
    Views.ConfirmSetup(values);
    EXPECT_TRUE(Views.RowSets().empty());
}
