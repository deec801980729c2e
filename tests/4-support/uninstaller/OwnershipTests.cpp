#include "mavrel/uninstall/ApplicationScanner.h"
#include "mavrel/uninstall/UninstallerTree.h"

#include "ChildTest.h"
#include "OwnershipSupport.h"
#include "TestFiles.h"

#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/paths/Ownership.h>
#include <mavrel/paths/Resolve.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::uninstall;

namespace {

QByteArray ownEntry(const char* name, const char* exec)
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec + "\n";
}

// Who claims each path: the identifier of the application whose leftovers hold it, empty when none does.
QString ownClaimant(const std::vector<ApplicationLeftovers>& all, const QString& path)
{
    for (const auto& a : all)
        for (const auto& l : a.leftovers)
            if (l.path == path)
                return a.application.identifier;
    return {};
}

// A machine below a temporary folder where entries run shared tools, a user's entry is named like the live system
// logs, and a user overrides a packaged application with words of their own.
struct SharedToolsMachine {
    QTemporaryDir dir;
    UninstallPaths paths;
    QString home, root;
    SharedToolsMachine()
    {
        root = dir.path();
        paths = UninstallPaths::underRoot(root);
        home = paths.home;
        const QString apps = root + "/usr/share/applications/";
        writeTestFile(apps + "git-gui.desktop", ownEntry("Git GUI", "git gui"));
        writeTestFile(apps + "org.example.Runner.desktop", ownEntry("Runner", "bash -c \"runner --x\""));
        writeTestFile(apps + "org.gnome.Maps.desktop", ownEntry("Maps", "gnome-maps %U"));
        writeTestFile(root + "/var/lib/dpkg/info/gnome-maps.list", "/usr/share/applications/org.gnome.Maps.desktop\n");
        const QString mine = home + "/.local/share/applications/";
        writeTestFile(mine + "my-logs.desktop", ownEntry("auth.log", "syslog"));
        writeTestFile(mine + "org.gnome.Maps.desktop", ownEntry("kern.log", "/usr/bin/faillog"));
    }
};

} // namespace

// A program claims leftovers only when it is the application's own; a user's entry claims nothing of the system's,
// and the live logs, the journal and the login records are never offered, whoever's name they carry.
TEST(UninstallOwnership, SharedToolsAndUserEntriesClaimNothingOfOthers)
{
    SharedToolsMachine m;
    const QString h = m.home, r = m.root;
    struct Case {
        QString path;
        const char* claimant; // empty: nobody's
    };
    const Case cases[] = {
        {h + "/.config/git", ""},                   // "git gui": git's settings are not Git GUI's
        {h + "/.cache/git", ""},
        {h + "/.local/state/bash", ""},             // "bash -c": the shell's state
        {r + "/var/log/auth.log", ""},              // a user's entry named like a live log
        {r + "/var/log/syslog", ""},                // ... and running a program named like one
        {r + "/var/log/faillog", ""},
        {r + "/var/log/kern.log", ""},
        {r + "/etc/xdg/auth.log", ""},              // a user's entry never claims a system file
        {r + "/var/cache/kern.log", ""},            // the user's words for a system application
        {r + "/var/cache/org.gnome.Maps", "org.gnome.Maps"}, // its identifier still does
        {h + "/.config/auth.log", "my-logs"},       // the user's own folders are the user's entry's
        {h + "/.config/org.example.Runner", "org.example.Runner"},
        {r + "/var/log/org.example.Runner.log.1", "org.example.Runner"}, // a rotated log of its own
        {r + "/var/log/org.example.Runner.log", ""}, // but never its live one
        {h + "/.config/git-gui", "git-gui"},
    };
    for (const Case& c : cases)
        writeTestFile(c.path + "/x", "x");
    const auto owners = m.paths.readOwners();
    const auto all = matchLeftovers(findApplications(m.paths, owners), m.paths, owners);
    for (const Case& c : cases)
        EXPECT_EQ(ownClaimant(all, c.path), QString::fromLatin1(c.claimant)) << qPrintable(c.path);
}

