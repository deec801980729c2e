#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/monitor/services/ServiceManager.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <future>
#include <limits>
#include <string>

using namespace mavrel;
using tolvane::Json;
using F = StatisticUpdateFrequency;

namespace {

// Beats are fired by the test, on the heartbeat queue as the real timer would.
class ManualHeartbeatTimer final : public HeartbeatTimer {
public:
    void setEventHandler(std::function<void()> h) override { handler = std::move(h); }
    void resume() override { resumed = true; }
    void suspend() override { resumed = false; }
    std::function<void()> handler;
    bool resumed = false;
};

struct Counted {
    int runs = 0;
    double value = 1;
    bool report = true;
};

struct Value {
    double value = 0;
};
void to_json(Json& j, const Value& v) { j = Json{{"value", v.value}}; }
void from_json(const Json& j, Value& v) { v.value = j.at("value").get<double>(); }

class CountingMonitor final : public MonitorService<Value> {
public:
    explicit CountingMonitor(std::shared_ptr<Counted> c) : c_(std::move(c)) {}
    std::optional<Value> getUpdate(MonitorServicePropertiesCache& cache) override
    {
        ++c_->runs;
        cache.processStatistics = std::make_shared<ProcessSample>();
        if (!c_->report)
            return std::nullopt;
        return Value{c_->value};
    }

private:
    std::shared_ptr<Counted> c_;
};

struct Recorder final : public ServiceBatchReceiver {
    void receive(const ServiceBatchPtr& batch, const std::vector<int>&) override { batches.push_back(*batch); }
    std::vector<ServiceBatch> batches;
};

struct Harness {
    std::map<DaemonService, std::shared_ptr<Counted>> counts;
    std::vector<std::shared_ptr<ManualHeartbeatTimer>> timers;
    int created = 0;
    std::unique_ptr<ServiceManager> loop;
    Recorder first, second;

    std::vector<double> intervals;

    Harness()
    {
        for (auto s : daemonService::allCases())
            counts[s] = std::make_shared<Counted>();
        ServiceManagerEnvironment env;
        env.timers = [this](double interval, tolvane::SerialQueue&, double leeway) -> std::shared_ptr<HeartbeatTimer> {
            intervals.push_back(interval);
            EXPECT_DOUBLE_EQ(leeway, 0.2);
            auto t = std::make_shared<ManualHeartbeatTimer>();
            timers.push_back(t);
            return t;
        };
        env.monitors = [this](DaemonService s) -> std::unique_ptr<MonitorServiceBase> {
            ++created;
            return std::make_unique<CountingMonitor>(counts[s]);
        };
        loop = std::make_unique<ServiceManager>(env);
        loop->addReceiver(&first);
        loop->addReceiver(&second);
    }
    void beat()
    {
        auto h = timers.back()->handler;
        loop->queue().sync([&] { h(); });
    }
    std::set<int> keys(const ServiceBatch& b) const
    {
        std::set<int> out;
        for (const auto& [k, v] : b)
            out.insert(k);
        return out;
    }
    int64_t cycles() { int64_t c = 0; loop->queue().sync([&] { c = loop->updateCycles(); }); return c; }
};

std::set<int> raw(std::initializer_list<DaemonService> services)
{
    std::set<int> out;
    for (auto s : services)
        out.insert(int(s));
    return out;
}
} // namespace

