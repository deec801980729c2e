// The route layer in one process: typed calls, sequences, errors, overlapping calls and the server check.
#include "mavrel/routes/Channel.h"
#include "mavrel/routes/TaskLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

using namespace mavrel::routes;
using tolvane::Json;

namespace {

int rawConnection(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = path.toLocal8Bit();
    std::memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the server has closed its end (the peer sees the end of the stream or a reset).
bool closedByServer(int fd, int waitMs)
{
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, waitMs) <= 0)
        return false;
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("s.sock"));
        fd_ = listenOnPath(path_);
        ASSERT_GE(fd_, 0);
        server_.setErrorHandler([this](const QString& e) {
            std::lock_guard lock(m_);
            errors_ << e;
            errorsChanged_.notify_all();
        });
        server_.on(Routes::ping, [](const RequestContext& ctx, const QString& m) {
            if (m == QLatin1String("fail"))
                throw HandlerError("asked to fail");
            return m + QStringLiteral(" from ") + QString::number(ctx.peer.uid);
        });
        server_.on(Routes::testStream, [](const RequestContext&, NoMessage, const std::function<void(const QString&)>& send) {
            for (int i = 0; i < 3; ++i)
                send(QString::number(i));
        });
        server_.on(Routes::deleteFiles, [](const RequestContext&, const std::vector<QString>& paths) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return std::vector<bool>(paths.size(), true);
        });
    }
    void TearDown() override
    {
        endHolders();
        server_.stop();
        ::close(fd_);
    }
    // Another user (a child process) opens one connection per frame, in order, sends the frame on it (an empty
    // one: nothing) and keeps them all open until endHolders(). False when it could not.
    bool holdConnectionsAs(uid_t uid, const std::vector<QByteArray>& frames)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return false;
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
                ::_exit(1);
            for (const QByteArray& frame : frames) {
                const int fd = rawConnection(path_);
                if (fd < 0 || (!frame.isEmpty() && ::send(fd, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL) != frame.size()))
                    ::_exit(1);
            }
            [[maybe_unused]] auto n = ::write(ready[1], "r", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        if (child < 0) {
            ::close(ready[0]);
            return false;
        }
        holders_.push_back(child);
        char c = 0;
        const bool up = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        return up;
    }
    // Two other users take two connections each, all of the slots, and keep them open until endHolders(); each
    // sends `frame` first when one is given. False when a holder could not connect.
    bool holdEverySlotAsOtherUsers(const QByteArray& frame = {})
    {
        return holdConnectionsAs(65534u, {frame, frame}) && holdConnectionsAs(65533u, {frame, frame});
    }
    void endHolders()
    {
        for (pid_t p : holders_) {
            ::kill(p, SIGKILL);
            int status = 0;
            ::waitpid(p, &status, 0);
        }
        holders_.clear();
    }
    // getTrimStatus holds its connection busy until its client goes; `running` counts the calls that began, `sawGone`
    // those that saw their client gone.
    void holdBusyUntilClientGone(std::atomic<int>& running, std::atomic<int>& sawGone)
    {
        server_.on(Routes::getTrimStatus, [&](const RequestContext& ctx, NoMessage) {
            ++running;
            while (!ctx.clientGone())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++sawGone;
            return false;
        });
    }
    // This process's ping as the server answers it, or why it was refused.
    std::string pingAnswer(int deadlineMs = RouteClient::defaultAnswerDeadlineMs)
    {
        RouteClient client(path_, ServerRequirement{::geteuid(), {}});
        client.setAnswerDeadline(deadlineMs);
        try {
            return client.call(Routes::ping, QStringLiteral("hi")).toStdString();
        } catch (const RouteError& e) {
            return std::string("refused: ") + e.what();
        }
    }
    QStringList errors()
    {
        std::lock_guard lock(m_);
        return errors_;
    }
    // Waits until `count` reports contain `text`; the bound only ends a test whose server never gets there.
    bool waitForErrors(QLatin1String text, qsizetype count)
    {
        std::unique_lock lock(m_);
        return errorsChanged_.wait_for(lock, std::chrono::seconds(60), [&] { return errors_.filter(text).size() >= count; });
    }

    QTemporaryDir dir_;
    QString path_;
    int fd_ = -1;
    RouteServer server_;
    std::mutex m_;
    std::condition_variable errorsChanged_;
    QStringList errors_;
    std::vector<pid_t> holders_;
};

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

