/*
 * Writes a small imitation of sysfs, the udev database and the mount table into a temporary
 * directory, scans it into a JSON graph of disks and checks what comes out. The same graph then
 * passes through the layers above: the disk management object that answers statistics queries, the
 * single disk that derives its used space, and the manager that turns scan results and rescans
 * into drives, a visible tree and recorded operations. Expected values follow from the numbers in
 * the imitation tree, so a change there has to be carried into several tests. The last two tests
 * leave the imitation and read the running machine, one of them only when asked to.
 */
#include "mavrel/storage/StorageManager.h"
#include "mavrel/storage/StorageServices.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/statvfs.h>
#include <unistd.h>

#include <mutex>

#include <gtest/gtest.h>

using namespace mavrel;
using tolvane::Json;

namespace {
// Writes one file below the root, replacing its earlier content. A failing ASSERT returns from
// this helper only: the test is marked as failed, but the caller goes on with the file missing.
void put(const QString& root, const QString& path, const QByteArray& text)
{
    const QString full = root + QLatin1Char('/') + path;
    // QFile::open creates the file but not its folders, so the parent path has to exist first.
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text reaches the disk at the latest when f is destroyed at the end of the function, so a
    // scan started after put returns sees the whole file.
    f.write(text);
}

// A small machine: a SATA SSD with a root file system, an EFI partition and an LVM physical volume whose
// logical volume carries XFS; an empty and a used loop device; an md set on a second disk.
void buildTree(const QString& r)
{
    // Both ids have 32 characters, because device mapper names an LVM volume "LVM-", the group id
    // and the volume id with no separator. Only the fixed length tells where the group id ends.
    const QByteArray vg = "0123456789abcdef0123456789abcdef", lv = "fedcba9876543210fedcba9876543210";
    // Size is in units of 512 bytes, whatever the logical block size of the disk: 1000000 here
    // means 512000000 bytes.
    auto dev = [&](const QString& name, const QByteArray& devnum, const QByteArray& sectors) {
        put(r, "sys/class/block/" + name + "/dev", devnum + "\n");
        put(r, "sys/class/block/" + name + "/size", sectors + "\n");
    };
    // Adds a partition in both views. The flat class directory holds its numbers; the folder
    // nested below the disk is what ties it to its parent, as in real sysfs.
    auto part = [&](const QString& disk, const QString& name, const QByteArray& devnum, const QByteArray& sectors, const QByteArray& start) {
        dev(name, devnum, sectors);
        put(r, "sys/class/block/" + name + "/partition", "1\n");
        put(r, "sys/class/block/" + name + "/start", start + "\n");
        put(r, "sys/block/" + disk + "/" + name + "/partition", "1\n");
    };
    dev("sda", "8:0", "1000000");
    put(r, "sys/block/sda/removable", "0\n");
    // On a real system sys/block/sda and sys/class/block/sda lead to the same directory. Here they
    // are separate folders, so a value that is wanted under both paths has to be written twice.
    put(r, "sys/block/sda/dev", "8:0\n");
    put(r, "sys/block/sda/queue/rotational", "0\n");
    put(r, "sys/block/sda/queue/logical_block_size", "512\n");
    put(r, "sys/block/sda/queue/discard_max_bytes", "2147450880\n");
    put(r, "sys/block/sda/queue/fua", "0\n");
    // In order: reads, merged reads, sectors read, milliseconds reading, then the same four for
    // writes. That makes 100 reads of 800 sectors and 50 writes of 400 sectors that took 30 ms.
    put(r, "sys/block/sda/stat", "  100 0 800 40 50 0 400 30 0 60 70 0 0 0 0\n");
    part("sda", "sda1", "8:1", "600000", "4096");
    part("sda", "sda2", "8:2", "2048", "2048");
    part("sda", "sda3", "8:3", "300000", "700000");
    // The name of the entry below holders is the link from a partition to the device built on it.
    // Sysfs has a symbolic link here; an empty folder of the same name serves the tests.
    QDir().mkpath(r + "/sys/class/block/sda3/holders/dm-0");
    dev("dm-0", "253:0", "290000");
    put(r, "sys/class/block/dm-0/dm/uuid", "LVM-" + vg + lv + "\n");
    put(r, "sys/class/block/dm-0/dm/name", "vg-data\n");
    // Encrypted LVM: sda4 is LUKS, its mapping dm-1 is a physical volume of the group holding dm-2.
    const QByteArray vg2 = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", lv2 = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    part("sda", "sda4", "8:4", "90000", "900000");
    QDir().mkpath(r + "/sys/class/block/sda4/holders/dm-1");
    dev("dm-1", "253:1", "89000");
    // The CRYPT-LUKS2 prefix marks the mapping as encrypted. Nothing on dm-2 itself says so; it
    // shows only by walking down from dm-2 to dm-1 and sda4.
    put(r, "sys/class/block/dm-1/dm/uuid", "CRYPT-LUKS2-0123-sda4_crypt\n");
    QDir().mkpath(r + "/sys/class/block/dm-1/holders/dm-2");
    dev("dm-2", "253:2", "88000");
    put(r, "sys/class/block/dm-2/dm/uuid", "LVM-" + vg2 + lv2 + "\n");
    // A size of zero is a loop device with no image attached. The manager test later gives this
    // one a size and takes it away again.
    dev("loop0", "7:0", "0");
    dev("loop1", "7:1", "2048");
    dev("sdb", "8:16", "500000");
    put(r, "sys/block/sdb/removable", "0\n");
    put(r, "sys/block/sdb/dev", "8:16\n");
    put(r, "sys/block/sdb/queue/rotational", "1\n");
    part("sdb", "sdb1", "8:17", "400000", "2048");
    QDir().mkpath(r + "/sys/class/block/sdb1/holders/md0");
    dev("md0", "9:0", "390000");
    // The empty md folder is what sets an md array apart from other block devices in this tree.
    QDir().mkpath(r + "/sys/class/block/md0/md");
    // A virtual disk holding ext4 without a partition map and without a udev record (as in containers).
    dev("vdb", "254:16", "8192");
    put(r, "sys/block/vdb/dev", "254:16\n");
    put(r, "sys/block/vdb/device/vendor", "0x1af4\n");
    put(r, "sys/class/block/vdb/device/vendor", "0x1af4\n");

    // Records of the udev database are named b<major>:<minor>, so each name here must match the
    // number passed to dev or part above; a mismatch would leave the disk without its properties.
    put(r, "run/udev/data/b8:0", "E:ID_BUS=ata\nE:ID_MODEL=Samsung_SSD_860_EVO\nE:ID_PART_TABLE_TYPE=gpt\nE:ID_SERIAL_SHORT=s3z1\nE:ID_REVISION=RVT04B6Q\nE:ID_ATA_FEATURE_SET_SMART=1\n");
    put(r, "run/udev/data/b8:1", "E:ID_FS_TYPE=ext4\nE:ID_FS_LABEL=root\n");
    put(r, "run/udev/data/b8:2", "E:ID_FS_TYPE=vfat\nE:ID_PART_ENTRY_TYPE=c12a7328-f81f-11d2-ba4b-00a0c93ec93b\n");
    put(r, "run/udev/data/b8:3", "E:ID_FS_TYPE=LVM2_member\nE:ID_FS_UUID=pv-uuid\n");
    // The plain label has lost its special characters to underscores, while the encoded one keeps
    // them as \x escapes. The bytes c3 a9 form one UTF-8 letter and must be joined before the text
    // is decoded. The ending \x5cx is a backslash followed by an ordinary x, so decoding must run
    // just once.
    put(r, "run/udev/data/b253:0", "E:ID_FS_TYPE=xfs\nE:ID_FS_LABEL=my_data__\nE:ID_FS_LABEL_ENC=my\\x20data\\x20\\xc3\\xa9\\x2f\\x5cx\n");
    put(r, "run/udev/data/b7:1", "E:ID_FS_TYPE=squashfs\n");
    put(r, "run/udev/data/b8:4", "E:ID_FS_TYPE=crypto_LUKS\n");
    put(r, "run/udev/data/b253:1", "E:ID_FS_TYPE=LVM2_member\n");
    put(r, "run/udev/data/b253:2", "E:ID_FS_TYPE=ext4\n");
    put(r, "run/udev/data/b8:16", "E:ID_BUS=usb\nE:ID_MODEL=Elements\nE:ID_VENDOR=WD\nE:ID_PART_TABLE_TYPE=dos\n");
    put(r, "run/udev/data/b8:17", "E:ID_FS_TYPE=linux_raid_member\n");
    put(r, "run/udev/data/b9:0", "E:ID_FS_TYPE=ext4\n");
    // Fields three to five are the device number, the mounted folder within the file system and
    // the mount point. Device 8:1 appears twice: with folder / as the root mount and with /srv as
    // a bind mount. The octal \040 stands for a space in a path, and the type after the dash is
    // the only source for the file system of vdb.
    put(r, "proc/self/mountinfo",
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 8:2 / /boot/efi rw,relatime - vfat /dev/sda2 rw\n"
        "24 22 253:0 / /media/my\\040data ro,relatime - xfs /dev/mapper/vg-data ro\n"
        "25 22 8:1 /srv /srv rw - ext4 /dev/sda1 rw\n"
        "26 22 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
        "27 22 254:16 / /mnt/vdb rw - ext4 /dev/vdb rw\n");
    // Stands for an installed operating system at /, the mount point of sda1, which the manager
    // test expects to have the role macSystem.
    put(r, "etc/os-release", "NAME=Test\n");
}
} // namespace