TEST(ServiceManager, ApplicationSubscriptionFollowsTheWorkedBeatNumbers)
{
    Harness h;
    h.loop->setSubscription(0, MavrelServiceManager::applicationSubscription());
    h.loop->waitForSubscriptions();
    EXPECT_EQ(h.cycles(), 0); // the full beat ran at once
    ASSERT_EQ(h.first.batches.size(), 1u);
    EXPECT_EQ(h.first.batches[0].size(), 12u);
    EXPECT_FALSE(h.first.batches[0].count(int(DaemonService::processEnergyUsage)));
    EXPECT_FALSE(h.first.batches[0].count(int(DaemonService::networkService)));
    EXPECT_TRUE(h.timers.back()->resumed);

    const std::set<int> twoBeat = raw({DaemonService::gpuStatistics, DaemonService::gpuUsage, DaemonService::ram, DaemonService::cpu,
                                       DaemonService::storageStatistics, DaemonService::sensors});
    std::set<int> four = twoBeat;
    four.insert(int(DaemonService::processCPUUsage));
    four.insert(int(DaemonService::processRAMUsage));
    std::set<int> six = twoBeat;
    six.insert(int(DaemonService::battery));

    // Nothing is due on odd seconds: the timer fires every two, and each of its beats has work.
    ASSERT_EQ(h.intervals.size(), 1u);
    EXPECT_DOUBLE_EQ(h.intervals[0], 2.0);
    h.beat(); // second 2
    EXPECT_EQ(h.keys(h.first.batches.back()), twoBeat);
    EXPECT_EQ(h.cycles(), 2);
    h.beat(); // 4
    EXPECT_EQ(h.keys(h.first.batches.back()), four);
    h.beat(); // 6
    EXPECT_EQ(h.keys(h.first.batches.back()), six);
    for (int b = 8; b <= 12; b += 2)
        h.beat();
    EXPECT_EQ(h.first.batches.back().size(), 12u);
    EXPECT_EQ(h.first.batches.size(), 7u); // one per beat, none empty
    // Each batch went to both receivers.
    ASSERT_EQ(h.first.batches.size(), h.second.batches.size());
    for (size_t i = 0; i < h.first.batches.size(); ++i)
        for (const auto& [service, report] : h.first.batches[i])
            EXPECT_EQ(report.encoded(), h.second.batches[i].at(service).encoded());
    // Every due service ran once per beat: CPU on seconds 48, 2, 4, …, 12.
    EXPECT_EQ(h.counts[DaemonService::cpu]->runs, 7);
}

TEST(ServiceManager, TheTimerSleepsUntilTheNextBeatWithWork)
{
    // The timer's interval is the greatest common divisor of the wanted beat counts, in seconds.
    struct Case {
        ServiceSubscription wanted;
        double interval;
    };
    const std::vector<Case> cases{
        {{{DaemonService::cpu, {F::fast}}, {DaemonService::ram, {F::medium}}}, 2},
        {{{DaemonService::cpu, {F::slow}}, {DaemonService::ram, {F::verySlow}}}, 6},
        {{{DaemonService::cpu, {F::medium, F::slow}}}, 2},
        {{{DaemonService::cpu, {F::ultraSlow}}}, 48},
        {{{DaemonService::cpu, {F::fast}}, {DaemonService::ram, {F::veryFast}}}, 1},
    };
    for (const auto& c : cases) {
        Harness h;
        h.loop->setSubscription(0, c.wanted);
        h.loop->waitForSubscriptions();
        ASSERT_FALSE(h.intervals.empty());
        EXPECT_DOUBLE_EQ(h.intervals.back(), c.interval);
        // Over two full cycles each service runs as often as at one beat a second, and a beat without work
        // happens only where the counts share no step (every fourth and sixth second: none on the tenth).
        h.first.batches.clear();
        const int beats = int(96 / c.interval);
        for (int b = 0; b < beats; ++b)
            h.beat();
        int secondsWithWork = 0;
        for (int second = 1; second <= 96; ++second) {
            bool any = false;
            for (const auto& [service, frequencies] : c.wanted)
                for (auto f : frequencies)
                    any = any || second % statisticUpdateFrequency::cycleCount(f) == 0;
            secondsWithWork += any;
        }
        EXPECT_EQ(h.first.batches.size(), size_t(secondsWithWork));
        for (const auto& [service, frequencies] : c.wanted) {
            int expected = 0;
            for (int second = 1; second <= 96; ++second)
                for (auto f : frequencies)
                    if (second % statisticUpdateFrequency::cycleCount(f) == 0) {
                        ++expected;
                        break;
                    }
            EXPECT_EQ(h.counts[service]->runs, 1 + expected) << int(service);
        }
        EXPECT_EQ(h.cycles(), 0);
    }
    // A second subscriber that wants more often wakes the loop more often.
    Harness h;
    h.loop->setSubscription(0, {{DaemonService::cpu, {F::verySlow}}});
    h.loop->waitForSubscriptions();
    h.loop->setSubscription(1, {{DaemonService::ram, {F::fast}}});
    h.loop->waitForSubscriptions();
    EXPECT_EQ(h.intervals, (std::vector<double>{12, 2}));
}

