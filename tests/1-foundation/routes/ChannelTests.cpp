// The route layer in one process: typed calls, sequences, errors, overlapping calls and the server check.
#include "ChannelTestFixture.h"
#include "UnixSockets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST_F(ChannelTest, TypedCallsSequencesAndErrors)
{
    server_.start(fd_);
    RouteClient client(path_, ServerRequirement{::geteuid(), {}});
    EXPECT_EQ(client.call(Routes::ping, QStringLiteral("hi")), QStringLiteral("hi from %1").arg(::geteuid()));
    std::vector<QString> got;
    client.stream(Routes::testStream, NoMessage{}, std::function<void(const QString&)>([&](const QString& v) { got.push_back(v); }));
    EXPECT_EQ(got, (std::vector<QString>{"0", "1", "2"}));
    try {
        client.call(Routes::ping, QStringLiteral("fail"));
        FAIL();
    } catch (const RouteError& e) {
        EXPECT_EQ(e.kind(), RouteError::Kind::remote);
        EXPECT_STREQ(e.what(), "asked to fail");
    }
    try {
        client.call(Routes::getTrimStatus);
        FAIL();
    } catch (const RouteError& e) {
        EXPECT_EQ(e.kind(), RouteError::Kind::remote);
    }
    // The connection is still good after an error answer.
    EXPECT_EQ(client.call(Routes::ping, QStringLiteral("again")).left(5), QStringLiteral("again"));
}

TEST_F(ChannelTest, OverlappingCallsEachGetTheirOwnAnswer)
{
    server_.start(fd_);
    RouteClient client(path_, ServerRequirement{::geteuid(), {}});
    std::vector<std::future<std::vector<bool>>> calls;
    for (int i = 1; i <= 6; ++i)
        calls.push_back(std::async(std::launch::async, [&client, i] {
            return client.call(Routes::deleteFiles, std::vector<QString>(static_cast<size_t>(i), QStringLiteral("/x/y")));
        }));
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(calls[static_cast<size_t>(i - 1)].get().size(), static_cast<size_t>(i));
}

// A daemon that takes no more connections (its queue full, as one stopped or hanging) never holds a call that is
// asked to stop: the caller is free at once, as a quit needs.
TEST_F(ChannelTest, AStopEndsACallWhileTheDaemonTakesNoConnection)
{
    // The server never runs: with room for no waiting connection, the queue is full after one.
    ASSERT_EQ(::listen(fd_, 0), 0);
    const std::vector<int> waiting = mavreltest::fillQueue(path_);
    ASSERT_FALSE(waiting.empty());

    RouteClient client(path_, ServerRequirement{::geteuid(), {}});
    std::atomic<bool> stop{true};
    auto call = std::async(std::launch::async, [&]() -> std::optional<RouteError::Kind> {
        try {
            client.request("ping", Json("x"), {}, &stop);
        } catch (const RouteError& e) {
            return e.kind();
        }
        return std::nullopt;
    });
    // A call that cannot end by itself is freed by closing the server, so the test ends either way.
    if (call.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ::close(fd_);
        fd_ = -1;
    }
    EXPECT_EQ(call.get(), RouteError::Kind::stopped);
    for (const int fd : waiting)
        ::close(fd);
}

TEST_F(ChannelTest, ClientTrustsOnlyTheExpectedServer)
{
    server_.start(fd_);
    RouteClient wrongOwner(path_, ServerRequirement{::geteuid() + 1, {}});
    RouteClient wrongProgram(path_, ServerRequirement{::geteuid(), QStringLiteral("/usr/libexec/not-this")});
    for (RouteClient* c : {&wrongOwner, &wrongProgram}) {
        try {
            c->call(Routes::ping, QStringLiteral("x"));
            FAIL();
        } catch (const RouteError& e) {
            EXPECT_EQ(e.kind(), RouteError::Kind::untrustedServer);
        }
    }
    RouteClient nobodyThere(dir_.filePath(QStringLiteral("none.sock")), ServerRequirement{::geteuid(), {}});
    EXPECT_THROW(nobodyThere.call(Routes::ping, QStringLiteral("x")), RouteError);
}

