/*
 * Turns the report records into JSON and back, throwing CodingError at the first value that does
 * not fit. Macros run over each record's field list and generate its encode and decode, which pass
 * every member to encodeField or decodeField. Those decide what a missing key means, while the
 * putValue and takeValue overloads convert the value by its C++ type. Nested records and lists
 * come back through the same overloads, so a whole report is coded by recursion.
 */
#include "mavrel/report/ReportCoding.h"

#include <cmath>
#include <limits>

namespace mavrel::report {

using tolvane::CodingError;

namespace {

[[noreturn]] void reportMismatch(const char* key, const char* expected)
{
    throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected ") + expected + " for key \"" + key + "\"");
}

// The overload is picked by the member's exact type. The overloads for plain types stand before
// the templates that call them, because a template finds them only if they are already declared.
void putValue(Json& j, qint64 v) { j = v; }
void putValue(Json& j, bool v) { j = v; }
void putValue(Json& j, const QString& v) { j = v.toStdString(); }
void putValue(Json& j, double v)
{
    // JSON has no NaN or infinity, and the library would write null. Reading that back would fail
    // for a required field and look like absence for an optional one, so encoding stops here.
    if (!std::isfinite(v))
        throw CodingError(CodingError::Kind::invalidValue, "Unable to encode a non-finite number");
    j = v;
}
void putValue(Json& j, const QDateTime& v) { j = tolvane::Date::fromQDateTime(v); }
void putValue(Json& j, Sensor::SensorType v) { j = encodeSensorType(v); }
void putValue(Json& j, const StringMap& m)
{
    // An empty map must become an empty object; a fresh Json is null, which takeValue refuses.
    j = Json::object();
    for (const auto& [k, v] : m)
        j[k.toStdString()] = v.toStdString();
}
// The trailing return type limits this template to types that have an encode function; others drop
// out of overload resolution.
template <class T>
auto putValue(Json& j, const T& record) -> decltype(encode(record), void())
{
    j = encode(record);
}
template <class T>
void putValue(Json& j, const std::vector<T>& list)
{
    // Set even for an empty list, so that it is written as [] and not as null.
    j = Json::array();
    for (const auto& e : list) {
        Json x;
        putValue(x, e);
        j.push_back(std::move(x));
    }
}

void takeValue(const Json& v, const char* key, qint64& out)
{
    // A number with a fraction part, such as 5.0, is stored as floating point and refused here,
    // while the double overload also accepts a whole 5.
    if (!v.is_number_integer())
        reportMismatch(key, "an integer");
    // Values above the signed range are kept as unsigned. 9223372036854775807 passes, but
    // 9223372036854775808 would turn negative in the conversion below.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        reportMismatch(key, "a 64-bit signed integer");
    out = v.get<qint64>();
}
void takeValue(const Json& v, const char* key, double& out)
{
    if (!v.is_number())
        reportMismatch(key, "a number");
    out = v.get<double>();
}
void takeValue(const Json& v, const char* key, bool& out)
{
    if (!v.is_boolean())
        reportMismatch(key, "a Boolean");
    out = v.get<bool>();
}
void takeValue(const Json& v, const char* key, QString& out)
{
    if (!v.is_string())
        reportMismatch(key, "text");
    out = QString::fromStdString(v.get<std::string>());
}
void takeValue(const Json& v, const char* key, QDateTime& out)
{
    if (!v.is_number())
        reportMismatch(key, "a date");
    out = v.get<tolvane::Date>().toQDateTime();
}
// The key goes unused, so an error about a sensor kind does not name its field.
void takeValue(const Json& v, const char*, Sensor::SensorType& out) { out = decodeSensorType(v); }
void takeValue(const Json& v, const char* key, StringMap& out)
{
    if (!v.is_object())
        reportMismatch(key, "a keyed object of text");
    out.clear();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!it->is_string())
            reportMismatch(key, "text values");
        out[QString::fromStdString(it.key())] = QString::fromStdString(it->get<std::string>());
    }
}
template <class T>
auto takeValue(const Json& v, const char* key, T& record) -> decltype(decode(v, record), void())
{
    // Checked here although decode checks again, because only this message can name the field that
    // holds the record.
    if (!v.is_object())
        reportMismatch(key, "a keyed record");
    decode(v, record);
}
template <class T>
void takeValue(const Json& v, const char* key, std::vector<T>& out)
{
    if (!v.is_array())
        reportMismatch(key, "a list");
    out.clear();
    out.reserve(v.size());
    for (const auto& e : v) {
        T x{};
        // Elements bypass decodeField, so a null element is a type mismatch, not an absent value.
        // Errors carry the list's key without an index.
        takeValue(e, key, x);
        out.push_back(std::move(x));
    }
}