// Checks the raw graph first and the disk counters after it. The temporary directory has to live
// through the whole test, since the counters are read from its stat file long after the scan.
TEST(LinuxDiskScanTest, GraphFromSysfsUdevAndMountinfo)
{
    QTemporaryDir dir;
    buildTree(dir.path());
    const Json g = platform::scanLinuxDisks({dir.path(), false});
    const Json& disks = g["disks"];
    EXPECT_FALSE(disks.contains("loop0")); // an empty loop device is no disk
    ASSERT_TRUE(disks.contains("sda1"));
    EXPECT_EQ(disks["sda"]["partitionScheme"], 2);
    EXPECT_EQ(disks["sda"]["ioKitSize"], 1000000ull * 512);
    EXPECT_EQ(disks["sda"]["deviceName"], "Samsung SSD 860 EVO");
    EXPECT_EQ(disks["sda"]["protocol"], "SATA");
    EXPECT_EQ(disks["sda"]["solidState"], true);
    EXPECT_EQ(disks["sda1"]["wholeDisk"], "sda");
    EXPECT_EQ(disks["sda1"]["start"], 4096ull * 512);
    EXPECT_EQ(disks["sda1"]["mountPoint"], "/"); // the root mount wins over a bind mount of a folder
    EXPECT_EQ(disks["sda1"]["filesystem"], "ext4");
    // Follows from the partition type in the udev record, which is the GPT type of an EFI system
    // partition; the vfat file system alone would not tell.
    EXPECT_EQ(disks["sda2"]["ioContent"], "EFI");
    EXPECT_EQ(disks["dm-0"]["mountPoint"], "/media/my data");
    EXPECT_EQ(disks["dm-0"]["volumeName"], "my data \u00e9/\\x"); // the encoded label, decoded
    EXPECT_EQ(disks["sda1"]["volumeName"], "root");          // no encoded form: the plain one
    EXPECT_EQ(disks["dm-0"]["writable"], false);
    EXPECT_EQ(disks["dm-0"]["cs"]["lvg"], "0123456789abcdef0123456789abcdef");
    // The record of sda3 holds no group id. It is reached through the holder dm-0, whose device
    // mapper uuid starts with it.
    EXPECT_EQ(disks["sda3"]["cs"]["lvg"], "0123456789abcdef0123456789abcdef");
    // LVM2_member marks a physical volume, which cannot be mounted, so it must not show up as a
    // file system.
    EXPECT_FALSE(disks["sda3"].contains("filesystem"));
    EXPECT_EQ(disks["loop1"]["protocol"], "Disk Image");
    EXPECT_EQ(disks["md0"]["raid"]["set"], true);
    EXPECT_EQ(disks["sdb1"]["raid"]["member"], true);
    EXPECT_EQ(disks["sdb"]["protocol"], "USB");
    EXPECT_EQ(disks["sdb"]["internal"], false);
    EXPECT_EQ(disks["vdb"]["filesystem"], "ext4"); // from the mount table
    EXPECT_EQ(disks["vdb"]["busKeys"], (Json{{"Vendor ID", "1af4"}})); // a maker's number, no name of its own

    platform::DiskManagement dm(g);
    auto sda = platform::makeDiskRef(QStringLiteral("sda"));
    // Zero means that no media entry was found for the disk, hence the check before it is used for
    // statistics.
    const uint32_t media = dm.mediaEntryForDisk(sda);
    ASSERT_NE(media, 0u);
    auto counters = IOServiceDiskStatistics(dm, media);
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->at(DiskStatisticsType::readOperations), 100u);
    // Sectors become bytes: 800 * 512 = 409600.
    EXPECT_EQ(counters->at(DiskStatisticsType::readBytes), 800u * 512);
    // The kernel counts milliseconds and the statistics use nanoseconds, so 30 becomes 30000000.
    EXPECT_EQ(counters->at(DiskStatisticsType::writeTotalTime), 30u * 1'000'000);
    EXPECT_FALSE(counters->count(DiskStatisticsType::readErrors)); // the kernel keeps no such counter

    // The stat file stays open between readings and each reading sees the counters of that moment.
    put(dir.path(), "sys/block/sda/stat", "  150 0 900 40 55 0 400 30 0 60 70 0 0 0 0\n");
    // This works because put truncates and rewrites the same file. Had it put a new file in its
    // place, a descriptor kept open would still show the old counters.
    counters = IOServiceDiskStatistics(dm, media);
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->at(DiskStatisticsType::readOperations), 150u);
    EXPECT_EQ(counters->at(DiskStatisticsType::writeOperations), 55u);
    put(dir.path(), "sys/block/sda/stat", "garbage\n");
    // Text that cannot be parsed gives no result at all, neither zeros nor the counters of the
    // reading before.
    EXPECT_FALSE(IOServiceDiskStatistics(dm, media));
}

