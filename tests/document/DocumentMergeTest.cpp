// Merging another document's rows: rows held already change nothing, rows
// that differ in dates, lengths, positions or colours update their entry,
// other rows are added, and ambiguous rows are reported, all as one undo
// group.
#include "EditingTestSupport.h"

#include "document/Helper.h"
#include "document/MemIniFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvdoc;

namespace {

// Tasks: Position, Start, End, Length, State (colour), Comment (text key).
using TRow = QStringList;

// Most tests fill the fixture's document with Add, write the other document's rows into an
// in-memory ini with Store, and pass that to MergeDocument. They then compare the returned report
// and the cells that remain. A row's fate rests on two keys: a full key over the row and a text
// key over its texts alone, so the sample rows are built to share one, both or neither. The key
// lookups are also tested without a merge, and the last test goes through the menu command and
// real files.
class DocumentMergeTest : public TEditingFixture
{
protected:
    // Cells are written in column order from column 0, so a row shorter than the table leaves the
    // remaining columns as AddEntry made them.
    TEntryData* Add(TWhichTable table, const TRow& cells)
    {
        TEntryData* entry = Document.AddEntry(Document.NextEntryId(), table, eoQuiet, -1.0, -1, -1);
        for (int column = 0; column < cells.size(); ++column)
            Document.SetCellText(entry, column, cells[column], eoQuiet);
        return entry;
    }

