// The program as it really runs: the executable started with a document,
// asked over its socket, and ended by a request or by SIGTERM.
#include "ProgramRunner.h"
#include "SamplePlan.h"
#include "common/HangCeiling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvapp;

namespace {

enum class TQuit
{
    Request,
    Sigterm,
};

class StartupQuitTest : public ::testing::TestWithParam<TQuit>
{
};

} // namespace

// The document named on the command line is open before anyone can ask;
// the window is named after it; ending releases the document's lock and the
// instance's socket.
TEST_P(StartupQuitTest, OpensTheDocumentAndQuitsCleanly)
{
    TRuntimeFolder runtime;
    QTemporaryDir work;
    const QString plan = CopySample(work, QStringLiteral("plan.orv"));
    TProgram program(runtime, {plan}, work.path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.Caption().isEmpty(); }, orvtest::HangCeiling));
    EXPECT_EQ(program.Caption(), QStringLiteral("Orv - ") + plan);
    EXPECT_TRUE(QFileInfo::exists(plan + u'~')) << "the open document holds its lock file";

    if (GetParam() == TQuit::Request)
        ASSERT_TRUE(program.Tell(QStringLiteral("close")));
    else
        program.Terminate();
    ASSERT_TRUE(program.FinishedCleanly());
    EXPECT_FALSE(QFileInfo::exists(plan + u'~'));
    EXPECT_FALSE(QFileInfo::exists(program.Socket()));
    EXPECT_FALSE(QFileInfo::exists(work.path() + QStringLiteral("/orv.log"))) << "nothing went wrong";
}

INSTANTIATE_TEST_SUITE_P(QuitWays, StartupQuitTest, ::testing::Values(TQuit::Request, TQuit::Sigterm),
                         [](const ::testing::TestParamInfo<TQuit>& info) {
                             return info.param == TQuit::Request ? std::string("Request") : std::string("Sigterm");
                         });

// Only exactly one argument is a document; with none or two the program
// starts with a new untitled one.
TEST(StartupTest, OnlyASingleArgumentIsOpened)
{
    TRuntimeFolder runtime;
    QTemporaryDir work;
    const QString first = CopySample(work, QStringLiteral("first.orv"));
    const QString second = CopySample(work, QStringLiteral("second.orv"));
    const struct
    {
        QStringList Arguments;
        QString Caption;
    } cases[] = {
        {{}, QStringLiteral("Orv - New Table.orv")},
        {{first, second}, QStringLiteral("Orv - New Table.orv")},
        {{second}, QStringLiteral("Orv - ") + second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        TProgram program(runtime, c.Arguments, work.path());
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !program.Caption().isEmpty(); }, orvtest::HangCeiling));
        EXPECT_EQ(program.Caption(), c.Caption);
        EXPECT_EQ(QFileInfo::exists(first + u'~'), false);
        ASSERT_TRUE(program.Tell(QStringLiteral("close")));
        ASSERT_TRUE(program.FinishedCleanly());
    }
}

// A second instance appears in the first one's Window menu, numbered from
// the last found, the own window checked; when it ends, it is dropped again.
TEST(StartupTest, SecondInstanceAppearsInTheWindowMenu)
{
    TRuntimeFolder runtime;
    QTemporaryDir work;
    const QString a = CopySample(work, QStringLiteral("a.orv"));
    const QString b = CopySample(work, QStringLiteral("b.orv"));
    TProgram first(runtime, {a}, work.path());
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowMenuOf(first) == QStringList{QStringLiteral("1 ") + a + u'*'}; },
                                orvtest::HangCeiling))
        << WindowMenuOf(first).join(u'|').toStdString();

    auto second = std::make_unique<TProgram>(runtime, QStringList{b}, work.path());
    ASSERT_TRUE(second->Started());
    // The sockets are ordered by process id; the numbering counts from the last.
    const bool firstIsLower = first.Socket() < second->Socket();
    const QStringList expectedFirst = firstIsLower
                                          ? QStringList{QStringLiteral("1 ") + b, QStringLiteral("2 ") + a + u'*'}
                                          : QStringList{QStringLiteral("1 ") + a + u'*', QStringLiteral("2 ") + b};
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowMenuOf(first) == expectedFirst; }, orvtest::HangCeiling))
        << WindowMenuOf(first).join(u'|').toStdString();
    QStringList expectedSecond = expectedFirst;
    for (QString& item : expectedSecond)
        item = item.endsWith(u'*') ? item.chopped(1) : item + u'*';
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowMenuOf(*second) == expectedSecond; }, orvtest::HangCeiling))
        << WindowMenuOf(*second).join(u'|').toStdString();

    ASSERT_TRUE(second->Tell(QStringLiteral("close")));
    ASSERT_TRUE(second->FinishedCleanly());
    second.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowMenuOf(first) == QStringList{QStringLiteral("1 ") + a + u'*'}; },
                                orvtest::HangCeiling))
        << WindowMenuOf(first).join(u'|').toStdString();
    ASSERT_TRUE(first.Tell(QStringLiteral("close")));
    EXPECT_TRUE(first.FinishedCleanly());
}

