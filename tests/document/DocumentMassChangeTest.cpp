// Changes of many entries at once lay each tree out once, not once per
// entry: a walk that adds or deletes entries, an undo or redo of a group and
// a whole-document snapshot bracket the trees' updates. Each unbracketed add
// or delete tells the tree's structure-change event at once; a bracket tells
// it once when the bracket ends.
#include "EditingTestSupport.h"

#include "document/MemIniFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvdoc {
namespace {

constexpr int Tasks = 300;

class DocumentMassChangeTest : public TEditingFixture
{
protected:
    void SetUp() override
    {
        TEditingFixture::SetUp();
        Refill();
        for (TWhichTable table : {tbTable, tbExclude}) {
            Document.TreeOfTable(table)->OnStructureChange = [this](TBaseGridTree*, PGridNode, TChangeReason) {
                ++StructureChanges;
            };
        }
    }

    // The Tasks table anew with its tasks, the undo stack empty.
    void Refill()
    {
        Document.InitDefaultTable(tbTable);
        Document.UndoRedo().Clear();
        for (int i = 0; i < Tasks; ++i) {
            TEntryData* entry = AddEntryAt(Document, tbTable, QStringLiteral("Position 1"));
            Document.SetCellTextRaw(entry, 5, QStringLiteral("Task %1").arg(i));
        }
    }

    int StructureChanges = 0;
};

struct TMassChange
{
    const char* Name;
    // Done before the counting starts.
    std::function<void(TEditingDocument&)> Before;
    std::function<void(TEditingDocument&)> Change;
    int TasksAfter;
};

TEST_F(DocumentMassChangeTest, ChangesOfManyEntriesLayTheTreesOutOnce)
{
    const auto deleteAll = [](TEditingDocument& document) {
        TMainFormDocument::TUndoGroupGuard group(document);
        document.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) { document.DeleteEntry(entry, eoLocal); });
    };
    const TMassChange changes[] = {
        {"delete every entry in one group", nullptr, deleteAll, 0},
        {"delete the selection", [](TEditingDocument& document) { document.TreeOfTable(tbTable)->SelectAll(false); },
         [](TEditingDocument& document) {
             document.ForEachEntry(tbTable, esSelected,
                                   [&](TEntryData* entry) { document.DeleteEntry(entry, eoLocal); });
         },
         0},
        {"undo of the group", deleteAll, [](TEditingDocument& document) { document.UndoRedo().Undo(); }, Tasks},
        {"redo of the group",
         [&](TEditingDocument& document) {
             deleteAll(document);
             document.UndoRedo().Undo();
         },
         [](TEditingDocument& document) { document.UndoRedo().Redo(); }, 0},
        {"snapshot read back", nullptr,
         [](TEditingDocument& document) {
             TMemIniFile snapshot;
             document.WriteUndoSnapshot(snapshot);
             document.ReadUndoSnapshot(snapshot);
         },
         Tasks},
        {"add in a walk", nullptr,
         [](TEditingDocument& document) {
             document.ForEachEntry(tbTable, esAll, [&](TEntryData*) {
                 document.AddEntry(document.NextEntryId(), tbTable, eoLocal, -1.0, -1, -1);
             });
         },
         2 * Tasks},
    };
    for (const TMassChange& change : changes) {
        SCOPED_TRACE(change.Name);
        Refill();
        if (change.Before)
            change.Before(Document);
        StructureChanges = 0;
        change.Change(Document);
        EXPECT_EQ(Document.GetEntryCount(tbTable), change.TasksAfter);
        EXPECT_GE(StructureChanges, 1);
        EXPECT_LE(StructureChanges, 2);
        EXPECT_EQ(Document.TreeOfTable(tbTable)->UpdateCount(), 0u);
    }
}

// A walk that adds and deletes nothing leaves the trees alone.
TEST_F(DocumentMassChangeTest, WalkThatChangesNoStructureBracketsNothing)
{
    int updates = 0;
    Document.TreeOfTable(tbTable)->OnUpdating = [&updates](TBaseGridTree*, TVTUpdateState) { ++updates; };
    Document.ForEachEntry(tbTable, esAll,
                          [this](TEntryData* entry) { Document.SetCellText(entry, 5, QStringLiteral("x"), eoLocal); });
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(StructureChanges, 0);
}

} // namespace
} // namespace orvdoc
