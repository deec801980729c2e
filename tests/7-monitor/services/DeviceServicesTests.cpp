// One beat of the GPU and network services over the fixture machines, from the real device lists through the
// loop into the widget entries of the monitor.
#include "mavrel/graphics/GPUManager.h"
#include "mavrel/graphics/PCIDatabase.h"
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/monitor/services/MonitorServiceManager.h"
#include "mavrel/network/NetworkManager.h"
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/platform/SystemRoot.h"
#include "mavrel/platform/graphics/Graphics.h"
#include "mavrel/platform/network/NetworkPlatform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace mavrel;
using S = WidgetStatistic;
using F = StatisticUpdateFrequency;

namespace {

// Replaces the heartbeat with one that runs only on demand. It stores the handler for Loop::beat()
// to call, and resume() and suspend() do nothing, so no beat happens by the passing of time.
class FakeTimer final : public HeartbeatTimer {
public:
    void setEventHandler(std::function<void()> h) override { handler = std::move(h); }
    void resume() override {}
    void suspend() override {}
    std::function<void()> handler;
};

// Runs the main thread's events until `done` holds (or a generous bound passes).
bool drainUntil(const std::function<bool()>& done)
{
    // Each round handles events for at most 10 ms and then sleeps 5 ms, so giving up takes roughly
    // 10 to 30 seconds. The condition is evaluated repeatedly and should have no side effects.
    for (int i = 0; i < 2000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!done())
            QThread::msleep(5);
    }
    // Evaluated once more, so a condition that came true in the last round still counts.
    return done();
}

// Owns a ServiceManager that is driven by hand. The manager is declared last and therefore
// destroyed first, while the models and the timer still exist. Its callbacks capture this, so a
// Loop has to stay at its address.
struct Loop {
    // The table's monitors over models of their own (the services below ask nothing of them).
    HardwareModels hardware;
    std::shared_ptr<FakeTimer> timer;
    std::unique_ptr<ServiceManager> manager;

    explicit Loop(ServiceManagerEnvironment env)
    {
        // Handing out the timer also stores it in the member, which is how beat() reaches the
        // handler that the manager installed.
        env.timers = [this](double, tolvane::SerialQueue&, double) -> std::shared_ptr<HeartbeatTimer> {
            timer = std::make_shared<FakeTimer>();
            return timer;
        };
        env.monitors = [this](DaemonService s) { return ServiceManager::serviceType(s, hardware); };
        manager = std::make_unique<ServiceManager>(std::move(env));
    }
    // Two beats: a fast service is due on every other one.
    void beat()
    {
        // Requires that the manager has already asked for its timer. Both calls run synchronously
        // on the manager's queue, so the work done by the handler itself is finished on return;
        // delivery to the main thread may still be pending.
        auto h = timer->handler;
        manager->queue().sync([&] { h(); });
        manager->queue().sync([&] { h(); });
    }
    // Evaluates f on the manager's queue, where the cache is used, and hands the result out by
    // value. T must be default constructible, and f should return a copy, not a pointer into the
    // cache.
    template <class T>
    T read(const std::function<T(MonitorServicePropertiesCache&)>& f)
    {
        T out{};
        manager->queue().sync([&] { out = f(manager->propertiesCache()); });
        return out;
    }
};

// Supplies the device sources of a MonitorServiceManager. No test sends a battery or drive value,
// so only the GPU or network list passed to sources() varies, and the list a test does not need is
// null.
struct Devices {
    tolvane::Subject<bool> battery;
    tolvane::Published<std::vector<std::shared_ptr<Drive>>> drives;
    MonitorDeviceSources sources(std::shared_ptr<MonitorGPUList> gpus, std::shared_ptr<MonitorNetworkInterfaceList> network)
    {
        MonitorDeviceSources s;
        s.physicalCoreNumber = 1;
        s.gpuList = std::move(gpus);
        s.batteryPresence = battery.publisher();
        s.drives = drives.publisher();
        s.networkList = std::move(network);
        return s;
    }
};

std::shared_ptr<WidgetValueData> valueEntry(const MonitorServiceManager& m, S s, int index)
{
    // The cast gives null if the entry holds another kind of data, and callers use the result
    // without checking, so S must be a statistic with plain values.
    return std::dynamic_pointer_cast<WidgetValueData>(m.data().at(s).at(index));
}

} // namespace

