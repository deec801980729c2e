/*
 * Drives the callback-based scanner and the queued scan procedures over small trees built with
 * ScanTree. The scanner hands over its result through an end callback, so the tests pump main
 * events until that callback has run. The procedures are waited for directly and read through
 * their output. In both cases the expected names and counts come from the tree laid out at the top
 * of each test.
 */
#include "LogCapture.h"
#include "ScanTree.h"

#include "mavrel/filescan/FileScanner.h"

#include <tolvane/Dispatch.h>

#include <QSet>

using namespace mavrel::filescan;

namespace {

// Reduces nodes to their last path component, so results compare without regard to order. Equal
// names from different folders collapse into one entry.
QSet<QString> scannerNames(const std::vector<FileNode::Ptr>& nodes)
{
    QSet<QString> out;
    for (const auto& n : nodes)
        out.insert(n->name());
    return out;
}

} // namespace

TEST(FileScanner, ReportsMatchesOnTheMainThreadAndCanStartAgain)
{
    ScanTree t;
    t.folder("a/Tool.app/Contents");
    t.file("a/Tool.app/Contents/inside.iso", 5);
    t.file("a/disk.iso", 10);
    t.file("notes.txt", 1);
    t.folder("outside");
    t.file("outside/far.iso", 3);
    t.link(t.inside("outside"), "a/link");
    auto scanner = FileScanner::make(t.root() + "/a", {[](const FileNode& n) { return n.name().endsWith(".iso"); }});
    std::vector<FileNode::Ptr> found;
    // Starts below any real count, so the later comparison with the number of matches fails if the
    // callback never stored one.
    qint64 scanned = -1;
    int finishes = 0;
    scanner->setCallbacks({{}, [&](const std::vector<FileNode::Ptr>& files, qint64 count) {
                               found = files;
                               scanned = count;
                               ++finishes;
                           }});
    for (int round = 0; round < 2; ++round) {
        scanner->start();
        scanner->start(); // refused while running
        // One finish per round: round 0 waits for 1, round 1 for 2.
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return finishes == round + 1; }, std::chrono::milliseconds(10000)));
        // Bundles are entered, the link out of the folder is not followed.
        EXPECT_EQ(scannerNames(found), (QSet<QString>{"inside.iso", "disk.iso"}));
        EXPECT_GE(scanned, qint64(found.size()));
        EXPECT_FALSE(scanner->isRunning());
    }
    // No events are pumped between start and stop, so stop itself has to leave the scanner idle.
    scanner->start();
    scanner->stop();
    EXPECT_FALSE(scanner->isRunning());
    scanner->stop(); // idle: nothing happens
    // After a stop the scanner starts again, and the new search reports its end.
    const int before = finishes;
    {
        // Taken, not refused as running (a search this small may already be over when start returns).
        kittest::ScopedLog log;
        scanner->start();
        // The logged refusal is the sign of a rejected start; isRunning could not tell, as a quick
        // search may have ended already.
        EXPECT_EQ(log.capture->count(QStringLiteral("File Scanner is already running")), 0);
    }
    // The scanner must also be idle, so a finish that arrives while the new search still runs does
    // not end the wait.
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return finishes > before && !scanner->isRunning(); }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(scannerNames(found), (QSet<QString>{"inside.iso", "disk.iso"}));
}

TEST(ScanProcedures, GroupScanMergesTotalsAndDiskMapBuildsTheTree)
{
    ScanTree t;
    t.folder("one/sub");
    t.file("one/sub/x", 4);
    t.folder("two");
    t.file("two/y", 6);
    t.file("two/z", 7);
    auto all = std::make_shared<FileCollector>();
    // One collector serves all three folders. The missing one does not fail the group; it gives a
    // result with nothing scanned.
    auto group = GroupFileScanProcedure::make({t.root() + "/one", t.root() + "/two", t.root() + "/missing"}, {all});
    auto map = std::make_shared<DiskMapProcedure>(t.root() + "/two");
    mavrel::ops::ProcedureQueue queue(1);
    queue.add({group, map});
    // Only map is waited for, yet group must be finished on the next line, so the test relies on
    // the queue completing them in the order given.
    ASSERT_TRUE(map->waitUntilFinished(10000));
    ASSERT_TRUE(group->isFinished());
    ASSERT_TRUE(group->output().success());
    const auto results = group->scanResults();
    ASSERT_EQ(results.size(), 3u);
    // Folders count as well as files, but not the scanned folder itself: "sub" and "x" make 2
    // here, "y" and "z" make 2 in the next, and the merged total is 2 + 2 + 0 = 4.
    EXPECT_EQ(results[0].totalFilesScanned, 2);
    EXPECT_EQ(results[1].totalFilesScanned, 2);
    EXPECT_EQ(results[2].totalFilesScanned, 0);
    EXPECT_EQ(group->output().success()->totalFilesScanned, 4);
    EXPECT_FALSE(group->output().success()->root);
    EXPECT_EQ(scannerNames(all->files()), (QSet<QString>{"sub", "x", "y", "z"}));
    ASSERT_TRUE(map->output().success());
    ASSERT_TRUE(map->output().success()->root);
    EXPECT_EQ(map->output().success()->totalFilesScanned, 2);

    // A group cancelled before it ran still sets its output: nothing scanned, no time taken.
    auto never = GroupFileScanProcedure::make({t.root() + "/one"}, {std::make_shared<FileCollector>()});
    // Never added to a queue: the cancel alone has to finish it, or the wait below runs into its
    // timeout.
    never->cancel();
    ASSERT_TRUE(never->waitUntilFinished(10000));
    ASSERT_TRUE(never->output().success());
    EXPECT_EQ(never->output().success()->totalFilesScanned, 0);
    EXPECT_EQ(never->output().success()->elapsed, 0.0);
}
