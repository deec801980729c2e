#include "PlatformTestSupport.h"

#include "mavrel/platform/SysFs.h"
#include "tolvane/AtomicFile.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::platform;
using platformtest::writeFile;

TEST(PlatformSystemRoot, MapsAbsolutePathsIntoThePrefix)
{
    EXPECT_EQ(SystemRoot().path("/sys/class"), "/sys/class");
    EXPECT_EQ(SystemRoot("/tmp/x/").path("/sys/class"), "/tmp/x/sys/class");
    EXPECT_EQ(SystemRoot("/tmp/x").path("proc/stat"), "/tmp/x/proc/stat");
    EXPECT_TRUE(SystemRoot("").isRealMachine());
    EXPECT_FALSE(SystemRoot("/tmp/x").isRealMachine());
}

TEST(PlatformSystemRoot, ScopedRootRestoresThePreviousDefault)
{
    const SystemRoot before = SystemRoot::current();
    {
        ScopedSystemRoot scope(SystemRoot("/tmp/fixture"));
        EXPECT_EQ(SystemRoot::current().prefix(), "/tmp/fixture");
    }
    EXPECT_EQ(SystemRoot::current(), before);
}

TEST(PlatformSysFs, ReadersTrimAndRejectMalformedValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SystemRoot root(dir.path());
    writeFile(dir.path(), "/a", "  42\n");
    writeFile(dir.path(), "/hex", "0x1F\n");
    writeFile(dir.path(), "/neg", "-1250000\n");
    writeFile(dir.path(), "/bad", "12abc\n");
    writeFile(dir.path(), "/empty", "");
    writeFile(dir.path(), "/dt", QByteArray("Board 5\0", 8));

    EXPECT_EQ(sysfs::readText(root, "/a"), QString("42"));
    EXPECT_EQ(sysfs::readText(root, "/empty"), QString(""));
    EXPECT_EQ(sysfs::readText(root, "/dt"), QString("Board 5"));
    EXPECT_EQ(sysfs::readText(root, "/missing"), std::nullopt);
    EXPECT_EQ(sysfs::readInt(root, "/a"), 42);
    EXPECT_EQ(sysfs::readInt(root, "/hex"), 31);
    EXPECT_EQ(sysfs::readInt(root, "/neg"), -1250000);
    EXPECT_EQ(sysfs::readUInt(root, "/neg"), std::nullopt);
    EXPECT_EQ(sysfs::readInt(root, "/bad"), std::nullopt);
    EXPECT_EQ(sysfs::readInt(root, "/empty"), std::nullopt);
}

TEST(PlatformSysFs, OversizedFilesAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.path(), "/big", QByteArray(100, 'x'));
    const SystemRoot root(dir.path());
    EXPECT_EQ(sysfs::readBytes(root, "/big", 99), std::nullopt);
    ASSERT_TRUE(sysfs::readBytes(root, "/big", 100).has_value());
    EXPECT_EQ(sysfs::readBytes(root, "/big", 100)->size(), 100);
}

// A FIFO or a folder where a value file is expected reads as nothing, at once.
TEST(PlatformSysFs, SpecialFilesReadAsNothingWithoutBlocking)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SystemRoot root(dir.path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_EQ(sysfs::readBytes(root, "/fifo"), std::nullopt);
    EXPECT_EQ(sysfs::readText(root, "/fifo"), std::nullopt);
    EXPECT_EQ(sysfs::readBytes(root, "/folder"), std::nullopt);
    EXPECT_EQ(sysfs::readBytes(SystemRoot(), "/dev/null"), std::nullopt);
}

TEST(PlatformSysFs, CpuListsAndSizes)
{
    struct Case {
        const char* text;
        QList<int> expected;
    };
    const Case cases[] = {
        {"0-3,8,10-11", {0, 1, 2, 3, 8, 10, 11}},
        {"0", {0}},
        {"5,1-2\n", {1, 2, 5}},
        {"", {}},
        {"3-1", {}},        // reversed range
        {"0-x", {}},        // garbage
        {"0-9999999", {}},  // absurd range is refused, not expanded
        {"1,,2", {}},
    };
    // Many ranges that are each allowed must not add up to a huge list either.
    QString many;
    for (int i = 0; i < 200; ++i)
        many += QStringLiteral("0-60000,");
    many += QStringLiteral("1");
    EXPECT_EQ(sysfs::parseCpuList(many), QList<int>{});
    EXPECT_EQ(sysfs::parseCpuList(QStringLiteral("0-%1").arg(sysfs::maximumCpuListEntries - 1)).size(), sysfs::maximumCpuListEntries);
    for (const auto& c : cases)
        EXPECT_EQ(sysfs::parseCpuList(c.text), c.expected) << c.text;

    EXPECT_EQ(sysfs::parseSize("48K"), 48u * 1024);
    EXPECT_EQ(sysfs::parseSize("12288K"), 12u * 1024 * 1024);
    EXPECT_EQ(sysfs::parseSize("2M"), 2u * 1024 * 1024);
    EXPECT_EQ(sysfs::parseSize("4096"), 4096u);
    EXPECT_EQ(sysfs::parseSize("K"), std::nullopt);
    EXPECT_EQ(sysfs::parseSize("-4K"), std::nullopt);
}

