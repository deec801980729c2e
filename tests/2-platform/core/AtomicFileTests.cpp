/*
 * Checks the atomic file writer and reader on real files inside temporary folders. Each test sets
 * up a path, calls replace or read, and then looks at the disk with helpers that do not use the
 * code under test. Refusals are checked twice over where it matters: by the error returned and by
 * the files behind the path being unchanged. The last test repeats the link check while the target
 * is being changed during the saves.
 */
#include "FileSwapRace.h"
#include "mavrel/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::platform;

namespace {

// The result is a temporary, so its constData() may be passed straight to a system call but not
// kept beyond that statement.
QByteArray native(const QString& p) { return QFile::encodeName(p); }

// The marker text makes a file that cannot be opened differ from an empty one in a comparison.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// It returns void because the ASSERT macros need that; a failure leaves this helper but not the
// test that called it.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Uses lstat, so a link would be described as itself and not as its target.
struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(native(path).constData(), &st), 0) << path.toStdString();
    return st;
}

} // namespace

TEST(AtomicFile, CreatesAndReplacesKeepingOwnerAndMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("store.json");

    ASSERT_TRUE(atomicfile::replace(path, "one", {.newFileMode = 0640}).ok());
    EXPECT_EQ(contents(path), "one");
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits.
    EXPECT_EQ(statOf(path).st_mode & 07777, 0640u);

    // 0604 differs from the 0640 used at creation, so finding it after the second save shows that
    // the mode was taken from the file being replaced.
    ASSERT_EQ(::chmod(native(path).constData(), 0604), 0);
    // Giving a file to another owner needs privileges, so ownership is checked only when running
    // as root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(native(path).constData(), 65534, 65534), 0);
    }
    const auto inode = statOf(path).st_ino;
    const auto r = atomicfile::replace(path, "two");
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(contents(path), "two");
    const auto st = statOf(path);
    EXPECT_NE(st.st_ino, inode); // replaced, never rewritten in place
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (::geteuid() == 0) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    // The listing includes hidden entries, so a temporary file left behind by either save would
    // show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"store.json"});
}

TEST(AtomicFile, RefusesLinksFoldersAndSpecialFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString victim = dir.filePath("victim");
    put(victim, "precious");

    const QString link = dir.filePath("link");
    // The link leads to an ordinary file, so the refusal can only come from the link itself.
    ASSERT_EQ(::symlink(native(victim).constData(), native(link).constData()), 0);
    EXPECT_EQ(atomicfile::replace(link, "x").error, atomicfile::Error::notRegularFile);
    EXPECT_EQ(atomicfile::read(link, 100).result.error, atomicfile::Error::notRegularFile);

    // A symlinked folder is refused for writing and for reading, even to create a new file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    put(dir.filePath("real/store"), "inside");
    ASSERT_EQ(::symlink(native(dir.filePath("real")).constData(), native(dir.filePath("folderlink")).constData()), 0);
    EXPECT_EQ(atomicfile::replace(dir.filePath("folderlink/store"), "x").error, atomicfile::Error::folderUnusable);
    EXPECT_EQ(atomicfile::replace(dir.filePath("folderlink/new"), "x").error, atomicfile::Error::folderUnusable);
    EXPECT_EQ(atomicfile::read(dir.filePath("folderlink/store"), 100).result.error, atomicfile::Error::folderUnusable);
    // The error alone would not show that nothing was created through the link, so the real folder
    // is checked too.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("real/new")));
    EXPECT_EQ(contents(dir.filePath("real/store")), "inside");

    // A FIFO neither blocks the reader nor is replaced.
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0600), 0);
    EXPECT_EQ(atomicfile::read(fifo, 100).result.error, atomicfile::Error::notRegularFile);
    EXPECT_EQ(atomicfile::replace(fifo, "x").error, atomicfile::Error::notRegularFile);
    EXPECT_EQ(atomicfile::replace(dir.path(), "x").error, atomicfile::Error::notRegularFile);

    // In order: an empty path, a relative one, one ending in ".." and one with a trailing slash.
    // The same folder without the slash is a valid path and fails above for its type instead.
    for (const QString& bad : {QString(), QStringLiteral("relative/file"), dir.path() + "/..", dir.path() + "/"})
        EXPECT_EQ(atomicfile::replace(bad, "x").error, atomicfile::Error::invalidPath) << bad.toStdString();

    EXPECT_EQ(contents(victim), "precious");
}

TEST(AtomicFile, CreatesOnlyTheLastFolderWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Without the option a missing folder is an error, and the option then creates it. In the last
    // case both "a" and "a/b" are missing, which is one level too many.
    EXPECT_EQ(atomicfile::replace(dir.filePath("state/file"), "x").error, atomicfile::Error::folderUnusable);
    EXPECT_TRUE(atomicfile::replace(dir.filePath("state/file"), "x", {.createFolder = true}).ok());
    EXPECT_EQ(contents(dir.filePath("state/file")), "x");
    EXPECT_FALSE(atomicfile::replace(dir.filePath("a/b/file"), "x", {.createFolder = true}).ok());
}

TEST(AtomicFile, ReadsTellMissingFromUnreadableAndOversized)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file is a successful read with the missing flag set, so callers must check the
    // flag as well as ok().
    auto missing = atomicfile::read(dir.filePath("none"), 10);
    EXPECT_TRUE(missing.result.ok());
    EXPECT_TRUE(missing.missing);
    // For a read a missing folder counts as a missing file, while replace reports it as
    // folderUnusable.
    EXPECT_TRUE(atomicfile::read(dir.filePath("nofolder/none"), 10).missing);

    put(dir.filePath("f"), "0123456789");
    // The limit is inclusive: 10 bytes pass a limit of 10. With a limit of 9 the read fails and
    // returns no bytes, not the first 9.
    auto exact = atomicfile::read(dir.filePath("f"), 10);
    EXPECT_TRUE(exact.result.ok());
    EXPECT_FALSE(exact.missing);
    EXPECT_EQ(exact.bytes, "0123456789");
    auto big = atomicfile::read(dir.filePath("f"), 9);
    EXPECT_EQ(big.result.error, atomicfile::Error::tooLarge);
    EXPECT_TRUE(big.bytes.isEmpty());
}

// The target is swapped between a decoy file and a symlink to a victim outside the folder while the writer saves.
// The victim must come out exactly as it went in: same contents, owner and mode.
TEST(AtomicFile, SwappingTheTargetNeverReachesTheVictim)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
    const QString target = dir.filePath("store.json");
    // The callback tells the helper whether each save succeeded; a refusal is an accepted outcome,
    // because the target may be a link at that moment.
    const auto outcome = mavrel::testing::runSwapRace(dir.path(), target, elsewhere.filePath("shadow"), "{}", 1500,
                                                      [&] { return atomicfile::replace(target, "written").ok(); });
    // Without at least one swap and one attempted save, an unchanged victim would prove nothing.
    EXPECT_GT(outcome.swaps, 0);
    EXPECT_GT(outcome.saved + outcome.refused, 0);
    EXPECT_EQ(outcome.victimChanges, QString());
}