// A peer policy whose first `count` looks hang until the test lets them go, as a look at a program that lies on a
// file system its user serves can (the kernel asks that user's server for the file's attributes). The policy holds
// what it waits on: a look let go may end after the server has stopped. Looks at peers of `spared` never hang.
struct HangingAdmissions {
    HangingAdmissions(RouteServer& server, int count, std::optional<uid_t> spared = {})
        : server(server), state(std::make_shared<State>(count)), spared(spared)
    {
    }
    ~HangingAdmissions()
    {
        releaseAll();
        server.stop();
    }
    RouteServer::PeerPolicy policy()
    {
        return [s = state, spared = spared](int, const PeerCredentials& peer) {
            std::unique_lock lock(s->m);
            if (s->hanging < s->count && peer.uid != spared) {
                ++s->hanging;
                s->changed.notify_all();
                s->changed.wait(lock, [&] { return s->released; });
            }
            return QString();
        };
    }
    bool waitUntilHanging(int n)
    {
        std::unique_lock lock(state->m);
        return state->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state->hanging >= n; });
    }
    int hanging()
    {
        std::lock_guard lock(state->m);
        return state->hanging;
    }
    void releaseAll()
    {
        std::lock_guard lock(state->m);
        state->released = true;
        state->changed.notify_all();
    }
    struct State {
        explicit State(int count) : count(count) {}
        const int count;
        std::mutex m;
        std::condition_variable changed;
        int hanging = 0;
        bool released = false;
    };
    RouteServer& server;
    std::shared_ptr<State> state;
    std::optional<uid_t> spared;
};

TEST_F(ChannelTest, AnAdmissionThatHangsHoldsUpNoOtherConnection)
{
    HangingAdmissions admissions(server_, 1);
    server_.setPeerPolicy(admissions.policy());
    server_.start(fd_);
    const int hanging = rawConnection(path_);
    ASSERT_GE(hanging, 0);
    ASSERT_TRUE(admissions.waitUntilHanging(1));
    EXPECT_EQ(pingAnswer(/*deadline*/ 10000), QStringLiteral("hi from %1").arg(::geteuid()).toStdString()) << errors().join(QLatin1Char('\n')).toStdString();
    // Once its look ends, the connection that waited for it is served too.
    admissions.releaseAll();
    const QByteArray frame = encodeFrame(Json{{routeKey, "ping"}, {requestIdKey, "1"}, {payloadKey, "late"}});
    ASSERT_EQ(::send(hanging, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL), frame.size());
    Connection answer(hanging);
    Json reply;
    ASSERT_EQ(answer.read(reply, 10000), Connection::Read::frame);
    EXPECT_EQ(reply.value(payloadKey, Json()), Json(QStringLiteral("late from %1").arg(::geteuid()).toStdString()));
}

TEST_F(ChannelTest, AUserHasNoMoreConnectionsWaitingForAdmissionThanItsShare)
{
    HangingAdmissions admissions(server_, 2);
    server_.setPeerPolicy(admissions.policy());
    server_.setMaximumConnections(/*total*/ 8, /*perUser*/ 2);
    server_.start(fd_);
    const int first = rawConnection(path_), second = rawConnection(path_);
    ASSERT_TRUE(admissions.waitUntilHanging(2));
    const int third = rawConnection(path_);
    ASSERT_GE(third, 0);
    EXPECT_TRUE(closedByServer(third, 10000)) << "a third connection waited for admission beside two";
    EXPECT_TRUE(errors().join(QLatin1Char('\n')).contains(QLatin1String("waiting to be admitted"))) << errors().join(QLatin1Char('\n')).toStdString();
    for (int fd : {first, second, third})
        ::close(fd);
}

