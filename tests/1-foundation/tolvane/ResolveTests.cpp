// The path resolver's rules, the same whichever way it opens: openat2, or a walk of one component at a time when
// openat2 is missing (ENOSYS) or refused by a sandbox's filter (EPERM).
#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "OwnershipSupport.h"

#include <mavrel/paths/Ownership.h>
#include <mavrel/paths/Resolve.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace mavrel;

namespace {

struct Openat2Answer {
    const char* name;
    int answer; // 0: the kernel's own
    bool walk = false;
};

class ResolveEveryWay : public ::testing::TestWithParam<Openat2Answer> {
protected:
    void SetUp() override
    {
        paths::testing::answerOpenat2With(GetParam().answer);
        paths::testing::useComponentWalk(GetParam().walk);
    }
    void TearDown() override
    {
        paths::testing::answerOpenat2With(0);
        paths::testing::useComponentWalk(false);
    }
};

QByteArray nativeOf(const QString& path)
{
    return QFile::encodeName(path);
}

// The outcome of one open: 0 when it opened, else its errno.
int outcomeOf(int fd)
{
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace

TEST_P(ResolveEveryWay, EachRuleOpensAndRefusesAlike)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString b = dir.path();
    ASSERT_TRUE(QDir(b).mkpath("home/real/sub"));
    ASSERT_TRUE(QDir(b).mkpath("shared"));
    ASSERT_TRUE(QDir(b).mkpath("data"));
    ASSERT_TRUE(QDir(b).mkpath("sticky/sub"));
    ASSERT_EQ(::chmod(nativeOf(b + "/home").constData(), 0755), 0);
    ASSERT_EQ(::chmod(nativeOf(b + "/shared").constData(), 0777), 0);
    ASSERT_EQ(::chmod(nativeOf(b + "/data").constData(), 0755), 0);
    ASSERT_EQ(::chmod(nativeOf(b + "/sticky").constData(), 01777), 0);
    QFile f(b + "/data/file");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The user's link leads through the test's own folder only (an absolute one would pass the shared temporary
    // folder, which everyone may write).
    ASSERT_EQ(::symlink("../data", nativeOf(b + "/home/linked").constData()), 0);
    ASSERT_EQ(::symlink(nativeOf(b + "/data").constData(), nativeOf(b + "/home/absolute").constData()), 0);
    ASSERT_EQ(::symlink("/", nativeOf(b + "/home/top").constData()), 0);
    ASSERT_EQ(::symlink("real/sub", nativeOf(b + "/home/inner").constData()), 0);
    ASSERT_EQ(::symlink("../../data", nativeOf(b + "/home/real/out").constData()), 0);
    ASSERT_EQ(::symlink(nativeOf(b + "/data").constData(), nativeOf(b + "/shared/linked").constData()), 0);
    ASSERT_EQ(::symlink("loop", nativeOf(b + "/home/loop").constData()), 0);
    const int home = ::open(nativeOf(b + "/home").constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int shared = ::open(nativeOf(b + "/shared").constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(home, 0);
    ASSERT_GE(shared, 0);
    const uid_t user = ::geteuid();
    using Why = paths::Refusal::Reason;
    struct Case {
        const char* name;
        int dirfd;
        QByteArray path;
        unsigned rule;
        int outcome;
        QByteArray refused = {}; // what the refusal names (empty: no refusal of the rule's)
        Why why = Why::none;
        int flags = O_RDONLY;
        bool itsLink = false; // what opens is the link itself
    };
    const QByteArray base = nativeOf(b);
    constexpr int linkItself = O_PATH | O_NOFOLLOW;
    const unsigned everyStep = paths::usersOwnLinks | paths::everyStep;
    const Case cases[] = {
        {"no links: a plain path", AT_FDCWD, base + "/data/file", paths::noLinks, 0},
        {"no links: a link on the way", AT_FDCWD, base + "/home/linked/file", paths::noLinks, ELOOP, base + "/home/linked", Why::link},
        {"no links: the last one a link", AT_FDCWD, base + "/home/linked", paths::noLinks, ELOOP, base + "/home/linked", Why::link},
        {"no links: the last one a link, asked for as itself", AT_FDCWD, base + "/home/linked", paths::noLinks, ELOOP, base + "/home/linked", Why::link,
         linkItself},
        {"own links: the user's link", AT_FDCWD, base + "/home/linked/file", paths::usersOwnLinks, 0},
        {"own links: the user's link last", AT_FDCWD, base + "/home/linked", paths::usersOwnLinks, 0},
        {"own links: the user's link last, opened as O_PATH alone", AT_FDCWD, base + "/home/linked", paths::usersOwnLinks, 0, {}, Why::none, O_PATH},
        {"own links: a link in a folder all may write", AT_FDCWD, base + "/shared/linked/file", paths::usersOwnLinks, ELOOP, base + "/shared",
         Why::othersMayChange},
        {"own links: that link asked for as itself", AT_FDCWD, base + "/shared/linked", paths::usersOwnLinks, 0, {}, Why::none, linkItself, true},
        {"own links: that link on the way, the last asked for as itself", AT_FDCWD, base + "/shared/linked/file", paths::usersOwnLinks, ELOOP,
         base + "/shared", Why::othersMayChange, linkItself},
        {"own links: an absolute link to the root folder, root's", AT_FDCWD, base + "/home/top", paths::usersOwnLinks, user == 0 ? 0 : ELOOP,
         user == 0 ? QByteArray() : QByteArray("/"), user == 0 ? Why::none : Why::notUsersOwn},
        {"own links: a loop of the user's links", AT_FDCWD, base + "/home/loop", paths::usersOwnLinks, ELOOP},
        {"every step: the starting folder itself, the user's", home, "", everyStep, 0},
        {"every step: the starting folder itself, all may write", shared, "", everyStep, ELOOP, ".", Why::othersMayChange},
        {"every step: \"..\" last, back to the user's folder", AT_FDCWD, base + "/home/real/..", everyStep, 0},
        {"every step: \"..\" last, back to a sticky folder all may write", AT_FDCWD, base + "/sticky/sub/..", everyStep, ELOOP, base + "/sticky",
         Why::othersMayChange},
        // A sticky folder of the user's keeps the user's entries: taken where the caller asks for it, and only there.
        {"every step or a sticky end: a sticky folder all may write", AT_FDCWD, base + "/sticky", everyStep | paths::orStickyEnd, 0},
        {"every step or a sticky end: \"..\" last, back to it", AT_FDCWD, base + "/sticky/sub/..", everyStep | paths::orStickyEnd, 0},
        {"every step: a sticky folder all may write", AT_FDCWD, base + "/sticky", everyStep, ELOOP, base + "/sticky", Why::othersMayChange},
        {"every step or a sticky end: a folder all may write", AT_FDCWD, base + "/shared", everyStep | paths::orStickyEnd, ELOOP, base + "/shared",
         Why::othersMayChange},
        {"beneath: a relative link inside", home, "inner", paths::beneath, 0},
        {"beneath: a relative link inside, last under O_NOFOLLOW", home, "inner", paths::beneath, ELOOP, {}, Why::none, O_RDONLY | O_NOFOLLOW},
        {"beneath: a link that leads out", home, "real/out/file", paths::beneath, EXDEV},
        {"beneath: an absolute link", home, "absolute/file", paths::beneath, EXDEV},
        {"beneath: dot-dot above", home, "../data/file", paths::beneath, EXDEV},
        {"beneath: an absolute path", home, base + "/data/file", paths::beneath, EXDEV},
        {"beneath, no links: a link inside", home, "inner", paths::noLinks | paths::beneath, ELOOP, "inner", Why::link},
        {"beneath, same mount: a plain folder", home, "real/sub", paths::noLinks | paths::beneath | paths::noMountCrossing, 0},
        {"missing", AT_FDCWD, base + "/data/none", paths::noLinks, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        paths::Refusal refusal{Why::othersMayChange, "stale"};
        const int fd = paths::resolveOpen(c.dirfd, std::string_view(c.path.constData(), static_cast<std::size_t>(c.path.size())), c.flags, c.rule, user,
                                          &refusal);
        struct stat st {};
        EXPECT_EQ(fd >= 0 && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode), c.itsLink);
        EXPECT_EQ(outcomeOf(fd), c.outcome);
        EXPECT_EQ(refusal.reason, c.why);
        EXPECT_EQ(refusal.where, c.refused.toStdString());
    }
    ::close(home);
    ::close(shared);
}

// A home whose ".cache" is the user's own link (in a folder only the user may write): followed only where no one
// but the user or root may write a folder on the way to its target and that target is the user's own; otherwise
// refused as any other link is, whether the link is the last component or one on the way.
TEST_P(ResolveEveryWay, TheUsersLinkLeadsOnlyThroughFoldersNoOneElseMayWriteToAFolderOfTheUsers)
{
    const bool asRoot = ::geteuid() == 0;
    // Run as root, the user is someone else, so that root's folders are not the user's.
    const uid_t user = asRoot ? 4243 : ::geteuid();
    const uid_t other = 4242;
    const uid_t system = asRoot ? 0 : user; // a folder of root's where the test can make one
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString b = dir.path();
    const auto folder = [&](const char* relative, uid_t owner, mode_t mode) {
        const QByteArray path = nativeOf(b + "/" + relative);
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path))) << relative;
        if (asRoot) {
            ASSERT_EQ(::chown(path.constData(), owner, owner), 0) << relative;
        }
        ASSERT_EQ(::chmod(path.constData(), mode), 0) << relative;
    };
    folder("home", system, 0755);
    // The folders a link may lead through, each holding a "cache" of the user's; each holds "sub", the user's too.
    const struct {
        const char* name;
        uid_t owner;
        mode_t mode;
    } ways[] = {{"mine", system, 0755}, {"open", user, 0777}, {"group", user, 0775},
                {"sticky", user, 01777}, {"other", other, 0755}, {"system", system, 0755}};
    for (const auto& w : ways) {
        folder(w.name, w.owner, w.mode);
        for (const char* sub : {"/cache", "/cache/sub", "/sub"})
            folder((std::string(w.name) + sub).c_str(), user, 0700);
    }
    folder("mine/cache/open", user, 0777);
    ASSERT_EQ(::symlink("cache", nativeOf(b + "/mine/hop").constData()), 0);
    ASSERT_EQ(::symlink("../open/cache", nativeOf(b + "/mine/away").constData()), 0);
    if (asRoot) {
        ASSERT_EQ(::lchown(nativeOf(b + "/mine/hop").constData(), user, user), 0);
        ASSERT_EQ(::lchown(nativeOf(b + "/mine/away").constData(), user, user), 0);
    }
    const std::string dirName = nativeOf(QFileInfo(b).fileName()).toStdString();
    const std::string base = nativeOf(b).toStdString();
    // The shared temporary folder above the test's own, which anyone may write where it is "/tmp".
    const std::string above = nativeOf(QFileInfo(b).path()).toStdString();
    struct stat aboveStat {};
    ASSERT_EQ(::stat(above.c_str(), &aboveStat), 0);
    using Why = paths::Refusal::Reason;
    struct Case {
        const char* name;
        std::string target; // of home/.cache
        const char* inside; // an item in the folder it leads to
        int outcome;
        std::string refused = {}; // what the refusal names
        Why why = Why::none;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"into a folder of the user's through folders of the user's and root's", "../mine/cache", "sub", 0},
        {"a chain of the user's links through such folders", "../mine/hop", "sub", 0},
        {"a chain of the user's links, then a folder others may write inside its target", "../mine/hop", "open", 0},
        {"a chain whose second link leads into a folder others may write", "../mine/away", "sub", ELOOP, base + "/open", Why::othersMayChange},
        {"into a folder of another user's", "../other/cache", "sub", ELOOP, base + "/other", Why::othersMayChange, true},
        {"to a folder of another user's", "../other", "sub", ELOOP, base + "/other", Why::othersMayChange, true},
        {"into a folder of the user's that others may write", "../open/cache", "sub", ELOOP, base + "/open", Why::othersMayChange},
        {"into a folder of the user's that the group may write", "../group/cache", "sub", ELOOP, base + "/group", Why::othersMayChange},
        {"into the user's entry in the user's sticky folder all may write", "../sticky/cache", "sub", 0},
        {"to a sticky folder all may write", "../sticky", "sub", ELOOP, base + "/sticky", Why::othersMayChange},
        {"to a folder of root's", "../system", "sub", ELOOP, base + "/system", Why::notUsersOwn, true},
        {"to the system's own folder of accounts", "/etc", "passwd", ELOOP, "/etc", Why::notUsersOwn},
        {"to the root folder", "/", "etc", ELOOP, "/", Why::notUsersOwn},
        {"up through \"..\" to a folder of root's", "../..", "sub", ELOOP, above, (aboveStat.st_mode & S_IWOTH) ? Why::othersMayChange : Why::notUsersOwn},
        {"up through \"..\" and down to a folder of the user's", "../../" + dirName + "/mine/cache", "sub", 0},
    };
    const QByteArray cache = nativeOf(b + "/home/.cache");
    // Every group here is shared with another account, so a group that may write is one someone else may write.
    const mavreltest::UseNames groups(mavreltest::FakeNames()
                                          .account("user", user, static_cast<gid_t>(user))
                                          .account("other", other, static_cast<gid_t>(user))
                                          .group("user", static_cast<gid_t>(user), {"other"})
                                          .group("staff", ::getegid(), {"user", "other"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !asRoot)
            continue; // another user's or root's folder needs chown
        ::unlink(cache.constData());
        ASSERT_EQ(::symlink(c.target.c_str(), cache.constData()), 0);
        if (asRoot) {
            ASSERT_EQ(::lchown(cache.constData(), user, user), 0);
        }
        for (const QByteArray& path : {cache, cache + "/" + c.inside}) {
            paths::Refusal refusal;
            const int fd = paths::resolveOpen(AT_FDCWD, std::string_view(path.constData(), static_cast<std::size_t>(path.size())), O_PATH,
                                              paths::usersOwnLinks, user, &refusal);
            EXPECT_EQ(outcomeOf(fd), c.outcome) << path.constData();
            EXPECT_EQ(refusal.where, c.refused) << path.constData();
            EXPECT_EQ(refusal.reason, c.why) << path.constData();
        }
    }
}

// The rule of who else may change a step, end to end on real folders, mounts and ACLs (as root, in a mount
// namespace of the test's own; the user is uid 4300, whose private group is 4300, and group 100 is shared with uid
// 4242). The user's ".cache" link is followed into a second drive's folder of the private group (umask 002), to the
// user's entry in a sticky shared folder and through root's own "/home"-style link; it is refused into a folder a
// shared group or an ACL lets another user write, through another user's entry in a sticky folder or another
// user's folder, and into a user-owned 0777 mount. The whole way of a file (othersMayChange) says the same.
TEST_P(ResolveEveryWay, TheRuleOfWhoElseMayChangeFollowsADesktopsOwnLayoutsEndToEnd)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "owners and mounts need root";
    const uid_t user = 4300, other = 4242;
    const gid_t privateGroup = 4300, sharedGroup = 100;
    const mavreltest::UseNames groups(
        mavreltest::FakeNames().user("root", 0, 0).user("u", user, privateGroup).user("other", other, other).group("users", sharedGroup, {"u", "other"}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString b = dir.path();
    ASSERT_EQ(::chmod(nativeOf(b).constData(), 0755), 0);
    const auto folder = [&](const QString& relative, uid_t owner, gid_t group, mode_t mode) {
        const QByteArray path = nativeOf(b + "/" + relative);
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path))) << path.constData();
        ASSERT_EQ(::chown(path.constData(), owner, group), 0) << path.constData();
        ASSERT_EQ(::chmod(path.constData(), mode), 0) << path.constData();
    };
    const auto fileIn = [&](const QString& relative) {
        const QByteArray path = nativeOf(b + "/" + relative + "/file");
        QFile f(QFile::decodeName(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.constData();
        f.close();
        ASSERT_EQ(::chown(path.constData(), user, privateGroup), 0);
        ASSERT_EQ(::chmod(path.constData(), 0664), 0);
    };
    const auto mountTmpfs = [&](const QString& relative, const char* options) {
        const std::string at = nativeOf(b + "/" + relative).toStdString();
        ASSERT_EQ(::mount("tmpfs", at.c_str(), "tmpfs", 0, options), 0) << at << ": " << std::strerror(errno);
    };
    folder("home/u", user, privateGroup, 0755);
    // A second drive, mounted where the administrator mounts drives.
    folder("drive", 0, 0, 0755);
    mountTmpfs("drive", "mode=0755");
    folder("drive/u", user, privateGroup, 0775);
    folder("drive/u/cache", user, privateGroup, 0775);
    folder("drive/team", user, sharedGroup, 0775);
    folder("drive/team/cache", user, privateGroup, 0775);
    folder("acl/cache", user, privateGroup, 0775);
    folder("sticky", 0, 0, 01777);
    folder("sticky/mine", user, privateGroup, 0700);
    folder("sticky/theirs", other, other, 0755);
    folder("sticky/theirs/cache", user, privateGroup, 0700);
    folder("other", other, other, 0755);
    folder("other/cache", user, privateGroup, 0700);
    folder("var/home/u", user, privateGroup, 0700);
    folder("usb", 0, 0, 0755);
    mountTmpfs("usb", "mode=0777,uid=4300,gid=4300");
    folder("usb/cache", user, privateGroup, 0700);
    ASSERT_EQ(::symlink("var/home", nativeOf(b + "/homes").constData()), 0);
    for (const char* f : {"drive/u/cache", "drive/team/cache", "acl/cache", "sticky/mine", "sticky/theirs/cache", "other/cache", "var/home/u", "usb/cache"})
        fileIn(f);
    // An ACL that lets uid 4242 write the folder.
    {
        const QByteArray at = nativeOf(b + "/acl");
        ASSERT_EQ(::chown(at.constData(), user, privateGroup), 0);
        if (!mavreltest::grantWriteByAcl(at.constData(), other))
            GTEST_SKIP() << "no ACLs on the temporary folder's file system: " << std::strerror(errno);
    }
    struct Case {
        const char* name;
        QByteArray target; // of ~/.cache
        bool followed;
    };
    const QByteArray base = nativeOf(b);
    const Case cases[] = {
        {"a second drive's folder of the private group (umask 002)", base + "/drive/u/cache", true},
        {"the user's entry in a sticky shared folder", base + "/sticky/mine", true},
        {"through root's own link in root's folder", base + "/homes/u", true},
        {"a folder a group shared with another user may write", base + "/drive/team/cache", false},
        {"a folder an ACL lets another user write", base + "/acl/cache", false},
        {"through another user's entry in a sticky folder", base + "/sticky/theirs/cache", false},
        {"through another user's folder", base + "/other/cache", false},
        {"a user-owned 0777 mount", base + "/usb/cache", false},
    };
    const QByteArray cache = base + "/home/u/.cache";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(cache.constData());
        ASSERT_EQ(::symlink(c.target.constData(), cache.constData()), 0);
        ASSERT_EQ(::lchown(cache.constData(), user, privateGroup), 0);
        for (const QByteArray& path : {cache, cache + "/file"}) {
            const int fd = paths::resolveOpen(AT_FDCWD, std::string_view(path.constData(), static_cast<std::size_t>(path.size())), O_PATH,
                                              paths::usersOwnLinks, user);
            EXPECT_EQ(outcomeOf(fd), c.followed ? 0 : ELOOP) << path.constData();
        }
        // The file by its own way, and by the user's link.
        EXPECT_EQ(paths::othersMayChange((c.target + "/file").toStdString(), user), !c.followed);
        EXPECT_EQ(paths::othersMayChange((cache + "/file").toStdString(), user), !c.followed);
    }
}