    // A stored document of the current layout holding these rows.
    static void Store(TMemIniFile& ini, TWhichTable table, const std::vector<TRow>& rows, int version = 2,
                      int subVersion = 3, const QStringList& keys = {})
    {
        // RowCount and the section numbers must agree: rows are numbered from 0, so two rows give
        // sections ending in Item0 and Item1. With no keys given, a cell is stored under its
        // column number; otherwise keys must hold a name for every cell of the longest row.
        ini.WriteInteger(QStringLiteral("Orv"), QStringLiteral("Version"), version);
        ini.WriteInteger(QStringLiteral("Orv"), QStringLiteral("SubVersion"), subVersion);
        const QString keyword = WhichTableNames[table];
        ini.WriteInteger(keyword, QStringLiteral("RowCount"), int(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r) {
            const QString section = keyword + QStringLiteral("Item") + QString::number(r);
            for (int c = 0; c < rows[r].size(); ++c)
                ini.WriteString(section, keys.isEmpty() ? QString::number(c) : keys[c], rows[r][c]);
        }
    }

    // The End cells are derived: they are written anew once asked for.
    std::string SettledContents()
    {
        // EntryEndDate is called only for its side effect on the End cell. Without it, two texts
        // of the same document could differ merely because one was taken before the End cells were
        // rewritten.
        Document.ForEachEntryOfBothTables(esAll, [this](TEntryData* entry) { Document.EntryEndDate(entry); });
        return Document.Contents();
    }

    // Lengths count both end days: 01.07. to 02.07. is 2, and a row that starts and ends on 03.07.
    // is 1. The two rows differ in cell 5, so their text keys differ as well.
    const TRow A{"Position 1", "01.07.2024", "02.07.2024", "2", "State 1", "paint the hall"};
    const TRow B{"Position 2", "03.07.2024", "03.07.2024", "1", "State 2", "fix the roof"};
};

TEST_F(DocumentMergeTest, MergingADocumentIntoItselfChangesNothing)
{
    Add(tbTable, A);
    Add(tbTable, B);
    Add(tbExclude, {"Position 1", "08.07.2024", "09.07.2024", "2", "Ja", "Holiday", "away"});
    TMemIniFile ini;
    Store(ini, tbTable, {A, B});
    Store(ini, tbExclude, {{"Position 1", "08.07.2024", "09.07.2024", "2", "Ja", "Holiday", "away"}});
    const std::string before = Document.Contents();
    // An empty report means that no row was added, updated or left unassigned; a table without
    // such rows gets no line.
    EXPECT_EQ(Document.MergeDocument(ini), QString());
    EXPECT_EQ(Document.Contents(), before);
}

TEST_F(DocumentMergeTest, RowsAreAddedUpdatedOrReportedByTheirKeys)
{
    // This row keeps only A's text, so it can be found by its text key but not by its full key.
    // The row "fresh" has a text that no local row holds, and "twinMoved" shares nothing but the
    // text with "twin".
    const TRow moved{"Position 3", "08.07.2024", "10.07.2024", "3", "State 3", "paint the hall"};
    const TRow fresh{"Position 1", "15.07.2024", "15.07.2024", "1", "State 1", "new task"};
    const TRow twinMoved{"Position 1", "22.07.2024", "22.07.2024", "1", "State 1", "twin"};
    const TRow twin{"Position 2", "03.07.2024", "03.07.2024", "1", "State 2", "twin"};
    const struct
    {
        const char* name;
        std::vector<TRow> local;
        std::vector<TRow> other;
        // The expected cells in entry order: an updated row keeps its place, an added one comes
        // last.
        std::vector<TRow> result;
        const char* report;
    } cases[] = {
        {"a row that differs only in dates, length, position and colour updates its entry",
         {A, B},
         {moved},
         {moved, B},
         "Tasks: 0 newly added, 1 updated, 0 could not be assigned\r"},
        {"a new row is added with every cell",
         {A},
         {fresh},
         {A, fresh},
         "Tasks: 1 newly added, 0 updated, 0 could not be assigned\r"},
        {"an all-empty row is skipped", {A}, {TRow{"", "", "", "", "", ""}}, {A}, ""},
        {"two local twins: a row matching both cell for cell fails",
         {twin, twin},
         {twin},
         {twin, twin},
         "Tasks: 0 newly added, 0 updated, 1 could not be assigned\r"},
        {"two local twins: a row matching their texts fails",
         {twin, twin},
         {twinMoved},
         {twin, twin},
         "Tasks: 0 newly added, 0 updated, 1 could not be assigned\r"},
        // "AA" and "B1" have the same hash: the texts decide, not the hash.
        {"a colliding text key is no match",
         {TRow{"Position 1", "01.07.2024", "01.07.2024", "1", "State 1", "AA"}},
         {TRow{"Position 2", "02.07.2024", "02.07.2024", "1", "State 1", "B1"}},
         {TRow{"Position 1", "01.07.2024", "01.07.2024", "1", "State 1", "AA"},
          TRow{"Position 2", "02.07.2024", "02.07.2024", "1", "State 1", "B1"}},
         "Tasks: 1 newly added, 0 updated, 0 could not be assigned\r"},
    };
    // The collision case proves something only while these hashes are equal. In the classic ELF
    // hash, "AA" gives 0x41 * 16 + 0x41 = 0x451 and "B1" gives 0x42 * 16 + 0x31 = 0x451.
    ASSERT_EQ(ElfHash(QStringLiteral("AA")), ElfHash(QStringLiteral("B1")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one document, so the table is rebuilt each time; rows left from the case
        // before would be found as matches and change the counts.
        Document.InitDefaultTable(tbTable);
        Document.UndoRedo().Clear();
        for (const TRow& row : c.local)
            Add(tbTable, row);
        TMemIniFile ini;
        Store(ini, tbTable, c.other);
        EXPECT_EQ(Document.MergeDocument(ini), QString::fromUtf8(c.report));
        const std::vector<TEntryData*> entries = Document.EntriesOf(tbTable);
        // The sizes must agree before the loop, which uses the entry's index to read the expected
        // rows.
        ASSERT_EQ(entries.size(), c.result.size());
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i]->Cells(), c.result[i]) << i;
    }
}

TEST_F(DocumentMergeTest, MergeIsOneUndoStep)
{
    Add(tbTable, A);
    Add(tbTable, B);
    // With the stack emptied, the single Undo below can only take back the merge.
    Document.UndoRedo().Clear();
    const std::string before = SettledContents();
    const TRow moved{"Position 3", "08.07.2024", "10.07.2024", "3", "State 3", "paint the hall"};
    const TRow fresh{"Position 1", "15.07.2024", "15.07.2024", "1", "State 1", "new task"};
    TMemIniFile ini;
    // The merge makes three changes over two tables: "moved" updates A, "fresh" is added to the
    // tasks and one absence is added. A single Undo has to revert all of them.
    Store(ini, tbTable, {moved, fresh});
    Store(ini, tbExclude, {{"Position 2", "08.07.2024", "09.07.2024", "2", "Ja", "Sick", "flu"}});
    EXPECT_EQ(Document.MergeDocument(ini), QStringLiteral("Tasks: 1 newly added, 1 updated, 0 could not be assigned\r"
                                                          "Absent Days: 1 newly added, 0 updated, 0 could not be "
                                                          "assigned\r"));
    const std::string after = Document.Contents();
    // If the merge had changed nothing, the comparison after Undo would succeed without testing
    // anything.
    ASSERT_NE(after, before);
    Document.UndoRedo().Undo();
    EXPECT_EQ(SettledContents(), before);
    Document.UndoRedo().Redo();
    // The result is dropped on purpose: the call writes the End cells, which the comparisons with
    // "moved" and "fresh" include.
    SettledContents();
    // Redo re-creates the added entries: compare cells, not ids.
    ASSERT_EQ(Document.EntriesOf(tbTable).size(), 3u);
    // A was updated in place at index 0, B stays at index 1 and the added row follows at index 2.
    EXPECT_EQ(Document.EntriesOf(tbTable)[0]->Cells(), moved);
    EXPECT_EQ(Document.EntriesOf(tbTable)[2]->Cells(), fresh);
    EXPECT_EQ(Document.EntriesOf(tbExclude).size(), 1u);
}

TEST_F(DocumentMergeTest, KeysFindTheFirstEntryAndCountEveryHolder)
{
    TEntryData* a = Add(tbTable, A);
    TEntryData* twin = Add(tbTable, A);
    TRow movedA = A;
    // Only the Start cell of the copy differs from A, which is enough to change the full key.
    movedA[1] = QStringLiteral("05.07.2024");
    TEntryData* moved = Add(tbTable, movedA);
    TEntryData* b = Add(tbTable, B);
    for (TEntryData* entry : {a, twin, moved, b})
        Document.ComputeEntryKeys(entry);
    EXPECT_EQ(a->FullKey(), twin->FullKey());
    EXPECT_NE(a->FullKey(), moved->FullKey());
    // A start is no text: the moved entry shares the text key.
    EXPECT_EQ(a->TextKey(), moved->TextKey());
    EXPECT_NE(a->TextKey(), b->TextKey());
    // For a task the text key is the hash of the comment in cell 5 alone; position and colour do
    // not enter it.
    EXPECT_EQ(a->TextKey(), ElfHash(A[5]));
    EXPECT_EQ(Document.FindEntryByFullKey(tbTable, a->FullKey()), a);
    // Two entries hold the full key, a and its twin. The text key below is held by three, since
    // the moved entry counts too.
    EXPECT_EQ(Document.CountEntriesByFullKey(tbTable, a->FullKey()), 2);
    EXPECT_EQ(Document.CountEntriesByTextKey(tbTable, a->TextKey()), 3);
    EXPECT_EQ(Document.FindEntryByTextKey(tbTable, b->TextKey()), b);
    // Lookups stay within the given table: a key held only in the tasks gives null and a count of
    // 0 for the absences.
    EXPECT_EQ(Document.FindEntryByTextKey(tbExclude, b->TextKey()), nullptr);
    EXPECT_EQ(Document.CountEntriesByTextKey(tbExclude, b->TextKey()), 0);
}

TEST_F(DocumentMergeTest, OlderFilesAreReadByColumnName)
{
    TMemIniFile ini;
    QStringList captions;
    for (int column = 0; column < Document.GetColumnCount(tbTable); ++column)
        captions << Document.GetColumnCaption(tbTable, column);
    // Subversion 2 stands for the older layout, whose cells are stored under column names instead
    // of numbers. The tasks use the document's own captions, the absences the German names spelled
    // out below.
    Store(ini, tbTable, {A}, 2, 2, captions);
    Store(ini, tbExclude, {{"Position 1", "08.07.2024", "09.07.2024", "2", "Nein", "Sick", "flu"}}, 2, 2,
          {"Position", "Start", "Ende", "Dauer", "Arbeitstage", "Fehlgrund", "Bemerkung"});
    Document.MergeDocument(ini);
    // The document starts empty, so both rows are added, and comparing all cells shows that each
    // name led to its column.
    ASSERT_EQ(Document.EntriesOf(tbTable).size(), 1u);
    EXPECT_EQ(Document.EntriesOf(tbTable)[0]->Cells(), A);
    ASSERT_EQ(Document.EntriesOf(tbExclude).size(), 1u);
    EXPECT_EQ(Document.EntriesOf(tbExclude)[0]->Cells(),
              (TRow{"Position 1", "08.07.2024", "09.07.2024", "2", "Nein", "Sick", "flu"}));
}

TEST_F(DocumentMergeTest, TheCommandAsksForAFileAndReportsWhatItFound)
{
    QTemporaryDir dir;
    // Cancelled: nothing happens.
    Document.OpenFileAnswer.clear();
    // An empty answer from the file dialog stands for Cancel, so not even a message may appear.
    Document.Zusammenfhren1Click(nullptr);
    EXPECT_TRUE(Document.Messages.isEmpty());
    // A missing file.
    Document.OpenFileAnswer = dir.filePath(QStringLiteral("missing.orv"));
    Document.Zusammenfhren1Click(nullptr);
    ASSERT_EQ(Document.Messages.size(), 1);
    EXPECT_EQ(Document.Messages[0], QStringLiteral("File %1 does not exist.").arg(Document.OpenFileAnswer));

    // Another layout: asked first; Cancel merges nothing.
    Add(tbTable, A);
    const QString other = dir.filePath(QStringLiteral("other.orv"));
    {
        TMemIniFile ini(other);
        Store(ini, tbTable, {B});
        // A column count of 3 does not fit the task table's six columns, which is what makes the
        // setups differ.
        ini.WriteInteger(QStringLiteral("tbTable"), QStringLiteral("ColCount"), 3);
        // The rows exist only in memory until UpdateFile writes them to the file that the command
        // opens.
        ini.UpdateFile(false);
    }
    Document.Messages.clear();
    Document.OpenFileAnswer = other;
    Document.Answers = {mrCancel};
    Document.Zusammenfhren1Click(nullptr);
    // The question is the only message: after Cancel no report follows, and the table keeps its
    // one row.
    ASSERT_EQ(Document.Messages.size(), 1);
    EXPECT_EQ(Document.Messages[0], QStringLiteral("File setups are different.\rMerge Files anyway?"));
    EXPECT_EQ(Document.EntriesOf(tbTable).size(), 1u);
    // OK merges and reports.
    Document.Messages.clear();
    Document.Zusammenfhren1Click(nullptr);
    // The question comes up again as the first message, and the report follows as the second.
    ASSERT_EQ(Document.Messages.size(), 2);
    EXPECT_EQ(Document.Messages[1], QStringLiteral("Tasks: 1 newly added, 0 updated, 0 could not be assigned\r"));
    EXPECT_EQ(Document.EntriesOf(tbTable).size(), 2u);
}

} // namespace
