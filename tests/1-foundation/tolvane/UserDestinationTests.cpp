#include "tolvane/AtomicFile.h"
#include "tolvane/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;

namespace {

QByteArray nativeName(const QString& p) { return QFile::encodeName(p); }

QByteArray bytesAt(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct stat linkStat(uid_t owner)
{
    struct stat st {};
    st.st_mode = S_IFLNK | 0777;
    st.st_uid = owner;
    return st;
}

struct stat folderStat(uid_t owner, mode_t mode)
{
    struct stat st {};
    st.st_mode = S_IFDIR | mode;
    st.st_uid = owner;
    return st;
}

} // namespace

TEST(UserDestination, OnlyLinksNoOneElseCouldPlaceAreTrusted)
{
    const uid_t user = 1000, other = 1001;
    struct Case {
        const char* name;
        struct stat link;
        struct stat folder;
        bool trusted;
    };
    const Case cases[] = {
        {"own link in own folder", linkStat(user), folderStat(user, 0755), true},
        {"root's link in root's folder", linkStat(0), folderStat(0, 0755), true},
        {"own link in root's folder", linkStat(user), folderStat(0, 0755), true},
        {"another user's link", linkStat(other), folderStat(user, 0755), false},
        {"own link in another user's folder", linkStat(user), folderStat(other, 0755), false},
        {"own link in a folder others may write", linkStat(user), folderStat(user, 0757), false},
        {"own link in a folder the group may write", linkStat(user), folderStat(user, 0775), false},
        {"own link in a shared sticky folder", linkStat(user), folderStat(0, 01777), false},
        {"not a link", folderStat(user, 0755), folderStat(user, 0755), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(atomicfile::trustedLink(c.link, c.folder, user), c.trusted) << c.name;
}

// The folders on the way to a user's link's target, and that target.
TEST(UserDestination, OnlyFoldersNoOneElseMayWriteLeadToTheUsersOwnTarget)
{
    const uid_t user = 1000, other = 1001;
    struct stat file = folderStat(user, 0644);
    file.st_mode = S_IFREG | 0644;
    struct stat rootsFile = file;
    rootsFile.st_uid = 0;
    struct Case {
        const char* name;
        struct stat item;
        bool onTheWay; // writableByUserAlone
        bool target;   // usersOwnTarget
    };
    const Case cases[] = {
        {"the user's folder", folderStat(user, 0755), true, true},
        {"the user's private folder", folderStat(user, 0700), true, true},
        {"root's folder", folderStat(0, 0755), true, false},
        {"another user's folder", folderStat(other, 0700), false, false},
        {"the user's folder the group may write", folderStat(user, 0775), false, false},
        {"the user's folder others may write", folderStat(user, 0757), false, false},
        {"root's sticky folder all may write", folderStat(0, 01777), false, false},
        {"the user's sticky folder all may write", folderStat(user, 01777), false, false},
        {"the user's file", file, false, true},
        {"root's file", rootsFile, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mavrel::paths::writableByUserAlone(c.item, user), c.onTheWay) << c.name;
        EXPECT_EQ(mavrel::paths::usersOwnTarget(c.item, user), c.target) << c.name;
    }
}

// The layout under a temporary folder: "home" (0755) holds the user's links, "shared" a folder anyone may write,
// "data/docs" the real folder the links lead to, with a file of the user's in it.
TEST(UserDestination, ExportsFollowTheUsersOwnLinksAndNoOneElses)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        const char* destination;                    // below the temporary folder
        std::function<void(const QString& base)> prepare; // after the common layout
        bool written;
        bool needsRoot = false;
    };
    const auto link = [](const QString& target, const QString& at) {
        ASSERT_EQ(::symlink(nativeName(target).constData(), nativeName(at).constData()), 0) << at.toStdString();
    };
    const Case cases[] = {
        {"a real folder", "data/docs/mine.pdf", [](const QString&) {}, true},
        {"the user's relative link", "home/Documents/mine.pdf",
         [&](const QString& b) { link("../data/docs", b + "/home/Documents"); }, true},
        {"a chain of the user's links", "home/Docs/mine.pdf",
         [&](const QString& b) {
             link("../data/docs", b + "/home/Documents");
             link("Documents", b + "/home/Docs");
         },
         true},
        {"the user's link into a folder of the user's that others may write", "home/Documents/mine.pdf",
         [&](const QString& b) {
             link("../data/docs", b + "/home/Documents");
             ASSERT_EQ(::chmod(nativeName(b + "/data").constData(), 0777), 0);
         },
         false},
        {"a link in a folder anyone may write", "shared/out/mine.pdf",
         [&](const QString& b) { link("../data/docs", b + "/shared/out"); }, false},
        {"a link deeper, behind a trusted one", "home/Documents/open/sub/mine.pdf",
         [&](const QString& b) {
             ASSERT_TRUE(QDir(b).mkpath("data/open"));
             ASSERT_EQ(::chmod(nativeName(b + "/data/open").constData(), 0777), 0);
             link("../data", b + "/home/Documents");
             link("../docs", b + "/data/open/sub");
         },
         false},
        {"the file itself a link", "home/mine.pdf", [&](const QString& b) { link("../data/docs/mine.pdf", b + "/home/mine.pdf"); },
         false},
        {"another user's link", "home/Documents/mine.pdf",
         [&](const QString& b) {
             link("../data/docs", b + "/home/Documents");
             ASSERT_EQ(::lchown(nativeName(b + "/home/Documents").constData(), 65534, 65534), 0);
         },
         false, true},
        {"the user's link in another user's folder", "home/Documents/mine.pdf",
         [&](const QString& b) {
             link("../data/docs", b + "/home/Documents");
             ASSERT_EQ(::chown(nativeName(b + "/home").constData(), 65534, 65534), 0);
         },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue; // ownership by another user needs chown; CI runs these as root
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString base = dir.path();
        ASSERT_TRUE(QDir(base).mkpath("home"));
        ASSERT_TRUE(QDir(base).mkpath("shared"));
        ASSERT_TRUE(QDir(base).mkpath("data/docs"));
        ASSERT_EQ(::chmod(nativeName(base + "/home").constData(), 0755), 0);
        ASSERT_EQ(::chmod(nativeName(base + "/shared").constData(), 0777), 0);
        ASSERT_EQ(::chmod(nativeName(base + "/data").constData(), 0755), 0);
        ASSERT_EQ(::chmod(nativeName(base + "/data/docs").constData(), 0755), 0);
        writeBytes(base + "/data/docs/mine.pdf", "before");
        c.prepare(base);

        const auto result = files::writeUserDestination(base + "/" + c.destination, "after");
        EXPECT_EQ(result.ok(), c.written) << result.message.toStdString();
        EXPECT_EQ(bytesAt(base + "/data/docs/mine.pdf"), c.written ? QByteArray("after") : QByteArray("before"));
    }
}

// A relative destination is taken from the working folder, as the dialogs' answers are.
TEST(UserDestination, ARelativeDestinationIsMadeAbsolute)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto result = files::writeUserDestination("report.pdf", "x");
    QDir::setCurrent(before);
    EXPECT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(bytesAt(dir.filePath("report.pdf")), "x");
}

// The folder's sync after the rename fails: the new contents are in place, so the outcome is "written, not
// durable", never a failure that would have the caller report a lost write.
TEST(AtomicFileDurability, AFailedFolderSyncAfterTheRenameStillCountsAsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("store.json");
    writeBytes(path, "old");
    struct Case {
        int syncError;
        atomicfile::Error error;
        bool durable;
    };
    for (const Case& c : {Case{0, atomicfile::Error::none, true}, Case{EIO, atomicfile::Error::notDurable, false}}) {
        atomicfile::testing::failFolderSync(c.syncError);
        const auto result = atomicfile::replace(path, QByteArray("new ") + QByteArray::number(c.syncError));
        atomicfile::testing::failFolderSync(0);
        EXPECT_EQ(result.error, c.error) << c.syncError;
        EXPECT_TRUE(result.ok()) << c.syncError;
        EXPECT_EQ(result.durable(), c.durable) << c.syncError;
        EXPECT_EQ(result.message.isEmpty(), c.durable) << c.syncError;
        EXPECT_EQ(bytesAt(path), QByteArray("new ") + QByteArray::number(c.syncError));
    }
    // The rest of the writer's refusals stay failures.
    EXPECT_FALSE(atomicfile::replace(dir.filePath("missing/x"), "x").ok());
}
