/*
 * Drives a document's undo and redo lists through edits, adds, deletes, groups and snapshots, and
 * judges most results by the document's cells, entry counts or whole text. The fixture gives each
 * test a fresh document with both default tables. Changes made with eoLocal are recorded, while a
 * TUndoSuspendGuard in scope keeps changes off the lists. Setting up a task is itself recorded, so
 * tests that check record counts clear the lists first or compare with a count taken beforehand.
 * Hints and enabled states are read from what the document last passed to UpdateUndoRedoActions.
 */
#include "EditingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

using namespace orvdoc;

namespace {

class DocumentUndoTest : public TEditingFixture
{
protected:

    // Fills the cells from column 0 on and leaves the columns after the list at their defaults.
    // The add and the cell edits are recorded as local changes, so a task leaves undo records
    // behind unless a suspend guard is in force.
    TEntryData* Task(const QStringList& cells)
    {
        TEntryData* entry = Document.AddEntry(Document.NextEntryId(), tbTable, eoLocal, -1.0, -1, -1);
        for (int column = 0; column < cells.size(); ++column)
            Document.SetCellText(entry, column, cells[column], eoLocal);
        return entry;
    }

    size_t UndoCount() { return Document.UndoRedo().UndoList().size(); }

    // The smallest group id from 0 up that no record of the undo list carries.
    int32_t FreeGroupIdByWalk()
    {
        std::set<int32_t> used;
        for (const TUndoRedo::TRecord& record : Document.UndoRedo().UndoList())
            used.insert(record->GroupId);
        // Counting starts at 0, so the negative id of records outside a group never matters. Ids
        // {0, 1, 3} give 2, and an empty list gives 0.
        int32_t free = 0;
        while (used.count(free) > 0)
            ++free;
        return free;
    }
    size_t RedoCount() { return Document.UndoRedo().RedoList().size(); }
};

// Runs about a thousand random steps, then undoes everything and redoes everything. The text must
// come back to the starting state and then to the final one, which covers ids, cells and the order
// of the entries.
TEST_F(DocumentUndoTest, RandomEditsAddsDeletesAndGroupsUndoAndRedoWhole)
{
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may draw other numbers with a different one.
    std::mt19937 random(20240601);
    // Yields 0 to count - 1. The count must be at least 1, which is why randomEntry asks for an
    // empty table before it picks.
    const auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const QStringList texts{QStringLiteral("Position 1"), QStringLiteral("Position 3"), QStringLiteral("02.01.2024"),
                            QStringLiteral("2"),          QStringLiteral("State 2"),    QString(),
                            QStringLiteral("note"),       QStringLiteral("Ja")};
    {
        // The starting entries must leave no record: undoing all the way down then stops at
        // exactly this state instead of removing them too.
        TUndoSuspendGuard quiet(Document.UndoRedo());
        for (int i = 0; i < 20; ++i) {
            // Of the 20 entries, those with i = 0, 3, ... 18 go to tbExclude, seven in all, and
            // the other 13 to tbTable.
            TEntryData* entry =
                Document.AddEntry(Document.NextEntryId(), i % 3 ? tbTable : tbExclude, eoQuiet, -1.0, -1, -1);
            Document.SetCellText(entry, 5, QStringLiteral("initial ") + QString::number(i), eoQuiet);
        }
    }
    const std::string initial = Document.Contents();

    // Prefers tbTable two times out of three. An empty table gives null even if the other one has
    // entries, so callers have to check.
    const auto randomEntry = [&]() -> TEntryData* {
        const TWhichTable table = pick(3) ? tbTable : tbExclude;
        const std::vector<TEntryData*> entries = Document.EntriesOf(table);
        return entries.empty() ? nullptr : entries[pick(int(entries.size()))];
    };
    // Out of ten draws six edit a cell, two add an entry and two delete one. An edit or delete
    // that draws an empty table does nothing but still counts as a step.
    const auto change = [&]() {
        const int kind = pick(10);
        if (kind < 6) {
            // End cells are derived: their edits are never recorded.
            TEntryData* entry = randomEntry();
            // The -1 for a missing entry is never used as a column, because the next condition
            // tests the entry first.
            const int column = entry ? pick(Document.GetColumnCount(entry->Table())) : -1;
            if (entry && Document.RoleOfColumn(entry->Table(), column) != TColumnRole::End)
                Document.SetCellText(entry, column, texts[pick(texts.size())], eoLocal);
        } else if (kind < 8) {
            Document.AddEntry(Document.NextEntryId(), pick(2) ? tbTable : tbExclude, eoLocal, pick(2) ? 45300.0 : -1.0,
                              pick(2) ? 960 : -1, pick(2) ? 1 : -1);
        } else if (TEntryData* entry = randomEntry()) {
            Document.DeleteEntry(entry, eoLocal);
        }
    };
    int steps = 0;
    // Only calls of change() count as steps, not undo or redo. A group makes two to five of them
    // at once, so a group begun at step 999 can end the loop at 1004.
    while (steps < 1000) {
        const int kind = pick(20);
        if (kind < 3) {
            // The guard lives until the end of this branch, so the group is closed before the free
            // group id is compared below.
            TMainFormDocument::TUndoGroupGuard group(Document);
            for (int n = 2 + pick(4); n > 0; --n, ++steps)
                change();
        } else if (kind == 3) {
            Document.UndoRedo().Undo();
        } else if (kind == 4) {
            // Finds something only if no new change was recorded since the last undo, since a new
            // record discards the redo list. Often this call therefore meets an empty list.
            Document.UndoRedo().Redo();
        } else {
            change();
            ++steps;
        }
        // The free group id kept as the lists change is the one a walk over
        // the undo list finds.
        ASSERT_EQ(Document.UndoRedo().GetFreeGroupId(), FreeGroupIdByWalk()) << "after " << steps << " steps";
    }
    const std::string final = Document.Contents();
    // Without a real difference the two comparisons below would hold even if undo and redo did
    // nothing.
    ASSERT_NE(final, initial);

    int undos = 0;
    // The ceiling turns an undo that never empties its list into a failed comparison instead of a
    // hang.
    while (Document.UndoRedo().CanUndo() && undos < 100000) {
        Document.UndoRedo().Undo();
        ++undos;
    }
    EXPECT_EQ(Document.Contents(), initial);
    int redos = 0;
    while (Document.UndoRedo().CanRedo() && redos < 100000) {
        Document.UndoRedo().Redo();
        ++redos;
    }
    // Each undo must have left exactly one redo step, with a group counting as one in both
    // directions.
    EXPECT_EQ(redos, undos);
    EXPECT_EQ(Document.Contents(), final);
}

// Follows one deletion through undo, redo and undo again, and then reaches the records that are
// older than the deletion.
TEST_F(DocumentUndoTest, DeletedTaskComesBackWithEveryCellInItsPlaceAndRedoDeletesItAgain)
{
    Task({QStringLiteral("Position 1"), QStringLiteral("01.01.2024")});
    // The deleted task stands between two others, so the text comparison also shows whether it
    // returns to its old place rather than to the end.
    TEntryData* middle = Task({QStringLiteral("Position 2"), QStringLiteral("02.01.2024"), QStringLiteral("04.01.2024"),
                               QStringLiteral("2"), QStringLiteral("State 3")});
    Task({QStringLiteral("Position 3")});
    Document.SetCellText(middle, 5, QStringLiteral("keep me"), eoLocal);
    const int32_t id = middle->Id();
    const std::string before = Document.Contents();
    const size_t records = UndoCount();

    Document.DeleteEntry(middle, eoLocal);
    EXPECT_EQ(UndoCount(), records + 1);
    EXPECT_EQ(Document.UndoHint, QStringLiteral("remove task"));

    Document.UndoRedo().Undo();
    EXPECT_EQ(Document.Contents(), before);
    // Re-creating it left no record of its own: only the older records stay.
    EXPECT_EQ(UndoCount(), records);
    EXPECT_EQ(RedoCount(), 1u);
    // Looked up by id again because undo creates the entry anew; `middle` belongs to the deleted
    // one and must not be used any more.
    TEntryData* back = Document.FindEntryById(id);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Valid());

