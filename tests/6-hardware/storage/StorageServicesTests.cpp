/*
 * Checks the storage statistics, usage and SMART services, the coding of their reports and the
 * report collector, mostly against fakes; one test reads the real root file system. The services
 * get their data source, and where time matters their clock, from the test, which changes those
 * between getUpdate calls and looks at the next report. A MonitorServicePropertiesCache carries
 * the drive list into each run. The usage service measures on a background queue, so its tests
 * call waitUntilIdle before they touch what the measuring callable shares with them.
 */
#include "mavrel/storage/StorageServices.h"

#include "tolvane/DictionaryCoding.h"

#include <gtest/gtest.h>

#include <future>

#include <sys/statvfs.h>

using namespace mavrel;
using tolvane::Json;

namespace {
std::shared_ptr<Drive> drive(const QString& id, uint32_t service = 0)
{
    auto d = std::make_shared<Drive>(nullptr, id);
    d->service = service;
    return d;
}
DiskPtr volume(const QString& id, std::optional<QString> mount, DiskRole role = DiskRole::macData)
{
    auto d = std::make_shared<Disk>(nullptr, id);
    d->mountPoint = std::move(mount);
    d->role = role;
    return d;
}
} // namespace

TEST(StorageStatisticsTest, RatesBetweenRuns)
{
    // The service's callables capture these variables by reference, so assigning to counters or
    // now is all it takes to stage the next run. They are declared before the service so that they
    // outlive it.
    std::map<uint32_t, DiskCounters> counters;
    int reads = 0;
    double now = 10.0;
    StorageStatisticsManager service(
        [&](uint32_t s) -> std::optional<DiskCounters> {
            ++reads;
            auto it = counters.find(s);
            return it == counters.end() ? std::nullopt : std::optional<DiskCounters>(it->second);
        },
        [&] { return now; });
    MonitorServicePropertiesCache cache;
    cache.drives = {drive("disk0", 1), drive("disk1", 2), drive("disk0", 1), drive("none", 0)};
    counters[1] = {{DiskStatisticsType::readBytes, 1000}, {DiskStatisticsType::readOperations, 5}};

    auto first = service.getUpdate(cache);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->samples.size(), 1u); // disk1 and the drive without a service can't be read
    EXPECT_TRUE(first->samples.at("disk0").empty());
    EXPECT_EQ(reads, 2); // disk0 read once per tick, the service-less drive not at all
    // Separates this tick from the next. The drive list outlasts the call, since the second run
    // still finds disk0 and disk1.
    cache.empty();

    now = 12.0;
    // Two seconds have passed, so the bytes read give (3000 - 1000) / (12 - 10) = 1000 per second.
    // Operations fall from 5 to 2 and written bytes have no earlier value; each loses only its own
    // rate, not the sample.
    counters[1] = {{DiskStatisticsType::readBytes, 3000}, {DiskStatisticsType::readOperations, 2}, {DiskStatisticsType::writeBytes, 9}};
    counters[2] = {{DiskStatisticsType::readBytes, 50}};
    auto second = service.getUpdate(cache);
    const auto& r = second->samples.at("disk0");
    EXPECT_DOUBLE_EQ(r.at(DiskStatisticsType::readBytes), 1000.0);
    EXPECT_FALSE(r.count(DiskStatisticsType::readOperations)); // counter went down: no rate
    EXPECT_FALSE(r.count(DiskStatisticsType::writeBytes));     // unknown at the previous run
    EXPECT_TRUE(second->samples.at("disk1").empty());          // new drive: empty on its first run
    cache.empty();

    // Same clock reading: no rate rather than a division by zero.
    auto third = service.getUpdate(cache);
    EXPECT_TRUE(third->samples.at("disk0").empty());
    auto encoded = service.getEncodedUpdate(cache);
    EXPECT_TRUE(encoded);
}

