// What the document announces: every change once, after it is done, with
// what changed; a bracket of changes (a user action, an undo, a busy spell)
// once; a document read or made anew as a whole document replaced. A
// client's own edit announces nothing: it takes effect when the server sends it.
#include "DocumentFileTestSupport.h"
#include "EditingTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace orvdoc;

namespace {

// What a listener saw of one notice, read while the notice was being sent.
struct TSeen
{
    TDocumentChanges Changes;
    // The changed and added entries' ids and cells as they were when announced.
    std::vector<std::pair<int32_t, QStringList>> Cells;
};

class TNoticeLog
{
public:
    explicit TNoticeLog(TMainFormDocument& document)
    {
        FConnection = QObject::connect(&document.Document(), &TDocument::Changed, [this](const TDocumentChanges& c) {
            TSeen seen{c, {}};
            for (const TEntryData* entry : c.Added)
                seen.Cells.emplace_back(entry->Id(), entry->Cells());
            for (const TDocumentChanges::TChanged& changed : c.Changed)
                seen.Cells.emplace_back(changed.Entry->Id(), changed.Entry->Cells());
            Seen.push_back(std::move(seen));
        });
    }
    ~TNoticeLog() { QObject::disconnect(FConnection); }
    TNoticeLog(const TNoticeLog&) = delete;
    TNoticeLog& operator=(const TNoticeLog&) = delete;

    std::vector<TSeen> Seen;

private:
    QMetaObject::Connection FConnection;
};

std::vector<int32_t> RemovedIds(const TDocumentChanges& changes)
{
    std::vector<int32_t> ids;
    for (const TDocumentChanges::TRemoved& removed : changes.Removed)
        ids.push_back(removed.Id);
    return ids;
}

class DocumentNoticesTest : public TEditingFixture
{
protected:
    std::vector<TEntryData*> Tasks;
    int Note = -1;

    void SetUp() override
    {
        TEditingFixture::SetUp();
        Note = Document.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle);
        if (Note < 0) {
            Note = 5;
            Document.SetColumnOfRole(tbTable, TColumnRole::TextCenterMiddle, Note);
        }
        TUndoSuspendGuard quiet(Document.UndoRedo());
        for (int i = 0; i < 3; ++i) {
            TEntryData* entry = Document.AddEntry(Document.NextEntryId(), tbTable, eoQuiet, 45300.0 + i, 480, 0);
            Document.SetCellText(entry, Note, QStringLiteral("task %1").arg(i), eoQuiet);
            Tasks.push_back(entry);
        }
    }
};

TEST_F(DocumentNoticesTest, ACellEditIsAnnouncedOnceAfterItIsDoneWithItsColumn)
{
    TNoticeLog log(Document);
    Document.SetCellText(Tasks[1], Note, QStringLiteral("renamed"), eoLocal);
    ASSERT_EQ(log.Seen.size(), 1u);
    const TDocumentChanges& changes = log.Seen[0].Changes;
    EXPECT_FALSE(changes.Replaced);
    EXPECT_TRUE(changes.Added.empty());
    EXPECT_TRUE(changes.Removed.empty());
    ASSERT_EQ(changes.Changed.size(), 1u);
    EXPECT_EQ(changes.Changed[0].Entry, Tasks[1]);
    EXPECT_EQ(changes.Changed[0].Columns, std::vector<int>{Note});
    // A text on the bar derives nothing.
    EXPECT_FALSE(changes.Changed[0].Derived);
    // The listener already sees the new text.
    EXPECT_EQ(log.Seen[0].Cells[0].second[Note], QStringLiteral("renamed"));

    // The same text again changes nothing and announces nothing.
    Document.SetCellText(Tasks[1], Note, QStringLiteral("renamed"), eoLocal);
    EXPECT_EQ(log.Seen.size(), 1u);
}

