/*
 * Checks how a device type is chosen from a model identifier or chassis number, and how a system
 * summary is read from JSON machine fixtures. Fixture text is parsed into Json, wrapped as a
 * platform and read into a SystemInfo, so a test can alter the JSON first to imitate a machine
 * that lacks some value. The summary then goes through JSON and back to check coding, equality and
 * hashing. No value of the running machine is expected here, only those of the fixtures.
 */
#include "mavrel/system/SystemSummary.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace mavrel;
using tolvane::Json;

namespace {

const QString kSummaryDir = QStringLiteral(MAVREL_FIXTURES_DIR "/system");

// Loads one machine description by file name. The open check does not stop the test, so with a
// missing file the name is reported and parsing still runs, on empty bytes.
Json summaryMachine(const char* name)
{
    QFile f(kSummaryDir + u'/' + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return Json::parse(f.readAll().toStdString());
}

kit::SystemInfo summary(const Json& d) { return kit::SystemInfo::read(SystemPlatform::fromFixture(d, kSummaryDir)); }

} // namespace

TEST(DeviceType, ModelIdentifiersThroughTheTypeTable)
{
    struct Case {
        const char* id;
        DeviceType type;
    };
    // The part before the digits does not settle the type: Mac14,3 is a Mac mini while Mac13,1 is
    // a Mac Studio, and three MacPro models give three different types. An identifier outside the
    // table, or an empty one, gives unknown.
    for (const Case& c : {Case{"MacBookPro11,4", DeviceType::macBook}, Case{"MacBookAir10,1", DeviceType::macBook},
                          Case{"MacBookPro18,3", DeviceType::macBook}, // notched, but it conforms to laptop first
                          Case{"Macmini9,1", DeviceType::macMini}, Case{"Mac14,3", DeviceType::macMini},
                          Case{"Mac13,1", DeviceType::macStudio}, Case{"iMac21,1", DeviceType::iMac},
                          Case{"MacPro7,1", DeviceType::macPro2019}, Case{"MacPro6,1", DeviceType::macPro2013},
                          Case{"MacPro5,1", DeviceType::macPro}, Case{"ThinkStation P3", DeviceType::unknown},
                          Case{"", DeviceType::unknown}})
        EXPECT_EQ(deviceType::fromModelIdentifier(QString::fromLatin1(c.id)), c.type) << c.id;
    EXPECT_EQ(deviceType::fromModelIdentifier(std::nullopt), DeviceType::unknown);

    const auto& table = DeviceTypeTable::standard();
    // Conformance runs one way: a notched laptop is a laptop, but a laptop is not a notched one.
    EXPECT_TRUE(table.conforms(QStringLiteral("com.apple.mac.notched-laptop"), QStringLiteral("com.apple.mac.laptop")));
    EXPECT_FALSE(table.conforms(QStringLiteral("com.apple.mac.laptop"), QStringLiteral("com.apple.mac.notched-laptop")));
    EXPECT_FALSE(table.isDeclared(QStringLiteral("unknown")));

    // Chassis type as the second source.
    EXPECT_EQ(deviceType::fromModelIdentifier(QStringLiteral("ThinkPad X1"), 10), DeviceType::macBook);
    EXPECT_EQ(deviceType::fromModelIdentifier(QStringLiteral("Tower"), 3), DeviceType::unknown);
    // A known model wins over the chassis: number 10 alone would give macBook, yet Mac13,1 stays a
    // Mac Studio. The next check shows that the chassis is also used when there is no identifier
    // at all.
    EXPECT_EQ(deviceType::fromModelIdentifier(QStringLiteral("Mac13,1"), 10), DeviceType::macStudio);
    EXPECT_EQ(deviceType::fromModelIdentifier(std::nullopt, 35), DeviceType::macMini);

    // Each type must survive the trip through its raw value, and the two MacBook types are the
    // only portable ones.
    for (auto t : deviceType::allCases()) {
        EXPECT_EQ(deviceType::fromRawValue(deviceType::rawValue(t)), t);
        EXPECT_EQ(deviceType::isPortable(t), t == DeviceType::macBook || t == DeviceType::macBookWithNotch);
    }
    EXPECT_EQ(Json("com.apple.imac").get<DeviceType>(), DeviceType::iMac);
    // Decoding takes the exact raw identifier, so a short name or another letter case throws
    // instead of becoming unknown.
    EXPECT_THROW(Json("iMac").get<DeviceType>(), tolvane::CodingError);
    EXPECT_THROW(Json("COM.APPLE.IMAC").get<DeviceType>(), tolvane::CodingError);
}

TEST(SystemSummary, ReadFromFixtures)
{
    const auto arm = summary(summaryMachine("notebook-arm.json"));
    EXPECT_TRUE(arm.isARM);
    EXPECT_EQ(arm.cpuName, QStringLiteral("Apple M1 Pro"));
    EXPECT_EQ(arm.logicalCores, 10);
    EXPECT_EQ(arm.modelIdentifier, QStringLiteral("MacBookPro18,3"));
    EXPECT_EQ(arm.cpuFamily, 458787763u);
    // The size is asserted, not just expected, because indexing a shorter vector below would be
    // undefined.
    ASSERT_EQ(arm.performanceLevels.size(), 2u);
    EXPECT_EQ(arm.performanceLevels[0], (kit::PerformanceLevel{QStringLiteral("Performance"), 8, 8}));
    EXPECT_EQ(arm.performanceLevels[1], (kit::PerformanceLevel{QStringLiteral("Efficiency"), 2, 2}));
    EXPECT_EQ(arm.computerName, QStringLiteral("Studio Notebook"));
    EXPECT_TRUE(deviceType::isPortable(arm.deviceType));

    const auto desktop = summary(summaryMachine("desktop-linux.json"));
    EXPECT_FALSE(desktop.isARM);
    EXPECT_EQ(desktop.deviceType, DeviceType::unknown); // chassis 3 (desktop) has no case
    EXPECT_EQ(desktop.computerName, QStringLiteral("tower")); // no computer name: the host name
    ASSERT_EQ(desktop.performanceLevels.size(), 1u);

    // No level count: levels 0 and 1 are tried; an incomplete level adds nothing.
    Json m = summaryMachine("notebook-arm.json");
    // With the count gone and level 0 lacking its logical core number, level 0 is skipped and
    // level 1, Efficiency, moves up to index 0.
    m["sysctl"].erase("hw.nperflevels");
    m["sysctl"].erase("hw.perflevel0.logicalcpu");
    auto levels = summary(m).performanceLevels;
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].name, QStringLiteral("Efficiency"));
    // A count of zero is not the same as a missing count: it is taken at its word, so no levels
    // are tried.
    m["sysctl"]["hw.nperflevels"] = {{"int32", 0}};
    EXPECT_TRUE(summary(m).performanceLevels.empty());

    // A machine that reports nothing still gives a summary: numbers fall to 0, the identifier
    // stays absent and the computer name becomes Unknown.
    const auto empty = summary(Json::object());
    EXPECT_EQ(empty.logicalCores, 0);
    EXPECT_EQ(empty.physicalCores, 0);
    EXPECT_EQ(empty.cpuFamily, 0u);
    EXPECT_EQ(empty.modelIdentifier, std::nullopt);
    EXPECT_EQ(empty.computerName, QStringLiteral("Unknown"));
    EXPECT_EQ(empty.deviceType, DeviceType::unknown);
    EXPECT_TRUE(empty.performanceLevels.empty());
}

