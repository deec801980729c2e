// The path resolver's rule of the folders others may change, for a walk on a user's behalf (ownEntriesOnly): such a
// folder gives the walk only the user's own entries.
#include "OwnershipSupport.h"

#include <mavrel/paths/Resolve.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel;

// Below the user's (ann's) own folder anyone may write, and a team's folder the other account (mal) may write,
// only ann's entries are gone through: mal's and root's are refused, named by whose they are; the right way round,
// ann's folder its private group may write (umask 002) gives mal's entry too, and so does a folder only ann may
// change. Without the rule, all are opened.
TEST(ResolveOwnEntries, AFolderOthersMayChangeGivesTheWalkOnlyTheUsersOwnEntries)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "other accounts' folders need chown";
    constexpr uid_t ann = 4200, mal = 4242;
    constexpr gid_t team = 4300;
    const mavreltest::UseNames names(mavreltest::FakeNames().user("root", 0, 0).user("ann", ann, ann).user("mal", mal, mal).group("team", team, {"ann", "mal"}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto folder = [&](const char* relative, uid_t owner, gid_t group, mode_t mode) {
        const QByteArray path = QFile::encodeName(dir.path()) + "/" + relative;
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path))) << relative;
        ASSERT_EQ(::chown(path.constData(), owner, group), 0) << relative;
        ASSERT_EQ(::chmod(path.constData(), mode), 0) << relative;
    };
    for (const char* shared : {"sticky", "anyone", "team", "private", "alone"}) {
        const std::string s(shared);
        const mode_t mode = s == "sticky" ? 01777 : s == "anyone" ? 0777 : s == "alone" ? 0700 : 02775;
        folder(shared, ann, s == "team" ? team : ann, mode);
        folder((s + "/mine").c_str(), ann, ann, 0755);
        folder((s + "/maldir/sub").c_str(), mal, mal, 0777);
        folder((s + "/maldir").c_str(), mal, mal, 0777);
        folder((s + "/rootdir").c_str(), 0, 0, 0755);
    }
    struct Case {
        const char* path; // below the test's folder
        std::optional<uid_t> refusedAs; // whose entry it is refused as; nothing: opened
        const char* where = ""; // the entry refused
    };
    const Case cases[] = {
        {"sticky/mine", {}},
        {"sticky/maldir", mal, "sticky/maldir"},
        {"sticky/maldir/sub", mal, "sticky/maldir"},
        {"sticky/rootdir", 0, "sticky/rootdir"},
        {"anyone/mine", {}},
        {"anyone/maldir", mal, "anyone/maldir"},
        {"team/mine", {}},
        {"team/maldir/sub", mal, "team/maldir"},
        // mal's own folder anyone may write, in a folder only ann may change: its entry is mal's.
        {"private/maldir/sub", mal, "private/maldir/sub"},
        {"private/maldir", {}},
        {"private/rootdir", {}},
        {"alone/maldir", {}},
    };
    const int base = ::open(QFile::encodeName(dir.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(base, 0);
    const unsigned rule = paths::noLinks | paths::beneath | paths::noMountCrossing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        paths::Refusal refusal;
        const int fd = paths::resolveOpen(base, c.path, O_PATH | O_DIRECTORY, rule | paths::ownEntriesOnly, ann, &refusal);
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        EXPECT_EQ(fd >= 0, !c.refusedAs);
        if (c.refusedAs) {
            EXPECT_EQ(error, ELOOP);
            EXPECT_EQ(refusal.reason, paths::Refusal::Reason::othersMayChange);
            EXPECT_EQ(refusal.owner, c.refusedAs);
            const std::string whose = *c.refusedAs == 0 ? "root" : "mal";
            EXPECT_EQ(paths::describe(refusal), "the folder \"" + std::string(c.where) + "\" belongs to another user (" + whose + "), so it is not followed");
        }
        const int any = paths::resolveOpen(base, c.path, O_PATH | O_DIRECTORY, rule, ann);
        EXPECT_GE(any, 0) << "opened without the rule";
        if (any >= 0)
            ::close(any);
    }
    ::close(base);
}

// With orKeptEntries the way also goes through an entry no one else may rename or replace: root's or the user's in a
// sticky folder of the user's or root's (root's folders in /tmp). Another account's entry there is still refused,
// and so is root's entry in a folder anyone may write that is not sticky, and anything in another account's folder.
TEST(ResolveOwnEntries, AWayGoesThroughWhatASharedFolderKeepsAndNothingElseOfAnothers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "other accounts' folders need chown";
    constexpr uid_t ann = 4200, mal = 4242;
    const mavreltest::UseNames names(mavreltest::FakeNames().user("root", 0, 0).user("ann", ann, ann).user("mal", mal, mal));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto folder = [&](const char* relative, uid_t owner, mode_t mode) {
        const QByteArray path = QFile::encodeName(dir.path()) + "/" + relative;
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path))) << relative;
        ASSERT_EQ(::chown(path.constData(), owner, owner), 0) << relative;
        ASSERT_EQ(::chmod(path.constData(), mode), 0) << relative;
    };
    folder("sticky", ann, 01777);
    folder("sticky/rootdir/mine", ann, 0755);
    folder("sticky/rootdir", 0, 0755);
    folder("sticky/maldir", mal, 0755);
    folder("anyone", ann, 0777);
    folder("anyone/rootdir", 0, 0755);
    folder("private", ann, 0700);
    folder("private/maldir/mine", ann, 0755);
    folder("private/maldir", mal, 0755);
    struct Case {
        const char* path;
        bool opened;
    };
    const Case cases[] = {
        {"sticky/rootdir", true},
        {"sticky/rootdir/mine", true},
        {"sticky/maldir", false},
        {"anyone/rootdir", false},
        {"private/maldir", true},
        {"private/maldir/mine", true},
    };
    const int base = ::open(QFile::encodeName(dir.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(base, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const int fd = paths::resolveOpen(base, c.path, O_PATH | O_DIRECTORY, paths::noLinks | paths::ownEntriesOnly | paths::orKeptEntries, ann);
        if (fd >= 0)
            ::close(fd);
        EXPECT_EQ(fd >= 0, c.opened);
    }
    ::close(base);
}
