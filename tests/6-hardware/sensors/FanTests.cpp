/*
 * Checks how fan units map to SMC keys, how raw fan bytes become speeds, and how a reading is
 * turned into JSON and back. Two byte builders feed the reading tests, one for the float format
 * and one for the legacy two-byte format. The flag passed with the bytes selects the decoder, so
 * it has to match the builder that was used. Absent input stays absent in speeds, while a computed
 * fraction falls back to zero.
 */
#include "mavrel/sensors/Fans.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mavrel;

namespace {
SMCBytes fltBytes(float v)
{
    SMCBytes b{};
    std::memcpy(b.data(), &v, 4);
    return b;
}
// Big-endian number with two fraction bits, so the speed is the 16-bit value divided by 4: 0x1F,
// 0x40 is 8000, or 2000 rpm.
SMCBytes fpe2Bytes(uint8_t b0, uint8_t b1)
{
    SMCBytes b{};
    b[0] = b0;
    b[1] = b1;
    b[2] = 0xFF; // must be ignored on a legacy SMC
    b[3] = 0xFF;
    return b;
}
} // namespace

TEST(FanUnits, UnitsAndTheirKeys)
{
    EXPECT_EQ(hardwareFanUnit::fromRawValue(QStringLiteral("F3")), HardwareFanUnit::F3);
    // F5 is the last unit, the prefix is case-sensitive, and an empty string is no unit.
    for (const char* bad : {"F6", "f0", ""})
        EXPECT_FALSE(hardwareFanUnit::fromRawValue(QLatin1String(bad)).has_value()) << bad;
    // Names count from one while units count from zero.
    EXPECT_EQ(hardwareFanUnit::localizedName(HardwareFanUnit::F2), QStringLiteral("Fan #3"));
    EXPECT_EQ(hardwareFanUnit::localizedName(HardwareFanUnit::F0), QStringLiteral("Fan #1"));
    EXPECT_EQ(hardwareFanUnit::actualSensor(HardwareFanUnit::F2).rawValue(), QStringLiteral("F2Ac"));
    EXPECT_EQ(hardwareFanUnit::idSensor(HardwareFanUnit::F5).rawValue(), QStringLiteral("F5ID"));
    EXPECT_EQ(hardwareFanUnit::actualSensor(HardwareFanUnit::F0).code(), fourCharCode(QStringLiteral("F0Ac")));
    EXPECT_EQ(hardwareFanUnit::idSensor(HardwareFanUnit::F0).dataType(), SMCDataTypes::fds());
    EXPECT_EQ(hardwareFanUnit::maximumSensor(HardwareFanUnit::F0).dataType(), SMCDataTypes::flt());
    EXPECT_EQ(hardwareFanUnit::targetSensor(HardwareFanUnit::F1).localizedName(), QStringLiteral("Target"));
    EXPECT_EQ(hardwareFanUnit::idSensor(HardwareFanUnit::F1).localizedName(), QStringLiteral("ID"));
    EXPECT_EQ(hardwareFanUnit::minimumSensor(HardwareFanUnit::F1).group(), SensorGroup::enclosure);
}

TEST(FanUnits, FanSensorCasesInDeclarationOrder)
{
    const auto& all = FanSensor::allCases();
    QStringList keys;
    for (const auto& s : all) {
        keys << s.rawValue();
        EXPECT_EQ(s.code(), fourCharCode(s.rawValue()));
        EXPECT_EQ(FanSensor::fromRawValue(s.rawValue()), s);
    }
    // Cases run kind by kind with six units in each block, so the index is block * 6 + unit: F0Mn
    // is at 6 and F0Tg at 3 * 6 = 18.
    EXPECT_EQ(keys.first(), QStringLiteral("F0Ac"));
    EXPECT_EQ(keys[5], QStringLiteral("F5Ac"));
    EXPECT_EQ(keys[6], QStringLiteral("F0Mn"));
    EXPECT_EQ(keys[18], QStringLiteral("F0Tg"));
    EXPECT_EQ(keys.last(), QStringLiteral("F5ID"));
    EXPECT_FALSE(FanSensor::fromRawValue(QStringLiteral("F6Ac")).has_value());
}

TEST(FanReadings, FractionOfTheMaximum)
{
    // An absent, zero or negative maximum gives fraction 0 instead of a division. A speed above
    // the maximum is not clamped: 7000 of 6000 stays about 1.17. Without an actual speed,
    // currentRpm is absent but the fraction is still present as 0.
    struct Case { std::optional<SMCBytes> actual; std::optional<int64_t> maximum; std::optional<int64_t> current; float fraction; } cases[] = {
        {fltBytes(1200), 6000, 1200, 0.2f},
        {fltBytes(1200), std::nullopt, 1200, 0.0f},
        {fltBytes(1200), 0, 1200, 0.0f},
        {fltBytes(1200), -5, 1200, 0.0f},
        {fltBytes(7000), 6000, 7000, 7000.0f / 6000.0f},
        {std::nullopt, 6000, std::nullopt, 0.0f},
    };
    for (const auto& c : cases) {
        FanSensorReading r(c.actual, fltBytes(1500), false, c.maximum);
        EXPECT_EQ(r.currentRpm, c.current);
        ASSERT_TRUE(r.fraction.has_value());
        EXPECT_FLOAT_EQ(*r.fraction, c.fraction);
        EXPECT_EQ(r.targetRpm, 1500);
    }
}

TEST(FanReadings, LegacySmcReadsTheFirstTwoBytesOnly)
{
    FanSensorReading legacy(fpe2Bytes(0x1F, 0x40), std::nullopt, true, 6000);
    EXPECT_EQ(legacy.currentRpm, 2000);
    EXPECT_FALSE(legacy.targetRpm.has_value());
    SMCBytes b = fltBytes(2500.7f);
    // The float is truncated, not rounded, so 2500.7 reads as 2500.
    EXPECT_EQ(decodeFanSpeed(b, false), 2500);
    EXPECT_EQ(decodeFanSpeed(b, true), intFromFPE2(b[0], b[1]));
    // 0x12C0 is 4800, and 4800 / 4 = 1200. The missing maximum stays empty and does not become 0.
    FanDevice d(QStringLiteral("F0"), QStringLiteral("Exhaust"), fpe2Bytes(0x12, 0xC0), std::nullopt, true);
    EXPECT_EQ(d.minimumRpm, 1200);
    EXPECT_FALSE(d.maximumRpm.has_value());
    EXPECT_EQ(d.id, QStringLiteral("F0"));
}

TEST(FanReadings, CodingLeavesAbsentFieldsOut)
{
    FanSensorReading r(fltBytes(1200), std::nullopt, false, 6000);
    tolvane::Json j = r;
    EXPECT_FALSE(j.contains("targetRpm"));
    EXPECT_EQ(j["currentRpm"], 1200);
    EXPECT_TRUE(j["fraction"].is_number_float());
    EXPECT_EQ(j.get<FanSensorReading>(), r);
    // An empty object decodes to a reading with no fields, so no key is required. A field of the
    // wrong type throws and is not treated as absent.
    const auto empty = tolvane::Json::object().get<FanSensorReading>();
    EXPECT_FALSE(empty.currentRpm || empty.targetRpm || empty.fraction);
    EXPECT_THROW(tolvane::Json({{"currentRpm", "fast"}}).get<FanSensorReading>(), tolvane::CodingError);
}
