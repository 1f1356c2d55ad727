// The messages between instances: request lines, answers, and the removal
// of sockets whose instance is gone.
#include "app/InstanceChannel.h"
#include "ProgramRunner.h"
#include "common/HangCeiling.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orvapp;

namespace {

// A socket file that nobody listens on, as a killed instance leaves it.
bool PlantDeadSocket(const QString& path)
{
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound && QFileInfo::exists(path);
}

} // namespace

TEST(InstanceChannelTest, LineReaderSplitsAndLimitsLines)
{
    const QByteArray longLine(TInstanceLineReader::MaxLineLength + 1, 'x');
    const struct
    {
        const char* Name;
        QList<QByteArray> Feeds;
        QStringList Lines;
        bool Invalid;
    } cases[] = {
        {"one line", {"caption\n"}, {QStringLiteral("caption")}, false},
        {"two in one read", {"lookup\nfront\n"}, {QStringLiteral("lookup"), QStringLiteral("front")}, false},
        {"split across reads",
         {"cap", "tion\nfr", "ont\n"},
         {QStringLiteral("caption"), QStringLiteral("front")},
         false},
        {"carriage return dropped", {"close\r\n"}, {QStringLiteral("close")}, false},
        {"unfinished line waits", {"caption"}, {}, false},
        {"over-long line", {longLine + '\n'}, {}, true},
        {"over-long line without end", {longLine}, {}, true},
        {"nothing after an over-long line", {longLine, "\ncaption\n"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TInstanceLineReader reader;
        QStringList lines;
        for (const QByteArray& feed : c.Feeds)
            lines += reader.Feed(feed);
        EXPECT_EQ(lines, c.Lines);
        EXPECT_EQ(reader.Invalid(), c.Invalid);
    }
}

TEST(InstanceChannelTest, AnswersRoundTrip)
{
    const QJsonValue values[] = {QJsonValue(QStringLiteral("Orv - a\nb.orv")), QJsonValue(QJsonArray{1, true}),
                                 QJsonValue(QString())};
    for (const QJsonValue& value : values) {
        const QByteArray line = EncodeInstanceAnswer(value);
        ASSERT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(line.count('\n'), 1) << "a line break in a value stays inside the line";
        EXPECT_EQ(DecodeInstanceAnswer(line.chopped(1)), value);
    }
    for (const char* broken : {"", "{}", "[1,2]", "[1", "caption"})
        EXPECT_FALSE(DecodeInstanceAnswer(broken).has_value()) << broken;
}

// Telling the others something removes the sockets nobody listens on; a
// query over them answers without them.
TEST(InstanceChannelTest, DeadSocketsAreRemovedAndLiveOnesAnswer)
{
    TRuntimeFolder runtime;
    TEnvironmentScope environment("XDG_RUNTIME_DIR", runtime.Path().toLocal8Bit());
    QStringList requests;
    TInstanceChannel channel([&](const QString& request) -> std::optional<QJsonValue> {
        requests.append(request);
        if (request == QLatin1String("caption"))
            return QJsonValue(QStringLiteral("Orv - x.orv"));
        return std::nullopt;
    });
    ASSERT_TRUE(channel.Listen()) << channel.ErrorText().toStdString();
    EXPECT_EQ(channel.SocketPath(), runtime.SocketOf(QCoreApplication::applicationPid()));
    const QString dead = runtime.SocketOf(999999999);
    ASSERT_TRUE(PlantDeadSocket(dead));
    EXPECT_EQ(channel.OtherInstances(), QStringList{dead});

    channel.Broadcast(QStringLiteral("lookup"));
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(channel.OtherInstances().isEmpty());

    // Another instance in this process: a second channel under a planted name.
    ASSERT_TRUE(PlantDeadSocket(dead));
    bool done = false;
    QList<TInstanceChannel::TAnswer> answers;
    channel.Query(QStringLiteral("caption"), [&](const QList<TInstanceChannel::TAnswer>& result) {
        answers = result;
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, orvtest::HangCeiling));
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dead));

    // The channel answers a peer over its own socket.
    EXPECT_EQ(AskInstance(channel.SocketPath(), QStringLiteral("caption")), QJsonValue(QStringLiteral("Orv - x.orv")));
    ASSERT_TRUE(TellInstance(channel.SocketPath(), QStringLiteral("lookup")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.count(QStringLiteral("lookup")) == 1; }, orvtest::HangCeiling));
    channel.Close();
    EXPECT_FALSE(QFileInfo::exists(runtime.SocketOf(QCoreApplication::applicationPid())));
}

