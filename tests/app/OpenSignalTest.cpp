// A long open of a large plan: its progress shows while the plan is read,
// and SIGTERM during it ends the program at once, as a close by signal
// always does: the lock goes, the document stays as it was, nothing is logged.
#include "LargePlan.h"
#include "AnsweredForm.h"
#include "ProgressAtOnce.h"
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
#include <QTest>

#include <gtest/gtest.h>

using namespace orvapp;

namespace {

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
    // The document is damaged: "could not be read", asked once its lock is taken.
    Unreadable,
};

class StartQuestionSignalTest : public ::testing::TestWithParam<TStartQuestion>
{
};

TEST_P(StartQuestionSignalTest, SigtermAnswersTheQuestionAndEndsTheProgram)
{
    TRuntimeFolder runtime;
    const QTemporaryDir work;
    const QString plan = WritePlan(work, 100);
    QByteArray before = BytesOf(plan);
    const QString backup = plan + QStringLiteral(".backup");
    TLockFile otherLock;
    if (GetParam() == TStartQuestion::Backup) {
        ASSERT_TRUE(QFile::copy(plan, backup));
    } else if (GetParam() == TStartQuestion::Unreadable) {
        QByteArray damaged = before;
        damaged.replace("[Orv]\r\n", "[Orv]\r\nOffset=no date\r\n");
        ASSERT_NE(damaged, before);
        QFile file(plan);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        before = damaged;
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
                         ::testing::Values(TStartQuestion::Backup, TStartQuestion::LockedByOther,
                                           TStartQuestion::Unreadable),
                         [](const ::testing::TestParamInfo<TStartQuestion>& info) {
                             switch (info.param) {
                             case TStartQuestion::Backup:
                                 return std::string("OpenTheBackup");
                             case TStartQuestion::LockedByOther:
                                 return std::string("LockedByAnother");
                             case TStartQuestion::Unreadable:
                                 break;
                             }
                             return std::string("CouldNotBeRead");
                         });

// The progress of an open shows in a window of its own, named after the
// file, and the program stays responsive while it reads: a timer still fires.
TEST(OpenProgressTest, ALongOpenShowsItsProgress)
{
    const QTemporaryDir work;
    const QString plan = WritePlan(work, 20000);
    const TProgressAtOnce atOnce;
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
    EXPECT_EQ(form.GetEntryCount(tbTable), 20000);
    EXPECT_EQ(shown, QStringLiteral("Open File %1...").arg(plan));
    EXPECT_GE(values, 2) << "the bar moves on";
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(widget) && widget->isVisible()) << "the window goes with the open";
}

// The window a user opened a plan from is active again once the open's
// progress window has gone, though that window took the focus when it
// showed: the next key or drag reaches the plan.
TEST(OpenProgressTest, TheWindowIsActiveAgainAfterTheOpensProgress)
{
    const QTemporaryDir work;
    const QString plan = WritePlan(work, 20000);
    const TProgressAtOnce atOnce;
    TAnsweredForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    bool progressHadTheFocus = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (qobject_cast<QProgressDialog*>(QApplication::activeWindow()))
            progressHadTheFocus = true;
    });
    look.start(0);
    form.OpenDocument(plan);
    look.stop();
    ASSERT_EQ(form.GetEntryCount(tbTable), 20000);
    ASSERT_TRUE(progressHadTheFocus);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    form.SetModified(false);
}

// A close that comes while the open is under way (another instance's
// request, the window's close button), at whatever point of the open the
// progress window lets it in, waits until the open has returned: nobody is
// asked about changes to a half-read document, nothing is saved, and the
// window then closes as asked.
TEST(OpenProgressTest, ACloseDuringTheOpenWaitsForItsEnd)
{
    class TClosingForm : public TAnsweredForm
    {
    public:
        int Closes = 0;
        int ClosesAfterTheRead = 0;

    protected:
        bool OpenProgress(TOpenStage stage, int64_t done, int64_t total) override
        {
            // Every report is a point where the progress window may deliver one.
            ++Closes;
            if (!Opening())
                ++ClosesAfterTheRead;
            close();
            return TAnsweredForm::OpenProgress(stage, done, total);
        }
    };
    const QTemporaryDir work;
    const QString plan = WritePlan(work, 20000);
    const QByteArray before = BytesOf(plan);
    TClosingForm form;
    form.OpenCommandLineDocument({plan});
    EXPECT_GT(form.ClosesAfterTheRead, 0) << "the open's last part was reached";
    EXPECT_FALSE(form.Ended()) << "the open returned before the close came";
    EXPECT_EQ(form.GetEntryCount(tbTable), 20000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Ended(); }, orvtest::HangCeiling));
    EXPECT_TRUE(form.Messages.isEmpty())
        << form.Messages.size() << " questions, the first: " << form.Messages.value(0).toStdString();
    EXPECT_FALSE(QFileInfo::exists(plan + u'~')) << "the lock is released";
    EXPECT_EQ(BytesOf(plan), before) << "the document is as it was";
}

// The same for a save, whose progress window lets the event loop run with
// the save on the stack: a close that comes then neither asks about the
// changes being saved nor closes the window under the save. It comes once
// the save is done, and then has nothing to ask.
TEST(OpenProgressTest, ACloseDuringASaveWaitsForItsEnd)
{
    const QTemporaryDir work;
    const QString plan = WritePlan(work, 100000);
    TAnsweredForm form;
    form.OpenDocument(plan);
    ASSERT_EQ(form.GetEntryCount(tbTable), 100000);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TEntryData* changed = form.FindEntryById(form.LastEntryId());
    ASSERT_NE(changed, nullptr);
    form.SetCellTextLocal(changed, 4, QStringLiteral("changed"));
    ASSERT_TRUE(form.Modified());
    form.Messages.clear();

    // Every turn of the event loop while the save runs brings a close.
    int closesDuringTheSave = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (TProgressWindow::Live() == 0)
            return;
        ++closesDuringTheSave;
        form.close();
    });
    closer.start(0);
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    closer.stop();
    EXPECT_GT(closesDuringTheSave, 0) << "the save let the event loop run";
    EXPECT_FALSE(form.Ended()) << "the save returned before the close came";
    EXPECT_FALSE(form.Modified());
    EXPECT_TRUE(BytesOf(plan).contains("changed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Ended(); }, orvtest::HangCeiling));
    EXPECT_TRUE(form.Messages.isEmpty())
        << form.Messages.size() << " questions, the first: " << form.Messages.value(0).toStdString();
    EXPECT_FALSE(QFileInfo::exists(plan + u'~')) << "the lock is released";
}
