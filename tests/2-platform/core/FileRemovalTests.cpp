#include "mavrel/platform/FileRemoval.h"

#include "ChildTest.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mavrel::platform;

namespace {

// Removes only inside the test's own folder, whatever the rule under test would allow.
RemovalResult removeInside(const QTemporaryDir& dir, const QString& path)
{
    if (!path.startsWith(dir.path() + "/")) {
        ADD_FAILURE() << "refusing to remove outside the test folder: " << path.toStdString();
        return {false, "outside"};
    }
    return removeItem(path);
}

RemovalResult removeInsideWith(const QTemporaryDir& dir, const QString& path, const RemovalRules& rules)
{
    if (!path.startsWith(dir.path() + "/")) {
        ADD_FAILURE() << "refusing to remove outside the test folder: " << path.toStdString();
        return {false, "outside"};
    }
    return removeItemWith(path, rules);
}

int filesBelow(const QString& folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

void touchRemovalFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(FileRemoval, PathsThatAreRefusedBeforeAnythingIsTouched)
{
    for (const char* p : {"", "relative", "/", "/home", "/a/../b", "/a/./b", "/a//b", "/a/b/"})
        EXPECT_TRUE(refusalForPath(p).has_value()) << p;
    EXPECT_FALSE(refusalForPath("/home/u").has_value());
}

TEST(FileRemoval, LinksAreRemovedAsThemselvesAndNeverFollowed)
{
    QTemporaryDir dir, outside;
    touchRemovalFile(outside.path() + "/keep/precious.txt");
    touchRemovalFile(dir.path() + "/tree/a/file.txt");
    ASSERT_TRUE(QFile::link(outside.path() + "/keep", dir.path() + "/tree/a/escape"));
    ASSERT_TRUE(QFile::link(dir.path() + "/tree", dir.path() + "/tree/a/loop"));
    const RemovalResult r = removeInside(dir, dir.path() + "/tree");
    EXPECT_TRUE(r.removed) << r.failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/tree"));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/keep/precious.txt"));
}

