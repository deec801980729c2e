// The stored form of a battery snapshot and its hash.
#include "mavrel/system/Battery.h"

#include "SystemInternal.h"

#include <QHash>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;
namespace strict = systemdetail::strict;

// MARK: coding

namespace {

using tolvane::coding::encodeIfPresent;

// Nested records and values with their own from_json (which reports CodingError itself).
template <class T>
void nestedRequired(const Json& j, const char* key, T& out)
{
    // The key is looked up first, and whatever from_json throws for the nested value reaches the
    // caller unchanged.
    from_json(tolvane::coding::require(j, key), out);
}
template <class T>
void nestedOptional(const Json& j, const char* key, std::optional<T>& out)
{
    // Cleared before the lookup, so a missing key, an explicit null or a nested decode that throws
    // leaves no value from an earlier use of out.
    out.reset();
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return;
    // Decoded into a local value, so out is set only once the nested record has been read in full.
    // T therefore needs a default constructor.
    T v;
    from_json(*it, v);
    out = std::move(v);
}

// Most records here consist of optional fields, with no required key that would turn away a wrong
// value, so the kind of the JSON value is checked before any field is read. An array or a number
// in place of a record throws typeMismatch; what only names the record in the message.
void requireObject(const Json& j, const char* what)
{
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode a keyed record for ") + what);
}

// A date is stored as a bare number, so it is read as an optional double and wrapped only when
// there is one.
void dateOptional(const Json& j, const char* key, std::optional<tolvane::Date>& out)
{
    std::optional<double> d;
    strict::optional(j, key, d);
    out = d ? std::optional<tolvane::Date>(tolvane::Date{*d}) : std::nullopt;
}

// Bytes travel as Base64 text. An empty text decodes to an empty byte array, which stays distinct
// from no value at all.
void bytesOptional(const Json& j, const char* key, std::optional<QByteArray>& out)
{
    std::optional<QString> text;
    strict::optional(j, key, text);
    out.reset();
    if (!text)
        return;
    // Without the abort flag Qt skips characters outside the Base64 alphabet and would return
    // bytes that differ from the stored ones. With it, one stray character makes the result false
    // and the decode throws, with out already cleared.
    auto r = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        throw CodingError(CodingError::Kind::dataCorrupted, std::string("Data for key \"") + key + "\" is not valid Base64.");
    out = *r;
}

// Dates, Base64 byte strings, nested records and enumerations each have their own decoder; the rest are scalars.
template <class T>
void decodeOptional(const Json& j, const char* key, std::optional<T>& out)
{
    // The branch is chosen at compile time and the others are not instantiated, so T has to suit
    // only its own decoder. Adapter is the one nested record named here: an optional field holding
    // another record type would fall through to strict::optional unless it is added to the test.
    if constexpr (std::is_same_v<T, tolvane::Date>)
        dateOptional(j, key, out);
    else if constexpr (std::is_same_v<T, QByteArray>)
        bytesOptional(j, key, out);
    else if constexpr (std::is_enum_v<T> || std::is_same_v<T, Battery::Adapter>)
        nestedOptional(j, key, out);
    else
        strict::optional(j, key, out);
}

} // namespace

// Records whose fields are all optional: one list of names per record serves both directions, and each field
// is decoded by the kind of its value.
#define MAVREL_CAPACITY_FIELDS(X)                                                                                      \
    X(current) X(max) X(currentPercent) X(maxPercent) X(design) X(nominal) X(absolute) X(health) X(cycleCount)         \
    X(healthStatus)
// Each name in these lists is both a member of the record and its JSON key, so renaming a member
// changes the stored form, and snapshots written under the former key no longer fill that field.
#define MAVREL_ADAPTER_FIELDS(X) X(watts) X(pmuConfiguration) X(current) X(voltage)
#define MAVREL_CELL_FIELDS(X) X(voltage) X(qMax)
#define MAVREL_CHARGER_FIELDS(X)                                                                                       \
    X(status) X(vacVoltageLimit) X(notChargingReason) X(slowChargingReason) X(id) X(timeChargingThermallyLimited)    \
    X(chargingVoltage) X(chargingCurrent) X(chargerInhibitReason) X(adapter)
