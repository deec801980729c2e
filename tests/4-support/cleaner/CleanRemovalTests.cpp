// The cleaner's removal of a selection, end to end, in a child process with a mount namespace of its own; every
// path handed to the removal lies in the test's own temporary folder.
#include "ChildTest.h"
#include "OwnershipSupport.h"
#include "AsAnOrdinaryUser.h"
#include "ReadAsAnOwner.h"
#include "ScanTree.h"
#include "SyncHome.h"
#include "WholeScan.h"

#include "mavrel/clean/CleanDeletion.h"
#include "mavrel/clean/CleanScanner.h"
#include "mavrel/clean/ScanGapsNotice.h"

#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/filescan/MetadataQuery.h>
#include <tolvane/Dispatch.h>

#include <QFileInfo>

#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::clean;

namespace {

// A home whose cache folder is a link to data/cache, which holds app/blob; false when a folder's mode could not be set.
bool homeWithLinkedCache(const ScanTree& t)
{
    t.folder("home/user");
    t.folder("data/cache/app");
    t.file("data/cache/app/blob", 40);
    for (const char* f : {"home", "home/user", "data", "data/cache"})
        if (::chmod(t.inside(f).constData(), 0755) != 0)
            return false;
    t.link("../../data/cache", "home/user/.cache");
    return true;
}

// The desktop's own paths of the user whose home is `home`, its Downloads folder named `downloads` in
// user-dirs.dirs (in a child test only: the environment changes), the system's logs those of the test's folder.
void nativePathsDownloadingTo(const ScanTree& t, const QString& home, const QByteArray& downloads, CleanPaths& paths)
{
    QFile dirs(home + "/.config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + downloads + "\"\n");
    dirs.close();
    ASSERT_TRUE(qputenv("HOME", QFile::encodeName(home)));
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ASSERT_TRUE(qunsetenv(v));
    paths = CleanPaths::native();
    paths.systemLogs = t.root() + "/var/log";
    paths.applicationFolders = {};
}

} // namespace

// A home whose cache folder is the user's own link to a folder elsewhere: what the scan offers there is removed,
// also where the way passes the user's own folder that the user's private group may write (umask 002) or the
// user's sticky folder that everyone may write (no one else may rename the user's entries in it).
TEST(CleanRemoval, AFileOfferedThroughTheUsersOwnLinkedCacheIsRemoved)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    // The user's primary group is the user's alone; group 4244 is shared with uid 4242.
    const mavreltest::UseNames groups(
        mavreltest::FakeNames().user("user", ::geteuid(), ::getegid()).user("other", 4242, 4242).group("team", 4244, {"user", "other"}));
    const std::pair<const char*, mode_t> layouts[] = {{"plain folders", 0755}, {"the private group may write", 0775}, {"sticky", 01777}};
    for (const auto& [name, mode] : layouts) {
        SCOPED_TRACE(name);
        ScanTree t;
        t.folder("home/user/Downloads");
        ASSERT_TRUE(homeWithLinkedCache(t));
        ASSERT_EQ(::chmod(t.inside("data").constData(), mode), 0);
        const CleanPaths paths = CleanPaths::underRoot(t.root());
        auto all = std::make_shared<mavrel::filescan::FileCollector>();
        mavrel::filescan::DiskScanner scanner;
        scanner.scan(paths.cache, {all}, {});
        QStringList offered;
        for (const auto& n : all->files())
            if (n->path().endsWith("/blob"))
                offered << n->path();
        ASSERT_EQ(offered, QStringList{paths.cache + "/app/blob"});
        const DeletionReport report = deleteCleanPaths(offered, paths, nullptr, removalInside(t.root()));
        EXPECT_EQ(report.deleted, offered);
        EXPECT_TRUE(report.failed.empty()) << (report.failed.empty() ? std::string() : report.failed.front().second.toStdString());
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(t.inside("data/cache/app/blob"))));
    }
}

// A link of another user, one in a folder others may write, or one that leads through a folder someone else may
// write, is not the user's layout: nothing behind it goes.
TEST(CleanRemoval, AFileBehindAnyOtherLinkIsRefused)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link needs chown";
    struct Case {
        const char* name;
        void (*prepare)(const ScanTree&);
    };
    const Case cases[] = {
        {"another user's link", [](const ScanTree& t) { ASSERT_EQ(::lchown(t.inside("home/user/.cache").constData(), 65534, 65534), 0); }},
        {"a link in a folder others may write", [](const ScanTree& t) { ASSERT_EQ(::chmod(t.inside("home/user").constData(), 0777), 0); }},
        {"a link in another user's folder", [](const ScanTree& t) { ASSERT_EQ(::chown(t.inside("home/user").constData(), 65534, 65534), 0); }},
        {"a link through another user's folder", [](const ScanTree& t) { ASSERT_EQ(::chown(t.inside("data").constData(), 4242, 4242), 0); }},
        {"a link through another user's entry in a sticky folder all may write",
         [](const ScanTree& t) {
             ASSERT_EQ(::chmod(t.inside("data").constData(), 01777), 0);
             ASSERT_EQ(::chown(t.inside("data/cache").constData(), 4242, 4242), 0);
         }},
        {"a link through a folder a group shared with another user may write",
         [](const ScanTree& t) {
             ASSERT_EQ(::chown(t.inside("data").constData(), 0, 4244), 0);
             ASSERT_EQ(::chmod(t.inside("data").constData(), 0775), 0);
         }},
    };
    // The user's primary group is the user's alone; group 4244 is shared with uid 4242.
    const mavreltest::UseNames groups(
        mavreltest::FakeNames().user("user", ::geteuid(), ::getegid()).user("other", 4242, 4242).group("team", 4244, {"user", "other"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanTree t;
        ASSERT_TRUE(homeWithLinkedCache(t));
        c.prepare(t);
        const CleanPaths paths = CleanPaths::underRoot(t.root());
        const DeletionReport report = deleteCleanPaths({paths.cache + "/app/blob"}, paths, nullptr, removalInside(t.root()));
        EXPECT_TRUE(report.deleted.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(t.inside("data/cache/app/blob"))));
    }
}

