// The uninstaller's folders in the home judged by what they are, as a folder named elsewhere is: tried through its
// own scan and deletion as an ordinary account (uid 4200) beside another account (uid 4242), in the test's own folder.
#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "FolderReads.h"
#include "OutsideMachine.h"
#include "OwnershipSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In `folder`: the other account's 0777 "Mine" (its "mal-data.bin" inside), which the application Mine's name
// matches, and the user's own "org.example.Mine", which its identifier matches.
void bothMines(const QString& folder)
{
    ownedFolder(folder + "/Mine", outsideOther, outsideOther, 0777);
    ownedFile(folder + "/Mine/mal-data.bin", outsideOther, outsideOther, 0666, "theirs");
    ownedFolder(folder + "/org.example.Mine", outsideUser, outsideUser, 0775);
    ownedFile(folder + "/org.example.Mine/data.bin", outsideUser, outsideUser, 0644, "data");
}

QString onlyOwnWords(const QString& folder)
{
    return "Of the folder \"" + folder + "\", which others may add to, only your own entries that you may remove are offered.";
}

} // namespace

namespace {

enum class Read { whole, usersEntries, notRead };

// Why a folder others may change is not read, as the refusal of it says ("%1" the folder, "%2" the folder it is a
// link to).
constexpr const char* folderOthersMayChange = "the folder \"%1\" may be changed by another user or group, so it is not followed";
constexpr const char* targetOthersMayChange = "the folder \"%2\" may be changed by another user or group, so it is not followed";
constexpr const char* targetRoots = "a link on the way leads to the folder \"%2\", which is not the user's own, so it is not followed";
constexpr const char* theirLink = "the link \"%1\" belongs to another user (other), so it is not followed";
// What the scan's notice says of the same: a folder refused is not read, a link not followed.
constexpr const char* folderNotRead = "the folder \"%1\" may be changed by another user or group, so it is not read";
constexpr const char* targetNotRead = "the folder \"%2\" may be changed by another user or group, so it is not read";

const char* noticeOf(const char* why)
{
    return why == folderOthersMayChange ? folderNotRead : why == targetOthersMayChange ? targetNotRead : why;
}

// A folder of the home at its default as a case makes it.
struct HomeFolderCase {
    const char* folder; // below the home
    uid_t owner;
    mode_t mode;
    Read read;
    bool throughRootsLink = false; // the home named through root's link to the test's folder
    // The folder below the test's folder that the home's `folder` is a link to, the link owned by `linkOwner`; the
    // folder has `owner`, `mode` and `group` (the owner's where none is given).
    const char* linkedTo = nullptr;
    uid_t linkOwner = outsideUser;
    std::optional<gid_t> group = {};
    const char* notReadWhy = folderOthersMayChange; // Read::notRead: why
};

// Each case through the scan and a deletion of both "Mine" folders, as the ordinary account.
void expectLeftoversOf(std::initializer_list<HomeFolderCase> cases)
{
    for (const HomeFolderCase& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.owner == 0 ? ", root's " : ", the user's ") + QString::number(c.mode, 8).toStdString() +
                     (c.throughRootsLink ? ", through root's link" : "") +
                     (c.linkedTo ? std::string(", a link of uid ") + std::to_string(c.linkOwner) + " to " + c.linkedTo : std::string()));
        OutsideMachine m;
        QString home = m.home;
        if (c.throughRootsLink) {
            ASSERT_TRUE(QFile::link(".", m.root + "/linked"));
            home = m.root + "/linked/home/user";
            ASSERT_TRUE(qputenv("HOME", QFile::encodeName(home)));
        }
        const QString folder = home + "/" + c.folder;
        const QString target = c.linkedTo ? m.root + "/" + c.linkedTo : folder;
        if (c.linkedTo) {
            // The folder it lies in root's, as an administrator makes it; the link beside the home's other folders.
            ownedFolder(target.section(QLatin1Char('/'), 0, -2), 0, 0, 0755);
            ownedFolder(target, c.owner, c.group.value_or(c.owner), c.mode);
            const QByteArray link = QFile::encodeName(folder);
            ASSERT_EQ(::rmdir(link.constData()), 0) << link.constData();
            const QByteArray up = QByteArray("../").repeated(2 + QString(c.folder).count(QLatin1Char('/')));
            ASSERT_EQ(::symlink((up + c.linkedTo).constData(), link.constData()), 0) << link.constData();
            ASSERT_EQ(::lchown(link.constData(), c.linkOwner, c.linkOwner), 0) << link.constData();
        }
        bothMines(target);
        ownedFolder(target, c.owner, c.group.value_or(c.owner), c.mode);
        const QString notReadWords = QString(c.notReadWhy).replace("%1", folder).replace("%2", target);
        const QString notReadNotice = QString(noticeOf(c.notReadWhy)).replace("%1", folder).replace("%2", target);
        AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
        ASSERT_TRUE(ordinary.ok());
        const QStringList offered = m.offered();
        EXPECT_EQ(offered.contains(folder + "/org.example.Mine"), c.read != Read::notRead) << offered.join(", ").toStdString();
        // The other account's "Mine" holds nothing of the user's: its deletion would take nothing, so it is never offered.
        EXPECT_FALSE(offered.contains(folder + "/Mine")) << offered.join(", ").toStdString();
        EXPECT_EQ(m.lastNotice.contains(onlyOwnWords(folder)), c.read == Read::usersEntries) << m.lastNotice.toStdString();
        EXPECT_EQ(m.lastNotice.contains(notReadNotice), c.read == Read::notRead) << m.lastNotice.toStdString();

