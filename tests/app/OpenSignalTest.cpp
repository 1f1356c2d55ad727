// A long open of a large plan: its progress shows while the plan is read,
// and SIGTERM during it ends the program at once, as a close by signal
// always does: the lock goes, the document stays as it was, nothing is logged.
#include "ProgramRunner.h"
#include "app/MainForm.h"
#include "app/ProgressWindow.h"
#include "document/DateRoutines.h"
#include "document/LockFile.h"
#include "document/MemIniFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace orvapp;

namespace {

// A plan of `entries` tasks on ten resources over 120 days, written fast:
// the program's own writer makes the frame of a new document, and the rows
// are the text a saved plan holds for them.
QByteArray PlanText(int entries)
{
    const QTemporaryDir folder;
    const QString frameFile = folder.filePath(QStringLiteral("frame.orv"));
    TMainFormDocument document;
    document.ActionNewExecute(nullptr);
    document.SetSaveCompressed(false);
    document.WriteDocument(frameFile);
    QFile frame(frameFile);
    EXPECT_TRUE(frame.open(QIODevice::ReadOnly));
    QByteArray text = frame.readAll();

    QList<QByteArray> dates;
    const double firstDay = EncodeDateChecked(2026, 1, 5);
    for (int day = 0; day < 124; ++day)
        dates.append(document.DateTimeToCellText(firstDay + day).toUtf8());
    const QByteArray stamp = document.DateTimeToCellText(firstDay - 30).toUtf8();
    QByteArray rows;
    rows.reserve(qsizetype(entries) * 140);
    for (int i = 0; i < entries; ++i) {
        const int day = (i / 100) % 120;
        const int length = 1 + i % 3;
        rows += "[tbTableItem" + QByteArray::number(i) + "]\r\n0=Resource " + QByteArray::number(i % 10) +
                "\r\n1=" + dates[day] + "\r\n2=" + (i % 4 == 3 ? QByteArray() : dates[day + length]) +
                "\r\n3=" + QByteArray::number(length) + "\r\n4=State " + QByteArray::number(i % 3) +
                "\r\n5=Order " + QByteArray::number(4711 + i) + "\r\n__lastchanged__=" + stamp + "\r\n\r\n";
    }
    const qsizetype table = text.indexOf("[tbTable]\r\n");
    EXPECT_GE(table, 0);
    const qsizetype end = text.indexOf("\r\n\r\n", table) + 4;
    QByteArray section = text.mid(table, end - table);
    section.replace("RowCount=0", "RowCount=" + QByteArray::number(entries));
    text.replace(table, end - table, section + rows);
    return text;
}

QString WritePlan(const QTemporaryDir& folder, int entries)
{
    const QString name = folder.filePath(QStringLiteral("large.orv"));
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PlanText(entries));
    return name;
}

QByteArray BytesOf(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// When SIGTERM comes after the lock was taken: at once, while the file is
// read, or a few seconds on, while the entries are built.
class OpenSignalTest : public ::testing::TestWithParam<int>
{
};

} // namespace

// Opening this plan takes many seconds; without an answer to the signal
// while it is read the program runs on to its end. With the answer it ends
// within a second or two, whenever the signal comes.
TEST_P(OpenSignalTest, SigtermDuringTheOpenEndsTheProgramCleanly)
{
    TRuntimeFolder runtime;
    const QTemporaryDir work;
    const QString plan = WritePlan(work, 500000);
    const QByteArray before = BytesOf(plan);
    TProgram program(runtime, {plan}, work.path());
    ASSERT_TRUE(program.Started());
    // The lock is taken just before the file is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(plan + u'~'); }, 30000));
    if (GetParam() > 0)
        QTest::qWait(GetParam());
    ASSERT_TRUE(QFileInfo::exists(plan + u'~')) << "the open ended before the signal";

    QElapsedTimer answer;
    answer.start();
    // A loaded machine is given room; the open itself takes far longer.
    EXPECT_TRUE(program.EndsBySigtermWithin(5000)) << "still running after " << answer.elapsed() << " ms";
    const qint64 answered = answer.elapsed();
    std::cout << "[ measured ] SIGTERM " << GetParam() << " ms into the open answered in " << answered << " ms\n";
    EXPECT_FALSE(QFileInfo::exists(plan + u'~')) << "the lock is released";
    EXPECT_EQ(BytesOf(plan), before) << "the document is as it was";
    EXPECT_FALSE(QFileInfo::exists(plan + QStringLiteral(".backup")));
    EXPECT_FALSE(QFileInfo::exists(work.path() + QStringLiteral("/orv.log"))) << "nothing went wrong";

    if (GetParam() == 0) {
        // At the lock the program has the whole file still to load. The same
        // load, run here now on the same busy machine, is the yardstick: a
        // program that only looks at the signal once the file is loaded
        // answers no sooner than it takes; one that looks while it loads
        // answers in a fraction of it.
        QElapsedTimer load;
        load.start();
        const TMemIniFile ini(plan);
        const qint64 loaded = load.elapsed();
        std::cout << "[ measured ] the file alone loads in " << loaded << " ms\n";
        EXPECT_GT(ini.SectionCount(), 500000);
        EXPECT_LT(answered, loaded / 2) << "the signal waited for the file to load";
    }
}

