// Cost of the measuring loop on this machine: a beat of the application's subscription, each monitor alone,
// and one process sample, with many processes alive (MAVREL_BENCH_CHILDREN, 500 by default).
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/monitor/services/PowerMonitor.h"
#include "mavrel/monitor/services/ProcessMonitors.h"
#include "mavrel/monitor/services/RAMMonitor.h"
#include "mavrel/monitor/services/ServiceManager.h"
#include "mavrel/sensors/SensorMonitor.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/storage/StorageServices.h"
#include "mavrel/storagesmart/DriveHealthSmartReader.h"
#include "mavrel/system/CPUUsage.h"
#include "mavrel/system/Power.h"
#include "tolvane/ProcessStat.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mavrel;

namespace {
// Sleeping children, so the process table is as full as a busy desktop's; they go with the benchmark.
struct SleepingChildren {
    std::vector<pid_t> pids;
    explicit SleepingChildren(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::pause();
                ::_exit(0);
            }
            if (pid > 0)
                pids.push_back(pid);
        }
    }
    ~SleepingChildren()
    {
        for (pid_t pid : pids)
            ::kill(pid, SIGKILL);
        for (pid_t pid : pids)
            ::waitpid(pid, nullptr, 0);
    }
};

void manyProcesses()
{
    static SleepingChildren children(std::atoi(std::getenv("MAVREL_BENCH_CHILDREN") ? std::getenv("MAVREL_BENCH_CHILDREN") : "500"));
}

class ManualTimer final : public HeartbeatTimer {
public:
    void setEventHandler(std::function<void()> h) override { handler = std::move(h); }
    void resume() override {}
    void suspend() override {}
    std::function<void()> handler;
};

struct Sink final : ServiceBatchReceiver {
    size_t reports = 0;
    void receive(const ServiceBatchPtr& batch, const std::vector<int>&) override { reports += batch->size(); }
};

// The benchmark program's own hardware models, made on first use and kept for the process.
HardwareModels& machine()
{
    static auto* models = new HardwareModels();
    return *models;
}

template <class Monitor>
void runMonitor(benchmark::State& state, Monitor& monitor, bool withDrives = false)
{
    MonitorServicePropertiesCache cache;
    if (withDrives) {
        machine().storage().processInitialDisks();
        cache.drives.set(machine().storage().drives.value());
    }
    // The report as the loop takes it, never encoded on the way.
    monitor.getReport(cache);
    cache.empty();
    for (auto _ : state) {
        benchmark::DoNotOptimize(monitor.getReport(cache));
        cache.empty();
    }
}
} // namespace

// The application's subscription over a whole 48-beat cycle; the time shown is per beat.
static void BM_LoopBeatOfDefaultSubscription(benchmark::State& state)
{
    std::shared_ptr<ManualTimer> timer;
    auto env = ServiceManagerEnvironment::application(machine(), processActivityOf(std::make_shared<ProcessActivitySampler>(ProcessActivitySampler::Options{})));
    env.timers = [&](double, tolvane::SerialQueue&, double) {
        timer = std::make_shared<ManualTimer>();
        return timer;
    };
    ServiceManager loop(env);
    Sink sink;
    loop.addReceiver(&sink);
    loop.setSubscription(0, MavrelServiceManager::applicationSubscription());
    loop.waitForSubscriptions();
    for (auto _ : state) {
        // The beat runs on the benchmark's thread here, so its CPU time is counted.
        timer->handler();
    }
    loop.setSubscription(0, {});
    state.counters["reports/beat"] = benchmark::Counter(double(sink.reports), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoopBeatOfDefaultSubscription)->Iterations(480);

static void BM_MonitorCPU(benchmark::State& state)
{
    CPUManager m;
    runMonitor(state, m);
}
BENCHMARK(BM_MonitorCPU);

static void BM_MonitorRAM(benchmark::State& state)
{
    RAMManager m;
    runMonitor(state, m);
}
BENCHMARK(BM_MonitorRAM);

static void BM_MonitorPower(benchmark::State& state)
{
    PowerManager m;
    runMonitor(state, m);
}
BENCHMARK(BM_MonitorPower);

static void BM_MonitorBattery(benchmark::State& state)
{
    TempBatteryMonitor m(machine().power());
    runMonitor(state, m);
}
BENCHMARK(BM_MonitorBattery);

static void BM_MonitorSensors(benchmark::State& state)
{
    SensorMonitor m;
    runMonitor(state, m);
}
BENCHMARK(BM_MonitorSensors);

static void BM_MonitorStorageStatistics(benchmark::State& state)
{
    StorageStatisticsManager m(machine().storage().diskManagement());
    runMonitor(state, m, true);
}
BENCHMARK(BM_MonitorStorageStatistics);

static void BM_MonitorStorageUsage(benchmark::State& state)
{
    StorageUsageManager m;
    runMonitor(state, m, true);
}
BENCHMARK(BM_MonitorStorageUsage);

static void BM_MonitorStorageSmart(benchmark::State& state)
{
    StorageSmartManager m(machine().storage().diskManagement(), makeDriveHealthSmartReader());
    runMonitor(state, m, true);
}
BENCHMARK(BM_MonitorStorageSmart);

static void BM_MonitorProcessCPU(benchmark::State& state)
{
    manyProcesses();
    ProcessCPUManager m(processActivityOf(std::make_shared<ProcessActivitySampler>(ProcessActivitySampler::Options{})));
    runMonitor(state, m);
}
BENCHMARK(BM_MonitorProcessCPU);

static void BM_MonitorProcessRAM(benchmark::State& state)
{
    manyProcesses();
    ProcessRAMManager m(processActivityOf(std::make_shared<ProcessActivitySampler>(ProcessActivitySampler::Options{})));
    runMonitor(state, m);
}
BENCHMARK(BM_MonitorProcessRAM);

static void BM_MonitorProcessEnergy(benchmark::State& state)
{
    manyProcesses();
    ProcessEnergyManager m(processActivityOf(std::make_shared<ProcessActivitySampler>(ProcessActivitySampler::Options{})));
    runMonitor(state, m);
}
BENCHMARK(BM_MonitorProcessEnergy);

// One sample of every process, as the process monitors take it once per beat: without and with the energy
// counters (the same work as a tool that shows everything).
static void BM_ProcessSample(benchmark::State& state)
{
    manyProcesses();
    const bool energy = state.range(0) != 0;
    ProcessActivitySampler sampler(ProcessActivitySampler::Options{});
    sampler.getTaskActivity(energy);
    size_t groups = 0;
    for (auto _ : state) {
        auto s = sampler.getTaskActivity(energy);
        groups = s->size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["processes"] = double(sampler.trackedProcessCount());
    state.counters["groups"] = double(groups);
    state.counters["kept"] = double(sampler.keptDescriptors());
}
BENCHMARK(BM_ProcessSample)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Parsing one /proc/<pid>/stat line, as the sampler does for a process that ran (a name with blanks and
// parentheses).
static void BM_ParsePidStat(benchmark::State& state)
{
    const std::string line = "48213 (Web Content (x)) S 48120 2215 2215 0 -1 4194560 1284377 0 412 0 98231 12877 0 0 20 0 31 0 "
                             "1204377 3281084416 101223 18446744073709551615 1 1 0 0 0 0 0 4096 17663 0 0 0 17 5 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    uint64_t sum = 0;
    for (auto _ : state) {
        const auto st = tolvane::parseProcessStatLine(line);
        sum += st ? st->stat.utime + st->stat.rss : 0;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ParsePidStat);
