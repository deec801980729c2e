/*
 * Checks how MavrelServiceManager turns batches of JSON reports into bounded histories, and what a
 * long run of beats leaves behind. A Rig joins a ServiceManager with a hand-driven timer to the
 * histories under test and records the announced sets of services. The first three tests bypass
 * the loop: deliver hands in a batch and waits, then settle runs main events until the
 * announcements are in. The last test drives the whole chain, from a fake /proc through sampler,
 * monitors and timer handler to the histories.
 */
#include "FakeProc.h"

#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/monitor/services/PowerMonitor.h"

#include "tolvane/Log.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace mavrel;
using tolvane::Json;

namespace {
class ManualTimer final : public HeartbeatTimer {
public:
    void setEventHandler(std::function<void()> h) override { handler = std::move(h); }
    void resume() override {}
    void suspend() override {}
    std::function<void()> handler;
};

// Member order matters. timer comes first because the factory given to loop assigns it through
// this, histories is built on loop and so goes before it, and sub is last so that it ends before
// announced, which its callback appends to.
struct Rig {
    std::shared_ptr<ManualTimer> timer;
    ServiceManager loop;
    MavrelServiceManager histories{loop, -1};
    std::vector<std::set<DaemonService>> announced;
    tolvane::Cancellable sub;

    explicit Rig(ServiceManagerEnvironment::MonitorFactory monitors = {})
        : loop([this, monitors] {
            ServiceManagerEnvironment env;
            env.timers = [this](double, tolvane::SerialQueue&, double) {
                timer = std::make_shared<ManualTimer>();
                return timer;
            };
            env.monitors = monitors;
            return env;
        }())
    {
        sub = histories.updatePublisher().sink([this](const std::set<DaemonService>& s) { announced.push_back(s); });
    }
    void deliver(const ServiceBatch& batch)
    {
        histories.receive(std::make_shared<const ServiceBatch>(batch), {});
        histories.waitUntilIdle();
    }
    // The count is a total since the rig was built, not since the last call: after settle(1), two
    // more batches are awaited with settle(3).
    bool settle(size_t announcements)
    {
        return tolvane::processMainEventsUntil([&] { return announced.size() >= announcements; }, std::chrono::seconds(20));
    }
};

Json cpuReport(double t)
{
    return Json(CPUUsageReport({CPUUsageSample(30, 10, 60, 5)}, t));
}

Json ramReport()
{
    RAMUsageReport r;
    r.timestamp = 1;
    return Json(r);
}

class CapturingSink final : public tolvane::LogSink {
public:
    void write(const tolvane::LogRecord& r) override
    {
        std::lock_guard lock(m);
        lines << r.line;
    }
    std::mutex m;
    QStringList lines;
};
} // namespace

TEST(MavrelServiceManager, StoresDecodedReportsAndAnnouncesEachBatch)
{
    Rig rig;
    rig.deliver({{int(DaemonService::cpu), cpuReport(1)}, {int(DaemonService::ram), ramReport()}});
    ASSERT_TRUE(rig.settle(1));
    EXPECT_EQ(rig.announced[0], (std::set<DaemonService>{DaemonService::cpu, DaemonService::ram}));
    auto snapshot = rig.histories.histories();
    EXPECT_EQ(snapshot->cpuReports.size(), 1u);
    EXPECT_EQ(snapshot->ramReports.size(), 1u);

    // A power report is announced but not kept; an unknown key is neither; an empty batch announces nothing.
    rig.deliver({{int(DaemonService::power), Json(PowerReport{})}, {99, Json::object()}});
    rig.deliver({});
    // Three in total: the first batch, the power batch, and an empty set for the empty batch.
    ASSERT_TRUE(rig.settle(3));
    EXPECT_EQ(rig.announced[1], (std::set<DaemonService>{DaemonService::power}));
    EXPECT_TRUE(rig.announced[2].empty());
    // The earlier snapshot is unchanged by later batches.
    EXPECT_EQ(snapshot->cpuReports.size(), 1u);
    EXPECT_EQ(rig.histories.histories()->cpuReports.size(), 1u);
}

// 201 reports with timestamps 0 to 200 go in. The oldest is pushed out, so index 0 holds timestamp
// 1 and the last entry holds 200.
TEST(MavrelServiceManager, HistoriesKeepTheLastTwoHundred)
{
    Rig rig;
    for (int i = 0; i < 201; ++i)
        rig.deliver({{int(DaemonService::cpu), cpuReport(i)}});
    const auto h = rig.histories.histories();
    ASSERT_EQ(h->cpuReports.size(), 200u);
    EXPECT_EQ(h->cpuReports[0]->timestamp, 1.0);
    EXPECT_EQ(h->cpuReports.last().value()->timestamp, 200.0);
}

