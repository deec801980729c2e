/*
 * Checks how MonitorServiceManager turns service reports into readings on widget entries, and
 * which services it keeps running. A Machine supplies the device lists that the entries are laid
 * out from. Most tests pass a report straight to update, which takes effect before it returns, and
 * look at the result through entry; a batch given to receive waits for the main thread, so
 * drainMain must run first. The fixture swaps in a log sink for the length of each test. The last
 * two tests attach the manager to a ServiceManager whose monitors stay silent, and ask which
 * services are running as the shown statistics change.
 */
#include "mavrel/monitor/services/MonitorServiceManager.h"
#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/platform/smc/SmcTransport.h"
#include "mavrel/sensors/SensorManager.h"

#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <mutex>

using namespace mavrel;
using tolvane::Json;
using S = WidgetStatistic;

namespace {
// Several passes rather than one, so that work posted while an earlier pass ran still gets its
// turn. It does not wait for events that another thread has yet to post.
void drainMain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class Lines final : public tolvane::LogSink {
public:
    void write(const tolvane::LogRecord& r) override
    {
        std::lock_guard lock(m);
        lines << r.line;
    }
    // Hands over the lines and leaves the list empty, so each check sees only what was logged
    // since the last take.
    QStringList take()
    {
        std::lock_guard lock(m);
        return std::exchange(lines, {});
    }
    std::mutex m;
    QStringList lines;
};

// The device sources a test can change. gpus and network are shared with the manager and battery
// can still send after it is built, but sensors starts out null and is copied by sources(), so a
// test that needs it must set it before that call.
struct Machine {
    std::shared_ptr<FixtureGPUList> gpus = std::make_shared<FixtureGPUList>();
    std::shared_ptr<FixtureNetworkInterfaceList> network = std::make_shared<FixtureNetworkInterfaceList>();
    tolvane::Subject<bool> battery;
    tolvane::Published<std::vector<std::shared_ptr<Drive>>> drives;
    std::shared_ptr<SensorManager> sensors;

    MonitorDeviceSources sources(int cores)
    {
        MonitorDeviceSources s;
        s.physicalCoreNumber = cores;
        s.sensorManager = sensors;
        s.gpuList = gpus;
        s.batteryPresence = battery.publisher();
        s.drives = drives.publisher();
        s.networkList = network;
        return s;
    }
};

class MonitorServiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override { previous = tolvane::AppLogger::setSink(log); }
    void TearDown() override { tolvane::AppLogger::setSink(previous); }

    // Throws when the statistic has no table or the index is past its end. The result is null for
    // an entry of another type, which is why the network test does its own casts.
    std::shared_ptr<WidgetValueData> entry(const MonitorServiceManager& m, S s, int index)
    {
        return std::dynamic_pointer_cast<WidgetValueData>(m.data().at(s).at(index));
    }

    std::shared_ptr<Lines> log = std::make_shared<Lines>();
    std::shared_ptr<tolvane::LogSink> previous;
    Machine machine;
};

// Beats come only when a test fires them; the monitors report nothing.
class StillTimer final : public HeartbeatTimer {
public:
    // The handler is dropped, so no beat can run through this timer.
    void setEventHandler(std::function<void()>) override {}
    void resume() override {}
    void suspend() override {}
};

// One type serves for all services: it never yields a report, so its report type does not come
// into play. The loop only needs a monitor to run.
class SilentMonitor final : public MonitorService<ProcessCPUReport> {
public:
    std::optional<ProcessCPUReport> getUpdate(MonitorServicePropertiesCache&) override { return std::nullopt; }
};

ServiceManagerEnvironment silentEnvironment()
{
    ServiceManagerEnvironment env;
    env.timers = [](double, tolvane::SerialQueue&, double) -> std::shared_ptr<HeartbeatTimer> { return std::make_shared<StillTimer>(); };
    env.monitors = [](DaemonService) -> std::unique_ptr<MonitorServiceBase> { return std::make_unique<SilentMonitor>(); };
    return env;
}

// Gives each core the same sample, which the tests read back as a fraction of 0.4, for a single
// core and for the total alike.
Json cpuReport(int cores, double t)
{
    std::vector<CPUUsageSample> samples;
    for (int i = 0; i < cores; ++i)
        samples.emplace_back(30, 10, 60, 0);
    return Json(CPUUsageReport(samples, t));
}
} // namespace

