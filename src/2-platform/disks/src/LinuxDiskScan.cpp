// The Linux scan: one graph of the machine's block devices from sysfs, the udev database and the mount table.
#include "mavrel/platform/disks/DiskManagement.h"
#include "mavrel/platform/SysFs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/statvfs.h>

#include <cctype>

using tolvane::Json;

namespace mavrel::platform {


namespace {
// A missing or unreadable file gives the same empty text as an empty one, so callers test for
// emptiness and then try their next source. At most 65536 bytes are read, and the trim drops the
// newline sysfs puts after a value.
QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(1 << 16)).trimmed();
}

// Parses decimal text. A missing file, an empty one or stray characters all give nullopt, so a
// caller can tell "not known" from a real 0.
std::optional<uint64_t> readU64(const QString& path)
{
    bool ok = false;
    const auto v = readText(path).toULongLong(&ok);
    return ok ? std::optional<uint64_t>(v) : std::nullopt;
}

// `devNum` is "major:minor" as sysfs writes it, so 8:1 reads /run/udev/data/b8:1. Without a udev
// database the table is empty, and callers fall back to sysfs or the mount table.
QHash<QString, QString> udevProperties(const QString& root, const QString& devNum)
{
    QHash<QString, QString> props;
    QFile f(root + QStringLiteral("/run/udev/data/b") + devNum);
    if (!f.open(QIODevice::ReadOnly))
        return props;
    for (const auto& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("E:")))
            continue;
        // The first "=" splits the line, so a value may hold more of them. For "E:ID_BUS=usb" it
        // is at index 8: the key is the 6 characters from index 2, the value starts at 9.
        // Requiring more than 2 drops lines with an empty key.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 2)
            props.insert(line.mid(2, eq - 2), line.mid(eq + 1));
    }
    return props;
}

