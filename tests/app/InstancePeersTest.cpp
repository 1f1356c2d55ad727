// Other processes of the user on the instance channel's real socket that do
// not behave: idle connections by the hundred, a peer that asks and never
// reads, a flood of lookups, and a runtime folder someone else prepared.
// Whatever they do, the program's window comes up, a well-behaved instance
// gets its answer and SIGTERM ends the program.
#include "ProgramRunner.h"

#include "app/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace orvapp;

namespace {

// Only against a hang: whatever the peers do, the program answers, ends
// and lets them go; how soon is up to a machine that may be loaded.
constexpr int Patience = orvtest::HangCeiling;

// A peer that does only what the test says, on a plain socket.
class TRawPeer
{
public:
    explicit TRawPeer(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
            return;
        address.sun_family = AF_UNIX;
        std::copy(name.begin(), name.end(), address.sun_path);
        FHandle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (FHandle >= 0 && ::connect(FHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(FHandle);
            FHandle = -1;
        }
    }
    ~TRawPeer()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    TRawPeer(const TRawPeer&) = delete;
    TRawPeer& operator=(const TRawPeer&) = delete;

    bool Connected() const { return FHandle >= 0; }
    // Writes what the socket takes now: the count, or -1 once the other end has hung up.
    qsizetype Send(const QByteArray& bytes)
    {
        const ssize_t sent =
            ::send(FHandle, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
            return sent;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    }
    // The other end has closed the connection (what it sent before is read and dropped).
    bool HungUp()
    {
        char bytes[4096];
        for (;;) {
            const ssize_t count = ::recv(FHandle, bytes, sizeof bytes, MSG_DONTWAIT);
            if (count == 0)
                return true;
            if (count < 0)
                return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        }
    }

private:
    int FHandle = -1;
};

// Another instance, played by the test: it counts the "caption" requests
// it gets and answers them only once released.
class THeldInstance
{
public:
    explicit THeldInstance(const QString& path)
    {
        QObject::connect(&FServer, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* socket = FServer.nextPendingConnection())
                Serve(socket);
        });
        FListening = FServer.listen(path);
    }
    bool Listening() const { return FListening; }
    int Captions() const { return FCaptions; }
    // Answers what waits and, from now on, at once.
    void Release()
    {
        FReleased = true;
        for (QLocalSocket* socket : std::as_const(FHeld)) {
            // The program may have given up on some of them meanwhile.
            if (socket)
                Answer(socket);
        }
        FHeld.clear();
    }

private:
    void Serve(QLocalSocket* socket)
    {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            const QByteArray bytes = socket->readAll();
            const int captions = static_cast<int>(bytes.count("caption\n"));
            FCaptions += captions;
            if (captions == 0)
                return;
            if (FReleased)
                Answer(socket);
            else
                FHeld.append(socket);
        });
    }
    static void Answer(QLocalSocket* socket) { socket->write(EncodeInstanceAnswer(QStringLiteral("Orv - held.orv"))); }

    QLocalServer FServer;
    bool FListening = false;
    bool FReleased = false;
    int FCaptions = 0;
    QList<QPointer<QLocalSocket>> FHeld;
};

} // namespace