TEST(PlatformSysFs, KeyValueFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.path(), "/etc/os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID='12'\nID=debian\nID=other\nbroken line\n");
    const auto kv = sysfs::readKeyValues(SystemRoot(dir.path()), "/etc/os-release", '=');
    EXPECT_EQ(kv.at("NAME"), "Debian GNU/Linux");
    EXPECT_EQ(kv.at("VERSION_ID"), "12");
    EXPECT_EQ(kv.at("ID"), "debian"); // first occurrence wins
    EXPECT_EQ(kv.size(), 3u);
    EXPECT_TRUE(sysfs::readKeyValues(SystemRoot(dir.path()), "/missing", '=').empty());
}

TEST(PlatformSysFs, MountFieldEscapesAreUndoneOnlyWhenWellFormed)
{
    const struct {
        QString field;
        QString expected;
    } cases[] = {
        {"/media/My\\040Disk", "/media/My Disk"},
        {"/a\\011b\\012c\\134d", "/a\tb\nc\\d"},
        {"/ends\\040", "/ends "},
        {"\\040\\040", "  "},
        {"/plain", "/plain"},
        {"", ""},
        // Short, non-octal, signed, blank-padded or out-of-byte escapes stay as written.
        {"/short\\04", "/short\\04"},
        {"/lone\\", "/lone\\"},
        {"/nine\\089", "/nine\\089"},
        {"/sign\\-12", "/sign\\-12"},
        {"/plus\\+12", "/plus\\+12"},
        {"/blank\\ 12", "/blank\\ 12"},
        {"/big\\777", "/big\\777"},
        // A decoded backslash does not start a second escape.
        {"/x\\134040", "/x\\040"},
        {"/caf\u00e9\\040x", "/caf\u00e9 x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sysfs::unescapeMountField(c.field), c.expected) << c.field.toStdString();
}

// sysfs links (class → devices) keep working, but a link that leads out of the root's /sys is not followed: the
// reading is simply absent. Both through openat2 and through the component walk of older kernels.
TEST(PlatformSysFs, ValuesUnderSysAreReadOnlyBeneathSys)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SystemRoot root(dir.path());
    writeFile(dir.path(), "/sys/devices/pci0/net/eth0/mtu", "1500\n");
    writeFile(dir.path(), "/secret", "outside\n");
    writeFile(dir.path(), "/etc/os-release", "ID=fixture\n");
    QDir().mkpath(dir.path() + "/sys/class/net");
    QDir().mkpath(dir.path() + "/sys/class/dmi/id");
    const auto link = [&](const QByteArray& target, const QString& at) {
        ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(dir.path() + at).constData()), 0) << at.toStdString();
    };
    link("../../devices/pci0/net/eth0", "/sys/class/net/eth0");
    link("../../../../secret", "/sys/class/dmi/id/product_name");
    link(QFile::encodeName(dir.path() + "/secret"), "/sys/class/dmi/id/board_name");
    link("../secret", "/etc/release-link");

    for (const bool walk : {false, true}) {
        tolvane::atomicfile::testing::useComponentWalk(walk);
        EXPECT_EQ(sysfs::readInt(root, "/sys/class/net/eth0/mtu"), 1500) << walk;
        EXPECT_FALSE(sysfs::readText(root, "/sys/class/dmi/id/product_name")) << walk;
        EXPECT_FALSE(sysfs::readText(root, "/sys/class/dmi/id/board_name")) << walk;
        EXPECT_FALSE(sysfs::readText(root, "/sys/../secret")) << walk;
        // Outside /sys the readers follow links as before (/etc/os-release is often one).
        EXPECT_EQ(sysfs::readText(root, "/etc/release-link"), "outside") << walk;
    }
    tolvane::atomicfile::testing::useComponentWalk(false);
}
