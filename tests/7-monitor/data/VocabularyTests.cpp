/*
 * Pins the monitor's vocabulary to fixed values: the stored names of statistics, kinds and
 * contexts, the texts and formats looked up for them, and the JSON shape of statistics sets and
 * title settings. Each test builds its own values and shares no state with the others. Most send a
 * value through Json in both directions and then feed in malformed input, which has to end in
 * tolvane::CodingError rather than in a default. Lookups by plain raw value report an unknown name
 * as an empty optional instead.
 */
#include "mavrel/monitor/data/WidgetStatistic.h"

#include <gtest/gtest.h>

using namespace mavrel;
using tolvane::Json;

TEST(WidgetStatisticTest, RawValuesRoundTripAndAreCaseSensitive)
{
    // Encoding and decoding are only compared with each other here, so a renamed raw value would
    // still pass; the literal names further down catch that.
    for (auto s : widgetStatistic::allCases()) {
        Json j = s;
        EXPECT_EQ(j.get<WidgetStatistic>(), s);
    }
    EXPECT_EQ(Json("cpuUsage").get<WidgetStatistic>(), WidgetStatistic::cpuUsage);
    for (const char* bad : {"CPUUsage", "", "cpuusage", "fan"})
        EXPECT_THROW(Json(bad).get<WidgetStatistic>(), tolvane::CodingError) << bad;
    // A number is refused although the enumerators have integer values: only the name is a stored
    // form.
    EXPECT_THROW(Json(3).get<WidgetStatistic>(), tolvane::CodingError);
    EXPECT_EQ(widgetStatistic::allCases().size(), 62u);
    EXPECT_EQ(widgetStatistic::rawValue(WidgetStatistic::fanSpeed), "fanSpeed");
    // Fixes the declaration order, since inserting an enumerator earlier would shift this value.
    // The next test casts plain integers to statistics and depends on that order.
    EXPECT_EQ(static_cast<int>(WidgetStatistic::opticalDriveGroupTemperatureSensor), 60);
}

TEST(WidgetStatisticTest, TableColumnsWhereTheyDiffer)
{
    using namespace widgetStatistic;
    EXPECT_EQ(title(WidgetStatistic::cpuUsage), "Usage");
    EXPECT_EQ(title(WidgetStatistic::gpuUsage), "Usage");
    EXPECT_EQ(localizedName(WidgetStatistic::cpuSystemUsage), "CPU Usage (System)");
    EXPECT_EQ(title(WidgetStatistic::memoryPressure), "Pressure");
    EXPECT_EQ(shortTitle(WidgetStatistic::gpuTemperature), "GPUT");
    EXPECT_EQ(shortTitle(WidgetStatistic::storageUsage), "SSD");
    EXPECT_EQ(shortTitle(WidgetStatistic::storageTemperatureSensor), "STT");
    EXPECT_EQ(format(WidgetStatistic::processCPUUsage), WidgetDataFormat::percent);
    EXPECT_EQ(format(WidgetStatistic::storageUsage), WidgetDataFormat::storageBytes);
    EXPECT_EQ(format(WidgetStatistic::fanSpeed), WidgetDataFormat::rpm);
    EXPECT_EQ(localizedName(WidgetStatistic::fanSpeed), "Fans");
    // 24–30 have no short title or symbol; 27–30 no format.
    for (int i = 24; i <= 30; ++i) {
        // The cast relies on the enumerators being numbered without a gap over this range. At i =
        // 26 a format is expected, at i = 27 none.
        const auto s = static_cast<WidgetStatistic>(i);
        EXPECT_FALSE(shortTitle(s)) << i;
        EXPECT_FALSE(symbol(s)) << i;
        EXPECT_EQ(format(s).has_value(), i <= 26) << i;
    }
    EXPECT_EQ(format(WidgetStatistic::uptime), WidgetDataFormat::time);
    // An individual sensor statistic and the group average share every text.
    for (auto g : sensorGroup::allCases()) {
        // Both lookups start from the same group but must give two different statistics, so the
        // texts are compared between distinct values and not between a value and itself.
        const auto a = temperatureStatistic(g), b = groupTemperatureStatistic(g);
        EXPECT_NE(a, b);
        EXPECT_EQ(title(a), title(b));
        EXPECT_EQ(localizedName(a), localizedName(b));
        EXPECT_EQ(shortTitle(a), shortTitle(b));
        EXPECT_EQ(symbol(a), "thermometer");
        EXPECT_EQ(format(b), WidgetDataFormat::temperature);
    }
    // The loop only compares the two sides of a pair, so it cannot notice a pair assigned to the
    // wrong group. These lines tie named groups to named statistics.
    EXPECT_EQ(temperatureStatistic(SensorGroup::airport), WidgetStatistic::airportTemperatureSensor);
    EXPECT_EQ(groupTemperatureStatistic(SensorGroup::airport), WidgetStatistic::airportGroupTemperatureSensor);
    EXPECT_EQ(title(WidgetStatistic::airportGroupTemperatureSensor), "Wi-Fi");
    EXPECT_EQ(groupTemperatureStatistic(SensorGroup::cpu), WidgetStatistic::cpuGroupTemperatureSensor);
    EXPECT_EQ(temperatureStatistic(SensorGroup::soc), WidgetStatistic::socTemperatureSensor);
    EXPECT_EQ(localizedName(WidgetStatistic::logicBoardTemperatureSensor), "Logic Board Sensors");
}

