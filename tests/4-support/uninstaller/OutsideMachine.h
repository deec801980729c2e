#pragma once
// A machine below a test's own folder for the uninstaller's scan and deletion as an ordinary account (uid 4200)
// beside another account (uid 4242): a sticky folder everyone may write ("shared") stands for /tmp, a root-owned
// team folder another account may write for a shared data folder. For tests run in a child: the environment names
// the folders.
#include "mavrel/uninstall/ApplicationScanner.h"

#include "AsAnOrdinaryUser.h"
#include "OwnershipSupport.h"

#include <mavrel/clean/ScanGapsNotice.h>
#include <mavrel/filescan/DiskScanner.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

inline constexpr uid_t outsideUser = 4200, outsideOther = 4242;
inline constexpr gid_t outsideTeam = 4300;

// A machine below the test's folder: the application org.example.Mine ("Mine") installed by the system, the
// user's home, the sticky shared folder and a team folder. The environment names the folders (this child's only).
struct OutsideMachine {
    QTemporaryDir dir;
    QString root, home, shared, team;

    OutsideMachine()
    {
        root = dir.path();
        home = root + "/home/user";
        shared = root + "/shared";
        team = root + "/srv/team";
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n";
        ownedFile(root + "/usr/share/applications/org.example.Mine.desktop", 0, 0, 0644, entry);
        for (const QString& f : {root, root + "/usr", root + "/usr/share", root + "/usr/share/applications", root + "/home", root + "/srv"}) {
            EXPECT_TRUE(QDir().mkpath(f));
            EXPECT_EQ(::chmod(QFile::encodeName(f).constData(), 0755), 0);
        }
        for (const QString& f : {home, home + "/.config", home + "/.cache", home + "/.local", home + "/.local/share", home + "/.local/state"})
            ownedFolder(f, outsideUser, outsideUser, 0755);
        ownedFolder(shared, 0, 0, 01777);
        ownedFolder(team, 0, 0, 02775);
        EXPECT_EQ(::chown(QFile::encodeName(team).constData(), 0, outsideTeam), 0);
        EXPECT_TRUE(qputenv("HOME", QFile::encodeName(home)));
        EXPECT_TRUE(qputenv("XDG_DATA_DIRS", QFile::encodeName(root + "/usr/share")));
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            EXPECT_TRUE(qunsetenv(v));
    }

    // The desktop's folders of user-dirs.dirs.
    void userDirs(const QByteArray& lines) { ownedFile(home + "/.config/user-dirs.dirs", outsideUser, outsideUser, 0644, lines); }

    // What the scan offers, every file of every application.
    QStringList offered() const
    {
        std::atomic<bool> stop{false};
        mavrel::filescan::DiskScanner sizer;
        auto result = mavrel::uninstall::ApplicationScanner::scanNow(mavrel::uninstall::UninstallPaths::native(), {}, stop, &sizer);
        QStringList out;
        lastApplications.clear();
        for (auto& a : result.applications) {
            lastApplications << a.application.name;
            for (const auto* f : a.allFiles())
                out << f->path;
        }
        out.removeDuplicates();
        lastNotice = mavrel::clean::scanGapsNotice(result.gaps);
        return out;
    }
    // Of the last scan: its notice, and the names of the applications it listed.
    mutable QString lastNotice;
    mutable QStringList lastApplications;

    // The deletion of `paths` as the page makes it, removing nothing outside the test's folder whatever the rule.
    // `after`, when given, is told of each path once its removal was tried.
    mavrel::clean::DeletionReport remove(const QStringList& paths, const std::function<void(const QString&)>& after = {}) const
    {
        const auto rules = mavrel::uninstall::UninstallPaths::native();
        return mavrel::uninstall::deleteUninstallPaths(paths, rules, rules.readOwners(), nullptr, [&](const QString& p, const mavrel::platform::RemovalRules& r) {
            const auto result = p.startsWith(root + "/") ? mavrel::platform::removeItemWith(p, r)
                                                         : mavrel::platform::RemovalResult{false, QStringLiteral("outside the test folder")};
            if (after)
                after(p);
            return result;
        });
    }
};

inline mavreltest::FakeNames outsideNames()
{
    return mavreltest::FakeNames().user("user", outsideUser, outsideUser).user("other", outsideOther, outsideOther).group("team", outsideTeam, {"other"});
}

inline QString theirsWords(const QString& folder)
{
    return "the folder \"" + folder + "\" belongs to another user (other), so it is not followed";
}