// Narrowing the tracked set from four statistics to two clears the two that left and logs one line
// for each, plus one for the new set, which makes three. A changed set also signals for
// registration again; passing the same set twice neither logs nor signals.
TEST_F(MonitorServiceManagerTest, TrackingEmptiesWhatIsNoLongerShown)
{
    MonitorServiceManager m(nullptr, machine.sources(2), [] { return 1.0; });
    int signals = 0;
    auto sub = m.needsDaemonRegistration().sink([&](const tolvane::Unit&) { ++signals; });
    m.updateTracking({S::cpuUsage, S::ramWired, S::processCPUUsage, S::batteryCycles});
    EXPECT_EQ(signals, 1);
    m.update(DaemonService::processCPUUsage, Json(ProcessCPUReport{{{0.5, TaskInfo{"/bin/a", "/bin/a", "a", {}}}}, 3}));
    ASSERT_TRUE(entry(m, S::processCPUUsage, 0)->lastReading());
    log->take();

    m.updateTracking({S::cpuUsage, S::ramWired});
    EXPECT_FALSE(entry(m, S::processCPUUsage, 0)->lastReading());
    EXPECT_EQ(m.dataCount(S::processCPUUsage), 15); // the entries stay, only their histories go
    const QStringList lines = log->take();
    ASSERT_EQ(lines.size(), 3);
    // A statistic without a table on this machine still has its line.
    EXPECT_TRUE(lines.filter("Cleared data object for processCPUUsage.").size() == 1);
    EXPECT_TRUE(lines.filter("Cleared data object for batteryCycles.").size() == 1);
    EXPECT_TRUE(lines.last().contains(R"(Update tracked stats: ["cpuUsage", "ramWired"])"));
    EXPECT_EQ(signals, 2);

    m.updateTracking({S::cpuUsage, S::ramWired});
    EXPECT_TRUE(log->take().isEmpty());
    EXPECT_EQ(signals, 2);
}

// The CPU report has lost its total, so it fails to decode: that costs one log line and leaves
// cpuUsage without a reading, while the RAM report of the same batch still lands. The unknown key
// 99 adds no such line.
TEST_F(MonitorServiceManagerTest, BatchesAreDecodedOnTheMainThreadReportByReport)
{
    ServiceManagerEnvironment env;
    ServiceManager loop(env);
    MonitorServiceManager m(&loop, machine.sources(10));
    Json noTotal = cpuReport(8, 1);
    noTotal.erase("total");
    RAMUsageReport ram;
    ram.ramUsage.wired = 2147483648ull;
    ram.ramUsage.wiredFraction = 0.25;
    ram.timestamp = 9;
    m.receive(std::make_shared<const ServiceBatch>(ServiceBatch{{int(DaemonService::cpu), noTotal}, {int(DaemonService::ram), Json(ram)}, {99, Json::object()}}), {});
    EXPECT_FALSE(entry(m, S::ramWired, 0)->lastReading()); // nothing happens on the caller's thread
    drainMain();
    const auto wired = entry(m, S::ramWired, 0)->lastReading();
    ASSERT_TRUE(wired);
    EXPECT_EQ(wired->value, 2147483648.0);
    EXPECT_EQ(wired->fraction, 0.25f);
    EXPECT_FALSE(entry(m, S::cpuUsage, 0)->lastReading());
    EXPECT_EQ(log->take().filter("update(for:update:)").size(), 1);

    // Eight cores reach entries 0 to 7 of ten.
    m.update(DaemonService::cpu, cpuReport(8, 2));
    EXPECT_EQ(entry(m, S::cpuCore, 7)->lastReading()->fraction, 0.4f);
    EXPECT_FALSE(entry(m, S::cpuCore, 8)->lastReading());
    EXPECT_EQ(entry(m, S::cpuUsage, 0)->lastReading()->fraction, 0.4f);
}

TEST_F(MonitorServiceManagerTest, CompressedMemoryAndSwapOnlyWhereTheyExist)
{
    // Without zswap nothing compresses memory, and without swap there is no swap file: no reading, so the rows are
    // left out rather than "Zero KB".
    for (const bool known : {false, true}) {
        // A new manager for each pass, so that the second does not start with readings from the
        // first.
        MonitorServiceManager m(nullptr, machine.sources(2), [] { return 1.0; });
        RAMUsageReport ram;
        ram.ramUsage.compressedKnown = known;
        ram.ramUsage.active = 1000;
        ram.swapUsage = known ? SwapUsageSample(4096, 1024, 3072) : SwapUsageSample();
        ram.timestamp = 3;
        m.update(DaemonService::ram, Json(ram));
        EXPECT_TRUE(entry(m, S::ramActive, 0)->lastReading());
        // The compressed amount itself is not set in either pass: the flag decides whether there
        // is a reading, not the size.
        EXPECT_EQ(entry(m, S::ramCompressed, 0)->lastReading().has_value(), known);
        EXPECT_EQ(entry(m, S::ramCompressed, 0)->formattedValue().has_value(), known);
        EXPECT_EQ(entry(m, S::memorySwapFile, 0)->lastReading().has_value(), known);
    }
}

