/*
 * Checks nodes, collectors and the metadata query on nodes made by hand, without walking a folder.
 * A node is built from a path, a parent, a size and a type, then handed to a collector's process,
 * and what the collector kept is read back from files. The query runs the same way over a fixed
 * list of nodes, which makes its exclusions, limits and order exact.
 */
#include "mavrel/filescan/FileCollector.h"
#include "mavrel/filescan/MetadataQuery.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace mavrel::filescan;

TEST(FileNode, NamesExtensionsAndParents)
{
    auto root = FileNode::make("/", nullptr, 0, NodeType::directory);
    EXPECT_EQ(root->name(), "/");
    EXPECT_EQ(root->fileExtension(), "");
    auto a = FileNode::make("/a", root, 0, NodeType::directory);
    auto b = FileNode::make("/a/b", a, 0, NodeType::directory);
    auto f = FileNode::make("/a/b/archive.tar.gz", b, 3, NodeType::file);
    EXPECT_EQ(f->fileExtension(), "gz");
    // Nearest parent first: "/a/b", "/a", "/".
    ASSERT_EQ(f->allParents().size(), 3u);
    EXPECT_EQ(f->allParents().front(), b);
    EXPECT_TRUE(root->allParents().empty());
    // This drops the last owner of "/a", since a child does not keep its parent alive. The walk
    // from f then finds "/a/b", still held by b, and stops there.
    a.reset();
    EXPECT_EQ(f->allParents().size(), 1u); // the walk ends at a parent that is gone
    // A directory's url gains a trailing slash that its path does not have.
    EXPECT_EQ(b->url(), "/a/b/");
    EXPECT_EQ(FileNode::make("/nonexistent/x.txt", nullptr, 0, NodeType::file)->kind(), "");
    // An unknown code falls back to none, while an unknown raw value gives no type at all.
    EXPECT_EQ(nodeTypeFromCode(42), NodeType::none);
    EXPECT_FALSE(nodeTypeFromRaw(11).has_value());
    // The two nodes differ in parent and size but share a path, and the set keeps one: neither
    // parent nor size takes part in equality.
    std::unordered_set<FileNode::Ptr, FileNodeHash, FileNodeEqual> set{f, FileNode::make("/a/b/archive.tar.gz", nullptr, 0, NodeType::file)};
    EXPECT_EQ(set.size(), 1u);
}

TEST(Collectors, RulesByKind)
{
    const auto file = [](const char* p) { return FileNode::make(p, nullptr, 1, NodeType::file); };
    const auto dir = [](const char* p) { return FileNode::make(p, nullptr, 0, NodeType::directory); };
    struct Case {
        std::shared_ptr<FileCollector> collector;
        FileNode::Ptr node;
        bool accepted;
    };
    // Each row needs a collector of its own, because acceptance is read as exactly one kept file
    // after one process call. The near misses carry the rules: ".deb" has nothing before its
    // suffix, and "Attachments-old" is not the folder "Attachments".
    const Case cases[] = {
        {std::make_shared<NonDirectoryCollector>(), file("/x/.DS_Store"), true},
        {std::make_shared<NonDSStoreFileCollector>(), file("/x/.DS_Store"), false},
        {std::make_shared<ApplicationCollector>(), dir("/x/Editor.app"), true},
        {std::make_shared<ApplicationCollector>(), file("/x/Editor.APP"), false},
        {std::make_shared<PackageCollector>(), file("/d/tool.AppImage"), false}, // the program itself, no installer
        {std::make_shared<PackageCollector>(), file("/d/tool.deb"), true},
        {std::make_shared<PackageCollector>(), file("/d/.deb"), false},
        {std::make_shared<DiskImageCollector>(), file("/d/distro.iso"), true},
        {std::make_shared<DiskImageCollector>(), file("/d/photo.jpg"), false},
        {std::make_shared<MailAttachmentCollector>(), file("/m/Attachments/1/report.pdf"), true},
        {std::make_shared<MailAttachmentCollector>(), dir("/m/Attachments"), false},
        {std::make_shared<MailAttachmentCollector>(), file("/m/Attachments-old/report.pdf"), false},
    };
    for (const Case& c : cases) {
        c.collector->process(c.node);
        EXPECT_EQ(c.collector->files().size() == 1, c.accepted) << c.node->path().toStdString() << " " << c.collector->identifier().toStdString();
    }
    // Sums sizes and keeps no nodes: two files of 1 byte give 2 and an empty list.
    SizeCollector size;
    size.process(file("/a"));
    size.process(file("/b"));
    EXPECT_EQ(size.totalSize(), 2);
    EXPECT_TRUE(size.files().empty());
    SearchFileCollector none({[](const FileNode&) { return false; }});
    none.process(file("/a"));
    // A node the filter turns down still counts as evaluated.
    EXPECT_EQ(none.evaluatedCount(), 1);
    EXPECT_TRUE(none.files().empty());
    EXPECT_TRUE(MailAttachmentCollector() == FileCollector());
    for (auto o : {FileCollectorOption::files, FileCollectorOption::packages, FileCollectorOption::xcodeArchives})
        EXPECT_EQ(makeCollector(o)->identifier(), rawValue(o));
    // There is no option for "size", although a SizeCollector exists.
    EXPECT_FALSE(fileCollectorOptionFromRaw("size").has_value());
}

TEST(MetadataQuery, ExcludesCloudFoldersAndSortsLargestFirst)
{
    const QString home = "/home/u";
    const auto file = [](const QString& p, qint64 s) { return FileNode::make(p, nullptr, s, NodeType::file); };
    FixtureMetadataQuery query({file(home + "/a.deb", 10), file(home + "/Dropbox/b.deb", 20), file(home + "/OneDriveOld/c.deb", 30),
                                file(home + "/Documents/OneDrive/big.bin", 500'000'000), file(home + "/exact.bin", 100'000'000),
                                file(home + "/over.bin", 100'000'001), file(home + "/z.DEB", 40)});
    // Gives one list per predicate, in the order of the predicates. The size bound is strict:
    // 100,000,000 stays out and 100,000,001 is in.
    const auto out = query.run(home, {MetadataPredicate::nameEndsWith({".deb"}), MetadataPredicate::sizeAbove(100'000'000)}, {});
    ASSERT_EQ(out.size(), 2u);
    // Four names end in .deb, but those in Dropbox and OneDriveOld are dropped, so an exclusion
    // also covers a longer folder name. "z.DEB" shows that case is ignored, and its 40 bytes put
    // it ahead of the 10 of "a.deb".
    ASSERT_EQ(out[0].size(), 2u);
    EXPECT_EQ(out[0][0]->name(), "z.DEB");
    EXPECT_EQ(out[0][1]->name(), "a.deb");
    // big.bin is far above the limit but lies in a OneDrive folder below Documents, so the
    // exclusion is not confined to the top of the home folder.
    ASSERT_EQ(out[1].size(), 1u);
    EXPECT_EQ(out[1][0]->name(), "over.bin");
}