// udev's encoded strings: "\xNN" stands for the byte NN; the bytes are UTF-8.
QString decodeUdevString(const QString& encoded)
{
    const QByteArray in = encoded.toUtf8();
    // Bytes are collected first and turned into text once at the end, because one character may
    // span several escapes: "\xc3\xa9" is a single letter, and decoding each byte alone would
    // spoil it.
    QByteArray out;
    out.reserve(in.size());
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (qsizetype i = 0; i < in.size(); ++i) {
        // The bound on i + 3 keeps both hex digits inside the input. A backslash that doesn't
        // start a full escape is copied as it stands.
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x' && hex(in[i + 2]) && hex(in[i + 3])) {
            out.append(static_cast<char>(in.mid(i + 2, 2).toInt(nullptr, 16)));
            // Together with the loop's own step this passes the four characters of the escape.
            i += 3;
            continue;
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

struct MountEntry {
    QString mountPoint;
    QString fsType;
    bool writable = false;
};

// First mount of each device number; a mount of the device's root wins over a bind mount of a subfolder.
QHash<QString, MountEntry> readMounts(const QString& root)
{
    QHash<QString, MountEntry> mounts;
    // Remembers which kind of mount was kept for a device, so that a root mount can replace an
    // earlier bind mount but not an earlier root mount.
    QHash<QString, bool> isRootMount;
    QFile f(root + QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return mounts;
    for (const auto& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto parts = line.split(QLatin1Char(' '));
        // The fields used by position are 2 (major:minor), 3 (the folder inside the file system),
        // 4 (mount point) and 5 (mount options), hence at least six.
        if (parts.size() < 6)
            continue;
        const QString dev = parts[2];
        const bool rootMount = parts[3] == QLatin1String("/");
        // If 8:2 is listed first with folder "/data" and then with "/", the second line replaces
        // the first. A third line for 8:2 is skipped whatever its folder.
        if (mounts.contains(dev) && (isRootMount.value(dev) || !rootMount))
            continue;
        MountEntry e;
        e.mountPoint = sysfs::unescapeMountField(parts[4]);
        // These are the options of this mount, so a file system mounted read-only here counts as
        // not writable. Splitting at commas matches "rw" as a whole word.
        e.writable = parts[5].split(QLatin1Char(',')).contains(QStringLiteral("rw"));
        // A varying number of optional fields follows the options, and a lone "-" ends them; the
        // type comes right after it. Without the dash the entry is kept with an empty type.
        const int dash = parts.indexOf(QStringLiteral("-"), 6);
        if (dash > 0 && dash + 1 < parts.size())
            e.fsType = parts[dash + 1];
        mounts.insert(dev, e);
        isRootMount.insert(dev, rootMount);
    }
    return mounts;
}

// One row ties a type name, as udev or the mount table gives it, to the names and traits it is
// shown with. `fsType` is the lookup key.
struct Personality {
    const char* fsType;
    const char* personality;
    const char* type;
    const char* visibleName;
    bool caseSensitive;
    bool journaled;
};
// Several types may share a personality, as ntfs and ntfs3 do. The list of known file systems then
// takes its record from the first such row, so row order matters when a second type is added.
const Personality kPersonalities[] = {
    {"ext4", "ext4", "ext4", "ext4", true, true},
    {"ext3", "ext3", "ext3", "ext3", true, true},
    {"ext2", "ext2", "ext2", "ext2", true, false},
    {"btrfs", "btrfs", "btrfs", "Btrfs", true, false},
    {"xfs", "xfs", "xfs", "XFS", true, true},
    {"f2fs", "f2fs", "f2fs", "F2FS", true, false},
    {"vfat", "MS-DOS", "msdos", "MS-DOS (FAT)", false, false},
    {"exfat", "ExFAT", "exfat", "ExFAT", false, false},
    {"ntfs", "NTFS", "ntfs", "NTFS", false, true},
    {"ntfs3", "NTFS", "ntfs", "NTFS", false, true},
    {"swap", "swap", "Linux Swap", "Linux Swap", false, false},
    {"iso9660", "ISO", "iso", "ISO 9660", false, false},
    {"udf", "UDF", "udf", "UDF", false, false},
    {"hfsplus", "Journaled HFS+", "hfs", "Mac OS Extended (Journaled)", false, true},
    {"apfs", "APFS", "apfs", "APFS", false, false},
};
// Members of a storage stack carry no file system of their own.
const char* const kStackTypes[] = {"crypto_LUKS", "LVM2_member", "linux_raid_member", "zfs_member", "bcache", "ddf_raid_member", "isw_raid_member"};

// Kept in lower case because the partition type is lowered before it is compared.
constexpr const char* kEspGuid = "c12a7328-f81f-11d2-ba4b-00a0c93ec93b";

// Packs 12 bits of major, 18 bits of minor and 2 bits of k into 32, so ids differ as long as the
// numbers fit those widths. For 8:1 and k = 1: 8 << 18 is 2097152, with the minor 2097153, shifted
// by two 8388612, plus k 8388613. The scan uses k = 1 for the media, 2 for the driver and 3 for
// the device.
uint32_t entryId(uint32_t major, uint32_t minor, uint32_t k)
{
    return (((major & 0xFFFu) << 18) | (minor & 0x3FFFFu)) << 2 | (k & 3u);
}

QString vgOfLvmUuid(const QString& dmUuid) // "LVM-" + vg(32) + lv(32)
{
    // The prefix takes 4 characters and the group 32, hence the minimum of 36. Other mappings,
    // such as "CRYPT-..." ones, and the empty uuid of a device outside device-mapper give an empty
    // text.
    return dmUuid.startsWith(QLatin1String("LVM-")) && dmUuid.size() >= 36 ? dmUuid.mid(4, 32) : QString();
}

// What one scan collects across devices: the paths it reads and the tables that later devices and the graph
// share.
struct LinuxScan {
    // Put before the absolute paths the scan reads; without a trailing slash, so the machine
    // itself is the empty text.
    QString root;
    QString classDir;
    QString blockDir;
    bool measureVolumes = true;
    QHash<QString, MountEntry> mounts;
    // This table and the next must be complete before the first device is described, since a
    // device looks up its parent and the devices stacked on it.
    QHash<QString, QString> wholeOf;  // partition → whole disk
    QHash<QString, QString> dmUuidOf; // device-mapper device → its uuid
    // Filled while devices are described, so it is complete only after the last one.
    QHash<QString, bool> vgEncrypted; // LVM group uuid → a physical volume lies on a LUKS mapping
    Json disks = Json::object();
    // Entries are keyed by the decimal text of their entryId, and "parent" holds the same number
    // as an integer.
    Json registry = Json::object();
    Json registryPaths = Json::object();
};

// One block device as the scan reads it before describing it.
struct LinuxBlockDevice {
    QString name;
    QString dir;
    // "major:minor"; the key into both the udev database and `mounts`.
    QString devNum;
    uint32_t major = 0;
    uint32_t minor = 0;
    bool isPartition = false;
    QString whole;
    // The disk's folder under /sys/block. A partition reads "queue" and "removable" here, because
    // those belong to the whole disk.
    QString wholeDir;
    // In bytes.
    uint64_t size = 0;
    QHash<QString, QString> udev;
    bool isDm = false;
    bool isMd = false;
};

// Every personality this backend knows is listed, mounted or not; other file-system types have no record.
Json knownLinuxFilesystems()
{
    Json filesystems = Json::array();
    QStringList personalitiesAdded;
    for (const auto& p : kPersonalities) {
        const QString name = QString::fromLatin1(p.personality);
        // NTFS comes up twice in the table, for ntfs and ntfs3, and is listed once.
        if (personalitiesAdded.contains(name))
            continue;
        personalitiesAdded << name;
        filesystems.push_back(Json{{"type", p.type}, {"personality", p.personality}, {"minimumSize", 0},
                                   {"userVisibleName", p.visibleName}, {"caseSensitive", p.caseSensitive},
                                   {"canBeFormatted", false}, {"supportsJournaling", p.journaled}});
    }
    return filesystems;
}

// The personality a file-system type is shown as; none for the members of a storage stack.
std::optional<QString> linuxFilesystemPersonality(const QString& fsType)
{
    for (const char* s : kStackTypes)
        if (fsType == QLatin1String(s))
            return std::nullopt;
    for (const auto& p : kPersonalities)
        if (fsType == QLatin1String(p.fsType))
            return QString::fromLatin1(p.personality);
    // A type without a row is shown under its own name, so an unfamiliar file system still gets
    // one.
    return fsType;
}

// Whole disk of each partition, from /sys/block/<disk>/<partition>.
QHash<QString, QString> linuxWholeDisksOfPartitions(const QString& blockDir)
{
    // Disk folders also hold subfolders such as "queue" and "holders"; the "partition" file tells
    // the partitions from them.
    QHash<QString, QString> wholeOf;
    for (const auto& disk : QDir(blockDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        for (const auto& part : QDir(blockDir + QLatin1Char('/') + disk).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
            if (QFileInfo::exists(blockDir + QLatin1Char('/') + disk + QLatin1Char('/') + part + QStringLiteral("/partition")))
                wholeOf.insert(part, disk);
    return wholeOf;
}

// None for devices the scan leaves out: empty loop devices, card readers without a card, orphan partitions.
std::optional<LinuxBlockDevice> readLinuxBlockDevice(const LinuxScan& scan, const QString& name)
{
    LinuxBlockDevice d;
    d.name = name;
    d.dir = scan.classDir + QLatin1Char('/') + name;
    d.devNum = readText(d.dir + QStringLiteral("/dev"));
    const auto sectors = readU64(d.dir + QStringLiteral("/size"));
    // A size of 0 means there is no medium behind the device, and a missing "dev" leaves nothing
    // to look it up by.
    if (d.devNum.isEmpty() || !sectors || *sectors == 0)
        return std::nullopt;
    const auto mm = d.devNum.split(QLatin1Char(':'));
    if (mm.size() != 2)
        return std::nullopt;
    d.major = mm[0].toUInt();
    d.minor = mm[1].toUInt();
    d.udev = udevProperties(scan.root, d.devNum);
    d.isPartition = QFileInfo::exists(d.dir + QStringLiteral("/partition"));
    // A whole disk is its own whole, so later steps can use `whole` and `wholeDir` without asking
    // which kind they have.
    d.whole = d.isPartition ? scan.wholeOf.value(name) : name;
    if (d.isPartition && d.whole.isEmpty())
        return std::nullopt;
    d.wholeDir = scan.blockDir + QLatin1Char('/') + d.whole;
    // The kernel counts "size" in 512-byte units whatever the disk's logical block size: 2048 is 1
    // MiB on a 4096-byte-sector disk too. A product that would overflow is capped at the largest
    // value.
    d.size = *sectors > UINT64_MAX / 512 ? UINT64_MAX : *sectors * 512;
    d.isDm = name.startsWith(QLatin1String("dm-"));
    d.isMd = name.startsWith(QLatin1String("md"));
    return d;
}

// Protocol, placement and partition scheme.
void describeLinuxBus(Json& n, const LinuxBlockDevice& d)
{
    const QString& name = d.name;
    const bool isLoop = name.startsWith(QLatin1String("loop"));
    const bool isVirtual = isLoop || d.isDm || d.isMd || name.startsWith(QLatin1String("zram")) || name.startsWith(QLatin1String("ram"));
    const QString bus = d.udev.value(QStringLiteral("ID_BUS"));
    // A disk behind a USB-to-SATA bridge may report the bus "ata" while its path still names USB.
    // The path is therefore checked as well, and the chain below asks for USB before "ata".
    const bool usb = bus == QLatin1String("usb") || d.udev.value(QStringLiteral("ID_PATH")).contains(QLatin1String("usb"));
    // USB disks count as removable even when the kernel's flag, which describes the medium, says
    // 0.
    const bool removable = readText(d.wholeDir + QStringLiteral("/removable")) == QLatin1String("1") || usb;

    QString protocol;
    if (isLoop)
        protocol = QStringLiteral("Disk Image");
    else if (name.startsWith(QLatin1String("nvme")))
        protocol = QStringLiteral("PCI-Express");
    else if (usb)
        protocol = QStringLiteral("USB");
    else if (bus == QLatin1String("ata"))
        protocol = QStringLiteral("SATA");
    else if (bus == QLatin1String("scsi"))
        protocol = QStringLiteral("SCSI");
    else if (name.startsWith(QLatin1String("mmcblk")))
        protocol = QStringLiteral("Secure Digital");
    else if (isVirtual || name.startsWith(QLatin1String("vd")) || name.startsWith(QLatin1String("xvd")))
        protocol = QStringLiteral("Virtual Interface");
    // When no case matched, the key is left out rather than set to an empty text.
    if (!protocol.isEmpty())
        n["protocol"] = protocol.toStdString();
    n["internal"] = !removable && !isLoop;
    n["removable"] = removable;
    n["network"] = name.startsWith(QLatin1String("nbd")) || name.startsWith(QLatin1String("rbd")) ||
                   d.udev.value(QStringLiteral("ID_PATH")).contains(QLatin1String("-ip-"));
    if (!d.isPartition) {
        n["virtual"] = isVirtual;
        const QString table = d.udev.value(QStringLiteral("ID_PART_TABLE_TYPE"));
        // 2 stands for GPT and 1 for an MBR table; -1 covers both no table and other kinds.
        n["partitionScheme"] = table == QLatin1String("gpt") ? 2 : table == QLatin1String("dos") ? 1 : -1;
    }
}

// File system, label, mount and volume figures, partition content. Answers the file-system type.
QString describeLinuxFilesystem(Json& n, Json& description, const LinuxScan& scan, const LinuxBlockDevice& d)
{
    const auto& udev = d.udev;
    QString fsType = udev.value(QStringLiteral("ID_FS_TYPE"));
    if (fsType.isEmpty() && scan.mounts.contains(d.devNum))
        fsType = scan.mounts.value(d.devNum).fsType; // no udev database (containers): the mounted type
    // Stack members such as crypto_LUKS get no "filesystem" key, yet their raw type is still
    // returned, because describeLinuxStack chooses its branch by it.
    if (!fsType.isEmpty())
        if (auto p = linuxFilesystemPersonality(fsType))
            n["filesystem"] = p->toStdString();
    for (const auto& p : kPersonalities)
        if (fsType == QLatin1String(p.fsType))
            n["journaled"] = p.journaled;
    // ID_FS_LABEL has blanks and other unsafe characters replaced ("My_Disk"); the encoded form keeps them.
    if (udev.contains(QStringLiteral("ID_FS_LABEL_ENC")))
        n["volumeName"] = decodeUdevString(udev.value(QStringLiteral("ID_FS_LABEL_ENC"))).toStdString();
    else if (udev.contains(QStringLiteral("ID_FS_LABEL")))
        n["volumeName"] = udev.value(QStringLiteral("ID_FS_LABEL")).toStdString();
    if (auto m = scan.mounts.find(d.devNum); m != scan.mounts.end()) {
        n["mountPoint"] = m->mountPoint.toStdString();
        n["writable"] = m->writable;
        // The `struct` keyword is needed: a function of the same name hides the type.
        struct statvfs st {};
        // The mount point is measured under the scan's root. When measuring is off or the call
        // fails, the three figures are absent while the mount point stays.
        if (scan.measureVolumes && ::statvfs((scan.root + m->mountPoint).toLocal8Bit().constData(), &st) == 0 && st.f_frsize > 0) {
            // As df reads them: used = blocks - free blocks; available = what an ordinary user may still take.
            n["volumeTotalSize"] = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
            n["freeSpace"] = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
            n["availableSpace"] = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
        }
    }
    // GPT gives a GUID here and MBR a number such as "0xef". Lowering the text makes the
    // comparison independent of how the GUID is written.
    const QString partType = udev.value(QStringLiteral("ID_PART_ENTRY_TYPE")).toLower();
    if (partType == QLatin1String(kEspGuid) || partType == QLatin1String("0xef")) {
        n["ioContent"] = "EFI";
        description["DAMediaContent"] = "EFI";
    } else if (!partType.isEmpty()) {
        description["DAMediaContent"] = partType.toStdString();
    }
    return fsType;
}

// Storage stacks: md sets and members, LVM volumes and physical volumes.
void describeLinuxStack(Json& n, LinuxScan& scan, const LinuxBlockDevice& d, const QString& fsType)
{
    const QString& name = d.name;
    if (d.isMd && QFileInfo::exists(d.dir + QStringLiteral("/md")))
        n["raid"] = Json{{"set", true}};
    // Holders are the devices built directly on top of this one, so the walk goes upwards:
    // partition, LUKS mapping, logical volume.
    const auto holders = QDir(d.dir + QStringLiteral("/holders")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    // Membership replaces the "set" mark above when an array is itself part of another array.
    for (const auto& h : holders)
        if (h.startsWith(QLatin1String("md")))
            n["raid"] = Json{{"member", true}};
    const QString myUuid = scan.dmUuidOf.value(name);
    // 4 + 32 + 32 = 68 characters make a full volume uuid; anything after them is ignored. This
    // test comes before the file-system ones, so a logical volume that holds LUKS is still
    // described as a volume, with its LUKS mapping showing up as a holder.
    if (myUuid.startsWith(QLatin1String("LVM-")) && myUuid.size() >= 68) {
        bool crypt = false;
        for (const auto& h : holders)
            crypt = crypt || scan.dmUuidOf.value(h).startsWith(QLatin1String("CRYPT-"));
        n["cs"] = Json{{"lv", myUuid.mid(36, 32).toStdString()}, {"lvg", myUuid.mid(4, 32).toStdString()}, {"encrypted", crypt ? 1 : 0}};
    } else if (fsType == QLatin1String("crypto_LUKS")) {
        // A LUKS partition whose opened mapping is an LVM physical volume stands for that physical volume,
        // so the drive shows the group's (encrypted) logical volumes in its place.
        for (const auto& h : holders) {
            if (!scan.dmUuidOf.value(h).startsWith(QLatin1String("CRYPT-")))
                continue;
            // For sda3 (LUKS) with dm-0 as its mapping and dm-1 as a volume on that, `h` is dm-0
            // and `inner` holds dm-1. sda3 then gets the pv "luks-sda3" and the group read from
            // dm-1's uuid.
            const auto inner = QDir(scan.classDir + QLatin1Char('/') + h + QStringLiteral("/holders")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
            for (const auto& lvDev : inner) {
                const QString vg = vgOfLvmUuid(scan.dmUuidOf.value(lvDev));
                // The first volume found settles the group; the others on the same mapping would
                // repeat it.
                if (!vg.isEmpty() && !n.contains("cs")) {
                    n["cs"] = Json{{"pv", (QStringLiteral("luks-") + name).toStdString()}, {"lvg", vg.toStdString()}};
                    scan.vgEncrypted.insert(vg, true);
                }
            }
        }
    } else if (fsType == QLatin1String("LVM2_member")) {
        // The group is learned from a volume active on this physical volume. Without one there is
        // no holder to ask, and no "cs" is written.
        QString vg;
        for (const auto& h : holders)
            if (vg.isEmpty())
                vg = vgOfLvmUuid(scan.dmUuidOf.value(h));
        if (!vg.isEmpty()) {
            n["cs"] = Json{{"pv", d.udev.value(QStringLiteral("ID_FS_UUID")).toStdString()}, {"lvg", vg.toStdString()}};
            // Here the physical volume is itself an opened LUKS mapping, so its whole group counts
            // as encrypted.
            if (myUuid.startsWith(QLatin1String("CRYPT-")))
                scan.vgEncrypted.insert(vg, true);
        }
    }
}

// A PCI vendor number as sysfs writes it ("0x1af4") in the PCI names' form ("1af4"); none for other text.
std::optional<QString> linuxPciVendorId(const QString& text)
{
    // Allows "0x" and one to four digits. This also turns away maker names such as "ATA", so a
    // caller may pass in any vendor text.
    if (!text.startsWith(QLatin1String("0x")) || text.size() < 3 || text.size() > 6)
        return std::nullopt;
    bool ok = false;
    const uint id = text.mid(2).toUInt(&ok, 16);
    // Neither 0 nor 0xFFFF is a usable vendor; the latter is what reading an absent PCI function
    // returns.
    if (!ok || id == 0 || id == 0xFFFF)
        return std::nullopt;
    // Padded to four digits, so "0x5ac" becomes "05ac".
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}

// Model, block size, rotation and maker of a whole disk.
void describeLinuxDiskHardware(Json& n, const LinuxBlockDevice& d)
{
    QString model = d.udev.value(QStringLiteral("ID_MODEL"));
    // udev puts underscores where the model has blanks. The sysfs texts used as fallbacks below
    // keep their blanks and are taken unchanged.
    model.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (model.isEmpty())
        model = readText(d.dir + QStringLiteral("/device/model"));
    if (model.isEmpty() && d.isDm)
        model = readText(d.dir + QStringLiteral("/dm/name"));
    // Without a model (md arrays, virtual disks) the drive goes by its kernel name, as lsblk lists it.
    if (model.isEmpty())
        model = d.name;
    if (!model.isEmpty())
        n["deviceName"] = model.toStdString();
    if (auto bs = readU64(d.wholeDir + QStringLiteral("/queue/logical_block_size")))
        n["blockSize"] = *bs;
    // A missing "rotational" file reads as empty and so counts as not solid state.
    n["solidState"] = readText(d.wholeDir + QStringLiteral("/queue/rotational")) == QLatin1String("0");
    QString vendor = d.udev.value(QStringLiteral("ID_VENDOR"));
    if (vendor.isEmpty())
        vendor = readText(d.dir + QStringLiteral("/device/vendor"));
    Json bus = Json::object();
    // "ATA" and PCI vendor numbers name no maker; a number is kept for the PCI names: a virtio disk's own
    // ("0x1af4"), else that of the PCI function an NVMe controller hangs off.
    if (!vendor.isEmpty() && vendor != QLatin1String("ATA") && !vendor.startsWith(QLatin1String("0x")))
        bus["Vendor Name"] = vendor.toStdString();
    auto pciVendor = linuxPciVendorId(vendor);
    // Also tried when `vendor` is a maker's name, so a disk can end up with both a name and an id.
    if (!pciVendor)
        pciVendor = linuxPciVendorId(readText(d.dir + QStringLiteral("/device/device/vendor")));
    if (pciVendor)
        bus["Vendor ID"] = pciVendor->toStdString();
    if (!bus.empty())
        n["busKeys"] = bus;
}

// The device's registry properties: serial number, firmware revision, unmap and S.M.A.R.T. support.
Json linuxDeviceProperties(const LinuxBlockDevice& d)
{
    Json characteristics = Json::object();
    QString serial = d.udev.value(QStringLiteral("ID_SERIAL_SHORT"));
    // The sources are tried in order until one gives a text; if none does, the serial number is
    // left out.
    if (serial.isEmpty())
        serial = readText(d.dir + QStringLiteral("/device/serial"));
    if (serial.isEmpty())
        serial = readText(d.dir + QStringLiteral("/serial")); // virtio keeps it on the block device
    if (!serial.isEmpty())
        characteristics["Serial Number"] = serial.toStdString();
    QString rev = d.udev.value(QStringLiteral("ID_REVISION"));
    if (rev.isEmpty())
        rev = readText(d.dir + QStringLiteral("/device/rev"));
    if (rev.isEmpty())
        rev = readText(d.dir + QStringLiteral("/device/firmware_rev"));
    if (!rev.isEmpty())
        characteristics["Product Revision Level"] = rev.toStdString();
    Json props = Json::object();
    if (!characteristics.empty())
        props["Device Characteristics"] = characteristics;
    // A kernel without this file gets no feature record at all, whereas a limit of 0 gives a
    // record with Unmap false.
    if (QFileInfo::exists(d.wholeDir + QStringLiteral("/queue/discard_max_bytes")))
        props["IOStorageFeatures"] = Json{{"Unmap", readU64(d.wholeDir + QStringLiteral("/queue/discard_max_bytes")).value_or(0) > 0},
                                          {"Barrier", readText(d.wholeDir + QStringLiteral("/queue/fua")) == QLatin1String("1")}};
    if (d.name.startsWith(QLatin1String("nvme")))
        props["NVMe SMART Capable"] = true;
    else if (d.udev.value(QStringLiteral("ID_ATA_FEATURE_SET_SMART")) == QLatin1String("1"))
        props["SMART Capable"] = true;
    return props;
}

// The registry entries of the device: device, driver and media for a whole disk, media for a partition.
void registerLinuxDevice(Json& n, Json& description, LinuxScan& scan, const LinuxBlockDevice& d)
{
    const std::string name = d.name.toStdString();
    // For sda (8:0) the media is 8388609, the driver 8388610 and the device 8388611; the media's
    // parent is the driver, and the driver's parent the device. sda1 (8:1) has the media 8388613
    // with sda's media as its parent.
    const uint32_t media = entryId(d.major, d.minor, 1);
    if (!d.isPartition) {
        const uint32_t driver = entryId(d.major, d.minor, 2), device = entryId(d.major, d.minor, 3);
        scan.registry[std::to_string(device)] = Json{{"class", "IOBlockStorageDevice"}, {"properties", linuxDeviceProperties(d)},
                                                     {"bsdName", name}};
        // The path of the counters is stored here, not their values, so a reader can fetch fresh
        // figures without another scan.
        scan.registry[std::to_string(driver)] = Json{{"class", "IOBlockStorageDriver"}, {"parent", device},
                                                     {"statFile", (d.wholeDir + QStringLiteral("/stat")).toStdString()}};
        scan.registry[std::to_string(media)] = Json{{"class", "IOMedia"}, {"parent", driver}, {"properties", Json{{"BSD Name", name}}}};
        const QString path = QStringLiteral("IOService:/block/") + d.name;
        scan.registryPaths[path.toStdString()] = device;
        description["DADevicePath"] = path.toStdString();
    } else {
        // The parent's id is computed from the disk's own numbers rather than looked up, so it
        // doesn't matter whether the disk was registered first. If they can't be read, the parent
        // is 0.
        const auto wholeMm = readText(d.wholeDir + QStringLiteral("/dev")).split(QLatin1Char(':'));
        const uint32_t parentMedia = wholeMm.size() == 2 ? entryId(wholeMm[0].toUInt(), wholeMm[1].toUInt(), 1) : 0;
        scan.registry[std::to_string(media)] = Json{{"class", "IOMedia"}, {"parent", parentMedia}, {"properties", Json{{"BSD Name", name}}}};
    }
    n["media"] = media;
}

void scanLinuxBlockDevice(LinuxScan& scan, const QString& name)
{
    const auto device = readLinuxBlockDevice(scan, name);
    if (!device)
        return;
    const LinuxBlockDevice& d = *device;
    Json n = Json::object();
    // Gathered apart from `n` because the file-system and registry steps below both add to it.
    Json description = {{"DAMediaBSDName", name.toStdString()}, {"DAMediaBSDMajor", d.major}, {"DAMediaBSDMinor", d.minor}};
    n["totalSize"] = d.size;
    n["ioKitSize"] = d.size;
    if (d.isPartition) {
        n["wholeDisk"] = d.whole.toStdString();
        // "start" is in 512-byte units like "size", so 2048 becomes byte offset 1048576.
        if (auto start = readU64(d.dir + QStringLiteral("/start")))
            n["start"] = *start * 512;
    }
    describeLinuxBus(n, d);
    // Must run before the stack step, which needs the type it returns.
    const QString fsType = describeLinuxFilesystem(n, description, scan, d);
    describeLinuxStack(n, scan, d, fsType);
    if (!d.isPartition)
        describeLinuxDiskHardware(n, d);
    registerLinuxDevice(n, description, scan, d);
    // This stores a copy, so it has to follow registerLinuxDevice, which still adds the device
    // path.
    n["description"] = description;
    scan.disks[name.toStdString()] = n;
}
} // namespace

// Works in passes: mounts, partition parents and device-mapper uuids first, then the devices, and
// last the encryption marks that depend on several devices.
Json scanLinuxDisks(const LinuxScanOptions& options)
{
    LinuxScan scan;
    // "/" becomes the empty text, so the paths appended below keep a single slash.
    scan.root = options.root.endsWith(QLatin1Char('/')) ? options.root.chopped(1) : options.root;
    scan.classDir = scan.root + QStringLiteral("/sys/class/block");
    scan.blockDir = scan.root + QStringLiteral("/sys/block");
    scan.measureVolumes = options.measureVolumes;
    scan.mounts = readMounts(scan.root);
    scan.wholeOf = linuxWholeDisksOfPartitions(scan.blockDir);

    const auto names = QDir(scan.classDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    // A pass of its own, because a device may need the uuid of one that sorts elsewhere: sda3 asks
    // for those of dm-0 and dm-1.
    for (const auto& name : names) {
        const QString uuid = readText(scan.classDir + QLatin1Char('/') + name + QStringLiteral("/dm/uuid"));
        if (!uuid.isEmpty())
            scan.dmUuidOf.insert(name, uuid);
    }
    // In name order dm-1 comes before sda3, so a volume can be described before its group is known
    // to be encrypted. The pass after this one makes up for that.
    for (const auto& name : names)
        scanLinuxBlockDevice(scan, name);

    // Logical volumes of a group whose physical volume lies on LUKS are encrypted.
    for (auto& [key, n] : scan.disks.items())
        if (n.contains("cs") && n["cs"].contains("lv") && scan.vgEncrypted.value(QString::fromStdString(n["cs"]["lvg"].get<std::string>())))
            n["cs"]["encrypted"] = 1;

    return Json{{"disks", scan.disks}, {"registry", scan.registry}, {"registryPaths", scan.registryPaths},
                {"filesystems", knownLinuxFilesystems()}, {"contentNames", Json{{"EFI", "EFI"}}}};
}

} // namespace mavrel::platform