INSTANTIATE_TEST_SUITE_P(Resolve, ResolveEveryWay,
                         ::testing::Values(Openat2Answer{"kernel", 0}, Openat2Answer{"missing", ENOSYS}, Openat2Answer{"filtered", EPERM},
                                           Openat2Answer{"walked", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A judge of many files walks each folder's way once and judges each file from its folder: every file is judged
// for itself, as its whole way judges it, also when asked again from the folders kept and when its folder's way
// goes through the user's own link. The user is uid 4300, whose private group is 4300; group 100 is shared.
TEST(Resolve, AJudgeOfManyFilesAnswersForEachAsItsWholeWayDoes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "owners need root";
    const uid_t user = 4300, other = 4242;
    const gid_t privateGroup = 4300, sharedGroup = 100;
    const mavreltest::UseNames groups(
        mavreltest::FakeNames().user("root", 0, 0).user("u", user, privateGroup).user("other", other, other).group("users", sharedGroup, {"u", "other"}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray b = nativeOf(dir.path());
    ASSERT_EQ(::chmod(b.constData(), 0755), 0);
    const auto folder = [&](const char* relative, uid_t owner, gid_t group, mode_t mode) {
        ownedFolder(QFile::decodeName(b + "/" + relative), owner, group, mode);
    };
    const auto file = [&](const char* relative, uid_t owner, gid_t group, mode_t mode) {
        ownedFile(QFile::decodeName(b + "/" + relative), owner, group, mode);
    };
    const auto link = [&](const char* target, const char* relative, uid_t owner) {
        const QByteArray path = b + "/" + relative;
        ASSERT_EQ(::symlink(target, path.constData()), 0) << relative;
        ASSERT_EQ(::lchown(path.constData(), owner, owner), 0) << relative;
    };
    folder("mine", user, privateGroup, 0755);
    file("mine/own", user, privateGroup, 0644);
    file("mine/open", user, privateGroup, 0666);
    file("mine/group", user, privateGroup, 0664);
    file("mine/shared", user, sharedGroup, 0664);
    file("mine/acl", user, privateGroup, 0644);
    file("mine/theirs", other, other, 0644);
    link("own", "mine/link", user);
    link("own", "mine/their-link", other);
    folder("sticky", 0, 0, 01777);
    file("sticky/own", user, privateGroup, 0644);
    file("sticky/theirs", other, other, 0644);
    folder("sticky/their-folder", other, other, 0755);
    file("sticky/their-folder/own", user, privateGroup, 0644);
    folder("open", user, privateGroup, 0777);
    file("open/own", user, privateGroup, 0644);
    folder("group", user, privateGroup, 0775);
    file("group/own", user, privateGroup, 0644);
    folder("shared", user, sharedGroup, 0775);
    file("shared/own", user, privateGroup, 0644);
    link("mine", "via", user);
    link("mine", "their-via", other);
    if (!mavreltest::grantWriteByAcl((b + "/mine/acl").constData(), other))
        GTEST_SKIP() << "no ACLs on the temporary folder's file system: " << std::strerror(errno);
    const std::pair<const char*, bool> cases[] = {
        {"mine/own", false},
        {"mine/open", true},
        {"mine/group", false},
        {"mine/shared", true},
        {"mine/acl", true},
        {"mine/theirs", true},
        {"mine/link", false},
        {"mine/their-link", true},
        {"mine/missing", true},
        {"sticky/own", false},
        {"sticky/theirs", true},
        {"sticky/their-folder/own", true},
        {"open/own", true},
        {"group/own", false},
        {"shared/own", true},
        {"via/own", false},
        {"via/theirs", true},
        {"their-via/own", true},
        {"mine", false},
        {"sticky", true},
        {"open", true},
    };
    mavreltest::expectJudgedBothWays(b.toStdString(), cases, user);
}

// Decided once per answer: only an openat2 that opens "/" is used; the answer of one refused folder later changes
// nothing.
TEST(Resolve, Openat2IsUsedOnlyWhenItOpensTheRoot)
{
    const std::pair<int, bool> cases[] = {{ENOSYS, false}, {EPERM, false}, {EINVAL, false}};
    for (const auto& [answer, used] : cases) {
        paths::testing::answerOpenat2With(answer);
        EXPECT_EQ(paths::testing::usesOpenat2(), used) << answer;
        // The walk still opens what the rule allows.
        const int fd = paths::resolveOpen(AT_FDCWD, "/", O_PATH | O_DIRECTORY, paths::noLinks);
        EXPECT_GE(fd, 0) << answer;
        if (fd >= 0)
            ::close(fd);
    }
    paths::testing::answerOpenat2With(0);
    const int probe = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, "/", nullptr, 0));
    if (probe < 0 && (errno == ENOSYS || errno == EPERM))
        GTEST_SKIP() << "openat2 is not usable here";
    EXPECT_TRUE(paths::testing::usesOpenat2());
}

// Under the rule of no mount crossed, the walk (where openat2 is missing or refused) refuses what the kernel's
// resolution refuses: a component on a bind mount, the mount point itself, and ".." out of the mount it started on.
TEST(Resolve, NeitherWayLeavesTheMountThroughABindMountOrDotDot)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString b = dir.path();
    for (const char* f : {"a/plain", "a/bm", "elsewhere/inner"})
        ASSERT_TRUE(QDir(b).mkpath(f));
    QFile f(b + "/elsewhere/inner/file");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_EQ(::symlink("bm/inner", nativeOf(b + "/a/tobm").constData()), 0);
    const std::string base = nativeOf(b).toStdString();
    mavreltest::ChildBindMount bind(base + "/elsewhere", base + "/a/bm", base);
    ASSERT_TRUE(bind.mounted()) << bind.error();
    const int top = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int inMount = ::open((base + "/a/bm").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int plain = ::open((base + "/a/plain").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    ASSERT_GE(inMount, 0);
    ASSERT_GE(plain, 0);
    struct Case {
        int dirfd;
        const char* path;
        int outcome;
    };
    const Case cases[] = {
        {top, "a/plain", 0},
        {top, "a/bm/inner/file", EXDEV},
        {top, "a/bm", EXDEV},
        {top, "a/tobm/file", EXDEV},
        {inMount, "inner/file", 0},
        {inMount, "inner/..", 0},
        {inMount, "..", EXDEV},
        {inMount, "../plain", EXDEV},
        {plain, "../plain", 0},
    };
    for (const bool walk : {false, true}) {
        paths::testing::useComponentWalk(walk);
        for (const auto& c : cases) {
            const int fd = paths::resolveOpen(c.dirfd, c.path, O_PATH, paths::noMountCrossing);
            EXPECT_EQ(outcomeOf(fd), c.outcome) << c.path << (walk ? " (walked)" : " (openat2 or walked)");
        }
    }
    paths::testing::useComponentWalk(false);
    ::close(top);
    ::close(inMount);
    ::close(plain);
}

namespace {

QByteArray swapFrom, swapTo;

void swapLastComponent()
{
    ASSERT_EQ(::rename(swapFrom.constData(), swapTo.constData()), 0);
}

} // namespace

// The walk checks the last component and then opens it: an item put in its place in between is not opened.
TEST(Resolve, TheWalkDoesNotOpenALastComponentReplacedAfterItsCheck)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"checked", "other"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
    }
    swapFrom = nativeOf(dir.filePath("other"));
    swapTo = nativeOf(dir.filePath("checked"));
    paths::testing::useComponentWalk(true);
    const QByteArray path = nativeOf(dir.filePath("checked"));
    const int before = paths::resolveOpen(AT_FDCWD, path.constData(), O_RDONLY, paths::noLinks);
    paths::testing::runBeforeLastOpen(&swapLastComponent);
    const int swapped = paths::resolveOpen(AT_FDCWD, path.constData(), O_RDONLY, paths::noLinks);
    const int swapError = errno;
    paths::testing::runBeforeLastOpen(nullptr);
    paths::testing::useComponentWalk(false);
    EXPECT_EQ(outcomeOf(before), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("other"))); // the swap happened
    EXPECT_LT(swapped, 0);
    EXPECT_EQ(swapped < 0 ? swapError : outcomeOf(swapped), ENOENT);
}

// An openat2 interrupted by a signal is asked again, and the path opens as it would have.
TEST(Resolve, AnInterruptedOpenat2IsAskedAgain)
{
    paths::testing::answerOpenat2With(0);
    if (!paths::testing::usesOpenat2())
        GTEST_SKIP() << "openat2 is not usable here";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("file"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QByteArray path = nativeOf(dir.filePath("file"));
    for (int interruptions : {1, 3}) {
        paths::testing::interruptNextOpenat2(interruptions);
        const int fd = paths::resolveOpen(AT_FDCWD, path.constData(), O_RDONLY, paths::noLinks);
        paths::testing::interruptNextOpenat2(0);
        EXPECT_EQ(outcomeOf(fd), 0) << interruptions;
        EXPECT_TRUE(paths::testing::usesOpenat2()) << interruptions;
    }
}
