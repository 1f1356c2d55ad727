// A confirmed column set-up moves, adds and deletes Tasks columns: the
// table's sort keys go with their columns, and the rows are sorted by them
// again.
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"
#include "document/Language.h"
#include "document/UndoRedo.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace orvview;

namespace {

// Answers yes to whatever the views ask, so no dialog can stall a test, and keeps the text so that
// a test can tell whether a question was asked at all.
class TAskingViews : public TTestViews
{
public:
    using TTestViews::TTestViews;
    // Grows until a test clears it, so a test that expects silence must first drop what its own
    // preparation may have asked.
    QStringList Questions;
    int AskUser(const QString& text, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) override
    {
        Questions.append(text);
        return mrYes;
    }
};

class SetupSortKeysTest : public ::testing::Test
{
protected:
    // Declared before Views, so today is pinned before the views are constructed and stays pinned
    // until they are destroyed.
    TPinnedToday Pinned{Day(2026, 3, 11)};
    TAskingViews Views;
    // State and Comment are column indexes in the fresh plan. ApplyColumns doesn't refresh them,
    // so after an edit the tests work out the new positions themselves.
    int State = 0;
    int Comment = 0;

    void SetUp() override
    {
        Views.resize(900, 500);
        Views.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Views, orvtest::HangCeiling));
        Views.ActionNewExecute(nullptr);
        State = Views.ColumnOfRole(tbTable, TColumnRole::Color);
        Comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
        ASSERT_GE(State, 0);
        // The cases count on the two columns being neighbours: their expected positions are
        // offsets from State.
        ASSERT_EQ(Comment, State + 1);
        // Comments and states in opposite orders.
        Add(QStringLiteral("b"), 1);
        // In comment order a, b, c the states run 2, 1, 0, so a key that ended up on the wrong one
        // of the two columns would show in the row order.
        Add(QStringLiteral("c"), 0);
        Add(QStringLiteral("a"), 2);
    }
    TEntryData* Add(const QString& comment, int state)
    {
        TEntryData* e = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 2), 480, 0);
        Views.SetRoleCellText(e, TColumnRole::TextCenterMiddle, comment);
        Views.SetRolePulldownItem(e, TColumnRole::Color, state);
        Views.EntryEndDate(e);
        Views.UpdateEntryFields(e);
        return e;
    }
    // Walks the tree's nodes, so the result is the order of the rows in the table and not the
    // order they were added in. The text is looked up by role, not by index, which lets it be read
    // after the column has moved.
    QStringList Comments()
    {
        QStringList order;
        TDocumentGridTree* tree = Views.TreeOfTable(tbTable);
        for (PGridNode n = tree->GetFirst(); n; n = tree->GetNext(n))
            order.append(Views.GetRoleCellText(Views.EntryOfNode(tree, n), TColumnRole::TextCenterMiddle));
        return order;
    }
    void Sort(int column)
    {
        Views.SetActiveTable(tbTable);
        Views.SetHeaderColumn(column);
        Views.ActionSortExecute(nullptr);
    }
    // Edits the document's current columns and confirms a set-up in which only Columns has been
    // filled in. The indexes used inside edit are those from before the change.
    void ApplyColumns(const std::function<void(TColumnSetup&)>& edit)
    {
        TSetupValues values;
        values.Columns = Views.SetupValuesFromDocument().Columns;
        edit(*values.Columns);
        Views.ConfirmSetup(values);
    }
};

} // namespace

