#include "mavrel/uninstall/ApplicationScanner.h"
#include "mavrel/uninstall/ApplicationScans.h"

#include "ChildTest.h"

#include <mavrel/clean/CleanPaths.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::uninstall;

namespace {

void keptWrite(const QString& path, const QByteArray& text)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray keptEntry(const char* name, const char* exec)
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec + "\n";
}

QByteArray keptPath(const QString& path)
{
    return QFile::encodeName(path);
}

// The identifiers of a scan's applications and every file they list.
struct KeptScan {
    QStringList identifiers;
    QStringList files;
};

KeptScan keptScan(const UninstallPaths& paths)
{
    std::atomic<bool> stop{false};
    const auto result = ApplicationScanner::scanNow(paths, {}, stop);
    KeptScan out;
    for (const auto& a : result.applications) {
        out.identifiers << a.identifier();
        for (const auto& g : a.allResources())
            for (const auto& f : g.files)
                out.files << f.path;
    }
    return out;
}

} // namespace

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
        {"the user's files in another user's folder", [](const QByteArray& place, const QList<QByteArray>&) { ASSERT_EQ(::chown(place.constData(), other, other), 0); },
         false, true},
        {"the user's files in a folder another group may write",
         [](const QByteArray& place, const QList<QByteArray>&) {
             ASSERT_EQ(::chown(place.constData(), ::geteuid(), other), 0);
             ASSERT_EQ(::chmod(place.constData(), 0775), 0);
         },
         false, true},
        {"the user's files in a folder anyone may write", [](const QByteArray& place, const QList<QByteArray>&) { ASSERT_EQ(::chmod(place.constData(), 0777), 0); },
         false, false},
        {"files anyone may write",
         [](const QByteArray&, const QList<QByteArray>& files) {
             for (const auto& f : files)
                 ASSERT_EQ(::chmod(f.constData(), 0666), 0);
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // handing files to another user needs root, as CI runs
        QTemporaryDir dir;
        const auto paths = UninstallPaths::underRoot(dir.path());
        const QString h = paths.home;
        const QString place = h + "/Downloads/shared";
        keptWrite(place + "/evolution.desktop", keptEntry("Evolution", "evolution"));
        keptWrite(place + "/Backup-1.0-x86_64.AppImage", QByteArray(100, 'b'));
        // The user's own files named like them.
        const QStringList own = {h + "/.config/evolution", h + "/.local/share/evolution", h + "/.config/Backup", h + "/.local/bin/evolution"};
        for (const QString& f : own)
            keptWrite(f, "the user's");
        for (const QString& f : {h, h + "/Downloads", place})
            ASSERT_EQ(::chmod(keptPath(f).constData(), 0755), 0);
        c.prepare(keptPath(place), {keptPath(place + "/evolution.desktop"), keptPath(place + "/Backup-1.0-x86_64.AppImage")});

        const KeptScan scanned = keptScan(paths);
        for (const char* id : {"evolution", "Backup"})
            EXPECT_EQ(scanned.identifiers.contains(id), c.listed) << id;
        for (const QString& f : own)
            EXPECT_EQ(scanned.files.contains(f), c.listed) << qPrintable(f);
        EXPECT_EQ(scanned.files.contains(place + "/Backup-1.0-x86_64.AppImage"), c.listed);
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
    keptWrite(h + "/.config/user-dirs.dirs", QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                                            "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
                                                            "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n")
                                                 .toUtf8());
    // The environment changes only in this child.
    ASSERT_TRUE(qputenv("HOME", keptPath(h)));
    ASSERT_TRUE(qputenv("XDG_CONFIG_HOME", keptPath(h + "/.config")));
    const auto paths = UninstallPaths::native();
    EXPECT_EQ(paths.looseApplicationFolders, QStringList({h + "/Téléchargements", h + "/Bureau", h + "/Mes documents", h + "/Applications"}));
    EXPECT_EQ(paths.looseApplicationFolders, mavrel::clean::CleanPaths::native().looseApplicationFolders());
    EXPECT_TRUE(isUsersOwnApplicationFile(h + "/Bureau/Tool.AppImage", paths));
    EXPECT_FALSE(isUsersOwnApplicationFile(h + "/Desktop/Tool.AppImage", paths));

    keptWrite(h + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/\"\n");
    EXPECT_EQ(UninstallPaths::native().looseApplicationFolders, QStringList({h + "/Downloads", h + "/Documents", h + "/Applications"}));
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
        keptWrite(real, "kept elsewhere");
        std::unique_ptr<mavreltest::ChildBindMount> bound;
        if (c.link.isEmpty()) {
            const QString target = QString(h + "/" + c.selected).section(QLatin1Char('/'), 0, -2);
            ASSERT_TRUE(QDir().mkpath(target));
            bound = std::make_unique<mavreltest::ChildBindMount>(realFolder.toStdString(), target.toStdString(), root.toStdString());
            ASSERT_TRUE(bound->mounted()) << bound->error();
        } else {
            ASSERT_TRUE(QDir().mkpath(QString(h + "/" + c.link).section(QLatin1Char('/'), 0, -2)));
            ASSERT_TRUE(QFile::link(realFolder, h + "/" + c.link));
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
    keptWrite(state + "/com.example.Tool.log", "the root's own");
    keptWrite(root + "/elsewhere/org.gnome.Maps/x", "another folder's");
    bool replaced = false;
    const ApplicationSupportFiles listed = SupportFilesScanProcedure(paths, [&](const QString& opened) {
                                               if (opened != state)
                                                   return;
                                               ASSERT_EQ(::rename(keptPath(state).constData(), keptPath(state + ".moved").constData()), 0);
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
