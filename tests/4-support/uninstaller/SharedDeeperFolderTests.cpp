// A folder others may change lying deeper than the folders the tools read from: tried through both tools' own
// scans as an ordinary account (uid 4200) beside another account (uid 4242), in the test's own folder, where a
// sticky folder of root's that everyone may write ("shared") stands for /tmp.
#include "ChildTest.h"
#include "OutsideMachine.h"

#include <mavrel/clean/CleanScanner.h>
#include <mavrel/filescan/MetadataQuery.h>
#include <tolvane/Dispatch.h>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <map>
#include <optional>
#include <string>

#include <unistd.h>

using namespace mavrel;

namespace {

// Every path the cleaner's whole scan offers, with its item's size; nothing when the scan did not end.
std::optional<std::map<QString, quint64>> cleanerOffers(const clean::CleanPaths& paths)
{
    auto scanner = std::make_shared<clean::CleanScanner>(paths, [] { return std::make_shared<filescan::WalkMetadataQuery>(); },
                                                         [] { return std::vector<clean::MailAccount>{}; });
    scanner->start();
    if (!tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(30000)))
        return std::nullopt;
    std::map<QString, quint64> out;
    std::function<void(const clean::CleanScanItem::Ptr&)> add = [&](const clean::CleanScanItem::Ptr& item) {
        if (item->file())
            out[item->file()->path()] = item->size();
        for (const auto& child : item->children())
            add(child);
    };
    for (const auto& [group, items] : scanner->groups())
        for (const auto& item : items)
            add(item);
    return out;
}

// Every file the uninstaller's scan offers, with its size: of the machine's own folders, or of those below `root`.
std::map<QString, quint64> uninstallerOffers(const QString& root = {})
{
    std::atomic<bool> stop{false};
    filescan::DiskScanner sizer;
    auto result = uninstall::ApplicationScanner::scanNow(root.isEmpty() ? uninstall::UninstallPaths::native() : uninstall::UninstallPaths::underRoot(root), {},
                                                         stop, &sizer);
    std::map<QString, quint64> out;
    for (auto& a : result.applications)
        for (const auto* f : a.allFiles())
            out[f->path] = f->size;
    return out;
}

// The cleaner's deletion, refused outside the test's folder whatever the rule under test decides.
clean::DeletionReport cleanerDeletes(const QStringList& selected, const clean::CleanPaths& paths, const QString& root)
{
    return clean::deleteCleanPaths(selected, paths, nullptr, [root](const QString& p, const platform::RemovalRules& rules) {
        EXPECT_TRUE(p.startsWith(root + "/")) << p.toStdString();
        if (!p.startsWith(root + "/"))
            return platform::RemovalResult{false, "outside the test folder"};
        return platform::removeItemWith(p, rules);
    });
}

std::string listed(const std::map<QString, quint64>& offers)
{
    std::string out;
    for (const auto& [path, size] : offers)
        out += path.toStdString() + " (" + std::to_string(size) + ")\n";
    return out;
}

// A third account beside the other one.
constexpr uid_t thirdAccount = 4243;

// How the folder is shared; the last is the right way round: the user's own private group (umask 002).
// `theirs`: the other account's own folder, 0770 by an ACL entry that lets the user write it (its group may not).
enum class Shared { sticky, anyone, team, acl, theirs, privateGroup };

// Where the user's own folder others may change lies.
enum class Place {
    cacheEntry, // ~/.cache/shared, the cleaner's item
    leftover, // ~/.cache/Mine, Mine's leftover and the cleaner's item
    belowEntry, // ~/.cache/Mine/shared, one level below the item (the user's 0755 Mine)
    dataBelowEntry, // ~/.local/share/Mine/shared, one level below Mine's leftover
    configLeftover, // ~/.config/Mine, Mine's leftover
    namedCache, // the cache folder named as root's sticky shared folder, the user's entry "Mine" of it
    belowNamedCache, // the same, "Mine" the user's 0755 folder holding the folder others may change, "sub"
    downloads, // ~/Downloads/shared, whose disk images and installers are offered file by file
    namedDownloads, // the Downloads folder named as root's sticky shared folder, the user's entry "shared" of it
    namedDesktop, // the same of the desktop folder, whose disk images and installers two levels down are offered
};

