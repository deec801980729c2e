#include "NodePaths.h"
#include "ReferenceWalk.h"

#include "mavrel/filescan/DiskScanner.h"
#include "mavrel/filescan/ScanProcedures.h"

#include <QFileInfo>
#include <QSet>

#include <thread>

#include <sys/stat.h>

using namespace mavrel::filescan;

namespace {

// A tree with hostile entries: a link loop, links out of the root (to a file and a folder), a name with a
// newline, a name that is "..." and one with a backslash; and a folder outside that must never be read.
void buildHostileTree(const ScanTree& t, const ScanTree& outside)
{
    outside.folder("secret");
    outside.file("secret/outside.bin", 5000);
    t.folder("a/b");
    t.file("a/one.txt", 10);
    t.file("a/b/two.txt", 20);
    t.file("line\nbreak.txt", 30);
    t.file("...", 40);
    t.file("back\\slash", 50);
    t.link("loop", "loop");
    t.link(".", "a/b/self");
    t.link(QFile::encodeName(outside.root()) + "/secret", "escape");
    t.link(QFile::encodeName(outside.root()) + "/secret/outside.bin", "escape-file");
}

// 40 folders of 100 one-byte files: 4,040 items, long enough to stop part-way.
void fillWideTree(const ScanTree& t)
{
    for (int d = 0; d < 40; ++d) {
        const QByteArray folder = "d" + QByteArray::number(d);
        t.folder(folder);
        for (int f = 0; f < 100; ++f)
            t.file(folder + "/f" + QByteArray::number(f), 1);
    }
}

} // namespace

TEST(DiskScanner, NeverFollowsLinksAndKeepsHostileNames)
{
    ScanTree t, outside;
    buildHostileTree(t, outside);
    auto all = std::make_shared<FileCollector>();
    DiskScanner scanner;
    DiskScanSettings settings;
    settings.buildTree = true;
    const auto result = scanner.scan(t.root(), {all}, settings);
    EXPECT_EQ(relativePaths(all->files(), t.root()),
              (QSet<QString>{"a", "a/b", "a/one.txt", "a/b/two.txt", "line\nbreak.txt", "...", "back\\slash"}));
    EXPECT_EQ(result.totalFilesScanned, 7);
    // Links count with their own (small) sizes, never with their targets'.
    EXPECT_LT(result.root->size(), 1000);
    EXPECT_GE(result.root->size(), 150);
    for (const auto& n : all->files())
        EXPECT_FALSE(n->path().contains(outside.root()));
}

// A root behind a link anyone could have placed (in a folder all may write) is not read, and the scan says so.
TEST(DiskScanner, RootThatIsAnotherOnesLinkOrAFileOrMissingYieldsNothing)
{
    ScanTree t, outside;
    outside.file("f", 10);
    t.link(QFile::encodeName(outside.root()), "link-root");
    t.file("plain", 10);
    ASSERT_EQ(::chmod(QFile::encodeName(t.root()).constData(), 0777), 0);
    const std::pair<QString, qint64> cases[] = {{t.root() + "/link-root", 1}, {t.root() + "/plain", 0}, {t.root() + "/missing", 0}};
    for (const auto& [root, behindLinks] : cases) {
        auto all = std::make_shared<FileCollector>();
        DiskScanner scanner;
        const auto result = scanner.scan(root, {all}, {});
        EXPECT_EQ(result.totalFilesScanned, 0) << root.toStdString();
        EXPECT_TRUE(all->files().empty());
        EXPECT_TRUE(result.root->children().empty());
        EXPECT_EQ(result.gaps.foldersBehindLinks, behindLinks) << root.toStdString();
    }
}

