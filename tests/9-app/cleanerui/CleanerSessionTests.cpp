#include "mavrel/cleanui/CleanerSession.h"

#include <tolvane/Dispatch.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace mavrel;
using filescan::FileNode;
using filescan::NodeType;

namespace {

// Records what it is asked to remove and removes nothing; its first removal takes a moment (a large folder).
struct SlowRecordingRemover {
    std::mutex mutex;
    std::condition_variable changed;
    QStringList asked;
    std::atomic<bool> firstReturned{false};

    platform::RemovalResult remove(const QString& path)
    {
        std::unique_lock lock(mutex);
        asked << path;
        changed.notify_all();
        if (asked.size() == 1) {
            changed.wait_for(lock, std::chrono::milliseconds(300), [] { return false; });
            firstReturned = true;
        }
        return {true, {}};
    }
    void waitForFirst()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !asked.isEmpty(); });
    }
    QStringList snapshot()
    {
        std::lock_guard lock(mutex);
        return asked;
    }
};

} // namespace

// The session goes (the program quits) while a deletion runs: the removal in progress is waited for, nothing
// after it is removed, and no report reaches the GUI thread.
TEST(CleanerSession, AGoingSessionCancelsAndWaitsForItsDeletion)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto paths = clean::CleanPaths::underRoot(root.path());
    ASSERT_TRUE(QDir().mkpath(paths.downloads));
    clean::CleanItemSet items;
    for (const char* name : {"a.zip", "b.zip", "c.zip"}) {
        const QString p = paths.downloads + "/" + name;
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        items.push_back(clean::CleanScanItem::make(FileNode::make(p, nullptr, 1, NodeType::file)));
    }
    auto scanner = std::make_shared<clean::CleanScanner>(paths, [] { return std::make_shared<filescan::FixtureMetadataQuery>(std::vector<FileNode::Ptr>{}); });
    auto remover = std::make_shared<SlowRecordingRemover>();
    auto session = std::make_unique<cleanui::CleanerSession>(scanner, nullptr, [remover](const QString& p, const platform::RemovalRules&) { return remover->remove(p); });
    clean::CleanGroups groups;
    groups[clean::CleanScanGroup::downloads] = items;
    session->setResults(groups);
    session->mutableResults()->allGroups.at(0)->setChecked(true);
    bool reported = false;
    QObject::connect(session.get(), &cleanui::CleanerSession::deletionFinished, [&] { reported = true; });

    session->deleteChecked();
    ASSERT_TRUE(session->isDeleting());
    remover->waitForFirst();
    session.reset();
    EXPECT_TRUE(remover->firstReturned.load());
    EXPECT_EQ(remover->snapshot().size(), 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
}
