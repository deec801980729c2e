#pragma once
// The provider that keeps the monitor's entry tables in step with the machine: it lays out the processor,
// memory, uptime and process tables once, and the sensor, fan, graphics, battery, storage and network tables
// whenever their device list changes. How an entry is made is left to subclasses (the measuring side and the
// editor's previews); the storage tree it builds itself.
//
// Entries beyond a list that shrank are cleared and dropped, and a list that becomes empty empties its tables,
// so no widget keeps showing a device that has gone. A list read empty leaves empty tables, and one not read yet
// none, so that a widget tells hardware the machine lacks from hardware not read yet.
#include "mavrel/monitor/data/MonitorDeviceLists.h"
#include "mavrel/monitor/data/WidgetDataProvider.h"

namespace mavrel {

class HardwareModels;
class SensorManager;
class SystemInfo;

// The device lists the provider follows.
struct MonitorDeviceSources {
    // Processor cores: their names, or when there are none the physical core count (0 when absent).
    std::vector<QString> coreNames;
    std::optional<int> physicalCoreNumber;
    std::shared_ptr<SensorManager> sensorManager;
    std::shared_ptr<MonitorGPUList> gpuList;
    // Whether a battery is described, whenever the battery description is published.
    tolvane::Publisher<bool> batteryPresence;
    // The drives once read (nothing before the storage model's first pass), then every later list.
    tolvane::Publisher<std::vector<std::shared_ptr<Drive>>> drives;
    std::shared_ptr<MonitorNetworkInterfaceList> networkList;

    // The cores of a machine description.
    void takeCores(const SystemInfo& info);
    // This machine: the description, sensor manager, power model and storage manager of `hardware`, with the
    // given graphics and network lists.
    static MonitorDeviceSources machine(HardwareModels& hardware, std::shared_ptr<MonitorGPUList> gpuList,
                                        std::shared_ptr<MonitorNetworkInterfaceList> networkList);
    // This machine with its own graphics and network lists (those of the GPU and network models of `hardware`):
    // what the live panels and the editor's previews both follow. Made on the main thread.
    static MonitorDeviceSources machine(HardwareModels& hardware);
};

class MonitorDataProvider : public WidgetDataProvider {
public:
    // The rows of the ranked process lists.
    static constexpr int processRowCount = 15;

    ~MonitorDataProvider() override = default;

protected:
    explicit MonitorDataProvider(MonitorDeviceSources sources);
    // Lays out the fixed tables and subscribes to the device lists; a subclass's constructor ends with it.
    // The device lists deliver on the main thread, the first time on a later turn of the event loop.
    void start();

    // Lay out the storageUsage table from the drives (a subclass may call the second form).
    virtual void populateStorageData(const std::vector<std::shared_ptr<Drive>>& drives, WidgetStatistic statistic) = 0;
    void populateStorageData(const std::vector<std::shared_ptr<Drive>>& drives, WidgetStatistic statistic,
                             std::optional<DiskSpace> space, std::optional<int64_t> health);
    // One network interface (service) entry per interface, keyed by position.
    virtual void populateNetworkInterfaceData(const std::vector<MonitorNetworkInterface>& interfaces) = 0;
    virtual void populateNetworkServiceData(const std::vector<MonitorNetworkInterface>& interfaces) = 0;
    // `count` new value entries at the indexes 0 … count − 1.
    virtual void populateIndexedData(WidgetStatistic statistic, int count) = 0;
    // One new value entry per title, with the icon at the same position when there is one.
    virtual void populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& titles,
                                     const std::optional<std::vector<std::optional<QImage>>>& icons) = 0;
    // Replaces the table with one value entry per text.
    virtual void populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& values) = 0;
    // Replaces the table with a single value entry at index 0.
    virtual void populateData(WidgetStatistic statistic) = 0;

    const MonitorDeviceSources& sources() const { return sources_; }

private:
    void layOutSensors();
    void layOutGPUs(const std::vector<MonitorGPUDevice>& devices);
    void layOutBattery(bool present);
    void layOutDrives(const std::vector<std::shared_ptr<Drive>>& drives);
    void layOutNetwork(const std::vector<MonitorNetworkInterface>& interfaces);
    // Clears and drops the entries at index `count` and beyond.
    void dropEntriesFrom(WidgetStatistic statistic, int count);
    // Clears and drops every entry; a statistic without a table gets an empty one.
    void emptyTables(std::initializer_list<WidgetStatistic> statistics);

    MonitorDeviceSources sources_;
    tolvane::CancellableBag cancellables_;
    bool started_ = false;
};

} // namespace mavrel
