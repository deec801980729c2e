#include "mavrel/uninstall/ApplicationScanner.h"
#include "mavrel/uninstall/ApplicationScans.h"

#include "ChildTest.h"
#include "OwnershipSupport.h"
#include "TestFiles.h"

#include <mavrel/clean/CleanPaths.h>
#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/paths/Ownership.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace mavrel::uninstall;

namespace {

QByteArray looseEntry(const QString& name, const QString& exec)
{
    return ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n").toUtf8();
}

const ApplicationItem* looseFind(const std::vector<ApplicationItem>& all, const QString& id)
{
    const auto it = std::find_if(all.begin(), all.end(), [&](const auto& a) { return a.identifier() == id; });
    return it == all.end() ? nullptr : &*it;
}

QStringList looseBinaries(const ApplicationItem& item, const QString& root)
{
    QStringList out;
    for (const auto& f : item.binaries.files)
        out << f.path.mid(root.size());
    out.sort();
    return out;
}

UninstallScanResult looseScan(const UninstallPaths& paths)
{
    std::atomic<bool> stop{false};
    mavrel::filescan::DiskScanner sizer;
    return ApplicationScanner::scanNow(paths, {}, stop, &sizer);
}


QByteArray loosePath(const QString& path)
{
    return QFile::encodeName(path);
}

constexpr gid_t looseSharedGroup = 4244;


// The identifiers of a scan's applications and every file they list.
struct LooseKept {
    QStringList identifiers;
    QStringList files;
};

LooseKept looseKept(const UninstallPaths& paths)
{
    LooseKept out;
    for (const auto& a : looseScan(paths).applications) {
        out.identifiers << a.identifier();
        for (const auto& g : a.allResources())
            for (const auto& f : g.files)
                out.files << f.path;
    }
    return out;
}

} // namespace

