// The server's admission: looks at peers that hang, the threads they hold under a cap on the service's tasks, and
// a stop that gives up on them.
#include "ChannelTestFixture.h"

#include "mavrel/routes/TaskLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
// users whose looks hang get no more threads than the rule leaves them, and another user's ping takes one of those
// left and is answered.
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
    // No cap yet: two each.
    for (uid_t uid : users)
        ASSERT_TRUE(holdConnectionsAs(uid, {QByteArray(), QByteArray()}));
    ASSERT_TRUE(admissions.waitUntilHanging(8)) << errors().join(QLatin1Char('\n')).toStdString();
    // Ten threads left; the looks hold eight, and of those eighteen half go to users waiting already: one more of
    // theirs is looked at, none after it, and the threads it leaves are another user's.
    ASSERT_TRUE(tasks.setCap(ServiceTasks::slice, others + 8 + 10));
    for (uid_t uid : users)
        ASSERT_TRUE(holdConnectionsAs(uid, {QByteArray(), QByteArray(), QByteArray()}));
    EXPECT_TRUE(admissions.waitUntilHanging(9)) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(waitForErrors(QLatin1String("too many connections of all users waiting to be admitted"), 11)) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pingAnswer(/*deadline*/ 10000), "hi from 0") << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(admissions.hanging(), 9);
    EXPECT_EQ(errors().filter(QLatin1String("no thread for it")).size(), 0) << errors().join(QLatin1Char('\n')).toStdString();
}

// With no one waiting, a connection is refused where fewer than two tasks are left (its own thread and one besides),
// and the refusal says how many in plain words.
TEST_F(ChannelTest, ARefusalForWantOfTasksSaysHowManyAreLeft)
{
    std::atomic<long long> left{0};
    server_.setTaskRoom([&left]() -> std::optional<long long> { return left.load(); });
    server_.start(fd_);
    const std::pair<long long, const char*> cases[] = {
        {0, "the service may start no more tasks"},
        {1, "the service may start only 1 more task"},
    };
    for (const auto& [tasks, words] : cases) {
        left = tasks;
        const qsizetype before = errors().size();
        EXPECT_EQ(pingAnswer().rfind("refused", 0), 0u) << words;
        ASSERT_TRUE(waitForErrors(QLatin1String("Connection refused"), before + 1)) << words;
        EXPECT_EQ(errors().last().toStdString(), QStringLiteral("Connection refused for uid %1: %2").arg(::geteuid()).arg(QLatin1String(words)).toStdString());
    }
    left = 2;
    EXPECT_EQ(pingAnswer(), QStringLiteral("hi from %1").arg(::geteuid()).toStdString()) << errors().join(QLatin1Char('\n')).toStdString();
}

} // namespace
