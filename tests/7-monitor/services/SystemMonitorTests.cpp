#include "FakeProc.h"

#include "mavrel/monitor/services/PowerMonitor.h"
#include "mavrel/monitor/services/RAMMonitor.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace mavrel;
using tolvane::Json;

namespace {
const QByteArray meminfo = "MemTotal:       16384000 kB\n"
                           "MemFree:         4096000 kB\n"
                           "MemAvailable:    8000000 kB\n"
                           "Active:          2048000 kB\n"
                           "Inactive:        1024000 kB\n"
                           "Unevictable:       10000 kB\n"
                           "SwapTotal:       2097152 kB\n"
                           "SwapFree:        1048576 kB\n"
                           "KernelStack:       20000 kB\n"
                           "PageTables:        30000 kB\n"
                           "SUnreclaim:        40000 kB\n";
} // namespace

TEST(RAMUsageSample, BytesFractionsAndPressure)
{
    // 16 KiB pages: 100,000 wired, 200,000 active and 50,000 compressor pages.
    RAMUsageSample s(100000, 200000, 0, 300000, 50000, 0, 0, 32ull << 30, 16384);
    EXPECT_EQ(s.used, 350000ull * 16384);
    EXPECT_EQ(s.appMemory, 300000ull * 16384);
    EXPECT_DOUBLE_EQ(s.usedFraction, double(350000ull * 16384) / double(32ull << 30));

    // Integer division by 100 first: (0 + 1) ÷ (0 + 0 + 1 + 0).
    EXPECT_DOUBLE_EQ(RAMUsageSample(199, 99, 0, 0, 0, 0, 0, 1 << 30, 4096).pressureFraction, 1.0);
    // Fewer than 100 pages of every kind would be 0/0: the pressure stays 0 and the report still encodes.
    RAMUsageSample tiny(5, 5, 0, 10, 0, 5, 0, 1 << 30, 4096);
    EXPECT_DOUBLE_EQ(tiny.pressureFraction, 0.0);
    EXPECT_NO_THROW(tolvane::requireFinite(Json(tiny)));
    // No installed memory: every fraction 0, the bytes still there.
    RAMUsageSample none(1000, 1000, 0, 2000, 0, 1000, 0, 0, 4096);
    EXPECT_EQ(none.wired, 1000ull * 4096);
    for (const auto& [type, pair] : none.allValues())
        EXPECT_EQ(pair.second, 0.0);
    EXPECT_EQ(none.pressureFraction, 0.0);
    EXPECT_EQ(none.allValues().size(), 6u);
    EXPECT_FALSE(none.allValues().count(RAMUsageSample::UsageType::pressure));
}

TEST(RAMManager, ReadsMeminfoThroughTheWordTableAndFailsWithoutAReport)
{
    FakeProc proc;
    proc.meminfo(meminfo);
    RAMManager ram(platform::SystemRoot(proc.root()), 16384000ull * 1024, [] { return 42.0; });
    MonitorServicePropertiesCache cache;
    auto report = ram.getUpdate(cache);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->ramUsage.wired, (10000ull + 40000 + 20000 + 30000) * 1024);
    // The parts in use add up to what `free` calls used.
    EXPECT_EQ(report->ramUsage.active, (16384000ull - 8000000 - 100000) * 1024);
    EXPECT_EQ(report->ramUsage.wired + report->ramUsage.active + report->ramUsage.compressed, report->ramUsage.used);
    EXPECT_EQ(report->ramUsage.available, 8000000ull * 1024); // MemAvailable, not free + inactive
    EXPECT_EQ(report->ramUsage.used, (16384000ull - 8000000) * 1024);
    EXPECT_FALSE(report->ramUsage.compressedKnown); // no zswap in the fake tree
    EXPECT_EQ(report->swapUsage.total, 2097152ull * 1024);
    EXPECT_EQ(report->swapUsage.used, 1048576ull * 1024);
    EXPECT_DOUBLE_EQ(report->swapUsage.fractionUsed, 0.5);
    EXPECT_EQ(report->timestamp, 42.0);

    const Json j = *report;
    EXPECT_EQ(j.size(), 3u);
    EXPECT_EQ(j["ramUsage"].size(), 14u);
    EXPECT_EQ(j["swapUsage"].size(), 5u);
    EXPECT_FALSE(j["ramUsage"].contains("inactive"));
    EXPECT_EQ(j.get<RAMUsageReport>(), *report);

    // The kept file is read again: a change shows on the next beat.
    proc.meminfo(QByteArray(meminfo).replace("MemAvailable:    8000000", "MemAvailable:    9000000"));
    EXPECT_EQ(ram.getUpdate(cache)->ramUsage.available, 9000000ull * 1024);

    // An unreadable or incomplete file gives no report, never a report of zeros.
    proc.meminfo("MemTotal: 1 kB\n");
    EXPECT_FALSE(ram.getUpdate(cache));
    RAMManager missing(platform::SystemRoot(proc.root() + QStringLiteral("/nowhere")), 1);
    EXPECT_FALSE(missing.getUpdate(cache));
}

