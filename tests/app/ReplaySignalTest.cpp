// SIGTERM while Undo replays a bulk change of a big plan (every task
// deleted in one step, or the table's setup confirmed, a step that reads the
// whole document back), or while an import applies a big workbook's rows:
// the program ends in a fraction of the time the
// replay takes, and what it leaves on disk is a whole state of the document,
// the one before the replay or the one after it, never half of it. The
// program runs with a person's gestures played into it; the replay it then
// runs whole, timed, is the yardstick.
#include "DrivenProgram.h"
#include "LargePlan.h"
#include "ProgramRunner.h"
#include "TasksWorkbook.h"
#include "document/MemIniFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

using namespace orvapp;

namespace {

// Tasks of the plan: enough that replaying their deletion runs for seconds.
constexpr int Tasks = 200000;

struct TReplayCase
{
    const char* Name;
    const char* Scenario;
    // The command whose whole run is the yardstick.
    const char* Timed;
    // Whether the gestures save the plan before the replay.
    bool Saved;
    // Tasks in the document file after the gestures, and in the whole state
    // before and after the replay the signal cuts short.
    int FileTasks;
    int Before;
    int After;
    // Rows of the workbook an import reads; none for the replays. The import
    // applies them in about the time the program needs to keep the state
    // before it, so its time is no yardstick: a program that applies them
    // all keeps them (After differs from the workbook), which shows instead.
    int WorkbookRows = 0;
};

// The orders of a stored plan's tasks (column 5 of each row); nothing for a
// file that is not there.
std::optional<QSet<QString>> OrdersOf(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return std::nullopt;
    const TMemIniFile ini(fileName);
    QSet<QString> orders;
    const int rows = ini.ReadInteger(QStringLiteral("tbTable"), QStringLiteral("RowCount"), -1);
    for (int row = 0; row < rows; ++row)
        orders.insert(ini.ReadString(QStringLiteral("tbTableItem") + QString::number(row), QStringLiteral("5"),
                                     QString()));
    return orders;
}

class ReplaySignalTest : public ::testing::TestWithParam<TReplayCase>
{
protected:
    // How long the program takes to end by SIGTERM when idle over the same
    // plan: it frees a document of that size on its way out, which an
    // answer during a replay costs as well.
    static void SetUpTestSuite()
    {
        TRuntimeFolder runtime;
        const QTemporaryDir work;
        const QString plan = WritePlan(work, Tasks);
        PutTasksOnTheResources(plan);
        TProgram program(runtime, {plan}, work.path());
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.AnswersWithin(180000));
        QElapsedTimer answer;
        answer.start();
        ASSERT_TRUE(program.EndsBySigtermWithin(120000));
        Idle = answer.elapsed();
        std::cout << "[ measured ] SIGTERM to the idle program over " << Tasks << " tasks answered in " << Idle
                  << " ms\n";
    }

    static inline qint64 Idle = 0;
};

} // namespace

