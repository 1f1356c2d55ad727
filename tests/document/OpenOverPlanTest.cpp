// Reading a plan into a document that already holds one (File › Open over a
// shown plan) must cost what reading it into a new document costs: the plan
// that goes is dropped whole, not absence by absence with a walk over its
// tasks for each, and the plan that comes is taken in once. Counted, not
// timed, in one test: the tasks the marking walks look at, the ends
// computed (calendar walks) and the entries derived.
#include "DocumentTestSupport.h"

#include "common/GeneratedPlan.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvdoc {
namespace {

struct TCounts
{
    int64_t Visits = 0;
    int64_t Ends = 0;
    int64_t Derivations = 0;

    static TCounts Of(const TMainFormDocument& document)
    {
        return {document.TaskMarkVisits(), document.EndComputations(), document.EntryDerivations()};
    }
    TCounts operator-(const TCounts& before) const
    {
        return {Visits - before.Visits, Ends - before.Ends, Derivations - before.Derivations};
    }
};

// Reads the plan as an open does, then the idle work after it, then every
// end the chart would draw.
void Open(TRecordingDocument& document, const QString& file)
{
    ASSERT_TRUE(document.ReadDocument(file));
    document.OverlappingTimerTimer();
    document.IdleTimerTimer();
    document.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) { document.EntryEndDate(entry); });
}

TEST(OpenOverPlanTest, ReadingOverAPlanCostsWhatReadingItIntoANewDocumentCosts)
{
    const QTemporaryDir folder;
    orvtest::TPlanShape shape;
    shape.Entries = 4000;
    shape.Resources = 20;
    // Many absences: each one that went used to walk every task.
    shape.AbsenceEvery = 4;
    const QString first = folder.filePath(QStringLiteral("first.orv"));
    const QString second = folder.filePath(QStringLiteral("second.orv"));
    orvtest::WriteGeneratedPlan(shape, first);
    ASSERT_TRUE(QFile::copy(first, second));

    TRecordingDocument document;
    document.ActionNewExecute(nullptr);
    const TCounts before = TCounts::Of(document);
    Open(document, first);
    const TCounts fresh = TCounts::Of(document) - before;
    ASSERT_EQ(document.GetEntryCount(tbTable) + document.GetEntryCount(tbExclude), shape.Entries);
    ASSERT_GT(document.GetEntryCount(tbExclude), 900);

    const TCounts shown = TCounts::Of(document);
    Open(document, second);
    const TCounts over = TCounts::Of(document) - shown;
    ASSERT_EQ(document.GetEntryCount(tbTable) + document.GetEntryCount(tbExclude), shape.Entries);

    // Work was done the first time, or the counts measure nothing.
    ASSERT_GT(fresh.Ends, 0);
    ASSERT_GT(fresh.Derivations, 0);
    // One walk over the tasks for each absence that went would be about a
    // thousand times as many visits; a second pass over the ends or the
    // fields would double those.
    EXPECT_LE(over.Visits, 2 * fresh.Visits + document.GetEntryCount(tbTable))
        << fresh.Visits << " visits into a new document, " << over.Visits << " over a plan";
    EXPECT_LE(over.Ends, fresh.Ends + fresh.Ends / 2)
        << fresh.Ends << " ends into a new document, " << over.Ends << " over a plan";
    EXPECT_LE(over.Derivations, fresh.Derivations + fresh.Derivations / 2)
        << fresh.Derivations << " derivations into a new document, " << over.Derivations << " over a plan";
}

} // namespace
} // namespace orvdoc
