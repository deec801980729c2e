// A folder named outside the home swapped while the cleaner's deletion runs, as an ordinary account (uid 4200)
// beside another account (uid 4242), in the test's own folder ("shared", a sticky folder everyone may write, stands
// for /tmp).
#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "OwnershipSupport.h"
#include "ScanTree.h"
#include "WholeScan.h"

#include "mavrel/clean/CleanDeletion.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::clean;

// The user's own 0775 Downloads folder in the shared folder: judged as the deletion begins and its first file
// removed, then removed by root and made again by the other account (0777, its own file under the next selected
// name). The removal reaches the folder only by the rule as it is then: the rest is refused with the rule's words,
// and nothing of the other account's goes.
TEST(CleanSwappedFolder, TheRemovalReachesTheFolderByTheRuleAsItIsThen)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    constexpr uid_t user = 4200, other = 4242;
    const mavreltest::UseNames names(mavreltest::FakeNames().user("user", user, user).user("other", other, other));
    ScanTree t;
    for (const char* f : {"home/user", "shared/anndl"})
        t.folder(f);
    t.file("shared/anndl/first.deb", 10);
    t.file("shared/anndl/second.deb", 10);
    for (const char* f : {"", "home"})
        ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
    ASSERT_EQ(::chmod(t.inside("shared").constData(), 01777), 0);
    for (const char* f : {"home/user", "shared/anndl", "shared/anndl/first.deb", "shared/anndl/second.deb"})
        ASSERT_EQ(::chown(t.inside(f).constData(), user, user), 0);
    ASSERT_EQ(::chmod(t.inside("shared/anndl").constData(), 0775), 0);
    CleanPaths paths = CleanPaths::underRoot(t.root());
    const QString downloads = t.root() + "/shared/anndl";
    paths.downloads = downloads;

    AsAnOrdinaryUser ordinary(user, user);
    ASSERT_TRUE(ordinary.ok());
    const OwnFileRemover inside = removalInside(t.root());
    bool swapped = false;
    const auto report = deleteCleanPaths({downloads + "/first.deb", downloads + "/second.deb"}, paths, nullptr,
                                         [&](const QString& p, const mavrel::platform::RemovalRules& rules) {
                                             const auto result = inside(p, rules);
                                             if (!swapped) {
                                                 swapped = true;
                                                 asRootMeanwhile(user, [&] {
                                                     EXPECT_TRUE(QDir(downloads).removeRecursively());
                                                     t.folder("shared/anndl");
                                                     t.file("shared/anndl/second.deb", 20);
                                                     for (const char* f : {"shared/anndl", "shared/anndl/second.deb"})
                                                         EXPECT_EQ(::chown(t.inside(f).constData(), other, other), 0);
                                                     EXPECT_EQ(::chmod(t.inside("shared/anndl").constData(), 0777), 0);
                                                 });
                                             }
                                             return result;
                                         });
    ASSERT_TRUE(swapped);
    EXPECT_EQ(report.deleted.join(", ").toStdString(), (downloads + "/first.deb").toStdString());
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed.front().second.toStdString(),
              ("the folder \"" + downloads + "\" belongs to another user (other), so it is not followed").toStdString());
    EXPECT_EQ(QFileInfo(downloads + "/second.deb").size(), 20);
}
