#pragma once
// Read-only access to a disk's S.M.A.R.T. data. Only kernel whole-disk names are accepted ("sda", "nvme0n1"),
// never paths, and only read commands exist: this is the seam a privileged helper's client implements.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace mavrel::platform::smart {

using Block512 = std::array<std::uint8_t, 512>;
using Block4096 = std::array<std::uint8_t, 4096>;

enum class DiskProtocol { unknown, ata, nvme };

// "sd" + letters or "nvme<N>n<M>"; nothing else (no partitions, no paths).
bool isWholeDiskName(const QString& name);
// By name: nvme… is NVMe, sd… is ATA (directly or behind a SAT bridge); anything else unknown.
DiskProtocol protocolForName(const QString& name);

// Results are 0 on success or a positive errno value (EACCES/EPERM: not permitted; EINVAL: bad name;
// ENODEV/ENOENT: no such disk; EIO: the device refused or answered badly).
class SmartDeviceAccess {
public:
    virtual ~SmartDeviceAccess() = default;
    // Whether this process may read the disk's S.M.A.R.T. data at all (opens the disk, issues IDENTIFY).
    virtual int probe(const QString& disk, DiskProtocol protocol) = 0;
    virtual int nvmeReadHealthLog(const QString& disk, Block512& out) = 0;
    virtual int nvmeIdentifyController(const QString& disk, Block4096& out) = 0;
    virtual int ataIdentify(const QString& disk, Block512& out) = 0;
    virtual int ataReadSmartData(const QString& disk, Block512& out) = 0;
    virtual int ataReadSmartThresholds(const QString& disk, Block512& out) = 0;
    // exceeded = the drive reports a threshold exceeded.
    virtual int ataReturnStatus(const QString& disk, bool& exceeded) = 0;
};

// The access the drive-health readers use: the direct kernel access unless another was installed (the
// application installs one that reads through its privileged daemon). Thread-safe.
std::shared_ptr<SmartDeviceAccess> defaultDeviceAccess();
void setDefaultDeviceAccess(std::shared_ptr<SmartDeviceAccess> access);

// Issues the commands through the kernel (NVMe admin ioctl, SG_IO ATA PASS-THROUGH(16)) on <devRoot>/<disk>.
class LinuxSmartDeviceAccess : public SmartDeviceAccess {
public:
    explicit LinuxSmartDeviceAccess(QString devRoot = QStringLiteral("/dev"));
    int probe(const QString& disk, DiskProtocol protocol) override;
    int nvmeReadHealthLog(const QString& disk, Block512& out) override;
    int nvmeIdentifyController(const QString& disk, Block4096& out) override;
    int ataIdentify(const QString& disk, Block512& out) override;
    int ataReadSmartData(const QString& disk, Block512& out) override;
    int ataReadSmartThresholds(const QString& disk, Block512& out) override;
    int ataReturnStatus(const QString& disk, bool& exceeded) override;

private:
    QString devRoot_;
};

// Serves blocks from memory or from a folder <root>/<disk>/ holding "nvme-health.bin", "nvme-identify.bin",
// "ata-identify.bin", "ata-data.bin", "ata-thresholds.bin" and optionally "ata-status.txt" ("ok"/"exceeded").
// A missing file answers ENODEV; a file of the wrong size is handed on as read (the decoders check sizes).
class FixtureSmartDeviceAccess : public SmartDeviceAccess {
public:
    explicit FixtureSmartDeviceAccess(QString root = QString());
    // In-memory blocks and forced errors, for tests.
    void setBlock(const QString& disk, const QString& file, const QByteArray& bytes);
    void setError(const QString& disk, const QString& command, int error); // command: probe, nvmeHealth, …

    int probe(const QString& disk, DiskProtocol protocol) override;
    int nvmeReadHealthLog(const QString& disk, Block512& out) override;
    int nvmeIdentifyController(const QString& disk, Block4096& out) override;
    int ataIdentify(const QString& disk, Block512& out) override;
    int ataReadSmartData(const QString& disk, Block512& out) override;
    int ataReadSmartThresholds(const QString& disk, Block512& out) override;
    int ataReturnStatus(const QString& disk, bool& exceeded) override;

private:
    // EINVAL for a name that is no whole disk, else the error forced for `command`, else 0.
    int precheck(const QString& disk, const QString& command) const;
    // <disk>/<file> from memory, else from the folder (at most `fileLimit` bytes); ENODEV when neither has it.
    int fetch(const QString& disk, const QString& file, qint64 fileLimit, QByteArray& bytes) const;
    int load(const QString& disk, const QString& file, const QString& command, std::uint8_t* out, std::size_t size);
    QString root_;
    QHash<QString, QByteArray> blocks_;
    QHash<QString, int> errors_;
};

} // namespace mavrel::platform::smart
