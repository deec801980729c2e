#include "FileSizeLimit.h"

#include <tolvane/Bundle.h>
#include <tolvane/Files.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tolvane;

namespace {
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(FileOperations, TestsAndNames)
{
    EXPECT_TRUE(files::isWebScheme("https://x.org"));
    EXPECT_TRUE(files::isWebScheme("ftp://x.org"));
    EXPECT_FALSE(files::isWebScheme("HTTP://x.org")); // case as written
    EXPECT_FALSE(files::isWebScheme("file:///tmp"));
    EXPECT_FALSE(files::isWebScheme("/tmp/x"));
    EXPECT_EQ(files::filenameWithoutExtension("/a/b/report.tar.gz"), QStringLiteral("report.tar"));
    EXPECT_EQ(files::filenameWithoutExtension("/a/b/folder/"), QStringLiteral("folder"));
    EXPECT_EQ(files::filenameWithoutExtension("/a/.hidden"), QStringLiteral(".hidden"));
    EXPECT_EQ(files::temporaryURL("x"), QDir(QDir::tempPath()).filePath("x"));
    const QString u1 = files::uniqueTemporaryURL("f"), u2 = files::uniqueTemporaryURL("f");
    EXPECT_NE(u1, u2);
    EXPECT_EQ(QFileInfo(u1).fileName().size(), 36);
    EXPECT_EQ(QFileInfo(u1).dir().dirName(), QStringLiteral("f"));
}

TEST(FileOperations, ChangesOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt");
    writeAll(a, "new");
    writeAll(b, "old");
    files::replaceFile(b, a);
    EXPECT_EQ(readAll(b), "new");
    EXPECT_TRUE(files::fileExists(a)); // the source is kept
    files::replaceFile(b, b);          // itself: nothing
    EXPECT_EQ(readAll(b), "new");
    const QString c = dir.filePath("c.txt");
    files::replaceFile(c, a); // a missing target gets a copy
    EXPECT_EQ(readAll(c), "new");
    EXPECT_THROW(files::replaceFile(c, dir.filePath("missing")), FileError);
    EXPECT_EQ(readAll(c), "new");

    EXPECT_NO_THROW(files::removeFile(dir.filePath("missing")));
    files::removeFile(c);
    EXPECT_FALSE(files::fileExists(c));

    files::makeDirectory(a); // an existing file: nothing
    EXPECT_EQ(readAll(a), "new");
    files::makeDirectory(dir.filePath("x/y/z"));
    EXPECT_TRUE(QFileInfo(dir.filePath("x/y/z")).isDir());

    files::removeAllFiles(dir.path());
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
    EXPECT_THROW(files::removeAllFiles(dir.filePath("gone")), FileError);
}

TEST(FileOperations, MediaFiles)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("p.png");
    writeAll(png, QByteArray::fromHex("89504E470D0A1A0A0000000D49484452"));
    EXPECT_TRUE(files::isMediaFile(png));
    const QString text = dir.filePath("t.txt");
    writeAll(text, "hello");
    EXPECT_FALSE(files::isMediaFile(text));
    EXPECT_FALSE(files::isMediaFile(dir.filePath("missing.png")));
}

TEST(FileOperations, PerUserFolders)
{
    // The user's folders are this test's own: a folder resolved wrongly is never removed, nor one in a real home.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray dataWas = qgetenv("XDG_DATA_HOME"), cacheWas = qgetenv("XDG_CACHE_HOME");
    const bool dataSet = qEnvironmentVariableIsSet("XDG_DATA_HOME"), cacheSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
    const auto restore = qScopeGuard([&] {
        dataSet ? qputenv("XDG_DATA_HOME", dataWas) : qunsetenv("XDG_DATA_HOME");
        cacheSet ? qputenv("XDG_CACHE_HOME", cacheWas) : qunsetenv("XDG_CACHE_HOME");
    });
    const auto removeOwn = [&home](const QString& folder) {
        ASSERT_TRUE(folder.startsWith(home.path() + "/")) << folder.toStdString();
        QDir(folder).removeRecursively();
    };
    const auto name = files::bundleName();
    ASSERT_TRUE(name);
    const QString base = files::userAppSupportDirectory();
    EXPECT_EQ(base, home.filePath("data/") + *name);
    const QString deeper = files::userAppSupportDirectory("a/b");
    EXPECT_EQ(deeper, base + "/a/b");
    removeOwn(base);
    EXPECT_FALSE(files::fileExists(deeper)); // resolving creates neither
    EXPECT_EQ(files::makeUserAppSupportDirectory("a/b"), deeper);
    EXPECT_TRUE(QFileInfo(deeper).isDir());
    const QString cache = files::makeUserCacheDirectory();
    EXPECT_EQ(cache, home.filePath("cache/") + *name);
    EXPECT_TRUE(QFileInfo(cache).isDir());
    removeOwn(base);
    removeOwn(cache);

    const AppSupportError wrapped(AppSupportError::Kind::unableToCreateAppSupportDir,
                                  AppSupportError(AppSupportError::Kind::missingDir, missingBundleText).description());
    EXPECT_EQ(wrapped.description(), QStringLiteral("Unable to create Application Support directory: Directory not found: "
                                                    "Missing Bundle identifier or support directory"));
    EXPECT_STREQ(wrapped.what(), wrapped.description().toStdString().c_str());
}

// A copy that cannot be written in full (a full disk; the file-size limit stands in for it) throws and leaves the old
// target as it was, for small files as for large ones.
TEST(FileOperations, ACopyOntoAFullDiskThrowsAndKeepsTheOldTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("target.txt");
    writeAll(target, "old");
    for (const qsizetype size : {qsizetype(300), qsizetype(200 * 1024)}) {
        const QString source = dir.filePath(QStringLiteral("source-%1").arg(size));
        writeAll(source, QByteArray(size, 's'));
        mavrel::testing::ScopedFileSizeLimit full(16);
        ASSERT_TRUE(full.active());
        EXPECT_THROW(files::replaceFile(target, source), FileError) << size;
        EXPECT_EQ(readAll(target), "old") << size;
    }
}