TEST(DiskScanner, DepthBundleAndTreeRules)
{
    ScanTree t;
    t.folder("x/y/z");
    t.file("x/y/z/deep", 100);
    t.file("x/top", 1);
    t.folder("Tool.app/Contents");
    t.file("Tool.app/Contents/bin", 7);
    struct Case {
        std::optional<int> depth;
        bool bundles;
        QSet<QString> expected;
    };
    const Case cases[] = {
        {1, false, {"x", "Tool.app"}},
        {0, false, {"x", "Tool.app"}},
        {2, false, {"x", "Tool.app", "x/y", "x/top"}},
        {2, true, {"x", "Tool.app", "x/y", "x/top", "Tool.app/Contents"}},
        {std::nullopt, false, {"x", "Tool.app", "x/y", "x/top", "x/y/z", "x/y/z/deep"}},
        {std::nullopt, true, {"x", "Tool.app", "x/y", "x/top", "x/y/z", "x/y/z/deep", "Tool.app/Contents", "Tool.app/Contents/bin"}},
    };
    for (const Case& c : cases) {
        auto all = std::make_shared<FileCollector>();
        DiskScanner scanner;
        DiskScanSettings s;
        s.depthLimit = c.depth;
        s.searchBundles = c.bundles;
        scanner.scan(t.root(), {all}, s);
        EXPECT_EQ(relativePaths(all->files(), t.root()), c.expected) << c.depth.value_or(-1) << c.bundles;
    }
    // With a tree, a folder's size is the sum of everything below it; without, folders stay 0.
    DiskScanSettings tree;
    tree.buildTree = true;
    tree.searchBundles = true;
    DiskScanner scanner;
    const auto withTree = scanner.scan(t.root(), {}, tree);
    EXPECT_EQ(withTree.root->size(), 108);
    const auto flat = scanner.scan(t.root(), {}, {});
    EXPECT_EQ(flat.root->size(), 0);
    EXPECT_TRUE(flat.root->children().empty());
}

TEST(DiskScanner, StopEndsTheRunAndTheScannerStartsAgain)
{
    ScanTree t;
    fillWideTree(t);
    auto all = std::make_shared<FileCollector>();
    DiskScanner scanner;
    // Stopped from the first progress report: the run ends early and reports what it found.
    std::atomic<bool> stopped{false};
    all->setDidCollectFileCallback([&](const std::vector<FileNode::Ptr>& files) {
        if (files.size() == 50 && !stopped.exchange(true))
            scanner.stop();
    });
    const auto partial = scanner.scan(t.root(), {all}, {});
    EXPECT_TRUE(stopped.load());
    EXPECT_LT(partial.totalFilesScanned, 4040);
    EXPECT_EQ(static_cast<qint64>(all->files().size()), partial.totalFilesScanned);
    auto again = std::make_shared<SizeCollector>();
    const auto full = scanner.scan(t.root(), {again}, {});
    EXPECT_EQ(full.totalFilesScanned, 4040);
    EXPECT_EQ(again->totalSize(), 4000);
}

TEST(DiskScanner, AStopBeforeTheFirstScanEndsItAndTheNextStartsAfresh)
{
    ScanTree t;
    fillWideTree(t);
    DiskScanner scanner;
    scanner.stop(); // a cancel that came between the scanner's making and its run
    const auto stopped = scanner.scan(t.root(), {}, {});
    EXPECT_TRUE(scanner.isCancelled());
    EXPECT_LT(stopped.totalFilesScanned, 4040);
    const auto full = scanner.scan(t.root(), {}, {});
    EXPECT_FALSE(scanner.isCancelled());
    EXPECT_EQ(full.totalFilesScanned, 4040);
}