template <class T>
void encodeField(Json& j, const char* key, const T& value)
{
    // Converted before the key is touched: if putValue throws, no null entry is left behind in j.
    Json x;
    putValue(x, value);
    j[key] = std::move(x);
}
// Chosen over the general template for optional members. An absent value writes no key at all,
// which the optional decodeField reads back as absent.
template <class T>
void encodeField(Json& j, const char* key, const std::optional<T>& value)
{
    if (value)
        encodeField(j, key, *value);
}

template <class T>
void decodeField(const Json& j, const char* key, T& out)
{
    const auto it = j.find(key);
    // A missing key and an explicit null raise different error kinds, so a caller can tell them
    // apart.
    if (it == j.end())
        throw CodingError(CodingError::Kind::keyNotFound, std::string("No value associated with key \"") + key + "\"");
    if (it->is_null())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Null found for required key \"") + key + "\"");
    takeValue(*it, key, out);
}
// Optional covers absence only: a missing key or null gives no value, but a present value of the
// wrong type still throws.
template <class T>
void decodeField(const Json& j, const char* key, std::optional<T>& out)
{
    // Cleared first so that a value from earlier use of the record cannot survive a missing key.
    out.reset();
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return;
    T x{};
    takeValue(*it, key, x);
    out = std::move(x);
}

// Without this check a record with only optional fields would decode from a number or a list as if
// it were empty.
void requireKeyed(const Json& j)
{
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode a keyed record");
}

} // namespace

// The JSON key is the member's own name, so renaming a member changes the stored format. The names
// j, value, json and out must match those in the generated functions below.
#define MAVREL_REPORT_ENCODE_FIELD(name, ...) encodeField(j, #name, value.name);
#define MAVREL_REPORT_DECODE_FIELD(name, ...) decodeField(json, #name, out.name);
#define MAVREL_REPORT_ENCODE_TYPED(type, name, init) encodeField(j, #name, value.name);
#define MAVREL_REPORT_DECODE_TYPED(type, name, init) decodeField(json, #name, out.name);

// Records whose struct comes from a typed list.
#define MAVREL_REPORT_TYPED_CODING(T, FIELDS)                                                                         \
    Json encode(const T& value)                                                                                   \
    {                                                                                                             \
        Json j = Json::object();                                                                                  \
        FIELDS(MAVREL_REPORT_ENCODE_TYPED)                                                                        \
        return j;                                                                                                 \
    }                                                                                                             \
    void decode(const Json& json, T& out)                                                                         \
    {                                                                                                             \
        requireKeyed(json);                                                                                       \
        T fresh{};                                                                                                \
        out = fresh;                                                                                              \
        FIELDS(MAVREL_REPORT_DECODE_TYPED)                                                                        \
    }

// Records whose members are written out, with a name list.
#define MAVREL_REPORT_NAMED_CODING(T, FIELDS)                                                                         \
    Json encode(const T& value)                                                                                   \
    {                                                                                                             \
        Json j = Json::object();                                                                                  \
        FIELDS(MAVREL_REPORT_ENCODE_FIELD)                                                                        \
        return j;                                                                                                 \
    }                                                                                                             \
    void decode(const Json& json, T& out)                                                                         \
    {                                                                                                             \
        requireKeyed(json);                                                                                       \
        FIELDS(MAVREL_REPORT_DECODE_FIELD)                                                                        \
    }

