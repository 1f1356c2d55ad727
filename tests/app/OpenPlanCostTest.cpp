// What opening a plan costs must grow with the plan, not with its absences
// times its tasks: each changed absence marks the tasks it meets, and a
// plan opens with every absence changed. Nor with the years it spans: the
// date range is fitted again for each twenty years of a plan, and each of
// those passes must not compute every end again. Nor with the steps that
// need an entry's fields: each entry is derived from its cells once, and
// each date text parsed once. Counted, not timed: the tasks the marking walks look at, the
// ends computed, the entries derived and the date texts parsed, while the
// window opens the plan and does its idle work.
#include "ProgressAtOnce.h"
#include "app/MainForm.h"
#include "common/EventLoop.h"
#include "common/GeneratedPlan.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct TOpened
{
    int Tasks = 0;
    int Absences = 0;
    // Tasks on a row of the chart: all of them, or the plan measures nothing.
    int OnRows = 0;
    int64_t Visits = 0;
    int64_t Ends = 0;
    // Of them, those that painting computed.
    int64_t EndsInPaint = 0;
    int64_t Derivations = 0;
    int64_t Parses = 0;
    double FirstDate = 0;
    double LastDate = 0;
};

void WritePlan(const QString& file, int entries, int resources)
{
    orvtest::TPlanShape shape;
    shape.Entries = entries;
    shape.Resources = resources;
    shape.AbsenceEvery = 4;
    orvtest::WriteGeneratedPlan(shape, file);
}

TOpened OpenAtStartUp(int entries, int resources = 20)
{
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("plan.orv"));
    WritePlan(file, entries, resources);

    TMainForm form;
    form.HookIdleWork();
    form.OpenCommandLineDocument({file});
    form.resize(1000, 700);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(orvtest::RunLoopUntil([&] { return orvtest::IdleWorkDone(form); }, 60000));
    // An end marked stale is computed when its bar is drawn, and which bars
    // were drawn by now depends on the machine's pace: the overview strip,
    // drawn once more, shows every bar, so every end left to compute is
    // counted, whatever painted before.
    form.SmallTimeChart()->grab();
    return {form.GetEntryCount(tbTable),
            form.GetEntryCount(tbExclude),
            form.GetGroupEntryCount(tbTable),
            form.TaskMarkVisits(),
            form.EndComputations(),
            form.EndComputationsInPaint(),
            form.EntryDerivations(),
            form.DateTextParses(),
            form.FirstDate(),
            form.LastDate()};
}

// A window on a machine so busy that the reports of the walks deriving the
// entries come late: whatever timer of the window runs is due when the
// progress window next lets events through.
class TLateReportingForm : public TMainForm
{
public:
    int LateReports = 0;

protected:
    bool OpenProgress(TOpenStage stage, int64_t done, int64_t total) override
    {
        // The catch-up after the read: the window has started to slide the
        // chart to today by then.
        if (stage == TOpenStage::Deriving && !Opening() && LateReports < 8) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++LateReports;
        }
        return TMainForm::OpenProgress(stage, done, total);
    }
};

} // namespace

TEST(OpenPlanCostTest, MarkingTasksForAbsencesGrowsWithThePlanNotWithItsSquare)
{
    const TOpened small = OpenAtStartUp(400);
    const TOpened large = OpenAtStartUp(3200);
    ASSERT_EQ(small.Tasks + small.Absences, 400);
    ASSERT_EQ(large.Tasks + large.Absences, 3200);
    ASSERT_GT(large.Absences, 700);
    ASSERT_EQ(small.OnRows, small.Tasks);
    ASSERT_EQ(large.OnRows, large.Tasks);
    // Absences are there to mark tasks: the walks do look at tasks.
    EXPECT_GT(small.Visits, 0);
    // A few walks over all tasks at most; one walk per absence would be
    // hundreds (absences times tasks grows 64-fold for an 8-fold plan).
    EXPECT_LE(large.Visits, 20 * int64_t(large.Tasks)) << large.Visits << " visits of " << large.Tasks << " tasks";
    EXPECT_LE(large.Visits, 12 * small.Visits) << small.Visits << " then " << large.Visits;
}

