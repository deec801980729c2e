// The client's calls against a route server in this process that answers as told: nothing is deleted anywhere.
#include "mavrel/daemonclient/DaemonClient.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <unistd.h>

using namespace mavrel::daemonclient;
using namespace mavrel::routes;

namespace {

// Enough paths for three requests, under a folder no machine has: the server is a stand-in, and still no test
// names a system folder to a deletion.
QStringList pathsForThreeRequests()
{
    QStringList paths;
    for (int i = 0; i < 2 * 8192 + 5; ++i)
        paths << QStringLiteral("/nowhere/app/old.%1").arg(i);
    return paths;
}

// The client's answers to deleting `paths` from a route server in this process whose deleteFiles handler is
// `handler` (which sends a sign of life each time it says it is alive); nothing when no socket could be listened on.
template <typename Handler>
std::optional<DaemonClient::DeleteAnswers> askToDelete(const QStringList& paths, Handler handler, const std::atomic<bool>* stop = nullptr,
                                                       int deadlineMs = RouteClient::defaultAnswerDeadlineMs)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("d.sock"));
    const int listenFd = listenOnPath(socket);
    if (listenFd < 0)
        return std::nullopt;
    RouteServer server;
    server.on(Routes::deleteFiles, handler);
    server.setKeepAliveInterval(0);
    server.start(listenFd);
    DaemonClient client(QStringLiteral("test"), DaemonClient::Options{socket, ServerRequirement{::geteuid(), {}}, deadlineMs});
    auto answers = client.deleteFiles(paths, stop);
    server.stop();
    ::close(listenFd);
    return answers;
}

TEST(DaemonClient, PathsTheDaemonsAnswerDoesNotReachAreNotDeleted)
{
    // Each case shapes the answer to the request with the given index.
    const QStringList paths = pathsForThreeRequests();
    const auto batches = requestBatches(std::vector<QString>(paths.begin(), paths.end()));
    ASSERT_EQ(batches.size(), 3u);
    const std::size_t first = batches[0].size(), second = batches[1].size();

    struct Case {
        const char* what;
        std::function<std::vector<bool>(int request, std::size_t asked)> answer;
        std::vector<std::size_t> notDeleted; // indexes into paths
    };
    const Case cases[] = {
        {"every path answered", [](int, std::size_t n) { return std::vector<bool>(n, true); }, {}},
        {"the first answer one short",
         [](int r, std::size_t n) { return std::vector<bool>(r == 0 ? n - 1 : n, true); },
         {first - 1}},
        {"the first answer one too long",
         [](int r, std::size_t n) {
             auto a = std::vector<bool>(n, true);
             if (r == 0) {
                 a.back() = false;
                 a.push_back(true);
             }
             return a;
         },
         {first - 1}},
        {"the middle answer empty",
         [](int r, std::size_t n) { return std::vector<bool>(r == 1 ? 0 : n, true); },
         [&] {
             std::vector<std::size_t> all;
             for (std::size_t i = first; i < first + second; ++i)
                 all.push_back(i);
             return all;
         }()},
    };
    for (const Case& c : cases) {
        std::atomic<int> requests{0};
        const auto answers = askToDelete(paths, [&](const RequestContext&, const std::vector<QString>& asked) { return c.answer(requests++, asked.size()); });
        ASSERT_TRUE(answers.has_value()) << c.what;
        EXPECT_FALSE(answers->error.has_value()) << c.what;
        const std::vector<bool>& results = answers->deleted;
        ASSERT_EQ(results.size(), static_cast<std::size_t>(paths.size())) << c.what;
        std::vector<std::size_t> notDeleted;
        for (std::size_t i = 0; i < results.size(); ++i)
            if (!results[i])
                notDeleted.push_back(i);
        EXPECT_EQ(notDeleted, c.notDeleted) << c.what;
    }
}

