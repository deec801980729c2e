/*
 * Feeds a monitor data provider from hand-driven device lists and checks which table it lays out
 * for each statistic. The fixture's Machine holds the lists, a TestProvider subscribes to them as
 * it is constructed, and its hooks turn what the base class passes them into tables. Lists reach
 * the provider through the main event loop, so a test changes a list, drains the loop and only
 * then looks at the tables. The fixed tables are there as soon as the provider is constructed. Two
 * states are kept apart: a missing table means the hardware has not been read, an empty one means
 * it was read and nothing was found.
 */
#include "DataTestSupport.h"

#include "mavrel/monitor/data/MonitorDataProvider.h"
#include "mavrel/platform/disks/DiskManagement.h"
#include "mavrel/platform/smc/SmcTransport.h"
#include "mavrel/sensors/SensorManager.h"

using namespace mavrel;
using S = WidgetStatistic;

namespace {

// Makes entries the way the measuring side does: the count and title forms keep entries at higher indexes.
class TestProvider final : public MonitorDataProvider {
public:
    // start() has to run here and not in the base constructor: while the base is being
    // constructed, virtual calls do not reach the overrides below.
    explicit TestProvider(MonitorDeviceSources sources) : MonitorDataProvider(std::move(sources)) { start(); }
    // Logs the statistic of each hook call in order, repeats included, so tests can check both the
    // order and the number of calls. The two network hooks write nothing to it.
    std::vector<S> populated;

protected:
    using MonitorDataProvider::populateStorageData;
    // Overriding one overload hides the base's others of the same name, which is why the using
    // declaration above is needed for the four-argument call to resolve. That base form builds the
    // tree; the two empty arguments are the disk space and the health.
    void populateStorageData(const std::vector<std::shared_ptr<Drive>>& drives, WidgetStatistic statistic) override
    {
        populated.push_back(statistic);
        populateStorageData(drives, statistic, std::nullopt, std::nullopt);
    }
    // The key is the position in the list passed in, and the whole table is replaced, so a shorter
    // list leaves no old entries behind.
    void populateNetworkInterfaceData(const std::vector<MonitorNetworkInterface>& interfaces) override
    {
        Table t;
        for (size_t i = 0; i < interfaces.size(); ++i)
            t[int(i)] = NetworkInterfaceWidgetData::create(interfaces[i].hardwareDisplayName, {}, std::nullopt, interfaces[i].bsdName,
                                                           interfaces[i].type, interfaces[i].macAddress);
        setTable(S::networkInterface, std::move(t));
    }
    void populateNetworkServiceData(const std::vector<MonitorNetworkInterface>& interfaces) override
    {
        Table t;
        for (size_t i = 0; i < interfaces.size(); ++i) {
            const auto& itf = interfaces[i];
            // A named active service gives the title, otherwise the display name does. An
            // interface with the service "Wired" is titled "Wired"; wlan0 without a service is
            // titled "Display wlan0".
            const auto name = itf.activeService && itf.activeService->name ? itf.activeService->name : itf.displayName;
            t[int(i)] = NetworkServiceWidgetData::create(name, {}, std::nullopt, itf.bsdName, itf.type);
        }
        setTable(S::networkService, std::move(t));
    }
    void populateIndexedData(WidgetStatistic statistic, int count) override
    {
        populated.push_back(statistic);
        // Works on a copy of the current table, so only indexes 0 to count - 1 get fresh entries.
        // With a count of 2 over three entries, index 2 survives this call, and trimming it is
        // left to the base class.
        Table t = tableOf(statistic) ? *tableOf(statistic) : Table{};
        for (int i = 0; i < count; ++i)
            t[i] = WidgetValueData::create(statistic);
        setTable(statistic, std::move(t));
    }
    void populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& titles,
                             const std::optional<std::vector<std::optional<QImage>>>& icons) override
    {
        populated.push_back(statistic);
        // Same carry-over as in the count form: titles for two devices over a table of three leave
        // the third entry in place.
        Table t = tableOf(statistic) ? *tableOf(statistic) : Table{};
        // The icon list may be absent or shorter than the titles; an entry beyond its end simply
        // gets no icon.
        for (size_t i = 0; i < titles.size(); ++i)
            t[int(i)] = WidgetValueData::create(statistic, titles[i], {}, icons && i < icons->size() ? (*icons)[i] : std::nullopt);
        setTable(statistic, std::move(t));
    }
    void populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& values) override
    {
        populated.push_back(statistic);
        // Unlike the two forms above, this one starts from an empty table, so the values passed in
        // are all that remains.
        Table t;
        for (size_t i = 0; i < values.size(); ++i)
            t[int(i)] = WidgetValueData::create(statistic, values[i]);
        setTable(statistic, std::move(t));
    }
    void populateData(WidgetStatistic statistic) override
    {
        populated.push_back(statistic);
        // Replaces the table with one new entry at index 0. A repeated call therefore still leaves
        // a single entry, without the readings of the one before.
        setTable(statistic, {{0, WidgetValueData::create(statistic)}});
    }
};