        const auto report = m.remove({folder + "/Mine", folder + "/org.example.Mine"});
        EXPECT_EQ(report.deleted.contains(folder + "/org.example.Mine"), c.read != Read::notRead) << mavreltest::failuresOf(report);
        // The other account's "Mine", anyone's to write, keeps that account's file even where it is offered: it stays.
        EXPECT_FALSE(report.deleted.contains(folder + "/Mine")) << mavreltest::failuresOf(report);
        EXPECT_TRUE(QFileInfo::exists(target + "/Mine/mal-data.bin"));
        EXPECT_EQ(QFileInfo::exists(target + "/org.example.Mine/data.bin"), c.read == Read::notRead);
        // Each path that stays is told, and why.
        EXPECT_EQ(report.failed.size(), c.read == Read::notRead ? 2u : 1u) << mavreltest::failuresOf(report);
        for (const auto& [path, why] : report.failed) {
            const QString expected = c.read == Read::notRead ? notReadWords
                : c.read == Read::whole                      ? "1 entry of another account kept in " + folder + "/Mine"
                                                             : theirsWords(folder + "/Mine");
            EXPECT_EQ(why.toStdString(), expected.toStdString()) << path.toStdString();
        }
    }
}

} // namespace

// The home's cache, data and configuration folders at their defaults as another account could find them: sticky
// and everyone's to write (root's, or the user's own), or the user's own that anyone may write, with the other
// account's "Mine" in them. The application Mine's leftover there is the user's own "org.example.Mine" alone, which
// goes; the other account's folder is neither offered nor removed, and keeps what is inside it; a folder others may
// change is not read at all; the notice names the folder and why.
TEST(UninstallSharedHomeFolder, OnlyTheUsersOwnLeftoversOfAHomeFolderOthersMayChangeAreOffered)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(outsideNames());
    expectLeftoversOf({
        {".cache", 0, 01777, Read::usersEntries},
        {".cache", outsideUser, 01777, Read::usersEntries},
        {".cache", outsideUser, 0777, Read::notRead},
        {".local/share", 0, 01777, Read::usersEntries},
        {".local/share", outsideUser, 01777, Read::usersEntries},
        {".local/share", outsideUser, 0777, Read::notRead},
        {".config", 0, 01777, Read::usersEntries},
        {".config", outsideUser, 01777, Read::usersEntries},
        {".config", outsideUser, 0777, Read::notRead},
    });
}

