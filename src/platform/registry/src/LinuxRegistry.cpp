// Registry entries synthesised from sysfs/procfs: the platform expert from DMI or the device tree, one
// smart-battery entry per system battery, one USB device entry per device, and the processor tree with cpuN
// entries when the processors come in two kinds (or on ARM).
#include "mavrel/platform/LinuxRegistry.h"

#include "mavrel/platform/NvramStore.h"
#include "mavrel/platform/SysFs.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <set>

namespace mavrel::platform {

using tolvane::Json;
namespace fs = sysfs;

namespace {

// Paths are written as the running system has them. The sysfs helpers receive them together with a
// SystemRoot, so a new read should go through those helpers and not open these paths directly.
const QString dmiDir = QStringLiteral("/sys/class/dmi/id");
const QString dtDir = QStringLiteral("/proc/device-tree");
const QString powerDir = QStringLiteral("/sys/class/power_supply");
const QString usbDir = QStringLiteral("/sys/bus/usb/devices");
const QString cpuDir = QStringLiteral("/sys/devices/system/cpu");

// Device-tree text properties end in NUL and may hold several NUL-separated texts; the first is the value.
std::optional<QString> readDeviceTreeText(const SystemRoot& root, const QString& path)
{
    // Bytes are read raw here because the terminating NUL has to be found before the text is
    // decoded.
    auto bytes = fs::readBytes(root, path);
    if (!bytes)
        return std::nullopt;
    // indexOf gives -1 when there is no NUL, and then the whole property is taken. The bytes
    // "abc\0def\0" give "abc". A property that starts with NUL, or holds only blanks, counts as
    // absent.
    const qsizetype nul = bytes->indexOf('\0');
    const QString text = QString::fromUtf8(nul >= 0 ? bytes->left(nul) : *bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Folds "file missing" and "file empty" into one empty result, so callers need a single test
// before they use the text.
std::optional<QString> readNonEmpty(const SystemRoot& root, const QString& path)
{
    auto t = fs::readText(root, path);
    if (!t || t->isEmpty())
        return std::nullopt;
    return t;
}

// DMI fills unset fields with placeholders; those are no information.
bool isPlaceholder(const QString& v)
{
    // Compared as whole texts after trimming and without regard to case, so "default string " is
    // dropped while "Default string 2" is kept as a real value.
    static const QStringList junk{QStringLiteral("To be filled by O.E.M."), QStringLiteral("To Be Filled By O.E.M."),
                                  QStringLiteral("Default string"),         QStringLiteral("System Product Name"),
                                  QStringLiteral("System Serial Number"),   QStringLiteral("Not Specified"),
                                  QStringLiteral("Not Applicable"),         QStringLiteral("None"),
                                  QStringLiteral("0123456789"),             QStringLiteral("Type1ProductConfigId")};
    return v.trimmed().isEmpty() || junk.contains(v.trimmed(), Qt::CaseInsensitive);
}

// Reads one DMI field with missing, empty and placeholder values all reported as absent. That is
// what lets callers chain fallbacks with a plain else. The text itself is returned untrimmed,
// since trimming happens only for the placeholder test.
std::optional<QString> readDmi(const SystemRoot& root, const QString& field)
{
    auto v = readNonEmpty(root, dmiDir + QLatin1Char('/') + field);
    if (!v || isPlaceholder(*v))
        return std::nullopt;
    return v;
}

// The slash separates the parts of a registry path, and the name is appended to "IOService:/". A
// model "A/B" left as it is would read as two levels; here it becomes "A_B".
QString safeName(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

PlatformExpertProvider::PlatformExpertProvider(SystemRoot root) : root_(std::move(root)) {}

// The device tree wins over DMI here, and the class name is the last resort, so the result is
// never empty. enumerate builds the node's IOService path from this name, so changing the order of
// sources changes that path too.
QString PlatformExpertProvider::entryName(const SystemRoot& root)
{
    if (auto model = readDeviceTreeText(root, dtDir + QStringLiteral("/model")))
        return safeName(*model);
    if (auto product = readDmi(root, QStringLiteral("product_name")))
        return safeName(*product);
    return QStringLiteral("IOPlatformExpertDevice");
}

// Builds the single node whose path "IODeviceTree:/" the top entries of the other providers here
// give as their parentPath. The properties are read once per call, as no liveProperties function
// is set, and each source that has nothing to say leaves its key out instead of writing an empty
// value.
std::vector<RegistryNode> PlatformExpertProvider::enumerate() const
{
    RegistryNode node;
    node.className = QStringLiteral("IOPlatformExpertDevice");
    node.superclasses = {QStringLiteral("IOService")};
    node.name = entryName(root_);
    node.paths = {QStringLiteral("IODeviceTree:/"), QStringLiteral("IOService:/") + node.name};
    Json& p = node.properties;

    const auto dtModel = readDeviceTreeText(root_, dtDir + QStringLiteral("/model"));
    const auto product = readDmi(root_, QStringLiteral("product_name"));
    // The order is the reverse of entryName: DMI comes first for the properties. On a machine that
    // has both sources, the node's name and its "model" can therefore differ.
    if (auto model = product ? product : dtModel) {
        p["model"] = registryCString(*model);
        p["product-name"] = registryCString(*model);
    }
    // The device tree is consulted only when DMI names no vendor, so the two sources are never
    // mixed within this one key.
    if (auto vendor = readDmi(root_, QStringLiteral("sys_vendor")))
        p["manufacturer"] = registryCString(*vendor);
    else if (auto compatible = readDeviceTreeText(root_, dtDir + QStringLiteral("/compatible"))) {
        // "vendor,board": the vendor part names the maker.
        const QString maker = compatible->section(QLatin1Char(','), 0, 0);
        // section returns the whole text when there is no comma, so the comma must be tested as
        // well. "acme,board-x" gives "acme"; a bare "acme" or ",board-x" sets nothing.
        if (!maker.isEmpty() && compatible->contains(QLatin1Char(',')))
            p["manufacturer"] = registryCString(maker);
    }
    if (auto v = readDmi(root_, QStringLiteral("product_version")))
        p["version"] = registryCString(*v);
    if (auto board = readDmi(root_, QStringLiteral("board_name")))
        p["board-id"] = registryCString(*board);
    if (auto family = readDmi(root_, QStringLiteral("product_family")))
        p["product-family"] = registryCString(*family);
    // This field is a number, so it skips the placeholder filter and is stored as an integer, not
    // as a registryCString.
    if (auto chassis = fs::readInt(root_, dmiDir + QStringLiteral("/chassis_type")))
        p["chassis-type"] = *chassis;
    // Serials and the UUID are readable by root only: absent for everyone else.
    auto serial = readDmi(root_, QStringLiteral("product_serial"));
    // The device tree serial is only a fallback. A DMI placeholder already counts as absent in
    // readDmi, so it cannot block this second source.
    if (!serial)
        serial = readDeviceTreeText(root_, dtDir + QStringLiteral("/serial-number"));
    // The serial and the UUID are stored as plain text, unlike the neighbouring keys that go
    // through registryCString. Readers see a different value type, so keep the two forms apart.
    if (serial)
        p["IOPlatformSerialNumber"] = *serial;
    if (auto uuid = readDmi(root_, QStringLiteral("product_uuid")))
        p["IOPlatformUUID"] = uuid->toUpper();
    if (auto board = readDmi(root_, QStringLiteral("board_serial")))
        p["mlb-serial-number"] = registryCString(*board);
    return {node};
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// Reads one numeric attribute of a supply directory. Which attributes exist depends on the driver,
// so each caller has to cope with an empty result.
std::optional<qint64> readPs(const SystemRoot& root, const QString& dir, const char* file)
{
    return fs::readInt(root, dir + QLatin1Char('/') + QLatin1String(file));
}

std::optional<QString> readPsText(const SystemRoot& root, const QString& dir, const char* file)
{
    return readNonEmpty(root, dir + QLatin1Char('/') + QLatin1String(file));
}

// A supply without a scope file counts as a system supply; only an explicit "Device" rules it out.
// Both the battery list and the external power test use this, so a headset affects neither.
bool isSystemSupply(const SystemRoot& root, const QString& dir)
{
    // Peripheral batteries (mice, headsets) carry scope "Device"; they are not the machine's power source.
    auto scope = readPsText(root, dir, "scope");
    return !scope || scope->compare(QLatin1String("Device"), Qt::CaseInsensitive) != 0;
}

} // namespace

SmartBatteryProvider::SmartBatteryProvider(SystemRoot root) : root_(std::move(root)) {}

// Returns full directory paths, not bare names, because readBattery takes a path and enumerate
// cuts the last part off again for the node's path. An empty list is the normal result on a
// machine without a battery.
QStringList SmartBatteryProvider::batteryDirectories(const SystemRoot& root)
{
    QStringList out;
    for (const QString& entry : fs::listDir(root, powerDir)) {
        const QString dir = powerDir + QLatin1Char('/') + entry;
        auto type = fs::readText(root, dir + QStringLiteral("/type"));
        if (type && *type == QLatin1String("Battery") && isSystemSupply(root, dir))
            out.append(dir);
    }
    return out;
}

// Has three outcomes: true or false once at least one non-battery system supply has a readable
// "online" value, and empty when none has. readBattery relies on the difference to leave the
// external power keys out when nothing is known.
std::optional<bool> SmartBatteryProvider::externalPowerOnline(const SystemRoot& root)
{
    std::optional<bool> online;
    for (const QString& entry : fs::listDir(root, powerDir)) {
        const QString dir = powerDir + QLatin1Char('/') + entry;
        auto type = fs::readText(root, dir + QStringLiteral("/type"));
        if (!type || *type == QLatin1String("Battery") || !isSystemSupply(root, dir))
            continue;
        auto value = fs::readInt(root, dir + QStringLiteral("/online"));
        if (!value)
            continue;
        // One live supply is enough. With a mains adapter at 0 and a USB supply at 1 the result
        // goes from false to true, and a later 0 cannot turn it back.
        online = online.value_or(false) || *value != 0;
    }
    return online;
}

// Builds the whole dictionary from scratch at each call, which is why it can serve both the first
// listing and the later live reads. Only a vanished directory gives an empty result; a missing
// attribute merely leaves its key out or falls back to a default.
std::optional<Json> SmartBatteryProvider::readBattery(const SystemRoot& root, const QString& dir)
{
    if (!fs::isDir(root, dir))
        return std::nullopt;
    Json d = Json::object();

    auto present = readPs(root, dir, "present");
    // A driver without a "present" file is taken to have its battery installed, since the
    // directory itself exists.
    d["BatteryInstalled"] = present.value_or(1) != 0;
    d["built-in"] = true;

    // Both flags can be false at once, for a full battery, another status text or a missing file.
    // Discharging is kept separately because it sets the sign of the current further down.
    const auto status = readPsText(root, dir, "status");
    const bool charging = status && *status == QLatin1String("Charging");
    const bool discharging = status && *status == QLatin1String("Discharging");
    d["IsCharging"] = charging;
    d["FullyCharged"] = status && *status == QLatin1String("Full");
    const auto level = readPsText(root, dir, "capacity_level");
    d["AtCriticalLevel"] = level && *level == QLatin1String("Critical");

    // Voltages and currents are micro-units in sysfs, milli-units in the dictionary.
    const auto voltageNow = readPs(root, dir, "voltage_now");
    const auto voltageDesign = readPs(root, dir, "voltage_min_design");
    if (voltageNow)
        d["Voltage"] = *voltageNow / 1000;

    // Holds the magnitude in mA without a sign. A measured current is preferred, and power is used
    // only when there is no current and the voltage is above zero, which also rules out a division
    // by zero. Example: 15000000 µW at 12000000 µV gives 15000000 × 1000 / 12000000 = 1250 mA.
    std::optional<qint64> amperage;
    if (auto current = readPs(root, dir, "current_now"))
        amperage = std::llabs(*current) / 1000;
    else if (auto power = readPs(root, dir, "power_now"); power && voltageNow && *voltageNow > 0)
        amperage = std::llabs(*power) * 1000 / *voltageNow; // µW / µV = A; ×1000 → mA
    if (amperage) {
        // Drivers disagree on the sign; the dictionary's is negative while discharging.
        const qint64 signedAmperage = discharging ? -*amperage : *amperage;
        d["Amperage"] = signedAmperage;
        d["InstantAmperage"] = signedAmperage;
    }

    // Capacities in mAh: charge_* directly, energy_* (µWh) through the design voltage (µWh / mV = mAh).
    const qint64 conversionMilliVolts = voltageDesign && *voltageDesign > 0 ? *voltageDesign / 1000
                                      : voltageNow && *voltageNow > 0      ? *voltageNow / 1000
                                                                          : 0;
    // Tries the charge file first, then the energy file, and rejects negative readings from
    // either. Example: charge_full 4400000 µAh gives 4400 mAh, while energy_full 50160000 µWh at
    // 11400 mV gives 50160000 / 11400 = 4400 mAh. All three capacities share this conversion, so
    // their ratios stay meaningful.
    auto capacity = [&](const char* chargeFile, const char* energyFile) -> std::optional<qint64> {
        if (auto c = readPs(root, dir, chargeFile); c && *c >= 0)
            return *c / 1000;
        if (auto e = readPs(root, dir, energyFile); e && *e >= 0 && conversionMilliVolts > 0)
            return *e / conversionMilliVolts;
        return std::nullopt;
    };
    if (auto v = capacity("charge_now", "energy_now"))
        d["AppleRawCurrentCapacity"] = *v;
    const auto full = capacity("charge_full", "energy_full");
    if (full)
        d["AppleRawMaxCapacity"] = *full;
    if (auto v = capacity("charge_full_design", "energy_full_design"))
        d["DesignCapacity"] = *v;

    // These two keys are on a percent scale, with 100 as the fixed maximum, whereas the AppleRaw
    // keys and DesignCapacity are in mAh. Do not compare across the two groups. A reading outside
    // 0 to 100 drops both keys, so a maximum never appears without its current value.
    if (auto percent = readPs(root, dir, "capacity"); percent && *percent >= 0 && *percent <= 100) {
        d["CurrentCapacity"] = *percent;
        d["MaxCapacity"] = 100;
    }
    if (auto cycles = readPs(root, dir, "cycle_count"); cycles && *cycles >= 0)
        d["CycleCount"] = *cycles;

    // No sign test here, since temperatures below zero are valid. A reading of 298 (29.8 degrees)
    // becomes 2980.
    if (auto temp = readPs(root, dir, "temp")) {
        // Tenths of a degree in sysfs, hundredths in the dictionary.
        d["Temperature"] = *temp * 10;
        d["BatteryTemperature"] = *temp * 10;
    }
    // Seconds in sysfs, whole minutes in the dictionary: 5400 becomes 90, and anything under 60
    // becomes 0.
    if (auto t = readPs(root, dir, "time_to_empty_now"); t && *t >= 0)
        d["AvgTimeToEmpty"] = *t / 60;
    if (auto t = readPs(root, dir, "time_to_full_now"); t && *t >= 0)
        d["AvgTimeToFull"] = *t / 60;

    if (auto v = readPsText(root, dir, "manufacturer"))
        d["Manufacturer"] = *v;
    if (auto v = readPsText(root, dir, "model_name"))
        d["DeviceName"] = *v;
    // Some serials consist of blanks only, and those count as none. A real serial is stored as
    // read, without trimming.
    if (auto v = readPsText(root, dir, "serial_number"); v && !v->trimmed().isEmpty()) {
        d["BatterySerialNumber"] = *v;
        d["Serial"] = *v;
    }
    if (auto v = readPsText(root, dir, "technology"))
        d["Technology"] = *v;

    // Packed manufacture date: day in bits 0–4, month in 5–8, years since 1980 in 9–15.
    const auto year = readPs(root, dir, "manufacture_year");
    const auto month = readPs(root, dir, "manufacture_month");
    const auto day = readPs(root, dir, "manufacture_day");
    if (year && month && day && *year >= 1980 && *year <= 1980 + 127 && *month >= 1 && *month <= 12 && *day >= 1
        && *day <= 31)
        d["ManufactureDate"] = ((*year - 1980) << 9) | (*month << 5) | *day;

    // This state belongs to the machine, not to this battery, so with two batteries both entries
    // carry the same answer. It is read anew at each call and so follows plugging and unplugging
    // in live reads.
    if (auto online = externalPowerOnline(root)) {
        d["ExternalConnected"] = *online;
        d["ExternalChargeCapable"] = *online;
    }
    const QString supply = dir.section(QLatin1Char('/'), -1);
    d["PowerSupplyName"] = supply;
    return d;
}

// Each node gets a snapshot in properties and a function for fresh values. The directory's last
// part, such as "BAT0", ends the path and keeps several batteries apart, since they all share one
// name.
std::vector<RegistryNode> SmartBatteryProvider::enumerate() const
{
    std::vector<RegistryNode> out;
    for (const QString& dir : batteryDirectories(root_)) {
        // The directory can disappear between the listing and this read; such a battery is
        // skipped.
        auto props = readBattery(root_, dir);
        if (!props)
            continue;
        RegistryNode node;
        node.className = QStringLiteral("AppleSmartBattery");
        node.superclasses = {QStringLiteral("IOPMPowerSource"), QStringLiteral("IOService")};
        node.name = QStringLiteral("AppleSmartBattery");
        node.paths = {QStringLiteral("IOService:/AppleSmartBatteryManager/") + dir.section(QLatin1Char('/'), -1)};
        node.parentPath = QStringLiteral("IODeviceTree:/");
        node.properties = *props;
        // The function captures copies of the root and the directory, not this, so it stays valid
        // after the provider is gone. It returns an empty result once the battery's directory no
        // longer exists.
        const SystemRoot root = root_;
        node.liveProperties = [root, dir]() { return readBattery(root, dir); };
        out.push_back(std::move(node));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------

UsbDeviceProvider::UsbDeviceProvider(SystemRoot root) : root_(std::move(root)) {}

// Vendor and product numbers are the test for a device: without both there is no entry. Everything
// else is optional and is left out when its file is missing or cannot be read.
std::optional<Json> UsbDeviceProvider::readDevice(const SystemRoot& root, const QString& dir)
{
    // The id files hold hexadecimal digits without a prefix, so the base must be given: "1d6b"
    // becomes 7531. Text that does not parse as a whole counts as absent.
    auto readHex = [&](const char* file) -> std::optional<qint64> {
        auto t = readNonEmpty(root, dir + QLatin1Char('/') + QLatin1String(file));
        if (!t)
            return std::nullopt;
        bool ok = false;
        const qint64 v = t->toLongLong(&ok, 16);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    };
    const auto vendor = readHex("idVendor");
    const auto product = readHex("idProduct");
    if (!vendor || !product)
        return std::nullopt; // interfaces and other non-device entries
    Json d = Json::object();
    d["idVendor"] = *vendor;
    d["idProduct"] = *product;
    if (auto v = readHex("bcdDevice"))
        d["bcdDevice"] = *v;
    if (auto v = readHex("bDeviceClass"))
        d["bDeviceClass"] = *v;
    if (auto v = readHex("bDeviceSubClass"))
        d["bDeviceSubClass"] = *v;
    if (auto v = readHex("bDeviceProtocol"))
        d["bDeviceProtocol"] = *v;
    // Each of the three device texts is stored under two keys, an older spaced name and a kUSB
    // name, so that a lookup by either finds it. Keep the pairs equal when changing one.
    if (auto v = readNonEmpty(root, dir + QStringLiteral("/product"))) {
        d["USB Product Name"] = *v;
        d["kUSBProductString"] = *v;
    }
    if (auto v = readNonEmpty(root, dir + QStringLiteral("/manufacturer"))) {
        d["USB Vendor Name"] = *v;
        d["kUSBVendorString"] = *v;
    }
    if (auto v = readNonEmpty(root, dir + QStringLiteral("/serial"))) {
        d["USB Serial Number"] = *v;
        d["kUSBSerialNumberString"] = *v;
    }
    const auto bus = fs::readInt(root, dir + QStringLiteral("/busnum"));
    if (auto v = fs::readInt(root, dir + QStringLiteral("/devnum")))
        d["USB Address"] = *v;
    // The location: bus number in the top byte, then one nibble per hub port along the path.
    if (bus && *bus >= 0 && *bus < 256) {
        // The range test above keeps the bus number within its eight bits. Example: bus 1 with
        // devpath "2.3" gives 0x01000000 | 0x00200000 | 0x00030000 = 0x01230000.
        quint32 location = quint32(*bus) << 24;
        // A devpath of "0" marks the root hub, which sits on no port, so its location is the bus
        // byte alone.
        if (auto devpath = readNonEmpty(root, dir + QStringLiteral("/devpath")); devpath && *devpath != QLatin1String("0")) {
            int shift = 20;
            for (const QString& port : devpath->split(QLatin1Char('.'))) {
                bool ok = false;
                const int n = port.toInt(&ok);
                // The shifts run 20, 16, 12, 8, 4, 0, which leaves room for six ports. A seventh
                // would need a negative shift, which is undefined, so the loop stops there. It
                // also stops at a part that is not a number and keeps what was gathered so far.
                if (!ok || shift < 0)
                    break;
                location |= quint32(n & 0xF) << shift;
                shift -= 4;
            }
        }
        d["locationID"] = location;
    }
    if (auto speed = readNonEmpty(root, dir + QStringLiteral("/speed"))) {
        // Megabits per second → the speed classes low, full, high, super, super+, super+ 2x2.
        static const std::map<QString, int> classes{{QStringLiteral("1.5"), 0},   {QStringLiteral("12"), 1},
                                                    {QStringLiteral("480"), 2},   {QStringLiteral("5000"), 3},
                                                    {QStringLiteral("10000"), 4}, {QStringLiteral("20000"), 5}};
        // The speed is matched as text, not as a number, so a value outside the table leaves
        // "Device Speed" out.
        if (auto it = classes.find(*speed); it != classes.end())
            d["Device Speed"] = it->second;
    }
    return d;
}

std::vector<RegistryNode> UsbDeviceProvider::enumerate() const
{
    std::vector<RegistryNode> out;
    for (const QString& entry : fs::listDir(root_, usbDir)) {
        // Interface names hold a colon, as in "1-2:1.0", while devices look like "1-2" or "usb1".
        // Skipping them here saves the file reads that readDevice would need to turn them down.
        if (entry.contains(QLatin1Char(':')))
            continue; // interface
        const QString dir = usbDir + QLatin1Char('/') + entry;
        auto props = readDevice(root_, dir);
        if (!props)
            continue;
        RegistryNode node;
        node.className = QStringLiteral("IOUSBHostDevice");
        node.superclasses = {QStringLiteral("IOUSBDevice"), QStringLiteral("IOService")};
        node.name = props->contains("USB Product Name") ? QString::fromStdString(props->at("USB Product Name").get<std::string>())
                                                        : entry;
        // The path uses the directory name because that is unique on the bus; two devices of the
        // same product share the display name above. No live function is set, so these properties
        // stay as they were at enumeration.
        node.paths = {QStringLiteral("IOService:/IOUSBHostDevice/") + entry};
        node.parentPath = QStringLiteral("IODeviceTree:/");
        node.properties = *props;
        out.push_back(std::move(node));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------

CpuTopology CpuTopology::read(const SystemRoot& root)
{
    CpuTopology t;
    QList<int> ids;
    if (auto present = fs::readText(root, cpuDir + QStringLiteral("/present")))
        ids = fs::parseCpuList(*present);
    // Fallback when the "present" list is missing or yields nothing: take the numbers from the
    // directory names. Names such as "cpufreq" share the prefix but fail the number conversion.
    // Sorting is needed because a listing by name puts cpu10 before cpu2.
    if (ids.isEmpty()) {
        for (const QString& entry : fs::listDir(root, cpuDir)) {
            if (!entry.startsWith(QLatin1String("cpu")))
                continue;
            bool ok = false;
            const int n = entry.mid(3).toInt(&ok);
            if (ok && n >= 0)
                ids.append(n);
        }
        std::sort(ids.begin(), ids.end());
    }
    QList<int> online;
    if (auto text = fs::readText(root, cpuDir + QStringLiteral("/online")))
        online = fs::parseCpuList(*text);

    // Hybrid x86 processors list their two core kinds as two PMUs.
    std::set<int> atom, core;
    if (auto t1 = fs::readText(root, QStringLiteral("/sys/devices/cpu_atom/cpus")))
        for (int c : fs::parseCpuList(*t1))
            atom.insert(c);
    if (auto t2 = fs::readText(root, QStringLiteral("/sys/devices/cpu_core/cpus")))
        for (int c : fs::parseCpuList(*t2))
            core.insert(c);

    for (int id : ids) {
        const QString base = cpuDir + QStringLiteral("/cpu") + QString::number(id);
        Cpu cpu;
        cpu.id = id;
        // The common list decides when there is one. Otherwise the processor's own file is used,
        // and where that is missing too, the default of the Cpu type stands.
        if (!online.isEmpty())
            cpu.online = online.contains(id);
        else if (auto o = fs::readInt(root, base + QStringLiteral("/online")))
            cpu.online = *o != 0;
        cpu.package = fs::readInt(root, base + QStringLiteral("/topology/physical_package_id"));
        cpu.core = fs::readInt(root, base + QStringLiteral("/topology/core_id"));
        cpu.capacity = fs::readInt(root, base + QStringLiteral("/cpu_capacity"));
        // The core list is looked at first, so a processor named in both lists would count as
        // performance. These kinds are provisional until the test below has confirmed that both
        // lists are there.
        if (core.count(id))
            cpu.kind = Kind::performance;
        else if (atom.count(id))
            cpu.kind = Kind::efficiency;
        t.cpus.push_back(cpu);
    }

    // One list alone does not prove a hybrid processor. In that case the kinds set in the loop are
    // wiped first, so that nothing of them survives when the capacities cannot decide either.
    const bool hybridPmus = !atom.empty() && !core.empty();
    if (!hybridPmus) {
        for (auto& c : t.cpus)
            c.kind = Kind::unknown;
        // Capacity classes: the lowest is the efficiency kind, every higher one the performance kind.
        std::set<qint64> classes;
        for (const auto& c : t.cpus)
            if (c.capacity)
                classes.insert(*c.capacity);
        // A single unknown capacity could belong to either kind, so the split is made only when
        // every processor has a value. Example: capacities 446, 871 and 1024 make 446 the
        // efficiency kind and both others the performance kind. If all are 1024 there is one class
        // and every kind stays unknown.
        const bool allKnown = std::all_of(t.cpus.begin(), t.cpus.end(), [](const Cpu& c) { return c.capacity.has_value(); });
        if (classes.size() >= 2 && allKnown) {
            const qint64 lowest = *classes.begin();
            for (auto& c : t.cpus)
                c.kind = *c.capacity == lowest ? Kind::efficiency : Kind::performance;
        }
    }
    // True only when both kinds really occur. CpuTreeProvider uses this flag to decide whether a
    // machine that is not ARM gets a processor tree.
    t.heterogeneous = std::any_of(t.cpus.begin(), t.cpus.end(), [](const Cpu& c) { return c.kind == Kind::efficiency; })
                   && std::any_of(t.cpus.begin(), t.cpus.end(), [](const Cpu& c) { return c.kind == Kind::performance; });
    return t;
}

int CpuTopology::onlineCount() const
{
    return int(std::count_if(cpus.begin(), cpus.end(), [](const Cpu& c) { return c.online; }));
}

// Counts distinct (package, core) pairs among the online processors. The package belongs in the
// key because core numbers can repeat from one package to the next. Two hardware threads of one
// core share a pair and count once. An empty kind means all kinds.
int CpuTopology::physicalCount(std::optional<Kind> kind) const
{
    std::set<std::pair<qint64, qint64>> cores;
    int unknown = 0;
    for (const auto& c : cpus) {
        if (!c.online || (kind && c.kind != *kind))
            continue;
        if (c.package && c.core)
            cores.emplace(*c.package, *c.core);
        else
            ++unknown; // no topology: count the processor as its own core
    }
    return int(cores.size()) + unknown;
}

// Applies the same filter as physicalCount but counts every hardware thread: one online core with
// two threads gives 2 here and 1 there.
int CpuTopology::logicalCount(std::optional<Kind> kind) const
{
    return int(std::count_if(cpus.begin(), cpus.end(), [&](const Cpu& c) { return c.online && (!kind || c.kind == *kind); }));
}

QString machineArchitecture(const SystemRoot& root); // LinuxSysctl.cpp

CpuTreeProvider::CpuTreeProvider(SystemRoot root) : root_(std::move(root)) {}

// Yields either nothing at all or a complete tree: the AppleARMPE parent, one node per processor,
// and a product node when the device tree names a model. Offline processors are listed too and
// differ by their "state".
std::vector<RegistryNode> CpuTreeProvider::enumerate() const
{
    std::vector<RegistryNode> out;
    const QString arch = machineArchitecture(root_);
    const bool arm = arch == QLatin1String("aarch64") || arch == QLatin1String("arm64");
    const CpuTopology topology = CpuTopology::read(root_);
    if (!arm && !topology.heterogeneous)
        return out;

    RegistryNode pe;
    pe.className = QStringLiteral("AppleARMPE");
    pe.superclasses = {QStringLiteral("IOPlatformExpert"), QStringLiteral("IOService")};
    pe.name = QStringLiteral("AppleARMPE");
    pe.paths = {QStringLiteral("IOService:/AppleARMPE")};
    pe.parentPath = QStringLiteral("IODeviceTree:/");
    // Pushed as a copy, not moved, because the children below still read their parentPath from
    // pe.paths.
    out.push_back(pe);

    for (const auto& cpu : topology.cpus) {
        RegistryNode node;
        node.className = QStringLiteral("IOPlatformDevice");
        node.superclasses = {QStringLiteral("IOService")};
        node.name = QStringLiteral("cpu") + QString::number(cpu.id);
        node.paths = {QStringLiteral("IOService:/AppleARMPE/") + node.name};
        node.parentPath = pe.paths.front();
        Json& p = node.properties;
        // The key is left out for unknown kinds, which happens on ARM machines whose cores are all
        // alike, so its absence does not mean "E".
        if (cpu.kind != CpuTopology::Kind::unknown)
            p["cluster-type"] = registryCString(cpu.kind == CpuTopology::Kind::performance ? QStringLiteral("P") : QStringLiteral("E"));
        const qint32 id = cpu.id;
        // The number is written out byte by byte, lowest byte first, so the result does not depend
        // on the host's byte order. Id 10 becomes 0A 00 00 00. The same number also appears as a
        // plain integer in "logical-cpu-id".
        QByteArray le(4, '\0');
        for (int i = 0; i < 4; ++i)
            le[i] = char((quint32(id) >> (8 * i)) & 0xFF);
        p["cpu-id"] = registryData(le);
        p["logical-cpu-id"] = cpu.id;
        if (cpu.capacity)
            p["cpu-capacity"] = *cpu.capacity;
        // The model: the device tree's compatible list where there is one, else the hybrid PMU's core kind.
        const QString dtCpu = cpuDir + QStringLiteral("/cpu") + QString::number(cpu.id) + QStringLiteral("/of_node/compatible");
        // The raw bytes are kept whole, because the property may hold several texts separated by
        // NUL and cutting at the first one would lose the rest. The texts made up for hybrid
        // processors are used only off ARM; an ARM processor without this file gets no
        // "compatible" key.
        if (auto compatible = fs::readBytes(root_, dtCpu); compatible && !compatible->isEmpty())
            p["compatible"] = registryData(*compatible);
        else if (!arm && cpu.kind != CpuTopology::Kind::unknown)
            p["compatible"] = registryCString(cpu.kind == CpuTopology::Kind::performance ? QStringLiteral("intel,core") : QStringLiteral("intel,atom"));
        p["state"] = registryCString(cpu.online ? QStringLiteral("running") : QStringLiteral("offline"));
        out.push_back(std::move(node));
    }

    // Without a device tree model, as on a typical PC, the tree simply ends with the processors.
    if (auto model = readDeviceTreeText(root_, dtDir + QStringLiteral("/model"))) {
        RegistryNode product;
        product.className = QStringLiteral("IOService");
        product.name = QStringLiteral("product");
        product.paths = {QStringLiteral("IOService:/AppleARMPE/product")};
        product.parentPath = pe.paths.front();
        product.properties["product-name"] = registryCString(*model);
        if (auto compatible = fs::readBytes(root_, dtDir + QStringLiteral("/compatible")))
            product.properties["compatible"] = registryData(*compatible);
        out.push_back(std::move(product));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------

OptionsProvider::OptionsProvider(std::shared_ptr<NvramStore> store) : store_(std::move(store)) {}

// The node itself carries an empty object; the variables come from the live function at each read,
// so changes made through the store show up without a new enumeration.
std::vector<RegistryNode> OptionsProvider::enumerate() const
{
    RegistryNode node;
    node.className = QStringLiteral("IODTNVRAM");
    node.superclasses = {QStringLiteral("IOService")};
    node.name = QStringLiteral("options");
    node.paths = {QStringLiteral("IODeviceTree:/options")};
    node.parentPath = QStringLiteral("IODeviceTree:/");
    // The shared pointer is copied into the function, which keeps the store alive independently of
    // this provider. With no store given, the shared one is looked up at each read, so a later
    // setShared takes effect.
    auto store = store_;
    node.liveProperties = [store]() -> std::optional<Json> {
        auto s = store ? store : NvramStore::shared();
        return s->all();
    };
    node.properties = Json::object();
    return {node};
}

// ---------------------------------------------------------------------------------------------------------------

PowerRootDomainProvider::PowerRootDomainProvider(SystemRoot root) : root_(std::move(root)) {}

std::optional<Json> PowerRootDomainProvider::readProperties(const SystemRoot& root)
{
    // Linux keeps no sleep or wake reason texts: only what it does know is listed, so readers of
    // "Last Sleep Reason" and "Wake Reason" find them absent.
    Json p = Json::object();
    // For "freeze mem disk" the list has three entries and SleepSupported is true. "mem" is
    // compared as a whole word. Without the file neither key is set, which readers can tell apart
    // from a plain false.
    if (auto states = fs::readText(root, QStringLiteral("/sys/power/state"))) {
        Json list = Json::array();
        for (const QString& s : states->split(QLatin1Char(' '), Qt::SkipEmptyParts))
            list.push_back(s.toStdString());
        p["SleepStates"] = list;
        p["SleepSupported"] = states->split(QLatin1Char(' ')).contains(QStringLiteral("mem"));
    }
    if (auto count = fs::readInt(root, QStringLiteral("/sys/power/suspend_stats/success")))
        p["SuspendCount"] = *count;
    if (auto failed = fs::readInt(root, QStringLiteral("/sys/power/suspend_stats/fail")))
        p["SuspendFailureCount"] = *failed;
    return p;
}

std::vector<RegistryNode> PowerRootDomainProvider::enumerate() const
{
    RegistryNode node;
    node.className = QStringLiteral("IOPMrootDomain");
    node.superclasses = {QStringLiteral("IOService")};
    node.name = QStringLiteral("IOPMrootDomain");
    node.paths = {QStringLiteral("IOService:/IOResources/IOPMrootDomain")};
    node.parentPath = QStringLiteral("IODeviceTree:/");
    // Copied into the function so that it does not depend on this provider's lifetime. The node's
    // own properties are not filled; values come from the live function only.
    const SystemRoot root = root_;
    node.liveProperties = [root]() { return readProperties(root); };
    return {node};
}

std::vector<Registry::ProviderFactory> addedProviderFactories(); // Registry.cpp

// Puts together the built-in providers, all on the same root, and then those from the added
// factories. The NVRAM store is made here for that root as well, so the options entry reads the
// given root's file and not the shared store.
std::shared_ptr<Registry> makeLinuxRegistry(const SystemRoot& root)
{
    std::vector<std::shared_ptr<const RegistryProvider>> providers{
        std::make_shared<PlatformExpertProvider>(root),
        std::make_shared<CpuTreeProvider>(root),
        std::make_shared<SmartBatteryProvider>(root),
        std::make_shared<UsbDeviceProvider>(root),
        std::make_shared<PowerRootDomainProvider>(root),
        std::make_shared<OptionsProvider>(std::make_shared<FileNvramStore>(root)),
    };
    // A factory may return null to say that it has nothing for this root; it is then passed over,
    // so no null from a factory reaches the Registry.
    for (const auto& factory : addedProviderFactories())
        if (auto provider = factory(root))
            providers.push_back(std::move(provider));
    return std::make_shared<Registry>(std::move(providers));
}

} // namespace mavrel::platform