// Typed records are reset to their defaults before decoding; named ones are overwritten field by
// field. In both, an exception leaves the fields decoded so far in out, so use the record only
// after decode returns.
MAVREL_REPORT_TYPED_CODING(SystemReport::Metadata, MAVREL_REPORT_METADATA_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::MacIdentification::SMCInfo, MAVREL_REPORT_SMCINFO_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::ProcessorInfo::CPUInfo, MAVREL_REPORT_CPUINFO_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::ProcessorInfo::GPUInfo, MAVREL_REPORT_GPUINFO_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::BatteryInfo, MAVREL_REPORT_BATTERY_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::StorageInfo::SMARTStatus, MAVREL_REPORT_SMART_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::MemoryInfo::MemoryModule, MAVREL_REPORT_MODULE_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::MemoryInfo::MemoryPressure, MAVREL_REPORT_PRESSURE_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::SystemUsage, MAVREL_REPORT_USAGE_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::USBInfo::USBController, MAVREL_REPORT_USBCONTROLLER_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::USBInfo::USBDevice, MAVREL_REPORT_USBDEVICE_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::NetworkInfo::WiFiInfo, MAVREL_REPORT_WIFI_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::NetworkInfo::BluetoothInfo, MAVREL_REPORT_BLUETOOTH_FIELDS)
MAVREL_REPORT_TYPED_CODING(SystemReport::NetworkInfo::EthernetInterface, MAVREL_REPORT_ETHERNET_FIELDS)

MAVREL_REPORT_NAMED_CODING(SystemReport::MacIdentification, MAVREL_REPORT_IDENTIFICATION_FIELDS)
MAVREL_REPORT_NAMED_CODING(SystemReport::ProcessorInfo, MAVREL_REPORT_PROCESSOR_FIELDS)
MAVREL_REPORT_NAMED_CODING(SystemReport::StorageInfo, MAVREL_REPORT_STORAGE_FIELDS)
MAVREL_REPORT_NAMED_CODING(SystemReport::StorageInfo::StorageDevice, MAVREL_REPORT_DEVICE_FIELDS)
MAVREL_REPORT_NAMED_CODING(SystemReport::MemoryInfo, MAVREL_REPORT_MEMORY_FIELDS)
MAVREL_REPORT_NAMED_CODING(SystemReport::ThermalInfo, MAVREL_REPORT_THERMAL_FIELDS)
MAVREL_REPORT_NAMED_CODING(SystemReport::ThermalInfo::Sensor, MAVREL_REPORT_SENSOR_FIELDS)
MAVREL_REPORT_NAMED_CODING(SystemReport::USBInfo, MAVREL_REPORT_USB_FIELDS)
MAVREL_REPORT_NAMED_CODING(SystemReport::NetworkInfo, MAVREL_REPORT_NETWORK_FIELDS)
MAVREL_REPORT_NAMED_CODING(SystemReport, MAVREL_REPORT_ROOT_FIELDS)

QString SystemReport::ThermalInfo::Sensor::rawValue(SensorType type)
{
    // These texts are the stored form of the kinds, so changing one makes existing reports
    // unreadable.
    switch (type) {
    case SensorType::temperature: return QStringLiteral("temperature");
    case SensorType::voltage: return QStringLiteral("voltage");
    case SensorType::current: return QStringLiteral("current");
    case SensorType::power: return QStringLiteral("power");
    case SensorType::fan: return QStringLiteral("fan");
    case SensorType::frequency: return QStringLiteral("frequency");
    }
    return {};
}

std::optional<Sensor::SensorType> SystemReport::ThermalInfo::Sensor::fromRawValue(const QString& raw)
{
    // Inverts rawValue by trying each kind, with an exact, case-sensitive match. A new kind needs
    // an entry both here and in the switch; otherwise it could be written but not read.
    for (auto t : {SensorType::temperature, SensorType::voltage, SensorType::current, SensorType::power,
                   SensorType::fan, SensorType::frequency})
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

Json encodeSensorType(Sensor::SensorType type) { return Sensor::rawValue(type).toStdString(); }

Sensor::SensorType decodeSensorType(const Json& json)
{
    if (!json.is_string())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected text for a sensor kind");
    const auto t = Sensor::fromRawValue(QString::fromStdString(json.get<std::string>()));
    // An unknown kind is an error, not a skipped sensor: "Temperature" with a capital T ends the
    // decoding of the whole report.
    if (!t)
        throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize SensorType from invalid String value");
    return *t;
}

} // namespace mavrel::report
