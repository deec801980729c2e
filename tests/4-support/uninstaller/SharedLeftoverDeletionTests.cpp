// The uninstaller's deletion of an application's leftovers where a folder others may change lies in them, as an
// ordinary account (uid 4200) beside another (uid 4242) in a child, every path in the test's own folder.
#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "OutsideMachine.h"
#include "OwnershipSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/mount.h>

namespace {

std::optional<QString> whyLeft(const mavrel::clean::DeletionReport& report, const QString& path)
{
    for (const auto& [p, why] : report.failed)
        if (p == path)
            return why;
    return std::nullopt;
}

} // namespace

// Mine's leftovers of the user's own: a settings folder a team the other account holds may write (user:team 2775)
// with the other account's file in it, and a cache folder holding the user's own sticky folder with the other
// account's file there. Each goes but for the other account's entries, which stay with the folders that hold them;
// the item is left in the results, failed with the line that says how many entries were kept and where. The right
// way round, a leftover folder its private group may write (umask 002) goes whole.
TEST(UninstallSharedLeftovers, ALeftoverFolderOthersMayChangeKeepsTheOtherAccountsEntries)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(outsideNames());
    OutsideMachine m;
    const QString settings = m.home + "/.config/org.example.Mine";
    ownedFolder(settings, outsideUser, outsideTeam, 02775);
    ownedFile(settings + "/settings.ini", outsideUser, outsideUser, 0664, "own");
    ownedFile(settings + "/team.ini", outsideOther, outsideOther, 0664, "theirs");
    const QString cache = m.home + "/.cache/org.example.Mine", sticky = cache + "/sub/shared";
    ownedFolder(cache, outsideUser, outsideUser, 0755);
    ownedFolder(cache + "/sub", outsideUser, outsideUser, 0755);
    ownedFolder(sticky, outsideUser, outsideUser, 01777);
    ownedFile(cache + "/sub/own.bin", outsideUser, outsideUser, 0644, "own");
    ownedFile(sticky + "/own.bin", outsideUser, outsideUser, 0644, "own");
    ownedFile(sticky + "/mal.bin", outsideOther, outsideOther, 0644, "theirs");
    const QString state = m.home + "/.local/share/org.example.Mine";
    ownedFolder(state, outsideUser, outsideUser, 02775);
    ownedFile(state + "/history", outsideUser, outsideUser, 0664, "own");

    AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
    ASSERT_TRUE(ordinary.ok());
    const auto report = m.remove({settings, cache, state});
    EXPECT_EQ(report.deleted, QStringList{state}) << mavreltest::failuresOf(report);
    EXPECT_EQ(whyLeft(report, settings).value_or("(not failed)").toStdString(), ("1 entry of another account kept in " + settings).toStdString());
    EXPECT_EQ(whyLeft(report, cache).value_or("(not failed)").toStdString(), ("1 entry of another account kept in " + sticky).toStdString());
    EXPECT_TRUE(QFileInfo::exists(settings + "/team.ini"));
    EXPECT_TRUE(QFileInfo::exists(sticky + "/mal.bin"));
    for (const QString& gone : {settings + "/settings.ini", sticky + "/own.bin", cache + "/sub/own.bin", state})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
}

// A leftover folder that holds nothing of the user's but folders beside other accounts' entries is not offered: its
// deletion would take nothing and fail. One with the user's file beside another account's is offered, at the user's
// bytes alone.
TEST(UninstallSharedLeftovers, ALeftoverHoldingOnlyOtherAccountsEntriesIsNotOffered)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(outsideNames());
    OutsideMachine m;
    const QString cache = m.home + "/.cache/org.example.Mine";
    ownedFolder(cache, outsideUser, outsideUser, 0755);
    ownedFolder(cache + "/open", outsideUser, outsideUser, 0777);
    ownedFile(cache + "/open/mal.bin", outsideOther, outsideOther, 0644, "theirs");
    const QString settings = m.home + "/.config/org.example.Mine";
    ownedFolder(settings, outsideUser, outsideUser, 01777);
    ownedFile(settings + "/team.ini", outsideOther, outsideOther, 0644, "theirs");
    ownedFile(settings + "/settings.ini", outsideUser, outsideUser, 0644, "own");

    AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
    ASSERT_TRUE(ordinary.ok());
    const QStringList offered = m.offered();
    EXPECT_FALSE(offered.contains(cache)) << offered.join(", ").toStdString();
    EXPECT_TRUE(offered.contains(settings)) << offered.join(", ").toStdString();
}

// A mount deeper inside a leftover that is offered is named in the notice with that leftover, whose deletion stops
// there.
TEST(UninstallSharedLeftovers, AMountDeeperInALeftoverIsNamed)
{
    MAVREL_IN_CHILD_WITH_CHOWN(true);
    const mavreltest::UseNames names(outsideNames());
    OutsideMachine m;
    const QString cache = m.home + "/.cache/org.example.Mine", mnt = cache + "/data/mnt";
    ownedFolder(mnt, outsideUser, outsideUser, 0755);
    for (const QString& f : {cache, cache + "/data"})
        ASSERT_EQ(::chown(QFile::encodeName(f).constData(), outsideUser, outsideUser), 0);
    ownedFile(cache + "/data/own.bin", outsideUser, outsideUser, 0644, "own");
    if (::mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, "mode=0755,uid=4200,gid=4200") != 0)
        GTEST_SKIP() << "no mount can be made here: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mnt)};
    ownedFile(mnt + "/on-the-mount.bin", outsideUser, outsideUser, 0644, "mounted");

    AsAnOrdinaryUser ordinary(outsideUser, outsideUser);
    ASSERT_TRUE(ordinary.ok());
    const QStringList offered = m.offered();
    ASSERT_TRUE(offered.contains(cache)) << offered.join(", ").toStdString();
    EXPECT_NE(m.lastNotice.indexOf("The folder \"" + cache + "\" holds a mount point, \"" + mnt + "\" (a drive or file system mounted there): "
                                   "nothing on it is offered, and the folder cannot be deleted whole while it is mounted."),
              -1)
        << m.lastNotice.toStdString();
    const auto report = m.remove({cache});
    EXPECT_EQ(whyLeft(report, cache).value_or("(not failed)").toStdString(), "a folder inside is another mount");
    EXPECT_TRUE(QFileInfo::exists(mnt + "/on-the-mount.bin"));
}