TEST(DeviceServices, OneBeatOfTheFixtureGPUs)
{
    platform::graphics::registerGraphicsRegistryProvider();
    platform::ScopedPlatformContext machine(
        platform::PlatformContext::makeLinux(platform::SystemRoot(QStringLiteral(MAVREL_FIXTURES_DIR "/graphics/machine"))));

    {
        ServiceManagerEnvironment env;
        env.gpuObserver = [](MonitorServicePropertiesCache& cache, tolvane::SerialQueue& queue) -> std::shared_ptr<void> {
            // The observer and the list below each open their own device source over the same
            // fixture. The test uses one index for both, so the two must list the GPUs in the same
            // order.
            return std::make_shared<MonitorServiceGPUObserver>(cache, queue, GPUDeviceSource::machine(PCIDatabase::builtIn()));
        };
        Loop loop(std::move(env));
        Devices devices;
        auto gpus = std::make_shared<MachineGPUList>(std::make_shared<GPUManager>(GPUDeviceSource::machine(PCIDatabase::builtIn())));
        MonitorServiceManager monitor(loop.manager.get(), devices.sources(gpus, nullptr), [] { return 100.0; });

        // Declared before the subscription that writes to it, so it also outlives that
        // subscription.
        std::vector<MonitorGPUDevice> listed;
        auto sub = gpus->devices().receiveOnMain().sink([&](const std::vector<MonitorGPUDevice>& l) { listed = l; });
        loop.manager->setSubscription(0, {{DaemonService::gpuUsage, {F::fast}}, {DaemonService::gpuStatistics, {F::fast}}});
        loop.manager->waitForSubscriptions();
        // Three results arrive separately: the list on the main thread, the cache on the manager's
        // queue and the widget entries. Beating before all three hold four GPUs could leave a card
        // without a reading.
        ASSERT_TRUE(drainUntil([&] {
            return listed.size() == 4
                && loop.read<size_t>([](MonitorServicePropertiesCache& c) { return c.gpus.size(); }) == 4
                && monitor.data().count(S::gpuUsage) && monitor.data().at(S::gpuUsage).size() == 4;
        }));

        loop.beat();
        // The card is found by name because its position is not fixed. The -1 is stopped by the
        // check below before it can serve as an index.
        int amd = -1;
        for (size_t i = 0; i < listed.size(); ++i)
            if (listed[i].name.startsWith(QStringLiteral("AMD")))
                amd = int(i);
        ASSERT_GE(amd, 0);
        // The beat has run, but its readings reach the entries through the main thread's events,
        // so these must be processed first.
        ASSERT_TRUE(drainUntil([&] { return bool(valueEntry(monitor, S::gpuUsage, amd)->lastReading()); }));

        EXPECT_FLOAT_EQ(*valueEntry(monitor, S::gpuUsage, amd)->lastReading()->fraction, 0.37f);
        EXPECT_EQ(valueEntry(monitor, S::gpuTemperature, amd)->lastReading()->value, 55.0);
        // 2147483648 is 2^31, one more than a signed 32-bit integer holds, so a value narrowed on
        // the way would fail here.
        EXPECT_EQ(valueEntry(monitor, S::gpuMemoryUsage, amd)->lastReading()->value, 2147483648.0);
        // The cards whose drivers give no load figure get no reading at all, not a zero.
        for (int i = 0; i < 4; ++i)
            if (i != amd) {
                EXPECT_FALSE(valueEntry(monitor, S::gpuUsage, i)->lastReading()) << listed[size_t(i)].name.toStdString();
                EXPECT_FALSE(valueEntry(monitor, S::gpuTemperature, i)->lastReading());
            }
        // Ends the subscription and waits for that to take effect before the objects of this block
        // are destroyed.
        loop.manager->setSubscription(0, {});
        loop.manager->waitForSubscriptions();
    }
}