// What the application asks of the daemon on its own, the ping of a status read and the removal of former versions'
// files, gives up once told to stop while the daemon holds it (waiting for the user to authorise it): a quit is not
// kept waiting for the daemon.
TEST(DaemonClient, ThePingAndTheLegacyRemovalGiveUpWhenToldToStop)
{
    const struct {
        const char* what;
        std::function<void(DaemonClient&, const std::atomic<bool>*)> call;
    } rows[] = {{"ping", [](DaemonClient& c, const std::atomic<bool>* stop) { c.ping(stop); }},
                {"uninstallLegacyFiles", [](DaemonClient& c, const std::atomic<bool>* stop) { c.uninstallLegacyFiles(stop); }}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        const QString socket = dir.filePath(QStringLiteral("d.sock"));
        const int listenFd = listenOnPath(socket);
        ASSERT_GE(listenFd, 0);
        std::atomic<bool> asked{false}, stop{false};
        // Held until the client leaves.
        const auto hold = [&asked](const RequestContext& ctx) {
            asked = true;
            for (int i = 0; i < 2000 && !ctx.clientGone(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        RouteServer server;
        server.on(Routes::ping, [&hold](const RequestContext& ctx, const QString&) {
            hold(ctx);
            return QStringLiteral("Received");
        });
        server.on(Routes::uninstallLegacyFiles, [&hold](const RequestContext& ctx, NoMessage) { hold(ctx); });
        server.setKeepAliveInterval(0);
        server.start(listenFd);
        DaemonClient client(QStringLiteral("test"), DaemonClient::Options{socket, ServerRequirement{::geteuid(), {}}});
        std::thread stopper([&] {
            for (int i = 0; i < 20000 && !asked; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stop = true;
        });
        std::optional<RouteError::Kind> failure;
        try {
            row.call(client, &stop);
        } catch (const RouteError& e) {
            failure = e.kind();
        }
        stopper.join();
        server.stop();
        ::close(listenFd);
        EXPECT_TRUE(asked);
        EXPECT_EQ(failure, RouteError::Kind::stopped);
    }
}

// A request that fails, or a stop, ends the list there; the answers of the requests before it are kept.
TEST(DaemonClient, AFailedOrStoppedRequestKeepsTheAnswersBeforeIt)
{
    const QStringList paths = pathsForThreeRequests();
    const auto batches = requestBatches(std::vector<QString>(paths.begin(), paths.end()));
    ASSERT_EQ(batches.size(), 3u);
    struct Case {
        const char* what;
        int stopDuring; // the request during which the stop comes; none: the second request fails
        RouteError::Kind kind;
        std::size_t answered; // paths whose answers are kept
        int asked;
        bool answersAhead = false; // the request stopped during answers each of its paths before the stop
    };
    const Case cases[] = {
        {"the second request fails", -1, RouteError::Kind::remote, batches[0].size(), 2},
        {"stopped during the first request", 0, RouteError::Kind::stopped, 0, 1},
        {"stopped during the second request", 1, RouteError::Kind::stopped, batches[0].size(), 2},
        {"stopped after the first request answered each path", 0, RouteError::Kind::stopped, batches[0].size(), 1, true},
    };
    for (const Case& c : cases) {
        std::atomic<int> requests{0};
        std::atomic<bool> stop{false};
        const auto answers = askToDelete(
            paths,
            [&](const RequestContext& ctx, const std::vector<QString>& asked, const std::function<void(const bool&)>& answered) {
                const int r = requests++;
                if (r == 1 && c.stopDuring < 0)
                    throw HandlerError("no space left for the journal of the removal");
                if (r == c.stopDuring) {
                    // Paths answered before the stop are kept, however late the client looks.
                    if (c.answersAhead)
                        for (std::size_t i = 0; i < asked.size(); ++i)
                            answered(true);
                    stop = true;
                    // Held until the client leaves, so that it sees the stop while it waits for this answer.
                    for (int i = 0; i < 2000 && !ctx.clientGone(); ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return std::vector<bool>(asked.size(), true);
            },
            &stop);
        ASSERT_TRUE(answers.has_value()) << c.what;
        EXPECT_EQ(answers->deleted, std::vector<bool>(c.answered, true)) << c.what;
        ASSERT_TRUE(answers->error.has_value()) << c.what;
        EXPECT_EQ(answers->error->kind(), c.kind) << c.what;
        EXPECT_EQ(requests.load(), c.asked) << c.what << ": nothing is asked after a failure or a stop";
    }
}

// The daemon answers each path as it goes. One at work past the deadline is waited for; one that has gone silent,
// stops, or fails part way leaves the answers it gave before.
TEST(DaemonClient, ADaemonAtWorkIsWaitedForAndWhatItAnsweredIsKept)
{
    // Far above any stall of a loaded machine between two frames (signs of life come every 20 ms); the daemon at
    // work goes on a second past it, which the client, taking the answers as they come, would not wait without them.
    constexpr auto deadline = std::chrono::seconds(5);
    constexpr auto pastTheDeadline = deadline + std::chrono::seconds(1);
    const QStringList paths{QStringLiteral("/nowhere/a"), QStringLiteral("/nowhere/b"), QStringLiteral("/nowhere/c")};
    enum class After { keepsWorking, fallsSilent, isStopped, fails };
    struct Case {
        const char* what;
        After after; // what comes after the first two paths are answered
        std::vector<bool> deleted;
        std::optional<RouteError::Kind> error;
    };
    const Case cases[] = {
        {"works past the deadline on the last path", After::keepsWorking, {true, false, true}, std::nullopt},
        {"falls silent", After::fallsSilent, {true, false}, RouteError::Kind::timedOut},
        {"stopped", After::isStopped, {true, false}, RouteError::Kind::stopped},
        {"fails", After::fails, {true, false}, RouteError::Kind::remote},
    };
    for (const Case& c : cases) {
        std::atomic<bool> stop{false};
        const auto answers = askToDelete(
            paths,
            [&](const RequestContext& ctx, const std::vector<QString>& asked, const std::function<void(const bool&)>& answered) {
                answered(true);
                answered(false);
                const auto started = std::chrono::steady_clock::now();
                switch (c.after) {
                case After::keepsWorking:
                    while (std::chrono::steady_clock::now() - started < pastTheDeadline && !ctx.clientGone()) {
                        ctx.alive();
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                    break;
                case After::isStopped: stop = true; [[fallthrough]];
                case After::fallsSilent:
                    while (!ctx.clientGone()) // held until the client leaves
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    break;
                case After::fails: throw HandlerError("the disk went away");
                }
                answered(true);
                return std::vector<bool>{true, false, asked.size() == 3};
            },
            &stop, static_cast<int>(std::chrono::milliseconds(deadline).count()));
        ASSERT_TRUE(answers.has_value()) << c.what;
        EXPECT_EQ(answers->deleted, c.deleted) << c.what;
        EXPECT_EQ(answers->error ? std::optional(answers->error->kind()) : std::nullopt, c.error) << c.what;
    }
}

} // namespace
