// The chart keeps pictures of the bars it shows: a bar whose text changed is
// drawn anew, not from the picture kept of it; a removed entry leaves no
// picture; and the pictures kept follow the screen, not the plan.
#include "ShownChartFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <unordered_set>
#include <utility>

using namespace orvview;

namespace {

class ChartBarPicturesTest : public TShownChartTest
{
protected:
    // Tasks of one day each, one after the other on each of three rows.
    void AddTasks(int count)
    {
        for (int i = 0; i < count; ++i) {
            TEntryData* task = Views.AddEntry(Views.NextEntryId(), tbTable, eoQuiet, Origin + i / 3, 480, i % 3);
            Views.SetRoleCellText(task, TColumnRole::TextCenterMiddle, QStringLiteral("Task %1").arg(i));
        }
        Views.UpdateDateRange();
        Views.ScrollTimeChartToDate(Origin);
    }

    // The chart painted onto an opaque image, as its paint event paints it.
    QImage Paint()
    {
        QImage image(Views.TimeChart()->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        Views.TimeChart()->PaintTo(painter);
        return image;
    }
};

} // namespace

TEST_F(ChartBarPicturesTest, ABarWhoseTextChangedIsDrawnAnewAndARemovedOneKeepsNoPicture)
{
    AddTasks(30);
    // Twice as it is: the bars' pictures are kept.
    Paint();
    const QImage before = Paint();
    ASSERT_GT(Views.CachedBarCount(), 3u);
    TEntryData* task = nullptr;
    Views.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
        if (!task && !Views.CachedBarPicture(entry).isNull())
            task = entry;
    });
    ASSERT_NE(task, nullptr);
    const QRect bar = Views.EntryRect(task, Views.FirstRow(), Views.ChartOrigin(), Views.GetChartEndDate(),
                                      Views.RowHeight(0), Views.TimeChartWidth(), false);

    // The bar's middle text, as the property editor sets it.
    Views.SetRoleCellText(task, TColumnRole::TextCenterMiddle, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    EXPECT_TRUE(Views.CachedBarPicture(task).isNull()) << "the changed bar's picture is still kept";
    const QImage after = Paint();
    ASSERT_NE(after.copy(bar), before.copy(bar)) << "the change does not show on the bar: nothing is tested";
    // Drawn with nothing kept at all, the bar looks the same.
    Views.AllBarsStale();
    const QImage fresh = Paint();
    EXPECT_EQ(after.copy(bar), fresh.copy(bar)) << "the bar was drawn from a stale picture";

    Paint();
    ASSERT_FALSE(Views.CachedBarPicture(task).isNull());
    const size_t kept = Views.CachedBarCount();
    const TEntryData* removed = task;
    Views.DeleteEntry(task, eoLocal);
    EXPECT_TRUE(Views.CachedBarPart(removed).isEmpty()) << "a removed entry kept its picture";
    EXPECT_EQ(Views.CachedBarCount(), kept - 1);
}

TEST_F(ChartBarPicturesTest, ThePicturesKeptFollowTheScreenNotThePlan)
{
    // Scrolled across its whole range a screen at a time: the most pictures
    // kept at once, and the bars that showed on the way.
    const auto walk = [&](int tasks) {
        NewPlan();
        AddTasks(tasks);
        const double span = Views.GetChartEndDate() - Views.ChartOrigin();
        EXPECT_GT(span, 7);
        size_t most = 0;
        std::unordered_set<const TEntryData*> shown;
        for (double date = Origin; date < Origin + tasks / 3; date += span) {
            Views.ScrollTimeChartToDate(date);
            // Twice, so that the bars' pictures are kept.
            Paint();
            Paint();
            most = std::max(most, Views.CachedBarCount());
            Views.ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
                if (!Views.CachedBarPart(entry).isEmpty())
                    shown.insert(entry);
            });
        }
        return std::pair<size_t, size_t>(most, shown.size());
    };
    const auto [smallMost, smallShown] = walk(300);
    const auto [largeMost, largeShown] = walk(3000);
    ASSERT_GT(smallMost, 10u);
    // The walk over the large plan showed many screens of bars.
    ASSERT_GT(largeShown, 8 * largeMost) << largeShown << " bars shown, " << largeMost << " kept at most";
    // The screen holds as many bars in either plan: the pictures kept do too.
    EXPECT_LE(largeMost, smallMost + smallMost / 2) << smallMost << " then " << largeMost;
}
