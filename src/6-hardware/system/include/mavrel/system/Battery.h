/*
 * Defines the battery snapshot as nested value types, together with its JSON conversions, equality
 * and hash. A snapshot is built from a registry property dictionary or decoded from JSON, and is
 * then passed on and compared as a whole. A reading that was not available is an empty optional
 * rather than a zero, so consumers must test before they use it. A new field takes part in the
 * defaulted comparisons by itself, but the conversions and the hash have to be kept in step with
 * it.
 */
#pragma once
// A snapshot of the internal battery at one moment. Plain immutable values; their coding keys are the wire
// format between the battery monitor and the report consumers, so they must not change.
#include "tolvane/Json.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mavrel {

struct Battery {
    // These values also travel as text through batteryHealth, so a new one needs a raw value there
    // as well.
    enum class HealthStatus { danger, low, aging, medium, max, exceedingMax };
    // The value missing stands for an unknown temperature class, so a status needs no optional
    // around it.
    enum class ThermalStatus { cool, hot, warning, missing };

    // Each figure is optional on its own, so one may be present without the others; a percentage
    // cannot be assumed to come with the figures it relates to.
    struct CapacityInfo {
        std::optional<int64_t> current;
        std::optional<int64_t> max;
        std::optional<int64_t> currentPercent;
        std::optional<int64_t> maxPercent;
        std::optional<int64_t> design;
        std::optional<int64_t> nominal;
        std::optional<int64_t> absolute;
        // A float, as healthStatusFor expects. Comparison is exact, and a NaN here would make a
        // snapshot unequal even to itself.
        std::optional<float> health;
        std::optional<int64_t> cycleCount;
        std::optional<HealthStatus> healthStatus;
        bool operator==(const CapacityInfo&) const = default;
    };

    // Used by both ElectricalInfo and Charger, each holding its own value, so the two can differ.
    // It has to be defined before them because they store it by value.
    struct Adapter {
        std::optional<int64_t> watts;
        std::optional<int64_t> pmuConfiguration;
        std::optional<int64_t> current;
        std::optional<int64_t> voltage;
        bool operator==(const Adapter&) const = default;
    };

    struct Cell {
        std::optional<int64_t> voltage;
        std::optional<int64_t> qMax;
        bool operator==(const Cell&) const = default;
    };

    struct ElectricalInfo {
        std::optional<int64_t> amperage;
        std::optional<int64_t> voltage;
        std::optional<int64_t> adapterPower;
        std::optional<int64_t> systemPower;
        std::optional<bool> externalConnected;
        std::optional<bool> externalChargeCapable;
        std::optional<Adapter> adapter;
        // Has no optional around it: an empty list is the only way to express that no cells are
        // known.
        std::vector<Cell> cells;
        bool operator==(const ElectricalInfo&) const = default;
    };

    struct Thermal {
        std::optional<double> temperature;
        // Starts as missing, so a default-made value does not claim that the battery is cool.
        ThermalStatus status = ThermalStatus::missing;
        bool operator==(const Thermal&) const = default;
    };

    struct Charge {
        std::optional<float> percentage;
        // The three flags are plain booleans: false covers both a reported no and an absent
        // reading, unlike the optional fields around them.
        bool isCharging = false;
        bool fullyCharged = false;
        bool isAtCriticalLevel = false;
        std::optional<int64_t> operationStatus;
        // Times in this struct are in seconds, as the names say; an empty value differs from 0,
        // which is a real duration.
        std::optional<double> timeToFullSeconds;
        std::optional<double> timeToEmptySeconds;
        std::optional<int64_t> invalidWakeSeconds;
        bool operator==(const Charge&) const = default;
    };

    struct Charger {
        // Raw bytes rather than text, so the content must not be treated as a printable string.
        std::optional<QByteArray> status;
        std::optional<int64_t> vacVoltageLimit;
        std::optional<int64_t> notChargingReason;
        std::optional<int64_t> slowChargingReason;
        std::optional<int64_t> id;
        std::optional<double> timeChargingThermallyLimited;
        std::optional<int64_t> chargingVoltage;
        std::optional<int64_t> chargingCurrent;
        std::optional<int64_t> chargerInhibitReason;
        std::optional<Adapter> adapter;
        bool operator==(const Charger&) const = default;
    };

    struct Pack {
        std::optional<QString> manufacturer;
        std::optional<QString> cellManufacturer;
        std::optional<tolvane::Date> manufactureDate;
        std::optional<int64_t> designCycleCount;
        std::optional<int64_t> resScale;
        std::optional<int64_t> packReserve;
        std::optional<QString> deviceName;
        std::optional<QString> name;
        std::optional<QString> serialNumber;
        bool operator==(const Pack&) const = default;
    };

