/*
 * Collects the loop's report batches into histories that readers can hold without locking. Each
 * batch is folded into a copy of the last published histories, the copy is published as an
 * immutable snapshot, and the main thread is then told which services arrived. The constructor
 * joins the loop as a receiver and, given a delay of zero or more, also schedules the
 * application's subscription. receiveMutex_ keeps whole batches one after another, while mutex_
 * guards just the pointer to the snapshot.
 */
#include "mavrel/monitor/services/MavrelServiceManager.h"

#include "tolvane/Log.h"

namespace mavrel {

using F = StatisticUpdateFrequency;

// Energy readings are not in this map: MonitorServiceManager subscribes to them itself while they
// are shown.
const std::map<DaemonService, std::vector<StatisticUpdateFrequency>>& MavrelServiceManager::applicationServices()
{
    static const std::map<DaemonService, std::vector<StatisticUpdateFrequency>> services{
        {DaemonService::battery, {F::slow}},
        {DaemonService::gpuStatistics, {F::fast}},
        {DaemonService::gpuUsage, {F::fast}},
        {DaemonService::ram, {F::fast}},
        {DaemonService::cpu, {F::fast}},
        {DaemonService::processCPUUsage, {F::medium}},
        {DaemonService::processRAMUsage, {F::medium}},
        {DaemonService::storageUsage, {F::verySlow}},
        {DaemonService::storageSmart, {F::verySlow}},
        {DaemonService::storageStatistics, {F::fast}},
        {DaemonService::sensors, {F::fast}},
        {DaemonService::power, {F::verySlow}},
    };
    return services;
}

// The loop gets this set twice: here as the services to run on demand, and from
// MonitorServiceManager::updateShown() as the demand that is held while a process list is shown.
const std::set<DaemonService>& MavrelServiceManager::processServices()
{
    static const std::set<DaemonService> services{DaemonService::processCPUUsage, DaemonService::processRAMUsage,
                                                  DaemonService::processEnergyUsage};
    return services;
}

ServiceSubscription MavrelServiceManager::applicationSubscription()
{
    ServiceSubscription out;
    for (const auto& [service, frequencies] : applicationServices())
        out[service] = std::set<StatisticUpdateFrequency>(frequencies.begin(), frequencies.end());
    return out;
}

MavrelServiceManager::MavrelServiceManager(ServiceManager& loop, double subscribeDelay)
    : loop_(loop)
{
    loop_.addReceiver(this);
    // A negative delay leaves the manager as a plain receiver: it sets neither the on-demand
    // services nor a subscription.
    if (subscribeDelay >= 0) {
        // Sampling every process is most of the loop's cost; its readings are seen only in a few places.
        loop_.setOnDemand(processServices());
        // The scheduled work holds the subscription and the loop, not this manager.
        ServiceManager* target = &loop_;
        auto subscription = applicationSubscription();
        // The loop must still exist when the delay has run out, as it is held by a bare pointer.
        tolvane::mainAfter(subscribeDelay, [target, subscription] { target->setSubscription(0, subscription); });
    }
}

MavrelServiceManager::~MavrelServiceManager()
{
    // Leaving the loop stops new batches; dropping alive_ then makes an announcement already
    // queued for the main thread return without touching updates_.
    loop_.removeReceiver(this);
    alive_.reset();
}

std::shared_ptr<const MavrelServiceManager::Histories> MavrelServiceManager::histories() const
{
    std::lock_guard lock(mutex_);
    // The lock covers just the copy of the pointer. A caller keeps its snapshot unchanged for as
    // long as it holds it, even while later batches are published.
    return published_;
}

void MavrelServiceManager::receive(const ServiceBatchPtr& batch, const std::vector<int>&)
{
    // Stored here, on the loop's queue, where the batch already is: a thread of its own would only add a wakeup
    // per beat. The reports are shared as they came, not copied. One batch at a time, so no two build on the
    // same published histories.
    std::lock_guard receiving(receiveMutex_);
    // Work on a copy of the published histories; their reports are shared, never changed.
    Histories next = *histories();
    std::set<DaemonService> services;
    for (const auto& [raw, report] : *batch) {
        auto service = daemonService::fromRawValue(raw);
        if (!service)
            continue;
        // Noted before the update, so a service is announced even when its report fails to convert
        // or has no history here.
        services.insert(*service);
        update(*service, report, next);
    }
    {
        // Published once per batch, after the whole loop: a reader sees all of a batch's changes
        // or none of them.
        std::lock_guard lock(mutex_);
        published_ = std::make_shared<const Histories>(std::move(next));
    }
    std::weak_ptr<int> alive = alive_;
    mainAfterBeat([this, alive, services] {
        if (alive.lock())
            updates_.send(services);
    });
}

void MavrelServiceManager::update(DaemonService service, const MonitorReport& report, Histories& next)
{
    // An exception ends the handling of this one report; receive() goes on with the rest of the
    // batch.
    try {
        switch (service) {
        case DaemonService::battery:
            next.batteryReports.append(report.as<Battery>());
            break;
        case DaemonService::ram:
            next.ramReports.append(report.as<RAMUsageReport>());
            break;
        case DaemonService::cpu:
            next.cpuReports.append(report.as<CPUUsageReport>());
            break;
        case DaemonService::processCPUUsage:
            next.processCPUReports.append(report.as<ProcessCPUReport>());
            break;
        case DaemonService::processRAMUsage:
            next.processRAMReports.append(report.as<ProcessRAMReport>());
            break;
        case DaemonService::gpuStatistics:
        case DaemonService::gpuUsage: {
            // Copying the histories copied just the pointer to the collector, which published
            // snapshots still share. Appending in place would change what readers already hold, so
            // the collector is cloned first.
            auto collector = std::make_shared<GPUReportCollector>(*next.gpuReportsCollector);
            if (service == DaemonService::gpuUsage)
                collector->append(*report.as<GPUUsageReport>());
            else
                collector->append(*report.as<GPUStatisticsReport>());
            // Assigned after the append, so a report that throws leaves the previous collector in
            // place.
            next.gpuReportsCollector = std::move(collector);
            break;
        }
        // The three storage services feed one collector. With a usage and a SMART report in the
        // same batch, the second clone starts from the first one's result and keeps both.
        case DaemonService::storageSmart:
        case DaemonService::storageStatistics:
        case DaemonService::storageUsage: {
            auto collector = std::make_shared<StorageReportCollector>(*next.storageReportsCollector);
            if (service == DaemonService::storageSmart)
                collector->append(*report.as<StorageSmartReport>());
            else if (service == DaemonService::storageStatistics)
                collector->append(*report.as<StorageStatisticsReport>());
            else
                collector->append(*report.as<StorageUsageReport>());
            next.storageReportsCollector = std::move(collector);
            break;
        }
        case DaemonService::sensors: {
            auto collector = std::make_shared<SensorReportCollector>(*next.sensorReportsCollector);
            collector->append(*report.as<SensorReport>());
            next.sensorReportsCollector = std::move(collector);
            break;
        }
        // No history is kept for these, though receive() still names them in its announcement.
        case DaemonService::power:
        case DaemonService::processEnergyUsage:
        case DaemonService::networkService:
            break;
        }
    } catch (const std::exception& e) {
        logError(e, tolvane::SourceLocation(__FILE__, "update(service:update:)", __LINE__));
    }
}

} // namespace mavrel
