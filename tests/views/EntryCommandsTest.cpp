/*
 * These tests run the entry and column commands on a plan of four tasks: inserting and deleting
 * columns, copying, deleting, adding and clearing a filter. The views are given scripted answers
 * to questions and a fake edit channel, which stores the events a connected client would send.
 * Tests pick tasks by index, call a command's handler directly, and then compare cells by their
 * role, because column numbers shift when columns come and go. With the channel's Client flag set,
 * a copy is expected to appear as sent events and not as a new local entry.
 */
#include "ViewsTestSupport.h"
#include "common/HangCeiling.h"
#include "document/Language.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace orvview;

// A client connection, faked: what would go to the server is kept.
class TFakeClientChannel : public TEditChannel
{
public:
    // Off by default, so commands change the plan locally until a test turns it on.
    bool Client = false;
    std::vector<TEntryEvent> ToServer;

    bool IsClientConnected() const override { return Client; }
    bool IsServerActive() const override { return false; }
    void SendEventToServer(const TEntryEvent& event) override { ToServer.push_back(event); }
    void SendEventToAll(const TEntryEvent& /*event*/) override {}
};

// The views with the user's answers and the faked connection as their edit channel.
class TCommandViews : public TTestViews
{
public:
    // The document keeps a pointer to a member of this class. The destructor takes it back first,
    // since members are destroyed before the base class, which could otherwise still reach a dead
    // channel.
    TCommandViews() { Document().SetEditChannel(&Channel); }
    ~TCommandViews() override { Document().SetEditChannel(nullptr); }
    QStringList Questions;
    int Answer = mrOk;
    TFakeClientChannel Channel;
    // References to the channel's own fields: setting Views.Client changes what IsClientConnected
    // answers.
    bool& Client = Channel.Client;
    std::vector<TEntryEvent>& ToServer = Channel.ToServer;

    int AskUser(const QString& text, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) override
    {
        Questions.append(text);
        return Answer;
    }
};

class EntryCommandsTest : public ::testing::Test
{
protected:
    TCommandViews Views;
    std::vector<TEntryData*> Tasks;

    void SetUp() override
    {
        Views.ActionNewExecute(nullptr);
        Views.resize(500, 300);
        Views.show();
        for (int i = 0; i < 4; ++i) {
            // Lengths grow from 480 to 1920 and the rows are 0, 1, 2, 0, so tasks 0 and 3 share a
            // row and each task differs from the others in length and note.
            TEntryData* entry =
                Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 2 + i), 480 * (i + 1), i % 3);
            Views.SetRoleCellText(entry, TColumnRole::TextCenterMiddle, QStringLiteral("note %1").arg(i));
            Tasks.push_back(entry);
        }
        // Undo starts empty here, so that an Undo in a test reverts the command under test and not
        // the set-up.
        Views.UndoRedo().Clear();
    }

    TDocumentGridTree& Tree() { return *Views.TreeOfTable(tbTable); }
    void Select(std::initializer_list<int> indexes)
    {
        Tree().ClearSelection();
        for (int i : indexes)
            Tree().SetSelected(Tasks[size_t(i)]->Node(), true);
        // The first index listed gets the focus. The list must not be empty, because its first
        // element is read unconditionally.
        Tree().SetFocusedNode(Tasks[size_t(*indexes.begin())]->Node());
    }
    QString Role(TEntryData* entry, TColumnRole role) { return Views.GetRoleCellText(entry, role); }
    // Walks the nodes to the end. The tests use it right after adding or copying, and rely on the
    // new entry's node being the last one.
    TEntryData* LastEntry()
    {
        PGridNode last = nullptr;
        for (PGridNode node = Tree().GetFirstNoInit(); node; node = Tree().GetNextNoInit(node))
            last = node;
        return Views.EntryOfNode(&Tree(), last);
    }
};

