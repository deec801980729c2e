#include "mavrel/system/Battery.h"

#include "SystemInternal.h"

#include <QHash>

#include <cmath>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;
namespace props = systemdetail::props;
namespace strict = systemdetail::strict;

// MARK: enumerations

QString batteryHealth::rawValue(Battery::HealthStatus s)
{
    switch (s) {
    case Battery::HealthStatus::danger: return QStringLiteral("danger");
    case Battery::HealthStatus::low: return QStringLiteral("low");
    case Battery::HealthStatus::aging: return QStringLiteral("aging");
    case Battery::HealthStatus::medium: return QStringLiteral("medium");
    case Battery::HealthStatus::max: return QStringLiteral("max");
    case Battery::HealthStatus::exceedingMax: return QStringLiteral("exceedingMax");
    }
    return {};
}

std::optional<Battery::HealthStatus> batteryHealth::fromRawValue(const QString& raw)
{
    for (auto s : {Battery::HealthStatus::danger, Battery::HealthStatus::low, Battery::HealthStatus::aging,
                   Battery::HealthStatus::medium, Battery::HealthStatus::max, Battery::HealthStatus::exceedingMax})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QString batteryThermal::rawValue(Battery::ThermalStatus s)
{
    switch (s) {
    case Battery::ThermalStatus::cool: return QStringLiteral("cool");
    case Battery::ThermalStatus::hot: return QStringLiteral("hot");
    case Battery::ThermalStatus::warning: return QStringLiteral("warning");
    case Battery::ThermalStatus::missing: return QStringLiteral("missing");
    }
    return {};
}

std::optional<Battery::ThermalStatus> batteryThermal::fromRawValue(const QString& raw)
{
    for (auto s : {Battery::ThermalStatus::cool, Battery::ThermalStatus::hot, Battery::ThermalStatus::warning,
                   Battery::ThermalStatus::missing})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

void to_json(Json& j, Battery::HealthStatus v) { j = batteryHealth::rawValue(v).toStdString(); }
void from_json(const Json& j, Battery::HealthStatus& v)
{
    auto s = batteryHealth::fromRawValue(strict::toText(j, "healthStatus"));
    if (!s)
        throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize HealthStatus from invalid String value " + j.get<std::string>());
    v = *s;
}
void to_json(Json& j, Battery::ThermalStatus v) { j = batteryThermal::rawValue(v).toStdString(); }
void from_json(const Json& j, Battery::ThermalStatus& v)
{
    auto s = batteryThermal::fromRawValue(strict::toText(j, "status"));
    if (!s)
        throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize ThermalStatus from invalid String value " + j.get<std::string>());
    v = *s;
}

Battery::HealthStatus Battery::healthStatusFor(float health)
{
    if (health < 0.4f)
        return HealthStatus::danger;
    if (health < 0.6f)
        return HealthStatus::low;
    if (health < 0.75f)
        return HealthStatus::aging;
    if (health < 1.0f)
        return HealthStatus::medium;
    return HealthStatus::max;
}

Battery::ThermalStatus Battery::thermalStatusFor(std::optional<double> celsius)
{
    if (!celsius)
        return ThermalStatus::missing;
    if (*celsius < 40.0)
        return ThermalStatus::cool;
    if (*celsius < 70.0)
        return ThermalStatus::hot;
    return ThermalStatus::warning;
}

// MARK: reading the smart-battery entry

namespace {

Battery::Adapter adapterFrom(const Json& d)
{
    Battery::Adapter a;
    a.watts = props::integer(d, "Watts");
    a.pmuConfiguration = props::integer(d, "PMUConfiguration");
    a.current = props::integer(d, "Current");
    a.voltage = props::integer(d, "Voltage");
    return a;
}

Battery::CapacityInfo readCapacity(const Json& d)
{
    Battery::CapacityInfo c;
    const auto rawCurrent = props::integer(d, "AppleRawCurrentCapacity");
    const auto rawMax = props::integer(d, "AppleRawMaxCapacity");
    const auto currentCapacity = props::integer(d, "CurrentCapacity");
    const auto maxCapacity = props::integer(d, "MaxCapacity");

    // "CurrentCapacity"/"MaxCapacity" hold mAh above 100 and percentages at or below it.
    c.current = rawCurrent ? rawCurrent : (currentCapacity && *currentCapacity > 100 ? currentCapacity : std::nullopt);
    c.max = rawMax ? rawMax : (maxCapacity && *maxCapacity > 100 ? maxCapacity : std::nullopt);
    if (c.current && c.max && *c.max > 0) {
        // Saturating: a corrupt huge value must not overflow the multiplication.
        const __int128 pct = __int128(*c.current) * 100 / *c.max;
        c.currentPercent = pct > INT64_MAX ? INT64_MAX : (pct < INT64_MIN ? INT64_MIN : int64_t(pct));
        c.maxPercent = 100;
    } else {
        c.currentPercent = currentCapacity && *currentCapacity <= 100 ? currentCapacity : std::nullopt;
        c.maxPercent = maxCapacity && *maxCapacity <= 100 ? maxCapacity : std::nullopt;
    }
    c.design = props::integer(d, "DesignCapacity");
    c.nominal = props::integer(d, "NominalChargeCapacity");
    c.absolute = props::integer(d, "AbsoluteCapacity");
    if (c.max && c.design && *c.design > 0) {
        const float ratio = float(*c.max) / float(*c.design);
        c.health = std::min(1.0f, ratio);
        c.healthStatus = Battery::healthStatusFor(*c.health);
    }
    c.cycleCount = props::integer(d, "CycleCount");
    return c;
}

std::vector<Battery::Cell> readCells(const Json& d)
{
    std::vector<Battery::Cell> cells;
    const auto data = props::dictionary(d, "BatteryData");
    if (!data)
        return cells;
    const auto voltages = props::integerList(*data, "CellVoltage");
    if (!voltages)
        return cells;
    const auto qmax = props::integerList(*data, "Qmax");
    for (size_t i = 0; i < voltages->size(); ++i) {
        const int64_t v = (*voltages)[i];
        if (v <= 0)
            continue;
        const std::string cellKey = "QmaxCell" + std::to_string(i);
        std::optional<int64_t> q = props::integer(*data, cellKey.c_str());
        if (!q && qmax && i < qmax->size())
            q = (*qmax)[i];
        cells.push_back(Battery::Cell{v, q});
    }
    return cells;
}

Battery::ElectricalInfo readElectrical(const Json& d)
{
    Battery::ElectricalInfo e;
    e.amperage = props::integer(d, "Amperage");
    e.voltage = props::integer(d, "Voltage");
    e.adapterPower = props::integer(d, "AdapterPower");
    e.systemPower = props::integer(d, "SystemPower");
    // Flags from numbers only here: a boolean counts as a number in the registry's property lists.
    e.externalConnected = props::flag(d, "ExternalConnected");
    e.externalChargeCapable = props::flag(d, "ExternalChargeCapable");
    if (auto a = props::dictionary(d, "AdapterDetails"))
        e.adapter = adapterFrom(*a);
    e.cells = readCells(d);
    return e;
}

Battery::Thermal readThermal(const Json& d)
{
    Battery::Thermal t;
    auto raw = props::real(d, "VirtualTemperature");
    if (!raw)
        raw = props::real(d, "BatteryTemperature");
    if (raw && std::isfinite(*raw))
        t.temperature = *raw / 100.0;
    t.status = Battery::thermalStatusFor(t.temperature);
    return t;
}

std::optional<double> minutesToSeconds(const Json& d, const char* key)
{
    auto v = props::integer(d, key);
    if (!v)
        return std::nullopt;
    if (*v == 65535)
        return -1.0;
    return double(*v) * 60.0;
}

Battery::Charge readCharge(const Json& d)
{
    Battery::Charge c;
    auto cur = props::integer(d, "CurrentCapacity");
    if (!cur)
        cur = props::integer(d, "AppleRawCurrentCapacity");
    auto max = props::integer(d, "MaxCapacity");
    if (!max)
        max = props::integer(d, "AppleRawMaxCapacity");
    if (cur && max && *max > 0) {
        c.percentage = float(*cur) / float(*max);
    } else {
        const auto cur2 = props::real(d, "Current Capacity");
        const auto max2 = props::real(d, "Max Capacity");
        if (cur2 && max2 && *max2 > 0 && std::isfinite(*cur2) && std::isfinite(*max2))
            c.percentage = float(*cur2 / *max2);
    }
    c.isCharging = props::flag(d, "IsCharging").value_or(false);
    c.fullyCharged = props::flag(d, "FullyCharged").value_or(false);
    c.isAtCriticalLevel = props::flag(d, "AtCriticalLevel").value_or(false);
    c.operationStatus = props::integer(d, "OperationStatus");
    c.timeToFullSeconds = minutesToSeconds(d, "AvgTimeToFull");
    c.timeToEmptySeconds = minutesToSeconds(d, "AvgTimeToEmpty");
    c.invalidWakeSeconds = props::integer(d, "BatteryInvalidWakeSeconds");
    return c;
}

std::optional<tolvane::Date> dateFrom(const std::optional<QDateTime>& dt)
{
    if (!dt)
        return std::nullopt;
    return tolvane::Date::fromQDateTime(*dt);
}

Battery::Pack readPack(const Json& d)
{
    Battery::Pack p;
    p.cellManufacturer = props::text(d, "CellManufacturer");
    p.designCycleCount = props::integer(d, "DesignCycleCount9C");
    p.resScale = props::integer(d, "ResScale");
    p.packReserve = props::integer(d, "PackReserve");
    if (auto dn = props::text(d, "DeviceName")) {
        p.deviceName = dn->toUpper();
        p.name = *dn;
    }
    auto serial = props::text(d, "BatterySerialNumber");
    if (!serial)
        serial = props::text(d, "Serial");
    if (serial && !serial->isEmpty())
        p.serialNumber = serial;

    std::optional<QString> manufacturer = props::text(d, "PackManufacturer");
    if (!manufacturer)
        manufacturer = props::text(d, "Manufacturer");

    std::optional<tolvane::Date> date;
    if (auto w = props::rawInteger(d, "ManufactureDate")) {
        const int day = int(*w & 31);
        const int month = int((*w >> 5) & 15);
        const int year = int(((*w >> 9) & 127) + 1980);
        date = dateFrom(systemdetail::cal::dateFromComponents(year, month, day));
    }
    if (!date) {
        if (auto data = props::dictionary(d, "BatteryData")) {
            if (auto v = props::rawUnsigned(*data, "ManufactureDate")) {
                const uint64_t n = 0x303030303030ULL;
                const uint64_t x = *v - n; // wraps modulo 2^64
                auto b = [x](int i) { return int((x >> (8 * i)) & 0xFF); };
                const int year = 1992 + 10 * b(0) + b(1);
                const int month = (10 * b(2) + b(3)) % 256;
                const int dd = (10 * b(4) + b(5)) % 256;
                const int day = dd > 1 ? dd - 1 : dd;
                date = dateFrom(systemdetail::cal::dateFromComponents(year, month, day));
            }
        }
    }
    if (!date && p.serialNumber && p.serialNumber->startsWith(QLatin1String("D86"))) {
        if (!manufacturer)
            manufacturer = QStringLiteral("SMP");
        QString rest = *p.serialNumber;
        rest.remove(QStringLiteral("D86"));
        if (!rest.isEmpty() && rest[0] >= u'0' && rest[0] <= u'9') {
            const int y = rest[0].digitValue();
            const QString weekText = rest.mid(1, 2);
            bool ok = false;
            const int week = weekText.toInt(&ok, 10);
            if (!weekText.isEmpty() && ok) {
                const int year = y >= 4 ? 2010 + y : 2020 + y;
                auto dt = systemdetail::cal::dateFromWeek(year, week, 0);
                date = dateFrom(dt);
            }
        }
    }
    if (!manufacturer) {
        if (auto md = props::bytes(d, "ManufacturerData"); md && md->size() >= 25) {
            const QByteArray three = md->mid(22, 3);
            bool ascii = std::all_of(three.begin(), three.end(), [](char c) { return (unsigned char)c < 128; });
            if (ascii)
                manufacturer = QString::fromLatin1(three);
        }
    }
    if (manufacturer) {
        const QString upper = manufacturer->toUpper();
        if (upper == QLatin1String("SMP"))
            manufacturer = QStringLiteral("Simplo");
        else if (upper == QLatin1String("DP"))
            manufacturer = QStringLiteral("Dynapack");
    }
    p.manufacturer = manufacturer;
    p.manufactureDate = date;
    return p;
}

std::optional<Battery::Charger> readCharger(const Json& d)
{
    auto data = props::dictionary(d, "ChargerData");
    if (!data)
        return std::nullopt;
    const Json& c = *data;
    Battery::Charger g;
    g.id = props::integer(c, "ChargerID");
    g.status = props::bytes(c, "ChargerStatus");
    g.vacVoltageLimit = props::integer(c, "VacVoltageLimit");
    g.notChargingReason = props::integer(c, "NotChargingReason");
    g.slowChargingReason = props::integer(c, "SlowChargingReason");
    if (auto t = props::integer(c, "TimeChargingThermallyLimited"))
        g.timeChargingThermallyLimited = double(*t);
    g.chargingVoltage = props::integer(c, "ChargingVoltage");
    g.chargingCurrent = props::integer(c, "ChargingCurrent");
    g.chargerInhibitReason = props::integer(c, "ChargerInhibitReason");
    if (auto a = props::dictionary(c, "AdapterDetails"))
        g.adapter = adapterFrom(*a);
    return g;
}

std::optional<Battery::PowerTelemetry> readTelemetry(const Json& d)
{
    auto data = props::dictionary(d, "PowerTelemetryData");
    if (!data)
        return std::nullopt;
    const Json& t = *data;
    Battery::PowerTelemetry p;
    p.accumulatedWallEnergyEstimate = props::unsignedInteger(t, "AccumulatedWallEnergyEstimate");
    p.accumulatedSystemPowerIn = props::unsignedInteger(t, "AccumulatedSystemPowerIn");
    p.accumulatedBatteryPower = props::unsignedInteger(t, "AccumulatedBatteryPower");
    p.adapterEfficiencyLossAccumulated = props::unsignedInteger(t, "AdapterEfficiencyLossAccumulated");
    p.powerTelemetryErrorCount = props::integer(t, "PowerTelemetryErrorCount");
    p.wallEnergyEstimate = props::unsignedInteger(t, "WallEnergyEstimate");
    p.systemPowerIn = props::unsignedInteger(t, "SystemPowerIn");
    p.systemCurrentIn = props::unsignedInteger(t, "SystemCurrentIn");
    p.systemVoltageIn = props::unsignedInteger(t, "SystemVoltageIn");
    p.batteryPower = props::unsignedInteger(t, "BatteryPower");
    p.systemLoad = props::unsignedInteger(t, "SystemLoad");
    p.accumulatedSystemLoad = props::unsignedInteger(t, "AccumulatedSystemLoad");
    p.systemLoadAccumulatorCount = props::unsignedInteger(t, "SystemLoadAccumulatorCount");
    p.systemEnergyConsumed = props::unsignedInteger(t, "SystemEnergyConsumed");
    p.adapterEfficiencyLoss = props::unsignedInteger(t, "AdapterEfficiencyLoss");
    return p;
}

} // namespace

Battery Battery::fromIOKit(const Json& d, tolvane::Date timestamp)
{
    static const Json empty = Json::object();
    const Json& dict = d.is_object() ? d : empty;
    Battery b;
    b.capacity = readCapacity(dict);
    b.electrical = readElectrical(dict);
    b.thermal = readThermal(dict);
    b.charge = readCharge(dict);
    b.pack = readPack(dict);
    b.charger = readCharger(dict);
    b.powerTelemetry = readTelemetry(dict);
    b.timestamp = timestamp;
    return b;
}

std::optional<Battery> Battery::fromIOKit(const Json& d)
{
    Battery b = fromIOKit(d, tolvane::Date{});
    b.timestamp = tolvane::Date::now();
    return b;
}

} // namespace mavrel
