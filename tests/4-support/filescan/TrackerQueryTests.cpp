/*
 * Checks disk search through a desktop index, from the SPARQL text it builds and the rows it
 * parses to the final node lists. FakeTracker stands in for the index: a test sets its roots and
 * answer first, then run() receives the home folder and the shared predicates and returns one list
 * per predicate. Files in a temporary ScanTree decide what is really there, so index rows are only
 * candidates. usedIndex() tells whether the lists came from the index or from walking the folders.
 */
#include "ScanTree.h"

#include "mavrel/filescan/MetadataQuery.h"

#include <QUrl>

#include <sys/stat.h>

using namespace mavrel::filescan;

namespace {

// Answers like the index would, and records what it was asked.
struct FakeTracker : TrackerRunner {
    // Left unset, the roots mean that the index cannot be asked, and an unset answer means that
    // the query failed.
    std::optional<QStringList> roots;
    std::optional<QString> answer;
    QStringList queries;
    bool stopped = false;
    std::optional<QStringList> recursiveRoots() override { return roots; }
    std::optional<QString> query(const QString& sparql) override
    {
        // Recorded before answering, so a failing query counts too.
        queries << sparql;
        return answer;
    }
    void stop() override { stopped = true; }
};

// Reduces nodes to "name=size" texts, so one comparison covers which files were found, their order
// and the size each node carries.
QStringList trackerNames(const std::vector<FileNode::Ptr>& nodes)
{
    QStringList out;
    for (const auto& n : nodes)
        out << QStringLiteral("%1=%2").arg(n->name()).arg(n->size());
    return out;
}

// The order matters: found[0] holds the ".iso" matches and found[1] the files above 1000 bytes.
const std::vector<MetadataPredicate> trackerPredicates{MetadataPredicate::nameEndsWith({".iso"}), MetadataPredicate::sizeAbove(1000)};

} // namespace

