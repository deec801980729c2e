// The uninstaller's folders the user names outside the home, tried through its own scan and deletion as an ordinary
// account (uid 4200) beside another account (uid 4242), in the test's own folder: a sticky folder everyone may write
// ("shared") stands for /tmp, a root-owned team folder another account may write for a shared data folder.
#include "mavrel/uninstall/ApplicationScanner.h"

#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "OwnershipSupport.h"

#include <mavrel/clean/ScanGapsNotice.h>
#include <mavrel/filescan/DiskScanner.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::uninstall;

namespace {

constexpr uid_t outsideUser = 4200, outsideOther = 4242;
constexpr gid_t outsideTeam = 4300;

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
        auto result = ApplicationScanner::scanNow(UninstallPaths::native(), {}, stop, &sizer);
        QStringList out;
        for (auto& a : result.applications)
            for (const auto* f : a.allFiles())
                out << f->path;
        out.removeDuplicates();
        lastNotice = mavrel::clean::scanGapsNotice(result.gaps);
        return out;
    }
    mutable QString lastNotice;

    // The deletion of `paths` as the page makes it, removing nothing outside the test's folder whatever the rule.
    // `after`, when given, is told of each path once its removal was tried.
    mavrel::clean::DeletionReport remove(const QStringList& paths, const std::function<void(const QString&)>& after = {}) const
    {
        const UninstallPaths rules = UninstallPaths::native();
        return deleteUninstallPaths(paths, rules, rules.readOwners(), nullptr, [&](const QString& p, const mavrel::platform::RemovalRules& r) {
            const auto result = p.startsWith(root + "/") ? mavrel::platform::removeItemWith(p, r)
                                                         : mavrel::platform::RemovalResult{false, QStringLiteral("outside the test folder")};
            if (after)
                after(p);
            return result;
        });
    }
};

mavreltest::FakeNames outsideNames()
{
    return mavreltest::FakeNames().user("user", outsideUser, outsideUser).user("other", outsideOther, outsideOther).group("team", outsideTeam, {"other"});
}

QString theirsWords(const QString& folder)
{
    return "the folder \"" + folder + "\" belongs to another user (other), so it is not followed";
}

std::string outsideFailures(const mavrel::clean::DeletionReport& report)
{
    std::string out;
    for (const auto& [path, why] : report.failed)
        out += path.toStdString() + ": " + why.toStdString() + "\n";
    return out;
}

} // namespace

