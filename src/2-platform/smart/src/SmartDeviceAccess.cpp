#include "mavrel/platform/smart/SmartDeviceAccess.h"
#include "mavrel/platform/UniqueFd.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::platform::smart {

bool isWholeDiskName(const QString& name)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("sd[a-z]{1,4}|nvme[0-9]{1,4}n[0-9]{1,4}")));
    return name.size() <= 16 && re.match(name).hasMatch();
}

DiskProtocol protocolForName(const QString& name)
{
    if (!isWholeDiskName(name))
        return DiskProtocol::unknown;
    return name.startsWith(QLatin1String("nvme")) ? DiskProtocol::nvme : DiskProtocol::ata;
}

namespace {

std::mutex defaultAccessMutex;
std::shared_ptr<SmartDeviceAccess> defaultAccess;


// Opens <devRoot>/<disk> read-only; only a block device of a valid whole-disk name is accepted.
int openDisk(const QString& devRoot, const QString& disk, int& fdOut)
{
    fdOut = -1;
    if (!isWholeDiskName(disk))
        return EINVAL;
    const QByteArray path = QFile::encodeName(devRoot + QLatin1Char('/') + disk);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ELOOP ? EINVAL : errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) {
        ::close(fd);
        return ENODEV;
    }
    fdOut = fd;
    return 0;
}

int nvmeAdmin(int fd, std::uint8_t opcode, std::uint32_t nsid, std::uint32_t cdw10, void* buffer, std::uint32_t length)
{
    nvme_admin_cmd cmd{};
    cmd.opcode = opcode;
    cmd.nsid = nsid;
    cmd.addr = reinterpret_cast<std::uintptr_t>(buffer);
    cmd.data_len = length;
    cmd.cdw10 = cdw10;
    cmd.timeout_ms = 5000;
    const int r = ::ioctl(fd, NVME_IOCTL_ADMIN_CMD, &cmd);
    if (r < 0)
        return errno;
    return r == 0 ? 0 : EIO; // a positive result is an NVMe status code
}

// ATA PASS-THROUGH (16). data: 512 bytes in, or nullptr for a non-data command whose registers come back
// in descriptor sense data (lbaMid/lbaHigh out).
int ataPassThrough(int fd, std::uint8_t command, std::uint8_t features, std::uint8_t lbaLow, std::uint8_t lbaMid,
                   std::uint8_t lbaHigh, std::uint8_t* data, std::uint8_t* lbaMidOut = nullptr, std::uint8_t* lbaHighOut = nullptr)
{
    std::uint8_t cdb[16] = {};
    cdb[0] = 0x85;
    if (data) {
        cdb[1] = 4 << 1;   // PIO data-in
        cdb[2] = 0x0E;     // from device, length in blocks, in the sector count field
    } else {
        cdb[1] = 3 << 1;   // non-data
        cdb[2] = 0x20;     // return the registers
    }
    cdb[4] = features;
    cdb[6] = data ? 1 : 0;
    cdb[8] = lbaLow;
    cdb[10] = lbaMid;
    cdb[12] = lbaHigh;
    cdb[14] = command;

    std::uint8_t sense[64] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = sizeof(cdb);
    io.cmdp = cdb;
    io.mx_sb_len = sizeof(sense);
    io.sbp = sense;
    io.dxfer_direction = data ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
    io.dxferp = data;
    io.dxfer_len = data ? 512 : 0;
    io.timeout = 5000;
    if (::ioctl(fd, SG_IO, &io) < 0)
        return errno;
    if (io.host_status != 0 || io.driver_status > 1) // driver_status 1 = sense data present
        return EIO;
    const bool descriptorSense = io.sb_len_wr >= 22 && (sense[0] & 0x7F) == 0x72;
    if (!data) {
        if (!descriptorSense || sense[8] != 0x09)
            return EIO;
        if (lbaMidOut)
            *lbaMidOut = sense[8 + 9];
        if (lbaHighOut)
            *lbaHighOut = sense[8 + 11];
        return 0;
    }
    if (io.status != 0) {
        // With sense data a CHECK CONDITION can still carry an ATA error (ERR bit in status).
        if (descriptorSense && sense[8] == 0x09 && (sense[8 + 13] & 0x01))
            return EIO;
        if (io.status != 0x02)
            return EIO;
        const std::uint8_t key = (sense[0] & 0x7F) >= 0x72 ? (sense[1] & 0x0F) : (sense[2] & 0x0F);
        if (key != 0 && key != 1) // no sense / recovered error
            return EIO;
    }
    return 0;
}

