#include "mavrel/clean/Applications.h"
#include "mavrel/clean/CleanDeletion.h"
#include "mavrel/clean/CleanItems.h"
#include "mavrel/clean/CleanPaths.h"
#include "mavrel/clean/MailAttachments.h"

#include "ChildTest.h"
#include "OwnershipSupport.h"
#include "ReadAsAnOwner.h"
#include "SyncHome.h"

#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/support/DesktopEntry.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::clean;
using mavrel::filescan::FileNode;
using mavrel::filescan::NodeType;

namespace {

CleanPaths cleanRulesPaths()
{
    CleanPaths p;
    p.home = "/home/u";
    p.cache = "/home/u/.cache";
    p.state = "/home/u/.local/state";
    p.downloads = "/home/u/Downloads";
    p.desktop = "/home/u/Desktop";
    p.systemLogs = "/var/log";
    return p;
}

} // namespace

TEST(CleanPathRule, WhatIsNeverOffered)
{
    const CleanPaths p = cleanRulesPaths();
    struct Case {
        const char* path;
        bool offered;
    };
    const Case cases[] = {
        {"/home/u/Downloads/tool.deb", true},
        {"/home/u/.cache/mozilla", true},
        // The state folder: logs only, never an application's state.
        {"/home/u/.local/state/wireplumber", false},  // the sound server's saved defaults
        {"/home/u/.local/state/nvim", false},         // an editor's undo history
        {"/home/u/.local/state/nvim/undo/file", false},
        {"/home/u/.local/state/lesshst", false},
        {"/home/u/.local/state/catalog", false},       // "log" inside a word is no log
        {"/home/u/.local/state/logs", true},
        {"/home/u/.local/state/editor-logs", true},
        {"/home/u/.local/state/editor-logs/today", false}, // goes with its log folder, never alone
        {"/home/u/.local/state/session.log", true},
        {"/home/u/.local/state/session.LOG.1", true},
        {"/home/u/.local/state/app/log", true},
        {"/home/u/.local/state/app/x.log.gz", true},
        {"/home/u/Videos/big.mkv", true},
        {"/var/log/syslog.1", true},
        {"/var/log/apt/history.log.2.gz", true},
        {"/var/log/dpkg.log.old", true},
        {"/var/log/messages-20240101", true},
        {"/var/log/syslog", false},          // live logs
        {"/var/log/auth.log", false},
        {"/var/log/kern.log", false},
        {"/var/log/Xorg.0.log", false},
        {"/var/log/cups/access_log", false},
        {"/var/log/auth.log.1", true},
        {"/var/log/kern.log.2.gz", true},
        {"/var/log/journal", false},         // the journal
        {"/var/log/journal/abc/system@x.journal~", false},
        {"/var/log/journal/abc/system.journal.1", false},
        {"/var/log/wtmp", false},
        {"/var/log/wtmp.1", false},
        {"/var/log/btmp.1.gz", false},
        {"/var/log/lastlog", false},
        {"/var/log/faillog.1", false},
        {"/var/log", false},                 // a root itself
        {"/home/u", false},
        {"/home/u/.cache", false},
        {"/home/u/Downloads", false},
        {"/home/u/.ssh/id_rsa", false},      // hidden folders of home
        {"/home/u/.gnupg/big.kbx", false},
        {"/home/u/.local/share/keyrings/login.keyring", false},
        {"/home/u2/file", false},            // a sibling whose name starts alike
        {"/etc/passwd", false},
        {"/", false},
        {"/home/u/Downloads/../../../etc/passwd", false},
        {"/home/u/Downloads/./x", false},
        {"relative/path", false},
        {"/home/u/Downloads/x/", false},
        {"/var/log/../log/syslog.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!cleanPathRefusal(c.path, p).has_value(), c.offered) << c.path;
    EXPECT_TRUE(needsSystemRemoval("/var/log/syslog.1", p));
    EXPECT_FALSE(needsSystemRemoval("/home/u/Downloads/x", p));
    EXPECT_FALSE(needsSystemRemoval("/var/logs/x", p));
}

// An application the user keeps (an AppImage or a desktop entry down to five levels in the loose folders) is the
// uninstaller's to remove: never offered as an installer, a download or a large file. An AppImage elsewhere is a
// file like any other.
TEST(CleanPathRule, ApplicationsTheUserKeepsAreNeverOffered)
{
    CleanPaths p = cleanRulesPaths();
    p.documents = "/home/u/Mes documents";
    EXPECT_EQ(p.looseApplicationFolders(),
              QStringList({"/home/u/Downloads", "/home/u/Desktop", "/home/u/Mes documents", "/home/u/Applications"}));
    struct Case {
        const char* path;
        bool offered;
    };
    const Case cases[] = {
        {"/home/u/Downloads/Tool-1.2-x86_64.AppImage", false},
        {"/home/u/Downloads/tool.appimage", false},
        {"/home/u/Desktop/d1/app.AppImage", false},
        {"/home/u/Mes documents/1/2/3/4/Tool.AppImage", false},
        {"/home/u/Applications/tools/Tool.AppImage", false},
        {"/home/u/Desktop/org.example.Notes.desktop", false},
        {"/home/u/Downloads/1/2/3/4/5/Deep.AppImage", true}, // deeper than applications are looked for
        {"/home/u/Videos/Tool.AppImage", true},
        {"/home/u/Downloads/.AppImage", true},
        {"/home/u/Downloads/notes.txt", true},
        {"/home/u/Downloads/tool.deb", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!cleanPathRefusal(c.path, p).has_value(), c.offered) << c.path;
        EXPECT_EQ(isLooseApplicationFile(c.path, p.looseApplicationFolders()), !c.offered) << c.path;
    }
    // No group offers a folder the applications are kept in, nor one holding such folders: a stale or tampered
    // selection naming one is refused by its path alone (nothing of these exists on disk).
    for (const char* folder : {"/home/u/Applications", "/home/u/Mes documents", "/home/u/Applications/tools/Tool.AppImage"}) {
        const auto refusal = cleanPathRefusal(folder, p);
        ASSERT_TRUE(refusal.has_value()) << folder;
        EXPECT_TRUE(refusal->contains("uninstaller")) << folder;
    }
    EXPECT_FALSE(cleanPathRefusal("/home/u/Applicationsx", p).has_value()); // a sibling whose name starts alike
}

// The folders the user chose are places of applications wherever they lie (another drive included); the home
// folder itself, "/" and a folder holding the home are none, since the whole home would become one.
TEST(CleanPathRule, TheFoldersTheUserChoseAreWhereApplicationsAreKeptWhereverTheyLie)
{
    struct Case {
        const char* what;
        const char* downloads;
        const char* desktop;
        const char* documents;
        QStringList folders;
    };
    const Case cases[] = {
        {"all below the home", "/home/u/Downloads", "/home/u/Desktop", "/home/u/Documents",
         {"/home/u/Downloads", "/home/u/Desktop", "/home/u/Documents", "/home/u/Applications"}},
        {"on other drives", "/data/Downloads", "/home/u/Desktop", "/srv/shared",
         {"/data/Downloads", "/home/u/Desktop", "/srv/shared", "/home/u/Applications"}},
        {"the home itself", "/home/u", "/home/u/Desktop", "/home/u", {"/home/u/Desktop", "/home/u/Applications"}},
        {"the root and a folder holding the home", "/", "/home", "/home/u2", {"/home/u2", "/home/u/Applications"}},
        {"unset or relative", "", "Desktop", "/home/u/Documents", {"/home/u/Documents", "/home/u/Applications"}},
        {"twice the same", "/data/Downloads", "/data/Downloads", "/home/u/Documents",
         {"/data/Downloads", "/home/u/Documents", "/home/u/Applications"}},
    };
    for (const Case& c : cases) {
        CleanPaths p = cleanRulesPaths();
        p.downloads = c.downloads;
        p.desktop = c.desktop;
        p.documents = c.documents;
        EXPECT_EQ(p.looseApplicationFolders(), c.folders) << c.what;
    }
    CleanPaths p = cleanRulesPaths();
    p.downloads = "/data/Downloads";
    p.desktop = "/home/u";
    for (const char* path : {"/data/Downloads/Tool.AppImage", "/data/Downloads/apps/x86/Tool.appimage"}) {
        const auto refusal = cleanPathRefusal(path, p);
        ASSERT_TRUE(refusal.has_value()) << path;
        EXPECT_TRUE(refusal->contains("uninstaller")) << path;
    }
    EXPECT_TRUE(isLooseApplicationFile("/data/Downloads/Tool.AppImage", p.looseApplicationFolders()));
    EXPECT_FALSE(cleanPathRefusal("/data/Downloads/tool.deb", p).has_value());
    EXPECT_FALSE(isLooseApplicationFile("/home/u/.local/share/applications/x.desktop", p.looseApplicationFolders()));
    EXPECT_FALSE(isLooseApplicationFile("/home/u/Tool.AppImage", p.looseApplicationFolders()));
}

// Where an item stands to the applications the user keeps is decided by the real folders above it, whatever path
// names them: L is a loose folder (the real folder a link leads to), P a folder above it.
TEST(CleanPathRule, ThePlaceOfAnItemIsDecidedByTheRealFoldersAboveIt)
{
    const FileIdentity root{1, 2}, p{1, 9}, l{1, 10}, a{1, 11}, b{1, 12}, c{1, 13}, d{1, 14}, e{1, 15}, file{1, 100};
    const FileIdentity lOnAnotherDevice{2, 10}, elsewhere{1, 50};
    const LooseFolderIdentities loose{{l}, {p, root}};
    struct Case {
        const char* what;
        const char* name;
        bool folder;
        FileIdentity item;
        std::vector<FileIdentity> above; // nearest first
        bool application;
        bool holdsLooseFolder;
        int levels;
    };
    const Case cases[] = {
        {"an AppImage in the loose folder", "Tool.AppImage", false, file, {l, p, root}, true, false, 0},
        {"an entry five levels down", "run.desktop", false, file, {d, c, b, a, l, p}, true, false, 0},
        {"an AppImage six levels down", "Far.AppImage", false, file, {e, d, c, b, a, l}, false, false, 0},
        {"the same inode on another device", "Tool.AppImage", false, file, {lOnAnotherDevice, p}, false, false, 0},
        {"an AppImage elsewhere", "Tool.AppImage", false, file, {elsewhere, root}, false, false, 0},
        {"another file in the loose folder", "notes.txt", false, file, {l, p}, false, false, 0},
        {"the loose folder itself", "Apps", true, l, {p, root}, false, true, 0},
        {"a folder above it", "Sync", true, p, {root}, false, true, 0},
        {"a folder in it", "tools", true, a, {l, p}, false, false, 4},
        {"a folder three levels down", "c", true, c, {b, a, l}, false, false, 2},
        {"a folder five levels down", "e", true, e, {d, c, b, a, l}, false, false, 0},
        {"a folder elsewhere", "x", true, elsewhere, {root}, false, false, 0},
        {"a folder named as an application in it", "x.desktop", true, a, {l}, true, false, 4},
        {"nothing known above", "Tool.AppImage", false, file, {}, false, false, 0},
    };
    for (const Case& k : cases) {
        const LoosePlace place = loosePlaceOf(k.name, k.folder, k.item, k.above, loose);
        EXPECT_EQ(place.application, k.application) << k.what;
        EXPECT_EQ(place.holdsLooseFolder, k.holdsLooseFolder) << k.what;
        EXPECT_EQ(place.levelsWithApplications, k.levels) << k.what;
    }
}

// A home kept in a sync folder (~/Applications and ~/Documents the user's own links into it): the AppImages the
// uninstaller lists there are never offered under their real paths, nor the folders that hold them; what else
// lies there is.
TEST(CleanPathRule, ApplicationsKeptThroughTheUsersOwnLinksAreKnownByTheirRealFolders)
{
    ScanTree t;
    ASSERT_TRUE(buildSyncHome(t));
    const CleanPaths p = CleanPaths::underRoot(t.root());
    const QString h = p.home;
    struct Case {
        QString path;
        bool offered;
        bool application;
    };
    const Case cases[] = {
        {h + "/Sync/Apps/Tool-1.0-x86_64.AppImage", false, true},
        {h + "/Sync/Apps/tools/Editor.AppImage", false, true},
        {h + "/Sync/Documents/Notes.AppImage", false, true},
        {h + "/Applications/tools/Editor.AppImage", false, true}, // by its path
        {h + "/Sync", false, false},                              // holds both loose folders
        {h + "/Sync/Apps", false, false},
        {h + "/Sync/Documents", false, false},
        {h + "/Sync/Apps/tools", false, false},                   // holds an application
        {h + "/Downloads/sub", false, false},                     // one five levels below Downloads
        {h + "/Downloads/sub/a/b", false, false},
        {h + "/Downloads/sub/a/b/c/Kept.AppImage", false, true},
        {h + "/Desktop/launchers", false, false},
        {h + "/Sync/Apps/empty", true, false},
        {h + "/Sync/Documents/work", true, false},
        {h + "/Sync/Documents/work/report.pdf", true, false},
        {h + "/Sync/movie.mkv", true, false},
        {h + "/Downloads/old", true, false},                      // its AppImage lies six levels below Downloads
        {h + "/Downloads/old/a/b/c/d/Far.AppImage", true, false},
        {h + "/Downloads/notes.txt", true, false},
    };
    const LooseApplicationFolders loose(p.looseApplicationFolders());
    for (const Case& c : cases) {
        ASSERT_TRUE(QFileInfo::exists(c.path)) << c.path.toStdString();
        EXPECT_EQ(!cleanPathRefusal(c.path, p).has_value(), c.offered) << c.path.toStdString();
        EXPECT_EQ(!cleanPathRefusal(c.path, p, loose).has_value(), c.offered) << c.path.toStdString();
        EXPECT_EQ(isLooseApplicationFile(c.path, p.looseApplicationFolders()), c.application) << c.path.toStdString();
    }
}

// A folder below a loose folder whose folders could not all be searched may hold an application of the user's, and
// is not offered; a link named as an application is only a link and goes alone, wherever it leads (the user's
// loose folder or a folder holding it).
TEST(CleanPathRule, AFolderThatCannotBeSearchedStaysAndALinkIsOnlyALink)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    ScanTree t;
    ASSERT_TRUE(buildSyncHome(t));
    t.folder("home/user/Downloads/unpacked/open");
    t.folder("home/user/Downloads/unpacked/locked/inner");
    t.file("home/user/Downloads/unpacked/open/readme.txt", 5);
    t.folder("home/user/Downloads/plain/open");
    t.file("home/user/Downloads/plain/open/readme.txt", 5);
    t.folder("home/user/Videos");
    t.link("../Sync/Apps", "home/user/Videos/Apps.AppImage");
    t.link("../Sync", "home/user/Videos/Sync.desktop");
    ASSERT_EQ(::chmod(t.inside("home/user/Downloads/unpacked/locked").constData(), 0), 0);
    ASSERT_TRUE(readAsAnOwner());
    const CleanPaths p = CleanPaths::underRoot(t.root());
    const QString h = p.home;
    struct Case {
        QString path;
        bool offered;
    };
    const Case cases[] = {
        {h + "/Downloads/unpacked", false},
        {h + "/Downloads/unpacked/locked", false},
        {h + "/Downloads/unpacked/open", true},
        {h + "/Downloads/plain", true},
        {h + "/Videos/Apps.AppImage", true},
        {h + "/Videos/Sync.desktop", true},
    };
    const LooseApplicationFolders loose(p.looseApplicationFolders());
    for (const Case& c : cases) {
        EXPECT_EQ(!cleanPathRefusal(c.path, p).has_value(), c.offered) << c.path.toStdString();
        EXPECT_EQ(!cleanPathRefusal(c.path, p, loose).has_value(), c.offered) << c.path.toStdString();
    }
    EXPECT_FALSE(isLooseApplicationFile(h + "/Videos/Apps.AppImage", p.looseApplicationFolders()));
    ::chmod(t.inside("home/user/Downloads/unpacked/locked").constData(), 0755);
}

// What a walk of the home folder read (hidden folders left unread, as the home search walks) tells whether a
// folder holds, so many levels deep, an entry named as an application; where the walk did not read all of that, or
// the folder is no longer the one it read, it tells nothing. Read by many threads, and by one in its order (deepest
// first): the nearest entry counts, whichever the walk met first.
TEST(CleanPathRule, WhatTheWalkReadTellsWhetherAFolderHoldsApplications)
{
    ScanTree t;
    t.folder("plain/sub");
    t.file("plain/readme.txt", 1);
    t.file("plain/sub/notes.txt", 1);
    t.folder("app/bin");
    t.file("app/bin/Tool.AppImage", 1);
    t.folder("deep/a/b/c");
    t.file("deep/a/b/c/Far.appimage", 1);
    t.folder("hidden/.cache");
    t.file("hidden/.cache/Tool.AppImage", 1);
    t.folder("named/org.example.Run.desktop");
    t.folder("near/bin");
    t.file("near/run.desktop", 1);
    t.file("near/bin/.desktop", 1);
    // The same names, made in the same order, the other way round: one walk in its order (the folder listed last
    // first) meets the deeper entry first in one of the two.
    for (const QByteArray& pair : {QByteArray("pair1"), QByteArray("pair2")}) {
        for (const QByteArray& sub : {QByteArray("/p"), QByteArray("/q")}) {
            const bool deep = (sub == "/p") == (pair == "pair1");
            const QByteArray folder = pair + sub + (deep ? "/r/s" : "");
            t.folder(folder + "/.hidden");
            t.file(folder + (deep ? "/Far.AppImage" : "/Near.AppImage"), 1);
        }
    }
    for (const bool oneThread : {false, true}) {
    SCOPED_TRACE(oneThread ? "one thread" : "many threads");
    auto walked = std::make_shared<WalkedFolders>();
    mavrel::filescan::DiskScanSettings settings;
    settings.searchBundles = true;
    settings.skipHiddenFolders = true;
    settings.onCallingThread = oneThread;
    mavrel::filescan::DiskScanner scanner;
    ASSERT_TRUE(scanner.scan(t.root(), {walked}, settings).complete());
    const auto identity = [&](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return FileIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
    };
    struct Case {
        const char* folder;
        int levels;
        std::optional<bool> holds;
    };
    const Case cases[] = {
        {"plain", 4, false},  {"app", 1, false},   {"app", 2, true},          {"app/bin", 1, true}, {"deep", 3, false},
        {"deep", 4, true},    {"hidden", 1, false}, {"hidden", 2, std::nullopt}, {"named", 1, true},   {"near", 1, true},
        {"near/bin", 4, false}, {"", 5, true},      {"pair1", 2, true},        {"pair2", 2, true},   {"pair1", 1, false},
    };
    for (const Case& c : cases) {
        const QString path = *c.folder ? t.root() + "/" + c.folder : t.root();
        EXPECT_EQ(walked->holdsApplications(path, identity(path), c.levels), c.holds) << c.folder << " " << c.levels;
    }
    // Another folder under a path the walk read, and a folder it never read.
    EXPECT_EQ(walked->holdsApplications(t.root() + "/plain", identity(t.root() + "/app"), 4), std::nullopt);
    EXPECT_EQ(walked->holdsApplications(t.root() + "/hidden/.cache", identity(t.root() + "/hidden/.cache"), 1), std::nullopt);
    }
}

// Only the user's own links make a loose folder: through another user's link the walk lists nothing, and the
// folder behind it is a folder like any other.
TEST(CleanPathRule, AnotherUsersLinkMakesNoLooseFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link needs chown";
    ScanTree t;
    ASSERT_TRUE(buildSyncHome(t));
    ASSERT_EQ(::lchown(t.inside("home/user/Applications").constData(), 65534, 65534), 0);
    const CleanPaths p = CleanPaths::underRoot(t.root());
    EXPECT_FALSE(cleanPathRefusal(p.home + "/Sync/Apps/Tool-1.0-x86_64.AppImage", p).has_value());
    EXPECT_FALSE(cleanPathRefusal(p.home + "/Sync/Apps", p).has_value());
    EXPECT_FALSE(isLooseApplicationFile(p.home + "/Sync/Apps/tools/Editor.AppImage", p.looseApplicationFolders()));
    // The other link is still the user's own.
    EXPECT_TRUE(cleanPathRefusal(p.home + "/Sync/Documents/Notes.AppImage", p).has_value());
    // An application's name behind another user's link cannot be told apart, and is not offered.
    t.link("Documents", "home/user/Sync/other");
    ASSERT_EQ(::lchown(t.inside("home/user/Sync/other").constData(), 65534, 65534), 0);
    EXPECT_TRUE(cleanPathRefusal(p.home + "/Sync/other/Notes.AppImage", p).has_value());
    EXPECT_FALSE(cleanPathRefusal(p.home + "/Sync/other/work/report.pdf", p).has_value());
}

// An application's name behind a link the rule does not follow cannot be told from the applications the user keeps,
// and is not offered: the refusal names what was found on the way, in the resolver's words alone, as for a folder
// there; the removal of a plain file there names the link it does not follow below the home.
TEST(CleanPathRule, ARefusalBehindALinkNotFollowedNamesWhatWasFound)
{
    struct Case {
        const char* name;
        void (*prepare)(const ScanTree&);
        const char* named; // the folder or link the refusal names, below the tree
        bool needsRoot = false;
        const char* why = "may be changed by another user or group";
    };
    const Case cases[] = {
        {"a folder all may write on the way", [](const ScanTree& t) { ASSERT_EQ(::chmod(t.inside("shared").constData(), 0777), 0); }, "the folder \"%1/shared\""},
        {"a folder a group shared with another user may write where it leads",
         [](const ScanTree& t) {
             ASSERT_EQ(::chown(t.inside("shared/docs").constData(), ::geteuid(), 4244), 0);
             ASSERT_EQ(::chmod(t.inside("shared/docs").constData(), 0775), 0);
         },
         "the folder \"%1/shared/docs\"", true},
        {"another user's link", [](const ScanTree& t) { ASSERT_EQ(::lchown(t.inside("home/user/Sync/other").constData(), 65534, 65534), 0); },
         "the link \"%1/home/user/Sync/other\"", true, "belongs to another user (uid 65534)"},
    };
    // The user's primary group is the user's alone; group 4244 is shared with uid 4242.
    const mavreltest::UseNames groups(
        mavreltest::FakeNames().user("user", ::geteuid(), ::getegid()).user("other", 4242, 4242).group("team", 4244, {"user", "other"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // chown
        ScanTree t;
        ASSERT_TRUE(buildSyncHome(t));
        t.folder("shared/docs/work");
        t.file("shared/docs/Notes.AppImage", 10);
        t.file("shared/docs/readme.txt", 10);
        for (const char* f : {"shared", "shared/docs"})
            ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
        t.link("../../../shared/docs", "home/user/Sync/other");
        c.prepare(t);
        const CleanPaths p = CleanPaths::underRoot(t.root());
        const QString says = QString(c.named).arg(t.root()) + " " + c.why + ", so it is not followed";
        const auto refusal = cleanPathRefusal(p.home + "/Sync/other/Notes.AppImage", p);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->toStdString(), says.toStdString());
        const QStringList items{p.home + "/Sync/other/work", p.home + "/Sync/other/readme.txt"};
        const DeletionReport report = deleteCleanPaths(items, p, nullptr, [&](const QString& path, const mavrel::platform::RemovalRules& rules) {
            if (!path.startsWith(t.root() + "/"))
                return mavrel::platform::RemovalResult{false, "outside the test folder"};
            return mavrel::platform::removeItemWith(path, rules);
        });
        EXPECT_TRUE(report.deleted.isEmpty());
        ASSERT_EQ(report.failed.size(), 2u);
        EXPECT_EQ(report.failed[0].second.toStdString(), says.toStdString());
        EXPECT_EQ(report.failed[1].second.toStdString(),
                  ('"' + p.home + "/Sync/other\" on the way is a symbolic link, and no link is followed here").toStdString());
    }
}

// The system log folder's rule on its own, as the uninstaller applies it too: only rotated logs, never a live log,
// the journal or a login record wherever it lies.
TEST(CleanPathRule, SystemLogRuleKeepsLiveLogsJournalAndLoginRecords)
{
    struct Case {
        const char* relative;
        bool removable;
    };
    const Case cases[] = {
        {"auth.log", false}, {"syslog", false}, {"kern.log", false}, {"dpkg.log", false}, {"apache2/access.log", false},
        {"apache2", false},  {"journal", false}, {"journal/x/system.journal.1", false}, {"wtmp.1", false}, {"btmp.1.gz", false},
        {"auth.log.1", true}, {"syslog.2.gz", true}, {"dpkg.log.old", true}, {"apache2/access.log.3", true}, {"messages-20240101", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!systemLogRefusal(c.relative).has_value(), c.removable) << c.relative;
    struct NameCase {
        const char* name;
        bool rotated;
        bool userLog;
    };
    const NameCase names[] = {
        {"auth.log", false, true}, {"auth.log.1", true, true}, {"syslog", false, false}, {"syslog.1", true, false},
        {"logs", false, true},     {"Logs", false, true},      {"backlog", false, false}, {"wireplumber", false, false},
        {"lesshst", false, false}, {"x.log.gz", false, true},  {"x-log", false, true},    {"changelog", false, false},
    };
    for (const NameCase& c : names) {
        EXPECT_EQ(isRotatedLogName(c.name), c.rotated) << c.name;
        EXPECT_EQ(isUserLogName(c.name), c.userLog) << c.name;
    }
}

// What the scan of the state folder offers: the logs lying there and those an application keeps in its own folder,
// never its state, never a log inside a log already offered, nothing deeper. The deletion rule allows each of them.
TEST(CleanPathRule, TheStateFolderOffersTheApplicationsLogsAndNothingElse)
{
    const CleanPaths p = cleanRulesPaths();
    struct Case {
        const char* relative;
        bool offered;
    };
    const Case cases[] = {
        {"session.log", true},        {"logs", true},               {"editor-logs", true},
        {"fooapp/fooapp.log", true},  {"fooapp/log", true},          {"fooapp/Logs", true},
        {"fooapp/x.log.2.gz", true},  {"fooapp", false},             {"fooapp/history", false},
        {"nvim/undo", false},         {"logs/today.log", false},     {"fooapp/log/app.log", false},
        {"a/b/c.log", false},         {"catalog/x.log", true},       {"", false},
    };
    // The deletion rule is the offer rule: a tampered "a/b/c.log" is refused like the state beside it.
    for (const Case& c : cases) {
        EXPECT_EQ(isOfferedUserLog(c.relative), c.offered) << c.relative;
        if (*c.relative) {
            EXPECT_EQ(!cleanPathRefusal(p.state + "/" + c.relative, p).has_value(), c.offered) << c.relative;
        }
    }
}

// The state folder inside the cache folder ($XDG_STATE_HOME at ~/.cache/state) keeps to its logs: its state is not
// the cache's, though it lies in the cache folder. The cache folder inside the state folder is the cache's whole.
TEST(CleanPathRule, AStateFolderInsideTheCacheFolderOffersOnlyItsLogs)
{
    struct Case {
        const char* cache;
        const char* state;
        const char* path;
        bool offered;
    };
    const Case cases[] = {
        {"/home/u/.cache", "/home/u/.cache/state", "/home/u/.cache/state/history.bin", false},
        {"/home/u/.cache", "/home/u/.cache/state", "/home/u/.cache/state/editor/undo", false},
        {"/home/u/.cache", "/home/u/.cache/state", "/home/u/.cache/state/session.log", true},
        {"/home/u/.cache", "/home/u/.cache/state", "/home/u/.cache/state/editor/editor.log", true},
        {"/home/u/.cache", "/home/u/.cache/state", "/home/u/.cache/blob.bin", true},
        {"/home/u/.local/state/cache", "/home/u/.local/state", "/home/u/.local/state/cache/blob.bin", true},
        {"/home/u/.local/state/cache", "/home/u/.local/state", "/home/u/.local/state/history.bin", false},
    };
    for (const Case& c : cases) {
        CleanPaths p = cleanRulesPaths();
        p.cache = c.cache;
        p.state = c.state;
        EXPECT_EQ(!cleanPathRefusal(c.path, p).has_value(), c.offered) << c.path;
    }
}

TEST(CleanPathRule, OnlyTheToolsCachesOfHiddenFoldersAreOffered)
{
    const CleanPaths p = CleanPaths::underRoot("/r");
    struct Case {
        const char* path;
        bool offered;
    };
    const Case cases[] = {
        {"/r/home/user/.npm/_cacache", true},
        {"/r/home/user/.npm/_cacache/content-v2/x", true},
        {"/r/home/user/.cargo/registry/cache/index/a.crate", true},
        {"/r/home/user/.gradle/caches", true},
        {"/r/home/user/.m2/repository/org/x.jar", true},
        {"/r/home/user/.ccache/0", true},
        {"/r/home/user/.cache/pip", true},
        {"/r/home/user/.npm", false},                  // the tool's folder holds more than its cache
        {"/r/home/user/.npm/_logs/x.log", false},
        {"/r/home/user/.npmrc", false},
        {"/r/home/user/.cargo/credentials.toml", false},
        {"/r/home/user/.cargo/registry/cache2/x", false}, // a sibling whose name starts alike
        {"/r/home/user/.cargo/bin/cargo", false},
        {"/r/home/user/.gradle/gradle.properties", false},
        {"/r/home/user/.m2/settings.xml", false},
        {"/r/home/user/.m2/repository/../settings.xml", false},
        {"/r/home/user/core", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!cleanPathRefusal(c.path, p).has_value(), c.offered) << c.path;
}

// An entry that runs a shell, an interpreter, a launcher or a version-control tool has no program of its own: its
// program's name never names another program's folders after it.
TEST(CleanApplications, SharedProgramsAreNoApplicationsOwn)
{
    QTemporaryDir dir;
    struct Case {
        const char* id;
        const char* exec;
        const char* program; // what the entry keeps
    };
    const Case cases[] = {
        {"git-gui", "git gui", ""},
        {"bash-run", "bash -c \"tool --x\"", ""},
        {"py", "/usr/bin/python3.12 /opt/app/main.py", ""},
        {"env-run", "env GDK_BACKEND=x11 editor", ""},
        {"flat", "/usr/bin/flatpak run org.app.Flat", ""},
        {"node", "node18 app.js", ""},
        {"firefox", "/usr/lib/firefox/firefox %u", "firefox"},
        {"gitg", "gitg --no-wd", "gitg"},
        {"bashtop", "bashtop", "bashtop"},
    };
    for (const Case& c : cases) {
        QFile f(dir.filePath(QString::fromLatin1(c.id) + ".desktop"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Desktop Entry]\nType=Application\nName=Launcher ") + c.id + "\nExec=" + c.exec + "\n");
    }
    const auto apps = installedApplications({dir.path()});
    ASSERT_EQ(apps.size(), std::size(cases));
    for (const Case& c : cases) {
        const auto it = std::find_if(apps.begin(), apps.end(), [&](const ApplicationBundle& a) { return a.identifier == c.id; });
        ASSERT_NE(it, apps.end()) << c.id;
        EXPECT_EQ(it->program, QString::fromLatin1(c.program)) << c.id;
        // Nothing called "git", "bash" or "python3.12" is named after such an entry.
        if (*c.program == 0) {
            const QString runs = QFileInfo(mavrel::splitDesktopExec(QString::fromLatin1(c.exec)).value(0)).fileName();
            EXPECT_FALSE(applicationForEntry(runs, apps).has_value()) << c.id;
        }
    }
}

// The listing of the entries is a step of a scan: a stop (a quit) asked part way ends it before the next entry,
// with what was listed until then.
TEST(CleanApplications, AStopEndsTheListingBeforeTheNextEntry)
{
    QTemporaryDir dir;
    for (int i = 0; i < 40; ++i) {
        QFile f(dir.filePath(QStringLiteral("org.example.App%1.desktop").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nName=App\nExec=app\n");
    }
    ASSERT_EQ(installedApplications({dir.path()}).size(), 40u);
    int looks = 0;
    const auto listed = installedApplications({dir.path(), dir.path()}, [&looks] { return ++looks > 7; });
    ASSERT_EQ(listed.size(), 7u);
    EXPECT_EQ(listed.back().identifier, QStringLiteral("org.example.App06"));
    EXPECT_EQ(looks, 8);
}

TEST(CleanApplications, EntriesAreNamedAfterTheirApplications)
{
    const std::vector<ApplicationBundle> apps{{"org.gnome.Nautilus", "Files", "org.gnome.Nautilus", "nautilus"},
                                              {"org.example.Editor", "Editor", "editor-icon", "ed"},
                                              {"a", "Zed", "", ""},
                                              {"org.example", "Other", "", ""}};
    struct Case {
        const char* entry;
        const char* app; // empty: none
    };
    const Case cases[] = {
        {"org.gnome.Nautilus", "Files"},
        {"org.gnome.Nautilus.savedState", "Files"}, // identifier before any name match
        {"Editor", "Editor"},                       // by name
        {"editor", ""},                             // case matters
        {"nautilus", "Files"},                      // by program
        {"cache", ""},                              // a one-word identifier matches only whole names
        {"org.example.Editor-data", "Editor"},      // the first in the list wins over org.example
        {"org.examples", ""},
    };
    for (const Case& c : cases) {
        const auto found = applicationForEntry(c.entry, apps);
        EXPECT_EQ(found ? found->name : QString(), QString(c.app)) << c.entry;
    }
}

TEST(CleanItems, EqualityNamesSizesAndCopies)
{
    const auto node = [](const char* p, qint64 s) { return FileNode::make(p, nullptr, s, NodeType::file); };
    auto a = CleanScanItem::make(node("/d/report.pdf", 10));
    auto b = CleanScanItem::make(node("/d/report.pdf", 99));
    EXPECT_TRUE(a->equals(*b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_EQ(a->name(), QString("report.pdf"));
    auto named = CleanScanItem::make(node("/d/report.pdf", 10), {}, QString("Mine"));
    EXPECT_FALSE(a->equals(*named));
    auto container = CleanScanItem::make(nullptr, {CleanScanItem::make(node("/x/1", 10)), CleanScanItem::make(node("/x/2", 20))}, QString("c"));
    EXPECT_EQ(container->size(), 30u);
    EXPECT_EQ(CleanScanItem::make(nullptr)->size(), 0u);
    CleanItemSet set{a};
    uniteItems(set, {b, named});
    EXPECT_EQ(set.size(), 2u);
    const auto grouped = itemsGroupedByName({node("/m/1/a.txt", 5), node("/m/2/a.txt", 7), node("/m/b.txt", 1)});
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0]->name(), QString("a.txt (2 copies)"));
    EXPECT_EQ(grouped[0]->size(), 12u);
    EXPECT_EQ(grouped[0]->deletionPaths(), (QStringList{"/m/1/a.txt", "/m/2/a.txt"}));
    // The copies show the first copy's picture; a single file keeps its own.
    EXPECT_EQ(grouped[0]->iconName(), node("/m/1/a.txt", 5)->iconName());
    EXPECT_EQ(grouped[0]->iconName(), QString("text-plain"));
    EXPECT_TRUE(grouped[1]->iconName().isEmpty());
    EXPECT_EQ(FileNode::make("/m", nullptr, 0, NodeType::directory)->iconName(), QString("folder"));
    EXPECT_EQ(cleanScanGroupFromRaw("userLogs"), CleanScanGroup::userLogs);
    EXPECT_FALSE(cleanScanGroupFromRaw("UserLogs").has_value());
    EXPECT_FALSE(cleanScanGroupFromRaw("").has_value());
}

TEST(MailStore, IdentifiersThatCouldLeaveTheStoreAreRefused)
{
    const QString home = "/home/u";
    struct Case {
        const char* identifier;
        bool accepted;
    };
    const Case cases[] = {{"2D4B-11AA", true}, {"", false}, {"..", false}, {"../..", false}, {"a/b", false}, {"/etc", false},
                          {".hidden", false}, {"a..b", false}, {"x\\..", false}};
    for (const Case& c : cases) {
        const auto folder = mailStoreFolder(home, c.identifier);
        EXPECT_EQ(folder.has_value(), c.accepted) << c.identifier;
        if (folder) {
            EXPECT_EQ(*folder, "/home/u/Library/Mail/V8/" + QString(c.identifier));
        }
    }
}

// The folder a path is removed from (the user's own links are followed up to it, none below it): the deepest of the
// cleaner's folders above the path; for a developer cache, the folder that holds the cache.
TEST(CleanPathRule, APathIsRemovedFromTheDeepestOfTheCleanersFoldersAboveIt)
{
    const CleanPaths p = CleanPaths::underRoot("/r");
    const QString h = p.home;
    struct Case {
        QString path;
        QString folder;
    };
    const Case cases[] = {
        {h + "/.npm/_cacache", h + "/.npm"},
        {h + "/.npm/_cacache/index-v5/x", h + "/.npm"},
        {h + "/.cargo/registry/cache", h + "/.cargo/registry"},
        {h + "/.m2/repository", h + "/.m2"},
        {p.cache + "/pip", p.cache},
        {p.cache + "/org.example.Editor", p.cache},
        {p.state + "/fooapp/log", p.state},
        {p.downloads + "/tool.deb", p.downloads},
        {h + "/core.77", h},
        {"/elsewhere/x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanRemovalFolder(c.path, p), c.folder) << c.path.toStdString();
}
