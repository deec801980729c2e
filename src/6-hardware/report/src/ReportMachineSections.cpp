// The sections read from the kernel's own files: memory, usage, USB, Bluetooth, Ethernet, volumes, power sources.
#include "mavrel/report/SystemReportCollector.h"

#include "mavrel/Helpers.h"
#include "mavrel/platform/SysFs.h"
#include "mavrel/system/SystemInfo.h"
#include "mavrel/system/MemoryUse.h"

#include <QStorageInfo>

#include <algorithm>

namespace mavrel::report {

namespace fs = platform::sysfs;
using Report = SystemReport;

namespace {

// The kernel writes these values as "2048 kB". The first word is parsed and multiplied by 1024,
// which gives 2097152 bytes here. Skipping empty sections keeps leading spaces from yielding an
// empty first word. A missing key, unreadable text or a negative number gives nullopt.
std::optional<qint64> meminfoBytes(const std::map<QString, QString>& meminfo, const char* key)
{
    const auto it = meminfo.find(QString::fromLatin1(key));
    if (it == meminfo.end())
        return std::nullopt;
    const auto kb = fs::parseInt(it->second.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty));
    // Dividing the limit instead of multiplying the value tests for overflow without causing it.
    if (!kb || *kb < 0 || *kb > std::numeric_limits<qint64>::max() / 1024)
        return std::nullopt;
    return *kb * 1024;
}

// An empty file is treated like a missing one, so callers can use value_or for a fallback and
// optional fields stay unset instead of holding a blank string.
std::optional<QString> readNonEmpty(const platform::SystemRoot& root, const QString& path)
{
    auto t = fs::readText(root, path);
    if (t && t->isEmpty())
        return std::nullopt;
    return t;
}

} // namespace

// Works from its arguments alone, so the same total and map give the same figures. If the counters
// can't be formed, the result holds the total and no pressure, which tells the PDF to leave out
// the detailed rows.
Report::MemoryInfo SystemReportCollector::memoryFromMeminfo(qint64 totalSize, const std::map<QString, QString>& meminfo)
{
    Report::MemoryInfo m;
    m.totalSize = totalSize;
    // The memory monitor's rule, so that the report and the dashboard give one figure of each kind.
    const auto counters = memoryuse::counters(
        [&meminfo](std::string_view key) -> std::optional<uint64_t> {
            // The lookup must answer in kB, so the byte figure is divided back. Going through
            // meminfoBytes keeps its checks for missing, negative and oversized values.
            const auto bytes = meminfoBytes(meminfo, std::string(key).c_str());
            return bytes ? std::optional<uint64_t>(uint64_t(*bytes) / 1024) : std::nullopt;
        },
        uint64_t(std::max<qint64>(totalSize, 0)), false);
    if (!counters)
        return m;
    const memoryuse::Figures figures = memoryuse::figures(*counters);
    // Clamped before the cast, so that a huge unsigned count becomes the largest signed value and
    // not a negative one.
    const auto bytes = [](uint64_t n) { return qint64(std::min<uint64_t>(n, uint64_t(std::numeric_limits<qint64>::max()))); };
    const auto kbBytes = [&bytes](uint64_t kb) { return bytes(saturatingMultiply<uint64_t>(kb, 1024)); };
    Report::MemoryInfo::MemoryPressure p;
    // Free is what the kernel could hand out now without swapping, as `free` reads it; in use is the rest of the
    // total the report prints, so the two add up to it.
    p.free = totalSize > 0 ? std::min(kbBytes(counters->availableKb), totalSize) : kbBytes(counters->availableKb);
    p.used = std::max<qint64>(0, totalSize - p.free);
    // A part of the memory in use may not exceed the whole, so wired, compressed and app memory
    // are capped by used, one by one. Used must therefore be set before them.
    p.wired = std::min(kbBytes(counters->wiredKb), p.used);
    p.compressed = std::min(bytes(figures.compressed), p.used);
    p.cached = meminfoBytes(meminfo, "Inactive").value_or(0);
    // Swap in use, in bytes (a count of swapped-out pages would read as bytes in the report).
    const auto swapTotal = meminfoBytes(meminfo, "SwapTotal");
    const auto swapFree = meminfoBytes(meminfo, "SwapFree");
    // Both keys are needed, otherwise the figure is 0. A total of 2097152 kB with 1572864 kB free
    // leaves 524288 kB, or 536870912 bytes. The lower bound covers a free count above the total.
    p.swapUsed = swapTotal && swapFree ? std::max<qint64>(0, *swapTotal - *swapFree) : 0;
    // What programs hold, never the file cache that the kernel's Active count holds too.
    p.appMemory = std::min(bytes(figures.appMemory), p.used);
    m.pressure = p;
    return m;
}