TEST(RAMManager, WordTableDecodesOnlySingleWordCounters)
{
    std::vector<int32_t> words(40, 7);
    auto c = decodeVMStatistics64(words);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->at("free"), 7u);
    EXPECT_EQ(c->at("zeroFilled"), 0u);
    EXPECT_EQ(c->at("compressorPage"), 7u);
    EXPECT_EQ(c->size(), 24u);
    words[32] = -1; // a counter past 2^31 is unsigned
    EXPECT_EQ(decodeVMStatistics64(words)->at("compressorPage"), 0xffffffffu);
    EXPECT_FALSE(decodeVMStatistics64(std::vector<int32_t>(37, 0)));
}

TEST(RAMManager, SwapUsedNeverWrapsWhenFreeRunsAheadOfTheTotal)
{
    // The kernel's two counters are read apart, so free can pass the total for a moment.
    struct Case {
        const char* total;
        const char* free;
        uint64_t used; // bytes
    };
    const Case cases[] = {{"2097152", "1048576", 1048576ull * 1024}, {"2097152", "2097152", 0}, {"2097152", "2097160", 0}, {"0", "8", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.total) + " " + c.free);
        FakeProc proc;
        proc.meminfo(QByteArray(meminfo)
                         .replace("SwapTotal:       2097152", QByteArray("SwapTotal:       ") + c.total)
                         .replace("SwapFree:        1048576", QByteArray("SwapFree:        ") + c.free));
        RAMManager ram(platform::SystemRoot(proc.root()), 1);
        MonitorServicePropertiesCache cache;
        const auto r = ram.getUpdate(cache);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->swapUsage.used, c.used);
        EXPECT_LE(r->swapUsage.fractionUsed, 1.0);
    }
}

TEST(RAMManager, HostStatisticsAreTheVirtualMemoryWordsOfMeminfo)
{
    FakeProc proc;
    proc.meminfo(meminfo + QByteArray("Zswap:             51200 kB\n"));
    RAMManager ram(platform::SystemRoot(proc.root()), 1);
    const uint64_t page = ram.pageSize();
    ASSERT_GT(page, 0u);
    const auto words = ram.hostStatistics(RAMManager::HOST_VM_INFO64, 160);
    ASSERT_TRUE(words);
    ASSERT_EQ(words->size(), 40u); // size ÷ 4 words, the two past the record left zero
    EXPECT_EQ((*words)[38], 0);
    EXPECT_EQ((*words)[39], 0);
    const auto counters = decodeVMStatistics64(*words);
    ASSERT_TRUE(counters);
    auto pages = [&](uint64_t kb) { return kb * 1024 / page; };
    EXPECT_EQ(counters->at("free"), pages(4096000));
    EXPECT_EQ(counters->at("active"), pages(2048000));
    EXPECT_EQ(counters->at("inactive"), pages(1024000));
    EXPECT_EQ(counters->at("wired"), pages(10000 + 40000 + 20000 + 30000));
    EXPECT_EQ(counters->at("compressorPage"), pages(51200));
    EXPECT_EQ(counters->at("speculative"), 0u);

    // A count past 32 bits stops at the largest word rather than wrapping.
    proc.meminfo(QByteArray(meminfo).replace("MemFree:         4096000", "MemFree:   99999999999999"));
    const auto huge = ram.hostStatistics(RAMManager::HOST_VM_INFO64, 160);
    ASSERT_TRUE(huge);
    EXPECT_EQ(decodeVMStatistics64(*huge)->at("free"), 0xffffffffu);
    proc.meminfo(meminfo);

    // Only the 64-bit virtual-memory flavour, into a buffer that holds its 38 words.
    struct Request {
        int flavor;
        int size;
        std::optional<size_t> words;
    };
    const Request requests[] = {{4, 152, 38}, {4, 148, std::nullopt}, {4, 0, std::nullopt}, {2, 160, std::nullopt}, {3, 160, std::nullopt}};
    for (const auto& q : requests) {
        const auto w = ram.hostStatistics(q.flavor, q.size);
        EXPECT_EQ(w ? std::optional<size_t>(w->size()) : std::nullopt, q.words) << q.flavor << " " << q.size;
    }
    // No meminfo: nothing.
    RAMManager missing(platform::SystemRoot(proc.root() + QStringLiteral("/nowhere")), 1);
    EXPECT_FALSE(missing.hostStatistics(RAMManager::HOST_VM_INFO64, 160));
}

