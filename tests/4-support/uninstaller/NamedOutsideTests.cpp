// The uninstaller's folders the user names outside the home, tried through its own scan and deletion as an ordinary
// account (uid 4200) beside another account (uid 4242), in the test's own folder: a sticky folder everyone may write
// ("shared") stands for /tmp, a root-owned team folder another account may write for a shared data folder.
#include "mavrel/uninstall/ApplicationScanner.h"
#include "mavrel/uninstall/ApplicationScans.h"

#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "FolderReads.h"
#include "OutsideMachine.h"
#include "OwnershipSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::uninstall;

// The user's own 0775 folder in the shared sticky folder, as the Documents folder (an AppImage the user keeps
// there) or as the cache folder (org.example.Mine's cache "Mine"; also named through root's link to the shared
// folder), offered by the scan. Left as it is, the deletion removes what was offered. Swapped before the deletion (root removes the folder, as the shared folder's ageing
// does, and the other account makes its own 0777 folder of that name holding its own files under the offered
// names), the deletion judges the folder as it is now, refuses with the words of the cleaner's deletion and removes
// nothing of the other account's.
TEST(UninstallNamedOutside, ADeletionJudgesTheFolderAsItIsNow)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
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
                EXPECT_EQ(report.deleted, selected) << mavreltest::failuresOf(report);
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
// shared sticky folder offers the user's own org.example.Mine there, never the other account's 0777 "Mine", and the
// notice says so; the data folder set to a team folder another account may write is not read at all, and the notice
// says why. Whatever is selected, nothing of the other account's goes.
TEST(UninstallNamedOutside, ASharedFolderOffersOnlyTheUsersOwnEntries)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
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
        FolderReads reads;
        ASSERT_TRUE(reads.watch(folder));
        AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
        ASSERT_TRUE(ordinary.ok());
        const QStringList offered = m.offered();
        EXPECT_FALSE(offered.contains(folder + "/Mine")) << offered.join(", ").toStdString();
        EXPECT_EQ(offered.contains(folder + "/org.example.Mine"), c.sticky) << offered.join(", ").toStdString();
        EXPECT_EQ(reads.listed().contains(folder), c.sticky);
        const QString othersMayChange = "the folder \"" + folder + "\" may be changed by another user or group, so it is not followed";
        // The scan did not read it.
        const QString notRead = "the folder \"" + folder + "\" may be changed by another user or group, so it is not read";
        EXPECT_EQ(m.lastNotice.contains(notRead), !c.sticky) << m.lastNotice.toStdString();
        const QString onlyOwn = "Of the folder \"" + folder + "\", which others may add to, only your own entries that you may remove are offered.";
        EXPECT_EQ(m.lastNotice.contains(onlyOwn), c.sticky) << m.lastNotice.toStdString();

        const auto report = m.remove({folder + "/Mine", folder + "/org.example.Mine"});
        EXPECT_EQ(report.deleted, c.sticky ? QStringList{folder + "/org.example.Mine"} : QStringList()) << mavreltest::failuresOf(report);
        ASSERT_EQ(report.failed.size(), c.sticky ? 1u : 2u) << mavreltest::failuresOf(report);
        EXPECT_EQ(report.failed.front().second.toStdString(), (c.sticky ? theirsWords(folder + "/Mine") : othersMayChange).toStdString());
        EXPECT_TRUE(QFileInfo::exists(folder + "/Mine/mal-data.bin"));
        EXPECT_EQ(QFileInfo::exists(folder + "/org.example.Mine"), !c.sticky);
    }
}

// A team folder another account may write, named as any of the user's folders (a leftover root, the Documents or
// the Downloads folder, where applications the user keeps are looked for), is neither listed nor walked: nothing of
// it is offered, the other account's AppImage there is no application of the user's, and the notice names it.
TEST(UninstallNamedOutside, AFolderOthersMayChangeIsNeitherListedNorWalked)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(outsideNames());
    struct Case {
        const char* setting;
        bool userDir; // a line of user-dirs.dirs; else the environment
    };
    for (const Case& c : {Case{"XDG_DATA_HOME", false}, Case{"XDG_CONFIG_HOME", false}, Case{"XDG_DOCUMENTS_DIR", true}, Case{"XDG_DOWNLOAD_DIR", true}}) {
        SCOPED_TRACE(c.setting);
        OutsideMachine m;
        ownedFolder(m.team + "/Mine", outsideOther, outsideOther, 0777);
        ownedFile(m.team + "/Theirs-1.0-x86_64.AppImage", outsideOther, outsideOther, 0777, "ELF");
        if (c.userDir)
            m.userDirs(QByteArray(c.setting) + "=\"" + QFile::encodeName(m.team) + "\"\n");
        else
            ASSERT_TRUE(qputenv(c.setting, QFile::encodeName(m.team)));
        FolderReads reads;
        ASSERT_TRUE(reads.watch(m.team));
        AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
        ASSERT_TRUE(ordinary.ok());
        const QStringList offered = m.offered();
        EXPECT_TRUE(reads.listed().isEmpty());
        EXPECT_TRUE(offered.filter(m.team + "/").isEmpty()) << offered.join(", ").toStdString();
        EXPECT_FALSE(m.lastApplications.contains("Theirs")) << m.lastApplications.join(", ").toStdString();
        EXPECT_TRUE(m.lastNotice.contains("the folder \"" + m.team + "\" may be changed by another user or group, so it is not read"))
            << m.lastNotice.toStdString();
    }
}

