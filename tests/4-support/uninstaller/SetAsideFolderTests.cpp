// A folder set aside names nothing below it, as a pure function of the settings: only the paths are made, nothing
// is scanned.
#include "mavrel/uninstall/Leftovers.h"

#include "ChildTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel::uninstall;

// A configuration, data, cache or state folder whose setting names the home is set aside (empty): no leftover
// folder, application folder or user's application folder below it is named, neither at the root of the file
// system ("/autostart", "/systemd/user", "/applications"). Every folder the paths name lies in the test's folder or
// is one of the system's own; those of the settings not set aside are named as ever.
TEST(UninstallPaths, AFolderSetAsideNamesNothingBelowIt)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    const QString home = root + "/home/user";
    ASSERT_TRUE(QDir().mkpath(home));
    const QStringList system{"/var/lib/flatpak/exports/share/applications", "/var/lib/snapd/desktop/applications", "/var/cache", "/var/log"};
    const char* settings[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
    const QStringList rows{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "all"};
    for (const QString& row : rows) {
        SCOPED_TRACE(row.toStdString());
        ASSERT_TRUE(qputenv("HOME", QFile::encodeName(home)));
        ASSERT_TRUE(qputenv("XDG_DATA_DIRS", QFile::encodeName(root + "/usr/share")));
        for (const char* s : settings) {
            if (row == "all" || row == s) {
                ASSERT_TRUE(qputenv(s, QFile::encodeName(home)));
            } else {
                ASSERT_TRUE(qunsetenv(s));
            }
        }
        const bool dataAside = row == "all" || row == "XDG_DATA_HOME", configAside = row == "all" || row == "XDG_CONFIG_HOME";
        const UninstallPaths paths = UninstallPaths::native();
        QStringList named = paths.applicationFolders + paths.userApplicationFolders + paths.looseApplicationFolders;
        for (const LeftoverRoot& r : paths.leftoverRoots)
            named << r.path;
        for (const QString& p : named)
            EXPECT_TRUE(p.startsWith(root + "/") || system.contains(p)) << p.toStdString();
        EXPECT_EQ(paths.userApplicationFolders.join(" ").toStdString(), dataAside ? "" : (home + "/.local/share/applications").toStdString());
        EXPECT_EQ(paths.applicationFolders.contains(home + "/.local/share/applications"), !dataAside);
        EXPECT_TRUE(paths.applicationFolders.contains(root + "/usr/share/applications"));
        QStringList roots;
        for (const LeftoverRoot& r : paths.leftoverRoots)
            roots << r.path;
        EXPECT_EQ(roots.contains(home + "/.config/autostart"), !configAside) << roots.join(", ").toStdString();
        EXPECT_EQ(roots.contains(home + "/.config/systemd/user"), !configAside) << roots.join(", ").toStdString();
    }
}
