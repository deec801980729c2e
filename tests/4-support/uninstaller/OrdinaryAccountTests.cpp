// The uninstaller's rules of whose a file is, as an ordinary account holds them: the other tests run as root, whose
// files count as anyone's own, so that a rule judged for root instead of the user passes them.
#include "mavrel/uninstall/ApplicationScanner.h"
#include "mavrel/uninstall/ApplicationScans.h"

#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "OwnershipSupport.h"

#include <mavrel/filescan/DiskScanner.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::uninstall;

namespace {

constexpr uid_t ordinaryUser = 4300, otherUser = 4242;

// Each folder from `from` down to the folder holding `path`, given to `owner` with `mode`.
void ownFoldersDownTo(const QString& from, const QString& path, uid_t owner, mode_t mode)
{
    for (QString folder = path.section(QLatin1Char('/'), 0, -2); folder.size() >= from.size(); folder = folder.section(QLatin1Char('/'), 0, -2)) {
        const QByteArray native = QFile::encodeName(folder);
        ASSERT_EQ(::chown(native.constData(), owner, owner), 0) << folder.toStdString();
        ASSERT_EQ(::chmod(native.constData(), mode), 0) << folder.toStdString();
    }
}

} // namespace

// As an ordinary account, the user's own applications are listed with their files: AppImages in the user's loose
// folders, and the user's own entry with the program it runs from ~/.local/bin (umask 002: the private group may
// write them); another account's AppImage put in the user's folder is none of the user's.
TEST(UsersApplications, AnOrdinaryAccountsOwnApplicationsAreListedAsItsOwn)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "an ordinary account's files need chown";
    const mavreltest::UseNames names(
        mavreltest::FakeNames().user("root", 0, 0).user("u", ordinaryUser, ordinaryUser).user("other", otherUser, otherUser));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    const QString h = root + "/home/user";
    ASSERT_TRUE(QDir().mkpath(root + "/usr/share/applications"));
    ASSERT_TRUE(QDir().mkpath(root + "/var/lib/dpkg/info"));
    ASSERT_TRUE(QDir().mkpath(h));
    for (const QString& f : {root, root + "/home", root + "/usr", root + "/usr/share", root + "/usr/share/applications"})
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0755), 0);
    const QString tool = h + "/Applications/Tool-1.0-x86_64.AppImage", viewer = h + "/Desktop/Viewer.AppImage";
    const QString mine = h + "/.local/share/applications/com.example.Mine.desktop", program = h + "/.local/bin/mine";
    const QString theirs = h + "/Downloads/Theirs.AppImage";
    ASSERT_NO_FATAL_FAILURE(ownedFile(tool, ordinaryUser, ordinaryUser, 0775, "tool"));
    ASSERT_NO_FATAL_FAILURE(ownedFile(viewer, ordinaryUser, ordinaryUser, 0775, "viewer"));
    ASSERT_NO_FATAL_FAILURE(ownedFile(mine, ordinaryUser, ordinaryUser, 0664, "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine --start\n"));
    ASSERT_NO_FATAL_FAILURE(ownedFile(program, ordinaryUser, ordinaryUser, 0775, "#!/bin/sh\n"));
    ASSERT_NO_FATAL_FAILURE(ownedFile(theirs, otherUser, otherUser, 0755, "theirs"));
    for (const QString& f : {tool, viewer, mine, program, theirs})
        ASSERT_NO_FATAL_FAILURE(ownFoldersDownTo(h, f, ordinaryUser, 0775));

    AsAnOrdinaryUser ordinary(ordinaryUser, ordinaryUser);
    ASSERT_TRUE(ordinary.ok());
    const UninstallPaths paths = UninstallPaths::underRoot(root);
    ASSERT_EQ(paths.userUid, ordinaryUser);
    std::atomic<bool> stop{false};
    mavrel::filescan::DiskScanner sizer;
    const auto result = ApplicationScanner::scanNow(paths, {}, stop, &sizer);
    // An application's files, sorted, as one line.
    const auto files = [&](const QString& id) {
        QStringList out;
        const auto it = std::find_if(result.applications.begin(), result.applications.end(), [&](const auto& a) { return a.identifier() == id; });
        if (it != result.applications.end())
            for (const auto& f : it->binaries.files)
                out << f.path;
        out.sort();
        return out.join(" ").toStdString();
    };
    EXPECT_EQ(files("Tool"), tool.toStdString());
    EXPECT_EQ(files("Viewer"), viewer.toStdString());
    EXPECT_EQ(files("com.example.Mine"), (program + " " + mine).toStdString()) << "the user's entry without the user's program";
    EXPECT_EQ(files("Theirs"), "") << "another account's AppImage listed as the user's";
}
