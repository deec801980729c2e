/*
 * Runs SensorManager against SMC transports built from fixtures or inline JSON and checks both its
 * tables and its readings. Loading probes which catalogue keys exist and fills the tables;
 * readings are then fetched for the sensors found there. Existence and readability are separate: a
 * key can stand in the tables and still give no reading. Most tests load synchronously through a
 * helper, while one loads in the background with a reader thread running beside it.
 */
#include "SensorTestSupport.h"
#include "tolvane/Dispatch.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <thread>

using namespace mavrel;
using namespace sensors_test;

namespace {
// Passing false as the last argument leaves loading to the caller, so load() runs here on the
// calling thread and the tables are ready on return.
std::shared_ptr<SensorManager> loaded(std::shared_ptr<platform::SmcTransport> t, SMCMachineFlags flags)
{
    auto m = SensorManager::create(std::move(t), flags, false);
    m->load();
    return m;
}
QStringList keysOf(const std::vector<QString>& v)
{
    QStringList out;
    for (const auto& s : v)
        out << s;
    return out;
}
} // namespace

TEST(SensorManager, IntelLegacyMachineFindsGroupsAndSortsThem)
{
    auto m = loaded(fixtureTransport(QStringLiteral("smc-intel.json")), kIntelLegacy);
    EXPECT_TRUE(m->isLoaded());
    // One snapshot is held for the whole test, so the checks below compare tables that belong
    // together.
    const auto t = m->tables();
    // Every fixture temperature key of the Intel catalogue, unreadable ones included.
    EXPECT_EQ(t->temperatureSensors.size(), 16u);
    EXPECT_EQ(t->legacyTemperatureSensors.size(), 16u);
    EXPECT_TRUE(t->temperatureSensors.count(QStringLiteral("TC0H")));
    EXPECT_TRUE(t->temperatureSensors.count(QStringLiteral("TH%A")));

    // Joining the names in iteration order also checks the order of the groups, not just which
    // ones are present.
    QStringList groups;
    for (const auto& [g, _] : t->subGroupedTemperatureSensors)
        groups << sensorGroup::rawValue(g);
    EXPECT_EQ(groups.join(u','), QStringLiteral("ambient,cpu,enclosure,gpu,logicBoard,psu,storage"));

    // cpu: unknown subgroup first (sorted by name then key), then the core subgroup.
    EXPECT_EQ(keysOf(t->groupedTemperatureSensors.at(SensorGroup::cpu)).join(u','),
              QStringLiteral("TC0D,TC0H,TC0P,TC1C,TC1c,TC2C"));
    // Th1H comes last although its key sorts before Tm0P: it belongs to the fin stack subgroup,
    // which follows the unknown subgroup.
    EXPECT_EQ(keysOf(t->groupedTemperatureSensors.at(SensorGroup::logicBoard)).join(u','),
              QStringLiteral("Th0H,Tm0P,Th1H"));
    EXPECT_EQ(keysOf(t->groupedTemperatureSensors.at(SensorGroup::storage)).join(u','), QStringLiteral("TH%A,TH0P"));

    // The invariants of the tables.
    std::set<QString> sortedSet(t->sortedTemperatureSensorIDs.begin(), t->sortedTemperatureSensorIDs.end());
    // The set drops duplicates, so equal sizes mean that no id appears twice in the sorted list.
    EXPECT_EQ(sortedSet.size(), t->sortedTemperatureSensorIDs.size());
    EXPECT_EQ(sortedSet.size(), t->temperatureSensors.size());
    EXPECT_EQ(keysOf(t->sortedTemperatureSensorIDs).first(), QStringLiteral("TA0P"));
    for (const auto& [g, subs] : t->subGroupedTemperatureSensors) {
        std::vector<QString> joined;
        for (const auto& [_, ids] : subs)
            joined.insert(joined.end(), ids.begin(), ids.end());
        // The grouped list must be the subgroup lists joined in their iteration order. at() throws
        // if the group is missing there, and the size check after the loop rules out a group that
        // exists only in the grouped table.
        EXPECT_EQ(t->groupedTemperatureSensors.at(g), joined);
    }
    EXPECT_EQ(t->subGroupedTemperatureSensors.size(), t->groupedTemperatureSensors.size());

    ASSERT_EQ(t->fanDevices.size(), 2u);
    EXPECT_EQ(t->fanDevices[0].id, QStringLiteral("F0"));
    EXPECT_EQ(t->fanDevices[0].name, QStringLiteral("Exhaust"));
    EXPECT_EQ(t->fanDevices[0].minimumRpm, 1200);
    EXPECT_EQ(t->fanDevices[0].maximumRpm, 6000);
    EXPECT_EQ(t->fanDevices[1].name, QStringLiteral("Fan #2")); // no F1ID key
    // A maximum that was not found stays empty. The reading test below shows the effect, a
    // fraction of 0 for F1.
    EXPECT_FALSE(t->fanDevices[1].maximumRpm.has_value());
    for (const auto& d : t->fanDevices)
        EXPECT_TRUE(t->fanUnits.count(d.id));
}

