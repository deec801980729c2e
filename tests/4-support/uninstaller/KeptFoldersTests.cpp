// The uninstaller's folders named where the user keeps their own files, in a child process: the desktop's own
// paths read from the environment and user-dirs.dirs of a home in the test's temporary folder, the scan and the
// deletion of what it found and of a selection naming the user's files.
#include "mavrel/uninstall/ApplicationScanner.h"

#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "TestFiles.h"

#include <mavrel/clean/ScanGapsNotice.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::uninstall;

namespace {

QByteArray keptEntry(const char* name, const char* exec)
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec + "\nIcon=x\n";
}

const char* const baseSettings[] = {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};

// The native paths for the home `home`, `setting` set to `value` and no other base-directory variable, the system's
// entries and package lists those of `root`. In a child test only: the environment changes.
UninstallPaths nativePathsWith(const QString& root, const QString& home, const char* setting, const QString& value,
                               const QString& dataDirs = QString())
{
    EXPECT_TRUE(qputenv("HOME", QFile::encodeName(home)));
    EXPECT_TRUE(qputenv("XDG_DATA_DIRS", QFile::encodeName(dataDirs.isEmpty() ? root + "/usr/share" : dataDirs)));
    for (const char* v : baseSettings)
        EXPECT_TRUE(qunsetenv(v));
    if (setting) {
        EXPECT_TRUE(qputenv(setting, QFile::encodeName(value)));
    }
    UninstallPaths paths = UninstallPaths::native();
    paths.dpkgInfo = root + "/var/lib/dpkg/info";
    return paths;
}

ResourceCategory categoryOf(const std::string& setting)
{
    return setting == "XDG_CONFIG_HOME" ? ResourceCategory::preferences
        : setting == "XDG_CACHE_HOME"   ? ResourceCategory::caches
        : setting == "XDG_DATA_HOME"    ? ResourceCategory::supportFiles
                                        : ResourceCategory::logs;
}

} // namespace