// The user's own 0775 folder in the shared sticky folder, as the Documents folder (an AppImage the user keeps
// there) or as the cache folder (org.example.Mine's cache "Mine"; also named through root's link to the shared
// folder), offered by the scan. Left as it is, the deletion removes what was offered. Swapped before the deletion (root removes the folder, as the shared folder's ageing
// does, and the other account makes its own 0777 folder of that name holding its own files under the offered
// names), the deletion judges the folder as it is now, refuses with the words of the cleaner's deletion and removes
// nothing of the other account's.
TEST(UninstallNamedOutside, ADeletionJudgesTheFolderAsItIsNow)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account's files need chown";
    const mavreltest::UseNames names(outsideNames());
    struct Case {
        const char* name;
        const char* folder; // in the shared folder
        std::function<void(OutsideMachine&, const QString& folder)> nameIt;
        const char* offered; // below the folder
        const char* theirs; // the other account's file under the offered name, below the folder
        bool throughRootsLink = false; // the folder named as "<root>/tmp-link/<folder>", root's link to the shared folder
    };
    const Case cases[] = {
        {"an AppImage in the Documents folder", "anndocs",
         [](OutsideMachine& m, const QString& f) { m.userDirs("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(f) + "\"\n"); }, "Tool-1.0-x86_64.AppImage",
         "Tool-1.0-x86_64.AppImage"},
        {"an application's cache in the cache folder", "anncache",
         [](OutsideMachine&, const QString& f) { ASSERT_TRUE(qputenv("XDG_CACHE_HOME", QFile::encodeName(f))); }, "Mine", "Mine/mal-data.bin"},
        {"an application's cache in the cache folder named through root's link", "anncache",
         [](OutsideMachine&, const QString& f) { ASSERT_TRUE(qputenv("XDG_CACHE_HOME", QFile::encodeName(f))); }, "Mine", "Mine/mal-data.bin", true},
    };
    for (const Case& c : cases) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swapped ? ", swapped" : ", as it was"));
            OutsideMachine m;
            const QString folder = m.shared + "/" + c.folder;
            ownedFolder(folder, outsideUser, outsideUser, 0775);
            if (c.throughRootsLink) {
                ASSERT_TRUE(QFile::link("shared", m.root + "/tmp-link"));
            }
            const QString named = c.throughRootsLink ? m.root + "/tmp-link/" + c.folder : folder;
            const QString offered = folder + "/" + c.offered;
            const QString offeredAsNamed = named + "/" + c.offered;
            if (QString(c.offered).endsWith(".AppImage")) {
                ownedFile(offered, outsideUser, outsideUser, 0755, "ELF");
            } else {
                ownedFolder(offered, outsideUser, outsideUser, 0775);
                ownedFile(offered + "/data.bin", outsideUser, outsideUser, 0644, "data");
            }
            c.nameIt(m, named);
            QStringList selected;
            {
                AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
                ASSERT_TRUE(ordinary.ok());
                selected = m.offered();
            }
            ASSERT_TRUE(selected.contains(offeredAsNamed)) << selected.join(", ").toStdString();
            selected = selected.filter(named + "/");
            const QString theirs = folder + "/" + c.theirs;
            if (swapped) {
                ASSERT_TRUE(QDir(folder).removeRecursively());
                ownedFolder(folder, outsideOther, outsideOther, 0777);
                if (theirs.endsWith(".AppImage")) {
                    ownedFile(theirs, outsideOther, outsideOther, 0777, "theirs");
                } else {
                    ownedFolder(offered, outsideOther, outsideOther, 0777);
                    ownedFile(theirs, outsideOther, outsideOther, 0666, "theirs");
                }
            }
            AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
            ASSERT_TRUE(ordinary.ok());
            const auto report = m.remove(selected);
            if (!swapped) {
                EXPECT_EQ(report.deleted, selected) << outsideFailures(report);
                EXPECT_FALSE(QFileInfo::exists(offered));
                continue;
            }
            EXPECT_TRUE(report.deleted.isEmpty()) << report.deleted.join(", ").toStdString();
            EXPECT_EQ(report.failed.size(), size_t(selected.size()));
            for (const auto& [path, why] : report.failed)
                EXPECT_EQ(why.toStdString(), theirsWords(folder).toStdString()) << path.toStdString();
            EXPECT_TRUE(QFileInfo::exists(theirs));
        }
    }
}

// The folders named outside the home held to the cleaner's rule for them. The cache or the state folder set to the
// shared sticky folder offers the user's own org.example.Mine there, never the other account's 0777 "Mine"; the data
// folder set to a team folder another account may write is not read at all, and the notice says why. Whatever is
// selected, nothing of the other account's goes.
TEST(UninstallNamedOutside, ASharedFolderOffersOnlyTheUsersOwnEntries)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account's files need chown";
    const mavreltest::UseNames names(outsideNames());
    struct Case {
        const char* setting;
        bool sticky; // the shared folder; else the team folder
    };
    for (const Case& c : {Case{"XDG_CACHE_HOME", true}, Case{"XDG_STATE_HOME", true}, Case{"XDG_DATA_HOME", false}}) {
        SCOPED_TRACE(c.setting);
        OutsideMachine m;
        const QString folder = c.sticky ? m.shared : m.team;
        ownedFolder(folder + "/Mine", outsideOther, outsideOther, 0777);
        ownedFile(folder + "/Mine/mal-data.bin", outsideOther, outsideOther, 0666, "theirs");
        ownedFolder(folder + "/org.example.Mine", outsideUser, outsideUser, 0775);
        ownedFile(folder + "/org.example.Mine/data.bin", outsideUser, outsideUser, 0644, "data");
        ASSERT_TRUE(qputenv(c.setting, QFile::encodeName(folder)));
        AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
        ASSERT_TRUE(ordinary.ok());
        const QStringList offered = m.offered();
        EXPECT_FALSE(offered.contains(folder + "/Mine")) << offered.join(", ").toStdString();
        EXPECT_EQ(offered.contains(folder + "/org.example.Mine"), c.sticky) << offered.join(", ").toStdString();
        const QString othersMayChange = "the folder \"" + folder + "\" may be changed by another user or group, so it is not followed";
        EXPECT_EQ(m.lastNotice.contains(othersMayChange), !c.sticky) << m.lastNotice.toStdString();

        const auto report = m.remove({folder + "/Mine", folder + "/org.example.Mine"});
        EXPECT_EQ(report.deleted, c.sticky ? QStringList{folder + "/org.example.Mine"} : QStringList()) << outsideFailures(report);
        ASSERT_EQ(report.failed.size(), c.sticky ? 1u : 2u) << outsideFailures(report);
        EXPECT_EQ(report.failed.front().second.toStdString(), (c.sticky ? theirsWords(folder + "/Mine") : othersMayChange).toStdString());
        EXPECT_TRUE(QFileInfo::exists(folder + "/Mine/mal-data.bin"));
        EXPECT_EQ(QFileInfo::exists(folder + "/org.example.Mine"), !c.sticky);
    }
}