// The hardware as a test sees it. The sources share these objects with the provider, so a change
// made here after construction still reaches it. The battery is a bare subject and has no value
// until a test sends one, whereas the drives hold a current list from the start.
struct Machine {
    std::shared_ptr<FixtureGPUList> gpus = std::make_shared<FixtureGPUList>();
    std::shared_ptr<FixtureNetworkInterfaceList> network = std::make_shared<FixtureNetworkInterfaceList>();
    tolvane::Subject<bool> battery;
    tolvane::Published<std::vector<std::shared_ptr<Drive>>> drives;
    // Null unless a test creates it, which must happen before sources() is called because the
    // pointer is copied there.
    std::shared_ptr<SensorManager> sensors;

    MonitorDeviceSources sources(std::vector<QString> cores = {}, std::optional<int> physical = std::nullopt)
    {
        MonitorDeviceSources s;
        s.coreNames = std::move(cores);
        s.physicalCoreNumber = physical;
        s.sensorManager = sensors;
        s.gpuList = gpus;
        s.batteryPresence = battery.publisher();
        // This publisher also hands a new subscriber the list already held, so drives set before
        // the provider exists still arrive. A test that needs the drives to count as unread
        // replaces it with publications().
        s.drives = drives.publisher();
        s.networkList = network;
        return s;
    }
};

// The role stays at its default, with which a disk is shown in the tree; a test changes it
// afterwards to have the disk left out.
std::shared_ptr<Disk> disk(const QString& id, const QString& name, std::vector<DiskPtr> children = {})
{
    auto d = std::make_shared<Disk>(platform::makeDiskRef(id), id);
    d->name = name;
    d->children = std::move(children);
    return d;
}

// The type shows up in the short title of the storage entry: a rotational drive reads "HDD".
std::shared_ptr<Drive> drive(const QString& id, std::vector<DiskPtr> children = {}, Drive::DriveType type = Drive::DriveType::solidState)
{
    auto d = std::make_shared<Drive>(platform::makeDiskRef(id), id);
    d->name = QStringLiteral("Drive ") + id;
    d->children = std::move(children);
    d->driveType = type;
    return d;
}

// The three names differ on purpose, so that a title in a table tells which of them it was taken
// from.
MonitorNetworkInterface interface(const QString& name, bool active, MonitorNetworkInterfaceType type = MonitorNetworkInterfaceType::wifi)
{
    MonitorNetworkInterface i;
    i.bsdName = name;
    i.displayName = QStringLiteral("Display ") + name;
    i.hardwareDisplayName = QStringLiteral("Hardware ") + name;
    i.macAddress = QStringLiteral("aa:bb:cc");
    i.type = type;
    i.active = active;
    return i;
}

