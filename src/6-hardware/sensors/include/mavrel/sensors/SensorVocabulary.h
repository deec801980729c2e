#pragma once
// Where a sensor sits (group and subgroup), the temperature sensor record and the interface every SMC key
// with a display name answers.
#include "tolvane/Json.h"

#include <QString>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>

namespace mavrel {

enum class SensorGroup : uint8_t {
    cpu,
    gpu,
    soc,
    logicBoard,
    storage,
    memory,
    battery,
    palmRest,
    thunderbolt,
    psu,
    enclosure,
    ambient,
    screen,
    airport,
    opticalDrive,
};

namespace sensorGroup {
const std::array<SensorGroup, 15>& allCases();
QString rawValue(SensorGroup g);
std::optional<SensorGroup> fromRawValue(const QString& raw);
QString localizedName(SensorGroup g);
// Ordered by raw value text.
bool lessThan(SensorGroup a, SensorGroup b);
} // namespace sensorGroup

void to_json(tolvane::Json& j, SensorGroup g);
void from_json(const tolvane::Json& j, SensorGroup& g);

enum class SensorSubgroup : int {
    cpuCores = 0,
    integratedGpu = 1,
    gpuOne = 2,
    finStack = 3,
    unknown = 4,
};

namespace sensorSubgroup {
std::optional<SensorSubgroup> fromRawValue(int64_t raw);
inline int rawValue(SensorSubgroup s) { return static_cast<int>(s); }
// `unknown` first, the rest by raw value.
bool lessThan(SensorSubgroup a, SensorSubgroup b);
} // namespace sensorSubgroup

void to_json(tolvane::Json& j, SensorSubgroup s);
void from_json(const tolvane::Json& j, SensorSubgroup& s);

// Ordering helpers for ordered containers.
struct SensorGroupLess {
    bool operator()(SensorGroup a, SensorGroup b) const { return sensorGroup::lessThan(a, b); }
};
struct SensorSubgroupLess {
    bool operator()(SensorSubgroup a, SensorSubgroup b) const { return sensorSubgroup::lessThan(a, b); }
};

// One SMC key with its display name and group.
class HardwareSensor {
public:
    virtual ~HardwareSensor() = default;
    virtual QString localizedName() const = 0;
    virtual SensorGroup group() const = 0;
    virtual QString rawValue() const = 0;
    // The key's four-character code; 0 for a key that is not four characters long.
    virtual uint32_t code() const;
};

// One temperature key present on this machine.
class TemperatureSensor final : public HardwareSensor {
public:
    TemperatureSensor() = default;
    TemperatureSensor(QString localizedName, SensorGroup group, SensorSubgroup subgroup,
                      std::optional<QString> description, QString id);

    QString localizedName() const override { return localizedName_; }
    SensorGroup group() const override { return group_; }
    SensorSubgroup subgroup() const { return subgroup_; }
    const std::optional<QString>& description() const { return description_; }
    const QString& id() const { return id_; }
    QString rawValue() const override { return id_; }
    uint32_t code() const override { return code_; }

    bool operator==(const TemperatureSensor& o) const
    {
        return localizedName_ == o.localizedName_ && group_ == o.group_ && subgroup_ == o.subgroup_
            && description_ == o.description_ && id_ == o.id_;
    }
    // Display name, then key; plain character-code comparison.
    bool operator<(const TemperatureSensor& o) const;

private:
    QString localizedName_;
    SensorGroup group_ = SensorGroup::cpu;
    SensorSubgroup subgroup_ = SensorSubgroup::unknown;
    std::optional<QString> description_;
    QString id_;
    uint32_t code_ = 0;
};

void to_json(tolvane::Json& j, const TemperatureSensor& s);
void from_json(const tolvane::Json& j, TemperatureSensor& s);

} // namespace mavrel