// Hundreds of connections that send nothing, more than the program may
// have files open: the listener neither closes nor stops accepting, a
// second instance finds this one, and the silent peers are let go.
TEST(InstancePeersTest, IdleConnectionsNeitherEndNorBlockTheListener)
{
    const struct
    {
        const char* Name;
        rlim_t OpenFileLimit;
        int Connections;
    } cases[] = {
        {"more connections than open files", 256, 400},
        // Peers hold every descriptor but a handful: GLib aborts the program
        // when a thread then needs a wake-up pipe, unless the listener keeps
        // descriptors in reserve.
        {"open files running out before the cap", 32, 100},
    };
    TRuntimeFolder runtime;
    QTemporaryDir work;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TProgram program(runtime, {}, work.path(), {{}, c.OpenFileLimit, {}});
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.AnswersWithin(Patience));
        // A connection the backlog has no room for is tried again.
        std::vector<std::unique_ptr<TRawPeer>> peers;
        const QDeadlineTimer connecting(Patience);
        while (static_cast<int>(peers.size()) < c.Connections && !connecting.hasExpired()) {
            auto peer = std::make_unique<TRawPeer>(program.Socket());
            if (peer->Connected())
                peers.push_back(std::move(peer));
            else
                QTest::qWait(1);
        }
        EXPECT_EQ(static_cast<int>(peers.size()), c.Connections);
        EXPECT_TRUE(program.AnswersWithin(Patience));
        EXPECT_TRUE(QFileInfo::exists(program.Socket()));

        TProgram second(runtime, {}, work.path());
        ASSERT_TRUE(second.Started());
        EXPECT_TRUE(QTest::qWaitFor([&] { return WindowMenuOf(second).size() == 2; }, Patience))
            << WindowMenuOf(second).join(u'|').toStdString();

        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return std::all_of(peers.cbegin(), peers.cend(), [](const auto& peer) { return peer->HungUp(); }); },
            TInstanceChannel::IdleTimeout + Patience))
            << "silent peers are let go";
        EXPECT_TRUE(second.EndsBySigtermWithin(Patience));
        EXPECT_TRUE(program.EndsBySigtermWithin(Patience));
    }
}

// A peer that keeps asking and never reads the answers is dropped long
// before the answers could fill the program's memory.
TEST(InstancePeersTest, APeerThatNeverReadsIsDropped)
{
    TRuntimeFolder runtime;
    QTemporaryDir work;
    TProgram program(runtime, {}, work.path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.AnswersWithin(Patience));

    TRawPeer flood(program.Socket());
    ASSERT_TRUE(flood.Connected());
    const QByteArray requests = QByteArray("caption\n").repeated(8192);
    constexpr qint64 MostSent = 64 * 1024 * 1024;
    qint64 sent = 0;
    bool dropped = false;
    const QDeadlineTimer deadline(Patience);
    while (!dropped && sent < MostSent && !deadline.hasExpired()) {
        const qsizetype count = flood.Send(requests);
        dropped = count < 0;
        sent += std::max<qsizetype>(count, 0);
        if (count == 0)
            QTest::qWait(1);
    }
    EXPECT_TRUE(dropped) << sent << " bytes of requests sent";
    EXPECT_TRUE(program.AnswersWithin(Patience));
    EXPECT_TRUE(program.EndsBySigtermWithin(Patience));
}

// Twenty thousand "lookup" requests while one lookup is still waiting for
// an instance: they become a single further lookup, and the program keeps
// answering meanwhile.
TEST(InstancePeersTest, LookupsArrivingTogetherAreMerged)
{
    TRuntimeFolder runtime;
    QTemporaryDir work;
    ASSERT_TRUE(QDir().mkpath(runtime.InstanceFolder()));
    THeldInstance held(runtime.InstanceFolder() + QStringLiteral("/instance-999999999"));
    ASSERT_TRUE(held.Listening());
    TProgram program(runtime, {}, work.path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.AnswersWithin(Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Captions() >= 1; }, Patience)) << "the start's own lookup";

    QLocalSocket flood;
    flood.connectToServer(program.Socket());
    ASSERT_TRUE(QTest::qWaitFor([&] { return flood.state() == QLocalSocket::ConnectedState; }, Patience));
    flood.write(QByteArray("lookup\n").repeated(20000) + "caption\n");
    QByteArray answer;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            answer += flood.readAll();
            return answer.contains('\n');
        },
        Patience))
        << "the program answers behind the flood";
    // The lookup under way waits for the held instance until it gives up on
    // it; at most two more follow, however many were asked for.
    QTest::qWait(3 * 1000);
    EXPECT_LE(held.Captions(), 3);

    held.Release();
    ASSERT_TRUE(program.Tell(QStringLiteral("lookup")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowMenuOf(program).join(u'|').contains(QStringLiteral("held.orv")); },
                                Patience))
        << WindowMenuOf(program).join(u'|').toStdString();
    EXPECT_TRUE(program.EndsBySigtermWithin(Patience));
}

