// The judge of many files (ChangeJudge) as an ordinary account judges with it: a few folders kept open, whatever
// the number of folders, and each file's whole way held to the rule.
#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "OwnershipSupport.h"

#include <mavrel/paths/Ownership.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace change_judge_tests {

using namespace mavrel;

constexpr uid_t user = 4300, other = 4242;
constexpr gid_t privateGroup = 4300, sharedGroup = 4400;

mavreltest::FakeNames accounts()
{
    return mavreltest::FakeNames().user("root", 0, 0).user("u", user, privateGroup).user("other", other, other).group("team", sharedGroup, {"u", "other"});
}

// Makes a folder or an empty file below `base` with its owner and mode.
void make(const QByteArray& base, const char* relative, bool folder, uid_t owner, gid_t group, mode_t mode)
{
    const QString path = QFile::decodeName(base + "/" + relative);
    if (folder)
        ownedFolder(path, owner, group, mode);
    else
        ownedFile(path, owner, group, mode);
}

int openDescriptors()
{
    const std::filesystem::directory_iterator listing("/proc/self/fd");
    return static_cast<int>(std::distance(begin(listing), end(listing)));
}

// A scan's files in 200 folders of the user's, judged as an ordinary account with few descriptors to spare: each
// is the user's alone (none judged by a folder it could not open), and the judge leaves no descriptor open behind.
TEST(ChangeJudge, ManyFoldersAreJudgedWithAFewDescriptorsAsAnOrdinaryAccount)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "an ordinary account's files need chown";
    const mavreltest::UseNames names(accounts());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray b = QFile::encodeName(dir.path());
    ASSERT_EQ(::chmod(b.constData(), 0755), 0);
    constexpr int folders = 200;
    for (int i = 0; i < folders; ++i) {
        const std::string folder = "f" + std::to_string(i), file = folder + "/own";
        ASSERT_NO_FATAL_FAILURE(make(b, folder.c_str(), true, user, privateGroup, 0755));
        ASSERT_NO_FATAL_FAILURE(make(b, file.c_str(), false, user, privateGroup, 0644));
    }
    AsAnOrdinaryUser ordinary(user, privateGroup);
    ASSERT_TRUE(ordinary.ok());
    const int before = openDescriptors();
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The folders it keeps and the few a walk holds at once.
    rlimit lowered = limit;
    lowered.rlim_cur = mavreltest::descriptorLimitLeaving(16);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    int judgedOthers = 0;
    {
        paths::ChangeJudge judge(user);
        for (int i = 0; i < folders; ++i)
            judgedOthers += judge.othersMayChange(b.toStdString() + "/f" + std::to_string(i) + "/own") ? 1 : 0;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(judgedOthers, 0) << "of " << folders << " files of the user's alone";
    EXPECT_EQ(openDescriptors(), before) << "descriptors left open by the judge";
}

