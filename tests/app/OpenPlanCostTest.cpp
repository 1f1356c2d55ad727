// What opening a plan costs must grow with the plan, not with its absences
// times its tasks: each changed absence marks the tasks it meets, and a
// plan opens with every absence changed. Counted, not timed: the tasks the
// marking walks look at while the window opens the plan and does its idle work.
#include "app/MainForm.h"
#include "common/EventLoop.h"
#include "common/GeneratedPlan.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct TOpened
{
    int Tasks = 0;
    int Absences = 0;
    int64_t Visits = 0;
};

TOpened OpenAtStartUp(int entries)
{
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("plan.orv"));
    orvtest::TPlanShape shape;
    shape.Entries = entries;
    shape.Resources = 20;
    shape.AbsenceEvery = 4;
    orvtest::WriteGeneratedPlan(shape, file);

    TMainForm form;
    form.HookIdleWork();
    form.OpenCommandLineDocument({file});
    form.resize(1000, 700);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(orvtest::RunLoopUntil([&] { return orvtest::IdleWorkDone(form); }, 60000));
    return {form.GetEntryCount(tbTable), form.GetEntryCount(tbExclude), form.TaskMarkVisits()};
}

} // namespace

TEST(OpenPlanCostTest, MarkingTasksForAbsencesGrowsWithThePlanNotWithItsSquare)
{
    const TOpened small = OpenAtStartUp(400);
    const TOpened large = OpenAtStartUp(3200);
    ASSERT_EQ(small.Tasks + small.Absences, 400);
    ASSERT_EQ(large.Tasks + large.Absences, 3200);
    ASSERT_GT(large.Absences, 700);
    // Absences are there to mark tasks: the walks do look at tasks.
    EXPECT_GT(small.Visits, 0);
    // A few walks over all tasks at most; one walk per absence would be
    // hundreds (absences times tasks grows 64-fold for an 8-fold plan).
    EXPECT_LE(large.Visits, 20 * int64_t(large.Tasks)) << large.Visits << " visits of " << large.Tasks << " tasks";
    EXPECT_LE(large.Visits, 12 * small.Visits) << small.Visits << " then " << large.Visits;
}