TEST(ServiceManager, CounterWrapsAtFortyEightAndEachServiceRunsOncePerBeat)
{
    Harness h;
    // One service wanted at 2 and 6 beats, another at 1 and at 48.
    h.loop->setSubscription(0, {{DaemonService::cpu, {F::fast, F::slow}}, {DaemonService::ram, {F::veryFast}}, {DaemonService::power, {F::ultraSlow}}});
    h.loop->waitForSubscriptions();
    for (int b = 1; b <= 96; ++b)
        h.beat();
    EXPECT_EQ(h.counts[DaemonService::ram]->runs, 97);
    EXPECT_EQ(h.counts[DaemonService::power]->runs, 3); // first beat, then beats 48 and 96
    EXPECT_EQ(h.counts[DaemonService::cpu]->runs, 1 + 48); // every even beat, once
    EXPECT_EQ(h.cycles(), 0);
}

TEST(ServiceManager, TwoSubscribersGetTheirOwnBatchesFromOneRun)
{
    Harness h;
    h.loop->setSubscription(1, {{DaemonService::cpu, {F::fast}}});
    h.loop->waitForSubscriptions();
    h.loop->setSubscription(2, {{DaemonService::cpu, {F::medium}}});
    h.loop->waitForSubscriptions();
    h.first.batches.clear();
    const int before = h.counts[DaemonService::cpu]->runs;
    h.beat(); // second 2: subscriber 1 only
    EXPECT_EQ(h.first.batches.size(), 1u);
    h.beat(); // 4: both, one run
    EXPECT_EQ(h.first.batches.size(), 3u);
    EXPECT_EQ(h.counts[DaemonService::cpu]->runs - before, 2);
}

TEST(ServiceManager, SilentReportsAreLeftOutOfTheBatch)
{
    Harness h;
    h.counts[DaemonService::cpu]->report = false;
    h.counts[DaemonService::ram]->value = std::numeric_limits<double>::quiet_NaN();
    h.counts[DaemonService::battery]->value = 3;
    h.loop->setSubscription(0, {{DaemonService::cpu, {F::veryFast}}, {DaemonService::ram, {F::veryFast}}, {DaemonService::battery, {F::veryFast}}});
    h.loop->waitForSubscriptions();
    ASSERT_EQ(h.first.batches.size(), 1u);
    // Reports go on as values: one with a number JSON cannot hold is refused only where it would be encoded.
    EXPECT_EQ(h.keys(h.first.batches[0]), raw({DaemonService::ram, DaemonService::battery}));
    EXPECT_EQ(h.first.batches[0].at(int(DaemonService::battery)).encoded(), (Json{{"value", 3.0}}));
    EXPECT_TRUE(std::isnan(h.first.batches[0].at(int(DaemonService::ram)).as<Value>()->value));
    MonitorServicePropertiesCache cache;
    EXPECT_FALSE(CountingMonitor(h.counts[DaemonService::ram]).getEncodedUpdate(cache));

    h.counts[DaemonService::battery]->report = false;
    h.counts[DaemonService::ram]->report = false;
    h.beat();
    ASSERT_EQ(h.first.batches.size(), 2u);
    EXPECT_TRUE(h.first.batches[1].empty()); // due services that all gave nothing: an empty batch
}

TEST(ServiceManager, EmptySubscriptionStopsAndARestartMakesFreshMonitors)
{
    Harness h;
    const ServiceSubscription wanted{{DaemonService::cpu, {F::fast}}};
    h.loop->setSubscription(0, wanted);
    h.loop->waitForSubscriptions();
    EXPECT_EQ(h.created, 1);
    h.loop->setSubscription(0, wanted); // same map: same monitor, counter back to 47 and a full beat
    h.loop->waitForSubscriptions();
    EXPECT_EQ(h.created, 1);
    EXPECT_EQ(h.counts[DaemonService::cpu]->runs, 2);
    EXPECT_EQ(h.timers.size(), 2u);

    h.loop->setSubscription(0, {});
    h.loop->waitForSubscriptions();
    bool running = true;
    std::set<DaemonService> services;
    h.loop->queue().sync([&] {
        running = h.loop->isRunning();
        services = h.loop->runningServices();
    });
    EXPECT_FALSE(running);
    EXPECT_TRUE(services.empty());
    EXPECT_FALSE(h.timers.back()->resumed);

    h.loop->setSubscription(0, wanted);
    h.loop->waitForSubscriptions();
    EXPECT_EQ(h.created, 2);
}

