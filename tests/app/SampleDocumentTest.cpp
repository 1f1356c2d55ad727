// The sample document that the run command opens reads without a word to
// the user and is the small workshop it claims to be.
#include "document/DateRoutines.h"
#include "document/MainFormDocument.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class TQuietDocument : public TMainFormDocument
{
public:
    QStringList Messages;
    int AskUser(const QString& text, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) override
    {
        Messages.append(text);
        return mrCancel;
    }
};

} // namespace

TEST(SampleDocumentTest, WorkshopReadsWithOneOverlap)
{
    TQuietDocument document;
    ASSERT_TRUE(document.ReadDocument(QStringLiteral(ORV_EXAMPLES_DIR "/workshop.orv")));
    EXPECT_TRUE(document.Messages.isEmpty()) << document.Messages.join(u'|').toStdString();
    // What the idle work does after opening: the date range, then the entries' fields.
    document.RecomputeDateRange();
    document.UpdateAllEntryFields();

    EXPECT_EQ(document.GetPositionItems(false, true).Count(), 12);
    EXPECT_EQ(document.GroupNames(),
              (QStringList{QString(), QStringLiteral("Machine hall"), QStringLiteral("Fitters")}));
    EXPECT_EQ(document.GetEntryCount(tbTable), 30);
    EXPECT_EQ(document.GetEntryCount(tbExclude), 5);
    EXPECT_EQ(document.Holidays().size(), 8u);

    // The two groups work different hours.
    ASSERT_EQ(document.PositionCount(), 12);
    const TWeekWorkTimes& first = document.WorkTimesOf(0);
    const TWeekWorkTimes& last = document.WorkTimesOf(11);
    EXPECT_NE(first, last);
    EXPECT_TRUE(first[6].Enabled) << "the machine hall works on Saturday";
    EXPECT_FALSE(last[6].Enabled);

    // Every entry is valid, in several states, and in 2026/2027.
    std::set<int> states;
    document.ForEachEntryOfBothTables(esAll, [&](TEntryData* entry) {
        EXPECT_TRUE(entry->Valid()) << entry->Cells().join(u',').toStdString();
        EXPECT_GE(YearOfDate(entry->Start()), 2026);
        EXPECT_LE(YearOfDate(document.EntryEndDate(entry)), 2027);
        if (entry->Table() == tbTable)
            states.insert(entry->ColorIndex());
    });
    EXPECT_EQ(states, (std::set<int>{0, 1, 2, 3}));

    document.DetectOverlaps();
    const std::vector<TEntryData*> overlapping = document.OverlapEntries();
    ASSERT_EQ(overlapping.size(), 2u) << "exactly one overlapping pair";
    for (const TEntryData* entry : overlapping)
        EXPECT_EQ(document.GetRoleCellText(entry, TColumnRole::Position), QStringLiteral("Milling machine"));
}
