// The cleaner's deletion where a folder others may change lies in or on the way to what it removes, tried as an
// ordinary account (uid 4200) beside another (uid 4242) in a child, every path in the test's own folder.
#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "OwnershipSupport.h"
#include "ScanTree.h"
#include "WholeScan.h"

#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::clean;

namespace {

constexpr uid_t deletingUser = 4200, otherAccount = 4242;

mavreltest::FakeNames userAndOther()
{
    return mavreltest::FakeNames().user("user", deletingUser, deletingUser).user("other", otherAccount, otherAccount);
}

void givenTo(const ScanTree& t, const QByteArray& relative, uid_t owner, mode_t mode)
{
    ASSERT_EQ(::chown(t.inside(relative).constData(), owner, owner), 0) << relative.constData();
    ASSERT_EQ(::chmod(t.inside(relative).constData(), mode), 0) << relative.constData();
}

// The test's folder and the home as a desktop makes them, the user's cache folder 0755.
void userHomeWithCache(const ScanTree& t)
{
    t.folder("home/user/.cache");
    for (const char* f : {"", "home"})
        givenTo(t, f, 0, 0755);
    for (const char* f : {"home/user", "home/user/.cache"})
        givenTo(t, f, deletingUser, 0755);
}

qint64 sizeIfThere(const QString& path)
{
    return QFileInfo(path).exists() ? QFileInfo(path).size() : -1;
}

std::optional<QString> failureFiledFor(const DeletionReport& report, const QString& path)
{
    for (const auto& [p, why] : report.failed)
        if (p == path)
            return why;
    return std::nullopt;
}

} // namespace

// An offered cache folder, the user's alone when the scan found it, made one anyone may write (1777) and given
// another account's file before the deletion: the deletion judges it as it reaches it, so that file stays with the
// folder, the user's own files go, and the item is filed as failed with the line that says what was kept.
TEST(CleanSharedFolderDeletion, AFolderMadeSharedBetweenTheScanAndTheDeletionKeepsWhatAnotherAccountPutIn)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(userAndOther());
    ScanTree t;
    userHomeWithCache(t);
    ASSERT_NO_FATAL_FAILURE(madeOwned(t, {{".cache/thumbs", deletingUser, 0755, -1},
                                          {".cache/thumbs/large", deletingUser, 0755, -1},
                                          {".cache/thumbs/a.png", deletingUser, 0644, 10},
                                          {".cache/thumbs/large/b.png", deletingUser, 0644, 10}}, "home/user/"));
    const CleanPaths paths = CleanPaths::underRoot(t.root());
    const QString thumbs = paths.cache + "/thumbs";

    AsAnOrdinaryUser ordinary(deletingUser, deletingUser);
    ASSERT_TRUE(ordinary.ok());
    QStringList offered;
    ASSERT_TRUE(offeredByWholeScan(paths, offered));
    ASSERT_TRUE(offered.contains(thumbs)) << offered.join(", ").toStdString();
    asRootMeanwhile(deletingUser, [&] {
        givenTo(t, "home/user/.cache/thumbs", deletingUser, 01777);
        t.file("home/user/.cache/thumbs/mal.png", 7);
        givenTo(t, "home/user/.cache/thumbs/mal.png", otherAccount, 0644);
    });
    const DeletionReport report = deleteCleanPaths({thumbs}, paths, nullptr, removalInside(t.root()));
    EXPECT_FALSE(report.deleted.contains(thumbs));
    EXPECT_EQ(failureFiledFor(report, thumbs).value_or("(not failed)").toStdString(), ("1 entry of another account kept in " + thumbs).toStdString());
    EXPECT_EQ(sizeIfThere(thumbs + "/mal.png"), 7);
    EXPECT_FALSE(QFileInfo::exists(thumbs + "/a.png"));
    EXPECT_FALSE(QFileInfo::exists(thumbs + "/large"));
}

