/*
 * Lays out the tables of widget entries that match the machine's devices, and lays them out again
 * when a device list changes. MonitorDeviceSources gathers the core names, sensor manager and
 * device publishers; start() fills the fixed tables once and then subscribes to the rest. Each
 * layOut method handles one kind of device: it fills the tables by index and drops the rows beyond
 * the current device count, or empties the tables when there is no device. A table that was never
 * set differs from an empty one, which means the devices were read and none was found.
 */
#include "mavrel/monitor/data/MonitorDataProvider.h"

#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/sensors/SensorManager.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/system/Power.h"
#include "mavrel/system/SystemInfo.h"

namespace mavrel {

namespace {

const WidgetStatistic gpuCountStatistics[] = {WidgetStatistic::gpuTemperature, WidgetStatistic::gpuCoreClock,
                                              WidgetStatistic::gpuPowerUsage, WidgetStatistic::gpuMemoryUsage,
                                              WidgetStatistic::gpuMemoryClock};

// Builds the entry of a disk and, by recursion, those of the disks below it. node.disk must be
// set, which is why callers test it first. A child without a disk is left out together with
// everything under it. The same space value goes into the first reading at every level.
DiskWidgetDataPtr diskEntry(const DiskNode& node, WidgetStatistic statistic, const std::optional<DiskSpace>& space)
{
    std::vector<DiskWidgetDataPtr> children;
    children.reserve(node.children.size());
    for (const auto& child : node.children)
        if (child.disk)
            children.push_back(diskEntry(child, statistic, space));
    return DiskWidgetData::create(statistic, node.disk->name, {DiskWidgetData::Reading{space, 0}}, std::nullopt,
                                  node.disk->id(), std::move(children));
}

} // namespace

// Replaces the earlier names, so it can be called again without doubling them. The physical core
// number serves start() only when no names were found.
void MonitorDeviceSources::takeCores(const SystemInfo& info)
{
    coreNames.clear();
    for (const auto& core : info.cpuCores)
        coreNames.push_back(core.localizedName());
    physicalCoreNumber = info.physicalCoreNumber ? std::optional<int>(*info.physicalCoreNumber) : std::nullopt;
}

// The cores are copied once at this point, while battery, drives, GPUs and networks stay live
// through publishers. The battery is reduced to whether one exists, which is all the layout needs.
MonitorDeviceSources MonitorDeviceSources::machine(HardwareModels& hardware, std::shared_ptr<MonitorGPUList> gpuList,
                                                   std::shared_ptr<MonitorNetworkInterfaceList> networkList)
{
    MonitorDeviceSources s;
    s.takeCores(hardware.systemInfo());
    s.sensorManager = hardware.sensors();
    s.gpuList = std::move(gpuList);
    s.batteryPresence = hardware.power().battery.publisher().map([](const std::optional<Battery>& b) { return b.has_value(); });
    s.drives = hardware.storage().drives.publications();
    s.networkList = std::move(networkList);
    return s;
}

// The lists made here refer to the models' own managers without owning them, so hardware must
// outlive the returned sources and whatever uses them.
MonitorDeviceSources MonitorDeviceSources::machine(HardwareModels& hardware)
{
    return machine(hardware, std::make_shared<MachineGPUList>(hardware), std::make_shared<MachineNetworkInterfaceList>(hardware.network()));
}

MonitorDataProvider::MonitorDataProvider(MonitorDeviceSources sources) : sources_(std::move(sources)) {}

void MonitorDataProvider::start()
{
    // A second call would subscribe again and lay out every change twice.
    if (started_)
        return;
    started_ = true;
    using S = WidgetStatistic;
    for (S s : {S::cpuUsage, S::cpuSystemUsage, S::cpuUserUsage, S::memoryPressure, S::memorySwapFile, S::ramWired,
                S::ramActive, S::ramCompressed, S::ramAvailable})
        populateData(s);
    for (S s : {S::sleepReason, S::wakeReason, S::uptime, S::sleepTime, S::wakeTime})
        populateIndexedData(s, std::vector<QString>{widgetStatistic::localizedName(s)});
    // Names win over the bare count. With neither known, the table is asked for with a count of 0.
    if (sources_.coreNames.empty())
        populateIndexedData(S::cpuCore, sources_.physicalCoreNumber.value_or(0));
    else
        populateIndexedData(S::cpuCore, sources_.coreNames, std::nullopt);
    for (S s : widgetStatistic::processLists)
        populateIndexedData(s, processRowCount);

    // The subscriptions end with the provider (its bag goes first), so a late delivery never reaches it.
    if (auto sensors = sources_.sensorManager) {
        // Loading may finish before or after start(). The sensor tables stay untouched until true
        // arrives, so "not read yet" isn't mistaken for "no sensors".
        cancellables_.push_back(sensors->isLoadedPublisher().receiveOnMain().sink([this](const bool& loaded) {
            if (loaded)
                layOutSensors();
        }));
    }
    if (sources_.gpuList)
        cancellables_.push_back(sources_.gpuList->devices().receiveOnMain().sink(
            [this](const std::vector<MonitorGPUDevice>& devices) { layOutGPUs(devices); }));
    cancellables_.push_back(sources_.batteryPresence.receiveOnMain().sink([this](const bool& present) { layOutBattery(present); }));
    cancellables_.push_back(sources_.drives.receiveOnMain().sink(
        [this](const std::vector<std::shared_ptr<Drive>>& drives) { layOutDrives(drives); }));
    if (sources_.networkList)
        cancellables_.push_back(sources_.networkList->interfaces().receiveOnMain().sink(
            [this](const std::vector<MonitorNetworkInterface>& interfaces) { layOutNetwork(interfaces); }));
}

void MonitorDataProvider::layOutSensors()
{
    const auto& manager = *sources_.sensorManager;
    const auto grouped = manager.groupedTemperatureSensors();
    // Every group is laid out once loaded, a group without sensors as empty tables.
    for (auto group : sensorGroup::allCases()) {
        const auto statistic = temperatureStatistic(group);
        const auto it = grouped.find(group);
        if (it == grouped.end() || it->second.empty()) {
            emptyTables({statistic, groupTemperatureStatistic(group)});
            continue;
        }
        // Row i belongs to the i-th sensor of the group. Titles and the count for dropping come
        // from the same list, so the two can't disagree.
        std::vector<QString> titles;
        for (const auto& sensor : manager.sensors(it->second))
            titles.push_back(sensor.localizedName());
        populateIndexedData(statistic, titles, std::nullopt);
        dropEntriesFrom(statistic, static_cast<int>(titles.size()));
        populateData(groupTemperatureStatistic(group));
    }
    const auto fans = manager.fanDevices();
    // Fans come last because this return ends the whole method; temperature work placed after it
    // would be skipped on a machine without fans.
    if (fans.empty()) {
        emptyTables({WidgetStatistic::fanSpeed});
        return;
    }
    std::vector<QString> names;
    for (const auto& fan : fans)
        names.push_back(fan.name);
    populateIndexedData(WidgetStatistic::fanSpeed, names, std::nullopt);
    dropEntriesFrom(WidgetStatistic::fanSpeed, static_cast<int>(names.size()));
}

void MonitorDataProvider::layOutGPUs(const std::vector<MonitorGPUDevice>& devices)
{
    if (devices.empty()) {
        emptyTables({WidgetStatistic::gpuUsage, WidgetStatistic::gpuTemperature, WidgetStatistic::gpuCoreClock,
                     WidgetStatistic::gpuPowerUsage, WidgetStatistic::gpuMemoryUsage, WidgetStatistic::gpuMemoryClock});
        return;
    }
    std::vector<QString> names;
    names.reserve(devices.size());
    for (const auto& d : devices)
        names.push_back(d.name);
    // The six GPU tables share this count, so row i means the same device in each. When two cards
    // become one, row 0 stays and row 1 is dropped from all six.
    const int count = static_cast<int>(names.size());
    populateIndexedData(WidgetStatistic::gpuUsage, names, std::vector<std::optional<QImage>>(names.size()));
    dropEntriesFrom(WidgetStatistic::gpuUsage, count);
    for (auto s : gpuCountStatistics) {
        populateIndexedData(s, count);
        dropEntriesFrom(s, count);
    }
}

void MonitorDataProvider::layOutBattery(bool present)
{
    // Without a battery there are no battery entries, so a battery widget says there is none instead of blanks.
    if (!present) {
        emptyTables({WidgetStatistic::batteryCharge, WidgetStatistic::batteryHealth, WidgetStatistic::batteryCycles});
        return;
    }
    for (auto s : {WidgetStatistic::batteryCharge, WidgetStatistic::batteryHealth, WidgetStatistic::batteryCycles})
        populateData(s);
}

void MonitorDataProvider::layOutDrives(const std::vector<std::shared_ptr<Drive>>& drives)
{
    if (drives.empty()) {
        emptyTables({WidgetStatistic::storageUsage});
        return;
    }
    populateStorageData(drives, WidgetStatistic::storageUsage);
    dropEntriesFrom(WidgetStatistic::storageUsage, static_cast<int>(drives.size()));
}

void MonitorDataProvider::layOutNetwork(const std::vector<MonitorNetworkInterface>& interfaces)
{
    // Rows count active interfaces only. With the first and third of three active, they take rows
    // 0 and 1, so a row number is not a position in the incoming list.
    std::vector<MonitorNetworkInterface> active;
    for (const auto& i : interfaces)
        if (i.active)
            active.push_back(i);
    if (active.empty()) {
        emptyTables({WidgetStatistic::networkService, WidgetStatistic::networkInterface});
        return;
    }
    populateNetworkServiceData(active);
    populateNetworkInterfaceData(active);
    dropEntriesFrom(WidgetStatistic::networkService, static_cast<int>(active.size()));
    dropEntriesFrom(WidgetStatistic::networkInterface, static_cast<int>(active.size()));
}

void MonitorDataProvider::populateStorageData(const std::vector<std::shared_ptr<Drive>>& drives, WidgetStatistic statistic,
                                              std::optional<DiskSpace> space, std::optional<int64_t> health)
{
    Table table;
    // The key is the drive's position in the list, and a null drive leaves a gap: A, null, B gives
    // rows 0 and 2. layOutDrives passes the full list size, 3 here, to dropEntriesFrom, so row 2
    // survives.
    for (size_t i = 0; i < drives.size(); ++i) {
        const auto& drive = drives[i];
        if (!drive)
            continue;
        // The root of the tree gets no entry of its own; its children hang directly under the
        // drive's entry.
        const DiskNode tree = drive->visibleDiskTree();
        std::vector<DiskWidgetDataPtr> children;
        for (const auto& node : tree.children)
            if (node.disk)
                children.push_back(diskEntry(node, statistic, space));
        table[static_cast<int>(i)] = StorageWidgetData::create(statistic, drive->name, {StorageWidgetData::Reading{space, health, 0}},
                                                               std::nullopt, drive->id(), drive->driveType, std::move(children));
    }
    setTable(WidgetStatistic::storageUsage, std::move(table));
}

// Removes the rows with an index of count or higher. A table never set, empty or already short
// enough is left as it is.
void MonitorDataProvider::dropEntriesFrom(WidgetStatistic statistic, int count)
{
    const Table* table = tableOf(statistic);
    // The table is ordered by index, so its last key decides. With keys 0 to 5 and a count of 4, 5
    // is not below 4, and rows 4 and 5 go.
    if (!table || table->empty() || table->rbegin()->first < count)
        return;
    Table kept;
    for (const auto& [index, entry] : *table) {
        if (index < count)
            kept.emplace(index, entry);
        else if (entry)
            entry->clear();
    }
    // The new table is set only after the loop, since table still refers to the old one while it
    // is being walked.
    setTable(statistic, std::move(kept));
}

// Entries are cleared before their table is replaced. A table that is already empty is not set
// again, so repeated "no device" deliveries change nothing.
void MonitorDataProvider::emptyTables(std::initializer_list<WidgetStatistic> statistics)
{
    for (auto statistic : statistics) {
        const Table* table = tableOf(statistic);
        if (!table) {
            setTable(statistic, {}); // read, and none: told from not read yet
            continue;
        }
        if (table->empty())
            continue;
        for (const auto& [index, entry] : *table)
            if (entry)
                entry->clear();
        setTable(statistic, {});
    }
}

} // namespace mavrel