    Document.UndoRedo().Redo();
    EXPECT_EQ(Document.FindEntryById(id), nullptr);
    EXPECT_EQ(UndoCount(), records + 1);

    // The older records of the entry act on the re-created entry.
    Document.UndoRedo().Undo();
    // The undo before this one brought the entry back. This one takes back the "keep me" edit, the
    // last made before the deletion, so column 5 is empty while column 4 keeps its text.
    Document.UndoRedo().Undo();
    back = Document.FindEntryById(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Cells()[5], QString());
    EXPECT_EQ(back->Cells()[4], QStringLiteral("State 3"));
}

// A record whose old value is already in the cell has nothing to undo. It must be dropped alone,
// without pushing a redo step and without carrying the next record along.
TEST_F(DocumentUndoTest, UndoWithoutCounterpartMovesNothingOfAnotherRecord)
{
    TEntryData* entry = Task({});
    // Drops the record of the add, so that the two edits below are the only ones on the list.
    Document.UndoRedo().Clear();
    Document.SetCellText(entry, 5, QStringLiteral("first"), eoLocal);
    Document.SetCellText(entry, 4, QStringLiteral("State 2"), eoLocal);
    {
        // The Color cell goes back unrecorded: its record finds nothing to undo.
        TUndoSuspendGuard quiet(Document.UndoRedo());
        Document.SetCellText(entry, 4, QStringLiteral("State 1"), eoQuiet);
    }
    ASSERT_EQ(UndoCount(), 2u);

    // Consumes the Color record: the undo list shrinks from two to one, the redo list stays empty
    // and the comment is untouched.
    Document.UndoRedo().Undo();
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(RedoCount(), 0u);
    EXPECT_EQ(entry->Cells()[5], QStringLiteral("first"));

    Document.UndoRedo().Undo();
    EXPECT_EQ(entry->Cells()[5], QString());
    ASSERT_EQ(RedoCount(), 1u);
    const auto* redo = dynamic_cast<const TUndoRedoEntryString*>(Document.UndoRedo().RedoList()[0].get());
    ASSERT_NE(redo, nullptr);
    // Column 5 shows that the redo step belongs to the comment edit and not to the dropped Color
    // record.
    EXPECT_EQ(redo->Column, 5);
    Document.UndoRedo().Redo();
    EXPECT_EQ(entry->Cells()[5], QStringLiteral("first"));
}