// A selection that names another account's file and folder, and a file in that folder, inside the user's own cache
// folder anyone may write (a tampered one: the scan offers none of them): each is refused with whose it is and
// nothing is touched. The folder itself selected whole goes but for those, filed as failed with the count kept.
TEST(CleanSharedFolderDeletion, ASelectionNamingAnotherAccountsEntriesOfASharedFolderIsRefused)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(userAndOther());
    ScanTree t;
    userHomeWithCache(t);
    ASSERT_NO_FATAL_FAILURE(madeOwned(t, {{".cache/shared", deletingUser, 01777, -1},
                                          {".cache/shared/mal.log", otherAccount, 0644, 5},
                                          {".cache/shared/maldir", otherAccount, 0777, -1},
                                          {".cache/shared/maldir/x", otherAccount, 0644, 6},
                                          {".cache/shared/mine", deletingUser, 0755, -1},
                                          {".cache/shared/mine/y", deletingUser, 0644, 3}}, "home/user/"));
    const CleanPaths paths = CleanPaths::underRoot(t.root());
    const QString shared = paths.cache + "/shared";

    AsAnOrdinaryUser ordinary(deletingUser, deletingUser);
    ASSERT_TRUE(ordinary.ok());
    const QStringList tampered{shared + "/mal.log", shared + "/maldir", shared + "/maldir/x"};
    const DeletionReport report = deleteCleanPaths(tampered, paths, nullptr, removalInside(t.root()));
    EXPECT_TRUE(report.deleted.isEmpty()) << report.deleted.join(", ").toStdString();
    for (const QString& p : tampered)
        EXPECT_NE(failureFiledFor(report, p).value_or("").indexOf("belongs to another user (other)"), -1) << p.toStdString() << "\n" << mavreltest::failuresOf(report);
    EXPECT_EQ(sizeIfThere(shared + "/mal.log"), 5);
    EXPECT_EQ(sizeIfThere(shared + "/maldir/x"), 6);

    const DeletionReport whole = deleteCleanPaths({shared}, paths, nullptr, removalInside(t.root()));
    EXPECT_TRUE(whole.deleted.isEmpty());
    EXPECT_EQ(failureFiledFor(whole, shared).value_or("(not failed)").toStdString(), ("2 entries of other accounts kept in " + shared).toStdString());
    EXPECT_EQ(sizeIfThere(shared + "/mal.log"), 5);
    EXPECT_EQ(sizeIfThere(shared + "/maldir/x"), 6);
    EXPECT_FALSE(QFileInfo::exists(shared + "/mine"));
}

namespace {

// The size the cleaner's whole scan shows for the item at `path`; nothing when it is not offered.
std::optional<quint64> sizeShownFor(const CleanPaths& paths, const QString& path)
{
    auto scanner = std::make_shared<CleanScanner>(paths, [] { return std::make_shared<mavrel::filescan::WalkMetadataQuery>(); },
                                                  [] { return std::vector<MailAccount>{}; });
    scanner->start();
    EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(20000)));
    std::optional<quint64> found;
    std::function<void(const CleanScanItem::Ptr&)> look = [&](const CleanScanItem::Ptr& item) {
        if (item->file() && item->file()->path() == path)
            found = item->size();
        for (const auto& child : item->children())
            look(child);
    };
    for (const auto& [group, items] : scanner->groups())
        for (const auto& item : items)
            look(item);
    return found;
}

} // namespace

// Another account's own folder inside the user's private ~/.cache/d1/d2 (it got there while d2 was one anyone may
// write), whether its ACL lets the user write it (0770, u:user:rwx) or only it may (0755): it is that account's to
// change, so it gives only the user's own entries. Its file is not counted in the size shown of d1, it stays, and d1
// is filed as partly removed, its line naming where; the user's own file beside it goes.
TEST(CleanSharedFolderDeletion, AnotherAccountsFolderGivesOnlyTheUsersOwnEntriesWhateverItsModeSays)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(userAndOther());
    // As setfacl -m u:user:rwx makes it on a 0750 folder.
    const std::string userMayWrite = mavreltest::writeByAclBytes(deletingUser, 0);
    for (const bool byAcl : {true, false}) {
        SCOPED_TRACE(byAcl ? "0770, an ACL entry for the user" : "0755");
        ScanTree t;
        userHomeWithCache(t);
        ASSERT_NO_FATAL_FAILURE(madeOwned(t, {{".cache/d1", deletingUser, 0755, -1},
                                              {".cache/d1/d2", deletingUser, 0755, -1},
                                              {".cache/d1/mine.bin", deletingUser, 0644, 100},
                                              {".cache/d1/d2/theirs", otherAccount, 0755, -1},
                                              {".cache/d1/d2/theirs/big.bin", otherAccount, 0644, 7000}}, "home/user/"));
        if (byAcl) {
            const QByteArray theirs = t.inside("home/user/.cache/d1/d2/theirs");
            if (::setxattr(theirs.constData(), "system.posix_acl_access", userMayWrite.data(), userMayWrite.size(), 0) != 0) {
                std::printf("(no ACL on this file system: the ACL row left out)\n");
                continue;
            }
            struct stat st {};
            ASSERT_EQ(::stat(theirs.constData(), &st), 0);
            ASSERT_EQ(st.st_mode & 07777, 0770u);
        }
        const CleanPaths paths = CleanPaths::underRoot(t.root());
        const QString d1 = paths.cache + "/d1", theirs = d1 + "/d2/theirs";

        AsAnOrdinaryUser ordinary(deletingUser, deletingUser);
        ASSERT_TRUE(ordinary.ok());
        EXPECT_EQ(sizeShownFor(paths, d1), std::optional<quint64>(100));
        const DeletionReport report = deleteCleanPaths({d1}, paths, nullptr, removalInside(t.root()));
        EXPECT_FALSE(report.deleted.contains(d1));
        EXPECT_EQ(failureFiledFor(report, d1).value_or("(not failed)").toStdString(), ("1 entry of another account kept in " + theirs).toStdString());
        EXPECT_EQ(sizeIfThere(theirs + "/big.bin"), 7000);
        EXPECT_FALSE(QFileInfo::exists(d1 + "/mine.bin"));
    }
}