TEST_F(DocumentNoticesTest, AMovedStartIsAnnouncedWithTheDerivedFields)
{
    TNoticeLog log(Document);
    const double before = Tasks[0]->Start();
    Document.SetEntryStart(Tasks[0], 45310.0);
    ASSERT_EQ(log.Seen.size(), 1u);
    ASSERT_EQ(log.Seen[0].Changes.Changed.size(), 1u);
    const TDocumentChanges::TChanged& changed = log.Seen[0].Changes.Changed[0];
    EXPECT_EQ(changed.Entry, Tasks[0]);
    EXPECT_TRUE(changed.Derived);
    EXPECT_NE(std::find(changed.Columns.begin(), changed.Columns.end(),
                        Document.ColumnOfRole(tbTable, TColumnRole::Start)),
              changed.Columns.end());
    EXPECT_NE(Tasks[0]->Start(), before);
}

TEST_F(DocumentNoticesTest, AUserActionIsOneNoticeAndAnEntryAddedAndRemovedWithinItIsNotListed)
{
    TNoticeLog log(Document);
    const int32_t goneId = Tasks[2]->Id();
    TEntryData* kept = nullptr;
    {
        TMainFormDocument::TUndoGroupGuard group(Document);
        kept = Document.AddEntry(Document.NextEntryId(), tbTable, eoLocal, 45320.0, 960, 1);
        Document.SetCellText(kept, Note, QStringLiteral("new"), eoLocal);
        TEntryData* passing = Document.AddEntry(Document.NextEntryId(), tbTable, eoLocal, 45321.0, 480, 1);
        Document.DeleteEntry(passing, eoLocal);
        Document.DeleteEntry(Tasks[2], eoLocal);
        Document.SetCellText(Tasks[0], Note, QStringLiteral("changed"), eoLocal);
        EXPECT_TRUE(log.Seen.empty()) << "announced before the action was done";
    }
    ASSERT_EQ(log.Seen.size(), 1u);
    const TDocumentChanges& changes = log.Seen[0].Changes;
    EXPECT_EQ(changes.Added, std::vector<TEntryData*>{kept});
    EXPECT_EQ(RemovedIds(changes), std::vector<int32_t>{goneId});
    ASSERT_EQ(changes.Changed.size(), 1u);
    EXPECT_EQ(changes.Changed[0].Entry, Tasks[0]);
    // An added entry is announced with the cells it has at the end.
    EXPECT_EQ(log.Seen[0].Cells[0].second[Note], QStringLiteral("new"));

    // Its undo is one notice too: the new entry goes, the deleted one comes back.
    const int32_t keptId = kept->Id();
    log.Seen.clear();
    Document.UndoRedo().Undo();
    ASSERT_EQ(log.Seen.size(), 1u);
    const TDocumentChanges& undone = log.Seen[0].Changes;
    EXPECT_EQ(RemovedIds(undone), std::vector<int32_t>{keptId});
    ASSERT_EQ(undone.Added.size(), 1u);
    EXPECT_EQ(undone.Added[0]->Id(), goneId);
    ASSERT_EQ(undone.Changed.size(), 1u);
    EXPECT_EQ(undone.Changed[0].Entry, Tasks[0]);
}

TEST_F(DocumentNoticesTest, AClientsOwnEditAnnouncesNothingUntilTheServerSendsItBack)
{
    TNoticeLog log(Document);
    Document.ClientConnected = true;
    Document.SetCellText(Tasks[0], Note, QStringLiteral("sent"), eoLocal);
    ASSERT_EQ(Document.Events.size(), 1u);
    EXPECT_TRUE(log.Seen.empty());
    EXPECT_NE(Tasks[0]->Cells()[Note], QStringLiteral("sent"));
    // The server's echo is applied and announced.
    Document.SetCellText(Tasks[0], Note, QStringLiteral("sent"), eoNetwork);
    ASSERT_EQ(log.Seen.size(), 1u);
    EXPECT_EQ(log.Seen[0].Changes.Changed.at(0).Entry, Tasks[0]);
}

