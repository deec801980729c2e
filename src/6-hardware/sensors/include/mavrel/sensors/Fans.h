#pragma once
// Fan units, their five keys, the fixed description of a fan and one measurement of its speed.
#include "mavrel/sensors/SMC.h"
#include "mavrel/sensors/SensorVocabulary.h"

#include <QString>

#include <array>
#include <optional>

namespace mavrel {

enum class HardwareFanUnit : uint8_t { F0, F1, F2, F3, F4, F5 };

class FanSensor final : public HardwareSensor {
public:
    enum class Suffix : uint8_t { Ac, Mn, Mx, Tg, ID };

    FanSensor(HardwareFanUnit unit, Suffix suffix);
    // F0Ac…F5Ac, F0Mn…F5Mn, F0Mx…F5Mx, F0Tg…F5Tg, F0ID…F5ID.
    static const std::array<FanSensor, 30>& allCases();
    static std::optional<FanSensor> fromRawValue(const QString& raw);

    HardwareFanUnit unit() const { return unit_; }
    Suffix suffix() const { return suffix_; }
    QString localizedName() const override;
    SensorGroup group() const override { return SensorGroup::enclosure; }
    QString rawValue() const override;
    uint32_t code() const override;
    const SMCDataType& dataType() const;
    bool operator==(const FanSensor& o) const { return unit_ == o.unit_ && suffix_ == o.suffix_; }

private:
    HardwareFanUnit unit_;
    Suffix suffix_;
};

namespace hardwareFanUnit {
const std::array<HardwareFanUnit, 6>& allCases();
QString rawValue(HardwareFanUnit u);
std::optional<HardwareFanUnit> fromRawValue(const QString& raw);
// "Fan #n", n counted from 1.
QString localizedName(HardwareFanUnit u);
inline FanSensor idSensor(HardwareFanUnit u) { return {u, FanSensor::Suffix::ID}; }
inline FanSensor actualSensor(HardwareFanUnit u) { return {u, FanSensor::Suffix::Ac}; }
inline FanSensor minimumSensor(HardwareFanUnit u) { return {u, FanSensor::Suffix::Mn}; }
inline FanSensor maximumSensor(HardwareFanUnit u) { return {u, FanSensor::Suffix::Mx}; }
inline FanSensor targetSensor(HardwareFanUnit u) { return {u, FanSensor::Suffix::Tg}; }
} // namespace hardwareFanUnit

// A fan speed from its raw value: fpe2 of the first two bytes on a legacy SMC, else flt of the first four.
std::optional<int64_t> decodeFanSpeed(const std::optional<SMCBytes>& raw, bool isLegacySMC);

struct FanDevice {
    std::optional<int64_t> minimumRpm;
    std::optional<int64_t> maximumRpm;
    QString name;
    QString id;

    FanDevice() = default;
    FanDevice(QString id, QString name, const std::optional<SMCBytes>& minimum, const std::optional<SMCBytes>& maximum,
              bool isLegacySMC);
    bool operator==(const FanDevice&) const = default;
};

struct FanSensorReading {
    std::optional<int64_t> currentRpm;
    std::optional<int64_t> targetRpm;
    std::optional<float> fraction;

    FanSensorReading() = default;
    FanSensorReading(const std::optional<SMCBytes>& actual, const std::optional<SMCBytes>& target, bool isLegacySMC,
                     std::optional<int64_t> maximumRpm);
    bool operator==(const FanSensorReading&) const = default;
};

void to_json(tolvane::Json& j, const FanSensorReading& r);
void from_json(const tolvane::Json& j, FanSensorReading& r);

} // namespace mavrel
