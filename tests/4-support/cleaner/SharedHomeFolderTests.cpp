// The home's own folders judged by what they are, as a folder named elsewhere is: tried as an ordinary account (uid
// 4200) beside another account (uid 4242) through the cleaner's own scan and deletion, in the test's own folder,
// where a sticky folder of root's that everyone may write ("shared") stands for /tmp.
#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "FolderReads.h"
#include "OwnershipSupport.h"
#include "ScanTree.h"
#include "WholeScan.h"

#include "mavrel/clean/ScanGapsNotice.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::clean;

namespace {

constexpr uid_t sharedUser = 4200, sharedOther = 4242;
constexpr gid_t sharedTeam = 4300;

// The other account holds the group "team".
mavreltest::FakeNames sharedNames()
{
    return mavreltest::FakeNames().user("user", sharedUser, sharedUser).user("other", sharedOther, sharedOther).group("team", sharedTeam, {"other"});
}

// `group`: the owner's where none is given.
void ownedBy(const ScanTree& t, const QByteArray& relative, uid_t owner, mode_t mode, std::optional<gid_t> group = {})
{
    ASSERT_EQ(::chown(t.inside(relative).constData(), owner, group.value_or(owner)), 0) << relative.constData();
    ASSERT_EQ(::chmod(t.inside(relative).constData(), mode), 0) << relative.constData();
}

// The test's folder and the home as a desktop makes them (0755), and the shared folder.
void sharedMachine(const ScanTree& t)
{
    t.folder("home/user");
    t.folder("shared");
    for (const char* f : {"", "home"})
        ownedBy(t, f, 0, 0755);
    ownedBy(t, "home/user", sharedUser, 0755);
    ownedBy(t, "shared", 0, 01777);
}

// What a cache folder holds: the user's own "mine" (a file in it), another account's 0777 "Mine" holding its
// "mal-data.bin", and its 0666 "vic.log".
void fillCache(const ScanTree& t, const QByteArray& cache)
{
    t.folder(cache + "/mine");
    t.folder(cache + "/Mine");
    t.file(cache + "/mine/data.bin", 10);
    t.file(cache + "/Mine/mal-data.bin", 10);
    t.file(cache + "/vic.log", 10);
    ownedBy(t, cache + "/mine", sharedUser, 0755);
    ownedBy(t, cache + "/mine/data.bin", sharedUser, 0644);
    ownedBy(t, cache + "/Mine", sharedOther, 0777);
    ownedBy(t, cache + "/Mine/mal-data.bin", sharedOther, 0666);
    ownedBy(t, cache + "/vic.log", sharedOther, 0666);
}


} // namespace

