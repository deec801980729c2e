#include "mavrel/platform/disks/DiskManagement.h"
#include "mavrel/platform/SysFs.h"
#include "mavrel/platform/UdevMonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <cctype>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

using tolvane::Json;

namespace mavrel::platform {

// ---------------- Fixture backend ----------------

FixtureDiskBackend::FixtureDiskBackend(Json graph) : dm_(std::make_shared<DiskManagement>(std::move(graph))) {}

std::shared_ptr<FixtureDiskBackend> FixtureDiskBackend::fromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    auto j = Json::parse(f.readAll().toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return nullptr;
    return std::make_shared<FixtureDiskBackend>(std::move(j));
}

void FixtureDiskBackend::start(std::function<void(const DiskEvent&)> sink)
{
    {
        std::lock_guard lock(mutex_);
        sink_ = sink;
    }
    for (const auto& name : dm_->diskNames())
        sink(DiskEvent{DiskEventKind::appeared, makeDiskRef(name), {}});
}

void FixtureDiskBackend::stop()
{
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
}

void FixtureDiskBackend::send(DiskEventKind kind, const std::optional<QString>& name, const QStringList& keys)
{
    std::function<void(const DiskEvent&)> sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
    }
    if (sink)
        sink(DiskEvent{kind, makeDiskRef(name), keys});
}

void FixtureDiskBackend::applyGraph(Json graph, const QStringList& changed)
{
    const QStringList before = dm_->diskNames();
    dm_->setGraph(std::move(graph));
    const QStringList after = dm_->diskNames();
    for (const auto& n : before)
        if (!after.contains(n))
            send(DiskEventKind::disappeared, n);
    for (const auto& n : after)
        if (!before.contains(n))
            send(DiskEventKind::appeared, n);
        else if (changed.contains(n))
            send(DiskEventKind::changed, n);
}

// ---------------- Linux scan ----------------

namespace {
QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(1 << 16)).trimmed();
}

std::optional<uint64_t> readU64(const QString& path)
{
    bool ok = false;
    const auto v = readText(path).toULongLong(&ok);
    return ok ? std::optional<uint64_t>(v) : std::nullopt;
}

QHash<QString, QString> udevProperties(const QString& root, const QString& devNum)
{
    QHash<QString, QString> props;
    QFile f(root + QStringLiteral("/run/udev/data/b") + devNum);
    if (!f.open(QIODevice::ReadOnly))
        return props;
    for (const auto& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("E:")))
            continue;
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
    QByteArray out;
    out.reserve(in.size());
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x' && hex(in[i + 2]) && hex(in[i + 3])) {
            out.append(static_cast<char>(in.mid(i + 2, 2).toInt(nullptr, 16)));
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
    QHash<QString, bool> isRootMount;
    QFile f(root + QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return mounts;
    for (const auto& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto parts = line.split(QLatin1Char(' '));
        if (parts.size() < 6)
            continue;
        const QString dev = parts[2];
        const bool rootMount = parts[3] == QLatin1String("/");
        if (mounts.contains(dev) && (isRootMount.value(dev) || !rootMount))
            continue;
        MountEntry e;
        e.mountPoint = sysfs::unescapeMountField(parts[4]);
        e.writable = parts[5].split(QLatin1Char(',')).contains(QStringLiteral("rw"));
        const int dash = parts.indexOf(QStringLiteral("-"), 6);
        if (dash > 0 && dash + 1 < parts.size())
            e.fsType = parts[dash + 1];
        mounts.insert(dev, e);
        isRootMount.insert(dev, rootMount);
    }
    return mounts;
}

struct Personality {
    const char* fsType;
    const char* personality;
    const char* type;
    const char* visibleName;
    bool caseSensitive;
    bool journaled;
};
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

constexpr const char* kEspGuid = "c12a7328-f81f-11d2-ba4b-00a0c93ec93b";

uint32_t entryId(uint32_t major, uint32_t minor, uint32_t k)
{
    return (((major & 0xFFFu) << 18) | (minor & 0x3FFFFu)) << 2 | (k & 3u);
}