// Users each within their share still have no more connections waiting for admission in all than there are slots:
// each one waiting holds a thread.
TEST_F(ChannelTest, AllUsersTogetherHaveNoMoreConnectionsWaitingForAdmissionThanSlots)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as other users";
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    HangingAdmissions admissions(server_, 100);
    server_.setPeerPolicy(admissions.policy());
    server_.setMaximumConnections(/*total*/ 4, /*perUser*/ 2);
    server_.start(fd_);
    // Three users, two connections each: six within their shares, two more than the slots.
    for (uid_t uid : {65534u, 65533u, 65532u})
        ASSERT_TRUE(holdConnectionsAs(uid, {QByteArray(), QByteArray()}));
    ASSERT_TRUE(waitForErrors(QLatin1String("waiting to be admitted"), 2)) << errors().join(QLatin1Char('\n')).toStdString();
    // Every connection is taken in once the four hang: no more than those two were refused.
    ASSERT_TRUE(admissions.waitUntilHanging(4));
    EXPECT_EQ(errors().filter(QLatin1String("waiting to be admitted")).size(), 2) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(errors().filter(QLatin1String("too many connections of all users waiting to be admitted")).size(), 2) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(admissions.hanging(), 4);
}

// The system gives no thread for a connection (the service's tasks are capped, or there is no memory for one):
// that one is refused and closed, its counts undone, and the server goes on to answer the next.
TEST_F(ChannelTest, AConnectionThatGetsNoThreadIsRefusedAndTheServerGoesOn)
{
    std::atomic<int> starts{0};
    server_.setThreadStarter([&starts](std::function<void()> body) {
        const int start = starts++;
        if (start == 0)
            throw std::system_error(EAGAIN, std::generic_category(), "Resource temporarily unavailable");
        if (start == 1)
            throw std::bad_alloc();
        if (start == 2)
            throw 0; // whatever else a starter may throw
        std::thread(std::move(body)).detach();
    });
    // One waiting for admission at a time: a count left behind by a refused one would refuse all that follow.
    server_.setMaximumConnections(/*total*/ 1, /*perUser*/ 1);
    // A thread left counted would hold stop() for the whole grace: a long one, far beyond any stall of a busy machine.
    constexpr int grace = 60000;
    server_.setAdmissionGrace(grace);
    server_.start(fd_);
    for (int i = 0; i < 3; ++i) {
        const int refused = rawConnection(path_);
        ASSERT_GE(refused, 0);
        EXPECT_TRUE(closedByServer(refused, 10000)) << "a connection without a thread was left open";
        ::close(refused);
    }
    EXPECT_EQ(errors().filter(QLatin1String("no thread for it")).size(), 3) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pingAnswer(/*deadline*/ 10000), QStringLiteral("hi from %1").arg(::geteuid()).toStdString()) << errors().join(QLatin1Char('\n')).toStdString();
    // No look hangs, so stop() has no thread to give up on: one the refusals left counted would hold it for the
    // whole grace, and one left listed would be shut down after its connection went.
    const auto stopping = std::chrono::steady_clock::now();
    server_.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(grace / 2))
        << "stop() waited for a connection thread that was never made";
}

