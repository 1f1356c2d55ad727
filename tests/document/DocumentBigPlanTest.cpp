// A large plan at start-up: the busy state's catch-up may fail (it derives
// the whole document) without ending the process, and reading a plan whose
// resources have many rows and long captions costs memory in proportion to
// the file, not to rows × caption.
#include "BigPlanSupport.h"
#include "EditingTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <new>

namespace orvdoc {
namespace {

// A document whose catch-up runs out of memory while the switch is on.
class TStarvedDocument : public TRecordingDocument
{
public:
    using TRecordingDocument::TRecordingDocument;
    bool Starved = false;
    void UpdateStatusCounts() override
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

} // namespace
} // namespace orvdoc