TEST_P(ReplaySignalTest, SigtermDuringTheReplayEndsTheProgramWithAWholeDocument)
{
    const TReplayCase& replay = GetParam();
    const QTemporaryDir work;
    const QTemporaryDir temporary;
    const QString plan = WritePlan(work, Tasks);
    PutTasksOnTheResources(plan);
    const std::optional<QSet<QString>> all = OrdersOf(plan);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), Tasks);
    const QByteArray before = BytesOf(plan);

    QString workbook;
    if (replay.WorkbookRows > 0) {
        workbook = work.filePath(QStringLiteral("tasks.xlsx"));
        // Under the plan's own captions: a new document's, which its frame is.
        TMainFormDocument frame;
        frame.ActionNewExecute(nullptr);
        QStringList captions;
        for (int column = 0; column < frame.GetColumnCount(tbTable); ++column)
            captions.append(frame.GetColumnCaption(tbTable, column));
        WriteTasksWorkbook(workbook, replay.WorkbookRows, captions);
    }
    TDrivenProgram program(QString::fromLatin1(replay.Scenario), plan, work.path(), temporary.path(), workbook);
    ASSERT_TRUE(program.Reached()) << "the program never reached the replay";
    const std::optional<qint64> whole = program.Told(replay.Timed);
    ASSERT_TRUE(whole) << "the whole replay was not timed";
    QElapsedTimer answer;
    answer.start();
    EXPECT_TRUE(program.EndsBySigterm());
    const qint64 answered = answer.elapsed();
    std::cout << "[ measured ] " << replay.Timed << " of " << Tasks << " tasks runs " << *whole
              << " ms; SIGTERM during it answered in " << answered << " ms\n";
    // The same replay in the same program, just before, is the yardstick: a
    // program that answers once the replay is done takes at least as long,
    // besides what ending costs it when idle.
    if (replay.WorkbookRows == 0) {
        EXPECT_LT(answered, Idle + *whole / 2) << "the signal waited for the replay";
    }

    EXPECT_FALSE(QFileInfo::exists(plan + u'~')) << "the lock is released";
    EXPECT_EQ(FilesIn(work.path(), QStringLiteral("*.tmp.*")), QStringList()) << "no file half written";
    const std::optional<QSet<QString>> file = OrdersOf(plan);
    ASSERT_TRUE(file);
    if (!replay.Saved) {
        EXPECT_EQ(BytesOf(plan), before) << "the document file is as it was";
    } else {
        EXPECT_EQ(file->size(), replay.FileTasks) << "the document file is as it was saved";
    }
    // What is kept beside the file is a whole state: without a backup, the
    // file's (nothing was changed since it was saved); else the backup's.
    const std::optional<QSet<QString>> backup = OrdersOf(plan + QStringLiteral(".backup"));
    const QSet<QString>& kept = backup ? *backup : *file;
    EXPECT_TRUE(kept.size() == replay.Before || kept.size() == replay.After)
        << kept.size() << " tasks kept: half of the replay";
    if (kept.size() == Tasks) {
        EXPECT_EQ(kept, *all) << "the tasks kept are the plan's";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replays, ReplaySignalTest,
    ::testing::Values(TReplayCase{"UndoOfAChangedPlan", "undo", "Undo", false, Tasks, 0, Tasks},
                      TReplayCase{"UndoOfASavedPlan", "undo-saved", "Undo", true, 0, 0, Tasks},
                      TReplayCase{"UndoOfTheTablesSetup", "undo-setup", "Undo", false, Tasks, Tasks, Tasks},
                      // The import was undone before it is made again: the
                      // state to keep is the plan's, the import never whole.
                      TReplayCase{"ImportOfAWorkbook", "import-apply", "Apply", false, Tasks, Tasks, Tasks, 150000}),
    [](const ::testing::TestParamInfo<TReplayCase>& info) { return std::string(info.param.Name); });

namespace {

// Each task's resource and start (columns 0 and 1) by its order (column 5)
// in a stored plan.
QMap<QString, QString> PlacesOf(const QString& fileName)
{
    const TMemIniFile ini(fileName);
    QMap<QString, QString> places;
    const int rows = ini.ReadInteger(QStringLiteral("tbTable"), QStringLiteral("RowCount"), -1);
    for (int row = 0; row < rows; ++row) {
        const QString section = QStringLiteral("tbTableItem") + QString::number(row);
        places.insert(ini.ReadString(section, QStringLiteral("5"), QString()),
                      ini.ReadString(section, QStringLiteral("0"), QString()) + u' ' +
                          ini.ReadString(section, QStringLiteral("1"), QString()));
    }
    return places;
}

// The same plan, its tasks overlapping on resources of one row each; the
// scenario names the solver.
class SolverSignalTest : public ReplaySignalTest
{
protected:
    void SigtermDuringTheSolver(const QString& scenario);
};

} // namespace

void SolverSignalTest::SigtermDuringTheSolver(const QString& scenario)
{
    const QTemporaryDir work;
    const QTemporaryDir temporary;
    const QString plan = WritePlan(work, Tasks);
    PutTasksOnTheResources(plan);
    const QByteArray before = BytesOf(plan);
    const QMap<QString, QString> places = PlacesOf(plan);
    ASSERT_EQ(places.size(), Tasks);

    TDrivenProgram program(scenario, plan, work.path(), temporary.path());
    ASSERT_TRUE(program.Reached()) << "the solver never got under way";
    QElapsedTimer answer;
    answer.start();
    EXPECT_TRUE(program.EndsBySigterm());
    const qint64 answered = answer.elapsed();
    std::cout << "[ measured ] SIGTERM during " << scenario.toStdString() << " over " << Tasks << " tasks answered in "
              << answered << " ms\n";
    EXPECT_LT(answered, Idle + 2000) << "the signal waited for the solver";

    EXPECT_FALSE(QFileInfo::exists(plan + u'~')) << "the lock is released";
    EXPECT_EQ(FilesIn(work.path(), QStringLiteral("*.tmp.*")), QStringList()) << "no file half written";
    EXPECT_EQ(BytesOf(plan), before) << "the document file is as it was";
    const QString backup = plan + QStringLiteral(".backup");
    if (QFileInfo::exists(backup)) {
        const QMap<QString, QString> kept = PlacesOf(backup);
        EXPECT_EQ(kept.size(), places.size());
        qsizetype moved = 0;
        for (auto it = places.begin(); it != places.end(); ++it)
            moved += kept.value(it.key()) != it.value() ? 1 : 0;
        EXPECT_EQ(moved, 0) << "the backup keeps tasks the solver moved";
    }
}

