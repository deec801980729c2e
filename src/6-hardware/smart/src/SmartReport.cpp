#include "mavrel/smart/SmartReport.h"

#include "SmartTexts.h"

#include <cmath>

namespace mavrel::smart {

using tolvane::CodingError;
using tolvane::Json;

namespace {

template <class E, std::size_t N>
std::optional<E> fromRaw(const QString& raw, const char* const (&names)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (raw == QLatin1String(names[i]))
            return static_cast<E>(i);
    return std::nullopt;
}

const char* const kStatusNames[] = {"ok", "failed", "warning"};
const char* const kAttributeTypeNames[] = {"preFail", "oldAge"};
const char* const kValueTypeNames[] = {"number", "string", "bytes", "time", "temperature", "percentage"};
const char* const kThermalNames[] = {"cool", "hot", "warning"};
const char* const kKindNames[] = {"nvme", "ata"};

template <class E>
void decodeEnum(const Json& j, E& out, std::optional<E> (*parse)(const QString&), const char* typeName)
{
    if (!j.is_string())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected text for ") + typeName);
    const auto v = parse(QString::fromStdString(j.get<std::string>()));
    if (!v)
        throw CodingError(CodingError::Kind::dataCorrupted,
                          std::string("Cannot initialize ") + typeName + " from invalid raw value " + j.get<std::string>());
    out = *v;
}

// An integer field coded as 0…255; anything else fails instead of wrapping.
std::uint8_t decodeByte(const Json& v, const char* key)
{
    if (!v.is_number_integer() && !v.is_number_unsigned())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected an integer for key \"") + key + "\"");
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > 255)
            throw CodingError(CodingError::Kind::dataCorrupted, std::string("Number out of range for key \"") + key + "\"");
        return static_cast<std::uint8_t>(u);
    }
    const auto s = v.get<std::int64_t>();
    if (s < 0 || s > 255)
        throw CodingError(CodingError::Kind::dataCorrupted, std::string("Number out of range for key \"") + key + "\"");
    return static_cast<std::uint8_t>(s);
}

double decodeNumber(const Json& v, const char* key)
{
    if (!v.is_number())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected a number for key \"") + key + "\"");
    return v.get<double>();
}

std::optional<double> decodeOptionalNumber(const Json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    return decodeNumber(*it, key);
}

QString decodeText(const Json& j, const char* key)
{
    const Json& v = tolvane::coding::require(j, key);
    if (!v.is_string())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected text for key \"") + key + "\"");
    return QString::fromStdString(v.get<std::string>());
}

void requireObject(const Json& j, const char* what)
{
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected a keyed record for ") + what);
}

// Numbers written into the coded form must be finite; a bad reading drops the number, not the report.
void encodeNumber(Json& j, const char* key, const std::optional<double>& v)
{
    if (v && std::isfinite(*v))
        j[key] = *v;
}

} // namespace

QString rawValue(SmartStatus v) { return QLatin1String(kStatusNames[static_cast<int>(v)]); }
QString rawValue(SmartAttributeType v) { return QLatin1String(kAttributeTypeNames[static_cast<int>(v)]); }
QString rawValue(SmartValueType v) { return QLatin1String(kValueTypeNames[static_cast<int>(v)]); }
QString rawValue(ThermalStatus v) { return QLatin1String(kThermalNames[static_cast<int>(v)]); }
QString rawValue(SmartReport::Kind v) { return QLatin1String(kKindNames[static_cast<int>(v)]); }
std::optional<SmartStatus> smartStatusFromRaw(const QString& raw) { return fromRaw<SmartStatus>(raw, kStatusNames); }
std::optional<SmartAttributeType> smartAttributeTypeFromRaw(const QString& raw) { return fromRaw<SmartAttributeType>(raw, kAttributeTypeNames); }
std::optional<SmartValueType> smartValueTypeFromRaw(const QString& raw) { return fromRaw<SmartValueType>(raw, kValueTypeNames); }
std::optional<ThermalStatus> thermalStatusFromRaw(const QString& raw) { return fromRaw<ThermalStatus>(raw, kThermalNames); }
std::optional<SmartReport::Kind> smartReportKindFromRaw(const QString& raw) { return fromRaw<SmartReport::Kind>(raw, kKindNames); }

QString localizedName(SmartAttributeType v)
{
    return v == SmartAttributeType::preFail ? texts::smartAttributePreFail() : texts::smartAttributeOldAge();
}

QString localizedDescription(ThermalStatus v)
{
    switch (v) {
    case ThermalStatus::cool: return texts::diskThermalStatusCoolDescription();
    case ThermalStatus::hot: return texts::diskThermalStatusHotDescription();
    case ThermalStatus::warning: break;
    }
    return texts::diskThermalStatusWarningDescription();
}