TEST(SensorManager, ReadingsKeepOnlyPlausibleTemperatures)
{
    auto m = loaded(fixtureTransport(QStringLiteral("smc-intel.json")), kIntelLegacy);
    const auto r = m->getTemperatureSensorReadings();
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TC0P")), 42.5);
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TC1C")), 58.25);
    EXPECT_FALSE(r.count(QStringLiteral("TC0H"))); // unreadable
    EXPECT_FALSE(r.count(QStringLiteral("Tm0P"))); // 4.0, below the window
    EXPECT_FALSE(r.count(QStringLiteral("TA0P"))); // -1.0
    // 16 sensors were found and the three above are dropped, which leaves 13, so no other sensor
    // is missing from the readings.
    EXPECT_EQ(r.size(), 13u);

    const auto fans = m->getFanSensorReadings();
    ASSERT_EQ(fans.size(), 2u);
    EXPECT_EQ(fans.at(QStringLiteral("F0")).currentRpm, 2000);
    EXPECT_EQ(fans.at(QStringLiteral("F0")).targetRpm, 2100);
    // The fraction uses the maximum that loading stored for the fan, 6000, so 2000 rpm gives one
    // third.
    EXPECT_FLOAT_EQ(*fans.at(QStringLiteral("F0")).fraction, 2000.0f / 6000.0f);
    EXPECT_EQ(fans.at(QStringLiteral("F1")).currentRpm, 1500);
    EXPECT_FALSE(fans.at(QStringLiteral("F1")).targetRpm.has_value());
    EXPECT_EQ(fans.at(QStringLiteral("F1")).fraction, 0.0f);
}

// Values exactly on the bounds, 5 and 200, are dropped, and values just inside are kept.
TEST(SensorManager, TemperatureWindowBoundsAreExclusive)
{
    auto sp = [](double v) {
        auto b = platform::smcEncode::sp78(v);
        // Pads each byte to two hex digits, so 5.0 becomes "0500". Without the padding the byte 05
        // would shrink to one digit and the string would no longer describe two bytes.
        return QStringLiteral("%1%2").arg(b[0], 2, 16, QLatin1Char('0')).arg(b[1], 2, 16, QLatin1Char('0')).toStdString();
    };
    // 200.0 does not fit sp78; the Apple path (whole degrees from flt) covers the top of the window.
    auto flt = [](float v) {
        auto b = platform::smcEncode::flt(v);
        return QByteArray(reinterpret_cast<const char*>(b.data()), 4).toHex().toStdString();
    };
    // 5.01171875 is 5 + 3/256, a value that sp78 holds exactly, so it tests just above the lower
    // bound without rounding. 127.5 lies close to the top of what sp78 can express.
    auto intel = jsonTransport({{"keys", {{"TC0P", {{"type", "sp78"}, {"bytes", sp(5.0)}}},
                                          {"TC0D", {{"type", "sp78"}, {"bytes", sp(5.01171875)}}},
                                          {"TC1C", {{"type", "sp78"}, {"bytes", sp(127.5)}}}}}});
    auto r = loaded(intel, kIntelT2)->getTemperatureSensorReadings();
    EXPECT_FALSE(r.count(QStringLiteral("TC0P")));
    EXPECT_TRUE(r.count(QStringLiteral("TC0D")));
    EXPECT_TRUE(r.count(QStringLiteral("TC1C")));
    auto apple = jsonTransport({{"keys", {{"Tp01", {{"type", "flt "}, {"bytes", flt(200.0f)}}},
                                          {"Tp05", {{"type", "flt "}, {"bytes", flt(199.9f)}}},
                                          {"Tp0D", {{"type", "flt "}, {"bytes", flt(NAN)}}}}}});
    auto a = loaded(apple, kApple)->getTemperatureSensorReadings();
    EXPECT_FALSE(a.count(QStringLiteral("Tp01")));
    // 199.9 passes the window and is reported as 199.0, because the Apple path cuts off the
    // fraction.
    EXPECT_DOUBLE_EQ(a.at(QStringLiteral("Tp05")), 199.0);
    // NaN yields no reading at all, so callers do not meet it in the map.
    EXPECT_FALSE(a.count(QStringLiteral("Tp0D")));
}

