// One smart-battery entry per system battery of /sys/class/power_supply.
#include "mavrel/platform/LinuxRegistry.h"

#include "ProviderSupport.h"
#include "mavrel/platform/SysFs.h"

#include <cmath>
#include <cstdlib>

namespace mavrel::platform {

using tolvane::Json;
namespace fs = sysfs;
using providers::dtDir;
using providers::readDeviceTreeText;
using providers::readNonEmpty;

namespace {

const QString powerDir = QStringLiteral("/sys/class/power_supply");

} // namespace

namespace {

std::optional<qint64> readPs(const SystemRoot& root, const QString& dir, const char* file)
{
    return fs::readInt(root, dir + QLatin1Char('/') + QLatin1String(file));
}

std::optional<QString> readPsText(const SystemRoot& root, const QString& dir, const char* file)
{
    return readNonEmpty(root, dir + QLatin1Char('/') + QLatin1String(file));
}

bool isSystemSupply(const SystemRoot& root, const QString& dir)
{
    // Peripheral batteries (mice, headsets) carry scope "Device"; they are not the machine's power source.
    auto scope = readPsText(root, dir, "scope");
    return !scope || scope->compare(QLatin1String("Device"), Qt::CaseInsensitive) != 0;
}

} // namespace

SmartBatteryProvider::SmartBatteryProvider(SystemRoot root) : root_(std::move(root)) {}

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
        online = online.value_or(false) || *value != 0;
    }
    return online;
}

namespace {

// Voltage, current and the capacities in mAh.
void addBatteryElectricalValues(Json& d, const SystemRoot& root, const QString& dir, bool discharging)
{
    // Voltages and currents are micro-units in sysfs, milli-units in the dictionary.
    const auto voltageNow = readPs(root, dir, "voltage_now");
    const auto voltageDesign = readPs(root, dir, "voltage_min_design");
    if (voltageNow)
        d["Voltage"] = *voltageNow / 1000;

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
}

// Maker, model, serial number, chemistry and the packed manufacture date.
void addBatteryIdentityValues(Json& d, const SystemRoot& root, const QString& dir)
{
    if (auto v = readPsText(root, dir, "manufacturer"))
        d["Manufacturer"] = *v;
    if (auto v = readPsText(root, dir, "model_name"))
        d["DeviceName"] = *v;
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
}

} // namespace

std::optional<Json> SmartBatteryProvider::readBattery(const SystemRoot& root, const QString& dir)
{
    if (!fs::isDir(root, dir))
        return std::nullopt;
    Json d = Json::object();

    auto present = readPs(root, dir, "present");
    d["BatteryInstalled"] = present.value_or(1) != 0;
    d["built-in"] = true;

    const auto status = readPsText(root, dir, "status");
    const bool charging = status && *status == QLatin1String("Charging");
    const bool discharging = status && *status == QLatin1String("Discharging");
    d["IsCharging"] = charging;
    d["FullyCharged"] = status && *status == QLatin1String("Full");
    const auto level = readPsText(root, dir, "capacity_level");
    d["AtCriticalLevel"] = level && *level == QLatin1String("Critical");

    addBatteryElectricalValues(d, root, dir, discharging);

    if (auto percent = readPs(root, dir, "capacity"); percent && *percent >= 0 && *percent <= 100) {
        d["CurrentCapacity"] = *percent;
        d["MaxCapacity"] = 100;
    }
    if (auto cycles = readPs(root, dir, "cycle_count"); cycles && *cycles >= 0)
        d["CycleCount"] = *cycles;

    if (auto temp = readPs(root, dir, "temp")) {
        // Tenths of a degree in sysfs, hundredths in the dictionary.
        d["Temperature"] = *temp * 10;
        d["BatteryTemperature"] = *temp * 10;
    }
    if (auto t = readPs(root, dir, "time_to_empty_now"); t && *t >= 0)
        d["AvgTimeToEmpty"] = *t / 60;
    if (auto t = readPs(root, dir, "time_to_full_now"); t && *t >= 0)
        d["AvgTimeToFull"] = *t / 60;

    addBatteryIdentityValues(d, root, dir);

    if (auto online = externalPowerOnline(root)) {
        d["ExternalConnected"] = *online;
        d["ExternalChargeCapable"] = *online;
    }
    const QString supply = dir.section(QLatin1Char('/'), -1);
    d["PowerSupplyName"] = supply;
    return d;
}

std::vector<RegistryNode> SmartBatteryProvider::enumerate() const
{
    std::vector<RegistryNode> out;
    for (const QString& dir : batteryDirectories(root_)) {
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
        const SystemRoot root = root_;
        node.liveProperties = [root, dir]() { return readBattery(root, dir); };
        out.push_back(std::move(node));
    }
    return out;
}

} // namespace mavrel::platform