// A socket left by an instance that died is removed when the next instance
// starts and tells the others that it exists.
TEST(StartupTest, StaleSocketsAreRemoved)
{
    TRuntimeFolder runtime;
    QTemporaryDir work;
    QString stale;
    {
        TProgram dead(runtime, {}, work.path());
        ASSERT_TRUE(dead.Started());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dead.Caption().isEmpty(); }, orvtest::HangCeiling));
        stale = dead.Socket();
        // Killed: no chance to remove its socket.
    }
    ASSERT_TRUE(QFileInfo::exists(stale));
    TProgram program(runtime, {}, work.path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(stale); }, orvtest::HangCeiling));
    EXPECT_EQ(WindowMenuOf(program), QStringList{QStringLiteral("1 New Table.orv*")});
    ASSERT_TRUE(program.Tell(QStringLiteral("close")));
    EXPECT_TRUE(program.FinishedCleanly());
}

namespace {

// The system's policy for transparent huge pages: "always", "madvise" or "never".
QString HugePagePolicy()
{
    QFile policy(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!policy.open(QIODevice::ReadOnly))
        return QStringLiteral("never");
    const QString text = QString::fromLatin1(policy.readAll());
    const qsizetype open = text.indexOf(u'[');
    const qsizetype close = text.indexOf(u']', open);
    return open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QStringLiteral("never");
}

// Whether any mapping of the process's heap may be backed by huge pages.
bool HeapTakesHugePages(qint64 processId)
{
    QFile maps(QStringLiteral("/proc/%1/smaps").arg(processId));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    bool inHeap = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // A mapping's first line starts with its address range.
        if (!line.isEmpty() && line.indexOf(':') > line.indexOf(' '))
            inHeap = line.endsWith("[heap]");
        else if (inHeap && line.startsWith("THPeligible:") && line.trimmed().endsWith('1'))
            return true;
    }
    return false;
}

// The process's environment as it was started, its variables separated by
// NULs (the C library may cut a value of its own settings into pieces there).
QByteArray EnvironmentOf(qint64 processId)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(processId));
    return environ.open(QIODevice::ReadOnly) ? environ.readAll() : QByteArray();
}

} // namespace

// The millions of small blocks of a big plan come from a heap backed by
// huge pages, whether or not the user set the allocator up otherwise (kept
// as it was); the program, started anew for it, still opens its document.
TEST(StartupTest, TheHeapTakesHugePagesAndTheUsersAllocatorSettingsStay)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers bring an allocator of their own";
#endif
    const QString policy = HugePagePolicy();
    if (policy == QStringLiteral("never"))
        GTEST_SKIP() << "this system gives no process huge pages";
    const std::optional<QString> settingsOfTheUser[] = {std::nullopt, QStringLiteral("glibc.malloc.arena_max=2")};
    for (const std::optional<QString>& own : settingsOfTheUser) {
        SCOPED_TRACE(own.value_or(QStringLiteral("no settings of the user's")).toStdString());
        TRuntimeFolder runtime;
        QTemporaryDir work;
        const QString plan = CopySample(work, QStringLiteral("plan.orv"));
        TProgramOptions options;
        options.Environment.append({QStringLiteral("GLIBC_TUNABLES"), own});
        TProgram program(runtime, {plan}, work.path(), options);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !program.Caption().isEmpty(); }, orvtest::HangCeiling));
        EXPECT_EQ(program.Caption(), QStringLiteral("Orv - ") + plan);
        EXPECT_TRUE(HeapTakesHugePages(program.ProcessId()));
        // Started again, the process keeps its name: a user still finds it as "orv".
        QFile name(QStringLiteral("/proc/%1/comm").arg(program.ProcessId()));
        ASSERT_TRUE(name.open(QIODevice::ReadOnly));
        EXPECT_EQ(name.readAll().trimmed(), QFileInfo(QStringLiteral(ORV_EXECUTABLE)).fileName().toLatin1());
        if (policy == QStringLiteral("madvise")) {
            const QByteArray environment = EnvironmentOf(program.ProcessId());
            EXPECT_TRUE(environment.contains("glibc.malloc.hugetlb=1"));
            if (own) {
                EXPECT_TRUE(environment.contains("GLIBC_TUNABLES=" + own->toLatin1()));
            }
        }
        program.Terminate();
        ASSERT_TRUE(program.FinishedCleanly());
    }
}