constexpr std::uint8_t kSmart = 0xB0;
constexpr std::uint8_t kIdentify = 0xEC;

// Runs `command` on a descriptor of <devRoot>/<disk>, closed afterwards; the name must be a disk of `protocol`.
template <class Command>
int onDisk(const QString& devRoot, const QString& disk, DiskProtocol protocol, Command&& command)
{
    if (protocolForName(disk) != protocol)
        return EINVAL;
    int fd = -1;
    if (int e = openDisk(devRoot, disk, fd))
        return e;
    UniqueFd guard(fd);
    return command(fd);
}

} // namespace

std::shared_ptr<SmartDeviceAccess> defaultDeviceAccess()
{
    std::lock_guard lock(defaultAccessMutex);
    if (!defaultAccess)
        defaultAccess = std::make_shared<LinuxSmartDeviceAccess>();
    return defaultAccess;
}

void setDefaultDeviceAccess(std::shared_ptr<SmartDeviceAccess> access)
{
    std::lock_guard lock(defaultAccessMutex);
    defaultAccess = std::move(access);
}

LinuxSmartDeviceAccess::LinuxSmartDeviceAccess(QString devRoot) : devRoot_(std::move(devRoot)) {}

int LinuxSmartDeviceAccess::probe(const QString& disk, DiskProtocol protocol)
{
    if (protocol == DiskProtocol::nvme) {
        Block4096 id{};
        return nvmeIdentifyController(disk, id);
    }
    if (protocol == DiskProtocol::ata) {
        Block512 id{};
        return ataIdentify(disk, id);
    }
    return ENODEV;
}

int LinuxSmartDeviceAccess::nvmeReadHealthLog(const QString& disk, Block512& out)
{
    return onDisk(devRoot_, disk, DiskProtocol::nvme, [&](int fd) {
        out.fill(0);
        // Get Log Page, SMART / Health Information (0x02), controller-wide, 128 dwords.
        return nvmeAdmin(fd, 0x02, 0xFFFFFFFFu, (127u << 16) | 0x02u, out.data(), 512);
    });
}

int LinuxSmartDeviceAccess::nvmeIdentifyController(const QString& disk, Block4096& out)
{
    return onDisk(devRoot_, disk, DiskProtocol::nvme, [&](int fd) {
        out.fill(0);
        return nvmeAdmin(fd, 0x06, 0, 0x01, out.data(), 4096); // Identify, CNS 1: controller
    });
}

int LinuxSmartDeviceAccess::ataIdentify(const QString& disk, Block512& out)
{
    return onDisk(devRoot_, disk, DiskProtocol::ata, [&](int fd) {
        out.fill(0);
        return ataPassThrough(fd, kIdentify, 0, 0, 0, 0, out.data());
    });
}

int LinuxSmartDeviceAccess::ataReadSmartData(const QString& disk, Block512& out)
{
    return onDisk(devRoot_, disk, DiskProtocol::ata, [&](int fd) {
        out.fill(0);
        return ataPassThrough(fd, kSmart, 0xD0, 0, 0x4F, 0xC2, out.data());
    });
}

int LinuxSmartDeviceAccess::ataReadSmartThresholds(const QString& disk, Block512& out)
{
    return onDisk(devRoot_, disk, DiskProtocol::ata, [&](int fd) {
        out.fill(0);
        return ataPassThrough(fd, kSmart, 0xD1, 1, 0x4F, 0xC2, out.data());
    });
}

int LinuxSmartDeviceAccess::ataReturnStatus(const QString& disk, bool& exceeded)
{
    exceeded = false;
    return onDisk(devRoot_, disk, DiskProtocol::ata, [&](int fd) {
        std::uint8_t mid = 0, high = 0;
        if (int e = ataPassThrough(fd, kSmart, 0xDA, 0, 0x4F, 0xC2, nullptr, &mid, &high))
            return e;
        if (mid == 0x4F && high == 0xC2)
            return 0;
        if (mid == 0xF4 && high == 0x2C) {
            exceeded = true;
            return 0;
        }
        return EIO;
    });
}