// The English locale is needed because titles are compared with English text. Each test gets its
// own Machine, and it outlives the provider, which is a local of the test body.
class MonitorDataProviderTest : public data_test::EnglishLocale {
protected:
    Machine machine;
};

} // namespace

TEST_F(MonitorDataProviderTest, CreationLaysOutTheFixedTables)
{
    TestProvider p(machine.sources({QStringLiteral("Performance Core"), QStringLiteral("Efficiency Core")}));
    // Before any device list is delivered.
    const auto& data = p.data();
    // Nine single-entry load and memory tables, five for sleep and uptime, one for the cores and
    // four for processes make 19. The exact total also shows that no device table has been laid
    // out at this point.
    EXPECT_EQ(data.size(), 9u + 5u + 1u + 4u);
    for (S s : {S::cpuUsage, S::cpuSystemUsage, S::cpuUserUsage, S::memoryPressure, S::memorySwapFile, S::ramWired, S::ramActive,
                S::ramCompressed, S::ramAvailable})
        EXPECT_EQ(p.dataCount(s), 1) << widgetStatistic::rawValue(s).toStdString();
    for (S s : {S::sleepReason, S::wakeReason, S::uptime, S::sleepTime, S::wakeTime}) {
        ASSERT_EQ(p.dataCount(s), 1);
        EXPECT_EQ(data.at(s).at(0)->title(), widgetStatistic::localizedName(s));
    }
    EXPECT_EQ(data.at(S::uptime).at(0)->title(), "Uptime");
    ASSERT_EQ(p.dataCount(S::cpuCore), 2);
    EXPECT_EQ(data.at(S::cpuCore).at(1)->title(), "Efficiency Core");
    // The process tables have a fixed fifteen rows, whatever the machine looks like; two cores are
    // listed here.
    for (S s : {S::processCPUUsage, S::processRAMUsage, S::processRAMRealUsage, S::processEnergyUsage})
        EXPECT_EQ(p.dataCount(s), 15);
    // CPU usage has to be the first statistic populated; the order of the rest is not checked
    // here.
    EXPECT_EQ(p.populated.front(), S::cpuUsage);
}

TEST_F(MonitorDataProviderTest, CoresFromTheCountWhenNotListed)
{
    // With neither names nor a count the core table is still created, so this case differs from a
    // device list that has not been read.
    TestProvider none(machine.sources({}, std::nullopt));
    EXPECT_EQ(none.dataCount(S::cpuCore), 0);
    EXPECT_TRUE(none.data().count(S::cpuCore)); // laid out, with nothing in it
    // No names are given, so the physical core number alone decides the size: 8 gives eight
    // entries.
    TestProvider eight(machine.sources({}, 8));
    EXPECT_EQ(eight.dataCount(S::cpuCore), 8);
}

TEST_F(MonitorDataProviderTest, GraphicsFollowTheirList)
{
    // Set before the provider exists: the list hands its current value to a new subscriber, though
    // still by way of the event loop.
    machine.gpus->set({{QStringLiteral("GPU A"), 1}, {QStringLiteral("GPU B"), 2}, {QStringLiteral("GPU C"), 3}});
    TestProvider p(machine.sources());
    EXPECT_EQ(p.dataCount(S::gpuUsage), 0); // delivered on a later turn of the event loop
    data_test::drainMain();
    ASSERT_EQ(p.dataCount(S::gpuUsage), 3);
    // Entries keep the order of the list, so index 2 is the third device.
    EXPECT_EQ(p.data().at(S::gpuUsage).at(2)->title(), "GPU C");
    for (S s : {S::gpuTemperature, S::gpuCoreClock, S::gpuPowerUsage, S::gpuMemoryUsage, S::gpuMemoryClock})
        EXPECT_EQ(p.dataCount(s), 3);

    // A shrunken list drops the entries beyond it, with their readings.
    auto third = std::dynamic_pointer_cast<WidgetValueData>(p.data().at(S::gpuTemperature).at(2));
    // The reading is added so that its removal can be seen later. The shared pointer keeps the
    // entry alive after its table has dropped it, as a widget still holding the entry would.
    third->update(WidgetValueReading(70.0, std::nullopt, std::nullopt, 1));
    machine.gpus->set({{QStringLiteral("GPU A"), 1}, {QStringLiteral("GPU B"), 2}});
    data_test::drainMain();
    EXPECT_EQ(p.dataCount(S::gpuUsage), 2);
    EXPECT_EQ(p.dataCount(S::gpuTemperature), 2);
    // None of the TestProvider hooks clears readings, so the emptying has to come from the base
    // class when it drops index 2.
    EXPECT_TRUE(third->readings().empty());

    // An empty list empties the tables.
    machine.gpus->set({});
    data_test::drainMain();
    for (S s : {S::gpuUsage, S::gpuTemperature, S::gpuCoreClock, S::gpuPowerUsage, S::gpuMemoryUsage, S::gpuMemoryClock})
        EXPECT_EQ(p.dataCount(s), 0);
}