// One sticky folder of the user's own named as both the cache and the state folder is read once: the application
// Mine's leftover there, the user's own org.example.Mine, is listed once, as a cache, and goes; the other account's
// "Mine" is neither.
TEST(UninstallNamedOutside, AFolderNamedAsBothTheCacheAndTheStateFolderIsReadOnce)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(outsideNames());
    OutsideMachine m;
    const QString folder = m.shared + "/me";
    ownedFolder(folder, outsideUser, outsideUser, 01777);
    ownedFolder(folder + "/org.example.Mine", outsideUser, outsideUser, 0775);
    ownedFolder(folder + "/Mine", outsideOther, outsideOther, 0777);
    for (const char* setting : {"XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ASSERT_TRUE(qputenv(setting, QFile::encodeName(folder)));
    AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
    ASSERT_TRUE(ordinary.ok());
    QStringList opened;
    SupportFilesScanProcedure(UninstallPaths::native(), [&](const QString& root) { opened << root; }).run();
    EXPECT_EQ(opened.count(folder), 1) << opened.join(", ").toStdString();

    std::atomic<bool> stop{false};
    auto result = ApplicationScanner::scanNow(UninstallPaths::native(), {}, stop);
    QStringList listed;
    for (const auto& a : result.applications)
        for (const auto& group : a.resources)
            for (const auto& file : group.files)
                if (file.path.startsWith(folder + "/"))
                    listed << ApplicationResourceGroup::rawValue(group.category) + ": " + file.path;
    EXPECT_EQ(listed, QStringList{"caches: " + folder + "/org.example.Mine"});
    const auto report = m.remove({folder + "/org.example.Mine", folder + "/Mine"});
    EXPECT_EQ(report.deleted, QStringList{folder + "/org.example.Mine"}) << mavreltest::failuresOf(report);
    ASSERT_EQ(report.failed.size(), 1u) << mavreltest::failuresOf(report);
    EXPECT_EQ(report.failed.front().second.toStdString(), theirsWords(folder + "/Mine").toStdString());
}

// In root's folder named as the Documents folder, read for the user's own entries only, an AppImage the user keeps
// is offered, and removed, only where the user may remove it: from the user's own folder there, not from the user's
// 0555 folder, nor from root's folder itself, where it is no application of the user's at all.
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
    const QString direct = docs + "/Direct-3.0-x86_64.AppImage";
    ownedFile(direct, outsideUser, outsideUser, 0755, "ELF");
    m.userDirs("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(docs) + "\"\n");
    AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
    ASSERT_TRUE(ordinary.ok());
    const QStringList offered = m.offered();
    EXPECT_TRUE(offered.contains(removable)) << offered.join(", ").toStdString();
    EXPECT_FALSE(offered.contains(locked)) << offered.join(", ").toStdString();
    EXPECT_FALSE(offered.contains(direct)) << offered.join(", ").toStdString();
    EXPECT_TRUE(m.lastApplications.contains("Other")) << m.lastApplications.join(", ").toStdString();
    for (const char* none : {"Tool", "Direct"})
        EXPECT_FALSE(m.lastApplications.contains(none)) << none << " in " << m.lastApplications.join(", ").toStdString();

    const auto report = m.remove({removable, locked, direct});
    EXPECT_EQ(report.deleted, QStringList{removable}) << mavreltest::failuresOf(report);
    ASSERT_EQ(report.failed.size(), 2u);
    EXPECT_EQ(report.failed[0].second.toStdString(), ("the user may not remove entries of the folder \"" + docs + "/locked\"").toStdString());
    EXPECT_EQ(report.failed[1].second.toStdString(), ("the user may not remove entries of the folder \"" + docs + "\"").toStdString());
    EXPECT_FALSE(QFileInfo::exists(removable));
    EXPECT_TRUE(QFileInfo::exists(locked));
    EXPECT_TRUE(QFileInfo::exists(direct));
}

// The cache folder swapped during the deletion: judged the user's own as the deletion begins, its first offered
// folder removed, then removed by root and made again by the other account (0777, its own files under the next
// offered name). The removal reaches the folder only by the rule as it is then: the rest is refused, with the same
// words, and nothing of the other account's goes.
TEST(UninstallNamedOutside, TheRemovalReachesTheFolderByTheRuleAsItIsThen)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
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
    EXPECT_EQ(report.deleted.join(", ").toStdString(), (cache + "/Mine").toStdString()) << mavreltest::failuresOf(report);
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed.front().first.toStdString(), (cache + "/org.example.Mine").toStdString());
    EXPECT_EQ(report.failed.front().second.toStdString(), theirsWords(cache).toStdString());
    EXPECT_TRUE(QFileInfo::exists(theirs));
}