// In root's folder named as the Documents folder, read for the user's own entries only, an AppImage the user keeps
// is offered, and removed, only where the user may remove it: from the user's own folder there, not from the user's
// 0555 folder.
TEST(UninstallNamedOutside, OnlyWhatTheUserMayRemoveIsOffered)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "the user's folders in root's need chown";
    const mavreltest::UseNames names(outsideNames());
    OutsideMachine m;
    const QString docs = m.root + "/srv/docs";
    ownedFolder(docs, 0, 0, 0755);
    const QString removable = docs + "/apps/Other-2.0-x86_64.AppImage";
    const QString locked = docs + "/locked/Tool-1.0-x86_64.AppImage";
    ownedFolder(docs + "/apps", outsideUser, outsideUser, 0755);
    ownedFile(removable, outsideUser, outsideUser, 0755, "ELF");
    ownedFolder(docs + "/locked", outsideUser, outsideUser, 0755);
    ownedFile(locked, outsideUser, outsideUser, 0755, "ELF");
    ASSERT_EQ(::chmod(QFile::encodeName(docs + "/locked").constData(), 0555), 0);
    m.userDirs("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(docs) + "\"\n");
    AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
    ASSERT_TRUE(ordinary.ok());
    const QStringList offered = m.offered();
    EXPECT_TRUE(offered.contains(removable)) << offered.join(", ").toStdString();
    EXPECT_FALSE(offered.contains(locked)) << offered.join(", ").toStdString();

    const auto report = m.remove({removable, locked});
    EXPECT_EQ(report.deleted, QStringList{removable}) << outsideFailures(report);
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed.front().second.toStdString(), ("the user may not remove entries of the folder \"" + docs + "/locked\"").toStdString());
    EXPECT_FALSE(QFileInfo::exists(removable));
    EXPECT_TRUE(QFileInfo::exists(locked));
}

// The cache folder swapped during the deletion: judged the user's own as the deletion begins, its first offered
// folder removed, then removed by root and made again by the other account (0777, its own files under the next
// offered name). The removal reaches the folder only by the rule as it is then: the rest is refused, with the same
// words, and nothing of the other account's goes.
TEST(UninstallNamedOutside, TheRemovalReachesTheFolderByTheRuleAsItIsThen)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account's files need chown";
    const mavreltest::UseNames names(outsideNames());
    OutsideMachine m;
    const QString cache = m.shared + "/anncache";
    for (const QString& f : {cache, cache + "/Mine", cache + "/org.example.Mine"})
        ownedFolder(f, outsideUser, outsideUser, 0775);
    ownedFile(cache + "/Mine/data.bin", outsideUser, outsideUser, 0644, "data");
    ownedFile(cache + "/org.example.Mine/data.bin", outsideUser, outsideUser, 0644, "data");
    ASSERT_TRUE(qputenv("XDG_CACHE_HOME", QFile::encodeName(cache)));
    AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
    ASSERT_TRUE(ordinary.ok());
    QStringList selected = m.offered().filter(cache + "/");
    selected.sort();
    ASSERT_EQ(selected, (QStringList{cache + "/Mine", cache + "/org.example.Mine"}));
    const QString theirs = cache + "/org.example.Mine/mal-data.bin";
    bool swapped = false;
    const auto report = m.remove(selected, [&](const QString&) {
        if (swapped)
            return;
        swapped = true;
        asRootMeanwhile(outsideUser, [&] {
            EXPECT_TRUE(QDir(cache).removeRecursively());
            ownedFolder(cache, outsideOther, outsideOther, 0777);
            ownedFolder(cache + "/org.example.Mine", outsideOther, outsideOther, 0777);
            ownedFile(theirs, outsideOther, outsideOther, 0666, "theirs");
        });
    });
    ASSERT_TRUE(swapped);
    EXPECT_EQ(report.deleted.join(", ").toStdString(), (cache + "/Mine").toStdString()) << outsideFailures(report);
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed.front().first.toStdString(), (cache + "/org.example.Mine").toStdString());
    EXPECT_EQ(report.failed.front().second.toStdString(), theirsWords(cache).toStdString());
    EXPECT_TRUE(QFileInfo::exists(theirs));
}