// The right way round: the user's own folder, also one its private group may write (umask 002), and the user's
// sticky folder in a home named through root's link, are read as before: whole, or for the user's own entries (the
// other account's file in its own folder anyone may write stays, with that folder, which holding nothing of the
// user's is not offered).
TEST(UninstallSharedHomeFolder, TheUsersOwnHomeFoldersAreReadAsBefore)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(outsideNames());
    expectLeftoversOf({
        {".cache", outsideUser, 0755, Read::whole},
        {".cache", outsideUser, 02775, Read::whole},
        {".local/share", outsideUser, 0755, Read::whole, true},
        {".config", outsideUser, 01777, Read::usersEntries, true},
    });
}

// The home's cache folder the user's own link to a folder elsewhere in the test's folder: it leads only to a folder of
// the user's own, read whole as the home's own folder is, also where its private group may write (umask 002). A
// sticky folder others may add to (root's shared one, or the user's own), root's folder and a team folder another
// account may write are not read through it, nor is anything through another account's link; nothing there is
// offered or removed, and the notice and each refused path say why.
TEST(UninstallSharedHomeFolder, ThroughTheUsersOwnLinkOnlyAFolderOfTheUsersOwnIsRead)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(outsideNames());
    expectLeftoversOf({
        {".cache", outsideUser, 0755, Read::whole, false, "drive/cache"},
        {".cache", outsideUser, 02775, Read::whole, false, "drive/cache"},
        {".local/share", outsideUser, 0755, Read::whole, false, "drive/data"},
        {".cache", 0, 01777, Read::notRead, false, "shared", outsideUser, {}, targetOthersMayChange},
        {".cache", outsideUser, 01777, Read::notRead, false, "drive/cache", outsideUser, {}, targetOthersMayChange},
        {".cache", 0, 0755, Read::notRead, false, "drive/cache", outsideUser, {}, targetRoots},
        {".cache", 0, 02775, Read::notRead, false, "srv/team", outsideUser, outsideTeam, targetOthersMayChange},
        {".cache", outsideUser, 0755, Read::notRead, false, "drive/cache", outsideOther, {}, theirLink},
    });
}

