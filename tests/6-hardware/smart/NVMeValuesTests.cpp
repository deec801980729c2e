/*
 * Pins how a 512-byte NVMe health log becomes display rows, and how 128-bit counters, power
 * figures and byte counts become text. The tests fill a buffer, pass it as a span to smartValues
 * and check the rows by index, so the row order is part of what they fix. Several tests that
 * expect grouped digits or byte units keep an EnglishLocale object in scope.
 */
#include "SmartTestSupport.h"

#include "mavrel/smart/ByteCountText.h"
#include "mavrel/smart/NVMeSmartValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mavrel::smart;
using namespace smarttest;

namespace {
std::span<const std::uint8_t> nvmeSpan(const Bytes& b) { return {b.data(), b.size()}; }
} // namespace

TEST(NVMeValues, KeysAndTheirTables)
{
    EXPECT_EQ(nvme::allCases().size(), 15u);
    EXPECT_EQ(nvme::rawValue(NVMeSmartValueKey::mediaAndDataIntegrityErrors), "MediaAndDataIntegrityErrors");
    // The round trip also catches two keys that share a raw name, since the lookup could give back
    // just one of them.
    for (auto k : nvme::allCases())
        EXPECT_EQ(nvme::keyFromRaw(nvme::rawValue(k)), std::optional<NVMeSmartValueKey>(k));
    EXPECT_FALSE(nvme::keyFromRaw(QStringLiteral("temperature")));
    EXPECT_EQ(nvme::localizedName(NVMeSmartValueKey::criticalWarning), "Critical Warning");
    EXPECT_EQ(nvme::localizedDescription(NVMeSmartValueKey::criticalWarning), "Critical Warnings");
    EXPECT_EQ(nvme::localizedName(NVMeSmartValueKey::mediaAndDataIntegrityErrors), "Media and Data Integrity Errors");
    EXPECT_EQ(nvme::valueType(NVMeSmartValueKey::controllerBusyTime), SmartValueType::time);
    EXPECT_EQ(nvme::attributeType(NVMeSmartValueKey::errorInformationLogEntries), SmartAttributeType::preFail);
    EXPECT_EQ(nvme::attributeType(NVMeSmartValueKey::unsafeShutdowns), SmartAttributeType::oldAge);
}

TEST(NVMeValues, ZeroLog)
{
    EnglishLocale english;
    const Bytes log(512, 0);
    const auto values = nvme::smartValues(nvmeSpan(log));
    // A hard stop, because the fixed indexes below would read past the end of a shorter list.
    ASSERT_EQ(values.size(), 14u);
    for (const auto& v : values) {
        EXPECT_EQ(v.state, SmartStatus::ok) << v.name.toStdString();
        EXPECT_FALSE(v.id);
        EXPECT_FALSE(v.worst);
    }
    EXPECT_EQ(values[0].name, "Critical Warning");
    EXPECT_EQ(values[0].formattedValue, "0");
    EXPECT_EQ(values[0].current, std::optional<double>(0));
    EXPECT_EQ(values[1].name, "Temperature");
    EXPECT_EQ(values[1].formattedValue, "");
    // Zero kelvin counts as a reading and becomes 0 - 273.15; the row carries it in current and
    // leaves the text empty.
    EXPECT_DOUBLE_EQ(*values[1].current, -273.15);
    EXPECT_EQ(values[1].threshold, std::optional<double>(100.0));
    EXPECT_EQ(values[2].name, "Available Spare");
    EXPECT_EQ(values[2].formattedValue, "0%");
    // This threshold comes from the log, so it is 0 here and 10 in the next test.
    EXPECT_EQ(values[2].threshold, std::optional<double>(0));
    EXPECT_EQ(values[3].name, "Percentage Used"); // the threshold key gives no row of its own
    EXPECT_EQ(values[3].threshold, std::optional<double>(100.0));
    for (std::size_t i = 4; i < values.size(); ++i)
        EXPECT_EQ(values[i].formattedValue, "0") << values[i].name.toStdString();
}

