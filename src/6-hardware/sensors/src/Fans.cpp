/*
 * Names the fan keys of the SMC and turns the bytes read under them into revolutions per minute. A
 * key is a fan unit joined with a two-letter suffix, available as text, as a packed code and with
 * the data type to request. FanDevice takes the limits and FanSensorReading the speeds, both
 * through decodeFanSpeed(), which picks the byte format from the legacy flag. A value that could
 * not be read stays an empty optional instead of becoming zero.
 */
#include "mavrel/sensors/Fans.h"

#include "SensorTexts.h"

namespace mavrel {

using sensorTexts::L;

namespace {
// Indexed by int(suffix_), so the order must follow the numeric values of Suffix. rawValue() and
// code() both read this table, and code() takes exactly two characters of an entry.
constexpr const char* kSuffixes[] = {"Ac", "Mn", "Mx", "Tg", "ID"};
}

FanSensor::FanSensor(HardwareFanUnit unit, Suffix suffix) : unit_(unit), suffix_(suffix) {}

const std::array<FanSensor, 30>& FanSensor::allCases()
{
    // Built on the first call and kept until the program ends, so references to the array stay
    // valid. Entries run suffix by suffix and, within a suffix, by unit: 5 suffixes times 6 units
    // make 30.
    static const std::array<FanSensor, 30> all = [] {
        std::array<FanSensor, 30> a{
            FanSensor(HardwareFanUnit::F0, Suffix::Ac), FanSensor(HardwareFanUnit::F1, Suffix::Ac),
            FanSensor(HardwareFanUnit::F2, Suffix::Ac), FanSensor(HardwareFanUnit::F3, Suffix::Ac),
            FanSensor(HardwareFanUnit::F4, Suffix::Ac), FanSensor(HardwareFanUnit::F5, Suffix::Ac),
            FanSensor(HardwareFanUnit::F0, Suffix::Mn), FanSensor(HardwareFanUnit::F1, Suffix::Mn),
            FanSensor(HardwareFanUnit::F2, Suffix::Mn), FanSensor(HardwareFanUnit::F3, Suffix::Mn),
            FanSensor(HardwareFanUnit::F4, Suffix::Mn), FanSensor(HardwareFanUnit::F5, Suffix::Mn),
            FanSensor(HardwareFanUnit::F0, Suffix::Mx), FanSensor(HardwareFanUnit::F1, Suffix::Mx),
            FanSensor(HardwareFanUnit::F2, Suffix::Mx), FanSensor(HardwareFanUnit::F3, Suffix::Mx),
            FanSensor(HardwareFanUnit::F4, Suffix::Mx), FanSensor(HardwareFanUnit::F5, Suffix::Mx),
            FanSensor(HardwareFanUnit::F0, Suffix::Tg), FanSensor(HardwareFanUnit::F1, Suffix::Tg),
            FanSensor(HardwareFanUnit::F2, Suffix::Tg), FanSensor(HardwareFanUnit::F3, Suffix::Tg),
            FanSensor(HardwareFanUnit::F4, Suffix::Tg), FanSensor(HardwareFanUnit::F5, Suffix::Tg),
            FanSensor(HardwareFanUnit::F0, Suffix::ID), FanSensor(HardwareFanUnit::F1, Suffix::ID),
            FanSensor(HardwareFanUnit::F2, Suffix::ID), FanSensor(HardwareFanUnit::F3, Suffix::ID),
            FanSensor(HardwareFanUnit::F4, Suffix::ID), FanSensor(HardwareFanUnit::F5, Suffix::ID),
        };
        return a;
    }();
    return all;
}

std::optional<FanSensor> FanSensor::fromRawValue(const QString& raw)
{
    // Compares whole texts, case included: "F0Ac" matches the first entry, while "f0ac" or "F6Ac"
    // falls through to the empty result.
    for (const auto& s : allCases())
        if (s.rawValue() == raw)
            return s;
    return std::nullopt;
}

QString FanSensor::localizedName() const
{
    switch (suffix_) {
    case Suffix::Ac: return L::coolingCurrent();
    case Suffix::Mn: return L::coolingMinimum();
    case Suffix::Mx: return L::coolingMaximum();
    case Suffix::Tg: return L::coolingTarget();
    case Suffix::ID: return QStringLiteral("ID");
    }
    // Reached only if suffix_ holds a value outside the enumerators.
    return {};
}

QString FanSensor::rawValue() const { return hardwareFanUnit::rawValue(unit_) + QLatin1String(kSuffixes[int(suffix_)]); }

// Packs the same four characters that rawValue() spells, first one highest, without building a
// string. Unit number 0 with "Ac" gives 'F' '0' 'A' 'c', that is 0x46304163. The unit has to be a
// single digit, since '0' + unit must remain one character.
uint32_t FanSensor::code() const
{
    const char* s = kSuffixes[int(suffix_)];
    return (uint32_t('F') << 24) | (uint32_t('0' + int(unit_)) << 16) | (uint32_t(uint8_t(s[0])) << 8) | uint8_t(s[1]);
}

const SMCDataType& FanSensor::dataType() const
{
    // The ID key is a 16-byte record, the others are requested as 4-byte values.
    // SMCManager::tryRead() passes this type on, and its size becomes the length asked of the SMC.
    return suffix_ == Suffix::ID ? SMCDataTypes::fds() : SMCDataTypes::flt();
}

namespace hardwareFanUnit {
const std::array<HardwareFanUnit, 6>& allCases()
{
    static const std::array<HardwareFanUnit, 6> all{HardwareFanUnit::F0, HardwareFanUnit::F1, HardwareFanUnit::F2,
                                                    HardwareFanUnit::F3, HardwareFanUnit::F4, HardwareFanUnit::F5};
    return all;
}
QString rawValue(HardwareFanUnit u) { return QStringLiteral("F") + QString::number(int(u)); }
std::optional<HardwareFanUnit> fromRawValue(const QString& raw)
{
    for (auto u : allCases())
        if (rawValue(u) == raw)
            return u;
    return std::nullopt;
}
// Units count from 0 but people from 1, so unit number 0 is shown as fan 1.
QString localizedName(HardwareFanUnit u) { return L::coolingFanNumber(int(u) + 1); }
} // namespace hardwareFanUnit

// The two formats differ in how they fail: the legacy one uses two bytes and yields a number for
// whatever they hold, the float one uses four and may yield nothing. An empty result therefore
// means either a failed read or bytes without a usable number.
std::optional<int64_t> decodeFanSpeed(const std::optional<SMCBytes>& raw, bool isLegacySMC)
{
    if (!raw)
        return std::nullopt;
    const SMCBytes& b = *raw;
    if (isLegacySMC)
        return intFromFPE2(b[0], b[1]);
    return intFromFLT(b[0], b[1], b[2], b[3]);
}

// Each limit is decoded on its own, so a fan may know its minimum but not its maximum, or the
// reverse.
FanDevice::FanDevice(QString id_, QString name_, const std::optional<SMCBytes>& minimum,
                     const std::optional<SMCBytes>& maximum, bool isLegacySMC)
    : minimumRpm(decodeFanSpeed(minimum, isLegacySMC)),
      maximumRpm(decodeFanSpeed(maximum, isLegacySMC)),
      name(std::move(name_)),
      id(std::move(id_))
{
}

FanSensorReading::FanSensorReading(const std::optional<SMCBytes>& actual, const std::optional<SMCBytes>& target,
                                   bool isLegacySMC, std::optional<int64_t> maximumRpm)
    : currentRpm(decodeFanSpeed(actual, isLegacySMC)), targetRpm(decodeFanSpeed(target, isLegacySMC)), fraction(0.0f)
{
    // The fraction stays 0 unless the speed and a positive maximum are known, which also rules out
    // a division by zero. 1500 of 6000 gives 0.25; nothing clamps it, so 6600 of 6000 gives 1.1.
    if (currentRpm && maximumRpm && *maximumRpm > 0)
        fraction = float(*currentRpm) / float(*maximumRpm);
}

void to_json(tolvane::Json& j, const FanSensorReading& r)
{
    // Replaces whatever j held, so a reading without any speed still becomes an object and not
    // null.
    j = tolvane::Json::object();
    tolvane::coding::encodeIfPresent(j, "currentRpm", r.currentRpm);
    tolvane::coding::encodeIfPresent(j, "targetRpm", r.targetRpm);
    tolvane::coding::encodeIfPresent(j, "fraction", r.fraction);
}

void from_json(const tolvane::Json& j, FanSensorReading& r)
{
    using tolvane::coding::decodeIfPresent;
    // All three fields are assigned, so nothing of r's earlier content survives. The key texts
    // must stay equal to those in to_json().
    r.currentRpm = decodeIfPresent<int64_t>(j, "currentRpm");
    r.targetRpm = decodeIfPresent<int64_t>(j, "targetRpm");
    r.fraction = decodeIfPresent<float>(j, "fraction");
}

} // namespace mavrel