TEST_F(ChannelTest, RefusedPeersAreClosedBeforeAnyRequestIsRead)
{
    server_.setPeerPolicy([](int, const PeerCredentials&) { return QStringLiteral("not welcome"); });
    server_.start(fd_);
    RouteClient client(path_, ServerRequirement{::geteuid(), {}});
    try {
        client.call(Routes::ping, QStringLiteral("x"));
        FAIL();
    } catch (const RouteError& e) {
        EXPECT_EQ(e.kind(), RouteError::Kind::connectionLost);
    }
    EXPECT_TRUE(errors().join(QLatin1Char('\n')).contains(QLatin1String("not welcome")));
}

TEST_F(ChannelTest, AFrameSentByteByByteHasOneDeadlineForTheWhole)
{
    server_.setTimeouts(/*idle*/ 60000, /*frame*/ 300, /*send*/ 300);
    server_.start(fd_);
    const int fd = rawConnection(path_);
    ASSERT_GE(fd, 0);
    const QByteArray frame = encodeFrame(Json{{routeKey, "ping"}, {requestIdKey, "1"}, {payloadKey, "x"}});
    // One byte every 50 ms never lets the read wait time out; only a deadline for the whole frame ends it.
    bool closed = false;
    for (int i = 0; i < 400 && !closed; ++i) {
        if (::send(fd, frame.constData() + (i % 4), 1, MSG_NOSIGNAL) != 1)
            closed = true;
        else
            closed = closedByServer(fd, 50);
    }
    ::close(fd);
    EXPECT_TRUE(closed) << "a trickling peer kept its connection for 20 seconds";
}

TEST_F(ChannelTest, APeerThatNeverReadsItsAnswersLosesItsConnection)
{
    server_.on(Routes::ping, [](const RequestContext&, const QString&) { return QString(8 << 20, QLatin1Char('x')); });
    // Only the send's own limit can end this within the wait below.
    server_.setTimeouts(60000, 60000, /*send*/ 300);
    server_.start(fd_);
    const int fd = rawConnection(path_);
    ASSERT_GE(fd, 0);
    const QByteArray frame = encodeFrame(Json{{routeKey, "ping"}, {requestIdKey, "1"}, {payloadKey, "x"}});
    ASSERT_EQ(::send(fd, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL), frame.size());
    bool released = false;
    for (int i = 0; i < 400 && !released; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = server_.activeConnections() == 0;
    }
    ::close(fd);
    EXPECT_TRUE(released) << "the answer's send kept the connection's thread for 20 seconds";
}