QString vgOfLvmUuid(const QString& dmUuid) // "LVM-" + vg(32) + lv(32)
{
    return dmUuid.startsWith(QLatin1String("LVM-")) && dmUuid.size() >= 36 ? dmUuid.mid(4, 32) : QString();
}
} // namespace

Json scanLinuxDisks(const LinuxScanOptions& options)
{
    const QString root = options.root.endsWith(QLatin1Char('/')) ? options.root.chopped(1) : options.root;
    const QString classDir = root + QStringLiteral("/sys/class/block");
    const QString blockDir = root + QStringLiteral("/sys/block");
    const auto mounts = readMounts(root);

    Json disks = Json::object();
    Json registry = Json::object();
    Json registryPaths = Json::object();
    Json filesystems = Json::array();
    QStringList personalitiesAdded;

    // Every personality this backend knows is listed, mounted or not; other file-system types have no record.
    for (const auto& p : kPersonalities) {
        const QString name = QString::fromLatin1(p.personality);
        if (personalitiesAdded.contains(name))
            continue;
        personalitiesAdded << name;
        filesystems.push_back(Json{{"type", p.type}, {"personality", p.personality}, {"minimumSize", 0},
                                   {"userVisibleName", p.visibleName}, {"caseSensitive", p.caseSensitive},
                                   {"canBeFormatted", false}, {"supportsJournaling", p.journaled}});
    }
    auto addPersonality = [&](const QString& fsType) -> std::optional<QString> {
        for (const char* s : kStackTypes)
            if (fsType == QLatin1String(s))
                return std::nullopt;
        for (const auto& p : kPersonalities)
            if (fsType == QLatin1String(p.fsType))
                return QString::fromLatin1(p.personality);
        return fsType;
    };

    // Whole disk of each partition, from /sys/block/<disk>/<partition>.
    QHash<QString, QString> wholeOf;
    for (const auto& disk : QDir(blockDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        for (const auto& part : QDir(blockDir + QLatin1Char('/') + disk).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
            if (QFileInfo::exists(blockDir + QLatin1Char('/') + disk + QLatin1Char('/') + part + QStringLiteral("/partition")))
                wholeOf.insert(part, disk);

    // LVM groups: VG uuid → encrypted (a physical volume on a LUKS mapping).
    QHash<QString, bool> vgEncrypted;
    QHash<QString, QString> dmUuidOf;
    const auto names = QDir(classDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const auto& name : names) {
        const QString uuid = readText(classDir + QLatin1Char('/') + name + QStringLiteral("/dm/uuid"));
        if (!uuid.isEmpty())
            dmUuidOf.insert(name, uuid);
    }

    for (const auto& name : names) {
        const QString dir = classDir + QLatin1Char('/') + name;
        const QString devNum = readText(dir + QStringLiteral("/dev"));
        const auto sectors = readU64(dir + QStringLiteral("/size"));
        if (devNum.isEmpty() || !sectors || *sectors == 0)
            continue; // empty loop devices, card readers without a card
        const auto mm = devNum.split(QLatin1Char(':'));
        if (mm.size() != 2)
            continue;
        const uint32_t major = mm[0].toUInt(), minor = mm[1].toUInt();
        const auto udev = udevProperties(root, devNum);
        const bool isPartition = QFileInfo::exists(dir + QStringLiteral("/partition"));
        const QString whole = isPartition ? wholeOf.value(name) : name;
        if (isPartition && whole.isEmpty())
            continue;
        const QString wholeDir = blockDir + QLatin1Char('/') + whole;
        const uint64_t size = *sectors > UINT64_MAX / 512 ? UINT64_MAX : *sectors * 512;

        Json n = Json::object();
        Json description = {{"DAMediaBSDName", name.toStdString()}, {"DAMediaBSDMajor", major}, {"DAMediaBSDMinor", minor}};
        n["totalSize"] = size;
        n["ioKitSize"] = size;
        if (isPartition) {
            n["wholeDisk"] = whole.toStdString();
            if (auto start = readU64(dir + QStringLiteral("/start")))
                n["start"] = *start * 512;
        }

        const bool isLoop = name.startsWith(QLatin1String("loop"));
        const bool isDm = name.startsWith(QLatin1String("dm-"));
        const bool isMd = name.startsWith(QLatin1String("md"));
        const bool isVirtual = isLoop || isDm || isMd || name.startsWith(QLatin1String("zram")) || name.startsWith(QLatin1String("ram"));
        const QString bus = udev.value(QStringLiteral("ID_BUS"));
        const bool usb = bus == QLatin1String("usb") || udev.value(QStringLiteral("ID_PATH")).contains(QLatin1String("usb"));
        const bool removable = readText(wholeDir + QStringLiteral("/removable")) == QLatin1String("1") || usb;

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
        if (!protocol.isEmpty())
            n["protocol"] = protocol.toStdString();
        n["internal"] = !removable && !isLoop;
        n["removable"] = removable;
        n["network"] = name.startsWith(QLatin1String("nbd")) || name.startsWith(QLatin1String("rbd")) ||
                       udev.value(QStringLiteral("ID_PATH")).contains(QLatin1String("-ip-"));
        if (!isPartition) {
            n["virtual"] = isVirtual;
            const QString table = udev.value(QStringLiteral("ID_PART_TABLE_TYPE"));
            n["partitionScheme"] = table == QLatin1String("gpt") ? 2 : table == QLatin1String("dos") ? 1 : -1;
        }

        // File system and mount.
        QString fsType = udev.value(QStringLiteral("ID_FS_TYPE"));
        if (fsType.isEmpty() && mounts.contains(devNum))
            fsType = mounts.value(devNum).fsType; // no udev database (containers): the mounted type
        if (!fsType.isEmpty())
            if (auto p = addPersonality(fsType))
                n["filesystem"] = p->toStdString();
        for (const auto& p : kPersonalities)
            if (fsType == QLatin1String(p.fsType))
                n["journaled"] = p.journaled;
        // ID_FS_LABEL has blanks and other unsafe characters replaced ("My_Disk"); the encoded form keeps them.
        if (udev.contains(QStringLiteral("ID_FS_LABEL_ENC")))
            n["volumeName"] = decodeUdevString(udev.value(QStringLiteral("ID_FS_LABEL_ENC"))).toStdString();
        else if (udev.contains(QStringLiteral("ID_FS_LABEL")))
            n["volumeName"] = udev.value(QStringLiteral("ID_FS_LABEL")).toStdString();
        if (auto m = mounts.find(devNum); m != mounts.end()) {
            n["mountPoint"] = m->mountPoint.toStdString();
            n["writable"] = m->writable;
            struct statvfs st {};
            if (options.measureVolumes && ::statvfs((root + m->mountPoint).toLocal8Bit().constData(), &st) == 0 && st.f_frsize > 0) {
                // As df reads them: used = blocks - free blocks; available = what an ordinary user may still take.
                n["volumeTotalSize"] = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
                n["freeSpace"] = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
                n["availableSpace"] = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
            }
        }
        const QString partType = udev.value(QStringLiteral("ID_PART_ENTRY_TYPE")).toLower();
        if (partType == QLatin1String(kEspGuid) || partType == QLatin1String("0xef")) {
            n["ioContent"] = "EFI";
            description["DAMediaContent"] = "EFI";
        } else if (!partType.isEmpty()) {
            description["DAMediaContent"] = partType.toStdString();
        }

        // Storage stacks: md sets and members, LVM volumes and physical volumes.
        if (isMd && QFileInfo::exists(dir + QStringLiteral("/md")))
            n["raid"] = Json{{"set", true}};
        const auto holders = QDir(dir + QStringLiteral("/holders")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
        for (const auto& h : holders)
            if (h.startsWith(QLatin1String("md")))
                n["raid"] = Json{{"member", true}};
        const QString myUuid = dmUuidOf.value(name);
        if (myUuid.startsWith(QLatin1String("LVM-")) && myUuid.size() >= 68) {
            bool crypt = false;
            for (const auto& h : holders)
                crypt = crypt || dmUuidOf.value(h).startsWith(QLatin1String("CRYPT-"));
            n["cs"] = Json{{"lv", myUuid.mid(36, 32).toStdString()}, {"lvg", myUuid.mid(4, 32).toStdString()}, {"encrypted", crypt ? 1 : 0}};
        } else if (fsType == QLatin1String("crypto_LUKS")) {
            // A LUKS partition whose opened mapping is an LVM physical volume stands for that physical volume,
            // so the drive shows the group's (encrypted) logical volumes in its place.
            for (const auto& h : holders) {
                if (!dmUuidOf.value(h).startsWith(QLatin1String("CRYPT-")))
                    continue;
                const auto inner = QDir(classDir + QLatin1Char('/') + h + QStringLiteral("/holders")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
                for (const auto& lvDev : inner) {
                    const QString vg = vgOfLvmUuid(dmUuidOf.value(lvDev));
                    if (!vg.isEmpty() && !n.contains("cs")) {
                        n["cs"] = Json{{"pv", (QStringLiteral("luks-") + name).toStdString()}, {"lvg", vg.toStdString()}};
                        vgEncrypted.insert(vg, true);
                    }
                }
            }
        } else if (fsType == QLatin1String("LVM2_member")) {
            QString vg;
            for (const auto& h : holders)
                if (vg.isEmpty())
                    vg = vgOfLvmUuid(dmUuidOf.value(h));
            if (!vg.isEmpty()) {
                n["cs"] = Json{{"pv", udev.value(QStringLiteral("ID_FS_UUID")).toStdString()}, {"lvg", vg.toStdString()}};
                if (myUuid.startsWith(QLatin1String("CRYPT-")))
                    vgEncrypted.insert(vg, true);
            }
        }

        // Names and hardware of whole disks.
        if (!isPartition) {
            QString model = udev.value(QStringLiteral("ID_MODEL"));
            model.replace(QLatin1Char('_'), QLatin1Char(' '));
            if (model.isEmpty())
                model = readText(dir + QStringLiteral("/device/model"));
            if (model.isEmpty() && isDm)
                model = readText(dir + QStringLiteral("/dm/name"));
            if (model.isEmpty() && isMd)
                model = name;
            if (!model.isEmpty())
                n["deviceName"] = model.toStdString();
            if (auto bs = readU64(wholeDir + QStringLiteral("/queue/logical_block_size")))
                n["blockSize"] = *bs;
            n["solidState"] = readText(wholeDir + QStringLiteral("/queue/rotational")) == QLatin1String("0");
            QString vendor = udev.value(QStringLiteral("ID_VENDOR"));
            if (vendor.isEmpty())
                vendor = readText(dir + QStringLiteral("/device/vendor"));
            // "ATA" and PCI vendor numbers name no maker.
            if (!vendor.isEmpty() && vendor != QLatin1String("ATA") && !vendor.startsWith(QLatin1String("0x")))
                n["busKeys"] = Json{{"Vendor Name", vendor.toStdString()}};

            const uint32_t media = entryId(major, minor, 1), driver = entryId(major, minor, 2), device = entryId(major, minor, 3);
            Json characteristics = Json::object();
            QString serial = udev.value(QStringLiteral("ID_SERIAL_SHORT"));
            if (serial.isEmpty())
                serial = readText(dir + QStringLiteral("/device/serial"));
            if (!serial.isEmpty())
                characteristics["Serial Number"] = serial.toStdString();
            QString rev = udev.value(QStringLiteral("ID_REVISION"));
            if (rev.isEmpty())
                rev = readText(dir + QStringLiteral("/device/rev"));
            if (rev.isEmpty())
                rev = readText(dir + QStringLiteral("/device/firmware_rev"));
            if (!rev.isEmpty())
                characteristics["Product Revision Level"] = rev.toStdString();
            Json props = Json::object();
            if (!characteristics.empty())
                props["Device Characteristics"] = characteristics;
            if (QFileInfo::exists(wholeDir + QStringLiteral("/queue/discard_max_bytes")))
                props["IOStorageFeatures"] = Json{{"Unmap", readU64(wholeDir + QStringLiteral("/queue/discard_max_bytes")).value_or(0) > 0},
                                                  {"Barrier", readText(wholeDir + QStringLiteral("/queue/fua")) == QLatin1String("1")}};
            if (name.startsWith(QLatin1String("nvme")))
                props["NVMe SMART Capable"] = true;
            else if (udev.value(QStringLiteral("ID_ATA_FEATURE_SET_SMART")) == QLatin1String("1"))
                props["SMART Capable"] = true;
            registry[std::to_string(device)] = Json{{"class", "IOBlockStorageDevice"}, {"properties", props},
                                                    {"bsdName", name.toStdString()}};
            registry[std::to_string(driver)] = Json{{"class", "IOBlockStorageDriver"}, {"parent", device},
                                                    {"statFile", (wholeDir + QStringLiteral("/stat")).toStdString()}};
            registry[std::to_string(media)] = Json{{"class", "IOMedia"}, {"parent", driver}, {"properties", Json{{"BSD Name", name.toStdString()}}}};
            const QString path = QStringLiteral("IOService:/block/") + name;
            registryPaths[path.toStdString()] = device;
            description["DADevicePath"] = path.toStdString();
            n["media"] = media;
        } else {
            const uint32_t media = entryId(major, minor, 1);
            const auto wholeMm = readText(wholeDir + QStringLiteral("/dev")).split(QLatin1Char(':'));
            const uint32_t parentMedia = wholeMm.size() == 2 ? entryId(wholeMm[0].toUInt(), wholeMm[1].toUInt(), 1) : 0;
            registry[std::to_string(media)] = Json{{"class", "IOMedia"}, {"parent", parentMedia}, {"properties", Json{{"BSD Name", name.toStdString()}}}};
            n["media"] = media;
        }
        n["description"] = description;
        disks[name.toStdString()] = n;
    }
    // Logical volumes of a group whose physical volume lies on LUKS are encrypted.
    for (auto& [key, n] : disks.items())
        if (n.contains("cs") && n["cs"].contains("lv") && vgEncrypted.value(QString::fromStdString(n["cs"]["lvg"].get<std::string>())))
            n["cs"]["encrypted"] = 1;

    return Json{{"disks", disks}, {"registry", registry}, {"registryPaths", registryPaths}, {"filesystems", filesystems},
                {"contentNames", Json{{"EFI", "EFI"}}}};
}

// ---------------- Linux backend ----------------

struct LinuxDiskBackend::Monitor {
    std::unique_ptr<UdevMonitor> udev;
};

LinuxDiskBackend::LinuxDiskBackend(LinuxScanOptions options)
    : options_(std::move(options)), dm_(std::make_shared<DiskManagement>(scanLinuxDisks(options_)))
{
}

LinuxDiskBackend::~LinuxDiskBackend() { stop(); }

void LinuxDiskBackend::start(std::function<void(const DiskEvent&)> sink)
{
    {
        std::lock_guard lock(mutex_);
        sink_ = sink;
    }
    dm_->setGraph(scanLinuxDisks(options_));
    for (const auto& name : dm_->diskNames())
        sink(DiskEvent{DiskEventKind::appeared, makeDiskRef(name), {}});

    if (options_.root != QLatin1String("/") || monitor_)
        return; // a fake tree has no udev
    auto m = std::make_unique<Monitor>();
    m->udev = UdevMonitor::start("block", [this](const QString&, const QString& name) { rescan(name); });
    if (!m->udev)
        return;
    monitor_ = std::move(m);
}

void LinuxDiskBackend::stop()
{
    monitor_.reset(); // joins the monitor's thread
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
}

void LinuxDiskBackend::rescan(const QString& name)
{
    const bool before = dm_->hasDisk(name);
    dm_->setGraph(scanLinuxDisks(options_));
    const bool after = dm_->hasDisk(name);
    std::function<void(const DiskEvent&)> sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
    }
    if (!sink || (!before && !after))
        return;
    const auto kind = !before ? DiskEventKind::appeared : !after ? DiskEventKind::disappeared : DiskEventKind::changed;
    sink(DiskEvent{kind, makeDiskRef(name), {}});
}

} // namespace mavrel::platform