// One undo takes back a group of three records at once, but only one record where they were made
// outside a group.
TEST_F(DocumentUndoTest, GroupsUndoWholeAndSingleRecordsAlone)
{
    TEntryData* entry = Task({});
    Document.UndoRedo().Clear();
    Document.SetCellText(entry, 5, QStringLiteral("single a"), eoLocal);
    Document.SetCellText(entry, 5, QStringLiteral("single b"), eoLocal);
    {
        TMainFormDocument::TUndoGroupGuard group(Document);
        // With no group on the undo list the first free id is 0. Once records of group 0 are
        // there, the next free id is 1, as checked after the guard has gone.
        EXPECT_EQ(Document.UndoGroupId(), 0);
        Document.SetCellText(entry, 1, QStringLiteral("02.01.2024"), eoLocal);
        Document.SetCellText(entry, 3, QStringLiteral("2"), eoLocal);
        Document.AddEntry(Document.NextEntryId(), tbTable, eoLocal, -1.0, -1, -1);
    }
    EXPECT_EQ(Document.UndoGroupId(), -1);
    EXPECT_EQ(Document.UndoRedo().GetFreeGroupId(), 1);
    // Two single edits plus two edits and an add in the group.
    ASSERT_EQ(UndoCount(), 5u);

    Document.UndoRedo().Undo();
    EXPECT_EQ(UndoCount(), 2u);
    EXPECT_EQ(RedoCount(), 3u);
    EXPECT_EQ(Document.GetEntryCount(tbTable), 1);
    EXPECT_EQ(entry->Cells()[1], QString());
    Document.UndoRedo().Redo();
    EXPECT_EQ(UndoCount(), 5u);
    EXPECT_EQ(RedoCount(), 0u);
    EXPECT_EQ(Document.GetEntryCount(tbTable), 2);

    // Takes back the group once more; the next call then removes only "single b".
    Document.UndoRedo().Undo();
    Document.UndoRedo().Undo();
    // One single record, although the one below it is single too.
    EXPECT_EQ(entry->Cells()[5], QStringLiteral("single a"));
    EXPECT_EQ(UndoCount(), 1u);
    // A new change discards the redo history.
    Document.SetCellText(entry, 5, QStringLiteral("new"), eoLocal);
    EXPECT_EQ(RedoCount(), 0u);
    EXPECT_FALSE(Document.CanRedoShown);
    EXPECT_EQ(Document.UndoHint, QStringLiteral("set value (Comment)"));
}