TEST_F(ChannelTest, OneUserCannotTakeTheSlotsOfOthers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as a second user";
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    server_.setMaximumConnections(/*total*/ 8, /*perUser*/ 3);
    server_.start(fd_);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t hog = ::fork();
    if (hog == 0) {
        // Another user opens more connections than all the slots, and holds them.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(1);
        const QByteArray native = QFile::encodeName(path_);
        for (int i = 0; i < 12; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        }
        [[maybe_unused]] auto n = ::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    // The server has taken them all in once it has refused all but the user's share.
    ASSERT_TRUE(waitForErrors(QLatin1String("too many connections"), 12 - 3)) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_LE(server_.activeConnections(), 3);
    RouteClient client(path_, ServerRequirement{::geteuid(), {}});
    EXPECT_EQ(client.call(Routes::ping, QStringLiteral("hi")), QStringLiteral("hi from 0"));
    ::kill(hog, SIGKILL);
    int status = 0;
    ::waitpid(hog, &status, 0);
}

TEST(SlotRule, ACallerWithNoConnectionAlwaysGetsOneAndOthersOnlyTheirShare)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0{};
    const auto idle = [&](uid_t uid, int secondsIdle) { return SlotHolder{uid, true, t0 + std::chrono::seconds(1000 - secondsIdle)}; };
    const auto busy = [](uid_t uid) { return SlotHolder{uid, false, {}}; };
    struct Case {
        const char* what;
        std::vector<SlotHolder> holders;
        uid_t caller;
        bool admitted;
        std::optional<std::size_t> evict;
    };
    // Four slots in all, three for one user.
    const Case cases[] = {
        {"nothing held", {}, 1, true, std::nullopt},
        {"free slots, within the caller's share", {idle(1, 5), idle(2, 5)}, 1, true, std::nullopt},
        {"the caller's share used up", {idle(1, 5), idle(1, 5), idle(1, 5)}, 1, false, std::nullopt},
        {"all taken, the caller holds one", {idle(1, 5), idle(2, 5), idle(2, 9), idle(3, 5)}, 1, false, std::nullopt},
        {"all taken: the holder of most gives its longest idle one", {idle(2, 5), idle(2, 50), idle(3, 90), idle(2, 20)}, 1, true, 1},
        {"all taken, two hold most: the longest idle of theirs", {idle(2, 5), idle(3, 70), idle(2, 60), idle(3, 10)}, 1, true, 1},
        {"the holder of more than a fair share gives way though busy: its newest", {busy(2), busy(2), busy(2), idle(3, 1)}, 1, true, 2},
        {"one idle among the most", {busy(2), idle(2, 1), busy(2), idle(3, 99)}, 1, true, 1},
        {"all taken and all busy: the one above a fair share gives its newest", {busy(2), busy(2), busy(3), busy(4)}, 1, true, 1},
        {"all busy, nobody above a fair share", {busy(2), busy(3), busy(4), busy(5)}, 1, false, std::nullopt},
        {"a caller below its share takes from one above it", {busy(1), busy(2), busy(2), busy(2)}, 1, true, 3},
        {"a caller at its share takes nothing", {busy(1), busy(1), busy(2), busy(2)}, 1, false, std::nullopt},
        {"above a fair share, its idle one gives first", {busy(2), idle(2, 3), busy(2), idle(3, 99)}, 1, true, 1},
        {"four users holding one each", {idle(2, 3), idle(3, 8), idle(4, 1), idle(5, 2)}, 1, true, 1},
    };
    for (const Case& c : cases) {
        const SlotDecision d = decideSlot(c.holders, c.caller, /*total*/ 4, /*perUser*/ 3);
        EXPECT_EQ(d.admitted, c.admitted) << c.what;
        EXPECT_EQ(d.evict, c.evict) << c.what;
    }
}

TEST_F(ChannelTest, UsersHoldingEverySlotMakeRoomForOneWithNone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as other users";
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    server_.setMaximumConnections(/*total*/ 4, /*perUser*/ 2);
    server_.start(fd_);
    // The other users hold every slot without asking anything.
    ASSERT_TRUE(holdEverySlotAsOtherUsers());
    bool full = false;
    for (int i = 0; i < 1000 && !full; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        full = server_.activeConnections() == 4;
    }
    ASSERT_TRUE(full) << server_.activeConnections();
    EXPECT_EQ(pingAnswer(), "hi from 0") << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors().join(QLatin1Char('\n')).contains(QLatin1String("to make room for uid 0"))) << errors().join(QLatin1Char('\n')).toStdString();
}

// Two other users keep all their connections busy with a call that never ends by itself; a third is still served,
// and the handler whose connection gave way sees its client gone.
TEST_F(ChannelTest, UsersKeepingEverySlotBusyMakeRoomForAnother)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as other users";
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    std::atomic<int> running{0}, sawGone{0};
    holdBusyUntilClientGone(running, sawGone);
    server_.setMaximumConnections(/*total*/ 4, /*perUser*/ 2);
    server_.start(fd_);
    const QByteArray frame = encodeFrame(Json{{routeKey, std::string(Routes::getTrimStatus.name)}, {requestIdKey, "1"}});
    ASSERT_TRUE(holdEverySlotAsOtherUsers(frame));
    for (int i = 0; i < 1000 && running.load() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(running.load(), 4) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pingAnswer(), "hi from 0") << errors().join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < 1000 && sawGone.load() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sawGone.load(), 1) << "the busy connection that gave way was not ended";
    endHolders(); // the busy handlers end when their clients go
    server_.stop(); // the handlers use this test's counters
}