TEST_F(MonitorDataProviderTest, BatteryTablesOnEveryValue)
{
    TestProvider p(machine.sources());
    data_test::drainMain();
    // The loop was drained but the battery has sent nothing, so there are no entries yet.
    EXPECT_EQ(p.dataCount(S::batteryCharge), 0);
    // Throws away the log of the fixed tables, leaving only what the battery causes.
    p.populated.clear();
    machine.battery.send(true);
    machine.battery.send(true);
    data_test::drainMain();
    // Equal values are not merged: two sends of true lay out three tables each, giving six log
    // entries in the same order twice.
    EXPECT_EQ(p.populated, (std::vector<S>{S::batteryCharge, S::batteryHealth, S::batteryCycles, S::batteryCharge, S::batteryHealth,
                                           S::batteryCycles}));
    // The second pass replaced the entry and did not add another.
    EXPECT_EQ(p.dataCount(S::batteryCycles), 1);
    machine.battery.send(false); // the battery is gone: no entries left to show blank
    data_test::drainMain();
    EXPECT_EQ(p.dataCount(S::batteryCharge), 0);
    EXPECT_EQ(p.dataCount(S::batteryCycles), 0);
}

TEST_F(MonitorDataProviderTest, StorageTreeFromTheDrives)
{
    // A container with two volumes tests nesting; the swap volume next to it tests filtering by
    // role.
    auto container = disk(QStringLiteral("sda2"), QStringLiteral("Container"),
                          {disk(QStringLiteral("sda3"), QStringLiteral("System")), disk(QStringLiteral("sda4"), QStringLiteral("Data"))});
    auto hidden = disk(QStringLiteral("sda9"), QStringLiteral("Swap"));
    hidden->role = DiskRole::virtualMemory;
    // The first drive is rotational and the second keeps the solid-state default, so the type has
    // to be read from each drive.
    machine.drives.set({drive(QStringLiteral("sda"), {container, hidden}, Drive::DriveType::rotational), drive(QStringLiteral("nvme0n1"))});
    TestProvider p(machine.sources());
    data_test::drainMain();
    ASSERT_EQ(p.dataCount(S::storageUsage), 2);
    // Tables hold pointers to the common entry type, so the storage class has to be recovered by a
    // cast, which gives null for another kind of entry.
    auto first = std::dynamic_pointer_cast<StorageWidgetData>(p.data().at(S::storageUsage).at(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id(), "sda");
    EXPECT_EQ(first->title(), "Drive sda");
    EXPECT_EQ(first->shortTitle(), "HDD");
    ASSERT_EQ(first->readings().size(), 1u);
    // A node laid out without a disk space starts with one blank reading at timestamp 0, not with
    // an empty list of readings.
    EXPECT_EQ(first->readings()[0], (StorageWidgetData::Reading{std::nullopt, std::nullopt, 0}));
    ASSERT_EQ(first->children().size(), 1u); // the swap volume is not shown
    const auto& c = first->children()[0];
    EXPECT_EQ(c->title(), "Container");
    ASSERT_EQ(c->children().size(), 2u);
    EXPECT_EQ(c->children()[1]->id(), "sda4");
    // The blank starting reading is given at every depth checked, here on a volume two levels
    // below the drive.
    EXPECT_EQ(c->children()[1]->readings().size(), 1u);
    EXPECT_EQ(c->children()[1]->readings()[0].timestamp, 0);

    // Three drives replace the two; then one drops the rest; then none clears the table.
    machine.drives.set({drive(QStringLiteral("a")), drive(QStringLiteral("b")), drive(QStringLiteral("c"))});
    data_test::drainMain();
    EXPECT_EQ(p.dataCount(S::storageUsage), 3);
    machine.drives.set({drive(QStringLiteral("a"))});
    data_test::drainMain();
    EXPECT_EQ(p.dataCount(S::storageUsage), 1);
    machine.drives.set({});
    data_test::drainMain();
    EXPECT_EQ(p.dataCount(S::storageUsage), 0);
}

TEST_F(MonitorDataProviderTest, SpaceAndHealthReachEveryNode)
{
    // Does not call start(), so nothing subscribes to the sources and no fixed tables appear. The
    // hooks are empty because they are required by the base but play no part; the storage table
    // comes from layOut() alone.
    class Preview final : public MonitorDataProvider {
    public:
        explicit Preview(MonitorDeviceSources s) : MonitorDataProvider(std::move(s)) {}
        // Calls the four-argument base form directly with a real space and a health of 90, the two
        // values TestProvider leaves empty.
        void layOut(const std::vector<std::shared_ptr<Drive>>& drives) { populateStorageData(drives, S::storageUsage, DiskSpace(1, 4, 1), 90); }

    protected:
        using MonitorDataProvider::populateStorageData;
        void populateStorageData(const std::vector<std::shared_ptr<Drive>>&, WidgetStatistic) override {}
        void populateNetworkInterfaceData(const std::vector<MonitorNetworkInterface>&) override {}
        void populateNetworkServiceData(const std::vector<MonitorNetworkInterface>&) override {}
        void populateIndexedData(WidgetStatistic, int) override {}
        void populateIndexedData(WidgetStatistic, const std::vector<QString>&, const std::optional<std::vector<std::optional<QImage>>>&) override {}
        void populateIndexedData(WidgetStatistic, const std::vector<QString>&) override {}
        void populateData(WidgetStatistic) override {}
    } p(machine.sources());
    p.layOut({drive(QStringLiteral("d"), {disk(QStringLiteral("c"), QStringLiteral("C"), {disk(QStringLiteral("v1"), QStringLiteral("V1")),
                                                                                          disk(QStringLiteral("v2"), QStringLiteral("V2"))})})});
    auto d = std::dynamic_pointer_cast<StorageWidgetData>(p.data().at(S::storageUsage).at(0));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->health(), 90);
    EXPECT_EQ(d->formattedFraction(), "50%");
    // Both volumes sit below the container, so the space given once for the whole layout has to be
    // carried down through each level to get here.
    for (const auto& v : d->children()[0]->children())
        EXPECT_EQ(v->lastReading()->value, DiskSpace(1, 4, 1));
}

