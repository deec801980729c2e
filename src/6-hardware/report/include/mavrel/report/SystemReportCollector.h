#pragma once
// Takes a one-time snapshot of the machine as a SystemReport. It never fails: a value that cannot be read is left
// absent, a section without a source is empty (the battery section absent). Everything comes from the machine
// models it is given and from files under its system root, so a fixture tree describes a whole machine.
#include "mavrel/platform/SystemRoot.h"
#include "mavrel/report/SystemReport.h"
#include "mavrel/storage/DiskVocabulary.h"
#include "mavrel/system/Battery.h"
#include "tolvane/Json.h"

#include <QVariantMap>

#include <functional>
#include <memory>

namespace mavrel {
class Drive;
class HardwareModels;
class SystemInfo;
struct SystemPlatform;
namespace smart {
class SmartReport;
}
} // namespace mavrel

namespace mavrel::report {

// A mounted volume, for the storage section when no drive is known.
struct VolumeFacts {
    QString name;
    QString path;
    std::optional<qint64> totalBytes;
    std::optional<qint64> availableBytes; // to an unprivileged user
    std::optional<qint64> freeBytes;      // including the blocks reserved for root
    std::optional<bool> isInternal;
    std::optional<QString> typeName;
};

// What the collector reads. Unset functions read as nothing.
struct ReportEnvironment {
    platform::SystemRoot root;
    const SystemInfo* systemInfo = nullptr;
    std::shared_ptr<const SystemPlatform> platform;
    std::function<std::optional<Battery>()> battery;
    // The power-source descriptions (power_supply entries as key → value), read when the power model has no battery.
    std::function<std::vector<QVariantMap>()> powerSources;
    std::function<std::vector<SystemReport::ProcessorInfo::GPUInfo>()> gpus;
    std::function<std::vector<std::shared_ptr<Drive>>()> drives;
    // The coded S.M.A.R.T. reports of the given drives, by drive identifier, read afresh.
    std::function<std::map<QString, tolvane::Json>(const std::vector<std::shared_ptr<Drive>>&)> smartReports;
    std::function<std::vector<VolumeFacts>()> volumes;
    // The file system mounted at a path as df reads it now (the dashboard's figures); unset or none: the
    // storage model's figures of its last scan.
    std::function<std::optional<DiskSpace>(const QString& mountPoint)> volumeSpace;
    // Temperatures first, then fans, as the sensor model reads them now.
    std::function<std::vector<SystemReport::ThermalInfo::Sensor>()> sensors;
    std::function<std::optional<SystemReport::NetworkInfo::WiFiInfo>()> wifi;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

class SystemReportCollector {
public:
    explicit SystemReportCollector(ReportEnvironment environment);
    virtual ~SystemReportCollector() = default;

    // The whole report, sections in field order, one after another. Call it off the GUI thread.
    SystemReport collect() const;

    virtual SystemReport::MacIdentification collectIdentification() const;
    virtual SystemReport::ProcessorInfo collectProcessorInfo() const;
    virtual SystemReport::ProcessorInfo::CPUInfo collectCPUInfo() const;
    virtual std::vector<SystemReport::ProcessorInfo::GPUInfo> collectGPUInfo() const;
    virtual std::optional<SystemReport::BatteryInfo> collectBatteryInfo() const;
    virtual SystemReport::StorageInfo collectStorageInfo() const;
    virtual SystemReport::MemoryInfo collectMemoryInfo() const;
    virtual SystemReport::ThermalInfo collectThermalInfo() const;
    virtual SystemReport::SystemUsage collectSystemUsage() const;
    virtual SystemReport::USBInfo collectUSBInfo() const;
    virtual SystemReport::NetworkInfo collectNetworkInfo() const;
    virtual std::optional<SystemReport::NetworkInfo::WiFiInfo> collectWiFiInfo() const;
    virtual std::optional<SystemReport::NetworkInfo::BluetoothInfo> collectBluetoothInfo() const;
    virtual std::vector<SystemReport::NetworkInfo::EthernetInterface> collectEthernetInterfaces() const;

    // Pure rules, open for tests.
    static SystemReport::BatteryInfo batteryFromModel(const Battery& battery);
    static std::optional<SystemReport::BatteryInfo> batteryFromDescriptions(const std::vector<QVariantMap>& sources);
    // Used, available and their share as df counts them over the drive's mounted file systems (`space`; the
    // drive's own figures when none is mounted); capacity is the drive's size.
    static SystemReport::StorageInfo::StorageDevice deviceFromDrive(const Drive& drive, const std::optional<smart::SmartReport>& smart,
                                                                    const std::optional<DiskSpace>& space);
    // The same with the space of the storage model's last scan.
    static SystemReport::StorageInfo::StorageDevice deviceFromDrive(const Drive& drive, const std::optional<smart::SmartReport>& smart);
    static SystemReport::StorageInfo::StorageDevice deviceFromVolume(const VolumeFacts& volume);
    static SystemReport::StorageInfo::SMARTStatus smartSummary(const smart::SmartReport& report);
    // "/proc/meminfo" key → value in kB, with the installed size in bytes.
    static SystemReport::MemoryInfo memoryFromMeminfo(qint64 totalSize, const std::map<QString, QString>& meminfo);
    // The processor family from the machine field and the CPU vendor ("Intel x86_64", "AMD x86_64", "ARM aarch64").
    static QString architectureName(const QString& machine, const QString& vendor);
    // "0x%04X" of a USB identifier.
    static QString usbIdentifier(quint64 value);
    // Drive capacity as a percentage, 0 for no capacity.
    static double usagePercent(qint64 used, qint64 capacity);

private:
    ReportEnvironment env_;
};

// The running machine as its hardware models describe it; the environment reads `hardware` when asked, so the
// bundle must outlive it.
ReportEnvironment machineReportEnvironment(HardwareModels& hardware);

// The mounted volumes of the machine (mountinfo and statvfs), pseudo file systems left out.
std::vector<VolumeFacts> machineVolumes(const platform::SystemRoot& root);
// Every power_supply entry's uevent as a description, with "Type" "InternalBattery" for a system battery.
std::vector<QVariantMap> machinePowerSources(const platform::SystemRoot& root);

} // namespace mavrel::report