TEST_F(EntryCommandsTest, ColumnInsertAndDeleteKeepCellsAndRolesAligned)
{
    // The order matters: the end of the test reads Position as the first stored value and
    // TextCenterMiddle as the last.
    const TColumnRole roles[] = {TColumnRole::Position, TColumnRole::Start, TColumnRole::End, TColumnRole::Length,
                                 TColumnRole::Color, TColumnRole::TextCenterMiddle};
    // What each role's cell holds before: it must hold the same after.
    std::vector<QString> before;
    for (TColumnRole role : roles)
        before.push_back(Role(Tasks[1], role));
    const int count = Views.GetColumnCount(tbTable);
    const int start = Views.ColumnOfRole(tbTable, TColumnRole::Start);

    struct Step
    {
        bool Insert;
        int Index;
        // With Start in column 2, inserting at 2 moves it to 3 and inserting at 0 moves it to 4.
        // Deleting 0 brings it back to 3, and deleting 2, where the first inserted column now
        // lies, returns it to 2.
        int WantStart; // the Start role's column afterwards
    } steps[] = {{true, start, start + 1}, {true, 0, start + 2}, {false, 0, start + 1}, {false, start, start}};
    int columns = count;
    for (const Step& step : steps) {
        if (step.Insert)
            Views.InsertColumn(tbTable, step.Index);
        else
            Views.DeleteColumn(tbTable, step.Index);
        columns += step.Insert ? 1 : -1;
        EXPECT_EQ(Views.GetColumnCount(tbTable), columns);
        EXPECT_EQ(Views.ColumnOfRole(tbTable, TColumnRole::Start), step.WantStart);
        // Every entry must gain or lose a cell together with the column, or the cells after it
        // would be read under the wrong role.
        for (TEntryData* entry : Tasks)
            EXPECT_EQ(entry->Cells().size(), columns);
        for (size_t r = 0; r < std::size(roles); ++r)
            EXPECT_EQ(Role(Tasks[1], roles[r]), before[r]) << int(roles[r]);
        // The editor was rebuilt with the columns.
        EXPECT_EQ(Views.SortMenu()->actions().size(), columns);
    }
    // Deleting the Start column itself drops the role; the others move down.
    const int now = Views.ColumnOfRole(tbTable, TColumnRole::Start);
    Views.DeleteColumn(tbTable, now);
    EXPECT_EQ(Views.ColumnOfRole(tbTable, TColumnRole::Start), -1);
    EXPECT_EQ(Role(Tasks[1], TColumnRole::TextCenterMiddle), before.back());
    EXPECT_EQ(Role(Tasks[1], TColumnRole::Position), before.front());
}

TEST_F(EntryCommandsTest, ACopyOfTheSelectionKeepsAllButItsDates)
{
    Select({2});
    const int before = Views.GetEntryCount(tbTable);
    Views.ActionCopyNodeExecute(nullptr);
    ASSERT_EQ(Views.GetEntryCount(tbTable), before + 1);
    TEntryData* copy = LastEntry();
    ASSERT_NE(copy, Tasks[2]);
    for (TColumnRole role : {TColumnRole::Position, TColumnRole::Length, TColumnRole::Color,
                             TColumnRole::TextCenterMiddle})
        EXPECT_EQ(Role(copy, role), Role(Tasks[2], role)) << int(role);
    EXPECT_TRUE(Role(copy, TColumnRole::Start).isEmpty());
    EXPECT_EQ(Tree().SelectedCount(), 1u);
    EXPECT_TRUE(Views.IsEntrySelected(copy));
}

TEST_F(EntryCommandsTest, ACopyOnAClientSendsItsCellsForTheIdItChose)
{
    Select({2});
    Views.Client = true;
    const int before = Views.GetEntryCount(tbTable);
    Views.ActionCopyNodeExecute(nullptr);
    EXPECT_EQ(Views.GetEntryCount(tbTable), before);
    ASSERT_GE(Views.ToServer.size(), 2u);
    const TEntryEvent& created = Views.ToServer.front();
    EXPECT_EQ(created.Kind, TEntryEventKind::NewNode);
    // The chosen id is at least LastEntryId, and no local entry has it yet: the client only asks
    // for the entry.
    EXPECT_GT(created.Id, Views.LastEntryId() - 1);
    EXPECT_EQ(Views.FindEntryById(int32_t(created.Id)), nullptr);
    // One empty text for each column. A cell that is not sent stays empty, so the Start check at
    // the end holds whether the date was left out or sent as empty.
    QStringList sent(Views.GetColumnCount(tbTable));
    // The first event creates the entry; those after it must carry the same id, or their cells
    // would go to another entry.
    for (size_t i = 1; i < Views.ToServer.size(); ++i) {
        const TEntryEvent& cell = Views.ToServer[i];
        EXPECT_EQ(cell.Kind, TEntryEventKind::SetNodeData);
        EXPECT_EQ(cell.Id, created.Id);
        // Stops the test before a negative column is used as an index.
        ASSERT_GE(cell.Column, 0);
        sent[cell.Column] = cell.Data;
    }
    for (TColumnRole role : {TColumnRole::Position, TColumnRole::Length, TColumnRole::TextCenterMiddle})
        EXPECT_EQ(sent[Views.ColumnOfRole(tbTable, role)], Role(Tasks[2], role)) << int(role);
    EXPECT_TRUE(sent[Views.ColumnOfRole(tbTable, TColumnRole::Start)].isEmpty());
}