// Each file's whole way is held to the rule, not only its folder: a folder of the user's below one anyone may write
// (not sticky) or a group shared with another account may write could be swapped, so nothing below it is the
// user's alone; below a sticky folder the user's own entry is, another account's is not; a umask-002 folder of the
// user's private group is the user's. As an ordinary account, the judge from its kept folders and the whole way
// alike, twice.
TEST(ChangeJudge, EveryStepOfTheWayIsJudgedAsAnOrdinaryAccount)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "an ordinary account's files need chown";
    const mavreltest::UseNames names(accounts());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray b = QFile::encodeName(dir.path());
    ASSERT_EQ(::chmod(b.constData(), 0755), 0);
    struct Made {
        const char* path;
        bool folder;
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    const Made made[] = {
        {"open", true, 0, 0, 0777},
        {"open/mine", true, user, privateGroup, 0755},
        {"open/mine/sub", true, user, privateGroup, 0755},
        {"open/mine/sub/own", false, user, privateGroup, 0644},
        {"open/mine/own", false, user, privateGroup, 0644},
        {"team", true, user, sharedGroup, 0775},
        {"team/mine", true, user, privateGroup, 0755},
        {"team/mine/own", false, user, privateGroup, 0644},
        {"private", true, user, privateGroup, 0775},
        {"private/mine", true, user, privateGroup, 0775},
        {"private/mine/own", false, user, privateGroup, 0664},
        {"sticky", true, 0, 0, 01777},
        {"sticky/mine", true, user, privateGroup, 0755},
        {"sticky/mine/own", false, user, privateGroup, 0644},
        {"sticky/theirs", true, other, other, 0755},
        {"sticky/theirs/mine", true, user, privateGroup, 0755},
        {"sticky/theirs/mine/own", false, user, privateGroup, 0644},
    };
    for (const Made& m : made)
        ASSERT_NO_FATAL_FAILURE(make(b, m.path, m.folder, m.owner, m.group, m.mode));
    const std::pair<const char*, bool> cases[] = {
        {"open/mine/own", true},
        {"open/mine/sub/own", true},
        {"open/mine", true},
        {"team/mine/own", true},
        {"private/mine/own", false},
        {"private/mine", false},
        {"sticky/mine/own", false},
        {"sticky/mine", false},
        {"sticky/theirs/mine/own", true},
    };
    AsAnOrdinaryUser ordinary(user, privateGroup);
    ASSERT_TRUE(ordinary.ok());
    mavreltest::expectJudgedBothWays(b.toStdString(), cases, user);
    // A path that is not absolute names no way from the root: others may change it, for the judge as for the rule.
    ASSERT_EQ(::chdir(b.constData()), 0);
    mavrel::paths::ChangeJudge judge(user);
    for (const char* relative : {"", "private/mine/own", "./private/mine"}) {
        EXPECT_TRUE(judge.othersMayChange(relative)) << relative;
        EXPECT_TRUE(mavrel::paths::othersMayChange(relative, user)) << relative;
    }
}

// What a stat made through the folder tells of an entry is all the judge reads only on the folder's own file system
// and where no ACL can give more: an item with another file system mounted on it is read for itself (a network
// file system's ACL is kept apart from the mode it shows), as is one a group may write (its ACL), or any entry of a
// folder on a network file system. A test cannot mount one (each needs a server or a transport), and on any other
// file system the item's own facts are those its stat shows, so the rule is held as a table of stats.
TEST(ChangeJudge, AnEntrysStatTellsAllOnlyOnItsFoldersOwnFileSystem)
{
    constexpr dev_t folderDevice = 2049, mounted = 51;
    constexpr long ext4 = EXT4_SUPER_MAGIC, nfs = NFS_SUPER_MAGIC;
    struct Case {
        const char* name;
        mode_t mode;
        dev_t device;
        long folderFileSystem;
        bool statTellsAll;
    };
    const Case cases[] = {
        {"a file the group may not write", S_IFREG | 0644, folderDevice, ext4, true},
        {"a folder the group may not write", S_IFDIR | 0755, folderDevice, ext4, true},
        {"a link", S_IFLNK | 0777, folderDevice, ext4, true},
        {"a link on another device", S_IFLNK | 0777, mounted, ext4, true},
        {"a file the group may write", S_IFREG | 0664, folderDevice, ext4, false},
        {"a folder with another file system mounted on it", S_IFDIR | 0755, mounted, ext4, false},
        {"a file bound over from another file system", S_IFREG | 0644, mounted, ext4, false},
        {"a file in a folder on NFS", S_IFREG | 0644, folderDevice, nfs, false},
    };
    for (const Case& c : cases) {
        struct stat st {};
        st.st_mode = c.mode;
        st.st_dev = c.device;
        st.st_uid = user;
        st.st_gid = privateGroup;
        EXPECT_EQ(paths::statTellsAllOf(st, folderDevice, c.folderFileSystem), c.statTellsAll) << c.name;
    }
}

} // namespace change_judge_tests
