#pragma once
// The temperature keys the application knows: those of Apple processors and those of Intel machines.
#include "mavrel/sensors/SMC.h"
#include "mavrel/sensors/SensorVocabulary.h"

#include <QString>

#include <optional>
#include <vector>

namespace mavrel {

// A key of the Apple-processor catalogue (93 keys; display names are fixed English texts).
class ARMTemperatureSensor {
public:
    static const std::vector<ARMTemperatureSensor>& allCases();
    static std::optional<ARMTemperatureSensor> fromRawValue(const QString& raw);

    QString rawValue() const;
    QString localizedName() const;
    SensorGroup group() const;
    TemperatureSensor makeSensor() const;
    bool operator==(const ARMTemperatureSensor&) const = default;

private:
    explicit ARMTemperatureSensor(int index) : index_(index) {}
    int index_ = 0;
};

// A key of the Intel catalogue (120 keys; display names mostly from the string catalogue).
class LegacyTemperatureSensor final : public HardwareSensor {
public:
    static const std::vector<LegacyTemperatureSensor>& allCases();
    static std::optional<LegacyTemperatureSensor> fromRawValue(const QString& raw);

    // The case name: the key, without the percent sign of the nine keys that carry one.
    QString caseName() const;
    QString rawValue() const override;
    QString localizedName() const override;
    SensorGroup group() const override;
    SensorSubgroup subgroup() const;
    uint32_t code() const override;
    TemperatureSensor makeSensor() const;
    bool operator==(const LegacyTemperatureSensor& o) const { return index_ == o.index_; }

    LegacyTemperatureSensor(const LegacyTemperatureSensor&) = default;
    LegacyTemperatureSensor& operator=(const LegacyTemperatureSensor&) = default;

private:
    explicit LegacyTemperatureSensor(int index) : index_(index) {}
    int index_ = 0;
};

// One temperature read: "flt " whole degrees on Apple processors, "sp78" elsewhere; 0 without a value.
struct LegacyTemperatureSensorReading {
    double current = 0;
    LegacyTemperatureSensorReading(const std::optional<SMCBytes>& raw, bool isAppleCPU);
    // The decoded value, or nothing when the bytes hold no finite number.
    static std::optional<double> decode(const SMCBytes& raw, bool isAppleCPU);
};

} // namespace mavrel
