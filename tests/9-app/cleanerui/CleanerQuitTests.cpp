// Quitting while the daemon works: a stand-in daemon in this process holds its answer, and deletes nothing.
#include "mavrel/cleanui/CleanerSession.h"

#include <mavrel/daemonclient/DaemonClient.h>
#include <mavrel/strings/Localized.h>

#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <unistd.h>

using namespace mavrel;
using filescan::FileNode;
using filescan::NodeType;

namespace {

// The application's removal of system files through the daemon's client.
struct ClientRemover : clean::SystemFileRemover {
    daemonclient::DaemonClient& client;
    explicit ClientRemover(daemonclient::DaemonClient& c) : client(c) {}
    clean::SystemRemovalAnswers deleteFiles(const QStringList& paths, const std::atomic<bool>* stop) override
    {
        auto answers = client.deleteFiles(paths, stop);
        return {answers.deleted, answers.error ? daemonclient::DaemonClient::describe(*answers.error) : QString()};
    }
};

} // namespace

// The session goes (the program quits) while the daemon holds its answer: the session's end returns while the
// daemon still holds the call, the daemon sees its client gone, and the paths it did not answer are failures.
TEST(CleanerSession, AQuitDoesNotWaitForTheDaemon)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto paths = clean::CleanPaths::underRoot(root.path());
    ASSERT_TRUE(QDir().mkpath(paths.systemLogs));
    clean::CleanItemSet items;
    QStringList logs;
    for (const char* name : {"syslog.1", "kern.log.2.gz"}) {
        const QString p = paths.systemLogs + "/" + name;
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        logs << p;
        items.push_back(clean::CleanScanItem::make(FileNode::make(p, nullptr, 1, NodeType::file)));
    }
    const QString socket = root.filePath(QStringLiteral("d.sock"));
    const int listenFd = routes::listenOnPath(socket);
    ASSERT_GE(listenFd, 0);
    // The stand-in holds its answer until the test lets it go, after the session is gone; bounded, so that a
    // session that waits for it still ends the test (and fails it).
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, released = false, sawGone = false, returned = false;
    routes::RouteServer daemon;
    daemon.on(routes::Routes::deleteFiles, [&](const routes::RequestContext& ctx, const std::vector<QString>& asked) {
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        if (changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; })) {
            // Let go: the client has hung up by now, or does so shortly.
            for (int i = 0; i < 3000 && !ctx.clientGone(); ++i)
                changed.wait_for(lock, std::chrono::milliseconds(10));
        }
        sawGone = ctx.clientGone();
        returned = true;
        changed.notify_all();
        return std::vector<bool>(asked.size(), true);
    });
    daemon.start(listenFd);
    daemonclient::DaemonClient client(QStringLiteral("test"), {socket, routes::ServerRequirement{::geteuid(), {}}});
    ClientRemover remover(client);

    kittest::ScopedLog log;
    {
        auto scanner = std::make_shared<clean::CleanScanner>(paths, [] { return std::make_shared<filescan::FixtureMetadataQuery>(std::vector<FileNode::Ptr>{}); });
        auto session = std::make_unique<cleanui::CleanerSession>(scanner, &remover, [](const QString& p, const platform::RemovalRules&) {
            ADD_FAILURE() << "removed as the user's own: " << p.toStdString();
            return platform::RemovalResult{false, "not expected"};
        });
        clean::CleanGroups groups;
        groups[clean::CleanScanGroup::systemLogs] = items;
        session->setResults(groups);
        session->mutableResults()->allGroups.at(0)->setChecked(true);
        session->deleteChecked();
        ASSERT_TRUE(session->isDeleting());
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return holding; }));
        }
        session.reset();
        std::unique_lock lock(mutex);
        EXPECT_FALSE(returned) << "the session's end waited for the daemon's answer";
        released = true;
        changed.notify_all();
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return returned; }));
        EXPECT_TRUE(sawGone) << "the daemon was not told that nobody waits";
    }
    daemon.stop();
    ::close(listenFd);
    for (const QString& p : logs) {
        EXPECT_EQ(log.capture->count(QStringLiteral("Failed to delete ") + p + QStringLiteral(": ") + Localized::daemonErrorStopped()), 1)
            << p.toStdString();
        EXPECT_TRUE(QFile::exists(p));
    }
}