TEST(SystemSummary, CodingAndEquality)
{
    const auto arm = summary(summaryMachine("notebook-arm.json"));
    const Json j = arm;
    EXPECT_EQ(j["deviceType"], "com.apple.mac.laptop");
    EXPECT_EQ(j.get<kit::SystemInfo>(), arm);
    // Equal summaries must hash alike, or lookups in a hash container would miss them.
    EXPECT_EQ(kit::qHash(j.get<kit::SystemInfo>()), kit::qHash(arm));

    kit::SystemInfo noId = arm;
    noId.modelIdentifier.reset();
    const Json k = noId;
    // An absent identifier is left out of the JSON and reads back as absent, whereas a missing
    // cpuName makes decoding throw.
    EXPECT_FALSE(k.contains("modelIdentifier"));
    EXPECT_EQ(k.get<kit::SystemInfo>().modelIdentifier, std::nullopt);
    Json missing = k;
    missing.erase("cpuName");
    EXPECT_THROW(missing.get<kit::SystemInfo>(), tolvane::CodingError);

    // The order of the levels counts in equality; the two levels differ (8 cores against 2), so
    // the swap really changes the summary.
    kit::SystemInfo swapped = arm;
    std::swap(swapped.performanceLevels[0], swapped.performanceLevels[1]);
    EXPECT_NE(swapped, arm);
}