#define MAVREL_PACK_FIELDS(X)                                                                                          \
    X(manufacturer) X(cellManufacturer) X(manufactureDate) X(designCycleCount) X(resScale) X(packReserve)            \
    X(deviceName) X(name) X(serialNumber)
// qHash expands this list too, so a name added here is stored, read and hashed together. The
// fields of the other records are spelled out by hand in qHash and have to be added there
// separately.
#define MAVREL_TELEMETRY_FIELDS(X)                                                                                     \
    X(accumulatedWallEnergyEstimate)                                                                                   \
    X(accumulatedSystemPowerIn)                                                                                        \
    X(accumulatedBatteryPower)                                                                                         \
    X(adapterEfficiencyLossAccumulated)                                                                                \
    X(powerTelemetryErrorCount)                                                                                        \
    X(wallEnergyEstimate)                                                                                              \
    X(systemPowerIn)                                                                                                   \
    X(systemCurrentIn)                                                                                                 \
    X(systemVoltageIn)                                                                                                 \
    X(batteryPower)                                                                                                    \
    X(systemLoad)                                                                                                      \
    X(accumulatedSystemLoad)                                                                                           \
    X(systemLoadAccumulatorCount)                                                                                      \
    X(systemEnergyConsumed)                                                                                            \
    X(adapterEfficiencyLoss)