INSTANTIATE_TEST_SUITE_P(WhenTheSignalComes, OpenSignalTest, ::testing::Values(0, 3000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("WhileTheFileIsRead")
                                                    : std::string("SecondsIntoTheOpen");
                         });

// A question asked while the program starts waits for a person; SIGTERM
// answers it as a cancel and ends the program as at any signal, before its
// window shows: nothing is opened or written, no lock is left behind.
enum class TStartQuestion
{
    // A backup beside the document: "open the backup instead?"
    Backup,
    // Another holds the document's lock: "changes must be saved elsewhere",
    // asked while the document opens.
    LockedByOther,
};

class StartQuestionSignalTest : public ::testing::TestWithParam<TStartQuestion>
{
};

TEST_P(StartQuestionSignalTest, SigtermAnswersTheQuestionAndEndsTheProgram)
{
    TRuntimeFolder runtime;
    const QTemporaryDir work;
    const QString plan = WritePlan(work, 100);
    const QByteArray before = BytesOf(plan);
    const QString backup = plan + QStringLiteral(".backup");
    TLockFile otherLock;
    if (GetParam() == TStartQuestion::Backup) {
        ASSERT_TRUE(QFile::copy(plan, backup));
    } else {
        ASSERT_EQ(otherLock.Acquire(plan + u'~', TLockRecord{QStringLiteral("someone"), QStringLiteral("elsewhere")}),
                  TLockFile::TResult::Locked);
    }
    const QByteArray lockBefore = BytesOf(plan + u'~');

    TProgram program(runtime, {plan}, work.path());
    ASSERT_TRUE(program.Started());
    // Before its window shows, the program's event loop runs only while the
    // question waits for its answer.
    ASSERT_TRUE(program.AnswersWithin(30000)) << "no question waits";
    if (GetParam() == TStartQuestion::Backup) {
        ASSERT_FALSE(QFileInfo::exists(plan + u'~')) << "the document is not opened before the answer";
    }

    QElapsedTimer answer;
    answer.start();
    EXPECT_TRUE(program.EndsBySigtermWithin(10000)) << "still running after " << answer.elapsed() << " ms";
    std::cout << "[ measured ] SIGTERM at the question answered in " << answer.elapsed() << " ms\n";
    EXPECT_EQ(BytesOf(plan), before) << "the document is as it was";
    EXPECT_EQ(BytesOf(plan + u'~'), lockBefore) << "the lock is the other's, or none";
    if (GetParam() == TStartQuestion::Backup) {
        EXPECT_EQ(BytesOf(backup), before) << "the backup is as it was";
    } else {
        EXPECT_FALSE(QFileInfo::exists(backup));
    }
    EXPECT_FALSE(QFileInfo::exists(work.path() + QStringLiteral("/orv.log"))) << "nothing went wrong";
}

INSTANTIATE_TEST_SUITE_P(Questions, StartQuestionSignalTest,
                         ::testing::Values(TStartQuestion::Backup, TStartQuestion::LockedByOther),
                         [](const ::testing::TestParamInfo<TStartQuestion>& info) {
                             return info.param == TStartQuestion::Backup ? std::string("OpenTheBackup")
                                                                         : std::string("LockedByAnother");
                         });

// The progress of an open shows in a window of its own, named after the
// file, and the program stays responsive while it reads: a timer still fires.
TEST(OpenProgressTest, ALongOpenShowsItsProgress)
{
    const QTemporaryDir work;
    const QString plan = WritePlan(work, 20000);
    const int delay = TProgressWindow::ShowDelay();
    TProgressWindow::SetShowDelay(0);
    TMainForm form;
    QString shown;
    int values = 0;
    int lastValue = -1;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(widget);
            if (!progress || !progress->isVisible())
                continue;
            if (shown.isEmpty()) {
                shown = progress->labelText();
                progress->grab().save(QStringLiteral("/tmp/orv-open-progress.png"));
            }
            if (progress->value() > lastValue) {
                lastValue = progress->value();
                ++values;
            }
        }
    });
    look.start(20);
    form.OpenCommandLineDocument({plan});
    look.stop();
    TProgressWindow::SetShowDelay(delay);
    EXPECT_EQ(form.GetEntryCount(tbTable), 20000);
    EXPECT_EQ(shown, QStringLiteral("Open File %1...").arg(plan));
    EXPECT_GE(values, 2) << "the bar moves on";
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(widget) && widget->isVisible()) << "the window goes with the open";
}
