#include "FileSwapRace.h"
#include "FileSizeLimit.h"
#include "tolvane/AtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;

namespace {

QByteArray native(const QString& p) { return QFile::encodeName(p); }

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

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
    EXPECT_EQ(statOf(path).st_mode & 07777, 0640u);

    ASSERT_EQ(::chmod(native(path).constData(), 0604), 0);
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
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"store.json"});
}

TEST(AtomicFile, RefusesLinksFoldersAndSpecialFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString victim = dir.filePath("victim");
    put(victim, "precious");

    const QString link = dir.filePath("link");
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
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("real/new")));
    EXPECT_EQ(contents(dir.filePath("real/store")), "inside");

    // A FIFO neither blocks the reader nor is replaced.
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0600), 0);
    EXPECT_EQ(atomicfile::read(fifo, 100).result.error, atomicfile::Error::notRegularFile);
    EXPECT_EQ(atomicfile::replace(fifo, "x").error, atomicfile::Error::notRegularFile);
    EXPECT_EQ(atomicfile::replace(dir.path(), "x").error, atomicfile::Error::notRegularFile);

    for (const QString& bad : {QString(), QStringLiteral("relative/file"), dir.path() + "/..", dir.path() + "/"})
        EXPECT_EQ(atomicfile::replace(bad, "x").error, atomicfile::Error::invalidPath) << bad.toStdString();

    EXPECT_EQ(contents(victim), "precious");
}

TEST(AtomicFile, CreatesOnlyTheLastFolderWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(atomicfile::replace(dir.filePath("state/file"), "x").error, atomicfile::Error::folderUnusable);
    EXPECT_TRUE(atomicfile::replace(dir.filePath("state/file"), "x", {.createFolder = true}).ok());
    EXPECT_EQ(contents(dir.filePath("state/file")), "x");
    EXPECT_FALSE(atomicfile::replace(dir.filePath("a/b/file"), "x", {.createFolder = true}).ok());
}

TEST(AtomicFile, ReadsTellMissingFromUnreadableAndOversized)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto missing = atomicfile::read(dir.filePath("none"), 10);
    EXPECT_TRUE(missing.result.ok());
    EXPECT_TRUE(missing.missing);
    EXPECT_TRUE(atomicfile::read(dir.filePath("nofolder/none"), 10).missing);

    put(dir.filePath("f"), "0123456789");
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
    const auto outcome = mavrel::testing::runSwapRace(dir.path(), target, elsewhere.filePath("shadow"), "{}", 1500,
                                                      [&] { return atomicfile::replace(target, "written").ok(); });
    EXPECT_GT(outcome.swaps, 0);
    EXPECT_GT(outcome.saved + outcome.refused, 0);
    EXPECT_EQ(outcome.victimChanges, QString());
}

namespace {
QStringList entriesOf(const QString& folder) { return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name); }
} // namespace

// Runs a case once through openat2 and once through the component walk of kernels without it.
class AtomicFileResolvers : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { atomicfile::testing::useComponentWalk(GetParam()); }
    void TearDown() override { atomicfile::testing::useComponentWalk(false); }
};

// A full disk (the file-size limit stands in for it): small and large contents alike fail, the old file stays
// whole and no temporary file is left.
TEST(AtomicFile, AFullDiskKeepsTheOldFileAndReportsTheFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("store.json");
    put(path, "old contents");
    for (const qsizetype size : {qsizetype(100), qsizetype(64 * 1024)}) {
        atomicfile::Result result;
        {
            mavrel::testing::ScopedFileSizeLimit full(16);
            ASSERT_TRUE(full.active());
            result = atomicfile::replace(path, QByteArray(size, 'n'));
        }
        EXPECT_EQ(result.error, atomicfile::Error::ioError) << size;
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_EQ(contents(path), "old contents") << size;
        EXPECT_EQ(entriesOf(dir.path()), QStringList{"store.json"}) << size;
    }
    ASSERT_TRUE(atomicfile::replace(path, QByteArray(100, 'n')).ok());
    EXPECT_EQ(contents(path), QByteArray(100, 'n'));
}

