#include "mavrel/cleanui/CleanerSession.h"

#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "OwnershipSupport.h"
#include "ScanTree.h"

#include <tolvane/Dispatch.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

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

// What a deletion kept of other accounts' entries, with the user's real removal as an ordinary account (uid 4200)
// beside another (uid 4242): an entry of which nothing of the user's is left leaves the list, one that kept some of
// the user's files too shows what is left of them, and a folder of the user's alone goes; the others still count as
// failed.
TEST(CleanerSession, AnEntryPartlyRemovedShowsWhatIsLeftOfTheUsersOrGoes)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    constexpr uid_t user = 4200, other = 4242;
    const mavreltest::UseNames names(mavreltest::FakeNames().user("user", user, user).user("other", other, other));
    ScanTree t;
    ASSERT_NO_FATAL_FAILURE(madeOwned(t, {
        {"", 0, 0755, -1},
        {"home", 0, 0755, -1},
        {"home/user", user, 0755, -1},
        {"home/user/.cache", user, 0755, -1},
        // Another account's file in the user's folder anyone may write, beside the user's own.
        {"home/user/.cache/shared", user, 01777, -1},
        {"home/user/.cache/shared/mal.bin", other, 0644, 7},
        {"home/user/.cache/shared/mine.bin", user, 0644, 100},
        // The same, and a file of the user's that cannot go (its folder is read-only).
        {"home/user/.cache/mixed", user, 0755, -1},
        {"home/user/.cache/mixed/open", user, 01777, -1},
        {"home/user/.cache/mixed/open/mal.bin", other, 0644, 7},
        {"home/user/.cache/mixed/open/mine.bin", user, 0644, 100},
        {"home/user/.cache/mixed/locked", user, 0755, -1},
        {"home/user/.cache/mixed/locked/stuck.bin", user, 0644, 40},
        // The same, the user's that cannot go an empty folder only: nothing of the user's to offer is left.
        {"home/user/.cache/folders", user, 0755, -1},
        {"home/user/.cache/folders/open", user, 01777, -1},
        {"home/user/.cache/folders/open/mal.bin", other, 0644, 7},
        {"home/user/.cache/folders/locked", user, 0755, -1},
        {"home/user/.cache/folders/locked/empty", user, 0755, -1},
        // The user's alone.
        {"home/user/.cache/own", user, 0755, -1},
        {"home/user/.cache/own/mine.bin", user, 0644, 30},
    }));
    for (const char* locked : {"home/user/.cache/mixed/locked", "home/user/.cache/folders/locked"})
        ASSERT_EQ(::chmod(t.inside(locked).constData(), 0555), 0);
    const auto paths = clean::CleanPaths::underRoot(t.root());
    // As the scan offered them: the user's own bytes.
    const std::pair<QString, quint64> offered[] = {{paths.cache + "/shared", 100}, {paths.cache + "/mixed", 140}, {paths.cache + "/folders", 0}, {paths.cache + "/own", 30}};
    clean::CleanItemSet items;
    for (const auto& [path, bytes] : offered) {
        items.push_back(clean::CleanScanItem::make(FileNode::make(path, nullptr, qint64(bytes), NodeType::directory)));
        items.back()->setSize(bytes);
    }

    AsAnOrdinaryUser ordinary(user, user);
    ASSERT_TRUE(ordinary.ok());
    auto scanner = std::make_shared<clean::CleanScanner>(paths, [] { return std::make_shared<filescan::FixtureMetadataQuery>(std::vector<FileNode::Ptr>{}); });
    cleanui::CleanerSession session(scanner, nullptr, [root = t.root()](const QString& p, const platform::RemovalRules& rules) {
        if (!p.startsWith(root + "/"))
            return platform::RemovalResult{false, "outside the test folder"};
        return platform::removeItemWith(p, rules);
    });
    clean::CleanGroups groups;
    groups[clean::CleanScanGroup::userCache] = items;
    session.setResults(groups);
    ASSERT_EQ(session.results()->allGroups.size(), 1u);
    const auto group = session.results()->allGroups.at(0);
    ASSERT_EQ(group->size, 270u);
    group->setChecked(true);
    std::optional<std::pair<qint64, qint64>> outcome;
    QObject::connect(&session, &cleanui::CleanerSession::deletionFinished,
                     [&](const clean::DeletionReport&, qint64 deleted, qint64 failed) { outcome = {deleted, failed}; });
    session.deleteChecked();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return outcome.has_value(); }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(outcome->first, 1);
    EXPECT_EQ(outcome->second, 3);
    EXPECT_TRUE(QFileInfo::exists(paths.cache + "/shared/mal.bin"));
    EXPECT_TRUE(QFileInfo::exists(paths.cache + "/mixed/locked/stuck.bin"));
    EXPECT_TRUE(QFileInfo::exists(paths.cache + "/folders/locked/empty"));
    EXPECT_FALSE(QFileInfo::exists(paths.cache + "/mixed/open/mine.bin"));
    ASSERT_EQ(session.results()->allGroups.size(), 1u);
    ASSERT_EQ(group->children().size(), 1u);
    EXPECT_EQ(group->children()[0]->path, paths.cache + "/mixed");
    EXPECT_EQ(group->children()[0]->size, 40u);
    EXPECT_EQ(group->size, 40u);
}