// ---------------- fixtures ----------------

FixtureSmartDeviceAccess::FixtureSmartDeviceAccess(QString root) : root_(std::move(root)) {}

void FixtureSmartDeviceAccess::setBlock(const QString& disk, const QString& file, const QByteArray& bytes)
{
    blocks_.insert(disk + QLatin1Char('/') + file, bytes);
}

void FixtureSmartDeviceAccess::setError(const QString& disk, const QString& command, int error)
{
    errors_.insert(disk + QLatin1Char('/') + command, error);
}

int FixtureSmartDeviceAccess::precheck(const QString& disk, const QString& command) const
{
    if (!isWholeDiskName(disk))
        return EINVAL;
    return errors_.value(disk + QLatin1Char('/') + command, 0);
}

int FixtureSmartDeviceAccess::fetch(const QString& disk, const QString& file, qint64 fileLimit, QByteArray& bytes) const
{
    const QString key = disk + QLatin1Char('/') + file;
    if (blocks_.contains(key)) {
        bytes = blocks_.value(key);
        return 0;
    }
    if (root_.isEmpty())
        return ENODEV;
    QFile f(root_ + QLatin1Char('/') + key);
    if (!f.open(QIODevice::ReadOnly))
        return ENODEV;
    bytes = f.read(fileLimit);
    return 0;
}

int FixtureSmartDeviceAccess::load(const QString& disk, const QString& file, const QString& command, std::uint8_t* out, std::size_t size)
{
    if (int e = precheck(disk, command))
        return e;
    QByteArray bytes;
    if (int e = fetch(disk, file, static_cast<qint64>(size) + 1, bytes))
        return e;
    std::memset(out, 0, size);
    // A short block is handed on zero-padded but reported, as a device would report a short transfer.
    std::memcpy(out, bytes.constData(), std::min<std::size_t>(size, static_cast<std::size_t>(bytes.size())));
    return static_cast<std::size_t>(bytes.size()) < size ? EIO : 0;
}

int FixtureSmartDeviceAccess::probe(const QString& disk, DiskProtocol protocol)
{
    if (int e = precheck(disk, QStringLiteral("probe")))
        return e;
    return protocol == DiskProtocol::unknown ? ENODEV : 0;
}

int FixtureSmartDeviceAccess::nvmeReadHealthLog(const QString& disk, Block512& out)
{
    return load(disk, QStringLiteral("nvme-health.bin"), QStringLiteral("nvmeHealth"), out.data(), out.size());
}
int FixtureSmartDeviceAccess::nvmeIdentifyController(const QString& disk, Block4096& out)
{
    return load(disk, QStringLiteral("nvme-identify.bin"), QStringLiteral("nvmeIdentify"), out.data(), out.size());
}
int FixtureSmartDeviceAccess::ataIdentify(const QString& disk, Block512& out)
{
    return load(disk, QStringLiteral("ata-identify.bin"), QStringLiteral("ataIdentify"), out.data(), out.size());
}
int FixtureSmartDeviceAccess::ataReadSmartData(const QString& disk, Block512& out)
{
    return load(disk, QStringLiteral("ata-data.bin"), QStringLiteral("ataData"), out.data(), out.size());
}
int FixtureSmartDeviceAccess::ataReadSmartThresholds(const QString& disk, Block512& out)
{
    return load(disk, QStringLiteral("ata-thresholds.bin"), QStringLiteral("ataThresholds"), out.data(), out.size());
}
int FixtureSmartDeviceAccess::ataReturnStatus(const QString& disk, bool& exceeded)
{
    exceeded = false;
    if (int e = precheck(disk, QStringLiteral("ataStatus")))
        return e;
    QByteArray text;
    if (int e = fetch(disk, QStringLiteral("ata-status.txt"), 64, text))
        return e;
    text = text.trimmed();
    if (text == "exceeded") {
        exceeded = true;
        return 0;
    }
    return text == "ok" ? 0 : EIO;
}

} // namespace mavrel::platform::smart