TEST_F(MonitorDataProviderTest, NetworkTablesFromTheActiveInterfaces)
{
    // Both interfaces are known but inactive, which has to count as a list that was read.
    machine.network->set({interface(QStringLiteral("wlan0"), false), interface(QStringLiteral("eth0"), false)});
    TestProvider p(machine.sources());
    data_test::drainMain();
    EXPECT_TRUE(p.data().count(S::networkService)); // read, and none active: an empty table
    EXPECT_EQ(p.dataCount(S::networkService), 0);

    auto eth = interface(QStringLiteral("eth0"), true, MonitorNetworkInterfaceType::ethernet);
    eth.activeService = MonitorNetworkService{QStringLiteral("Wired"), {}, {}, std::nullopt, std::nullopt};
    // The inactive docker0 sits between two active interfaces. It is removed before the hooks
    // number the entries, since they do no filtering themselves, so wlan0 gets index 0 and eth0
    // index 1, not 2.
    machine.network->set({interface(QStringLiteral("wlan0"), true), interface(QStringLiteral("docker0"), false), eth});
    data_test::drainMain();
    ASSERT_EQ(p.dataCount(S::networkService), 2);
    ASSERT_EQ(p.dataCount(S::networkInterface), 2);
    EXPECT_EQ(p.data().at(S::networkService).at(1)->title(), "Wired");
    // This interface has no active service, so its title falls back to the display name.
    EXPECT_EQ(p.data().at(S::networkService).at(0)->title(), "Display wlan0");
    EXPECT_EQ(p.data().at(S::networkInterface).at(1)->id(), "eth0");

    // Every interface gone inactive: the Wi-Fi data does not stay behind.
    auto kept = std::dynamic_pointer_cast<NetworkInterfaceWidgetData>(p.data().at(S::networkInterface).at(0));
    // As with the graphics entry, a reading is placed first and the pointer kept, so that the test
    // can see the dropped entry being cleared and not merely removed from its table.
    kept->update({.rssi = -60, .timestamp = 1});
    machine.network->set({interface(QStringLiteral("wlan0"), false)});
    data_test::drainMain();
    EXPECT_EQ(p.dataCount(S::networkService), 0);
    EXPECT_EQ(p.dataCount(S::networkInterface), 0);
    EXPECT_FALSE(kept->lastReading());
}