// Applications kept in the user's folders: AppImages and desktop entries down to five levels, copies of one
// identifier merged into one application whose binaries list every copy, a copy of an installed application
// joining it, links and deeper files left out; the program a user's entry runs from the home folder goes with it,
// a shell it runs or a system program never does.
TEST(OtherApplicationsScanProcedure, FindsApplicationsKeptInTheUsersFolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const auto paths = UninstallPaths::underRoot(root);
    const QString h = paths.home;
    const QString hh = h.mid(root.size());
    writeTestFile(h + "/Downloads/Tool-1.2.0-x86_64.AppImage", QByteArray(1000, 'a'));
    writeTestFile(h + "/Applications/tools/Tool-1.3.0-x86_64.AppImage", QByteArray(2000, 'a'));
    writeTestFile(h + "/Downloads/1/2/3/4/Deep.AppImage", "deep");
    writeTestFile(h + "/Downloads/1/2/3/4/5/TooDeep.AppImage", "too deep");
    writeTestFile(h + "/Documents/notes.txt", "not an application");
    writeTestFile(h + "/Desktop/org.example.Notes.desktop", looseEntry("Notes", h + "/.local/bin/notes"));
    // A shortcut to a web page and a menu folder are entries of no application.
    writeTestFile(h + "/Desktop/site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/\n");
    writeTestFile(h + "/Documents/menu.desktop", "[Desktop Entry]\nType=Directory\nName=Menu\n");
    writeTestFile(h + "/.local/bin/notes", QByteArray(500, 'n'));
    // A link in a loose folder stands for something kept elsewhere.
    writeTestFile(h + "/elsewhere/Linked.AppImage", "elsewhere");
    ASSERT_TRUE(QFile::link(h + "/elsewhere/Linked.AppImage", h + "/Documents/Linked.AppImage"));
    // The user's own entry: its program in ~/.local/bin is its own; a shell's or a system program is not.
    writeTestFile(h + "/.local/share/applications/com.example.Mine.desktop", looseEntry("Mine", "mine --start"));
    writeTestFile(h + "/.local/bin/mine", "#!/bin/sh\n");
    writeTestFile(h + "/.local/share/applications/com.example.Script.desktop", looseEntry("Script", "sh -c " + h + "/.local/bin/script"));
    writeTestFile(h + "/.local/bin/script", "#!/bin/sh\n");
    writeTestFile(h + "/.local/share/applications/com.example.Sys.desktop", looseEntry("Sys", "/usr/bin/systool"));
    writeTestFile(root + "/usr/bin/systool", "system");
    // An installed application with a copy of its entry on the desktop.
    writeTestFile(root + "/usr/share/applications/org.example.Editor.desktop", looseEntry("Editor", "editor"));
    writeTestFile(root + "/usr/bin/editor", QByteArray(300, 'e'));
    writeTestFile(root + "/var/lib/dpkg/info/editor.list", "/usr/bin/editor\n/usr/share/applications/org.example.Editor.desktop\n");
    writeTestFile(h + "/Desktop/org.example.Editor.desktop", looseEntry("Editor", "editor"));

    const auto result = looseScan(paths);
    QStringList ids;
    for (const auto& a : result.applications)
        ids << a.identifier();
    ids.sort();
    EXPECT_EQ(ids, QStringList({"Deep", "Tool", "com.example.Mine", "com.example.Script", "com.example.Sys", "org.example.Editor",
                                "org.example.Notes"}));

    const ApplicationItem* tool = looseFind(result.applications, "Tool");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->application.source, ApplicationSource::user);
    EXPECT_EQ(looseBinaries(*tool, root), QStringList({hh + "/Applications/tools/Tool-1.3.0-x86_64.AppImage", hh + "/Downloads/Tool-1.2.0-x86_64.AppImage"}));
    EXPECT_EQ(tool->totalSize(), 3000u);
    const ApplicationItem* notes = looseFind(result.applications, "org.example.Notes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(looseBinaries(*notes, root), QStringList({hh + "/.local/bin/notes", hh + "/Desktop/org.example.Notes.desktop"}));
    const ApplicationItem* mine = looseFind(result.applications, "com.example.Mine");
    ASSERT_TRUE(mine);
    EXPECT_EQ(looseBinaries(*mine, root), QStringList({hh + "/.local/bin/mine", hh + "/.local/share/applications/com.example.Mine.desktop"}));
    for (const char* id : {"com.example.Script", "com.example.Sys"}) {
        const ApplicationItem* a = looseFind(result.applications, id);
        ASSERT_TRUE(a) << id;
        EXPECT_EQ(a->binaries.files.size(), 1u) << id; // its entry alone
    }
    const ApplicationItem* editor = looseFind(result.applications, "org.example.Editor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->application.source, ApplicationSource::package);
    EXPECT_EQ(looseBinaries(*editor, root),
              QStringList({hh + "/Desktop/org.example.Editor.desktop", "/usr/bin/editor", "/usr/share/applications/org.example.Editor.desktop"}));
    for (const auto& f : editor->binaries.files)
        EXPECT_EQ(f.packaged, !f.path.startsWith(h)) << qPrintable(f.path);

    // What was offered may be removed by the one rule; the user's other files may not.
    const PackageOwners owners = paths.readOwners();
    for (const auto& a : result.applications)
        for (const auto& f : a.binaries.files)
            if (!f.packaged) {
                EXPECT_FALSE(uninstallPathRefusal(f.path, paths, owners)) << qPrintable(f.path);
            }
}

// The rule of the files a user keeps as part of an application, as a pure function of the path.
TEST(OtherApplicationsScanProcedure, UsersOwnApplicationFilesAreAppImagesEntriesAndOwnPrograms)
{
    const auto paths = UninstallPaths::underRoot(QStringLiteral("/fixture"));
    const QString h = paths.home;
    const std::pair<QString, bool> cases[] = {
        {h + "/Downloads/Tool.AppImage", true},
        {h + "/Downloads/tool.appimage", true},
        {h + "/Desktop/org.a.B.desktop", true},
        {h + "/Applications/1/2/3/4/Tool.AppImage", true},
        {h + "/Applications/1/2/3/4/5/Tool.AppImage", false},
        {h + "/Documents/notes.txt", false},
        {h + "/Documents/.AppImage", false},
        {h + "/Downloads/../.bashrc.desktop", false},
        {h + "/.local/bin/tool", true},
        {h + "/.local/bin/sub/tool", false},
        {h + "/Music/Tool.AppImage", false},
        {h + "/Downloads", false},
    };
    for (const auto& [path, own] : cases)
        EXPECT_EQ(isUsersOwnApplicationFile(path, paths), own) << qPrintable(path);
    const std::pair<const char*, const char*> names[] = {
        {"Tool-1.2.0-x86_64.AppImage", "Tool"}, {"Tool_v2_amd64.AppImage", "Tool"}, {"Tool.x86_64.AppImage", "Tool"},
        {"Big-Tool-latest.AppImage", "Big-Tool"}, {"Tool.AppImage", "Tool"}, {"3D-Viewer-2.0.appimage", "3D-Viewer"},
    };
    for (const auto& [file, name] : names)
        EXPECT_EQ(appImageApplicationName(QString::fromLatin1(file)), QString::fromLatin1(name)) << file;
}

// The package of the program a package's entry runs belongs to the application: found through the package lists,
// following the program's links (an alternative) below the system root; never a shell's or an interpreter's.
TEST(ApplicationScanProcedure, ThePackageOfTheProgramAnEntryRunsBelongsToTheApplication)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const auto paths = UninstallPaths::underRoot(root);
    const QString info = root + "/var/lib/dpkg/info/";
    writeTestFile(root + "/usr/share/applications/vim.desktop", looseEntry("Vim", "vim %F"));
    writeTestFile(root + "/usr/share/vim/doc.txt", QByteArray(100, 'd'));
    writeTestFile(info + "vim-common.list", "/usr/share/applications/vim.desktop\n/usr/share/vim\n/usr/share/vim/doc.txt\n");
    writeTestFile(root + "/usr/bin/vim.basic", QByteArray(4000, 'v'));
    writeTestFile(info + "vim.list", "/usr/bin\n/usr/bin/vim.basic\n");
    // The alternative: /usr/bin/vim → /etc/alternatives/vim → /usr/bin/vim.basic, both links absolute.
    QDir().mkpath(root + "/etc/alternatives");
    ASSERT_TRUE(QFile::link("/etc/alternatives/vim", root + "/usr/bin/vim"));
    ASSERT_TRUE(QFile::link("/usr/bin/vim.basic", root + "/etc/alternatives/vim"));
    // An entry that runs its program through an interpreter's link claims no interpreter's package.
    writeTestFile(root + "/usr/share/applications/tool.desktop", looseEntry("Tool", "/usr/bin/tool"));
    writeTestFile(info + "tool.list", "/usr/share/applications/tool.desktop\n");
    writeTestFile(root + "/usr/bin/python3.11", QByteArray(7000, 'p'));
    writeTestFile(info + "python3.11.list", "/usr/bin/python3.11\n");
    ASSERT_TRUE(QFile::link("python3.11", root + "/usr/bin/tool"));

    const auto result = looseScan(paths);
    const ApplicationItem* vim = looseFind(result.applications, "vim");
    ASSERT_TRUE(vim);
    EXPECT_EQ(vim->application.package, QStringLiteral("vim-common"));
    EXPECT_EQ(vim->application.programPackage, QStringLiteral("vim"));
    EXPECT_EQ(looseBinaries(*vim, root), QStringList({"/usr/bin/vim.basic", "/usr/share/applications/vim.desktop", "/usr/share/vim/doc.txt"}));
    EXPECT_GE(vim->totalSize(), 4100u);
    const ApplicationItem* tool = looseFind(result.applications, "tool");
    ASSERT_TRUE(tool);
    EXPECT_TRUE(tool->application.programPackage.isEmpty());
    EXPECT_EQ(looseBinaries(*tool, root), QStringList({"/usr/share/applications/tool.desktop"}));
}