// Twenty processes are ranked from 0.20 down to 0.01 but the table has 15 rows, so p14 is the last
// one shown. A row stands for a rank, not a process, so a new report replaces what it holds and a
// shorter report empties the rows beyond its end.
TEST_F(MonitorServiceManagerTest, RankedRowsHoldTheirCurrentProcessOnly)
{
    MonitorServiceManager m(nullptr, machine.sources(1));
    ProcessCPUReport twenty;
    for (int i = 0; i < 20; ++i)
        twenty.topTasks.push_back({0.01 * (20 - i), TaskInfo{"/bin/p" + QString::number(i), "", "p" + QString::number(i), {}}});
    twenty.timestamp = 1;
    m.update(DaemonService::processCPUUsage, Json(twenty));
    EXPECT_EQ(m.data().at(S::processCPUUsage).at(14)->title(), "p14");

    ProcessCPUReport ten = twenty;
    ten.topTasks.resize(10);
    ten.timestamp = 2;
    m.update(DaemonService::processCPUUsage, Json(ten));
    const auto row0 = entry(m, S::processCPUUsage, 0);
    // One reading after two reports, even though p0 held the first row in both.
    EXPECT_EQ(row0->readings().size(), 1u);
    EXPECT_EQ(row0->id(), "/bin/p0");
    // Rows 10 to 14 no longer name a process that dropped out.
    for (int i = 10; i < 15; ++i)
        EXPECT_FALSE(entry(m, S::processCPUUsage, i)->lastReading()) << i;

    ProcessRAMReport ram;
    // One RAM report fills two tables, each from its own ranking, so the first rows can name
    // different processes: a in one, b in the other.
    ram.memoryUsages = {{300, 0.3, TaskInfo{"/bin/a", "", "a", {}}}};
    ram.realMemoryUsages = {{900, 0.9, TaskInfo{"/bin/b", "", "b", {}}}};
    m.update(DaemonService::processRAMUsage, Json(ram));
    EXPECT_EQ(entry(m, S::processRAMUsage, 0)->lastReading()->value, 300.0);
    EXPECT_EQ(m.data().at(S::processRAMRealUsage).at(0)->title(), "b");
}

TEST_F(MonitorServiceManagerTest, GPUPowerAndBatteryReadings)
{
    machine.gpus->set({{"GPU A", 11}, {"GPU B", 22}});
    MonitorServiceManager m(nullptr, machine.sources(1), [] { return 43200.0; });
    // Run before the first report so that the GPU list can reach the manager. Entries follow the
    // order of the list: id 11 is entry 0 and id 22 is entry 1.
    drainMain();
    GPUUsageReport gpu;
    gpu.samples[22] = GPUUsageSample{0.5, std::nullopt, std::nullopt, 0.25, 0.75, 65};
    gpu.samples[99] = GPUUsageSample{1, std::nullopt, std::nullopt, 1, 1, 1}; // no such GPU
    gpu.timestamp = 5;
    m.update(DaemonService::gpuUsage, Json(gpu));
    EXPECT_FALSE(entry(m, S::gpuUsage, 0)->lastReading());
    const auto temperature = entry(m, S::gpuTemperature, 1)->lastReading();
    ASSERT_TRUE(temperature);
    EXPECT_EQ(temperature->value, 65.0);
    // The fraction is the temperature over 100: 65 gives 0.65.
    EXPECT_FLOAT_EQ(*temperature->fraction, 0.65f);
    const auto clock = entry(m, S::gpuCoreClock, 1)->lastReading();
    EXPECT_EQ(clock->fraction, 0.25f);
    // There is a reading here, but its value is empty, because the sample came without that
    // figure. GPU A, which had no sample at all, has no reading. The uptime and wake reason checks
    // below rest on the same difference.
    EXPECT_FALSE(entry(m, S::gpuMemoryUsage, 1)->lastReading()->value);

    PowerReport power;
    power.sleepReason = SleepReason::clamshell;
    power.timestamp = 7;
    m.update(DaemonService::power, Json(power));
    EXPECT_FALSE(entry(m, S::uptime, 0)->lastReading()->value);
    EXPECT_EQ(entry(m, S::sleepReason, 0)->lastReading()->stringValue, "Lid Close");
    EXPECT_FALSE(entry(m, S::wakeReason, 0)->lastReading()->stringValue);

    // Announces a battery before its report is sent, since its entries depend on one being
    // present.
    machine.battery.send(true);
    drainMain();
    Battery battery;
    battery.charge.percentage = 80;
    m.update(DaemonService::battery, Json(battery));
    EXPECT_EQ(entry(m, S::batteryCharge, 0)->lastReading()->timestamp, 43200.0); // the time of handling
    EXPECT_FALSE(entry(m, S::batteryCycles, 0)->lastReading()->value);
}