void to_json(Json& j, SmartStatus v) { j = rawValue(v).toStdString(); }
void from_json(const Json& j, SmartStatus& v) { decodeEnum(j, v, &smartStatusFromRaw, "SmartStatus"); }
void to_json(Json& j, SmartAttributeType v) { j = rawValue(v).toStdString(); }
void from_json(const Json& j, SmartAttributeType& v) { decodeEnum(j, v, &smartAttributeTypeFromRaw, "SmartAttributeType"); }
void to_json(Json& j, SmartValueType v) { j = rawValue(v).toStdString(); }
void from_json(const Json& j, SmartValueType& v) { decodeEnum(j, v, &smartValueTypeFromRaw, "SmartValueType"); }
void to_json(Json& j, ThermalStatus v) { j = rawValue(v).toStdString(); }
void from_json(const Json& j, ThermalStatus& v) { decodeEnum(j, v, &thermalStatusFromRaw, "ThermalStatus"); }
void to_json(Json& j, SmartReport::Kind v) { j = rawValue(v).toStdString(); }
void from_json(const Json& j, SmartReport::Kind& v) { decodeEnum(j, v, &smartReportKindFromRaw, "Kind"); }

SmartReport::SmartReport(std::vector<SmartValue> values, std::uint8_t healthPercentage, SmartStatus status, Kind kind,
                         std::optional<std::vector<NVMePowerState>> powerStates, std::optional<QStringList> errors,
                         QByteArray rawData, std::optional<QByteArray> rawThresholds)
    : values_(std::move(values))
    , healthPercentage_(healthPercentage)
    , status_(status)
    , kind_(kind)
    , powerStates_(std::move(powerStates))
    , errors_(std::move(errors))
    , rawData_(std::move(rawData))
    , rawThresholds_(std::move(rawThresholds))
{
    healthDescription_ = healthDescriptionFor(healthPercentage_);

    // The first temperature row decides; later ones are never looked at. An ATA row's current is the
    // normalised value (not degrees), so an ATA report takes the raw temperature from the row's
    // formatted raw value instead; a text that is no number gives no temperature.
    for (const auto& v : values_) {
        if (v.valueType != SmartValueType::temperature)
            continue;
        std::optional<double> t;
        if (kind_ == Kind::nvme) {
            t = v.current;
        } else {
            bool ok = false;
            const double parsed = v.formattedValue.trimmed().toDouble(&ok);
            if (ok && std::isfinite(parsed))
                t = parsed;
        }
        if (t) {
            const double c = std::ceil(*t);
            if (std::isfinite(c))
                temperatureCelsius_ = c;
            thermalStatus_ = thermalStatusFor(*t);
        }
        break;
    }
}

QString SmartReport::healthDescriptionFor(std::uint8_t h)
{
    if (h < 20)
        return texts::diskHealthStatusDanger();
    if (h < 60)
        return texts::diskHealthStatusLow();
    if (h >= 100)
        return texts::diskHealthStatusMax();
    return texts::diskHealthStatusMedium();
}

ThermalStatus SmartReport::thermalStatusFor(double t)
{
    if (t < 80.0)
        return ThermalStatus::cool;
    if (t < 110.0)
        return ThermalStatus::hot;
    return ThermalStatus::warning; // NaN fails both tests
}

void to_json(Json& j, const SmartValue& v)
{
    j = Json::object();
    if (v.id)
        j["id"] = static_cast<unsigned>(*v.id);
    j["name"] = v.name;
    j["formattedValue"] = v.formattedValue;
    encodeNumber(j, "current", v.current);
    encodeNumber(j, "worst", v.worst);
    encodeNumber(j, "threshold", v.threshold);
    j["valueType"] = v.valueType;
    j["attributeType"] = v.attributeType;
    j["state"] = v.state;
    j["description"] = v.description;
}

void from_json(const Json& j, SmartValue& v)
{
    requireObject(j, "SmartValue");
    SmartValue out;
    if (auto it = j.find("id"); it != j.end() && !it->is_null())
        out.id = decodeByte(*it, "id");
    out.name = decodeText(j, "name");
    out.formattedValue = decodeText(j, "formattedValue");
    out.current = decodeOptionalNumber(j, "current");
    out.worst = decodeOptionalNumber(j, "worst");
    out.threshold = decodeOptionalNumber(j, "threshold");
    from_json(tolvane::coding::require(j, "valueType"), out.valueType);
    from_json(tolvane::coding::require(j, "attributeType"), out.attributeType);
    from_json(tolvane::coding::require(j, "state"), out.state);
    out.description = decodeText(j, "description");
    v = std::move(out);
}

