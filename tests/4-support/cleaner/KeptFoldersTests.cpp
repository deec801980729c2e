// A cache or state folder the user named where they keep their own files, end to end in a child process: the
// desktop's own paths read from the environment and user-dirs.dirs of a home in the test's temporary folder, the
// whole scan and the removal of what it offered and of a selection naming the user's files.
#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "OwnershipSupport.h"
#include "ScanTree.h"
#include "WholeScan.h"

#include "mavrel/clean/ScanGapsNotice.h"

#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::clean;

namespace {

// The desktop's paths for a home whose configuration folder is `config`, with `setting` set to `value` and no other
// base-directory variable but XDG_CONFIG_HOME where `config` is not the default. In a child test only: the
// environment changes.
CleanPaths nativePathsWith(const ScanTree& t, const QString& home, const QString& config, const char* setting, const QString& value)
{
    EXPECT_TRUE(qputenv("HOME", QFile::encodeName(home)));
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        EXPECT_TRUE(qunsetenv(v));
    if (config != home + "/.config") {
        EXPECT_TRUE(qputenv("XDG_CONFIG_HOME", QFile::encodeName(config)));
    }
    EXPECT_TRUE(qputenv(setting, QFile::encodeName(value)));
    CleanPaths paths = CleanPaths::native();
    paths.systemLogs = t.root() + "/var/log";
    paths.applicationFolders = {};
    return paths;
}

} // namespace

// A cache or state folder set to a folder the user keeps their own files in, or to one holding it, is no such folder:
// each folder of user-dirs.dirs as the desktop reads it (~/Documents where none is named), however reached, and the
// configuration and data folders. Nothing there is offered or removed (the thesis, the chapters, a log among the
// documents, the applications' settings and user-dirs.dirs), and the notice names the setting and the folder it
// holds. A folder of the cache's own, also one inside the Documents folder, is cleaned as ever. As root and as an
// ordinary account owning the home.
TEST(CleanRemoval, AFolderTheUserKeepsFilesInIsNoCacheOrStateFolder)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    struct Setting {
        const char* name;
        QString CleanPaths::*folder;
    };
    const Setting settings[] = {{"XDG_CACHE_HOME", &CleanPaths::cache}, {"XDG_STATE_HOME", &CleanPaths::state}};
    struct Case {
        const char* name;
        const char* value;     // "$HOME" the home, "%1" the test's folder
        const char* kept;      // the setting of the folder the notice names; empty: the folder is used
        const char* keptAt;    // that folder, below the home
        QByteArray userDirs;   // user-dirs.dirs, "$HOME" as the desktop writes it
        const char* config = ".config"; // where the configuration folder is, below the home
    };
    const Case cases[] = {
        {"the Documents folder where none is named", "$HOME/Documents", "XDG_DOCUMENTS_DIR", "Documents", ""},
        {"the Documents folder spelled with a slash", "$HOME/Documents/", "XDG_DOCUMENTS_DIR", "Documents", ""},
        {"a link to the Documents folder", "%1/docs-link", "XDG_DOCUMENTS_DIR", "Documents", ""},
        {"the Documents folder user-dirs.dirs names", "$HOME/Papers", "XDG_DOCUMENTS_DIR", "Papers", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"},
        {"a folder holding the Pictures folder user-dirs.dirs names", "$HOME/media", "XDG_PICTURES_DIR", "media/photos",
         "XDG_PICTURES_DIR=\"$HOME/media/photos\"\n"},
        {"the configuration folder", "$HOME/.config", "XDG_CONFIG_HOME", ".config", ""},
        {"the configuration folder XDG_CONFIG_HOME names", "$HOME/settings", "XDG_CONFIG_HOME", "settings", "", "settings"},
        {"a folder holding the data folder", "$HOME/.local", "XDG_DATA_HOME", ".local/share", ""},
        {"a folder of its own", "$HOME/own", "", "", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"},
        {"a folder of its own inside the Documents folder", "$HOME/Documents/cache", "", "", ""},
    };
    // The user's files, below the home: in each folder a case names, a log too (what a state folder offers).
    const char* userFiles[] = {"Documents/thesis.odt", "Documents/server.log", "Documents/chapters/one.odt", "Papers/draft.odt", "Papers/notes.log",
                               "media/photos/pic.jpg", "media/photos/shoot.log", ".config/app/settings.conf", ".config/app/app.log",
                               "settings/app/settings.conf", "settings/app/app.log", ".local/share/app/data.db", ".local/share/app/history.log"};
    constexpr uid_t ordinaryUid = 4200;
    for (const bool ordinary : {false, true}) {
        const uid_t uid = ordinary ? ordinaryUid : ::geteuid();
        const gid_t gid = ordinary ? ordinaryUid : ::getegid();
        if (ordinary && ::geteuid() != 0)
            continue; // another account needs root
        const mavreltest::UseNames names(mavreltest::FakeNames().user("user", uid, gid));
        for (const Setting& s : settings) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(ordinary ? "as an ordinary account: " : "") + s.name + " set to " + c.name);
                ScanTree t;
                for (const char* f : userFiles) {
                    t.folder(QByteArray("home/user/") + QByteArray(f).left(QByteArray(f).lastIndexOf('/')));
                    t.file(QByteArray("home/user/") + f, 10);
                }
                t.folder("home/user/own/app");
                t.file("home/user/own/app/run.log", 10);
                t.folder("home/user/Documents/cache/app");
                t.file("home/user/Documents/cache/app/run.log", 10);
                t.link("home/user/Documents", "docs-link");
                for (const char* f : {"", "home"})
                    ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
                const QString home = t.root() + "/home/user";
                const QString config = home + "/" + c.config;
                QString value = QString::fromLatin1(c.value).replace("%1", t.root()).replace("$HOME", home);
                const QString folder = QDir::cleanPath(value);
                QDir().mkpath(config);
                {
                    QFile dirs(config + "/user-dirs.dirs");
                    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
                    dirs.write(c.userDirs);
                }
                QStringList kept{config + "/user-dirs.dirs"};
                for (const char* f : userFiles)
                    kept << home + "/" + f;
                std::optional<AsAnOrdinaryUser> account;
                ASSERT_NO_FATAL_FAILURE(takeOnTheOwnerOf(account, ordinary, home, uid, gid));
                const CleanPaths paths = nativePathsWith(t, home, config, s.name, value);

                const bool setAside = *c.kept != 0;
                const std::string words = std::string(s.name) + " names \"" + folder.toStdString() + "\", which is or holds \"" +
                    (home + "/" + c.keptAt).toStdString() + "\", the folder of " + c.kept + ", so that setting is not used.";
                EXPECT_EQ((paths.*s.folder).toStdString(), setAside ? std::string() : folder.toStdString());
                EXPECT_EQ(paths.setAside.join(" | ").toStdString(), setAside ? words : std::string());
                QStringList offered;
                mavrel::filescan::ScanGaps gaps;
                ASSERT_TRUE(offeredByWholeScan(paths, offered, &gaps));
                for (const QString& p : kept) {
                    EXPECT_FALSE(offered.contains(p) || std::any_of(offered.begin(), offered.end(), [&](const QString& o) { return p.startsWith(o + "/"); }))
                        << p.toStdString() << " in " << offered.join(", ").toStdString();
                }
                EXPECT_EQ(scanGapsNotice(gaps).contains(QString::fromStdString(words)), setAside) << scanGapsNotice(gaps).toStdString();
                // What was offered (only ever inside the test's folder), then a selection naming the user's files in the
                // home's hidden folders (any other file of the home may be selected: the home search offers them).
                QStringList inside;
                for (const QString& p : offered) {
                    EXPECT_TRUE(p.startsWith(t.root() + "/")) << p.toStdString();
                    if (p.startsWith(t.root() + "/")) {
                        inside << p;
                    }
                }
                deleteCleanPaths(inside, paths, nullptr, removalInside(t.root()));
                QStringList hidden;
                for (const QString& p : kept)
                    if (p.at(home.size() + 1) == QLatin1Char('.'))
                        hidden << p;
                const DeletionReport named = deleteCleanPaths(hidden, paths, nullptr, removalInside(t.root()));
                EXPECT_TRUE(named.deleted.isEmpty()) << named.deleted.join(", ").toStdString();
                for (const QString& p : kept)
                    EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
                // A folder of its own is cleaned: its log is offered and goes.
                if (!setAside) {
                    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [&](const QString& o) { return o.startsWith(folder + "/"); }))
                        << offered.join(", ").toStdString();
                    EXPECT_FALSE(QFileInfo::exists(folder + "/app/run.log"));
                }
                account.reset();
            }
        }
    }
}

