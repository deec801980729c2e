/*
 * Follows sensor data from the monitor's report through its JSON form to the collected histories.
 * getUpdate() gathers the manager's temperature and fan readings, adds a mean for each group that
 * has readings, and stamps the time. The report tests fix the encoded layout and what decoding
 * refuses. The collector tests append many reports and check how far each history grows.
 */
#include "SensorTestSupport.h"
#include "mavrel/sensors/SensorMonitor.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace mavrel;
using namespace sensors_test;

namespace {
// Gives the two sp78 bytes as four hex digits, the form the JSON transport takes: 40.0 becomes
// "2800".
std::string sp(double v)
{
    auto b = platform::smcEncode::sp78(v);
    return QByteArray(reinterpret_cast<const char*>(b.data()), 2).toHex().toStdString();
}
// Wall clock in seconds since 1970, the same scale as the report timestamp it is compared with.
double nowSeconds() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }
} // namespace

TEST(SensorMonitor, GroupMeansCountOnlyReadSensors)
{
    auto t = jsonTransport({{"keys", {
        {"TC0P", {{"type", "sp78"}, {"bytes", sp(40.0)}}},
        {"TC0D", {{"type", "sp78"}, {"bytes", sp(50.0)}}},
        {"TC0H", {{"type", "sp78"}, {"bytes", sp(60.0)}, {"status", "notReadable"}}},
        {"TG0D", {{"type", "sp78"}, {"bytes", sp(3.0)}}},        // outside the window: no gpu group
        {"TH0P", {{"type", "sp78"}, {"bytes", sp(33.25)}}},
        {"F0Ac", {{"type", "flt "}, {"bytes", "00009644"}}},
    }}});
    auto manager = SensorManager::create(t, kIntelT2, false);
    manager->load();
    SensorMonitor monitor(manager);
    MonitorServicePropertiesCache cache;
    const double before = nowSeconds();
    auto report = monitor.getUpdate(cache);
    ASSERT_TRUE(report.has_value());
    // (40 + 50) / 2 = 45. Counting the unreadable TC0H with its 60 degrees would give 50.
    EXPECT_DOUBLE_EQ(report->groupTemperatureReadings.at(SensorGroup::cpu), 45.0);
    EXPECT_DOUBLE_EQ(report->groupTemperatureReadings.at(SensorGroup::storage), 33.25);
    // The only gpu sensor read 3.0 and was dropped, so the group is absent and has no mean of 0.
    EXPECT_FALSE(report->groupTemperatureReadings.count(SensorGroup::gpu));
    EXPECT_EQ(report->temperatureReadings.size(), 3u);
    EXPECT_EQ(report->fanReadings.at(QStringLiteral("F0")).currentRpm, 1200);
    EXPECT_GE(report->timestamp, before);
    EXPECT_LE(report->timestamp, nowSeconds());
}

TEST(SensorMonitor, ReportBeforeLoadIsEmptyButTimed)
{
    auto manager = SensorManager::create(fixtureTransport(QStringLiteral("smc-intel.json")), kIntelLegacy, false);
    SensorMonitor monitor(manager);
    MonitorServicePropertiesCache cache;
    // A report is returned even before loading, so an empty one does not mean that the update
    // failed.
    auto report = monitor.getUpdate(cache);
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->temperatureReadings.empty());
    EXPECT_TRUE(report->groupTemperatureReadings.empty());
    EXPECT_TRUE(report->fanReadings.empty());
    // Seconds counted from 2001 instead of 1970 would be about 978 million lower and fail here.
    EXPECT_GT(report->timestamp, 1.7e9);
    // The loop's encoded form is a dictionary with all four keys.
    auto encoded = monitor.getEncodedUpdate(cache);
    ASSERT_TRUE(encoded.has_value());
    for (const char* k : {"temperatureReadings", "groupTemperatureReadings", "fanReadings", "timestamp"})
        EXPECT_TRUE(encoded->contains(k)) << k;
}

TEST(SensorReport, GroupReadingsCodeAsAFlatAlternatingArray)
{
    SensorReport r;
    r.temperatureReadings[QStringLiteral("TC0P")] = 48.5;
    r.groupTemperatureReadings[SensorGroup::cpu] = 50.0;
    r.groupTemperatureReadings[SensorGroup::soc] = 40.0;
    FanSensorReading fan;
    fan.currentRpm = 1200;
    fan.fraction = 0.2f;
    r.fanReadings[QStringLiteral("F0")] = fan;
    r.timestamp = 1765000000.25;
    tolvane::Json j = r;
    ASSERT_TRUE(j["groupTemperatureReadings"].is_array());
    const auto& g = j["groupTemperatureReadings"];
    ASSERT_EQ(g.size(), 4u);
    // Collected into a map so that the check does not depend on the order in which the groups were
    // written.
    std::map<std::string, double> pairs;
    // Names stand at even positions with their value right after, so two groups take four
    // elements. The size assertion above keeps i + 1 in range.
    for (size_t i = 0; i < g.size(); i += 2)
        pairs[g[i].get<std::string>()] = g[i + 1].get<double>();
    EXPECT_EQ(pairs, (std::map<std::string, double>{{"cpu", 50.0}, {"soc", 40.0}}));
    EXPECT_EQ(j["temperatureReadings"]["TC0P"], 48.5);
    EXPECT_FALSE(j["fanReadings"]["F0"].contains("targetRpm"));
    EXPECT_EQ(j["fanReadings"]["F0"]["currentRpm"], 1200);
    EXPECT_EQ(j["timestamp"], 1765000000.25);
    EXPECT_EQ(j.get<SensorReport>(), r);
}

