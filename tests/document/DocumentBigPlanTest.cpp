// A large plan at start-up: the busy state's catch-up may fail (it derives
// the whole document) without ending the process, and reading a plan whose
// resources have many rows and long captions costs memory in proportion to
// the file, not to rows × caption.
#include "BigPlanSupport.h"
#include "EditingTestSupport.h"

#include "document/MemIniFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvdoc {
namespace {

// A document whose catch-up runs out of memory while the switch is on.
class TStarvedDocument : public TRecordingDocument
{
public:
    using TRecordingDocument::TRecordingDocument;
    bool Starved = false;
    // The last step of the catch-up.
    void ScrollTimeChartToDate(double /*date*/) override
    {
        if (Starved)
            throw std::bad_alloc();
    }
};

TEST(DocumentBusyEndTest, FailedCatchUpEndsTheBusyStateAndIsReported)
{
    TStarvedDocument document;
    document.ActionNewExecute(nullptr);
    document.Starved = true;
    {
        TMainFormDocument::TBusyGuard busy(document, QStringLiteral("Reading"));
        EXPECT_TRUE(document.IsBusy());
    }
    EXPECT_FALSE(document.IsBusy());
    EXPECT_EQ(document.BusyEndFailure(), QStringLiteral("Out of memory."));

    TMainFormDocument::TBusyGuard busy(document, QString());
    EXPECT_FALSE(busy.End());
    EXPECT_FALSE(document.IsBusy());
    document.Starved = false;
    EXPECT_TRUE(busy.End());
    EXPECT_FALSE(document.IsBusy());

    TMainFormDocument::TBusyGuard again(document, QString());
    EXPECT_TRUE(again.End());
    EXPECT_TRUE(document.BusyEndFailure().isEmpty());
}

TEST(DocumentBusyEndTest, ReadWhoseCatchUpFailsIsReportedAndStartsANewDocument)
{
    TFormatSettingsScope format{TFormatSettings{}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.orv"));
    {
        TRecordingDocument writer;
        writer.ActionNewExecute(nullptr);
        for (int i = 0; i < 3; ++i)
            AddEntryAt(writer, tbTable, QStringLiteral("Position 1"));
        writer.WriteDocument(path);
    }
    TStarvedDocument document;
    document.ActionNewExecute(nullptr);
    document.Starved = true;
    EXPECT_FALSE(document.ReadDocument(path));
    document.Starved = false;
    EXPECT_FALSE(document.IsBusy());
    ASSERT_EQ(document.Messages.size(), 1);
    EXPECT_TRUE(document.Messages[0].contains(QStringLiteral("Out of memory.")));
    EXPECT_EQ(document.GetEntryCount(tbTable), 0);
    EXPECT_TRUE(document.Untitled());
}

// Merging and importing run their changes busy: a catch-up that fails is
// reported, not taken for success.
TEST(DocumentBusyEndTest, MergeAndImportReportAFailedCatchUp)
{
    TFormatSettingsScope format{TFormatSettings{}};
    TRecordingDocument source;
    source.ActionNewExecute(nullptr);
    source.SetCellTextRaw(AddEntryAt(source, tbTable, QStringLiteral("Position 1")), 5, QStringLiteral("merged"));
    TMemIniFile ini;
    ini.WriteInteger(QStringLiteral("Orv"), QStringLiteral("Version"), 2);
    ini.WriteInteger(QStringLiteral("Orv"), QStringLiteral("SubVersion"), 3);
    source.WriteTableRows(tbTable, ini);

    TStarvedDocument document;
    document.ActionNewExecute(nullptr);
    document.Starved = true;
    const QString report = document.MergeDocument(ini);
    EXPECT_TRUE(report.contains(QStringLiteral("1 newly added"))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("Out of memory.\r"))) << report.toStdString();
    EXPECT_FALSE(document.IsBusy());

    EXPECT_FALSE(document.ImportListFile(QStringLiteral(ORV_TEST_DATA_DIR "/fixtures/import/Werk2.lst")));
    EXPECT_FALSE(document.IsBusy());
    ASSERT_EQ(document.Messages.size(), 1);
    EXPECT_TRUE(document.Messages[0].contains(QStringLiteral("Out of memory."))) << document.Messages[0].toStdString();
}

} // namespace
} // namespace orvdoc