// A loop of counting monitors whose drive list the test sends.
ServiceManagerEnvironment drivesEnvironment(Harness& h, tolvane::Subject<ServiceManagerEnvironment::DriveList>& drives)
{
    ServiceManagerEnvironment env;
    env.timers = [](double, tolvane::SerialQueue&, double) { return std::make_shared<ManualHeartbeatTimer>(); };
    env.monitors = [&h](DaemonService s) -> std::unique_ptr<MonitorServiceBase> { return std::make_unique<CountingMonitor>(h.counts[s]); };
    env.drives = [&drives] { return drives.publisher(); };
    return env;
}

namespace {
// A monitor whose first run waits until the test lets it go.
class GatedMonitor final : public MonitorService<Value> {
public:
    explicit GatedMonitor(std::shared_future<void> gate) : gate_(std::move(gate)) {}
    std::optional<Value> getUpdate(MonitorServicePropertiesCache&) override
    {
        // The bound only keeps a broken loop from hanging the suite; the test fails on it below.
        if (gate_.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            timedOut = true;
        return Value{1};
    }
    std::shared_future<void> gate_;
    std::atomic<bool> timedOut{false};
};
} // namespace

TEST(ServiceManager, SubscribingDoesNotWaitForTheFirstBeat)
{
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    GatedMonitor* monitor = nullptr;
    ServiceManagerEnvironment env;
    env.timers = [](double, tolvane::SerialQueue&, double) { return std::make_shared<ManualHeartbeatTimer>(); };
    env.monitors = [&](DaemonService) -> std::unique_ptr<MonitorServiceBase> {
        auto m = std::make_unique<GatedMonitor>(gate);
        monitor = m.get();
        return m;
    };
    ServiceManager loop(env);
    Recorder recorder;
    loop.addReceiver(&recorder);
    // The first beat is held inside the monitor: a subscription that waited for it would not return here.
    loop.setSubscription(0, {{DaemonService::cpu, {F::fast}}});
    release.set_value();
    loop.waitForSubscriptions();
    ASSERT_TRUE(monitor);
    EXPECT_FALSE(monitor->timedOut);
    ASSERT_EQ(recorder.batches.size(), 1u); // the first beat still ran, once the monitor was let go
    EXPECT_TRUE(recorder.batches[0].count(int(DaemonService::cpu)));
    loop.setSubscription(0, {});
    loop.removeReceiver(&recorder);
}

TEST(ServiceManager, CacheIsEmptiedAfterEveryBeatButKeepsDeviceLists)
{
    Harness h;
    tolvane::Subject<ServiceManagerEnvironment::DriveList> drives;
    const ServiceManagerEnvironment env = drivesEnvironment(h, drives);
    ServiceManager loop(env);
    loop.setSubscription(0, {{DaemonService::cpu, {F::fast}}});
    loop.waitForSubscriptions();
    bool sampleKept = true;
    loop.queue().sync([&] { sampleKept = static_cast<bool>(loop.propertiesCache().processStatistics); });
    EXPECT_FALSE(sampleKept);

    drives.send({std::shared_ptr<Drive>()});
    drives.send({}); // an empty list never clears the cache's
    size_t count = 0;
    loop.queue().sync([&] { count = loop.propertiesCache().drives.value().size(); });
    EXPECT_EQ(count, 1u);
}

TEST(ServiceManager, FirstDriveListMeasuresStorageUsageAtOnce)
{
    // The full first beat runs before the drive list arrives; storage usage is next due twelve beats later.
    Harness h;
    tolvane::Subject<ServiceManagerEnvironment::DriveList> drives;
    const ServiceManagerEnvironment env = drivesEnvironment(h, drives);
    Recorder recorder; // outlives the loop
    ServiceManager loop(env);
    loop.addReceiver(&recorder);
    loop.setSubscription(0, {{DaemonService::storageUsage, {F::verySlow}}, {DaemonService::cpu, {F::fast}}});
    loop.waitForSubscriptions();
    const auto& storage = *h.counts[DaemonService::storageUsage];
    EXPECT_EQ(storage.runs, 1);
    const size_t afterFirstBeat = recorder.batches.size();

    drives.send({std::shared_ptr<Drive>()});
    loop.queue().sync([] {});
    EXPECT_EQ(storage.runs, 2);
    ASSERT_EQ(recorder.batches.size(), afterFirstBeat + 1);
    EXPECT_EQ(h.keys(recorder.batches.back()), raw({DaemonService::storageUsage}));

    // Later lists only refresh the cache.
    drives.send({std::shared_ptr<Drive>(), std::shared_ptr<Drive>()});
    loop.queue().sync([] {});
    EXPECT_EQ(storage.runs, 2);
    EXPECT_EQ(recorder.batches.size(), afterFirstBeat + 1);
}

TEST(ServiceManager, NetworkListWaitsForServicesAndGPUObserverFollowsTheGPUServices)
{
    Harness h;
    tolvane::Subject<ServiceManagerEnvironment::InterfaceList> interfaces;
    tolvane::Subject<int> services;
    int observers = 0;
    std::weak_ptr<void> observer;
    ServiceManagerEnvironment env;
    env.timers = [&](double, tolvane::SerialQueue&, double) { return std::make_shared<ManualHeartbeatTimer>(); };
    env.monitors = [&](DaemonService s) -> std::unique_ptr<MonitorServiceBase> { return std::make_unique<CountingMonitor>(h.counts[s]); };
    env.interfaces = [&] { return interfaces.publisher(); };
    env.networkServiceCount = [&] { return services.publisher(); };
    env.gpuObserver = [&](MonitorServicePropertiesCache&, tolvane::SerialQueue& queue) -> std::shared_ptr<void> {
        EXPECT_TRUE(queue.isCurrent());
        ++observers;
        auto o = std::make_shared<int>(0);
        observer = o;
        return o;
    };
    ServiceManager loop(env);
    auto interfacesInCache = [&] {
        size_t n = 0;
        loop.queue().sync([&] { n = loop.propertiesCache().networkInterfaces.value().size(); });
        return n;
    };

    loop.setSubscription(0, {{DaemonService::cpu, {F::fast}}});
    loop.waitForSubscriptions();
    EXPECT_EQ(observers, 0);
    interfaces.send({std::shared_ptr<NetworkInterface>(), std::shared_ptr<NetworkInterface>()});
    EXPECT_EQ(interfacesInCache(), 0u); // no service list yet
    services.send(1);
    EXPECT_EQ(interfacesInCache(), 2u);
    interfaces.send({});
    EXPECT_EQ(interfacesInCache(), 2u);

    loop.setSubscription(0, {{DaemonService::gpuUsage, {F::fast}}});
    loop.waitForSubscriptions();
    loop.setSubscription(1, {{DaemonService::gpuStatistics, {F::fast}}});
    loop.waitForSubscriptions();
    EXPECT_EQ(observers, 1);
    EXPECT_FALSE(observer.expired());
    loop.setSubscription(0, {});
    loop.waitForSubscriptions();
    loop.setSubscription(1, {});
    loop.waitForSubscriptions();
    EXPECT_TRUE(observer.expired());
}

namespace {
// Sends one piece of main-thread work per batch, named after itself, as the application's receivers do.
struct MainThreadSender final : public ServiceBatchReceiver {
    MainThreadSender(char name, std::string& ran) : name_(name), ran_(ran) {}
    void receive(const ServiceBatchPtr&, const std::vector<int>&) override
    {
        mainAfterBeat([this] { ran_.push_back(name_); });
    }
    char name_;
    std::string& ran_;
};

// Counts the queued deliveries the application object gets (each one wakes the GUI thread).
struct DeliveryCounter final : public QObject {
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            ++deliveries;
        return false;
    }
    int deliveries = 0;
};
} // namespace