// A link at any folder of the path, not only the last, is refused for writing and reading: a swapped parent
// folder must not lead the writer into another tree.
TEST_P(AtomicFileResolvers, ALinkAtAnyFolderOfThePathIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere/sub"));
    put(dir.filePath("elsewhere/sub/victim"), "precious");
    ASSERT_EQ(::symlink(native(dir.filePath("elsewhere")).constData(), native(dir.filePath("parent")).constData()), 0);

    // Each refusal names the link.
    const QString named = "\"" + dir.filePath("parent") + "\" on the way is a symbolic link";
    for (const atomicfile::Result& r : {atomicfile::replace(dir.filePath("parent/sub/victim"), "x"), atomicfile::replace(dir.filePath("parent/sub/new"), "x"),
                                        atomicfile::replace(dir.filePath("parent/sub/made/new"), "x", {.createFolder = true}),
                                        atomicfile::read(dir.filePath("parent/sub/victim"), 100).result}) {
        EXPECT_EQ(r.error, atomicfile::Error::folderUnusable) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(named)) << r.message.toStdString();
    }
    EXPECT_EQ(contents(dir.filePath("elsewhere/sub/victim")), "precious");
    EXPECT_EQ(entriesOf(dir.filePath("elsewhere/sub")), QStringList{"victim"});

    // The same tree reached without the link is fine.
    EXPECT_TRUE(atomicfile::replace(dir.filePath("elsewhere/sub/victim"), "x").ok());
    EXPECT_EQ(atomicfile::read(dir.filePath("elsewhere/sub/victim"), 100).bytes, "x");
}

// Links below the folder are followed while they stay inside it; one leading out, by an absolute target or by
// climbing with "..", is refused.
TEST_P(AtomicFileResolvers, OpeningBeneathAFolderNeverLeavesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("root/devices/d0"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("root/class"));
    put(dir.filePath("root/devices/d0/value"), "inside");
    put(dir.filePath("outside"), "outside");
    const auto link = [&](const char* target, const char* at) {
        ASSERT_EQ(::symlink(target, native(dir.filePath(at)).constData()), 0) << at;
    };
    link("../devices/d0", "root/class/d0");
    link("../../outside", "root/class/up");
    link(native(dir.filePath("outside")).constData(), "root/class/absolute");
    link(native(dir.filePath("root/devices/d0/value")).constData(), "root/class/absoluteInside");

    const int root = ::open(native(dir.filePath("root")).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    const auto readBeneath = [&](const char* relative) -> QByteArray {
        const int fd = atomicfile::openBeneath(root, relative, O_RDONLY);
        if (fd < 0)
            return "<refused>";
        auto bytes = atomicfile::readToEnd(fd, 100);
        ::close(fd);
        return bytes.value_or("<unreadable>");
    };
    EXPECT_EQ(readBeneath("class/d0/value"), "inside");
    EXPECT_EQ(readBeneath("devices/d0/../d0/value"), "inside");
    EXPECT_EQ(readBeneath("class/up"), "<refused>");
    EXPECT_EQ(readBeneath("class/absolute"), "<refused>");
    EXPECT_EQ(readBeneath("class/absoluteInside"), "<refused>");
    EXPECT_EQ(readBeneath("../outside"), "<refused>");
    EXPECT_EQ(readBeneath("/etc/hostname"), "<refused>");
    ::close(root);
}

INSTANTIATE_TEST_SUITE_P(Resolvers, AtomicFileResolvers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ComponentWalk" : "Openat2"; });

// The target is swapped for another file after the contents were written: the writer must notice the other inode
// and leave the newcomer alone.
TEST(AtomicFile, ATargetSwappedWhileWritingIsLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("store.json");
    put(path, "old");
    const auto result = atomicfile::replace(path, "new", {}, [&](atomicfile::Step step, const QByteArray&) {
                                                   if (step != atomicfile::Step::written)
                                                       return;
                                                   put(dir.filePath("other"), "swapped in");
                                                   ASSERT_EQ(::rename(native(dir.filePath("other")).constData(), native(path).constData()), 0);
                                               });
    EXPECT_EQ(result.error, atomicfile::Error::targetChanged);
    EXPECT_EQ(contents(path), "swapped in");
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"store.json"});
}

// A new file must not replace one that appeared at its name at the last moment (after every check).
TEST(AtomicFile, ANewFileNeverReplacesOneThatAppearedBeforeTheRename)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("store.json");
    const auto result = atomicfile::replace(path, "new", {}, [&](atomicfile::Step step, const QByteArray&) {
                                                   if (step == atomicfile::Step::aboutToRename)
                                                       put(path, "appeared");
                                               });
    EXPECT_EQ(result.error, atomicfile::Error::targetChanged);
    EXPECT_EQ(contents(path), "appeared");
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"store.json"});
}

// Someone who can write to the folder puts another file under the temporary name: that file is never renamed
// over the target.
TEST(AtomicFile, AForgedTemporaryFileIsNeverRenamedOverTheTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("store.json");
    put(path, "old");
    const auto result = atomicfile::replace(path, "new", {}, [&](atomicfile::Step step, const QByteArray& temporary) {
                                                   if (step != atomicfile::Step::written)
                                                       return;
                                                   put(dir.filePath("forged"), "forged");
                                                   ASSERT_EQ(::rename(native(dir.filePath("forged")).constData(),
                                                                      native(dir.filePath(QString::fromLocal8Bit(temporary))).constData()),
                                                             0);
                                               });
    EXPECT_EQ(result.error, atomicfile::Error::targetChanged);
    EXPECT_EQ(contents(path), "old");
}