// A selection that reaches another mount below its cleaner folder (a bind mount made after the scan, or a tampered
// selection) is refused: the removal keeps to the mount of the folder the selection lies in.
TEST(CleanRemoval, ASelectionThroughABindMountBelowItsFolderIsRefused)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    ScanTree t;
    t.folder("home/user/.cache/bound");
    t.folder("home/user/.cache/own");
    t.file("home/user/.cache/own/junk", 3);
    t.folder("elsewhere/precious");
    t.file("elsewhere/precious/keep", 5);
    const std::string root = QFile::encodeName(t.root()).toStdString();
    mavreltest::ChildBindMount bind(t.inside("elsewhere").toStdString(), t.inside("home/user/.cache/bound").toStdString(), root);
    ASSERT_TRUE(bind.mounted()) << bind.error();
    const CleanPaths paths = CleanPaths::underRoot(t.root());
    const QStringList asked{paths.cache + "/bound/precious", paths.cache + "/bound/precious/keep", paths.cache + "/own/junk"};
    const DeletionReport report = deleteCleanPaths(asked, paths, nullptr, removalInside(t.root()));
    EXPECT_EQ(report.deleted, QStringList{paths.cache + "/own/junk"});
    EXPECT_EQ(report.failed.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(t.inside("elsewhere/precious/keep"))));
}

// Tried as a hostile selection on a home kept in a sync folder: the cleaner's whole plan with every group checked
// takes none of the user's AppImages nor the folders holding them, and a tampered selection naming those folders
// or a state file no scan offers is refused and left on disk; what else was named goes.
TEST(CleanRemoval, NothingOfTheUsersApplicationsGoesWhateverIsSelected)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    ScanTree t;
    ASSERT_TRUE(buildSyncHome(t));
    const CleanPaths paths = CleanPaths::underRoot(t.root());
    const QString h = paths.home;
    const QStringList kept{h + "/Sync/Apps/Tool-1.0-x86_64.AppImage", h + "/Sync/Apps/tools/Editor.AppImage",
                           h + "/Sync/Documents/Notes.AppImage", h + "/Downloads/sub/a/b/c/Kept.AppImage",
                           h + "/Desktop/launchers/run.desktop"};

    QStringList everything;
    ASSERT_TRUE(offeredByWholeScan(paths, everything));
    EXPECT_TRUE(everything.contains(h + "/Sync/movie.mkv")) << everything.join(", ").toStdString();
    const DeletionReport whole = deleteCleanPaths(everything, paths, nullptr, removalInside(t.root()));
    EXPECT_TRUE(whole.deleted.contains(h + "/Sync/movie.mkv"));
    EXPECT_TRUE(whole.deleted.contains(paths.state + "/app.log"));
    for (const QString& app : kept) {
        EXPECT_FALSE(everything.contains(app)) << app.toStdString();
        EXPECT_TRUE(QFileInfo::exists(app)) << app.toStdString();
    }

    const QStringList tampered{h + "/Sync",          h + "/Sync/Apps",        h + "/Sync/Apps/tools", h + "/Sync/Documents",
                               h + "/Applications",  h + "/Documents",        h + "/Downloads/sub",   h + "/Downloads/sub/a",
                               h + "/Desktop/launchers", paths.state + "/a/b/c.log", paths.state + "/a"};
    const QStringList allowed{h + "/Sync/Documents/work", h + "/Downloads/old"};
    const DeletionReport report = deleteCleanPaths(tampered + allowed, paths, nullptr, removalInside(t.root()));
    EXPECT_EQ(report.deleted.join('\n').toStdString(), allowed.join('\n').toStdString());
    QStringList refused;
    for (const auto& [path, why] : report.failed)
        refused << path;
    EXPECT_EQ(refused.join('\n').toStdString(), tampered.join('\n').toStdString());
    for (const QString& p : tampered + kept)
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    for (const QString& p : allowed)
        EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
}

// The Downloads folder the user set on another drive (XDG_DOWNLOAD_DIR): the applications kept there are the
// user's, as in a Downloads folder of the home. The cleaner's whole plan offers neither them nor a folder holding
// one, and a selection naming them removes nothing; the installer beside them is offered and goes.
TEST(CleanRemoval, ApplicationsKeptInADownloadsFolderOnAnotherDriveAreNeitherOfferedNorRemoved)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    ScanTree t;
    t.folder("home/user/.config");
    t.folder("drive/Downloads/unpacked.iso/bin");
    t.file("drive/Downloads/Tool-1.0-x86_64.AppImage", 10);
    t.file("drive/Downloads/unpacked.iso/bin/Editor.AppImage", 10);
    t.file("drive/Downloads/tool.deb", 10);
    for (const char* f : {"", "home", "home/user", "drive", "drive/Downloads"})
        ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
    const QString home = t.root() + "/home/user";
    const QString drive = t.root() + "/drive/Downloads";
    CleanPaths paths;
    ASSERT_NO_FATAL_FAILURE(nativePathsDownloadingTo(t, home, QFile::encodeName(drive), paths));
    ASSERT_EQ(paths.downloads, drive);
    for (const QString& p : {paths.home, paths.cache, paths.state, paths.downloads, paths.desktop, paths.documents})
        ASSERT_TRUE(p.startsWith(t.root() + "/")) << p.toStdString();

    QStringList offered;
    ASSERT_TRUE(offeredByWholeScan(paths, offered));
    const QStringList kept{drive + "/Tool-1.0-x86_64.AppImage", drive + "/unpacked.iso", drive + "/unpacked.iso/bin/Editor.AppImage"};
    EXPECT_TRUE(offered.contains(drive + "/tool.deb")) << offered.join(", ").toStdString();
    for (const QString& p : kept)
        EXPECT_FALSE(offered.contains(p)) << p.toStdString();

    const DeletionReport report = deleteCleanPaths(kept + QStringList{drive + "/tool.deb"}, paths, nullptr, removalInside(t.root()));
    EXPECT_EQ(report.deleted, QStringList{drive + "/tool.deb"});
    EXPECT_EQ(report.failed.size(), static_cast<std::size_t>(kept.size()));
    for (const QString& p : kept)
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
}