TEST(StorageReportsTest, CodingAndCollector)
{
    StorageStatisticsReport stats;
    stats.samples["disk0"] = {{DiskStatisticsType::readBytes, 10.5}, {DiskStatisticsType::writeOperations, 2}};
    stats.samples["disk1"] = {};
    tolvane::DictionaryEncoder enc;
    Json j = enc.encode(stats);
    // Two rates fill four slots, because the inner map is coded as a flat array of key followed by
    // value. The write operations come first though they were listed second, so the order is not
    // that of the initializer list.
    ASSERT_EQ(j["samples"]["disk0"].size(), 4u);
    EXPECT_EQ(j["samples"]["disk0"][0], "Operations (Write)");
    EXPECT_TRUE(j["samples"]["disk1"].is_array() && j["samples"]["disk1"].empty());
    EXPECT_EQ(tolvane::DictionaryDecoder().decode<StorageStatisticsReport>(j), stats);

    StorageUsageReport usage;
    usage.diskSpaceReadings["disk0"] = DiskSpace(1, 10, 0);
    usage.diskSpaceReadings["disk0s1"] = DiskSpace(1, 5, 0);
    usage.driveHealthReadings["disk0"] = 99;
    usage.timestamp = 5;
    Json u = enc.encode(usage);
    EXPECT_EQ(tolvane::DictionaryDecoder().decode<StorageUsageReport>(u), usage);
    u.erase("timestamp");
    EXPECT_THROW(tolvane::DictionaryDecoder().decode<StorageUsageReport>(u), tolvane::CodingError);

    StorageSmartReport smart;
    smart.reports["disk0"] = Json{{"healthPercentage", 100}};
    EXPECT_EQ(tolvane::DictionaryDecoder().decode<StorageSmartReport>(enc.encode(smart)), smart);

    StorageReportCollector collector;
    StorageStatisticsReport empty;
    empty.samples["disk0"] = {};
    // A sample without rates, as a drive has on its first run, must not create an entry for the
    // disk.
    collector.append(empty);
    EXPECT_TRUE(collector.reports.empty());
    collector.append(usage);
    EXPECT_EQ(collector.reports.size(), 2u);
    collector.append(smart);
    // The 201 values, 0 to 200, go one past the limit of 200 per series. The oldest is dropped, so
    // the series then starts at 1.
    for (int i = 0; i < 201; ++i) {
        StorageStatisticsReport s;
        s.samples["disk0"] = {{DiskStatisticsType::readBytes, double(i)}};
        collector.append(s);
    }
    const auto& c = collector.reports.at("disk0");
    EXPECT_EQ(c.statistics.at(DiskStatisticsType::readBytes).size(), 200u);
    EXPECT_EQ(c.statistics.at(DiskStatisticsType::readBytes)[0], 1.0);
    EXPECT_EQ(c.usageReports.size(), 1u);
    EXPECT_EQ(c.smartReports.size(), 1u);
}

TEST(StorageUsageTest, MeasuresSumsAndRefreshesEveryThirtySeconds)
{
    // The figures are total, free blocks, available and purgeable, in that order, whereas
    // DiskSpace takes free, total and purgeable. So /a becomes DiskSpace(60, 100, 0).
    std::map<QString, VolumeFigures> figures = {
        {"/a", {100, 60, 60, 0}}, {"/b", {50, 30, 30, 5}}, {"/zero", {0, 0, 0, 0}}, {"/rec", {10, 1, 1, 0}}};
    int measured = 0;
    tolvane::Date clock{1000};
    StorageUsageManager service(
        [&](const QString& m) -> std::optional<VolumeFigures> {
            ++measured;
            auto it = figures.find(m);
            return it == figures.end() ? std::nullopt : std::optional<VolumeFigures>(it->second);
        },
        [&] { return clock; });

    auto d = drive("disk0");
    // disk0 holds two containers: disk1 with four mounted volumes, and disk2 whose one volume is
    // not mounted. Only /a and /b add to the sums, free 60 + 30 = 90, total 100 + 50 = 150 and
    // purgeable 0 + 5 = 5, for disk1 and again for disk0.
    auto container = std::make_shared<APFSContainer>(nullptr, "disk1");
    container->children = {volume("disk1s1", "/a"), volume("disk1s2", "/b"), volume("disk1s3", "/rec", DiskRole::recovery),
                           volume("disk1s4", "/zero", DiskRole::unknown)};
    auto empty = std::make_shared<APFSContainer>(nullptr, "disk2");
    empty->children = {volume("disk2s1", std::nullopt)};
    d->children = {container, empty};

    MonitorServicePropertiesCache cache;
    cache.drives = {d};
    auto first = service.getUpdate(cache); // the first run waits for its first pass
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->driveHealthReadings.empty());
    EXPECT_EQ(first->diskSpaceReadings.at("disk0"), DiskSpace(90, 150, 5));
    service.waitUntilIdle();
    auto second = service.getUpdate(cache);
    service.waitUntilIdle();
    const auto& r = second->diskSpaceReadings;
    EXPECT_EQ(r.at("disk1s1"), DiskSpace(60, 100, 0));
    EXPECT_EQ(r.at("disk1"), DiskSpace(90, 150, 5));
    EXPECT_FALSE(r.count("disk1s3")); // recovery is not measured
    EXPECT_FALSE(r.count("disk1s4")); // total 0: no entry
    EXPECT_EQ(r.at("disk2"), DiskSpace(0, 0, 0));
    EXPECT_EQ(r.at("disk0"), DiskSpace(90, 150, 5));
    const int afterFirst = measured;
    EXPECT_EQ(afterFirst, 3); // /a, /b, /zero

    // At 29 seconds the stored readings are still used; one second later, at exactly 30, a new
    // pass is due. It measures the same three mounts again, hence 3 * 2 = 6 calls.
    clock = clock.addingTimeInterval(29);
    service.getUpdate(cache);
    service.waitUntilIdle();
    EXPECT_EQ(measured, afterFirst);
    clock = clock.addingTimeInterval(1);
    figures["/a"] = {100, 10, 10, 0};
    service.getUpdate(cache);
    service.waitUntilIdle();
    EXPECT_EQ(measured, afterFirst * 2);
    // The run that starts a later pass need not contain its result, so the new figures for /a are
    // looked up in the run after it.
    EXPECT_EQ(service.getUpdate(cache)->diskSpaceReadings.at("disk1s1"), DiskSpace(10, 100, 0));

    // Readings of disks that left the tree are dropped.
    service.waitUntilIdle();
    // The clock stands still here: dropping old readings follows the drive list and does not wait
    // for another thirty seconds to pass.
    cache.drives = {drive("disk5")};
    service.waitUntilIdle();
    auto pruned = service.getUpdate(cache);
    ASSERT_TRUE(pruned);
    EXPECT_FALSE(pruned->diskSpaceReadings.count("disk1s1"));
    EXPECT_FALSE(pruned->diskSpaceReadings.count("disk0"));
}