TEST_F(MonitorServiceManagerTest, SensorReadingsStayAtTheirOwnEntries)
{
    machine.sensors = SensorManager::create(std::make_shared<platform::KeySourceSmcTransport>(platform::loadFixtureSmcSource(
                                                QStringLiteral(MAVREL_FIXTURES_DIR "/sensors/smc-intel.json"))),
                                            SMCMachineFlags{false, true}, false);
    // The sensors must be loaded and in place before sources() copies the pointer into the
    // manager's device list.
    machine.sensors->load();
    MonitorServiceManager m(nullptr, machine.sources(1));
    drainMain();
    // A group with at least three known sensors; the middle one has no reading.
    for (const auto& [group, keys] : machine.sensors->groupedTemperatureSensors()) {
        const auto sensors = machine.sensors->sensors(keys);
        if (sensors.size() < 3)
            continue;
        SensorReport r;
        r.temperatureReadings[sensors[0].id()] = 40;
        // Only the first and third sensors report. The third must keep entry 2 and not move up
        // into the gap, and 60 degrees gives a fraction of 0.6. One group is enough, so the test
        // returns after the first that fits.
        r.temperatureReadings[sensors[2].id()] = 60;
        r.timestamp = 3;
        m.update(DaemonService::sensors, Json(r));
        const auto s = temperatureStatistic(group);
        EXPECT_EQ(entry(m, s, 0)->lastReading()->value, 40.0);
        EXPECT_FALSE(entry(m, s, 1)->lastReading());
        EXPECT_EQ(entry(m, s, 2)->lastReading()->value, 60.0);
        EXPECT_FLOAT_EQ(*entry(m, s, 2)->lastReading()->fraction, 0.6f);
        return;
    }
    GTEST_SKIP() << "the fixture has no group of three sensors";
}

// A reading joins two sources: the address comes from the interface list and the link quality from
// the report, as 80 on the service entry and as 0.8 on the interface entry. eth0 has no wireless
// state, yet it still gets a reading with the report's timestamp, only without the wireless
// figures.
TEST_F(MonitorServiceManagerTest, NetworkReadingsFollowTheActiveInterfaces)
{
    MonitorNetworkInterface wifi;
    wifi.bsdName = "wlan0";
    wifi.type = MonitorNetworkInterfaceType::wifi;
    wifi.active = true;
    wifi.activeService = MonitorNetworkService{"Home", {"192.168.1.2"}, {"255.255.255.0"}, "192.168.1.1", std::nullopt};
    MonitorNetworkInterface wired;
    wired.bsdName = "eth0";
    wired.type = MonitorNetworkInterfaceType::ethernet;
    wired.active = true;
    machine.network->set({wifi, wired});
    MonitorServiceManager m(nullptr, machine.sources(1));
    drainMain();
    NetworkServiceReport r;
    r.wirelessStates["wlan0"] = WirelessState{-50, -90, 40, 80, 433};
    r.timestamp = 4;
    m.update(DaemonService::networkService, Json(r));
    const auto service = std::dynamic_pointer_cast<NetworkServiceWidgetData>(m.data().at(S::networkService).at(0))->lastReading();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->localIP, "192.168.1.2");
    EXPECT_EQ(service->linkQuality, 80);
    const auto itf = std::dynamic_pointer_cast<NetworkInterfaceWidgetData>(m.data().at(S::networkInterface).at(0))->lastReading();
    EXPECT_FLOAT_EQ(*itf->linkQuality, 0.8f);
    const auto plain = std::dynamic_pointer_cast<NetworkInterfaceWidgetData>(m.data().at(S::networkInterface).at(1))->lastReading();
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->rssi);
    EXPECT_EQ(plain->timestamp, 4.0);
}