TEST_F(MonitorDataProviderTest, SensorsOnceLoaded)
{
    // The manager has to exist before sources() copies the pointer, but its sensors are loaded
    // only later in the test.
    machine.sensors = SensorManager::create(std::make_shared<platform::KeySourceSmcTransport>(platform::loadFixtureSmcSource(
                                                QStringLiteral(MAVREL_FIXTURES_DIR "/sensors/smc-intel.json"))),
                                            SMCMachineFlags{false, true}, false);
    TestProvider p(machine.sources());
    data_test::drainMain();
    // Having a manager is not enough: until load() has run, no temperature group may have a table,
    // not even an empty one.
    for (auto g : sensorGroup::allCases())
        EXPECT_FALSE(p.data().count(temperatureStatistic(g)));
    machine.sensors->load();
    data_test::drainMain();
    // The expected numbers are asked of the same manager, so the test checks that the tables agree
    // with it and does not depend on what the fixture lists.
    const auto groups = machine.sensors->groupedTemperatureSensors();
    // Without at least one group the loop below would check nothing and still pass.
    ASSERT_FALSE(groups.empty());
    for (const auto& [group, keys] : groups) {
        const auto sensors = machine.sensors->sensors(keys);
        // Asserted, not just expected, because the next lines read index 0 of this table.
        ASSERT_EQ(p.dataCount(temperatureStatistic(group)), int(sensors.size()));
        if (!sensors.empty()) {
            EXPECT_EQ(p.data().at(temperatureStatistic(group)).at(0)->title(), sensors[0].localizedName());
        }
        // Next to the table with one entry per sensor, each group has a second table for the group
        // as a whole: one entry if the group has any keys, however many, and none if it has no
        // keys.
        EXPECT_EQ(p.dataCount(groupTemperatureStatistic(group)), keys.empty() ? 0 : 1);
    }
    const auto fans = machine.sensors->fanDevices();
    EXPECT_EQ(p.dataCount(S::fanSpeed), int(fans.size()));
    if (!fans.empty()) {
        EXPECT_EQ(p.data().at(S::fanSpeed).at(0)->title(), fans[0].name);
    }
}

