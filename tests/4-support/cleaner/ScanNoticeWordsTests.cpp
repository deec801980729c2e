// What the scan's notice says of a folder the rule refused and of a link it refused: a folder is not read, a link
// is not followed. The refusal of a path there, as a deletion reports it, keeps the words of a way.
#include "mavrel/clean/CleanPaths.h"
#include "mavrel/clean/ScanGapsNotice.h"

#include "OwnershipSupport.h"
#include "ScanTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace mavrel::clean;

TEST(CleanScanNotice, AFolderRefusedIsNotReadAndALinkRefusedIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account's link needs chown";
    const mavreltest::UseNames names(mavreltest::FakeNames().user("user", ::geteuid(), ::getegid()).user("other", 4242, 4242));
    ScanTree t;
    t.folder("home/user");
    t.folder("srv/team/cache");
    t.folder("dl");
    for (const char* f : {"", "home", "home/user", "srv", "srv/team/cache", "dl"})
        ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
    // A folder on the way to the cache folder anyone may write; the Downloads folder another account's link.
    ASSERT_EQ(::chmod(t.inside("srv/team").constData(), 0777), 0);
    t.link(t.inside("dl"), "home/user/Downloads");
    ASSERT_EQ(::lchown(t.inside("home/user/Downloads").constData(), 4242, 4242), 0);
    CleanPaths paths = CleanPaths::underRoot(t.root());
    paths.cache = t.root() + "/srv/team/cache";
    const QString folder = "the folder \"" + t.root() + "/srv/team\" may be changed by another user or group";
    const QString link = "the link \"" + paths.downloads + "\" belongs to another user (other), so it is not followed";

    const SourceFolders outside(paths);
    const QString notice = scanGapsNotice(outside.gaps());
    EXPECT_TRUE(notice.contains(folder + ", so it is not read")) << notice.toStdString();
    EXPECT_TRUE(notice.contains(link)) << notice.toStdString();
    EXPECT_FALSE(notice.contains(folder + ", so it is not followed")) << notice.toStdString();
    EXPECT_EQ(outside.refusal(paths.cache + "/blob").value_or(QString()).toStdString(), (folder + ", so it is not followed").toStdString());
    EXPECT_EQ(outside.refusal(paths.downloads + "/tool.deb").value_or(QString()).toStdString(), link.toStdString());
}