// SIGTERM while an overlap solver runs over the plan (the per-resource one
// adding rows and moving tasks into them, which it does for minutes; the
// push-later one moving tasks behind each other): the program ends about as
// fast as when idle, and leaves the plan as it was before the run, never
// half solved. A program that solved the plan whole keeps the moved tasks
// in its backup.
TEST_F(SolverSignalTest, SigtermDuringTheSolverEndsTheProgramWithThePlanAsBefore)
{
    for (const QString& scenario : {QStringLiteral("solve-resources"), QStringLiteral("solve-push")}) {
        SCOPED_TRACE(scenario.toStdString());
        SigtermDuringTheSolver(scenario);
    }
}

// --- SIGTERM while a filter applies ----------------------------------------------------------------------
//
// A filter of the Tasks table goes on in slices from the event loop, its
// progress showing; a signal that comes meanwhile ends the program in a
// fraction of the time the filter takes (it changes nothing that is saved,
// so it simply stops), not once every row has been filtered. The same
// filter run whole in the same program over the same plan is the yardstick.

namespace {

// Tasks of the filter's plan: enough that filtering them runs for seconds.
constexpr int FilterTasks = 1000000;

class FilterSignalTest : public ::testing::Test
{
protected:
    // The filter run to its end, and how long the program then takes to
    // end by SIGTERM: it frees a plan of that size on its way out, which an
    // answer during the filter costs as well.
    static void SetUpTestSuite()
    {
        const QTemporaryDir work;
        const QTemporaryDir temporary;
        const QString plan = WritePlan(work, FilterTasks);
        PutTasksOnTheResources(plan);
        const QString hidden = work.filePath(QStringLiteral("hidden.txt"));
        TDrivenProgram program(QStringLiteral("filter-whole"), plan, work.path(), temporary.path(), hidden);
        ASSERT_TRUE(program.Reached()) << "the program never ran the filter";
        const std::optional<qint64> whole = program.Told("Filter");
        ASSERT_TRUE(whole) << "the whole filter was not timed";
        Whole = *whole;
        QElapsedTimer answer;
        answer.start();
        ASSERT_TRUE(program.EndsBySigterm());
        Idle = answer.elapsed();
        WholeHidden = HiddenIn(hidden);
        std::cout << "[ measured ] the filter of " << FilterTasks << " tasks runs " << Whole << " ms, hides "
                  << WholeHidden << " of them; SIGTERM after it answered in " << Idle << " ms\n";
        ASSERT_GT(WholeHidden, 0);
    }

    // The rows the program had hidden when it quit; -1 when it did not tell.
    static int HiddenIn(const QString& file)
    {
        QFile in(file);
        bool ok = false;
        const int hidden = in.open(QIODevice::ReadOnly) ? in.readAll().toInt(&ok) : -1;
        return ok ? hidden : -1;
    }

    static inline qint64 Whole = 0;
    static inline qint64 Idle = 0;
    static inline int WholeHidden = 0;
};

} // namespace

TEST_F(FilterSignalTest, SigtermWhileAFilterAppliesEndsTheProgramBeforeTheFilterDoes)
{
    const QTemporaryDir work;
    const QTemporaryDir temporary;
    const QString plan = WritePlan(work, FilterTasks);
    PutTasksOnTheResources(plan);
    const QByteArray before = BytesOf(plan);
    const QString hidden = work.filePath(QStringLiteral("hidden.txt"));
    TDrivenProgram program(QStringLiteral("filter"), plan, work.path(), temporary.path(), hidden);
    ASSERT_TRUE(program.Reached()) << "the program never reached the filter";
    QElapsedTimer answer;
    answer.start();
    EXPECT_TRUE(program.EndsBySigterm());
    const qint64 answered = answer.elapsed();
    std::cout << "[ measured ] SIGTERM during the filter answered in " << answered << " ms\n";
    // Within the time ending takes when idle, and the two seconds a quit by
    // signal may take; the filter runs about that long itself here, so what
    // the program had done when it quit is what shows that it stopped,
    // whatever the machine's load: part of the filter, not all of it.
    EXPECT_LT(answered, Idle + 2000) << "the signal waited for the filter";
    const int hiddenAtTheEnd = HiddenIn(hidden);
    EXPECT_GE(hiddenAtTheEnd, 0) << "the program did not tell what it had hidden";
    EXPECT_LT(hiddenAtTheEnd, WholeHidden) << "the filter ran to its end";
    EXPECT_FALSE(QFileInfo::exists(plan + u'~')) << "the lock is released";
    EXPECT_EQ(FilesIn(work.path(), QStringLiteral("*.tmp.*")), QStringList()) << "no file half written";
    EXPECT_EQ(BytesOf(plan), before) << "a filter changes nothing that is saved";
}