// Two kinds of bad report share a batch with a good one: a CPU object without its total and a
// battery report that is an array. Each costs one log line and stays out of its history, while the
// RAM report is stored and all three services are announced.
TEST(MavrelServiceManager, UndecodableReportIsLoggedAndStillAnnounced)
{
    auto sink = std::make_shared<CapturingSink>();
    auto previous = tolvane::AppLogger::setSink(sink);
    Rig rig;
    Json noTotal = cpuReport(1);
    noTotal.erase("total");
    rig.deliver({{int(DaemonService::cpu), noTotal}, {int(DaemonService::ram), ramReport()}, {int(DaemonService::battery), Json::array()}});
    ASSERT_TRUE(rig.settle(1));
    tolvane::AppLogger::setSink(previous);
    EXPECT_EQ(rig.announced[0].size(), 3u);
    const auto h = rig.histories.histories();
    EXPECT_TRUE(h->cpuReports.empty());
    EXPECT_TRUE(h->batteryReports.empty());
    EXPECT_EQ(h->ramReports.size(), 1u);
    std::lock_guard lock(sink->m);
    ASSERT_EQ(sink->lines.size(), 2);
    EXPECT_TRUE(sink->lines[0].contains("update(service:update:)"));
}

// Thousands of beats of the application's subscription over fixtures: the histories stop at their caps and
// the sampler holds only what lives.
TEST(MeasuringLoop, MemoryStaysFlatOverManyBeats)
{
    FakeProc proc;
    proc.meminfo("MemTotal: 1000 kB\nMemFree: 100 kB\nActive: 200 kB\nInactive: 300 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
    FakeProc::write(proc.procPath() + "/stat", "cpu  1 2 3 4 0 0 0 0 0 0\ncpu0 1 2 3 4 0 0 0 0 0 0\n");
    for (int pid = 10; pid < 40; ++pid)
        proc.put({.pid = pid, .ppid = pid == 10 ? 1 : 10, .comm = "p"});
    ProcessActivitySampler::Options o;
    o.root = platform::SystemRoot(proc.root());
    o.applicationDirs = {proc.root()};
    auto sampler = std::make_shared<ProcessActivitySampler>(o);
    // Both process monitors get this one source, so they draw on a single sampler and its counts
    // at the end cover the whole run.
    struct Source final : ProcessActivitySource {
        std::shared_ptr<ProcessActivitySampler> s;
        std::shared_ptr<ProcessSample> getTaskActivity(bool e) override { return s->getTaskActivity(e); }
        TaskInfo taskInfo(int32_t pid) override { return s->taskInfo(pid); }
    };
    auto source = std::make_shared<Source>();
    source->s = sampler;
    const platform::SystemRoot root(proc.root());
    Rig rig([&](DaemonService s) -> std::unique_ptr<MonitorServiceBase> {
        switch (s) {
        case DaemonService::cpu: return std::make_unique<CPUManager>(root);
        case DaemonService::ram: return std::make_unique<RAMManager>(root, 1 << 20);
        case DaemonService::processCPUUsage: return std::make_unique<ProcessCPUManager>(source);
        case DaemonService::processRAMUsage: return std::make_unique<ProcessRAMManager>(source, 1 << 20);
        default: return nullptr;
        }
    });
    rig.loop.setSubscription(0, MavrelServiceManager::applicationSubscription());
    rig.loop.waitForSubscriptions();
    int kept = -1;
    for (int beat = 1; beat <= 5000; ++beat) {
        if (beat % 100 == 0) {
            // Processes come and go; pids are reused by new processes.
            const int pid = 10 + beat / 100 % 30;
            // Beat 100 replaces pid 11, beat 2900 pid 39 and beat 3000 pid 10, so by then all 30
            // have been replaced. The start time, 1000 + beat against the default 100, marks a new
            // process under an old pid, and the number of directories stays at 30.
            proc.put({.pid = pid, .ppid = 10, .comm = "p", .utime = uint64_t(beat), .starttime = uint64_t(1000 + beat)});
        }
        auto h = rig.timer->handler;
        rig.loop.queue().sync([&] { h(); });
        // The baseline after ten replacements. A descriptor left open for a replaced process in
        // the next 4000 beats would make the final count differ.
        if (beat == 1000)
            kept = sampler->keptDescriptors();
        if (beat % 500 == 0)
            rig.histories.waitUntilIdle();
    }
    rig.histories.waitUntilIdle();
    const auto h = rig.histories.histories();
    EXPECT_EQ(h->cpuReports.size(), 200u);
    EXPECT_EQ(h->ramReports.size(), 200u);
    EXPECT_EQ(h->processCPUReports.size(), 200u);
    EXPECT_EQ(h->processRAMReports.size(), 200u);
    EXPECT_EQ(sampler->trackedProcessCount(), 30u);
    EXPECT_EQ(sampler->keptDescriptors(), kept);
    // The predicate is never true, so this runs main events for 50 ms and lets queued
    // announcements arrive while the rig still exists.
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(50));
}
