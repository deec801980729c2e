/*
 * Checks how a registry dictionary becomes a Battery and how that value is then encoded, decoded,
 * compared and hashed. The reading tests pass small hand-written dictionaries through read(),
 * which stamps them with one constant time, and then look at single members. The coding tests
 * start from fixtureBattery(), a fuller property set loaded from a JSON machine description, so
 * that a whole nested value makes the trip. Reading is lenient and leaves out a value of the wrong
 * kind, while decoding the encoded form is strict and throws tolvane::CodingError.
 */
#include "mavrel/system/Battery.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <cmath>

using mavrel::Battery;
using tolvane::Json;

namespace {

// A constant time instead of the clock lets two separate reads of the same dictionary compare
// equal, since timestamp takes part in equality.
const tolvane::Date kWhen{700000000.0};

Battery read(const Json& d) { return Battery::fromIOKit(d, kWhen); }

Json bytes(std::initializer_list<uint8_t> b) { return Json::binary(std::vector<uint8_t>(b)); }

// Returns the battery's properties in the form that fromIOKit expects. It uses EXPECT and
// ADD_FAILURE because the fatal ASSERT macros only work in functions that return void.
Json fixtureBattery()
{
    QFile f(QStringLiteral(MAVREL_FIXTURES_DIR "/system/notebook-arm.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const Json machine = Json::parse(f.readAll().toStdString());
    for (const auto& e : machine["registry"]["entries"])
        if (e["class"] == "AppleSmartBattery") {
            // A copy, because machine is const and the charger status below has to be rewritten.
            Json props = e["properties"];
            // Snapshot byte strings → registry byte strings.
            auto& status = props["ChargerData"]["ChargerStatus"];
            // status refers to the node inside props, so the base64 text must be decoded into raw
            // before the next statement replaces that node.
            auto raw = QByteArray::fromBase64(QByteArray::fromStdString(status["base64"].get<std::string>()));
            status = Json::binary(std::vector<uint8_t>(raw.begin(), raw.end()));
            return props;
        }
    // The failure is recorded but execution goes on, so callers still get an empty object to read.
    ADD_FAILURE() << "fixture has no battery";
    return Json::object();
}

// Manufacture dates are whole days in local time; building the expected value in local time too
// keeps the checks independent of the machine's time zone.
qint64 localMidnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

} // namespace

TEST(BatteryReading, CapacityKeysChooseBetweenMilliampHoursAndPercent)
{
    struct Case {
        const char* name;
        Json dict;
        // Optionals keep a missing value apart from a real 0: the row with MaxCapacity 0 expects
        // maxPercent 0, while its currentPercent is absent.
        std::optional<int64_t> current, max, currentPercent, maxPercent;
        std::optional<float> percentage;
    };
    // The integer percent and the float charge can come from different keys. In the first row 4200
    // * 100 / 5000 gives 84, while the charge is 85 / 100 = 0.85 from the plain keys. In the
    // truncation row 1234 * 100 / 5000 is 24.68 and becomes 24.
    const std::vector<Case> cases = {
        {"raw keys win for capacity, percent keys for the charge",
         {{"AppleRawCurrentCapacity", 4200}, {"AppleRawMaxCapacity", 5000}, {"CurrentCapacity", 85}, {"MaxCapacity", 100}},
         4200, 5000, 84, 100, 0.85f},
        {"mAh in the plain keys", {{"CurrentCapacity", 4200}, {"MaxCapacity", 5000}}, 4200, 5000, 84, 100, 0.84f},
        {"percent in the plain keys", {{"CurrentCapacity", 85}, {"MaxCapacity", 100}}, std::nullopt, std::nullopt, 85, 100, 0.85f},
        {"spaced keys as the last source",
         {{"MaxCapacity", 0}, {"Current Capacity", 50.0}, {"Max Capacity", 100.0}},
         std::nullopt, std::nullopt, std::nullopt, 0, 0.5f},
        {"percentage truncates", {{"AppleRawCurrentCapacity", 1234}, {"AppleRawMaxCapacity", 5000}}, 1234, 5000, 24, 100,
         1234.0f / 5000.0f},
        {"nothing", Json::object(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Battery b = read(c.dict);
        EXPECT_EQ(b.capacity.current, c.current);
        EXPECT_EQ(b.capacity.max, c.max);
        EXPECT_EQ(b.capacity.currentPercent, c.currentPercent);
        EXPECT_EQ(b.capacity.maxPercent, c.maxPercent);
        // This compares floats exactly, so the expected values are written as float literals or as
        // the same float division.
        EXPECT_EQ(b.charge.percentage, c.percentage);
    }
}

// Health is the raw maximum divided by the design capacity, capped at 1: 5300 / 5000 = 1.06 reads
// as 1.0. The lower edge of a class belongs to it, as 2000 / 5000 = 0.4 is low but 1999 / 5000 =
// 0.3998 is danger. A design capacity of 0 gives no health instead of a division by zero.
TEST(BatteryReading, HealthRatioAndClassAtTheBoundaries)
{
    struct Case {
        Json dict;
        std::optional<float> health;
        std::optional<Battery::HealthStatus> status;
    };
    using H = Battery::HealthStatus;
    const std::vector<Case> cases = {
        {{{"AppleRawMaxCapacity", 5000}, {"DesignCapacity", 5100}}, 5000.0f / 5100.0f, H::medium},
        {{{"AppleRawMaxCapacity", 5300}, {"DesignCapacity", 5000}}, 1.0f, H::max},
        {{{"AppleRawMaxCapacity", 5000}, {"DesignCapacity", 5000}}, 1.0f, H::max},
        {{{"AppleRawMaxCapacity", 2000}, {"DesignCapacity", 5000}}, 0.4f, H::low},
        {{{"AppleRawMaxCapacity", 1999}, {"DesignCapacity", 5000}}, 1999.0f / 5000.0f, H::danger},
        {{{"AppleRawMaxCapacity", 3000}, {"DesignCapacity", 5000}}, 0.6f, H::aging},
        {{{"AppleRawMaxCapacity", 3750}, {"DesignCapacity", 5000}}, 0.75f, H::medium},
        {{{"AppleRawMaxCapacity", 4999}, {"DesignCapacity", 5000}}, 4999.0f / 5000.0f, H::medium},
        {{{"AppleRawMaxCapacity", 4999}, {"DesignCapacity", 0}}, std::nullopt, std::nullopt},
        {{{"AppleRawMaxCapacity", 4999}}, std::nullopt, std::nullopt},
        {{{"DesignCapacity", 5000}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict.dump());
        const Battery b = read(c.dict);
        EXPECT_EQ(b.capacity.health, c.health);
        EXPECT_EQ(b.capacity.healthStatus, c.status);
        const Json encoded = b.capacity;
        // An absent optional must leave its key out of the encoded object, not write it as null.
        EXPECT_EQ(encoded.contains("health"), c.health.has_value());
        EXPECT_EQ(encoded.contains("healthStatus"), c.status.has_value());
    }
}

TEST(BatteryReading, TemperatureTimesAndFlags)
{
    using T = Battery::ThermalStatus;
    // Temperatures arrive in hundredths of a degree, so 3050 reads as 30.5. VirtualTemperature
    // goes before BatteryTemperature, but only when it is a number: further down, the text "3050"
    // is passed over and 4000 gives 40.0.
    EXPECT_EQ(read({{"VirtualTemperature", 3050}, {"BatteryTemperature", 2900}}).thermal,
              (Battery::Thermal{30.5, T::cool}));
    EXPECT_EQ(read({{"BatteryTemperature", 2900}}).thermal, (Battery::Thermal{29.0, T::cool}));
    EXPECT_EQ(read({{"VirtualTemperature", "3050"}, {"BatteryTemperature", 4000}}).thermal, (Battery::Thermal{40.0, T::hot}));
    // 69.90 is still hot and 70.00 is already a warning, so the limit itself belongs to the higher
    // class.
    EXPECT_EQ(read({{"BatteryTemperature", 6990}}).thermal.status, T::hot);
    EXPECT_EQ(read({{"BatteryTemperature", 7000}}).thermal.status, T::warning);
    EXPECT_EQ(read(Json::object()).thermal, (Battery::Thermal{std::nullopt, T::missing}));
    EXPECT_EQ(Battery::thermalStatusFor(39.9), T::cool);

    // Times come in minutes and are stored in seconds: 90 * 60 = 5400. The value 65535 is not
    // converted and comes out as -1. Flags may be booleans or numbers, where 1 is true and 0 is
    // false.
    const Battery t = read({{"AvgTimeToEmpty", 65535}, {"AvgTimeToFull", 90}, {"IsCharging", 1}, {"FullyCharged", true},
                            {"ExternalConnected", "yes"}, {"ExternalChargeCapable", 0}});
    EXPECT_EQ(t.charge.timeToEmptySeconds, -1.0);
    EXPECT_EQ(t.charge.timeToFullSeconds, 5400.0);
    EXPECT_TRUE(t.charge.isCharging);
    EXPECT_TRUE(t.charge.fullyCharged);
    EXPECT_FALSE(t.charge.isAtCriticalLevel);
    EXPECT_EQ(t.electrical.externalConnected, std::nullopt); // text is not a number
    EXPECT_EQ(t.electrical.externalChargeCapable, false);
    // A key that is not there gives no value, which differs from the -1 above.
    EXPECT_EQ(read(Json::object()).charge.timeToFullSeconds, std::nullopt);
}

TEST(BatteryReading, CellsSkipDeadPositionsAndFallBackToTheQmaxList)
{
    const Battery b = read({{"BatteryData", {{"CellVoltage", {4000, 0, 3990}}, {"QmaxCell0", 5100}, {"Qmax", {5100, 5000, 5050}}}}});
    // The cell at 0 is dropped, so three voltages give two cells. The size must be asserted first
    // because the next checks index into the list.
    ASSERT_EQ(b.electrical.cells.size(), 2u);
    EXPECT_EQ(b.electrical.cells[0], (Battery::Cell{4000, 5100}));
    // The capacity is looked up by the position in the voltage list, not in the shortened result:
    // 3990 stands at index 2 and gets 5050. Counting only live cells would wrongly pair it with
    // 5000.
    EXPECT_EQ(b.electrical.cells[1], (Battery::Cell{3990, 5050}));

    // One entry that is not a number discards the whole voltage list, including the valid 4000
    // before it.
    EXPECT_TRUE(read({{"BatteryData", {{"CellVoltage", {4000, "x"}}}}}).electrical.cells.empty());
    EXPECT_TRUE(read({{"BatteryData", Json::array()}}).electrical.cells.empty());
    const Battery shortList = read({{"BatteryData", {{"CellVoltage", {4000, 4001}}, {"Qmax", {7}}}}});
    ASSERT_EQ(shortList.electrical.cells.size(), 2u);
    // A Qmax list shorter than the voltages leaves the later cells without a capacity but keeps
    // the cells.
    EXPECT_EQ(shortList.electrical.cells[1].qMax, std::nullopt);
}

TEST(BatteryReading, PackManufacturerAndDateSources)
{
    // Packed date word: year 1980 + 45, month 1, day 15.
    const Battery packed = read({{"ManufactureDate", (45 << 9) | (1 << 5) | 15}});
    ASSERT_TRUE(packed.pack.manufactureDate);
    // The cast drops any fraction of a second to match the whole seconds of localMidnight().
    EXPECT_EQ(qint64(packed.pack.manufactureDate->timeIntervalSince1970()), localMidnight(2025, 1, 15));

    // Packs six characters into an integer with the first one in the lowest byte. Widening to 64
    // bits before the shift is needed because the last character moves up by 40 bits, more than an
    // int holds.
    auto digits = [](const char* six) {
        uint64_t v = 0;
        for (int i = 0; i < 6; ++i)
            v |= uint64_t(uint8_t(six[i])) << (8 * i);
        return v;
    };
    // The digits are not a plain calendar date. The first pair counts from 1992, so 24 gives 2016;
    // 03 is the month; day 15 comes out as 14.
    const Battery fromData = read({{"BatteryData", {{"ManufactureDate", digits("240315")}}}});
    ASSERT_TRUE(fromData.pack.manufactureDate);
    EXPECT_EQ(qint64(fromData.pack.manufactureDate->timeIntervalSince1970()), localMidnight(2016, 3, 14));
    // Here 1992 + 32 gives 2024, and day 01 stays 1 instead of dropping to 0.
    const Battery dayOne = read({{"BatteryData", {{"ManufactureDate", digits("321201")}}}});
    EXPECT_EQ(qint64(dayOne.pack.manufactureDate->timeIntervalSince1970()), localMidnight(2024, 12, 1));

    // With no date key, the serial number supplies both maker and date. Its fourth character is
    // the last digit of the year: 3 gives 2023 here and 7 gives 2017 below. A letter in that place
    // gives no date.
    const Battery serial = read({{"BatterySerialNumber", "D86312XYZ"}});
    EXPECT_EQ(serial.pack.manufacturer, QStringLiteral("Simplo"));
    ASSERT_TRUE(serial.pack.manufactureDate);
    const QDate week = serial.pack.manufactureDate->toQDateTime().toLocalTime().date();
    EXPECT_EQ(week.year(), 2023);
    const Battery serial7 = read({{"BatterySerialNumber", "D86712XYZ"}});
    EXPECT_EQ(serial7.pack.manufactureDate->toQDateTime().toLocalTime().date().year(), 2017);
    EXPECT_EQ(read({{"BatterySerialNumber", "D86X12"}}).pack.manufactureDate, std::nullopt);

    // Short maker codes are expanded whatever their case, and the last of these three names comes
    // back unchanged.
    EXPECT_EQ(read({{"PackManufacturer", "smp"}}).pack.manufacturer, QStringLiteral("Simplo"));
    EXPECT_EQ(read({{"Manufacturer", "dp"}}).pack.manufacturer, QStringLiteral("Dynapack"));
    EXPECT_EQ(read({{"Manufacturer", "Sunwoda"}}).pack.manufacturer, QStringLiteral("Sunwoda"));
    // The maker code is read from bytes 22 to 24, so 25 bytes is the shortest data that holds it;
    // with one byte less there is no manufacturer at all.
    std::vector<uint8_t> md(25, 0);
    md[22] = 'S', md[23] = 'M', md[24] = 'P';
    EXPECT_EQ(read({{"ManufacturerData", Json::binary(md)}}).pack.manufacturer, QStringLiteral("Simplo"));
    md.pop_back();
    EXPECT_EQ(read({{"ManufacturerData", Json::binary(md)}}).pack.manufacturer, std::nullopt);

    EXPECT_EQ(read({{"BatterySerialNumber", ""}, {"Serial", "S1"}}).pack.serialNumber, std::nullopt);
    // A number is not accepted as a serial number, so the next key, Serial, is used.
    EXPECT_EQ(read({{"BatterySerialNumber", 5}, {"Serial", "S1"}}).pack.serialNumber, QStringLiteral("S1"));
    // One key fills two members: deviceName is put in upper case and name keeps the spelling it
    // was given.
    const Battery named = read({{"DeviceName", "bq40z651"}});
    EXPECT_EQ(named.pack.deviceName, QStringLiteral("BQ40Z651"));
    EXPECT_EQ(named.pack.name, QStringLiteral("bq40z651"));
}

TEST(BatteryReading, ChargerAndTelemetryOnlyFromDictionaries)
{
    // An empty dictionary still means that a charger entry exists, with nothing set in it; an
    // array means no charger.
    EXPECT_EQ(read({{"ChargerData", Json::object()}}).charger, Battery::Charger{});
    EXPECT_EQ(read({{"ChargerData", Json::array()}}).charger, std::nullopt);
    const Battery c = read({{"ChargerData", {{"ChargerStatus", bytes({1, 2})}, {"TimeChargingThermallyLimited", 12},
                                             {"AdapterDetails", {{"Watts", 96}}}}}});
    ASSERT_TRUE(c.charger);
    // The explicit length compares exactly two bytes, without relying on a terminator.
    EXPECT_EQ(c.charger->status, QByteArray("\x01\x02", 2));
    EXPECT_EQ(c.charger->timeChargingThermallyLimited, 12.0);
    EXPECT_EQ(c.charger->adapter->watts, 96);

    // Unusable readings are dropped one by one: -5 and 1.5 give no value while 12000 beside them
    // is kept. The error count may be negative, so -2 stays.
    const Battery t = read({{"PowerTelemetryData", {{"SystemCurrentIn", -5}, {"SystemPowerIn", 12000}, {"BatteryPower", 1.5},
                                                    {"PowerTelemetryErrorCount", -2}}}});
    ASSERT_TRUE(t.powerTelemetry);
    EXPECT_EQ(t.powerTelemetry->systemCurrentIn, std::nullopt);
    EXPECT_EQ(t.powerTelemetry->batteryPower, std::nullopt);
    EXPECT_EQ(t.powerTelemetry->systemPowerIn, 12000u);
    EXPECT_EQ(t.powerTelemetry->powerTelemetryErrorCount, -2);
    EXPECT_EQ(read(Json::object()).powerTelemetry, std::nullopt);
}

TEST(BatteryReading, EmptyOrForeignInputGivesTheEmptySnapshot)
{
    // Input that is not an object must behave like an empty one and must not throw.
    for (const Json& in : {Json::object(), Json::array(), Json(nullptr), Json("x")}) {
        const Battery b = read(in);
        EXPECT_EQ(b.capacity, Battery::CapacityInfo{});
        EXPECT_TRUE(b.electrical.cells.empty());
        EXPECT_EQ(b.thermal.status, Battery::ThermalStatus::missing);
        EXPECT_FALSE(b.charge.isCharging || b.charge.fullyCharged || b.charge.isAtCriticalLevel);
        EXPECT_EQ(b.charger, std::nullopt);
        EXPECT_EQ(b.timestamp, kWhen);
    }
    // Huge values do not overflow the percentage.
    const Battery huge = read({{"AppleRawCurrentCapacity", INT64_MAX}, {"AppleRawMaxCapacity", 1}});
    // Multiplying INT64_MAX by 100 does not fit in 64 bits, so the result stops at the largest
    // value instead of wrapping.
    EXPECT_EQ(huge.capacity.currentPercent, INT64_MAX);
}

TEST(BatteryCoding, RoundTripOfTheFixtureAndOmittedOptionals)
{
    const Battery b = read(fixtureBattery());
    EXPECT_EQ(b.capacity.current, 4200);
    EXPECT_EQ(b.pack.manufacturer, QStringLiteral("Simplo"));
    ASSERT_TRUE(b.charger);
    const Json j = b;
    // Only a key written as null fails here.
    EXPECT_FALSE(j["pack"].contains("manufacturer") && j["pack"]["manufacturer"].is_null());
    EXPECT_EQ(j["thermal"]["status"], "cool");
    EXPECT_EQ(j["capacity"]["healthStatus"], "medium");
    const Battery back = j.get<Battery>();
    EXPECT_EQ(back, b);
    // Equal values must have equal hashes, or a decoded battery would not be found in a hashed
    // container.
    EXPECT_EQ(mavrel::qHash(back), mavrel::qHash(b));

    const Battery empty = read(Json::object());
    const Json e = empty;
    EXPECT_FALSE(e.contains("charger"));
    EXPECT_FALSE(e["thermal"].contains("temperature"));
    EXPECT_EQ(e["thermal"]["status"], "missing");
    // The list is written even when empty, because decoding requires the cells key; the next test
    // removes it and expects an error.
    EXPECT_TRUE(e["electrical"]["cells"].is_array());
    EXPECT_EQ(e.get<Battery>(), empty);
}

TEST(BatteryCoding, DecodingRejectsMissingRequiredKeysWrongKindsAndUnknownCases)
{
    const Json good = read(fixtureBattery());
    // Returns a copy of good without the key at the end of the path. The loop stops at the parent
    // of that key, so a path of one key erases directly from the root. The path must not be empty,
    // since back() needs an element.
    auto without = [&](const std::vector<const char*>& p) {
        Json j = good;
        Json* at = &j;
        for (size_t i = 0; i + 1 < p.size(); ++i)
            at = &(*at)[p[i]];
        at->erase(p.back());
        return j;
    };
    for (const auto& path : std::vector<std::vector<const char*>>{
             {"capacity"}, {"timestamp"}, {"electrical", "cells"}, {"thermal", "status"}, {"charge", "isCharging"},
             {"charge", "isAtCriticalLevel"}}) {
        Json j = without(path);
        EXPECT_THROW(j.get<Battery>(), tolvane::CodingError) << j.dump();
    }
    // Optional keys may be missing or null.
    Json j = without({"charger"});
    j["pack"]["manufacturer"] = nullptr;
    const Battery ok = j.get<Battery>();
    EXPECT_EQ(ok.charger, std::nullopt);
    EXPECT_EQ(ok.pack.manufacturer, std::nullopt);

    // The capped ratio in the health test gives max even at 5300 / 5000, yet the decoder must
    // accept this case as well.
    Json exceeding = good;
    exceeding["capacity"]["healthStatus"] = "exceedingMax";
    EXPECT_EQ(exceeding.get<Battery>().capacity.healthStatus, Battery::HealthStatus::exceedingMax);
    // Case names are matched exactly, including upper and lower case.
    Json badCase = good;
    badCase["capacity"]["healthStatus"] = "Medium";
    EXPECT_THROW(badCase.get<Battery>(), tolvane::CodingError);
    // Reading accepts 1 as a flag, but the encoded form must hold a real boolean.
    Json wrongKind = good;
    wrongKind["charge"]["isCharging"] = 1;
    EXPECT_THROW(wrongKind.get<Battery>(), tolvane::CodingError);
    // A fraction for an integer member is an error and is not cut to 4200.
    Json fraction = good;
    fraction["capacity"]["current"] = 4200.5;
    EXPECT_THROW(fraction.get<Battery>(), tolvane::CodingError);
    Json textNumber = good;
    textNumber["electrical"]["voltage"] = "12500";
    EXPECT_THROW(textNumber.get<Battery>(), tolvane::CodingError);
}

TEST(BatteryValue, EqualityAndHashFollowEveryMember)
{
    const Battery a = read(fixtureBattery());
    Battery b = a;
    EXPECT_EQ(a, b);
    b.timestamp = b.timestamp.addingTimeInterval(1);
    EXPECT_NE(a, b);

    Battery z1 = read(Json::object()), z2 = z1;
    // 0.0 and -0.0 compare equal but differ in their bits, so a hash over the raw bits would break
    // the rule that equal values hash alike.
    z1.thermal.temperature = 0.0;
    z2.thermal.temperature = -0.0;
    EXPECT_EQ(z1, z2);
    EXPECT_EQ(mavrel::qHash(z1), mavrel::qHash(z2));
    Battery n1 = z1, n2 = z1;
    // NaN is unequal to itself, so two otherwise identical batteries differ.
    n1.thermal.temperature = std::nan("");
    n2.thermal.temperature = std::nan("");
    EXPECT_NE(n1, n2);

    Battery absent = read(Json::object()), zero = absent;
    // A known capacity of 0 is different information from an unknown one, and both equality and
    // hash must show it.
    zero.capacity.current = 0;
    EXPECT_NE(absent, zero);
    EXPECT_NE(mavrel::qHash(absent), mavrel::qHash(zero));

    EXPECT_EQ(mavrel::batteryHealth::fromRawValue(QStringLiteral("aging")), Battery::HealthStatus::aging);
    EXPECT_EQ(mavrel::batteryHealth::fromRawValue(QStringLiteral("Aging")), std::nullopt);
    EXPECT_EQ(mavrel::batteryThermal::fromRawValue(QStringLiteral("warning")), Battery::ThermalStatus::warning);
}