// stop() gives up on a look at a peer that hangs, and the server can go; once the look ends, its connection's
// thread finds the server stopped, reports to nobody, touches nothing that went with the server and, admitted or
// not, runs no handler for the request that waited on it.
TEST_F(ChannelTest, StopReturnsWhileALookHangsAndTheLookEndingLaterTouchesNothingGone)
{
    struct Look {
        std::mutex m;
        std::condition_variable changed;
        bool hanging = false, released = false, threadEnded = false, serverGone = false;
        int reportsAfterStop = 0;
        std::atomic<int> handled{0};
    };
    struct Case {
        const char* what;
        QString refusal; // what the look ends with
    };
    const Case cases[] = {
        {"the look refuses the peer", QStringLiteral("not the application")},
        {"the look admits the peer", QString()},
    };
    for (const Case& c : cases) {
        const auto look = std::make_shared<Look>();
        const auto release = [look] {
            std::lock_guard lock(look->m);
            look->released = true;
            look->changed.notify_all();
        };
        auto server = std::make_unique<RouteServer>();
        server->on(Routes::ping, [look](const RequestContext&, const QString& m) {
            ++look->handled;
            return m;
        });
        server->setErrorHandler([look](const QString&) {
            std::lock_guard lock(look->m);
            if (look->serverGone)
                ++look->reportsAfterStop;
        });
        server->setPeerPolicy([look, refusal = c.refusal](int, const PeerCredentials&) {
            std::unique_lock lock(look->m);
            look->hanging = true;
            look->changed.notify_all();
            look->changed.wait(lock, [&] { return look->released; });
            return refusal;
        });
        server->setThreadStarter([look](std::function<void()> body) {
            std::thread([look, body = std::move(body)] {
                body();
                std::lock_guard lock(look->m);
                look->threadEnded = true;
                look->changed.notify_all();
            }).detach();
        });
        server->start(fd_);
        const int fd = rawConnection(path_);
        ASSERT_GE(fd, 0) << c.what;
        // A request waits behind the look: the bytes stay readable after the stop shuts the socket down.
        const QByteArray frame = encodeFrame(Json{{routeKey, "ping"}, {requestIdKey, "1"}, {payloadKey, "late"}});
        ASSERT_EQ(::send(fd, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL), frame.size()) << c.what;
        {
            std::unique_lock lock(look->m);
            ASSERT_TRUE(look->changed.wait_for(lock, std::chrono::seconds(10), [&] { return look->hanging; })) << c.what;
        }
        // On a thread of its own, so that a stop that waits for the look fails the test instead of holding it.
        auto stopped = std::async(std::launch::async, [&server] { server->stop(); });
        const bool returned = stopped.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        if (!returned)
            release();
        stopped.get();
        EXPECT_TRUE(returned) << c.what << ": stop() waited for a look that hangs";
        EXPECT_TRUE(closedByServer(fd, 10000)) << c.what << ": the connection whose look hangs was left open by stop()";
        {
            std::lock_guard lock(look->m);
            look->serverGone = true;
        }
        server.reset();
        release();
        {
            std::unique_lock lock(look->m);
            EXPECT_TRUE(look->changed.wait_for(lock, std::chrono::seconds(10), [&] { return look->threadEnded; })) << c.what;
            EXPECT_EQ(look->reportsAfterStop, 0) << c.what << ": a connection reported after stop() had returned";
        }
        EXPECT_EQ(look->handled.load(), 0) << c.what << ": a request was run after stop() had returned";
        ::close(fd);
    }
}

// A connection whose thread only begins once stop() has returned is not looked at (the look could hang for nothing,
// and what it uses may be gone), nor is its request run.
TEST_F(ChannelTest, AConnectionWhoseThreadBeginsAfterStopIsNeitherLookedAtNorServed)
{
    auto looks = std::make_shared<std::atomic<int>>(0), handled = std::make_shared<std::atomic<int>>(0);
    server_.setPeerPolicy([looks](int, const PeerCredentials&) {
        ++*looks;
        return QString();
    });
    server_.on(Routes::ping, [handled](const RequestContext&, const QString& m) {
        ++*handled;
        return m;
    });
    // The threads are held until the test lets them begin.
    std::mutex m;
    std::condition_variable changed;
    std::vector<std::function<void()>> held;
    server_.setThreadStarter([&](std::function<void()> body) {
        std::lock_guard lock(m);
        held.push_back(std::move(body));
        changed.notify_all();
    });
    server_.start(fd_);
    const int fd = rawConnection(path_);
    ASSERT_GE(fd, 0);
    const QByteArray frame = encodeFrame(Json{{routeKey, "ping"}, {requestIdKey, "1"}, {payloadKey, "late"}});
    ASSERT_EQ(::send(fd, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL), frame.size());
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return held.size() == 1; }));
    }
    server_.stop();
    std::thread(std::move(held.front())).join();
    EXPECT_EQ(looks->load(), 0) << "a peer was looked at after stop() had returned";
    EXPECT_EQ(handled->load(), 0) << "a request was run after stop() had returned";
    ::close(fd);
}