TEST(SensorManager, AppleProcessorMergesBothCataloguesAppleWins)
{
    auto m = loaded(fixtureTransport(QStringLiteral("smc-apple.json")), kApple);
    const auto t = m->tables();
    // Tg0D and Tp0P are in both catalogues: the Apple entry stands among the sensors.
    const auto& tg = t->temperatureSensors.at(QStringLiteral("Tg0D"));
    // The Intel catalogue puts Tg0D in gpu, so enclosure shows that the Apple entry won.
    EXPECT_EQ(tg.group(), SensorGroup::enclosure);
    EXPECT_EQ(tg.localizedName(), QStringLiteral("GPU"));
    EXPECT_EQ(t->temperatureSensors.at(QStringLiteral("Tp0P")).localizedName(), QStringLiteral("Performance Core"));
    // The Intel entry is not lost in the merge: the legacy table still holds it with its own
    // group, psu.
    EXPECT_EQ(t->legacyTemperatureSensors.at(QStringLiteral("Tp0P")).group(), SensorGroup::psu);
    EXPECT_TRUE(t->temperatureSensors.count(QStringLiteral("TC0P"))); // Intel keys are probed everywhere
    EXPECT_FALSE(t->temperatureSensors.count(QStringLiteral("Tp10i")));
    EXPECT_EQ(t->legacyTemperatureSensors.size(), 3u); // TC0P, Tp0P and Tg0D
    const auto r = m->getTemperatureSensorReadings();
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("Tp01")), 41.0); // whole degrees from flt
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("Tp05")), 47.0);
    EXPECT_FALSE(r.count(QStringLiteral("Ts0i"))); // NaN
    ASSERT_EQ(t->fanDevices.size(), 1u);
    EXPECT_EQ(t->fanDevices[0].name, QString()); // a blank descriptor is an empty, present name
    EXPECT_EQ(t->fanDevices[0].maximumRpm, 6000);
    const auto f = m->getFanSensorReadings().at(QStringLiteral("F0"));
    EXPECT_EQ(f.currentRpm, 1200);
    EXPECT_EQ(f.targetRpm, 1300);
}

TEST(SensorManager, NothingFoundStillLoads)
{
    // Two ways of finding nothing: no SMC at all, and an SMC that answers but has no keys. The
    // first element is converted by hand because a braced list in a range-for needs one common
    // element type.
    for (auto t : {std::shared_ptr<platform::SmcTransport>(std::make_shared<platform::MissingSmcTransport>()),
                   jsonTransport({{"keys", tolvane::Json::object()}})}) {
        auto m = loaded(t, kApple);
        // Loaded means that the probe has finished, not that it found something, so waiting for
        // this flag also ends on a machine without sensors.
        EXPECT_TRUE(m->isLoaded());
        const auto tables = m->tables();
        EXPECT_TRUE(tables->temperatureSensors.empty());
        EXPECT_TRUE(tables->fanDevices.empty());
        EXPECT_TRUE(tables->subGroupedTemperatureSensors.empty());
        EXPECT_TRUE(tables->groupedTemperatureSensors.empty());
        EXPECT_TRUE(tables->sortedTemperatureSensorIDs.empty());
        EXPECT_TRUE(m->getTemperatureSensorReadings().empty());
        EXPECT_TRUE(m->getFanSensorReadings().empty());
    }
}

TEST(SensorManager, PermissionRefusalCountsAsAbsent)
{
    // Both keys carry the same bytes, 42.5 degrees, so the status alone explains why just one of
    // them is read.
    auto t = jsonTransport({{"keys", {{"TC0P", {{"type", "sp78"}, {"bytes", "2a80"}}},
                                      {"TC0D", {{"type", "sp78"}, {"bytes", "2a80"}, {"status", "permissionDenied"}}}}}});
    auto m = loaded(t, kIntelT2);
    // Existence tests ask for key info, which the refusal does not affect; the read is what fails.
    EXPECT_EQ(m->getTemperatureSensorReadings().size(), 1u);
    EXPECT_TRUE(m->getTemperatureSensorReadings().count(QStringLiteral("TC0P")));
}