namespace {

// A temporary folder with no usable runtime folder in it: the name the
// toolkit would fall back to is taken by a link.
struct TNoRuntimeFolder
{
    QTemporaryDir Temp;
    QString UserFolder() const { return Temp.path() + QStringLiteral("/orv-") + QString::number(::geteuid()); }
    bool BlockToolkitFallback() const
    {
        const passwd* user = ::getpwuid(::geteuid());
        return user && QFile::link(Temp.path(),
                                   Temp.path() + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name));
    }
};

} // namespace

// Without a usable runtime folder the instances meet in a folder of the
// user's own in the temporary folder, made private; no shared name is used.
TEST(InstancePeersTest, WithoutARuntimeFolderTheUsersOwnFolderIsUsed)
{
    const struct
    {
        const char* Name;
        bool RuntimeIsAFile;
    } cases[] = {{"no runtime folder", false}, {"a file in its place", true}};
    TRuntimeFolder runtime;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNoRuntimeFolder temp;
        QTemporaryDir work;
        ASSERT_TRUE(temp.BlockToolkitFallback());
        const QString file = temp.Temp.path() + QStringLiteral("/a-file");
        ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
        TProgramOptions options;
        options.Environment = {
            {QStringLiteral("TMPDIR"), temp.Temp.path()},
            {QStringLiteral("XDG_RUNTIME_DIR"), c.RuntimeIsAFile ? std::optional(file) : std::nullopt}};
        options.InstanceFolder = temp.UserFolder();
        TProgram program(runtime, {}, work.path(), options);
        ASSERT_TRUE(program.Started());
        EXPECT_TRUE(program.AnswersWithin(Patience));
        struct stat info
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(temp.UserFolder()).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_FALSE(QFileInfo::exists(temp.Temp.path() + QStringLiteral("/orv"))) << "no name shared by all users";
        EXPECT_TRUE(program.EndsBySigtermWithin(Patience));
    }
}

// The user's folder in the temporary folder was made by someone else, or
// is a link: the program does not use it, and runs on without the other
// instances.
TEST(InstancePeersTest, APlantedUserFolderIsRefused)
{
    const struct
    {
        const char* Name;
        bool Link;
    } cases[] = {{"a link", true}, {"another user's folder", false}};
    TRuntimeFolder runtime;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNoRuntimeFolder temp;
        QTemporaryDir work;
        QTemporaryDir target;
        ASSERT_TRUE(temp.BlockToolkitFallback());
        const QByteArray folder = QFile::encodeName(temp.UserFolder());
        if (c.Link) {
            ASSERT_TRUE(QFile::link(target.path(), temp.UserFolder()));
        } else {
            ASSERT_EQ(::mkdir(folder.constData(), 0777), 0);
            ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
            if (::chown(folder.constData(), ::geteuid() + 4242, ::getegid()) != 0)
                GTEST_SKIP() << "only root can plant another user's folder";
        }
        TProgramOptions options;
        options.Environment = {{QStringLiteral("TMPDIR"), temp.Temp.path()},
                               {QStringLiteral("XDG_RUNTIME_DIR"), std::nullopt}};
        options.InstanceFolder = temp.UserFolder();
        TProgram program(runtime, {}, work.path(), options);
        ASSERT_TRUE(program.Started());
        const QString log = work.path() + QStringLiteral("/orv.log");
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(log); }, Patience));
        EXPECT_TRUE(program.EndsBySigtermWithin(Patience)) << "the program ran on";
        QFile logFile(log);
        ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
        EXPECT_TRUE(logFile.readAll().contains("No messages from other instances"));
        EXPECT_TRUE(QDir(target.path()).isEmpty()) << "nothing made where the link points";
        EXPECT_FALSE(QFileInfo::exists(program.Socket()));
    }
}
