// The chart's pictures of its bars: dropped when the document announces
// that their entry changed or went or that the whole document is another,
// and held only for the bars that the recent paints drew.
#include "ViewsTestSupport.h"

#include "views/BarPictureCache.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvview;

namespace {

class BarPictureCacheTest : public ::testing::Test
{
protected:
    TTestViews Views;
    std::vector<TEntryData*> Entries;

    void SetUp() override
    {
        Views.ActionNewExecute(nullptr);
        // A column of no role, which no bar shows.
        Views.SetTableColumnCount(tbTable, Views.GetColumnCount(tbTable) + 1);
        for (int i = 0; i < 40; ++i)
            Entries.push_back(
                Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Day(2026, 3, 2) + i, 480, 0));
    }

    // One paint of the chart that drew `first`..`last` (exclusive).
    static void Paint(TBarPictureCache& cache, const std::vector<TEntryData*>& entries, size_t first, size_t last,
                      bool whole)
    {
        cache.BeginPaint();
        for (size_t i = first; i < last; ++i)
            cache.Use(entries[i]).Picture = QImage(4, 4, QImage::Format_RGB32);
        cache.EndPaint(whole);
    }
};

} // namespace

TEST_F(BarPictureCacheTest, AnEntryChangedOrRemovedOrADocumentReplacedKeepsNoPicture)
{
    TBarPictureCache cache(Views.Document());
    Paint(cache, Entries, 0, 10, true);
    ASSERT_EQ(cache.Count(), 10u);
    ASSERT_NE(cache.Find(Entries[3]), nullptr);

    // A cell of no role: nothing in the views marks the bar, the notice does.
    ASSERT_EQ(Views.RoleOfColumn(tbTable, Views.GetColumnCount(tbTable) - 1), TColumnRole::None);
    Views.SetCellText(Entries[3], Views.GetColumnCount(tbTable) - 1, QStringLiteral("changed"), eoQuiet);
    EXPECT_EQ(cache.Find(Entries[3]), nullptr) << "a changed entry kept its picture";
    EXPECT_EQ(cache.Count(), 9u) << "only the changed entry's picture goes";

    const TEntryData* removed = Entries[5];
    Views.DeleteEntry(Entries[5], eoQuiet);
    EXPECT_EQ(cache.Find(removed), nullptr) << "a removed entry kept its picture";
    EXPECT_EQ(cache.Count(), 8u);

    Views.ActionNewExecute(nullptr);
    EXPECT_EQ(cache.Count(), 0u) << "pictures of a document that went are kept";
}

TEST_F(BarPictureCacheTest, OnlyTheBarsOfTheRecentPaintsAreKept)
{
    TBarPictureCache cache(Views.Document());
    // A whole paint of 30 bars, then the chart scrolled: 5 others show.
    Paint(cache, Entries, 0, 30, true);
    ASSERT_EQ(cache.Count(), 30u);
    Paint(cache, Entries, 30, 35, true);
    EXPECT_EQ(cache.Count(), 5u);
    EXPECT_EQ(cache.Find(Entries[0]), nullptr);
    EXPECT_NE(cache.Find(Entries[31]), nullptr);
    // A partial paint keeps what the whole one drew beside its own.
    Paint(cache, Entries, 35, 37, false);
    EXPECT_EQ(cache.Count(), 7u);
    EXPECT_NE(cache.Find(Entries[31]), nullptr);
}
