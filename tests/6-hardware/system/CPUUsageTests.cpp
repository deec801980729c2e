/*
 * Checks how processor tick counters become usage fractions, from single samples up to whole
 * reports. CPUManager keeps its last reading in lastTicks, and getUpdate() reports the difference
 * between that and the new one, so the first successful call only primes it and returns nothing.
 * The order of calls in each test is therefore part of the test. Readings come either from
 * ScriptedCPU, which replays a list, or from a proc/stat file written below a temporary root.
 */
#include "mavrel/system/CPUUsage.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace mavrel;

namespace {

// A CPU manager whose readings are scripted.
class ScriptedCPU : public CPUManager {
public:
    // An empty outer optional stands for a failed read.
    std::vector<std::optional<std::vector<processor_cpu_load_info>>> readings;
    size_t next = 0;
    std::optional<std::vector<processor_cpu_load_info>> getCPULoadInfo(int flavor) override
    {
        EXPECT_EQ(flavor, PROCESSOR_CPU_LOAD_INFO);
        // Each call uses up one entry, and calls after the last entry look like failed reads.
        return next < readings.size() ? readings[next++] : std::nullopt;
    }
};

// The argument order is user, system, idle, nice, while a proc/stat line has nice in second place.
processor_cpu_load_info ticks(uint32_t user, uint32_t system, uint32_t idle, uint32_t nice)
{
    processor_cpu_load_info p;
    p.cpu_ticks = {user, system, idle, nice};
    return p;
}

} // namespace

TEST(CPUUsageSample, NicedTimeCountsAsBusy)
{
    // The whole is 30 + 10 + 60 + 5 = 105, and the busy part is everything but idle: 30 + 10 + 5 =
    // 45.
    const CPUUsageSample s(30, 10, 60, 5);
    EXPECT_DOUBLE_EQ(s.userFraction, 30.0 / 105);
    EXPECT_DOUBLE_EQ(s.systemFraction, 10.0 / 105);
    EXPECT_DOUBLE_EQ(s.idleFraction, 60.0 / 105);
    EXPECT_DOUBLE_EQ(s.niceFraction, 5.0 / 105);
    EXPECT_DOUBLE_EQ(s.usageFraction, 45.0 / 105);

    // A processor busy only with niced work reads fully busy, not idle.
    const CPUUsageSample niced(0, 0, 0, 100);
    EXPECT_DOUBLE_EQ(niced.usageFraction, 1.0);
    // With no ticks at all the fractions are 0 rather than NaN from 0 / 0, so even idle reads 0.
    const CPUUsageSample none(0, 0, 0, 0);
    EXPECT_EQ(none.usageFraction, 0.0);
    EXPECT_EQ(none.idleFraction, 0.0);
}

TEST(CPUUsageReport, TotalIsBuiltFromSummedCountsNotAveragedFractions)
{
    const CPUUsageReport r({CPUUsageSample(30, 0, 70, 0), CPUUsageSample(10, 0, 10, 0)}, 1.5);
    EXPECT_EQ(r.total.user, 40u);
    EXPECT_EQ(r.total.idle, 80u);
    EXPECT_DOUBLE_EQ(r.total.usageFraction, 40.0 / 120); // the average of 0.3 and 0.5 would be 0.4
    const tolvane::Json j = r;
    for (const char* key : {"user", "system", "idle", "nice", "userFraction", "systemFraction", "idleFraction", "niceFraction", "usageFraction"})
        EXPECT_TRUE(j["total"].contains(key)) << key;
    EXPECT_EQ(j.get<CPUUsageReport>(), r);
    tolvane::Json bad = j;
    // Counts are unsigned, so a negative one must be refused and not turned into a huge number.
    bad["total"]["user"] = -1;
    EXPECT_THROW(bad.get<CPUUsageReport>(), tolvane::CodingError);
}

TEST(CPUManager, PrimesThenMeasuresAcrossWrapAndCountChanges)
{
    ScriptedCPU cpu;
    MonitorServicePropertiesCache cache;
    cpu.readings = {
        std::vector{ticks(100, 50, 1000, 0), ticks(4294967290u, 0, 0, 0)},
        std::nullopt, // a failed read keeps the older reading
        std::vector{ticks(130, 60, 1060, 5), ticks(5, 0, 0, 0)},
        std::vector{ticks(130, 60, 1060, 5)}, // one processor fewer
        std::vector{ticks(140, 60, 1070, 5)},
    };
    EXPECT_EQ(cpu.getUpdate(cache), std::nullopt); // primes
    EXPECT_EQ(cpu.getUpdate(cache), std::nullopt); // read fails
    ASSERT_TRUE(cpu.lastTicks);
    // The failed read left the first reading in place, so the next report spans from there: user
    // 130 - 100 = 30, idle 1060 - 1000 = 60.
    EXPECT_EQ((*cpu.lastTicks)[0], ticks(100, 50, 1000, 0));

    const double before = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    auto report = cpu.getUpdate(cache);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->cores.size(), 2u);
    EXPECT_EQ(report->cores[0].user, 30u);
    EXPECT_EQ(report->cores[0].system, 10u);
    EXPECT_EQ(report->cores[0].idle, 60u);
    EXPECT_EQ(report->cores[0].nice, 5u);
    // From 4294967290 it takes 6 ticks to reach 2^32 and 5 more after it, which makes 11.
    EXPECT_EQ(report->cores[1].user, 11u); // 4294967290 → 5 wraps once
    // One second of slack allows for rounding of the timestamp.
    EXPECT_GE(report->timestamp, before - 1);

    EXPECT_EQ(cpu.getUpdate(cache), std::nullopt); // count changed: primes again
    auto after = cpu.getUpdate(cache);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->cores.size(), 1u);
    // The reading with the new processor count became the baseline, so this is 140 - 130 = 10.
    EXPECT_EQ(after->cores[0].user, 10u);
    EXPECT_EQ(CPUManager::elapsed(4294967290u, 5), 11u);
}