TEST_F(DocumentNoticesTest, ColumnsAndRowsAreAnnouncedPerTable)
{
    TNoticeLog log(Document);
    Document.SetColumnCaption(tbExclude, 5, QStringLiteral("Remark"));
    ASSERT_EQ(log.Seen.size(), 1u);
    EXPECT_FALSE(log.Seen[0].Changes.Columns[tbTable]);
    EXPECT_TRUE(log.Seen[0].Changes.Columns[tbExclude]);
    EXPECT_FALSE(log.Seen[0].Changes.Rows);

    log.Seen.clear();
    Document.AddResourceGroup(QStringLiteral("Group"), QString());
    ASSERT_EQ(log.Seen.size(), 1u);
    EXPECT_TRUE(log.Seen[0].Changes.Rows);
}

TEST_F(DocumentNoticesTest, DeletingAnEntryNamesItsIdAndTable)
{
    TNoticeLog log(Document);
    const int32_t id = Tasks[1]->Id();
    Document.DeleteEntry(Tasks[1], eoLocal);
    ASSERT_EQ(log.Seen.size(), 1u);
    ASSERT_EQ(log.Seen[0].Changes.Removed.size(), 1u);
    EXPECT_EQ(log.Seen[0].Changes.Removed[0].Id, id);
    EXPECT_EQ(log.Seen[0].Changes.Removed[0].Table, tbTable);
    EXPECT_TRUE(log.Seen[0].Changes.Changed.empty());
}

TEST_F(DocumentNoticesTest, AListenerThatFailsStopsNoChange)
{
    const QMetaObject::Connection failing = QObject::connect(
        &Document.Document(), &TDocument::Changed, [](const TDocumentChanges&) { throw std::runtime_error("broken"); });
    Document.SetCellText(Tasks[0], Note, QStringLiteral("kept"), eoLocal);
    QObject::disconnect(failing);
    EXPECT_EQ(Tasks[0]->Cells()[Note], QStringLiteral("kept"));
    EXPECT_TRUE(Document.LogLines.join(u'\n').contains(QStringLiteral("broken")))
        << Document.LogLines.join(u'\n').toStdString();
    // The next change is announced as usual.
    TNoticeLog log(Document);
    Document.SetCellText(Tasks[0], Note, QStringLiteral("again"), eoLocal);
    EXPECT_EQ(log.Seen.size(), 1u);
}

TEST(DocumentReplacedNoticeTest, ReadingADocumentIsAnnouncedAsReplacedNotEntryByEntry)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("plan.orv"));
    {
        TRecordingDocument source;
        BuildSampleDocument(source, 400);
        source.WriteDocument(file);
    }
    TRecordingDocument document;
    TNoticeLog log(document);
    ASSERT_TRUE(document.ReadDocument(file));
    ASSERT_EQ(document.GetEntryCount(tbTable) + document.GetEntryCount(tbExclude), 400);
    // The new document, then the one read: each a single notice.
    ASSERT_FALSE(log.Seen.empty());
    EXPECT_LE(log.Seen.size(), 3u);
    for (const TSeen& seen : log.Seen) {
        EXPECT_TRUE(seen.Changes.Replaced);
        EXPECT_TRUE(seen.Changes.Added.empty());
        EXPECT_TRUE(seen.Changes.Changed.empty());
        EXPECT_TRUE(seen.Changes.Columns[tbTable] && seen.Changes.Rows && seen.Changes.Settings);
    }

    // So is a new document.
    log.Seen.clear();
    document.ActionNewExecute(nullptr);
    ASSERT_EQ(log.Seen.size(), 1u);
    EXPECT_TRUE(log.Seen[0].Changes.Replaced);
}

TEST(DocumentReplacedNoticeTest, NothingIsAnnouncedWhileTheWindowGoes)
{
    int notices = 0;
    {
        TRecordingDocument document;
        BuildSampleDocument(document, 50);
        QObject::connect(&document.Document(), &TDocument::Changed, [&notices](const TDocumentChanges&) { ++notices; });
    }
    // The entries freed with the trees are not announced to listeners that may be gone.
    EXPECT_EQ(notices, 0);
}

} // namespace