TEST(LinuxDiskScanTest, BlockStatTextParsesOrIsRefused)
{
    // An empty readOps means that the text must be refused. Both values are set or left out
    // together, since readBytes is read whenever readOps is present.
    struct Case {
        const char* text;
        std::optional<uint64_t> readOps, readBytes;
    };
    // Seven fields are refused and eight are enough, as the saturating row shows. In that row 2^64
    // - 1 sectors times 512 would wrap to 2^64 - 512, a plausible but false count; the parser has
    // to stop at UINT64_MAX.
    const std::vector<Case> cases{
        {"  100 0 800 40 50 0 400 30 0 60 70\n", 100, 800 * 512},             // 11 fields (older kernels)
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n", 1, 3 * 512},          // 17 fields
        {"18446744073709551615 0 18446744073709551615 0 0 0 0 0", UINT64_MAX, UINT64_MAX}, // saturates
        {"1 2 3 4 5 6 7\n", std::nullopt, std::nullopt},                      // too few
        {"1 2 x 4 5 6 7 8 9\n", std::nullopt, std::nullopt},                  // not a number
        {"1 2 3 4 -5 6 7 8 9\n", std::nullopt, std::nullopt},                 // signed
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = platform::parseBlockStat(c.text);
        ASSERT_EQ(parsed.has_value(), c.readOps.has_value()) << c.text;
        // The assertion above has matched refusal with an empty readOps, so past this point both
        // optionals of the case hold a value.
        if (!parsed)
            continue;
        EXPECT_EQ((*parsed)["Operations (Read)"].get<uint64_t>(), *c.readOps) << c.text;
        EXPECT_EQ((*parsed)["Bytes (Read)"].get<uint64_t>(), *c.readBytes) << c.text;
    }
}

