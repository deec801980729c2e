/*
 * Builds one SystemReport from the sources held in env_: callbacks, the platform's sysctl and
 * sysfs access, and an already loaded SystemInfo. collect() runs the section collectors one after
 * another, and they share nothing but env_, which they read and leave unchanged. A source that is
 * absent usually leaves an optional field empty, a number at zero or a list empty, so a partial
 * report is a normal result. Battery and storage have two sources each, a detailed model and a
 * plainer fallback, and static converters turn either into the same report types.
 */
#include "mavrel/report/SystemReportCollector.h"

#include "mavrel/Sysctl.h"
#include "mavrel/platform/SysFs.h"
#include "mavrel/smart/SmartReport.h"
#include "mavrel/storage/DiskClasses.h"
#include "mavrel/system/SystemInfo.h"
#include "tolvane/Log.h"

#include <cmath>

namespace mavrel::report {

namespace fs = platform::sysfs;
using Report = SystemReport;

namespace {

// Turns an empty string into an absent value, so readers of the report need to test only for
// absence and not also for empty text.
std::optional<QString> nonEmptyText(std::optional<QString> v)
{
    if (v && v->isEmpty())
        return std::nullopt;
    return v;
}

// Reads a sysctl integer, or nothing when the environment has no platform or no sysctl object.
// Callers can therefore ask without checking the environment first.
std::optional<qint64> sysctlInt(const ReportEnvironment& env, const char* name)
{
    if (!env.platform || !env.platform->sysctl)
        return std::nullopt;
    return SystemInfo::sysctlInteger(*env.platform->sysctl, QString::fromLatin1(name));
}

// The text counterpart of sysctlInt, with the same two null checks. An empty string is passed on
// as it is, because nonEmptyText is not applied here.
std::optional<QString> sysctlText(const ReportEnvironment& env, const char* name)
{
    if (!env.platform || !env.platform->sysctl)
        return std::nullopt;
    return SystemInfo::sysctlString(*env.platform->sysctl, QString::fromLatin1(name));
}

} // namespace

SystemReportCollector::SystemReportCollector(ReportEnvironment environment) : env_(std::move(environment)) {}

// The timestamp is taken before any section is gathered, so it marks the start of collection. The
// clock callback is called with no presence check, so the environment has to supply one.
SystemReport SystemReportCollector::collect() const
{
    Report r;
    r.metadata.generatedAt = env_.now();
    r.identification = collectIdentification();
    r.processor = collectProcessorInfo();
    r.battery = collectBatteryInfo();
    r.storage = collectStorageInfo();
    r.memory = collectMemoryInfo();
    r.thermal = collectThermalInfo();
    r.usage = collectSystemUsage();
    r.usb = collectUSBInfo();
    r.network = collectNetworkInfo();
    return r;
}

Report::MacIdentification SystemReportCollector::collectIdentification() const
{
    Report::MacIdentification id;
    // Without a SystemInfo the model and serial fields stay absent, while the firmware values
    // below are still read from sysfs under env_.root.
    if (env_.systemInfo) {
        id.modelName = nonEmptyText(env_.systemInfo->modelName);
        id.modelIdentifier = nonEmptyText(env_.systemInfo->modelIdentifier);
        id.serialNumber = nonEmptyText(env_.systemInfo->serialNumber);
    }
    // The firmware's UUID is readable by root only; without it the field stays absent.
    const auto uuid = nonEmptyText(fs::readText(env_.root, QStringLiteral("/sys/class/dmi/id/product_uuid")));
    id.hardwareUUID = uuid;
    // The boot firmware's own version (the kernel's boot file is no firmware version).
    id.bootROMVersion = nonEmptyText(fs::readText(env_.root, QStringLiteral("/sys/class/dmi/id/bios_version")));
    // No management controller answers a version here; the record exists when the platform UUID is known.
    if (uuid)
        id.smc = Report::MacIdentification::SMCInfo{std::nullopt, uuid};
    return id;
}

Report::ProcessorInfo SystemReportCollector::collectProcessorInfo() const
{
    Report::ProcessorInfo p;
    p.cpu = collectCPUInfo();
    p.gpu = collectGPUInfo();
    return p;
}

// Makes a readable name from the machine string and the CPU vendor string. A known vendor takes
// precedence: GenuineIntel with x86_64 gives "Intel x86_64", and with an empty machine just
// "Intel". With no known vendor, aarch64 gives "ARM aarch64", other machine names are returned
// unchanged, and an empty one gives "Unknown".
QString SystemReportCollector::architectureName(const QString& machine, const QString& vendor)
{
    static const std::pair<const char*, const char*> vendors[] = {
        {"GenuineIntel", "Intel"}, {"AuthenticAMD", "AMD"}, {"HygonGenuine", "Hygon"}, {"CentaurHauls", "Centaur"},
        {"  Shanghai  ", "Zhaoxin"}};
    const QString m = machine.trimmed();
    // Both sides are trimmed before comparing, because one table entry carries padding spaces that
    // a source may or may not have kept. An empty vendor matches no entry and falls through to the
    // machine tests.
    for (const auto& [id, name] : vendors)
        if (vendor.trimmed() == QLatin1String(id).trimmed())
            return QString::fromLatin1(name) + (m.isEmpty() ? QString() : QLatin1Char(' ') + m);
    if (m.startsWith(QLatin1String("aarch64")) || m.startsWith(QLatin1String("arm")))
        return QStringLiteral("ARM ") + m;
    return m.isEmpty() ? QStringLiteral("Unknown") : m;
}

// Combines SystemInfo, for the name and core counts, with sysctl values for architecture, clock
// and caches. The two are independent, so either may be missing without emptying the other's
// fields.
Report::ProcessorInfo::CPUInfo SystemReportCollector::collectCPUInfo() const
{
    Report::ProcessorInfo::CPUInfo c;
    const SystemInfo* info = env_.systemInfo;
    if (info) {
        c.name = info->cpuName;
        // These counts are plain numbers in the report, so an unknown count appears as 0.
        c.physicalCores = info->physicalCoreNumber.value_or(0);
        c.logicalCores = info->coreNumber.value_or(0);
    }
    if (info && info->isAppleCPU) {
        c.architecture = QStringLiteral("Apple Silicon");
        // Each comparison adds 1 or 0, which counts the cores by kind; a core of some other kind
        // adds to neither sum.
        qint64 perf = 0, eff = 0;
        for (const auto& core : info->cpuCores) {
            perf += core.kind == SystemInfo::CPUCore::Kind::performance;
            eff += core.kind == SystemInfo::CPUCore::Kind::efficiency;
        }
        // A count of zero is left absent, so a chip without a list of core kinds does not claim to
        // have zero performance cores.
        if (perf > 0)
            c.performanceCores = perf;
        if (eff > 0)
            c.efficiencyCores = eff;
    } else {
        // Missing sysctl values become empty strings, which architectureName accepts; if both are
        // missing the result is "Unknown".
        c.architecture = architectureName(sysctlText(env_, "hw.machine").value_or(QString()),
                                          sysctlText(env_, "machdep.cpu.vendor").value_or(QString()));
    }
    // Hertz to gigahertz: 3200000000 becomes 3.2. A zero or negative reading is treated as no
    // reading, so the field stays absent.
    if (auto hz = sysctlInt(env_, "hw.cpufrequency"); hz && *hz > 0)
        c.frequency = double(*hz) / 1e9;
    c.l2Cache = sysctlInt(env_, "hw.l2cachesize");
    c.l3Cache = sysctlInt(env_, "hw.l3cachesize");
    return c;
}

// Without a GPU callback the list is empty, which the report does not distinguish from a machine
// where none was found.
std::vector<Report::ProcessorInfo::GPUInfo> SystemReportCollector::collectGPUInfo() const
{
    return env_.gpus ? env_.gpus() : std::vector<Report::ProcessorInfo::GPUInfo>{};
}

// Copies a battery model into the report's units. Optional inputs that are absent stay absent, and
// isPresent is set unconditionally because a model exists only when a battery was read.
Report::BatteryInfo SystemReportCollector::batteryFromModel(const Battery& b)
{
    Report::BatteryInfo out;
    out.isPresent = true;
    out.manufacturer = b.pack.manufacturer;
    out.cycleCount = b.capacity.cycleCount;
    out.designCapacity = b.capacity.design;
    out.maxCapacity = b.capacity.max;
    out.currentCapacity = b.capacity.current;
    if (b.capacity.health)
        out.health = double(*b.capacity.health);
    if (b.capacity.healthStatus)
        out.condition = batteryHealth::rawValue(*b.capacity.healthStatus);
    // Voltage and current are divided by 1000, so a model value of 12500 is reported as 12.5. The
    // sign of the current is kept.
    if (b.electrical.voltage)
        out.voltage = double(*b.electrical.voltage) / 1000.0;
    if (b.electrical.amperage)
        out.amperage = double(*b.electrical.amperage) / 1000.0;
    out.temperature = b.thermal.temperature;
    out.isCharging = b.charge.isCharging;
    // Converts a duration to whole seconds by dropping the fraction, so 90.7 becomes 90. Infinity,
    // NaN and magnitudes above 9.0e18 give nothing, because converting a double outside the qint64
    // range is undefined behaviour.
    auto seconds = [](std::optional<double> s) -> std::optional<qint64> {
        if (!s || !std::isfinite(*s) || std::fabs(*s) > 9.0e18)
            return std::nullopt;
        return qint64(*s);
    };
    out.timeToFull = seconds(b.charge.timeToFullSeconds);
    out.timeToEmpty = seconds(b.charge.timeToEmptySeconds);
    return out;
}

// Builds the battery section from the first description whose Type is the string InternalBattery;
// later ones are ignored. The result is nothing when no entry matches, which means the report has
// no battery.
std::optional<Report::BatteryInfo> SystemReportCollector::batteryFromDescriptions(const std::vector<QVariantMap>& sources)
{
    for (const QVariantMap& d : sources) {
        const QVariant type = d.value(QStringLiteral("Type"));
        if (type.typeId() != QMetaType::QString || type.toString() != QLatin1String("InternalBattery"))
            continue;
        // The three readers check the stored type instead of letting QVariant convert. A missing
        // key, or a number stored as text such as "85", therefore gives an absent field and not a
        // converted or zero value.
        auto text = [&](const char* key) -> std::optional<QString> {
            const QVariant v = d.value(QString::fromLatin1(key));
            return v.typeId() == QMetaType::QString ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        // Both Int and LongLong are accepted, since an integer may have been stored in either
        // width; a Double is refused.
        auto integer = [&](const char* key) -> std::optional<qint64> {
            const QVariant v = d.value(QString::fromLatin1(key));
            return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ? std::optional<qint64>(v.toLongLong())
                                                                                      : std::nullopt;
        };
        auto real = [&](const char* key) -> std::optional<double> {
            const QVariant v = d.value(QString::fromLatin1(key));
            return v.typeId() == QMetaType::Double ? std::optional<double>(v.toDouble()) : std::nullopt;
        };
        Report::BatteryInfo out;
        out.isPresent = true;
        out.manufacturer = text("Manufacturer");
        out.cycleCount = integer("CycleCount");
        out.designCapacity = integer("DesignCapacity");
        out.maxCapacity = integer("MaxCapacity");
        out.currentCapacity = integer("CurrentCapacity");
        out.condition = text("BatteryHealth");
        out.voltage = real("Voltage");
        out.amperage = real("Amperage");
        out.temperature = real("Temperature");
        if (const QVariant v = d.value(QStringLiteral("IsCharging")); v.typeId() == QMetaType::Bool)
            out.isCharging = v.toBool();
        out.timeToFull = integer("TimeToFullCharge");
        out.timeToEmpty = integer("TimeToEmpty");
        return out;
    }
    return std::nullopt;
}

// Prefers the battery model and uses the power source descriptions when there is no battery
// callback or when it returns nothing.
std::optional<Report::BatteryInfo> SystemReportCollector::collectBatteryInfo() const
{
    if (env_.battery)
        if (const auto b = env_.battery())
            return batteryFromModel(*b);
    return batteryFromDescriptions(env_.powerSources ? env_.powerSources() : std::vector<QVariantMap>{});
}

// Share of capacity in percent: 50 of 200 gives 25. A capacity below 1 gives 0, which avoids a
// division by zero for drives of unknown size. The result is not capped at 100.
double SystemReportCollector::usagePercent(qint64 used, qint64 capacity)
{
    return capacity >= 1 ? double(used) / double(capacity) * 100.0 : 0.0;
}

// Condenses a decoded S.M.A.R.T. report into the few figures the report shows, finding power-on
// time and cycle count by searching value names.
Report::StorageInfo::SMARTStatus SystemReportCollector::smartSummary(const smart::SmartReport& report)
{
    Report::StorageInfo::SMARTStatus s;
    StringMap attributes;
    // Attributes are keyed by name, so when two values share a name the later one replaces the
    // earlier.
    for (const auto& v : report.values())
        attributes[v.name] = v.formattedValue;
    // With no values the field stays absent, so an empty map is never stored.
    if (!attributes.empty())
        s.attributes = std::move(attributes);
    // The fraction is cut off toward zero, so 41.9 is reported as 41; a non-finite temperature is
    // left out.
    if (const auto t = report.temperatureCelsius(); t && std::isfinite(*t))
        s.temperature = qint64(std::trunc(*t));
    auto truncated = [](std::optional<double> v) -> std::optional<qint64> {
        if (!v || !std::isfinite(*v))
            return std::nullopt;
        return qint64(std::trunc(*v));
    };
    // Takes the first value that is typed as a time and has "power" in its name. The search ends
    // there even if that value has no current reading, in which case the hours stay absent.
    for (const auto& v : report.values())
        if (v.valueType == smart::SmartValueType::time && v.name.toLower().contains(QLatin1String("power"))) {
            s.powerOnHours = truncated(v.current);
            break;
        }
    for (const auto& v : report.values()) {
        const QString n = v.name.toLower();
        // Both words are required, so "Power Cycle Count" matches while "Power On Hours" does not.
        if (n.contains(QLatin1String("power")) && n.contains(QLatin1String("cycle"))) {
            s.powerCycles = truncated(v.current);
            break;
        }
    }
    s.status = smart::rawValue(report.status());
    // Only an ok status counts as verified; each other status leaves this false, while its text is
    // still stored in status.
    s.verified = report.status() == smart::SmartStatus::ok;
    return s;
}

// Shorthand that takes the space from the drive's own volumes. collectStorageInfo calls the longer
// overload instead, because it supplies freshly measured figures.
Report::StorageInfo::StorageDevice SystemReportCollector::deviceFromDrive(const Drive& drive, const std::optional<smart::SmartReport>& smart)
{
    return deviceFromDrive(drive, smart, drive.spaceOfVolumes());
}

Report::StorageInfo::StorageDevice SystemReportCollector::deviceFromDrive(const Drive& drive, const std::optional<smart::SmartReport>& smart,
                                                                          const std::optional<DiskSpace>& space)
{
    // Report sizes are signed, so a value above the qint64 maximum is clamped to it instead of
    // turning negative. An absent size becomes 0.
    auto signedBytes = [](std::optional<uint64_t> v) -> qint64 {
        return v ? qint64(std::min<uint64_t>(*v, uint64_t(std::numeric_limits<qint64>::max()))) : 0;
    };
    Report::StorageInfo::StorageDevice d;
    d.capacity = signedBytes(drive.size);
    if (space) {
        // As df and the dashboard count them: blocks kept for root are neither used nor available.
        d.used = signedBytes(space->used);
        d.available = signedBytes(space->available);
        // The share is taken of used plus available, not of the drive's size. With 80 used and 15
        // available on a size of 100 it is 80/95, about 84.2 percent, and not 80.
        d.usagePercent = usagePercent(d.used, signedBytes(space->used + space->available));
    } else {
        // Without volume figures the drive's own numbers are used. If free space is missing or
        // zero, available is capacity minus used, so 500 and 200 give 300, and it is held at zero
        // when used exceeds capacity.
        const qint64 free = signedBytes(drive.freeSpace);
        d.used = signedBytes(drive.usedSpace);
        d.available = free > 0 ? free : std::max<qint64>(0, d.capacity - d.used);
        d.usagePercent = usagePercent(d.used, d.capacity);
    }
    if (smart)
        d.smart = smartSummary(*smart);
    d.name = drive.name.value_or(QStringLiteral("Unknown Drive"));
    d.type = Drive::localizedName(drive.driveType);
    d.connectionProtocol = drive.diskProtocol;
    if (drive.filesystem)
        d.fileSystem = drive.filesystem->localizedName;
    d.mountPoint = drive.mountPoint;
    d.isInternal = drive.isInternal;
    return d;
}

// Describes a mounted volume as if it were a device, for machines where no drive was listed. No
// S.M.A.R.T. data is attached.
Report::StorageInfo::StorageDevice SystemReportCollector::deviceFromVolume(const VolumeFacts& v)
{
    Report::StorageInfo::StorageDevice d;
    // An unnamed volume is called after the last non-empty part of its path, so /mnt/data/ becomes
    // "data". The root path has no such part, which is why the full path is the final fallback.
    d.name = v.name.isEmpty() ? v.path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty) : v.name;
    if (d.name.isEmpty())
        d.name = v.path;
    d.capacity = v.totalBytes.value_or(0);
    d.available = v.availableBytes.value_or(0);
    // Used and its share as `df` counts them (blocks reserved for root are neither used nor available).
    const auto bytes = [](std::optional<qint64> b) { return uint64_t(std::max<qint64>(0, b.value_or(0))); };
    // Negative or absent counts become 0 before the unsigned conversion, which would otherwise
    // wrap them to huge values. When the total free count is unknown, the available count stands
    // in for it.
    const DiskSpace space = DiskSpace::ofVolume(bytes(v.totalBytes), bytes(v.freeBytes ? v.freeBytes : v.availableBytes), bytes(v.availableBytes));
    d.used = qint64(std::min<uint64_t>(space.used, uint64_t(std::numeric_limits<qint64>::max())));
    d.usagePercent = usagePercent(d.used, qint64(std::min<uint64_t>(space.used + space.available, uint64_t(std::numeric_limits<qint64>::max()))));
    d.type = v.typeName;
    d.fileSystem = v.typeName;
    d.mountPoint = v.path;
    // A volume whose location is unknown is reported as not internal.
    d.isInternal = v.isInternal.value_or(false);
    return d;
}

// Fetches the S.M.A.R.T. reports for the whole drive list in one call, then matches them to drives
// by id. Volumes are consulted only if no drive produced a device, so the same space is not listed
// twice.
Report::StorageInfo SystemReportCollector::collectStorageInfo() const
{
    Report::StorageInfo info;
    const auto drives = env_.drives ? env_.drives() : std::vector<std::shared_ptr<Drive>>{};
    std::map<QString, tolvane::Json> reports;
    // The callback gets the list unfiltered; null entries are dropped only in the loop below.
    if (env_.smartReports && !drives.empty())
        reports = env_.smartReports(drives);
    for (const auto& drive : drives) {
        if (!drive)
            continue;
        std::optional<smart::SmartReport> smart;
        if (auto it = reports.find(drive->id()); it != reports.end()) {
            // A report that cannot be decoded costs only that drive's S.M.A.R.T. section: the
            // exception is logged, smart stays empty, and the drive is still listed.
            try {
                smart = smart::SmartReport::decode(it->second);
            } catch (const std::exception& e) {
                tolvane::logDebug(QStringLiteral("Report: unreadable S.M.A.R.T. report of %1: %2").arg(drive->id(), QString::fromUtf8(e.what())));
            }
        }
        // Each mounted file system measured now, as the dashboard measures it.
        const auto space = drive->spaceOfVolumes([this](const Disk& v) -> std::optional<DiskSpace> {
            // The stored figures are used when the volume is not mounted, when there is no
            // measuring callback, or when the measurement returns nothing.
            if (v.mountPoint && env_.volumeSpace)
                if (auto now = env_.volumeSpace(*v.mountPoint))
                    return now;
            return v.volumeSpace();
        });
        info.devices.push_back(deviceFromDrive(*drive, smart, space));
    }
    if (info.devices.empty() && env_.volumes)
        for (const VolumeFacts& v : env_.volumes())
            info.devices.push_back(deviceFromVolume(v));
    return info;
}

} // namespace mavrel::report