// A cache folder that holds nothing of the user's but folders beside other accounts' entries is not offered: its
// deletion would take nothing and fail. One with a file of the user's beside them is offered, and so is the user's
// own folder. Each case is a folder of the cache folder, by what it holds.
TEST(CleanSharedFolderDeletion, AFolderHoldingOnlyOtherAccountsEntriesIsNotOffered)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(userAndOther());
    ScanTree t;
    userHomeWithCache(t);
    ASSERT_NO_FATAL_FAILURE(madeOwned(t, {
        // The user's folder anyone may write, with another account's file alone.
        {".cache/sticky", deletingUser, 01777, -1},
        {".cache/sticky/mal.bin", otherAccount, 0644, 10},
        // The same one level deeper, below the user's private folder.
        {".cache/deeper", deletingUser, 0755, -1},
        {".cache/deeper/open", deletingUser, 0777, -1},
        {".cache/deeper/open/mal.bin", otherAccount, 0644, 10},
        // Another account's folder anyone may write, with its file, in the user's private folder.
        {".cache/holder", deletingUser, 0755, -1},
        {".cache/holder/Theirs", otherAccount, 0777, -1},
        {".cache/holder/Theirs/mal.bin", otherAccount, 0644, 10},
        // Beside another account's file, one of the user's.
        {".cache/mixed", deletingUser, 01777, -1},
        {".cache/mixed/mal.bin", otherAccount, 0644, 10},
        {".cache/mixed/mine.bin", deletingUser, 0644, 10},
        // A developer tool's cache of the same, and one of the user's own.
        {".npm", deletingUser, 0755, -1},
        {".npm/_cacache", deletingUser, 0755, -1},
        {".npm/_cacache/open", deletingUser, 0777, -1},
        {".npm/_cacache/open/mal.bin", otherAccount, 0644, 10},
        {".m2", deletingUser, 0755, -1},
        {".m2/repository", deletingUser, 0755, -1},
        {".m2/repository/mine.jar", deletingUser, 0644, 10},
        // The user's own, a file in it.
        {".cache/own", deletingUser, 0755, -1},
        {".cache/own/mine.bin", deletingUser, 0644, 10},
    }, "home/user/"));
    const CleanPaths paths = CleanPaths::underRoot(t.root());

    AsAnOrdinaryUser ordinary(deletingUser, deletingUser);
    ASSERT_TRUE(ordinary.ok());
    QStringList offered;
    ASSERT_TRUE(offeredByWholeScan(paths, offered));
    const struct {
        const char* folder;
        bool offered;
    } cases[] = {{".cache/sticky", false}, {".cache/deeper", false}, {".cache/holder", false},   {".cache/mixed", true},
                 {".cache/own", true},     {".npm/_cacache", false}, {".m2/repository", true}};
    for (const auto& c : cases)
        EXPECT_EQ(offered.contains(paths.home + "/" + c.folder), c.offered) << c.folder << ": " << offered.join(", ").toStdString();
}