// The deletion rule is the same one: whatever reaches it, the system log folder gives up only rotated logs.
TEST(UninstallOwnership, TheDeletionRuleKeepsTheSystemLogs)
{
    SharedToolsMachine m;
    const auto owners = m.paths.readOwners();
    const QString logs = m.root + "/var/log/";
    struct Case {
        const char* name;
        bool removable;
    };
    const Case cases[] = {
        {"auth.log", false}, {"syslog", false}, {"journal", false}, {"wtmp", false}, {"btmp.1", false}, {"lastlog", false},
        {"apache2", false},  {"auth.log.1", true}, {"syslog.2.gz", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!uninstallPathRefusal(logs + c.name, m.paths, owners).has_value(), c.removable) << c.name;
}

// An application's user service and the link that enables it are offered with it, its packaged one's too; nothing
// else of the unit folder is.
TEST(UninstallOwnership, UserServicesAndTheirLinksGoWithTheApplication)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    const QString h = paths.home;
    const QString units = h + "/.config/systemd/user";
    writeTestFile(h + "/.local/share/applications/com.example.Tool.desktop", ownEntry("Tool", "tool --daemon"));
    writeTestFile(dir.path() + "/usr/share/applications/org.gnome.Maps.desktop", ownEntry("Maps", "gnome-maps"));
    writeTestFile(dir.path() + "/var/lib/dpkg/info/gnome-maps.list", "/usr/share/applications/org.gnome.Maps.desktop\n");
    writeTestFile(units + "/tool.service", "[Service]\n");
    writeTestFile(units + "/tool@.service", "[Service]\n");
    writeTestFile(units + "/org.gnome.Maps.timer", "[Timer]\n");
    writeTestFile(units + "/tool.conf", "x");
    writeTestFile(units + "/other.service", "[Service]\n");
    QDir().mkpath(units + "/default.target.wants");
    QDir().mkpath(units + "/timers.target.wants");
    ASSERT_TRUE(QFile::link(units + "/tool.service", units + "/default.target.wants/tool.service"));
    ASSERT_TRUE(QFile::link(units + "/other.service", units + "/default.target.wants/other.service"));
    ASSERT_TRUE(QFile::link(units + "/org.gnome.Maps.timer", units + "/timers.target.wants/org.gnome.Maps.timer"));
    const auto owners = paths.readOwners();
    const auto all = matchLeftovers(findApplications(paths, owners), paths, owners);
    struct Case {
        QString path;
        const char* claimant;
    };
    const Case cases[] = {
        {units + "/tool.service", "com.example.Tool"},
        {units + "/tool@.service", "com.example.Tool"},
        {units + "/default.target.wants/tool.service", "com.example.Tool"},
        {units + "/org.gnome.Maps.timer", "org.gnome.Maps"},
        {units + "/timers.target.wants/org.gnome.Maps.timer", "org.gnome.Maps"},
        {units + "/tool.conf", ""},
        {units + "/other.service", ""},
        {units + "/default.target.wants", ""},
        {units, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ownClaimant(all, c.path), QString::fromLatin1(c.claimant)) << qPrintable(c.path);
    for (const QString& refused : {units + "/default.target.wants", units + "/tool.conf", units})
        EXPECT_TRUE(uninstallPathRefusal(refused, paths, owners).has_value()) << qPrintable(refused);
    for (const auto& a : all) {
        for (const auto& l : a.leftovers) {
            if (l.path.startsWith(units)) {
                EXPECT_EQ(l.category, ResourceCategory::loginItems) << qPrintable(l.path);
            }
        }
    }

    // Removing the service and its link removes the link itself; the neighbours stay.
    const auto report = deleteUninstallPaths({units + "/default.target.wants/tool.service", units + "/tool.service"}, paths, owners, nullptr);
    EXPECT_EQ(report.deleted.size(), 2);
    EXPECT_FALSE(QFileInfo(units + "/default.target.wants/tool.service").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(units + "/tool.service"));
    EXPECT_TRUE(QFileInfo(units + "/default.target.wants/other.service").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(units + "/other.service"));
}

// A unit the user masked (a link to /dev/null) is the user's choice and never offered, whatever it is called; a
// unit's drop-in folder goes with the unit; a unit folder reached through a link is offered as the removal reaches
// it: through the user's own link ("~/.config/systemd" kept elsewhere) as if it lay there, through any other
// (another user's, or in a folder others may write) not at all.
TEST(UninstallOwnership, MasksStayDropInsGoAndLinkedUnitFoldersOfferOnlyTheUsersOwn)
{
    enum class Folder { plain, ownLink, othersLink, linkInOpenFolder };
    struct Layout {
        const char* name;
        Folder folder;
        bool offered;
    };
    const Layout layouts[] = {
        {"plain systemd folder", Folder::plain, true},
        {"the user's own linked systemd folder", Folder::ownLink, true},
        {"another user's link", Folder::othersLink, false},
        {"a link in a folder others may write", Folder::linkInOpenFolder, false},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        if (layout.folder == Folder::othersLink && ::geteuid() != 0)
            continue; // handing a link to another user needs root, as CI runs
        QTemporaryDir dir;
        const auto paths = UninstallPaths::underRoot(dir.path());
        const QString h = paths.home;
        const QString units = h + "/.config/systemd/user";
        writeTestFile(h + "/.local/share/applications/com.example.Tool.desktop", ownEntry("Tool", "tool --daemon"));
        const bool linked = layout.folder != Folder::plain;
        const QString real = linked ? dir.path() + "/elsewhere/systemd/user" : units;
        writeTestFile(real + "/tool.service", "[Service]\n");
        writeTestFile(real + "/tool.service.d/override.conf", "[Service]\n");
        writeTestFile(real + "/other.service.d/override.conf", "[Service]\n");
        ASSERT_TRUE(QFile::link("/dev/null", real + "/tool.timer"));
        ASSERT_TRUE(QFile::link("/dev/null", real + "/com.example.Tool.socket"));
        ASSERT_TRUE(QDir().mkpath(h + "/.config"));
        for (const QString& f : {h + "/..", h, h + "/.config"})
            ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0755), 0);
        if (linked) {
            for (const QString& f : {dir.path() + "/elsewhere", dir.path() + "/elsewhere/systemd"})
                ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0755), 0);
            // Through the test's own folder only, not the shared temporary folder an absolute link would pass.
            ASSERT_TRUE(QFile::link(QDir(h + "/.config").relativeFilePath(dir.path() + "/elsewhere/systemd"), h + "/.config/systemd"));
        }
        if (layout.folder == Folder::othersLink) {
            ASSERT_EQ(::lchown(QFile::encodeName(h + "/.config/systemd").constData(), 65534, 65534), 0);
        }
        if (layout.folder == Folder::linkInOpenFolder) {
            ASSERT_EQ(::chmod(QFile::encodeName(h + "/.config").constData(), 0777), 0);
        }
        const auto owners = paths.readOwners();
        const auto all = matchLeftovers(findApplications(paths, owners), paths, owners);
        const QString tool = layout.offered ? QStringLiteral("com.example.Tool") : QString();
        struct Case {
            QString path;
            QString claimant;
        };
        const Case cases[] = {
            {units + "/tool.service", tool},
            {units + "/tool.service.d", tool},
            {units + "/other.service.d", {}},
            {units + "/tool.timer", {}},
            {units + "/com.example.Tool.socket", {}},
        };
        for (const Case& c : cases)
            EXPECT_EQ(ownClaimant(all, c.path), c.claimant) << qPrintable(c.path);
        for (const QString& mask : {units + "/tool.timer", units + "/com.example.Tool.socket"})
            EXPECT_TRUE(uninstallPathRefusal(mask, paths, owners).has_value()) << qPrintable(mask);
    }
}

