#include "mavrel/monitor/services/MavrelServiceManager.h"

#include "tolvane/DictionaryCoding.h"
#include "tolvane/Log.h"

namespace mavrel {

using tolvane::Json;
using F = StatisticUpdateFrequency;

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
    if (subscribeDelay >= 0) {
        // The scheduled work holds the subscription and the loop, not this manager.
        ServiceManager* target = &loop_;
        auto subscription = applicationSubscription();
        tolvane::mainAfter(subscribeDelay, [target, subscription] { target->setSubscription(0, subscription); });
    }
}

MavrelServiceManager::~MavrelServiceManager()
{
    loop_.removeReceiver(this);
    alive_.reset();
}

std::shared_ptr<const MavrelServiceManager::Histories> MavrelServiceManager::histories() const
{
    std::lock_guard lock(mutex_);
    return published_;
}

void MavrelServiceManager::receive(const ServiceBatchPtr& batch, const std::vector<int>&)
{
    // Decoded here, on the loop's queue, where the batch already is: a thread of its own would only add a wakeup
    // per beat. One batch at a time, so no two build on the same published histories.
    std::lock_guard receiving(receiveMutex_);
    // Work on a copy of the published histories; their reports are shared, never changed.
    Histories next = *histories();
    std::set<DaemonService> services;
    for (const auto& [raw, report] : *batch) {
        auto service = daemonService::fromRawValue(raw);
        if (!service)
            continue;
        services.insert(*service);
        update(*service, report, next);
    }
    {
        std::lock_guard lock(mutex_);
        published_ = std::make_shared<const Histories>(std::move(next));
    }
    std::weak_ptr<int> alive = alive_;
    mainAfterBeat([this, alive, services] {
        if (alive.lock())
            updates_.send(services);
    });
}

void MavrelServiceManager::update(DaemonService service, const Json& report, Histories& next)
{
    try {
        tolvane::DictionaryDecoder decoder;
        switch (service) {
        case DaemonService::battery:
            next.batteryReports.append(std::make_shared<const Battery>(decoder.decode<Battery>(report)));
            break;
        case DaemonService::ram:
            next.ramReports.append(std::make_shared<const RAMUsageReport>(decoder.decode<RAMUsageReport>(report)));
            break;
        case DaemonService::cpu:
            next.cpuReports.append(std::make_shared<const CPUUsageReport>(decoder.decode<CPUUsageReport>(report)));
            break;
        case DaemonService::processCPUUsage:
            next.processCPUReports.append(std::make_shared<const ProcessCPUReport>(decoder.decode<ProcessCPUReport>(report)));
            break;
        case DaemonService::processRAMUsage:
            next.processRAMReports.append(std::make_shared<const ProcessRAMReport>(decoder.decode<ProcessRAMReport>(report)));
            break;
        case DaemonService::gpuStatistics:
        case DaemonService::gpuUsage: {
            auto collector = std::make_shared<GPUReportCollector>(*next.gpuReportsCollector);
            if (service == DaemonService::gpuUsage)
                collector->append(decoder.decode<GPUUsageReport>(report));
            else
                collector->append(decoder.decode<GPUStatisticsReport>(report));
            next.gpuReportsCollector = std::move(collector);
            break;
        }
        case DaemonService::storageSmart:
        case DaemonService::storageStatistics:
        case DaemonService::storageUsage: {
            auto collector = std::make_shared<StorageReportCollector>(*next.storageReportsCollector);
            if (service == DaemonService::storageSmart)
                collector->append(decoder.decode<StorageSmartReport>(report));
            else if (service == DaemonService::storageStatistics)
                collector->append(decoder.decode<StorageStatisticsReport>(report));
            else
                collector->append(decoder.decode<StorageUsageReport>(report));
            next.storageReportsCollector = std::move(collector);
            break;
        }
        case DaemonService::sensors: {
            auto collector = std::make_shared<SensorReportCollector>(*next.sensorReportsCollector);
            collector->append(decoder.decode<SensorReport>(report));
            next.sensorReportsCollector = std::move(collector);
            break;
        }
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