TEST(SensorReport, DecodingRejectsBrokenGroupArrays)
{
    const tolvane::Json base = {{"temperatureReadings", tolvane::Json::object()},
                                {"groupTemperatureReadings", tolvane::Json::array({"cpu", 50.0})},
                                {"fanReadings", tolvane::Json::object()},
                                {"timestamp", 1.0}};
    // Shows that the base decodes, so each failure below comes from the one change made to its
    // copy.
    EXPECT_NO_THROW(base.get<SensorReport>());
    tolvane::Json odd = base;
    // Three elements leave "gpu" without a value.
    odd["groupTemperatureReadings"] = tolvane::Json::array({"cpu", 50.0, "gpu"});
    EXPECT_THROW(odd.get<SensorReport>(), tolvane::CodingError);
    tolvane::Json unknownGroup = base;
    // Group names are matched by raw value, as in logicBoard, so a spaced and capitalised form is
    // refused.
    unknownGroup["groupTemperatureReadings"] = tolvane::Json::array({"Logic Board", 50.0});
    EXPECT_THROW(unknownGroup.get<SensorReport>(), tolvane::CodingError);
    tolvane::Json asDict = base;
    // An object is refused even though it carries the same pair.
    asDict["groupTemperatureReadings"] = {{"cpu", 50.0}};
    EXPECT_THROW(asDict.get<SensorReport>(), tolvane::CodingError);
    for (const char* k : {"temperatureReadings", "groupTemperatureReadings", "fanReadings", "timestamp"}) {
        tolvane::Json missing = base;
        // Erased from a fresh copy on each pass, so exactly one key is missing at a time. All four
        // are required, even where the value would be empty.
        missing.erase(k);
        EXPECT_THROW(missing.get<SensorReport>(), tolvane::CodingError) << k;
    }
}

TEST(SensorReportCollector, KeepsTheLastTwoHundredInOrder)
{
    SensorReportCollector c;
    for (int i = 0; i < 250; ++i) {
        SensorReport r;
        r.temperatureReadings[QStringLiteral("TC0P")] = i;
        r.groupTemperatureReadings[SensorGroup::cpu] = i * 2;
        if (i == 9)
            r.temperatureReadings[QStringLiteral("TH0P")] = 30;
        c.append(r);
    }
    const auto& h = c.temperatureReadings.at(QStringLiteral("TC0P"));
    ASSERT_EQ(h.size(), 200u);
    // 250 reports against a limit of 200 push out the oldest 50, so the history runs from 50 to
    // 249.
    EXPECT_EQ(h[0], 50.0);
    EXPECT_EQ(h[199], 249.0);
    EXPECT_EQ(c.groupTemperatureReadings.at(SensorGroup::cpu).size(), 200u);
    // A report without the sensor adds nothing to its history, not even a gap. Equal positions in
    // two histories therefore need not come from the same report.
    EXPECT_EQ(c.temperatureReadings.at(QStringLiteral("TH0P")).size(), 1u);
}

TEST(SensorReportCollector, FanHistoriesGrowOnlyWithPresentFields)
{
    SensorReportCollector c;
    SensorReport r;
    FanSensorReading f;
    f.currentRpm = 1200;
    f.fraction = 0.5f;
    r.fanReadings[QStringLiteral("F0")] = f;
    c.append(r);
    f.targetRpm = 1300;
    // The map holds a copy of f, so the changed reading has to be stored again before the second
    // append.
    r.fanReadings[QStringLiteral("F0")] = f;
    c.append(r);
    const auto& h = c.fanReadings.at(QStringLiteral("F0"));
    EXPECT_EQ(h.current.size(), 2u);
    EXPECT_EQ(h.fraction.size(), 2u);
    ASSERT_EQ(h.target.size(), 1u);
    // The first report had no target, so target[0] comes from the second report while current[0]
    // comes from the first.
    EXPECT_EQ(h.target[0], 1300);
    EXPECT_EQ(h.current.maxCount, 200);
    EXPECT_EQ(h.target.maxCount, 200);
}