// An entry and an AppImage that someone but the user (or the system) could have put in place or replaced, the file
// or any folder above it, are no applications of the user's, and claim none of the user's files named like them.
TEST(UsersApplications, WhatAnotherUserCouldWriteIsNoApplicationOfTheUsers)
{
    constexpr uid_t other = 4242;
    struct Case {
        const char* name;
        std::function<void(const QByteArray& place, const QList<QByteArray>& files)> prepare;
        bool listed;
        bool needsRoot;
    };
    const Case cases[] = {
        {"the user's own folder", [](const QByteArray&, const QList<QByteArray>&) {}, true, false},
        {"files the user's own group may write",
         [](const QByteArray&, const QList<QByteArray>& files) {
             for (const auto& f : files)
                 ASSERT_EQ(::chmod(f.constData(), 0664), 0);
         },
         true, false},
        {"another user's files in their shared sticky folder",
         [](const QByteArray& place, const QList<QByteArray>& files) {
             ASSERT_EQ(::chown(place.constData(), other, other), 0);
             ASSERT_EQ(::chmod(place.constData(), 01777), 0);
             for (const auto& f : files)
                 ASSERT_EQ(::chown(f.constData(), other, other), 0);
         },
         false, true},
        {"the user's files in another user's folder",
         [](const QByteArray& place, const QList<QByteArray>&) { ASSERT_EQ(::chown(place.constData(), other, other), 0); }, false, true},
        {"the user's files in a folder another group may write",
         [](const QByteArray& place, const QList<QByteArray>&) {
             ASSERT_EQ(::chown(place.constData(), ::geteuid(), other), 0);
             ASSERT_EQ(::chmod(place.constData(), 0775), 0);
         },
         false, true},
        {"the user's files in a folder anyone may write",
         [](const QByteArray& place, const QList<QByteArray>&) { ASSERT_EQ(::chmod(place.constData(), 0777), 0); }, false, false},
        {"files anyone may write",
         [](const QByteArray&, const QList<QByteArray>& files) {
             for (const auto& f : files)
                 ASSERT_EQ(::chmod(f.constData(), 0666), 0);
         },
         false, false},
        {"the user's files in the user's folder the private group may write (umask 002)",
         [](const QByteArray& place, const QList<QByteArray>&) { ASSERT_EQ(::chmod(place.constData(), 0775), 0); }, true, false},
        {"the user's files in a folder a group shared with another user may write",
         [](const QByteArray& place, const QList<QByteArray>&) {
             ASSERT_EQ(::chown(place.constData(), ::geteuid(), looseSharedGroup), 0);
             ASSERT_EQ(::chmod(place.constData(), 0775), 0);
         },
         false, true},
        {"files a group shared with another user may write",
         [](const QByteArray&, const QList<QByteArray>& files) {
             for (const auto& f : files) {
                 ASSERT_EQ(::chown(f.constData(), ::geteuid(), looseSharedGroup), 0);
                 ASSERT_EQ(::chmod(f.constData(), 0664), 0);
             }
         },
         false, true},
        {"the user's files in a folder an ACL lets another user write",
         [](const QByteArray& place, const QList<QByteArray>&) { ASSERT_TRUE(mavreltest::grantWriteByAcl(place.constData(), other)); }, false,
         false},
        {"files an ACL lets another user write",
         [](const QByteArray&, const QList<QByteArray>& files) {
             for (const auto& f : files)
                 ASSERT_TRUE(mavreltest::grantWriteByAcl(f.constData(), other));
         },
         false, false},
        {"the user's files in the user's sticky folder all may write",
         [](const QByteArray& place, const QList<QByteArray>&) { ASSERT_EQ(::chmod(place.constData(), 01777), 0); }, true, false},
    };
    // The user's primary group is the user's alone; looseSharedGroup has another member.
    const mavreltest::UseNames groups(mavreltest::FakeNames()
                                          .user("user", ::geteuid(), ::getegid())
                                          .user("other", other, other)
                                          .group("shared", looseSharedGroup, {"user", "other"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // handing files to another user needs root, as CI runs
        QTemporaryDir dir;
        const auto paths = UninstallPaths::underRoot(dir.path());
        const QString h = paths.home;
        const QString place = h + "/Downloads/shared";
        writeTestFile(place + "/evolution.desktop", looseEntry("Evolution", "evolution"));
        writeTestFile(place + "/Backup-1.0-x86_64.AppImage", QByteArray(100, 'b'));
        // The user's own files named like them.
        const QStringList own = {h + "/.config/evolution", h + "/.local/share/evolution", h + "/.config/Backup", h + "/.local/bin/evolution"};
        for (const QString& f : own)
            writeTestFile(f, "the user's");
        for (const QString& f : {h, h + "/Downloads", place})
            ASSERT_EQ(::chmod(loosePath(f).constData(), 0755), 0);
        c.prepare(loosePath(place), {loosePath(place + "/evolution.desktop"), loosePath(place + "/Backup-1.0-x86_64.AppImage")});

        const LooseKept scanned = looseKept(paths);
        for (const char* id : {"evolution", "Backup"})
            EXPECT_EQ(scanned.identifiers.contains(id), c.listed) << id;
        for (const QString& f : own)
            EXPECT_EQ(scanned.files.contains(f), c.listed) << qPrintable(f);
        EXPECT_EQ(scanned.files.contains(place + "/Backup-1.0-x86_64.AppImage"), c.listed);
    }
}

// The program a user's entry runs goes with it only where no one but the user (or root) could have put it there or
// changed it: the program itself, and every folder on its real way, also behind the user's own link in place of
// ~/.local/bin.
TEST(UsersApplications, AnEntrysProgramAnotherUserCouldChangeIsNotTheUsers)
{
    constexpr uid_t other = 4242;
    struct Case {
        const char* name;
        std::function<void(const QString& home, const QString& base)> prepare; // the program is ~/.local/bin/tool
        bool claimed;
        bool needsRoot = false;
    };
    const auto linkBin = [](const QString& h, const QString& target) {
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_TRUE(QFile::rename(h + "/.local/bin/tool", target + "/tool"));
        ASSERT_TRUE(QDir(h + "/.local/bin").removeRecursively());
        ASSERT_EQ(::symlink(loosePath(target).constData(), loosePath(h + "/.local/bin").constData()), 0);
    };
    const Case cases[] = {
        {"the user's program", [](const QString&, const QString&) {}, true},
        {"a program anyone may write", [](const QString& h, const QString&) { ASSERT_EQ(::chmod(loosePath(h + "/.local/bin/tool").constData(), 0666), 0); },
         false},
        {"a program in a folder anyone may write",
         [](const QString& h, const QString&) { ASSERT_EQ(::chmod(loosePath(h + "/.local/bin").constData(), 0777), 0); }, false},
        {"a program in another user's folder",
         [](const QString& h, const QString&) { ASSERT_EQ(::chown(loosePath(h + "/.local/bin").constData(), other, other), 0); }, false,
         true},
        {"the programs folder the user's own link to a folder of the user's",
         [&](const QString& h, const QString& b) { linkBin(h, b + "/tools/bin"); }, true},
        {"the programs folder the user's own link into a folder anyone may write",
         [&](const QString& h, const QString& b) {
             linkBin(h, b + "/open/bin");
             ASSERT_EQ(::chmod(loosePath(b + "/open").constData(), 0777), 0);
         },
         false},
        {"the programs folder another user's link to a folder of the user's",
         [&](const QString& h, const QString& b) {
             linkBin(h, b + "/tools/bin");
             ASSERT_EQ(::lchown(loosePath(h + "/.local/bin").constData(), other, other), 0);
         },
         false, true},
        {"the programs folder the user's own link into another user's folder",
         [&](const QString& h, const QString& b) {
             linkBin(h, b + "/theirs/bin");
             ASSERT_EQ(::chown(loosePath(b + "/theirs").constData(), other, other), 0);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // handing files to another user needs root, as CI runs
        QTemporaryDir dir;
        const auto paths = UninstallPaths::underRoot(dir.path());
        const QString h = paths.home;
        writeTestFile(h + "/.local/share/applications/tool.desktop", looseEntry("Tool", "tool"));
        writeTestFile(h + "/.local/bin/tool", "#!/bin/sh\n");
        for (const QString& f : {dir.path(), h, h + "/.local", h + "/.local/bin"})
            ASSERT_EQ(::chmod(loosePath(f).constData(), 0755), 0);
        c.prepare(h, dir.path());
        const LooseKept scanned = looseKept(paths);
        EXPECT_TRUE(scanned.identifiers.contains("tool"));
        EXPECT_EQ(scanned.files.contains(h + "/.local/bin/tool"), c.claimed);
    }
}

// The folders applications are kept in are the ones the desktop names in its language, read where the cleaner
// reads them; a folder set to the home folder itself is none.
TEST(UsersApplications, TheLooseFoldersAreTheDesktopsOwnNames)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    QTemporaryDir dir;
    const QString h = dir.path() + "/home/user";
    writeTestFile(h + "/.config/user-dirs.dirs", QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                                            "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
                                                            "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n")
                                                 .toUtf8());
    // The environment changes only in this child.
    ASSERT_TRUE(qputenv("HOME", loosePath(h)));
    ASSERT_TRUE(qputenv("XDG_CONFIG_HOME", loosePath(h + "/.config")));
    const auto paths = UninstallPaths::native();
    EXPECT_EQ(paths.looseApplicationFolders, QStringList({h + "/Téléchargements", h + "/Bureau", h + "/Mes documents", h + "/Applications"}));
    EXPECT_EQ(paths.looseApplicationFolders, mavrel::clean::CleanPaths::native().looseApplicationFolders());
    EXPECT_TRUE(isUsersOwnApplicationFile(h + "/Bureau/Tool.AppImage", paths));
    EXPECT_FALSE(isUsersOwnApplicationFile(h + "/Desktop/Tool.AppImage", paths));

    writeTestFile(h + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/\"\n");
    EXPECT_EQ(UninstallPaths::native().looseApplicationFolders, QStringList({h + "/Downloads", h + "/Documents", h + "/Applications"}));

    // A folder on another drive is the user's folder all the same.
    const QString drive = dir.path() + "/drive/Downloads";
    writeTestFile(h + "/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + loosePath(drive) + "\"\n");
    const auto elsewhere = UninstallPaths::native();
    EXPECT_EQ(elsewhere.looseApplicationFolders, QStringList({drive, h + "/Desktop", h + "/Documents", h + "/Applications"}));
    EXPECT_EQ(elsewhere.looseApplicationFolders, mavrel::clean::CleanPaths::native().looseApplicationFolders());
    EXPECT_TRUE(isUsersOwnApplicationFile(drive + "/Tool.AppImage", elsewhere));
}

// Each path is removed from within the folder it is offered from: an application the user keeps from its loose
// folder, an entry from the user's entry folder, a leftover from its root. The rule as a function of the path.
TEST(UsersApplications, EachPathIsRemovedFromTheFolderItWasFoundIn)
{
    const auto paths = UninstallPaths::underRoot(QStringLiteral("/fixture"));
    const QString h = paths.home;
    const std::pair<QString, QString> cases[] = {
        {h + "/Downloads/linked/Tool.AppImage", h + "/Downloads"},
        {h + "/Desktop/tool.desktop", h + "/Desktop"},
        {h + "/Documents/a/b/Tool.AppImage", h + "/Documents"},
        {h + "/Applications/Tool.AppImage", h + "/Applications"},
        {h + "/.local/share/applications/com.example.Mine.desktop", h + "/.local/share/applications"},
        {h + "/.config/systemd/user/default.target.wants/tool.service", h + "/.config/systemd/user"},
        {h + "/.config/org.gnome.Maps", h + "/.config"},
        {"/fixture/var/cache/org.gnome.Maps", "/fixture/var/cache"},
        {h + "/Music/Tool.AppImage", {}},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(uninstallRemovalFolder(path, paths), folder) << qPrintable(path);
}

// What is removed is reached from the folder it was found in: through the user's own links up to that folder, then
// through no link and across no mount. A stale selection reaching out of a loose folder, a unit's folder or the
// user's entries removes nothing; the user's own linked folders are the user's layout.
TEST(UsersApplications, ASelectionIsRemovedFromWithinTheFolderItWasFoundIn)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    // The user's own links lie in folders no one else may write.
    ::umask(022);
    struct Case {
        const char* name;
        QString real; // below the fixture's root: the file the selection leads to
        QString link; // below the home folder: a link to the real file's folder; empty: a bind mount of it
        QString selected; // below the home folder
        bool removed;
    };
    const Case cases[] = {
        {"an AppImage behind a link in Downloads", "outside/apps/Tool.AppImage", "Downloads/linked", "Downloads/linked/Tool.AppImage", false},
        {"an entry behind a link on the desktop", "outside/entries/tool.desktop", "Desktop/linked", "Desktop/linked/tool.desktop", false},
        {"an AppImage on a bind mount in Downloads", "outside/bound/Bound.AppImage", {}, "Downloads/mnt/Bound.AppImage", false},
        {"a unit's link behind a link in place of its target's folder", "outside/wants/tool.service",
         ".config/systemd/user/default.target.wants", ".config/systemd/user/default.target.wants/tool.service", false},
        {"the user's own linked documents", "docs/Tool.AppImage", "Documents", "Documents/Tool.AppImage", true},
        {"the user's own linked entry folder", "entries/com.example.Mine.desktop", ".local/share/applications",
         ".local/share/applications/com.example.Mine.desktop", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString root = dir.path();
        const auto paths = UninstallPaths::underRoot(root);
        const QString h = paths.home;
        const QString real = root + "/" + c.real;
        const QString realFolder = real.section(QLatin1Char('/'), 0, -2);
        writeTestFile(real, "kept elsewhere");
        std::unique_ptr<mavreltest::ChildBindMount> bound;
        if (c.link.isEmpty()) {
            const QString target = QString(h + "/" + c.selected).section(QLatin1Char('/'), 0, -2);
            ASSERT_TRUE(QDir().mkpath(target));
            bound = std::make_unique<mavreltest::ChildBindMount>(realFolder.toStdString(), target.toStdString(), root.toStdString());
            ASSERT_TRUE(bound->mounted()) << bound->error();
        } else {
            ASSERT_TRUE(QDir().mkpath(QString(h + "/" + c.link).section(QLatin1Char('/'), 0, -2)));
            // Relative, so the way to its target stays inside the test's folder (not through the shared /tmp).
            const QString link = h + "/" + c.link;
            ASSERT_TRUE(QFile::link(QFileInfo(link).dir().relativeFilePath(realFolder), link));
        }
        const QString selected = h + "/" + c.selected;
        const auto owners = paths.readOwners();
        ASSERT_FALSE(uninstallPathRefusal(selected, paths, owners).has_value());
        const auto report = deleteUninstallPaths({selected}, paths, owners, nullptr, [&](const QString& p, const mavrel::platform::RemovalRules& rules) {
            if (!p.startsWith(root + "/"))
                return mavrel::platform::RemovalResult{false, QStringLiteral("outside the test folder")};
            return mavrel::platform::removeItemWith(p, rules);
        });
        EXPECT_EQ(report.deleted, c.removed ? QStringList{selected} : QStringList());
        EXPECT_EQ(report.failed.size(), c.removed ? 0u : 1u);
        EXPECT_EQ(QFileInfo::exists(real), !c.removed);
    }
}

// A root is listed through the folder the removal opened: a link put in its place after it was opened lists
// nothing of the link's folder.
TEST(UninstallScan, ARootIsListedThroughTheFolderItWasOpenedAs)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const auto paths = UninstallPaths::underRoot(root);
    const QString state = paths.home + "/.local/state";
    writeTestFile(state + "/com.example.Tool.log", "the root's own");
    writeTestFile(root + "/elsewhere/org.gnome.Maps/x", "another folder's");
    bool replaced = false;
    const ApplicationSupportFiles listed = SupportFilesScanProcedure(paths, [&](const QString& opened) {
                                               if (opened != state)
                                                   return;
                                               ASSERT_EQ(::rename(loosePath(state).constData(), loosePath(state + ".moved").constData()), 0);
                                               ASSERT_TRUE(QFile::link(root + "/elsewhere", state));
                                               replaced = true;
                                           }).run();
    ASSERT_TRUE(replaced);
    QStringList names;
    for (const auto& folder : listed.folders)
        if (folder.root.path == state)
            for (const auto& e : folder.entries)
                names << e.name;
    EXPECT_EQ(names, QStringList({"com.example.Tool.log"}));
}

// One rule for both: in a home kept in a sync folder (~/Applications the user's own link into it), what the
// uninstaller lists there is the user's by its real path too, and the cleaner offers it under neither path.
TEST(UsersApplications, TheApplicationsListedThroughTheUsersOwnLinkAreTheUsersByTheirRealPaths)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    const QString h = paths.home;
    writeTestFile(h + "/Sync/Apps/tools/Editor-2.0-x86_64.AppImage", QByteArray(100, 'e'));
    writeTestFile(h + "/Sync/Apps/org.example.Notes.desktop", looseEntry("Notes", "notes"));
    writeTestFile(h + "/Sync/Stray.AppImage", QByteArray(100, 's')); // in no loose folder
    for (const QString& f : {h, h + "/Sync", h + "/Sync/Apps", h + "/Sync/Apps/tools"})
        ASSERT_EQ(::chmod(loosePath(f).constData(), 0755), 0);
    ASSERT_EQ(::symlink("Sync/Apps", loosePath(h + "/Applications").constData()), 0);

    QStringList listed;
    for (const auto& a : findLooseApplications(paths, paths.readOwners()))
        listed += a.ownFiles;
    listed.sort();
    ASSERT_EQ(listed, QStringList({h + "/Applications/org.example.Notes.desktop", h + "/Applications/tools/Editor-2.0-x86_64.AppImage"}));
    const auto cleaner = mavrel::clean::CleanPaths::underRoot(dir.path());
    for (const QString& f : listed) {
        const QString real = QFileInfo(f).canonicalFilePath();
        ASSERT_TRUE(real.startsWith(h + "/Sync/Apps/")) << qPrintable(real);
        EXPECT_TRUE(isUsersOwnApplicationFile(real, paths)) << qPrintable(real);
        EXPECT_TRUE(mavrel::clean::cleanPathRefusal(f, cleaner).has_value()) << qPrintable(f);
        EXPECT_TRUE(mavrel::clean::cleanPathRefusal(real, cleaner).has_value()) << qPrintable(real);
    }
    EXPECT_FALSE(isUsersOwnApplicationFile(h + "/Sync/Stray.AppImage", paths));
    EXPECT_FALSE(mavrel::clean::cleanPathRefusal(h + "/Sync/Stray.AppImage", cleaner).has_value());
}