// A configuration, cache, data or state folder set to a folder the user keeps their own files in, or to one holding
// it, is no such folder: each folder of user-dirs.dirs as the desktop reads it (~/Documents where none is named), and
// for the cache and state folders the configuration and data folders. The user's own folder named as the application
// Mine ("Mine", "org.example.Mine") there is no leftover of it and stays whatever is selected; the scan's notice names
// the setting and the folder it holds; Mine's leftover in its usual folder is found and goes as ever. As root and as
// an ordinary account owning the home.
TEST(UninstallScan, AFolderTheUserKeepsFilesInMakesNoLeftoverOfTheirFiles)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    const std::vector<const char*> all(std::begin(baseSettings), std::end(baseSettings));
    const std::vector<const char*> cacheAndState{"XDG_CACHE_HOME", "XDG_STATE_HOME"};
    struct Case {
        const char* name;
        const char* value;     // below the home
        const char* kept;      // the setting of the folder the notice names
        const char* keptAt;    // that folder, below the home
        QByteArray userDirs;   // user-dirs.dirs, "$HOME" as the desktop writes it
        std::vector<const char*> settings;
        bool usersMine = true; // "Mine" there is the user's own (in the configuration folder it is the application's)
    };
    const Case cases[] = {
        {"the Documents folder where none is named", "Documents", "XDG_DOCUMENTS_DIR", "Documents", "", all},
        {"the Music folder user-dirs.dirs names", "Sounds", "XDG_MUSIC_DIR", "Sounds", "XDG_MUSIC_DIR=\"$HOME/Sounds\"\n", all},
        {"a folder holding the Pictures folder user-dirs.dirs names", "media", "XDG_PICTURES_DIR", "media/photos",
         "XDG_PICTURES_DIR=\"$HOME/media/photos\"\n", all},
        {"the configuration folder", ".config", "XDG_CONFIG_HOME", ".config", "", cacheAndState, false},
        {"a folder holding the data folder", ".local", "XDG_DATA_HOME", ".local/share", "", cacheAndState},
    };
    constexpr uid_t ordinaryUid = 4200;
    for (const bool ordinary : {false, true}) {
        if (ordinary && ::geteuid() != 0)
            continue; // another account needs root
        for (const Case& c : cases) {
            for (const char* setting : c.settings) {
                SCOPED_TRACE(std::string(ordinary ? "as an ordinary account: " : "") + setting + " set to " + c.name);
                QTemporaryDir dir;
                const QString root = dir.path();
                const QString home = root + "/home/user";
                const QString folder = home + "/" + c.value;
                const bool config = std::string(setting) == "XDG_CONFIG_HOME";
                writeTestFile(root + "/usr/share/applications/org.example.Mine.desktop", keptEntry("Mine", "mine"));
                // Where the desktop reads user-dirs.dirs: in the configuration folder.
                writeTestFile((config ? folder : home + "/.config") + "/user-dirs.dirs", c.userDirs);
                QStringList users{home + "/" + c.keptAt + "/photo.jpg"};
                if (c.usersMine)
                    users << folder + "/Mine/chapter1.odt" << folder + "/org.example.Mine/notes.txt";
                for (const QString& f : users)
                    writeTestFile(f, "mine");
                // Mine's own leftover, in a folder the setting does not name.
                const QString own = config ? home + "/.cache/Mine" : home + "/.config/Mine";
                writeTestFile(own + "/settings", "x");
                QDir().mkpath(home + "/.local/share");
                for (const QString& f : {root, root + "/home"})
                    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0755), 0);
                std::optional<AsAnOrdinaryUser> account;
                ASSERT_NO_FATAL_FAILURE(takeOnTheOwnerOf(account, ordinary, home, ordinaryUid, ordinaryUid));
                const UninstallPaths paths = nativePathsWith(root, home, setting, folder);

                const std::string words = std::string(setting) + " names \"" + folder.toStdString() + "\", which is or holds \"" +
                    (home + "/" + c.keptAt).toStdString() + "\", the folder of " + c.kept + ", so that setting is not used.";
                EXPECT_EQ(paths.setAside.join(" | ").toStdString(), words);
                for (const auto& r : paths.leftoverRoots)
                    EXPECT_FALSE(r.path == folder && r.category == categoryOf(setting)) << r.path.toStdString();
                const auto owners = paths.readOwners();
                const auto found = matchLeftovers(findApplications(paths, owners), paths, owners);
                const auto mine = std::find_if(found.begin(), found.end(), [](const ApplicationLeftovers& a) {
                    return a.application.identifier == QLatin1String("org.example.Mine");
                });
                ASSERT_NE(mine, found.end());
                QStringList leftovers;
                for (const auto& l : mine->leftovers)
                    leftovers << l.path;
                EXPECT_TRUE(leftovers.contains(own)) << leftovers.join(", ").toStdString();
                if (c.usersMine) {
                    for (const QString& p : {folder + "/Mine", folder + "/org.example.Mine"}) {
                        EXPECT_FALSE(leftovers.contains(p)) << leftovers.join(", ").toStdString();
                        EXPECT_TRUE(uninstallPathRefusal(p, paths, owners).has_value()) << p.toStdString();
                    }
                }
                std::atomic<bool> stop{false};
                EXPECT_TRUE(mavrel::clean::scanGapsNotice(ApplicationScanner::scanNow(paths, {}, stop).gaps).contains(QString::fromStdString(words)));

                // What was found inside the test's folder, and the user's folders named as Mine's.
                QStringList selected;
                for (const QString& p : leftovers)
                    if (p.startsWith(root + "/"))
                        selected << p;
                if (c.usersMine)
                    selected << folder + "/Mine" << folder + "/org.example.Mine";
                deleteUninstallPaths(selected, paths, owners, nullptr, [&](const QString& p, const mavrel::platform::RemovalRules& rules) {
                    if (!p.startsWith(root + "/"))
                        return mavrel::platform::RemovalResult{false, QStringLiteral("outside the test folder")};
                    return mavrel::platform::removeItemWith(p, rules);
                });
                for (const QString& p : users)
                    EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
                EXPECT_FALSE(QFileInfo::exists(own));
                account.reset();
            }
        }
    }
}