TEST(SensorManager, SensorsForIdsKeepsOrderAndDuplicates)
{
    auto m = loaded(fixtureTransport(QStringLiteral("smc-intel.json")), kIntelLegacy);
    // Unknown ids are skipped without a placeholder, so the result can be shorter than the request
    // and positions need not match: three ids go in and two sensors come out.
    const auto list = m->sensors({QStringLiteral("TC0P"), QStringLiteral("NOPE"), QStringLiteral("TC0P")});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id(), QStringLiteral("TC0P"));
    EXPECT_EQ(list[1].id(), QStringLiteral("TC0P"));
    const auto sorted = m->sortedTemperatureSensors();
    ASSERT_EQ(sorted.size(), m->tables()->sortedTemperatureSensorIDs.size());
    EXPECT_EQ(sorted.front().id(), QStringLiteral("TA0P"));
}

TEST(SensorManager, BeforeLoadEverythingIsEmpty)
{
    auto m = SensorManager::create(fixtureTransport(QStringLiteral("smc-intel.json")), kIntelLegacy, false);
    EXPECT_FALSE(m->isLoaded());
    EXPECT_TRUE(m->getTemperatureSensorReadings().empty());
    EXPECT_TRUE(m->getFanSensorReadings().empty());
    EXPECT_TRUE(m->sortedTemperatureSensors().empty());
    std::vector<bool> seen;
    // The subscriber gets the current value, false, as soon as it subscribes. The first load()
    // adds true and the second adds nothing, which leaves exactly two values.
    auto c = m->isLoadedPublisher().sink([&](bool v) { seen.push_back(v); });
    m->load();
    m->load(); // once only
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST(SensorManager, LoadsInTheBackgroundWhileReadersRead)
{
    // Passing true makes the manager load by itself; this test never calls load().
    auto m = SensorManager::create(fixtureTransport(QStringLiteral("smc-intel.json")), kIntelLegacy, true);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            // Both sizes are taken from the same snapshot. Calling tables() twice could straddle
            // the end of loading and report a mismatch that is not a torn table.
            const auto t = m->tables();
            if (!t->temperatureSensors.empty() && t->sortedTemperatureSensorIDs.size() != t->temperatureSensors.size())
                ++torn;
            m->getTemperatureSensorReadings();
        }
    });
    // EXPECT, not ASSERT, because an early return would destroy a thread that is still joinable,
    // and that ends the whole process. On a timeout the code below still stops and joins the
    // reader.
    EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return m->isLoaded(); }, std::chrono::seconds(10)));
    // Must come before join(), since the reader loops until it sees this flag.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(m->getTemperatureSensorReadings().size(), 13u);
}

TEST(SensorManager, AReadThatFailsOnceIsReadAgainNextTime)
{
    // A key source whose value flips between failing and readable.
    class Flaky : public platform::SmcKeySource {
    public:
        // Mutable because read() is const but has to count its calls.
        mutable std::atomic<int> reads{0};
        std::vector<uint32_t> keys() const override { return {platform::smcFourCC("TC0P")}; }
        // Key info succeeds every time for TC0P and leaves the counter alone, so loading finds the
        // key although its first read will fail.
        std::optional<platform::SmcKeyInfo> info(uint32_t k) const override
        {
            if (k != platform::smcFourCC("TC0P"))
                return std::nullopt;
            return platform::SmcKeyInfo{platform::smcTypeSp78(), 2};
        }
        platform::SmcReadStatus read(uint32_t k, platform::SmcKeyValue& out) const override
        {
            // Other keys return before the counter is touched, so probing them does not change
            // which read of TC0P fails.
            if (k != platform::smcFourCC("TC0P"))
                return platform::SmcReadStatus::notFound;
            // Even counts fail and odd counts succeed: the first read sees 0 and fails, the second
            // sees 1 and returns a value.
            if (reads++ % 2 == 0)
                return platform::SmcReadStatus::notReadable;
            out.info = *info(k);
            out.bytes[0] = 0x30;
            return platform::SmcReadStatus::ok;
        }
        QString backendName() const override { return QStringLiteral("flaky"); }
    };
    auto m = loaded(std::make_shared<platform::KeySourceSmcTransport>(std::make_shared<Flaky>()), kIntelT2);
    // Loading must not read the value of TC0P. One extra read would shift the count and make this
    // first call succeed.
    EXPECT_TRUE(m->getTemperatureSensorReadings().empty());
    // The failed read did not remove the sensor from the tables, so the next call tries again and
    // gets 0x30, which is 48 whole degrees in sp78.
    EXPECT_EQ(m->getTemperatureSensorReadings().at(QStringLiteral("TC0P")), 48.0);
}