// A cache or state variable whose value ends in a line break names a folder of that name: where there is none, the
// setting is not used and the notice says so (the scan would otherwise read nothing and say nothing); where that
// folder is there, it is the folder named.
TEST(CleanRemoval, AFolderSettingEndingInALineBreakIsNoticedWhereItNamesNoFolder)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    const mavreltest::UseNames names(mavreltest::FakeNames().user("user", ::geteuid(), ::getegid()));
    for (const char* setting : {"XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        for (const bool there : {false, true}) {
            for (const char* ending : {"\n", "\r\n", "\n\n"}) {
                SCOPED_TRACE(std::string(setting) + (there ? ", the folder there" : "") + ", ending in " + QByteArray(ending).toPercentEncoding().toStdString());
                ScanTree t;
                t.folder("home/user/.cache/app");
                t.folder("home/user/.local/state/app");
                t.file("home/user/.cache/app/run.log", 10);
                t.file("home/user/.local/state/app/run.log", 10);
                const QString home = t.root() + "/home/user";
                const QString named = home + "/mine" + QString::fromLatin1(ending);
                if (there) {
                    ASSERT_TRUE(QDir().mkpath(QDir::cleanPath(named)));
                }
                const CleanPaths paths = nativePathsWith(t, home, home + "/.config", setting, named);
                const QString folder = std::string_view(setting) == "XDG_CACHE_HOME" ? paths.cache : paths.state;
                EXPECT_EQ(folder.toStdString(), there ? QDir::cleanPath(named).toStdString() : std::string());
                const std::string words = std::string(setting) + " names \"" + home.toStdString() +
                    "/mine\" followed by a line break, a folder that does not exist, so that setting is not used.";
                EXPECT_EQ(paths.setAside.join(" | ").toStdString(), there ? std::string() : words);
                QStringList offered;
                mavrel::filescan::ScanGaps gaps;
                ASSERT_TRUE(offeredByWholeScan(paths, offered, &gaps));
                EXPECT_EQ(scanGapsNotice(gaps).contains(QString::fromStdString(words)), !there) << scanGapsNotice(gaps).toStdString();
            }
        }
    }
}