TEST(NVMeValues, WarningsSpareAndTemperature)
{
    // The first four arguments are the warning byte, the kelvin reading, the spare and its
    // threshold: 314 - 273.15 gives the 40.85 below.
    auto log = nvmeLog(0x01, 314, 5, 10, 0);
    auto values = nvme::smartValues(nvmeSpan(log));
    EXPECT_EQ(values[0].formattedValue, "1");
    EXPECT_EQ(values[0].state, SmartStatus::failed);
    EXPECT_NEAR(*values[1].current, 40.85, 1e-9);
    EXPECT_EQ(values[2].formattedValue, "5%");
    EXPECT_EQ(values[2].current, std::optional<double>(5));
    EXPECT_EQ(values[2].threshold, std::optional<double>(10));
    // A spare of 5 is under its threshold of 10, yet this row stays ok; the warning bit marks row
    // 0 as failed instead.
    EXPECT_EQ(values[2].state, SmartStatus::ok);

    log = nvmeLog(0, 314, 5, 10, 0);
    EXPECT_EQ(nvme::smartValues(nvmeSpan(log))[2].state, SmartStatus::ok);

    // 0xFFFF kelvin is no reading: no temperature, not 65,262 °C, and the report has none either.
    log = nvmeLog(0, 0xFFFF, 100, 10, 0);
    values = nvme::smartValues(nvmeSpan(log));
    EXPECT_EQ(values[1].current, std::nullopt);
    const SmartReport report(values, 100, SmartStatus::ok, SmartReport::Kind::nvme, std::nullopt, std::nullopt, QByteArray(), std::nullopt);
    EXPECT_EQ(report.temperatureCelsius(), std::nullopt);

    // Bits 0 to 4 have a message each, and whatever is left goes into one last message: 0xFF
    // leaves 0xe0, and 0xA0 gives a single text although two bits are set.
    const auto all = nvme::criticalWarningMessages(0xFF);
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all[0], "The available spare space has fallen below the critical threshold");
    EXPECT_EQ(all[1], "The temperature is outside of operational threshold");
    EXPECT_EQ(all[2], "The NVM subsystem reliability has degraded due to significant media related errors");
    EXPECT_EQ(all[3], "The media has been placed in read only mode");
    EXPECT_EQ(all[4], "The volatile memory backup device has failed");
    EXPECT_EQ(all[5], "Unknown critical warning: 0xe0");
    EXPECT_EQ(nvme::criticalWarningMessages(0x20), QStringList{QStringLiteral("Unknown critical warning: 0x20")});
    EXPECT_EQ(nvme::criticalWarningMessages(0xA0), QStringList{QStringLiteral("Unknown critical warning: 0xa0")});
    EXPECT_TRUE(nvme::criticalWarningMessages(0).isEmpty());
    // The row shows the number of messages, not the byte: 255 gives five known ones and one for
    // the rest, so 6.
    log = nvmeLog(0xFF, 0, 0, 0, 0);
    EXPECT_EQ(nvme::smartValues(nvmeSpan(log))[0].formattedValue, "6");
}