// Folders the plan offers as disk images and installers in Downloads and on the Desktop, judged from what its walk
// of the home read and, where that walk did not read all (a hidden folder, one it could not read), read again: the
// scan offers those the deletion rule allows, and a selection of all of them removes only those.
TEST(CleanRemoval, OfferedFoldersHoldingTheUsersApplicationsAreNeitherOfferedNorRemoved)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    ScanTree t;
    t.folder("home/user/Downloads/plain.iso/docs");
    t.file("home/user/Downloads/plain.iso/docs/readme.txt", 10);
    t.folder("home/user/Downloads/app.iso/bin");
    t.file("home/user/Downloads/app.iso/bin/Tool.AppImage", 10);
    t.folder("home/user/Downloads/hidden.iso/.bin");
    t.file("home/user/Downloads/hidden.iso/.bin/Tool.AppImage", 10);
    t.folder("home/user/Downloads/far.iso/a/b/c/d");
    t.file("home/user/Downloads/far.iso/a/b/c/d/Far.AppImage", 10); // six levels below Downloads
    t.folder("home/user/Downloads/locked.iso/locked");
    t.folder("home/user/Downloads/listed.iso/listed"); // listed, but what it holds cannot be looked at
    t.file("home/user/Downloads/listed.iso/listed/Tool.AppImage", 10);
    // The same names, made in the same order, the other way round: an application near, one too deep to count.
    for (const QByteArray& pair : {QByteArray("pair1.iso"), QByteArray("pair2.iso")}) {
        for (const QByteArray& sub : {QByteArray("/p"), QByteArray("/q")}) {
            const bool deep = (sub == "/p") == (pair == "pair1.iso");
            const QByteArray folder = "home/user/Downloads/" + pair + sub + (deep ? "/r/s/t" : "");
            t.folder(folder);
            t.file(folder + (deep ? "/Far.AppImage" : "/Near.AppImage"), 10);
        }
    }
    t.folder("home/user/Desktop/sub/tool.deb");
    t.file("home/user/Desktop/sub/tool.deb/Run.desktop", 10);
    t.folder("home/user/Desktop/sub/other.deb");
    ASSERT_EQ(::chmod(t.inside("home/user/Downloads/locked.iso/locked").constData(), 0), 0);
    ASSERT_EQ(::chmod(t.inside("home/user/Downloads/listed.iso/listed").constData(), 0444), 0);
    ASSERT_TRUE(readAsAnOwner());
    const CleanPaths paths = CleanPaths::underRoot(t.root());
    const QString h = paths.home;
    const QStringList allowed{h + "/Downloads/plain.iso", h + "/Downloads/far.iso", h + "/Desktop/sub/other.deb"};
    const QStringList kept{h + "/Downloads/app.iso",    h + "/Downloads/hidden.iso", h + "/Downloads/locked.iso", h + "/Downloads/listed.iso",
                           h + "/Downloads/pair1.iso", h + "/Downloads/pair2.iso", h + "/Desktop/sub/tool.deb"};

    QStringList offered;
    ASSERT_TRUE(offeredByWholeScan(paths, offered));
    offered.sort();
    QStringList expected = allowed;
    expected.sort();
    EXPECT_EQ(offered.join('\n').toStdString(), expected.join('\n').toStdString());
    for (const QString& p : allowed + kept)
        EXPECT_EQ(!cleanPathRefusal(p, paths).has_value(), allowed.contains(p)) << p.toStdString();

    const DeletionReport report = deleteCleanPaths(kept + allowed, paths, nullptr, removalInside(t.root()));
    EXPECT_EQ(report.deleted, allowed);
    for (const QString& p : kept)
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    ::chmod(t.inside("home/user/Downloads/locked.iso/locked").constData(), 0755);
    ::chmod(t.inside("home/user/Downloads/listed.iso/listed").constData(), 0755);
}