// The application's subscription leaves the energy ranking out; a status item or panel that shows it gets it
// measured for as long as it is on screen.
TEST_F(MonitorServiceManagerTest, AShownEnergyRankingIsMeasured)
{
    ServiceManager loop(silentEnvironment());
    loop.setOnDemand(MavrelServiceManager::processServices());
    loop.setSubscription(0, MavrelServiceManager::applicationSubscription());
    // Subscription changes take effect later on the loop's side, so this waits for them first and
    // then reads the running set on the loop's own queue, where it cannot change meanwhile.
    auto running = [&loop](DaemonService service) {
        loop.waitForSubscriptions();
        bool yes = false;
        loop.queue().sync([&] { yes = loop.runningServices().count(service) == 1; });
        return yes;
    };
    {
        MonitorServiceManager m(&loop, machine.sources(2), [] { return 1.0; });
        struct Step {
            std::set<S> shown;
            bool energy;
            bool cpu;
        };
        // Showing any process list lets the process services of the application's subscription
        // run, so processCPUUsage runs even when only the energy ranking is shown. The energy
        // service is not in that subscription and runs only while its own ranking is shown.
        // cpuUsage is no process list and starts neither.
        const std::vector<Step> steps{{{S::processEnergyUsage}, true, true},
                                      {{S::cpuUsage}, false, false},
                                      {{S::processCPUUsage}, false, true},
                                      {{S::processCPUUsage, S::processEnergyUsage}, true, true},
                                      {{S::processEnergyUsage}, true, true}};
        for (size_t i = 0; i < steps.size(); ++i) {
            m.updateShown(steps[i].shown);
            EXPECT_EQ(running(DaemonService::processEnergyUsage), steps[i].energy) << "step " << i;
            EXPECT_EQ(running(DaemonService::processCPUUsage), steps[i].cpu) << "step " << i;
        }
    }
    EXPECT_FALSE(running(DaemonService::processEnergyUsage)); // the monitor's subscription ended with it
}

// Tracking and showing are separate: updateTracking says which statistics keep a history,
// updateShown which are on screen. The application's subscription includes the process services,
// but setOnDemand holds them back until a process list is shown.
TEST_F(MonitorServiceManagerTest, ProcessServicesRunOnlyWhileAProcessListIsOnScreen)
{
    ServiceManager loop(silentEnvironment());
    loop.setOnDemand(MavrelServiceManager::processServices());
    loop.setSubscription(0, MavrelServiceManager::applicationSubscription());
    MonitorServiceManager m(&loop, machine.sources(2), [] { return 1.0; });
    auto processesRun = [&loop] {
        loop.waitForSubscriptions();
        bool running = false;
        loop.queue().sync([&] { running = loop.runningServices().count(DaemonService::processCPUUsage) == 1; });
        return running;
    };
    const std::set<S> strip{S::cpuUsage, S::ramAvailable};
    std::set<S> panel = strip;
    panel.insert(S::processCPUUsage);
    m.updateTracking(panel);
    EXPECT_FALSE(processesRun()); // tracked, but the panel is closed

    struct Step {
        std::set<S> shown;
        bool runs;
    };
    // Covers a repeated set, a change from one process list to another without a gap, an empty
    // screen, and opening again after closing.
    const std::vector<Step> steps{{strip, false}, {panel, true}, {panel, true}, {{S::processRAMUsage}, true},
                                  {{S::processEnergyUsage}, true}, {strip, false}, {{}, false}, {panel, true}, {strip, false}};
    for (size_t i = 0; i < steps.size(); ++i) {
        m.updateShown(steps[i].shown);
        EXPECT_EQ(processesRun(), steps[i].runs) << "step " << i;
    }

    // Shown again later, the list starts empty instead of showing processes as they were when it closed.
    m.updateShown(panel);
    m.update(DaemonService::processCPUUsage, Json(ProcessCPUReport{{{0.5, TaskInfo{"/bin/a", "/bin/a", "a", {}}}}, 3}));
    ASSERT_TRUE(entry(m, S::processCPUUsage, 0)->lastReading());
    // Hiding the list drops its readings although the statistic stays tracked. The rows and the
    // tracked set are left as they were.
    m.updateShown(strip);
    EXPECT_FALSE(entry(m, S::processCPUUsage, 0)->lastReading());
    EXPECT_EQ(m.dataCount(S::processCPUUsage), 15); // the rows stay laid out
    EXPECT_TRUE(m.trackedStatistics().count(S::processCPUUsage));
}