// The home's cache folder as another account could find it: sticky and everyone's to write (root's, or the user's
// own), root's, or the user's own that anyone may write. Only the user's own entries that the user may remove are
// offered, and only those go whatever is selected; another account's folder keeps what is inside it; a folder
// others may change is not read; the notice names the folder and why. The user's own folder, also one its private
// group may write (umask 002), and one reached through root's link, are cleaned as before, but for the file the
// other account keeps in its folder anyone may write, which stays with that folder (not offered: it holds nothing
// of the user's). The user's own link
// "~/.cache" leads only to a folder of the user's own: that one is cleaned whole, also where its private group may
// write; a sticky folder others may add to, root's folder and a team folder another account may write are not read
// through it, and the notice says why; another account's link is not followed at all.
TEST(CleanSharedHomeFolder, OnlyTheUsersOwnEntriesOfAHomeFolderOthersMayChangeAreOffered)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(sharedNames());
    struct Case {
        const char* name;
        uid_t owner; // of the cache folder
        mode_t mode;
        bool usersOffered; // "mine"
        bool theirsOffered; // "Mine", "vic.log": in a folder of the user's own, as anything root put in the home
        std::string notice; // "%1" the cache folder, "%2" the folder it is linked to
        // What each path the deletion refuses is refused for, "%1" and "%2" as in the notice; nullptr: not looked at.
        const char* refused;
        bool throughRootsLink = false; // the home named through root's link to the test's folder
        // The cache folder elsewhere in the test's folder, the home's ".cache" a link to it owned by `linkOwner`.
        const char* linkedTo = nullptr;
        uid_t linkOwner = sharedUser;
        std::optional<gid_t> group = {}; // of the cache folder, where not its owner's
    };
    const char* const shared = "Of the folder \"%1\", which others may add to, only your own entries that you may remove are offered.";
    const char* const theirs = "belongs to another user (other)";
    const auto unread = [](const char* why) { return std::string("Some items could not be read: ") + why + ". Sizes leave them out."; };
    const char* const cacheOthersMayChange = "the folder \"%1\" may be changed by another user or group, so it is not followed";
    const char* const targetOthersMayChange = "the folder \"%2\" may be changed by another user or group, so it is not followed";
    // The notice says what became of a folder refused: the scan did not read it.
    const char* const cacheNotRead = "the folder \"%1\" may be changed by another user or group, so it is not read";
    const char* const targetNotRead = "the folder \"%2\" may be changed by another user or group, so it is not read";
    const char* const targetRoots = "a link on the way leads to the folder \"%2\", which is not the user's own, so it is not followed";
    const char* const theirLink = "the link \"%1\" belongs to another user (other), so it is not followed";
    const Case cases[] = {
        {"root's sticky cache folder", 0, 01777, true, false, shared, theirs},
        {"the user's own sticky cache folder", sharedUser, 01777, true, false, shared, theirs},
        {"the user's own sticky cache folder, the home named through root's link", sharedUser, 01777, true, false, shared, theirs, true},
        {"root's cache folder", 0, 0755, false, false, "Of the folder \"%1\", which is root's, only your own entries that you may remove are offered.",
         nullptr},
        {"the user's own cache folder anyone may write", sharedUser, 0777, false, false, unread(cacheNotRead), cacheOthersMayChange},
        {"the user's own cache folder", sharedUser, 0755, true, true, "", nullptr},
        {"the user's own cache folder its private group may write", sharedUser, 02775, true, true, "", nullptr},
        {"the user's link to the user's own folder", sharedUser, 0755, true, true, "", nullptr, false, "drive/cache"},
        {"the user's link to the user's own folder its private group may write", sharedUser, 02775, true, true, "", nullptr, false, "drive/cache"},
        {"the user's link to root's sticky shared folder", 0, 01777, false, false, unread(targetNotRead), targetOthersMayChange, false, "shared"},
        {"the user's link to the user's own sticky folder", sharedUser, 01777, false, false, unread(targetNotRead), targetOthersMayChange, false,
         "drive/cache"},
        {"the user's link to root's folder", 0, 0755, false, false, unread(targetRoots), targetRoots, false, "drive/cache"},
        {"the user's link to a team folder the other account may write", 0, 02775, false, false, unread(targetNotRead), targetOthersMayChange,
         false, "srv/team", sharedUser, sharedTeam},
        {"another account's link to the user's own folder", sharedUser, 0755, false, false, unread(theirLink), theirLink, false, "drive/cache",
         sharedOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanTree t;
        sharedMachine(t);
        const QByteArray cacheFolder = c.linkedTo ? QByteArray(c.linkedTo) : QByteArray("home/user/.cache");
        t.folder(cacheFolder);
        // The folder it lies in root's, as an administrator makes it.
        if (const qsizetype slash = cacheFolder.lastIndexOf('/'); c.linkedTo && slash > 0)
            ownedBy(t, cacheFolder.left(slash), 0, 0755);
        fillCache(t, cacheFolder);
        ownedBy(t, cacheFolder, c.owner, c.mode, c.group);
        if (c.linkedTo) {
            t.link("../../" + cacheFolder, "home/user/.cache");
            ASSERT_EQ(::lchown(t.inside("home/user/.cache").constData(), c.linkOwner, c.linkOwner), 0);
        }
        QString root = t.root();
        if (c.throughRootsLink) {
            t.link(".", "linked");
            root += "/linked";
        }
        const CleanPaths paths = CleanPaths::underRoot(root);
        const auto words = [&](const std::string& text) { return QString::fromStdString(text).replace("%1", paths.cache).replace("%2", root + "/" + c.linkedTo).toStdString(); };
        // The other account's "Mine" holds nothing of the user's: its deletion would take nothing, so it is never offered.
        const std::pair<QString, bool> entries[] = {{paths.cache + "/mine", c.usersOffered},
                                                    {paths.cache + "/Mine", false},
                                                    {paths.cache + "/vic.log", c.theirsOffered}};
        QStringList selected;
        for (const auto& [path, offeredThere] : entries)
            selected << path;

        FolderReads reads;
        ASSERT_TRUE(reads.watch(paths.cache + "/Mine"));

        AsAnOrdinaryUser ordinary(sharedUser, sharedUser);
        ASSERT_TRUE(ordinary.ok());
        QStringList offered;
        mavrel::filescan::ScanGaps gaps;
        ASSERT_TRUE(offeredByWholeScan(paths, offered, &gaps));
        for (const auto& [path, offeredThere] : entries)
            EXPECT_EQ(offered.contains(path), offeredThere) << path.toStdString() << " in " << offered.join(", ").toStdString();
        // Measured where offered; what is left out is not walked.
        EXPECT_EQ(reads.listed().contains(paths.cache + "/Mine"), c.theirsOffered);
        EXPECT_EQ(scanGapsNotice(gaps).toStdString(), words(c.notice));

        const DeletionReport report = deleteCleanPaths(selected, paths, nullptr, removalInside(t.root()));
        qsizetype kept = 0;
        for (const auto& [path, offeredThere] : entries) {
            // The other account's "Mine", anyone's to write, keeps that account's file wherever it lies: it stays.
            const bool gone = offeredThere && !path.endsWith("/Mine");
            EXPECT_EQ(report.deleted.contains(path), gone) << path.toStdString() << "\n" << mavreltest::failuresOf(report);
            EXPECT_EQ(QFileInfo::exists(path), !gone) << path.toStdString();
            kept += gone ? 0 : 1;
        }
        EXPECT_TRUE(QFileInfo::exists(paths.cache + "/Mine/mal-data.bin"));
        // Each path that stays is told, and why.
        EXPECT_EQ(static_cast<qsizetype>(report.failed.size()), kept) << mavreltest::failuresOf(report);
        if (c.theirsOffered) {
            for (const auto& [path, why] : report.failed)
                EXPECT_EQ(why.toStdString(), "1 entry of another account kept in " + path.toStdString());
        }
        if (c.refused) {
            for (const auto& [path, why] : report.failed)
                EXPECT_TRUE(why.toStdString().find(words(c.refused)) != std::string::npos) << path.toStdString() << ": " << why.toStdString();
        }
    }
}