// What is offered through the user's own linked "~/.config/systemd" is removed where it lies, the user's masks and
// other units with it never.
TEST(UninstallOwnership, AUnitOfferedThroughTheUsersOwnLinkedFolderIsRemoved)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    const QString h = paths.home;
    const QString real = dir.path() + "/elsewhere/systemd/user";
    writeTestFile(h + "/.local/share/applications/com.example.Tool.desktop", ownEntry("Tool", "tool --daemon"));
    writeTestFile(real + "/tool.service", "[Service]\n");
    writeTestFile(real + "/tool.service.d/override.conf", "[Service]\n");
    writeTestFile(real + "/other.service", "[Service]\n");
    ASSERT_TRUE(QFile::link("/dev/null", real + "/tool.timer"));
    ASSERT_TRUE(QDir().mkpath(h + "/.config"));
    for (const QString& f : {h + "/..", h, h + "/.config", dir.path() + "/elsewhere", dir.path() + "/elsewhere/systemd"})
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0755), 0);
    // Through the test's own folder only, not the shared temporary folder an absolute link would pass.
    ASSERT_TRUE(QFile::link(QDir(h + "/.config").relativeFilePath(dir.path() + "/elsewhere/systemd"), h + "/.config/systemd"));
    const auto owners = paths.readOwners();
    const auto all = matchLeftovers(findApplications(paths, owners), paths, owners);
    QStringList offered;
    for (const auto& a : all)
        for (const auto& l : a.leftovers)
            if (l.path.startsWith(h + "/.config/systemd/"))
                offered << l.path;
    offered.sort();
    const QString units = h + "/.config/systemd/user";
    ASSERT_EQ(offered, QStringList({units + "/tool.service", units + "/tool.service.d"}));
    const auto report = deleteUninstallPaths(offered, paths, owners, nullptr, [&](const QString& p, const mavrel::platform::RemovalRules& rules) {
        if (!p.startsWith(dir.path() + "/"))
            return mavrel::platform::RemovalResult{false, QStringLiteral("outside the test folder")};
        return mavrel::platform::removeItemWith(p, rules);
    });
    EXPECT_EQ(report.deleted, offered);
    EXPECT_TRUE(report.failed.empty()) << (report.failed.empty() ? std::string() : report.failed.front().second.toStdString());
    EXPECT_FALSE(QFileInfo::exists(real + "/tool.service"));
    EXPECT_FALSE(QFileInfo::exists(real + "/tool.service.d"));
    EXPECT_TRUE(QFileInfo::exists(real + "/other.service"));
    EXPECT_TRUE(QFileInfo(real + "/tool.timer").isSymLink());
    EXPECT_TRUE(QFileInfo(h + "/.config/systemd").isSymLink());
}