// The installed size from hw.memsize is preferred. MemTotal stands in when the platform has no
// sysctl source, or when the query fails or answers 0. If that is missing too, the total stays 0.
Report::MemoryInfo SystemReportCollector::collectMemoryInfo() const
{
    qint64 total = 0;
    if (env_.platform && env_.platform->sysctl)
        total = SystemInfo::sysctlInteger(*env_.platform->sysctl, QStringLiteral("hw.memsize")).value_or(0);
    const auto meminfo = fs::readKeyValues(env_.root, QStringLiteral("/proc/meminfo"), QLatin1Char(':'));
    if (total == 0)
        total = meminfoBytes(meminfo, "MemTotal").value_or(0);
    return memoryFromMeminfo(total, meminfo);
}

Report::ThermalInfo SystemReportCollector::collectThermalInfo() const
{
    Report::ThermalInfo t;
    if (env_.sensors)
        t.sensors = env_.sensors();
    // The battery joins the list after the machine's own sensors, and only if it reports a
    // temperature. Its value is passed on as read, without the cut to whole degrees that
    // machineSensors makes.
    if (env_.battery)
        if (const auto b = env_.battery(); b && b->thermal.temperature)
            t.sensors.push_back({QStringLiteral("battery"), QStringLiteral("Battery"), *b->thermal.temperature,
                                 QStringLiteral("°C"), Report::ThermalInfo::Sensor::SensorType::temperature});
    return t;
}

Report::SystemUsage SystemReportCollector::collectSystemUsage() const
{
    Report::SystemUsage u;
    // Time since boot, sleep included, so the boot time agrees with the system's own.
    const auto uptimeText = fs::readText(env_.root, QStringLiteral("/proc/uptime"));
    bool ok = false;
    // The first of the two numbers in the file is the uptime in seconds; the second is idle time.
    // A negative, non-finite or unreadable figure becomes 0.
    const double uptime = uptimeText ? uptimeText->section(QLatin1Char(' '), 0, 0).toDouble(&ok) : 0;
    u.uptime = ok && std::isfinite(uptime) && uptime >= 0 ? uptime : 0;
    // Uptime is turned into milliseconds before it is taken from the present moment: 90061.5
    // seconds moves the clock back by 90061500 ms.
    u.bootTime = env_.now().addMSecs(-qint64(u.uptime * 1000.0));
    // Starts with three zeros, so the list keeps its length even when the file is missing or
    // short. The PDF's load row depends on there being at least three entries.
    std::vector<double> load{0, 0, 0};
    if (const auto text = fs::readText(env_.root, QStringLiteral("/proc/loadavg"))) {
        const QStringList parts = text->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < 3 && i < parts.size(); ++i) {
            const double v = parts[i].toDouble(&ok);
            load[size_t(i)] = ok && std::isfinite(v) ? v : 0;
        }
    }
    u.loadAverage = load;
    return u;
}

// Pads to four hex digits and puts the prefix on after the upper-casing, so that its x stays
// small: 1452 gives "0x05AC". A wider value is not cut.
QString SystemReportCollector::usbIdentifier(quint64 value)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

Report::USBInfo SystemReportCollector::collectUSBInfo() const
{
    Report::USBInfo usb;
    const QString base = QStringLiteral("/sys/bus/usb/devices/");
    for (const QString& entry : fs::listDir(env_.root, base)) {
        // Interfaces ("1-2:1.0") and root hubs ("usb1") are not devices a user plugged in.
        if (entry.contains(QLatin1Char(':')) || entry.startsWith(QLatin1String("usb")))
            continue;
        const QString dir = base + entry + QLatin1Char('/');
        // The vendor number file marks an entry as a device that can be identified; entries
        // without one are passed over.
        if (!fs::exists(env_.root, dir + QStringLiteral("idVendor")))
            continue;
        Report::USBInfo::USBDevice d;
        d.name = readNonEmpty(env_.root, dir + QStringLiteral("product")).value_or(QStringLiteral("Unknown Device"));
        d.vendor = readNonEmpty(env_.root, dir + QStringLiteral("manufacturer"));
        // The kernel's text is parsed as base 16 and written again through usbIdentifier, so
        // "05ac" becomes "0x05AC". A missing file or text that isn't hex leaves ok false, and the
        // field stays unset.
        auto hex = [&](const char* file) -> std::optional<QString> {
            const auto t = fs::readText(env_.root, dir + QString::fromLatin1(file));
            bool ok = false;
            const quint64 v = t ? t->toULongLong(&ok, 16) : 0;
            return ok ? std::optional<QString>(usbIdentifier(v)) : std::nullopt;
        };
        d.productID = hex("idProduct");
        d.vendorID = hex("idVendor");
        d.serialNumber = readNonEmpty(env_.root, dir + QStringLiteral("serial"));
        usb.devices.push_back(std::move(d));
    }
    return usb;
}