TEST(StorageUsageTest, BlocksReservedForRootAreNeitherUsedNorAvailable)
{
    // ext4 keeps 5 % for root: 1000 blocks, 800 free, 750 of them for anyone. df: used 200, 21 %.
    StorageUsageManager service([](const QString&) { return std::optional<VolumeFigures>(VolumeFigures{1000, 800, 750, 0}); },
                                [] { return tolvane::Date{1000}; });
    auto d = drive("disk0");
    d->children = {volume("disk0s1", "/")};
    MonitorServicePropertiesCache cache;
    cache.drives = {d};
    service.getUpdate(cache);
    service.waitUntilIdle();
    const auto r = service.getUpdate(cache)->diskSpaceReadings;
    // The drive must show the same figures as its only volume, so the reserve of 800 - 750 = 50
    // has to survive the summing. Counting it would give 200 / 1000 instead of 200 / 950.
    for (const char* id : {"disk0s1", "disk0"}) {
        SCOPED_TRACE(id);
        const DiskSpace& s = r.at(id);
        EXPECT_EQ(s.used, 200u);
        EXPECT_EQ(s.available, 750u);
        EXPECT_EQ(s.total, 1000u);
        EXPECT_NEAR(s.fraction, 200.0 / 950.0, 1e-6);
    }
}

TEST(StorageUsageTest, FirstRunWaitsOnlyBrieflyForItsFirstPass)
{
    // A mount that hangs: the first run gives up after its wait and reports what is stored (nothing yet).
    std::promise<void> release;
    // share() gives a copyable future. The lambda captures it by value, and a lambda holding a
    // plain std::future could not be copied.
    auto released = release.get_future().share();
    StorageUsageManager service(
        [released](const QString&) -> std::optional<VolumeFigures> {
            released.wait();
            return VolumeFigures{100, 10, 10, 0};
        },
        [] { return tolvane::Date{1000}; });
    service.firstPassWait = 0.05;
    // Declared after the service, so the hung measurement ends before the service waits for its queue.
    struct Release {
        std::promise<void>& p;
        bool done = false;
        // set_value throws if the promise is already fulfilled. The flag lets the test release the
        // mount by hand while the destructor still covers an early return from ASSERT_TRUE.
        void operator()() { if (!done) { done = true; p.set_value(); } }
        ~Release() { (*this)(); }
    } unblock{release};
    auto d = drive("disk0");
    d->children = {volume("disk0s1", "/slow")};
    MonitorServicePropertiesCache cache;
    cache.drives = {d};
    const auto first = service.getUpdate(cache);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->diskSpaceReadings.empty());
    unblock();
    service.waitUntilIdle();
    EXPECT_EQ(service.getUpdate(cache)->diskSpaceReadings.at("disk0s1"), DiskSpace(10, 100, 0));
}

