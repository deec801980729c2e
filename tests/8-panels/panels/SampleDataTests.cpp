/*
 * Checks the sample readings, titles and icons that the monitor editor previews with. The first
 * two tests build a provider on default-constructed device sources, with a counter in place of
 * randomness, and read its tables, which are keyed by statistic and then by entry index. The last
 * test assembles hardware models from fixtures and one fixed GPU, runs main events until the
 * provider's tables fill, and compares them with what the network list describes for the same
 * hardware.
 */
#include "mavrel/monitor/panels/MonitorEditorDataProvider.h"

#include "mavrel/graphics/GPUManager.h"
#include "mavrel/graphics/PCIDatabase.h"
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/monitor/data/NetworkWidgetData.h"
#include "mavrel/network/NetworkManager.h"
#include "mavrel/platform/disks/DiskManagement.h"
#include "mavrel/platform/network/NetworkPlatform.h"
#include "mavrel/sensors/SensorManager.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/system/SystemInfo.h"
#include "mavrel/system/SystemPlatform.h"
#include "tolvane/Dispatch.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// The using-declarations make the populate methods callable from a test, which can then pass its
// own counts and interface lists with no device behind them.
class Exposed : public MonitorEditorDataProvider {
public:
    using MonitorEditorDataProvider::MonitorEditorDataProvider;
    using MonitorEditorDataProvider::populateIndexedData;
    using MonitorEditorDataProvider::populateNetworkInterfaceData;
    using MonitorEditorDataProvider::populateNetworkServiceData;
};

// The provider holds a reference to the caller's counter through the lambda, so the counter has to
// be declared before the provider and outlive it.
std::unique_ptr<Exposed> make(int& next)
{
    MonitorEditorDataProvider::Options o;
    // Gives 0, 1 and so on up to 9, then 0 again, so the samples are the same on each run.
    o.randomTenth = [&next] { return next++ % 10; };
    QImage app(4, 4, QImage::Format_ARGB32);
    app.fill(Qt::red);
    o.appIcon = app;
    return std::make_unique<Exposed>(MonitorDeviceSources{}, o);
}

// A missing statistic or index throws from at() and fails the test. An entry of another type comes
// back as null, so the statistic asked for must be one whose entries are WidgetValueData.
std::shared_ptr<WidgetValueData> value(const WidgetDataProvider& p, WidgetStatistic s, int index)
{
    return std::dynamic_pointer_cast<WidgetValueData>(p.data().at(s).at(index));
}

} // namespace

TEST(SampleData, HistoriesAreAHundredReadingsEndingAtHalfScale)
{
    int next = 0;
    auto p = make(next);
    const auto cpu = value(*p, WidgetStatistic::cpuUsage, 0);
    ASSERT_EQ(cpu->readings().size(), 100u);
    EXPECT_FLOAT_EQ(*cpu->readings().back().fraction, 0.5f);
    // CPU usage has a maximum of 1, so value and fraction are the same number here, unlike wired
    // RAM below.
    EXPECT_DOUBLE_EQ(*cpu->readings().back().value, 0.5);
    EXPECT_DOUBLE_EQ(*cpu->readings()[3].value, double(*cpu->readings()[3].fraction));
    // The margin absorbs float rounding at the 0.9 ceiling.
    for (const auto& r : cpu->readings())
        EXPECT_LE(*r.fraction, 0.9f + 1e-6f);
    EXPECT_EQ(cpu->title(), widgetStatistic::title(WidgetStatistic::cpuUsage));

    struct Case {
        WidgetStatistic statistic;
        double maximum;
    };
    for (const auto& c : {Case{WidgetStatistic::cpuUsage, 1}, Case{WidgetStatistic::fanSpeed, 1000}, Case{WidgetStatistic::ramWired, 1073741824.0},
                          Case{WidgetStatistic::storageUsage, 256000000000.0}})
        EXPECT_EQ(MonitorEditorDataProvider::sampleMaximum(c.statistic), c.maximum) << widgetStatistic::rawValue(c.statistic).toStdString();
    // Half of the 1073741824 maximum is 536870912, so the value is the closing fraction of 0.5
    // scaled up.
    const auto ram = value(*p, WidgetStatistic::ramWired, 0);
    EXPECT_DOUBLE_EQ(*ram->readings().back().value, 536870912.0);
}