TEST(SwapUsageSample, EmptySwapHasNoFraction)
{
    SwapUsageSample s(0, 0, 0);
    EXPECT_EQ(s.fractionUsed, 0.0);
    EXPECT_FALSE(s.formattedValue.isEmpty());
}

TEST(PowerReasons, RootDomainTextsParse)
{
    struct Case {
        const char* sleep;
        const char* wake;
        std::optional<SleepReason> sleepReason;
        std::optional<WakeReason> wakeReason;
    };
    const Case cases[] = {
        {"Clamshell Sleep", "smc.70070000 lid", SleepReason::clamshell, WakeReason::smcLid},
        {"clamshell sleep", "EC.LidOpen", std::nullopt, WakeReason::ecLidOpen},
        {"Idle Sleep", "EC.LidOpen (User)", SleepReason::idle, std::nullopt},
        {"Idle Sleep", "smcLid", SleepReason::idle, std::nullopt}, // prefix and tail alike: "smclidsmclid"
        {"Idle Sleep", "", SleepReason::idle, std::nullopt},
        {"Idle Sleep", "...", SleepReason::idle, std::nullopt},
    };
    for (const auto& c : cases) {
        auto [s, w] = sleepWakeReasons(Json{{"Last Sleep Reason", c.sleep}, {"Wake Reason", c.wake}});
        EXPECT_EQ(s, c.sleepReason) << c.sleep;
        EXPECT_EQ(w, c.wakeReason) << c.wake;
    }
    EXPECT_EQ(sleepReason::localizedName(SleepReason::clamshell), "Lid Close");
    EXPECT_EQ(wakeReason::localizedName(WakeReason::enetTimer), "Etherenet Timer");
    auto [s, w] = sleepWakeReasons(std::nullopt);
    EXPECT_FALSE(s);
    EXPECT_FALSE(w);
}

namespace {
class FixtureSleepWake final : public SleepWakeSource {
public:
    std::optional<tolvane::Date> boot = tolvane::Date::fromUnix(1000);
    std::optional<tolvane::Date> sleep;
    std::optional<tolvane::Date> wake = tolvane::Date::fromUnix(0);
    Json properties = Json{{"Last Sleep Reason", "Idle Sleep"}, {"Wake Reason", "smc.1 lid"}};
    std::optional<tolvane::Date> bootTime() override { return boot; }
    std::optional<tolvane::Date> sleepTime() override { return sleep; }
    std::optional<tolvane::Date> wakeTime() override { return wake; }
    std::optional<Json> rootDomainProperties() override { return properties; }
};
} // namespace

TEST(PowerManager, ReportsTheTimesItCouldReadAndReasonsOfTheSameMoment)
{
    auto source = std::make_shared<FixtureSleepWake>();
    PowerManager power(source, [] { return 5.0; });
    MonitorServicePropertiesCache cache;
    auto r = power.getUpdate(cache);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sleepReason, SleepReason::idle);
    EXPECT_EQ(r->wakeReason, WakeReason::smcLid);
    EXPECT_EQ(r->wakeTime, tolvane::Date::fromUnix(0)); // zero seconds is not special
    const Json j = *r;
    EXPECT_FALSE(j.contains("sleepTime"));
    EXPECT_EQ(j["sleepReason"], "Idle Sleep");
    EXPECT_EQ(j.get<PowerReport>(), *r);

    // A later sleep is reported with its own reason, not the one read when the monitor was made.
    source->properties["Last Sleep Reason"] = "Power Button Sleep";
    EXPECT_EQ(power.getUpdate(cache)->sleepReason, SleepReason::powerButton);

    Json bad = j;
    bad["wakeReason"] = "nothing";
    EXPECT_THROW(bad.get<PowerReport>(), std::exception);
    bad = j;
    bad.erase("timestamp");
    EXPECT_THROW(bad.get<PowerReport>(), std::exception);
}

