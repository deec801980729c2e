#include "mavrel/platform/FileRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel::platform;

namespace {

// Removes only inside the test's own folder, whatever the rule under test would allow.
RemovalResult removeInside(const QTemporaryDir& dir, const QString& path)
{
    if (!path.startsWith(dir.path() + "/")) {
        ADD_FAILURE() << "refusing to remove outside the test folder: " << path.toStdString();
        return {false, "outside"};
    }
    return removeItem(path);
}

void touchRemovalFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(FileRemoval, PathsThatAreRefusedBeforeAnythingIsTouched)
{
    for (const char* p : {"", "relative", "/", "/home", "/a/../b", "/a/./b", "/a//b", "/a/b/"})
        EXPECT_TRUE(refusalForPath(p).has_value()) << p;
    EXPECT_FALSE(refusalForPath("/home/u").has_value());
}

TEST(FileRemoval, LinksAreRemovedAsThemselvesAndNeverFollowed)
{
    QTemporaryDir dir, outside;
    touchRemovalFile(outside.path() + "/keep/precious.txt");
    touchRemovalFile(dir.path() + "/tree/a/file.txt");
    ASSERT_TRUE(QFile::link(outside.path() + "/keep", dir.path() + "/tree/a/escape"));
    ASSERT_TRUE(QFile::link(dir.path() + "/tree", dir.path() + "/tree/a/loop"));
    const RemovalResult r = removeInside(dir, dir.path() + "/tree");
    EXPECT_TRUE(r.removed) << r.failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/tree"));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/keep/precious.txt"));
}

TEST(FileRemoval, APathThroughALinkFailsAndSaysWhy)
{
    QTemporaryDir dir, outside;
    touchRemovalFile(outside.path() + "/victim/file.txt");
    ASSERT_TRUE(QFile::link(outside.path() + "/victim", dir.path() + "/swapped"));
    const RemovalResult r = removeInside(dir, dir.path() + "/swapped/file.txt");
    EXPECT_FALSE(r.removed);
    EXPECT_FALSE(r.failure.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/victim/file.txt"));
}

TEST(ProtectedLogs, TheJournalAndLoginRecordsAreNeverRemoved)
{
    // Paths relative to the system log folder; a pure rule, nothing is touched.
    const std::pair<const char*, bool> cases[] = {
        {"journal", true},          {"journal/abc/system.journal", true}, {"wtmp", true},   {"wtmp.1", true},     {"btmp", true},
        {"btmp.1.gz", true},        {"lastlog", true},                    {"faillog", true}, {"wtmp-20240101", true}, {"sub/wtmp", true},
        {"syslog.1", false},        {"journalctl.log.1", false},          {"apt/history.log.2.gz", false}, {"wtmpx.log", false},
        {"journal-old/x.1", false}, {"mylastlog.1", false},
    };
    for (const auto& [relative, kept] : cases)
        EXPECT_EQ(mavrel::platform::protectedLogRefusal(QString::fromUtf8(relative)).has_value(), kept) << relative;
}