// xdg-user-dirs sets a Downloads folder the user removed to the home; "~/Downloads/.." and a link to the home are the
// home too. However it is spelled, the home is no Downloads folder: nothing at the top of the home is offered as a
// download, the cleaner's folders stay as they were, and deleting what was offered leaves the home's files.
TEST(CleanRemoval, TheHomeHoweverSpelledIsNoDownloadsFolder)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    const char* spellings[] = {"$HOME/", "$HOME", "$HOME/Downloads/..", "$HOME/.", "$HOME/..", "%1/home-link", "%1/home-link/"};
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        ScanTree t;
        t.folder("home/user/.config");
        t.folder("home/user/Downloads");
        t.file("home/user/notes.txt", 20);
        t.file("home/user/Downloads/tool.deb", 20);
        for (const char* f : {"", "home", "home/user"})
            ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
        t.link("home/user", "home-link");
        const QString home = t.root() + "/home/user";
        CleanPaths paths;
        ASSERT_NO_FATAL_FAILURE(nativePathsDownloadingTo(t, home, QFile::encodeName(QString::fromLatin1(spelling).arg(t.root())), paths));
        EXPECT_EQ(paths.userRoots(), QStringList{home});

        auto scanner = std::make_shared<CleanScanner>(paths, [] { return std::make_shared<mavrel::filescan::WalkMetadataQuery>(); },
                                                      [] { return std::vector<MailAccount>{}; });
        scanner->start();
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(20000)));
        EXPECT_TRUE(scanner->groups().at(CleanScanGroup::downloads).empty());
        QStringList offered;
        for (const auto& [group, items] : scanner->groups())
            for (const auto& item : items)
                offered += item->deletionPaths();
        EXPECT_FALSE(offered.contains(home + "/notes.txt")) << offered.join(", ").toStdString();
        deleteCleanPaths(offered, paths, nullptr, removalInside(t.root()));
        EXPECT_TRUE(QFileInfo::exists(home + "/notes.txt"));
    }
}