    // The energy and power figures are unsigned and cannot hold a negative reading; the error
    // count is signed.
    struct PowerTelemetry {
        std::optional<uint64_t> accumulatedWallEnergyEstimate;
        std::optional<uint64_t> accumulatedSystemPowerIn;
        std::optional<uint64_t> accumulatedBatteryPower;
        std::optional<uint64_t> adapterEfficiencyLossAccumulated;
        std::optional<int64_t> powerTelemetryErrorCount;
        std::optional<uint64_t> wallEnergyEstimate;
        std::optional<uint64_t> systemPowerIn;
        std::optional<uint64_t> systemCurrentIn;
        std::optional<uint64_t> systemVoltageIn;
        std::optional<uint64_t> batteryPower;
        std::optional<uint64_t> systemLoad;
        std::optional<uint64_t> accumulatedSystemLoad;
        std::optional<uint64_t> systemLoadAccumulatorCount;
        std::optional<uint64_t> systemEnergyConsumed;
        std::optional<uint64_t> adapterEfficiencyLoss;
        bool operator==(const PowerTelemetry&) const = default;
    };

    CapacityInfo capacity;
    ElectricalInfo electrical;
    Thermal thermal;
    Charge charge;
    Pack pack;
    // The outer optional tells a battery without charger data from one whose charger has only
    // empty fields: an empty optional does not equal a default-made Charger. The same goes for
    // powerTelemetry.
    std::optional<Charger> charger;
    std::optional<PowerTelemetry> powerTelemetry;
    // Takes part in equality, so two snapshots with the same readings from different moments are
    // not equal.
    tolvane::Date timestamp;

    bool operator==(const Battery&) const = default;

    // Builds a snapshot from the smart-battery registry entry's property dictionary (byte strings held as
    // JSON binary values). Never fails: what the dictionary lacks stays absent.
    static std::optional<Battery> fromIOKit(const tolvane::Json& properties);
    // As fromIOKit with an explicit moment of reading (for tests).
    static Battery fromIOKit(const tolvane::Json& properties, tolvane::Date timestamp);

    // Classes derived from the health ratio and the temperature.
    static HealthStatus healthStatusFor(float health);
    // Accepts an absent temperature directly, while healthStatusFor takes a plain float and can be
    // called only once a health ratio is known.
    static ThermalStatus thermalStatusFor(std::optional<double> celsius);
};

namespace batteryHealth {
QString rawValue(Battery::HealthStatus s);
// Gives an empty optional for text that is no known value. It sits in a namespace of its own
// because the two fromRawValue functions differ only in their return type and could not be
// overloads of each other.
std::optional<Battery::HealthStatus> fromRawValue(const QString& raw);
} // namespace batteryHealth
namespace batteryThermal {
QString rawValue(Battery::ThermalStatus s);
std::optional<Battery::ThermalStatus> fromRawValue(const QString& raw);
} // namespace batteryThermal

// The conversions live in the namespace of their types, where argument-dependent lookup finds them
// when a snapshot or one of its parts is converted.
void to_json(tolvane::Json& j, Battery::HealthStatus v);
void from_json(const tolvane::Json& j, Battery::HealthStatus& v);
void to_json(tolvane::Json& j, Battery::ThermalStatus v);
void from_json(const tolvane::Json& j, Battery::ThermalStatus& v);
void to_json(tolvane::Json& j, const Battery::CapacityInfo& v);
void from_json(const tolvane::Json& j, Battery::CapacityInfo& v);
void to_json(tolvane::Json& j, const Battery::Adapter& v);
void from_json(const tolvane::Json& j, Battery::Adapter& v);
void to_json(tolvane::Json& j, const Battery::Cell& v);
void from_json(const tolvane::Json& j, Battery::Cell& v);
void to_json(tolvane::Json& j, const Battery::ElectricalInfo& v);
void from_json(const tolvane::Json& j, Battery::ElectricalInfo& v);
void to_json(tolvane::Json& j, const Battery::Thermal& v);
void from_json(const tolvane::Json& j, Battery::Thermal& v);
void to_json(tolvane::Json& j, const Battery::Charge& v);
void from_json(const tolvane::Json& j, Battery::Charge& v);
void to_json(tolvane::Json& j, const Battery::Charger& v);
void from_json(const tolvane::Json& j, Battery::Charger& v);
void to_json(tolvane::Json& j, const Battery::Pack& v);
void from_json(const tolvane::Json& j, Battery::Pack& v);
void to_json(tolvane::Json& j, const Battery::PowerTelemetry& v);
void from_json(const tolvane::Json& j, Battery::PowerTelemetry& v);
void to_json(tolvane::Json& j, const Battery& v);
void from_json(const tolvane::Json& j, Battery& v);

// Hash agreeing with ==: -0 and +0 hash alike, optionals mark their presence.
size_t qHash(const Battery& b, size_t seed = 0);

} // namespace mavrel

// Lets snapshots be keys in the standard unordered containers. It must be declared before the
// first use of such a container with this type.
template <>
struct std::hash<mavrel::Battery> {
    // Uses the default seed of 0, so equal snapshots hash alike, as the containers require.
    size_t operator()(const mavrel::Battery& b) const { return mavrel::qHash(b); }
};