// A device list not read yet leaves its tables out; one read empty leaves them empty, so that a widget can tell
// hardware still being read from hardware the machine lacks.
TEST_F(MonitorDataProviderTest, AListReadEmptyLeavesEmptyTablesAndOneNotReadYetNone)
{
    // This fixture has no sensors, so loading it later means a sensor list that was read and found
    // empty.
    machine.sensors = SensorManager::create(std::make_shared<platform::KeySourceSmcTransport>(platform::makeHwmonVirtualSmcSource(
                                                QStringLiteral(MAVREL_FIXTURES_DIR "/sensors/hwmon-empty"), {})),
                                            SMCMachineFlags{false, true}, false);
    auto sources = machine.sources();
    // The default publisher would deliver the empty list at once and make the drives count as
    // read; this one stays silent until the first set().
    sources.drives = machine.drives.publications(); // as the storage model's: nothing before its first pass
    TestProvider p(sources);
    data_test::drainMain();
    // Collects the fan table and both tables of each temperature group, since all of them depend
    // on the same load().
    std::vector<S> sensors{S::fanSpeed};
    for (auto g : sensorGroup::allCases()) {
        sensors.push_back(temperatureStatistic(g));
        sensors.push_back(groupTemperatureStatistic(g));
    }
    const std::vector<S> read{S::gpuUsage, S::gpuTemperature, S::gpuCoreClock, S::gpuPowerUsage, S::gpuMemoryUsage,
                              S::gpuMemoryClock, S::networkService, S::networkInterface};
    const std::vector<S> unread{S::storageUsage, S::batteryCharge, S::batteryHealth, S::batteryCycles};
    // The graphics and network lists (set empty) are read; the drives, the battery and the sensors are not yet.
    for (S s : read)
        EXPECT_TRUE(p.data().count(s) && p.dataCount(s) == 0) << widgetStatistic::rawValue(s).toStdString();
    for (S s : unread)
        EXPECT_FALSE(p.data().count(s)) << widgetStatistic::rawValue(s).toStdString();
    for (S s : sensors)
        EXPECT_FALSE(p.data().count(s)) << widgetStatistic::rawValue(s).toStdString();

    // Each of these three steps delivers "nothing there": no drives, no battery, no sensors. The
    // same tables that were missing above must now exist and be empty.
    machine.drives.set({});
    machine.battery.send(false);
    machine.sensors->load();
    data_test::drainMain();
    for (const auto& list : {unread, sensors})
        for (S s : list)
            EXPECT_TRUE(p.data().count(s) && p.dataCount(s) == 0) << widgetStatistic::rawValue(s).toStdString();
}

TEST_F(MonitorDataProviderTest, NothingArrivesAfterTheProviderIsGone)
{
    // Publishes from a subject the test can reach, so that it can count subscribers and send at a
    // chosen moment.
    struct CountingGPUList final : MonitorGPUList {
        tolvane::Subject<std::vector<MonitorGPUDevice>> subject;
        tolvane::Publisher<std::vector<MonitorGPUDevice>> devices() const override { return subject.publisher(); }
    };
    auto list = std::make_shared<CountingGPUList>();
    auto sources = machine.sources();
    // Both this copy and the local pointer keep the list alive after the provider is gone, so
    // later sends have a live subject to go through.
    sources.gpuList = list;
    {
        // The braces end the provider's life before the loop is drained, which leaves its delivery
        // waiting in the queue with no receiver.
        TestProvider p(sources);
        // Subscribing happens during construction and needs no drain; only the delivery of values
        // waits for the loop.
        EXPECT_EQ(list->subject.subscriberCount(), 1u);
        list->subject.send({{QStringLiteral("GPU"), 1}}); // queued for the main thread, not yet delivered
    }
    // The subscription ends with the provider itself, before the queued delivery gets its turn.
    EXPECT_EQ(list->subject.subscriberCount(), 0u);
    data_test::drainMain(); // the queued delivery finds the subscription ended and does nothing
    list->subject.send({{QStringLiteral("GPU"), 1}});
    data_test::drainMain();
    EXPECT_EQ(list->subject.subscriberCount(), 0u);
}