// stop() returns once no handler runs, however long one takes to end after its client has gone: the handlers use
// what the caller owns.
TEST_F(ChannelTest, StopWaitsForAHandlerAtWorkPastTheGraceItGivesALook)
{
    struct Work {
        std::atomic<bool> running{false}, ended{false};
    };
    const auto work = std::make_shared<Work>();
    constexpr int lookGraceMs = 20;
    server_.setAdmissionGrace(lookGraceMs);
    server_.on(Routes::getTrimStatus, [work](const RequestContext& ctx, NoMessage) {
        work->running = true;
        while (!ctx.clientGone())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Winding up takes a hundred times longer than stop() waits for a look at a peer.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * lookGraceMs));
        work->ended = true;
        return false;
    });
    server_.start(fd_);
    const int fd = rawConnection(path_);
    ASSERT_GE(fd, 0);
    const QByteArray frame = encodeFrame(Json{{routeKey, std::string(Routes::getTrimStatus.name)}, {requestIdKey, "1"}});
    ASSERT_EQ(::send(fd, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL), frame.size());
    for (int i = 0; i < 1000 && !work->running.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(work->running.load());
    server_.stop();
    EXPECT_TRUE(work->ended.load()) << "stop() returned while a handler was at work";
    ::close(fd);
}

// The service's tasks as the kernel counts them, under the caps of its control group and of the slice above it:
// the folders TaskRoom reads (pids.max, pids.current), and a thread starter that counts each connection thread in
// pids.current while it runs and refuses one beyond a cap, as the kernel refuses a task. Threads that outlive the
// test keep it.
struct ServiceTasks {
    enum Group { service, slice };
    // `others`: the service's tasks besides its connections' threads.
    explicit ServiceTasks(int others) : state(std::make_shared<State>())
    {
        state->others = others;
        const QString self = state->dir.filePath(QStringLiteral("self")), cg = state->dir.filePath(QStringLiteral("cg"));
        ok = state->dir.isValid() && write(self + QStringLiteral("/cgroup"), "0::/system.slice/d.service\n")
             && write(self + QStringLiteral("/status"), "Threads:\t1\n");
        for (Group g : {service, slice})
            ok = ok && write(state->folder(g) + QStringLiteral("/pids.max"), "max\n");
        ok = ok && state->countTasks();
        state->reader = std::make_unique<TaskRoom>(QFile::encodeName(self).toStdString(), QFile::encodeName(cg).toStdString());
    }
    // Written in place while the server runs, as `systemctl set-property … TasksMax=` does.
    bool setCap(Group g, std::optional<int> cap)
    {
        std::lock_guard lock(state->m);
        state->caps[g] = cap;
        return write(state->folder(g) + QStringLiteral("/pids.max"), cap ? QByteArray::number(*cap) + '\n' : QByteArray("max\n"));
    }
    RouteServer::ThreadStarter starter()
    {
        return [s = state](std::function<void()> body) {
            {
                std::lock_guard lock(s->m);
                for (const auto& cap : s->caps) {
                    if (cap && s->others + s->threads + 1 > *cap)
                        throw std::system_error(EAGAIN, std::generic_category(), "Resource temporarily unavailable");
                }
                ++s->threads;
                s->countTasks();
            }
            std::thread([s, body = std::move(body)] {
                body();
                std::lock_guard lock(s->m);
                --s->threads;
                s->countTasks();
                s->changed.notify_all();
            }).detach();
        };
    }
    RouteServer::TaskRoom room()
    {
        return [s = state] {
            std::lock_guard lock(s->m);
            return s->reader->left();
        };
    }
    // Waits until exactly `n` connection threads run.
    bool waitForThreads(int n)
    {
        std::unique_lock lock(state->m);
        return state->changed.wait_for(lock, std::chrono::seconds(60), [&] { return state->threads == n; });
    }
    static bool write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    struct State {
        QTemporaryDir dir;
        std::mutex m;
        std::condition_variable changed;
        std::optional<int> caps[2];
        int others = 0, threads = 0;
        std::unique_ptr<TaskRoom> reader;
        QString folder(Group g) const
        {
            return dir.filePath(g == service ? QStringLiteral("cg/system.slice/d.service") : QStringLiteral("cg/system.slice"));
        }
        // The slice holds this service alone.
        bool countTasks()
        {
            const QByteArray n = QByteArray::number(others + threads) + '\n';
            return write(folder(service) + QStringLiteral("/pids.current"), n) && write(folder(slice) + QStringLiteral("/pids.current"), n);
        }
    };
    std::shared_ptr<State> state;
    bool ok = false;
};