TEST(FileRemoval, APathThroughALinkFailsAndSaysWhy)
{
    QTemporaryDir dir, outside;
    touchRemovalFile(outside.path() + "/victim/file.txt");
    ASSERT_TRUE(QFile::link(outside.path() + "/victim", dir.path() + "/swapped"));
    const RemovalResult r = removeInside(dir, dir.path() + "/swapped/file.txt");
    EXPECT_FALSE(r.removed);
    EXPECT_FALSE(r.failure.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/victim/file.txt"));
}

TEST(ProtectedLogs, TheJournalAndLoginRecordsAreNeverRemoved)
{
    // Paths relative to the system log folder; a pure rule, nothing is touched.
    const std::pair<const char*, bool> cases[] = {
        {"journal", true},          {"journal/abc/system.journal", true}, {"wtmp", true},   {"wtmp.1", true},     {"btmp", true},
        {"btmp.1.gz", true},        {"lastlog", true},                    {"faillog", true}, {"wtmp-20240101", true}, {"sub/wtmp", true},
        {"syslog.1", false},        {"journalctl.log.1", false},          {"apt/history.log.2.gz", false}, {"wtmpx.log", false},
        {"journal-old/x.1", false}, {"mylastlog.1", false},
        // The folder itself, records in folders at any depth, and spellings that reach them.
        {"", true},                 {".", true},                          {"sub/deeper/btmp.1", true},     {"wtmp/held", true},
        {"./wtmp", true},           {"sub//lastlog", true},               {"sub/../wtmp", true},           {"sub/../syslog.1", true},
        {"sub/deeper/syslog.1", false},
    };
    for (const auto& [relative, kept] : cases)
        EXPECT_EQ(mavrel::platform::protectedLogRefusal(QString::fromUtf8(relative)).has_value(), kept) << relative;
}

TEST(ProtectedLogs, TheLogFolderItsAncestorsAndTheRecordsBelowItAreRefusedByPath)
{
    // Absolute paths against a log folder that is named, never touched.
    const QString logs = QStringLiteral("/srv/root/var/log");
    const std::pair<const char*, bool> cases[] = {
        {"/srv/root/var/log", true},         {"/srv/root/var", true},           {"/srv/root", true},
        {"/srv", true},                      {"/", true},                       {"/srv/root/var/log/wtmp", true},
        {"/srv/root/var/log/a/b/faillog", true}, {"/srv/root/var/log/journal/x", true}, {"/srv/root/var/log/a/b/old.1", false},
        {"/srv/root/var/logs", false},       {"/srv/root/var/logs/wtmp", false}, {"/srv/root/var/cache/x", false},
        {"/srv/root/var/lo", false},          {"/home/u/wtmp", false},
    };
    for (const auto& [path, kept] : cases)
        EXPECT_EQ(protectedLogRefusal(QString::fromUtf8(path), logs).has_value(), kept) << path;
    EXPECT_FALSE(protectedLogRefusal(QStringLiteral("/srv/root/var/log/wtmp"), QString()).has_value()) << "no log folder named";
}

TEST(FileRemoval, ProtectedLogsStayWhereverTheWalkMeetsThemAndSoDoTheirFolders)
{
    QTemporaryDir dir;
    const QString logs = dir.path() + "/var/log";
    for (const char* f : {"sub/wtmp", "sub/old.1", "sub/deeper/btmp.1", "sub/deeper/x.1", "sub/plain/y.1", "app/old.log.1",
                          "journal/abc/system.journal", "syslog.1"})
        touchRemovalFile(logs + "/" + f);
    RemovalRules rules;
    rules.logFolder = logs;

    struct Case {
        const char* item; // below the test folder
        bool removed;
    };
    for (const Case& c : {Case{"var/log/app", true}, Case{"var/log/sub", false}, Case{"var/log", false}, Case{"var", false},
                          Case{"var/log/journal", false}}) {
        const RemovalResult r = removeInsideWith(dir, dir.path() + "/" + c.item, rules);
        EXPECT_EQ(r.removed, c.removed) << c.item << ": " << r.failure.toStdString();
        EXPECT_EQ(r.failure.isEmpty(), c.removed) << c.item;
    }
    // What is kept, and the folders that hold it; everything else below the removed folder went.
    for (const char* kept : {"sub/wtmp", "sub/deeper/btmp.1", "journal/abc/system.journal", "syslog.1"})
        EXPECT_TRUE(QFileInfo::exists(logs + "/" + kept)) << kept;
    for (const char* gone : {"sub/old.1", "sub/deeper/x.1", "sub/plain", "app"})
        EXPECT_FALSE(QFileInfo::exists(logs + "/" + gone)) << gone;
}

TEST(FileRemoval, AFolderMovedDuringTheWalkStopsItAtEveryDepth)
{
    // At each depth, the first folder the walk has emptied there is moved into an unrelated folder before the
    // walk goes back up; that folder holds entries with the same names as the ones the walk has still to take.
    for (int depth = 1; depth <= 12; ++depth) {
        QTemporaryDir dir;
        QString holder = dir.path() + "/item";
        for (int d = 1; d < depth; ++d)
            holder += QStringLiteral("/d%1").arg(d);
        const QString other = dir.path() + "/other";
        for (int i = 0; i < 10; ++i) {
            touchRemovalFile(holder + QStringLiteral("/s%1/f").arg(i));
            touchRemovalFile(holder + QStringLiteral("/f%1").arg(i));
            for (int j = 0; j < 3; ++j)
                touchRemovalFile(other + QStringLiteral("/s%1/g%2").arg(i).arg(j));
            touchRemovalFile(other + QStringLiteral("/f%1").arg(i));
        }
        const int othersBefore = filesBelow(other);
        bool moved = false;
        RemovalRules rules;
        rules.leavingFolder = [&](const QByteArray& relative, int at) {
            if (at != depth || moved)
                return;
            moved = true;
            const QString from = dir.path() + "/item/" + QFile::decodeName(relative);
            ASSERT_TRUE(from.startsWith(dir.path() + "/")); // the test moves only inside its own folder
            ASSERT_EQ(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(other + "/moved").constData()), 0) << from.toStdString();
        };
        const RemovalResult r = removeInsideWith(dir, dir.path() + "/item", rules);
        ASSERT_TRUE(moved) << depth;
        EXPECT_FALSE(r.removed) << depth;
        EXPECT_EQ(r.failure, QStringLiteral("a folder was moved during the removal")) << depth;
        EXPECT_EQ(filesBelow(other), othersBefore) << "depth " << depth << ": the walk went on in the folder it was moved to";
        EXPECT_TRUE(QFileInfo::exists(dir.path() + "/item")) << depth;
    }
    // The item itself moved while the walk is inside it: it is not reported removed, wherever it went.
    QTemporaryDir dir;
    touchRemovalFile(dir.path() + "/item/a/f");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/other"));
    bool moved = false;
    RemovalRules rules;
    rules.leavingFolder = [&](const QByteArray&, int) {
        moved = std::rename(QFile::encodeName(dir.path() + "/item").constData(), QFile::encodeName(dir.path() + "/other/moved").constData()) == 0;
    };
    const RemovalResult r = removeInsideWith(dir, dir.path() + "/item", rules);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(r.removed);
    EXPECT_EQ(r.failure, QStringLiteral("a folder was moved during the removal"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/other/moved"));
}

// In the user's own private folder, a subfolder replaced by a file or a link between the listing and the open is
// removed as that entry itself (the link not followed), on the user's behalf as without one.
TEST(FileRemoval, ASubfolderReplacedInTheUsersOwnFolderIsRemovedAsWhatTookItsPlace)
{
    // An ordinary account's: as root the fixture is handed to one, so root's own rule is not what is tried.
    const uid_t user = ::geteuid() == 0 ? 4242 : ::geteuid();
    for (const char* replacement : {"file", "link"}) {
        SCOPED_TRACE(replacement);
        QTemporaryDir dir;
        const QString item = dir.path() + "/item";
        touchRemovalFile(item + "/sub/f");
        touchRemovalFile(item + "/g");
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/away"));
        touchRemovalFile(dir.path() + "/away/kept");
        for (const QString& p : {item, item + "/sub", item + "/sub/f", item + "/g"})
            ASSERT_EQ(::lchown(QFile::encodeName(p).constData(), user, static_cast<gid_t>(-1)), 0);
        const QString sub = item + "/sub";
        mavrel::platform::testing::setBeforeOpeningFolder([&](const QString& path) {
            if (path != sub || !sub.startsWith(dir.path() + "/"))
                return;
            ASSERT_EQ(std::rename(QFile::encodeName(sub).constData(), QFile::encodeName(dir.path() + "/away/sub").constData()), 0);
            // The file the user's own; the link the test's (root's, as CI runs), as a desktop's folders may hold.
            if (std::strcmp(replacement, "file") == 0) {
                touchRemovalFile(sub);
                ASSERT_EQ(::lchown(QFile::encodeName(sub).constData(), user, static_cast<gid_t>(-1)), 0);
            } else {
                ASSERT_EQ(::symlink(QFile::encodeName(dir.path() + "/away").constData(), QFile::encodeName(sub).constData()), 0);
            }
        });
        RemovalRules rules;
        rules.onlyOwnEntriesOf = user;
        const RemovalResult r = removeInsideWith(dir, item, rules);
        mavrel::platform::testing::setBeforeOpeningFolder({});
        EXPECT_TRUE(r.removed) << r.failure.toStdString();
        EXPECT_EQ(r.keptOfOthers, 0);
        EXPECT_FALSE(QFileInfo::exists(item));
        EXPECT_TRUE(QFileInfo::exists(dir.path() + "/away/kept"));
        EXPECT_TRUE(QFileInfo::exists(dir.path() + "/away/sub/f"));
    }
}

TEST(FileRemoval, MountsAreToldApartByIdThenRootMarkThenDevice)
{
    constexpr auto none = std::nullopt;
    struct Case {
        const char* what;
        MountFacts stayOn, entry;
        bool another;
    };
    const Case cases[] = {
        {"same mount", {1, 20, false}, {1, 20, false}, false},
        {"bind mount of the same file system", {1, 20, false}, {1, 21, true}, true},
        {"ids decide where both are known", {1, 20, false}, {1, 21, false}, true},
        {"another file system", {1, 20, false}, {2, 30, true}, true},
        {"an id of 0 that the kernel told is an id", {1, 0, false}, {1, 7, false}, true},
        {"no ids: a mount root on the same device", {1, none, none}, {1, none, true}, true},
        {"no id for the entry: a mount root on the same device", {1, 20, false}, {1, none, true}, true},
        {"no id for the entry: a plain folder on the same device", {1, 20, false}, {1, none, false}, false},
        {"no ids: another device", {1, none, none}, {2, none, none}, true},
        {"no ids: a plain folder", {1, none, none}, {1, none, false}, false},
        {"nothing but the device, the same", {1, none, none}, {1, none, none}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entersAnotherMount(c.stayOn, c.entry), c.another) << c.what;
}

TEST(FileRemoval, MountFactsSayOnlyWhatStatxReported)
{
    struct Case {
        const char* what;
        unsigned mask;
        std::uint64_t attributesMask, attributes;
        std::optional<std::uint64_t> mountId;
        std::optional<bool> mountRoot;
    };
    const Case cases[] = {
        {"everything told", STATX_MNT_ID, STATX_ATTR_MOUNT_ROOT, STATX_ATTR_MOUNT_ROOT, 0, true},
        {"no mount id asked for or given", 0, STATX_ATTR_MOUNT_ROOT, 0, std::nullopt, false},
        {"the mount root mark unknown", STATX_MNT_ID, 0, STATX_ATTR_MOUNT_ROOT, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        struct statx sx {};
        sx.stx_mask = c.mask;
        sx.stx_attributes_mask = c.attributesMask;
        sx.stx_attributes = c.attributes;
        sx.stx_dev_major = 8;
        sx.stx_dev_minor = 3;
        const MountFacts facts = mountFactsOf(sx);
        EXPECT_EQ(facts.mountId, c.mountId) << c.what;
        EXPECT_EQ(facts.mountRoot, c.mountRoot) << c.what;
        EXPECT_EQ(facts.device, makedev(8, 3)) << c.what;
    }
    // The device is encoded as stat's, since the removal compares it with the identities of the folders it holds.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    const auto facts = mountFactsOf(fd);
    ::close(fd);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->device, st.st_dev);
}

TEST(FileRemoval, NoMountPointIsCrossedBelowTheFolderItMayRemoveFrom)
{
    // Real bind mounts, made in a child process's own mount namespace (they vanish with it), all inside the
    // test folder; the child reports which removals failed as bits of its exit status.
    QTemporaryDir dir;
    const QString area = dir.path() + "/area", outside = dir.path() + "/outside";
    for (const char* f : {"precious", "sub/kept", "tree/inner/kept"})
        touchRemovalFile(outside + "/" + f);
    touchRemovalFile(outside + "/file");
    touchRemovalFile(area + "/file");
    touchRemovalFile(area + "/plain/x");
    touchRemovalFile(area + "/tree/own");
    ASSERT_TRUE(QDir().mkpath(area + "/bound"));
    ASSERT_TRUE(QDir().mkpath(area + "/tree/mnt"));
    struct Case {
        const char* item; // below the area
        bool removed;
    };
    const Case cases[] = {{"bound/precious", false}, {"bound/sub", false}, {"tree/mnt", false}, {"tree", false}, {"file", false}, {"plain/x", true}};
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        const auto bind = [](const QString& from, const QString& to) {
            return ::mount(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), nullptr, MS_BIND, nullptr) == 0;
        };
        if (!bind(outside, area + "/bound") || !bind(outside + "/tree", area + "/tree/mnt") || !bind(outside + "/file", area + "/file"))
            ::_exit(77);
        RemovalRules rules;
        rules.within = area;
        int wrong = 0;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const QString item = area + "/" + cases[i].item;
            if (!item.startsWith(dir.path() + "/") || removeItemWith(item, rules).removed != cases[i].removed)
                wrong |= 1 << i;
        }
        ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "bind mounts need root and a private mount namespace";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FALSE(WEXITSTATUS(status) & (1 << i)) << cases[i].item << " should " << (cases[i].removed ? "" : "not ") << "be removed";
    for (const char* f : {"precious", "sub/kept", "tree/inner/kept", "file"})
        EXPECT_TRUE(QFileInfo::exists(outside + "/" + f)) << f;
    EXPECT_TRUE(QFileInfo::exists(area + "/tree/mnt")) << "the mount point itself was removed";
    EXPECT_FALSE(QFileInfo::exists(area + "/plain/x"));
}

TEST(FileRemoval, ItemsOutsideTheFolderTheyMayBeRemovedFromAreRefused)
{
    QTemporaryDir dir;
    touchRemovalFile(dir.path() + "/a/keep");
    touchRemovalFile(dir.path() + "/ab/keep");
    for (const char* within : {"/b", "/a/", "/a/../ab"}) {
        RemovalRules rules;
        rules.within = dir.path() + within;
        EXPECT_FALSE(removeInsideWith(dir, dir.path() + "/ab/keep", rules).removed) << within;
    }
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/ab/keep"));
    RemovalRules rules;
    rules.within = dir.path() + "/a";
    EXPECT_TRUE(removeInsideWith(dir, dir.path() + "/a/keep", rules).removed);
    // The whole tree is a folder to remove from too: the way is then judged from the root down (and may still
    // cross a mount point on its way to the test's folder).
    touchRemovalFile(dir.path() + "/c/gone");
    RemovalRules top;
    top.within = "/";
    const RemovalResult fromRoot = removeInsideWith(dir, dir.path() + "/c/gone", top);
    EXPECT_NE(fromRoot.failure, "not a usable folder to remove from");
    EXPECT_EQ(fromRoot.removed, !QFileInfo::exists(dir.path() + "/c/gone")) << fromRoot.failure.toStdString();
}

// Out of descriptors at any step of the walk, the outcome is what happened: removed only when the item is gone,
// and otherwise failed for want of descriptors, never "removed" with the item still there nor failed for no reason.
TEST(FileRemoval, OutOfDescriptorsAtAnyStepTheOutcomeSaysWhatHappened)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    QTemporaryDir dir;
    struct rlimit original {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    const QString tooMany = QString::fromLocal8Bit(std::strerror(EMFILE));
    int failedShort = 0;
    for (int spare = 0; spare <= 12; ++spare) {
        SCOPED_TRACE(spare);
        const QString item = dir.path() + "/item" + QString::number(spare);
        touchRemovalFile(item + "/file");
        touchRemovalFile(item + "/a/b/file");
        touchRemovalFile(item + "/c/file");
        struct rlimit lowered = original;
        lowered.rlim_cur = mavreltest::descriptorLimitLeaving(spare);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const RemovalResult result = removeInside(dir, item);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
        EXPECT_EQ(result.removed, !QFileInfo::exists(item));
        if (!result.removed) {
            EXPECT_EQ(result.failure, tooMany);
            ++failedShort;
        }
        if (spare == 12) {
            EXPECT_TRUE(result.removed) << result.failure.toStdString();
        }
    }
    EXPECT_GT(failedShort, 1);
}

// A folder to list is opened only by a normalised absolute path below the folder it may be removed from: one with a
// NUL, a trailing slash, "." or ".." names no folder, whatever folder its text begins with.
TEST(FileRemoval, AFolderToListIsNamedByANormalisedPathOnly)
{
    QTemporaryDir dir;
    touchRemovalFile(dir.path() + "/a/b/keep");
    RemovalRules rules;
    rules.within = dir.path() + "/a";
    const QString nul = dir.path() + "/a/b" + QChar(0) + "c";
    for (const QString& folder : {nul, dir.path() + "/a/b/", dir.path() + "/a/./b", dir.path() + "/a/b/..", dir.path() + "/ab"}) {
        const int fd = openFolderToList(folder, rules);
        EXPECT_LT(fd, 0) << folder.toStdString();
        if (fd >= 0)
            ::close(fd);
    }
    const int fd = openFolderToList(dir.path() + "/a/b", rules);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        ::close(fd);
    // Why, by errno: a folder outside the one it may be removed from, or that folder itself not normalised.
    errno = 0;
    EXPECT_LT(openFolderToList(dir.path() + "/ab", rules), 0);
    EXPECT_EQ(errno, EXDEV);
    for (const char* within : {"/a/", "/a/../a", "/a//b"}) {
        RemovalRules unusable;
        unusable.within = dir.path() + within;
        errno = 0;
        EXPECT_LT(openFolderToList(dir.path() + "/a/b", unusable), 0) << within;
        EXPECT_EQ(errno, EINVAL) << within;
    }
}

// A stop asked for part way ends the walk at the next entry: what was removed stays removed, the rest stays, and
// the item is reported as stopped.
TEST(FileRemoval, AStopEndsTheWalkAtTheNextEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString item = dir.path() + "/item";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j)
            touchRemovalFile(item + QStringLiteral("/s%1/f%2").arg(i).arg(j));
    const int before = filesBelow(item);
    int asked = 0;
    RemovalRules rules;
    rules.stop = [&] { return ++asked > 7; }; // the eighth entry met is where it stops
    const RemovalResult r = removeInsideWith(dir, item, rules);
    EXPECT_FALSE(r.removed);
    EXPECT_EQ(r.failure, removalStoppedText());
    EXPECT_EQ(asked, 8) << "the walk went on after the stop";
    // Of the first seven entries, one is a folder entered (the first) and the others files in it or the next.
    const int left = filesBelow(item);
    EXPECT_LT(left, before);
    EXPECT_GT(left, 0);
    EXPECT_EQ(before - left, 5) << "one folder's files and nothing after the stop";
}
