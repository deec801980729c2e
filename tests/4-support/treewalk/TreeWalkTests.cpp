#include "ReferenceWalk.h"

#include "mavrel/treewalk/TreeWalk.h"

#include <QElapsedTimer>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace mavrel::treewalk;

namespace {

// Records every entry under its path relative to the root; the folder token is that path.
struct RecordingVisitor : WalkVisitor {
    std::mutex mutex;
    ReferenceListing seen;
    std::atomic<int> batches{0};
    std::function<void()> onBatch;

    void batch(const FolderToken& folder, int, std::span<const WalkEntry> entries, std::vector<Descent>& descend) override
    {
        const auto& base = *static_cast<const std::string*>(folder.get());
        {
            std::lock_guard lock(mutex);
            for (std::uint32_t i = 0; i < entries.size(); ++i) {
                const auto& e = entries[i];
                const std::string path = base + "/" + std::string(e.name, e.length);
                EXPECT_EQ(seen.count(path), 0u) << path;
                seen[path] = {e.type, e.size};
                if (e.type == DT_DIR)
                    descend.push_back({i, std::make_shared<std::string>(path)});
            }
        }
        batches.fetch_add(1);
        if (onBatch)
            onBatch();
    }
};

int openDescriptors()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

std::string rootOf(const ScanTree& t)
{
    return QFile::encodeName(t.root()).toStdString();
}

} // namespace

TEST(TreeWalk, EveryShapeListsWhatTheReferenceWalkListsWithOneThreadOrMany)
{
    for (const auto& shape : fixtureTreeShapes()) {
        ScanTree t;
        shape.build(t);
        ReferenceListing expected;
        referenceWalk(rootOf(t), "", expected);
        for (int threads : {1, 2, 16}) {
            SCOPED_TRACE(std::string(shape.name) + ", threads " + std::to_string(threads));
            RecordingVisitor visitor;
            TreeWalk walk(visitor, {threads, false});
            ASSERT_TRUE(walk.run(rootOf(t), std::make_shared<std::string>()));
            EXPECT_EQ(visitor.seen, expected);
            EXPECT_LE(walk.peakThreads(), std::min(threads, TreeWalk::threadCap()));
        }
    }
}

TEST(TreeWalk, LinksAreListedButNeverEnteredAndALinkedRootIsRefused)
{
    ScanTree t, outside;
    outside.folder("secret");
    outside.file("secret/inside-outside", 77);
    t.link(QFile::encodeName(outside.root()) + "/secret", "escape");
    t.link(QFile::encodeName(outside.root()), "escape-root");
    RecordingVisitor visitor;
    TreeWalk walk(visitor, {});
    ASSERT_TRUE(walk.run(rootOf(t), std::make_shared<std::string>()));
    EXPECT_EQ(visitor.seen.size(), 2u);
    EXPECT_EQ(visitor.seen["/escape"].type, DT_LNK);
    EXPECT_EQ(visitor.seen["/escape-root"].type, DT_LNK);

    // A root that is a link, a file, missing or empty is not walked at all.
    for (const std::string& root : {rootOf(t) + "/escape", rootOf(outside) + "/secret/inside-outside", rootOf(t) + "/missing", std::string()}) {
        RecordingVisitor none;
        TreeWalk refused(none, {});
        EXPECT_FALSE(refused.run(root, std::make_shared<std::string>())) << root;
        EXPECT_EQ(none.batches.load(), 0);
    }
}

TEST(TreeWalk, CancelStopsEveryThreadSoonClosesEveryFolderAndANewWalkReadsItAll)
{
    ScanTree t;
    fixtureTreeShapes()[2].build(t); // wide: 300 folders
    ReferenceListing expected;
    referenceWalk(rootOf(t), "", expected);
    const int descriptorsBefore = openDescriptors();
    for (int round = 0; round < 3; ++round) {
        RecordingVisitor visitor;
        TreeWalk walk(visitor, {});
        // Slow batches, so the walk is still busy when the stop comes from another thread.
        visitor.onBatch = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
        QElapsedTimer sinceCancel;
        std::thread stopper([&] {
            while (visitor.batches.load() < 10)
                std::this_thread::yield();
            sinceCancel.start();
            walk.cancel();
        });
        ASSERT_TRUE(walk.run(rootOf(t), std::make_shared<std::string>()));
        const qint64 answered = sinceCancel.elapsed();
        stopper.join();
        EXPECT_TRUE(walk.isCancelled());
        EXPECT_LT(answered, 100);
        EXPECT_LT(visitor.seen.size(), expected.size());
        EXPECT_EQ(openDescriptors(), descriptorsBefore);

        RecordingVisitor again;
        TreeWalk full(again, {});
        ASSERT_TRUE(full.run(rootOf(t), std::make_shared<std::string>()));
        EXPECT_EQ(again.seen, expected);
        EXPECT_EQ(openDescriptors(), descriptorsBefore);
    }
}

TEST(TreeWalk, WalksAtOnceShareTheProcessCapAndTheCallerHearsTicks)
{
    ScanTree t;
    fixtureTreeShapes()[2].build(t);
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    auto slow = [&] {
        const int now = inside.fetch_add(1) + 1;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        inside.fetch_sub(1);
    };
    RecordingVisitor first, second;
    first.onBatch = slow;
    second.onBatch = slow;
    TreeWalk a(first, {16, false});
    TreeWalk b(second, {16, false});
    const auto caller = std::this_thread::get_id();
    std::atomic<int> ticks{0};
    std::atomic<bool> ticksOnCaller{true};
    std::thread other([&] { EXPECT_TRUE(b.run(rootOf(t), std::make_shared<std::string>())); });
    EXPECT_TRUE(a.run(rootOf(t), std::make_shared<std::string>(), [&] {
        ticks.fetch_add(1);
        ticksOnCaller = ticksOnCaller && std::this_thread::get_id() == caller;
    }, std::chrono::milliseconds(5)));
    other.join();
    EXPECT_LE(most.load(), TreeWalk::threadCap());
    EXPECT_GT(ticks.load(), 0);
    EXPECT_TRUE(ticksOnCaller.load());
    EXPECT_EQ(first.seen, second.seen);
    EXPECT_EQ(first.seen.size(), 60u + 240u + 240u * 12u);
}