TEST(CPUManager, IdleThatStepsBackIsNoTimeNotAWrap)
{
    // A small step back such as 1000 to 997 counts as 0, while a true wrap gives the distance
    // modulo 2^32. What separates them is the size of that distance: 0x10000001 is accepted as a
    // wrap, 0x80000001 is taken as a step back.
    struct Case {
        uint32_t previous, current;
        uint64_t elapsed;
    } cases[] = {{1000, 1000, 0}, {1000, 1010, 10}, {1000, 997, 0}, {4294967290u, 5, 11}, {0xf0000000u, 1, 0x10000001u}, {0x80000000u, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CPUManager::elapsed(c.previous, c.current), c.elapsed) << c.previous << " → " << c.current;

    // A busy processor whose idle + iowait went back by 3 ticks still reads busy.
    ScriptedCPU cpu;
    MonitorServicePropertiesCache cache;
    // User grows by 90 and system by 5 while idle counts as 0, so usage is 95 / 95. Taken as a
    // wrap, idle would be over four billion ticks and usage almost 0.
    cpu.readings = {std::vector{ticks(1000, 500, 9000, 0)}, std::vector{ticks(1090, 505, 8997, 0)}};
    EXPECT_EQ(cpu.getUpdate(cache), std::nullopt);
    const auto report = cpu.getUpdate(cache);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->cores[0].idle, 0u);
    EXPECT_DOUBLE_EQ(report->total.usageFraction, 1.0);
}

TEST(CPUManager, ReadsProcStatUnderItsRoot)
{
    // The first line sums up all processors and must not become a core of its own; the lines after
    // the cores are ignored.
    const QByteArray stat = "cpu  10 2 30 400 5 6 7 8 0 0\n"
                            "cpu0 5 1 15 200 3 3 4 4 0 0\n"
                            "cpu1 5 1 15 200 2 3 3 4 0 0\n"
                            "intr 1 2 3\nbtime 1700000000\n";
    auto parsed = parseProcStat(stat);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 2u);
    // user, system + irq + softirq + steal, idle + iowait, nice
    EXPECT_EQ((*parsed)[0], ticks(5, 15 + 3 + 4 + 4, 200 + 3, 1));
    // Without any numbered processor line there is no reading, and one bad number below rejects
    // the whole text.
    EXPECT_EQ(parseProcStat("cpu  1 2 3 4\nintr 0\n"), std::nullopt);
    EXPECT_EQ(parseProcStat("cpu0 1 x 3 4\n"), std::nullopt);

    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("proc")));
    // The file object closes when the lambda returns, so the text is on disk before the next
    // getUpdate().
    auto writeStat = [&](const QByteArray& text) {
        QFile f(root.filePath(QStringLiteral("proc/stat")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    CPUManager cpu{platform::SystemRoot(root.path())};
    MonitorServicePropertiesCache cache;
    EXPECT_EQ(cpu.getUpdate(cache), std::nullopt); // no file yet
    writeStat(stat);
    EXPECT_EQ(cpu.getUpdate(cache), std::nullopt);
    // Compared with stat, cpu0 gains 100 nice ticks and cpu1 gains 100 idle ticks, so the total is
    // 100 / 200 = 0.5.
    writeStat("cpu0 5 101 15 200 3 3 4 4 0 0\ncpu1 5 1 15 300 2 3 3 4 0 0\n");
    auto report = cpu.getUpdate(cache);
    ASSERT_TRUE(report);
    EXPECT_DOUBLE_EQ(report->cores[0].usageFraction, 1.0);   // only niced work
    EXPECT_DOUBLE_EQ(report->cores[1].usageFraction, 0.0);   // only idle
    EXPECT_DOUBLE_EQ(report->total.usageFraction, 0.5);
    {
        // In a virtual machine: half of the second core's time was stolen by the hypervisor.
        CPUManager vm{platform::SystemRoot(root.path())};
        MonitorServicePropertiesCache vmCache;
        EXPECT_EQ(vm.getUpdate(vmCache), std::nullopt);
        // cpu1 gains 50 idle and 50 stolen ticks, and stolen time counts as busy: 50 / 100. cpu0
        // does not change and reads 0.
        writeStat("cpu0 5 101 15 200 3 3 4 4 0 0\ncpu1 5 1 15 350 2 3 3 54 0 0\n");
        auto stolen = vm.getUpdate(vmCache);
        ASSERT_TRUE(stolen);
        EXPECT_DOUBLE_EQ(stolen->cores[0].usageFraction, 0.0);
        EXPECT_DOUBLE_EQ(stolen->cores[1].usageFraction, 0.5);
        // Puts back the text that the outer manager read last, so that its next update sees no
        // change.
        writeStat("cpu0 5 101 15 200 3 3 4 4 0 0\ncpu1 5 1 15 300 2 3 3 4 0 0\n");
    }
    // Unchanged counters: a report whose fractions are all 0, still a whole property dictionary.
    auto encoded = cpu.getEncodedUpdate(cache);
    ASSERT_TRUE(encoded);
    EXPECT_EQ((*encoded)["total"]["usageFraction"], 0.0);
    EXPECT_EQ((*encoded)["cores"].size(), 2u);
}