// The caller's own stop ends a scan: one asked between two scans of a scanner (whose stop() then finds no run to
// end) as the next begins, and one asked while the walk runs, which the scanning thread looks at as it waits.
TEST(DiskScanner, TheCallersStopEndsTheScanAsItBeginsAndWhileItWalks)
{
    ScanTree t;
    fillWideTree(t);
    DiskScanner scanner;
    ASSERT_EQ(scanner.scan(t.root(), {}, {}).totalFilesScanned, 4040);
    std::atomic<bool> asked{true};
    scanner.stop(); // between two scans: nothing to end
    DiskScanSettings settings;
    settings.stop = [&asked] { return asked.load(); };
    const auto before = scanner.scan(t.root(), {}, settings);
    EXPECT_TRUE(scanner.isCancelled());
    EXPECT_LT(before.totalFilesScanned, 4040);

    // A walk held at its first file until the stop has been looked at again after the scan began.
    std::atomic<int> looks{0};
    settings.stop = [&looks] { return ++looks >= 2; };
    auto held = std::make_shared<FileCollector>();
    std::atomic<bool> holding{false};
    held->setDidCollectFileCallback([&](const std::vector<FileNode::Ptr>&) {
        if (holding.exchange(true))
            return;
        // Bounded, so that a stop never looked at fails the test rather than hang it.
        for (int i = 0; i < 60000 && looks.load() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    scanner.scan(t.root(), {held}, settings);
    EXPECT_GE(looks.load(), 2);
    EXPECT_TRUE(scanner.isCancelled()) << "the walk ran to its end";
}

TEST(DiskScanner, ProgressReportsItemsBytesAndFolder)
{
    ScanTree t;
    t.folder("p");
    t.file("p/a", 300);
    std::vector<ScanProgress> seen;
    DiskScanner scanner([&](const ScanProgress& p) { seen.push_back(p); });
    scanner.scan(t.root(), {}, {});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().items, 2);
    EXPECT_EQ(seen.back().bytes, 300);
    EXPECT_FALSE(seen.back().folder.isEmpty());
}

// Asked while the walk reads a folder, the progress names that folder: at the first folder and at every later one.
TEST(DiskScanner, ProgressAskedDuringTheWalkNamesTheFolderBeingRead)
{
    ScanTree t;
    t.file("top", 1);
    t.folder("p");
    t.file("p/a", 2);
    t.folder("q/r");
    t.file("q/r/b", 3);
    auto all = std::make_shared<FileCollector>();
    DiskScanner scanner;
    std::vector<std::pair<QString, QString>> named; // a file's folder, and the folder the progress named then
    all->setDidCollectFileCallback([&](const std::vector<FileNode::Ptr>& files) {
        named.emplace_back(QFileInfo(files.back()->path()).path(), scanner.progress().folder);
    });
    DiskScanSettings settings;
    settings.onCallingThread = true; // one folder read at a time: the one named is the one being read
    scanner.scan(t.root(), {all}, settings);
    ASSERT_EQ(named.size(), 6u); // three files and three folders
    for (const auto& [folder, progress] : named)
        EXPECT_EQ(progress, folder);
}

TEST(ScanProcedures, CancelledFileScanKeepsPartialOutputAndFinishesWithCancellation)
{
    ScanTree t;
    t.file("a", 1);
    mavrel::ops::ProcedureQueue queue;
    auto all = std::make_shared<FileCollector>();
    auto scan = std::make_shared<FileScanProcedure>(t.root(), std::vector<std::shared_ptr<FileCollector>>{all});
    scan->cancel();
    queue.add(scan);
    ASSERT_TRUE(scan->waitUntilFinished(20000));
    EXPECT_EQ(scan->error(), mavrel::ops::ProcedureError::cancelled());
}

TEST(ScanProcedures, SimpleScanKeysFilesByCollectorAndSizeAddsUp)
{
    ScanTree t;
    t.file("setup.deb", 10);
    t.file("disk.ISO", 20);
    t.file("notes.txt", 30);
    t.folder("sub");
    t.file("sub/inner.rpm", 40);
    mavrel::ops::ProcedureQueue queue(1);
    using O = FileCollectorOption;
    auto simple = SimpleFileScanProcedure::make(t.root(), {O::files, O::packages, O::diskImages}, 1);
    auto size = SizeProcedure::make(t.root());
    queue.add({simple, size});
    ASSERT_TRUE(size->waitUntilFinished(20000));
    ASSERT_TRUE(simple->isFinished());
    const auto out = simple->output();
    ASSERT_TRUE(out.success());
    EXPECT_EQ(relativePaths(out.success()->value("files"), t.root()), (QSet<QString>{"setup.deb", "disk.ISO", "notes.txt"}));
    EXPECT_EQ(relativePaths(out.success()->value("packages"), t.root()), (QSet<QString>{"setup.deb"}));
    EXPECT_EQ(relativePaths(out.success()->value("diskImages"), t.root()), (QSet<QString>{"disk.ISO"}));
    ASSERT_TRUE(size->output().success());
    EXPECT_EQ(*size->output().success(), 100);
}

TEST(DiskScanner, MeasuringWithoutNodesCountsWhatAScanWithNodesCounts)
{
    ScanTree t;
    t.folder("d/e");
    t.file("d/plain", 10);
    t.file("d/e/gr\xc3\xbc\xc3\x9f" "e", 20); // UTF-8
    t.file("d/e/bad\xff", 40);          // not UTF-8: cannot be addressed again, so never counted as an item
    t.link("plain", "d/link");
    auto sizeOnly = std::make_shared<SizeCollector>();
    DiskScanner scanner;
    const auto fast = scanner.scan(t.root(), {sizeOnly}, {});
    auto sizeWithNodes = std::make_shared<SizeCollector>();
    auto all = std::make_shared<FileCollector>();
    const auto slow = scanner.scan(t.root(), {sizeWithNodes, all}, {});
    EXPECT_EQ(fast.totalFilesScanned, slow.totalFilesScanned);
    EXPECT_EQ(sizeOnly->totalSize(), sizeWithNodes->totalSize());
    EXPECT_EQ(sizeOnly->totalSize(), 30);
    EXPECT_EQ(slow.totalFilesScanned, 4);
    EXPECT_EQ(fast.totalBytes, slow.totalBytes);
}

TEST(DiskScanner, EveryShapeCountsAndSumsWhatTheReferenceWalkFinds)
{
    for (const auto& shape : fixtureTreeShapes()) {
        SCOPED_TRACE(shape.name);
        ScanTree t;
        shape.build(t);
        ReferenceListing reference;
        referenceWalk(QFile::encodeName(t.root()).toStdString(), "", reference);
        QSet<QString> nodes;
        qint64 bytes = 0;
        for (const auto& [path, e] : reference) {
            if (e.type != DT_DIR)
                bytes += e.size;
            const QString name = QFile::decodeName(QByteArray::fromStdString(path));
            // Names that cannot be addressed again become no node.
            if ((e.type == DT_DIR || e.type == DT_REG) && QFile::encodeName(name) == QByteArray::fromStdString(path))
                nodes.insert(name.mid(1));
        }
        DiskScanner scanner;
        auto measured = std::make_shared<SizeCollector>();
        const auto fast = scanner.scan(t.root(), {measured}, {});
        auto all = std::make_shared<FileCollector>();
        DiskScanSettings tree;
        tree.buildTree = true;
        const auto full = scanner.scan(t.root(), {all}, tree);
        EXPECT_EQ(fast.totalFilesScanned, nodes.size());
        EXPECT_EQ(full.totalFilesScanned, nodes.size());
        EXPECT_EQ(relativePaths(all->files(), t.root()), nodes);
        EXPECT_EQ(fast.totalBytes, bytes);
        EXPECT_EQ(full.totalBytes, bytes);
        EXPECT_EQ(full.root->size(), bytes);
        qint64 regularBytes = 0;
        for (const auto& n : all->files())
            regularBytes += n->isDirectory() ? 0 : n->size();
        EXPECT_EQ(measured->totalSize(), regularBytes);
    }
}