// Whether only the system may write a file: the one rule for root, for every kind of owner and mode (gid 50 has no
// account; root's group is root's alone).
TEST(UninstallOwnership, OnlyWhatTheSystemAloneMayWriteIsTheSystems)
{
    const uid_t root = 0, user = 1000;
    const gid_t rootGroup = 0, staff = 50;
    const auto groups = mavreltest::FakeNames().user("root", root, rootGroup).user("user", user, user).group("staff", staff);
    auto entry = [](mode_t type, mode_t mode, uid_t uid, gid_t gid) {
        return mavrel::paths::ItemFacts{uid, gid, type | mode, {}, false};
    };
    struct Case {
        const char* name;
        mavrel::paths::ItemFacts item;
        bool systems;
    };
    const Case cases[] = {
        {"root's file", entry(S_IFREG, 0644, root, rootGroup), true},
        {"root's folder", entry(S_IFDIR, 0755, root, rootGroup), true},
        {"root's folder its own group may write", entry(S_IFDIR, 0775, root, rootGroup), true},
        {"root's link", entry(S_IFLNK, 0777, root, rootGroup), true},
        {"a user's file", entry(S_IFREG, 0644, user, rootGroup), false},
        {"a user's folder", entry(S_IFDIR, 0700, user, user), false},
        {"a user's link", entry(S_IFLNK, 0777, user, user), false},
        {"root's folder another group may write", entry(S_IFDIR, 0775, root, staff), false},
        {"root's folder anyone may write", entry(S_IFDIR, 0757, root, rootGroup), false},
        {"a shared sticky folder", entry(S_IFDIR, 01777, root, rootGroup), false},
        {"root's file anyone may write", entry(S_IFREG, 0646, root, rootGroup), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mavrel::paths::isUsersAlone(c.item, root, groups), c.systems) << c.name;
}

// An entry someone but the system could write claims nothing in the system's folders, however its path looks:
// the user's own Flatpak installation named like a system service does not reach the system's cache of it; the
// system's Flatpak entry does; the user's own folders are claimed by any of them.
TEST(UninstallOwnership, WhatAUserCouldWriteClaimsNothingOfTheSystems)
{
    struct Case {
        const char* name;
        QString entry; // below the fixture's root
        QString userWritable; // the entry, or a folder on its way, that a user may write; empty: none
        bool claimsSystemCache;
    };
    const Case cases[] = {
        {"the system's Flatpak entry", "var/lib/flatpak/exports/share/applications", {}, true},
        // Its folder is read as the user's own: the entry is the user's to write.
        {"the user's own Flatpak entry", "home/user/.local/share/flatpak/exports/share/applications",
         "home/user/.local/share/flatpak/exports/share/applications/org.example.Db.desktop", false},
        {"the user's own entry", "home/user/.local/share/applications", {}, false},
        {"a system folder a user may write", "usr/share/applications", "usr/share/applications", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const auto paths = UninstallPaths::underRoot(dir.path());
        const QString r = dir.path();
        writeTestFile(r + "/" + c.entry + "/org.example.Db.desktop", ownEntry("postgresql", "pgadmin"));
        writeTestFile(r + "/var/cache/postgresql/x", "x");
        writeTestFile(r + "/var/cache/org.example.Db/x", "x");
        writeTestFile(paths.home + "/.cache/postgresql/x", "x");
        if (!c.userWritable.isEmpty()) {
            const QByteArray item = QFile::encodeName(r + "/" + c.userWritable);
            // A user's where the test may hand it over (as root, as CI runs it); else one anyone may write.
            const int changed = ::geteuid() == 0 ? ::chown(item.constData(), 65534, 65534) : ::chmod(item.constData(), 0777);
            ASSERT_EQ(changed, 0);
        }
        const auto owners = paths.readOwners();
        const auto apps = findApplications(paths, owners);
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_EQ(apps[0].entryWritableByUsers, !c.userWritable.isEmpty());
        const auto all = matchLeftovers(apps, paths, owners);
        // By its name and by its identifier alike.
        for (const QString& system : {r + "/var/cache/postgresql", r + "/var/cache/org.example.Db"})
            EXPECT_EQ(ownClaimant(all, system), c.claimsSystemCache ? "org.example.Db" : "") << qPrintable(system);
        EXPECT_EQ(ownClaimant(all, paths.home + "/.cache/postgresql"), "org.example.Db");
    }
}

// A system entry is judged by the file its words are read from: root's link in the system's folder is followed,
// and the file it leads to, and every folder on the way there, must be the system's alone. A link to a file or
// a folder another user may change (an application under /opt given to its user) claims nothing of the system's;
// root's own links to the system's files, relative or absolute, claim as any entry does, from a sticky folder too.
// A user's own entry overriding it leaves the judgement to the system's entry, which then claims by its identifier
// alone.
TEST(UninstallOwnership, ASystemEntryIsJudgedByTheFileItsWordsComeFrom)
{
    struct Case {
        const char* name;
        const char* target;     // below the fixture's root
        const char* link;       // the entry's link text; "{root}" stands for the fixture's root
        const char* userWrites; // what a user may write on the way; "sticky": the entries' folder, sticky; empty: nothing
        bool overridden;        // the user has an entry of the same identifier
        bool claimsSystemCache;
    };
    const Case cases[] = {
        {"a link to a file anyone may write", "opt/db/org.example.Db.desktop", "{root}/opt/db/org.example.Db.desktop", "file", false, false},
        {"a link into a folder a user may write", "opt/db/org.example.Db.desktop", "../../../opt/db/org.example.Db.desktop", "folder", false, false},
        {"a relative link to the system's file", "opt/db/org.example.Db.desktop", "../../../opt/db/org.example.Db.desktop", "", false, true},
        {"an absolute link to the system's file", "opt/db/org.example.Db.desktop", "{root}/opt/db/org.example.Db.desktop", "", false, true},
        {"root's link in a sticky folder anyone may write", "opt/db/org.example.Db.desktop", "{root}/opt/db/org.example.Db.desktop", "sticky", false, true},
        {"a link to a file anyone may write, overridden", "opt/db/org.example.Db.desktop", "{root}/opt/db/org.example.Db.desktop", "file", true, false},
        {"a link to the system's file, overridden", "opt/db/org.example.Db.desktop", "{root}/opt/db/org.example.Db.desktop", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString r = dir.path();
        const auto paths = UninstallPaths::underRoot(r);
        const QString target = r + "/" + c.target;
        const QString entry = r + "/usr/share/applications/org.example.Db.desktop";
        writeTestFile(target, ownEntry("postgresql", "pgadmin"));
        ASSERT_TRUE(QDir().mkpath(r + "/usr/share/applications"));
        ASSERT_TRUE(QFile::link(QString::fromUtf8(c.link).replace("{root}", r), entry));
        if (c.overridden)
            writeTestFile(paths.home + "/.local/share/applications/org.example.Db.desktop", ownEntry("postgresql", "pgadmin"));
        writeTestFile(r + "/var/cache/postgresql/x", "x");
        writeTestFile(r + "/var/cache/org.example.Db/x", "x");
        writeTestFile(paths.home + "/.cache/postgresql/x", "x");
        const QString userWrites = c.userWrites;
        if (userWrites == "file") {
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);
        } else if (userWrites == "folder") {
            const QByteArray folder = QFile::encodeName(QFileInfo(target).path());
            // A user's folder where the test may hand one over (as root, as CI runs it); else one anyone may write.
            ASSERT_EQ(::geteuid() == 0 ? ::chown(folder.constData(), 65534, 65534) : ::chmod(folder.constData(), 0777), 0);
        } else if (userWrites == "sticky") {
            ASSERT_EQ(::chmod(QFile::encodeName(r + "/usr/share/applications").constData(), 01777), 0);
        }
        EXPECT_EQ(entryWritableByUsers(entry, paths), !c.claimsSystemCache);
        const auto owners = paths.readOwners();
        const auto apps = findApplications(paths, owners);
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_EQ(apps[0].entryWritableByUsers, !c.claimsSystemCache);
        const auto all = matchLeftovers(apps, paths, owners);
        EXPECT_EQ(ownClaimant(all, r + "/var/cache/org.example.Db"), c.claimsSystemCache ? "org.example.Db" : "");
        // The name of an overridden application is the user's word, which claims nothing of the system's.
        EXPECT_EQ(ownClaimant(all, r + "/var/cache/postgresql"), c.claimsSystemCache && !c.overridden ? "org.example.Db" : "");
        // The user's own folders are claimed by the entry's words either way.
        EXPECT_EQ(ownClaimant(all, paths.home + "/.cache/postgresql"), "org.example.Db");
    }
}

namespace {
QString judgedEntry;
// Rewrites the entry in place (the same file) while it is being judged, once.
void rewriteJudgedEntry()
{
    if (judgedEntry.isEmpty())
        return;
    QFile f(judgedEntry);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(ownEntry("mysql", "mysql-workbench"));
    judgedEntry.clear();
}
} // namespace

// The words of a system entry are those of the very file that was judged, as it was when judged: what the entry
// said when it was listed, before the judgement, speaks for nothing.
TEST(UninstallOwnership, ASystemEntrysWordsAreReadFromTheFileJudged)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    const auto paths = UninstallPaths::underRoot(r);
    const QString entry = r + "/usr/share/applications/org.example.Db.desktop";
    writeTestFile(entry, ownEntry("postgresql", "pgadmin"));
    writeTestFile(r + "/var/cache/postgresql/x", "x");
    writeTestFile(r + "/var/cache/mysql/x", "x");
    const auto owners = paths.readOwners();
    judgedEntry = entry;
    mavrel::paths::testing::runBeforeLastOpen(&rewriteJudgedEntry);
    const auto apps = findApplications(paths, owners);
    mavrel::paths::testing::runBeforeLastOpen(nullptr);
    ASSERT_TRUE(judgedEntry.isEmpty()) << "the entry was never judged";
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_FALSE(apps[0].entryWritableByUsers);
    EXPECT_EQ(apps[0].name, QStringLiteral("mysql"));
    const auto all = matchLeftovers(apps, paths, owners);
    EXPECT_EQ(ownClaimant(all, r + "/var/cache/mysql"), "org.example.Db");
    EXPECT_EQ(ownClaimant(all, r + "/var/cache/postgresql"), "");
}

// Only the system's root holds what the system alone writes: an entry anywhere else (beside the root and named
// alike, or elsewhere) counts as one a user could write, however its folders are owned.
TEST(UninstallOwnership, AnEntryOutsideTheSystemsRootCountsAsWritableByUsers)
{
    QTemporaryDir dir;
    const QString r = dir.path() + "/root";
    for (const QString& folder : {r, dir.path() + "/rootx", dir.path() + "/elsewhere"})
        writeTestFile(folder + "/usr/share/applications/a.desktop", ownEntry("A", "a"));
    const auto paths = UninstallPaths::underRoot(r);
    struct Case {
        QString entry;
        bool writable;
    };
    const Case cases[] = {
        {r + "/usr/share/applications/a.desktop", false},
        {dir.path() + "/rootx/usr/share/applications/a.desktop", true},
        {dir.path() + "/elsewhere/usr/share/applications/a.desktop", true},
        {r + "/usr/share/applications/missing.desktop", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entryWritableByUsers(c.entry, paths), c.writable) << qPrintable(c.entry);
}

// A packaged application is its package's files: listed and summed as its content, never deleted by us.
TEST(UninstallOwnership, APackagedApplicationIsItsPackagesFiles)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    const QString r = dir.path();
    writeTestFile(r + "/usr/share/applications/org.gnome.Maps.desktop", ownEntry("Maps", "gnome-maps"));
    writeTestFile(r + "/usr/bin/gnome-maps", QByteArray(1000, 'b'));
    writeTestFile(r + "/usr/share/gnome-maps/data.bin", QByteArray(500, 'd'));
    ASSERT_TRUE(QFile::link(QStringLiteral("data.bin"), r + "/usr/share/gnome-maps/current"));
    writeTestFile(r + "/var/lib/dpkg/info/gnome-maps.list",
             "/.\n/usr\n/usr/bin\n/usr/bin/gnome-maps\n/usr/share\n/usr/share/applications\n/usr/share/applications/org.gnome.Maps.desktop\n"
             "/usr/share/gnome-maps\n/usr/share/gnome-maps/data.bin\n/usr/share/gnome-maps/current\n/usr/share/gnome-maps/gone.bin\n");
    writeTestFile(paths.home + "/.config/org.gnome.Maps/settings", "12345");
    std::atomic<bool> stop{false};
    mavrel::filescan::DiskScanner sizer;
    const auto result = ApplicationScanner::scanNow(paths, {}, stop, &sizer);
    const auto it = std::find_if(result.applications.begin(), result.applications.end(),
                                 [](const auto& a) { return a.application.identifier == QLatin1String("org.gnome.Maps"); });
    ASSERT_NE(it, result.applications.end());
    QStringList packaged;
    quint64 packagedBytes = 0;
    for (const auto& g : it->allResources()) {
        for (const auto& l : g.files) {
            if (!l.packaged)
                continue;
            packaged << l.path.mid(r.size());
            packagedBytes += l.size;
            EXPECT_EQ(g.category, ResourceCategory::binaries);
            EXPECT_TRUE(uninstallPathRefusal(l.path, paths, paths.readOwners()).has_value()) << qPrintable(l.path);
        }
    }
    // Files and links of the list, no folders (shared with other packages), nothing that is not there.
    EXPECT_EQ(packaged, QStringList({"/usr/bin/gnome-maps", "/usr/share/applications/org.gnome.Maps.desktop", "/usr/share/gnome-maps/data.bin",
                                     "/usr/share/gnome-maps/current"}));
    EXPECT_GE(packagedBytes, 1500u + 8u);

    // In the tree the application is not "0 items · Zero KB"; its package's files carry no path to delete.
    const auto groups = buildUninstallerTree(result.applications);
    const auto g = std::find_if(groups.begin(), groups.end(), [](const auto& n) { return n->identifier == QLatin1String("org.gnome.Maps"); });
    ASSERT_NE(g, groups.end());
    EXPECT_GE((*g)->size, packagedBytes + 5);
    EXPECT_GE(totalItems({*g}), 5);
    (*g)->setChecked(true);
    EXPECT_EQ(selectedPaths({*g}), QStringList({paths.home + "/.config/org.gnome.Maps"}));
}

// Flatpak and snap applications are what their managers installed too: the deployment, the snap's package files.
TEST(UninstallOwnership, FlatpakAndSnapApplicationsAreWhatTheirManagersInstalled)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    const QString r = dir.path();
    const QString userFlatpak = paths.home + "/.local/share/flatpak";
    writeTestFile(userFlatpak + "/exports/share/applications/org.app.Flat.desktop", ownEntry("Flat", "flatpak run org.app.Flat"));
    writeTestFile(userFlatpak + "/app/org.app.Flat/current/active/files/bin/flat", QByteArray(700, 'f'));
    writeTestFile(userFlatpak + "/app/org.app.Other/current/active/files/bin/other", "o");
    writeTestFile(r + "/var/lib/snapd/desktop/applications/snappy_snappy.desktop", ownEntry("Snappy", "/snap/bin/snappy"));
    writeTestFile(r + "/var/lib/snapd/snaps/snappy_12.snap", QByteArray(300, 's'));
    writeTestFile(r + "/var/lib/snapd/snaps/snappy_13.snap", QByteArray(200, 's'));
    writeTestFile(r + "/var/lib/snapd/snaps/snappyx_1.snap", "x");
    std::atomic<bool> stop{false};
    mavrel::filescan::DiskScanner sizer;
    const auto result = ApplicationScanner::scanNow(paths, {}, stop, &sizer);
    struct Case {
        const char* identifier;
        QStringList content;
        quint64 bytes;
    };
    const Case cases[] = {
        {"org.app.Flat", {userFlatpak + "/app/org.app.Flat"}, 700},
        {"snappy_snappy", {r + "/var/lib/snapd/snaps/snappy_12.snap", r + "/var/lib/snapd/snaps/snappy_13.snap"}, 500},
    };
    for (const Case& c : cases) {
        const auto it = std::find_if(result.applications.begin(), result.applications.end(),
                                     [&](const auto& a) { return a.application.identifier == QLatin1String(c.identifier); });
        ASSERT_NE(it, result.applications.end()) << c.identifier;
        QStringList content;
        quint64 bytes = 0;
        for (const auto& g : it->allResources()) {
            for (const auto& l : g.files) {
                if (l.packaged) {
                    content << l.path;
                    bytes += l.size;
                }
            }
        }
        EXPECT_EQ(content, c.content) << c.identifier;
        EXPECT_EQ(bytes, c.bytes) << c.identifier;
    }
}