// The home's Downloads folder sticky and everyone's to write (root's, or the user's own): of what the search of the
// home finds there, the user's own installer goes, and the user's own disk image in root's sticky folder inside the
// user's folder there; another account's installer, and its disk image beside the user's, are neither offered nor
// removed.
TEST(CleanSharedHomeFolder, WhatTheHomeSearchFindsInASharedDownloadsFolderIsTheUsersOwnOnly)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(sharedNames());
    for (const uid_t owner : {uid_t(0), sharedUser}) {
        SCOPED_TRACE(owner == 0 ? "root's" : "the user's own");
        ScanTree t;
        sharedMachine(t);
        t.folder("home/user/Downloads/mydir/pub");
        for (const char* f : {"mine.deb", "theirs.deb", "mydir/pub/mine.iso", "mydir/pub/theirs.iso"})
            t.file(QByteArray("home/user/Downloads/") + f, 10);
        ownedBy(t, "home/user/Downloads", owner, 01777);
        ownedBy(t, "home/user/Downloads/mydir", sharedUser, 0755);
        ownedBy(t, "home/user/Downloads/mydir/pub", 0, 01777);
        for (const char* f : {"mine.deb", "mydir/pub/mine.iso"})
            ownedBy(t, QByteArray("home/user/Downloads/") + f, sharedUser, 0644);
        for (const char* f : {"theirs.deb", "mydir/pub/theirs.iso"})
            ownedBy(t, QByteArray("home/user/Downloads/") + f, sharedOther, 0666);
        const CleanPaths paths = CleanPaths::underRoot(t.root());
        const std::pair<QString, bool> entries[] = {{paths.downloads + "/mine.deb", true},
                                                    {paths.downloads + "/theirs.deb", false},
                                                    {paths.downloads + "/mydir/pub/mine.iso", true},
                                                    {paths.downloads + "/mydir/pub/theirs.iso", false}};

        AsAnOrdinaryUser ordinary(sharedUser, sharedUser);
        ASSERT_TRUE(ordinary.ok());
        QStringList offered;
        mavrel::filescan::ScanGaps gaps;
        ASSERT_TRUE(offeredByWholeScan(paths, offered, &gaps));
        QStringList selected;
        for (const auto& [path, mayGo] : entries) {
            EXPECT_EQ(offered.contains(path), mayGo) << path.toStdString() << " in " << offered.join(", ").toStdString();
            selected << path;
        }
        EXPECT_EQ(scanGapsNotice(gaps).toStdString(),
                  ("Of the folder \"" + paths.downloads + "\", which others may add to, only your own entries that you may remove are offered.").toStdString());
        const DeletionReport report = deleteCleanPaths(selected, paths, nullptr, removalInside(t.root()));
        for (const auto& [path, mayGo] : entries) {
            EXPECT_EQ(report.deleted.contains(path), mayGo) << path.toStdString() << "\n" << mavreltest::failuresOf(report);
            EXPECT_EQ(QFileInfo::exists(path), !mayGo) << path.toStdString();
        }
    }
}

