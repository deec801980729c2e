#include "ChildTest.h"
#include "ReferenceWalk.h"

#include "mavrel/treewalk/TreeWalk.h"

#include <mavrel/paths/Resolve.h>


#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include <cerrno>
#include <climits>
#include <functional>
#include <sys/stat.h>
#include <sys/resource.h>

using namespace mavrel::treewalk;

namespace {

// Records every entry under its path relative to the root; the folder token is that path.
struct RecordingVisitor : WalkVisitor {
    std::mutex mutex;
    ReferenceListing seen;
    std::atomic<int> batches{0};
    std::function<void()> onBatch;
    bool privateKept = false; // every folder it may not open is kept private by design

    bool keptPrivate(const FolderToken&) const override { return privateKept; }

    void batch(const FolderToken& folder, int, int, std::span<const WalkEntry> entries, std::vector<Descent>& descend) override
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

    // A root that is a file, missing or empty is not walked at all.
    for (const std::string& root : {rootOf(outside) + "/secret/inside-outside", rootOf(t) + "/missing", std::string()}) {
        RecordingVisitor none;
        TreeWalk refused(none, {});
        EXPECT_FALSE(refused.run(root, std::make_shared<std::string>())) << root;
        EXPECT_EQ(none.batches.load(), 0);
    }
    // A root behind a link that anyone could have placed (its folder is writable by all) is refused, and said.
    ASSERT_EQ(::chmod(QFile::encodeName(t.root()).constData(), 0777), 0);
    RecordingVisitor none;
    TreeWalk refused(none, {});
    EXPECT_TRUE(refused.run(rootOf(t) + "/escape", std::make_shared<std::string>()));
    EXPECT_EQ(none.batches.load(), 0);
    EXPECT_EQ(refused.stats().foldersBehindLinks, 1);
    EXPECT_FALSE(refused.stats().complete());
}

// A home whose "~/.cache" is a link to a folder elsewhere: the user's own link, through folders only the user or
// root may write to a folder of the user's, is the user's layout and is read there; a link of another user, in a
// folder others may write, or leading through or into a folder someone else may write, is refused and counted,
// never read.
TEST(TreeWalk, ARootBehindTheUsersOwnLinkIsReadThereAndAnyOtherLinkIsRefusedAndCounted)
{
    const bool root = ::geteuid() == 0;
    const auto chmodAt = [](const ScanTree& t, const char* relative, mode_t mode) { ASSERT_EQ(::chmod(t.inside(relative).constData(), mode), 0); };
    struct Case {
        const char* name;
        std::function<void(const ScanTree& t)> prepare;
        bool read;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"the user's own link", [](const ScanTree&) {}, true},
        {"the user's link in a folder others may write", [&](const ScanTree& t) { chmodAt(t, "home", 0757); }, false},
        {"another user's link", [](const ScanTree& t) { ASSERT_EQ(::lchown(t.inside("home/.cache").constData(), 65534, 65534), 0); },
         false, true},
        {"the user's link in another user's folder",
         [](const ScanTree& t) { ASSERT_EQ(::chown(t.inside("home").constData(), 65534, 65534), 0); }, false, true},
        {"the user's link through another user's folder",
         [](const ScanTree& t) { ASSERT_EQ(::chown(t.inside("data").constData(), 4242, 4242), 0); }, false, true},
        {"the user's link through the user's sticky folder all may write", [&](const ScanTree& t) { chmodAt(t, "data", 01777); }, true},
        {"the user's link to another user's entry in a sticky folder all may write",
         [&](const ScanTree& t) {
             chmodAt(t, "data", 01777);
             ASSERT_EQ(::chown(t.inside("data/cache").constData(), 4242, 4242), 0);
         },
         false, true},
        {"the user's link to a folder others may write", [&](const ScanTree& t) { chmodAt(t, "data/cache", 0777); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue; // another user's ownership needs chown; CI runs this as root
        ScanTree t;
        t.folder("home");
        t.folder("data/cache/app");
        t.file("data/cache/app/blob", 40);
        for (const char* f : {"home", "data", "data/cache"})
            chmodAt(t, f, 0755);
        t.link("../data/cache", "home/.cache");
        c.prepare(t);
        RecordingVisitor visitor;
        TreeWalk walk(visitor, {});
        EXPECT_TRUE(walk.run(rootOf(t) + "/home/.cache", std::make_shared<std::string>()));
        if (c.read) {
            EXPECT_EQ(visitor.seen.size(), 2u);
            EXPECT_EQ(visitor.seen["/app/blob"].size, 40);
            EXPECT_TRUE(walk.stats().complete());
        } else {
            EXPECT_TRUE(visitor.seen.empty());
            EXPECT_EQ(walk.stats().foldersBehindLinks, 1);
        }
    }
}

// Whatever openat2 answers (a kernel without it: ENOSYS; a sandbox's filter that does not know it: EPERM), every
// folder is read and none counted as denied: the resolver decides once and walks instead.
TEST(TreeWalk, WhenOpenat2IsRefusedEveryFolderIsStillReadAndNoneCountedAsDenied)
{
    ScanTree t;
    t.folder("a/b/c");
    t.file("a/b/c/deep", 3);
    t.folder("a/d");
    t.file("a/d/f", 5);
    ReferenceListing expected;
    referenceWalk(rootOf(t), "", expected);
    for (int answer : {ENOSYS, EPERM}) {
        SCOPED_TRACE(answer);
        mavrel::paths::testing::answerOpenat2With(answer);
        EXPECT_FALSE(mavrel::paths::testing::usesOpenat2());
        RecordingVisitor visitor;
        TreeWalk walk(visitor, {2, true});
        EXPECT_TRUE(walk.run(rootOf(t), std::make_shared<std::string>()));
        EXPECT_EQ(visitor.seen, expected);
        EXPECT_EQ(walk.stats().foldersDenied, 0);
        EXPECT_TRUE(walk.stats().complete());
    }
    mavrel::paths::testing::answerOpenat2With(0);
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
        // From the tenth batch on, batches are held until the stop comes from another thread, so the walk is
        // still busy then. Once stopped, a worker may finish the batch it had begun, and begins none after it.
        std::atomic<int> afterCancel{0};
        visitor.onBatch = [&] {
            if (walk.isCancelled()) {
                afterCancel.fetch_add(1);
                return;
            }
            for (int i = 0; i < 20000 && visitor.batches.load() >= 10 && !walk.isCancelled(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        std::thread stopper([&] {
            while (visitor.batches.load() < 10)
                std::this_thread::yield();
            walk.cancel();
        });
        ASSERT_TRUE(walk.run(rootOf(t), std::make_shared<std::string>()));
        stopper.join();
        EXPECT_TRUE(walk.isCancelled());
        EXPECT_LE(afterCancel.load(), TreeWalk::threadCap()) << "the walk went on after the stop";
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

TEST(TreeWalk, ABindMountBelowTheRootIsLeftOutUnlessAskedFor)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    ScanTree t;
    t.folder("root/bm");
    t.file("root/own", 10);
    t.file("root/bound-file", 0);
    t.folder("elsewhere/deep");
    t.file("elsewhere/deep/movie.mkv", 5000);
    t.file("lone.iso", 7000);
    const std::string base = rootOf(t);
    mavreltest::ChildBindMount folder(base + "/elsewhere", base + "/root/bm", base);
    mavreltest::ChildBindMount file(base + "/lone.iso", base + "/root/bound-file", base);
    if (!folder.mounted() || !file.mounted())
        GTEST_SKIP() << "bind mount: " << folder.error();
    struct Case {
        bool oneMount;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {true, {"/own"}},
        {false, {"/bm", "/bm/deep", "/bm/deep/movie.mkv", "/bound-file", "/own"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oneMount ? "one mount" : "every mount");
        RecordingVisitor visitor;
        TreeWalk walk(visitor, {4, c.oneMount});
        ASSERT_TRUE(walk.run(base + "/root", std::make_shared<std::string>()));
        std::vector<std::string> listed;
        for (const auto& [path, entry] : visitor.seen)
            listed.push_back(path);
        EXPECT_EQ(listed, c.listed);
        EXPECT_TRUE(walk.stats().complete());
        if (!c.oneMount) {
            EXPECT_EQ(visitor.seen["/bound-file"].size, 7000);
        }
    }
}

TEST(TreeWalk, AWalkHoldsADescriptorPerThreadNotPerLevelAndCountsTheFoldersItCouldNotOpen)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    // 150 levels, each with a file: a walk that kept a descriptor per level would run out long before the end.
    ScanTree t;
    QByteArray path = "x";
    for (int level = 0; level < 150; ++level) {
        t.folder(path);
        t.file(path + "/leaf", level);
        path += "/x";
    }
    t.folder("y/z");
    ReferenceListing expected;
    referenceWalk(rootOf(t), "", expected);
    struct rlimit original {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    struct Case {
        const char* name;
        int threads;
        int spare; // descriptors left for the walk
        bool everything;
        std::int64_t read;
        std::int64_t outOfDescriptors;
        bool privateKept = false; // the visitor keeps every folder it may not open private
    };
    const Case cases[] = {
        // The root's and one per thread (two while a folder is opened a component at a time).
        {"one thread", 1, 3, true, 153, 0},
        {"four threads", 4, 9, true, 153, 0},
        // Only the root's: its two subfolders cannot be opened and are counted.
        {"only the root", 4, 1, false, 1, 2},
        // A folder kept private is no gap when it is denied; out of descriptors it is one all the same.
        {"only the root, folders kept private", 4, 1, false, 1, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingVisitor visitor;
        visitor.privateKept = c.privateKept;
        TreeWalk walk(visitor, {c.threads, true});
        struct rlimit lowered = original;
        lowered.rlim_cur = mavreltest::descriptorLimitLeaving(c.spare);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const bool ran = walk.run(rootOf(t), std::make_shared<std::string>());
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
        ASSERT_TRUE(ran);
        const WalkStats stats = walk.stats();
        EXPECT_EQ(stats.foldersRead, c.read);
        EXPECT_EQ(stats.foldersOutOfDescriptors, c.outOfDescriptors);
        EXPECT_EQ(stats.foldersUnread(), c.outOfDescriptors);
        EXPECT_EQ(stats.complete(), c.everything);
        if (c.everything) {
            EXPECT_EQ(visitor.seen, expected);
        } else {
            EXPECT_EQ(visitor.seen.size(), 2u); // the root's own entries
        }
    }
}

TEST(TreeWalk, AFolderMovedOrReplacedBeforeItsTurnIsNotReadUnderItsOldNameAndIsCounted)
{
    struct Case {
        const char* name;
        std::function<void(const ScanTree&)> change;
    };
    const Case cases[] = {
        {"renamed", [](const ScanTree& t) { ASSERT_EQ(::rename(t.inside("a").constData(), t.inside("gone").constData()), 0); }},
        {"replaced by another folder", [](const ScanTree& t) {
             ASSERT_EQ(::rename(t.inside("a").constData(), t.inside("gone").constData()), 0);
             t.folder("a");
             t.file("a/impostor", 1);
         }},
        {"replaced by a link", [](const ScanTree& t) {
             ASSERT_EQ(::rename(t.inside("a").constData(), t.inside("gone").constData()), 0);
             t.link("gone", "a");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanTree t;
        t.folder("a/b");
        t.file("a/b/inside", 5);
        t.file("top", 1);
        RecordingVisitor visitor;
        std::atomic<bool> changed{false};
        // The root's listing is the first batch; the change comes before any subfolder is opened.
        visitor.onBatch = [&] {
            if (!changed.exchange(true))
                c.change(t);
        };
        TreeWalk walk(visitor, {1, true});
        ASSERT_TRUE(walk.run(rootOf(t), std::make_shared<std::string>()));
        for (const auto& [path, entry] : visitor.seen)
            EXPECT_NE(path.rfind("/a/", 0), 0u) << path;
        EXPECT_EQ(walk.stats().foldersMoved, 1);
        EXPECT_EQ(walk.stats().foldersRead, 1);
        EXPECT_FALSE(walk.stats().complete());
    }
}

TEST(TreeWalk, FoldersWhosePathsAreLongerThanTheKernelResolvesAtOnceAreStillRead)
{
    // 48 levels of 200-character names: the deepest paths are twice as long as one open may name.
    ScanTree t;
    // Taken down from the bottom through descriptors (a removal by path could not name the deepest folders).
    struct LongChain {
        std::string root;
        std::vector<std::string> names;
        ~LongChain()
        {
            std::vector<int> fds{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
            for (const auto& name : names)
                fds.push_back(fds.back() < 0 ? -1 : ::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            for (std::size_t i = names.size(); i > 0; --i) {
                if (fds[i] >= 0) {
                    ::unlinkat(fds[i], "f", 0);
                    ::close(fds[i]);
                }
                if (fds[i - 1] >= 0)
                    ::unlinkat(fds[i - 1], names[i - 1].c_str(), AT_REMOVEDIR);
            }
            if (fds[0] >= 0)
                ::close(fds[0]);
        }
    } chain{rootOf(t), {}};
    ReferenceListing expected;
    const int root = ::open(rootOf(t).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    int dir = root;
    std::string relative;
    for (int level = 0; level < 48; ++level) {
        const std::string name = std::string(199, static_cast<char>('a' + level % 26)) + std::to_string(level % 10);
        chain.names.push_back(name);
        ASSERT_EQ(::mkdirat(dir, name.c_str(), 0755), 0);
        const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ASSERT_GE(next, 0);
        const int file = ::openat(next, "f", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::ftruncate(file, level + 1), 0);
        ::close(file);
        if (dir != root)
            ::close(dir);
        dir = next;
        relative += "/" + name;
        expected[relative] = {DT_DIR, 0};
        expected[relative + "/f"] = {DT_REG, level + 1};
    }
    ::close(dir);
    ::close(root);
    ASSERT_GT(relative.size(), 2u * PATH_MAX);
    for (bool oneMount : {true, false}) {
        SCOPED_TRACE(oneMount ? "one mount" : "every mount");
        RecordingVisitor visitor;
        TreeWalk walk(visitor, {2, oneMount});
        ASSERT_TRUE(walk.run(rootOf(t), std::make_shared<std::string>()));
        EXPECT_EQ(visitor.seen, expected);
        EXPECT_TRUE(walk.stats().complete());
        EXPECT_EQ(walk.stats().foldersRead, 49);
    }
}

// A walk on the calling thread from a folder's descriptor: it lists what a walk of that folder's path lists, every
// batch on the caller's thread, and that folder still when its path has since been moved away; what is not a
// folder is not walked.
TEST(TreeWalk, AWalkOnTheCallingThreadFromADescriptorReadsThatFolderWithoutAThread)
{
    const auto walkFrom = [](int folder, RecordingVisitor& visitor) {
        const auto caller = std::this_thread::get_id();
        std::atomic<int> elsewhere{0};
        visitor.onBatch = [&] { elsewhere += std::this_thread::get_id() != caller ? 1 : 0; };
        WalkOptions options;
        options.oneMount = false;
        options.onCallingThread = true;
        TreeWalk walk(visitor, options);
        EXPECT_TRUE(walk.runFrom(folder, std::make_shared<std::string>()));
        EXPECT_EQ(elsewhere.load(), 0);
        EXPECT_EQ(walk.peakThreads(), 1);
        return walk.stats();
    };
    for (const auto& shape : fixtureTreeShapes()) {
        SCOPED_TRACE(shape.name);
        ScanTree t;
        shape.build(t);
        ReferenceListing expected;
        referenceWalk(rootOf(t), "", expected);
        const int folder = ::open(rootOf(t).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        RecordingVisitor visitor;
        walkFrom(folder, visitor);
        ::close(folder);
        EXPECT_EQ(visitor.seen, expected);
    }
    ScanTree t;
    t.folder("walked/sub");
    t.file("walked/sub/kept", 4);
    t.file("file", 3);
    const int folder = ::open((rootOf(t) + "/walked").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::rename((rootOf(t) + "/walked").c_str(), (rootOf(t) + "/moved").c_str()), 0);
    t.folder("walked/decoy");
    RecordingVisitor moved;
    EXPECT_TRUE(walkFrom(folder, moved).complete());
    ::close(folder);
    EXPECT_EQ(moved.seen, (ReferenceListing{{"/sub", {DT_DIR, 0}}, {"/sub/kept", {DT_REG, 4}}}));

    const int file = ::open((rootOf(t) + "/file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    RecordingVisitor none;
    TreeWalk refused(none, {16, true, true});
    EXPECT_FALSE(refused.runFrom(file, std::make_shared<std::string>()));
    ::close(file);
    EXPECT_EQ(none.batches.load(), 0);
}