// A stop while the leftovers are measured ends the measuring: the sizer forgets a stop once its run has ended, so
// the rest of the application's folders must not be measured after it.
TEST(UninstallOwnership, AStopWhileMeasuringEndsTheMeasuring)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    writeTestFile(paths.home + "/.local/share/applications/com.example.Tool.desktop", ownEntry("Tool", "tool"));
    for (const char* folder : {"/.config/com.example.Tool", "/.cache/com.example.Tool", "/.local/state/com.example.Tool"})
        writeTestFile(paths.home + folder + "/data", QByteArray(100, 'x'));
    std::atomic<bool> stop{false};
    // The scanner's own stop, as the uninstaller's stop button does it, once the first folder has been measured.
    std::unique_ptr<mavrel::filescan::DiskScanner> sizer;
    sizer = std::make_unique<mavrel::filescan::DiskScanner>([&](const mavrel::filescan::ScanProgress& p) {
        if (p.folder.isEmpty() || stop)
            return;
        stop = true;
        sizer->stop();
    });
    const auto result = ApplicationScanner::scanNow(paths, {}, stop, sizer.get());
    EXPECT_TRUE(result.stopped);
    ASSERT_EQ(result.applications.size(), 1u);
    int measured = 0;
    for (const auto& g : result.applications[0].allResources())
        for (const auto& l : g.files)
            measured += l.size > 0 ? 1 : 0;
    EXPECT_LE(measured, 2) << "measured after the stop"; // the entry file and the folder being read at the stop
}

// A stop is asked between the scan's steps too: a quit during the reading of the entries does not wait for the
// support files, the matching and the measuring after it. Each step reports its progress when it ends.
TEST(UninstallOwnership, AStopEndsTheScanAtTheStepUnderWay)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    writeTestFile(paths.home + "/.local/share/applications/com.example.Tool.desktop", ownEntry("Tool", "tool"));
    writeTestFile(paths.home + "/.config/com.example.Tool/data", QByteArray(100, 'x'));
    for (const double stopAfter : {0.0, 0.05, 0.15, 0.25}) {
        std::atomic<bool> stop{stopAfter == 0.0};
        double last = 0;
        const auto result = ApplicationScanner::scanNow(paths, [&](double f, const QString&) {
            last = std::max(last, f);
            if (f >= stopAfter)
                stop = true;
        }, stop);
        EXPECT_TRUE(result.stopped) << stopAfter;
        EXPECT_DOUBLE_EQ(last, stopAfter) << "a step after the stop was run";
        EXPECT_TRUE(result.applications.empty()) << stopAfter;
    }
    std::atomic<bool> stop{false};
    const auto whole = ApplicationScanner::scanNow(paths, {}, stop);
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(whole.applications.size(), 1u);
}