// The folders the user names outside the home (Downloads, the cache) are held to the rule of the user's link to
// them: one in a team folder another user may write, or another user's folder anyone may write, is not read, and the
// scan's notice names it and says why; of a sticky folder everyone may write only the user's own entries are; the
// user's own folder on a second drive is cleaned as ever. Whatever is selected, nothing of another user's goes.
TEST(CleanRemoval, FoldersNamedOutsideTheHomeFollowTheRuleOfALinkToThem)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's files need chown";
    constexpr uid_t other = 4242;
    constexpr gid_t team = 4300;
    struct Case {
        const char* name;
        const char* downloads; // below the test's folder
        const char* cache;     // another user's folder in it goes only where the user's own folder holds it
        const char* refused;   // the folder the notice names, below the test's folder; empty: none
        bool usersOffered;     // the user's own file there
        bool theirsOffered;    // another's: only in the user's own folder, as in the home (root put it there)
        const char* why = "";  // what the notice says of the refused folder
    };
    const Case cases[] = {
        {"a team folder another user may write", "srv/team", "srv/team/cache", "srv/team", false, false, "may be changed by another user or group"},
        {"another user's folder anyone may write, as $HOME/../other", "home/other", "home/other/cache", "home/other", false, false,
         "belongs to another user (other)"},
        {"a sticky folder everyone may write", "tmp", "home/user/.cache", "", true, false},
        {"the user's own folder on a second drive", "data/user/Downloads", "data/user/cache", "", true, true},
    };
    const mavreltest::UseNames groups(mavreltest::FakeNames().user("user", 0, 0).user("other", other, other).group("team", team, {"other"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanTree t;
        for (const char* f : {"home/user/.cache", "srv/team/cache", "home/other/cache", "tmp", "data/user/Downloads", "data/user/cache"})
            t.folder(f);
        for (const char* f : {"", "home", "home/user", "srv", "data", "data/user", "data/user/Downloads", "data/user/cache"})
            ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
        ASSERT_EQ(::chown(t.inside("srv/team").constData(), 0, team), 0);
        ASSERT_EQ(::chmod(t.inside("srv/team").constData(), 02775), 0);
        ASSERT_EQ(::chown(t.inside("home/other").constData(), other, other), 0);
        ASSERT_EQ(::chmod(t.inside("home/other").constData(), 0777), 0);
        ASSERT_EQ(::chmod(t.inside("tmp").constData(), 01777), 0);
        const QString downloads = t.root() + "/" + c.downloads;
        const QString cache = t.root() + "/" + c.cache;
        t.file(QByteArray(c.downloads) + "/mine.deb", 10);
        t.file(QByteArray(c.downloads) + "/theirs.deb", 10);
        t.folder(QByteArray(c.cache) + "/org.example.Theirs");
        ASSERT_EQ(::chown(t.inside(QByteArray(c.downloads) + "/theirs.deb").constData(), other, other), 0);
        ASSERT_EQ(::chown(t.inside(QByteArray(c.cache) + "/org.example.Theirs").constData(), other, other), 0);
        CleanPaths paths = CleanPaths::underRoot(t.root());
        paths.downloads = downloads;
        paths.cache = cache;

        QStringList offered;
        mavrel::filescan::ScanGaps gaps;
        ASSERT_TRUE(offeredByWholeScan(paths, offered, &gaps));
        EXPECT_EQ(offered.contains(downloads + "/mine.deb"), c.usersOffered) << offered.join(", ").toStdString();
        EXPECT_EQ(offered.contains(downloads + "/theirs.deb"), c.theirsOffered) << offered.join(", ").toStdString();
        if (*c.refused) {
            EXPECT_FALSE(offered.contains(cache + "/org.example.Theirs")) << offered.join(", ").toStdString();
        }
        const QString notice = scanGapsNotice(gaps);
        if (*c.refused)
            EXPECT_EQ(notice.toStdString(), ("Some items could not be read: the folder \"" + t.root() + "/" + c.refused + "\" " + c.why +
                                             ", so it is not read. Sizes leave them out.")
                                                .toStdString());
        else
            EXPECT_FALSE(notice.contains("could not be read")) << notice.toStdString();

        // A selection naming every file there, offered or not.
        const QStringList selected{downloads + "/mine.deb", downloads + "/theirs.deb", cache + "/org.example.Theirs"};
        const DeletionReport report = deleteCleanPaths(selected, paths, nullptr, removalInside(t.root()));
        EXPECT_EQ(report.deleted.contains(downloads + "/mine.deb"), c.usersOffered);
        EXPECT_EQ(QFileInfo::exists(downloads + "/theirs.deb"), !c.theirsOffered);
        EXPECT_EQ(QFileInfo::exists(cache + "/org.example.Theirs"), *c.refused != 0);
    }
}

// Every folder the user names (the cache and state variables, the Downloads, Desktop and Documents folders of
// user-dirs.dirs), set to the home or a folder holding it however spelled, is no such folder: nothing of the home is
// offered or deleted (the private key, the notes, the music, a log among the documents, a folder named as a disk
// image, what a development tool's cache would hold there), the home's hidden folders stay refused, and the scan's notice names the setting set aside. A relative
// value names no folder. Folders outside the test's own ("/") are judged by the rule alone, never scanned.
TEST(CleanRemoval, AFolderSettingThatIsTheHomeOrHoldsItIsSetAsideHoweverSpelled)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    struct Setting {
        const char* name;
        bool environment; // else a line of user-dirs.dirs
        QString CleanPaths::*folder;
    };
    const Setting settings[] = {
        {"XDG_CACHE_HOME", true, &CleanPaths::cache},        {"XDG_STATE_HOME", true, &CleanPaths::state},
        {"XDG_DOWNLOAD_DIR", false, &CleanPaths::downloads}, {"XDG_DESKTOP_DIR", false, &CleanPaths::desktop},
        {"XDG_DOCUMENTS_DIR", false, &CleanPaths::documents},
    };
    struct Spelling {
        QString value; // "%1" the test's folder; "$HOME" as user-dirs.dirs writes it (the shell's for a variable)
        bool setAside; // false: a relative value, which names no folder
        bool scanned = true; // false: it names a folder outside the test's own
        bool bound = false; // the home's bind mount at %1/bound
    };
    const Spelling spellings[] = {
        {"$HOME", true},
        {"$HOME/", true},
        {"$HOME/Documents/..", true},
        {"$HOME/.", true},
        {"$HOME/" + QString("./").repeated(2100), true}, // past PATH_MAX, still the home once cleaned
        {"$HOME/..", true},
        {"%1/home", true},
        {"%1", true},
        {"%1/home-link", true},
        {"%1/home-link/", true},
        {"%1/bound", true, true, true},
        {"/", true, false},
        {"user", false},
        {".", false},
        {"~", false},
    };
    const mavreltest::UseNames names(mavreltest::FakeNames().user("user", ::geteuid(), ::getegid()));
    for (const Setting& s : settings) {
        for (const Spelling& sp : spellings) {
            SCOPED_TRACE(std::string(s.name) + "=" + sp.value.left(40).toStdString());
            ScanTree t;
            t.folder("home/user/.config");
            t.folder("home/user/.ssh");
            t.file("home/user/.ssh/id_rsa", 10);
            t.file("home/user/notes.txt", 20);
            t.folder("home/user/Music");
            t.file("home/user/Music/song.mp3", 30);
            t.folder("home/user/Documents");
            t.file("home/user/Documents/server.log", 40);
            t.folder("home/user/old.img");
            t.file("home/user/old.img/part", 50);
            t.folder("home/user/pip"); // where pip's cache would lie were the home the cache folder
            t.file("home/user/pip/wheel.whl", 60);
            t.folder("bound");
            for (const char* f : {"", "home", "home/user", "home/user/.ssh"})
                ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
            t.link("home/user", "home-link");
            const QString home = t.root() + "/home/user";
            std::optional<mavreltest::ChildBindMount> bind;
            if (sp.bound) {
                bind.emplace(QFile::encodeName(home).toStdString(), t.inside("bound").toStdString(), QFile::encodeName(t.root()).toStdString());
                if (!bind->mounted())
                    continue; // bind mounts need root
            }
            const QStringList kept{home + "/.ssh/id_rsa", home + "/notes.txt", home + "/Music/song.mp3", home + "/Documents/server.log",
                                   home + "/old.img", home + "/pip/wheel.whl"};
            QString value = sp.value.contains("%1") ? sp.value.arg(t.root()) : sp.value;
            QFile dirs(home + "/.config/user-dirs.dirs");
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
            if (!s.environment)
                dirs.write(QByteArray(s.name) + "=\"" + QFile::encodeName(value) + "\"\n");
            dirs.close();
            ASSERT_TRUE(qputenv("HOME", QFile::encodeName(home)));
            for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
                ASSERT_TRUE(qunsetenv(v));
            if (s.environment) {
                ASSERT_TRUE(qputenv(s.name, QFile::encodeName(value.replace("$HOME", home))));
            }
            CleanPaths paths = CleanPaths::native();
            paths.systemLogs = t.root() + "/var/log";
            paths.applicationFolders = {};

            // A relative variable is ignored for its default; a relative line names no folder.
            if (sp.setAside || s.environment) {
                EXPECT_EQ((paths.*s.folder).isEmpty(), sp.setAside) << (paths.*s.folder).toStdString();
            }
            EXPECT_EQ(paths.setAside.size(), sp.setAside ? 1 : 0) << paths.setAside.join(" ").toStdString();
            if (sp.setAside && !paths.setAside.isEmpty()) {
                EXPECT_TRUE(paths.setAside.front().startsWith(QString(s.name) + " names \"")) << paths.setAside.front().toStdString();
                EXPECT_TRUE(paths.setAside.front().endsWith("\", the home folder or a folder holding it, so that setting is not used."))
                    << paths.setAside.front().toStdString();
            }
            const QStringList named = paths.cleanedFolders() + QStringList{paths.documents};
            for (const QString& p : named)
                EXPECT_TRUE(p.isEmpty() || p.startsWith(home + "/")) << p.toStdString();
            for (const QString& p : {home + "/.ssh/id_rsa", home + "/.ssh", home + "/.config"})
                EXPECT_TRUE(cleanPathRefusal(p, paths).has_value()) << p.toStdString();
            if (!sp.scanned)
                continue;

            QStringList offered;
            mavrel::filescan::ScanGaps gaps;
            ASSERT_TRUE(offeredByWholeScan(paths, offered, &gaps));
            for (const QString& p : kept)
                EXPECT_FALSE(offered.contains(p)) << p.toStdString() << " in " << offered.join(", ").toStdString();
            const QString notice = scanGapsNotice(gaps);
            EXPECT_EQ(notice.contains(QString(s.name) + " names \""), sp.setAside) << notice.toStdString();
            if (s.folder == &CleanPaths::cache && sp.value == "$HOME/") {
                EXPECT_EQ(notice.toStdString(),
                          ("XDG_CACHE_HOME names \"" + home + "\", the home folder or a folder holding it, so that setting is not used.").toStdString());
            }
            // What was offered (only ever inside the test's folder), and then a selection naming the home's files.
            QStringList inside;
            for (const QString& p : offered) {
                EXPECT_TRUE(p.startsWith(t.root() + "/")) << p.toStdString();
                if (p.startsWith(t.root() + "/"))
                    inside << p;
            }
            deleteCleanPaths(inside, paths, nullptr, removalInside(t.root()));
            deleteCleanPaths({home + "/.ssh/id_rsa", home + "/.ssh"}, paths, nullptr, removalInside(t.root()));
            for (const QString& p : kept)
                EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
        }
    }
}