TEST(SampleData, NumberedEntriesIconsAndNetworkSamples)
{
    int next = 0;
    auto p = make(next);
    // A count of 3 fills indexes 0 to 2, while titles count from one, so index 2 is titled #3.
    p->populateIndexedData(WidgetStatistic::processCPUUsage, 3);
    const auto& table = p->data().at(WidgetStatistic::processCPUUsage);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(value(*p, WidgetStatistic::processCPUUsage, 2)->title(), widgetStatistic::title(WidgetStatistic::processCPUUsage) + " #3");
    EXPECT_TRUE(value(*p, WidgetStatistic::processCPUUsage, 0)->icon());
    EXPECT_FALSE(value(*p, WidgetStatistic::cpuUsage, 0)->icon());

    MonitorNetworkInterface wired;
    wired.bsdName = "eth0";
    wired.displayName = QString("Ethernet");
    wired.hardwareDisplayName = QString("Intel I219");
    wired.macAddress = QString("00:11:22:33:44:55");
    wired.hasService = true; // configured, though not the primary service
    MonitorNetworkInterface loopback; // the network model gives loopback no service: it is no network service
    loopback.bsdName = "lo";
    loopback.displayName = QString("Loopback");
    MonitorNetworkInterface wifi;
    wifi.bsdName = "wlan0";
    wifi.displayName = QString("Wi-Fi");
    // With an active service the entry takes the service's name, Home; the wired interface has
    // none set and falls back to its display name, Ethernet.
    MonitorNetworkService home;
    home.name = QString("Home");
    wifi.activeService = home;
    // Service entries keep the position of their interface in the list passed in. Loopback is
    // skipped but still uses up index 1, so Wi-Fi stays at 2.
    p->populateNetworkServiceData({wired, loopback, wifi});
    p->populateNetworkInterfaceData({wired, wifi});
    const auto services = p->data().at(WidgetStatistic::networkService);
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services.at(0)->title(), "Ethernet");
    EXPECT_FALSE(services.count(1));
    EXPECT_EQ(services.at(2)->title(), "Home");
    const auto service = std::dynamic_pointer_cast<NetworkServiceWidgetData>(services.at(0));
    EXPECT_EQ(service->readings().back().localIP, "123.123.1.123");
    const auto iface = std::dynamic_pointer_cast<NetworkInterfaceWidgetData>(p->data().at(WidgetStatistic::networkInterface).at(0));
    // Interface entries are titled by the hardware name, where the service entry for the same
    // interface used the display name.
    EXPECT_EQ(iface->title(), "Intel I219");
    EXPECT_EQ(iface->macAddress(), "00:11:22:33:44:55");
}