// Under a cap on the service's tasks, four users' connections whose looks hang take no more than the threads the
// rule leaves them: those of users that already have one waiting half of them, a user with none one more while
// another is left besides. Another user's connection still gets a thread and is served.
TEST_F(ChannelTest, LooksThatHangUnderATaskCapLeaveAThreadForAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as other users";
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    constexpr int cap = 8;
    ServiceTasks tasks(/*others*/ 0);
    ASSERT_TRUE(tasks.ok);
    ASSERT_TRUE(tasks.setCap(ServiceTasks::service, cap));
    server_.setThreadStarter(tasks.starter());
    server_.setTaskRoom(tasks.room());
    // Every look hangs but at this process's peers.
    HangingAdmissions admissions(server_, 100, /*spared*/ ::geteuid());
    server_.setPeerPolicy(admissions.policy());
    server_.start(fd_);
    const auto allUsers = [this] { return errors().filter(QLatin1String("too many connections of all users waiting to be admitted")).size(); };
    // The first user's three take three of the four threads for users waiting already; each other user's first
    // takes one more (the second fills those four); no other connection of theirs waits.
    for (uid_t uid : {65534u, 65533u, 65532u, 65531u})
        ASSERT_TRUE(holdConnectionsAs(uid, {QByteArray(), QByteArray(), QByteArray()}));
    ASSERT_TRUE(admissions.waitUntilHanging(3 + 1 + 1 + 1)) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pingAnswer(/*deadline*/ 10000), "hi from 0") << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(allUsers(), 4 * 3 - 6) << errors().join(QLatin1Char('\n')).toStdString();
    // The ping's thread ends once its client has gone.
    ASSERT_TRUE(tasks.waitForThreads(6));
    // One more user's look takes the last thread but one; the next user's is refused, and one thread stays free.
    ASSERT_TRUE(holdConnectionsAs(65530u, {QByteArray()}));
    ASSERT_TRUE(admissions.waitUntilHanging(7)) << errors().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(holdConnectionsAs(65529u, {QByteArray()}));
    EXPECT_TRUE(waitForErrors(QLatin1String("too many connections of all users waiting to be admitted"), 4 * 3 - 6 + 1))
        << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(admissions.hanging(), 7);
    EXPECT_EQ(errors().filter(QLatin1String("no thread for it")).size(), 0) << errors().join(QLatin1Char('\n')).toStdString();
}

// A cap set while the server runs (on the slice above the service, here) holds from the next connection on: the four
// users whose looks hang get no more threads, and another user's ping takes one of those left and is answered.
TEST_F(ChannelTest, ACapLoweredWhileLooksHangStillLeavesAThreadForAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as other users";
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    constexpr int others = 5;
    ServiceTasks tasks(others);
    ASSERT_TRUE(tasks.ok);
    server_.setThreadStarter(tasks.starter());
    server_.setTaskRoom(tasks.room());
    HangingAdmissions admissions(server_, 100, /*spared*/ ::geteuid());
    server_.setPeerPolicy(admissions.policy());
    server_.start(fd_);
    const std::initializer_list<uid_t> users = {65534u, 65533u, 65532u, 65531u};
    // No cap yet: three each.
    for (uid_t uid : users)
        ASSERT_TRUE(holdConnectionsAs(uid, {QByteArray(), QByteArray(), QByteArray()}));
    ASSERT_TRUE(admissions.waitUntilHanging(12)) << errors().join(QLatin1Char('\n')).toStdString();
    // Six threads left; the looks hold twelve, more than half of the eighteen: none of those users gets another.
    ASSERT_TRUE(tasks.setCap(ServiceTasks::slice, others + 12 + 6));
    for (uid_t uid : users)
        ASSERT_TRUE(holdConnectionsAs(uid, {QByteArray(), QByteArray(), QByteArray()}));
    ASSERT_TRUE(waitForErrors(QLatin1String("too many connections of all users waiting to be admitted"), 12)) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pingAnswer(/*deadline*/ 10000), "hi from 0") << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(admissions.hanging(), 12);
    EXPECT_EQ(errors().filter(QLatin1String("no thread for it")).size(), 0) << errors().join(QLatin1Char('\n')).toStdString();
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