namespace orvdoc {
namespace {

// What reading a plan of many rows with long captions leaves on the heap:
// the rows share their resource's record, so it grows with the file, not
// with rows × caption. (The sanitizer's allocator keeps its own books.)
TEST(DocumentBigPlanTest, ReadingHoldsMemoryInProportionToTheFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the heap figures are the sanitizer's";
#else
    TFormatSettingsScope format{TFormatSettings{}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.orv"));
    const TBigPlan plan{20, 500, 5000};
    const int64_t fileBytes = WriteBigPlan(plan, path);

    TRecordingDocument document;
    document.ActionNewExecute(nullptr);
    malloc_trim(0);
    const int64_t before = HeapInUse();
    ASSERT_TRUE(document.ReadDocument(path));
    const int64_t held = HeapInUse() - before;
    ASSERT_EQ(document.GroupPositions().Count(), plan.Resources * plan.RowsPerResource);
    // One row's record as a text of its own would be ten kilobytes alone.
    const int64_t rowsTimesCaption = int64_t(plan.Resources) * plan.RowsPerResource * plan.CaptionLength * 2;
    EXPECT_LT(held, 16 * fileBytes) << "file " << fileBytes << " rows x caption " << rowsTimesCaption;

    // The last row of every resource is found, and named, as a row of its own.
    const QString lastRow = QStringLiteral(" (%1)").arg(plan.RowsPerResource - 1);
    int found = 0;
    document.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        const int32_t p = entry->PositionIndex();
        found += p >= 0 && (p + 1) % plan.RowsPerResource == 0 &&
                 document.GroupPositions().GetSubSubItem(p, 0, 0) ==
                     document.GetRoleCellText(entry, TColumnRole::Position) &&
                 document.GroupPositions().GetSubSubItem(p, 0, 0).endsWith(lastRow);
    });
    EXPECT_EQ(found, plan.Resources);

    // The first idle pass after opening derives the rows, the date range (here
    // years long, up to today) and the chart's free days: what it adds is a
    // little per row (its calendar week and free weekdays), not per row and day.
    document.IdleTimerTimer();
    const int rows = plan.Resources * plan.RowsPerResource;
    ASSERT_EQ(document.GetShownPositionCount(), rows);
    ASSERT_GT(document.LastDate() - document.FirstDate(), 365);
    const int64_t idleHeld = HeapInUse() - before;
    EXPECT_LT(idleHeld - held, int64_t(rows) * 2048) << "file " << fileBytes << " after reading " << held;
    int weekendDays = 0;
    document.ForEachFreeDay(document.FirstDate(), document.FirstDate() + 6,
                            [&](const TDateListItem& item) { weekendDays += item.Row >= 0 ? 1 : 0; });
    EXPECT_EQ(weekendDays, 2 * rows);
#endif
}

} // namespace
} // namespace orvdoc

namespace orvdoc {
namespace {

// A cell names the first expanded row of that caption, also where captions
// repeat or a resource's own caption looks like another's extra row: the
// answer is the one a search of the written-out list gives.
TEST(DocumentBigPlanTest, PositionCellsFindTheFirstRowOfTheirCaption)
{
    TRecordingDocument document;
    document.ActionNewExecute(nullptr);
    SetPositions(document,
                 {PositionRecord(QStringLiteral("A"), QStringLiteral("3")), PositionRecord(QStringLiteral("A (1)")),
                  PositionRecord(QStringLiteral("B"), QStringLiteral("x")),
                  PositionRecord(QStringLiteral("A"), QStringLiteral("5")),
                  PositionRecord(QStringLiteral("C (2)"), QStringLiteral("2"))});
    document.TabControl1Change(nullptr);
    const TCommaText written = document.GetPositionItems(true, true);
    ASSERT_EQ(written.Count(), 12);
    const int column = document.ColumnOfRole(tbTable, TColumnRole::Position);
    TEntryData* entry = document.InsertEntry(document.NextEntryId(), tbTable);
    const QStringList cells{QStringLiteral("A"),         QStringLiteral("A (1)"),     QStringLiteral("A (2)"),
                            QStringLiteral("A (3)"),     QStringLiteral("A (4)"),     QStringLiteral("A (5)"),
                            QStringLiteral("A (01)"),    QStringLiteral("B"),         QStringLiteral("B (0)"),
                            QStringLiteral("C (2)"),     QStringLiteral("C (2) (1)"), QStringLiteral("C"),
                            QStringLiteral("A (1) (1)"), QStringLiteral("X"),         QString()};
    for (const QString& cell : cells) {
        int expected = -1;
        for (int i = 0; i < written.Count() && expected < 0; ++i) {
            if (written.GetSubSubItem(i, 0, 0) == cell)
                expected = i;
        }
        document.SetCellTextRaw(entry, column, cell);
        EXPECT_EQ(document.ItemIndexOfCell(entry, column), expected) << cell.toStdString();
        if (expected >= 0) {
            EXPECT_EQ(document.GroupPositions().GetSubSubItem(expected, 0, 0), cell);
            EXPECT_EQ(document.GroupPositions().GetItem(expected), written.GetItem(expected));
        }
    }
}

} // namespace
} // namespace orvdoc

namespace orvdoc {
namespace {

// The private memory the process has mapped now (heap and anonymous maps), in bytes.
int64_t DataNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmData:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// The plan is read, as at start-up, by a process that may map little more
// than it holds already: the read succeeds there.
TEST(DocumentBigPlanTest, PlanReadsWithinATightMemoryLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer maps memory of its own";
#else
    TFormatSettingsScope format{TFormatSettings{}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.orv"));
    WriteBigPlan(TBigPlan{20, 500, 5000}, path);
    TRecordingDocument document;
    document.ActionNewExecute(nullptr);
    const int64_t data = DataNow();
    ASSERT_GT(data, 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{rlim_t(data + (64 << 20)), rlim_t(data + (64 << 20))};
        if (setrlimit(RLIMIT_DATA, &limit) != 0)
            _exit(3);
        _exit(document.ReadDocument(path) && document.GroupPositions().Count() == 10000 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the reader ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

} // namespace
} // namespace orvdoc