TEST(DeviceServices, OneBeatOfTheFixtureWiFi)
{
    auto f = platform::makeFixtureNetworkPlatform(QStringLiteral(MAVREL_FIXTURES_DIR "/network/wifi-5g"));
    platform::ScopedNetworkPlatform scope(f.platform);
    NetworkManager::Options options;
    // A short debounce lets the network lists settle well within the time drainUntil() allows.
    options.debounceSeconds = 0.05;
    options.printLine = [](const QString&) {};
    NetworkManager network(f.platform, options);

    ServiceManagerEnvironment env;
    // Captures the manager by reference, which works because network is declared before the loop
    // and so is destroyed after it.
    env.interfaces = [&] { return network.interfaces.publisher(); };
    env.networkServiceCount = [&] {
        return network.services.publisher().map([](const std::vector<NetworkServicePtr>& l) { return int(l.size()); });
    };
    Loop loop(std::move(env));
    Devices devices;
    auto list = std::make_shared<MachineNetworkInterfaceList>(network);
    MonitorServiceManager monitor(loop.manager.get(), devices.sources(nullptr, list), [] { return 100.0; });
    loop.manager->setSubscription(0, {{DaemonService::networkService, {F::fast}}});
    loop.manager->waitForSubscriptions();

    // The active interfaces, in the order of the entries.
    std::vector<MonitorNetworkInterface> active;
    // Rebuilt from nothing at each delivery, so it mirrors the latest list. Inactive interfaces
    // take no number: with the first of three inactive, the third is entry 1.
    auto sub = list->interfaces().receiveOnMain().sink([&](const std::vector<MonitorNetworkInterface>& all) {
        active.clear();
        for (const auto& i : all)
            if (i.active)
                active.push_back(i);
    });
    ASSERT_TRUE(drainUntil([&] {
        return !active.empty() && !loop.read<std::vector<std::shared_ptr<NetworkInterface>>>([](MonitorServicePropertiesCache& c) {
                                       return c.networkInterfaces.value();
                                   }).empty()
            && monitor.data().count(S::networkInterface) && monitor.data().at(S::networkInterface).size() == active.size();
    }));
    int wifi = -1;
    for (size_t i = 0; i < active.size(); ++i)
        if (active[i].bsdName == QStringLiteral("wlp2s0"))
            wifi = int(i);
    ASSERT_GE(wifi, 0);
    // The fixture must really supply these two values. Otherwise the comparisons further down
    // would hold between two empty optionals and prove nothing.
    ASSERT_TRUE(active[size_t(wifi)].ssid);
    ASSERT_TRUE(active[size_t(wifi)].channel);

    loop.beat();
    // Interface and service entries are read at the same index, so both must follow the order of
    // the active interfaces.
    auto itf = std::dynamic_pointer_cast<NetworkInterfaceWidgetData>(monitor.data().at(S::networkInterface).at(wifi));
    auto service = std::dynamic_pointer_cast<NetworkServiceWidgetData>(monitor.data().at(S::networkService).at(wifi));
    ASSERT_TRUE(itf && service);
    ASSERT_TRUE(drainUntil([&] { return itf->lastReading() && service->lastReading(); }));

    const auto r = *itf->lastReading();
    EXPECT_EQ(r.rssi, -60);
    EXPECT_EQ(r.noise, -90);
    // The ratio is signal minus noise: -60 - (-90) = 30.
    EXPECT_EQ(r.signalNoiseRatio, 30);
    EXPECT_FLOAT_EQ(*r.linkQuality, 0.5f);
    EXPECT_DOUBLE_EQ(*r.transmitRate, 866.7);
    EXPECT_EQ(r.channel, active[size_t(wifi)].channel);
    EXPECT_EQ(r.bssid, active[size_t(wifi)].bssid);
    // Equality with the listed value also holds when both are empty, so presence is checked
    // separately, as it is for the mode below.
    EXPECT_TRUE(r.bssid);

    const auto s = *service->lastReading();
    EXPECT_EQ(s.ssid, active[size_t(wifi)].ssid);
    EXPECT_EQ(s.mode, active[size_t(wifi)].mode);
    EXPECT_TRUE(s.mode);
    // The service entry states the link quality in percent and the interface entry as a fraction,
    // so 50 here corresponds to 0.5 above.
    EXPECT_EQ(s.linkQuality, 50);

    // Wired or virtual interfaces carry no Wi-Fi fields.
    for (size_t i = 0; i < active.size(); ++i)
        if (int(i) != wifi) {
            auto other = std::dynamic_pointer_cast<NetworkInterfaceWidgetData>(monitor.data().at(S::networkInterface).at(int(i)));
            // The other interfaces do get a reading; only its Wi-Fi fields stay empty.
            ASSERT_TRUE(other->lastReading());
            EXPECT_FALSE(other->lastReading()->rssi);
            EXPECT_FALSE(other->lastReading()->bssid);
        }
    loop.manager->setSubscription(0, {});
    loop.manager->waitForSubscriptions();
}
