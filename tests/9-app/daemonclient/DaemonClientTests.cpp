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
// `handler`; nothing when no socket could be listened on.
template <typename Handler>
std::optional<DaemonClient::DeleteAnswers> askToDelete(const QStringList& paths, Handler handler, const std::atomic<bool>* stop = nullptr)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("d.sock"));
    const int listenFd = listenOnPath(socket);
    if (listenFd < 0)
        return std::nullopt;
    RouteServer server;
    server.on(Routes::deleteFiles, handler);
    server.start(listenFd);
    DaemonClient client(QStringLiteral("test"), DaemonClient::Options{socket, ServerRequirement{::geteuid(), {}}});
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
    };
    const Case cases[] = {
        {"the second request fails", -1, RouteError::Kind::remote, batches[0].size(), 2},
        {"stopped during the first request", 0, RouteError::Kind::stopped, 0, 1},
        {"stopped during the second request", 1, RouteError::Kind::stopped, batches[0].size(), 2},
    };
    for (const Case& c : cases) {
        std::atomic<int> requests{0};
        std::atomic<bool> stop{false};
        const auto answers = askToDelete(
            paths,
            [&](const RequestContext& ctx, const std::vector<QString>& asked) {
                const int r = requests++;
                if (r == 1 && c.stopDuring < 0)
                    throw HandlerError("no space left for the journal of the removal");
                if (r == c.stopDuring) {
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

} // namespace