// Space as df and statvfs define it: used = blocks - free blocks, free = free blocks, available = blocks available to
// an ordinary user (the reserve of ext file systems makes free and available differ).
TEST(LinuxDiskScanTest, VolumeSpaceFollowsStatvfs)
{
    QTemporaryDir dir;
    buildTree(dir.path());
    const Json g = platform::scanLinuxDisks({dir.path(), true});
    // The mount point / of sda1 is taken below the scan root, so its space is that of the real
    // file system holding the temporary directory, and the same folder is asked here.
    struct statvfs st {};
    ASSERT_EQ(::statvfs(QFile::encodeName(dir.path() + "/").constData(), &st), 0);
    const Json& root = g["disks"]["sda1"];
    // The block counts of statvfs are in units of f_frsize, not f_bsize; the two can differ.
    const uint64_t unit = st.f_frsize;
    EXPECT_EQ(root["volumeTotalSize"], uint64_t(st.f_blocks) * unit);
    // The folder's file system is in use by others: allow for a few blocks of change between the two reads.
    const auto near = [&](const Json& v, uint64_t expected) {
        const uint64_t got = v.get<uint64_t>();
        // The values are unsigned, so the smaller is taken from the larger; the other way round a
        // small difference would wrap to a huge one. With 4096-byte blocks the tolerance is 16
        // MiB.
        return (got > expected ? got - expected : expected - got) <= 4096 * unit;
    };
    EXPECT_TRUE(near(root["freeSpace"], uint64_t(st.f_bfree) * unit)) << root.dump();
    EXPECT_TRUE(near(root["availableSpace"], uint64_t(st.f_bavail) * unit)) << root.dump();

    Disk disk(platform::makeDiskRef(QStringLiteral("sda1")), QStringLiteral("sda1"));
    DiskContext context;
    context.dm = std::make_shared<platform::DiskManagement>(g);
    // The disk is filled from the graph scanned above, so its used space can be compared exactly,
    // without the tolerance.
    disk.update(context);
    ASSERT_TRUE(disk.usedSpace && disk.freeSpace);
    // Used space is counted from free, not available, blocks: with 100 blocks, 20 free and 15
    // available, 80 are used and not 85.
    EXPECT_EQ(*disk.usedSpace, root["volumeTotalSize"].get<uint64_t>() - root["freeSpace"].get<uint64_t>());
}

