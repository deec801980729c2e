/*
 * Pins down the enum raw values and JSON forms the monitors use, then how readings are encoded and
 * which cache entries a beat clears. FixedMonitor returns whatever the test put in next, so
 * getEncodedUpdate can be checked with no hardware behind it.
 */
#include "mavrel/monitor/MonitorService.h"

#include <gtest/gtest.h>

using namespace mavrel;

TEST(StatisticUpdateFrequency, RawValuesAreCaseIndexesNotBeats)
{
    // The raw value is the case's position, not its cycle count: 6 is ultraSlow, which lasts 48
    // cycles. 7 and -1 lie just outside the range and give no value, while decoding a bad number
    // from JSON throws.
    auto f = statisticUpdateFrequency::fromRawValue(6);
    ASSERT_TRUE(f);
    EXPECT_EQ(*f, StatisticUpdateFrequency::ultraSlow);
    EXPECT_EQ(statisticUpdateFrequency::cycleCount(*f), 48);
    EXPECT_FALSE(statisticUpdateFrequency::fromRawValue(7));
    EXPECT_FALSE(statisticUpdateFrequency::fromRawValue(-1));
    EXPECT_EQ(tolvane::Json(StatisticUpdateFrequency::slow), tolvane::Json(3));
    EXPECT_EQ(tolvane::Json(3).get<StatisticUpdateFrequency>(), StatisticUpdateFrequency::slow);
    EXPECT_THROW(tolvane::Json(9).get<StatisticUpdateFrequency>(), tolvane::CodingError);
    EXPECT_EQ(statisticUpdateFrequency::fullCycleCount(), 48);
}

TEST(DaemonService, FourteenCasesInRawOrder)
{
    const auto& all = daemonService::allCases();
    EXPECT_EQ(all.front(), DaemonService::battery);
    EXPECT_EQ(all.back(), DaemonService::networkService);
    EXPECT_FALSE(daemonService::fromRawValue(14));
    EXPECT_EQ(daemonService::title(DaemonService::storageSmart), "Storage S.M.A.R.T");
}

namespace {
struct Reading {
    double value = 0;
};
void to_json(tolvane::Json& j, const Reading& r) { j = tolvane::Json{{"value", r.value}}; }

class FixedMonitor : public MonitorService<Reading> {
public:
    std::optional<Reading> next;
    std::optional<Reading> getUpdate(MonitorServicePropertiesCache&) override { return next; }
};
} // namespace

TEST(MonitorService, EncodedUpdateLeavesOutNothingAndNonFiniteReports)
{
    MonitorServicePropertiesCache cache;
    FixedMonitor m;
    EXPECT_FALSE(m.getEncodedUpdate(cache));
    m.next = Reading{2.5};
    auto j = m.getEncodedUpdate(cache);
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["value"], 2.5);
    // JSON has no NaN, so the whole update is dropped.
    m.next = Reading{std::numeric_limits<double>::quiet_NaN()};
    EXPECT_FALSE(m.getEncodedUpdate(cache));
}

TEST(MonitorServicePropertiesCache, EmptyDropsPerBeatReadingsOnly)
{
    MonitorServicePropertiesCache cache;
    cache.gpuProperties[1] = tolvane::Json::object();
    cache.storageStatistics["disk0"] = {};
    // A null entry still counts: the size of 1 afterwards shows that empty() kept the key.
    cache.gpus[1] = nullptr;
    cache.empty();
    EXPECT_TRUE(cache.gpuProperties.empty());
    EXPECT_TRUE(cache.storageStatistics.empty());
    EXPECT_EQ(cache.gpus.size(), 1u);
}