TEST(TrackerQuery, TheQueryIsScopedToTheHomeFolderAndEscaped)
{
    const QString q = trackerSparql("/home/a \"b\"", trackerPredicates);
    // The blank becomes %20 and the quote %22. The closing slash keeps a sibling folder whose name
    // merely begins like the home folder out of the match.
    EXPECT_TRUE(q.contains(R"(STRSTARTS(?url, "file:///home/a%20%22b%22/"))")) << q.toStdString();
    EXPECT_TRUE(q.contains(R"(STRENDS(LCASE(?name), ".iso"))"));
    EXPECT_TRUE(q.contains("?size > 1000"));
    EXPECT_TRUE(q.contains("ORDER BY DESC(?size)"));
    // The quote in the suffix must come out with a backslash, so the rest stays inside the string
    // literal. DELETE turns to lower case because the suffix is compared with LCASE(?name).
    const QString hostile = trackerSparql("/h", {MetadataPredicate::nameEndsWith({"\") } DELETE { ?x ?y ?z } #"})});
    EXPECT_TRUE(hostile.contains(R"(STRENDS(LCASE(?name), "\") } delete { ?x ?y ?z } #"))")) << hostile.toStdString();
    // Without predicates the filter is false, so the query matches nothing instead of the whole
    // home.
    EXPECT_TRUE(trackerSparql("/h", {}).contains("&& (false)"));
}

TEST(TrackerQuery, RowsAreReadFromTheToolsOutput)
{
    const auto rows = trackerParseRows("Results:\n"
                                       "  file:///home/u/disk.iso, 5000\n"
                                       "  file:///home/u/a,b%20c.iso, 7\n"    // a comma and an encoded blank in the name
                                       "  file:///home/u/x%0Ay.iso, 9\n"
                                       "  file:///home/u/../../etc/shadow, 3\n"
                                       "  http://example/x.iso, 4\n"
                                       "  file:///home/u/neg.iso, -1\n"
                                       "  file:///home/u/nosize.iso, \n"
                                       "garbage\n");
    // Three rows survive, with their paths decoded: %20 to a blank and %0A to a line break.
    // Dropped are the header, the path with "..", the http address, the negative size, the missing
    // size and the line without a row.
    const std::vector<std::pair<QString, qint64>> expected{
        {"/home/u/disk.iso", 5000}, {"/home/u/a,b c.iso", 7}, {"/home/u/x\ny.iso", 9}};
    EXPECT_EQ(rows, expected);
    // The home counts as covered by "$HOME" or by its own path, even with a closing slash; indexed
    // subfolders are not enough.
    EXPECT_TRUE(trackerCoversHome({"&DOWNLOAD", "$HOME"}, "/home/u"));
    EXPECT_TRUE(trackerCoversHome({"/home/u/"}, "/home/u"));
    EXPECT_FALSE(trackerCoversHome({"&DOWNLOAD", "&DOCUMENTS", "/home/u/Music"}, "/home/u"));
}

TEST(TrackerQuery, TheIndexIsUsedWhenItCoversHomeAndCheckedOnDisk)
{
    ScanTree t;
    t.folder("home/u/Videos");
    t.file("home/u/Videos/big.iso", 500);
    t.file("home/u/Videos/huge.bin", 2000);
    t.folder("home/u/Videos/folder.iso");
    t.folder("outside");
    t.file("outside/other.iso", 800);
    // The target comes first, then the place of the link: home/u/linked leads to the folder
    // outside.
    t.link(t.inside("outside"), "home/u/linked");
    const QString home = t.root() + "/home/u";
    auto fake = std::make_shared<FakeTracker>();
    fake->roots = QStringList{"$HOME"};
    const QString url = QUrl::fromLocalFile(t.root()).toString(QUrl::FullyEncoded);
    fake->answer = "Results:\n" + url + "/home/u/Videos/big.iso, 1\n"   // the index is behind: the size is the disk's
                   + url + "/home/u/Videos/huge.bin, 2000\n"
                   + url + "/home/u/Videos/gone.iso, 900\n"              // deleted since indexed
                   + url + "/home/u/Videos/folder.iso, 4096\n"           // not a regular file
                   + url + "/home/u/linked/other.iso, 800\n"             // below a link out of home
                   + url + "/outside/other.iso, 800\n";                  // outside home
    TrackerMetadataQuery query(fake);
    const auto found = query.run(home, trackerPredicates, {});
    EXPECT_TRUE(query.usedIndex());
    // The index says 1 for big.iso but the disk says 500, so it matches the suffix and not the
    // size limit. huge.bin, with 2000, is the reverse.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(trackerNames(found[0]), QStringList{"big.iso=500"});
    EXPECT_EQ(trackerNames(found[1]), QStringList{"huge.bin=2000"});
    query.stop();
    EXPECT_TRUE(fake->stopped);
}

// A home reached through the user's own link (kept on another disk) is answered from the index as the walk would
// read it; behind a link in a folder others may write nothing is, and a link below the home is still not followed.
TEST(TrackerQuery, AHomeReachedThroughTheUsersOwnLinkIsAnswered)
{
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "the user's own link" : "a link in a folder others may write");
        ScanTree t;
        t.folder("disk/u/Videos");
        t.file("disk/u/Videos/big.iso", 5000);
        t.folder("outside");
        t.file("outside/other.iso", 8000);
        // Relative to disk/u, this leads up to the tree's root and into outside, so the link
        // leaves the home.
        t.link("../../outside", "disk/u/linked");
        t.folder("home");
        // Modes are set explicitly, so the outcome does not depend on the umask.
        for (const char* f : {"disk", "disk/u"})
            ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
        // With 0777, other users could swap the link home/u that lies in this folder.
        ASSERT_EQ(::chmod(t.inside("home").constData(), own ? 0755 : 0777), 0);
        t.link("../disk/u", "home/u");
        const QString home = t.root() + "/home/u";
        auto fake = std::make_shared<FakeTracker>();
        fake->roots = QStringList{"$HOME"};
        const QString url = QUrl::fromLocalFile(home).toString(QUrl::FullyEncoded);
        fake->answer = "Results:\n" + url + "/Videos/big.iso, 5000\n" + url + "/linked/other.iso, 8000\n";
        TrackerMetadataQuery query(fake);
        const auto found = query.run(home, trackerPredicates, {});
        // True in both rounds: refusing the rows leaves an empty list and does not start the walk.
        EXPECT_TRUE(query.usedIndex());
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(trackerNames(found[0]), own ? QStringList{"big.iso=5000"} : QStringList());
    }
}

TEST(TrackerQuery, TheWalkAnswersWhenTheIndexDoesNotCoverHomeOrFails)
{
    ScanTree t;
    t.folder("home/u/Downloads");
    t.file("home/u/Downloads/disk.iso", 300);
    const QString home = t.root() + "/home/u";
    struct Case {
        std::optional<QStringList> roots;
        std::optional<QString> answer;
        int queries;
    };
    // The roots are asked before the query, so the first two cases expect no query at all.
    const Case cases[] = {
        {std::nullopt, QString("Results:\n"), 0},           // the index cannot be asked
        {QStringList{"&DOWNLOAD"}, QString("Results:\n"), 0}, // only some folders indexed
        {QStringList{"$HOME"}, std::nullopt, 1},             // the query failed
    };
    for (const Case& c : cases) {
        auto fake = std::make_shared<FakeTracker>();
        fake->roots = c.roots;
        fake->answer = c.answer;
        TrackerMetadataQuery query(fake);
        const auto found = query.run(home, trackerPredicates, {});
        EXPECT_FALSE(query.usedIndex());
        EXPECT_EQ(fake->queries.size(), c.queries);
        ASSERT_EQ(found.size(), 2u);
        // Neither answer text nor failed query names disk.iso, so finding it with its 300 bytes
        // proves that the folders were walked.
        EXPECT_EQ(trackerNames(found[0]), QStringList{"disk.iso=300"});
    }
}
