// The user's cache kept on a second drive through the user's own link: cleaned where no one else may change the
// folder it leads to, left alone (a folder behind a link) where someone else may.
#include "ChildTest.h"
#include "OwnershipSupport.h"
#include "ScanTree.h"

#include "mavrel/clean/CleanDeletion.h"
#include "mavrel/clean/CleanScanner.h"
#include "mavrel/clean/ScanGapsNotice.h"

#include <mavrel/filescan/MetadataQuery.h>

#include <tolvane/Dispatch.h>

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::clean;

namespace {

QStringList linkedOffered(const CleanItemSet& items)
{
    QStringList out;
    for (const auto& i : items) {
        if (i->file())
            out << i->file()->path();
        out << linkedOffered(i->children());
    }
    return out;
}

} // namespace

// As root in a mount namespace of the test's own: a tmpfs stands for the second drive, its cache folder 0775 of
// group 4300. That group is the user's (root here) private group: the cache is offered and cleaned. Shared with uid 4242:
// the cache is a folder behind a link, nothing of it is offered, and a selection naming it removes nothing.
TEST(CleanLinkedCache, ACacheOnASecondDriveIsCleanedOnlyWhereNoOneElseMayChangeIt)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second drive and another group need root";
    constexpr gid_t driveGroup = 4300;
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "a group shared with another user" : "the user's private group");
        mavreltest::FakeNames names;
        names.user("root", 0, driveGroup);
        if (shared)
            names.account("other", 4242, driveGroup);
        const mavreltest::UseNames groups(names);
        ScanTree t;
        t.folder("usr/share/applications");
        t.folder("home/user/Downloads");
        t.folder("var/log");
        t.folder("drive");
        ASSERT_EQ(::chmod(t.inside("").constData(), 0755), 0);
        ASSERT_EQ(::mount("tmpfs", t.inside("drive").constData(), "tmpfs", 0, "mode=0755"), 0) << std::strerror(errno);
        struct Unmount {
            QByteArray at;
            ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
        } unmount{t.inside("drive")};
        t.folder("drive/cache/org.example.Editor");
        t.file("drive/cache/org.example.Editor/blob", 4096);
        for (const char* f : {"drive/cache", "drive/cache/org.example.Editor"}) {
            ASSERT_EQ(::chown(t.inside(f).constData(), 0, driveGroup), 0);
            ASSERT_EQ(::chmod(t.inside(f).constData(), 0775), 0);
        }
        t.link(t.inside("drive/cache"), "home/user/.cache");
        const CleanPaths paths = CleanPaths::underRoot(t.root());

        auto scanner = std::make_shared<CleanScanner>(paths, [] { return std::make_shared<mavrel::filescan::WalkMetadataQuery>(); },
                                                      [] { return std::vector<MailAccount>{}; });
        scanner->start();
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(20000)));
        const QStringList offered = linkedOffered(scanner->groups().at(CleanScanGroup::userCache));
        const QString cached = paths.cache + "/org.example.Editor";
        EXPECT_EQ(offered.contains(cached), !shared) << offered.join(", ").toStdString();
        EXPECT_EQ(scanner->gaps().foldersBehindLinks > 0, shared) << scanner->gaps().description().toStdString();
        // The link is the user's own: what it leads to is named, and why it is not read.
        const QString notice = scanGapsNotice(scanner->gaps());
        EXPECT_EQ(notice.contains("the folder \"" + QFile::decodeName(t.inside("drive/cache")) +
                                  "\" may be changed by another user or group, so it is not read"),
                  shared)
            << notice.toStdString();
        EXPECT_FALSE(notice.contains("not yours")) << notice.toStdString();

        // Whatever was offered, a selection naming the cache's folder (as a stale one would).
        const auto guardedRemove = [&](const QString& p, const mavrel::platform::RemovalRules& rules) {
            if (!p.startsWith(t.root() + "/"))
                return mavrel::platform::RemovalResult{false, "outside the test folder"};
            return mavrel::platform::removeItemWith(p, rules);
        };
        const DeletionReport report = deleteCleanPaths({cached}, paths, nullptr, guardedRemove);
        EXPECT_EQ(report.deleted.contains(cached), !shared);
        EXPECT_EQ(QFileInfo::exists(QFile::decodeName(t.inside("drive/cache/org.example.Editor/blob"))), shared);
        EXPECT_TRUE(QFileInfo(QFile::decodeName(t.inside("drive/cache"))).isDir());
    }
}

// The user's cache folder a link of the user's own that leads round in a loop: the notice says so.
TEST(CleanLinkedCache, ALoopOfLinksIsToldAsALoop)
{
    ScanTree t;
    t.folder("usr/share/applications");
    t.folder("home/user/Downloads");
    t.folder("var/log");
    for (const char* f : {"", "home", "home/user"})
        ASSERT_EQ(::chmod(t.inside(f).constData(), 0755), 0);
    t.link(".cache", "home/user/.cache");
    const CleanPaths paths = CleanPaths::underRoot(t.root());
    auto scanner = std::make_shared<CleanScanner>(paths, [] { return std::make_shared<mavrel::filescan::WalkMetadataQuery>(); },
                                                  [] { return std::vector<MailAccount>{}; });
    scanner->start();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::milliseconds(20000)));
    const QString notice = scanGapsNotice(scanner->gaps());
    EXPECT_TRUE(notice.contains("the links on the way to \"" + paths.cache + "\" lead round in a loop, so it is not read")) << notice.toStdString();
    EXPECT_FALSE(notice.contains("not yours")) << notice.toStdString();
}