// The editor's previews follow the machine's own graphics and network lists, as the live panels do: a wired
// machine's interface and its service, and its GPU, instead of "Missing data".
TEST(SampleData, TheMachinesGraphicsAndNetworkReachTheEditor)
{
    auto network = platform::makeFixtureNetworkPlatform(QStringLiteral(MAVREL_FIXTURES_DIR "/network/wired-nm"));
    platform::ScopedNetworkPlatform scope(network.platform);
    QTemporaryDir files;
    auto disks = std::make_shared<platform::FixtureDiskBackend>(tolvane::Json::object());
    HardwareModels::Makers makers;
    makers.systemInfo = [] { return SystemInfo::build(SystemPlatform::fromFixtureFile(QStringLiteral(MAVREL_FIXTURES_DIR "/system/notebook-arm.json"))); };
    makers.sensors = [] { return SensorManager::create(nullptr, SMCMachineFlags{}, false); };
    // This maker and the network one capture locals by reference, so the directory, disks and
    // network fixture are declared before the hardware models and destroyed after them.
    makers.storage = [&] {
        StorageManager::Options o;
        o.fileRoot = files.path();
        return std::make_unique<StorageManager>(disks->diskManagement(), disks, o);
    };
    makers.network = [&] {
        NetworkManager::Options o;
        o.printLine = [](const QString&) {};
        return std::make_unique<NetworkManager>(network.platform, o);
    };
    makers.pciNames = [] { return PCIDatabase::builtIn(); };
    GPUDeviceHandle gpu;
    gpu.registryID = 3;
    gpu.name = QStringLiteral("Radeon Pro 5500M");
    makers.gpus = [gpu](HardwareModels& bundle) {
        return std::make_unique<MavrelGPUManager>(std::make_shared<FixedGPUDeviceSource>(std::vector<GPUDeviceHandle>{gpu}), bundle.pciNames());
    };
    HardwareModels hardware(std::move(makers));

    const auto editor = MonitorEditorDataProvider::machine(hardware);
    // The lambda returns by value, so each call is a fresh snapshot; a single copy taken before
    // the wait would never show entries that arrive later.
    const auto tables = [&] { return editor->data(); };
    ASSERT_TRUE(tolvane::processMainEventsUntil(
        [&] {
            // One snapshot serves all three checks, and count() comes before at() because at()
            // would throw for a statistic not yet filled.
            const auto all = tables();
            for (WidgetStatistic s : {WidgetStatistic::networkService, WidgetStatistic::networkInterface, WidgetStatistic::gpuUsage})
                if (!all.count(s) || all.at(s).empty())
                    return false;
            return true;
        },
        std::chrono::seconds(20)));

    // What the live panel shows for the same machine: its active interfaces as the network list describes them.
    std::vector<MonitorNetworkInterface> active;
    // Null entries and inactive interfaces are left out, in list order, so that position i here
    // matches index i in the editor's interface table.
    for (const auto& i : hardware.network().interfaces.value())
        if (i && i->active())
            active.push_back(MachineNetworkInterfaceList::describe(*i));
    const auto all = tables();
    const auto& services = all.at(WidgetStatistic::networkService);
    const auto& interfaces = all.at(WidgetStatistic::networkInterface);
    ASSERT_EQ(interfaces.size(), active.size());
    // Stays -1 if enp3s0 is not among the active interfaces, which stops the test before the value
    // is used as an index.
    int wired = -1;
    for (size_t i = 0; i < active.size(); ++i) {
        const auto iface = std::dynamic_pointer_cast<NetworkInterfaceWidgetData>(interfaces.at(int(i)));
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->title(), active[i].hardwareDisplayName);
        EXPECT_EQ(iface->macAddress(), active[i].macAddress);
        if (active[i].bsdName == QStringLiteral("enp3s0"))
            wired = int(i);
    }
    // The wired interface has its service; loopback, no service, has none.
    ASSERT_GE(wired, 0);
    ASSERT_TRUE(active[size_t(wired)].activeService);
    ASSERT_EQ(services.size(), 1u);
    // The service is looked up by its interface's position, so this also proves that the single
    // entry belongs to the wired interface and not to another one.
    EXPECT_EQ(services.at(wired)->title(), active[size_t(wired)].activeService->name);
    ASSERT_EQ(all.at(WidgetStatistic::gpuUsage).size(), 1u);
    EXPECT_EQ(all.at(WidgetStatistic::gpuUsage).at(0)->title(), QStringLiteral("Radeon Pro 5500M"));
    // The wait does not cover gpuTemperature, so this relies on it being filled by the time the
    // three awaited tables are.
    EXPECT_EQ(all.at(WidgetStatistic::gpuTemperature).size(), 1u);
}
