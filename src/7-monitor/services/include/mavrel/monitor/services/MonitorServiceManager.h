#pragma once
// The live widget data of the menu-bar monitor: the measuring loop's second receiver, which turns every beat's
// reports on the main thread into readings of the entries its data provider laid out, and which empties the
// histories of statistics that stop being shown.
#include "mavrel/monitor/data/MonitorDataProvider.h"
#include "mavrel/graphics/GPUStatistics.h"
#include "mavrel/network/NetworkServiceMonitor.h"
#include "mavrel/monitor/services/PowerMonitor.h"
#include "mavrel/monitor/services/ProcessMonitors.h"
#include "mavrel/monitor/services/RAMMonitor.h"
#include "mavrel/monitor/services/ServiceManager.h"
#include "mavrel/sensors/SensorMonitor.h"
#include "mavrel/storage/StorageReports.h"
#include "mavrel/system/Battery.h"
#include "mavrel/system/CPUUsage.h"

#include <functional>
#include <set>

namespace mavrel {

class MonitorServiceManager final : public MonitorDataProvider, public ServiceBatchReceiver {
public:
    using Now = std::function<double()>;

    // Registers with `loop` (when given) as a receiver of its batches. The menu-bar monitor makes the
    // application's on the main thread when it starts, over this machine's device lists
    // (MonitorDeviceSources::machine).
    MonitorServiceManager(ServiceManager* loop, MonitorDeviceSources sources, Now now = {});
    ~MonitorServiceManager() override;

    const std::set<WidgetStatistic>& trackedStatistics() const { return trackedStatistics_; }
    // One signal after every change of the tracked set.
    tolvane::Publisher<tolvane::Unit> needsDaemonRegistration() const { return needsDaemonRegistration_.publisher(); }
    // The statistics the enabled panels show (the panel store's tracked statistics): the histories of those
    // that are no longer shown are emptied.
    void updateTracking(const std::set<WidgetStatistic>& tracked);
    // The statistics on screen now (the status items', and an open panel's). Sampling every process is most of
    // the loop's cost, so the process services run only while one of these is a process list; when none is, the
    // process lists are emptied. A shown energy ranking is subscribed here: no page of the application asks for it.
    void updateShown(const std::set<WidgetStatistic>& shown);

    // On the heartbeat queue: hands the batch to the main thread and returns.
    void receive(const ServiceBatchPtr& batch, const std::vector<int>& dueFrequencies) override;
    // Main thread: turns one report into readings.
    using MonitorDataProvider::update;
    void update(DaemonService service, const MonitorReport& report);

    void updateGPUUsage(const GPUUsageReport& report);
    void updateStorageUsage(const StorageUsageReport& report);
    void updateBattery(const Battery& battery);
    void updatePower(const PowerReport& report);
    void updateRAMUsage(const RAMUsageReport& report);
    void updateCPUUsage(const CPUUsageReport& report);
    void updateSensors(const SensorReport& report);
    void updateNetworkServices(const NetworkServiceReport& report);

protected:
    using MonitorDataProvider::populateStorageData;
    void populateStorageData(const std::vector<std::shared_ptr<Drive>>& drives, WidgetStatistic statistic) override;
    void populateNetworkInterfaceData(const std::vector<MonitorNetworkInterface>& interfaces) override;
    void populateNetworkServiceData(const std::vector<MonitorNetworkInterface>& interfaces) override;
    void populateIndexedData(WidgetStatistic statistic, int count) override;
    void populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& titles,
                             const std::optional<std::vector<std::optional<QImage>>>& icons) override;
    void populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& values) override;
    void populateData(WidgetStatistic statistic) override;

private:
    // Empties every entry's history of the statistic; the entries stay laid out.
    void clearHistories(WidgetStatistic statistic);
    template <class Activity>
    void updateRankedRows(WidgetStatistic statistic, const std::vector<Activity>& list, double timestamp,
                          std::function<WidgetValueReading(const Activity&)> reading);

    ServiceManager* loop_;
    Now now_;
    std::set<WidgetStatistic> trackedStatistics_;
    tolvane::Subject<tolvane::Unit> needsDaemonRegistration_;
    // The device lists as last delivered, by which GPU and network reports find their entries.
    std::vector<MonitorGPUDevice> gpuDevices_;
    std::vector<MonitorNetworkInterface> activeInterfaces_;
    tolvane::CancellableBag lists_;
    // Held while a shown statistic is a process list.
    std::shared_ptr<void> processDemand_;
    // The energy ranking, which the application's own subscription leaves out, subscribed under this key.
    static constexpr int32_t energySubscriptionKey = 1;
    bool energySubscribed_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace mavrel
