#pragma once
// The application's one subscriber of the measuring loop and the keeper of the report histories that the
// dashboard and hardware pages draw from. Reports are stored as they arrive, on the loop's queue; readers get an
// immutable snapshot, replaced as a whole after each batch and announced on the main thread with the beat's other
// readings.
#include "mavrel/CappedCollection.h"
#include "mavrel/graphics/GPUStatistics.h"
#include "mavrel/monitor/services/ProcessMonitors.h"
#include "mavrel/monitor/services/RAMMonitor.h"
#include "mavrel/monitor/services/ServiceManager.h"
#include "mavrel/sensors/SensorMonitor.h"
#include "mavrel/storage/StorageReports.h"
#include "mavrel/system/Battery.h"
#include "mavrel/system/CPUUsage.h"
#include "tolvane/Dispatch.h"
#include "tolvane/Reactive.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace mavrel {

class MavrelServiceManager final : public ServiceBatchReceiver {
public:
    static constexpr int64_t historyLength = 200;

    template <class T>
    using History = CappedCollection<std::shared_ptr<const T>>;

    // What the pages read: every field is a value no one changes after it is published.
    struct Histories {
        History<CPUUsageReport> cpuReports{historyLength};
        History<RAMUsageReport> ramReports{historyLength};
        History<Battery> batteryReports{historyLength};
        History<ProcessCPUReport> processCPUReports{historyLength};
        History<ProcessRAMReport> processRAMReports{historyLength};
        std::shared_ptr<const GPUReportCollector> gpuReportsCollector = std::make_shared<GPUReportCollector>();
        std::shared_ptr<const StorageReportCollector> storageReportsCollector = std::make_shared<StorageReportCollector>();
        std::shared_ptr<const SensorReportCollector> sensorReportsCollector = std::make_shared<SensorReportCollector>();
    };

    // The application's subscription: every service at its one frequency.
    static const std::map<DaemonService, std::vector<StatisticUpdateFrequency>>& applicationServices();
    static ServiceSubscription applicationSubscription();

    // The services that sample every process: run only while something shows their readings.
    static const std::set<DaemonService>& processServices();

    // Registers as the loop's first receiver; subscribes after `subscribeDelay` seconds on the main thread,
    // with the process services on demand (a negative delay leaves the subscription to the caller). The
    // application makes one on the main thread during start-up, over its loop.
    explicit MavrelServiceManager(ServiceManager& loop, double subscribeDelay = 0.5);
    ~MavrelServiceManager() override;

    void receive(const ServiceBatchPtr& batch, const std::vector<int>& dueFrequencies) override;

    // The histories as of the last announced batch.
    std::shared_ptr<const Histories> histories() const;
    // The services of each handled batch, on the main thread, after that batch is in histories().
    tolvane::Publisher<std::set<DaemonService>> updatePublisher() const { return updates_.publisher(); }

    // Keeps the process services running while held: views that show process lists hold it while shown.
    std::shared_ptr<void> demandProcesses() const { return loop_.demand(processServices()); }

    // Test support: waits until the beats under way are stored (a batch handed over directly is stored at once).
    void waitUntilIdle() { loop_.waitForSubscriptions(); }

private:
    void update(DaemonService service, const MonitorReport& report, Histories& next);

    ServiceManager& loop_;
    std::mutex receiveMutex_;
    mutable std::mutex mutex_;
    std::shared_ptr<const Histories> published_ = std::make_shared<Histories>();
    tolvane::Subject<std::set<DaemonService>> updates_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace mavrel
