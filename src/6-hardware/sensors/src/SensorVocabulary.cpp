/*
 * Gives sensor groups and subgroups their stored values, display names, sort orders and JSON
 * forms, and builds and compares the TemperatureSensor that combines them. Group functions work on
 * one constant table, most of them by using the enum value as the row index. Decoding goes through
 * the fromRawValue functions, so a value outside the vocabulary ends in a CodingError and not in
 * an invalid enum.
 */
#include "mavrel/sensors/SensorVocabulary.h"
#include "mavrel/sensors/SMC.h"

#include <cstring>

namespace mavrel {

namespace {
struct GroupRow {
    SensorGroup group;
    const char* raw;
    const char* name;
};
// Row order must equal enumerator order, because kGroups[size_t(g)] is read without a check. A new
// group needs its row at the matching position and the count of 15 in allCases() raised. The raw
// texts are also the JSON form, so changing one makes stored data unreadable.
constexpr GroupRow kGroups[] = {
    {SensorGroup::cpu, "cpu", "CPU"},
    {SensorGroup::gpu, "gpu", "GPU"},
    {SensorGroup::soc, "soc", "SoC"},
    {SensorGroup::logicBoard, "logicBoard", "Logic Board"},
    {SensorGroup::storage, "storage", "Storage"},
    {SensorGroup::memory, "memory", "Memory"},
    {SensorGroup::battery, "battery", "Battery"},
    {SensorGroup::palmRest, "palmRest", "Palm Rest"},
    {SensorGroup::thunderbolt, "thunderbolt", "Thunderbolt"},
    {SensorGroup::psu, "psu", "Power Supply"},
    {SensorGroup::enclosure, "enclosure", "Enclosure"},
    {SensorGroup::ambient, "ambient", "Ambient"},
    {SensorGroup::screen, "screen", "Screen"},
    {SensorGroup::airport, "airport", "Airport Wireless"},
    {SensorGroup::opticalDrive, "opticalDrive", "Optical Drive"},
};
} // namespace

namespace sensorGroup {
const std::array<SensorGroup, 15>& allCases()
{
    static const std::array<SensorGroup, 15> all = [] {
        std::array<SensorGroup, 15> a{};
        for (size_t i = 0; i < 15; ++i)
            a[i] = kGroups[i].group;
        return a;
    }();
    return all;
}
QString rawValue(SensorGroup g) { return QLatin1String(kGroups[size_t(g)].raw); }
// Exact, case-sensitive match: "logicBoard" is found, "logicboard" gives nullopt.
std::optional<SensorGroup> fromRawValue(const QString& raw)
{
    for (const auto& row : kGroups)
        if (raw == QLatin1String(row.raw))
            return row.group;
    return std::nullopt;
}
QString localizedName(SensorGroup g) { return QLatin1String(kGroups[size_t(g)].name); }
// Orders by the raw text, not by enumerator: airport comes before cpu although cpu is the first
// row.
bool lessThan(SensorGroup a, SensorGroup b) { return std::strcmp(kGroups[size_t(a)].raw, kGroups[size_t(b)].raw) < 0; }
} // namespace sensorGroup

void to_json(tolvane::Json& j, SensorGroup g) { j = kGroups[size_t(g)].raw; }
void from_json(const tolvane::Json& j, SensorGroup& g)
{
    if (!j.is_string())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected a sensor group text");
    auto v = sensorGroup::fromRawValue(QString::fromStdString(j.get<std::string>()));
    if (!v)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted,
                                   "Cannot initialize SensorGroup from invalid String value " + j.get<std::string>());
    // Reached only with a known text; on either exception g keeps its old value.
    g = *v;
}

namespace sensorSubgroup {
std::optional<SensorSubgroup> fromRawValue(int64_t raw)
{
    // The range check has to come before the cast, which would accept any number. A subgroup with
    // a raw value above 4 needs this bound raised.
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return static_cast<SensorSubgroup>(raw);
}
bool lessThan(SensorSubgroup a, SensorSubgroup b)
{
    // unknown sorts ahead of the other subgroups whatever its number is. Two unknowns fall through
    // to the last line and compare as not less, as sorting requires.
    const bool aUnknown = a == SensorSubgroup::unknown, bUnknown = b == SensorSubgroup::unknown;
    if (aUnknown && !bUnknown)
        return true;
    if (!aUnknown && bUnknown)
        return false;
    return rawValue(a) < rawValue(b);
}
} // namespace sensorSubgroup

void to_json(tolvane::Json& j, SensorSubgroup s) { j = sensorSubgroup::rawValue(s); }
void from_json(const tolvane::Json& j, SensorSubgroup& s)
{
    if (!j.is_number_integer())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected a subgroup number");
    auto v = sensorSubgroup::fromRawValue(j.get<int64_t>());
    if (!v)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted,
                                   "Cannot initialize Subgroup from invalid Int value " + std::to_string(j.get<int64_t>()));
    s = *v;
}

// 0 stands for a raw value that is not a valid four-character code.
uint32_t HardwareSensor::code() const { return fourCharCodeIfValid(rawValue()).value_or(0); }

// code_ is computed from the member id_, since the parameter has been moved from by then. Members
// initialise in declaration order, so id_ has to stay declared before code_.
TemperatureSensor::TemperatureSensor(QString localizedName, SensorGroup group, SensorSubgroup subgroup,
                                     std::optional<QString> description, QString id)
    : localizedName_(std::move(localizedName)),
      group_(group),
      subgroup_(subgroup),
      description_(std::move(description)),
      id_(std::move(id)),
      code_(fourCharCodeIfValid(id_).value_or(0))
{
}

// Sorts by name, then by id, so sensors that share a name still have a fixed order.
bool TemperatureSensor::operator<(const TemperatureSensor& o) const
{
    // QString::compare without a locale compares UTF-16 code units.
    if (localizedName_ == o.localizedName_)
        return id_.compare(o.id_) < 0;
    return localizedName_.compare(o.localizedName_) < 0;
}

void to_json(tolvane::Json& j, const TemperatureSensor& s)
{
    j = tolvane::Json::object();
    j["localizedName"] = s.localizedName();
    j["group"] = s.group();
    j["subgroup"] = s.subgroup();
    tolvane::coding::encodeIfPresent(j, "description", s.description());
    j["id"] = s.id();
}

void from_json(const tolvane::Json& j, TemperatureSensor& s)
{
    using namespace tolvane::coding;
    // The code is not part of the JSON; going through the constructor derives it again from the
    // id.
    s = TemperatureSensor(decode<QString>(j, "localizedName"), decode<SensorGroup>(j, "group"),
                          decode<SensorSubgroup>(j, "subgroup"), decodeIfPresent<QString>(j, "description"),
                          decode<QString>(j, "id"));
}

} // namespace mavrel