TEST(ServiceManager, EveryReceiverOfABeatReachesTheMainThreadInOneDelivery)
{
    ASSERT_TRUE(QCoreApplication::instance());
    QCoreApplication::processEvents();
    Harness h;
    std::string ran;
    MainThreadSender a('a', ran), b('b', ran);
    h.loop->addReceiver(&a);
    h.loop->addReceiver(&b);
    h.loop->setSubscription(0, {{DaemonService::cpu, {F::veryFast}}});
    h.loop->waitForSubscriptions();
    DeliveryCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    QCoreApplication::processEvents(); // the first beat's
    counter.deliveries = 0;
    ran.clear();
    for (int beat = 0; beat < 3; ++beat)
        h.beat();
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&counter);
    // Three beats of two receivers: three deliveries, each receiver's work in the order the receivers were added.
    EXPECT_EQ(counter.deliveries, 3);
    EXPECT_EQ(ran, "ababab");

    // Outside a beat the work is queued at once.
    mainAfterBeat([&ran] { ran.push_back('x'); });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, "abababx");
    h.loop->setSubscription(0, {});
    h.loop->waitForSubscriptions();
    h.loop->removeReceiver(&a);
    h.loop->removeReceiver(&b);
}

// Services on demand run only while something that shows them holds a demand; the rest of the beat is unchanged
// and the heartbeat is not restarted for them.
TEST(ServiceManager, OnDemandServicesRunOnlyWhileDemanded)
{
    Harness h;
    const auto processes = MavrelServiceManager::processServices();
    auto processRuns = [&] { return h.counts[DaemonService::processCPUUsage]->runs + h.counts[DaemonService::processRAMUsage]->runs; };
    auto delivered = [&](DaemonService s) { return h.first.batches.back().count(int(s)) == 1; };
    auto running = [&](DaemonService s) {
        bool r = false;
        h.loop->queue().sync([&] { r = h.loop->runningServices().count(s) == 1; });
        return r;
    };
    h.loop->setOnDemand(processes);
    h.loop->setSubscription(0, MavrelServiceManager::applicationSubscription());
    h.loop->waitForSubscriptions();
    ASSERT_EQ(h.first.batches.size(), 1u); // the full first beat, without the process services
    EXPECT_TRUE(delivered(DaemonService::cpu));
    EXPECT_FALSE(delivered(DaemonService::processCPUUsage));
    EXPECT_FALSE(running(DaemonService::processCPUUsage));
    h.beat(); // second 2
    h.beat(); // second 4: the process services would be due
    EXPECT_TRUE(delivered(DaemonService::cpu));
    EXPECT_FALSE(delivered(DaemonService::processRAMUsage));
    EXPECT_EQ(processRuns(), 0);

    // Two views show processes: they are sampled at once (rates need a reading before), delivered on the very
    // next beat though not due on it, then at their own frequency again.
    auto shown = h.loop->demand(processes);
    auto alsoShown = h.loop->demand(processes);
    h.loop->waitForSubscriptions();
    EXPECT_TRUE(running(DaemonService::processCPUUsage));
    EXPECT_EQ(processRuns(), 2); // one reading each, not one per demand
    EXPECT_EQ(h.first.batches.size(), 3u); // nothing delivered before the beat
    EXPECT_EQ(h.timers.size(), 1u);
    h.beat(); // second 6
    EXPECT_TRUE(delivered(DaemonService::processCPUUsage));
    EXPECT_TRUE(delivered(DaemonService::processRAMUsage));
    EXPECT_TRUE(h.second.batches.back().count(int(DaemonService::processCPUUsage)));
    EXPECT_EQ(processRuns(), 4);
    h.beat(); // second 8
    EXPECT_TRUE(delivered(DaemonService::processCPUUsage));
    EXPECT_EQ(processRuns(), 6);
    h.beat(); // second 10: not due, and no longer new
    EXPECT_FALSE(delivered(DaemonService::processCPUUsage));
    EXPECT_EQ(processRuns(), 6);

    // One view goes: the other still holds them.
    shown.reset();
    h.loop->waitForSubscriptions();
    h.beat(); // second 12
    EXPECT_TRUE(delivered(DaemonService::processCPUUsage));
    EXPECT_EQ(processRuns(), 8);

    // The last goes: they stop, and the rest goes on on the same timer.
    alsoShown.reset();
    h.loop->waitForSubscriptions();
    EXPECT_FALSE(running(DaemonService::processCPUUsage));
    h.beat();
    h.beat(); // second 16
    EXPECT_TRUE(delivered(DaemonService::cpu));
    EXPECT_FALSE(delivered(DaemonService::processCPUUsage));
    EXPECT_EQ(processRuns(), 8);
    EXPECT_EQ(h.timers.size(), 1u);

    // Demanded again: a fresh reading at once, which the next beat's rates build on.
    auto again = h.loop->demand(processes);
    h.loop->waitForSubscriptions();
    EXPECT_EQ(processRuns(), 10);
    bool sampleKept = true;
    h.loop->queue().sync([&] { sampleKept = static_cast<bool>(h.loop->propertiesCache().processStatistics); });
    EXPECT_FALSE(sampleKept); // the beat takes a sample of its own
    h.beat(); // second 18
    EXPECT_TRUE(delivered(DaemonService::processCPUUsage));
    again.reset();

    // A demand that outlives the loop is let go quietly.
    auto late = h.loop->demand(processes);
    h.loop.reset();
    late.reset();
}