// Runs the manager over the same tree: a first pass with its roles and links, then a loop device
// that gains and loses its size while the drives stay as they are.
TEST(LinuxDiskScanTest, ManagerOverAFakeTree)
{
    QTemporaryDir dir;
    buildTree(dir.path());
    auto backend = std::make_shared<platform::LinuxDiskBackend>(platform::LinuxScanOptions{dir.path(), false});
    StorageManager manager(backend->diskManagement(), backend, StorageManager::Options::onDemand(dir.path()));
    manager.processInitialDisks();
    const auto drives = manager.drives.value();
    // Only sda, sdb and vdb count as drives. Mappings and the md array are reached through the
    // disks below them, and the loop device is a disk image.
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0]->id(), "sda");
    EXPECT_EQ(drives[2]->id(), "vdb");
    EXPECT_EQ(drives[2]->role, DiskRole::macData);
    EXPECT_EQ(drives[2]->type, DiskType::thirdPartyFs); // a file system without a partition map is not uninitialised
    EXPECT_TRUE(drives[2]->children.empty());
    EXPECT_EQ(drives[0]->smartCapability, Drive::SmartCapability::ata);
    // The udev record has the serial in lower case; the drive shows it in capitals.
    EXPECT_EQ(drives[0]->serial, "S3Z1");
    EXPECT_EQ(drives[0]->trimSupported, true);
    // No vendor property exists for sda, so the maker comes from the start of its model name,
    // while sdb has a vendor of its own.
    EXPECT_EQ(drives[0]->vendor, "Samsung");
    EXPECT_EQ(drives[1]->vendor, "WD");
    QStringList kids;
    for (const auto& c : drives[0]->children)
        kids << c->id();
    // Physical volumes give way to what they carry: sda3 to dm-0, and sda4 by way of dm-1 to dm-2.
    // The comparison covers the order too.
    EXPECT_EQ(kids, (QStringList{"dm-0", "dm-2", "sda1", "sda2"}));
    const auto all = manager.allDisks.value();
    EXPECT_EQ(all.at("sda1")->role, DiskRole::macSystem); // holds an operating system
    EXPECT_EQ(all.at("dm-0")->role, DiskRole::macData);
    EXPECT_EQ(std::dynamic_pointer_cast<CSVolume>(all.at("dm-0"))->isEncrypted, false);
    EXPECT_EQ(std::dynamic_pointer_cast<CSVolume>(all.at("dm-2"))->isEncrypted, true); // its group lies on LUKS
    EXPECT_EQ(all.at("sda2")->role, DiskRole::booter);
    EXPECT_FALSE(all.count("loop1"));
    const auto tree = manager.visibleDiskTree.value();
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0].children.size(), 3u); // the EFI partition is hidden

    // A new loop device and its removal: one appearance and one disappearance, nothing enters the tree.
    put(dir.path(), "sys/class/block/loop0/size", "4096\n");
    backend->rescan(QStringLiteral("loop0"));
    auto ops = manager.recordedOperations();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops.at("loop0"), StorageManager::DiskOperation::appear);
    // Nothing has been processed in between, so the new entry for loop0 replaces the recorded
    // appearance: one operation is kept for a name, the latest.
    backend->rescan(QStringLiteral("loop0")); // a second udev event for the same device
    EXPECT_EQ(manager.recordedOperations().at("loop0"), StorageManager::DiskOperation::changed);
    manager.processRecordedNow();
    put(dir.path(), "sys/class/block/loop0/size", "0\n");
    // The folder of loop0 is still there; the size of zero alone makes it disappear.
    backend->rescan(QStringLiteral("loop0"));
    EXPECT_EQ(manager.recordedOperations().at("loop0"), StorageManager::DiskOperation::disappear);
    manager.processRecordedNow();
    EXPECT_EQ(manager.drives.value().size(), 3u);
    EXPECT_FALSE(manager.allDisks.value().count("loop0"));
}