namespace {
struct FakeReader : StorageSmartReader {
    std::vector<std::pair<uint32_t, Drive::SmartCapability>> calls;
    bool fail = false;
    Json readReport(const Drive& d, uint32_t entry, Drive::SmartCapability cap) override
    {
        calls.emplace_back(entry, cap);
        if (fail)
            throw StorageSmartError(StorageSmartErrorCode::unableToReadSmartData);
        return Json{{"drive", d.id().toStdString()}, {"entry", entry}};
    }
};
} // namespace

TEST(StorageSmartTest, CapabilityWalkAndDispatch)
{
    // The search starts at the parent of the drive's service entry. From service 1 the ATA search
    // passes 2, whose value is a string, and stops at 3; the NVMe search looks for its own
    // property and goes on to 4. Service 5 has the property itself but no parent, so nothing is
    // found.
    Json registry = {
        {"1", {{"parent", 2}, {"properties", {{"SMART Capable", true}}}}},
        {"2", {{"parent", 3}, {"properties", {{"SMART Capable", "yes"}}}}},
        {"3", {{"parent", 4}, {"properties", {{"SMART Capable", true}}}}},
        {"4", {{"properties", {{"NVMe SMART Capable", true}}}}},
        {"5", {{"properties", {{"SMART Capable", true}}}}},
    };
    auto dm = std::make_shared<platform::DiskManagement>(Json{{"registry", registry}, {"disks", Json::object()}});
    auto reader = std::make_shared<FakeReader>();
    StorageSmartManager service(dm, reader);

    auto ata = drive("ata", 1);
    ata->smartCapability = Drive::SmartCapability::ata;
    auto nvme = drive("nvme", 1);
    nvme->smartCapability = Drive::SmartCapability::nvme;
    auto ownOnly = drive("own", 5); // the property sits on its own entry only
    ownOnly->smartCapability = Drive::SmartCapability::ata;
    auto none = drive("none", 1);
    auto zero = drive("zero", 0);
    zero->smartCapability = Drive::SmartCapability::ata;

    MonitorServicePropertiesCache cache;
    cache.drives = {ata, nvme, ownOnly, none, zero, ata};
    auto report = service.getUpdate(cache);
    ASSERT_TRUE(report);
    // The drives own, none and zero drop out for different reasons: no capable ancestor, no
    // capability set, no service.
    EXPECT_EQ(report->reports.size(), 2u);
    EXPECT_EQ(report->reports.at("ata")["entry"], 3); // "yes" is not the Boolean true
    EXPECT_EQ(report->reports.at("nvme")["entry"], 4);
    ASSERT_EQ(reader->calls.size(), 2u); // the repeated drive is read once
    EXPECT_EQ(reader->calls[1].second, Drive::SmartCapability::nvme);

    try {
        StorageSmartManager::getSmartData(*none, *dm, *reader);
        FAIL() << "expected an error";
    } catch (const StorageSmartError& e) {
        EXPECT_EQ(e.code(), StorageSmartErrorCode::notSmartCapable);
    }

    reader->fail = true;
    cache.empty();
    EXPECT_TRUE(service.getUpdate(cache)->reports.empty());
    reader->fail = false;
    // The cache is not emptied after the failed run, so this also shows that a failure is not
    // remembered and the drives are read again.
    EXPECT_EQ(service.getUpdate(cache)->reports.size(), 2u);
    cache.drives = std::vector<std::shared_ptr<Drive>>{};
    EXPECT_TRUE(service.getUpdate(cache)->reports.empty());
}

TEST(StorageUsageTest, AgreesWithStatvfsOnThisMachine)
{
    // The root file system as the service reads it and as df would, a moment apart: within 1 % of its size.
    const auto figures = StorageUsageManager::measureVolume(QStringLiteral("/"));
    struct statvfs st {};
    if (!figures || ::statvfs("/", &st) != 0 || st.f_blocks == 0)
        GTEST_SKIP() << "the root file system gives no figures here";
    const auto space = DiskSpace::ofVolume(uint64_t(figures->total), uint64_t(figures->freeBlocks), uint64_t(figures->available));
    // statvfs counts its blocks in units of f_frsize, not f_bsize, so this is the factor that
    // gives bytes.
    const double frsize = double(st.f_frsize);
    const double total = double(st.f_blocks) * frsize;
    const double used = double(st.f_blocks - st.f_bfree) * frsize;
    const double available = double(st.f_bavail) * frsize;
    // The size must match exactly, while used and available may move between the two readings on a
    // live system.
    EXPECT_EQ(double(space.total), total);
    EXPECT_NEAR(double(space.used), used, total * 0.01);
    EXPECT_NEAR(double(space.available), available, total * 0.01);
    EXPECT_NEAR(space.fraction, used / (used + available), 0.01);
}