TEST(RAMManager, ReadsTheKernelsOwnMeminfoKeys)
{
    // A whole /proc/meminfo as a desktop kernel writes it: every wired part is there under its real name.
    QFile file(QStringLiteral(MAVREL_FIXTURES_DIR "/monitor/meminfo-desktop"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    auto kb = [&](const char* key) {
        const QByteArray prefix = QByteArray(key) + ':';
        for (const QByteArray& line : text.split('\n'))
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).trimmed().split(' ').front().toULongLong();
        ADD_FAILURE() << key;
        return 0ull;
    };
    FakeProc proc;
    proc.meminfo(text);
    const uint64_t total = kb("MemTotal") * 1024;
    RAMManager ram(platform::SystemRoot(proc.root()), total);
    MonitorServicePropertiesCache cache;
    const auto report = ram.getUpdate(cache);
    ASSERT_TRUE(report);
    const uint64_t wiredKB = kb("Unevictable") + kb("SUnreclaim") + kb("KernelStack") + kb("PageTables");
    EXPECT_EQ(report->ramUsage.wired, wiredKB * 1024);
    // As `free` reads it: available is MemAvailable; used, and the pressure, what is not available of MemTotal.
    EXPECT_EQ(report->ramUsage.available, kb("MemAvailable") * 1024);
    EXPECT_EQ(report->ramUsage.used, (kb("MemTotal") - kb("MemAvailable")) * 1024);
    const double notAvailable = double(kb("MemTotal") - kb("MemAvailable")) / double(kb("MemTotal"));
    EXPECT_DOUBLE_EQ(report->ramUsage.pressureFraction, notAvailable);
    EXPECT_NEAR(report->ramUsage.pressureFraction, 0.229, 0.001); // 5.6 of 24.7 GB: far from the 1 % of old
}

TEST(RAMManager, CompressedMemoryIsShownOnlyWhereZswapRuns)
{
    FakeProc proc;
    proc.meminfo(meminfo + QByteArray("Zswap:             51200 kB\n"));
    MonitorServicePropertiesCache cache;
    {
        RAMManager ram(platform::SystemRoot(proc.root()), 1);
        const auto r = ram.getUpdate(cache);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->ramUsage.compressedKnown); // a pool in use shows even if the switch was turned off since
        EXPECT_EQ(r->ramUsage.compressed, 51200ull * 1024);
    }
    proc.meminfo(meminfo);
    QDir().mkpath(proc.root() + QStringLiteral("/sys/module/zswap/parameters"));
    for (const auto& [flag, known] : {std::pair{"N\n", false}, {"Y\n", true}}) {
        QFile f(proc.root() + QStringLiteral("/sys/module/zswap/parameters/enabled"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(flag);
        f.close();
        RAMManager ram(platform::SystemRoot(proc.root()), 1);
        const auto r = ram.getUpdate(cache);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ramUsage.compressedKnown, known) << flag;
        EXPECT_EQ(r->ramUsage.compressed, 0u);
    }
}

TEST(RAMManager, OldKernelWithoutMemAvailableFallsBackToFreePlusInactive)
{
    FakeProc proc;
    proc.meminfo(QByteArray(meminfo).replace("MemAvailable:    8000000 kB\n", ""));
    RAMManager ram(platform::SystemRoot(proc.root()), 1);
    MonitorServicePropertiesCache cache;
    const auto r = ram.getUpdate(cache);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ramUsage.available, (4096000ull + 1024000) * 1024);
}

TEST(RAMManager, AgreesWithTheKernelsMeminfoOnThisMachine)
{
    // The service's reading and /proc/meminfo read just after it: memory moves a little between the two reads.
    RAMManager ram;
    MonitorServicePropertiesCache cache;
    const auto report = ram.getUpdate(cache);
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!report || !file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no /proc/meminfo here";
    const QByteArray text = file.readAll();
    std::vector<uint64_t> kb;
    ASSERT_EQ(parseMeminfo(text.toStdString(), {"MemTotal", "MemAvailable"}, kb), 2);
    const double total = double(kb[0]) * 1024, available = double(kb[1]) * 1024;
    const auto& m = report->ramUsage;
    EXPECT_NEAR(double(m.available), available, total * 0.03);
    EXPECT_NEAR(double(m.used), total - available, total * 0.03);
    EXPECT_NEAR(m.pressureFraction, (total - available) / total, 0.03);
    EXPECT_NEAR(double(m.available + m.used), total, 1.0); // free's columns: used + available = total
}

// The wall clock less the boot clock, slewed across a whole second between two beats, leaves the boot time as
// read; a set clock moves it.
TEST(PowerManager, BootTimeIsReadAgainOnlyWhenTheClockWasSet)
{
    struct Case {
        double then, now;
        bool moved;
    };
    const Case cases[] = {
        {1765000000.9996, 1765000001.0003, false}, // slewed across the second: whole seconds differ
        {1765000001.0003, 1765000000.9996, false}, // and back
        {1765000000.2, 1765000000.9, false},
        {1765000000.5, 1765000001.5, true},        // set a second on
        {1765000000.5, 1764999990.0, true},        // set back
    };
    for (const Case& c : cases)
        EXPECT_EQ(mavrel::bootTimeMoved(c.then, c.now), c.moved) << std::fixed << c.then << " then " << c.now;
}