// The home's cache folder as a mount: a bind mount of the shared sticky folder (as of /tmp) offers only the user's
// own entry there, and what it left out is neither measured nor removed; the user's own folder on another drive
// is cleaned as before, but for a mount below it, which is not crossed, and the other account's file in its
// folder anyone may write (that folder, holding nothing of the user's, is not offered).
TEST(CleanSharedHomeFolder, ACacheFolderMountedFromElsewhereIsJudgedByWhatItIs)
{
    MAVREL_IN_CHILD_WITH_CHOWN(true);
    const mavreltest::UseNames names(sharedNames());
    struct Case {
        const char* name;
        const char* mounted; // on the cache folder, below the test's folder
        bool theirsOffered;
    };
    for (const Case& c : {Case{"the shared sticky folder", "shared", false}, Case{"the user's own folder on another drive", "drive/cache", true}}) {
        SCOPED_TRACE(c.name);
        ScanTree t;
        sharedMachine(t);
        t.folder("home/user/.cache");
        t.folder("drive/cache");
        t.folder("elsewhere");
        t.file("elsewhere/kept.bin", 10);
        ownedBy(t, "drive", 0, 0755);
        ownedBy(t, "drive/cache", sharedUser, 0755);
        fillCache(t, c.mounted);
        const QString cache = t.root() + "/home/user/.cache";
        if (::mount(t.inside(c.mounted).constData(), QFile::encodeName(cache).constData(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "no bind mount can be made here: " << std::strerror(errno);
        // On the other drive, a mount below the cache folder.
        const bool drive = QByteArray(c.mounted) == "drive/cache";
        if (drive) {
            t.folder("drive/cache/mnt");
            ASSERT_EQ(::mount(t.inside("elsewhere").constData(), QFile::encodeName(cache + "/mnt").constData(), nullptr, MS_BIND, nullptr), 0);
        }
        FolderReads reads;
        ASSERT_TRUE(reads.watch(cache + "/Mine"));
        const CleanPaths paths = CleanPaths::underRoot(t.root());

        {
            AsAnOrdinaryUser ordinary(sharedUser, sharedUser);
            ASSERT_TRUE(ordinary.ok());
            QStringList offered;
            mavrel::filescan::ScanGaps gaps;
            ASSERT_TRUE(offeredByWholeScan(paths, offered, &gaps));
            EXPECT_TRUE(offered.contains(cache + "/mine")) << offered.join(", ").toStdString();
            EXPECT_EQ(offered.contains(cache + "/vic.log"), c.theirsOffered) << offered.join(", ").toStdString();
            // The other account's "Mine" holds nothing of the user's: its deletion would take nothing, so it is never offered.
            EXPECT_FALSE(offered.contains(cache + "/Mine")) << offered.join(", ").toStdString();
            EXPECT_EQ(reads.listed().contains(cache + "/Mine"), c.theirsOffered);
            EXPECT_EQ(scanGapsNotice(gaps).contains("which others may add to"), !c.theirsOffered) << scanGapsNotice(gaps).toStdString();

            const QStringList selected{cache + "/mine", cache + "/Mine", cache + "/vic.log", cache + "/mnt"};
            const DeletionReport report = deleteCleanPaths(selected, paths, nullptr, removalInside(t.root()));
            EXPECT_TRUE(report.deleted.contains(cache + "/mine")) << mavreltest::failuresOf(report);
            // The other account's "Mine", anyone's to write, keeps that account's file in any case.
            EXPECT_FALSE(report.deleted.contains(cache + "/Mine")) << mavreltest::failuresOf(report);
            EXPECT_TRUE(QFileInfo::exists(cache + "/Mine/mal-data.bin"));
            EXPECT_EQ(QFileInfo::exists(cache + "/vic.log"), !c.theirsOffered);
            EXPECT_FALSE(report.deleted.contains(cache + "/mnt")) << mavreltest::failuresOf(report);
            EXPECT_TRUE(QFileInfo::exists(t.root() + "/elsewhere/kept.bin"));
        }
        if (drive) {
            ASSERT_EQ(::umount2(QFile::encodeName(cache + "/mnt").constData(), MNT_DETACH), 0);
        }
        ASSERT_EQ(::umount2(QFile::encodeName(cache).constData(), MNT_DETACH), 0);
    }
}

// One folder named as both the cache and the state folder (a sticky folder of the user's own in the shared one) is
// judged once, as the cache: each of the user's entries there is offered once, its logs among them, and goes;
// another account's entry is neither offered nor removed. So are the entries of a cache folder inside the state
// folder, whose logs are listed once; a state folder inside the cache folder keeps to its logs.
TEST(CleanSharedHomeFolder, AFolderNamedAsBothTheCacheAndTheStateFolderIsJudgedOnce)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(sharedNames());
    struct Case {
        const char* name;
        const char* cache; // below "shared/me", the user's folder; empty: that folder itself
        const char* state;
        std::vector<std::pair<const char*, int>> offered; // below "shared/me": how many times each is offered
    };
    const Case cases[] = {
        {"the same folder", "", "", {{"blob.bin", 1}, {"session.log", 1}, {"cache", 1}, {"state", 1}, {"cache/session.log", 0}}},
        {"the cache folder inside the state folder", "/cache", "", {{"cache/blob.bin", 1}, {"cache/session.log", 1}, {"session.log", 1}, {"blob.bin", 0}}},
        {"the state folder inside the cache folder", "", "/state",
         {{"blob.bin", 1}, {"session.log", 1}, {"cache", 1}, {"state", 0}, {"state/editor/editor.log", 1}, {"state/history.bin", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanTree t;
        sharedMachine(t);
        t.folder("shared/me/cache/org.example.App");
        t.folder("shared/me/state/editor");
        for (const char* f : {"cache/blob.bin", "cache/session.log", "state/editor/editor.log", "state/history.bin", "blob.bin", "session.log"})
            t.file(QByteArray("shared/me/") + f, 10);
        ASSERT_TRUE(giveTo(t.root() + "/shared/me", sharedUser, sharedUser));
        ownedBy(t, "shared/me", sharedUser, 01777);
        t.file("shared/me/theirs.log", 10);
        ownedBy(t, "shared/me/theirs.log", sharedOther, 0666);
        const QString me = t.root() + "/shared/me";
        CleanPaths paths = CleanPaths::underRoot(t.root());
        paths.cache = me + c.cache;
        paths.state = me + c.state;

        AsAnOrdinaryUser ordinary(sharedUser, sharedUser);
        ASSERT_TRUE(ordinary.ok());
        QStringList offered;
        mavrel::filescan::ScanGaps gaps;
        ASSERT_TRUE(offeredByWholeScan(paths, offered, &gaps));
        QStringList selected;
        for (const auto& [relative, times] : c.offered) {
            EXPECT_EQ(offered.count(me + "/" + relative), times) << relative << " in " << offered.join(", ").toStdString();
            if (times > 0)
                selected << me + "/" + relative;
        }
        EXPECT_FALSE(offered.contains(me + "/theirs.log")) << offered.join(", ").toStdString();
        EXPECT_TRUE(scanGapsNotice(gaps).contains("Of the folder \"" + me + "\", which others may add to")) << scanGapsNotice(gaps).toStdString();
        const DeletionReport report = deleteCleanPaths(selected + QStringList{me + "/theirs.log"}, paths, nullptr, removalInside(t.root()));
        EXPECT_EQ(report.deleted, selected) << mavreltest::failuresOf(report);
        ASSERT_EQ(report.failed.size(), 1u) << mavreltest::failuresOf(report);
        EXPECT_EQ(report.failed.front().first.toStdString(), (me + "/theirs.log").toStdString());
        EXPECT_TRUE(QFileInfo::exists(me + "/theirs.log"));
    }
}

// The home itself and a developer tool's cache are judged as the cleaner's other folders are: in a home anyone may
// write, nothing at its top is offered; a cache in a folder anyone may write is not read, and nothing of it is
// offered; the notice names the folder and why. In the home as a desktop makes it, both are offered.
TEST(CleanSharedHomeFolder, TheHomeAndADevelopmentToolsCacheAreJudgedAsTheOtherFoldersAre)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(sharedNames());
    struct Case {
        const char* name;
        mode_t home, npm;
        const char* refused; // the folder the notice names, below the home ("" the home itself); nullptr: none
    };
    const Case cases[] = {
        {"a home anyone may write", 0777, 0755, ""},
        {"a development tool's folder anyone may write", 0755, 0777, "/.npm"},
        {"the home as a desktop makes it", 0755, 0755, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanTree t;
        sharedMachine(t);
        t.folder("home/user/.npm/_cacache/index-v5");
        t.file("home/user/setup.deb", 10);
        ASSERT_TRUE(giveTo(t.root() + "/home/user", sharedUser, sharedUser));
        ownedBy(t, "home/user", sharedUser, c.home);
        ownedBy(t, "home/user/.npm", sharedUser, c.npm);
        const CleanPaths paths = CleanPaths::underRoot(t.root());
        const QString npm = paths.home + "/.npm/_cacache";
        FolderReads reads;
        ASSERT_TRUE(reads.watch(npm));

        AsAnOrdinaryUser ordinary(sharedUser, sharedUser);
        ASSERT_TRUE(ordinary.ok());
        QStringList offered;
        mavrel::filescan::ScanGaps gaps;
        ASSERT_TRUE(offeredByWholeScan(paths, offered, &gaps));
        EXPECT_EQ(offered.contains(paths.home + "/setup.deb"), c.home == 0755) << offered.join(", ").toStdString();
        EXPECT_EQ(offered.contains(npm), !c.refused) << offered.join(", ").toStdString();
        EXPECT_EQ(reads.listed().contains(npm), !c.refused);
        const QString notice = scanGapsNotice(gaps);
        if (c.refused) {
            EXPECT_EQ(notice.toStdString(), ("Some items could not be read: the folder \"" + paths.home + c.refused +
                                             "\" may be changed by another user or group, so it is not read. Sizes leave them out.")
                                                .toStdString());
        } else {
            EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        }
    }
}

// A mount in the user's own cache folder (the user's own tmpfs, or a folder of the user's bind-mounted there) is
// no entry the walk enters nor the removal crosses into: it is not offered, nothing in it is, and the notice names
// it. The user's folder beside it is offered and goes.
TEST(CleanSharedHomeFolder, AMountInTheCacheFolderIsLeftOutAndNamed)
{
    MAVREL_IN_CHILD_WITH_CHOWN(true);
    const mavreltest::UseNames names(sharedNames());
    for (const bool bind : {false, true}) {
        SCOPED_TRACE(bind ? "a bind mount of the user's folder" : "the user's own tmpfs");
        ScanTree t;
        sharedMachine(t);
        t.folder("home/user/.cache/mnt");
        t.folder("home/user/.cache/mine");
        t.file("home/user/.cache/mine/data.bin", 10);
        t.folder("elsewhere");
        ownedBy(t, "home/user/.cache", sharedUser, 0755);
        ownedBy(t, "home/user/.cache/mnt", sharedUser, 0755);
        ownedBy(t, "home/user/.cache/mine", sharedUser, 0755);
        ownedBy(t, "home/user/.cache/mine/data.bin", sharedUser, 0644);
        ownedBy(t, "elsewhere", sharedUser, 0755);
        const QByteArray mnt = t.inside("home/user/.cache/mnt");
        const int mounted = bind ? ::mount(t.inside("elsewhere").constData(), mnt.constData(), nullptr, MS_BIND, nullptr)
                                 : ::mount("tmpfs", mnt.constData(), "tmpfs", 0, "mode=0755,uid=4200,gid=4200");
        if (mounted != 0)
            GTEST_SKIP() << "no mount can be made here: " << std::strerror(errno);
        struct Unmount {
            QByteArray at;
            ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
        } unmount{mnt};
        t.file("home/user/.cache/mnt/kept.bin", 10);
        ownedBy(t, "home/user/.cache/mnt/kept.bin", sharedUser, 0644);
        const CleanPaths paths = CleanPaths::underRoot(t.root());

        AsAnOrdinaryUser ordinary(sharedUser, sharedUser);
        ASSERT_TRUE(ordinary.ok());
        QStringList offered;
        mavrel::filescan::ScanGaps gaps;
        ASSERT_TRUE(offeredByWholeScan(paths, offered, &gaps));
        EXPECT_TRUE(offered.contains(paths.cache + "/mine")) << offered.join(", ").toStdString();
        EXPECT_TRUE(offered.filter(paths.cache + "/mnt").isEmpty()) << offered.join(", ").toStdString();
        EXPECT_EQ(scanGapsNotice(gaps).toStdString(),
                  ("The folder \"" + paths.cache + "/mnt\" is a mount point (a drive or file system mounted there), so nothing of it is offered.").toStdString());
        // A selection naming it too, as a stale one would: the mount stays.
        const DeletionReport report = deleteCleanPaths({paths.cache + "/mine", paths.cache + "/mnt"}, paths, nullptr, removalInside(t.root()));
        EXPECT_EQ(report.deleted, QStringList{paths.cache + "/mine"}) << mavreltest::failuresOf(report);
        EXPECT_TRUE(QFileInfo::exists(paths.cache + "/mnt/kept.bin"));
    }
}

// A mount among the entries of Downloads, the desktop or the state folder is left out as one in the cache folder is,
// and the notice names each the same way; a mount deeper inside an offered cache folder is named with that folder,
// whose deletion stops there.
TEST(CleanSharedHomeFolder, AMountInDownloadsDesktopStateOrDeeperInAnItemIsNamed)
{
    MAVREL_IN_CHILD_WITH_CHOWN(true);
    const mavreltest::UseNames names(sharedNames());
    ScanTree t;
    sharedMachine(t);
    const QByteArray mounts[] = {"home/user/Downloads/usb", "home/user/Desktop/share", "home/user/.local/state/disk",
                                 "home/user/.cache/tool/data/mnt"};
    for (const char* f : {"home/user/Downloads", "home/user/Desktop", "home/user/.local", "home/user/.local/state", "home/user/.cache",
                          "home/user/.cache/tool", "home/user/.cache/tool/data"}) {
        t.folder(f);
        ownedBy(t, f, sharedUser, 0755);
    }
    t.file("home/user/.cache/tool/data/kept.bin", 10);
    ownedBy(t, "home/user/.cache/tool/data/kept.bin", sharedUser, 0644);
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    };
    std::vector<std::unique_ptr<Unmount>> unmount;
    for (const QByteArray& m : mounts) {
        t.folder(m);
        ownedBy(t, m, sharedUser, 0755);
        if (::mount("tmpfs", t.inside(m).constData(), "tmpfs", 0, "mode=0755,uid=4200,gid=4200") != 0)
            GTEST_SKIP() << "no mount can be made here: " << std::strerror(errno);
        unmount.push_back(std::unique_ptr<Unmount>(new Unmount{t.inside(m)}));
        t.file(m + "/on-the-mount.bin", 10);
        ownedBy(t, m + "/on-the-mount.bin", sharedUser, 0644);
    }
    const CleanPaths paths = CleanPaths::underRoot(t.root());

    AsAnOrdinaryUser ordinary(sharedUser, sharedUser);
    ASSERT_TRUE(ordinary.ok());
    QStringList offered;
    mavrel::filescan::ScanGaps gaps;
    ASSERT_TRUE(offeredByWholeScan(paths, offered, &gaps));
    EXPECT_TRUE(offered.filter("on-the-mount").isEmpty()) << offered.join(", ").toStdString();
    const QString notice = scanGapsNotice(gaps);
    for (const QByteArray& m : {mounts[0], mounts[1], mounts[2]})
        EXPECT_NE(notice.indexOf("The folder \"" + QFile::decodeName(t.inside(m)) + "\" is a mount point (a drive or file system mounted there), so "
                                 "nothing of it is offered."),
                  -1)
            << m.constData() << "\n" << notice.toStdString();
    const QString tool = paths.cache + "/tool";
    ASSERT_TRUE(offered.contains(tool)) << offered.join(", ").toStdString();
    EXPECT_NE(notice.indexOf("The folder \"" + tool + "\" holds a mount point, \"" + tool + "/data/mnt\" (a drive or file system mounted there): "
                             "nothing on it is offered, and the folder cannot be deleted whole while it is mounted."),
              -1)
        << notice.toStdString();
    // Its deletion stops at the mount, as the notice said.
    const DeletionReport report = deleteCleanPaths({tool}, paths, nullptr, removalInside(t.root()));
    EXPECT_TRUE(report.deleted.isEmpty());
    EXPECT_NE(mavreltest::failuresOf(report).find("a folder inside is another mount"), std::string::npos) << mavreltest::failuresOf(report);
    EXPECT_TRUE(QFileInfo::exists(tool + "/data/mnt/on-the-mount.bin"));
}