struct Row {
    Place place;
    Shared shared;
};

const char* nameOf(Place p)
{
    switch (p) {
    case Place::cacheEntry: return "an entry of ~/.cache";
    case Place::leftover: return "Mine's leftover in ~/.cache";
    case Place::belowEntry: return "one level below an entry of ~/.cache";
    case Place::dataBelowEntry: return "one level below Mine's leftover in ~/.local/share";
    case Place::configLeftover: return "Mine's leftover in ~/.config";
    case Place::namedCache: return "the user's entry of a sticky named cache folder";
    case Place::belowNamedCache: return "one level below the user's entry of a sticky named cache folder";
    case Place::downloads: return "a folder of ~/Downloads";
    case Place::namedDownloads: return "a folder of a sticky named Downloads folder";
    case Place::namedDesktop: return "a folder of a sticky named desktop folder";
    }
    return "";
}

const char* nameOf(Shared s)
{
    switch (s) {
    case Shared::sticky: return "1777";
    case Shared::anyone: return "0777";
    case Shared::team: return "ann:team 2775";
    case Shared::acl: return "the user's private group 0775, its ACL letting the other account write";
    case Shared::theirs: return "the other account's own 0770, its ACL letting the user write";
    case Shared::privateGroup: return "the user's private group 2775, the user's entries alone";
    }
    return "";
}

} // namespace