// Virtual and NVMe disks: the serial number virtio keeps on the block device itself (mode 0444, as lsblk's
// SERIAL reads it), and the maker named from the PCI vendor number where nothing else names it.
TEST(LinuxDiskScanTest, VirtioAndNvmeDisksGetTheirSerialAndPciMaker)
{
    // One disk for each case. The number in devnum serves as the dev file, as the name of the udev
    // record and as the device in the mount table, so the three agree.
    const struct {
        const char* name;
        QByteArray devnum;
        // Paths are relative to the folder of the block device. For NVMe the device link leads to
        // the controller, so the PCI vendor number lies one level deeper, at device/device/vendor.
        std::vector<std::pair<QString, QByteArray>> files;
        QByteArray udev;
        // Without a value the drive must have none either. The case sdf has plain text in
        // device/vendor, not a PCI number, so its maker comes from the model.
        std::optional<QString> serial, vendor;
    } cases[] = {
        {"vda", "254:0", {{"serial", "15966461101321945\n"}, {"device/vendor", "0x1af4\n"}}, {}, QStringLiteral("15966461101321945"),
         QStringLiteral("Red Hat, Inc.")},
        {"vdc", "254:32", {{"device/vendor", "0x1AF4\n"}}, {}, std::nullopt, QStringLiteral("Red Hat, Inc.")},
        {"nvme0n1", "259:0", {{"device/device/vendor", "0x144d\n"}, {"device/serial", "S4EWNF0M\n"}}, "E:ID_MODEL=Generic_NVMe\n",
         QStringLiteral("S4EWNF0M"), QStringLiteral("Samsung Electronics Co Ltd")},
        {"vde", "254:64", {{"device/vendor", "0xffff\n"}}, {}, std::nullopt, std::nullopt}, // no maker's number
        {"sdf", "8:80", {{"device/vendor", "ATA\n"}}, "E:ID_BUS=ata\nE:ID_MODEL=Crucial_CT500\n", std::nullopt, QStringLiteral("Crucial")},
    };
    for (const auto& c : cases) {
        // A fresh tree for each case keeps the disks apart, as exactly one drive is expected
        // below.
        QTemporaryDir dir;
        const QString r = dir.path();
        const QString name = QString::fromLatin1(c.name);
        put(r, "sys/class/block/" + name + "/dev", c.devnum + "\n");
        put(r, "sys/class/block/" + name + "/size", "8192\n");
        put(r, "sys/block/" + name + "/dev", c.devnum + "\n");
        for (const auto& [file, text] : c.files)
            put(r, "sys/class/block/" + name + "/" + file, text);
        // Without a udev record no file is written at all, so these cases also cover a disk that
        // udev knows nothing about.
        if (!c.udev.isEmpty())
            put(r, "run/udev/data/b" + QString::fromLatin1(c.devnum), c.udev);
        put(r, "proc/self/mountinfo", "27 1 " + c.devnum + " / / rw - ext4 /dev/" + QByteArray(c.name) + " rw\n");
        auto backend = std::make_shared<platform::LinuxDiskBackend>(platform::LinuxScanOptions{r, false});
        auto options = StorageManager::Options::onDemand(r);
        // Keys are lower case without 0x, so the case 0x1AF4 passes only if the number is
        // normalised before the lookup. As ffff has a name here, vde stays without a vendor only
        // if that number itself is refused.
        const std::map<QString, QString> pciNames = {{QStringLiteral("1af4"), QStringLiteral("Red Hat, Inc.")},
                                                     {QStringLiteral("144d"), QStringLiteral("Samsung Electronics Co Ltd")},
                                                     {QStringLiteral("ffff"), QStringLiteral("Illegal Vendor ID")}};
        // Holds pciNames by reference, which is declared before the manager and therefore outlives
        // it.
        options.pciVendorName = [&](const QString& id) -> std::optional<QString> {
            const auto it = pciNames.find(id);
            return it == pciNames.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        StorageManager manager(backend->diskManagement(), backend, options);
        manager.processInitialDisks();
        const auto drives = manager.drives.value();
        ASSERT_EQ(drives.size(), 1u) << c.name;
        EXPECT_EQ(drives[0]->serial, c.serial) << c.name;
        EXPECT_EQ(drives[0]->vendor, c.vendor) << c.name;
        EXPECT_EQ(drives[0]->mountPoint, QStringLiteral("/")) << c.name;
    }
}

// The disks of the running machine are unknown, so only rules that hold on each machine are
// checked, and a machine without disks passes as well.
TEST(LinuxDiskScanTest, ThisMachineGivesAWellFormedGraph)
{
    const Json g = platform::scanLinuxDisks();
    ASSERT_TRUE(g["disks"].is_object());
    for (auto it = g["disks"].begin(); it != g["disks"].end(); ++it) {
        // A partition must name a whole disk that is itself in the graph, or a lookup of its
        // parent would fail.
        if (it.value().contains("wholeDisk")) {
            EXPECT_TRUE(g["disks"].contains(it.value()["wholeDisk"].get<std::string>())) << it.key();
        }
    }
    // The manager over this machine runs a pass without crashing, whatever it finds.
    auto backend = std::make_shared<platform::LinuxDiskBackend>();
    StorageManager manager(backend->diskManagement(), backend, StorageManager::Options::onDemand());
    manager.processInitialDisks();
    for (const auto& d : manager.drives.value())
        EXPECT_TRUE(manager.allDisks.value().count(d->id()));
}

// Opt-in (MAVREL_REAL_LOOP_TEST=1, as root): attaches and detaches a real loop device while a manager runs.
TEST(LinuxDiskScanTest, RealLoopDeviceComesAndGoes)
{
    if (qgetenv("MAVREL_REAL_LOOP_TEST") != "1" || ::geteuid() != 0) {
        GTEST_SKIP() << "opt-in test";
    }
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("disk.img"));
    {
        // The inner block closes the file before losetup opens it. Resizing alone gives an image
        // of 8 MiB with no data in it.
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(8 * 1024 * 1024));
    }
    auto backend = std::make_shared<platform::LinuxDiskBackend>();
    StorageManager manager(backend->diskManagement(), backend, StorageManager::Options::onDemand());
    // The first pass comes before the attach, so that the loop device counts as new and is
    // recorded as an appearance.
    manager.processInitialDisks();
    const auto before = manager.drives.value().size();

    QProcess attach;
    attach.start(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image});
    ASSERT_TRUE(attach.waitForFinished(10000));
    // losetup prints the device path; "/dev/loop7" and its line break become "loop7", the name
    // under which operations are recorded.
    const QString loop = QString::fromLocal8Bit(attach.readAllStandardOutput()).trimmed().section(QLatin1Char('/'), -1);
    if (attach.exitCode() != 0 || loop.isEmpty()) {
        GTEST_SKIP() << "no loop device here";
    }
    // A failing ASSERT leaves the test early, and the guard then still detaches the device from
    // the machine.
    auto detach = qScopeGuard([&] { QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), QStringLiteral("/dev/") + loop}); });
    // The events come in through the main event loop, so it has to keep running while the test
    // waits, for 20 seconds at most.
    const bool appeared = tolvane::processMainEventsUntil([&] { return manager.recordedOperations().count(loop) > 0; }, std::chrono::seconds(20));
    ASSERT_TRUE(appeared);
    EXPECT_EQ(manager.recordedOperations().at(loop), StorageManager::DiskOperation::appear);
    manager.processRecordedNow();
    EXPECT_FALSE(manager.allDisks.value().count(loop)); // a disk image stays out of the model
    // The device is detached by hand next, so the guard must not do it a second time.
    detach.dismiss();
    ASSERT_EQ(QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), QStringLiteral("/dev/") + loop}), 0);
    const bool gone = tolvane::processMainEventsUntil(
        [&] {
            // A change may be recorded before the removal, so the wait ends only at the
            // disappearance. The count comes first because at throws for a missing name.
            auto ops = manager.recordedOperations();
            return ops.count(loop) && ops.at(loop) == StorageManager::DiskOperation::disappear;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(gone);
    manager.processRecordedNow();
    EXPECT_EQ(manager.drives.value().size(), before);
}