Report::NetworkInfo SystemReportCollector::collectNetworkInfo() const
{
    Report::NetworkInfo n;
    n.wifi = collectWiFiInfo();
    n.bluetooth = collectBluetoothInfo();
    n.ethernet = collectEthernetInterfaces();
    return n;
}

std::optional<Report::NetworkInfo::WiFiInfo> SystemReportCollector::collectWiFiInfo() const
{
    // An environment without a Wi-Fi reader is treated like a machine without a wireless
    // interface.
    return env_.wifi ? env_.wifi() : std::nullopt;
}

std::optional<Report::NetworkInfo::BluetoothInfo> SystemReportCollector::collectBluetoothInfo() const
{
    // Only a machine with an adapter has a Bluetooth record; it is on unless a kill switch blocks it.
    const QStringList adapters = fs::listDir(env_.root, QStringLiteral("/sys/class/bluetooth"));
    // An adapter is named like "hci0", while a name such as "hci0:11" is a connection made through
    // one and doesn't count.
    if (std::none_of(adapters.begin(), adapters.end(), [](const QString& a) { return a.startsWith(QLatin1String("hci")) && !a.contains(QLatin1Char(':')); }))
        return std::nullopt;
    Report::NetworkInfo::BluetoothInfo bt;
    bt.enabled = true;
    for (const QString& k : fs::listDir(env_.root, QStringLiteral("/sys/class/rfkill"))) {
        const QString dir = QStringLiteral("/sys/class/rfkill/") + k + QLatin1Char('/');
        if (fs::readText(env_.root, dir + QStringLiteral("type")).value_or(QString()) != QLatin1String("bluetooth"))
            continue;
        // Either kind of block is enough, and one blocked Bluetooth switch among several turns the
        // record off. A switch file that can't be read counts as not blocking.
        if (fs::readInt(env_.root, dir + QStringLiteral("soft")).value_or(0) != 0
            || fs::readInt(env_.root, dir + QStringLiteral("hard")).value_or(0) != 0)
            bt.enabled = false;
    }
    return bt;
}

// Interfaces are chosen by name, then put in the order of their kernel index, since a directory
// listing promises no useful order. Found carries the index just for the sort.
std::vector<Report::NetworkInfo::EthernetInterface> SystemReportCollector::collectEthernetInterfaces() const
{
    struct Found {
        qint64 index;
        Report::NetworkInfo::EthernetInterface item;
    };
    std::vector<Found> found;
    for (const QString& name : fs::listDir(env_.root, QStringLiteral("/sys/class/net"))) {
        // Predictable names ("enp3s0") and classic ones ("eth0").
        if (!name.startsWith(QLatin1String("en")) && !name.startsWith(QLatin1String("eth")))
            continue;
        const QString dir = QStringLiteral("/sys/class/net/") + name + QLatin1Char('/');
        const auto flags = fs::readInt(env_.root, dir + QStringLiteral("flags"));
        Report::NetworkInfo::EthernetInterface e;
        e.name = name;
        // The lowest bit is the kernel's "up" flag. It says that the interface has been brought
        // up, not that a cable is connected. Unreadable flags count as inactive.
        e.active = flags && (*flags & 1);
        // An interface without a readable index gets a very large one and so sorts behind those
        // with ordinary numbers. The stable sort keeps such ties in listing order.
        found.push_back({fs::readInt(env_.root, dir + QStringLiteral("ifindex")).value_or(1 << 30), std::move(e)});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.index < b.index; });
    std::vector<Report::NetworkInfo::EthernetInterface> out;
    for (auto& f : found)
        out.push_back(std::move(f.item));
    return out;
}