// X(watts) becomes encodeIfPresent(j, "watts", v.watts). The expansion relies on the enclosing
// function calling its parameters j and v.
#define MAVREL_ENCODE_FIELD(name) encodeIfPresent(j, #name, v.name);
#define MAVREL_DECODE_FIELD(name) decodeOptional(j, #name, v.name);
// FIELDS is the name of one of the lists above; it is applied once to the encoding macro and once
// to the decoding one, so both directions cover the same names. Encoding starts from an empty
// object, so a record with nothing set is still an object, as requireObject demands on the way
// back.
#define MAVREL_OPTIONAL_RECORD_CODING(Type, FIELDS)                                                                     \
    void to_json(Json& j, const Battery::Type& v)                                                                       \
    {                                                                                                                  \
        j = Json::object();                                                                                            \
        FIELDS(MAVREL_ENCODE_FIELD)                                                                                    \
    }                                                                                                                  \
    void from_json(const Json& j, Battery::Type& v)                                                                     \
    {                                                                                                                  \
        requireObject(j, #Type);                                                                                       \
        FIELDS(MAVREL_DECODE_FIELD)                                                                                    \
    }

// Only records made up solely of optional fields fit this macro. ElectricalInfo, Thermal, Charge
// and Battery have required keys as well and are written out below.
MAVREL_OPTIONAL_RECORD_CODING(CapacityInfo, MAVREL_CAPACITY_FIELDS)
MAVREL_OPTIONAL_RECORD_CODING(Adapter, MAVREL_ADAPTER_FIELDS)
MAVREL_OPTIONAL_RECORD_CODING(Cell, MAVREL_CELL_FIELDS)
MAVREL_OPTIONAL_RECORD_CODING(Charger, MAVREL_CHARGER_FIELDS)
MAVREL_OPTIONAL_RECORD_CODING(Pack, MAVREL_PACK_FIELDS)
MAVREL_OPTIONAL_RECORD_CODING(PowerTelemetry, MAVREL_TELEMETRY_FIELDS)

// Its optional fields, then the list of cells.
#define MAVREL_ELECTRICAL_FIELDS(X)                                                                                    \
    X(amperage) X(voltage) X(adapterPower) X(systemPower) X(externalConnected) X(externalChargeCapable) X(adapter)

void to_json(Json& j, const Battery::ElectricalInfo& v)
{
    j = Json::object();
    MAVREL_ELECTRICAL_FIELDS(MAVREL_ENCODE_FIELD)
    Json cells = Json::array();
    for (const auto& c : v.cells)
        cells.push_back(c);
    // Written even for a battery without cells, because from_json asks for this key with require.
    j["cells"] = std::move(cells);
}

// Fields go straight into v, so an exception halfway leaves it partly overwritten. Decoding a
// whole Battery is not affected, as it hands in a part of its own local value.
void from_json(const Json& j, Battery::ElectricalInfo& v)
{
    requireObject(j, "ElectricalInfo");
    MAVREL_ELECTRICAL_FIELDS(MAVREL_DECODE_FIELD)
    const Json& cells = tolvane::coding::require(j, "cells");
    if (!cells.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Array for key \"cells\"");
    // Without this, decoding into a value already in use would append to its former cells.
    v.cells.clear();
    for (const auto& c : cells) {
        // A fresh Cell for each entry, so nothing carries over from the one before. An entry that
        // is not an object throws and ends the whole decode.
        Battery::Cell cell;
        from_json(c, cell);
        v.cells.push_back(cell);
    }
}

void to_json(Json& j, const Battery::Thermal& v)
{
    j = Json::object();
    encodeIfPresent(j, "temperature", v.temperature);
    // The status is not optional: its key is written each time and read back as a required one,
    // while an absent temperature is a valid state.
    j["status"] = v.status;
}

void from_json(const Json& j, Battery::Thermal& v)
{
    requireObject(j, "Thermal");
    strict::optional(j, "temperature", v.temperature);
    nestedRequired(j, "status", v.status);
}

void to_json(Json& j, const Battery::Charge& v)
{
    j = Json::object();
    encodeIfPresent(j, "percentage", v.percentage);
    // The three flags are plain values and written each time, so false is stored as false and not
    // as a missing key; from_json requires all three.
    j["isCharging"] = v.isCharging;
    j["fullyCharged"] = v.fullyCharged;
    j["isAtCriticalLevel"] = v.isAtCriticalLevel;
    encodeIfPresent(j, "operationStatus", v.operationStatus);
    encodeIfPresent(j, "timeToFullSeconds", v.timeToFullSeconds);
    encodeIfPresent(j, "timeToEmptySeconds", v.timeToEmptySeconds);
    encodeIfPresent(j, "invalidWakeSeconds", v.invalidWakeSeconds);
}

void from_json(const Json& j, Battery::Charge& v)
{
    requireObject(j, "Charge");
    strict::optional(j, "percentage", v.percentage);
    strict::required(j, "isCharging", v.isCharging);
    strict::required(j, "fullyCharged", v.fullyCharged);
    strict::required(j, "isAtCriticalLevel", v.isAtCriticalLevel);
    strict::optional(j, "operationStatus", v.operationStatus);
    strict::optional(j, "timeToFullSeconds", v.timeToFullSeconds);
    strict::optional(j, "timeToEmptySeconds", v.timeToEmptySeconds);
    strict::optional(j, "invalidWakeSeconds", v.invalidWakeSeconds);
}

void to_json(Json& j, const Battery& v)
{
    j = Json::object();
    j["capacity"] = v.capacity;
    j["electrical"] = v.electrical;
    j["thermal"] = v.thermal;
    j["charge"] = v.charge;
    j["pack"] = v.pack;
    encodeIfPresent(j, "charger", v.charger);
    encodeIfPresent(j, "powerTelemetry", v.powerTelemetry);
    // from_json reads this key back as a plain double, so the coding of Date has to yield a number
    // here.
    j["timestamp"] = v.timestamp;
}

void from_json(const Json& j, Battery& v)
{
    requireObject(j, "Battery");
    // Everything is decoded into a local Battery and moved over as the last step. If any part
    // throws, v keeps its former value whole.
    Battery out;
    nestedRequired(j, "capacity", out.capacity);
    nestedRequired(j, "electrical", out.electrical);
    nestedRequired(j, "thermal", out.thermal);
    nestedRequired(j, "charge", out.charge);
    nestedRequired(j, "pack", out.pack);
    nestedOptional(j, "charger", out.charger);
    nestedOptional(j, "powerTelemetry", out.powerTelemetry);
    double ts = 0;
    strict::required(j, "timestamp", ts);
    out.timestamp = tolvane::Date{ts};
    v = std::move(out);
}

// MARK: hashing

namespace {
// Folds values one after another into h. The add overloads reduce each type to a size_t and end in
// mix; since every step builds on the h before it, the order of the calls is part of the result.
struct Hasher {
    size_t h;
    // The shifted copies of h make the order count, and the constant keeps a zero from vanishing:
    // starting at h = 0, mixing 0 gives the constant itself and not 0.
    void mix(size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
    void add(int64_t v) { mix(std::hash<int64_t>{}(v)); }
    void add(uint64_t v) { mix(std::hash<uint64_t>{}(v)); }
    // With the presence mark of the optional overload, the three states of an optional bool stay
    // apart: unset mixes 0, true mixes 1 then 1, false mixes 1 then 2.
    void add(bool v) { mix(v ? 1 : 2); }
    // -0.0 and 0.0 compare equal but differ in their bits. Both pass the test and are hashed as
    // 0.0, since equal values must hash alike.
    void add(double v) { mix(std::hash<double>{}(v == 0.0 ? 0.0 : v)); }
    // Widening to double is exact and also brings in the handling of -0.0 above.
    void add(float v) { add(double(v)); }
    void add(const QString& v) { mix(::qHash(v)); }
    void add(const QByteArray& v) { mix(::qHash(v)); }
    void add(const tolvane::Date& v) { add(v.timeIntervalSinceReferenceDate); }
    void add(Battery::HealthStatus v) { add(batteryHealth::rawValue(v)); }
    void add(Battery::ThermalStatus v) { add(batteryThermal::rawValue(v)); }
    void add(const Battery::Adapter& a) { add(a.watts); add(a.pmuConfiguration); add(a.current); add(a.voltage); }
    void add(const Battery::Cell& c) { add(c.voltage); add(c.qMax); }
    template <class T>
    void add(const std::optional<T>& o)
    {
        // The presence mark goes in first, so an unset field and one set to 0 take different
        // paths: the former mixes only 0, the latter 1 and then the hash of 0.
        mix(o ? 1 : 0);
        if (o)
            add(*o);
    }
    template <class T>
    void add(const std::vector<T>& list)
    {
        // The length goes in before the entries, so an empty list still leaves a trace and the
        // entries are kept apart from the fields hashed after them.
        add(uint64_t(list.size()));
        for (const auto& e : list)
            add(e);
    }
};
} // namespace

// Equal snapshots must hash alike, so a field that equality ignores must not be added here. The
// timestamp takes part, so two readings with the same figures taken at different times normally
// get different hashes.
size_t qHash(const Battery& b, size_t seed)
{
    // The seed is the starting value of the chain, so it influences every later step.
    Hasher h{seed};
    const auto& c = b.capacity;
    h.add(c.current); h.add(c.max); h.add(c.currentPercent); h.add(c.maxPercent); h.add(c.design);
    h.add(c.nominal); h.add(c.absolute); h.add(c.health); h.add(c.cycleCount); h.add(c.healthStatus);
    const auto& e = b.electrical;
    h.add(e.amperage); h.add(e.voltage); h.add(e.adapterPower); h.add(e.systemPower); h.add(e.externalConnected);
    h.add(e.externalChargeCapable); h.add(e.adapter); h.add(e.cells);
    h.add(b.thermal.temperature); h.add(b.thermal.status);
    const auto& ch = b.charge;
    h.add(ch.percentage); h.add(ch.isCharging); h.add(ch.fullyCharged); h.add(ch.isAtCriticalLevel);
    h.add(ch.operationStatus); h.add(ch.timeToFullSeconds); h.add(ch.timeToEmptySeconds); h.add(ch.invalidWakeSeconds);
    const auto& p = b.pack;
    h.add(p.manufacturer); h.add(p.cellManufacturer); h.add(p.manufactureDate); h.add(p.designCycleCount);
    h.add(p.resScale); h.add(p.packReserve); h.add(p.deviceName); h.add(p.name); h.add(p.serialNumber);
    // Hasher has no overload for a whole Charger, so its presence mark is mixed by hand, in the
    // same way as the optional overload does it.
    h.mix(b.charger ? 1 : 0);
    if (b.charger) {
        const auto& g = *b.charger;
        h.add(g.status); h.add(g.vacVoltageLimit); h.add(g.notChargingReason); h.add(g.slowChargingReason);
        h.add(g.id); h.add(g.timeChargingThermallyLimited); h.add(g.chargingVoltage); h.add(g.chargingCurrent);
        h.add(g.chargerInhibitReason); h.add(g.adapter);
    }
    h.mix(b.powerTelemetry ? 1 : 0);
    if (b.powerTelemetry) {
        const auto& t = *b.powerTelemetry;
// X exists only for this one expansion, which turns each telemetry name into h.add(t.name).
// Reordering that list changes the hash.
#define X(name) h.add(t.name);
        MAVREL_TELEMETRY_FIELDS(X)
#undef X
    }
    h.add(b.timestamp);
    return h.h;
}

} // namespace mavrel