TEST(WidgetStatisticTest, IndexedTitles)
{
    struct Case {
        WidgetStatistic statistic;
        int index;
        // An empty optional marks a statistic that has no numbered title, whatever index is
        // passed.
        std::optional<QString> expected;
    };
    // Indexes count from zero while titles count from one, so index 4 reads "#5" and index 14
    // reads "#15".
    const Case cases[] = {
        {WidgetStatistic::cpuCore, 0, QStringLiteral("Core #1")},
        {WidgetStatistic::networkInterface, 4, QStringLiteral("Network Interface #5")},
        {WidgetStatistic::processRAMRealUsage, 14, QStringLiteral("Real RAM Usage #15")},
        {WidgetStatistic::processEnergyUsage, 1, QStringLiteral("Energy Usage #2")},
        {WidgetStatistic::networkService, 0, QStringLiteral("Network Service #1")},
        {WidgetStatistic::cpuUsage, 0, std::nullopt},
        {WidgetStatistic::cpuTemperatureSensor, 0, std::nullopt},
        {WidgetStatistic::fanSpeed, 2, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(widgetStatistic::indexedTitle(c.statistic, c.index), c.expected) << widgetStatistic::rawValue(c.statistic).toStdString();
    // No overflow at the top of the range.
    EXPECT_EQ(widgetStatistic::indexedTitle(WidgetStatistic::cpuCore, INT32_MAX), QStringLiteral("Core #2147483648"));
}

TEST(WidgetKindTest, NamesSymbolsAndDataKinds)
{
    EXPECT_EQ(Json("networkInterface").get<WidgetKind>(), WidgetKind::networkInterface);
    for (const char* bad : {"NetworkInterface", "network", "memory", ""})
        EXPECT_THROW(Json(bad).get<WidgetKind>(), tolvane::CodingError) << bad;
    EXPECT_EQ(widgetKind::dataKind(WidgetKind::shortcuts), WidgetDataKind::none);
    EXPECT_EQ(widgetKind::title(WidgetKind::shortcuts), "Shortcuts");
    EXPECT_EQ(widgetKind::dataKind(WidgetKind::uptime), WidgetDataKind::singleGrouped);
    EXPECT_EQ(widgetKind::title(WidgetKind::batteryUsage), "Battery");
    EXPECT_EQ(widgetKind::symbol(WidgetKind::cpuUsage), "squareshape.dashed.squareshape");
    EXPECT_EQ(widgetKind::symbol(WidgetKind::cpuCores), "squareshape.squareshape.dashed");
    EXPECT_EQ(widgetKind::symbol(WidgetKind::gpuUsage), "esim");
    int multiple = 0;
    for (auto k : widgetKind::allCases()) {
        EXPECT_EQ(widgetKind::fromRawValue(widgetKind::rawValue(k)), k);
        // The comparison adds 0 or 1, which makes this a count of the kinds with several groups. A
        // second such kind would fail the check after the loop.
        multiple += widgetKind::dataKind(k) == WidgetDataKind::multipleGrouped;
    }
    EXPECT_EQ(multiple, 1);
    EXPECT_EQ(widgetContext::fromRawValue(QStringLiteral("panel")), WidgetContext::panel);
    EXPECT_FALSE(widgetContext::fromRawValue(QStringLiteral("Panel")));
    EXPECT_FALSE(widgetContext::fromRawValue(QString()));
    EXPECT_THROW(Json("Status").get<WidgetContext>(), tolvane::CodingError);
}

TEST(WidgetStatisticsSetTest, Coding)
{
    const auto set = WidgetStatisticsSet::of({WidgetStatistic::cpuUsage, WidgetStatistic::cpuUserUsage});
    const Json j = set;
    // The map is stored as one flat array in which a statistic's name and its index list
    // alternate, so the number of entries is even.
    EXPECT_EQ(j, Json::parse(R"({"entries":["cpuUsage",[],"cpuUserUsage",[]]})"));
    EXPECT_EQ(j.get<WidgetStatisticsSet>(), set);

    const auto cores = Json::parse(R"({"entries":["cpuUsage",[],"cpuCore",[2,0,2]]})").get<WidgetStatisticsSet>();
    // Indexes are a set: the stored [2,0,2] loses its duplicate and its order and becomes {0, 2}.
    EXPECT_EQ(cores.entries.at(WidgetStatistic::cpuCore), (std::set<int>{0, 2}));
    EXPECT_TRUE(cores.selects(WidgetStatistic::cpuCore, 2));
    EXPECT_FALSE(cores.selects(WidgetStatistic::cpuCore, 1));
    // An empty index list selects the statistic at every index, hence 7 matches. A statistic that
    // is absent from the map, as in the next line, selects nothing.
    EXPECT_TRUE(cores.selects(WidgetStatistic::cpuUsage, 7));
    EXPECT_FALSE(cores.selects(WidgetStatistic::fanSpeed, 0));

    // A repeated statistic keeps its last indexes.
    const auto repeated = Json::parse(R"({"entries":["cpuCore",[1],"cpuCore",[2]]})").get<WidgetStatisticsSet>();
    EXPECT_EQ(repeated.entries.at(WidgetStatistic::cpuCore), (std::set<int>{2}));

    // Covers a name without its list, absent entries, an unknown name, indexes that are not
    // integers and containers of the wrong type. 4294967296 is 2^32: cut down to 32 bits it would
    // become 0 and silently select the first core, so it must be refused.
    for (const char* bad : {R"({"entries":["cpuCore"]})", R"({})", R"({"entries":["nope",[]]})", R"({"entries":["cpuCore",[1.5]]})",
                            R"({"entries":["cpuCore",["1"]]})", R"({"entries":["cpuCore",{}]})", R"({"entries":{}})", R"([])",
                            R"({"entries":["cpuCore",[4294967296]]})", R"({"entries":[3,[]]})"})
        EXPECT_THROW(Json::parse(bad).get<WidgetStatisticsSet>(), tolvane::CodingError) << bad;
}

TEST(WidgetTitleSettingsTest, OverrideRuleAndCoding)
{
    WidgetTitleSettings s(true, QStringLiteral("Mine"), true);
    // Switching the override off erases the custom title, and switching it on again does not bring
    // the text back.
    s.setCustomOverride(false);
    EXPECT_TRUE(s.customTitle.isEmpty());
    s.setCustomOverride(true);
    EXPECT_TRUE(s.customTitle.isEmpty());
    EXPECT_EQ(WidgetTitleSettings(), WidgetTitleSettings(true, QString(), false));

    const WidgetTitleSettings stored(false, QStringLiteral("Ä title"), true);
    const Json j = stored;
    EXPECT_EQ(j, Json::parse(R"({"showTitle":false,"customTitle":"Ä title","customOverride":true})"));
    EXPECT_EQ(j.get<WidgetTitleSettings>(), stored);

    // No member is optional and no type is converted: 1 does not pass for true, nor null for an
    // empty title.
    for (const char* bad : {R"({"showTitle":true,"customTitle":""})", R"({"showTitle":1,"customTitle":"","customOverride":false})",
                            R"({"showTitle":true,"customTitle":null,"customOverride":false})", R"("x")"})
        EXPECT_THROW(Json::parse(bad).get<WidgetTitleSettings>(), tolvane::CodingError) << bad;

    // Members of a later version survive a round trip.
    const auto newer = Json::parse(R"({"showTitle":true,"customTitle":"","customOverride":false,"fontSize":12})");
    EXPECT_EQ(Json(newer.get<WidgetTitleSettings>()), newer);
}