// When an entry vanishes and no record could bring it back, its older records must go as well.
// Otherwise they would act on any later entry that gets the same id.
TEST_F(DocumentUndoTest, EntryGoneWithoutRemovalRecordTakesItsRecordsAlong)
{
    const struct
    {
        const char* name;
        std::function<void(TEditingDocument&, TEntryData*)> remove;
    } cases[] = {
        {"quiet delete while suspended",
         [](TEditingDocument& document, TEntryData* entry) {
             TUndoSuspendGuard quiet(document.UndoRedo());
             document.DeleteEntry(entry, eoQuiet);
         }},
        {"cleared table", [](TEditingDocument& document, TEntryData*) { document.ClearTable(tbExclude); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document.UndoRedo().Clear();
        TEntryData* keep = Task({});
        TEntryData* entry = Document.AddEntry(Document.NextEntryId(), tbExclude, eoLocal, -1.0, -1, -1);
        const int32_t id = entry->Id();
        Document.SetCellText(entry, 6, QStringLiteral("old"), eoLocal);
        // This record lies above those of the entry about to go, so they have to be taken out from
        // the middle of the list while this one stays.
        Document.SetCellText(keep, 5, QStringLiteral("kept"), eoLocal);
        c.remove(Document, entry);
        // A later entry with the same id must not be touched by the old records.
        TEntryData* stranger = nullptr;
        {
            TUndoSuspendGuard quiet(Document.UndoRedo());
            stranger = Document.AddEntry(id, tbExclude, eoQuiet, -1.0, -1, -1);
            Document.SetCellText(stranger, 6, QStringLiteral("stranger"), eoQuiet);
        }
        // Undoes all that is left, including the add of `keep`. That is why tbTable ends up empty
        // while the stranger remains in tbExclude.
        while (Document.UndoRedo().CanUndo())
            Document.UndoRedo().Undo();
        EXPECT_EQ(stranger->Cells()[6], QStringLiteral("stranger"));
        EXPECT_EQ(Document.GetEntryCount(tbExclude), 1);
        EXPECT_EQ(Document.GetEntryCount(tbTable), 0);
        // Sets both tables back for the next case, which again expects exactly one entry in
        // tbExclude and none left over in tbTable.
        Document.ClearTable(tbExclude);
        Document.InitDefaultTable(tbTable);
    }
}

// A single snapshot record stands for changes to both tables. Entries present at the time of the
// undo must be replaced, as leftovers would show as extra lines in the text.
TEST_F(DocumentUndoTest, SnapshotUndoRestoresBothTablesWithoutDoubles)
{
    Task({QStringLiteral("Position 1")});
    Document.AddEntry(Document.NextEntryId(), tbExclude, eoLocal, 45300.0, -1, -1);
    const std::string before = Document.Contents();
    // A document-wide change records one snapshot and nothing else.
    Document.UndoRedo().Add(std::make_unique<TUndoRedoEntryTable>(Document, -1));
    {
        // The snapshot had to be added before these changes, since it holds the state to return
        // to. Under the guard even the eoLocal calls in Task leave no record of their own.
        TUndoSuspendGuard quiet(Document.UndoRedo());
        Task({QStringLiteral("Position 2")});
        Document.DeleteEntry(Document.EntriesOf(tbExclude)[0], eoQuiet);
        Document.SetCellText(Document.EntriesOf(tbTable)[0], 5, QStringLiteral("changed"), eoQuiet);
    }
    const std::string after = Document.Contents();
    Document.UndoRedo().Undo();
    EXPECT_EQ(Document.Contents(), before);
    EXPECT_EQ(Document.RedoHint, QStringLiteral("set all tables"));
    // The recorded snapshot knew only the earlier state, so the redo step must hold the state
    // found when the undo ran.
    Document.UndoRedo().Redo();
    EXPECT_EQ(Document.Contents(), after);
}

TEST_F(DocumentUndoTest, RevertLastWithdrawsAChangeWithoutRedoStep)
{
    TEntryData* entry = Task({});
    Document.UndoRedo().Clear();
    Document.SetCellText(entry, 5, QStringLiteral("a"), eoLocal);
    Document.SetCellText(entry, 5, QStringLiteral("b"), eoLocal);
    // Goes back from "b" to "a" like an undo, but the withdrawn change is not offered for redo.
    // The record of "a" stays.
    Document.UndoRedo().RevertLast();
    EXPECT_EQ(entry->Cells()[5], QStringLiteral("a"));
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(RedoCount(), 0u);
}

TEST_F(DocumentUndoTest, EmptyStackDisablesBothActions)
{
    Task({QStringLiteral("Position 1")});
    EXPECT_TRUE(Document.CanUndoShown);
    // Clearing must also report to UpdateUndoRedoActions, for the flags and hints checked below
    // are only what that hook last received.
    Document.UndoRedo().Clear();
    EXPECT_FALSE(Document.CanUndoShown);
    EXPECT_FALSE(Document.CanRedoShown);
    EXPECT_EQ(Document.UndoHint, QString());
    EXPECT_EQ(Document.RedoHint, QString());
    // Undo on an empty list does nothing: the task whose records were cleared is still there.
    Document.UndoRedo().Undo();
    EXPECT_EQ(Document.GetEntryCount(tbTable), 1);
}

} // namespace