// The folders named outside the home, tried as an ordinary account (uid 4200) with another account's files (uid
// 4242) in them. A root-owned folder that is not sticky is read for the user's entries only, and those only where
// the user may remove them (unlinking needs write and search on the folder; a folder must be emptied first), and
// so is what lies deeper: only from a folder the user may remove entries of, along a way no one else may change
// (the user's umask-002 folder is the user's alone); in a sticky folder the user's own entries go, another account's
// entry (its link to the user's file too) is named by whose it is, a file as a file, and so deeper in root's sticky
// folder inside the user's own; the deepest named folder decides
// for what lies in it; a refused folder is neither read nor are the developer caches in it; a loop of links is told
// as a loop; a named folder that is not there is no gap.
TEST(CleanRemoval, FoldersNamedOutsideTheHomeAsAnOrdinaryAccount)
{
    MAVREL_IN_CHILD_WITH_CHOWN(true);
    constexpr uid_t user = 4200, other = 4242;
    constexpr gid_t team = 4300;
    const mavreltest::UseNames names(
        mavreltest::FakeNames().user("user", user, user).user("other", other, other).group("team", team, {"user", "other"}));
    ScanTree t;
    for (const char* f : {"home/user/.cache/pip", "srv/rootdl/mydir", "srv/rootdl/lockeddir", "srv/cache/dl", "srv/cache/pip", "srv/team/pip", "srv/team/dl",
                          "tmp/mydir", "tmp/mydir/theirs-sub", "tmp/mydir/sub002", "tmp/mydir/pub", "tmp/locked", "tmp/theirs-dir", "srv/mine/sub"})
        t.folder(f);
    t.file("home/user/target.txt", 5);
    for (const char* f : {"srv/rootdl/mine.deb", "srv/rootdl/theirs.deb", "srv/rootdl/root.deb", "srv/rootdl/mydir/x.deb", "srv/cache/dl/theirs.deb",
                          "srv/cache/dl/mine.deb", "srv/team/pip/wheel", "tmp/mine.deb", "tmp/theirs.deb", "tmp/mydir/x.deb", "tmp/locked/x.deb",
                          "srv/afile", "srv/mine/tool.deb", "srv/mine/sub/x.deb", "srv/rootdl/lockeddir/x.deb", "tmp/mydir/theirs-sub/x.deb",
                          "tmp/mydir/sub002/x.deb", "tmp/mydir/pub/mine.deb", "tmp/mydir/pub/theirs.deb"})
        t.file(f, 10);
    t.link(t.inside("home/user/target.txt"), "tmp/theirs-link");
    t.link("loopb", "srv/loopa");
    t.link("loopa", "srv/loopb");
    // The user's own folder anyone may write (1777) as an entry of the folder named, in root's sticky folder and in
    // root's plain one.
    for (const char* f : {"tmp/pub", "srv/rootdl/pub"}) {
        t.folder(f);
        t.file(QByteArray(f) + "/mine.deb", 10);
        t.file(QByteArray(f) + "/theirs.deb", 10);
        ASSERT_EQ(::chown(t.inside(f).constData(), user, user), 0);
        ASSERT_EQ(::chmod(t.inside(f).constData(), 01777), 0);
        ASSERT_EQ(::chown(t.inside(QByteArray(f) + "/mine.deb").constData(), user, user), 0);
        ASSERT_EQ(::chown(t.inside(QByteArray(f) + "/theirs.deb").constData(), other, other), 0);
    }
    for (const char* f : {"", "home", "srv", "srv/rootdl", "srv/cache"})
        ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
    ASSERT_EQ(::chmod(t.inside("tmp").constData(), 01777), 0);
    ASSERT_EQ(::chmod(t.inside("srv/cache/dl").constData(), 01777), 0);
    for (const char* f : {"home/user", "home/user/.cache", "home/user/.cache/pip", "srv/cache/pip", "home/user/target.txt", "srv/rootdl/mine.deb", "srv/rootdl/mydir", "srv/rootdl/mydir/x.deb", "srv/cache",
                          "srv/cache/dl/mine.deb", "tmp/mine.deb", "tmp/mydir", "tmp/mydir/x.deb", "tmp/locked", "tmp/locked/x.deb",
                          "srv/rootdl/lockeddir", "srv/rootdl/lockeddir/x.deb", "tmp/mydir/sub002", "tmp/mydir/sub002/x.deb", "tmp/mydir/pub/mine.deb"})
        ASSERT_EQ(::chown(t.inside(f).constData(), user, user), 0);
    for (const char* f : {"srv/rootdl/theirs.deb", "srv/cache/dl/theirs.deb", "tmp/theirs.deb", "tmp/theirs-dir", "tmp/mydir/theirs-sub",
                          "tmp/mydir/pub/theirs.deb"})
        ASSERT_EQ(::chown(t.inside(f).constData(), other, other), 0);
    ASSERT_EQ(::chmod(t.inside("srv/rootdl/lockeddir").constData(), 0555), 0);
    ASSERT_EQ(::chmod(t.inside("tmp/mydir/theirs-sub").constData(), 0777), 0);
    ASSERT_EQ(::chmod(t.inside("tmp/mydir/sub002").constData(), 02775), 0);
    ASSERT_EQ(::chmod(t.inside("tmp/mydir/pub").constData(), 01777), 0);
    ASSERT_EQ(::lchown(t.inside("tmp/theirs-link").constData(), other, other), 0);
    ASSERT_EQ(::chmod(t.inside("tmp/locked").constData(), 0555), 0);
    ASSERT_EQ(::chown(t.inside("srv/team").constData(), 0, team), 0);
    ASSERT_EQ(::chmod(t.inside("srv/team").constData(), 02775), 0);
    // The user's own folder on a second drive as a umask-002 desktop makes it: writable by the user's private group.
    for (const char* f : {"srv/mine", "srv/mine/sub", "srv/mine/tool.deb", "srv/mine/sub/x.deb"}) {
        ASSERT_EQ(::chown(t.inside(f).constData(), user, user), 0);
        ASSERT_EQ(::chmod(t.inside(f).constData(), QFileInfo(QString::fromLocal8Bit(t.inside(f))).isDir() ? 02775 : 0664), 0);
    }
    const QString r = t.root();
    const auto pathsNaming = [&](const QString& downloads, const QString& cache) {
        CleanPaths p = CleanPaths::underRoot(r);
        p.downloads = r + "/" + downloads;
        p.cache = cache.isEmpty() ? p.cache : r + "/" + cache;
        p.developerCaches = {{"pip", p.cache + "/pip"}};
        return p;
    };
    const QString theirs = "\" belongs to another user (other), so it is not followed";
    const QString theirsFile = "\" belongs to another user (other), so it is left alone";
    struct Case {
        const char* downloads;
        const char* cache; // empty: the home's
        const char* path;
        QString refusal; // "%1" the test's folder; empty: allowed
    };
    const Case cases[] = {
        {"srv/rootdl", "", "srv/rootdl/mine.deb", "the user may not remove entries of the folder \"%1/srv/rootdl\""},
        {"srv/rootdl", "", "srv/rootdl/mydir", "the user may not remove entries of the folder \"%1/srv/rootdl\""},
        {"srv/rootdl", "", "srv/rootdl/mydir/x.deb", ""},
        {"srv/rootdl", "", "srv/rootdl/lockeddir/x.deb", "the user may not remove entries of the folder \"%1/srv/rootdl/lockeddir\""},
        {"srv/rootdl", "", "srv/rootdl/theirs.deb", "\"%1/srv/rootdl/theirs.deb" + theirsFile},
        {"srv/rootdl", "", "srv/rootdl/root.deb", "\"%1/srv/rootdl/root.deb\" is root's, not the user's"},
        {"tmp", "", "tmp/mine.deb", ""},
        {"tmp", "", "tmp/mydir", ""},
        {"tmp", "", "tmp/locked", "the user may not empty the folder \"%1/tmp/locked\""},
        {"tmp", "", "tmp/mydir/theirs-sub/x.deb", "the folder \"%1/tmp/mydir/theirs-sub" + theirs},
        {"tmp", "", "tmp/mydir/sub002/x.deb", ""},
        {"tmp", "", "tmp/mydir/pub/mine.deb", ""},
        {"tmp", "", "tmp/mydir/pub/theirs.deb", "\"%1/tmp/mydir/pub/theirs.deb" + theirsFile},
        {"tmp", "", "tmp/pub", ""},
        {"tmp", "", "tmp/pub/mine.deb", ""},
        {"tmp", "", "tmp/pub/theirs.deb", "\"%1/tmp/pub/theirs.deb" + theirsFile},
        {"srv/rootdl", "", "srv/rootdl/pub/mine.deb", ""},
        {"srv/rootdl", "", "srv/rootdl/pub/theirs.deb", "\"%1/srv/rootdl/pub/theirs.deb" + theirsFile},
        {"tmp", "", "tmp/theirs.deb", "\"%1/tmp/theirs.deb" + theirsFile},
        {"tmp", "", "tmp/theirs-dir", "the folder \"%1/tmp/theirs-dir" + theirs},
        {"tmp", "", "tmp/theirs-link", "the link \"%1/tmp/theirs-link" + theirs},
        {"srv/cache/dl", "srv/cache", "srv/cache/dl/theirs.deb", "\"%1/srv/cache/dl/theirs.deb" + theirsFile},
        {"srv/cache/dl", "srv/cache", "srv/cache/dl/mine.deb", ""},
        {"srv/missing", "", "srv/missing/x.deb", ""},
        {"srv/afile", "", "srv/afile/x.deb", ""},
        {"srv/mine", "", "srv/mine/tool.deb", ""},
        {"srv/mine", "", "srv/mine/sub", ""},
    };
    AsAnOrdinaryUser ordinary(user, user);
    ASSERT_TRUE(ordinary.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CleanPaths paths = pathsNaming(c.downloads, c.cache);
        const auto refusal = SourceFolders(paths).refusal(r + "/" + c.path);
        EXPECT_EQ(refusal.value_or(QString()).toStdString(), QString(c.refusal).arg(r).toStdString());
    }

    // A folder named is no entry of itself, and one below none of them is read whatever they are.
    {
        const SourceFolders named(pathsNaming("tmp", ""));
        EXPECT_FALSE(named.refusal(r + "/tmp").has_value());
        const SourceFolders team(pathsNaming("srv/team/dl", "srv/team"));
        EXPECT_FALSE(team.reads(r + "/srv/team"));
        EXPECT_TRUE(team.reads(r + "/tmp"));
        EXPECT_TRUE(team.reads(r + "/srv/mine"));
    }

    // What a scan reads of them, and what its notice says.
    struct Read {
        const char* downloads;
        const char* cache;
        bool downloadsRead, cacheRead;
        QString notice; // "%1" the test's folder
    };
    const Read reads[] = {
        {"srv/team/dl", "srv/team", false, false,
         "Some items could not be read: the folder \"%1/srv/team\" may be changed by another user or group, so it is not read. Sizes leave them "
         "out."},
        {"srv/loopa", "", false, true,
         "Some items could not be read: the links on the way to \"%1/srv/loopa\" lead round in a loop, so it is not read. Sizes leave them out."},
        {"srv/missing", "", false, true, ""},
        {"srv/afile", "", false, true, ""},
        {"tmp", "srv/cache", true, true, ""},
        {"srv/mine", "", true, true, ""},
    };
    for (const Read& c : reads) {
        SCOPED_TRACE(c.downloads);
        const CleanPaths paths = pathsNaming(c.downloads, c.cache);
        const SourceFolders outside(paths);
        const CleanPaths readable = outside.readable(paths);
        EXPECT_EQ(readable.downloads == paths.downloads, c.downloadsRead) << readable.downloads.toStdString();
        EXPECT_EQ(readable.cache == paths.cache, c.cacheRead) << readable.cache.toStdString();
        EXPECT_EQ(readable.developerCaches.size(), c.cacheRead ? 1u : 0u);
        EXPECT_EQ(scanGapsNotice(outside.gaps()).toStdString(), QString(c.notice).arg(r).toStdString());
    }

    // The whole scan and a selection naming everything, as the ordinary account.
    const CleanPaths paths = pathsNaming("srv/rootdl", "");
    QStringList offered;
    ASSERT_TRUE(offeredByWholeScan(paths, offered));
    for (const char* p : {"srv/rootdl/mine.deb", "srv/rootdl/theirs.deb", "srv/rootdl/root.deb", "srv/rootdl/mydir", "srv/rootdl/lockeddir/x.deb"})
        EXPECT_FALSE(offered.contains(r + "/" + p)) << p << " in " << offered.join(", ").toStdString();
    const DeletionReport report = deleteCleanPaths({r + "/srv/rootdl/mine.deb", r + "/srv/rootdl/theirs.deb", r + "/srv/rootdl/mydir/x.deb",
                                                    r + "/srv/rootdl/lockeddir/x.deb"},
                                                   paths, nullptr, removalInside(r));
    EXPECT_EQ(report.deleted, QStringList{r + "/srv/rootdl/mydir/x.deb"});
    ASSERT_EQ(report.failed.size(), 3u);
    EXPECT_EQ(report.failed[0].second.toStdString(), ("the user may not remove entries of the folder \"" + r + "/srv/rootdl\"").toStdString());
    EXPECT_EQ(report.failed[2].second.toStdString(), ("the user may not remove entries of the folder \"" + r + "/srv/rootdl/lockeddir\"").toStdString());
    for (const char* p : {"srv/rootdl/mine.deb", "srv/rootdl/theirs.deb", "srv/rootdl/lockeddir/x.deb", "home/user/target.txt"})
        EXPECT_TRUE(QFileInfo::exists(r + "/" + p)) << p;

    // The user's own umask-002 folder is read whole and its entries go.
    const CleanPaths mine = pathsNaming("srv/mine", "");
    QStringList offeredOfMine;
    ASSERT_TRUE(offeredByWholeScan(mine, offeredOfMine));
    EXPECT_TRUE(offeredOfMine.contains(r + "/srv/mine/tool.deb")) << offeredOfMine.join(", ").toStdString();
    const DeletionReport removed = deleteCleanPaths({r + "/srv/mine/tool.deb", r + "/srv/mine/sub"}, mine, nullptr, removalInside(r));
    EXPECT_EQ(removed.deleted, (QStringList{r + "/srv/mine/tool.deb", r + "/srv/mine/sub"}));
    EXPECT_TRUE(removed.failed.empty());
    for (const char* p : {"srv/mine/tool.deb", "srv/mine/sub"})
        EXPECT_FALSE(QFileInfo::exists(r + "/" + p)) << p;
}