TEST_F(EntryCommandsTest, DeletingThreeAsksThePluralAndOneUndoRestoresThem)
{
    Select({0, 1, 3});
    Views.ActionDeleteNodeExecute(nullptr);
    ASSERT_EQ(Views.Questions.size(), 1);
    EXPECT_EQ(Views.Questions[0], TranslateFormat(QStringLiteral("Delete all %s selected tasks?"), {"3"}));
    EXPECT_EQ(Views.GetEntryCount(tbTable), 1);
    // One Undo must bring back all three, so the deletions have to form a single undo step.
    Views.UndoRedo().Undo();
    EXPECT_EQ(Views.GetEntryCount(tbTable), 4);
}

TEST_F(EntryCommandsTest, DeleteAnsweredCancelOrTypedInAnEditDeletesNothing)
{
    Select({1});
    Views.Answer = mrCancel;
    Views.ActionDeleteNodeExecute(nullptr);
    EXPECT_EQ(Views.Questions, QStringList{TranslateText(QStringLiteral("Delete selected task?"))});
    EXPECT_EQ(Views.GetEntryCount(tbTable), 4);

    // With the answer back to OK and the task still selected, only the focus in the text field can
    // stop the deletion. The count of questions staying at 1 shows that the user was not even
    // asked.
    Views.Answer = mrOk;
    QLineEdit edit(&Views);
    edit.show();
    edit.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &edit; }, orvtest::HangCeiling));
    Views.ActionDeleteNodeExecute(nullptr);
    EXPECT_EQ(Views.Questions.size(), 1);
    EXPECT_EQ(Views.GetEntryCount(tbTable), 4);
}

TEST_F(EntryCommandsTest, AddTaskTakesTheFilteredCellsOfTheFirstShownRow)
{
    const int comment = Views.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
    // Setting the kind is enough to make the column count as filtered. The new task then takes
    // "note 0" from task 0, while the unfiltered Length stays empty.
    Views.HeaderDataOfColumn(tbTable, comment)->FilterParams.Kind = fkText;
    Views.ActionAddNodeExecute(nullptr);
    TEntryData* added = LastEntry();
    ASSERT_EQ(Views.GetEntryCount(tbTable), 5);
    EXPECT_EQ(Views.GetCellText(added, comment), Role(Tasks[0], TColumnRole::TextCenterMiddle));
    EXPECT_TRUE(Role(added, TColumnRole::Length).isEmpty());
    EXPECT_EQ(Tree().SelectedCount(), 1u);
    EXPECT_TRUE(Views.IsEntrySelected(added));
    EXPECT_TRUE(Views.EditorVisible());
    // The editor is already visible, with no change of its visibility still waiting on the timer.
    EXPECT_FALSE(Views.ChangeEditorVisibleTimer().isActive());
}

TEST_F(EntryCommandsTest, ClearFilterClearsTheHeaderColumnOnly)
{
    // Two columns are filtered, so that clearing one can be told from clearing all.
    for (int column : {1, 4})
        Views.HeaderDataOfColumn(tbTable, column)->FilterParams.Kind = fkText;
    Views.SetHeaderColumn(4);
    Views.ActionClearFilterExecute(nullptr);
    EXPECT_FALSE(Views.HeaderDataOfColumn(tbTable, 4)->IsFiltered());
    EXPECT_TRUE(Views.HeaderDataOfColumn(tbTable, 1)->IsFiltered());
}

} // namespace