// A peer that sends an endless line is dropped; the channel goes on serving.
TEST(InstanceChannelTest, OverlongRequestDropsTheConnection)
{
    TRuntimeFolder runtime;
    TEnvironmentScope environment("XDG_RUNTIME_DIR", runtime.Path().toLocal8Bit());
    int handled = 0;
    TInstanceChannel channel([&](const QString&) -> std::optional<QJsonValue> {
        ++handled;
        return QJsonValue(1);
    });
    ASSERT_TRUE(channel.Listen());
    QLocalSocket flood;
    flood.connectToServer(channel.SocketPath());
    ASSERT_TRUE(flood.waitForConnected(5000));
    flood.write(QByteArray(TInstanceLineReader::MaxLineLength * 4, 'x'));
    flood.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return flood.state() == QLocalSocket::UnconnectedState; }, orvtest::HangCeiling));
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(AskInstance(channel.SocketPath(), QStringLiteral("anything")), QJsonValue(1));
}

// Connections beyond the cap make room by closing the one silent longest;
// the newest peer is served.
TEST(InstanceChannelTest, ConnectionsBeyondTheCapDropTheIdlest)
{
    TRuntimeFolder runtime;
    TEnvironmentScope environment("XDG_RUNTIME_DIR", runtime.Path().toLocal8Bit());
    TInstanceChannel channel([](const QString&) -> std::optional<QJsonValue> { return QJsonValue(1); });
    ASSERT_TRUE(channel.Listen());
    constexpr int Extra = 8;
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (int i = 0; i < TInstanceChannel::MaxConnections + Extra; ++i) {
        peers.push_back(std::make_unique<QLocalSocket>());
        peers.back()->connectToServer(channel.SocketPath());
        if (i < TInstanceChannel::MaxConnections) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return channel.ConnectionCount() == i + 1; }, orvtest::HangCeiling)) << i;
        } else {
            QLocalSocket& idlest = *peers[i - TInstanceChannel::MaxConnections];
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return idlest.state() == QLocalSocket::UnconnectedState; }, orvtest::HangCeiling))
                << i << ": the idlest makes room";
        }
    }
    EXPECT_EQ(channel.ConnectionCount(), TInstanceChannel::MaxConnections);
    EXPECT_EQ(peers[Extra]->state(), QLocalSocket::ConnectedState);
    QLocalSocket& newest = *peers.back();
    newest.write("caption\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return newest.canReadLine(); }, orvtest::HangCeiling));
    EXPECT_EQ(DecodeInstanceAnswer(newest.readLine().chopped(1)), QJsonValue(1));
}

// Peers that take every descriptor up to the open-file limit would leave the
// program unable to save a file or start a thread. The channel keeps a
// reserve: once accepting reaches into it, each new peer replaces the idlest.
TEST(InstanceChannelTest, PeersLeaveAReserveOfDescriptors)
{
    TRuntimeFolder runtime;
    TEnvironmentScope environment("XDG_RUNTIME_DIR", runtime.Path().toLocal8Bit());
    TInstanceChannel channel([](const QString&) -> std::optional<QJsonValue> { return QJsonValue(1); });
    ASSERT_TRUE(channel.Listen());

    // The peers connect before the limit is lowered, so that only the
    // channel's side runs into it.
    constexpr int Peers = 40;
    std::vector<int> peers;
    const QByteArray name = channel.SocketPath().toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy(name.begin(), name.end(), address.sun_path);
    for (int i = 0; i < Peers; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << i;
        peers.push_back(fd);
    }
    int highest = 0;
    for (int fd : peers)
        highest = std::max(highest, fd);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Room for fewer connections than the peers ask for.
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 1 + Peers / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    QTest::qWait(500);
    // Saving a document takes a few at once: the file, its temporary, the lock.
    constexpr int Needed = 8;
    std::vector<int> probes;
    int error = 0;
    for (int i = 0; i < Needed; ++i) {
        const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (probe < 0) {
            error = errno;
            break;
        }
        probes.push_back(probe);
    }
    for (int fd : probes)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    for (int fd : peers)
        ::close(fd);
    EXPECT_EQ(static_cast<int>(probes.size()), Needed) << "descriptors left: " << std::strerror(error);
    EXPECT_GT(channel.ConnectionCount(), 0) << "the channel still serves peers";
}
