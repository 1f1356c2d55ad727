// Undo of a group of edits shows the entry of the last edit it replays:
// that entry is selected alone and focused, and the editor shows the
// selection, once for the whole group rather than once per record (a focus
// change walks the rows above the row, which over a group of thousands of
// edits in a big plan took seconds).
#include "EditingTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvdoc;

namespace {

// The editor shows what the selection holds: counted here.
class TCountingDocument : public TEditingDocument
{
public:
    int EditorUpdates = 0;
    void UpdateMultiSelectionEditor() override { ++EditorUpdates; }
};

class UndoFocusTest : public ::testing::Test
{
protected:
    TFormatSettingsScope Settings{PinnedGermanSettings()};
    TPinnedDateClock Clock{45500.5};
    TCountingDocument Document;

    void SetUp() override
    {
        Document.InitDefaultTable(tbTable);
        Document.InitDefaultTable(tbExclude);
        Document.TabControl1Change(nullptr);
        Document.SetChartRange(45292, 45657, 45292);
    }

    TEntryData* Task()
    {
        TEntryData* entry = Document.AddEntry(Document.NextEntryId(), tbTable, eoLocal, -1.0, -1, -1);
        Document.SetCellText(entry, 5, QStringLiteral("before"), eoLocal);
        return entry;
    }
};

TEST_F(UndoFocusTest, AGroupFocusesTheEntryOfItsFirstEditOnce)
{
    std::vector<TEntryData*> tasks;
    for (int i = 0; i < 4; ++i)
        tasks.push_back(Task());
    TDocumentGridTree* tree = Document.TreeOfTable(tbTable);
    ASSERT_NE(tree, nullptr);
    Document.UndoRedo().Clear();
    {
        TMainFormDocument::TUndoGroupGuard group(Document);
        // The second task first: the one shown is not simply the first or the last row.
        for (const int i : {1, 3, 0, 2})
            Document.SetCellText(tasks[size_t(i)], 5, QStringLiteral("after %1").arg(i), eoLocal);
    }
    tree->SetFocusedNode(tasks[3]->Node());
    int focusChanges = 0;
    tree->OnFocusChanged = [&](TBaseGridTree*, PGridNode, TColumnIndex) { ++focusChanges; };
    Document.EditorUpdates = 0;

    Document.UndoRedo().Undo();
    EXPECT_EQ(Document.EditorUpdates, 1);
    for (TEntryData* task : tasks)
        EXPECT_EQ(task->Cells()[5], QStringLiteral("before"));
    EXPECT_EQ(focusChanges, 1);
    EXPECT_EQ(tree->FocusedNode(), tasks[1]->Node());
    EXPECT_EQ(tree->SelectedCount(), 1u);
    EXPECT_TRUE(tree->Selected(tasks[1]->Node()));

    // Redo replays the group's counterparts the other way round.
    focusChanges = 0;
    Document.EditorUpdates = 0;
    Document.UndoRedo().Redo();
    EXPECT_EQ(Document.EditorUpdates, 1);
    EXPECT_EQ(tasks[2]->Cells()[5], QStringLiteral("after 2"));
    EXPECT_EQ(focusChanges, 1);
    EXPECT_EQ(tree->FocusedNode(), tasks[2]->Node());
    EXPECT_EQ(tree->SelectedCount(), 1u);
    tree->OnFocusChanged = nullptr;
}

} // namespace
