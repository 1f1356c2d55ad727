// A new document, by the New command or after a read that failed: nothing of
// the document before it survives, not even through Undo.
#include "EditingTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace orvdoc;

namespace {

// Each case dirties the document with MakeUsed, replaces it by one of three ways, and checks with
// ExpectNew that the defaults are back. The cases run on the same document one after another, so
// each starts from what the previous one left. A setting added to one helper needs its counterpart
// in the other.
class DocumentNewTest : public TEditingFixture
{
protected:
    QTemporaryDir Dir;

    // A document that differs from a new one in everything New resets.
    void MakeUsed()
    {
        // Each value has to differ from the default that ExpectNew checks, such as width 20
        // against 8 or font size 14 against 10; an equal value would hide a missed reset.
        Document.SetMinUnit(1);
        Document.SetColumnWidth(20);
        Document.SetFontSize(14);
        Document.SetSaveCompressed(false);
        Document.SetDocumentFileName(Dir.filePath(QStringLiteral("old.orv")));
        Document.SetUntitled(false);
        Document.SetPendingChanges(true);
        Document.SetDefaultHolidayReason(QStringLiteral("Urlaub"));
        Document.SetDefaultCalcWorkdays(0);
        Document.ColorsTasks() = {0x123456};
        Document.ColorsAbsent() = {0x654321};
        // The new document has one group, so a second must exist before tab index 1 can refer to
        // it.
        Document.AddResourceGroup(QStringLiteral("group"), QString());
        Document.SetGroupTabIndex(1);
        Document.SetRowSet(rsTop);
        // The sort order is held both in the document's list and in the tree's header, so both are
        // set here and both are checked later.
        Document.SortColumns().emplace_back(1, sdDescending);
        Document.TreeOfTable(tbTable)->Header()->SetSortColumn(1);
        for (TWhichTable table : {tbTable, tbExclude}) {
            TEntryData* entry = Document.AddEntry(Document.NextEntryId(), table, eoLocal, 45500, 480, 0);
            Document.SetCellTextLocal(entry, 5, QStringLiteral("old"));
            // The list holds entry ids, and ids start at 1 again in a new document. An id left
            // here would apply to an unrelated new entry.
            Document.OverlapIgnoreList().insert(entry->Id());
        }
        // These confirm the starting point: without an undo step and a modified state, the later
        // checks for their absence would prove nothing.
        ASSERT_TRUE(Document.UndoRedo().CanUndo());
        ASSERT_TRUE(Document.Modified());
    }

    void ExpectNew()
    {
        EXPECT_EQ(Document.GetEntryCount(tbTable), 0);
        EXPECT_EQ(Document.GetEntryCount(tbExclude), 0);
        EXPECT_FALSE(Document.UndoRedo().CanUndo());
        EXPECT_FALSE(Document.UndoRedo().CanRedo());
        // Undo brings nothing of the old document back.
        Document.UndoRedo().Undo();
        EXPECT_EQ(Document.GetEntryCount(tbTable), 0);
        EXPECT_EQ(Document.GetEntryCount(tbExclude), 0);
        EXPECT_FALSE(Document.HoursMode());
        EXPECT_EQ(Document.ColWidth(), 8);
        EXPECT_EQ(Document.FontSize(), 10);
        EXPECT_TRUE(Document.SaveCompressed());
        // The default name is expected after a failed read too, so neither the old name nor that
        // of the unreadable file remains.
        EXPECT_EQ(Document.DocumentFileName(), QStringLiteral("New Table.orv"));
        EXPECT_TRUE(Document.Untitled());
        EXPECT_FALSE(Document.PendingChanges());
        EXPECT_FALSE(Document.Modified());
        EXPECT_EQ(Document.DefaultHolidayReason(), QStringLiteral("Holiday"));
        EXPECT_EQ(Document.DefaultCalcWorkdays(), 1);
        EXPECT_EQ(Document.ColorsTasks(), (std::vector<TColor>{0xFFFFFF, 0x00FFFF, 0x00BF00}));
        EXPECT_EQ(Document.ColorsAbsent(), (std::vector<TColor>{0xF0E5CC, 0xE0CA92, 0x978762}));
        EXPECT_EQ(Document.GroupNames().size(), 1);
        EXPECT_EQ(Document.GetGroupTabIndex(), 0);
        EXPECT_EQ(Document.GetRowSet(), rsTopMiddleBottom);
        EXPECT_TRUE(Document.SortColumns().empty());
        EXPECT_EQ(Document.TreeOfTable(tbTable)->Header()->SortColumn(), NoColumn);
        EXPECT_TRUE(Document.OverlapIgnoreList().empty());
        EXPECT_EQ(Document.GetColumnCount(tbTable), 6);
        EXPECT_EQ(Document.GetColumnCount(tbExclude), 7);
        // MakeUsed has taken two ids by now, so 1 shows that the counter was reset.
        EXPECT_EQ(Document.NextEntryId(), 1);
    }
};

TEST_F(DocumentNewTest, NewAndAFailedReadLeaveNothingOfTheDocumentBefore)
{
    const struct
    {
        const char* name;
        std::function<void()> start;
    } cases[] = {
        {"the New command", [this] { Document.ActionNewExecute(nullptr); }},
        {"a file that is missing",
         [this] { EXPECT_FALSE(Document.ReadDocument(Dir.filePath(QStringLiteral("none.orv")))); }},
        {"a file without a table layout",
         [this] {
             const QString name = Dir.filePath(QStringLiteral("broken.orv"));
             QFile file(name);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // The file opens and names a version but has no table sections, so the read fails
             // later than it does for a missing file.
             file.write("[Orv]\r\nVersion=2\r\nSubVersion=3\r\n");
             // Closing flushes the buffered bytes to the disk before ReadDocument opens the file
             // by name.
             file.close();
             EXPECT_FALSE(Document.ReadDocument(name));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeUsed();
        c.start();
        ExpectNew();
    }
}

} // namespace