// A base-directory variable whose value ends in a line break names a folder of that name: where there is none, the
// setting is not used and the notice says so; where there is, it is the folder named.
TEST(UninstallScan, AFolderSettingEndingInALineBreakIsNoticedWhereItNamesNoFolder)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    for (const char* setting : baseSettings) {
        for (const bool there : {false, true}) {
            SCOPED_TRACE(std::string(setting) + (there ? ", the folder there" : ""));
            QTemporaryDir dir;
            const QString home = dir.path() + "/home/user";
            const QString named = home + "/mine\n";
            QDir().mkpath(home + (there ? "/mine\n" : ""));
            const UninstallPaths paths = nativePathsWith(dir.path(), home, setting, named);
            const std::string words = std::string(setting) + " names \"" + home.toStdString() +
                "/mine\" followed by a line break, a folder that does not exist, so that setting is not used.";
            EXPECT_EQ(paths.setAside.join(" | ").toStdString(), there ? std::string() : words);
            const bool rooted = std::any_of(paths.leftoverRoots.begin(), paths.leftoverRoots.end(), [&](const LeftoverRoot& r) {
                return r.path == named && r.category == categoryOf(setting);
            });
            EXPECT_EQ(rooted, there);
        }
    }
}

// A system data folder that is the home, holds it, or is or holds a folder the user keeps their own files in, is no
// system's: the user's own "flatpak" folder there makes no application a Flatpak deployment, and the notice names
// the entry. A data folder elsewhere holding a Flatpak installation's exports is read as ever.
TEST(UninstallScan, ADataFolderListEntryHoldingTheHomeMakesNoFlatpakDeploymentOfTheUsersFiles)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    struct Case {
        const char* name;
        const char* entry; // "%1" the test's folder, "$HOME" the home
        QString words;     // "%1" the entry; "$HOME" the home; empty: the entry is read
    };
    const Case cases[] = {
        {"the home", "$HOME", "XDG_DATA_DIRS holds \"%1\", the home folder or a folder holding it, so that entry is not used."},
        {"a folder holding the home", "%1/home", "XDG_DATA_DIRS holds \"%1\", the home folder or a folder holding it, so that entry is not used."},
        {"the Documents folder", "$HOME/Documents",
         "XDG_DATA_DIRS holds \"%1\", which is or holds \"$HOME/Documents\", the folder of XDG_DOCUMENTS_DIR, so that entry is not used."},
        {"a Flatpak installation elsewhere", "%1/srv/flatpak/exports/share", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString root = dir.path();
        const QString home = root + "/home/user";
        const QString entry = QString::fromLatin1(c.entry).replace("%1", root).replace("$HOME", home);
        const bool read = c.words.isEmpty();
        // The installation the entry's applications folder would be exported from, and its deployment.
        const QString installation = read ? root + "/srv/flatpak" : entry + "/flatpak";
        const QString exports = read ? entry + "/applications" : installation + "/exports/share/applications";
        writeTestFile(exports + "/org.example.Built.desktop", keptEntry("Built", "built"));
        const QString deployment = installation + "/app/org.example.Built";
        writeTestFile(deployment + "/files/bin/built", "mine");
        QDir().mkpath(home + "/.config");
        QDir().mkpath(home + "/Documents");
        const UninstallPaths paths = nativePathsWith(root, home, nullptr, QString(), root + "/usr/share:" + entry);
        EXPECT_EQ(paths.setAside.join(" | ").toStdString(), QString(c.words).replace("%1", entry).replace("$HOME", home).toStdString());
        const auto owners = paths.readOwners();
        const auto found = matchLeftovers(findApplications(paths, owners), paths, owners);
        QStringList listed;
        for (const auto& a : found)
            for (const auto& l : a.leftovers)
                listed << l.path;
        EXPECT_EQ(listed.contains(deployment), read) << listed.join(", ").toStdString();
        if (!read) {
            std::atomic<bool> stop{false};
            EXPECT_TRUE(mavrel::clean::scanGapsNotice(ApplicationScanner::scanNow(paths, {}, stop).gaps).contains("XDG_DATA_DIRS holds \""));
        }
        EXPECT_TRUE(QFileInfo::exists(deployment + "/files/bin/built"));
    }
}