// The user's own folder that others may change (sticky and everyone's, everyone's, a team's the other account holds,
// or one whose ACL lets the other account write), or the other account's own folder below the item whose ACL lets the
// user write, holding the other account's files and 0777 folder and a third account's file beside the user's own
// file: wherever it lies below the folders the tools read from, the other accounts' entries are never offered by
// either tool, nor counted in the size of the item holding them; the user's own file beside them is offered and
// counted. Deleting what was offered leaves the other accounts' entries as they were, and the item is told as not
// deleted, with how many entries of other accounts were kept where; the user's own beside them go. The other way
// round, the user's own 2775 folder of the private group holding only the user's entries (umask 002) is offered and
// counted whole, and goes whole.
TEST(SharedDeeperFolder, AnotherAccountsEntriesOfAFolderOthersMayChangeAreNeitherOfferedNorCounted)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(mavreltest::FakeNames()
                                         .user("user", outsideUser, outsideUser)
                                         .user("other", outsideOther, outsideOther)
                                         .user("third", thirdAccount, thirdAccount)
                                         .group("team", outsideTeam, {"user", "other"}));
    std::vector<Row> rows;
    for (const Place p : {Place::cacheEntry, Place::leftover, Place::belowEntry, Place::dataBelowEntry, Place::configLeftover, Place::namedCache,
                          Place::belowNamedCache, Place::downloads, Place::namedDownloads, Place::namedDesktop})
        for (const Shared s : {Shared::sticky, Shared::anyone, Shared::team, Shared::acl, Shared::theirs, Shared::privateGroup})
            // Another account's folder lies below the user's item, never the item itself.
            if (s != Shared::theirs || p == Place::belowEntry || p == Place::dataBelowEntry || p == Place::belowNamedCache)
                rows.push_back({p, s});
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(nameOf(row.place)) + ", " + nameOf(row.shared));
        OutsideMachine m;
        const bool inDownloads = row.place == Place::downloads || row.place == Place::namedDownloads || row.place == Place::namedDesktop;
        QString cache = m.home + "/.cache";
        QString downloads = m.home + "/Downloads";
        QString desktop = m.home + "/Desktop";
        if (row.place == Place::namedCache || row.place == Place::belowNamedCache) {
            cache = m.shared;
            ASSERT_TRUE(qputenv("XDG_CACHE_HOME", QFile::encodeName(cache)));
        }
        if (row.place == Place::namedDownloads)
            downloads = m.shared;
        if (row.place == Place::namedDesktop)
            desktop = m.shared;
        m.userDirs("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloads) + "\"\nXDG_DESKTOP_DIR=\"" + QFile::encodeName(desktop) + "\"\n");
        for (const QString& f : {downloads, desktop})
            if (f != m.shared)
                ownedFolder(f, outsideUser, outsideUser, 0755);
        // The item either tool offers, and the folder others may change in it (or it).
        QString item, folder;
        switch (row.place) {
        case Place::cacheEntry: item = folder = cache + "/shared"; break;
        case Place::leftover: item = folder = cache + "/Mine"; break;
        case Place::belowEntry: item = cache + "/Mine", folder = item + "/shared"; break;
        case Place::dataBelowEntry: item = m.home + "/.local/share/Mine", folder = item + "/shared"; break;
        case Place::configLeftover: item = folder = m.home + "/.config/Mine"; break;
        case Place::namedCache: item = folder = cache + "/Mine"; break;
        case Place::belowNamedCache: item = cache + "/Mine", folder = item + "/sub"; break;
        case Place::downloads:
        case Place::namedDownloads: item = folder = downloads + "/shared"; break;
        case Place::namedDesktop: item = folder = desktop + "/shared"; break;
        }
        if (item != folder) {
            ownedFolder(item, outsideUser, outsideUser, 0755);
            ownedFile(item + "/own.bin", outsideUser, outsideUser, 0644, QByteArray(100, 'o'));
        }
        // The user's file, the other account's file and its folder with a file; sizes that tell them apart. The
        // right way round, the user's own in their place.
        const bool ownOnly = row.shared == Shared::privateGroup;
        const uid_t other = ownOnly ? outsideUser : outsideOther, third = ownOnly ? outsideUser : thirdAccount;
        const QString suffix = inDownloads ? ".iso" : ".bin";
        const QString mine = folder + "/mine" + suffix, theirs = folder + "/mal" + suffix, theirsToo = folder + "/mal-setup.deb";
        const QString thirds = folder + "/vic" + suffix;
        const QString theirFolder = folder + "/maldir", theirInner = theirFolder + "/inner" + suffix;
        ownedFolder(folder, outsideUser, outsideUser, 0755);
        ownedFile(mine, outsideUser, outsideUser, 0644, QByteArray(1000, 'm'));
        ownedFile(theirs, other, other, 0666, QByteArray(10'000, 't'));
        ownedFile(theirsToo, other, other, 0666, QByteArray(20'000, 't'));
        ownedFile(thirds, third, third, 0644, QByteArray(200'000, 'v'));
        ownedFolder(theirFolder, other, other, ownOnly ? 02775 : 0777);
        ownedFile(theirInner, other, other, 0666, QByteArray(100'000, 't'));
        if (row.shared == Shared::team)
            ownedFolder(folder, outsideUser, outsideTeam, 02775);
        else if (row.shared == Shared::acl)
            ASSERT_TRUE(mavreltest::grantWriteByAcl(QFile::encodeName(folder).constData(), outsideOther));
        else if (row.shared == Shared::theirs) {
            const std::string userMayWrite = mavreltest::writeByAclBytes(outsideUser, 0);
            ownedFolder(folder, outsideOther, outsideOther, 0750);
            ASSERT_EQ(::setxattr(QFile::encodeName(folder).constData(), "system.posix_acl_access", userMayWrite.data(), userMayWrite.size(), 0), 0);
        }
        else
            ownedFolder(folder, outsideUser, outsideUser, ownOnly ? 02775 : row.shared == Shared::sticky ? 01777 : 0777);
        const quint64 usersBytes = 1000 + (ownOnly ? 330'000 : 0) + (item != folder ? 100 : 0);

        AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
        ASSERT_TRUE(ordinary.ok());
        clean::CleanPaths paths = clean::CleanPaths::underRoot(m.root);
        paths.cache = cache;
        paths.downloads = downloads;
        paths.desktop = desktop;
        const auto cleaner = cleanerOffers(paths);
        ASSERT_TRUE(cleaner);
        std::vector<std::pair<const char*, std::map<QString, quint64>>> tools{{"the cleaner", *cleaner}};
        if (!inDownloads && row.place != Place::cacheEntry)
            tools.push_back({"the uninstaller", uninstallerOffers()});
        for (const auto& [tool, offers] : tools) {
            SCOPED_TRACE(tool);
            for (const QString& p : {theirs, theirsToo, thirds, theirFolder, theirInner})
                if (!ownOnly) {
                    EXPECT_FALSE(offers.contains(p)) << p.toStdString() << " in\n" << listed(offers);
                }
            if (inDownloads) {
                // Offered file by file, where the tool reaches them: the search of the home finds the user's own
                // disk image in ~/Downloads; the desktop folder is read two levels down, and below a folder read
                // for the user's entries only the way there is held to the rule of every step (a sticky end).
                if (row.place == Place::downloads || (row.place == Place::namedDesktop && (row.shared == Shared::sticky || ownOnly))) {
                    EXPECT_TRUE(offers.contains(mine)) << listed(offers);
                    if (offers.contains(mine)) {
                        EXPECT_EQ(offers.at(mine), 1000u);
                    }
                }
                continue;
            }
            if (tool == std::string("the cleaner") && (row.place == Place::dataBelowEntry || row.place == Place::configLeftover))
                continue; // the data and configuration folders are no cleaner's folders
            EXPECT_TRUE(offers.contains(item)) << listed(offers);
            if (offers.contains(item)) {
                EXPECT_EQ(offers.at(item), usersBytes) << item.toStdString();
            }
        }

        // What was offered there deleted, by the uninstaller where it alone offers it and for some of the rows both
        // offer: the other account's entries stay as they were, the item holding them is told as partly removed
        // with what was kept, and the user's own beside them go.
        const bool byUninstaller = tools.size() == 2 && (!cleaner->contains(item) || row.shared != Shared::sticky);
        const auto& deleter = tools[byUninstaller ? 1 : 0].second;
        QStringList selected;
        for (const auto& [path, size] : deleter)
            if (path == item || path.startsWith(item + "/"))
                selected << path;
        ASSERT_FALSE(selected.isEmpty() && !inDownloads) << listed(deleter);
        const clean::DeletionReport report = byUninstaller ? m.remove(selected) : cleanerDeletes(selected, paths, m.root);
        SCOPED_TRACE(byUninstaller ? "deleted by the uninstaller" : "deleted by the cleaner");
        if (!ownOnly) {
            for (const QString& p : {theirs, theirsToo, thirds, theirFolder, theirInner})
                EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString() << "\n" << mavreltest::failuresOf(report);
            QFile inner(theirInner);
            ASSERT_TRUE(inner.open(QIODevice::ReadOnly));
            EXPECT_EQ(inner.readAll(), QByteArray(100'000, 't'));
        }
        if (inDownloads) {
            for (const QString& p : selected) {
                EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString() << "\n" << mavreltest::failuresOf(report);
            }
        }
        if (!inDownloads || selected.contains(mine)) {
            EXPECT_FALSE(QFileInfo::exists(mine)) << mavreltest::failuresOf(report);
        }
        if (item != folder) {
            EXPECT_FALSE(QFileInfo::exists(item + "/own.bin")) << mavreltest::failuresOf(report);
        }
        if (inDownloads) {
            EXPECT_TRUE(report.failed.empty()) << mavreltest::failuresOf(report);
        } else if (ownOnly) {
            EXPECT_TRUE(report.deleted.contains(item)) << mavreltest::failuresOf(report);
            EXPECT_FALSE(QFileInfo::exists(item));
        } else {
            EXPECT_FALSE(report.deleted.contains(item)) << mavreltest::failuresOf(report);
            ASSERT_EQ(report.failed.size(), 1u) << mavreltest::failuresOf(report);
            EXPECT_EQ(report.failed.front().first, item);
            EXPECT_NE(report.failed.front().second.indexOf("4 entries of other accounts kept in " + folder), -1) << mavreltest::failuresOf(report);
        }
    }
}

// The system's folders the daemon removes from as root are not the user's to judge by owner: a system log folder of
// root's and a group other accounts hold (as some distributions keep /var/log) offers root's rotated logs below it,
// and the uninstaller counts a leftover of /var/cache whole, another account's file in a team's folder of it too, as
// the daemon removes it whole.
TEST(SharedDeeperFolder, TheSystemsFoldersRemovedAsRootAreCountedWhole)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(mavreltest::FakeNames()
                                         .user("user", outsideUser, outsideUser)
                                         .user("other", outsideOther, outsideOther)
                                         .group("team", outsideTeam, {"other"}));
    OutsideMachine m;
    for (const QString& f : {m.root + "/var", m.root + "/var/log", m.root + "/var/cache"})
        ownedFolder(f, 0, 0, 0755);
    ownedFolder(m.root + "/var/log/app", 0, outsideTeam, 0775);
    const QString rotated = m.root + "/var/log/app/app.log.1";
    ownedFile(rotated, 0, 0, 0640, QByteArray(3000, 'l'));
    const QString leftover = m.root + "/var/cache/org.example.Mine";
    ownedFolder(leftover, 0, 0, 0755);
    ownedFile(leftover + "/root.bin", 0, 0, 0644, QByteArray(1000, 'r'));
    ownedFolder(leftover + "/team", 0, outsideTeam, 02775);
    ownedFile(leftover + "/team/other.bin", outsideOther, outsideTeam, 0664, QByteArray(20'000, 'o'));

    AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
    ASSERT_TRUE(ordinary.ok());
    const auto cleaner = cleanerOffers(clean::CleanPaths::underRoot(m.root));
    ASSERT_TRUE(cleaner);
    ASSERT_TRUE(cleaner->contains(rotated)) << listed(*cleaner);
    EXPECT_EQ(cleaner->at(rotated), 3000u);
    const auto uninstaller = uninstallerOffers(m.root);
    ASSERT_TRUE(uninstaller.contains(leftover)) << listed(uninstaller);
    EXPECT_EQ(uninstaller.at(leftover), 21'000u);
}

// A unit's link folder of the user's units folder (default.target.wants) that others may change gives only the
// user's own links: the other account's link to a unit of Mine's name there is not offered (its removal would be
// refused), the user's own beside it is. The right way round, the same folder the user's alone offers both.
TEST(SharedDeeperFolder, AUnitLinkFolderOthersMayChangeOffersOnlyTheUsersOwnLinks)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(outsideNames());
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "1777 wants folder" : "0755 wants folder");
        OutsideMachine m;
        const QString units = m.home + "/.config/systemd/user", wants = units + "/default.target.wants";
        ownedFolder(m.home + "/.config/systemd", outsideUser, outsideUser, 0755);
        ownedFolder(units, outsideUser, outsideUser, 0755);
        ownedFolder(wants, outsideUser, outsideUser, shared ? 01777 : 0755);
        const QString mine = wants + "/org.example.Mine.service", theirs = wants + "/org.example.Mine.timer";
        for (const auto& [link, owner] : {std::pair{mine, outsideUser}, std::pair{theirs, outsideOther}}) {
            ASSERT_EQ(::symlink("/nowhere", QFile::encodeName(link).constData()), 0);
            ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), owner, owner), 0);
        }
        AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
        ASSERT_TRUE(ordinary.ok());
        const QStringList offered = m.offered();
        EXPECT_TRUE(offered.contains(mine)) << offered.join('\n').toStdString();
        EXPECT_EQ(offered.contains(theirs), !shared) << offered.join('\n').toStdString();
    }
}