TEST_F(SetupSortKeysTest, TheKeysFollowTheirColumnsAndTheRowsAreSortedByThemAgain)
{
    struct Case
    {
        const char* Name;
        std::function<void(TColumnSetup&, int state, int comment)> Edit;
        // An offset added to State, not an index. With State at 3 and Comment at 4, inserting a
        // column at 3 pushes Comment to 5, which is 3 + 2; swapping the two or deleting State
        // leaves it at 3, offset 0.
        int KeyColumn; // where the comment column's key ends, given the state column's index
    };
    const Case cases[] = {
        {"the sorted column swapped with its neighbour",
         [](TColumnSetup& c, int state, int comment) { std::swap(c.Rows[size_t(state)], c.Rows[size_t(comment)]); },
         0},
        {"a column before it deleted",
         [](TColumnSetup& c, int state, int) { c.Rows.erase(c.Rows.begin() + state); }, 0},
        {"a column inserted before it",
         [](TColumnSetup& c, int state, int) {
             c.Rows.insert(c.Rows.begin() + state, TSetupColumnRow{QStringLiteral("Note"), QStringLiteral("Text"), {}, -1});
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The framework has already run this once before the body. Each case runs it again because
        // the case before left changed columns, a sort key and a fourth row.
        SetUp();
        Sort(Comment);
        ASSERT_EQ(Comments(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        // Added after the sort: only sorting again puts it in its place.
        Add(QStringLiteral("0"), 1);

        ApplyColumns([&](TColumnSetup& setup) { c.Edit(setup, State, Comment); });
        const int moved = State + c.KeyColumn;
        // Proves that the comment column really is at this index before the key is compared with
        // it; otherwise a wrong offset could pass for a wrong key.
        ASSERT_EQ(Views.GetColumnCaption(tbTable, moved), TranslateText(QStringLiteral("Comment")));
        ASSERT_EQ(Views.SortColumns(tbTable).size(), 1u);
        EXPECT_EQ(Views.SortColumns(tbTable)[0].Column, moved);
        EXPECT_EQ(Views.SortColumns(tbTable)[0].Direction, sdAscending);
        // The header's sort column is checked as well as the key list, as the two are read
        // separately and must agree.
        EXPECT_EQ(Views.TreeOfTable(tbTable)->Header()->SortColumn(), moved);
        EXPECT_EQ(Comments(),
                  (QStringList{QStringLiteral("0"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

        // Sorting the same column again only turns the direction round.
        Sort(moved);
        EXPECT_TRUE(Views.Questions.isEmpty()) << Views.Questions.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Comments(),
                  (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("0")}));
        Views.Questions.clear();
    }
}

TEST_F(SetupSortKeysTest, DeletingTheSortedColumnLeavesNoKey)
{
    Sort(State);
    Sort(Comment);
    ASSERT_EQ(Views.SortColumns(tbTable).size(), 2u);
    // Sorting by a second column may have asked about the first key; cleared so that the check at
    // the end sees only later questions.
    Views.Questions.clear();

    ApplyColumns([&](TColumnSetup& setup) { setup.Rows.erase(setup.Rows.begin() + State); });
    ASSERT_EQ(Views.SortColumns(tbTable).size(), 1u) << "the other key stays";
    // Comment stood one to the right of the deleted column, so its key must now carry State's old
    // index.
    EXPECT_EQ(Views.SortColumns(tbTable)[0].Column, State);

    // The same index as before, but it now holds the comment column, so this deletes the last
    // sorted column.
    ApplyColumns([&](TColumnSetup& setup) { setup.Rows.erase(setup.Rows.begin() + State); });
    EXPECT_TRUE(Views.SortColumns(tbTable).empty());
    EXPECT_EQ(Views.TreeOfTable(tbTable)->Header()->SortColumn(), NoColumn);
    // Only the number of rows is compared, because the column that held the comments is gone; the
    // entries themselves must survive.
    EXPECT_EQ(Comments().size(), 3);

    // A fresh sort asks nothing: no key of a gone column is left to keep.
    Sort(0);
    EXPECT_TRUE(Views.Questions.isEmpty());
    ASSERT_EQ(Views.SortColumns(tbTable).size(), 1u);
    EXPECT_EQ(Views.SortColumns(tbTable)[0].Column, 0);
}

TEST_F(SetupSortKeysTest, UndoAndRedoTakeTheKeysBackWithTheColumns)
{
    Sort(Comment);
    ApplyColumns([&](TColumnSetup& setup) { std::swap(setup.Rows[size_t(State)], setup.Rows[size_t(Comment)]); });
    // Comparing the whole list also rules out a leftover key at the old index.
    ASSERT_EQ(Views.SortColumns(tbTable), (std::vector<TMainFormViews::TSortKey>{{State, sdAscending}}));

    // A single undo must bring back both the column order and the key. A key left at State would
    // now point at the states.
    Views.UndoRedo().Undo();
    ASSERT_EQ(Views.GetColumnCaption(tbTable, Comment), TranslateText(QStringLiteral("Comment")));
    EXPECT_EQ(Views.SortColumns(tbTable), (std::vector<TMainFormViews::TSortKey>{{Comment, sdAscending}}));
    EXPECT_EQ(Views.TreeOfTable(tbTable)->Header()->SortColumn(), Comment);
    EXPECT_EQ(Comments(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    // Redo is the mirror case: the key has to move back to State along with the column, and the
    // rows stay in comment order throughout.
    Views.UndoRedo().Redo();
    ASSERT_EQ(Views.GetColumnCaption(tbTable, State), TranslateText(QStringLiteral("Comment")));
    EXPECT_EQ(Views.SortColumns(tbTable), (std::vector<TMainFormViews::TSortKey>{{State, sdAscending}}));
    EXPECT_EQ(Views.TreeOfTable(tbTable)->Header()->SortColumn(), State);
    EXPECT_EQ(Comments(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}