TEST(OpenPlanCostTest, EndsAreComputedAsOftenForAPlanOfDecadesAsForOneOfYears)
{
    // One resource: 1,800 entries one after the other span some 15 years,
    // 7,200 some 60: the range is fitted in two passes, then in four.
    const TOpened years = OpenAtStartUp(1800, 1);
    const TOpened decades = OpenAtStartUp(7200, 1);
    ASSERT_EQ(years.Tasks + years.Absences, 1800);
    ASSERT_EQ(decades.Tasks + decades.Absences, 7200);
    ASSERT_EQ(years.OnRows, years.Tasks);
    ASSERT_EQ(decades.OnRows, decades.Tasks);
    ASSERT_GT(years.LastDate - years.FirstDate, 14 * 365);
    ASSERT_LT(years.LastDate - years.FirstDate, 20 * 365);
    // The range reaches the last entry: no pass was left out.
    ASSERT_GT(decades.LastDate - decades.FirstDate, 59 * 365);
    // Every task's end is computed (absences are computed as the calendar
    // takes them in, and not counted here).
    EXPECT_GE(years.Ends, years.Tasks);
    // Bars drawn while the plan opens compute ends that a later pass may mark
    // again (the absences it makes valid mark the tasks they meet); how often
    // the window paints meanwhile is the machine's pace. What the passes
    // themselves compute is not: an end a paint computed and a pass marked
    // again is computed by the next pass as it would have been unpainted.
    const double perTaskOfYears = double(years.Ends - years.EndsInPaint) / years.Tasks;
    const double perTaskOfDecades = double(decades.Ends - decades.EndsInPaint) / decades.Tasks;
    // Once each at most: the window's own fit once it shows, finding the
    // range the open fitted, leaves every end as it was.
    EXPECT_LT(perTaskOfYears, 1.25) << years.Ends << " ends of " << years.Tasks << " tasks, "
                                    << years.EndsInPaint << " painting";
    // A further pass that computed the ends again would add one per task.
    EXPECT_LT(perTaskOfDecades, perTaskOfYears + 0.5)
        << years.Ends << " then " << decades.Ends << "; painting " << years.EndsInPaint << " then "
        << decades.EndsInPaint;
}

TEST(OpenPlanCostTest, EachEntryIsDerivedOnceAndEachDateTextReadOnce)
{
    const TOpened opened = OpenAtStartUp(3200);
    const int64_t entries = opened.Tasks + opened.Absences;
    ASSERT_EQ(entries, 3200);
    ASSERT_EQ(opened.OnRows, opened.Tasks);
    // Every entry at least once, or nothing was derived at all.
    EXPECT_GE(opened.Derivations, entries);
    // A second round over the entries would double it.
    EXPECT_LT(opened.Derivations, entries + entries / 10) << opened.Derivations << " derivations";
    // The plan's dates repeat a few hundred days: each text is read once,
    // not once for each cell that holds it.
    EXPECT_LT(opened.Parses, entries / 4) << opened.Parses << " date texts parsed";
}

// The window's timers that reach the plan (the chart sliding to today, the
// hover over it, a selection flashing, the overlap debounce, a backup) wait
// while an open derives its entries: its progress window lets events
// through, and a handler run then would compute ends of a plan whose range
// and absences are not caught up yet, to be computed again once they are.
TEST(OpenPlanCostTest, TimersDueWhileTheOpenDerivesWaitForItsEnd)
{
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("plan.orv"));
    // One resource: every task lies in the row under the pointer.
    WritePlan(file, 1800, 1);
    const TProgressAtOnce atOnce;
    TLateReportingForm form;
    form.HookIdleWork();
    const int64_t hoverWalks = form.HoverWalks();
    form.OpenCommandLineDocument({file});
    const int tasks = form.GetEntryCount(tbTable);
    ASSERT_EQ(tasks + form.GetEntryCount(tbExclude), 1800);
    ASSERT_GT(form.LateReports, 2);
    EXPECT_EQ(form.HoverWalks(), hoverWalks);
    // Each task's end once, as the open computes it.
    EXPECT_LT(form.EndComputations() - form.EndComputationsInPaint(), tasks + tasks / 4)
        << form.EndComputations() << " ends of " << tasks << " tasks";
}
