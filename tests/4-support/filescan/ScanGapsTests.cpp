/*
 * Checks that scans, sizing and home searches count what they could not read or name, and that
 * complete() turns false when they did. What is left out by design is no gap: bind mounts, a depth
 * limit set by the caller, and folders the system keeps private. Tests that lower the descriptor
 * limit or mount folders run again in a child process, as those changes reach beyond a single
 * test. The permission test switches its user in place and must switch back before it checks
 * anything.
 */
#include "ChildTest.h"
#include "NodePaths.h"
#include "ScanTree.h"

#include "mavrel/filescan/DiskScanner.h"
#include "mavrel/filescan/MetadataQuery.h"
#include "mavrel/filescan/ScanProcedures.h"

#include <mavrel/treewalk/TreeWalk.h>

#include <QSet>
#include <QUrl>

#include <sys/stat.h>

using namespace mavrel::filescan;

namespace {

// Answers with fixed rows, as the desktop index would, for every home folder.
struct RowsTracker : TrackerRunner {
    // Set by the test before the search; the query text is ignored, so each query gets these same
    // rows.
    QString rows;
    std::optional<QStringList> recursiveRoots() override { return QStringList{QStringLiteral("$HOME")}; }
    std::optional<QString> query(const QString&) override { return rows; }
    void stop() override {}
};

QString trackerRow(const QString& path, qint64 size)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral(", ") + QString::number(size) + QLatin1Char('\n');
}

} // namespace