// Mounts are taken from the kernel's table in its own order. Types in the pseudo list hold no
// storage of their own and are dropped. An unreadable table gives an empty result.
std::vector<VolumeFacts> machineVolumes(const platform::SystemRoot& root)
{
    static const QStringList pseudo = {
        QStringLiteral("proc"), QStringLiteral("sysfs"), QStringLiteral("devtmpfs"), QStringLiteral("devpts"),
        QStringLiteral("tmpfs"), QStringLiteral("cgroup"), QStringLiteral("cgroup2"), QStringLiteral("securityfs"),
        QStringLiteral("pstore"), QStringLiteral("bpf"), QStringLiteral("debugfs"), QStringLiteral("tracefs"),
        QStringLiteral("mqueue"), QStringLiteral("hugetlbfs"), QStringLiteral("configfs"), QStringLiteral("fusectl"),
        QStringLiteral("autofs"), QStringLiteral("binfmt_misc"), QStringLiteral("overlay"), QStringLiteral("squashfs"),
        QStringLiteral("nsfs"), QStringLiteral("efivarfs"), QStringLiteral("ramfs"), QStringLiteral("rpc_pipefs")};
    std::vector<VolumeFacts> out;
    const auto text = fs::readText(root, QStringLiteral("/proc/self/mountinfo"));
    if (!text)
        return out;
    for (const QString& line : text->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        // Optional fields vary in number, so the type and source are found from the lone dash. In
        // "25 1 8:2 / /data rw shared:4 - ext4 /dev/sda2 rw" the dash is part 7, the type part 8
        // and the source part 9, while the mount point is part 4. The check below makes sure that
        // all of these exist before they are read.
        const int dash = parts.indexOf(QStringLiteral("-"));
        if (dash < 5 || dash + 2 >= parts.size())
            continue;
        const QString type = parts[dash + 1];
        // The dot matters: "fuse.sshfs" is skipped, but "fuseblk", which serves real block
        // devices, is kept.
        if (pseudo.contains(type) || type.startsWith(QLatin1String("fuse.")))
            continue;
        // The kernel writes a space in a path as \040, so the line has to be split first and the
        // path decoded afterwards.
        const QString path = fs::unescapeMountField(parts[4]);
        VolumeFacts v;
        v.path = path;
        v.typeName = type;
        // The name is the last part of the path, "data" for "/mnt/data". The root is a case of its
        // own because its last part would be empty.
        v.name = path == QLatin1String("/") ? QStringLiteral("/") : path.section(QLatin1Char('/'), -1);
        // QStorageInfo asks the running system about the path. Under any other root it would
        // measure this machine's volume, so the sizes are left at their defaults there.
        if (root.isRealMachine()) {
            // statvfs: total, free (root's reserve included) and available to a user.
            QStorageInfo s(path);
            if (s.isValid() && s.isReady()) {
                v.totalBytes = s.bytesTotal();
                v.availableBytes = s.bytesAvailable();
                v.freeBytes = s.bytesFree();
            }
        }
        const QString source = parts[dash + 2];
        // Network sources are recognised by their spelling, "//server/share" or "server:/export",
        // and are marked as not internal. A source like "/dev/sda2" matches neither form.
        v.isInternal = !source.startsWith(QLatin1String("//")) && !source.contains(QLatin1Char(':'));
        out.push_back(std::move(v));
    }
    return out;
}

// Each supply becomes one map that holds the kernel's keys unchanged, plus the plain names "Type",
// "Manufacturer" and "CycleCount" where they apply. Mains adapters are listed too, but without a
// "Type".
std::vector<QVariantMap> machinePowerSources(const platform::SystemRoot& root)
{
    std::vector<QVariantMap> out;
    const QString base = QStringLiteral("/sys/class/power_supply/");
    for (const QString& name : fs::listDir(root, base)) {
        const auto values = fs::readKeyValues(root, base + name + QStringLiteral("/uevent"), QLatin1Char('='));
        QVariantMap d;
        for (const auto& [k, v] : values)
            d.insert(k, v);
        const QString type = values.count(QStringLiteral("POWER_SUPPLY_TYPE")) ? values.at(QStringLiteral("POWER_SUPPLY_TYPE")) : QString();
        const QString scope = values.count(QStringLiteral("POWER_SUPPLY_SCOPE")) ? values.at(QStringLiteral("POWER_SUPPLY_SCOPE")) : QString();
        // Scope "Device" marks a battery that powers a peripheral, such as a mouse, so it isn't
        // taken for the machine's own. A battery that states no scope passes.
        if (type == QLatin1String("Battery") && scope != QLatin1String("Device"))
            d.insert(QStringLiteral("Type"), QStringLiteral("InternalBattery"));
        if (auto m = values.find(QStringLiteral("POWER_SUPPLY_MANUFACTURER")); m != values.end())
            d.insert(QStringLiteral("Manufacturer"), m->second);
        if (auto c = values.find(QStringLiteral("POWER_SUPPLY_CYCLE_COUNT")); c != values.end())
            if (auto n = fs::parseInt(c->second))
                d.insert(QStringLiteral("CycleCount"), qlonglong(*n));
        out.push_back(std::move(d));
    }
    return out;
}

} // namespace mavrel::report