TEST(NVMeValues, Counters)
{
    EnglishLocale english;
    // Arguments are the high word, the low word and the bytes per unit, where 0 means a plain
    // count.
    EXPECT_EQ(nvme::counterText(0, 1234567, 0), "1,234,567");
    EXPECT_EQ(nvme::counterText(0, 0, 512000), "0");
    // One data unit is 512,000 bytes, written in binary multiples.
    EXPECT_EQ(nvme::counterText(0, 1, 512000), byteCountText(512000, ByteCountStyle::binary));
    EXPECT_EQ(nvme::counterText(0, 1, 512000), "500 KB");
    // A set high word means 2^64 or more: the text gets a tilde, has no digit grouping and ignores
    // the unit size.
    EXPECT_EQ(nvme::counterText(1, 0, 0), "~18446744073709551616");
    EXPECT_EQ(nvme::counterText(1, 0, 512000), "~18446744073709551616");
    // The exact value is 2^128 - 1 and ends in 455; the text gives 2^128, so the tilde marks a
    // rounded number.
    EXPECT_EQ(nvme::counterText(~0ull, ~0ull, 0), "~340282366920938463463374607431768211456");
    // A byte count past the signed 64-bit range falls back to the plain number of units.
    EXPECT_EQ(nvme::counterText(0, 20000000000000ull, 512000), "20,000,000,000,000");

    Bytes log(512, 0);
    // setCounter takes the low word first, the reverse of counterText, so 0, 1 stands for 2^64.
    // Counters are 16 bytes apart: offset 48 feeds row 5, 64 row 6 and 176 row 13.
    setCounter(log, 48, 0, 1); // data units written past 64 bits
    setCounter(log, 64, 1234567);
    setCounter(log, 176, ~0ull, ~0ull);
    const auto values = nvme::smartValues(nvmeSpan(log));
    EXPECT_EQ(values[5].formattedValue, "~18446744073709551616");
    EXPECT_EQ(values[6].formattedValue, "1,234,567");
    EXPECT_EQ(values[13].formattedValue, "~340282366920938463463374607431768211456");
    // Lowest byte first: read the other way round, these bytes would be 2^120.
    const std::uint8_t sixteen[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(nvme::counterText(std::span<const std::uint8_t>(sixteen, 16), 0), "1");
}

TEST(NVMeValues, ShortLogGivesNothing)
{
    // The temperature lies within these 100 bytes, yet it is refused too: a log that is too short
    // is not read in part.
    const Bytes shortLog(100, 0xFF);
    EXPECT_TRUE(nvme::smartValues(nvmeSpan(shortLog)).empty());
    EXPECT_FALSE(nvme::smartValue(NVMeSmartValueKey::temperature, nvmeSpan(shortLog)));
}

TEST(NVMeValues, PowerStates)
{
    EXPECT_EQ(nvme::powerText(0.5), "500.0mW");
    EXPECT_EQ(nvme::powerText(0.0), "0.0mW");
    EXPECT_EQ(nvme::powerText(8.25), "8.25W");
    EXPECT_EQ(nvme::powerText(9.0), "9.0W");

    Bytes id(4096, 0);
    auto put16 = [&](std::size_t at, unsigned v) {
        id[at] = v & 0xFF;
        id[at + 1] = (v >> 8) & 0xFF;
    };
    put16(2048 + 0 * 32, 900); // only max power: skipped
    // Descriptors start at 2048 and take 32 bytes each; power counts in hundredths of a watt, so
    // 825 is 8.25 W and 50 is 500 mW.
    put16(2048 + 1 * 32, 825);
    id[2048 + 1 * 32 + 4] = 5; // entry latency 5
    put16(2048 + 2 * 32, 50);
    put16(2048 + 2 * 32 + 20, 30);
    id[2048 + 2 * 32 + 12] = 3;
    id[2048 + 2 * 32 + 13] = 4;
    const auto states = nvme::powerStates(std::span<const std::uint8_t>(id.data(), id.size()));
    // Skipped descriptors close up: states[0] is descriptor 1 and states[1] is descriptor 2.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].maxPower, "8.25W");
    EXPECT_EQ(states[0].activePower, "0.0mW");
    EXPECT_EQ(states[0].entryLatency, QString::fromUtf8("5 \u03BCs"));
    EXPECT_EQ(states[0].exitLatency, QString::fromUtf8("0 \u03BCs"));
    EXPECT_EQ(states[1].maxPower, "500.0mW");
    EXPECT_EQ(states[1].activePower, "300.0mW");
    EXPECT_EQ(states[1].readThroughput, "3");
    EXPECT_EQ(states[1].readLatency, QString::fromUtf8("4 \u03BCs"));
    // A truncated identify block gives only the descriptors that fit.
    EXPECT_TRUE(nvme::powerStates(std::span<const std::uint8_t>(id.data(), 2048 + 40)).empty());
}

TEST(ByteCountText, Forms)
{
    EnglishLocale english;
    EXPECT_EQ(byteCountText(0, ByteCountStyle::file), "Zero KB");
    EXPECT_EQ(byteCountText(1, ByteCountStyle::file), "1 byte");
    EXPECT_EQ(byteCountText(999, ByteCountStyle::file), "999 bytes");
    EXPECT_EQ(byteCountText(1500000, ByteCountStyle::file), "1.5 MB");
    // The same count, 100 times 2^30, is divided by 10^9 for file and by 2^30 for memory.
    EXPECT_EQ(byteCountText(107374182400, ByteCountStyle::file), "107.37 GB");
    EXPECT_EQ(byteCountText(107374182400, ByteCountStyle::memory), "100 GB");
    // 999.999 KB would round to 1,000 KB, so the text moves up to the next unit.
    EXPECT_EQ(byteCountText(999999, ByteCountStyle::file), "1 MB");
    EXPECT_EQ(byteCountText(-5, ByteCountStyle::file), "Zero KB");
}