void to_json(Json& j, const NVMePowerState& v)
{
    j = Json::object();
    j["maxPower"] = v.maxPower;
    j["activePower"] = v.activePower;
    j["readThroughput"] = v.readThroughput;
    j["readLatency"] = v.readLatency;
    j["writeThroughput"] = v.writeThroughput;
    j["writeLatency"] = v.writeLatency;
    j["entryLatency"] = v.entryLatency;
    j["exitLatency"] = v.exitLatency;
}

void from_json(const Json& j, NVMePowerState& v)
{
    requireObject(j, "NVMePowerState");
    NVMePowerState out;
    out.maxPower = decodeText(j, "maxPower");
    out.activePower = decodeText(j, "activePower");
    out.readThroughput = decodeText(j, "readThroughput");
    out.readLatency = decodeText(j, "readLatency");
    out.writeThroughput = decodeText(j, "writeThroughput");
    out.writeLatency = decodeText(j, "writeLatency");
    out.entryLatency = decodeText(j, "entryLatency");
    out.exitLatency = decodeText(j, "exitLatency");
    v = std::move(out);
}

void to_json(Json& j, const SmartReport::DeviceInfo& v)
{
    j = Json::object();
    j["model"] = v.model;
    j["firmware"] = v.firmware;
}

void from_json(const Json& j, SmartReport::DeviceInfo& v)
{
    requireObject(j, "DeviceInfo");
    SmartReport::DeviceInfo out;
    out.model = decodeText(j, "model");
    out.firmware = decodeText(j, "firmware");
    v = std::move(out);
}

void to_json(Json& j, const SmartReport& r)
{
    j = Json::object();
    Json values = Json::array();
    for (const auto& v : r.values())
        values.push_back(v);
    j["values"] = std::move(values);
    j["healthPercentage"] = static_cast<unsigned>(r.healthPercentage());
    j["status"] = r.status();
    j["kind"] = r.kind();
    if (r.powerStates()) {
        Json ps = Json::array();
        for (const auto& p : *r.powerStates())
            ps.push_back(p);
        j["powerStates"] = std::move(ps);
    }
    if (r.errors()) {
        Json es = Json::array();
        for (const auto& e : *r.errors())
            es.push_back(e.toStdString());
        j["errors"] = std::move(es);
    }
    j["rawData"] = r.rawData();
    if (r.rawThresholds())
        j["rawThresholds"] = *r.rawThresholds();
    encodeNumber(j, "temperatureCelsius", r.temperatureCelsius());
    if (r.thermalStatus())
        j["thermalStatus"] = *r.thermalStatus();
    j["healthDescription"] = r.healthDescription();
}

SmartReport SmartReport::decode(const Json& j)
{
    requireObject(j, "SmartReport");
    SmartReport r;
    const Json& values = tolvane::coding::require(j, "values");
    if (!values.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected a list for key \"values\"");
    for (const auto& v : values)
        r.values_.push_back(v.get<SmartValue>());
    r.healthPercentage_ = decodeByte(tolvane::coding::require(j, "healthPercentage"), "healthPercentage");
    from_json(tolvane::coding::require(j, "status"), r.status_);
    from_json(tolvane::coding::require(j, "kind"), r.kind_);
    if (auto it = j.find("powerStates"); it != j.end() && !it->is_null()) {
        if (!it->is_array())
            throw CodingError(CodingError::Kind::typeMismatch, "Expected a list for key \"powerStates\"");
        std::vector<NVMePowerState> ps;
        for (const auto& p : *it)
            ps.push_back(p.get<NVMePowerState>());
        r.powerStates_ = std::move(ps);
    }
    if (auto it = j.find("errors"); it != j.end() && !it->is_null()) {
        if (!it->is_array())
            throw CodingError(CodingError::Kind::typeMismatch, "Expected a list for key \"errors\"");
        QStringList es;
        for (const auto& e : *it) {
            if (!e.is_string())
                throw CodingError(CodingError::Kind::typeMismatch, "Expected text in \"errors\"");
            es.push_back(QString::fromStdString(e.get<std::string>()));
        }
        r.errors_ = std::move(es);
    }
    try {
        r.rawData_ = tolvane::coding::require(j, "rawData").get<QByteArray>();
        if (auto it = j.find("rawThresholds"); it != j.end() && !it->is_null())
            r.rawThresholds_ = it->get<QByteArray>();
    } catch (const nlohmann::json::exception& e) {
        throw CodingError(CodingError::Kind::typeMismatch, e.what());
    }
    r.temperatureCelsius_ = decodeOptionalNumber(j, "temperatureCelsius");
    if (auto it = j.find("thermalStatus"); it != j.end() && !it->is_null()) {
        ThermalStatus ts{};
        from_json(*it, ts);
        r.thermalStatus_ = ts;
    }
    r.healthDescription_ = decodeText(j, "healthDescription");
    return r;
}

} // namespace mavrel::smart