// A caller that stops waiting, or whose deadline passes, leaves at once and closes its connection, which the
// handler still at work sees.
TEST_F(ChannelTest, ACallLeftByItsCallerEndsAtOnceAndTheHandlerSeesItsClientGone)
{
    std::atomic<int> entered{0}, sawGone{0};
    std::atomic<bool> release{false};
    server_.on(Routes::getTrimStatus, [&](const RequestContext& ctx, NoMessage) {
        ++entered;
        while (!ctx.clientGone() && !release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ctx.clientGone())
            ++sawGone;
        return true;
    });
    server_.start(fd_);
    RouteClient client(path_, ServerRequirement{::geteuid(), {}});
    struct Case {
        const char* what;
        bool stopWhileWaiting;
        int deadlineMs;
        RouteError::Kind expected;
    };
    const Case cases[] = {
        {"stopped", true, RouteClient::defaultAnswerDeadlineMs, RouteError::Kind::stopped},
        {"deadline passed", false, 100, RouteError::Kind::timedOut},
    };
    int round = 0;
    for (const Case& c : cases) {
        ++round;
        client.setAnswerDeadline(c.deadlineMs);
        std::atomic<bool> stop{false};
        std::thread stopper([&] {
            while (entered.load() < round)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (c.stopWhileWaiting)
                stop = true;
        });
        std::optional<RouteError::Kind> kind;
        try {
            client.call(Routes::getTrimStatus, NoMessage{}, &stop);
        } catch (const RouteError& e) {
            kind = e.kind();
        }
        stopper.join();
        EXPECT_EQ(kind, c.expected) << c.what;
        for (int i = 0; i < 2000 && sawGone.load() < round; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(sawGone.load(), round) << c.what;
    }
    release = true;
    server_.stop();
}

TEST_F(ChannelTest, ARouteLimitedPerConnectionIsRefusedBeyondItsLimit)
{
    server_.limitPerConnection(Routes::testStream.name, 1);
    server_.start(fd_);
    RouteClient client(path_, ServerRequirement{::geteuid(), {}});
    const auto streamOnce = [&]() -> std::string {
        try {
            client.stream(Routes::testStream, NoMessage{}, std::function<void(const QString&)>([](const QString&) {}));
            return "answered";
        } catch (const RouteError& e) {
            return e.what();
        }
    };
    EXPECT_EQ(streamOnce(), "answered");
    EXPECT_EQ(streamOnce(), "asked too often on one connection"); // the idle connection is used again
    EXPECT_EQ(client.call(Routes::ping, QStringLiteral("hi")).left(2), QStringLiteral("hi")); // other routes still served
}

TEST_F(ChannelTest, OnlyTheAdmittedProcessMaySpeakOnItsConnection)
{
    // This process is "the application"; a child that inherits its connection is not, though it holds the socket.
    const pid_t self = ::getpid();
    server_.setPeerPolicy([self](int, const PeerCredentials& peer) { return peer.pid == self ? QString() : QStringLiteral("stranger"); });
    server_.start(fd_);
    const int fd = rawConnection(path_);
    ASSERT_GE(fd, 0);
    const QByteArray frame = encodeFrame(Json{{routeKey, "ping"}, {requestIdKey, "1"}, {payloadKey, "from the child"}});
    const pid_t child = ::fork();
    if (child == 0) {
        const bool sent = ::send(fd, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL) == frame.size();
        ::_exit(sent ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(closedByServer(fd, 3000)) << "the child's request was read";
    ::close(fd);
    EXPECT_TRUE(errors().join(QLatin1Char('\n')).contains(QLatin1String("another process"))) << errors().join(QLatin1Char('\n')).toStdString();
    // The process itself is still served.
    RouteClient client(path_, ServerRequirement{::geteuid(), {}});
    EXPECT_EQ(client.call(Routes::ping, QStringLiteral("hi")).left(2), QStringLiteral("hi"));
}

} // namespace

// The socket takes connections from the moment its path exists: it is made under another name and moved into place,
// which leaves nothing else in the folder, replaces a socket left by an earlier run and refuses to replace a file.
TEST(ListenOnPath, ThePathAppearsListeningAndAloneAndNeverReplacesAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("d.sock"));
    {
        // A socket bound but never listening, as a crashed daemon leaves it.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(stale);
        ASSERT_EQ(rawConnection(path), -1);
    }
    const int fd = listenOnPath(path, 0640);
    ASSERT_GE(fd, 0);
    const int client = rawConnection(path);
    EXPECT_GE(client, 0);
    if (client >= 0)
        ::close(client);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{QStringLiteral("d.sock")});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ::close(fd);

    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    errno = 0;
    EXPECT_EQ(listenOnPath(plain), -1);
    EXPECT_EQ(errno, EEXIST);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("d.sock"), QStringLiteral("plain")}));
}