// The home's cache folder as a mount: a bind mount of the shared sticky folder (as of /tmp) gives the application
// Mine the user's own leftover there alone, and the other account's folder is neither measured nor removed; the
// user's own folder on another drive is read whole as before (but for the other account's file in its own folder
// anyone may write, which stays; that folder, holding nothing of the user's, is not offered).
TEST(UninstallSharedHomeFolder, ACacheFolderMountedFromElsewhereIsJudgedByWhatItIs)
{
    MAVREL_IN_CHILD_WITH_CHOWN(true);
    const mavreltest::UseNames names(outsideNames());
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "the shared sticky folder" : "the user's own folder on another drive");
        OutsideMachine m;
        const QString drive = m.root + "/drive/cache";
        ownedFolder(drive, outsideUser, outsideUser, 0755);
        const QString from = shared ? m.shared : drive;
        bothMines(from);
        const QString cache = m.home + "/.cache";
        if (::mount(QFile::encodeName(from).constData(), QFile::encodeName(cache).constData(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "no bind mount can be made here: " << std::strerror(errno);
        FolderReads reads;
        ASSERT_TRUE(reads.watch(cache + "/Mine"));
        {
            AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
            ASSERT_TRUE(ordinary.ok());
            const QStringList offered = m.offered();
            EXPECT_TRUE(offered.contains(cache + "/org.example.Mine")) << offered.join(", ").toStdString();
            EXPECT_FALSE(offered.contains(cache + "/Mine")) << offered.join(", ").toStdString();
            EXPECT_EQ(reads.listed().contains(cache + "/Mine"), !shared);
            EXPECT_EQ(m.lastNotice.contains(onlyOwnWords(cache)), shared) << m.lastNotice.toStdString();

            const auto report = m.remove({cache + "/Mine", cache + "/org.example.Mine"});
            EXPECT_TRUE(report.deleted.contains(cache + "/org.example.Mine")) << mavreltest::failuresOf(report);
            // The other account's "Mine", anyone's to write, keeps that account's file in any case.
            EXPECT_FALSE(report.deleted.contains(cache + "/Mine")) << mavreltest::failuresOf(report);
            EXPECT_TRUE(QFileInfo::exists(cache + "/Mine/mal-data.bin"));
        }
        ASSERT_EQ(::umount2(QFile::encodeName(cache).constData(), MNT_DETACH), 0);
    }
}

// The home's entry folder sticky and everyone's to write (root's), and its folder of the user's programs root's: the
// other account's entry there is no application of the user's; the user's own entry is, and goes, but its program
// in root's folder, which the user may not remove, is not offered with it, and stays whatever is selected.
TEST(UninstallSharedHomeFolder, AnEntryOrProgramInAHomeFolderOfRootsIsOfferedOnlyWhereItIsTheUsersToRemove)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(outsideNames());
    OutsideMachine m;
    const QString entries = m.home + "/.local/share/applications";
    const QString programs = m.home + "/.local/bin";
    ownedFolder(entries, 0, 0, 01777);
    ownedFolder(programs, 0, 0, 0755);
    const QString tool = entries + "/org.example.Tool.desktop";
    const QString theirs = entries + "/org.example.Sneak.desktop";
    const QString program = programs + "/tool";
    ownedFile(tool, outsideUser, outsideUser, 0644, "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
    ownedFile(theirs, outsideOther, outsideOther, 0644, "[Desktop Entry]\nType=Application\nName=Sneak\nExec=sneak\n");
    ownedFile(program, outsideUser, outsideUser, 0755, "#!/bin/sh\n");
    AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
    ASSERT_TRUE(ordinary.ok());
    const QStringList offered = m.offered();
    EXPECT_TRUE(m.lastApplications.contains("Tool")) << m.lastApplications.join(", ").toStdString();
    EXPECT_FALSE(m.lastApplications.contains("Sneak")) << m.lastApplications.join(", ").toStdString();
    EXPECT_TRUE(offered.contains(tool)) << offered.join(", ").toStdString();
    EXPECT_FALSE(offered.contains(theirs)) << offered.join(", ").toStdString();
    EXPECT_FALSE(offered.contains(program)) << offered.join(", ").toStdString();

    const auto report = m.remove({tool, theirs, program});
    EXPECT_EQ(report.deleted, QStringList{tool}) << mavreltest::failuresOf(report);
    ASSERT_EQ(report.failed.size(), 2u) << mavreltest::failuresOf(report);
    EXPECT_EQ(report.failed[0].second.toStdString(), ("\"" + theirs + "\" belongs to another user (other), so it is left alone").toStdString());
    EXPECT_EQ(report.failed[1].second.toStdString(), ("the user may not remove entries of the folder \"" + programs + "\"").toStdString());
    EXPECT_TRUE(QFileInfo::exists(theirs));
    EXPECT_TRUE(QFileInfo::exists(program));
}

// The Flatpak exports of the user's data folder are read as what they are: the user's own (or the user's own
// entries of a sticky one), and not another account's that lies in a data folder everyone may write.
TEST(UninstallSharedHomeFolder, TheFlatpakExportsOfTheDataFolderAreReadOnlyAsTheUsersOwn)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(outsideNames());
    struct Case {
        const char* what;
        mode_t dataMode;
        uid_t flatpakOwner;
        mode_t exportsMode; // of exports/share/applications, root's when sticky
        bool usersListed, theirsListed;
    };
    const Case cases[] = {
        {"the user's own", 0755, outsideUser, 0755, true, true},
        {"another account's in a data folder of root's everyone may write", 01777, outsideOther, 0755, false, false},
        {"root's sticky exports", 0755, outsideUser, 01777, true, false},
        {"the user's own exports anyone may write", 0755, outsideUser, 0777, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutsideMachine m;
        const QString data = m.home + "/.local/share";
        const QString flatpak = data + "/flatpak";
        const QString exports = flatpak + "/exports/share/applications";
        for (const QString& f : {flatpak, flatpak + "/exports", flatpak + "/exports/share"})
            ownedFolder(f, c.flatpakOwner, c.flatpakOwner, 0755);
        const bool sticky = c.exportsMode & S_ISVTX;
        ownedFolder(exports, sticky ? 0 : c.flatpakOwner, sticky ? 0 : c.flatpakOwner, c.exportsMode);
        const uid_t entryOwner = c.flatpakOwner;
        ownedFile(exports + "/org.example.Tool.desktop", entryOwner, entryOwner, 0644, "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
        ownedFile(exports + "/org.example.Sneak.desktop", outsideOther, outsideOther, 0644, "[Desktop Entry]\nType=Application\nName=Sneak\nExec=sneak\n");
        ownedFolder(data, c.dataMode == 01777 ? 0 : outsideUser, c.dataMode == 01777 ? 0 : outsideUser, c.dataMode);
        AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
        ASSERT_TRUE(ordinary.ok());
        m.offered();
        EXPECT_EQ(m.lastApplications.contains("Tool"), c.usersListed) << m.lastApplications.join(", ").toStdString();
        EXPECT_EQ(m.lastApplications.contains("Sneak"), c.theirsListed) << m.lastApplications.join(", ").toStdString();
    }
}

// Mine's leftover "~/.cache/Mine" a mount point (the user's own tmpfs, or a folder of the user's bind-mounted
// there), which the removal does not cross into: it is left out at the scan and the notice names it, as the
// cleaner's does; Mine's other leftover, the user's own "~/.config/org.example.Mine", is offered and goes.
TEST(UninstallSharedHomeFolder, ALeftoverThatIsAMountPointIsLeftOutAndNamed)
{
    MAVREL_IN_CHILD_WITH_CHOWN(true);
    const mavreltest::UseNames names(outsideNames());
    for (const bool bind : {false, true}) {
        SCOPED_TRACE(bind ? "a bind mount of the user's folder" : "the user's own tmpfs");
        OutsideMachine m;
        const QString mine = m.home + "/.cache/Mine";
        const QString config = m.home + "/.config/org.example.Mine";
        ownedFolder(mine, outsideUser, outsideUser, 0755);
        ownedFolder(m.root + "/elsewhere", outsideUser, outsideUser, 0755);
        ownedFolder(config, outsideUser, outsideUser, 0755);
        ownedFile(config + "/settings.ini", outsideUser, outsideUser, 0644, "x=1");
        const QByteArray at = QFile::encodeName(mine);
        const int mounted = bind ? ::mount(QFile::encodeName(m.root + "/elsewhere").constData(), at.constData(), nullptr, MS_BIND, nullptr)
                                 : ::mount("tmpfs", at.constData(), "tmpfs", 0, "mode=0755,uid=4200,gid=4200");
        if (mounted != 0)
            GTEST_SKIP() << "no mount can be made here: " << std::strerror(errno);
        struct Unmount {
            QByteArray at;
            ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
        } unmount{at};
        ownedFile(mine + "/kept.bin", outsideUser, outsideUser, 0644, "kept");

        AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
        ASSERT_TRUE(ordinary.ok());
        const QStringList offered = m.offered();
        EXPECT_TRUE(offered.contains(config)) << offered.join(", ").toStdString();
        EXPECT_TRUE(offered.filter(mine).isEmpty()) << offered.join(", ").toStdString();
        EXPECT_EQ(m.lastNotice.toStdString(),
                  ("The folder \"" + mine + "\" is a mount point (a drive or file system mounted there), so nothing of it is offered.").toStdString());
        // A selection naming it too, as a stale one would: the mount stays.
        const auto report = m.remove({config, mine});
        EXPECT_EQ(report.deleted, QStringList{config}) << mavreltest::failuresOf(report);
        EXPECT_TRUE(QFileInfo::exists(mine + "/kept.bin"));
    }
}