TEST(ScanGaps, NamesThatAreNotUtf8AreCountedAsLeftOutInEveryKindOfScan)
{
    ScanTree t;
    t.folder("clean");
    t.file("clean/plain", 3);
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows it.
    t.file("clean/gr\xc3\xbc\xc3\x9f" "e", 4); // valid UTF-8
    // The bytes 0xff, 0xfe and 0xfd never occur in valid UTF-8, so these names cannot be decoded.
    t.file("bad\xff", 40);
    ASSERT_EQ(::mkdir(t.inside("dir\xfe").constData(), 0755), 0);
    t.file("dir\xfe/inside", 7); // below a folder that cannot be named again: not read
    struct Case {
        const char* name;
        QString folder;
        bool buildTree;
        std::shared_ptr<FileCollector> collector;
        qint64 leftOut;
        qint64 bytes;
    };
    // Left out are the bad file and the bad folder, 2 names. The bad file's size is still summed,
    // 3 + 4 + 40 = 47, while the 7 bytes inside the bad folder are missing because it is not read.
    const Case cases[] = {
        {"nodes and a tree", t.root(), true, std::make_shared<FileCollector>(), 2, 47},
        {"sizes only", t.root(), false, std::make_shared<SizeCollector>(), 2, 47},
        {"nothing to leave out", t.root() + "/clean", true, std::make_shared<FileCollector>(), 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskScanner scanner;
        DiskScanSettings settings;
        settings.buildTree = c.buildTree;
        const auto result = scanner.scan(c.folder, {c.collector}, settings);
        EXPECT_EQ(result.gaps.undecodableNames, c.leftOut);
        // The folder with the undecodable name was not read either, but it counts as a name only,
        // not a second time as an unread folder.
        EXPECT_EQ(result.gaps.foldersUnread(), 0);
        EXPECT_EQ(result.complete(), c.leftOut == 0);
        EXPECT_EQ(result.totalBytes, c.bytes);
        if (c.leftOut == 0) {
            EXPECT_TRUE(result.gaps.description().isEmpty());
        } else {
            EXPECT_EQ(result.gaps.description().toStdString(), QStringLiteral("%1 names left out (not valid UTF-8)").arg(c.leftOut).toStdString());
        }
    }
}

TEST(ScanGaps, AGroupOfScansAddsUpWhatEachLeftOut)
{
    ScanTree a, b;
    a.file("one\xff", 1);
    a.file("fine", 1);
    b.file("two\xfe", 1);
    b.file("three\xfd", 1);
    auto group = GroupFileScanProcedure::make({a.root(), b.root()}, {std::make_shared<FileCollector>()});
    mavrel::ops::ProcedureQueue queue;
    queue.add(group);
    ASSERT_TRUE(group->waitUntilFinished(20000));
    ASSERT_TRUE(group->output().success());
    const auto each = group->scanResults();
    ASSERT_EQ(each.size(), 2u);
    EXPECT_EQ(each[0].gaps.undecodableNames, 1);
    EXPECT_EQ(each[1].gaps.undecodableNames, 2);
    // The merged gaps are the sum over the folders, 1 + 2 = 3.
    EXPECT_EQ(group->output().success()->gaps.undecodableNames, 3);
    EXPECT_FALSE(group->output().success()->complete());
}

TEST(ScanGaps, TheSizeOfAnItemAndTheSearchOfTheHomeFolderSayWhatTheyLeftOut)
{
    ScanTree t;
    t.file("fine.iso", 10);
    t.file("odd\xff.iso", 20);
    t.file("odd\xfe.deb", 30);
    struct Case {
        const char* name;
        std::function<ScanGaps()> run;
        qint64 leftOut;
    };
    const Case cases[] = {
        {"size", [&] {
             auto size = SizeProcedure::make(t.root());
             mavrel::ops::ProcedureQueue queue;
             queue.add(size);
             EXPECT_TRUE(size->waitUntilFinished(20000));
             // Unlike totalBytes of a plain scan, this size leaves out files with undecodable
             // names: 10, not 60. The -1 makes a failed procedure show up as a mismatch.
             EXPECT_EQ(size->output().success() ? *size->output().success() : -1, 10); // the files it could name
             return size->gaps();
         }, 2},
        {"home search by walking", [&] {
             WalkMetadataQuery walk;
             // Only .iso is asked for, yet the undecodable .deb counts as a gap too, so the
             // expected number is 2.
             const auto found = walk.run(t.root(), {MetadataPredicate::nameEndsWith({".iso"})}, {});
             EXPECT_EQ(found.size(), 1u);
             // A failed EXPECT does not end the function, so an empty result must not be indexed
             // here.
             EXPECT_EQ(found.empty() ? 0u : found[0].size(), 1u);
             return walk.gaps();
         }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScanGaps gaps = c.run();
        EXPECT_EQ(gaps.undecodableNames, c.leftOut);
        EXPECT_EQ(gaps.complete(), c.leftOut == 0);
    }
}

TEST(ScanGaps, AScanOutOfDescriptorsSaysSoWithCountsAndOneWithEnoughReadsEverything)
{
    // The descriptor limit belongs to the whole process, so the parent only checks the child's
    // verdict, and the rest runs in the child.
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    ScanTree t;
    QByteArray deep = "deep";
    // Builds a chain of 120 nested folders with a 2-byte file in each.
    for (int level = 0; level < 120; ++level) {
        t.folder(deep);
        t.file(deep + "/f", 2);
        deep += "/d";
    }
    t.folder("side/x");
    t.file("side/x/g", 5);
    struct rlimit original {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    struct Case {
        const char* name;
        int spare;
        qint64 items;
        qint64 bytes;
        qint64 outOfDescriptors;
    };
    // The full walk finds 120 folders and 120 files in the chain plus side, side/x and side/x/g:
    // 243 items and 240 + 5 = 245 bytes. With only the root's descriptor, the root's two entries
    // are seen but neither folder can be opened, hence 2 items, 0 bytes and 2 gaps.
    const Case cases[] = {
        // The root's, one per scanner thread, and two for a folder opened one component at a time.
        {"enough for the walk", 2 + 2 * mavrel::filescan::DiskScanner::threadCap(), 120 * 2 + 3, 245, 0},
        {"only the root's", 1, 2, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiskScanner scanner;
        auto all = std::make_shared<FileCollector>();
        // Copies the hard limit unchanged and lowers just the soft one, which a process may raise
        // again up to the hard limit without privileges.
        struct rlimit lowered = original;
        lowered.rlim_cur = mavreltest::descriptorLimitLeaving(c.spare);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const auto result = scanner.scan(t.root(), {all}, {});
        // Restored before the checks, so that reporting a failure and the next row have
        // descriptors to work with.
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
        EXPECT_EQ(result.totalFilesScanned, c.items);
        EXPECT_EQ(result.totalBytes, c.bytes);
        EXPECT_EQ(result.gaps.foldersOutOfDescriptors, c.outOfDescriptors);
        EXPECT_EQ(result.complete(), c.outOfDescriptors == 0);
        if (c.outOfDescriptors != 0) {
            EXPECT_EQ(result.gaps.description().toStdString(),
                      QStringLiteral("%1 folders unread (out of file descriptors)").arg(c.outOfDescriptors).toStdString());
        }
    }
}

TEST(ScanGaps, NoScanOrSearchOfTheHomeFolderReachesIntoABindMount)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    // ~/Documents/bm is bound to a folder outside the home folder, ~/Documents/bound.deb to a file outside it.
    ScanTree t;
    // A bind mount needs an existing target of the same kind, hence the empty folder here and the
    // empty file bound.deb below.
    t.folder("home/Documents/bm");
    t.file("home/Documents/own.iso", 100);
    t.file("home/Documents/bound.deb", 0);
    t.folder("outside/films");
    t.file("outside/films/film.mkv", 300000);
    t.file("outside/disk.iso", 200000);
    t.file("outside.deb", 100000);
    const QString home = t.root() + "/home";
    const std::string base = QFile::encodeName(t.root()).toStdString();
    // Source and target lie on the same file system, so the device number does not change at the
    // mount, and comparing device numbers would not reveal it.
    mavreltest::ChildBindMount folder(base + "/outside", base + "/home/Documents/bm", base);
    mavreltest::ChildBindMount file(base + "/outside.deb", base + "/home/Documents/bound.deb", base);
    if (!folder.mounted() || !file.mounted())
        GTEST_SKIP() << "bind mount: " << folder.error();

    // The folder scan, with the settings every caller starts from.
    auto all = std::make_shared<FileCollector>();
    DiskScanner scanner;
    DiskScanSettings tree;
    tree.buildTree = true;
    const auto result = scanner.scan(home, {all}, tree);
    // Neither mount point is listed, not even as an empty entry, and the 600,000 bytes outside add
    // nothing to the 100 of own.iso.
    EXPECT_EQ(relativePaths(all->files(), home), (QSet<QString>{"Documents", "Documents/own.iso"}));
    EXPECT_EQ(result.totalBytes, 100);
    EXPECT_EQ(result.root->size(), 100);
    // Leaving a mount out is intended, so it is not reported as a gap.
    EXPECT_TRUE(result.complete()) << result.gaps.description().toStdString();

    // The searches of the home folder for installers, disk images and large files: the walk and the index.
    const std::vector<MetadataPredicate> predicates{MetadataPredicate::nameEndsWith({".deb"}), MetadataPredicate::nameEndsWith({".iso"}),
                                                    MetadataPredicate::sizeAbove(50)};
    auto tracker = std::make_shared<RowsTracker>();
    // The index names files below the mount as if they were in the home folder. Their sizes are
    // all above 50, so the large-file search would return them if their paths were not checked.
    tracker->rows = trackerRow(home + "/Documents/bm/films/film.mkv", 300000) + trackerRow(home + "/Documents/bm/disk.iso", 200000)
        + trackerRow(home + "/Documents/bound.deb", 100000) + trackerRow(home + "/Documents/own.iso", 100);
    WalkMetadataQuery walk;
    TrackerMetadataQuery index(tracker);
    struct Case {
        const char* name;
        MetadataQuery* query;
    };
    // Both searches must agree: no .deb, as the only one is a mounted file, and own.iso for the
    // other two predicates, its 100 bytes being above 50.
    for (const Case& c : {Case{"walk", &walk}, Case{"index", &index}}) {
        SCOPED_TRACE(c.name);
        const auto found = c.query->run(home, predicates, {});
        ASSERT_EQ(found.size(), 3u);
        EXPECT_TRUE(found[0].empty());
        EXPECT_EQ(relativePaths(found[1], home), (QSet<QString>{"Documents/own.iso"}));
        EXPECT_EQ(relativePaths(found[2], home), (QSet<QString>{"Documents/own.iso"}));
    }
    // The walk gives the same lists, so without this check a search that never used the index
    // would pass unnoticed.
    EXPECT_TRUE(index.usedIndex());
}

// Folders nested deeper than the scanner reads are said, not silently dropped.
TEST(ScanGaps, FoldersTooDeepToReadAreCounted)
{
    // The chain has maxFolderDepth + 2 folders. Each holds one child at most, and nothing below
    // the refused folder is seen, so the count is 1.
    ScanTree t;
    QByteArray path = "d";
    for (int level = 1; level <= ScannerConstants::maxFolderDepth + 1; ++level)
        path += "/d";
    t.folder(path);
    DiskScanner scanner;
    const auto result = scanner.scan(t.root(), {std::make_shared<FileCollector>()}, {});
    EXPECT_EQ(result.gaps.foldersTooDeep, 1);
    EXPECT_FALSE(result.complete());
    EXPECT_EQ(result.gaps.description().toStdString(), "1 folders not read (nested too deeply)");
    // A limit the caller set is no gap.
    DiskScanSettings limited;
    limited.depthLimit = 3;
    EXPECT_TRUE(scanner.scan(t.root(), {std::make_shared<FileCollector>()}, limited).complete());
}

TEST(ScanGaps, FoldersTheSystemKeepsPrivateByDesignAreNamedByAShortList)
{
    // The listed path must match at the end and on whole components: a prefix such as "/tmp/root"
    // is allowed, but a subfolder, "privateer" or a "private" elsewhere is not. The prefix lets
    // the next test use such a folder inside its own tree.
    const std::pair<const char*, bool> cases[] = {
        {"/var/log/private", true},     {"/var/lib/private", true},      {"/var/cache/private", true},
        {"/var/log/audit", true},       {"/tmp/root/var/log/private", true}, {"/var/log", false},
        {"/var/log/private/sub", false}, {"/var/log/privateer", false},   {"/home/u/private", false},
        {"/var/log/apt", false},
    };
    for (const auto& [path, kept] : cases)
        EXPECT_EQ(keptPrivateByDesign(QString::fromLatin1(path)), kept) << path;
}

// A folder that can be listed but not entered (mode 0444) drops its entries: the scan says so. A folder the
// system keeps private by design, which this user may not open, is no gap. Run as an ordinary user (root reads
// everything): as root the test takes on uid 65534 for the scan.
TEST(ScanGaps, AFolderListedButNotEnteredIsCountedAndAPrivateOneIsNot)
{
    ScanTree t;
    t.folder("open");
    t.file("open/a", 5);
    t.folder("listable");
    t.file("listable/hidden", 9);
    t.folder("var/log/private/service");
    t.folder("locked");
    const bool root = ::geteuid() == 0;
    if (root) {
        // Hands the tree to the uid the scan will run as, so that modes alone decide what it may
        // read. var/log/private is absent from the list on purpose: it has to stay with root.
        for (const QByteArray& p : {QByteArray("open"), QByteArray("open/a"), QByteArray("listable"), QByteArray("listable/hidden"), QByteArray("var"),
                                    QByteArray("var/log"), QByteArray("locked")})
            ASSERT_EQ(::chown(t.inside(p).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(QFile::encodeName(t.root()).constData(), 65534, 65534), 0);
    }
    // Gives 0444: the names can be listed, but without the search bit nothing inside can be looked
    // up.
    ASSERT_EQ(::chmod(t.inside("listable").constData(), 0555 & ~0111), 0);
    // Run as root, this folder is closed to the scanning uid. Run as an ordinary user, it is that
    // user's own and can be read. The expected counts are the same either way.
    ASSERT_EQ(::chmod(t.inside("var/log/private").constData(), 0700), 0);
    ASSERT_EQ(::chmod(t.inside("locked").constData(), 0), 0);
    if (root) {
        ASSERT_EQ(::chown(t.inside("var/log/private").constData(), 0, 0), 0);
        // The group goes first, because after giving up uid 0 the process may no longer change it.
        ASSERT_EQ(::setegid(65534), 0);
        ASSERT_EQ(::seteuid(65534), 0);
    }
    DiskScanner scanner;
    const auto result = scanner.scan(t.root(), {std::make_shared<FileCollector>()}, {});
    if (root) {
        // Reverse order: uid 0 must be back before the group can be restored.
        ASSERT_EQ(::seteuid(0), 0);
        ASSERT_EQ(::setegid(0), 0);
    }
    ::chmod(t.inside("listable").constData(), 0755);
    ::chmod(t.inside("locked").constData(), 0755);
    EXPECT_EQ(result.gaps.foldersUnenterable, 1);
    EXPECT_EQ(result.gaps.foldersDenied, 1) << "the locked folder, not the private one";
    // The sum of both kinds: listable could not be entered, locked could not be opened.
    EXPECT_EQ(result.gaps.foldersUnread(), 2);
}

// A home whose cache folder is the user's own link to another folder: the scan reads that folder.
TEST(ScanGaps, ACacheFolderThatIsTheUsersOwnLinkIsScannedThere)
{
    ScanTree t;
    t.folder("home");
    t.folder("data/cache/app");
    t.file("data/cache/app/blob", 40);
    // Sets the modes explicitly, so the umask has no say in them.
    for (const char* f : {"home", "data", "data/cache"})
        ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
    // A relative target is resolved from the folder that holds the link, so from home it leads to
    // data/cache beside it.
    t.link("../data/cache", "home/.cache");
    const QString cache = t.root() + "/home/.cache";
    DiskScanner scanner;
    auto all = std::make_shared<FileCollector>();
    const auto result = scanner.scan(cache, {all}, {});
    // The nodes keep the path of the link, home/.cache, rather than that of the folder it points
    // to; relativePaths cuts by length and would otherwise give wrong names.
    EXPECT_EQ(relativePaths(all->files(), cache), (QSet<QString>{"app", "app/blob"}));
    EXPECT_EQ(result.totalBytes, 40);
    EXPECT_TRUE(result.complete()) << result.gaps.description().toStdString();
}
